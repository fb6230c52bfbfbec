#pragma once

// Device-independent bitmaps and logical palettes.
//
// A packed DIB is one block: a bitmap information header (40 bytes, or the 12-byte core
// header), its colour table, then the pixel rows, each padded to 4 bytes; rows run bottom-up
// for a positive height and top-down for a negative one. Only uncompressed (BI_RGB) DIBs of
// 1, 4, 8, 16, 24 and 32 bits per pixel are drawn. Packed DIBs travel as movable global memory
// blocks (pal/global_memory.h).
//
// Displays are true-colour: palettes are kept as objects (CreatePalette, GetPaletteEntries)
// and selecting or realising one changes no colour.

#include <cstddef>
#include <cstdint>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/handles.h"
#include "pal/types.h"
#include "qb/export.h"

class QImage;

namespace pal {

struct HPALETTE__;
using HPALETTE = HPALETTE__*;

inline constexpr int OBJ_PAL = 5;
inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr WORD DIB_HEADER_MARKER = 0x4D42;  // "BM"

// Stretch modes (SetStretchBltMode); blocks are always stretched by dropping or repeating
// pixels, whatever the mode.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType = 0;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    DWORD bfOffBits = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct BITMAPCOREHEADER {
    DWORD bcSize = 0;
    WORD bcWidth = 0;
    WORD bcHeight = 0;
    WORD bcPlanes = 0;
    WORD bcBitCount = 0;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12);

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};
static_assert(sizeof(RGBQUAD) == 4);

struct RGBTRIPLE {
    BYTE rgbtBlue = 0;
    BYTE rgbtGreen = 0;
    BYTE rgbtRed = 0;
};
static_assert(sizeof(RGBTRIPLE) == 3);

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};
static_assert(sizeof(PALETTEENTRY) == 4);

// A logical palette: allocate room for palNumEntries entries after the head.
struct LOGPALETTE {
    WORD palVersion = 0;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[1];
};

// Null for no entries or more than 65535.
QB_EXPORT HPALETTE CreatePalette(const LOGPALETTE* palette);
// Copies up to `count` entries from `start`; with null `entries` returns the entry count.
QB_EXPORT UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
// The stock palette of 20 system colours (GetStockObject's DEFAULT_PALETTE).
QB_EXPORT HPALETTE GetDefaultPalette();

class QB_EXPORT CPalette : public CGdiObject {
public:
    BOOL CreatePalette(const LOGPALETTE* palette) { return AttachNew(pal::CreatePalette(palette)); }
    int GetEntryCount() const;
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }  // NOLINT
};

// --- DCs -------------------------------------------------------------------------------

// The previous mode (COLORONCOLOR for a DC that never set one); 0 for a bad mode or no DC.
QB_EXPORT int SetStretchBltMode(CDC* dc, int mode);
QB_EXPORT int GetStretchBltMode(const CDC* dc);
// The previously selected palette (the default palette at first); null without a DC.
QB_EXPORT HPALETTE SelectPalette(CDC* dc, HPALETTE palette, BOOL force_background);
// The number of entries mapped into the system palette: always 0 on a true-colour device.
QB_EXPORT UINT RealizePalette(CDC* dc);

// Draws the source rectangle of the DIB (x_src, y_src from its lower-left corner for a
// bottom-up DIB, as GDI counts) stretched into the destination. Returns the number of scan
// lines drawn, 0 on failure (no device, a DIB that cannot be drawn, a bad raster operation).
QB_EXPORT int StretchDIBits(CDC* dc, int x_dst, int y_dst, int cx_dst, int cy_dst, int x_src, int y_src,
                            int cx_src, int cy_src, const void* bits, const BITMAPINFO* info, UINT usage,
                            DWORD rop);
// Copies `lines` scan lines from `start_scan` unstretched; y_src counts from the DIB's
// lower-left corner. Returns the lines drawn, 0 on failure.
QB_EXPORT int SetDIBitsToDevice(CDC* dc, int x_dst, int y_dst, DWORD cx, DWORD cy, int x_src, int y_src,
                                UINT start_scan, UINT lines, const void* bits, const BITMAPINFO* info,
                                UINT usage);

// Fills `info` (a 40-byte header with width, height, bit count 1, 4, 8, 24 or 32 and BI_RGB;
// room for a colour table of the bit count) from the bitmap: with null `bits` only
// biSizeImage (and the colour table), else also `lines` rows from `start` bottom-up.
// Returns the rows copied (with null bits: nonzero on success), 0 on failure.
QB_EXPORT int GetDIBits(CDC* dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
                        UINT usage);

// --- helpers ---------------------------------------------------------------------------

// Colour-table entries of a header (40-byte or core): a nonzero biClrUsed, else by bit count
// (1: 2, 4: 16, 8: 256, others 0).
QB_EXPORT UINT DibColorCount(const void* header);
// Bytes of one pixel row of a DIB.
inline std::size_t DibRowBytes(int width, int bit_count) {
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bit_count) + 31) / 32) * 4;
}
// The DIB's picture, top-down (null image when it cannot be drawn).
QB_EXPORT QImage ImageFromDib(const void* header, const void* bits);

// The screen's picture in the rectangle (screen coordinates), composed from the pictures of
// this process's visible top-level windows (other places are black), as a 32-bit bitmap.
// Null for an empty rectangle.
QB_EXPORT HBITMAP CaptureScreenBitmap(const RECT& screen_rect);

}  // namespace pal
