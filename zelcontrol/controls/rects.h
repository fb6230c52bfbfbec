#pragma once

// Rectangle tests of the controls' hit testing and repainting.

#include "pal/geometry.h"
#include "pal/types.h"

// Whether a point lies in a rectangle (its right and bottom edges outside).
inline bool Inside(const pal::RECT& rc, pal::CPoint p) {
    return p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom;
}

inline bool SameRect(const pal::RECT& a, const pal::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
