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
    // The control (zelcontrol::IVDPUIC) that has the focus in the shown child of the first tab,
    // as the child's scaling part answers; null when there is none.
    virtual void* GetActiveChild() = 0;

protected:
    ~IZelCompositeScreen() = default;
};

}  // namespace zelcore

namespace zelcontrol {

class IVDPUIC;

// The scaling part of a screen that a composite screen holds, which the composite reaches with
// QueryInterface(kScalingPartId) on the screen's IZelUnknown: the screen's layout mode, its
// scale for a font size, its bold setting and the control that has the focus.
inline constexpr int kScalingPartId = 0x7000;

class IScreenScaling {
public:
    // The layout mode (0 fixed, 1 ratio, 2 zoom); returns the previous one. Modes 1 and 2 also
    // become the mode the screen returns to after a font-size step.
    virtual int SetScalingMode(int mode) = 0;
    virtual int GetScalingMode() = 0;
    // The font-size step for a size other than 9: the screen is laid out for the present
    // standard font (against the one screens are designed at) and sized to its basic size at
    // the scale that gives.
    virtual void ApplyFontSize(int font_size) = 0;
    // The x and y scale factors of the layout.
    virtual const double* GetScaleFactors() = 0;
    // Back to the design layout at the standard font and the basic size.
    virtual void ResetFontSize() = 0;
    // Places every control again at the present scale and gives it the font of that scale.
    virtual void RecalcFonts() = 0;
    // The bold setting by font kind: 3 bold, 2 normal.
    virtual void SetBoldKind(int kind) = 0;
    // The control of the screen that holds the keyboard focus (or holds the window that has
    // it); null when none.
    virtual IVDPUIC* GetActiveChild() = 0;
    // The screen as a script control.
    virtual IVDPUIC* GetControl() = 0;

protected:
    ~IScreenScaling() = default;
};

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
