#pragma once

// GDI objects (pens, brushes, fonts, bitmaps, regions, icons) as process-wide handles over
// Qt values, the framework's wrapper classes for them, and the system colours and metrics.
//
// A handle stays valid until DeleteObject (DestroyIcon for icons); handle values are never
// reused. A device context keeps what it needs of a selected object, so deleting an object
// that is still selected does no harm (a selected bitmap lives on until it is deselected).

#include <string>
#include <string_view>

#include "pal/geometry.h"
#include "pal/handles.h"
#include "pal/types.h"
#include "qb/export.h"

class QColor;
class QFont;
class QImage;
class QRegion;

namespace pal {

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Object types (GetObjectType).
inline constexpr int OBJ_PEN = 1;
inline constexpr int OBJ_BRUSH = 2;
inline constexpr int OBJ_FONT = 6;
inline constexpr int OBJ_BITMAP = 7;
inline constexpr int OBJ_REGION = 8;
inline constexpr int OBJ_ICON = 100;  // icons are GDI objects of ours too

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

// Brush styles.
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr UINT BS_PATTERN = 3;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Font weights and character sets.
inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_THIN = 100;
inline constexpr int FW_LIGHT = 300;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_HEAVY = 900;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE HANGUL_CHARSET = 129;
inline constexpr BYTE THAI_CHARSET = 222;
inline constexpr int LF_FACESIZE = 32;

// Region kinds (results of region calls) and combine modes.
inline constexpr int RGN_ERROR = 0;  // Windows' ERROR
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    POINT lopnWidth{};
    COLORREF lopnColor = 0;
};

struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    ULONG_PTR lbHatch = 0;
};

// A logical font. lfHeight < 0 asks for a character (em) height of -lfHeight pixels,
// > 0 for a cell height (ascent + descent) of lfHeight pixels, 0 for the default size.
// The face name is CP949 bytes.
struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = DEFAULT_CHARSET;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    void* bmBits = nullptr;
};

// --- handles -----------------------------------------------------------------------

QB_EXPORT HPEN CreatePen(int style, int width, COLORREF color);
QB_EXPORT HPEN CreatePenIndirect(const LOGPEN* lp);
QB_EXPORT HBRUSH CreateSolidBrush(COLORREF color);
QB_EXPORT HBRUSH CreateHatchBrush(int hatch, COLORREF color);
QB_EXPORT HBRUSH CreatePatternBrush(HBITMAP bitmap);
QB_EXPORT HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
QB_EXPORT HFONT CreateFontIndirect(const LOGFONT* lf);
// A bitmap of width x height, 32 bits per pixel (RGB), black; `bits` (optional) are rows of
// `bits_per_pixel` 32 or 24, top-down.
QB_EXPORT HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
QB_EXPORT HRGN CreateRectRgn(int left, int top, int right, int bottom);
QB_EXPORT HRGN CreateRectRgnIndirect(const RECT* rect);
QB_EXPORT HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
QB_EXPORT HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
QB_EXPORT HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode);
// Destination must exist; returns the region kind of the result, RGN_ERROR on a bad handle.
QB_EXPORT int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
QB_EXPORT BOOL PtInRegion(HRGN rgn, int x, int y);
QB_EXPORT int OffsetRgn(HRGN rgn, int dx, int dy);
QB_EXPORT int GetRgnBox(HRGN rgn, RECT* rect);
QB_EXPORT BOOL EqualRgn(HRGN a, HRGN b);
QB_EXPORT BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);

QB_EXPORT BOOL DeleteObject(HGDIOBJ obj);
QB_EXPORT HGDIOBJ GetStockObject(int which);
QB_EXPORT int GetObjectType(HGDIOBJ obj);  // 0 for an invalid handle
// Copies the object's description (LOGPEN, LOGBRUSH, LOGFONT or BITMAP); returns the bytes
// written, 0 on a bad handle or a too small buffer.
QB_EXPORT int GetObject(HGDIOBJ obj, int size, void* out);

QB_EXPORT HICON CreateIconFromImage(const QImage& image);
QB_EXPORT BOOL DestroyIcon(HICON icon);

// Qt values of objects, for code at the Qt boundary. Empty values for bad handles.
QB_EXPORT QFont QFontOf(HFONT font);
QB_EXPORT QImage QImageOf(HBITMAP bitmap);  // a copy
QB_EXPORT QImage QImageOfIcon(HICON icon);
QB_EXPORT QRegion QRegionOf(HRGN rgn);
QB_EXPORT HBITMAP CreateBitmapFromImage(const QImage& image);
QB_EXPORT HRGN CreateRgnFromQRegion(const QRegion& region);
// The Qt colour of a COLORREF and back.
QB_EXPORT QColor QColorOf(COLORREF color);
QB_EXPORT COLORREF ColorRefOf(const QColor& color);

// --- system colours and metrics (one table each, Windows' classic values) -------------

inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_DESKTOP = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_3DFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DHIGHLIGHT = 20;
inline constexpr int COLOR_3DHILIGHT = 20;
inline constexpr int COLOR_BTNHILIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
inline constexpr int COLOR_MENUBAR = 30;

// The colour of a system colour index; 0 for an index outside the table. With a source set,
// the source's answer for the index (it gets the built-in colour to keep or replace).
QB_EXPORT COLORREF GetSysColor(int index);
// A stock solid brush of that colour (never deleted by DeleteObject); null outside the table.
// The brush follows the source: when the colour changes, the next call gives a brush of the new
// colour (the earlier brush stays valid).
QB_EXPORT HBRUSH GetSysColorBrush(int index);
// Where the application's look supplies the system colours: called for each index inside the
// table with the built-in colour; it must be callable on any thread and must not call
// GetSysColor. Null restores the built-in table. Set it once while the process starts or
// between tests; reading threads see either the earlier or the later source.
using SysColorSource = COLORREF (*)(int index, COLORREF builtin);
QB_EXPORT void SetSysColorSource(SysColorSource source);

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_MOUSEPRESENT = 19;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXDRAG = 68;  // how far a pressed pointer moves before a drag starts
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_CXMENUCHECK = 71;
inline constexpr int SM_CYMENUCHECK = 72;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;

// The metric's value; 0 for an unknown index. Screen sizes come from the primary screen
// (1024 x 768 without one).
QB_EXPORT int GetSystemMetrics(int index);

// --- wrapper classes -------------------------------------------------------------------

// Owns the handle it created or attached; deletes it when destroyed. Not copyable.
class QB_EXPORT CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ obj);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int which);
    int GetObject(int size, void* out) const { return pal::GetObject(m_hObject, size, out); }
    // A wrapper that does not own the handle, kept until the handle is deleted (then freed
    // when the event loop next runs). Null for a null or invalid handle.
    static CGdiObject* FromHandle(HGDIOBJ obj);

protected:
    // Attach for a handle this object just created: deletes it when already attached.
    BOOL AttachNew(HGDIOBJ obj);
    bool owned_ = true;
    friend struct GdiWrapperAccess;
};

class QB_EXPORT CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) {
        return AttachNew(pal::CreatePen(style, width, color));
    }
    BOOL CreatePenIndirect(const LOGPEN* lp) { return AttachNew(pal::CreatePenIndirect(lp)); }
    int GetLogPen(LOGPEN* lp) const { return GetObject(sizeof(LOGPEN), lp); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }  // NOLINT
    static CPen* FromHandle(HPEN h);
};

class QB_EXPORT CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    BOOL CreateSolidBrush(COLORREF color) { return AttachNew(pal::CreateSolidBrush(color)); }
    BOOL CreateHatchBrush(int hatch, COLORREF color) {
        return AttachNew(pal::CreateHatchBrush(hatch, color));
    }
    BOOL CreatePatternBrush(class CBitmap* bitmap);
    BOOL CreateBrushIndirect(const LOGBRUSH* lb) { return AttachNew(pal::CreateBrushIndirect(lb)); }
    int GetLogBrush(LOGBRUSH* lb) const { return GetObject(sizeof(LOGBRUSH), lb); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }  // NOLINT
    static CBrush* FromHandle(HBRUSH h);
};

class QB_EXPORT CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* lf) { return AttachNew(pal::CreateFontIndirect(lf)); }
    // The framework's long form; `face` is CP949 bytes (may be null).
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strike_out, BYTE charset, BYTE out_precision, BYTE clip_precision,
                    BYTE quality, BYTE pitch_and_family, const char* face);
    int GetLogFont(LOGFONT* lf) const { return GetObject(sizeof(LOGFONT), lf); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }  // NOLINT
    static CFont* FromHandle(HFONT h);
};

class QB_EXPORT CBitmap : public CGdiObject {
public:
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
        return AttachNew(pal::CreateBitmap(width, height, planes, bits_per_pixel, bits));
    }
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
    // From the resource store (pal/resources.h): the module's bitmap `id`.
    BOOL LoadBitmap(std::string_view module, UINT id);
    BOOL CreateFromImage(const QImage& image) { return AttachNew(pal::CreateBitmapFromImage(image)); }
    int GetBitmap(BITMAP* bm) const { return GetObject(sizeof(BITMAP), bm); }
    CSize GetSize() const;
    QImage GetImage() const;
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }  // NOLINT
    static CBitmap* FromHandle(HBITMAP h);
};

class QB_EXPORT CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int l, int t, int r, int b) { return AttachNew(pal::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(const RECT* rc) { return AttachNew(pal::CreateRectRgnIndirect(rc)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
        return AttachNew(pal::CreateRoundRectRgn(l, t, r, b, w, h));
    }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) {
        return AttachNew(pal::CreateEllipticRgn(l, t, r, b));
    }
    BOOL CreatePolygonRgn(const POINT* pts, int count, int mode) {
        return AttachNew(pal::CreatePolygonRgn(pts, count, mode));
    }
    int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
        return pal::CombineRgn(*this, a ? static_cast<HRGN>(a->m_hObject) : nullptr,
                               b ? static_cast<HRGN>(b->m_hObject) : nullptr, mode);
    }
    int CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
    BOOL PtInRegion(int x, int y) const { return pal::PtInRegion(*this, x, y); }
    BOOL PtInRegion(POINT p) const { return pal::PtInRegion(*this, p.x, p.y); }
    int OffsetRgn(int dx, int dy) { return pal::OffsetRgn(*this, dx, dy); }
    int GetRgnBox(RECT* rc) const { return pal::GetRgnBox(*this, rc); }
    BOOL EqualRgn(const CRgn* other) const { return pal::EqualRgn(*this, *other); }
    void SetRectRgn(int l, int t, int r, int b) { pal::SetRectRgn(*this, l, t, r, b); }
    QRegion GetQRegion() const;
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }  // NOLINT
    static CRgn* FromHandle(HRGN h);
};

}  // namespace pal
