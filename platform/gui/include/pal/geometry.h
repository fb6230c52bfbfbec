/*
 * Plain value types that add construction, arithmetic and comparison to the raw point, size and
 * rectangle structs, plus helpers that pack two 16-bit values into a message parameter and unpack
 * them. Nothing here validates or reorders coordinates on construction, so a rectangle may be
 * inverted until NormalizeRect is called. Most rectangle changes go through a few primitives:
 * moves through OffsetRect, shrinking through InflateRect, and the operators through the named
 * methods.
 */
#pragma once

// CPoint, CSize and CRect: the framework's value classes over POINT, SIZE and RECT, with
// the Windows rules (a rectangle excludes its right and bottom edges).

#include <algorithm>

#include "pal/types.h"

namespace pal {

class CPoint : public POINT {
public:
    constexpr CPoint() = default;
    constexpr CPoint(int ix, int iy) : POINT{ix, iy} {}
    constexpr CPoint(const POINT& p) : POINT(p) {}  // NOLINT: implicit as in the framework
    void Offset(int dx, int dy) { x += dx, y += dy; }
    constexpr bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    constexpr CPoint operator+(const POINT& o) const { return {x + o.x, y + o.y}; }
    constexpr CPoint operator-(const POINT& o) const { return {x - o.x, y - o.y}; }
    constexpr CPoint operator+(const SIZE& s) const { return {x + s.cx, y + s.cy}; }
    constexpr CPoint operator-(const SIZE& s) const { return {x - s.cx, y - s.cy}; }
    // Offset takes its amounts by value, so adding or subtracting a point to or from itself works.
    CPoint& operator+=(const POINT& o) { return Offset(o.x, o.y), *this; }
    CPoint& operator-=(const POINT& o) { return Offset(-o.x, -o.y), *this; }
};

class CSize : public SIZE {
public:
    constexpr CSize() = default;
    constexpr CSize(int w, int h) : SIZE{w, h} {}
    constexpr CSize(const SIZE& s) : SIZE(s) {}  // NOLINT
    constexpr bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
    constexpr CSize operator+(const SIZE& o) const { return {cx + o.cx, cy + o.cy}; }
    constexpr CSize operator-(const SIZE& o) const { return {cx - o.cx, cy - o.cy}; }
};

class CRect : public RECT {
public:
    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& r) : RECT(r) {}   // NOLINT
    // Dereferences the pointer at once, so it must not be null; CopyRect and EqualRect need the
    // same.
    constexpr CRect(const RECT* r) : RECT(*r) {}  // NOLINT
    constexpr CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}

    // Negative when the rectangle is inverted; the same goes for Height.
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    constexpr CPoint BottomRight() const { return {right, bottom}; }
    // Integer division drops the half: edges 0 and 5 give 2.
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // Inverted rectangles count as empty too. (5, 5, 5, 5) is empty but not null, since IsRectNull
    // wants four zeros.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr bool PtInRect(POINT p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }

    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    // Both sides move, so the width grows by 2 * dx and the height by 2 * dy.
    void InflateRect(int dx, int dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    // There is no clamping: deflating a width of 4 by 3 leaves -2, which IsRectEmpty reports as
    // empty.
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    // Each axis is put in order on its own: (10, 0, 4, 8) becomes (4, 0, 10, 8).
    void NormalizeRect() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    // Windows' IntersectRect: an empty result is set to all zeros.
    bool IntersectRect(const RECT& a, const RECT& b) {
        // The arguments are computed before any edge is written, so a or b may be this rectangle.
        SetRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
        // Rectangles that do not overlap leave crossed edges: (0, 0, 4, 4) and (6, 0, 9, 4) give
        // (6, 0, 4, 4), which is then cleared. Ones that merely touch end up empty as well.
        if (IsRectEmpty()) SetRectEmpty();
        return !IsRectEmpty();
    }
    bool UnionRect(const RECT& a, const RECT& b) {
        const CRect ca(a), cb(b);
        // An empty operand is left out, so its position cannot stretch the result.
        if (ca.IsRectEmpty())
            *this = cb;
        else if (cb.IsRectEmpty())
            *this = ca;
        else
            SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom));
        return !IsRectEmpty();
    }
    // Moving by the difference keeps the size: (10, 10, 30, 20) moved to (0, 5) becomes (0, 5, 20,
    // 15).
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void MoveToX(int x) { OffsetRect(x - left, 0); }
    void MoveToY(int y) { OffsetRect(0, y - top); }
    void CopyRect(const RECT* r) { *this = *r; }
    constexpr BOOL EqualRect(const RECT* r) const { return *this == *r ? TRUE : FALSE; }
    constexpr bool operator==(const RECT& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    CRect& operator+=(const POINT& p) { return OffsetRect(p.x, p.y), *this; }
    CRect& operator-=(const POINT& p) { return OffsetRect(-p.x, -p.y), *this; }
    CRect operator+(const POINT& p) const { return CRect(*this) += p; }
    CRect operator-(const POINT& p) const { return CRect(*this) -= p; }
    // Intersection and union, as IntersectRect and UnionRect.
    CRect operator&(const RECT& r) const {
        CRect out;
        out.IntersectRect(*this, r);
        return out;
    }
    CRect operator|(const RECT& r) const {
        CRect out;
        out.UnionRect(*this, r);
        return out;
    }
    // The pointer refers to this object itself, so a function that writes through it changes the
    // rectangle.
    operator RECT*() { return this; }              // NOLINT
    operator const RECT*() const { return this; }  // NOLINT
};

// Each value keeps its low 16 bits, so only -32768 to 32767 survive the trip through GET_X_LPARAM
// and GET_Y_LPARAM. For example, 10 and -2 pack as 0xFFFE000A and unpack as 10 and -2.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(
        static_cast<std::int32_t>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi))));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi) {
    return static_cast<WPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
// Signed coordinates packed in an LPARAM of a mouse message.
constexpr int GET_X_LPARAM(LPARAM lp) {
    // The SHORT cast restores the sign: the word 0xFFFE reads as -2, not 65534.
    return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp)));
}
constexpr int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lp)));
}

}  // namespace pal
