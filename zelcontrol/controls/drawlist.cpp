// The draw list window.

#include "zelcontrol/drawlist.h"

#include <algorithm>

#include "pal/keys.h"
#include "zelManage/usertrace.h"

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;
using zelcontrol::dlist::CHeader;
using zelcontrol::dlist::DrawListItemInfo;

namespace zelcontrol::dlist {

// Column -1 addresses the unit's own value and 0 upward its cells. Other indexes read as 0, so a
// caller can't tell a missing cell from one that holds 0.
std::uint32_t CDListUnit::Get(int column) const {
    if (column == -1) return m_dwValue;
    if (column >= 0 && column < static_cast<int>(m_cells.size()))
        return m_cells[static_cast<std::size_t>(column)];
    return 0;
}

// Uses the same column numbering as Get. A write outside the existing cells is dropped and does
// not grow m_cells.
void CDListUnit::Set(int column, std::uint32_t value) {
    if (column == -1) {
        m_dwValue = value;
    } else if (column >= 0 && column < static_cast<int>(m_cells.size())) {
        m_cells[static_cast<std::size_t>(column)] = value;
    }
}

}  // namespace zelcontrol::dlist

// Hands out a new object on each call and keeps no pointer to it, so its lifetime is the caller's
// concern. No window exists yet at this point.
QB_EXPORT_C zelcontrol::dlist::IDrawList* zelcontrol_IDrawList() {
    return new CDrawListWnd;
}

namespace {

// The comparisons are strict, so rectangles that merely share an edge do not intersect: a band
// from 20 to 40 and a clip starting at 40 give 40 < 40, which is false. Empty rectangles never
// intersect.
bool Intersects(const RECT& a, const RECT& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}
}  // namespace

CDrawListWnd::CDrawListWnd() = default;

CDrawListWnd::~CDrawListWnd() {
    // The window has to go while this class's part of the object still exists, because its own
    // message handlers may run during the destruction. The reset after it also covers a list whose
    // window was never created.
    if (IsWindow()) DestroyWindow();
    ResetContent();
}

// The size is a width in pixels for a fixed column and a weight for a proportional one. A
// proportional column stays 0 pixels wide until RecalcColumnWidths runs, which adding a column
// does not do.
void CDrawListWnd::AddColumn(std::uint32_t flags, float size, int proportional) {
    CHeader h;
    h.m_fSize = size;
    h.m_dwFlags = flags;
    h.m_bProportional = proportional;
    h.m_nPixels = proportional ? 0 : static_cast<int>(size);
    m_columns.push_back(h);
}

// Works in two passes: the first sums the fixed widths and the weights of the visible columns, the
// second shares what is left by weight. Flag bit 1 hides a column from both. Without a window the
// client width counts as 0, so proportional columns get 0 pixels.
void CDrawListWnd::RecalcColumnWidths(BOOL redraw) {
    if (m_columns.empty()) return;
    RECT client{};
    if (IsWindow()) GetClientRect(&client);
    const int width = client.right - client.left;
    int fixed = 0;
    float weights = 0;
    for (const CHeader& h : m_columns) {
        if (h.m_dwFlags & 1) continue;
        if (h.m_bProportional) {
            weights += h.m_fSize;
        } else {
            fixed += h.m_nPixels;
        }
    }
    const int free_width = std::max(0, width - fixed);
    for (CHeader& h : m_columns) {
        if ((h.m_dwFlags & 1) || !h.m_bProportional) continue;
        h.m_nPixels =
            weights > 0 ? static_cast<int>(h.m_fSize / weights * static_cast<float>(free_width)) : 0;
        fixed += h.m_nPixels;
    }
    // Truncation loses pixels, and the last column takes them up. With width 300, one fixed column
    // of 100 and weights 1 and 2, the shares of 200 are 66 and 133. The sum is 299, so the last
    // column grows to 134.
    if (width > fixed) m_columns.back().m_nPixels += width - fixed;
    if (redraw && IsWindow()) {
        Invalidate(pal::TRUE);
        UpdateWindow();
    }
}

void CDrawListWnd::SetRowHeight(std::uint16_t height) {
    // Rows of no height would divide by zero in the layout: refused.
    if (height == 0) return;
    // m_nVisibleRows is derived from this height in OnSize and not here, so the height belongs
    // before the window gets its size.
    m_wRowHeight = height;
}

// The left edge is the sum of the visible columns before this one, counted from 0 and not from
// row.left. The row comes in by value, so out may point at the caller's own row rectangle. An
// index outside the columns gives a rectangle of no width.
RECT* CDrawListWnd::GetColumnRect(RECT* out, int column, RECT row) {
    int left = 0;
    for (int i = 0; i < column && i < static_cast<int>(m_columns.size()); ++i) {
        if (!(m_columns[static_cast<std::size_t>(i)].m_dwFlags & 1))
            left += m_columns[static_cast<std::size_t>(i)].m_nPixels;
    }
    *out = row;
    out->left = left;
    out->right = left + (column >= 0 && column < static_cast<int>(m_columns.size())
                             ? m_columns[static_cast<std::size_t>(column)].m_nPixels
                             : 0);
    return out;
}

void CDrawListWnd::ResetContent() {
    m_rows.clear();
    m_units.clear();
    m_nSelected = -1;
    m_nTop = 0;
    if (IsWindow()) {
        // Cleared before SetBarPos, which then just records the position and leaves the window's
        // bar alone, as the bar is about to be hidden.
        m_bScrollBarShown = 0;
        SetBarPos(0);
        ShowScrollBar(pal::SB_VERT, pal::FALSE);
        Invalidate(pal::TRUE);
    }
}

void CDrawListWnd::Refresh() {
    if (!IsWindow()) return;
    Invalidate(pal::TRUE);
    UpdateWindow();
}

void CDrawListWnd::RebuildUnits() {
    m_units.clear();
    for (const CDListUnit& u : m_rows)
        m_units.emplace(u.m_dwKey, u);
}

// Makes room before an insert once the list has reached m_nMaxRows. It drops half the rows at
// once, so the cost of erasing and rebuilding does not fall on every insert. Which half goes
// depends on m_bInsertToEnd, so AddItem must set that first.
void CDrawListWnd::Trim(bool* dropped) {
    *dropped = false;
    if (static_cast<int>(m_rows.size()) < m_nMaxRows) return;
    const int half = m_nMaxRows / 2;
    if (m_bInsertToEnd) {
        // The oldest rows go; the selection and the view follow the rows that stay.
        m_rows.erase(m_rows.begin(), m_rows.begin() + half);
        // With a limit of 1000, half is 500: a selected row 700 becomes 200, while a selected row
        // 300 is gone and the selection becomes -1.
        if (m_nSelected >= 0) m_nSelected = m_nSelected >= half ? m_nSelected - half : -1;
        m_nTop = std::max(0, m_nTop - half);
    } else {
        // New rows come in at the front here, so the oldest are at the back. Indexes below half
        // keep their meaning, and just a selection or top row beyond the cut needs a change.
        m_rows.erase(m_rows.begin() + half, m_rows.end());
        if (m_nSelected >= half) m_nSelected = -1;
        m_nTop = std::min(m_nTop, std::max(0, half - 1));
    }
    // The key map must lose the keys of the dropped rows too, or AddItem would go on refusing them
    // as duplicates.
    RebuildUnits();
    *dropped = true;
}

// Keys are unique: a second unit with a known key is refused with FALSE and nothing changes, not
// even the insert direction. The map entry is a copy and is made first, because the move into
// m_rows empties the unit.
BOOL CDrawListWnd::AddItem(BOOL to_end, CDListUnit unit, BOOL redraw) {
    if (m_units.count(unit.m_dwKey)) return pal::FALSE;
    m_bInsertToEnd = to_end ? 1 : 0;
    bool dropped = false;
    Trim(&dropped);
    if (to_end) {
        m_units.emplace(unit.m_dwKey, unit);
        m_rows.push_back(std::move(unit));
        UpdateScrollBar(redraw);
        m_bSnapToTop = 0;
    } else {
        m_units.emplace(unit.m_dwKey, unit);
        m_rows.insert(m_rows.begin(), std::move(unit));
        // Every row has moved down by one. Raising the selection and the top index keeps the same
        // row selected and the same rows in view; UpdateScrollBar then sets the top back to 0 if
        // everything fits.
        if (m_nSelected != -1) ++m_nSelected;
        ++m_nTop;
        SetBarPos(m_nTop);
        UpdateScrollBar(redraw);
        // A view within two pages of the top follows new rows. With 10 visible rows, a top of 15
        // snaps back to 0, while a top of 25 stays put unless the flag was still set from before.
        if (m_nTop < 2 * m_nVisibleRows) m_bSnapToTop = 1;
        ScrollToTop(redraw);
    }
    // A trim shifts or removes rows that may be on screen, so the window is repainted even when
    // the caller asked for no redraw.
    if ((dropped || redraw) && IsWindow()) Invalidate(pal::TRUE);
    return pal::TRUE;
}

BOOL CDrawListWnd::InsertItemAt(CDListUnit unit, int position, int) {
    if (m_units.count(unit.m_dwKey)) return pal::FALSE;
    // A position out of range is pulled to the nearest end, so -5 inserts at the front and a
    // position past the last row appends.
    position = std::clamp(position, 0, static_cast<int>(m_rows.size()));
    m_units.emplace(unit.m_dwKey, unit);
    m_rows.insert(m_rows.begin() + position, std::move(unit));
    if (m_nSelected != -1) ++m_nSelected;
    ++m_nTop;
    SetBarPos(m_nTop);
    UpdateScrollBar(pal::TRUE);
    if (m_nTop < 2 * m_nVisibleRows) m_bSnapToTop = 1;
    ScrollToTop(pal::TRUE);
    if (IsWindow()) Invalidate(pal::TRUE);
    return pal::TRUE;
}

// The client area below the header. ScrollRows uses it both as the area to move and as the clip,
// which keeps the header in place.
RECT CDrawListWnd::RowArea() const {
    RECT rc{};
    if (IsWindow()) GetClientRect(&rc);
    rc.top += m_wHeaderHeight;
    return rc;
}

// The band follows from the distance to the top row. With a header of 20, rows of 18 and top row
// 5, row 7 spans 56 to 74. Rows above the top get a band that lies above the row area, so callers
// test it against the client or skip such rows.
RECT CDrawListWnd::RowBand(int row) const {
    RECT rc{};
    if (IsWindow()) GetClientRect(&rc);
    rc.top = m_wHeaderHeight + (row - m_nTop) * m_wRowHeight;
    rc.bottom = rc.top + m_wRowHeight;
    return rc;
}

// A positive count moves the picture down. Callers pass old top minus new top: going from row 5 to
// row 8 gives -3, and the rows move up by three heights.
void CDrawListWnd::ScrollRows(int rows) {
    if (!IsWindow() || rows == 0) return;
    const RECT area = RowArea();
    ScrollWindow(0, rows * m_wRowHeight, &area, &area);
}

// Does nothing unless m_bSnapToTop is set and the view is away from row 0. The scroll needs the
// old top as its distance, so m_nTop is cleared after it. With redraw on, the strip uncovered
// under the header is invalidated, one row height for each row scrolled.
void CDrawListWnd::ScrollToTop(BOOL redraw) {
    if (!m_bSnapToTop || m_nTop == 0) return;
    SetBarPos(0);
    const int old_top = m_nTop;
    ScrollRows(old_top);
    m_nTop = 0;
    if (redraw && IsWindow()) {
        RECT band = RowArea();
        band.bottom = band.top + old_top * m_wRowHeight;
        InvalidateRect(&band, pal::FALSE);
    }
}

// Brings the top index, the bar's range and the column widths into line with the row count. It has
// to run after a change in the number of rows or in m_nVisibleRows.
void CDrawListWnd::UpdateScrollBar(BOOL redraw) {
    const int old_top = m_nTop;
    const int count = static_cast<int>(m_rows.size());
    if (m_nVisibleRows < count) {
        m_nScrollMin = 0;
        m_nScrollMax = count - 1;
        m_nScrollPage = m_nVisibleRows;
        m_nTop = std::min(m_nTop, count - 1);
        // The last page stays full: with 100 rows and 10 visible, the top can be at most 90.
        m_nTop = std::min(m_nTop, count - m_nVisibleRows);
        SetBarPos(m_nTop);
        if (m_bShowScrollBar) {
            if (IsWindow()) {
                pal::SCROLLINFO si;
                si.fMask = pal::SIF_ALL;
                si.nMin = m_nScrollMin;
                si.nMax = m_nScrollMax;
                si.nPage = static_cast<pal::UINT>(m_nScrollPage);
                si.nPos = m_nScrollPos;
                SetScrollInfo(pal::SB_VERT, &si, pal::TRUE);
                ShowScrollBar(pal::SB_VERT, pal::TRUE);
            }
            m_bScrollBarShown = 1;
            // Showing or hiding the bar changes the client width, so the columns are measured
            // after that and not before.
            RecalcColumnWidths(pal::FALSE);
        }
    } else {
        m_nTop = 0;
        SetBarPos(0);
        if (IsWindow()) ShowScrollBar(pal::SB_VERT, pal::FALSE);
        m_bScrollBarShown = 0;
        RecalcColumnWidths(pal::FALSE);
    }
    if (m_nTop != old_top && redraw && IsWindow()) Invalidate(pal::TRUE);
}

void CDrawListWnd::SetBarPos(int pos) {
    // The position is recorded even while no bar is shown, because UpdateScrollBar passes
    // m_nScrollPos on when it next sets the bar up.
    m_nScrollPos = pos;
    if (IsWindow() && m_bScrollBarShown) SetScrollPos(pal::SB_VERT, pos, pal::TRUE);
}

void CDrawListWnd::SetShowScrollBar(int show) {
    m_bShowScrollBar = show;
    // Switched off, a bar already shown goes too: the update below only ever shows it.
    if (!show) {
        m_bScrollBarShown = 0;
        if (IsWindow()) ShowScrollBar(pal::SB_VERT, pal::FALSE);
    }
    UpdateScrollBar(pal::TRUE);
}

// Mode 1 scrolls up just far enough to show the row, mode 2 does the same downward, mode 3 puts
// the row at the top as far as the last page allows, and mode 0 leaves the view where it is. The
// modes take effect just while the scroll bar is shown.
void CDrawListWnd::SelectRow(int row, int mode) {
    if (row == -1) {
        m_nSelected = -1;
        return;
    }
    const int count = static_cast<int>(m_rows.size());
    if (count == 0) return;
    // Other negative rows (a header press, Up with nothing selected) leave the selection alone.
    if (row < 0) return;
    // A row past the end means the last row, so callers such as Page Down and the drag timer need
    // no upper check of their own.
    if (row >= count) row = count - 1;
    const int old_selected = m_nSelected;
    m_nSelected = row;
    const int old_top = m_nTop;
    if (m_bScrollBarShown) {
        switch (mode) {
            case 1:
                if (row < m_nTop) m_nTop = row;
                break;
            case 2:
                // With 10 visible rows and top 0, selecting row 12 gives top 3, so rows 3 to 12
                // are in view and the new one is the last.
                if (row > m_nTop + m_nVisibleRows - 1) m_nTop = row - m_nVisibleRows + 1;
                break;
            case 3:
                m_nTop = std::min(row, count - m_nVisibleRows);
                break;
            case 4:
                m_nTop = std::min(std::max(0, row - m_nVisibleRows + 1), count - m_nVisibleRows + 1);
                break;
            default:
                break;
        }
    }
    if (m_nTop != old_top) {
        SetBarPos(m_nTop);
        // The picture moves before the bands are invalidated. RowBand already counts from the new
        // top, so the two bands match where the rows lie after the scroll.
        ScrollRows(old_top - m_nTop);
    }
    if (old_selected != m_nSelected && IsWindow()) {
        RECT client;
        GetClientRect(&client);
        for (int r : {old_selected, m_nSelected}) {
            if (r < 0) continue;
            RECT band = RowBand(r);
            if (Intersects(band, client)) InvalidateRect(&band, pal::FALSE);
        }
    }
}

void CDrawListWnd::SetTopIndex(int row) {
    SetBarPos(row);
    // The distance needs the old top, so m_nTop changes last. The row is taken as given, without a
    // range check.
    ScrollRows(m_nTop - row);
    m_nTop = row;
}

// Returns a row index, kHitHeader for the header, or -1 outside the rows. With no window the
// client is empty, so the result is -1. There is no lower limit on y: with the mouse captured, a
// point below the window can still give a row that is out of view.
int CDrawListWnd::HitTestRows(int x, int y) {
    RECT client{};
    if (IsWindow()) GetClientRect(&client);
    if (x < client.left || x >= client.right || y < client.top) return -1;
    if (y < m_wHeaderHeight) return zelcontrol::dlist::kHitHeader;
    const int row = m_nTop + (y - m_wHeaderHeight) / m_wRowHeight;
    return row < static_cast<int>(m_rows.size()) ? row : -1;
}

RECT* CDrawListWnd::GetRectFromPoint(RECT* out, int x, int y) {
    *out = RECT{0, 0, 0, 0};
    const int hit = HitTestRows(x, y);
    if (hit == zelcontrol::dlist::kHitHeader) {
        GetClientRect(out);
        out->bottom = m_wHeaderHeight;
    } else if (hit >= 0 && hit < m_nTop + m_nVisibleRows + 1) {
        *out = RowBand(hit);
    }
    return out;
}

// An unknown key and a column out of range both give FALSE, as neither has bits to match the mask.
BOOL CDrawListWnd::HasItemFlag(std::uint32_t key, int column, std::uint32_t mask) {
    auto it = m_units.find(key);
    return it != m_units.end() && (it->second.Get(column) & mask) != 0;
}

BOOL CDrawListWnd::HasItemSecondFlag(std::uint32_t key, int column) {
    return HasItemFlag(key, column, 2);
}

std::uint32_t CDrawListWnd::GetItemValue(std::uint32_t key, int column) {
    auto it = m_units.find(key);
    return it != m_units.end() ? it->second.Get(column) : 0;
}

void CDrawListWnd::SetItemValue(std::uint32_t key, int column, std::uint32_t value) {
    auto it = m_units.find(key);
    if (it != m_units.end()) it->second.Set(column, value);
}

void CDrawListWnd::ModifyItemValue(std::uint32_t key, int column, std::uint32_t set, std::uint32_t clear) {
    auto it = m_units.find(key);
    if (it == m_units.end()) return;
    std::uint32_t v = it->second.Get(column);
    if (v & clear) v ^= clear;
    v |= set;
    it->second.Set(column, v);
}

void CDrawListWnd::RedrawRow(int row) {
    if (row < m_nTop || row >= static_cast<int>(m_rows.size()) || !IsWindow()) return;
    RECT band = RowBand(row);
    InvalidateRect(&band, pal::FALSE);
}

int CDrawListWnd::HitTestColumn(RECT row, pal::POINT point) {
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
        // A hidden column keeps its width but takes no room: its rectangle would lie over the
        // next visible column's, which is the one the point is in.
        if (m_columns[static_cast<std::size_t>(c)].m_dwFlags & 1) continue;
        RECT rc;
        GetColumnRect(&rc, c, row);
        if (point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom) return c;
    }
    return -1;
}

void CDrawListWnd::SetColumnFlags(int column, std::uint32_t flags) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
    m_columns[static_cast<std::size_t>(column)].m_dwFlags = flags;
    // Flag bit 1 decides whether a column takes room, so the other widths may change with it.
    RecalcColumnWidths(pal::TRUE);
}

BOOL CDrawListWnd::HasColumnFlag(int column, std::uint32_t mask) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return pal::FALSE;
    return (m_columns[static_cast<std::size_t>(column)].m_dwFlags & mask) != 0;
}

void CDrawListWnd::RemoveAllColumns(BOOL reset) {
    m_columns.clear();
    if (reset) ResetContent();
}

// --- window ---

int CDrawListWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    const int result = IDrawList::OnCreate(cs);
    // The parent becomes the owner that draws the rows and receives the mouse notices. Until this
    // is set, OnPaint draws nothing and Notify returns 0.
    if (result != -1) m_pOwner = GetParent();
    return result;
}

void CDrawListWnd::OnDestroy() {
    ResetContent();
    IDrawList::OnDestroy();
}

void CDrawListWnd::OnSize(UINT type, int cx, int cy) {
    IDrawList::OnSize(type, cx, cy);
    // A zero size, as when minimized, is skipped, so the visible row count and the scroll position
    // survive it.
    if (cx != 0 && cy != 0) {
        RECT rc;
        GetClientRect(&rc);
        // Counts whole rows only: a client height of 250 with a header of 20 and rows of 20 gives
        // 230 / 20 = 11. The half row left over is handled by the extra row in OnPaint.
        m_nVisibleRows = std::max(0, (rc.bottom - rc.top) - m_wHeaderHeight) / m_wRowHeight;
        UpdateScrollBar(pal::TRUE);
    }
}

// The owner paints the header and every row and the paint fills the rest, so an erase first
// would only flicker.
BOOL CDrawListWnd::OnEraseBkgnd(pal::CDC*) {
    return pal::TRUE;
}

void CDrawListWnd::OnPaint() {
    // Created before the owner check because a paint DC validates the update region. Without it
    // the system would keep sending paint messages.
    pal::CPaintDC dc(this);
    if (m_pOwner == nullptr) return;
    RECT client;
    GetClientRect(&client);
    RECT clip;
    dc.GetClipBox(&clip);
    RECT header = client;
    header.bottom = header.top + m_wHeaderHeight;
    const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID());
    if (Intersects(header, clip)) {
        DrawListItemInfo info;
        info.pDC = &dc;
        info.pRect = &header;
        info.nKind = 0;
        if (m_pOwner)
            m_pOwner->SendMessage(zelcontrol::dlist::WM_DLIST_DRAWITEM, id, reinterpret_cast<LPARAM>(&info));
    }
    const int count = static_cast<int>(m_rows.size());
    // One more than the whole visible rows, so a row cut off by the bottom edge is drawn too.
    const int last = std::min(count, m_nTop + m_nVisibleRows + 1);
    int next_top = header.bottom;
    for (int i = m_nTop; i < last; ++i) {
        RECT band = RowBand(i);
        next_top = band.bottom;
        if (Intersects(band, clip)) {
            DrawListItemInfo info;
            info.pDC = &dc;
            info.pRect = &band;
            info.dwKey = m_rows[static_cast<std::size_t>(i)].m_dwKey;
            // The owner gets the position on screen, counted from the top row, and not the index
            // in the list. It finds the unit through dwKey.
            info.wPosition = static_cast<std::uint16_t>(i - m_nTop);
            info.nKind = 1;
            // The selected row is marked by 0 and other rows by 1.
            info.nState = i == m_nSelected ? 0 : 1;
            // The item info, its rectangle and the DC live on this stack frame. That works because
            // SendMessage returns after the owner has handled the message; a posted message would
            // leave it with dead pointers.
            if (m_pOwner)
                m_pOwner->SendMessage(zelcontrol::dlist::WM_DLIST_DRAWITEM, id,
                                      reinterpret_cast<LPARAM>(&info));
        }
        if (band.top > client.bottom) break;
    }
    RECT rest = client;
    rest.top = std::max(next_top, static_cast<int>(header.bottom));
    if (rest.top < rest.bottom) {
        pal::CBrush brush(m_crBack);
        dc.FillRect(&rest, &brush);
    }
}

// Shared by the scroll bar and the mouse wheel. Scrolling by hand clears the snap flag, so rows
// added at the front do not pull a reader back from further down the list.
void CDrawListWnd::OnScrollRequest(int request, int track) {
    m_bSnapToTop = 0;
    const int old_top = m_nTop;
    int top = m_nTop;
    // The highest top row that still fills the page: 100 rows with 10 visible give 99 - 10 + 1 =
    // 90.
    const int last_top = m_nScrollMax - m_nScrollPage + 1;
    switch (request) {
        case pal::SB_LINEUP:
            top = std::max(m_nScrollMin, top - 1);
            break;
        case pal::SB_LINEDOWN:
            top = std::min(last_top, top + 1);
            break;
        case pal::SB_PAGEUP:
            top = std::max(m_nScrollMin, top - m_nVisibleRows);
            break;
        case pal::SB_PAGEDOWN:
            top = std::min(last_top, top + m_nVisibleRows);
            break;
        case pal::SB_THUMBTRACK:
            top = track;
            break;
        case pal::SB_TOP:
            top = m_nScrollMin;
            break;
        case pal::SB_BOTTOM:
            top = last_top;
            break;
        default:
            break;
    }
    SetBarPos(top);
    m_nTop = top;
    ScrollRows(old_top - top);
}

LRESULT CDrawListWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == pal::WM_VSCROLL && m_bScrollBarShown) {
        OnScrollRequest(static_cast<int>(wParam & 0xFFFF), static_cast<short>((wParam >> 16) & 0xFFFF));
    }
    return IDrawList::WindowProc(message, wParam, lParam);
}

BOOL CDrawListWnd::OnMouseWheel(UINT flags, short delta, pal::CPoint screen_point) {
    // Just the sign of the delta counts, so each wheel message moves the view by one row and
    // leaves the selection alone.
    if (m_bScrollBarShown) OnScrollRequest(delta > 0 ? pal::SB_LINEUP : pal::SB_LINEDOWN, 0);
    return IDrawList::OnMouseWheel(flags, delta, screen_point);
}

void CDrawListWnd::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    switch (ch) {
        case pal::VK_PRIOR:
            // With nothing selected the difference is negative and becomes 0, so Page Up selects
            // the first row.
            SelectRow(std::max(m_nSelected - m_nVisibleRows, 0), 1);
            break;
        case pal::VK_NEXT:
            SelectRow(m_nSelected + m_nVisibleRows, 2);
            m_bSnapToTop = 0;
            break;
        case pal::VK_UP:
            // Nothing selected: nothing to move up from.
            if (m_nSelected >= 0) SelectRow(m_nSelected == 0 ? 0 : m_nSelected - 1, 1);
            break;
        case pal::VK_DOWN:
            // With nothing selected this gives row 0. On the last row, SelectRow holds the index
            // at the end.
            SelectRow(m_nSelected + 1, 2);
            m_bSnapToTop = 0;
            break;
        default:
            break;
    }
    IDrawList::OnKeyDown(ch, repeat, flags);
}

// Packs the control id into the low word of wParam and the row into the high word, with x and y in
// lParam. A row of -1 arrives as 0xFFFF and the header callers pass 0x7FFF, so the owner can tell
// both apart from low row numbers.
LRESULT CDrawListWnd::Notify(UINT message, int row, pal::CPoint point) {
    if (m_pOwner == nullptr || !m_pOwner->IsWindow()) return 0;
    const WPARAM wParam =
        (static_cast<WPARAM>(GetDlgCtrlID()) & 0xFFFF) | (static_cast<WPARAM>(row & 0xFFFF) << 16);
    const LPARAM lParam = static_cast<LPARAM>((point.x & 0xFFFF) | ((point.y & 0xFFFF) << 16));
    return m_pOwner->SendMessage(message, wParam, lParam);
}

void CDrawListWnd::OnLButtonDown(UINT flags, pal::CPoint point) {
    SetFocus();
    const int hit = HitTestRows(point.x, point.y);
    // A press on the header is no row: it leaves the selection alone.
    if (hit != -1 && hit != zelcontrol::dlist::kHitHeader && hit != m_nSelected) SelectRow(hit, 0);
    m_bDragging = 1;
    // Capture keeps the mouse messages coming once the pointer leaves the window, which
    // OnMouseMove needs to set the auto-scroll step. The timer then repeats that step every 100 ms
    // while the mouse rests.
    SetCapture();
    SetTimer(zelcontrol::dlist::kAutoScrollTimer, 100);
    IDrawList::OnLButtonDown(flags, point);
}

void CDrawListWnd::OnMouseMove(UINT flags, pal::CPoint point) {
    if (m_bDragging) {
        const RECT area = RowArea();
        if (point.y >= area.top && point.y < area.bottom && point.x >= area.left && point.x < area.right) {
            m_nAutoStep = 0;
            const int hit = HitTestRows(point.x, point.y);
            if (hit != m_nSelected) SelectRow(hit, 0);
        } else if (point.y < area.top) {
            // Each 10 pixels beyond the edge adds one row per tick, up to 10. A pointer 35 pixels
            // above gives -3. At 5 pixels the division gives 0, which the clamp turns into -1 so
            // that scrolling still starts.
            m_nAutoStep = std::clamp((point.y - area.top) / 10, -10, -1);
        } else if (point.y >= area.bottom) {
            m_nAutoStep = std::clamp((point.y - area.bottom) / 10, 1, 10);
        }
    }
    IDrawList::OnMouseMove(flags, point);
}

void CDrawListWnd::OnTimer(pal::UINT_PTR id) {
    if (id == zelcontrol::dlist::kAutoScrollTimer && m_nAutoStep != 0 && m_bScrollBarShown) {
        // With nothing selected an upward tick has no row to move from; a step past the first
        // row stops at it (a row below 0 would select the last row).
        if (!(m_nSelected < 0 && m_nAutoStep < 0)) {
            // Dragging outside moves the selection and lets the view follow it, with mode 2 on the
            // way down and mode 1 on the way up.
            SelectRow(std::max(0, m_nSelected + m_nAutoStep), m_nAutoStep > 0 ? 2 : 1);
        }
        m_bSnapToTop = 0;
    }
    IDrawList::OnTimer(id);
}

void CDrawListWnd::OnLButtonUp(UINT flags, pal::CPoint point) {
    // The drag state, capture and timer are ended before the owner is told, because SendMessage
    // runs the owner's handler before it returns.
    m_bDragging = 0;
    if (pal::CWnd::GetCapture() == this) pal::CWnd::ReleaseCapture();
    KillTimer(zelcontrol::dlist::kAutoScrollTimer);
    m_nAutoStep = 0;
    const int hit = HitTestRows(point.x, point.y);
    if (hit == zelcontrol::dlist::kHitHeader) {
        Notify(zelcontrol::dlist::WM_DLIST_HEADER_LBUTTONUP, 0x7FFF, point);
    } else {
        zelmng_NormalTrace(0, 0, 322, "");
        Notify(zelcontrol::dlist::WM_DLIST_LBUTTONUP, hit, point);
    }
    IDrawList::OnLButtonUp(flags, point);
}

void CDrawListWnd::OnLButtonDblClk(UINT flags, pal::CPoint point) {
    SetFocus();
    const int hit = HitTestRows(point.x, point.y);
    if (hit != -1 && hit != zelcontrol::dlist::kHitHeader && hit != m_nSelected) SelectRow(hit, 0);
    zelmng_NormalTrace(0, 0, 324, "");
    Notify(zelcontrol::dlist::WM_DLIST_LBUTTONDBLCLK, hit, point);
    IDrawList::OnLButtonDblClk(flags, point);
}

void CDrawListWnd::OnRButtonUp(UINT flags, pal::CPoint point) {
    // The right button reports the row under the pointer without selecting it, unlike a left
    // press.
    const int hit = HitTestRows(point.x, point.y);
    if (hit == zelcontrol::dlist::kHitHeader) {
        Notify(zelcontrol::dlist::WM_DLIST_HEADER_RBUTTONUP, 0x7FFF, point);
    } else {
        zelmng_NormalTrace(0, 0, 323, "");
        Notify(zelcontrol::dlist::WM_DLIST_RBUTTONUP, hit, point);
    }
    IDrawList::OnRButtonUp(flags, point);
}
