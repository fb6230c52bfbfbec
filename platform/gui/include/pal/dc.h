#pragma once

// CDC: a device context with the GDI drawing rules. Texts are CP949 bytes.
//
// A DC draws into an image: a window's surface (CPaintDC, CClientDC, CWindowDC), the bitmap
// selected into a memory DC (CreateCompatibleDC), or any QImage given to AttachImage.
//
// Pixel rules (nothing is anti-aliased; shapes are scan-converted by our own rasteriser):
// - Coordinates name pixel centres. A rectangle (l, t, r, b) covers columns l..r-1 and rows
//   t..b-1; FillSolidRect and ExtTextOut order a rectangle given from another corner.
// - FillRect, InvertRect and PatBlt with a negative width (height) cover x+cx+1..x: the start
//   pixel is kept and the far one left out, as for a line.
// - One-pixel (cosmetic) lines follow the diamond rule: one pixel per column (x-major) or per
//   row (y-major), the nearest to the exact line; at an exact tie the upper (x-major) or the
//   left (y-major) pixel, whatever the direction. The first pixel is drawn, the last is not.
//   Dashes of styled pens run on from segment to segment; gaps take the background colour
//   in OPAQUE mode.
// - Filled areas (polygons, wide pens) hold the pixels whose centre lies inside the outline;
//   a centre on the outline counts when it lies on a left or top edge (so a polygon's right
//   and bottom edge stay out). ALTERNATE counts crossings odd/even, WINDING non-zero.
//   Polygon fills and CreatePolygonRgn use the same rule.
// - Wide pens (width w > 1) are geometric: each segment covers the band of the pen's w x w
//   square carried along it, with round ends and joins (the pen's dot of w x w pixels at every
//   vertex); across a horizontal line at y the pen covers y-w/2 .. y-w/2+w-1 (w = 2: y-1 and
//   y), across a vertical one the same columns. A slanted segment covers in each column (mostly
//   horizontal) or row (mostly vertical) the square's size plus what the line climbs across it:
//   a 45-degree line of width 3 covers 6 pixels in each row. A zero-length line draws the dot.
//   The last pixel rule does not apply to wide pens.
// - PS_INSIDEFRAME keeps a wide pen inside the bounding box of Rectangle, Ellipse and
//   RoundRect.
// - Rectangle, Ellipse and RoundRect: the pen's outline covers the box's edge pixels; the
//   brush fills inside it. With a null pen the brush covers the shape of the box one pixel
//   smaller at the right and bottom, which is also the pixel set of the matching region
//   (CreateRectRgn, CreateEllipticRgn, CreateRoundRectRgn exclude the right column and the
//   bottom row). Ellipses are symmetric top to bottom and left to right; their outline is the
//   union of the nearest pixel in each column and in each row (ties: towards the outside).
//   A round rectangle puts the halves of its corner ellipse at the corners, joined by
//   straight sides. A wide pen covers, at every pixel of the one-pixel outline, its w x w square
//   from the pixel less w/2 (so w pixels across the straight parts, as across a line); inside
//   the frame the outline moves inwards so that the pen stays in the box.
// - Arc, Chord and Pie run counter-clockwise from the start radial to the end radial
//   (SetArcDirection(AD_CLOCKWISE) reverses), on the same ellipse as Ellipse; Chord closes
//   the figure with a line from the arc's end to its start, Pie with the radii through the
//   centre. Styled pens draw these curves and the outlines of ellipses solid.
// - DrawEdge draws each side as a one-pixel line (the far end left out): top and left first,
//   then bottom and right, which so own the corners they share with them; the inner ring
//   stops one pixel short only at corners where both of its sides are drawn.
// - Bezier curves are flattened into short lines drawn with the line rules.
// - BitBlt leaves destination pixels alone where the source rectangle lies outside the source
//   bitmap. SetPixel and GetPixel answer CLR_INVALID outside the device or the clip.

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRegion>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "pal/gdi.h"
#include "pal/geometry.h"
#include "qb/export.h"

class QPainter;

namespace pal {

class CWnd;
namespace gdi {
void EndPaintingOn(const QImage* image);
}
namespace raster {
struct Span;
}

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Line raster operations (SetROP2).
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

// Block transfer raster operations.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// DrawText formats.
inline constexpr UINT DT_TOP = 0x0;
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_EXPANDTABS = 0x40;
inline constexpr UINT DT_TABSTOP = 0x80;
inline constexpr UINT DT_NOCLIP = 0x100;
inline constexpr UINT DT_EXTERNALLEADING = 0x200;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_EDITCONTROL = 0x2000;
inline constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
inline constexpr UINT DT_MODIFYSTRING = 0x10000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x40000;
inline constexpr UINT DT_HIDEPREFIX = 0x100000;

// Text alignment (SetTextAlign) and ExtTextOut options.
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT ETO_OPAQUE = 0x2;
inline constexpr UINT ETO_CLIPPED = 0x4;

// DrawEdge.
inline constexpr UINT BDR_RAISEDOUTER = 0x1;
inline constexpr UINT BDR_SUNKENOUTER = 0x2;
inline constexpr UINT BDR_RAISEDINNER = 0x4;
inline constexpr UINT BDR_SUNKENINNER = 0x8;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x1;
inline constexpr UINT BF_TOP = 0x2;
inline constexpr UINT BF_RIGHT = 0x4;
inline constexpr UINT BF_BOTTOM = 0x8;
inline constexpr UINT BF_RECT = 0xF;
inline constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
inline constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
inline constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
inline constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
inline constexpr UINT BF_MIDDLE = 0x800;
inline constexpr UINT BF_SOFT = 0x1000;
inline constexpr UINT BF_ADJUST = 0x2000;
inline constexpr UINT BF_FLAT = 0x4000;
inline constexpr UINT BF_MONO = 0x8000;

// DrawFrameControl: kinds, and the parts and states of each.
inline constexpr UINT DFC_CAPTION = 1;
inline constexpr UINT DFC_MENU = 2;
inline constexpr UINT DFC_SCROLL = 3;
inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFC_POPUPMENU = 5;
inline constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
inline constexpr UINT DFCS_CAPTIONMIN = 0x0001;
inline constexpr UINT DFCS_CAPTIONMAX = 0x0002;
inline constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
inline constexpr UINT DFCS_CAPTIONHELP = 0x0004;
inline constexpr UINT DFCS_MENUARROW = 0x0000;
inline constexpr UINT DFCS_MENUCHECK = 0x0001;
inline constexpr UINT DFCS_MENUBULLET = 0x0002;
inline constexpr UINT DFCS_MENUARROWRIGHT = 0x0004;
inline constexpr UINT DFCS_SCROLLUP = 0x0000;
inline constexpr UINT DFCS_SCROLLDOWN = 0x0001;
inline constexpr UINT DFCS_SCROLLLEFT = 0x0002;
inline constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
inline constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
inline constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
inline constexpr UINT DFCS_SCROLLSIZEGRIPRIGHT = 0x0010;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0000;
inline constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
inline constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
inline constexpr UINT DFCS_BUTTONRADIO = 0x0004;
inline constexpr UINT DFCS_BUTTON3STATE = 0x0008;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_INACTIVE = 0x0100;
inline constexpr UINT DFCS_PUSHED = 0x0200;
inline constexpr UINT DFCS_CHECKED = 0x0400;
inline constexpr UINT DFCS_TRANSPARENT = 0x0800;
inline constexpr UINT DFCS_HOT = 0x1000;
inline constexpr UINT DFCS_ADJUSTRECT = 0x2000;
inline constexpr UINT DFCS_FLAT = 0x4000;
inline constexpr UINT DFCS_MONO = 0x8000;

// Arc directions (SetArcDirection).
inline constexpr int AD_COUNTERCLOCKWISE = 1;
inline constexpr int AD_CLOCKWISE = 2;

// Clip combine modes of SelectClipRgn are the RGN_ modes of gdi.h.

// GetDeviceCaps.
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Mapping modes: only MM_TEXT (one logical unit is one pixel, y down) is offered.
inline constexpr int MM_TEXT = 1;

// FloodFill / ExtFloodFill.
inline constexpr UINT FLOODFILLBORDER = 0;
inline constexpr UINT FLOODFILLSURFACE = 1;

// DrawState.
inline constexpr UINT DST_ICON = 0x0003;
inline constexpr UINT DST_BITMAP = 0x0004;
inline constexpr UINT DSS_NORMAL = 0x0000;
inline constexpr UINT DSS_DISABLED = 0x0020;

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint{};
};

class QB_EXPORT CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // The DC's handle: a small number from a process-wide table, set while the DC has a device
    // (null before and after), never handed out twice. Scripts pass it around as an int.
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }  // NOLINT: implicit as in the framework
    // The DC of a handle; null for an unknown or stale handle.
    static CDC* FromHandle(HDC hdc);

    // A memory DC: draws into the bitmap selected into it (one black pixel until then).
    BOOL CreateCompatibleDC(CDC* dc);
    // Drops the device (and for a memory DC its selected bitmap); the object can be used again.
    BOOL DeleteDC();
    // Draws into `image` (not owned; it must outlive the DC or the next AttachImage).
    BOOL AttachImage(QImage* image);
    // The image this DC draws into (null without a device), for code at the Qt boundary.
    QImage* GetDeviceImage() const { return device_; }
    // The window this DC draws on (WindowFromDC); null for memory and image DCs.
    CWnd* GetWindow() const { return window_; }
    BOOL IsPrinting() const { return FALSE; }
    int GetDeviceCaps(int index) const;

    // --- objects and attributes ---
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);  // memory DCs only
    int SelectObject(CRgn* rgn);             // as SelectClipRgn; returns the region kind
    // Any object by handle; returns the previous object of that kind (for a region the
    // region kind as a pointer-sized number, as on Windows). Null on failure.
    HGDIOBJ SelectObject(HGDIOBJ obj);
    CGdiObject* SelectStockObject(int which);
    CPen* GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(state_.pen)); }
    CBrush* GetCurrentBrush() const { return CBrush::FromHandle(static_cast<HBRUSH>(state_.brush)); }
    CFont* GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(state_.font)); }
    CBitmap* GetCurrentBitmap() const { return CBitmap::FromHandle(static_cast<HBITMAP>(state_.bitmap)); }

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return state_.text_color; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return state_.bk_color; }
    int SetBkMode(int mode);
    int GetBkMode() const { return state_.bk_mode; }
    int SetROP2(int mode);
    int GetROP2() const { return state_.rop2; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return state_.text_align; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return state_.poly_fill_mode; }
    int SetMapMode(int mode) { return mode == MM_TEXT ? MM_TEXT : 0; }
    int GetMapMode() const { return MM_TEXT; }
    // Extents do not matter in MM_TEXT; they are kept and returned as Windows does.
    CSize SetWindowExt(int cx, int cy);
    CSize SetViewportExt(int cx, int cy);
    CSize GetWindowExt() const { return state_.window_ext; }
    CSize GetViewportExt() const { return state_.viewport_ext; }

    // Saves the whole state; returns its level (1, 2, ...). RestoreDC(-1) restores the
    // last saved state, RestoreDC(n) the state saved as level n (dropping later ones).
    int SaveDC();
    BOOL RestoreDC(int saved);

    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint GetViewportOrg() const { return state_.viewport_org; }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint OffsetWindowOrg(int dx, int dy);
    CPoint GetWindowOrg() const { return state_.window_org; }
    void LPtoDP(POINT* points, int count = 1) const;
    void LPtoDP(RECT* rc) const { LPtoDP(reinterpret_cast<POINT*>(rc), 2); }
    void DPtoLP(POINT* points, int count = 1) const;
    void DPtoLP(RECT* rc) const { DPtoLP(reinterpret_cast<POINT*>(rc), 2); }

    // --- clipping (region kinds as results); device coordinates are the DC's own, with
    // (0, 0) at the client area's (window DC: the window's, memory DC: the bitmap's) corner ---
    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(const RECT* rc) {
        return IntersectClipRect(rc->left, rc->top, rc->right, rc->bottom);
    }
    int ExcludeClipRect(int l, int t, int r, int b);
    int ExcludeClipRect(const RECT* rc) { return ExcludeClipRect(rc->left, rc->top, rc->right, rc->bottom); }
    // The region is in device coordinates; null with RGN_COPY removes the clip.
    int SelectClipRgn(CRgn* rgn, int mode = RGN_COPY);
    int SelectClipRgn(HRGN rgn, int mode = RGN_COPY);
    // The smallest rectangle around the visible area, in logical coordinates.
    int GetClipBox(RECT* rc) const;
    BOOL PtVisible(int x, int y) const;
    BOOL PtVisible(POINT p) const { return PtVisible(p.x, p.y); }

    // --- drawing ---
    // Fills with a colour, ignoring the raster mode, and leaves the background colour set to
    // it (as the framework does). The rectangle may be given with left > right.
    void FillSolidRect(const RECT* rc, COLORREF color);
    void FillSolidRect(const RECT& rc, COLORREF color) { FillSolidRect(&rc, color); }
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FillRect(const RECT* rc, CBrush* brush);
    void FillRect(const RECT* rc, HBRUSH brush);
    void FrameRect(const RECT* rc, CBrush* brush);
    void FrameRect(const RECT* rc, HBRUSH brush);
    void InvertRect(const RECT* rc);
    BOOL FillRgn(CRgn* rgn, CBrush* brush);
    // The framework's 3-D frame: top and left in `top_left`, right and bottom in
    // `bottom_right`, on the rectangle's edge pixels; the background colour ends as
    // `bottom_right`.
    void Draw3dRect(const RECT* rc, COLORREF top_left, COLORREF bottom_right);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right);
    BOOL DrawEdge(RECT* rc, UINT edge, UINT flags);
    // The classic look of a button, check box, radio button, scroll arrow, caption button or
    // menu glyph in the rectangle (DFC_ kind, DFCS_ part and state). DFCS_ADJUSTRECT shrinks
    // the rectangle by the frame of a push button.
    BOOL DrawFrameControl(RECT* rc, UINT type, UINT state);
    // A dotted frame drawn by inverting, so that a second call removes it.
    void DrawFocusRect(const RECT* rc);

    // Shapes are outlined with the pen and filled with the brush; a null pen leaves the
    // right and bottom edge unfilled, as GDI does.
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(const RECT* rc) { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h);
    BOOL RoundRect(const RECT* rc, POINT p) {
        return RoundRect(rc->left, rc->top, rc->right, rc->bottom, p.x, p.y);
    }
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(const RECT* rc) { return Ellipse(rc->left, rc->top, rc->right, rc->bottom); }
    // Parts of the ellipse in the box: from the radial through (x3, y3) to the one through
    // (x4, y4), in the arc direction. Arc draws the curve with the pen; Chord closes it with
    // a straight line and Pie with the two radii, both filled with the brush.
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Arc(const RECT* rc, POINT start, POINT end) {
        return Arc(rc->left, rc->top, rc->right, rc->bottom, start.x, start.y, end.x, end.y);
    }
    BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Chord(const RECT* rc, POINT start, POINT end) {
        return Chord(rc->left, rc->top, rc->right, rc->bottom, start.x, start.y, end.x, end.y);
    }
    BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Pie(const RECT* rc, POINT start, POINT end) {
        return Pie(rc->left, rc->top, rc->right, rc->bottom, start.x, start.y, end.x, end.y);
    }
    int SetArcDirection(int direction);
    int GetArcDirection() const { return state_.arc_direction; }
    // Cubic Bezier curves: a start point and three points per curve (PolyBezier), or three
    // points per curve from the current position, which moves to the last point (PolyBezierTo).
    BOOL PolyBezier(const POINT* points, int count);
    BOOL PolyBezierTo(const POINT* points, int count);
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);  // the end point is not drawn; it becomes the current position
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return state_.position; }
    BOOL Polyline(const POINT* points, int count);
    BOOL Polygon(const POINT* points, int count);
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF SetPixel(POINT p, COLORREF color) { return SetPixel(p.x, p.y, color); }
    BOOL SetPixelV(int x, int y, COLORREF color) { return SetPixel(x, y, color) != CLR_INVALID; }
    // CLR_INVALID outside the device or the clip.
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
    // Fills with the brush from (x, y): up to `color` (FLOODFILLBORDER) or over the area of
    // that colour (FLOODFILLSURFACE). FALSE when the start point cannot be filled.
    BOOL FloodFill(int x, int y, COLORREF color) { return ExtFloodFill(x, y, color, FLOODFILLBORDER); }
    BOOL ExtFloodFill(int x, int y, COLORREF color, UINT type);

    // --- text (CP949 bytes) ---
    // Returns the text height (with DT_VCENTER or DT_BOTTOM: the offset from the rectangle's
    // top to the bottom of the text); DT_CALCRECT sets the rectangle's right and bottom and
    // draws nothing. A negative count means a zero-terminated text. A line that reads as a figure
    // (digits with signs, separators and a unit) and is wider than the rectangle that clips it is
    // not drawn: figures show whole or not at all.
    int DrawText(std::string_view text, RECT* rc, UINT format);
    int DrawText(const char* text, int count, RECT* rc, UINT format);
    BOOL TextOut(int x, int y, std::string_view text);
    BOOL TextOut(int x, int y, const char* text, int count) { return TextOut(x, y, Span(text, count)); }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rc, std::string_view text);
    CSize GetTextExtent(std::string_view text) const;
    CSize GetTextExtent(const char* text, int count) const { return GetTextExtent(Span(text, count)); }
    CSize GetOutputTextExtent(std::string_view text) const { return GetTextExtent(text); }
    BOOL GetTextMetrics(TEXTMETRIC* tm) const;

    // --- blocks ---
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xs, int ys, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xs, int ys, int ws, int hs, DWORD rop);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    // Icons at their own size (DrawIcon) or stretched (cx, cy of 0: own size), with alpha.
    BOOL DrawIcon(int x, int y, HICON icon);
    BOOL DrawIcon(POINT p, HICON icon) { return DrawIcon(p.x, p.y, icon); }
    BOOL DrawIconEx(int x, int y, HICON icon, int cx, int cy);
    // An icon (DST_ICON) or bitmap (DST_BITMAP), normal or in the disabled (embossed) look;
    // a size of (0, 0) keeps the image's own size.
    BOOL DrawState(POINT p, SIZE size, HICON icon, UINT flags);
    BOOL DrawState(POINT p, SIZE size, HBITMAP bitmap, UINT flags);
    // A Qt image with alpha, at its own size.
    void DrawImage(int x, int y, const QImage& image);

protected:
    // For window DCs: draw into `surface` with device (0, 0) at `origin` of the surface and
    // drawing kept inside `clip` (surface coordinates).
    void AttachSurface(QImage* surface, QPoint origin, const QRegion& clip, CWnd* window);
    void ReleaseDevice();

private:
    struct State {
        HGDIOBJ pen = nullptr;
        LOGPEN logpen{};
        HGDIOBJ brush = nullptr;
        QBrush qbrush;
        bool brush_hatched = false;  // a hatch fills its gaps with the background colour
        HGDIOBJ font = nullptr;
        QFont qfont;
        LONG escapement = 0;
        HGDIOBJ bitmap = nullptr;
        std::shared_ptr<void> bitmap_keep;  // keeps a selected bitmap's pixels alive
        COLORREF text_color = 0;
        COLORREF bk_color = RGB(255, 255, 255);
        int bk_mode = OPAQUE;
        int rop2 = R2_COPYPEN;
        UINT text_align = 0;
        int poly_fill_mode = 1;
        int arc_direction = AD_COUNTERCLOCKWISE;
        CPoint position;
        CPoint viewport_org;
        CPoint window_org;
        CSize window_ext{1, 1};
        CSize viewport_ext{1, 1};
        std::optional<QRegion> clip;  // DC device coordinates; none: the whole device
        bool thai_charset = false;    // the selected font has THAI_CHARSET: texts not Korean are CP874
    };

    static std::string_view Span(const char* text, int count);
    void ResetState();
    // The painter on the device with the DC's origin and clip, or null without a device.
    // With `use_rop2` the raster mode applies (pens and brushes of shapes and lines).
    QPainter* Painter(bool use_rop2);
    void EndPainter();
    void EndPainterFor(const QImage* image);
    friend void gdi::EndPaintingOn(const QImage* image);
    QPoint Offset() const;          // logical -> surface
    QPoint DeviceOffset() const;    // logical -> DC device
    QRegion EffectiveClip() const;  // surface coordinates
    QRect DeviceBounds() const;     // DC device coordinates
    void FillLogical(const QRect& logical, const QBrush& brush, bool use_rop2);
    void PenLine(const QPoint& from, const QPoint& to, int& phase);
    void PenPath(const std::vector<QPoint>& points, bool closed);
    // Paints pixels with a brush (use_rop2: in the line raster mode) or with the pen's colour.
    void PaintSpans(const std::vector<raster::Span>& spans, const QBrush& brush, bool use_rop2);
    void PaintPenSpans(const std::vector<raster::Span>& spans);
    // The pixels of the pen and of the brush for a round rectangle (an ellipse when the corner
    // is as large as the box) as Rectangle, Ellipse and RoundRect draw it.
    void RoundShapeSpans(int l, int t, int r, int b, int ew, int eh, std::vector<raster::Span>* pen,
                         std::vector<raster::Span>* fill) const;
    BOOL RoundShape(int l, int t, int r, int b, int ew, int eh);
    enum class ArcKind { kArc, kChord, kPie };
    BOOL ArcShape(ArcKind kind, int l, int t, int r, int b, int x3, int y3, int x4, int y4);
    bool SelectHandle(HGDIOBJ handle, HGDIOBJ* previous);
    QImage SourceImage(CDC* src, int xs, int ys, int ws, int hs) const;
    void Blit(const QRect& dest, const QImage& source, DWORD rop);
    void TextLine(int x, int y, const QString& text, const QRect* opaque, const QRect* clip);

    friend int DrawTextImpl(CDC& dc, std::string_view text, RECT* rc, UINT format);
    friend class CWnd;

    QImage* device_ = nullptr;
    QPoint device_origin_;
    std::optional<QRegion> device_clip_;
    CWnd* window_ = nullptr;
    bool memory_dc_ = false;
    std::unique_ptr<QPainter> painter_;
    bool painter_dirty_ = true;
    State state_;
    std::vector<State> saved_;
};

// The window's DCs. CPaintDC begins painting (erasing the background when asked) and
// draws into the update region; CClientDC draws into the client area; CWindowDC into the
// whole window, non-client area included. What they draw is shown when they end. Made for a
// null window they are DCs of the screen, for measuring text and reading device capabilities
// (what is drawn on them is not shown).
class QB_EXPORT CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    CClientDC(CWnd* wnd, bool whole_window);
    CWnd* wnd_ = nullptr;
};

class QB_EXPORT CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd* wnd) : CClientDC(wnd, true) {}
};

class QB_EXPORT CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

private:
    CWnd* wnd_ = nullptr;
};

// WM_PAINT of a control: paints into the DC that wParam names when it names one (a window
// painted into another DC), else between BeginPaint and EndPaint of the window.
QB_EXPORT void PaintFromMessage(CWnd* wnd, WPARAM wParam, const std::function<void(CDC&)>& paint);

// WM_ERASEBKGND of a control: fills its client area in the DC that wParam names with a
// colour; FALSE when wParam names no DC.
QB_EXPORT LRESULT EraseFromMessage(CWnd* wnd, WPARAM wParam, COLORREF colour);

}  // namespace pal
