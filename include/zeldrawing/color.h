#pragma once

// Themed colours: the colour of a numbered role (0 to 52), the base palette (1 to 35), the
// tint table (5 rows by 8 hues) and the user-interface colour types. The theme comes from the
// preferences (mcfg_GetColorTheme) at every call: theme 1 is the dark look, any other value
// the classic look. Colours are COLORREF values 0x00BBGGRR.

#include "pal/types.h"
#include "qb/export.h"

namespace zeldrawing {

// The colour of a role above 52 and of a palette index outside 1 to 35: RGB(0, 255, 255).
inline constexpr pal::COLORREF kFallbackColor = pal::RGB(0, 255, 255);

}  // namespace zeldrawing

// The colour of a role. With theme 1 and a colour-set argument of 0 the themed mapping,
// otherwise the classic one.
QB_EXPORT_C pal::COLORREF zelGetColor2(pal::UINT role, int colorset);
// zelGetColor2(role, 0).
QB_EXPORT_C pal::COLORREF zelJXtColor2(pal::UINT role);
// A palette colour: the theme-1 variant with theme 1 and a variant flag of 0, otherwise the
// classic one.
QB_EXPORT_C pal::COLORREF zelJXColor(pal::WORD index, int variant);
// The tint table at a row (0 to 4) and column (0 to 7); the fallback colour outside it.
QB_EXPORT_C pal::COLORREF zelGetColor(pal::WORD row, pal::WORD column);
// The palette colour of a user-interface colour type (0 to 10); the fallback colour above.
QB_EXPORT_C pal::COLORREF zelUIColor(int type);
