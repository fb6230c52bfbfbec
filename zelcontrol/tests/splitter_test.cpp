// The splitter: a drag moves both panes and tells the parent (112), releases beyond the limits
// end exactly at them, the value as a percentage, the cursors, one drag bar for the process,
// and panes of no size.

#include <gtest/gtest.h>

#include <vector>

#include "../controls/controls.h"
#include "zctest.h"

using pal::RECT;

namespace {

class SplitterParent : public paltest::HostWindow {
public:
    SplitterParent() : HostWindow(200, 230) {}
    std::vector<pal::WPARAM> notices;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) notices.push_back(wParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// Two panes of 100 above and below a 4-pixel bar (total 204 high) in a 200-wide parent.
struct Layout {
    SplitterParent parent;
    pal::CWnd pane_a, pane_b;
    CSplitterEx bar;
    Layout(int a = 100, int b = 100) {
        const char* cls = pal::AfxRegisterWndClass(0);
        pane_a.CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 200, a}, &parent, 1);
        bar.CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, a, 200, a + 4}, &parent, 9);
        pane_b.CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, a + 4, 200, a + 4 + b}, &parent,
                        2);
        bar.SetPane(parent.m_hWnd, pane_a.m_hWnd, pane_b.m_hWnd);
    }
    RECT In(pal::CWnd& wnd) {
        RECT rc;
        wnd.GetWindowRect(&rc);
        parent.ScreenToClient(&rc);
        return rc;
    }
};

class Splitter : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

TEST_F(Splitter, DragMovesBothPanesAndNotifiesOnce) {
    Layout l;
    l.bar.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (2 << 16) | 50);
    EXPECT_TRUE(CSplitterEx::IsDragBarVisible());
    // Move 40 pixels down (in the bar's client coordinates) and release there.
    l.bar.SendMessage(pal::WM_MOUSEMOVE, pal::MK_LBUTTON, (42 << 16) | 50);
    const RECT shown = CSplitterEx::DragBarRect();
    RECT bar_screen;
    l.bar.GetWindowRect(&bar_screen);
    EXPECT_EQ(shown.top, bar_screen.top + 40);
    zctest::SaveArtefact(paltest::Grab(l.parent), "splitter_dragging");
    l.bar.SendMessage(pal::WM_LBUTTONUP, 0, (42 << 16) | 50);
    EXPECT_FALSE(CSplitterEx::IsDragBarVisible());
    EXPECT_EQ(l.In(l.bar).top, 140);
    EXPECT_EQ(l.In(l.pane_a).bottom, 140);
    EXPECT_EQ(l.In(l.pane_b).top, 144);
    EXPECT_EQ(l.In(l.pane_b).bottom, 204);
    ASSERT_EQ(l.parent.notices.size(), 1u);
    EXPECT_EQ(l.parent.notices[0], static_cast<pal::WPARAM>(9 | (112 << 16)));
    zctest::SaveArtefact(paltest::Grab(l.parent), "splitter_moved");
}

TEST_F(Splitter, ReleaseBeyondTheMaximumEndsAtTheMaximum) {
    Layout l;
    l.bar.SetMinMaxValue(20, 80);
    l.bar.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (2 << 16) | 50);
    l.bar.SendMessage(pal::WM_LBUTTONUP, 0, (150 << 16) | 50);
    // The centre goes to the offset of the percentage less half the bar.
    EXPECT_EQ(l.In(l.bar).top, static_cast<int>(204 * 80 / 100.0) - 2 - 2);
    EXPECT_EQ(l.parent.notices.size(), 1u);

    // A release where it started moves by nothing and still tells the parent.
    const RECT before = l.In(l.bar);
    l.bar.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (2 << 16) | 50);
    l.bar.SendMessage(pal::WM_LBUTTONUP, 0, (2 << 16) | 50);
    EXPECT_EQ(l.In(l.bar).top, before.top);
    EXPECT_EQ(l.parent.notices.size(), 2u);
}

TEST_F(Splitter, ValueIsAPercentageWithinItsRange) {
    Layout l;
    EXPECT_EQ(l.bar.GetValue(), 1 + static_cast<int>(100.0 * 100 / 204));
    l.bar.SetValue(25);
    EXPECT_EQ(l.In(l.pane_a).bottom, static_cast<int>(204 * 25 / 100.0) - 4);
    l.bar.SetMinMaxValue(-5, 50);
    l.bar.SetValue(75);  // outside the range: ignored
    EXPECT_EQ(l.In(l.pane_a).bottom, static_cast<int>(204 * 25 / 100.0) - 4);
    l.bar.SetValue(40);
    l.bar.SetMinMaxValue(0, 30);
    EXPECT_LE(l.bar.GetValue(), 30);
}

TEST_F(Splitter, PanesOfNoSizeDivideByNothing) {
    Layout l(0, 0);
    l.bar.MoveWindow(0, 0, 200, 0);
    EXPECT_EQ(l.bar.GetValue(), 0);
}

TEST_F(Splitter, DirectionChoosesTheSizingCursor) {
    CSplitterEx s;
    EXPECT_EQ(s.GetCursor(), pal::LoadCursor(nullptr, pal::IDC_SIZENS));
    s.SetDirection(1);
    EXPECT_EQ(s.GetCursor(), pal::LoadCursor(nullptr, pal::IDC_SIZEWE));
    s.SetDirection(7);
    EXPECT_EQ(s.GetCursor(), pal::LoadCursor(nullptr, pal::IDC_SIZENS));
}

}  // namespace
