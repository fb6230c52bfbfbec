#pragma once

// CSliderCtrl: the trackbar control. It keeps a range (default 0 to 100), a position, line
// (1) and page (a fifth of the range) sizes and tick marks, and moves its own position: a
// drag of the thumb (TB_THUMBTRACK while moving, TB_THUMBPOSITION when released), a press in
// the channel (TB_PAGEUP / TB_PAGEDOWN towards the press, repeated while held) and the keys
// (arrows: TB_LINEUP / TB_LINEDOWN, Page Up / Down, Home: TB_TOP, End: TB_BOTTOM) each tell the
// parent with WM_HSCROLL (WM_VSCROLL with TBS_VERT), wParam = MAKEWPARAM(code, position for the
// thumb codes), lParam = the slider's handle, and end with TB_ENDTRACK.
//
// With TBS_TOOLTIPS a tip beside the thumb shows the position while the thumb is dragged.
//
// Before painting it asks its parent for the background with WM_CTLCOLORSTATIC (reflected to
// the slider first, CWnd::OnChildNotify); a null answer leaves the background unpainted.
// Painting, the mouse and the keys are the default handling (DefWindowProc).

#include <QTimer>

#include <memory>
#include <vector>

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD TBS_AUTOTICKS = 0x0001;
inline constexpr DWORD TBS_VERT = 0x0002;
inline constexpr DWORD TBS_HORZ = 0x0000;
inline constexpr DWORD TBS_TOP = 0x0004;
inline constexpr DWORD TBS_BOTTOM = 0x0000;
inline constexpr DWORD TBS_LEFT = 0x0004;
inline constexpr DWORD TBS_RIGHT = 0x0000;
inline constexpr DWORD TBS_BOTH = 0x0008;
inline constexpr DWORD TBS_NOTICKS = 0x0010;
inline constexpr DWORD TBS_NOTHUMB = 0x0080;
inline constexpr DWORD TBS_TOOLTIPS = 0x0100;

inline constexpr UINT TB_LINEUP = 0;
inline constexpr UINT TB_LINEDOWN = 1;
inline constexpr UINT TB_PAGEUP = 2;
inline constexpr UINT TB_PAGEDOWN = 3;
inline constexpr UINT TB_THUMBPOSITION = 4;
inline constexpr UINT TB_THUMBTRACK = 5;
inline constexpr UINT TB_TOP = 6;
inline constexpr UINT TB_BOTTOM = 7;
inline constexpr UINT TB_ENDTRACK = 8;

// wParam, lParam and result of each message:
inline constexpr UINT TBM_GETPOS = WM_USER;            // → position
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;   // → minimum
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;   // → maximum
inline constexpr UINT TBM_SETTIC = WM_USER + 4;        // 0, position of a tick → TRUE
inline constexpr UINT TBM_SETPOS = WM_USER + 5;        // redraw, position
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;      // redraw, MAKELPARAM(min, max)
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;   // redraw, minimum
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;   // redraw, maximum
inline constexpr UINT TBM_CLEARTICS = WM_USER + 9;     // redraw
inline constexpr UINT TBM_GETNUMTICS = WM_USER + 16;   // → ticks, the two ends included
inline constexpr UINT TBM_SETTICFREQ = WM_USER + 20;   // frequency (TBS_AUTOTICKS)
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;  // 0, size → previous size
inline constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
inline constexpr UINT TBM_SETLINESIZE = WM_USER + 23;  // 0, size → previous size
inline constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
inline constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;    // 0, RECT*
inline constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;  // 0, RECT*
inline constexpr UINT TBM_GETTOOLTIPS = WM_USER + 30;  // → the position tip (CToolTipCtrl*), null without

class CToolTipCtrl;

class QB_EXPORT CSliderCtrl : public CWnd {
public:
    CSliderCtrl();
    ~CSliderCtrl() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
    void SetRange(int min, int max, BOOL redraw = FALSE);
    void SetRangeMin(int min, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, redraw, min); }
    void SetRangeMax(int max, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, redraw, max); }
    void GetRange(int& min, int& max) const {
        min = GetRangeMin();
        max = GetRangeMax();
    }
    int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
    void SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency)); }
    BOOL SetTic(int pos) { return static_cast<BOOL>(SendMessage(TBM_SETTIC, 0, pos)); }
    void ClearTics(BOOL redraw = FALSE) { SendMessage(TBM_CLEARTICS, redraw); }
    UINT GetNumTics() const { return static_cast<UINT>(SendMessage(TBM_GETNUMTICS)); }
    int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
    int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
    int SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
    int GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
    void GetChannelRect(RECT* rc) const { SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(rc)); }
    void GetThumbRect(RECT* rc) const { SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(rc)); }
    CToolTipCtrl* GetToolTips() const {
        return reinterpret_cast<CToolTipCtrl*>(SendMessage(TBM_GETTOOLTIPS));
    }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Vertical() const { return (GetStyle() & TBS_VERT) != 0; }
    QRect Channel() const;
    QRect Thumb() const;
    int PosAt(QPoint p) const;
    void Notify(UINT code, int pos = 0);
    bool Move(int pos, UINT code);  // sets the position and notifies when it changed
    void Paint(CDC& dc);
    void PageRepeat();
    void Key(UINT vk);
    void PositionTip(bool show);

    int min_ = 0;
    int max_ = 100;
    int pos_ = 0;
    int line_ = 1;
    int page_ = 20;
    int tic_freq_ = 1;
    std::vector<int> tics_;
    enum class Press { kNone, kThumb, kPage };
    Press press_ = Press::kNone;
    int drag_offset_ = 0;
    QPoint press_point_;
    QTimer repeat_;
    std::unique_ptr<CToolTipCtrl> tip_;  // TBS_TOOLTIPS: made at the first drag
};

}  // namespace pal
