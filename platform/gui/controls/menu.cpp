// Popup menus: the handle table, CMenu, and the menu windows of TrackPopupMenu.

#include "pal/controls/menu.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/wnd.h"

namespace pal {
namespace {

// One entry of a menu. What it shows or does is decided by the bits of `type`; the other fields
// are read according to them. Text keeps its raw form, with the '&' marks and the tab before an
// accelerator, and is taken apart only when measured, drawn or matched.
struct Item {
    UINT type = 0;   // MF_SEPARATOR, MF_OWNERDRAW, MF_POPUP, MF_BITMAP, breaks
    UINT state = 0;  // MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_DEFAULT, MF_HILITE
    // The command sent when the item is chosen. MakeItem sets it to 0 for a separator and to the
    // submenu's handle, cut to a UINT, for an item that opens a submenu.
    UINT id = 0;
    HMENU sub = nullptr;
    ULONG_PTR data = 0;  // owner-drawn items: the caller's data
    std::string text;
};

// The state behind one menu handle. An item's position is its index in `items`, so inserting or
// erasing one shifts the positions of those after it.
struct MenuData {
    bool popup = true;
    std::vector<Item> items;
    HBRUSH back = nullptr;  // MIM_BACKGROUND (not owned)
};

// The flags argument of the menu calls mixes type, state and lookup bits. These two masks sort
// them, and whatever lies outside both, such as MF_BYPOSITION, is not stored in the item.
constexpr UINT kTypeBits =
    MF_SEPARATOR | MF_OWNERDRAW | MF_POPUP | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK | MFT_RADIOCHECK;
constexpr UINT kStateBits = MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_DEFAULT | MF_HILITE;

// Handles are small numbers (they travel in the 32-bit hwndItem of DRAWITEMSTRUCT), never
// handed out twice.
std::uintptr_t g_next_handle = 0x00A00001;
// A handle is live exactly while it has an entry here. The map keeps its nodes in place, so a
// MenuData pointer survives the creation of other menus and dies only when its own entry is
// erased.
std::map<std::uintptr_t, MenuData> g_menus;
// The CMenu objects that own a menu, by handle. The objects themselves are not owned here; Attach
// and Detach keep the entries in step with m_hMenu.
std::map<std::uintptr_t, CMenu*> g_permanent;
// Wrappers made by CMenu::FromHandle for menus without an attached object. They are owned here and
// go when their menu is destroyed.
std::map<std::uintptr_t, std::unique_ptr<CMenu>> g_temporary;
// The menu whose owner-drawn item is being measured, null outside a WM_MEASUREITEM message sent by
// MenuWindow::Measure.
HMENU g_measuring = nullptr;

std::uintptr_t Key(HMENU menu) {
    return reinterpret_cast<std::uintptr_t>(menu);
}

MenuData* Find(HMENU menu) {
    auto it = g_menus.find(Key(menu));
    return it != g_menus.end() ? &it->second : nullptr;
}

// The menu and index of an item named by position or by command (depth first, submenus too).
struct ItemRef {
    // Points to the menu that really holds the item, which may be a submenu of the one searched.
    // The index stands for the item until that menu's list is changed.
    MenuData* menu = nullptr;
    std::size_t index = 0;
    Item& item() const { return menu->items[index]; }
};

// By position only the given menu is looked at; by command its submenus are searched too. The
// depth limit ends the recursion should a menu contain itself.
std::optional<ItemRef> FindItem(HMENU menu, UINT item, UINT flags, int depth = 0) {
    MenuData* data = Find(menu);
    if (data == nullptr || depth > 32) return std::nullopt;
    if (flags & MF_BYPOSITION) {
        if (item >= data->items.size()) return std::nullopt;
        return ItemRef{data, item};
    }
    // The menu's own items are tried before any submenu, so an item here wins over one with the
    // same id further down. Separators and items with submenus never match a command.
    for (std::size_t i = 0; i < data->items.size(); ++i) {
        const Item& it = data->items[i];
        if (!(it.type & MF_POPUP) && !(it.type & MF_SEPARATOR) && it.id == item) return ItemRef{data, i};
    }
    for (std::size_t i = 0; i < data->items.size(); ++i) {
        const Item& it = data->items[i];
        if (it.type & MF_POPUP) {
            if (auto found = FindItem(it.sub, item, flags, depth + 1)) return found;
        }
    }
    return std::nullopt;
}

// Builds an item from the arguments of the append, insert and modify calls without touching any
// menu, so a refusal leaves the menu as it was. It refuses only a submenu handle that is not live.
bool MakeItem(UINT flags, UINT_PTR id, UINT_PTR new_item, Item* out) {
    Item item;
    item.type = flags & kTypeBits;
    item.state = flags & kStateBits;
    if (item.type & MF_POPUP) {
        item.sub = reinterpret_cast<HMENU>(id);
        if (Find(item.sub) == nullptr) return false;
        item.id = static_cast<UINT>(Key(item.sub));
    } else {
        item.id = static_cast<UINT>(id);
    }
    if (item.type & MF_SEPARATOR) {
        item.id = 0;
        if (item.type & MF_OWNERDRAW) item.data = new_item;
    } else if (item.type & MF_OWNERDRAW) {
        // The meaning of new_item depends on the type: for an owner-drawn item it is the caller's
        // value, kept untouched and handed back in the measure and draw messages; for a string
        // item it is a pointer to text, copied here, with null giving an empty text.
        item.data = new_item;
    } else if (!(item.type & MF_BITMAP) && new_item != 0) {
        item.text = reinterpret_cast<const char*>(new_item);
    }
    *out = std::move(item);
    return true;
}

// Ends the wrapper FromHandle may have made for this menu. Pointers obtained from FromHandle are
// dead after this, so they must not be kept beyond the life of the menu.
void DropTemporary(HMENU menu) {
    auto it = g_temporary.find(Key(menu));
    if (it == g_temporary.end()) return;
    std::unique_ptr<CMenu> temp = std::move(it->second);
    g_temporary.erase(it);
    temp->m_hMenu = nullptr;  // a temporary object never destroys its menu
}

// Destroys a menu and, through its items, every submenu below it. A submenu that is already gone
// just yields FALSE, which the recursion ignores.
BOOL DestroyMenuImpl(HMENU menu, int depth) {
    auto it = g_menus.find(Key(menu));
    if (it == g_menus.end() || depth > 32) return FALSE;
    // The submenus are noted first because erasing the entry frees the item list. With the entry
    // erased before the recursion, a menu reached a second time is no longer found and the descent
    // stops there.
    std::vector<HMENU> subs;
    for (const Item& item : it->second.items) {
        if (item.type & MF_POPUP) subs.push_back(item.sub);
    }
    g_menus.erase(it);
    DropTemporary(menu);
    for (HMENU sub : subs)
        DestroyMenuImpl(sub, depth + 1);
    return TRUE;
}

// Shared by the append and insert calls; without a position the item goes to the end. The item is
// built completely before the list is touched.
BOOL AddItem(HMENU menu, std::optional<UINT> position, UINT flags, UINT_PTR id, UINT_PTR new_item) {
    MenuData* data = Find(menu);
    Item item;
    if (data == nullptr || !MakeItem(flags, id, new_item, &item)) return FALSE;
    if (!position) {
        data->items.push_back(std::move(item));
        return TRUE;
    }
    // Before the item named by position or command; past the end (by position) appends.
    if (flags & MF_BYPOSITION) {
        // With three items, position 1 inserts before the second, while position 3 or 10 is cut to
        // 3 and appends.
        const std::size_t at = std::min<std::size_t>(*position, data->items.size());
        data->items.insert(data->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    // The command may be found in a submenu, and the new item then goes into that submenu, in
    // front of the item found. A command found nowhere appends to the menu that was named.
    auto ref = FindItem(menu, *position, MF_BYCOMMAND);
    if (!ref) {
        data->items.push_back(std::move(item));
        return TRUE;
    }
    ref->menu->items.insert(ref->menu->items.begin() + static_cast<std::ptrdiff_t>(ref->index),
                            std::move(item));
    return TRUE;
}

// RemoveMenu and DeleteMenu differ only in destroy_sub: the first leaves a removed submenu alive,
// and its handle is then the caller's to destroy or attach elsewhere; the second destroys it with
// everything below it.
BOOL RemoveItem(HMENU menu, UINT item, UINT flags, bool destroy_sub) {
    auto ref = FindItem(menu, item, flags);
    if (!ref) return FALSE;
    // Read before the erase, after which the index names the following item or none.
    const HMENU sub = (ref->item().type & MF_POPUP) ? ref->item().sub : nullptr;
    ref->menu->items.erase(ref->menu->items.begin() + static_cast<std::ptrdiff_t>(ref->index));
    if (destroy_sub && sub != nullptr) DestroyMenuImpl(sub, 0);
    return TRUE;
}

}  // namespace

// --- handles -----------------------------------------------------------------------------

HMENU CreatePopupMenu() {
    const auto key = g_next_handle++;
    g_menus[key].popup = true;
    return reinterpret_cast<HMENU>(key);
}

HMENU CreateMenu() {
    const auto key = g_next_handle++;
    g_menus[key].popup = false;
    return reinterpret_cast<HMENU>(key);
}

BOOL DestroyMenu(HMENU menu) {
    return DestroyMenuImpl(menu, 0);
}

BOOL IsMenu(HMENU menu) {
    return Find(menu) != nullptr ? TRUE : FALSE;
}

namespace {
// Turns a resource template into live menus. A submenu is filled before it is appended, as
// appending needs a live handle for it. The texts are copied on the way, so the template need not
// outlive the call.
void AppendTemplate(HMENU menu, const std::vector<MenuTemplateItem>& items) {
    for (const MenuTemplateItem& item : items) {
        if (item.flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            AppendTemplate(sub, item.children);
            AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item.text.c_str());
        } else if (item.flags & MF_SEPARATOR) {
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenu(menu, MF_STRING | (item.flags & kStateBits), item.id, item.text.c_str());
        }
    }
}
}  // namespace

// The root is made as a popup menu whatever the template holds, and the caller owns the handle. A
// resource that is not found gives null.
HMENU LoadMenu(HINSTANCE module, UINT id) {
    const auto items = Resources::LoadMenu(Resources::ModuleName(module), id);
    if (!items) return nullptr;
    HMENU menu = CreatePopupMenu();
    AppendTemplate(menu, *items);
    return menu;
}

// The two forms of each call differ in the last argument: this one takes text, the other a plain
// value such as the data of an owner-drawn item. Both end in the same integer, which MakeItem
// reads by the type flags.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* new_item) {
    return AddItem(menu, std::nullopt, flags, id, reinterpret_cast<UINT_PTR>(new_item));
}
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, UINT_PTR new_item) {
    return AddItem(menu, std::nullopt, flags, id, new_item);
}
BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id, const char* new_item) {
    return AddItem(menu, item, flags, id, reinterpret_cast<UINT_PTR>(new_item));
}
BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id, UINT_PTR new_item) {
    return AddItem(menu, item, flags, id, new_item);
}

BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id, const char* new_item) {
    return ModifyMenu(menu, item, flags, id, reinterpret_cast<UINT_PTR>(new_item));
}
// The item is replaced whole, not merged: checked or grayed state, id, data and text all come from
// this call, so a caller who wants to keep the check mark must pass MF_CHECKED again.
BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id, UINT_PTR new_item) {
    auto ref = FindItem(menu, item, flags);
    Item replacement;
    if (!ref || !MakeItem(flags, id, new_item, &replacement)) return FALSE;
    // The old submenu is noted before the item is overwritten and destroyed only if the new item
    // does not use the same one; otherwise the item would be left with a dead handle.
    const HMENU old_sub = (ref->item().type & MF_POPUP) ? ref->item().sub : nullptr;
    ref->item() = std::move(replacement);
    // A replaced submenu is destroyed, as the system does.
    if (old_sub != nullptr && old_sub != ref->item().sub) DestroyMenuImpl(old_sub, 0);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) {
    return RemoveItem(menu, item, flags, false);
}
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
    return RemoveItem(menu, item, flags, true);
}

int GetMenuItemCount(HMENU menu) {
    const MenuData* data = Find(menu);
    return data != nullptr ? static_cast<int>(data->items.size()) : -1;
}

// An item that opens a submenu has no command to report and gives 0xFFFFFFFF, as does a position
// outside the menu. A separator made by MakeItem gives 0.
UINT GetMenuItemID(HMENU menu, int position) {
    const MenuData* data = Find(menu);
    if (data == nullptr || position < 0 || static_cast<std::size_t>(position) >= data->items.size())
        return 0xFFFFFFFF;
    const Item& item = data->items[static_cast<std::size_t>(position)];
    if (item.type & MF_POPUP) return 0xFFFFFFFF;
    return item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    const MenuData* data = Find(menu);
    if (data == nullptr || position < 0 || static_cast<std::size_t>(position) >= data->items.size())
        return nullptr;
    const Item& item = data->items[static_cast<std::size_t>(position)];
    return (item.type & MF_POPUP) ? item.sub : nullptr;
}

// `check` carries both the new state and the way `item` is read (MF_BYPOSITION or by command). The
// former MF_CHECKED bit is returned, so 0xFFFFFFFF can stand for an item that was not found.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    auto ref = FindItem(menu, item, check);
    if (!ref) return 0xFFFFFFFF;
    const DWORD previous = ref->item().state & MF_CHECKED;
    ref->item().state = (ref->item().state & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

// Both bits are replaced together: passing neither enables the item, whichever of the two was set.
// The former bits are returned, and -1 means there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    auto ref = FindItem(menu, item, enable);
    if (!ref) return -1;
    const UINT previous = ref->item().state & (MF_GRAYED | MF_DISABLED);
    ref->item().state =
        (ref->item().state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    auto ref = FindItem(menu, item, flags);
    if (!ref) return 0xFFFFFFFF;
    const Item& it = ref->item();
    UINT state = (it.type & ~MF_POPUP) | it.state;
    // For a submenu the number of its items goes into the bits from 8 up, so three items add 3 <<
    // 8 = 0x300. A submenu handle that is no longer live counts -1 and is raised to 0.
    if (it.type & MF_POPUP) {
        const int count = GetMenuItemCount(it.sub);
        state |= MF_POPUP | (static_cast<UINT>(std::max(count, 0)) << 8);
    }
    return state;
}

// Without a buffer the full length is returned and nothing is written, which CMenu::GetMenuString
// uses to size its string. An item that is not found leaves an empty text and returns 0.
int GetMenuString(HMENU menu, UINT item, char* text, int max_count, UINT flags) {
    auto ref = FindItem(menu, item, flags);
    if (!ref) {
        if (text != nullptr && max_count > 0) text[0] = '\0';
        return 0;
    }
    const std::string& s = ref->item().text;
    if (text == nullptr || max_count <= 0) return static_cast<int>(s.size());
    // One place is kept for the terminator: "Copy" into a buffer of 4 gives "Cop" and returns 3.
    const std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(max_count - 1));
    std::memcpy(text, s.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL by_position, MENUITEMINFO* info) {
    if (info == nullptr) return FALSE;
    auto ref = FindItem(menu, item, by_position ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!ref) return FALSE;
    const Item& it = ref->item();
    // That the item opens a submenu is not part of the reported type; the caller learns it from
    // MIIM_SUBMENU, where a null handle means there is none.
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.type & ~MF_POPUP;
    if (info->fMask & MIIM_STATE) info->fState = it.state;
    if (info->fMask & MIIM_ID) info->wID = it.id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.sub;
    if (info->fMask & MIIM_DATA) info->dwItemData = it.data;
    // MIIM_STRING asks for the text of an item of whatever type, while the older MIIM_TYPE brings
    // it only for items that are drawn from text.
    const bool wants_text =
        (info->fMask & MIIM_STRING) ||
        ((info->fMask & MIIM_TYPE) && !(it.type & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP)));
    if (wants_text) {
        if (info->dwTypeData != nullptr && info->cch > 0) {
            const std::size_t n = std::min<std::size_t>(it.text.size(), info->cch);
            std::memcpy(info->dwTypeData, it.text.data(), n);
            info->dwTypeData[n] = '\0';
            info->cch = static_cast<UINT>(n);
        } else {
            info->cch = static_cast<UINT>(it.text.size());
        }
    }
    return TRUE;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL by_position, const MENUITEMINFO* info) {
    if (info == nullptr) return FALSE;
    auto ref = FindItem(menu, item, by_position ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!ref) return FALSE;
    Item& it = ref->item();
    // The MF_POPUP bit is kept as it was, whatever fType says, because it must agree with `sub`.
    // Only the MIIM_SUBMENU branch below changes the two, and it changes them together.
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) it.type = (it.type & MF_POPUP) | (info->fType & ~MF_POPUP);
    if (info->fMask & MIIM_STATE) it.state = info->fState & kStateBits;
    if (info->fMask & MIIM_ID) it.id = info->wID;
    if (info->fMask & MIIM_SUBMENU) {
        // A null handle is allowed and turns the item back into a plain one; a handle that names
        // no live menu is refused.
        if (info->hSubMenu != nullptr && Find(info->hSubMenu) == nullptr) return FALSE;
        it.sub = info->hSubMenu;
        it.type = info->hSubMenu != nullptr ? (it.type | MF_POPUP) : (it.type & ~MF_POPUP);
    }
    if (info->fMask & MIIM_DATA) it.data = info->dwItemData;
    const bool sets_text = (info->fMask & MIIM_STRING) ||
                           ((info->fMask & MIIM_TYPE) && !(info->fType & (MF_SEPARATOR | MF_OWNERDRAW)));
    if (sets_text) it.text = info->dwTypeData != nullptr ? info->dwTypeData : "";
    return TRUE;
}

BOOL SetMenuInfo(HMENU menu, const MENUINFO* info) {
    MenuData* data = Find(menu);
    if (data == nullptr || info == nullptr) return FALSE;
    // Only the handle is stored, and OnPaint uses it at each paint, so the brush must stay valid
    // as long as the menu can be shown.
    if (info->fMask & MIM_BACKGROUND) data->back = info->hbrBack;
    return TRUE;
}

BOOL GetMenuInfo(HMENU menu, MENUINFO* info) {
    const MenuData* data = Find(menu);
    if (data == nullptr || info == nullptr) return FALSE;
    if (info->fMask & MIM_BACKGROUND) info->hbrBack = data->back;
    return TRUE;
}

namespace menu_detail {
// Lets the owner's WM_MEASUREITEM handler learn which menu the item belongs to, which the
// message's structure as filled here does not tell. Outside such a message the answer is null.
HMENU MenuBeingMeasured() {
    return g_measuring;
}
}  // namespace menu_detail

// --- CMenu ---------------------------------------------------------------------------------

CMenu::~CMenu() {
    if (m_hMenu == nullptr) return;
    // Only the object registered for the handle destroys the menu. A temporary wrapper, or an
    // object whose menu was since attached to another CMenu, leaves it alone.
    auto it = g_permanent.find(Key(m_hMenu));
    if (it != g_permanent.end() && it->second == this) DestroyMenu();
}

CMenu* CMenu::FromHandlePermanent(HMENU menu) {
    auto it = g_permanent.find(Key(menu));
    return it != g_permanent.end() ? it->second : nullptr;
}

// An attached object is preferred; otherwise one wrapper is made per menu and returned again on
// later calls. A dead handle gives null and makes no wrapper, so no entry is left behind for it.
CMenu* CMenu::FromHandle(HMENU menu) {
    if (menu == nullptr || Find(menu) == nullptr) return nullptr;
    if (CMenu* permanent = FromHandlePermanent(menu)) return permanent;
    auto& temp = g_temporary[Key(menu)];
    if (!temp) {
        temp = std::make_unique<CMenu>();
        temp->m_hMenu = menu;
    }
    return temp.get();
}

// Takes over the menu: from here on this object's destructor destroys it. An object that already
// has a menu is refused, as its present one would be lost.
BOOL CMenu::Attach(HMENU menu) {
    if (menu == nullptr || m_hMenu != nullptr || Find(menu) == nullptr) return FALSE;
    m_hMenu = menu;
    g_permanent[Key(menu)] = this;
    return TRUE;
}

// Gives the menu back to the caller alive. The entry is removed only if it still names this
// object, since a later Attach of the same menu elsewhere will have replaced it.
HMENU CMenu::Detach() {
    HMENU menu = std::exchange(m_hMenu, nullptr);
    auto it = g_permanent.find(Key(menu));
    if (it != g_permanent.end() && it->second == this) g_permanent.erase(it);
    return menu;
}

// A missing resource gives a null handle, which Attach refuses, so the object stays empty and the
// result is FALSE.
BOOL CMenu::LoadMenu(UINT id, HINSTANCE module) {
    if (m_hMenu != nullptr) return FALSE;
    return Attach(pal::LoadMenu(module, id));
}

BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr) return FALSE;
    // Detach runs first, so the handle has left both this object and the permanent table by the
    // time the menu is destroyed.
    return pal::DestroyMenu(Detach());
}

// Asks for the length first, then fetches into a buffer with one more place for the terminator,
// and cuts that off again: "Copy" takes a buffer of 5 and ends as 4 characters. For an item not
// found the text ends empty.
int CMenu::GetMenuString(UINT item, std::string& text, UINT flags) const {
    const int length = pal::GetMenuString(m_hMenu, item, nullptr, 0, flags);
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    const int n = pal::GetMenuString(m_hMenu, item, text.data(), length + 1, flags);
    text.resize(static_cast<std::size_t>(n));
    return n;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) const {
    return pal::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner != nullptr ? owner->m_hWnd : 0, rect);
}

// --- tracking ------------------------------------------------------------------------------

namespace {

constexpr int kFrame = 3;        // 1-px shadow line and 2 px of menu face around the items
constexpr int kGutter = 22;      // check mark column of string items
constexpr int kArrowSpace = 18;  // right margin, with the submenu arrow
constexpr int kAccelGap = 24;    // between a text and its accelerator
constexpr int kSeparatorHeight = 9;

class Tracker;

// One shown menu level.
class MenuWindow : public CWnd {
public:
    MenuWindow(Tracker* tracker, HMENU menu, int level) : tracker_(tracker), menu_(menu), level_(level) {}
    ~MenuWindow() override { DestroyWindow(); }

    HMENU menu() const { return menu_; }
    int hot() const { return hot_; }
    // What a submenu opens from, in screen coordinates: its parent menu's window and the item,
    // and whether the parent itself lies left of its own opener.
    struct Opener {
        QRect menu;
        QRect item;
        bool leftward = false;
    };
    // Measures the items and shows the window: a menu of its own at `anchor` by the TPM_
    // alignment flags, a submenu beside its opener.
    bool Open(QPoint anchor, UINT flags, const Opener* opener = nullptr);
    void SetHot(int index);
    void MoveHot(int step);
    int ItemAt(QPoint client) const;
    // One rectangle per item as counted by Measure, in client coordinates and in item order, so an
    // index here is also the item's position.
    const std::vector<QRect>& rects() const { return rects_; }
    bool leftward() const { return leftward_; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;

private:
    void Measure();
    void DrawStringItem(CDC& dc, const Item& item, const QRect& rc, bool hot);
    static void DrawSubmenuArrow(CDC& dc, const QRect& q, COLORREF colour);

    Tracker* tracker_;
    HMENU menu_;
    int level_;
    // The selected item, or -1 for none. It may be a disabled item, which can be selected but not
    // chosen.
    int hot_ = -1;
    std::vector<QRect> rects_;
    QSize size_;
    bool leftward_ = false;  // a submenu shown left of its parent
};

// One run of a popup menu, from the first window to the result. It owns the windows of the open
// levels, filters the application's events while the menu is up and runs the modal loop. Choosing
// and cancelling both go through Finish, which records the result and ends the loop in Run.
class Tracker : public QObject {
public:
    Tracker(HWND owner, UINT flags) : owner_(owner), flags_(flags) {}
    ~Tracker() override;

    UINT Run(HMENU menu, int x, int y);
    void Choose(const Item& item);
    void Cancel() { Finish(0); }
    // Opens the submenu of the item at `index` of level `level` (closing deeper levels).
    void OpenSubmenu(int level, int index, bool select_first);
    // Closes the levels after `level`.
    void CloseAfter(int level);
    void Key(int level, UINT vk);
    // A letter typed in the menu: the one item it marks ('&') is chosen (a submenu opens);
    // with several such items the selection moves to the next one.
    void Mnemonic(int level, char c);
    HWND owner() const { return owner_; }
    bool notify() const { return !(flags_ & TPM_NONOTIFY); }
    // Whether the items hide their '&' underlines: while the desktop hides shortcut underlines
    // (its keyboard cues are off) and no key has worked the menu yet.
    bool HideAccelerators() const;
    // A key was pressed in the menu: the underlines show from now on.
    void KeyboardUsed();
    MenuWindow* innermost() const { return levels_.empty() ? nullptr : levels_.back().get(); }
    int depth() const { return static_cast<int>(levels_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Finish(UINT result);
    bool IsMenuWidget(QObject* object) const;

    HWND owner_;
    UINT flags_;
    UINT result_ = 0;
    // Once set, the result is fixed, the event filter lets everything pass and no further submenu
    // opens.
    bool finished_ = false;
    bool keyboard_used_ = false;
    // The root window's handle, with which the modal loop is run and ended; 0 until Run has shown
    // that window.
    HWND loop_hwnd_ = 0;
    // The open menus from the root (index 0) to the innermost; each one was opened from an item of
    // the one before it.
    std::vector<std::unique_ptr<MenuWindow>> levels_;
};

// The menu now being tracked, if any. It points to a local object of TrackPopupMenu and must be
// cleared before that goes out of scope.
Tracker* g_tracker = nullptr;

HFONT MenuFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The text before the first tab and the accelerator after it.
std::pair<std::string, std::string> SplitTab(const std::string& text) {
    // "Open\tCtrl+O" gives "Open" and "Ctrl+O"; only the first tab splits, and a text without one
    // has an empty accelerator.
    const auto tab = text.find('\t');
    if (tab == std::string::npos) return {text, {}};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

// The pointer leads into the menu's own list. Messages sent to the owner may change that list, so
// callers that go on after such a message copy the item or look it up again.
const Item* ItemOf(HMENU menu, int index) {
    MenuData* data = Find(menu);
    if (data == nullptr || index < 0 || static_cast<std::size_t>(index) >= data->items.size()) return nullptr;
    return &data->items[static_cast<std::size_t>(index)];
}

bool Selectable(const Item& item) {
    return !(item.type & MF_SEPARATOR);
}
bool Enabled(const Item& item) {
    return !(item.state & (MF_GRAYED | MF_DISABLED));
}

// Works out the rectangle of each item and the size of the window, before that window exists. All
// items get the width of the widest, so that the selection bar and the mouse cover the full row.
void MenuWindow::Measure() {
    rects_.clear();
    MenuData* data = Find(menu_);
    const std::size_t count = data != nullptr ? data->items.size() : 0;
    CClientDC dc(nullptr);
    dc.SelectObject(static_cast<HGDIOBJ>(MenuFont()));
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const int text_height = std::max(static_cast<int>(tm.tmHeight) + 6, 18);
    std::vector<int> heights(count, 0);
    int width = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Copy what is needed: the owner may change the menu while it measures.
        const Item item = Find(menu_)->items[i];
        if (item.type & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT mis;
            mis.CtlType = ODT_MENU;
            mis.itemID = item.id;
            mis.itemData = item.data;
            // The former value is put back afterwards rather than null, so that a measurement
            // begun inside the owner's handler does not spoil the outer one.
            const HMENU previous = std::exchange(g_measuring, menu_);
            pal::SendMessage(tracker_->owner(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            g_measuring = previous;
            heights[i] = static_cast<int>(mis.itemHeight);
            width = std::max(width, static_cast<int>(mis.itemWidth));
        } else if (item.type & MF_SEPARATOR) {
            heights[i] = kSeparatorHeight;
        } else {
            const auto [main, accel] = SplitTab(item.text);
            // A 60 px text needs 22 + 60 + 18 = 100 px; with a 40 px accelerator, 24 + 40 more
            // make 164.
            int w = kGutter + dc.GetTextExtent(main).cx + kArrowSpace;
            if (!accel.empty()) w += kAccelGap + dc.GetTextExtent(accel).cx;
            heights[i] = text_height;
            width = std::max(width, w);
        }
        // The owner may have destroyed the menu or changed its length while answering, and the
        // next index could then be invalid. Items not reached keep height 0, and MoveHot passes
        // over them.
        if (Find(menu_) == nullptr || Find(menu_)->items.size() != count) break;
    }
    // Items of 18, 9 and 18 px start at 3, 21 and 30 and end at 48; with the lower frame the
    // window is 51 px high.
    int y = kFrame;
    for (std::size_t i = 0; i < count; ++i) {
        rects_.emplace_back(kFrame, y, width, heights[i]);
        y += heights[i];
    }
    size_ = QSize(width + 2 * kFrame, y + kFrame);
}

bool MenuWindow::Open(QPoint anchor, UINT flags, const Opener* opener) {
    Measure();
    // A submenu starts on the parent's right frame line with its first item level with the
    // opener.
    if (opener != nullptr) anchor = QPoint(opener->menu.right(), opener->item.top() - kFrame);
    QRect area(anchor, size_);
    if (opener == nullptr) {
        // With the anchor at x = 500 and a width of 120, right alignment puts the left edge at 380
        // and centring puts it at 440. With neither flag the menu starts at the anchor.
        if (flags & TPM_RIGHTALIGN)
            area.moveLeft(anchor.x() - size_.width());
        else if (flags & TPM_CENTERALIGN)
            area.moveLeft(anchor.x() - size_.width() / 2);
        if (flags & TPM_BOTTOMALIGN)
            area.moveTop(anchor.y() - size_.height());
        else if (flags & TPM_VCENTERALIGN)
            area.moveTop(anchor.y() - size_.height() / 2);
    }
    // A submenu is kept on the screen that holds the item it opens from, not the one under its own
    // corner, which may already lie beyond the edge. A point on no screen falls back to the
    // primary one.
    QScreen* screen = QGuiApplication::screenAt(opener != nullptr ? opener->item.center() : anchor);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect bounds = screen->availableGeometry();
        if (opener == nullptr) {
            // Kept on the screen: flipped to the other side of the point when it does not fit.
            if (area.right() > bounds.right()) area.moveRight(std::min(anchor.x() - 1, bounds.right()));
            // A 200 px high menu asked for at y = 1000 on a screen whose last row is 1079 would
            // end at 1199, so it is turned up to end at 999. The limit by the screen's edge
            // matters when the point itself lies below it.
            if (area.bottom() > bounds.bottom()) area.moveBottom(std::min(anchor.y() - 1, bounds.bottom()));
        } else {
            // Without room on the right a submenu lies left of its parent menu (on the parent's
            // left frame line), never over the item that opened it; a submenu of a menu that lies
            // left of its own parent goes on to the left while there is room, never back over
            // the menus it came from. Without room below it rises until its last item is level
            // with the opener.
            const bool room_left = opener->menu.left() - area.width() + 1 >= bounds.left();
            // For a parent menu starting at x = 900 and a submenu 150 px wide, the submenu would
            // cover 751 to 900, sharing the parent's left frame line; there is room if 751 is not
            // left of the screen.
            if (room_left && (opener->leftward || area.right() > bounds.right())) {
                area.moveRight(opener->menu.left());
                leftward_ = true;
            }
            if (area.bottom() > bounds.bottom())
                area.moveBottom(std::min(opener->item.bottom() + kFrame, bounds.bottom()));
            if (area.right() > bounds.right()) area.moveRight(bounds.right());
        }
        // Left and top are corrected last, so a menu larger than the screen still shows its top
        // left corner and first items.
        if (area.left() < bounds.left()) area.moveLeft(bounds.left());
        if (area.top() < bounds.top()) area.moveTop(bounds.top());
    }
    // Built from the sizes, because a RECT ends one past its last pixel while QRect's right() and
    // bottom() are the last pixel itself.
    const RECT rc{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kMenuClassName, "", WS_POPUP, rc,
                  nullptr, 0))
        return false;
    // A menu is no window of the window manager's (a caption-less pop-up that never takes the
    // activation): placed, stacked and shown at once, above the windows it manages.
    ShowWindow(SW_SHOWNA);
    return true;
}

// Gives -1 for a point on the frame or outside the window.
int MenuWindow::ItemAt(QPoint client) const {
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        if (rects_[i].contains(client)) return static_cast<int>(i);
    }
    return -1;
}

// A separator clears the selection instead of taking it. The window is painted at once, so the new
// selection is on the screen before the caller goes on to open or close submenus.
void MenuWindow::SetHot(int index) {
    const Item* item = ItemOf(menu_, index);
    if (item != nullptr && !Selectable(*item)) index = -1;
    if (index == hot_) return;
    hot_ = index;
    Invalidate(FALSE);
    UpdateWindow();
}

void MenuWindow::MoveHot(int step) {
    const int count = static_cast<int>(rects_.size());
    if (count == 0) return;
    int index = hot_;
    for (int tries = 0; tries < count; ++tries) {
        // Wraps at both ends: of five items, up from 0 gives (0 - 1 + 5) % 5 = 4 and down from 4
        // gives 0. Without a selection, down begins at the first item and up at the last. At most
        // one full round is made, so a menu of separators alone ends the search.
        index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
        const Item* item = ItemOf(menu_, index);
        if (item != nullptr && Selectable(*item) && rects_[static_cast<std::size_t>(index)].height() > 0) {
            SetHot(index);
            return;
        }
    }
}

void MenuWindow::DrawStringItem(CDC& dc, const Item& item, const QRect& q, bool hot) {
    RECT rc{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
    if (item.type & MF_SEPARATOR) {
        // In a separator of 9 px the dark line lies 3 px below the top and the light one 4 px
        // below it, which gives an engraved look.
        const int y = q.top() + q.height() / 2;
        dc.FillSolidRect(rc.left + 1, y - 1, q.width() - 2, 1, GetSysColor(COLOR_3DSHADOW));
        dc.FillSolidRect(rc.left + 1, y, q.width() - 2, 1, GetSysColor(COLOR_3DHIGHLIGHT));
        return;
    }
    // Disabled goes before selected: a selected gray item has the highlight behind it but keeps
    // its gray text.
    const bool enabled = Enabled(item);
    if (hot) dc.FillSolidRect(&rc, GetSysColor(COLOR_HIGHLIGHT));
    const COLORREF text = !enabled ? GetSysColor(COLOR_GRAYTEXT)
                          : hot    ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                   : GetSysColor(COLOR_MENUTEXT);
    dc.SetTextColor(text);
    dc.SetBkMode(TRANSPARENT);
    if (item.state & MF_CHECKED) {
        // A tick in the gutter.
        const int x0 = q.left() + 6, y0 = q.top() + q.height() / 2 - 3;
        for (int i = 0; i < 7; ++i) {
            // The offsets run 0, 1, 2, 1, 0, -1, -2: a short stroke down, then a longer one up,
            // each column three pixels thick.
            const int dy = i < 3 ? i : 4 - i;
            for (int t = 0; t < 3; ++t)
                dc.SetPixel(x0 + i, y0 + dy + t + 1, text);
        }
    }
    const auto [main, accel] = SplitTab(item.text);
    RECT tr{rc.left + kGutter, rc.top, rc.right - kArrowSpace, rc.bottom};
    dc.DrawText(main, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The accelerator is drawn without prefix handling, so an '&' in it appears as a character,
    // whereas in the main text it underlines the letter after it.
    if (!accel.empty()) dc.DrawText(accel, &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (item.type & MF_POPUP) DrawSubmenuArrow(dc, q, text);
}

void MenuWindow::DrawSubmenuArrow(CDC& dc, const QRect& q, COLORREF colour) {
    // A small arrow pointing right.
    const int cx = q.right() - 9, cy = q.top() + q.height() / 2;
    // Four columns of 7, 5, 3 and 1 pixels, each starting one pixel lower, narrow to a point on
    // the right.
    for (int i = 0; i < 4; ++i)
        dc.FillSolidRect(cx + i, cy - 3 + i, 1, 7 - 2 * i, colour);
}

void MenuWindow::OnPaint() {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    // The whole client is filled here on each paint; OnEraseBkgnd does nothing, so the background
    // is not drawn twice and does not flicker.
    const MenuData* own = Find(menu_);
    if (own != nullptr && own->back != nullptr)
        dc.FillRect(&client, own->back);
    else
        dc.FillSolidRect(&client, GetSysColor(COLOR_MENU));
    dc.Draw3dRect(&client, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW));
    CFont* font = CFont::FromHandle(MenuFont());
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        const Item* found = ItemOf(menu_, static_cast<int>(i));
        // The rectangles date from Measure. If the menu has since become shorter or was destroyed,
        // painting stops at the first item that is gone.
        if (found == nullptr) break;
        // A copy, because the owner's WM_DRAWITEM handler may change the menu and the item is
        // still needed for the arrow afterwards.
        const Item item = *found;
        const QRect& q = rects_[i];
        const bool hot = static_cast<int>(i) == hot_;
        if (item.type & MF_OWNERDRAW) {
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_MENU;
            dis.itemID = item.id;
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (hot ? ODS_SELECTED : 0) | ((item.state & MF_GRAYED) ? ODS_GRAYED : 0) |
                            ((item.state & MF_DISABLED) ? ODS_DISABLED : 0) |
                            ((item.state & MF_CHECKED) ? ODS_CHECKED : 0) |
                            (tracker_->HideAccelerators() ? ODS_NOACCEL : 0);
            // For a menu item this field carries the menu's handle instead of a window's, which is
            // why the handles must fit in 32 bits.
            dis.hwndItem = static_cast<HWND>(Key(menu_));
            dis.hDC = dc.m_hDC;
            dis.rcItem = RECT{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
            dis.itemData = item.data;
            // Whatever font, colours or clipping the owner selects is undone after its item, so
            // the following items and the arrow start from the same state.
            const int saved = dc.SaveDC();
            pal::SendMessage(tracker_->owner(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            dc.RestoreDC(saved);
            // The owner draws the item; the arrow of a submenu is the menu's own, drawn over it.
            if (item.type & MF_POPUP)
                DrawSubmenuArrow(dc, q,
                                 !Enabled(item) ? GetSysColor(COLOR_GRAYTEXT)
                                 : hot          ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                : GetSysColor(COLOR_MENUTEXT));
        } else {
            CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
            DrawStringItem(dc, item, q, hot);
            if (old != nullptr) dc.SelectObject(old);
        }
    }
}

void MenuWindow::OnMouseMove(UINT /*flags*/, CPoint point) {
    const int index = ItemAt(QPoint(point.x, point.y));
    // Leaving the items keeps the selection, so the opener stays marked while the pointer is in
    // its submenu. Moves within the selected item do nothing, so its submenu is not opened again
    // and again.
    if (index < 0 || index == hot_) return;
    SetHot(index);
    // Looked up only after SetHot, whose immediate paint can send WM_DRAWITEM to the owner.
    const Item* item = ItemOf(menu_, index);
    if (item != nullptr && (item->type & MF_POPUP) && Enabled(*item))
        tracker_->OpenSubmenu(level_, index, false);
    else
        tracker_->CloseAfter(level_);
}

void MenuWindow::OnLButtonUp(UINT /*flags*/, CPoint point) {
    const int index = ItemAt(QPoint(point.x, point.y));
    const Item* item = ItemOf(menu_, index);
    // A release on a separator, a disabled item or the frame is ignored and leaves the menu open.
    if (item == nullptr || !Selectable(*item) || !Enabled(*item)) return;
    if (item->type & MF_POPUP) {
        tracker_->OpenSubmenu(level_, index, true);
        return;
    }
    tracker_->Choose(*item);
}

void MenuWindow::OnRButtonUp(UINT flags, CPoint point) {
    OnLButtonUp(flags, point);
}

void MenuWindow::OnKeyDown(UINT ch, UINT /*repeat*/, UINT /*flags*/) {
    tracker_->Key(level_, ch);
}

bool Tracker::HideAccelerators() const {
    if (keyboard_used_) return false;
    QStyle* style = QApplication::style();
    return style != nullptr && style->styleHint(QStyle::SH_UnderlineShortcut) == 0;
}

void Tracker::KeyboardUsed() {
    if (keyboard_used_) return;
    // Asked before the flag is set, since the answer depends on it. The levels are painted again
    // only if the underlines really come into view.
    const bool were_hidden = HideAccelerators();
    keyboard_used_ = true;
    if (were_hidden)
        for (const auto& level : levels_)
            level->Invalidate(FALSE);
}

Tracker::~Tracker() {
    qApp->removeEventFilter(this);
    // Levels go from the innermost out.
    while (!levels_.empty())
        levels_.pop_back();
}

// Climbs through the parents, so a widget inside a menu window counts as part of the menu.
bool Tracker::IsMenuWidget(QObject* object) const {
    for (auto* w = qobject_cast<QWidget*>(object); w != nullptr; w = w->parentWidget()) {
        for (const auto& level : levels_) {
            if (level.get() == w) return true;
        }
    }
    return false;
}

// An application filter: it sees objects of the toolkit's private classes too, whose dynamic type
// the undefined-behaviour sanitizer cannot check (see the hooks' filter).
__attribute__((no_sanitize("vptr"))) bool Tracker::eventFilter(QObject* watched, QEvent* event) {
    if (finished_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A press outside the menu ends it and is swallowed, so the same click does not also
            // act on the widget below. Qt offers the event to window objects before their widgets;
            // those are let through and the decision falls at the widget.
            if (!IsMenuWidget(watched) && watched->isWidgetType()) {
                Cancel();
                return true;
            }
            return false;
        case QEvent::KeyPress:
            // The menu windows are shown without activation, so keys go to whatever widget has the
            // focus. They are caught here on their way and handed to the innermost level.
            if (!watched->isWidgetType()) return false;
            if (MenuWindow* menu = innermost()) {
                const auto* key = static_cast<QKeyEvent*>(event);
                UINT vk = 0;
                switch (key->key()) {
                    case Qt::Key_Up:
                        vk = VK_UP;
                        break;
                    case Qt::Key_Down:
                        vk = VK_DOWN;
                        break;
                    case Qt::Key_Left:
                        vk = VK_LEFT;
                        break;
                    case Qt::Key_Right:
                        vk = VK_RIGHT;
                        break;
                    case Qt::Key_Return:
                    case Qt::Key_Enter:
                        vk = VK_RETURN;
                        break;
                    case Qt::Key_Escape:
                        vk = VK_ESCAPE;
                        break;
                    case Qt::Key_Home:
                        vk = VK_HOME;
                        break;
                    case Qt::Key_End:
                        vk = VK_END;
                        break;
                    default:
                        break;
                }
                // Navigation keys are handled as such; any other key counts only if it gives a
                // single ASCII character. It is made lower case because MnemonicOf returns lower
                // case, so Shift+S also finds "&Save".
                if (vk != 0)
                    Key(depth() - 1, vk);
                else if (key->text().size() == 1 && key->text()[0].unicode() < 0x80)
                    Mnemonic(depth() - 1, static_cast<char>(key->text()[0].toLower().unicode()));
                (void)menu;
            }
            return true;  // the menu has the keyboard
        case QEvent::KeyRelease:
            // Releases are swallowed like the presses, or the focused widget would see a key go up
            // that it never saw go down.
            return watched->isWidgetType();
        case QEvent::ApplicationDeactivate:
            Cancel();
            return false;
        case QEvent::Show:
            // Another window that takes the activation (a box the owner opens meanwhile, say on
            // the window manager's close) ends the menu, so that the box has the keys and clicks.
            if (watched->isWidgetType()) {
                const auto* widget = static_cast<QWidget*>(watched);
                const Qt::WindowType type = widget->windowType();
                if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
                    !widget->testAttribute(Qt::WA_ShowWithoutActivating) && !IsMenuWidget(watched))
                    Cancel();
            }
            return false;
        default:
            return false;
    }
}

void Tracker::Key(int level, UINT vk) {
    KeyboardUsed();
    if (level < 0 || level >= depth()) return;
    // A key acts on the level it is addressed to, so anything open beyond that is closed first.
    // The event filter names the innermost level, where there is nothing to close.
    CloseAfter(level);
    MenuWindow* menu = levels_[static_cast<std::size_t>(level)].get();
    switch (vk) {
        case VK_UP:
            menu->MoveHot(-1);
            break;
        case VK_DOWN:
            menu->MoveHot(1);
            break;
        case VK_HOME:
            // Clearing the selection makes MoveHot start from the end of the list, so Home lands
            // on the first selectable item and skips a leading separator. End does the same from
            // the other side.
            menu->SetHot(-1);
            menu->MoveHot(1);
            break;
        case VK_END:
            menu->SetHot(-1);
            menu->MoveHot(-1);
            break;
        case VK_LEFT:
        case VK_ESCAPE:
            // In a submenu both keys close just that level, and its window is destroyed here, so
            // `menu` must not be used afterwards. At the root, Escape ends the menu and Left does
            // nothing.
            if (level > 0)
                CloseAfter(level - 1);
            else if (vk == VK_ESCAPE)
                Cancel();
            break;
        case VK_RIGHT:
        case VK_RETURN: {
            const Item* item = ItemOf(menu->menu(), menu->hot());
            // With nothing selected or a disabled item selected, Right and Return do nothing.
            // Right opens submenus only, while Return also chooses a plain item.
            if (item == nullptr || !Enabled(*item)) break;
            if (item->type & MF_POPUP)
                OpenSubmenu(level, menu->hot(), true);
            else if (vk == VK_RETURN)
                Choose(*item);
            break;
        }
        default:
            break;
    }
}

namespace {
char MnemonicOf(const std::string& text) {
    // A doubled '&' is a literal one and marks nothing: "Save && E&xit" gives 'x'. An '&' at the
    // very end has no letter after it and is not looked at. Without a mark the result is 0, which
    // Mnemonic never searches for.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const char c = text[i + 1];
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return '\0';
}
}  // namespace

void Tracker::Mnemonic(int level, char c) {
    KeyboardUsed();
    if (level < 0 || level >= depth() || c == '\0') return;
    CloseAfter(level);
    MenuWindow* menu = levels_[static_cast<std::size_t>(level)].get();
    const int count = GetMenuItemCount(menu->menu());
    std::vector<int> matches;
    for (int i = 0; i < count; ++i) {
        const Item* item = ItemOf(menu->menu(), i);
        if (item != nullptr && !(item->type & (MF_OWNERDRAW | MF_SEPARATOR)) && Enabled(*item) &&
            MnemonicOf(item->text) == c)
            matches.push_back(i);
    }
    if (matches.empty()) {
        // The owner may know the item (owner-drawn items keep no text here).
        const LRESULT answer =
            SendMessage(owner_, WM_MENUCHAR, MAKEWPARAM(static_cast<unsigned char>(c), MF_POPUP),
                        reinterpret_cast<LPARAM>(menu->menu()));
        // The owner answers WM_MENUCHAR with the item's position in the low word and what to do
        // with it in the high word.
        const int index = LOWORD(static_cast<DWORD>(answer));
        const UINT action = HIWORD(static_cast<DWORD>(answer));
        // The owner's handler may have ended the menu or closed this level, in which case `menu`
        // is not to be used; this is checked before it is touched again.
        if ((action != MNC_EXECUTE && action != MNC_SELECT) || finished_ || depth() <= level) return;
        const Item* item = ItemOf(menu->menu(), index);
        if (item == nullptr || (item->type & MF_SEPARATOR) || !Enabled(*item)) return;
        menu->SetHot(index);
        if (action == MNC_SELECT) return;
        if (item->type & MF_POPUP)
            OpenSubmenu(level, index, true);
        else
            Choose(*item);
        return;
    }
    if (matches.size() > 1) {
        // The matches are in ascending order, so the first one above the selection is next: with
        // 1, 4 and 6 matching, 4 leads to 6, and 6 wraps to 1. Nothing is chosen; that takes
        // Return.
        auto next = std::upper_bound(matches.begin(), matches.end(), menu->hot());
        menu->SetHot(next != matches.end() ? *next : matches.front());
        return;
    }
    menu->SetHot(matches.front());
    const Item* item = ItemOf(menu->menu(), matches.front());
    if (item->type & MF_POPUP)
        OpenSubmenu(level, matches.front(), true);
    else
        Choose(*item);
}

// Destroys the windows beyond `level`, innermost first: with three levels open, level 0 leaves
// just the root. Pointers to the closed windows are dead afterwards.
void Tracker::CloseAfter(int level) {
    while (depth() > level + 1)
        levels_.pop_back();
}

void Tracker::OpenSubmenu(int level, int index, bool select_first) {
    if (level < 0 || level >= depth()) return;
    MenuWindow* parent = levels_[static_cast<std::size_t>(level)].get();
    const Item* item = ItemOf(parent->menu(), index);
    // An empty submenu still opens: its owner may fill it on WM_INITMENUPOPUP.
    if (item == nullptr || !(item->type & MF_POPUP) || !IsMenu(item->sub)) {
        CloseAfter(level);
        return;
    }
    // Copied out before the owner is told, as its WM_INITMENUPOPUP handler may rebuild the
    // parent's items.
    const HMENU sub = item->sub;
    // The submenu is already open, for instance by hovering before the click. It is kept, and the
    // owner is not asked to fill it a second time; a click or key only moves the selection into
    // it.
    if (depth() > level + 1 && levels_[static_cast<std::size_t>(level) + 1]->menu() == sub) {
        if (select_first) levels_.back()->MoveHot(1);
        return;
    }
    CloseAfter(level);
    if (notify()) SendMessage(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(index, 0));
    // The handler may have ended the menu or left the submenu empty; either way no window is
    // opened.
    if (finished_ || GetMenuItemCount(sub) <= 0) return;
    const QRect& rc = parent->rects()[static_cast<std::size_t>(index)];
    const MenuWindow::Opener opener{QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()),
                                    QRect(parent->mapToGlobal(rc.topLeft()), rc.size()), parent->leftward()};
    auto window = std::make_unique<MenuWindow>(this, sub, level + 1);
    if (!window->Open(QPoint(), TPM_LEFTALIGN, &opener)) return;
    // Added only once it is shown; a window that could not be opened is destroyed on the early
    // return and never becomes a level.
    levels_.push_back(std::move(window));
    if (select_first) levels_.back()->MoveHot(1);
}

void Tracker::Choose(const Item& item) {
    // The id is the whole result, so an item with id 0 ends the menu just as a cancel does.
    Finish(item.id);
}

void Tracker::Finish(UINT result) {
    // The first result counts. Hiding the windows or ending the loop may bring further events that
    // cancel, and those must not overwrite a choice already made.
    if (finished_) return;
    finished_ = true;
    result_ = result;
    // Off the screen at once: a loop begun inside the menu's own (a box opened meanwhile) runs
    // on before the menu's loop can end.
    for (const auto& level : levels_)
        level->ShowWindow(SW_HIDE);
    // The windows are only hidden here and are destroyed in Run, because this is often called from
    // within one of their own mouse handlers. Without a loop yet, Run sees finished_ and does not
    // start one.
    if (loop_hwnd_ != 0) EndModalLoop(loop_hwnd_, 1);
}

// Shows the root menu, waits in a modal loop until Finish ends it and returns the chosen id, or 0
// for none. The windows are gone by the time it returns.
UINT Tracker::Run(HMENU menu, int x, int y) {
    auto root = std::make_unique<MenuWindow>(this, menu, 0);
    if (!root->Open(QPoint(x, y), flags_)) return 0;
    levels_.push_back(std::move(root));
    loop_hwnd_ = levels_.front()->m_hWnd;
    qApp->installEventFilter(this);
    if (!finished_ && RunModalLoop(loop_hwnd_) == kModalLoopQuit) result_ = 0;  // WM_QUIT
    // The loop can also end without Finish, as on WM_QUIT, so the flag is set here before the
    // filter and the windows are taken down.
    finished_ = true;
    qApp->removeEventFilter(this);
    while (!levels_.empty())
        levels_.pop_back();
    return result_;
}

}  // namespace

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/, HWND owner,
                    const RECT* /*exclude*/) {
    // One menu at a time: a second call while one is tracked, perhaps from the owner's own
    // handler, fails. An empty root menu fails as well, before the owner hears of it, unlike a
    // submenu, which the owner may fill when it opens.
    if (g_tracker != nullptr || GetMenuItemCount(menu) <= 0 || CWnd::FromHandle(owner) == nullptr)
        return FALSE;
    Tracker tracker(owner, flags);
    g_tracker = &tracker;
    const bool notify = !(flags & TPM_NONOTIFY);
    if (notify) {
        SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    }
    UINT result = 0;
    // Checked again because the owner's handler may have destroyed or emptied the menu in answer
    // to the messages above.
    if (IsMenu(menu) && GetMenuItemCount(menu) > 0) result = tracker.Run(menu, x, y);
    // Cleared before WM_EXITMENULOOP is sent, so the owner may open another menu from that
    // handler.
    g_tracker = nullptr;
    if (notify && IsWindow(owner)) SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    // With TPM_RETURNCMD the caller receives the id itself, 0 for none, and no WM_COMMAND is
    // posted.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(result);
    // Posted rather than sent, so the command runs only after this call has returned to its
    // caller. The owner is checked because it may have been destroyed while the menu was up.
    if (result != 0 && IsWindow(owner)) PostMessage(owner, WM_COMMAND, result, 0);
    return result != 0 ? TRUE : FALSE;
}

// Only asks the menu to end, with nothing chosen: TrackPopupMenu returns once its loop has
// unwound. FALSE means no menu is being tracked.
BOOL EndMenu() {
    if (g_tracker == nullptr) return FALSE;
    g_tracker->Cancel();
    return TRUE;
}

HWND GetTrackedMenuWindow() {
    if (g_tracker == nullptr) return 0;
    // The deepest open level is the one that takes the keys. There is none yet while the owner is
    // handling the messages sent before the root menu is shown, and the result is then 0.
    MenuWindow* menu = g_tracker->innermost();
    return menu != nullptr ? menu->m_hWnd : 0;
}

}  // namespace pal
