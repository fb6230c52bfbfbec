/*
 * Implements pens, brushes, fonts, bitmaps, icons and regions as reference-counted records behind
 * numeric handles in one process-wide table. A creation function fills a record first and enters
 * it with Add, which issues the handle; later calls turn the handle back into the record through
 * Get and fail softly when it is unknown or of the wrong type. The table's mutex guards the maps
 * but not the contents of a record, and it is not recursive, so code holding it must not call back
 * into Add, Get or DeleteObject. The CGdiObject classes sit on top: an instance either owns its
 * handle and deletes it, or is a temporary wrapper kept in the table by FromHandle. Deleting a
 * handle retires such a wrapper, which is freed later from the event loop.
 */
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gdi_internal.h"
#include "pal/dc.h"
#include "pal/resources.h"
#include "pal/text.h"
#include "raster.h"

namespace pal {
namespace gdi {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, ObjectPtr> objects;
    // Add steps this by 4 before using it, so the first handle is 0x10004 and the next 0x10008.
    // The counter is not wound back on deletion, so a stale handle finds nothing rather than a
    // newer object.
    std::uintptr_t next = 0x10000;
    // Non-owning wrappers handed out by FromHandle, and those whose handle was deleted
    // (freed when the event loop next runs, as the framework frees its temporary objects).
    std::unordered_map<std::uintptr_t, std::unique_ptr<CGdiObject>> wrappers;
    std::vector<std::unique_ptr<CGdiObject>> retired;
    // True while a FreeRetired call is queued, so a burst of deletions posts one call instead of
    // one for each.
    bool cleanup_posted = false;
};

Table& table() {
    static Table t;
    return t;
}

std::uintptr_t key(HGDIOBJ h) {
    return reinterpret_cast<std::uintptr_t>(h);
}

// Swaps the retired wrappers into a local list that outlives the lock, so their destructors run
// unlocked. A CGdiObject destructor can call DeleteObject, which takes the same mutex and would
// deadlock inside the block.
void FreeRetired() {
    std::vector<std::unique_ptr<CGdiObject>> doomed;
    {
        std::lock_guard lock(table().mutex);
        doomed.swap(table().retired);
        table().cleanup_posted = false;
    }
}

}  // namespace

// Takes over the record and makes it reachable at once, so its fields have to be filled in before
// this call.
HGDIOBJ Add(ObjectPtr obj) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.next += 4;
    t.objects.emplace(t.next, std::move(obj));
    return reinterpret_cast<HGDIOBJ>(t.next);
}

// The returned pointer shares ownership: a record deleted by another caller stays alive until the
// last holder lets go of it. A null, unknown or wrongly typed handle gives a null pointer, which
// callers must test.
ObjectPtr Get(HGDIOBJ handle, int type) {
    if (handle == nullptr) return nullptr;
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(key(handle));
    if (it == t.objects.end() || (type != 0 && it->second->type != type)) return nullptr;
    return it->second;
}

QFont FontFromLogFont(const LOGFONT& lf) {
    QFont font;
    // The length is bounded by LF_FACESIZE because a name that fills the whole array has no
    // terminator.
    std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    if (!face.empty()) font.setFamily(QString::fromStdString(FromCp949(face)));
    // Either the pitch bits (low two equal to 1) or the family bits (0x30) are enough to ask for a
    // fixed-width face. The stock fixed font passes 0x31, which meets both tests.
    if ((lf.lfPitchAndFamily & 0x3) == 1 || (lf.lfPitchAndFamily & 0xF0) == 0x30) {
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    }
    // Weight 0 means "don't care" and becomes FW_NORMAL; the rest is clamped to the range 100 to
    // 900, so 1000 gives 900.
    font.setWeight(
        static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight, 100, 900)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == 3) font.setStyleStrategy(QFont::NoAntialias);  // NONANTIALIASED_QUALITY
    font.setHintingPreference(QFont::PreferFullHinting);
    // The sign selects the meaning: -12 asks for characters of 12 pixels, while +12 asks for a
    // whole cell, ascent and descent included, of 12 pixels. Zero falls back to 12 pixel
    // characters.
    if (lf.lfHeight < 0) {
        font.setPixelSize(-lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        // A cell height: the largest character height whose cell fits it.
        int px = lf.lfHeight;
        // Starts with the cell height itself and shrinks by one pixel until the font's measured
        // height fits. The loop stops at 1 pixel even if that cell is still too tall, as Qt needs
        // a pixel size above zero.
        font.setPixelSize(px);
        while (px > 1 && QFontMetrics(font).height() > lf.lfHeight)
            font.setPixelSize(--px);
    } else {
        font.setPixelSize(12);
    }
    return font;
}

QBrush QBrushOf(const Object& b) {
    switch (b.brush.lbStyle) {
        case BS_NULL:
            return QBrush(Qt::NoBrush);
        case BS_PATTERN:
            return QBrush(b.image);
        case BS_HATCHED: {
            // Indexed by the HS_ constants, so the order has to follow HS_HORIZONTAL (0) to
            // HS_DIAGCROSS (5).
            static constexpr Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,
                                                        Qt::FDiagPattern, Qt::BDiagPattern,
                                                        Qt::CrossPattern, Qt::DiagCrossPattern};
            // CreateBrushIndirect stores lbHatch unchecked, so the index is capped here to stay
            // inside the array; 9 draws as 5, the diagonal cross.
            const auto h = std::min<ULONG_PTR>(b.brush.lbHatch, 5);
            return QBrush(QColorOf(b.brush.lbColor), kHatch[h]);
        }
        // Solid brushes arrive here, and so does a style without a case of its own.
        default:
            return QBrush(QColorOf(b.brush.lbColor));
    }
}

QImage NewSurface(int width, int height) {
    // Sizes below 1 are raised to 1, since a QImage without area is null and cannot be painted on.
    // The fill is needed because QImage leaves new pixels uninitialised.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// The raw image pointer points into the record, so it is valid only while the caller holds the
// returned pointer. For a handle that is no bitmap both come back null.
std::shared_ptr<void> KeepBitmap(HGDIOBJ bitmap, QImage** image) {
    ObjectPtr obj = Get(bitmap, OBJ_BITMAP);
    *image = obj ? &obj->image : nullptr;
    return obj;
}

// Pure ASCII, the empty text included, reads the same in Latin-1 and CP949, so it skips the code
// page conversion.
QString ToQString(std::string_view cp949) {
    bool ascii = true;
    for (char c : cp949)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return QString::fromLatin1(cp949.data(), static_cast<qsizetype>(cp949.size()));
    return QString::fromStdString(FromCp949(cp949));
}

namespace {

// A two-byte Hangul syllable of CP949: the 2,350 of KS X 1001 (lead 0xB0-0xC8, trail 0xA1-0xFE)
// or one of the 8,822 that CP949 adds (lead 0x81-0xC6, trail a letter or 0x81-0xFE, below the
// KS X 1001 square).
bool IsCp949Syllable(unsigned char lead, unsigned char trail) {
    if (lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 && trail <= 0xFE) return true;
    const bool letter = (trail >= 0x41 && trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A);
    // Leads 0x81-0xA0 lie wholly in the added range, so trails run up to 0xFE.
    if (lead >= 0x81 && lead <= 0xA0) return letter || (trail >= 0x81 && trail <= 0xFE);
    // From lead 0xA1 on, trails above 0xA0 belong to the KS X 1001 square, whose syllable rows
    // were accepted above. What is left there is symbols and the like: 0xA1 0xA1 is refused, 0xA1
    // 0x41 is a syllable.
    if (lead >= 0xA1 && lead <= 0xC5) return letter || (trail >= 0x81 && trail <= 0xA0);
    // The added syllables end inside this row: 0xC6 0x52 is the last, and 0xC6 0x53 is refused.
    return lead == 0xC6 && trail >= 0x41 && trail <= 0x52;
}

}  // namespace

bool IsKoreanText(std::string_view text) {
    bool hangul = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) continue;
        // A lead byte at the very end has no partner, so the text as a whole is not Korean; one
        // bad pair is enough to reject it too.
        if (i + 1 == text.size() || !IsCp949Syllable(lead, static_cast<unsigned char>(text[i + 1])))
            return false;
        hangul = true;
        // Steps over the trail byte, which would otherwise be tested as a lead. In 0xB0 0xA1 0x20,
        // for instance, 0xA1 would be paired with the blank and the text refused.
        ++i;
    }
    // Plain ASCII passes the loop without a syllable and is reported as not Korean.
    return hangul;
}

QString ToQString(std::string_view text, bool thai) {
    return thai && !IsKoreanText(text) ? QString::fromStdString(FromCp874(text)) : ToQString(text);
}

std::string FromQString(const QString& text) {
    return ToCp949(text.toStdString());
}

}  // namespace gdi

using gdi::Object;
using gdi::ObjectPtr;

namespace {

template <typename H>
H AddAs(ObjectPtr obj) {
    return static_cast<H>(gdi::Add(std::move(obj)));
}

// The record is private to the caller until Add, so it can be filled without the table's lock.
ObjectPtr MakeObject(int type) {
    auto obj = std::make_shared<Object>();
    obj->type = type;
    return obj;
}

// An empty region is a valid object and gets a handle too; null is not used to mean "empty".
HRGN NewRegion(QRegion region) {
    auto obj = MakeObject(OBJ_REGION);
    obj->region = std::move(region);
    return AddAs<HRGN>(std::move(obj));
}

}  // namespace

QColor QColorOf(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
COLORREF ColorRefOf(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

HPEN CreatePen(int style, int width, COLORREF color) {
    LOGPEN lp;
    lp.lopnStyle = static_cast<UINT>(style);
    lp.lopnWidth.x = width;
    lp.lopnColor = color;
    return CreatePenIndirect(&lp);
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    // Only the low four bits hold the line style, and PS_INSIDEFRAME is the highest accepted.
    // Other flag bits pass the test and are stored with the pen.
    if (lp == nullptr || (lp->lopnStyle & 0xF) > PS_INSIDEFRAME) return nullptr;
    auto obj = MakeObject(OBJ_PEN);
    obj->pen = *lp;
    return AddAs<HPEN>(std::move(obj));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LOGBRUSH lb;
    lb.lbColor = color;
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    LOGBRUSH lb{BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto bm = gdi::Get(bitmap, OBJ_BITMAP);
    if (!bm) return nullptr;
    auto obj = MakeObject(OBJ_BRUSH);
    obj->brush.lbStyle = BS_PATTERN;
    // A deep copy detaches the brush from the bitmap, so painting on the bitmap or deleting it
    // later leaves the pattern as it was.
    obj->image = bm->image.copy();
    return AddAs<HBRUSH>(std::move(obj));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    // A LOGBRUSH brings no image along, so pattern brushes can only be made by CreatePatternBrush.
    // Higher style values are refused as well.
    if (lb == nullptr || lb->lbStyle == BS_PATTERN || lb->lbStyle > BS_PATTERN) return nullptr;
    auto obj = MakeObject(OBJ_BRUSH);
    obj->brush = *lb;
    return AddAs<HBRUSH>(std::move(obj));
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (lf == nullptr) return nullptr;
    auto obj = MakeObject(OBJ_FONT);
    obj->font = *lf;
    // Terminates the stored name, so that a later GetObject hands out a proper C string even if
    // the caller filled the whole array.
    obj->font.lfFaceName[LF_FACESIZE - 1] = '\0';
    // The Qt font is worked out once here and kept, because fitting a cell height can take many
    // font measurements.
    obj->qfont = gdi::FontFromLogFont(obj->font);
    return AddAs<HFONT>(std::move(obj));
}

HBITMAP CreateBitmap(int width, int height, UINT /*planes*/, UINT bits_per_pixel, const void* bits) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
    auto obj = MakeObject(OBJ_BITMAP);
    obj->image = gdi::NewSurface(width, height);
    // Pixels are read only at 24 or 32 bits; with another depth or without data the bitmap stays
    // black.
    if (bits != nullptr && (bits_per_pixel == 32 || bits_per_pixel == 24)) {
        const auto* src = static_cast<const unsigned char*>(bits);
        const int bpp = static_cast<int>(bits_per_pixel) / 8;
        // Rounds up to an even byte count: three pixels at 24 bits take 9 bytes, so the next row
        // starts at byte 10. Rows of 32 bits are even already.
        const int stride = (width * bpp + 1) & ~1;  // rows of a device bitmap are WORD-aligned
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(obj->image.scanLine(y));
            const unsigned char* s = src + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x, s += bpp)
                row[x] = qRgb(s[2], s[1], s[0]);  // BGR(A) in memory
        }
    }
    return AddAs<HBITMAP>(std::move(obj));
}

HBITMAP CreateBitmapFromImage(const QImage& image) {
    if (image.isNull()) return nullptr;
    auto obj = MakeObject(OBJ_BITMAP);
    // An image with alpha keeps it, in premultiplied form; the rest take the RGB32 format that
    // NewSurface uses.
    obj->image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                         : image.convertToFormat(QImage::Format_RGB32);
    return AddAs<HBITMAP>(std::move(obj));
}

HRGN CreateRectRgn(int l, int t, int r, int b) {
    // The corners may come in either order. A QRect built from two points includes both, while GDI
    // leaves out right and bottom, hence the -1: (10, 0, 0, 5) covers x 0 to 9 and y 0 to 4. Equal
    // edges give an empty region.
    return NewRegion(QRegion(
        QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r) - 1, std::max(t, b) - 1))));
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
    return rc == nullptr ? nullptr : CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

// Round and elliptic regions hold the pixels of the shape drawn without a pen: the right
// column and the bottom row of the box stay out.
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return NewRegion(raster::ToRegion(raster::RoundRectShape(l, t, r - 1, b - 1, w, h).All()));
}

HRGN CreateEllipticRgn(int l, int t, int r, int b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // An ellipse is a rounded rectangle whose corner ellipses are as wide and high as the whole
    // box.
    return NewRegion(raster::ToRegion(raster::RoundRectShape(l, t, r - 1, b - 1, r - l, b - t).All()));
}

HRGN CreatePolygonRgn(const POINT* pts, int count, int mode) {
    if (pts == nullptr || count < 0) return nullptr;
    std::vector<QPointF> contour;
    for (int i = 0; i < count; ++i)
        contour.emplace_back(pts[i].x, pts[i].y);
    // A mode other than WINDING fills by the alternate rule.
    return NewRegion(raster::ToRegion(raster::FillPolygon({contour}, mode == WINDING)));
}

// The destination must already exist and may also be a source, because each result is complete
// before it is assigned. On RGN_ERROR it keeps its old region.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto d = gdi::Get(dest, OBJ_REGION);
    auto a = gdi::Get(src1, OBJ_REGION);
    if (!d || !a) return RGN_ERROR;
    // A copy is settled before src2 is looked up, so src2 may be null here.
    if (mode == RGN_COPY) {
        d->region = a->region;
        return gdi::RegionKind(d->region);
    }
    auto b = gdi::Get(src2, OBJ_REGION);
    if (!b) return RGN_ERROR;
    switch (mode) {
        case RGN_AND:
            d->region = a->region.intersected(b->region);
            break;
        case RGN_OR:
            d->region = a->region.united(b->region);
            break;
        case RGN_XOR:
            d->region = a->region.xored(b->region);
            break;
        case RGN_DIFF:
            d->region = a->region.subtracted(b->region);
            break;
        default:
            return RGN_ERROR;
    }
    return gdi::RegionKind(d->region);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    auto r = gdi::Get(rgn, OBJ_REGION);
    return r && r->region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    auto r = gdi::Get(rgn, OBJ_REGION);
    if (!r) return RGN_ERROR;
    r->region.translate(dx, dy);
    return gdi::RegionKind(r->region);
}

int GetRgnBox(HRGN rgn, RECT* rc) {
    auto r = gdi::Get(rgn, OBJ_REGION);
    if (!r || rc == nullptr) return RGN_ERROR;
    // QRect's right() and bottom() name the last pixel inside, so 1 is added for the exclusive
    // RECT edges: pixels 0 to 9 give right = 10. An empty region yields an all-zero rectangle and
    // NULLREGION.
    const QRect box = r->region.boundingRect();
    *rc = box.isEmpty() ? RECT{} : RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    return gdi::RegionKind(r->region);
}

BOOL EqualRgn(HRGN a, HRGN b) {
    auto ra = gdi::Get(a, OBJ_REGION);
    auto rb = gdi::Get(b, OBJ_REGION);
    // An invalid handle equals nothing, not even itself.
    return ra && rb && ra->region == rb->region ? TRUE : FALSE;
}

BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
    auto obj = gdi::Get(rgn, OBJ_REGION);
    if (!obj) return FALSE;
    // Replaces the region inside the record, so the handle and whoever holds it see the new shape.
    obj->region = QRegion(
        QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r) - 1, std::max(t, b) - 1)));
    return TRUE;
}

HRGN CreateRgnFromQRegion(const QRegion& region) {
    return NewRegion(region);
}

HICON CreateIconFromImage(const QImage& image) {
    if (image.isNull()) return nullptr;
    auto obj = MakeObject(OBJ_ICON);
    obj->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return AddAs<HICON>(std::move(obj));
}

BOOL DestroyIcon(HICON icon) {
    // The type test keeps this call from deleting a pen or bitmap passed by mistake.
    return gdi::Get(icon, OBJ_ICON) ? DeleteObject(icon) : FALSE;
}

BOOL DeleteObject(HGDIOBJ h) {
    auto& t = gdi::table();
    // Declared outside the locked block so that the record, if this was its last reference, is
    // destroyed after the mutex is released.
    ObjectPtr doomed;
    std::unique_ptr<CGdiObject> wrapper;
    bool post = false;
    {
        std::lock_guard lock(t.mutex);
        auto it = t.objects.find(gdi::key(h));
        if (it == t.objects.end()) return FALSE;
        if (it->second->stock) return TRUE;  // stock objects are never deleted
        doomed = std::move(it->second);
        t.objects.erase(it);
        if (auto w = t.wrappers.find(gdi::key(h)); w != t.wrappers.end()) {
            // Code may still hold this wrapper from FromHandle. Clearing its handle makes it read
            // as empty, and moving it to the retired list keeps the pointer valid until
            // FreeRetired runs.
            w->second->m_hObject = nullptr;
            t.retired.push_back(std::move(w->second));
            t.wrappers.erase(w);
            // Without an application object there is no event loop to post to; the wrapper then
            // waits in the list until a later deletion can post the cleanup.
            post = !t.cleanup_posted && QCoreApplication::instance() != nullptr;
            if (post) t.cleanup_posted = true;
        }
    }
    if (post)
        QMetaObject::invokeMethod(QCoreApplication::instance(), &gdi::FreeRetired, Qt::QueuedConnection);
    return TRUE;
}

HGDIOBJ GetStockObject(int which) {
    // Built once, on the first call, and then only read. Building it calls Add, so the first call
    // must not come from code that holds the table's mutex.
    static const auto handles = [] {
        std::unordered_map<int, HGDIOBJ> m;
        auto stock = [](ObjectPtr obj) {
            // Marked before Add publishes the record, so DeleteObject cannot meet it as an
            // ordinary object.
            obj->stock = true;
            return gdi::Add(std::move(obj));
        };
        auto brush = [&](COLORREF c, UINT style) {
            auto o = MakeObject(OBJ_BRUSH);
            o->brush.lbStyle = style;
            o->brush.lbColor = c;
            return stock(o);
        };
        auto pen = [&](COLORREF c, UINT style) {
            auto o = MakeObject(OBJ_PEN);
            o->pen.lopnStyle = style;
            o->pen.lopnWidth.x = 1;
            o->pen.lopnColor = c;
            return stock(o);
        };
        auto font = [&](int height, bool fixed) {
            auto o = MakeObject(OBJ_FONT);
            o->font.lfHeight = height;
            if (fixed) o->font.lfPitchAndFamily = 0x31;
            o->qfont = gdi::FontFromLogFont(o->font);
            return stock(o);
        };
        m[WHITE_BRUSH] = brush(RGB(255, 255, 255), BS_SOLID);
        m[LTGRAY_BRUSH] = brush(RGB(192, 192, 192), BS_SOLID);
        m[GRAY_BRUSH] = brush(RGB(128, 128, 128), BS_SOLID);
        m[DKGRAY_BRUSH] = brush(RGB(64, 64, 64), BS_SOLID);
        m[BLACK_BRUSH] = brush(RGB(0, 0, 0), BS_SOLID);
        m[NULL_BRUSH] = brush(0, BS_NULL);
        m[WHITE_PEN] = pen(RGB(255, 255, 255), PS_SOLID);
        m[BLACK_PEN] = pen(0, PS_SOLID);
        m[NULL_PEN] = pen(0, PS_NULL);
        // Several stock numbers share one font handle, so comparing handles does not tell them
        // apart.
        m[OEM_FIXED_FONT] = m[ANSI_FIXED_FONT] = m[SYSTEM_FIXED_FONT] = font(-12, true);
        m[ANSI_VAR_FONT] = m[SYSTEM_FONT] = m[DEVICE_DEFAULT_FONT] = m[DEFAULT_GUI_FONT] = font(-12, false);
        auto bm = MakeObject(OBJ_BITMAP);  // what a new memory DC holds: one black pixel
        bm->image = gdi::NewSurface(1, 1);
        m[-1] = stock(bm);
        return m;
    }();
    auto it = handles.find(which);
    return it == handles.end() ? nullptr : it->second;
}

int GetObjectType(HGDIOBJ h) {
    auto obj = gdi::Get(h);
    return obj ? obj->type : 0;
}

// With a null buffer the call returns the size needed. A buffer that is too small gets 0 and no
// partial copy. Icons and regions have no structure to report and also give 0.
int GetObject(HGDIOBJ h, int size, void* out) {
    auto obj = gdi::Get(h);
    if (!obj) return 0;
    auto copy = [&](const auto& value) -> int {
        const int need = static_cast<int>(sizeof(value));
        if (out == nullptr) return need;
        if (size < need) return 0;
        std::memcpy(out, &value, sizeof(value));
        return need;
    };
    switch (obj->type) {
        case OBJ_PEN:
            return copy(obj->pen);
        case OBJ_BRUSH:
            return copy(obj->brush);
        case OBJ_FONT:
            return copy(obj->font);
        case OBJ_BITMAP: {
            // The structure is put together on request from the image, so the row size is that of
            // the QImage and not the stride of the data given to CreateBitmap.
            BITMAP bm;
            bm.bmWidth = obj->image.width();
            bm.bmHeight = obj->image.height();
            bm.bmWidthBytes = static_cast<LONG>(obj->image.bytesPerLine());
            return copy(bm);
        }
        default:
            return 0;
    }
}

QFont QFontOf(HFONT font) {
    auto obj = gdi::Get(font, OBJ_FONT);
    return obj ? obj->qfont : QFont();
}

QImage QImageOf(HBITMAP bitmap) {
    auto obj = gdi::Get(bitmap, OBJ_BITMAP);
    // A deep copy gives the caller a snapshot that later painting on the bitmap does not change.
    return obj ? obj->image.copy() : QImage();
}

QImage QImageOfIcon(HICON icon) {
    auto obj = gdi::Get(icon, OBJ_ICON);
    return obj ? obj->image : QImage();
}

QRegion QRegionOf(HRGN rgn) {
    auto obj = gdi::Get(rgn, OBJ_REGION);
    return obj ? obj->region : QRegion();
}

// --- wrappers ------------------------------------------------------------------------

CGdiObject::~CGdiObject() {
    // Temporary wrappers have owned_ false, so destroying one leaves the handle alone.
    if (owned_ && m_hObject != nullptr) pal::DeleteObject(m_hObject);
}

// Takes ownership on success. A wrapper that already holds a handle refuses, since overwriting it
// would lose the old object.
BOOL CGdiObject::Attach(HGDIOBJ obj) {
    if (obj == nullptr || m_hObject != nullptr) return FALSE;
    m_hObject = obj;
    owned_ = true;
    return TRUE;
}

BOOL CGdiObject::AttachNew(HGDIOBJ obj) {
    if (obj != nullptr && m_hObject != nullptr) {
        // The caller has just created this object and keeps no handle to it, so refusing it
        // without deleting it would leak. A null object goes on to Attach, which reports the
        // failure.
        pal::DeleteObject(obj);
        return FALSE;
    }
    return Attach(obj);
}

// Leaves owned_ as it is; DeleteObject below still reads it after detaching.
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) return FALSE;
    HGDIOBJ h = Detach();
    return owned_ ? pal::DeleteObject(h) : FALSE;
}

BOOL CGdiObject::CreateStockObject(int which) {
    HGDIOBJ h = GetStockObject(which);
    // The stock handle counts as owned, which does no harm because pal::DeleteObject leaves stock
    // objects in place.
    return h != nullptr && AttachNew(h);
}

// Builds the wrapper class that matches the object type. TypedFromHandle downcasts on the strength
// of this match, so a new type needs its case here as well.
struct GdiWrapperAccess {
    static std::unique_ptr<CGdiObject> Make(int type) {
        std::unique_ptr<CGdiObject> w;
        switch (type) {
            case OBJ_PEN:
                w = std::make_unique<CPen>();
                break;
            case OBJ_BRUSH:
                w = std::make_unique<CBrush>();
                break;
            case OBJ_FONT:
                w = std::make_unique<CFont>();
                break;
            case OBJ_BITMAP:
                w = std::make_unique<CBitmap>();
                break;
            case OBJ_REGION:
                w = std::make_unique<CRgn>();
                break;
            default:
                w = std::make_unique<CGdiObject>();
                break;
        }
        // The table merely lends this wrapper out; if it owned the handle, freeing it would delete
        // the object.
        w->owned_ = false;
        return w;
    }
};

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
    // Get locks and releases the mutex itself, so it has to come before the lock below.
    auto obj = gdi::Get(h);
    if (!obj) return nullptr;
    auto& t = gdi::table();
    std::lock_guard lock(t.mutex);
    // Repeated calls for one handle return the same wrapper until the handle is deleted.
    auto& slot = t.wrappers[gdi::key(h)];
    if (!slot) {
        slot = GdiWrapperAccess::Make(obj->type);
        slot->m_hObject = h;
    }
    return slot.get();
}

namespace {
template <typename W>
W* TypedFromHandle(HGDIOBJ h, int type) {
    // The type is checked before the cast, so a dead handle or one of another kind gives null
    // instead of a wrongly typed pointer.
    return GetObjectType(h) == type ? static_cast<W*>(CGdiObject::FromHandle(h)) : nullptr;
}
}  // namespace

CPen* CPen::FromHandle(HPEN h) {
    return TypedFromHandle<CPen>(h, OBJ_PEN);
}
CBrush* CBrush::FromHandle(HBRUSH h) {
    return TypedFromHandle<CBrush>(h, OBJ_BRUSH);
}
CFont* CFont::FromHandle(HFONT h) {
    return TypedFromHandle<CFont>(h, OBJ_FONT);
}
CBitmap* CBitmap::FromHandle(HBITMAP h) {
    return TypedFromHandle<CBitmap>(h, OBJ_BITMAP);
}
CRgn* CRgn::FromHandle(HRGN h) {
    return TypedFromHandle<CRgn>(h, OBJ_REGION);
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
    return bitmap != nullptr && AttachNew(pal::CreatePatternBrush(*bitmap));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strike_out, BYTE charset, BYTE out_precision, BYTE clip_precision,
                       BYTE quality, BYTE pitch_and_family, const char* face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strike_out;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = out_precision;
    lf.lfClipPrecision = clip_precision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitch_and_family;
    // Leaves room for the terminator; a longer face name is cut. A null face keeps the name
    // LOGFONT starts with.
    if (face != nullptr) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* /*dc*/, int width, int height) {
    // The DC is not consulted, because surfaces share one 32-bit format. A size that CreateBitmap
    // refuses arrives as null and makes AttachNew return FALSE.
    return AttachNew(pal::CreateBitmap(width, height, 1, 32, nullptr));
}

BOOL CBitmap::LoadBitmap(std::string_view module, UINT id) {
    QImage image = Resources::LoadBitmap(module, id);
    // If this object already holds a bitmap, the one just loaded is deleted again and the result
    // is FALSE.
    return !image.isNull() && AttachNew(pal::CreateBitmapFromImage(image));
}

CSize CBitmap::GetSize() const {
    BITMAP bm;
    return GetBitmap(&bm) != 0 ? CSize(bm.bmWidth, bm.bmHeight) : CSize();
}

QImage CBitmap::GetImage() const {
    return QImageOf(*this);
}

QRegion CRgn::GetQRegion() const {
    return QRegionOf(*this);
}

}  // namespace pal
