// The group button's selection window: a click chooses an item and closes it; a click that ends
// on another item chooses nothing; losing activation closes it without a choice; it opens above
// the button when it would pass the desktop's bottom; item geometry; toggles and disabled items.
// Also the hover-tracking base, the shared tooltip service and the popup loop's WM_QUIT.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <list>
#include <optional>

#include "../controls/grpbtn.h"
#include "pal/message.h"
#include "zctest.h"
#include "zelcontrol/zelcontrol.h"

using pal::RECT;

namespace {

// The open selection window (a shown top-level window of its class).
CGrpBtnSelectWnd* OpenPopup() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* popup = dynamic_cast<CGrpBtnSelectWnd*>(w);
        if (popup != nullptr && popup->IsWindowVisible()) return popup;
    }
    return nullptr;
}

class GroupButton : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        items[0].nId = 1, items[0].strText = "Buy";
        items[1].nKind = 1;
        items[2].nId = 2, items[2].strText = "Sell", items[2].bCheckable = pal::TRUE;
        items[3].nId = 3, items[3].strText = "Off", items[3].bDisabled = pal::TRUE;
        items[4].nId = 4, items[4].strText = "Hidden", items[4].bHidden = pal::TRUE;
        for (CGrpBtnItem& i : items)
            list.push_back(&i);
    }
    CGrpBtnItem items[5];
    std::list<CGrpBtnItem*> list;
};

TEST_F(GroupButton, WindowListsVisibleItemsAndAClickChoosesAndCloses) {
    paltest::HostWindow host(200, 100, QPoint(40, 30));
    pal::CWnd button;
    ASSERT_TRUE(button.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                RECT{100, 10, 180, 30}, &host, 9));
    std::optional<int> chosen;
    QTimer::singleShot(0, [&] {
        auto* popup = OpenPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(popup->Items().size(), 4u);  // the hidden item is left out
        RECT rc;
        popup->GetWindowRect(&rc);
        RECT b;
        button.GetWindowRect(&b);
        EXPECT_EQ(rc.left, b.right - 20);
        EXPECT_EQ(rc.top, b.bottom + 1);
        zctest::SaveArtefact(paltest::Grab(*popup), "group_button_window");
        // Press on "Buy", release on "Sell": nothing chosen, still open.
        popup->SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (10 << 16) | 6);
        popup->SendMessage(pal::WM_LBUTTONUP, 0, ((4 + 20 + 2 + 2 + 2 * 2 + 5) << 16) | 6);
        EXPECT_EQ(popup->m_bRunning, 1);
        // Press and release on "Sell": chosen, its toggle flips in the copy.
        const int sell_y = 4 + 20 + 2 + (2 + 2 * 2) + 5;
        popup->SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (sell_y << 16) | 6);
        popup->SendMessage(pal::WM_LBUTTONUP, 0, (sell_y << 16) | 6);
    });
    chosen = RunGroupButtonSelection(&button, 0xFFFFFF, 2, list, nullptr);
    EXPECT_EQ(chosen, 2);
}

TEST_F(GroupButton, DeactivationClosesWithoutAChoiceAndDisabledItemsCannotBeChosen) {
    paltest::HostWindow host(200, 100);
    pal::CWnd button;
    ASSERT_TRUE(button.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                RECT{100, 10, 180, 30}, &host, 9));
    QTimer::singleShot(0, [&] {
        auto* popup = OpenPopup();
        ASSERT_NE(popup, nullptr);
        const int off_y = 4 + 20 + 2 + (2 + 2 * 2) + 20 + 2 + 5;
        popup->SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (off_y << 16) | 6);
        popup->SendMessage(pal::WM_LBUTTONUP, 0, (off_y << 16) | 6);
        EXPECT_EQ(popup->m_bChosen, 0);
        popup->SendMessage(pal::WM_ACTIVATE, pal::WA_INACTIVE, 0);
    });
    EXPECT_EQ(RunGroupButtonSelection(&button, 0xFFFFFF, 2, list, nullptr), std::nullopt);
}

TEST_F(GroupButton, OpensAboveTheButtonNearTheDesktopsBottomAndSizesItsItems) {
    CGrpBtnSelectWnd wnd;
    CGrpBtnItem icon;
    icon.nId = 7, icon.bHasIcon = pal::TRUE, icon.nIcon = 128;
    list.push_back(&icon);
    wnd.SetItems(0xFFFFFF, 2, list);
    paltest::HostWindow host(100, 50);
    ASSERT_TRUE(wnd.CreatePopup(&host));
    const int desktop_bottom = pal::GetSystemMetrics(1);
    const int button_bottom = desktop_bottom - 5;
    wnd.ShowAt(10, button_bottom + 1, 20);
    RECT rc;
    wnd.GetWindowRect(&rc);
    const int n = 4;  // Buy, Sell, Off and the icon
    EXPECT_EQ(rc.bottom - rc.top, n * 20 + 8 + (n - 1) * 2 + (2 + 2 * 2));
    EXPECT_EQ(rc.bottom, button_bottom + 1 - 20);  // one pixel below the button's top
    // The popup is as wide as the widest item plus 8; the icon item is square.
    EXPECT_GE(rc.right - rc.left, 20 + 8);
}

TEST_F(GroupButton, PopupLoopLeavesOnQuitAndPostsItAgain) {
    paltest::HostWindow host(100, 50);
    CGrpBtnSelectWnd wnd;
    ASSERT_TRUE(wnd.CreatePopup(&host));
    wnd.m_bRunning = 1;
    QTimer::singleShot(0, [] { pal::PostQuitMessage(3); });
    EXPECT_FALSE(zelcontrol::RunPopupLoop(&wnd, &wnd.m_bRunning));
    // The quit is still there for the outer loop.
    EXPECT_EQ(pal::RunMessageLoop(), 3);
}

// The hover base: a leave without a rest still calls OnMouseLeave; negative points reach OnMouseEnter.
class Tracked : public CTrackCtrl<pal::CWnd> {
public:
    int enters = 0, leaves = 0, x = 0, y = 0;
    void OnMouseEnter(int ex, int ey) override {
        ++enters;
        x = ex, y = ey;
    }
    void OnMouseLeave() override { ++leaves; }
};

TEST(TrackCtrl, HooksFollowTheHoverAndLeaveNotices) {
    paltest::GuiApp();
    paltest::HostWindow host(100, 60);
    Tracked t;
    ASSERT_TRUE(t.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                           RECT{0, 0, 50, 50}, &host, 1));
    t.SendMessage(pal::WM_MOUSEMOVE, 0, (5 << 16) | 5);
    EXPECT_EQ(t.m_bTracking, 1);
    t.SendMessage(pal::WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(t.leaves, 1);
    EXPECT_EQ(t.enters, 0);
    EXPECT_EQ(t.m_bTracking, 0);
    t.SendMessage(pal::WM_MOUSEHOVER, 0, static_cast<pal::LPARAM>((0xFFFEu << 16) | 0xFFFDu));
    EXPECT_EQ(t.enters, 1);
    EXPECT_EQ(t.x, -3);
    EXPECT_EQ(t.y, -2);
    EXPECT_EQ(t.m_bHover, 1);
}

TEST(GlobalToolTip, ToolsAreAddedOnceAndTextsKeepTheirLineBreaks) {
    paltest::GuiApp();
    paltest::HostWindow host(100, 60);
    pal::CWnd a;
    ASSERT_TRUE(a.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                           RECT{0, 0, 50, 50}, &host, 1));
    zelcontrol::IGlobalToolTipCtrl* tip = zelcontrol::GetGlobalToolTipCtrl();
    tip->SetTooltip(&a, "first", 1);
    tip->SetTooltip(&a, "line\\r\\nnext", 1);
    EXPECT_EQ(tip->GetToolCount(), 1);
    std::string text;
    tip->GetText(text, &a);
    EXPECT_EQ(text, "line\r\nnext");
    tip->RemoveTool(&a);
    EXPECT_EQ(tip->GetToolCount(), 0);
}

}  // namespace
