#pragma once

// The composite screen's files: the layout file of the Screen folder that describes one or more
// composite screens, and the per-user "CmpScreen.xml" with the texts that child scripts keep.
// Texts in memory are CP949, in the files UTF-8.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pal/types.h"

namespace zelcomposite {

inline constexpr int kNodeTab = 1;
inline constexpr int kNodeTr = 4;

// A script object made on demand for a node (script types "CmpTab" and "CmpTR").
struct ICompositeScreenObject {
    virtual ~ICompositeScreenObject() = default;
};

struct SLAYOUTNODE {
    virtual ~SLAYOUTNODE() = default;
    std::unique_ptr<ICompositeScreenObject> script;  // freed with the node
    SLAYOUTNODE* parent = nullptr;
    SLAYOUTNODE* prev = nullptr;
    SLAYOUTNODE* next = nullptr;
    int child_count = 0;
    SLAYOUTNODE* first_child = nullptr;
    int type = 0;
};

struct STABNODE : SLAYOUTNODE {
    STABNODE() { type = kNodeTab; }
    int active = 0;  // the "active" attribute, later the current selection
};

struct STRNODE : SLAYOUTNODE {
    STRNODE() { type = kNodeTr; }
    int state = 0;  // 0 not created, 1 created, 2 failed (placeholder), 3 being created
    int number = 0;
    // The tr element's own number and name first, then its aliases.
    std::vector<std::pair<int, std::string>> aliases;
    int activation = 2;
};

using LayoutNodes = std::vector<std::unique_ptr<SLAYOUTNODE>>;
using UserDataMap = std::map<int, std::string>;

// The options of a "screen" element.
struct ScreenOptions {
    int message_ui = 0;   // "trmessageui": 1 msgbar, 2 msgbox, 3 msgbaralways
    int on_tr_close = 0;  // "ontrclose": 1 "screen" fails the composite
    int tab_change = 1;   // "ontabchange": 0 "link"
    bool persist_user_data = false;
    bool resize_to_basic = false;
    bool sp_visible = false;
};

inline constexpr const char* kUserDataFileName = "CmpScreen.xml";

// Reads the layout of `screen` from the file at `path`: 0, the failing HRESULT (of the open or
// of the reading), or 1 when the root or the screen's element is missing. With the user-data
// option on, the user data of the screen is read from `user_data_path` into `user_data`.
pal::HRESULT LoadLayoutFile(const std::string& path, int screen, const std::string& user_data_path,
                            ScreenOptions* options, LayoutNodes* nodes, UserDataMap* user_data);
// 0, 1 when the file cannot be opened, or a failing HRESULT.
pal::HRESULT LoadUserDataFile(const std::string& path, int screen, UserDataMap* user_data);
// Rewrites the file at `path` (made from the template when missing) with the user data of
// `screen`, through "<path>.tmp"; the previous file stays as "<path>.old". 0 or the failure.
pal::HRESULT SaveUserDataFile(const std::string& path, int screen, const UserDataMap& user_data);

// Numbers as leading decimal digits (none: 0).
int LeadingNumber(const std::string& text);
// Whether `name` is a plain file name (no folder part, no "." or "..", not empty).
bool IsPlainFileName(const std::string& name);

}  // namespace zelcomposite
