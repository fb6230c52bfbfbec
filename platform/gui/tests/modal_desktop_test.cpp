// Modal boxes on a real X server with a window manager (Xvfb and openbox), driven by real pointer
// and key input (XTest): a click on the window a box disables hands the keyboard to the box, so
// that the keys typed next reach it. The user drives the desktop from a thread of the test while
// the box's modal loop runs on the user-interface thread.

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "pal/controls/button.h"
#include "pal/controls/edit.h"
#include "pal/controls/richedit.h"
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

// A form of a field, a multi-line field that keeps Return, a plain push button and, as the case
// says, a default button (enabled or not); the control named by the case has the focus.
class Form : public pal::CDialog {
public:
    enum : int { kField = 10, kNotes = 11, kOther = 12, kGo = 13 };
    enum Default { kNoDefault, kEnabledDefault, kDisabledDefault };

    Form(pal::CWnd* owner, int focus, Default def) : CDialog(101u, owner), focus_(focus), def_(def) {
        m_template.caption = "form";
        m_template.rect = {300, 300, 640, 480};
    }
    pal::BOOL OnInitDialog() override {
        field.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP, {10, 10, 200, 34},
                     this, kField);
        notes.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP | pal::ES_MULTILINE |
                         pal::ES_WANTRETURN,
                     {10, 44, 200, 120}, this, kNotes);
        other.Create("Other", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, {220, 10, 310, 38}, this,
                     kOther);
        if (def_ != kNoDefault)
            go.Create("Go",
                      pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_DEFPUSHBUTTON |
                          (def_ == kDisabledDefault ? pal::WS_DISABLED : 0),
                      {220, 50, 310, 78}, this, kGo);
        GetDlgItem(focus_)->SetFocus();
        return pal::FALSE;
    }
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override {
        const int id = pal::LOWORD(wParam);
        if (id == kOther || id == kGo) {
            EndDialog(id);
            return pal::TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }

    pal::CEdit field;
    pal::CRichEditCtrl notes;
    pal::CButton other;
    pal::CButton go;

private:
    int focus_;
    Default def_;
};

// Return in a dialog, typed on the desktop: the focused push button, else the default button,
// else IDOK; a disabled default button does nothing; a multi-line field that asks for Return
// keeps it. Where Return must leave the dialog open, the user types on after it and waits until
// the field shows that (so Return was handled), then ends the dialog with Escape.
TEST(ModalOnADesktop, ReturnPressesTheDialogsButton) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    paltest::HostWindow frame(900, 700, QPoint(40, 40), pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE);
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    struct Case {
        const char* name;
        int focus;
        Form::Default def;
        const char* keys;
        const char* shows;  // what the focused field shows when Return left the dialog open
        pal::INT_PTR result;
    };
    for (const Case& c : {
             Case{"in a field: the default button", Form::kField, Form::kEnabledDefault, "Return", nullptr,
                  Form::kGo},
             Case{"on a push button: that button", Form::kOther, Form::kEnabledDefault, "Return", nullptr,
                  Form::kOther},
             Case{"without a default button: IDOK", Form::kField, Form::kNoDefault, "Return", nullptr,
                  pal::IDOK},
             Case{"with a disabled default button: nothing", Form::kField, Form::kDisabledDefault, "Return x",
                  "x", pal::IDCANCEL},
             Case{"in a multi-line field that wants it: a line break", Form::kNotes, Form::kEnabledDefault,
                  "a Return b", "a\nb", pal::IDCANCEL},
         }) {
        SCOPED_TRACE(c.name);
        Form form(&frame, c.focus, c.def);
        // The focused field's text as the user thread may read it, taken on this thread.
        std::mutex lock;
        std::string shown;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!form.IsWindow()) return;
            std::string text = form.GetDlgItem(c.focus)->GetWindowText();
            // A line break reads as one '\n', whether the field keeps "\r\n" or "\r".
            for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
                text.erase(at, 1);
            std::replace(text.begin(), text.end(), '\r', '\n');
            const std::lock_guard hold(lock);
            shown = text;
        });
        watch.start(50);
        std::string trouble;
        std::thread user([&] {
            auto& desk = qbdesktop::Desk();
            const auto box = desk.WaitWindow("^form$", kLong);
            if (!box || !qbdesktop::WaitFor([&] { return desk.ActiveWindow() == *box; }, kLong)) {
                trouble = "the form did not come up active";
                if (box) desk.Xdotool("windowactivate --sync " + std::to_string(*box));
            } else {
                desk.Key(c.keys);
                if (c.shows == nullptr) {
                    if (!qbdesktop::WaitFor([&] { return desk.Windows("^form$").empty(); }, kLong))
                        trouble = "Return left the form open";
                } else if (!qbdesktop::WaitFor(
                               [&] {
                                   const std::lock_guard hold(lock);
                                   return shown == c.shows;
                               },
                               kLong)) {
                    const std::lock_guard hold(lock);
                    trouble = "the field shows \"" + shown + "\"";
                }
            }
            // A form still open ends with Escape.
            if (!desk.Windows("^form$").empty()) {
                desk.Key("Escape");
                qbdesktop::WaitFor([&] { return desk.Windows("^form$").empty(); }, kLong);
            }
        });
        const pal::INT_PTR result = form.DoModal();
        watch.stop();
        user.join();
        EXPECT_EQ(trouble, "");
        EXPECT_EQ(result, c.result);
    }
}

}  // namespace
