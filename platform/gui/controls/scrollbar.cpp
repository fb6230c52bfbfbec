// CScrollBar: the scroll bar control.

#include "pal/controls/scrollbar.h"

#include "../src/scroll_bar_part.h"
#include "pal/dc.h"

namespace pal {

CScrollBar::CScrollBar() = default;

CScrollBar::~CScrollBar() {
    DestroyWindow();
}

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "ScrollBar", nullptr, style | WS_CHILD, rect, parent, id);
}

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
            if (lParam == 0) return part.pos();
            return apply(*reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0);
        case SBM_GETSCROLLINFO:
            if (lParam == 0) return FALSE;
            part.GetInfo(reinterpret_cast<SCROLLINFO*>(lParam), reinterpret_cast<SCROLLINFO*>(lParam)->fMask);
            return TRUE;
        case WM_PAINT: {
            CPaintDC dc(this);
            RECT rc;
            GetClientRect(&rc);
            part.Paint(dc, QRect(0, 0, rc.right, rc.bottom), IsWindowEnabled());
            return 0;
        }
        case WM_ERASEBKGND:
            return TRUE;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CScrollBar::OnLButtonDown(UINT /*flags*/, CPoint point) {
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
    if (part_ && part_->tracking()) SetCapture();
    Invalidate(FALSE);
}

void CScrollBar::OnMouseMove(UINT /*flags*/, CPoint point) {
    if (!part_ || !part_->tracking()) return;
    part_->Move(QPoint(point.x, point.y));
    Invalidate(FALSE);
}

void CScrollBar::OnLButtonUp(UINT /*flags*/, CPoint /*point*/) {
    if (!part_ || !part_->tracking()) return;
    if (GetCapture() == this) ReleaseCapture();  // ends the press through OnCaptureChanged
    if (part_ && part_->tracking()) part_->Release();
    Invalidate(FALSE);
}

void CScrollBar::OnCaptureChanged(CWnd* /*wnd*/) {
    if (part_ && part_->tracking()) part_->Release();
    Invalidate(FALSE);
}

}  // namespace pal
