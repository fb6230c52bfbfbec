// DrawText and text output: placement by the DT_ flags, measuring, wrapping, prefixes,
// ellipses, and the background modes.

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <cstring>

#include "colours.h"
#include "pal/dc.h"
#include "pal/text.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"

namespace {

using pal::COLORREF;
using pal::RGB;
using paltest::ImageDC;

using paltest::kWhite;

class TextTest : public testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        pal::LOGFONT lf;
        lf.lfHeight = -14;
        std::strcpy(lf.lfFaceName, "DejaVu Sans");
        font_.CreateFontIndirect(&lf);
    }
    pal::CFont font_;
};

TEST_F(TextTest, SingleLineTextIsPlacedByTheAlignmentFlags) {
    struct Case {
        pal::UINT format;
        const char* name;
    };
    const Case cases[] = {
        {pal::DT_LEFT | pal::DT_TOP, "left-top"},         {pal::DT_CENTER | pal::DT_VCENTER, "centre"},
        {pal::DT_RIGHT | pal::DT_BOTTOM, "right-bottom"}, {pal::DT_RIGHT | pal::DT_VCENTER, "right-middle"},
        {pal::DT_LEFT | pal::DT_BOTTOM, "left-bottom"},
    };
    const pal::CRect area(10, 8, 150, 68);
    for (const Case& c : cases) {
        ImageDC dc(160, 80);
        dc.SelectObject(&font_);
        dc.SetBkMode(pal::TRANSPARENT);
        pal::CRect rc = area;
        const int result = dc.DrawText("Wing", &rc, c.format | pal::DT_SINGLELINE);
        const pal::CSize extent = dc.GetTextExtent("Wing");
        const QRect ink = paltest::InkBounds(dc.Image(), kWhite);
        ASSERT_FALSE(ink.isEmpty()) << c.name;
        paltest::SaveScreenshot(dc.Image(), std::string("drawtext-") + c.name);
        // The text cell: left, centred or right in the rectangle; top, centred or at the bottom.
        int cell_left = area.left;
        if (c.format & pal::DT_CENTER) cell_left = (area.left + area.right - extent.cx) / 2;
        if (c.format & pal::DT_RIGHT) cell_left = area.right - extent.cx;
        int cell_top = area.top;
        if (c.format & pal::DT_VCENTER) cell_top = area.top + area.Height() / 2 - extent.cy / 2;
        if (c.format & pal::DT_BOTTOM) cell_top = area.bottom - extent.cy;
        const QRect cell(cell_left, cell_top, extent.cx, extent.cy);
        EXPECT_TRUE(cell.adjusted(-1, 0, 1, 0).contains(ink)) << c.name;
        EXPECT_LE(ink.left() - cell.left(), 2) << c.name;
        EXPECT_LE(cell.right() - ink.right(), 2) << c.name;
        // The result is the offset from the top to the text's bottom when placed vertically.
        EXPECT_EQ(result, cell_top + extent.cy - area.top) << c.name;
    }
}

// A figure is drawn whole or not at all: one wider than the rectangle that clips it leaves the
// rectangle blank (its clipped part would read as another figure), whatever the alignment and the
// ellipsis flags; a figure that fits, a word that does not and a figure drawn without clipping are
// drawn as before.
TEST_F(TextTest, AFigureWiderThanItsRectangleIsNotDrawnInPart) {
    struct Case {
        const char* text;
        pal::UINT format;
        bool narrow;  // in a rectangle narrower than the text
        bool drawn;
    };
    const Case cases[] = {
        {"131,600.00", pal::DT_RIGHT, true, false},
        {"131,600.00", pal::DT_LEFT, true, false},
        {"131,600.00", pal::DT_CENTER | pal::DT_END_ELLIPSIS, true, false},
        {"+1.20/-2.40/+6.80", pal::DT_RIGHT, true, false},
        {"404,409.28K", pal::DT_RIGHT, true, false},
        {"09:30:15", pal::DT_RIGHT, true, false},
        {"131,600.00", pal::DT_RIGHT, false, true},
        {"131,600.00", pal::DT_RIGHT | pal::DT_NOCLIP, true, true},
        {"Electronics", pal::DT_RIGHT, true, true},
        {"N/A N/A N/A", pal::DT_RIGHT, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " format " + std::to_string(c.format));
        ImageDC dc(200, 40);
        dc.SelectObject(&font_);
        dc.SetBkMode(pal::TRANSPARENT);
        const int width = dc.GetTextExtent(c.text).cx;
        pal::CRect rc(20, 5, 20 + (c.narrow ? width - 4 : width + 4), 35);
        dc.DrawText(c.text, &rc, c.format | pal::DT_SINGLELINE | pal::DT_VCENTER);
        const QRect ink = paltest::InkBounds(dc.Image(), kWhite);
        EXPECT_EQ(!ink.isEmpty(), c.drawn);
        if (c.drawn && !c.narrow) {
            EXPECT_GE(ink.width(), width - 4);  // whole
        }
    }
}

TEST_F(TextTest, CalcRectMeasuresWithoutDrawing) {
    ImageDC dc(200, 100);
    dc.SelectObject(&font_);
    const pal::CSize extent = dc.GetTextExtent("Measure me");
    pal::CRect rc(5, 7, 300, 300);
    const int height = dc.DrawText("Measure me", &rc, pal::DT_CALCRECT | pal::DT_SINGLELINE | pal::DT_CENTER);
    EXPECT_EQ(rc, pal::CRect(5, 7, 5 + extent.cx, 7 + extent.cy));
    EXPECT_EQ(height, extent.cy);
    EXPECT_TRUE(paltest::InkBounds(dc.Image(), kWhite).isEmpty());

    // Line breaks make lines; the widest line gives the width.
    pal::CRect two(0, 0, 300, 0);
    EXPECT_EQ(dc.DrawText("ab\r\nlonger line", &two, pal::DT_CALCRECT), 2 * extent.cy);
    EXPECT_EQ(two.Width(), dc.GetTextExtent("longer line").cx);

    // An empty text: no width, one line's height only on a single line.
    pal::CRect empty(3, 4, 50, 50);
    EXPECT_EQ(dc.DrawText("", &empty, pal::DT_CALCRECT | pal::DT_SINGLELINE), extent.cy);
    EXPECT_EQ(empty, pal::CRect(3, 4, 3, 4 + extent.cy));
    empty = pal::CRect(3, 4, 50, 50);
    dc.DrawText("", &empty, pal::DT_CALCRECT);
    EXPECT_EQ(empty, pal::CRect(3, 4, 3, 4));

    // A DC of the screen measures the same.
    pal::CClientDC screen(nullptr);
    EXPECT_NE(screen.GetSafeHdc(), nullptr);
    EXPECT_EQ(screen.GetDeviceCaps(pal::LOGPIXELSY), 96);
    screen.SelectObject(&font_);
    pal::CRect measured(0, 0, 0, 0);
    screen.DrawText("Measure me", &measured, pal::DT_CALCRECT | pal::DT_SINGLELINE);
    EXPECT_EQ(measured.Size(), extent);
}

TEST_F(TextTest, WordBreakWrapsAtBlanksWithinTheWidth) {
    ImageDC dc(200, 100);
    dc.SelectObject(&font_);
    const pal::CSize one = dc.GetTextExtent("alpha beta");
    pal::CRect rc(0, 0, one.cx + 2, 0);
    const int height = dc.DrawText("alpha beta go on", &rc, pal::DT_CALCRECT | pal::DT_WORDBREAK);
    EXPECT_EQ(height, 2 * one.cy);  // "alpha beta" / "go on"
    EXPECT_EQ(rc.Width(), one.cx);

    // A word longer than the width stays whole on its line.
    pal::CRect narrow(0, 0, 10, 0);
    dc.DrawText("unbreakable", &narrow, pal::DT_CALCRECT | pal::DT_WORDBREAK);
    EXPECT_EQ(narrow.Width(), dc.GetTextExtent("unbreakable").cx);
    EXPECT_EQ(narrow.Height(), one.cy);
}

TEST_F(TextTest, PrefixesEllipsesAndNoPrefix) {
    ImageDC dc(200, 60);
    dc.SelectObject(&font_);
    auto width = [&](const char* text, pal::UINT format) {
        pal::CRect rc(0, 0, 400, 0);
        dc.DrawText(text, &rc, format | pal::DT_CALCRECT | pal::DT_SINGLELINE);
        return rc.Width();
    };
    EXPECT_EQ(width("&File", 0), dc.GetTextExtent("File").cx);
    EXPECT_EQ(width("&File", pal::DT_NOPREFIX), dc.GetTextExtent("&File").cx);
    EXPECT_EQ(width("A&&B", 0), dc.GetTextExtent("A&B").cx);

    const int full = dc.GetTextExtent("A rather long caption").cx;
    pal::CRect rc(0, 0, full / 2, 0);
    dc.DrawText("A rather long caption", &rc, pal::DT_CALCRECT | pal::DT_SINGLELINE | pal::DT_END_ELLIPSIS);
    EXPECT_LE(rc.Width(), full / 2);
    EXPECT_GT(rc.Width(), dc.GetTextExtent("...").cx);

    // Drawn with an ellipsis, nothing lands outside the rectangle.
    pal::CRect draw(10, 10, 10 + full / 2, 40);
    dc.DrawText("A rather long caption", &draw, pal::DT_SINGLELINE | pal::DT_END_ELLIPSIS | pal::DT_NOCLIP);
    const QRect ink = paltest::InkBounds(dc.Image(), kWhite);
    EXPECT_LE(ink.right(), draw.right);
}

TEST_F(TextTest, OpaqueModeFillsTheTextCellWithTheBackgroundColour) {
    ImageDC dc(120, 40);
    dc.SelectObject(&font_);
    dc.SetBkColor(RGB(0, 0, 255));
    dc.SetTextColor(RGB(255, 255, 0));
    dc.TextOut(4, 5, "Cell");
    const pal::CSize extent = dc.GetTextExtent("Cell");
    EXPECT_EQ(paltest::InkBounds(dc.Image(), kWhite), QRect(4, 5, extent.cx, extent.cy));

    ImageDC clear(120, 40);
    clear.SelectObject(&font_);
    clear.SetBkMode(pal::TRANSPARENT);
    clear.SetBkColor(RGB(0, 0, 255));
    clear.TextOut(4, 5, "Cell");
    const QRect ink = paltest::InkBounds(clear.Image(), kWhite);
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.width() * ink.height(), extent.cx * extent.cy);  // glyphs only
    for (int x = ink.left(); x <= ink.right(); ++x)
        EXPECT_NE(clear.Pixel(x, ink.top()), RGB(0, 0, 255));
}

TEST_F(TextTest, TextAlignPlacesTextAroundItsReferencePoint) {
    ImageDC dc(160, 60);
    dc.SelectObject(&font_);
    dc.SetBkColor(RGB(0, 0, 255));
    const pal::CSize extent = dc.GetTextExtent("Ref");
    dc.SetTextAlign(pal::TA_RIGHT | pal::TA_BOTTOM);
    dc.TextOut(100, 50, "Ref");
    // The opaque cell ends at the reference point (a glyph may overhang it).
    EXPECT_EQ(dc.Pixel(100 - extent.cx, 50 - extent.cy), RGB(0, 0, 255));
    EXPECT_EQ(dc.Pixel(99, 49), RGB(0, 0, 255));
    EXPECT_EQ(dc.Pixel(100 - extent.cx - 1, 45), kWhite);
    EXPECT_EQ(dc.Pixel(90, 50), kWhite);
    EXPECT_EQ(dc.Pixel(90, 50 - extent.cy - 1), kWhite);
    EXPECT_EQ(dc.GetCurrentPosition(), pal::CPoint(0, 0));  // without TA_UPDATECP

    dc.SetTextAlign(pal::TA_UPDATECP);
    dc.MoveTo(10, 5);
    dc.TextOut(0, 0, "Ref");
    EXPECT_EQ(dc.GetCurrentPosition(), pal::CPoint(10 + extent.cx, 5));
    EXPECT_EQ(dc.Pixel(10, 5), RGB(0, 0, 255));
}

TEST_F(TextTest, Cp949TextIsDrawnAndMeasured) {
    ImageDC dc(120, 40);
    dc.SelectObject(&font_);
    const std::string hangul = "\xB0\xA1\xB3\xAA";  // two Hangul syllables in CP949
    EXPECT_GT(dc.GetTextExtent(hangul).cx, 0);
    EXPECT_EQ(dc.GetTextExtent(hangul).cx, dc.GetTextExtent(std::string_view(hangul.data(), 2)).cx * 2);
}

// A font with THAI_CHARSET makes the DC read its byte texts as CP874: the Thai letters are
// measured and drawn, where the same bytes read as CP949 would be other characters.
TEST_F(TextTest, ThaiCharsetFontReadsTextsAsCp874) {
    const char thai[] = "\xCA\xC1\xAA\xD2\xC2";  // TIS-620 of U+0E2A U+0E21 U+0E0A U+0E32 U+0E22
    pal::LOGFONT lf;
    lf.lfHeight = -14;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    lf.lfCharSet = pal::THAI_CHARSET;
    pal::CFont thai_font;
    thai_font.CreateFontIndirect(&lf);
    QFont reference;
    reference.setFamily("DejaVu Sans");
    reference.setPixelSize(14);
    reference.setHintingPreference(QFont::PreferFullHinting);
    const int thai_width = QFontMetrics(reference).horizontalAdvance(
        QString::fromUtf8("\xE0\xB8\xAA\xE0\xB8\xA1\xE0\xB8\x8A\xE0\xB8\xB2\xE0\xB8\xA2"));
    const int cp949_width =
        QFontMetrics(reference).horizontalAdvance(QString::fromStdString(pal::FromCp949(thai)));

    ImageDC dc(100, 30);
    pal::CFont* old = dc.SelectObject(&thai_font);
    EXPECT_EQ(dc.GetTextExtent(thai).cx, thai_width);
    pal::RECT rc{0, 0, 0, 0};
    dc.DrawText(thai, &rc, pal::DT_CALCRECT | pal::DT_SINGLELINE);
    EXPECT_EQ(rc.right, thai_width);
    // Back to a font of the default set: the bytes are CP949 again.
    dc.SelectObject(&font_);
    EXPECT_EQ(dc.GetTextExtent(thai).cx, cp949_width);
    dc.SelectObject(old);
}

// Korean text stays CP949 under a THAI_CHARSET font: a text is read as Korean when every byte
// above 0x7F starts a two-byte Hangul syllable of CP949 (KS X 1001 or the CP949 additions);
// anything else is read as CP874.
TEST_F(TextTest, ThaiCharsetFontReadsKoreanTextsAsCp949) {
    pal::LOGFONT lf;
    lf.lfHeight = -14;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    lf.lfCharSet = pal::THAI_CHARSET;
    pal::CFont thai_font;
    thai_font.CreateFontIndirect(&lf);
    QFont reference;
    reference.setFamily("DejaVu Sans");
    reference.setPixelSize(14);
    reference.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(reference);
    struct Case {
        const char* name;
        std::string bytes;
        bool korean;
    };
    const Case cases[] = {
        {"Hangul syllables", "\xC7\xD1\xB1\xB9", true},
        {"Hangul with Latin and digits", "Cancel \xC3\xEB\xBC\xD2 (3)", true},
        {"a CP949 addition (lead 0x81, trail a letter)", "\x81\x41", true},
        {"a CP949 addition at the square's edge", "\xC6\x52", true},
        {"Thai letters", "\xCA\xC1\xAA\xD2\xC2", false},
        {"a Thai word of two bytes", "\xE3\xB9", false},
        {"a syllable cut short", "\xC7\xD1\xB1", false},
        {"Hangul letters (jamo), not syllables", "\xA4\xA1\xA4\xA2", false},
        {"past the CP949 additions", "\xC6\x53", false},
        {"plain ASCII", "Cancel", false},
    };
    ImageDC dc(100, 30);
    pal::CFont* old = dc.SelectObject(&thai_font);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString read =
            QString::fromStdString(c.korean ? pal::FromCp949(c.bytes) : pal::FromCp874(c.bytes));
        EXPECT_EQ(dc.GetTextExtent(c.bytes).cx, metrics.horizontalAdvance(read));
        pal::RECT rc{0, 0, 0, 0};
        dc.DrawText(c.bytes, &rc, pal::DT_CALCRECT | pal::DT_SINGLELINE);
        EXPECT_EQ(rc.right, metrics.horizontalAdvance(read));
    }
    dc.SelectObject(old);
}

}  // namespace
