// The screen lock and the frame's screen-number strip on a real X server with a window manager,
// in the demo's world, driven by real pointer and key events: the lock holds through an unlock
// abandoned, the quit question declined and the window manager's restores, until the password;
// keys pressed in the lock's dialogs stay there; the screen-number box shows its frame and stays
// in view and in reach of the pointer and the keys while the screens are tiled or maximised.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

// The title of the prompt (and of its message boxes) and of the way back while locked.
constexpr char kPrompt[] = "^Screen Lock$";
constexpr char kWayBack[] = " - Screen Lock$";

class LockAndStrip : public TraderDesktop {
protected:
    LockAndStrip() : TraderDesktop("lock") {}

    // The screen lock by the keys, with its way back to the unlock in view.
    void Lock() {
        ASSERT_NO_FATAL_FAILURE(LockByKeys());
        ASSERT_TRUE(desk_.WaitWindow(kWayBack, 30s)) << "no way back to the unlock";
    }

    // Whether the frame is locked: minimised, with the way back to the unlock in view.
    bool Locked() const { return desk_.Iconic(frame_) && !desk_.Windows(kWayBack).empty(); }

    // The password prompt, after a click on "Unlock" of the way back; its field clicked.
    unsigned long OpenThePrompt() {
        const auto way_back = desk_.WaitWindow(kWayBack, 30s);
        EXPECT_TRUE(way_back);
        if (!way_back) return 0;
        const WindowGeometry wg = desk_.Geometry(*way_back);
        desk_.Click(wg.x + wg.width / 2, wg.y + wg.height / 2);
        return ThePrompt();
    }
    // The prompt once it is up, its field clicked.
    unsigned long ThePrompt() {
        const auto prompt = desk_.WaitWindow(kPrompt, 30s);
        EXPECT_TRUE(prompt) << Log();
        if (!prompt) return 0;
        Settle(500ms);
        const WindowGeometry pg = desk_.Geometry(*prompt);
        desk_.Click(pg.x + 150, pg.y + 89);
        return *prompt;
    }

    // The quit question that an unlock not given leads to, declined with CANCEL.
    void DeclineToQuit(const std::string& shot) {
        const std::optional<unsigned long> question = WaitCloseQuestion();
        ASSERT_TRUE(question) << Log();
        Settle(500ms);
        Shot(shot);
        const WindowGeometry qg = desk_.Geometry(*question);
        desk_.Click(qg.x + 157, qg.y + 277);  // CANCEL
        ASSERT_TRUE(PumpUntil(
            [&] {
                const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
                return std::find(shown.begin(), shown.end(), *question) == shown.end();
            },
            30s));
    }

    // The right password in the prompt: the frame comes back, the way back goes.
    void Unlock() {
        desk_.Type(kPassword);
        desk_.Key("Return");
        ASSERT_TRUE(PumpUntil(
            [&] {
                return !desk_.Iconic(frame_) && desk_.Windows(kPrompt).empty() &&
                       desk_.Windows(kWayBack).empty();
            },
            30s))
            << Log();
    }

    // The screens open after one more from the menu: those open before and that one.
    void ExpectStillOpen(const std::string& before) {
        ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 2, qbdemo::kUnmatchedScreen));  // Trading > Unmatched
        EXPECT_EQ(OpenScreens(), before + "," + std::to_string(qbdemo::kUnmatchedScreen)) << Log();
    }
};

// An unlock abandoned with Escape asks to quit; declining leaves the frame locked with its
// screens, and the window manager's ways of bringing the frame back (an activation as a taskbar
// asks for it, a map of the window) lead to the password prompt again, never to the frame. Only
// the password opens it.
TEST_F(LockAndStrip, TheLockHoldsUntilThePasswordIsGiven) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 1, qbdemo::kOrderStatusScreen));  // Trading > Order status
    const std::string open = OpenScreens();
    ASSERT_NO_FATAL_FAILURE(Lock());
    Shot("lock_02_locked");

    ASSERT_NE(OpenThePrompt(), 0u);
    desk_.Key("Escape");
    ASSERT_NO_FATAL_FAILURE(DeclineToQuit("lock_03_quit_question"));
    Settle(1s);
    Shot("lock_04_declined");
    EXPECT_TRUE(Locked()) << Log();

    for (const char* restore : {"windowactivate", "windowmap"}) {
        SCOPED_TRACE(restore);
        desk_.Xdotool(std::string(restore) + " " + std::to_string(frame_));
        ASSERT_NE(ThePrompt(), 0u);
        // The frame stays minimised behind the prompt.
        EXPECT_TRUE(PumpUntil([&] { return desk_.Iconic(frame_); }, 30s));
        Shot(std::string("lock_05_") + restore);
        desk_.Key("Escape");
        ASSERT_NO_FATAL_FAILURE(DeclineToQuit(std::string("lock_06_") + restore));
        Settle(1s);
        EXPECT_TRUE(Locked()) << Log();
    }

    ASSERT_NE(OpenThePrompt(), 0u);
    ASSERT_NO_FATAL_FAILURE(Unlock());
    Shot("lock_07_unlocked");
    ExpectStillOpen(open);
}

// Escape in the box that says the password is not correct closes the box only: the prompt stays,
// and every screen of the locked frame is still open after the unlock, the screen that was active
// before the lock active again, and the frame takes the keys (F10 opens its menu).
TEST_F(LockAndStrip, KeysInTheLocksDialogsStayThere) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 0, qbdemo::kOrderScreen));        // Trading > Order
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 1, qbdemo::kOrderStatusScreen));  // Trading > Order status
    const std::string open = OpenScreens();
    const Caption active = ActiveScreen();
    ASSERT_NO_FATAL_FAILURE(Lock());
    const unsigned long prompt = OpenThePrompt();
    ASSERT_NE(prompt, 0u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        desk_.Type("wrong" + std::to_string(round));
        desk_.Key("Return");
        std::optional<unsigned long> box;
        ASSERT_TRUE(PumpUntil(
            [&] {
                for (unsigned long w : desk_.Windows(kPrompt))
                    if (w != prompt) box = w;
                return box.has_value();
            },
            30s))
            << Log();
        Settle(500ms);
        Shot("lock_11_not_correct_" + std::to_string(round));
        // A click on the box's text makes sure the key is the box's.
        const WindowGeometry bg = desk_.Geometry(*box);
        desk_.Click(bg.x + 30, bg.y + 20);
        desk_.Key("Escape");
        ASSERT_TRUE(
            PumpUntil([&] { return desk_.Windows(kPrompt) == std::vector<unsigned long>{prompt}; }, 30s))
            << Log();
        const WindowGeometry pg = desk_.Geometry(prompt);
        desk_.Click(pg.x + 150, pg.y + 89);
    }
    EXPECT_TRUE(desk_.Iconic(frame_));
    ASSERT_NO_FATAL_FAILURE(Unlock());
    Settle(1000ms);
    Shot("lock_12_unlocked");
    const Caption again = ActiveScreen();
    EXPECT_EQ(again.left, active.left);
    EXPECT_EQ(again.top, active.top);
    EXPECT_EQ(again.Width(), active.Width());
    EXPECT_EQ(desk_.ActiveWindow(), frame_);
    desk_.Key("F10");
    EXPECT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s)) << "F10 opened no menu";
    desk_.Key("Escape");
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s));
    ExpectStillOpen(open);
}

// The screen-number box shows its frame in the strip at the top of the frame's client; the
// screens tiled or maximised stay below the strip, and the box takes a click and a number.
TEST_F(LockAndStrip, TheScreenNumberBoxIsSeenAndReachedOverTheScreens) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 0, qbdemo::kOrderScreen));        // Trading > Order
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 1, qbdemo::kOrderStatusScreen));  // Trading > Order status
    const WindowGeometry fg = desk_.Geometry(frame_);
    const int client_x = fg.x + kFrameBorder, client_y = fg.y + kFrameCaption;
    const QRect box(client_x + 82, client_y + 4, 42, 20), label(client_x + 4, client_y + 4, 76, 20);
    // The box's edges stand out from the strip around them; the label has its ink.
    const auto the_strip_shows = [&](const QImage& image) {
        const auto differ = [&](QPoint edge, QPoint outside) {
            return image.pixel(edge) != image.pixel(outside);
        };
        const QPoint mid = box.center();
        bool ink = false;
        for (int y = label.top(); y <= label.bottom() && !ink; ++y)
            for (int x = label.left(); x <= label.right() && !ink; ++x)
                ink = image.pixel(x, y) != image.pixel(label.left(), client_y + 2);
        return differ({mid.x(), box.top()}, {mid.x(), box.top() - 2}) &&
               differ({mid.x(), box.bottom()}, {mid.x(), box.bottom() + 2}) &&
               differ({box.right(), mid.y()}, {box.right() + 3, mid.y()}) && ink;
    };
    // No screen's frame reaches into the strip.
    const auto below_the_strip = [&](const std::vector<WindowGeometry>& screens) {
        for (const WindowGeometry& s : screens)
            if (s.y < client_y + kStripHeight) return false;
        return !screens.empty();
    };

    // Tiled one above another (View, its fourth item, by the keys).
    {
        const std::size_t before = Log().size();
        desk_.Xdotool("windowactivate --sync " + std::to_string(frame_));
        desk_.Key("F10");
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s));
        TypeInMenu("End Right Down Down Down Return");
        ASSERT_TRUE(PumpUntil(
            [&] { return Log().find("Quillbarrow arranged tiled horizontal:", before) != std::string::npos; },
            30s))
            << Log();
    }
    Settle(1s);
    Shot("lock_21_tiled");
    EXPECT_TRUE(below_the_strip(Arranged(Log(), "tiled horizontal"))) << Log();
    EXPECT_TRUE(the_strip_shows(last_));
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kCurrentPriceScreen));

    // The new screen maximised by its box.
    const std::optional<Caption> maximised = Maximise(ActiveScreen(), fg.width - 40);
    ASSERT_TRUE(maximised);
    Shot("lock_22_maximised");
    EXPECT_GE(maximised->top, client_y + kStripHeight);
    EXPECT_TRUE(the_strip_shows(last_));
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kMatchedScreen));
}

}  // namespace
