// The main program's start as the user meets it: in a private world (its own registry, session
// and installation) the loopback host and the download server run, the real launcher signs a
// user on through the real PC server and starts the real main program, which joins the session
// handed over to it and shows its frame. Each program marks its steps in a step trace
// ($QB_STEP_TRACE, one line per step with the machine's monotonic clock); the table gives, for
// each step, its time from the launch of the main program (and, for the launcher's steps, from
// LOGIN), as the median of the runs with the fastest and slowest beside it.
//
// Beside them, the baseline: a bare Qt program (this one, in its child mode) that makes its
// application and one window and ends at that window's first paint, from its launch.
//
// Two installations are measured: one whose start page is a web page (the page engine starts
// with it) and one whose start page is a plain screen. Once the frame is up, the current-price tab
// screen opens from the screen menu, timed from the menu command to its first paint, beside a bare
// Qt window made, shown and painted in its running program. The load average of the machine is
// printed before and after, since the figures follow it.
//
//   qbmain_start_bench [RUNS]    (default 5, after one run that warms the caches)

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_world.h"
#include "pal/debug.h"
#include "pal/file_util.h"
#include "pal/message.h"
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
using paltest::PumpUntil;
using namespace qbbench;

constexpr char kMarker[] = "QBMAIN_START_BENCH_WORLD";

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Mark {
    std::int64_t us = 0;
    int pid = 0;
    std::string step;
};

std::vector<Mark> ReadTrace(const std::string& path) {
    std::vector<Mark> marks;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Mark m;
        if (!(fields >> m.us >> m.pid)) continue;
        std::getline(fields >> std::ws, m.step);
        marks.push_back(m);
    }
    return marks;
}

// The first mark of a step.
const Mark* Find(const std::vector<Mark>& marks, const std::string& step) {
    for (const Mark& m : marks)
        if (m.step == step) return &m;
    return nullptr;
}

// What one installation measures: the steps of the launch road by their time from the launch of
// the main program, and the launcher's by their time from LOGIN.
struct Steps {
    std::map<std::string, std::vector<double>> from_launch, from_login, from_menu;
    int failed = 0;
};

const char* const kLaunchSteps[][2] = {
    {"QBMain main", "process start and library loads (main entered)"},
    {"QBMain application", "Qt application made"},
    {"QBMain launch key taken", "launch key read and emptied"},
    {"QBMain connected", "session joined at the PC server"},
    {"QBMain session joined", "connection wait done (its check runs 100 ms after it opens)"},
    {"QBMain signed on", "preferences, usage trace, sign-on and clock check"},
    {"QBMain frame loading", "screen list and system objects"},
    {"QBMain frame registered", "frame made: windows registered, subscriptions, tickers"},
    {"QBMain settings transferred", "user settings transferred"},
    {"QBMain frame shown", "frame shown (32752)"},
    {"QBMain started", "start-up sequence done"},
    {"QBMain first paint", "FIRST PAINT of the frame"},
    {"QBMain start page opening", "start page opening"},
    {"web view engine loading", "page engine loading"},
    {"web view engine loaded", "page engine loaded"},
    {"web view made", "web view made"},
    {"QBMain start page open", "start page open"},
    {"web page loaded", "start page's web page loaded"},
};

// The baseline's child: the application and a window of the main frame's size; the first paint
// is marked and ends it.
class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (painted_) return;
        painted_ = true;
        pal::TraceStep("bare first paint");
        QApplication::quit();
    }

private:
    bool painted_ = false;
};

int BareChild(int argc, char** argv) {
    QApplication app(argc, argv);
    pal::TraceStep("bare application");
    BareWindow window;
    window.resize(1400, 860);
    window.show();
    return QApplication::exec();
}

// One launch of the baseline; its time to the first paint in ms, or a negative value.
// With `window`, the time from its application to the first paint of its window (the window made,
// shown and painted), the baseline of a screen opened in a running program.
double BareRun(const std::string& self, const std::string& trace, double* window = nullptr) {
    std::error_code ec;
    fs::remove(trace, ec);
    pal::TraceStep("bare launch");
    const pal::DWORD child = pal::Process::Spawn(self, {"--bare-window"}, {});
    if (child == 0 || pal::Process::Wait(child, 60000) != pal::WAIT_OBJECT_0) return -1;
    const std::vector<Mark> marks = ReadTrace(trace);
    const Mark* launch = Find(marks, "bare launch");
    const Mark* application = Find(marks, "bare application");
    const Mark* paint = Find(marks, "bare first paint");
    if (launch == nullptr || paint == nullptr) return -1;
    if (window != nullptr && application != nullptr)
        *window = static_cast<double>(paint->us - application->us) / 1000.0;
    return static_cast<double>(paint->us - launch->us) / 1000.0;
}

const char* const kMenuSteps[][2] = {
    {"zelTab current table painted", "FIRST PAINT of the current-price tab screen"},
};

const char* const kLoginSteps[][2] = {
    {"QBStarter registration", "COM registration started (after the update check)"},
    {"QBStarter registered", "COM registration seen done"},
    {"QBStarter sign-on", "sign-on sent"},
    {"QBStarter signed on", "signed on"},
    {"QBStarter main program starting", "main program launched"},
    {"QBMain first paint", "FIRST PAINT of the main frame"},
};

class Installation {
public:
    Installation(const std::string& root, const std::string& start_screen, bool web, int host_port,
                 int http_port)
        : web_(web) {
        trade_ = root + "/trade";
        WriteInstallation(QBMAIN_BENCH_TRADE_DIR, trade_, start_screen, host_port, http_port);
    }

    // One start: the launcher signs on and launches the main program; the run ends once the frame
    // is painted and the start page is open (and its page loaded); then the programs end.
    bool Run(const std::string& trace, Steps* steps) {
        std::error_code ec;
        fs::remove(trace, ec);
        pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path", trade_);
        const std::string password = pal::RuntimeDir() + "/bench.pwd";
        Write(password, "secret1");
        ::chmod(password.c_str(), 0600);
        pal::SpawnOptions options;
        options.working_dir = trade_;
        const pal::DWORD launcher = pal::Process::Spawn(
            trade_ + "/QBStarter", {"/id:user1", "/pwdfile:" + password, "/autostart"}, options);
        if (launcher == 0) return false;
        const auto has = [&](const char* step) { return Find(ReadTrace(trace), step) != nullptr; };
        const bool up = PumpUntil(
            [&] {
                return has("QBMain first paint") && has("QBMain start page open") &&
                       (!web_ || has("web page loaded"));
            },
            180s);
        // Then the tab screen from the screen menu, as the menu's command reaches the frame.
        bool opened = false;
        if (up) {
            const pal::HWND frame = pal::FindWindow(nullptr, "Quillbarrow");
            pal::PostMessage(frame, 0x0117, 0, 0);      // WM_INITMENUPOPUP
            pal::PostMessage(frame, 0x0111, 13001, 0);  // WM_COMMAND
            opened = PumpUntil([&] { return has("zelTab current table painted"); }, 30s);
        }
        const std::vector<Mark> marks = ReadTrace(trace);
        // The programs of this run end: the launcher by itself once the main program has joined,
        // then the main program on its session-end road, and the PC server after it.
        if (pal::Process::Wait(launcher, 60000) != pal::WAIT_OBJECT_0) {
            pal::Process::Kill(launcher);
            pal::Process::Wait(launcher, 5000);
        }
        for (pid_t pid : ProcessesOf(trade_ + "/QBStarter"))
            End(pid, 10s);  // a launcher that stayed (with a message after a failed start)
        for (pid_t pid : ProcessesOf(trade_ + "/QBMain"))
            End(pid, 60s);
        const std::string server = trade_ + "/QBWexServer";
        PumpUntil([&] { return ProcessesOf(server).empty(); }, 30s);
        for (pid_t pid : ProcessesOf(server))
            End(pid, 10s);
        if (!up) {
            std::fprintf(stderr, "a start did not finish; its steps:\n");
            for (const Mark& m : marks)
                std::fprintf(stderr, "  %lld %d %s\n", static_cast<long long>(m.us), m.pid, m.step.c_str());
            ++steps->failed;
            return false;
        }
        const Mark* launch = Find(marks, "QBStarter main program starting");
        const Mark* login = Find(marks, "QBStarter LOGIN");
        for (const auto& [step, label] : kLaunchSteps)
            if (const Mark* m = Find(marks, step); m != nullptr && launch != nullptr)
                steps->from_launch[step].push_back(static_cast<double>(m->us - launch->us) / 1000.0);
        for (const auto& [step, label] : kLoginSteps)
            if (const Mark* m = Find(marks, step); m != nullptr && login != nullptr)
                steps->from_login[step].push_back(static_cast<double>(m->us - login->us) / 1000.0);
        const Mark* command = Find(marks, "QBMain menu command");
        for (const auto& [step, label] : kMenuSteps)
            if (const Mark* m = Find(marks, step); m != nullptr && command != nullptr && opened)
                steps->from_menu[step].push_back(static_cast<double>(m->us - command->us) / 1000.0);
        return true;
    }

private:
    std::string trade_;
    bool web_;
};

struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    Spread s;
    if (values.empty()) return s;
    const std::size_t n = values.size();
    s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.low = values.front();
    s.high = values.back();
    return s;
}

// One row per step that was seen: the median of the runs, the fastest and the slowest, and the
// first start (the one that found the caches cold).
void PrintTable(const char* title, const char* origin, const char* const (*rows)[2], std::size_t count,
                const std::map<std::string, std::vector<double>>& values,
                const std::map<std::string, std::vector<double>>& first) {
    std::printf("\n%s\n", title);
    std::printf("| step | ms from %s, median | fastest | slowest | first start |\n|---|---|---|---|---|\n",
                origin);
    for (std::size_t i = 0; i < count; ++i) {
        const auto it = values.find(rows[i][0]);
        if (it == values.end() || it->second.empty()) continue;
        const Spread s = SpreadOf(it->second);
        const auto cold = first.find(rows[i][0]);
        char first_text[32] = "-";
        if (cold != first.end() && !cold->second.empty())
            std::snprintf(first_text, sizeof first_text, "%.0f", cold->second.front());
        std::printf("| %s | %.0f | %.0f | %.0f | %s |\n", rows[i][1], s.median, s.low, s.high, first_text);
    }
}

int Bench(const std::string& self, int runs) {
    const std::string built = QBMAIN_BENCH_TRADE_DIR;
    const pal::PrivateTempFolder folder("qbmain-start-bench-", fs::temp_directory_path().string());
    const std::string root = folder.Path();
    if (root.empty()) {
        std::fprintf(stderr, "no temporary folder can be made\n");
        return 1;
    }
    // The PC server once, for both installations (they share the world's COM registration).
    wexe2e::StageServer(root + "/web", built + "/QBWexServer");
    wexe2e::StageServer(root + "/plain", built + "/QBWexServer");

    const std::string fixtures = root + "/fixtures";
    fs::copy(QBMAIN_BENCH_FIXTURES, fixtures,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    wexe2e::HostSim host(built + "/hostsim", fixtures, root + "/web/trade/System Data/HostKey.pem",
                         {"--key-bits", "1024", "--idle-ms", "0", "--key", fixtures + "/host_key.pem"});
    if (host.Port() <= 0) {
        std::fprintf(stderr, "the loopback host did not start\n");
        return 1;
    }
    Copy(root + "/web/trade/System Data/HostKey.pem", root + "/plain/trade/System Data/HostKey.pem");
    const std::string www = root + "/www";
    fs::create_directories(www);
    Write(www + "/master_e.dat", "master_1.dat");
    Write(www + "/master_1.dat", "");
    Write(www + "/announcement", "<html><body>Notice</body></html>");
    Write(www + "/start.html",
          "<html><head><title>Start</title></head><body><h1>Quillbarrow</h1><p>Market news and notices."
          "</p></body></html>");
    paltest::HttpTestServer http(www, root + "/requests.log");
    if (!http.Start()) {
        std::fprintf(stderr, "the download server did not start\n");
        return 1;
    }
    setenv("QB_WEB_START_PAGE_URL",
           ("http://127.0.0.1:" + std::to_string(http.port()) + "/start.html").c_str(), 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
    setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
    const std::string trace = root + "/steps.txt";
    setenv("QB_STEP_TRACE", trace.c_str(), 1);

    struct Case {
        const char* name;
        bool web;
        std::string screen;
        std::unique_ptr<Installation> installation;
        Steps steps;
        Steps first;
    };
    std::vector<Case> cases;
    cases.push_back({"start page with a web page", true, QBMAIN_BENCH_WEB_START_PAGE, nullptr, {}, {}});
    cases.push_back({"start page without a web page", false, QBMAIN_BENCH_PLAIN_START_PAGE, nullptr, {}, {}});
    for (Case& c : cases)
        c.installation = std::make_unique<Installation>(root + (c.web ? "/web" : "/plain"), c.screen, c.web,
                                                        host.Port(), http.port());

    const std::string load_before = LoadAverage();
    std::printf(
        "main program start: %d runs of each installation after a first start that finds the caches "
        "cold; load average (1, 5, 15 min) before: %s\n",
        runs, load_before.c_str());
    std::fflush(stdout);
    for (Case& c : cases)
        c.installation->Run(trace, &c.first);
    std::vector<double> bare, bare_window;
    BareRun(self, trace);  // the first finds the caches cold
    for (int run = 0; run < runs; ++run) {
        for (Case& c : cases) {
            c.installation->Run(trace, &c.steps);
            std::printf(".");
            std::fflush(stdout);
        }
        double window = -1;
        if (const double ms = BareRun(self, trace, &window); ms >= 0) bare.push_back(ms);
        if (window >= 0) bare_window.push_back(window);
    }
    std::printf("\nload average after: %s\n", LoadAverage().c_str());
    const Spread base = SpreadOf(bare);
    std::printf(
        "\nbaseline: a bare Qt program, launch to the first paint of its window: %.0f ms (%.0f-%.0f)\n",
        base.median, base.low, base.high);
    int failed = 0;
    for (Case& c : cases) {
        const std::string title = std::string("QBMain, ") + c.name + ": from its launch by the launcher";
        PrintTable(title.c_str(), "launch", kLaunchSteps, std::size(kLaunchSteps), c.steps.from_launch,
                   c.first.from_launch);
        const std::string login = std::string("QBStarter to the main frame, ") + c.name + ": from LOGIN";
        PrintTable(login.c_str(), "LOGIN", kLoginSteps, std::size(kLoginSteps), c.steps.from_login,
                   c.first.from_login);
        if (const auto it = c.steps.from_launch.find("QBMain first paint");
            it != c.steps.from_launch.end() && !it->second.empty() && base.median > 0)
            std::printf("launch to first paint against the bare Qt program: %.2f\n",
                        SpreadOf(it->second).median / base.median);
        const std::string menu = std::string("QBMain, ") + c.name + ": a tab screen from the screen menu";
        PrintTable(menu.c_str(), "menu command", kMenuSteps, std::size(kMenuSteps), c.steps.from_menu,
                   c.first.from_menu);
        if (const auto it = c.steps.from_menu.find("zelTab current table painted");
            it != c.steps.from_menu.end() && !it->second.empty() && !bare_window.empty()) {
            const Spread window = SpreadOf(bare_window);
            std::printf(
                "baseline: a bare Qt window made, shown and painted in its running program: %.0f ms "
                "(%.0f-%.0f); ratio %.2f\n",
                window.median, window.low, window.high, SpreadOf(it->second).median / window.median);
        }
        if (c.steps.failed + c.first.failed != 0)
            std::printf("(%d starts did not finish)\n", c.steps.failed + c.first.failed);
        failed += c.steps.failed + c.first.failed;
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: qbmain_start_bench [RUNS]\n");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) return BareChild(argc, argv);
    if (const int rc = wexe2e::RunIsolated(argv, kMarker); rc >= 0) return rc;
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    return Bench(fs::read_symlink("/proc/self/exe").string(), runs);
}
