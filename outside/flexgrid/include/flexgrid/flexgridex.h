#pragma once

// The grid control as a window (CFlexGridEx): a table of texts drawn in cells of fixed width and
// height, a current cell that follows the mouse or the caller, column formats ("###,###" groups
// digits), in-place editing of a cell, and the Click, MouseMove and KeyDown events handed to the
// owner's sink.

#include <string>
#include <vector>

#include "pal/gdi.h"
#include "pal/wnd.h"
#include "qb/export.h"

class CFlexGridEx;

// Cell settings of put_Cell / get_Cell.
inline constexpr long flexcpText = 0;
inline constexpr long flexcpAlignment = 2;

// Editable values.
inline constexpr long flexEDNone = 0;
inline constexpr long flexEDKbd = 1;
inline constexpr long flexEDKbdMouse = 2;

// What the owner hears of the grid.
class IFlexGridEvents {
public:
    virtual void OnFlexClick(CFlexGridEx* grid) = 0;
    virtual void OnFlexMouseMove(CFlexGridEx* grid, short button, short shift, float x, float y) = 0;
    virtual void OnFlexKeyDown(CFlexGridEx* grid, short* key, short shift) = 0;

protected:
    ~IFlexGridEvents() = default;
};

// The grid's font as the control takes it: points rather than pixels.
struct FlexFont {
    std::string face;
    double points = 9.0;
    long weight = 400;
    int charset = 0;
    bool italic = false, underline = false, strike = false;
};

class QB_EXPORT CFlexGridEx : public pal::CWnd {
public:
    CFlexGridEx();
    ~CFlexGridEx() override;

    using pal::CWnd::Create;
    pal::BOOL Create(const char* name, pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent,
                     pal::UINT id);
    void SetEventSink(IFlexGridEvents* sink) { m_pSink = sink; }

    void put_Rows(long rows);
    long get_Rows() const { return static_cast<long>(m_cells.size()); }
    void put_Cols(long cols);
    long get_Cols() const { return m_nCols; }
    // The current row (-1: none).
    void put_Row(long row);
    long get_Row() const { return m_nRow; }
    long get_Col() const { return m_nCol; }
    // The cell under the mouse (-1 outside the cells).
    long get_MouseRow() const { return m_nMouseRow; }
    long get_MouseCol() const { return m_nMouseCol; }
    void Select(long row, long col);
    void put_ColWidth(long col, long twips);
    long get_ColWidth(long col) const;
    void put_ColFormat(long col, const std::string& format);
    void put_Cell(long setting, long row1, long col1, long row2, long col2, const std::string& value);
    std::string get_Cell(long setting, long row1, long col1, long row2, long col2) const;
    // The text of a cell as drawn (the column's format applied).
    std::string DisplayText(long row, long col) const;
    void put_EditMaxLength(long length) { m_nEditMax = length; }
    void put_Editable(long editable);
    long get_Editable() const { return m_nEditable; }
    // Starts editing the current cell in place; Enter or leaving the cell keeps the text, Escape
    // drops it.
    void EditCell();
    bool IsEditing() const;
    void put_Font(const FlexFont& font);
    void put_FontWidth(long width) { m_nFontWidth = width; }
    void put_FixedCols(long cols) { m_nFixedCols = cols; }
    void put_FixedRows(long rows) { m_nFixedRows = rows; }
    void put_RowHeightMin(long twips);
    void put_ScrollBars(long bars) { m_nScrollBars = bars; }
    void put_BorderStyle(long style) { m_nBorderStyle = style; }
    void put_FocusRect(long rect) { m_nFocusRect = rect; }
    void put_GridLines(long lines) { m_nGridLines = lines; }
    void put_OwnerDraw(long draw) { m_nOwnerDraw = draw; }
    void put_SelectionMode(long mode) { m_nSelectionMode = mode; }
    void put_BackColor(pal::COLORREF c) { m_crBack = c, Refresh(); }
    void put_ForeColor(pal::COLORREF c) { m_crFore = c, Refresh(); }
    void put_BackColorSel(pal::COLORREF c) { m_crBackSel = c, Refresh(); }
    void put_ForeColorSel(pal::COLORREF c) { m_crForeSel = c, Refresh(); }
    void put_SheetBorder(pal::COLORREF c) { m_crSheetBorder = c, Refresh(); }
    void put_GridColor(pal::COLORREF c) { m_crGrid = c, Refresh(); }

    // The cell rectangle in client pixels.
    pal::RECT CellRect(long row, long col) const;
    int RowHeightPixels() const;
    int ColWidthPixels(long col) const;

protected:
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnKeyDown(pal::UINT ch, pal::UINT repeat, pal::UINT flags) override;
    void OnDestroy() override;

private:
    struct Cell {
        std::string text;
        long alignment = -1;
    };
    void Refresh();
    void CommitEdit(bool keep);
    bool HitTest(pal::CPoint point, long* row, long* col) const;
    double TwipsPerPixel() const;

    std::vector<std::vector<Cell>> m_cells;
    std::vector<long> m_colTwips;
    std::vector<std::string> m_colFormat;
    long m_nCols = 0;
    long m_nRow = -1, m_nCol = 0;
    long m_nMouseRow = -1, m_nMouseCol = -1;
    long m_nEditMax = 0;
    long m_nEditable = 0;
    long m_nFontWidth = 0;
    long m_nFixedCols = 0, m_nFixedRows = 0;
    long m_nRowTwips = 0;
    long m_nScrollBars = 0, m_nBorderStyle = 0, m_nFocusRect = 0, m_nGridLines = 1;
    long m_nOwnerDraw = 0, m_nSelectionMode = 0;
    pal::COLORREF m_crBack = 0xFFFFFF, m_crFore = 0, m_crBackSel = 0xC56A31, m_crForeSel = 0xFFFFFF;
    pal::COLORREF m_crSheetBorder = 0x808080, m_crGrid = 0xC0C0C0;
    pal::CFont m_font;
    IFlexGridEvents* m_pSink = nullptr;
    pal::CWnd* m_pEdit = nullptr;  // the in-place editor while a cell is edited
    long m_nEditRow = -1, m_nEditCol = -1;
};
