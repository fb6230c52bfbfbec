// The program's message box on a real X server with a window manager (Xvfb and openbox), answered
// with real keys (XTest): Enter, Space, Tab and the arrows on the box that has the keyboard focus.
// The user types from a thread of the test while the box's modal loop runs on the user-interface
// thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dialog_pictures.h"
#include "dialogs.h"
#include "pal/controls/button.h"
#include "paltest/guitest.h"
#include "program_desktop.h"

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);
qbdesktop::DesktopSession& Desk() {
    return *qbdesktop::ProgramDesktop::Get();
}

constexpr std::chrono::seconds kLong(30);  // generous, for a loaded machine

bool Poll(const std::function<bool()>& done) {
    return qbdesktop::WaitFor(done, kLong);
}

// The user: waits for the box titled `caption` to have the keyboard focus, types `keys` and
// sees whether the box goes. A box the keys left open is closed with Escape; what went wrong is
// returned.
std::string Answer(const std::string& caption, const std::string& keys) {
    const auto box = Desk().WaitWindow("^" + caption + "$", kLong, ::getpid());
    if (!box) return "the box did not show";
    const std::string id = std::to_string(*box);
    if (!Poll([&] { return Desk().Xdotool("getactivewindow").find(id) == 0; }))
        return "the box did not get the keyboard focus";
    Desk().Key(keys);
    if (Poll([&] { return Desk().Windows("^" + caption + "$", ::getpid()).empty(); })) return "";
    Desk().Key("Escape");
    return "the keys left the box open";
}

// Enter presses the default button (the first) or the one with the focus, Space the one with the
// focus; Tab, Shift+Tab and the arrows move the focus round the buttons; Escape still closes.
TEST(MessageBoxOnADesktop, EnterAndSpaceAnswerWithTheFocusedButton) {
    if (qbdesktop::ProgramDesktop::Get() == nullptr)
        GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                     << " (scripts/setup.sh installs the tools)";
    paltest::GuiApp();
    struct Case {
        pal::UINT type;
        const char* keys;
        int answer;
    };
    int number = 0;
    for (const Case c :
         {Case{pal::MB_OK, "Return", pal::IDOK}, Case{pal::MB_OK, "space", pal::IDOK},
          Case{pal::MB_OKCANCEL, "Return", pal::IDOK}, Case{pal::MB_OKCANCEL, "space", pal::IDOK},
          Case{pal::MB_OKCANCEL, "Tab space", pal::IDCANCEL},
          Case{pal::MB_OKCANCEL, "Tab Return", pal::IDCANCEL}, Case{pal::MB_YESNO, "Right space", pal::IDNO},
          Case{pal::MB_YESNOCANCEL, "shift+Tab Return", pal::IDCANCEL},
          Case{pal::MB_YESNOCANCEL, "Tab Down Tab Left Return", pal::IDCANCEL},
          Case{pal::MB_OKCANCEL, "Escape", pal::IDCANCEL}}) {
        const std::string caption = "Question " + std::to_string(++number);
        SCOPED_TRACE(testing::Message() << caption << ": type " << c.type << ", keys " << c.keys);
        std::string trouble;
        std::atomic<bool> answered{false};
        std::thread user([&] {
            trouble = Answer(caption, c.keys);
            answered = true;
        });
        const int result = qbmain::CSystemMessageBox::Show(0, "Do you want to go on?", caption, c.type);
        paltest::WaitUntil([&] { return answered.load(); }, 60000);
        user.join();
        EXPECT_EQ(trouble, "");
        EXPECT_EQ(result, c.answer);
        if (HasFailure()) Desk().Grab(qbtest::TempDir(), "msgbox_desktop_failed_" + std::to_string(number));
    }
}

// A box is as high as its text: twelve lines of letters that reach above and below the line,
// each shown whole (as tall as every other), and the box's button under them inside the box.
TEST(MessageBoxOnADesktop, ALongTextIsShownWhole) {
    if (qbdesktop::ProgramDesktop::Get() == nullptr)
        GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                     << " (scripts/setup.sh installs the tools)";
    paltest::GuiApp();
    std::string text;
    constexpr int kLines = 12;
    for (int i = 0; i < kLines; ++i)
        text += std::string(i == 0 ? "" : "\n") + "Wjgpqy Wjgpqy";
    QImage shot;
    qbdesktop::WindowGeometry g;
    std::string trouble;
    std::atomic<bool> answered{false};
    std::thread user([&] {
        const auto box = Desk().WaitWindow("^Long text$", kLong, ::getpid());
        if (!box) {
            trouble = "the box did not show";
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(1));  // painted
            g = Desk().Geometry(*box);
            shot = Desk().Grab(qbtest::TempDir(), "msgbox_long_text");
            Desk().Key("Escape");
        }
        answered = true;
    });
    qbmain::CSystemMessageBox::Show(0, text, "Long text", pal::MB_OK);
    paltest::WaitUntil([&] { return answered.load(); }, 60000);
    user.join();
    ASSERT_EQ(trouble, "");
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(qbdesktop::PlainRowsAtTheBottom(shot, g), 8) << g.width << "x" << g.height;
    // The text's column, left of the button, above the box's lower border.
    const std::vector<std::pair<int, int>> lines =
        qbdesktop::TextLines(shot, g.x + 12, g.x + g.width / 2, g.y, g.y + g.height - 4);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines)) << g.width << "x" << g.height;
    for (const auto& [top, bottom] : lines)
        EXPECT_EQ(bottom - top, lines.front().second - lines.front().first) << "a line at " << top;
}

}  // namespace
