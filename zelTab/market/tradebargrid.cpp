// The trade-by-price grid.

#include "tradebargrid.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pal/text.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/popupmenu.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zodori.h"

namespace {

struct TradeGridColumn {
    const char* caption;
    float share;
    int width;
    int text_role;
};
constexpr TradeGridColumn kTradeGridColumns[CTradeBarGrid::kColumns] = {
    {"Price", 0.12f, 60, 47},  {"Vol. B.", 0.17f, 60, 50}, {"Vol. S.", 0.17f, 60, 51},
    {"ATO/ATC", 0.18f, 60, 2}, {"Total", 0.22f, 80, 2},    {"%Total", 0.14f, 70, 2},
};

// A column's share of a width: the single-precision share widened and multiplied in double
// precision, then truncated. A product kept in single precision rounds 0.12 x 400 up to 48 where
// the widened share gives 47.99..., so every column would be a pixel off at such widths and the
// last column would lose what the others gained.
int ShareOf(const TradeGridColumn& column, int width) {
    return static_cast<int>(static_cast<double>(column.share) * width);
}

// The popup menu's export commands.
constexpr int kTradeGridExportExcel = 40104;
constexpr int kTradeGridSaveExcel = 40105;
constexpr int kTradeGridSaveText = 40106;
constexpr int kTradeGridPrint = 40102;

}  // namespace

void CTradeBarGrid::OnSetup() {
    pal::RECT rc;
    GetClientRect(&rc);
    const int w = rc.right - rc.left - 16;
    SetNumberCols(kColumns, pal::TRUE);
    SetSH_Width(0);
    SetSH_NumberCols(0);
    SetVS_Width(16);
    SetHS_Height(0);
    EnableColSwapping(pal::FALSE);
    EnableTitleBorders(pal::FALSE);
    EnableExcelBorders(pal::FALSE);
    border_pen_.CreatePen(pal::PS_SOLID, 1, zelGetColor2(6, 0));
    heading_pen_.CreatePen(pal::PS_SOLID, 1, zelGetColor2(34, 0));
    for (int c = 0; c < kColumns; ++c) {
        const TradeGridColumn& col = kTradeGridColumns[c];
        QuickSetText(c, -1, EXLC(col.caption));
        QuickSetBackColor(c, -1, zelGetColor2(5, 0));
        QuickSetTextColor(c, -1, zelGetColor2(2, 0));
        QuickSetBorderColor(c, -1, &heading_pen_);
        QuickSetBorder(c, -1, 7);
        SetColWidth(c, w > 0 ? ShareOf(col, w) : col.width);
    }
    SetDefRowHeight(zelGetListDataHeight());
    SetTH_Height(zelGetListHeaderHeight());
    SetCancelMode(pal::FALSE);
    SetHighlightRow(pal::TRUE);
}

void CTradeBarGrid::OnAdjustComponentSizes(pal::RECT* grid, pal::RECT*, pal::RECT*, pal::RECT*, pal::RECT*,
                                           pal::RECT*, pal::RECT*) {
    const int w = grid->right - grid->left;
    if (w <= 0) return;
    // The price column is at least as wide as its widest price; what it takes beyond its share
    // comes from the other columns, each in proportion to its own share. At its share alone the
    // column held five figures of a price, and six-figure prices lost their first digits.
    const int price = std::max(ShareOf(kTradeGridColumns[0], w), std::min(w / 2, price_width_));
    const double rest = static_cast<double>(w - price) / (w - ShareOf(kTradeGridColumns[0], w));
    SetColWidth(0, price);
    int sum = price;
    for (int c = 1; c < kColumns - 1; ++c) {
        const int width = static_cast<int>(ShareOf(kTradeGridColumns[c], w) * rest);
        SetColWidth(c, width);
        sum += width;
    }
    SetColWidth(kColumns - 1, w - sum - 1);
}

int CTradeBarGrid::TextWidth(const std::string& text) {
    if (m_hWnd == 0) return 0;
    // In the font the cells are drawn in: the grid's own, else the DC's.
    pal::CClientDC dc(this);
    pal::CFont* font = GetDefFont();
    pal::CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    const int width = dc.GetTextExtent(text).cx;
    if (old != nullptr) dc.SelectObject(old);
    return width;
}

void CTradeBarGrid::OnGetCell(int, long row, CUGCell* cell) {
    cell->SetBorderColor(&border_pen_);
    cell->SetBorder(row < 0 ? 12 : 4);
}

void CTradeBarGrid::ClearRows() {
    const bool widened = price_width_ != 0;
    price_width_ = 0;
    RemoveDataSource(0);
    SetNumberRows(0, pal::TRUE);
    if (widened) AdjustComponentSizes();  // the columns take their shares again
}

void CTradeBarGrid::SetReferencePrice(float price) {
    if (price > 0) reference_ = price;
}

bool CTradeBarGrid::FindPriceRow(int col, const char* price, long* row) const {
    *row = 0;
    const double target = pal::AtofC(price != nullptr ? price : "");
    if (!(target > 0)) return false;
    const long rows = GetNumberRows();
    for (long i = 0; i < rows; ++i) {
        std::string text = QuickGetText(col, i);
        std::erase(text, ',');
        const double v = pal::AtofC(text.c_str());
        if (v == target) {
            *row = i;
            return true;
        }
        if (v < target) {
            *row = i;
            return false;
        }
        if (i == rows - 1) *row = rows;
    }
    return false;
}

void CTradeBarGrid::AddPriceRow(float price, unsigned buy, unsigned sell, unsigned auction, unsigned total,
                                float percentage) {
    if (GetNumberRows() > kMaxRows) DeleteRow(kMaxRows);
    char text[64];
    pal::SnprintfC(text, sizeof text, "%.02f", static_cast<double>(price));
    long row = 0;
    if (!FindPriceRow(0, text, &row)) InsertRow(row);
    const pal::COLORREF price_color =
        zelGetColor2(price > reference_ ? 32u : (price < reference_ ? 34u : 47u), 0);
    const std::string texts[kColumns] = {
        FormattedDouble(price, 2, 9),   FormattedDouble(buy, 0, 9),   FormattedDouble(sell, 0, 9),
        FormattedDouble(auction, 0, 9), FormattedDouble(total, 0, 9), FormattedDouble(percentage, 2, 9),
    };
    // The cell keeps 2 pixels on each side of its text and draws its border in the last one.
    const int needs = TextWidth(texts[0]) + 5;
    const bool wider = needs > price_width_;
    price_width_ = std::max(price_width_, needs);
    for (int c = 0; c < kColumns; ++c) {
        CUGCell cell;
        GetCell(c, row, &cell);
        cell.SetText(texts[c].c_str());
        cell.SetDataType(UGCELLDATA_NUMBER);
        cell.SetAlignment(0x22);
        cell.SetBorderColor(&border_pen_);
        cell.SetBorder(4);
        cell.SetBackColor(zelGetColor2(8, 0));
        cell.SetTextColor(c == 0 ? price_color
                                 : zelGetColor2(static_cast<pal::UINT>(kTradeGridColumns[c].text_role), 0));
        SetCell(c, row, &cell);
    }
    if (wider) AdjustComponentSizes();  // the price column holds the new price whole
    RedrawAll();
}

void CTradeBarGrid::ColorCurrentRow() {
    const long rows = GetNumberRows();
    for (long r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            QuickSetBackColor(c, r, zelGetColor2(8, 0));
            if (c >= 4) QuickSetTextColor(c, r, zelGetColor2(2, 0));
        }
    const long cur = GetCurrentRow();
    if (cur >= 0 && cur < rows)
        for (int c = 0; c < kColumns; ++c) {
            QuickSetBackColor(c, cur, zelGetColor2(10, 0));
            if (c >= 4) QuickSetTextColor(c, cur, zelGetColor2(11, 0));
        }
    RedrawAll();
}

void CTradeBarGrid::ReloadColors() {
    border_pen_.DeleteObject();
    border_pen_.CreatePen(pal::PS_SOLID, 1, zelGetColor2(6, 0));
    RefreshDefBorderPen();
    for (long r = -1; r < GetNumberRows(); ++r)
        for (int c = 0; c < kColumns; ++c) {
            QuickSetBackColor(c, r, zelGetColor2(1, 0));
            if (r < 0) QuickSetTextColor(c, r, zelGetColor2(2, 0));
        }
    Invalidate();
}

void CTradeBarGrid::OnLClicked(int, long row, int updn, pal::RECT*, pal::POINT*, int) {
    if (updn != 0 && row >= 0) ColorCurrentRow();
}

void CTradeBarGrid::OnRClicked(int col, long row, int updn, pal::RECT*, pal::POINT*, int) {
    if (updn == 0) return;
    // The menu opens under the clicked cell, at its lower left corner. The kit gives the cell's
    // rectangle in the grid's own client coordinates, its heading row included: the corner is
    // where it is, and moving it down by the heading's height (as for a rectangle of the cell
    // area alone) would open the menu a row below the one clicked.
    pal::RECT rc{};
    GetCellRect(col, row, &rc);
    pal::POINT corner{rc.left, rc.bottom};
    ClientToScreen(&corner);
    zelcontrol::IGlobalPopupMenu* menu = zelGetGlobalPopupMenu();
    if (menu == nullptr) return;
    menu->ResetTarget();
    menu->SetTargetInfo(m_hWnd, 3000, "", 1, 1, 1);
    RunExportCommand(menu->TrackPopup(corner.x, corner.y, this, 0, 1));
}

void CTradeBarGrid::RunExportCommand(int command) {
    if (command != kTradeGridExportExcel && command != kTradeGridSaveExcel && command != kTradeGridSaveText &&
        command != kTradeGridPrint)
        return;
    IDataExport* exporter = vdd_GetIDataExport();
    if (exporter == nullptr) return;
    FillExport(exporter);
    switch (command) {
        case kTradeGridExportExcel:
            exporter->ExportToExcel();
            break;
        case kTradeGridSaveExcel:
            exporter->SaveAsExcel(0, 0, 0);
            break;
        case kTradeGridSaveText:
            exporter->SaveAsText(0, 0, 0);
            break;
        default:
            exporter->Print();
            break;
    }
}

void CTradeBarGrid::FillExport(IDataExport* exporter) {
    const long rows = GetNumberRows();
    exporter->SetSize(kColumns, static_cast<int>(rows) + 1);
    for (int c = 0; c < kColumns; ++c) {
        exporter->SetColumnWidth(c, GetColWidth(c));
        exporter->SetHeaderCell(c, 0, QuickGetText(c, -1), 1, 0x20000000, 0x20000000);
    }
    for (long r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            CUGCell cell;
            GetCell(c, r, &cell);
            const short a = cell.GetAlignment();
            const int align = a == 0x21 ? 0 : (a == 0x22 ? 2 : 1);
            exporter->SetCell(c, static_cast<int>(r) + 1, cell.GetText(), align,
                              UGExportColor(cell.GetTextColor()), 0x20000000);
        }
}
