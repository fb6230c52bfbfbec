// A header-click sort of a 10,000-row list by a numeric column and by a text column (the sort
// entries made, the rows sorted through the comparison, the rows' data put back), beside
// std::sort of the same texts. The ratios are printed at the end.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zelcontrol/list.h"
#include "zelcontrol/zelcontrol.h"

namespace {

// Times a sort of kRows rows in a CListCtrlEx against std::sort over the same texts, once for
// numbers and once for words. Numbers() and Words() use fixed seeds, so the list and the baselines
// get equal input. Both header-click benchmarks share one list through Holder(), so a run starts
// from the row order that the previous one left. RatioReporter stores the times as runs are
// reported, and main divides them once all runs are over.
constexpr int kRows = 10000;

// A time stays 0 if a filter leaves its benchmark out. The values are in each run's own unit,
// milliseconds for all four here, so both sides of a ratio must keep the same unit.
double g_numeric_ns = 0, g_text_ns = 0, g_std_numeric_ns = 0, g_std_text_ns = 0;

std::vector<std::string> Numbers() {
    std::mt19937 random(7);
    std::vector<std::string> texts;
    for (int i = 0; i < kRows; ++i) {
        const std::string digits = std::to_string(random() % 10000000);
        std::string n;
        for (std::size_t k = 0; k < digits.size(); ++k) {
            // A comma goes in where the digits still to come are a multiple of three: 1234567 gets
            // one at k = 1 (6 left) and at k = 4 (3 left), giving 1,234,567. The test k > 0 keeps
            // 123456 from starting with a comma.
            if (k > 0 && (digits.size() - k) % 3 == 0) n += ',';
            n += digits[k];
        }
        texts.push_back(n);
    }
    return texts;
}

std::vector<std::string> Words() {
    std::mt19937 random(11);
    std::vector<std::string> texts;
    for (int i = 0; i < kRows; ++i) {
        std::string w;
        for (int k = 0; k < 8; ++k)
            w += static_cast<char>((random() % 2 ? 'a' : 'A') + random() % 26);
        texts.push_back(w);
    }
    return texts;
}

// The list is declared after its parent and so is destroyed first. Both vectors must hold at least
// kRows texts, since the constructor indexes them unchecked.
struct ListHolder {
    pal::CWnd parent;
    CListCtrlEx list;
    explicit ListHolder(const std::vector<std::string>& numbers, const std::vector<std::string>& words) {
        parent.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_OVERLAPPED, pal::RECT{0, 0, 500, 400},
                        nullptr, 0);
        list.Create(pal::WS_CHILD | pal::LVS_REPORT | pal::LVS_OWNERDRAWFIXED, pal::RECT{0, 0, 480, 380},
                    &parent, 1);
        list.InsertColumn(0, "Qty", 2, 200, 0);
        list.InsertColumn(1, "Name", 0, 200, 1);
        list.SetSortColumn(0, 1, 1);
        list.SetSortColumn(1, 1, 0);
        // Redraw is not switched on again, so the timed sorts run with it off as well.
        list.SetRedraw(pal::FALSE);
        for (int i = 0; i < kRows; ++i) {
            list.InsertItem(i, numbers[static_cast<std::size_t>(i)].c_str());
            list.SetItemText(i, 1, words[static_cast<std::size_t>(i)].c_str());
        }
    }
};

// Made on first use, ended before the application.
std::unique_ptr<ListHolder> g_holder;

ListHolder& Holder() {
    if (!g_holder) g_holder = std::make_unique<ListHolder>(Numbers(), Words());
    return *g_holder;
}

void BM_HeaderClickSortNumeric(benchmark::State& state) {
    // The first call fills the list here, outside the timed loop.
    ListHolder& h = Holder();
    for (auto _ : state)
        h.list.SortByHeaderClick(0);  // alternately descending and ascending
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_HeaderClickSortNumeric)->Unit(benchmark::kMillisecond);

void BM_HeaderClickSortText(benchmark::State& state) {
    ListHolder& h = Holder();
    for (auto _ : state)
        h.list.SortByHeaderClick(1);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_HeaderClickSortText)->Unit(benchmark::kMillisecond);

void BM_StdSortNumeric(benchmark::State& state) {
    const std::vector<std::string> source = Numbers();
    bool ascending = true;
    for (auto _ : state) {
        // Each pass sorts a fresh copy, as the last result would already be in order; the copying
        // is timed too.
        std::vector<std::string> texts = source;
        std::sort(texts.begin(), texts.end(), [ascending](const std::string& a, const std::string& b) {
            const double x = zelcontrol::ReadNumberText(a.c_str()), y = zelcontrol::ReadNumberText(b.c_str());
            // Descending order swaps the operands rather than negating x < y, so equal numbers
            // compare as false both ways, as std::sort requires.
            return ascending ? x < y : y < x;
        });
        ascending = !ascending;
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StdSortNumeric)->Unit(benchmark::kMillisecond);

void BM_StdSortText(benchmark::State& state) {
    const std::vector<std::string> source = Words();
    for (auto _ : state) {
        std::vector<std::string> texts = source;
        std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_StdSortText)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double ns = run.GetAdjustedRealTime();
            const std::string name = run.benchmark_name();
            if (name.find("HeaderClickSortNumeric") != std::string::npos) g_numeric_ns = ns;
            if (name.find("HeaderClickSortText") != std::string::npos) g_text_ns = ns;
            if (name.find("StdSortNumeric") != std::string::npos) g_std_numeric_ns = ns;
            if (name.find("StdSortText") != std::string::npos) g_std_text_ns = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform when constructed; the 0 keeps a
    // value that is already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_std_numeric_ns > 0)
        std::printf("header-click sort / std::sort, numbers: %.1f x\n", g_numeric_ns / g_std_numeric_ns);
    if (g_std_text_ns > 0)
        std::printf("header-click sort / std::sort, texts: %.1f x\n", g_text_ns / g_std_text_ns);
    // The windows go while app still exists; left to static destruction, they would outlive it.
    g_holder.reset();
    benchmark::Shutdown();
    return 0;
}
