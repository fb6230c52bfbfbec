#pragma once

// Palette colours of the controls: a colour role of a colour set as a palette colour, and the RGB
// a palette colour shows now (its own shade, neither lighter nor more saturated).

#include "pal/types.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"

inline PimColor Role(int role, int colorset = 0) {
    return RgbMakePimColor(zelGetColor2(static_cast<pal::UINT>(role), colorset));
}

inline pal::COLORREF Rgb(PimColor color) {
    return PimColorGetColor(color, 0.0f, 0.0f);
}
