#pragma once

// Script controls without a window of their own (the windowless label and group box): the
// container they live in paints them and routes the mouse to them through IWindowlessCtrl,
// which the control hands out for QueryInterface id 528 on its GetUnknown.

#include <map>
#include <vector>

#include "pal/wnd_defs.h"
#include "qb/export.h"

namespace pal {
class CDC;
class CWnd;
}  // namespace pal

namespace zelcontrol {

class IVDPUIC;

inline constexpr int kWindowlessCtrlId = 528;

class IWindowlessCtrl {
public:
    // The control's rectangle in its container's client coordinates.
    virtual void GetRect(pal::RECT* out) = 0;
    // Paints the control into the container's device context at that rectangle.
    virtual void Draw(pal::CDC* dc, int left, int top, int right, int bottom) = 0;
    // A left-button press, a left double click, a right-button press inside the rectangle
    // (x and y in the container's client coordinates).
    virtual void OnClick() = 0;
    virtual void OnDblClick() = 0;
    virtual void OnContextMenu(pal::UINT flags, int x, int y) = 0;

protected:
    ~IWindowlessCtrl() = default;
};

// The windowless part of a child (QueryInterface 528 on its GetUnknown), null when it has none.
QB_EXPORT IWindowlessCtrl* WindowlessOf(IVDPUIC* child);

// The container side: the windowless children in registration order and the rectangle each
// was last drawn at.
class QB_EXPORT CWindowlessChildren {
public:
    // Code 0 of a windowless child: entered with an empty rectangle, then repainted.
    void Register(pal::CWnd* container, IVDPUIC* child);
    // Code 2: the area where the child was last drawn is invalidated and the child forgotten, so
    // that a child taken away leaves no picture of itself behind.
    void Unregister(pal::CWnd* container, IVDPUIC* child);
    // Codes 3 and 5: the old and the new rectangle are invalidated.
    void Repaint(pal::CWnd* container, IVDPUIC* child);
    // Draws the visible children, the last registered on top, and excludes each rectangle
    // from the clip region so that the background that follows leaves them alone.
    void Paint(pal::CDC* dc);
    // The topmost visible child under the point, null when there is none.
    IWindowlessCtrl* HitTest(pal::POINT point);
    void Clear();
    const std::vector<IVDPUIC*>& Children() const { return m_children; }

private:
    std::vector<IVDPUIC*> m_children;
    std::map<IVDPUIC*, pal::RECT> m_rects;
};

// The control side: a windowless control's rectangle in its container's client coordinates
// (its design rectangle times the container's scale factors, truncated; a left or top of 0
// stays 0). Without a container `out` is left as it was.
QB_EXPORT void WindowlessControlRect(IVDPUIC* control, pal::RECT* out);

// The three mouse messages a container routes to its windowless children (left-button press,
// left double click, right-button press; x and y in lParam): the topmost visible child under
// the point gets OnClick, OnDblClick or OnContextMenu. NotTaken for another message or when no
// child was hit; the container then lets the message take its own course. The child's handler
// runs scripts and menu loops that may free the container itself: ContainerGone then, and the
// caller reads nothing more of it.
enum class WindowlessRoute { NotTaken, Taken, ContainerGone };
QB_EXPORT WindowlessRoute RouteWindowlessMouse(pal::CWnd& container, CWindowlessChildren& children,
                                               pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam);

}  // namespace zelcontrol
