#pragma once

// The script-bound tree (TreeCtrl). Scripts never hold an item's address: each item they see
// gets a 32-bit id of this tree (0 stands for no item), and an id of a deleted item names
// nothing. While Tooltips is on, the shared tooltip shows the text the script gave the item
// under the pointer.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "../controls/tree.h"
#include "../script/frame.h"

namespace zelcontrol {

class QB_EXPORT buCTreeCtrl : public scriptctl::ScriptBound<buCTreeCtrl, CTreeCtrlEx> {
public:
    buCTreeCtrl() = default;
    ~buCTreeCtrl() override;
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCTreeCtrl> PropertyRows();
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    int OnTreeEvent(pal::WORD code, pal::HTREEITEM item) override;
    void DeleteItem(pal::HTREEITEM item) override;
    pal::BOOL DeleteAllItems() override;

    // The script's id of an item (0 for none), given on first sight; the item of an id (null
    // for 0 and for ids of items that are gone).
    std::uint32_t IdOf(pal::HTREEITEM item);
    pal::HTREEITEM ItemOf(std::uint32_t id) const;
    // Expands the item, and with `children` its whole branch.
    void ExpandBranchEx(pal::HTREEITEM item, bool children);

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Forget(pal::HTREEITEM item);  // the item and its branch leave the id maps
    void DropTipTool();                // the tree leaves the shared tooltip

    std::unordered_map<std::uint32_t, pal::HTREEITEM> m_byId;
    std::unordered_map<pal::HTREEITEM, std::uint32_t> m_ids;
    std::uint32_t m_nNextId = 1;
    bool m_bTipTool = false;   // the tree is a tool of the shared tooltip
    std::string m_strTipText;  // the text last given to it
};

}  // namespace zelcontrol
