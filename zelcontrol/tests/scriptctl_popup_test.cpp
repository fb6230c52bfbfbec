// The script-bound popup menu: a window that never registers with its container, property
// calls that always report success, and ShowMenu answering the chosen command (0 for none or
// for an owner that is no window).

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "../scriptctl/script_popupmenu.h"
#include "pal/controls/menu.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

// Once the menu is open: `downs` times Down and Enter, or Escape when negative.
void AnswerMenu(int downs) {
    QTimer::singleShot(0, [downs] {
        if (!paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; })) return;
        pal::CWnd* wnd = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        if (downs < 0) {
            QTest::keyClick(wnd, Qt::Key_Escape);
            return;
        }
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(wnd, Qt::Key_Down);
        QTest::keyClick(wnd, Qt::Key_Return);
    });
}

TEST(ScriptCtlPopupMenu, PlacedWithoutRegistrationAndEveryPropertyNameIsKnown) {
    paltest::GuiApp();
    Container host;
    {
        buCPopupMenu menu;
        void* out = nullptr;
        EXPECT_EQ(menu.QueryInterface(512, &out), pal::E_FAIL);
        ASSERT_GT(static_cast<IVDPUIC&>(menu).Create(host.m_hWnd, 5, 5, 20, 20, 0), 0);
        EXPECT_EQ(menu.GetStyle(), 0x56000000u);
        std::string text = "x";
        EXPECT_EQ(menu.GetPropertyText("Caption", &text), 1);
        EXPECT_EQ(text, "");
        EXPECT_EQ(menu.PutPropertyText("Caption", "y"), 1);
        EXPECT_EQ(menu.PutPropertyText("Visible", "false"), 1);
        EXPECT_FALSE(menu.IsWindowVisible());
    }
    for (const auto& notice : host.notices)  // neither a register nor an unregister notice
        EXPECT_NE(notice.first, CNC_REGISTER) << notice.first;
    EXPECT_EQ(host.Count(CNC_UNREGISTER), 0);
}

TEST(ScriptCtlPopupMenu, ShowMenuAnswersTheChosenCommand) {
    paltest::GuiApp();
    Container owner;
    ASSERT_TRUE(paltest::ShowAndExpose(owner));
    buCPopupMenu menu;
    EXPECT_EQ(menu.ShowMenu(0, 0, 0), 0u);
    EXPECT_EQ(menu.ShowMenu(0x7FFFFF, 0, 0), 0u);  // no window

    IGlobalPopupMenu* items = menu.Menu();
    items->AddCommandItem(11, "Buy", 0, 0);
    items->AddCommandItem(12, "Sell", 0, 0);
    AnswerMenu(2);
    EXPECT_EQ(menu.ShowMenu(owner.m_hWnd, 10, 10), 12u);

    items->AddCommandItem(11, "Buy", 0, 0);
    AnswerMenu(-1);
    EXPECT_EQ(menu.ShowMenuAtCursor(owner.m_hWnd), 0u);  // closed without a choice

    // The items stay from show to show; the system items carry their command ids.
    items->RemoveItem(11);
    items->RemoveItem(12);
    items->AddStandardItems(12, 0, "");  // CPMST_TXTCOPY
    AnswerMenu(1);
    EXPECT_EQ(menu.ShowMenu(owner.m_hWnd, 10, 10), 0x7595u);  // CPMSID_TXTCOPY
}

// A script that clears its menu and adds its items again before each showing gets each item
// once, after any number of showings, and the last showing answers from the fresh items.
TEST(ScriptCtlPopupMenu, ClearMenuEmptiesTheMenuAlsoAfterItWasShown) {
    paltest::GuiApp();
    Container owner;
    ASSERT_TRUE(paltest::ShowAndExpose(owner));
    buCPopupMenu menu;
    IGlobalPopupMenu* items = menu.Menu();
    for (int showing = 0; showing < 3; ++showing) {
        SCOPED_TRACE(showing);
        EXPECT_TRUE(menu.ClearMenu());
        EXPECT_TRUE(menu.MenuObject().Records().empty());
        items->AddCommandItem(11, "Buy", 0, 0);
        items->AddSeparator(0);
        items->AddCommandItem(12, "Sell", 0, 0);
        EXPECT_EQ(menu.MenuObject().Records().size(), 3u);
        AnswerMenu(showing == 2 ? 2 : -1);
        EXPECT_EQ(menu.ShowMenu(owner.m_hWnd, 10, 10), showing == 2 ? 12u : 0u);
    }
    // Without ClearMenu the items stay for the next showing.
    EXPECT_EQ(menu.MenuObject().Records().size(), 3u);
}

// The script releases the popup menu while it is shown (a timer's script, say): the menu ends
// and ShowMenu answers no command, reading nothing of the freed control.
TEST(ScriptCtlPopupMenu, ReleasedWhileShownAnswersNoCommand) {
    paltest::GuiApp();
    Container owner;
    ASSERT_TRUE(paltest::ShowAndExpose(owner));
    auto* menu = new buCPopupMenu;
    ASSERT_GT(static_cast<IVDPUIC*>(menu)->Create(owner.m_hWnd, 5, 5, 20, 20, 0), 0);
    menu->Menu()->AddCommandItem(11, "Buy", 0, 0);
    bool released = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }));
        EXPECT_EQ(static_cast<IVDPUIC*>(menu)->GetUnknown()->Release(), 0);
        released = true;
        if (pal::GetTrackedMenuWindow() == 0) return;  // the menu ended with the control
        pal::CWnd* wnd = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        QTest::keyClick(wnd, Qt::Key_Down);
        QTest::keyClick(wnd, Qt::Key_Return);
    });
    EXPECT_EQ(menu->ShowMenu(owner.m_hWnd, 10, 10), 0u);
    EXPECT_TRUE(released);
}

}  // namespace
