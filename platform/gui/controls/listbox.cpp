/*
 * Implements a list box window on top of CWnd: a vector of rows, a selected row cur_ and the first
 * row shown, top_, laid out in one column or, in a multi-column list, in columns filled from top
 * to bottom. LB_ messages arrive in DefWindowProc, which works on the rows and then updates the
 * scroll bar and repaints. Clicks and keys are turned into a row index for SelectByUser, which
 * also tells the owner. ItemRect and ItemFromPoint map between rows and client positions in
 * opposite directions, so they must change together. WM_CREATE has to come before any layout,
 * since it sets the row height and notes the scroll bars.
 */
#include "pal/controls/listbox.h"

#include <algorithm>
#include <cstring>

#include "pal/dc.h"
#include "pal/keys.h"
#include "pal/text.h"

namespace pal {

// The length test comes first, so a text shorter than the prefix fails without a comparison.
// Lengths are counted in bytes.
bool Cp949StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

CListBox::~CListBox() = default;

// The row height and the bar styles are not set here but when WM_CREATE reaches DefWindowProc.
BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("ListBox", "", style, rect, parent, id);
}

// Returns a copy. A bad index gives an empty string, which a caller cannot tell from a row whose
// text is empty.
std::string CListBox::GetText(int index) const {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return {};
    return rows_[static_cast<std::size_t>(index)].text;
}

// An explicitly set notice_ window wins over the parent. The result can be null, so callers test
// it before sending.
CWnd* CListBox::NoticeTarget() const {
    return notice_ != nullptr ? notice_ : GetParent();
}

// Does nothing unless the list has LBS_NOTIFY. The message is sent, not posted, so the owner's
// handler has run by the time this returns.
void CListBox::NotifyOwner(UINT code) {
    if (!(GetStyle() & LBS_NOTIFY)) return;
    if (CWnd* owner = NoticeTarget())
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), m_hWnd);
}

// Counts whole rows: a client 100 high with rows of 16 gives 6, and the last 4 pixels do not
// count. The result is at least 1, because other methods divide by it.
int CListBox::VisibleRows() const {
    RECT rc{};
    GetClientRect(&rc);
    return std::max(1, (rc.bottom - rc.top) / std::max(1, item_height_));
}

namespace {

// The width of a column of a multi-column list: as set, else the whole client width.
int ColumnWidthOf(int set, const RECT& client) {
    // Never below 1, as callers divide by the width even when the client area is empty.
    return std::max(1, set > 0 ? set : static_cast<int>(client.right - client.left));
}

// The columns that `count` rows fill, `rows` to a column.
int ColumnsOf(int count, int rows) {
    // Rounds up, so a partly filled last column counts: 10 rows at 4 to a column give (10 + 3) / 4
    // = 3, and 0 rows give 0.
    return (count + rows - 1) / rows;
}

}  // namespace

// Counts whole columns: a client 250 wide with columns of 100 gives 2. With no width set, a column
// is as wide as the client, so the answer is 1.
int CListBox::VisibleColumns() const {
    if (!MultiColumn()) return 1;
    RECT rc{};
    GetClientRect(&rc);
    return std::max(1, static_cast<int>(rc.right - rc.left) / ColumnWidthOf(column_width_, rc));
}

// The rectangle is relative to top_, so rows scrolled out of view get coordinates outside the
// client area instead of an error.
RECT CListBox::ItemRect(int index) const {
    RECT rc{};
    GetClientRect(&rc);
    const int offset = index - top_;
    if (!MultiColumn()) return RECT{rc.left, offset * item_height_, rc.right, (offset + 1) * item_height_};
    const int rows = VisibleRows();
    const int width = ColumnWidthOf(column_width_, rc);
    // Division that rounds down for negative offsets too. With 4 rows, offset -1 gives column -1
    // and row 3, the bottom of the column to the left; plain division would give column 0 and row
    // -1.
    const int column = offset >= 0 ? offset / rows : -((rows - 1 - offset) / rows);
    const int row = offset - column * rows;
    return RECT{column * width, row * item_height_, (column + 1) * width, (row + 1) * item_height_};
}

void CListBox::UpdateScroll() {
    const int count = static_cast<int>(rows_.size());
    const bool multi = MultiColumn();
    // The bar the list was made with: a bar with nothing to scroll is hidden, and its style
    // bit with it, until there is again.
    if (!(scroll_bars_ & (multi ? WS_HSCROLL : WS_VSCROLL))) return;
    SCROLLINFO si{};
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // With this style a bar that has nothing to scroll stays visible but greyed.
    if (GetStyle() & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
    si.nMin = 0;
    if (multi) {
        // By columns.
        const int rows = VisibleRows();
        // The range ends at the index of the last column, not at the count: 10 rows at 4 to a
        // column make 3 columns and nMax 2.
        si.nMax = std::max(0, ColumnsOf(count, rows) - 1);
        si.nPage = static_cast<UINT>(VisibleColumns());
        si.nPos = top_ / rows;
        SetScrollInfo(SB_HORZ, &si, TRUE);
        return;
    }
    // With nMax 19 and nPage 6 the bar's furthest position is 19 - 6 + 1 = 14, the same limit that
    // ScrollTo applies to 20 rows.
    si.nMax = std::max(0, count - 1);
    si.nPage = static_cast<UINT>(VisibleRows());
    si.nPos = top_;
    SetScrollInfo(SB_VERT, &si, TRUE);
}

// Takes any row index and brings it into range, so callers need not clamp. After the rows, the
// client size or the column width change, calling it with the current top_ puts top_ right again.
void CListBox::ScrollTo(int top) {
    const int count = static_cast<int>(rows_.size());
    if (MultiColumn()) {
        const int rows = VisibleRows();
        const int last = std::max(0, ColumnsOf(count, rows) - VisibleColumns());
        // Rounds down to the start of a column: with 4 rows, top 6 becomes column 1 and top_ 4.
        // The painting and hit testing of a multi-column list count columns from top_.
        top_ = std::max(0, std::min(top / rows, last)) * rows;
    } else {
        top_ = std::max(0, std::min(top, std::max(0, count - VisibleRows())));
    }
    // Must follow the change of top_, which UpdateScroll reads as the bar position.
    UpdateScroll();
    Invalidate(FALSE);
}

void CListBox::EnsureVisible(int index) {
    if (index < 0) return;
    // The top row moves by a column of rows in a multi-column list, by one row otherwise.
    const int step = MultiColumn() ? VisibleRows() : 1;
    const int page = PageItems();
    int top = top_;
    // A row before the view brings its own column, or the row itself, to the front.
    if (index < top_) top = index / step * step;
    // A row past the view becomes part of the last column or row shown. In one column with a page
    // of 6, index 9 gives top 10 - 6 = 4, showing 4 to 9. With step 4 and page 8 it gives 3 * 4 -
    // 8 = 4.
    if (index >= top_ + page) top = (index / step + 1) * step - page;
    ScrollTo(top);
}

// An index outside 0 to the row count appends, which is how LB_ADDSTRING uses it with -1. Returns
// the index where the row landed.
int CListBox::Insert(int index, const char* text) {
    if (index < 0 || index > static_cast<int>(rows_.size())) index = static_cast<int>(rows_.size());
    // An owner-drawn list without LBS_HASSTRINGS keeps no text.
    const bool strings = !(GetStyle() & LBS_OWNERDRAWFIXED) || (GetStyle() & LBS_HASSTRINGS);
    Row row;
    if (strings) {
        row.text = text != nullptr ? text : "";
    } else {
        // Here the text argument is not a string at all but the caller's item value, so it is
        // stored as it is and not read through.
        row.data = static_cast<ULONG_PTR>(reinterpret_cast<std::uintptr_t>(text));
    }
    rows_.insert(rows_.begin() + index, std::move(row));
    // Keeps the same row selected when it moves down: with cur_ 3, an insertion at 3 makes it 4.
    // No selection, -1, stays as it is because index is at least 0 here.
    if (cur_ >= index) ++cur_;
    UpdateScroll();
    Invalidate(FALSE);
    return index;
}

// Needs a valid index. Adjusting cur_ and top_ and repainting are left to the caller.
void CListBox::DeleteRow(std::size_t index) {
    // Copied before the erase because the owner is still to be given the row's data, typically to
    // release what it points to.
    const Row row = rows_[index];
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    if (CWnd* owner = NoticeTarget()) {
        DELETEITEMSTRUCT dis;
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        dis.itemID = static_cast<UINT>(index);
        dis.hwndItem = m_hWnd;
        dis.itemData = row.data;
        owner->SendMessage(WM_DELETEITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
    }
}

// Looks at each row at most once and returns its index, or LB_ERR. The exact form compares the
// whole text, the other only its beginning, both without regard to case.
int CListBox::Find(int start, std::string_view text, bool exact) const {
    const int count = static_cast<int>(rows_.size());
    if (count == 0) return static_cast<int>(LB_ERR);
    // A start out of range counts as -1, so the search begins at row 0.
    if (start < -1 || start >= count) start = -1;
    for (int n = 1; n <= count; ++n) {  // from the row after start, wrapping round
        // With 5 rows and start 3 the order is 4, 0, 1, 2, 3: the starting row itself is tried
        // last.
        const int i = (start + n) % count;
        const std::string& t = rows_[static_cast<std::size_t>(i)].text;
        if (exact ? EqualsNoCase(t, text) : Cp949StartsWithNoCase(t, text)) return i;
    }
    return static_cast<int>(LB_ERR);
}

int CListBox::ItemFromPoint(CPoint point) const {
    RECT rc{};
    GetClientRect(&rc);
    // The right and bottom edges are exclusive, as usual for a RECT.
    if (point.x < rc.left || point.x >= rc.right || point.y < rc.top || point.y >= rc.bottom) return -1;
    const int row = point.y / std::max(1, item_height_);
    int index = top_ + row;
    if (MultiColumn()) {
        if (row >= VisibleRows()) return -1;  // below the last whole row of a column
        // Evaluated from left to right, so x is first cut to whole columns. With columns 100 wide,
        // 4 rows, top_ 4, x 150 and row 2, this is 4 + 1 * 4 + 2 = 10.
        index = top_ + point.x / ColumnWidthOf(column_width_, rc) * VisibleRows() + row;
    }
    // Empty space after the last row is no hit.
    return index < static_cast<int>(rows_.size()) ? index : -1;
}

LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int count = static_cast<int>(rows_.size());
    // Computed ahead for the messages that carry a row in wParam; the others ignore both index and
    // valid.
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    const bool valid = index >= 0 && index < count;
    switch (message) {
        case WM_CREATE: {
            scroll_bars_ = GetStyle() & (WS_HSCROLL | WS_VSCROLL);
            CClientDC dc(this);
            CFont* old = dc.SelectObject(GetFont());
            // The default row height is that of a digit in the current font plus 2 pixels.
            item_height_ = dc.GetTextExtent("0").cy + 2;
            dc.SelectObject(old);
            if (GetStyle() & LBS_OWNERDRAWFIXED) {
                if (CWnd* owner = NoticeTarget()) {
                    MEASUREITEMSTRUCT mis;
                    mis.CtlType = ODT_LISTBOX;
                    mis.CtlID = static_cast<UINT>(GetDlgCtrlID());
                    mis.itemHeight = static_cast<UINT>(item_height_);
                    // The owner finds the default height already filled in and may replace it; an
                    // answer of 0 keeps the default.
                    owner->SendMessage(WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
                    if (mis.itemHeight > 0) item_height_ = static_cast<int>(mis.itemHeight);
                }
            }
            return CWnd::DefWindowProc(message, wParam, lParam);
        }
        case LB_ADDSTRING:
            return Insert(-1, reinterpret_cast<const char*>(lParam));
        case LB_INSERTSTRING:
            return Insert(index, reinterpret_cast<const char*>(lParam));
        case LB_DELETESTRING:
            if (!valid) return LB_ERR;
            DeleteRow(static_cast<std::size_t>(index));
            // The selection goes away with its row, or moves up by one when an earlier row went,
            // so that it stays on the same text.
            if (cur_ == index) {
                cur_ = -1;
            } else if (cur_ > index) {
                --cur_;
            }
            if (MultiColumn()) {
                // The row count sets the last column, so the scroll position has to be worked out
                // again and kept at the start of a column.
                ScrollTo(top_);
            } else {
                // Keeps top_ on an existing row. When the last row is gone, min gives -1 and max
                // turns it into 0.
                top_ = std::max(0, std::min(top_, static_cast<int>(rows_.size()) - 1));
                UpdateScroll();
                Invalidate(FALSE);
            }
            return static_cast<LRESULT>(rows_.size());
        case LB_RESETCONTENT:
            // Removes from the end, so no remaining row shifts and the index reported to the owner
            // is the one the row had all along.
            while (!rows_.empty())
                DeleteRow(rows_.size() - 1);
            cur_ = -1;
            top_ = 0;
            UpdateScroll();
            Invalidate(FALSE);
            return 0;
        case LB_SETCURSEL:
            if (!valid) {
                cur_ = -1;
                Invalidate(FALSE);
                return index == -1 ? 0 : LB_ERR;  // -1 clears the selection (and still answers LB_ERR)
            }
            // Selecting by message does not notify the owner; only SelectByUser sends
            // LBN_SELCHANGE.
            cur_ = index;
            EnsureVisible(index);
            Invalidate(FALSE);
            return index;
        case LB_GETCURSEL:
            return cur_;
        case LB_GETTEXT:
            if (!valid) return LB_ERR;
            if (lParam != 0)
                std::strcpy(reinterpret_cast<char*>(lParam),
                            rows_[static_cast<std::size_t>(index)].text.c_str());
            return static_cast<LRESULT>(rows_[static_cast<std::size_t>(index)].text.size());
        // The length leaves out the terminating zero, so a buffer for LB_GETTEXT needs one byte
        // more.
        case LB_GETTEXTLEN:
            return valid ? static_cast<LRESULT>(rows_[static_cast<std::size_t>(index)].text.size()) : LB_ERR;
        case LB_GETCOUNT:
            return count;
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING: {
            const char* text = reinterpret_cast<const char*>(lParam);
            const int found = Find(index, text != nullptr ? text : "", message == LB_FINDSTRINGEXACT);
            // LB_SELECTSTRING matches by prefix. When nothing is found, the old selection stays.
            if (message == LB_SELECTSTRING && found >= 0) {
                cur_ = found;
                EnsureVisible(found);
                Invalidate(FALSE);
            }
            return found;
        }
        case LB_GETTOPINDEX:
            return top_;
        case LB_SETTOPINDEX:
            if (!valid) return LB_ERR;
            // Near the end of the list the row may come to stand below the top, because ScrollTo
            // does not go past the last page.
            ScrollTo(index);
            return 0;
        case LB_SETCOLUMNWIDTH:
            // Zero or less stores 0, which ColumnWidthOf takes as the whole client width. The
            // scroll limit depends on the width, hence the ScrollTo.
            column_width_ = std::max(0, index);
            ScrollTo(top_);
            return 0;
        case LB_GETITEMRECT:
            if (!valid || lParam == 0) return LB_ERR;
            *reinterpret_cast<RECT*>(lParam) = ItemRect(index);
            return 0;
        case LB_GETITEMDATA:
            return valid ? static_cast<LRESULT>(rows_[static_cast<std::size_t>(index)].data) : LB_ERR;
        case LB_SETITEMDATA:
            if (!valid) return LB_ERR;
            rows_[static_cast<std::size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
            return 0;
        case LB_SETITEMHEIGHT:
            if (lParam <= 0 || lParam > 255) return LB_ERR;
            item_height_ = static_cast<int>(lParam);  // fixed rows: one height for all
            UpdateScroll();
            Invalidate(FALSE);
            return 0;
        case LB_GETITEMHEIGHT:
            return item_height_;
        case LB_ITEMFROMPOINT: {
            // The coordinates are signed 16-bit values, so a point left of or above the client
            // stays negative and misses.
            const int at = ItemFromPoint(CPoint(static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                                                static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))));
            // A miss answers with the last row in the low word and 1 in the high word: 5 rows give
            // 4 and 1, an empty list 0 and 1.
            return at >= 0 ? at : MAKELONG(static_cast<WORD>(std::max(0, count - 1)), 1);
        }
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// The common path for clicks and keys. It clamps the index, so key handling may overshoot either
// end, and it stays silent when the selection does not change.
void CListBox::SelectByUser(int index) {
    const int count = static_cast<int>(rows_.size());
    if (count == 0) return;
    index = std::max(0, std::min(index, count - 1));
    if (index == cur_) return;
    cur_ = index;
    EnsureVisible(index);
    Invalidate(FALSE);
    // Comes last, so the owner's handler already finds the new selection and scroll position.
    NotifyOwner(LBN_SELCHANGE);
}

void CListBox::OnLButtonDown(UINT flags, CPoint point) {
    const int at = ItemFromPoint(point);
    // A click on empty space keeps the selection.
    if (at >= 0) SelectByUser(at);
    CWnd::OnLButtonDown(flags, point);
}

void CListBox::OnLButtonDblClk(UINT flags, CPoint point) {
    if (ItemFromPoint(point) >= 0) NotifyOwner(LBN_DBLCLK);
    CWnd::OnLButtonDblClk(flags, point);
}

void CListBox::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    const bool multi = MultiColumn();
    // In one column a page step is one row short of the view, so a row stays in sight as a guide:
    // 6 visible rows move by 5.
    const int page = multi ? PageItems() : std::max(1, VisibleRows() - 1);
    switch (ch) {
        case VK_LEFT:
        case VK_RIGHT:
            // In a single column the left and right keys go on to the base class.
            if (!multi) break;
            // The same row of the column before or after.
            SelectByUser(cur_ < 0 ? 0 : cur_ + (ch == VK_LEFT ? -VisibleRows() : VisibleRows()));
            return;
        case VK_DOWN:
            // With nothing selected cur_ is -1, so this selects row 0.
            SelectByUser(cur_ + 1);
            return;
        case VK_UP:
            SelectByUser(cur_ < 0 ? 0 : cur_ - 1);
            return;
        case VK_NEXT:
            SelectByUser(cur_ + page);
            return;
        case VK_PRIOR:
            SelectByUser(cur_ - page);
            return;
        case VK_HOME:
            SelectByUser(0);
            return;
        case VK_END:
            // An empty list passes -1 here, which SelectByUser drops because it returns first when
            // there are no rows.
            SelectByUser(static_cast<int>(rows_.size()) - 1);
            return;
        default:
            break;
    }
    CWnd::OnKeyDown(ch, repeat, flags);
}

void CListBox::OnVScroll(UINT code, UINT pos, CWnd* bar) {
    // A non-null bar is a separate scroll bar control, not the list's own bar.
    if (bar != nullptr || MultiColumn()) return CWnd::OnVScroll(code, pos, bar);
    int top = 0;
    if (!ScrollCodeTarget(code, top_, 1, VisibleRows(), static_cast<int>(pos), 0,
                          static_cast<int>(rows_.size()), &top))
        return;
    // The range passed above ends at the row count, beyond the furthest top row, so it is clamped
    // here: 20 rows with 6 visible stop at 14.
    top_ = std::max(0, std::min(top, std::max(0, static_cast<int>(rows_.size()) - VisibleRows())));
    UpdateScroll();
    Invalidate(FALSE);
}

void CListBox::OnHScroll(UINT code, UINT pos, CWnd* bar) {
    if (bar != nullptr || !MultiColumn()) return CWnd::OnHScroll(code, pos, bar);
    // This bar counts in columns while top_ counts in rows, hence the division on the way in and
    // the multiplication on the way out.
    const int rows = VisibleRows();
    int column = 0;
    if (!ScrollCodeTarget(code, top_ / rows, 1, VisibleColumns(), static_cast<int>(pos), 0,
                          ColumnsOf(static_cast<int>(rows_.size()), rows), &column))
        return;
    ScrollTo(column * rows);
}

BOOL CListBox::OnMouseWheel(UINT /*flags*/, short delta, CPoint /*screen_point*/) {
    // Moves one row or column per message, whatever the size of delta. The null bar makes the
    // handler treat it as the list's own bar.
    if (MultiColumn()) {
        OnHScroll(delta > 0 ? SB_LINELEFT : SB_LINERIGHT, 0, nullptr);
    } else {
        OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
    }
    return TRUE;
}

void CListBox::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (MultiColumn()) {
        ScrollTo(top_);  // the rows of a column follow the height
    } else {
        UpdateScroll();
    }
}

void CListBox::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    HBRUSH brush = nullptr;
    CWnd* owner = NoticeTarget();
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc.SetBkColor(GetSysColor(COLOR_WINDOW));
    if (owner != nullptr)
        brush = reinterpret_cast<HBRUSH>(
            owner->SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc.m_hDC), m_hWnd));
    // The owner may supply the background brush; without one the system window colour is used.
    if (brush != nullptr) {
        dc.FillRect(&client, brush);
    } else {
        dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    }
    const bool owner_draw = (GetStyle() & LBS_OWNERDRAWFIXED) != 0;
    CFont* old_font = dc.SelectObject(GetFont());
    for (int i = top_; i < static_cast<int>(rows_.size()); ++i) {
        const RECT item = ItemRect(i);
        // Rows run down and then to the right, so after the first one beyond the edge no later one
        // can show.
        if (item.top >= client.bottom || item.left >= client.right) break;
        const bool selected = i == cur_;
        if (owner_draw && owner != nullptr) {
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (selected ? ODS_SELECTED : 0) | (IsWindowEnabled() ? 0 : ODS_DISABLED);
            dis.hwndItem = m_hWnd;
            dis.hDC = dc.m_hDC;
            dis.rcItem = item;
            // The owner gets the item data along with the index, since a list without strings
            // holds nothing else for the row.
            dis.itemData = rows_[static_cast<std::size_t>(i)].data;
            owner->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        if (selected) dc.FillSolidRect(&item, GetSysColor(COLOR_HIGHLIGHT));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text = item;
        // A margin of 2 pixels, for the text only; the highlight covers the whole row.
        text.left += 2;
        dc.DrawText(rows_[static_cast<std::size_t>(i)].text, &text,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.SelectObject(old_font);
}

}  // namespace pal
