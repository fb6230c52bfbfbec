// The unmatched orders view: 1,000 order notices merged into a 350-row list, and a 1,000-row grid
// filled, each beside a plain copy of the same data (the records copied and turned, the texts
// formatted into strings). This program defines the request API functions the view calls:
// replies and notices come from memory, so only the view's own work is measured. The view's grid
// takes its columns from the field manager, so the program runs itself again in an installation
// root that holds the field file.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "orders/unmatched.h"
#include "orders_testing.h"
#include "wexmain32/wexmain32.h"

extern char** environ;

// ---- The request API, as this program answers it ----

namespace {
std::string g_reply;  // the reply the next WexGetRp reads
int g_nextId = 1000;

void PutBE(std::string& s, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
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
    if (flags != nullptr) *flags = 0;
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

constexpr pal::UINT kBenchWexReply = 2025;
constexpr pal::UINT kBenchWexPublish = 2031;

// A page of `count` open orders of account 1234567, keys 1.., order numbers 1001...
std::string Page(int count) {
    std::string page(20 + 170 * static_cast<std::size_t>(count), '\0');
    PutBE(page, 16, static_cast<std::uint64_t>(count), 4);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = 20 + 170 * static_cast<std::size_t>(i);
        PutBE(page, at + 60, static_cast<std::uint64_t>(i + 1), 4);
        PutBE(page, at + 72, static_cast<std::uint64_t>(1001 + i), 4);
        std::memcpy(&page[at + 49], "1234567", 7);
        std::memcpy(&page[at + 80], "093005", 6);
        const std::string symbol = "SYM" + std::to_string(i % 40);
        std::memcpy(&page[at + 86], symbol.data(), symbol.size());
        page[at + 107] = i % 2 == 0 ? 'B' : 'S';
        PutBE(page, at + 108, 1000 + static_cast<std::uint64_t>(i), 4);
        PutBE(page, at + 116, 2500 + static_cast<std::uint64_t>(i), 4);
        page[at + 128] = '0';
        page[at + 132] = ' ';
        PutBE(page, at + 162, 1000, 4);
    }
    return page;
}

// A notice for order key `key` (order number 1000 + key): a partial fill, or a new order.
std::string Notice(int key, char type, char status) {
    std::string n(430, '\0');
    std::memcpy(&n[71], "1234567", 7);
    n[81] = type;
    PutBE(n, 82, static_cast<std::uint64_t>(key), 4);
    PutBE(n, 94, 1000 + static_cast<std::uint64_t>(key), 4);
    const std::string symbol = "SYM" + std::to_string(key % 40);
    std::memcpy(&n[98], symbol.data(), symbol.size());
    n[119] = 'B';
    PutBE(n, 120, 1000 + static_cast<std::uint64_t>(key), 4);
    PutBE(n, 128, 2500, 4);
    n[132] = ' ';
    std::memcpy(&n[156], "101500", 6);
    PutBE(n, 166, 100, 4);
    PutBE(n, 182, 900, 4);
    n[190] = status;
    std::memcpy(&n[191], "A01", 3);
    std::memcpy(&n[204], "partly matched", 14);
    return n;
}

// A staff view of account 1234567 holding the rows of `page`.
struct View {
    explicit View(const std::string& page) {
        source.records = {ordertest::SignOnBytes(3, "staff01", {"1234567C"})};
        zeldata::SetWexDataSource(&source);
        host.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_POPUP | pal::WS_VISIBLE,
                      pal::RECT{0, 0, 900, 700}, nullptr, 0);
        cell.Create(nullptr, nullptr, pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 880, 680}, &host,
                    3055);
        cell.SetAccount("1234567");
        g_reply = page;
        cell.SendMessage(kBenchWexReply, static_cast<pal::WPARAM>(cell.GetRequestId()), 1);
    }
    ~View() {
        cell.DestroyWindow();
        zeldata::SetWexDataSource(nullptr);
    }
    ordertest::SignOnSource source;
    pal::CWnd host;
    CUnmatchedWnd cell;
};

void BM_NoticesMergedIntoA350RowList(benchmark::State& state) {
    View view(Page(350));
    if (view.cell.GetGrid() == nullptr || view.cell.GetGrid()->GetNumberRows() != 350) {
        state.SkipWithError("the view did not take the page");
        return;
    }
    std::vector<std::string> notices;
    for (int i = 0; i < 1000; ++i)
        notices.push_back(Notice(1 + i % 350, 'G', '1'));
    const auto id = static_cast<pal::WPARAM>(view.cell.GetSubscriptionId());
    for (auto _ : state) {
        for (const std::string& n : notices)
            view.cell.SendMessage(kBenchWexPublish, id, reinterpret_cast<pal::LPARAM>(&n));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_NoticesMergedIntoA350RowList);

// The floor: each notice copied, turned and its fields copied into a row, nothing else.
void BM_PlainCopyOfTheNotices(benchmark::State& state) {
    std::vector<std::string> notices;
    for (int i = 0; i < 1000; ++i)
        notices.push_back(Notice(1 + i % 350, 'G', '1'));
    std::vector<OrderStatusRecord> rows(350);
    OrderNotice copy;
    for (auto _ : state) {
        for (std::size_t i = 0; i < notices.size(); ++i) {
            WexGetPb(reinterpret_cast<pal::LPARAM>(&notices[i]), &copy, sizeof copy);
            ConvertOrderNotice(&copy);
            CopyNoticeFields(copy, rows[i % rows.size()], true);
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainCopyOfTheNotices);

void BM_AThousandRowGridFilled(benchmark::State& state) {
    View view(Page(350));
    const auto id = static_cast<pal::WPARAM>(view.cell.GetSubscriptionId());
    // 650 new orders bring the list to 1,000 rows.
    for (int key = 351; key <= 1000; ++key) {
        const std::string n = Notice(key, 'D', '0');
        view.cell.SendMessage(kBenchWexPublish, id, reinterpret_cast<pal::LPARAM>(&n));
    }
    if (view.cell.GetGrid()->GetNumberRows() != 1000) {
        state.SkipWithError("the notices did not reach the list");
        return;
    }
    for (auto _ : state)
        view.cell.ShowRows(true);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AThousandRowGridFilled);

// The floor: the same ten texts of each of the 1,000 rows formatted into strings.
void BM_PlainTextsOfAThousandRows(benchmark::State& state) {
    std::string page = Page(350);
    ConvertOrderReply(page.data());
    std::vector<std::string> texts(10000);
    for (auto _ : state) {
        for (int r = 0; r < 1000; ++r) {
            const auto* record =
                reinterpret_cast<const OrderStatusRecord*>(page.data() + 20 + 170 * (r % 350));
            char text[64];
            std::string* out = &texts[static_cast<std::size_t>(r) * 10];
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(record->orderNo));
            out[0] = text;
            out[1] = FieldText(record->orderTime);
            out[2] = FieldText(record->accountNo);
            out[3] = FieldText(record->symbol);
            out[4] = record->side == 'B' ? "Buy" : "Sell";
            std::snprintf(text, sizeof text, "%.2f", record->price / 100.0);
            out[5] = text;
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(record->volume));
            out[6] = text;
            std::snprintf(text, sizeof text, "%.2f", record->matchedPrice / 100.0);
            out[7] = text;
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(record->openVolume));
            out[8] = text;
            out[9] = GetOrderStatusText(record->status);
        }
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainTextsOfAThousandRows);

// Runs this program again inside an installation root (a copy of the program and of the build's
// libraries it loaded) whose System folder holds the field file; its exit status.
int RunInRoot(int argc, char** argv) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/orders-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string root = pattern, trade = root + "/trade";
    fs::create_directories(trade);
    const fs::path self = fs::read_symlink("/proc/self/exe");
    fs::copy_file(self, fs::path(trade) / self.filename());
    const std::string dist = std::string(QB_BENCH_TRADE_DIR) + "/";
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> copied;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.rfind(dist, 0) != 0 || !copied.insert(path).second) continue;
        fs::copy_file(path, fs::path(trade) / fs::path(path).filename(),
                      fs::copy_options::overwrite_existing);
    }
    ordertest::WriteFieldFile(trade);
    const std::string exe = (fs::path(trade) / self.filename()).string();
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0) env.emplace_back(*e);
    env.push_back("LD_LIBRARY_PATH=" + trade);
    env.push_back("ORDERS_BENCH_CHILD=1");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args(argv, argv + argc);
    args[0] = exe;
    std::vector<char*> argp;
    for (std::string& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    pid_t pid = -1;
    int status = 1;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argp.data(), envp.data()) == 0 &&
        waitpid(pid, &status, 0) == pid)
        status = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("ORDERS_BENCH_CHILD") == nullptr) return RunInRoot(argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
