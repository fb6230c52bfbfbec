#pragma once

// The skinned scroll bar as other libraries take it: zelGetISkinScroll makes a bar object (a
// scroll bar control whose window the caller creates through GetWnd); the caller deletes it.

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

}  // namespace zelcontrol

QB_EXPORT_C zelcontrol::ISkinScroll* zelGetISkinScroll();
