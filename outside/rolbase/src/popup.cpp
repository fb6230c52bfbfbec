// The pop-ups that follow the main frame.

#include <set>

#include "rolbase/rolbase.h"

namespace {

std::set<pal::HWND>& Popups() {
    static std::set<pal::HWND> popups;
    return popups;
}

}  // namespace

// Adding a window twice or removing an unknown one changes nothing, since the set holds a handle
// once. Every path returns 0.
int apc_RegisterPopup(pal::HWND wnd, int, int on) {
    if (wnd == 0) return 0;
    if (on != 0)
        Popups().insert(wnd);
    else
        Popups().erase(wnd);
    return 0;
}

bool apc_IsPopupRegistered(pal::HWND wnd) {
    return Popups().count(wnd) != 0;
}
