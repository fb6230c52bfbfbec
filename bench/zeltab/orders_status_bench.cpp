// The order status view holding 3,500 orders: fill notices merged a second, and a sort and fill
// of the 3,500 rows, beside std::stable_sort of the same keys. This program defines the request
// API functions the view calls: replies and notices come from memory, requests and
// subscriptions get made-up ids, so only the view's own work is measured.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orders/orderstatus.h"
#include "recording.h"
#include "wexmain32/wexmain32.h"
#include "zelutil/syspath.h"

// ---- The request API, as this program answers it ----

namespace {
std::string g_reply;   // the reply the next WexGetRp reads
int g_replyFlags = 0;  // its user flag
int g_nextId = 1000;

void PutBE(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (3 - i)));
}
}  // namespace

QB_EXPORT_C int WexRqNgi(pal::HWND, const char*, const void*, int, int, int, char*, int, int) {
    return ++g_nextId;
}
QB_EXPORT_C int WexSbExt(pal::HWND, const char*, int, int) {
    return ++g_nextId;
}
QB_EXPORT_C int WexSbc(pal::HWND, int) {
    return 1;
}
QB_EXPORT_C int WexClose(pal::HWND, int) {
    return 1;
}
QB_EXPORT_C int WexGetRp(pal::HWND, int, char*, void* data, int size, int* flags, char*, int, int*) {
    const int n = std::min(size, static_cast<int>(g_reply.size()));
    std::memcpy(data, g_reply.data(), static_cast<std::size_t>(n));
    if (flags != nullptr) *flags = g_replyFlags;
    return n;
}
// The delivery record is the address of a notice held by this program.
QB_EXPORT_C int WexGetPb(pal::LPARAM record, void* data, int size) {
    const auto* pb = reinterpret_cast<const std::string*>(record);
    const int n = std::min(size, static_cast<int>(pb->size()));
    std::memcpy(data, pb->data(), static_cast<std::size_t>(n));
    return n;
}

namespace {

constexpr int kPages = 10;
constexpr int kOrders = kPages * 350;
constexpr pal::UINT kBenchWexReply = 2025;
constexpr pal::UINT kBenchWexPublish = 2031;

// Order i: key i + 1, order number 100000 + i, a time and a side that vary.
std::string OrderRow(int i) {
    std::string r(170, '\0');
    std::memcpy(&r[49], "1234567", 7);
    r[59] = 'D';
    PutBE(r, 60, static_cast<std::uint32_t>(i + 1));
    PutBE(r, 72, static_cast<std::uint32_t>(100000 + i));
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", 9 + i % 6, i % 60, (i * 7) % 60);
    std::memcpy(&r[80], time, 6);
    std::memcpy(&r[86], i % 3 == 0 ? "PTT" : i % 3 == 1 ? "AOT" : "SCB", 3);
    r[107] = i % 2 == 0 ? 'B' : 'S';
    PutBE(r, 108, 100);
    PutBE(r, 116, static_cast<std::uint32_t>(1000 + i % 500));
    r[128] = '0';
    std::memcpy(&r[129], "000", 3);
    r[132] = ' ';
    PutBE(r, 162, 100);
    return r;
}

std::string Page(int page) {
    std::string p(20, '\0');
    PutBE(p, 0, static_cast<std::uint32_t>(page + 1));
    PutBE(p, 4, static_cast<std::uint32_t>(page + 1));
    PutBE(p, 16, 350);
    for (int i = 0; i < 350; ++i)
        p += OrderRow(page * 350 + i);
    return p;
}

// Notices: partial fills of shown orders, a record of its own key each time.
std::vector<std::string> Notices() {
    std::vector<std::string> out;
    for (int i = 0; i < 256; ++i) {
        std::string n(430, '\0');
        const int order = (i * 37) % kOrders;
        std::memcpy(&n[71], "1234567", 7);
        n[81] = 'D';
        PutBE(n, 82, static_cast<std::uint32_t>(order + 1));
        PutBE(n, 94, static_cast<std::uint32_t>(100000 + order));
        std::memcpy(&n[98], "PTT", 3);
        n[119] = 'B';
        PutBE(n, 120, 100);
        PutBE(n, 128, 1000);
        PutBE(n, 166, static_cast<std::uint32_t>(i % 100));
        PutBE(n, 182, static_cast<std::uint32_t>(100 - i % 100));
        n[190] = '1';
        std::memcpy(&n[191], "000", 3);
        out.push_back(n);
    }
    return out;
}

// The grid layout of the view, in this program's System folder.
void PlaceLayout() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<INDEX>\n<TR ID=\"4004_ORDERSTATUS_5\" >\n";
    for (int f = 0; f < 16; ++f)
        xml += "<FITEM ID=\"" + std::to_string(f + 1) +
               "\" NAME=\"F\" VNAME=\"F\" ALIGN=\"RIGHT\" COL_WIDTH=\"60\" "
               "VISIBLE=\"true\" />\n";
    xml += "</TR>\n</INDEX>\n";
    const std::string folder = zelutil::GetRawSystemPathString(zelutil::ESP_SYSTEM, true);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "sys_field.xml", std::ios::binary) << xml;
}

struct OrderScreen {
    OrderScreen() {
        host.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_POPUP | pal::WS_VISIBLE,
                      pal::RECT{0, 0, 1100, 700}, nullptr, 0);
        view.SetTrWnd(&screen);
        if (!view.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 1100, 700}, &host, 3053)) return;
        // A staff member's view of one account: ten pages of 350 orders.
        view.SetAccount("1234567");
        for (int page = 0; page < kPages; ++page) {
            g_reply = Page(page);
            g_replyFlags = page + 1 < kPages ? static_cast<int>(0x80000000u) : 0;
            view.SendMessage(kBenchWexReply, static_cast<pal::WPARAM>(view.GetListRequestId()), 1);
            if (page + 1 < kPages) view.SendMessage(WM_ACCGRID_NOTIFY, kAccGridBottom, 0);
        }
    }
    ~OrderScreen() { view.DestroyWindow(); }
    bool Ready() const {
        return view.GetStore().shown.size() == static_cast<std::size_t>(kOrders) &&
               view.GetNoticeSubscription() != 0;
    }
    pal::CWnd host;
    viewtest::RecordingHost screen;
    COrderStatusWnd view;
};

void BM_NoticesIntoThe3500Orders(benchmark::State& state) {
    OrderScreen s;
    if (!s.Ready()) {
        state.SkipWithError("the view did not take its pages");
        return;
    }
    const std::vector<std::string> notices = Notices();
    std::size_t i = 0;
    for (auto _ : state) {
        s.view.SendMessage(kBenchWexPublish, static_cast<pal::WPARAM>(s.view.GetNoticeSubscription()),
                           reinterpret_cast<pal::LPARAM>(&notices[i]));
        i = (i + 1) % notices.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NoticesIntoThe3500Orders);

// A heading click: the 3,500 orders sorted by the order time and the grid filled again.
void BM_SortAndFillThe3500Orders(benchmark::State& state) {
    OrderScreen s;
    if (!s.Ready()) {
        state.SkipWithError("the view did not take its pages");
        return;
    }
    int direction = 0;
    for (auto _ : state) {
        s.view.SendMessage(WM_ACCGRID_NOTIFY, kAccGridHeading,
                           static_cast<pal::LPARAM>((direction << 16) | 4));
        direction ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_SortAndFillThe3500Orders)->Unit(benchmark::kMillisecond);

// The floor: std::stable_sort of the same 3,500 time keys.
void BM_StableSortOfTheKeys(benchmark::State& state) {
    std::vector<std::string> keys;
    for (int i = 0; i < kOrders; ++i)
        keys.push_back(OrderRow(i).substr(80, 6));
    for (auto _ : state) {
        std::vector<std::string> sorted = keys;
        std::stable_sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_StableSortOfTheKeys)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    PlaceLayout();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
