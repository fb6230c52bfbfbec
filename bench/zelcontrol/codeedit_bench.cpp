// The code editor's typing path on a 5,000-stock table: a keystroke into the code field, through
// the field's change notice, to the matched row selected in the auto-search list; and the code
// select view's search over zeldata's stock table. Each is printed beside a plain prefix scan
// (std::lower_bound) of the same sorted codes.
//
// The code tables load from the "System Data" folder beside the installed libraries, so the
// program first builds a temporary installation (its own copy, links to the built libraries and
// fabricated masters) and runs itself again from there.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "../../zeldata/tests/master_gen.h"
#include "pal/message.h"
#include "pal/wnd.h"
#include "zelcontrol/autosearch.h"
#include "zelcontrol/codeedit.h"
#include "zelcontrol/codeselect.h"
#include "zelcontrol/editex.h"

extern char** environ;

namespace {

constexpr int kStocks = 5000;

constexpr const char* kChildVariable = "ZELCONTROL_CODEEDIT_BENCH_CHILD";

double g_typing_ns = 0, g_scan_ns = 0, g_select_ns = 0, g_table_scan_ns = 0;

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

// The view over the stock table, searching for the first six characters of one stock's code.
void BM_CodeSelectViewSearch(benchmark::State& state) {
    pal::CWnd owner;
    owner.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_POPUP, pal::RECT{0, 0, 640, 420}, nullptr, 0);
    CCexSEICodeSelectView view;
    view.m_codeTypes = CCES_STOCK;
    view.Create(nullptr, "", 0x52800000, pal::RECT{0, 0, 0, 0}, &owner, 0x4000);
    const std::string typed = zdtest::StockCode(kStocks * 3 / 4).substr(0, 6);
    view.SearchEdit()->SetWindowText(typed.c_str());
    for (auto _ : state) {
        view.RunSearch();
        benchmark::DoNotOptimize(view.ShownList().size());
    }
    if (view.ShownList().size() != 10 || typed.compare(0, 6, view.ShownList().front().GetCode(), 6) != 0)
        state.SkipWithError("wrong rows (is the stock table there?)");
}

void BM_PlainPrefixScanOfTable(benchmark::State& state) {
    std::vector<std::string> codes;
    for (int i = 0; i < kStocks; ++i)
        codes.push_back(zdtest::StockCode(i));
    std::sort(codes.begin(), codes.end());
    const std::string typed = zdtest::StockCode(kStocks * 3 / 4).substr(0, 6);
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
            if (run.benchmark_name() == "BM_CodeSelectViewSearch") g_select_ns = run.GetAdjustedRealTime();
            if (run.benchmark_name() == "BM_PlainPrefixScanOfTable")
                g_table_scan_ns = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

namespace fs = std::filesystem;

// A temporary installation: <root>/trade holds a copy of this program, links to the libraries
// and resources of the build's trade folder (where this program was built), and a
// "System Data" folder with the fabricated masters.
bool MakeInstallation(const fs::path& root, fs::path& program) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    const fs::path trade = root / "trade";
    fs::create_directories(trade / "System Data", ec);
    if (ec) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(self.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        const bool library = entry.is_regular_file() && name.find(".so") != std::string::npos;
        if (library || name == "res") fs::create_symlink(entry.path(), trade / name, ec);
        if (ec) return false;
    }
    program = trade / self.filename();
    fs::copy_file(self, program, ec);
    if (ec) return false;
    zdtest::WriteMasters((trade / "System Data").string(), {kStocks, 10});
    return true;
}

// Runs this program again from the installation, with the same arguments; its exit status.
int RunInInstallation(const fs::path& program, int argc, char** argv) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LD_LIBRARY_PATH=", 0) != 0) env.push_back(entry);
    }
    env.push_back("LD_LIBRARY_PATH=" + program.parent_path().string());
    env.push_back(std::string(kChildVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program.string();
    std::vector<char*> args{arg0.data()};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, arg0.c_str(), nullptr, nullptr, args.data(), envp.data()) != 0) return 1;
    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(pid, &status, 0)) == -1 && errno == EINTR) {
    }
    return waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

BENCHMARK(BM_KeystrokeToMatchedRow);
BENCHMARK(BM_PlainPrefixScan);
BENCHMARK(BM_CodeSelectViewSearch);
BENCHMARK(BM_PlainPrefixScanOfTable);

int main(int argc, char** argv) {
    if (std::getenv(kChildVariable) == nullptr) {
        std::string pattern = (fs::temp_directory_path() / "codeedit_bench.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("codeedit_bench: temporary folder");
            return 1;
        }
        const fs::path root = pattern;
        fs::path program;
        const int status = MakeInstallation(root, program) ? RunInInstallation(program, argc, argv) : 1;
        std::error_code ec;
        fs::remove_all(root, ec);  // removes the links, never what they point to
        return status;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    if (g_scan_ns > 0)
        std::printf("keystroke to matched row / plain prefix scan: %.0f x (%.0f ns, %.0f ns)\n",
                    g_typing_ns / g_scan_ns, g_typing_ns, g_scan_ns);
    if (g_table_scan_ns > 0)
        std::printf("code select view search / plain prefix scan: %.0f x (%.0f ns, %.0f ns)\n",
                    g_select_ns / g_table_scan_ns, g_select_ns, g_table_scan_ns);
    benchmark::Shutdown();
    return 0;
}
