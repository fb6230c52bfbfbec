#pragma once

// CTreeCtrl: the tree view. Items (HTREEITEM handles) with a text, a normal and a selected
// image, a state (TVIS_SELECTED, TVIS_EXPANDED, TVIS_BOLD and the state image index in bits 12
// to 15) and a value of the caller's; children are shown while their parent is expanded.
//
// Each visible row shows, from the left, the indent of its level (one more with
// TVS_LINESATROOT), the expand button (TVS_HASBUTTONS, items with children), the state image
// (with a state image list), the normal image (with a normal image list) and the label.
// TVS_HASLINES draws dotted lines (the line colour, else COLOR_GRAYTEXT) from each item's button
// column to its parent's, and down each level while siblings follow; first-level items get
// them only with TVS_LINESATROOT.
// Scrolling is the window's own scroll information: SB_VERT in rows, SB_HORZ in pixels.
//
// Notices to the parent (WM_NOTIFY): NM_CLICK, NM_DBLCLK, NM_RCLICK (NMHDR; the point of the
// mouse message is GetClickPoint), TVN_SELCHANGED and TVN_ITEMEXPANDED (NMTREEVIEW), and the
// custom-draw stages of NM_CUSTOMDRAW (NMTVCUSTOMDRAW): CDDS_PREPAINT, and with
// CDRF_NOTIFYITEMDRAW for every row CDDS_ITEMPREPAINT (clrText and clrTextBk may be changed;
// CDRF_SKIPDEFAULT draws nothing of the row) and, when asked with CDRF_NOTIFYPOSTPAINT,
// CDDS_ITEMPOSTPAINT. The parent's default handling reflects them to the control.
//
// TVS_CHECKBOXES: a click on the state image flips it between 1 and 2.

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "pal/controls/imagelist.h"
#include "pal/controls/notify.h"
#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

struct TreeNode;
using HTREEITEM = TreeNode*;

inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<INT_PTR>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<INT_PTR>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<INT_PTR>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<INT_PTR>(-0x0FFFD));

inline constexpr DWORD TVS_HASBUTTONS = 0x0001;
inline constexpr DWORD TVS_HASLINES = 0x0002;
inline constexpr DWORD TVS_LINESATROOT = 0x0004;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
inline constexpr DWORD TVS_CHECKBOXES = 0x0100;
inline constexpr DWORD TVS_FULLROWSELECT = 0x1000;

inline constexpr UINT TVIF_TEXT = 0x0001;
inline constexpr UINT TVIF_IMAGE = 0x0002;
inline constexpr UINT TVIF_PARAM = 0x0004;
inline constexpr UINT TVIF_STATE = 0x0008;
inline constexpr UINT TVIF_HANDLE = 0x0010;
inline constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
inline constexpr UINT TVIF_CHILDREN = 0x0040;
inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_BOLD = 0x0010;
inline constexpr UINT TVIS_EXPANDED = 0x0020;
inline constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) {
    return i << 12;
}

inline constexpr UINT TVE_COLLAPSE = 0x0001;
inline constexpr UINT TVE_EXPAND = 0x0002;
inline constexpr UINT TVE_TOGGLE = 0x0003;
inline constexpr UINT TVGN_ROOT = 0x0000;
inline constexpr UINT TVGN_NEXT = 0x0001;
inline constexpr UINT TVGN_PREVIOUS = 0x0002;
inline constexpr UINT TVGN_PARENT = 0x0003;
inline constexpr UINT TVGN_CHILD = 0x0004;
inline constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
inline constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
inline constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
inline constexpr UINT TVGN_CARET = 0x0009;
inline constexpr UINT TVGN_LASTVISIBLE = 0x000A;
inline constexpr int TVSIL_NORMAL = 0;
inline constexpr int TVSIL_STATE = 2;
inline constexpr UINT TVHT_NOWHERE = 0x0001;
inline constexpr UINT TVHT_ONITEMICON = 0x0002;
inline constexpr UINT TVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT TVHT_ONITEMINDENT = 0x0008;
inline constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
inline constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
inline constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
inline constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
inline constexpr UINT TVC_UNKNOWN = 0;
inline constexpr UINT TVC_BYMOUSE = 1;
inline constexpr UINT TVC_BYKEYBOARD = 2;

inline constexpr UINT TV_FIRST = 0x1100;
inline constexpr UINT TVM_INSERTITEMA = TV_FIRST + 0;  // 0, TVINSERTSTRUCT* → item
inline constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;   // 0, item (TVI_ROOT: all) → BOOL
inline constexpr UINT TVM_EXPAND = TV_FIRST + 2;       // TVE_ code, item → BOOL
inline constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;  // text only, RECT* holding the item → BOOL
inline constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
inline constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
inline constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;  // TVSIL_ → CImageList*
inline constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;  // TVSIL_, CImageList* → previous
inline constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;  // TVGN_, item → item
inline constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;   // TVGN_CARET, item (0: none) → BOOL
inline constexpr UINT TVM_GETITEMA = TV_FIRST + 12;     // 0, TVITEM* → BOOL
inline constexpr UINT TVM_SETITEMA = TV_FIRST + 13;     // 0, TVITEM* → BOOL
inline constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
inline constexpr UINT TVM_HITTEST = TV_FIRST + 17;  // 0, TVHITTESTINFO* → item
inline constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
inline constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
inline constexpr UINT TVM_SORTCHILDRENCB = TV_FIRST + 21;  // 0, TVSORTCB* → BOOL
inline constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;      // 0, COLORREF (-1: system) → previous
inline constexpr UINT TVM_SETTEXTCOLOR = TV_FIRST + 30;    // 0, COLORREF (-1: system) → previous
inline constexpr UINT TVM_GETBKCOLOR = TV_FIRST + 31;
inline constexpr UINT TVM_GETTEXTCOLOR = TV_FIRST + 32;
inline constexpr UINT TVM_SETLINECOLOR = TV_FIRST + 40;  // 0, COLORREF → previous
inline constexpr UINT TVM_GETLINECOLOR = TV_FIRST + 41;
inline constexpr COLORREF TV_DEFAULTCOLOR = 0xFFFFFFFF;  // the system colour (-1)

inline constexpr UINT TVN_FIRST = 0u - 400u;
inline constexpr UINT TVN_SELCHANGEDA = TVN_FIRST - 2;
inline constexpr UINT TVN_ITEMEXPANDEDA = TVN_FIRST - 6;

struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};

struct TVINSERTSTRUCT {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEM item;
};

// The compare function of TVM_SORTCHILDRENCB: the two items' values and the caller's value;
// negative when the first comes first.
using PFNTVCOMPARE = int (*)(LPARAM item1, LPARAM item2, LPARAM sort);
struct TVSORTCB {
    HTREEITEM hParent = nullptr;  // null or TVI_ROOT: the root items
    PFNTVCOMPARE lpfnCompare = nullptr;
    LPARAM lParam = 0;
};

struct TVHITTESTINFO {
    POINT pt{};
    UINT flags = 0;
    HTREEITEM hItem = nullptr;
};

struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag{};
};
using LPNMTREEVIEW = NMTREEVIEW*;

struct NMTVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText = 0;
    COLORREF clrTextBk = 0;
    int iLevel = 0;
};
using LPNMTVCUSTOMDRAW = NMTVCUSTOMDRAW*;

class QB_EXPORT CTreeCtrl : public CWnd {
public:
    CTreeCtrl();
    ~CTreeCtrl() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    HTREEITEM InsertItem(const TVINSERTSTRUCT* insert) {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(insert)));
    }
    HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item) {
        return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    BOOL Expand(HTREEITEM item, UINT code) {
        return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }
    BOOL Select(HTREEITEM item, UINT code) {
        return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    BOOL GetItem(TVITEM* item) const {
        return static_cast<BOOL>(SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(const TVITEM* item) {
        return static_cast<BOOL>(SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    std::string GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const char* text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selected) const;
    BOOL GetItemRect(HTREEITEM item, RECT* rc, BOOL text_only) const;
    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
    UINT GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
    HTREEITEM HitTest(POINT p, UINT* flags = nullptr) const;
    BOOL EnsureVisible(HTREEITEM item) {
        return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
    }
    CImageList* SetImageList(CImageList* list, int kind) {
        return reinterpret_cast<CImageList*>(
            SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
    }
    CImageList* GetImageList(int kind) const {
        return reinterpret_cast<CImageList*>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
    }
    // Sorts the children of one item (not deeper) by the compare function, stable.
    BOOL SortChildrenCB(const TVSORTCB* sort) {
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(sort)));
    }
    // Colours of the background, the texts and the lines; TV_DEFAULTCOLOR (-1) the system's.
    COLORREF SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, c)); }
    COLORREF SetTextColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, c)); }
    COLORREF SetLineColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETLINECOLOR, 0, c)); }
    COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETBKCOLOR)); }
    COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETTEXTCOLOR)); }
    COLORREF GetLineColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETLINECOLOR)); }
    // The client point of the mouse message that caused the last NM_CLICK, NM_DBLCLK or NM_RCLICK.
    POINT GetClickPoint() const { return click_point_; }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Row {
        TreeNode* node;
        int level;
    };
    TreeNode* Root() const { return root_.get(); }
    bool Valid(HTREEITEM item) const;
    std::vector<Row> VisibleRows() const;
    int RowIndex(TreeNode* node) const;  // -1 when not visible
    int ItemHeight() const;
    int Indent() const { return 19; }
    int ImageWidth(int kind) const;
    // The parts of a visible row, in client coordinates.
    struct Parts {
        RECT row, button, state, image, label;
    };
    Parts RowParts(const Row& row, int index) const;
    int TextWidth(const std::string& text) const;
    void SelectNode(TreeNode* node, UINT action);
    bool ExpandNode(TreeNode* node, UINT code);
    void UpdateScrollBars();
    void Paint(CDC& dc);
    void PaintLines(CDC& dc, const Row& row, const Parts& parts);
    LRESULT Notify(UINT code);
    void NotifyTree(UINT code, UINT action, TreeNode* old_node, TreeNode* new_node);
    void MouseDown(UINT message, LPARAM lParam);
    void Unlink(TreeNode* node);
    void Forget(TreeNode* node);  // the branch's handles leave the live set

    std::unique_ptr<TreeNode> root_;
    std::unordered_set<const TreeNode*> live_;
    TreeNode* selected_ = nullptr;
    CImageList* normal_images_ = nullptr;
    CImageList* state_images_ = nullptr;
    POINT click_point_{};
    bool updating_scroll_ = false;
    COLORREF bk_color_ = TV_DEFAULTCOLOR;
    COLORREF text_color_ = TV_DEFAULTCOLOR;
    COLORREF line_color_ = TV_DEFAULTCOLOR;
};

}  // namespace pal
