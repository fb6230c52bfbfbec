// The owner-drawn table.

#include "xtable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pal/controls/scrollbar.h"
#include "pal/text.h"
#include "zelcontrol/skinscroll.h"
#include "zeldrawing/color.h"

namespace {

// The format string must consume exactly two doubles, in the order a, b; a different set of
// conversions would read the arguments wrongly.
std::string XTableFormat(const char* format, double a, double b) {
    char text[96];
    pal::SnprintfC(text, sizeof(text), format, a, b);
    return text;
}

// Codes '1', '2', '6' and '7' count as up, and XTableSignDown takes '4', '5', '8' and '9'. '3' and
// any other character belong to neither, so SignColor gives them the neutral colour.
bool XTableSignUp(char sign) {
    return sign == '1' || sign == '2' || sign == '6' || sign == '7';
}
bool XTableSignDown(char sign) {
    return sign == '4' || sign == '5' || sign == '8' || sign == '9';
}

}  // namespace

CXTable::CXTable() = default;

// The destructor is defined here, where skinscroll.h has completed ISkinScroll, because the
// unique_ptr member needs the full type to delete the bar.
CXTable::~CXTable() = default;

// The bar wish is stored before the window is made, because OnCreate runs during the base Create
// and reads it. The rows are emptied first, so a size message that arrives during creation finds
// none and OnSize returns early. Negative counts become 0.
pal::BOOL CXTable::Create(pal::CWnd* parent, pal::UINT id, int rows, int columns, const pal::RECT& rect,
                          pal::BOOL scroll_bar) {
    m_bWantBar = scroll_bar;
    m_nRows = std::max(rows, 0);
    m_nColumns = std::max(columns, 0);
    m_rows.clear();
    if (!pal::CWnd::Create(nullptr, "XTable",
                           pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN,
                           rect, parent, id)) {
        return pal::FALSE;
    }
    // The cells are laid out from the client area, so the window must exist by now. ApplyColors
    // follows because it writes the text colour into the cells made here.
    InitTable();
    // Without a bar UpdateScrollBar is not reached, so the whole table counts as visible; SelectAt
    // limits its search by this number.
    if (!m_pBar) m_nVisibleRows = m_nRows;
    ApplyColors();
    return pal::TRUE;
}

// Returning -1 makes the window creation fail. A bar that cannot be made does not.
int CXTable::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    if (m_bWantBar) CreateScrollBar();
    return 0;
}

// The local pointer owns the bar until its window exists, and only then does it move to m_pBar. A
// non-null m_pBar therefore means a real CScrollBar that was created, which the later static_casts
// and unchecked GetWnd calls rely on.
void CXTable::CreateScrollBar() {
    std::unique_ptr<zelcontrol::ISkinScroll> bar(zelGetISkinScroll());
    auto* control = bar ? dynamic_cast<pal::CScrollBar*>(bar->GetWnd()) : nullptr;
    if (control == nullptr ||
        !control->Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::SBS_VERT, pal::RECT{}, this, kScrollBarId)) {
        return;  // the table works without a bar
    }
    pal::SCROLLINFO si;
    si.fMask = pal::SIF_RANGE | pal::SIF_PAGE | pal::SIF_POS;
    control->SetScrollInfo(&si, pal::FALSE);
    m_pBar = std::move(bar);
}

pal::CWnd* CXTable::GetScrollBarWnd() const {
    return m_pBar ? m_pBar->GetWnd() : nullptr;
}

bool CXTable::HasVisibleBar() const {
    pal::CWnd* bar = GetScrollBarWnd();
    return bar != nullptr && bar->GetSafeHwnd() != 0 && bar->IsWindowVisible();
}

// Replaces the rows with blank cells on a uniform grid, dropping former texts and colours. With
// the default sizes, row 1, column 2 gets left 2 * 120 = 240, right 360, top 27 and bottom 54.
void CXTable::InitTable() {
    pal::RECT client{};
    GetClientRect(&client);
    if (HasVisibleBar()) client.right -= kBarWidth;
    m_rows.assign(static_cast<std::size_t>(m_nRows), _ROW{});
    for (int r = 0; r < m_nRows; ++r) {
        _ROW& row = m_rows[static_cast<std::size_t>(r)];
        row.height = m_nRowHeight;
        row.cells.resize(static_cast<std::size_t>(m_nColumns));
        for (int c = 0; c < m_nColumns; ++c) {
            _Cell& cell = row.cells[static_cast<std::size_t>(c)];
            cell.row = r;
            cell.column = c;
            cell.rect.left = client.left + kDefaultCellWidth * c;
            cell.rect.right = cell.rect.left + kDefaultCellWidth;
            cell.rect.top = m_nRowHeight * r;
            cell.rect.bottom = cell.rect.top + m_nRowHeight;
            cell.width = kDefaultCellWidth;
        }
    }
}

// The bar's window is destroyed while its wrapper still lives, then the wrapper is released, and
// the base class handles the message last.
void CXTable::OnDestroy() {
    if (m_pBar) {
        pal::CWnd* bar = m_pBar->GetWnd();
        if (bar->GetSafeHwnd() != 0) bar->DestroyWindow();
        m_pBar.reset();
    }
    m_font.DeleteObject();
    m_boldFont.DeleteObject();
    pal::CWnd::OnDestroy();
}

// Gives null outside the grid, which lets the setters ignore a wrong row or column silently. The
// pointer holds only until m_rows is rebuilt.
CXTable::_Cell* CXTable::CellAt(int row, int column) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return nullptr;
    auto& cells = m_rows[static_cast<std::size_t>(row)].cells;
    if (column < 0 || column >= static_cast<int>(cells.size())) return nullptr;
    return &cells[static_cast<std::size_t>(column)];
}

// Casting away const does no harm because CellAt changes nothing and the result is const again.
const CXTable::_Cell* CXTable::GetCell(int row, int column) const {
    return const_cast<CXTable*>(this)->CellAt(row, column);
}

// Builds private copies from the font's description, so the caller keeps its own font. A null or
// empty font leaves the present pair in place. The bold copy differs in weight alone and serves
// the cells marked bold. Nothing is repainted here.
void CXTable::SetTableFont(pal::CFont* font) {
    if (font == nullptr || font->GetSafeHandle() == nullptr) return;
    pal::LOGFONT lf{};
    font->GetLogFont(&lf);
    m_font.DeleteObject();
    m_boldFont.DeleteObject();
    m_font.CreateFontIndirect(&lf);
    lf.lfWeight = 700;
    m_boldFont.CreateFontIndirect(&lf);
}

// The array must hold an entry for each column, since its length cannot be checked. Cells are
// chained from the first cell's left edge: widths 80, 60, 100 from 0 give 0-80, 80-140 and
// 140-240. A width of 0 hides a column, as OnPaint skips it. Columns from the fourth on are
// resized again by StretchColumns at the next OnSize.
void CXTable::SetColumnWidths(const int* widths, pal::BOOL redraw) {
    if (widths == nullptr) return;
    for (_ROW& row : m_rows) {
        if (row.cells.empty()) continue;
        int x = row.cells[0].rect.left;
        const pal::LONG top = row.cells[0].rect.top;
        const pal::LONG bottom = row.cells[0].rect.bottom;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            _Cell& cell = row.cells[c];
            cell.rect.left = x;
            cell.rect.right = x + widths[c];
            cell.rect.top = top;
            cell.rect.bottom = bottom;
            // The width is kept beside the rectangle because PositionRows rebuilds the rectangles
            // from it after a scroll.
            cell.width = widths[c];
            x = cell.rect.right;
        }
    }
    if (redraw && GetSafeHwnd() != 0) Invalidate();
}

// Puts the cell back to the plain text colour, so a sign colour from an earlier number does not
// linger. The caller has to trigger the repaint.
void CXTable::SetCellText(int row, int column, const std::string& text) {
    if (_Cell* cell = CellAt(row, column)) {
        cell->text = text;
        cell->text_color = m_crText;
    }
}

// The up and down colours are the ones cached by ApplyColors, while the neutral one is looked up
// at each call.
pal::COLORREF CXTable::SignColor(char sign) const {
    if (XTableSignUp(sign)) return m_crUp;
    if (XTableSignDown(sign)) return m_crDown;
    return zelGetColor2(47, 0);
}

// The sign code alone picks the colour; the value's own sign is not looked at. 12.5 with '2' is
// stored as "12.50" in the up colour.
void CXTable::SetCellNumber(int row, int column, float value, char sign) {
    if (_Cell* cell = CellAt(row, column)) {
        char text[64];
        pal::SnprintfC(text, sizeof(text), "%.02f", static_cast<double>(value));
        cell->text = text;
        cell->text_color = SignColor(sign);
    }
}

// Also turns the cell to right alignment, which stays for later texts. A change of -1.5 with rate
// -2.25 and sign '5' becomes "-1.50 (2.25%) " in the down colour; with a code outside '1' to '9'
// the rate would keep its minus.
void CXTable::SetCellChange(int row, int column, double change, double rate, char sign) {
    if (_Cell* cell = CellAt(row, column)) {
        // A signed change keeps its minus; the rate beside it is shown as its size.
        const bool signed_code = sign >= '1' && sign <= '9';
        cell->text = XTableFormat("%.2f (%.2f%%) ", change, signed_code ? std::fabs(rate) : rate);
        cell->format = pal::DT_RIGHT | pal::DT_VCENTER | pal::DT_SINGLELINE;
        cell->text_color = SignColor(sign);
    }
}

// The flag matters as much as the colour: OnPaint fills a cell's background only when custom_back
// is set, and otherwise the table's back colour shows through.
void CXTable::SetRowBackColor(int row, pal::COLORREF color) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    for (_Cell& cell : m_rows[static_cast<std::size_t>(row)].cells) {
        cell.back_color = color;
        cell.custom_back = pal::TRUE;
    }
}

// Bold marks a cell as a caption as well as choosing the font: ClearValues spares it, the
// selection highlight starts at the first cell that is not bold, and its text keeps its own colour
// in a selected row.
void CXTable::SetCellBold(int row, int column, pal::BOOL bold) {
    if (_Cell* cell = CellAt(row, column)) cell->bold = bold;
}

// Empties the texts but leaves colours, alignment and layout, so new values can be set straight
// into the same cells.
void CXTable::ClearValues() {
    for (_ROW& row : m_rows) {
        for (_Cell& cell : row.cells) {
            if (!cell.bold) cell.text.clear();
        }
    }
    if (GetSafeHwnd() != 0) Invalidate();
}

// Caches the palette for painting and gives each cell the plain text colour. Sign colours come
// back with the next SetCellNumber or SetCellChange. The bar is asked to repaint, but the table's
// own repaint is left to the caller.
void CXTable::ApplyColors() {
    m_crUp = zelGetColor2(32, 0);
    m_crDown = zelGetColor2(34, 0);
    m_crBack = zelGetColor2(4, 0);
    m_crText = zelGetColor2(2, 0);
    m_crSelText = zelGetColor2(11, 0);
    m_crLine = zelGetColor2(6, 0);
    for (_ROW& row : m_rows) {
        for (_Cell& cell : row.cells)
            cell.text_color = m_crText;
    }
    if (pal::CWnd* bar = GetScrollBarWnd(); bar != nullptr && bar->GetSafeHwnd() != 0) bar->Invalidate();
}

// The bar is laid out first because that sets m_nBarWidth, which both the column stretch and the
// invalidated area subtract. A height of 0 or a table without rows has nothing to lay out.
void CXTable::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    if (cy <= 0 || m_rows.empty()) return;
    if (m_pBar) LayoutScrollBar(cx, cy);
    StretchColumns(cx - m_nBarWidth - 1);
    ClearSelection();
    const pal::RECT rc{0, 1, cx - m_nBarWidth, cy - 1};
    InvalidateRect(&rc);
}

void CXTable::LayoutScrollBar(int cx, int cy) {
    int sum = 0;
    for (const _ROW& row : m_rows) {
        if (sum >= cy) break;
        sum += row.height;
    }
    pal::CWnd* bar = m_pBar->GetWnd();
    const bool show = cy < sum;
    bar->ShowWindow(show ? pal::SW_SHOW : pal::SW_HIDE);
    // A hidden bar takes no width, so the columns get its space back.
    m_nBarWidth = show ? kBarWidth : 0;
    bar->MoveWindow(cx - m_nBarWidth - 1, 0, m_nBarWidth, cy - 1);
    UpdateScrollBar(cy);
}

// Counts the rows that end above the given height. With rows of 27 and a height of 100 the sums
// run 27, 54, 81, 108, so 3 rows count and the fourth, cut off, does not.
void CXTable::UpdateScrollBar(int cy) {
    int visible = 0;
    int sum = 0;
    for (const _ROW& row : m_rows) {
        sum += row.height;
        if (sum >= cy) break;
        ++visible;
    }
    m_nVisibleRows = visible;
    if (!m_pBar) return;
    pal::SCROLLINFO si;
    si.fMask = pal::SIF_RANGE | pal::SIF_PAGE | pal::SIF_POS | pal::SIF_DISABLENOSCROLL | pal::SIF_TRACKPOS;
    si.nMin = 0;
    // The range ends at the last row's index and the page is the visible count, so the furthest
    // thumb position is nMax - nPage + 1. With 20 rows and 3 visible that is 19 - 3 + 1 = 17, the
    // same limit SB_PAGEDOWN uses in Scroll.
    si.nMax = m_nRows - 1;
    si.nPage = static_cast<pal::UINT>(visible);
    si.nPos = 0;
    static_cast<pal::CScrollBar*>(m_pBar->GetWnd())->SetScrollInfo(&si, pal::TRUE);
}

void CXTable::StretchColumns(int available) {
    // The first three columns keep their widths; the rest share what is left. A table of three
    // columns or fewer has nothing to share and keeps its widths.
    if (m_nColumns <= 3 || m_rows.empty() || m_rows[0].cells.size() < 3) return;
    const auto& first = m_rows[0].cells;
    const int fixed = first[0].width + first[1].width + first[2].width;
    // With 5 columns, 700 available and three fixed widths of 120, each remaining column gets (700
    // - 360) / 2 = 170. Division drops the remainder, which stays unused at the right. In a narrow
    // window the share can fall to 0 or below, and OnPaint then skips those columns.
    const int share = (available - fixed) / (m_nColumns - 3);
    for (_ROW& row : m_rows) {
        if (row.cells.size() < 4) continue;
        int x = row.cells[3].rect.left;
        for (std::size_t c = 3; c < row.cells.size(); ++c) {
            _Cell& cell = row.cells[c];
            cell.rect.left = x;
            cell.rect.right = x + share;
            cell.width = share;
            x = cell.rect.right;
        }
    }
}

// Only the row and column of m_selected are reset; its text and other fields stay, so test the row
// for -1. Repainting is up to the caller.
void CXTable::ClearSelection() {
    for (_ROW& row : m_rows) {
        row.selected = pal::FALSE;
        for (_Cell& cell : row.cells)
            cell.selected = pal::FALSE;
    }
    m_selected.row = -1;
    m_selected.column = -1;
}

void CXTable::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    ClearSelection();
    // This is the one place that ends the unfocused state set by OnKillFocus; without it the
    // highlight would not be painted again after the focus had been lost.
    m_bUnfocused = pal::FALSE;
    SetFocus();
    pal::CWnd::OnLButtonDown(flags, point);
}

// The selection is made on release, while the press has merely cleared the old one.
void CXTable::OnLButtonUp(pal::UINT flags, pal::CPoint point) {
    SetFocus();
    SelectAt(point);
    pal::CWnd::OnLButtonUp(flags, point);
}

void CXTable::SelectAt(pal::CPoint point) {
    if (_Cell* old = CellAt(m_selected.row, m_selected.column)) {
        _ROW& row = m_rows[static_cast<std::size_t>(m_selected.row)];
        for (_Cell& cell : row.cells)
            cell.selected = pal::FALSE;
        row.selected = pal::FALSE;
        // Grown by a pixel on each side to take in the border lines drawn along the cell's edges.
        pal::CRect rc(old->rect);
        rc.InflateRect(1, 1);
        InvalidateRect(&rc);
    }
    // Only rows from the top row on are searched, because PositionRows leaves stale rectangles in
    // the rows scrolled off above. With top row 5 and 3 visible rows, rows 5, 6 and 7 are tried.
    const int last = std::min(m_nTopRow + m_nVisibleRows, static_cast<int>(m_rows.size()));
    for (int r = std::max(m_nTopRow, 0); r < last; ++r) {
        _ROW& row = m_rows[static_cast<std::size_t>(r)];
        for (_Cell& cell : row.cells) {
            // PtInRect leaves out the right and bottom edges, so a point on a shared edge belongs
            // to one cell.
            if (!pal::CRect(cell.rect).PtInRect(point)) continue;
            cell.selected = pal::TRUE;
            row.selected = pal::TRUE;
            // This is a copy, so a later change of the cell's text does not show in
            // GetSelectedCell.
            m_selected = cell;
            const std::string text = cell.text;  // valid for the whole call
            if (pal::CWnd* parent = GetParent()) {
                // SendMessage returns after the parent has handled the notice, so the text pointer
                // is good only during that call and the parent must copy what it keeps. The parent
                // may change cells meanwhile; neither row nor cell is used afterwards.
                parent->SendMessage(kNotifyMessage, static_cast<pal::WPARAM>(GetDlgCtrlID() & 0xFFFF),
                                    reinterpret_cast<pal::LPARAM>(text.c_str()));
            }
            Invalidate();
            return;
        }
    }
    // A click outside the searched cells selects nothing and sends no notice, yet the old
    // highlight must still go.
    Invalidate();
}

// Losing the focus drops the selection as well as the highlight, so coming back needs a new click.
void CXTable::OnKillFocus(pal::CWnd* new_focus) {
    pal::CWnd::OnKillFocus(new_focus);
    ClearSelection();
    m_bUnfocused = pal::TRUE;
    if (GetSafeHwnd() != 0) Invalidate();
}

void CXTable::OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) {
    if (m_pBar && bar == m_pBar->GetWnd()) Scroll(code, static_cast<int>(pos));
    pal::CWnd::OnVScroll(code, pos, bar);
}

// Works out the new top row, then brings bar, cell rectangles and picture in line with it. Needs
// m_pBar, which both callers check.
void CXTable::Scroll(pal::UINT code, int thumb) {
    auto* bar = static_cast<pal::CScrollBar*>(m_pBar->GetWnd());
    pal::SCROLLINFO si;
    bar->GetScrollInfo(&si, pal::SIF_PAGE);
    const int page = static_cast<int>(si.nPage);
    const int current = m_pBar->GetScrollPos();
    int top = m_nTopRow;
    switch (code) {
        case pal::SB_LINEUP:
            top = m_nTopRow - 1;
            break;
        case pal::SB_LINEDOWN:
            if (m_nTopRow + m_nVisibleRows < m_nRows) top = m_nTopRow + 1;
            break;
        case pal::SB_PAGEUP:
            top = std::max(m_nTopRow - page, 0);
            break;
        case pal::SB_PAGEDOWN:
            // Stops where the last page is full: with 20 rows, 3 visible and top row 16, a page
            // down goes to 17.
            top = std::min(m_nTopRow + page, m_nRows - m_nVisibleRows);
            break;
        case pal::SB_THUMBPOSITION:
        case pal::SB_THUMBTRACK:
            // The thumb counts as a distance from the bar's present position. With top row 5, bar
            // position 5 and thumb 9 the new top row is 9.
            top = m_nTopRow + (thumb - current);
            break;
        default:
            return;
    }
    if (top == m_nTopRow) return;
    // A line up at row 0 asks for -1 and is pulled back to 0 here. The new top row must be stored
    // before ScrollRelayout, which lays out from it.
    m_nTopRow = std::max(top, 0);
    bar->SetScrollPos(m_nTopRow, pal::TRUE);
    ScrollRelayout();
    SetFocus();
}

void CXTable::ScrollRelayout() {
    PositionRows();
    Invalidate();
}

// Puts the top row at y 0 and stacks the rest below: with top row 5 and heights of 27, row 5 spans
// 0-27 and row 6 spans 27-54. Rows above the top keep old rectangles, so painting and hit tests
// must start at m_nTopRow.
void CXTable::PositionRows() {
    int y = 0;
    for (std::size_t r = static_cast<std::size_t>(std::max(m_nTopRow, 0)); r < m_rows.size(); ++r) {
        _ROW& row = m_rows[r];
        int x = 0;
        for (_Cell& cell : row.cells) {
            cell.rect = pal::RECT{x, y, x + cell.width, y + row.height};
            x += cell.width;
        }
        y += row.height;
    }
}

// One wheel message moves one row, whatever the size of delta. Without a visible bar the message
// is reported as not handled.
pal::BOOL CXTable::OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) {
    if (!m_pBar || !HasVisibleBar()) return pal::FALSE;
    Scroll(delta > 0 ? pal::SB_LINEUP : pal::SB_LINEDOWN, 0);
    return pal::CWnd::OnMouseWheel(flags, delta, screen_point);
}

// Spans from the first cell that is not bold to the end of the row. For bold, plain, plain that is
// columns 1 to 2; if the whole row is bold it is the last cell alone, and a row without cells
// gives an empty rectangle.
pal::RECT CXTable::GetRowValueRect(const _ROW& row) const {
    pal::RECT rc{};
    if (row.cells.empty()) return rc;
    const _Cell* start = &row.cells.back();
    for (const _Cell& cell : row.cells) {
        if (!cell.bold) {
            start = &cell;
            break;
        }
    }
    const _Cell& last = row.cells.back();
    return pal::RECT{start->rect.left, last.rect.top, last.rect.right, last.rect.bottom};
}

void CXTable::DrawCellText(pal::CDC* dc, const _Cell& cell) {
    pal::RECT rc{cell.rect.left + 2, cell.rect.top + 1, cell.rect.right - 1, cell.rect.bottom - 2};
    pal::CFont& font = cell.bold ? m_boldFont : m_font;
    // Before SetTableFont has been called there is no font to select, and the text is drawn with
    // the one already in the dc.
    pal::CFont* old = font.GetSafeHandle() != nullptr ? dc->SelectObject(&font) : nullptr;
    if ((cell.format & pal::DT_RIGHT) != 0) rc.right -= 3;
    dc->DrawText(cell.text, &rc, cell.format);
    if (old != nullptr) dc->SelectObject(old);
}

void CXTable::OnPaint() {
    // The paint dc is made before any early return, because its construction validates the window;
    // without that the system would keep sending paint messages.
    pal::CPaintDC dc(this);
    if (m_rows.empty()) return;
    pal::RECT client{};
    GetClientRect(&client);
    const int width = client.right - m_nBarWidth;
    const int height = client.bottom;
    if (width <= 0 || height <= 0) return;
    pal::CDC mem;
    mem.CreateCompatibleDC(&dc);
    pal::CBitmap bitmap;
    // The bitmap is matched to the window's dc, since a fresh memory dc holds a monochrome bitmap
    // and would yield one without colours.
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    pal::CBitmap* old_bitmap = mem.SelectObject(&bitmap);
    mem.FillSolidRect(0, 0, width, height, m_crBack);
    mem.SetBkMode(pal::TRANSPARENT);
    const bool focused = !m_bUnfocused;
    const std::size_t top = static_cast<std::size_t>(std::max(m_nTopRow, 0));

    // Backgrounds and the highlight are laid down before texts and grid lines, so neither is
    // covered. The highlight comes after the row's own colours and replaces them over the value
    // cells.
    for (std::size_t r = top; r < m_rows.size(); ++r) {
        const _ROW& row = m_rows[r];
        for (const _Cell& cell : row.cells) {
            if (cell.width > 0 && cell.custom_back) mem.FillSolidRect(&cell.rect, cell.back_color);
        }
        if (focused && row.selected && m_bRowSelection) {
            const pal::RECT rc = GetRowValueRect(row);
            mem.FillSolidRect(&rc, zelGetColor2(10, 0));
        }
    }
    for (std::size_t r = top; r < m_rows.size(); ++r) {
        const _ROW& row = m_rows[r];
        for (const _Cell& cell : row.cells) {
            if (cell.width <= 0 || cell.text.empty()) continue;
            const bool highlighted = focused && row.selected && !cell.bold && m_bRowSelection;
            mem.SetTextColor(highlighted ? m_crSelText : cell.text_color);
            DrawCellText(&mem, cell);
        }
    }
    if (m_bGridLines) {
        pal::CPen pen(pal::PS_SOLID, 1, m_crLine);
        pal::CPen* old_pen = mem.SelectObject(&pen);
        // The bound is inclusive, so the row after the fully visible ones, usually cut off, gets
        // its lines too: top 0 with 3 visible draws rows 0 to 3. The rows are known not to be
        // empty here, so size() - 1 cannot wrap.
        const std::size_t last =
            std::min(top + static_cast<std::size_t>(std::max(m_nVisibleRows, 0)), m_rows.size() - 1);
        int right_most = 0;
        for (std::size_t r = top; r <= last; ++r) {
            for (const _Cell& cell : m_rows[r].cells) {
                if (cell.width <= 0) continue;
                int bottom = cell.rect.bottom;
                // A last row that ends within 4 pixels of the client's bottom is stretched to it,
                // so its vertical lines leave no small gap: with a client bottom of 110, a row
                // bottom of 108 becomes 110.
                if (r == last && std::abs(client.bottom - bottom) <= 4) bottom = client.bottom;
                if (cell.right_border) {
                    mem.MoveTo(cell.rect.right, cell.rect.top);
                    mem.LineTo(cell.rect.right, bottom);
                }
                if (cell.bottom_border) {
                    mem.MoveTo(cell.rect.left, bottom);
                    mem.LineTo(cell.rect.right, bottom);
                }
                right_most = std::max<int>(right_most, cell.rect.right);
            }
        }
        mem.MoveTo(0, 30);
        mem.LineTo(right_most, 30);
        mem.MoveTo(0, client.top);
        mem.LineTo(0, client.bottom);
        mem.MoveTo(client.left, 0);
        mem.LineTo(client.right, 0);
        // The pen is destroyed at the end of this block and must not still be selected then. The
        // same holds for the bitmap below.
        mem.SelectObject(old_pen);
    }
    dc.BitBlt(0, 0, width, height, &mem, 0, 0, pal::SRCCOPY);
    mem.SelectObject(old_bitmap);
}
