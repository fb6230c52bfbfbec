// Fonts by kind, sizes from the preferences, the face and its stand-in, text measuring and the
// layout measures.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QRawFont>

#include <cstring>

#include "zdtest.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"

using namespace zeldrawing;

namespace {

pal::LOGFONT LogFontOf(pal::HFONT font) {
    pal::LOGFONT lf;
    EXPECT_EQ(pal::GetObject(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    return lf;
}

class Fonts : public zdtest::PreferenceTest {
protected:
    void SetUp() override {
        paltest::GuiApp();
        FreeAllResources();  // no font, nor reference to one, from an earlier test
        zdtest::SetPreferences(0);
    }
};

TEST_F(Fonts, EqualKindsShareOneFontAndEveryCallAddsAReference) {
    zdtest::SetPreferences(0, 1, 0);  // user-interface text 13 pixels, content text 12
    const pal::HFONT bold_ui = zelGetFont(1);
    ASSERT_NE(bold_ui, nullptr);
    EXPECT_EQ(zelGetFont(2), bold_ui);
    const pal::HFONT bold_content = zelGetFont(3);
    EXPECT_EQ(zelGetFont(5), bold_content);
    EXPECT_EQ(zelGetFont(7), zelGetFont(9));
    EXPECT_EQ(zelGetFont(8), zelGetFont(9));
    EXPECT_NE(zelGetFont(4), bold_content);
    EXPECT_NE(bold_ui, bold_content);
    // The same key is the same font, whichever kind asked: bold 12 pixels of kind 1 at the
    // smaller user-interface size.
    zdtest::SetPreferences(0, 0, 0);
    EXPECT_EQ(zelGetFont(1), bold_content);
    // Three gets of the bold 12-pixel font so far: one more makes four.
    EXPECT_EQ(AddRefResource(bold_content), 4);
    EXPECT_EQ(ReleaseResource(bold_content), 3);
    EXPECT_EQ(zelGetCFont(3)->GetSafeHandle(), bold_content);
    EXPECT_EQ(zelGetFontEx(0, 30, 0), zelGetFont(0));  // the size argument has no effect
}

TEST_F(Fonts, SizesFollowThePreferencesAtEveryCall) {
    struct Case {
        int ui_index, content_index, kind, pixels;
    };
    const Case cases[] = {
        {1, 1, 0, 13}, {1, 1, 4, 12},  {2, 0, 1, 13},  {0, 2, 0, 12}, {0, 2, 3, 13},
        {0, 2, 4, 13}, {3, 3, 2, 12},  {3, 3, 5, 12},  {1, 2, 6, 12}, {1, 0, 7, 13},
        {0, 0, 9, 13}, {0, 2, 42, 13}, {0, 0, -3, 12},
    };
    for (const Case& c : cases) {
        zdtest::SetPreferences(0, c.ui_index, c.content_index);
        EXPECT_EQ(LogFontOf(zelGetFont(c.kind)).lfHeight, -c.pixels)
            << "ui " << c.ui_index << " content " << c.content_index << " kind " << c.kind;
    }
    // Before the store is active both indexes read 0.
    mcfg_GetIPreference()->SetActive(0);
    EXPECT_EQ(LogFontOf(zelGetFont(0)).lfHeight, -12);
    EXPECT_EQ(LogFontOf(zelGetFont(4)).lfHeight, -12);
}

TEST_F(Fonts, FixedSizesAndOverride) {
    EXPECT_EQ(LogFontOf(zelGetFixFont(6, -1)).lfHeight, -12);
    EXPECT_EQ(LogFontOf(zelGetFixFont(6, 20)).lfHeight, -20);
    EXPECT_EQ(LogFontOf(zelGetFixFont(9, 20)).lfHeight, -20);
    EXPECT_EQ(LogFontOf(zelGetFixFontEx(0, 20, 0, 16)).lfHeight, -16);
    EXPECT_EQ(LogFontOf(zelGetFixFontEx(0, -1, 0, 0)).lfHeight, -12);
    EXPECT_EQ(LogFontOf(zelGetFontEx(4, 20, 0)).lfHeight, -12);
    EXPECT_EQ(zelGetFixCFontEx(0, 20, 0, 16)->GetSafeHandle(), zelGetFixFontEx(0, 20, 0, 16));
    EXPECT_EQ(zelGetFixCFont(6, 20)->GetSafeHandle(), zelGetFixFont(6, 20));
    EXPECT_EQ(zelGetCFontEx(4, 0, 5)->GetSafeHandle(), zelGetFontEx(4, 0, 5));
}

TEST_F(Fonts, StyleWordOnlyForKindFourAndOtherNumbers) {
    struct Case {
        int kind;
        pal::DWORD flags;
        int weight;
        int italic;
        int underline;
    };
    const Case cases[] = {
        {4, 5, 700, 1, 0}, {4, 2, 600, 0, 0}, {4, 3, 700, 0, 0}, {4, 8, 400, 0, 1},  {4, 0, 400, 0, 0},
        {0, 5, 400, 0, 0}, {3, 0, 700, 0, 0}, {3, 4, 700, 0, 0}, {42, 6, 600, 1, 0}, {6, 1, 400, 0, 0},
    };
    for (const Case& c : cases) {
        const pal::LOGFONT lf = LogFontOf(zelGetFontEx(c.kind, 0, c.flags));
        EXPECT_EQ(lf.lfWeight, c.weight) << "kind " << c.kind << " flags " << c.flags;
        EXPECT_EQ(lf.lfItalic, c.italic) << "kind " << c.kind << " flags " << c.flags;
        EXPECT_EQ(lf.lfUnderline, c.underline) << "kind " << c.kind << " flags " << c.flags;
        EXPECT_STREQ(lf.lfFaceName, "Kib Text");
        EXPECT_EQ(lf.lfWidth, 0);
        EXPECT_EQ(lf.lfStrikeOut, 0);
    }
}

TEST_F(Fonts, CharacterSetIsPartOfTheFontIdentity) {
    // Bold content text for Thai and for Hangul: two fonts with their own character sets.
    const pal::HFONT thai = zelGetFontEx(3, 0, FONT_CHARSET_THAI);
    const pal::HFONT hangul = zelGetFontEx(3, 0, FONT_CHARSET_HANGUL);
    ASSERT_NE(thai, nullptr);
    ASSERT_NE(hangul, nullptr);
    EXPECT_NE(thai, hangul);
    EXPECT_EQ(LogFontOf(thai).lfCharSet, pal::THAI_CHARSET);
    EXPECT_EQ(LogFontOf(hangul).lfCharSet, pal::HANGUL_CHARSET);
    // The character-set bits are tested in order; none gives Thai.
    EXPECT_EQ(zelGetFont(3), thai);
    EXPECT_EQ(zelGetFontEx(3, 0, FONT_CHARSET_THAI | FONT_CHARSET_HANGUL), thai);
    EXPECT_EQ(zelGetFontEx(3, 0, FONT_CHARSET_HANGUL | FONT_CHARSET_DEFAULT), hangul);
    EXPECT_EQ(LogFontOf(zelGetFontEx(0, 0, FONT_CHARSET_DEFAULT)).lfCharSet, pal::DEFAULT_CHARSET);
}

TEST_F(Fonts, FaceStandsForInstalledThaiAndHangulFonts) {
    // The face is mapped from the library's load on, also for fonts that other code makes.
    pal::LOGFONT own;
    own.lfHeight = -12;
    std::strcpy(own.lfFaceName, "Kib Text");
    const pal::HFONT direct = pal::CreateFontIndirect(&own);
    EXPECT_EQ(QFontInfo(pal::QFontOf(direct)).family(), QStringLiteral("Loma"));
    pal::DeleteObject(direct);

    const QFont font = pal::QFontOf(zelGetFont(4));
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Loma"));
    const QRawFont thai = QRawFont::fromFont(font, QFontDatabase::Thai);
    EXPECT_TRUE(thai.supportsCharacter(QChar(0x0E01)));
    const QRawFont korean = QRawFont::fromFont(font, QFontDatabase::Korean);
    EXPECT_EQ(korean.familyName(), QStringLiteral("LexiGulim"));
    EXPECT_TRUE(korean.supportsCharacter(QChar(0xD55C)));

    // Hangul text (CP949) on a picture, for a person to look at.
    paltest::ImageDC dc(160, 40);
    pal::CFont* cfont = zelGetCFont(4);
    const pal::HGDIOBJ previous = dc.SelectObject(cfont->GetSafeHandle());
    dc.TextOut(4, 4, "Kib Text \xC7\xD1\xB1\xDB");
    dc.SelectObject(zelGetFont(3));
    dc.TextOut(4, 20, "Bold \xC7\xD1\xB1\xDB 123");
    dc.SelectObject(previous);
    EXPECT_FALSE(paltest::InkBounds(dc.Image(), pal::RGB(255, 255, 255)).isEmpty());
    zdtest::SaveArtefact(dc.Image(), "fonts_hangul");
}

// The ink of a text drawn with a font, cut to its bounds.
QImage InkOf(pal::HFONT font, const char* text) {
    paltest::ImageDC dc(240, 48);
    const pal::HGDIOBJ previous = dc.SelectObject(font);
    dc.SetBkMode(pal::TRANSPARENT);
    dc.TextOut(4, 4, text);
    dc.SelectObject(previous);
    const QImage image = dc.Image();
    return image.copy(paltest::InkBounds(image, pal::RGB(255, 255, 255)));
}

// The font of a request with another face and character set.
pal::HFONT InFace(pal::HFONT font, const char* face, pal::BYTE charset) {
    pal::LOGFONT lf = LogFontOf(font);
    std::strcpy(lf.lfFaceName, face);
    lf.lfCharSet = charset;
    return pal::CreateFontIndirect(&lf);
}

// Korean text takes the Hangul face whatever character set a font asks for: one caption (CP949)
// drawn with every kind, in each of the sets, leaves the ink of the same caption drawn with the
// Hangul face at the font's size and weight. Thai text (CP874) with a Thai-set font stays Thai:
// the ink of the Thai face, not of its bytes read as CP949.
TEST_F(Fonts, KoreanTextTakesTheHangulFaceWithEveryKindAndThaiStaysThai) {
    // Hangul only: the face's Latin letters and blanks come from its Thai font.
    const char korean[] = "\xC1\xD6\xB9\xAE\xC3\xEB\xBC\xD2";  // "order cancel"
    const char thai[] = "\xCA\xC1\xAA\xD2\xC2";                // TIS-620, five letters
    for (int kind = 0; kind <= 10; ++kind) {
        for (const pal::DWORD set : {0u, FONT_CHARSET_THAI, FONT_CHARSET_HANGUL, FONT_CHARSET_DEFAULT}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " set bits " << std::hex << set);
            const pal::HFONT font = zelGetFontEx(kind, 0, set);
            ASSERT_NE(font, nullptr);
            const pal::HFONT hangul = InFace(font, "LexiGulim", pal::HANGUL_CHARSET);
            const QImage ink = InkOf(font, korean);
            ASSERT_FALSE(ink.isNull());
            EXPECT_TRUE(ink == InkOf(hangul, korean));
            pal::DeleteObject(hangul);
            if (LogFontOf(font).lfCharSet == pal::THAI_CHARSET) {
                const pal::HFONT loma = InFace(font, "Loma", pal::THAI_CHARSET);
                const pal::HFONT as_cp949 = InFace(font, "Kib Text", pal::HANGUL_CHARSET);
                EXPECT_TRUE(InkOf(font, thai) == InkOf(loma, thai));
                EXPECT_FALSE(InkOf(font, thai) == InkOf(as_cp949, thai));
                pal::DeleteObject(loma);
                pal::DeleteObject(as_cp949);
            }
        }
    }
    paltest::ImageDC dc(200, 40);
    const pal::HGDIOBJ previous = dc.SelectObject(zelGetFont(4));
    dc.TextOut(4, 4, korean);
    dc.SelectObject(zelGetFont(3));
    dc.TextOut(4, 20, thai);
    dc.SelectObject(previous);
    zdtest::SaveArtefact(dc.Image(), "fonts_korean_and_thai");
}

TEST_F(Fonts, MeasuringOnAContext) {
    paltest::ImageDC dc(100, 40);
    const pal::HFONT font = zelGetFont(4);
    const pal::HGDIOBJ before = dc.SelectObject(zelGetFont(6));
    const pal::SIZE size = zelGetFontStringSize(dc.GetSafeHdc(), font, "Quill 123");
    EXPECT_GT(size.cx, 20);
    EXPECT_GT(size.cy, 10);
    // The context keeps its own font.
    EXPECT_EQ(dc.GetCurrentFont()->GetSafeHandle(), zelGetFont(6));
    dc.SelectObject(font);
    const pal::CSize direct = dc.GetTextExtent("Quill 123");
    EXPECT_EQ(size.cx, direct.cx);
    EXPECT_EQ(size.cy, direct.cy);
    dc.SelectObject(before);

    const pal::SIZE control = zelGetFontStringSize2(dc.GetSafeHdc(), font, "Quill 123", 1);
    EXPECT_EQ(control.cx, size.cx + 20);
    EXPECT_EQ(control.cy, 25);
    const pal::SIZE plain = zelGetFontStringSize2(dc.GetSafeHdc(), font, "Quill 123", 0);
    EXPECT_EQ(plain.cx, size.cx);
    EXPECT_EQ(plain.cy, size.cy);
    // A larger font measures larger.
    EXPECT_GT(zelGetFontStringSize(dc.GetSafeHdc(), zelGetFixFont(4, 24), "Quill 123").cx, size.cx);

    for (const pal::SIZE& none :
         {zelGetFontStringSize(nullptr, font, "a"), zelGetFontStringSize(dc.GetSafeHdc(), nullptr, "a"),
          zelGetFontStringSize(dc.GetSafeHdc(), font, nullptr),
          zelGetFontStringSize2(dc.GetSafeHdc(), nullptr, "a", 0)}) {
        EXPECT_EQ(none.cx, 0);
        EXPECT_EQ(none.cy, 0);
    }
}

// With the flag the control size follows whatever the plain measure gives: a missing font,
// context, painter or text measures 0 x 0, and the control that holds it is 20 x 25.
TEST_F(Fonts, ControlSizeOfANothingMeasure) {
    paltest::ImageDC dc(100, 40);
    const pal::HFONT font = zelGetFont(4);
    QImage image(100, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    const QFont qfont = pal::QFontOf(font);
    const struct {
        const char* what;
        pal::SIZE control;
    } cases[] = {
        {"no font", zelGetFontStringSize2(dc.GetSafeHdc(), nullptr, "a", 1)},
        {"no context", zelGetFontStringSize2(nullptr, font, "a", 1)},
        {"no text", zelGetFontStringSize2(dc.GetSafeHdc(), font, nullptr, 1)},
        {"layout, no font", zelGetFontStringSizeGdi2(&painter, nullptr, "a", 1)},
        {"layout, no painter", zelGetFontStringSizeGdi2(nullptr, &qfont, "a", 1)},
        {"layout, no text", zelGetFontStringSizeGdi2(&painter, &qfont, nullptr, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.control.cx, 20);
        EXPECT_EQ(c.control.cy, 25);
    }
}

TEST_F(Fonts, MeasuringWithATextLayout) {
    QImage image(100, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    const QFont font = pal::QFontOf(zelGetFont(4));
    const pal::SIZE size = zelGetFontStringSizeGdi(&painter, &font, "Quill 123");
    EXPECT_GT(size.cx, 20);
    EXPECT_GT(size.cy, 10);
    const pal::SIZE control = zelGetFontStringSizeGdi2(&painter, &font, "Quill 123", 1);
    EXPECT_EQ(control.cx, size.cx + 20);
    EXPECT_EQ(control.cy, 25);
    EXPECT_EQ(zelGetFontStringSizeGdi(&painter, nullptr, "a").cx, 0);
    EXPECT_EQ(zelGetFontStringSizeGdi(nullptr, &font, "a").cx, 0);
}

TEST_F(Fonts, FontsLiveInTheResourceCache) {
    const pal::HFONT font = zelGetFont(4);
    zelGetClearFont();
    FreeAllResourcesFont();
    EXPECT_EQ(pal::GetObjectType(font), pal::OBJ_FONT);  // clearing fonts does nothing
    EXPECT_EQ(ReleaseResource(font), 0);
    EXPECT_EQ(pal::GetObjectType(font), 0);
    EXPECT_EQ(ReleaseResource(font), -1);
    const pal::HFONT again = zelGetFont(4);
    EXPECT_NE(again, font);
    EXPECT_STREQ(LogFontOf(again).lfFaceName, "Kib Text");
}

TEST_F(Fonts, OleFontDescription) {
    for (int content : {1, 2}) {
        zdtest::SetPreferences(0, 0, content);
        FONTDESC desc = GetIFontDesc();
        EXPECT_EQ(desc.cbSizeofstruct, sizeof(FONTDESC));
        EXPECT_EQ(pal::com::BstrToCp949(desc.lpstrName), "Kib Text");
        EXPECT_EQ(desc.cySize, 90000);  // 9 points for both content sizes
        EXPECT_EQ(desc.sWeight, 400);
        EXPECT_EQ(desc.sCharset, 222);
        EXPECT_EQ(desc.fItalic, 0);
        EXPECT_EQ(desc.fUnderline, 0);
        EXPECT_EQ(desc.fStrikethrough, 0);
        // Each call hands out a new name that the caller owns.
        FONTDESC second = GetIFontDesc();
        EXPECT_NE(second.lpstrName, desc.lpstrName);
        pal::SysFreeString(desc.lpstrName);
        pal::SysFreeString(second.lpstrName);
    }
}

TEST(LayoutMeasures, Values) {
    EXPECT_EQ(zelGetListHeaderHeight(), 25);
    EXPECT_EQ(zelGetListDataHeight(), 25);
    EXPECT_EQ(zelGetControlHeight(0), 25);
    EXPECT_EQ(zelGetControlHeight(7), 35);
    EXPECT_EQ(zelGetControlHeight(-1), 35);
    EXPECT_EQ(zelGetControlHGap(), 5);
    EXPECT_EQ(zelGetControlVGap(), 5);
}

}  // namespace
