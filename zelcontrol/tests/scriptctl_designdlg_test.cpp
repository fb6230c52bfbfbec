// The design-time pickers, driven offscreen while their modal loop runs: the preselection, the
// icons in columns, OK, Cancel and a double click, and the Icon editor of the push button.

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>

#include "../scriptctl/buttons.h"
#include "../scriptctl/designdlg.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;

// Runs `act` once the dialog's window exists, inside its modal loop.
void WhenShown(pal::CDialog& dlg, std::function<void()> act) {
    // The timer lives on the heap because this function returns before the caller enters DoModal,
    // whose loop then fires it. It holds `dlg` by reference and a copy of `act`, so the dialog and
    // the locals that `act` captures must outlive the modal run.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, &dlg, act] {
        // Ticks that come before the window exists do nothing and leave the timer running for
        // another try 10 ms later.
        if (dlg.m_hWnd == 0 || !dlg.IsWindow()) return;
        // Stopped before `act` runs, so that events handled inside `act` cannot start it a second
        // time. The deletion is deferred because this code runs from the timer's own signal.
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}

// Icon ids count from 1 and list rows from 0, so source id 3 must open with row 2 selected. An id
// one past the last icon is refused.
TEST(ScriptCtlIconPicker, PreselectionOkCancelAndDoubleClick) {
    paltest::GuiApp();
    ASSERT_GT(CPropertySelectIconDlg::IconCount(), 10);
    {
        CPropertySelectIconDlg dlg;
        EXPECT_FALSE(dlg.SetIconSource(CPropertySelectIconDlg::IconCount() + 1));
        ASSERT_TRUE(dlg.SetIconSource(3));
        // Neither a row nor the -1 that a list box gives for no selection, so the check after
        // DoModal fails if the callback never ran.
        int shown = -2;
        WhenShown(dlg, [&] {
            shown = dlg.List().GetCurSel();
            EXPECT_EQ(dlg.List().GetCount(), CPropertySelectIconDlg::IconCount());
            EXPECT_EQ(dlg.List().GetItemHeight(0), 42);
            // Columns of 32 pixels, filled from top to bottom.
            pal::RECT client{}, first{}, next{};
            dlg.List().GetClientRect(&client);
            // The division drops a row that fits only partly, so item `rows` is the first of the
            // second column. A client height of 200, for instance, gives 4 rows, and item 4 heads
            // the next column.
            const int rows = (client.bottom - client.top) / 42;
            dlg.List().GetItemRect(0, &first);
            dlg.List().GetItemRect(rows, &next);
            EXPECT_EQ(first.right - first.left, 32);
            EXPECT_EQ(next.left, first.left + 32);
            EXPECT_EQ(next.top, first.top);
            dlg.SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
        });
        // DoModal returns only after the callback has sent its command, so `shown` is filled in by
        // the time it is checked.
        EXPECT_EQ(dlg.DoModal(), pal::IDOK);
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(dlg.SelectedIndex(), 2);  // icon id 3
    }
    {
        CPropertySelectIconDlg dlg;
        WhenShown(dlg, [&] {
            dlg.List().SetCurSel(6);
            dlg.SendMessage(pal::WM_COMMAND, pal::IDCANCEL, 0);
        });
        EXPECT_EQ(dlg.DoModal(), pal::IDCANCEL);
    }
    {
        // A double click on a row chooses it and closes the picker as OK.
        CPropertySelectIconDlg dlg;
        WhenShown(dlg, [&] {
            pal::RECT row{};
            // Row 1 is asked for through the raw message, with the rectangle passed by address in
            // lParam. The double click then lands 10 pixels inside that row.
            dlg.List().SendMessage(pal::LB_GETITEMRECT, 1, reinterpret_cast<pal::LPARAM>(&row));
            paltest::DoubleClick(dlg.List(), {row.left + 10, row.top + 10});
        });
        EXPECT_EQ(dlg.DoModal(), pal::IDOK);
        EXPECT_EQ(dlg.SelectedIndex(), 1);
    }
}

TEST(ScriptCtlIconPicker, TheHintOpensNothingWithoutAnAddress) {
    paltest::GuiApp();
    int opened = 0;
    // Counts each attempt to open a link in place of really opening one. The former opener is kept
    // so that it can be put back.
    const LinkOpener previous = SetLinkOpener([&](const std::string&) {
        ++opened;
        return true;
    });
    EXPECT_EQ(IconGuideAddress(), "");
    CPropertySelectIconDlg dlg;
    std::string url = "x";
    WhenShown(dlg, [&] {
        dlg.Hint().GetUrl(&url);
        paltest::Click(dlg.Hint(), {5, 5});
        dlg.SendMessage(pal::WM_COMMAND, pal::IDCANCEL, 0);
    });
    dlg.DoModal();
    EXPECT_EQ(url, "");
    EXPECT_EQ(opened, 0);
    // The installed opener refers to the local `opened`, so it must not stay in place after this
    // test returns.
    SetLinkOpener(previous);
}

TEST(ScriptCtlIconPicker, TheButtonsIconEditorAppliesTheChoice) {
    paltest::GuiApp();
    scriptctl_test::Container host;
    buCButton button;
    ASSERT_GT(static_cast<IVDPUIC&>(button).Create(host.m_hWnd, 0, 0, 80, 24, 0), 0);
    button.PutPropertyText("Icon", "3");
    // The picker is the only dialog open while the editor runs.
    auto* timer = new QTimer;
    // WhenShown needs the dialog object up front, but here the button's editor brings up its own,
    // so the timer looks for it as the active window.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        pal::CWnd* active = pal::CWnd::GetActiveWindow();
        // The cast gives null both when no window is active and when another kind of window is,
        // and the timer then keeps polling.
        auto* dlg = dynamic_cast<CPropertySelectIconDlg*>(active);
        if (dlg == nullptr) return;
        timer->stop();
        timer->deleteLater();
        EXPECT_EQ(dlg->List().GetCurSel(), 2);
        dlg->List().SetCurSel(4);
        dlg->SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
    });
    timer->start();
    std::string text;
    // The call blocks until the timer's callback closes the picker. The choice of row 4 comes back
    // as icon id 5, both in the text passed by address and on the button itself.
    static_cast<IVDPUIC&>(button).OnDesignEdit("Icon", 0, reinterpret_cast<pal::LPARAM>(&text));
    EXPECT_EQ(text, "5");
    EXPECT_EQ(button.GetIcon(), 5);
}

struct FlagCase {
    int type;
    const char* property;
    std::uint64_t preset;
    std::vector<bool> checked;  // as the dialog opens
    bool uncheck_all;
    std::uint64_t result;
};

TEST(ScriptCtlFlagPicker, PreselectionAndResultPerProperty) {
    paltest::GuiApp();
    // A preset of 5 is binary 101, so the first and third Field items open checked; clearing them
    // all gives 0. AccountType and EditorStyleEx show no items here and OK turns their preset into
    // 0, while an unknown property keeps its 9.
    const FlagCase cases[] = {
        {522, "Field", 5, {true, false, true}, false, 5},
        {522, "Field", 5, {true, false, true}, true, 0},
        {531, "EditorSect", 0xC, {true, true}, false, 0xC},
        {531, "EditorStyle", 0x2, {false, true, false}, false, 0x2},
        {522, "AccountType", 0x77, {}, false, 0},
        {531, "EditorStyleEx", 9, {}, false, 0},
        {531, "Unknown", 9, {}, false, 9},
    };
    for (const FlagCase& c : cases) {
        CPropertySelectItemsDlg dlg;
        dlg.Setup(c.type, "Pick", c.property, 0);
        dlg.m_nValue = c.preset;
        std::vector<bool> shown;
        std::string title;
        WhenShown(dlg, [&] {
            title = dlg.GetWindowText();
            // Only root items and their siblings are visited, so the position in `shown` is the
            // item's place at the top level of the tree.
            for (pal::HTREEITEM item = dlg.Tree().GetRootItem(); item != nullptr;
                 item = dlg.Tree().GetNextSiblingItem(item)) {
                pal::BOOL on = 0;
                dlg.Tree().IsChecked(item, &on);
                // Recorded before the item may be unchecked, so `shown` holds the state in which
                // the dialog opened.
                shown.push_back(on != 0);
                if (c.uncheck_all) dlg.Tree().SetCheck(item, 0);
            }
            dlg.SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
        });
        EXPECT_EQ(dlg.DoModal(), pal::IDOK);
        EXPECT_EQ(title, "Pick");
        EXPECT_EQ(shown, c.checked) << c.property << " " << c.preset;
        EXPECT_EQ(dlg.m_nValue, c.result) << c.property << " " << c.preset;
    }
    // Cancel leaves the caller's value alone.
    CPropertySelectItemsDlg dlg;
    dlg.Setup(522, "Pick", "Field", 0);
    dlg.m_nValue = 2;
    WhenShown(dlg, [&] { dlg.SendMessage(pal::WM_COMMAND, pal::IDCANCEL, 0); });
    EXPECT_EQ(dlg.DoModal(), pal::IDCANCEL);
    EXPECT_EQ(dlg.m_nValue, 2u);
}

}  // namespace
