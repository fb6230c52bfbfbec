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

void CStatic::DrawItem(LPDRAWITEMSTRUCT /*dis*/) {}

// Handles an owner-draw request that comes back to the control itself; lParam must point to the
// DRAWITEMSTRUCT. TRUE marks the message as dealt with.
BOOL CStatic::OnChildNotify(UINT message, WPARAM /*wParam*/, LPARAM lParam, LRESULT* result) {
    if (message != WM_DRAWITEM) return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result != nullptr) *result = TRUE;
    return TRUE;
}

void CStatic::PaintInto(CDC& dc) {
    RECT rc;
    GetClientRect(&rc);
    CWnd* parent = GetParent();
    // An owner-drawn control gets no background or text here; the parent does the painting, or
    // DrawItem when there is no parent. The structure can live on the stack because SendMessage
    // returns only after handling.
    if ((GetStyle() & SS_TYPEMASK) == SS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = IsWindowEnabled() ? 0 : ODS_DISABLED;
        dis.hwndItem = m_hWnd;
        dis.hDC = dc.m_hDC;
        dis.rcItem = rc;
        if (parent != nullptr)
            parent->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        else
            DrawItem(&dis);
        return;
    }
    // Defaults are set before WM_CTLCOLORSTATIC goes out, so the parent can change the colours in
    // the same DC. Its answer is the background brush, and a null brush leaves the background
    // unfilled.
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc.SetBkColor(GetSysColor(COLOR_3DFACE));
    HBRUSH brush = GetSysColorBrush(COLOR_3DFACE);
    if (parent != nullptr)
        brush = reinterpret_cast<HBRUSH>(
            parent->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC), m_hWnd));
    if (brush != nullptr) dc.FillRect(&rc, brush);
    // Comes after the parent's answer, so a disabled control is grey whatever text colour the
    // parent chose.
    if (!IsWindowEnabled()) dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
    // The brush has already painted the background; opaque text would cover it with boxes in the
    // background colour.
    if (dc.GetBkMode() == OPAQUE && brush != nullptr) dc.SetBkMode(TRANSPARENT);
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    const DWORD style = GetStyle();
    UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    if ((style & SS_TYPEMASK) == SS_CENTER)
        format |= DT_CENTER;
    else if ((style & SS_TYPEMASK) == SS_RIGHT)
        format |= DT_RIGHT;
    // Centred-image and simple styles give one vertically centred line, and the others wrap except
    // SS_LEFTNOWORDWRAP. SS_CENTER alone becomes DT_CENTER with DT_WORDBREAK; with SS_CENTERIMAGE
    // it becomes DT_CENTER, DT_VCENTER and DT_SINGLELINE.
    if ((style & SS_CENTERIMAGE) || (style & SS_TYPEMASK) == SS_SIMPLE)
        format |= DT_VCENTER | DT_SINGLELINE;
    else if ((style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP)
        format |= DT_WORDBREAK;
    dc.DrawText(GetWindowText(), &rc, format);
    // The earlier font goes back so that the DC does not keep the control's font selected.
    if (old != nullptr) dc.SelectObject(old);
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            PaintFromMessage(this, wParam, [this](CDC& dc) { PaintInto(dc); });
            return 0;
        case WM_ERASEBKGND:
            return TRUE;  // painted with the background
        case WM_SETTEXT: {
            // A new text is shown at once, as the system's static does.
            const LRESULT set = CWnd::DefWindowProc(message, wParam, lParam);
            Invalidate();
            return set;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Clicks are reported on button down, and only with SS_NOTIFY. WM_COMMAND carries the
            // control's id in the low word, the code in the high word and the control's handle in
            // lParam. Without the style the click is swallowed.
            if ((GetStyle() & SS_NOTIFY) && GetParent() != nullptr) {
                const UINT code = message == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK;
                GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), static_cast<int>(code)),
                                         m_hWnd);
            }
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace pal
