#pragma once

// What a script screen needs of the composite screen that may hold it: the composite host found
// through the screen's block (tbi_GetCmpScreen) and the messages exchanged with its window.

#include "pal/wnd_defs.h"

namespace zelcore {

class IZelCompositeScreen {
public:
    // The composite's script object (script type "CmpScreen"); the composite keeps it.
    virtual void* GetCompositeInfo() = 0;
    // The composite screen window.
    virtual pal::HWND GetHwnd() = 0;
    virtual void* GetActiveChild() = 0;

protected:
    ~IZelCompositeScreen() = default;
};

}  // namespace zelcore

namespace zelcontrol {

// wParam: a 260-byte text buffer to which the receiver appends its screen path.
inline constexpr pal::UINT UM_GETSCREENPATH = 0x7FFC;
inline constexpr int kScreenPathSize = 260;
// To a screen: wParam points to three ints (size 12, a, b) for the site's OnScreenEvent. To a
// composite screen window: wParam a font handle, lParam 0: lay out with that font.
inline constexpr pal::UINT UM_SCREENEVENT = 2024;
// From outside the system: the screen applies the global code.
inline constexpr pal::UINT UM_APPLYGLOBALCODE = 8024;
// WM_COMMAND ids of the process-wide linked-screen menu that a screen carries out.
inline constexpr int kLinkedScreenFirst = 33000;
inline constexpr int kLinkedScreenLast = 33040;

}  // namespace zelcontrol
