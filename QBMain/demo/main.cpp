// qbmain_demo: the system on one machine. In a private world (its own registry, session and
// temporary installation) it starts the local host and the local download server, has the
// launcher sign a demo user on, and lets the main program run with its tickers. Pictures of the
// login window and of the main frame go to the output folder (first argument, default
// "./demo-pictures"); their paths are printed. Without a display everything runs offscreen and
// the demo ends once the pictures are taken. With one, the user drives it: the launcher comes up
// as on any start, the user signs on, and the demo ends when the launcher and the main program
// have ended.

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content_builders.h"
#include "login_window.h"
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

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using paltest::PumpUntil;

constexpr char kMarker[] = "QBMAIN_DEMO_WORLD";

void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using wexe2e::Hex;

void PutBE(std::string& r, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        r[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// A stream of trades and index values, one every quarter second for a few minutes.
void WriteTickerFixtures(const std::string& fixtures) {
    const char* names[] = {"SAMSUNG ELEC", "SK HYNIX", "NAVER", "KAKAO",
                           "HYUNDAI MTR",  "LG CHEM",  "POSCO", "KB FIN"};
    std::string stocks = "interval 250\n", indexes = "interval 1000\n";
    for (int n = 0; n < 720; ++n) {
        std::string r(188, '\0');
        const std::string name = names[n % 8];
        std::memcpy(r.data(), name.data(), name.size());
        const int seconds = 9 * 3600 + n / 4;
        PutBE(r, 31,
              static_cast<std::uint32_t>((seconds / 3600) * 10000 + (seconds / 60 % 60) * 100 + seconds % 60),
              4);
        const float last = 50000.0f + static_cast<float>((n * 37) % 900);
        PutBE(r, 47, Bits(last), 4);
        PutBE(r, 76, Bits(static_cast<float>((n * 13) % 700) - 350.0f), 4);
        PutBE(r, 80, Bits(static_cast<float>((n * 7) % 300) / 100.0f - 1.5f), 4);
        PutBE(r, 84, 1000 + static_cast<std::uint64_t>(n) * 17, 8);
        stocks += "hexdata " + Hex(r) + "\n";
    }
    const char* index_names[] = {"KOSPI", "KOSDAQ", "KOSPI200"};
    for (int n = 0; n < 180; ++n) {
        std::string r(110, '\0');
        const std::string name = index_names[n % 3];
        std::memcpy(r.data(), name.data(), name.size());
        const int seconds = 9 * 3600 + n;
        PutBE(r, 29,
              static_cast<std::uint32_t>((seconds / 3600) * 10000 + (seconds / 60 % 60) * 100 + seconds % 60),
              4);
        PutBE(r, 45, Bits(2500.0f + static_cast<float>(n % 50)), 4);
        PutBE(r, 50, Bits(static_cast<float>(n % 20) - 10.0f), 4);
        PutBE(r, 54, Bits(static_cast<float>(n % 9) / 10.0f), 4);
        PutBE(r, 58, 300000 + static_cast<std::uint64_t>(n) * 1000, 8);
        indexes += "hexdata " + Hex(r) + "\n";
    }
    // Published under concrete subjects once the program has subscribed to its patterns.
    Write(fixtures + "/pb/stcr.KRX.005930.T", stocks);
    Write(fixtures + "/pb/ixcr.KRX.0001.I", indexes);
}

void Link(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::remove(to, ec);
    fs::create_symlink(from, to, ec);
}

void Copy(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::remove(to, ec);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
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

int Demo(const std::string& out) {
    const std::string built = DEMO_TRADE_DIR;
    // A folder of a unique name that only this user can enter: it holds the staged programs, the
    // host's key, the fixtures and the logs.
    const pal::PrivateTempFolder folder("qbmain-demo-", QDir::tempPath().toStdString());
    const std::string root = folder.Path();
    if (root.empty()) {
        std::fprintf(stderr, "qbmain_demo: no temporary folder can be made\n");
        return 1;
    }
    wexe2e::StageServer(root, built + "/QBWexServer");
    const std::string trade = root + "/trade";
    for (const char* file : {"QBStarter", "FetchUpdate", "FetchPendUpdate", "QBMain", "vdutility.so",
                             "vdcommondlg.so", "libWexClient.so", "libExSignOn.so"})
        Copy(built + "/" + file, trade + "/" + file);
    if (fs::exists(built + "/res")) Link(built + "/res", trade + "/res");
    Write(trade + "/System Data/regfile.dat",
          "$SYS/libWexClient.so\n$SYS/libExSignOn.so\n$SYS/QBWexServer\n");
    // The screens: the start page and a chart when the sample screen module was built, and the
    // tab screens of the installation's list (System/tabscreens.ini) with the sample modules
    // their cells host; the link commands of a tab screen open screen 395, here a sample too.
    if (fs::exists(DEMO_SAMPLE_SCREEN)) {
        Copy(DEMO_SAMPLE_SCREEN, trade + "/Screen/scr1000.so");
        for (const char* module : {"scr2004.so", "scr2007.so", "scr3002.so", "scr6002.so"})
            Copy(built + "/Screen/" + module, trade + "/Screen/" + module);
        Copy(built + "/System/tabscreens.ini", trade + "/System/tabscreens.ini");
        Write(trade + "/System Data/uicontent.dat",
              zctest::BuildUiContent({{1000, 1, {"", "Start page", "scr1000.dll"}},
                                      {2000, 1, {"", "Chart", "scr1000.dll"}},
                                      {7000, 1, {"", "Stock tabs", ""}},
                                      {7005, 1, {"", "Financial chart", ""}},
                                      {395, 1, {"", "Order", "scr2004.dll"}}}));
        Write(trade + "/System Data/AccessControl.dat",
              zctest::BuildAccessControl(16, {395, 1000, 2000, 7000, 7005}, {{15, 15}}));
    } else {
        Write(trade + "/openbeta.ini", "[SCREEN]\nNOSTARTPAGE=1\n");
    }
    Write(trade + "/System Data/screentitle.dat",
          "{|0|Market\n#|1000|Start page\n~|0|\n#|2000|Chart\n}|0|\n"
          "{|0|Tab screens\n#|7000|Stock tabs\n#|7005|Financial chart\n}|0|\n");
    pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path", trade);

    const std::string fixtures = root + "/fixtures";
    fs::copy(DEMO_FIXTURES, fixtures, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteTickerFixtures(fixtures);
    wexe2e::HostSim host(built + "/hostsim", fixtures, trade + "/System Data/HostKey.pem",
                         {"--idle-ms", "0"});
    if (host.Port() <= 0) {
        std::fprintf(stderr, "qbmain_demo: the local host did not start\n");
        return 1;
    }
    const std::string www = root + "/www";
    fs::create_directories(www);
    Write(www + "/master_e.dat", "master_1.dat");
    Write(www + "/master_1.dat", "");
    paltest::HttpTestServer http(www, root + "/requests.log");
    if (!http.Start()) {
        std::fprintf(stderr, "qbmain_demo: the local download server did not start\n");
        return 1;
    }
    Write(trade + "/System Data/server_list.ini",
          "[LOCAL]\nC_DOMAIN=localhost\nC_PORT=" + std::to_string(host.Port()) +
              "\nC_IP1=127.0.0.1\nC_DN_DOMAIN=localhost\nC_DN_PORT=" + std::to_string(http.port()) +
              "\nC_DN_IP1=127.0.0.1\n");
    Write(trade + "/System Data/server_config.ini",
          "[SERVER]\nUSER=CUSTOMER\nSERVER=LOCAL\nLOCATION=LOCAL\nUSE_DNS=N\nDOWNLOAD=Y\n[TEST]\nDN_PORTS=" +
              std::to_string(http.port()) + "\n");
    // The launcher's announcement page comes from the local server.
    Write(trade + "/System/Quillbarrow.ini",
          "[LINK]\nBASE_LINK=http://127.0.0.1:" + std::to_string(http.port()) + "/\n");
    Write(www + "/announcement", "<html><body>Quillbarrow on this machine</body></html>");
    std::printf("qbmain_demo: local host on 127.0.0.1:%d, download server on 127.0.0.1:%d\n", host.Port(),
                http.port());

    const std::string log = root + "/qbmain.log";
    setenv("QB_DEBUG_OUTPUT", log.c_str(), 1);
    const auto saw = [&](const std::string& text) { return Read(log).find(text) != std::string::npos; };
    pal::SpawnOptions options;
    options.working_dir = trade;
    const bool has_display = std::getenv("QT_QPA_PLATFORM") == nullptr ||
                             std::string(std::getenv("QT_QPA_PLATFORM")) != "offscreen";
    if (has_display) {
        // On a display the user drives the system: the launcher comes up as on any start and the
        // user signs on; the tickers run once the main program is up.
        if (pal::Process::Spawn(trade + "/QBStarter", {}, options) == 0) {
            std::fprintf(stderr, "qbmain_demo: the launcher did not start\n");
            return 1;
        }
        std::printf(
            "qbmain_demo: sign on as \"demo\" with the password \"demo1234\"; the demo ends when the "
            "launcher and the main program have ended\n");
        std::fflush(stdout);
        bool ticking = false;
        PumpUntil(
            [&] {
                if (!ticking && saw("Quillbarrow MainFrame ready") && host.Saw("subject=ixcr.*.*.*")) {
                    host.Command("publish stcr.KRX.005930.T");
                    host.Command("publish ixcr.KRX.0001.I");
                    ticking = true;
                }
                return qbstarter::FirstProcessByName("QBStarter") == 0 &&
                       qbstarter::FirstProcessByName("QBMain") == 0;
            },
            std::chrono::hours(8));
        for (const char* name : {"QBMain", "QBStarter", "QBWexServer"})
            while (const pal::DWORD pid = qbstarter::FirstProcessByName(name)) {
                pal::Process::Kill(pid);
                pal::Process::Wait(pid, 5000);
            }
        return 0;
    }

    fs::create_directories(out);
    // The login window as the launcher shows it.
    {
        int test_mode = 0;
        qbstarter::LaunchContext context;
        context.launcher_folder = trade;
        context.test_mode = &test_mode;
        auto login = std::make_unique<qbstarter::CQBStarter>(context);
        if (login->CreateDlg()) {
            login->ShowWindow(pal::SW_SHOW);
            PumpUntil([] { return false; }, 500ms);
            const std::string path = out + "/login_window.png";
            if (login->grab().toImage().save(QString::fromStdString(path)))
                std::printf("login window: %s\n", path.c_str());
            login->DestroyWindow();
        }
    }

    const std::string password = pal::RuntimeDir() + "/demo.pwd";
    Write(password, "demo1234");
    ::chmod(password.c_str(), 0600);
    if (pal::Process::Spawn(trade + "/QBStarter", {"/id:demo", "/pwdfile:" + password, "/autostart"},
                            options) == 0) {
        std::fprintf(stderr, "qbmain_demo: the launcher did not start\n");
        return 1;
    }
    std::printf("qbmain_demo: the launcher signs the demo user on...\n");
    std::fflush(stdout);
    if (!PumpUntil([&] { return saw("Quillbarrow MainFrame ready") && host.Saw("subject=ixcr.*.*.*"); },
                   180s)) {
        std::fprintf(stderr, "qbmain_demo: the main program did not come up\n%s\n", Read(log).c_str());
        return 1;
    }
    host.Command("publish stcr.KRX.005930.T");
    host.Command("publish ixcr.KRX.0001.I");
    if (!PumpUntil([&] { return saw("Quillbarrow ticker stcr 40"); }, 60s)) {
        std::fprintf(stderr, "qbmain_demo: the main program did not come up\n%s\n", Read(log).c_str());
        return 1;
    }
    std::printf("qbmain_demo: the main program runs; tickers: %s\n",
                saw("ticker ixcr") ? "stocks and indexes" : "stocks");
    // Once the launcher has gone, the frame is the program's window of that title.
    PumpUntil([] { return qbstarter::FirstProcessByName("QBStarter") == 0; }, 60s);
    PumpUntil([] { return false; }, 1500ms);  // a few more ticks on the screen
    // Setup > Screen Capture, the picture kept as `name` in the picture folder.
    const auto capture = [&](const std::string& name, const std::string& what) {
        const std::string before = LatestPng(trade + "/User/capture");
        std::string shot;
        for (int attempt = 0; attempt < 10 && shot.empty(); ++attempt) {
            pal::PostMessage(pal::FindWindow(nullptr, "Quillbarrow"), 0x0111, 7765, 0);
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
        Copy(shot, path);
        std::printf("%s: %s\n", what.c_str(), path.c_str());
        return true;
    };
    const bool shot = capture("main_frame.png", "main frame");
    // A tab screen from the menu (Tab screens > Stock tabs), on its news tab.
    if (shot && fs::exists(trade + "/System/tabscreens.ini")) {
        Write(trade + "/User/zelTab.ini", "[MAIN]\n7000_TAB1110=1\n");
        const pal::HWND frame = pal::FindWindow(nullptr, "Quillbarrow");
        pal::PostMessage(frame, 0x0117, 0, 0);      // WM_INITMENUPOPUP
        pal::PostMessage(frame, 0x0111, 13002, 0);  // the menu's fourth screen
        if (PumpUntil([&] { return saw("Sample screen 2007 started"); }, 30s))
            capture("tab_screen.png", "tab screen");
    }
    std::fflush(stdout);
    for (const char* name : {"QBMain", "QBStarter", "QBWexServer"})
        while (const pal::DWORD pid = qbstarter::FirstProcessByName(name)) {
            pal::Process::Kill(pid);
            pal::Process::Wait(pid, 5000);
        }
    if (!shot) std::fprintf(stderr, "%s\n", Read(log).c_str());
    return shot ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "Usage: qbmain_demo [PICTURE_FOLDER]\n"
            "Runs the system on this machine (local host, download server, launcher, main program)\n"
            "and saves pictures of the login window and the main frame (default: demo-pictures).\n");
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
    QApplication app(argc, argv);
    return Demo(out);
}
