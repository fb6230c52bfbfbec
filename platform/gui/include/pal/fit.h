#pragma once

// A window sized to what it holds: its client area grown, whatever its frame and caption take,
// until its controls and the margin round them fit. The layouts of the dialogs give their
// controls' places in client coordinates; the window's frame and caption are the platform's and
// differ from the system's, so a window sized by its outer rectangle alone cuts its lowest
// controls.

#include <algorithm>

#include "pal/wnd.h"

namespace pal {

// Grows the window (its top-left corner stays) so that its client area is at least `cx` wide and
// `cy` high; it never shrinks.
inline void FitClientSize(CWnd& wnd, int cx, int cy) {
    RECT client{};
    wnd.GetClientRect(&client);
    const int wider = std::max(0, cx - static_cast<int>(client.right));
    const int higher = std::max(0, cy - static_cast<int>(client.bottom));
    if (wider == 0 && higher == 0) return;
    RECT window{};
    wnd.GetWindowRect(&window);
    wnd.SetWindowPos(nullptr, 0, 0, window.right - window.left + wider, window.bottom - window.top + higher,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Grows the window until every visible child lies inside its client area with `margin` pixels
// right of and below the furthest.
inline void FitClientToChildren(CWnd& wnd, int margin) {
    int right = 0, bottom = 0;
    for (CWnd* child : wnd.ChildWindows()) {
        // Shown or not yet (a dialog's controls are placed before the dialog shows).
        if (child == nullptr || (child->GetStyle() & WS_VISIBLE) == 0) continue;
        RECT rc{};
        child->GetWindowRect(&rc);
        wnd.ScreenToClient(&rc);
        right = std::max(right, static_cast<int>(rc.right));
        bottom = std::max(bottom, static_cast<int>(rc.bottom));
    }
    FitClientSize(wnd, right + margin, bottom + margin);
}

}  // namespace pal
