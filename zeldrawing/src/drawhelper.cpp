// The process-wide draw helper: button faces, marks, icons and gradient boxes.

#include <array>
#include <memory>
#include <string_view>

#include "internal.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/draw.h"

using namespace zeldrawing::detail;
using pal::COLORREF;
using pal::RECT;

namespace {

// Paints the faces, marks and icons of controls through one shared object that GetIDrawHelper
// creates and initialises on its first call. A button call reduces its state bits to one look,
// picks fill and border colours from the look and the style, and hands them to the common face
// painter. The marks are drawn from small tables of pixel runs or masks, placed relative to the
// rectangle or point given. The object's only state is the set of gradient box colours, computed
// in Init; the other methods look up their colours on each call.
enum class Look { None, Normal, Hot, Pressed, Disabled };

// The first of normal, hover, focus (painted as normal), push and disable decides.
Look LookOf(int state) {
    // The first match returns, so the order matters: hover together with push never gives Pressed,
    // and Disabled results only when none of the other four bits is set.
    if (state & zeldrawing::CSTATE_NORMAL) return Look::Normal;
    if (state & zeldrawing::CSTATE_HOVER) return Look::Hot;
    if (state & zeldrawing::CSTATE_FOCUS) return Look::Normal;
    if (state & zeldrawing::CSTATE_PUSH) return Look::Pressed;
    if (state & zeldrawing::CSTATE_DISABLE) return Look::Disabled;
    // DrawButtonFace paints nothing for this result, while DrawDropDownButton leaves out the face
    // but still draws its arrow.
    return Look::None;
}

// Compared with the whole style value and not tested as a bit, so a style with further bits set
// does not count as square.
constexpr int kSquareStyle = 0x2000;
constexpr COLORREF kPressedFace = pal::RGB(23, 64, 96);
constexpr COLORREF kWhite = pal::RGB(255, 255, 255);

COLORREF Role(int role, int colorset) {
    return zelGetColor2(static_cast<pal::UINT>(role), colorset);
}
using zeldrawing::detail::Palette;
COLORREF Adjusted(COLORREF c, float lumi, float satu) {
    return RgbGetColor(c, lumi, satu, zeldrawing::CGCF_SIMPLE);
}

// The palette indexes of the normal, hot and pressed faces of the three coloured styles.
const int* ColouredStyle(int style) {
    // The order normal, hot, pressed is what DrawButtonFace relies on when it indexes the result.
    // The arrays are static, so the returned pointer stays valid after the call.
    static constexpr int kBlue[3] = {29, 19, 13};
    static constexpr int kRed[3] = {27, 18, 17};
    static constexpr int kGrey[3] = {2, 8, 7};
    switch (style) {
        case 0x400:
            return kBlue;
        case 0x800:
            return kRed;
        case 0x1000:
            return kGrey;
        default:
            // Null tells the caller that the style is not a coloured one and that it has to try
            // the others.
            return nullptr;
    }
}

void Face(pal::CDC* dc, const RECT& rc, COLORREF fill, COLORREF border, bool square) {
    if (square) {
        DrawFillBorder(dc, rc, fill, border, 0);
    } else {
        DrawRoundFillBorder(dc, rc, fill, border);
    }
}

// Pixel masks of a 15 x 15 round check. 'D' the colour, 'a' and 'b' the two sets of edge
// pixels, 't' the tick that a checked mark leaves unpainted.
// clang-format off
constexpr std::array<const char*, 15> kCheckedDisc = {
    "....aDDDDDa....",
    "..bDDDDDDDDDb..",
    ".bDDDDDDDDDDDb.",
    ".DDDDDDDDDDDDD.",
    "aDDDDDDDDDDtDDa",
    "DDDDDDDDDDttDDD",
    "DDDDDDDDDttDDDD",
    "DDDDtDDDttDDDDD",
    "DDDDttDttDDDDDD",
    "DDDDDtttDDDDDDD",
    "aDDDDDtDDDDDDDa",
    ".DDDDDDDDDDDDD.",
    ".bDDDDDDDDDDDb.",
    "..bDDDDDDDDDb..",
    "....aDDDDDa....",
};
// Dots are not painted at all, so the inside of the ring shows whatever is on the surface. A
// checked disc drawn there before is not erased by this mask.
constexpr std::array<const char*, 15> kUncheckedRing = {
    "....aDDDDDa....",
    "..bDa.....aDb..",
    ".bDb.......bDb.",
    ".Db.........bD.",
    "aDb.........bDa",
    "DD...........DD",
    "DD...........DD",
    "DD...........DD",
    "DD...........DD",
    "DD...........DD",
    "aDb.........bDa",
    ".Db.........bD.",
    ".bDb.......bDb.",
    "..bDa.....aDb..",
    "....aDDDDDa....",
};
// clang-format on

constexpr bool FifteenWide(const std::array<const char*, 15>& mask) {
    // Runs at compile time. A row left out of a mask would be a null pointer, which also stops the
    // build here.
    for (const char* row : mask) {
        if (std::string_view(row).size() != 15) return false;
    }
    return true;
}
// DrawRoundCheck reads 15 columns from each row without a bounds check, so a mistyped row has to
// fail here.
static_assert(FifteenWide(kCheckedDisc) && FifteenWide(kUncheckedRing));

class CDrawHelper final : public zeldrawing::IDrawHelper {
public:
    // Takes the four gradient colours from the colour set as it is at this moment. A later change
    // of the main colour reaches DrawGradientBox only if Init runs again.
    void Init() override {
        white_ = kWhite;
        // Lightness and saturation shifts of the back colour: the end of the upper half, the start
        // and end of the lower half, and the border, in that order.
        static constexpr float kFactors[4][2] = {
            {0.35f, 0.1f}, {0.1f, 0.05f}, {-0.15f, -0.5f}, {-0.2f, -0.1f}};
        for (int i = 0; i < 4; ++i) {
            gradient_[i] = ColorsetGetColor(zeldrawing::CCI_MAINTB_BACK, kFactors[i][0], kFactors[i][1],
                                            zeldrawing::CGCF_SIMPLE) |
                           0x10000000;
        }
    }

    void DrawButtonFace(pal::CDC* dc, RECT rc, COLORREF face, int state, int style, int colorset,
                        pal::BOOL use_face) override {
        const Look look = LookOf(state);
        if (look == Look::None) return;
        COLORREF fill = face;
        COLORREF border = face;
        bool square = false;
        // The coloured styles come first and ignore colorset, face and use_face; the fill doubles
        // as the border colour.
        if (const int* palette = ColouredStyle(style)) {
            switch (look) {
                case Look::Normal:
                    fill = Palette(palette[0]);
                    break;
                case Look::Hot:
                    fill = Palette(palette[1]);
                    break;
                case Look::Pressed:
                    fill = Palette(palette[2]);
                    break;
                // Only Disabled can arrive here, since None has already returned.
                default:
                    fill = Role(29, 0);
                    break;
            }
            border = fill;
        } else if (style == kSquareStyle) {
            square = true;
            switch (look) {
                case Look::Normal:
                    fill = face;
                    break;
                case Look::Hot:
                    // A nonzero use_face keeps the caller's colour under the pointer, so the face
                    // then does not change between normal and hot.
                    fill = use_face ? face : Role(26, colorset);
                    break;
                case Look::Pressed:
                    fill = kPressedFace;
                    break;
                default:
                    fill = Role(29, colorset);
                    break;
            }
            // With the border in the fill colour, the face shows as one plain block.
            border = fill;
        } else {
            // In the remaining styles, normal and hot share a border and differ only in the fill;
            // pressed has no separate outline.
            switch (look) {
                case Look::Normal:
                    fill = face, border = Role(22, colorset);
                    break;
                case Look::Hot:
                    fill = use_face ? face : Role(26, colorset), border = Role(22, colorset);
                    break;
                case Look::Pressed:
                    fill = border = kPressedFace;
                    break;
                default:
                    fill = Role(29, colorset), border = Role(31, colorset);
                    break;
            }
        }
        Face(dc, rc, fill, border, square);
    }

    // Draws the frame with cut corners and then settles each corner by its bit. A set bit puts a
    // pixel in the corner colour one step diagonally inside; a clear bit fills the corner itself.
    // For 0,0,10,10 with corners = 1, (1,1) gets the corner colour and (9,0), (0,9) and (9,9) get
    // the border colour.
    void DrawCornerBorder(pal::CDC* dc, int left, int top, int right, int bottom, COLORREF border,
                          COLORREF corner, int corners) override {
        DrawBorder(dc, left, top, right, bottom, border, 1);
        struct CornerPixel {
            int bit, x, y, dx, dy;
        };
        // Right and bottom are exclusive, hence the - 1; dx and dy point from the corner into the
        // box.
        const CornerPixel pixels[4] = {{1, left, top, 1, 1},
                                       {2, right - 1, top, -1, 1},
                                       {4, left, bottom - 1, 1, -1},
                                       {8, right - 1, bottom - 1, -1, -1}};
        for (const CornerPixel& p : pixels) {
            if (corners & p.bit) {
                Pixel(dc, p.x + p.dx, p.y + p.dy, corner);
            } else {
                Pixel(dc, p.x, p.y, border);
            }
        }
    }

    void DrawGradientBox(pal::CDC* dc, int left, int top, int right, int bottom, pal::BOOL border) override {
        const int middle = top + (bottom - top) / 2;
        DrawVGradation(dc, RECT{left, top, right, middle}, white_, gradient_[0]);
        // Has to follow the upper half: that gradient ends on the row at middle, which this one
        // paints again with its own first colour.
        DrawVGradation(dc, RECT{left, middle, right, bottom}, gradient_[1], gradient_[2]);
        if (border) {
            DrawBorder(dc, left, top, right, bottom, gradient_[3] & 0xFFFFFF, 0);
            PenScope pen(dc, white_);
            // Runs over the left edge of the border, so it must come after it. It starts one pixel
            // down and leaves the top corner in the border colour.
            pen.Line(left, top + 1, left, bottom - 1);
        }
    }

    void DrawDropDownButton(pal::CDC* dc, RECT rc, COLORREF face, int state, int style,
                            int colorset) override {
        const Look look = LookOf(state);
        if (look != Look::None) {
            COLORREF fill = face;
            // Reads the colour before the look is known; the disabled case replaces it.
            COLORREF border = Role(22, colorset);
            switch (look) {
                case Look::Normal:
                    fill = face;
                    break;
                case Look::Hot:
                    fill = Role(26, colorset);
                    break;
                case Look::Pressed:
                    fill = Role(23, colorset);
                    break;
                default:
                    fill = Role(29, colorset), border = Role(31, colorset);
                    break;
            }
            const bool square = style == kSquareStyle;
            Face(dc, rc, fill, square ? fill : border, square);
        }
        // The mark is 7 columns wide. A button of up to 11 pixels gets a margin of 1, so a width
        // of 11 uses columns 1 to 7; wider ones get a margin of 3.
        const int x0 = rc.left + (rc.right - rc.left <= 11 ? 1 : 3);
        const int middle = rc.top + (rc.bottom - rc.top) / 2;
        PenScope pen(dc, Role(22, colorset));
        for (int k = 0; k < 4; ++k) {
            // A pressed button shows the mark pointing up. It starts one row higher than the
            // downward one, on middle - 2.
            if (look == Look::Pressed) {
                pen.Row(middle - 2 + k, x0 + 3 - k, x0 + 3 + k);  // 1, 3, 5, 7 pixels: up
            } else {
                pen.Row(middle - 1 + k, x0 + k, x0 + 6 - k);  // 7, 5, 3, 1 pixels: down
            }
        }
    }

    // Draws the icon and takes its room out of *rc, so that the caller can use the rest. With rc
    // from 0 to 100 and an icon 16 wide, align 1 draws at 0 and moves left to 17, align 2 draws at
    // 42 and moves left to 59, and any other value draws at 84 and moves right to 83. If the icon
    // cannot be loaded, *rc stays as it was.
    void DrawIcon(pal::CDC* dc, pal::UINT icon_id, pal::BOOL disabled, int align, RECT* rc) override {
        if (rc == nullptr) return;
        pal::HICON icon = LoadOwnIcon(icon_id);
        if (icon == nullptr) return;
        const pal::SIZE size = pal::GetIconSize(icon);
        const int y = rc->top + (rc->bottom - rc->top - size.cy) / 2;
        int x;
        if (align == 1 || align == 2) {
            x = align == 1 ? rc->left : rc->left + (rc->right - rc->left - size.cx) / 2;
            rc->left = x + size.cx + 1;
        } else {
            x = rc->right - size.cx;
            rc->right = x - 1;
        }
        // Paint destroys the icon, so the handle must not be used after this call.
        Paint(dc, icon, size, x, y, disabled);
    }

    void DrawUpDownMark(pal::CDC* dc, int x, int y, int type) override {
        COLORREF color;
        // Picks the colour and turns unknown types away before a pen is made. A new type needs a
        // case here and in the second switch, where it would otherwise be drawn as the block.
        switch (type) {
            case 1:
            case 2:
            case 6:
            case 7:
            case 17:
                color = Role(32, 0);
                break;
            case 4:
            case 5:
            case 8:
            case 9:
            case 18:
                color = Role(34, 0);
                break;
            default:
                return;
        }
        PenScope pen(dc, color);
        // The helpers take row offsets from y. The marks stay within rows 0 to 10: type 6, for
        // example, has its bar on rows 0 and 1, the arrow on 2 to 6 and the stem on 7 to 10.
        auto up = [&](int row) {  // rows of 1, 3, 5, 7, 9 pixels centred on column 5
            for (int k = 0; k < 5; ++k)
                pen.Row(y + row + k, x + 5 - k, x + 5 + k);
        };
        auto down = [&](int row) {  // rows of 9, 7, 5, 3, 1 pixels
            for (int k = 0; k < 5; ++k)
                pen.Row(y + row + k, x + 1 + k, x + 9 - k);
        };
        auto stem = [&](int from, int to) {
            for (int row = from; row <= to; ++row)
                pen.Row(y + row, x + 4, x + 6);
        };
        auto bar = [&](int row) {
            pen.Row(y + row, x + 1, x + 9);
            pen.Row(y + row + 1, x + 1, x + 9);
        };
        switch (type) {
            case 2:
                up(3);
                break;
            case 1:
                up(1), stem(6, 9);
                break;
            case 6:
                bar(0), up(2), stem(7, 10);
                break;
            case 7:
                bar(2), up(4);
                break;
            case 5:
                down(3);
                break;
            case 4:
                stem(1, 4), down(5);
                break;
            case 8:
                stem(0, 3), down(4), bar(9);
                break;
            case 9:
                down(2), bar(7);
                break;
            default:  // 17, 18: a block
                for (int row = 1; row <= 7; ++row)
                    pen.Row(y + row, x + 1, x + 5);
                break;
        }
    }

    void DrawOptionMark(pal::CDC* dc, RECT rc, int style, pal::BOOL checked, COLORREF base) override {
        // The shades derive from base, which is also the background, so the mark follows the
        // surface it sits on.
        COLORREF outer = Adjusted(base, -0.3f, -0.15f);
        COLORREF inner = Adjusted(base, -0.1f, -0.05f);
        COLORREF inside = Adjusted(base, 0.12f, -0.1f);
        if (style == 8) {
            outer = Adjusted(base, -0.15f, -0.1f);
            inner = inside = Adjusted(base, 0.1f, 0.05f);
        } else if (style == 2) {
            // Style 2 swaps the inner ring for a fixed colour that does not depend on base.
            inner = pal::RGB(248, 179, 48);
        }
        Fill(dc, rc, base);
        const int x = rc.left;
        // The mark is 12 rows high and centred vertically, so a height of 20 puts it 4 rows down.
        // Horizontally it starts at the left edge.
        const int y = rc.top + (rc.bottom - rc.top) / 2 - 6;
        // An 8 x 8 square whose corners reach under the inner ring. The rings have to be drawn
        // after it to round it off.
        Fill(dc, x + 2, y + 2, x + 10, y + 10, inside);
        // Runs of columns per row: {row, first column, last column}.
        static constexpr int kOuter[][3] = {
            {0, 4, 7},   {1, 2, 3}, {1, 8, 9},   {2, 1, 1},  {2, 10, 10}, {3, 1, 1}, {3, 10, 10}, {4, 0, 0},
            {4, 11, 11}, {5, 0, 0}, {5, 11, 11}, {6, 0, 0},  {6, 11, 11}, {7, 0, 0}, {7, 11, 11}, {8, 1, 1},
            {8, 10, 10}, {9, 1, 1}, {9, 10, 10}, {10, 2, 3}, {10, 8, 9},  {11, 4, 7}};
        static constexpr int kInner[][3] = {{1, 4, 7},   {2, 2, 3},   {2, 8, 9},   {3, 2, 2},   {3, 9, 9},
                                            {4, 1, 1},   {4, 10, 10}, {5, 1, 1},   {5, 10, 10}, {6, 1, 1},
                                            {6, 10, 10}, {7, 1, 1},   {7, 10, 10}, {8, 2, 2},   {8, 9, 9},
                                            {9, 2, 3},   {9, 8, 9},   {10, 4, 7}};
        static constexpr int kDot[][3] = {{4, 5, 6}, {5, 4, 7}, {6, 4, 7}, {7, 5, 6}};
        // First and last column are both painted, so {0, 4, 7} is a run of four pixels.
        auto runs = [&](const auto& table, COLORREF color) {
            PenScope pen(dc, color);
            for (const auto& run : table)
                pen.Row(y + run[0], x + run[1], x + run[2]);
        };
        runs(kOuter, outer);
        runs(kInner, inner);
        if (checked) runs(kDot, outer);
    }

    void DrawCheckBox(pal::CDC* dc, RECT rc, int style, pal::BOOL checked, COLORREF back) override {
        const COLORREF frame = Role(style == 8 ? 31 : 25, 0);
        Fill(dc, rc, back);
        // Two pixels from the left, which leaves room for the outer frame at x - 1.
        const int x = rc.left + 2;
        const int y = rc.top + (rc.bottom - rc.top - 11) / 2;
        // This frame lies one pixel outside the 12 x 11 box and the second one on its edge, making
        // a line two pixels thick. The fill covers the whole box, so the second frame must follow
        // it.
        Border(dc, x - 1, y - 1, x + 13, y + 12, frame, Corner::Square);
        Fill(dc, x, y, x + 12, y + 11, Role(17, 0));
        Border(dc, x, y, x + 12, y + 11, frame, Corner::Square);
        if (!checked) return;
        // Starting points of vertical strokes, from the right end of the tick at column 9 down to
        // its lowest point at column 5 and up again to column 3.
        static constexpr int kStrokes[7][2] = {{9, 3}, {8, 4}, {7, 5}, {6, 6}, {5, 7}, {4, 6}, {3, 5}};
        PenScope pen(dc, frame);
        for (const auto& s : kStrokes)
            pen.Line(x + s[0], y + s[1], x + s[0], y + s[1] + 2);
    }

    // Places the icon like DrawIcon but reports no remaining room, as the edges are passed by
    // value. Here 4 means right, and any value other than 1 and 4 centres.
    void DrawIconAt(pal::CDC* dc, pal::UINT icon_id, pal::BOOL disabled, int align, int left, int top,
                    int right, int bottom) override {
        pal::HICON icon = LoadOwnIcon(icon_id);
        if (icon == nullptr) return;
        const pal::SIZE size = pal::GetIconSize(icon);
        const int y = top + (bottom - top - size.cy) / 2;
        const int x = align == 1 ? left : align == 4 ? right - size.cx : left + (right - left - size.cx) / 2;
        Paint(dc, icon, size, x, y, disabled);
    }

    void DrawArrow(pal::CDC* dc, int left, int top, int right, int bottom, COLORREF color,
                   int direction) override {
        const RECT rc{left, top, right, bottom};
        // Other directions draw nothing.
        switch (direction) {
            case 0:
                DrawDownArrow(dc, rc, color);
                break;
            case 1:
                DrawUpArrow(dc, rc, color);
                break;
            case 2:
                DrawLeftArrow(dc, rc, color);
                break;
            case 3:
                DrawRightArrow(dc, rc, color);
                break;
            default:
                break;
        }
    }

    void DrawRoundCheck(pal::CDC* dc, int left, int top, int right, int bottom, pal::BOOL checked) override {
        // Seven pixels lie on either side of the middle one: a width of 21 gives columns 3 to 17.
        const int x = left + (right - left) / 2 - 7;
        const int y = top + (bottom - top) / 2 - 7;
        const COLORREF main = Role(checked ? 50 : 2, 0);
        const COLORREF edge1 = Adjusted(main, -0.1f, -0.05f);
        // The unchecked ring has a second edge shade, made by applying the same shift to the first
        // one again; the checked disc uses one shade for both letters.
        const COLORREF edge2 = checked ? edge1 : Adjusted(edge1, -0.1f, -0.05f);
        const auto& mask = checked ? kCheckedDisc : kUncheckedRing;
        for (int row = 0; row < 15; ++row) {
            for (int column = 0; column < 15; ++column) {
                switch (mask[row][column]) {
                    case 'D':
                        Pixel(dc, x + column, y + row, main);
                        break;
                    case 'a':
                        Pixel(dc, x + column, y + row, edge1);
                        break;
                    case 'b':
                        Pixel(dc, x + column, y + row, edge2);
                        break;
                    default:
                        break;  // outside, or the tick
                }
            }
        }
    }

private:
    // Takes over the icon: it is drawn, greyed if disabled, and then destroyed. Callers pass a
    // handle they have just loaded and have checked for null.
    static void Paint(pal::CDC* dc, pal::HICON icon, pal::SIZE size, int x, int y, pal::BOOL disabled) {
        dc->DrawState(pal::POINT{x, y}, size, icon,
                      pal::DST_ICON | (disabled ? pal::DSS_DISABLED : pal::DSS_NORMAL));
        pal::DestroyIcon(icon);
    }

    COLORREF white_ = kWhite;
    std::array<COLORREF, 4> gradient_{};
};

}  // namespace

// The local static is built once, even if several threads make the first call together. The object
// keeps ownership of itself through the static pointer, so callers must not delete the result.
zeldrawing::IDrawHelper* GetIDrawHelper() {
    static const std::unique_ptr<CDrawHelper> helper = [] {
        auto h = std::make_unique<CDrawHelper>();
        // Until Init has run, the gradient colours are zero; calling it here means that no caller
        // sees the object in that state.
        h->Init();
        return h;
    }();
    return helper.get();
}
