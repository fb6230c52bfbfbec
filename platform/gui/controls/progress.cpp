// CProgressCtrl: the progress bar control.

#include "pal/controls/progress.h"

#include <algorithm>

#include "pal/dc.h"

namespace pal {

// Draws a progress bar and answers the PBM_ messages that drive it. DefWindowProc is the entry
// point: it changes the range, position, step or colours held in the members, and calls Invalidate
// so that a later WM_PAINT reaches Paint. Position changes go through SetPosition, which keeps
// pos_ within the range whichever end is larger. Paint works only from the members and the window
// style, so a handler that changes what is shown has to invalidate as well.
CProgressCtrl::~CProgressCtrl() {
    DestroyWindow();
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "msctls_progress32", nullptr, style | WS_CHILD, rect, parent, id);
}

void CProgressCtrl::GetRange(int& low, int& high) const {
    PBRANGE range;
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    low = range.iLow;
    high = range.iHigh;
}

int CProgressCtrl::SetPosition(int pos) {
    const int previous = pos_;
    // The ends may be given in reverse order, and std::clamp needs its lower bound first, hence
    // the min and max.
    pos_ = std::clamp(pos, std::min(low_, high_), std::max(low_, high_));
    if (pos_ != previous) Invalidate(FALSE);
    return previous;
}

void CProgressCtrl::Paint(CDC& dc) {
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, back_ == CLR_DEFAULT ? GetSysColor(COLOR_3DFACE) : back_);
    dc.Draw3dRect(&rc, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHIGHLIGHT));
    const RECT bar{rc.left + 2, rc.top + 2, rc.right - 2, rc.bottom - 2};
    const bool vertical = (GetStyle() & PBS_VERTICAL) != 0;
    const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    // An empty range would divide by zero below, so only the background and the border are drawn.
    if (length <= 0 || high_ == low_) return;
    // The product is widened to 64 bits because length times position can exceed an int. With
    // reversed ends both differences are negative and the quotient stays positive.
    const int filled = static_cast<int>(static_cast<long long>(length) * (pos_ - low_) / (high_ - low_));
    if (filled <= 0) return;
    const COLORREF color = bar_ == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : bar_;
    const int thick = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    const bool smooth = (GetStyle() & PBS_SMOOTH) != 0;
    // With a thickness of 15, blocks are 10 long with gaps of 2. A fill of 25 gives blocks at 0,
    // 12 and 24, the last cut to 1.
    const int block = smooth ? filled : std::max(2, thick * 2 / 3);
    const int gap = smooth ? 0 : 2;
    for (int at = 0; at < filled; at += block + gap) {
        const int size = std::min(block, filled - at);
        if (vertical)
            dc.FillSolidRect(bar.left, bar.bottom - at - size, thick, size, color);
        else
            dc.FillSolidRect(bar.left + at, bar.top, size, thick, color);
    }
}

LRESULT CProgressCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case PBM_SETRANGE:
        case PBM_SETRANGE32: {
            const LRESULT previous = MAKELPARAM(low_, high_);
            if (message == PBM_SETRANGE) {
                low_ = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
                high_ = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            } else {
                low_ = static_cast<int>(wParam);
                high_ = static_cast<int>(lParam);
            }
            // The old position may lie outside the new range, so it is clamped again before the
            // repaint.
            SetPosition(pos_);
            Invalidate(FALSE);
            return previous;
        }
        case PBM_GETRANGE:
            if (lParam != 0) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{low_, high_};
            return wParam ? low_ : high_;
        case PBM_SETPOS:
            return SetPosition(static_cast<int>(wParam));
        case PBM_DELTAPOS:
            return SetPosition(pos_ + static_cast<int>(wParam));
        case PBM_GETPOS:
            return pos_;
        case PBM_SETSTEP:
            return std::exchange(step_, static_cast<int>(wParam));
        case PBM_STEPIT: {
            int next = pos_ + step_;
            // Past the end the bar starts again from the other end, as the system's does.
            if (next > std::max(low_, high_)) next = std::min(low_, high_) + (next - std::max(low_, high_));
            // The same wrap for a negative step: in 0 to 100, position 5 and step -10 give -5,
            // which becomes 95.
            if (next < std::min(low_, high_)) next = std::max(low_, high_) - (std::min(low_, high_) - next);
            return SetPosition(next);
        }
        case PBM_SETBARCOLOR: {
            const COLORREF previous = std::exchange(bar_, static_cast<COLORREF>(lParam));
            Invalidate(FALSE);
            return static_cast<LRESULT>(previous);
        }
        case PBM_SETBKCOLOR: {
            const COLORREF previous = std::exchange(back_, static_cast<COLORREF>(lParam));
            Invalidate(FALSE);
            return static_cast<LRESULT>(previous);
        }
        case WM_PAINT: {
            PaintFromMessage(this, wParam, [this](CDC& dc) { Paint(dc); });
            return 0;
        }
        case WM_ERASEBKGND:
            return TRUE;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace pal
