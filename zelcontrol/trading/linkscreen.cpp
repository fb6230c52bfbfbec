// The linked screens of the context menu: the link files of the program folder, the user's
// view of the screen menu, and opening a chosen linked screen.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "../controls/popupmenu.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "zelcore/zelcore.h"
#include "zeldata/accinfo.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace zelcontrol {

namespace {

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
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    pal::Profile::GetString(section, key.c_str(), "", buffer.data(), static_cast<pal::DWORD>(size),
                            SystemFile(file).c_str());
    return buffer.data();
}

bool OneOf(char c, const std::string& access) {
    return c == access[1] || c == access[2] || c == access[3];
}

}  // namespace

std::string CPopupMenuEx::ScreenNumberText(int screen) {
    const int width = screen <= 10000 ? 4 : screen < 100000 ? 5 : 6;
    char text[32];
    std::snprintf(text, sizeof(text), "%0*d", width, screen);
    return text;
}

bool CPopupMenuEx::IsEntryVisible(const ScreenMenuEntry& entry, int level, char grade, char server) {
    const std::string& a = entry.access;
    if (a.size() != 4) return false;
    if (a[0] == '0' || grade == '@') return true;
    const bool dev =
        server == 'T' && (entry.screen_class == 1 || entry.screen_class == 82 || entry.screen_class == 99);
    const bool graded = a[1] == '0' || OneOf(grade, a) || dev;
    switch (level) {
        case 1:
            return a[0] == 'C' && graded;
        case 2:
            return a[0] == 'C';
        case 3:
            return a[0] == 'C' || (a[0] == 'E' && graded);
        case 4:
            return true;
        case 5:
            return a[0] == 'A' && OneOf('I', a);
        case 6:
            return a[0] == 'A' && OneOf('B', a);
        default:
            return false;
    }
}

void CPopupMenuEx::BuildLinkScreenItems(pal::HWND target, int screen, const std::string& code) {
    std::vector<ScreenMenuEntry> menu;
    if (IScreenMgr* mgr = vdd_GetIScreenMgr()) mgr->GetScreenMenu(menu);
    int level = 0;
    char grade = ' ';
    if (zeldata::IAccInfo* acc = zeldata::GetIAccInfo()) {
        level = acc->GetUserLevel();
        grade = acc->GetGradeChar();
    }
    const char server = zeldata::IsDevelopmentServer() ? 'T' : ' ';
    std::map<int, const ScreenMenuEntry*> groups;
    for (const ScreenMenuEntry& entry : menu) {
        if (IsEntryVisible(entry, level, grade, server)) groups[entry.number] = &entry;
    }
    const char* section = code.empty() ? "ALL_LINK_SCREEN" : "SYMBOL_LINK_SCREEN";
    const std::vector<std::string> group_list =
        SplitList(ReadIni("CommonMenuInfo.ini", section, "SUB_MENU", 260));
    bool last_list = true;
    bool first = true;
    for (const std::string& g : group_list) {
        if (!first && last_list) AddSeparator(0);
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
            if (found == screens.end() || number == screen) continue;
            AddRecord(20, kCmdLinkScreenBase + number, 0, found->second->title.c_str(),
                      m_bCodeLink ? code.c_str() : "Trade_4000", 0, target);
        }
    }
}

void CPopupMenuEx::OpenLinkScreen(const PopupItemRecord& record, pal::HWND window) {
    const int screen = record.id - kCmdLinkScreenBase;
    if (std::string(record.text2) == "Trade_4000") return;  // the caller opens it
    if (record.text2[0] != '\0') {
        if (IGlobal* global = vdd_GetIGlobal()) {
            global->ClearGlobalCode();
            global->SetGlobalCode(0, record.text2);
        }
    }
    if (zelcore::IZelFacility* facility = GetZelFacility()) facility->LT_InvokeScreen(window, screen, 1, 0);
}

pal::BOOL CPopupMenuEx::IsMultiCodeScreen(int screen) {
    for (const std::string& piece : SplitList(ReadIni("Syslink.INI", "Link", "MULTICODE", 255)))
        m_multiCode.insert(std::atol(piece.c_str()));
    return m_multiCode.count(screen) != 0 ? pal::TRUE : pal::FALSE;
}

void CPopupMenuEx::GetLinkScreens(int screen, std::vector<int>& user, std::vector<int>& system) {
    if (GetZelFacility() == nullptr) return;
    const std::string name = ProgramFolder() + "/USER/" + ScreenNumberText(screen) + ".ltf";
    const auto path = pal::FindFileNoCase(name);
    std::ifstream in(path ? *path : name);
    std::string line;
    while (in && std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t\v\n\r");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\v\n\r") - first + 1);
        if (line[0] == '/') continue;
        const int number = std::atoi(line.c_str());
        if (number >= 0) user.push_back(number);
    }
    const std::string value = ReadIni("Syslink.INI", "Link", ScreenNumberText(screen), 255);
    std::string piece;
    for (char c : value + ",") {
        if (c != ',') {
            piece += c;
            continue;
        }
        if (!piece.empty() && std::atoi(piece.c_str()) != 0) system.push_back(std::atoi(piece.c_str()));
        piece.clear();
    }
}

}  // namespace zelcontrol
