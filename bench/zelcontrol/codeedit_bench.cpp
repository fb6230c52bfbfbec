// The code editor's typing path on a 5,000-stock table: a keystroke into the code field, through
// the field's change notice, to the matched row selected in the auto-search list, beside a plain
// prefix scan (std::lower_bound) of the same sorted codes. The ratio is printed at the end.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pal/message.h"
#include "pal/wnd.h"
#include "zelcontrol/autosearch.h"
#include "zelcontrol/codeedit.h"

namespace {

constexpr int kStocks = 5000;

double g_typing_ns = 0, g_scan_ns = 0;

std::string Code(int i) {
    char code[16];
    std::snprintf(code, sizeof code, "A%06d", i * 7 % 1000000);
    return code;
}

// The editor's part of the path: on the field's change notice the list selects the typed text.
class Editor : public pal::CWnd {
public:
    CCexListBoxAutoSearch* list = nullptr;
    CCexEdit* field = nullptr;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_CEXEDITOR_NOTIFY && wParam == CEN_TEXTCHANGED && list != nullptr)
            list->SelectMatch("", field->GetWindowText().c_str());
        return pal::CWnd::WindowProc(message, wParam, lParam);
    }
};

void BM_KeystrokeToMatchedRow(benchmark::State& state) {
    Editor editor;
    editor.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_POPUP, pal::RECT{0, 0, 300, 40}, nullptr, 0);
    CCexEditSect sect;
    sect.Create(1, 0, &editor, 0, 0, 0);
    CCexListBoxAutoSearch list;
    list.Create(&editor, &editor, 1, 0, 0, 0, nullptr);
    std::vector<CexCodeItem> items;
    for (int i = 0; i < kStocks; ++i)
        items.emplace_back(0, Code(i).c_str(), "name");
    list.SetItems(items);
    QCoreApplication::processEvents();  // the rows are built from the posted message
    editor.list = &list;
    editor.field = &sect.edit;
    sect.edit.autoSearchActive = 1;
    sect.edit.typed = 1;
    const std::string target = Code(kStocks * 3 / 4);
    for (auto _ : state) {
        state.PauseTiming();
        sect.SetText(target.substr(0, 5).c_str());  // quietly: no change notice
        sect.edit.SetSel(5, 5);
        state.ResumeTiming();
        sect.edit.SendMessage(pal::WM_CHAR, static_cast<pal::WPARAM>(target[5]), 1);
        benchmark::DoNotOptimize(list.GetCurSel());
    }
    if (list.GetText(list.GetCurSel()).compare(0, 6, target.substr(0, 6)) != 0)
        state.SkipWithError("wrong row");
}

void BM_PlainPrefixScan(benchmark::State& state) {
    std::vector<std::string> codes;
    for (int i = 0; i < kStocks; ++i)
        codes.push_back(Code(i));
    std::sort(codes.begin(), codes.end());
    const std::string typed = Code(kStocks * 3 / 4).substr(0, 6);
    for (auto _ : state) {
        auto it = std::lower_bound(codes.begin(), codes.end(), typed);
        benchmark::DoNotOptimize(it);
    }
}

class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.benchmark_name() == "BM_KeystrokeToMatchedRow") g_typing_ns = run.GetAdjustedRealTime();
            if (run.benchmark_name() == "BM_PlainPrefixScan") g_scan_ns = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_KeystrokeToMatchedRow);
BENCHMARK(BM_PlainPrefixScan);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    if (g_scan_ns > 0)
        std::printf("keystroke to matched row / plain prefix scan: %.0f x (%.0f ns, %.0f ns)\n",
                    g_typing_ns / g_scan_ns, g_typing_ns, g_scan_ns);
    benchmark::Shutdown();
    return 0;
}
