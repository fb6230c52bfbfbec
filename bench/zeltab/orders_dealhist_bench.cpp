// The deal summary and historical orders cells with their grids: a page of 450 deals read,
// priced by two "jxiis.inter" rounds and shown with the totals, and a page of 1,000 history
// records (250 orders of three fills) refilled with every group opened and closed again, each
// beside a plain copy of the same records. This program defines the request API functions the
// cells call, so that replies come from memory and only the cells' own work is measured. The
// grids take their columns from the field file of an installation root: the program runs itself
// again inside a temporary root that holds one.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bench_wexapi.h"
#include "fieldfile_testing.h"
#include "market/records.h"
#include "orders/dealsummary.h"
#include "orders/historder.h"
#include "wexmain32/wexmain32.h"

namespace {

namespace fs = std::filesystem;

using zeltabbench::g_lastId;
using zeltabbench::g_reply;
using zeltabbench::PutBE;

// 450 deals over 250 codes.
std::string DealPage() {
    std::string s(kDealReplySize, '\0');
    PutBE(s, 16, kDealRowsPerReply, 4);
    for (int i = 0; i < kDealRowsPerReply; ++i) {
        const std::size_t at = kDealReplyHeader + static_cast<std::size_t>(kDealReplyRowSize * i);
        s.replace(at, 7, i % 2 == 0 ? "1234567" : "7654321");
        s[at + 10] = i % 3 == 0 ? 'S' : 'B';
        const std::string code = "C" + std::to_string(i % 250);
        s.replace(at + 11, code.size(), code);
        PutBE(s, at + 33, 100 + static_cast<std::uint64_t>(i), 8);
        PutBE(s, at + 41, 1000000 + 100 * static_cast<std::uint64_t>(i), 8);
        PutBE(s, at + 49, 150, 8);
    }
    return s;
}

std::string InterPage() {
    std::string s(sizeof(InterRequest), '\0');
    PutBE(s, 0, kInterFieldMask, 8);
    return s;
}

// 250 orders of three fills.
std::string HistPage() {
    std::string s(kHistReplySize, '\0');
    PutBE(s, 26, kHistRecordsPerReply, 4);
    for (int i = 0; i < kHistRecordsPerReply; ++i) {
        const std::size_t at = kHistReplyHeader + static_cast<std::size_t>(kHistRecordSize * i);
        const bool order = i % 4 == 0;
        if (order) {
            PutBE(s, at, 20100315, 4);
            s.replace(at + 4, 7, "1234567");
            const std::string symbol = "S" + std::to_string(i / 4);
            s.replace(at + 14, symbol.size(), symbol);
            s[at + 34] = 'B';
            PutBE(s, at + 35, 1000, 4);
            PutBE(s, at + 39, 12345, 4);
            s[at + 52] = ' ';
        }
        PutBE(s, at + 43, order ? 0 : 300, 4);
        PutBE(s, at + 47, order ? 0 : 12300, 4);
    }
    return s;
}

// Sends the cell the reply of its latest request.
void Answer(pal::CWnd* cell, const std::string& reply) {
    g_reply = reply;
    cell->SendMessage(kTabWexReply, static_cast<pal::WPARAM>(g_lastId), 0);
}

void BM_DealPageWithItsTotals(benchmark::State& state) {
    pal::CWnd host;
    host.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_POPUP | pal::WS_VISIBLE,
                  pal::RECT{0, 0, 1000, 600}, nullptr, 0);
    CDealSummaryWnd cell;
    cell.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 980, 580}, &host, 3056);
    const std::string page = DealPage(), inter = InterPage();
    for (auto _ : state) {
        cell.SetAccount("1234567");  // a fresh load
        Answer(&cell, page);
        while (cell.GetInterRequestId() == g_lastId && cell.GetShown().size() != cell.GetDeals().size())
            Answer(&cell, inter);
        benchmark::DoNotOptimize(cell.GetShown().data());
    }
    if (cell.GetBody()->GetGrid()->GetNumberRows() != kDealRowsPerReply)
        state.SkipWithError("the rows were not shown");
    state.SetItemsProcessed(state.iterations() * kDealRowsPerReply);
}
BENCHMARK(BM_DealPageWithItsTotals)->Unit(benchmark::kMillisecond);

void BM_HistoryPageRefilledOpenedAndClosed(benchmark::State& state) {
    pal::CWnd host;
    host.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_POPUP | pal::WS_VISIBLE,
                  pal::RECT{0, 0, 1000, 600}, nullptr, 0);
    CHistOrderWnd cell;
    cell.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 980, 580}, &host, 3058);
    const std::string page = HistPage();
    CAccGrid* grid = nullptr;
    for (auto _ : state) {
        cell.SetAccount("1234567");
        Answer(&cell, page);
        grid = cell.GetGrid();
        grid->QuickSetText(grid->ColumnOfField(0), -1, "+");
        cell.ExpandAll(true);  // every group open
        cell.ExpandAll(true);  // and closed again
    }
    if (grid == nullptr || grid->GetNumberRows() != kHistRecordsPerReply)
        state.SkipWithError("the rows were not shown");
    state.SetItemsProcessed(state.iterations() * kHistRecordsPerReply);
}
BENCHMARK(BM_HistoryPageRefilledOpenedAndClosed)->Unit(benchmark::kMillisecond);

// The floor: the records of both pages copied out of their replies.
void BM_PlainCopyOfTheRecords(benchmark::State& state) {
    const std::string deals = DealPage(), history = HistPage();
    std::vector<char> out(deals.size() + history.size());
    for (auto _ : state) {
        std::memcpy(out.data(), deals.data() + kDealReplyHeader, deals.size() - kDealReplyHeader);
        std::memcpy(out.data() + deals.size(), history.data() + kHistReplyHeader,
                    history.size() - kHistReplyHeader);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * (kDealRowsPerReply + kHistRecordsPerReply));
}
BENCHMARK(BM_PlainCopyOfTheRecords);

// The System folder of the installation root with the shipped field file.
void PlaceFieldSets(const fs::path& trade) {
    for (const char* sub : {"System", "User", "System Data", "Screen", "Image", "lang", "data", "log"})
        fs::create_directories(trade / sub);
    fieldtest::PlaceFieldFile((trade / "System").string());
}

}  // namespace

int main(int argc, char** argv) {
    return zeltabbench::BenchMainInRoot(argc, argv, QB_TRADE_DIR, PlaceFieldSets);
}
