// The push button: a click over it tells the parent with WM_COMMAND / BN_CLICKED, a release
// elsewhere does not, and the default button draws its heavier frame.

#include "pal/controls/button.h"

#include <gtest/gtest.h>

#include <vector>

#include "command_parent.h"
#include "pal/message.h"
#include "paltest/guitest.h"

namespace {

TEST(ButtonTest, AClickOverTheButtonReachesTheParent) {
    paltest::GuiApp();
    paltest::CommandParent parent;
    pal::CButton button;
    ASSERT_TRUE(button.Create("Confirm", pal::BS_PUSHBUTTON | pal::WS_VISIBLE, pal::RECT{10, 10, 90, 40},
                              &parent, 1105));
    pal::SendMessage(button.m_hWnd, pal::WM_LBUTTONDOWN, 0, pal::MAKELPARAM(5, 5));
    pal::SendMessage(button.m_hWnd, pal::WM_LBUTTONUP, 0, pal::MAKELPARAM(6, 6));
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0], pal::MAKEWPARAM(1105, static_cast<int>(pal::BN_CLICKED)));

    // Released outside: no click.
    pal::SendMessage(button.m_hWnd, pal::WM_LBUTTONDOWN, 0, pal::MAKELPARAM(5, 5));
    pal::SendMessage(button.m_hWnd, pal::WM_LBUTTONUP, 0, pal::MAKELPARAM(200, 5));
    EXPECT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(button.GetWindowText(), "Confirm");
}

TEST(ButtonTest, TheDefaultButtonHasADarkOuterFrame) {
    paltest::GuiApp();
    paltest::CommandParent parent;
    pal::CButton plain, def;
    ASSERT_TRUE(
        plain.Create("A", pal::BS_PUSHBUTTON | pal::WS_VISIBLE, pal::RECT{10, 10, 60, 40}, &parent, 1));
    ASSERT_TRUE(
        def.Create("B", pal::BS_DEFPUSHBUTTON | pal::WS_VISIBLE, pal::RECT{70, 10, 120, 40}, &parent, 2));
    plain.UpdateWindow();
    def.UpdateWindow();
    const pal::COLORREF dark = pal::GetSysColor(pal::COLOR_3DDKSHADOW);
    const auto at = [](const pal::CWnd& w, int x, int y) {
        const QColor c = w.Surface().pixelColor(x, y);
        return pal::RGB(c.red(), c.green(), c.blue());
    };
    EXPECT_EQ(at(def, 0, 0), dark);
    EXPECT_NE(at(plain, 0, 0), dark);
}

// A new caption is drawn at once: the button is not left showing its old text until something
// else repaints it.
TEST(ButtonTest, ANewTextIsDrawnAtOnce) {
    paltest::GuiApp();
    paltest::CommandParent parent;
    pal::CButton button;
    ASSERT_TRUE(button.Create("Cancel (0)", pal::BS_PUSHBUTTON | pal::WS_VISIBLE, pal::RECT{10, 10, 110, 40},
                              &parent, 1));
    button.UpdateWindow();
    const QImage before = button.Surface().copy();
    button.SetWindowText("Cancel (2)");
    button.UpdateWindow();
    EXPECT_NE(button.Surface(), before);
}

// Check boxes draw their box at the left with a mark when checked; a group box draws its frame
// and lets the pointer through to what it frames.
TEST(ButtonTest, CheckBoxesAndGroupBoxesDrawThemselves) {
    paltest::GuiApp();
    paltest::CommandParent parent;
    pal::CButton off, on, group;
    ASSERT_TRUE(
        off.Create("Off", pal::BS_AUTOCHECKBOX | pal::WS_VISIBLE, pal::RECT{10, 10, 110, 30}, &parent, 1));
    ASSERT_TRUE(
        on.Create("On", pal::BS_AUTOCHECKBOX | pal::WS_VISIBLE, pal::RECT{10, 40, 110, 60}, &parent, 2));
    ASSERT_TRUE(group.Create("", pal::BS_GROUPBOX | pal::WS_VISIBLE, pal::RECT{5, 5, 150, 100}, &parent, 3));
    on.SendMessage(pal::BM_CLICK);  // the automatic box checks itself
    EXPECT_EQ(on.GetCheck(), 1);
    off.UpdateWindow();
    on.UpdateWindow();
    group.UpdateWindow();
    const auto at = [](const pal::CWnd& w, int x, int y) {
        const QColor c = w.Surface().pixelColor(x, y);
        return pal::RGB(c.red(), c.green(), c.blue());
    };
    const pal::COLORREF face = pal::GetSysColor(pal::COLOR_3DFACE);
    int marked = 0;  // pixels inside the box that differ between the two
    for (int x = 2; x < 11; ++x)
        for (int y = 5; y < 14; ++y)
            marked += at(off, x, y) != at(on, x, y) ? 1 : 0;
    EXPECT_GT(marked, 5);
    EXPECT_NE(at(off, 6, 9), face);  // the box is not the face colour
    EXPECT_EQ(at(off, 98, 10), face);
    EXPECT_NE(at(group, 0, 50), face);  // the frame's edge
    EXPECT_EQ(at(group, 70, 50), face);
    EXPECT_EQ(group.SendMessage(pal::WM_NCHITTEST, 0, 0), static_cast<pal::LRESULT>(pal::HTTRANSPARENT));
}

}  // namespace
