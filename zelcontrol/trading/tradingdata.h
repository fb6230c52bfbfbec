#pragma once

// What the code history, the group lookups and the memo store use of the rest of the system,
// behind one seam each so that tests give their own: the code tables, the watch-list and
// short-group services, the user folder and today's date.

#include <functional>
#include <string>

#include "pal/types.h"
#include "zeldata/userdata.h"

namespace zelcontrol {
struct LinkScreenProvider;
}

namespace zelcontrol::trading {

class CodeTables {
public:
    virtual ~CodeTables() = default;
    // The table of that id can be had.
    virtual bool Available(unsigned id) = 0;
    // The table's own code text when the table holds `code`, else null.
    virtual const char* Find(unsigned id, const char* code) = 0;
    // The table's name of `code`; "" when absent.
    virtual const char* Name(unsigned id, const char* code) = 0;
    // The table answers the stock-table interface.
    virtual bool AnswersStockInterface(unsigned id) = 0;
};

// The watch lists and short groups, the code properties and the message box of the lookups.
struct GroupServices {
    std::function<int(zeldata::TextList& keys, zeldata::TextList& names)> groupList;
    std::function<int(int group, zeldata::TextList& codes, zeldata::TextList& names)> groupItems;
    std::function<bool(int group, const char* code)> groupHolds;
    std::function<int(int group)> groupCount;
    std::function<int()> maxItems;
    std::function<bool(int group, const char* code)> addToGroup;
    std::function<int(pal::HWND sender, pal::WPARAM wParam)> saveAndNotify;
    // Short groups; false when no code manager is available.
    std::function<bool(zeldata::TextList& codes, zeldata::TextList& names)> shortGroups;
    std::function<bool(const char* code, pal::COLORREF* colour, int* mark)> codeProperty;
    std::function<pal::COLORREF(const char* code)> codeColor;
    std::function<int(const char* text)> message;
};

CodeTables& Tables();
// Null: the code tables of zeldata again.
void SetTablesForTest(CodeTables* tables);
GroupServices& Groups();
void SetGroupsForTest(GroupServices* services);

// The user folder (system path 5), or the one a test set ("" goes back).
std::string UserFolder();
void SetUserFolderForTest(const std::string& folder);
// Today as "%d%02d%02d", or the day a test set.
std::string Today();
void SetTodayForTest(const std::string& day);

// Writes `bytes` to a temporary file beside `path` and renames it into place; false when the
// file could not be written (the old file then stays).
bool ReplaceFile(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& out);
bool FileExists(const std::string& path);

// The context menus' linked screens from the link files and the screen menu (linkscreen.cpp),
// installed as the menus' provider when the library loads.
LinkScreenProvider LinkScreens();

}  // namespace zelcontrol::trading
