// CListCtrl: the list view in report view.

#include "pal/controls/listctrl.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "copy_text.h"
#include "pal/controls/imagelist.h"
#include "pal/dc.h"
#include "pal/text.h"

namespace pal {

namespace {

// The child window id that the header is created with in WM_CREATE.
constexpr UINT kHeaderId = 0;
constexpr int kLineStep = 10;  // pixels per horizontal line step
// Rows moved for each full wheel notch of 120.
constexpr int kWheelRows = 3;

// A bottom-up merge sort that only ever compares elements inside the range, so that a
// comparison of the caller's that is not a strict order gives some order, never a fault.
template <class T, class Less>
void MergeSort(std::vector<T>& items, Less less) {
    // Runs of 1, 2, 4 and so on are merged in pairs into the buffer; 5 elements take three passes.
    // T must be default constructible and movable.
    const std::size_t n = items.size();
    std::vector<T> buffer(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Both ends are cut to n. With 5 elements, width 2 and lo 4, mid and hi are both 5, so
            // the last element has no partner run and is just moved across.
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t a = lo, b = mid, out = lo;
            // The right element goes first only when it is strictly less, so equal elements keep
            // their order and the sort is stable.
            while (a < mid && b < hi)
                buffer[out++] = less(items[b], items[a]) ? std::move(items[b++]) : std::move(items[a++]);
            while (a < mid)
                buffer[out++] = std::move(items[a++]);
            while (b < hi)
                buffer[out++] = std::move(items[b++]);
        }
        // Each pass has filled the whole buffer, so swapping makes it the input of the next pass
        // and leaves moved-from elements to be overwritten.
        items.swap(buffer);
    }
}

}  // namespace

CListCtrl::CListCtrl() = default;

CListCtrl::~CListCtrl() {
    // Done in the destructor body, while the object is still a CListCtrl, so that WM_DESTROY is
    // handled by this class and the header window goes before own_header_ is released.
    DestroyWindow();
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // WS_CHILD is added whatever style the caller passes. The header is made during this call,
    // when WM_CREATE arrives.
    return CreateEx(0, "SysListView32", nullptr, style | WS_CHILD, rect, parent, id);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
    // Gives null both before the header exists and after its window is destroyed, so callers test
    // the result instead of keeping it.
    return header_ != nullptr && header_->IsWindow() ? header_ : nullptr;
}

int CListCtrl::InsertColumn(int column, const LVCOLUMN* col) {
    return static_cast<int>(
        SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(col)));
}

// For width and subitem, -1 means not given: the mask bit stays clear, and LVM_INSERTCOLUMNA then
// makes the column 0 wide.
int CListCtrl::InsertColumn(int column, const char* heading, int format, int width, int subitem) {
    LVCOLUMN col;
    col.mask = LVCF_FMT | LVCF_TEXT;
    col.fmt = format;
    col.pszText = const_cast<char*>(heading != nullptr ? heading : "");
    if (width != -1) {
        col.mask |= LVCF_WIDTH;
        col.cx = width;
    }
    if (subitem != -1) {
        col.mask |= LVCF_SUBITEM;
        col.iSubItem = subitem;
    }
    return InsertColumn(column, &col);
}

int CListCtrl::InsertItem(int row, const char* text) {
    return InsertItem(row, text, -1);
}

int CListCtrl::InsertItem(int row, const char* text, int image) {
    LVITEM item;
    // Image -1 leaves LVIF_IMAGE out, so the row keeps the default image of a new Row.
    item.mask = LVIF_TEXT | (image != -1 ? LVIF_IMAGE : 0u);
    item.iItem = row;
    // The cast is harmless: LVM_INSERTITEMA takes the item as const and copies the text.
    item.pszText = const_cast<char*>(text != nullptr ? text : "");
    item.iImage = image;
    return InsertItem(&item);
}

// Null text stores an empty string. The handler refuses a subitem that is not an existing column.
BOOL CListCtrl::SetItemText(int row, int subitem, const char* text) {
    LVITEM item;
    item.iSubItem = subitem;
    item.pszText = const_cast<char*>(text != nullptr ? text : "");
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
}

// Returns text by value from one of two sources: the stored rows, or the parent for an
// LVS_OWNERDATA list, which keeps no texts of its own. A bad row or subitem gives an empty string.
std::string CListCtrl::GetItemText(int row, int subitem) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
    if (GetStyle() & LVS_OWNERDATA) {
        CWnd* parent = GetParent();
        if (parent == nullptr || subitem < 0) return {};
        // Offered to the parent as the place to write to. It starts zeroed, so a parent that does
        // not answer yields an empty text.
        char buffer[260] = {};
        NMLVDISPINFO di;
        di.hdr.hwndFrom = m_hWnd;
        di.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        di.hdr.code = LVN_GETDISPINFOA;
        di.item.mask = LVIF_TEXT;
        di.item.iItem = row;
        di.item.iSubItem = subitem;
        di.item.pszText = buffer;
        di.item.cchTextMax = static_cast<int>(sizeof(buffer));
        parent->SendMessage(WM_NOTIFY, di.hdr.idFrom, reinterpret_cast<LPARAM>(&di));
        // The parent may have pointed pszText at a string of its own instead of filling the
        // buffer, so the text is read through the pointer that came back.
        if (di.item.pszText == nullptr) return {};
        // Reads no more than 260 bytes, whether or not a terminating zero is found.
        return std::string(di.item.pszText, strnlen(di.item.pszText, sizeof(buffer)));
    }
    const Row& r = rows_[static_cast<std::size_t>(row)];
    // A row may hold fewer texts than there are columns; the missing ones read as empty.
    if (subitem < 0 || subitem >= static_cast<int>(r.texts.size())) return {};
    return r.texts[static_cast<std::size_t>(subitem)];
}

// Returns the number of characters that fit in the buffer, without the terminating zero, as
// LVM_GETITEMTEXTA computes it.
int CListCtrl::GetItemText(int row, int subitem, char* buffer, int size) const {
    LVITEM item;
    item.iSubItem = subitem;
    item.pszText = buffer;
    item.cchTextMax = size;
    return static_cast<int>(
        SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemData(int row, DWORD_PTR data) {
    LVITEM item;
    // Only the param is named in the mask, so text, image and state are left alone.
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = static_cast<LPARAM>(data);
    return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int row) const {
    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = row;
    // The answer 0 stands for a bad row as well as for a row whose data is 0.
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

// Only the bits in mask change. Row -1 applies the change to every row.
BOOL CListCtrl::SetItemState(int row, UINT state, UINT mask) {
    LVITEM item;
    item.state = state;
    item.stateMask = mask;
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::GetItemRect(int row, RECT* rc, UINT code) const {
    if (rc == nullptr) return FALSE;
    // The caller's rectangle carries the code in through its left field and is then overwritten
    // with the result.
    rc->left = static_cast<LONG>(code);
    return static_cast<BOOL>(
        SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(rc)));
}

BOOL CListCtrl::GetSubItemRect(int row, int subitem, int code, RECT* rc) const {
    if (rc == nullptr) return FALSE;
    // Here two fields go in, the column in top and the code in left; the handler reads both before
    // it writes the rectangle.
    rc->top = subitem;
    rc->left = code;
    return static_cast<BOOL>(
        SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(rc)));
}

int CListCtrl::HitTest(POINT p, UINT* flags) const {
    LVHITTESTINFO info;
    info.pt = p;
    const int row = static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    // Flags are written on a miss too, where the handler leaves LVHT_NOWHERE.
    if (flags != nullptr) *flags = info.flags;
    return row;
}

// Draws nothing by itself: it is the hook for a derived owner-drawn list, called from
// OnChildNotify and, when there is no parent to ask, from Paint.
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT /*dis*/) {}

// The matching hook for the row height; leaving the structure untouched keeps the height
// MeasureRows put in.
void CListCtrl::MeasureItem(LPMEASUREITEMSTRUCT /*mis*/) {}

// Turns the parent's WM_DRAWITEM and WM_MEASUREITEM, when handed back to the control, into calls
// of the two hooks. TRUE means handled here.
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM /*wParam*/, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_DRAWITEM:
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            if (result != nullptr) *result = TRUE;
            return TRUE;
        case WM_MEASUREITEM:
            MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            if (result != nullptr) *result = TRUE;
            return TRUE;
        default:
            return FALSE;
    }
}

// --- geometry ---

int CListCtrl::ColumnCount() const {
    // The header holds the columns, so there is no second count to keep in step. Without a header
    // the list has none.
    CHeaderCtrl* header = GetHeaderCtrl();
    return header != nullptr ? header->GetItemCount() : 0;
}

// The result is in the header's own coordinates, which do not include the horizontal scroll; add
// HScroll to a client x before comparing.
int CListCtrl::ColumnLeft(int column) const {
    CHeaderCtrl* header = GetHeaderCtrl();
    if (header == nullptr) return 0;
    RECT rc{};
    header->GetItemRect(column, &rc);
    return rc.left;
}

int CListCtrl::TotalWidth() const {
    CHeaderCtrl* header = GetHeaderCtrl();
    if (header == nullptr) return 0;
    int total = 0;
    const int n = header->GetItemCount();
    for (int i = 0; i < n; ++i) {
        HDITEM hd;
        hd.mask = HDI_WIDTH;
        header->GetItem(i, &hd);
        // A negative width counts as 0, so it cannot shorten the total.
        total += std::max(0, hd.cxy);
    }
    return total;
}

int CListCtrl::HeaderHeight() const {
    CHeaderCtrl* header = GetHeaderCtrl();
    // A hidden header takes no room, so the rows then begin at the top of the client area.
    if (header == nullptr || !header->IsWindowVisible()) return 0;
    RECT rc;
    header->GetWindowRect(&rc);
    return rc.bottom - rc.top;
}

int CListCtrl::HScroll() const {
    return GetScrollPos(SB_HORZ);
}

// Whole rows below the header: a client 220 high with a header of 20 and rows of 16 gives 200 / 16
// = 12. It can be 0 in a small window, so callers that step by it use at least 1.
int CListCtrl::PerPage() const {
    RECT rc;
    GetClientRect(&rc);
    const int height = rc.bottom - HeaderHeight();
    return row_height_ > 0 ? std::max(0, height / row_height_) : 0;
}

int CListCtrl::RowTop(int row) const {
    // The vertical scroll position counts rows, not pixels. With a header of 20, rows of 16 and
    // position 5, row 7 starts at 20 + 2 * 16 = 52.
    return HeaderHeight() + (row - GetScrollPos(SB_VERT)) * row_height_;
}

RECT CListCtrl::RowBounds(int row) const {
    // The horizontal position is in pixels and moves the row to the left. The width is that of the
    // columns, not of the client area.
    const int left = -HScroll();
    const int top = RowTop(row);
    return RECT{left, top, left + TotalWidth(), top + row_height_};
}

// Places the header first and the scroll bars after it, because the page size in rows depends on
// the header's height.
void CListCtrl::Relayout() {
    CHeaderCtrl* header = GetHeaderCtrl();
    if (header != nullptr) {
        RECT rc;
        GetClientRect(&rc);
        WINDOWPOS pos;
        HDLAYOUT layout{&rc, &pos};
        // Layout moves rc.top below the header, so the header's height is the difference from this
        // saved value.
        const LONG top = rc.top;
        header->Layout(&layout);
        const int height = std::max<LONG>(0, rc.top - top);
        if (GetStyle() & LVS_NOCOLUMNHEADER) {
            // Hiding it also makes HeaderHeight return 0, which gives its space to the rows.
            header->ShowWindow(SW_HIDE);
        } else {
            RECT client;
            GetClientRect(&client);
            // The header window itself is shifted left so that it scrolls with the rows. With a
            // client 300 wide and scroll 50, x is -50 and the width at least 350, so it still
            // reaches the right edge.
            const int x = -HScroll();
            const int width = std::max(static_cast<int>(client.right) - x, TotalWidth());
            header->SetWindowPos(nullptr, x, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
            if (!header->IsWindowVisible()) header->ShowWindow(SW_SHOWNA);
        }
    }
    UpdateScrollBars();
}

// To be called after a change to the rows, the columns or the client size. It sets both ranges,
// pulls the positions back inside, realigns the header and repaints.
void CListCtrl::UpdateScrollBars() {
    // Showing or hiding a bar can resize the client area, and the WM_SIZE that follows leads
    // through Relayout back here; the flag stops that nested call.
    if (updating_scroll_ || m_hWnd == 0) return;
    updating_scroll_ = true;
    // Showing or hiding one bar changes the other's page: settle in a few rounds.
    for (int round = 0; round < 3; ++round) {
        RECT before;
        GetClientRect(&before);
        SCROLLINFO v;
        v.fMask = SIF_RANGE | SIF_PAGE;
        v.nMin = 0;
        v.nMax = std::max(0, static_cast<int>(rows_.size()) - 1);
        v.nPage = static_cast<UINT>(PerPage());
        // An empty list gets the range 0 to 0 with a page of 1, which leaves nothing to scroll
        // even if PerPage returns 0.
        if (rows_.empty()) v.nMax = 0, v.nPage = 1;
        SetScrollInfo(SB_VERT, &v, TRUE);
        SCROLLINFO h;
        h.fMask = SIF_RANGE | SIF_PAGE;
        h.nMin = 0;
        h.nMax = std::max(0, TotalWidth() - 1);
        // Horizontal units are pixels, so the page is the client width and the range ends at
        // TotalWidth() - 1.
        h.nPage = static_cast<UINT>(std::max<LONG>(0, before.right));
        SetScrollInfo(SB_HORZ, &h, TRUE);
        RECT after;
        GetClientRect(&after);
        // An unchanged client size means that neither bar appeared or vanished, so the values just
        // set are still right.
        if (after.right == before.right && after.bottom == before.bottom) break;
    }
    // Positions beyond the new limits come back inside.
    SetScrollPos(SB_VERT, std::min(GetScrollPos(SB_VERT), GetScrollLimit(SB_VERT)));
    SetScrollPos(SB_HORZ, std::min(GetScrollPos(SB_HORZ), GetScrollLimit(SB_HORZ)));
    updating_scroll_ = false;
    // Done after the positions are clamped, since the horizontal position may just have changed
    // and the header has to follow it.
    if (CHeaderCtrl* header = GetHeaderCtrl(); header != nullptr && !(GetStyle() & LVS_NOCOLUMNHEADER)) {
        RECT client;
        GetClientRect(&client);
        RECT hr;
        header->GetWindowRect(&hr);
        const int x = -HScroll();
        header->SetWindowPos(nullptr, x, 0, std::max(static_cast<int>(client.right) - x, TotalWidth()),
                             hr.bottom - hr.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Invalidate();
}

void CListCtrl::ScrollToRow(int top) {
    // The inner max keeps the upper bound from falling below 0, as std::clamp needs its bounds in
    // order.
    top = std::clamp(top, 0, std::max(0, GetScrollLimit(SB_VERT)));
    // No repaint when the position stays the same, for instance when scrolling on at the end of
    // the list.
    if (top == GetScrollPos(SB_VERT)) return;
    SetScrollPos(SB_VERT, top);
    Invalidate();
}

void CListCtrl::ScrollToX(int x) {
    x = std::clamp(x, 0, std::max(0, GetScrollLimit(SB_HORZ)));
    if (x == GetScrollPos(SB_HORZ)) return;
    SetScrollPos(SB_HORZ, x);
    // A plain repaint would not be enough, because the header window has to move too; Relayout
    // does that and invalidates the list.
    Relayout();
}

void CListCtrl::OnScroll(int bar, UINT code, int thumb) {
    SCROLLINFO info;
    GetScrollInfo(bar, &info, SIF_ALL);
    // Vertical steps are rows, horizontal steps are pixels, matching the units of the two scroll
    // positions.
    const int line = bar == SB_VERT ? 1 : kLineStep;
    const int page = std::max(1, static_cast<int>(info.nPage));
    int pos = 0;
    // A false result means that the code asks for no new position.
    if (!ScrollCodeTarget(code, info.nPos, line, page, thumb, info.nMin, info.nMax, &pos)) return;
    if (bar == SB_VERT)
        ScrollToRow(pos);
    else
        ScrollToX(pos);
}

// --- rows and state ---

void CListCtrl::InvalidateRow(int row) {
    // Widened to the full client width, because the row's own bounds shift with the scroll and end
    // at the last column.
    RECT rc = RowBounds(row);
    RECT client;
    GetClientRect(&client);
    rc.left = 0;
    rc.right = client.right;
    InvalidateRect(&rc, FALSE);
}

void CListCtrl::NotifyParent(UINT code, int row, int subitem, POINT p) {
    CWnd* parent = GetParent();
    if (parent == nullptr) return;
    NMLISTVIEW nm;
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = code;
    nm.iItem = row;
    nm.iSubItem = subitem;
    nm.ptAction = p;
    // The param is filled in only for an existing row. A column click passes row -1 and so skips
    // this.
    if (row >= 0 && row < static_cast<int>(rows_.size()))
        nm.lParam = rows_[static_cast<std::size_t>(row)].param;
    parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// The way states change once a row is in the list: it keeps the focus unique, repaints the row and
// tells the parent. LVM_SETITEMA, LVM_SETITEMSTATE and SelectOnly all come through here.
void CListCtrl::ChangeState(int row, UINT state, UINT mask) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    Row& r = rows_[static_cast<std::size_t>(row)];
    const UINT old = r.state;
    // Bits outside mask keep their old value. A selected row (2) given state 1 with mask 1 becomes
    // 3, selected and focused.
    const UINT next = (old & ~mask) | (state & mask);
    // No notification without a real change, so setting the same state twice reports once.
    if (next == old) return;
    // One focused row at a time.
    if ((next & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
        // The nested call only clears the focus bit, so it does not enter this block again. The
        // row losing the focus is reported before the one that gains it.
        for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
            if (i != row && (rows_[static_cast<std::size_t>(i)].state & LVIS_FOCUSED))
                ChangeState(i, 0, LVIS_FOCUSED);
    }
    // Stored before the parent is told, so a handler that asks for the state gets the new one.
    r.state = next;
    InvalidateRow(row);
    CWnd* parent = GetParent();
    if (parent == nullptr) return;
    NMLISTVIEW nm;
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = row;
    nm.uNewState = next;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = r.param;
    parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// The other rows lose their selection first, then this one gets selection and focus, and last it
// is scrolled into view. Each row that really changes sends its own LVN_ITEMCHANGED, so the
// parent's code can run several times during this call.
void CListCtrl::SelectOnly(int row) {
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        if (i != row) ChangeState(i, 0, LVIS_SELECTED);
    ChangeState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    selection_mark_ = row;
    EnsureVisible(row, FALSE);
}

// Has to run again whenever the font or the small image list changes. Relayout follows it, because
// the page size depends on the row height.
void CListCtrl::MeasureRows() {
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    if (old != nullptr) dc.SelectObject(old);
    // Text alone gets a few pixels of room; with small images a row is as high as the taller of
    // the text and the images, so that an image list sets the rows' height (a list given a 1 x 20
    // list has rows 20 high under a lower font).
    row_height_ = std::max(1, static_cast<int>(tm.tmHeight) + 4);
    int imageW = 0, imageH = 0;
    if (images_[LVSIL_SMALL] != nullptr && images_[LVSIL_SMALL]->GetIconSize(&imageW, &imageH))
        row_height_ = std::max({1, static_cast<int>(tm.tmHeight), imageH});
    if (GetStyle() & LVS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_LISTVIEW;
        mis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        mis.itemHeight = static_cast<UINT>(row_height_);
        CWnd* parent = GetParent();
        // A child list asks its parent; without one the list's own MeasureItem hook is called
        // directly.
        if (parent != nullptr && (GetStyle() & WS_CHILD))
            parent->SendMessage(WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        else
            MeasureItem(&mis);
        // The structure went out with the default height, so an untouched answer keeps it, and 0
        // is ignored.
        if (mis.itemHeight > 0) row_height_ = static_cast<int>(mis.itemHeight);
    }
}

// --- painting ---

void CListCtrl::Paint(CDC& dc) {
    // Starts at the first row in view and stops at the first one below the client area, so the
    // cost follows the rows shown and not the length of the list.
    RECT client;
    GetClientRect(&client);
    const int first = GetScrollPos(SB_VERT);
    const int header = HeaderHeight();
    const bool focused = GetFocus() == this;
    const int columns = ColumnCount();
    for (int row = first; row < static_cast<int>(rows_.size()); ++row) {
        const RECT rc = RowBounds(row);
        if (rc.top >= client.bottom) break;
        // Nothing of this row would show below the header.
        if (rc.bottom <= header) continue;
        const Row& r = rows_[static_cast<std::size_t>(row)];
        if (GetStyle() & LVS_OWNERDRAWFIXED) {
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_LISTVIEW;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
            dis.itemID = static_cast<UINT>(row);
            dis.itemAction = ODA_DRAWENTIRE;
            // The row's own state bits are translated into the owner-draw ones. The focus is shown
            // only while the list itself has it.
            dis.itemState = ((r.state & LVIS_SELECTED) ? ODS_SELECTED : 0u) |
                            ((r.state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0u);
            dis.hwndItem = m_hWnd;
            dis.hDC = dc.m_hDC;
            dis.rcItem = rc;
            dis.itemData = static_cast<ULONG_PTR>(r.param);
            // Kept in a local, because the drawing code called below belongs to others and may
            // destroy this list.
            const HWND self = m_hWnd;
            CWnd* parent = GetParent();
            if (parent != nullptr && (GetStyle() & WS_CHILD))
                parent->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            else
                DrawItem(&dis);
            // If the handle no longer leads to this object, the members must not be touched again,
            // so painting ends at once.
            if (FromHandle(self) != this) return;
            continue;
        }
        // Without the keyboard focus the selection is painted only under LVS_SHOWSELALWAYS. This
        // is why focus changes repaint the list.
        const bool selected = (r.state & LVIS_SELECTED) && (focused || (GetStyle() & LVS_SHOWSELALWAYS));
        dc.SetBkMode(TRANSPARENT);
        CFont* font = GetFont();
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        for (int c = 0; c < columns; ++c) {
            RECT cell{};
            // The label code matters for column 0: LVIR_BOUNDS would return the whole row there.
            GetSubItemRect(row, c, LVIR_LABEL, &cell);
            // Without LVS_EX_FULLROWSELECT only the first column shows the selection.
            const bool highlight = selected && (c == 0 || (ex_style_ & LVS_EX_FULLROWSELECT));
            dc.FillSolidRect(&cell, GetSysColor(highlight ? COLOR_HIGHLIGHT : COLOR_WINDOW));
            dc.SetTextColor(GetSysColor(highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            // The lines lie inside the cell, on its last pixel column and its last pixel row, and
            // are drawn after the background so that it does not cover them.
            if (ex_style_ & LVS_EX_GRIDLINES) {
                dc.FillSolidRect(cell.right - 1, cell.top, 1, cell.bottom - cell.top,
                                 GetSysColor(COLOR_3DFACE));
                dc.FillSolidRect(cell.left, cell.bottom - 1, cell.right - cell.left, 1,
                                 GetSysColor(COLOR_3DFACE));
            }
            // Fetched through GetItemText and not from the row, so that an LVS_OWNERDATA list asks
            // its parent for each cell painted.
            const std::string text = GetItemText(row, c);
            HDITEM hd;
            hd.mask = HDI_FORMAT;
            GetHeaderCtrl()->GetItem(c, &hd);
            UINT align = DT_LEFT;
            // The alignment comes from the header item, so a column's texts line up as its format
            // says; anything but right or centre is drawn left.
            if ((hd.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) align = DT_RIGHT;
            if ((hd.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) align = DT_CENTER;
            // A margin of 4 pixels on either side; the automatic column width allows for it.
            cell.left += 4;
            cell.right -= 4;
            dc.DrawText(text, &cell, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
        if (old != nullptr) dc.SelectObject(old);
    }
}

// --- messages ---

LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Methods such as InsertColumn, SetItemText and GetItemRect only pack a message; the work is
    // done in the cases below, so sending the message directly has the same effect.
    switch (message) {
        case WM_CREATE: {
            // A header that is already set is used as it is; otherwise the list makes one and owns
            // it.
            if (header_ == nullptr) {
                own_header_ = std::make_unique<CHeaderCtrl>();
                header_ = own_header_.get();
            }
            // Without sorting the header gets no button style, and without a column header it is
            // created hidden but still exists, because it holds the columns.
            const DWORD style = WS_CHILD | ((GetStyle() & LVS_NOCOLUMNHEADER) ? 0u : WS_VISIBLE) |
                                ((GetStyle() & LVS_NOSORTHEADER) ? 0u : HDS_BUTTONS);
            // Returning -1 from WM_CREATE makes the creation of the list fail.
            if (!header_->Create(style, RECT{0, 0, 0, 0}, this, kHeaderId)) return -1;
            header_->SetFont(GetFont(), FALSE);
            MeasureRows();
            Relayout();
            return 0;
        }
        case WM_DESTROY:
            rows_.clear();
            // Only the window goes here; a header object that the list owns lives on until the
            // list object is destroyed.
            if (header_ != nullptr && header_->IsWindow()) header_->DestroyWindow();
            return CWnd::DefWindowProc(message, wParam, lParam);
        case WM_SETFONT: {
            // The base class must take the new font first, as MeasureRows reads it back through
            // GetFont.
            CWnd::DefWindowProc(message, wParam, lParam);
            if (CHeaderCtrl* header = GetHeaderCtrl()) header->SendMessage(WM_SETFONT, wParam, lParam);
            MeasureRows();
            Relayout();
            return 0;
        }
        case WM_SIZE:
            Relayout();
            return 0;
        case LVM_SETIMAGELIST: {
            // wParam is unsigned, so this one test also turns away negative values before the
            // array is indexed.
            if (wParam > static_cast<WPARAM>(LVSIL_STATE)) return 0;
            // The list keeps a plain pointer and hands back the previous one; it deletes neither.
            CImageList* previous = images_[wParam];
            images_[wParam] = reinterpret_cast<CImageList*>(lParam);
            // Only the small images influence the row height, so the other lists need no new
            // layout.
            if (wParam == static_cast<WPARAM>(LVSIL_SMALL)) {
                MeasureRows();
                Relayout();
                Invalidate();
            }
            return reinterpret_cast<LRESULT>(previous);
        }
        case LVM_GETIMAGELIST:
            return wParam <= static_cast<WPARAM>(LVSIL_STATE) ? reinterpret_cast<LRESULT>(images_[wParam])
                                                              : 0;
        case WM_PAINT:
            PaintFromMessage(this, wParam, [this](CDC& dc) { Paint(dc); });
            return 0;
        case WM_ERASEBKGND:
            return EraseFromMessage(this, wParam, GetSysColor(COLOR_WINDOW));
        case WM_VSCROLL:
            OnScroll(SB_VERT, LOWORD(static_cast<std::uintptr_t>(wParam)),
                     HIWORD(static_cast<std::uintptr_t>(wParam)));
            return 0;
        case WM_HSCROLL:
            OnScroll(SB_HORZ, LOWORD(static_cast<std::uintptr_t>(wParam)),
                     HIWORD(static_cast<std::uintptr_t>(wParam)));
            return 0;
        case WM_MOUSEWHEEL: {
            // The high word is signed: positive values turn away from the user and scroll up.
            const int delta = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(wParam)));
            // Whole notches only: 120 moves up 3 rows and -240 moves down 6. ScrollToRow keeps the
            // result in range.
            ScrollToRow(GetScrollPos(SB_VERT) - delta / 120 * kWheelRows);
            return 0;
        }
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<const NMHDR*>(lParam);
            // Notifications from any window but the list's own header are ignored.
            if (nm == nullptr || header_ == nullptr || nm->hwndFrom != header_->m_hWnd) return 0;
            if (nm->code == HDN_ITEMCHANGEDA || nm->code == HDN_ITEMCHANGEDW) {
                // A new column width changes the total width, and with it the horizontal range and
                // the header's size.
                UpdateScrollBars();
            } else if (nm->code == HDN_ITEMCLICKA || nm->code == HDN_ITEMCLICKW) {
                // A column click has no row, so the row is -1 and the column travels in the
                // subitem.
                NotifyParent(LVN_COLUMNCLICK, -1, reinterpret_cast<const NMHEADER*>(lParam)->iItem, POINT{});
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const HWND self = m_hWnd;
            // Taking the focus runs other windows' handlers, which may destroy this list; hence
            // the handle check that follows.
            if (GetFocus() != this) SetFocus();
            if (FromHandle(self) != this) return 0;
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const int row = HitTest(p);
            // Only a left press on a row arms a drag. Any other press disarms it.
            drag_row_ = message == WM_LBUTTONDOWN ? row : -1;
            drag_from_ = p;
            // The first press of a double click has already selected the row.
            if (row >= 0 && message != WM_LBUTTONDBLCLK) SelectOnly(row);
            // SelectOnly tells the parent about every change, so the list may be gone by now.
            if (FromHandle(self) != this) return 0;
            int subitem = 0;
            // Searches from the right for the first column that starts at or before the point.
            // With columns at 0, 100 and 180, x 90 and scroll 40 give 130, so column 1. This also
            // works to the right of the last column.
            for (int c = ColumnCount() - 1; c >= 0; --c) {
                if (p.x + HScroll() >= ColumnLeft(c)) {
                    subitem = c;
                    break;
                }
            }
            // Also sent for presses beside the rows, with row -1, so the parent can react to empty
            // space.
            NotifyParent(message == WM_RBUTTONDOWN     ? NM_RCLICK
                         : message == WM_LBUTTONDBLCLK ? NM_DBLCLK
                                                       : NM_CLICK,
                         row, subitem, p);
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (drag_row_ < 0) return 0;
            // The button may have been released where the list did not see it, or the row deleted
            // since the press; either way the drag is off.
            if (!(wParam & MK_LBUTTON) || drag_row_ >= static_cast<int>(rows_.size())) {
                drag_row_ = -1;
                return 0;
            }
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The pointer has to leave the system's drag distance in at least one direction, so a
            // slightly shaky click does not start a drag.
            if (std::abs(p.x - drag_from_.x) <= GetSystemMetrics(SM_CXDRAG) &&
                std::abs(p.y - drag_from_.y) <= GetSystemMetrics(SM_CYDRAG))
                return 0;
            const int row = drag_row_;
            // Cleared before the parent is told, so one press starts at most one drag even if the
            // handler lets further mouse moves in.
            drag_row_ = -1;
            // Noted so that a capture taken during the notification can be told from one that was
            // there before.
            CWnd* const before = GetCapture();
            const HWND self = m_hWnd;
            // Reports the press point and not the current one, since that is where the dragged row
            // was gripped.
            NotifyParent(LVN_BEGINDRAG, row, 0, drag_from_);
            if (FromHandle(self) != this) return 0;
            // The window that took the drag (it captured the mouse) gets the move that began it
            // too: a quick move the window system hands over as one motion would otherwise leave
            // its drag picture at the press point until the pointer moves again.
            if (CWnd* taker = GetCapture(); taker != nullptr && taker != before) {
                POINT at = p;
                // The point goes through screen coordinates because the taker's client area has a
                // different origin.
                ClientToScreen(&at);
                taker->ScreenToClient(&at);
                taker->SendMessage(WM_MOUSEMOVE, wParam, MAKELPARAM(at.x, at.y));
            }
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            // Losing the capture ends a pending drag just as releasing the button does.
            drag_row_ = -1;
            return CWnd::DefWindowProc(message, wParam, lParam);
        case WM_KEYDOWN: {
            const int count = static_cast<int>(rows_.size());
            if (count == 0) return 0;
            // Keys move from the focused row. It is -1 when no row has the focus, and then the
            // down key goes to row 0.
            const int current = GetNextItem(-1, LVNI_FOCUSED);
            int next = current;
            switch (static_cast<int>(wParam)) {
                case VK_UP:
                    next = current < 0 ? 0 : current - 1;
                    break;
                case VK_DOWN:
                    next = current + 1;
                    break;
                case VK_PRIOR:
                    // A step of at least 1, so the key still moves when no whole row fits.
                    next = current - std::max(1, PerPage());
                    break;
                case VK_NEXT:
                    next = current + std::max(1, PerPage());
                    break;
                case VK_HOME:
                    next = 0;
                    break;
                case VK_END:
                    next = count - 1;
                    break;
                default:
                    // Keys that do not move the selection go to the base class and never reach
                    // SelectOnly.
                    return CWnd::DefWindowProc(message, wParam, lParam);
            }
            // The steps above may overshoot; clamping here puts them on the first or last row.
            SelectOnly(std::clamp(next, 0, count - 1));
            return 0;
        }
        case WM_GETDLGCODE:
            return 0x0001;  // DLGC_WANTARROWS
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The selection and the focus are painted differently with and without the keyboard
            // focus.
            Invalidate(FALSE);
            return CWnd::DefWindowProc(message, wParam, lParam);

        case LVM_GETITEMCOUNT:
            return static_cast<LRESULT>(rows_.size());
        case LVM_SETITEMCOUNT: {
            if (!(GetStyle() & LVS_OWNERDATA)) return FALSE;
            // In an LVS_OWNERDATA list the rows carry states but no texts. Resizing keeps the
            // states of the rows that remain.
            rows_.resize(static_cast<std::size_t>(std::max(0, static_cast<int>(wParam))));
            if (selection_mark_ >= static_cast<int>(rows_.size())) selection_mark_ = -1;
            UpdateScrollBars();
            Invalidate();
            return TRUE;
        }
        case LVM_GETSELECTIONMARK:
            return selection_mark_;
        case LVM_SETSELECTIONMARK: {
            const int old = selection_mark_;
            selection_mark_ = static_cast<int>(lParam);
            return old;
        }
        case LVM_GETHEADER:
            // Returns the raw handle, unlike GetHeaderCtrl, which also checks that the window
            // exists.
            return header_ != nullptr ? static_cast<LRESULT>(header_->m_hWnd) : 0;
        case LVM_INSERTCOLUMNA: {
            auto* col = reinterpret_cast<const LVCOLUMN*>(lParam);
            CHeaderCtrl* header = GetHeaderCtrl();
            if (col == nullptr || header == nullptr) return -1;
            HDITEM hd;
            hd.mask = HDI_FORMAT | HDI_WIDTH;
            // Only the alignment bits are shared between column and header formats, so the rest of
            // the column's format is masked off.
            hd.fmt = HDF_STRING | ((col->mask & LVCF_FMT) ? (col->fmt & LVCFMT_JUSTIFYMASK) : 0);
            hd.cxy = (col->mask & LVCF_WIDTH) ? std::max(0, col->cx) : 0;
            if ((col->mask & LVCF_TEXT) && col->pszText != nullptr) {
                hd.mask |= HDI_TEXT;
                hd.pszText = col->pszText;
            }
            // The header decides the final position, and the rows below must use that one and not
            // the position asked for.
            const int at = header->InsertItem(static_cast<int>(wParam), &hd);
            if (at < 0) return -1;
            // Keeps the texts under their columns: with a new column at 1, the texts a and b
            // become a, empty, b. A row with fewer texts needs nothing, as missing ones read as
            // empty.
            for (Row& r : rows_) {
                if (static_cast<int>(r.texts.size()) >= at)
                    r.texts.insert(r.texts.begin() + at, std::string());
            }
            UpdateScrollBars();
            return at;
        }
        case LVM_DELETECOLUMN: {
            CHeaderCtrl* header = GetHeaderCtrl();
            const int column = static_cast<int>(wParam);
            if (header == nullptr || !header->DeleteItem(column)) return FALSE;
            // The counterpart of the insertion: the texts behind the deleted column move one place
            // to the left.
            for (Row& r : rows_) {
                if (column < static_cast<int>(r.texts.size())) r.texts.erase(r.texts.begin() + column);
            }
            UpdateScrollBars();
            return TRUE;
        }
        case LVM_GETCOLUMNA: {
            auto* col = reinterpret_cast<LVCOLUMN*>(lParam);
            CHeaderCtrl* header = GetHeaderCtrl();
            if (col == nullptr || header == nullptr) return FALSE;
            HDITEM hd;
            // The text is requested only when the caller asked for it; the header then writes
            // straight into the caller's buffer.
            hd.mask = HDI_FORMAT | HDI_WIDTH | ((col->mask & LVCF_TEXT) ? HDI_TEXT : 0u);
            hd.pszText = col->pszText;
            hd.cchTextMax = col->cchTextMax;
            if (!header->GetItem(static_cast<int>(wParam), &hd)) return FALSE;
            if (col->mask & LVCF_FMT) col->fmt = hd.fmt & LVCFMT_JUSTIFYMASK;
            if (col->mask & LVCF_WIDTH) col->cx = hd.cxy;
            // The subitem of a column is the same as its index here, so the value is not stored
            // anywhere.
            if (col->mask & LVCF_SUBITEM) col->iSubItem = static_cast<int>(wParam);
            return TRUE;
        }
        case LVM_SETCOLUMNA: {
            auto* col = reinterpret_cast<const LVCOLUMN*>(lParam);
            CHeaderCtrl* header = GetHeaderCtrl();
            if (col == nullptr || header == nullptr) return FALSE;
            HDITEM hd;
            if (col->mask & LVCF_FMT) {
                hd.mask |= HDI_FORMAT;
                hd.fmt = HDF_STRING | (col->fmt & LVCFMT_JUSTIFYMASK);
            }
            if (col->mask & LVCF_WIDTH) {
                hd.mask |= HDI_WIDTH;
                hd.cxy = std::max(0, col->cx);
            }
            // Null text leaves the caption unchanged.
            if ((col->mask & LVCF_TEXT) && col->pszText != nullptr) {
                hd.mask |= HDI_TEXT;
                hd.pszText = col->pszText;
            }
            return header->SetItem(static_cast<int>(wParam), &hd);
        }
        case LVM_GETCOLUMNWIDTH: {
            CHeaderCtrl* header = GetHeaderCtrl();
            HDITEM hd;
            hd.mask = HDI_WIDTH;
            if (header == nullptr || !header->GetItem(static_cast<int>(wParam), &hd)) return 0;
            return hd.cxy;
        }
        case LVM_SETCOLUMNWIDTH: {
            CHeaderCtrl* header = GetHeaderCtrl();
            const int column = static_cast<int>(wParam);
            if (header == nullptr || column < 0 || column >= header->GetItemCount()) return FALSE;
            // The width is a signed 16-bit value, as the two automatic widths are negative.
            int width = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
                const bool use_header = width == LVSCW_AUTOSIZE_USEHEADER;
                // The widest text of the column (and its caption), with the cell margins.
                CClientDC dc(this);
                CFont* font = GetFont();
                CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
                width = 0;
                for (const Row& r : rows_) {
                    // Rows with too few texts have nothing in this column to measure.
                    if (column < static_cast<int>(r.texts.size()))
                        width = std::max(
                            width,
                            static_cast<int>(dc.GetTextExtent(r.texts[static_cast<std::size_t>(column)]).cx));
                }
                if (use_header) {
                    // Room for a caption of up to 255 bytes and its terminating zero.
                    char caption[256] = {};
                    HDITEM text;
                    text.mask = HDI_TEXT;
                    text.pszText = caption;
                    text.cchTextMax = sizeof(caption);
                    if (header->GetItem(column, &text))
                        width = std::max(width, static_cast<int>(dc.GetTextExtent(caption).cx) + 4);
                }
                if (old != nullptr) dc.SelectObject(old);
                // The drawn margins take 4 pixels on each side, which leaves 4 to spare. With a
                // widest text of 60 and a caption of 50, the width is max(60, 54) + 12 = 72.
                width += 12;
            }
            HDITEM hd;
            hd.mask = HDI_WIDTH;
            hd.cxy = std::max(0, width);
            return header->SetItem(column, &hd);
        }
        case LVM_INSERTITEMA: {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            // A negative position is refused, while one past the end appends.
            if (item == nullptr || item->iItem < 0) return -1;
            Row row;
            // At least one text, so that texts[0] exists even when rows are added before any
            // column.
            row.texts.assign(static_cast<std::size_t>(std::max(1, ColumnCount())), std::string());
            if ((item->mask & LVIF_TEXT) && item->pszText != nullptr) row.texts[0] = item->pszText;
            if (item->mask & LVIF_IMAGE) row.image = item->iImage;
            if (item->mask & LVIF_PARAM) row.param = item->lParam;
            // The starting state is stored directly, so inserting a row sends no LVN_ITEMCHANGED.
            if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
            const int at = std::min(item->iItem, static_cast<int>(rows_.size()));
            rows_.insert(rows_.begin() + at, std::move(row));
            UpdateScrollBars();
            return at;
        }
        case LVM_DELETEITEM: {
            const int row = static_cast<int>(wParam);
            if (row < 0 || row >= static_cast<int>(rows_.size())) return FALSE;
            rows_.erase(rows_.begin() + row);
            // With fewer rows the scroll limit may have dropped, and this brings the position back
            // inside.
            UpdateScrollBars();
            return TRUE;
        }
        case LVM_DELETEALLITEMS:
            rows_.clear();
            selection_mark_ = -1;
            SetScrollPos(SB_VERT, 0);
            UpdateScrollBars();
            return TRUE;
        case LVM_GETITEMA: {
            auto* item = reinterpret_cast<LVITEM*>(lParam);
            if (item == nullptr || item->iItem < 0 || item->iItem >= static_cast<int>(rows_.size()))
                return FALSE;
            const Row& r = rows_[static_cast<std::size_t>(item->iItem)];
            // Only the fields named in the mask are written; the rest of the caller's structure
            // stays as it was.
            if (item->mask & LVIF_TEXT) {
                // A subitem without a stored text returns an empty string and not a failure.
                const std::string text =
                    item->iSubItem >= 0 && item->iSubItem < static_cast<int>(r.texts.size())
                        ? r.texts[static_cast<std::size_t>(item->iSubItem)]
                        : std::string();
                CopyText(text, item->pszText, item->cchTextMax);
            }
            if (item->mask & LVIF_IMAGE) item->iImage = r.image;
            if (item->mask & LVIF_PARAM) item->lParam = r.param;
            // The caller must set stateMask, or no state bits come back.
            if (item->mask & LVIF_STATE) item->state = r.state & item->stateMask;
            return TRUE;
        }
        case LVM_SETITEMA: {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            if (item == nullptr || item->iItem < 0 || item->iItem >= static_cast<int>(rows_.size()))
                return FALSE;
            Row& r = rows_[static_cast<std::size_t>(item->iItem)];
            if ((item->mask & LVIF_TEXT) && item->pszText != nullptr && item->iSubItem >= 0) {
                // Texts grow on demand, so a row can get a text for a column it had none for;
                // those in between become empty.
                if (item->iSubItem >= static_cast<int>(r.texts.size()))
                    r.texts.resize(static_cast<std::size_t>(item->iSubItem) + 1);
                r.texts[static_cast<std::size_t>(item->iSubItem)] = item->pszText;
            }
            if (item->mask & LVIF_IMAGE) r.image = item->iImage;
            if (item->mask & LVIF_PARAM) r.param = item->lParam;
            // Goes through ChangeState, so that the focus stays unique and the parent is told.
            if (item->mask & LVIF_STATE) ChangeState(item->iItem, item->state, item->stateMask);
            InvalidateRow(item->iItem);
            return TRUE;
        }
        case LVM_SETITEMTEXTA: {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            const int row = static_cast<int>(wParam);
            // Column 0 is accepted even without any columns, matching the one text that a new row
            // always has.
            if (item == nullptr || row < 0 || row >= static_cast<int>(rows_.size()) || item->iSubItem < 0 ||
                item->iSubItem >= std::max(1, ColumnCount()))
                return FALSE;
            Row& r = rows_[static_cast<std::size_t>(row)];
            if (item->iSubItem >= static_cast<int>(r.texts.size()))
                r.texts.resize(static_cast<std::size_t>(item->iSubItem) + 1);
            // Null clears the text here, while LVM_SETITEMA ignores null.
            r.texts[static_cast<std::size_t>(item->iSubItem)] = item->pszText != nullptr ? item->pszText : "";
            InvalidateRow(row);
            return TRUE;
        }
        case LVM_GETITEMTEXTA: {
            auto* item = reinterpret_cast<LVITEM*>(lParam);
            if (item == nullptr) return 0;
            const std::string text = GetItemText(static_cast<int>(wParam), item->iSubItem);
            CopyText(text, item->pszText, item->cchTextMax);
            // The length that fits beside the terminating zero: a text of 10 in a buffer of 8
            // returns 7.
            return item->pszText != nullptr && item->cchTextMax > 0
                       ? static_cast<LRESULT>(
                             std::min(text.size(), static_cast<std::size_t>(item->cchTextMax - 1)))
                       : 0;
        }
        case LVM_SETITEMSTATE: {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            const int row = static_cast<int>(wParam);
            if (item == nullptr) return FALSE;
            // Row -1 addresses every row; each one that changes sends its own notification.
            if (row == -1) {
                for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
                    ChangeState(i, item->state, item->stateMask);
                return TRUE;
            }
            if (row < 0 || row >= static_cast<int>(rows_.size())) return FALSE;
            ChangeState(row, item->state, item->stateMask);
            return TRUE;
        }
        case LVM_GETITEMSTATE: {
            const int row = static_cast<int>(wParam);
            if (row < 0 || row >= static_cast<int>(rows_.size())) return 0;
            return static_cast<LRESULT>(rows_[static_cast<std::size_t>(row)].state &
                                        static_cast<UINT>(lParam));
        }
        case LVM_GETNEXTITEM: {
            const int flags = static_cast<int>(lParam);
            // Starts after the given row, so -1 searches the whole list and passing the last
            // result continues from there.
            for (int i = static_cast<int>(wParam) + 1; i < static_cast<int>(rows_.size()); ++i) {
                const UINT state = rows_[static_cast<std::size_t>(i)].state;
                // With both flags a row must be selected and focused. With neither, the next row
                // is returned.
                if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
                if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
                return i;
            }
            return -1;
        }
        case LVM_FINDITEMA: {
            auto* info = reinterpret_cast<const LVFINDINFO*>(lParam);
            const int count = static_cast<int>(rows_.size());
            if (info == nullptr || count == 0) return -1;
            const int start = static_cast<int>(static_cast<INT_PTR>(wParam));
            const std::string_view wanted =
                info->psz != nullptr ? std::string_view(info->psz) : std::string_view();
            auto matches = [&](int row) {
                // A search by param takes precedence, and the text is then not looked at.
                if (info->flags & LVFI_PARAM)
                    return rows_[static_cast<std::size_t>(row)].param == info->lParam;
                if (!(info->flags & (LVFI_STRING | LVFI_PARTIAL)) || info->psz == nullptr) return false;
                // Searches the first column, through GetItemText so that it also works for an
                // LVS_OWNERDATA list.
                const std::string text = GetItemText(row, 0);
                if (info->flags & LVFI_PARTIAL) {
                    return text.size() >= wanted.size() &&
                           EqualsNoCase(std::string_view(text).substr(0, wanted.size()), wanted);
                }
                return EqualsNoCase(text, wanted);
            };
            // The starting row is skipped at first, so repeating the search from the last hit
            // finds the next one.
            const int first = start < 0 ? 0 : start + 1;
            for (int row = first; row < count; ++row)
                if (matches(row)) return row;
            if ((info->flags & LVFI_WRAP) && start >= 0) {
                // Comes round to the starting row and includes it: with 5 rows and start 3 the
                // order is 4, then 0 to 3. A start of -1 has already covered all the rows.
                for (int row = 0; row <= std::min(start, count - 1); ++row)
                    if (matches(row)) return row;
            }
            return -1;
        }
        case LVM_GETSELECTEDCOUNT:
            // Counted on each request, so there is no stored number to keep in step with the
            // states.
            return std::count_if(rows_.begin(), rows_.end(),
                                 [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
        case LVM_GETITEMRECT: {
            auto* rc = reinterpret_cast<RECT*>(lParam);
            const int row = static_cast<int>(wParam);
            if (rc == nullptr || row < 0 || row >= static_cast<int>(rows_.size())) return FALSE;
            // Must be read before the rectangle is overwritten, since it came in through the left
            // field.
            const int code = rc->left;
            *rc = RowBounds(row);
            // The label and icon codes cover only the first column; others get the whole row.
            if (code == LVIR_LABEL || code == LVIR_ICON) {
                HDITEM hd;
                hd.mask = HDI_WIDTH;
                if (GetHeaderCtrl() != nullptr && GetHeaderCtrl()->GetItem(0, &hd))
                    rc->right = rc->left + hd.cxy;
            }
            return TRUE;
        }
        case LVM_GETSUBITEMRECT: {
            auto* rc = reinterpret_cast<RECT*>(lParam);
            const int row = static_cast<int>(wParam);
            if (rc == nullptr || row < 0 || row >= static_cast<int>(rows_.size())) return FALSE;
            // Both inputs are saved first, because the same rectangle receives the result.
            const int column = rc->top, code = rc->left;
            CHeaderCtrl* header = GetHeaderCtrl();
            if (header == nullptr || column < 0 || column >= header->GetItemCount()) return FALSE;
            const RECT bounds = RowBounds(row);
            if (column == 0 && code == LVIR_BOUNDS) {
                *rc = bounds;  // the whole row, as for the first column
                return TRUE;
            }
            // The header's rectangles do not include the scroll, but bounds.left is minus the
            // scroll position. With scroll 40, a column from 100 to 180 comes out at 60 to 140.
            RECT item{};
            header->GetItemRect(column, &item);
            *rc = RECT{bounds.left + item.left, bounds.top, bounds.left + item.right, bounds.bottom};
            return TRUE;
        }
        case LVM_HITTEST: {
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
            if (info == nullptr) return -1;
            // Set to a miss first, so each early return leaves a consistent answer in the
            // structure.
            info->iItem = -1;
            info->flags = LVHT_NOWHERE;
            const int header = HeaderHeight();
            // The header, the space to the right of the last column and points left of the client
            // area are no hits.
            if (info->pt.y < header || row_height_ <= 0 || info->pt.x + HScroll() >= TotalWidth() ||
                info->pt.x < 0)
                return -1;
            // The reverse of RowTop: with a header of 20, rows of 16 and position 5, y 52 gives 5
            // + 32 / 16 = row 7.
            const int row = GetScrollPos(SB_VERT) + (info->pt.y - header) / row_height_;
            if (row < 0 || row >= static_cast<int>(rows_.size())) return -1;
            info->iItem = row;
            info->flags = LVHT_ONITEMLABEL;
            return row;
        }
        case LVM_ENSUREVISIBLE: {
            const int row = static_cast<int>(wParam);
            if (row < 0 || row >= static_cast<int>(rows_.size())) return FALSE;
            const int top = GetScrollPos(SB_VERT), page = std::max(1, PerPage());
            // Scrolls as little as possible: a row above becomes the first, and one below becomes
            // the last whole row. With a page of 10, row 14 makes row 5 the top one. A row already
            // in view moves nothing.
            if (row < top)
                ScrollToRow(row);
            else if (row >= top + page)
                ScrollToRow(row - page + 1);
            return TRUE;
        }
        case LVM_SCROLL: {
            const int dx = static_cast<int>(static_cast<INT_PTR>(wParam));
            const int dy = static_cast<int>(lParam);
            if (dx != 0) ScrollToX(HScroll() + dx);
            // The vertical distance arrives in pixels but the list scrolls by whole rows, so the
            // rest is dropped: 40 pixels at 16 to a row move 2 rows.
            if (dy != 0 && row_height_ > 0) ScrollToRow(GetScrollPos(SB_VERT) + dy / row_height_);
            return TRUE;
        }
        case LVM_GETTOPINDEX:
            return rows_.empty() ? 0 : GetScrollPos(SB_VERT);
        case LVM_GETCOUNTPERPAGE:
            return PerPage();
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            const DWORD old = ex_style_;
            // A mask of 0 means that all style bits are replaced; otherwise only the bits in the
            // mask change.
            const DWORD mask = wParam != 0 ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
            ex_style_ = (ex_style_ & ~mask) | (static_cast<DWORD>(lParam) & mask);
            Invalidate();
            return static_cast<LRESULT>(old);
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return static_cast<LRESULT>(ex_style_);
        case LVM_SORTITEMS: {
            auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
            if (compare == nullptr) return FALSE;
            const auto sort = static_cast<LPARAM>(wParam);
            // The callback gets the params of two rows, not their indexes, so rows must have had
            // their item data set to be told apart. Text, image and state move along with the row,
            // and rows that compare equal keep their order.
            MergeSort(rows_, [compare, sort](const Row& a, const Row& b) {
                return compare(a.param, b.param, sort) < 0;
            });
            Invalidate();
            return TRUE;
        }
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace pal
