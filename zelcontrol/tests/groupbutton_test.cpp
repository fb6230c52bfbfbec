// The group button: its items text, the layout that cuts what does not fit, the joined style,
// keys pressing the keyboard-focused item, tips cut at 255 bytes, and a choice made in the drop
// window of the cut items.

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>

#include <memory>

#include "../controls/groupbutton.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zctest.h"

using pal::RECT;

namespace {

class GroupButtonHost : public paltest::HostWindow {
public:
    GroupButtonHost() : HostWindow(300, 80) {}
    std::vector<std::pair<pal::WPARAM, pal::LPARAM>> events;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) events.emplace_back(wParam, lParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

CGrpBtnSelectWnd* OpenDropWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* popup = dynamic_cast<CGrpBtnSelectWnd*>(w);
        if (popup != nullptr && popup->IsWindowVisible()) return popup;
    }
    return nullptr;
}

class GroupButtonControl : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        zctest::SetTheme(0);
        host = std::make_unique<GroupButtonHost>();
        button = std::make_unique<CGroupButton>();
    }
    void Make(int width) {
        ASSERT_TRUE(button->Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP,
                                   RECT{10, 10, 10 + width, 30}, host.get(), 21));
    }
    // Tab on the control as the dialog's loop hands it over: whether the control kept it.
    bool Tab() {
        pal::MSG tab{};
        tab.hwnd = button->m_hWnd;
        tab.message = pal::WM_KEYDOWN;
        tab.wParam = pal::VK_TAB;
        return button->PreTranslateMessage(&tab) != 0;
    }
    // Three items of which two are cut, the first one focused.
    void MakeCutAndFocused() {
        Make(TextWidth("Buy") + 2 + 20);
        button->SetItemsText("$Buy;$Sell;$Hold");
        ASSERT_TRUE(button->IsCut());
        button->SetFocus();
        ASSERT_TRUE(paltest::WaitUntil([&] { return button->Items().front()->bFocus != 0; }));
    }
    static int TextWidth(const char* text) {
        CGroupButton probe;
        return probe.GetItemTextWidth(text);
    }
    std::vector<int> Widths() const {
        std::vector<int> w;
        for (const auto& item : button->Items())
            w.push_back(item->nWidth);
        return w;
    }
    std::unique_ptr<GroupButtonHost> host;
    std::unique_ptr<CGroupButton> button;
};

TEST_F(GroupButtonControl, ItemsTextAndTheLayoutThatCuts) {
    Make(280);
    const std::string text = "$Buy;$Sell;|;#130;x;;$Hold";
    button->SetItemsText(text);
    EXPECT_EQ(button->GetItemsText(), text);
    ASSERT_EQ(button->Items().size(), 5u);
    std::vector<std::pair<int, int>> ids;  // id and kind in order
    for (const auto& item : button->Items())
        ids.emplace_back(item->nId, item->nKind);
    EXPECT_EQ(ids, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {-1, 1}, {2, 0}, {3, 0}}));
    std::string out;
    button->GetItemText(1, out);
    EXPECT_EQ(out, "Sell");
    EXPECT_EQ(button->GetItemIcon(2), 130);
    EXPECT_EQ(button->GetItemIcon(9), -1);
    button->SetItemText(-1, "ignored");  // the separator keeps no text
    button->GetItemText(-1, out);
    EXPECT_EQ(out, "");

    const int buy = button->GetItemTextWidth("Buy"), sell = button->GetItemTextWidth("Sell");
    const int hold = button->GetItemTextWidth("Hold");
    EXPECT_EQ(Widths(), (std::vector<int>{buy, sell, 4, 20, hold}));
    EXPECT_FALSE(button->IsCut());
    zctest::SaveArtefact(paltest::Grab(*button), "group_button_separate");

    // Narrower: an item whose right edge plus room for the more button passes the width is cut.
    const int width = buy + 2 + sell + 20;  // Sell ends at buy + 2 + sell, + 20 for the more button
    button->MoveWindow(10, 10, width, 20);
    ASSERT_TRUE(paltest::WaitUntil([&] { return button->IsCut() != 0; }));
    const std::vector<int> cut = Widths();
    EXPECT_EQ(cut[0], buy);
    EXPECT_EQ(cut[1], sell);
    EXPECT_EQ(cut[3], 0);
    EXPECT_EQ(cut[4], 0);
    button->MoveWindow(10, 10, width - 1, 20);
    EXPECT_TRUE(paltest::WaitUntil([&] { return Widths()[1] == 0; }));

    // Removing and checking.
    EXPECT_TRUE(button->SetItemCheckable(1, pal::TRUE));
    EXPECT_EQ(button->GetItemChecked(1), 0);
    EXPECT_TRUE(button->SetItemChecked(1, pal::TRUE));
    EXPECT_EQ(button->GetItemChecked(0), -1);
    EXPECT_FALSE(button->RemoveItem(-1));  // separators stay
    EXPECT_TRUE(button->RemoveItem(3));
    EXPECT_EQ(button->Items().size(), 4u);
    button->SetItemsText("");
    EXPECT_TRUE(button->Items().empty());
}

TEST_F(GroupButtonControl, JoinedStyleDropsSeparatorsAndGaps) {
    Make(280);
    button->SetItemsText("$Buy;|;$Sell;|;$Hold");
    ASSERT_EQ(button->Items().size(), 5u);
    const QImage separate = paltest::Grab(*button);
    button->SetJoinedStyle(pal::TRUE);
    EXPECT_EQ(button->Items().size(), 3u);
    EXPECT_EQ(button->ItemGap(), 0);
    EXPECT_FALSE(button->AddSeparator());
    button->SetItemGap(6);
    EXPECT_EQ(button->ItemGap(), 0);
    const QImage joined = paltest::Grab(*button);
    zctest::SaveArtefact(joined, "group_button_joined");
    EXPECT_NE(separate, joined);
    button->SetJoinedStyle(pal::FALSE);
    EXPECT_TRUE(button->AddSeparator());
    button->SetItemGap(3);
    EXPECT_EQ(button->ItemGap(), 3);
}

TEST_F(GroupButtonControl, KeysPressTheKeyboardFocusedItem) {
    Make(280);
    button->SetItemsText("$Buy;$Sell;$Hold");
    button->EnableItem(1, pal::FALSE);
    button->SetItemCheckable(2, pal::TRUE);
    button->SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return button->Items().front()->bFocus != 0; }));
    // Tab skips the disabled item; the pointer is nowhere near the row.
    EXPECT_TRUE(Tab());
    EXPECT_TRUE(button->Items().back()->bFocus);
    for (int vk : {pal::VK_RETURN, pal::VK_SPACE}) {
        host->events.clear();
        button->SendMessage(pal::WM_KEYDOWN, static_cast<pal::WPARAM>(vk), 1);
        button->SendMessage(pal::WM_KEYUP, static_cast<pal::WPARAM>(vk), 0xC0000001);
        ASSERT_TRUE(paltest::WaitUntil([&] { return !host->events.empty(); })) << vk;
        EXPECT_EQ(host->events[0].first, zelcontrol::MakeEventWParam(21, 111));
        EXPECT_EQ(host->events[0].second, 2);
    }
    EXPECT_EQ(button->GetItemChecked(2), 0);  // toggled twice
    // Tab from the last item leaves the control to the dialog.
    EXPECT_FALSE(Tab());
}

TEST_F(GroupButtonControl, TipsAreCutAt255BytesOnACharacterBoundary) {
    Make(280);
    button->SetItemsText("$Buy;$Sell");
    // 253 ASCII bytes and then Hangul: the pair at 254-255 fits, the next one would be split.
    std::string tip(253, 'a');
    for (int i = 0; i < 10; ++i)
        tip += "\xB0\xA1";
    button->SetItemTooltip(1, tip.c_str());
    const std::string kept = button->FindItem(1)->strTooltip;
    EXPECT_EQ(kept.size(), 255u);
    EXPECT_EQ(kept, tip.substr(0, 255));
    std::string odd(254, 'a');
    odd += "\xB0\xA1\xB0\xA1";
    button->SetItemTooltip(1, odd.c_str());
    EXPECT_EQ(button->FindItem(1)->strTooltip, std::string(254, 'a'));
    button->SetItemTooltip(0, "Buy now");
    // Over Sell its tip shows; over Buy the short one.
    const int sell_x = button->GetItemTextWidth("Buy") + 2 + 3;
    button->SendMessage(pal::WM_MOUSEMOVE, 0, (5 << 16) | sell_x);
    EXPECT_EQ(button->CurrentTooltip(), std::string(254, 'a'));
    EXPECT_STREQ(button->ToolTip().GetText(), std::string(254, 'a').c_str());
    button->SendMessage(pal::WM_MOUSEMOVE, 0, (5 << 16) | 3);
    EXPECT_EQ(button->CurrentTooltip(), "Buy now");
    button->SendMessage(pal::WM_MOUSEMOVE, 0, (5 << 16) | 270);
    EXPECT_EQ(button->CurrentTooltip(), "");
}

TEST_F(GroupButtonControl, TheDropWindowListsTheCutItemsAndReportsAChoice) {
    Make(TextWidth("Buy") + 2 + 20);
    button->SetItemsText("$Buy;$Sell;|;$Hold");  // the separator is cut with the items round it
    button->SetItemCheckable(2, pal::TRUE);
    ASSERT_TRUE(button->IsCut());
    std::vector<std::pair<int, int>> listed;  // id and kind
    QTimer::singleShot(0, [&] {
        CGrpBtnSelectWnd* popup = OpenDropWindow();
        ASSERT_NE(popup, nullptr);
        for (const auto& item : popup->Items())
            listed.emplace_back(item->nId, item->nKind);
        zctest::SaveArtefact(paltest::Grab(*popup), "group_button_drop_window");
        // The second row, under the separator: Hold.
        const int y = 4 + 20 + 2 + (2 + 2 * 2) + 5;
        popup->SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (y << 16) | 6);
        popup->SendMessage(pal::WM_LBUTTONUP, 0, (y << 16) | 6);
    });
    RECT rc{};
    button->GetClientRect(&rc);
    paltest::Click(*button, pal::POINT{rc.right - 5, 10});
    EXPECT_EQ(listed, (std::vector<std::pair<int, int>>{{1, 0}, {-1, 1}, {2, 0}}));
    ASSERT_FALSE(host->events.empty());
    EXPECT_EQ(host->events.back().first, zelcontrol::MakeEventWParam(21, 111));
    EXPECT_EQ(host->events.back().second, 2);
    EXPECT_EQ(button->GetItemChecked(2), 1);
    EXPECT_EQ(OpenDropWindow(), nullptr);
}

// Ids are the caller's numbers: a cut item chosen in the drop window is reported with its id as a
// click in the row reports it, whatever its sign, and a checkable one flips.
TEST_F(GroupButtonControl, AnItemChosenInTheDropWindowIsReportedWithItsIdWhateverItsSign) {
    for (const int id : {7, -5, -1}) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        host = std::make_unique<GroupButtonHost>();
        button = std::make_unique<CGroupButton>();
        ASSERT_NO_FATAL_FAILURE(Make(TextWidth("Buy") + 2 + 20));
        button->AddItem(0, "Buy");
        button->AddItem(id, "Sell");
        button->AddItem(9, "Hold");
        button->SetItemCheckable(id, pal::TRUE);
        ASSERT_TRUE(button->IsCut());
        bool clicked = false;
        QTimer poll;  // until the drop window shows
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            CGrpBtnSelectWnd* popup = OpenDropWindow();
            if (popup == nullptr) return;
            poll.stop();
            const int y = 4 + 5;  // the first row: the first cut item
            popup->SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (y << 16) | 6);
            popup->SendMessage(pal::WM_LBUTTONUP, 0, (y << 16) | 6);
            // A click that chose nothing leaves the window open: close it unchosen.
            if (popup->m_bRunning) popup->SendMessage(pal::WM_ACTIVATE, pal::WA_INACTIVE, 0);
            clicked = true;
        });
        poll.start();
        RECT rc{};
        button->GetClientRect(&rc);
        paltest::Click(*button, pal::POINT{rc.right - 5, 10});
        ASSERT_TRUE(paltest::WaitUntil([&] { return clicked && OpenDropWindow() == nullptr; }));
        ASSERT_FALSE(host->events.empty());
        EXPECT_EQ(host->events.back().first, zelcontrol::MakeEventWParam(21, 111));
        EXPECT_EQ(host->events.back().second, id);
        EXPECT_EQ(button->GetItemChecked(id), 1);
    }
}

// Focus arriving with Shift held walks from the last record backwards by the same rule as the
// walk from the first: a cut item on the way gives the more button the focus.
TEST_F(GroupButtonControl, ShiftTabIntoARowWhoseLastItemsAreCutFocusesTheMoreButton) {
    ASSERT_NO_FATAL_FAILURE(Make(TextWidth("Buy") + 2 + 20));
    button->SetItemsText("$Buy;$Sell;$Hold");
    ASSERT_TRUE(button->IsCut());
    pal::NoteKeyState(pal::VK_SHIFT, true);
    button->SetFocus();
    const bool arrived = paltest::WaitUntil([&] {
        if (button->MoreButton().bFocus) return true;
        for (const auto& item : button->Items())
            if (item->bFocus) return true;
        return false;
    });
    pal::NoteKeyState(pal::VK_SHIFT, false);
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(button->MoreButton().bFocus);
    EXPECT_FALSE(button->Items().front()->bFocus);
}

// Tab from the last shown item gives the more button the focus; Enter then opens the drop window
// wherever the pointer is.
TEST_F(GroupButtonControl, TabReachesTheMoreButtonAndEnterOpensTheDropWindow) {
    ASSERT_NO_FATAL_FAILURE(MakeCutAndFocused());
    EXPECT_TRUE(Tab());
    EXPECT_TRUE(button->MoreButton().bFocus);
    EXPECT_FALSE(button->Items().front()->bFocus);
    bool opened = false;
    QTimer::singleShot(0, [&] {
        CGrpBtnSelectWnd* popup = OpenDropWindow();
        opened = popup != nullptr;
        if (popup != nullptr) popup->SendMessage(pal::WM_ACTIVATE, pal::WA_INACTIVE, 0);  // closes unchosen
    });
    button->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    button->SendMessage(pal::WM_KEYUP, pal::VK_RETURN, 0xC0000001);
    EXPECT_TRUE(paltest::WaitUntil([&] { return opened; }));
    EXPECT_TRUE(host->events.empty());
    EXPECT_EQ(OpenDropWindow(), nullptr);
}

// The group button goes (its screen freeing it) while its drop window is open: the drop window
// goes with it, and the button's handling after the window's loop touches nothing freed.
TEST_F(GroupButtonControl, TheButtonGoingWhileItsDropWindowIsOpenTakesTheWindowAlong) {
    ASSERT_NO_FATAL_FAILURE(MakeCutAndFocused());
    ASSERT_TRUE(Tab());
    bool opened = false;
    QTimer::singleShot(0, [&] {
        opened = OpenDropWindow() != nullptr;
        button.reset();
    });
    button->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    if (button) button->SendMessage(pal::WM_KEYUP, pal::VK_RETURN, 0xC0000001);
    EXPECT_TRUE(paltest::WaitUntil([&] { return button == nullptr; }));
    EXPECT_TRUE(opened);
    EXPECT_EQ(OpenDropWindow(), nullptr);
    EXPECT_TRUE(host->events.empty());
}

TEST(GroupButtonFactory, MadeFromItsTypeId) {
    paltest::GuiApp();
    zelcontrol::IGroupButton* made = zelCreateGroupButton();
    ASSERT_NE(made, nullptr);
    made->AddItem(4, "Four");
    std::string text;
    made->GetItemText(4, text);
    EXPECT_EQ(text, "Four");
    made->GetUnknown()->Release();
}

}  // namespace
