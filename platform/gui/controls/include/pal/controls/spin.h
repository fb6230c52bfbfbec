#pragma once

// CSpinButtonCtrl: the up-down control. Two arrow buttons (stacked, or side by side with
// UDS_HORZ) that step a position inside a range. The default range runs from 100 (lower) to 0
// (upper), so that the up arrow, which always moves towards the upper end, lowers the number
// until the range is set.
//
// Each step (a press, repeated while the button is held, faster after the UDACCEL times)
// sends WM_NOTIFY UDN_DELTAPOS (NMUPDOWN: the position and the proposed delta, +1 / -1 times
// the acceleration towards the upper / lower end) to the parent; a non-zero answer cancels
// the step, and the parent may change iDelta. It is sent also at the ends of the range, where
// the position then stays (or wraps round with UDS_WRAP). When the position changed, the buddy
// gets the number as its text (UDS_SETBUDDYINT, with thousands separators unless
// UDS_NOTHOUSANDS) and the parent WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with
// SB_THUMBPOSITION and the position, lParam = the control's handle; releasing the button sends
// SB_ENDSCROLL. With UDS_SETBUDDYINT the position is read back from the buddy's text before a
// step and by GetPos. UDS_AUTOBUDDY takes the previous sibling as the buddy; UDS_ALIGNRIGHT /
// UDS_ALIGNLEFT place the control at that side of its buddy, narrowing the buddy.
//
// Painting and the mouse are the default handling (DefWindowProc), so a class that paints
// its own face still gets the stepping through Default().

#include <QElapsedTimer>
#include <QTimer>

#include <vector>

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD UDS_WRAP = 0x0001;
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
inline constexpr DWORD UDS_ALIGNLEFT = 0x0008;
inline constexpr DWORD UDS_AUTOBUDDY = 0x0010;
inline constexpr DWORD UDS_ARROWKEYS = 0x0020;
inline constexpr DWORD UDS_HORZ = 0x0040;
inline constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
inline constexpr DWORD UDS_HOTTRACK = 0x0100;

// wParam, lParam and result of each message:
inline constexpr UINT UDM_SETRANGE = WM_USER + 101;    // 0, MAKELPARAM(upper, lower)
inline constexpr UINT UDM_GETRANGE = WM_USER + 102;    // → MAKELPARAM(upper, lower)
inline constexpr UINT UDM_SETPOS = WM_USER + 103;      // 0, MAKELPARAM(pos, 0) → previous
inline constexpr UINT UDM_GETPOS = WM_USER + 104;      // → MAKELPARAM(pos, error)
inline constexpr UINT UDM_SETBUDDY = WM_USER + 105;    // buddy handle → previous buddy
inline constexpr UINT UDM_GETBUDDY = WM_USER + 106;    // → buddy handle
inline constexpr UINT UDM_SETACCEL = WM_USER + 107;    // count, UDACCEL* → TRUE
inline constexpr UINT UDM_GETACCEL = WM_USER + 108;    // count, UDACCEL* → count of the table
inline constexpr UINT UDM_SETBASE = WM_USER + 109;     // 10 or 16 → previous base
inline constexpr UINT UDM_GETBASE = WM_USER + 110;     // → base
inline constexpr UINT UDM_SETRANGE32 = WM_USER + 111;  // lower, upper
inline constexpr UINT UDM_GETRANGE32 = WM_USER + 112;  // int* lower, int* upper
inline constexpr UINT UDM_SETPOS32 = WM_USER + 113;    // 0, pos → previous
inline constexpr UINT UDM_GETPOS32 = WM_USER + 114;    // 0, BOOL* error → pos

inline constexpr UINT UDN_FIRST = 0u - 721u;
inline constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;

struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};
using LPNMUPDOWN = NMUPDOWN*;

struct UDACCEL {
    UINT nSec = 0;  // seconds the button has been held
    UINT nInc = 1;  // step from then on
};

class QB_EXPORT CSpinButtonCtrl : public CWnd {
public:
    CSpinButtonCtrl();
    ~CSpinButtonCtrl() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetRange(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    void SetRange32(int lower, int upper) { SetRange(lower, upper); }
    void GetRange(int& lower, int& upper) const { GetRange32(lower, upper); }
    void GetRange32(int& lower, int& upper) const {
        SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    }
    int SetPos(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
    int SetPos32(int pos) { return SetPos(pos); }
    int GetPos() const { return GetPos32(); }
    int GetPos32(BOOL* error = nullptr) const {
        return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
    }
    CWnd* SetBuddy(CWnd* buddy) {
        return FromHandle(static_cast<HWND>(SendMessage(UDM_SETBUDDY, buddy != nullptr ? buddy->m_hWnd : 0)));
    }
    CWnd* GetBuddy() const { return FromHandle(static_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
    int SetBase(int base) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(base))); }
    UINT GetBase() const { return static_cast<UINT>(SendMessage(UDM_GETBASE)); }
    BOOL SetAccel(int count, UDACCEL* accel) {
        return static_cast<BOOL>(
            SendMessage(UDM_SETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)));
    }
    UINT GetAccel(int count, UDACCEL* accel) const {
        return static_cast<UINT>(
            SendMessage(UDM_GETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)));
    }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Horizontal() const { return (GetStyle() & UDS_HORZ) != 0; }
    // 1: the up (horizontal: right) button, -1: the down (left) one, 0: neither.
    int ButtonAt(QPoint p) const;
    void Step();
    int ReadBuddy(bool* ok) const;
    void WriteBuddy();
    void AttachBuddy(HWND buddy);
    void Paint(CDC& dc);
    void Notify(UINT code);

    int lower_ = 100;
    int upper_ = 0;
    int pos_ = 0;
    int base_ = 10;
    HWND buddy_ = 0;
    std::vector<UDACCEL> accel_{{0, 1}, {2, 5}, {5, 20}};
    int pressed_ = 0;  // the button held, as ButtonAt
    bool over_pressed_ = false;
    QTimer repeat_;
    QElapsedTimer held_;
};

}  // namespace pal
