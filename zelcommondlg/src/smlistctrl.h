#pragma once

// The report list of the dialogs' symbol lists: vertical grid lines, sorting on a header click
// (zelcommondlg::CSortClass), columns moved by dragging their header (CMyHeaderCtrl), a repaint
// of the selected rows on focus changes, and an owner-drawn row painter with a full-row
// selection band and a sign colouring of values.
//
// A dialog makes the list as its template's item (CreateAsItem): the item keeps the style it is
// given, so the template's report lists are painted by the list view itself. A list made with
// Create sets its own style: report view, owner-drawn rows, label editing.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pal/controls/header.h"
#include "pal/controls/listctrl.h"

namespace zelcommondlg {

// Sorts a list on one column. While the object lives every row's item data is replaced by its
// own record (the old item data and the row's text in the column); the destructor puts the
// item data back. Rows must not be added or removed while it lives.
class CSortClass {
public:
    enum Type { kNumber = 1, kText = 2, kDate = 3, kDecimal = 4 };

    CSortClass(pal::CListCtrl* list, int column);
    virtual ~CSortClass();
    CSortClass(const CSortClass&) = delete;
    CSortClass& operator=(const CSortClass&) = delete;

    void Sort(pal::BOOL ascending, int type);

    // The comparison of two cell texts for a sort parameter (the type, negative for a
    // descending sort): -1, 0 or 1, a strict weak order for every type.
    //   number: blanks and commas dropped, the first 99 characters read as a 64-bit integer;
    //   text: without regard to case; date: in the user's locale, texts that are no date after
    //   every date in both directions; decimal: as reals, texts that are no number (NaN) last.
    // Why three-way rather than a difference or a plain "earlier or not": the list merges its
    // rows by this order, so it has to be one. The difference of two 32-bit numbers overflows
    // and turns its sign; equal dates answering 1 both ways, or a text that is no date being
    // equal to every date while the dates differ, are no order: where such rows land would
    // depend on where they stood before the sort.
    static int CompareTexts(std::string_view a, std::string_view b, pal::LPARAM param);

private:
    struct Entry {
        pal::DWORD_PTR data = 0;
        std::string text;
    };
    static int Compare(pal::LPARAM a, pal::LPARAM b, pal::LPARAM param);

    pal::CListCtrl* m_pList = nullptr;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

}  // namespace zelcommondlg

class CSMListCtrl;

// The list's header: a column is moved by pressing on its item and dragging it; a marker
// below the header shows where it would go, and the list moves it when the button goes up.
class CMyHeaderCtrl : public pal::CHeaderCtrl {
public:
    using MoveCallback = void (CSMListCtrl::*)(int from, int to);

    CMyHeaderCtrl() = default;
    ~CMyHeaderCtrl() override = default;
    void SetMoveCallback(MoveCallback callback, CSMListCtrl* context) {
        m_pfnMove = callback;
        m_pMoveContext = context;
    }
    // The drag's state, for tests and the list.
    bool IsDragging() const { return m_bDragging; }
    int GetDropPosition() const { return m_nDropPos; }

protected:
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;

private:
    pal::BOOL m_bArmed = pal::FALSE;
    pal::BOOL m_bDragging = pal::FALSE;
    std::vector<int> m_widths;  // the items' widths while dragging
    int m_nPressed = -1;
    int m_nDropPos = -1;
    pal::RECT m_rcMarker{};
    MoveCallback m_pfnMove = nullptr;
    CSMListCtrl* m_pMoveContext = nullptr;
};

class CSMListCtrl : public pal::CListCtrl {
public:
    CSMListCtrl();
    ~CSMListCtrl() override;

    // Makes the list as a dialog template's item: the style stays as given.
    pal::BOOL CreateAsItem(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id);

    void MoveColumn(int from, int to);
    void RepaintSelectedItems();
    void UnselectAll();
    int FindItemByText(const std::string& text) const;
    CMyHeaderCtrl& HeaderCtrl() { return m_headerCtrl; }

    pal::BOOL PreCreateWindow(pal::CREATESTRUCT& cs) override;
    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override;
    void MeasureItem(pal::LPMEASUREITEMSTRUCT mis) override;

    int m_nSortColumn = -1;
    pal::BOOL m_bSortAscending = pal::TRUE;
    pal::BOOL m_bSortOnHeaderClick = pal::TRUE;
    pal::BOOL m_bVertGridLines = pal::TRUE;

protected:
    pal::BOOL OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) override;
    void OnPaint() override;
    void OnSetFocus(pal::CWnd* old_focus) override;
    void OnKillFocus(pal::CWnd* new_focus) override;

private:
    bool IsReport() const { return (GetStyle() & pal::LVS_TYPEMASK) == pal::LVS_REPORT; }
    void OnHeaderClicked(const pal::NMHEADER* nm);
    void EraseBelowLastRow();

    CMyHeaderCtrl m_headerCtrl;
    pal::COLORREF m_clrSelBack;
    pal::COLORREF m_clrSelText;
    bool m_bOwnStyle = true;  // Create, not CreateAsItem
};
