#pragma once

// What the desktop walks read off a picture of a dialog or a box: whether its lowest controls
// lie inside it, and the lines of its text.

#include <QImage>

#include <algorithm>
#include <utility>
#include <vector>

#include "desktop_session.h"

namespace qbdesktop {

// The rows at the window's lower edge that are one colour across (its border and the margin
// under its lowest control), counted upwards: few when a control reaches the edge and is cut.
inline int PlainRowsAtTheBottom(const QImage& shot, const WindowGeometry& g) {
    const int left = std::max(0, g.x + 6), right = std::min(shot.width(), g.x + g.width - 6);
    int rows = 0;
    for (int y = std::min(shot.height(), g.y + g.height) - 1; y > g.y; --y, ++rows) {
        const QRgb first = shot.pixel(left, y);
        for (int x = left; x < right; ++x)
            if (shot.pixel(x, y) != first) return rows;
    }
    return rows;
}

inline bool Ink(QRgb c) {
    return qGray(c) < 128;
}

// The lines of dark text on a light ground between the columns `left` and `right` and the rows
// `top` and `bottom` (screen coordinates): the first and last row of each band of rows that hold
// ink, leaving out the bands that are mostly ink (a caption, a border).
inline std::vector<std::pair<int, int>> TextLines(const QImage& shot, int left, int right, int top,
                                                  int bottom) {
    std::vector<std::pair<int, int>> lines;
    left = std::max(0, left), right = std::min(shot.width(), right);
    top = std::max(0, top), bottom = std::min(shot.height(), bottom);
    int start = -1, ink_in_band = 0;
    const auto end_band = [&](int last) {
        if (start >= 0 && 2 * ink_in_band < (last - start + 1) * (right - left))
            lines.emplace_back(start, last);
        start = -1, ink_in_band = 0;
    };
    for (int y = top; y < bottom; ++y) {
        int ink = 0;
        for (int x = left; x < right; ++x)
            ink += Ink(shot.pixel(x, y)) ? 1 : 0;
        if (ink == 0) {
            end_band(y - 1);
            continue;
        }
        if (start < 0) start = y;
        ink_in_band += ink;
    }
    end_band(bottom - 1);
    return lines;
}

}  // namespace qbdesktop
