// Controls of dialogs.

#include "pal/controls.h"

#include "pal/dc.h"
#include "pal/gdi.h"

namespace pal {

CStatic::~CStatic() = default;

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CreateEx(0, "Static", text, style | WS_CHILD, rect, parent, id)) return FALSE;
    // A control takes its parent's font, as a dialog's controls do.
    if (parent != nullptr && parent->IsWindow()) {
        if (CFont* font = parent->GetFont()) SetFont(font, FALSE);
    }
    return TRUE;
}

void CStatic::OnPaint() {
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, GetSysColor(COLOR_3DFACE));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    const DWORD style = GetStyle();
    UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    if ((style & 0x3) == SS_CENTER)
        format |= DT_CENTER;
    else if ((style & 0x3) == SS_RIGHT)
        format |= DT_RIGHT;
    format |= (style & SS_CENTERIMAGE) ? (DT_VCENTER | DT_SINGLELINE) : DT_WORDBREAK;
    dc.DrawText(GetWindowText(), &rc, format);
    if (old != nullptr) dc.SelectObject(old);
}

}  // namespace pal
