// The owner-drawn scroll bar base: layout, hit test, mouse, keys, timers, scroll bar messages and
// the shortcut menu.

#include "ownerscroll.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "pal/controls/menu.h"
#include "pal/dc.h"
#include "zelLang/zelLang.h"

using pal::BOOL;
using pal::CPoint;
using pal::CRect;
using pal::LPARAM;
using pal::LRESULT;
using pal::UINT;
using pal::WPARAM;

namespace {

// The first delay runs once after a press, the repeat timer then takes over while the button is
// held, and the blink timer runs while the bar has the focus.
constexpr UINT kTimerFirstDelay = 1001;
constexpr UINT kTimerRepeat = 1002;
constexpr UINT kTimerBlink = 1003;
constexpr LRESULT kDlgcWantTab = 0x0002;
constexpr LRESULT kDlgcWantMessage = 0x0004;
constexpr LRESULT kDlgcStatic = 0x0100;
constexpr const char* kClassName = "XeScrollBarWndClass";

}  // namespace

CXeScrollBarBase::~CXeScrollBarBase() {
    // At this point the derived part of the object is already gone, so messages sent while the
    // window is destroyed reach this class's own versions of the virtual methods.
    if (IsWindow()) DestroyWindow();
}

// Rounds to the nearest whole number, with halves going towards zero and both signs treated alike:
// 2.5 gives 2, 2.6 gives 3 and -2.6 gives -3. The result has to fit an int.
int CXeScrollBarBase::Nearest(double value) {
    const double magnitude = std::fabs(value);
    double whole = std::floor(magnitude);
    if (magnitude - whole > 0.5) whole += 1.0;
    const int result = static_cast<int>(whole);
    return value < 0 ? -result : result;
}

BOOL CXeScrollBarBase::Create(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, UINT id) {
    // The static initialiser registers the window class once, at the first bar created, and later
    // bars share it.
    static const bool registered = [] {
        pal::WNDCLASS wc;
        wc.style = pal::CS_HREDRAW | pal::CS_VREDRAW;
        wc.hCursor = pal::LoadCursor(nullptr, pal::IDC_ARROW);
        wc.lpszClassName = kClassName;
        pal::RegisterClass(&wc);
        return true;
    }();
    (void)registered;
    // Orientation, enabled state and parent are set before the window is created, because messages
    // sent during creation, such as WM_SIZE, already run Layout, which reads them.
    m_bHorizontal = (style & pal::SBS_VERT) == 0;
    m_bEnabled = (style & pal::WS_DISABLED) == 0;
    m_pParent = parent;
    const BOOL created = pal::CWnd::CreateEx(0, kClassName, nullptr, style | pal::WS_CHILD, rect, parent, id);
    if (created) Layout();
    return created;
}

// The base draws nothing; a derived bar paints from the rectangles and states kept here.
void CXeScrollBarBase::DrawScrollBar(pal::CDC*) {}

// The highest position is the one at which the last page just reaches the maximum: with a maximum
// of 100 and a page of 10 it is 91. Without a page it is the maximum itself.
void CXeScrollBarBase::RecalcHighest() {
    // In 64 bits: within a page of INT_MIN, or with a page above INT_MAX, the int sum overflows.
    const long long highest =
        m_nPage == 0 ? m_nMax : static_cast<long long>(m_nMax) - static_cast<long long>(m_nPage) + 1;
    m_nHighest = static_cast<int>(std::clamp<long long>(highest, INT_MIN, INT_MAX));
}

void CXeScrollBarBase::LimitPosition() {
    // A page as large as the range or larger can put the highest position at or below the minimum.
    // The inner max keeps the upper bound from falling under the lower one, which std::clamp
    // requires.
    m_nPos = std::clamp(m_nPos, m_nMin, std::max(m_nMin, m_nHighest));
}

void CXeScrollBarBase::ReEnable() {
    // Undoes just the disabling that SBM_SETSCROLLINFO did for want of anything to scroll. A bar
    // disabled in another way stays disabled when its position or range is set.
    if (m_bDisabledNoScroll && !IsWindowEnabled()) {
        m_bDisabledNoScroll = false;
        EnableWindow(pal::TRUE);
    }
}

// Turns range, page and position into rectangles. A horizontal bar of 200 by 20 with range 0 to
// 99, page 50 and position 30 has arrows of 20, a track of 160 and 1.6 pixels per unit. The thumb
// starts 48 into the track and is 80 long (if kMinThumb is no larger), so it spans 68 to 148, with
// the page areas at 20 to 68 and 148 to 180.
void CXeScrollBarBase::Layout() {
    GetClientRect(&m_rcBar);
    m_rcThumb.SetRectEmpty();
    const int length = m_bHorizontal ? m_rcBar.Width() : m_rcBar.Height();
    const int thick = m_bHorizontal ? m_rcBar.Height() : m_rcBar.Width();
    int arrow = m_nArrowOverride > 0 ? m_nArrowOverride : thick;
    // A bar too short for two full arrows gives each half of its length: at 30 long and 20 thick
    // the arrows are 15 each and no track remains.
    if (length < 2 * arrow) arrow = length / 2;
    const int track = length - 2 * arrow;
    // Rectangles along the bar from `a` to `b`, over the full thickness.
    auto along = [&](int a, int b) { return m_bHorizontal ? CRect(a, 0, b, thick) : CRect(0, a, thick, b); };
    m_rcArrow1 = along(0, arrow);
    m_rcArrow2 = along(length - arrow, length);
    m_rcTrack = along(arrow + 1, length - arrow - 1);
    const long long range = std::llabs(static_cast<long long>(m_nMax) - m_nMin) + 1;
    m_dPixelsPerUnit = 0.0;
    // Without a thumb the first page area covers the whole track and the second is empty. The
    // scale stays 0, which tells MouseMove and ScrollHere that no position can be worked out.
    if (range == 0 || track <= kMinThumb || !m_bEnabled) {
        m_rcPageUp = along(arrow, length - arrow);
        m_rcPageDown = along(length - arrow, length - arrow);
        return;
    }
    m_dPixelsPerUnit = static_cast<double>(track) / static_cast<double>(range);
    // The distance from the minimum in floating point: a range such as -2e9 .. 2e9 spans more
    // than a whole number holds.
    int offset = Nearest((static_cast<double>(m_nPos) - m_nMin) * m_dPixelsPerUnit);
    int size = Nearest(static_cast<double>(m_nPage) * m_dPixelsPerUnit);
    if (size < kMinThumb) {
        // Enlarging the thumb would push its end past the track, so its start moves back in
        // proportion to how far along it is. If the minimum were 16, a thumb of 4 at offset 156 on
        // a track of 160 would move back by 12 / 160 * 156 = 11.7, rounded to 12, and end at 144 +
        // 16 = 160.
        offset -= Nearest(static_cast<double>(kMinThumb - size) / track * offset);
        size = kMinThumb;
    }
    // Rounding may put the thumb a pixel past the track, so its start is held within it. A thumb
    // longer than the track starts at 0 and is cut to the track's length on the next line.
    offset = std::clamp(offset, 0, std::max(0, track - size));
    if (offset + size > track) size = track - offset;
    m_rcThumb = along(arrow + offset, arrow + offset + size);
    m_rcPageUp = along(arrow, arrow + offset);
    m_rcPageDown = along(arrow + offset + size, length - arrow);
}

CRect CXeScrollBarBase::PartRect(int part) const {
    switch (part) {
        case kArrow1:
            return m_rcArrow1;
        case kArrow2:
            return m_rcArrow2;
        case kPageUp:
            return m_rcPageUp;
        case kPageDown:
            return m_rcPageDown;
        case kThumb:
            return m_rcThumb;
        default:
            return {};
    }
}

// PtInRect leaves out the right and bottom edges, so a point on the border of two neighbouring
// parts belongs to just one of them.
int CXeScrollBarBase::HitTest(CPoint point) const {
    if (!m_rcBar.PtInRect(point)) return kNone;
    for (int part : {kThumb, kArrow1, kArrow2, kPageUp, kPageDown}) {
        if (PartRect(part).PtInRect(point)) return part;
    }
    return kNone;
}

// The scroll code a press on the part sends and repeats. The thumb and kNone give -1; callers test
// for zero or more, as SB_LINEUP is itself 0. The horizontal codes for left and right have the
// same values as up and down.
int CXeScrollBarBase::PartCode(int part) const {
    switch (part) {
        case kArrow1:
            return pal::SB_LINEUP;
        case kArrow2:
            return pal::SB_LINEDOWN;
        case kPageUp:
            return pal::SB_PAGEUP;
        case kPageDown:
            return pal::SB_PAGEDOWN;
        default:
            return -1;
    }
}

// The message has room for just 16 bits of the position: 70000 arrives as 4464. The full value of
// a drag is in nTrackPos from SBM_GETSCROLLINFO. The send is synchronous, so the parent may set a
// new position, and so run Layout, before this returns.
void CXeScrollBarBase::Notify(UINT code, int pos) {
    if (m_pParent == nullptr || !m_pParent->IsWindow()) return;
    m_pParent->SendMessage(m_bHorizontal ? pal::WM_HSCROLL : pal::WM_VSCROLL,
                           pal::MAKEWPARAM(static_cast<int>(code), pos & 0xFFFF),
                           static_cast<LPARAM>(m_hWnd));
}

void CXeScrollBarBase::ButtonDown(CPoint point) {
    // The capture brings the button's release here even when the cursor has left the bar, so that
    // the repeat timers are stopped.
    SetCapture();
    SetFocus();
    m_nPressed = HitTest(point);
    const int code = PartCode(m_nPressed);
    if (code >= 0) {
        // An arrow or page area scrolls once at the press; the timer then waits 200 ms before the
        // repeats start.
        Notify(static_cast<UINT>(code));
        m_bEndScrollPending = true;
        SetTimer(kTimerFirstDelay, 200);
    } else if (m_nPressed == kThumb) {
        // Distance from the thumb's start to the cursor. MouseMove subtracts it, so the thumb does
        // not jump to the cursor when a drag begins.
        m_nGrab = Along(point) - (m_bHorizontal ? m_rcThumb.left : m_rcThumb.top);
    }
    Invalidate(pal::FALSE);
}

void CXeScrollBarBase::MouseMove(CPoint point) {
    // The system reports the mouse leaving once for each request, so the request is made again at
    // the first move after WM_MOUSELEAVE has cleared the flag.
    if (!m_bLeaveTracking) {
        pal::TRACKMOUSEEVENT tme;
        tme.dwFlags = pal::TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        m_bLeaveTracking = pal::TrackMouseEvent(&tme) != pal::FALSE;
    }
    const int old_hot = m_nHot;
    m_nHot = HitTest(point);
    bool moved = false;
    // The bar's own position is not changed by a drag: the parent hears the tracked position and
    // decides whether to set it.
    if (m_nPressed == kThumb && m_dPixelsPerUnit > 0) {
        const bool first = !m_bDragging;
        m_bDragging = true;
        const int arrow_end = m_bHorizontal ? m_rcArrow1.right : m_rcArrow1.bottom;
        // The reverse of the calculation in Layout. With a scale of 1.6, arrows of 20 and a grab
        // of 10, a cursor at 84 gives (84 - 10 - 20) / 1.6 = 33.75, so position 34 above a minimum
        // of 0.
        int next = Nearest((Along(point) - m_nGrab - arrow_end) / m_dPixelsPerUnit) + m_nMin;
        next = std::clamp(next, m_nMin, std::max(m_nMin, m_nHighest));
        // The first move of a drag is reported even if the position equals the old tracked one,
        // which may be left from an earlier drag. After that only changes are sent, not every
        // pixel moved.
        if (first || next != m_nTrackPos) {
            m_nTrackPos = next;
            Notify(pal::SB_THUMBTRACK, next);
            m_bEndScrollPending = true;
        }
        // The thumb follows the cursor between the arrows, the page areas follow the thumb.
        const int size = m_bHorizontal ? m_rcThumb.Width() : m_rcThumb.Height();
        const int low = arrow_end;
        const int high = (m_bHorizontal ? m_rcArrow2.left : m_rcArrow2.top) - size;
        const int start = std::clamp(Along(point) - m_nGrab, low, std::max(low, high));
        const int old_start = m_bHorizontal ? m_rcThumb.left : m_rcThumb.top;
        if (start != old_start) {
            moved = true;
            if (m_bHorizontal) {
                m_rcThumb.left = start, m_rcThumb.right = start + size;
                m_rcPageUp.right = start, m_rcPageDown.left = m_rcThumb.right;
            } else {
                m_rcThumb.top = start, m_rcThumb.bottom = start + size;
                m_rcPageUp.bottom = start, m_rcPageDown.top = m_rcThumb.bottom;
            }
        }
    }
    // Moves inside one part change nothing to be seen, so they cause no repaint.
    if (moved || old_hot != m_nHot) Invalidate(pal::FALSE);
}

// Ends a press of any part. The order for the parent is the final thumb position, then the end of
// scrolling. A click on the thumb without a move starts no drag and so sends no position.
void CXeScrollBarBase::ButtonUp() {
    if (GetCapture() == this) ReleaseCapture();
    KillTimer(kTimerFirstDelay);
    KillTimer(kTimerRepeat);
    m_nPressed = kNone;
    if (m_bDragging) {
        // Cleared before the parent is told, so that a handler which gets back into this method
        // does not report the same drag twice; the pending flag below is treated likewise.
        m_bDragging = false;
        Notify(pal::SB_THUMBPOSITION, m_nTrackPos);
        // Puts the thumb where the bar's position says. If the parent did not take the tracked
        // position, the thumb goes back to where it was.
        Layout();
    }
    if (m_bEndScrollPending) {
        m_bEndScrollPending = false;
        Notify(pal::SB_ENDSCROLL);
    }
    Invalidate(pal::FALSE);
}

// An id of 0 stands for a separator. Both orientations use the same command ids with different
// texts, so OnMenuCommand needs no case for the direction.
std::vector<std::pair<UINT, const char*>> CXeScrollBarBase::MenuItems() const {
    if (m_bHorizontal) {
        return {{kCmdScrollHere, "Scroll Here"}, {0, nullptr}, {kCmdTop, "Left Edge"},
                {kCmdBottom, "Right Edge"},      {0, nullptr}, {kCmdPageUp, "Page Left"},
                {kCmdPageDown, "Page Right"},    {0, nullptr}, {kCmdLineUp, "Scroll Left"},
                {kCmdLineDown, "Scroll Right"}};
    }
    return {{kCmdScrollHere, "Scroll Here"}, {0, nullptr}, {kCmdTop, "Top"},
            {kCmdBottom, "Bottom"},          {0, nullptr}, {kCmdPageUp, "Page Up"},
            {kCmdPageDown, "Page Down"},     {0, nullptr}, {kCmdLineUp, "Scroll Up"},
            {kCmdLineDown, "Scroll Down"}};
}

void CXeScrollBarBase::ShowMenu(CPoint screen) {
    // The menu is always built here: there is no system scroll bar menu to borrow.
    CPoint client = screen;
    ScreenToClient(&client);
    // Kept in client coordinates for Scroll Here, which needs the place where the menu was opened
    // and not where the item was clicked.
    m_ptMenu = client;
    pal::CMenu menu;
    if (!menu.CreatePopupMenu()) return;
    for (const auto& [id, text] : MenuItems()) {
        if (id == 0)
            menu.AppendMenu(pal::MF_SEPARATOR, 0, nullptr);
        else
            menu.AppendMenu(pal::MF_STRING, id, text);
    }
    // With these flags the chosen command comes back as the result, 0 if the menu was dismissed,
    // and no WM_COMMAND is sent.
    const UINT command = static_cast<UINT>(
        menu.TrackPopupMenu(pal::TPM_RETURNCMD | pal::TPM_NONOTIFY, screen.x, screen.y, this));
    // The menu runs its own message loop, during which the window may have been destroyed.
    if (command != 0 && IsWindow()) OnMenuCommand(command);
}

void CXeScrollBarBase::ScrollHere() {
    if (m_rcThumb.IsRectEmpty() || m_dPixelsPerUnit <= 0) return;
    const int arrow_end = m_bHorizontal ? m_rcArrow1.right : m_rcArrow1.bottom;
    // The thumb's start goes to the point clicked: with arrows of 20 and a scale of 1.6, a point
    // at 84 gives position 40. A point on the first arrow counts as the start of the track.
    int pos = Nearest(std::max(0, Along(m_ptMenu) - arrow_end) / m_dPixelsPerUnit) + m_nMin;
    pos = std::clamp(pos, m_nMin, std::max(m_nMin, m_nHighest));
    m_nTrackPos = pos;
    // Like a drag, this only tells the parent the new position; the bar moves when the parent sets
    // it.
    Notify(pal::SB_THUMBPOSITION, pos);
    Notify(pal::SB_ENDSCROLL);
}

// A menu command is a complete scroll, so the end of scrolling follows at once. An unknown command
// sends nothing.
void CXeScrollBarBase::OnMenuCommand(UINT command) {
    UINT code = 0;
    switch (command) {
        case kCmdLineUp:
            code = pal::SB_LINEUP;
            break;
        case kCmdLineDown:
            code = pal::SB_LINEDOWN;
            break;
        case kCmdPageUp:
            code = pal::SB_PAGEUP;
            break;
        case kCmdPageDown:
            code = pal::SB_PAGEDOWN;
            break;
        case kCmdTop:
            code = pal::SB_TOP;
            break;
        case kCmdBottom:
            code = pal::SB_BOTTOM;
            break;
        case kCmdScrollHere:
            ScrollHere();
            return;
        default:
            return;
    }
    Notify(code);
    Notify(pal::SB_ENDSCROLL);
}

LRESULT CXeScrollBarBase::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The window's own handling only: nothing of the system bar's painting or mouse.
    return pal::CWnd::DefWindowProc(message, wParam, lParam);
}

LRESULT CXeScrollBarBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Worked out for every message but meaningful for the mouse messages, in client coordinates,
    // and for WM_CONTEXTMENU, in screen coordinates.
    const CPoint point(pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam));
    switch (message) {
        // Answers with the position before the change. The parent is not notified, so it can set
        // the position from its own scroll handler without starting a loop.
        case pal::SBM_SETPOS: {
            const int previous = m_nPos;
            m_nPos = static_cast<int>(wParam);
            LimitPosition();
            ReEnable();
            Layout();
            if (lParam != 0) Invalidate(pal::FALSE);
            return previous;
        }
        case pal::SBM_GETPOS:
            return m_nPos;
        case pal::SBM_SETRANGE:
        case pal::SBM_SETRANGEREDRAW: {
            const int previous = m_nPos;
            m_nMin = static_cast<int>(wParam);
            // A maximum below the minimum is raised to it, which leaves a range of one position.
            m_nMax = std::max(static_cast<int>(lParam), m_nMin);
            const long long range = std::llabs(static_cast<long long>(m_nMax) - m_nMin) + 1;
            // The order matters from here on: the highest position depends on the limited page,
            // the position on the highest, and the rectangles on them all.
            if (static_cast<long long>(m_nPage) > range) m_nPage = static_cast<UINT>(range);
            RecalcHighest();
            LimitPosition();
            ReEnable();
            Layout();
            if (message == pal::SBM_SETRANGEREDRAW) Invalidate(pal::FALSE);
            // The old position is returned just when the new range forced the bar to move; 0 means
            // it stayed.
            return previous != m_nPos ? previous : 0;
        }
        case pal::SBM_GETRANGE:
            if (wParam != 0) *reinterpret_cast<int*>(wParam) = m_nMin;
            if (lParam != 0) *reinterpret_cast<int*>(lParam) = m_nMax;
            return 0;
        case pal::SBM_ENABLE_ARROWS:
            // The arrows cannot be disabled separately: a flag for either one disables the whole
            // bar.
            EnableWindow((wParam & pal::ESB_DISABLE_BOTH) == 0 ? pal::TRUE : pal::FALSE);
            return 1;
        case pal::SBM_SETSCROLLINFO: {
            auto* info = reinterpret_cast<const pal::SCROLLINFO*>(lParam);
            // A structure of another size is refused before anything in the bar changes.
            if (info == nullptr || info->cbSize != 28) return 0;
            if (info->fMask & pal::SIF_PAGE) m_nPage = info->nPage;
            if (info->fMask & pal::SIF_RANGE) m_nMin = info->nMin, m_nMax = info->nMax;
            if (info->fMask & pal::SIF_POS) m_nPos = info->nPos;
            if (info->fMask & pal::SIF_DISABLENOSCROLL) {
                // Remembers that the bar disabled itself, so that a later position or range can
                // enable it again through ReEnable.
                m_bDisabledNoScroll =
                    static_cast<long long>(m_nPage) >= static_cast<long long>(m_nMax) - m_nMin;
                // A change of state sends WM_ENABLE, whose Layout runs on values not yet limited.
                // The limits and the Layout below settle the final rectangles.
                EnableWindow(m_bDisabledNoScroll ? pal::FALSE : pal::TRUE);
            }
            if (m_nMax < m_nMin) m_nMax = m_nMin;
            const long long range = std::llabs(static_cast<long long>(m_nMax) - m_nMin) + 1;
            if (static_cast<long long>(m_nPage) > range) m_nPage = static_cast<UINT>(range);
            RecalcHighest();
            LimitPosition();
            Layout();
            if (wParam != 0) Invalidate(pal::FALSE);
            // This is the position after limiting, which may differ from the one asked for.
            return m_nPos;
        }
        // Fills in all the values whatever mask the caller set. During a drag nTrackPos is the
        // tracked position in full, while nPos is still the one last set.
        case pal::SBM_GETSCROLLINFO: {
            auto* info = reinterpret_cast<pal::SCROLLINFO*>(lParam);
            if (info == nullptr || info->cbSize != 28) return 0;
            info->nMin = m_nMin;
            info->nMax = m_nMax;
            info->nPage = m_nPage;
            info->nPos = m_nPos;
            info->nTrackPos = m_nTrackPos;
            return 1;
        }
        case pal::SBM_GETSCROLLBARINFO: {
            auto* info = reinterpret_cast<pal::SCROLLBARINFO*>(lParam);
            if (info == nullptr || info->cbSize != 60) return 0;
            CRect rc = m_rcBar;
            // The bar's rectangle is given in screen coordinates, while the thumb's ends below are
            // measured from the start of the bar.
            ClientToScreen(&rc);
            info->rcScrollBar = rc;
            info->dxyLineButton = m_bHorizontal ? m_rcArrow1.Width() : m_rcArrow1.Height();
            info->xyThumbTop = m_bHorizontal ? m_rcThumb.left : m_rcThumb.top;
            info->xyThumbBottom = m_bHorizontal ? m_rcThumb.right : m_rcThumb.bottom;
            // The order in which the states are reported: the bar as a whole, then its parts from
            // the first arrow to the second. A disabled bar marks all six as unavailable.
            const int order[6] = {kNone, kArrow1, kPageUp, kThumb, kPageDown, kArrow2};
            for (int i = 0; i < 6; ++i) {
                pal::DWORD state = 0;
                if (!m_bEnabled) {
                    state = pal::STATE_SYSTEM_UNAVAILABLE;
                } else if (i > 0) {
                    // A part without area, such as the thumb of a bar too short for one, is
                    // reported as invisible.
                    if ((order[i] == kPageUp || order[i] == kPageDown || order[i] == kThumb) &&
                        PartRect(order[i]).IsRectEmpty())
                        state |= pal::STATE_SYSTEM_INVISIBLE;
                    if (m_nPressed == order[i]) state |= pal::STATE_SYSTEM_PRESSED;
                }
                info->rgstate[i] = state;
            }
            return 1;
        }
        case pal::WM_PAINT: {
            pal::CPaintDC dc(this);
            DrawScrollBar(&dc);
            return 0;
        }
        case pal::WM_ERASEBKGND:
            // Claims the erase without doing it, which avoids flicker. DrawScrollBar therefore has
            // to cover the whole client area.
            return 1;
        case pal::WM_SIZE: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            Layout();
            return r;
        }
        case pal::WM_ENABLE: {
            // Layout reads this flag and gives a disabled bar no thumb, so the rectangles are
            // worked out again before the repaint.
            m_bEnabled = wParam != 0;
            Layout();
            Invalidate(pal::FALSE);
            return 0;
        }
        case pal::WM_LBUTTONDOWN:
        case pal::WM_LBUTTONDBLCLK:  // the class has no double clicks: a second press
            ButtonDown(point);
            return 0;
        case pal::WM_MOUSEMOVE:
            MouseMove(point);
            return 0;
        case pal::WM_LBUTTONUP:
            ButtonUp();
            return 0;
        case pal::WM_MOUSELEAVE:
            m_bLeaveTracking = false;
            m_nHot = kNone;
            Invalidate(pal::FALSE);
            return 0;
        case pal::WM_CANCELMODE:
            // Something else, such as a dialog, takes over the mouse: the press ends as if the
            // button had been released, and the parent still gets its closing messages.
            if (m_nPressed != kNone) ButtonUp();
            return pal::CWnd::WindowProc(message, wParam, lParam);
        case pal::WM_TIMER:
            if (wParam == kTimerFirstDelay) {
                // The long first delay runs once and is replaced by the quicker repeat every 50
                // ms.
                KillTimer(kTimerFirstDelay);
                SetTimer(kTimerRepeat, 50);
            } else if (wParam == kTimerRepeat) {
                // The cursor is read here because a mouse held still sends no moves. Repeating
                // pauses while the cursor is off the pressed part and goes on when it returns;
                // paging stops when the thumb arrives under the cursor.
                pal::POINT cursor{};
                pal::GetCursorPos(&cursor);
                ScreenToClient(&cursor);
                m_nHot = HitTest(cursor);
                const int code = PartCode(m_nPressed);
                if (code >= 0 && m_nHot == m_nPressed) Notify(static_cast<UINT>(code));
            } else if (wParam == kTimerBlink) {
                m_bBlink = !m_bBlink;
                Invalidate(pal::FALSE);
            }
            return 0;
        case pal::WM_KEYDOWN: {
            // -1 means a key the bar does not use; 0 would not do, as it is SB_LINEUP. The arrow
            // keys of both directions work whichever way the bar lies.
            int code = -1;
            switch (static_cast<int>(wParam)) {
                case pal::VK_PRIOR:
                    code = pal::SB_PAGEUP;
                    break;
                case pal::VK_NEXT:
                    code = pal::SB_PAGEDOWN;
                    break;
                case pal::VK_HOME:
                    code = pal::SB_TOP;
                    break;
                case pal::VK_END:
                    code = pal::SB_BOTTOM;
                    break;
                case pal::VK_LEFT:
                case pal::VK_UP:
                    code = pal::SB_LINEUP;
                    break;
                case pal::VK_RIGHT:
                case pal::VK_DOWN:
                    code = pal::SB_LINEDOWN;
                    break;
                default:
                    break;
            }
            if (code >= 0) {
                Notify(static_cast<UINT>(code));
                // A key held down repeats its scroll code, and the single end of scrolling waits
                // for WM_KEYUP.
                m_bEndScrollPending = true;
            }
            return 0;
        }
        case pal::WM_KEYUP:
            if (m_bEndScrollPending) {
                m_bEndScrollPending = false;
                Notify(pal::SB_ENDSCROLL);
            }
            return 0;
        case pal::WM_GETDLGCODE: {
            const bool tabstop = (GetStyle() & pal::WS_TABSTOP) != 0;
            auto* msg = reinterpret_cast<const pal::MSG*>(lParam);
            if (msg != nullptr && (msg->message == pal::WM_KEYDOWN || msg->message == pal::WM_KEYUP) &&
                static_cast<int>(msg->wParam) != pal::VK_TAB) {
                if (tabstop) return kDlgcWantMessage;
                const int key = static_cast<int>(msg->wParam);
                // Without a tab stop the bar claims just the arrow keys along its own direction: a
                // horizontal bar leaves Up and Down to the dialog.
                const bool own = m_bHorizontal ? (key == pal::VK_LEFT || key == pal::VK_RIGHT)
                                               : (key == pal::VK_UP || key == pal::VK_DOWN);
                return own ? kDlgcWantMessage : 0;
            }
            return tabstop ? kDlgcWantTab : kDlgcStatic;
        }
        case pal::WM_MOUSEWHEEL: {
            if (m_bHorizontal) return 1;
            // The cast to short keeps the sign: a positive delta, the wheel turned away from the
            // user, scrolls up.
            const int delta = static_cast<short>(pal::HIWORD(static_cast<pal::DWORD>(wParam)));
            // One line for each whole notch of 120: a delta of 240 sends two line messages and
            // then one end of scrolling. A delta under 120 sends nothing and is not carried over.
            const int steps = std::abs(delta) / 120;
            if (steps == 0) return 0;
            for (int i = 0; i < steps; ++i)
                Notify(delta > 0 ? pal::SB_LINEUP : pal::SB_LINEDOWN);
            Notify(pal::SB_ENDSCROLL);
            return 0;
        }
        case pal::WM_SETFOCUS:
            m_bFocus = true;
            SetTimer(kTimerBlink, 500);
            return pal::CWnd::WindowProc(message, wParam, lParam);
        case pal::WM_KILLFOCUS:
            m_bFocus = false;
            KillTimer(kTimerBlink);
            return pal::CWnd::WindowProc(message, wParam, lParam);
        case pal::WM_CONTEXTMENU:
            // The point is in screen coordinates here, as ShowMenu expects. The message stops at
            // the bar even when it has no menu, so the default handling does not pass it to the
            // parent.
            if (HasShortcutMenu()) ShowMenu(point);
            return 0;
        case pal::WM_DESTROY:
            KillTimer(kTimerFirstDelay);
            KillTimer(kTimerRepeat);
            KillTimer(kTimerBlink);
            // The press is dropped directly and not through ButtonUp, so the parent gets no scroll
            // messages from a window that is being destroyed.
            m_nPressed = kNone;
            m_bDragging = false;
            return pal::CWnd::WindowProc(message, wParam, lParam);
        default:
            return pal::CWnd::WindowProc(message, wParam, lParam);
    }
}
