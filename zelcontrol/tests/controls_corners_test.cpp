// Corners of the splitter, the split button and the check-box tree: a splitter that goes in the
// middle of a drag, clearing a split button's menu while screens keep Esc from closing them, and a
// press on a grey item.

#include <gtest/gtest.h>

#include "../controls/controls.h"
#include "../controls/splitbtn.h"
#include "../controls/tree.h"
#include "zctest.h"
#include "zodori.h"

using pal::RECT;

namespace {

class ControlCorners : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

// A splitter released (its window destroyed and the object deleted) while the left button is
// still held on it leaves no drag bar on the screen.
TEST_F(ControlCorners, SplitterGoneMidDragLeavesNoDragBar) {
    {
        paltest::HostWindow parent(200, 230);
        const char* cls = pal::AfxRegisterWndClass(0);
        pal::CWnd pane_a, pane_b;
        pane_a.CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 200, 100}, &parent, 1);
        pane_b.CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 104, 200, 204}, &parent, 2);
        auto* bar = new CSplitterEx;
        bar->CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 100, 200, 104}, &parent, 9);
        bar->SetPane(parent.m_hWnd, pane_a.m_hWnd, pane_b.m_hWnd);
        bar->SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (2 << 16) | 50);
        bar->SendMessage(pal::WM_MOUSEMOVE, pal::MK_LBUTTON, (30 << 16) | 50);
        ASSERT_TRUE(CSplitterEx::IsDragBarVisible());
        bar->DestroyWindow();
        delete bar;
    }
    EXPECT_FALSE(CSplitterEx::IsDragBarVisible());
}

// Clearing the split button's menu shows nothing, so it leaves the platform's Esc closing of
// screens as it found it (switched off by an open price popup or popup menu).
TEST_F(ControlCorners, SplitButtonClearingItsMenuLeavesEscClosingAlone) {
    paltest::HostWindow parent(300, 200);
    CSplitButtonEx button;
    ASSERT_TRUE(button.Create("Order", pal::WS_VISIBLE, RECT{10, 10, 90, 34}, &parent, 21));
    button.AddMenuItem(1, "One", 0);
    button.AddMenuItem(2, "Two", 0);
    struct Case {
        int esc_before;
    };
    for (const Case c : {Case{0}, Case{1}}) {
        vdd_SetESCKeyEnable(c.esc_before);
        button.RemoveAllMenuItems();
        EXPECT_EQ(vdd_GetESCKeyEnable(), c.esc_before) << "Esc closing was " << c.esc_before;
        EXPECT_EQ(button.Menu().GetItemCount(), 0);
        button.AddMenuItem(1, "One", 0);
    }
    vdd_SetESCKeyEnable(1);
}

// A press on a grey item, on its label as on its box, does nothing at all: not even select it.
TEST_F(ControlCorners, PressOnGreyItemDoesNotSelectIt) {
    paltest::HostWindow parent(300, 240);
    CTreeCtrlChk tree;
    ASSERT_TRUE(tree.Create(pal::WS_VISIBLE, RECT{0, 0, 260, 220}, &parent, 31));
    pal::HTREEITEM none = tree.InsertCheckItem("None", pal::TRUE, 0);
    pal::HTREEITEM grey = tree.InsertCheckItem("Grey", pal::FALSE, 5);
    tree.ApplyExclusiveState();
    int image = -1, selected = -1;
    tree.GetItemImage(grey, image, selected);
    ASSERT_EQ(image, 2);
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    tree.SelectItem(none);
    RECT rc;
    tree.GetItemRect(grey, &rc, pal::TRUE);
    struct Case {
        const char* where;
        pal::POINT at;
    };
    for (const Case& c : {Case{"label", pal::POINT{rc.left + 3, rc.top + 3}},
                          Case{"box", pal::POINT{rc.left - 8, rc.top + 3}}}) {
        paltest::Click(tree, c.at);
        EXPECT_EQ(tree.GetSelectedItem(), none) << "press on the grey item's " << c.where;
    }
}

}  // namespace
