// The skinned check box.

#include "colors.h"
#include "memdc.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "skinbutton.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"

// Runs a check box that paints itself, and provides a helper that builds an image list of check
// states. Mouse, key and focus messages change flags such as m_bHot, m_bMouseDown, m_bFocus and
// m_nCheck, and DrawItem turns those flags into one drawing state and paints from it. The setters
// store their value whether or not there is a window, so they can be called before creation. The
// palette colours are resolved to RGB at each paint.
ZELCONTROL_DEFINE_CLASS(CCheckEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateCheckBox, 506, zelcontrol::ICheckBoxEx)

using pal::BOOL;
using pal::COLORREF;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

CCheckEx::CCheckEx()
    : m_crBack(Role(1, 0)),
      m_crText(Role(2, 0)),
      m_crBorder(ColorsetMakePimColor(18, 0.0f, 0.0f)),
      m_crBoxFill(Role(1, 0)) {}

// The window is destroyed here, while the object is still a CCheckEx, because its overrides are no
// longer reached once the base destructors run.
CCheckEx::~CCheckEx() {
    if (IsWindow()) DestroyWindow();
}

// RDW_UPDATENOW paints before the call returns, so whatever DrawItem reads must be set before
// calling this.
void CCheckEx::Redraw() {
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CCheckEx::SetBackColor(PimColor color) {
    m_crBack = color;
    Redraw();
}

void CCheckEx::SetForeColor(PimColor color) {
    m_crText = color;
    Redraw();
}

void CCheckEx::SetCheck(int check) {
    if (check == m_nCheck) return;
    m_nCheck = check;
    Redraw();
}

void CCheckEx::SetTextAlign(int align) {
    m_nTextAlign = align;
    Redraw();
}

void CCheckEx::SetCheckStyle(int style) {
    m_nCheckStyle = style;
    Redraw();
}

void CCheckEx::SetColorSet(int colorset) {
    m_nColorSet = colorset;
    if (IsWindow()) Invalidate(pal::TRUE);
}

void CCheckEx::SetBorderColor(PimColor color) {
    m_crBorder = color;
    Redraw();
}

void CCheckEx::SetBorderStyle(int style) {
    m_nBorderStyle = style;
    Redraw();
}

void CCheckEx::OnMouseEnter(int, int) {
    m_bHot = 1;
    Redraw();
}

void CCheckEx::OnMouseLeave() {
    m_bHot = 0;
    Redraw();
}

// Callers change m_nCheck first, so the trace carries the new state: 120 for a check of 1, 121 for
// any other value.
void CCheckEx::Trace() {
    zelmng_ContorlTrace(m_hWnd, m_nCheck == 1 ? 120 : 121, GetDlgCtrlID(), GetWindowText().c_str(), 0);
}

void CCheckEx::PreSubclassWindow() {
    // The type bits are cleared before the owner-draw type goes in: BS_OWNERDRAW (0xB) is a
    // value of the 4-bit type field, not a flag, and OR-ed onto a radio type (4) it would make
    // 0xF, a type no button draws itself by.
    const UINT style = (GetStyle() & 0xFFFF & ~pal::BS_TYPEMASK) | pal::BS_OWNERDRAW | pal::BS_NOTIFY;
    // Button styles lie in the low word, hence the 0xFFFF mask. A radio button's type 4 is cleared
    // to 0 and becomes 0xB.
    SendMessage(pal::BM_SETSTYLE, style, pal::TRUE);
    ModifyStyle(pal::BS_TYPEMASK, pal::BS_OWNERDRAW, pal::SWP_FRAMECHANGED);
    CTrackCtrl<pal::CButton>::PreSubclassWindow();
}

BOOL CCheckEx::PreTranslateMessage(pal::MSG* msg) {
    if (msg->hwnd == m_hWnd && msg->message == pal::WM_KEYDOWN &&
        msg->wParam == static_cast<WPARAM>(pal::VK_SPACE)) {
        m_nCheck ^= 1;
        Trace();
        SetCheck(m_nCheck);
    }
    return CTrackCtrl<pal::CButton>::PreTranslateMessage(msg);
}

LRESULT CCheckEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    using Base = CTrackCtrl<pal::CButton>;
    switch (message) {
        case pal::WM_LBUTTONDOWN:
            m_bMouseDown = 1;
            Redraw();
            break;
        case pal::WM_LBUTTONUP: {
            RECT rc;
            GetClientRect(&rc);
            const pal::CPoint point(pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam));
            // A toggle needs a press that began here and a release inside the client area, so
            // dragging off the box before letting go cancels it. A value other than 0 or 1 is left
            // as it is.
            if (m_bHover && m_bMouseDown == 1 && pal::CRect(rc).PtInRect(point) && IsWindowEnabled()) {
                if (m_nCheck == 0)
                    m_nCheck = 1;
                else if (m_nCheck == 1)
                    m_nCheck = 0;
            }
            Trace();
            // Cleared before OnMouseEnter repaints, or the box would still be drawn pressed. The
            // base handles the release after this, so m_nCheck already holds the new value when
            // the button reports its click.
            m_bMouseDown = 0;
            OnMouseEnter(point.x, point.y);
            break;
        }
        case pal::WM_MOUSEMOVE:
            OnMouseEnter(pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam));
            break;
        // DrawItem fills the whole client area through a memory DC, so erasing beforehand would
        // only add flicker.
        case pal::WM_ERASEBKGND:
            return 1;
        case pal::WM_SETFOCUS: {
            const LRESULT r = Base::WindowProc(message, wParam, lParam);
            m_bFocus = 1;
            Invalidate(pal::FALSE);
            return r;
        }
        case pal::WM_KILLFOCUS: {
            const LRESULT r = Base::WindowProc(message, wParam, lParam);
            m_bFocus = 0;
            Invalidate(pal::FALSE);
            return r;
        }
        default:
            break;
    }
    return Base::WindowProc(message, wParam, lParam);
}

void CCheckEx::DrawItem(pal::LPDRAWITEMSTRUCT dis) {
    pal::CDC* target = pal::CDC::FromHandle(dis->hDC);
    if (target == nullptr) return;
    ++m_nPaints;
    zelcontrol::CMemDC mem(target);
    pal::CDC* dc = &mem;
    RECT rc;
    GetClientRect(&rc);
    const bool light = m_nCheckStyle == 2;
    if (!light) {
        const int theme = mcfg_GetColorTheme();
        // The colours are reloaded only when the theme differs from the last one seen, and this
        // replaces what the setters stored unless m_bKeepCustomColors is set. The light style
        // never gets here.
        if (theme != m_nTheme && !m_bKeepCustomColors) {
            m_nTheme = theme;
            m_crBack = m_nColorSet != 0 ? RgbMakePimColor(pal::GetSysColor(pal::COLOR_3DFACE)) : Role(1, 0);
            m_crText = TextRole(2, m_nColorSet);
            m_crBorder = Role(22, m_nColorSet);
        }
    }
    dc->FillSolidRect(&rc, Rgb(m_crBack));
    if (m_nBorderStyle != 0) {
        zelcontrol::GetControlDraw()->DrawBorder(dc, m_nBorderStyle, &rc,
                                                 light ? pal::COLORREF{0xCACCCC} : Rgb(m_crBorder));
        rc.left += 4;
    }
    // The first match wins: a disabled box under the pointer is drawn disabled, and a held one
    // pressed rather than hot.
    int state = 0;
    if (!IsWindowEnabled())
        state = zelcontrol::CDS_DISABLED;
    else if (m_bMouseDown == 1)
        state = zelcontrol::CDS_PRESSED;
    else if (m_bHot)
        state = zelcontrol::CDS_HOT;
    const BOOL focused = state != zelcontrol::CDS_DISABLED && m_bFocus == 1;
    pal::CFont* font = GetFont();
    pal::CFont* old = font != nullptr ? dc->SelectObject(font) : nullptr;
    const std::string caption = zelcontrol::ExpandTipBreaks(GetWindowText().c_str());
    if (light) {
        zelcontrol::GetControlDraw()->DrawClassicCheck(
            dc, rc, state, focused, m_nCheck, m_bBoxFill,
            focused ? pal::RGB(255, 255, 255) : pal::RGB(0xF0, 0xF0, 0xF0), pal::RGB(0x1E, 0x1E, 0x1E),
            Rgb(m_crBoxFill), caption.c_str(), m_nTextAlign);
    } else {
        zelcontrol::GetControlDraw()->DrawRoundCheck(dc, rc, state, focused, m_nCheck, m_bBoxFill,
                                                     Rgb(m_crBack), Rgb(m_crText), Rgb(m_crBoxFill),
                                                     caption.c_str(), m_nTextAlign, 0);
    }
    // The font is not owned by this function, so it is taken out of the memory DC before that DC
    // goes at the end of the scope.
    if (old != nullptr) dc->SelectObject(old);
}

namespace zelcontrol {

BOOL BuildCheckStateImages(pal::CDC* dc, pal::CImageList* list, COLORREF back) {
    constexpr int kCell = 16;
    constexpr int kImages = 17;
    // The frame-control state of each drawn cell; 0 leaves the cell blank.
    constexpr UINT kCells[16] = {0, 0x4000, 0x4400, 0x4408, 0, 0x4100, 0x4500, 0x4508,
                                 0, 0x4000, 0x4400, 0x4408, 0, 0x4100, 0x4500, 0x4508};
    if (dc == nullptr || list == nullptr) return pal::FALSE;
    // From here on a failure returns with the old images already gone.
    if (list->GetSafeHandle() != nullptr) list->DeleteImageList();
    pal::CBitmap bitmap;
    if (!bitmap.CreateCompatibleBitmap(dc, kCell * kImages, kCell)) return pal::FALSE;
    if (!list->Create(kCell, kCell, pal::ILC_COLOR32 | pal::ILC_MASK, kImages, 1)) return pal::FALSE;
    pal::CDC mem;
    if (!mem.CreateCompatibleDC(dc)) return pal::FALSE;
    pal::CBitmap* old = mem.SelectObject(&bitmap);
    // The strip is 17 * 16 = 272 pixels wide but the loop draws 16 cells, so the last image stays
    // plain background.
    mem.FillSolidRect(0, 0, kCell * kImages, kCell, back);
    for (int i = 0; i < 16; ++i) {
        if (kCells[i] == 0) continue;
        // One pixel is left free on each side: cell 5 is drawn from x = 81 to 95 inside its 80 to
        // 96.
        RECT rc{i * kCell + 1, 1, i * kCell + kCell - 1, kCell - 1};
        mem.DrawFrameControl(&rc, pal::DFC_BUTTON, kCells[i]);
    }
    // A bitmap must not be selected into a DC while the image list copies from it.
    mem.SelectObject(old);
    // Pixels of this magenta become transparent, so the background shows through only if the
    // caller passes the same colour as back.
    list->Add(&bitmap, pal::RGB(255, 0, 255));
    return pal::TRUE;
}

}  // namespace zelcontrol
