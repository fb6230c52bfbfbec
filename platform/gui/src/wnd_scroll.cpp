// CWnd: the window's own scroll bars (WS_VSCROLL, WS_HSCROLL) and the scroll calls of
// scroll bar controls (SB_CTL, through the SBM_ messages of pal/controls/scrollbar.h).

#include <QMouseEvent>

#include "pal/controls/scrollbar.h"
#include "pal/wnd.h"
#include "scroll_bar_part.h"

namespace pal {

// The window's own bars are ScrollBarPart objects that hold range, page and position; ScrollPart
// makes one on first need and keeps it in vscroll_ or hscroll_, while the style bits decide
// whether ScrollBarRect gives it any room. Mouse events enter at ScrollBarMouse, go to the part
// and come back through its callback as WM_VSCROLL or WM_HSCROLL sent to the window. The position
// and range calls are built on SetScrollInfo and GetScrollInfo. With SB_CTL the window is itself
// the scroll bar, so the scroll calls become messages to it and touch no part.
ScrollBarPart* CWnd::ScrollPart(int bar, bool make) const {
    if (bar != SB_VERT && bar != SB_HORZ) return nullptr;
    auto& part = bar == SB_VERT ? vscroll_ : hscroll_;
    if (!part && make) part = std::make_unique<ScrollBarPart>(bar == SB_VERT, 0, 100);
    return part.get();
}

QRect CWnd::ScrollBarRect(int bar) const {
    // The bars lie just outside client_. QRect::right() is the last column inside, so for a client
    // area of columns 0 to 99 the vertical bar starts at 99 + 1 = 100. Without the style bit the
    // result is the empty rectangle, which callers read as "no bar".
    if (bar == SB_VERT && (style_ & WS_VSCROLL))
        return QRect(client_.right() + 1, client_.top(), GetSystemMetrics(SM_CXVSCROLL), client_.height());
    if (bar == SB_HORZ && (style_ & WS_HSCROLL))
        return QRect(client_.left(), client_.bottom() + 1, client_.width(), GetSystemMetrics(SM_CYHSCROLL));
    return {};
}

void CWnd::PaintScrollBars(CDC& dc) {
    const bool enabled = IsWindowEnabled();
    for (int bar : {SB_VERT, SB_HORZ}) {
        const QRect rc = ScrollBarRect(bar);
        if (rc.isEmpty()) continue;
        // The part is made here if need be, because the style can be set before any scroll call
        // has been made.
        ScrollPart(bar, true)->Paint(dc, rc, enabled);
    }
    // Neither bar covers the square where they meet. With a 100 x 80 client area at the origin it
    // starts at (100, 80) and has to be filled separately.
    if ((style_ & WS_VSCROLL) && (style_ & WS_HSCROLL)) {
        const QRect v = ScrollBarRect(SB_VERT), h = ScrollBarRect(SB_HORZ);
        dc.FillSolidRect(v.left(), h.top(), v.width(), h.height(), GetSysColor(COLOR_3DFACE));
    }
}

// Returns true when the event belonged to a scroll bar. While scroll_tracking_ holds a bar (-1
// means none), events go to that bar wherever the pointer is; otherwise a left press inside a bar
// starts the work.
bool CWnd::ScrollBarMouse(QMouseEvent* event, int kind) {
    const QPoint local = event->position().toPoint();
    if (scroll_tracking_ >= 0) {
        ScrollBarPart* part = ScrollPart(scroll_tracking_, false);
        if (part == nullptr) {
            scroll_tracking_ = -1;
            return false;
        }
        if (kind == static_cast<int>(MouseKind::kRelease)) {
            // Letting go of another button is swallowed and the drag goes on.
            if (event->button() != Qt::LeftButton) return true;
            // Tracking ends before Release runs, so whatever Release sets off already finds the
            // window idle.
            scroll_tracking_ = -1;
            part->Release();
        } else {
            part->Move(local);
        }
        frame_dirty_ = true;
        update();
        return true;
    }
    // A double click counts as a press, so fast clicking on a bar does not lose its second click.
    // A window that holds the capture itself gets the event instead of the bar.
    if ((kind != static_cast<int>(MouseKind::kPress) && kind != static_cast<int>(MouseKind::kDoubleClick)) ||
        event->button() != Qt::LeftButton || GetCapture() == this || !IsWindowEnabled())
        return false;
    for (int bar : {SB_VERT, SB_HORZ}) {
        const QRect rc = ScrollBarRect(bar);
        if (rc.isEmpty() || !rc.contains(local)) continue;
        ScrollBarPart* part = ScrollPart(bar, true);
        const HWND self = m_hWnd;
        const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
        // The message handler may destroy the window, so the callback keeps the handle and looks
        // the object up again before marking it for repainting.
        part->Press(rc, local, [self, message](UINT code, int pos) {
            pal::SendMessage(self, message, MAKEWPARAM(static_cast<int>(code), pos), 0);
            if (CWnd* wnd = FromHandle(self)) {
                wnd->frame_dirty_ = true;
                wnd->update();
            }
        });
        if (part->tracking()) scroll_tracking_ = bar;
        frame_dirty_ = true;
        update();
        return true;
    }
    return false;
}

int CWnd::SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw) {
    if (info == nullptr || m_hWnd == 0) return 0;
    if (bar == SB_CTL)
        return static_cast<int>(SendMessage(SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    ScrollBarPart* part = ScrollPart(bar, true);
    if (part == nullptr) return 0;
    const int pos = part->SetInfo(*info);
    // Visibility follows the range and page, so setting just the position does not show or hide
    // the bar. SIF_DISABLENOSCROLL keeps a shown bar in place when there is nothing to scroll.
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        const DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
        const bool shown = (style_ & bit) != 0;
        if (part->Scrollable() && !shown)
            ShowScrollBar(static_cast<UINT>(bar), TRUE);
        else if (!part->Scrollable() && shown && !(info->fMask & SIF_DISABLENOSCROLL))
            ShowScrollBar(static_cast<UINT>(bar), FALSE);
    }
    if (redraw) {
        frame_dirty_ = true;
        update();
    }
    return pos;
}

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const {
    if (info == nullptr || m_hWnd == 0) return FALSE;
    if (bar == SB_CTL) {
        // SBM_GETSCROLLINFO has no parameter for the mask, so it travels inside the structure.
        info->fMask = mask;
        return static_cast<BOOL>(SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    }
    ScrollBarPart* part = ScrollPart(bar, false);
    if (part == nullptr) {
        // A window that never had the bar reports the standard empty range.
        if (!(style_ & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return FALSE;
        part = ScrollPart(bar, true);
    }
    part->GetInfo(info, mask);
    return TRUE;
}

int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) {
    // The old position must be read before either path below overwrites it.
    const int previous = GetScrollPos(bar);
    if (bar == SB_CTL) {
        SendMessage(SBM_SETPOS, static_cast<WPARAM>(pos), redraw);
        return previous;
    }
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(bar, &info, redraw);
    return previous;
}

int CWnd::GetScrollPos(int bar) const {
    if (bar == SB_CTL) return static_cast<int>(SendMessage(SBM_GETPOS));
    SCROLLINFO info;
    return GetScrollInfo(bar, &info, SIF_POS) ? info.nPos : 0;
}

void CWnd::SetScrollRange(int bar, int min, int max, BOOL redraw) {
    if (bar == SB_CTL) {
        // Minimum and maximum take up both message parameters, so the redraw wish is carried by
        // the choice of message.
        SendMessage(redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(min), max);
        return;
    }
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = min;
    info.nMax = max;
    SetScrollInfo(bar, &info, redraw);
}

void CWnd::GetScrollRange(int bar, int* min, int* max) const {
    SCROLLINFO info;
    const BOOL ok = GetScrollInfo(bar, &info, SIF_RANGE);
    if (min != nullptr) *min = ok ? info.nMin : 0;
    if (max != nullptr) *max = ok ? info.nMax : 0;
}

// Turns a scroll code into a new position without limiting it: position 2 and a page of 10 give -8
// for SB_PAGEUP, so the range is the caller's concern. For other codes it returns false and leaves
// *target untouched.
bool ScrollCodeTarget(UINT code, int pos, int line, int page, int thumb, int first, int last, int* target) {
    switch (code) {
        case SB_LINEUP:
            pos -= line;
            break;
        case SB_LINEDOWN:
            pos += line;
            break;
        case SB_PAGEUP:
            pos -= page;
            break;
        case SB_PAGEDOWN:
            pos += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            pos = thumb;
            break;
        case SB_TOP:
            pos = first;
            break;
        case SB_BOTTOM:
            pos = last;
            break;
        default:
            return false;
    }
    *target = pos;
    return true;
}

int CWnd::GetScrollLimit(int bar) const {
    SCROLLINFO info;
    if (!GetScrollInfo(bar, &info, SIF_RANGE | SIF_PAGE)) return 0;
    // The last page must still fit: range 0 to 99 with page 10 gives 99 - 9 = 90. Page 0 takes
    // nothing off, and a page larger than the range gives nMin.
    return std::max(info.nMin, info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0));
}

void CWnd::ShowScrollBar(UINT bar, BOOL show) {
    if (m_hWnd == 0) return;
    if (bar == static_cast<UINT>(SB_CTL)) {
        ShowWindow(show ? SW_SHOW : SW_HIDE);
        return;
    }
    DWORD bits = 0;
    if (bar == static_cast<UINT>(SB_VERT) || bar == static_cast<UINT>(SB_BOTH)) bits |= WS_VSCROLL;
    if (bar == static_cast<UINT>(SB_HORZ) || bar == static_cast<UINT>(SB_BOTH)) bits |= WS_HSCROLL;
    // Just the style bits change; the part keeps its range and position while hidden.
    ModifyStyle(show ? 0 : bits, show ? bits : 0, SWP_FRAMECHANGED);
}

BOOL CWnd::EnableScrollBar(int bar, UINT arrows) {
    if (m_hWnd == 0) return FALSE;
    if (bar == SB_CTL) return static_cast<BOOL>(SendMessage(SBM_ENABLE_ARROWS, arrows));
    for (int b : {SB_VERT, SB_HORZ}) {
        if (bar != b && bar != SB_BOTH) continue;
        // Making the part now keeps the arrow state for a bar that is shown later.
        ScrollPart(b, true)->disabled_arrows = arrows;
    }
    frame_dirty_ = true;
    update();
    return TRUE;
}

}  // namespace pal
