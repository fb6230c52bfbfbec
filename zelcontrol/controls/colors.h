#pragma once

// Palette colours of the controls: a colour role of a colour set as a palette colour, and the RGB
// a palette colour shows now (its own shade, neither lighter nor more saturated).

#include "pal/gdi.h"
#include "pal/types.h"
#include "zelManage/preference.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"

inline PimColor Role(int role, int colorset = 0) {
    return RgbMakePimColor(zelGetColor2(static_cast<pal::UINT>(role), colorset));
}

inline pal::COLORREF Rgb(PimColor color) {
    return PimColorGetColor(color, 0.0f, 0.0f);
}

// The text colour of a role for a control of a colour set. A control of a non-zero set paints on
// the system face, which in the dark look is the look's own dark face: there the set's classic
// text colours would not be read, so it writes in the system's button text. Set 0, and any set in
// the classic look, keep the role's colour.
inline PimColor TextRole(int role, int colorset) {
    if (colorset != 0 && mcfg_GetColorTheme() == 1)
        return RgbMakePimColor(pal::GetSysColor(pal::COLOR_BTNTEXT));
    return Role(role, colorset);
}
