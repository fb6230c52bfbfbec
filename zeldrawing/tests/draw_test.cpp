// Drawing primitives (pixel by pixel on image contexts) and colour arithmetic.

#include <gtest/gtest.h>

#include <QPainter>

#include "zdtest.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"

using pal::RECT;
using pal::RGB;
using zdtest::Picture;
using zdtest::Rows;

namespace {

// Fill and border differ from each other and from the white canvas, so a character in a picture
// tells which of the two was painted last at that pixel.
constexpr pal::COLORREF kFill = RGB(0, 200, 0);
constexpr pal::COLORREF kBorder = RGB(0, 0, 200);
// Pixels that a drawing leaves white show as a dot in the pictures, so a dot inside a frame means
// that the interior was not filled.
const std::map<pal::COLORREF, char> kLegend = {{kFill, 'F'}, {kBorder, 'B'}};

// Fixture for the tests that paint. ColorArithmetic at the end does without it, because it only
// computes values and needs no context.
class Primitives : public ::testing::Test {
protected:
    // Runs before each test body, so paltest::GuiApp() has been called before a context is painted
    // on. Qt needs its application object in place before text is drawn.
    void SetUp() override { paltest::GuiApp(); }
};

// The background colour is set to a value that no drawing uses, so a fill that changed it on the
// context and did not put it back would show.
TEST_F(Primitives, FillsRestoreTheBackgroundColour) {
    paltest::ImageDC dc(6, 4);
    dc.SetBkColor(RGB(1, 2, 3));
    DrawFillRect(&dc, RECT{1, 1, 4, 3}, kFill);
    EXPECT_EQ(dc.GetBkColor(), RGB(1, 2, 3));
    // Right and bottom are exclusive: RECT{1, 1, 4, 3} covers columns 1 to 3 and rows 1 to 2.
    EXPECT_EQ(Rows({
                  "......",
                  ".FFF..",
                  ".FFF..",
                  "......",
              }),
              Picture(dc.Image(), kLegend));
}

TEST_F(Primitives, BordersAndCorners) {
    struct Case {
        const char* name;
        int width, height;
        // The lambdas capture nothing, since the colours are constants of the namespace. Each one
        // receives the context that the loop at the end creates.
        std::function<void(pal::CDC*)> paint;
        std::string expected;
    };
    // Each case has a canvas just large enough for its shape, and the rows of the picture must
    // match its width and height. Where the canvas is larger than the rectangle, the outer dots
    // also show that nothing is painted outside it.
    const Case cases[] = {
        {"fill border, closed frame", 8, 7,
         [](pal::CDC* dc) {
             DrawFillBorder(dc, RECT{1, 1, 7, 6}, kFill, kBorder, 0);
         },
         Rows({
             "........",
             ".BBBBBB.",
             ".BFFFFB.",
             ".BFFFFB.",
             ".BFFFFB.",
             ".BBBBBB.",
             "........",
         })},
        {"fill border, cut corners", 8, 7,
         [](pal::CDC* dc) {
             // The last argument 1 leaves out only the four corner pixels. They keep the canvas
             // colour and get neither border nor fill.
             DrawFillBorder(dc, RECT{1, 1, 7, 6}, kFill, kBorder, 1);
         },
         Rows({
             "........",
             "..BBBB..",
             ".BFFFFB.",
             ".BFFFFB.",
             ".BFFFFB.",
             "..BBBB..",
             "........",
         })},
        {"round fill border", 7, 6,
         [](pal::CDC* dc) {
             // A round corner leaves three pixels untouched, here (0,0), (1,0) and (0,1), and puts
             // a border pixel on the diagonal at (1,1).
             DrawRoundFillBorder(dc, RECT{0, 0, 7, 6}, kFill, kBorder);
         },
         Rows({
             "..BBB..",
             ".BFFFB.",
             "BFFFFFB",
             "BFFFFFB",
             ".BFFFB.",
             "..BBB..",
         })},
        {"round fill border, style 1: one ring", 7, 6,
         [](pal::CDC* dc) {
             // Style 1 gives the same picture as DrawRoundFillBorder for the same rectangle.
             DrawRoundFillBorder2(dc, RECT{0, 0, 7, 6}, kFill, kBorder, 1);
         },
         Rows({
             "..BBB..",
             ".BFFFB.",
             "BFFFFFB",
             "BFFFFFB",
             ".BFFFB.",
             "..BBB..",
         })},
        {"round fill border, two rings", 9, 8,
         [](pal::CDC* dc) {
             // Style 0 adds a second ring, which is the same round shape one pixel further in: the
             // 7 by 6 picture above, placed at (1,1). Where the inner ring is rounded, the fill
             // shows between the rings, as at (2,1) and (1,2).
             DrawRoundFillBorder2(dc, RECT{0, 0, 9, 8}, kFill, kBorder, 0);
         },
         Rows({
             "..BBBBB..",
             ".BFBBBFB.",
             "BFBFFFBFB",
             "BBFFFFFBB",
             "BBFFFFFBB",
             "BFBFFFBFB",
             ".BFBBBFB.",
             "..BBBBB..",
         })},
        {"border, cut", 6, 5, [](pal::CDC* dc) { DrawBorder(dc, 0, 0, 6, 5, kBorder, 1); },
         Rows({
             ".BBBB.",
             "B....B",
             "B....B",
             "B....B",
             ".BBBB.",
         })},
        {"round border, not round", 6, 5, [](pal::CDC* dc) { DrawRoundBorder(dc, 0, 0, 6, 5, kBorder, 0); },
         Rows({
             "BBBBBB",
             "B....B",
             "B....B",
             "B....B",
             "BBBBBB",
         })},
        {"round border", 6, 5, [](pal::CDC* dc) { DrawRoundBorder(dc, 0, 0, 6, 5, kBorder, 1); },
         Rows({
             "..BB..",
             ".B..B.",
             "B....B",
             ".B..B.",
             "..BB..",
         })},
        {"style border, left corners round", 6, 5,
         [](pal::CDC* dc) { DrawStyleBorder(dc, 0, 0, 6, 5, kBorder, 5); },
         Rows({
             "..BBBB",
             ".B...B",
             "B....B",
             ".B...B",
             "..BBBB",
         })},
        {"fill style border, bottom-right round", 6, 5,
         [](pal::CDC* dc) {
             // Style 8 rounds the bottom-right corner alone, while style 5 in the case before
             // rounds both left ones. The fill must stay out of the cut corner, so (5,3), (4,4)
             // and (5,4) remain white.
             DrawFillStyleBorder(dc, RECT{0, 0, 6, 5}, kFill, kBorder, 8);
         },
         Rows({
             "BBBBBB",
             "BFFFFB",
             "BFFFFB",
             "BFFFB.",
             "BBBB..",
         })},
        {"line stops before its end", 6, 3, [](pal::CDC* dc) { DrawLine(dc, 0, 1, 4, 1, kBorder, 1); },
         Rows({
             "......",
             "BBBB..",
             "......",
         })},
    };
    // A new context for each case keeps the pictures independent. EXPECT_EQ lets the loop go on
    // after a mismatch, and the name tells which shape failed.
    for (const Case& c : cases) {
        paltest::ImageDC dc(c.width, c.height);
        c.paint(&dc);
        EXPECT_EQ(Picture(dc.Image(), kLegend), c.expected) << c.name;
    }
}

TEST_F(Primitives, ThreeDimensionalFrames) {
    // In the pictures a is the outer and b the inner top-left edge, c the outer and d the inner
    // bottom-right edge.
    constexpr pal::COLORREF a = RGB(200, 0, 0), b = RGB(150, 0, 0), c = RGB(0, 0, 100), d = RGB(0, 0, 50);
    // The border is X here instead of the B of kLegend, which keeps it apart from the b of the
    // inner edge.
    const std::map<pal::COLORREF, char> legend = {{kFill, 'F'}, {kBorder, 'X'}, {a, 'a'},
                                                  {b, 'b'},     {c, 'c'},       {d, 'd'}};
    {
        paltest::ImageDC dc(6, 5);
        // The last argument 2 draws both rings. The bottom and right colours own the corners they
        // share with the top and left ones: the top row ends in c, and the left column ends in c
        // too.
        Draw3dRect(&dc, RECT{0, 0, 6, 5}, kFill, a, b, c, d, 2);
        EXPECT_EQ(Rows({
                      "aaaaac",
                      "abbbdc",
                      "abFFdc",
                      "addddc",
                      "cccccc",
                  }),
                  Picture(dc.Image(), legend));
    }
    {
        paltest::ImageDC dc(6, 5);
        // With 1 only the outer ring in a and c is drawn, and the fill takes the place of b and d.
        Draw3dRect(&dc, RECT{0, 0, 6, 5}, kFill, a, b, c, d, 1);
        EXPECT_EQ(Rows({
                      "aaaaac",
                      "aFFFFc",
                      "aFFFFc",
                      "aFFFFc",
                      "cccccc",
                  }),
                  Picture(dc.Image(), legend));
    }
    {
        paltest::ImageDC dc(8, 7);
        // The last argument is not a ring count here: with 1 the frame has open corners and both
        // rings are still drawn. The inside equals the two-ring 6 by 5 picture, moved by one
        // pixel.
        Draw3dBorderRect(&dc, RECT{0, 0, 8, 7}, kBorder, kFill, a, b, c, d, 1);
        EXPECT_EQ(Rows({
                      ".XXXXXX.",
                      "XaaaaacX",
                      "XabbbdcX",
                      "XabFFdcX",
                      "XaddddcX",
                      "XccccccX",
                      ".XXXXXX.",
                  }),
                  Picture(dc.Image(), legend));
    }
    {
        paltest::ImageDC dc(8, 7);
        // The frame is round here, so its diagonal pixels replace the four corner pixels of the
        // outer ring, for example (1,1), which is a in the picture before.
        Draw3dRoundBtn(&dc, RECT{0, 0, 8, 7}, kBorder, kFill, a, b, c, d);
        EXPECT_EQ(Rows({
                      "..XXXX..",
                      ".XaaaaX.",
                      "XabbbdcX",
                      "XabFFdcX",
                      "XaddddcX",
                      ".XccccX.",
                      "..XXXX..",
                  }),
                  Picture(dc.Image(), legend));
    }
}

TEST_F(Primitives, GradientsPaintBothEnds) {
    {
        paltest::ImageDC dc(4, 14);
        // The height is 10, and row 1 + i has i tenths of the way to the second colour. Row 6 is
        // therefore halfway, (50, 100, 25). Eleven rows are painted, so callers must allow for one
        // row beyond the usual exclusive bottom.
        DrawVGradation(&dc, RECT{0, 1, 4, 11}, RGB(0, 0, 0), RGB(100, 200, 50));
        const QImage image = dc.Image();
        EXPECT_EQ(paltest::PixelAt(image, 0, 0), RGB(255, 255, 255));
        EXPECT_EQ(paltest::PixelAt(image, 0, 1), RGB(0, 0, 0));
        EXPECT_EQ(paltest::PixelAt(image, 3, 6), RGB(50, 100, 25));
        EXPECT_EQ(paltest::PixelAt(image, 2, 11), RGB(100, 200, 50));  // the row at the bottom coordinate
        EXPECT_EQ(paltest::PixelAt(image, 0, 12), RGB(255, 255, 255));
    }
    {
        // Height 0: two rows, both at the top; the second colour stays.
        paltest::ImageDC dc(3, 4);
        DrawVGradation(&dc, RECT{0, 1, 3, 1}, RGB(0, 0, 0), RGB(100, 0, 0));
        EXPECT_EQ(paltest::PixelAt(dc.Image(), 1, 1), RGB(100, 0, 0));
        EXPECT_EQ(paltest::PixelAt(dc.Image(), 1, 2), RGB(255, 255, 255));
        EXPECT_EQ(paltest::PixelAt(dc.Image(), 1, 0), RGB(255, 255, 255));
    }
    {
        paltest::ImageDC dc(6, 2);
        // The same rule across: width 4 paints columns 0 to 4. Column 1 has a quarter of the blue,
        // 200 / 4 = 50, and column 5 stays white.
        DrawHGradation(&dc, RECT{0, 0, 4, 2}, RGB(0, 0, 0), RGB(0, 0, 200));
        const QImage image = dc.Image();
        EXPECT_EQ(paltest::PixelAt(image, 0, 0), RGB(0, 0, 0));
        EXPECT_EQ(paltest::PixelAt(image, 1, 1), RGB(0, 0, 50));
        EXPECT_EQ(paltest::PixelAt(image, 4, 0), RGB(0, 0, 200));
        EXPECT_EQ(paltest::PixelAt(image, 5, 0), RGB(255, 255, 255));
    }
}

TEST_F(Primitives, Arrows) {
    struct Case {
        void (*paint)(pal::CDC*, RECT, pal::COLORREF);
        std::string expected;
    };
    const Case cases[] = {
        {DrawUpArrow, Rows({
                          "........",
                          "........",
                          "........",
                          "...BB...",
                          "..BBBB..",
                          ".BBBBBB.",
                          "BBBBBBBB",
                          "........",
                      })},
        {DrawDownArrow, Rows({
                            "........",
                            "........",
                            "BBBBBBBB",
                            ".BBBBBB.",
                            "..BBBB..",
                            "...BB...",
                            "........",
                            "........",
                        })},
        {DrawLeftArrow, Rows({
                            "......B.",
                            ".....BB.",
                            "....BBB.",
                            "...BBBB.",
                            "...BBBB.",
                            "....BBB.",
                            ".....BB.",
                            "......B.",
                        })},
        {DrawRightArrow, Rows({
                             "..B.....",
                             "..BB....",
                             "..BBB...",
                             "..BBBB..",
                             "..BBBB..",
                             "..BBB...",
                             "..BB....",
                             "..B.....",
                         })},
    };
    for (const Case& c : cases) {
        paltest::ImageDC dc(8, 8);
        c.paint(&dc, RECT{0, 0, 8, 8}, kBorder);
        EXPECT_EQ(Picture(dc.Image(), kLegend), c.expected);
    }
}

TEST_F(Primitives, SeparatorComboMarkAndText) {
    {
        paltest::ImageDC dc(5, 6);
        // The mark is two columns wide from the left edge, whatever the right edge is; here 9 lies
        // outside the canvas. The fill column ends one row early, because the last row is border
        // in both columns.
        DrawSeparate(&dc, RECT{2, 0, 9, 5}, kFill, kBorder);
        EXPECT_EQ(Rows({
                      "..FB.",
                      "..FB.",
                      "..FB.",
                      "..FB.",
                      "..BB.",
                      ".....",
                  }),
                  Picture(dc.Image(), kLegend));
        // There is nothing to compare after a null context; the call only has to return.
        DrawSeparate(nullptr, RECT{2, 0, 9, 5}, kFill, kBorder);
    }
    {
        paltest::ImageDC dc(12, 7);
        // With 0 as last argument nothing may be painted. The next call uses the same context, so
        // leftovers would also spoil its picture.
        DrawComboMark(&dc, RECT{0, 0, 12, 7}, kBorder, 0);
        EXPECT_TRUE(paltest::InkBounds(dc.Image(), RGB(255, 255, 255)).isEmpty());
        // Two strokes, each two pixels wide, move one column inwards per row, from columns 1 and 9
        // in row 1 until they coincide at columns 5 and 6 in row 5.
        DrawComboMark(&dc, RECT{0, 0, 12, 7}, kBorder, 1);
        EXPECT_EQ(Rows({
                      "............",
                      ".BB......BB.",
                      "..BB....BB..",
                      "...BB..BB...",
                      "....BBBB....",
                      ".....BB.....",
                      "............",
                  }),
                  Picture(dc.Image(), kLegend));
    }
    {
        // The blue canvas, red text and green background keep the three apart: whatever is not
        // blue counts as ink.
        paltest::ImageDC dc(80, 20, RGB(0, 0, 255));
        dc.SetTextColor(RGB(1, 1, 1));
        dc.SetBkColor(RGB(2, 2, 2));
        // Opaque mode is set on purpose: if DrawTextA did not switch to transparent itself, green
        // would appear behind the letters. The colours, the mode and font 6 all differ from what
        // the call is given or needs, so a missing restore is noticed below.
        const int mode = dc.SetBkMode(pal::OPAQUE);
        const pal::HGDIOBJ font = dc.SelectObject(zelGetFont(6));
        DrawTextA(&dc, "Quill", RECT{0, 0, 80, 20}, RGB(255, 0, 0), RGB(0, 255, 0), zelGetCFont(4),
                  pal::DT_SINGLELINE | pal::DT_VCENTER | pal::DT_CENTER);
        const QImage image = dc.Image();
        const QRect ink = paltest::InkBounds(image, RGB(0, 0, 255));
        EXPECT_FALSE(ink.isEmpty());
        EXPECT_GT(ink.left(), 10);  // centred
        // Transparent: no pixel of the background colour given.
        bool any_background = false;
        // Smoothed letter edges cannot raise a false alarm, since a blend of red and blue has no
        // green in it.
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 80; ++x)
                any_background |= paltest::PixelAt(image, x, y) == RGB(0, 255, 0);
        }
        EXPECT_FALSE(any_background);
        EXPECT_EQ(dc.GetTextColor(), RGB(1, 1, 1));
        EXPECT_EQ(dc.GetBkColor(), RGB(2, 2, 2));
        EXPECT_EQ(dc.GetBkMode(), pal::OPAQUE);
        EXPECT_EQ(dc.GetCurrentFont()->GetSafeHandle(), zelGetFont(6));
        // Puts back the mode and font that the context had at the start, so that font 6 is no
        // longer selected when the context goes away.
        dc.SetBkMode(mode);
        dc.SelectObject(font);
        // Without a font or a context nothing is drawn.
        paltest::ImageDC blank(40, 20);
        DrawTextA(&blank, "Quill", RECT{0, 0, 40, 20}, RGB(255, 0, 0), RGB(0, 255, 0), nullptr, 0);
        EXPECT_TRUE(paltest::InkBounds(blank.Image(), RGB(255, 255, 255)).isEmpty());
        // As with the separator, a null context only has to be survived; no picture exists to
        // check.
        DrawTextA(nullptr, "Quill", RECT{0, 0, 40, 20}, RGB(255, 0, 0), RGB(0, 255, 0), zelGetCFont(4), 0);
    }
}

TEST(ColorArithmetic, Channels) {
    // The plain mean of the channels, rounded down: 61 / 3 = 20.
    EXPECT_EQ(GrayColor(RGB(10, 20, 31)), RGB(20, 20, 20));
    EXPECT_EQ(DarkenColorXP(RGB(100, 200, 0)), RGB(70, 140, 39));  // (0 + 55) * 7 / 10 rounds up
    // Only blue gets the extra 55, and the sum is not limited before scaling: (255 + 55) * 7 / 10
    // = 217, while red and green give 178.5, rounded up to 179.
    EXPECT_EQ(DarkenColorXP(RGB(255, 255, 255)), RGB(179, 179, 217));
    // The first argument counts in 255ths: 51 takes away a fifth, so 100 becomes 80. Zero changes
    // nothing.
    EXPECT_EQ(DarkenColor(51, RGB(255, 100, 0)), RGB(204, 80, 0));
    EXPECT_EQ(DarkenColor(0, RGB(1, 2, 3)), RGB(1, 2, 3));
    // Lightening moves each channel towards 255 by the same kind of fraction: 100 + 155 * 51 / 255
    // = 131. A full 255 gives white for whatever colour.
    EXPECT_EQ(LightenColor(51, RGB(0, 100, 255)), RGB(51, 131, 255));
    EXPECT_EQ(LightenColor(255, RGB(0, 100, 200)), RGB(255, 255, 255));
    // The first colour weighs about 86 percent: 200 * 0.86 + 50 * 0.14 = 179. Exchanging the
    // arguments gives another result.
    EXPECT_EQ(MixedColor(RGB(100, 0, 200), RGB(0, 100, 50)), RGB(86, 14, 179));
    // Despite the name this is no even mix: the weights are 7 to 3, so blue is 140 + 15 = 155.
    EXPECT_EQ(MidColor(RGB(100, 0, 200), RGB(0, 100, 50)), RGB(70, 30, 155));
}

}  // namespace
