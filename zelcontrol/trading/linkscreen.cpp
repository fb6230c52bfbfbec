// The linked screens of the context menus: the link files of the program folder, the user's
// view of the screen menu, and opening a chosen linked screen; the trading part installs them as
// the menus' provider when the library loads (tradingdata.cpp).

#include <cstdio>
#include <cstdlib>
#include <map>

#include "../controls/popupmenu.h"
#include "pal/profile.h"
#include "tradingdata.h"
#include "zelapp/zelapp.h"
#include "zelcore/zelcore.h"
#include "zeldata/accinfo.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace zelcontrol {

namespace {

// Reads which screens are linked to a given screen and opens one on request, with link data coming
// from ini files in the program's System folder. SystemFile locates a file there, ReadIni fetches
// one value, SplitList cuts it at its commas, and the readers turn the pieces into menu items or
// screen numbers. The functions keep nothing between calls, so each call reads the files again.
// Callers outside reach them through the function table that LinkScreens returns.
std::string ProgramFolder() {
    char buffer[260] = {};
    int size = sizeof(buffer);
    GetSystemPath(1, buffer, &size, false);
    return buffer;
}

std::string SystemFile(const char* name) {
    return ProgramFolder() + "/System/" + name;
}

// Pieces of a comma-separated list, empty ones skipped.
std::vector<std::string> SplitList(const std::string& value) {
    // The comma added to the value flushes the last piece, so "12,,34" gives "12" and "34". Spaces
    // stay in the pieces; atoi and atol skip leading ones later.
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : value + ",") {
        if (c == ',') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    return pieces;
}

std::string ReadIni(const char* file, const char* section, const std::string& key, int size) {
    // size is the capacity handed to the reader, so it bounds how much of a value can come back.
    // The zero fill makes an untouched buffer read as an empty string.
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    pal::Profile::GetString(section, key.c_str(), "", buffer.data(), static_cast<pal::DWORD>(size),
                            SystemFile(file).c_str());
    return buffer.data();
}

std::vector<LinkScreenItem> ReadLinkScreenItems(int screen, bool with_code) {
    std::vector<LinkScreenItem> items;
    // groups and screens below hold pointers into this vector and its children, so it must stay
    // unchanged until the items are built.
    std::vector<ScreenMenuEntry> menu;
    if (IScreenMgr* mgr = vdd_GetIScreenMgr()) mgr->GetScreenMenu(menu);
    // Without account information, visibility is judged with level 0 and a blank grade.
    int level = 0;
    char grade = ' ';
    if (zeldata::IAccInfo* acc = zeldata::GetIAccInfo()) {
        level = acc->GetUserLevel();
        grade = acc->GetGradeChar();
    }
    const char server = zeldata::IsDevelopmentServer() ? 'T' : ' ';
    std::map<int, const ScreenMenuEntry*> groups;
    for (const ScreenMenuEntry& entry : menu) {
        if (CPopupMenuEx::IsEntryVisible(entry, level, grade, server)) groups[entry.number] = &entry;
    }
    const char* section = with_code ? "SYMBOL_LINK_SCREEN" : "ALL_LINK_SCREEN";
    const std::vector<std::string> group_list =
        SplitList(ReadIni("CommonMenuInfo.ini", section, "SUB_MENU", 260));
    bool last_list = true;
    bool first = true;
    for (const std::string& g : group_list) {
        // A separator goes in before a group unless the group before it had an empty list. With
        // visible groups 1, 2 and 3 listing "101", "" and "301", the result is 101, separator,
        // 301, provided both screens are in the menu.
        if (!first && last_list) items.push_back({true, 0, {}});
        first = false;
        const auto it = groups.find(std::atoi(g.c_str()));
        if (it == groups.end()) continue;
        std::map<int, const ScreenMenuEntry*> screens;
        if (it->second->children) {
            for (const ScreenMenuEntry& child : *it->second->children)
                screens[child.number] = &child;
        }
        const std::string value = ReadIni("CommonMenuInfo.ini", section, g, 260);
        last_list = !value.empty();
        for (const std::string& s : SplitList(value)) {
            const int number = std::atoi(s.c_str());
            const auto found = screens.find(number);
            // The ini file sets the order, but a number must also be among the group's menu
            // children, which supply the title. The screen asking is left out, so it doesn't link
            // to itself.
            if (found == screens.end() || number == screen) continue;
            items.push_back({false, number, found->second->title});
        }
    }
    return items;
}

void OpenLinkedScreen(int screen, const char* code, pal::HWND window) {
    // The code is set before the screen is invoked, so it is already in place when the screen
    // opens. A null or empty code leaves the present global code alone.
    if (code != nullptr && code[0] != '\0') {
        if (IGlobal* global = vdd_GetIGlobal()) {
            global->ClearGlobalCode();
            global->SetGlobalCode(0, code);
        }
    }
    if (zelcore::IZelFacility* facility = GetZelFacility()) facility->LT_InvokeScreen(window, screen, 1, 0);
}

std::vector<long> ReadMultiCodeScreens() {
    std::vector<long> screens;
    for (const std::string& piece : SplitList(ReadIni("Syslink.INI", "Link", "MULTICODE", 255)))
        screens.push_back(std::atol(piece.c_str()));
    return screens;
}

// Appends to both lists and keeps what they hold already; without the facility neither is touched.
void ReadLinkScreenLists(int screen, std::vector<int>& user, std::vector<int>& system) {
    if (GetZelFacility() == nullptr) return;
    // The user's link file has one reader, shared with the application library.
    std::vector<int> numbers;
    zelapp::ReadLinkScreenFile(screen, numbers);
    user.insert(user.end(), numbers.begin(), numbers.end());
    const std::string value = ReadIni("Syslink.INI", "Link", CPopupMenuEx::ScreenNumberText(screen), 255);
    std::string piece;
    for (char c : value + ",") {
        if (c != ',') {
            piece += c;
            continue;
        }
        // Pieces that atoi turns into 0 are dropped: "101,abc,0,205" adds 101 and 205.
        if (!piece.empty() && std::atoi(piece.c_str()) != 0) system.push_back(std::atoi(piece.c_str()));
        piece.clear();
    }
}

}  // namespace

LinkScreenProvider trading::LinkScreens() {
    // The four pointers are matched to the provider's fields by position, so their order here must
    // follow its declaration.
    return {&ReadLinkScreenItems, &OpenLinkedScreen, &ReadLinkScreenLists, &ReadMultiCodeScreens};
}

}  // namespace zelcontrol
