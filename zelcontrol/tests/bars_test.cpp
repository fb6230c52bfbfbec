// The progress bar's blocks, the scroll bar control's positions and notices, the slider's colour
// request, and the spin button's faces, hot halves and click traces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../controls/bars.h"
#include "../controls/scroll_parts.h"
#include "zctest.h"
#include "zelManage/usertrace.h"
#include "zeldrawing/color.h"

using pal::RECT;
using pal::RGB;

QB_EXPORT_C zelcontrol::IScrollBarEx* zelCreateScrollBar();

namespace {

class BarsParent : public paltest::HostWindow {
public:
    BarsParent() : HostWindow(240, 120) {}
    std::vector<pal::WPARAM> notices;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) notices.push_back(wParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

class Bars : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

constexpr pal::COLORREF kEmpty = 0xDFF4E4;
constexpr pal::COLORREF kEdge = 0x1BA744;

TEST_F(Bars, ProgressFillsBlocksUpToThePositionAndOnlyEmptyBlocksWhenDisabled) {
    BarsParent parent;
    CProgressCtrlEx bar;
    ASSERT_TRUE(bar.Create(pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 206, 20}, &parent, 3));
    bar.SetRange32(0, 100);
    bar.SetPos(50);
    QImage image = paltest::Grab(bar);
    zctest::SaveArtefact(image, "progress_half");
    EXPECT_EQ(paltest::PixelAt(image, 0, 0), 0x9E9E9E);
    EXPECT_EQ(paltest::PixelAt(image, 3, 3), kEdge);       // first block, outer band
    EXPECT_EQ(paltest::PixelAt(image, 6, 10), 0x7BE492);   // its middle
    EXPECT_EQ(paltest::PixelAt(image, 9, 10), 0xFFFFFF);   // the gap
    EXPECT_EQ(paltest::PixelAt(image, 150, 10), kEmpty);   // beyond half: empty blocks
    EXPECT_EQ(paltest::PixelAt(image, 3 + 96, 3), kEdge);  // a block before the half
    bar.SetPos(0);
    image = paltest::Grab(bar);
    EXPECT_EQ(paltest::PixelAt(image, 3, 3), kEmpty);
    bar.SetPos(100);
    bar.EnableWindow(pal::FALSE);
    bar.Invalidate();
    image = paltest::Grab(bar);
    EXPECT_EQ(paltest::PixelAt(image, 3, 3), kEmpty);
    // An empty range with the position at its low end draws no filled block.
    bar.EnableWindow(pal::TRUE);
    bar.SetRange32(5, 5);
    bar.SetPos(5);
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(bar), 3, 3), kEmpty);
    // Ranges whose span passes the whole numbers: the middle fills half the bar, the top all of it.
    struct Wide {
        int low, high, pos;
        int filled_x, empty_x;  // a pixel of a filled block, one of an empty block (-1: none)
    } wide[] = {{-2000000000, 2000000000, 0, 3 + 96, 150},
                {-2000000000, 2000000000, 2000000000, 200, -1},
                {-2147483647 - 1, 2147483647, -2147483647 - 1, -1, 3}};
    for (const Wide& w : wide) {
        SCOPED_TRACE(std::to_string(w.low) + " .. " + std::to_string(w.high) + " at " +
                     std::to_string(w.pos));
        bar.SetRange32(w.low, w.high);
        bar.SetPos(w.pos);
        image = paltest::Grab(bar);
        if (w.filled_x >= 0) {
            EXPECT_EQ(paltest::PixelAt(image, w.filled_x, 3), kEdge);
        }
        if (w.empty_x >= 0) {
            EXPECT_EQ(paltest::PixelAt(image, w.empty_x, 10), kEmpty);
        }
    }
}

// The position a request moves the bar to: below 0 becomes 0, then above the maximum becomes the
// maximum, so a negative maximum is where every request ends.
TEST(ScrollPos, RequestsStayAtOrAbove0AndAtOrBelowTheMaximum) {
    struct Case {
        pal::WPARAM request;
        int current, page, max, next;
    } cases[] = {
        {pal::SB_LINEUP, 0, 10, 100, 0},
        {pal::SB_LINEDOWN, 5, 10, 100, 6},
        {pal::SB_PAGEUP, 5, 10, 100, 0},
        {pal::SB_PAGEDOWN, 95, 10, 100, 100},
        {pal::SB_THUMBTRACK | (30u << 16), 5, 10, 100, 30},
        {pal::SB_BOTTOM, 5, 10, 100, 100},
        {pal::SB_TOP, 5, 10, 100, 0},
        {pal::SB_ENDSCROLL, 7, 10, 100, 7},
        {pal::SB_LINEDOWN, 0, 10, -5, -5},
        {pal::SB_TOP, 0, 10, -5, -5},
        {pal::SB_BOTTOM, 0, 10, -5, -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zelcontrol::NextScrollPos(c.request, c.current, c.page, c.max), c.next)
            << "request " << (c.request & 0xFFFF) << " at " << c.current << ", maximum " << c.max;
}

TEST_F(Bars, ScrollBarControlIsVerticalKeepsItsRangeAndTellsUserChanges) {
    BarsParent parent;
    zelcontrol::IScrollBarEx* sb = zelCreateScrollBar();
    ASSERT_NE(sb, nullptr);
    auto* wnd = static_cast<CScrollBarEx*>(sb->GetWnd());
    sb->SetMaximum(100);  // before the window: applied when the child bar is made
    ASSERT_TRUE(wnd->CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                              RECT{0, 0, 16, 100}, &parent, 12));
    EXPECT_EQ(wnd->Bar().GetStyle() & 1u, 1u);  // SBS_VERT
    sb->SetValue(30);
    EXPECT_EQ(sb->GetValue(), 30);
    sb->SetMaximum(100);  // any change of the range moves the value back to 0
    EXPECT_EQ(sb->GetValue(), 0);

    // SB_LINEUP and SB_TOP at 0: nothing changes, nothing is told.
    wnd->SendMessage(pal::WM_VSCROLL, pal::SB_LINEUP, static_cast<pal::LPARAM>(wnd->Bar().m_hWnd));
    wnd->SendMessage(pal::WM_VSCROLL, pal::SB_TOP, static_cast<pal::LPARAM>(wnd->Bar().m_hWnd));
    EXPECT_TRUE(parent.notices.empty());
    sb->SetValue(95);
    wnd->SendMessage(pal::WM_VSCROLL, pal::SB_PAGEDOWN, static_cast<pal::LPARAM>(wnd->Bar().m_hWnd));
    EXPECT_GE(sb->GetValue(), 91);  // as far as the bar's page lets it go
    ASSERT_EQ(parent.notices.size(), 1u);
    EXPECT_EQ(parent.notices[0], static_cast<pal::WPARAM>(12 | (110 << 16)));
    EXPECT_EQ(sb->GetUnknown()->Release(), 0);
}

TEST_F(Bars, SliderAnswersItsColourRequestWithItsBackColour) {
    BarsParent parent;
    CSliderCtrlEx slider;
    ASSERT_TRUE(slider.Create(pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 150, 30}, &parent, 4));
    slider.SetBackColor(RgbMakePimColor(RGB(10, 120, 30)));
    const QImage image = paltest::Grab(slider);
    zctest::SaveArtefact(image, "slider_back");
    EXPECT_EQ(paltest::PixelAt(image, 1, 1), PimColorGetColor(RgbMakePimColor(RGB(10, 120, 30)), 0, 0));
}

TEST_F(Bars, SpinPaintsItsHalvesAndTracesWhichOneWasPressed) {
    BarsParent parent;
    CSpinButtonEx spin;
    ASSERT_TRUE(spin.Create(pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 28, 40}, &parent, 103));
    const QImage normal = paltest::Grab(spin);
    zctest::SaveArtefact(normal, "spin_normal");
    const pal::COLORREF arrow = zelGetColor2(22, 0);
    // The up arrow's tip at the centre column, two rows above the upper half's middle.
    EXPECT_EQ(paltest::PixelAt(normal, 9, 0 + (15 - 0) / 2 - 2), arrow);
    EXPECT_EQ(paltest::PixelAt(normal, 9 + 3, 0 + (15 - 0) / 2 - 2 + 3), arrow);

    // A press exactly on the dividing line counts for the second half (kind 229).
    spin.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (15 << 16) | 5);
    EXPECT_EQ(spin.m_bPressedSecond, 1);
    EXPECT_EQ(spin.m_bPressedFirst, 0);
    spin.SendMessage(pal::WM_LBUTTONUP, 0, (15 << 16) | 5);
    spin.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (3 << 16) | 5);
    EXPECT_EQ(spin.m_bPressedFirst, 1);
    const QImage pressed = paltest::Grab(spin);
    zctest::SaveArtefact(pressed, "spin_pressed_up");
    EXPECT_NE(pressed, normal);
    spin.SendMessage(pal::WM_LBUTTONUP, 0, (3 << 16) | 5);

    // A disabled spin shows both faces disabled even when hot.
    spin.m_bHotFirst = 1;
    spin.EnableWindow(pal::FALSE);
    spin.Invalidate();
    const QImage disabled = paltest::Grab(spin);
    EXPECT_EQ(paltest::PixelAt(disabled, 9, 2), paltest::PixelAt(disabled, 9, 27));
}

}  // namespace
