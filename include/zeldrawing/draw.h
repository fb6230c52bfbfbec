#pragma once

// Drawing primitives of the skinned controls, colour arithmetic, and the process-wide draw
// helper. Rectangles are left, top, right, bottom with right and bottom exclusive; a line from
// A to B covers A and stops one pixel before B. Fills set the context's background colour,
// write an empty opaque text over the rectangle and restore the background colour.

#include "pal/dc.h"
#include "pal/types.h"
#include "qb/export.h"

namespace zeldrawing {

// Button states; when several are set the first of 1, 2, 0x10, 4, 8 decides.
inline constexpr int CSTATE_NORMAL = 0x1;
inline constexpr int CSTATE_HOVER = 0x2;
inline constexpr int CSTATE_PUSH = 0x4;
inline constexpr int CSTATE_DISABLE = 0x8;
inline constexpr int CSTATE_FOCUS = 0x10;

// Mark types of DrawUpDownMark.
inline constexpr int CCDL_UPEND = 1;
inline constexpr int CCDL_UP = 2;
inline constexpr int CCDL_DNEND = 4;
inline constexpr int CCDL_DN = 5;
inline constexpr int CCDL_GUPEND = 6;
inline constexpr int CCDL_GUP = 7;
inline constexpr int CCDL_GDNEND = 8;
inline constexpr int CCDL_GDN = 9;

// The themed painters. One object per process (GetIDrawHelper), never freed by callers.
class IDrawHelper {
public:
    virtual ~IDrawHelper() = default;
    // Sets the helper's white and four gradient colours (done once by GetIDrawHelper).
    virtual void Init() = 0;
    // A button face: fill one pixel inside, border on the edge, in the colours of the state
    // and style. Styles 0x400, 0x800 and 0x1000 are coloured faces of fixed palette colours,
    // 0x2000 the square face; any other value the plain face (the caller's face colour).
    virtual void DrawButtonFace(pal::CDC* dc, pal::RECT rc, pal::COLORREF face, int state, int style,
                                int colorset, pal::BOOL use_face) = 0;
    // A border with cut corners; per corner (bit 0 top-left, 1 top-right, 2 bottom-left,
    // 3 bottom-right) a set bit puts a pixel of `corner` diagonally inside, a clear bit the
    // corner pixel in `border`.
    virtual void DrawCornerBorder(pal::CDC* dc, int left, int top, int right, int bottom,
                                  pal::COLORREF border, pal::COLORREF corner, int corners) = 0;
    virtual void DrawGradientBox(pal::CDC* dc, int left, int top, int right, int bottom,
                                 pal::BOOL border) = 0;
    virtual void DrawDropDownButton(pal::CDC* dc, pal::RECT rc, pal::COLORREF face, int state, int style,
                                    int colorset) = 0;
    // An icon of zeldrawing's resources, centred vertically: alignment 1 at the left, 2
    // centred (the rectangle's left moves past the icon), other values at the right (its right
    // moves before the icon).
    virtual void DrawIcon(pal::CDC* dc, pal::UINT icon_id, pal::BOOL disabled, int align, pal::RECT* rc) = 0;
    virtual void DrawUpDownMark(pal::CDC* dc, int x, int y, int type) = 0;
    virtual void DrawOptionMark(pal::CDC* dc, pal::RECT rc, int style, pal::BOOL checked,
                                pal::COLORREF base) = 0;
    virtual void DrawCheckBox(pal::CDC* dc, pal::RECT rc, int style, pal::BOOL checked,
                              pal::COLORREF back) = 0;
    // As DrawIcon without changing a rectangle: alignment 1 left, 4 right, other centred.
    virtual void DrawIconAt(pal::CDC* dc, pal::UINT icon_id, pal::BOOL disabled, int align, int left, int top,
                            int right, int bottom) = 0;
    // Direction 0 down, 1 up, 2 left, 3 right.
    virtual void DrawArrow(pal::CDC* dc, int left, int top, int right, int bottom, pal::COLORREF color,
                           int direction) = 0;
    virtual void DrawRoundCheck(pal::CDC* dc, int left, int top, int right, int bottom,
                                pal::BOOL checked) = 0;
};

}  // namespace zeldrawing

QB_EXPORT_C zeldrawing::IDrawHelper* GetIDrawHelper();

// --- primitives ---
QB_EXPORT_C void DrawFillRect(pal::CDC* dc, pal::RECT rc, pal::COLORREF color);
// Fill one pixel in; border on the edge: a closed frame when `cut` is 0, else cut corners.
QB_EXPORT_C void DrawFillBorder(pal::CDC* dc, pal::RECT rc, pal::COLORREF fill, pal::COLORREF border,
                                int cut);
QB_EXPORT_C void DrawRoundFillBorder(pal::CDC* dc, pal::RECT rc, pal::COLORREF fill, pal::COLORREF border);
// With a style other than 1 a second rounded ring one pixel further in.
QB_EXPORT_C void DrawRoundFillBorder2(pal::CDC* dc, pal::RECT rc, pal::COLORREF fill, pal::COLORREF border,
                                      int style);
QB_EXPORT_C void DrawBorder(pal::CDC* dc, int left, int top, int right, int bottom, pal::COLORREF color,
                            int cut);
QB_EXPORT_C void DrawRoundBorder(pal::CDC* dc, int left, int top, int right, int bottom, pal::COLORREF color,
                                 int round);
QB_EXPORT_C void DrawLine(pal::CDC* dc, int x1, int y1, int x2, int y2, pal::COLORREF color, int width);
QB_EXPORT_C void Draw3dRect(pal::CDC* dc, pal::RECT rc, pal::COLORREF fill, pal::COLORREF outer_top_left,
                            pal::COLORREF inner_top_left, pal::COLORREF outer_bottom_right,
                            pal::COLORREF inner_bottom_right, int depth);
QB_EXPORT_C void Draw3dBorderRect(pal::CDC* dc, pal::RECT rc, pal::COLORREF border, pal::COLORREF fill,
                                  pal::COLORREF outer_top_left, pal::COLORREF inner_top_left,
                                  pal::COLORREF outer_bottom_right, pal::COLORREF inner_bottom_right,
                                  int cut);
QB_EXPORT_C void Draw3dRoundBtn(pal::CDC* dc, pal::RECT rc, pal::COLORREF border, pal::COLORREF fill,
                                pal::COLORREF outer_top_left, pal::COLORREF inner_top_left,
                                pal::COLORREF outer_bottom_right, pal::COLORREF inner_bottom_right);
QB_EXPORT_C void Draw3dStyleBtn(pal::CDC* dc, pal::RECT rc, pal::COLORREF border, pal::COLORREF fill,
                                pal::COLORREF outer_top_left, pal::COLORREF inner_top_left,
                                pal::COLORREF outer_bottom_right, pal::COLORREF inner_bottom_right,
                                int corners);
// Corner flags: bit 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; set rounded,
// clear square.
QB_EXPORT_C void DrawStyleBorder(pal::CDC* dc, int left, int top, int right, int bottom, pal::COLORREF color,
                                 int corners);
QB_EXPORT_C void DrawFillStyleBorder(pal::CDC* dc, pal::RECT rc, pal::COLORREF fill, pal::COLORREF border,
                                     int corners);
// Gradients: one row (column) per step from top to bottom inclusive, the first in `first`,
// the one at the bottom (right) coordinate in `second`.
QB_EXPORT_C void DrawVGradation(pal::CDC* dc, pal::RECT rc, pal::COLORREF first, pal::COLORREF second);
QB_EXPORT_C void DrawHGradation(pal::CDC* dc, pal::RECT rc, pal::COLORREF first, pal::COLORREF second);
QB_EXPORT_C void DrawUpArrow(pal::CDC* dc, pal::RECT rc, pal::COLORREF color);
QB_EXPORT_C void DrawDownArrow(pal::CDC* dc, pal::RECT rc, pal::COLORREF color);
QB_EXPORT_C void DrawLeftArrow(pal::CDC* dc, pal::RECT rc, pal::COLORREF color);
QB_EXPORT_C void DrawRightArrow(pal::CDC* dc, pal::RECT rc, pal::COLORREF color);
// A vertical separator at the rectangle's left; nothing without a context.
QB_EXPORT_C void DrawSeparate(pal::CDC* dc, pal::RECT rc, pal::COLORREF first, pal::COLORREF second);
// Text with a transparent background in the colours and font given; the context's colours,
// font and background mode are restored. Nothing without a context or a font.
QB_EXPORT_C void DrawTextA(pal::CDC* dc, const char* text, pal::RECT rc, pal::COLORREF text_color,
                           pal::COLORREF back_color, pal::CFont* font, pal::UINT format);
// A 10 x 5 chevron centred in the rectangle when `show` is non-zero.
QB_EXPORT_C void DrawComboMark(pal::CDC* dc, pal::RECT rc, pal::COLORREF color, int show);

// --- colour arithmetic (each channel by a rounding multiply-divide, cut to a byte) ---
QB_EXPORT_C pal::COLORREF DarkenColorXP(pal::COLORREF color);
QB_EXPORT_C pal::COLORREF DarkenColor(int amount, pal::COLORREF color);
QB_EXPORT_C pal::COLORREF LightenColor(int amount, pal::COLORREF color);
QB_EXPORT_C pal::COLORREF MixedColor(pal::COLORREF first, pal::COLORREF second);
QB_EXPORT_C pal::COLORREF MidColor(pal::COLORREF first, pal::COLORREF second);
QB_EXPORT_C pal::COLORREF GrayColor(pal::COLORREF color);
