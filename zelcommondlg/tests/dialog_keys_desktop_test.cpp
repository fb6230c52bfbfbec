// Return in the program's dialogs on a real X server with a window manager (Xvfb and openbox),
// typed with real keys (XTest) from a thread of the test while the dialog's modal loop runs on
// the user-interface thread: the PIN reset, the watch-list group's name, the memo cloud's
// turn-off confirmation and the script builder's icon picker.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../zelcontrol/scriptctl/designdlg.h"
#include "../../zelcontrol/trading/memocloud.h"
#include "../../zelcontrol/trading/resetpin.h"
#include "groupnamedlg.h"
#include "pal/dialog.h"
#include "paltest/guitest.h"
#include "program_desktop.h"

namespace {

// The desktop itself is the test program's (set up in xmessagebox_desktop_test.cpp).
constexpr std::chrono::seconds kKeysWait(60);  // generous, for a loaded machine

// What the user does once the window whose title matches `title` is the active one: the keys
// (xdotool's names, one after the other).
struct Step {
    std::string title;
    std::string keys;
};

struct Case {
    const char* name;
    std::function<std::unique_ptr<pal::CDialog>()> make;
    std::vector<Step> steps;
    pal::INT_PTR result;
    std::function<void(pal::CDialog&)> check;  // what the dialog holds after it ended
};

const char* const kResetPin = "^Quillbarrow\\(Reset PIN\\)$";
const char* const kMismatch = "^Quillbarrow$";

std::unique_ptr<pal::CDialog> ResetPin() {
    return std::make_unique<zelcontrol::CResetPINDlg>();
}

void NewPinIs(pal::CDialog& dlg, const std::string& pin) {
    EXPECT_EQ(static_cast<zelcontrol::CResetPINDlg&>(dlg).NewPin(), pin);
}

// Return, typed in a field or with nothing focused, presses the dialog's default button: the PIN
// reset takes equal PINs from either field and shows the mismatch box for different ones (Return
// closes the box, the dialog stays until Escape); the group's name is taken; the memo cloud's
// turn-off ends with its default button, Cancel; the icon picker takes the selected icon.
TEST(DialogKeysOnADesktop, ReturnPressesTheDefaultButton) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    auto& desk = qbdesktop::Desk();
    const std::vector<Case> cases{
        {"PIN reset, Return in the confirmation",
         ResetPin,
         {{kResetPin, "4 3 2 1 Tab 4 3 2 1 Return"}},
         pal::IDOK,
         [](pal::CDialog& d) { NewPinIs(d, "4321"); }},
        {"PIN reset, Return in the new PIN",
         ResetPin,
         {{kResetPin, "4 3 2 1 Tab 4 3 2 1 shift+Tab Return"}},
         pal::IDOK,
         [](pal::CDialog& d) { NewPinIs(d, "4321"); }},
        {"PIN reset, different PINs, Return in the confirmation",
         ResetPin,
         {{kResetPin, "4 3 2 1 Tab 1 1 1 1 Return"}, {kMismatch, "Return"}, {kResetPin, "Escape"}},
         pal::IDCANCEL,
         {}},
        {"PIN reset, different PINs, Return in the new PIN",
         ResetPin,
         {{kResetPin, "4 3 2 1 Tab 1 1 1 1 shift+Tab Return"}, {kMismatch, "Return"}, {kResetPin, "Escape"}},
         pal::IDCANCEL,
         {}},
        {"group name",
         [] { return std::make_unique<CGroupNameEditDlg>(nullptr); },
         {{"^Rename Watchlist$", "m i n e Return"}},
         pal::IDOK,
         [](pal::CDialog& d) { EXPECT_EQ(static_cast<CGroupNameEditDlg&>(d).m_strName, "mine"); }},
        {"memo cloud turn-off",
         [] { return std::make_unique<CloudOffDlg>(nullptr); },
         {{"^Turn off Memo Cloud$", "Return"}},
         pal::IDCANCEL,
         {}},
        {"script icon picker",
         [] {
             auto dlg = std::make_unique<zelcontrol::CPropertySelectIconDlg>();
             EXPECT_TRUE(dlg->SetIconSource(3));
             return dlg;
         },
         {{"^Select Icon$", "Return"}},
         pal::IDOK,
         [](pal::CDialog& d) {
             EXPECT_EQ(static_cast<zelcontrol::CPropertySelectIconDlg&>(d).SelectedIndex(), 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<pal::CDialog> dlg = c.make();
        std::string trouble;
        std::thread user([&] {
            for (const Step& step : c.steps) {
                std::optional<unsigned long> window = desk.WaitWindow(step.title, kKeysWait, ::getpid());
                if (!window ||
                    !qbdesktop::WaitFor([&] { return desk.ActiveWindow() == *window; }, kKeysWait)) {
                    trouble = "no active window " + step.title + " for \"" + step.keys + "\"";
                    break;
                }
                desk.Key(step.keys);
            }
            // Whatever came of the keys, the dialog ends: Escape while it stays open.
            const std::string first = c.steps.front().title;
            for (int tries = 0; tries < 3; ++tries) {
                if (qbdesktop::WaitFor([&] { return desk.Windows(first, ::getpid()).empty(); }, kKeysWait))
                    break;
                if (trouble.empty()) trouble = "the dialog stayed open";
                if (auto box = desk.Windows(kMismatch, ::getpid()); !box.empty())
                    desk.Xdotool("windowactivate --sync " + std::to_string(box.front()));
                desk.Key("Escape");
            }
        });
        const pal::INT_PTR result = dlg->DoModal();
        user.join();
        EXPECT_EQ(trouble, "");
        EXPECT_EQ(result, c.result);
        if (c.check && result == c.result) c.check(*dlg);
        if (HasFailure()) desk.Grab(qbtest::TempDir(), "dialog_keys_failed");
    }
}

}  // namespace
