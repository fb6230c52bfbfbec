#pragma once

// The portfolio tree: groups of securities (stock types, index groups, warrants, watch lists,
// themes, index symbols, the stock history, strategies) as a tree whose leaves are groups. A
// caller takes a new one from zelGetIPortTree, creates its window (GetWnd()->Create) and deletes
// the object after destroying the window. The owner hears WM_PORTTREE_NOTIFY and reads the
// group's codes with GetGroupCodes.

#include <string>
#include <vector>

#include "pal/controls/treectrl.h"
#include "pal/types.h"
#include "qb/export.h"

inline constexpr pal::UINT WM_PORTTREE_NOTIFY = 0x81C;  // WM_USER + 1052

// Group kinds (mask bits).
inline constexpr int PORTTREE_STOCK = 1;
inline constexpr int PORTTREE_INDEXGROUP = 2;
inline constexpr int PORTTREE_ELW = 4;
inline constexpr int PORTTREE_WATCH = 8;
inline constexpr int PORTTREE_THEME = 32;
inline constexpr int PORTTREE_INDEX = 64;
inline constexpr int PORTTREE_AUTO = 128;
inline constexpr int PORTTREE_ACCOUNT = 256;
inline constexpr int PORTTREE_HISTORY = 512;
inline constexpr int PORTTREE_STRATEGY = 1024;
inline constexpr int PORTTREE_BINDRESULT = 0x10000000;
inline constexpr int PORTTREE_FULLMASK = 1519;
inline constexpr int PORTTREE_DEFAULTMASK = 11;

namespace zelcontrol {

using PortTextList = std::vector<std::string>;

class IPortTree {
public:
    virtual ~IPortTree() = default;
    virtual pal::CTreeCtrl* GetWnd() = 0;
    virtual const char* GetSelectedKey() = 0;
    virtual const char* GetSelectedText() = 0;
    virtual int GetGroupCodes(const char* key, PortTextList* codes, PortTextList* names, PortTextList* values,
                              int* pending) = 0;
    virtual pal::HTREEITEM InsertGroupItem(const char* key, const char* text, pal::HTREEITEM parent,
                                           pal::HTREEITEM after) = 0;
    virtual void SelectGroup(const char* key) = 0;
    virtual void SetGroupMask(int mask) = 0;
    virtual void RemoveGroupMask(int bits) = 0;
    virtual void SetDefaultGroupMask() = 0;
    virtual void SetWatchNumbering(int on) = 0;
    virtual int GetGroupKind(const char* key) = 0;
    virtual pal::HTREEITEM FindItemByKey(const char* key, pal::HTREEITEM start) = 0;
    virtual const char* GetItemPathByKey(const char* key) = 0;
    virtual const char* GetKeyByPath(const char* path) = 0;
    virtual int SelectGroupByKey(const char* key) = 0;
    virtual void SetRowLimit(int limit) = 0;
    virtual const char* GetItemTextByKey(const char* key) = 0;
    virtual int ToggleSortOrder() = 0;
    virtual void SetItemTextByKey(const char* key, const char* text) = 0;
    virtual void SetWatchCodesOff(int off) = 0;
    virtual void SelectParent() = 0;
    virtual void SetFetchAllPages(int on) = 0;
    virtual int GetPendingKind() = 0;
    virtual void RefreshWatchLists() = 0;
    virtual void SetNotifyWindow(pal::CWnd* window) = 0;
    virtual void ApplyColors() = 0;
    virtual void SetColorScheme(int scheme) = 0;
};

}  // namespace zelcontrol

// A new tree object (its window not yet created); null when it cannot be made.
QB_EXPORT zelcontrol::IPortTree* zelGetIPortTree();
