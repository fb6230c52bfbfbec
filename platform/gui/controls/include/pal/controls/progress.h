#pragma once

// CProgressCtrl: the progress bar control. Range (default 0 to 100), position (kept inside
// the range), step (default 10; StepIt wraps to the low end past the high end), bar and
// background colours. It paints a sunken frame with blocks of the bar colour (one smooth bar
// with PBS_SMOOTH, from the bottom up with PBS_VERTICAL) as its default handling
// (DefWindowProc), so a derived class that paints itself reads the state with the PBM_
// messages below.

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD PBS_SMOOTH = 0x01;
inline constexpr DWORD PBS_VERTICAL = 0x04;

// wParam, lParam and result of each message:
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;     // 0, MAKELPARAM(low, high) → previous MAKELPARAM
inline constexpr UINT PBM_SETPOS = WM_USER + 2;       // position → previous position
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;     // delta → previous position
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;      // step → previous step
inline constexpr UINT PBM_STEPIT = WM_USER + 5;       // → previous position
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;   // low, high → previous MAKELPARAM
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;     // TRUE: low / FALSE: high, PBRANGE* or 0
inline constexpr UINT PBM_GETPOS = WM_USER + 8;       // → position
inline constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;  // 0, COLORREF (CLR_DEFAULT: the system's)
inline constexpr UINT PBM_SETBKCOLOR = 0x2001;        // 0, COLORREF → previous colour
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;

struct PBRANGE {
    int iLow = 0;
    int iHigh = 0;
};

class QB_EXPORT CProgressCtrl : public CWnd {
public:
    CProgressCtrl() = default;
    ~CProgressCtrl() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetRange(short low, short high) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(low, high)); }
    void SetRange32(int low, int high) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(low), high); }
    void GetRange(int& low, int& high) const;
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int OffsetPos(int delta) {
        return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta)));
    }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
    COLORREF SetBarColor(COLORREF color) {
        return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(color)));
    }
    COLORREF SetBkColor(COLORREF color) {
        return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, static_cast<LPARAM>(color)));
    }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int SetPosition(int pos);
    void Paint(CDC& dc);

    int low_ = 0;
    int high_ = 100;
    int pos_ = 0;
    int step_ = 10;
    COLORREF bar_ = CLR_DEFAULT;
    COLORREF back_ = CLR_DEFAULT;
};

}  // namespace pal
