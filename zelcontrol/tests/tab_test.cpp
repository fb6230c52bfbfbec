// The tab strip: items from a text, two-line captions raising the row and the single-line height
// coming back, fit mode squeezing and restoring, colours and the theme at the first paint, the
// heights, the Tab key notice and the painted look.

#include <gtest/gtest.h>

#include <vector>

#include "../controls/controltypes.h"
#include "zctest.h"
#include "zelcontrol/tab.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

QB_EXPORT_C zelcontrol::ITabCtrlEx* zelCreateTabCtrl();

namespace {

class Parent : public paltest::HostWindow {
public:
    Parent() : HostWindow(400, 200) {}
    std::vector<int> codes;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT2) codes.push_back(static_cast<int>(pal::HIWORD(wParam)));
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

class Tab : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

int Width(CTabCtrlEx& tab, int i) {
    pal::RECT rc;
    tab.GetItemRect(i, &rc);
    return rc.right - rc.left;
}
int Height(CTabCtrlEx& tab) {
    pal::RECT rc;
    tab.GetItemRect(0, &rc);
    return rc.bottom - rc.top;
}

TEST_F(Tab, FactoryItemsAndHeights) {
    zelcore::IZelUnknown* unknown = zelCreateObject(505);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->Release(), 0);
    zelcontrol::ITabCtrlEx* created = zelCreateTabCtrl();
    ASSERT_NE(created, nullptr);
    created->GetUnknown()->Release();

    Parent parent;
    CTabCtrlEx tab;
    ASSERT_TRUE(tab.Create(pal::RECT{0, 0, 380, 150}, &parent, 40));
    EXPECT_TRUE(tab.GetStyle() & pal::TCS_OWNERDRAWFIXED);
    EXPECT_EQ(tab.GetTabHeightWord(), 0);
    EXPECT_EQ(tab.GetTabAreaHeight(), 3);
    tab.put_Items("One;;Two;Three");
    ASSERT_EQ(tab.GetItemCount(), 3);
    EXPECT_EQ(tab.GetItemText(2), "Three");
    EXPECT_GT(tab.GetTabHeightWord(), 0);
    EXPECT_EQ(tab.GetTabAreaHeight(), tab.GetTabHeightWord() + 3);
    tab.put_Items("");
    EXPECT_EQ(tab.GetItemCount(), 0);
    // A two-line caption raises the row by the font's height; it stays raised after that tab
    // goes, until the next insertion.
    tab.InsertTab(0, "One");
    const int single = Height(tab);
    tab.InsertTab(1, "Two\r\nlines");
    pal::CClientDC dc(nullptr);
    pal::HGDIOBJ old = dc.SelectObject(static_cast<pal::HGDIOBJ>(zelGetFont(3)));
    pal::TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    EXPECT_EQ(Height(tab), single + tm.tmHeight);
    tab.DeleteTab(1);
    EXPECT_EQ(Height(tab), single + tm.tmHeight);
    tab.InsertTab(1, "Plain");
    EXPECT_EQ(Height(tab), single);
    // Display rectangle and back.
    pal::RECT display;
    tab.GetDisplayRect(&display);
    EXPECT_EQ(display.left, 0);
    EXPECT_EQ(display.right, 380);
    pal::RECT back = display;
    tab.GetWindowRectFromDisplay(&back);
    EXPECT_EQ(back.top, 0);
    EXPECT_EQ(back.bottom, 150);
}

TEST_F(Tab, FitModeSqueezesAndRestores) {
    Parent parent;
    CTabCtrlEx tab;
    ASSERT_TRUE(tab.Create(pal::RECT{0, 0, 390, 100}, &parent, 40));
    tab.put_Items("Quotes;Order book;Chart");
    const int natural = Width(tab, 0) + Width(tab, 1) + Width(tab, 2);
    ASSERT_LT(natural, 380);
    // Narrower than the natural widths: equal shares of the width less 5.
    const int narrow = natural - 40 + 5;
    tab.MoveWindow(0, 0, narrow, 100);
    tab.put_SizeMode(1);
    EXPECT_TRUE(tab.GetStyle() & pal::TCS_FIXEDWIDTH);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Width(tab, i), (narrow - 5) / 3) << i;
    // Wide enough again (the natural width below the room): natural widths come back.
    tab.MoveWindow(0, 0, natural + 6, 100);
    EXPECT_FALSE(tab.GetStyle() & pal::TCS_FIXEDWIDTH);
    EXPECT_EQ(Width(tab, 0) + Width(tab, 1) + Width(tab, 2), natural);
    // Equal widths in natural mode.
    tab.put_SizeMode(0);
    tab.put_ItemFixedWidth(1);
    EXPECT_EQ(Width(tab, 0), Width(tab, 1));
    EXPECT_EQ(Width(tab, 2), Width(tab, 1));
}

TEST_F(Tab, ColoursThemeAndTabKey) {
    Parent parent;
    CTabCtrlEx tab;
    ASSERT_TRUE(tab.Create(pal::RECT{0, 0, 300, 100}, &parent, 40));
    tab.put_Items("A;B");
    tab.SetColorE(RgbMakePimColor(pal::RGB(1, 2, 3)));
    EXPECT_EQ(tab.GetColorA(), RgbMakePimColor(pal::RGB(1, 2, 3)));
    zctest::SetTheme(1);  // differs from the theme the colours were loaded for
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    paltest::Grab(tab);                                                // the tab's first paint
    EXPECT_EQ(tab.GetColorA(), RgbMakePimColor(zelGetColor2(52, 0)));  // replaced at the paint
    tab.SetKeepColors(1);
    tab.SetColorD(RgbMakePimColor(pal::RGB(250, 250, 0)));
    zctest::SetTheme(2);
    const QImage grab = paltest::Grab(tab);
    EXPECT_EQ(tab.GetColorD(), RgbMakePimColor(pal::RGB(250, 250, 0)));
    EXPECT_EQ(paltest::PixelAt(grab, 150, 80), pal::RGB(250, 250, 0));  // the page area
    zctest::SaveArtefact(grab, "tab_strip");
    tab.SendMessage(pal::WM_CHAR, 9, 0);
    EXPECT_EQ(parent.codes, (std::vector<int>{0x7E}));
    // A click selects the other tab.
    pal::RECT second;
    tab.GetItemRect(1, &second);
    paltest::Click(tab, pal::POINT{second.left + 5, second.top + 5});
    EXPECT_EQ(tab.GetCurSel(), 1);
}

}  // namespace
