// A session's end and a second one on a real X server in the demo's world, driven by real pointer
// and key events: the change of sign-on from the frame's menu signs the user off at the host, the
// close question's SWITCH ACCOUNT brings the launcher back, and the user signs on again in its
// login window.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

class Session : public TraderDesktop {
protected:
    Session() : TraderDesktop("session") {}
};

// Setup > Change Sign-on, the id and the password typed, OK and OK on the question: the host
// receives the logout of the signed-on user and answers it, no failure is shown, and the dialog,
// its inputs disabled, waits to be closed. Escape closes it; the close question follows, and its
// SWITCH ACCOUNT ends the program and starts the launcher, in whose login window the user signs on
// again: a second frame comes up with its tickers.
TEST_F(Session, AChangeOfSignOnSignsOffAndTheLauncherSignsOnAgain) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
    ASSERT_NO_FATAL_FAILURE(ChooseByKeys("Right End Up Return"));  // Change Sign-on, above Close
    const std::optional<unsigned long> dialog = WaitNewWindow(shown, 300);
    ASSERT_TRUE(dialog) << Log();
    Settle();
    desk_.Type(qbdemo::kDemoUser);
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
    const std::optional<unsigned long> login = desk_.WaitWindow("^Quillbarrow Launcher$", 120s);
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
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (const qbdemo::DemoStock& s : qbdemo::DemoStocks())
                host_->Command("publish " + qbdemo::TradeSubject(s));
            return PumpUntil(
                [&] { return Log().find("Quillbarrow ticker stcr 20", second) != std::string::npos; }, 10s);
        },
        60s))
        << Log().substr(second);
    Shot("session_07_signed_on_again");
}

}  // namespace
