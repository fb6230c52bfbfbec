#pragma once

// CListBox: a single-selection list of rows, each with a text (CP949) and a 32-bit item data
// word, answering the LB_ messages. Rows are as high as the item height (LB_SETITEMHEIGHT; at
// creation the font's line height + 2). With LBS_OWNERDRAWFIXED the owner paints each row
// (WM_DRAWITEM, ODT_LISTBOX) and hears of every deleted row (WM_DELETEITEM), otherwise the list
// paints the texts itself. The owner is the parent of a child list, or the owner given at
// creation of a pop-up list (the combo box whose drop-down it is).
//
// A click or the arrow keys (Up, Down, Page Up, Page Down, Home, End) move the selection; with
// LBS_NOTIFY the owner gets LBN_SELCHANGE and, on a double click, LBN_DBLCLK. With WS_VSCROLL
// the window's own scroll bar moves the top row.
//
// With LBS_MULTICOLUMN the rows fill a column from top to bottom (as many as fit the client
// height), then the next column to the right, each column as wide as LB_SETCOLUMNWIDTH says; the
// list scrolls by whole columns (the top row is the first of the leftmost column shown), with
// the horizontal scroll bar under WS_HSCROLL, and Left and Right move the selection by a column.

#include <string>
#include <vector>

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr DWORD LBS_MULTICOLUMN = 0x0200;
inline constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_SETCOLUMNWIDTH = 0x0195;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
inline constexpr UINT LB_ITEMFROMPOINT = 0x01A9;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
inline constexpr UINT WM_DELETEITEM = 0x002D;
inline constexpr UINT WM_COMPAREITEM = 0x0039;

struct DELETEITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    HWND hwndItem = 0;
    ULONG_PTR itemData = 0;
};

// Case-insensitive (ASCII) prefix test of CP949 texts, as the list's string searches use it.
QB_EXPORT bool Cp949StartsWithNoCase(std::string_view text, std::string_view prefix);

class QB_EXPORT CListBox : public CWnd {
public:
    CListBox() = default;
    ~CListBox() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int AddString(const char* text) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, Text(text))); }
    int InsertString(int index, const char* text) {
        return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), Text(text)));
    }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) {
        return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index)));
    }
    std::string GetText(int index) const;
    DWORD_PTR GetItemData(int index) const {
        return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data) {
        return static_cast<int>(
            SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    int GetItemHeight(int index) const {
        return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
    }
    int SetItemHeight(int index, UINT height) {
        return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
    }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
    int SetTopIndex(int index) {
        return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index)));
    }
    int GetItemRect(int index, RECT* rect) const {
        return static_cast<int>(
            SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    void SetColumnWidth(int width) { SendMessage(LB_SETCOLUMNWIDTH, static_cast<WPARAM>(width)); }
    int FindStringExact(int start, const char* text) const {
        return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), Text(text)));
    }
    // The window that gets the notices and owner-draw messages in place of the parent (the combo
    // box of a drop-down list, whose pop-up window is owned by the combo's top-level window).
    void SetNoticeWindow(CWnd* wnd) { notice_ = wnd; }
    // The row under a client point, -1 for none.
    int ItemFromPoint(CPoint point) const;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint screen_point) override;
    void OnSize(UINT type, int cx, int cy) override;
    // The window that gets the list's notices and owner-draw messages.
    CWnd* NoticeTarget() const;
    void NotifyOwner(UINT code);
    // Selects a row as the user does (keeps it in view, LBN_SELCHANGE with LBS_NOTIFY).
    void SelectByUser(int index);

private:
    struct Row {
        std::string text;
        ULONG_PTR data = 0;
    };
    static LPARAM Text(const char* text) { return reinterpret_cast<LPARAM>(text); }
    int Insert(int index, const char* text);
    void DeleteRow(std::size_t index);
    bool MultiColumn() const { return (GetStyle() & LBS_MULTICOLUMN) != 0; }
    int VisibleRows() const;     // rows in the client height (of one column)
    int VisibleColumns() const;  // whole columns in the client width (1 without columns)
    int PageItems() const { return VisibleRows() * VisibleColumns(); }
    // The client rectangle of row `index` at the present top row.
    RECT ItemRect(int index) const;
    // Scrolls so that row `top` (rounded down to its column's first) is the top row.
    void ScrollTo(int top);
    void EnsureVisible(int index);
    void UpdateScroll();
    int Find(int start, std::string_view text, bool exact) const;

    std::vector<Row> rows_;
    CWnd* notice_ = nullptr;
    int cur_ = -1;
    int top_ = 0;
    int item_height_ = 0;
    int column_width_ = 0;   // LBS_MULTICOLUMN: 0 until set, then the width of a column
    DWORD scroll_bars_ = 0;  // WS_VSCROLL, WS_HSCROLL as created
};

}  // namespace pal
