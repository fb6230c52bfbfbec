// The control painter, pixel by pixel: the twelve border styles and their widths, four-colour
// corners, the round check's glyphs and placement, line breaks, distributed and clipped texts.

#include <gtest/gtest.h>

#include <QPainter>

#include "pal/gdi.h"
#include "zctest.h"
#include "zelcontrol/draw.h"
#include "zeldrawing/color.h"

using pal::RECT;
using pal::RGB;
using zctest::Picture;
using zctest::Rows;

namespace {

// Paints with the shared control painter into small in-memory pictures that start out white, then
// judges the pixels. Borders, frames and glyphs are checked at exact positions, while texts are
// judged by their ink, the rectangle around the pixels that differ from the background. Since
// letter shapes depend on the font, text checks either allow a few pixels or compare two drawings
// made in the same way. Each drawing gets a device context of its own, except where its state
// after several calls is the point.
class Painter : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
    // Fetched when the fixture is constructed, which is before SetUp runs, and dereferenced
    // unchecked, so GetControlDraw must already return an object by then.
    zelcontrol::CzelControlDraw& draw = *zelcontrol::GetControlDraw();
};

TEST_F(Painter, BorderStylesDrawTheirRingsAndMoveTheRectangleByTheirWidth) {
    // Width in pixels by style number. The loop also tries -1 and 12, just outside the table,
    // which must draw nothing and leave the rectangle alone.
    const int widths[] = {0, 1, 2, 3, 2, 3, 2, 2, 2, 1, 1, 2};
    // One cell of 14 pixels for each style, with a 1 pixel margin round the 12 pixel picture:
    // style 3 starts at x = 43. The sheet is only saved to be looked at.
    QImage sheet(12 * 14, 14, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    for (int style = -1; style <= 12; ++style) {
        paltest::ImageDC dc(12, 12);
        RECT rc{0, 0, 12, 12};
        draw.DrawBorder(&dc, style, &rc, RGB(0, 0, 200));
        const int w = style >= 0 && style <= 11 ? widths[style] : 0;
        // Each side moves inwards by the width: style 3 turns 0..12 into 3..9.
        EXPECT_EQ(rc.left, w) << style;
        EXPECT_EQ(rc.bottom, 12 - w) << style;
        // Nothing inside the border is touched; the outer ring is drawn for every real style.
        EXPECT_EQ(dc.Pixel(6, 6), RGB(255, 255, 255)) << style;
        // Either side will do, because a highlight colour on one of them may be as white as the
        // background.
        const bool outer_ring = dc.Pixel(0, 6) != RGB(255, 255, 255) || dc.Pixel(11, 6) != RGB(255, 255, 255);
        EXPECT_EQ(outer_ring, w > 0) << style;
        if (style >= 0 && style <= 11) {
            QPainter p(&sheet);
            p.drawImage(style * 14 + 1, 1, dc.Image());
        }
    }
    const pal::COLORREF hilite = pal::GetSysColor(pal::COLOR_3DHIGHLIGHT);
    const pal::COLORREF dk = pal::GetSysColor(pal::COLOR_3DDKSHADOW);
    const pal::COLORREF face = pal::GetSysColor(pal::COLOR_3DFACE);
    paltest::ImageDC dc(8, 8);
    RECT rc{0, 0, 8, 8};
    // The last argument, a colour, has no say here: the three rings come out in system colours.
    draw.DrawBorder(&dc, 3, &rc, 0);
    // Style 3: raised ring, face ring, sunken ring.
    EXPECT_EQ(dc.Pixel(0, 3), hilite);
    EXPECT_EQ(dc.Pixel(7, 3), dk);
    EXPECT_EQ(dc.Pixel(1, 3), face);
    EXPECT_EQ(dc.Pixel(2, 3), dk);
    EXPECT_EQ(dc.Pixel(5, 3), hilite);
    zctest::SaveArtefact(sheet, "painter_border_styles");
}

TEST_F(Painter, FourColourFrameGivesABlankSidesCornerToTheSideThatEndsThere) {
    // The blank colour is nearly black, so it can be told from the untouched white inside, which
    // is not in the legend and shows as dots.
    const pal::COLORREF blank = RGB(1, 1, 1), l = RGB(200, 0, 0), r = RGB(0, 0, 200), b = RGB(0, 200, 0);
    const std::map<pal::COLORREF, char> legend = {{blank, '_'}, {l, 'L'}, {r, 'R'}, {b, 'B'}};
    paltest::ImageDC dc(6, 4);
    RECT rc{0, 0, 6, 4};
    draw.DrawFourColorFrame(&dc, &rc, blank, l, blank, r, b);
    // The top side is the blank one, so both its corners go to the left and right sides. At the
    // bottom, the left side keeps its corner while the bottom line takes the right one.
    EXPECT_EQ(Rows({
                  "L____R",
                  "L....R",
                  "L....R",
                  "LBBBBB",
              }),
              Picture(dc.Image(), legend, QRect(0, 0, 6, 4)));
    EXPECT_EQ(rc.left, 1);
    EXPECT_EQ(rc.right, 5);
}

TEST_F(Painter, RoundCheckGlyphSitsOnTheRectanglesMiddleAndDisabledCaptionsTakeRole30) {
    zctest::SetTheme(5);  // neither lightened nor darkened
    const pal::COLORREF mark = zelGetColor2(50, 0);
    paltest::ImageDC dc(60, 60);
    // A rectangle lower down the DC: the glyph follows its top.
    draw.DrawRoundCheck(&dc, RECT{2, 30, 60, 50}, zelcontrol::CDS_DISABLED, pal::FALSE, pal::TRUE, pal::FALSE,
                        RGB(255, 255, 255), RGB(0, 0, 0), 0, "W", zelcontrol::CALIGN_LEFT, 0);
    // The glyph has 15 rows, and its middle one, row 7, sits on the rectangle's middle: 30 + 10 -
    // 7 = 33 for row 0, so row 7 falls on 40.
    const int top = 30 + 20 / 2 - 7;
    EXPECT_EQ(dc.Pixel(2 + 6, top), mark);       // glyph A row 0
    EXPECT_EQ(dc.Pixel(2 + 3, top + 1), mark);   // row 1
    EXPECT_EQ(dc.Pixel(2 + 7, top + 14), mark);  // row 14
    EXPECT_EQ(dc.Pixel(2 + 6, top - 1), RGB(255, 255, 255));
    // Starts at x = 22, right of the glyph, so only the caption's ink is found.
    const QRect ink = paltest::InkBounds(dc.Image(), RGB(255, 255, 255), QRect(22, 30, 38, 20));
    ASSERT_FALSE(ink.isEmpty());
    // One pixel in the exact colour is enough, since smoothed letter edges are blends. The black
    // passed as text colour must give way to role 30.
    bool role30 = false;
    for (int x = ink.left(); x <= ink.right(); ++x)
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            role30 |= dc.Pixel(x, y) == zelGetColor2(30, 0);
    EXPECT_TRUE(role30);
    zctest::SaveArtefact(dc.Image(), "painter_round_check");
}

TEST_F(Painter, EscapedLineBreaksGiveTwoLinesAndPlainTextOneCentredLine) {
    paltest::ImageDC two(80, 60);
    // The text holds backslashes and letters, not control characters; the painter itself turns the
    // four characters \r\n into a line break.
    draw.DrawMultiLineText(&two, 0, 0, RGB(0, 0, 0), "a\\r\\nb", 0, RECT{0, 0, 80, 60});
    const QRect ink2 = paltest::InkBounds(two.Image(), RGB(255, 255, 255));
    paltest::ImageDC one(80, 60);
    draw.DrawMultiLineText(&one, 0, zelcontrol::CTA_MIDDLECENTER, RGB(0, 0, 0), "ab", 0, RECT{0, 0, 80, 60});
    const QRect ink1 = paltest::InkBounds(one.Image(), RGB(255, 255, 255));
    ASSERT_FALSE(ink1.isEmpty());
    ASSERT_FALSE(ink2.isEmpty());
    EXPECT_GT(ink2.height(), ink1.height() + 4);  // a second line below the first
    EXPECT_NEAR(ink1.center().x(), 40, 3);
    EXPECT_NEAR(ink1.center().y(), 30, 4);
}

// Two lines are moved down to the middle or the bottom only by the placements of those rows;
// every other placement leaves them at the top.
TEST_F(Painter, OnlyMiddleAndBottomPlacementsMoveSeveralLinesDown) {
    // Of the placements tried, 1, 4 and 7 go to the middle and 2, 5 and 8 to the bottom. Larger
    // and negative values count as top.
    const struct {
        int placement;
        int row;  // 0 top, 1 middle, 2 bottom
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0},  {4, 1},  {5, 2},
                 {7, 1}, {8, 2}, {9, 0}, {13, 0}, {14, 0}, {-2, 0}};
    for (const auto& c : cases) {
        paltest::ImageDC dc(80, 90);
        draw.DrawMultiLineText(&dc, 0, c.placement, RGB(0, 0, 0), "a\\r\\nb", 0, RECT{0, 0, 80, 90});
        const QRect ink = paltest::InkBounds(dc.Image(), RGB(255, 255, 255));
        ASSERT_FALSE(ink.isEmpty()) << c.placement;
        // With ink 30 pixels high, 60 are free: the text should start near 0, 30 or 60. The
        // tolerance covers the gap between a line's height and its ink.
        const int free = 90 - ink.height();
        const int expected_top = c.row == 0 ? 0 : c.row == 1 ? free / 2 : free;
        EXPECT_NEAR(ink.top(), expected_top, 6) << c.placement;
    }
}

TEST_F(Painter, DistributedTextSpreadsLettersAndPutsASingleLetterAtTheRightEdge) {
    paltest::ImageDC dc(100, 20);
    draw.DrawDistributedText(&dc, RECT{0, 0, 100, 20}, u"I", 0, 10, RGB(0, 0, 0));
    const QRect single = paltest::InkBounds(dc.Image(), RGB(255, 255, 255));
    ASSERT_FALSE(single.isEmpty());
    // The last column is 99; a lone letter goes to the right edge, not to the left or the middle.
    EXPECT_GE(single.right(), 94);

    paltest::ImageDC spread(100, 20);
    draw.DrawMultiLineText(&spread, 0, zelcontrol::CTA_MIDDLEDISTRIBUTED, RGB(0, 0, 0), "III", 0,
                           RECT{0, 0, 100, 20});
    const QRect ink = paltest::InkBounds(spread.Image(), RGB(255, 255, 255));
    // With several letters, the first stays at the left edge and the last reaches the right one.
    EXPECT_LE(ink.left(), 3);
    EXPECT_GE(ink.right(), 94);

    paltest::ImageDC empty(100, 20);
    // An empty text must be accepted and leave the picture blank.
    draw.DrawDistributedText(&empty, RECT{0, 0, 100, 20}, u"", 0, 10, RGB(0, 0, 0));
    EXPECT_TRUE(paltest::InkBounds(empty.Image(), RGB(255, 255, 255)).isEmpty());
}

TEST_F(Painter, ClippedTextDrawsAtMostTheGivenCountAndRestoresTheAlignment) {
    paltest::ImageDC full(120, 20), cut(120, 20);
    // A count of 0 sets no limit, so all three letters appear; a count of 3 must cut six letters
    // down to the same picture.
    draw.DrawClippedText(&full, 0, RECT{0, 0, 120, 20}, "WWW", 0);
    // Set to something unusual beforehand. Equal ink shows that the painter does not draw with the
    // caller's alignment, and the check after it that the alignment is put back.
    cut.SetTextAlign(pal::TA_BASELINE);
    draw.DrawClippedText(&cut, 3, RECT{0, 0, 120, 20}, "WWWWWW", 0);
    EXPECT_EQ(cut.GetTextAlign(), pal::TA_BASELINE);
    EXPECT_EQ(paltest::InkBounds(full.Image(), RGB(255, 255, 255)),
              paltest::InkBounds(cut.Image(), RGB(255, 255, 255)));
}

// The classic radio places its caption as the round one does: a distributed caption keeps 2 px
// free at the right edge in both.
TEST_F(Painter, ClassicAndRoundRadiosNarrowADistributedCaptionAlike) {
    auto right_edge = [this](bool classic) {
        paltest::ImageDC dc(100, 20);
        const RECT rc{0, 0, 100, 20};
        if (classic) {
            draw.DrawClassicRadio(&dc, rc, 0, pal::FALSE, pal::FALSE, RGB(255, 255, 255), RGB(0, 0, 0), "IbI",
                                  zelcontrol::CALIGN_DISTRIBUTED, pal::FALSE);
        } else {
            draw.DrawRoundRadio(&dc, rc, 0, pal::FALSE, pal::FALSE, RGB(255, 255, 255), RGB(0, 0, 0), "IbI",
                                zelcontrol::CALIGN_DISTRIBUTED, pal::FALSE, 0);
        }
        // Looks at columns 60 to 99 only, which keeps the radio's glyph out of the measurement.
        return paltest::InkBounds(dc.Image(), RGB(255, 255, 255), QRect(60, 0, 40, 20)).right();
    };
    const int round = right_edge(false);
    // Ink up to column 97 leaves 98 and 99 free, the two pixels meant above.
    EXPECT_LE(round, 97);
    EXPECT_EQ(right_edge(true), round);
}

// The classic check's colour chip lies inside its box, and its caption then starts 11 px after
// the chip's left edge, 2 px left of where it starts without a chip (not pushed past the chip).
TEST_F(Painter, AClassicChecksChipLeavesItsCaptionBesideTheBox) {
    auto caption_ink = [this](bool chip) {
        paltest::ImageDC dc(100, 20);
        draw.DrawClassicCheck(&dc, RECT{0, 0, 100, 20}, 0, pal::FALSE, pal::FALSE,
                              chip ? pal::TRUE : pal::FALSE, RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 200),
                              "Wm", zelcontrol::CALIGN_LEFT);
        if (chip) {
            EXPECT_EQ(dc.Pixel(4, 10), RGB(0, 0, 200));
        }
        // Starts at x = 12, so neither the box nor the chip counts as caption ink.
        return paltest::InkBounds(dc.Image(), RGB(255, 255, 255), QRect(12, 0, 88, 20));
    };
    const QRect plain = caption_ink(false), chip = caption_ink(true);
    ASSERT_FALSE(plain.isEmpty());
    // The whole ink rectangle must match after the shift, so the caption keeps its size and height
    // and is not cut off.
    EXPECT_EQ(chip, plain.translated(-2, 0));
}

TEST_F(Painter, OperationsRestoreTheDeviceContext) {
    paltest::ImageDC dc(60, 30);
    // Odd values that no drawing call here uses, so a state left behind by the painter cannot pass
    // for the caller's.
    dc.SetTextColor(RGB(9, 9, 9));
    dc.SetBkColor(RGB(8, 8, 8));
    dc.SetBkMode(pal::OPAQUE);
    draw.DrawMultiLineText(&dc, 1, 4, RGB(200, 0, 0), "x", 0, RECT{0, 0, 60, 30});
    draw.DrawRoundRadio(&dc, RECT{0, 0, 60, 30}, 0, pal::TRUE, pal::TRUE, RGB(255, 255, 255), RGB(0, 0, 0),
                        "r", zelcontrol::CALIGN_LEFT, pal::FALSE, 50);
    draw.FillRectOpaque(&dc, RECT{0, 0, 5, 5}, RGB(0, 0, 200));
    EXPECT_EQ(dc.GetTextColor(), RGB(9, 9, 9));
    EXPECT_EQ(dc.GetBkColor(), RGB(8, 8, 8));
    EXPECT_EQ(dc.GetBkMode(), pal::OPAQUE);
    // The fill comes last, so its colour must be on top; this shows that painting did take place
    // and the state was not simply left untouched.
    EXPECT_EQ(dc.Pixel(2, 2), RGB(0, 0, 200));
}

}  // namespace
