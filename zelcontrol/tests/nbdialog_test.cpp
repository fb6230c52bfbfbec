// The non-blocking dialog: it disables its own parent but leaves the main frame enabled; with the
// block flag it disables the main frame as any modal dialog; its parent's destruction ends it
// with the result so far.

#include <gtest/gtest.h>

#include <QTimer>

#include "../controls/nbdialog.h"
#include "pal/message.h"
#include "zctest.h"

using pal::RECT;

namespace {

struct Frame {
    paltest::HostWindow main{300, 200};
    pal::CWnd screen;
    Frame() {
        pal::SetMainWindow(main.m_hWnd);
        screen.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                        RECT{0, 0, 150, 100}, &main, 5);
    }
};

class NoBlock : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

TEST_F(NoBlock, LeavesTheMainFrameEnabledAndDisablesOnlyItsParent) {
    Frame f;
    CNoBlockMainframeDialog dialog(100u, &f.screen);
    dialog.m_template.rect = RECT{0, 0, 120, 80};
    bool main_enabled = false, screen_enabled = true;
    QTimer::singleShot(0, [&] {
        main_enabled = f.main.IsWindowEnabled() != 0;
        screen_enabled = f.screen.IsWindowEnabled() != 0;
        zctest::SaveArtefact(paltest::Grab(f.main), "nbdialog_main_frame");
        dialog.SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
    });
    EXPECT_EQ(dialog.DoModal(), pal::IDOK);
    EXPECT_TRUE(main_enabled);
    EXPECT_FALSE(screen_enabled);
    EXPECT_TRUE(f.screen.IsWindowEnabled());
}

TEST_F(NoBlock, WithTheBlockFlagTheMainFrameWaitsToo) {
    Frame f;
    CNoBlockMainframeDialog dialog(100u, 1, &f.screen);
    dialog.m_template.rect = RECT{0, 0, 120, 80};
    bool main_enabled = true;
    QTimer::singleShot(0, [&] {
        main_enabled = f.main.IsWindowEnabled() != 0;
        dialog.SendMessage(pal::WM_COMMAND, pal::IDCANCEL, 0);
    });
    EXPECT_EQ(dialog.DoModal(), pal::IDCANCEL);
    EXPECT_FALSE(main_enabled);
    EXPECT_TRUE(f.main.IsWindowEnabled());
}

// A dialog whose OK refuses until something is chosen, as the code selection dialogs do.
class RefusingDialog : public CNoBlockMainframeDialog {
public:
    explicit RefusingDialog(pal::CWnd* parent) : CNoBlockMainframeDialog(100u, parent) {
        m_template.rect = RECT{0, 0, 120, 80};
    }
    bool chosen = false;

protected:
    void OnOK() override {
        if (chosen) CNoBlockMainframeDialog::OnOK();
    }
};

TEST_F(NoBlock, DestroyedFromOutsideItEndsWithTheResultSoFar) {
    Frame f;
    CNoBlockMainframeDialog dialog(100u, &f.screen);
    dialog.m_template.rect = RECT{0, 0, 120, 80};
    QTimer::singleShot(0, [&] { dialog.DestroyWindow(); });
    EXPECT_EQ(dialog.DoModal(), pal::IDCANCEL);
    EXPECT_FALSE(dialog.IsWindow());

    // An OK the dialog refused sets no result: its screen closing then is no OK.
    RefusingDialog refusing(&f.screen);
    QTimer::singleShot(0, [&] {
        refusing.SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
        refusing.DestroyWindow();
    });
    EXPECT_EQ(refusing.DoModal(), pal::IDCANCEL);
    // An OK it took ends it with OK.
    RefusingDialog taking(&f.screen);
    taking.chosen = true;
    QTimer::singleShot(0, [&] { taking.SendMessage(pal::WM_COMMAND, pal::IDOK, 0); });
    EXPECT_EQ(taking.DoModal(), pal::IDOK);
}

}  // namespace

namespace {

// The screen that opened the dialog closes while the dialog waits: the dialog's window goes
// with it, DoModal returns, and the main frame stays usable.
TEST_F(NoBlock, ClosingTheParentScreenEndsTheDialog) {
    Frame f;
    CNoBlockMainframeDialog dialog(100u, &f.screen);
    dialog.m_template.rect = RECT{0, 0, 120, 80};
    bool was_window = false;
    QTimer::singleShot(0, [&] {
        was_window = dialog.IsWindow() != 0;
        f.screen.DestroyWindow();
    });
    // A dialog still waiting after the screen went would hang here; this ends the test instead.
    QTimer::singleShot(20000, [&] {
        if (dialog.IsWindow()) dialog.EndDialog(999);
    });
    const pal::INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(was_window);
    EXPECT_NE(result, 999) << "the dialog outlived its parent screen";
    EXPECT_FALSE(dialog.IsWindow());
    EXPECT_TRUE(f.main.IsWindowEnabled());
}

}  // namespace
