#pragma once

// CScrollBar: the scroll bar control. It keeps a range (empty at creation), a page and a
// position, and sends WM_VSCROLL (SBS_VERT) or WM_HSCROLL (SBS_HORZ) to its parent with the
// request codes of pal/wnd.h and lParam = its own handle; the parent moves the position. The
// state is reached through the SBM_ messages, which CWnd's scroll calls with SB_CTL send too.
// Painting and the mouse are the control's default handling (DefWindowProc), which a derived
// class reaches through Default().

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

class ScrollBarPart;

inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;

// wParam, lParam and result of each message:
inline constexpr UINT SBM_SETPOS = 0x00E0;            // position, redraw → previous position
inline constexpr UINT SBM_GETPOS = 0x00E1;            // → position
inline constexpr UINT SBM_SETRANGE = 0x00E2;          // min, max → previous position
inline constexpr UINT SBM_GETRANGE = 0x00E3;          // int* min, int* max
inline constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;     // ESB_ flags → TRUE
inline constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;    // as SBM_SETRANGE, redrawn
inline constexpr UINT SBM_SETSCROLLINFO = 0x00E9;     // redraw, SCROLLINFO* → new position
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EA;     // 0, SCROLLINFO* (fMask set) → TRUE
inline constexpr UINT SBM_GETSCROLLBARINFO = 0x00EB;  // 0, SCROLLBARINFO* → TRUE

// States of SCROLLBARINFO's parts.
inline constexpr DWORD STATE_SYSTEM_UNAVAILABLE = 0x00000001;
inline constexpr DWORD STATE_SYSTEM_PRESSED = 0x00000008;
inline constexpr DWORD STATE_SYSTEM_INVISIBLE = 0x00008000;
inline constexpr DWORD STATE_SYSTEM_OFFSCREEN = 0x00010000;

// The bar's rectangle (screen), the first arrow's length, the thumb's start and end along the
// bar, and the states of the bar (0), the first arrow (1), the page-up area (2), the thumb (3),
// the page-down area (4) and the second arrow (5).
struct SCROLLBARINFO {
    DWORD cbSize = sizeof(SCROLLBARINFO);
    RECT rcScrollBar{};
    int dxyLineButton = 0;
    int xyThumbTop = 0;
    int xyThumbBottom = 0;
    int reserved = 0;
    DWORD rgstate[6]{};
};
static_assert(sizeof(SCROLLBARINFO) == 60);

class QB_EXPORT CScrollBar : public CWnd {
public:
    CScrollBar();
    ~CScrollBar() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    BOOL SetScrollInfo(const SCROLLINFO* info, BOOL redraw = TRUE) {
        CWnd::SetScrollInfo(SB_CTL, info, redraw);
        return TRUE;
    }
    BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const {
        return CWnd::GetScrollInfo(SB_CTL, info, mask);
    }
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return CWnd::SetScrollPos(SB_CTL, pos, redraw); }
    int GetScrollPos() const { return CWnd::GetScrollPos(SB_CTL); }
    void SetScrollRange(int min, int max, BOOL redraw = TRUE) {
        CWnd::SetScrollRange(SB_CTL, min, max, redraw);
    }
    void GetScrollRange(int* min, int* max) const { CWnd::GetScrollRange(SB_CTL, min, max); }
    int GetScrollLimit() const { return CWnd::GetScrollLimit(SB_CTL); }
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) { return CWnd::EnableScrollBar(SB_CTL, arrows); }
    void ShowScrollBar(BOOL show = TRUE) { CWnd::ShowScrollBar(SB_CTL, show); }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    ScrollBarPart& Part();
    void Press(CPoint point);
    std::unique_ptr<ScrollBarPart> part_;
};

}  // namespace pal
