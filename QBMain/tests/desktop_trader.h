#pragma once

// The set-up the desktop walks share: a desktop of their own (desktop_session.h), the demo's
// world (its installation, screens and host fixtures) with the host and a download server, the
// launcher signing the demo user on, screens opened from the frame's menu or by their numbers,
// and the active screen found on a picture of the screen by its caption.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "desktop_session.h"
#include "framework_log.h"
#include "market_fixtures.h"
#include "pal/process.h"
#include "pal/session.h"
#include "paltest/net_peers.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "wexe2e/local_host.h"
#include "world.h"

namespace qbdesktop {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using paltest::PumpUntil;

inline constexpr char kPassword[] = "demo1234";
// The frame's own caption (12 pixels over the system caption height, 19) and border; the
// screen-number strip at the top of its client, which the screens leave free; the top of the
// screens' area, all from the frame's top.
inline constexpr int kFrameBorder = 4, kFrameCaption = 12 + 19, kStripHeight = 28;
inline constexpr int kScreensTop = kFrameCaption + kStripHeight;

// The caption of the active screen inside the frame, found on a picture of the screen by its
// colour (the active inner frame's caption is the only wide band of it): its left and right ends
// and its top and bottom rows, in screen coordinates.
struct Caption {
    int left = 0, right = 0, top = 0, bottom = 0;
    int Middle() const { return (top + bottom) / 2; }
    int Width() const { return right - left + 1; }
    // The three boxes at its right end.
    int CloseX() const { return right - 13; }
    int MaximiseX() const { return right - 33; }
    int MinimiseX() const { return right - 53; }
};

inline bool CaptionBlue(QRgb c) {
    return qBlue(c) > 150 && qRed(c) < 90 && qGreen(c) > 100 && qGreen(c) < 175;
}

// The commonest colour of `area` in a picture: the ground a text is drawn on.
inline QRgb CommonestColour(const QImage& image, const QRect& area) {
    std::map<QRgb, int> seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++seen[image.pixel(x, y)];
    if (seen.empty()) return 0;
    return std::max_element(seen.begin(), seen.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

inline std::optional<Caption> ActiveCaption(const QImage& image, const WindowGeometry& frame) {
    if (image.isNull()) return std::nullopt;
    const int x0 = std::max(0, frame.x), x1 = std::min(image.width(), frame.x + frame.width);
    const int y0 = std::max(0, frame.y + kFrameCaption),
              y1 = std::min(image.height(), frame.y + frame.height);
    int best = -1, best_count = 0;
    for (int y = y0; y < y1; ++y) {
        int count = 0;
        for (int x = x0; x < x1; ++x)
            count += CaptionBlue(image.pixel(x, y)) ? 1 : 0;
        if (count > best_count) best = y, best_count = count;
    }
    if (best_count < 150) return std::nullopt;
    Caption c;
    c.left = x0;
    while (c.left < x1 && !CaptionBlue(image.pixel(c.left, best)))
        ++c.left;
    c.right = x1 - 1;
    while (c.right > c.left && !CaptionBlue(image.pixel(c.right, best)))
        --c.right;
    // Its height is read left of the boxes: blue further left may be a back screen's.
    const int x = std::max(c.left, c.right - 75);
    c.top = c.bottom = best;
    while (c.top > y0 && CaptionBlue(image.pixel(x, c.top - 1)))
        --c.top;
    while (c.bottom + 1 < y1 && CaptionBlue(image.pixel(x, c.bottom + 1)))
        ++c.bottom;
    return c;
}

// The fixture: a desktop, the demo's world with its host and download server, and the frame of
// the signed-on main program; pictures are saved under names that begin with `prefix`.
class TraderDesktop : public testing::Test {
protected:
    explicit TraderDesktop(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        if (const std::string missing = qbdesktop::DesktopSession::Missing(); !missing.empty())
            GTEST_SKIP() << "no desktop to run on: " << missing
                         << " not installed (scripts/setup.sh installs them)";
        shots_ = qbtest::TempDir();
        ASSERT_TRUE(desk_.Start(shots_)) << qbtest::ReadFile(shots_ + "/xvfb.log");
        setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
        setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
        setenv("DISPLAY", desk_.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);

        // The demo's world, with the sample screen as the start page. What an earlier test of the
        // binary left there goes first: its log would answer the waits for this test's program,
        // its host's records the reads of this test's requests.
        fs::remove_all(qbtest::TempDir() + "/world");
        fs::remove(qbtest::TempDir() + "/qbmain_debug.txt");
        root_ = qbtest::MakeTempSubdir("world");
        qbdemo::StageWorld(root_, {QBTEST_TRADE_DIR, HOSTSIM_FIXTURES, SAMPLE_SCREEN, ""});
        trade_ = root_ + "/trade";
        fixtures_ = root_ + "/fixtures";
        requests_ = root_ + "/requests";
        host_ = std::make_unique<wexe2e::HostSim>(
            QBTEST_TRADE_DIR "/hostsim", fixtures_, trade_ + "/System Data/HostKey.pem",
            std::vector<std::string>{"--idle-ms", "0", "--record-dir", requests_});
        ASSERT_GT(host_->Port(), 0);
        const std::string www = qbtest::MakeTempSubdir("www");
        qbtest::WriteFile(www + "/master_e.dat", "master_1.dat");
        qbtest::WriteFile(www + "/master_1.dat", "");
        qbtest::WriteFile(www + "/announcement", "<html><body>Local notice</body></html>");
        http_ = std::make_unique<paltest::HttpTestServer>(www, qbtest::TempDir() + "/requests.log");
        ASSERT_TRUE(http_->Start());
        qbdemo::WriteServerFiles(trade_, host_->Port(), http_->port());
        log_ = qbtest::TempDir() + "/qbmain_debug.txt";
        setenv("QB_DEBUG_OUTPUT", log_.c_str(), 1);
    }

    void TearDown() override {
        // The programs of this world, found by where they run from.
        for (int round = 0; round < 3; ++round)
            for (const auto& p : pal::Process::List())
                if (!trade_.empty() && p.exe_path.rfind(trade_ + "/", 0) == 0) {
                    pal::Process::Kill(p.pid);
                    pal::Process::Wait(p.pid, 5000);
                }
        host_.reset();
        http_.reset();
        desk_.Stop();
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    // Waits as paltest::PumpUntil does, taking in the host's lines on the way. This program
    // has no Qt loop to read them by itself, and a host whose output nobody reads stops writing
    // once the pipe is full: it answers nothing more and the link to it dies.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return paltest::PumpUntil(
            [&] {
                if (host_) host_->Read();
                return done();
            },
            limit);
    }

    std::string Log() const { return qbtest::ReadFile(log_); }
    bool WaitLog(const std::string& text, std::chrono::milliseconds limit = 60s) {
        return PumpUntil([&] { return Log().find(text) != std::string::npos; }, limit);
    }
    int HostCount(const std::string& text) {
        host_->Read();
        int n = 0;
        for (auto at = host_->Out().find(text); at != std::string::npos; at = host_->Out().find(text, at + 1))
            ++n;
        return n;
    }
    bool WaitHostCount(const std::string& text, int count, std::chrono::milliseconds limit = 60s) {
        return PumpUntil([&] { return HostCount(text) >= count; }, limit);
    }
    void Shot(const std::string& name) { last_ = desk_.Grab(shots_, name); }
    void Settle(std::chrono::milliseconds time = 700ms) {
        PumpUntil([] { return false; }, time);
    }

    // The launcher signs the demo user on; the frame comes up with its tickers.
    void SignOn() {
        const std::string password = pal::RuntimeDir() + "/day.pwd";
        qbtest::WriteFile(password, kPassword);
        ::chmod(password.c_str(), 0600);
        pal::SpawnOptions options;
        options.working_dir = trade_;
        options.extra_env = {"HOME=" + qbtest::TempDir(), "XDG_DATA_HOME=" + qbtest::TempDir() + "/share"};
        const pal::DWORD launcher = pal::Process::Spawn(
            trade_ + "/QBStarter",
            {std::string("/id:") + qbdemo::kDemoUser, "/pwdfile:" + password, "/autostart"}, options);
        ASSERT_NE(launcher, 0u);
        if (!WaitLog("Quillbarrow MainFrame ready", 180s)) {
            Shot(prefix_ + "_00_no_frame");
            FAIL() << "the frame did not come up\n" << Log();
        }
        // The settings' dialog over the frame has ended: the frame takes keys and clicks.
        ASSERT_TRUE(WaitLog("Quillbarrow InitInstance 2", 120s)) << Log();
        ASSERT_TRUE(host_->WaitFor("subject=ixcr.*.*.*")) << host_->Out();
        ASSERT_TRUE(host_->WaitFor("subject=stcr.*.*.*")) << host_->Out();
        // The tickers fill from the host's publications. A round that finds the frame's
        // subscriptions not yet in place everywhere on the road (seen once on a loaded machine)
        // is published again.
        bool filled = false;
        for (int round = 0; round < 3 && !filled; ++round) {
            for (const qbdemo::DemoStock& s : qbdemo::DemoStocks())
                host_->Command("publish " + qbdemo::TradeSubject(s));
            host_->Command("publish ixcr.KRX.0001.I");
            published_ = std::chrono::steady_clock::now();
            filled = WaitLog("Quillbarrow ticker stcr 20", 30s);
        }
        ASSERT_TRUE(filled) << Log();
        ASSERT_EQ(pal::Process::Wait(launcher, 60000), 0u);
        // The frame: the main program's window of the X class "QBMain".
        ASSERT_TRUE(PumpUntil(
            [&] {
                for (unsigned long w : desk_.WindowsOfClass("^QBMain$"))
                    if (!desk_.Iconic(w) && desk_.Geometry(w).width > 600) frame_ = w;
                return frame_ != 0;
            },
            60s));
        desk_.Xdotool("windowactivate --sync " + std::to_string(frame_));
        Settle(1500ms);
        Shot(prefix_ + "_01_frame");
    }

    // Opens a screen from the frame's menu by a right click on the ticker background and the
    // keys: the group (its place in the root menu), then the screen (its place in the group).
    void OpenFromTheMenu(int group, int item, std::uint32_t screen) {
        const std::size_t before = Log().size();
        const WindowGeometry fg = desk_.Geometry(frame_);
        desk_.Click(fg.x + fg.width - 60, fg.y + fg.height - 60, 3);
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s));
        std::string keys;
        for (int i = 0; i <= group; ++i)
            keys += "Down ";
        desk_.Key(keys + "Right");
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 2; }, 30s));
        keys.clear();
        for (int i = 0; i < item; ++i)
            keys += "Down ";
        desk_.Key(keys + "Return");
        const std::string opened = "Quillbarrow screen " + std::to_string(screen) + " from the menu";
        ASSERT_TRUE(PumpUntil([&] { return Log().find(opened, before) != std::string::npos; }, 60s)) << Log();
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s));
    }

    // Opens a screen by its number typed into the frame's screen-number box (left in the strip
    // at the top of the client) and Return. Keys typed before the window manager has given the
    // frame the focus are lost; the user then types again.
    void OpenByNumber(std::uint32_t screen) {
        const std::string opened = "Quillbarrow screen " + std::to_string(screen) + " from a message";
        const std::size_t before = Log().size();
        const auto seen = [&] { return Log().find(opened, before) != std::string::npos; };
        const WindowGeometry fg = desk_.Geometry(frame_);
        for (int attempt = 0; attempt < 4 && !seen(); ++attempt) {
            desk_.Xdotool("windowactivate --sync " + std::to_string(frame_));
            desk_.Click(fg.x + kFrameBorder + 100, fg.y + kFrameCaption + 14);
            Settle(500ms);
            desk_.Key("End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
            desk_.Type(std::to_string(screen));
            desk_.Key("Return");
            PumpUntil(seen, 20s);
        }
        ASSERT_TRUE(seen()) << Log();
    }

    // The screen lock from the frame's menu by the keys (Setup, its marked letter L): the frame
    // is minimised.
    void LockByKeys() {
        desk_.Xdotool("windowactivate --sync " + std::to_string(frame_));
        desk_.Key("F10");
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s));
        desk_.Key("Return");
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 2; }, 30s));
        desk_.Key("l");
        ASSERT_TRUE(PumpUntil([&] { return desk_.Iconic(frame_); }, 30s)) << Log();
    }

    // The frame's menu by a right click on the ticker background, its first item (Setup) chosen
    // by the first key, then `keys`.
    void ChooseByKeys(const std::string& keys) {
        desk_.Xdotool("windowactivate --sync " + std::to_string(frame_));
        const WindowGeometry fg = desk_.Geometry(frame_);
        desk_.Click(fg.x + fg.width - 60, fg.y + fg.height - 60, 3);
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s));
        TypeInMenu("Down " + keys);
    }

    // The account box left under a trading screen's tabs, clicked `below` pixels under the
    // screen's caption: its list opens; the list's window.
    unsigned long OpenAccountList(const Caption& screen, int below) {
        desk_.Click(screen.left + 110, screen.Middle() + below);
        std::vector<unsigned long> list;
        EXPECT_TRUE(PumpUntil(
            [&] {
                list = desk_.Popups("QBMain");
                return list.size() == 1;
            },
            30s))
            << "the account box's list did not open";
        return list.size() == 1 ? list.front() : 0;
    }

    // Keys typed into an open menu of the program one by one, a sub-menu that Right opens waited
    // for: on a loaded machine the keys typed after it reached the menu above it before it
    // opened, and another item was chosen.
    void TypeInMenu(const std::string& keys) {
        std::istringstream each(keys);
        for (std::string key; each >> key;) {
            const std::size_t open = desk_.Popups("QBMain").size();
            desk_.Key(key);
            if (key == "Right") PumpUntil([&] { return desk_.Popups("QBMain").size() > open; }, 30s);
        }
    }

    // Setup > Change Sign-on from the frame's menu (above Close, the last item); its dialog, once
    // it is up.
    std::optional<unsigned long> OpenChangeOfSignOn() {
        const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
        ChooseByKeys("Right End Up Return");
        if (testing::Test::HasFatalFailure()) return std::nullopt;
        return WaitNewWindow(shown, 300);
    }

    // A window of the program that was not there before (`shown`), wider than `width`, once one
    // is up and no menu of the program is open.
    std::optional<unsigned long> WaitNewWindow(const std::vector<unsigned long>& shown, int width = 100,
                                               std::chrono::milliseconds limit = 30s) {
        std::optional<unsigned long> other;
        PumpUntil(
            [&] {
                if (!desk_.Popups("QBMain").empty()) return false;
                for (unsigned long w : desk_.WindowsOfClass("^QBMain$"))
                    if (std::find(shown.begin(), shown.end(), w) == shown.end() && !desk_.Iconic(w) &&
                        desk_.Geometry(w).width > width)
                        other = w;
                return other.has_value();
            },
            limit);
        return other;
    }

    // Whether a window of the program has gone within the wait.
    bool WaitClosed(unsigned long window, std::chrono::milliseconds limit = 30s) {
        return PumpUntil(
            [&] {
                const std::vector<unsigned long> all = desk_.WindowsOfClass("^QBMain$");
                return std::find(all.begin(), all.end(), window) == all.end();
            },
            limit);
    }

    // The close question (the program's window 315 pixels wide beside the frame), once it is up.
    std::optional<unsigned long> WaitCloseQuestion() {
        std::optional<unsigned long> question;
        PumpUntil(
            [&] {
                for (unsigned long w : desk_.WindowsOfClass("^QBMain$"))
                    if (w != frame_ && desk_.Geometry(w).width == 315) question = w;
                return question.has_value();
            },
            30s);
        return question;
    }

    // The active screen's caption, once the screen has settled.
    Caption ActiveScreen() {
        std::optional<Caption> caption;
        PumpUntil(
            [&] {
                Settle(300ms);
                last_ = desk_.Grab(shots_, "caption_search");
                caption = ActiveCaption(last_, desk_.Geometry(frame_));
                return caption.has_value();
            },
            30s);
        fs::remove(shots_ + "/caption_search.png");
        EXPECT_TRUE(caption.has_value()) << "no active screen caption";
        return caption.value_or(Caption{});
    }

    // The screen of `screen`, the active one, maximised by its box: its caption then spans the
    // frame's client, wider than `width` (nothing when it does not within the wait).
    std::optional<Caption> Maximise(const Caption& screen, int width) {
        desk_.Click(screen.MaximiseX(), screen.Middle());
        Caption maximised;
        if (PumpUntil(
                [&] {
                    maximised = ActiveScreen();
                    return maximised.Width() > width;
                },
                30s))
            return maximised;
        ADD_FAILURE() << "not maximised: " << maximised.Width() << " wide";
        return std::nullopt;
    }

    // Whether the screen of a caption has gone: no active caption is left at its place.
    bool WaitGone(const Caption& was) {
        return PumpUntil(
            [&] {
                Settle(300ms);
                const auto now = ActiveCaption(desk_.Grab(shots_, "caption_search"), desk_.Geometry(frame_));
                return !now || std::abs(now->left - was.left) > 2 || std::abs(now->top - was.top) > 2;
            },
            60s);
    }

    // The order confirmation (its window's title), once it is up: the PIN typed into its field
    // and Confirm clicked. Its window.
    std::optional<unsigned long> TypePinAndConfirm(const std::string& title = "^Order check$") {
        std::optional<unsigned long> check;
        PumpUntil(
            [&] {
                for (unsigned long w : desk_.Windows(title))
                    check = w;
                return check.has_value();
            },
            30s);
        if (!check) return check;
        Settle();
        const WindowGeometry cg = desk_.Geometry(*check);
        desk_.Click(cg.x + 100, cg.y + 147);
        desk_.Type(qbdemo::kPin);
        Settle(300ms);
        Shot(prefix_ + "_pin_" + std::to_string(++pins_));
        desk_.Click(cg.x + 174, cg.y + 192);  // Confirm
        return check;
    }

    // The screens the program names open, from its last menu line.
    std::string OpenScreens() const {
        const std::string all = Log();
        const auto at = all.rfind("; open ");
        return at == std::string::npos ? std::string() : all.substr(at + 7, all.find('\n', at) - at - 7);
    }

    qbdesktop::DesktopSession desk_;
    std::string prefix_;
    std::string shots_, root_, trade_, fixtures_, requests_, log_;
    std::unique_ptr<wexe2e::HostSim> host_;
    std::unique_ptr<paltest::HttpTestServer> http_;
    unsigned long frame_ = 0;
    QImage last_;
    int pins_ = 0;                                     // the confirmations' pictures
    std::chrono::steady_clock::time_point published_;  // the tickers' streams last started
};

// A walk that reads the framework log's general lines, which go to the debug output it reads.
class LoggedTraderDesktop : public TraderDesktop {
protected:
    using TraderDesktop::TraderDesktop;

    void SetUp() override {
        TraderDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(framework_log_.Open());
    }
    void TearDown() override {
        framework_log_.Close();
        TraderDesktop::TearDown();
    }

    qbtest::FrameworkLogOn framework_log_;
};

}  // namespace qbdesktop
