// CImageList: images of one size kept as ARGB, transparent where the mask colour was.

#include "pal/controls/imagelist.h"

#include <algorithm>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/resources.h"

namespace pal {

// Cuts bitmaps into equal cells and keeps them as ARGB images, addressed by position, for drawing
// or copying out. A Create call fixes the cell size and whether a mask colour applies; until then
// the Add overloads return -1. A second Create fails until DeleteImageList has dropped the images
// and cleared created_. Mask pixels become transparent once, as a strip is added, so Draw needs no
// mask.
BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    if (created_ || cx < 1 || cy < 1) return FALSE;
    created_ = true;
    masked_ = (flags & ILC_MASK) != 0;
    cx_ = cx;
    cy_ = cy;
    images_.clear();
    images_.reserve(static_cast<size_t>(std::max(initial, 0) + std::max(grow, 0)));
    return TRUE;
}

BOOL CImageList::Create(std::string_view module, UINT id, int cx, int grow, COLORREF mask) {
    const QImage strip = Resources::LoadBitmap(module, id);
    // The divisor is clamped because this count is worked out before the inner Create can refuse a
    // cx below 1.
    if (strip.isNull() ||
        !Create(cx, strip.height(), ILC_COLOR32 | ILC_MASK, strip.width() / std::max(cx, 1), grow))
        return FALSE;
    Add(strip, mask);
    return TRUE;
}

BOOL CImageList::DeleteImageList() {
    if (!created_) return FALSE;
    created_ = false;
    images_.clear();
    return TRUE;
}

int CImageList::Add(const QImage& strip, COLORREF mask) {
    if (!created_ || strip.isNull() || strip.height() < cy_) return -1;
    // Whole cells only: a strip 70 wide with cx_ 16 gives 4 cells and drops the last 6 columns.
    // Rows below cy_ are dropped too.
    const int cells = strip.width() / cx_;
    if (cells == 0) return -1;
    const int first = GetImageCount();
    const QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    // COLORREF holds red in the low byte and QRgb holds blue there, so 0x000000FF becomes
    // 0xFFFF0000. The comparison below ignores alpha.
    const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    for (int i = 0; i < cells; ++i) {
        QImage cell = argb.copy(i * cx_, 0, cx_, cy_);
        if (masked_) {
            for (int y = 0; y < cy_; ++y) {
                auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
                for (int x = 0; x < cx_; ++x)
                    if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF)) line[x] = 0;
            }
        }
        images_.push_back(std::move(cell));
    }
    return first;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
    if (bitmap == nullptr || bitmap->GetSafeHandle() == nullptr) return -1;
    return Add(bitmap->GetImage(), mask);
}

int CImageList::Add(HICON icon) {
    if (!created_ || icon == nullptr) return -1;
    const QImage image = QImageOfIcon(icon);
    if (image.isNull()) return -1;
    // An icon is stretched to the cell without keeping its proportions, and its own alpha stands
    // in for a mask colour.
    images_.push_back(image.convertToFormat(QImage::Format_ARGB32).scaled(cx_, cy_));
    return GetImageCount() - 1;
}

BOOL CImageList::Remove(int index) {
    if (index < 0 || index >= GetImageCount()) return FALSE;
    // Later images move down by one, so indices held by callers past this one change.
    images_.erase(images_.begin() + index);
    return TRUE;
}

BOOL CImageList::GetIconSize(int* cx, int* cy) const {
    if (!created_ || cx == nullptr || cy == nullptr) return FALSE;
    *cx = cx_;
    *cy = cy_;
    return TRUE;
}

QImage CImageList::GetImage(int index) const {
    if (index < 0 || index >= GetImageCount()) return {};
    return images_[static_cast<size_t>(index)];
}

BOOL CImageList::Draw(CDC* dc, int index, POINT p, UINT /*style*/) const {
    if (dc == nullptr || index < 0 || index >= GetImageCount()) return FALSE;
    dc->DrawImage(p.x, p.y, images_[static_cast<size_t>(index)]);
    return TRUE;
}

}  // namespace pal
