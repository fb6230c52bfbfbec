// CDC: GDI drawing over QPainter with GDI's pixel rules.

#include "pal/dc.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gdi_internal.h"
#include "raster.h"

namespace pal {
namespace {

// HDC numbers of the DCs that have a device, and which DC currently paints on an image (a
// QImage takes one painter at a time, so a DC ends its painter when another one begins).
struct DcTable {
    // Guards the three members below. It is held for short table reads and edits only and is
    // released before calling into another CDC, because EndPainter locks it again and std::mutex
    // is not recursive.
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, CDC*> dcs;
    // NewHandle adds 4 before using the value, so the first handle is 0x1004. The number is only a
    // key into dcs and must not be dereferenced as a pointer. Counting upwards keeps a deleted
    // DC's number from naming a later DC.
    std::uintptr_t next = 0x1000;
    // Each image maps to the DC that last began painting on it. EndPainter removes its own entry,
    // and Painter overwrites the entry when it takes the image over.
    std::unordered_map<const QImage*, CDC*> painting;
};

// The table is built on first use, so a CDC constructed during static initialisation in another
// source file still finds it ready.
DcTable& dcs() {
    static DcTable t;
    return t;
}

std::uintptr_t key(HDC h) {
    return reinterpret_cast<std::uintptr_t>(h);
}

// Takes corners in either order with right and bottom exclusive, and converts to QRect's inclusive
// corners. For example (10, 5, 4, 9) covers x 4 to 9 and y 5 to 8. Equal edges give a zero width
// or height, which FillLogical skips.
QRect Normalized(int l, int t, int r, int b) {
    return QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r) - 1, std::max(t, b) - 1));
}

// The pixels of a block operation at (x, y) of cx x cy: a negative extent runs back from the
// start pixel, which stays in (x+cx+1 .. x).
QRect BlockRect(int x, int y, int cx, int cy) {
    // Going backwards keeps the start pixel: x = 10 with cx = -3 gives l = 8 and r = 11, the
    // pixels 8, 9 and 10. Normalized would give 7, 8 and 9 for the same numbers, so the two
    // helpers cannot replace each other. An extent of zero gives an empty rectangle.
    const int l = cx >= 0 ? x : x + cx + 1, r = cx >= 0 ? x + cx : x + 1;
    const int t = cy >= 0 ? y : y + cy + 1, b = cy >= 0 ? y + cy : y + 1;
    return QRect(l, t, r - l, b - t);
}

// Unlike Normalized this does not reorder the edges. A reversed RECT becomes an invalid QRect,
// which counts as empty, so FillLogical draws nothing for it.
QRect RectOf(const RECT& rc) {
    return QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1));
}

// The raster operation of a line mode; `forced` receives the colour of R2_BLACK/R2_WHITE.
QPainter::CompositionMode Rop2Mode(int rop2, std::optional<QColor>& forced) {
    // R2_NOP has no case here and falls to the default, which would paint. Code that draws with
    // the line mode therefore has to test for R2_NOP itself before it paints.
    switch (rop2) {
        case R2_BLACK:
            forced = QColor(Qt::black);
            return QPainter::CompositionMode_Source;
        case R2_WHITE:
            forced = QColor(Qt::white);
            return QPainter::CompositionMode_Source;
        case R2_NOTMERGEPEN:
            return QPainter::RasterOp_NotSourceAndNotDestination;
        case R2_MASKNOTPEN:
            return QPainter::RasterOp_NotSourceAndDestination;
        case R2_NOTCOPYPEN:
            return QPainter::RasterOp_NotSource;
        case R2_MASKPENNOT:
            return QPainter::RasterOp_SourceAndNotDestination;
        case R2_NOT:
            return QPainter::RasterOp_NotDestination;
        case R2_XORPEN:
            return QPainter::RasterOp_SourceXorDestination;
        case R2_NOTMASKPEN:
            return QPainter::RasterOp_NotSourceOrNotDestination;
        case R2_MASKPEN:
            return QPainter::RasterOp_SourceAndDestination;
        case R2_NOTXORPEN:
            return QPainter::RasterOp_NotSourceXorDestination;
        case R2_MERGENOTPEN:
            return QPainter::RasterOp_NotSourceOrDestination;
        case R2_MERGEPENNOT:
            return QPainter::RasterOp_SourceOrNotDestination;
        case R2_MERGEPEN:
            return QPainter::RasterOp_SourceOrDestination;
        default:
            return QPainter::CompositionMode_SourceOver;  // R2_COPYPEN (a hatch keeps its gaps)
    }
}

// The raster operation of a block transfer with a source; nullopt for others.
std::optional<QPainter::CompositionMode> SourceRop(DWORD rop) {
    // An empty result sends BitBlt and StretchBlt on to PatBlt, which handles the codes that need
    // no source and returns FALSE for the rest. Adding a code here moves it from PatBlt to the
    // source path.
    switch (rop) {
        case SRCCOPY:
            return QPainter::CompositionMode_Source;
        case SRCPAINT:
            return QPainter::RasterOp_SourceOrDestination;
        case SRCAND:
            return QPainter::RasterOp_SourceAndDestination;
        case SRCINVERT:
            return QPainter::RasterOp_SourceXorDestination;
        case SRCERASE:
            return QPainter::RasterOp_SourceAndNotDestination;
        case NOTSRCCOPY:
            return QPainter::RasterOp_NotSource;
        case NOTSRCERASE:
            return QPainter::RasterOp_NotSourceAndNotDestination;
        default:
            return std::nullopt;
    }
}

// Cosmetic dash patterns in pixels (on, off, ...).
std::vector<int> DashPattern(int style) {
    // Even positions are drawn and odd positions are gaps. PenLine adds up the entries to get the
    // period, 24 pixels for PS_DASH, and takes the empty pattern with its period of 0 as a solid
    // line.
    switch (style) {
        case PS_DASH:
            return {18, 6};
        case PS_DOT:
            return {3, 3};
        case PS_DASHDOT:
            return {9, 6, 3, 6};
        case PS_DASHDOTDOT:
            return {9, 3, 3, 3, 3, 3};
        default:
            return {};
    }
}

}  // namespace

namespace gdi {
// Finishes whichever DC is painting on the image, and does nothing if there is none. The lookup
// sits in its own scope so that the lock is gone before EndPainterFor runs, since EndPainter takes
// the same mutex and would otherwise deadlock.
void EndPaintingOn(const QImage* image) {
    CDC* holder = nullptr;
    {
        std::lock_guard lock(dcs().mutex);
        auto it = dcs().painting.find(image);
        if (it != dcs().painting.end()) holder = it->second;
    }
    if (holder != nullptr) holder->EndPainterFor(image);
}
}  // namespace gdi

// --- life and device ------------------------------------------------------------------

CDC::CDC() {
    // A new DC has stock objects selected but neither a handle nor a device. Most drawing calls
    // return early until one of the attach or create methods supplies a device.
    ResetState();
}

CDC::~CDC() {
    // Ends the painter while the image is still known and removes the handle, so that FromHandle
    // cannot return a pointer to a destroyed DC.
    ReleaseDevice();
}

// Returns null for a null or unknown handle. The lock covers only the lookup, so the caller has to
// make sure that the DC outlives its use of the returned pointer.
CDC* CDC::FromHandle(HDC hdc) {
    if (hdc == nullptr) return nullptr;
    std::lock_guard lock(dcs().mutex);
    auto it = dcs().dcs.find(key(hdc));
    return it == dcs().dcs.end() ? nullptr : it->second;
}

// A negative count means the text ends at its NUL. Any other count is taken as given, so the
// buffer must hold at least that many characters. Null text gives an empty view whatever the count
// is.
std::string_view CDC::Span(const char* text, int count) {
    if (text == nullptr) return {};
    return count < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(count));
}

// The stock objects go through SelectHandle rather than being stored as bare handles, because that
// also fills the copies used for drawing, such as logpen, qbrush and qfont. The saved levels are
// dropped too, so a later RestoreDC fails until SaveDC is called again.
void CDC::ResetState() {
    state_ = State{};
    HGDIOBJ ignored = nullptr;
    SelectHandle(GetStockObject(BLACK_PEN), &ignored);
    SelectHandle(GetStockObject(WHITE_BRUSH), &ignored);
    SelectHandle(GetStockObject(SYSTEM_FONT), &ignored);
    saved_.clear();
    painter_dirty_ = true;
}

// Finds its table entry through device_, so it has to run before device_ is changed. The entry is
// erased only while it still names this DC, since another DC may have taken the image over.
// Marking the painter dirty makes the next Painter call set transform and clip again.
void CDC::EndPainter() {
    if (painter_ && painter_->isActive()) {
        painter_->end();
        std::lock_guard lock(dcs().mutex);
        auto it = dcs().painting.find(device_);
        if (it != dcs().painting.end() && it->second == this) dcs().painting.erase(it);
    }
    painter_dirty_ = true;
}

void CDC::EndPainterFor(const QImage* image) {
    // EndPaintingOn has released the lock by now and this DC may have moved to another image in
    // between. In that case its painter is left running.
    if (device_ == image) EndPainter();
}

// Detaches the DC from its image and retires its handle. The selected objects, colours and saved
// levels stay in place, and callers that want a fresh DC call ResetState as well. It may be called
// on a DC that has no device, as the attach methods do.
void CDC::ReleaseDevice() {
    // Has to come first, because EndPainter still needs device_ to find the table entry.
    EndPainter();
    if (m_hDC != nullptr) {
        std::lock_guard lock(dcs().mutex);
        dcs().dcs.erase(key(m_hDC));
    }
    m_hDC = nullptr;
    device_ = nullptr;
    device_origin_ = {};
    device_clip_.reset();
    window_ = nullptr;
    memory_dc_ = false;
}

namespace {
// Registers the DC under a fresh number. ReleaseDevice erases that entry, so each caller releases
// the old device before asking for a new handle; otherwise the old number would keep pointing at
// the DC.
HDC NewHandle(CDC* dc) {
    std::lock_guard lock(dcs().mutex);
    dcs().next += 4;
    dcs().dcs.emplace(dcs().next, dc);
    return reinterpret_cast<HDC>(dcs().next);
}
}  // namespace

// The argument is ignored, as the drawing format does not depend on another DC. The new DC starts
// on the default bitmap, and a real one is selected into it afterwards with SelectObject.
BOOL CDC::CreateCompatibleDC(CDC* /*dc*/) {
    ReleaseDevice();
    ResetState();
    // Set after ReleaseDevice, which clears the flag, and before the default bitmap is selected,
    // because SelectHandle refuses bitmaps on a DC that is not a memory DC.
    memory_dc_ = true;
    HGDIOBJ ignored = nullptr;
    SelectHandle(GetStockObject(-1), &ignored);  // the default one-pixel bitmap
    m_hDC = NewHandle(this);
    return TRUE;
}

// Returns FALSE for a DC without a handle, so a second call reports failure and changes nothing.
// The object itself remains usable and can be attached or created again.
BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) return FALSE;
    ReleaseDevice();
    ResetState();
    return TRUE;
}

// The DC keeps only the pointer, so the image must stay alive until the device is released. The
// old device goes first even when the new image is null, so FALSE leaves the DC without a device.
// Selected pens, brushes and fonts carry over.
BOOL CDC::AttachImage(QImage* image) {
    ReleaseDevice();
    if (image == nullptr || image->isNull()) return FALSE;
    device_ = image;
    m_hDC = NewHandle(this);
    return TRUE;
}

// Draws on a part of a larger surface. The origin is the surface pixel that serves as the DC's
// device point (0, 0), and the clip is given in surface pixels. The surface pointer is kept, so it
// must outlive the attachment.
void CDC::AttachSurface(QImage* surface, QPoint origin, const QRegion& clip, CWnd* window) {
    ReleaseDevice();
    device_ = surface;
    device_origin_ = origin;
    device_clip_ = clip;
    window_ = window;
    m_hDC = NewHandle(this);
}

// Logical to device coordinates is a plain shift, with no scaling. With the viewport origin at 10
// and the window origin at 3, logical x = 5 becomes device x = 5 + 10 - 3 = 12.
QPoint CDC::DeviceOffset() const {
    return QPoint(state_.viewport_org.x - state_.window_org.x, state_.viewport_org.y - state_.window_org.y);
}

// Logical coordinates to image pixels. There are three systems: logical, device (logical plus
// DeviceOffset) and image (device plus device_origin_). Code that touches device_ directly has to
// use this offset, while state_.clip is kept in device coordinates.
QPoint CDC::Offset() const {
    return device_origin_ + DeviceOffset();
}

// The drawable area in device coordinates, without the clip the user selected. The image rectangle
// and device_clip_ are both in image pixels, so each is shifted back by the origin before they are
// combined.
QRect CDC::DeviceBounds() const {
    if (device_ == nullptr) return {};
    QRect bounds = device_->rect().translated(-device_origin_);
    if (device_clip_) bounds &= device_clip_->boundingRect().translated(-device_origin_);
    return bounds;
}

// The result is in image pixels and is never larger than the image, which is what lets GetPixel
// and ExtFloodFill read pixels after a visibility test. The user's clip is shifted by
// device_origin_ only, so moving the window or viewport origin does not move a clip already set.
QRegion CDC::EffectiveClip() const {
    if (device_ == nullptr) return {};
    QRegion clip(device_->rect());
    if (device_clip_) clip &= *device_clip_;
    if (state_.clip) clip &= state_.clip->translated(device_origin_);
    return clip;
}

// Returns a painter that takes logical coordinates, or null without a device or when painting
// cannot begin. The painter stays open between calls, and its settings are renewed only when
// something marked them dirty. Callers that draw with use_rop2 must handle R2_NOP and the forced
// colour themselves.
QPainter* CDC::Painter(bool use_rop2) {
    if (device_ == nullptr) return nullptr;
    if (!painter_) painter_ = std::make_unique<QPainter>();
    if (!painter_->isActive()) {
        CDC* other = nullptr;
        {
            // The table entry is switched to this DC under the lock, and the former painter is
            // ended only after the lock is released. It has to end before begin below, since two
            // active painters on one image are not allowed.
            std::lock_guard lock(dcs().mutex);
            auto& holder = dcs().painting[device_];
            if (holder != this) other = holder;
            holder = this;
        }
        if (other != nullptr) {
            other->painter_->end();
            // The other DC notices that its painter is inactive on its next Painter call, takes
            // the image back and sets its painter up again.
            other->painter_dirty_ = true;
        }
        if (!painter_->begin(device_)) return nullptr;
        painter_dirty_ = true;
    }
    if (painter_dirty_) {
        // The transform is set before the clip because QPainter reads a clip region in its current
        // logical coordinates. EffectiveClip is in image pixels, so it is shifted back by the same
        // offset.
        const QPoint off = Offset();
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setTransform(QTransform::fromTranslate(off.x(), off.y()));
        painter_->setClipRegion(EffectiveClip().translated(-off));
        // Pins brush patterns to device point (0, 0), so that a hatch does not slide along when
        // the window or viewport origin moves.
        painter_->setBrushOrigin(-DeviceOffset());
        painter_dirty_ = false;
    }
    std::optional<QColor> forced;
    // The mode is set on every call, so a method may change it on the returned painter without
    // restoring it. The other side of this is that the change has to come after its own Painter
    // call.
    painter_->setCompositionMode(use_rop2 ? Rop2Mode(state_.rop2, forced)
                                          : QPainter::CompositionMode_SourceOver);
    return painter_.get();
}

int CDC::GetDeviceCaps(int index) const {
    switch (index) {
        case HORZRES:
            return GetSystemMetrics(SM_CXSCREEN);
        case VERTRES:
            return GetSystemMetrics(SM_CYSCREEN);
        case HORZSIZE:
            // Millimetres at 96 dots per inch, as 25.4 / 96 equals 254 / 960. Multiplying first
            // keeps the precision: 1920 pixels give 1920 * 254 / 960 = 508.
            return GetSystemMetrics(SM_CXSCREEN) * 254 / 960;
        case VERTSIZE:
            return GetSystemMetrics(SM_CYSCREEN) * 254 / 960;
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        case NUMCOLORS:
            return -1;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        default:
            return 0;
    }
}

// --- objects and attributes ------------------------------------------------------------

bool CDC::SelectHandle(HGDIOBJ handle, HGDIOBJ* previous) {
    auto obj = gdi::Get(handle);
    if (!obj) return false;
    switch (obj->type) {
        case OBJ_PEN:
            *previous = state_.pen;
            state_.pen = handle;
            state_.logpen = obj->pen;
            return true;
        case OBJ_BRUSH:
            *previous = state_.brush;
            state_.brush = handle;
            state_.qbrush = gdi::QBrushOf(*obj);
            // Taken from the GDI brush rather than the Qt one, so it reflects the logical style of
            // the selected object.
            state_.brush_hatched = obj->brush.lbStyle == BS_HATCHED;
            return true;
        case OBJ_FONT:
            *previous = state_.font;
            state_.font = handle;
            state_.qfont = obj->qfont;
            state_.escapement = obj->font.lfEscapement;
            state_.thai_charset = obj->font.lfCharSet == THAI_CHARSET;
            return true;
        case OBJ_BITMAP: {
            // Only a memory DC can change its bitmap; for a DC attached to an image or a surface
            // the selection fails.
            if (!memory_dc_) return false;
            // The open painter belongs to the old image and is found through device_, so it has to
            // end before device_ is replaced.
            EndPainter();
            *previous = state_.bitmap;
            QImage* image = nullptr;
            state_.bitmap_keep = gdi::KeepBitmap(handle, &image);
            state_.bitmap = handle;
            device_ = image;
            return true;
        }
        case OBJ_REGION: {
            // Selecting a region sets the clip and returns the region kind as a number inside the
            // handle type, as GDI does. The result is not a handle and must not be selected back.
            auto rgn = static_cast<HRGN>(handle);
            *previous = reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(SelectClipRgn(rgn, RGN_COPY)));
            return true;
        }
        default:
            return false;
    }
}

HGDIOBJ CDC::SelectObject(HGDIOBJ obj) {
    HGDIOBJ previous = nullptr;
    return SelectHandle(obj, &previous) ? previous : nullptr;
}

CPen* CDC::SelectObject(CPen* pen) {
    HGDIOBJ previous = nullptr;
    // The type is tested first because SelectHandle accepts an object of any kind. Without the
    // test a CPen holding a brush handle would select that brush, and the former brush would come
    // back wrapped as a pen. The overloads for brushes, fonts and bitmaps do the same.
    if (pen == nullptr || GetObjectType(pen->m_hObject) != OBJ_PEN ||
        !SelectHandle(pen->m_hObject, &previous)) {
        return nullptr;
    }
    return CPen::FromHandle(static_cast<HPEN>(previous));
}

CBrush* CDC::SelectObject(CBrush* brush) {
    HGDIOBJ previous = nullptr;
    if (brush == nullptr || GetObjectType(brush->m_hObject) != OBJ_BRUSH ||
        !SelectHandle(brush->m_hObject, &previous)) {
        return nullptr;
    }
    return CBrush::FromHandle(static_cast<HBRUSH>(previous));
}

CFont* CDC::SelectObject(CFont* font) {
    HGDIOBJ previous = nullptr;
    if (font == nullptr || GetObjectType(font->m_hObject) != OBJ_FONT ||
        !SelectHandle(font->m_hObject, &previous)) {
        return nullptr;
    }
    return CFont::FromHandle(static_cast<HFONT>(previous));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    HGDIOBJ previous = nullptr;
    if (bitmap == nullptr || GetObjectType(bitmap->m_hObject) != OBJ_BITMAP ||
        !SelectHandle(bitmap->m_hObject, &previous)) {
        return nullptr;
    }
    return CBitmap::FromHandle(static_cast<HBITMAP>(previous));
}

int CDC::SelectObject(CRgn* rgn) {
    // A null region removes the clip, because RGN_COPY is the one mode SelectClipRgn allows with
    // null.
    return SelectClipRgn(rgn, RGN_COPY);
}

CGdiObject* CDC::SelectStockObject(int which) {
    HGDIOBJ previous = nullptr;
    if (!SelectHandle(GetStockObject(which), &previous)) return nullptr;
    return CGdiObject::FromHandle(previous);
}

// Colours and modes are read at each drawing call, so the setters do not mark the painter dirty.
// Only changes to origins, clip or device have to do that.
COLORREF CDC::SetTextColor(COLORREF color) {
    return std::exchange(state_.text_color, color);
}
COLORREF CDC::SetBkColor(COLORREF color) {
    return std::exchange(state_.bk_color, color);
}

int CDC::SetBkMode(int mode) {
    // An unknown mode returns 0 and keeps the current one. SetROP2, SetPolyFillMode and
    // SetArcDirection report failure the same way.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(state_.bk_mode, mode);
}

int CDC::SetROP2(int mode) {
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return std::exchange(state_.rop2, mode);
}

UINT CDC::SetTextAlign(UINT align) {
    return std::exchange(state_.text_align, align);
}

int CDC::SetPolyFillMode(int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return std::exchange(state_.poly_fill_mode, mode);
}

// The extents are stored and returned, but DeviceOffset does not read them, so changing them does
// not scale what is drawn. The same goes for SetViewportExt.
CSize CDC::SetWindowExt(int cx, int cy) {
    return std::exchange(state_.window_ext, CSize(cx, cy));
}
CSize CDC::SetViewportExt(int cx, int cy) {
    return std::exchange(state_.viewport_ext, CSize(cx, cy));
}

// Saves a copy of the whole state, including selected objects, clip, origins and current position.
// The returned level counts from 1, so the first SaveDC returns 1.
int CDC::SaveDC() {
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

BOOL CDC::RestoreDC(int saved) {
    const int levels = static_cast<int>(saved_.size());
    // A negative value counts back from the newest level: with three levels saved, -1 means level
    // 3 and -2 means level 2. Zero and levels that do not exist are refused.
    const int level = saved < 0 ? levels + 1 + saved : saved;
    if (level < 1 || level > levels) return FALSE;
    state_ = saved_[static_cast<std::size_t>(level - 1)];
    // Restoring a level uses it up together with every level saved after it. Restoring level 2 of
    // 3 leaves one level.
    saved_.resize(static_cast<std::size_t>(level - 1));
    // device_ is not part of the saved state, so a memory DC has to look up the image of the
    // restored bitmap again. Other DCs keep their device and only get their attributes back.
    if (memory_dc_) {
        EndPainter();
        QImage* image = nullptr;
        state_.bitmap_keep = gdi::KeepBitmap(state_.bitmap, &image);
        if (image == nullptr) {  // the saved bitmap is gone: back to the default one
            state_.bitmap = GetStockObject(-1);
            state_.bitmap_keep = gdi::KeepBitmap(state_.bitmap, &image);
        }
        device_ = image;
    }
    painter_dirty_ = true;
    return TRUE;
}

CPoint CDC::SetViewportOrg(int x, int y) {
    // Transform, clip and brush origin of the open painter all depend on the origins, so they have
    // to be set again before the next drawing call. SetWindowOrg does this for the same reason.
    painter_dirty_ = true;
    return std::exchange(state_.viewport_org, CPoint(x, y));
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    return SetViewportOrg(state_.viewport_org.x + dx, state_.viewport_org.y + dy);
}

CPoint CDC::SetWindowOrg(int x, int y) {
    painter_dirty_ = true;
    return std::exchange(state_.window_org, CPoint(x, y));
}

CPoint CDC::OffsetWindowOrg(int dx, int dy) {
    return SetWindowOrg(state_.window_org.x + dx, state_.window_org.y + dy);
}

// Converts in place to device coordinates. The surface origin is left out, so on a DC made by
// AttachSurface the results are relative to its own (0, 0), not to the surface. A null array is
// ignored.
void CDC::LPtoDP(POINT* points, int count) const {
    const QPoint off = DeviceOffset();
    for (int i = 0; points != nullptr && i < count; ++i)
        points[i].x += off.x(), points[i].y += off.y();
}

void CDC::DPtoLP(POINT* points, int count) const {
    const QPoint off = DeviceOffset();
    for (int i = 0; points != nullptr && i < count; ++i)
        points[i].x -= off.x(), points[i].y -= off.y();
}

// --- clipping ----------------------------------------------------------------------------

int CDC::IntersectClipRect(int l, int t, int r, int b) {
    if (device_ == nullptr) return RGN_ERROR;
    // The rectangle is given in logical coordinates and stored in device coordinates, so changing
    // the origins later does not move it.
    const QRegion rect(Normalized(l, t, r, b).translated(DeviceOffset()));
    // Without a clip so far, the intersection starts from the device bounds. After that the clip
    // can only shrink through this method; SelectClipRgn with a null region removes it again.
    state_.clip = state_.clip ? state_.clip->intersected(rect) : rect.intersected(DeviceBounds());
    painter_dirty_ = true;
    return gdi::RegionKind(EffectiveClip());
}

int CDC::ExcludeClipRect(int l, int t, int r, int b) {
    if (device_ == nullptr) return RGN_ERROR;
    const QRegion rect(Normalized(l, t, r, b).translated(DeviceOffset()));
    // Cutting a hole needs an area to cut from, so without a clip the device bounds stand in for
    // it.
    state_.clip = (state_.clip ? *state_.clip : QRegion(DeviceBounds())).subtracted(rect);
    painter_dirty_ = true;
    return gdi::RegionKind(EffectiveClip());
}

int CDC::SelectClipRgn(CRgn* rgn, int mode) {
    return SelectClipRgn(rgn ? static_cast<HRGN>(*rgn) : nullptr, mode);
}

// The region is taken in device coordinates and is not shifted by the origins, unlike the
// rectangles of IntersectClipRect and ExcludeClipRect. Null with RGN_COPY removes the user's clip,
// though the device's own clip still applies. An error leaves the clip as it was.
int CDC::SelectClipRgn(HRGN rgn, int mode) {
    if (device_ == nullptr) return RGN_ERROR;
    if (rgn == nullptr) {
        if (mode != RGN_COPY) return RGN_ERROR;
        state_.clip.reset();
    } else {
        if (GetObjectType(rgn) != OBJ_REGION) return RGN_ERROR;
        const QRegion region = QRegionOf(rgn);
        const QRegion current = state_.clip ? *state_.clip : QRegion(DeviceBounds());
        switch (mode) {
            case RGN_COPY:
                // The region is stored uncut even where it reaches beyond the device, because
                // EffectiveClip limits it whenever it is used.
                state_.clip = region;
                break;
            case RGN_AND:
                state_.clip = current.intersected(region);
                break;
            case RGN_OR:
                state_.clip = current.united(region);
                break;
            case RGN_XOR:
                state_.clip = current.xored(region);
                break;
            case RGN_DIFF:
                state_.clip = current.subtracted(region);
                break;
            default:
                return RGN_ERROR;
        }
    }
    painter_dirty_ = true;
    return gdi::RegionKind(EffectiveClip());
}

// The box is returned in logical coordinates with exclusive right and bottom, hence the added 1 on
// QRect's inclusive edges. An empty clip gives an all-zero RECT rather than an empty rectangle at
// some position.
int CDC::GetClipBox(RECT* rc) const {
    if (rc == nullptr || device_ == nullptr) return RGN_ERROR;
    const QRegion clip = EffectiveClip();
    const QRect box = clip.boundingRect().translated(-Offset());
    *rc = clip.isEmpty() ? RECT{} : RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    return gdi::RegionKind(clip);
}

// Tests the logical point against the image, the device clip and the user's clip together.
// SetPixel, GetPixel and ExtFloodFill rely on it to rule out a missing device and points outside
// the image.
BOOL CDC::PtVisible(int x, int y) const {
    return device_ != nullptr && EffectiveClip().contains(QPoint(x, y) + Offset()) ? TRUE : FALSE;
}

// --- fills -------------------------------------------------------------------------------

void CDC::FillLogical(const QRect& logical, const QBrush& brush, bool use_rop2) {
    if (logical.isEmpty()) return;
    QPainter* p = Painter(use_rop2);
    if (p == nullptr) return;
    std::optional<QColor> forced;
    if (use_rop2) {
        if (state_.rop2 == R2_NOP) return;
        // Painter has already set the composition mode; this second call only fetches the colour
        // that R2_BLACK and R2_WHITE use instead of the brush.
        Rop2Mode(state_.rop2, forced);
    }
    if (forced) {
        p->fillRect(logical, *forced);
        return;
    }
    // A pattern brush paints only its marks. In OPAQUE mode the background colour is laid down
    // first so that it shows in the gaps, and in TRANSPARENT mode the old pixels stay visible
    // there.
    if (brush.style() >= Qt::Dense1Pattern && brush.style() <= Qt::DiagCrossPattern &&
        state_.bk_mode == OPAQUE) {
        p->fillRect(logical, QColorOf(state_.bk_color));
    }
    p->fillRect(logical, brush);
}

void CDC::FillSolidRect(const RECT* rc, COLORREF color) {
    if (rc == nullptr) return;
    // The colour stays behind as the DC's background colour, as with MFC. Later opaque text,
    // hatches and dashed lines will use it unless the caller sets it back.
    SetBkColor(color);
    FillLogical(Normalized(rc->left, rc->top, rc->right, rc->bottom), QColorOf(color), false);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    // A negative extent reaches back and leaves out the start: x = 10 with cx = -1 fills column 9.
    // Draw3dRect uses this for its right and bottom sides.
    const RECT rc{x, y, x + cx, y + cy};
    FillSolidRect(&rc, color);
}

// Uses the brush passed in, not the selected one, and does nothing if the handle is not a brush. A
// reversed rectangle is read as a negative extent by BlockRect, so it includes the start pixel.
void CDC::FillRect(const RECT* rc, HBRUSH brush) {
    auto obj = gdi::Get(brush, OBJ_BRUSH);
    if (rc == nullptr || !obj) return;
    const QBrush qbrush = gdi::QBrushOf(*obj);
    const QRect r = BlockRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top);
    if (obj->brush.lbStyle == BS_HATCHED && state_.bk_mode == OPAQUE)
        FillLogical(r, QColorOf(state_.bk_color), false);
    FillLogical(r, qbrush, false);
}

void CDC::FillRect(const RECT* rc, CBrush* brush) {
    FillRect(rc, brush ? static_cast<HBRUSH>(*brush) : nullptr);
}

void CDC::FrameRect(const RECT* rc, HBRUSH brush) {
    auto obj = gdi::Get(brush, OBJ_BRUSH);
    // A reversed or empty rectangle draws nothing, unlike in FillRect, where reversed edges are
    // filled.
    if (rc == nullptr || !obj || rc->right <= rc->left || rc->bottom <= rc->top) return;
    const QBrush qbrush = gdi::QBrushOf(*obj);
    // The frame is one pixel thick and lies inside the rectangle: for (0, 0, 10, 5) it takes rows
    // 0 and 4 and columns 0 and 9.
    const int l = rc->left, t = rc->top, r = rc->right, b = rc->bottom;
    FillLogical(QRect(l, t, r - l, 1), qbrush, false);
    FillLogical(QRect(l, b - 1, r - l, 1), qbrush, false);
    FillLogical(QRect(l, t, 1, b - t), qbrush, false);
    FillLogical(QRect(r - 1, t, 1, b - t), qbrush, false);
}

void CDC::FrameRect(const RECT* rc, CBrush* brush) {
    FrameRect(rc, brush ? static_cast<HBRUSH>(*brush) : nullptr);
}

void CDC::InvertRect(const RECT* rc) {
    if (rc == nullptr) return;
    QPainter* p = Painter(false);
    if (p == nullptr) return;
    // Set after Painter, which resets the mode on each call. The operation looks only at the
    // destination, so the fill colour has no influence on the result. Inverting the same rectangle
    // twice brings the old colours back.
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    p->fillRect(BlockRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top), Qt::black);
}

BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush) {
    auto obj = gdi::Get(brush ? static_cast<HBRUSH>(*brush) : nullptr, OBJ_BRUSH);
    if (rgn == nullptr || !obj || GetObjectType(*rgn) != OBJ_REGION) return FALSE;
    const QBrush qbrush = gdi::QBrushOf(*obj);
    // The region is read in logical coordinates, so its rectangles move with the origins. The
    // selected brush and the line mode play no part here.
    for (const QRect& r : QRegionOf(*rgn))
        FillLogical(r, qbrush, false);
    return TRUE;
}

void CDC::Draw3dRect(const RECT* rc, COLORREF top_left, COLORREF bottom_right) {
    if (rc == nullptr) return;
    Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, top_left, bottom_right);
}

// For x = 0 and cx = 10 the top line covers columns 0 to 8 and the right line is column 9 over the
// full height, so the bottom-right colour owns both shared corners. Because it draws through
// FillSolidRect, the background colour ends up as bottom_right.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right) {
    FillSolidRect(x, y, cx - 1, 1, top_left);
    FillSolidRect(x, y, 1, cy - 1, top_left);
    FillSolidRect(x + cx, y, -1, cy, bottom_right);
    FillSolidRect(x, y + cy, cx, -1, bottom_right);
}

namespace {
// System colour per edge kind (edge & 0xF), -1 for none: the outer and the inner ring's
// top-left and bottom-right colours. A lone inner border is drawn as the outer ring.
constexpr signed char kLTOuter[] = {-1,
                                    COLOR_3DLIGHT,
                                    COLOR_BTNSHADOW,
                                    -1,
                                    COLOR_BTNHIGHLIGHT,
                                    COLOR_3DLIGHT,
                                    COLOR_BTNSHADOW,
                                    -1,
                                    COLOR_3DDKSHADOW,
                                    COLOR_3DLIGHT,
                                    COLOR_BTNSHADOW,
                                    -1,
                                    -1,
                                    COLOR_3DLIGHT,
                                    COLOR_BTNSHADOW,
                                    -1};
// The tables are read together at the same index. EDGE_RAISED is 5, which gives COLOR_3DLIGHT and
// COLOR_3DDKSHADOW for the outer ring and COLOR_BTNHIGHLIGHT and COLOR_BTNSHADOW for the inner
// one.
constexpr signed char kRBOuter[] = {-1,
                                    COLOR_3DDKSHADOW,
                                    COLOR_BTNHIGHLIGHT,
                                    -1,
                                    COLOR_BTNSHADOW,
                                    COLOR_3DDKSHADOW,
                                    COLOR_BTNHIGHLIGHT,
                                    -1,
                                    COLOR_3DLIGHT,
                                    COLOR_3DDKSHADOW,
                                    COLOR_BTNHIGHLIGHT,
                                    -1,
                                    -1,
                                    COLOR_3DDKSHADOW,
                                    COLOR_BTNHIGHLIGHT,
                                    -1};
// Only kinds 5, 6, 9 and 10, which join one outer and one inner border, have a second ring.
constexpr signed char kLTInner[] = {
    -1, -1, -1, -1, -1, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, -1, -1, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW,
    -1, -1, -1, -1, -1};
constexpr signed char kRBInner[] = {
    -1, -1, -1, -1, -1, COLOR_BTNSHADOW, COLOR_BTNSHADOW, -1, -1, COLOR_3DLIGHT, COLOR_3DLIGHT,
    -1, -1, -1, -1, -1};
// Soft edges light the top-left more: only the top-left colours differ.
constexpr signed char kLTOuterSoft[] = {-1,
                                        COLOR_BTNHIGHLIGHT,
                                        COLOR_3DDKSHADOW,
                                        -1,
                                        COLOR_3DLIGHT,
                                        COLOR_BTNHIGHLIGHT,
                                        COLOR_3DDKSHADOW,
                                        -1,
                                        COLOR_BTNSHADOW,
                                        COLOR_BTNHIGHLIGHT,
                                        COLOR_3DDKSHADOW,
                                        -1,
                                        -1,
                                        COLOR_BTNHIGHLIGHT,
                                        COLOR_3DDKSHADOW,
                                        -1};
// For EDGE_RAISED the soft tables swap the two top-left colours: the outer line becomes
// COLOR_BTNHIGHLIGHT and the inner one COLOR_3DLIGHT.
constexpr signed char kLTInnerSoft[] = {
    -1, -1, -1, -1, -1, COLOR_3DLIGHT, COLOR_3DLIGHT, -1, -1, COLOR_BTNSHADOW, COLOR_BTNSHADOW,
    -1, -1, -1, -1, -1};
// Looking at the top-left table is enough because the bottom-right and soft tables have -1 at the
// same indexes. Keep it that way when editing a table, or DrawEdge will count the rings wrongly.
bool HasInner(UINT kind) {
    return kLTInner[kind] >= 0;
}
bool HasOuter(UINT kind) {
    return kLTOuter[kind] >= 0;
}
}  // namespace

// Picks up to two rings of colours from the tables, draws the sides named in the flags, and then
// works out the rectangle inside them. That rectangle is filled with BF_MIDDLE and handed back
// with BF_ADJUST.
BOOL CDC::DrawEdge(RECT* rc, UINT edge, UINT flags) {
    if (rc == nullptr) return FALSE;
    const UINT kind = edge & 0xF;
    int lt_outer = kLTOuter[kind], rb_outer = kRBOuter[kind];
    int lt_inner = kLTInner[kind], rb_inner = kRBInner[kind];
    if (flags & BF_SOFT) lt_outer = kLTOuterSoft[kind], lt_inner = kLTInnerSoft[kind];
    // The order decides when flags are combined: mono wins over flat, and both replace the soft
    // colours chosen above.
    if (flags & BF_MONO) {
        // One-dimensional: a frame in the window frame colour, the inner ring in the window colour.
        lt_outer = rb_outer = HasOuter(kind) ? COLOR_WINDOWFRAME : -1;
        lt_inner = rb_inner = HasInner(kind) ? COLOR_WINDOW : -1;
    } else if (flags & BF_FLAT) {
        lt_outer = rb_outer = HasOuter(kind) ? COLOR_BTNSHADOW : -1;
        lt_inner = rb_inner = HasInner(kind) ? COLOR_BTNFACE : -1;
    }
    // Each side is a one-pixel line drawn as LineTo draws it (the far end left out): the top
    // and left first, then the bottom and right, so that those two own the corners they share.
    // The inner ring stops short of a corner only where both of its sides are drawn.
    const int l = rc->left, t = rc->top, r = rc->right, b = rc->bottom;
    // The far end is exclusive, and a colour of -1 skips the line, so an edge kind without a ring
    // needs no special handling further down.
    auto hline = [&](int x0, int x1, int y, int color) {
        if (color >= 0 && x1 > x0) FillLogical(QRect(x0, y, x1 - x0, 1), QColorOf(GetSysColor(color)), false);
    };
    auto vline = [&](int x, int y0, int y1, int color) {
        if (color >= 0 && y1 > y0) FillLogical(QRect(x, y0, 1, y1 - y0), QColorOf(GetSysColor(color)), false);
    };
    // Each value is 1 when both sides meeting in that corner are drawn. On a 10 by 10 rectangle
    // with all sides, the inner top line then runs from x = 1 to 8; with BF_TOP alone it runs from
    // 0 to 9.
    const int lt_plus = (flags & BF_TOPLEFT) == BF_TOPLEFT ? 1 : 0;
    const int rt_plus = (flags & BF_TOPRIGHT) == BF_TOPRIGHT ? 1 : 0;
    const int lb_plus = (flags & BF_BOTTOMLEFT) == BF_BOTTOMLEFT ? 1 : 0;
    const int rb_plus = (flags & BF_BOTTOMRIGHT) == BF_BOTTOMRIGHT ? 1 : 0;
    if (flags & BF_TOP) hline(l, r, t, lt_outer);
    if (flags & BF_LEFT) vline(l, t, b, lt_outer);
    if (flags & BF_BOTTOM) hline(l, r, b - 1, rb_outer);
    if (flags & BF_RIGHT) vline(r - 1, t, b, rb_outer);
    if (flags & BF_TOP) hline(l + lt_plus, r - rt_plus, t + 1, lt_inner);
    if (flags & BF_LEFT) vline(l + 1, t + lt_plus, b - lb_plus, lt_inner);
    if (flags & BF_BOTTOM) hline(l + lb_plus, r - rb_plus, b - 2, rb_inner);
    if (flags & BF_RIGHT) vline(r - 2, t + rt_plus, b - rb_plus, rb_inner);

    // Each side that was drawn moves inwards by the number of rings, 0 to 2, while sides that were
    // not drawn stay where they are. EDGE_RAISED on all sides turns (0, 0, 10, 10) into (2, 2, 8,
    // 8).
    const int rings = (lt_outer >= 0 ? 1 : 0) + (lt_inner >= 0 ? 1 : 0);
    CRect inner(*rc);
    inner.DeflateRect((flags & BF_LEFT) ? rings : 0, (flags & BF_TOP) ? rings : 0,
                      (flags & BF_RIGHT) ? rings : 0, (flags & BF_BOTTOM) ? rings : 0);
    if (flags & BF_MIDDLE)
        FillLogical(RectOf(inner), QColorOf(GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE)),
                    false);
    if (flags & BF_ADJUST) *rc = inner;
    return TRUE;
}

namespace {
// Glyphs of the classic look, row by row ('X' drawn).
using Glyph = std::vector<std::string_view>;
const Glyph kCheckMark = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
const Glyph kCaptionClose = {"XX....XX", ".XX..XX.", "..XXXX..", "...XX...",
                             "..XXXX..", ".XX..XX.", "XX....XX"};
const Glyph kCaptionMin = {"......", "......", "......", "......", "......",
                           "......", "......", "XXXXXX", "XXXXXX"};
const Glyph kCaptionMax = {"XXXXXXXXX", "XXXXXXXXX", "X.......X", "X.......X", "X.......X",
                           "X.......X", "X.......X", "X.......X", "XXXXXXXXX"};
const Glyph kCaptionRestore = {"..XXXXXX", "..XXXXXX", "..X....X", "XXXXXX.X", "XXXXXX.X",
                               "X....XXX", "X....X..", "X....X..", "XXXXXX.."};
const Glyph kCaptionHelp = {"..XXX.", ".XX.XX", ".XX.XX", "....XX", "...XX.",
                            "..XX..", "..XX..", "......", "..XX.."};
const Glyph kMenuBullet = {".XXX.", "XXXXX", "XXXXX", "XXXXX", ".XXX."};

// The square of the smaller side, centred in the rectangle.
CRect SquareIn(const RECT& rc) {
    // An odd remainder goes to the right or bottom: a box 20 wide and 11 high is moved by (20 -
    // 11) / 2 = 4 and leaves 5 pixels on the right.
    const int w = rc.right - rc.left, h = rc.bottom - rc.top, side = std::min(w, h);
    CRect sq(rc);
    if (w < h) {
        sq.top += (h - w) / 2;
        sq.bottom = sq.top + side;
    } else if (w > h) {
        sq.left += (w - h) / 2;
        sq.right = sq.left + side;
    }
    return sq;
}
}  // namespace

// Draws one control picture in logical coordinates. The low byte of the state selects the part,
// and the higher bits such as pushed, checked and inactive change its look. An unknown type
// returns FALSE without drawing.
BOOL CDC::DrawFrameControl(RECT* rc, UINT type, UINT state) {
    if (rc == nullptr || device_ == nullptr) return FALSE;
    // A copy, because *rc must stay as it is unless a push button asks for DFCS_ADJUSTRECT. The
    // edges below are drawn on copies of this box as well.
    const CRect box(*rc);
    const bool pushed = (state & DFCS_PUSHED) != 0, inactive = (state & DFCS_INACTIVE) != 0;
    const UINT look = state & (DFCS_FLAT | DFCS_MONO);  // the same bits as BF_FLAT and BF_MONO
    auto color = [](int index) { return QColorOf(GetSysColor(index)); };
    auto pixels = [&](const raster::Spans& spans, const QColor& c) { PaintSpans(spans, QBrush(c), false); };
    // A glyph centred in `area` (moved by `shift`), clipped to it.
    auto glyph = [&](const Glyph& g, const CRect& area, int shift, const QColor& c) {
        // The width is taken from the first row, so a glyph needs at least one row and rows of
        // equal length. In a 9 by 9 area the 7 by 7 check mark starts one pixel in from the left
        // and top.
        const int gh = static_cast<int>(g.size()), gw = static_cast<int>(g.front().size());
        const int x0 = area.left + (area.Width() - gw) / 2 + shift,
                  y0 = area.top + (area.Height() - gh) / 2 + shift;
        raster::Spans spans;
        for (int y = 0; y < gh; ++y) {
            for (int x = 0; x < gw; ++x) {
                if (g[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == 'X' &&
                    area.PtInRect(CPoint(x0 + x, y0 + y)))
                    spans.push_back({y0 + y, x0 + x, x0 + x + 1});
            }
        }
        pixels(spans, c);
    };
    // A glyph in the button text colour, or embossed when inactive.
    auto button_glyph = [&](const Glyph& g, const CRect& area, int shift) {
        // The highlight copy goes down first, one pixel further right and down. The shadow copy
        // then covers the overlap, so the highlight shows only along the lower right edges.
        if (inactive) {
            glyph(g, area, shift + 1, color(COLOR_BTNHIGHLIGHT));
            glyph(g, area, shift, color(COLOR_BTNSHADOW));
        } else {
            glyph(g, area, shift, color(COLOR_BTNTEXT));
        }
    };
    // The checked look of a button: a dither of the highlight and the face.
    auto checkered = [&](const CRect& area) {
        // The parity is taken in device coordinates, so the dither of neighbouring controls fits
        // together even when the origin changed between the two calls.
        const QPoint off = DeviceOffset();
        raster::Spans light;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                if (((x + off.x() + y + off.y()) & 1) == 0) light.push_back({y, x, x + 1});
            }
        }
        FillLogical(RectOf(area), color(COLOR_BTNFACE), false);
        pixels(light, color(COLOR_BTNHIGHLIGHT));
    };
    // The frame of a push button; returns the face inside it.
    auto push_frame = [&](UINT edge, UINT extra) {
        // Each frame starts from the whole box. BF_ADJUST shrinks only this local copy, which then
        // gives the area left to fill.
        CRect face(box);
        DrawEdge(&face, edge, look | BF_RECT | BF_ADJUST | extra);
        return face;
    };

    switch (type) {
        case DFC_BUTTON: {
            const UINT part = state & 0xFF;
            if (part & DFCS_BUTTONPUSH) {
                const UINT edge =
                    (state & (DFCS_PUSHED | DFCS_CHECKED | DFCS_FLAT)) ? EDGE_SUNKEN : EDGE_RAISED;
                const CRect face = push_frame(edge, (state & DFCS_MONO) ? 0 : BF_SOFT);
                if (state & DFCS_CHECKED)
                    checkered(face);
                else
                    FillLogical(RectOf(face), color(COLOR_BTNFACE), false);
                if (state & DFCS_ADJUSTRECT)
                    *rc = CRect(box.left + 2, box.top + 2, box.right - 2, box.bottom - 2);
                return TRUE;
            }
            // Radio buttons and check boxes stay square and centred however the caller's rectangle
            // is shaped.
            const CRect sq = SquareIn(box);
            const int fill = (pushed || inactive) ? COLOR_BTNFACE : COLOR_WINDOW;
            const int mark = inactive ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
            if (part & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
                const int n = sq.Width();
                const raster::Shape outer =
                    raster::RoundRectShape(sq.left, sq.top, sq.right, sq.bottom, n, n);
                if ((part & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE)) == DFCS_BUTTONRADIOMASK) {
                    pixels(outer.All(), Qt::black);  // the mask of the image
                    return TRUE;
                }
                const raster::Shape inner = raster::RoundRectShape(sq.left + 1, sq.top + 1, sq.right - 1,
                                                                   sq.bottom - 1, n - 2, n - 2);
                // Each ring in its top-left colour above the diagonal through the top-right
                // corner, in its bottom-right colour below.
                auto ring = [&](const raster::Spans& spans, int lt, int br) {
                    raster::Spans top, bottom;
                    for (const raster::Span& s : spans) {
                        for (int x = s.x0; x < s.x1; ++x)
                            ((x - sq.left) + (s.y - sq.top) <= n - 1 ? top : bottom)
                                .push_back({s.y, x, x + 1});
                    }
                    pixels(top, color(lt));
                    pixels(bottom, color(br));
                };
                pixels(inner.inside, color(fill));
                // The mono and flat looks have one visible ring. The inner outline gets the fill
                // colour, so that the face reaches right up to the outer ring.
                if (state & DFCS_MONO) {
                    ring(outer.outline, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
                    ring(inner.outline, fill, fill);
                } else if (state & DFCS_FLAT) {
                    ring(outer.outline, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
                    ring(inner.outline, fill, fill);
                } else {
                    ring(outer.outline, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
                    ring(inner.outline, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
                }
                if (state & DFCS_CHECKED) {
                    // With n = 13 the dot is 4 pixels wide and starts 4 pixels in, as (13 - 4) / 2
                    // rounds down. The lower limit of 2 keeps it visible in tiny buttons.
                    const int d = std::max(2, n / 3);  // the dot: a third of the button
                    const int o = (n - d) / 2;
                    pixels(
                        raster::RoundRectShape(sq.left + o, sq.top + o, sq.left + o + d, sq.top + o + d, d, d)
                            .All(),
                        color(mark));
                }
                return TRUE;
            }
            // A check box: a sunken square filled with the window colour (the face colour when
            // pushed or inactive), the check mark when checked; three-state shows it grey on
            // the dither.
            CRect inside(sq);
            DrawEdge(&inside, EDGE_SUNKEN, look | BF_RECT | BF_ADJUST);
            // The third state exists only while checked; an unchecked three-state box looks like
            // an ordinary one. When inactive it gets the plain face colour instead of the dither.
            const bool third = (part & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
            if (third && !inactive)
                checkered(inside);
            else
                FillLogical(RectOf(inside), color(fill), false);
            if (state & DFCS_CHECKED) glyph(kCheckMark, inside, 0, color(third ? COLOR_BTNSHADOW : mark));
            return TRUE;
        }
        case DFC_SCROLL: {
            const UINT part = state & 0xFF;
            if (part == DFCS_SCROLLSIZEGRIP || part == DFCS_SCROLLSIZEGRIPRIGHT) {
                // Diagonal ridges towards the bottom-right corner: a highlight, two shadows, a gap.
                if (!(state & DFCS_TRANSPARENT)) FillLogical(RectOf(box), color(COLOR_BTNFACE), false);
                // The grip is at most 12 pixels, which makes three ridges of four diagonals each.
                // In a smaller box fewer diagonals are drawn.
                const int n = std::min({box.Width(), box.Height(), 12});
                raster::Spans light, dark;
                for (int d = 1; d <= n; ++d) {
                    // Diagonal d has d pixels and starts at the corner with d = 1. The remainder k
                    // makes diagonals 1, 5 and 9 the highlight, leaves out 4, 8 and 12, and paints
                    // the others as shadow.
                    const int k = (d - 1) % 4;
                    if (k == 3) continue;
                    for (int i = 0; i < d; ++i) {
                        const int x = box.right - d + i, y = box.bottom - 1 - i;
                        (k == 0 ? light : dark).push_back({y, x, x + 1});
                    }
                }
                raster::Normalize(light);
                raster::Normalize(dark);
                pixels(light, color(COLOR_BTNHIGHLIGHT));
                pixels(dark, color(COLOR_BTNSHADOW));
                return TRUE;
            }
            // A pushed scroll button has a flat single-colour frame instead of a sunken one, since
            // BF_FLAT replaces the sunken colours in DrawEdge.
            const CRect face = pushed ? push_frame(EDGE_SUNKEN, BF_FLAT) : push_frame(EDGE_RAISED, 0);
            FillLogical(RectOf(face), color(COLOR_BTNFACE), false);
            // A triangle pointing the arrow's way, a third of the button high.
            const int side = std::min(box.Width(), box.Height());
            // The width of 2 * ah - 1 is odd, so the tip is a single centred pixel. A 16 pixel
            // button gives ah = (16 - 4) / 3 = 4 and aw = 7, with lines of 1, 3, 5 and 7 pixels.
            const int ah = std::max(1, (side - 4) / 3), aw = 2 * ah - 1;
            const bool vertical =
                part == DFCS_SCROLLUP || part == DFCS_SCROLLDOWN || part == DFCS_SCROLLCOMBOBOX;
            Glyph rows;
            // Owns the characters that the views in rows point to. The views are taken only after
            // the last row is stored, because a growing vector moves its strings and would leave
            // earlier views dangling.
            std::vector<std::string> store;
            for (int i = 0; i < (vertical ? ah : aw); ++i) {
                std::string row;
                for (int j = 0; j < (vertical ? aw : ah); ++j) {
                    const int along = vertical ? i : j, across = vertical ? j : i;
                    // The line `depth` pixels from the tip covers the middle 2*depth+1 pixels.
                    const bool tip_last =
                        part == DFCS_SCROLLDOWN || part == DFCS_SCROLLCOMBOBOX || part == DFCS_SCROLLRIGHT;
                    // Counts from the tip, which comes first for up and left and last for down,
                    // right and the combo box arrow. One formula thus serves all directions.
                    const int depth = tip_last ? ah - 1 - along : along;
                    const bool on = std::abs(across - (aw - 1) / 2) <= depth;
                    row += on ? 'X' : '.';
                }
                store.push_back(row);
            }
            for (const std::string& r : store)
                rows.push_back(r);
            // The arrow is centred in the whole button rather than in the face, and moves one
            // pixel right and down while pushed.
            button_glyph(rows, box, pushed ? 1 : 0);
            return TRUE;
        }
        case DFC_CAPTION: {
            const CRect face = push_frame(pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_SOFT);
            FillLogical(RectOf(face), color(COLOR_BTNFACE), false);
            // The close glyph doubles as the fallback for a part the switch does not know.
            const Glyph* g = &kCaptionClose;
            switch (state & 0xFF) {
                case DFCS_CAPTIONMIN:
                    g = &kCaptionMin;
                    break;
                case DFCS_CAPTIONMAX:
                    g = &kCaptionMax;
                    break;
                case DFCS_CAPTIONRESTORE:
                    g = &kCaptionRestore;
                    break;
                case DFCS_CAPTIONHELP:
                    g = &kCaptionHelp;
                    break;
                default:
                    break;
            }
            button_glyph(*g, box, pushed ? 1 : 0);
            return TRUE;
        }
        case DFC_MENU:
        case DFC_POPUPMENU: {
            // Menu glyphs are black on white, ready to serve as masks.
            FillLogical(RectOf(box), Qt::white, false);
            const UINT part = state & 0xFF;
            if (part == DFCS_MENUCHECK) {
                glyph(kCheckMark, box, 0, Qt::black);
            } else if (part == DFCS_MENUBULLET) {
                glyph(kMenuBullet, box, 0, Qt::black);
            } else {  // an arrow to the right
                // A third of the smaller side: for 18 pixels ah is 6, so the arrow has 11 rows,
                // from one pixel in the first row to six in the middle row and back to one. As
                // above, the row strings are complete before views on them are taken.
                const int ah = std::max(1, std::min(box.Width(), box.Height()) / 3);
                Glyph rows;
                std::vector<std::string> store;
                for (int i = 0; i < 2 * ah - 1; ++i) {
                    std::string row;
                    for (int j = 0; j < ah; ++j)
                        row += std::abs(i - (ah - 1)) <= ah - 1 - j ? 'X' : '.';
                    store.push_back(row);
                }
                for (const std::string& r : store)
                    rows.push_back(r);
                glyph(rows, box, 0, Qt::black);
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

void CDC::DrawFocusRect(const RECT* rc) {
    if (rc == nullptr || rc->right <= rc->left || rc->bottom <= rc->top) return;
    QPainter* p = Painter(false);
    if (p == nullptr) return;
    // Every other pixel of the edge, aligned to the DC's device grid, inverted.
    const QPoint off = DeviceOffset();
    QPolygon dots;
    auto dot = [&](int x, int y) {
        // The parity uses device coordinates, so a rectangle drawn again after a change of origin
        // hits the same pixels as long as it covers the same place on the device.
        if (((x + off.x() + y + off.y()) & 1) == 0) dots << QPoint(x, y);
    };
    for (int x = rc->left; x < rc->right; ++x)
        dot(x, rc->top);
    // The conditions here and in the loop below keep a rectangle one pixel high or wide from
    // adding its pixels twice. Under XOR a second hit would cancel the first.
    for (int x = rc->left; x < rc->right && rc->bottom - 1 > rc->top; ++x)
        dot(x, rc->bottom - 1);
    for (int y = rc->top + 1; y < rc->bottom - 1; ++y) {
        dot(rc->left, y);
        if (rc->right - 1 > rc->left) dot(rc->right - 1, y);
    }
    // XOR with white inverts the pixel, so drawing the same focus rectangle again removes it.
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->setPen(QPen(Qt::white, 0));
    p->drawPoints(dots);
}

// --- lines and shapes --------------------------------------------------------------------

// One segment of a one-pixel pen from `from` up to (not including) `to`; `phase` carries the
// dash pattern's position from segment to segment.
void CDC::PenLine(const QPoint& from, const QPoint& to, int& phase) {
    // Painter sets the composition mode for the line mode, but it also returns a painter for
    // R2_NOP, so that mode is tested separately.
    QPainter* p = Painter(true);
    if (p == nullptr || state_.rop2 == R2_NOP) return;
    const int style = static_cast<int>(state_.logpen.lopnStyle & 0xF);
    if (style == PS_NULL) return;
    const std::vector<int> pattern = DashPattern(style);
    int period = 0;
    for (int n : pattern)
        period += n;

    QPolygon on, gaps;
    for (const QPoint& pt : raster::LinePixels(from, to)) {
        bool draw = true;
        // Finds the pattern entry that holds the current position. With PS_DASH and phase 20, 18
        // is taken off in the first entry, and the remaining 2 falls in the second entry, a gap.
        if (period > 0) {
            int pos = phase % period;
            for (std::size_t k = 0; k < pattern.size(); ++k) {
                if (pos < pattern[k]) {
                    draw = k % 2 == 0;
                    break;
                }
                pos -= pattern[k];
            }
            // Advances for gaps as well as for drawn pixels, so the next segment of the path
            // continues the pattern where this one stopped.
            ++phase;
        }
        (draw ? on : gaps) << pt;
    }
    std::optional<QColor> forced;
    Rop2Mode(state_.rop2, forced);
    // A forced colour for R2_BLACK or R2_WHITE replaces the pen colour here and the background
    // colour of the gaps below.
    p->setPen(QPen(forced.value_or(QColorOf(state_.logpen.lopnColor)), 0));
    p->drawPoints(on);
    // Gaps take the background colour only in OPAQUE mode; otherwise their pixels stay untouched.
    if (!gaps.isEmpty() && state_.bk_mode == OPAQUE) {
        p->setPen(QPen(forced.value_or(QColorOf(state_.bk_color)), 0));
        p->drawPoints(gaps);
    }
}

// Draws thin pens pixel by pixel and wide ones as an area. The dash style counts only for thin
// pens, so a wide dashed pen draws a solid band. The brush is not used here.
void CDC::PenPath(const std::vector<QPoint>& points, bool closed) {
    if (points.empty() || (state_.logpen.lopnStyle & 0xF) == PS_NULL) return;
    if (state_.logpen.lopnWidth.x <= 1) {
        int phase = 0;
        // Each segment leaves out its last pixel and the next one starts there, so a corner is not
        // painted twice by neighbouring segments, which matters for XOR. A closed path gets back
        // to its first point, while an open one leaves its final pixel undrawn.
        for (std::size_t i = 1; i < points.size(); ++i)
            PenLine(points[i - 1], points[i], phase);
        if (closed && points.size() > 1) PenLine(points.back(), points.front(), phase);
        return;
    }
    PaintPenSpans(raster::WidePath(points, closed, state_.logpen.lopnWidth.x));
}

void CDC::PaintSpans(const raster::Spans& spans, const QBrush& brush, bool use_rop2) {
    if (use_rop2 && state_.rop2 == R2_NOP) return;
    // A span covers x0 up to but not including x1 on one row, so its width is x1 - x0. Overlapping
    // spans would combine twice under modes such as XOR, so callers should pass separate ones.
    for (const raster::Span& s : spans)
        FillLogical(QRect(s.x0, s.y, s.x1 - s.x0, 1), brush, use_rop2);
}

void CDC::PaintPenSpans(const raster::Spans& spans) {
    if ((state_.logpen.lopnStyle & 0xF) == PS_NULL) return;
    PaintSpans(spans, QBrush(QColorOf(state_.logpen.lopnColor)), true);
}

CPoint CDC::MoveTo(int x, int y) {
    return std::exchange(state_.position, CPoint(x, y));
}

// Only a missing device fails. With a null pen or R2_NOP nothing is drawn, but the current
// position still moves to the end point.
BOOL CDC::LineTo(int x, int y) {
    if (device_ == nullptr) return FALSE;
    PenPath({QPoint(state_.position.x, state_.position.y), QPoint(x, y)}, false);
    state_.position = CPoint(x, y);
    return TRUE;
}

// Neither starts from the current position nor moves it; the same goes for Polygon and PolyBezier.
BOOL CDC::Polyline(const POINT* points, int count) {
    if (device_ == nullptr || points == nullptr || count < 2) return FALSE;
    std::vector<QPoint> pts;
    for (int i = 0; i < count; ++i)
        pts.emplace_back(points[i].x, points[i].y);
    PenPath(pts, false);
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
    if (device_ == nullptr || points == nullptr || count < 2) return FALSE;
    std::vector<QPoint> pts;
    std::vector<QPointF> contour;
    for (int i = 0; i < count; ++i) {
        pts.emplace_back(points[i].x, points[i].y);
        contour.emplace_back(pts.back());
    }
    // The interior goes first so that the outline ends up on top. The fill mode matters where the
    // outline crosses itself, as WINDING and ALTERNATE differ on which enclosed parts count as
    // inside.
    if (state_.qbrush.style() != Qt::NoBrush)
        PaintSpans(raster::FillPolygon({contour}, state_.poly_fill_mode == WINDING), state_.qbrush, true);
    PenPath(pts, true);
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
    if (device_ == nullptr) return FALSE;
    // Corners may come in any order. The steps below count on l <= r and t <= b with exclusive
    // right and bottom edges.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    const int style = static_cast<int>(state_.logpen.lopnStyle & 0xF);
    const bool null_pen = style == PS_NULL;
    if (state_.qbrush.style() != Qt::NoBrush) {
        // Inside the one-pixel outline; without a pen the right and bottom edges stay empty.
        const QRect inside =
            null_pen ? QRect(l, t, r - l - 1, b - t - 1) : QRect(l + 1, t + 1, r - l - 2, b - t - 2);
        FillLogical(inside, state_.qbrush, true);
    }
    if (!null_pen && r > l && b > t) {
        const int w = state_.logpen.lopnWidth.x;
        if (w > 1 && style == PS_INSIDEFRAME) {
            // The pen's band runs from the box's edge inwards.
            const int lo = w / 2, hi = (w + 1) / 2;
            PenPath({{l + lo, t + lo}, {r - hi, t + lo}, {r - hi, b - hi}, {l + lo, b - hi}}, true);
        } else {
            PenPath({{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}}, true);
        }
    }
    return TRUE;
}

namespace {
constexpr int kEllipseCorner = 1 << 24;  // a corner as large as any box: an ellipse
}  // namespace

// Works out which pixels belong to the pen and which to the brush, without painting. RoundShape
// paints the result directly, while ArcShape first cuts it down to the arc. The two sets are kept
// apart so that a raster mode hits each pixel once.
void CDC::RoundShapeSpans(int l, int t, int r, int b, int ew, int eh, raster::Spans* pen,
                          raster::Spans* fill) const {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    const int style = static_cast<int>(state_.logpen.lopnStyle & 0xF);
    // A pen width of 0 counts as one pixel.
    const int w = std::max<int>(1, state_.logpen.lopnWidth.x);
    pen->clear();
    fill->clear();
    if (style == PS_NULL) {
        *fill = raster::RoundRectShape(l, t, r - 1, b - 1, ew, eh).All();
        return;
    }
    if (w == 1) {
        raster::Shape shape = raster::RoundRectShape(l, t, r, b, ew, eh);
        *pen = std::move(shape.outline);
        *fill = std::move(shape.inside);
        return;
    }
    // A wide pen covers, at every pixel of the one-pixel outline, its square from the pixel less
    // w/2: across a straight side `w` pixels as across a line, and as much across the curves.
    // Inside the frame the outline moves inwards so that the pen stays in the box.
    const int lt = style == PS_INSIDEFRAME ? w / 2 : 0;
    // Together lt and rb take w - 1 pixels. For w = 4 they are 2 and 1, and for w = 5 they are 2
    // and 2.
    const int rb = style == PS_INSIDEFRAME ? w - 1 - w / 2 : 0;
    // When an inside-frame pen is as thick as the box or thicker, no outline is left to move
    // inwards. The pen then covers the whole shape and the fill stays empty.
    if (r - l - lt - rb <= 0 || b - t - lt - rb <= 0) {
        *pen = raster::RoundRectShape(l, t, r, b, ew, eh).All();
        return;
    }
    const raster::Shape base =
        raster::RoundRectShape(l + lt, t + lt, r - rb, b - rb, ew - lt - rb, eh - lt - rb);
    *pen = raster::WideOutline(base.outline, w);
    *fill = raster::Subtract(base.inside, *pen);
}

BOOL CDC::RoundShape(int l, int t, int r, int b, int ew, int eh) {
    if (device_ == nullptr) return FALSE;
    // Success without painting, since R2_NOP leaves the destination as it is.
    if (state_.rop2 == R2_NOP) return TRUE;
    raster::Spans pen, fill;
    RoundShapeSpans(l, t, r, b, ew, eh, &pen, &fill);
    if (state_.qbrush.style() != Qt::NoBrush) PaintSpans(fill, state_.qbrush, true);
    PaintPenSpans(pen);
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    return RoundShape(l, t, r, b, kEllipseCorner, kEllipseCorner);
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h) {
    return RoundShape(l, t, r, b, w, h);
}

int CDC::SetArcDirection(int direction) {
    // An invalid direction returns 0 and keeps the old one. The direction is read by ArcShape when
    // an arc, chord or pie is drawn, so it does not affect Ellipse or RoundRect.
    if (direction != AD_CLOCKWISE && direction != AD_COUNTERCLOCKWISE) return 0;
    return std::exchange(state_.arc_direction, direction);
}

BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ArcShape(ArcKind::kArc, x1, y1, x2, y2, x3, y3, x4, y4);
}

BOOL CDC::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ArcShape(ArcKind::kChord, x1, y1, x2, y2, x3, y3, x4, y4);
}

BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ArcShape(ArcKind::kPie, x1, y1, x2, y2, x3, y3, x4, y4);
}

// Builds the whole ellipse as pixel spans and keeps those that belong to the arc, so an arc lies
// on exactly the same pixels as the full ellipse. The points (x3, y3) and (x4, y4) only give
// directions from the centre and need not lie on the curve.
BOOL CDC::ArcShape(ArcKind kind, int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    if (device_ == nullptr) return FALSE;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    if (r - l < 1 || b - t < 1) return TRUE;
    if (state_.rop2 == R2_NOP) return TRUE;
    // The ellipse of the box, its centre and half axes in pixel centres (y grows downwards;
    // angles are taken with y upwards, counter-clockwise as on the screen).
    const double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0;
    // The lower limit of 0.5 prevents a division by zero in on_ellipse for a box one pixel wide or
    // high.
    const double ax = std::max(0.5, (r - l - 1) / 2.0), ay = std::max(0.5, (b - t - 1) / 2.0);
    constexpr double kTwoPi = 6.283185307179586;
    auto angle = [&](double x, double y) {
        // Subtracting y from cy turns the axis upwards. Negative results are raised by a full
        // turn, so angles run from 0 to below two pi.
        const double a = std::atan2(cy - y, x - cx);
        return a < 0 ? a + kTwoPi : a;
    };
    double a0 = angle(x3, y3), a1 = angle(x4, y4);
    // Swapping the ends turns a clockwise arc into the counter-clockwise arc over the same pixels,
    // so the code below needs to handle one direction only.
    if (state_.arc_direction == AD_CLOCKWISE) std::swap(a0, a1);
    // Adding a full turn before fmod keeps the value positive. From 270 to 90 degrees this gives
    // 90 - 270 + 360 = 180.
    double sweep = std::fmod(a1 - a0 + kTwoPi, kTwoPi);
    if (sweep == 0) sweep = kTwoPi;  // the same radial twice: the whole ellipse
    auto within = [&](double x, double y) {
        // The centre has no direction of its own, so it is counted as inside for every sweep.
        if (x == cx && y == cy) return true;
        // Measures how far the pixel lies past the start. The small tolerance keeps pixels exactly
        // on the end radial from being lost to rounding.
        return std::fmod(angle(x, y) - a0 + kTwoPi, kTwoPi) <= sweep + 1e-9;
    };
    // Where a radial meets the ellipse.
    auto on_ellipse = [&](double a) {
        const double dx = std::cos(a), dy = -std::sin(a);
        const double k = 1.0 / std::sqrt((dx / ax) * (dx / ax) + (dy / ay) * (dy / ay));
        return QPoint(static_cast<int>(std::lround(cx + k * dx)), static_cast<int>(std::lround(cy + k * dy)));
    };
    const QPoint start = on_ellipse(a0), end = on_ellipse(std::fmod(a0 + sweep, kTwoPi));
    const double am = a0 + sweep / 2;
    const QPointF mid(cx + std::cos(am) * ax, cy - std::sin(am) * ay);
    auto side = [&](QPointF p) {
        // A cross product: the sign tells on which side of the chord from start to end the point
        // lies, and zero means on the line. If both ends fall on the same pixel it is zero
        // everywhere, so a chord over the full ellipse keeps its whole fill.
        return (end.x() - start.x()) * (p.y() - start.y()) - (end.y() - start.y()) * (p.x() - start.x());
    };
    const double mid_side = side(mid);

    raster::Spans pen, fill;
    RoundShapeSpans(l, t, r, b, kEllipseCorner, kEllipseCorner, &pen, &fill);
    // Tests pixel by pixel, as a run of the ellipse may be only partly inside the sweep or on the
    // right side of the chord. Normalize then tidies the single-pixel spans.
    auto keep = [](const raster::Spans& in, const auto& test) {
        raster::Spans out;
        for (const raster::Span& s : in) {
            for (int x = s.x0; x < s.x1; ++x) {
                if (test(x, s.y)) out.push_back({s.y, x, x + 1});
            }
        }
        raster::Normalize(out);
        return out;
    };
    pen = keep(pen, within);
    // An arc is an open line, so it gets neither a fill nor closing lines.
    if (kind == ArcKind::kArc) {
        PaintPenSpans(pen);
        return TRUE;
    }
    if (kind == ArcKind::kPie) {
        fill = keep(fill, within);
    } else {
        fill = keep(fill, [&](int x, int y) {
            const double s = side(QPointF(x, y));
            return s == 0 || (s > 0) == (mid_side > 0);
        });
    }
    if (state_.qbrush.style() != Qt::NoBrush) PaintSpans(fill, state_.qbrush, true);
    PaintPenSpans(pen);
    // The closing line(s) from the end of the arc back to its start.
    const QPoint centre(static_cast<int>(std::floor(cx)), static_cast<int>(std::floor(cy)));
    // A pie closes through the centre and a chord runs straight between the ends. PenPath draws
    // these lines with the selected pen, including its dash pattern if it is thin.
    if (kind == ArcKind::kPie)
        PenPath({end, centre, start}, false);
    else
        PenPath({end, start}, false);
    return TRUE;
}

namespace {
// The points of cubic Bezier curves (a start and three points each), flattened to short lines.
std::vector<QPoint> Flatten(QPoint from, const POINT* points, int curves) {
    std::vector<QPoint> out{from};
    QPointF p0 = from;
    for (int c = 0; c < curves; ++c) {
        const QPointF p1(points[3 * c].x, points[3 * c].y), p2(points[3 * c + 1].x, points[3 * c + 1].y),
            p3(points[3 * c + 2].x, points[3 * c + 2].y);
        auto dist = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
        // The step count is half the length of the control polygon, which is at least as long as
        // the curve. Three legs of 10 pixels give 15 steps. The upper limit bounds the work for
        // huge coordinates, and the lower one still gives a line when all points coincide.
        const int steps = std::clamp(
            static_cast<int>(std::ceil((dist(p0, p1) + dist(p1, p2) + dist(p2, p3)) / 2)), 1, 4096);
        for (int i = 1; i <= steps; ++i) {
            const double u = static_cast<double>(i) / steps, v = 1 - u;
            const QPointF q = v * v * v * p0 + 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u * p3;
            const QPoint pt(static_cast<int>(std::lround(q.x())), static_cast<int>(std::lround(q.y())));
            // Dropping repeated points avoids segments of zero length in the path handed to
            // PenPath.
            if (pt != out.back()) out.push_back(pt);
        }
        out.back() = p3.toPoint();
        // The end point of one curve is the start of the next, which is why each further curve
        // needs only three points.
        p0 = p3;
    }
    return out;
}
}  // namespace

BOOL CDC::PolyBezier(const POINT* points, int count) {
    // One start point plus three points per curve: 4, 7, 10 and so on. A count of 1 also passes
    // but holds no curve.
    if (device_ == nullptr || points == nullptr || count < 1 || (count - 1) % 3 != 0) return FALSE;
    PenPath(Flatten(QPoint(points[0].x, points[0].y), points + 1, (count - 1) / 3), false);
    return TRUE;
}

BOOL CDC::PolyBezierTo(const POINT* points, int count) {
    // The current position is the start point, so the count has to be a multiple of three.
    // Afterwards the position moves to the last point, where a following LineTo goes on.
    if (device_ == nullptr || points == nullptr || count < 3 || count % 3 != 0) return FALSE;
    PenPath(Flatten(QPoint(state_.position.x, state_.position.y), points, count / 3), false);
    state_.position = CPoint(points[count - 1].x, points[count - 1].y);
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
    // Also covers the missing device, so neither needs a separate test here. CLR_INVALID means
    // nothing was painted.
    if (!PtVisible(x, y)) return CLR_INVALID;
    QPainter* p = Painter(false);
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(x, y, 1, 1), QColorOf(color));
    // Returns the colour that was asked for, without its high byte; the pixel is not read back
    // from the image.
    return color & 0xFFFFFF;
}

COLORREF CDC::GetPixel(int x, int y) const {
    if (!PtVisible(x, y)) return CLR_INVALID;
    const QPoint pt = QPoint(x, y) + Offset();
    const QRgb rgb = device_->pixel(pt);
    // COLORREF and QRgb hold red and blue in opposite places, so the value is rebuilt channel by
    // channel instead of being passed on.
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

BOOL CDC::ExtFloodFill(int x, int y, COLORREF color, UINT type) {
    if (!PtVisible(x, y)) return FALSE;
    const QRegion clip = EffectiveClip();
    // Alpha is masked off here and in fillable, so only the colour channels decide about a match.
    const QRgb target = qRgb(GetRValue(color), GetGValue(color), GetBValue(color)) & 0xFFFFFF;
    const QImage& image = *device_;
    auto fillable = [&](int px, int py) {
        const QRgb c = image.pixel(px, py) & 0xFFFFFF;
        // FLOODFILLSURFACE spreads over pixels that have the given colour. Any other type treats
        // that colour as a border and spreads over everything else.
        return type == FLOODFILLSURFACE ? c == target : c != target;
    };
    const QPoint start = QPoint(x, y) + Offset();
    if (!fillable(start.x(), start.y())) return FALSE;
    // Scan-line fill over the image, collecting the filled runs.
    const QRect bounds = clip.boundingRect();
    // One flag per pixel of the clip's bounding box, addressed relative to its top left corner. ok
    // therefore tests the bounds before it asks seen, and that order must stay.
    std::vector<std::vector<bool>> done(static_cast<std::size_t>(bounds.height()),
                                        std::vector<bool>(static_cast<std::size_t>(bounds.width()), false));
    auto seen = [&](int px, int py) -> std::vector<bool>::reference {
        return done[static_cast<std::size_t>(py - bounds.top())]
                   [static_cast<std::size_t>(px - bounds.left())];
    };
    auto ok = [&](int px, int py) {
        return bounds.contains(px, py) && !seen(px, py) && clip.contains(QPoint(px, py)) && fillable(px, py);
    };
    // The runs are collected first and painted at the end. Painting during the search would change
    // the pixels that fillable reads and could stop the fill or let it spread wrongly.
    std::vector<QRect> runs;
    std::vector<QPoint> stack{start};
    while (!stack.empty()) {
        QPoint pt = stack.back();
        stack.pop_back();
        // A point may wait on the stack several times or be swallowed by another run in the
        // meantime, so it is tested again when taken off.
        if (!ok(pt.x(), pt.y())) continue;
        int l = pt.x(), r = pt.x();
        while (ok(l - 1, pt.y()))
            --l;
        while (ok(r + 1, pt.y()))
            ++r;
        for (int i = l; i <= r; ++i)
            seen(i, pt.y()) = true;
        runs.emplace_back(l, pt.y(), r - l + 1, 1);
        // Looks at the rows above and below the whole run and stacks each pixel that can still be
        // filled. Neighbours touching only at a corner are not reached.
        for (int dy : {-1, 1}) {
            for (int i = l; i <= r; ++i) {
                if (ok(i, pt.y() + dy)) stack.emplace_back(i, pt.y() + dy);
            }
        }
    }
    const QPoint off = Offset();
    // The runs are in image pixels, while FillLogical expects logical coordinates. The selected
    // brush is used without the line mode.
    for (const QRect& run : runs)
        FillLogical(run.translated(-off), state_.qbrush, false);
    return TRUE;
}

// --- text --------------------------------------------------------------------------------

void CDC::TextLine(int x, int y, const QString& text, const QRect* opaque, const QRect* clip) {
    QPainter* p = Painter(false);
    if (p == nullptr) return;
    const QFontMetrics fm(state_.qfont);
    const bool rotated = state_.escapement != 0;
    // The painter is shared by later calls and not marked dirty here, so rotation, clip, font and
    // pen have to be undone by restore below.
    p->save();
    // Set before the rotation, so the clip rectangle stays upright when the text is turned.
    if (clip != nullptr) p->setClipRect(*clip, Qt::IntersectClip);
    if (rotated) {
        p->translate(x, y);
        // The escapement counts tenths of a degree counter-clockwise while QPainter turns
        // clockwise, hence the sign: 900 becomes -90 degrees. The two shifts around it make (x, y)
        // the fixed point.
        p->rotate(-state_.escapement / 10.0);
        p->translate(-x, -y);
    }
    // Painted under the rotation, so the opaque background turns together with the text.
    if (opaque != nullptr) p->fillRect(*opaque, QColorOf(state_.bk_color));
    p->setFont(state_.qfont);
    p->setPen(QColorOf(state_.text_color));
    // drawText places the baseline while y is the top of the line, so the ascent is added.
    p->drawText(QPoint(x, y + fm.ascent()), text);
    p->restore();
}

BOOL CDC::TextOut(int x, int y, std::string_view text) {
    return ExtTextOut(x, y, 0, nullptr, text);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rc, std::string_view text) {
    if (device_ == nullptr) return FALSE;
    // Done before the test for empty text, so a call without text still works as a plain rectangle
    // fill in the background colour.
    if (rc != nullptr && (options & ETO_OPAQUE)) {
        FillLogical(Normalized(rc->left, rc->top, rc->right, rc->bottom), QColorOf(state_.bk_color), false);
    }
    if (text.empty()) return TRUE;
    const QString s = gdi::ToQString(text, state_.thai_charset);
    const QFontMetrics fm(state_.qfont);
    const int width = fm.horizontalAdvance(s);
    const UINT align = state_.text_align;
    // With TA_UPDATECP the x and y arguments are ignored and the text starts at the current
    // position.
    if (align & TA_UPDATECP) x = state_.position.x, y = state_.position.y;
    int left = x;
    // TA_CENTER contains the bit of TA_RIGHT, so it must be compared in full and tested first.
    // With x = 100 and a width of 50, centred text starts at 75 and right-aligned text at 50.
    // TA_BASELINE and TA_BOTTOM are related in the same way.
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - fm.ascent();
    else if (align & TA_BOTTOM)
        top = y - fm.height();
    const QRect box(left, top, width, fm.height());
    const QRect clip = rc != nullptr ? Normalized(rc->left, rc->top, rc->right, rc->bottom) : QRect();
    TextLine(left, top, s, state_.bk_mode == OPAQUE ? &box : nullptr,
             rc != nullptr && (options & ETO_CLIPPED) ? &clip : nullptr);
    if (align & TA_UPDATECP) {
        // The position moves past the text: to the right for left-aligned text, to the left for
        // right-aligned text, and not at all when centred. The y value stays.
        if ((align & TA_CENTER) != TA_CENTER) state_.position.x = (align & TA_RIGHT) ? x - width : x + width;
    }
    return TRUE;
}

CSize CDC::GetTextExtent(std::string_view text) const {
    const QFontMetrics fm(state_.qfont);
    // Uses the same font and character conversion as ExtTextOut, so the width matches what is
    // drawn. The height is that of the font, even for empty text, and an escapement is not taken
    // into account.
    return CSize(fm.horizontalAdvance(gdi::ToQString(text, state_.thai_charset)), fm.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
    if (tm == nullptr) return FALSE;
    const QFontMetrics fm(state_.qfont);
    LOGFONT lf;
    pal::GetObject(state_.font, sizeof(lf), &lf);
    *tm = TEXTMETRIC{};
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    // The part of the line height beyond the font's pixel size: a height of 19 for a size of 16
    // gives 3. Negative results are raised to zero.
    tm->tmInternalLeading = std::max(0, fm.height() - state_.qfont.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    // A weight of 0 in LOGFONT means that none was asked for, so the normal weight is reported.
    tm->tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    tm->tmPitchAndFamily = lf.lfPitchAndFamily;
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

int CDC::DrawText(std::string_view text, RECT* rc, UINT format) {
    return DrawTextImpl(*this, text, rc, format);
}

int CDC::DrawText(const char* text, int count, RECT* rc, UINT format) {
    return DrawTextImpl(*this, Span(text, count), rc, format);
}

// --- blocks ------------------------------------------------------------------------------

QImage CDC::SourceImage(CDC* src, int xs, int ys, int ws, int hs) const {
    if (src == nullptr || src->device_ == nullptr) return {};
    const QPoint at = QPoint(xs, ys) + src->Offset();
    QImage image = src->device_->copy(QRect(at, QSize(std::abs(ws), std::abs(hs))).normalized());
    if (ws < 0 || hs < 0) image = image.mirrored(ws < 0, hs < 0);
    return image;
}

void CDC::Blit(const QRect& dest, const QImage& source, DWORD rop) {
    QPainter* p = Painter(false);
    if (p == nullptr) return;
    // The code must be one that SourceRop knows, as the optional is used without a test. BitBlt
    // and StretchBlt send all other codes to PatBlt before they get here.
    p->setCompositionMode(*SourceRop(rop));
    p->drawImage(dest, source);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xs, int ys, DWORD rop) {
    if (device_ == nullptr) return FALSE;
    // Tested before the source, because operations such as PATCOPY or BLACKNESS are commonly
    // called with a null source.
    if (!SourceRop(rop)) return PatBlt(x, y, width, height, rop);
    if (src == nullptr || src->device_ == nullptr) return FALSE;
    const QRect dest = Normalized(x, y, x + width, y + height);
    // Only the part of the source inside its bitmap is copied; the destination opposite the
    // rest keeps its pixels.
    const QRect from = QRect(QPoint(std::min(xs, xs + width), std::min(ys, ys + height)), dest.size())
                           .translated(src->Offset());
    const QRect part = from & src->DeviceBounds().translated(src->device_origin_);
    if (part.isEmpty()) return TRUE;
    // The destination moves along with the cut. With xs = 6, a width of 8, a source 10 pixels wide
    // and x = 100, source columns 6 to 9 go to 100 to 103. Copying first allows source and
    // destination to overlap in one bitmap.
    Blit(part.translated(dest.topLeft() - from.topLeft()), src->device_->copy(part), rop);
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xs, int ys, int ws, int hs,
                     DWORD rop) {
    if (device_ == nullptr) return FALSE;
    if (!SourceRop(rop)) return PatBlt(x, y, width, height, rop);
    if (src == nullptr || src->device_ == nullptr || ws == 0 || hs == 0) return FALSE;
    // A negative size on one side only mirrors the picture.
    QImage source =
        SourceImage(src, ws < 0 ? xs + ws : xs, hs < 0 ? ys + hs : ys, std::abs(ws), std::abs(hs));
    source = source.mirrored((ws < 0) != (width < 0), (hs < 0) != (height < 0));
    const QRect dest = Normalized(x, y, x + width, y + height);
    // The fast transformation picks existing pixels instead of blending them, so scaling does not
    // bring in new colours.
    Blit(dest, source.scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation), rop);
    return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
    QPainter* p = Painter(false);
    if (p == nullptr) return FALSE;
    const QRect dest = BlockRect(x, y, width, height);
    switch (rop) {
        case PATCOPY:
            // Goes through FillLogical so that the gaps of a hatched brush get the background
            // colour in OPAQUE mode. The line mode does not apply to any of these operations.
            FillLogical(dest, state_.qbrush, false);
            return TRUE;
        case PATINVERT:
            p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p->fillRect(dest, state_.qbrush);
            return TRUE;
        case DSTINVERT:
            p->setCompositionMode(QPainter::RasterOp_NotDestination);
            p->fillRect(dest, Qt::black);
            return TRUE;
        case BLACKNESS:
        case WHITENESS:
            // The selected brush is ignored for these two; the rectangle is overwritten with the
            // plain colour.
            p->setCompositionMode(QPainter::CompositionMode_Source);
            p->fillRect(dest, rop == BLACKNESS ? Qt::black : Qt::white);
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    return DrawIconEx(x, y, icon, 0, 0);
}

BOOL CDC::DrawIconEx(int x, int y, HICON icon, int cx, int cy) {
    QImage image = QImageOfIcon(icon);
    if (image.isNull() || device_ == nullptr) return FALSE;
    // A size of zero or less keeps the icon's own size in that direction. Each direction is
    // decided alone, so giving only cx changes the proportions.
    if (cx > 0 || cy > 0) {
        image = image.scaled(cx > 0 ? cx : image.width(), cy > 0 ? cy : image.height(), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    DrawImage(x, y, image);
    return TRUE;
}

void CDC::DrawImage(int x, int y, const QImage& image) {
    QPainter* p = Painter(false);
    if (p == nullptr || image.isNull()) return;
    // Blends by the image's alpha, so transparent parts of an icon leave the background visible.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QPoint(x, y), image);
}

namespace {
// The disabled look: the picture's shape embossed, in the highlight colour one pixel down
// and right, then in the shadow colour. The shape of an icon is its opaque pixels, of a
// bitmap its pixels that are not white.
QImage Embossed(const QImage& image, bool use_alpha) {
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    // One pixel larger each way to make room for the shifted highlight.
    QImage out(src.width() + 1, src.height() + 1, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const QRgb light = QColorOf(GetSysColor(COLOR_3DHILIGHT)).rgb();
    const QRgb dark = QColorOf(GetSysColor(COLOR_3DSHADOW)).rgb();
    auto in_shape = [&](int x, int y) {
        const QRgb c = src.pixel(x, y);
        return use_alpha ? qAlpha(c) >= 128 : (c & 0xFFFFFF) != 0xFFFFFF;
    };
    // Pass 0 puts the light copy at an offset of (1, 1) and pass 1 the dark copy at (0, 0). Source
    // pixel (3, 3) is light at (4, 4) and dark at (3, 3). The dark copy comes last, so light
    // remains only at the lower right edges of the shape.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < src.height(); ++y) {
            for (int x = 0; x < src.width(); ++x) {
                if (in_shape(x, y)) out.setPixel(x + 1 - pass, y + 1 - pass, pass == 0 ? light : dark);
            }
        }
    }
    return out;
}
}  // namespace

BOOL CDC::DrawState(POINT p, SIZE size, HICON icon, UINT flags) {
    QImage image = QImageOfIcon(icon);
    if (image.isNull() || device_ == nullptr) return FALSE;
    // Scaled only if both sizes are positive and differ from the icon's own. Scaling comes before
    // the embossing, so the highlight stays one pixel wide at any size.
    if (size.cx > 0 && size.cy > 0 && QSize(size.cx, size.cy) != image.size()) {
        image = image.scaled(size.cx, size.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    DrawImage(p.x, p.y, (flags & DSS_DISABLED) ? Embossed(image, true) : image);
    return TRUE;
}

BOOL CDC::DrawState(POINT p, SIZE size, HBITMAP bitmap, UINT flags) {
    QImage image = QImageOf(bitmap);
    if (image.isNull() || device_ == nullptr) return FALSE;
    // A bitmap is cut to the size from its top left corner, not scaled as an icon is.
    if (size.cx > 0 && size.cy > 0) image = image.copy(0, 0, size.cx, size.cy);
    DrawImage(p.x, p.y, (flags & DSS_DISABLED) ? Embossed(image, false) : image);
    return TRUE;
}

// If wParam holds the handle of a live DC, the caller's DC is painted on. Otherwise, as with a
// zero wParam, a CPaintDC for the window is used and lasts until the callback has returned.
void PaintFromMessage(CWnd* wnd, WPARAM wParam, const std::function<void(CDC&)>& paint) {
    if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam))) {
        paint(*dc);
        return;
    }
    CPaintDC dc(wnd);
    paint(dc);
}

}  // namespace pal
