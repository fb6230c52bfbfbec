// What a trader's keys choose in the trading screens' boxes on a real X server with a window
// manager, in the demo's world: an account chosen in the accounts screen's box by the keys is
// applied as one chosen by the pointer is. Each step is checked against what the host received,
// and a picture of the screen is saved in the test's folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

class AccountKeys : public TraderDesktop {
protected:
    AccountKeys() : TraderDesktop("accounts") {}
};

// The accounts screen by its number: its account box clicked opens its list, Down and Return
// choose the next account, and the screen asks the host for that account's money and holdings,
// as a click on the row does.
TEST_F(AccountKeys, AnAccountChosenByTheKeysIsApplied) {
    constexpr std::uint32_t kAccountsScreen = 7007;
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const int opening = HostCount("subject=jxvds.portfolio.info.inq");
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(kAccountsScreen));
    ASSERT_TRUE(WaitHostCount("subject=jxvds.portfolio.info.inq", opening + 1)) << host_->Out();
    const Caption screen = ActiveScreen();
    Settle(1500ms);
    Shot("accounts_01_opened");
    const int asked = HostCount("subject=jxvds.portfolio.info.inq");
    // The account box, left under the tabs.
    desk_.Click(screen.left + 110, screen.Middle() + 60);
    std::vector<unsigned long> list;
    ASSERT_TRUE(PumpUntil(
        [&] {
            list = desk_.Popups("QBMain");
            return list.size() == 1;
        },
        30s))
        << "the account box's list did not open";
    Settle(500ms);
    desk_.Key("Down");
    Settle(500ms);
    desk_.Key("Return");
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s));
    const bool applied = WaitHostCount("subject=jxvds.portfolio.info.inq", asked + 1);
    Settle(1000ms);
    Shot("accounts_02_chosen_by_the_keys");
    EXPECT_TRUE(applied) << "the account chosen by the keys was not applied\n" << host_->Out();
}

}  // namespace
