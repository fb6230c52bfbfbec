// Price publications applied per second to a 450-position portfolio and to a 200-item market
// eye, each beside a plain copy of the same records into an array. This program defines the
// request API functions the objects call: replies and publications come from memory, requests
// and subscriptions are answered with made-up ids, so only the objects' own work is measured.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../zeldata/src/internal.h"
#include "../../zeldata/tests/master_gen.h"
#include "pal/file_util.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/corecomm.h"
#include "zelCoreCom/sisecomm.h"
#include "zeldata/ticodemgr.h"

// ---- The request API, as this program answers it ----

namespace {
std::string g_reply;               // the reply the next WexGetRp reads
std::vector<int> g_multiFirstIds;  // the first id each bulk subscription handed out
int g_nextId = 1000;

void PutBE(std::string& s, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
}
void PutFloat(std::string& s, std::size_t at, float v) {
    PutBE(s, at, std::bit_cast<std::uint32_t>(v), 4);
}
}  // namespace

QB_EXPORT_C int WexRqNgi(pal::HWND, const char*, const void*, int, int, int, char*, int, int) {
    return ++g_nextId;
}
QB_EXPORT_C int WexRq(pal::HWND, const char*, const void*, int, int, int, int, int, int) {
    return ++g_nextId;
}
QB_EXPORT_C int WexSbExt(pal::HWND, const char*, int, int) {
    return ++g_nextId;
}
QB_EXPORT_C int WexSbc(pal::HWND, int) {
    return 1;
}
QB_EXPORT_C int WexMSbExt(pal::HWND, const char*, void* data, int, int, int) {
    auto* block = static_cast<std::uint8_t*>(data);
    const int count = (block[0] << 8) | block[1];
    g_multiFirstIds.push_back(g_nextId + 1);
    for (int i = 0; i < count; ++i) {
        const auto id = static_cast<std::uint16_t>(++g_nextId);
        std::memcpy(block + 34 + 2 * i, &id, 2);
    }
    return 1;
}
QB_EXPORT_C int WexGetRpSize(int) {
    return static_cast<int>(g_reply.size());
}
QB_EXPORT_C int WexGetRp(pal::HWND, int, char*, void* data, int size, int* flags, char*, int, int*) {
    const int n = std::min(size, static_cast<int>(g_reply.size()));
    std::memcpy(data, g_reply.data(), static_cast<std::size_t>(n));
    *flags = 0;
    return n;
}
// The delivery record is the address of a publication held by this program.
QB_EXPORT_C int WexGetPb(pal::LPARAM record, void* data, int size) {
    const auto* pb = reinterpret_cast<const std::string*>(record);
    const int n = std::min(size, static_cast<int>(pb->size()));
    std::memcpy(data, pb->data(), static_cast<std::size_t>(n));
    return n;
}

namespace {

constexpr int kPositions = 450;
constexpr int kItems = 200;

std::string Code(int i) {
    return zdtest::StockCode(i);
}

void Prepare() {
    static bool done = false;
    if (done) return;
    static const pal::PrivateTempFolder folder("zelcorecom_bench-");
    const std::string& dir = folder.Path();
    zdtest::WriteMasters(dir, {kPositions, 10});
    zeldata::detail::SetSysPathForTest(6, dir);
    zeldata::zelGetITiCodeMgr()->BindTables();
    done = true;
}

// A portfolio of 450 positions, priced and subscribed; the id of its price subscriptions.
zelCoreCom::ICoreComm* MakePortfolio(int* priceId) {
    zelCoreCom::ICoreComm* o = zelCoreCom::GetICoreComm("doPortfolio");
    o->Request("acc=1234567;accFlag=K", 0);
    g_reply.assign(30 + 130 * kPositions, '\0');
    PutBE(g_reply, 26, kPositions, 4);
    for (int i = 0; i < kPositions; ++i) {
        const std::size_t at = 30 + 130 * static_cast<std::size_t>(i);
        std::memcpy(&g_reply[at], "1234567", 7);
        std::memcpy(&g_reply[at + 10], Code(i).data(), 7);
        PutBE(g_reply, at + 50, 10, 8);
        PutBE(g_reply, at + 66, 1000000, 8);
    }
    std::string message;
    o->OnReply(0, 1, message);
    for (int first = 0; first < kPositions; first += 200) {
        const int n = std::min(200, kPositions - first);
        g_reply.assign(4435 + 30 * static_cast<std::size_t>(n), '\0');
        PutBE(g_reply, 0, 29, 8);
        PutBE(g_reply, 9, static_cast<std::uint64_t>(n), 2);
        for (int i = 0; i < n; ++i) {
            const std::size_t at = 4435 + 30 * static_cast<std::size_t>(i);
            std::memcpy(&g_reply[at], Code(first + i).data(), 7);
            g_reply[at + 21] = '2';
            PutFloat(g_reply, at + 26, 1000.0f);
        }
        o->OnReply(0, 1, message);
    }
    *priceId = g_multiFirstIds.back();
    return o;
}

// Two price records per code, so that every publication changes its position.
std::vector<std::string> PriceRecords(int codes, std::size_t size, std::size_t priceAt, bool asFloat) {
    std::vector<std::string> out;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < codes; ++i) {
            std::string pb(size, '\0');
            std::memcpy(pb.data(), Code(i).data(), 7);
            if (asFloat)
                PutFloat(pb, priceAt, 1000.0f + static_cast<float>(round + 1));
            else
                PutBE(pb, priceAt, static_cast<std::uint64_t>(10000 + round), 4);
            out.push_back(pb);
        }
    return out;
}

void BM_PortfolioPricePublications(benchmark::State& state) {
    Prepare();
    int id = 0;
    zelCoreCom::ICoreComm* o = MakePortfolio(&id);
    const std::vector<std::string> records = PriceRecords(kPositions, 188, 47, true);
    std::vector<zelCoreCom::ItemListEntry> changed;
    if (!o->OnPublish(id, reinterpret_cast<pal::LPARAM>(&records[0])) || !o->GetItemList(changed) ||
        changed.size() != 1)
        state.SkipWithError("the publication changed no position");
    std::size_t i = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(o->OnPublish(id, reinterpret_cast<pal::LPARAM>(&records[i])));
        i = (i + 1) % records.size();
    }
    state.SetItemsProcessed(state.iterations());
    o->Release();
}
BENCHMARK(BM_PortfolioPricePublications);

void BM_MarketEyePricePublications(benchmark::State& state) {
    Prepare();
    zelCoreCom::ISiseComm* eye = zelCoreCom::GetISiseComm("doElwMarketeye");
    std::string codes;
    for (int i = 0; i < kItems; ++i)
        codes += Code(i) + ",";
    eye->Request(("MCODE=" + codes).c_str(), 0);
    // The reply: the request's items, then rows of the default fields (43 bytes each).
    constexpr int kRow = 12 + 1 + 4 + 4 + 4 + 1 + 4 + 4 + 1 + 4;
    g_reply.assign(2635 + kRow * kItems, '\0');
    PutBE(g_reply, 0, 0x7800141d, 8);
    PutBE(g_reply, 9, kItems, 2);
    for (int i = 0; i < kItems; ++i)
        std::memcpy(&g_reply[36 + 13 * static_cast<std::size_t>(i)], Code(i).data(), 7);
    g_multiFirstIds.clear();
    std::string message;
    eye->OnReply(0, 1, message);
    const int id = g_multiFirstIds.front();  // the "stock.cur." record
    const std::vector<std::string> records = PriceRecords(kItems, 148, 26, false);
    std::vector<zelCoreCom::ItemListEntry> changed;
    if (!eye->OnPublish(id, reinterpret_cast<pal::LPARAM>(&records[0])) || !eye->GetItemList(changed) ||
        changed.size() != 1)
        state.SkipWithError("the publication changed no item");
    std::size_t i = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(eye->OnPublish(id, reinterpret_cast<pal::LPARAM>(&records[i])));
        i = (i + 1) % records.size();
    }
    state.SetItemsProcessed(state.iterations());
    eye->Unsubscribe(0);
    eye->Release();
}
BENCHMARK(BM_MarketEyePricePublications);

// The baseline: the same records copied into an array of slots, one per code.
void CopyBaseline(benchmark::State& state, int codes, std::size_t size) {
    const std::vector<std::string> records = PriceRecords(codes, size, 0, false);
    std::vector<char> slots(size * static_cast<std::size_t>(codes));
    std::size_t i = 0;
    for (auto _ : state) {
        std::memcpy(&slots[(i % static_cast<std::size_t>(codes)) * size], records[i].data(), size);
        benchmark::ClobberMemory();
        i = (i + 1) % records.size();
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_CopyPortfolioRecords(benchmark::State& state) {
    CopyBaseline(state, kPositions, 188);
}
BENCHMARK(BM_CopyPortfolioRecords);
void BM_CopyMarketEyeRecords(benchmark::State& state) {
    CopyBaseline(state, kItems, 148);
}
BENCHMARK(BM_CopyMarketEyeRecords);

}  // namespace

BENCHMARK_MAIN();
