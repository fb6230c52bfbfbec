// The candle scroll bar: the container control, its embedded bar's drawing and the candle.

#include "candle.h"

#include <algorithm>
#include <cmath>

#include "scroll_parts.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"
#include "zeldrawing/draw.h"

// Implements a scroll bar that can show a price candle in its track. CCandleScroll is a container
// filled by one child, CXeScrollBar, which reads colours, flags and prices back from it when
// painting. Setters for range and page go through ApplyScrollInfo, those for looks and prices
// through Redraw, and values set before the window exists are kept in members until the bar is
// created or painted. When the user scrolls, the bar's message arrives in the container's
// WindowProc, which works out the new position, sets it and sends the parent an event.
ZELCONTROL_DEFINE_CLASS(CCandleScroll)
ZELCONTROL_DEFINE_CREATOR(zelCreateCandleScroll, 541, zelcontrol::ICandleScroll)

using pal::COLORREF;
using pal::CRect;
using pal::LPARAM;
using pal::LRESULT;
using pal::UINT;
using pal::WPARAM;

namespace {

constexpr UINT kBarId = 100;
// A COLORREF keeps red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

// The product is formed as a double, so it cannot overflow an int, and halves round away from
// zero: 5 * 230 / 20 = 57.5 gives 58. A zero divisor gives -1.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

}  // namespace

// --- the embedded bar ---

void CXeScrollBar::SetOwner(CCandleScroll* owner) {
    m_pCandle = owner;
    m_pOwner = owner;
}

bool CXeScrollBar::HasShortcutMenu() const {
    return m_pCandle != nullptr && m_pCandle->m_bContextMenu != 0;
}

void CXeScrollBar::DrawArrow(pal::CDC* dc, int part, CRect r, bool active, int state, COLORREF face,
                             COLORREF line, COLORREF button) {
    // active concerns the whole bar, not this arrow: while the pointer is on any part or one is
    // pressed, both arrows get a button face. state indexes kFaceState and must be 0 to 3.
    if (active) {
        static constexpr int kFaceState[4] = {1, 2, 4, 8};  // normal, hot, pressed, disabled
        GetIDrawHelper()->DrawButtonFace(dc, r, button, kFaceState[state], 0xF, 0, pal::FALSE);
    } else {
        dc->FillSolidRect(&r, face);
    }
    // Painting the four corner pixels in the face colour makes the button look rounded.
    dc->SetPixel(r.left, r.top, face);
    dc->SetPixel(r.right - 1, r.top, face);
    dc->SetPixel(r.left, r.bottom - 1, face);
    dc->SetPixel(r.right - 1, r.bottom - 1, face);
    const int xc = r.left + r.Width() / 2;
    const int yc = r.top + r.Height() / 2;
    // Rows of 1, 3 and 5 pixels: pointing up for the first arrow, down for the second.
    const int rows[3] = {part == kArrow1 ? yc - 2 : yc + 1, part == kArrow1 ? yc - 1 : yc,
                         part == kArrow1 ? yc : yc - 1};
    // Row i starts i pixels left of the centre and is 2 * i + 1 wide. For the first arrow with xc
    // 10 this gives x 10, 9 to 11 and 8 to 12 on three rows going down.
    for (int i = 0; i < 3; ++i)
        dc->FillSolidRect(xc - i, rows[i], 2 * i + 1, 1, line);
}

void CXeScrollBar::DrawScrollBar(pal::CDC* dc) {
    if (m_pCandle == nullptr || !m_pCandle->IsWindow()) return;
    // The stored colours are resolved afresh in each paint and not cached as plain RGB values.
    const COLORREF back = PimColorGetColor(m_pCandle->m_crBack, 0, 0);
    const COLORREF button = PimColorGetColor(m_pCandle->m_crButton, 0, 0);
    const bool enabled = IsBarEnabled();
    const COLORREF face = enabled ? back : zelGetColor2(1, 0);
    const COLORREF line = enabled ? PimColorGetColor(m_pCandle->m_crFore, 0, 0) : zelGetColor2(14, 0);
    CRect client;
    GetClientRect(&client);
    // Only the first paint fills the whole client area; later ones repaint part by part.
    if (m_bFirstPaint) {
        m_bFirstPaint = false;
        dc->FillSolidRect(&client, face);
    }
    zelcontrol::CzelControlDraw* painter = zelcontrol::GetControlDraw();
    if (m_pCandle->m_bBorder) {
        CRect border = client;
        painter->DrawBorder(dc, zelcontrol::CBS_THINCOLOR, &border, line);
    }
    const bool active = HotPart() != kNone || PressedPart() != kNone;
    const bool horizontal = IsHorizontal();
    // The thumb comes last because it lies over the page areas, whose fills would otherwise cover
    // it and the candle.
    for (int part : {kArrow1, kArrow2, kPageUp, kPageDown, kThumb}) {
        CRect r = PartRect(part);
        // Disabled wins over pressed, and pressed over hot. The result is 3, 2, 1 or, for a part
        // at rest, 0.
        const int state = !enabled ? 3 : PressedPart() == part ? 2 : HotPart() == part ? 1 : 0;
        // Two pixels in across the bar; the arrows also give up their ends.
        if (horizontal)
            r.DeflateRect(0, 2);
        else
            r.DeflateRect(2, 0);
        if (part == kArrow1) {
            if (horizontal)
                r.left += 2, r.right -= 1;
            else
                r.top += 2, r.bottom -= 1;
        } else if (part == kArrow2) {
            if (horizontal)
                r.left += 1, r.right -= 2;
            else
                r.top += 1, r.bottom -= 2;
        }
        if (r.IsRectEmpty() && part != kThumb) continue;
        if (part == kArrow1 || part == kArrow2) {
            DrawArrow(dc, part, r, active, state, face, line, button);
        } else if (part == kPageUp || part == kPageDown) {
            dc->FillSolidRect(&r, state == 2 ? 0xCDCDCD : face);
        } else {
            if (r.IsRectEmpty()) continue;
            dc->FillSolidRect(&r, face);
            // The candle spans the whole track, not just the thumb. It has to be drawn after the
            // page areas and the thumb's face, which would paint over it, and before the frame,
            // which stays visible on top. A horizontal bar shows none.
            if (m_pCandle->m_bCandle && !horizontal) m_pCandle->DrawCandle(dc, TrackRect());
            CRect frame = r;
            painter->DrawFourColorFrame(dc, &frame, face, line, line, line, line);
            // A hot or pressed thumb gets an inner edge, yellow at the top and left and orange at
            // the bottom and right.
            if (state == 1 || state == 2) {
                CRect in = r;
                in.DeflateRect(1, 1);
                DrawLine(dc, in.left, in.top, in.right - 1, in.top, 0x00F0FF, 1);
                DrawLine(dc, in.left, in.top, in.left, in.bottom - 1, 0x00F0FF, 1);
                DrawLine(dc, in.left, in.bottom - 1, in.right - 1, in.bottom - 1, 0x00A0FF, 1);
                DrawLine(dc, in.right - 1, in.top, in.right - 1, in.bottom - 1, 0x00A0FF, 1);
            }
        }
        CRect ring = r;
        ring.InflateRect(1, 1);
        painter->DrawBorder(dc, zelcontrol::CBS_THINCOLOR, &ring, back);
    }
}

// --- the control ---

CCandleScroll::CCandleScroll()
    : m_crBack(zelGetColor2(19, 0)),
      m_crButton(ColorsetMakePimColor(10, 0, 0)),
      m_crFore(RgbGetColor(PimColorGetColor(m_crButton, 0, 0), -0.4f, -0.2f, 0)) {}

CCandleScroll::~CCandleScroll() {
    if (IsWindow()) DestroyWindow();
}

// The repaint is done before this returns, not left for the next paint message. The bar is redrawn
// by its own call, and before the window exists the call does nothing, so setters can be used
// early.
void CCandleScroll::Redraw() {
    if (!IsWindow()) return;
    RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
    if (m_bar.IsWindow())
        m_bar.RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_UPDATENOW);
}

void CCandleScroll::ApplyScrollInfo() {
    if (!m_bar.IsWindow()) return;
    pal::SCROLLINFO si;
    si.fMask = pal::SIF_ALL;
    si.nMin = m_nMin;
    si.nMax = m_nMax;
    si.nPage = static_cast<UINT>(m_nPage);
    // SIF_ALL also sets the position, so the current one is read back first; otherwise changing
    // the range or page would move the bar.
    si.nPos = m_bar.GetScrollPos();
    m_bar.SetScrollInfo(&si, pal::TRUE);
}

// The bar gets its direction style from this value in OnCreate, so set it before the window is
// created.
void CCandleScroll::SetVertical(int vertical) {
    m_bVertical = vertical;
    Redraw();
}
void CCandleScroll::SetRangeMax(int value) {
    m_nMax = value;
    ApplyScrollInfo();
}
void CCandleScroll::SetRangeMin(int value) {
    m_nMin = value;
    ApplyScrollInfo();
}
void CCandleScroll::SetPageSize(int value) {
    m_nPage = value;
    ApplyScrollInfo();
}
// Moves the bar without sending the parent an event; that is done only for scrolling that reaches
// WindowProc. Before the bar exists the position is dropped, and GetPos answers 0.
void CCandleScroll::SetPos(int pos) {
    if (m_bar.IsWindow()) m_bar.SetScrollPos(pos, pal::TRUE);
}
int CCandleScroll::GetPos() {
    return m_bar.IsWindow() ? m_bar.GetScrollPos() : 0;
}
void CCandleScroll::SetCandleVisible(int visible) {
    m_bCandle = visible;
    Redraw();
}
void CCandleScroll::SetPriceScale(double base, double top, double bottom) {
    m_dBase = base, m_dTop = top, m_dBottom = bottom;
    Redraw();
}
// A zero open, high or low stands for a missing price and takes the current one. With only a
// current price of 105, all four become 105 and the candle is a flat line.
void CCandleScroll::SetCandle(double open, double high, double low, double current) {
    m_dCurrent = current;
    m_dOpen = open == 0 ? current : open;
    m_dHigh = high == 0 ? current : high;
    m_dLow = low == 0 ? current : low;
    Redraw();
}
void CCandleScroll::SetBackColor(PimColor color) {
    m_crBack = color;
    Redraw();
}
void CCandleScroll::SetForeColor(PimColor color) {
    m_crFore = color;
    Redraw();
}
void CCandleScroll::SetShowBorder(int show) {
    m_bBorder = show;
    Redraw();
}
void CCandleScroll::SetOptionFlag(int flag) {
    m_bOption = flag;
    Redraw();
}
void CCandleScroll::ForwardMouseWheel(WPARAM wParam, LPARAM lParam) {
    if (m_bar.IsWindow()) m_bar.SendMessage(pal::WM_MOUSEWHEEL, wParam, lParam);
}

LRESULT CCandleScroll::SendCtrlEvent(WPARAM wParam, LPARAM lParam) {
    return zelcontrol::SendToParent(this, zelcontrol::WM_ZELCTRL_EVENT, wParam, lParam);
}

COLORREF CCandleScroll::CandleColor() const {
    // Prices are compared in whole units: an open of 100.2 and a current price of 100.9 count as
    // equal. The base price then decides, red if it is below the current price and blue if it is
    // equal or above.
    const double open = std::trunc(m_dOpen), current = std::trunc(m_dCurrent);
    if (current > open) return kRed;
    if (current < open) return kBlue;
    return std::trunc(m_dBase) < current ? kRed : kBlue;
}

// Gives the height in pixels above the bottom of the scale, rounded. For a scale of 100 to 200 and
// a height of 95, price 150 gives 47.5 + 0.5 = 48. An empty span gives 0 and avoids the division.
// Prices off the scale give results below 0 or above height, which DrawCandle has to limit.
int CCandleScroll::PriceOffset(double price, int height) const {
    const double span = std::trunc(m_dTop) - std::trunc(m_dBottom);
    if (span == 0) return 0;
    return static_cast<int>(std::trunc((std::trunc(price) - std::trunc(m_dBottom)) * height / span + 0.5));
}

void CCandleScroll::DrawCandle(pal::CDC* dc, const CRect& track) const {
    // Nothing is drawn until SetPriceScale has given at least one value other than zero.
    if (m_dBase == 0 && m_dTop == 0 && m_dBottom == 0) return;
    const int h = track.Height() - 5;
    const int w = track.Width() - 7;
    const COLORREF color = CandleColor();
    const int xc = track.left + track.Width() / 2;
    auto limit = [&](int y) {
        return std::clamp(y, static_cast<int>(track.top), static_cast<int>(track.bottom));
    };
    // The wick, from the high to the low, at least one pixel high.
    int top = limit(track.bottom - PriceOffset(m_dHigh, h));
    int bottom = limit(track.bottom - PriceOffset(m_dLow, h));
    if (bottom <= top) bottom = top + 1;
    // When the one-pixel minimum would fall below the track, the line moves up instead: with the
    // bottom at 100, 100 to 101 becomes 99 to 100.
    if (bottom > track.bottom) top = (bottom = track.bottom) - 1;
    dc->FillSolidRect(xc - 1, top, 3, bottom - top, color);
    // The body between the open and the current price, shaded from left to right.
    const int y_open = track.bottom - PriceOffset(m_dOpen, h);
    const int y_current = track.bottom - PriceOffset(m_dCurrent, h);
    // y grows downwards, so the higher price has the smaller y. Taking min and max makes the body
    // come out right whether the price rose or fell.
    top = limit(std::min(y_open, y_current));
    bottom = limit(std::max(y_open, y_current));
    if (bottom <= top) bottom = top + 1;
    if (bottom > track.bottom) top = (bottom = track.bottom) - 1;
    const int left = xc - w / 2;
    // Rounding down to an even width keeps the body centred on xc: w 13 gives 12 columns starting
    // at xc - 6. A track too narrow for a body gives 0, which skips both the loop and the frame.
    const int n = std::max(0, w / 2 * 2);
    for (int i = 0; i < n; ++i) {
        // k grows from 0 towards 230, so the body goes from white at the left to nearly full
        // colour at the right. With 12 columns the last has k 211.
        const int k = MulDiv(i, 230, n);
        const COLORREF shade =
            color == kBlue ? pal::RGB(255 - k, 255 - k, 255) : pal::RGB(255, 255 - k, 255 - k);
        dc->FillSolidRect(left + i, top, 1, bottom - top, shade);
    }
    if (n > 0) zelcontrol::DrawFrameRect(dc, color, CRect(left, top, left + n, bottom));
}

int CCandleScroll::OnCreate(pal::LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    // This style lets a dialog's keyboard navigation reach the bar inside the container.
    ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
    CRect client;
    GetClientRect(&client);
    // The bar needs its owner before it is created, since it draws nothing without one and
    // creation may already send it messages.
    m_bar.SetOwner(this);
    const pal::DWORD style = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN |
                             (m_bVertical ? pal::SBS_VERT : pal::SBS_HORZ);
    if (!m_bar.Create(style, client, this, kBarId)) return -1;
    // This has to follow the creation of the bar, because ApplyScrollInfo does nothing before it.
    // It hands over the range and page size set until now.
    ApplyScrollInfo();
    return 0;
}

void CCandleScroll::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (m_bar.IsWindow()) m_bar.MoveWindow(0, 0, cx, cy);
}

LRESULT CCandleScroll::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    // Only scroll messages whose sender is the embedded bar are handled; the handle in lParam
    // tells them apart.
    if ((message == pal::WM_VSCROLL || message == pal::WM_HSCROLL) && m_bar.IsWindow() &&
        static_cast<pal::HWND>(lParam) == m_bar.m_hWnd) {
        const int current = m_bar.GetScrollPos();
        const int next = zelcontrol::NextScrollPos(wParam, current, m_nPage, m_nMax);
        // A step that leaves the position unchanged, such as one at the end of the range, sends no
        // event. Otherwise the bar is moved first, so a parent that calls GetPos from its handler
        // reads the new position.
        if (next != current) {
            m_bar.SetScrollPos(next, pal::TRUE);
            SendCtrlEvent(static_cast<WPARAM>(GetDlgCtrlID()) | (110u << 16), static_cast<LPARAM>(m_hWnd));
        }
    }
    return result;
}
