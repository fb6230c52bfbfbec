/*
 * Implements a button control that keeps its own check and pressed state and draws every button
 * style itself. Mouse, space key and BM_CLICK input all end in Clicked, which updates the check of
 * the automatic styles and then sends WM_COMMAND to the parent. State changes only invalidate the
 * window; the drawing happens later, when WM_PAINT reaches Paint. OnChildNotify gives the button a
 * first look at notices meant for its parent, and its return value says whether the button has
 * answered them.
 */
#include "pal/controls/button.h"

#include "pal/dc.h"
#include "pal/message.h"

namespace pal {

namespace {

// These types change their own check on a click. The other check and radio types only send the
// notice and leave the check to BM_SETCHECK.
bool IsAutoCheck(DWORD type) {
    return type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

bool IsCheckType(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

bool IsRadioType(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

}  // namespace

CButton::~CButton() = default;

BOOL CButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // WS_CHILD is added whatever the caller passes, and Paint relies on it to send owner-draw
    // requests to the parent.
    if (!CreateEx(0, "Button", text, style | WS_CHILD, rect, parent, id)) return FALSE;
    if (parent != nullptr && parent->IsWindow()) {
        if (CFont* font = parent->GetFont()) SetFont(font, FALSE);
    }
    return TRUE;
}

// Draws nothing here. It is reached through OnChildNotify for WM_DRAWITEM, or straight from Paint
// when there is no parent to ask.
void CButton::DrawItem(LPDRAWITEMSTRUCT /*dis*/) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_DRAWITEM:
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            if (result != nullptr) *result = TRUE;
            return TRUE;
        case WM_COMMAND:
            // The button hears of its own click first; the parent still gets the notice.
            if (HIWORD(wParam) == BN_CLICKED) WindowProc(WM_REFLECT_COMMAND, wParam, lParam);
            return FALSE;
        case WM_CTLCOLORBTN: {
            const LRESULT brush = WindowProc(WM_REFLECT_CTLCOLOR, wParam, lParam);
            // A zero brush means that the button chose no colour of its own, so the notice is left
            // to the parent.
            if (brush == 0) return FALSE;
            if (result != nullptr) *result = brush;
            return TRUE;
        }
        default:
            return FALSE;
    }
}

void CButton::Paint(CDC& dc) {
    RECT rc;
    GetClientRect(&rc);
    // An owner-drawn button paints nothing itself: it describes its state and rectangle in a
    // DRAWITEMSTRUCT and hands over the device context. The struct lives on the stack, which is
    // enough because SendMessage returns only after the message has been handled.
    if ((GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (pressed_ ? ODS_SELECTED : 0) | (GetFocus() == this ? ODS_FOCUS : 0) |
                        (IsWindowEnabled() ? 0 : ODS_DISABLED);
        dis.hwndItem = m_hWnd;
        dis.hDC = dc.m_hDC;
        dis.rcItem = rc;
        if (CWnd* parent = GetParent(); parent != nullptr && (GetStyle() & WS_CHILD))
            parent->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        else
            DrawItem(&dis);
        return;
    }
    const DWORD type = GetStyle() & BS_TYPEMASK;
    CFont* font = GetFont();
    if (type == BS_GROUPBOX) {
        // A frame with its title in the top edge on the dialog face colour.
        dc.FillSolidRect(&rc, GetSysColor(COLOR_3DFACE));
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        const std::string text = GetWindowText();
        // An empty title is measured as "X" so that the frame still gets a line height. With a
        // height of 16, the top edge moves down by 8 and runs level with the middle of the title.
        const SIZE extent = dc.GetTextExtent(text.empty() ? std::string("X") : text);
        RECT frame = rc;
        frame.top += extent.cy / 2;
        dc.DrawEdge(&frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            RECT label{rc.left + 8, rc.top, rc.left + 12 + extent.cx, rc.top + extent.cy};
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            label.left += 2;
            dc.DrawText(text, &label, DT_LEFT | DT_TOP | DT_SINGLELINE);
        }
        // Puts the previous font back, so the device context does not leave with the button's font
        // selected.
        if (old != nullptr) dc.SelectObject(old);
        return;
    }
    dc.FillSolidRect(&rc, GetSysColor(COLOR_3DFACE));
    if (IsCheckType(type) || IsRadioType(type)) {
        // The box (or the circle) at the left, vertically centred, and the text after it.
        constexpr int kBox = 13;
        // With a client height of 21, the spare 8 pixels are halved and the box starts 4 below the
        // top.
        RECT box{rc.left, rc.top + (rc.bottom - rc.top - kBox) / 2, rc.left + kBox, 0};
        box.bottom = box.top + kBox;
        UINT state = IsRadioType(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
        if (check_ == BST_CHECKED) state |= DFCS_CHECKED;
        // The third state is drawn as checked plus the three-state flag, since the frame control
        // has no separate indeterminate flag.
        if (check_ == BST_INDETERMINATE) state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
        if (pressed_) state |= DFCS_PUSHED;
        if (!IsWindowEnabled()) state |= DFCS_INACTIVE;
        dc.DrawFrameControl(&box, DFC_BUTTON, state);
        RECT label{box.right + 4, rc.top, rc.right, rc.bottom};
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        dc.DrawText(GetWindowText(), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (old != nullptr) dc.SelectObject(old);
        return;
    }
    if (type == BS_DEFPUSHBUTTON) {
        // The default button gets a dark one-pixel frame. The rectangle then shrinks by one on
        // each side, so the raised edge drawn next does not cover that frame.
        dc.Draw3dRect(&rc, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DDKSHADOW));
        rc.left += 1;
        rc.top += 1;
        rc.right -= 1;
        rc.bottom -= 1;
    }
    dc.DrawEdge(&rc, pressed_ ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    dc.DrawText(GetWindowText(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (old != nullptr) dc.SelectObject(old);
}

void CButton::SetPressed(bool pressed) {
    // Repeated calls with the same state, such as those from a held space key, cause no repaint.
    if (pressed_ == pressed) return;
    pressed_ = pressed;
    Invalidate();
}

void CButton::Clicked() {
    const DWORD type = GetStyle() & BS_TYPEMASK;
    // The three-state type steps from 0 to 1 to 2 and back to 0, a radio button can only become
    // checked, and a check box flips. This comes before the notice, so a parent that asks for
    // BM_GETCHECK in its handler gets the new value.
    if (IsAutoCheck(type)) {
        if (type == BS_AUTO3STATE)
            check_ = (check_ + 1) % 3;
        else if (type == BS_AUTORADIOBUTTON)
            check_ = BST_CHECKED;
        else
            check_ = check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        Invalidate();
    }
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), static_cast<int>(BN_CLICKED)),
                            static_cast<LPARAM>(m_hWnd));
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            PaintFromMessage(this, wParam, [this](CDC& dc) { Paint(dc); });
            return 0;
        case WM_LBUTTONDOWN:
            if (GetFocus() != this) SetFocus();
            // Capture brings the button-up message here even when the pointer has left the window;
            // without it the button could stay drawn as pressed.
            SetCapture();
            SetPressed(true);
            return 0;
        case WM_LBUTTONUP: {
            // Saved first because SetPressed(false) below clears it. A press that was dropped in
            // between, for example by WM_KILLFOCUS, therefore gives no click.
            const bool was_pressed = pressed_;
            if (GetCapture() == this) ReleaseCapture();
            SetPressed(false);
            CRect rc;
            GetClientRect(&rc);
            // Releasing outside the client area cancels the click. The button is already up again
            // when the parent hears of it.
            if (was_pressed && rc.PtInRect(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))) Clicked();
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == static_cast<WPARAM>(VK_SPACE)) {
                space_down_ = true;
                SetPressed(true);
                return 0;
            }
            return CWnd::DefWindowProc(message, wParam, lParam);
        case WM_KEYUP:
            // Needs a key-down seen by this button: a space pressed elsewhere and released after
            // the focus moved here does not click.
            if (wParam == static_cast<WPARAM>(VK_SPACE) && space_down_) {
                space_down_ = false;
                SetPressed(false);
                Clicked();
                return 0;
            }
            return CWnd::DefWindowProc(message, wParam, lParam);
        case WM_KILLFOCUS:
            // Losing the focus abandons a press that is under way, by key or by mouse, so the
            // later release does not click.
            space_down_ = false;
            SetPressed(false);
            return 0;
        case WM_SETFOCUS:
        case WM_ENABLE:
            // The focus goes into the owner-draw state, and the enabled flag changes text colours
            // and box states, so both need a repaint.
            Invalidate();
            return 0;
        case WM_SETTEXT: {
            // The caption is drawn in the client area: a new text is drawn at once, as the
            // system's buttons (owner-drawn ones too) redraw on a text change.
            const LRESULT r = CWnd::DefWindowProc(message, wParam, lParam);
            Invalidate();
            return r;
        }
        case WM_NCHITTEST:
            // A group box lets the pointer through to the controls it frames.
            if ((GetStyle() & BS_TYPEMASK) == BS_GROUPBOX) return HTTRANSPARENT;
            return CWnd::DefWindowProc(message, wParam, lParam);
        case WM_GETDLGCODE: {
            // Tells a dialog which push buttons can gain or lose the default look; check boxes,
            // radio buttons and group boxes report only that they are buttons.
            const DWORD type = GetStyle() & BS_TYPEMASK;
            if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            return DLGC_BUTTON;
        }
        case BM_GETCHECK:
            return static_cast<LRESULT>(check_);
        case BM_SETCHECK:
            // Sets the check without sending a notice, unlike Clicked, so a parent may call it
            // from its own click handler without a loop.
            if (check_ != wParam) {
                check_ = wParam;
                Invalidate();
            }
            return 0;
        case BM_GETSTATE:
            // Packs the check in the low bits with flags above it: a checked button with the focus
            // gives 1 | 8 = 9.
            return static_cast<LRESULT>(check_) | (pressed_ ? BST_PUSHED : 0) |
                   (GetFocus() == this ? BST_FOCUS : 0);
        case BM_SETSTATE:
            SetPressed(wParam != 0);
            return 0;
        case BM_SETSTYLE:
            // Replaces only the low 16 bits, where the button styles are. Window styles such as
            // WS_CHILD in the upper half stay as they were.
            ModifyStyle(0xFFFF, static_cast<DWORD>(wParam) & 0xFFFF);
            if (lParam != 0) Invalidate();
            return 0;
        case BM_CLICK:
            // Clicks at once, without taking the focus or showing the pressed look.
            Clicked();
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace pal
