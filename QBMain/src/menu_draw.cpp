// The owner-drawn look of the frame's pop-up menus.

#include "menu_draw.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "controls.h"
#include "pal/dc.h"
#include "pal/resources.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"

namespace qbmain {

namespace {

// Turns the items of a pop-up menu into owner-drawn ones and then answers the menu's size, paint
// and key requests. Convert has to run first: it keeps the texts in maps and writes sizes, and for
// command items also a key, into the item data. Measure reads only those sizes, while Draw goes
// from the key or the sub-menu handle back to the kept text. MenuChar reaches the same texts by
// position. Convert measures with the font that Draw paints with, so the packed widths fit the
// painted labels.
constexpr int kIconColumn = 24;
// COLORREF values hold blue in the high byte and red in the low one: 0xCDC3B9 is red B9, green C3,
// blue CD.
constexpr pal::COLORREF kIconBack = 0xCDC3B9;
constexpr pal::COLORREF kMenuBack = 0xF5F3F1;
constexpr pal::COLORREF kSelectedBack = 0xAC8258;
constexpr pal::COLORREF kText = 0x31302D;
constexpr pal::COLORREF kDisabledText = 0x777777;
constexpr pal::COLORREF kSeparator = 0xC9C5C0;
constexpr pal::COLORREF kWhite = 0xFFFFFF;
// The order matters, since Draw picks by index: 0 for the first screen flag alone, 1 for the
// second alone, 2 for both, 3 for a plain check mark.
constexpr pal::UINT kIconIds[4] = {229, 230, 231, 27};

pal::CFont* MenuFont() {
    // The result may be null; both callers then keep the font already in their DC.
    return zelGetCFont(4);
}

// The label without its first '&' (the measured form).
std::string WithoutFirstAmpersand(std::string label) {
    // Only one '&' goes, so "A && B" is measured as "A & B", the way it is painted.
    if (const auto at = label.find('&'); at != std::string::npos) label.erase(at, 1);
    return label;
}

// The screen number a label begins with ("1000 Start page"): its first blank at 4 or 5.
int LeadingScreenNumber(const std::string& label) {
    // "1000 Start page" has its blank at 4 and gives 1000; "12 Lines" has it at 2 and gives 0. A
    // label without a blank gives npos and so 0 as well.
    const auto blank = label.find(' ');
    if (blank != 4 && blank != 5) return 0;
    for (std::size_t i = 0; i < blank; ++i)
        if (!std::isdigit(static_cast<unsigned char>(label[i]))) return 0;
    return std::atoi(label.substr(0, blank).c_str());
}

// The type and state bits of an item. GetMenuState puts a submenu's item count in the high
// byte, where it would pass for MF_OWNERDRAW or MF_SEPARATOR; the item record has them apart.
pal::UINT ItemFlags(pal::HMENU menu, int position) {
    pal::MENUITEMINFO info;
    info.fMask = pal::MIIM_FTYPE | pal::MIIM_STATE;
    if (!pal::GetMenuItemInfo(menu, static_cast<pal::UINT>(position), pal::TRUE, &info)) return 0;
    return info.fType | info.fState;
}

// A converted command item carries its key above the 32 bits of packed widths and height.
static_assert(sizeof(pal::ULONG_PTR) >= 8, "the item key needs the upper half of the item data");
constexpr int kKeyShift = 32;
// Masks the low half of the item data. Key 5 with sizes 0x00742815 is stored as
// 0x0000000500742815; shifting right by 32 gives back 5, and this mask gives back the sizes.
constexpr pal::ULONG_PTR kPackedBits = 0xFFFFFFFF;

pal::ULONG_PTR ItemData(pal::HMENU menu, int position) {
    pal::MENUITEMINFO info;
    info.fMask = pal::MIIM_DATA;
    if (!pal::GetMenuItemInfo(menu, static_cast<pal::UINT>(position), pal::TRUE, &info)) return 0;
    return info.dwItemData;
}

void SetItemData(pal::HMENU menu, int position, pal::ULONG_PTR data) {
    pal::MENUITEMINFO info;
    // Only the data field is named in the mask, so the item's type, state and id stay as they are.
    info.fMask = pal::MIIM_DATA;
    info.dwItemData = data;
    pal::SetMenuItemInfo(menu, static_cast<pal::UINT>(position), pal::TRUE, &info);
}

// The position of a converted command item by the key in its item data, -1 when none.
int PositionOfKey(pal::HMENU menu, pal::ULONG_PTR key) {
    // Must be asked for a key other than 0: separators, sub-menu entries and unkeyed items have 0
    // in the upper half and would match it.
    const int count = pal::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if ((ItemData(menu, i) >> kKeyShift) == key) return i;
    return -1;
}

// The default, position -1, means not found; callers test the position before they use it.
struct ItemAt {
    int position = -1;
    pal::UINT state = 0;
};

// The position of a drawn sub-menu entry in its menu, by its sub-menu handle.
ItemAt FindItem(pal::HMENU menu, pal::UINT id) {
    const int count = pal::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const pal::HMENU sub = pal::GetSubMenu(menu, i);
        // A sub-menu entry is known to the draw message by its handle cut to 32 bits, so the
        // handle is cut the same way here before the comparison. An id of 0 never matches.
        const pal::UINT item_id = sub != nullptr
                                      ? static_cast<pal::UINT>(reinterpret_cast<std::uintptr_t>(sub))
                                      : pal::GetMenuItemID(menu, i);
        if (item_id == id && id != 0) return {i, ItemFlags(menu, i)};
    }
    return {};
}

}  // namespace

std::string MenuLabel(const std::string& text) {
    // Without a tab, find gives npos and substr returns the whole text. "Open\tCtrl+O" gives
    // "Open".
    return text.substr(0, text.find('\t'));
}

char MenuMnemonic(const std::string& text) {
    // Stops one short of the end, so a trailing '&' has no letter to read. A doubled '&' is
    // skipped as a pair: "A && &B" gives 'b'.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return '\0';
}

COwnerDrawMenus::COwnerDrawMenus() = default;

COwnerDrawMenus::~COwnerDrawMenus() {
    ReleaseResources();
}

void COwnerDrawMenus::LoadResources(ScreenFlags flags) {
    // The flag query is replaced at every call, even when the icons are already loaded.
    flags_ = std::move(flags);
    if (loaded_) return;
    loaded_ = true;
    for (int i = 0; i < 4; ++i)
        icons_[i] = pal::LoadIcon(GetResourceInstance(), kIconIds[i]);
}

void COwnerDrawMenus::ReleaseResources() {
    for (pal::HICON& icon : icons_) {
        if (icon != nullptr) pal::DestroyIcon(icon);
        // Nulling each handle lets the destructor call this again after an explicit release
        // without destroying an icon twice.
        icon = nullptr;
    }
    loaded_ = false;
    by_item_.clear();
    by_submenu_.clear();
}

std::pair<int, int> COwnerDrawMenus::Heights(int text_height) {
    // A text height of 14 gives 20 and 9, since 16 is not above 16; a height of 15 gives 21 and 9.
    // Both must stay under 256, as the packed height has 8 bits.
    return {text_height + 2 > 16 ? text_height + 6 : 20, text_height / 2 + 2};
}

void COwnerDrawMenus::DropStaleTexts() {
    // Entries go once their menu handle is dead. Sub-menu texts are judged by the sub-menu's own
    // handle, not by that of the menu holding it.
    std::erase_if(by_item_, [](const auto& entry) { return !pal::IsMenu(entry.first.first); });
    std::erase_if(by_submenu_, [](const auto& entry) { return !pal::IsMenu(entry.first); });
    std::erase_if(converted_, [](pal::HMENU menu) { return !pal::IsMenu(menu); });
}

std::string COwnerDrawMenus::TextOf(pal::HMENU menu, int position) const {
    if (const pal::HMENU sub = pal::GetSubMenu(menu, position)) {
        const auto it = by_submenu_.find(sub);
        return it != by_submenu_.end() ? it->second.text : std::string();
    }
    // A separator has key 0 and so gives an empty text, which adds no width and matches no typed
    // letter.
    return TextOfKey(menu, ItemData(menu, position) >> kKeyShift);
}

std::string COwnerDrawMenus::TextOfKey(pal::HMENU menu, pal::ULONG_PTR key) const {
    if (key == 0) return {};
    const auto it = by_item_.find({menu, key});
    return it != by_item_.end() ? it->second : std::string();
}

void COwnerDrawMenus::Convert(pal::HMENU menu) {
    if (!pal::IsMenu(menu)) return;
    DropStaleTexts();
    const int count = pal::GetMenuItemCount(menu);
    // In a menu not yet taken, one owner-drawn item is enough to leave the whole menu alone,
    // because its item data belongs to someone else. A menu taken earlier may mix converted items
    // with newly added plain ones, so it passes.
    if (!converted_.contains(menu))
        for (int i = 0; i < count; ++i)
            if (ItemFlags(menu, i) & pal::MF_OWNERDRAW) return;
    converted_.insert(menu);
    // Texts of items that left the menu (a screen pop-up is emptied when it closes) go.
    std::set<pal::ULONG_PTR> keys;
    // Collected before new keys are given out. Plain items may add 0 to the set, which is harmless
    // because no text is stored under key 0.
    for (int i = 0; i < count; ++i)
        keys.insert(ItemData(menu, i) >> kKeyShift);
    std::erase_if(by_item_, [&](const auto& entry) {
        return entry.first.first == menu && !keys.contains(entry.first.second);
    });
    pal::CClientDC dc(nullptr);
    if (pal::CFont* font = MenuFont()) dc.SelectObject(font);
    pal::TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const auto [item_height, separator_height] = Heights(static_cast<int>(tm.tmHeight));

    for (int i = 0; i < count; ++i) {
        const pal::UINT state = ItemFlags(menu, i);
        // Items converted at an earlier opening keep their key and text; they are only measured
        // and packed again below.
        if (state & pal::MF_OWNERDRAW) continue;
        // ModifyMenu sets the whole state anew, so check, grey, separator and radio bits are
        // carried over or they would be lost.
        const pal::UINT keep = state & (pal::MF_CHECKED | pal::MF_GRAYED | pal::MF_DISABLED |
                                        pal::MF_SEPARATOR | pal::MFT_RADIOCHECK);
        if (const pal::HMENU sub = pal::GetSubMenu(menu, i)) {
            char text[256] = {};
            // The text is read before ModifyMenu makes the item owner-drawn, as the menu keeps
            // none afterwards. The buffer holds at most 255 characters and the end mark.
            pal::GetMenuString(menu, static_cast<pal::UINT>(i), text, sizeof text, pal::MF_BYPOSITION);
            by_submenu_[sub] = {menu, text};
            pal::ModifyMenu(menu, static_cast<pal::UINT>(i),
                            pal::MF_BYPOSITION | pal::MF_OWNERDRAW | pal::MF_POPUP | keep,
                            reinterpret_cast<pal::UINT_PTR>(sub), pal::UINT_PTR{0});
        } else if (state & pal::MF_SEPARATOR) {
            pal::ModifyMenu(menu, static_cast<pal::UINT>(i), pal::MF_BYPOSITION | pal::MF_OWNERDRAW | keep, 0,
                            pal::UINT_PTR{0});
        } else {
            char text[256] = {};
            pal::GetMenuString(menu, static_cast<pal::UINT>(i), text, sizeof text, pal::MF_BYPOSITION);
            const pal::UINT id = pal::GetMenuItemID(menu, i);
            // Counting up before use makes the first key 1, which leaves 0 free to mean "no key".
            // The counter is shared by all menus of this object and is never reset.
            const pal::ULONG_PTR key = ++next_key_;
            by_item_[{menu, key}] = text;
            pal::ModifyMenu(menu, static_cast<pal::UINT>(i), pal::MF_BYPOSITION | pal::MF_OWNERDRAW | keep,
                            id, pal::UINT_PTR{0});
            // ModifyMenu has just set the item data to 0, so the key is written after it. The
            // width pass below needs it there to find the text.
            SetItemData(menu, i, key << kKeyShift);
        }
    }

    // The widest label and shortcut of the menu, packed into every item.
    int label = 0, shortcut = 0;
    for (int i = 0; i < count; ++i) {
        const std::string text = TextOf(menu, i);
        const auto tab = text.find('\t');
        label =
            std::max(label, static_cast<int>(dc.GetTextExtent(WithoutFirstAmpersand(MenuLabel(text))).cx));
        if (tab != std::string::npos)
            shortcut = std::max(shortcut, static_cast<int>(dc.GetTextExtent(text.substr(tab + 1)).cx));
    }
    for (int i = 0; i < count; ++i) {
        const bool separator = (ItemFlags(menu, i) & pal::MF_SEPARATOR) != 0;
        // Clears the old sizes but keeps the key. It is 0 for a sub-menu entry, which is found by
        // its handle instead.
        const pal::ULONG_PTR key = ItemData(menu, i) & ~kPackedBits;
        // The shortcut width has 8 bits, so it is capped at 255; a width of 300 would otherwise
        // wrap to 44. The 16 added to the label keeps the upper field above 0 even for an empty
        // label, and Draw relies on that to tell items from separators.
        SetItemData(menu, i,
                    separator ? static_cast<pal::ULONG_PTR>(separator_height)
                              : key | PackMenuItemData(label + 16, std::min(shortcut, 255), item_height));
    }
    // The menu's own background, round and behind the items, in the items' colour.
    pal::MENUINFO info;
    info.fMask = pal::MIM_BACKGROUND;
    info.hbrBack = GetSolidBrushResource(kMenuBack);
    pal::SetMenuInfo(menu, &info);
}

void COwnerDrawMenus::Measure(pal::MEASUREITEMSTRUCT* mis) {
    if (mis == nullptr) return;
    const pal::ULONG_PTR data = mis->itemData;
    mis->itemHeight = static_cast<pal::UINT>(data & 0xFF);
    // A label of 100 and a shortcut of 40 at height 21 are packed as 116, 40 and 21, giving a
    // width of 40 + 116 + 48 = 204. A separator packed as 9 gives width 48 and height 9. Data with
    // height 0 takes the short form without shortcut and icon room.
    mis->itemWidth = mis->itemHeight != 0
                         ? static_cast<pal::UINT>(((data >> 8) & 0xFF) + ((data >> 16) & 0xFFFF) + 48)
                         : static_cast<pal::UINT>(((data >> 16) & 0xFFFF) + 4);
}

void COwnerDrawMenus::Draw(const pal::DRAWITEMSTRUCT* dis) {
    if (dis == nullptr) return;
    pal::CDC* dc = pal::CDC::FromHandle(dis->hDC);
    if (dc == nullptr) return;
    const pal::RECT rc = dis->rcItem;
    const int height = rc.bottom - rc.top;
    const bool disabled = (dis->itemState & (pal::ODS_GRAYED | pal::ODS_DISABLED)) != 0;
    // A disabled item never shows the selection bar, even under the cursor.
    const bool selected = (dis->itemState & pal::ODS_SELECTED) != 0 && !disabled;
    const pal::ULONG_PTR packed = dis->itemData & kPackedBits;
    // Id 0 alone is not enough: the width field must be empty too, which it is for separators, as
    // they are packed with their height only.
    const bool separator = dis->itemID == 0 && (packed >> 16) == 0;

    dc->FillSolidRect(rc.left, rc.top, kIconColumn, height, kIconBack);
    pal::RECT rest{rc.left + kIconColumn, rc.top, rc.right, rc.bottom};
    pal::COLORREF text_colour = disabled ? kDisabledText : kText;
    if (selected && !separator) {
        // White goes over the whole area first and the selection colour one pixel inside it, which
        // leaves a white frame.
        dc->FillSolidRect(&rest, kWhite);
        const pal::RECT inner{rest.left + 1, rest.top + 1, rest.right - 1, rest.bottom - 1};
        dc->FillSolidRect(&inner, kSelectedBack);
        text_colour = kWhite;
    } else {
        dc->FillSolidRect(&rest, kMenuBack);
    }
    if (separator) {
        dc->FillSolidRect(rest.left + 8, rc.top + height / 2, rest.right - rest.left - 16, 1, kSeparator);
        return;
    }

    // For a menu, the window field of the draw message holds the menu handle.
    const auto menu = reinterpret_cast<pal::HMENU>(static_cast<std::uintptr_t>(dis->hwndItem));
    // A command item by its own key (items of one menu may share a command id), a sub-menu
    // entry by its handle.
    const pal::ULONG_PTR key = dis->itemData >> kKeyShift;
    const ItemAt at = key == 0 ? FindItem(menu, dis->itemID) : ItemAt{};
    const std::string label = key != 0           ? MenuLabel(TextOfKey(menu, key))
                              : at.position >= 0 ? MenuLabel(TextOf(menu, at.position))
                                                 : std::string();
    if (pal::CFont* font = MenuFont()) dc->SelectObject(font);
    dc->SetBkMode(pal::TRANSPARENT);
    dc->SetTextColor(text_colour);

    // The icon column: the screen flags for a screen item, else the check mark.
    const int icon_x = rc.left + (kIconColumn - 16) / 2, icon_y = rc.top + (height - 16) / 2;
    // The number comes from the kept label. With 1 or more and a flag query set, the check mark
    // branch is not reached, even for a checked item.
    const int screen = LeadingScreenNumber(label);
    if (screen >= 1 && flags_) {
        const auto [first, second] = flags_(screen);
        const pal::HICON icon = first && second ? icons_[2]
                                : first         ? icons_[0]
                                : second        ? icons_[1]
                                                : nullptr;
        if (icon != nullptr) dc->DrawIconEx(icon_x, icon_y, icon, 16, 16);
    } else if (dis->itemState & pal::ODS_CHECKED) {
        // A choice of a group shows a radio dot; a plain check (such as "Useing Time Capsule")
        // icon 27.
        const int position = key != 0 ? PositionOfKey(menu, key) : at.position;
        // The radio bit is read from the menu itself, because the draw message's state tells only
        // that the item is checked.
        if (position >= 0 && (ItemFlags(menu, position) & pal::MFT_RADIOCHECK) != 0) {
            const pal::COLORREF dot = disabled ? AdjustColor(-27, 0, pal::GetSysColor(pal::COLOR_BTNFACE))
                                               : pal::GetSysColor(pal::COLOR_MENUTEXT);
            pal::CPen pen(pal::PS_SOLID, 1, dot);
            pal::CBrush brush(kWhite);
            pal::CPen* old_pen = dc->SelectObject(&pen);
            pal::CBrush* old_brush = dc->SelectObject(&brush);
            const int cx = rc.left + kIconColumn / 2, cy = rc.top + height / 2;
            dc->Ellipse(cx - 4, cy - 4, cx + 3, cy + 3);
            // The old pen and brush go back before the local ones are destroyed at the end of this
            // block; a GDI object must not be deleted while selected.
            dc->SelectObject(old_pen);
            dc->SelectObject(old_brush);
        } else if (icons_[3] != nullptr) {
            dc->DrawIconEx(icon_x, icon_y, icons_[3], 16, 16);
        }
    }

    // The menu asks for the '&' underlines to be hidden only while the desktop's keyboard cues
    // are off (and no key has worked the menu).
    const pal::UINT prefix = (dis->itemState & pal::ODS_NOACCEL) ? pal::DT_HIDEPREFIX : 0;
    // Items with no packed sizes are centred with a right margin of 4; packed ones start 10 pixels
    // after the icon column.
    pal::RECT text{rest.left + 10, rc.top, rc.right - (packed == 0 ? 4 : 0), rc.bottom};
    dc->DrawText(
        label, &text,
        (packed == 0 ? pal::DT_CENTER : pal::DT_LEFT) | pal::DT_VCENTER | pal::DT_SINGLELINE | prefix);
}

pal::LRESULT COwnerDrawMenus::MenuChar(char typed, pal::HMENU menu) const {
    // The first item stands for the whole menu: if it is not owner-drawn, or the menu is empty, 0
    // leaves the key unhandled here.
    if (pal::GetMenuItemCount(menu) <= 0 || !(ItemFlags(menu, 0) & pal::MF_OWNERDRAW)) return 0;
    const char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(typed)));
    const int count = pal::GetMenuItemCount(menu);
    // The first match wins when items share a letter. The high word 2 is MNC_EXECUTE and the low
    // word the position, so the item at 3 gives 0x20003.
    for (int i = 0; i < count; ++i)
        if (MenuMnemonic(TextOf(menu, i)) == wanted) return 0x20000 + i;
    return 0;
}

}  // namespace qbmain
