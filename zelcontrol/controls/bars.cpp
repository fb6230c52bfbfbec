// The progress bar, the scroll bar control, the slider and the spin button.

#include "bars.h"

#include <algorithm>

#include "memdc.h"
#include "scroll_parts.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"

ZELCONTROL_DEFINE_CLASS(CProgressCtrlEx)
ZELCONTROL_DEFINE_CLASS(CScrollBarEx)
ZELCONTROL_DEFINE_CLASS(CSliderCtrlEx)
ZELCONTROL_DEFINE_CLASS(CSpinButtonEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateProgressCtrl, 520, zelcontrol::IProgressCtrlEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateSliderCtrl, 521, zelcontrol::ISliderCtrlEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateScrollBar, 524, zelcontrol::IScrollBarEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateSpinButton, 509, zelcontrol::ISpinButtonEx)

using pal::BOOL;
using pal::RECT;
using pal::UINT;

// --- progress bar ---

CProgressCtrlEx::~CProgressCtrlEx() {
    // The window is destroyed while this part of the object still exists. Left to a base
    // destructor, messages sent during destruction would no longer reach the overrides of this
    // class.
    if (IsWindow()) DestroyWindow();
}

void CProgressCtrlEx::SetPos(int pos) {
    pal::CProgressCtrl::SetPos(pos);
    // No erase is requested, because OnPaint covers the whole client area.
    if (IsWindow()) Invalidate(pal::FALSE);
}

// Draws frame, empty track and filled part from the current range and position. With a client 106
// wide the bar runs from 3 to 103; range 0 to 100 and position 50 give a length of 50 and an end
// at 53, so the seventh filled block starts at 51 and is only 2 pixels wide.
void CProgressCtrlEx::PaintBar(pal::CDC* dc) {
    RECT client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, 0xFFFFFF);
    zelcontrol::DrawFrameRect(dc, 0x9E9E9E, client);
    const RECT bar{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3};
    // An opaque text output with an empty string fills the rectangle with the background colour,
    // which is put back afterwards so the caller's DC is unchanged.
    auto block = [dc](int left, int right, int top, int bottom, pal::COLORREF color) {
        const RECT rc{left, top, right, bottom};
        const pal::COLORREF old = dc->SetBkColor(color);
        dc->ExtTextOut(left, top, pal::ETO_OPAQUE, &rc, "");
        dc->SetBkColor(old);
    };
    // Blocks of 6 pixels with gaps of 2; the last one is cut at the bar's edge.
    for (int x = bar.left; x < bar.right; x += 8)
        block(x, std::min(x + 6, bar.right), bar.top, bar.bottom, 0xDFF4E4);
    // A disabled bar shows the pale track only, whatever its position.
    if (!IsWindowEnabled()) return;
    int low = 0, high = 0;
    GetRange(low, high);
    const int pos = GetPos();
    const int width = bar.right - bar.left;
    // In floating point from the first subtraction: a range such as -2e9 .. 2e9 spans more than
    // a whole number holds. Past either end of the bar the blocks stop anyway.
    const double from_low = static_cast<double>(pos) - low, span = static_cast<double>(high) - low;
    // An empty range would divide by zero. Here it shows nothing at or below the limit and a full
    // bar for any position above it, as one unit already fills the width.
    const double filled = span == 0 ? width * from_low : width * from_low / span;
    // Clamping comes before the conversion, since a double outside the range of int must not be
    // converted. The lower limit of -1 puts the end left of the bar, so a position below the range
    // draws no block.
    const int length = static_cast<int>(std::clamp(filled, -1.0, static_cast<double>(width)));
    const int end = bar.left + length;
    const pal::COLORREF bands[4] = {0x1BA744, 0x44C85E, 0x70DD8B, 0x7BE492};
    for (int x = bar.left; x < end && x < bar.right; x += 8) {
        const int right = std::min({x + 6, end, static_cast<int>(bar.right)});
        // Each band is one pixel smaller at top and bottom than the one before and is painted over
        // it. The first three colours stay visible as single lines along both edges, the fourth
        // fills the middle.
        for (int b = 0; b < 4; ++b)
            block(x, right, bar.top + b, bar.bottom - b, bands[b]);
    }
}

// Paints into a bitmap first and copies it in one step, so the layers of PaintBar never show on
// screen.
void CProgressCtrlEx::OnPaint() {
    pal::CPaintDC paint(this);
    RECT client;
    GetClientRect(&client);
    pal::CDC memory;
    memory.CreateCompatibleDC(&paint);
    pal::CBitmap bitmap;
    // Made compatible with the paint DC, because a new memory DC holds a monochrome bitmap and
    // would lose the colours. The minimum of 1 keeps creation valid for an empty client area.
    bitmap.CreateCompatibleBitmap(&paint, std::max(1, static_cast<int>(client.right)),
                                  std::max(1, static_cast<int>(client.bottom)));
    pal::CBitmap* old = memory.SelectObject(&bitmap);
    PaintBar(&memory);
    paint.BitBlt(0, 0, client.right, client.bottom, &memory, 0, 0, pal::SRCCOPY);
    // The bitmap has to leave the DC before its destructor runs, as GDI does not delete a selected
    // bitmap.
    memory.SelectObject(old);
}

// --- scroll bar control ---

CScrollBarEx::~CScrollBarEx() {
    if (IsWindow()) DestroyWindow();
}

// Pushes the stored range and page to the child bar and puts the position back to 0. A caller
// therefore sets minimum, maximum and page first and the value last. Before the window exists the
// members simply wait for OnCreate.
void CScrollBarEx::ApplyScrollInfo() {
    if (!m_bar.IsWindow()) return;
    pal::SCROLLINFO si;
    // The last flag disables a bar whose page covers the whole range instead of hiding it.
    si.fMask = pal::SIF_RANGE | pal::SIF_PAGE | pal::SIF_POS | pal::SIF_DISABLENOSCROLL;
    si.nMin = m_nMin;
    si.nMax = m_nMax;
    si.nPage = static_cast<UINT>(m_nPage);
    si.nPos = 0;
    m_bar.SetScrollInfo(&si, pal::TRUE);
}

void CScrollBarEx::SetMaximum(int value) {
    m_nMax = value;
    ApplyScrollInfo();
}
void CScrollBarEx::SetMinimum(int value) {
    m_nMin = value;
    ApplyScrollInfo();
}
void CScrollBarEx::SetPage(int value) {
    m_nPage = value;
    ApplyScrollInfo();
}
void CScrollBarEx::SetValue(int value) {
    // The position lives in the child bar alone: a value set before creation is dropped, and
    // GetValue returns 0 until then. No event is sent from here.
    if (m_bar.IsWindow()) m_bar.SetScrollPos(value, pal::TRUE);
}
int CScrollBarEx::GetValue() {
    return m_bar.IsWindow() ? m_bar.GetScrollPos() : 0;
}

pal::LRESULT CScrollBarEx::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

// Creates the child bar with the orientation stored so far, then gives it the range and page set
// before creation. Returning -1 makes the window creation fail as a whole.
int CScrollBarEx::OnCreate(pal::LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    // Lets the keyboard navigation of a dialog step into the child bar.
    ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
    RECT client;
    GetClientRect(&client);
    if (!m_bar.Create(
            pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN | m_dwOrientation,
            client, this, 100)) {
        return -1;
    }
    ApplyScrollInfo();
    return 0;
}

void CScrollBarEx::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (m_bar.IsWindow()) m_bar.MoveWindow(0, 0, cx, cy);
}

pal::LRESULT CScrollBarEx::WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    const pal::LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    // A scroll bar control reports to its parent with its own handle in lParam, which tells this
    // bar's messages from others.
    if ((message == pal::WM_VSCROLL || message == pal::WM_HSCROLL) && m_bar.IsWindow() &&
        static_cast<pal::HWND>(lParam) == m_bar.m_hWnd) {
        const int p = m_bar.GetScrollPos();
        const int next = zelcontrol::NextScrollPos(wParam, p, m_nPage, m_nMax);
        // Messages that leave the position as it is, such as a step at the end of the range or the
        // end of a drag, raise no event.
        if (next != p) {
            // Windows does not move the thumb for these messages by itself. The new position is
            // stored before the event goes out, so a parent calling GetValue in its handler reads
            // the new value.
            m_bar.SetScrollPos(next, pal::TRUE);
            SendCtrlEvent(zelcontrol::MakeEventWParam(GetDlgCtrlID(), zelcontrol::CE_SCROLLCHANGED),
                          static_cast<pal::LPARAM>(m_hWnd));
        }
    }
    return result;
}

// --- slider ---

CSliderCtrlEx::CSliderCtrlEx() : m_crBack(RgbMakePimColor(zelGetColor2(1, 0))) {
    m_brush.CreateSolidBrush(PimColorGetColor(m_crBack, 0.0f, 0.0f));
}

CSliderCtrlEx::~CSliderCtrlEx() {
    if (IsWindow()) DestroyWindow();
}

// Makes the window one pixel wider and then restores it, for example 120 to 121 to 120, so the
// size change has the slider draw itself again. The flags make the zero position and the null
// window order count for nothing.
void CSliderCtrlEx::Nudge() {
    RECT rc;
    GetWindowRect(&rc);
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    SetWindowPos(nullptr, 0, 0, cx + 1, cy, pal::SWP_NOMOVE | pal::SWP_NOZORDER);
    SetWindowPos(nullptr, 0, 0, cx, cy, pal::SWP_NOMOVE | pal::SWP_NOZORDER);
}

void CSliderCtrlEx::SetBackColor(PimColor color) {
    m_crBack = color;
    if (IsWindow()) Nudge();
}

// Answers the colour request that the parent reflects back to the slider. The brush is rebuilt at
// each request, which is why SetBackColor only has to store the colour and provoke a redraw.
BOOL CSliderCtrlEx::OnChildNotify(UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                  pal::LRESULT* result) {
    if (message == pal::WM_CTLCOLORSTATIC) {
        m_brush.DeleteObject();
        m_brush.CreateSolidBrush(PimColorGetColor(m_crBack, 0.0f, 0.0f));
        if (pal::CDC* dc = pal::CDC::FromHandle(reinterpret_cast<pal::HDC>(wParam)))
            dc->SetBkMode(pal::TRANSPARENT);
        // The system uses the brush after this function has returned, so it stays a member and is
        // deleted only at the next request.
        if (result) *result = reinterpret_cast<pal::LRESULT>(static_cast<pal::HBRUSH>(m_brush.m_hObject));
        return pal::TRUE;
    }
    return pal::CSliderCtrl::OnChildNotify(message, wParam, lParam, result);
}

pal::LRESULT CSliderCtrlEx::WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    const pal::LRESULT result = pal::CSliderCtrl::WindowProc(message, wParam, lParam);
    if (message == pal::WM_SYSCOLORCHANGE && IsWindow()) Nudge();
    return result;
}

// --- spin button ---

CSpinButtonEx::CSpinButtonEx()
    : m_crFace(RgbMakePimColor(zelGetColor2(17, 0))), m_crArrow(zelGetColor2(22, 0)) {}

CSpinButtonEx::~CSpinButtonEx() {
    if (IsWindow()) DestroyWindow();
}

void CSpinButtonEx::Redraw() {
    // Paints before returning, so a pressed or hot face shows at once.
    if (IsWindow()) RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CSpinButtonEx::SetFaceColor(PimColor color) {
    m_crFace = color;
    Redraw();
}
void CSpinButtonEx::SetArrowColor(pal::COLORREF color) {
    m_crArrow = color;
    Redraw();
}
void CSpinButtonEx::SetColorSet(int colorset) {
    m_nColorSet = colorset;
    if (IsWindow()) Invalidate(pal::TRUE);
}
void CSpinButtonEx::SetVertical(int vertical) {
    m_bVertical = vertical;
    Redraw();
}

// Splits the client area for hit testing. Right and bottom edges are exclusive, so the middle line
// belongs to the second half: a height of 21 gives rows 0 to 9 and 10 to 20, and no point hits
// both.
void CSpinButtonEx::Halves(RECT* first, RECT* second) const {
    RECT rc;
    GetClientRect(&rc);
    *first = *second = rc;
    if (m_bVertical) {
        const int mid = (rc.top + rc.bottom) / 2;
        first->bottom = mid;
        second->top = mid;
    } else {
        const int mid = (rc.left + rc.right) / 2;
        first->right = mid;
        second->left = mid;
    }
}

// Works out the hot half from client coordinates. Moves and button releases come through here too,
// so the hot flags follow the pointer from one half to the other.
void CSpinButtonEx::OnMouseEnter(int x, int y) {
    RECT a, b;
    Halves(&a, &b);
    auto in = [x, y](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    m_bHotFirst = in(a) ? 1 : 0;
    m_bHotSecond = in(b) ? 1 : 0;
    Redraw();
}

void CSpinButtonEx::OnMouseLeave() {
    // The pressed flags go as well, so a button left while held down is drawn raised.
    m_bPressedFirst = m_bPressedSecond = m_bHotFirst = m_bHotSecond = 0;
    Redraw();
}

void CSpinButtonEx::OnLButtonDown(UINT flags, pal::CPoint point) {
    RECT a, b;
    Halves(&a, &b);
    auto in = [&point](const RECT& r) {
        return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
    };
    m_bPressedFirst = in(a) ? 1 : 0;
    m_bPressedSecond = in(b) ? 1 : 0;
    if (m_bTraceClicks) zelmng_ContorlTrace(m_hWnd, m_bPressedFirst ? 228 : 229, GetDlgCtrlID(), "", 0);
    // The pressed face is on screen before the base class handles the click.
    Redraw();
    CTrackCtrl<pal::CSpinButtonCtrl>::OnLButtonDown(flags, point);
}

void CSpinButtonEx::OnLButtonUp(UINT flags, pal::CPoint point) {
    // Cleared before OnMouseEnter, whose redraw then shows the released and hot state in one go.
    m_bPressedFirst = m_bPressedSecond = 0;
    OnMouseEnter(point.x, point.y);
    CTrackCtrl<pal::CSpinButtonCtrl>::OnLButtonUp(flags, point);
}

void CSpinButtonEx::OnMouseMove(UINT flags, pal::CPoint point) {
    OnMouseEnter(point.x, point.y);
    CTrackCtrl<pal::CSpinButtonCtrl>::OnMouseMove(flags, point);
}

void CSpinButtonEx::OnPaint() {
    const int theme = mcfg_GetColorTheme();
    // A changed theme replaces both colours, including those set by a caller, unless they are to
    // be kept. While they are kept the stored theme is not updated, so clearing the flag later
    // loads the theme colours at the next paint if the theme differs.
    if (theme != m_nTheme && !m_bKeepColors) {
        m_nTheme = theme;
        m_crFace = RgbMakePimColor(zelGetColor2(17, m_nColorSet));
        m_crArrow = zelGetColor2(22, m_nColorSet);
    }
    pal::CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    if (m_bVertical) {
        const int half = (b - t) / 2;
        const int m = b - half;
        const RECT upper{l, t, r, m};
        // Starts one pixel above the end of the upper face, so both share a border line. A height
        // of 21 gives the upper face rows 0 to 10 and the lower one rows 10 to 20.
        const RECT lower{l, m - 1, r, b};
        const int style = m_bRounded ? 0 : 0x2000;
        // At most one half leaves the normal state 1 while enabled: pressed (4) wins over hot (2),
        // and disabled (8) overrides everything for both.
        int su = 1, sl = 1;
        if (!IsWindowEnabled()) {
            su = sl = 8;
        } else if (m_bPressedFirst) {
            su = 4;
        } else if (m_bPressedSecond) {
            sl = 4;
        } else if (m_bHotFirst) {
            su = 2;
        } else if (m_bHotSecond) {
            sl = 2;
        }
        const pal::COLORREF face = PimColorGetColor(m_crFace, 0.0f, 0.0f);
        GetIDrawHelper()->DrawButtonFace(&dc, upper, face, su, style, m_nColorSet, pal::FALSE);
        GetIDrawHelper()->DrawButtonFace(&dc, lower, face, sl, style, m_nColorSet, pal::FALSE);
        const int cx = l + (r - l) / 2;
        const int y0 = t + (m - t) / 2 - 2;
        const int y1 = (m - 1) + (b - (m - 1)) / 2 + 1;
        // Rows of 1, 3, 5 and 7 pixels form each arrow, the upper growing downwards from its tip
        // and the lower growing upwards. At a height of 21 the tips lie at 3 and 16.
        for (int row = 0; row < 4; ++row) {
            for (int x = cx - row; x <= cx + row; ++x) {
                dc.SetPixel(x, y0 + row, m_crArrow);
                dc.SetPixel(x, y1 - row, m_crArrow);
            }
        }
    } else {
        const int mx = r - (r - l) / 2;
        const int cy = t + (b - t) / 2;
        const int cxl = l + (mx - l) / 2;
        const int cxr = mx + (r - mx) / 2;
        // Two smaller arrows of three rows stand side by side, the left pointing up and the right
        // down. A width of 40 centres them at 10 and 30.
        for (int row = 0; row < 3; ++row) {
            for (int x = cxl - row; x <= cxl + row; ++x)
                dc.SetPixel(x, cy - 2 + row, m_crArrow);
            for (int x = cxr - row; x <= cxr + row; ++x)
                dc.SetPixel(x, cy + 1 - row, m_crArrow);
        }
    }
}
