// The draw helper: faces by state and style, drop-down triangle, marks, icons, gradient box.

#include <gtest/gtest.h>

#include "zdtest.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"

using pal::RECT;
using pal::RGB;
using zdtest::Picture;
using zdtest::Rows;
using namespace zeldrawing;

namespace {

// A face colour that none of the looks uses, so a cell showing it proves the caller's argument
// reached the picture. White is the ground of a picture made without a colour, which makes a white
// pixel read as not painted.
constexpr pal::COLORREF kFace = RGB(0, 200, 0);
constexpr pal::COLORREF kWhite = RGB(255, 255, 255);

// Each test draws into pictures in memory and reads single pixels or letter maps back. Theme 0 is
// set before every test, so only the tests that switch themes have to call SetPreferences again.
class Helper : public zdtest::PreferenceTest {
protected:
    void SetUp() override {
        paltest::GuiApp();
        zdtest::SetPreferences(0);
        helper = GetIDrawHelper();
        // A fatal failure in SetUp makes gtest skip the test body, which is why the tests use the
        // pointer without checking it.
        ASSERT_NE(helper, nullptr);
    }
    // Borrowed: the fixture never deletes it, as every call of GetIDrawHelper hands out the same
    // object.
    IDrawHelper* helper = nullptr;
};

TEST_F(Helper, OneObjectPerProcess) {
    EXPECT_EQ(GetIDrawHelper(), helper);
}

// Four pixels describe a 10 x 8 face: the centre, the middle of the top edge, the corner and the
// pixel diagonally inside the corner. The last two tell square corners from round ones.
TEST_F(Helper, ButtonFaceColoursByStateAndStyle) {
    struct Case {
        int theme;
        int style;
        int state;
        // Keeps the caller's colour under the mouse: for style 15 in theme 0, hover gives kFace
        // with 1 and RGB(81, 85, 115) with 0.
        pal::BOOL use_face;
        pal::COLORREF fill;    // the centre
        pal::COLORREF border;  // an edge pixel
        bool square;
    };
    const pal::COLORREF pressed = RGB(23, 64, 96);
    // The rows with two states pin which one wins: normal over push, hover over push, push over
    // disable. Styles 0x400, 0x800 and 0x1000 expect colours of their own instead of kFace, with
    // the border in the colour of the fill.
    const Case cases[] = {
        {0, 15, CSTATE_NORMAL, 0, kFace, RGB(160, 160, 160), false},
        {0, 15, CSTATE_NORMAL | CSTATE_PUSH, 0, kFace, RGB(160, 160, 160), false},  // normal decides
        {0, 15, CSTATE_FOCUS, 0, kFace, RGB(160, 160, 160), false},
        {0, 15, CSTATE_HOVER | CSTATE_PUSH, 0, RGB(81, 85, 115), RGB(160, 160, 160), false},
        {0, 15, CSTATE_HOVER, 1, kFace, RGB(160, 160, 160), false},
        {0, 15, CSTATE_PUSH | CSTATE_DISABLE, 0, pressed, pressed, false},
        {1, 15, CSTATE_DISABLE, 0, RGB(102, 102, 102), RGB(153, 153, 153), false},
        {1, 15, CSTATE_HOVER, 0, RGB(81, 85, 115), RGB(255, 255, 255), false},
        {0, 0x2000, CSTATE_NORMAL, 0, kFace, kFace, true},
        {0, 0x2000, CSTATE_HOVER, 0, RGB(81, 85, 115), RGB(81, 85, 115), true},
        {0, 0x2000, CSTATE_PUSH, 0, pressed, pressed, true},
        {1, 0x2000, CSTATE_DISABLE, 0, RGB(102, 102, 102), RGB(102, 102, 102), true},
        {0, 0x400, CSTATE_NORMAL, 0, RGB(20, 151, 245), RGB(20, 151, 245), false},
        {0, 0x400, CSTATE_HOVER, 0, RGB(225, 241, 254), RGB(225, 241, 254), false},
        {0, 0x400, CSTATE_PUSH, 0, RGB(7, 119, 204), RGB(7, 119, 204), false},
        {0, 0x800, CSTATE_NORMAL, 0, RGB(180, 21, 96), RGB(180, 21, 96), false},
        {0, 0x1000, CSTATE_PUSH, 0, RGB(221, 221, 221), RGB(221, 221, 221), false},
        {1, 0x1000, CSTATE_DISABLE, 0, RGB(102, 102, 102), RGB(102, 102, 102), false},
    };
    for (const Case& c : cases) {
        // Set for every row, since the theme of the row before would otherwise still hold.
        zdtest::SetPreferences(c.theme);
        // A new picture per row keeps the corner white until this face is drawn; a reused one
        // could show the corner of an earlier square face.
        paltest::ImageDC dc(10, 8);
        helper->DrawButtonFace(&dc, RECT{0, 0, 10, 8}, kFace, c.state, c.style, 0, c.use_face);
        const QImage image = dc.Image();
        // The numbers print in decimal, so a failure in style 0x2000 reads "style 8192".
        const std::string what = "style " + std::to_string(c.style) + " state " + std::to_string(c.state);
        EXPECT_EQ(paltest::PixelAt(image, 5, 4), c.fill) << what;
        EXPECT_EQ(paltest::PixelAt(image, 5, 0), c.border) << what;
        // A round face leaves (0, 0) white and has its border at (1, 1): the first row expects
        // grey 160 there. A square face fills (1, 1) and carries the border into the corner.
        EXPECT_EQ(paltest::PixelAt(image, 1, 1), c.square ? c.fill : c.border) << what;
        EXPECT_EQ(paltest::PixelAt(image, 0, 0), c.square ? c.border : kWhite) << what;
    }
}

// Both calls draw on one picture, so paint from either the zero state or state 0x20 makes the ink
// bounds non-empty.
TEST_F(Helper, NoStateNoFace) {
    paltest::ImageDC dc(10, 8);
    helper->DrawButtonFace(&dc, RECT{0, 0, 10, 8}, kFace, 0, 15, 0, 0);
    helper->DrawButtonFace(&dc, RECT{0, 0, 10, 8}, kFace, 0x20, 0x2000, 0, 0);
    EXPECT_TRUE(paltest::InkBounds(dc.Image(), kWhite).isEmpty());
}

// The triangle is 7 pixels wide and 4 high. It fills columns 1 to 7 of an 11 pixel button and
// columns 3 to 9 of a 12 pixel one.
TEST_F(Helper, DropDownTrianglePlaceAndDirection) {
    const std::map<pal::COLORREF, char> legend = {{RGB(160, 160, 160), 'T'}, {kFace, 'F'}};
    {
        // Without a state only the triangle: 11 wide puts it one pixel in.
        paltest::ImageDC dc(11, 12);
        helper->DrawDropDownButton(&dc, RECT{0, 0, 11, 12}, kFace, 0, 15, 0);
        // The cut starts at y = 4, so the second string is row 5, the base of the triangle, and
        // the tip lies in row 8.
        EXPECT_EQ(Rows({
                      "...........",
                      ".TTTTTTT...",
                      "..TTTTT....",
                      "...TTT.....",
                      "....T......",
                      "...........",
                  }),
                  Picture(dc.Image(), legend, QRect(0, 4, 11, 6)));
    }
    {
        paltest::ImageDC dc(12, 12);
        // Style 0x2000 has no border in another colour, so the face reaches columns 0 and 11.
        helper->DrawDropDownButton(&dc, RECT{0, 0, 12, 12}, kFace, CSTATE_NORMAL, 0x2000, 0);
        EXPECT_EQ(Rows({
                      "FFFFFFFFFFFF",
                      "FFFTTTTTTTFF",
                      "FFFFTTTTTFFF",
                      "FFFFFTTTFFFF",
                      "FFFFFFTFFFFF",
                      "FFFFFFFFFFFF",
                  }),
                  Picture(dc.Image(), legend, QRect(0, 4, 12, 6)));
    }
    {
        // Pressed: the face of role 23 and the triangle pointing up.
        paltest::ImageDC dc(12, 12);
        // The pressed face here is RGB(23, 43, 77), not the RGB(23, 64, 96) that DrawButtonFace
        // gives for the same state. The T in columns 0 and 11 is the border, which shares its grey
        // with the triangle. The triangle covers rows 4 to 7, one row higher than when it points
        // down.
        helper->DrawDropDownButton(&dc, RECT{0, 0, 12, 12}, kFace, CSTATE_PUSH, 15, 0);
        const std::map<pal::COLORREF, char> pressed = {{RGB(160, 160, 160), 'T'}, {RGB(23, 43, 77), 'P'}};
        EXPECT_EQ(Rows({
                      "TPPPPPPPPPPT",
                      "TPPPPPTPPPPT",
                      "TPPPPTTTPPPT",
                      "TPPPTTTTTPPT",
                      "TPPTTTTTTTPT",
                      "TPPPPPPPPPPT",
                  }),
                  Picture(dc.Image(), pressed, QRect(0, 3, 12, 6)));
    }
}

// The type chooses both shape and colour: the upward marks are green, the downward ones and the
// block of type 18 red. Type 3 paints nothing.
TEST_F(Helper, UpDownMarks) {
    const std::map<pal::COLORREF, char> legend = {{RGB(0, 102, 68), 'U'}, {RGB(191, 38, 0), 'D'}};
    struct Case {
        int type;
        // The whole picture as one string, so a single comparison covers all 121 pixels.
        std::string expected;
    };
    const Case cases[] = {
        {CCDL_UP, Rows({
                      "...........",
                      "...........",
                      "...........",
                      ".....U.....",
                      "....UUU....",
                      "...UUUUU...",
                      "..UUUUUUU..",
                      ".UUUUUUUUU.",
                      "...........",
                      "...........",
                      "...........",
                  })},
        {CCDL_GDNEND, Rows({
                          "....DDD....",
                          "....DDD....",
                          "....DDD....",
                          "....DDD....",
                          ".DDDDDDDDD.",
                          "..DDDDDDD..",
                          "...DDDDD...",
                          "....DDD....",
                          ".....D.....",
                          ".DDDDDDDDD.",
                          ".DDDDDDDDD.",
                      })},
        {CCDL_UPEND, Rows({
                         "...........",
                         ".....U.....",
                         "....UUU....",
                         "...UUUUU...",
                         "..UUUUUUU..",
                         ".UUUUUUUUU.",
                         "....UUU....",
                         "....UUU....",
                         "....UUU....",
                         "....UUU....",
                         "...........",
                     })},
        {18, Rows({
                 "...........",
                 ".DDDDD.....",
                 ".DDDDD.....",
                 ".DDDDD.....",
                 ".DDDDD.....",
                 ".DDDDD.....",
                 ".DDDDD.....",
                 ".DDDDD.....",
                 "...........",
                 "...........",
                 "...........",
             })},
        {3, Rows({
                "...........",
                "...........",
                "...........",
                "...........",
                "...........",
                "...........",
                "...........",
                "...........",
                "...........",
                "...........",
                "...........",
            })},
    };
    for (const Case& c : cases) {
        // The mark is drawn at (1, 1) and the 11 x 11 cut starts there too, so a mark that ignored
        // its position would appear shifted. Paint in the margin outside the cut is not checked.
        paltest::ImageDC dc(13, 13);
        helper->DrawUpDownMark(&dc, 1, 1, c.type);
        EXPECT_EQ(Picture(dc.Image(), legend, QRect(1, 1, 11, 11)), c.expected) << "type " << c.type;
    }
}

// The helper fills the whole rectangle with the back colour and puts a box 14 wide and 13 high one
// pixel in from the left, with a frame two pixels thick. The width left over stays to the right of
// the box, columns 15 to 19.
TEST_F(Helper, CheckBoxWithTick) {
    constexpr pal::COLORREF back = RGB(200, 0, 200);
    const std::map<pal::COLORREF, char> legend = {{back, 'K'}, {RGB(23, 43, 77), 'X'}};
    paltest::ImageDC dc(20, 15);
    helper->DrawCheckBox(&dc, RECT{0, 0, 20, 15}, 0, 1, back);
    EXPECT_EQ(Rows({
                  "KKKKKKKKKKKKKKKKKKKK",
                  "KXXXXXXXXXXXXXXKKKKK",
                  "KXXXXXXXXXXXXXXKKKKK",
                  "KXX..........XXKKKKK",
                  "KXX..........XXKKKKK",
                  "KXX........X.XXKKKKK",
                  "KXX.......XX.XXKKKKK",
                  "KXX..X...XX..XXKKKKK",
                  "KXX..XX.XX...XXKKKKK",
                  "KXX...XXX....XXKKKKK",
                  "KXX....X.....XXKKKKK",
                  "KXX..........XXKKKKK",
                  "KXXXXXXXXXXXXXXKKKKK",
                  "KXXXXXXXXXXXXXXKKKKK",
                  "KKKKKKKKKKKKKKKKKKKK",
              }),
              Picture(dc.Image(), legend));
    paltest::ImageDC style8(20, 15);
    helper->DrawCheckBox(&style8, RECT{0, 0, 20, 15}, 8, 0, back);
    EXPECT_EQ(style8.Pixel(1, 1), zelGetColor2(31, 0));
    // In the picture above, (11, 5) is the upper end of the tick, so finding the inside colour
    // here shows that none was drawn.
    EXPECT_EQ(style8.Pixel(11, 5), zelGetColor2(17, 0));  // no tick
}

TEST_F(Helper, OptionMarkTones) {
    constexpr pal::COLORREF base = RGB(200, 200, 200);
    // The expected tones come from the library's own RgbGetColor. The test therefore pins which
    // shifts of lightness and saturation each part uses, not the colour arithmetic.
    auto tone = [&](float lumi, float satu) { return RgbGetColor(base, lumi, satu, CGCF_SIMPLE); };
    paltest::ImageDC dc(14, 14);
    helper->DrawOptionMark(&dc, RECT{0, 0, 14, 14}, 0, 1, base);
    // The 12 x 12 mark starts at (0, 1).
    EXPECT_EQ(dc.Pixel(13, 0), base);
    EXPECT_EQ(dc.Pixel(0, 5), tone(-0.3f, -0.15f));  // outer circle
    EXPECT_EQ(dc.Pixel(1, 5), tone(-0.1f, -0.05f));  // inner circle
    EXPECT_EQ(dc.Pixel(3, 5), tone(0.12f, -0.1f));   // inside
    EXPECT_EQ(dc.Pixel(5, 5), tone(-0.3f, -0.15f));  // the dot
    // The top row of the circle begins at column 4; column 3 still shows the base colour, which
    // fixes the curve.
    EXPECT_EQ(dc.Pixel(4, 1), tone(-0.3f, -0.15f));
    EXPECT_EQ(dc.Pixel(3, 1), base);
    paltest::ImageDC style2(14, 14);
    helper->DrawOptionMark(&style2, RECT{0, 0, 14, 14}, 2, 0, base);
    // Style 2 has a fixed colour for the inner circle, independent of the base.
    EXPECT_EQ(style2.Pixel(1, 5), RGB(248, 179, 48));
    EXPECT_EQ(style2.Pixel(5, 5), tone(0.12f, -0.1f));  // unchecked: no dot
    paltest::ImageDC style8(14, 14);
    helper->DrawOptionMark(&style8, RECT{0, 0, 14, 14}, 8, 1, base);
    EXPECT_EQ(style8.Pixel(0, 5), tone(-0.15f, -0.1f));
    // In style 8 the inner circle and the inside share one tone, so only the outer circle stands
    // out.
    EXPECT_EQ(style8.Pixel(1, 5), tone(0.1f, 0.05f));
    EXPECT_EQ(style8.Pixel(3, 5), tone(0.1f, 0.05f));
}

// The four numbers are left, top, right and bottom. The mark keeps its size of 15 and is centred:
// (17 - 15) / 2 = 1.
TEST_F(Helper, RoundCheck) {
    paltest::ImageDC checked(17, 17);
    helper->DrawRoundCheck(&checked, 0, 0, 17, 17, 1);
    // Centred: the 15 x 15 mark starts at (1, 1).
    EXPECT_EQ(checked.Pixel(8, 2), zelGetColor2(50, 0));
    EXPECT_EQ(checked.Pixel(1, 1), kWhite);
    EXPECT_EQ(checked.Pixel(6, 10), kWhite);  // the tick is left unpainted
    // The rim is the fill colour made slightly darker.
    EXPECT_EQ(checked.Pixel(5, 1), RgbGetColor(zelGetColor2(50, 0), -0.1f, -0.05f, CGCF_SIMPLE));
    paltest::ImageDC unchecked(17, 17);
    helper->DrawRoundCheck(&unchecked, 0, 0, 17, 17, 0);
    EXPECT_EQ(unchecked.Pixel(1, 8), zelGetColor2(2, 0));
    EXPECT_EQ(unchecked.Pixel(2, 8), zelGetColor2(2, 0));  // two pixels thick at the sides
    EXPECT_EQ(unchecked.Pixel(8, 8), kWhite);
    EXPECT_EQ(unchecked.Pixel(8, 1), zelGetColor2(2, 0));
}

// DrawIcon takes the strip it used off the rectangle, 16 pixels of icon and one of gap, so the
// caller can go on drawing in what is left.
TEST_F(Helper, IconsAreAlignedAndMoveTheRectangle) {
    {
        paltest::ImageDC dc(40, 20);
        RECT rc{0, 0, 40, 20};
        helper->DrawIcon(&dc, 301, 0, 1, &rc);
        EXPECT_EQ(rc.left, 17);
        EXPECT_EQ(rc.right, 40);
        const QRect ink = paltest::InkBounds(dc.Image(), kWhite);
        EXPECT_GE(ink.left(), 0);
        EXPECT_LE(ink.right(), 15);
        // The icon is centred vertically: (20 - 16) / 2 = 2, so its rows are 2 to 17.
        EXPECT_GE(ink.top(), 2);
        EXPECT_LE(ink.bottom(), 17);
    }
    {
        paltest::ImageDC dc(40, 20);
        RECT rc{0, 0, 40, 20};
        helper->DrawIcon(&dc, 301, 0, 0, &rc);
        // Alignment 0 is the right side: 40 - 17 = 23, with the icon in columns 24 to 39.
        EXPECT_EQ(rc.right, 23);
        EXPECT_GE(paltest::InkBounds(dc.Image(), kWhite).left(), 24);
        RECT centred{0, 0, 40, 20};
        // Centred, the icon starts at (40 - 16) / 2 = 12 and the left edge moves to 12 + 17 = 29.
        // This follows the ink check above because it paints on the same picture.
        helper->DrawIcon(&dc, 301, 0, 2, &centred);
        EXPECT_EQ(centred.left, 29);
    }
    {
        paltest::ImageDC normal(40, 20);
        paltest::ImageDC disabled(40, 20);
        // DrawIconAt places the icon at the right with 4, where DrawIcon uses 0, so the two
        // alignment numbers are not interchangeable.
        helper->DrawIconAt(&normal, 301, 0, 4, 0, 0, 40, 20);
        helper->DrawIconAt(&disabled, 301, 1, 4, 0, 0, 40, 20);
        EXPECT_GE(paltest::InkBounds(normal.Image(), kWhite).left(), 24);
        EXPECT_NE(normal.Image(), disabled.Image());
    }
    {
        paltest::ImageDC dc(40, 20);
        RECT rc{0, 0, 40, 20};
        // An id without an image must leave the rectangle alone, or text after it would be
        // indented for nothing.
        helper->DrawIcon(&dc, 5000, 0, 1, &rc);
        helper->DrawIconAt(&dc, 5000, 0, 1, 0, 0, 40, 20);
        EXPECT_EQ(rc.left, 0);
        EXPECT_TRUE(paltest::InkBounds(dc.Image(), kWhite).isEmpty());
    }
}

TEST_F(Helper, CornerBorderArrowAndGradientBox) {
    {
        const std::map<pal::COLORREF, char> legend = {{RGB(0, 0, 200), 'X'}, {RGB(200, 0, 0), 'C'}};
        paltest::ImageDC dc(6, 5);
        // With 1 as the last argument the top left corner pixel stays unpainted and the corner
        // colour goes to (1, 1); the other three corners stay square.
        helper->DrawCornerBorder(&dc, 0, 0, 6, 5, RGB(0, 0, 200), RGB(200, 0, 0), 1);
        EXPECT_EQ(Rows({
                      ".XXXXX",
                      "XC...X",
                      "X....X",
                      "X....X",
                      "XXXXXX",
                  }),
                  Picture(dc.Image(), legend));
    }
    {
        paltest::ImageDC arrow(8, 8);
        paltest::ImageDC up(8, 8);
        // Direction 1 must equal DrawUpArrow pixel for pixel; 4 lies outside the directions 0 to 3
        // and draws nothing.
        helper->DrawArrow(&arrow, 0, 0, 8, 8, RGB(0, 0, 200), 1);
        DrawUpArrow(&up, RECT{0, 0, 8, 8}, RGB(0, 0, 200));
        EXPECT_EQ(arrow.Image(), up.Image());
        paltest::ImageDC none(8, 8);
        helper->DrawArrow(&none, 0, 0, 8, 8, RGB(0, 0, 200), 4);
        EXPECT_TRUE(paltest::InkBounds(none.Image(), kWhite).isEmpty());
    }
    {
        auto gradient = [](float lumi, float satu) {
            // The mask keeps the three colour bytes, as Pixel is compared with a plain RGB value.
            return ColorsetGetColor(CCI_MAINTB_BACK, lumi, satu, CGCF_SIMPLE) & 0xFFFFFF;
        };
        // Two rows taller than the box, because the gradient's last row is y = 10, one below the
        // box's stated bottom row.
        paltest::ImageDC dc(10, 12);
        helper->DrawGradientBox(&dc, 0, 0, 10, 10, 1);
        EXPECT_EQ(dc.Pixel(5, 0), gradient(-0.2f, -0.1f));  // the frame
        EXPECT_EQ(dc.Pixel(9, 4), gradient(-0.2f, -0.1f));
        EXPECT_EQ(dc.Pixel(0, 3), kWhite);                    // the white line
        EXPECT_EQ(dc.Pixel(5, 5), gradient(0.1f, 0.05f));     // the lower half starts in the second colour
        EXPECT_EQ(dc.Pixel(5, 10), gradient(-0.15f, -0.5f));  // and ends in the third
        paltest::ImageDC plain(10, 12);
        helper->DrawGradientBox(&plain, 0, 0, 10, 10, 0);
        EXPECT_EQ(plain.Pixel(5, 0), kWhite);  // the upper half starts in white
        const pal::COLORREF first = gradient(0.35f, 0.1f);
        // White runs to the first colour over five steps. A channel of 205 gives 255 + 4 * (-50) /
        // 5 = 215. Integer division cuts toward zero, so 204 gives 215 as well.
        auto row4 = [](int c) { return 255 + 4 * (c - 255) / 5; };  // row 4 of rows 0..5
        EXPECT_EQ(plain.Pixel(5, 4),
                  RGB(row4(pal::GetRValue(first)), row4(pal::GetGValue(first)), row4(pal::GetBValue(first))));
    }
}

// The only check is that the picture was saved; the layout just keeps the samples apart.
TEST_F(Helper, Gallery) {
    // Everything the helper and the primitives paint, in both looks, for a person to look at.
    for (int theme : {0, 1}) {
        zdtest::SetPreferences(theme);
        // Made after the theme is set, so the ground colour is asked for under the look being
        // drawn.
        paltest::ImageDC dc(360, 130, zelGetColor2(1, 0));
        int x = 4;
        for (int style : {15, 0x2000, 0x400, 0x800, 0x1000}) {
            int y = 4;
            for (int state : {CSTATE_NORMAL, CSTATE_HOVER, CSTATE_PUSH, CSTATE_DISABLE}) {
                helper->DrawButtonFace(&dc, RECT{x, y, x + 40, y + 20}, zelGetColor2(17, 0), state, style, 0,
                                       0);
                y += 24;
            }
            x += 44;
        }
        int y = 4;
        for (int state : {CSTATE_NORMAL, CSTATE_HOVER, CSTATE_PUSH, CSTATE_DISABLE}) {
            helper->DrawDropDownButton(&dc, RECT{x, y, x + 16, y + 20}, zelGetColor2(17, 0), state, 15, 0);
            y += 24;
        }
        x += 20;
        // The marks advance their own position, because x stays the left edge for everything drawn
        // below them.
        int mark_x = x;
        for (int type : {1, 2, 4, 5, 6, 7, 8, 9, 17, 18}) {
            helper->DrawUpDownMark(&dc, mark_x, 4, type);
            mark_x += 12;
        }
        helper->DrawCheckBox(&dc, RECT{x, 20, x + 18, 36}, 0, 1, zelGetColor2(1, 0));
        helper->DrawCheckBox(&dc, RECT{x + 20, 20, x + 38, 36}, 8, 0, zelGetColor2(1, 0));
        helper->DrawOptionMark(&dc, RECT{x + 40, 20, x + 54, 36}, 0, 1, RGB(200, 200, 200));
        helper->DrawOptionMark(&dc, RECT{x + 58, 20, x + 72, 36}, 2, 0, RGB(200, 200, 200));
        helper->DrawRoundCheck(&dc, x + 76, 20, x + 94, 38, 1);
        helper->DrawRoundCheck(&dc, x + 96, 20, x + 114, 38, 0);
        helper->DrawGradientBox(&dc, x, 44, x + 60, 64, 1);
        RECT icons{x + 64, 44, x + 140, 64};
        // Each call moves icons.left by 17, which sets the three icons side by side without any
        // arithmetic here.
        helper->DrawIcon(&dc, 301, 0, 1, &icons);
        helper->DrawIcon(&dc, 382, 1, 1, &icons);
        helper->DrawIcon(&dc, 389, 0, 1, &icons);
        DrawComboMark(&dc, RECT{x, 70, x + 20, 80}, zelGetColor2(2, 0), 1);
        DrawRoundFillBorder2(&dc, RECT{x + 24, 70, x + 60, 90}, zelGetColor2(17, 0), zelGetColor2(22, 0), 0);
        DrawVGradation(&dc, RECT{x + 64, 70, x + 100, 90}, RGB(255, 255, 255), zelGetColor2(10, 0));
        for (int d = 0; d < 4; ++d)
            helper->DrawArrow(&dc, x + 104 + d * 12, 72, x + 114 + d * 12, 82, zelGetColor2(2, 0), d);
        DrawTextA(&dc, "Kib Text \xC7\xD1\xB1\xDB", RECT{x, 96, x + 150, 120}, zelGetColor2(2, 0), 0,
                  zelGetCFont(4), pal::DT_SINGLELINE | pal::DT_VCENTER);
        // A file name for each theme keeps the second pass from replacing the first picture.
        EXPECT_FALSE(
            zdtest::SaveArtefact(dc.Image(), theme == 1 ? "helper_gallery_dark" : "helper_gallery").empty());
    }
}

}  // namespace
