// The screen menus.

#include "screen_menus.h"

#include <cstdio>

namespace qbmain {

// Turns a flat title table into a tree of menu nodes and shows it in the frame menu one level at a
// time. Build numbers the nodes and gives each enabled screen a command; Attach then puts the
// root's items in the bar, with empty pop-ups for the sub-menus. FillPopup and EmptyPopup add and
// take away a pop-up's items as it opens and closes, finding its node through the handle kept in
// popups_. Remove undoes all this, after which Build may run again.
ScreenInfo ScreenInfoOf(const zelcore::STUICONTENTINFO& content) {
    ScreenInfo info;
    info.title = content.pszText[1] != nullptr ? content.pszText[1] : "";
    info.access = content.byAccess;
    info.hidden = content.pFixed != nullptr && content.pFixed[5] == 'H';
    return info;
}

// The table is a file of the installation, so its nesting has no bound: the levels being filled
// are kept on a list of our own, never on the call stack. A '{' opens a level (its node number
// taken as it opens), its '}' closes it, and the end of the table closes every open level; a
// level that holds nothing is dropped, and a '}' with no level open ends the table.
void CScreenMenus::FillTree(const std::vector<TitleEntry>& table, const ScreenLookup& lookup) {
    // The title points into the caller's table, which outlives the fill, so no text is copied
    // until the level closes.
    struct Level {
        int id = 0;
        const std::string* title = nullptr;
        MenuNode node;
    };
    std::vector<Level> open(1);  // the root
    // Moves the innermost level into nodes_ and adds a '{' item for it to its parent. A dropped
    // level has used up its node number, which leaves a gap. The root must never be closed here,
    // having no title and no parent; both callers check for a second open level first.
    const auto close = [&] {
        Level done = std::move(open.back());
        open.pop_back();
        if (done.node.items.empty()) return;
        nodes_[done.id] = std::move(done.node);
        MenuItem item;
        item.kind = '{';
        item.node = done.id;
        item.title = *done.title;
        item.enabled = 1;
        open.back().node.items.push_back(item);
    };
    for (const TitleEntry& e : table) {
        MenuNode& node = open.back().node;
        if (e.kind == '}') {
            if (open.size() == 1) break;
            close();
        } else if (e.kind == '#') {
            ScreenInfo info;
            if (!lookup(e.number, info)) continue;  // unknown screen
            MenuItem item;
            item.screen = e.number;
            item.kind = '#';
            item.title = info.title.empty() ? e.title : info.title;
            // The counter moves on only for an enabled screen. With A enabled, B greyed and C
            // enabled, the items get 13000, 13001 and 13001, and commands_ holds A and C; B cannot
            // be chosen, so 13001 means C.
            item.command = kFirstScreenCommand + counter_;
            // One of the low four bits is enough to open the screen: 0x01 enables it, 0x10 alone
            // does not.
            if ((info.access & 0x0F) != 0) {
                item.enabled = 1;
                if (static_cast<int>(commands_.size()) <= counter_) commands_.resize(counter_ + 1);
                commands_[static_cast<std::size_t>(counter_)] = e.number;
                ++counter_;
            } else if (info.hidden) {
                continue;
            }
            node.items.push_back(item);
        } else if (e.kind == '{') {
            // Growing the list can move the levels, so `node` must not be used after this line.
            open.push_back(Level{next_node_++, &e.title, {}});
        } else if (e.kind == '~') {
            MenuItem item;
            item.kind = '~';
            node.items.push_back(item);
        }
    }
    while (open.size() > 1)
        close();
    // An empty root is not stored; Attach takes a missing node 0 as nothing to show.
    if (!open.front().node.items.empty()) nodes_[0] = std::move(open.front().node);
}

void CScreenMenus::Build(const std::vector<TitleEntry>& table, const ScreenLookup& lookup) {
    // popups_ refers to nodes by number, so they must not be renumbered until Remove has cleared
    // both.
    if (built_) return;
    built_ = true;
    next_node_ = 1;
    counter_ = 0;
    commands_.clear();
    nodes_.clear();
    FillTree(table, lookup);
}

int CScreenMenus::ScreenOfCommand(int command) const {
    // Command 13000 gives index 0; 12999 gives -1 and so returns 0, as does a number past the last
    // enabled screen.
    const int index = command - kFirstScreenCommand;
    if (index < 0 || index >= static_cast<int>(commands_.size())) return 0;
    return commands_[static_cast<std::size_t>(index)];
}

std::string CScreenMenus::ItemText(int screen, const std::string& title) {
    char text[300];
    // Longer text is cut to 299 characters, which leaves 294 for the title after a four-digit
    // number and the blank.
    std::snprintf(text, sizeof text, screen >= 10000 ? "%05d %s" : "%04d %s", screen, title.c_str());
    return text;
}

void CScreenMenus::InsertItems(pal::HMENU popup, const MenuNode& node, int position) {
    for (const MenuItem& item : node.items) {
        const auto at = static_cast<pal::UINT>(position++);
        if (item.kind == '#') {
            pal::InsertMenu(
                popup, at, pal::MF_BYPOSITION | pal::MF_STRING | (item.enabled ? 0 : pal::MF_GRAYED),
                static_cast<pal::UINT_PTR>(item.command), ItemText(item.screen, item.title).c_str());
        } else if (item.kind == '{') {
            const pal::HMENU sub = pal::CreatePopupMenu();
            pal::InsertMenu(popup, at, pal::MF_BYPOSITION | pal::MF_POPUP,
                            reinterpret_cast<pal::UINT_PTR>(sub), item.title.c_str());
            // The pop-up goes in empty; this entry lets FillPopup find its node later.
            popups_[sub] = item.node;
        } else {
            pal::InsertMenu(popup, at, pal::MF_BYPOSITION | pal::MF_SEPARATOR, 0, nullptr);
        }
    }
}

void CScreenMenus::Attach(pal::HMENU frame_menu) {
    const auto root = nodes_.find(0);
    if (root == nodes_.end() || frame_menu == nullptr) return;
    InsertItems(frame_menu, root->second, 1);  // after "Setup"
}

bool CScreenMenus::FillPopup(pal::HMENU popup) {
    const auto it = popups_.find(popup);
    if (it == popups_.end()) return false;
    auto node = nodes_.find(it->second);
    // The flag keeps a second opening, with no close between, from adding the items twice.
    if (node == nodes_.end() || node->second.filled) return false;
    node->second.filled = true;
    InsertItems(popup, node->second, 0);
    return true;
}

void CScreenMenus::EmptyPopup(pal::HMENU popup) {
    const auto it = popups_.find(popup);
    if (it == popups_.end()) return;
    auto node = nodes_.find(it->second);
    if (node == nodes_.end() || !node->second.filled) return;
    // The count is read once and position 0 is taken each time, as the remaining items move up.
    for (int n = pal::GetMenuItemCount(popup); n > 0; --n) {
        if (const pal::HMENU sub = pal::GetSubMenu(popup, 0)) {
            // Nested pop-ups must leave popups_ before DeleteMenu destroys them along with their
            // parent. Otherwise the map would keep dead handles, and a new menu given the same
            // handle value would be taken for an old node.
            EmptyPopup(sub);
            popups_.erase(sub);
            pal::DeleteMenu(popup, 0, pal::MF_BYPOSITION);
        } else {
            pal::RemoveMenu(popup, 0, pal::MF_BYPOSITION);
        }
    }
    // The node keeps its items, so the next opening can fill the pop-up again.
    node->second.filled = false;
}

void CScreenMenus::Remove(pal::HMENU frame_menu) {
    if (frame_menu != nullptr) {
        // Everything between the first item ("Setup") and the last ("View").
        while (pal::GetMenuItemCount(frame_menu) > 2) {
            if (pal::GetSubMenu(frame_menu, 1) != nullptr)
                pal::DeleteMenu(frame_menu, 1, pal::MF_BYPOSITION);
            else
                pal::RemoveMenu(frame_menu, 1, pal::MF_BYPOSITION);
        }
    }
    nodes_.clear();
    popups_.clear();
    commands_.clear();
    built_ = false;
}

// Setup must stay first and View last: Attach inserts at position 1, and Remove takes items from
// there until two are left.
pal::HMENU BuildFrameMenu() {
    const pal::HMENU menu = pal::CreateMenu();
    const pal::HMENU setup = pal::CreatePopupMenu();
    const auto add = [](pal::HMENU m, int id, const char* text) {
        pal::AppendMenu(m, pal::MF_STRING, static_cast<pal::UINT_PTR>(id), text);
    };
    const auto sep = [](pal::HMENU m) { pal::AppendMenu(m, pal::MF_SEPARATOR, 0, nullptr); };
    add(setup, 7202, "Preferences(&E)");
    sep(setup);
    const pal::HMENU manage = pal::CreatePopupMenu();
    add(manage, 7883, "Save File");
    add(manage, 7884, "From File");
    add(manage, 7879, "Save server");
    add(manage, 7880, "From Server");
    pal::AppendMenu(setup, pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(manage), "Manage User settings");
    const pal::HMENU capsule = pal::CreatePopupMenu();
    add(capsule, 8502, "Restore setting");
    sep(capsule);
    pal::AppendMenu(capsule, pal::MF_STRING | pal::MF_CHECKED, 8503, "Useing Time Capsule");
    pal::AppendMenu(setup, pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(capsule), "Time Capsule");
    const pal::HMENU capture = pal::CreatePopupMenu();
    add(capture, 7765, "Screen Capture");
    add(capture, 7763, "Capture the entire screen");
    add(capture, 7764, "Screen Area Capture");
    pal::AppendMenu(setup, pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(capture), "Screen Capture");
    add(setup, 7280, "Print");
    sep(setup);
    add(setup, 7238, "User Information");
    add(setup, 7308, "Screen Lock (&L)");
    add(setup, 7199, "Change Sign-on");
    sep(setup);
    add(setup, 57665, "Close (&X)");
    pal::AppendMenu(menu, pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(setup), "Setup");

    const pal::HMENU view = pal::CreatePopupMenu();
    add(view, 7918, "Wallpapers");
    add(view, 7308, "Screen Lock");
    sep(view);
    add(view, 57650, "Cascade arrangement");
    add(view, 57651, "Tiled horizontal arrangement");
    add(view, 57652, "Tiled vertical arrangement");
    add(view, 57649, "Icon Aligment");
    sep(view);
    add(view, 7200, "Close All Screen");
    pal::AppendMenu(menu, pal::MF_POPUP, reinterpret_cast<pal::UINT_PTR>(view), "View");
    return menu;
}

}  // namespace qbmain
