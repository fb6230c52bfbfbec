#pragma once

// The skinned scroll bar as other libraries take it: zelGetISkinScroll makes a bar object (a
// scroll bar control whose window the caller creates through GetWnd); the caller deletes it.
// zelGetISkinScrollWnd puts a frame with two such bars round a window (the target) and returns
// the frame, which mirrors the target's scroll state.

#include "pal/wnd.h"
#include "qb/export.h"

namespace zelcontrol {

class ISkinScroll {
public:
    virtual ~ISkinScroll() = default;
    virtual pal::CWnd* GetWnd() = 0;
    virtual int GetScrollPos() = 0;
    virtual void SetLightSkin(int light) = 0;
};

class ISkinScrollWnd {
public:
    virtual ~ISkinScrollWnd() = default;
    virtual pal::CWnd* GetWnd() = 0;
    virtual void SetKeepOnDestroy(int keep) = 0;
    virtual void SetLightSkin(int light) = 0;
};

// The frame's private message: wParam the target shows a vertical bar, lParam it is on the left.
inline constexpr pal::UINT WM_SKINSCROLL_LAYOUT = 0x0400 + 100;

}  // namespace zelcontrol

QB_EXPORT_C zelcontrol::ISkinScroll* zelGetISkinScroll();
QB_EXPORT_C zelcontrol::ISkinScrollWnd* zelGetISkinScrollWnd(pal::CWnd* target);
