#pragma once

// CImageList: a row of images of one size, drawn by index. Images come from bitmap strips cut
// into cells of the list's width (pixels of the mask colour become transparent when the list
// was made with ILC_MASK), from icons, or from a bitmap resource. Drawing keeps what lies
// under the transparent pixels.

#include <string_view>
#include <vector>

#include <QImage>

#include "pal/handles.h"
#include "pal/types.h"
#include "qb/export.h"

namespace pal {

class CBitmap;
class CDC;

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;

inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;

class QB_EXPORT CImageList {
public:
    CImageList() = default;
    ~CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // An empty list of cx × cy images; `initial` and `grow` only reserve room. FALSE for a size
    // below 1 or a list that exists already.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // A masked list cut from the bitmap resource `id` of `module` into images `cx` wide (the
    // bitmap's height); FALSE when the bitmap is missing.
    BOOL Create(std::string_view module, UINT id, int cx, int grow, COLORREF mask);
    BOOL DeleteImageList();
    // Non-null while the list exists.
    const void* GetSafeHandle() const { return created_ ? this : nullptr; }

    // Appends the cells of a strip (its width cut into images of the list's width; a narrower
    // rest is dropped) and returns the index of the first, or -1 when nothing was added.
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(HICON icon);
    int Add(const QImage& strip, COLORREF mask);
    BOOL Remove(int index);

    int GetImageCount() const { return static_cast<int>(images_.size()); }
    BOOL GetIconSize(int* cx, int* cy) const;
    // A copy of one image (ARGB); a null image for an index out of range.
    QImage GetImage(int index) const;

    // Draws image `index` with its top-left corner at `p`; FALSE for an index out of range.
    BOOL Draw(CDC* dc, int index, POINT p, UINT style) const;

private:
    bool created_ = false;
    bool masked_ = false;
    int cx_ = 0;
    int cy_ = 0;
    std::vector<QImage> images_;
};

}  // namespace pal
