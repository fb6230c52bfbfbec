// A trader's keys on a real X server with a window manager, in the demo's world, driven by real
// pointer and key events: Escape closes the active screen whichever of its windows has the key,
// and the program goes on, but with a drop-down list open it closes the list alone; a screen's
// message box owns the keys until it closes, and a click on the frame behind a box hands the keys
// to the box; Enter in the order check's PIN field confirms; a closed screen hands the activation
// back to the one active before it; a third-level menu goes on to the side its parent opened to;
// a settings dialog of the frame's menu keeps the menu closed while it is up, and Logout asked
// over it ends the program; the close question is asked once however often the frame is closed
// while it is up.

#include <gtest/gtest.h>

#include <QRect>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

// The accounts screen of the shipped screen table: a host that refuses its portfolio inquiry has
// the screen say so in a message box.
constexpr std::uint32_t kAccountsScreen = 7007;

class TradersKeys : public TraderDesktop {
protected:
    TradersKeys() : TraderDesktop("keys") {}

    // Whether the window manager holds `window` active (the one the keys typed next go to) within
    // the wait, once a click made a second ago has been dealt with.
    bool Active(unsigned long window) {
        Settle(1000ms);
        return PumpUntil([&] { return desk_.ActiveWindow() == window; }, 20s);
    }

    // Whether the program of this world still runs.
    bool Running() const {
        for (const auto& p : pal::Process::List())
            if (p.name == "QBMain" && p.exe_path.rfind(trade_ + "/", 0) == 0) return true;
        return false;
    }
};

// Escape with the key in a window of an order view (a row of its order list clicked, its account
// box clicked, the list below its rows clicked) closes the view once the key has been delivered;
// the program goes on and opens the next screen. A click on the account box drops its list:
// Escape then closes the list alone, and the view stays until Escape in the closed box.
TEST_F(TradersKeys, EscapeClosesTheViewWhoseListOrAccountBoxHasTheKey) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    struct Case {
        std::uint32_t screen;
        const char* where;
        int dx, dy;    // from the left end and the top of the view's caption
        bool dropped;  // the click drops a list
    };
    for (const Case& c : {Case{qbdemo::kOrderStatusScreen, "a row of the order list", 380, 154, false},
                          Case{qbdemo::kOrderStatusScreen, "the account box", 110, 69, true},
                          Case{qbdemo::kOrderStatusScreen, "the order list below its rows", 380, 300, false},
                          Case{qbdemo::kMatchedScreen, "a row of the order list", 380, 154, false},
                          Case{qbdemo::kMatchedScreen, "the account box", 110, 69, true}}) {
        const std::string name = std::to_string(c.screen) + " " + c.where;
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(OpenByNumber(c.screen));
        const Caption view = ActiveScreen();
        Settle(1000ms);
        desk_.Click(view.left + c.dx, view.top + c.dy);
        Settle(500ms);
        Shot("keys_clicked_" + name);
        if (c.dropped) {
            ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s))
                << "no list dropped";
            desk_.Key("Escape");
            EXPECT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s)) << "the list stayed";
            Settle(1500ms);
            Shot("keys_list_closed_" + name);
            const Caption still = ActiveScreen();
            EXPECT_TRUE(still.left == view.left && still.top == view.top)
                << "the view closed with its list: active at " << still.left << "," << still.top;
        }
        desk_.Key("Escape");
        // The screen made active in its place may have its caption where the view had its own:
        // whether the view closed is read from the line of the next screen opened, whose number
        // the frame takes after the key.
        Settle(1000ms);
        Shot("keys_escaped_" + name);
        ASSERT_TRUE(Running()) << Log();
        ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kCurrentPriceScreen));
        EXPECT_EQ(OpenScreens().find(std::to_string(c.screen)), std::string::npos) << Log();
    }
}

// A screen's message box owns the keyboard and the mouse until it closes: a click on the frame
// behind it closes no screen (neither the one whose box is open nor the one behind it) and hands
// the keys to the box, so that a number typed after a click on the frame's screen-number box opens
// none, and Escape closes the box alone. Once the box has closed, the frame takes them again.
TEST_F(TradersKeys, AScreensMessageBoxOwnsTheKeysUntilItCloses) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const WindowGeometry fg = desk_.Geometry(frame_);
    // The box of the screen, once it is up.
    const auto the_box = [&]() -> std::optional<unsigned long> {
        std::optional<unsigned long> box;
        PumpUntil(
            [&] {
                for (unsigned long w : desk_.Windows("^Quillbarrow$"))
                    if (w != frame_) box = w;
                return box.has_value();
            },
            60s);
        return box;
    };
    // Whether the box has closed within the wait.
    const auto box_gone = [&](std::chrono::milliseconds limit) {
        return PumpUntil(
            [&] {
                for (unsigned long w : desk_.Windows("^Quillbarrow$"))
                    if (w != frame_) return false;
                return true;
            },
            limit);
    };
    // Closes the box by its OK button when the keys have left it open.
    const auto close_the_box = [&] {
        Settle(1000ms);
        for (unsigned long w : desk_.Windows("^Quillbarrow$"))
            if (w != frame_) {
                const WindowGeometry bg = desk_.Geometry(w);
                desk_.Click(bg.x + bg.width - 61, bg.y + bg.height - 28);
            }
        return box_gone(30s);
    };
    // The screens still open, from the line of the next screen opened.
    const auto still_open = [&] {
        ASSERT_TRUE(Running()) << Log();
        ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kCurrentPriceScreen));
        for (const std::string& number : {std::string("1000"), std::to_string(kAccountsScreen)})
            EXPECT_NE(OpenScreens().find(number), std::string::npos) << number << " closed";
    };

    // The accounts screen, whose portfolio inquiry the host refuses: its box says so. A click on
    // the screen behind the box; a click on the screen-number box, a number typed there and
    // Escape.
    qbtest::WriteFile(fixtures_ + "/rq/jxvds.portfolio.info.inq",
                      "error 00001 The portfolio is not available.\n");
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(kAccountsScreen));
    const std::optional<unsigned long> box = the_box();
    ASSERT_TRUE(box) << Log();
    Settle(1000ms);
    Shot("keys_10_box");
    const std::size_t box_up = Log().size();
    const Caption accounts = ActiveScreen();
    desk_.Click(accounts.left + 300, accounts.bottom + 300);
    EXPECT_TRUE(Active(*box)) << "the click behind the box kept the keys";
    Shot("keys_11_clicked_behind");
    desk_.Click(fg.x + 4 + 100, fg.y + 30 + 14);
    EXPECT_TRUE(Active(*box)) << "the click on the screen-number box kept the keys";
    desk_.Key("End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
    desk_.Type(std::to_string(qbdemo::kUnmatchedScreen));
    Settle(500ms);
    Shot("keys_12_typed");
    desk_.Key("Escape");
    const bool escaped = box_gone(20s);
    EXPECT_TRUE(escaped) << "Escape did not reach the box";
    ASSERT_TRUE(escaped || close_the_box()) << Log();
    EXPECT_EQ(Log().find("from a message", box_up), std::string::npos) << Log().substr(box_up);
    ASSERT_NO_FATAL_FAILURE(still_open());

    // The box closed, Escape closes the active screen again.
    const Caption current = ActiveScreen();
    desk_.Key("Escape");
    EXPECT_TRUE(WaitGone(current)) << Log();
}

// A click on the frame while a box of its menu is up hands the keys to the box, as a click on a
// window a box disables does: Escape typed next closes the box (a settings dialog and the
// program's message box alike), and the frame takes the keys again after it.
TEST_F(TradersKeys, AClickOnTheFrameBehindABoxHandsTheKeysToTheBox) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kOrderStatusScreen));
    const WindowGeometry fg = desk_.Geometry(frame_);
    struct Case {
        const char* box;
        const char* keys;  // after Setup is chosen
    };
    for (const Case& c :
         {Case{"Preferences", "Right Return"}, Case{"the print box", "Right Down Down Down Down Return"}}) {
        SCOPED_TRACE(c.box);
        const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
        ASSERT_NO_FATAL_FAILURE(ChooseByKeys(c.keys));
        const std::optional<unsigned long> box = WaitNewWindow(shown);
        ASSERT_TRUE(box) << Log();
        Settle(1000ms);
        // The ticker background of the frame, beside the box.
        desk_.Click(fg.x + fg.width - 60, fg.y + fg.height - 60);
        EXPECT_TRUE(Active(*box)) << "the click kept the keys";
        Shot(std::string("keys_15_clicked_behind_") + c.box);
        desk_.Key("Escape");
        const bool closed = WaitClosed(*box, 20s);
        EXPECT_TRUE(closed) << "Escape after the click did not reach the box";
        if (!closed) {
            desk_.Xdotool("windowactivate --sync " + std::to_string(*box));
            desk_.Key("Escape");
            ASSERT_TRUE(WaitClosed(*box)) << Log();
        }
        Settle(500ms);
    }
    // The frame has the keys again: Escape closes its active screen.
    const Caption status = ActiveScreen();
    desk_.Key("Escape");
    EXPECT_TRUE(WaitGone(status)) << Log();
}

// The order check of an order typed in the order screen takes the PIN and Enter in its PIN field
// as a click on Confirm: it closes and the order goes to the host.
TEST_F(TradersKeys, EnterInTheOrderChecksPinFieldConfirms) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 0, qbdemo::kOrderScreen));  // Trading > Order
    ASSERT_TRUE(WaitLog("Sample order screen 395 started in window ")) << Log();
    const Caption order = ActiveScreen();
    const int field_x = order.left + 179;
    const auto row_y = [&](int row) { return order.Middle() + 36 + 30 * row; };
    const qbdemo::DemoStock& stock = qbdemo::DemoStocks().front();
    desk_.Click(field_x, row_y(0));
    desk_.Type(qbdemo::DemoAccounts().front());
    desk_.Key("Tab");
    desk_.Type(stock.code);
    desk_.Key("Tab Tab");
    desk_.Type(std::to_string(static_cast<long>(stock.last)));
    desk_.Click(field_x, row_y(4));
    desk_.Type("20");
    Settle();
    desk_.Click(field_x, order.Middle() + 36 + 153);  // Buy
    const std::optional<unsigned long> check = desk_.WaitWindow("^Order check$", 30s);
    ASSERT_TRUE(check) << Log();
    Settle();
    const WindowGeometry cg = desk_.Geometry(*check);
    desk_.Click(cg.x + 100, cg.y + 147);  // the PIN field
    desk_.Type(qbdemo::kPin);
    Settle(300ms);
    Shot("keys_20_pin");
    desk_.Key("Return");
    EXPECT_TRUE(PumpUntil([&] { return desk_.Windows("^Order check$").empty(); }, 30s)) << Log();
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(requests_ + "/jxvds.stkord.prc.1"); }, 60s))
        << host_->Out();
}

// A screen closed (by Escape, by its close box) hands the activation back to the screen that was
// active before it, not to the oldest one (the start page).
TEST_F(TradersKeys, AClosedScreenHandsTheActivationBackToTheOneBeforeIt) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kOrderStatusScreen));
    const Caption status = ActiveScreen();
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 0, qbdemo::kOrderScreen));  // Trading > Order
    const Caption order = ActiveScreen();
    ASSERT_NE(order.top, status.top);
    desk_.Key("Escape");
    ASSERT_TRUE(WaitGone(order)) << Log();
    Caption now;
    EXPECT_TRUE(PumpUntil(
        [&] {
            now = ActiveScreen();
            return now.top == status.top && now.left == status.left;
        },
        30s))
        << "active at " << now.left << "," << now.top << ", the order status at " << status.left << ","
        << status.top;
    Shot("keys_30_back_to_the_order_status");

    // The same by the close box, from a screen opened over the order status.
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kMatchedScreen));
    const Caption matched = ActiveScreen();
    desk_.Click(matched.CloseX(), matched.Middle());
    ASSERT_TRUE(WaitGone(matched)) << Log();
    EXPECT_TRUE(PumpUntil(
        [&] {
            now = ActiveScreen();
            return now.top == status.top && now.left == status.left;
        },
        30s))
        << "active at " << now.left << "," << now.top;
}

// The frame's menu opened near the right end of the screen: its Setup menu has no room on the
// right and lies left of the root menu; the third level (Manage User settings, Time Capsule)
// goes on to the left, never back over the root menu.
TEST_F(TradersKeys, AThirdLevelMenuGoesOnToTheSideItsParentOpenedTo) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const WindowGeometry fg = desk_.Geometry(frame_);
    const auto rect_of = [&](unsigned long w) {
        const WindowGeometry g = desk_.Geometry(w);
        return QRect(g.x, g.y, g.width, g.height);
    };
    desk_.Click(fg.x + fg.width - 60, fg.y + fg.height - 60, 3);
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s));
    const unsigned long root = desk_.Popups("QBMain").front();
    desk_.Key("Down Right");  // Setup
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 2; }, 30s));
    const QRect setup = rect_of(desk_.Popups("QBMain").back());
    ASSERT_LE(setup.right(), rect_of(root).left() + 1) << "Setup opened to the right: nothing to check";
    struct Case {
        const char* menu;
        const char* keys;  // from the first item of Setup
    };
    for (const Case& c : {Case{"Manage User settings", "Down Right"}, Case{"Time Capsule", "Down Right"}}) {
        SCOPED_TRACE(c.menu);
        desk_.Key(c.keys);
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 3; }, 30s));
        Settle(300ms);
        Shot(std::string("keys_40_") + c.menu);
        const QRect third = rect_of(desk_.Popups("QBMain").back());
        EXPECT_FALSE(third.intersects(rect_of(root)))
            << third.x() << "," << third.y() << " " << third.width() << "x" << third.height()
            << " over the root at " << rect_of(root).x();
        EXPECT_LE(third.right(), setup.left() + 1);
        desk_.Key("Left");  // back to Setup
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 2; }, 30s));
    }
    desk_.Key("Escape Escape");
    EXPECT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s));
}

// A settings dialog of the frame's menu owns the keyboard and the mouse while it is up: neither a
// right click on the frame behind it nor F10 on the frame opens the frame's menu, so that no
// second dialog of the menu opens over it in a loop nested in its own. Closed from the window
// manager with the dialog still up, the frame asks its close question, and after Logout the
// program ends.
TEST_F(TradersKeys, ASettingsDialogOwnsTheFrameAndLogoutOverItEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const WindowGeometry fg = desk_.Geometry(frame_);
    const int menu_x = fg.x + fg.width - 60, menu_y = fg.y + fg.height - 60;  // the ticker background
    // Setup > Preferences from the frame's menu.
    desk_.Click(menu_x, menu_y, 3);
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s));
    desk_.Key("Down Right");
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 2; }, 30s));
    desk_.Key("Return");
    ASSERT_TRUE(desk_.WaitWindow("^Preferences$", 30s)) << Log();
    Settle(1000ms);
    Shot("keys_50_preferences");

    // What a menu opened over the dialog would lead to: Setup > User Information, a second dialog.
    const auto no_menu_opens = [&](const std::string& how) {
        SCOPED_TRACE(how);
        Settle(2000ms);
        if (desk_.Popups("QBMain").empty()) return;
        Shot("keys_51_menu_over_the_dialog");
        ADD_FAILURE() << "the frame's menu opened over the dialog";
        desk_.Key("Down Right");
        PumpUntil([&] { return desk_.Popups("QBMain").size() == 2; }, 30s);
        desk_.Key("Down Down Down Down Down Return");
        PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s);
    };
    desk_.Click(menu_x, menu_y, 3);
    no_menu_opens("a right click on the frame");
    desk_.Xdotool("windowactivate --sync " + std::to_string(frame_));
    desk_.Key("F10");
    no_menu_opens("F10 on the frame");

    // The window manager's close of the frame, the dialog still up; Logout in the question.
    desk_.Xdotool("windowactivate --sync " + std::to_string(frame_) + " key alt+F4");
    const std::optional<unsigned long> question = WaitCloseQuestion();
    ASSERT_TRUE(question) << Log();
    Settle(500ms);
    Shot("keys_52_close_question");
    const WindowGeometry qg = desk_.Geometry(*question);
    desk_.Click(qg.x + 157, qg.y + 312);  // LOGOUT
    ASSERT_TRUE(WaitLog("Quillbarrow SignOff done", 120s)) << Log();
    EXPECT_TRUE(PumpUntil([&] { return !Running(); }, 120s)) << "the program did not end after Logout";
}

// The frame's close button pressed again, and Alt+F4 on the frame, while the close question is
// up: nothing more is asked, and the frame takes no click under the question. Cancel keeps the
// session; the close after it asks again, and Logout ends the program.
TEST_F(TradersKeys, ASecondCloseWhileTheCloseQuestionIsUpAsksNothingMore) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const WindowGeometry fg = desk_.Geometry(frame_);
    const auto questions = [&] {
        int shown = 0;
        for (unsigned long w : desk_.WindowsOfClass("^QBMain$"))
            if (w != frame_ && desk_.Geometry(w).width == 315) ++shown;
        return shown;
    };
    desk_.Click(fg.x + fg.width - 23, fg.y + 15);  // the frame's close button
    std::optional<unsigned long> question = WaitCloseQuestion();
    ASSERT_TRUE(question) << Log();
    Settle(500ms);
    desk_.Click(fg.x + fg.width - 23, fg.y + 15);
    desk_.Xdotool("windowactivate --sync " + std::to_string(frame_) + " key alt+F4");
    Settle(2000ms);
    Shot("keys_60_closed_again");
    EXPECT_EQ(questions(), 1) << "a second close asked again";

    WindowGeometry qg = desk_.Geometry(*question);
    desk_.Click(qg.x + 157, qg.y + 277);  // CANCEL
    ASSERT_TRUE(PumpUntil([&] { return questions() == 0; }, 30s)) << Log();
    EXPECT_TRUE(Running());

    desk_.Click(fg.x + fg.width - 23, fg.y + 15);
    question = WaitCloseQuestion();
    ASSERT_TRUE(question) << Log();
    Settle(500ms);
    qg = desk_.Geometry(*question);
    desk_.Click(qg.x + 157, qg.y + 312);  // LOGOUT
    ASSERT_TRUE(WaitLog("Quillbarrow SignOff done", 120s)) << Log();
    EXPECT_TRUE(PumpUntil([&] { return !Running(); }, 120s)) << "the program did not end after Logout";
}

// The window manager's close of the frame while the frame's menu is up (Alt+F4 reaches the window
// manager, not the menu): the menu goes as the close question comes up, and the first click on
// the question answers it. Cancel keeps the session.
TEST_F(TradersKeys, TheCloseQuestionOverTheFramesMenuTakesTheFirstClick) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const WindowGeometry fg = desk_.Geometry(frame_);
    desk_.Click(fg.x + fg.width - 60, fg.y + fg.height - 60, 3);  // the ticker background
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s)) << Log();
    desk_.Xdotool("windowactivate --sync " + std::to_string(frame_) + " key alt+F4");
    const std::optional<unsigned long> question = WaitCloseQuestion();
    ASSERT_TRUE(question) << Log();
    EXPECT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s))
        << "the frame's menu stayed up under the question";
    Settle(500ms);
    Shot("keys_70_close_question_over_the_menu");
    const WindowGeometry qg = desk_.Geometry(*question);
    desk_.Click(qg.x + 157, qg.y + 277);  // CANCEL
    EXPECT_TRUE(WaitClosed(*question, 30s)) << "the first click on the question did not answer it";
    EXPECT_TRUE(Running());
    EXPECT_TRUE(desk_.Popups("QBMain").empty());
}

}  // namespace
