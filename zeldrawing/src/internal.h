#pragma once

// Internals shared by the sources of zeldrawing.

#include <functional>
#include <string>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/resources.h"
#include "pal/types.h"
#include "zeldrawing/color.h"

namespace zeldrawing::detail {

// Resource type codes of the cache.
inline constexpr int kTypeBitmap = 0;
inline constexpr int kTypeIcon = 1;
inline constexpr int kTypeCursor = 2;
inline constexpr int kTypeFont = 100;
inline constexpr int kTypePen = 101;
inline constexpr int kTypeBrush = 102;

// The cached object of `key` with one more reference; on a miss `create` makes it and it is
// entered with `type`. Null (and nothing cached) when `create` fails.
void* CachedResource(const std::string& key, int type, const std::function<void*()>& create);

// The module name of zeldrawing's own resources.
inline constexpr char kModuleName[] = "zeldrawing";
pal::HINSTANCE OwnModule();

// --- painting helpers with the rules of the primitives ---

// Fills by an empty opaque text in the colour; the background colour is restored.
void Fill(pal::CDC* dc, const pal::RECT& rc, pal::COLORREF color);
void Fill(pal::CDC* dc, int left, int top, int right, int bottom, pal::COLORREF color);
void Pixel(pal::CDC* dc, int x, int y, pal::COLORREF color);

// A solid pen selected for the life of the object; the previous pen comes back afterwards.
class PenScope {
public:
    PenScope(pal::CDC* dc, pal::COLORREF color, int width = 1);
    ~PenScope();
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;
    // From (x1, y1) up to, not including, (x2, y2).
    void Line(int x1, int y1, int x2, int y2);
    // The pixels x1..x2 of row y (nothing when x2 < x1).
    void Row(int y, int x1, int x2);
    // The pixels y1..y2 of column x (nothing when y2 < y1).
    void Column(int x, int y1, int y2);

private:
    pal::CDC* dc_;
    pal::CPen pen_;
    pal::HGDIOBJ previous_ = nullptr;
};

// Corner kinds of a border.
enum class Corner { Square, Rounded, Cut };

// A one-pixel border on the rectangle's edge with the corners top-left, top-right,
// bottom-left, bottom-right of the kinds given. A rounded corner leaves out the corner pixel
// and its two neighbours on the border and sets the pixel diagonally inside; a cut corner
// leaves out the corner pixel alone.
void Border(pal::CDC* dc, int left, int top, int right, int bottom, pal::COLORREF color, Corner top_left,
            Corner top_right, Corner bottom_left, Corner bottom_right);
inline void Border(pal::CDC* dc, int left, int top, int right, int bottom, pal::COLORREF color, Corner all) {
    Border(dc, left, top, right, bottom, color, all, all, all, all);
}

// The image of a numeric id of zeldrawing's resources as an icon at its own size; null when
// missing. The caller destroys it.
pal::HICON LoadOwnIcon(pal::UINT id);

// The colour of a palette index in the standard variant.
inline pal::COLORREF Palette(int index) {
    return zelJXColor(static_cast<pal::WORD>(index), 0);
}

}  // namespace zeldrawing::detail
