#pragma once

// The owner-drawn look of the frame's pop-up menus: every item is converted to an owner-drawn
// one when its menu opens (its text kept here, since the menu keeps none for such items), then
// measured and drawn with the frame's menu font, an icon column and the screen flags of the
// title table; menu keys find the items by the '&' letters of the kept texts.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "pal/controls/menu.h"
#include "pal/gdi.h"
#include "pal/types.h"
#include "pal/wnd_defs.h"

namespace qbmain {

// The packed item data of a converted item: label width + 16 in bits 16-31, the widest
// shortcut in bits 8-15, the item height in bits 0-7 (a separator: its height only).
constexpr pal::ULONG_PTR PackMenuItemData(int label_width, int shortcut_width, int height) {
    return (static_cast<pal::ULONG_PTR>(label_width & 0xFFFF) << 16) |
           (static_cast<pal::ULONG_PTR>(shortcut_width & 0xFF) << 8) |
           static_cast<pal::ULONG_PTR>(height & 0xFF);
}

// The label of an item text: the text before a tab.
std::string MenuLabel(const std::string& text);
// The letter after the first single '&' (lower case), '\0' when none.
char MenuMnemonic(const std::string& text);

class COwnerDrawMenus {
public:
    // The two screen flags of a screen number (the title table's queries).
    using ScreenFlags = std::function<std::pair<bool, bool>(int screen)>;

    COwnerDrawMenus();
    ~COwnerDrawMenus();
    COwnerDrawMenus(const COwnerDrawMenus&) = delete;
    COwnerDrawMenus& operator=(const COwnerDrawMenus&) = delete;

    // Loads the icons, the font and the brush (once).
    void LoadResources(ScreenFlags flags);
    // Gives the icons back and forgets the texts.
    void ReleaseResources();

    // Converts the items of a pop-up menu that are not owner-drawn yet and packs the item data
    // of all its items. A menu whose items another object already draws (owner-drawn items in a
    // menu not converted here, their item data that object's records) is left as it is.
    void Convert(pal::HMENU menu);
    // Whether the menu's items are drawn here: a menu that Convert took.
    bool Draws(pal::HMENU menu) const { return converted_.contains(menu); }
    // The kept text of an item: by the item's own key, or by sub-menu handle for a sub-menu
    // entry.
    std::string TextOf(pal::HMENU menu, int position) const;

    // WM_MEASUREITEM, WM_DRAWITEM and WM_MENUCHAR of a menu.
    static void Measure(pal::MEASUREITEMSTRUCT* mis);
    void Draw(const pal::DRAWITEMSTRUCT* dis);
    // 0x20000 + the position of the first item whose mnemonic is `typed`, 0 when none.
    pal::LRESULT MenuChar(char typed, pal::HMENU menu) const;

    // The heights the converted items get: item height and separator height.
    static std::pair<int, int> Heights(int text_height);

private:
    struct Text {
        pal::HMENU menu;
        std::string text;
    };
    void DropStaleTexts();
    // The kept text of a command item by its key (0: none).
    std::string TextOfKey(pal::HMENU menu, pal::ULONG_PTR key) const;

    ScreenFlags flags_;
    bool loaded_ = false;
    pal::HICON icons_[4] = {};  // 229, 230, 231, 27
    // By menu and the key a converted command item carries above its packed data: two items of
    // one menu may share a command id (a greyed screen and the next enabled one), and an item's
    // position moves when items are put in before it (the screens between "Setup" and "View").
    std::map<std::pair<pal::HMENU, pal::ULONG_PTR>, std::string> by_item_;
    pal::ULONG_PTR next_key_ = 0;
    std::map<pal::HMENU, Text> by_submenu_;
    // The menus converted here (dropped with the texts once the menu is gone).
    std::set<pal::HMENU> converted_;
};

}  // namespace qbmain
