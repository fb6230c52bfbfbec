// The script tab control: its tabs and item texts, the property texts it reads back, a hidden
// creation, and its windowless children (painted after the tabs, hit from the top; hidden ones
// take no clicks) with their script calls passed on to the screen unchanged.

#include <gtest/gtest.h>

#include "../scriptctl/script_label.h"
#include "../scriptctl/script_tab.h"
#include "pal/dc.h"
#include "scriptctl_fixture.h"
#include "zeldrawing/color.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

std::vector<std::string> Captions(buCTabCtrl& tab) {
    std::vector<std::string> out;
    for (int i = 0; i < tab.GetItemCount(); ++i)
        out.push_back(tab.CTabCtrlEx::GetItemText(i));
    return out;
}

// A fresh tab control shows its one "Tab 1" tab, but no items text has been given to it yet.
TEST(ScriptCtlTab, AFreshTabControlHasNoItemsTextYet) {
    paltest::GuiApp();
    Container host;
    buCTabCtrl tab;
    ASSERT_GT(static_cast<IVDPUIC&>(tab).Create(host.m_hWnd, 0, 0, 300, 200, 0), 0);
    EXPECT_EQ(Captions(tab), std::vector<std::string>{"Tab 1"});
    std::string text = "unset";
    tab.GetPropertyText("Items", &text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(tab.GetItems(), "");
}

TEST(ScriptCtlTab, TabsItemsAndPropertyTexts) {
    paltest::GuiApp();
    Container host;
    buCTabCtrl tab;
    ASSERT_GT(static_cast<IVDPUIC&>(tab).Create(host.m_hWnd, 0, 0, 300, 200, 0), 0);
    EXPECT_EQ(Captions(tab), std::vector<std::string>{"Tab 1"});
    EXPECT_EQ(host.Count(CNC_REGISTER), 1);

    // The first script insertion replaces the tab of the creation; later ones only add.
    tab.InsertItem(0, "A");
    tab.InsertItem(1, "B");
    EXPECT_EQ(Captions(tab), (std::vector<std::string>{"A", "B"}));
    tab.InsertItem(2, "C");
    EXPECT_EQ(tab.GetItemCount(), 3);

    // Items: every piece a tab, empty ones none; the text reads back as given.
    tab.PutPropertyText("Items", "One;;Two;Three;");
    EXPECT_EQ(Captions(tab), (std::vector<std::string>{"One", "Two", "Three"}));
    tab.SetItemText(1, "Changed");
    EXPECT_EQ(tab.CTabCtrlEx::GetItemText(1), "Changed");
    std::string text;
    EXPECT_EQ(tab.GetPropertyText("Items", &text), 0);  // its own names answer 0 too
    EXPECT_EQ(text, "One;;Two;Three;");
    EXPECT_EQ(tab.CTabCtrlEx::GetItemText(7), "");

    EXPECT_EQ(tab.GetPropertyText("SizeMode", &text), 0);
    EXPECT_EQ(text, "CTCSM_NORMAL");
    EXPECT_EQ(tab.GetPropertyText("PosLeft", &text), 1);
    EXPECT_EQ(tab.PutPropertyText("ItemFixedWidth", "12"), 0);
    tab.GetPropertyText("ItemFixedWidth", &text);
    EXPECT_EQ(text, "false");  // a number is no boolean name: fallback 0

    // AfterBackColor and BackColor are one colour.
    tab.PutPropertyText("AfterBackColor", std::to_string(RgbMakePimColor(0x112233)));
    tab.GetPropertyText("BackColor", &text);
    EXPECT_EQ(text, ColorToText(RgbMakePimColor(0x112233)));
    tab.PutPropertyText("BackColor", std::to_string(RgbMakePimColor(0x445566)));
    tab.GetPropertyText("AfterBackColor", &text);
    EXPECT_EQ(text, ColorToText(RgbMakePimColor(0x445566)));

    tab.PutPropertyText("IndentTop", "7");
    tab.GetPropertyText("IndentTop", &text);
    EXPECT_EQ(text, "7");

    // SetCurSel changes the tab without the script event.
    EXPECT_EQ(tab.SetCurSel(2), 0);
    EXPECT_EQ(tab.GetCurSel(), 2);
    EXPECT_TRUE(host.calls.empty());
}

TEST(ScriptCtlTab, CreatedHiddenItStaysHiddenAsVisibleReads) {
    paltest::GuiApp();
    Container host;
    buCTabCtrl tab;
    ASSERT_GT(static_cast<IVDPUIC&>(tab).Create(host.m_hWnd, 0, 0, 300, 200, 4), 0);
    EXPECT_FALSE(tab.IsWindowVisible());
    std::string text;
    tab.GetPropertyText("Visible", &text);
    EXPECT_EQ(text, "false");
}

TEST(ScriptCtlTab, WindowlessChildrenArePaintedHitFromTheTopAndTheirCallsPassOn) {
    paltest::GuiApp();
    Container host;
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    buCTabCtrl tab;
    ASSERT_GT(static_cast<IVDPUIC&>(tab).Create(host.m_hWnd, 0, 0, 300, 200, 0), 0);
    tab.PutPropertyText("Items", "First;Second");
    buCLabel under;
    buCLabel over;
    under.SetName("lblUnder");
    over.SetName("lblOver");
    ASSERT_GT(static_cast<IVDPUIC&>(under).Create(tab.m_hWnd, 20, 60, 100, 40, 0), 0);
    ASSERT_GT(static_cast<IVDPUIC&>(over).Create(tab.m_hWnd, 60, 80, 100, 40, 0), 0);
    ASSERT_EQ(tab.Windowless().Children().size(), 2u);
    EXPECT_EQ(tab.Children().size(), 2u);

    // Painted after the tab items, the later one on top.
    under.SetBackColor(RgbMakePimColor(pal::RGB(0, 0, 255)));
    over.SetBackColor(RgbMakePimColor(pal::RGB(0, 255, 0)));
    const QImage image = paltest::Grab(tab);
    EXPECT_EQ(paltest::PixelAt(image, 40, 70), pal::RGB(0, 0, 255));
    EXPECT_EQ(paltest::PixelAt(image, 80, 90), pal::RGB(0, 255, 0));

    // A press in the overlap: the later one only, and the call reaches the screen unchanged.
    paltest::Click(tab, pal::POINT{80, 90});
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "void lblOver_OnClick()");
    EXPECT_EQ(host.calls[0].wParam, 0u);

    // Hidden, the upper one takes no clicks: they go to the one under it.
    static_cast<IVDPUIC&>(over).Show(0);
    paltest::Click(tab, pal::POINT{80, 90});
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[1].function, "void lblUnder_OnClick()");

    // A double click and a press outside both: nothing more for the labels.
    paltest::Click(tab, pal::POINT{250, 180});
    EXPECT_EQ(host.calls.size(), 2u);
}

}  // namespace
