// Drawing primitives and colour arithmetic.

#include <algorithm>
#include <cstdlib>

#include "internal.h"
#include "zeldrawing/draw.h"

using namespace zeldrawing::detail;
using pal::COLORREF;
using pal::RECT;

namespace {

// Paints rectangles, borders, bevels, gradients, arrows and text on a device context, and derives
// darker, lighter or mixed colours from given ones. The framed shapes share one plan: fill the
// rectangle inset by a pixel, lay bevel frames on it, and keep the outermost ring for the border.
// Gradients and arrows are built line by line from integer steps. The colour functions touch no
// device: they split a colour into components, scale these with integer arithmetic and pack them
// again. Nothing is kept between calls, and only DrawSeparate and DrawTextA test the device
// context for null themselves.
pal::RECT Deflated(const RECT& rc, int by) {
    return RECT{rc.left + by, rc.top + by, rc.right - by, rc.bottom - by};
}

// The framework's 3-D frame on a rectangle.
void Frame3d(pal::CDC* dc, const RECT& rc, COLORREF top_left, COLORREF bottom_right) {
    dc->Draw3dRect(&rc, top_left, bottom_right);
}

// Any corner whose bit is clear comes out square, so a mask of 0 gives a plain rectangle.
Corner Rounded(int corners, int bit) {
    return (corners & bit) ? Corner::Rounded : Corner::Square;
}

// Windows' MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    // The product is taken in 64 bits so that it cannot overflow before the division. Adding half
    // the divisor turns truncation into rounding: 255 * 7 / 10 becomes (1785 + 5) / 10 = 179. The
    // divisor must not be zero; the callers here pass 10, 100 or 255.
    const long long p = static_cast<long long>(a) * b;
    const long long half = std::llabs(c) / 2;
    return static_cast<int>(((p < 0) != (c < 0) ? p - half : p + half) / c);
}

// Red goes into the low byte, then green, then blue. The casts keep the low eight bits and do not
// clamp, so a component of 256 would become 0; callers have to stay within 0 to 255.
COLORREF Rgb(int r, int g, int b) {
    return static_cast<COLORREF>(static_cast<pal::BYTE>(r)) |
           (static_cast<COLORREF>(static_cast<pal::BYTE>(g)) << 8) |
           (static_cast<COLORREF>(static_cast<pal::BYTE>(b)) << 16);
}

// Gradient between two colours: one line per step, the first in `first` and the one at
// `to` in `second`.
void Gradation(int from, int to, COLORREF first, COLORREF second, auto fill_line) {
    // At least 1, because n is the divisor below. When from equals to, step is 0 and the same line
    // is drawn twice, ending in the second colour.
    const int n = std::max(1, std::abs(to - from));
    // Comes out as 1 or -1 for a non-empty range, so a reversed range is walked backwards.
    const int step = (to - from) / n;
    const int r1 = pal::GetRValue(first), g1 = pal::GetGValue(first), b1 = pal::GetBValue(first);
    const int dr = pal::GetRValue(second) - r1, dg = pal::GetGValue(second) - g1,
              db = pal::GetBValue(second) - b1;
    // The loop includes i == n, which makes n + 1 lines. Multiplying before dividing keeps the
    // fractions: from 0 to 255 over n = 4 the component runs 0, 63, 127, 191, 255.
    for (int i = 0; i <= n; ++i) {
        fill_line(from + i * step, Rgb(r1 + i * dr / n, g1 + i * dg / n, b1 + i * db / n));
    }
}

}  // namespace

void DrawFillRect(pal::CDC* dc, RECT rc, COLORREF color) {
    Fill(dc, rc, color);
}

void DrawBorder(pal::CDC* dc, int left, int top, int right, int bottom, COLORREF color, int cut) {
    Border(dc, left, top, right, bottom, color, cut != 0 ? Corner::Cut : Corner::Square);
}

// The fill stops one pixel inside the edge: for 0,0,10,10 it covers 1 to 8 both ways. Corner
// pixels that the border leaves out therefore keep what was on the surface before.
void DrawFillBorder(pal::CDC* dc, RECT rc, COLORREF fill, COLORREF border, int cut) {
    Fill(dc, Deflated(rc, 1), fill);
    DrawBorder(dc, rc.left, rc.top, rc.right, rc.bottom, border, cut);
}

void DrawRoundBorder(pal::CDC* dc, int left, int top, int right, int bottom, COLORREF color, int round) {
    Border(dc, left, top, right, bottom, color, round != 0 ? Corner::Rounded : Corner::Square);
}

void DrawRoundFillBorder(pal::CDC* dc, RECT rc, COLORREF fill, COLORREF border) {
    Fill(dc, Deflated(rc, 1), fill);
    Border(dc, rc.left, rc.top, rc.right, rc.bottom, border, Corner::Rounded);
}

void DrawRoundFillBorder2(pal::CDC* dc, RECT rc, COLORREF fill, COLORREF border, int style) {
    DrawRoundFillBorder(dc, rc, fill, border);
    // Any style but 1 gets a second rounded ring one pixel further in. It has to follow the fill,
    // which covers that ring.
    if (style != 1) {
        const RECT in = Deflated(rc, 1);
        Border(dc, in.left, in.top, in.right, in.bottom, border, Corner::Rounded);
    }
}

// Bits 1, 2, 4 and 8 of corners are handed to Border in the order in which it takes its four
// corners.
void DrawStyleBorder(pal::CDC* dc, int left, int top, int right, int bottom, COLORREF color, int corners) {
    Border(dc, left, top, right, bottom, color, Rounded(corners, 1), Rounded(corners, 2), Rounded(corners, 4),
           Rounded(corners, 8));
}

void DrawFillStyleBorder(pal::CDC* dc, RECT rc, COLORREF fill, COLORREF border, int corners) {
    Fill(dc, Deflated(rc, 1), fill);
    DrawStyleBorder(dc, rc.left, rc.top, rc.right, rc.bottom, border, corners);
}

void DrawLine(pal::CDC* dc, int x1, int y1, int x2, int y2, COLORREF color, int width) {
    PenScope pen(dc, color, width);
    pen.Line(x1, y1, x2, y2);
}

// The fill covers the whole rectangle, so it must come before the frames. The inner colours are
// used only when depth is exactly 2.
void Draw3dRect(pal::CDC* dc, RECT rc, COLORREF fill, COLORREF outer_top_left, COLORREF inner_top_left,
                COLORREF outer_bottom_right, COLORREF inner_bottom_right, int depth) {
    Fill(dc, rc, fill);
    Frame3d(dc, rc, outer_top_left, outer_bottom_right);
    if (depth == 2) Frame3d(dc, Deflated(rc, 1), inner_top_left, inner_bottom_right);
}

// Builds three nested rings: for 0,0,20,20 the border lies on the edge, the outer bevel on 1 to 18
// and the inner one on 2 to 17. The fill must precede both bevels, but it cannot harm the border,
// which lies outside it.
void Draw3dBorderRect(pal::CDC* dc, RECT rc, COLORREF border, COLORREF fill, COLORREF outer_top_left,
                      COLORREF inner_top_left, COLORREF outer_bottom_right, COLORREF inner_bottom_right,
                      int cut) {
    DrawBorder(dc, rc.left, rc.top, rc.right, rc.bottom, border, cut);
    Fill(dc, Deflated(rc, 1), fill);
    Frame3d(dc, Deflated(rc, 1), outer_top_left, outer_bottom_right);
    Frame3d(dc, Deflated(rc, 2), inner_top_left, inner_bottom_right);
}

void Draw3dStyleBtn(pal::CDC* dc, RECT rc, COLORREF border, COLORREF fill, COLORREF outer_top_left,
                    COLORREF inner_top_left, COLORREF outer_bottom_right, COLORREF inner_bottom_right,
                    int corners) {
    Fill(dc, Deflated(rc, 1), fill);
    Frame3d(dc, Deflated(rc, 1), outer_top_left, outer_bottom_right);
    Frame3d(dc, Deflated(rc, 2), inner_top_left, inner_bottom_right);
    // Drawn last, so any pixel the border places inside the outer ring, as at a rounded corner,
    // lies on top of the bevels.
    DrawStyleBorder(dc, rc.left, rc.top, rc.right, rc.bottom, border, corners);
}

void Draw3dRoundBtn(pal::CDC* dc, RECT rc, COLORREF border, COLORREF fill, COLORREF outer_top_left,
                    COLORREF inner_top_left, COLORREF outer_bottom_right, COLORREF inner_bottom_right) {
    // 0xF sets the four corner bits at once.
    Draw3dStyleBtn(dc, rc, border, fill, outer_top_left, inner_top_left, outer_bottom_right,
                   inner_bottom_right, 0xF);
}

void DrawVGradation(pal::CDC* dc, RECT rc, COLORREF first, COLORREF second) {
    Gradation(rc.top, rc.bottom, first, second,
              [&](int y, COLORREF c) { Fill(dc, rc.left, y, rc.right, y + 1, c); });
}

void DrawHGradation(pal::CDC* dc, RECT rc, COLORREF first, COLORREF second) {
    Gradation(rc.left, rc.right, first, second,
              [&](int x, COLORREF c) { Fill(dc, x, rc.top, x + 1, rc.bottom, c); });
}

void DrawUpArrow(pal::CDC* dc, RECT rc, COLORREF color) {
    // Half the width, rounded up, is the number of rows. A width of 9 gives 5 rows of 9, 7, 5, 3
    // and 1 pixels; an even width ends in a tip of two pixels, and a width of 0 draws nothing.
    const int n = (rc.right - rc.left + 1) / 2;
    // The widest row, from which the arrow grows upwards. The height only centres the arrow and
    // does not limit it: 0,0,9,9 gives y0 = 9 + 2 - 4 = 7 and rows 7 up to 3.
    const int y0 = rc.bottom + n / 2 - (rc.bottom - rc.top) / 2;
    PenScope pen(dc, color);
    for (int i = 0; i < n; ++i)
        pen.Row(y0 - i, rc.left + i, rc.right - i - 1);
}

void DrawDownArrow(pal::CDC* dc, RECT rc, COLORREF color) {
    const int n = (rc.right - rc.left + 1) / 2;
    // Here the widest row is the top one: 0,0,9,9 gives y0 = 0 + 4 - 2 = 2 and rows 2 down to 6.
    const int y0 = rc.top + (rc.bottom - rc.top) / 2 - n / 2;
    PenScope pen(dc, color);
    for (int i = 0; i < n; ++i)
        pen.Row(y0 + i, rc.left + i, rc.right - i - 1);
}

void DrawLeftArrow(pal::CDC* dc, RECT rc, COLORREF color) {
    // For the sideways arrows the height sets the size, and the width only centres them.
    const int n = (rc.bottom - rc.top + 1) / 2;
    const int x0 = rc.right + n / 2 - (rc.right - rc.left) / 2;
    PenScope pen(dc, color);
    for (int i = 0; i < n; ++i)
        pen.Column(x0 - i, rc.top + i, rc.bottom - i - 1);
}

void DrawRightArrow(pal::CDC* dc, RECT rc, COLORREF color) {
    const int n = (rc.bottom - rc.top + 1) / 2;
    const int x0 = rc.left + (rc.right - rc.left) / 2 - n / 2;
    PenScope pen(dc, color);
    for (int i = 0; i < n; ++i)
        pen.Column(x0 + i, rc.top + i, rc.bottom - i - 1);
}

void DrawSeparate(pal::CDC* dc, RECT rc, COLORREF first, COLORREF second) {
    if (dc == nullptr) return;
    {
        // The block ends this pen before the next one is made on the same context.
        PenScope pen(dc, first);
        pen.Line(rc.left, rc.top, rc.left, rc.bottom - 1);
    }
    {
        PenScope pen(dc, second);
        pen.Line(rc.left + 1, rc.top, rc.left + 1, rc.bottom);
    }
    // Painted after both lines, so the foot of the left column shows the second colour.
    Pixel(dc, rc.left, rc.bottom - 1, second);
}

void DrawTextA(pal::CDC* dc, const char* text, RECT rc, COLORREF text_color, COLORREF back_color,
               pal::CFont* font, pal::UINT format) {
    // Without a font nothing is drawn, and the context is left untouched.
    if (dc == nullptr || font == nullptr) return;
    const COLORREF previous_text = dc->SetTextColor(text_color);
    const COLORREF previous_back = dc->SetBkColor(back_color);
    const int previous_mode = dc->SetBkMode(pal::TRANSPARENT);
    const pal::HGDIOBJ previous_font = dc->SelectObject(font->GetSafeHandle());
    // The rectangle is a by-value copy, so a format that makes DrawText change it has no effect on
    // the caller.
    dc->DrawText(text != nullptr ? text : "", -1, &rc, format);
    // A null result means that no font was replaced, so there is nothing to put back. The settings
    // are restored in the reverse of the order in which they were made.
    if (previous_font != nullptr) dc->SelectObject(previous_font);
    dc->SetBkMode(previous_mode);
    dc->SetBkColor(previous_back);
    dc->SetTextColor(previous_text);
}

void DrawComboMark(pal::CDC* dc, RECT rc, COLORREF color, int show) {
    if (show == 0) return;
    // Columns painted in each row of a mark 10 wide and 5 high that narrows downwards; -1 fills
    // the unused places of the last row.
    static constexpr int kColumns[5][4] = {
        {0, 1, 8, 9}, {1, 2, 7, 8}, {2, 3, 6, 7}, {3, 4, 5, 6}, {4, 5, -1, -1}};
    // Puts the middle of the mark on the centre: for 0,0,20,20 it takes columns 5 to 14 and rows 8
    // to 12.
    const int x = (rc.left + rc.right) / 2 - 5;
    const int y = (rc.top + rc.bottom) / 2 - 2;
    for (int row = 0; row < 5; ++row) {
        for (int column : kColumns[row]) {
            if (column >= 0) Pixel(dc, x + column, y + row, color);
        }
    }
}

COLORREF DarkenColorXP(COLORREF color) {
    // Blue is raised by 55 before scaling, so the result leans towards blue: white gives 179, 179,
    // 217 and black gives 0, 0, 39.
    return Rgb(MulDiv(pal::GetRValue(color), 7, 10), MulDiv(pal::GetGValue(color), 7, 10),
               MulDiv(pal::GetBValue(color) + 55, 7, 10));
}

// An amount of 0 keeps the colour and 255 gives black; 51 turns a component of 200 into 200 * 204
// / 255 = 160. The amount has to lie within 0 to 255.
COLORREF DarkenColor(int amount, COLORREF color) {
    return Rgb(MulDiv(pal::GetRValue(color), 255 - amount, 255),
               MulDiv(pal::GetGValue(color), 255 - amount, 255),
               MulDiv(pal::GetBValue(color), 255 - amount, 255));
}

COLORREF LightenColor(int amount, COLORREF color) {
    // Moves a component by a share of its distance to 255: with amount 51, 100 becomes 100 + 31 =
    // 131. An amount of 255 gives white.
    auto lighten = [amount](int c) { return c + MulDiv(255 - c, amount, 255); };
    return Rgb(lighten(pal::GetRValue(color)), lighten(pal::GetGValue(color)),
               lighten(pal::GetBValue(color)));
}

COLORREF MixedColor(COLORREF first, COLORREF second) {
    // The two shares are rounded separately and then added: 255 with 255 gives 219 + 36 = 255.
    auto mix = [](int a, int b) { return MulDiv(a, 86, 100) + MulDiv(b, 14, 100); };
    return Rgb(mix(pal::GetRValue(first), pal::GetRValue(second)),
               mix(pal::GetGValue(first), pal::GetGValue(second)),
               mix(pal::GetBValue(first), pal::GetBValue(second)));
}

COLORREF MidColor(COLORREF first, COLORREF second) {
    auto mix = [](int a, int b) { return MulDiv(a, 7, 10) + MulDiv(b, 3, 10); };
    return Rgb(mix(pal::GetRValue(first), pal::GetRValue(second)),
               mix(pal::GetGValue(first), pal::GetGValue(second)),
               mix(pal::GetBValue(first), pal::GetBValue(second)));
}

COLORREF GrayColor(COLORREF color) {
    // A plain average without weights, rounded down: pure red gives 85 in all three components.
    const int gray = (pal::GetRValue(color) + pal::GetGValue(color) + pal::GetBValue(color)) / 3;
    return Rgb(gray, gray, gray);
}
