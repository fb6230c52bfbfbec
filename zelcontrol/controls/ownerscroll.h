#pragma once

// CXeScrollBarBase: a scroll bar window that lays itself out, hit-tests, tracks the mouse, the
// keys and its timers and answers the scroll bar messages (SBM_), telling its parent of
// scrolling as a scroll bar control does (WM_VSCROLL / WM_HSCROLL, lParam = its handle). All
// drawing is left to a derived class (DrawScrollBar).

#include "pal/controls/scrollbar.h"
#include "pal/wnd.h"
#include "qb/export.h"

class QB_EXPORT CXeScrollBarBase : public pal::CScrollBar {
public:
    // The bar's parts; 0 none.
    enum Part { kNone = 0, kArrow1 = 1, kArrow2 = 2, kPageUp = 3, kPageDown = 4, kThumb = 5 };
    // Menu commands of the shortcut menu.
    static constexpr pal::UINT kCmdLineUp = 0x1000, kCmdLineDown = 0x1001, kCmdPageUp = 0x1002,
                               kCmdPageDown = 0x1003, kCmdScrollHere = 0x1004, kCmdTop = 0x1006,
                               kCmdBottom = 0x1007;
    static constexpr int kMinThumb = 8;

    CXeScrollBarBase() = default;
    ~CXeScrollBarBase() override;

    using pal::CScrollBar::Create;
    pal::BOOL Create(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id);

    // Draws the whole bar; the base draws nothing.
    virtual void DrawScrollBar(pal::CDC* dc);
    // Whether a shortcut menu is offered (an owner exists and allows it); the base has none.
    virtual bool HasShortcutMenu() const { return false; }
    // Runs one command of the shortcut menu (the ids above).
    void OnMenuCommand(pal::UINT command);
    // The items of the shortcut menu for this bar's orientation: (id, text), id 0 a separator.
    std::vector<std::pair<pal::UINT, const char*>> MenuItems() const;

    // Nearest integer as the bar rounds: a remainder above one half rounds away from zero.
    static int Nearest(double value);

    int Position() const { return m_nPos; }
    int TrackPosition() const { return m_nTrackPos; }
    int HighestPosition() const { return m_nHighest; }
    int HotPart() const { return m_nHot; }
    int PressedPart() const { return m_nPressed; }
    bool IsHorizontal() const { return m_bHorizontal; }
    bool IsBarEnabled() const { return m_bEnabled; }
    double PixelsPerUnit() const { return m_dPixelsPerUnit; }
    const pal::CRect& ThumbRect() const { return m_rcThumb; }
    const pal::CRect& Arrow1Rect() const { return m_rcArrow1; }
    const pal::CRect& Arrow2Rect() const { return m_rcArrow2; }
    const pal::CRect& PageUpRect() const { return m_rcPageUp; }
    const pal::CRect& PageDownRect() const { return m_rcPageDown; }
    const pal::CRect& TrackRect() const { return m_rcTrack; }
    const pal::CRect& BarRect() const { return m_rcBar; }
    // The rectangle of a part (empty for none).
    pal::CRect PartRect(int part) const;
    int HitTest(pal::CPoint point) const;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT DefWindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    pal::CWnd* m_pOwner = nullptr;

private:
    void Layout();
    void RecalcHighest();
    void LimitPosition();
    void ReEnable();
    void Notify(pal::UINT code, int pos = 0);
    int PartCode(int part) const;
    int Along(pal::CPoint point) const { return m_bHorizontal ? point.x : point.y; }
    void ButtonDown(pal::CPoint point);
    void MouseMove(pal::CPoint point);
    void ButtonUp();
    void ShowMenu(pal::CPoint screen);
    void ScrollHere();

    pal::CWnd* m_pParent = nullptr;
    bool m_bEnabled = true;
    bool m_bFocus = false;
    bool m_bBlink = false;
    bool m_bHorizontal = true;
    int m_nPos = 0;
    int m_nTrackPos = 0;
    pal::UINT m_nPage = 1;
    int m_nMin = 0;
    int m_nMax = 0;
    bool m_bDisabledNoScroll = false;
    int m_nHighest = 0;
    bool m_bDragging = false;
    bool m_bLeaveTracking = false;
    bool m_bEndScrollPending = false;
    int m_nHot = kNone;
    int m_nPressed = kNone;
    pal::CPoint m_ptMenu;
    pal::CRect m_rcBar, m_rcThumb, m_rcArrow1, m_rcArrow2, m_rcPageUp, m_rcPageDown, m_rcTrack;
    double m_dPixelsPerUnit = 0.0;
    int m_nArrowOverride = 0;
    int m_nGrab = 0;
};
