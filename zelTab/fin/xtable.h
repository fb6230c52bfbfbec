/*
 * Keeps a grid of cells that carry their own text, colours and client rectangle, and both painting
 * and hit testing work from those rectangles. Create builds the grid, the setters fill it, and
 * sizing or scrolling rewrites the rectangles. The top row, visible row count and bar width tie
 * these parts together: sizing sets the last two when there is a bar, scrolling moves the first,
 * and painting and clicks read them. Most setters change only the stored cells, so the owner
 * invalidates the window when it has finished.
 */
#pragma once

// CXTable: a small owner-drawn table of text cells laid out in rows, painted double-buffered,
// with an optional skinned vertical scroll bar, a row-selection highlight and a click notice to
// the parent (WM_USER+2001, wParam the control id, lParam the clicked cell's text).

#include <memory>
#include <string>
#include <vector>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/wnd.h"

namespace zelcontrol {
// A forward declaration is enough here because the constructor and destructor are defined in the
// source file.
class ISkinScroll;
}

class CXTable : public pal::CWnd {
public:
    // The text pointer sent with this message is valid only while the parent handles it.
    static constexpr pal::UINT kNotifyMessage = 0x0400 + 2001;
    static constexpr pal::UINT kScrollBarId = 7000;
    // Taken from the table's width only while the bar is shown.
    static constexpr int kBarWidth = 18;
    static constexpr int kDefaultRowHeight = 27;
    static constexpr int kDefaultCellWidth = 120;

    // A cell's stored state. The rectangle is in client coordinates and reflects the last layout;
    // for a row scrolled off above the top it is out of date.
    struct _Cell {
        int row = -1;
        int column = -1;
        pal::RECT rect{};
        std::string text;
        // The lasting column width, from which a scroll rebuilds rect. At 0 or below the cell is
        // not drawn.
        int width = 0;
        pal::UINT format = pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE;
        // Used only while custom_back is set.
        pal::COLORREF back_color = pal::RGB(255, 255, 255);
        pal::COLORREF text_color = 0;
        pal::BOOL custom_back = pal::FALSE;
        pal::BOOL right_border = pal::TRUE;
        pal::BOOL bottom_border = pal::TRUE;
        pal::BOOL selected = pal::FALSE;
        // Marks a caption: it is kept by ClearValues and left out of the selection highlight.
        pal::BOOL bold = pal::FALSE;
    };
    struct _ROW {
        int height = kDefaultRowHeight;
        // Painting takes the highlight from this flag, not from the flags of the cells.
        pal::BOOL selected = pal::FALSE;
        std::vector<_Cell> cells;
    };

    CXTable();
    ~CXTable() override;
    CXTable(const CXTable&) = delete;
    CXTable& operator=(const CXTable&) = delete;

    using pal::CWnd::Create;
    pal::BOOL Create(pal::CWnd* parent, pal::UINT id, int rows, int columns, const pal::RECT& rect,
                     pal::BOOL scroll_bar);
    void SetTableFont(pal::CFont* font);
    // widths must point to at least as many entries as the table has columns; null is ignored.
    void SetColumnWidths(const int* widths, pal::BOOL redraw);
    void SetCellText(int row, int column, const std::string& text);
    void SetCellNumber(int row, int column, float value, char sign);
    void SetCellChange(int row, int column, double change, double rate, char sign);
    void SetRowBackColor(int row, pal::COLORREF color);
    void SetCellBold(int row, int column, pal::BOOL bold);
    void ClearValues();
    void ApplyColors();

    // Read back by the owner and the tests.
    const _Cell* GetCell(int row, int column) const;
    // A snapshot taken at the click; its row is -1 while nothing is selected.
    const _Cell& GetSelectedCell() const { return m_selected; }
    int GetTopRow() const { return m_nTopRow; }
    int GetVisibleRows() const { return m_nVisibleRows; }
    int GetBarWidth() const { return m_nBarWidth; }
    pal::CWnd* GetScrollBarWnd() const;
    pal::COLORREF GetUpColor() const { return m_crUp; }
    pal::COLORREF GetDownColor() const { return m_crDown; }

    pal::BOOL m_bGridLines = pal::TRUE;
    // Switches the highlight only; clicks still select a cell and notify the parent.
    pal::BOOL m_bRowSelection = pal::TRUE;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) override;
    pal::BOOL OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) override;
    void OnKillFocus(pal::CWnd* new_focus) override;

private:
    _Cell* CellAt(int row, int column);
    void CreateScrollBar();
    void InitTable();
    void LayoutScrollBar(int cx, int cy);
    void UpdateScrollBar(int cy);
    void StretchColumns(int available);
    void ClearSelection();
    void SelectAt(pal::CPoint point);
    void Scroll(pal::UINT code, int thumb);
    void ScrollRelayout();
    void PositionRows();
    pal::COLORREF SignColor(char sign) const;
    pal::RECT GetRowValueRect(const _ROW& row) const;
    void DrawCellText(pal::CDC* dc, const _Cell& cell);
    bool HasVisibleBar() const;

    pal::COLORREF m_crUp = pal::RGB(255, 0, 0);
    pal::COLORREF m_crDown = pal::RGB(0, 0, 255);
    int m_nRows = 0;
    int m_nColumns = 0;
    std::vector<_ROW> m_rows;
    int m_nRowHeight = kDefaultRowHeight;
    pal::CFont m_font;
    pal::CFont m_boldFont;
    // Set when the focus is lost and cleared by the next button press; while set, no highlight is
    // painted.
    pal::BOOL m_bUnfocused = pal::FALSE;
    pal::BOOL m_bWantBar = pal::FALSE;
    // Null when no bar was asked for or it could not be made, so users must test it.
    std::unique_ptr<zelcontrol::ISkinScroll> m_pBar;
    // Index of the row drawn at y 0.
    int m_nTopRow = 0;
    // Rows that fit whole, or all rows when there is no bar.
    int m_nVisibleRows = 0;
    int m_nBarWidth = 0;
    _Cell m_selected;
    pal::COLORREF m_crBack = 0;
    pal::COLORREF m_crText = 0;
    pal::COLORREF m_crSelText = 0;
    pal::COLORREF m_crLine = 0;
};
