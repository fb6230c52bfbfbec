// The basic controls on a real X server with a window manager (Xvfb and openbox), met the way a
// user meets them: the real pointer (XTest) moving over the date field onto its drop-down button,
// resting on a push button for its tip after another screen closed, and a click and the Insert
// key in a masked edit, whose caret shows the typing mode, clicks and typed digits in a numeric
// edit, a click on an item of the process-wide context menu, a right click and Ctrl+A in a rich
// edit, Page Up in a draw list with nothing selected, and the pointer resting on the items of a
// script tree for their tips. What the user sees is read from the
// server's own picture of the screen.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QTimer>

#include "../controls/datepicker.h"
#include "../controls/numedit.h"
#include "../controls/popupmenu.h"
#include "../controls/richedit.h"
#include "../controls/skinbutton.h"
#include "../controls/tooltip.h"
#include "../scriptctl/script_tree.h"
#include "pal/controls/menu.h"
#include "pal/controls/tooltip.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "zctest.h"
#include "zelcontrol/drawlist.h"
#include "zelcontrol/editex.h"
#include "zeldrawing/color.h"

using pal::RECT;

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);
qbdesktop::DesktopSession& Desk() {
    return *qbdesktop::ProgramDesktop::Get();
}

constexpr int kLong = 30000;  // ms; generous, for a loaded machine

// A screen of its own: a managed top-level window with a title.
std::unique_ptr<paltest::HostWindow> Screen(const char* title, QPoint at, int width = 320, int height = 140) {
    auto screen =
        std::make_unique<paltest::HostWindow>(width, height, at, pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE);
    screen->SetWindowText(title);
    return screen;
}

// Whether the screen titled `title` shows, waiting with the application's events running (its
// window is mapped and named through them).
bool Shows(const std::string& title) {
    return paltest::WaitUntil([&] { return !Desk().Windows("^" + title + "$").empty(); }, kLong);
}

// Where a client point of a window lies on the screen.
pal::POINT OnScreen(pal::CWnd& wnd, pal::POINT client) {
    wnd.ClientToScreen(&client);
    return client;
}

// The part of the server's picture of the screen that a client rectangle of a window covers.
QImage Shown(pal::CWnd& wnd, const RECT& client, const std::string& name) {
    const pal::POINT at = OnScreen(wnd, pal::POINT{client.left, client.top});
    return Desk()
        .Grab(qbtest::TempDir(), name)
        .copy(at.x, at.y, client.right - client.left, client.bottom - client.top)
        .convertToFormat(QImage::Format_RGB32);
}

class ControlsOnADesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (qbdesktop::ProgramDesktop::Get() == nullptr)
            GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                         << " (scripts/setup.sh installs the tools)";
        paltest::GuiApp();
        zctest::SetTheme(0);
    }
    // The pointer goes to a point of the screen (the server has it there when this returns).
    static void MoveTo(pal::POINT p) { Desk().Move(p.x, p.y); }
};

// The pointer rests on the date field's frame above its button, then moves down onto the button
// without leaving the field: the button turns hot.
TEST_F(ControlsOnADesktop, TheDateFieldsButtonTurnsHotUnderThePointer) {
    auto screen = Screen("Date field", QPoint(60, 60));
    CComboPopupEx field;
    ASSERT_TRUE(field.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                               RECT{20, 20, 160, 44}, screen.get(), 7));
    ASSERT_TRUE(Shows("Date field"));
    const RECT button = field.ButtonRect();
    const QImage cold = zctest::DropDownButtonPicture(button, 1),
                 hot = zctest::DropDownButtonPicture(button, 2);
    ASSERT_NE(cold, hot);
    const int x = (button.left + button.right) / 2;
    MoveTo(OnScreen(field, pal::POINT{x, 1}));  // the frame, above the button
    ASSERT_TRUE(paltest::WaitUntil([&] { return field.m_bHover == 1; }, kLong));
    EXPECT_TRUE(paltest::WaitUntil([&] { return Shown(field, button, "datefield_frame") == cold; }, kLong));
    MoveTo(OnScreen(field, pal::POINT{x, (button.top + button.bottom) / 2}));
    EXPECT_TRUE(paltest::WaitUntil([&] { return Shown(field, button, "datefield_button") == hot; }, kLong));
}

// The screen whose button set the first tip closes; the pointer resting on another screen's
// button still shows that button's tip.
TEST_F(ControlsOnADesktop, AButtonsTipOutlivesTheScreenThatSetTheFirstTip) {
    auto first_screen = Screen("First screen", QPoint(60, 60));
    auto second_screen = Screen("Second screen", QPoint(460, 60));
    CButtonEx first, second;
    ASSERT_TRUE(
        first.Create("Buy", pal::WS_CHILD | pal::WS_VISIBLE, RECT{20, 20, 120, 50}, first_screen.get(), 1));
    ASSERT_TRUE(second.Create("Sell", pal::WS_CHILD | pal::WS_VISIBLE, RECT{20, 20, 120, 50},
                              second_screen.get(), 2));
    first.SetTooltip("Buy now", pal::TRUE);
    second.SetTooltip("Sell now", pal::TRUE);
    ASSERT_TRUE(Shows("Second screen"));
    first_screen.reset();
    ASSERT_TRUE(paltest::WaitUntil([&] { return Desk().Windows("^First screen$").empty(); }, kLong));

    const pal::POINT rest = OnScreen(second, pal::POINT{50, 15});
    MoveTo(pal::POINT{rest.x - 5, rest.y});
    MoveTo(rest);
    auto tip_shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<pal::CToolTipCtrl*>(w) != nullptr && w->isVisible()) return true;
        return false;
    };
    EXPECT_TRUE(paltest::WaitUntil(tip_shown, kLong));
    std::string tip;
    second.GetTooltip(&tip);
    EXPECT_EQ(tip, "Sell now");
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "button_tip_failed");
}

// A click in a masked edit shows a caret as wide as a digit (it overwrites); Insert switches to
// inserting and the caret is thin again. A field with both scroll bars fills the square between.
TEST_F(ControlsOnADesktop, TheMaskedEditsCaretShowsTheTypingMode) {
    auto screen = Screen("Masked edit", QPoint(60, 60), 320, 160);
    CEditEx edit, lines;
    edit.SetMaskText("9999");
    edit.SetFullSelectionMode(0);
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, RECT{20, 20, 220, 44}, screen.get(), 9));
    ASSERT_TRUE(lines.Create(pal::WS_VISIBLE | pal::ES_MULTILINE | pal::WS_HSCROLL | pal::WS_VSCROLL,
                             RECT{20, 60, 220, 140}, screen.get(), 10));
    lines.SetBackColor(RgbMakePimColor(pal::RGB(0x20, 0x40, 0x60)));
    ASSERT_TRUE(Shows("Masked edit"));
    RECT client{};
    edit.GetClientRect(&client);
    int digit = 0;
    {
        pal::CClientDC dc(&edit);
        pal::CFont* old = dc.SelectObject(edit.GetFont());
        digit = dc.GetTextExtent("0").cx;
        dc.SelectObject(old);
    }
    // The field holds prompt spaces only: the caret is the one mark across the middle row.
    auto caret_width = [&] {
        const QImage shown = Shown(edit, client, "masked_edit");
        const int y = (client.bottom - client.top) / 2;
        const QRgb back = shown.pixel(shown.width() - 2, y);
        int marked = 0;
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != back) ++marked;
        return marked;
    };
    const pal::POINT at = OnScreen(edit, pal::POINT{4, (client.bottom - client.top) / 2});
    Desk().Click(at.x, at.y);
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &edit; }, kLong));
    EXPECT_TRUE(paltest::WaitUntil([&] { return caret_width() == digit; }, kLong)) << caret_width();
    Desk().Key("Insert");
    ASSERT_TRUE(paltest::WaitUntil([&] { return edit.InsertMode(); }, kLong));
    EXPECT_TRUE(paltest::WaitUntil([&] { return caret_width() == 1; }, kLong)) << caret_width();

    RECT inside{};
    lines.GetClientRect(&inside);
    const pal::POINT corner =
        OnScreen(lines, pal::POINT{inside.right + pal::GetSystemMetrics(pal::SM_CXVSCROLL) / 2,
                                   inside.bottom + pal::GetSystemMetrics(pal::SM_CYHSCROLL) / 2});
    pal::COLORREF seen = 0;
    EXPECT_TRUE(paltest::WaitUntil(
        [&] {
            seen = paltest::PixelAt(Desk().Grab(qbtest::TempDir(), "masked_edit_corner"), corner.x, corner.y);
            return seen == zctest::Stored(pal::RGB(0x20, 0x40, 0x60));
        },
        kLong))
        << std::hex << seen;
}

// The numeric edit under the real pointer and keys: the click that brings the focus selects the
// whole text, the next click places the caret, and typed digits are formatted as they come.
TEST_F(ControlsOnADesktop, TheNumericEditSelectsOnTheFocusClickAndFormatsTypedDigits) {
    auto screen = Screen("Numeric edit", QPoint(60, 60), 320, 120);
    CEditEx other;
    ASSERT_TRUE(other.Create(pal::WS_VISIBLE, RECT{20, 70, 220, 94}, screen.get(), 11));
    CNumericEditEx edit;
    ASSERT_TRUE(edit.Create(pal::WS_CHILD | pal::WS_VISIBLE, RECT{20, 20, 220, 44}, screen.get(), 12));
    edit.SetText("1234");
    ASSERT_TRUE(Shows("Numeric edit"));
    other.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &other; }, kLong));
    auto selection = [&] {
        int start = 0, end = 0;
        edit.GetSel(&start, &end);
        return std::make_pair(start, end);
    };
    RECT client{};
    edit.GetClientRect(&client);
    const pal::POINT middle = OnScreen(edit, pal::POINT{client.right / 2, client.bottom / 2});
    Desk().Click(middle.x, middle.y);
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &edit; }, kLong));
    EXPECT_TRUE(paltest::WaitUntil([&] { return selection() == std::make_pair(0, 5); }, kLong))
        << selection().first << "," << selection().second;
    // The second click, further left (beyond a double click's reach), places the caret.
    Desk().Click(middle.x - 40, middle.y);
    EXPECT_TRUE(paltest::WaitUntil([&] { return selection().first == selection().second; }, kLong))
        << selection().first << "," << selection().second;
    // Select everything and type over it.
    edit.SetSel(0, -1);
    Desk().Type("98765");
    std::string shown;
    EXPECT_TRUE(paltest::WaitUntil(
        [&] {
            edit.GetText(shown);
            return shown == "98,765";
        },
        kLong))
        << shown;
    EXPECT_EQ(selection(), std::make_pair(6, 6));
}

// The context menu shown over a screen: its owner-drawn items stand where the user clicks them,
// the invisible first item taking no room, and the clicked item's id comes back.
TEST_F(ControlsOnADesktop, TheContextMenusItemsAreChosenWithThePointer) {
    auto screen = Screen("Context menu", QPoint(60, 60), 320, 200);
    ASSERT_TRUE(Shows("Context menu"));
    zelcontrol::CPopupMenuEx menu;
    // Shows the menu at a point of the screen and clicks the point `dy` pixels below the top of
    // the menu window (`dy` negative: above its bottom).
    auto choose = [&](int dy) {
        menu.AddCommandItem(9001, "First", 0, 0);
        menu.AddSeparator(0);
        menu.AddCommandItem(9002, "Second", 0, 0);
        QTimer::singleShot(0, [dy] {
            if (!paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }, kLong)) return;
            pal::RECT rc{};
            pal::GetWindowRect(pal::GetTrackedMenuWindow(), &rc);
            // The window is mapped on the server before the pointer goes there.
            paltest::WaitUntil([&] { return pal::IsWindowVisible(pal::GetTrackedMenuWindow()); }, kLong);
            Desk().Click(rc.left + 20, dy >= 0 ? rc.top + dy : rc.bottom + dy);
        });
        const pal::POINT at = OnScreen(*screen, pal::POINT{40, 30});
        return menu.TrackPopup(at.x, at.y, screen.get(), 0, 1);
    };
    EXPECT_EQ(choose(-8), 9002);
    EXPECT_EQ(choose(8), 9001);
    EXPECT_EQ(menu.GetItemCount(), 0);
}

// A right click in a rich edit opens its menu once (the press opens it; letting go brings no
// second one); Select All, chosen with the keys, selects the whole text, and so does Ctrl+A.
TEST_F(ControlsOnADesktop, TheRichEditsMenuOpensOnceOnARightClick) {
    auto screen = Screen("Rich edit", QPoint(60, 60));
    CRichEditEx edit;
    ASSERT_TRUE(edit.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::ES_MULTILINE, RECT{20, 20, 280, 110},
                            screen.get(), 11));
    edit.SetText("colour me", 0);
    ASSERT_TRUE(Shows("Rich edit"));
    // Every menu that shows is counted; the first gets Select All (the fourth entry) from the
    // keys, any later one is closed.
    int menus = 0;
    bool open = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const bool shown = pal::GetTrackedMenuWindow() != 0;
        if (shown && !open) Desk().Key(++menus == 1 ? "Down Down Down Down Return" : "Escape");
        open = shown;
    });
    watch.start(20);
    auto selected = [&] {
        long start = -1, end = -1;
        edit.GetSel(start, end);
        return std::make_pair(start, end);
    };
    // A left click puts the caret in the edit; the right press leaves caret and focus as they are.
    const pal::POINT at = OnScreen(edit, pal::POINT{200, 10});
    Desk().Click(at.x, at.y);
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &edit; }, kLong));
    ASSERT_TRUE(paltest::WaitUntil([&] { return selected() == std::make_pair(9L, 9L); }, kLong));
    Desk().Click(at.x, at.y, 3);
    ASSERT_TRUE(paltest::WaitUntil([&] { return selected() == std::make_pair(0L, 9L); }, kLong));
    // End reaches the edit only once every earlier input has been handled: a second menu would
    // have been counted by then (and would have taken the key).
    Desk().Key("End");
    ASSERT_TRUE(paltest::WaitUntil([&] { return selected() == std::make_pair(9L, 9L); }, kLong))
        << menus << " menus";
    EXPECT_EQ(menus, 1);
    Desk().Key("ctrl+a");
    EXPECT_TRUE(paltest::WaitUntil([&] { return selected() == std::make_pair(0L, 9L); }, kLong));
    EXPECT_EQ(edit.GetText(0), "colour me");
    watch.stop();
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "richedit_menu_failed");
}

// A screen that paints the rows of its draw lists: the selected row blue, the others green.
class DrawListScreen : public paltest::HostWindow {
public:
    DrawListScreen() : HostWindow(320, 200, QPoint(60, 60), pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE) {
        SetWindowText("Draw list");
    }
    static constexpr pal::COLORREF kSelected = pal::RGB(0, 0, 200);
    static constexpr pal::COLORREF kRow = pal::RGB(0, 150, 0);
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::dlist::WM_DLIST_DRAWITEM) {
            auto* info = reinterpret_cast<zelcontrol::dlist::DrawListItemInfo*>(lParam);
            info->pDC->FillSolidRect(info->pRect, info->nKind == 0    ? pal::RGB(90, 90, 90)
                                                  : info->nState == 0 ? kSelected
                                                                      : kRow);
            return 1;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// A click in a draw list below its rows selects nothing; Page Up then selects the first row.
TEST_F(ControlsOnADesktop, PageUpInADrawListWithNothingSelectedGoesToTheFirstRow) {
    DrawListScreen screen;
    std::unique_ptr<CDrawListWnd> list(static_cast<CDrawListWnd*>(zelcontrol_IDrawList()));
    ASSERT_TRUE(list->CreateEx(0, pal::AfxRegisterWndClass(0), "",
                               pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN,
                               RECT{10, 10, 210, 130}, &screen, 3001));
    list->AddColumn(0, 1, 1);
    for (std::uint32_t key = 1; key <= 3; ++key)
        list->AddItem(pal::TRUE, zelcontrol::dlist::CDListUnit(key, 0, {0}), pal::TRUE);
    ASSERT_TRUE(Shows("Draw list"));
    const RECT first_row{20, 20, 180, 40};  // header 20 pixels, rows 20 pixels
    auto first_row_is = [&](pal::COLORREF colour) {
        return paltest::PixelAt(Shown(*list, first_row, "drawlist_first_row"), 40, 10) == colour;
    };
    ASSERT_TRUE(paltest::WaitUntil([&] { return first_row_is(DrawListScreen::kRow); }, kLong));

    const pal::POINT below = OnScreen(*list, pal::POINT{60, 100});
    Desk().Click(below.x, below.y);
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == list.get(); }, kLong));
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    Desk().Key("Prior");
    EXPECT_TRUE(paltest::WaitUntil([&] { return list->GetSelectedIndex() == 0; }, kLong))
        << list->GetSelectedIndex();
    EXPECT_TRUE(paltest::WaitUntil([&] { return first_row_is(DrawListScreen::kSelected); }, kLong));
}

// The pointer resting on a script tree's item shows the tip the script gave that item; moved on
// to an item without one, the tip goes.
TEST_F(ControlsOnADesktop, AScriptTreesItemShowsItsTipWhereThePointerRests) {
    auto screen = Screen("Script tree", QPoint(60, 60), 320, 200);
    zelcontrol::buCTreeCtrl tree;
    ASSERT_GT(static_cast<zelcontrol::IVDPUIC&>(tree).Create(screen->m_hWnd, 10, 10, 200, 150, 0), 0);
    pal::HTREEITEM root = tree.InsertItem("Portfolio", pal::TVI_ROOT, pal::TVI_LAST);
    pal::HTREEITEM other = tree.InsertItem("Watch list", pal::TVI_ROOT, pal::TVI_LAST);
    tree.SetItemTooltipText(root, "Holdings of the account");
    ASSERT_TRUE(Shows("Script tree"));
    RECT on_root{}, on_other{};
    tree.GetItemRect(root, &on_root, pal::TRUE);
    tree.GetItemRect(other, &on_other, pal::TRUE);
    auto tip_shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<pal::CToolTipCtrl*>(w) != nullptr && w->isVisible()) return true;
        return false;
    };

    const pal::POINT rest = OnScreen(tree, pal::POINT{on_root.left + 4, (on_root.top + on_root.bottom) / 2});
    MoveTo(pal::POINT{rest.x - 3, rest.y});
    MoveTo(rest);
    EXPECT_TRUE(paltest::WaitUntil(tip_shown, kLong));
    std::string tip;
    zelcontrol::GetGlobalToolTipCtrl()->GetText(tip, &tree);
    EXPECT_EQ(tip, "Holdings of the account");

    MoveTo(OnScreen(tree, pal::POINT{on_other.left + 4, (on_other.top + on_other.bottom) / 2}));
    EXPECT_TRUE(paltest::WaitUntil([&] { return !tip_shown(); }, kLong));
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "tree_tip_failed");
}

}  // namespace
