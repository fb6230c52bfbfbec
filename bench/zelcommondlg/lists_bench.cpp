// The code selection's candidate list filled with 5,000 stocks (code and Hangul name) and sorted
// by a click on its name header, beside a plain vector fill and std::sort of the same rows with
// the same comparison. The ratio is printed at the end.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pal/text.h"
#include "smlistctrl.h"

namespace {

constexpr int kStocks = 5000;

// Both times are in milliseconds, the unit the two benchmarks are registered with, so the unit
// cancels in the ratio: 30 against 3 prints 10.0 x.
double g_list_ns = 0, g_vector_ns = 0;

struct Stock {
    std::string code;
    std::string name;
};

// The fixed seed gives both benchmarks the same rows in the same order on every call.
std::vector<Stock> Stocks() {
    // Names of two to five Hangul syllables (CP949 0xB0A1 to 0xC8FE), some with Latin letters.
    std::mt19937 random(5);
    std::vector<Stock> stocks;
    for (int i = 0; i < kStocks; ++i) {
        char code[16];
        // 7919 shares no factor with 1,000,000, so the codes are distinct, and they come out of
        // order: i = 1 gives A007919, i = 127 gives 1,005,713 and wraps to A005713.
        std::snprintf(code, sizeof code, "A%06d", (i * 7919) % 1000000);
        std::string name;
        const int syllables = 2 + static_cast<int>(random() % 4);
        for (int k = 0; k < syllables; ++k) {
            name += static_cast<char>(0xB0 + random() % 0x19);
            name += static_cast<char>(0xA1 + random() % 0x5E);
        }
        // About a quarter of the names get a suffix, in either case, which gives the case-blind
        // comparison mixed-case input.
        if (random() % 4 == 0) name += random() % 2 ? "ETF" : "etf";
        stocks.push_back({code, name});
    }
    return stocks;
}

// The parent is declared before the list, so the list, its child window, is destroyed first.
struct ListHolder {
    pal::CWnd parent;
    CSMListCtrl list;
    ListHolder() {
        parent.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_OVERLAPPED, pal::RECT{0, 0, 500, 400},
                        nullptr, 0);
        list.CreateAsItem(pal::WS_CHILD | pal::LVS_REPORT | pal::LVS_SHOWSELALWAYS, pal::RECT{0, 0, 226, 356},
                          &parent, 1008);
        list.InsertColumn(0, "Symbol", pal::LVCFMT_LEFT, 175);
        list.InsertColumn(1, "Name", pal::LVCFMT_LEFT, 0, 1);
        list.InsertColumn(2, "Exercise Price", pal::LVCFMT_RIGHT, 0, 1);
    }
    // Sends the list the notice its header would send on a click. SendMessage returns only after
    // the list has handled it, so that work falls inside the timed loop.
    void ClickHeader(int column) {
        pal::NMHEADER nm;
        nm.hdr.hwndFrom = list.GetHeaderCtrl()->m_hWnd;
        nm.hdr.code = pal::HDN_ITEMCLICKA;
        nm.iItem = column;
        list.SendMessage(pal::WM_NOTIFY, 0, reinterpret_cast<pal::LPARAM>(&nm));
    }
};

std::unique_ptr<ListHolder> g_holder;

void BM_CandidateListFillAndHeaderSort(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // windows are built once and kept.
    if (!g_holder) g_holder = std::make_unique<ListHolder>();
    CSMListCtrl& list = g_holder->list;
    const std::vector<Stock> stocks = Stocks();
    for (auto _ : state) {
        list.DeleteAllItems();
        // -1 names no column, so the previous pass's sort column does not carry over into this
        // fill and click.
        list.m_nSortColumn = -1;
        for (int i = 0; i < kStocks; ++i) {
            const Stock& s = stocks[static_cast<std::size_t>(i)];
            const int at = list.InsertItem(i, s.code.c_str());
            list.SetItemText(at, 1, s.name.c_str());
        }
        g_holder->ClickHeader(1);
        benchmark::DoNotOptimize(list.GetItemCount());
    }
    state.SetItemsProcessed(state.iterations() * kStocks);
}
BENCHMARK(BM_CandidateListFillAndHeaderSort)->Unit(benchmark::kMillisecond);

void BM_VectorFillAndStdSort(benchmark::State& state) {
    const std::vector<Stock> stocks = Stocks();
    for (auto _ : state) {
        // Built anew in each pass, so allocation and string copies are timed along with the sort.
        std::vector<std::pair<std::string, std::string>> rows;
        for (const Stock& s : stocks)
            rows.emplace_back(s.code, s.name);
        // Names that differ only in case compare equal and keep their fill order.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return pal::CompareNoCase(a.second, b.second) < 0;
        });
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kStocks);
}
BENCHMARK(BM_VectorFillAndStdSort)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            if (name.find("CandidateList") != std::string::npos) g_list_ns = run.GetAdjustedRealTime();
            if (name.find("VectorFill") != std::string::npos) g_vector_ns = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform on construction; the 0 keeps a value
    // already set by the user.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Stays zero when a filter leaves out the vector benchmark; no ratio is printed then.
    if (g_vector_ns > 0)
        std::printf("candidate list fill and header sort / vector fill and std::sort: %.1f x\n",
                    g_list_ns / g_vector_ns);
    // The windows must go while the application object still exists; as a global, the holder would
    // otherwise outlive it.
    g_holder.reset();
    benchmark::Shutdown();
    return 0;
}
