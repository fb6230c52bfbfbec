/*
 * Decodes device-independent bitmaps (DIBs) into QImage and draws them, writes bitmaps back out as
 * DIB rows, keeps palettes as GDI objects and captures the application's windows. Drawing takes
 * one path: ParseHeader reads the header, ImageFromDib turns the rows into a top-down 32-bit
 * image, and DrawImage puts a part of it on the DC. GetDIBits goes the other way, from a bitmap
 * handle to rows in the caller's buffer. The stretch mode and palette selected in a DC sit in one
 * map keyed by its handle, which is read and written under one mutex.
 */
#include "pal/dib.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gdi_internal.h"
#include "pal/wnd.h"

namespace pal {
namespace {

// What a DC has selected besides the GDI objects it keeps itself, by DC handle.
struct DcExtras {
    // This default is also what GetStretchBltMode reports for a DC without an entry, so the two
    // must stay the same.
    int stretch_mode = COLORONCOLOR;
    // Null means that nothing was selected yet; SelectPalette then reports the default palette as
    // the previous one.
    HPALETTE palette = nullptr;
};

std::mutex g_extras_mutex;
// The caller must hold g_extras_mutex for as long as it uses the map or a reference into it.
std::unordered_map<HDC, DcExtras>& Extras() {
    static std::unordered_map<HDC, DcExtras> extras;
    return extras;
}

// The entry's flags travel in the alpha byte, from which GetPaletteEntries takes them back, so
// this alpha is not an opacity.
QRgb EntryRgb(const PALETTEENTRY& e) {
    return qRgba(e.peRed, e.peGreen, e.peBlue, e.peFlags);
}

// The parts of a header the drawing code needs, from a 40-byte (or longer) or a core header.
struct DibInfo {
    // A core header has colour table entries of 3 bytes, the longer headers of 4; TableColour
    // steps by this.
    bool core = false;
    long width = 0;
    long height = 0;  // positive
    bool top_down = false;
    int bit_count = 0;
    DWORD compression = BI_RGB;
    UINT colours = 0;
    // Points into the caller's header, not to a copy, so it is valid only as long as that memory
    // is.
    const unsigned char* table = nullptr;
};

// Fills `info` and tells whether the size is usable: both sides from 1 to 32767. After false,
// `info` may be partly filled. Compression and bit depth are left for ImageFromDib to check.
bool ParseHeader(const void* header, DibInfo* info) {
    if (header == nullptr) return false;
    DWORD size = 0;
    // Copied out rather than read through a cast, because a header in a raw block of memory need
    // not be aligned.
    std::memcpy(&size, header, sizeof size);
    const auto* bytes = static_cast<const unsigned char*>(header);
    if (size == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER h;
        std::memcpy(&h, header, sizeof h);
        info->core = true;
        info->width = h.bcWidth;
        info->height = h.bcHeight;
        info->bit_count = h.bcBitCount;
    } else if (size >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER h;
        std::memcpy(&h, header, sizeof h);
        info->width = h.biWidth;
        info->top_down = h.biHeight < 0;
        // A negative height marks rows stored from the top: -200 becomes height 200 with top_down
        // set, so later code counts with a positive height.
        info->height = h.biHeight < 0 ? -static_cast<long>(h.biHeight) : h.biHeight;
        info->bit_count = h.biBitCount;
        info->compression = h.biCompression;
    } else {
        return false;
    }
    info->colours = DibColorCount(header);
    // The colour table follows the header directly, at the length the header itself states.
    info->table = bytes + size;
    return info->width > 0 && info->height > 0 && info->width <= 32767 && info->height <= 32767;
}

QRgb TableColour(const DibInfo& d, UINT index) {
    // Pixels may hold an index beyond a short table: with 16 colours in an 8-bit DIB, index 20
    // gives black instead of a read past the table.
    if (index >= d.colours) return qRgb(0, 0, 0);
    // Table entries are stored blue, green, red, hence the reversed order in qRgb.
    const unsigned char* e = d.table + static_cast<std::size_t>(index) * (d.core ? 3 : 4);
    return qRgb(e[2], e[1], e[0]);
}

}  // namespace

// --- palettes ----------------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (palette == nullptr || palette->palNumEntries == 0) return nullptr;
    auto obj = std::make_shared<gdi::Object>();
    obj->type = OBJ_PAL;
    obj->palette.reserve(palette->palNumEntries);
    for (WORD i = 0; i < palette->palNumEntries; ++i)
        obj->palette.push_back(EntryRgb(palette->palPalEntry[i]));
    return static_cast<HPALETTE>(gdi::Add(std::move(obj)));
}

// With null `entries` this only returns the size of the palette, which GetEntryCount relies on.
// Otherwise the count is cut to what is left: 10 entries asked from 250 in a palette of 256 give
// 6.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    auto obj = gdi::Get(palette, OBJ_PAL);
    if (!obj) return 0;
    const auto total = static_cast<UINT>(obj->palette.size());
    if (entries == nullptr) return total;
    if (start >= total) return 0;
    const UINT n = std::min(count, total - start);
    for (UINT i = 0; i < n; ++i) {
        const QRgb c = obj->palette[start + i];
        entries[i] = PALETTEENTRY{static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)),
                                  static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qAlpha(c))};
    }
    return n;
}

HPALETTE GetDefaultPalette() {
    // Made once, on the first call, and shared by later callers.
    static const HPALETTE stock = [] {
        // The 20 reserved system colours.
        static const QRgb colours[20] = {
            qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192),
            qRgb(192, 220, 192), qRgb(166, 202, 240), qRgb(255, 251, 240), qRgb(160, 160, 164),
            qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255)};
        auto obj = std::make_shared<gdi::Object>();
        obj->type = OBJ_PAL;
        obj->stock = true;
        for (QRgb c : colours)
            obj->palette.push_back(qRgba(qRed(c), qGreen(c), qBlue(c), 0));
        return static_cast<HPALETTE>(gdi::Add(std::move(obj)));
    }();
    return stock;
}

int CPalette::GetEntryCount() const {
    return static_cast<int>(GetPaletteEntries(*this, 0, 0, nullptr));
}

// --- DC state ----------------------------------------------------------------------------

int SetStretchBltMode(CDC* dc, int mode) {
    // 0 tells of failure: no DC, or a mode outside the known range. On success the previous mode
    // is returned, COLORONCOLOR for a DC seen for the first time.
    if (dc == nullptr || dc->m_hDC == nullptr || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    std::lock_guard lock(g_extras_mutex);
    DcExtras& e = Extras()[dc->m_hDC];
    return std::exchange(e.stretch_mode, mode);
}

int GetStretchBltMode(const CDC* dc) {
    if (dc == nullptr || dc->m_hDC == nullptr) return 0;
    std::lock_guard lock(g_extras_mutex);
    auto it = Extras().find(dc->m_hDC);
    return it == Extras().end() ? COLORONCOLOR : it->second.stretch_mode;
}

HPALETTE SelectPalette(CDC* dc, HPALETTE palette, BOOL /*force_background*/) {
    // A handle that is not a palette is refused before the map is touched, so the earlier
    // selection stays.
    if (dc == nullptr || dc->m_hDC == nullptr || !gdi::Get(palette, OBJ_PAL)) return nullptr;
    std::lock_guard lock(g_extras_mutex);
    DcExtras& e = Extras()[dc->m_hDC];
    HPALETTE previous = e.palette != nullptr ? e.palette : GetDefaultPalette();
    e.palette = palette;
    return previous;
}

// No device palette is changed here, so the number of remapped entries is 0.
UINT RealizePalette(CDC* /*dc*/) {
    return 0;
}

// --- DIBs --------------------------------------------------------------------------------

UINT DibColorCount(const void* header) {
    if (header == nullptr) return 0;
    DWORD size = 0;
    std::memcpy(&size, header, sizeof size);
    int bits = 0;
    if (size == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER h;
        std::memcpy(&h, header, sizeof h);
        bits = h.bcBitCount;
    } else {
        BITMAPINFOHEADER h;
        std::memcpy(&h, header, sizeof h);
        // A count given in the header goes before the one that follows from the bit depth, also
        // for depths above 8, where a table may be present though the pixels do not index it.
        if (h.biClrUsed != 0) return h.biClrUsed;
        bits = h.biBitCount;
    }
    switch (bits) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

// Returns a null image for a header, compression or depth it cannot decode. `bits` must hold all
// rows of the height in the header, as their length cannot be checked here.
QImage ImageFromDib(const void* header, const void* bits) {
    DibInfo d;
    if (bits == nullptr || !ParseHeader(header, &d) || d.compression != BI_RGB) return {};
    const int bpp = d.bit_count;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};
    const std::size_t stride = DibRowBytes(static_cast<int>(d.width), bpp);
    QImage image(static_cast<int>(d.width), static_cast<int>(d.height), QImage::Format_RGB32);
    const auto* src = static_cast<const unsigned char*>(bits);
    for (long y = 0; y < d.height; ++y) {
        // The image runs from the top, a bottom-up DIB from the bottom: with height 10, image row
        // 0 reads stored row 9.
        const long row = d.top_down ? y : d.height - 1 - y;
        const unsigned char* s = src + static_cast<std::size_t>(row) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (long x = 0; x < d.width; ++x) {
            switch (bpp) {
                case 1:
                    // The leftmost pixel is the highest bit: x = 10 lies in byte 1, shifted right
                    // by 5.
                    out[x] = TableColour(d, (s[x >> 3] >> (7 - (x & 7))) & 1);
                    break;
                case 4:
                    // The high half of the byte is the left pixel of the two.
                    out[x] = TableColour(d, (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4));
                    break;
                case 8:
                    out[x] = TableColour(d, s[x]);
                    break;
                case 16: {
                    // Five bits for each colour, blue lowest, the top bit unused. Each is scaled
                    // from 0..31 to 0..255, so 16 becomes 131.
                    const unsigned v = s[2 * x] | (s[2 * x + 1] << 8);
                    out[x] =
                        qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
                    break;
                }
                case 24:
                    out[x] = qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
                    break;
                default:
                    // The fourth byte of a 32-bit pixel is ignored; qRgb makes the pixel opaque.
                    out[x] = qRgb(s[4 * x + 2], s[4 * x + 1], s[4 * x]);
                    break;
            }
        }
    }
    return image;
}

namespace {

// Draws `source` (top-down) into the destination rectangle through a memory DC, so that the
// DC's own block rules (raster operation, clipping) apply.
BOOL DrawImage(CDC* dc, int x, int y, int cx, int cy, const QImage& source, DWORD rop) {
    if (source.isNull()) return FALSE;
    CBitmap bitmap;
    if (!bitmap.CreateFromImage(source)) return FALSE;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) return FALSE;
    CBitmap* old = memory.SelectObject(&bitmap);
    const BOOL ok = dc->StretchBlt(x, y, cx, cy, &memory, 0, 0, source.width(), source.height(), rop);
    // The bitmap is taken out of the memory DC again before both are destroyed at the end of the
    // function.
    memory.SelectObject(old);
    return ok;
}

}  // namespace

int StretchDIBits(CDC* dc, int x_dst, int y_dst, int cx_dst, int cy_dst, int x_src, int y_src, int cx_src,
                  int cy_src, const void* bits, const BITMAPINFO* info, UINT /*usage*/, DWORD rop) {
    if (dc == nullptr || dc->GetDeviceImage() == nullptr || cx_src == 0 || cy_src == 0) return 0;
    DibInfo d;
    if (!ParseHeader(info, &d)) return 0;
    const QImage whole = ImageFromDib(info, bits);
    if (whole.isNull()) return 0;
    const int w = std::abs(cx_src);
    const int h = std::abs(cy_src);
    // A negative extent runs back from the start: x_src 50 with cx_src -20 takes columns 30 to 49,
    // which are then mirrored.
    const int left = cx_src < 0 ? x_src + cx_src : x_src;
    const int bottom = cy_src < 0 ? y_src + cy_src : y_src;
    // Rows count from the bottom for a bottom-up DIB and from the top for a top-down one.
    const int top = d.top_down ? bottom : static_cast<int>(d.height) - bottom - h;
    QImage part = whole.copy(left, top, w, h);
    part = part.mirrored(cx_src < 0, cy_src < 0);
    if (!DrawImage(dc, x_dst, y_dst, cx_dst, cy_dst, part, rop)) return 0;
    // The result counts source rows, not the rows drawn at the destination.
    return h;
}

int SetDIBitsToDevice(CDC* dc, int x_dst, int y_dst, DWORD cx, DWORD cy, int x_src, int y_src,
                      UINT start_scan, UINT lines, const void* bits, const BITMAPINFO* info, UINT /*usage*/) {
    if (dc == nullptr || dc->GetDeviceImage() == nullptr || cx == 0 || cy == 0 || lines == 0) return 0;
    DibInfo d;
    // Core headers are refused because the band's header below is built as a BITMAPINFOHEADER with
    // 4-byte colours.
    if (!ParseHeader(info, &d) || d.core || start_scan >= static_cast<UINT>(d.height)) return 0;
    // The rows given form a band of the DIB: rows start_scan .. start_scan + lines - 1 counted
    // from the bottom (for a top-down DIB from the top).
    lines = std::min<UINT>(lines, static_cast<UINT>(d.height) - start_scan);
    BITMAPINFOHEADER band;
    std::memcpy(&band, static_cast<const void*>(info), sizeof band);
    // The band's own height keeps ImageFromDib within the rows that `bits` holds; the sign keeps
    // their order.
    band.biHeight = d.top_down ? -static_cast<LONG>(lines) : static_cast<LONG>(lines);
    std::vector<unsigned char> head(sizeof band + static_cast<std::size_t>(d.colours) * 4);
    std::memcpy(head.data(), &band, sizeof band);
    if (d.colours != 0)
        std::memcpy(head.data() + sizeof band, d.table, static_cast<std::size_t>(d.colours) * 4);
    const QImage image = ImageFromDib(head.data(), bits);
    if (image.isNull()) return 0;
    // The source rectangle in the band's top-down rows.
    const long rect_top_from_bottom = static_cast<long>(y_src) + static_cast<long>(cy);  // exclusive
    // May be negative when the band covers only the lower part of the rectangle. Bottom-up with
    // y_src 0, cy 100, start_scan 40 and 10 lines it is 50 - 100 = -50.
    const long band_top =
        d.top_down ? static_cast<long>(y_src) - static_cast<long>(start_scan)
                   : static_cast<long>(start_scan) + static_cast<long>(lines) - rect_top_from_bottom;
    const QRect wanted(x_src, static_cast<int>(band_top), static_cast<int>(cx), static_cast<int>(cy));
    const QRect part = wanted & image.rect();
    if (part.isEmpty()) return 0;
    // What was cut off at the left or top moves the destination by as much: in the example above
    // the band's 10 rows land 50 below y_dst.
    const QPoint at = QPoint(x_dst, y_dst) + (part.topLeft() - wanted.topLeft());
    if (!DrawImage(dc, at.x(), at.y(), part.width(), part.height(), image.copy(part), SRCCOPY)) return 0;
    // Counts the rows of the band, also when the rectangle showed only some of them.
    return static_cast<int>(lines);
}

int GetDIBits(CDC* /*dc*/, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT /*usage*/) {
    // `info` is both input and output: its bit count and the sign of its height choose the format,
    // and the rest is filled in from the bitmap.
    if (info == nullptr || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    const QImage image = QImageOf(bitmap);
    if (image.isNull()) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) {  // describe the bitmap only
        h.biWidth = image.width();
        h.biHeight = image.height();
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage =
            static_cast<DWORD>(DibRowBytes(image.width(), 32) * static_cast<std::size_t>(image.height()));
        return 1;
    }
    const int bpp = h.biBitCount;
    if (bpp != 24 && bpp != 32) return 0;
    h.biWidth = image.width();
    // Read before the height is overwritten, since its sign is the caller's choice of row order.
    const bool top_down = h.biHeight < 0;
    h.biHeight = top_down ? -image.height() : image.height();
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    const std::size_t stride = DibRowBytes(image.width(), bpp);
    h.biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(image.height()));
    // Without a buffer the call only fills in the header, so that the caller can allocate
    // biSizeImage bytes and call again.
    if (bits == nullptr) return 1;
    if (start >= static_cast<UINT>(image.height())) return 0;
    lines = std::min<UINT>(lines, static_cast<UINT>(image.height()) - start);
    // The loop reads pixels as QRgb, which needs this 32-bit format whatever the bitmap is stored
    // in.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    auto* out = static_cast<unsigned char*>(bits);
    for (UINT i = 0; i < lines; ++i) {
        const UINT dib_row = start + i;  // counted from the bottom (top for top-down)
        const int y = top_down ? static_cast<int>(dib_row) : image.height() - 1 - static_cast<int>(dib_row);
        const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Rows are packed from the start of the buffer, by `i` and not by dib_row, so it needs
        // room only for the rows asked for.
        unsigned char* d = out + static_cast<std::size_t>(i) * stride;
        // Clears the padding at the end of the row and the fourth byte of 32-bit pixels, which the
        // loop does not write.
        std::memset(d, 0, stride);
        for (int x = 0; x < image.width(); ++x) {
            unsigned char* p = d + static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp / 8);
            p[0] = static_cast<unsigned char>(qBlue(src[x]));
            p[1] = static_cast<unsigned char>(qGreen(src[x]));
            p[2] = static_cast<unsigned char>(qRed(src[x]));
        }
    }
    return static_cast<int>(lines);
}

// --- screen capture ----------------------------------------------------------------------

HBITMAP CaptureScreenBitmap(const RECT& screen_rect) {
    // QRect takes inclusive corners while a RECT excludes its right and bottom, hence the -1: left
    // 10 and right 110 give a width of 100.
    const QRect area(QPoint(screen_rect.left, screen_rect.top),
                     QPoint(screen_rect.right - 1, screen_rect.bottom - 1));
    if (area.isEmpty() || qApp == nullptr) return nullptr;
    QImage picture(area.size(), QImage::Format_RGB32);
    // Places that no window covers stay black, as only this application's own windows are drawn.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    // Other windows first, the active window last (it is on top).
    QWidget* active = QApplication::activeWindow();
    QList<QWidget*> windows = QApplication::topLevelWidgets();
    // The others keep their order among themselves. Without an active window `active` is null and
    // the list stays as it is.
    std::stable_partition(windows.begin(), windows.end(), [active](QWidget* w) { return w != active; });
    for (QWidget* w : windows) {
        if (!w->isVisible() || !w->geometry().intersects(area)) continue;
        const QPixmap shot = w->grab();
        // Window positions are on the screen; subtracting the area's corner moves them into the
        // picture, and what sticks out is clipped.
        painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), shot);
    }
    // Painting must be finished before the picture is handed on to become a bitmap.
    painter.end();
    return CreateBitmapFromImage(picture);
}

}  // namespace pal
