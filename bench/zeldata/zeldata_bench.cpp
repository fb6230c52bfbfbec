// Loading a 5,000-stock master, and looking codes up by code and by name prefix.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../../zeldata/src/internal.h"
#include "../../zeldata/tests/master_gen.h"
#include "pal/file_util.h"
#include "zeldata/codetable.h"
#include "zeldata/ticodemgr.h"

namespace {

// Measures reloading the stock table, finding a name by code, and scanning the stock list for a
// name prefix. Each benchmark calls Prepare() first, so any of them can run alone; the generated
// masters are written only once per process.
constexpr int kStocks = 5000;

void Prepare() {
    static bool done = false;
    if (done) return;
    static const pal::PrivateTempFolder folder("zeldata_bench-");
    const std::string& dir = folder.Path();
    zdtest::WriteMasters(dir, {kStocks, 1000});
    // All three path numbers lead to the one generated folder, and they are set before a benchmark
    // asks for a table.
    zeldata::detail::SetSysPathForTest(1, dir);
    zeldata::detail::SetSysPathForTest(5, dir);
    zeldata::detail::SetSysPathForTest(6, dir);
    done = true;
}

void BM_LoadStockMaster(benchmark::State& state) {
    Prepare();
    // This first access is untimed, so the loop measures reloads only.
    zeldata::zelGetCodeTable(zeldata::CT_TI_STOCK);
    for (auto _ : state)
        benchmark::DoNotOptimize(zeldata::zelReloadCodeTable(zeldata::CT_TI_STOCK));
}
BENCHMARK(BM_LoadStockMaster)->Unit(benchmark::kMillisecond);

void BM_FindByCode(benchmark::State& state) {
    Prepare();
    zeldata::IZelTiCodeMgr* mgr = zeldata::zelGetITiCodeMgr();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mgr->GetName(zdtest::StockCode(i).c_str()));
        // 7919 and 5000 share no factor, so i goes 0, 2919, 838 and so on through all 5000 codes
        // before one repeats.
        i = (i + 7919) % kStocks;
    }
}
BENCHMARK(BM_FindByCode);

// Codes whose names begin with a prefix, over the cached stock list.
void BM_FindByNamePrefix(benchmark::State& state) {
    Prepare();
    zeldata::IZelTiCodeMgr* mgr = zeldata::zelGetITiCodeMgr();
    const std::string prefix = zdtest::StockName(4321).substr(0, zdtest::StockName(4321).size() - 1);
    for (auto _ : state) {
        // Each pass fetches the whole list again and then scans it, so the time covers both.
        zeldata::TextList codes, names, values;
        mgr->GetStockList(codes, names, values);
        int hits = 0;
        for (const auto& n : names)
            hits += n.compare(0, prefix.size(), prefix) == 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_FindByNamePrefix)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
