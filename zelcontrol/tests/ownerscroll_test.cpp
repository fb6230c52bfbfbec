// The owner-drawn scroll bar base: layout and thumb placement, the scroll bar messages, mouse,
// keys, wheel and the shortcut menu's commands, seen from the parent's scroll notices.

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "../controls/ownerscroll.h"
#include "paltest/guitest.h"

using pal::CRect;
using pal::UINT;

namespace {

class Parent : public paltest::HostWindow {
public:
    Parent() : HostWindow(300, 300) {}
    std::vector<std::pair<UINT, int>> notices;  // (code, position)
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_VSCROLL || message == pal::WM_HSCROLL)
            notices.emplace_back(static_cast<UINT>(wParam & 0xFFFF),
                                 static_cast<int>((wParam >> 16) & 0xFFFF));
        return HostWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> Codes() const {
        std::vector<UINT> codes;
        for (const auto& n : notices)
            codes.push_back(n.first);
        return codes;
    }
};

class OwnerScroll : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

void SetInfo(CXeScrollBarBase& bar, int min, int max, UINT page, int pos) {
    pal::SCROLLINFO si;
    si.fMask = pal::SIF_RANGE | pal::SIF_PAGE | pal::SIF_POS;
    si.nMin = min, si.nMax = max, si.nPage = page, si.nPos = pos;
    bar.SetScrollInfo(&si, pal::TRUE);
}

TEST_F(OwnerScroll, ArrowsThumbAndPagesAreLaidOutAlongTheBar) {
    Parent parent;
    // Too short for two whole arrows: each takes half and there is no thumb.
    CXeScrollBarBase tiny;
    ASSERT_TRUE(tiny.Create(pal::WS_VISIBLE | pal::SBS_VERT, CRect(0, 0, 16, 20), &parent, 1));
    SetInfo(tiny, 0, 99, 10, 0);
    EXPECT_EQ(tiny.Arrow1Rect(), CRect(0, 0, 16, 10));
    EXPECT_EQ(tiny.Arrow2Rect(), CRect(0, 10, 16, 20));
    EXPECT_TRUE(tiny.ThumbRect().IsRectEmpty());

    // Track of 100 pixels for 100 units: one pixel a unit, a 10-pixel thumb.
    CXeScrollBarBase bar;
    ASSERT_TRUE(bar.Create(pal::WS_VISIBLE | pal::SBS_VERT, CRect(20, 0, 36, 132), &parent, 2));
    SetInfo(bar, 0, 99, 10, 0);
    EXPECT_DOUBLE_EQ(bar.PixelsPerUnit(), 1.0);
    EXPECT_EQ(bar.ThumbRect(), CRect(0, 16, 16, 26));
    EXPECT_EQ(bar.TrackRect(), CRect(0, 17, 16, 115));
    EXPECT_EQ(bar.HighestPosition(), 90);
    EXPECT_EQ(bar.SendMessage(pal::SBM_SETPOS, 95, 1), 0);
    EXPECT_EQ(bar.GetScrollPos(), 90);
    EXPECT_EQ(bar.ThumbRect().bottom, 116);  // ends at the track's end
    EXPECT_EQ(bar.PageUpRect(), CRect(0, 16, 16, 106));
    EXPECT_TRUE(bar.PageDownRect().IsRectEmpty());

    // A one-unit page grows to the minimum thumb, moved back by the share it grew.
    CXeScrollBarBase wide;
    ASSERT_TRUE(wide.Create(pal::WS_VISIBLE, CRect(0, 200, 232, 216), &parent, 3));
    SetInfo(wide, 0, 999, 1, 500);
    EXPECT_DOUBLE_EQ(wide.PixelsPerUnit(), 0.2);
    EXPECT_EQ(wide.ThumbRect(), CRect(16 + 96, 0, 16 + 104, 16));

    // A range wider than the whole numbers hold: the highest position puts the thumb at the
    // track's end, the middle one in the middle.
    CXeScrollBarBase huge;
    ASSERT_TRUE(huge.Create(pal::WS_VISIBLE | pal::SBS_VERT, CRect(40, 0, 56, 132), &parent, 4));
    SetInfo(huge, -2000000000, 2000000000, 1, 2000000000);
    EXPECT_EQ(huge.HighestPosition(), 2000000000);
    EXPECT_EQ(huge.ThumbRect(), CRect(0, 16 + 92, 16, 16 + 100));
    SetInfo(huge, -2000000000, 2000000000, 1, 0);
    EXPECT_EQ(huge.ThumbRect(), CRect(0, 16 + 46, 16, 16 + 54));
    // At the ends of the whole numbers: a page that reaches below INT_MIN from the maximum, and a
    // page larger than INT_MAX.
    SetInfo(huge, INT_MIN, INT_MIN + 2, 3, INT_MIN);
    EXPECT_EQ(huge.HighestPosition(), INT_MIN);
    SetInfo(huge, INT_MIN, INT_MAX, 3000000000u, INT_MAX);
    EXPECT_EQ(huge.HighestPosition(), INT_MAX - 2999999999);
    EXPECT_EQ(huge.GetScrollPos(), INT_MAX - 2999999999);

    // A disabled bar has no thumb; its whole track is the page-up area.
    wide.EnableWindow(pal::FALSE);
    EXPECT_TRUE(wide.ThumbRect().IsRectEmpty());
    EXPECT_EQ(wide.PageUpRect(), CRect(16, 0, 216, 16));
}

TEST_F(OwnerScroll, ScrollBarMessagesKeepRangePageAndPosition) {
    Parent parent;
    CXeScrollBarBase bar;
    ASSERT_TRUE(bar.Create(pal::WS_VISIBLE | pal::SBS_VERT, CRect(0, 0, 16, 132), &parent, 1));
    // A maximum below the minimum becomes the minimum.
    bar.SendMessage(pal::SBM_SETRANGE, 20, 5);
    int min = -1, max = -1;
    bar.SendMessage(pal::SBM_GETRANGE, reinterpret_cast<pal::WPARAM>(&min),
                    reinterpret_cast<pal::LPARAM>(&max));
    EXPECT_EQ(min, 20);
    EXPECT_EQ(max, 20);

    pal::SCROLLINFO info;
    info.cbSize = 24;
    EXPECT_EQ(bar.SendMessage(pal::SBM_GETSCROLLINFO, 0, reinterpret_cast<pal::LPARAM>(&info)), 0);
    EXPECT_EQ(bar.SendMessage(pal::SBM_SETSCROLLINFO, 0, reinterpret_cast<pal::LPARAM>(&info)), 0);

    // The page is cut to the range; positions stay in [minimum, highest position].
    SetInfo(bar, 10, 19, 50, 99);
    info = pal::SCROLLINFO();
    info.fMask = pal::SIF_POS;  // every field is filled whatever the mask
    ASSERT_EQ(bar.SendMessage(pal::SBM_GETSCROLLINFO, 0, reinterpret_cast<pal::LPARAM>(&info)), 1);
    EXPECT_EQ(info.nMin, 10);
    EXPECT_EQ(info.nMax, 19);
    EXPECT_EQ(info.nPage, 10u);
    EXPECT_EQ(info.nPos, 10);

    // SIF_DISABLENOSCROLL disables a bar that has nothing to scroll; a later SBM_SETPOS
    // enables it again.
    pal::SCROLLINFO si;
    si.fMask = pal::SIF_ALL | pal::SIF_DISABLENOSCROLL;
    si.nMin = 0, si.nMax = 9, si.nPage = 10, si.nPos = 0;
    bar.SetScrollInfo(&si, pal::TRUE);
    EXPECT_FALSE(bar.IsWindowEnabled());
    pal::SCROLLBARINFO sbi;
    ASSERT_EQ(bar.SendMessage(pal::SBM_GETSCROLLBARINFO, 0, reinterpret_cast<pal::LPARAM>(&sbi)), 1);
    EXPECT_EQ(sbi.rgstate[3], pal::STATE_SYSTEM_UNAVAILABLE);
    bar.SendMessage(pal::SBM_SETPOS, 0, 0);
    EXPECT_TRUE(bar.IsWindowEnabled());

    SetInfo(bar, 0, 99, 10, 0);
    ASSERT_EQ(bar.SendMessage(pal::SBM_GETSCROLLBARINFO, 0, reinterpret_cast<pal::LPARAM>(&sbi)), 1);
    EXPECT_EQ(sbi.dxyLineButton, 16);
    EXPECT_EQ(sbi.xyThumbTop, 16);
    EXPECT_EQ(sbi.xyThumbBottom, 26);
    EXPECT_EQ(sbi.rgstate[2], pal::STATE_SYSTEM_INVISIBLE);  // nothing before the thumb
    EXPECT_EQ(sbi.rgstate[4], 0u);
}

TEST_F(OwnerScroll, PressesDragsAndReleasesSendTheCodesOfASystemBar) {
    Parent parent;
    CXeScrollBarBase bar;
    ASSERT_TRUE(bar.Create(pal::WS_VISIBLE | pal::SBS_VERT, CRect(0, 0, 16, 132), &parent, 1));
    SetInfo(bar, 0, 99, 10, 0);

    paltest::MousePress(bar, {8, 120});  // second arrow
    EXPECT_EQ(bar.PressedPart(), CXeScrollBarBase::kArrow2);
    paltest::MouseRelease(bar, {8, 120});
    paltest::MousePress(bar, {8, 60});  // page-down area
    paltest::MouseRelease(bar, {8, 60});
    EXPECT_EQ(parent.Codes(),
              (std::vector<UINT>{pal::SB_LINEDOWN, pal::SB_ENDSCROLL, pal::SB_PAGEDOWN, pal::SB_ENDSCROLL}));

    // Dragging the thumb 30 pixels down tracks position 30 and ends with it.
    parent.notices.clear();
    paltest::MousePress(bar, {8, 20});
    ASSERT_EQ(bar.PressedPart(), CXeScrollBarBase::kThumb);
    paltest::MouseMove(bar, {8, 50});
    EXPECT_EQ(bar.ThumbRect().top, 46);
    paltest::MouseRelease(bar, {8, 50});
    EXPECT_EQ(parent.notices,
              (std::vector<std::pair<UINT, int>>{
                  {pal::SB_THUMBTRACK, 30}, {pal::SB_THUMBPOSITION, 30}, {pal::SB_ENDSCROLL, 0}}));
    EXPECT_EQ(bar.PressedPart(), CXeScrollBarBase::kNone);
    // The parent did not move the position: the thumb goes back to it.
    EXPECT_EQ(bar.ThumbRect().top, 16);
}

TEST_F(OwnerScroll, KeysWheelAndMenuCommandsMapToScrollCodes) {
    Parent parent;
    CXeScrollBarBase bar;
    ASSERT_TRUE(bar.Create(pal::WS_VISIBLE | pal::SBS_VERT, CRect(0, 0, 16, 132), &parent, 1));
    SetInfo(bar, 0, 99, 10, 0);
    const std::pair<int, UINT> keys[] = {{pal::VK_PRIOR, pal::SB_PAGEUP}, {pal::VK_NEXT, pal::SB_PAGEDOWN},
                                         {pal::VK_HOME, pal::SB_TOP},     {pal::VK_END, pal::SB_BOTTOM},
                                         {pal::VK_LEFT, pal::SB_LINEUP},  {pal::VK_DOWN, pal::SB_LINEDOWN}};
    for (const auto& [key, code] : keys) {
        parent.notices.clear();
        bar.SendMessage(pal::WM_KEYDOWN, static_cast<pal::WPARAM>(key), 0);
        bar.SendMessage(pal::WM_KEYUP, static_cast<pal::WPARAM>(key), 0);
        EXPECT_EQ(parent.Codes(), (std::vector<UINT>{code, pal::SB_ENDSCROLL})) << key;
    }
    parent.notices.clear();
    bar.SendMessage(pal::WM_KEYDOWN, 'A', 0);
    bar.SendMessage(pal::WM_KEYUP, 'A', 0);
    EXPECT_TRUE(parent.notices.empty());

    // Without WS_TABSTOP a vertical bar asks only for its own arrow keys.
    pal::MSG msg{};
    msg.message = pal::WM_KEYDOWN;
    msg.wParam = pal::VK_DOWN;
    EXPECT_EQ(bar.SendMessage(pal::WM_GETDLGCODE, 0, reinterpret_cast<pal::LPARAM>(&msg)), 0x0004);
    msg.wParam = pal::VK_LEFT;
    EXPECT_EQ(bar.SendMessage(pal::WM_GETDLGCODE, 0, reinterpret_cast<pal::LPARAM>(&msg)), 0);
    EXPECT_EQ(bar.SendMessage(pal::WM_GETDLGCODE, 0, 0), 0x0100);

    parent.notices.clear();
    bar.SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, 240), 0);
    bar.SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, 60), 0);
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{pal::SB_LINEUP, pal::SB_LINEUP, pal::SB_ENDSCROLL}));

    parent.notices.clear();
    bar.OnMenuCommand(CXeScrollBarBase::kCmdBottom);
    bar.OnMenuCommand(0x1005);
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{pal::SB_BOTTOM, pal::SB_ENDSCROLL}));
    const auto items = bar.MenuItems();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_STREQ(items[2].second, "Top");
    EXPECT_STREQ(items.back().second, "Scroll Down");

    // A horizontal bar ignores the wheel and names its edges.
    CXeScrollBarBase horizontal;
    ASSERT_TRUE(horizontal.Create(pal::WS_VISIBLE, CRect(0, 200, 132, 216), &parent, 2));
    parent.notices.clear();
    EXPECT_EQ(horizontal.SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, 240), 0), 1);
    EXPECT_TRUE(parent.notices.empty());
    EXPECT_STREQ(horizontal.MenuItems()[2].second, "Left Edge");
}

}  // namespace
