// Menus: the item operations, and TrackPopupMenu driven by keys and the mouse with owner-drawn
// items painted by the menu object through its owner window.

#include <QApplication>
#include <QProxyStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pal/controls/menu.h"
#include "pal/message.h"
#include "paltest/guitest.h"

namespace {

using pal::UINT;

TEST(MenuTest, ItemOperationsByPositionAndByCommand) {
    paltest::GuiApp();
    pal::CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    pal::CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(pal::MF_STRING, 21, "Deep");
    menu.AppendMenu(pal::MF_STRING, 10, "Copy\tCtrl+C");
    menu.AppendMenu(pal::MF_SEPARATOR);
    menu.AppendMenu(pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(sub.Detach()), "More");
    menu.InsertMenu(0, pal::MF_BYPOSITION | pal::MF_STRING, 9, "First");
    menu.InsertMenu(10, pal::MF_BYCOMMAND | pal::MF_STRING, 11, "Before copy");

    ASSERT_EQ(menu.GetMenuItemCount(), 5u);
    std::string text;
    menu.GetMenuString(1, text, pal::MF_BYPOSITION);
    EXPECT_EQ(text, "Before copy");
    menu.GetMenuString(10, text, pal::MF_BYCOMMAND);
    EXPECT_EQ(text, "Copy\tCtrl+C");
    char small[5];
    EXPECT_EQ(menu.GetMenuString(10, small, sizeof(small), pal::MF_BYCOMMAND), 4);
    EXPECT_STREQ(small, "Copy");
    EXPECT_EQ(menu.GetMenuItemID(3), 0u);           // separator
    EXPECT_EQ(menu.GetMenuItemID(4), 0xFFFFFFFFu);  // submenu entry
    EXPECT_EQ(menu.GetMenuItemID(9), 0xFFFFFFFFu);  // no such position
    ASSERT_NE(menu.GetSubMenu(4), nullptr);
    const pal::HMENU sub_handle = menu.GetSubMenu(4)->m_hMenu;

    // By command reaches into submenus; the previous state comes back.
    EXPECT_EQ(menu.CheckMenuItem(21, pal::MF_CHECKED), pal::MF_UNCHECKED);
    EXPECT_EQ(menu.CheckMenuItem(21, pal::MF_UNCHECKED), pal::MF_CHECKED);
    menu.CheckMenuItem(10, pal::MF_CHECKED);
    EXPECT_EQ(menu.EnableMenuItem(10, pal::MF_GRAYED), pal::MF_ENABLED);
    EXPECT_EQ(menu.GetMenuState(10, pal::MF_BYCOMMAND), pal::MF_CHECKED | pal::MF_GRAYED);
    EXPECT_EQ(menu.GetMenuState(4, pal::MF_BYPOSITION), pal::MF_POPUP | (1u << 8));
    EXPECT_EQ(menu.GetMenuState(99, pal::MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_EQ(menu.CheckMenuItem(99, pal::MF_CHECKED), 0xFFFFFFFFu);

    pal::MENUITEMINFO info;
    info.fMask = pal::MIIM_ID | pal::MIIM_TYPE | pal::MIIM_DATA;
    char buffer[32];
    info.dwTypeData = buffer;
    info.cch = sizeof(buffer) - 1;
    ASSERT_TRUE(menu.GetMenuItemInfo(0, &info, pal::TRUE));
    EXPECT_EQ(info.wID, 9u);
    EXPECT_STREQ(buffer, "First");
    EXPECT_EQ(info.cch, 5u);

    // An owner-drawn item keeps its data; ModifyMenu replaces the whole item.
    menu.ModifyMenu(9, pal::MF_BYCOMMAND | pal::MF_OWNERDRAW, 19, pal::UINT_PTR{0x1234});
    info = {};
    info.fMask = pal::MIIM_ID | pal::MIIM_TYPE | pal::MIIM_DATA;
    ASSERT_TRUE(menu.GetMenuItemInfo(0, &info, pal::TRUE));
    EXPECT_EQ(info.wID, 19u);
    EXPECT_EQ(info.fType, pal::MFT_OWNERDRAW);
    EXPECT_EQ(info.dwItemData, 0x1234u);

    // RemoveMenu keeps the submenu, DeleteMenu destroys it.
    ASSERT_TRUE(menu.RemoveMenu(4, pal::MF_BYPOSITION));
    EXPECT_TRUE(pal::IsMenu(sub_handle));
    menu.AppendMenu(pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(sub_handle), "More");
    ASSERT_TRUE(menu.DeleteMenu(4, pal::MF_BYPOSITION));
    EXPECT_FALSE(pal::IsMenu(sub_handle));
    EXPECT_FALSE(menu.DeleteMenu(77, pal::MF_BYCOMMAND));

    // The object destroys its menu; a temporary object of a destroyed handle is gone.
    const pal::HMENU handle = menu.m_hMenu;
    EXPECT_EQ(pal::CMenu::FromHandlePermanent(handle), &menu);
    menu.DestroyMenu();
    EXPECT_FALSE(pal::IsMenu(handle));
    EXPECT_EQ(pal::CMenu::FromHandle(handle), nullptr);
}

// A menu whose items are all owner-drawn: each item fills its rectangle with a colour that
// tells its state.
class PaintedMenu : public pal::CMenu {
public:
    static constexpr pal::COLORREF kPlain = pal::RGB(0, 0, 200);
    static constexpr pal::COLORREF kSelected = pal::RGB(200, 0, 0);
    static constexpr pal::COLORREF kGrayed = pal::RGB(90, 90, 90);
    std::vector<UINT> measured;
    std::vector<pal::ULONG_PTR> drawn_data;

    void MeasureItem(pal::MEASUREITEMSTRUCT* mis) override {
        measured.push_back(mis->itemID);
        mis->itemWidth = 80;
        mis->itemHeight = mis->itemData == 0 ? 0 : 20;  // data 0: an invisible item
    }
    void DrawItem(pal::DRAWITEMSTRUCT* dis) override {
        drawn_data.push_back(dis->itemData);
        pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
        ASSERT_NE(dc, nullptr);
        const pal::COLORREF c = (dis->itemState & pal::ODS_SELECTED) ? kSelected
                                : (dis->itemState & pal::ODS_GRAYED) ? kGrayed
                                                                     : kPlain;
        dc->FillSolidRect(&dis->rcItem, c);
    }
};

// Runs `step` from the menu's modal loop once the menu window is up.
void WhenMenuOpen(std::function<void(pal::CWnd&)> step) {
    QTimer::singleShot(0, [step] {
        ASSERT_TRUE(paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }));
        pal::CWnd* wnd = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        ASSERT_NE(wnd, nullptr);
        step(*wnd);
    });
}

TEST(MenuTest, OwnerDrawnItemsArePaintedByTheMenuObjectAndKeysChoose) {
    paltest::GuiApp();
    paltest::HostWindow owner(200, 150);
    PaintedMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(pal::MF_OWNERDRAW, 1, pal::UINT_PTR{0});  // zero height, never seen
    menu.AppendMenu(pal::MF_OWNERDRAW, 30101, pal::UINT_PTR{1});
    menu.AppendMenu(pal::MF_OWNERDRAW | pal::MF_GRAYED, 30102, pal::UINT_PTR{2});
    menu.AppendMenu(pal::MF_OWNERDRAW, 30103, pal::UINT_PTR{3});

    QImage shot;
    WhenMenuOpen([&](pal::CWnd& wnd) {
        QTest::keyClick(&wnd, Qt::Key_Down);  // the first visible item
        shot = paltest::Grab(wnd);
        QTest::keyClick(&wnd, Qt::Key_Down);  // the grayed item can be selected, not chosen
        QTest::keyClick(&wnd, Qt::Key_Return);
        EXPECT_NE(pal::GetTrackedMenuWindow(), 0u);
        QTest::keyClick(&wnd, Qt::Key_Down);
        QTest::keyClick(&wnd, Qt::Key_Return);
    });
    const UINT chosen = menu.TrackPopupMenu(pal::TPM_NONOTIFY | pal::TPM_RETURNCMD, 60, 50, &owner);
    EXPECT_EQ(chosen, 30103u);
    EXPECT_EQ(pal::GetTrackedMenuWindow(), 0u);
    EXPECT_EQ(menu.measured, (std::vector<UINT>{1, 30101, 30102, 30103}));
    ASSERT_FALSE(shot.isNull());
    paltest::SaveScreenshot(shot, "menu_owner_drawn");
    // Items follow each other from the frame down; the zero-height item takes no room.
    const int x = shot.width() / 2;
    EXPECT_EQ(paltest::PixelAt(shot, x, 3 + 10), PaintedMenu::kSelected);
    EXPECT_EQ(paltest::PixelAt(shot, x, 3 + 30), PaintedMenu::kGrayed);
    EXPECT_EQ(paltest::PixelAt(shot, x, 3 + 50), PaintedMenu::kPlain);
    EXPECT_EQ(shot.height(), 3 + 60 + 3);
}

// A style that hides shortcut underlines, as a desktop whose keyboard cues are off does.
class NoKeyboardCues : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == QStyle::SH_UnderlineShortcut) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// The radio type bit stays with an item through a change; the menu's background brush fills its
// face round the items; owner-drawn items are asked to hide their underlines while the keyboard
// cues are off and until a key works the menu.
TEST(MenuTest, RadioItemsBackgroundAndHiddenUnderlines) {
    paltest::GuiApp();
    paltest::HostWindow owner(200, 150);
    PaintedMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(pal::MF_STRING | pal::MF_CHECKED | pal::MFT_RADIOCHECK, 5, "Choice");
    ASSERT_TRUE(pal::ModifyMenu(
        menu, 0, pal::MF_BYPOSITION | pal::MF_OWNERDRAW | pal::MF_CHECKED | pal::MFT_RADIOCHECK, 5,
        pal::UINT_PTR{1}));
    pal::MENUITEMINFO type;
    type.fMask = pal::MIIM_FTYPE;
    ASSERT_TRUE(pal::GetMenuItemInfo(menu, 0, pal::TRUE, &type));
    EXPECT_EQ(type.fType, pal::MF_OWNERDRAW | pal::MFT_RADIOCHECK);

    const pal::COLORREF face = pal::RGB(10, 200, 30);
    pal::CBrush brush(face);
    pal::MENUINFO info;
    info.fMask = pal::MIM_BACKGROUND;
    info.hbrBack = static_cast<pal::HBRUSH>(brush);
    ASSERT_TRUE(pal::SetMenuInfo(menu, &info));
    info.hbrBack = nullptr;
    ASSERT_TRUE(pal::GetMenuInfo(menu, &info));
    EXPECT_EQ(info.hbrBack, static_cast<pal::HBRUSH>(brush));
    EXPECT_FALSE(pal::SetMenuInfo(nullptr, &info));

    for (const bool cues : {true, false}) {
        SCOPED_TRACE(cues ? "keyboard cues on" : "keyboard cues off");
        if (!cues) QApplication::setStyle(new NoKeyboardCues);
        std::vector<pal::UINT> states;
        struct Owner : paltest::HostWindow {
            std::vector<pal::UINT>* states = nullptr;
            pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
                if (message == pal::WM_DRAWITEM)
                    states->push_back(reinterpret_cast<pal::DRAWITEMSTRUCT*>(lParam)->itemState);
                return HostWindow::WindowProc(message, wParam, lParam);
            }
        } drawer;
        drawer.states = &states;
        QImage shot;
        std::size_t before_key = 0;
        WhenMenuOpen([&](pal::CWnd& wnd) {
            shot = paltest::Grab(wnd);
            before_key = states.size();
            QTest::keyClick(&wnd, Qt::Key_Down);
            paltest::Grab(wnd);
            QTest::keyClick(&wnd, Qt::Key_Escape);
        });
        pal::TrackPopupMenu(menu, pal::TPM_RETURNCMD, 60, 50, 0, drawer.m_hWnd);
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(paltest::PixelAt(shot, 1, shot.height() / 2), face);
        EXPECT_EQ(paltest::PixelAt(shot, 2, shot.height() / 2), face);
        ASSERT_GT(before_key, 0u);
        ASSERT_GT(states.size(), before_key);
        EXPECT_EQ((states[before_key - 1] & pal::ODS_NOACCEL) != 0, !cues);
        EXPECT_EQ(states.back() & pal::ODS_NOACCEL, 0u);  // a key shows them
    }
    QApplication::setStyle(QStringLiteral("Fusion"));
}

// A submenu row that its owner draws still shows the menu's arrow at its right end, over the
// owner's painting; a plain row shows none.
TEST(MenuTest, AnOwnerDrawnSubmenuRowShowsTheArrow) {
    paltest::GuiApp();
    paltest::HostWindow owner(200, 150);
    PaintedMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    const pal::HMENU sub = pal::CreatePopupMenu();
    pal::AppendMenu(sub, pal::MF_STRING, 30201, "inner");
    menu.AppendMenu(pal::MF_OWNERDRAW | pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(sub),
                    pal::UINT_PTR{1});
    menu.AppendMenu(pal::MF_OWNERDRAW, 30202, pal::UINT_PTR{2});

    QImage shot;
    WhenMenuOpen([&](pal::CWnd& wnd) {
        shot = paltest::Grab(wnd);
        QTest::keyClick(&wnd, Qt::Key_Escape);
    });
    menu.TrackPopupMenu(pal::TPM_NONOTIFY | pal::TPM_RETURNCMD, 60, 50, &owner);
    ASSERT_FALSE(shot.isNull());
    paltest::SaveScreenshot(shot, "menu_owner_drawn_submenu");
    const auto arrow_in_row = [&](int y) {
        int marked = 0;
        for (int x = shot.width() - 20; x < shot.width() - 3; ++x)
            for (int dy = -3; dy <= 3; ++dy)
                if (paltest::PixelAt(shot, x, y + dy) == pal::GetSysColor(pal::COLOR_MENUTEXT)) ++marked;
        return marked;
    };
    EXPECT_GE(arrow_in_row(3 + 10), 10);  // a small triangle: 7 + 5 + 3 + 1 pixels
    EXPECT_EQ(arrow_in_row(3 + 30), 0);
    EXPECT_EQ(paltest::PixelAt(shot, shot.width() / 2, 3 + 10), PaintedMenu::kPlain);
}

// An owner that logs the notifications a menu sends.
class Owner : public paltest::HostWindow {
public:
    std::vector<UINT> log;
    std::vector<pal::WPARAM> commands;
    std::function<void(pal::HMENU)> fill;  // fills a submenu as it opens
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_ENTERMENULOOP || message == pal::WM_INITMENUPOPUP ||
            message == pal::WM_EXITMENULOOP)
            log.push_back(message);
        if (message == pal::WM_COMMAND) commands.push_back(wParam);
        if (message == pal::WM_INITMENUPOPUP && fill) fill(reinterpret_cast<pal::HMENU>(wParam));
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

TEST(MenuTest, SubmenusOpenByKeyAndMouseAndCommandsArePostedWithoutReturnCmd) {
    paltest::GuiApp();
    Owner owner;
    pal::CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    pal::HMENU sub = pal::CreatePopupMenu();
    pal::AppendMenu(sub, pal::MF_STRING, 201, "Inner one");
    pal::AppendMenu(sub, pal::MF_STRING, 202, "Inner two");
    menu.AppendMenu(pal::MF_STRING, 101, "Outer");
    menu.AppendMenu(pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(sub), "Open");

    // Keyboard: down to the submenu entry, Right opens it with its first item selected.
    WhenMenuOpen([&](pal::CWnd& wnd) {
        QTest::keyClick(&wnd, Qt::Key_Down);
        QTest::keyClick(&wnd, Qt::Key_Down);
        QTest::keyClick(&wnd, Qt::Key_Right);
        pal::CWnd* inner = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        ASSERT_NE(inner, &wnd);
        QTest::keyClick(inner, Qt::Key_Down);
        QTest::keyClick(inner, Qt::Key_Return);
    });
    EXPECT_TRUE(menu.TrackPopupMenu(0, 50, 40, &owner));
    ASSERT_TRUE(paltest::WaitUntil([&] { return !owner.commands.empty(); }));
    EXPECT_EQ(owner.commands, (std::vector<pal::WPARAM>{202}));
    EXPECT_EQ(owner.log, (std::vector<UINT>{pal::WM_ENTERMENULOOP, pal::WM_INITMENUPOPUP,
                                            pal::WM_INITMENUPOPUP, pal::WM_EXITMENULOOP}));

    // Mouse: hovering the entry opens the submenu, a click there chooses.
    WhenMenuOpen([&](pal::CWnd& wnd) {
        paltest::MouseMove(wnd, pal::POINT{20, 3 + 18 + 5});
        ASSERT_TRUE(paltest::WaitUntil([&] { return pal::GetTrackedMenuWindow() != wnd.m_hWnd; }));
        pal::CWnd* inner = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        paltest::MouseMove(*inner, pal::POINT{20, 3 + 5});
        paltest::Click(*inner, pal::POINT{20, 3 + 5});
    });
    EXPECT_EQ(menu.TrackPopupMenu(pal::TPM_RETURNCMD | pal::TPM_NONOTIFY, 50, 40, &owner), 201);

    // Letters marked with '&' choose their item; "&&" is no mark.
    menu.ModifyMenu(0, pal::MF_BYPOSITION | pal::MF_STRING, 101, "Save && &Quit");
    WhenMenuOpen([&](pal::CWnd& wnd) {
        QTest::keyClick(&wnd, Qt::Key_S);  // no item marks S
        EXPECT_NE(pal::GetTrackedMenuWindow(), 0u);
        QTest::keyClick(&wnd, Qt::Key_Q);
    });
    EXPECT_EQ(menu.TrackPopupMenu(pal::TPM_RETURNCMD | pal::TPM_NONOTIFY, 50, 40, &owner), 101);

    // A submenu that is empty until its owner fills it on WM_INITMENUPOPUP opens all the same,
    // by Right, by Return and by the mouse.
    const pal::HMENU lazy = pal::CreatePopupMenu();
    menu.AppendMenu(pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(lazy), "Filled on opening");
    owner.fill = [&](pal::HMENU popup) {
        if (popup == lazy && pal::GetMenuItemCount(lazy) == 0)
            pal::AppendMenu(lazy, pal::MF_STRING, 301, "Late");
    };
    for (const Qt::Key open : {Qt::Key_Right, Qt::Key_Return}) {
        while (pal::GetMenuItemCount(lazy) > 0)
            pal::RemoveMenu(lazy, 0, pal::MF_BYPOSITION);
        WhenMenuOpen([&](pal::CWnd& wnd) {
            QTest::keyClick(&wnd, Qt::Key_End);
            QTest::keyClick(&wnd, open);
            pal::CWnd* inner = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
            ASSERT_NE(inner, &wnd);
            QTest::keyClick(inner, Qt::Key_Return);
        });
        EXPECT_EQ(menu.TrackPopupMenu(pal::TPM_RETURNCMD, 50, 40, &owner), 301) << open;
    }
    while (pal::GetMenuItemCount(lazy) > 0)
        pal::RemoveMenu(lazy, 0, pal::MF_BYPOSITION);
    WhenMenuOpen([&](pal::CWnd& wnd) {
        paltest::MouseMove(wnd, pal::POINT{20, 3 + 18 + 18 + 5});
        ASSERT_TRUE(paltest::WaitUntil([&] { return pal::GetTrackedMenuWindow() != wnd.m_hWnd; }));
        pal::CWnd* inner = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        paltest::MouseMove(*inner, pal::POINT{20, 3 + 5});
        paltest::Click(*inner, pal::POINT{20, 3 + 5});
    });
    EXPECT_EQ(menu.TrackPopupMenu(pal::TPM_RETURNCMD, 50, 40, &owner), 301);
}

TEST(MenuTest, DismissedByOutsideClickEndMenuAndQuit) {
    paltest::GuiApp();
    paltest::HostWindow owner(300, 200);
    pal::CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(pal::MF_STRING, 7, "Only");

    WhenMenuOpen([&](pal::CWnd&) { paltest::Click(owner, pal::POINT{250, 180}); });
    EXPECT_EQ(menu.TrackPopupMenu(pal::TPM_RETURNCMD, 50, 40, &owner), 0);

    WhenMenuOpen([&](pal::CWnd&) { EXPECT_TRUE(pal::EndMenu()); });
    EXPECT_EQ(menu.TrackPopupMenu(pal::TPM_RETURNCMD, 50, 40, &owner), 0);
    EXPECT_FALSE(pal::EndMenu());

    // WM_QUIT ends the menu and reaches the outer loop.
    WhenMenuOpen([&](pal::CWnd&) { pal::PostQuitMessage(5); });
    EXPECT_EQ(menu.TrackPopupMenu(pal::TPM_RETURNCMD, 50, 40, &owner), 0);
    EXPECT_EQ(pal::RunMessageLoop(), 5);

    // Nothing to show, or no owner: nothing is shown.
    pal::CMenu empty;
    empty.CreatePopupMenu();
    EXPECT_EQ(empty.TrackPopupMenu(pal::TPM_RETURNCMD, 50, 40, &owner), 0);
    EXPECT_EQ(menu.TrackPopupMenu(pal::TPM_RETURNCMD, 50, 40, nullptr), 0);
}

}  // namespace
