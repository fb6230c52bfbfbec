// The main program end to end with real processes: the launcher (from a temporary
// installation, with the loopback download server) signs a user on against hostsim through the
// real PC server and starts QBMain, which joins the session, fills its tickers from the host's
// publications, opens screens, and leaves on the roads the host and the PC server give it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "content_builders.h"
#include "desktop_session.h"
#include "framework_log.h"
#include "local_servers.h"
#include "pal/message.h"
#include "pal/process.h"
#include "pal/profile.h"
#include "pal/registry.h"
#include "pal/session.h"
#include "paltest/net_peers.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "starter_services.h"
#include "wexe2e/local_host.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using paltest::PumpUntil;

constexpr pal::UINT kWmCommand = 0x0111;
constexpr pal::UINT kWmInitMenuPopup = 0x0117;

using wexe2e::Hex;

void PutBE(std::string& r, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        r[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

// Clicks a button of the close question (at `dy` from its top) until the question is gone: on a
// loaded machine the question can be mapped before its buttons take a click.
bool AnswerCloseQuestion(const qbdesktop::DesktopSession& desk, unsigned long question, int dy) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const qbdesktop::WindowGeometry qg = desk.Geometry(question);
        desk.Click(qg.x + 157, qg.y + dy);
        const auto shown = [&] {
            const std::vector<unsigned long> now = desk.Windows(".");
            return std::find(now.begin(), now.end(), question) != now.end();
        };
        if (PumpUntil([&] { return !shown(); }, 20s)) return true;
    }
    return false;
}
constexpr int kLogoutButton = 312;
constexpr int kSwitchAccountButton = 242;

std::uint32_t FloatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A stock trade as the host publishes it (188 bytes, big-endian numbers).
std::string StockRecord(int n) {
    std::string r(188, '\0');
    const std::string name = "STOCK" + std::to_string(n);
    std::memcpy(r.data(), name.data(), name.size());
    PutBE(r, 31, 90000 + n, 4);
    PutBE(r, 47, FloatBits(1000.0f + n), 4);
    PutBE(r, 76, FloatBits(5.0f), 4);
    PutBE(r, 80, FloatBits(0.5f), 4);
    PutBE(r, 84, 1000 + n, 8);
    return r;
}

std::string IndexRecord(int n) {
    std::string r(110, '\0');
    const std::string name = "INDEX" + std::to_string(n);
    std::memcpy(r.data(), name.data(), name.size());
    PutBE(r, 29, 90000 + n, 4);
    PutBE(r, 45, FloatBits(2500.0f + n), 4);
    PutBE(r, 58, 123456, 8);
    return r;
}

// Every file and folder below `root` (links not followed) with its mode bits.
std::map<std::string, unsigned> ListWithModes(const std::string& root) {
    std::map<std::string, unsigned> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0) found[it->path().string()] = st.st_mode & 07777;
    }
    return found;
}

// Runs a command in `folder` and gives its exit code and standard output.
std::pair<int, std::string> RunCapturing(const std::string& folder, const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(("cd '" + folder + "' && " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {-1, out};
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The windows of the frame's menu, oldest first: the program's windows that the window manager
// does not manage (they stay children of the root), larger than a pixel.
std::vector<unsigned long> MenuWindows(const qbdesktop::DesktopSession& desk) {
    return desk.Popups("QBMain");
}

TEST(ProgramSwitches, HelpAnswersWithAUsageLineAndAnUnknownOptionIsNamed) {
    const std::string folder = qbtest::MakeTempSubdir("switches");
    const std::string trade = QBTEST_TRADE_DIR;
    for (const char* program : {"QBStarter", "QBMain", "QBWexServer", "qbmain_demo"}) {
        SCOPED_TRACE(program);
        const auto [code, out] = RunCapturing(folder, "'" + trade + "/" + program + "' --help");
        EXPECT_EQ(code, 0) << out;
        EXPECT_EQ(out.rfind(std::string("Usage: ") + program, 0), 0u) << out;
    }
    // The demo takes its picture folder, not an option, as its argument.
    const auto [code, out] = RunCapturing(folder, "'" + trade + "/qbmain_demo' --pictures");
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("unknown option --pictures"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(folder));  // no folder named after an option
}

// The README's pictures are the demo's: the demo run offscreen makes each picture the README
// shows at the same size with the same screens open (the list "pictures.txt" beside them), so a
// change of what the demo shows finds the README's pictures out of date.
TEST(DemoPictures, TheReadmePicturesAreWhatTheDemoShows) {
    const std::string shots = qbtest::MakeTempSubdir("demo_pictures");
    const auto [code, out] =
        RunCapturing(shots, "env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(QBTEST_TRADE_DIR) +
                                "/qbmain_demo' '" + shots + "/pictures'");
    ASSERT_EQ(code, 0) << out;
    const std::string readme = qbtest::ReadFile(README_PATH);
    const std::string shown = qbtest::ReadFile(README_PICTURES "/pictures.txt");
    const std::string made = qbtest::ReadFile(shots + "/pictures/pictures.txt");
    ASSERT_FALSE(shown.empty());
    // Line by line: picture, size, screens open.
    EXPECT_EQ(shown, made) << "the README's pictures (" README_PICTURES ") are not the demo's: run "
                           << "scripts/run.sh and copy build/demo-pictures there";
    std::istringstream lines(shown);
    for (std::string name, size, screens; lines >> name >> size >> screens;) {
        SCOPED_TRACE(name);
        const QImage kept(QString::fromStdString(std::string(README_PICTURES) + "/" + name));
        EXPECT_EQ(std::to_string(kept.width()) + "x" + std::to_string(kept.height()), size);
        EXPECT_NE(readme.find("QBMain/doc/" + name), std::string::npos) << "the README does not show it";
        EXPECT_NE(out.find(shots + "/pictures/" + name), std::string::npos) << "its path was not printed";
    }
    // The main program's log stays with the pictures, its path printed.
    const std::string log = shots + "/pictures/qbmain.log";
    EXPECT_NE(out.find("qbmain_demo: the main program's log: " + log), std::string::npos) << out;
    EXPECT_NE(qbtest::ReadFile(log).find("Quillbarrow MainFrame ready"), std::string::npos);
}

// The demo on the desktop, with its picture folder; what it prints goes to `output` when one is
// given. Its process id, or 0.
pal::DWORD StartDemo(const qbdesktop::DesktopSession& desk, const std::string& pictures,
                     const std::string& output = {}) {
    pal::SpawnOptions options;
    options.extra_env = {"DISPLAY=" + desk.Display(), "QT_QPA_PLATFORM=xcb"};
    const std::string demo = std::string(QBTEST_TRADE_DIR) + "/qbmain_demo";
    if (output.empty()) return pal::Process::Spawn(demo, {pictures}, options);
    return pal::Process::Spawn("/bin/sh", {"-c", "exec \"$0\" \"$1\" > \"$2\" 2>&1", demo, pictures, output},
                               options);
}

// The demo started on a desktop of its own, with its picture folder, what it prints kept in a
// file; it is ended, when it still runs, as the test ends.
class DemoOnADesktop : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = qbdesktop::DesktopSession::Missing(); !missing.empty())
            GTEST_SKIP() << "no desktop to run on: " << missing
                         << " not installed (scripts/setup.sh installs them)";
        shots_ = qbtest::MakeTempSubdir(qbtest::PerTest("desktop"));
        ASSERT_TRUE(desk_.Start(shots_)) << qbtest::ReadFile(shots_ + "/xvfb.log");
        said_ = shots_ + "/demo_output.txt";
        demo_ = StartDemo(desk_, shots_ + "/pictures", said_);
        ASSERT_NE(demo_, 0u);
    }
    void TearDown() override {
        if (demo_ == 0) return;
        if (pal::Process::IsAlive(demo_)) pal::Process::Kill(demo_, SIGTERM);
        pal::Process::Wait(demo_, 30000);
    }

    // The frame's close button, once the frame is shown and has finished its start (a click
    // before that finds no button yet), and the close question it opens. A program just started
    // by the launcher shows its frame minutes later on a loaded machine.
    std::optional<unsigned long> CloseQuestion() {
        unsigned long frame = 0;
        PumpUntil(
            [&] {
                for (unsigned long w : desk_.Windows("^Quillbarrow$"))
                    if (desk_.Geometry(w).width > 600) frame = w;
                return frame != 0;
            },
            240s);
        std::optional<unsigned long> question;
        for (int attempt = 0; attempt < 10 && !question && frame != 0; ++attempt) {
            PumpUntil([] { return false; }, 3s);
            const qbdesktop::WindowGeometry fg = desk_.Geometry(frame);
            desk_.Click(fg.x + fg.width - 23, fg.y + 15);
            PumpUntil(
                [&] {
                    for (unsigned long w : desk_.Windows("."))
                        if (w != frame && desk_.Geometry(w).width == 315) question = w;
                    return question.has_value();
                },
                10s);
        }
        return question;
    }

    qbdesktop::DesktopSession desk_;
    std::string shots_, said_;
    pal::DWORD demo_ = 0;
};

// The demo on a display: it signs on by itself and walks its road in front of the user (the
// screens from the menu, each picture saved), then leaves the program to the user; the demo ends,
// with success, once the user has logged out.
TEST_F(DemoOnADesktop, TheDemoWalksItsRoadAndEndsWithTheProgram) {
    const auto frame_up = [&] {
        for (unsigned long w : desk_.Windows("^Quillbarrow$"))
            if (desk_.Geometry(w).width > 600) return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil(frame_up, 180s));
    // The road's last picture is the matched orders; the program then stays for the user.
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(shots_ + "/pictures/matched.png"); }, 240s));
    for (const char* picture : {"main_frame.png", "current_price.png", "order_screen.png", "order_status.png",
                                "composite_screen.png", "order_confirmation.png", "unmatched.png"})
        EXPECT_TRUE(fs::exists(shots_ + "/pictures/" + picture)) << picture;
    PumpUntil([] { return false; }, 2s);
    EXPECT_TRUE(pal::Process::IsAlive(demo_));
    // The notices of the demo's own pictures are gone when the program is left to the user.
    ASSERT_TRUE(PumpUntil(
        [&] { return qbtest::ReadFile(said_).find("the program stays open for you") != std::string::npos; },
        60s))
        << qbtest::ReadFile(said_);
    EXPECT_TRUE(PumpUntil([&] { return desk_.Windows("^Screen Capture$").empty(); }, 30s))
        << "the demo's capture notice is left open";
    // While it waits for the user to close the program the demo sleeps: a few seconds of waiting
    // cost it a small part of one processor.
    const auto cpu_seconds = [&] {
        std::istringstream stat(qbtest::ReadFile("/proc/" + std::to_string(demo_) + "/stat"));
        std::string field;
        double ticks = 0;
        for (int i = 1; stat >> field && i <= 15; ++i)
            if (i == 14 || i == 15) ticks += std::stod(field);  // user and system time
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    };
    const double cpu_before = cpu_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    PumpUntil([] { return false; }, 5s);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    EXPECT_LT(cpu_seconds() - cpu_before, 0.2 * waited);
    desk_.Grab(shots_, "demo_desktop_road");
    const std::optional<unsigned long> question = CloseQuestion();
    ASSERT_TRUE(question);
    desk_.Grab(shots_, "demo_desktop_question");
    ASSERT_TRUE(AnswerCloseQuestion(desk_, *question, kLogoutButton));
    ASSERT_EQ(pal::Process::Wait(demo_, 120000), 0u);
    EXPECT_EQ(pal::Process::ExitCode(demo_).value_or(-1), 0);
    // The main program's log is still there after the log-out, to the sign-off's end.
    EXPECT_NE(qbtest::ReadFile(shots_ + "/pictures/qbmain.log").find("Quillbarrow SignOff done"),
              std::string::npos);
}

// The children of a process, with their states.
std::vector<std::pair<pal::DWORD, char>> ChildrenOf(pal::DWORD parent) {
    std::vector<std::pair<pal::DWORD, char>> children;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = qbtest::ReadFile(e.path().string() + "/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        long ppid = 0;
        if (fields >> state >> ppid && ppid == static_cast<long>(parent))
            children.emplace_back(static_cast<pal::DWORD>(std::stoul(name)), state);
    }
    return children;
}

// The value of an environment entry of a process ("" without it).
std::string EnvironmentOf(pal::DWORD pid, const std::string& name) {
    const std::string all = qbtest::ReadFile("/proc/" + std::to_string(pid) + "/environ");
    std::istringstream entries(all);
    for (std::string entry; std::getline(entries, entry, '\0');)
        if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
    return {};
}

// The processes that run in the demo's world (`world`, the folder in their environment) whose
// names begin with `name`.
std::vector<pal::DWORD> InWorld(const std::string& world, const std::string& name = {}) {
    std::vector<pal::DWORD> found;
    for (const auto& info : pal::Process::List())
        if (info.name.rfind(name, 0) == 0 && EnvironmentOf(info.pid, "QBMAIN_DEMO_WORLD") == world)
            found.push_back(info.pid);
    return found;
}

// The world of a demo started on a desktop, once its child runs there ("" when none does).
std::string WorldOf(pal::DWORD demo) {
    std::string world;
    PumpUntil(
        [&] {
            for (const auto& [pid, state] : ChildrenOf(demo))
                if (state != 'Z') world = EnvironmentOf(pid, "QBMAIN_DEMO_WORLD");
            return !world.empty();
        },
        30s);
    return world;
}

// The demo on a display leaves no ended launcher behind while the program runs, and when the main
// program crashes it keeps the crash report with its pictures, names it, and ends with failure.
TEST_F(DemoOnADesktop, TheDemoReapsTheLauncherAndKeepsTheReportOfACrash) {
    // The road's last picture; the program then stays for the user.
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(shots_ + "/pictures/matched.png"); }, 300s))
        << qbtest::ReadFile(said_);
    // The demo runs in a world of its own: a child of the demo started in it, and the programs
    // started there carry the world in their environment.
    pal::DWORD inner = 0;
    for (const auto& [pid, state] : ChildrenOf(demo_))
        if (state != 'Z') inner = pid;
    ASSERT_NE(inner, 0u);
    const std::string world = EnvironmentOf(inner, "QBMAIN_DEMO_WORLD");
    ASSERT_FALSE(world.empty());
    const auto in_world = [&](const std::string& name) {
        const std::vector<pal::DWORD> found = InWorld(world, name);
        return found.empty() ? pal::DWORD{0} : found.back();
    };
    // The launcher has ended, and nothing that ended waits to be reaped.
    ASSERT_TRUE(PumpUntil([&] { return in_world("QBStarter") == 0; }, 60s));
    const auto zombies = [&] {
        int n = 0;
        for (const pal::DWORD parent : {demo_, inner})
            for (const auto& [pid, state] : ChildrenOf(parent))
                n += state == 'Z' ? 1 : 0;
        return n;
    };
    EXPECT_TRUE(PumpUntil([&] { return zombies() == 0; }, 10s)) << zombies();
    EXPECT_TRUE(pal::Process::IsAlive(demo_));

    // The main program crashes.
    const pal::DWORD program = in_world("QBMain");
    ASSERT_NE(program, 0u);
    ASSERT_TRUE(pal::Process::Kill(program, SIGSEGV));
    ASSERT_EQ(pal::Process::Wait(demo_, 120000), 0u);
    EXPECT_EQ(pal::Process::ExitCode(demo_).value_or(-1), 1);
    std::vector<std::string> reports;
    for (const auto& e : fs::directory_iterator(shots_ + "/pictures"))
        if (e.path().filename().string().rfind("QBMain_crash_", 0) == 0) reports.push_back(e.path().string());
    ASSERT_EQ(reports.size(), 1u) << qbtest::ReadFile(said_);
    EXPECT_NE(qbtest::ReadFile(reports[0]).find("QBMain ended: fatal signal 11"), std::string::npos)
        << qbtest::ReadFile(reports[0]);
    EXPECT_NE(
        qbtest::ReadFile(said_).find("qbmain_demo: the main program crashed; its report: " + reports[0]),
        std::string::npos)
        << qbtest::ReadFile(said_);
}

// A stop signal to the demo the user started ends it, and with it every program it started in
// its world: the main program, the PC server, the host and the download server.
TEST_F(DemoOnADesktop, AStopSignalEndsTheDemoWithItsPrograms) {
    const std::string world = WorldOf(demo_);
    ASSERT_FALSE(world.empty());
    // Whatever this test leaves of the world goes with it.
    struct EndWorld {
        const std::string& world;
        ~EndWorld() {
            for (const pal::DWORD pid : InWorld(world))
                pal::Process::Kill(pid);
        }
    } end_world{world};
    ASSERT_TRUE(PumpUntil(
        [&] {
            return qbtest::ReadFile(said_).find("qbmain_demo: the main program runs") != std::string::npos;
        },
        240s))
        << qbtest::ReadFile(said_);
    for (const char* name : {"QBMain", "QBWexServer", "hostsim", "python"})  // python: the download server
        ASSERT_FALSE(InWorld(world, name).empty()) << name;

    ASSERT_TRUE(pal::Process::Kill(demo_, SIGTERM));
    ASSERT_EQ(pal::Process::Wait(demo_, 60000), 0u) << qbtest::ReadFile(said_);
    // It ends as stopped by the signal: 128 + 15, read within a signed byte.
    EXPECT_EQ(pal::Process::ExitCode(demo_).value_or(0), static_cast<signed char>(128 + SIGTERM));
    EXPECT_NE(qbtest::ReadFile(said_).find("qbmain_demo: stopping on signal 15"), std::string::npos)
        << qbtest::ReadFile(said_);
    // Nothing of its world is left running.
    EXPECT_TRUE(PumpUntil([&] { return InWorld(world).empty(); }, 10s)) << InWorld(world).size();
}

// A switch of account in the demo: the main program ends and the launcher starts in its place;
// the demo goes on while the launcher runs, and while the main program it starts runs, and ends
// when the user logs out of that one.
TEST_F(DemoOnADesktop, TheDemoGoesOnThroughASwitchOfAccount) {
    // The road walked, the program is the user's.
    ASSERT_TRUE(PumpUntil(
        [&] { return qbtest::ReadFile(said_).find("the program stays open for you") != std::string::npos; },
        270s))
        << qbtest::ReadFile(said_);
    const std::string log = shots_ + "/pictures/qbmain.log";
    // The frame's close button, then SWITCH ACCOUNT in the question.
    std::optional<unsigned long> question = CloseQuestion();
    ASSERT_TRUE(question) << "no close question from the frame\n" << qbtest::ReadFile(said_);
    const std::string world = WorldOf(demo_);
    ASSERT_TRUE(AnswerCloseQuestion(desk_, *question, kSwitchAccountButton));
    // The main program's sign-off and end, then the launcher's start: minutes under a sanitizer.
    const auto login = desk_.WaitWindow("^Quillbarrow Launcher$", 240s);
    ASSERT_TRUE(login) << [&] {
        std::string running;
        for (const pal::DWORD pid : InWorld(world))
            for (const auto& info : pal::Process::List())
                if (info.pid == pid) running += " " + info.name;
        std::string shown;
        for (const unsigned long w : desk_.Windows("."))
            shown += " \"" + desk_.Xdotool("getwindowname " + std::to_string(w)) + "\"";
        const std::string main_log = qbtest::ReadFile(log);
        return qbtest::ReadFile(said_) + "\nwindows shown:" + shown +
               "\nrunning in the demo's world:" + running + "\nthe main program's log ends:\n" +
               main_log.substr(main_log.size() - std::min<std::size_t>(main_log.size(), 4000));
    }();
    PumpUntil([] { return false; }, 3s);
    EXPECT_TRUE(pal::Process::IsAlive(demo_)) << qbtest::ReadFile(said_);
    desk_.Grab(shots_, "demo_switch_launcher");

    // The user signs on again (the id kept from the last sign-on): the demo stays with the new
    // main program.
    const std::size_t before = qbtest::ReadFile(log).size();
    desk_.Xdotool("windowactivate --sync " + std::to_string(*login));
    desk_.Type("demo1234");
    desk_.Key("Return");
    ASSERT_TRUE(PumpUntil(
        [&] { return qbtest::ReadFile(log).find("Quillbarrow InitInstance 2", before) != std::string::npos; },
        180s))
        << qbtest::ReadFile(log).substr(before);
    ASSERT_TRUE(PumpUntil([&] { return desk_.Windows("^Quillbarrow Launcher$").empty(); }, 60s));
    EXPECT_TRUE(pal::Process::IsAlive(demo_)) << qbtest::ReadFile(said_);
    desk_.Grab(shots_, "demo_switch_signed_on_again");

    // LOGOUT in the new program's close question: the demo ends with it.
    question = CloseQuestion();
    ASSERT_TRUE(question) << "no close question from the new program's frame\n"
                          << qbtest::ReadFile(log).substr(before);
    ASSERT_TRUE(AnswerCloseQuestion(desk_, *question, kLogoutButton));
    ASSERT_EQ(pal::Process::Wait(demo_, 240000), 0u) << qbtest::ReadFile(said_);
    EXPECT_EQ(pal::Process::ExitCode(demo_).value_or(-1), 0) << qbtest::ReadFile(said_);
}

class MainProgramEndToEnd : public qbtest::LocalServersTest {
protected:
    void SetUp() override {
        LocalServersTest::SetUp();
        if (HasFatalFailure()) return;
        StageMainProgram();
        // The screens: the start page and a chart, both the sample screen module.
        fs::copy_file(SAMPLE_SCREEN, trade_ + "/Screen/scr1000.so", fs::copy_options::overwrite_existing);
        qbtest::WriteFile(trade_ + "/System Data/uicontent.dat",
                          zctest::BuildUiContent({{1000, 1, {"", "Start page", "scr1000.dll"}},
                                                  {2000, 1, {"", "Chart", "scr1000.dll"}}}));
        qbtest::WriteFile(trade_ + "/System Data/AccessControl.dat",
                          zctest::BuildAccessControl(16, {1000, 2000}, {{15, 15}}));
        qbtest::WriteFile(trade_ + "/System Data/screentitle.dat",
                          "{|0|Market\n#|1000|Start page\n~|0|\n#|2000|Chart\n}|0|\n");

        // The host with the tickers: 105 trades and 3 index values at subscription.
        CopyHostFixtures();
        std::string stocks, indexes;
        for (int n = 1; n <= 105; ++n)
            stocks += "hexdata " + Hex(StockRecord(n)) + "\n";
        for (int n = 1; n <= 3; ++n)
            indexes += "hexdata " + Hex(IndexRecord(n)) + "\n";
        // Published under concrete subjects, which the program's patterns take.
        qbtest::WriteFile(fixtures_ + "/pb/stcr.KRX.000001.T", stocks);
        qbtest::WriteFile(fixtures_ + "/pb/ixcr.KRX.0001.I", indexes);
        StartHost();
        if (HasFatalFailure()) return;
        WriteServerFiles({http_->port()});
    }

    void TearDown() override {
        unsetenv("QB_WEXSERVER_RECONNECT_MS");
        LocalServersTest::TearDown();
    }

    // Declared after a test's desktop: the programs end before their X server does (a program
    // whose server goes first reports a broken connection).
    struct ProgramsEndFirst {
        ~ProgramsEndFirst() { EndPrograms(); }
    };

    // The main frame on a desktop: the window of the main program's process that is named the
    // product and is wider than any of its dialogs (the program's dialogs, and the launcher's
    // boxes, carry the same name).
    std::optional<unsigned long> FrameOnTheDesktop(const qbdesktop::DesktopSession& desk,
                                                   std::chrono::milliseconds limit = 120s) {
        std::optional<unsigned long> frame;
        PumpUntil(
            [&] {
                const pal::DWORD program = qbstarter::FirstProcessByName("QBMain");
                if (program == 0) return false;
                for (unsigned long w : desk.Windows("^Quillbarrow$", static_cast<long>(program)))
                    if (desk.Geometry(w).width > 600) frame = w;
                return frame.has_value();
            },
            limit);
        return frame;
    }
    pal::HWND Frame() const { return pal::FindWindow(nullptr, "Quillbarrow"); }
    // Answers the newest dialog of the program (one not answered before) with a button.
    bool Answer(int button, std::chrono::milliseconds limit = 30s) {
        pal::HWND box = 0;
        if (!PumpUntil(
                [&] {
                    box = pal::FindWindow("#32770", nullptr);
                    return box != 0 && box != answered_;
                },
                limit))
            return false;
        answered_ = box;
        return pal::PostMessage(box, kWmCommand, static_cast<pal::WPARAM>(button), 0) != 0;
    }
    pal::HWND answered_ = 0;
    int Mid() {
        const std::regex mid("VALIDATE conn=\\d+ result=1 mid=(\\d+)");
        std::smatch m;
        const std::string out = host_->Out();
        return std::regex_search(out, m, mid) ? std::stoi(m[1]) : -1;
    }
    // Signs user1 on and waits for the main frame with full tickers.
    void SignOnAndWaitForTheFrame() {
        const pal::DWORD launcher = StartLauncher("user1", "secret1");
        ASSERT_NE(launcher, 0u);
        ASSERT_TRUE(WaitDebug("Quillbarrow MainFrame ready")) << Debug();
        // The frame is ready while the settings still come down in a dialog of the same title
        // over it: the start ends with that dialog.
        ASSERT_TRUE(WaitDebug("Quillbarrow InitInstance 2")) << Debug();
        ASSERT_TRUE(host_->WaitFor("subject=ixcr.*.*.*")) << host_->Out();
        host_->Command("publish stcr.KRX.000001.T");
        host_->Command("publish ixcr.KRX.0001.I");
        ASSERT_TRUE(WaitDebug("Quillbarrow ticker stcr 100")) << Debug();
        ASSERT_TRUE(WaitDebug("Quillbarrow ticker ixcr 3")) << Debug();
        ASSERT_TRUE(PumpUntil([&] { return Frame() != 0; }, 30s));
        // The launcher ends once the program has joined.
        ASSERT_EQ(pal::Process::Wait(launcher, 60000), 0u);
    }

    int Count(const std::string& text) const {
        const std::string all = Debug();
        int n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }
    // Kills the host outright; with `again`, starts it anew on the same port with the same key.
    void KillHost(bool again) {
        const int port = host_->Port();
        ASSERT_EQ(::kill(static_cast<pid_t>(host_->Pid()), SIGKILL), 0);
        ASSERT_TRUE(PumpUntil([&] { return host_->Ended(); }, 30s));
        host_.reset();
        if (!again) return;
        StartHost({"--port", std::to_string(port)});
        ASSERT_EQ(host_->Port(), port) << host_->Out();
    }
    // The user answers the lost-connection question with No: the program ends without the close
    // question (there is no session to stay in), and the PC server after it.
    void AnswerTheQuestionAndEnd() {
        ASSERT_TRUE(Answer(7, 120s)) << Debug();  // IDNO
        ASSERT_TRUE(PumpUntil([&] { return qbstarter::FirstProcessByName("QBMain") == 0; }, 60s)) << Debug();
        EXPECT_EQ(pal::Registry::GetDword(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Restart")
                      .value_or(9),
                  0u);
        EXPECT_TRUE(PumpUntil([&] { return qbstarter::FirstProcessByName("QBWexServer") == 0; }, 60s));
    }
};

TEST_F(MainProgramEndToEnd, JoinsFillsTheTickersOpensScreensAndEndsOnTheHostsTerminateNotice) {
    const auto before = ListWithModes(qbtest::TempDir());
    // The client's subscription lines name each subject's subscription type.
    qbtest::FrameworkLogOn subscriptions;
    ASSERT_TRUE(subscriptions.OpenClientSubscriptions());
    SignOnAndWaitForTheFrame();
    // The host's terminate notice is a posted subscription (type 4): the frame reads it from its
    // own queue.
    {
        const std::string all = Debug();
        const auto at = all.find("Subject(jxterminate.");
        ASSERT_NE(at, std::string::npos) << all.substr(0, 4000);
        const std::string line = all.substr(at, all.find('\n', at) - at);
        EXPECT_NE(line.find(") Type(4) "), std::string::npos) << line;
    }
    // The launch key was read and erased; the key never reached the debug output.
    EXPECT_EQ(LaunchKey(), "");
    EXPECT_EQ(Debug().find("Quillbarrow ERROR"), std::string::npos) << Debug();
    EXPECT_TRUE(host_->Saw("SB")) << host_->Out();
    EXPECT_NE(host_->Out().find("SB conn=2 subject=stcr.*.*.*"), std::string::npos) << host_->Out();
    // The code-master check of the start (this host knows no master versions, so it ends at once)
    // tells the main window, which hands it to its screen manager.
    EXPECT_TRUE(WaitDebug("wbScreenManager event 0 0")) << Debug();
    // 105 trades came, each once; the list holds the 100 newest.
    const auto count = [&](const std::string& text) {
        const std::string all = Debug();
        int n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_TRUE(PumpUntil([&] { return count("Quillbarrow ticker stcr ") >= 105; }, 30s))
        << count("ticker stcr ");
    EXPECT_EQ(count("Quillbarrow ticker stcr "), 105);
    EXPECT_EQ(Debug().find("ticker stcr 101"), std::string::npos);

    // A second copy ends at once.
    const pal::DWORD second = pal::Process::Spawn(trade_ + "/QBMain", {}, {});
    ASSERT_NE(second, 0u);
    ASSERT_EQ(pal::Process::Wait(second, 30000), 0u);
    EXPECT_EQ(pal::Process::ExitCode(second).value_or(-1), 1);
    EXPECT_NE(Debug().find("g_nInstanceCount > 1"), std::string::npos);

    // The start page is open; the menu opens the chart.
    const pal::HWND frame = Frame();
    pal::PostMessage(frame, kWmInitMenuPopup, 0, 0);
    pal::PostMessage(frame, kWmCommand, 13001, 0);
    ASSERT_TRUE(WaitDebug("Quillbarrow screen 2000 from the menu; open 1000,2000")) << Debug();

    // The host ends the session: the message, then the sign-off, and no launcher.
    const int mid = Mid();
    ASSERT_GT(mid, 0) << host_->Out();
    std::string notice(610, '\0');
    std::memcpy(notice.data(), "user1", 5);
    PutBE(notice, 65, static_cast<std::uint32_t>(mid), 4);
    const std::string text = "Your session was closed by the host.";
    std::memcpy(notice.data() + 69, text.data(), text.size());
    qbtest::WriteFile(fixtures_ + "/pb/jxterminate.", "hexdata " + Hex(notice) + "\n");
    host_->Command("publish jxterminate.");
    ASSERT_TRUE(Answer(1)) << Debug();
    ASSERT_TRUE(WaitDebug("Quillbarrow SignOff done")) << Debug();
    ASSERT_TRUE(PumpUntil([&] { return qbstarter::FirstProcessByName("QBMain") == 0; }, 60s)) << Debug();
    EXPECT_NE(Debug().find("Quillbarrow ExitInstance 2"), std::string::npos);
    EXPECT_EQ(pal::Registry::GetDword(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Restart")
                  .value_or(9),
              0u);
    EXPECT_EQ(qbstarter::FirstProcessByName("QBStarter"), 0u);
    EXPECT_EQ(Debug().find("secret1"), std::string::npos);

    // What the programs made (the user folder and its traces, the logs, the registry, the runtime
    // folder, the debug output) is the user's alone, and nothing is left in the temporary folder.
    const std::string shared_temp = fs::temp_directory_path().string();
    std::string made, open_to_others, left_in_temp;
    for (const auto& [path, mode] : ListWithModes(qbtest::TempDir())) {
        if (before.count(path) != 0 || path.rfind(fixtures_ + "/", 0) == 0 ||
            path.rfind(www_ + "/", 0) == 0 || path == RequestsLog())
            continue;  // staged by the test, or written by its own peers
        char line[32];
        std::snprintf(line, sizeof line, " %04o\n", mode);
        made += path + line;
        if ((mode & 077) != 0) open_to_others += path + line;
        if (path.rfind(shared_temp + "/", 0) == 0) left_in_temp += path + line;
    }
    EXPECT_NE(made.find(trade_ + "/User/"), std::string::npos) << made;
    EXPECT_EQ(open_to_others, "") << made;
    EXPECT_EQ(left_in_temp, "") << made;
}

// A screen's client request log goes from the usage trace through the frame to the host, as
// the request "jxvds.channel.trlog.prc": the screen's number, its texts and the code, each with
// a comma, and the terminating zero.
TEST_F(MainProgramEndToEnd, AScreensClientRequestLogReachesTheHost) {
    fs::copy_file(TRACE_SCREEN, trade_ + "/Screen/scr1000.so", fs::copy_options::overwrite_existing);
    const std::string records = qbtest::MakeTempSubdir(qbtest::PerTest("records"));
    host_.reset();
    StartHost({"--record-dir", records});
    ASSERT_FALSE(HasFatalFailure());
    WriteServerFiles({http_->port()});
    SignOnAndWaitForTheFrame();
    const std::string expected = std::string("S=1000,start,screen,CO=005930,tracescreen,") + '\0';
    std::string sent;
    EXPECT_TRUE(PumpUntil(
        [&] {
            sent = qbtest::ReadFile(records + "/jxvds.channel.trlog.prc.1");
            return !sent.empty();
        },
        60s))
        << host_->Out();
    EXPECT_EQ(sent, expected);
}

// The start with a start page that is a web page: the steps of the launcher and of the main
// program (their step trace) come in the order of the start-up, and the frame is painted on the
// screen before the start page opens and its web view starts the page engine.
TEST_F(MainProgramEndToEnd, TheFrameIsPaintedBeforeTheWebStartPageStarts) {
    if (!fs::exists(std::string(QBTEST_TRADE_DIR) + "/libzelwebengine.so"))
        GTEST_SKIP() << "no page engine in this build (Qt WebEngine not installed)";
    fs::copy_file(WEB_START_PAGE, trade_ + "/Screen/scr1000.so", fs::copy_options::overwrite_existing);
    qbtest::WriteFile(www_ + "/start.html", "<html><body><h1>Start</h1></body></html>");
    const std::string trace = qbtest::TempDir() + "/steps.txt";
    setenv("QB_STEP_TRACE", trace.c_str(), 1);
    setenv("QB_WEB_START_PAGE_URL",
           ("http://127.0.0.1:" + std::to_string(http_->port()) + "/start.html").c_str(), 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    struct Unset {
        ~Unset() {
            for (const char* name : {"QB_STEP_TRACE", "QB_WEB_START_PAGE_URL", "QTWEBENGINE_DISABLE_SANDBOX"})
                unsetenv(name);
        }
    } unset;
    const pal::DWORD launcher = StartLauncher("user1", "secret1");
    ASSERT_NE(launcher, 0u);
    const auto steps = [&] {
        std::vector<std::string> seen;
        std::istringstream lines(qbtest::ReadFile(trace));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            long long stamp = 0;
            int pid = 0;
            std::string step;
            if (fields >> stamp >> pid && std::getline(fields >> std::ws, step)) seen.push_back(step);
        }
        return seen;
    };
    const auto has = [&](const std::string& step) {
        const auto seen = steps();
        return std::find(seen.begin(), seen.end(), step) != seen.end();
    };
    ASSERT_TRUE(PumpUntil([&] { return has("web page loaded"); }, 90s)) << qbtest::ReadFile(trace) << Debug();
    ASSERT_EQ(pal::Process::Wait(launcher, 60000), 0u);
    // Each step after the one before it; the start-up sequence ends before the start page opens
    // (the frame may be painted before or after its end, from the settings transfer's loop).
    const std::vector<std::string> order = {
        "QBStarter LOGIN",
        "QBStarter signed on",
        "QBStarter main program starting",
        "QBMain main",
        "QBMain launch key taken",
        "QBMain connected",
        "QBMain session joined",
        "QBMain signed on",
        "QBMain frame loading",
        "QBMain frame shown",
        "QBMain first paint",
        "QBMain start page opening",
        "web view engine loading",
        "web view made",
        "QBMain start page open",
        "web page loaded",
    };
    const auto seen = steps();
    const auto index_of = [&](const std::string& step) {
        return static_cast<std::size_t>(std::find(seen.begin(), seen.end(), step) - seen.begin());
    };
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        ASSERT_LT(index_of(order[i]), seen.size()) << qbtest::ReadFile(trace);
        if (i > 0) {
            EXPECT_GT(index_of(order[i]), index_of(order[i - 1])) << qbtest::ReadFile(trace);
        }
    }
    EXPECT_LT(index_of("QBMain started"), index_of("QBMain start page opening")) << qbtest::ReadFile(trace);
    // The program's own output carries none of it.
    EXPECT_EQ(Debug().find("first paint"), std::string::npos);
    EXPECT_EQ(Debug().find("Quillbarrow ERROR"), std::string::npos) << Debug();
}

}  // namespace

namespace {

// The user's road on a real X server with a window manager, driven by real pointer and key
// events: sign on by clicking the fields and typing, open screens from the frame's menu by mouse
// and by keyboard, lock the screen and try to bring the frame back through the window manager,
// unlock with a wrong and then the right password, and close. Grabs of the screen go to the
// test's folder.
TEST_F(MainProgramEndToEnd, OnADesktopTheUserSignsOnOpensScreensLocksAndCloses) {
    if (const std::string missing = qbdesktop::DesktopSession::Missing(); !missing.empty())
        GTEST_SKIP() << "no desktop to run on: " << missing
                     << " not installed (scripts/setup.sh installs them)";
    const std::string shots = qbtest::TempDir();
    qbdesktop::DesktopSession desk;
    ASSERT_TRUE(desk.Start(shots)) << qbtest::ReadFile(shots + "/xvfb.log");
    const qbdesktop::ProgramsOnDesktop on_desktop(desk);
    const ProgramsEndFirst programs_end_first;

    // The login window: each field is clicked on its hint, then typed into.
    pal::SpawnOptions options;
    options.working_dir = trade_;
    options.extra_env = UserEnv();
    const pal::DWORD launcher = pal::Process::Spawn(trade_ + "/QBStarter", {"/autostart"}, options);
    ASSERT_NE(launcher, 0u);
    const auto login = desk.WaitWindow("^Quillbarrow Launcher$");
    ASSERT_TRUE(login) << Debug();
    // The window takes input once it has settled; input given before is lost, which the launcher
    // reports ("Login ID is empty") and the user does again.
    const qbdesktop::WindowGeometry lg = desk.Geometry(*login);
    const std::string focus = "windowfocus --sync " + std::to_string(*login);
    for (int attempt = 0; attempt < 4; ++attempt) {
        PumpUntil([] { return false; }, 1500ms);
        desk.Xdotool("windowactivate --sync " + std::to_string(*login));
        desk.Click(lg.x + 680, lg.y + 135);
        PumpUntil([] { return false; }, 300ms);
        desk.Xdotool(focus);
        desk.Type("user1");
        desk.Click(lg.x + 680, lg.y + 167);
        PumpUntil([] { return false; }, 300ms);
        desk.Xdotool(focus);
        desk.Type("secret1");
        PumpUntil([] { return false; }, 300ms);
        if (attempt == 0) desk.Grab(shots, "desktop_01_login");
        desk.Click(lg.x + 757, lg.y + 213);  // LOGIN
        // The launcher's refusal is a box of the launcher's own (the main program's dialogs bear
        // the same name); a loaded machine may take long to answer either way.
        std::optional<unsigned long> refused;
        PumpUntil(
            [&] {
                for (unsigned long w : desk.Windows("^Quillbarrow$", static_cast<long>(launcher)))
                    if (desk.Geometry(w).width < 400) refused = w;
                return refused.has_value() ||
                       Debug().find("Quillbarrow MainFrame ready") != std::string::npos;
            },
            120s);
        if (!refused) break;
        desk.Xdotool("windowactivate --sync " + std::to_string(*refused));
        desk.Key("Return");
    }
    ASSERT_TRUE(WaitDebug("Quillbarrow MainFrame ready", 120s)) << Debug();
    // The settings' dialog over the frame has ended: the frame takes keys.
    ASSERT_TRUE(WaitDebug("Quillbarrow InitInstance 2", 120s)) << Debug();
    ASSERT_EQ(pal::Process::Wait(launcher, 60000), 0u);
    EXPECT_EQ(Debug().find("secret1"), std::string::npos);
    const auto frame_id = FrameOnTheDesktop(desk);
    ASSERT_TRUE(frame_id) << Debug();
    const unsigned long frame = *frame_id;
    ASSERT_TRUE(PumpUntil([&] { return !desk.Iconic(frame) && desk.Geometry(frame).width > 600; }, 60s));
    desk.Grab(shots, "desktop_02_frame");

    const auto menus = [&] { return MenuWindows(desk); };

    // By mouse: a right click on the frame, Market, then Chart in its submenu.
    const qbdesktop::WindowGeometry fg = desk.Geometry(frame);
    desk.Click(fg.x + fg.width / 2, fg.y + fg.height - 120, 3);
    ASSERT_TRUE(PumpUntil([&] { return menus().size() == 1; }, 30s));
    const qbdesktop::WindowGeometry root = desk.Geometry(menus()[0]);
    const int item = (root.height - 6) / 3;  // Setup, Market, View
    desk.Move(root.x + 30, root.y + 3 + item + item / 2);
    ASSERT_TRUE(PumpUntil([&] { return menus().size() == 2; }, 30s));
    const qbdesktop::WindowGeometry sub = desk.Geometry(menus()[1]);
    const int separator = sub.height - 6 - 2 * item;  // Start page, a line, Chart
    desk.Move(sub.x + 40, sub.y + 3 + item + separator + item / 2);
    desk.Grab(shots, "desktop_03_menu_by_mouse");
    desk.Click(sub.x + 40, sub.y + 3 + item + separator + item / 2);
    ASSERT_TRUE(WaitDebug("Quillbarrow screen 2000 from the menu")) << Debug();
    ASSERT_TRUE(PumpUntil([&] { return menus().empty(); }, 30s));

    // By keyboard: F10 opens the menu and Escape closes it; F10, Down to Market, Right into its
    // submenu, Return on the start page.
    desk.Xdotool("windowactivate --sync " + std::to_string(frame));
    desk.Key("F10");
    ASSERT_TRUE(PumpUntil([&] { return menus().size() == 1; }, 30s));
    desk.Key("Escape");
    ASSERT_TRUE(PumpUntil([&] { return menus().empty(); }, 30s));
    desk.Key("F10");
    ASSERT_TRUE(PumpUntil([&] { return menus().size() == 1; }, 30s));
    desk.Key("Down Right");
    ASSERT_TRUE(PumpUntil([&] { return menus().size() == 2; }, 30s));
    desk.Grab(shots, "desktop_04_menu_by_keys");
    desk.Key("Return");
    ASSERT_TRUE(WaitDebug("Quillbarrow screen 1000 from the menu")) << Debug();

    // The screen lock from the keyboard: Setup, then its marked letter L.
    desk.Xdotool("windowactivate --sync " + std::to_string(frame));
    desk.Key("F10");
    ASSERT_TRUE(PumpUntil([&] { return menus().size() == 1; }, 30s));
    desk.Key("Return");
    ASSERT_TRUE(PumpUntil([&] { return menus().size() == 2; }, 30s));
    desk.Key("l");
    ASSERT_TRUE(PumpUntil([&] { return desk.Iconic(frame); }, 30s));
    // The window manager brings the frame back (as a taskbar would): the unlock is asked and the
    // frame stays iconified.
    desk.Xdotool("windowactivate " + std::to_string(frame));
    const auto unlock = desk.WaitWindow("^Screen Lock$");
    ASSERT_TRUE(unlock);
    PumpUntil([] { return false; }, 1s);
    EXPECT_TRUE(desk.Iconic(frame));
    desk.Xdotool("windowactivate " + std::to_string(frame));
    PumpUntil([] { return false; }, 1s);
    EXPECT_TRUE(desk.Iconic(frame));
    desk.Grab(shots, "desktop_05_locked");
    // A wrong password: told so, still locked.
    const qbdesktop::WindowGeometry ug = desk.Geometry(*unlock);
    desk.Click(ug.x + 150, ug.y + 89);
    desk.Type("wrong");
    desk.Click(ug.x + 202, ug.y + 135);  // OK
    ASSERT_TRUE(PumpUntil([&] { return desk.Windows("^Screen Lock$").size() == 2; }, 30s));
    desk.Grab(shots, "desktop_06_wrong_password");
    for (unsigned long box : desk.Windows("^Screen Lock$"))
        if (box != *unlock) {
            const qbdesktop::WindowGeometry bg = desk.Geometry(box);
            desk.Click(bg.x + bg.width - 64, bg.y + bg.height - 30);  // its OK
        }
    ASSERT_TRUE(PumpUntil([&] { return desk.Windows("^Screen Lock$").size() == 1; }, 30s));
    EXPECT_TRUE(desk.Iconic(frame));
    // The right password opens it, given with Return.
    desk.Click(ug.x + 150, ug.y + 89);
    desk.Type("secret1");
    desk.Key("Return");
    ASSERT_TRUE(PumpUntil([&] { return !desk.Iconic(frame) && desk.Windows("^Screen Lock$").empty(); }, 30s))
        << Debug();
    desk.Grab(shots, "desktop_07_unlocked");

    // Maximised and restored by double clicks on the caption, then made smaller and moved through
    // the window manager.
    const qbdesktop::WindowGeometry normal = desk.Geometry(frame);
    desk.DoubleClick(normal.x + 300, normal.y + 12);
    ASSERT_TRUE(PumpUntil([&] { return desk.Geometry(frame).width >= 1600; }, 30s))
        << desk.Geometry(frame).width;
    desk.Grab(shots, "desktop_08_maximised");
    desk.DoubleClick(normal.x + 300, 12);
    ASSERT_TRUE(PumpUntil([&] { return desk.Geometry(frame).width == normal.width; }, 30s))
        << desk.Geometry(frame).width;
    EXPECT_EQ(desk.Geometry(frame).height, normal.height);
    desk.Xdotool("windowsize --sync " + std::to_string(frame) + " 1100 700");
    desk.Xdotool("windowmove --sync " + std::to_string(frame) + " 70 60");
    ASSERT_TRUE(PumpUntil(
        [&] {
            const qbdesktop::WindowGeometry g = desk.Geometry(frame);
            return g.width == 1100 && g.height == 700 && g.x == 70 && g.y == 60;
        },
        30s));
    desk.Grab(shots, "desktop_09_resized");

    // Close by the caption's close button, then LOGOUT in the question.
    const qbdesktop::WindowGeometry now = desk.Geometry(frame);
    desk.Click(now.x + now.width - 23, now.y + 15);
    std::optional<unsigned long> question;
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (unsigned long w : desk.Windows("."))
                if (w != frame && desk.Geometry(w).width == 315) question = w;
            return question.has_value();
        },
        30s))
        << Debug();
    desk.Grab(shots, "desktop_10_quit_question");
    ASSERT_TRUE(AnswerCloseQuestion(desk, *question, kLogoutButton)) << Debug();
    ASSERT_TRUE(WaitDebug("Quillbarrow SignOff done", 120s)) << Debug();
    ASSERT_TRUE(PumpUntil([&] { return qbstarter::FirstProcessByName("QBMain") == 0; }, 60s)) << Debug();
    // The frame's last size and place are kept for the next start.
    EXPECT_NE(qbtest::ReadFile(trade_ + "/User/zoDori.ini").find("MainFrmRect=70,60,1170,760"),
              std::string::npos)
        << qbtest::ReadFile(trade_ + "/User/zoDori.ini");
}

using qbdesktop::Arranged;

// True when a dialog's area of the screen shows the dialog as the program draws it: a caption
// bar (a row mostly of the active or the inactive caption colour near the top) over a face (the
// commonest colour below the caption, not black) with something drawn on it. A window whose
// picture never reaches the screen is one black rectangle.
static bool ShowsTheDialog(const QImage& screen, const qbdesktop::WindowGeometry& g) {
    const QRect area = QRect(g.x, g.y, g.width, g.height).intersected(screen.rect());
    if (area.width() < 40 || area.height() < 40) return false;
    const auto caption_colour = [](QRgb c) {
        c &= 0xffffff;
        return c == (qRgb(10, 36, 106) & 0xffffff) || c == (qRgb(128, 128, 128) & 0xffffff);
    };
    bool caption = false;
    for (int y = area.top(); y < area.top() + 12 && !caption; ++y) {
        int count = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            count += caption_colour(screen.pixel(x, y)) ? 1 : 0;
        caption = count * 2 > area.width();
    }
    std::map<QRgb, int> colours;
    for (int y = area.top() + 30; y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++colours[screen.pixel(x, y) & 0xffffff];
    const auto face = std::max_element(colours.begin(), colours.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return caption && face != colours.end() && face->first != 0 && colours.size() > 2;
}

// The frame's own controls on a desktop without a taskbar, by the user's keys and clicks: a
// screen number typed into the frame's box opens that screen; the View menu tiles the screens
// and cascades them inside the frame; Setup's User Information and Preferences show their
// dialogs, and a preference changed there is kept; the screen lock leaves its way back in view,
// and that way asks for the password.
TEST_F(MainProgramEndToEnd, OnADesktopTheFramesOwnControlsWorkAndTheLockLeavesAWayBack) {
    if (const std::string missing = qbdesktop::DesktopSession::Missing(); !missing.empty())
        GTEST_SKIP() << "no desktop to run on: " << missing
                     << " not installed (scripts/setup.sh installs them)";
    const std::string shots = qbtest::TempDir();
    qbdesktop::DesktopSession desk;
    ASSERT_TRUE(desk.Start(shots)) << qbtest::ReadFile(shots + "/xvfb.log");
    const qbdesktop::ProgramsOnDesktop on_desktop(desk);
    const ProgramsEndFirst programs_end_first;
    const pal::DWORD launcher = StartLauncher("user1", "secret1");
    ASSERT_NE(launcher, 0u);
    ASSERT_TRUE(WaitDebug("Quillbarrow MainFrame ready", 180s)) << Debug();
    // The settings' dialog over the frame has ended: the frame takes keys.
    ASSERT_TRUE(WaitDebug("Quillbarrow InitInstance 2", 120s)) << Debug();
    ASSERT_EQ(pal::Process::Wait(launcher, 60000), 0u);
    const pal::DWORD program = qbstarter::FirstProcessByName("QBMain");
    ASSERT_NE(program, 0u);
    const auto frame_id = FrameOnTheDesktop(desk);
    ASSERT_TRUE(frame_id) << Debug();
    const unsigned long frame = *frame_id;
    ASSERT_TRUE(PumpUntil([&] { return !desk.Iconic(frame) && desk.Geometry(frame).width > 600; }, 60s));
    ASSERT_TRUE(WaitDebug("Quillbarrow screen 1000 from the start; open 1000")) << Debug();

    // The screen-number box (left in the strip at the top of the client, under the 30-pixel
    // caption): 2000 and Return.
    // Keys typed before the window manager has given the frame the focus are lost; the user
    // then types again.
    const qbdesktop::WindowGeometry fg = desk.Geometry(frame);
    // The start page opens at the top left of the screens' area, below the 28-pixel strip: the
    // user first moves it down by its caption.
    desk.Xdotool("windowactivate --sync " + std::to_string(frame));
    desk.Drag(fg.x + 300, fg.y + 30 + 28 + 10, fg.x + 300, fg.y + 30 + 28 + 130);
    PumpUntil([] { return false; }, 500ms);
    for (int attempt = 0; attempt < 4 && !WaitDebug("Quillbarrow screen 2000 from a message", 0s);
         ++attempt) {
        desk.Xdotool("windowactivate --sync " + std::to_string(frame));
        desk.Click(fg.x + 4 + 100, fg.y + 30 + 14);
        PumpUntil([] { return false; }, 500ms);
        desk.Key("End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
        desk.Type("2000");
        desk.Key("Return");
        WaitDebug("Quillbarrow screen 2000 from a message", 20s);
    }
    ASSERT_TRUE(WaitDebug("Quillbarrow screen 2000 from a message; open 1000,2000", 0s)) << Debug();
    desk.Grab(shots, "frame_01_by_number");

    // View: the tiles one above another, then the cascade, which gives the screens one size that
    // keeps them inside the frame and steps each screen one title bar down and right.
    const auto menu_command = [&](const std::string& keys) {
        desk.Xdotool("windowactivate --sync " + std::to_string(frame));
        desk.Key("F10");
        if (!PumpUntil([&] { return MenuWindows(desk).size() == 1; }, 30s)) return false;
        desk.Key(keys);
        return true;
    };
    ASSERT_TRUE(menu_command("Down Down Right Down Down Down Return"));
    ASSERT_TRUE(WaitDebug("Quillbarrow arranged tiled horizontal:")) << Debug();
    const auto tiled = Arranged(Debug(), "tiled horizontal");
    ASSERT_EQ(tiled.size(), 2u) << Debug();
    EXPECT_EQ(tiled[0].width, tiled[1].width);
    EXPECT_GT(tiled[0].width, 1000);
    EXPECT_GT(tiled[1].y, tiled[0].y + tiled[0].height - 1);
    ASSERT_TRUE(menu_command("Down Down Right Down Down Return"));
    ASSERT_TRUE(WaitDebug("Quillbarrow arranged cascade:")) << Debug();
    desk.Grab(shots, "frame_02_cascade");
    const auto cascade = Arranged(Debug(), "cascade");
    ASSERT_EQ(cascade.size(), 2u) << Debug();
    // One size, each inside the client the tiles spanned.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(cascade[i].width, cascade[0].width) << i;
        EXPECT_EQ(cascade[i].height, cascade[0].height) << i;
        EXPECT_GE(cascade[i].x, tiled[0].x) << i;
        EXPECT_LE(cascade[i].x + cascade[i].width, tiled[0].x + tiled[0].width) << i;
    }
    const int dx = cascade[1].x - cascade[0].x, dy = cascade[1].y - cascade[0].y;
    EXPECT_GT(std::abs(dx), 10);
    EXPECT_EQ(dx, dy);

    // Setup: User Information, closed with Return; Preferences, where Space changes the first
    // choice (confirm each order), Tab goes on to the next one (save the settings on closing),
    // Space changes that too, and Return keeps both in the user's preference file.
    ASSERT_TRUE(menu_command("Right Down Down Down Down Down Return"));
    const auto info = desk.WaitWindow("^User Information$", 30s, static_cast<long>(program));
    ASSERT_TRUE(info) << Debug();
    PumpUntil([] { return false; }, 1s);
    EXPECT_TRUE(ShowsTheDialog(desk.Grab(shots, "frame_03_user_information"), desk.Geometry(*info)))
        << "the dialog is not on the screen: " << shots << "/frame_03_user_information.png";
    desk.Xdotool("windowactivate --sync " + std::to_string(*info));
    desk.Key("Return");
    ASSERT_TRUE(PumpUntil([&] { return desk.Windows("^User Information$").empty(); }, 30s));
    ASSERT_TRUE(menu_command("Right Return"));
    const auto prefs = desk.WaitWindow("^Preferences$", 30s, static_cast<long>(program));
    ASSERT_TRUE(prefs) << Debug();
    PumpUntil([] { return false; }, 1s);
    EXPECT_TRUE(ShowsTheDialog(desk.Grab(shots, "frame_04_preferences"), desk.Geometry(*prefs)))
        << "the dialog is not on the screen: " << shots << "/frame_04_preferences.png";
    desk.Xdotool("windowactivate --sync " + std::to_string(*prefs));
    desk.Key("space Tab space Return");
    ASSERT_TRUE(PumpUntil([&] { return desk.Windows("^Preferences$").empty(); }, 30s));
    EXPECT_TRUE(PumpUntil(
        [&] {
            const std::string kept = qbtest::ReadFile(trade_ + "/User/Quillbarrow.ini");
            return kept.find("ConfirmPopupOrder=0") != std::string::npos &&
                   kept.find("AutoSaveSetting=0") != std::string::npos;
        },
        30s))
        << qbtest::ReadFile(trade_ + "/User/Quillbarrow.ini");

    // The lock: the frame goes to an icon that this desktop does not show; the way back stays in
    // view, inside the screen, and asks for the password before the frame comes back.
    ASSERT_TRUE(menu_command("Right"));
    desk.Key("l");
    ASSERT_TRUE(PumpUntil([&] { return desk.Iconic(frame); }, 30s));
    const auto way_back = desk.WaitWindow("^Quillbarrow - Screen Lock$", 30s, static_cast<long>(program));
    ASSERT_TRUE(way_back) << Debug();
    const qbdesktop::WindowGeometry wg = desk.Geometry(*way_back);
    EXPECT_FALSE(desk.Iconic(*way_back));
    EXPECT_GE(wg.x, 0);
    EXPECT_GE(wg.y, 0);
    EXPECT_LE(wg.x + wg.width, 1600);
    EXPECT_LE(wg.y + wg.height, 1000);
    PumpUntil([] { return false; }, 1s);  // painted
    desk.Grab(shots, "frame_05_locked");
    desk.Click(wg.x + wg.width / 2, wg.y + wg.height / 2);
    const auto unlock = desk.WaitWindow("^Screen Lock$", 30s, static_cast<long>(program));
    ASSERT_TRUE(unlock) << Debug();
    PumpUntil([] { return false; }, 1s);
    EXPECT_TRUE(desk.Iconic(frame));  // not before the password
    desk.Xdotool("windowactivate --sync " + std::to_string(*unlock));
    desk.Type("secret1");
    desk.Key("Return");
    ASSERT_TRUE(PumpUntil(
        [&] {
            return !desk.Iconic(frame) && desk.Windows("Screen Lock$", static_cast<long>(program)).empty();
        },
        30s))
        << Debug();
    desk.Grab(shots, "frame_06_unlocked");
}

// Tab screens from the frame's menu, with the shipped list of tab screens and the sample
// modules: a screen of mode 5 shows the financial chart hosting sample 6002, whose click changes
// the tab screen's symbol; the frame's size and link commands reach the tab screen, the link
// opening screen 395 with the symbol and the order kind; closing the frame ends the tab screen,
// which keeps its tab and size in "zelTab.ini"; a screen of mode 0 comes back on its stored tab,
// the news or the watch list hosting their samples.
TEST_F(MainProgramEndToEnd, TabScreensOpenFromTheMenuFollowTheirSymbolAndEndWithTheirFrame) {
    const std::string built = QBTEST_TRADE_DIR;
    for (const char* module : {"scr2004.so", "scr2007.so", "scr6002.so"})
        fs::copy_file(built + "/Screen/" + module, trade_ + "/Screen/" + module,
                      fs::copy_options::overwrite_existing);
    fs::copy_file(built + "/System/tabscreens.ini", trade_ + "/System/tabscreens.ini",
                  fs::copy_options::overwrite_existing);
    ASSERT_NE(qbtest::ReadFile(trade_ + "/System/tabscreens.ini").find("3003=5,3062"), std::string::npos);
    // Screen 395, which the link commands open, is the watch-list sample on its own.
    qbtest::WriteFile(trade_ + "/System Data/uicontent.dat",
                      zctest::BuildUiContent({{1000, 1, {"", "Start page", "scr1000.dll"}},
                                              {2000, 1, {"", "Chart", "scr1000.dll"}},
                                              {7000, 1, {"", "Stock tabs", ""}},
                                              {3003, 1, {"", "Financial chart", ""}},
                                              {395, 1, {"", "Order", "scr2004.dll"}}}));
    qbtest::WriteFile(trade_ + "/System Data/AccessControl.dat",
                      zctest::BuildAccessControl(16, {395, 1000, 2000, 7000, 3003}, {{15, 15}}));
    qbtest::WriteFile(trade_ + "/System Data/screentitle.dat",
                      "{|0|Market\n#|1000|Start page\n~|0|\n#|2000|Chart\n#|7000|Stock tabs\n"
                      "#|3003|Financial chart\n}|0|\n");
    const std::string ini = trade_ + "/User/zelTab.ini";
    SignOnAndWaitForTheFrame();
    const pal::HWND main = Frame();
    const std::string shots = qbtest::TempDir();

    const auto number = [&](const std::string& pattern, int group = 1) -> long {
        const std::regex re(pattern);
        std::smatch m;
        const std::string all = Debug();
        return std::regex_search(all, m, re) ? std::stol(m[group]) : 0;
    };
    // The width of the chart sample's window as it last told it.
    const auto chart_width = [&] {
        const std::string all = Debug();
        const std::regex size("Sample screen 6002 size (\\d+)x");
        int width = 0;
        for (auto it = std::sregex_iterator(all.begin(), all.end(), size); it != std::sregex_iterator(); ++it)
            width = std::stoi((*it)[1]);
        return width;
    };
    // The program's own screen capture, kept in the test's folder.
    std::set<std::string> captured;
    const auto capture = [&](const std::string& name) {
        const std::string folder = trade_ + "/User/capture";
        std::string shot;
        const auto fresh = [&] {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(folder, ec))
                if (e.path().extension() == ".png" && captured.count(e.path().string()) == 0 &&
                    e.file_size(ec) > 0) {
                    shot = e.path().string();
                    return true;
                }
            return false;
        };
        for (int attempt = 0; attempt < 10 && shot.empty(); ++attempt) {
            pal::PostMessage(main, kWmCommand, 7765, 0);  // Setup > Screen Capture
            PumpUntil(fresh, 5s);
        }
        ASSERT_FALSE(shot.empty()) << Debug();
        captured.insert(shot);
        PumpUntil([] { return false; }, 500ms);  // the program finishes writing it
        fs::copy_file(shot, shots + "/" + name + ".png", fs::copy_options::overwrite_existing);
    };

    // Mode 5 from the menu: the financial chart cell hosts sample 6002.
    pal::PostMessage(main, kWmInitMenuPopup, 0, 0);
    pal::PostMessage(main, kWmCommand, 13003, 0);
    ASSERT_TRUE(WaitDebug("Quillbarrow screen 3003 from the menu")) << Debug();
    ASSERT_TRUE(WaitDebug("Sample screen 6002 started in window ")) << Debug();
    ASSERT_TRUE(WaitDebug("tab screen 3003 mode 5 frame ")) << Debug();
    const pal::HWND chart_frame =
        static_cast<pal::HWND>(number("tab screen 3003 mode 5 frame (\\d+) window"));
    const pal::HWND chart = static_cast<pal::HWND>(number("Sample screen 6002 started in window (\\d+)"));
    ASSERT_NE(chart_frame, 0u) << Debug();
    ASSERT_NE(chart, 0u);
    // A click in the hosted screen asks for another symbol: the tab screen takes it and hands it
    // back to the chart.
    pal::PostMessage(chart, 0x0201, 1, (5 << 16) | 5);  // WM_LBUTTONDOWN
    pal::PostMessage(chart, 0x0202, 0, (5 << 16) | 5);  // WM_LBUTTONUP
    ASSERT_TRUE(WaitDebug("Sample screen 6002 shows 000660")) << Debug();
    capture("tabscreen_1_financial_chart");

    // 205 and 204 step the size up and back, each applying the basic size of the screen, which
    // the frame's client area takes; 207 opens screen 395 with the symbol and order kind 1.
    pal::PostMessage(chart_frame, kWmCommand, 205, 0);
    pal::PostMessage(chart_frame, kWmCommand, 204, 0);
    ASSERT_TRUE(PumpUntil([&] { return chart_width() > 800; }, 60s)) << Debug();
    pal::PostMessage(chart_frame, kWmCommand, 207, 0);
    ASSERT_TRUE(WaitDebug("Sample screen 395 started in window ")) << Debug();
    EXPECT_TRUE(std::regex_search(
        Debug(), std::regex("Sample screen 395 started in window \\d+ with codes 0=000660 10=1\n")))
        << Debug();
    // 208: the same with order kind 2 (screen 395 is open and comes to the front; the codes stay
    // for the next screen).
    pal::PostMessage(chart_frame, kWmCommand, 208, 0);
    // Closing the frame ends the tab screen and the screen its cell hosts; the tab and the basic
    // size are kept.
    pal::PostMessage(chart_frame, 0x0010, 0, 0);  // WM_CLOSE
    ASSERT_TRUE(WaitDebug("Sample screen 6002 ends")) << Debug();
    ASSERT_TRUE(
        PumpUntil([&] { return qbtest::ReadFile(ini).find("MAIN_WIDTH") != std::string::npos; }, 30s));
    EXPECT_NE(qbtest::ReadFile(ini).find("3003_TAB1110=0"), std::string::npos) << qbtest::ReadFile(ini);
    EXPECT_NE(qbtest::ReadFile(ini).find("MAIN_WIDTH=912"), std::string::npos) << qbtest::ReadFile(ini);
    EXPECT_NE(qbtest::ReadFile(ini).find("MAIN_HEIGHT=608"), std::string::npos) << qbtest::ReadFile(ini);

    // Mode 0 comes back on its stored tab: the news, started with the codes the link left, then
    // given the symbol by the screen manager.
    pal::Profile::WriteString("MAIN", "7000_TAB1110", "1", ini.c_str());
    pal::PostMessage(main, kWmInitMenuPopup, 0, 0);
    pal::PostMessage(main, kWmCommand, 13002, 0);
    ASSERT_TRUE(WaitDebug("Sample screen 2007 started in window ")) << Debug();
    EXPECT_TRUE(std::regex_search(
        Debug(), std::regex("Sample screen 2007 started in window \\d+ with codes 0=000660 10=2\n")))
        << Debug();
    ASSERT_TRUE(WaitDebug("Sample screen 2007 told the symbol changed")) << Debug();
    ASSERT_TRUE(WaitDebug("tab screen 7000 mode 0 frame ")) << Debug();
    const pal::HWND tabs_frame = static_cast<pal::HWND>(number("tab screen 7000 mode 0 frame (\\d+) window"));
    ASSERT_NE(tabs_frame, 0u) << Debug();
    capture("tabscreen_2_news");
    pal::PostMessage(tabs_frame, 0x0010, 0, 0);
    ASSERT_TRUE(WaitDebug("Sample screen 2007 ends")) << Debug();

    // The watch list, the last tab of mode 0.
    ASSERT_TRUE(
        PumpUntil([&] { return qbtest::ReadFile(ini).find("7000_TAB1110=1") != std::string::npos; }, 30s));
    pal::Profile::WriteString("MAIN", "7000_TAB1110", "5", ini.c_str());
    pal::PostMessage(main, kWmInitMenuPopup, 0, 0);
    pal::PostMessage(main, kWmCommand, 13002, 0);
    ASSERT_TRUE(WaitDebug("Sample screen 2004 started in window ")) << Debug();
    capture("tabscreen_3_watchlist");

    EXPECT_EQ(Debug().find("Quillbarrow ERROR"), std::string::npos) << Debug();
    EXPECT_NE(qbstarter::FirstProcessByName("QBMain"), 0u);
}

TEST_F(MainProgramEndToEnd, ALostConnectionAsksClosesAndStartsTheLauncherOnce) {
    SignOnAndWaitForTheFrame();
    // The host refuses every new link and drops the one there: the PC server gives up and tells
    // the program.
    host_->Command("refuse 5 1000");
    host_->Command("drop all");
    // "Do you want to excute Quillbarrow again?" Yes: restart mode 1.
    ASSERT_TRUE(Answer(6, 120s)) << Debug();  // IDYES
    ASSERT_TRUE(WaitDebug("Quillbarrow SignOff done", 120s)) << Debug();
    ASSERT_TRUE(PumpUntil([&] { return qbstarter::FirstProcessByName("QBMain") == 0; }, 60s)) << Debug();
    // The launcher was started once, without switches (only this installation's count: other
    // tests may run launchers of their own).
    ASSERT_TRUE(PumpUntil([&] { return qbstarter::FirstProcessByName("QBStarter") != 0; }, 30s));
    EXPECT_EQ(pal::Registry::GetDword(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Restart")
                  .value_or(9),
              1u);
    int launchers = 0;
    std::string seen;
    for (const auto& p : pal::Process::List())
        if (p.name == "QBStarter" && p.exe_path.rfind(trade_ + "/", 0) == 0) {
            ++launchers;
            seen += std::to_string(p.pid) + "<-" + std::to_string(p.parent_pid) + " ";
        }
    EXPECT_EQ(launchers, 1) << seen;
}

}  // namespace

namespace {

// The host drops both links while it stays up: they come back under the session's MID, the
// host still holds the subscriptions, and both tickers move again without a word to the user.
TEST_F(MainProgramEndToEnd, TickersMoveAgainAfterTheHostDropsEveryLink) {
    SignOnAndWaitForTheFrame();
    ASSERT_TRUE(PumpUntil([&] { return Count("Quillbarrow ticker stcr ") >= 105; }, 30s));
    const int stocks = Count("Quillbarrow ticker stcr ");
    const int indexes = Count("Quillbarrow ticker ixcr ");
    host_->Command("drop all");
    ASSERT_TRUE(WaitDebug("wbScreenManager event 7 0")) << Debug();
    // Both links validated again, each resuming what it had subscribed.
    ASSERT_TRUE(host_->WaitForCount({"READY", "link=main"}, 2, 60s)) << host_->Out();
    ASSERT_TRUE(host_->WaitForCount({"READY", "link=second"}, 2, 60s)) << host_->Out();
    EXPECT_EQ(host_->Count({"READY", "link=second", "subjects=0"}), 1) << host_->Out();
    ASSERT_TRUE(WaitDebug("wbScreenManager event 6 1")) << Debug();
    host_->Command("publish stcr.KRX.000001.T");
    host_->Command("publish ixcr.KRX.0001.I");
    EXPECT_TRUE(PumpUntil([&] { return Count("Quillbarrow ticker stcr ") >= stocks + 105; }, 60s))
        << Count("Quillbarrow ticker stcr ");
    EXPECT_TRUE(PumpUntil([&] { return Count("Quillbarrow ticker ixcr ") >= indexes + 3; }, 60s))
        << Count("Quillbarrow ticker ixcr ");
    // Nothing was subscribed again, and nobody was asked anything.
    EXPECT_EQ(host_->Count({"DROP"}), 2) << host_->Out();
    EXPECT_EQ(pal::FindWindow("#32770", nullptr), 0u);
    EXPECT_NE(Frame(), 0u);
}

// An ending signal while a modal dialog (the close question) is open ends the program all the
// same, through the session-end road.
TEST_F(MainProgramEndToEnd, AnEndingSignalEndsTheProgramThroughAModalDialog) {
    SignOnAndWaitForTheFrame();
    ASSERT_TRUE(pal::PostMessage(Frame(), 0x0112, 0xF060, 0));  // WM_SYSCOMMAND SC_CLOSE
    ASSERT_TRUE(PumpUntil([&] { return pal::FindWindow("#32770", nullptr) != 0; }, 60s)) << Debug();
    const pal::DWORD program = qbstarter::FirstProcessByName("QBMain");
    ASSERT_NE(program, 0u);
    ASSERT_EQ(::kill(static_cast<pid_t>(program), SIGTERM), 0);
    EXPECT_TRUE(PumpUntil([&] { return qbstarter::FirstProcessByName("QBMain") == 0; }, 60s)) << Debug();
    EXPECT_NE(Debug().find("Quillbarrow ExitInstance 2"), std::string::npos) << Debug();
}

// The PC server is killed under the program: the user is asked, and whatever the answer the
// program ends; it never stays up without a server.
TEST_F(MainProgramEndToEnd, APcServerKilledEndsTheProgramAfterTheQuestion) {
    SignOnAndWaitForTheFrame();
    const pal::DWORD server = qbstarter::FirstProcessByName("QBWexServer");
    ASSERT_NE(server, 0u);
    ASSERT_EQ(::kill(static_cast<pid_t>(server), SIGKILL), 0);
    pal::Process::Wait(server, 30000);
    AnswerTheQuestionAndEnd();
    EXPECT_NE(Debug().find("Quillbarrow SignOff done"), std::string::npos) << Debug();
}

// The host ends and starts again: it knows no session, refuses the reconnection with MID_WRONG,
// and the user is asked; the program and the PC server end.
TEST_F(MainProgramEndToEnd, AHostStartedAgainRefusesTheSessionAndTheUserIsAsked) {
    SignOnAndWaitForTheFrame();
    KillHost(true);
    ASSERT_TRUE(host_->WaitForCount({"VALIDATE", "result=0", "code=2 "}, 1, 60s)) << host_->Out();
    EXPECT_FALSE(host_->Saw("result=1")) << host_->Out();
    AnswerTheQuestionAndEnd();
}

// The host is gone for good: the screen manager hears of the loss at once, and the question
// comes once the PC server has given up (every attempt of the schedule, shortened here).
TEST_F(MainProgramEndToEnd, AHostGoneForGoodIsToldToTheScreensThenAsked) {
    setenv("QB_WEXSERVER_RECONNECT_MS", "20", 1);
    SignOnAndWaitForTheFrame();
    KillHost(false);
    const auto lost = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitDebug("wbScreenManager event 7 0")) << Debug();
    ASSERT_TRUE(PumpUntil([&] { return pal::FindWindow("#32770", nullptr) != 0; }, 120s)) << Debug();
    // Not before the last of the 125 attempts, each at least 20 ms after the one before.
    EXPECT_GE(std::chrono::steady_clock::now() - lost, 125 * 20ms);
    AnswerTheQuestionAndEnd();
    EXPECT_EQ(Debug().find("wbScreenManager event 6 1"), std::string::npos) << Debug();
}

}  // namespace
