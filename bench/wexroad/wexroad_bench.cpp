// The request road, each figure beside a baseline measured in the same run, every baseline
// between separate processes like the road itself:
//   - request round trip: WexRq -> WexClient -> QBWexServer -> hostsim (demo.echo) -> WM_WEX_RP,
//     beside a raw chain of the same shape (this process -Unix socket- a relay process -TCP- an
//     echo process), the same chain whose relay answers each request at once before it passes
//     it on (as the server answers the WexRq send and later posts the reply's notice), and a TCP
//     and a Unix-socket ping-pong with a child; p50 and p99;
//   - the local hop: a 290-byte command the server answers itself (WexClose of a window with
//     nothing open) and WexGetData (41,236-byte record, 40,972-byte answer), beside ZeroMQ ipc
//     REQ/REP of the same sizes with a child;
//   - the message layer alone, between this process and a child: a posted message answered by
//     a post and a WM_COPYDATA send, beside the Unix-socket ping-pong;
//   - publication fan-out to 1, 4 and 8 subscribing client processes: hostsim re-sends a stream
//     of 1000 records ("publish"), records delivered per second to each client; then hostsim
//     paces 10,000 and then 100,000 stamped records a second for a second each ("pace"), and
//     each client measures the time from each record's due time to its window (p50, p99) and
//     counts what never came, and where it stayed (the records its client took off its queue and
//     posted, whether the server closed its link); the processor time per record of the server
//     and the clients;
//   - the host's own road for market data on the road's subscribers: hostsim publishes a stream
//     of 100 and of 10 records every millisecond ("publish", from a thread of the benchmark) and
//     streams of 1,000 back to back, each record stamped with the host's send; latency from the
//     send (p50, p99, the slowest) and the records the clients' pump timers took in place of
//     their notices;
//   - the same beside ZeroMQ PUB/SUB over ipc:// (one 64-byte message per record, a publisher
//     process and 1, 4 and 8 subscriber processes, paced and published the same way);
//   - the burst beside a raw fan-out of the client queues' own shape (a writer process filling
//     1, 4 and 8 readers' shared-memory queues one after another, each under its metered
//     section and woken once a burst, no server logic): the part of the gap the design makes;
//   - the processor time hostsim and the server spend per round trip.
// The program runs in a private temporary world (registry, runtime folder, server root), on
// tmpfs when /dev/shm is there, that it removes at the end. It prints one table (figure,
// baseline, ratio) after the benchmarks.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zmq.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "pal/com.h"
#include "pal/hooks.h"
#include "pal/message.h"
#include "pal/process.h"
#include "pal/sync.h"
#include "pal/wnd.h"
#include "wexclient/mng_sb.h"
#include "wexe2e/local_host.h"
#include "wexmain32/wexmain32.h"
#include "wexshare/metered_section.h"
#include "wexshare/records.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kMarker[] = "WEXROAD_BENCH_DIR";
constexpr std::size_t kPayload = 64;
// The relay-ack chain's immediate answer.
constexpr std::size_t kAck = 8;
constexpr int kStreamRecords = 1000;
constexpr std::size_t kRecordSize = 40;
constexpr char kStream[] = "bench.stream";
constexpr int kMaxClients = 8;

// The host's own road for market data: a stream of records sent whole by the host's `publish`,
// every millisecond from a thread of the benchmark (sleeping to absolute times), or a 1,000-record
// one back to back (the next when every client has the last). Each record carries the time the
// host's write of it began (the fixtures' `stamp`), in the form of a paced record.
struct PublishedStream {
    const char* subject;
    int records;
    bool everyMs;  // else back to back
    const char* key;
};
constexpr PublishedStream kPublished[] = {{"bench.pub100", 100, true, "pub100"},
                                          {"bench.pub10", 10, true, "pub10"},
                                          {"bench.pub1000", 1000, false, "pub1000"}};
constexpr int kBackToBackBursts = 200;

// ---- Results for the summary ----

struct Latency {
    double p50 = 0, p99 = 0;
    std::size_t n = 0;
    double max = 0;  // kept by the paced and published runs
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

// hostsim driven from a thread of its own: its output pipes and its end are watched by that
// thread's loop, so that the road's client thread waits on its own messages alone, as the thread
// of a client that drives no child process does (with other descriptors to wait on, its loop
// would poll them before it reads its set, at every wake-up). A call waits for its answer on the
// calling thread, which goes on serving its own events meanwhile.
class HostDriver {
public:
    HostDriver(const std::string& program, const std::string& fixtures, const std::string& pubKeyFile,
               const std::vector<std::string>& extraArgs) {
        thread_.start();
        context_.moveToThread(&thread_);
        Call([&] {
            host_ = std::make_unique<wexe2e::HostSim>(program, fixtures, pubKeyFile, extraArgs);
            return 0;
        });
    }
    ~HostDriver() {
        if (input_ >= 0) ::close(input_);
        Call([&] {
            host_.reset();
            return 0;
        });
        thread_.quit();
        thread_.wait();
    }
    HostDriver(const HostDriver&) = delete;
    HostDriver& operator=(const HostDriver&) = delete;

    int Port() {
        return Call([&] { return host_->Port(); });
    }
    qint64 Pid() {
        return Call([&] { return host_->Pid(); });
    }
    // The host's thread reads its output as it comes; this only has it taken in, without waiting
    // (a timed burst drains the output so).
    void Read() {
        QMetaObject::invokeMethod(
            &context_, [this] { host_->Read(); }, Qt::QueuedConnection);
    }
    // A command goes straight into the host's input from the calling thread, as the host's driver
    // on this thread would write it, so that a timed turn does not wait for the host's thread to
    // be scheduled: a line is written whole (shorter than a pipe's atomic write).
    void Command(const std::string& c) {
        const std::string line = c + "\n";
        if (input_ < 0)
            input_ = ::open(("/proc/" + std::to_string(Pid()) + "/fd/0").c_str(), O_WRONLY | O_CLOEXEC);
        if (input_ >= 0 && line.size() <= PIPE_BUF && WriteLine(line)) return;
        Call([&] {
            host_->Command(c);
            return 0;
        });
    }
    // Opens the host's input for WriteCommand (on the thread that drives the host).
    bool OpenInput() {
        if (input_ < 0)
            input_ = ::open(("/proc/" + std::to_string(Pid()) + "/fd/0").c_str(), O_WRONLY | O_CLOEXEC);
        return input_ >= 0;
    }
    // A command written into the host's input from any thread once OpenInput has opened it; false
    // when it could not be written whole.
    bool WriteCommand(const std::string& c) {
        const std::string line = c + "\n";
        return input_ >= 0 && line.size() <= PIPE_BUF && WriteLine(line);
    }
    int Count(std::initializer_list<std::string> parts) {
        return Call([&] { return host_->Count(parts); });
    }
    bool WaitForCount(std::initializer_list<std::string> parts, int n,
                      std::chrono::milliseconds timeout = 15s) {
        return Call([&] { return host_->WaitForCount(parts, n, timeout); });
    }
    bool Quit(std::chrono::milliseconds timeout) {
        return Call([&] { return host_->Quit(timeout); });
    }
    std::string Out() {
        return Call([&] {
            host_->Read();
            return host_->Out();
        });
    }

private:
    // A host that has ended fails the write, without the signal that would end this program.
    bool WriteLine(const std::string& line) {
        sigset_t pipe, old;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &old);
        const ssize_t n = ::write(input_, line.data(), line.size());
        if (n < 0 && errno == EPIPE) {
            const timespec now{};
            sigtimedwait(&pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return n == static_cast<ssize_t>(line.size());
    }

    template <class F>
    std::invoke_result_t<F> Call(F f) {
        std::optional<decltype(f())> result;
        std::atomic<bool> done{false};
        QMetaObject::invokeMethod(
            &context_,
            [&] {
                result.emplace(f());
                done.store(true);
                // The waiting thread looks again at once rather than at its next tick.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        wexe2e::PumpUntil([&] { return done.load(); }, 24h);
        return std::move(*result);
    }

    int input_ = -1;  // the host's input, opened from this side
    QThread thread_;
    QObject context_;                        // lives on thread_
    std::unique_ptr<wexe2e::HostSim> host_;  // made, used and ended on thread_
};

struct Road {
    std::string root, server;
    std::unique_ptr<HostDriver> host;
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
    r.host = std::make_unique<HostDriver>(
        HOSTSIM_PATH, WEXROAD_FIXTURES, r.root + "/trade/System Data/HostKey.pem",
        std::vector<std::string>{"--key-bits", "1024", "--idle-ms", "0", "--quiet-requests"});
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

// ---- Processor time of the processes behind the road ----

// Nanoseconds all threads of `pid` have run so far (0 when it cannot be read).
std::uint64_t CpuNs(pal::DWORD pid) {
    std::uint64_t total = 0;
    std::error_code ec;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "schedstat");
        std::uint64_t ns = 0;
        if (in >> ns) total += ns;
    }
    return total;
}

std::uint64_t CpuNs(const std::vector<pal::DWORD>& pids) {
    std::uint64_t total = 0;
    for (pal::DWORD pid : pids)
        if (pid != 0) total += CpuNs(pid);
    return total;
}

// ---- Round trip ----

// Nanoseconds the calling thread has run so far.
std::uint64_t ThreadCpuNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

// ---- Raw baselines, each end in a process of its own ----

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

void NoDelay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Echoes fixed-size messages until the peer closes.
void Echo(int fd) {
    char buf[kPayload];
    while (ReadAll(fd, buf, sizeof buf) && WriteAll(fd, buf, sizeof buf)) {
    }
    ::close(fd);
}

int ConnectTcp(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        NoDelay(fd);
        return fd;
    }
    if (fd >= 0) ::close(fd);
    return -1;
}

// A loopback listener on a free port: the socket, and its port in *port.
int ListenTcp(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

sockaddr_un UnixAddress(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    return addr;
}

int ConnectUnix(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = UnixAddress(path);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

int ListenUnix(const std::string& path) {
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = UnixAddress(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 1) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// Accepts one connection within 10 s; -1 otherwise.
int AcceptWithin(int lfd) {
    pollfd p{lfd, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return -1;
    return ::accept(lfd, nullptr, nullptr);
}

std::string RunPath(const std::string& name) {
    return std::string(std::getenv(kMarker)) + "/" + name;
}

// Children of the raw baselines: "--raw ROLE ARGS".
//   echo-tcp PORT          connects to the port and echoes
//   echo-unix PATH         connects to the socket and echoes
//   echo-listen PORTFILE   listens on a free port, writes it to PORTFILE, echoes what it accepts
//   relay PATH PORT        passes each message from the Unix socket to the TCP port and back
//   relay-ack PATH PORT    the same, answering each message at once (8 bytes) before it passes
//                          it on
//   zmq-rep ENDPOINT       a REP socket: a 290-byte request is answered with 8 bytes, a larger
//                          one with 40,972, any other with itself; a 1-byte one ends it
int RawChild(int argc, char** argv) {
    const std::string role = argc > 2 ? argv[2] : "";
    const std::string a = argc > 3 ? argv[3] : "", b = argc > 4 ? argv[4] : "";
    if (role == "echo-tcp" || role == "echo-unix") {
        const int fd = role == "echo-tcp" ? ConnectTcp(std::atoi(a.c_str())) : ConnectUnix(a);
        if (fd < 0) return 2;
        Echo(fd);
        return 0;
    }
    if (role == "echo-listen") {
        int port = 0;
        const int lfd = ListenTcp(&port);
        if (lfd < 0) return 2;
        std::ofstream(a + ".tmp") << port;
        std::filesystem::rename(a + ".tmp", a);
        const int fd = AcceptWithin(lfd);
        ::close(lfd);
        if (fd < 0) return 3;
        NoDelay(fd);
        Echo(fd);
        return 0;
    }
    if (role == "relay" || role == "relay-ack") {
        const int in = ConnectUnix(a), out = ConnectTcp(std::atoi(b.c_str()));
        if (in < 0 || out < 0) return 2;
        const bool ack = role == "relay-ack";
        char buf[kPayload];
        while (ReadAll(in, buf, sizeof buf) && (!ack || WriteAll(in, buf, kAck)) &&
               WriteAll(out, buf, sizeof buf) && ReadAll(out, buf, sizeof buf) &&
               WriteAll(in, buf, sizeof buf)) {
        }
        ::close(in);
        ::close(out);
        return 0;
    }
    if (role == "zmq-rep") {
        void* ctx = zmq_ctx_new();
        void* rep = zmq_socket(ctx, ZMQ_REP);
        if (zmq_bind(rep, a.c_str()) != 0) return 2;
        std::vector<char> in(65536), out(65536, 'r');
        for (;;) {
            const int n = zmq_recv(rep, in.data(), in.size(), 0);
            if (n <= 1) break;
            const std::size_t answer = n == 290 ? 8 : n > 1000 ? 40972 : static_cast<std::size_t>(n);
            if (zmq_send(rep, out.data(), answer, 0) < 0) break;
        }
        zmq_send(rep, "", 0, 0);
        zmq_close(rep);
        zmq_ctx_term(ctx);
        return 0;
    }
    return 1;
}

pal::DWORD SpawnRaw(const std::vector<std::string>& args) {
    std::vector<std::string> all{"--raw"};
    all.insert(all.end(), args.begin(), args.end());
    return pal::Process::Spawn(std::filesystem::read_symlink("/proc/self/exe").string(), all);
}

void Reap(pal::DWORD pid) {
    if (pid == 0) return;
    if (pal::Process::Wait(pid, 10000) != pal::WAIT_OBJECT_0) {
        pal::Process::Kill(pid);
        pal::Process::Wait(pid, 5000);
    }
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
    int port = 0;
    const int lfd = ListenTcp(&port);
    const pal::DWORD pid = lfd < 0 ? 0 : SpawnRaw({"echo-tcp", std::to_string(port)});
    const int fd = pid == 0 ? -1 : AcceptWithin(lfd);
    if (fd < 0) {
        state.SkipWithError("no echo process");
    } else {
        NoDelay(fd);
        PingPong(state, fd, "tcp");
        ::close(fd);
    }
    if (lfd >= 0) ::close(lfd);
    Reap(pid);
}

void BM_UnixPingPong(benchmark::State& state) {
    const std::string path = RunPath("unix.sock");
    const int lfd = ListenUnix(path);
    const pal::DWORD pid = lfd < 0 ? 0 : SpawnRaw({"echo-unix", path});
    const int fd = pid == 0 ? -1 : AcceptWithin(lfd);
    if (fd < 0) {
        state.SkipWithError("no echo process");
    } else {
        PingPong(state, fd, "unix");
        ::close(fd);
    }
    if (lfd >= 0) ::close(lfd);
    Reap(pid);
}

// This process -Unix socket- relay -TCP- echo: the shape of the road without the system. With
// `ack`, the relay answers each request at once, and this process reads that answer and then
// the reply: the road's two answers (the send's result, then the reply's notice).
struct Chain {
    bool ack = false;
    pal::DWORD echo = 0, relay = 0;
    int lfd = -1, fd = -1;
    // One request and its reply (and the immediate answer first, with `ack`).
    bool RoundTrip(char* buf) const {
        char answer[kAck];
        return WriteAll(fd, buf, kPayload) && (!ack || ReadAll(fd, answer, sizeof answer)) &&
               ReadAll(fd, buf, kPayload);
    }
    bool Start() {
        const std::string name = ack ? "chain-ack" : "chain";
        const std::string portFile = RunPath(name + ".port"), path = RunPath(name + ".sock");
        std::filesystem::remove(portFile);
        echo = SpawnRaw({"echo-listen", portFile});
        int port = 0;
        const bool listening =
            echo != 0 &&
            wexe2e::PumpUntil([&] { return static_cast<bool>(std::ifstream(portFile) >> port); }, 10s);
        lfd = listening ? ListenUnix(path) : -1;
        relay = lfd < 0 ? 0 : SpawnRaw({ack ? "relay-ack" : "relay", path, std::to_string(port)});
        fd = relay == 0 ? -1 : AcceptWithin(lfd);
        return fd >= 0;
    }
    ~Chain() {
        if (fd >= 0) ::close(fd);
        if (lfd >= 0) ::close(lfd);
        Reap(relay);
        if (relay == 0 && echo != 0) pal::Process::Kill(echo);
        Reap(echo);
    }
};

void BM_RawChain(benchmark::State& state) {
    Chain chain;
    if (!chain.Start())
        state.SkipWithError("no chain");
    else
        PingPong(state, chain.fd, "chainalone");
}

// The road's round trip and the raw chain's, taken in turn within one loop, so that both meet
// the same load on a shared machine: "road", "chain" and "chainack" (the chain's own run is
// "chainalone").
void BM_RoadRoundTrip(benchmark::State& state) {
    wexe2e::Inbox wnd("bench");
    const std::string payload(kPayload, 'p');
    std::vector<char> reply(kPayload + 64);
    std::vector<double> us, chainUs, ackUs;
    const pal::DWORD hostPid = static_cast<pal::DWORD>(g_road->host->Pid());
    Chain chain, ackChain;
    ackChain.ack = true;
    if (!chain.Start() || !ackChain.Start()) {
        state.SkipWithError("no chain");
        return;
    }
    char buf[kPayload];
    std::memset(buf, 'p', sizeof buf);
    // The chain's turns need neither the host nor the server: their processor time over the
    // loop is the road's; the relay's, taken the same way, is what a process in the middle of
    // the chain costs when it does nothing but pass the bytes on (the answering relay's, what
    // it costs in the road's shape), and the echo's what the far end costs. This thread's own
    // time is taken around the road's turn and the answering chain's: the client's part.
    const std::uint64_t host0 = CpuNs(hostPid), server0 = CpuNs(g_road->serverPid),
                        relay0 = CpuNs(chain.relay), ackRelay0 = CpuNs(ackChain.relay),
                        echo0 = CpuNs(ackChain.echo);
    std::uint64_t clientNs = 0, ackClientNs = 0;
    for (auto _ : state) {
        const std::uint64_t c0 = ThreadCpuNs();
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
        clientNs += ThreadCpuNs() - c0;
        if (n != static_cast<int>(kPayload)) {
            state.SkipWithError("short reply");
            break;
        }
        wnd.Clear();
        const auto t1 = Clock::now();
        if (!chain.RoundTrip(buf)) {
            state.SkipWithError("chain failed");
            break;
        }
        const std::uint64_t c2 = ThreadCpuNs();
        const auto t2 = Clock::now();
        if (!ackChain.RoundTrip(buf)) {
            state.SkipWithError("chain failed");
            break;
        }
        const auto t3 = Clock::now();
        ackClientNs += ThreadCpuNs() - c2;
        chainUs.push_back(Micros(t2 - t1));
        ackUs.push_back(Micros(t3 - t2));
    }
    if (!us.empty()) {
        const double n = static_cast<double>(us.size());
        g_rate["cpu/host"] = static_cast<double>(CpuNs(hostPid) - host0) / 1000.0 / n;
        g_rate["cpu/server"] = static_cast<double>(CpuNs(g_road->serverPid) - server0) / 1000.0 / n;
        g_rate["cpu/relay"] = static_cast<double>(CpuNs(chain.relay) - relay0) / 1000.0 / n;
        g_rate["cpu/ackrelay"] = static_cast<double>(CpuNs(ackChain.relay) - ackRelay0) / 1000.0 / n;
        g_rate["cpu/echo"] = static_cast<double>(CpuNs(ackChain.echo) - echo0) / 1000.0 / n;
        g_rate["cpu/client"] = static_cast<double>(clientNs) / 1000.0 / n;
        g_rate["cpu/ackclient"] = static_cast<double>(ackClientNs) / 1000.0 / n;
    }
    g_latency["chain"] = Percentiles(chainUs);
    g_latency["chainack"] = Percentiles(ackUs);
    Report(state, "road", us);
}

// ZeroMQ ipc REQ/REP with a child: a request of state.range(0) bytes and the child's answer.
void BM_ZmqReqRep(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string endpoint = "ipc://" + RunPath("zmq.ipc");
    const pal::DWORD pid = SpawnRaw({"zmq-rep", endpoint});
    void* ctx = zmq_ctx_new();
    void* req = zmq_socket(ctx, ZMQ_REQ);
    const int linger = 0;
    zmq_setsockopt(req, ZMQ_LINGER, &linger, sizeof linger);
    std::vector<char> out(size, 'q'), in(65536);
    std::vector<double> us;
    if (pid == 0 || zmq_connect(req, endpoint.c_str()) != 0) {
        state.SkipWithError("no zmq peer");
    } else {
        for (auto _ : state) {
            const auto t0 = Clock::now();
            if (zmq_send(req, out.data(), out.size(), 0) < 0 || zmq_recv(req, in.data(), in.size(), 0) < 0) {
                state.SkipWithError("zmq failed");
                break;
            }
            us.push_back(Micros(Clock::now() - t0));
        }
        if (zmq_send(req, "q", 1, 0) == 1) zmq_recv(req, in.data(), in.size(), 0);
    }
    zmq_close(req);
    zmq_ctx_term(ctx);
    Reap(pid);
    Report(state, "zmq" + std::to_string(size), us);
}

// ---- The local hop: commands the server answers itself ----

// WexClose of a window with nothing open: one 290-byte command, answered by the server.
void BM_LocalHopCommand(benchmark::State& state) {
    wexe2e::Inbox wnd("hop");
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (WexClose(wnd.hwnd(), 0) != 1) {
            state.SkipWithError("WexClose failed");
            break;
        }
        us.push_back(Micros(Clock::now() - t0));
    }
    Report(state, "hop290", us);
}

void BM_LocalHopGetData(benchmark::State& state) {
    std::vector<double> us;
    for (auto _ : state) {
        pal::VARIANT v1{}, v2{};
        const auto t0 = Clock::now();
        const int ok = WexGetData(36, &v1, &v2);
        us.push_back(Micros(Clock::now() - t0));
        pal::VariantClear(&v1);
        pal::VariantClear(&v2);
        if (ok != 1) {
            state.SkipWithError("WexGetData failed");
            break;
        }
    }
    Report(state, "getdata", us);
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

constexpr int kPaceRate = 100000;  // records a second to each client
constexpr int kPaceLowRate = 10000;
// A paced run's length: the p99 of a run of one second rested on a handful of the machine's stalls.
constexpr int kPaceMs = 5000;
constexpr int kBucketUs = 10;    // width of a latency bucket
constexpr int kBuckets = 20000;  // up to 200 ms; the last bucket takes the rest

// Where the time of a paced record goes on the road to a subscriber's window (see Stages).
enum Part { kHandOver, kBusy, kPost, kLoop, kProcedures, kFilters, kParts };
constexpr const char* kPartNames[kParts] = {"server's hand-over", "thread's other work", "the post",
                                            "message loop",       "window procedures",   "hooks, filters"};

// A client's own counter, on a cache line of its own: the clients count their records at the same
// time, and counters side by side would pass their line from processor to processor at each
// count, a cost of the measurement that no road has.
template <typename T>
struct alignas(64) OwnLine : std::atomic<T> {};

// Shared between the benchmark and its subscriber processes (a file mapped by each).
struct FanBoard {
    OwnLine<std::uint64_t> received[kMaxClients];
    OwnLine<std::uint64_t> paced[kMaxClients];
    std::atomic<int> ready[kMaxClients];
    std::atomic<int> stop;
    // Paced records per bucket of their latency from their due time and from the sender's send.
    std::atomic<std::uint32_t> latency[kMaxClients][kBuckets];
    std::atomic<std::uint32_t> sendLatency[kMaxClients][kBuckets];
    // The parts of the slowest records of a paced run: the benchmark asks (partSeq raised,
    // partFromUs the least latency from the send that counts), and each road subscriber answers
    // with the number of its records at or above it and the sums of their parts (partDone[slot]
    // set to partSeq), and forgets the run's records.
    std::atomic<int> partSeq;
    std::atomic<std::int64_t> partFromUs;
    std::atomic<int> partDone[kMaxClients];
    std::atomic<std::uint64_t> partCount[kMaxClients];
    std::atomic<std::int64_t> partUs[kMaxClients][kParts];
    // Commands of the benchmark to the ZeroMQ publisher process (a new command raises cmdSeq;
    // the publisher raises doneSeq to it when it has sent everything).
    std::atomic<int> cmdSeq, doneSeq, cmdKind, cmdClients, cmdRate;
    std::atomic<std::uint64_t> cmdSent;  // records of the last paced run
    // A burst's times: when it was asked for, and when each client counted its first record
    // and the record that makes its count burstEnd (0: not yet).
    std::atomic<std::int64_t> burstStartNs, senderStartNs;  // the ask; ZeroMQ's publisher's first send
    std::atomic<std::uint64_t> burstEnd[kMaxClients];
    std::atomic<std::int64_t> firstNs[kMaxClients], lastNs[kMaxClients];
    // Where a paced run's records went missing, per road subscriber: the records its client took
    // off its queue and posted to its window (the window's count is `paced`), and whether its
    // link is up (the server closes the link of a client whose queue ran full; the client's link
    // flag says so).
    OwnLine<std::uint64_t> posted[kMaxClients];
    std::atomic<int> linkUp[kMaxClients];
    // Publication records each road subscriber's client has taken off its queue on its pump
    // timer, in place of their notice, so far.
    OwnLine<std::uint64_t> timerTaken[kMaxClients];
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
    return RunPath("fanout.board");
}

// A fresh board for a fan-out turn; null (the turn skipped) when it cannot be made.
FanBoard* NewBoard(benchmark::State& state) {
    FanBoard* board = MapBoard(BoardFile(), true);
    if (board == nullptr) state.SkipWithError("no board");
    return board;
}

std::int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A paced record: "T", the 16 hex digits of its due time (ns), " pace " and its number in eight
// digits, "+" and how many microseconds after its due time the sender sent it, in eight digits.
constexpr int kPacedRecord = 40;

// Counts one record of a subscriber: a paced record into the latency histograms, any other into
// the received count. The time the sender sent a paced record (0 for any other).
std::int64_t CountRecord(FanBoard* board, int slot, const char* data, int n) {
    if (n >= kPacedRecord && data[0] == 'T' && data[31] == '+') {
        const std::int64_t now = MonotonicNs();
        // Read in place: the count runs for every record, as the window's own work does.
        std::uint64_t dueField = 0;
        std::int64_t lateUs = 0;
        std::from_chars(data + 1, data + 17, dueField, 16);
        std::from_chars(data + 32, data + 40, lateUs);
        const auto due = static_cast<std::int64_t>(dueField);
        const std::int64_t sent = due + lateUs * 1000;
        const auto bucket = [](std::int64_t ns) {
            return std::clamp<std::int64_t>(ns / 1000 / kBucketUs, 0, kBuckets - 1);
        };
        board->latency[slot][bucket(now - due)].fetch_add(1, std::memory_order_relaxed);
        board->sendLatency[slot][bucket(now - sent)].fetch_add(1, std::memory_order_relaxed);
        board->paced[slot].fetch_add(1, std::memory_order_release);
        return sent;
    }
    if (n > 0) {
        // Each slot has one counting process, so the count is read and written apart; the
        // times are stored before the count that shows them.
        const std::uint64_t got = board->received[slot].load(std::memory_order_relaxed) + 1;
        if (board->firstNs[slot].load(std::memory_order_relaxed) == 0)
            board->firstNs[slot].store(MonotonicNs(), std::memory_order_relaxed);
        if (got == board->burstEnd[slot].load(std::memory_order_relaxed))
            board->lastNs[slot].store(MonotonicNs(), std::memory_order_relaxed);
        board->received[slot].store(got, std::memory_order_release);
    }
    return 0;
}

// ---- Where a paced record's time goes on the road to a subscriber ----
//
// A subscriber stamps each paced record at four points of its own process: the start of the
// loop's round in which its client took the record off the queue and posted it (the thread's
// message set reported ready, or a timer: the event reaches the application's last filter), the
// client's post of WM_WEX_PB, and its window procedure; and it counts the time its thread spent
// in the application's event filters (the hook chain among them), between two stamps of its own
// around them, and in its window's handling of the records before (reading and showing each).
// The post is seen through pal::PostMessage, which this program defines over the platform's
// (below): the client library's calls reach it first. A record's parts:
//   - the server's hand-over: the time from the host's send to the start of that round in which
//     the thread slept in its loop's wait (the host link, the server's block and fan-out, the
//     queue, the notice, the client's wake-up);
//   - the thread's other work: the rest of that time, less the thread's handling of earlier
//     records (painting, input, timers, the loop's own turns: the notice waiting for a thread
//     that is awake);
//   - the post: from then to the post (the take off the queue and the posts before it);
//   - the message loop: from the post to the window procedure, less the filters' time and the
//     window's handling of the records before it;
//   - the window procedures: the window's handling of earlier records since the host's send;
//   - the filters: the time in the application's event filters from the post on.
struct PostStamp {
    std::int64_t roundNs = 0, postNs = 0, filtersNs = 0, proceduresNs = 0;
};
// The last entries of a stream, oldest first, in a ring made once: a subscriber's stamps make no
// memory per record, and a ring this size stays in the processor's cache while the window's own
// work runs (a larger one had each stamp miss it).
template <typename T>
class Ring {
public:
    static constexpr std::size_t kSlots = 4096;  // a power of two
    std::size_t size() const { return size_; }
    const T& operator[](std::size_t i) const { return slots_[(head_ + i) & (kSlots - 1)]; }
    void Push(const T& value) {
        if (size_ == kSlots) Drop(1);
        slots_[(head_ + size_) & (kSlots - 1)] = value;
        ++size_;
    }
    void Drop(std::size_t n) {
        head_ = (head_ + n) & (kSlots - 1);
        size_ -= n;
    }

private:
    std::vector<T> slots_ = std::vector<T>(kSlots);
    std::size_t head_ = 0, size_ = 0;
};
struct RecordParts {
    std::int32_t totalUs = 0;
    std::int32_t us[kParts] = {};
};
// The records of a run whose total (from the send) falls in one bucket of the latency histogram:
// how many, and the sums of their parts. A run's records are kept so, in a table made once, and
// not one by one: a list of them grew in the middle of a run into fresh memory, whose first touch
// held every subscriber up at once (for tens of milliseconds on a virtual machine, where a page's
// first touch is dear, and again after the process had forked), and showed as the road's time.
struct BucketParts {
    std::uint64_t count = 0;
    std::int64_t us[kParts] = {};
};
struct Stages {
    std::int64_t roundNs = 0;
    std::int64_t filtersNs = 0;
    std::int64_t proceduresNs = 0;  // in the window's handling of records so far
    // The handling's time so far at each round's start (time, proceduresNs), the last ones.
    Ring<std::pair<std::int64_t, std::int64_t>> rounds;
    // The stamps of the records the client posted, in the order of the posts (the window gets
    // them in that order).
    Ring<std::pair<pal::LPARAM, PostStamp>> posted;
    // The thread's waits in its loop (start, end), the last ones.
    Ring<std::pair<std::int64_t, std::int64_t>> sleeps;
    std::vector<BucketParts> buckets = std::vector<BucketParts>(kBuckets);

    void RoundStarts(std::int64_t now) {
        roundNs = now;
        rounds.Push({now, proceduresNs});
    }
    // The handling's time so far at `ns`, as of the last round that started before it (the
    // oldest round kept for a time before them all). Searched from the newest: a record's send
    // is nearly always among the last few rounds.
    std::int64_t ProceduresAt(std::int64_t ns) const {
        for (std::size_t i = rounds.size(); i > 0; --i)
            if (rounds[i - 1].first <= ns) return rounds[i - 1].second;
        return rounds.size() == 0 ? 0 : rounds[0].second;
    }
    // How long the thread slept in its loop's waits between `from` and `to`.
    std::int64_t SleptBetween(std::int64_t from, std::int64_t to) const {
        std::int64_t slept = 0;
        for (std::size_t i = sleeps.size(); i > 0; --i) {
            const auto [start, end] = sleeps[i - 1];
            if (end <= from) break;
            slept += std::max<std::int64_t>(0, std::min(end, to) - std::max(start, from));
        }
        return slept;
    }
    // The stamp of `record`, taken out with those posted before it that never reached the window.
    std::optional<PostStamp> TakePosted(pal::LPARAM record) {
        for (std::size_t i = 0; i < posted.size(); ++i) {
            if (posted[i].first != record) continue;
            const PostStamp found = posted[i].second;
            posted.Drop(i + 1);
            return found;
        }
        return std::nullopt;
    }
};
// The stages of a subscriber's window thread; null on every other thread. A plain pointer, so
// that the stamps on the road of every record cost no check of a thread's own object.
thread_local Stages* t_stages = nullptr;
// The stages of the thread that makes it, while it lives.
struct ThreadStages {
    Stages stages;
    ThreadStages() { t_stages = &stages; }
    ~ThreadStages() { t_stages = nullptr; }
    ThreadStages(const ThreadStages&) = delete;
    ThreadStages& operator=(const ThreadStages&) = delete;
};
// A road subscriber's board and slot, for the count of its client's posts.
FanBoard* g_subscriberBoard = nullptr;
int g_subscriberSlot = 0;

// The window's handling of one record (reading and showing it), counted into the stages.
class HandlingTime {
public:
    HandlingTime() : start_(MonotonicNs()) {}
    ~HandlingTime() { t_stages->proceduresNs += MonotonicNs() - start_; }
    HandlingTime(const HandlingTime&) = delete;
    HandlingTime& operator=(const HandlingTime&) = delete;

private:
    std::int64_t start_;
};

// Stamps an event on its way through the application's event filters: the outer stamp is
// installed after every other filter (Qt runs the newest first), the inner one before them.
class FilterStamp : public QObject {
public:
    explicit FilterStamp(bool outer) : outer_(outer) {}
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const std::int64_t now = MonotonicNs();
        if (outer_) {
            t_outerNs = now;
        } else {
            if (t_outerNs != 0) t_stages->filtersNs += now - t_outerNs;
            t_outerNs = 0;
            // The events that start work of the thread: its message set's notifier (the notices,
            // the posted records) and its timers (the client's pump timer takes what is queued).
            if (event->type() == QEvent::SockAct || event->type() == QEvent::Timer)
                t_stages->RoundStarts(now);
        }
        return QObject::eventFilter(receiver, event);
    }

private:
    static inline thread_local std::int64_t t_outerNs = 0;
    bool outer_;
};

// The window procedure's end of a record the client posted: its parts, kept for the run's
// question (paced records only, `sentNs` not 0).
void RecordDelivered(pal::LPARAM record, std::int64_t sentNs) {
    Stages& st = *t_stages;
    const std::optional<PostStamp> stamp = st.TakePosted(record);
    if (!stamp) return;
    const PostStamp p = *stamp;
    if (sentNs == 0) return;
    const std::int64_t now = MonotonicNs();
    // A round that began before the host sent the record (it took what reached the queue while
    // it ran) hands it over at once.
    const std::int64_t round = std::max(p.roundNs, sentNs);
    const std::int64_t atSend = std::min(st.ProceduresAt(sentNs), p.proceduresNs);
    const std::int64_t beforeRound =
        std::clamp<std::int64_t>(st.ProceduresAt(round) - atSend, 0, round - sentNs);
    const std::int64_t filters = st.filtersNs - p.filtersNs;
    const std::int64_t afterPost = st.proceduresNs - p.proceduresNs;
    const auto us = [](std::int64_t ns) {
        return static_cast<std::int32_t>(std::max<std::int64_t>(0, ns) / 1000);
    };
    const std::int64_t handOver = round - sentNs - beforeRound;
    const std::int64_t slept = std::min(st.SleptBetween(sentNs, round), handOver);
    RecordParts r;
    r.totalUs = us(now - sentNs);
    r.us[kHandOver] = us(slept);
    r.us[kBusy] = us(handOver - slept);
    r.us[kPost] = us(p.postNs - round - (p.proceduresNs - std::max(atSend, st.ProceduresAt(round))));
    r.us[kLoop] = us(now - p.postNs - filters - afterPost);
    r.us[kProcedures] = us(st.proceduresNs - atSend);
    r.us[kFilters] = us(filters);
    BucketParts& bucket = st.buckets[static_cast<std::size_t>(std::min(r.totalUs / kBucketUs, kBuckets - 1))];
    ++bucket.count;
    for (int i = 0; i < kParts; ++i)
        bucket.us[i] += r.us[i];
}

// Answers the benchmark's question about the last paced run, once per question.
void AnswerParts(FanBoard* board, int slot) {
    const int seq = board->partSeq.load(std::memory_order_acquire);
    if (seq == board->partDone[slot].load(std::memory_order_relaxed)) return;
    const std::int64_t from = board->partFromUs.load();
    std::uint64_t count = 0;
    std::int64_t sums[kParts] = {};
    // The question's least latency is the start of a bucket: the buckets from there on hold the
    // records at or above it.
    const auto first = static_cast<std::size_t>(std::clamp<std::int64_t>(from / kBucketUs, 0, kBuckets));
    for (std::size_t b = first; b < t_stages->buckets.size(); ++b) {
        const BucketParts& bucket = t_stages->buckets[b];
        count += bucket.count;
        for (int i = 0; i < kParts; ++i)
            sums[i] += bucket.us[i];
    }
    std::fill(t_stages->buckets.begin(), t_stages->buckets.end(), BucketParts{});
    board->partCount[slot].store(count);
    for (int i = 0; i < kParts; ++i)
        board->partUs[slot][i].store(sums[i]);
    board->partDone[slot].store(seq, std::memory_order_release);
}

}  // namespace

// The loop's waits of a subscriber's thread go through here (this program's definitions, seen by
// the libraries, come before the C library's), so that its stages see when the thread slept; the
// C library's own functions wait.
namespace {
template <typename Wait, typename... Args>
int StampedWait(const char* name, int timeout_ms, Args... args) {
    static const auto library = reinterpret_cast<Wait>(::dlsym(RTLD_NEXT, name));
    Stages* st = t_stages;
    if (st == nullptr || timeout_ms == 0) return library(args...);
    const std::int64_t start = MonotonicNs();
    const int n = library(args...);
    st->sleeps.Push({start, MonotonicNs()});
    return n;
}
}  // namespace
extern "C" __attribute__((visibility("default"))) int poll(pollfd* fds, nfds_t nfds, int timeout) {
    return StampedWait<int (*)(pollfd*, nfds_t, int)>("poll", timeout, fds, nfds, timeout);
}
extern "C" __attribute__((visibility("default"))) int epoll_wait(int epfd, epoll_event* events, int maxevents,
                                                                 int timeout) {
    return StampedWait<int (*)(int, epoll_event*, int, int)>("epoll_wait", timeout, epfd, events, maxevents,
                                                             timeout);
}

// The client library's posts go through here (this program's definition comes before the
// platform library's), so that a subscriber sees when its client posted each record; the
// platform's own function does the post.
namespace pal {
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    using Post = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
    static const auto platform = reinterpret_cast<Post>(::dlsym(RTLD_NEXT, "_ZN3pal11PostMessageEjjml"));
    if (platform == nullptr) {
        std::fprintf(stderr, "wexroad_bench: the platform's PostMessage is not found: %s\n", ::dlerror());
        std::abort();
    }
    if (msg == wexe2e::kWmWexPb && g_subscriberBoard != nullptr)
        g_subscriberBoard->posted[g_subscriberSlot].fetch_add(1, std::memory_order_relaxed);
    if (Stages* st = t_stages; msg == wexe2e::kWmWexPb && st != nullptr)
        st->posted.Push({lParam, PostStamp{st->roundNs, MonotonicNs(), st->filtersNs, st->proceduresNs}});
    return platform(hwnd, msg, wParam, lParam);
}
}  // namespace pal

namespace {

// Where the window subscribers' windows lie (screen coordinates of slot 0, the step to the next
// slot, and their size).
constexpr int kWindowAt = 20, kWindowStep = 30, kWindowWidth = 320, kWindowHeight = 200;

// A top-level window of the system's own kind that reads each posted record in its window
// procedure and shows it in a child window, as a screen puts a price into a cell: `onPb` reads
// the record into `text`.
class PbWindow : public pal::CWnd {
public:
    explicit PbWindow(std::function<void(pal::LPARAM, char* text, int size)> onPb) : onPb_(std::move(onPb)) {}
    using pal::CWnd::Create;
    bool Create(int x, int y) {
        return CreateEx(0, nullptr, "subscriber", pal::WS_OVERLAPPEDWINDOW, x, y, kWindowWidth, kWindowHeight,
                        0, 0) &&
               cell_.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::CRect(10, 10, 200, 30), this,
                            1);
    }
    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (msg != wexe2e::kWmWexPb) return pal::CWnd::WindowProc(msg, wParam, lParam);
        const HandlingTime handling;
        char text[128] = {};
        onPb_(lParam, text, sizeof text - 1);
        cell_.SetWindowText(text);
        return 0;
    }

private:
    std::function<void(pal::LPARAM, char*, int)> onPb_;
    pal::CWnd cell_;
};

// The main program's frame hooks every key and mouse event of its thread and passes each on
// while no frame is busy: the window subscriber keeps one of each kind.
pal::HHOOK g_keyHook = nullptr, g_mouseHook = nullptr;
pal::LRESULT PassKey(int code, pal::WPARAM wParam, pal::LPARAM lParam) {
    return pal::CallNextHookEx(g_keyHook, code, wParam, lParam);
}
pal::LRESULT PassMouse(int code, pal::WPARAM wParam, pal::LPARAM lParam) {
    return pal::CallNextHookEx(g_mouseHook, code, wParam, lParam);
}

// A user's hand on the mouse while the window road runs: a program of the display moves the
// pointer over the subscribers' windows 125 times a second (as a mouse reports), so that their
// threads pass real pointer events through the application's filters and the hook chain. Only
// on an X server (elsewhere no pointer moves); it ends with the turn.
int PointerMover(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    FanBoard* board = MapBoard(BoardFile(), false);
    if (board == nullptr) return 1;
    if (QGuiApplication::platformName() != "xcb") return 0;
    const QPoint middle(kWindowAt + (kWindowStep * (kMaxClients - 1) + kWindowWidth) / 2,
                        kWindowAt + (kWindowStep * (kMaxClients - 1) + kWindowHeight) / 2);
    for (int step = 0; board->stop.load() == 0; ++step) {
        const double angle = step * 0.05;
        QCursor::setPos(middle.x() + static_cast<int>(kWindowWidth / 2 * std::cos(angle)),
                        middle.y() + static_cast<int>(kWindowHeight / 2 * std::sin(angle)));
        std::this_thread::sleep_for(8ms);
    }
    return 0;
}

// A subscriber process: counts the stream's publications into its slot, and the time from the
// host's due time and send of each paced record to its window, until told to stop. With
// `window`, the window is a top-level window of the system's windows in a program with a user
// interface (the main program's hooks installed, on the display the benchmark gives); without,
// a message target of a program without one.
int Subscriber(int argc, char** argv, int slot, bool window) {
    const std::unique_ptr<QCoreApplication> app =
        window ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    pal::CoInitialize();
    FanBoard* board = MapBoard(BoardFile(), false);
    if (board == nullptr || slot < 0 || slot >= kMaxClients ||
        ConnectPCWex(wexe2e::kServerKey, wexe2e::kProject) != 1)
        return 1;
    ThreadStages stages;  // written through t_stages while the thread runs
    FilterStamp inner(false), outer(true);
    app->installEventFilter(&inner);
    g_subscriberBoard = board;
    g_subscriberSlot = slot;
    board->linkUp[slot].store(IsConnected());
    const auto onPb = [&](pal::LPARAM record, char* data, int size) {
        const int n = WexGetPb(record, data, size);
        RecordDelivered(record, CountRecord(board, slot, data, n));
    };
    {
        std::unique_ptr<wexe2e::Inbox> inbox;
        std::unique_ptr<PbWindow> wnd;
        pal::HWND hwnd = 0;
        if (window) {
            wnd = std::make_unique<PbWindow>(onPb);
            const int at = kWindowAt + kWindowStep * slot;
            if (!wnd->Create(at, at)) return 1;
            wnd->ShowWindow(pal::SW_SHOW);
            hwnd = wnd->m_hWnd;
            g_keyHook = pal::SetWindowsHookEx(pal::WH_KEYBOARD, &PassKey, nullptr, 0);
            g_mouseHook = pal::SetWindowsHookEx(pal::WH_MOUSE, &PassMouse, nullptr, 0);
        } else {
            inbox = std::make_unique<wexe2e::Inbox>("subscriber");
            inbox->OnMessage([&](const wexe2e::Inbox::Message& m) {
                if (m.msg != wexe2e::kWmWexPb) return;
                const HandlingTime handling;
                char data[128] = {};
                onPb(m.lParam, data, sizeof data - 1);
                inbox->Clear();  // the window keeps no list of what it got, as the ZeroMQ subscriber
            });
            hwnd = inbox->hwnd();
        }
        app->installEventFilter(&outer);
        const int sb = WexSbExt(hwnd, kStream, 4, 0);
        if (sb < 10) return 1;
        std::vector<int> published;
        for (const PublishedStream& stream : kPublished)
            published.push_back(WexSbExt(hwnd, stream.subject, 4, 0));
        if (std::any_of(published.begin(), published.end(), [](int id) { return id < 10; })) return 1;
        board->ready[slot].store(1);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            board->linkUp[slot].store(IsConnected());
            // Stored before the parts are told: a run's count is whole once every client answered.
            board->timerTaken[slot].store(wexcli::PbRecordsTakenByTimer());
            AnswerParts(board, slot);
            if (board->stop.load() != 0) app->quit();
        });
        poll.start(20);
        app->exec();
        WexSbc(hwnd, sb);
        for (int id : published)
            WexSbc(hwnd, id);
        if (wnd) wnd->DestroyWindow();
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

// Paces `rate` records a second to every subscriber for kPaceMs through the host: the
// records sent (0 when the host did not finish).
std::uint64_t PaceRoad(int rate) {
    const int sentBefore = g_road->host->Count({"PACED "});
    g_road->host->Command(std::string("pace ") + kStream + " " + std::to_string(rate) + " " +
                          std::to_string(kPaceMs));
    if (!g_road->host->WaitForCount({"PACED "}, sentBefore + 1, 30s)) return 0;
    const std::string out = g_road->host->Out();
    const auto at = out.rfind("PACED ");
    const auto rec = out.find("records=", at);
    return rec == std::string::npos ? 0 : std::strtoull(out.c_str() + rec + 8, nullptr, 10);
}

// Sends kBackToBackBursts bursts of `records` stamped records to every client, each with `send`
// once every client has the one before: the records sent to each client (0 when a burst did not
// arrive whole within 30 s).
std::uint64_t BackToBack(const FanBoard* board, int clients, int records, const std::function<bool()>& send) {
    for (int burst = 0; burst < kBackToBackBursts; ++burst) {
        std::vector<std::uint64_t> base;
        for (int i = 0; i < clients; ++i)
            base.push_back(board->paced[i].load(std::memory_order_acquire));
        if (!send()) return 0;
        const bool all = WaitUntil(
            [&] {
                for (int i = 0; i < clients; ++i)
                    if (board->paced[i].load(std::memory_order_acquire) <
                        base[static_cast<std::size_t>(i)] + static_cast<std::uint64_t>(records))
                        return false;
                return true;
            },
            30s);
        if (!all) return 0;
    }
    return static_cast<std::uint64_t>(kBackToBackBursts) * static_cast<std::uint64_t>(records);
}

// Has the host publish `stream` to every subscriber: every millisecond for kPaceMs, the commands
// written by a thread of its own that sleeps to absolute times (this thread serves its events
// meanwhile), or back to back. The records sent to each client (0 when the host was not told).
std::uint64_t PublishRoad(const FanBoard* board, int clients, const PublishedStream& stream) {
    const std::string command = std::string("publish ") + stream.subject;
    if (!g_road->host->OpenInput()) return 0;
    if (!stream.everyMs)
        return BackToBack(board, clients, stream.records,
                          [&] { return g_road->host->WriteCommand(command); });
    std::atomic<bool> done{false};
    std::uint64_t sent = 0;
    std::thread feeder([&] {
        const auto start = Clock::now();
        for (auto next = start; next < start + std::chrono::milliseconds(kPaceMs); next += 1ms) {
            std::this_thread::sleep_until(next);
            if (!g_road->host->WriteCommand(command)) break;
            ++sent;
        }
        done.store(true, std::memory_order_release);
    });
    WaitUntil([&] { return done.load(std::memory_order_acquire); }, 24h);
    feeder.join();
    return sent * static_cast<std::uint64_t>(stream.records);
}

// The parts of the slowest records of a paced run: how many, and the sum of each part (µs).
struct SlowParts {
    std::uint64_t count = 0;
    double us[kParts] = {};
};
std::map<std::string, SlowParts> g_parts;

// Asks a road's subscribers for the parts of their records of the last paced run whose latency
// from the send is `fromUs` or more, and sums the answers under `key`.
void AskParts(FanBoard* board, int clients, std::int64_t fromUs, const std::string& key) {
    board->partFromUs.store(fromUs);
    const int seq = board->partSeq.fetch_add(1, std::memory_order_acq_rel) + 1;
    const bool all = WaitUntil(
        [&] {
            for (int i = 0; i < clients; ++i)
                if (board->partDone[i].load(std::memory_order_acquire) != seq) return false;
            return true;
        },
        30s);
    if (!all) {
        std::fprintf(stderr, "paced run %s: not every subscriber told where the time went\n", key.c_str());
        return;
    }
    SlowParts& parts = g_parts[key];
    for (int i = 0; i < clients; ++i) {
        parts.count += board->partCount[i].load();
        for (int p = 0; p < kParts; ++p)
            parts.us[p] += static_cast<double>(board->partUs[i][p].load());
    }
}

// The records of a latency histogram, and its percentile p (the upper end of the bucket that
// holds it).
struct Histogram {
    std::vector<std::uint64_t> buckets = std::vector<std::uint64_t>(kBuckets);
    std::uint64_t total = 0;
    double Percentile(double p) const {
        const auto want = static_cast<std::uint64_t>(static_cast<double>(total) * p);
        std::uint64_t seen = 0;
        for (int b = 0; b < kBuckets; ++b)
            if ((seen += buckets[static_cast<std::size_t>(b)]) > want)
                return static_cast<double>((b + 1) * kBucketUs);
        return static_cast<double>(kBuckets * kBucketUs);
    }
    // The upper end of the highest bucket that holds a record (0 for none).
    double Max() const {
        for (int b = kBuckets - 1; b >= 0; --b)
            if (buckets[static_cast<std::size_t>(b)] != 0) return static_cast<double>((b + 1) * kBucketUs);
        return 0;
    }
};

Histogram Sum(const std::atomic<std::uint32_t> (*latency)[kBuckets], int clients) {
    Histogram h;
    for (int i = 0; i < clients; ++i)
        for (int b = 0; b < kBuckets; ++b) {
            const std::uint32_t n = latency[i][b].load();
            h.buckets[static_cast<std::size_t>(b)] += n;
            h.total += n;
        }
    return h;
}

// A paced run at `rate` (`pace` sends the records and returns how many): latency percentiles
// over all clients' records, from their due time and from the send, and the records each got
// per second of the run, under `prefix` + rate/clients; with `parts`, where the time of the
// slowest 1 % went (a road's subscribers only). False when records went missing.
bool PacedRun(FanBoard* board, int clients, int rate, const std::string& prefix,
              const std::function<std::uint64_t(int)>& pace, bool parts = false) {
    const std::string key = std::to_string(rate) + "/" + std::to_string(clients);
    std::vector<std::uint64_t> timerBefore;
    for (int i = 0; i < clients; ++i) {
        timerBefore.push_back(board->timerTaken[i].load());
        board->paced[i].store(0);
        board->posted[i].store(0);
        for (auto& bucket : board->latency[i])
            bucket.store(0);
        for (auto& bucket : board->sendLatency[i])
            bucket.store(0);
    }
    const std::uint64_t sent = pace(rate);
    if (sent == 0) return false;
    const auto t0 = Clock::now();
    // Records lost to a full queue never come: the wait ends when nothing has come for 3 s.
    std::uint64_t lastTotal = 0;
    auto lastChange = Clock::now();
    bool all = false;
    WaitUntil(
        [&] {
            std::uint64_t total = 0;
            all = true;
            for (int i = 0; i < clients; ++i) {
                const std::uint64_t n = board->paced[i].load(std::memory_order_acquire);
                total += n;
                all = all && n >= sent;
            }
            if (total != lastTotal) {
                lastTotal = total;
                lastChange = Clock::now();
            }
            return all || Clock::now() - lastChange > 3s;
        },
        120s);
    // Records that had not arrived when the host finished writing make the run longer.
    const double seconds = kPaceMs / 1000.0 + std::chrono::duration<double>(Clock::now() - t0).count();
    std::uint64_t got = 0;
    for (int i = 0; i < clients; ++i)
        got += board->paced[i].load();
    const Histogram fromDue = Sum(board->latency, clients), fromSend = Sum(board->sendLatency, clients);
    g_latency[prefix + "paced/" + key] = Latency{fromDue.Percentile(0.5), fromDue.Percentile(0.99),
                                                 static_cast<std::size_t>(got), fromDue.Max()};
    const double sendP99 = fromSend.Percentile(0.99);
    g_latency[prefix + "pacedsend/" + key] =
        Latency{fromSend.Percentile(0.5), sendP99, static_cast<std::size_t>(fromSend.total), fromSend.Max()};
    // The slowest 1 %: the records of the bucket that holds the 99th percentile and above.
    if (parts) AskParts(board, clients, static_cast<std::int64_t>(sendP99) - kBucketUs, prefix + key);
    // The records the clients' pump timers took in place of their notices: each told its count
    // before it answered the question of the parts.
    if (parts) {
        std::uint64_t taken = 0;
        for (int i = 0; i < clients; ++i)
            taken += board->timerTaken[i].load() - timerBefore[static_cast<std::size_t>(i)];
        g_rate[prefix + "pacedtimer/" + key] = static_cast<double>(taken);
    }
    g_rate[prefix + "pacedrate/" + key] = static_cast<double>(got) / clients / seconds;
    std::uint64_t fewest = sent;
    for (int i = 0; i < clients; ++i)
        fewest = std::min<std::uint64_t>(fewest, board->paced[i].load());
    g_rate[prefix + "pacedlost/" + key] = static_cast<double>(sent - fewest);
    if (!all)
        std::fprintf(stderr, "%spaced fan-out to %d: %llu of %llu records per client arrived\n",
                     prefix.c_str(), clients,
                     static_cast<unsigned long long>(got / static_cast<std::uint64_t>(clients)),
                     static_cast<unsigned long long>(sent));
    // Where the missing records stayed, per client short of them: its client's posts count what
    // it took off its queue (none is lost between the post and the window when both agree), and
    // a link that went down was closed by the server, which closes a client whose queue runs
    // full (and the host link with its last client), and sent it nothing more. Only a road's
    // subscribers (`parts`) have these stages.
    int closed = 0;
    for (int i = 0; i < clients && parts; ++i) {
        const std::uint64_t window = board->paced[i].load(), posted = board->posted[i].load();
        const bool down = board->linkUp[i].load() == 0;
        closed += down ? 1 : 0;
        if (window < sent)
            std::fprintf(stderr,
                         "  client %d: %llu taken off its queue and posted, %llu reached its window; %s\n", i,
                         static_cast<unsigned long long>(posted), static_cast<unsigned long long>(window),
                         down ? "its link went down (the server closes a client whose queue runs full)"
                              : "its link is up");
    }
    g_rate[prefix + "pacedclosed/" + key] = closed;
    return all;
}

// Each fan-out turn sends two bursts before it is timed: a client's first bursts give its two
// publication mappings their memory (tens of milliseconds once, at 8 clients), which a timed
// run of a few dozen bursts would otherwise average in; ZeroMQ's pipes and the raw queues get
// the same bursts.
constexpr int kFanWarmUpBursts = 2;

// Waits until each of the turn's receivers has said it is ready.
bool AllReady(const FanBoard* board, int clients) {
    return wexe2e::PumpUntil(
        [&] {
            for (int i = 0; i < clients; ++i)
                if (board->ready[i].load() == 0) return false;
            return true;
        },
        30s);
}

// The start of a burst: each client's count of records now, each client's times cleared and
// the burst's start stamped.
std::vector<std::uint64_t> StartBurst(FanBoard* board, int clients) {
    std::vector<std::uint64_t> counts(static_cast<std::size_t>(clients));
    for (int i = 0; i < clients; ++i) {
        counts[static_cast<std::size_t>(i)] = board->received[i].load();
        board->burstEnd[i].store(counts[static_cast<std::size_t>(i)] + kStreamRecords);
        board->firstNs[i].store(0);
        board->lastNs[i].store(0);
    }
    board->burstStartNs.store(MonotonicNs());
    return counts;
}

// Waits until each client holds a burst's records more than `base`.
bool BurstReceived(const FanBoard* board, int clients, const std::vector<std::uint64_t>& base) {
    return WaitUntil(
        [&] {
            for (int i = 0; i < clients; ++i)
                if (board->received[i].load(std::memory_order_acquire) <
                    base[static_cast<std::size_t>(i)] + kStreamRecords)
                    return false;
            return true;
        },
        30s);
}

// Times a fan-out turn's bursts after its warm-up and records, under `kind`, the records a
// second to each client and the processor time per record of the sender and of each receiver.
// `burst` sends one and answers whether every client got it whole; `lost` reports one that
// did not (and skips the run).
template <class Burst, class Lost>
void TimeBursts(benchmark::State& state, const std::string& kind, const FanBoard* board, int clients,
                pal::DWORD sender, const std::vector<pal::DWORD>& receivers, Burst& burst, Lost lost,
                pal::DWORD upstream = 0) {
    for (int i = 0; i < kFanWarmUpBursts; ++i)
        if (!burst()) {
            lost();
            return;
        }
    double seconds = 0;
    const std::uint64_t sender0 = CpuNs(sender), receivers0 = CpuNs(receivers);
    const std::uint64_t upstream0 = upstream != 0 ? CpuNs(upstream) : 0;
    // Where a burst's time goes, per client: from the ask to its first record, and from its
    // first record to its last; per burst, from the ask to the last client's first record and
    // to the last client's last record.
    std::vector<double> firstUs, drainUs, senderUs, lastFirstUs, lastLastUs;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool all = burst();
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        if (!all) {
            lost();
            break;
        }
        const std::int64_t start = board->burstStartNs.load();
        if (const std::int64_t sent = board->senderStartNs.load(); sent >= start)
            senderUs.push_back(static_cast<double>(sent - start) / 1000.0);
        double latestFirst = 0, latestLast = 0;
        for (int i = 0; i < clients; ++i) {
            const std::int64_t first = board->firstNs[i].load(), last = board->lastNs[i].load();
            firstUs.push_back(static_cast<double>(first - start) / 1000.0);
            drainUs.push_back(static_cast<double>(last - first) / 1000.0);
            latestFirst = std::max(latestFirst, firstUs.back());
            latestLast = std::max(latestLast, static_cast<double>(last - start) / 1000.0);
        }
        lastFirstUs.push_back(latestFirst);
        lastLastUs.push_back(latestLast);
    }
    const double perClient = static_cast<double>(state.iterations()) * kStreamRecords;
    const std::string k = std::to_string(clients);
    g_rate["cpu/" + kind + "/sender/" + k] =
        static_cast<double>(CpuNs(sender) - sender0) / 1000.0 / perClient;
    if (upstream != 0)
        g_rate["cpu/" + kind + "/upstream/" + k] =
            static_cast<double>(CpuNs(upstream) - upstream0) / 1000.0 / perClient;
    g_rate["cpu/" + kind + "/receiver/" + k] =
        static_cast<double>(CpuNs(receivers) - receivers0) / 1000.0 / perClient / clients;
    g_latency[kind + "/first/" + k] = Percentiles(firstUs);
    g_latency[kind + "/drain/" + k] = Percentiles(drainUs);
    g_latency[kind + "/sender/" + k] = Percentiles(senderUs);
    g_latency[kind + "/lastfirst/" + k] = Percentiles(lastFirstUs);
    g_latency[kind + "/lastlast/" + k] = Percentiles(lastLastUs);
    if (seconds > 0) {
        state.counters["pb_per_s_each"] = perClient / seconds;
        g_rate[kind + "/" + k] = perClient / seconds;
    }
}

// The road's fan-out to state.range(0) subscriber processes of `kind`: "road" (message targets
// of programs without a user interface) or "window" (windows of programs with one).
void RoadFanOut(benchmark::State& state, const std::string& kind) {
    const int clients = static_cast<int>(state.range(0));
    FanBoard* board = NewBoard(state);
    if (board == nullptr) return;
    const int subscribedBefore = g_road->host->Count({"SB ", kStream});
    std::vector<pal::DWORD> pids;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string role = kind == "window" ? "--window-subscriber" : "--subscriber";
    for (int i = 0; i < clients; ++i)
        pids.push_back(pal::Process::Spawn(self, {role, std::to_string(i)}));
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
    const bool ready = AllReady(board, clients);
    const pal::DWORD pointer = kind == "window" ? pal::Process::Spawn(self, {"--pointer"}) : 0;
    // One host subscription serves all the clients of the server.
    if (!ready || !g_road->host->WaitForCount({"SB ", kStream}, subscribedBefore + 1) ||
        !wexe2e::PumpUntil(settled, 30s)) {
        state.SkipWithError("subscribers not ready");
    } else {
        std::vector<std::uint64_t> base;
        const auto burst = [&] {
            base = StartBurst(board, clients);
            g_road->host->Command(std::string("publish ") + kStream);
            const bool all = BurstReceived(board, clients, base);
            g_road->host->Read();  // keep hostsim's output pipe drained
            return all;
        };
        TimeBursts(
            state, kind, board, clients, g_road->serverPid, pids, burst,
            [&] {
                std::string got;
                for (int i = 0; i < clients; ++i)
                    got +=
                        " " + std::to_string(board->received[i].load() - base[static_cast<std::size_t>(i)]);
                std::fprintf(stderr, "fan-out: of %d records the subscribers got%s\n", kStreamRecords,
                             got.c_str());
                state.SkipWithError("publications lost");
            },
            static_cast<pal::DWORD>(g_road->host->Pid()));
        const std::string prefix = kind == "road" ? "" : kind;
        PacedRun(board, clients, kPaceLowRate, prefix, PaceRoad, true);
        if (!PacedRun(board, clients, kPaceRate, prefix, PaceRoad, true))
            state.SkipWithError("paced publications lost");
        // The host's own road for market data, on the road alone.
        for (const PublishedStream& stream : kPublished)
            if (kind == "road" && !PacedRun(
                                      board, clients, stream.records, stream.key,
                                      [&](int) { return PublishRoad(board, clients, stream); }, true))
                state.SkipWithError("published records lost");
    }
    board->stop.store(1);
    if (pointer != 0) pids.push_back(pointer);
    for (pal::DWORD pid : pids) {
        if (pid == 0) continue;
        if (!wexe2e::PumpUntil([&] { return pal::Process::Wait(pid, 0) == pal::WAIT_OBJECT_0; }, 10s)) {
            pal::Process::Kill(pid);
            pal::Process::Wait(pid, 5000);
        }
    }
    ::munmap(board, sizeof(FanBoard));
    // The server noticed every subscriber leave before the next run subscribes again.
    g_road->host->WaitForCount({"SBC ", kStream}, g_road->host->Count({"SB ", kStream}), 10s);
}

void BM_RoadFanOut(benchmark::State& state) {
    RoadFanOut(state, "road");
}

void BM_WindowFanOut(benchmark::State& state) {
    RoadFanOut(state, "window");
}

// ---- ZeroMQ PUB/SUB: the fan-out baseline ----
//
// A publisher process binds a PUB socket on ipc:// and takes its commands from the board;
// each subscriber process connects a SUB socket to the stream's topic and counts what it gets
// as the road's subscribers do. One 64-byte message per record: the topic, "|" and the same
// 40-byte record the host publishes, padded.

constexpr std::size_t kZmqMessage = 64;
constexpr int kZmqWarmUp = 1, kZmqBurst = 2, kZmqPace = 3, kZmqQuit = 4;
// cmdRate stamped records every millisecond for kPaceMs, or once.
constexpr int kZmqEveryMs = 5, kZmqStampedBurst = 6;

std::string ZmqFanEndpoint() {
    return "ipc://" + RunPath("zmqfan.ipc");
}

void ZmqNoLimits(void* socket) {
    const int none = 0, linger = 0;
    zmq_setsockopt(socket, ZMQ_SNDHWM, &none, sizeof none);
    zmq_setsockopt(socket, ZMQ_RCVHWM, &none, sizeof none);
    zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger);
}

bool ZmqSendRecord(void* pub, const char* record) {
    char message[kZmqMessage];
    std::memset(message, '.', sizeof message);
    const std::size_t topic = std::strlen(kStream);
    std::memcpy(message, kStream, topic);
    message[topic] = '|';
    std::memcpy(message + topic + 1, record, kRecordSize);
    return zmq_send(pub, message, sizeof message, 0) == static_cast<int>(sizeof message);
}

// The sequence number of the board's next command after `done`, waited for in steps of 100 µs
// (a sender process between its bursts).
int NextCommand(const FanBoard* board, int done) {
    for (;;) {
        const int seq = board->cmdSeq.load(std::memory_order_acquire);
        if (seq != done) return seq;
        std::this_thread::sleep_for(100us);
    }
}

int ZmqPublisher() {
    FanBoard* board = MapBoard(BoardFile(), false);
    if (board == nullptr) return 1;
    void* ctx = zmq_ctx_new();
    void* pub = zmq_socket(ctx, ZMQ_PUB);
    ZmqNoLimits(pub);
    if (zmq_bind(pub, ZmqFanEndpoint().c_str()) != 0) return 2;
    int done = 0;
    for (bool quit = false; !quit;) {
        const int seq = NextCommand(board, done);
        const int clients = board->cmdClients.load();
        switch (board->cmdKind.load()) {
            case kZmqWarmUp: {
                // Until every subscriber has heard one (a SUB socket joins a little later).
                const auto end = Clock::now() + 30s;
                for (bool all = false; !all && Clock::now() < end;) {
                    ZmqSendRecord(pub, "W warm-up..............................");
                    std::this_thread::sleep_for(2ms);
                    all = true;
                    for (int i = 0; i < clients; ++i)
                        all = all && board->ready[i].load() != 0;
                }
                break;
            }
            case kZmqBurst:
                board->senderStartNs.store(MonotonicNs());
                for (int n = 1; n <= kStreamRecords; ++n) {
                    char record[80];
                    std::snprintf(record, sizeof record, "data stream record %04d ......................", n);
                    ZmqSendRecord(pub, record);
                }
                break;
            case kZmqPace: {
                // As the host paces: every millisecond what is due by then, each record stamped
                // with its due time.
                const long rate = board->cmdRate.load();
                const std::int64_t start = MonotonicNs(), end = start + std::int64_t{kPaceMs} * 1000000;
                long sent = 0;
                for (;;) {
                    const std::int64_t now = MonotonicNs();
                    const long due = static_cast<long>(static_cast<double>(std::min(now, end) - start) *
                                                       static_cast<double>(rate) / 1e9);
                    const std::int64_t sendNs = MonotonicNs();
                    for (; sent < due; ++sent) {
                        char record[80];
                        const std::int64_t dueNs =
                            start + static_cast<std::int64_t>(static_cast<double>(sent + 1) * 1e9 /
                                                              static_cast<double>(rate));
                        const long long lateUs =
                            std::clamp<std::int64_t>((sendNs - dueNs) / 1000, 0, 99999999);
                        std::snprintf(record, sizeof record, "T%016llx pace %08ld+%08lld",
                                      static_cast<unsigned long long>(dueNs), sent + 1, lateUs);
                        ZmqSendRecord(pub, record);
                    }
                    if (now >= end) break;
                    std::this_thread::sleep_for(1ms);
                }
                board->cmdSent.store(static_cast<std::uint64_t>(sent));
                break;
            }
            case kZmqEveryMs:
            case kZmqStampedBurst: {
                // As the host publishes a stamped stream: each record carries the time of its send.
                const int records = board->cmdRate.load();
                const bool everyMs = board->cmdKind.load() == kZmqEveryMs;
                const auto start = Clock::now();
                std::uint64_t sent = 0;
                for (auto next = start; !everyMs || next < start + std::chrono::milliseconds(kPaceMs);
                     next += 1ms) {
                    if (everyMs) std::this_thread::sleep_until(next);
                    for (int n = 1; n <= records; ++n) {
                        char record[80];
                        std::snprintf(record, sizeof record, "T%016llx pace %08d+%08d",
                                      static_cast<unsigned long long>(MonotonicNs()), n, 0);
                        ZmqSendRecord(pub, record);
                    }
                    sent += static_cast<std::uint64_t>(records);
                    if (!everyMs) break;
                }
                board->cmdSent.store(sent);
                break;
            }
            default:
                quit = true;
                break;
        }
        done = seq;
        board->doneSeq.store(seq, std::memory_order_release);
    }
    zmq_close(pub);
    zmq_ctx_term(ctx);
    return 0;
}

int ZmqSubscriber(int slot) {
    FanBoard* board = MapBoard(BoardFile(), false);
    if (board == nullptr || slot < 0 || slot >= kMaxClients) return 1;
    void* ctx = zmq_ctx_new();
    void* sub = zmq_socket(ctx, ZMQ_SUB);
    ZmqNoLimits(sub);
    zmq_setsockopt(sub, ZMQ_SUBSCRIBE, kStream, std::strlen(kStream));
    if (zmq_connect(sub, ZmqFanEndpoint().c_str()) != 0) return 2;
    const std::size_t at = std::strlen(kStream) + 1;
    char message[256];
    zmq_pollitem_t item{sub, 0, ZMQ_POLLIN, 0};
    while (board->stop.load() == 0) {
        if (zmq_poll(&item, 1, 20) <= 0) continue;
        int n = 0;
        while ((n = zmq_recv(sub, message, sizeof message, ZMQ_DONTWAIT)) >= 0) {
            if (n <= static_cast<int>(at)) continue;
            if (message[at] == 'W')
                board->ready[slot].store(1);
            else
                CountRecord(board, slot, message + at, n - static_cast<int>(at));
        }
    }
    zmq_close(sub);
    zmq_ctx_term(ctx);
    return 0;
}

// Gives the publisher a command and waits until it has carried it out.
bool ZmqCommand(FanBoard* board, int kind, int clients, int rate, std::chrono::seconds timeout) {
    board->cmdKind.store(kind);
    board->cmdClients.store(clients);
    board->cmdRate.store(rate);
    const int seq = board->cmdSeq.fetch_add(1, std::memory_order_acq_rel) + 1;
    return WaitUntil([&] { return board->doneSeq.load(std::memory_order_acquire) == seq; }, timeout);
}

// Has a turn's sender process make a burst (command `kind` on the board) and waits until every
// client has it.
bool CommandedBurst(FanBoard* board, int clients, int kind) {
    const std::vector<std::uint64_t> base = StartBurst(board, clients);
    board->cmdKind.store(kind);
    board->cmdSeq.fetch_add(1, std::memory_order_acq_rel);
    return BurstReceived(board, clients, base);
}

// Ends a turn whose sender takes commands from the board: the receivers stop, the sender is told
// to quit (command `quit`), each process is reaped and the board unmapped.
void EndCommandedTurn(FanBoard* board, pal::DWORD sender, int quit,
                      const std::vector<pal::DWORD>& receivers) {
    board->stop.store(1);
    if (sender != 0) {
        board->cmdKind.store(quit);
        board->cmdSeq.fetch_add(1);
        Reap(sender);
    }
    for (pal::DWORD pid : receivers)
        Reap(pid);
    ::munmap(board, sizeof(FanBoard));
}

void BM_ZmqFanOut(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    FanBoard* board = NewBoard(state);
    if (board == nullptr) return;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const pal::DWORD publisher = pal::Process::Spawn(self, {"--zmq-pub"});
    std::vector<pal::DWORD> pids;
    for (int i = 0; i < clients; ++i)
        pids.push_back(pal::Process::Spawn(self, {"--zmq-sub", std::to_string(i)}));
    if (publisher == 0 || !ZmqCommand(board, kZmqWarmUp, clients, 0, 40s)) {
        state.SkipWithError("subscribers not ready");
    } else {
        // The last warm-up messages are still on their way: let them land.
        wexe2e::PumpUntil([] { return false; }, 100ms);
        const auto burst = [&] { return CommandedBurst(board, clients, kZmqBurst); };
        TimeBursts(state, "zmq", board, clients, publisher, pids, burst,
                   [&] { state.SkipWithError("messages lost"); });
        const auto pace = [&](int rate) -> std::uint64_t {
            return ZmqCommand(board, kZmqPace, clients, rate, 30s) ? board->cmdSent.load() : 0;
        };
        PacedRun(board, clients, kPaceLowRate, "zmq", pace);
        PacedRun(board, clients, kPaceRate, "zmq", pace);
        for (const PublishedStream& stream : kPublished) {
            const auto publish = [&](int) -> std::uint64_t {
                if (!stream.everyMs)
                    return BackToBack(board, clients, stream.records, [&] {
                        return ZmqCommand(board, kZmqStampedBurst, clients, stream.records, 30s);
                    });
                return ZmqCommand(board, kZmqEveryMs, clients, stream.records, 30s) ? board->cmdSent.load()
                                                                                    : 0;
            };
            PacedRun(board, clients, stream.records, std::string("zmq") + stream.key, publish);
        }
    }
    EndCommandedTurn(board, publisher, kZmqQuit, pids);
}

// ---- Raw fan-out of the client queues' own shape: the baseline of the design ----
//
// A writer process and 1, 4 or 8 reader processes, with nothing of the server, the message
// layer or the client's delivery: what the queue design itself costs. Each reader has a queue
// as the server gives a client: a shared mapping of 1,249-byte publication records behind a
// count and a read position, guarded by a metered section of its own. For each burst the writer
// makes the 1,000 records (as one read of the host's frames brings them to the server), then
// fills the queues one after another: under one hold of a queue's section it copies each
// record's used bytes in, and when the queue was empty before, it wakes the reader with one
// byte on the reader's own socket, as the server gives each client one notice a block. A reader
// waits in poll on its socket, takes up to 32 records at a time under the section (copying
// each record's used bytes out and clearing them in the queue, as a client takes them), counts
// them as the road's subscribers do, and waits again once the queue is empty.

constexpr int kRawQueueRecords = 2048;
constexpr int kRawTake = 32;
constexpr int kRawBurst = 1, kRawQuit = 2;

struct RawQueue {
    std::int32_t count;    // records written
    std::int32_t readPos;  // the next record the reader takes
    wexshare::MEM_PB_HEAD records[kRawQueueRecords];
};

std::string RawQueueFile(int slot) {
    return RunPath("rawfan.queue." + std::to_string(slot));
}

std::string RawSocketPath(int slot) {
    return RunPath("rawfan.wake." + std::to_string(slot));
}

std::string RawSectionName(int slot) {
    return "WEXROAD/RAWFAN/" + std::to_string(slot);  // a name of the benchmark's private world
}

RawQueue* MapRawQueue(int slot) {
    const int fd = ::open(RawQueueFile(slot).c_str(), O_RDWR);
    if (fd < 0) return nullptr;
    void* p = ::mmap(nullptr, sizeof(RawQueue), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    ::close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<RawQueue*>(p);
}

sockaddr_un RawAddress(int slot) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", RawSocketPath(slot).c_str());
    return a;
}

int RawFanReader(int slot) {
    FanBoard* board = MapBoard(BoardFile(), false);
    if (board == nullptr || slot < 0 || slot >= kMaxClients) return 1;
    RawQueue* queue = MapRawQueue(slot);
    wexshare::MSECT* section = wexshare::CreateMeteredSection(1, RawSectionName(slot).c_str());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    const sockaddr_un address = RawAddress(slot);
    ::unlink(address.sun_path);
    if (queue == nullptr || section == nullptr || fd < 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return 2;
    board->ready[slot].store(1);
    std::vector<wexshare::MEM_PB_HEAD> taken(kRawTake);
    while (board->stop.load() == 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char wake[16];
        while (::recv(fd, wake, sizeof wake, MSG_DONTWAIT) > 0) {
        }
        for (;;) {
            int n = 0;
            if (wexshare::EnterMeteredSection(section) != 0) break;
            while (n < kRawTake && queue->readPos < queue->count) {
                wexshare::MEM_PB_HEAD& record = queue->records[queue->readPos++];
                const std::size_t used = wexshare::PbUsedBytes(record);
                std::memcpy(&taken[static_cast<std::size_t>(n++)], &record, used);
                std::memset(&record, 0, used);
            }
            if (queue->readPos >= queue->count) queue->count = queue->readPos = 0;
            wexshare::LeaveMeteredSection(section);
            if (n == 0) break;
            for (int i = 0; i < n; ++i)
                CountRecord(board, slot, taken[static_cast<std::size_t>(i)].szData,
                            taken[static_cast<std::size_t>(i)].lDataLen);
        }
    }
    ::close(fd);
    wexshare::CloseMeteredSection(section);
    return 0;
}

int RawFanWriter(int clients) {
    FanBoard* board = MapBoard(BoardFile(), false);
    if (board == nullptr || clients < 1 || clients > kMaxClients) return 1;
    std::vector<RawQueue*> queues;
    std::vector<wexshare::MSECT*> sections;
    std::vector<sockaddr_un> addresses;
    for (int i = 0; i < clients; ++i) {
        queues.push_back(MapRawQueue(i));
        sections.push_back(wexshare::CreateMeteredSection(1, RawSectionName(i).c_str()));
        addresses.push_back(RawAddress(i));
        if (queues.back() == nullptr || sections.back() == nullptr) return 2;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    if (fd < 0) return 2;
    std::vector<wexshare::MEM_PB_HEAD> block(kStreamRecords);  // zero behind what is written
    int done = 0;
    for (bool quit = false; !quit;) {
        const int seq = NextCommand(board, done);
        if (board->cmdKind.load() == kRawBurst) {
            for (int n = 1; n <= kStreamRecords; ++n) {
                wexshare::MEM_PB_HEAD& record = block[static_cast<std::size_t>(n - 1)];
                record.bIsUsed = 1;
                std::snprintf(record.szSubject, sizeof record.szSubject, "%s", kStream);
                char data[80];
                std::snprintf(data, sizeof data, "data stream record %04d ......................", n);
                std::memcpy(record.szData, data, kRecordSize);
                record.lDataLen = static_cast<std::int32_t>(kRecordSize);
            }
            for (int c = 0; c < clients; ++c) {
                RawQueue* queue = queues[static_cast<std::size_t>(c)];
                if (wexshare::EnterMeteredSection(sections[static_cast<std::size_t>(c)]) != 0) continue;
                const bool wasEmpty = queue->count == 0;
                for (const wexshare::MEM_PB_HEAD& record : block) {
                    if (queue->count >= kRawQueueRecords) break;
                    std::memcpy(&queue->records[queue->count++], &record, wexshare::PbUsedBytes(record));
                }
                wexshare::LeaveMeteredSection(sections[static_cast<std::size_t>(c)]);
                if (wasEmpty)
                    ::sendto(fd, "n", 1, 0,
                             reinterpret_cast<const sockaddr*>(&addresses[static_cast<std::size_t>(c)]),
                             sizeof(sockaddr_un));
            }
        } else {
            quit = true;
        }
        done = seq;
        board->doneSeq.store(seq, std::memory_order_release);
    }
    ::close(fd);
    for (wexshare::MSECT* section : sections)
        wexshare::CloseMeteredSection(section);
    return 0;
}

void BM_RawFanOut(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    FanBoard* board = NewBoard(state);
    if (board == nullptr) return;
    for (int i = 0; i < clients; ++i) {
        const int fd = ::open(RawQueueFile(i).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        const bool sized = fd >= 0 && ::ftruncate(fd, sizeof(RawQueue)) == 0;
        if (fd >= 0) ::close(fd);
        if (!sized) {
            state.SkipWithError("no queue file");
            ::munmap(board, sizeof(FanBoard));
            return;
        }
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<pal::DWORD> pids;
    for (int i = 0; i < clients; ++i)
        pids.push_back(pal::Process::Spawn(self, {"--rawfan-reader", std::to_string(i)}));
    const bool ready = AllReady(board, clients);
    const pal::DWORD writer =
        ready ? pal::Process::Spawn(self, {"--rawfan-writer", std::to_string(clients)}) : 0;
    const auto burst = [&] { return CommandedBurst(board, clients, kRawBurst); };
    if (writer == 0)
        state.SkipWithError("raw fan-out not ready");
    else
        TimeBursts(state, "raw", board, clients, writer, pids, burst,
                   [&] { state.SkipWithError("records lost"); });
    EndCommandedTurn(board, writer, kRawQuit, pids);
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
        // Room for any int, so that the compiler sees no truncation; the record is its first
        // kRecordSize characters.
        char r[64];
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
    const double perClient = static_cast<double>(state.iterations()) * kStreamRecords;
    state.counters["pb_per_s_each"] = benchmark::Counter(perClient, benchmark::Counter::kIsRate);
    g_rate["shm/" + std::to_string(clients)] =
        perClient / std::chrono::duration<double>(Clock::now() - t0).count();
    ::munmap(p, size);
}

BENCHMARK(BM_RoadRoundTrip)->Iterations(3000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawChain)->Iterations(30000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TcpPingPong)->Iterations(30000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnixPingPong)->Iterations(30000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalHopCommand)->Iterations(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalHopGetData)->Iterations(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZmqReqRep)
    ->Arg(290)
    ->Arg(41236)
    ->Iterations(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PalPostPingPong)->Iterations(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PalSendRoundTrip)->Iterations(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoadFanOut)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFanOut)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZmqFanOut)->Arg(1)->Arg(4)->Arg(8)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFanOut)->Arg(1)->Arg(4)->Arg(8)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShmCopy)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// ---- The display of the window road ----
//
// The window road's subscribers are programs with a user interface on an X server of the run's
// own (Xvfb, when it is installed), as the main program runs on the user's: nothing is drawn on
// the user's screen and every run meets the same server. Without Xvfb they run on the display
// the environment gives (offscreen without one), which the summary names. The server is started
// as the tests' desktop starts its own (testsupport/desktop_session.h), without the window
// manager and the test library that desktop brings: the road needs the bare server.
class PrivateDisplay {
public:
    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    // Starts the server and points the window road's programs at it; false without one.
    bool Start() {
        const char* xvfb = "/usr/bin/Xvfb";
        if (::access(xvfb, X_OK) != 0) return false;
        int fds[2];
        if (::pipe(fds) != 0) return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execl(xvfb, xvfb, "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                    "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        for (int waited = 0; pid_ > 0 && waited < 30000 && number.find('\n') == std::string::npos;
             waited += 100) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[16];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos) return false;
        name_ = ":" + number.substr(0, number.find('\n'));
        setenv("DISPLAY", name_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The machine's load average over the last minute, as the kernel gives it.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

void Row(const char* figure, double value, const char* baseline, double base, const char* unit,
         const char* aim) {
    std::printf("  %-44s %10.1f  %-36s %10.1f  %-5s %6.2f  %s\n", figure, value, baseline, base, unit,
                base > 0 ? value / base : 0.0, aim);
}

void PrintSummary() {
    auto& L = g_latency;
    std::printf("\n  %-44s %10s  %-36s %10s  %-5s %6s  %s\n", "figure", "value", "baseline", "value", "unit",
                "ratio", "aim");
    Row("round trip WexRq->WM_WEX_RP p50", L["road"].p50, "raw chain, taken in turn, p50", L["chain"].p50,
        "us", "<= 1.5");
    Row("round trip WexRq->WM_WEX_RP p99", L["road"].p99, "raw chain, taken in turn, p99", L["chain"].p99,
        "us", "<= 3");
    Row("round trip WexRq->WM_WEX_RP p50", L["road"].p50, "raw chain answering at once, p50",
        L["chainack"].p50, "us", "");
    Row("raw chain unix-relay-tcp alone p50", L["chainalone"].p50, "raw chain, taken in turn, p50",
        L["chain"].p50, "us", "");
    Row("round trip WexRq->WM_WEX_RP p50", L["road"].p50, "TCP ping-pong, two processes p50", L["tcp"].p50,
        "us", "");
    Row("local hop, 290-byte command p50", L["hop290"].p50, "ZeroMQ ipc REQ/REP 290 B p50", L["zmq290"].p50,
        "us", "< 1");
    Row("local hop, WexGetData 41,236 B p50", L["getdata"].p50, "ZeroMQ ipc REQ/REP 41,236 B p50",
        L["zmq41236"].p50, "us", "< 1");
    Row("message layer post, post back p50", L["palpost"].p50, "Unix ping-pong, two processes p50",
        L["unix"].p50, "us", "");
    Row("message layer WM_COPYDATA send p50", L["palsend"].p50, "Unix ping-pong, two processes p50",
        L["unix"].p50, "us", "");
    // Each way of the post and post back wakes the receiving thread, which reads its socket
    // itself; what the pair costs above the bare sockets, halved, is the layer's part of a hop.
    Row("message layer above the socket, per hop p50", (L["palpost"].p50 - L["unix"].p50) / 2,
        "Unix ping-pong, two processes p50", L["unix"].p50, "us", "");
    for (int c : {1, 4, 8}) {
        const std::string k = std::to_string(c);
        const char* s = c == 1 ? "" : "s";
        char figure[96];
        std::snprintf(figure, sizeof figure, "fan-out burst, %d client%s, records/s each", c, s);
        Row(figure, g_rate["road/" + k], "ZeroMQ PUB/SUB ipc, records/s each", g_rate["zmq/" + k], "1/s",
            c == 8 ? ">= 1" : "");
        Row(figure, g_rate["road/" + k], "raw fan-out, the queues' shape", g_rate["raw/" + k], "1/s", "");
        std::snprintf(figure, sizeof figure, "window fan-out burst, %d client%s, records/s each", c, s);
        Row(figure, g_rate["window/" + k], "ZeroMQ PUB/SUB ipc, records/s each", g_rate["zmq/" + k], "1/s",
            c == 8 ? ">= 1" : "");
        std::snprintf(figure, sizeof figure, "burst, %d client%s, ask to first record p50", c, s);
        Row(figure, L["road/first/" + k].p50, "ZeroMQ, ask to first record p50", L["zmq/first/" + k].p50,
            "us", "");
        std::snprintf(figure, sizeof figure, "burst, %d client%s, ask to last client's first p50", c, s);
        Row(figure, L["road/lastfirst/" + k].p50, "ZeroMQ, ask to last client's first p50",
            L["zmq/lastfirst/" + k].p50, "us", "");
        std::snprintf(figure, sizeof figure, "burst, %d client%s, ask to last client's last p50", c, s);
        Row(figure, L["road/lastlast/" + k].p50, "ZeroMQ, ask to last client's last p50",
            L["zmq/lastlast/" + k].p50, "us", "");
        std::snprintf(figure, sizeof figure, "burst, %d client%s, slowest of the bursts", c, s);
        Row(figure, L["road/lastlast/" + k].p99, "ZeroMQ, slowest of the bursts", L["zmq/lastlast/" + k].p99,
            "us", "");
        std::snprintf(figure, sizeof figure, "burst, %d client%s, first to last record p50", c, s);
        Row(figure, L["road/drain/" + k].p50, "ZeroMQ, first to last record p50", L["zmq/drain/" + k].p50,
            "us", "");
        std::snprintf(figure, sizeof figure, "ZeroMQ publisher, %d client%s, ask to its send p50", c, s);
        Row(figure, L["zmq/sender/" + k].p50, "ZeroMQ, ask to first record p50", L["zmq/first/" + k].p50,
            "us", "");
        std::snprintf(figure, sizeof figure, "raw fan-out, queues' shape, %d client%s", c, s);
        Row(figure, g_rate["raw/" + k], "ZeroMQ PUB/SUB ipc, records/s each", g_rate["zmq/" + k], "1/s", "");
        for (int rate : {kPaceLowRate, kPaceRate}) {
            const std::string rk = std::to_string(rate) + "/" + k;
            std::snprintf(figure, sizeof figure, "paced %dk/s, %d client%s, latency p50", rate / 1000, c, s);
            Row(figure, L["paced/" + rk].p50, "ZeroMQ PUB/SUB p50", L["zmqpaced/" + rk].p50, "us", "");
            std::snprintf(figure, sizeof figure, "paced %dk/s, %d client%s, latency p99", rate / 1000, c, s);
            Row(figure, L["paced/" + rk].p99, "ZeroMQ PUB/SUB p99", L["zmqpaced/" + rk].p99, "us", "");
            // From the sender's send: the sender's own lateness left out.
            for (const char* road : {"", "window"}) {
                const char* name = road[0] == '\0' ? "paced" : "window paced";
                std::snprintf(figure, sizeof figure, "%s %dk/s, %d client%s, send p50", name, rate / 1000, c,
                              s);
                Row(figure, L[road + std::string("pacedsend/") + rk].p50, "ZeroMQ PUB/SUB, from the send p50",
                    L["zmqpacedsend/" + rk].p50, "us", "");
                std::snprintf(figure, sizeof figure, "%s %dk/s, %d client%s, send p99", name, rate / 1000, c,
                              s);
                Row(figure, L[road + std::string("pacedsend/") + rk].p99, "ZeroMQ PUB/SUB, from the send p99",
                    L["zmqpacedsend/" + rk].p99, "us", c == 8 ? "<= 1" : "");
            }
            std::snprintf(figure, sizeof figure, "paced %dk/s, %d client%s, records lost", rate / 1000, c, s);
            Row(figure, g_rate["pacedlost/" + rk], "ZeroMQ PUB/SUB, records lost",
                g_rate["zmqpacedlost/" + rk], "", c == 1 && rate == kPaceRate ? "0 lost" : "");
            std::snprintf(figure, sizeof figure, "window paced %dk/s, %d client%s, records lost", rate / 1000,
                          c, s);
            Row(figure, g_rate["windowpacedlost/" + rk], "ZeroMQ PUB/SUB, records lost",
                g_rate["zmqpacedlost/" + rk], "", c == 1 && rate == kPaceRate ? "0 lost" : "");
            for (const char* road : {"", "window"}) {
                std::snprintf(figure, sizeof figure, "%s %dk/s, %d client%s, taken by pump timer",
                              road[0] == '\0' ? "paced" : "window paced", rate / 1000, c, s);
                Row(figure, g_rate[road + std::string("pacedtimer/") + rk], "records sent to each client",
                    static_cast<double>(L[road + std::string("pacedsend/") + rk].n) / c, "", "0");
            }
            // Links that went down during the run: the server closes a client whose queue ran full.
            for (const char* road : {"", "window"}) {
                std::snprintf(figure, sizeof figure, "%s %dk/s, %d client%s, links gone down",
                              road[0] == '\0' ? "paced" : "window paced", rate / 1000, c, s);
                Row(figure, g_rate[road + std::string("pacedclosed/") + rk], "clients", c, "", "0");
            }
        }
        // The host's own road: latency from the host's send, the slowest record, the records the
        // clients' pump timers took in place of their notices, and what was lost.
        for (const PublishedStream& stream : kPublished) {
            const std::string pk = std::to_string(stream.records) + "/" + k;
            const std::string road = std::string(stream.key) + "pacedsend/" + pk;
            const std::string zmq = std::string("zmq") + stream.key + "pacedsend/" + pk;
            char name[40];
            std::snprintf(name, sizeof name, "published %d%s", stream.records,
                          stream.everyMs ? "/ms" : " b2b");
            std::snprintf(figure, sizeof figure, "%s, %d client%s, send p50", name, c, s);
            Row(figure, L[road].p50, "ZeroMQ PUB/SUB, from the send p50", L[zmq].p50, "us", "");
            std::snprintf(figure, sizeof figure, "%s, %d client%s, send p99", name, c, s);
            Row(figure, L[road].p99, "ZeroMQ PUB/SUB, from the send p99", L[zmq].p99, "us",
                c == 8 && stream.everyMs ? "<= 1.5" : "");
            std::snprintf(figure, sizeof figure, "%s, %d client%s, send max", name, c, s);
            Row(figure, L[road].max, "ZeroMQ PUB/SUB, from the send max", L[zmq].max, "us",
                c == 8 && stream.everyMs ? "< 10 ms" : "");
            std::snprintf(figure, sizeof figure, "%s, %d client%s, taken by pump timer", name, c, s);
            Row(figure, g_rate[std::string(stream.key) + "pacedtimer/" + pk], "records sent to each client",
                static_cast<double>(L[road].n) / c, "", "0");
            std::snprintf(figure, sizeof figure, "%s, %d client%s, records lost", name, c, s);
            Row(figure, g_rate[std::string(stream.key) + "pacedlost/" + pk], "ZeroMQ PUB/SUB, records lost",
                g_rate[std::string("zmq") + stream.key + "pacedlost/" + pk], "", "0 lost");
        }
        std::snprintf(figure, sizeof figure, "window client CPU per record, %d client%s", c, s);
        Row(figure, g_rate["cpu/window/receiver/" + k], "ZeroMQ subscriber CPU per record",
            g_rate["cpu/zmq/receiver/" + k], "us", "");
        std::snprintf(figure, sizeof figure, "server CPU per record, %d client%s", c, s);
        Row(figure, g_rate["cpu/road/sender/" + k], "ZeroMQ publisher CPU per record",
            g_rate["cpu/zmq/sender/" + k], "us", "");
        std::snprintf(figure, sizeof figure, "test host CPU per record, %d client%s", c, s);
        Row(figure, g_rate["cpu/road/upstream/" + k], "ZeroMQ publisher CPU per record",
            g_rate["cpu/zmq/sender/" + k], "us", "");
        std::snprintf(figure, sizeof figure, "client CPU per record, %d client%s", c, s);
        Row(figure, g_rate["cpu/road/receiver/" + k], "ZeroMQ subscriber CPU per record",
            g_rate["cpu/zmq/receiver/" + k], "us", "");
        std::snprintf(figure, sizeof figure, "raw writer CPU per record, %d client%s", c, s);
        Row(figure, g_rate["cpu/raw/sender/" + k], "ZeroMQ publisher CPU per record",
            g_rate["cpu/zmq/sender/" + k], "us", "");
        std::snprintf(figure, sizeof figure, "raw reader CPU per record, %d client%s", c, s);
        Row(figure, g_rate["cpu/raw/receiver/" + k], "ZeroMQ subscriber CPU per record",
            g_rate["cpu/zmq/receiver/" + k], "us", "");
    }
    Row("hostsim processor time per round trip", g_rate["cpu/host"], "round trip p50", L["road"].p50, "us",
        "");
    Row("server processor time per round trip", g_rate["cpu/server"], "round trip p50", L["road"].p50, "us",
        "");
    Row("server processor time per round trip", g_rate["cpu/server"], "raw chain's relay, per round trip",
        g_rate["cpu/relay"], "us", "");
    Row("server processor time per round trip", g_rate["cpu/server"], "answering chain's relay, per trip",
        g_rate["cpu/ackrelay"], "us", "");
    Row("hostsim processor time per round trip", g_rate["cpu/host"], "answering chain's echo, per trip",
        g_rate["cpu/echo"], "us", "");
    Row("client thread processor time per round trip", g_rate["cpu/client"],
        "answering chain's client, per trip", g_rate["cpu/ackclient"], "us", "");
    std::printf("  (a latency of %d us stands for that much or more)\n", kBuckets * kBucketUs);
    // Where the time of the slowest 1 % of each paced run's records went (from the send), the
    // mean of each part over those records.
    std::printf("\n  slowest 1 %% of the paced records, mean us per record (from the send):\n");
    std::printf("  %-34s %8s %8s", "road, rate/clients", "records", "total");
    for (const char* name : kPartNames)
        std::printf(" %19s", name);
    std::printf("\n");
    const auto slowest = [](const std::string& road, int rate) {
        for (int c : {1, 4, 8}) {
            const std::string key = std::to_string(rate) + "/" + std::to_string(c);
            const SlowParts& parts = g_parts[road + key];
            if (parts.count == 0) continue;
            const double n = static_cast<double>(parts.count);
            double total = 0;
            for (double us : parts.us)
                total += us / n;
            std::printf("  %-34s %8llu %8.0f",
                        ((road.empty()       ? "road "
                          : road == "window" ? "window road "
                                             : "road " + road + " ") +
                         key)
                            .c_str(),
                        static_cast<unsigned long long>(parts.count), total);
            for (double us : parts.us)
                std::printf(" %10.0f (%5.1f%%)", us / n, total > 0 ? 100.0 * us / n / total : 0.0);
            std::printf("\n");
        }
    };
    for (const char* road : {"", "window"})
        for (int rate : {kPaceLowRate, kPaceRate})
            slowest(road, rate);
    for (const PublishedStream& stream : kPublished)
        slowest(stream.key, stream.records);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--raw") == 0) return RawChild(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--echo") == 0) return Echoer(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--subscriber") == 0)
        return Subscriber(argc, argv, std::atoi(argv[2]), false);
    if (argc == 3 && std::strcmp(argv[1], "--window-subscriber") == 0)
        return Subscriber(argc, argv, std::atoi(argv[2]), true);
    if (argc == 2 && std::strcmp(argv[1], "--pointer") == 0) return PointerMover(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--zmq-pub") == 0) return ZmqPublisher();
    if (argc == 3 && std::strcmp(argv[1], "--zmq-sub") == 0) return ZmqSubscriber(std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--rawfan-reader") == 0) return RawFanReader(std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--rawfan-writer") == 0) return RawFanWriter(std::atoi(argv[2]));
    // The parent only makes the temporary world and removes it when the run has ended. The
    // world goes on tmpfs when it can, as a session's runtime folder does: the client queues are
    // shared mappings of files there, which a disk-backed folder would write back.
    if (std::getenv(kMarker) == nullptr && std::getenv("TMPDIR") == nullptr &&
        std::filesystem::is_directory("/dev/shm"))
        setenv("TMPDIR", "/dev/shm", 1);
    if (const int rc = wexe2e::RunIsolated(argv, kMarker); rc >= 0) return rc;
    QCoreApplication app(argc, argv);
    pal::CoInitialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The window road's display, made before any thread of this program.
    PrivateDisplay display;
    const bool ownDisplay = display.Start();
    const std::string loadBefore = LoadAverage();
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
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("\n  load average (1 min): %s at the start, %s at the end; the window road on %s\n",
                loadBefore.c_str(), LoadAverage().c_str(),
                ownDisplay ? ("a private X server, " + display.Name()).c_str()
                           : (platform != nullptr ? platform : "the default display"));
    return 0;
}
