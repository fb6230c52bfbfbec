// The frame's own menu on a real X server in the demo's world, driven by real pointer and key
// events: every item of its Setup and View menus answers the user, with its dialog, or with a
// message that names what this installation does not offer (and a line in the log).

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop_trader.h"
#include "framework_log.h"

namespace {

using namespace qbdesktop;

class FrameMenu : public TraderDesktop {
protected:
    FrameMenu() : TraderDesktop("menus") {}

    void SetUp() override {
        TraderDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The framework log's general lines go to the debug output the walk reads.
        ASSERT_TRUE(framework_log_.Open());
    }
    void TearDown() override {
        framework_log_.Close();
        TraderDesktop::TearDown();
    }

    // The frame's menu by a right click on the ticker background, its first item (Setup) chosen
    // by the first key, then `keys`.
    void ChooseByKeys(const std::string& keys) {
        desk_.Xdotool("windowactivate --sync " + std::to_string(frame_));
        const WindowGeometry fg = desk_.Geometry(frame_);
        desk_.Click(fg.x + fg.width - 60, fg.y + fg.height - 60, 3);
        ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s));
        desk_.Key("Down " + keys);
    }

    // A window of the program that was not there before (`shown`), once one is up.
    std::optional<unsigned long> WaitNewWindow(const std::vector<unsigned long>& shown) {
        std::optional<unsigned long> other;
        PumpUntil(
            [&] {
                if (!desk_.Popups("QBMain").empty()) return false;
                for (unsigned long w : desk_.WindowsOfClass("^QBMain$"))
                    if (std::find(shown.begin(), shown.end(), w) == shown.end() && !desk_.Iconic(w) &&
                        desk_.Geometry(w).width > 100)
                        other = w;
                return other.has_value();
            },
            30s);
        return other;
    }

    qbtest::FrameworkLogOn framework_log_;
};

// Each item of the frame's menu that the frame hands on opens its window: the dialog of what is
// served here, or a box that says what this installation does not offer, the same words in the
// log. Escape or the box's button closes it and the next item is tried.
TEST_F(FrameMenu, EveryItemAnswers) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    struct Case {
        const char* item;
        const char* keys;          // after Setup is chosen
        const char* title;         // of the window that answers
        const char* logged;        // a line of the log, or null
        std::uint32_t screen = 0;  // opened first, or 0
    };
    const Case cases[] = {
        {"Wallpapers", "End Right Return", "^Quillbarrow$",
         "Wallpapers are not available in this installation"},
        {"Save File", "Right Down Right Return", "^Quillbarrow$",
         "Saving the user settings to a file is not available in this installation"},
        {"From File", "Right Down Right Down Return", "^Quillbarrow$",
         "Loading the user settings from a file is not available in this installation"},
        {"Restore setting", "Right Down Down Right Return", "^Quillbarrow$",
         "The time capsule is not available in this installation"},
        // The active screen, the order status, goes to the printer; this desktop has none, and
        // the box says so.
        {"Print", "Right Down Down Down Down Return", "^Quillbarrow$", nullptr, qbdemo::kOrderStatusScreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        if (c.screen != 0) {
            ASSERT_NO_FATAL_FAILURE(OpenByNumber(c.screen));
        }
        const std::size_t before = Log().size();
        const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
        ASSERT_NO_FATAL_FAILURE(ChooseByKeys(c.keys));
        const std::optional<unsigned long> answer = WaitNewWindow(shown);
        Shot(std::string("menus_") + c.item);
        if (!answer) {
            ADD_FAILURE() << "nothing answered\n" << Log().substr(before);
            desk_.Key("Escape Escape Escape");  // a menu left open
            ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s));
            continue;
        }
        EXPECT_FALSE(desk_.Windows(c.title).empty()) << Log().substr(before);
        if (c.logged != nullptr) {
            EXPECT_TRUE(PumpUntil([&] { return Log().find(c.logged, before) != std::string::npos; }, 30s))
                << Log().substr(before);
        }
        desk_.Key("Escape");
        EXPECT_TRUE(PumpUntil(
            [&] {
                for (unsigned long w : desk_.WindowsOfClass("^QBMain$"))
                    if (w == *answer) return false;
                return true;
            },
            30s))
            << "the answer did not close";
        Settle(500ms);
    }
}

// The colour theme is the user's preference: Setup > Preferences, its theme box ticked or
// cleared by the keys, OK by Return; the frame is painted again in the other theme at once (the strip at the
// top of its client takes the theme's background).
TEST_F(FrameMenu, ThePreferencesSwitchTheColourTheme) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const WindowGeometry fg = desk_.Geometry(frame_);
    const int x = fg.x + kFrameBorder + 300, y = fg.y + kFrameCaption + 14;
    const auto strip = [&] {
        const QImage shot = desk_.Grab(shots_, "menus_theme_strip");
        return shot.isNull() ? QRgb(0) : shot.pixel(x, y);
    };
    const QRgb before = strip();
    ASSERT_NO_FATAL_FAILURE(ChooseByKeys("Right Return"));  // Preferences, the first of Setup
    const std::optional<unsigned long> dialog = desk_.WaitWindow("^Preferences$", 30s);
    ASSERT_TRUE(dialog) << Log();
    Settle();
    // The first box has the keys; the theme box is the third.
    desk_.Key("Tab Tab space");
    Settle(300ms);
    Shot("menus_theme_preferences");
    desk_.Key("Return");
    ASSERT_TRUE(PumpUntil([&] { return desk_.Windows("^Preferences$").empty(); }, 30s));
    QRgb after = before;
    EXPECT_TRUE(PumpUntil(
        [&] {
            after = strip();
            return after != before;
        },
        30s))
        << std::hex << "the strip stayed " << before;
    Shot("menus_theme_switched");
}

}  // namespace
