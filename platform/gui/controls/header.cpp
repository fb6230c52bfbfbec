// CHeaderCtrl: the column header of a report list.

#include "pal/controls/header.h"

#include <algorithm>
#include <cstring>

#include "pal/dc.h"

namespace pal {

namespace {

// Reach of a divider in pixels to each side of a column's right edge.
constexpr int kDividerSlop = 4;

int FontHeight(CWnd* wnd) {
    CClientDC dc(wnd);
    CFont* font = wnd->GetFont();
    // The old font is selected back before the DC goes away; with no font set, the DC's current
    // one is measured.
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    if (old != nullptr) dc.SelectObject(old);
    return tm.tmHeight;
}

}  // namespace

CHeaderCtrl::~CHeaderCtrl() {
    // Done here rather than left to the base destructor, because during that one virtual calls no
    // longer reach this class and items_ is already gone.
    DestroyWindow();
}

BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "SysHeader32", nullptr, style | WS_CHILD, rect, parent, id);
}

// Adds up the widths of the preceding columns, counting negative ones as zero. Widths 50, 0, 30
// put item 2 at x 50 to 80. An index that is not found yields an all-zero rectangle.
RECT CHeaderCtrl::ItemRect(int index) const {
    RECT client;
    GetClientRect(&client);
    int x = 0;
    for (int order = 0; order < static_cast<int>(items_.size()); ++order) {
        const int i = order;  // the display order is the insertion order
        const int w = std::max(0, items_[static_cast<std::size_t>(i)].width);
        if (i == index) return RECT{x, 0, x + w, client.bottom};
        x += w;
    }
    return RECT{};
}

// Looks at x only; callers that care about y must test it themselves. Returns -1 when x is past
// the last column and its divider.
int CHeaderCtrl::ItemAt(POINT p, bool* divider) const {
    *divider = false;
    // Dividers first, the last one wins where they crowd (zero-width items).
    int x = 0;
    int divider_item = -1;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        x += std::max(0, items_[static_cast<std::size_t>(i)].width);
        // With widths 50, 0, 30 the right edges are 50, 50 and 80, so x = 48 matches items 0 and 1
        // and gives 1. That lets the user drag a zero-width column open again.
        if (p.x >= x - kDividerSlop && p.x < x + kDividerSlop) divider_item = i;
    }
    if (divider_item >= 0) {
        *divider = true;
        return divider_item;
    }
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const RECT rc = ItemRect(i);
        if (p.x >= rc.left && p.x < rc.right) return i;
    }
    return -1;
}

// Sends WM_NOTIFY to the parent and returns its answer, or 0 without a parent, which the drag code
// takes as consent. The structures live on this stack frame, so the parent may use them only
// during the call. Its handler can change the items or destroy this window, so callers must
// recheck their state before going on.
LRESULT CHeaderCtrl::Notify(UINT code, int item, int button, int width) {
    CWnd* parent = GetParent();
    if (parent == nullptr) return 0;
    HDITEM hd;
    if (item >= 0 && item < static_cast<int>(items_.size())) {
        hd.mask = HDI_WIDTH;
        // A non-negative width is a proposed one that is not stored yet; otherwise the item's
        // current width is reported.
        hd.cxy = width >= 0 ? width : items_[static_cast<std::size_t>(item)].width;
    }
    NMHEADER nm;
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = code;
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = &hd;
    return parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CHeaderCtrl::Paint(CDC& dc) {
    RECT client;
    GetClientRect(&client);
    // The whole client area is filled here because WM_ERASEBKGND leaves the background alone.
    dc.FillSolidRect(&client, GetSysColor(COLOR_3DFACE));
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        RECT rc = ItemRect(i);
        if (rc.right <= rc.left) continue;
        dc.DrawEdge(&rc, pressed_ == i ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        const Item& item = items_[static_cast<std::size_t>(i)];
        // Text is drawn only if the format carries HDF_STRING, even when the item has a string.
        if (item.fmt & HDF_STRING) {
            RECT text = rc;
            text.left += 6;
            text.right -= 6;
            UINT align = DT_LEFT;
            if ((item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) align = DT_RIGHT;
            if ((item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) align = DT_CENTER;
            dc.DrawText(item.text, &text, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
    }
    if (old != nullptr) dc.SelectObject(old);
}

// Handles the HDM_ messages and the mouse. A press sets either tracking_ (divider drag) or
// pressed_ (possible click), with -1 meaning none; moving resizes the tracked column, and release
// or loss of capture ends both.
LRESULT CHeaderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            PaintFromMessage(this, wParam, [this](CDC& dc) { Paint(dc); });
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased, which avoids flicker since Paint covers it all.
            return TRUE;
        case HDM_GETITEMCOUNT:
            return static_cast<LRESULT>(items_.size());
        case HDM_INSERTITEMA: {
            auto* hd = reinterpret_cast<const HDITEM*>(lParam);
            if (hd == nullptr) return -1;
            Item item;
            // Fields not named in the mask keep the defaults of Item.
            if (hd->mask & HDI_WIDTH) item.width = hd->cxy;
            if ((hd->mask & HDI_TEXT) && hd->pszText != nullptr) item.text = hd->pszText;
            if (hd->mask & HDI_FORMAT) item.fmt = hd->fmt;
            if (hd->mask & HDI_LPARAM) item.param = hd->lParam;
            if (hd->mask & HDI_IMAGE) item.image = hd->iImage;
            item.mask = hd->mask;
            // Out-of-range positions are clamped, not refused: with 3 items, 10 appends at 3 and
            // -1 inserts at 0.
            const int at = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(items_.size()));
            items_.insert(items_.begin() + at, item);
            Invalidate();
            return at;
        }
        case HDM_DELETEITEM: {
            const int index = static_cast<int>(wParam);
            if (index < 0 || index >= static_cast<int>(items_.size())) return FALSE;
            items_.erase(items_.begin() + index);
            // Later indices shift down after the erase, so a stored one could point at the wrong
            // item or past the end. Any drag or press in progress is dropped.
            pressed_ = tracking_ = -1;
            Invalidate();
            return TRUE;
        }
        case HDM_GETITEMA: {
            const int index = static_cast<int>(wParam);
            auto* hd = reinterpret_cast<HDITEM*>(lParam);
            if (hd == nullptr || index < 0 || index >= static_cast<int>(items_.size())) return FALSE;
            const Item& item = items_[static_cast<std::size_t>(index)];
            if (hd->mask & HDI_WIDTH) hd->cxy = item.width;
            if ((hd->mask & HDI_TEXT) && hd->pszText != nullptr && hd->cchTextMax > 0) {
                // One byte is kept for the terminator: cchTextMax 4 turns "Width" into "Wid".
                const std::size_t n =
                    std::min(item.text.size(), static_cast<std::size_t>(hd->cchTextMax - 1));
                std::memcpy(hd->pszText, item.text.data(), n);
                hd->pszText[n] = '\0';
            }
            if (hd->mask & HDI_FORMAT) hd->fmt = item.fmt;
            if (hd->mask & HDI_LPARAM) hd->lParam = item.param;
            if (hd->mask & HDI_IMAGE) hd->iImage = item.image;
            if (hd->mask & HDI_ORDER) hd->iOrder = index;
            return TRUE;
        }
        case HDM_SETITEMA: {
            const int index = static_cast<int>(wParam);
            auto* hd = reinterpret_cast<const HDITEM*>(lParam);
            if (hd == nullptr || index < 0 || index >= static_cast<int>(items_.size())) return FALSE;
            Item& item = items_[static_cast<std::size_t>(index)];
            // Compared before the new width is stored, so that the parent hears only of real
            // changes and setting the same width again from its handler does not loop.
            const bool width_changed = (hd->mask & HDI_WIDTH) && item.width != hd->cxy;
            if (hd->mask & HDI_WIDTH) item.width = hd->cxy;
            if ((hd->mask & HDI_TEXT) && hd->pszText != nullptr) item.text = hd->pszText;
            if (hd->mask & HDI_FORMAT) item.fmt = hd->fmt;
            if (hd->mask & HDI_LPARAM) item.param = hd->lParam;
            if (hd->mask & HDI_IMAGE) item.image = hd->iImage;
            item.mask |= hd->mask;
            Invalidate();
            // Sent last, since the handler may alter items_ and leave the reference above
            // dangling.
            if (width_changed) Notify(HDN_ITEMCHANGEDA, index, 0);
            return TRUE;
        }
        case HDM_GETITEMRECT: {
            const int index = static_cast<int>(wParam);
            auto* rc = reinterpret_cast<RECT*>(lParam);
            if (rc == nullptr || index < 0 || index >= static_cast<int>(items_.size())) return FALSE;
            *rc = ItemRect(index);
            return TRUE;
        }
        case HDM_ORDERTOINDEX:
            // Display order equals index order, so the mapping is the identity.
            return static_cast<LRESULT>(wParam);
        case HDM_HITTEST: {
            auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
            if (info == nullptr) return -1;
            bool divider = false;
            info->iItem = ItemAt(info->pt, &divider);
            info->flags = divider ? HHT_ONDIVIDER : (info->iItem >= 0 ? HHT_ONHEADER : HHT_NOWHERE);
            return info->iItem;
        }
        // Only computes the layout; the caller has to apply the position. For prc 0,0,200,100 and
        // a font height of 13, the header gets 200 by 21 and prc->top becomes 21. A hidden header
        // takes no height.
        case HDM_LAYOUT: {
            auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
            if (layout == nullptr || layout->prc == nullptr) return FALSE;
            const int height = (GetStyle() & HDS_HIDDEN) ? 0 : FontHeight(this) + 8;
            if (layout->pwpos != nullptr) {
                layout->pwpos->hwnd = m_hWnd;
                layout->pwpos->x = layout->prc->left;
                layout->pwpos->y = layout->prc->top;
                layout->pwpos->cx = layout->prc->right - layout->prc->left;
                layout->pwpos->cy = height;
                layout->pwpos->flags = SWP_NOZORDER | SWP_NOACTIVATE;
            }
            // Moved only after pwpos->y has taken the old top.
            layout->prc->top += height;
            return TRUE;
        }
        case WM_LBUTTONDOWN: {
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            bool divider = false;
            const int item = ItemAt(p, &divider);
            if (item < 0) return 0;
            // Capture keeps move and release messages coming when the pointer leaves the header.
            // It is taken before the state is set, since WM_CAPTURECHANGED resets that state.
            SetCapture();
            if (divider) {
                tracking_ = item;
                track_start_x_ = p.x;
                track_start_width_ = items_[static_cast<std::size_t>(item)].width;
            } else {
                pressed_ = item;
                Invalidate();
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (tracking_ >= 0 && tracking_ < static_cast<int>(items_.size())) {
                // Measured from the start of the drag, not from the last move, so refused steps do
                // not add up to an offset. Starting at x 50 with width 50, x 70 gives 70 and x -10
                // gives 0.
                const int width = std::max(0, track_start_width_ + GET_X_LPARAM(lParam) - track_start_x_);
                if (width == items_[static_cast<std::size_t>(tracking_)].width) return 0;
                const HWND self = m_hWnd;
                const int item = tracking_;
                // The parent is asked before the width changes, and a nonzero answer refuses this
                // step. The handle lookup uses a local copy and comes before any member is read,
                // because the handler may have destroyed the window.
                if (Notify(HDN_ITEMCHANGINGA, item, 0, width) != 0 || FromHandle(self) != this) return 0;
                // The handler may also have deleted items or ended the drag.
                if (item != tracking_ || item >= static_cast<int>(items_.size())) return 0;
                items_[static_cast<std::size_t>(item)].width = width;
                Invalidate();
            }
            return 0;
        case WM_LBUTTONUP: {
            const HWND self = m_hWnd;
            const int tracked = tracking_, pressed = pressed_;
            // Copied and cleared before ReleaseCapture, because the WM_CAPTURECHANGED it causes
            // would wipe the values needed below.
            tracking_ = pressed_ = -1;
            if (GetCapture() == this) ReleaseCapture();
            if (tracked >= 0) {
                Notify(HDN_ITEMCHANGEDA, tracked, 0);
                return 0;
            }
            if (pressed < 0) return 0;
            Invalidate();
            const RECT rc = ItemRect(pressed);
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // A click counts only if the button is released over the item that was pressed. Here y
            // is tested too, as capture also delivers releases from outside the header.
            if (p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom &&
                FromHandle(self) == this)
                Notify(HDN_ITEMCLICKA, pressed, 0);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Abandons the drag or press; a width already applied while dragging stays.
            pressed_ = tracking_ = -1;
            return CWnd::DefWindowProc(message, wParam, lParam);
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace pal
