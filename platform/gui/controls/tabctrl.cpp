// CTabCtrl: a row of tabs above a display area.

#include "pal/controls/tabctrl.h"

#include <algorithm>
#include <cstring>

#include "pal/dc.h"
#include "pal/keys.h"

namespace pal {

namespace {
// Keeps a list of tabs with one current index, draws them in a single row above a page frame, and
// turns clicks and arrow keys into selection changes. Tab rectangles are not stored: TabRect works
// them out from text, font, padding and item size, and painting and hit testing share it. User
// input goes through ChangeSelection, which lets the parent refuse and then tells it of the
// change, while TCM_SETCURSEL moves the index silently. Messages that alter tabs or sizes
// invalidate the window, so the next paint shows the new layout.
constexpr int kTabRowMargin = 2;  // space left of the first tab and above the row
}

// The window is destroyed while tabs_ and the other members still exist, as messages during
// destruction may read them.
CTabCtrl::~CTabCtrl() {
    DestroyWindow();
}

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "SysTabControl32", nullptr, style | WS_CHILD, rect, parent, id);
}

LONG CTabCtrl::InsertItem(int index, const char* text) {
    TCITEM item;
    item.mask = TCIF_TEXT;
    // The structure's text pointer is not const because TCM_GETITEMA writes through it; an
    // insertion only reads it. Null text becomes an empty caption.
    item.pszText = const_cast<char*>(text != nullptr ? text : "");
    return static_cast<LONG>(
        SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

// Returns at most 255 bytes, since TCM_GETITEMA cuts the text to leave room for the terminator. An
// index out of range gives an empty string.
std::string CTabCtrl::GetItemText(int index) const {
    char text[256] = {};
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    return GetItem(index, &item) ? std::string(text) : std::string();
}

// Both sizes travel as two 16-bit halves. The old height that comes back is the one in effect,
// even if it was measured from the font.
CSize CTabCtrl::SetItemSize(CSize size) {
    const LRESULT old = SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy));
    return CSize(LOWORD(static_cast<std::uintptr_t>(old)), HIWORD(static_cast<std::uintptr_t>(old)));
}

int CTabCtrl::RowHeight() const {
    // A height set by TCM_SETITEMSIZE wins; zero or less means measuring. A font 13 high with a
    // vertical padding of 3 gives 13 + 6 + 2 = 21.
    if (item_size_.cy > 0) return item_size_.cy;
    CClientDC dc(const_cast<CTabCtrl*>(this));
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    // The earlier font is put back before the device context goes away, so the control's font is
    // not left selected in it.
    if (old != nullptr) dc.SelectObject(old);
    return static_cast<int>(tm.tmHeight) + 2 * padding_.cy + 2;
}

// The index must be valid, as it is not checked here. The set width counts only with
// TCS_FIXEDWIDTH; otherwise the text decides.
int CTabCtrl::TabWidth(int index) const {
    if ((GetStyle() & TCS_FIXEDWIDTH) && item_size_.cx > 0) return item_size_.cx;
    CClientDC dc(const_cast<CTabCtrl*>(this));
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    const int text = static_cast<int>(dc.GetTextExtent(tabs_[static_cast<std::size_t>(index)].text).cx);
    if (old != nullptr) dc.SelectObject(old);
    // Text 30 wide with a padding of 6 gives 42, or 50 if the minimum is 50. A negative minimum
    // counts as zero.
    return std::max(text + 2 * padding_.cx, std::max(min_width_, 0));
}

// Adds up the widths of the tabs before it: with widths 40 and 50, tab 1 spans 42 to 92. Each call
// measures those texts again, so a change of caption or font needs no stored layout to be
// refreshed.
RECT CTabCtrl::TabRect(int index) const {
    int x = kTabRowMargin;
    for (int i = 0; i < index; ++i)
        x += TabWidth(i);
    return RECT{x, kTabRowMargin, x + TabWidth(index), kTabRowMargin + RowHeight()};
}

bool CTabCtrl::ChangeSelection(int index) {
    // The arrow keys rely on this check: they pass current_ - 1 or + 1 without looking, and a step
    // past either end is refused. Choosing the current tab again sends no notices.
    if (index < 0 || index >= static_cast<int>(tabs_.size()) || index == current_) return false;
    CWnd* parent = GetParent();
    const HWND self = m_hWnd;
    NMHDR nm;
    nm.hwndFrom = m_hWnd;
    nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.code = TCN_SELCHANGING;
    // The parent is asked while current_ still names the old tab, so it can save that page's
    // state; a non-zero answer keeps the selection.
    if (parent != nullptr && parent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm)) != 0)
        return false;
    // The parent may have destroyed the control while answering, so the handle is checked before
    // members are used.
    if (FromHandle(self) != this) return false;
    current_ = index;
    // Done before the second notice, after which no member is touched, so a handler of
    // TCN_SELCHANGE may destroy the control.
    Invalidate();
    nm.code = TCN_SELCHANGE;
    if (parent != nullptr) parent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
    return true;
}

// Paint calls this directly when there is no parent, and OnChildNotify calls it for a WM_DRAWITEM
// handed back to the control.
void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT /*dis*/) {}

BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM /*wParam*/, LPARAM lParam, LRESULT* result) {
    if (message != WM_DRAWITEM) return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    // The caller may pass no place for the result; the return value alone says that the message
    // was dealt with.
    if (result != nullptr) *result = TRUE;
    return TRUE;
}

void CTabCtrl::Paint(CDC& dc) {
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_3DFACE));
    RECT page = client;
    // The page frame starts below the row, at the same offset that programs get from
    // TCM_ADJUSTRECT.
    AdjustRect(FALSE, &page);
    dc.DrawEdge(&page, EDGE_RAISED, BF_RECT);
    CFont* font = GetFont();
    for (int i = static_cast<int>(tabs_.size()) - 1; i >= 0; --i) {
        RECT rc = TabRect(i);
        // The owner gets the plain rectangle, without the lift the current tab has below;
        // ODS_SELECTED is what marks that tab.
        if (GetStyle() & TCS_OWNERDRAWFIXED) {
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_TAB;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = i == current_ ? ODS_SELECTED : 0;
            dis.hwndItem = m_hWnd;
            dis.hDC = dc.m_hDC;
            dis.rcItem = rc;
            dis.itemData = static_cast<ULONG_PTR>(tabs_[static_cast<std::size_t>(i)].param);
            CWnd* parent = GetParent();
            if (parent != nullptr)
                parent->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            else
                DrawItem(&dis);
            continue;
        }
        // The current tab rises into the margin above the row, from y = 2 to 0. Hit testing keeps
        // to the unraised rectangle.
        if (i == current_) rc.top -= 2;
        dc.FillSolidRect(&rc, GetSysColor(COLOR_3DFACE));
        // The bottom edge is left out so that the tab stays open towards the page.
        dc.DrawEdge(&rc, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
        // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter.
        dc.DrawText(tabs_[static_cast<std::size_t>(i)].text, &rc,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (old != nullptr) dc.SelectObject(old);
    }
}

LRESULT CTabCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            PaintFromMessage(this, wParam, [this](CDC& dc) { Paint(dc); });
            return 0;
        case WM_ERASEBKGND:
            return TRUE;
        case WM_LBUTTONDOWN: {
            // Takes the focus so that the arrow keys work after a click.
            if (GetFocus() != this) SetFocus();
            TCHITTESTINFO hit;
            hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Sent as a message rather than computed here, so clicks and outside callers get the
            // same answer; -1 means the click missed the tabs.
            const int index = static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
            if (index >= 0) ChangeSelection(index);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == static_cast<WPARAM>(VK_LEFT)) {
                ChangeSelection(current_ - 1);
                return 0;
            }
            if (wParam == static_cast<WPARAM>(VK_RIGHT)) {
                ChangeSelection(current_ + 1);
                return 0;
            }
            return CWnd::DefWindowProc(message, wParam, lParam);
        // Without this a dialog would use the arrow keys to move between its controls, and
        // WM_KEYDOWN would not see them.
        case WM_GETDLGCODE:
            return 0x0001;  // DLGC_WANTARROWS
        case TCM_GETITEMCOUNT:
            return static_cast<LRESULT>(tabs_.size());
        case TCM_INSERTITEMA: {
            auto* item = reinterpret_cast<const TCITEM*>(lParam);
            if (item == nullptr || static_cast<int>(wParam) < 0) return -1;
            Tab tab;
            if ((item->mask & TCIF_TEXT) && item->pszText != nullptr) tab.text = item->pszText;
            if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
            if (item->mask & TCIF_PARAM) tab.param = item->lParam;
            // An index past the end appends: 99 with three tabs inserts at 3, and 3 is returned.
            const int at = std::min(static_cast<int>(wParam), static_cast<int>(tabs_.size()));
            tabs_.insert(tabs_.begin() + at, tab);
            // The first tab becomes current without a notice. Later insertions at or before the
            // current tab shift the index so that it stays on the same tab: current 1 becomes 2
            // after an insertion at 0.
            if (current_ < 0)
                current_ = 0;
            else if (at <= current_)
                ++current_;
            Invalidate();
            return at;
        }
        case TCM_DELETEITEM: {
            const int index = static_cast<int>(wParam);
            if (index < 0 || index >= static_cast<int>(tabs_.size())) return FALSE;
            tabs_.erase(tabs_.begin() + index);
            if (tabs_.empty())
                current_ = -1;
            else if (index < current_ || current_ >= static_cast<int>(tabs_.size()))
                current_ = std::max(0, current_ - 1);
            Invalidate();
            return TRUE;
        }
        case TCM_DELETEALLITEMS:
            tabs_.clear();
            current_ = -1;
            Invalidate();
            return TRUE;
        case TCM_GETITEMA: {
            auto* item = reinterpret_cast<TCITEM*>(lParam);
            const int index = static_cast<int>(wParam);
            if (item == nullptr || index < 0 || index >= static_cast<int>(tabs_.size())) return FALSE;
            const Tab& tab = tabs_[static_cast<std::size_t>(index)];
            if ((item->mask & TCIF_TEXT) && item->pszText != nullptr && item->cchTextMax > 0) {
                // One byte is kept for the terminator: with cchTextMax 4, "Sheet" comes back as
                // "She".
                const std::size_t n =
                    std::min(tab.text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
                std::memcpy(item->pszText, tab.text.data(), n);
                item->pszText[n] = '\0';
            }
            // Fields not named in the mask are left as the caller had them.
            if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
            if (item->mask & TCIF_PARAM) item->lParam = tab.param;
            return TRUE;
        }
        case TCM_SETITEMA: {
            auto* item = reinterpret_cast<const TCITEM*>(lParam);
            const int index = static_cast<int>(wParam);
            if (item == nullptr || index < 0 || index >= static_cast<int>(tabs_.size())) return FALSE;
            Tab& tab = tabs_[static_cast<std::size_t>(index)];
            // Only the fields named in the mask change, so a new caption leaves the image and
            // param alone.
            if ((item->mask & TCIF_TEXT) && item->pszText != nullptr) tab.text = item->pszText;
            if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
            if (item->mask & TCIF_PARAM) tab.param = item->lParam;
            // A new caption can change this tab's width and so move the tabs after it; the whole
            // control is redrawn.
            Invalidate();
            return TRUE;
        }
        case TCM_GETITEMRECT: {
            auto* rc = reinterpret_cast<RECT*>(lParam);
            const int index = static_cast<int>(wParam);
            if (rc == nullptr || index < 0 || index >= static_cast<int>(tabs_.size())) return FALSE;
            *rc = TabRect(index);
            return TRUE;
        }
        case TCM_GETCURSEL:
            return current_;
        case TCM_SETCURSEL: {
            const int index = static_cast<int>(wParam);
            if (index < 0 || index >= static_cast<int>(tabs_.size())) return -1;
            const int old = current_;
            // No notices are sent, so a parent can set the selection from its own handler without
            // being called again.
            current_ = index;
            Invalidate();
            return old;
        }
        case TCM_HITTEST: {
            auto* hit = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (hit == nullptr) return -1;
            for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
                const RECT rc = TabRect(i);
                // The right and bottom edges are excluded, so neighbours don't both claim a shared
                // edge: with tabs at 2 to 42 and 42 to 92, x = 42 hits the second.
                if (hit->pt.x >= rc.left && hit->pt.x < rc.right && hit->pt.y >= rc.top &&
                    hit->pt.y < rc.bottom) {
                    hit->flags = 6;  // TCHT_ONITEM
                    return i;
                }
            }
            hit->flags = 1;  // TCHT_NOWHERE
            return -1;
        }
        case TCM_ADJUSTRECT: {
            auto* rc = reinterpret_cast<RECT*>(lParam);
            if (rc == nullptr) return 0;
            const int top = kTabRowMargin + RowHeight() + 2;
            // Non-zero wParam turns a page rectangle into the control's, zero the reverse, and the
            // two undo each other. With a row height of 21, top is 25, and a control of 0, 0, 200,
            // 150 has its page at 2, 25, 198, 148.
            if (wParam) {
                rc->left -= 2;
                rc->right += 2;
                rc->bottom += 2;
                rc->top -= top;
            } else {
                rc->left += 2;
                rc->right -= 2;
                rc->bottom -= 2;
                rc->top += top;
            }
            return 0;
        }
        case TCM_SETITEMSIZE: {
            // Taken before item_size_ changes, since RowHeight reads it.
            const SIZE old{item_size_.cx, RowHeight()};
            item_size_.cx = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            // Signed, so a negative height counts as not set and RowHeight measures the font
            // again, as it does for zero.
            item_size_.cy = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            Invalidate();
            return MAKELPARAM(old.cx, old.cy);
        }
        case TCM_SETPADDING:
            padding_.cx = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            padding_.cy = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            Invalidate();
            return 0;
        case TCM_GETROWCOUNT:
            // Tabs are never broken into further rows, however narrow the control.
            return tabs_.empty() ? 0 : 1;
        case TCM_SETMINTABWIDTH: {
            const int old = min_width_;
            // A negative value is stored and returned as given; TabWidth treats it as no minimum.
            min_width_ = static_cast<int>(lParam);
            Invalidate();
            return old;
        }
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace pal
