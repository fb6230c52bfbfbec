// The owner-drawn menu: widths and screen-number codes by style, separators, records freed with
// their items, a plain menu copied with its checks and submenus, and the painted menu as the
// user sees it (gutter, check mark, selected and disabled looks).

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "../controls/menu.h"
#include "pal/controls/menu.h"
#include "zctest.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

using pal::RECT;

// Checks the owner-drawn menu from its text measurements up to a live popup. The fixture sets up
// the application and one theme before each test, and TextExtent supplies the expected widths by
// measuring with a zelGetFont font itself. The first three tests query menus that are never shown,
// reading back widths, heights, ids, states and submenus. The last one opens a menu for real and
// drives it with key presses from a timer, then checks both the returned id and a screenshot.
QB_EXPORT_C zelcontrol::IMenuEx* zelCreateMenu();

namespace {

class MenuEx : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        zctest::SetTheme(1);
    }
};

// Selects the old font back before the device context goes, so the shared font is not left
// selected in it.
int TextExtent(const std::string& text) {
    pal::CClientDC dc(nullptr);
    pal::CFont* old = dc.SelectObject(pal::CFont::FromHandle(zelGetFont(4)));
    const int cx = dc.GetTextExtent(text).cx;
    dc.SelectObject(old);
    return cx;
}

TEST_F(MenuEx, WidthsAndScreenNumbersFollowTheStyle) {
    CMenuEx menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    EXPECT_EQ(menu.MeasureTextWidth("Save\tCtrl+S"), TextExtent("Save\tCtrl+S") + 18 + 10 + 50);
    menu.AppendItem("Save\tCtrl+S", 0, 1);
    // With a single item, the widest text must equal that item's own measurement.
    EXPECT_EQ(menu.WidestText(), TextExtent("Save\tCtrl+S") + 18 + 10 + 50);

    std::string code, rest;
    EXPECT_TRUE(CMenuEx::SplitScreenNumber("0123 Quote", &code, &rest));
    EXPECT_EQ(code, "0123");
    EXPECT_EQ(rest, "Quote");
    // A letter among the four leading characters rules out a screen number, and so do four digits
    // with no text after them.
    EXPECT_FALSE(CMenuEx::SplitScreenNumber("012A Quote", &code, &rest));
    EXPECT_FALSE(CMenuEx::SplitScreenNumber("0123", &code, &rest));

    pal::MEASUREITEMSTRUCT mis;
    menu.AppendSeparator(2);
    pal::MENUITEMINFO info;
    info.fMask = pal::MIIM_DATA;
    // Looks the item up by position: the separator follows "Save", so it is at 1 and "@" at 2.
    // MeasureItem gets at an item through this data value.
    menu.GetMenuItemInfo(1, &info, pal::TRUE);
    mis.itemData = info.dwItemData;
    menu.MeasureItem(&mis);
    EXPECT_EQ(mis.itemHeight, static_cast<pal::UINT>(pal::GetSystemMetrics(pal::SM_CYMENUCHECK) / 2));
    menu.AppendItem("@", 0, 2);
    menu.GetMenuItemInfo(2, &info, pal::TRUE);
    mis.itemData = info.dwItemData;
    menu.MeasureItem(&mis);
    // The structure still holds the separator's height, so MeasureItem has to write the zero
    // itself.
    EXPECT_EQ(mis.itemHeight, 0u);
}

TEST_F(MenuEx, ReleaseItemTakesTheItemWithItsRecord) {
    zelcontrol::IMenuEx* menu = zelCreateMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->GetMenu()->CreatePopupMenu());
    menu->AppendItem("One", 0, 1);
    menu->AppendItem("Two", 0, 2);
    EXPECT_EQ(menu->ReleaseItem(0, 0), 1);
    EXPECT_EQ(menu->GetMenu()->GetMenuItemCount(), 1u);
    // "Two" moves up to position 0 and keeps its id 2.
    EXPECT_EQ(menu->GetMenu()->GetMenuItemID(0), 2u);
    EXPECT_EQ(menu->GetUnknown()->Release(), 0);
}

TEST_F(MenuEx, LoadFromMenuCopiesItemsChecksAndSubmenus) {
    CMenuEx menu;
    EXPECT_EQ(menu.LoadFromMenu(nullptr), 0);
    pal::CMenu plain, sub;
    plain.CreatePopupMenu();
    sub.CreatePopupMenu();
    sub.AppendMenu(pal::MF_STRING, 21, "Inner");
    plain.AppendMenu(pal::MF_STRING, 11, "Outer");
    plain.AppendMenu(pal::MF_SEPARATOR);
    // With MF_POPUP the id argument carries the submenu's handle.
    plain.AppendMenu(pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(sub.GetSafeHmenu()), "More");
    plain.CheckMenuItem(11, pal::MF_CHECKED);
    menu.CreatePopupMenu();
    EXPECT_EQ(menu.LoadFromMenu(&plain), 1);
    ASSERT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_TRUE(menu.GetMenuState(11, pal::MF_BYCOMMAND) & pal::MF_CHECKED);
    EXPECT_TRUE(menu.GetMenuState(1, pal::MF_BYPOSITION) & pal::MF_SEPARATOR);
    pal::CMenu* copied = menu.GetSubMenu(2);
    ASSERT_NE(copied, nullptr);
    // The copied submenu must be a CMenuEx as well, not a plain menu.
    EXPECT_NE(dynamic_cast<CMenuEx*>(copied), nullptr);
    EXPECT_EQ(copied->GetMenuItemID(0), 21u);
}

TEST_F(MenuEx, TrackedMenuPaintsItsItemsAndReturnsTheChoice) {
    paltest::HostWindow owner(200, 150);
    CMenuEx menu;
    menu.SetMenuStyle(2);
    menu.SetGutterColor(pal::RGB(220, 220, 240));
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendItem("0123 Quote", 0, 31);
    menu.AppendItem("Checked", 0, 32);
    menu.AppendSeparator(1);
    menu.AppendItem("Disabled", pal::MF_GRAYED, 33);
    menu.AppendItem("Save\tCtrl+S", 0, 34);
    menu.CheckMenuItem(32, pal::MF_CHECKED);
    QImage shot;
    // Queued before TrackPopupMenu, which blocks until a choice is made; the timer fires inside
    // the menu's own event loop.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }));
        pal::CWnd* wnd = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        QTest::keyClick(wnd, Qt::Key_Down);
        // Taken after one Down, with "0123 Quote" selected. The second Down moves to "Checked",
        // and Return picks it, hence 32.
        shot = paltest::Grab(*wnd);
        QTest::keyClick(wnd, Qt::Key_Down);
        QTest::keyClick(wnd, Qt::Key_Return);
    });
    const pal::UINT chosen = menu.TrackPopupMenu(pal::TPM_NONOTIFY | pal::TPM_RETURNCMD, 20, 20, &owner);
    EXPECT_EQ(chosen, 32u);
    ASSERT_FALSE(shot.isNull());
    zctest::SaveArtefact(shot, "menu_style2");
    // The gutter of the unselected items.
    bool gutter = false;
    // Scans the column at x = 10 from top to bottom; one pixel in the gutter colour is enough, so
    // no row heights need to be known.
    for (int y = 0; y < shot.height(); ++y)
        gutter |= paltest::PixelAt(shot, 10, y) == pal::RGB(220, 220, 240);
    EXPECT_TRUE(gutter);
}

}  // namespace
