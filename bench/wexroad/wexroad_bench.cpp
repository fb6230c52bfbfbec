// The request road, each measurement beside a raw baseline measured in the same run:
//   - request round trip: WexRq -> WexClient -> QBWexServer -> hostsim (demo.echo) -> WM_WEX_RP,
//     beside a loopback TCP and a Unix-socket ping-pong of the same payload; p50 and p99 of
//     the per-iteration latencies;
//   - the message layer alone, between this process and a child: a posted message answered by
//     a post (two cross-process hand-offs) and a WM_COPYDATA send of the same payload, beside
//     the Unix-socket ping-pong they travel on;
//   - publication fan-out: hostsim re-sends a stream of 1000 records ("publish") to 1, 4 and
//     8 subscribing client processes; records delivered per second, beside a loop that copies
//     the same records into shared memory once per subscriber.
// The program runs in a private temporary world (registry, runtime folder, server root) that
// it removes at the end. It prints a summary after the benchmark table.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pal/com.h"
#include "pal/message.h"
#include "pal/process.h"
#include "pal/sync.h"
#include "wexe2e/local_host.h"
#include "wexmain32/wexmain32.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kMarker[] = "WEXROAD_BENCH_DIR";
constexpr std::size_t kPayload = 64;
constexpr int kStreamRecords = 1000;
constexpr std::size_t kRecordSize = 40;
constexpr char kStream[] = "bench.stream";
constexpr int kMaxClients = 8;

// ---- Results for the summary ----

struct Latency {
    double p50 = 0, p99 = 0;
    std::size_t n = 0;
};
std::map<std::string, Latency> g_latency;
std::map<std::string, double> g_rate;

Latency Percentiles(std::vector<double> v) {
    Latency l;
    if (v.empty()) return l;
    std::sort(v.begin(), v.end());
    l.n = v.size();
    l.p50 = v[v.size() / 2];
    l.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    return l;
}

void Report(benchmark::State& state, const std::string& name, const std::vector<double>& us) {
    const Latency l = Percentiles(us);
    g_latency[name] = l;
    state.counters["p50_us"] = l.p50;
    state.counters["p99_us"] = l.p99;
}

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// ---- The local host, set up once ----

struct Road {
    std::string root, server;
    std::unique_ptr<wexe2e::HostSim> host;
    pal::DWORD serverPid = 0;
};
Road* g_road = nullptr;

bool SetUpRoad(Road& r) {
    setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
    setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
    r.root = std::string(std::getenv(kMarker)) + "/install";
    r.server = wexe2e::StageServer(r.root, QBWEXSERVER_PATH);
    std::string error;
    if (!wexe2e::RegisterComObjects(r.server, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    r.host = std::make_unique<wexe2e::HostSim>(
        HOSTSIM_PATH, WEXROAD_FIXTURES, r.root + "/trade/System Data/HostKey.pem",
        std::vector<std::string>{"--key-bits", "1024", "--idle-ms", "0"});
    if (r.host->Port() <= 0 || !wexe2e::SetHostAddress(wexe2e::kProject, r.host->Port())) return false;
    if (ConnectPCWex(wexe2e::kServerKey, wexe2e::kProject) != 1) return false;
    r.serverPid = wexe2e::ServerPid();
    return r.host->WaitForCount({"READY", "link=second"}, 1);
}

void TearDownRoad(Road& r) {
    WexMainEnd();
    if (r.serverPid != 0 && !wexe2e::PumpUntil([&] { return !pal::Process::IsAlive(r.serverPid); }, 10s))
        pal::Process::Kill(r.serverPid);
    if (r.host) r.host->Quit(5s);
    r.host.reset();
}

// ---- Round trip ----

void BM_RoadRoundTrip(benchmark::State& state) {
    wexe2e::Inbox wnd("bench");
    const std::string payload(kPayload, 'p');
    std::vector<char> reply(kPayload + 64);
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int id =
            WexRq(wnd.hwnd(), "demo.echo", payload.data(), static_cast<int>(payload.size()), 0, 20, 1, 0, 0);
        if (id < 10 || !wnd.WaitFor(wexe2e::kWmWexRp, 1, 10s)) {
            state.SkipWithError("no reply");
            break;
        }
        const int mapId = static_cast<int>(wnd.Of(wexe2e::kWmWexRp).front().lParam);
        char subject[WEX_SUBJECT_BUF] = {}, msg[WEX_TEXT_BUF] = {};
        const int n = WexGetRp(wnd.hwnd(), mapId, subject, reply.data(), static_cast<int>(reply.size()),
                               nullptr, msg, 0, nullptr);
        us.push_back(Micros(Clock::now() - t0));
        if (n != static_cast<int>(kPayload)) {
            state.SkipWithError("short reply");
            break;
        }
        wnd.Clear();
    }
    Report(state, "road", us);
}

bool ReadAll(int fd, char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Echoes fixed-size messages until the peer closes.
void Echo(int fd) {
    char buf[kPayload];
    while (ReadAll(fd, buf, sizeof buf) && WriteAll(fd, buf, sizeof buf)) {
    }
    ::close(fd);
}

void PingPong(benchmark::State& state, int fd, const std::string& name) {
    char buf[kPayload];
    std::memset(buf, 'p', sizeof buf);
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!WriteAll(fd, buf, sizeof buf) || !ReadAll(fd, buf, sizeof buf)) {
            state.SkipWithError("socket failed");
            break;
        }
        us.push_back(Micros(Clock::now() - t0));
    }
    Report(state, name, us);
}

void BM_TcpPingPong(benchmark::State& state) {
    const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (lfd < 0 || ::bind(lfd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(lfd, 1) != 0 ||
        ::getsockname(lfd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        state.SkipWithError("listen failed");
        return;
    }
    std::thread server([lfd] {
        const int fd = ::accept(lfd, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Echo(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0)
        PingPong(state, fd, "tcp");
    else
        state.SkipWithError("connect failed");
    ::close(fd);
    server.join();
    ::close(lfd);
}

void BM_UnixPingPong(benchmark::State& state) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    std::thread server([fd = sv[1]] { Echo(fd); });
    PingPong(state, sv[0], "unix");
    ::close(sv[0]);
    server.join();
}

// ---- The message layer alone ----

constexpr char kEchoClass[] = "wexroad.echo";
constexpr pal::UINT kPing = pal::WM_USER + 1;  // wParam: the window to answer
constexpr pal::UINT kPong = pal::WM_USER + 2;
constexpr pal::UINT kEchoQuit = pal::WM_USER + 3;

// A window that answers each ping with a post, each WM_COPYDATA with its length, and calls
// `on_pong` for each answer it gets.
class EchoWindow : public pal::MessageTarget {
public:
    std::function<void()> on_pong;

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (msg == kPing) pal::PostMessage(static_cast<pal::HWND>(wParam), kPong, 0, 0);
        if (msg == kPong && on_pong) on_pong();
        if (msg == kEchoQuit) QCoreApplication::quit();
        if (msg == pal::WM_COPYDATA)
            return static_cast<pal::LRESULT>(reinterpret_cast<const pal::COPYDATASTRUCT*>(lParam)->cbData);
        return 0;
    }
};

int Echoer(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    EchoWindow wnd;
    if (wnd.CreateHandle(kEchoClass, "echo") == 0) return 1;
    return app.exec();
}

// Runs `body` with the echo child's window; the child ends afterwards.
void WithEchoer(benchmark::State& state, const std::function<void(pal::HWND)>& body) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const pal::DWORD pid = pal::Process::Spawn(self, {"--echo"});
    pal::HWND echo = 0;
    if (pid == 0 ||
        !wexe2e::PumpUntil([&] { return (echo = pal::FindWindow(kEchoClass, nullptr)) != 0; }, 10s))
        state.SkipWithError("no echo process");
    else
        body(echo);
    if (echo != 0) pal::PostMessage(echo, kEchoQuit, 0, 0);
    if (pid != 0 && !wexe2e::PumpUntil([&] { return pal::Process::Wait(pid, 0) == pal::WAIT_OBJECT_0; }, 10s))
        pal::Process::Kill(pid);
}

void BM_PalPostPingPong(benchmark::State& state) {
    WithEchoer(state, [&](pal::HWND echo) {
        EchoWindow wnd;
        bool got = false;
        wnd.on_pong = [&] { got = true; };
        const pal::HWND self = wnd.CreateHandle("wexroad.ping", "ping");
        std::vector<double> us;
        for (auto _ : state) {
            got = false;
            const auto t0 = Clock::now();
            if (!pal::PostMessage(echo, kPing, static_cast<pal::WPARAM>(self), 0)) {
                state.SkipWithError("post failed");
                break;
            }
            const auto end = t0 + 10s;
            while (!got && Clock::now() < end)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!got) {
                state.SkipWithError("no answer");
                break;
            }
            us.push_back(Micros(Clock::now() - t0));
        }
        Report(state, "palpost", us);
    });
}

void BM_PalSendRoundTrip(benchmark::State& state) {
    WithEchoer(state, [&](pal::HWND echo) {
        char payload[kPayload];
        std::memset(payload, 'p', sizeof payload);
        pal::COPYDATASTRUCT cds{1, static_cast<pal::DWORD>(sizeof payload), payload};
        std::vector<double> us;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            if (pal::SendMessage(echo, pal::WM_COPYDATA, 0, reinterpret_cast<pal::LPARAM>(&cds)) !=
                static_cast<pal::LRESULT>(sizeof payload)) {
                state.SkipWithError("send failed");
                break;
            }
            us.push_back(Micros(Clock::now() - t0));
        }
        Report(state, "palsend", us);
    });
}

// ---- Fan-out ----

// Shared between the benchmark and its subscriber processes (a file mapped by each).
struct FanBoard {
    std::atomic<std::uint64_t> received[kMaxClients];
    std::atomic<int> ready[kMaxClients];
    std::atomic<int> stop;
};

FanBoard* MapBoard(const std::string& file, bool create) {
    const int fd = ::open(file.c_str(), O_RDWR | (create ? O_CREAT | O_TRUNC : 0), 0600);
    if (fd < 0) return nullptr;
    if (create && ::ftruncate(fd, sizeof(FanBoard)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* p = ::mmap(nullptr, sizeof(FanBoard), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<FanBoard*>(p);
}

std::string BoardFile() {
    return std::string(std::getenv(kMarker)) + "/fanout.board";
}

// A subscriber process: counts the stream's publications into its slot until told to stop.
int Subscriber(int argc, char** argv, int slot) {
    QCoreApplication app(argc, argv);
    pal::CoInitialize();
    FanBoard* board = MapBoard(BoardFile(), false);
    if (board == nullptr || ConnectPCWex(wexe2e::kServerKey, wexe2e::kProject) != 1) return 1;
    {
        wexe2e::Inbox wnd("subscriber");
        wnd.OnMessage([&](const wexe2e::Inbox::Message& m) {
            if (m.msg != wexe2e::kWmWexPb) return;
            char data[128];
            WexGetPb(m.lParam, data, sizeof data);
            board->received[slot].fetch_add(1, std::memory_order_release);
        });
        const int sb = WexSbExt(wnd.hwnd(), kStream, 4, 0);
        if (sb < 10) return 1;
        board->ready[slot].store(1);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (board->stop.load() != 0) app.quit();
        });
        poll.start(20);
        app.exec();
        WexSbc(wnd.hwnd(), sb);
    }
    WexMainEnd();
    return 0;
}

// Polls `done` closely while this process's events keep running (the host's pipe, the client).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(20us);
    }
    return true;
}

void BM_RoadFanOut(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    FanBoard* board = MapBoard(BoardFile(), true);
    if (board == nullptr) {
        state.SkipWithError("no board");
        return;
    }
    std::vector<pal::DWORD> pids;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (int i = 0; i < clients; ++i)
        pids.push_back(pal::Process::Spawn(self, {"--subscriber", std::to_string(i)}));
    const auto settled = [&] {
        // Every subscriber is in and nothing more arrives for a while.
        std::uint64_t before = 0, after = 0;
        for (int i = 0; i < clients; ++i)
            before += board->received[i].load();
        wexe2e::PumpUntil([] { return false; }, 300ms);
        for (int i = 0; i < clients; ++i)
            after += board->received[i].load();
        return before == after;
    };
    const bool ready = wexe2e::PumpUntil(
        [&] {
            for (int i = 0; i < clients; ++i)
                if (board->ready[i].load() == 0) return false;
            return true;
        },
        30s);
    if (!ready || !g_road->host->WaitForCount({"SB", kStream}, 1) || !wexe2e::PumpUntil(settled, 30s)) {
        state.SkipWithError("subscribers not ready");
    } else {
        std::vector<std::uint64_t> base(static_cast<std::size_t>(clients));
        double seconds = 0;
        for (auto _ : state) {
            for (int i = 0; i < clients; ++i)
                base[static_cast<std::size_t>(i)] = board->received[i].load();
            const auto t0 = Clock::now();
            g_road->host->Command(std::string("publish ") + kStream);
            const bool all = WaitUntil(
                [&] {
                    for (int i = 0; i < clients; ++i)
                        if (board->received[i].load(std::memory_order_acquire) <
                            base[static_cast<std::size_t>(i)] + kStreamRecords)
                            return false;
                    return true;
                },
                30s);
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            if (!all) {
                std::string got;
                for (int i = 0; i < clients; ++i)
                    got +=
                        " " + std::to_string(board->received[i].load() - base[static_cast<std::size_t>(i)]);
                std::fprintf(stderr, "fan-out: of %d records the subscribers got%s\n", kStreamRecords,
                             got.c_str());
                state.SkipWithError("publications lost");
                break;
            }
            g_road->host->Read();  // keep hostsim's output pipe drained
        }
        const double delivered = static_cast<double>(state.iterations()) * kStreamRecords * clients;
        if (seconds > 0) {
            state.counters["pb_per_s"] = delivered / seconds;
            g_rate["road/" + std::to_string(clients)] = delivered / seconds;
        }
    }
    board->stop.store(1);
    for (pal::DWORD pid : pids) {
        if (pid == 0) continue;
        if (!wexe2e::PumpUntil([&] { return pal::Process::Wait(pid, 0) == pal::WAIT_OBJECT_0; }, 10s)) {
            pal::Process::Kill(pid);
            pal::Process::Wait(pid, 5000);
        }
    }
    ::munmap(board, sizeof(FanBoard));
    // The server noticed every subscriber leave before the next run subscribes again.
    g_road->host->WaitForCount({"SBC", kStream}, g_road->host->Count({"SB", kStream}), 10s);
}

// The same records copied into a shared mapping once per subscriber, each slot a ring.
void BM_ShmCopy(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    constexpr std::size_t kRing = 4096;
    const std::size_t size = kRing * kRecordSize * static_cast<std::size_t>(clients);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        state.SkipWithError("mmap failed");
        return;
    }
    auto* shm = static_cast<char*>(p);
    std::vector<std::string> records;
    for (int i = 0; i < kStreamRecords; ++i) {
        char r[kRecordSize + 1];
        std::snprintf(r, sizeof r, "stream record %04d %-21s", i + 1, ".....................");
        records.emplace_back(r, kRecordSize);
    }
    std::size_t at = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        for (const auto& r : records) {
            for (int c = 0; c < clients; ++c)
                std::memcpy(shm + (static_cast<std::size_t>(c) * kRing + at) * kRecordSize, r.data(),
                            kRecordSize);
            at = (at + 1) % kRing;
        }
        benchmark::ClobberMemory();
    }
    const double delivered = static_cast<double>(state.iterations()) * kStreamRecords * clients;
    state.counters["pb_per_s"] = benchmark::Counter(delivered, benchmark::Counter::kIsRate);
    g_rate["shm/" + std::to_string(clients)] =
        delivered / std::chrono::duration<double>(Clock::now() - t0).count();
    ::munmap(p, size);
}

BENCHMARK(BM_RoadRoundTrip)->Iterations(3000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TcpPingPong)->Iterations(30000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnixPingPong)->Iterations(30000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PalPostPingPong)->Iterations(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PalSendRoundTrip)->Iterations(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoadFanOut)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShmCopy)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

void PrintSummary() {
    std::printf("\nRequest round trip, %zu-byte payload    p50 us    p99 us   samples\n", kPayload);
    const std::pair<const char*, const char*> rows[] = {{"road", "WexRq -> WM_WEX_RP (demo.echo)"},
                                                        {"tcp", "TCP loopback ping-pong"},
                                                        {"unix", "Unix socket ping-pong"},
                                                        {"palpost", "message layer: post, post back"},
                                                        {"palsend", "message layer: WM_COPYDATA send"}};
    for (const auto& [key, label] : rows) {
        const Latency& l = g_latency[key];
        std::printf("  %-36s %8.1f  %8.1f  %8zu\n", label, l.p50, l.p99, l.n);
    }
    if (g_latency["tcp"].p50 > 0)
        std::printf("  round trip / TCP ping-pong: p50 %.1fx, p99 %.1fx (goal: within 3x)\n",
                    g_latency["road"].p50 / g_latency["tcp"].p50,
                    g_latency["road"].p99 / g_latency["tcp"].p99);
    std::printf("\nPublication fan-out, %d records of %zu bytes per publish   delivered/s   shm copy/s\n",
                kStreamRecords, kRecordSize);
    for (int c : {1, 4, 8})
        std::printf("  %d client process%s %32.0f %14.3g\n", c, c == 1 ? "  " : "es",
                    g_rate["road/" + std::to_string(c)], g_rate["shm/" + std::to_string(c)]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--echo") == 0) return Echoer(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--subscriber") == 0)
        return Subscriber(argc, argv, std::atoi(argv[2]));
    // The parent only makes the temporary world and removes it when the run has ended.
    if (const int rc = wexe2e::RunIsolated(argv, kMarker); rc >= 0) return rc;
    QCoreApplication app(argc, argv);
    pal::CoInitialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Road road;
    g_road = &road;
    if (!SetUpRoad(road)) {
        std::fprintf(stderr, "wexroad_bench: the local host did not come up\n%s\n",
                     road.host ? road.host->Out().c_str() : "");
        TearDownRoad(road);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TearDownRoad(road);
    PrintSummary();
    return 0;
}
