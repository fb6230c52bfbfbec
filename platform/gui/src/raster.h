#pragma once

// The rasteriser behind CDC and the region functions (internal to pal_gui): pixel sets as
// runs of rows, scan-converted by the rules stated in pal/dc.h. Coordinates name pixel
// centres.

#include <QPoint>
#include <QPointF>
#include <QRegion>

#include <vector>

namespace pal::raster {

// Pixels x0..x1-1 of row y.
struct Span {
    int y = 0;
    int x0 = 0;
    int x1 = 0;
    bool operator==(const Span&) const = default;
};
using Spans = std::vector<Span>;

// Sorts by row and column and merges overlapping or touching runs; drops empty ones.
void Normalize(Spans& spans);
Spans Union(Spans a, const Spans& b);
// The pixels of `a` that are not in `b` (both normalised).
Spans Subtract(const Spans& a, const Spans& b);
bool Contains(const Spans& spans, int x, int y);  // normalised spans

// The pixels whose centre is inside the contours (on a left or top edge counts as inside).
Spans FillPolygon(const std::vector<std::vector<QPointF>>& contours, bool winding);

// A one-pixel line from `a` up to, not including, `b` (empty when a == b), in drawing order.
std::vector<QPoint> LinePixels(QPoint a, QPoint b);

// The pixels a geometric pen of `width` (> 1) covers along the path: the band of the pen's square
// across each segment (a horizontal segment covers `width` rows from y - width/2) and the pen's
// dot at every vertex (round ends and joins).
Spans WidePath(const std::vector<QPoint>& points, bool closed, int width);
// The pixels a geometric pen of `width` covers drawn along a one-pixel outline: at every pixel
// of it the pen's square of width x width pixels from the pixel less width/2, as across a
// horizontal or a vertical line.
Spans WideOutline(const Spans& outline, int width);
// The pen's dot at (x, y): the ellipse of a width x width box from (x - width/2, y - width/2).
Spans PenDot(int x, int y, int width);

// The pixels of a round rectangle whose box covers l..r-1 x t..b-1 with corners from an
// ellipse of ew x eh pixels (ew >= width and eh >= height make an ellipse): the one-pixel
// outline and the pixels inside it.
struct Shape {
    Spans outline;
    Spans inside;
    Spans All() const { return Union(outline, inside); }
};
Shape RoundRectShape(int l, int t, int r, int b, int ew, int eh);

// A region of the pixels, in the canonical form (bands of equal rows merged).
QRegion ToRegion(const Spans& spans);
Spans FromRegion(const QRegion& region);

}  // namespace pal::raster
