#pragma once

// The position a scroll bar control's own bar moves to for one WM_VSCROLL/WM_HSCROLL request,
// shared by the plain and the candle scroll bar controls: a line is 1, a page `page`, the
// thumb's position comes in the high word, and the result stays within 0..max.

#include <algorithm>

#include "pal/types.h"
#include "pal/wnd_defs.h"

namespace zelcontrol {

inline int NextScrollPos(pal::WPARAM wParam, int current, int page, int max) {
    int next = current;
    switch (static_cast<pal::UINT>(wParam & 0xFFFF)) {
        case pal::SB_LINEUP:
            next = current - 1;
            break;
        case pal::SB_LINEDOWN:
            next = current + 1;
            break;
        case pal::SB_PAGEUP:
            next = current - page;
            break;
        case pal::SB_PAGEDOWN:
            next = current + page;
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
    return std::clamp(next, 0, std::max(0, max));
}

}  // namespace zelcontrol
