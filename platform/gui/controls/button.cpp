#include "pal/controls/button.h"

#include "pal/dc.h"
#include "pal/message.h"

namespace pal {

CButton::~CButton() = default;

BOOL CButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CreateEx(0, "Button", text, style | WS_CHILD, rect, parent, id)) return FALSE;
    if (parent != nullptr && parent->IsWindow()) {
        if (CFont* font = parent->GetFont()) SetFont(font, FALSE);
    }
    return TRUE;
}

void CButton::OnPaint() {
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, GetSysColor(COLOR_3DFACE));
    if ((GetStyle() & 0xF) == BS_DEFPUSHBUTTON) {
        dc.Draw3dRect(&rc, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DDKSHADOW));
        rc.left += 1;
        rc.top += 1;
        rc.right -= 1;
        rc.bottom -= 1;
    }
    dc.DrawEdge(&rc, pressed_ ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    dc.DrawText(GetWindowText(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (old != nullptr) dc.SelectObject(old);
}

void CButton::OnLButtonDown(UINT, CPoint) {
    pressed_ = true;
    SetCapture();
    Invalidate();
}

void CButton::OnLButtonUp(UINT, CPoint point) {
    if (!pressed_) return;
    pressed_ = false;
    ReleaseCapture();
    Invalidate();
    CRect rc;
    GetClientRect(&rc);
    if (!rc.PtInRect(point)) return;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), static_cast<int>(BN_CLICKED)),
                            static_cast<LPARAM>(m_hWnd));
}

}  // namespace pal
