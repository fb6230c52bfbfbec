// CSpinButtonCtrl: the up-down control.

#include "pal/controls/spin.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "../src/scroll_bar_part.h"
#include "pal/dc.h"

namespace pal {

// Steps an integer up or down while the mouse holds one of two buttons, and keeps a buddy window's
// text in line with it. A press sets pressed_ to 1 or -1, steps once and starts repeat_, whose
// ticks call Step until release or loss of capture clears pressed_. Step asks the parent first,
// then stores pos_, writes the buddy and notifies the parent, in that order. The parent's handlers
// can destroy the control, so code that goes on after Step looks the handle up again.
CSpinButtonCtrl::CSpinButtonCtrl() {
    QObject::connect(&repeat_, &QTimer::timeout, this, [this] {
        // The press starts the timer with a 500 ms delay; from the first tick on it runs at 100
        // ms.
        repeat_.setInterval(100);
        // Off the pressed button the timer goes on ticking without stepping, so stepping resumes
        // as soon as the pointer comes back.
        if (pressed_ != 0 && over_pressed_) Step();
    });
}

// The window goes while members such as repeat_ and accel_ still exist, since messages sent during
// its destruction can use them.
CSpinButtonCtrl::~CSpinButtonCtrl() {
    DestroyWindow();
}

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, "msctls_updown32", nullptr, style | WS_CHILD, rect, parent, id);
}

// Gives 1 for the up or right button, -1 for down or left and 0 outside; Step uses the value as a
// sign. The halves must match the rectangles in Paint: at a width of 21, x = 9 is left and x = 10
// is right.
int CSpinButtonCtrl::ButtonAt(QPoint p) const {
    RECT rc;
    GetClientRect(&rc);
    if (p.x() < 0 || p.y() < 0 || p.x() >= rc.right || p.y() >= rc.bottom) return 0;
    if (Horizontal()) return p.x() >= rc.right / 2 ? 1 : -1;
    return p.y() < rc.bottom / 2 ? 1 : -1;
}

// Whatever keeps the text from being a whole number (no buddy, empty text, trailing characters)
// yields pos_ with ok false, so callers can use the result either way.
int CSpinButtonCtrl::ReadBuddy(bool* ok) const {
    *ok = false;
    CWnd* buddy = FromHandle(buddy_);
    if (buddy == nullptr) return pos_;
    std::string text = buddy->GetWindowText();
    // WriteBuddy puts in thousands separators, and strtol would stop at the first one: "1,234" has
    // to become "1234".
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    if (text.empty()) return pos_;
    char* end = nullptr;
    // Base 16 also accepts the "0x" prefix that WriteBuddy writes.
    const long value = std::strtol(text.c_str(), &end, base_ == 16 ? 16 : 10);
    if (end == nullptr || *end != '\0') return pos_;
    *ok = true;
    return static_cast<int>(value);
}

void CSpinButtonCtrl::WriteBuddy() {
    CWnd* buddy = FromHandle(buddy_);
    if (buddy == nullptr || !(GetStyle() & UDS_SETBUDDYINT)) return;
    std::string text;
    if (base_ == 16) {
        char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "0x%04X", static_cast<unsigned>(pos_));
        text = buffer;
    } else {
        // Widened before abs because the lowest int has no positive counterpart in int. The sign
        // goes on last, so the grouping counts digits only.
        text = std::to_string(std::abs(static_cast<long long>(pos_)));
        if (!(GetStyle() & UDS_NOTHOUSANDS)) {
            // Works from the right so that earlier insertions don't shift later ones: "1234567"
            // gets a comma at 4, then at 1, and becomes "1,234,567". Three digits or fewer skip
            // the loop.
            for (int i = static_cast<int>(text.size()) - 3; i > 0; i -= 3)
                text.insert(static_cast<std::size_t>(i), ",");
        }
        if (pos_ < 0) text.insert(0, "-");
    }
    buddy->SetWindowText(text);
}

void CSpinButtonCtrl::AttachBuddy(HWND buddy) {
    // Kept even when no alignment follows. It is a handle, not a pointer, and is looked up at each
    // use.
    buddy_ = buddy;
    CWnd* wnd = FromHandle(buddy);
    if (wnd == nullptr || !(GetStyle() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || GetParent() == nullptr) return;
    // Beside the buddy, as tall as it; the buddy gives up the room.
    RECT own, rc;
    GetWindowRect(&own);
    wnd->GetWindowRect(&rc);
    // MoveWindow places a child in its parent's coordinates, while GetWindowRect gives screen
    // ones.
    GetParent()->ScreenToClient(&rc);
    const int width = own.right - own.left;
    if (GetStyle() & UDS_ALIGNRIGHT) {
        // With the buddy at 10 to 110 and a width of 16, the buddy shrinks to 10 to 94 and this
        // control takes 94 to 110.
        wnd->MoveWindow(rc.left, rc.top, std::max(0, static_cast<int>(rc.right - rc.left) - width),
                        rc.bottom - rc.top);
        MoveWindow(rc.right - width, rc.top, width, rc.bottom - rc.top);
    } else {
        wnd->MoveWindow(rc.left + width, rc.top, std::max(0, static_cast<int>(rc.right - rc.left) - width),
                        rc.bottom - rc.top);
        MoveWindow(rc.left, rc.top, width, rc.bottom - rc.top);
    }
}

// The position travels in a 16-bit half of wParam, so 70000 would arrive as 4464; UDM_GETPOS32
// returns the full value.
void CSpinButtonCtrl::Notify(UINT code) {
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(Horizontal() ? WM_HSCROLL : WM_VSCROLL,
                            MAKEWPARAM(static_cast<int>(code), code == SB_THUMBPOSITION ? pos_ : 0), m_hWnd);
    }
}

void CSpinButtonCtrl::Step() {
    const HWND self = m_hWnd;
    // The user may have typed a new number since the last step; stepping starts from that number
    // if it can be read.
    if (GetStyle() & UDS_SETBUDDYINT) {
        bool ok = false;
        const int value = ReadBuddy(&ok);
        if (ok) pos_ = value;
    }
    // The acceleration for the time the button has been held.
    UINT increment = 1;
    const qint64 seconds = held_.isValid() ? held_.elapsed() / 1000 : 0;
    // The last entry whose time has passed wins, so the table has to be in ascending order of
    // nSec. With {0,1}, {2,5}, {5,20}, three seconds of holding gives 5. An empty table leaves 1.
    for (const UDACCEL& a : accel_) {
        if (static_cast<qint64>(a.nSec) <= seconds) increment = a.nInc;
    }
    // A range may run backwards: with lower 100 and upper 0 the up button gives a negative delta,
    // moving towards upper.
    const int towards_upper = upper_ >= lower_ ? 1 : -1;
    NMUPDOWN nm;
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = pos_;
    nm.iDelta = pressed_ * towards_upper * static_cast<int>(increment);
    CWnd* parent = GetParent();
    // A non-zero answer forbids the step. The parent can also change nm.iDelta, which is read
    // again below.
    if (parent != nullptr &&
        parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) != 0)
        return;
    // The handle is compared before any member is touched, because the parent may have destroyed
    // this control while answering.
    if (FromHandle(self) != this || m_hWnd == 0) return;
    const int lo = std::min(lower_, upper_), hi = std::max(lower_, upper_);
    // Computed in 64 bits so that a large delta near the ends of int can't overflow before the
    // range check.
    long long next = static_cast<long long>(pos_) + nm.iDelta;
    if (next < lo || next > hi) {
        // Wrapping goes to the opposite end and drops the excess: in 0 to 10, 8 plus 5 gives 0,
        // not 2.
        if (GetStyle() & UDS_WRAP)
            next = next < lo ? hi : lo;
        else
            next = std::clamp<long long>(next, lo, hi);
    }
    // At a limit without wrapping nothing changes, so neither the buddy nor the parent hears of
    // it.
    if (next == pos_) return;
    pos_ = static_cast<int>(next);
    // The buddy is written first, so a parent that reads it on the notice finds the new text.
    // Notify stays last because its handler may destroy the control.
    WriteBuddy();
    Notify(SB_THUMBPOSITION);
}

void CSpinButtonCtrl::Paint(CDC& dc) {
    RECT rc;
    GetClientRect(&rc);
    QRect first, second;  // up (right) and down (left)
    if (Horizontal()) {
        second = QRect(0, 0, rc.right / 2, rc.bottom);
        first = QRect(rc.right / 2, 0, rc.right - rc.right / 2, rc.bottom);
    } else {
        first = QRect(0, 0, rc.right, rc.bottom / 2);
        second = QRect(0, rc.bottom / 2, rc.right, rc.bottom - rc.bottom / 2);
    }
    const bool enabled = IsWindowEnabled();
    const int lo = std::min(lower_, upper_), hi = std::max(lower_, upper_);
    // An arrow is greyed when pos_ stands at the end it leads to, upper_ for up and lower_ for
    // down, also in a reversed range. With UDS_WRAP there is no such end.
    const bool can_up = enabled && ((GetStyle() & UDS_WRAP) || pos_ != (upper_ >= lower_ ? hi : lo));
    const bool can_down = enabled && ((GetStyle() & UDS_WRAP) || pos_ != (upper_ >= lower_ ? lo : hi));
    DrawButtonFace(dc, first, pressed_ == 1 && over_pressed_);
    DrawButtonFace(dc, second, pressed_ == -1 && over_pressed_);
    // A third of the button's shorter side, held between 2 and 4: a side of 11 gives 3.
    const int glyph = std::clamp(std::min(first.width(), first.height()) / 3, 2, 4);
    DrawArrowGlyph(dc, first, Horizontal() ? ArrowDirection::kRight : ArrowDirection::kUp,
                   GetSysColor(can_up ? COLOR_BTNTEXT : COLOR_GRAYTEXT), glyph);
    DrawArrowGlyph(dc, second, Horizontal() ? ArrowDirection::kLeft : ArrowDirection::kDown,
                   GetSysColor(can_down ? COLOR_BTNTEXT : COLOR_GRAYTEXT), glyph);
}

LRESULT CSpinButtonCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
        case WM_CREATE:
            if (GetStyle() & UDS_AUTOBUDDY) {
                // The buddy is the sibling just before this control in the window order, so it has
                // to be created first.
                if (CWnd* previous = GetWindow(GW_HWNDPREV)) AttachBuddy(previous->m_hWnd);
            }
            return 0;
        case UDM_SETRANGE:
            // The words are signed: 0xFFFB means -5. pos_ stays as it is here; the next set or
            // step brings it into the new range.
            upper_ = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            lower_ = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            Invalidate(FALSE);
            return 0;
        case UDM_GETRANGE:
            return MAKELPARAM(upper_, lower_);
        case UDM_SETRANGE32:
            lower_ = static_cast<int>(wParam);
            upper_ = static_cast<int>(lParam);
            Invalidate(FALSE);
            return 0;
        case UDM_GETRANGE32:
            if (wParam != 0) *reinterpret_cast<int*>(wParam) = lower_;
            if (lParam != 0) *reinterpret_cast<int*>(lParam) = upper_;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            const int previous = pos_;
            const int asked = message == UDM_SETPOS
                                  ? static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)))
                                  : static_cast<int>(lParam);
            // std::clamp needs its bounds in order, and a reversed range has lower_ above upper_.
            // Setting a position sends the parent no scroll notice, unlike a step.
            pos_ = std::clamp(asked, std::min(lower_, upper_), std::max(lower_, upper_));
            WriteBuddy();
            Invalidate(FALSE);
            return previous;
        }
        case UDM_GETPOS:
        case UDM_GETPOS32: {
            // Stays true when there is no buddy to consult, as pos_ is then the whole answer.
            bool ok = true;
            int value = pos_;
            if ((GetStyle() & UDS_SETBUDDYINT) && buddy_ != 0) {
                value = ReadBuddy(&ok);
                if (ok) pos_ = value;
            }
            if (message == UDM_GETPOS32) {
                // The flag reports an error, so it is the reverse of ok; UDM_GETPOS gives the same
                // in its high word.
                if (lParam != 0) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
                return value;
            }
            return MAKELPARAM(value, ok ? 0 : 1);
        }
        case UDM_SETBUDDY: {
            const HWND previous = buddy_;
            AttachBuddy(static_cast<HWND>(wParam));
            return previous;
        }
        case UDM_GETBUDDY:
            return buddy_;
        case UDM_SETACCEL: {
            const auto* table = reinterpret_cast<const UDACCEL*>(lParam);
            if (table == nullptr || wParam == 0) return FALSE;
            // Copied, so the caller's array need not outlive the message.
            accel_.assign(table, table + wParam);
            return TRUE;
        }
        case UDM_GETACCEL: {
            auto* table = reinterpret_cast<UDACCEL*>(lParam);
            // Copies no more than the caller has room for but returns the full count, so a call
            // with a null table can ask for the size.
            const std::size_t n = std::min<std::size_t>(wParam, accel_.size());
            if (table != nullptr) std::copy_n(accel_.begin(), n, table);
            return static_cast<LRESULT>(accel_.size());
        }
        case UDM_SETBASE:
            if (wParam != 10 && wParam != 16) return 0;
            return std::exchange(base_, static_cast<int>(wParam));
        case UDM_GETBASE:
            return base_;
        case WM_PAINT:
            PaintFromMessage(this, wParam, [this](CDC& dc) { Paint(dc); });
            return 0;
        case WM_ERASEBKGND:
            return TRUE;
        case WM_LBUTTONDOWN:
        // The second press of a quick pair arrives as a double click; treating it as a press keeps
        // fast clicking from losing steps.
        case WM_LBUTTONDBLCLK: {
            if (!IsWindowEnabled() || pressed_ != 0) return 0;
            pressed_ = ButtonAt(point);
            if (pressed_ == 0) return 0;
            over_pressed_ = true;
            // With the capture, a release outside the control still arrives and ends the repeat.
            SetCapture();
            // Started before Step, which reads it to choose the increment.
            held_.start();
            Invalidate(FALSE);
            const HWND self = m_hWnd;
            Step();
            // The parent's handlers ran inside Step and may have destroyed the control or ended
            // the press; the timer must not start then.
            if (FromHandle(self) == this && pressed_ != 0) repeat_.start(500);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (pressed_ != 0) {
                const bool over = ButtonAt(point) == pressed_;
                if (over != over_pressed_) {
                    over_pressed_ = over;
                    Invalidate(FALSE);
                }
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (pressed_ == 0) return 0;
            // Cleared before the capture is released, so a WM_CAPTURECHANGED caused by that
            // returns at the check above and SB_ENDSCROLL goes out once.
            pressed_ = 0;
            repeat_.stop();
            held_.invalidate();
            if (message == WM_LBUTTONUP && GetCapture() == this) ReleaseCapture();
            Notify(SB_ENDSCROLL);
            Invalidate(FALSE);
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace pal
