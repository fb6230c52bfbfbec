// The owner-drawn frame menus (conversion, measuring, painting, menu keys) and the caption's
// hover state and tooltip.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "main_frame.h"
#include "menu_draw.h"
#include "pal/dc.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "pim_app.h"
#include "qbtest.h"
#include "screen_menus.h"
#include "zeldrawing/resource.h"
#include "zodori.h"

namespace {

using namespace qbmain;

// An owner window that hands its menu messages to the owner-drawn menus, as the frame does.
class MenuOwner : public paltest::HostWindow {
public:
    COwnerDrawMenus menus;
    int menu_chars = 0;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        switch (message) {
            case pal::WM_INITMENUPOPUP:
                menus.Convert(reinterpret_cast<pal::HMENU>(wParam));
                return 0;
            case pal::WM_MEASUREITEM:
                if (!menus.Draws(pal::menu_detail::MenuBeingMeasured())) break;
                COwnerDrawMenus::Measure(reinterpret_cast<pal::MEASUREITEMSTRUCT*>(lParam));
                return pal::TRUE;
            case pal::WM_DRAWITEM: {
                const auto* dis = reinterpret_cast<const pal::DRAWITEMSTRUCT*>(lParam);
                if (!menus.Draws(reinterpret_cast<pal::HMENU>(static_cast<std::uintptr_t>(dis->hwndItem))))
                    break;
                menus.Draw(dis);
                return pal::TRUE;
            }
            case pal::WM_MENUCHAR:
                ++menu_chars;
                return menus.MenuChar(static_cast<char>(pal::LOWORD(wParam)),
                                      reinterpret_cast<pal::HMENU>(static_cast<std::uintptr_t>(lParam)));
            default:
                break;
        }
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
};

TEST(OwnerDrawMenus, HeightsMnemonicsAndTheMeasuredSize) {
    // Item height: text height + 6 when text height + 2 passes 16, else 20; separators half + 2.
    struct Case {
        int text, item, separator;
    } cases[] = {{10, 20, 7}, {14, 20, 9}, {15, 21, 9}, {20, 26, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(COwnerDrawMenus::Heights(c.text), std::make_pair(c.item, c.separator)) << c.text;
    EXPECT_EQ(MenuMnemonic("Screen Lock (&L)"), 'l');
    EXPECT_EQ(MenuMnemonic("Save && &Quit"), 'q');
    EXPECT_EQ(MenuMnemonic("Plain"), '\0');
    EXPECT_EQ(MenuLabel("Print\tCtrl+P"), "Print");

    pal::MEASUREITEMSTRUCT mis;
    mis.itemData = PackMenuItemData(116, 30, 21);
    COwnerDrawMenus::Measure(&mis);
    EXPECT_EQ(mis.itemHeight, 21u);
    EXPECT_EQ(mis.itemWidth, 116u + 30u + 48u);
    mis.itemData = PackMenuItemData(80, 0, 0);  // no height: a menu-bar item
    COwnerDrawMenus::Measure(&mis);
    EXPECT_EQ(mis.itemWidth, 84u);
}

TEST(OwnerDrawMenus, TheFrameMenuIsConvertedPaintedAndAnsweredByItsLetters) {
    paltest::GuiApp();
    MenuOwner owner;
    owner.menus.LoadResources([](int) { return std::make_pair(false, false); });
    const pal::HMENU frame = BuildFrameMenu();
    const pal::HMENU setup = pal::GetSubMenu(frame, 0);
    ASSERT_NE(setup, nullptr);

    owner.menus.Convert(setup);
    const int count = pal::GetMenuItemCount(setup);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(pal::GetMenuState(setup, static_cast<pal::UINT>(i), pal::MF_BYPOSITION) & pal::MF_OWNERDRAW,
                  0u)
            << i;
    EXPECT_EQ(owner.menus.TextOf(setup, 0), "Preferences(&E)");
    char text[8] = {};
    EXPECT_EQ(pal::GetMenuString(setup, 0, text, sizeof text, pal::MF_BYPOSITION), 0);  // the menu keeps none
    // Every item carries the same widths; a separator only its height.
    pal::MENUITEMINFO first, separator;
    first.fMask = separator.fMask = pal::MIIM_DATA;
    pal::GetMenuItemInfo(setup, 0, pal::TRUE, &first);
    pal::GetMenuItemInfo(setup, 1, pal::TRUE, &separator);
    EXPECT_GT(first.dwItemData >> 16, 16u);
    EXPECT_LT(separator.dwItemData, 256u);
    // The conversion happens once; the texts stay.
    owner.menus.Convert(setup);
    EXPECT_EQ(owner.menus.TextOf(setup, 0), "Preferences(&E)");

    // Opened: painted with the icon column and the menu colours; 'l' chooses "Screen Lock (&L)".
    QImage shot;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }));
        pal::CWnd* wnd = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        ASSERT_NE(wnd, nullptr);
        shot = paltest::Grab(*wnd);
        QTest::keyClick(wnd, Qt::Key_L);
    });
    const pal::UINT chosen = pal::TrackPopupMenu(setup, pal::TPM_RETURNCMD, 60, 50, 0, owner.m_hWnd);
    EXPECT_EQ(chosen, 7308u);
    EXPECT_EQ(owner.menu_chars, 1);
    ASSERT_FALSE(shot.isNull());
    paltest::SaveScreenshot(shot, "qbmain_owner_drawn_menu");
    EXPECT_EQ(paltest::PixelAt(shot, 10, 12), pal::COLORREF(0xCDC3B9));                // the icon column
    EXPECT_EQ(paltest::PixelAt(shot, shot.width() - 6, 4), pal::COLORREF(0xF5F3F1));   // the item
    EXPECT_EQ(paltest::PixelAt(shot, 1, shot.height() / 2), pal::COLORREF(0xF5F3F1));  // the menu's face
    // A letter no item has answers nothing.
    EXPECT_EQ(owner.menus.MenuChar('z', setup), 0);
    EXPECT_EQ(owner.menus.MenuChar('E', setup), 0x20000);

    // The top of the frame menu: its entries open submenus of many items, and each keeps its
    // label and item widths (no submenu's size passes for a separator or an owner-drawn mark).
    owner.menus.Convert(frame);
    for (int i = 0; i < pal::GetMenuItemCount(frame); ++i) {
        pal::MENUITEMINFO entry;
        entry.fMask = pal::MIIM_DATA | pal::MIIM_FTYPE;
        pal::GetMenuItemInfo(frame, static_cast<pal::UINT>(i), pal::TRUE, &entry);
        EXPECT_EQ(entry.fType & (pal::MF_OWNERDRAW | pal::MF_SEPARATOR), pal::MF_OWNERDRAW) << i;
        EXPECT_GT(entry.dwItemData >> 16, 16u) << i;
    }
    EXPECT_EQ(owner.menus.TextOf(frame, 0), "Setup");
    EXPECT_EQ(owner.menus.TextOf(frame, 1), "View");

    pal::DestroyMenu(frame);
    // Texts of menus that are gone are dropped at the next conversion.
    const pal::HMENU other = pal::CreatePopupMenu();
    pal::AppendMenu(other, pal::MF_STRING, 5, "&Other");
    owner.menus.Convert(other);
    EXPECT_EQ(owner.menus.TextOf(setup, 0), "");
    EXPECT_EQ(owner.menus.TextOf(other, 0), "&Other");
    pal::DestroyMenu(other);
}

// The menus are converted again when they open with new plain items (a menu filled anew at
// each opening), but a menu whose items another object already owner-draws (its records in the
// item data) is left to it: neither converted nor drawn here.
TEST(OwnerDrawMenus, OwnMenusAreConvertedAgainAndAnotherObjectsMenuIsLeftAlone) {
    paltest::GuiApp();
    COwnerDrawMenus menus;
    const pal::HMENU own = pal::CreatePopupMenu();
    pal::AppendMenu(own, pal::MF_STRING, 1, "&First");
    menus.Convert(own);
    EXPECT_TRUE(menus.Draws(own));
    pal::AppendMenu(own, pal::MF_STRING, 2, "&Second");
    menus.Convert(own);
    EXPECT_NE(pal::GetMenuState(own, 1, pal::MF_BYPOSITION) & pal::MF_OWNERDRAW, 0u);
    EXPECT_EQ(menus.TextOf(own, 1), "&Second");
    pal::MENUITEMINFO packed;
    packed.fMask = pal::MIIM_DATA;
    pal::GetMenuItemInfo(own, 1, pal::TRUE, &packed);
    EXPECT_GT(packed.dwItemData >> 16, 16u);  // the widths of the menu

    const pal::HMENU other = pal::CreatePopupMenu();
    pal::AppendMenu(other, pal::MF_OWNERDRAW, 3, pal::UINT_PTR{0});
    pal::AppendMenu(other, pal::MF_STRING, 4, "Plain");
    pal::MENUITEMINFO record;
    record.fMask = pal::MIIM_DATA;
    record.dwItemData = 0x5A5A5A50;
    pal::SetMenuItemInfo(other, 0, pal::TRUE, &record);
    menus.Convert(other);
    EXPECT_FALSE(menus.Draws(other));
    pal::MENUITEMINFO kept;
    kept.fMask = pal::MIIM_DATA;
    pal::GetMenuItemInfo(other, 0, pal::TRUE, &kept);
    EXPECT_EQ(kept.dwItemData, pal::ULONG_PTR{0x5A5A5A50});
    EXPECT_EQ(pal::GetMenuState(other, 1, pal::MF_BYPOSITION) & pal::MF_OWNERDRAW, 0u);
    pal::DestroyMenu(own);
    pal::DestroyMenu(other);
}

// An item of a converted menu drawn as the menu asks for it, on a picture of its own.
QImage DrawnItem(COwnerDrawMenus& menus, pal::HMENU menu, int position, pal::UINT state) {
    pal::MENUITEMINFO info;
    info.fMask = pal::MIIM_DATA | pal::MIIM_ID;
    EXPECT_TRUE(pal::GetMenuItemInfo(menu, static_cast<pal::UINT>(position), pal::TRUE, &info));
    paltest::ImageDC dc(200, 22);
    pal::DRAWITEMSTRUCT dis;
    dis.CtlType = pal::ODT_MENU;
    dis.itemID = info.wID;
    dis.itemAction = pal::ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = static_cast<pal::HWND>(reinterpret_cast<std::uintptr_t>(menu));
    dis.hDC = dc.m_hDC;
    dis.rcItem = {0, 0, 200, 22};
    dis.itemData = info.dwItemData;
    menus.Draw(&dis);
    return dc.Image();
}

// A checked choice of a group shows a radio dot, a plain checked item icon 27; the menu's own
// background is the items' colour; the '&' underlines go when the menu asks for it.
TEST(OwnerDrawMenus, ChecksRadioDotsTheBackgroundAndHiddenUnderlines) {
    paltest::GuiApp();
    COwnerDrawMenus menus;
    menus.LoadResources([](int) { return std::make_pair(false, false); });
    const pal::HMENU menu = pal::CreatePopupMenu();
    pal::AppendMenu(menu, pal::MF_STRING | pal::MF_CHECKED | pal::MFT_RADIOCHECK, 1, "Choice");
    pal::AppendMenu(menu, pal::MF_STRING | pal::MF_CHECKED, 8503, "Useing Time Capsule");
    pal::AppendMenu(menu, pal::MF_STRING, 7308, "Screen Lock (&L)");
    pal::AppendMenu(menu, pal::MF_STRING, 7309, "Screen Lock (L)");
    menus.Convert(menu);

    constexpr pal::COLORREF kColumn = 0xCDC3B9;
    const QRect column(4, 3, 16, 16);
    const QImage radio = DrawnItem(menus, menu, 0, pal::ODS_CHECKED);
    EXPECT_EQ(paltest::PixelAt(radio, 12, 11), pal::COLORREF(0xFFFFFF));  // the dot's white inside
    EXPECT_EQ(paltest::PixelAt(radio, 12, 7), pal::GetSysColor(pal::COLOR_MENUTEXT));
    const QImage check = DrawnItem(menus, menu, 1, pal::ODS_CHECKED);
    QImage icon(200, 22, QImage::Format_RGB32);
    {
        pal::CDC dc;
        ASSERT_TRUE(dc.AttachImage(&icon));
        dc.FillSolidRect(0, 0, 200, 22, kColumn);
        const pal::HICON icon27 = pal::LoadIcon(GetResourceInstance(), 27);
        ASSERT_NE(icon27, nullptr);
        dc.DrawIconEx(4, 3, icon27, 16, 16);
        pal::DestroyIcon(icon27);
    }
    EXPECT_TRUE(check.copy(column) == icon.copy(column).convertToFormat(check.format()));
    EXPECT_FALSE(radio.copy(column) == check.copy(column));

    pal::MENUINFO info;
    info.fMask = pal::MIM_BACKGROUND;
    ASSERT_TRUE(pal::GetMenuInfo(menu, &info));
    ASSERT_NE(info.hbrBack, nullptr);
    pal::LOGBRUSH lb{};
    ASSERT_GT(pal::GetObject(info.hbrBack, sizeof lb, &lb), 0);
    EXPECT_EQ(lb.lbColor, pal::COLORREF(0xF5F3F1));

    // Asked to hide them, "(&L)" reads as "(L)"; otherwise its L is underlined.
    const QImage hidden = DrawnItem(menus, menu, 2, pal::ODS_NOACCEL);
    EXPECT_TRUE(hidden == DrawnItem(menus, menu, 3, 0));
    EXPECT_FALSE(DrawnItem(menus, menu, 2, 0) == hidden);
    pal::DestroyMenu(menu);
}

TEST(CaptionHover, TheCloseButtonHoversShowsItsTipAndPressesOnlyWhenReleasedOnIt) {
    paltest::GuiApp();
    const std::string folder = qbtest::MakeTempSubdir("hover");
    std::filesystem::create_directories(folder + "/User");
    zodori::SetProgramFolder(folder);
    {
        CPimApp app("");
        // After the program's own hook: subscriptions without a PC server fail with a message.
        const pal::MessageBoxHook previous = pal::SetMessageBoxHook(
            [](pal::HWND, std::string_view, std::string_view, pal::UINT) { return pal::IDOK; });
        CMainFrame frame(&app);
        frame.m_bTransferSettings = false;
        ASSERT_TRUE(frame.LoadFrame());
        frame.InitialPlacement();
        frame.ShowWindow(pal::SW_SHOW);
        ASSERT_TRUE(paltest::ShowAndExpose(frame));
        pal::RECT rc;
        frame.GetWindowRect(&rc);
        const pal::CPoint over(rc.right - 20, rc.top + 12);
        ASSERT_EQ(frame.SendMessage(pal::WM_NCHITTEST, 0, pal::MAKELPARAM(over.x, over.y)), pal::HTCLOSE);

        frame.SendMessage(pal::WM_NCMOUSEMOVE, pal::HTCLOSE, pal::MAKELPARAM(over.x, over.y));
        EXPECT_EQ(frame.CloseButtonState(), 1);
        std::string tip;
        frame.CaptionTooltip().GetText(tip, &frame);
        EXPECT_EQ(tip, "Close");
        const QImage hovered = paltest::Grab(frame);
        paltest::SaveScreenshot(hovered, "qbmain_caption_close_hover");
        const int w = rc.right - rc.left;
        EXPECT_EQ(paltest::PixelAt(hovered, w - 38, 7), pal::RGB(0xE8, 0x11, 0x23));

        // Moving to the caption elsewhere ends the hover and the tip.
        frame.SendMessage(pal::WM_NCMOUSEMOVE, pal::HTCAPTION, pal::MAKELPARAM(rc.left + 100, rc.top + 12));
        EXPECT_EQ(frame.CloseButtonState(), 0);
        frame.CaptionTooltip().GetText(tip, &frame);
        EXPECT_EQ(tip, "");

        // Pressed, then released elsewhere: nothing closes.
        frame.SendMessage(pal::WM_NCLBUTTONDOWN, pal::HTCLOSE, pal::MAKELPARAM(over.x, over.y));
        EXPECT_EQ(frame.CloseButtonState(), 2);
        EXPECT_EQ(paltest::PixelAt(paltest::Grab(frame), w - 38, 7), pal::RGB(26, 131, 57));
        frame.SendMessage(pal::WM_NCLBUTTONUP, pal::HTCAPTION, pal::MAKELPARAM(rc.left + 100, rc.top + 12));
        EXPECT_EQ(frame.CloseButtonState(), 0);
        pal::SetMessageBoxHook(previous);
    }
    zodori::SetProgramFolder("");
}

// A greyed screen takes the command id of the next enabled one: each item of the opened pop-up
// still shows its own screen once it is owner-drawn, kept and drawn by the item itself.
TEST(ScreenMenus, AGreyedScreenAndTheNextEnabledOneKeepTheirOwnLabels) {
    paltest::GuiApp();
    const std::vector<TitleEntry> table = {{'{', 0, "Market", ""},
                                           {'#', 4242, "", ""},  // no access: greyed
                                           {'#', 4343, "", ""},  // no access: greyed
                                           {'#', 9999, "", ""},  // enabled, the same command id
                                           {'}', 0, "", ""}};
    const ScreenLookup lookup = [](int screen, ScreenInfo& info) {
        if (screen == 4242) info = {"Closed screen", 0, false};
        if (screen == 4343) info = {"Other closed", 0, false};
        if (screen == 9999) info = {"Quotes", 15, false};
        return screen == 4242 || screen == 4343 || screen == 9999;
    };
    CScreenMenus menus;
    menus.Build(table, lookup);
    const pal::HMENU frame = BuildFrameMenu();
    menus.Attach(frame);
    const pal::HMENU popup = pal::GetSubMenu(frame, 1);
    ASSERT_NE(popup, nullptr);
    COwnerDrawMenus draw;
    draw.LoadResources([](int) { return std::make_pair(false, false); });
    // Twice: the pop-up is filled at every opening and emptied when it closes.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(menus.FillPopup(popup));
        ASSERT_EQ(pal::GetMenuItemCount(popup), 3);
        ASSERT_EQ(pal::GetMenuItemID(popup, 0), pal::GetMenuItemID(popup, 2));  // one command id
        draw.Convert(popup);
        struct Case {
            int position;
            const char* label;
        };
        std::vector<QImage> drawn;
        for (const Case& c :
             {Case{0, "4242 Closed screen"}, Case{1, "4343 Other closed"}, Case{2, "9999 Quotes"}}) {
            EXPECT_EQ(draw.TextOf(popup, c.position), c.label) << "item " << c.position;
            // Drawn alike but for the label: the item finds its own text.
            pal::MENUITEMINFO info;
            info.fMask = pal::MIIM_DATA;
            ASSERT_TRUE(pal::GetMenuItemInfo(popup, static_cast<pal::UINT>(c.position), pal::TRUE, &info));
            QImage image(300, 24, QImage::Format_RGB32);
            pal::CDC dc;
            ASSERT_TRUE(dc.AttachImage(&image));
            pal::DRAWITEMSTRUCT dis;
            dis.CtlType = pal::ODT_MENU;
            dis.itemID = pal::GetMenuItemID(popup, c.position);
            dis.itemAction = pal::ODA_DRAWENTIRE;
            dis.itemState = 0;
            dis.hwndItem = static_cast<pal::HWND>(reinterpret_cast<std::uintptr_t>(popup));
            dis.hDC = dc.m_hDC;
            dis.rcItem = pal::RECT{0, 0, 300, 24};
            dis.itemData = info.dwItemData;
            draw.Draw(&dis);
            drawn.push_back(image);
        }
        for (auto [a, b] : {std::pair{0, 2}, {1, 2}, {0, 1}})
            EXPECT_TRUE(drawn[a] != drawn[b]) << "items " << a << " and " << b << " are drawn alike";
        menus.EmptyPopup(popup);
    }
    menus.Remove(frame);
    pal::DestroyMenu(frame);
}

}  // namespace
