// CSliderCtrl: the trackbar control.

#include "pal/controls/slider.h"

#include <algorithm>
#include <cmath>

#include <string>

#include "../src/scroll_bar_part.h"
#include "pal/controls/tooltip.h"
#include "pal/dc.h"
#include "pal/keys.h"

namespace pal {
namespace {
// Keeps a position within a range, draws it as a thumb on a channel, and lets mouse and keyboard
// change it. Channel() and Thumb() derive the geometry from the client area and the position, and
// PosAt() maps a point back, so drawing and hit testing share one layout. User input passes
// through Move(), which clamps, stores and notifies the parent, while the TBM_ messages set the
// fields without notifying. A press is either a thumb drag or a page press; press_ records which,
// and a timer repeats the page steps until release.
constexpr int kThumbLength = 10;  // along the channel
constexpr int kMargin = 8;        // from the ends of the window to the channel's usable part
}  // namespace

CSliderCtrl::CSliderCtrl() {
    // With this as the context object, Qt drops the connection when the slider is destroyed.
    QObject::connect(&repeat_, &QTimer::timeout, this, [this] { PageRepeat(); });
}

CSliderCtrl::~CSliderCtrl() {
    // Runs while repeat_ and tip_ still exist, since members are destroyed after the body.
    DestroyWindow();
}

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "msctls_trackbar32", nullptr, style | WS_CHILD, rect, parent, id);
}

// Two messages carry full ints, where TBM_SETRANGE packs both ends into 16 bits each. The first
// passes FALSE so that a redraw waits for the second. The position is clamped after each: going
// from 0..10 at 5 to 20..30 moves it to 20.
void CSliderCtrl::SetRange(int min, int max, BOOL redraw) {
    SendMessage(TBM_SETRANGEMIN, FALSE, min);
    SendMessage(TBM_SETRANGEMAX, redraw, max);
}

// A strip 4 pixels thick, centred across the window: a client width of 116 gives a channel from x
// = 8 that is 100 wide. A window smaller than both margins gives length 0, not a negative one.
QRect CSliderCtrl::Channel() const {
    RECT rc;
    GetClientRect(&rc);
    if (Vertical()) {
        const int cx = rc.right / 2;
        return QRect(cx - 2, kMargin, 4, std::max(0, static_cast<int>(rc.bottom) - 2 * kMargin));
    }
    const int cy = rc.bottom / 2;
    return QRect(kMargin, cy - 2, std::max(0, static_cast<int>(rc.right) - 2 * kMargin), 4);
}

// The middle of the thumb marks the position. With the channel at 8 and 100 wide, range 0..50 and
// position 25, at is 50 and the thumb starts at 8 + 50 - 5 = 53. An empty range puts it at the
// channel's start.
QRect CSliderCtrl::Thumb() const {
    RECT rc;
    GetClientRect(&rc);
    const QRect channel = Channel();
    const int span = max_ - min_;
    const int length = Vertical() ? channel.height() : channel.width();
    // The product is taken in 64 bits, as length times a large position can exceed an int.
    const int at = span > 0 ? static_cast<int>(static_cast<long long>(length) * (pos_ - min_) / span) : 0;
    if (Vertical()) {
        // The thickness follows the window, 6 pixels less than its width, but stays within 4 to
        // 20.
        const int thick = std::min(20, std::max(4, static_cast<int>(rc.right) - 6));
        return QRect(rc.right / 2 - thick / 2, channel.top() + at - kThumbLength / 2, thick, kThumbLength);
    }
    const int thick = std::min(20, std::max(4, static_cast<int>(rc.bottom) - 6));
    return QRect(channel.left() + at - kThumbLength / 2, rc.bottom / 2 - thick / 2, kThumbLength, thick);
}

// The reverse of Thumb(): points beyond the ends count as the ends, and others go to the nearest
// position. On a channel of 100 with range 0..10, offset 33 gives 3 and offset 35 gives 4.
int CSliderCtrl::PosAt(QPoint p) const {
    const QRect channel = Channel();
    const int length = Vertical() ? channel.height() : channel.width();
    const int offset = Vertical() ? p.y() - channel.top() : p.x() - channel.left();
    // Avoids dividing by zero when the window leaves the channel no length.
    if (length <= 0) return min_;
    const double value = min_ + static_cast<double>(std::clamp(offset, 0, length)) * (max_ - min_) / length;
    return static_cast<int>(std::lround(value));
}

void CSliderCtrl::Notify(UINT code, int pos) {
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(static_cast<int>(code), pos),
                            m_hWnd);
    }
}

// Line, page and end codes reach the parent only if the position changed, so an arrow key at the
// limit sends nothing. The thumb codes are sent regardless and carry the position; the others
// carry 0.
bool CSliderCtrl::Move(int pos, UINT code) {
    // std::clamp needs its lower bound not to exceed the upper one, which can happen between the
    // two messages of SetRange.
    pos = std::clamp(pos, min_, std::max(min_, max_));
    const bool changed = pos != pos_;
    // Stored before Notify, so a parent that asks for the position while handling the message gets
    // the new one.
    pos_ = pos;
    if (changed) Invalidate(FALSE);
    const bool thumb = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    if (changed || thumb) Notify(code, thumb ? pos_ : 0);
    return changed;
}

// The position tip: a tracking tool of the slider, shown above the thumb (beside it on a
// vertical slider) with the position as its text.
void CSliderCtrl::PositionTip(bool show) {
    if (!(GetStyle() & TBS_TOOLTIPS) || m_hWnd == 0) return;
    if (!show) {
        if (tip_ && tip_->IsWindow()) tip_->SendMessage(TTM_TRACKACTIVATE, FALSE, 0);
        return;
    }
    if (!tip_) {
        tip_ = std::make_unique<CToolTipCtrl>();
        if (!tip_->Create(this) || !tip_->AddTool(this, "", nullptr, 1)) {
            // Dropping the half-made tip lets the next call try again from the start.
            tip_.reset();
            return;
        }
    }
    tip_->UpdateTipText(std::to_string(pos_).c_str(), this, 1);
    // The tip is placed from the current position, so callers move the thumb first.
    const QRect thumb = Thumb();
    POINT at = Vertical() ? POINT{thumb.right() + 4, thumb.top()} : POINT{thumb.left(), thumb.top() - 22};
    ClientToScreen(&at);
    tip_->SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
    TOOLINFO ti;
    ti.hwnd = m_hWnd;
    // The same id that AddTool was given, which is how the tip finds its tool.
    ti.uId = 1;
    tip_->SendMessage(TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
}

// Runs once directly at the press and then from the timer. Each step stops at the pointer: from 10
// with a page of 20 and a target of 25 it goes to 25, not 30. Once there it does nothing, but the
// timer keeps running, so moving the pointer starts the steps again.
void CSliderCtrl::PageRepeat() {
    // Also catches a press that ended while the parent was handling the first step, before the
    // timer was started.
    if (press_ != Press::kPage || m_hWnd == 0) return repeat_.stop();
    repeat_.setInterval(100);
    const int target = PosAt(press_point_);
    if (target > pos_)
        Move(std::min(pos_ + page_, target), TB_PAGEDOWN);
    else if (target < pos_)
        Move(std::max(pos_ - page_, target), TB_PAGEUP);
}

// Steps may go past the range here, because Move clamps them.
void CSliderCtrl::Key(UINT vk) {
    switch (vk) {
        case VK_LEFT:
        case VK_UP:
            Move(pos_ - line_, TB_LINEUP);
            break;
        case VK_RIGHT:
        case VK_DOWN:
            Move(pos_ + line_, TB_LINEDOWN);
            break;
        case VK_PRIOR:
            Move(pos_ - page_, TB_PAGEUP);
            break;
        case VK_NEXT:
            Move(pos_ + page_, TB_PAGEDOWN);
            break;
        case VK_HOME:
            Move(min_, TB_TOP);
            break;
        case VK_END:
            Move(max_, TB_BOTTOM);
            break;
        default:
            return;
    }
}

void CSliderCtrl::Paint(CDC& dc) {
    RECT rc;
    GetClientRect(&rc);
    HBRUSH brush = GetSysColorBrush(COLOR_3DFACE);
    // The parent may supply the background brush, as it does for static controls, so the slider
    // blends in. A null answer leaves the background unfilled.
    if (CWnd* parent = GetParent())
        brush = reinterpret_cast<HBRUSH>(
            parent->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC), m_hWnd));
    if (brush != nullptr) dc.FillRect(&rc, brush);
    const QRect channel = Channel();
    // QRect's right() and bottom() name the last pixel inside, while a RECT ends one past it,
    // hence the + 1.
    RECT ch{channel.left(), channel.top(), channel.right() + 1, channel.bottom() + 1};
    dc.FillSolidRect(&ch, GetSysColor(COLOR_WINDOW));
    dc.Draw3dRect(&ch, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHIGHLIGHT));
    const DWORD style = GetStyle();
    if ((style & TBS_AUTOTICKS) && !(style & TBS_NOTICKS) && max_ > min_ && tic_freq_ > 0) {
        const int length = Vertical() ? channel.height() : channel.width();
        const QRect thumb = Thumb();
        const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
        for (int v = min_; v <= max_; v += tic_freq_) {
            // The same scaling as in Thumb(), so a tick lines up with the middle of the thumb at
            // that value.
            const int at = static_cast<int>(static_cast<long long>(length) * (v - min_) / (max_ - min_));
            if (Vertical())
                dc.FillSolidRect(thumb.right() + 3, channel.top() + at, 3, 1, ink);
            else
                dc.FillSolidRect(channel.left() + at, thumb.bottom() + 3, 1, 3, ink);
        }
    }
    if (!(style & TBS_NOTHUMB)) DrawButtonFace(dc, Thumb(), press_ == Press::kThumb);
}

LRESULT CSliderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    auto redraw = [&](bool yes) {
        if (yes) Invalidate(FALSE);
    };
    switch (message) {
        case TBM_GETPOS:
            return pos_;
        case TBM_GETRANGEMIN:
            return min_;
        case TBM_GETRANGEMAX:
            return max_;
        case TBM_SETPOS:
            // Sets the field directly instead of calling Move, so a position set by the program
            // sends the parent no scroll message.
            pos_ = std::clamp(static_cast<int>(lParam), min_, std::max(min_, max_));
            redraw(wParam != 0);
            return 0;
        case TBM_SETRANGE:
            // Each half is a signed 16-bit number: a low word of 65526 reads as -10.
            min_ = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            max_ = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            pos_ = std::clamp(pos_, min_, std::max(min_, max_));
            page_ = std::max(1, (max_ - min_) / 5);
            redraw(wParam != 0);
            return 0;
        case TBM_SETRANGEMIN:
        case TBM_SETRANGEMAX:
            (message == TBM_SETRANGEMIN ? min_ : max_) = static_cast<int>(lParam);
            pos_ = std::clamp(pos_, min_, std::max(min_, max_));
            // A page is a fifth of the range and at least 1: 0..100 gives 20, while 0..3 gives 1.
            page_ = std::max(1, (max_ - min_) / 5);
            redraw(wParam != 0);
            return 0;
        case TBM_SETTIC:
            if (lParam < min_ || lParam > max_) return FALSE;
            tics_.push_back(static_cast<int>(lParam));
            return TRUE;
        case TBM_CLEARTICS:
            tics_.clear();
            redraw(wParam != 0);
            return 0;
        case TBM_GETNUMTICS:
            if (GetStyle() & TBS_NOTICKS) return 0;
            if ((GetStyle() & TBS_AUTOTICKS) && tic_freq_ > 0 && max_ > min_)
                return (max_ - min_ + tic_freq_ - 1) / tic_freq_ + 1;
            // The two added ticks are the ends of the range, which are not in tics_.
            return static_cast<LRESULT>(tics_.size()) + 2;
        case TBM_SETTICFREQ:
            tic_freq_ = static_cast<int>(wParam);
            Invalidate(FALSE);
            return 0;
        case TBM_SETPAGESIZE:
            return std::exchange(page_, static_cast<int>(lParam));
        case TBM_GETPAGESIZE:
            return page_;
        case TBM_SETLINESIZE:
            return std::exchange(line_, static_cast<int>(lParam));
        case TBM_GETLINESIZE:
            return line_;
        case TBM_GETTOOLTIPS:
            return reinterpret_cast<LRESULT>(tip_.get());
        case TBM_GETTHUMBRECT:
        case TBM_GETCHANNELRECT:
            if (lParam != 0) {
                const QRect r = message == TBM_GETTHUMBRECT ? Thumb() : Channel();
                *reinterpret_cast<RECT*>(lParam) = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
            }
            return 0;
        case WM_PAINT:
            PaintFromMessage(this, wParam, [this](CDC& dc) { Paint(dc); });
            return 0;
        case WM_ERASEBKGND:
            return TRUE;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!IsWindowEnabled()) return 0;
            SetFocus();
            // Keeps moves and the release coming here when the pointer leaves the window.
            SetCapture();
            press_point_ = point;
            // The thumb can be grabbed one pixel outside its edge.
            if (Thumb().adjusted(-1, -1, 1, 1).contains(point)) {
                press_ = Press::kThumb;
                const QRect thumb = Thumb();
                // From the point of the channel that the thumb marks (the middle of its length).
                drag_offset_ = Vertical() ? point.y() - (thumb.top() + kThumbLength / 2)
                                          : point.x() - (thumb.left() + kThumbLength / 2);
                Invalidate(FALSE);
                PositionTip(true);
            } else {
                press_ = Press::kPage;
                PageRepeat();
                // Started after the first step, because PageRepeat sets the interval to 100. The
                // first repeat thus waits 400 ms and later ones 100.
                repeat_.start(400);
            }
            return 0;
        case WM_MOUSEMOVE:
            if (press_ == Press::kThumb) {
                // Removing the grab offset keeps the thumb from jumping under the pointer. For a
                // thumb centred on 58 and grabbed at 60, the offset is 2; moving to 70 looks up
                // 68, which is 60 along a channel starting at 8, or position 30 of 0..50.
                const QPoint at = Vertical() ? QPoint(point.x(), point.y() - drag_offset_)
                                             : QPoint(point.x() - drag_offset_, point.y());
                const int pos = PosAt(at);
                if (pos != pos_) {
                    Move(pos, TB_THUMBTRACK);
                    PositionTip(true);
                }
            } else if (press_ == Press::kPage) {
                // The timer does the moving; this just gives it a new target.
                press_point_ = point;
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED: {
            if (press_ == Press::kNone) return 0;
            // Cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes finds no press and
            // returns. Otherwise the parent would be told twice that tracking ended.
            const Press ended = std::exchange(press_, Press::kNone);
            repeat_.stop();
            if (message == WM_LBUTTONUP && GetCapture() == this) ReleaseCapture();
            if (ended == Press::kThumb) {
                PositionTip(false);
                // The final position goes out before TB_ENDTRACK, which closes the sequence.
                Notify(TB_THUMBPOSITION, pos_);
            }
            Notify(TB_ENDTRACK);
            Invalidate(FALSE);
            return 0;
        }
        case WM_KEYDOWN:
            Key(static_cast<UINT>(wParam));
            return 0;
        case WM_KEYUP:
            // The same keys that Key() handles; a key added there needs adding here to get its end
            // message.
            if (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_UP || wParam == VK_DOWN ||
                wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
                Notify(TB_ENDTRACK);
            return 0;
        case WM_GETDLGCODE:
            return 0x0001;  // DLGC_WANTARROWS
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace pal
