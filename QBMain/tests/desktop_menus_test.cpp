// The frame's own menu on a real X server in the demo's world, driven by real pointer and key
// events: every item of its Setup and View menus answers the user, with its dialog, or with a
// message that names what this installation does not offer (and a line in the log).

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "desktop_trader.h"
#include "dialog_pictures.h"
#include "wexe2e/local_host.h"

namespace {

using namespace qbdesktop;

class FrameMenu : public LoggedTraderDesktop {
protected:
    FrameMenu() : LoggedTraderDesktop("menus") {}

    // An item of the frame's menu and what answers it.
    struct Case {
        const char* item;
        const char* keys;                // after Setup is chosen
        const char* title;               // of the window that answers
        const char* logged;              // a line of the log, or null
        std::uint32_t screen = 0;        // opened first, or 0
        const char* answer = nullptr;    // keys that answer the question asked first, or null
        bool serves_the_upload = false;  // the host answers a download with the last upload
    };

    // Chooses the item and waits for its answer (after the question, when one is asked), then
    // closes it by Escape.
    void Walk(const Case& c) {
        if (c.screen != 0) {
            ASSERT_NO_FATAL_FAILURE(OpenByNumber(c.screen));
        }
        if (c.serves_the_upload) {
            ASSERT_NO_FATAL_FAILURE(HostServesTheUploadedPack());
        }
        const std::size_t before = Log().size();
        const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
        ASSERT_NO_FATAL_FAILURE(ChooseByKeys(c.keys));
        if (c.answer != nullptr) {
            const std::optional<unsigned long> question = WaitNewWindow(shown);
            ASSERT_TRUE(question) << "no question\n" << Log().substr(before);
            Settle(500ms);
            Shot(std::string("menus_") + c.item + "_question");
            desk_.Key(c.answer);
            ASSERT_TRUE(PumpUntil(
                [&] {
                    for (unsigned long w : desk_.WindowsOfClass("^QBMain$"))
                        if (w == *question) return false;
                    return true;
                },
                30s))
                << "the question did not close";
        }
        // What answers last tells the log first: a progress box shown on the way is gone then.
        if (c.logged != nullptr) {
            EXPECT_TRUE(PumpUntil([&] { return Log().find(c.logged, before) != std::string::npos; }, 90s))
                << Log().substr(before);
        }
        const std::optional<unsigned long> answer = WaitNewWindow(shown);
        Shot(std::string("menus_") + c.item);
        if (!answer) {
            ADD_FAILURE() << "nothing answered\n" << Log().substr(before);
            desk_.Key("Escape Escape Escape");  // a menu left open
            ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s));
            return;
        }
        EXPECT_FALSE(desk_.Windows(c.title).empty()) << Log().substr(before);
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

    // The host keeps the user's setting pack: an upload is answered, and once one came, a
    // download gets back the pack it carried (the last one recorded).
    void HostKeepsTheSettings() {
        qbtest::WriteFile(fixtures_ + "/rq/jxiis.cld.ucf.save",
                          "hexdata " + wexe2e::Hex(std::string(150, '\0')) + "\n");
    }
    void HostServesTheUploadedPack() {
        std::string body;
        for (int n = 1; fs::exists(requests_ + "/jxiis.cld.ucf.save." + std::to_string(n)); ++n)
            body = qbtest::ReadFile(requests_ + "/jxiis.cld.ucf.save." + std::to_string(n));
        ASSERT_EQ(body.size(), 50158u) << "no upload recorded";
        const auto be32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(
                static_cast<unsigned char>(body[at]) << 24 | static_cast<unsigned char>(body[at + 1]) << 16 |
                static_cast<unsigned char>(body[at + 2]) << 8 | static_cast<unsigned char>(body[at + 3]));
        };
        const std::uint32_t length = be32(50), total = be32(54);
        ASSERT_EQ(length, total) << "a pack of more than one piece";
        // Next offset, length and total, the continuation area, then the pack.
        const std::string reply = std::string(46, '\0') + body.substr(54, 4) + body.substr(50, 4) +
                                  body.substr(54, 4) + std::string(120, '\0') + body.substr(158, length);
        qbtest::WriteFile(fixtures_ + "/rq/jxiis.cld.ucf.load", "hexdata " + wexe2e::Hex(reply) + "\n");
    }
};

// Each item of the frame's menu that the frame hands on opens its window: the dialog of what is
// served here, a box that says how a transfer of the user's settings with the host ended, or a
// box that says what this installation does not offer, the same words in the log. Escape or the
// box's button closes it and the next item is tried.
TEST_F(FrameMenu, EveryItemAnswers) {
    HostKeepsTheSettings();
    ASSERT_NO_FATAL_FAILURE(SignOn());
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
        // The user's settings go up to the host, which keeps them; the box says they were saved.
        {"Save server", "Right Down Right Down Down Return", "^Quillbarrow$",
         "The user settings were saved to the server"},
        // Asked first whether the settings of the User folder may be replaced (OK by Return),
        // the user gets back what went up; the box says they take effect at the next start.
        {"From Server", "Right Down Right Down Down Down Return", "^Quillbarrow$",
         "The user settings were downloaded from the server", 0, "Return", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_NO_FATAL_FAILURE(Walk(c));
    }
}

// Settings downloaded from the host are the next start's: the close of the session that
// downloaded them writes none of its own over them and sends no upload at the sign-off, and the
// log says so.
TEST_F(FrameMenu, SettingsFromTheServerAreKeptThroughTheClose) {
    HostKeepsTheSettings();
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(Walk({"Save server", "Right Down Right Down Down Return", "^Quillbarrow$",
                                  "The user settings were saved to the server"}));
    ASSERT_NO_FATAL_FAILURE(Walk({"From Server", "Right Down Right Down Down Down Return", "^Quillbarrow$",
                                  "The user settings were downloaded from the server", 0, "Return", true}));
    const auto uploads = [&] {
        int n = 0;
        while (fs::exists(requests_ + "/jxiis.cld.ucf.save." + std::to_string(n + 1)))
            ++n;
        return n;
    };
    ASSERT_EQ(uploads(), 1);
    // The log-out: the frame's close button, then LOGOUT in the question; the program ends.
    const WindowGeometry fg = desk_.Geometry(frame_);
    desk_.Click(fg.x + fg.width - 23, fg.y + 15);
    const std::optional<unsigned long> question = WaitCloseQuestion();
    ASSERT_TRUE(question) << Log();
    const WindowGeometry qg = desk_.Geometry(*question);
    desk_.Click(qg.x + 157, qg.y + 312);  // LOGOUT
    ASSERT_TRUE(WaitLog("Quillbarrow SignOff done", 120s)) << Log();
    EXPECT_NE(Log().find("Settings downloaded from the server in this session: no upload at the sign-off"),
              std::string::npos)
        << Log();
    EXPECT_NE(
        Log().find("Settings downloaded from the server in this session: the frame's placement is not saved"),
        std::string::npos);
    EXPECT_EQ(uploads(), 1);
}

// The dialogs of the frame's menu hold what they show: the buttons of Preferences, User
// Information and Change Sign-on lie wholly inside them, with a margin under them, and the box
// Print gives on a desktop without a printer shows every line of its text whole (its last line as
// tall as the one before, whose letters reach as high and as low) and its button inside it too.
TEST_F(FrameMenu, ItsDialogsHoldTheirButtonsAndTexts) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kOrderStatusScreen));
    const struct Dialog {
        const char* name;
        const char* keys;  // after Setup is chosen
        const char* title;
        bool box;  // a message box: its text is read too
    } dialogs[] = {
        {"preferences", "Right Return", "^Preferences$", false},
        {"user_information", "Right Down Down Down Down Down Return", "^User Information$", false},
        {"print", "Right Down Down Down Down Return", "^Quillbarrow$", true},
        // Its Cancel ends the session's screens and the program: it comes last.
        {"change_sign_on", "Right Down Down Down Down Down Down Down Return", "^Quillbarrow$", false},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        const std::vector<unsigned long> shown = desk_.WindowsOfClass("^QBMain$");
        ASSERT_NO_FATAL_FAILURE(ChooseByKeys(d.keys));
        const std::optional<unsigned long> dialog = WaitNewWindow(shown);
        ASSERT_TRUE(dialog) << Log();
        EXPECT_FALSE(desk_.Windows(d.title).empty());
        Settle(1000ms);
        Shot(std::string("menus_fit_") + d.name);
        const WindowGeometry g = desk_.Geometry(*dialog);
        EXPECT_GE(PlainRowsAtTheBottom(last_, g), 8)
            << g.x << "," << g.y << " " << g.width << "x" << g.height;
        if (d.box) {
            // The text's column, left of the button (the box's buttons sit at its right).
            // Above its lower border.
            const auto lines = TextLines(last_, g.x + 12, g.x + g.width / 2, g.y, g.y + g.height - 4);
            ASSERT_GE(lines.size(), 6u);
            const auto height = [](const std::pair<int, int>& l) { return l.second - l.first + 1; };
            // Its last two lines reach as high and as low ("* Make sure the printer is on and
            // online.", "* Reinstall the printer driver.").
            EXPECT_EQ(height(lines.back()), height(lines[lines.size() - 2]));
        }
        desk_.Key("Escape");
        ASSERT_TRUE(PumpUntil(
            [&] {
                for (unsigned long w : desk_.WindowsOfClass("^QBMain$"))
                    if (w == *dialog) return false;
                return true;
            },
            30s));
        Settle(500ms);
    }
}

// The colour theme is the user's preference: Setup > Preferences, its theme box ticked or
// cleared by the keys, OK by Return; the frame is painted again in the other theme at once: the
// strip at the top of its client, the body of a ticker list (the news, below any row) and the
// start page's screen each take the theme's colour, with nothing else to repaint them.
TEST_F(FrameMenu, ThePreferencesSwitchTheColourTheme) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const WindowGeometry fg = desk_.Geometry(frame_);
    const struct Place {
        const char* name;
        int x, y;
    } places[] = {
        {"strip", fg.x + kFrameBorder + 300, fg.y + kFrameCaption + 14},
        {"ticker body", fg.x + fg.width - kFrameBorder - 100, fg.y + fg.height - kFrameBorder - 60},
        {"start page", fg.x + kFrameBorder + 250, fg.y + kFrameCaption + 250},
    };
    const auto colours = [&] {
        const QImage shot = desk_.Grab(shots_, "menus_theme_places");
        std::vector<QRgb> out;
        for (const Place& p : places)
            out.push_back(shot.isNull() ? QRgb(0) : shot.pixel(p.x, p.y));
        return out;
    };
    const std::vector<QRgb> before = colours();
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
    std::vector<QRgb> after = before;
    PumpUntil(
        [&] {
            after = colours();
            for (std::size_t i = 0; i < after.size(); ++i)
                if (after[i] == before[i]) return false;
            return true;
        },
        30s);
    Shot("menus_theme_switched");
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_NE(after[i], before[i]) << places[i].name << " stayed " << std::hex << before[i];
}

// The accounts screen's totals row under the portfolio, open while the user switches from the dark
// look to the light one in the preferences: its texts are redrawn for the light look's grey and
// read on it, as they did on the dark look's.
TEST_F(FrameMenu, TheAccountsTotalsReadInTheLookSwitchedTo) {
    constexpr std::uint32_t kAccountsScreen = 7007;
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(kAccountsScreen));
    ASSERT_TRUE(WaitHostCount("subject=jxvds.portfolio.info.inq parts=", 1)) << host_->Out();
    Settle(1500ms);
    const Caption screen = ActiveScreen();
    // The "Total" cell of the totals row, at the bottom of the screen over the account column
    // (inside its borders), and how far its darkest or lightest pixel lies from its background.
    const QRect total(screen.left + 46, screen.Middle() + 583, 68, 19);
    const auto contrast = [&](const QImage& shot) {
        const QImage cell = shot.copy(total);
        const int ground = qGray(cell.pixel(1, 1));
        int most = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                most = std::max(most, std::abs(qGray(cell.pixel(x, y)) - ground));
        return most;
    };
    Shot("menus_totals_dark");
    const QRgb dark_ground = last_.pixel(total.left() + 1, total.top() + 1);
    ASSERT_GE(contrast(last_), 100) << "the totals do not read in the dark look";

    ASSERT_NO_FATAL_FAILURE(ChooseByKeys("Right Return"));  // Preferences, the first of Setup
    ASSERT_TRUE(desk_.WaitWindow("^Preferences$", 30s)) << Log();
    Settle();
    desk_.Key("Tab Tab space");  // the theme box, the third
    Settle(300ms);
    desk_.Key("Return");
    ASSERT_TRUE(PumpUntil([&] { return desk_.Windows("^Preferences$").empty(); }, 30s));
    // The totals row takes the light look's background, then its texts read on it.
    ASSERT_TRUE(PumpUntil(
        [&] {
            Shot("menus_totals_light");
            return qGray(last_.pixel(total.left() + 1, total.top() + 1)) > qGray(dark_ground) + 60;
        },
        30s))
        << "the totals row kept the dark look";
    int seen = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            Settle(300ms);
            Shot("menus_totals_light");
            return (seen = contrast(last_)) >= 100;
        },
        20s))
        << "the totals differ from their background by " << seen << " grey levels";
}

// The account-password field of Change Sign-on looks disabled while it is (its box cleared): its
// background is not the enabled fields'. Its box ticked by a click, it takes the keys and looks
// as the focused id field did; cleared again, it looks disabled again.
TEST_F(FrameMenu, ChangeOfSignOnsDisabledFieldLooksDisabled) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const std::optional<unsigned long> dialog = OpenChangeOfSignOn();
    ASSERT_TRUE(dialog) << Log();
    Settle(1000ms);
    // The dialog's client lies 3 pixels inside its window and under its 20-pixel caption; the
    // fields are 118 pixels wide from x = 192, 30 high from y = 130 (id, which has the keys),
    // 166 (password) and 202 (account password); the box is at (192, 242), 16 x 17.
    const WindowGeometry g = desk_.Geometry(*dialog);
    const int x0 = g.x + 3, y0 = g.y + 23;
    const auto back = [&](int field_top) {
        return last_.pixel(x0 + 192 + 59, y0 + field_top + 15) & 0xFFFFFF;
    };
    const auto rgb = [](QRgb c) { return QColor(c).name().toStdString(); };
    Shot("menus_signon_cleared");
    const QRgb focused = back(130), enabled = back(166), disabled = back(202);
    EXPECT_NE(disabled, enabled) << "the disabled field is drawn as the enabled one, " << rgb(enabled);
    EXPECT_LT(qGray(disabled), qGray(enabled)) << rgb(disabled) << " against " << rgb(enabled);

    struct Step {
        const char* what;
        QRgb looks;  // the account-password field's background after the click
    };
    for (const Step& step : {Step{"ticked", focused}, Step{"cleared", disabled}}) {
        SCOPED_TRACE(step.what);
        desk_.Click(x0 + 200, y0 + 250);
        QRgb now = 0;
        EXPECT_TRUE(PumpUntil(
            [&] {
                Settle(300ms);
                Shot(std::string("menus_signon_") + step.what);
                return (now = back(202)) == step.looks;
            },
            20s))
            << rgb(now) << " where " << rgb(step.looks) << " was expected";
    }
}

// A right click on a screen's caption opens the frame's own menu there, as one on the frame's
// background does: its last item, View, opens its arrangements, and the fourth of them tiles the
// screens.
TEST_F(FrameMenu, AScreensCaptionOpensTheFramesMenu) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 1, qbdemo::kOrderStatusScreen));  // Trading > Order status
    const Caption screen = ActiveScreen();
    const std::size_t before = Log().size();
    desk_.Click(screen.left + 120, screen.Middle(), 3);
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s)) << "no menu";
    Settle(500ms);
    Shot("menus_caption_menu");
    TypeInMenu("End Right");
    ASSERT_EQ(desk_.Popups("QBMain").size(), 2u) << "not the frame's menu";
    desk_.Key("Down Down Down Return");
    EXPECT_TRUE(PumpUntil(
        [&] { return Log().find("Quillbarrow arranged tiled horizontal", before) != std::string::npos; },
        30s))
        << Log().substr(before);
    EXPECT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s));
}

}  // namespace
