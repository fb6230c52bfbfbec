// A session's end and a second one on a real X server in the demo's world, driven by real pointer
// and key events: the change of sign-on from the frame's menu signs the user off at the host, the
// close question's SWITCH ACCOUNT brings the launcher back, and the user signs on again in its
// login window.

#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_trader.h"
#include "wexe2e/signon.h"

namespace {

using namespace qbdesktop;

class Session : public TraderDesktop {
protected:
    Session() : TraderDesktop("session") {}

    void TearDown() override {
        if (host_) ::kill(static_cast<pid_t>(host_->Pid()), SIGCONT);  // a host left stopped
        TraderDesktop::TearDown();
    }

    // The host again on the port of the world's server list, with a key kept in a file (the same
    // key for a host started again there).
    void StartHost() {
        const int port = host_->Port();
        host_.reset();
        host_ = std::make_unique<wexe2e::HostSim>(
            QBTEST_TRADE_DIR "/hostsim", fixtures_, trade_ + "/System Data/HostKey.pem",
            std::vector<std::string>{"--idle-ms", "0", "--record-dir", requests_, "--port",
                                     std::to_string(port), "--key", root_ + "/host_key.pem"});
        ASSERT_EQ(host_->Port(), port) << host_->Out();
    }

    // The PC server's heartbeat: what its link watches (seconds without a frame before it drops
    // the connection, seconds of idleness before it beats), and what it asks the host to use.
    void SetHeartbeats(int watch_interval, int watch_timeout, int host_interval, int host_timeout) {
        qbtest::WriteFile(trade_ + "/System Data/QBWexInfo.ini",
                          "[Client HeartBeat]\nInterval=" + std::to_string(watch_interval) +
                              "\nTimeout=" + std::to_string(watch_timeout) + "\n");
        qbtest::WriteFile(trade_ + "/Data/WexInfo.ini",
                          "[Server HeartBeat]\nInterval=" + std::to_string(host_interval) +
                              "\nTimeout=" + std::to_string(host_timeout) + "\n");
    }

    // Whether the frame's stock ticker takes trades again: the streams published anew, a ticker
    // line written after `from` of the log.
    bool TickersMoveAfter(std::size_t from) {
        return PumpUntil(
            [&] {
                for (const qbdemo::DemoStock& s : qbdemo::DemoStocks())
                    host_->Command("publish " + qbdemo::TradeSubject(s));
                return PumpUntil(
                    [&] { return Log().find("Quillbarrow ticker stcr", from) != std::string::npos; }, 5s);
            },
            60s);
    }

    // A second customer the host signs on, with the demo customer's accounts: its answer comes
    // before the answers the world has.
    void AddCustomer(const std::string& id) {
        const std::string path = fixtures_ + "/rq/jxots.customer.login.prc";
        const std::string record =
            wexe2e::SignOnRecord(1, id, "C0012345", "Second Trader", qbdemo::DemoAccounts());
        qbtest::WriteFile(path, "reply 0 " + wexe2e::Hex(id) + "\nhexdata 30" + wexe2e::Hex(record) + "\n" +
                                    qbtest::ReadFile(path));
    }

    // The colour of the frame's caption where its first state mark goes (right of its title).
    QRgb CaptionMark() {
        const WindowGeometry fg = desk_.Geometry(frame_);
        Shot("caption_mark");
        fs::remove(shots_ + "/caption_mark.png");
        if (last_.isNull() || fg.x + 250 >= last_.width()) return 0;
        return last_.pixel(fg.x + 250, fg.y + 8);
    }
    static bool Near(QRgb c, int r, int g, int b) {
        return std::abs(qRed(c) - r) < 24 && std::abs(qGreen(c) - g) < 24 && std::abs(qBlue(c) - b) < 24;
    }
    // Whether the caption shows the mark of prices that are not live (amber), or none (its green).
    bool WaitNotLiveMark(bool shown) {
        return PumpUntil(
            [&] {
                const QRgb c = CaptionMark();
                return shown ? Near(c, 240, 160, 0) : Near(c, 34, 177, 76);
            },
            30s);
    }

    // The seconds since `start`.
    static double Since(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// Setup > Change Sign-on, another user's id and the password typed, OK and OK on the question:
// the host receives the logout of the signed-on user and answers it, no failure is shown, and the
// dialog, its inputs disabled, waits to be closed. Escape closes it; the close question follows,
// and its SWITCH ACCOUNT ends the program and starts the launcher, whose login window shows the
// new id: the user types the password and signs on as the new user. A second frame comes up, and
// its tickers fill from the market that goes on at the host, as the first frame's did.
TEST_F(Session, AChangeOfSignOnSignsOffAndTheLauncherSignsOnAgain) {
    const std::string second_user = "trader2";
    AddCustomer(second_user);
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
    const std::optional<unsigned long> dialog = OpenChangeOfSignOn();
    ASSERT_TRUE(dialog) << Log();
    Settle();
    desk_.Type(second_user);
    desk_.Key("Return");  // to the password
    desk_.Type(kPassword);
    Settle(300ms);
    Shot("session_02_change_signon");
    desk_.Key("Return");
    std::vector<unsigned long> with_dialog = shown;
    with_dialog.push_back(*dialog);
    const std::optional<unsigned long> question = WaitNewWindow(with_dialog);
    ASSERT_TRUE(question) << Log();
    Shot("session_03_question");
    desk_.Key("Return");  // OK
    ASSERT_TRUE(WaitClosed(*question));
    // The host answers the logout of the signed-on user.
    ASSERT_TRUE(WaitHostCount("subject=jxots.customer.logout.prc", 2)) << host_->Out();  // RQ, RP
    EXPECT_EQ(HostCount("subject=jxots.customer.logout.prc parts=1 error=0"), 1) << host_->Out();
    // Nothing opens over the dialog (a failure would say so in a box), which stays, its inputs
    // disabled, until the user closes it.
    EXPECT_FALSE(WaitNewWindow(with_dialog, 100, 10s)) << "a box over the change of sign-on";
    Shot("session_04_signed_off");
    desk_.Xdotool("windowactivate --sync " + std::to_string(*dialog));
    desk_.Key("Escape");
    ASSERT_TRUE(WaitClosed(*dialog)) << Log();

    // The close question: SWITCH ACCOUNT.
    const std::optional<unsigned long> close = WaitCloseQuestion();
    ASSERT_TRUE(close) << Log();
    Shot("session_05_close_question");
    const WindowGeometry qg = desk_.Geometry(*close);
    desk_.Click(qg.x + 157, qg.y + 242);  // SWITCH ACCOUNT
    ASSERT_TRUE(WaitLog("Quillbarrow SignOff done", 120s)) << Log();

    // The launcher's login window, the id kept from the last sign-on: the password and Return.
    const std::optional<unsigned long> login = desk_.WaitWindow("^Quillbarrow Launcher$", 240s);
    ASSERT_TRUE(login) << Log();
    const std::size_t second = Log().size();
    Settle(1500ms);
    Shot("session_06_launcher");
    desk_.Xdotool("windowactivate --sync " + std::to_string(*login));
    desk_.Type(kPassword);
    desk_.Key("Return");
    ASSERT_TRUE(PumpUntil(
        [&] { return Log().find("Quillbarrow MainFrame ready", second) != std::string::npos; }, 180s))
        << Log().substr(second);
    ASSERT_TRUE(PumpUntil(
        [&] { return Log().find("Quillbarrow InitInstance 2", second) != std::string::npos; }, 120s));
    // The launcher signed the new user on.
    EXPECT_EQ(qbtest::ReadFile(requests_ + "/jxots.customer.login.prc.2").substr(0, second_user.size()),
              second_user);
    // Nothing is published anew: the trades and index values go on at the host as before.
    EXPECT_TRUE(PumpUntil(
        [&] {
            const std::string log = Log();
            return log.find("Quillbarrow ticker stcr 20", second) != std::string::npos &&
                   log.find("Quillbarrow ticker ixcr", second) != std::string::npos;
        },
        90s))
        << Log().substr(second);
    Shot("session_07_signed_on_again");
}

// Setup > Change Sign-on, OK and OK: the host signs the user off. Escape closes the dialog, and
// CANCEL in the close question keeps the program: its caption says it is signed off, and an
// order typed, bought and confirmed with the PIN is refused in a box and never reaches the host.
TEST_F(Session, ASignedOffProgramSaysSoAndSendsNoOrder) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    EXPECT_TRUE(Near(CaptionMark(), 34, 177, 76));
    const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
    const std::optional<unsigned long> dialog = OpenChangeOfSignOn();
    ASSERT_TRUE(dialog) << Log();
    Settle();
    desk_.Type(qbdemo::kDemoUser);
    desk_.Key("Return");
    desk_.Type(kPassword);
    desk_.Key("Return");
    std::vector<unsigned long> with_dialog = shown;
    with_dialog.push_back(*dialog);
    const std::optional<unsigned long> question = WaitNewWindow(with_dialog);
    ASSERT_TRUE(question) << Log();
    desk_.Key("Return");  // OK
    ASSERT_TRUE(WaitHostCount("subject=jxots.customer.logout.prc", 2)) << host_->Out();
    Settle();
    desk_.Xdotool("windowactivate --sync " + std::to_string(*dialog));
    desk_.Key("Escape");
    ASSERT_TRUE(WaitClosed(*dialog)) << Log();
    const std::optional<unsigned long> close = WaitCloseQuestion();
    ASSERT_TRUE(close) << Log();
    const WindowGeometry qg = desk_.Geometry(*close);
    desk_.Click(qg.x + 157, qg.y + 277);  // CANCEL
    ASSERT_TRUE(WaitClosed(*close)) << Log();

    // The program stays, and its caption says it is signed off.
    EXPECT_TRUE(PumpUntil([&] { return Near(CaptionMark(), 200, 32, 32); }, 30s));
    Shot("session_signed_off_01_caption");
    EXPECT_EQ(Log().find("Quillbarrow SignOff"), std::string::npos);

    // Trading > Order: the order typed, Buy, the PIN and Confirm.
    OpenFromTheMenu(2, 0, qbdemo::kOrderScreen);
    ASSERT_TRUE(WaitLog("Sample order screen 395 started in window ")) << Log();
    const Caption order = ActiveScreen();
    const int field_x = order.left + 179;
    const auto row_y = [&](int row) { return order.Middle() + 36 + 30 * row; };
    desk_.Click(field_x, row_y(0));
    desk_.Type(qbdemo::DemoAccounts().front());
    desk_.Key("Tab");
    desk_.Type(qbdemo::DemoStocks().front().code);
    desk_.Key("Tab Tab");
    desk_.Type(std::to_string(static_cast<long>(qbdemo::DemoStocks().front().last)));
    desk_.Click(field_x, row_y(4));
    desk_.Type("5");
    Settle();
    desk_.Click(field_x, order.Middle() + 36 + 153);  // Buy
    const std::vector<unsigned long> boxes_before = desk_.Windows("^Quillbarrow$");
    ASSERT_TRUE(TypePinAndConfirm()) << Log();
    // A box says the order was not sent; Return answers it.
    std::optional<unsigned long> box;
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (unsigned long w : desk_.Windows("^Quillbarrow$"))
                if (std::find(boxes_before.begin(), boxes_before.end(), w) == boxes_before.end()) box = w;
            return box.has_value();
        },
        30s))
        << Log() << host_->Out();
    Settle();
    Shot("session_signed_off_02_refused");
    desk_.Xdotool("windowactivate --sync " + std::to_string(*box));
    desk_.Key("Return");
    EXPECT_TRUE(WaitLog("Sample order screen not sent")) << Log();
    Settle(2s);
    EXPECT_EQ(HostCount("subject=jxvds.stkord.prc"), 0) << host_->Out();
}

// The host ends in the middle of a session. The PC server sees its connection closed at once and
// tells the frame, whose screen manager hears of the loss (the frame shows nothing of its own
// while the link tries again: each attempt finds no host). The host comes back, without the old
// session: at the link's next attempt it refuses that session, the link gives up, and the frame
// asks the user whether to start again. Yes ends the program and starts the launcher, in which
// the user signs on to the host's new session.
TEST_F(Session, ALostHostIsToldWhenTheLinkGivesUp) {
    ASSERT_NO_FATAL_FAILURE(StartHost());
    ASSERT_NO_FATAL_FAILURE(SignOn());
    std::size_t before = Log().size();
    const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
    ::kill(static_cast<pid_t>(host_->Pid()), SIGKILL);
    const auto lost = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        PumpUntil([&] { return Log().find("wbScreenManager event 7 0", before) != std::string::npos; }, 30s))
        << Log().substr(before);
    EXPECT_LT(Since(lost), 15.0);
    // The prices shown are the last that came: the caption says they are not live.
    EXPECT_TRUE(WaitNotLiveMark(true));
    // A few of the link's attempts find no host; the host comes back on its port.
    Settle(5s);
    Shot("session_lost_01_no_host");
    ASSERT_NO_FATAL_FAILURE(StartHost());
    const auto back = std::chrono::steady_clock::now();
    const std::optional<unsigned long> question = WaitNewWindow(shown, 100, 90s);
    ASSERT_TRUE(question) << Log().substr(before) << host_->Out();
    // At the next attempt: within the 10 s between attempts and the attempt's own time.
    EXPECT_LT(Since(back), 45.0);
    EXPECT_GE(HostCount("result=0 mid=101 code=2"), 1) << host_->Out();  // MID_WRONG: the old session
    EXPECT_NE(Log().find("wbScreenManager event 8 0", before), std::string::npos);
    EXPECT_FALSE(desk_.Windows("^Quillbarrow$").empty());
    Settle();
    Shot("session_lost_02_question");
    desk_.Xdotool("windowactivate --sync " + std::to_string(*question));
    desk_.Key("Return");  // Yes, the default button
    ASSERT_TRUE(WaitLog("Quillbarrow SignOff done", 120s)) << Log().substr(before);

    const std::optional<unsigned long> login = desk_.WaitWindow("^Quillbarrow Launcher$", 240s);
    ASSERT_TRUE(login) << Log().substr(before);
    before = Log().size();
    Settle(1500ms);
    desk_.Xdotool("windowactivate --sync " + std::to_string(*login));
    desk_.Type(kPassword);
    desk_.Key("Return");
    ASSERT_TRUE(PumpUntil(
        [&] { return Log().find("Quillbarrow InitInstance 2", before) != std::string::npos; }, 180s))
        << Log().substr(before);
    EXPECT_TRUE(TickersMoveAfter(before)) << Log().substr(before);
    Shot("session_lost_03_signed_on_again");
}

// The host falls silent in the middle of a session: it sends nothing and answers nothing. The
// PC server's link drops the connection once no frame came for its heartbeat's time-out, not
// before, and tells the frame (its screen manager hears of the loss; the frame shows nothing of
// its own, here as while the host is lost). The host speaks again: the link's next attempt finds
// the session there, the frame hears that the link is back, and the tickers take trades again.
TEST_F(Session, ASilentHostIsDroppedAtTheHeartbeatsTimeOutAndTheSessionComesBack) {
    constexpr int kTimeout = 8;
    // The host beats an idle connection every 2 s and keeps a silent one for 60 s.
    SetHeartbeats(2, kTimeout, 2, 60);
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_TRUE(WaitHostCount("SETHB conn=1 mid=101 interval=2 timeout=60", 1)) << host_->Out();
    std::size_t before = Log().size();
    ::kill(static_cast<pid_t>(host_->Pid()), SIGSTOP);
    const auto silent = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        PumpUntil([&] { return Log().find("wbScreenManager event 7 0", before) != std::string::npos; }, 90s))
        << Log().substr(before);
    // The link counts from the last frame it had, which came at most the host's 2 s of beat
    // before the stop, and looks once a second.
    const double dropped = Since(silent);
    EXPECT_GE(dropped, kTimeout - 3.0);
    EXPECT_LT(dropped, kTimeout + 30.0);
    // With the notice of the loss the caption says the prices are not live.
    EXPECT_NE(Log().find("Quillbarrow prices not live", before), std::string::npos) << Log().substr(before);
    EXPECT_TRUE(WaitNotLiveMark(true));
    const std::string log = qbtest::ReadFile(trade_ + "/WexServer" +
                                             QDate::currentDate().toString("yyyy").toStdString() + ".log");
    const std::string said = "[JX] Disconnected because it did not send HeartBeat(";
    const auto at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_GT(std::stol(log.substr(at + said.size())), kTimeout * 1000L) << log;
    Shot("session_silent_01_dropped");

    before = Log().size();
    ::kill(static_cast<pid_t>(host_->Pid()), SIGCONT);
    const auto speaks = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        PumpUntil([&] { return Log().find("wbScreenManager event 6 1", before) != std::string::npos; }, 60s))
        << Log().substr(before) << host_->Out();
    EXPECT_LT(Since(speaks), 30.0);
    // With the notice that the link is back the mark goes.
    EXPECT_NE(Log().find("Quillbarrow prices live", before), std::string::npos) << Log().substr(before);
    EXPECT_TRUE(WaitNotLiveMark(false));
    EXPECT_TRUE(TickersMoveAfter(before)) << Log().substr(before);
    EXPECT_TRUE(desk_.WindowsOfClass("^QBMain$").size() >= 1u);
    Shot("session_silent_02_back");
}

}  // namespace
