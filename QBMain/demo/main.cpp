// qbmain_demo: the system on one machine. In a private world (its own registry, session and
// temporary installation with a code master, the demo's screens and their host fixtures) it
// starts the local host and the local download server, has the launcher sign the demo user on,
// and walks the trading road from the screen menu: the financial chart, whose click picks the
// symbol, the current-price tab screen, the order status, the composite screen and the order
// screen, where it types a buy order and confirms it with a PIN in the order confirmation; the
// host takes the order, and the demo follows it in the unmatched and, once the host has filled it,
// the matched orders. A picture of each step goes to the output folder (first argument, default
// "./demo-pictures"), its path is printed, and "pictures.txt" there lists each picture with its size and the
// screens open. Without a display everything runs offscreen and the demo ends once the pictures are taken;
// with one the same road runs in front of the user, and the demo ends when the user has closed the program
// (after a change of sign-on, once neither the launcher nor a main program it started runs). A stop
// signal (SIGINT, SIGTERM, SIGHUP) ends the demo at once with every program it started.
// For as long as it runs, the host plays its tickers again and again, and its order desk takes the
// orders the user enters, changes and cancels (a batch cancel's PIN check among them) and tells the
// accounts; the main program's log stays in the output folder as "qbmain.log".

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content_builders.h"
#include "login_window.h"
#include "market_fixtures.h"
#include "pal/file_util.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/session.h"
#include "paltest/net_peers.h"
#include "paltest/recorder.h"
#include "starter_services.h"
#include "wexe2e/local_host.h"
#include "world.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The programs of the demo's session: the launcher (and the update tools it runs first) and the
// main program it starts. A change of sign-on ends the main program once it has started the
// launcher again, which starts the next main program.
constexpr const char* kSessionPrograms[] = {"QBMain", "QBStarter", "FetchUpdate", "FetchPendUpdate"};

// A stop signal (SIGINT, SIGTERM, SIGHUP) ends every wait of the demo at once; the demo then ends
// with the programs it started.
wexe2e::StopWatch* g_stop = nullptr;

bool Stopped() {
    return g_stop != nullptr && g_stop->Signal() != 0;
}

// Runs the event loop until `done` or the time is up (false), or the demo is stopped (false).
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return paltest::PumpUntil([&] { return Stopped() || done(); }, limit) && !Stopped();
}

// The first program of the demo's session that runs, 0 when none does.
pal::DWORD SessionProgram() {
    for (const char* name : kSessionPrograms)
        if (const pal::DWORD pid = qbstarter::FirstProcessByName(name)) return pid;
    return 0;
}

constexpr char kMarker[] = "QBMAIN_DEMO_WORLD";
using qbdemo::kComposite, qbdemo::kCurrentPriceScreen, qbdemo::kMatchedScreen, qbdemo::kOrderStatusScreen,
    qbdemo::kUnmatchedScreen, qbdemo::MenuCommand, qbdemo::StageWorld;

// Runs the event loop (the local host's output is read on it) for as long as the launcher or a
// main program of the demo's session runs, or until the demo is stopped; the loop sleeps until the
// program it waits for has ended, and then waits for the next one (after a change of sign-on the
// launcher, then the main program it starts).
void WaitForTheSession(wexe2e::StopWatch& stop) {
    while (!Stopped()) {
        const pal::DWORD pid = SessionProgram();
        if (pid == 0) return;
        QEventLoop loop;
        std::atomic<bool> stopping{false};
        stop.OnStop([&loop] { loop.quit(); });
        std::thread waiter([&loop, &stopping, pid] {
            while (!stopping && pal::Process::Wait(pid, 1000) != pal::WAIT_OBJECT_0) {
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        if (!Stopped()) loop.exec();
        stopping = true;
        waiter.join();
        stop.OnStop({});
    }
}

// The main program's crash reports in its log folder are copied into the picture folder before
// the demo's world, and the log folder with it, is removed; each copy's path is printed. The
// number of reports.
int KeepCrashReports(const std::string& log_folder, const std::string& out) {
    int kept = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(log_folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("QBMain_crash_", 0) != 0 || e.path().extension() != ".txt") continue;
        const std::string path = out + "/" + name;
        std::error_code failed;
        fs::copy_file(e.path(), path, fs::copy_options::overwrite_existing, failed);
        if (failed)  // the report goes with the world: its text is shown here instead
            std::fprintf(stderr, "qbmain_demo: the main program crashed; its report:\n%s\n",
                         qbdemo::ReadFile(e.path().string()).c_str());
        else
            std::fprintf(stderr, "qbmain_demo: the main program crashed; its report: %s\n", path.c_str());
        ++kept;
    }
    return kept;
}

// Starts the trades of every stock and the index values (the tickers and the open screens take
// what they subscribed to).
void Publish(wexe2e::HostSim& host) {
    for (const qbdemo::DemoStock& s : qbdemo::DemoStocks())
        host.Command("publish " + qbdemo::TradeSubject(s));
    host.Command("publish ixcr.KRX.0001.I");
}

// The windows a log line names after `text`: "<name> <handle>" pairs up to the end of the line
// (the last such line of the log).
std::map<std::string, pal::HWND> Handles(const std::string& log, const std::string& text) {
    std::map<std::string, pal::HWND> handles;
    const auto at = log.rfind(text);
    if (at == std::string::npos) return handles;
    std::istringstream line(log.substr(at + text.size(), log.find('\n', at) - at - text.size()));
    unsigned long window = 0;
    line >> window;
    handles["window"] = static_cast<pal::HWND>(window);
    for (std::string name; line >> name;) {
        if (!(line >> window)) break;
        handles[name] = static_cast<pal::HWND>(window);
    }
    return handles;
}

// A click of the left button in a window's top left corner.
void Click(pal::HWND window) {
    pal::PostMessage(window, 0x0201, 1, (5 << 16) | 5);  // WM_LBUTTONDOWN
    pal::PostMessage(window, 0x0202, 0, (5 << 16) | 5);  // WM_LBUTTONUP
}

// Keys typed into a window, a character at a time.
void Type(pal::HWND window, const std::string& text) {
    for (const char c : text)
        pal::PostMessage(window, 0x0102, static_cast<unsigned char>(c), 1);  // WM_CHAR
}

std::string LatestPng(const std::string& folder) {
    std::string latest;
    fs::file_time_type when{};
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".png" && e.file_size(ec) > 0 &&
            (latest.empty() || e.last_write_time() >= when)) {
            when = e.last_write_time();
            latest = e.path().string();
        }
    return latest;
}

// The start page: the market at a glance and the day's news lines. It is the broker's web page,
// served from the broker's server and shown in a browser view: its colours are the page's own
// and stay as they are when the user switches the program's colour look in the preferences, as
// with any page the browser view shows (the look colours the program's windows; nothing hands
// it to a page). This one is dark.
std::string StartPage() {
    std::string rows;
    for (const qbdemo::DemoStock& s : qbdemo::DemoStocks()) {
        if (rows.size() > 4000) break;
        const double change = 100.0 * (s.last - s.prev_close) / s.prev_close;
        char row[256];
        std::snprintf(row, sizeof row,
                      "<tr><td>%s</td><td>%s</td><td class=num>%.2f</td><td class=%s>%+.2f%%</td></tr>",
                      s.code, s.name, static_cast<double>(s.last), change >= 0 ? "up" : "down", change);
        rows += row;
    }
    return "<!DOCTYPE html><html><head><meta charset=utf-8><title>Quillbarrow</title><style>"
           "body{background:#12141c;color:#e6e8ef;font-family:sans-serif;margin:24px}"
           "h1{font-size:22px;margin:0 0 4px}h2{font-size:15px;color:#8fa3c8;margin:18px 0 6px}"
           "table{border-collapse:collapse;font-size:13px}td{padding:3px 12px;border-bottom:1px solid "
           "#262a38}"
           ".num{text-align:right}.up{color:#e8413c;text-align:right}.down{color:#3c8ee8;text-align:right}"
           "li{margin:3px 0;font-size:13px}</style></head><body><h1>Quillbarrow</h1>"
           "<div>Home trading on this machine: the local host and download server of the demo.</div>"
           "<h2>News</h2><ul>"
           "<li>09:02 삼성전자, 반도체 수출 호조에 장 초반 강세</li>"
           "<li>09:05 KOSPI opens higher as chip makers lead gains</li>"
           "<li>09:11 ตลาดหุ้นไทยเปิดบวก หุ้นกลุ่มพลังงานนำตลาด</li>"
           "<li>09:17 SK하이닉스, 고대역폭 메모리 공급 계약 발표</li>"
           "<li>09:24 SET index steady; banks mixed ahead of results</li>"
           "</ul><h2>Market</h2><table>" +
           rows + "</table></body></html>";
}

int Demo(const std::string& out) {
    wexe2e::StopWatch stop("qbmain_demo: ");
    g_stop = &stop;
    const std::string built = DEMO_TRADE_DIR;
    // A folder of a unique name that only this user can enter: it holds the staged programs, the
    // host's key, the fixtures and the logs.
    const pal::PrivateTempFolder folder("qbmain-demo-", QDir::tempPath().toStdString());
    const std::string root = folder.Path();
    if (root.empty()) {
        std::fprintf(stderr, "qbmain_demo: no temporary folder can be made\n");
        return 1;
    }
    StageWorld(root, {built, DEMO_FIXTURES, DEMO_SAMPLE_SCREEN, DEMO_WEB_START_PAGE});
    const std::string trade = root + "/trade";
    const std::string fixtures = root + "/fixtures";
    // The host keeps what each request carried, so that its order desk follows the orders the
    // user enters, changes and cancels; the desk removes each request's file once read.
    const std::string requests = root + "/requests";
    wexe2e::HostSim host(built + "/hostsim", fixtures, trade + "/System Data/HostKey.pem",
                         {"--idle-ms", "0", "--record-dir", requests});
    qbdemo::OrderDesk desk(host, fixtures, requests, true);
    QTimer desk_timer;
    QObject::connect(&desk_timer, &QTimer::timeout, [&desk] { desk.Poll(); });
    desk_timer.start(200);
    // However the demo ends (a stop signal among the ways), the programs it started in its world
    // end with it, before its host and download server.
    struct EndPrograms {
        ~EndPrograms() {
            for (const char* name : {"QBStarter", "FetchUpdate", "FetchPendUpdate", "QBMain", "QBWexServer"})
                while (const pal::DWORD pid = qbstarter::FirstProcessByName(name)) {
                    pal::Process::Kill(pid);
                    pal::Process::Wait(pid, 5000);
                }
        }
    } end_programs;
    if (host.Port() <= 0) {
        std::fprintf(stderr, "qbmain_demo: the local host did not start\n");
        return 1;
    }
    const std::string www = root + "/www";
    fs::create_directories(www);
    qbdemo::WriteFile(www + "/master_e.dat", "master_1.dat");
    qbdemo::WriteFile(www + "/master_1.dat", "");
    paltest::HttpTestServer http(www, root + "/requests.log");
    if (!http.Start()) {
        std::fprintf(stderr, "qbmain_demo: the local download server did not start\n");
        return 1;
    }
    qbdemo::WriteServerFiles(trade, host.Port(), http.port());
    qbdemo::WriteFile(www + "/announcement", "<html><body>Quillbarrow on this machine</body></html>");
    std::printf("qbmain_demo: local host on 127.0.0.1:%d, download server on 127.0.0.1:%d\n", host.Port(),
                http.port());

    // The start page the web start page opens, with the day's news lines.
    setenv("QB_WEB_START_PAGE_URL",
           ("http://127.0.0.1:" + std::to_string(http.port()) + "/ltdown/quillbarrow/start.html").c_str(), 1);
    qbdemo::WriteFile(www + "/start.html", StartPage());
    // The page engine refuses to start its sandbox for the super-user (a build machine's shell);
    // only then it runs without one.
    if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);

    // The main program's log is kept with the pictures, for the user to read after the log-out.
    fs::create_directories(out);
    const std::string log = out + "/qbmain.log";
    fs::remove(log);
    setenv("QB_DEBUG_OUTPUT", log.c_str(), 1);
    const auto saw = [&](const std::string& text) {
        return qbdemo::ReadFile(log).find(text) != std::string::npos;
    };
    // The first number the log shows after `text`, 0 when it shows none.
    const auto number_after = [&](const std::string& text) -> unsigned long {
        const std::string all = qbdemo::ReadFile(log);
        const auto at = all.find(text);
        return at == std::string::npos ? 0 : std::strtoul(all.c_str() + at + text.size(), nullptr, 10);
    };
    pal::SpawnOptions options;
    options.working_dir = trade;
    const bool has_display = std::getenv("QT_QPA_PLATFORM") == nullptr ||
                             std::string(std::getenv("QT_QPA_PLATFORM")) != "offscreen";
    // Offscreen, the programs' screen holds the whole frame (placed a little in from its corner),
    // so that a picture of the whole screen (the order confirmation over the frame) shows it all.
    if (!has_display) {
        qbdemo::WriteFile(root + "/screen.json",
                          R"({"screens": [{"name": "demo", "x": 0, "y": 0, "width": 1440, "height": 890, )"
                          R"("logicalDpi": 96, "logicalBpp": 32, "dpr": 1}]})");
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + root + "/screen.json").c_str(), 1);
    }

    fs::remove(out + "/pictures.txt");
    // The login window as the launcher shows it (offscreen: the launcher signs on by itself and
    // shows no window).
    if (!has_display) {
        int test_mode = 0;
        qbstarter::LaunchContext context;
        context.launcher_folder = trade;
        context.test_mode = &test_mode;
        auto login = std::make_unique<qbstarter::CQBStarter>(context);
        if (login->CreateDlg()) {
            login->ShowWindow(pal::SW_SHOW);
            PumpUntil([] { return false; }, 500ms);
            const std::string path = out + "/login_window.png";
            const QImage image = login->grab().toImage();
            if (image.save(QString::fromStdString(path))) {
                std::printf("login window: %s\n", path.c_str());
                std::ofstream(out + "/pictures.txt", std::ios::trunc)
                    << "login_window.png " << image.width() << 'x' << image.height() << " launcher\n";
            }
            login->DestroyWindow();
        }
    }

    const std::string password = pal::RuntimeDir() + "/demo.pwd";
    qbdemo::WriteFile(password, "demo1234");
    ::chmod(password.c_str(), 0600);
    const pal::DWORD launcher = pal::Process::Spawn(
        trade + "/QBStarter", {"/id:demo", "/pwdfile:" + password, "/autostart"}, options);
    if (launcher == 0) {
        std::fprintf(stderr, "qbmain_demo: the launcher did not start\n");
        return 1;
    }
    // The launcher is the demo's child: it is reaped once it has ended, so that it does not stay
    // behind for the whole session.
    QTimer reaper;
    QObject::connect(&reaper, &QTimer::timeout, [&reaper, launcher] {
        if (!pal::Process::IsAlive(launcher)) reaper.stop();
    });
    reaper.start(500);
    const std::string log_folder = trade + "/System/log";
    std::printf("qbmain_demo: the launcher signs the demo user on...\n");
    std::fflush(stdout);
    // The start ends once the settings' dialog over the frame (of the frame's own title) is gone.
    if (!PumpUntil([&] { return saw("Quillbarrow InitInstance 2") && host.Saw("subject=ixcr.*.*.*"); },
                   180s)) {
        if (Stopped()) return 128 + stop.Signal();
        std::fprintf(stderr, "qbmain_demo: the main program did not come up\n%s\n",
                     qbdemo::ReadFile(log).c_str());
        KeepCrashReports(log_folder, out);
        return 1;
    }
    Publish(host);
    if (!PumpUntil([&] { return saw("Quillbarrow ticker stcr 40"); }, 60s)) {
        if (Stopped()) return 128 + stop.Signal();
        std::fprintf(stderr, "qbmain_demo: the main program did not come up\n%s\n",
                     qbdemo::ReadFile(log).c_str());
        KeepCrashReports(log_folder, out);
        return 1;
    }
    std::printf("qbmain_demo: the main program runs; tickers: %s\n",
                saw("ticker ixcr") ? "stocks and indexes" : "stocks");
    // Once the launcher has gone, the frame is the program's window of that title.
    PumpUntil([] { return qbstarter::FirstProcessByName("QBStarter") == 0; }, 60s);
    PumpUntil([] { return false; }, 1500ms);  // a few more ticks on the screen
    const pal::HWND frame = pal::FindWindow(nullptr, "Quillbarrow");
    // Setup > Screen Capture (the frame; 7763 the whole screen with every window of the program),
    // the picture kept as `name` in the picture folder.
    const auto capture = [&](const std::string& name, const std::string& what, pal::WPARAM command = 7765) {
        const std::string before = LatestPng(trade + "/User/capture");
        std::string shot;
        for (int attempt = 0; attempt < 10 && shot.empty() && !Stopped(); ++attempt) {
            pal::PostMessage(frame, 0x0111, command, 0);
            PumpUntil(
                [&] {
                    shot = LatestPng(trade + "/User/capture");
                    if (shot == before) shot.clear();
                    return !shot.empty();
                },
                3s);
        }
        if (shot.empty()) return false;
        PumpUntil([] { return false; }, 500ms);  // the program finishes writing it
        const std::string path = out + "/" + name;
        qbdemo::CopyFile(shot, path);
        std::printf("%s: %s\n", what.c_str(), path.c_str());
        std::fflush(stdout);
        // The list of pictures: each with its size and the screens open in it (the README's
        // pictures are checked against it).
        const QImage image(QString::fromStdString(path));
        const std::string all = qbdemo::ReadFile(log);
        const auto at = all.rfind("; open ");
        const std::string screens =
            at == std::string::npos ? "1000" : all.substr(at + 7, all.find('\n', at) - at - 7);
        std::ofstream(out + "/pictures.txt", std::ios::app)
            << name << ' ' << image.width() << 'x' << image.height() << ' ' << screens << '\n';
        return true;
    };
    // A screen from the screen menu (its command: 13000 and the screen's place in the menu).
    const auto open = [&](std::uint32_t screen) {
        pal::PostMessage(frame, 0x0117, 0, 0);  // WM_INITMENUPOPUP
        pal::PostMessage(frame, 0x0111, MenuCommand(screen), 0);
    };
    const auto close_frame = [&](const std::string& line) {
        if (const unsigned long child = number_after(line))
            pal::PostMessage(static_cast<pal::HWND>(child), 0x0010, 0, 0);  // WM_CLOSE
    };
    std::vector<std::string> missed;
    const auto step = [&](bool done, const char* what) {
        if (!done) missed.emplace_back(what);
        return done;
    };
    const bool shot = capture("main_frame.png", "main frame");
    step(shot, "main frame");
    if (shot && fs::exists(trade + "/System/tabscreens.ini")) {
        // The financial chart (Tab screens > Fin. Chart): a click in its chart picks the
        // symbol, which the screens opened after it follow.
        open(3003);
        if (step(PumpUntil([&] { return saw("Sample screen 6002 started in window "); }, 30s),
                 "financial chart")) {
            const auto chart = static_cast<pal::HWND>(number_after("Sample screen 6002 started in window "));
            pal::PostMessage(chart, 0x0201, 1, (5 << 16) | 5);  // WM_LBUTTONDOWN
            pal::PostMessage(chart, 0x0202, 0, (5 << 16) | 5);  // WM_LBUTTONUP
            step(PumpUntil([&] { return saw("Sample screen 6002 shows "); }, 30s), "symbol from the chart");
            PumpUntil([&] { return saw("tab screen 3003 mode 5 frame "); }, 10s);
            close_frame("tab screen 3003 mode 5 frame ");
        }
        // Market > Current price: the current-price table, details, order book and ticks.
        open(kCurrentPriceScreen);
        if (step(PumpUntil([&] { return host.Saw("subject=jxiis.stk.curr"); }, 30s),
                 "current-price screen")) {
            PumpUntil([] { return false; }, 2500ms);  // the replies and a few trades
            capture("current_price.png", "current-price tab screen");
        }
        // Trading > Order status: the customer's orders on both accounts.
        open(kOrderStatusScreen);
        if (step(PumpUntil([&] { return host.Saw("subject=jxvds.order.status.inq"); }, 30s),
                 "order status")) {
            PumpUntil([] { return false; }, 2000ms);
            capture("order_status.png", "order status");
        }
        // Trading > Market and order: the composite screen with its two children.
        open(kComposite + 1);
        if (step(PumpUntil(
                     [&] { return saw("Sample screen 2001 started") || saw("Sample screen 7101 started"); },
                     30s),
                 "composite screen")) {
            PumpUntil([] { return false; }, 1500ms);
            capture("composite_screen.png", "composite screen");
        }
        // Trading > Order: the user types a buy order of the demo's symbol into the order screen.
        open(395);
        std::map<std::string, pal::HWND> form;
        if (step(PumpUntil([&] { return saw("Sample order screen 395 started in window "); }, 30s),
                 "order screen")) {
            form = Handles(qbdemo::ReadFile(log), "Sample order screen 395 started in window ");
            const qbdemo::DemoStock& stock = qbdemo::DemoStocks().front();
            const std::pair<const char*, std::string> typed[] = {
                {"account", qbdemo::DemoAccounts().front()},
                {"symbol", stock.code},
                {"price", std::to_string(static_cast<long>(stock.last))},
                {"volume", "20"}};
            for (const auto& [field, text] : typed) {
                Click(form[field]);
                Type(form[field], text);
            }
            PumpUntil([] { return false; }, 1000ms);
            capture("order_screen.png", "order screen with the buy order typed");
        }
        // The user presses Buy: the order confirmation asks for the PIN, the user types it and
        // confirms, the order goes to the host, and the user closes the order screen. Then Trading >
        // Unmatched: the host takes the order and tells the account, and the view shows it among
        // the unmatched orders; then Trading > Matched, and the host fills it: the fill notice
        // moves it to the matched orders.
        std::optional<std::int32_t> placed;
        if (!form.empty()) {
            Click(form["order"]);
            const std::string confirmation = "Sample order screen confirmation in window ";
            if (step(PumpUntil([&] { return saw(confirmation); }, 30s), "order confirmation")) {
                std::map<std::string, pal::HWND> dialog = Handles(qbdemo::ReadFile(log), confirmation);
                Click(dialog["pin"]);
                Type(dialog["pin"], "123456");
                PumpUntil([] { return false; }, 1000ms);
                capture("order_confirmation.png", "order confirmation with the PIN typed", 7763);
                Click(dialog["ok"]);
            }
            step(PumpUntil(
                     [&] {
                         if (!desk.Placed().empty()) placed = desk.Placed().front();
                         return placed.has_value();
                     },
                     30s),
                 "order at the host");
            if (const pal::HWND child = pal::GetParentHandle(form["window"]))
                pal::PostMessage(child, 0x0010, 0, 0);  // WM_CLOSE
        }
        // The host's event lines of a kind so far (each view asks for its orders itself).
        const auto host_lines = [&](const std::string& text) {
            host.Read();
            int n = 0;
            for (auto at = host.Out().find(text); at != std::string::npos; at = host.Out().find(text, at + 1))
                ++n;
            return n;
        };
        const auto replies = [&] { return host_lines("subject=jxvds.order.status.inq"); };
        int asked = replies();
        if (placed) {
            // The host took the order: its inquiries list it, and the account hears of it.
            open(kUnmatchedScreen);
            if (step(PumpUntil([&] { return replies() >= asked + 2; }, 30s),  // its request and reply
                     "unmatched orders")) {
                PumpUntil([] { return false; }, 3500ms);
                capture("unmatched.png", "unmatched orders with the new buy order");
                asked = replies();
                open(kMatchedScreen);
                PumpUntil([&] { return replies() >= asked + 2; }, 30s);
                PumpUntil([] { return false; }, 1500ms);
                // A moment later the host fills it.
                desk.Fill(*placed);
                PumpUntil([] { return false; }, 2000ms);
                capture("matched.png", "matched orders after the fill");
            }
        }
    }
    if (Stopped()) return 128 + stop.Signal();
    // The notice of the last picture taken says where the demo's picture went: it is the demo's,
    // and goes before the program is left to the user.
    if (const pal::HWND notice = pal::FindWindow("QBCaptureNotice", "Screen Capture"))
        pal::PostMessage(notice, pal::WM_CLOSE, 0, 0);
    std::fflush(stdout);
    for (const std::string& what : missed)
        std::fprintf(stderr, "qbmain_demo: no picture of the %s\n", what.c_str());
    if (!missed.empty()) {
        // The program's logs go with the pictures, for a look at what failed.
        std::error_code ec;
        fs::copy(trade + "/System/log", out + "/logs",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        std::fprintf(stderr, "qbmain_demo: the program's logs are in %s/logs\n", out.c_str());
    }
    if (has_display) {
        std::printf("qbmain_demo: the program stays open for you; the demo ends when it has ended\n");
        std::fflush(stdout);
        WaitForTheSession(stop);
        if (Stopped()) return 128 + stop.Signal();
    }
    if (!shot) std::fprintf(stderr, "%s\n", qbdemo::ReadFile(log).c_str());
    std::printf("qbmain_demo: the main program's log: %s\n", log.c_str());
    std::fflush(stdout);
    const bool crashed = KeepCrashReports(log_folder, out) > 0;
    return shot && !crashed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "Usage: qbmain_demo [PICTURE_FOLDER]\n"
            "       qbmain_demo --stage-world FOLDER\n"
            "Runs the system on this machine (local host, download server, launcher, main program),\n"
            "walks the trading road from the screen menu and saves a picture of each step\n"
            "(default folder: demo-pictures).\n"
            "With --stage-world, only stages the demo's world in FOLDER (FOLDER/trade with the programs\n"
            "of this program's own folder, FOLDER/fixtures for the local host), registered as the\n"
            "installation of the user the environment names, and ends.\n");
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--stage-world") == 0) {
        const std::string own = fs::path(pal::Process::ProgramPath()).parent_path().string();
        StageWorld(fs::absolute(argv[2]).string(),
                   {own, DEMO_FIXTURES, DEMO_SAMPLE_SCREEN, DEMO_WEB_START_PAGE});
        return 0;
    }
    if (argc > 2 || (argc > 1 && argv[1][0] == '-')) {
        std::fprintf(stderr, "qbmain_demo: unknown option %s (try --help)\n", argv[argc > 2 ? 2 : 1]);
        return 2;
    }
    const std::string out = fs::absolute(argc > 1 ? argv[1] : "demo-pictures").string();
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (const int rc = wexe2e::RunIsolated(argv, kMarker); rc >= 0) return rc;
    wexe2e::CatchStopSignals();
    QApplication app(argc, argv);
    return Demo(out);
}
