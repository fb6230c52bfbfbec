#pragma once

// CListCtrl: the list view in report view (LVS_REPORT): rows of texts, one per column, under a
// column header (a CHeaderCtrl child at the top of the client area; LVS_NOCOLUMNHEADER hides
// it). Each row keeps its texts, a state (LVIS_SELECTED, LVIS_FOCUSED), an image index and a
// value of the caller's (the item data).
//
// Scrolling is the window's own scroll information: SB_VERT in rows (range 0 to rows - 1, page
// the rows that fit, position the top row) and SB_HORZ in pixels (range 0 to the columns'
// width - 1, page the client width). WM_VSCROLL / WM_HSCROLL with any code move the view, so a
// bar of another window can drive it; the header moves with the horizontal position.
//
// LVS_OWNERDRAWFIXED: every visible row is painted by WM_DRAWITEM (ODT_LISTVIEW, itemID the
// row, rcItem the row's bounds, itemData the item data) sent to the parent, whose default
// handling reflects it to DrawItem; the row height comes from WM_MEASUREITEM (at creation and
// on WM_SETFONT), reflected to MeasureItem. Otherwise the rows are drawn as texts.
//
// Notices to the parent (WM_NOTIFY): NM_CLICK, NM_DBLCLK, NM_RCLICK (NMITEMACTIVATE),
// LVN_ITEMCHANGED when a row's state changes, LVN_COLUMNCLICK for a header click, and
// LVN_BEGINDRAG (NMLISTVIEW: the row and the press point) once when the pointer, pressed on a
// row with the left button, moves more than the drag distance (SM_CXDRAG / SM_CYDRAG) while the
// button is held; the parent then drives the drag itself (capture, drag image). The header's
// own notices reach the list first (WM_NOTIFY to the list, where a derived class may handle
// them in OnNotify).
//
// A derived class that wants its own header object (to paint it) names it with
// SetHeaderObject before Create; the list makes its header window with that object.

#include <memory>
#include <string>
#include <vector>

#include "pal/controls/header.h"
#include "pal/controls/notify.h"
#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

class CImageList;

inline constexpr DWORD LVS_ICON = 0x0000;
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_TYPEMASK = 0x0003;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_EDITLABELS = 0x0200;
inline constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
// Owner data: the list keeps only a row count and the rows' states; it asks its parent for
// every text it shows or is asked for with LVN_GETDISPINFO (NMLVDISPINFO, pszText a buffer of
// cchTextMax bytes the parent fills).
inline constexpr DWORD LVS_OWNERDATA = 0x1000;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;

inline constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
inline constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

inline constexpr UINT LVCF_FMT = 0x0001;
inline constexpr UINT LVCF_WIDTH = 0x0002;
inline constexpr UINT LVCF_TEXT = 0x0004;
inline constexpr UINT LVCF_SUBITEM = 0x0008;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
inline constexpr int LVCFMT_JUSTIFYMASK = 3;
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_IMAGE = 0x0002;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;
inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr UINT LVIS_DROPHILITED = 0x0008;
inline constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;

inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr int LVSIL_STATE = 2;
inline constexpr int LVNI_ALL = 0x0000;
inline constexpr int LVNI_FOCUSED = 0x0001;
inline constexpr int LVNI_SELECTED = 0x0002;
inline constexpr int LVIR_BOUNDS = 0;
inline constexpr int LVIR_ICON = 1;
inline constexpr int LVIR_LABEL = 2;
inline constexpr UINT LVHT_NOWHERE = 0x0001;
inline constexpr UINT LVHT_ONITEMLABEL = 0x0004;

inline constexpr UINT LVM_FIRST = 0x1000;
inline constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;  // kind → CImageList*
inline constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;  // kind, CImageList* → the previous one
inline constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr UINT LVM_GETITEMA = LVM_FIRST + 5;     // 0, LVITEM* → BOOL
inline constexpr UINT LVM_SETITEMA = LVM_FIRST + 6;     // 0, LVITEM* → BOOL
inline constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;  // 0, LVITEM* → index or -1
inline constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;   // row → BOOL
inline constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
inline constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;  // start, flags → row or -1
inline constexpr UINT LVM_FINDITEMA = LVM_FIRST + 13;  // start (-1: from the first), LVFINDINFO* → row or -1
inline constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;  // row, RECT* (left = code) → BOOL
inline constexpr UINT LVM_HITTEST = LVM_FIRST + 18;      // 0, LVHITTESTINFO* → row or -1
inline constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
inline constexpr UINT LVM_SCROLL = LVM_FIRST + 20;  // dx pixels, dy pixels
inline constexpr UINT LVM_GETCOLUMNA = LVM_FIRST + 25;
inline constexpr UINT LVM_SETCOLUMNA = LVM_FIRST + 26;
inline constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;  // column, LVCOLUMN* → index or -1
inline constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
inline constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
inline constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;  // column, MAKELPARAM(width, 0)
inline constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
inline constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
inline constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
inline constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;  // row (-1 all), LVITEM*
inline constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;  // row, mask → state
inline constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;  // row, LVITEM* → length
inline constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;  // row, LVITEM* → BOOL
inline constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;     // sort value, PFNLVCOMPARE → BOOL
inline constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
inline constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;  // mask, style → old
inline constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
inline constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;  // row, RECT* (top column, left code)

inline constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;  // rows (owner data) → BOOL
inline constexpr UINT LVM_GETSELECTIONMARK = LVM_FIRST + 66;
inline constexpr UINT LVM_SETSELECTIONMARK = LVM_FIRST + 67;  // 0, row → previous
inline constexpr UINT LVN_FIRST = 0u - 100u;
inline constexpr UINT LVN_GETDISPINFOA = LVN_FIRST - 50;
inline constexpr UINT LVN_ENDSCROLL = LVN_FIRST - 81;
inline constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
inline constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
inline constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
// The end of a label edit (NMLVDISPINFO; pszText null when the edit was cancelled). The list
// itself has no label editor: a derived list's editor sends it.
inline constexpr UINT LVN_ENDLABELEDITA = LVN_FIRST - 6;
inline constexpr UINT LVN_ENDLABELEDITW = LVN_FIRST - 76;

// LVM_FINDITEM: LVFI_PARAM finds the row whose item data is lParam; LVFI_STRING the row whose
// text equals psz without regard to case (LVFI_PARTIAL: begins with it). The search starts
// after the start row; LVFI_WRAP goes on from the first row up to the start row.
inline constexpr UINT LVFI_PARAM = 0x0001;
inline constexpr UINT LVFI_STRING = 0x0002;
inline constexpr UINT LVFI_PARTIAL = 0x0008;
inline constexpr UINT LVFI_WRAP = 0x0020;

struct LVFINDINFO {
    UINT flags = 0;
    const char* psz = nullptr;
    LPARAM lParam = 0;
    POINT pt{};
    UINT vkDirection = 0;
};

struct LVCOLUMN {
    UINT mask = 0;
    int fmt = 0;
    int cx = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
    int iImage = 0;
    int iOrder = 0;
};
using LPLVCOLUMN = LVCOLUMN*;

struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
    int iIndent = 0;
};
using LPLVITEM = LVITEM*;

struct LVHITTESTINFO {
    POINT pt{};
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = 0;
};

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction{};
    LPARAM lParam = 0;
};
using LPNMLISTVIEW = NMLISTVIEW*;
using NMITEMACTIVATE = NMLISTVIEW;

struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEM item;
};

// The rows' item data of two rows and the sort value; < 0, 0, > 0 as for a sort.
using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);

class QB_EXPORT CListCtrl : public CWnd {
public:
    CListCtrl();
    ~CListCtrl() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The header object the list makes its header window with (before Create; null: its own).
    void SetHeaderObject(CHeaderCtrl* header) { header_ = header; }
    CHeaderCtrl* GetHeaderCtrl() const;

    // The image list of a kind (LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE), not owned. As on the
    // system's list, with small images a row is as high as the taller of its text and the
    // images (no further room for the text); the rows draw no images.
    CImageList* SetImageList(CImageList* images, int kind) {
        return reinterpret_cast<CImageList*>(
            SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(images)));
    }
    CImageList* GetImageList(int kind) const {
        return reinterpret_cast<CImageList*>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    int InsertColumn(int column, const LVCOLUMN* col);
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1,
                     int subitem = -1);
    BOOL DeleteColumn(int column) {
        return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(column)));
    }
    BOOL GetColumn(int column, LVCOLUMN* col) const {
        return static_cast<BOOL>(
            SendMessage(LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(col)));
    }
    int GetColumnWidth(int column) const {
        return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
    }
    BOOL SetColumnWidth(int column, int width) {
        return static_cast<BOOL>(
            SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0)));
    }
    int InsertItem(const LVITEM* item) {
        return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    int InsertItem(int row, const char* text);
    int InsertItem(int row, const char* text, int image);
    BOOL DeleteItem(int row) {
        return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(row)));
    }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    BOOL GetItem(LVITEM* item) const {
        return static_cast<BOOL>(SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(const LVITEM* item) {
        return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItemText(int row, int subitem, const char* text);
    std::string GetItemText(int row, int subitem) const;
    int GetItemText(int row, int subitem, char* buffer, int size) const;
    BOOL SetItemData(int row, DWORD_PTR data);
    DWORD_PTR GetItemData(int row) const;
    BOOL SetItemState(int row, UINT state, UINT mask);
    UINT GetItemState(int row, UINT mask) const {
        return static_cast<UINT>(
            SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(row), static_cast<LPARAM>(mask)));
    }
    int FindItem(const LVFINDINFO* info, int start = -1) const {
        return static_cast<int>(
            SendMessage(LVM_FINDITEMA, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(info)));
    }
    int GetNextItem(int row, int flags) const {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(row), flags));
    }
    UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
    BOOL GetItemRect(int row, RECT* rc, UINT code) const;
    BOOL GetSubItemRect(int row, int subitem, int code, RECT* rc) const;
    int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
    int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
    BOOL EnsureVisible(int row, BOOL partial_ok) {
        return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), partial_ok));
    }
    BOOL Scroll(SIZE size) {
        return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy));
    }
    int HitTest(POINT p, UINT* flags = nullptr) const;
    // Owner data: the number of rows (states of rows beyond it are dropped).
    BOOL SetItemCount(int count) {
        return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count)));
    }
    // The row last selected with the mouse or keys, or set; -1 when none.
    int GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
    int SetSelectionMark(int row) {
        return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(row)));
    }
    DWORD SetExtendedStyle(DWORD style) {
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
    }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
        return static_cast<BOOL>(
            SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
    }

    // The owner-draw hooks (reached through the parent's reflection).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Row {
        std::vector<std::string> texts;  // one per column
        UINT state = 0;
        int image = -1;
        LPARAM param = 0;
    };
    int ColumnCount() const;
    int TotalWidth() const;
    int HeaderHeight() const;
    int RowTop(int row) const;
    int PerPage() const;
    int HScroll() const;
    void Relayout();
    void UpdateScrollBars();
    void ScrollToRow(int top);
    void ScrollToX(int x);
    // `thumb`: the 16-bit position of SB_THUMBTRACK / SB_THUMBPOSITION.
    void OnScroll(int bar, UINT code, int thumb);
    void Paint(CDC& dc);
    void MeasureRows();
    void ChangeState(int row, UINT state, UINT mask);
    void SelectOnly(int row);
    void NotifyParent(UINT code, int row, int subitem, POINT p);
    void InvalidateRow(int row);
    RECT RowBounds(int row) const;
    int ColumnLeft(int column) const;

    CHeaderCtrl* header_ = nullptr;
    std::unique_ptr<CHeaderCtrl> own_header_;
    int drag_row_ = -1;  // the row a left press may start a drag from, -1 none
    POINT drag_from_{};
    std::vector<Row> rows_;
    DWORD ex_style_ = 0;
    int row_height_ = 16;
    CImageList* images_[3] = {nullptr, nullptr, nullptr};  // by kind, LVSIL_NORMAL to LVSIL_STATE
    bool updating_scroll_ = false;
    int selection_mark_ = -1;
};

}  // namespace pal
