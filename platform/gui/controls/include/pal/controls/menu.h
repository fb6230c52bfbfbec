#pragma once

// Popup menus: menu handles with their items, the framework's CMenu over them, and
// TrackPopupMenu, which shows a menu in a popup window of class "#32768" and runs a modal
// loop until an item is chosen or the menu is dismissed.
//
// Items are strings, separators, entries that open a submenu, and owner-drawn items. For an
// owner-drawn item the menu sends WM_MEASUREITEM (when the menu opens) and WM_DRAWITEM (at
// each paint) with CtlType ODT_MENU to the owner window given to TrackPopupMenu; the item's
// id (for a submenu entry the submenu's handle) and data travel in the records, and
// DRAWITEMSTRUCT::hwndItem carries the menu's handle. CWnd's default handling of both
// messages hands them to the CMenu object attached to that menu (CMenu::MeasureItem and
// CMenu::DrawItem), so a class derived from CMenu paints its own items. Their DRAWITEMSTRUCT
// carries ODS_NOACCEL while the desktop hides shortcut underlines (its keyboard cues are off) and
// no key has been pressed in the menu: the owner then hides the '&' underlines as well.
//
// The menu window takes the keyboard while it is open: Up and Down move the selection,
// Right and Enter open a submenu, Left closes one, Enter chooses, Esc closes the innermost
// menu. The mouse selects the item under it and chooses on release; a press outside every
// menu window, the application losing activation, EndMenu and WM_QUIT dismiss the menu
// (WM_QUIT is posted again for the outer loop).
//
// Menus belong to the user-interface thread. Texts are CP949 bytes; a '&' marks the next
// character as mnemonic (drawn underlined), "&&" is a plain '&', and a tab separates the text
// from its right-aligned accelerator.

#include <cstdint>
#include <string>

#include "pal/resources.h"
#include "pal/types.h"
#include "pal/wnd_defs.h"
#include "qb/export.h"

namespace pal {

struct HMENU__;
using HMENU = HMENU__*;

// Item flags of AppendMenu, InsertMenu, ModifyMenu and the state queries.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_CHECKED = 0x0008;
// MF_POPUP (0x10) and MF_SEPARATOR (0x800) come with the menu resources (pal/resources.h).
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
// A checked item of a group of choices: its check shows as a dot (a type bit: its owner reads it
// with MIIM_FTYPE).
inline constexpr UINT MFT_RADIOCHECK = 0x0200;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_DEFAULT = 0x1000;

// MENUITEMINFO.
inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_CHECKMARKS = 0x0008;
inline constexpr UINT MIIM_TYPE = 0x0010;
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_FTYPE = 0x0100;
inline constexpr UINT MFT_STRING = MF_STRING;
inline constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
inline constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
inline constexpr UINT MFS_ENABLED = 0x0000;
inline constexpr UINT MFS_GRAYED = 0x0003;
inline constexpr UINT MFS_DISABLED = MFS_GRAYED;
inline constexpr UINT MFS_CHECKED = MF_CHECKED;
inline constexpr UINT MFS_HILITE = MF_HILITE;
inline constexpr UINT MFS_DEFAULT = MF_DEFAULT;

// TrackPopupMenu.
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// Answers to WM_MENUCHAR (in the high word; the low word is the item's position). A menu sends
// WM_MENUCHAR (wParam: the typed character in the low word, MF_POPUP in the high word; lParam:
// the menu) to its owner when a typed character is no mnemonic of its string items, so that an
// owner of owner-drawn items can name the item.
inline constexpr UINT MNC_IGNORE = 0;
inline constexpr UINT MNC_CLOSE = 1;
inline constexpr UINT MNC_EXECUTE = 2;
inline constexpr UINT MNC_SELECT = 3;

// The class name of the popup menu window.
inline constexpr const char* kMenuClassName = "#32768";

struct MENUITEMINFO {
    UINT cbSize = sizeof(MENUITEMINFO);
    UINT fMask = 0;
    UINT fType = 0;   // MFT_
    UINT fState = 0;  // MFS_
    UINT wID = 0;
    HMENU hSubMenu = nullptr;
    void* hbmpChecked = nullptr;    // kept, not drawn
    void* hbmpUnchecked = nullptr;  // kept, not drawn
    ULONG_PTR dwItemData = 0;
    char* dwTypeData = nullptr;  // the text (MIIM_TYPE with MFT_STRING, MIIM_STRING)
    UINT cch = 0;                // the buffer's size in bytes without the NUL; set to the length
};
using LPMENUITEMINFO = MENUITEMINFO*;

// SetMenuInfo / GetMenuInfo: MIM_BACKGROUND is the brush the menu's window is filled with
// around and behind its items (null: the system's menu colour).
inline constexpr UINT MIM_BACKGROUND = 0x00000002;
struct MENUINFO {
    UINT cbSize = sizeof(MENUINFO);
    UINT fMask = 0;
    DWORD dwStyle = 0;  // kept, not used
    UINT cyMax = 0;     // kept, not used
    HBRUSH hbrBack = nullptr;
    DWORD dwContextHelpID = 0;
    ULONG_PTR dwMenuData = 0;
};

// --- handles ---
// The item argument `item` names an item by position (MF_BYPOSITION) or by command id
// (MF_BYCOMMAND, searched through the submenus too). `new_item` of a string item is its text
// (a `const char*` passed as UINT_PTR, as on Windows), of an owner-drawn item its data; the
// id of an MF_POPUP item is the submenu's handle.
QB_EXPORT HMENU CreatePopupMenu();
QB_EXPORT HMENU CreateMenu();
// Destroys the menu and its submenus; FALSE for an unknown handle.
QB_EXPORT BOOL DestroyMenu(HMENU menu);
QB_EXPORT BOOL IsMenu(HMENU menu);
// A popup menu made from a menu resource of the module (Resources::LoadMenu); null when missing.
QB_EXPORT HMENU LoadMenu(HINSTANCE module, UINT id);
QB_EXPORT BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* new_item);
QB_EXPORT BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, UINT_PTR new_item);
QB_EXPORT BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id, const char* new_item);
QB_EXPORT BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id, UINT_PTR new_item);
QB_EXPORT BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id, const char* new_item);
QB_EXPORT BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id, UINT_PTR new_item);
// RemoveMenu keeps a removed item's submenu; DeleteMenu destroys it.
QB_EXPORT BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
QB_EXPORT BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
QB_EXPORT int GetMenuItemCount(HMENU menu);  // -1 for an unknown handle
// The id at a position; 0 for a separator, -1 (0xFFFFFFFF) for a submenu entry or no item.
QB_EXPORT UINT GetMenuItemID(HMENU menu, int position);
QB_EXPORT HMENU GetSubMenu(HMENU menu, int position);
// Both return the previous state (MF_CHECKED / MF_GRAYED | MF_DISABLED bits), -1 when the item
// does not exist.
QB_EXPORT DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
QB_EXPORT BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The item's flags (MF_ bits of type and state; for a submenu entry the submenu's item count
// in the high byte), -1 (0xFFFFFFFF) when the item does not exist.
QB_EXPORT UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the item's text (at most max_count - 1 bytes and a NUL); returns the bytes copied, or
// the text's length with a null buffer. 0 when the item does not exist.
QB_EXPORT int GetMenuString(HMENU menu, UINT item, char* text, int max_count, UINT flags);
QB_EXPORT BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL by_position, MENUITEMINFO* info);
QB_EXPORT BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL by_position, const MENUITEMINFO* info);
// The menu's own record (MIM_BACKGROUND); FALSE for an unknown menu.
QB_EXPORT BOOL SetMenuInfo(HMENU menu, const MENUINFO* info);
QB_EXPORT BOOL GetMenuInfo(HMENU menu, MENUINFO* info);
// Shows the menu at (x, y) (screen coordinates, placed by the TPM_ alignment flags and kept on
// the screen) for the owner window, which gets WM_MEASUREITEM/WM_DRAWITEM for owner-drawn
// items and, without TPM_NONOTIFY, WM_ENTERMENULOOP, WM_INITMENUPOPUP and WM_EXITMENULOOP.
// With TPM_RETURNCMD the chosen id (0 when nothing was chosen) is returned; otherwise a
// chosen id is posted to the owner as WM_COMMAND and the result is TRUE when one was chosen.
// FALSE/0 for an unknown menu, an empty menu, a missing owner or while another menu is open.
QB_EXPORT BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                              const RECT* exclude = nullptr);
// Dismisses the menu being tracked (TrackPopupMenu then returns 0); FALSE when none is open.
QB_EXPORT BOOL EndMenu();
// The window of the innermost menu being shown (a submenu when one is open), 0 when none.
QB_EXPORT HWND GetTrackedMenuWindow();

// The framework's menu object. An object attached to a handle is found by FromHandle; for
// handles without one FromHandle gives a temporary object that lives until the menu is
// destroyed. Destroying the object destroys its menu (Detach first to keep it).
class QB_EXPORT CMenu {
public:
    CMenu() = default;
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }  // NOLINT: implicit as in the framework

    static CMenu* FromHandle(HMENU menu);
    static CMenu* FromHandlePermanent(HMENU menu);

    BOOL CreatePopupMenu() { return Attach(pal::CreatePopupMenu()); }
    BOOL CreateMenu() { return Attach(pal::CreateMenu()); }
    BOOL LoadMenu(UINT id, HINSTANCE module = nullptr);
    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* new_item = nullptr) {
        return pal::AppendMenu(m_hMenu, flags, id, new_item);
    }
    BOOL AppendMenu(UINT flags, UINT_PTR id, UINT_PTR new_item) {
        return pal::AppendMenu(m_hMenu, flags, id, new_item);
    }
    BOOL InsertMenu(UINT item, UINT flags, UINT_PTR id = 0, const char* new_item = nullptr) {
        return pal::InsertMenu(m_hMenu, item, flags, id, new_item);
    }
    BOOL InsertMenu(UINT item, UINT flags, UINT_PTR id, UINT_PTR new_item) {
        return pal::InsertMenu(m_hMenu, item, flags, id, new_item);
    }
    BOOL ModifyMenu(UINT item, UINT flags, UINT_PTR id = 0, const char* new_item = nullptr) {
        return pal::ModifyMenu(m_hMenu, item, flags, id, new_item);
    }
    BOOL ModifyMenu(UINT item, UINT flags, UINT_PTR id, UINT_PTR new_item) {
        return pal::ModifyMenu(m_hMenu, item, flags, id, new_item);
    }
    BOOL RemoveMenu(UINT item, UINT flags) { return pal::RemoveMenu(m_hMenu, item, flags); }
    BOOL DeleteMenu(UINT item, UINT flags) { return pal::DeleteMenu(m_hMenu, item, flags); }
    UINT GetMenuItemCount() const { return static_cast<UINT>(pal::GetMenuItemCount(m_hMenu)); }
    UINT GetMenuItemID(int position) const { return pal::GetMenuItemID(m_hMenu, position); }
    CMenu* GetSubMenu(int position) const { return FromHandle(pal::GetSubMenu(m_hMenu, position)); }
    UINT CheckMenuItem(UINT item, UINT check) { return pal::CheckMenuItem(m_hMenu, item, check); }
    UINT EnableMenuItem(UINT item, UINT enable) {
        return static_cast<UINT>(pal::EnableMenuItem(m_hMenu, item, enable));
    }
    UINT GetMenuState(UINT item, UINT flags) const { return pal::GetMenuState(m_hMenu, item, flags); }
    int GetMenuString(UINT item, char* text, int max_count, UINT flags) const {
        return pal::GetMenuString(m_hMenu, item, text, max_count, flags);
    }
    int GetMenuString(UINT item, std::string& text, UINT flags) const;
    BOOL GetMenuItemInfo(UINT item, MENUITEMINFO* info, BOOL by_position = FALSE) const {
        return pal::GetMenuItemInfo(m_hMenu, item, by_position, info);
    }
    BOOL SetMenuItemInfo(UINT item, const MENUITEMINFO* info, BOOL by_position = FALSE) {
        return pal::SetMenuItemInfo(m_hMenu, item, by_position, info);
    }
    // The chosen id with TPM_RETURNCMD, else TRUE when an item was chosen (TrackPopupMenu above).
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr) const;

    // Owner-drawn items: called through the owner window's WM_DRAWITEM / WM_MEASUREITEM.
    virtual void DrawItem(DRAWITEMSTRUCT* /*dis*/) {}
    virtual void MeasureItem(MEASUREITEMSTRUCT* /*mis*/) {}
};

namespace menu_detail {
// The menu whose owner-drawn item is being measured (set while WM_MEASUREITEM is sent).
QB_EXPORT HMENU MenuBeingMeasured();
}  // namespace menu_detail

}  // namespace pal
