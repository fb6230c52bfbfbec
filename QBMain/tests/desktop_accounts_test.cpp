// What a trader's keys choose in the trading screens' boxes on a real X server with a window
// manager, in the demo's world: an account chosen in the accounts screen's box by the keys is
// applied as one chosen by the pointer is; the symbol it clears leaves the screens opened after
// it saying that they have none, until a symbol is picked in another screen. Each step is
// checked against what the host received, and a picture of the screen is saved in the test's
// folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

class AccountKeys : public LoggedTraderDesktop {
protected:
    AccountKeys() : LoggedTraderDesktop("accounts") {}

    // The accounts screen's account box, left under the tabs, clicked: its list opens, and Down
    // and Return choose the next account. The screen then asks the host for that account.
    void ChooseTheNextAccount(const Caption& screen) {
        const int asked = HostCount("subject=jxvds.portfolio.info.inq");
        ASSERT_NE(OpenAccountList(screen, 60), 0u);
        Settle(500ms);
        desk_.Key("Down");
        Settle(500ms);
        desk_.Key("Return");
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s));
        ASSERT_TRUE(WaitHostCount("subject=jxvds.portfolio.info.inq", asked + 1))
            << "the account chosen by the keys was not applied\n"
            << host_->Out();
    }

    // The pixels of `area` in the last picture that stand out from its commonest colour: a
    // text's ink.
    int Ink(const QRect& area) const {
        const QRgb ground = CommonestColour(last_, area);
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (std::abs(qGray(last_.pixel(x, y)) - qGray(ground)) > 60) ++ink;
        return ink;
    }

    // The band under a tab screen's strip (the strip is a control high and 4): the middle of its
    // width, where the notice of a screen without a symbol writes and the cells' tool rows
    // leave room.
    static QRect Band(const Caption& screen) {
        return QRect(screen.left + 130, screen.bottom + 1 + 29 + 5, 260, 15);
    }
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
    ASSERT_NO_FATAL_FAILURE(ChooseTheNextAccount(screen));
    Settle(1000ms);
    Shot("accounts_02_chosen_by_the_keys");
}

// An account chosen in the accounts screen clears the linked symbol. The financial highlight and
// the stock tabs opened after it have no symbol: each says so in a band under its tabs and asks
// the host nothing. A symbol then picked in the financial chart, opened before them, reaches them
// while they are open: the highlight asks for that symbol's figures, and both notices go.
TEST_F(AccountKeys, AScreenOpenedWithoutASymbolSaysSoAndFollowsTheNextPick) {
    constexpr std::uint32_t kAccountsScreen = 7007, kHighlight = 3001, kChart = 3003, kStockTabs = 7000;
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(kChart));
    ASSERT_TRUE(WaitLog("Sample screen 6002 started in window ")) << Log();
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(kAccountsScreen));
    ASSERT_TRUE(WaitHostCount("subject=jxvds.portfolio.info.inq", 1)) << host_->Out();
    const Caption accounts = ActiveScreen();
    Settle(1500ms);
    ASSERT_NO_FATAL_FAILURE(ChooseTheNextAccount(accounts));

    const int figures = HostCount("subject=jxiis.fin.new");
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(kStockTabs));
    EXPECT_TRUE(WaitLog("tab screen 7000 no-symbol notice shown")) << Log();
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(kHighlight));
    EXPECT_TRUE(WaitLog("tab screen 3001 no-symbol notice shown")) << Log();
    const Caption highlight = ActiveScreen();
    Settle(1500ms);
    Shot("accounts_03_highlight_without_a_symbol");
    EXPECT_GT(Ink(Band(highlight)), 100) << "the highlight does not say that it has no symbol";
    EXPECT_EQ(HostCount("subject=jxiis.fin.new"), figures)
        << "the highlight asked for figures without a symbol";

    // The financial chart brought forward by its number, and a symbol picked in it.
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(kChart));
    const Caption chart = ActiveScreen();
    const std::size_t before = Log().size();
    desk_.Click(chart.left + chart.Width() / 2, chart.bottom + 150);
    ASSERT_TRUE(
        PumpUntil([&] { return Log().find("Sample screen 6002 shows ", before) != std::string::npos; }, 60s))
        << Log();
    EXPECT_TRUE(WaitHostCount("subject=jxiis.fin.new", figures + 1))
        << "the open highlight did not follow the symbol picked in the chart\n"
        << host_->Out();
    EXPECT_TRUE(WaitLog("tab screen 3001 no-symbol notice gone")) << Log();
    EXPECT_TRUE(WaitLog("tab screen 7000 no-symbol notice gone")) << Log();

    ASSERT_NO_FATAL_FAILURE(OpenByNumber(kHighlight));
    const Caption followed = ActiveScreen();
    Settle(1500ms);
    Shot("accounts_04_highlight_of_the_picked_symbol");
    EXPECT_LT(Ink(Band(followed)), 20) << "the notice stays over the highlight of the picked symbol";
}

}  // namespace
