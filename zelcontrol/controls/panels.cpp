// The group box and the comment panel.

#include "panels.h"

#include "colors.h"
#include "pal/message.h"
#include "zelManage/preference.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"

// Paints a titled frame and a clickable text panel, both built on static controls. A setter for
// colour, alignment or style stores its value and asks for a repaint, and the Paint methods read
// the fields afresh. The group box also notices a theme change while painting, so its colours can
// change without a setter call. In the comment panel, Paint places the close mark, mouse moves
// test against that rectangle, and a click uses the result to choose which event goes to the
// parent. The mark can therefore be hit only after a first paint.
ZELCONTROL_DEFINE_CLASS(CGroupBoxEx)
ZELCONTROL_DEFINE_CLASS(CCommentCtrl)
ZELCONTROL_DEFINE_CREATOR(zelCreateGroupBox, 512, zelcontrol::IGroupBoxEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateCommentCtrl, 530, zelcontrol::ICommentCtrl)

using pal::BOOL;
using pal::COLORREF;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

// ---------------------------------------------------------------------------------------------
// CGroupBoxEx

CGroupBoxEx::CGroupBoxEx() : m_crBack(Role(1, 0)), m_crText(Role(2, 0)) {}

// The window is destroyed here, while this class's overrides are still in force; in a base
// destructor, virtual calls would no longer reach them.
CGroupBoxEx::~CGroupBoxEx() {
    if (IsWindow()) DestroyWindow();
}

// RDW_UPDATENOW makes the window repaint before the setter returns. Without a window, or with
// m_bWindowless set, the request goes to the RedrawWindowless hook instead.
void CGroupBoxEx::ApplyLook() {
    if (IsWindow() && !m_bWindowless)
        RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
    else
        RedrawWindowless();
}

void CGroupBoxEx::SetBackColor(PimColor color) {
    m_crBack = color;
    ApplyLook();
}

void CGroupBoxEx::SetForeColor(PimColor color) {
    m_crText = color;
    ApplyLook();
}

void CGroupBoxEx::SetTitleAlign(int placement) {
    m_nTitleAlign = placement;
    ApplyLook();
}

void CGroupBoxEx::OnPaint() {
    pal::CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    Paint(&dc, rc);
}

void CGroupBoxEx::ReloadThemeColors(bool first) {
    const int theme = mcfg_GetColorTheme();
    if (first) m_nTheme = theme;
    // With first set, the two themes are now equal, so the colours stay. While custom colours are
    // kept, m_nTheme is left old, so clearing that flag lets the next paint catch up with a
    // change.
    if (theme == m_nTheme || m_bKeepCustomColors) return;
    m_nTheme = theme;
    m_crBack = m_nColorSet != 0 ? RgbMakePimColor(pal::GetSysColor(pal::COLOR_3DFACE)) : Role(1, 0);
    m_crText = TextRole(2, m_nColorSet);
}

void CGroupBoxEx::Paint(pal::CDC* dc, RECT rc) {
    ReloadThemeColors();
    const int saved = dc->SaveDC();
    dc->FillSolidRect(&rc, Rgb(m_crBack));
    pal::CFont* font = IsWindow() ? GetFont() : nullptr;
    if (font != nullptr) dc->SelectObject(font);
    // Without a window there is no caption to read, so only the background and a frame along the
    // top edge get drawn.
    const std::string caption = IsWindow() ? GetWindowText() : std::string();
    const pal::CSize size = caption.empty() ? pal::CSize(0, 0) : dc->GetTextExtent(caption);
    // In a box 200 wide with a caption 40 wide, the title spans 10 to 50 by default, 80 to 120 for
    // placement 3 and 150 to 190 for placement 6.
    RECT title{rc.left + 10, rc.top, rc.left + 10 + size.cx, rc.top + size.cy};
    if (m_nTitleAlign == 3) {
        title.left = rc.left + (rc.right - rc.left - size.cx) / 2;
        title.right = title.left + size.cx;
    } else if (m_nTitleAlign == 6) {
        title.right = rc.right - 10;
        title.left = title.right - size.cx;
    }
    const bool enabled = !IsWindow() || IsWindowEnabled();
    const COLORREF frame_color = zelGetColor2(enabled ? 22 : 21, m_nColorSet);
    // The top line runs through the middle of the caption: a text height of 16 puts it 8 below the
    // top.
    RECT frame{rc.left, rc.top + size.cy / 2, rc.right, rc.bottom};
    dc->Draw3dRect(&frame, frame_color, frame_color);
    if (!caption.empty()) {
        // DT_NOCLIP stops DrawText from clipping, but this clip region still holds the text inside
        // the title. The fill that follows must come after the frame, as it wipes the line behind
        // the caption.
        dc->IntersectClipRect(&title);
        dc->FillSolidRect(&title, Rgb(m_crBack));
        dc->SetTextColor(enabled ? Rgb(m_crText) : frame_color);
        dc->SetBkMode(pal::TRANSPARENT);
        dc->DrawText(caption, &title, pal::DT_SINGLELINE | pal::DT_VCENTER | pal::DT_NOCLIP);
    }
    // Undoes the font, clip region, text colour and background mode together, so the caller gets
    // its device context back as it was.
    dc->RestoreDC(saved);
}

// ---------------------------------------------------------------------------------------------
// CCommentCtrl

CCommentCtrl::CCommentCtrl() : m_crBack(Role(1, 0)), m_crText(Role(2, 0)), m_crBorder(Role(14, 0)) {}

CCommentCtrl::~CCommentCtrl() {
    if (IsWindow()) DestroyWindow();
}

void CCommentCtrl::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CCommentCtrl::SetBackColor(PimColor color) {
    m_crBack = color;
    Redraw();
}
void CCommentCtrl::SetForeColor(PimColor color) {
    m_crText = color;
    Redraw();
}
void CCommentCtrl::SetBorderColor(PimColor color) {
    m_crBorder = color;
    Redraw();
}
void CCommentCtrl::SetBorderStyle(int style) {
    m_nBorderStyle = style;
    Redraw();
}
void CCommentCtrl::SetTextAlign(int placement) {
    m_nTextAlign = placement;
    Redraw();
}
void CCommentCtrl::SetIndent(int indent) {
    m_nIndent = indent;
    Redraw();
}
void CCommentCtrl::SetMarkMode(int mode) {
    m_nMarkMode = mode;
    // Paint skips the mark in mode 0, so the old rectangle must be emptied here or mouse moves
    // would still hit it.
    if (mode == 0) m_rcMark = RECT{};
    Redraw();
}

LRESULT CCommentCtrl::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

void CCommentCtrl::PreSubclassWindow() {
    // Without SS_NOTIFY a static control sends no STN_CLICKED and lets the mouse fall through to
    // the window below.
    ModifyStyle(0, pal::SS_NOTIFY);
    CTrackCtrl<pal::CStatic>::PreSubclassWindow();
}

void CCommentCtrl::OnPaint() {
    pal::CPaintDC dc(this);
    Paint(&dc);
}

void CCommentCtrl::Paint(pal::CDC* dc) {
    RECT rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, Rgb(m_crBack));
    RECT text_rc = rc;
    // The border call gets text_rc by pointer, and the text is later laid out in whatever
    // rectangle it leaves.
    zelcontrol::GetControlDraw()->DrawBorder(dc, m_nBorderStyle, &text_rc, Rgb(m_crBorder));
    if (m_nMarkMode != 0) {
        m_rcMark = {rc.right - 15, rc.top + 2, rc.right - 2, rc.top + 15};
        const COLORREF border = Rgb(m_crBorder);
        zelcontrol::DrawFrameRect(dc, border, m_rcMark);
        const COLORREF cross = m_bMarkHot ? COLORREF{0x0064FF} : border;
        // The square is 13 pixels wide, so offsets 3 to 9 centre the cross, whose strokes meet at
        // offset 6. At i = 3 the pixels are (3, 3) and (3, 9).
        for (int i = 3; i <= 9; ++i) {
            dc->SetPixel(m_rcMark.left + i, m_rcMark.top + i, cross);
            dc->SetPixel(m_rcMark.left + i, m_rcMark.top + 12 - i, cross);
        }
        // Ends the text area at the mark so that text does not run under it.
        text_rc.right = m_rcMark.left;
    }
    pal::CFont* font = GetFont();
    pal::CFont* old = font != nullptr ? dc->SelectObject(font) : nullptr;
    const COLORREF color = IsWindowEnabled() ? Rgb(m_crText) : zelGetColor2(21, 0);
    zelcontrol::GetControlDraw()->DrawMultiLineText(dc, m_nIndent, m_nTextAlign, color,
                                                    GetWindowText().c_str(), 0, text_rc);
    if (old != nullptr) dc->SelectObject(old);
}

void CCommentCtrl::OnMouseEnter(int x, int y) {
    const pal::CPoint p(x, y);
    // Right and bottom edges lie outside: in a client area 100 wide the mark covers x from 85 to
    // 97. An empty rectangle is never hit.
    m_bMarkHot = p.x >= m_rcMark.left && p.x < m_rcMark.right && p.y >= m_rcMark.top && p.y < m_rcMark.bottom;
    InvalidateRect(&m_rcMark, pal::TRUE);
}

void CCommentCtrl::OnMouseLeave() {
    m_bMarkHot = pal::FALSE;
    InvalidateRect(&m_rcMark, pal::TRUE);
}

void CCommentCtrl::OnClicked() {
    if (m_bMarkHot && m_nMarkMode != 0) {
        const LRESULT taken =
            SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), zelcontrol::CE_COMMENT_CLOSE),
                          static_cast<LPARAM>(m_hWnd));
        // A zero answer hides the panel; a nonzero one leaves it to the parent. The window is
        // tested again because the parent may have destroyed it while handling the event.
        if (taken == 0 && IsWindow()) ShowWindow(pal::SW_HIDE);
        return;
    }
    SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), zelcontrol::CE_COMMENT_CLICKED),
                  static_cast<LPARAM>(m_hWnd));
}

BOOL CCommentCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The click notice meant for the parent arrives here first; returning TRUE marks it handled,
    // and the parent hears of it through the control event instead.
    if (message == pal::WM_COMMAND && pal::HIWORD(wParam) == pal::STN_CLICKED) {
        OnClicked();
        if (result != nullptr) *result = 0;
        return pal::TRUE;
    }
    return CTrackCtrl<pal::CStatic>::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CCommentCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Runs on each move, not just on entry, so the mark's highlight follows the pointer within the
    // panel.
    if (message == pal::WM_MOUSEMOVE) OnMouseEnter(pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam));
    return CTrackCtrl<pal::CStatic>::WindowProc(message, wParam, lParam);
}
