// The stock memo on a real X server in the demo's world, reached the way a trader reaches it: the
// builder-made memo pad screen from the frame's menu, the drop-down part of its split button, the
// menu's "Stock memo"; the memo window that opens takes the typed text, and its Confirm keeps the
// memo in the user's memo store.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

class StockMemo : public TraderDesktop {
protected:
    StockMemo() : TraderDesktop("memo") {}

    // A window of the program that was not there before (`shown`), of a memo window's size,
    // once one is up.
    std::optional<unsigned long> WaitMemoWindow(const std::vector<unsigned long>& shown) {
        std::optional<unsigned long> memo;
        PumpUntil(
            [&] {
                for (unsigned long w : desk_.WindowsOfClass("^QBMain$")) {
                    if (std::find(shown.begin(), shown.end(), w) != shown.end()) continue;
                    const WindowGeometry g = desk_.Geometry(w);
                    if (g.width >= 150 && g.width < 600 && g.height >= 100 && g.height < 600) memo = w;
                }
                return memo.has_value();
            },
            60s);
        return memo;
    }
};

TEST_F(StockMemo, TheMemoPadsSplitButtonOpensAStockMemoThatKeepsWhatTheUserTypes) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    // Trading > Memo pad, the group's sixth screen.
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 5, qbdemo::kMemoPadScreen));
    const Caption pad = ActiveScreen();
    Settle(1000ms);
    Shot("memo_01_pad");

    // The split button's drop-down part (the strip at its right end) opens its menu.
    const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
    desk_.Click(pad.left + kFrameBorder + 20 + 120 - 6, pad.bottom + 1 + 20 + 12);
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s)) << "no menu\n" << Log();
    Settle(500ms);
    Shot("memo_02_menu");
    // Its one entry, "Stock memo".
    const WindowGeometry menu = desk_.Geometry(desk_.Popups("QBMain").front());
    desk_.Click(menu.x + menu.width / 2, menu.y + menu.height / 2);
    const std::optional<unsigned long> memo = WaitMemoWindow(shown);
    Settle(1000ms);
    Shot("memo_03_stock_memo");
    ASSERT_TRUE(memo) << "no memo window opened\n" << Log();

    // The memo's text: typed into its text field, kept by Confirm, which closes the window.
    const WindowGeometry mg = desk_.Geometry(*memo);
    desk_.Click(mg.x + mg.width / 2, mg.y + 60);
    Settle(500ms);
    desk_.Type("Buy on the dip");
    Settle(500ms);
    Shot("memo_04_typed");
    desk_.Click(mg.x + mg.width - 90, mg.y + mg.height - 17);  // Confirm
    EXPECT_TRUE(WaitClosed(*memo)) << "the memo window stayed\n" << Log();
    Settle(1500ms);
    Shot("memo_05_confirmed");
    const std::string store = trade_ + "/User/PimMemo3.mno";
    EXPECT_TRUE(
        PumpUntil([&] { return qbtest::ReadFile(store).find("Buy on the dip") != std::string::npos; }, 30s))
        << store << ":\n"
        << qbtest::ReadFile(store);
}

}  // namespace
