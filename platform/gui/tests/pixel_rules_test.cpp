// The pixels of small cases drawn by the platform's raster rules, as maps: one character per
// pixel, one string per row.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "colours.h"
#include "pal/dc.h"
#include "paltest/guitest.h"

namespace {

using pal::COLORREF;
using pal::RGB;
using paltest::ImageDC;
using Map = std::vector<std::string>;

using paltest::kBlue;
using paltest::kRed;
using paltest::kWhite;
// SysPicture looks for this colour before the system colours, so a pixel the drawing left alone
// reads 'm'. The maps rely on it differing from the system colours they name; otherwise untouched
// ground and a drawn edge would look the same.
constexpr COLORREF kBack = RGB(255, 0, 255);  // the background of edge and control maps

class PixelRulesTest : public testing::Test {
protected:
    // gtest calls SetUp before each test body, so paltest::GuiApp() has run before a test creates
    // its first ImageDC.
    void SetUp() override { paltest::GuiApp(); }
};

// '.' white, 'R' red, 'B' blue, 'K' black, 'C' cyan (white XOR red), '?' anything else.
Map Picture(const ImageDC& dc, int w, int h) {
    // Rows are gathered from the top and characters from the left, so a pixel is map[y][x], the
    // reverse of the (x, y) order of dc.Pixel.
    Map map;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            const COLORREF c = dc.Pixel(x, y);
            // 'C' is what one pass of the red XOR pen leaves on white: (255, 255, 255) XOR (255,
            // 0, 0) is (0, 255, 255). A second pass over the same pixel would restore white and
            // show as '.', which is how the XOR cases reveal a pixel drawn twice.
            row += c == kWhite             ? '.'
                   : c == kRed             ? 'R'
                   : c == kBlue            ? 'B'
                   : c == RGB(0, 0, 0)     ? 'K'
                   : c == RGB(0, 255, 255) ? 'C'
                                           : '?';
        }
        map.push_back(row);
    }
    return map;
}

// The system colours of edges and controls: 'W' highlight (and window), 'F' face (and 3-D
// light), 'S' shadow, 'D' dark shadow, 'K' black, 'm' the background.
Map SysPicture(const ImageDC& dc, int w, int h) {
    Map map;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            const COLORREF c = dc.Pixel(x, y);
            char ch = '?';
            // The first match wins, so colours that share a value take the earlier letter.
            // COLOR_WINDOW and COLOR_3DLIGHT are not tested for: they read 'W' and 'F' as long as
            // they equal the highlight and the face, and a palette that separated them could turn
            // those pixels into '?'.
            if (c == kBack)
                ch = 'm';
            else if (c == pal::GetSysColor(pal::COLOR_BTNHIGHLIGHT))
                ch = 'W';
            else if (c == pal::GetSysColor(pal::COLOR_BTNFACE))
                ch = 'F';
            else if (c == pal::GetSysColor(pal::COLOR_BTNSHADOW))
                ch = 'S';
            else if (c == pal::GetSysColor(pal::COLOR_3DDKSHADOW))
                ch = 'D';
            else if (c == RGB(0, 0, 0))
                ch = 'K';
            row += ch;
        }
        map.push_back(row);
    }
    return map;
}

// The maps are compared as one string, so a failure prints both pictures as blocks. The leading
// newline puts the first row on a line of its own, level with the others.
std::string Show(const Map& map) {
    std::string s = "\n";
    for (const std::string& row : map)
        s += row + "\n";
    return s;
}

// A case: what to draw on a white w x h picture and the map expected.
struct Case {
    // Printed when the maps differ; it is what tells apart the cases that share one loop.
    const char* name;
    std::function<void(ImageDC&)> draw;
    // It also sets the size of the picture: the width comes from the first row and the height from
    // the number of rows. There must be at least one row, and all rows need the same length.
    Map expected;
};

// Draws each case on a fresh picture, so no pen, clip or pixel carries over from one case to the
// next. The flag switches the ground and the map reader together, because Picture does not know
// kBack and would show it as '?'. A mismatch is reported without stopping the remaining cases.
void Check(const std::vector<Case>& cases, bool sys_colours = false) {
    for (const Case& c : cases) {
        // front() needs a first row, so an empty expected map must not be passed.
        const int h = static_cast<int>(c.expected.size()), w = static_cast<int>(c.expected.front().size());
        ImageDC dc(w, h, sys_colours ? kBack : kWhite);
        c.draw(dc);
        const Map got = sys_colours ? SysPicture(dc, w, h) : Picture(dc, w, h);
        EXPECT_EQ(Show(got), Show(c.expected)) << c.name;
    }
}

// Returns the drawing rather than doing it, since the picture does not exist until Check creates
// it. The arguments are captured by value and so outlive this call; the pen is created when the
// drawing runs.
std::function<void(ImageDC&)> Line(pal::POINT from, pal::POINT to, int width = 1, int style = pal::PS_SOLID) {
    return [=](ImageDC& dc) {
        pal::CPen pen(style, width, kRed);
        dc.SelectObject(&pen);
        dc.MoveTo(from);
        dc.LineTo(to);
    };
}

// In "right, down" the line is at y = 0.25, 0.5 and 0.75 for x = 1, 2 and 3; the tie at x = 2 goes
// to row 0 and x = 3 rounds to row 1. Drawn backwards, the pixels between the ends are the same,
// but now (4, 1) is drawn and (0, 0) is left out. "steep, long" has no ties: x is y / 3, so rows 1
// and 2 round to columns 0 and 1.
TEST_F(PixelRulesTest, OnePixelLinesTakeTheUpperOrLeftPixelAtATieWhateverTheirDirection) {
    // Exact ties at x = 2 (rows 0.5) and y = 2 (columns 0.5); the last pixel stays undrawn.
    Check({
        {"right, down", Line({0, 0}, {4, 1}), {"RRR..", "...R."}},
        {"left, up", Line({4, 1}, {0, 0}), {".RR..", "...RR"}},
        {"right, up", Line({0, 1}, {4, 0}), {"..RR.", "RR..."}},
        {"left, down", Line({4, 0}, {0, 1}), {"..RRR", ".R..."}},
        {"down, right", Line({0, 0}, {1, 4}), {"R.", "R.", "R.", ".R", ".."}},
        {"up, left", Line({1, 4}, {0, 0}), {"..", "R.", "R.", ".R", ".R"}},
        {"down, left", Line({1, 0}, {0, 4}), {".R", ".R", "R.", "R.", ".."}},
        {"up, right", Line({0, 4}, {1, 0}), {"..", ".R", "R.", "R.", "R."}},
        {"steep, long", Line({0, 0}, {2, 6}), {"R..", "R..", ".R.", ".R.", ".R.", "..R", "..."}},
    });
}

// Unlike a one-pixel line, a wide one includes its end point. With width 2 the dot takes x-1 and
// x, so the line from x = 2 to 6 covers columns 1 to 6. With width 3 the dot is a plus, so the
// middle row covers 1 to 7 and the outer rows 2 to 6. The zero-length line of width 1 stays blank
// because its single pixel is also its last.
TEST_F(PixelRulesTest, WidePensCoverTheirBandAroundTheLineWithRoundEnds) {
    Check({
        // Even width: rows y-1 and y; the ends take the pen's 2 x 2 dot.
        {"width 2",
         Line({2, 3}, {6, 3}, 2),
         {".........", ".........", ".RRRRRR..", ".RRRRRR..", "........."}},
        // Odd width centres on the line; the ends are round.
        {"width 3",
         Line({2, 3}, {6, 3}, 3),
         {".........", ".........", "..RRRRR..", ".RRRRRRR.", "..RRRRR..", "........."}},
        {"vertical, width 2",
         Line({2, 1}, {2, 4}, 2),
         {".RR..", ".RR..", ".RR..", ".RR..", ".RR..", "....."}},
        // A zero-length line draws the pen's dot.
        {"dot of 3", Line({2, 2}, {2, 2}, 3), {".....", "..R..", ".RRR.", "..R..", "....."}},
        {"dot of 4", Line({2, 2}, {2, 2}, 4), {".RR..", "RRRR.", "RRRR.", ".RR..", "....."}},
        {"dot of 1 draws nothing", Line({2, 2}, {2, 2}, 1), {"...", "...", "..."}},
        // Slanted, the pen's square goes across: at 45 degrees a width of 3 covers 6 pixels in
        // each row (its height plus what the line climbs across its width), not the 4 or 5 of
        // a band measured square to the line.
        {"45 degrees, width 3",
         Line({2, 2}, {9, 9}, 3),
         {"............", "..RR........", ".RRRR.......", "RRRRRR......", ".RRRRRR.....", "..RRRRRR....",
          "...RRRRRR...", "....RRRRRR..", ".....RRRRRR.", "......RRRRR.", ".......RRR..", "............"}},
        {"rising, width 2",
         Line({2, 7}, {7, 2}, 2),
         {"..........", "......RR..", ".....RRR..", "....RRRR..", "...RRRR...", "..RRRR....", ".RRRR.....",
          ".RRR......", "..R.......", ".........."}},
        {"steep, width 3",
         Line({3, 1}, {5, 10}, 3),
         {"...R.....", "..RRR....", "..RRRR...", "..RRRR...", "..RRRR...", "...RRR...", "...RRR...",
          "...RRRR..", "...RRRR..", "...RRRR..", "....RRR..", ".....R..."}},
        // Steep segments and sharp joins of a width-2 polyline: every pixel once, no gaps.
        {"steep polyline of width 2 under XOR",
         [](ImageDC& dc) {
             pal::CPen pen(pal::PS_SOLID, 2, kRed);
             dc.SelectObject(&pen);
             dc.SetROP2(pal::R2_XORPEN);
             // The 2 x 2 dot can be read off at the corners: the peak (4, 1) fills columns 3 and 4
             // of rows 0 and 1, and the end (10, 2) fills columns 9 and 10 of rows 1 and 2.
             const pal::POINT pts[] = {{1, 9}, {4, 1}, {7, 9}, {10, 2}};
             dc.Polyline(pts, 4);
         },
         {"...CC.......", "...CC....CC.", "..CCCC...CC.", "..CCCC..CCC.", ".CCCCC..CCC.", ".CCCCCCCCC..",
          ".CC.CCCCCC..", "CCC..CCCC...", "CCC..CCCC...", "CC....CC....", "............", "............"}},
        // A polyline is one figure: where its segments and joins overlap each pixel is drawn
        // once, so an inverting pen leaves no holes; the join's outer corner is round.
        {"joined segments under XOR",
         [](ImageDC& dc) {
             pal::CPen pen(pal::PS_SOLID, 3, kRed);
             dc.SelectObject(&pen);
             dc.SetROP2(pal::R2_XORPEN);
             // At the corner (5, 2) row 1 stops at column 5 while row 2 reaches column 6, so pixel
             // (6, 1) stays white. Drawing the two segments as separate lines would XOR the pixels
             // around the corner twice and turn them white again.
             const pal::POINT pts[] = {{1, 2}, {5, 2}, {5, 6}};
             dc.Polyline(pts, 3);
         },
         {"........", ".CCCCC..", "CCCCCCC.", ".CCCCCC.", "....CCC.", "....CCC.", "....CCC.", ".....C.."}},
    });
}

// Wraps a drawing call so that it runs with a red pen and a blue brush or none, which lets a map
// tell outline from fill. The wrapper is copied into the result, but a drawing that captures its
// points by reference still needs them alive until Check has run it.
std::function<void(ImageDC&)> Shape(int pen_style, int pen_width, bool brush,
                                    const std::function<void(ImageDC&)>& draw) {
    return [=](ImageDC& dc) {
        pal::CPen pen(pen_style, pen_width, kRed);
        pal::CBrush fill(kBlue);
        dc.SelectObject(&pen);
        // The stock null brush leaves the inside unpainted, so '.' within an outline is the
        // original ground.
        if (brush)
            dc.SelectObject(&fill);
        else
            dc.SelectStockObject(pal::NULL_BRUSH);
        draw(dc);
    };
}

// The box excludes its right and bottom coordinates, so (2, 2, 8, 7) has its edge pixels in
// columns 2 and 7 and rows 2 and 6. A centred pen of width 2 adds the pixel before each: columns
// 1, 2 and 6, 7. The inside frame moves inwards instead, to columns 2, 3 and 6, 7 and rows 2, 3
// and 5, 6, which leaves two blue pixels in row 4.
TEST_F(PixelRulesTest, RectanglesWithWidePensAndInsideFrame) {
    Check({
        {"width 2 centres on the box's edge pixels",
         Shape(pal::PS_SOLID, 2, false, [](ImageDC& dc) { dc.Rectangle(2, 2, 8, 7); }),
         {"..........", ".RRRRRRR..", ".RRRRRRR..", ".RR...RR..", ".RR...RR..", ".RRRRRRR..", ".RRRRRRR..",
          ".........."}},
        {"inside frame keeps the pen in the box",
         Shape(pal::PS_INSIDEFRAME, 2, true, [](ImageDC& dc) { dc.Rectangle(2, 2, 8, 7); }),
         {"..........", "..........", "..RRRRRR..", "..RRRRRR..", "..RRBBRR..", "..RRRRRR..", "..RRRRRR..",
          ".........."}},
        {"one-pixel pen and brush",
         Shape(pal::PS_SOLID, 1, true, [](ImageDC& dc) { dc.Rectangle(1, 1, 5, 4); }),
         {"......", ".RRRR.", ".RBBR.", ".RRRR.", "......"}},
    });
}

// The slanted side runs along x + y = 8. Without a pen the brush takes the pixels with x + y below
// 8, so row 1 ends at column 6 and row 7 is empty. With the pen the pixels on the line are red,
// and row 1 reaches column 7.
TEST_F(PixelRulesTest, PolygonFillStaysInsideTheOutline) {
    const pal::POINT triangle[] = {{1, 1}, {7, 1}, {1, 7}};
    Check({
        {"triangle with pen and brush",
         Shape(pal::PS_SOLID, 1, true, [&](ImageDC& dc) { dc.Polygon(triangle, 3); }),
         {".........", ".RRRRRRR.", ".RBBBBR..", ".RBBBR...", ".RBBR....", ".RBR.....", ".RR......",
          ".R.......", "........."}},
        {"triangle without a pen: right and bottom edges stay out",
         Shape(pal::PS_NULL, 1, true, [&](ImageDC& dc) { dc.Polygon(triangle, 3); }),
         {".........", ".BBBBBB..", ".BBBBB...", ".BBBB....", ".BBB.....", ".BB......", ".B.......",
          ".........", "........."}},
    });
}

TEST_F(PixelRulesTest, PolygonFillsMatchThePolygonRegionUnderBothFillModes) {
    // A star whose middle is a hole under ALTERNATE and filled under WINDING, and a concave
    // shape: the brush covers exactly the region's pixels.
    const std::vector<std::vector<pal::POINT>> shapes = {
        {{8, 0}, {13, 15}, {0, 5}, {16, 5}, {3, 15}},
        {{1, 1}, {14, 2}, {6, 6}, {13, 13}, {2, 11}},
    };
    for (const auto& pts : shapes) {
        for (int mode : {pal::ALTERNATE, pal::WINDING}) {
            // No ground colour is passed here; the check of the star's centre relies on the
            // picture then starting white.
            ImageDC drawn(18, 17), filled(18, 17);
            pal::CBrush brush(kBlue);
            // A pen would also paint the right and bottom edge pixels, which the region does not
            // contain, and the two pictures could not match.
            drawn.SelectStockObject(pal::NULL_PEN);
            drawn.SelectObject(&brush);
            drawn.SetPolyFillMode(mode);
            drawn.Polygon(pts.data(), static_cast<int>(pts.size()));
            pal::CRgn rgn;
            // The fill mode is handed over again because the region is built apart from any DC and
            // cannot pick up the mode set on drawn. ASSERT ends the test here, as filling from a
            // region that was not created would prove nothing.
            ASSERT_TRUE(rgn.CreatePolygonRgn(pts.data(), static_cast<int>(pts.size()), mode));
            filled.FillRgn(&rgn, &brush);
            EXPECT_EQ(Show(Picture(drawn, 18, 17)), Show(Picture(filled, 18, 17))) << "mode " << mode;
            // Both shapes have five points, so it is the first x, 8 against 1, that picks out the
            // star. Its outline winds twice around the middle: an even count, which ALTERNATE
            // leaves empty, but not zero, so WINDING fills it.
            if (pts.size() == 5 && pts[0].x == 8) {
                // The star's centre: a hole only under ALTERNATE.
                EXPECT_EQ(drawn.Pixel(8, 8), mode == pal::ALTERNATE ? kWhite : kBlue);
            }
        }
    }
}

// The pen follows the last pixels inside the box, so a box of 0 to 5 touches columns 0 to 4. For
// width 3 the ellipse (1, 1, 12, 12) has its outline in columns 1 to 11, and one more pixel on
// either side gives the 13 columns of the map; the rounded box (1, 1, 13, 11) becomes 14 x 12 in
// the same way.
TEST_F(PixelRulesTest, EllipsesAndRoundRectanglesAreSymmetricAndRound) {
    Check({
        {"5 x 5 with pen and brush",
         Shape(pal::PS_SOLID, 1, true, [](ImageDC& dc) { dc.Ellipse(0, 0, 5, 5); }),
         {".RRR.", "RBBBR", "RBBBR", "RBBBR", ".RRR."}},
        {"4 x 4 is round, not square",
         Shape(pal::PS_SOLID, 1, false, [](ImageDC& dc) { dc.Ellipse(0, 0, 4, 4); }),
         {".RR.", "R..R", "R..R", ".RR."}},
        {"wide and flat",
         Shape(pal::PS_SOLID, 1, false, [](ImageDC& dc) { dc.Ellipse(0, 0, 10, 2); }),
         {"RRRRRRRRRR", "RRRRRRRRRR"}},
        {"9 x 9 circle",
         Shape(pal::PS_SOLID, 1, false, [](ImageDC& dc) { dc.Ellipse(0, 0, 9, 9); }),
         {"...RRR...", ".RR...RR.", ".R.....R.", "R.......R", "R.......R", "R.......R", ".R.....R.",
          ".RR...RR.", "...RRR..."}},
        // Without a pen the brush covers the ellipse of the box one pixel smaller.
        {"null pen",
         Shape(pal::PS_NULL, 1, true, [](ImageDC& dc) { dc.Ellipse(0, 0, 5, 5); }),
         {".BB..", "BBBB.", "BBBB.", ".BB..", "....."}},
        {"inside frame, width 2",
         Shape(pal::PS_INSIDEFRAME, 2, true, [](ImageDC& dc) { dc.Ellipse(0, 0, 6, 6); }),
         {".RRRR.", "RRRRRR", "RRBBRR", "RRBBRR", "RRRRRR", ".RRRR."}},
        {"round rectangle",
         Shape(pal::PS_SOLID, 1, true, [](ImageDC& dc) { dc.RoundRect(0, 0, 8, 6, 4, 4); }),
         {".RRRRRR.", "RBBBBBBR", "RBBBBBBR", "RBBBBBBR", "RBBBBBBR", ".RRRRRR."}},
        // A wide pen covers its square at every pixel of the outline: width 3 is 3 pixels across
        // the straight parts and as thick across the curves, the same on every side.
        {"ellipse, width 3",
         Shape(pal::PS_SOLID, 3, true, [](ImageDC& dc) { dc.Ellipse(1, 1, 12, 12); }),
         {"...RRRRRRR...", "..RRRRRRRRR..", ".RRRRRRRRRRR.", "RRRRRBBBRRRRR", "RRRRBBBBBRRRR",
          "RRRBBBBBBBRRR", "RRRBBBBBBBRRR", "RRRBBBBBBBRRR", "RRRRBBBBBRRRR", "RRRRRBBBRRRRR",
          ".RRRRRRRRRRR.", "..RRRRRRRRR..", "...RRRRRRR..."}},
        {"round rectangle, width 3",
         Shape(pal::PS_SOLID, 3, true, [](ImageDC& dc) { dc.RoundRect(1, 1, 13, 11, 6, 6); }),
         {".RRRRRRRRRRRR.", "RRRRRRRRRRRRRR", "RRRRRRRRRRRRRR", "RRRBBBBBBBBRRR", "RRRBBBBBBBBRRR",
          "RRRBBBBBBBBRRR", "RRRBBBBBBBBRRR", "RRRBBBBBBBBRRR", "RRRBBBBBBBBRRR", "RRRRRRRRRRRRRR",
          "RRRRRRRRRRRRRR", ".RRRRRRRRRRRR."}},
        {"round rectangle, inside frame, width 2",
         Shape(pal::PS_INSIDEFRAME, 2, false, [](ImageDC& dc) { dc.RoundRect(0, 0, 8, 6, 4, 4); }),
         {".RRRRRR.", "RRRRRRRR", "RR....RR", "RR....RR", "RRRRRRRR", ".RRRRRR."}},
    });
}

// The last two points of each call give directions and need not lie on the outline: (9, 4) is one
// column outside the box, and the arc begins where that direction meets the curve, at (8, 4). The
// three calls differ in how they close: Pie by two radii, Chord by one straight line, Arc not at
// all.
TEST_F(PixelRulesTest, ArcsPiesAndChordsFollowTheArcDirection) {
    // The quarter from the radial to the right (0 degrees) to the one upwards (90 degrees).
    Check({
        {"pie",
         Shape(pal::PS_SOLID, 1, true, [](ImageDC& dc) { dc.Pie(0, 0, 9, 9, 9, 4, 4, 0); }),
         {"....RR...", "....RBRR.", "....RBBR.", "....RBBBR", "....RRRRR", "........."}},
        {"arc",
         Shape(pal::PS_SOLID, 1, false, [](ImageDC& dc) { dc.Arc(0, 0, 9, 9, 9, 4, 4, 0); }),
         {"....RR...", "......RR.", ".......R.", "........R", "........R", "........."}},
        // The upper half, closed by the line back from the left end to the right one.
        {"chord",
         Shape(pal::PS_SOLID, 1, true, [](ImageDC& dc) { dc.Chord(0, 0, 9, 9, 9, 4, 0, 4); }),
         {"...RRR...", ".RRBBBRR.", ".RBBBBBR.", "RBBBBBBBR", "RRRRRRRRR", "........."}},
    });
    // Clockwise the same radials bound the other three quarters.
    ImageDC dc(9, 9);
    pal::CPen pen(pal::PS_SOLID, 1, kRed);
    dc.SelectObject(&pen);
    // The setter answers the previous direction, so this line also checks that a new DC starts
    // counterclockwise, which the cases above depend on.
    EXPECT_EQ(dc.SetArcDirection(pal::AD_CLOCKWISE), pal::AD_COUNTERCLOCKWISE);
    EXPECT_EQ(dc.GetArcDirection(), pal::AD_CLOCKWISE);
    // 7 is no direction: the call answers 0 and leaves the setting as it was, which the clockwise
    // arc drawn next confirms.
    EXPECT_EQ(dc.SetArcDirection(7), 0);
    dc.Arc(0, 0, 9, 9, 9, 4, 4, 0);
    // The left and bottom pixels can be reached only by the clockwise sweep. (7, 1) lies in the
    // upper right quarter, is red in the "arc" map above, and must now stay white.
    EXPECT_EQ(dc.Pixel(0, 4), kRed);
    EXPECT_EQ(dc.Pixel(4, 8), kRed);
    EXPECT_EQ(dc.Pixel(7, 1), kWhite);
    EXPECT_EQ(dc.Pixel(8, 4), kRed);  // both ends belong to the arc
}

TEST_F(PixelRulesTest, BezierCurvesDrawLikeLines) {
    // All four points lie in row 2, so the curve is a straight line whose pixels can be told in
    // advance: columns 1 to 7, with the end (8, 2) left out.
    const pal::POINT straight[] = {{1, 2}, {3, 2}, {5, 2}, {8, 2}};
    Check({
        {"a straight curve is a line without its last pixel",
         Shape(pal::PS_SOLID, 1, false, [&](ImageDC& dc) { dc.PolyBezier(straight, 4); }),
         {".........", ".........", ".RRRRRRR.", "........."}},
        {"PolyBezierTo starts at the current position",
         Shape(pal::PS_SOLID, 1, false,
               [&](ImageDC& dc) {
                   dc.MoveTo(0, 1);
                   // Here (1, 2) and (3, 2) are control points and (5, 2) is the end. The curve
                   // leaves (0, 1), drops to row 2 at once and stops before column 5.
                   dc.PolyBezierTo(straight, 3);
               }),
         {".........", "R........", ".RRRR....", "........."}},
    });
    ImageDC dc(10, 10);
    // PolyBezier needs a start and three points for each curve, so 4 or 7 but not 3. PolyBezierTo
    // takes its start from the current position and needs a multiple of three, so 4 is refused.
    EXPECT_FALSE(dc.PolyBezier(straight, 3));  // not one start and whole curves
    EXPECT_FALSE(dc.PolyBezierTo(straight, 4));
    const pal::POINT curve[] = {{3, 4}, {5, 9}, {7, 0}};
    dc.MoveTo(0, 0);
    EXPECT_TRUE(dc.PolyBezierTo(curve, 3));
    EXPECT_EQ(dc.GetCurrentPosition(), pal::CPoint(7, 0));
    // No pen was selected, so this is the DC's own black pen, and the start pixel belongs to the
    // curve.
    EXPECT_EQ(dc.Pixel(0, 0), RGB(0, 0, 0));
}

// A negative extent counts back from the start pixel and includes it: PatBlt from (5, 2) by -3, -2
// covers columns 5, 4, 3 and rows 2, 1. Swapping the sides of an ordinary rectangle would give
// columns 2 to 4 instead. The InvertRect case is turned in x alone: columns 4, 3, 2 and rows 0, 1.
TEST_F(PixelRulesTest, BlocksKeepTheStartPixelOfANegativeExtentAndSkipSourceOutsideTheBitmap) {
    Check({
        {"PatBlt backwards",
         [](ImageDC& dc) { dc.PatBlt(5, 2, -3, -2, pal::BLACKNESS); },
         {".......", "...KKK.", "...KKK.", "......."}},
        {"FillRect of a turned rectangle",
         [](ImageDC& dc) {
             pal::CBrush brush(kBlue);
             const pal::RECT rc{5, 3, 2, 1};
             dc.FillRect(&rc, &brush);
         },
         {".......", ".......", "...BBB.", "...BBB.", "......."}},
        {"InvertRect backwards",
         [](ImageDC& dc) {
             const pal::RECT rc{4, 0, 1, 2};
             dc.InvertRect(&rc);
         },
         {"..KKK..", "..KKK..", "......."}},
        {"BitBlt from partly outside the source",
         [](ImageDC& dc) {
             pal::CDC mem;
             mem.CreateCompatibleDC(&dc);
             pal::CBitmap bitmap;
             bitmap.CreateCompatibleBitmap(&dc, 4, 3);
             pal::CBitmap* old = mem.SelectObject(&bitmap);
             mem.FillSolidRect(0, 0, 4, 3, kRed);
             // Target pixel (x, y) reads source pixel (x - 3, y - 2). In the target's columns 1 to
             // 4 and rows 1 to 4, the 4 x 3 source is hit from column 3 and row 2 on; the pixels
             // before that have no source and keep the white ground.
             dc.BitBlt(1, 1, 4, 4, &mem, -2, -1, pal::SRCCOPY);
             // The bitmap is declared after mem and so destroyed before it; it must be selected
             // out first, as a bitmap should not be deleted while a DC holds it.
             mem.SelectObject(old);
         },
         {".......", ".......", "...RR..", "...RR..", "...RR..", "......."}},
    });
}

TEST_F(PixelRulesTest, SetPixelAndGetPixelAnswerInvalidOutsideTheBitmapOrTheClip) {
    ImageDC dc(6, 6);
    // The right side is excluded, so column 2 is the last one that can be drawn and read.
    dc.IntersectClipRect(0, 0, 3, 6);
    EXPECT_EQ(dc.SetPixel(2, 2, kRed), kRed);
    EXPECT_EQ(dc.SetPixel(4, 2, kRed), pal::CLR_INVALID);  // clipped
    EXPECT_EQ(dc.SetPixel(-1, 0, kRed), pal::CLR_INVALID);
    EXPECT_EQ(dc.GetPixel(4, 2), pal::CLR_INVALID);
    EXPECT_EQ(dc.GetPixel(0, 6), pal::CLR_INVALID);
    // Pixel reads the image whatever the clip, so it can show that the refused SetPixel changed
    // nothing where GetPixel answers only CLR_INVALID.
    EXPECT_EQ(dc.Pixel(4, 2), kWhite);
}

// The 5 x 5 region gives the same map as the 5 x 5 ellipse drawn with a null pen above: both cover
// the ellipse of a 4 x 4 box. The 3 x 3 box shrinks to 2 x 2, which has no corners to cut, so it
// is a plain rectangle and answers SIMPLEREGION.
TEST_F(PixelRulesTest, RoundRegionsLeaveOutTheRightColumnAndBottomRow) {
    struct RegionCase {
        const char* name;
        std::function<bool(pal::CRgn&)> make;
        int kind;
        // Excludes its right and bottom sides, so {0, 0, 4, 4} means columns and rows 0 to 3.
        pal::CRect box;
        Map expected;  // 'B' in the region
    };
    const RegionCase cases[] = {
        {"3 x 3 ellipse is 2 x 2",
         [](pal::CRgn& r) { return r.CreateEllipticRgn(0, 0, 3, 3); },
         pal::SIMPLEREGION,
         {0, 0, 2, 2},
         {"BB..", "BB..", "....", "...."}},
        {"5 x 5 ellipse",
         [](pal::CRgn& r) { return r.CreateEllipticRgn(0, 0, 5, 5); },
         pal::COMPLEXREGION,
         {0, 0, 4, 4},
         {".BB..", "BBBB.", "BBBB.", ".BB..", "....."}},
        {"round rectangle",
         [](pal::CRgn& r) { return r.CreateRoundRectRgn(0, 0, 9, 7, 4, 4); },
         pal::COMPLEXREGION,
         {0, 0, 8, 6},
         {".BBBBBB..", "BBBBBBBB.", "BBBBBBBB.", "BBBBBBBB.", "BBBBBBBB.", ".BBBBBB..", "........."}},
        {"turned box",
         [](pal::CRgn& r) { return r.CreateEllipticRgn(3, 3, 0, 0); },
         pal::SIMPLEREGION,
         {0, 0, 2, 2},
         {"BB..", "BB..", "....", "...."}},
    };
    for (const RegionCase& c : cases) {
        pal::CRgn rgn;
        ASSERT_TRUE(c.make(rgn)) << c.name;
        pal::RECT box{};
        EXPECT_EQ(rgn.GetRgnBox(&box), c.kind) << c.name;
        EXPECT_EQ(pal::CRect(box), c.box) << c.name;
        const int h = static_cast<int>(c.expected.size()), w = static_cast<int>(c.expected.front().size());
        ImageDC dc(w, h);
        pal::CBrush brush(kBlue);
        // FillRgn is given its brush and draws no outline, so the blue pixels are the region
        // itself.
        dc.FillRgn(&rgn, &brush);
        EXPECT_EQ(Show(Picture(dc, w, h)), Show(c.expected)) << c.name;
    }
}

TEST_F(PixelRulesTest, CombinedRegionsAnswerTheirKind) {
    struct KindCase {
        pal::CRect a, b;
        int mode;
        int kind;
    };
    // The kind follows from the resulting area, not from the operation. Sides are excluded on the
    // right and bottom, so {0, 0, 5, 5} and {5, 0, 10, 5} touch without overlapping and join into
    // one 10 x 5 rectangle. Taking {0, 0, 2, 5} from the first leaves the rectangle {2, 0, 5, 5},
    // while taking out its middle pixel leaves a shape that needs several.
    const KindCase cases[] = {
        {{0, 0, 5, 5}, {5, 0, 10, 5}, pal::RGN_OR, pal::SIMPLEREGION},    // side by side: one rectangle
        {{0, 0, 5, 5}, {0, 5, 5, 9}, pal::RGN_OR, pal::SIMPLEREGION},     // stacked
        {{0, 0, 5, 5}, {3, 3, 8, 8}, pal::RGN_OR, pal::COMPLEXREGION},    // an L
        {{0, 0, 5, 5}, {0, 0, 5, 5}, pal::RGN_XOR, pal::NULLREGION},      // nothing left
        {{0, 0, 5, 5}, {0, 0, 2, 5}, pal::RGN_DIFF, pal::SIMPLEREGION},   // a strip
        {{0, 0, 5, 5}, {2, 2, 3, 3}, pal::RGN_DIFF, pal::COMPLEXREGION},  // a hole
        {{0, 0, 5, 5}, {6, 6, 9, 9}, pal::RGN_AND, pal::NULLREGION},
    };
    for (const KindCase& c : cases) {
        pal::CRgn a, b, out;
        a.CreateRectRgnIndirect(&c.a);
        b.CreateRectRgnIndirect(&c.b);
        // CombineRgn stores its result in a region that must already exist, so out begins as an
        // empty one.
        out.CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(out.CombineRgn(&a, &b, c.mode), c.kind) << c.mode;
        pal::RECT box{};
        EXPECT_EQ(out.GetRgnBox(&box), c.kind) << c.mode;
    }
}

std::function<void(ImageDC&)> Edge(int w, int h, pal::UINT edge, pal::UINT flags) {
    return [=](ImageDC& dc) {
        // A fresh rectangle for each run, since DrawEdge takes a pointer and may change what it
        // points to.
        pal::CRect rc(0, 0, w, h);
        dc.DrawEdge(&rc, edge, flags);
    };
}

TEST_F(PixelRulesTest, DrawEdgeStylesSidesAndSmallRectangles) {
    using namespace pal;
    // An edge is an outer ring and an inner one. Raised, the outer is 'F' and 'D', the inner 'W'
    // and 'S'; soft swaps the two light colours. Where sides meet at the top right and bottom
    // left, the bottom and right colours win: "FFFD". With the top and left alone, those sides run
    // through to the corner. At 2 x 2 there is no room for the inner ring, and at 3 x 3 its one
    // pixel takes the shadow.
    Check(
        {
            {"raised", Edge(4, 4, EDGE_RAISED, BF_RECT), {"FFFD", "FWSD", "FSSD", "DDDD"}},
            {"raised, soft", Edge(4, 4, EDGE_RAISED, BF_RECT | BF_SOFT), {"WWWD", "WFSD", "WSSD", "DDDD"}},
            {"sunken, flat", Edge(4, 4, EDGE_SUNKEN, BF_RECT | BF_FLAT), {"SSSS", "SFFS", "SFFS", "SSSS"}},
            {"sunken, mono", Edge(4, 4, EDGE_SUNKEN, BF_RECT | BF_MONO), {"KKKK", "KWWK", "KWWK", "KKKK"}},
            {"top and left reach the far corners",
             Edge(4, 4, EDGE_RAISED, BF_TOPLEFT),
             {"FFFF", "FWWW", "FWmm", "FWmm"}},
            {"bottom and right", Edge(4, 4, EDGE_RAISED, BF_BOTTOMRIGHT), {"mmSD", "mmSD", "SSSD", "DDDD"}},
            {"top only", Edge(4, 3, EDGE_SUNKEN, BF_TOP), {"SSSS", "DDDD", "mmmm"}},
            {"2 x 2", Edge(2, 2, EDGE_RAISED, BF_RECT), {"FD", "DD"}},
            {"3 x 3", Edge(3, 3, EDGE_RAISED, BF_RECT), {"FFD", "FSD", "DDD"}},
            {"middle",
             Edge(5, 5, BDR_RAISEDOUTER, BF_RECT | BF_MIDDLE),
             {"FFFFD", "FFFFD", "FFFFD", "FFFFD", "DDDDD"}},
        },
        true);
    ImageDC dc(10, 10);
    CRect rc(0, 0, 10, 10);
    dc.DrawEdge(&rc, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST);  // one ring
    // BF_ADJUST hands back what lies inside the edge: one ring takes one pixel from each side.
    EXPECT_EQ(rc, CRect(1, 1, 9, 9));
}

std::function<void(ImageDC&)> Frame(int w, int h, pal::UINT type, pal::UINT state) {
    return [=](ImageDC& dc) {
        pal::CRect rc(0, 0, w, h);
        dc.DrawFrameControl(&rc, type, state);
    };
}

TEST_F(PixelRulesTest, FrameControlCheckBoxes) {
    using namespace pal;
    // These rows are shared by both check boxes. In blank, columns 2 to 10 are the white field.
    // The checked box has a blank row above and below seven rows of mark, and the mark itself
    // fills columns 3 to 9 of rows 3 to 9.
    const std::string edge_top = "SSSSSSSSSSSSW", inner_top = "SDDDDDDDDDDFW", blank = "SDWWWWWWWWWFW";
    const std::string bottom_inner = "SFFFFFFFFFFFW", bottom = "WWWWWWWWWWWWW";
    Check(
        {
            {"checked",
             Frame(13, 13, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED),
             {edge_top, inner_top, blank, "SDWWWWWWWKWFW", "SDWWWWWWKKWFW", "SDWKWWWKKKWFW", "SDWKKWKKKWWFW",
              "SDWKKKKKWWWFW", "SDWWKKKWWWWFW", "SDWWWKWWWWWFW", blank, bottom_inner, bottom}},
            {"unchecked, in a wider rectangle (a centred square)",
             Frame(17, 13, DFC_BUTTON, DFCS_BUTTONCHECK),
             {"mm" + edge_top + "mm", "mm" + inner_top + "mm", "mm" + blank + "mm", "mm" + blank + "mm",
              "mm" + blank + "mm", "mm" + blank + "mm", "mm" + blank + "mm", "mm" + blank + "mm",
              "mm" + blank + "mm", "mm" + blank + "mm", "mm" + blank + "mm", "mm" + bottom_inner + "mm",
              "mm" + bottom + "mm"}},
        },
        true);
    // Flat: a one-pixel shadow frame and a face ring; inactive: face inside, grey mark.
    ImageDC flat(13, 13, kBack);
    CRect rc(0, 0, 13, 13);
    flat.DrawFrameControl(&rc, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | DFCS_CHECKED | DFCS_INACTIVE);
    // Row 5 is the third row of the mark; its 'S' pixels at columns 3, 7, 8 and 9 stand where the
    // active box above has 'K'.
    const Map map = SysPicture(flat, 13, 13);
    EXPECT_EQ(map[0], "SSSSSSSSSSSSS");
    EXPECT_EQ(map[1], "SFFFFFFFFFFFS");
    EXPECT_EQ(map[5], "SFFSFFFSSSFFS");  // the mark in the shadow colour
}

TEST_F(PixelRulesTest, FrameControlButtonsArrowsAndRadios) {
    using namespace pal;
    {
        ImageDC dc(16, 16, kBack);
        CRect rc(0, 0, 16, 16);
        dc.DrawFrameControl(&rc, DFC_SCROLL, DFCS_SCROLLDOWN);
        // The area searched leaves out the two rings of the raised edge, which would otherwise
        // count as ink against the face colour. The arrow found covers columns 4 to 10 and rows 6
        // to 9.
        EXPECT_EQ(paltest::InkBounds(dc.Image(), GetSysColor(COLOR_BTNFACE), QRect(2, 2, 12, 12)),
                  QRect(4, 6, 7, 4));
        const Map map = SysPicture(dc, 16, 16);
        // The cut starts at column 3, so the seven 'K' are columns 4 to 10, and the single one in
        // row 9 is the tip at column 7.
        EXPECT_EQ(map[6].substr(3, 9), "FKKKKKKKF");
        EXPECT_EQ(map[9].substr(3, 9), "FFFFKFFFF");
        EXPECT_EQ(map[0][0], 'F');  // raised: the light outer edge
        EXPECT_EQ(map[1][1], 'W');
        EXPECT_EQ(map[15][15], 'D');
    }
    {
        ImageDC dc(16, 16, kBack);
        CRect rc(0, 0, 16, 16);
        dc.DrawFrameControl(&rc, DFC_SCROLL, DFCS_SCROLLLEFT | DFCS_PUSHED);
        // Pushed: a flat frame and the arrow one pixel down and right; pointing left.
        EXPECT_EQ(paltest::InkBounds(dc.Image(), GetSysColor(COLOR_BTNFACE), QRect(2, 2, 12, 12)),
                  QRect(7, 5, 4, 7));
        EXPECT_EQ(dc.Pixel(7, 8), RGB(0, 0, 0));  // the tip
        // A raised frame would have a light corner here and a dark one opposite; the same shadow
        // colour at both shows that the pushed frame is flat.
        EXPECT_EQ(dc.Pixel(0, 0), GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(dc.Pixel(15, 15), GetSysColor(COLOR_BTNSHADOW));
    }
    {
        ImageDC dc(12, 12, kBack);
        CRect rc(0, 0, 12, 12);
        dc.DrawFrameControl(&rc, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
        // The search area lies within the white field, clear of the rings, so the ink is the dot
        // alone: 4 x 4 pixels in the middle of 12.
        EXPECT_EQ(paltest::InkBounds(dc.Image(), GetSysColor(COLOR_WINDOW), QRect(3, 3, 6, 6)),
                  QRect(4, 4, 4, 4));
        EXPECT_EQ(dc.Pixel(0, 0), kBack);  // round: the corners stay
        // Column 5 cuts the rings at top and bottom: shadow and dark shadow above, 3-D light and
        // highlight below, the sunken order. The system colours are asked for directly because a
        // map would show 3-D light and face as the same letter.
        EXPECT_EQ(dc.Pixel(5, 0), GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(dc.Pixel(5, 11), GetSysColor(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(dc.Pixel(5, 1), GetSysColor(COLOR_3DDKSHADOW));
        EXPECT_EQ(dc.Pixel(5, 10), GetSysColor(COLOR_3DLIGHT));
    }
    {
        ImageDC dc(10, 8, kBack);
        CRect rc(0, 0, 10, 8);
        dc.DrawFrameControl(&rc, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
        // The rectangle handed back is inside both rings of the edge, so each side moves in by two
        // pixels.
        EXPECT_EQ(rc, CRect(2, 2, 8, 6));
        const Map map = SysPicture(dc, 10, 8);
        EXPECT_EQ(map[0], "WWWWWWWWWD");  // soft: the highlight outside
        EXPECT_EQ(map[4], "WFFFFFFFSD");
        EXPECT_EQ(map[7], "DDDDDDDDDD");
    }
    {
        ImageDC dc(16, 14, kBack);
        CRect rc(0, 0, 16, 14);
        // The mark is 8 x 7. Across 16 pixels it has 4 on either side; down 14 there are 7 to
        // spare, 3 above and 4 below.
        dc.DrawFrameControl(&rc, DFC_CAPTION, DFCS_CAPTIONCLOSE);
        EXPECT_EQ(paltest::InkBounds(dc.Image(), GetSysColor(COLOR_BTNFACE), QRect(2, 2, 12, 10)),
                  QRect(4, 3, 8, 7));
    }
}

}  // namespace
