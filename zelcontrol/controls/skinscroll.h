#pragma once

// Skin scroll bars: CSkinScrollBar, a scroll bar control painted from the skin bitmap (9 columns
// by 6 rows of square cells: arrows, thumbs, tracks and the corner; normal, hot and pressed rows
// for the dark and the light look), and CSkinScrollWnd, a frame put around a window (the target)
// that hides the target's own scroll bars and shows two skin bars in their place, mirroring the
// target's scroll state and passing their scrolling on to it.

#include <map>

#include "pal/controls/scrollbar.h"
#include "pal/wnd.h"
#include "qb/export.h"
#include "zelcontrol/skinscroll.h"

namespace zelcontrol {}  // namespace zelcontrol

class QB_EXPORT CSkinScrollBar : public pal::CScrollBar, public zelcontrol::ISkinScroll {
public:
    // Parts; their numbers are the scroll codes they send.
    enum Part { kNone = -1, kArrow1 = 0, kArrow2 = 1, kPageUp = 2, kPageDown = 3, kThumb = 5 };
    static constexpr pal::UINT kSkinId = 1039;

    CSkinScrollBar();
    ~CSkinScrollBar() override;

    pal::CWnd* GetWnd() override { return this; }
    int GetScrollPos() override;
    void SetLightSkin(int light) override { m_bLightSkin = light; }

    // Draws with a skin that someone else owns (the frame's), with its cell size and thickness.
    void UseSkin(pal::HBITMAP skin);
    bool IsVertical() const { return (GetStyle() & pal::SBS_VERT) != 0; }
    bool IsDragging() const { return m_bDragging; }
    int CellSize() const { return m_nCell; }
    int HotPart() const { return m_nHot; }
    int PressedPart() const { return m_nPressed; }
    // The skin's row of a state (0 normal, 1 hot, 2 pressed) in the current look.
    int SkinRow(int state) const;
    // Geometry along the bar: the start and end of a part (end == start: empty).
    struct Geometry {
        int arrow = 0, track = 0, thumb = 0, rest = 0, offset = 0;
        bool thumb_drawn = false;
    };
    Geometry Measure() const;
    void PartRange(int part, int* start, int* end) const;
    int HitTest(pal::CPoint point) const;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Adopt(pal::HBITMAP skin, bool own);
    void Paint(pal::CDC* dc);
    void DrawPart(pal::CDC* dc, pal::CDC* skin, int part, int row);
    void Notify(pal::UINT code, int pos = 0);
    int Highest() const;
    void ButtonDown(pal::CPoint point);
    void MouseMove(pal::CPoint point);
    void ButtonUp(pal::CPoint point);
    void OnRepeat();
    int Along(pal::CPoint p) const { return IsVertical() ? p.y : p.x; }

    pal::HBITMAP m_hSkin = nullptr;
    bool m_bOwnSkin = false;
    int m_nCell = 16;
    int m_nLength = 0;
    pal::SCROLLINFO m_si;
    bool m_bDragging = false;
    pal::CPoint m_ptDrag;
    int m_nDragPos = 0;
    int m_nPressed = kNone;
    bool m_bRepeatStarted = false;
    int m_nHot = kNone;
    bool m_bPaused = false;
    bool m_bLeaveTracking = false;
    int m_bLightSkin = 0;
};

class QB_EXPORT CSkinScrollWnd : public pal::CWnd, public zelcontrol::ISkinScrollWnd {
public:
    CSkinScrollWnd();
    ~CSkinScrollWnd() override;

    pal::CWnd* GetWnd() override { return this; }
    void SetKeepOnDestroy(int keep) override { m_bKeepOnDestroy = keep; }
    void SetLightSkin(int light) override;

    // Puts the frame around the target; false when the frame cannot be made.
    bool Attach(pal::CWnd* target);
    // The frame around a target window, null when none.
    static CSkinScrollWnd* FromTarget(pal::HWND target);

    CSkinScrollBar& HorzBar() { return m_sbHorz; }
    CSkinScrollBar& VertBar() { return m_sbVert; }
    pal::CWnd& Clip() { return m_wndLimit; }
    pal::CWnd* Target() const { return m_pTarget; }
    int CornerMode() const { return m_nCorner; }

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    pal::LRESULT TargetProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            const pal::CWnd::SubclassNext& next);
    void Detach();
    void EndWithTarget();
    void Sync(CSkinScrollBar& bar, int which, bool enable);
    void Layout();
    static std::map<pal::HWND, CSkinScrollWnd*>& Frames();

    int m_nCell = 16;
    CSkinScrollBar m_sbHorz;
    CSkinScrollBar m_sbVert;
    pal::CWnd m_wndLimit;
    pal::HBITMAP m_hSkin = nullptr;
    bool m_bRelaying = false;
    int m_nCorner = 0;
    int m_bKeepOnDestroy = 0;
    int m_bLightSkin = 0;
    pal::CWnd* m_pTarget = nullptr;
    pal::HWND m_hTarget = 0;
    pal::CRect m_rcFrame;  // the frame's place in the target's first parent
    bool m_bVertShown = false, m_bHorzShown = false, m_bLeft = false;
    bool m_bEnding = false;             // the frame's window is being destroyed
    bool m_bDeleteOnNcDestroy = false;  // the target has ended: the frame goes with its window
};
