#pragma once

// The position a scroll bar control's own bar moves to for one WM_VSCROLL/WM_HSCROLL request,
// shared by the plain and the candle scroll bar controls: a line is 1, a page `page`, the
// thumb's position comes in the high word, and the result is at least 0, then at most max.

#include <algorithm>

#include "pal/types.h"
#include "pal/wnd_defs.h"

namespace zelcontrol {

inline int NextScrollPos(pal::WPARAM wParam, int current, int page, int max) {
    long long next = current;  // a page past either end of the whole numbers is no overflow
    switch (static_cast<pal::UINT>(wParam & 0xFFFF)) {
        case pal::SB_LINEUP:
            next = current - 1LL;
            break;
        case pal::SB_LINEDOWN:
            next = current + 1LL;
            break;
        case pal::SB_PAGEUP:
            next = static_cast<long long>(current) - page;
            break;
        case pal::SB_PAGEDOWN:
            next = static_cast<long long>(current) + page;
            break;
        case pal::SB_THUMBPOSITION:
        case pal::SB_THUMBTRACK:
            next = static_cast<int>((wParam >> 16) & 0xFFFF);
            break;
        case pal::SB_TOP:
            next = 0;
            break;
        case pal::SB_BOTTOM:
            next = max;
            break;
        default:
            break;
    }
    // Below 0 becomes 0, then above the maximum becomes the maximum: with a negative maximum
    // every request ends there.
    return static_cast<int>(std::min(std::max(next, 0LL), static_cast<long long>(max)));
}

}  // namespace zelcontrol
