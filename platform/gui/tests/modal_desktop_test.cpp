// Modal boxes on a real X server with a window manager (Xvfb and openbox), driven by real pointer
// and key input (XTest): a click on the window a box disables hands the keyboard to the box, so
// that the keys typed next reach it. The user drives the desktop from a thread of the test while
// the box's modal loop runs on the user-interface thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "pal/dialog.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "qbtest.h"

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);

constexpr auto kLong = std::chrono::seconds(60);  // generous, for a loaded machine

// A plain dialog of the frame, its size in pixels.
class Box : public pal::CDialog {
public:
    explicit Box(pal::CWnd* owner) : CDialog(100u, owner) {
        m_template.caption = "box";
        m_template.rect = {300, 300, 560, 420};
    }
};

struct Case {
    const char* box;
    const char* title;  // of its window
    std::function<pal::INT_PTR(pal::CWnd& frame)> run;
    pal::INT_PTR cancelled;  // what it answers to Escape
};

// A click on the frame behind a box, then Escape: the box ends as Escape in it ends it (the
// program's dialog and the platform's message box alike), with no click on the box first. When the
// key went elsewhere, the user activates the box and types Escape again, so that the loop ends.
TEST(ModalOnADesktop, AClickOnTheDisabledOwnerHandsTheKeysToTheBox) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    paltest::HostWindow frame(900, 700, QPoint(40, 40), pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE);
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    const unsigned long frame_window = frame.winId();
    for (const Case& c :
         {Case{"a dialog", "^box$", [](pal::CWnd& owner) { return Box(&owner).DoModal(); }, pal::IDCANCEL},
          Case{"a message box", "^boxed$",
               [](pal::CWnd& owner) {
                   return pal::MessageBox(owner.m_hWnd, "text", "boxed", pal::MB_OKCANCEL);
               },
               pal::IDCANCEL}}) {
        SCOPED_TRACE(c.box);
        std::atomic<bool> activated{false}, reached{false};
        std::string trouble;
        std::thread user([&] {
            auto& desk = qbdesktop::Desk();
            const auto box = desk.WaitWindow(c.title, kLong);
            if (!box) {
                trouble = "the box did not come up";
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const qbdesktop::WindowGeometry fg = desk.Geometry(frame_window);
                desk.Click(fg.x + 60, fg.y + fg.height - 60);  // the frame, beside the box
                // The keys go where the window manager has put them once it has dealt with the
                // click: the box, as soon as it is active again.
                std::this_thread::sleep_for(std::chrono::seconds(1));
                activated =
                    qbdesktop::WaitFor([&] { return desk.ActiveWindow() == *box; }, std::chrono::seconds(20));
                desk.Key("Escape");
                reached = qbdesktop::WaitFor([&] { return desk.Windows(c.title).empty(); },
                                             std::chrono::seconds(20));
                if (!reached) {
                    desk.Grab(qbtest::TempDir(), "modal_desktop_key_lost");
                    desk.Xdotool("windowactivate --sync " + std::to_string(*box));
                    desk.Key("Escape");
                }
            }
        });
        const pal::INT_PTR result = c.run(frame);
        user.join();
        ASSERT_EQ(trouble, "");
        EXPECT_TRUE(activated) << "the click on the frame kept the keys";
        EXPECT_TRUE(reached) << "Escape after the click on the frame did not reach the box";
        EXPECT_EQ(result, c.cancelled);
        EXPECT_TRUE(frame.IsWindowEnabled());
    }
}

}  // namespace
