// Titled windows on a real X server with a window manager (Xvfb and openbox), driven by real
// pointer input (XTest): the own close button as a user presses it - pressed look while the
// pointer is over it, no close when the press leaves it or began elsewhere, a close when it is
// released over it.

#include <gtest/gtest.h>

#include <string>

#include "paltest/guitest.h"
#include "program_desktop.h"
#include "qbtest.h"
#include "zeldrawing/color.h"
#include "zeldrawing/titlewnd.h"

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);
using qbdesktop::Desk;

constexpr int kLong = 30000;  // ms: generous, for a loaded machine

// Records WM_CLOSE instead of closing, so that the test sees every close the button sends.
class Dialog : public CTitleDialog {
public:
    int closes = 0;

protected:
    void OnClose() override { ++closes; }
};

// A point of the window, in window coordinates, on the screen.
pal::POINT OnScreen(const pal::CWnd& wnd, int x, int y) {
    pal::RECT rc;
    wnd.GetWindowRect(&rc);
    return {rc.left + x, rc.top + y};
}

pal::POINT CloseButtonCentre(const Dialog& dlg) {
    const pal::RECT& r = dlg.m_rcClose;
    return OnScreen(dlg, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void PressAt(const pal::POINT& at) {
    Desk().Xdotool("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " mousedown 1");
}

// The colour of the close button's top-left corner on the screen: its 3-D frame, palette 10
// pressed and palette 25 released.
pal::COLORREF CornerOnScreen(const Dialog& dlg) {
    const pal::POINT at = OnScreen(dlg, dlg.m_rcClose.left, dlg.m_rcClose.top);
    const QRgb c = Desk().Grab(qbtest::TempDir(), "titlewnd_close").pixel(at.x, at.y);
    return pal::RGB(qRed(c), qGreen(c), qBlue(c));
}

TEST(TitledWindowOnADesktop, TheCloseButtonClosesOnlyWhenPressedAndReleasedOverIt) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    paltest::GuiApp();
    Dialog dlg;
    dlg.m_template.caption = "Order";
    dlg.m_template.style = pal::WS_POPUP | pal::WS_CAPTION | pal::WS_SYSMENU;
    dlg.m_template.rect = {200, 150, 500, 350};
    ASSERT_TRUE(dlg.CreateDlg(nullptr));
    ASSERT_TRUE(paltest::ShowAndExpose(dlg));
    Desk().Xdotool("windowactivate --sync " + std::to_string(Desk().WaitWindow("^Order$").value_or(0)));
    ASSERT_TRUE(paltest::WaitUntil([&] { return dlg.m_rcClose.right > dlg.m_rcClose.left; }, kLong));
    const pal::COLORREF pressed_edge = zelJXColor(10, 0);
    const pal::COLORREF released_edge = zelJXColor(25, 0);
    EXPECT_TRUE(paltest::WaitUntil([&] { return CornerOnScreen(dlg) == released_edge; }, kLong));

    // Pressed on the button, moved off onto the client area, released there: the button looked
    // pressed while the pointer was over it and released once it left; no close.
    const pal::POINT button = CloseButtonCentre(dlg);
    PressAt(button);
    EXPECT_TRUE(paltest::WaitUntil([&] { return dlg.m_nPressed == 1; }, kLong))
        << "the press did not reach it";
    EXPECT_TRUE(paltest::WaitUntil([&] { return CornerOnScreen(dlg) == pressed_edge; }, kLong));
    Desk().Move(button.x - 120, button.y + 100);
    EXPECT_TRUE(paltest::WaitUntil([&] { return dlg.m_nHit == 2; }, kLong)) << "the look did not follow";
    EXPECT_TRUE(paltest::WaitUntil([&] { return CornerOnScreen(dlg) == released_edge; }, kLong));
    Desk().Xdotool("mouseup 1");
    EXPECT_TRUE(paltest::WaitUntil([&] { return dlg.m_nPressed == 0; }, kLong));
    EXPECT_EQ(dlg.closes, 0) << "released off the button, it closed";

    // Pressed on the client area, dragged onto the button and released there: no close either.
    const pal::POINT client = OnScreen(dlg, 150, 120);
    PressAt(client);
    Desk().Move(button.x, button.y);
    Desk().Xdotool("mouseup 1");

    // Pressed and released on the button: one close, the first (the press from the client area,
    // whose events came before, sent none).
    PressAt(button);
    Desk().Xdotool("mouseup 1");
    EXPECT_TRUE(paltest::WaitUntil([&] { return dlg.closes > 0; }, kLong));
    EXPECT_EQ(dlg.closes, 1);
    EXPECT_EQ(dlg.m_nPressed, 0);
    EXPECT_EQ(pal::CWnd::GetCapture(), nullptr);
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "titlewnd_close_failed");
    dlg.DestroyWindow();
}

}  // namespace
