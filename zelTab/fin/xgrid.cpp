// The ratio grid of the financial tabs.

#include "xgrid.h"

#include <cmath>
#include <cstring>

#include "zeldrawing/color.h"
#include "zelutil/coreutil.h"

namespace {

// Builds a fixed table of captions, borders and fonts in one of two layouts, fills it with figures
// and reports row clicks to the parent. Each setup method sets the sizes and fixed texts, records
// the layout, has ComputeColumnRatios turn the widths into shares and ends with ApplyColors, which
// does nothing before a setup has run. The layout number then steers colouring, highlighting,
// sizing and click filtering, so it must match the cells in place. SetGridFont belongs before the
// setup, since column 0 of the financial data is measured with the bold font. The cell setters ask
// for no redraw themselves, unlike ClearFrom and ApplyColors.
constexpr const char* kXGridFinancialCaptions[] = {
    "Period as of",
    "Financial Data",
    "Assets",
    "Liabilities",
    "Equity",
    "Revenue",
    "Net Profit",
    "Shares",
    "EPS(THB)",
    "BV(THB)",
    " ",
    "Financial Ratio",
    "Close Price(THB)",
    "Market Cap.(M.THB)",
    "P/E",
    "P/BV",
    "Dividend Yield(%)",
    "ROA(%)",
    "ROE(%)",
    "Profit Margin(%)",
};
// Must equal the number of captions above, because the setup loop indexes them by row. Rows 0, 1,
// 10 and 11 are also treated by number elsewhere, so moving a caption means changing those tests
// too.
constexpr int kXGridFinancialRows = 20;
constexpr int kXGridFinancialCols = 6;

constexpr const char* kXGridSummaryItems[] = {
    "Total\r\nRevenues",
    "Total\r\nLiabilities",
    "Gross\r\nProfit Margin",
    "Net Profit",
    "EPS",
    "ROA",
    "ROE",
    "EBITDA",
    "EBIT",
    "Net\r\nProfit Margin",
    "D/E",
};
// Row 0 is the header, rows 1, 17 and 33 are sections, and eleven items of three rows fill the
// other 33: 1 + 3 + 33 = 37. More rows without more items would make the setup loop index past the
// item table.
constexpr int kXGridSummaryRows = 37;
constexpr int kXGridSummaryCols = 11;
constexpr const char* kXGridSummaryValueNames[] = {"Last", "YoY", "QoQ"};

constexpr short kXGridLeft = UG_BDR_LTHIN;
constexpr short kXGridRight = UG_BDR_RTHIN;
constexpr short kXGridBottom = UG_BDR_BTHIN;

}  // namespace

CXGrid::CXGrid() = default;

CXGrid::~CXGrid() = default;

// Copies the font through its LOGFONT, so the caller keeps its own. The description is read before
// the members are deleted, which lets even the grid's own bold font be passed in. A null font or
// one without a handle leaves both fonts as they were.
void CXGrid::SetGridFont(pal::CFont* font) {
    if (font == nullptr || font->GetSafeHandle() == nullptr) return;
    pal::LOGFONT lf{};
    font->GetLogFont(&lf);
    m_font.DeleteObject();
    m_boldFont.DeleteObject();
    m_font.CreateFontIndirect(&lf);
    SetDefFont(&m_font);
    lf.lfWeight = 700;
    m_boldFont.CreateFontIndirect(&lf);
}

// Registers the multi-line type on first use and remembers its index, so running SetupSummary
// again adds no second one.
int CXGrid::MultiLineType() {
    if (m_nMultiLineType < 0) m_nMultiLineType = AddCellType(&m_multiLine);
    return m_nMultiLineType;
}

// Takes the row first, while the kit's QuickSet calls take the column first; the cell setters swap
// the two when they pass them on.
bool CXGrid::CellExists(int row, int column) const {
    return row >= 0 && row < GetNumberRows() && column >= 0 && column < GetNumberCols();
}

void CXGrid::SetupFinancialData() {
    m_linePen.DeleteObject();
    m_linePen.CreatePen(pal::PS_SOLID, 1, zelGetColor2(6, 0));

    // Column 0 fits the longest caption (most characters, the first of equals) in bold.
    const char* longest = kXGridFinancialCaptions[0];
    for (const char* caption : kXGridFinancialCaptions) {
        if (std::strlen(caption) > std::strlen(longest)) longest = caption;
    }
    int caption_width = 0;
    // Without a window there is no device context to measure with: the caption width stays 0 and
    // column 0 becomes just 10 wide. With one, the longest caption is "Market Cap.(M.THB)" at 18
    // characters.
    if (pal::CDC* dc = IsWindow() ? GetDC() : nullptr) {
        pal::CFont* old = m_boldFont.GetSafeHandle() != nullptr ? dc->SelectObject(&m_boldFont) : nullptr;
        caption_width = dc->GetTextExtent(longest).cx;
        if (old != nullptr) dc->SelectObject(old);
        ReleaseDC(dc);
    }
    const int widths[kXGridFinancialCols] = {caption_width + 10, 142, 150, 150, 150, 150};

    EnableExcelBorders(pal::FALSE);
    SetNumberCols(kXGridFinancialCols, pal::FALSE);
    // The kit scrolls nothing here; column 0 stays the caption column (a left column of 1 would
    // scroll the captions away in this kit).
    for (int c = 0; c < kXGridFinancialCols; ++c)
        SetColWidth(c, widths[c]);
    SetHS_Height(0);
    SetSH_Width(0);
    SetSH_NumberCols(0);
    SetTH_Height(0);
    SetTH_NumberRows(0);
    SetNumberRows(kXGridFinancialRows, pal::FALSE);
    SetSH_NumberCols(1);
    SetSH_Width(0);

    for (int r = 0; r < kXGridFinancialRows; ++r) {
        for (int c = 0; c < kXGridFinancialCols; ++c) {
            // Rows 0 and 11 get bottom lines only, and row 1 adds a right edge at its last column,
            // so these rows read as bands while the others show a full cell grid.
            if (r == 0 || r == 11) {
                QuickSetBorder(c, r, kXGridBottom);
                QuickSetFont(c, r, &m_boldFont);
            } else if (r == 1) {
                QuickSetBorder(c, r,
                               c == kXGridFinancialCols - 1 ? kXGridRight | kXGridBottom : kXGridBottom);
            } else {
                QuickSetBorder(c, r, kXGridRight | kXGridBottom);
            }
        }
        QuickSetFont(0, r, &m_boldFont);
        SetRowHeight(r, 25);
        QuickSetText(0, r, kXGridFinancialCaptions[r]);
        // Has to follow the column loop, which has already given column 0 the border of an inner
        // cell; this adds the left edge of the table.
        if (r != 0 && r != 11) QuickSetBorder(0, r, kXGridLeft | kXGridRight | kXGridBottom);
    }
    QuickSetCellTypeEx(0, 11, kCellTypeFlag);
    QuickSetCellTypeEx(1, 11, kCellTypeFlag);

    // The layout is set first because ComputeColumnRatios and ApplyColors both branch on it, and
    // the ready flag before ApplyColors because that returns at once without it.
    m_nLayout = 0;
    ComputeColumnRatios();
    m_bProportional = pal::TRUE;
    m_bReady = pal::TRUE;
    ApplyColors();
}

void CXGrid::SetupSummary() {
    m_linePen.DeleteObject();
    m_linePen.CreatePen(pal::PS_SOLID, 1, zelGetColor2(6, 0));
    const pal::COLORREF heading = zelGetColor2(5, 0);

    EnableExcelBorders(pal::FALSE);
    SetNumberCols(kXGridSummaryCols, pal::FALSE);
    SetNumberRows(kXGridSummaryRows, pal::FALSE);
    SetTH_Height(0);
    SetSH_Width(0);
    SetSH_NumberCols(0);
    SetHS_Height(0);
    LockRows(1);

    for (int r = 0; r < kXGridSummaryRows; ++r)
        SetRowHeight(r, 30);
    // Column 0 has no width, yet it holds the section texts: the section rows are joined from it
    // across the whole table.
    SetColWidth(0, 0);
    SetColWidth(1, 118);
    SetColWidth(2, 50);
    for (int c = 3; c < kXGridSummaryCols; ++c)
        SetColWidth(c, 108);

    for (int c = 0; c < kXGridSummaryCols; ++c) {
        QuickSetFont(c, 0, &m_boldFont);
        QuickSetBackColor(c, 0, heading);
        if (c >= 1) QuickSetAlignment(c, 0, UG_ALIGNCENTER | UG_ALIGNVCENTER);
    }

    // Items take three rows each from row 2, stepping over the section rows 17 and 33.
    int item = 0;
    int part = 0;
    // Rows 2 to 4 hold item 0, rows 14 to 16 item 4 ("EPS"), row 18 starts item 5 ("ROA") and row
    // 34 item 10 ("D/E"). The skipped rows leave item and part untouched, so a section may only
    // stand where part is 0, or an item's joined caption would run over it.
    for (int r = 2; r < kXGridSummaryRows; ++r) {
        if (r == 17 || r == 33) continue;
        const char* caption = kXGridSummaryItems[item];
        if (part == 0) {
            JoinCells(1, r, 1, r + 2);
            QuickSetText(1, r, caption);
            QuickSetFont(1, r, &m_boldFont);
            QuickSetAlignment(1, r, UG_ALIGNCENTER | UG_ALIGNVCENTER);
            // Captions on two lines are painted by the multi-line type, the others by the kit's own.
            QuickSetCellType(1, r, std::strstr(caption, "\r\n") != nullptr ? MultiLineType() : 0);
            QuickSetBorder(1, r, kXGridLeft | kXGridRight | kXGridBottom);
            QuickSetBorder(2, r, kXGridRight | kXGridBottom);
            QuickSetBorder(10, r, kXGridRight);
            QuickSetBackColor(1, r, heading);
            QuickSetBackColor(2, r, heading);
        } else if (part == 1) {
            QuickSetBorder(2, r, kXGridRight | kXGridBottom);
            QuickSetBackColor(2, r, heading);
            QuickSetBorder(10, r, kXGridRight);
        } else {
            QuickSetBorder(2, r, kXGridRight | kXGridBottom);
            QuickSetBackColor(2, r, heading);
            QuickSetBorder(10, r, kXGridRight | kXGridBottom);
            // The period columns get a bottom line only under the third row, which keeps Last, YoY
            // and QoQ of one item together as a block.
            for (int c = 3; c <= 9; ++c)
                QuickSetBorder(c, r, kXGridBottom);
        }
        QuickSetText(2, r, kXGridSummaryValueNames[part]);
        QuickSetFont(2, r, &m_boldFont);
        QuickSetAlignment(2, r, UG_ALIGNCENTER | UG_ALIGNVCENTER);
        for (int c = 3; c < kXGridSummaryCols; ++c)
            QuickSetAlignment(c, r, UG_ALIGNRIGHT | UG_ALIGNVCENTER);
        if (++part == 3) {
            part = 0;
            ++item;
        }
    }

    const std::pair<int, const char*> sections[] = {
        {1, "          Fin. Performance"}, {17, "          Profitability"}, {33, "          Debt Ratio"}};
    for (const auto& [row, text] : sections) {
        JoinCells(0, row, kXGridSummaryCols - 1, row);
        QuickSetBorder(0, row, kXGridLeft | kXGridRight | kXGridBottom);
        QuickSetFont(0, row, &m_boldFont);
        QuickSetText(0, row, text);
        QuickSetAlignment(0, row, UG_ALIGNLEFT | UG_ALIGNVCENTER);
        for (int c = 0; c < kXGridSummaryCols; ++c)
            QuickSetBackColor(c, row, heading);
    }

    m_bProportional = pal::TRUE;
    m_bReady = pal::TRUE;
    m_nLayout = kSummaryLayout;
    ComputeColumnRatios();
    ApplyColors();
}

// Reads the palette afresh, so it can be called again after a colour change. In the financial data
// layout it also resets the text colours, so the up and down colours are gone until SetCellNumber
// writes the figures again.
void CXGrid::ApplyColors() {
    if (!m_bReady) return;
    m_crBack = zelGetColor2(4, 0);
    m_crHeading = zelGetColor2(5, 0);
    m_crText = zelGetColor2(2, 0);
    m_crSelect = zelGetColor2(10, 0);
    m_crNormalRow = zelGetColor2(4, 0);
    m_crUp = zelGetColor2(32, 0);
    m_crDown = zelGetColor2(34, 0);
    m_linePen.DeleteObject();
    m_linePen.CreatePen(pal::PS_SOLID, 1, zelGetColor2(6, 0));
    // The pen is not given to the grid kit as its locked-column border colour: neither layout
    // locks a column (the summary locks its first row only), so the kit draws no line with it, and
    // the kit here keeps no such colour.

    const int rows = static_cast<int>(GetNumberRows());
    const int cols = GetNumberCols();
    if (m_nLayout == kSummaryLayout) {
        for (int r = 1; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                QuickSetBackColor(c, r, r >= 2 && c >= 3 ? m_crBack : m_crHeading);
        }
        // Sections keep the heading colour across. The summary's borders keep the kit's own pen:
        // only the financial data layout takes the line pen as its cells' border colour.
    } else {
        for (int r = 0; r < rows; ++r)
            QuickSetBackColor(0, r, m_crHeading);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                QuickSetBackColor(c, r, r != 0 && r != 11 && c != 0 ? m_crBack : m_crHeading);
                QuickSetTextColor(c, r, m_crText);
                QuickSetBorderColor(c, r, &m_linePen);
            }
        }
    }
    // The value cells took the background colour back, so no row is highlighted any more; kept
    // as highlighted, a click on that row would find it so and leave it unmarked.
    m_nHighlight = -1;
    RedrawAll();
}

std::string CXGrid::FigureText(double value, bool* not_available) {
    // The small addition keeps a mark stored slightly too low from being cut to the next lower
    // step: 0.001222 becomes 1222.1, is floored to 1222 and divides back to exactly 0.001222, so
    // the equality test holds. Only the test uses the cut value; the text is made from the full
    // one.
    const double cut = std::floor((value + 0.0000001) * 1000000.0) / 1000000.0;
    const bool na = cut == 0.001222;
    if (not_available != nullptr) *not_available = na;
    return na ? std::string("N/A") : FormattedDouble(value, 2, FMT_COMMA);
}

void CXGrid::SetCellText(int row, int column, const std::string& text, short alignment) {
    if (!CellExists(row, column)) return;
    QuickSetText(column, row, text.c_str());
    QuickSetAlignment(column, row, alignment);
}

// Cells outside the grid are ignored. The colour follows the sign of the figure, not its rounded
// text, and a no-value mark takes the plain text colour, although the mark itself is positive.
void CXGrid::SetCellNumber(int row, int column, double value, pal::BOOL sign_color) {
    if (!CellExists(row, column)) return;
    bool na = false;
    const std::string text = FigureText(value, &na);
    if (na) value = 0.0;
    QuickSetText(column, row, text.c_str());
    QuickSetAlignment(column, row, UG_ALIGNRIGHT | UG_ALIGNVCENTER);
    if (!sign_color || na) {
        QuickSetTextColor(column, row, m_crText);
    } else if (value > 0.0) {
        QuickSetTextColor(column, row, m_crUp);
    } else if (value < 0.0) {
        QuickSetTextColor(column, row, m_crDown);
    }
}

void CXGrid::SetCellAlignment(int row, int column, short alignment) {
    if (CellExists(row, column)) QuickSetAlignment(column, row, alignment);
}

// Empties texts only; borders, colours and alignment stay. Negative starts count as 0. Starting at
// column 0 wipes the row captions too, so a caller that wants to keep them starts at the first
// value column.
void CXGrid::ClearFrom(int row, int column) {
    const int rows = static_cast<int>(GetNumberRows());
    const int cols = GetNumberCols();
    for (int r = std::max(row, 0); r < rows; ++r) {
        for (int c = std::max(column, 0); c < cols; ++c)
            QuickSetText(c, r, "");
    }
    RedrawAll();
}

// Gives the normal colour back to each value row before colouring the new one, so it needs no
// knowledge of which row was marked. A row outside the grid, such as -1, just clears. The row is
// recorded even when it takes no colour.
void CXGrid::HighlightRow(int row) {
    if (row == m_nHighlight) return;
    const int rows = static_cast<int>(GetNumberRows());
    const int cols = GetNumberCols();
    const bool summary = m_nLayout == kSummaryLayout;
    const int first_col = summary ? 3 : 1;
    auto value_row = [summary](int r) { return summary ? r >= 2 : r != 0 && r != 1 && r != 10 && r != 11; };
    for (int r = 0; r < rows; ++r) {
        if (!value_row(r)) continue;
        for (int c = first_col; c < cols; ++c)
            QuickSetBackColor(c, r, m_crNormalRow);
        RedrawRow(r);
    }
    m_nHighlight = row;
    // Only rows that the clearing above gives back are coloured: a section or caption row
    // painted here would keep the selection colour after the highlight moved on.
    if (row >= 0 && row < rows && value_row(row)) {
        for (int c = first_col; c < cols; ++c)
            QuickSetBackColor(c, row, m_crSelect);
        RedrawRow(row);
    }
}

// Works from the current widths, so call it again after changing them. The financial data layout
// leaves out column 0, which keeps its width: 142 of 742 gives column 1 about 0.191. The summary
// counts all columns: 108 of 1032 gives a period column about 0.105. If the widths add up to
// nothing, the shares stay 0.
void CXGrid::ComputeColumnRatios() {
    const int cols = GetNumberCols();
    m_ratios.assign(static_cast<std::size_t>(std::max(cols, 0)), 0.0);
    if (cols <= 0) return;
    if (m_nLayout != kSummaryLayout) {
        double total = 0.0;
        for (int c = 1; c < cols; ++c)
            total += GetColWidth(c);
        if (total <= 0.0) return;
        for (int c = 1; c < cols; ++c)
            m_ratios[static_cast<std::size_t>(c)] = GetColWidth(c) / total;
        return;
    }
    double total = 0.0;
    // OnSize gives the left-over width to column 8 when the last one is hidden, so its own width
    // may be too large to count.
    if (cols > 9 && GetColWidth(9) <= 0) {
        // Columns 9 and up hidden: column 8 counts with the width of column 7.
        for (int c = 0; c <= 8 && c < cols; ++c)
            total += c == 8 ? GetColWidth(7) : GetColWidth(c);
    } else {
        for (int c = 0; c < cols; ++c)
            total += GetColWidth(c);
    }
    if (total <= 0.0) return;
    for (int c = 0; c < cols; ++c)
        m_ratios[static_cast<std::size_t>(c)] = GetColWidth(c) / total;
}

void CXGrid::OnSize(pal::UINT type, int cx, int cy) {
    CUGCtrl::OnSize(type, cx, cy);
    const int cols = GetNumberCols();
    if (cx <= 0 || cols <= 0) return;
    m_nAvailWidth = cx - GetColWidth(0);
    // Shares made for another number of columns are not applied; widths then stay until
    // ComputeColumnRatios runs again.
    if (!m_bProportional || m_ratios.size() != static_cast<std::size_t>(cols)) return;
    int given = 0;
    for (int c = 1; c < cols; ++c) {
        // Fractions are cut off, so some width is usually left. For cx 1000 and a column 0 of 140,
        // 860 is shared out as 164 and four times 173, or 856; the last column then becomes 173 +
        // 4 - 18 = 159.
        const int width = static_cast<int>(m_nAvailWidth * m_ratios[static_cast<std::size_t>(c)]);
        SetColWidth(c, width);
        given += width;
    }
    if (given < m_nAvailWidth) {
        int last = cols - 1;
        if (m_nLayout == kSummaryLayout && GetColWidth(last) == 0) last = 8;
        SetColWidth(last, GetColWidth(last) + m_nAvailWidth - given - 18);
    }
}

void CXGrid::OnLClicked(int col, long row, int updn, pal::RECT*, pal::POINT*, int) {
    // Calls with updn 0 are dropped, so a press and its release give one notice.
    if (updn == 0) return;
    if (m_nLayout == kSummaryLayout) {
        if (row < 1 || col < 1) return;
    } else if (row < 1 || row == 1 || row == 10 || row == 11 || col == 0 || col == -1) {
        return;
    }
    if (!CellExists(static_cast<int>(row), col)) return;
    // Marked before the parent is told: SendMessage returns only after the parent has handled it,
    // and the parent can already read the new row. Row 5, column 2 arrives as lParam 0x00020005.
    HighlightRow(static_cast<int>(row));
    if (pal::CWnd* parent = GetParent()) {
        parent->SendMessage(kNotifyMessage,
                            pal::MAKEWPARAM(static_cast<pal::WORD>(GetDlgCtrlID()), kNotifyCode),
                            pal::MAKELPARAM(static_cast<pal::WORD>(row), static_cast<pal::WORD>(col)));
    }
}

void CXGrid::OnKillFocus(int) {
    // No row matches -1, so this only clears; if nothing is marked it returns at once.
    HighlightRow(-1);
}
