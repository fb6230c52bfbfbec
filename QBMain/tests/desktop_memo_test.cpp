// The stock memo on a real X server in the demo's world, reached the way a trader reaches it: the
// builder-made memo pad screen from the frame's menu, the drop-down part of its split button, the
// menu's "Stock memo"; the memo window that opens takes the typed text, and its Confirm keeps the
// memo in the user's memo store. Opened again, it shows that memo, and what is typed after it is
// kept with it.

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

    // The memo pad's split button's drop-down part (the strip at its right end) opens its menu;
    // its one entry, "Stock memo", opens a memo window: that window, once it is up.
    std::optional<unsigned long> OpenStockMemo(const Caption& pad, const std::string& shots) {
        const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
        desk_.Click(pad.left + kFrameBorder + 20 + 120 - 6, pad.bottom + 1 + 20 + 12);
        if (!PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s)) {
            ADD_FAILURE() << "no menu\n" << Log();
            return std::nullopt;
        }
        Settle(500ms);
        Shot(shots + "_menu");
        const WindowGeometry menu = desk_.Geometry(desk_.Popups("QBMain").front());
        desk_.Click(menu.x + menu.width / 2, menu.y + menu.height / 2);
        const std::optional<unsigned long> memo = WaitMemoWindow(shown);
        Settle(1000ms);
        Shot(shots + "_stock_memo");
        if (!memo) ADD_FAILURE() << "no memo window opened\n" << Log();
        return memo;
    }

    // The memo window's Confirm (left of Cancel at its bottom right).
    void Confirm(const WindowGeometry& memo) {
        desk_.Click(memo.x + memo.width - 90, memo.y + memo.height - 17);
    }

    // The dark pixels of the memo window's text field on a picture of the screen: its text.
    int InkInText(const WindowGeometry& memo) {
        Settle(300ms);
        const QImage screen = desk_.Grab(shots_, "memo_text_search");
        int ink = 0;
        for (int y = memo.y + 32; y < memo.y + memo.height - 47 && y < screen.height(); ++y)
            for (int x = memo.x + 7; x < memo.x + memo.width - 25 && x < screen.width(); ++x) {
                const QRgb c = screen.pixel(x, y);
                ink += qRed(c) < 128 && qGreen(c) < 128 && qBlue(c) < 128 ? 1 : 0;
            }
        return ink;
    }

    std::string Store() const { return qbtest::ReadFile(trade_ + "/User/PimMemo3.mno"); }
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

// The stock memo of the memo pad opens on the stand-in code of a memo without code, which no code
// table holds. Opened again, it shows the memo typed before (it once showed an empty text, and
// the text typed then replaced the memo after the question to modify it); Ctrl+End takes the
// caret to its end, and what is typed there is kept after it.
TEST_F(StockMemo, AStockMemoOpenedAgainShowsItsTextAndKeepsWhatIsTypedAfterIt) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 5, qbdemo::kMemoPadScreen));
    const Caption pad = ActiveScreen();
    Settle(1000ms);

    std::optional<unsigned long> memo = OpenStockMemo(pad, "again_01");
    ASSERT_TRUE(memo);
    WindowGeometry mg = desk_.Geometry(*memo);
    desk_.Click(mg.x + mg.width / 2, mg.y + 60);
    Settle(500ms);
    desk_.Type("Buy on the dip");
    Settle(500ms);
    Confirm(mg);
    ASSERT_TRUE(WaitClosed(*memo)) << "the memo window stayed\n" << Log();
    ASSERT_TRUE(PumpUntil([&] { return Store().find("/Buy on the dip\r\n") != std::string::npos; }, 30s))
        << Store();
    Settle(1000ms);

    memo = OpenStockMemo(pad, "again_02");
    ASSERT_TRUE(memo);
    mg = desk_.Geometry(*memo);
    EXPECT_GT(InkInText(mg), 60) << "the memo opened again shows no text";
    // The caret to the text's start by a click at the left of its first line, then to its end.
    desk_.Click(mg.x + 9, mg.y + 38);
    Settle(500ms);
    desk_.Key("ctrl+End");
    Settle(300ms);
    desk_.Type(" and sell high");
    Settle(500ms);
    Shot("again_03_typed");
    Confirm(mg);
    // The memo is there: the note asks before it changes it. Yes is the question's default button.
    std::optional<unsigned long> question;
    PumpUntil(
        [&] {
            for (unsigned long w : desk_.Windows("^Modify memo$"))
                question = w;
            return question.has_value();
        },
        30s);
    ASSERT_TRUE(question) << "no question to modify the memo\n" << Store() << Log();
    Shot("again_04_question");
    desk_.Xdotool("windowactivate --sync " + std::to_string(*question));
    ASSERT_TRUE(PumpUntil(
        [&] { return desk_.Xdotool("getactivewindow").find(std::to_string(*question)) == 0; }, 30s));
    desk_.Key("Return");
    EXPECT_TRUE(WaitClosed(*memo)) << "the memo window stayed\n" << Log();
    EXPECT_TRUE(PumpUntil(
        [&] { return Store().find("/Buy on the dip and sell high\r\n") != std::string::npos; }, 30s))
        << Store();
    Shot("again_05_confirmed");
    EXPECT_EQ(Store().find("/ and sell high"), std::string::npos) << Store();
}

}  // namespace
