#pragma once

// The colours the drawing tests paint with and look for.

#include "pal/dc.h"

namespace paltest {

inline constexpr pal::COLORREF kWhite = pal::RGB(255, 255, 255);
inline constexpr pal::COLORREF kRed = pal::RGB(255, 0, 0);
inline constexpr pal::COLORREF kBlue = pal::RGB(0, 0, 255);

}  // namespace paltest
