// Painting helpers shared by the primitives and the draw helper.

#include "internal.h"

namespace zeldrawing::detail {

// Paints filled rectangles, single pixels, straight lines and one-pixel borders on a device
// context, and loads icons from the library's own module. Border draws its sides through a
// PenScope, which keeps a pen selected while it lives, and adds the inner pixels of rounded
// corners afterwards. Right and bottom edges are exclusive, while Row and Column take inclusive
// ends.
void Fill(pal::CDC* dc, const pal::RECT& rc, pal::COLORREF color) {
    const pal::COLORREF previous = dc->SetBkColor(color);
    dc->ExtTextOut(0, 0, pal::ETO_OPAQUE, &rc, "");
    dc->SetBkColor(previous);
}

void Fill(pal::CDC* dc, int left, int top, int right, int bottom, pal::COLORREF color) {
    Fill(dc, pal::RECT{left, top, right, bottom}, color);
}

void Pixel(pal::CDC* dc, int x, int y, pal::COLORREF color) {
    dc->SetPixelV(x, y, color);
}

PenScope::PenScope(pal::CDC* dc, pal::COLORREF color, int width)
    : dc_(dc), pen_(pal::PS_SOLID, width, color) {
    previous_ = dc_->SelectObject(pen_.GetSafeHandle());
}

PenScope::~PenScope() {
    // This runs before the member pen_ is destroyed, so the pen is no longer selected when it is
    // deleted.
    if (previous_ != nullptr) dc_->SelectObject(previous_);
}

void PenScope::Line(int x1, int y1, int x2, int y2) {
    dc_->MoveTo(x1, y1);
    dc_->LineTo(x2, y2);
}

void PenScope::Row(int y, int x1, int x2) {
    // LineTo leaves out its end point, hence the added one: x1 = 2 and x2 = 4 draw pixels 2, 3 and
    // 4.
    if (x2 >= x1) Line(x1, y, x2 + 1, y);
}

void PenScope::Column(int x, int y1, int y2) {
    if (y2 >= y1) Line(x, y1, x, y2 + 1);
}

void Border(pal::CDC* dc, int left, int top, int right, int bottom, pal::COLORREF color, Corner top_left,
            Corner top_right, Corner bottom_left, Corner bottom_right) {
    // How far each side starts from a corner: the corner pixel itself, one after it (cut) or
    // two after it (rounded).
    auto inset = [](Corner c) { return c == Corner::Square ? 0 : c == Corner::Cut ? 1 : 2; };
    const int r = right - 1;
    const int b = bottom - 1;
    {
        PenScope pen(dc, color);
        // With left 0, right 10 and both corners rounded, the row covers 2 to 7, and the diagonal
        // pixels land at 1 and 8 one row below.
        pen.Row(top, left + inset(top_left), r - inset(top_right));
        pen.Row(b, left + inset(bottom_left), r - inset(bottom_right));
        pen.Column(left, top + inset(top_left), b - inset(bottom_left));
        pen.Column(r, top + inset(top_right), b - inset(bottom_right));
    }
    if (top_left == Corner::Rounded) Pixel(dc, left + 1, top + 1, color);
    if (top_right == Corner::Rounded) Pixel(dc, r - 1, top + 1, color);
    if (bottom_left == Corner::Rounded) Pixel(dc, left + 1, b - 1, color);
    if (bottom_right == Corner::Rounded) Pixel(dc, r - 1, b - 1, color);
}

pal::HICON LoadOwnIcon(pal::UINT id) {
    return static_cast<pal::HICON>(
        pal::LoadImage(OwnModule(), id, pal::IMAGE_ICON, 0, 0, pal::LR_DEFAULTCOLOR));
}

}  // namespace zeldrawing::detail
