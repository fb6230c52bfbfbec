// CDC drawing: the pixels GDI's rules give for fills, frames, lines, shapes, blocks and clips.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "colours.h"
#include "pal/dc.h"
#include "paltest/guitest.h"

namespace {

using pal::COLORREF;
using pal::RGB;
using paltest::ImageDC;

using paltest::kBlue;
using paltest::kRed;
using paltest::kWhite;
// The tests draw through CDC on small images that start white, then read pixels back and compare
// them with the exact set a call should touch, so a stray pixel fails as surely as a missing one.
// ExpectOnly does this for one colour on white; tests with outlines or several colours run their
// own loops. Each test builds its own DCs and drawing objects, so no drawing state passes from one
// to the next.
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class DcTest : public testing::Test {
protected:
    // GuiApp runs before the test body and so before any DC, pen or bitmap of the test exists.
    void SetUp() override { paltest::GuiApp(); }
};

// Every pixel of a w x h area: the colour inside `inside`, white elsewhere.
void ExpectOnly(const ImageDC& dc, int w, int h, const std::function<bool(int, int)>& inside,
                COLORREF color) {
    // A failed ASSERT leaves this helper at the first wrong pixel and avoids a flood of messages,
    // but the calling test carries on after it.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(dc.Pixel(x, y), inside(x, y) ? color : kWhite) << "at " << x << "," << y;
        }
    }
}

TEST_F(DcTest, FillSolidRectExcludesRightAndBottomAndOrdersTheRectangle) {
    ImageDC dc(12, 12);
    // Right 7 and bottom 9 are left out, so columns 2 to 6 and rows 3 to 8 are painted, 5 x 6
    // pixels.
    const pal::RECT rc{2, 3, 7, 9};
    dc.FillSolidRect(&rc, kRed);
    ExpectOnly(
        dc, 12, 12, [](int x, int y) { return x >= 2 && x < 7 && y >= 3 && y < 9; }, kRed);
    EXPECT_EQ(dc.GetBkColor(), kRed);  // the framework leaves the colour as the background colour

    ImageDC flipped(12, 12);
    // Width -5 from x 7 reaches x 2 and height -6 from y 9 reaches y 3. Column 7 and row 9 must
    // stay white here too.
    flipped.FillSolidRect(7, 9, -5, -6, kRed);  // the same rectangle given from its other corner
    ExpectOnly(
        flipped, 12, 12, [](int x, int y) { return x >= 2 && x < 7 && y >= 3 && y < 9; }, kRed);
}

TEST_F(DcTest, Draw3dRectPutsTopLeftAndBottomRightOnTheEdgePixels) {
    ImageDC dc(10, 10);
    dc.Draw3dRect(1, 1, 6, 5, kRed, kBlue);  // pixels 1..6 x 1..5
    // The red loops stop one pixel short, at x 5 and y 4, because (6, 1) and (1, 5) belong to the
    // blue edges.
    for (int x = 1; x <= 5; ++x)
        EXPECT_EQ(dc.Pixel(x, 1), kRed) << x;
    for (int y = 1; y <= 4; ++y)
        EXPECT_EQ(dc.Pixel(1, y), kRed) << y;
    for (int y = 1; y <= 5; ++y)
        EXPECT_EQ(dc.Pixel(6, y), kBlue) << y;  // the corners go to bottom-right
    for (int x = 1; x <= 6; ++x)
        EXPECT_EQ(dc.Pixel(x, 5), kBlue) << x;
    EXPECT_EQ(dc.Pixel(3, 3), kWhite);
    EXPECT_EQ(dc.Pixel(7, 3), kWhite);
    EXPECT_EQ(dc.Pixel(3, 6), kWhite);
    EXPECT_EQ(dc.GetBkColor(), kBlue);
}

TEST_F(DcTest, Draw3dRectOfZeroWidthDrawsAnEtchedLine) {
    // A separator drawn as the frame of (x, 0)-(x, H): the bottom-right colour in column x-1
    // over the whole height and the top-left colour in column x above the last row.
    ImageDC dc(8, 6);
    // With width 0 the right edge is the column before 4 + 0, so blue fills column 3 over all six
    // rows. The left edge stays in column 4 and, as in any such frame, stops above the bottom row.
    dc.Draw3dRect(4, 0, 0, 6, kRed, kBlue);
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(dc.Pixel(3, y), kBlue) << y;
        EXPECT_EQ(dc.Pixel(4, y), y < 5 ? kRed : kWhite) << y;
        EXPECT_EQ(dc.Pixel(5, y), kWhite) << y;
        EXPECT_EQ(dc.Pixel(2, y), kWhite) << y;
    }
}

TEST_F(DcTest, OnePixelLinesLeaveOutTheirEndPoint) {
    struct Case {
        pal::POINT from, to;
        std::vector<pal::POINT> drawn;
    };
    const Case cases[] = {
        {{2, 5}, {6, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},  // right
        {{6, 5}, {2, 5}, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}},  // left
        {{3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}}},          // down
        {{1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},          // diagonal
        {{4, 4}, {4, 4}, {}},                                // a point draws nothing
    };
    for (const Case& c : cases) {
        // A fresh image for each case keeps the count below free of earlier lines.
        ImageDC dc(9, 9);
        pal::CPen pen(pal::PS_SOLID, 1, kRed);
        dc.SelectObject(&pen);
        dc.MoveTo(c.from);
        dc.LineTo(c.to);
        // The position moves to the end point even though that pixel is not drawn, and also when
        // the line has no length.
        EXPECT_EQ(dc.GetCurrentPosition(), pal::CPoint(c.to));
        int count = 0;
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 9; ++x)
                count += dc.Pixel(x, y) == kRed ? 1 : 0;
        }
        // The right number of red pixels together with red at each listed point proves that no
        // other pixel was drawn.
        EXPECT_EQ(count, static_cast<int>(c.drawn.size())) << c.from.x << "," << c.from.y << " -> " << c.to.x;
        for (const pal::POINT& p : c.drawn)
            EXPECT_EQ(dc.Pixel(p.x, p.y), kRed) << p.x << "," << p.y;
    }
}

TEST_F(DcTest, MoveToLineToChainsThroughTheCurrentPosition) {
    // An outline drawn with MoveTo/LineTo: each corner is covered once by the next segment.
    ImageDC dc(10, 10);
    pal::CPen pen(pal::PS_SOLID, 1, kRed);
    dc.SelectObject(&pen);
    // The segments draw 5 + 4 + 5 + 4 = 18 pixels, exactly the outline of a 6 x 5 block. A segment
    // that drew its end point would hit a corner twice and turn it white again.
    dc.SetROP2(pal::R2_XORPEN);  // a pixel drawn twice would vanish
    dc.MoveTo(1, 1);
    dc.LineTo(6, 1);
    dc.LineTo(6, 5);
    dc.LineTo(1, 5);
    dc.LineTo(1, 1);
    const COLORREF xored = RGB(0, 255, 255);  // white XOR red
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool edge =
                (y == 1 || y == 5) ? (x >= 1 && x <= 6) : (y > 1 && y < 5 && (x == 1 || x == 6));
            ASSERT_EQ(dc.Pixel(x, y), edge ? xored : kWhite) << x << "," << y;
        }
    }
}

TEST_F(DcTest, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    ImageDC dc(10, 10);
    pal::CPen pen(pal::PS_SOLID, 1, kRed);
    pal::CBrush brush(kBlue);
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.Rectangle(1, 2, 7, 8);  // pixels 1..6 x 2..7
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool in = x >= 1 && x <= 6 && y >= 2 && y <= 7;
            // The one pixel pen lies inside the 6 x 6 block, which leaves the brush columns 2 to 5
            // and rows 3 to 6.
            const bool edge = in && (x == 1 || x == 6 || y == 2 || y == 7);
            ASSERT_EQ(dc.Pixel(x, y), edge ? kRed : in ? kBlue : kWhite) << x << "," << y;
        }
    }

    // Without a pen the brush leaves the right and bottom edge unfilled.
    ImageDC bare(10, 10);
    bare.SelectStockObject(pal::NULL_PEN);
    bare.SelectObject(&brush);
    bare.Rectangle(1, 2, 7, 8);
    ExpectOnly(
        bare, 10, 10, [](int x, int y) { return x >= 1 && x <= 5 && y >= 2 && y <= 6; }, kBlue);
}

TEST_F(DcTest, SelectObjectReturnsThePreviousObjectAndKeepsDeletedPens) {
    ImageDC dc(6, 6);
    pal::CPen* stock = dc.GetCurrentPen();
    ASSERT_NE(stock, nullptr);
    // The handles are compared because the CPen around the stock pen is an object of the DC's
    // choosing.
    EXPECT_EQ(stock->m_hObject, pal::GetStockObject(pal::BLACK_PEN));
    {
        pal::CPen red(pal::PS_SOLID, 1, kRed);
        EXPECT_EQ(dc.SelectObject(&red), stock);
    }  // deleted while selected: the DC keeps drawing with it
    dc.MoveTo(0, 0);
    dc.LineTo(3, 0);
    EXPECT_EQ(dc.Pixel(1, 0), kRed);
}

TEST_F(DcTest, BitBltCopiesFromTheBitmapOfAMemoryDc) {
    ImageDC screen(20, 20);
    pal::CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    EXPECT_EQ(mem.GetPixel(0, 0), kBlack);  // the default bitmap: one black pixel
    EXPECT_EQ(mem.GetPixel(1, 0), pal::CLR_INVALID);

    pal::CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 6, 4));
    EXPECT_EQ(bitmap.GetSize(), pal::CSize(6, 4));
    pal::CBitmap* old = mem.SelectObject(&bitmap);
    ASSERT_NE(old, nullptr);
    mem.FillSolidRect(0, 0, 6, 4, kBlue);
    // Red goes over the blue in columns 0 to 2 and rows 0 to 1, so the copy shows whether position
    // and orientation are right.
    mem.FillSolidRect(0, 0, 3, 2, kRed);

    ASSERT_TRUE(screen.BitBlt(10, 12, 6, 4, &mem, 0, 0, pal::SRCCOPY));
    // The block lands on columns 10 to 15 and rows 12 to 15, with red up to (12, 13). The last
    // three checks probe just outside its right, bottom and left sides.
    EXPECT_EQ(screen.Pixel(10, 12), kRed);
    EXPECT_EQ(screen.Pixel(12, 13), kRed);
    EXPECT_EQ(screen.Pixel(13, 12), kBlue);
    EXPECT_EQ(screen.Pixel(15, 15), kBlue);
    EXPECT_EQ(screen.Pixel(16, 15), kWhite);
    EXPECT_EQ(screen.Pixel(15, 16), kWhite);
    EXPECT_EQ(screen.Pixel(9, 12), kWhite);

    // A source offset and an inverting copy.
    ASSERT_TRUE(screen.BitBlt(0, 0, 2, 2, &mem, 2, 1, pal::SRCINVERT));
    // The source starts at (2, 1), the last red column, so the next pixel (3, 1) is already blue.
    EXPECT_EQ(screen.Pixel(0, 0), RGB(0, 255, 255));  // white XOR red
    EXPECT_EQ(screen.Pixel(1, 0), RGB(255, 255, 0));  // white XOR blue
    // The bitmap is taken out of the memory DC before its pixels are read, and before it is
    // destroyed, which happens ahead of mem.
    mem.SelectObject(old);

    // What the memory DC drew stays in the bitmap.
    const QImage pixels = bitmap.GetImage();
    EXPECT_EQ(paltest::PixelAt(pixels, 0, 0), kRed);
    EXPECT_EQ(paltest::PixelAt(pixels, 5, 3), kBlue);
}

TEST_F(DcTest, ClipRegionLimitsDrawing) {
    ImageDC dc(12, 12);
    pal::CRgn rgn;
    rgn.CreateRectRgn(2, 2, 6, 6);
    pal::CRgn hole;
    hole.CreateRectRgn(3, 3, 5, 5);
    // The result replaces the first operand: a 4 x 4 block less its 2 x 2 middle, a ring of 12
    // pixels.
    rgn.CombineRgn(&rgn, &hole, pal::RGN_DIFF);
    EXPECT_EQ(dc.SelectClipRgn(&rgn), pal::COMPLEXREGION);
    pal::RECT box;
    EXPECT_EQ(dc.GetClipBox(&box), pal::COMPLEXREGION);
    // The clip box is the bounding rectangle, so the hole does not show in it.
    EXPECT_EQ(pal::CRect(box), pal::CRect(2, 2, 6, 6));
    dc.FillSolidRect(0, 0, 12, 12, kGreen);
    ExpectOnly(
        dc, 12, 12,
        [](int x, int y) {
            return x >= 2 && x < 6 && y >= 2 && y < 6 && !(x >= 3 && x < 5 && y >= 3 && y < 5);
        },
        kGreen);
    EXPECT_FALSE(dc.PtVisible(3, 3));
    // GetPixel obeys the clip as well, so a point in the hole has no colour to report.
    EXPECT_EQ(dc.GetPixel(3, 3), pal::CLR_INVALID);

    // A saved state brings the clip back; a null region removes it.
    const int level = dc.SaveDC();
    // Cutting the ring down to columns 0 to 2 hides (4, 2), which RestoreDC must make visible
    // again.
    dc.IntersectClipRect(0, 0, 3, 12);
    EXPECT_FALSE(dc.PtVisible(4, 2));
    EXPECT_TRUE(dc.RestoreDC(level));
    EXPECT_TRUE(dc.PtVisible(4, 2));
    dc.SelectClipRgn(static_cast<pal::CRgn*>(nullptr));
    EXPECT_TRUE(dc.PtVisible(11, 11));
}

TEST_F(DcTest, ViewportOriginMovesLogicalCoordinates) {
    ImageDC dc(10, 10);
    dc.SetViewportOrg(3, 4);
    dc.FillSolidRect(0, 0, 2, 2, kRed);
    // Pixel takes image coordinates and GetPixel logical ones, so (3, 4) here and (0, 0) below
    // name the same pixel.
    EXPECT_EQ(dc.Pixel(3, 4), kRed);
    EXPECT_EQ(dc.Pixel(4, 5), kRed);
    EXPECT_EQ(dc.Pixel(5, 5), kWhite);
    EXPECT_EQ(dc.GetPixel(0, 0), kRed);
    pal::POINT p{1, 1};
    dc.LPtoDP(&p);
    // The origin is added to the point: 1 + 3 = 4 and 1 + 4 = 5.
    EXPECT_EQ(pal::CPoint(p), pal::CPoint(4, 5));
}

TEST_F(DcTest, FocusRectInvertsSoThatASecondCallRemovesIt) {
    ImageDC dc(10, 10);
    dc.FillSolidRect(0, 0, 10, 10, kBlue);
    const QImage before = dc.Image();
    const pal::RECT rc{1, 1, 8, 7};
    dc.DrawFocusRect(&rc);
    EXPECT_NE(dc.Image(), before);
    // InkBounds finds what differs from the blue ground. QRect built from two points includes
    // both, so right 8 and bottom 7 of the rectangle appear as 7 and 6.
    EXPECT_EQ(paltest::InkBounds(dc.Image(), kBlue), QRect(QPoint(1, 1), QPoint(7, 6)));
    dc.DrawFocusRect(&rc);
    EXPECT_EQ(dc.Image(), before);
}

TEST_F(DcTest, FloodFillStopsAtTheBorderColour) {
    ImageDC dc(10, 10);
    // The frame covers columns and rows 2 to 6 and encloses 3 x 3 white pixels. It must be closed,
    // since the fill spreads until it meets black.
    dc.Draw3dRect(2, 2, 5, 5, kBlack, kBlack);
    pal::CBrush brush(kRed);
    dc.SelectObject(&brush);
    ASSERT_TRUE(dc.FloodFill(4, 4, kBlack));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x <= 5 && y >= 3 && y <= 5;
            const bool border = !inside && x >= 2 && x <= 6 && y >= 2 && y <= 6;
            ASSERT_EQ(dc.Pixel(x, y), inside ? kRed : border ? kBlack : kWhite) << x << "," << y;
        }
    }
    EXPECT_FALSE(dc.FloodFill(2, 2, kBlack));  // starting on the border fills nothing
}

TEST_F(DcTest, DrawEdgeUsesTheSystemColoursAndAdjusts) {
    ImageDC dc(10, 10);
    pal::CRect rc(0, 0, 10, 10);
    dc.DrawEdge(&rc, pal::EDGE_SUNKEN, pal::BF_RECT | pal::BF_ADJUST);
    // A sunken edge is two lines thick, and BF_ADJUST shrinks the rectangle by both on each side,
    // from 0..10 to 2..8.
    EXPECT_EQ(rc, pal::CRect(2, 2, 8, 8));
    // Pixels 0 and 9 lie on the outer line, 1 and 8 on the inner one, so the four checks cover
    // both lines on the dark and the light side.
    EXPECT_EQ(dc.Pixel(0, 0), pal::GetSysColor(pal::COLOR_BTNSHADOW));
    EXPECT_EQ(dc.Pixel(1, 1), pal::GetSysColor(pal::COLOR_3DDKSHADOW));
    EXPECT_EQ(dc.Pixel(9, 5), pal::GetSysColor(pal::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(dc.Pixel(8, 5), pal::GetSysColor(pal::COLOR_3DLIGHT));
    EXPECT_EQ(dc.Pixel(5, 5), kWhite);
}

}  // namespace
