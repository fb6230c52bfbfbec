// The main program over a working day's stretch: in a private world (its own registry, session and
// installation) the real launcher signs a user on through the real PC server against the loopback
// host, the main program comes up, and the host publishes a trade of every stock of the demo's
// market each 1.5 s to its tickers for the whole run. Every minute the run notes whether the main program is
// alive, its resident memory and its open descriptors (/proc/PID/fd: all of them, and those that are files);
// at the end it prints the first and last figures and whether they stayed flat once the program had warmed
// up. The usage trace's timers fire at 15 and 25 minutes, so a run of 30 minutes passes through them.
//
//   qbmain_soak [MINUTES]    (default 30; fractions allowed, e.g. 0.5)
//
// The exit code is 0 when the main program lived through the run and its figures stayed flat.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_world.h"
#include "market_fixtures.h"
#include "pal/debug.h"
#include "pal/end_signals.h"
#include "pal/file_util.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/session.h"
#include "pal/sync.h"
#include "paltest/net_peers.h"
#include "paltest/recorder.h"
#include "wexe2e/local_host.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace qbbench;
using paltest::PumpUntil;

constexpr char kMarker[] = "QBMAIN_SOAK_WORLD";
bool ending = false;  // set by an ending signal, on the main thread

struct Figures {
    bool alive = false;
    long rss_kb = 0;
    int threads = 0;
    int descriptors = 0;
    int files = 0;  // descriptors of regular files
};

Figures Measure(pid_t pid) {
    Figures f;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream status(proc + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("State:", 0) == 0) f.alive = line.find("Z (zombie)") == std::string::npos;
        if (line.rfind("VmRSS:", 0) == 0) f.rss_kb = std::atol(line.c_str() + 6);
        if (line.rfind("Threads:", 0) == 0) f.threads = std::atoi(line.c_str() + 8);
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(proc + "/fd", ec)) {
        ++f.descriptors;
        std::error_code link_ec;
        const fs::path target = fs::read_symlink(entry.path(), link_ec);
        if (!link_ec && !target.empty() && target.string().front() == '/') ++f.files;
    }
    return f;
}

void Print(const char* when, double minutes, const Figures& f) {
    std::printf("%-6s %7.1f min  alive %-3s  RSS %7ld KiB  threads %3d  descriptors %4d  files %3d\n", when,
                minutes, f.alive ? "yes" : "NO", f.rss_kb, f.threads, f.descriptors, f.files);
    std::fflush(stdout);
}

int Soak(double minutes) {
    const std::string built = QBMAIN_SOAK_TRADE_DIR;
    const pal::PrivateTempFolder folder("qbmain-soak-", fs::temp_directory_path().string());
    const std::string root = folder.Path();
    if (root.empty()) {
        std::fprintf(stderr, "no temporary folder can be made\n");
        return 1;
    }
    wexe2e::StageServer(root, built + "/QBWexServer");
    // The libraries are copied, not linked: a build during a long run leaves the programs of the
    // run as they started.
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(root + "/trade", ec))
            if (entry.is_symlink()) {
                const fs::path target = fs::read_symlink(entry.path());
                Copy(target.string(), entry.path().string());
            }
    }
    const std::string fixtures = root + "/fixtures";
    fs::copy(QBMAIN_SOAK_FIXTURES, fixtures,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    qbdemo::WriteMarketFixtures(fixtures);
    wexe2e::HostSim host(
        built + "/hostsim", fixtures, root + "/trade/System Data/HostKey.pem",
        {"--key-bits", "1024", "--idle-ms", "0", "--quiet-requests", "--key", fixtures + "/host_key.pem"});
    if (host.Port() <= 0) {
        std::fprintf(stderr, "the loopback host did not start\n");
        return 1;
    }
    const std::string www = root + "/www";
    Write(www + "/master_e.dat", "master_1.dat");
    Write(www + "/master_1.dat", "");
    Write(www + "/announcement", "<html><body>Notice</body></html>");
    paltest::HttpTestServer http(www, root + "/requests.log");
    if (!http.Start()) {
        std::fprintf(stderr, "the download server did not start\n");
        return 1;
    }
    const std::string trade = root + "/trade";
    WriteInstallation(built, trade, QBMAIN_SOAK_START_PAGE, host.Port(), http.port());
    qbdemo::WriteCodeMaster(trade + "/System Data");
    setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
    setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
    const std::string trace = root + "/steps.txt";
    setenv("QB_STEP_TRACE", trace.c_str(), 1);
    // The main program's debug lines: its tickers note every stock publication they take.
    const std::string debug = root + "/debug.txt";
    setenv("QB_DEBUG_OUTPUT", debug.c_str(), 1);
    const auto ticker_updates = [&debug] {
        std::ifstream in(debug);
        std::string line;
        long count = 0;
        while (std::getline(in, line))
            if (line.find("Quillbarrow ticker stcr ") != std::string::npos) ++count;
        return count;
    };

    pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path", trade);
    const std::string password = pal::RuntimeDir() + "/soak.pwd";
    Write(password, "secret1");
    ::chmod(password.c_str(), 0600);
    pal::SpawnOptions options;
    options.working_dir = trade;
    const pal::DWORD launcher = pal::Process::Spawn(
        trade + "/QBStarter", {"/id:user1", "/pwdfile:" + password, "/autostart"}, options);
    if (launcher == 0) {
        std::fprintf(stderr, "the launcher did not start\n");
        return 1;
    }
    const auto traced = [&](const char* step) {
        std::ifstream in(trace);
        std::string line;
        while (std::getline(in, line))
            if (line.find(step) != std::string::npos) return true;
        return false;
    };
    const std::string program = trade + "/QBMain";
    pid_t pid = 0;
    const bool up = PumpUntil(
        [&] {
            const std::vector<pid_t> found = ProcessesOf(program);
            if (!found.empty()) pid = found.front();
            return pid != 0 && traced("QBMain start page open");
        },
        180s);
    int rc = 0;
    if (!up) {
        std::fprintf(stderr, "the main program did not come up; its host said:\n%s\n", host.Out().c_str());
        rc = 1;
    } else {
        // Settle: the start page and the first subscriptions.
        PumpUntil([] { return false; }, 5s);
        // Each stock's stream is a trade every 1.5 s in a round that the host plays again for as
        // long as it runs: one stream a stock.
        for (const qbdemo::DemoStock& s : qbdemo::DemoStocks())
            host.Command("publish " + qbdemo::TradeSubject(s));
        std::printf("main program %d signed on; soak of %.1f min under the host's publications\n",
                    static_cast<int>(pid), minutes);
        const Figures first = Measure(pid);
        Print("start", 0, first);
        const auto start = std::chrono::steady_clock::now();
        const auto length = std::chrono::duration<double, std::ratio<60>>(minutes);
        auto next_note = start + 1min;
        // The tickers fill and the caches warm in the first minutes: flatness is judged from the
        // figures after 2 minutes (a fifth of a shorter run) to the end.
        const auto warm = std::min<std::chrono::steady_clock::duration>(
            2min, std::chrono::duration_cast<std::chrono::steady_clock::duration>(length / 5));
        Figures last = first;
        Figures warmed;
        bool have_warmed = false;
        bool died = false;
        while (!ending && std::chrono::steady_clock::now() - start < length) {
            PumpUntil([&] { return ending; }, 1s);
            last = Measure(pid);
            if (!last.alive || Gone(pid)) {
                died = true;
                break;
            }
            if (!have_warmed && std::chrono::steady_clock::now() - start >= warm) {
                warmed = last;
                have_warmed = true;
                Print("warm",
                      std::chrono::duration<double, std::ratio<60>>(std::chrono::steady_clock::now() - start)
                          .count(),
                      warmed);
            }
            if (std::chrono::steady_clock::now() >= next_note) {
                std::printf("ticker updates so far: %ld\n", ticker_updates());
                Print("",
                      std::chrono::duration<double, std::ratio<60>>(std::chrono::steady_clock::now() - start)
                          .count(),
                      last);
                next_note += 1min;
            }
        }
        const double ran =
            std::chrono::duration<double, std::ratio<60>>(std::chrono::steady_clock::now() - start).count();
        if (died) {
            std::printf("THE MAIN PROGRAM ENDED after %.1f min\n", ran);
            rc = 1;
        } else {
            Print("end", ran, last);
            const long updates = ticker_updates();
            std::printf("ticker updates taken by the main program: %ld\n", updates);
            if (updates == 0) rc = 1;
            if (!have_warmed) warmed = first;
            std::printf("from the start: RSS %+ld KiB, descriptors %+d, files %+d\n",
                        last.rss_kb - first.rss_kb, last.descriptors - first.descriptors,
                        last.files - first.files);
            // Flat: memory within 5 % (at least 8 MiB) of the warmed figure, descriptors within a few.
            const long grown = last.rss_kb - warmed.rss_kb;
            const bool memory_flat = grown <= std::max(warmed.rss_kb / 20, 8L * 1024);
            const bool descriptors_flat = last.descriptors - warmed.descriptors <= 4;
            const bool files_flat = last.files - warmed.files <= 2;
            std::printf("once warm: RSS %+ld KiB (%s), descriptors %+d (%s), files %+d (%s)\n", grown,
                        memory_flat ? "flat" : "GROWING", last.descriptors - warmed.descriptors,
                        descriptors_flat ? "flat" : "GROWING", last.files - warmed.files,
                        files_flat ? "flat" : "GROWING");
            if (!memory_flat || !descriptors_flat || !files_flat) rc = 1;
        }
    }
    // The programs end: the launcher by itself once the main program has joined, then the main
    // program on its session-end road, and the PC server after it.
    if (pal::Process::Wait(launcher, 30000) != pal::WAIT_OBJECT_0) {
        pal::Process::Kill(launcher);
        pal::Process::Wait(launcher, 5000);
    }
    for (pid_t p : ProcessesOf(trade + "/QBStarter"))
        End(p, 10s);
    for (pid_t p : ProcessesOf(program))
        End(p, 60s);
    const std::string server = trade + "/QBWexServer";
    PumpUntil([&] { return ProcessesOf(server).empty(); }, 30s);
    for (pid_t p : ProcessesOf(server))
        End(p, 10s);
    // What the main program's log folder holds (a crash report would be there).
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(trade + "/System/log", ec))
        if (entry.path().filename().string().find("crash") != std::string::npos)
            std::printf("crash report: %s\n", entry.path().filename().c_str());
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: qbmain_soak [MINUTES]   (default 30)\n");
        return 0;
    }
    if (const int rc = wexe2e::RunIsolated(argv, kMarker); rc >= 0) return rc;
    QCoreApplication app(argc, argv);
    // An ending signal (passed on by the isolated world's parent) cuts the run short; the programs
    // of the run still end in order.
    pal::CloseOnEndSignals([](int) { ending = true; });
    const double minutes = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 30.0;
    return Soak(minutes);
}
