#pragma once

// Fonts of the whole system by kind, text measuring and the standard layout measures.
//
// Every font uses the face "Kib Text" (mapped to an installed font with Thai and Hangul
// glyphs). A getter adds one reference to the cached font (give it back with
// ReleaseResource, resource.h); a null handle means the font could not be made.
//
// Kinds: 0 regular, 1 and 2 bold (user-interface size); 3 and 5 bold, 4 the caller's style
// (content size); 6 regular 12 px; 7, 8, 9 regular 13 px; other numbers the caller's style
// at the content size. Sizes follow the preferences (mcfg_GetUiFont, mcfg_GetContentFont) at
// every call.

#include <QFont>
#include <QPainter>

#include "pal/com/bstr.h"
#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/types.h"
#include "qb/export.h"

namespace zeldrawing {

// The face of every font of the system.
inline constexpr char kFontFace[] = "Kib Text";

// Flags of the "Ex" getters. Style bits: bold (weight 700), else semi-bold (600); italic;
// underline. Character-set bits, tested in this order: Thai (222), Hangul (129), default (1);
// none of them gives Thai.
inline constexpr pal::DWORD FONT_BOLD = 0x1;
inline constexpr pal::DWORD FONT_SEMIBOLD = 0x2;
inline constexpr pal::DWORD FONT_ITALIC = 0x4;
inline constexpr pal::DWORD FONT_UNDERLINE = 0x8;
inline constexpr pal::DWORD FONT_CHARSET_DEFAULT = 0x1000000;
inline constexpr pal::DWORD FONT_CHARSET_THAI = 0x2000000;
inline constexpr pal::DWORD FONT_CHARSET_HANGUL = 0x4000000;

}  // namespace zeldrawing

// Font getters. The size argument of zelGetFontEx has no effect; zelGetFixFont takes a pixel
// size (-1: the kind's own); a non-zero override of zelGetFixFontEx replaces the size.
QB_EXPORT_C pal::HFONT zelGetFont(int kind);
QB_EXPORT_C pal::HFONT zelGetFontEx(int kind, int size, pal::DWORD flags);
QB_EXPORT_C pal::HFONT zelGetFixFont(int kind, int size);
QB_EXPORT_C pal::HFONT zelGetFixFontEx(int kind, int size, pal::DWORD flags, int override_size);
// The same fonts as the framework's temporary font objects (valid until the event loop next
// runs idle clean-up: select them or copy the handle at once).
QB_EXPORT_C pal::CFont* zelGetCFont(int kind);
QB_EXPORT_C pal::CFont* zelGetCFontEx(int kind, int size, pal::DWORD flags);
QB_EXPORT_C pal::CFont* zelGetFixCFont(int kind, int size);
QB_EXPORT_C pal::CFont* zelGetFixCFontEx(int kind, int size, pal::DWORD flags, int override_size);

// The extent of a CP949 text in a font on a device context (cx width, cy height); {0, 0}
// when an argument is null or the context is unknown. With a non-zero flag the width grows by
// 20 and the height becomes 25 (the control that holds the text), whatever the plain extent.
QB_EXPORT_C pal::SIZE zelGetFontStringSize(pal::HDC dc, pal::HFONT font, const char* text);
QB_EXPORT_C pal::SIZE zelGetFontStringSize2(pal::HDC dc, pal::HFONT font, const char* text, int flag);
// The bounding box of a CP949 text measured by the painter's text layout in `font` (the Qt
// forms of the graphics and font objects), each side truncated; {0, 0} without a painter or
// font.
QB_EXPORT_C pal::SIZE zelGetFontStringSizeGdi(QPainter* graphics, const QFont* font, const char* text);
QB_EXPORT_C pal::SIZE zelGetFontStringSizeGdi2(QPainter* graphics, const QFont* font, const char* text,
                                               int flag);

// The OLE font description for ActiveX hosts. The size is a currency value (points x 10000);
// cbSizeofstruct is the size of this record.
struct FONTDESC {
    pal::UINT cbSizeofstruct = 0;
    pal::LPOLESTR lpstrName = nullptr;
    pal::LONGLONG cySize = 0;
    pal::SHORT sWeight = 0;
    pal::SHORT sCharset = 0;
    pal::BOOL fItalic = 0;
    pal::BOOL fUnderline = 0;
    pal::BOOL fStrikethrough = 0;
};

// The content font as an OLE font description: "Kib Text", 9 points, weight 400, Thai. The
// name is a new BSTR that the caller frees with SysFreeString.
QB_EXPORT_C FONTDESC GetIFontDesc();

// Fonts are freed only through the resource cache: these do nothing.
QB_EXPORT_C void zelGetClearFont();
QB_EXPORT_C void FreeAllResourcesFont();

// Layout measures.
QB_EXPORT_C int zelGetListHeaderHeight();
QB_EXPORT_C int zelGetListDataHeight();
QB_EXPORT_C int zelGetControlHeight(int tall);
QB_EXPORT_C int zelGetControlHGap();
QB_EXPORT_C int zelGetControlVGap();
