#pragma once

// The screen menus: a tree of screens built once from the title table, filled into pop-ups
// when they open and emptied when they close, and the frame's fixed menu.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pal/controls/menu.h"
#include "pal/resources.h"
#include "zelcore/zelcore.h"
#include "zodori.h"

namespace qbmain {

inline constexpr int kFirstScreenCommand = 13000;
inline constexpr int kLastScreenCommand = 23000;

struct MenuItem {
    int screen = 0;
    int command = 0;
    int node = 0;  // the sub-menu node of a '{' item
    int enabled = 0;
    std::string title;
    char kind = '#';
};

struct MenuNode {
    bool filled = false;
    std::vector<MenuItem> items;
};

// What the menus need of a screen: known (false skips it), its title, whether the user may open
// it (access bits), and whether it is hidden when not.
struct ScreenInfo {
    std::string title;
    int access = 0;
    bool hidden = false;
};
using ScreenLookup = std::function<bool(int screen, ScreenInfo& info)>;
// A screen's entry of the content table as the menus see it: its title (the second text), its
// access bits, and hidden when byte 5 of the entry's fixed part is 'H'.
ScreenInfo ScreenInfoOf(const zelcore::STUICONTENTINFO& content);

class CScreenMenus {
public:
    // Builds the tree once (a flag guards it).
    void Build(const std::vector<TitleEntry>& table, const ScreenLookup& lookup);
    bool Built() const { return built_; }
    const std::map<int, MenuNode>& Nodes() const { return nodes_; }
    // The screen of a command (13000 + n); 0 for none.
    int ScreenOfCommand(int command) const;
    // "%05d %s" for numbers of 10000 and more, else "%04d %s".
    static std::string ItemText(int screen, const std::string& title);

    // Puts the root node's items between "Setup" and "View" of the frame menu: sub-menus become
    // pop-ups (filled when they open), screens plain items.
    void Attach(pal::HMENU frame_menu);
    // On WM_INITMENUPOPUP / WM_UNINITMENUPOPUP of a pop-up: fills or empties it.
    bool FillPopup(pal::HMENU popup);
    void EmptyPopup(pal::HMENU popup);
    // Removes the items between "Setup" and "View", frees the tree and clears the built flag.
    void Remove(pal::HMENU frame_menu);

private:
    void FillTree(const std::vector<TitleEntry>& table, const ScreenLookup& lookup);
    void InsertItems(pal::HMENU popup, const MenuNode& node, int position);

    bool built_ = false;
    int next_node_ = 1;
    int counter_ = 0;
    std::map<int, MenuNode> nodes_;
    std::map<pal::HMENU, int> popups_;
    std::vector<int> commands_;
};

// The frame's fixed menu (resource 7099): "Setup" and "View".
pal::HMENU BuildFrameMenu();

}  // namespace qbmain
