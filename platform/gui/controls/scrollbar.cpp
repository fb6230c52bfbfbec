// CScrollBar: the scroll bar control.

#include "pal/controls/scrollbar.h"

#include "../src/scroll_bar_part.h"
#include "pal/dc.h"

namespace pal {

// Turns window messages into calls on a ScrollBarPart, which holds the range, position and press
// state, and passes the user's scrolling to the parent as WM_VSCROLL or WM_HSCROLL. Handlers reach
// the part through Part(), which creates it on first use. A button press goes to Press(), which
// takes the mouse capture if the part is tracking; mouse moves then feed the part until a button
// release or a loss of capture ends the press. Position and range messages change the part without
// notifying the parent from here.
CScrollBar::CScrollBar() = default;

CScrollBar::~CScrollBar() {
    // Members are destroyed after this body, so part_ still exists for messages that arrive while
    // the window goes away.
    DestroyWindow();
}

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // WS_CHILD is added even if the caller leaves it out.
    return CreateEx(0, "ScrollBar", nullptr, style | WS_CHILD, rect, parent, id);
}

// The orientation is taken from the window style on every call, so a style changed after creation
// takes effect at the next message.
ScrollBarPart& CScrollBar::Part() {
    if (!part_) part_ = std::make_unique<ScrollBarPart>(false, 0, 0);
    part_->set_vertical((GetStyle() & SBS_VERT) != 0);
    return *part_;
}

LRESULT CScrollBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    ScrollBarPart& part = Part();
    auto apply = [&](const SCROLLINFO& info, bool redraw) {
        const int pos = part.SetInfo(info);
        if (redraw) Invalidate(FALSE);
        return pos;
    };
    switch (message) {
        case SBM_SETPOS: {
            // The reply is the position before the change, so it is read before apply overwrites
            // it.
            const int previous = part.pos();
            SCROLLINFO info;
            info.fMask = SIF_POS;
            info.nPos = static_cast<int>(wParam);
            apply(info, lParam != 0);
            return previous;
        }
        case SBM_GETPOS:
            return part.pos();
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            const int previous = part.pos();
            SCROLLINFO info;
            // The mask limits the change to the range; the other fields of info are not filled in.
            info.fMask = SIF_RANGE;
            info.nMin = static_cast<int>(wParam);
            info.nMax = static_cast<int>(lParam);
            apply(info, message == SBM_SETRANGEREDRAW);
            return previous;
        }
        case SBM_GETRANGE:
            if (wParam != 0) *reinterpret_cast<int*>(wParam) = part.min();
            if (lParam != 0) *reinterpret_cast<int*>(lParam) = part.max();
            return 0;
        case SBM_ENABLE_ARROWS:
            part.disabled_arrows = static_cast<UINT>(wParam);
            Invalidate(FALSE);
            return TRUE;
        case SBM_SETSCROLLINFO:
            // A null pointer or a structure of another size is refused before its other fields are
            // read.
            if (lParam == 0 || reinterpret_cast<const SCROLLINFO*>(lParam)->cbSize != sizeof(SCROLLINFO))
                return 0;
            return apply(*reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0);
        case SBM_GETSCROLLINFO:
            if (lParam == 0 || reinterpret_cast<SCROLLINFO*>(lParam)->cbSize != sizeof(SCROLLINFO))
                return FALSE;
            part.GetInfo(reinterpret_cast<SCROLLINFO*>(lParam), reinterpret_cast<SCROLLINFO*>(lParam)->fMask);
            return TRUE;
        case SBM_GETSCROLLBARINFO: {
            auto* info = reinterpret_cast<SCROLLBARINFO*>(lParam);
            if (info == nullptr || info->cbSize != sizeof(SCROLLBARINFO)) return FALSE;
            RECT rc;
            GetClientRect(&rc);
            // Built before ClientToScreen changes rc, because the part measures in client
            // coordinates.
            const QRect bar(0, 0, rc.right, rc.bottom);
            part.Measures(bar, &info->dxyLineButton, &info->xyThumbTop, &info->xyThumbBottom);
            ClientToScreen(&rc);
            info->rcScrollBar = rc;
            const bool enabled = IsWindowEnabled() && part.Scrollable();
            for (DWORD& state : info->rgstate)
                state = enabled ? 0 : STATE_SYSTEM_UNAVAILABLE;
            if (enabled) {
                const int length = part.vertical() ? rc.bottom - rc.top : rc.right - rc.left;
                if (info->xyThumbBottom == 0) {
                    info->rgstate[3] = STATE_SYSTEM_INVISIBLE;
                    info->rgstate[4] = STATE_SYSTEM_INVISIBLE;
                } else {
                    // A page area without pixels is reported as invisible. With a length of 100
                    // and buttons of 17, a thumb from 17 to 83 leaves no room on either side.
                    if (info->xyThumbTop <= info->dxyLineButton) info->rgstate[2] = STATE_SYSTEM_INVISIBLE;
                    if (info->xyThumbBottom >= length - info->dxyLineButton)
                        info->rgstate[4] = STATE_SYSTEM_INVISIBLE;
                }
                const int pressed = static_cast<int>(part.pressed());  // kArrow1 = 1 ... kArrow2 = 5
                // The enum value doubles as the index into rgstate, so its order must match that
                // array. Zero means nothing is held.
                if (pressed > 0) info->rgstate[pressed] |= STATE_SYSTEM_PRESSED;
            }
            return TRUE;
        }
        case WM_PAINT: {
            CPaintDC dc(this);
            RECT rc;
            GetClientRect(&rc);
            part.Paint(dc, QRect(0, 0, rc.right, rc.bottom), IsWindowEnabled());
            return 0;
        }
        case WM_ERASEBKGND:
            return TRUE;
        case WM_LBUTTONDOWN:
        // The second press of a quick pair arrives as a double click and must scroll like the
        // first.
        case WM_LBUTTONDBLCLK:
            Press(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            return 0;
        case WM_MOUSEMOVE:
            if (part.tracking()) {
                part.Move(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
                Invalidate(FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
            if (part.tracking()) {
                if (GetCapture() == this) ReleaseCapture();  // ends the press (WM_CAPTURECHANGED)
                // The capture change may already have ended the press, so tracking is tested
                // again. If this window did not hold the capture, the release happens here.
                if (part_ && part_->tracking()) part_->Release();
                Invalidate(FALSE);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Also reached when another window takes the capture, which ends the press without a
            // button release.
            if (part.tracking()) part.Release();
            Invalidate(FALSE);
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CScrollBar::Press(CPoint point) {
    if (!IsWindowEnabled()) return;
    RECT rc;
    GetClientRect(&rc);
    const HWND self = m_hWnd;
    const UINT message = (GetStyle() & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    Part().Press(QRect(0, 0, rc.right, rc.bottom), QPoint(point.x, point.y),
                 [self, message](UINT code, int pos) {
                     CWnd* bar = FromHandle(self);
                     CWnd* parent = bar != nullptr ? bar->GetParent() : nullptr;
                     if (parent != nullptr)
                         parent->SendMessage(message, MAKEWPARAM(static_cast<int>(code), pos), self);
                     if ((bar = FromHandle(self)) != nullptr) bar->Invalidate(FALSE);
                 });
    // Capture is taken only while the press is still tracking, so a press that ended inside the
    // call does not hold the mouse.
    if (part_ && part_->tracking()) SetCapture();
    Invalidate(FALSE);
}

}  // namespace pal
