#include "raster.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace pal::raster {
namespace {

std::int64_t CeilDiv(std::int64_t n, std::int64_t d) {  // d > 0
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

// Round to nearest with an exact tie going to the smaller value.
int RoundTieDown(double v) {
    return static_cast<int>(std::ceil(v - 0.5 - 1e-9));
}

// The upper-left quarter of the ellipse of a w x h box, row by row: the outline runs from
// `first` to `last` and the inside from there to the middle. The outline is the nearest pixel
// in each row and in each column, an exact tie going outwards; the rest of the ellipse is a
// mirror image of this quarter.
struct QuarterRow {
    int first = 0;
    int last = 0;
};
std::vector<QuarterRow> EllipseQuarter(int w, int h) {
    const int qw = (w + 1) / 2, qh = (h + 1) / 2;
    const double a = (w - 1) / 2.0, b = (h - 1) / 2.0;
    std::vector<QuarterRow> rows(static_cast<std::size_t>(qh));
    for (int y = 0; y < qh; ++y) {
        const double dy = y - b;
        const double half = b == 0 ? a : a * std::sqrt(std::max(0.0, 1.0 - (dy / b) * (dy / b)));
        const int x = std::clamp(RoundTieDown(a - half), 0, qw - 1);
        rows[static_cast<std::size_t>(y)] = {x, x};
    }
    for (int x = 0; x < qw; ++x) {
        const double dx = x - a;
        const double half = a == 0 ? b : b * std::sqrt(std::max(0.0, 1.0 - (dx / a) * (dx / a)));
        QuarterRow& row = rows[static_cast<std::size_t>(std::clamp(RoundTieDown(b - half), 0, qh - 1))];
        row.first = std::min(row.first, x);
        row.last = std::max(row.last, x);
    }
    return rows;
}

}  // namespace

void Normalize(Spans& spans) {
    std::erase_if(spans, [](const Span& s) { return s.x1 <= s.x0; });
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    Spans out;
    out.reserve(spans.size());
    for (const Span& s : spans) {
        if (!out.empty() && out.back().y == s.y && s.x0 <= out.back().x1) {
            out.back().x1 = std::max(out.back().x1, s.x1);
        } else {
            out.push_back(s);
        }
    }
    spans.swap(out);
}

Spans Union(Spans a, const Spans& b) {
    a.insert(a.end(), b.begin(), b.end());
    Normalize(a);
    return a;
}

Spans Subtract(const Spans& a, const Spans& b) {
    Spans out;
    std::size_t j = 0;
    for (const Span& s : a) {
        while (j < b.size() && (b[j].y < s.y || (b[j].y == s.y && b[j].x1 <= s.x0)))
            ++j;
        int x = s.x0;
        for (std::size_t k = j; k < b.size() && b[k].y == s.y && b[k].x0 < s.x1; ++k) {
            if (b[k].x0 > x) out.push_back({s.y, x, b[k].x0});
            x = std::max(x, b[k].x1);
        }
        if (x < s.x1) out.push_back({s.y, x, s.x1});
    }
    return out;
}

bool Contains(const Spans& spans, int x, int y) {
    auto it =
        std::lower_bound(spans.begin(), spans.end(), y, [](const Span& s, int row) { return s.y < row; });
    for (; it != spans.end() && it->y == y; ++it) {
        if (x >= it->x0 && x < it->x1) return true;
    }
    return false;
}

Spans FillPolygon(const std::vector<std::vector<QPointF>>& contours, bool winding) {
    struct Edge {
        QPointF p, q;
        int dir;
    };
    std::vector<Edge> edges;
    double top = 0, bottom = 0;
    bool any = false;
    for (const auto& c : contours) {
        for (std::size_t i = 0; i < c.size() && c.size() > 1; ++i) {
            const QPointF p = c[i], q = c[(i + 1) % c.size()];
            if (p.y() == q.y()) continue;
            edges.push_back(p.y() < q.y() ? Edge{p, q, 1} : Edge{q, p, -1});
            top = any ? std::min(top, edges.back().p.y()) : edges.back().p.y();
            bottom = any ? std::max(bottom, edges.back().q.y()) : edges.back().q.y();
            any = true;
        }
    }
    Spans out;
    if (!any) return out;
    // Edges enter the active list by their top and leave it below their bottom.
    std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return x.p.y() < y.p.y(); });
    std::vector<const Edge*> active;
    std::size_t next = 0;
    std::vector<std::pair<double, int>> xs;
    for (int y = static_cast<int>(std::ceil(top)); y < bottom; ++y) {
        while (next < edges.size() && edges[next].p.y() <= y)
            active.push_back(&edges[next++]);
        std::erase_if(active, [y](const Edge* e) { return y >= e->q.y(); });  // a row on the lower end is out
        xs.clear();
        for (const Edge* e : active) {
            const double x = e->p.x() + (y - e->p.y()) * (e->q.x() - e->p.x()) / (e->q.y() - e->p.y());
            xs.emplace_back(x, e->dir);
        }
        std::sort(xs.begin(), xs.end());
        int count = 0;
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            count += winding ? xs[i].second : 1;
            const bool inside = winding ? count != 0 : (count % 2) != 0;
            if (!inside) continue;
            const int x0 = static_cast<int>(std::ceil(xs[i].first));
            const int x1 = static_cast<int>(std::ceil(xs[i + 1].first));
            if (x1 > x0) out.push_back({y, x0, x1});
        }
    }
    Normalize(out);
    return out;
}

std::vector<QPoint> LinePixels(QPoint a, QPoint b) {
    std::vector<QPoint> out;
    const std::int64_t dx = b.x() - a.x(), dy = b.y() - a.y();
    const std::int64_t adx = std::abs(dx), ady = std::abs(dy);
    if (adx >= ady) {
        const int sx = dx > 0 ? 1 : -1;
        for (std::int64_t i = 0; i < adx; ++i) {
            // The exact row is a.y + i*dy/adx; a tie goes up.
            const std::int64_t off = CeilDiv(2 * i * dy - adx, 2 * adx);
            out.emplace_back(a.x() + static_cast<int>(i) * sx, a.y() + static_cast<int>(off));
        }
    } else {
        const int sy = dy > 0 ? 1 : -1;
        for (std::int64_t i = 0; i < ady; ++i) {
            const std::int64_t off = CeilDiv(2 * i * dx - ady, 2 * ady);  // a tie goes left
            out.emplace_back(a.x() + static_cast<int>(off), a.y() + static_cast<int>(i) * sy);
        }
    }
    return out;
}

Spans PenDot(int x, int y, int width) {
    const int l = x - width / 2, t = y - width / 2;
    return RoundRectShape(l, t, l + width, t + width, width, width).All();
}

Spans WidePath(const std::vector<QPoint>& points, bool closed, int width) {
    Spans out;
    if (points.empty()) return out;
    // Across a horizontal line the pen covers `width` rows, from y - width/2: as a band of
    // centres, y - width/2 - 0.5 up to (not including) that plus `width`. A slanted segment takes
    // the pen's square across it: a segment that runs mostly along x covers, in every column, the
    // square's height plus what the line climbs across the square's width (so a 45-degree line of
    // width 3 covers 6 pixels in each row and column); mostly along y, the same with x and y
    // swapped.
    const double low = -(width / 2) - 0.5;
    const double middle = low + width / 2.0;
    std::vector<std::vector<QPointF>> quads;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i + 1 < n || (closed && n > 1 && i < n); ++i) {
        QPointF p = points[i], q = points[(i + 1) % n];
        const double dx = q.x() - p.x(), dy = q.y() - p.y();
        if (dx == 0 && dy == 0) continue;
        // The band's ends are square to the segment, half a pixel beyond its end points, so that
        // the band meets the dots there without a notch and its corners stay within them.
        const QPointF reach = QPointF(dx, dy) / (2.0 * std::max(std::abs(dx), std::abs(dy)));
        p -= reach;
        q += reach;
        if (std::abs(dx) >= std::abs(dy)) {
            const double slope = dy / dx, across = width * (1.0 + std::abs(slope)) / 2.0;
            const auto corner = [&](QPointF at, double off) {
                const double u = -slope * off / (1.0 + slope * slope);
                return at + QPointF(u, slope * u + off);
            };
            quads.push_back({corner(p, middle - across), corner(q, middle - across),
                             corner(q, middle + across), corner(p, middle + across)});
        } else {
            const double slope = dx / dy, across = width * (1.0 + std::abs(slope)) / 2.0;
            const auto corner = [&](QPointF at, double off) {
                const double v = -slope * off / (1.0 + slope * slope);
                return at + QPointF(slope * v + off, v);
            };
            quads.push_back({corner(p, middle - across), corner(q, middle - across),
                             corner(q, middle + across), corner(p, middle + across)});
        }
        // All bands turn the same way, so that where they overlap the winding rule counts them
        // as one figure.
        std::vector<QPointF>& quad = quads.back();
        double area = 0;
        for (std::size_t k = 0; k < quad.size(); ++k) {
            const QPointF& a = quad[k];
            const QPointF& b = quad[(k + 1) % quad.size()];
            area += a.x() * b.y() - b.x() * a.y();
        }
        if (area < 0) std::reverse(quad.begin(), quad.end());
    }
    out = FillPolygon(quads, true);
    // The dot at each vertex: a square pen of the same size for straight runs costs nothing
    // to repeat, so only distinct points are stamped.
    Spans dot0 = PenDot(0, 0, width);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && points[i] == points[i - 1]) continue;
        for (const Span& s : dot0)
            out.push_back({s.y + points[i].y(), s.x0 + points[i].x(), s.x1 + points[i].x()});
    }
    Normalize(out);
    return out;
}

Spans WideOutline(const Spans& outline, int width) {
    Spans out;
    out.reserve(outline.size() * static_cast<std::size_t>(width));
    const int from = -(width / 2);
    for (const Span& s : outline)
        for (int dy = from; dy < from + width; ++dy)
            out.push_back({s.y + dy, s.x0 + from, s.x1 + from + width - 1});
    Normalize(out);
    return out;
}

Shape RoundRectShape(int l, int t, int r, int b, int ew, int eh) {
    Shape shape;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    const int w = r - l, h = b - t;
    if (w <= 0 || h <= 0) return shape;
    ew = std::clamp(ew, 0, w);
    eh = std::clamp(eh, 0, h);
    const bool square = ew < 2 || eh < 2;
    const std::vector<QuarterRow> quarter = square ? std::vector<QuarterRow>{} : EllipseQuarter(ew, eh);
    const int qw = (ew + 1) / 2;
    // A row with the outline from `first` to `last` at both ends (mirrored) and, between
    // them, the inside or (when the outline reaches the middle) more outline.
    auto add_row = [&](int y, int first, int last, bool middle_is_outline) {
        const int right0 = w - 1 - last, right1 = w - first;  // the mirrored run
        if (right0 <= last + 1 || middle_is_outline) {
            shape.outline.push_back({y, l + first, l + right1});
            return;
        }
        shape.outline.push_back({y, l + first, l + last + 1});
        shape.inside.push_back({y, l + last + 1, l + right0});
        shape.outline.push_back({y, l + right0, l + right1});
    };
    // The corner ellipse's halves keep their size; the straight parts between them repeat the
    // ellipse's middle: rows of the straight sides are outline only in the first and last column.
    for (int y = 0; y < h; ++y) {
        if (square) {
            add_row(t + y, 0, 0, y == 0 || y == h - 1);
            continue;
        }
        const int half = eh / 2;
        int qy = -1;
        if (y < half)
            qy = y;
        else if (y >= h - half)
            qy = eh - 1 - (y - (h - eh));
        else if (h == eh)
            qy = half;  // the middle row of an odd ellipse
        if (qy < 0) {
            add_row(t + y, 0, 0, false);
        } else {
            const QuarterRow& q = quarter[static_cast<std::size_t>(qy)];
            add_row(t + y, q.first, q.last, q.last == qw - 1);
        }
    }
    Normalize(shape.outline);
    Normalize(shape.inside);
    return shape;
}

QRegion ToRegion(const Spans& input) {
    Spans spans = input;
    Normalize(spans);
    // Rows with equal runs become one band.
    QRegion region;
    std::size_t i = 0;
    while (i < spans.size()) {
        std::size_t j = i;
        while (j < spans.size() && spans[j].y == spans[i].y)
            ++j;
        int y1 = spans[i].y + 1;
        std::size_t k = j;
        for (;;) {
            std::size_t m = k;
            while (m < spans.size() && spans[m].y == y1)
                ++m;
            bool same = m - k == j - i && m > k;
            for (std::size_t z = 0; same && z < j - i; ++z)
                same = spans[k + z].x0 == spans[i + z].x0 && spans[k + z].x1 == spans[i + z].x1;
            if (!same) break;
            ++y1;
            k = m;
        }
        QRegion band;
        for (std::size_t z = i; z < j; ++z)
            band += QRect(spans[z].x0, spans[i].y, spans[z].x1 - spans[z].x0, y1 - spans[i].y);
        region += band;
        i = k;
    }
    return region;
}

Spans FromRegion(const QRegion& region) {
    Spans out;
    for (const QRect& r : region) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            out.push_back({y, r.left(), r.right() + 1});
    }
    Normalize(out);
    return out;
}

}  // namespace pal::raster
