// Adding rows to a draw list that stands at its 9,999-row cap (each add past the cap drops half
// the rows and rebuilds the key map), beside appending the same units to a vector. The ratio
// is printed at the end.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "zelcontrol/drawlist.h"

namespace {

using zelcontrol::dlist::CDListUnit;
// Fills a draw list to one row under kCap before timing starts, then times adds that keep running
// into the cap. The vector benchmark drops its oldest rows at the same size, so both sides pay for
// trimming as well as for appending. RatioReporter keeps the two times for the ratio that main
// prints.
constexpr int kCap = 9999;

double g_list_ns = 0;
double g_vector_ns = 0;

void BM_DrawListAddItemAtCap(benchmark::State& state) {
    // The cast relies on zelcontrol_IDrawList() returning a CDrawListWnd. The unique_ptr owns it
    // and deletes it when the benchmark function returns.
    std::unique_ptr<CDrawListWnd> list(static_cast<CDrawListWnd*>(zelcontrol_IDrawList()));
    list->SetMaxRows(kCap);
    std::uint32_t key = 0;
    // Keys 0 to 9997 are used up here and the timed loop goes on from 9998, so new rows don't
    // reuse a key of the first fill.
    for (; key < static_cast<std::uint32_t>(kCap - 1); ++key)
        list->AddItem(pal::TRUE, CDListUnit(key, 0, {1, 2, 3, 4, 5, 6}), pal::FALSE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(list->AddItem(pal::TRUE, CDListUnit(key++, 0, {1, 2, 3, 4, 5, 6}), pal::FALSE));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawListAddItemAtCap);

void BM_VectorAppend(benchmark::State& state) {
    std::vector<CDListUnit> rows;
    std::uint32_t key = 0;
    for (auto _ : state) {
        // At 9999 rows the oldest 4999 go and 5000 stay, so the next erase comes 4999 appends
        // later.
        if (rows.size() >= static_cast<std::size_t>(kCap)) rows.erase(rows.begin(), rows.begin() + kCap / 2);
        rows.emplace_back(key++, 0, std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6});
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VectorAppend);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double ns = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("DrawList") != std::string::npos) g_list_ns = ns;
            if (run.benchmark_name().find("Vector") != std::string::npos) g_vector_ns = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_vector_ns > 0) std::printf("draw list AddItem / vector append: %.1f x\n", g_list_ns / g_vector_ns);
    benchmark::Shutdown();
    return 0;
}
