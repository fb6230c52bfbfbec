/*
 * Declares two tree controls built on pal::CTreeCtrl that keep their check state in different
 * places. CTreeCtrlEx is driven through the abstract ITreeCtrlEx and keeps a TreeItemInfo per
 * recorded item in a map keyed by the item handle, so text, colours and check counts live beside
 * the tree and must change together with it. Notifications come in through OnChildNotify, and
 * script code hears of clicks and checks through OnTreeEvent. CTreeCtrlChk has no such map: an
 * item's image index is its state and its item data is its group.
 */
#pragma once

// The tree control (type 510) with its own label colours, bold labels and check boxes as state
// images, plain or "smart" (a parent is checked when its whole branch is, partly checked when
// some of it is; checking a parent checks its branch); and the check-box tree of the property
// dialogs (CTreeCtrlChk), whose items carry a check box as their image, grouped by item data.

#include <map>
#include <memory>
#include <string>

#include "pal/controls/imagelist.h"
#include "pal/controls/treectrl.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

// Tree events to OnTreeEvent.
inline constexpr int CE_TREE_CLICK = 117;
inline constexpr int CE_TREE_DBLCLICK = 118;
inline constexpr int CE_TREE_CHECK = 119;
// Not consecutive with the other codes, so a range test over 117 to 119 misses the right click.
inline constexpr int CE_TREE_RCLICK = 129;

// The abstract face of the tree. Callers compiled against it reach the methods by table position,
// so adding, removing or reordering a virtual means rebuilding them together with the control.
class ITreeCtrlEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual pal::HTREEITEM InsertItem(const char* text, int image, int selected_image, pal::HTREEITEM parent,
                                      pal::HTREEITEM after) = 0;
    virtual pal::HTREEITEM InsertItem(const char* text, pal::HTREEITEM parent, pal::HTREEITEM after) = 0;
    virtual pal::HTREEITEM InsertItem(pal::UINT mask, const char* text, int image, int selected_image,
                                      pal::UINT state, pal::UINT state_mask, pal::LPARAM data,
                                      pal::HTREEITEM parent, pal::HTREEITEM after) = 0;
    virtual pal::HTREEITEM InsertItemStruct(const pal::TVINSERTSTRUCT* insert) = 0;
    virtual void DeleteItem(pal::HTREEITEM item) = 0;
    virtual pal::BOOL DeleteAllItems() = 0;
    virtual void AddIcon(pal::WORD icon_id) = 0;
    virtual void MakeImageList() = 0;
    virtual void DeleteImageList() = 0;
    virtual void CollapseBranch(pal::HTREEITEM item) = 0;
    virtual void ExpandBranch(pal::HTREEITEM item) = 0;
    virtual void ExpandAll() = 0;
    virtual void CollapseAll() = 0;
    virtual pal::BOOL SelectItem(pal::HTREEITEM item) = 0;
    virtual pal::HTREEITEM GetLastItem(pal::HTREEITEM item) = 0;
    virtual pal::HTREEITEM GetNextItem(pal::HTREEITEM item) = 0;
    virtual pal::HTREEITEM GetPrevItem(pal::HTREEITEM item) = 0;
    // The flags share one type, so the compiler does not notice when two of them are swapped in a
    // call.
    virtual pal::HTREEITEM FindItem(const char* text, pal::BOOL match_case, pal::BOOL down,
                                    pal::BOOL whole_word, pal::BOOL wrap, pal::HTREEITEM start) = 0;
    virtual void SetItemTextColor(pal::HTREEITEM item, PimColor color) = 0;
    virtual void SetItemBold(pal::HTREEITEM item, pal::BOOL bold) = 0;
    virtual void SetItemText(pal::HTREEITEM item, const char* text) = 0;
    virtual void UseCheckBox(pal::BOOL use, pal::BOOL smart) = 0;
    virtual pal::BOOL GetCheckItem(pal::HTREEITEM item) = 0;
    virtual int GetCheckedCount() = 0;
    virtual int GetBranchCheckedCount(pal::HTREEITEM item) = 0;
    virtual pal::HTREEITEM GetFirstChecked() = 0;
    virtual pal::HTREEITEM GetNextChecked(pal::HTREEITEM item) = 0;
    virtual pal::HTREEITEM GetPrevChecked(pal::HTREEITEM item) = 0;
    virtual void SetCheckItem(pal::HTREEITEM item, pal::BOOL check) = 0;
    virtual int UpdateAncestorCount(pal::HTREEITEM item, int change) = 0;
    virtual void SetBranchCheck(pal::HTREEITEM item, pal::BOOL check) = 0;
    virtual int GetStateImage(pal::HTREEITEM item) = 0;
    virtual void SetItemCheckState(pal::HTREEITEM item, pal::BOOL check) = 0;
    virtual int IncrementTotal(pal::HTREEITEM item) = 0;

protected:
    // Protected and not virtual, so deleting through an ITreeCtrlEx pointer does not compile; the
    // lifetime belongs to the control object.
    ~ITreeCtrlEx() = default;
};

// What the control remembers about one item. A new record starts not bold, unchecked and with both
// counts 0; the colours have no initialiser here, so their start values come from the constructor
// or from PimColor itself.
struct TreeItemInfo {
    int bold = 0;
    std::string text;
    std::string tooltip;
    PimColor text_color;
    PimColor back_color;
    int checked = 0;
    int checked_count = 0;
    int total = 0;
    TreeItemInfo();
};

}  // namespace zelcontrol

class QB_EXPORT CTreeCtrlEx : public pal::CTreeCtrl,
                              public zelcontrol::IZelUnknownImpl<CTreeCtrlEx>,
                              public zelcontrol::ITreeCtrlEx {
public:
    CTreeCtrlEx();
    ~CTreeCtrlEx() override;
    // The cast matters because the class has several bases: the ITreeCtrlEx part need not start
    // where the object starts, and a plain conversion of this to void* would lose the adjustment.
    // Whoever receives the pointer must cast it back to ITreeCtrlEx*, not to CTreeCtrlEx*.
    void* MainInterface() { return static_cast<zelcontrol::ITreeCtrlEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CTreeCtrlEx)

    // The event hook of the script binding: 117 click, 118 double click, 119 check, 129 right
    // click, with the item.
    virtual int OnTreeEvent(pal::WORD code, pal::HTREEITEM item);

    // Declaring InsertItem here hides any pal::CTreeCtrl member of that name, so code in this
    // class that wants the base version has to qualify the call or it comes back to these
    // overloads.
    pal::HTREEITEM InsertItem(const char* text, int image, int selected_image, pal::HTREEITEM parent,
                              pal::HTREEITEM after) override;
    pal::HTREEITEM InsertItem(const char* text, pal::HTREEITEM parent, pal::HTREEITEM after) override;
    pal::HTREEITEM InsertItem(pal::UINT mask, const char* text, int image, int selected_image,
                              pal::UINT state, pal::UINT state_mask, pal::LPARAM data, pal::HTREEITEM parent,
                              pal::HTREEITEM after) override;
    pal::HTREEITEM InsertItemStruct(const pal::TVINSERTSTRUCT* insert) override;
    void DeleteItem(pal::HTREEITEM item) override;
    pal::BOOL DeleteAllItems() override;
    void AddIcon(pal::WORD icon_id) override;
    void MakeImageList() override;
    void DeleteImageList() override;
    void CollapseBranch(pal::HTREEITEM item) override;
    void ExpandBranch(pal::HTREEITEM item) override;
    void ExpandAll() override;
    void CollapseAll() override;
    pal::BOOL SelectItem(pal::HTREEITEM item) override;
    pal::HTREEITEM GetLastItem(pal::HTREEITEM item) override;
    pal::HTREEITEM GetNextItem(pal::HTREEITEM item) override;
    pal::HTREEITEM GetPrevItem(pal::HTREEITEM item) override;
    pal::HTREEITEM FindItem(const char* text, pal::BOOL match_case, pal::BOOL down, pal::BOOL whole_word,
                            pal::BOOL wrap, pal::HTREEITEM start) override;
    void SetItemTextColor(pal::HTREEITEM item, PimColor color) override;
    void SetItemBold(pal::HTREEITEM item, pal::BOOL bold) override;
    void SetItemText(pal::HTREEITEM item, const char* text) override;
    void UseCheckBox(pal::BOOL use, pal::BOOL smart) override;
    pal::BOOL GetCheckItem(pal::HTREEITEM item) override;
    int GetCheckedCount() override;
    int GetBranchCheckedCount(pal::HTREEITEM item) override;
    pal::HTREEITEM GetFirstChecked() override;
    pal::HTREEITEM GetNextChecked(pal::HTREEITEM item) override;
    pal::HTREEITEM GetPrevChecked(pal::HTREEITEM item) override;
    void SetCheckItem(pal::HTREEITEM item, pal::BOOL check) override;
    int UpdateAncestorCount(pal::HTREEITEM item, int change) override;
    void SetBranchCheck(pal::HTREEITEM item, pal::BOOL check) override;
    int GetStateImage(pal::HTREEITEM item) override;
    void SetItemCheckState(pal::HTREEITEM item, pal::BOOL check) override;
    int IncrementTotal(pal::HTREEITEM item) override;

    // Called by the script bindings.
    void SetItemTooltipText(pal::HTREEITEM item, const char* text);
    // Stores the number as given, without reducing it to 0 or 1 and without repainting: after
    // put_Tooltips(5), get_Tooltips returns 5. Test it for nonzero, not for equality with 1.
    void put_Tooltips(int on) { m_bTooltips = on; }
    int get_Tooltips() const { return m_bTooltips; }
    void SetRedraw(pal::BOOL on);
    void SetItemHighlight(pal::BOOL on);

    // The record of an item (null without one).
    const zelcontrol::TreeItemInfo* ItemInfo(pal::HTREEITEM item) const;
    // Counts the entries of m_items, not the tree's own items; the two differ when an item has no
    // record.
    std::size_t RecordCount() const { return m_items.size(); }

    void PreSubclassWindow() override;
    // In the MFC scheme the parent hands the control's own notifications back to it here. The
    // return value only says whether the message was handled; the answer itself, such as a
    // custom-draw code, has to go through result.
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

protected:
    void OnDestroy() override;
    void OnNcPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;

private:
    // The writable counterpart of ItemInfo. The record stays owned by m_items, so the pointer must
    // not be deleted or kept after the entry is erased.
    zelcontrol::TreeItemInfo* Info(pal::HTREEITEM item);
    void Redraw();
    pal::RECT LabelArea(pal::HTREEITEM item);
    // In a Win32 tree the state image is a four-bit index at bit 12 of the item state: image 2 is
    // stored as 0x2000. Index 0 means no state image, so usable indices run from 1 to 15.
    void SetStateImage(pal::HTREEITEM item, int image);
    void OnClick(bool right);
    void OnDoubleClick();
    // Win32 custom draw works in stages: unless the answer at the first stage asks for item
    // notifications, no per-item call follows and no label colour can be set.
    pal::LRESULT CustomDraw(pal::NMTVCUSTOMDRAW* cd);
    void BuildStateImages();

    PimColor m_crBack;
    PimColor m_crText;
    PimColor m_crSelBack;
    PimColor m_crSelText;
    pal::CImageList m_imageList;
    int m_bUseCheckBox = 1;
    int m_bSmartCheck = 1;
    // A Win32 tree does not own the image lists set on it, so this one must outlive its use by the
    // window. As a member it is destroyed before the pal::CTreeCtrl base.
    pal::CImageList m_stateImageList;
    // Each record is a separate allocation, so inserting other items does not move it. An entry
    // must go when its item goes: a later item given the same handle value would otherwise inherit
    // the old text, colours and check state.
    std::map<pal::HTREEITEM, std::unique_ptr<zelcontrol::TreeItemInfo>> m_items;
    unsigned char m_bClicked = 0;
    int m_bTooltips = 1;
    int m_bRedraw = 1;
    int m_bHighlight = 1;
};

// The check-box tree: image 0 unchecked, 1 checked, 2 disabled (icons 6004, 6001, 1006).
class QB_EXPORT CTreeCtrlChk : public pal::CTreeCtrl {
public:
    pal::HTREEITEM InsertCheckItem(const char* text, pal::BOOL checked, pal::DWORD_PTR data);
    void SetCheck(pal::HTREEITEM item, pal::BOOL check);
    pal::BOOL IsChecked(pal::HTREEITEM item, pal::BOOL* checked);
    pal::BOOL SetItemEnabled(pal::HTREEITEM item, pal::BOOL enable);
    void EnableAllRoots(pal::BOOL enable);
    // Groups are compared through the item data given to InsertCheckItem, so that value cannot
    // also carry something unique to each item.
    pal::BOOL IsGroupChecked(pal::DWORD_PTR data);
    void DisableOtherGroups(pal::DWORD_PTR data);
    void ApplyExclusiveState();

    // In MFC this runs both for a window created in code and for a dialog control being
    // subclassed, whereas a creation message is already past in the second case.
    void PreSubclassWindow() override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    int ImageOf(pal::HTREEITEM item) const;
    // A tree item has one image for its normal and one for its selected look; if the two differ,
    // the box appears to change when the item is selected.
    void SetImage(pal::HTREEITEM item, int image);

    // The only data member: no check state is kept outside the tree. An item showing image 2
    // (disabled) therefore no longer tells by its image whether it was at 0 or 1 before.
    pal::CImageList m_imageList;
};
