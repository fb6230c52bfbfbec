#pragma once

// CXGrid: the read-only grid of financial figures on the grid kit, in one of two fixed layouts:
// the financial data layout (20 captioned rows, up to five period columns) and the summary
// layout (eleven items of three rows each, Last, YoY and QoQ, in up to eight period columns).
// Columns keep their share of the width; a click on a value row highlights it and tells the
// parent (WM_USER+2001, wParam the control id with 6000 in the high word, lParam row and column).

#include <string>
#include <vector>

#include "pal/gdi.h"
#include "ugrid/ugctrl.h"

class CXGrid : public CUGCtrl {
public:
    static constexpr pal::UINT kNotifyMessage = 0x0400 + 2001;
    static constexpr int kNotifyCode = 6000;
    static constexpr int kSummaryLayout = 2;
    // Kit value put on cells (0, 11) and (1, 11) of the financial data layout; stored only.
    static constexpr long kCellTypeFlag = 0x400000;

    CXGrid();
    ~CXGrid() override;

    void SetGridFont(pal::CFont* font);
    void SetupFinancialData();
    void SetupSummary();
    void ApplyColors();
    void SetCellText(int row, int column, const std::string& text, short alignment);
    void SetCellNumber(int row, int column, double value, pal::BOOL sign_color);
    void SetCellAlignment(int row, int column, short alignment);
    void ClearFrom(int row, int column);
    void HighlightRow(int row);
    void ComputeColumnRatios();

    int GetLayout() const { return m_nLayout; }
    int GetHighlightedRow() const { return m_nHighlight; }
    const std::vector<double>& GetColumnRatios() const { return m_ratios; }
    pal::CFont* GetBoldFont() { return &m_boldFont; }
    pal::COLORREF GetUpColor() const { return m_crUp; }
    pal::COLORREF GetDownColor() const { return m_crDown; }
    // The text shown for a figure: "N/A" for the host's no-value mark 0.001222, else two decimals
    // with thousands separators.
    static std::string FigureText(double value, bool* not_available);

    void OnLClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point, int processed) override;
    void OnKillFocus(int section) override;
    void OnDrawFocusRect(pal::CDC*, pal::RECT*) override {}

protected:
    using CUGCtrl::OnKillFocus;
    void OnSize(pal::UINT type, int cx, int cy) override;

private:
    bool CellExists(int row, int column) const;
    int MultiLineType();

    int m_nAvailWidth = 0;
    std::vector<double> m_ratios;
    pal::BOOL m_bProportional = pal::FALSE;
    pal::CFont m_font;
    pal::CFont m_boldFont;
    pal::CPen m_linePen;
    pal::COLORREF m_crUp = pal::RGB(255, 0, 0);
    pal::COLORREF m_crDown = pal::RGB(0, 0, 255);
    int m_nLayout = 0;
    int m_nHighlight = -1;
    pal::COLORREF m_crBack = 0;
    pal::COLORREF m_crHeading = 0;
    pal::COLORREF m_crText = 0;
    pal::COLORREF m_crSelect = 0;
    pal::COLORREF m_crNormalRow = 0;
    pal::BOOL m_bReady = pal::FALSE;
    CUGMultiLineType m_multiLine;
    int m_nMultiLineType = -1;
};
