// Trading colour sets: HSL adjustment, the colour set and TR colours, PimColor values.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qbtest.h"
#include "zdtest.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"

using pal::RGB;
using namespace zeldrawing;

namespace {

TEST(PimColor, MakeAndType) {
    EXPECT_EQ(ColorsetMakePimColor(13, 0.2f, -0.05f), 0x100D5F78u);
    struct Case {
        float lumi;
        std::uint32_t low_byte;
    };
    const Case cases[] = {{3.0f, 200}, {-3.0f, 0}, {-0.006f, 99}, {0.006f, 101}, {0.004f, 100}, {0.0f, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(ColorsetMakePimColor(2, c.lumi, 0.0f) & 0xFF, c.low_byte) << c.lumi;
    }
    const PimColor vd = ColorsetMakePimColorForVD(4, 150, -150);
    EXPECT_EQ(vd, 0x10040000u | (0u << 8) | 200u);
    EXPECT_EQ(ColorsetMakePimColorForVD(4, -20, 35), 0x10048750u);
    EXPECT_EQ(RgbMakePimColor(RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(SystemMakePimColor(15), 0x200F0000u);
    EXPECT_EQ(PimColorGetType(0x200F0000u), 2);
    EXPECT_EQ(PimColorGetType(0x100D5F78u), 1);
    EXPECT_EQ(PimColorGetType(0x00FF0000u), 0);
}

TEST(PimColor, TextForm) {
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    pal::DWORD size = 9;
    EXPECT_EQ(PimColorGetString(0x200F0000u, buffer, &size), 0);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(PimColorGetString(0x200F0000u, buffer, &size), 1);
    EXPECT_STREQ(buffer, "537853952");
    EXPECT_EQ(PimColorGetString(0x200F0000u, nullptr, &size), 0);
    EXPECT_EQ(PimColorGetString(0x200F0000u, buffer, nullptr), 0);
    EXPECT_EQ(StringGetPimColor("537853952"), 0x200F0000u);
    EXPECT_EQ(StringGetPimColor("4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(StringGetPimColor(nullptr), 0u);
}

TEST(PimColor, Context) {
    PIMCOLOR_CONTEXT context;
    ASSERT_EQ(PimColorGetContext(0x100D5F78u, &context), 1);
    EXPECT_EQ(context.nIndex, 13);
    EXPECT_FLOAT_EQ(context.fLumi, 0.2f);
    EXPECT_FLOAT_EQ(context.fSatu, -0.05f);
    ASSERT_EQ(PimColorGetContext(SystemMakePimColor(15), &context), 1);
    EXPECT_EQ(context.nIndex, 15);
    EXPECT_EQ(context.fLumi, 0.0f);
    ASSERT_EQ(PimColorGetContext(RGB(10, 20, 30), &context), 1);
    EXPECT_EQ(context.nIndex, 0);
    context.cbSize = 12;
    EXPECT_EQ(PimColorGetContext(0x100D5F78u, &context), 0);
    EXPECT_EQ(PimColorGetContext(0x100D5F78u, nullptr), 0);

    PIMCOLOR_CONTEXT_VD vd;
    ASSERT_EQ(PimColorGetContextForVD(0x100D5F78u, &vd), 1);
    EXPECT_EQ(vd.nIndex, 13);
    EXPECT_EQ(vd.nLumi, 20);
    EXPECT_EQ(vd.nSatu, -5);
    vd.cbSize = 20;
    EXPECT_EQ(PimColorGetContextForVD(0x100D5F78u, &vd), 0);
}

TEST(HslAdjustment, Modes) {
    // Invert: lightness 1 becomes 0, and a lightness between 0.3 and 0.7 becomes 0.
    EXPECT_EQ(RgbGetColor(RGB(255, 255, 255), 0.0f, 0.0f, CGCF_INVERT), RGB(0, 0, 0));
    EXPECT_EQ(RgbGetColor(RGB(128, 128, 128), 0.5f, 0.5f, CGCF_INVERT), RGB(0, 0, 0));
    EXPECT_EQ(RgbGetColor(RGB(0, 0, 0), 0.0f, 0.0f, CGCF_INVERT), RGB(255, 255, 255));
    // Inverting turns the hue by 180 degrees: a dark red becomes a light cyan.
    EXPECT_TRUE(
        zdtest::NearColor(RgbGetColor(RGB(64, 0, 0), 0.0f, 0.0f, CGCF_INVERT), RGB(191, 255, 255), 2));
    // Simple: lightness up, saturation limited to 0..1.
    EXPECT_EQ(RgbGetColor(RGB(100, 100, 100), 1.0f, 0.0f, CGCF_SIMPLE), RGB(255, 255, 255));
    EXPECT_EQ(RgbGetColor(RGB(100, 100, 100), -1.0f, 0.0f, CGCF_SIMPLE), RGB(0, 0, 0));
    EXPECT_EQ(RgbGetColor(RGB(255, 0, 0), 0.0f, -1.0f, CGCF_SIMPLE), RGB(127, 127, 127));
    EXPECT_TRUE(zdtest::NearColor(RgbGetColor(RGB(255, 0, 0), 0.25f, 0.0f, CGCF_SIMPLE), RGB(255, 127, 127)));
    // Sensible: a light colour is darkened by a positive delta, a dark one lightened.
    const pal::COLORREF light = RgbGetColor(RGB(200, 200, 200), 0.1f, 0.0f, CGCF_SENSIBLE);
    const pal::COLORREF dark = RgbGetColor(RGB(50, 50, 50), 0.1f, 0.0f, CGCF_SENSIBLE);
    EXPECT_LT(pal::GetRValue(light), 200);
    EXPECT_GT(pal::GetRValue(dark), 50);
    // Zero deltas convert back and forth, which may move a channel by one.
    for (pal::COLORREF c : {RGB(7, 119, 204), RGB(214, 40, 88), RGB(1, 2, 3), RGB(250, 251, 249)}) {
        EXPECT_TRUE(zdtest::NearColor(RgbGetColor(c, 0.0f, 0.0f, CGCF_SIMPLE), c));
    }
    // Other modes return the colour unchanged.
    EXPECT_EQ(RgbGetColor(RGB(7, 119, 204), 0.5f, 0.5f, 3), RGB(7, 119, 204));
    EXPECT_EQ(RgbGetColor(RGB(7, 119, 204), 0.5f, 0.5f, -1), RGB(7, 119, 204));
}

class Colorset : public zdtest::PreferenceTest {};

// The set is filled at its first use in a process; here a fresh process's.
TEST_F(Colorset, FilledFromTheRolesOfTheFirstCall) {
    qbtest::InFreshProcess([] {
        zdtest::SetPreferences(1);
        EXPECT_TRUE(zdtest::NearColor(ColorsetGetColor(CCI_RISE, 0.0f, 0.0f, CGCF_SIMPLE), RGB(59, 206, 33)))
            << "rise";
        // The set keeps what it was filled with: a later theme change does not refill it.
        mcfg_GetIPreference()->SetColorTheme(0);
        EXPECT_TRUE(zdtest::NearColor(ColorsetGetColor(CCI_RISE, 0.0f, 0.0f, CGCF_SIMPLE), RGB(59, 206, 33)))
            << "rise after a theme change";
        EXPECT_TRUE(
            zdtest::NearColor(ColorsetGetColor(CCI_TR_TEXT, 0.0f, 0.0f, CGCF_SIMPLE), RGB(255, 255, 255)))
            << "TR text";
        EXPECT_TRUE(zdtest::NearColor(ColorsetGetColor(-1, 0.0f, 0.0f, CGCF_SIMPLE), RGB(0, 0, 0), 0))
            << "outside the set";
        // Colour 0, lightened.
        EXPECT_TRUE(zdtest::NearColor(ColorsetGetColor(19, 0.5f, 0.0f, CGCF_SIMPLE), RGB(127, 127, 127), 0))
            << "19 lightened";
    });
}

TEST_F(Colorset, SetEntryAndResolvePimColors) {
    zdtest::SetPreferences(0);
    ColorsetSetColor(CCI_RISE, RGB(255, 0, 0));
    ColorsetSetColor(19, RGB(1, 1, 1));  // ignored
    EXPECT_EQ(PimColorGetColor(ColorsetMakePimColor(CCI_RISE, 0.0f, 0.0f), 0.0f, 0.0f), RGB(255, 0, 0));
    // The colour's own deltas add to the caller's; the sum is limited to -1..1.
    const PimColor lighter = ColorsetMakePimColor(CCI_RISE, 0.15f, 0.0f);
    EXPECT_TRUE(zdtest::NearColor(PimColorGetColor(lighter, 0.1f, 0.0f), RGB(255, 127, 127)));
    EXPECT_EQ(PimColorGetColor(ColorsetMakePimColor(CCI_RISE, 1.0f, 0.0f), 1.0f, 0.0f), RGB(255, 255, 255));
    EXPECT_EQ(PimColorGetColor(ColorsetMakePimColor(CCI_RISE, -1.0f, 0.0f), 0.5f, 0.0f), RGB(0, 0, 0));
    EXPECT_EQ(PimColorGetColor(SystemMakePimColor(pal::COLOR_WINDOW), 0.0f, 0.0f),
              RgbGetColor(pal::GetSysColor(pal::COLOR_WINDOW), 0.0f, 0.0f, CGCF_SIMPLE));
    EXPECT_EQ(PimColorGetColor(RGB(255, 0, 0), -0.25f, 0.0f),
              RgbGetColor(RGB(255, 0, 0), -0.25f, 0.0f, CGCF_SIMPLE));
}

class TrColors : public zdtest::PreferenceTest {};

TEST_F(TrColors, TypesFromRolesAndTheTable) {
    zdtest::SetPreferences(0);
    EXPECT_EQ(GetTRColor(1), zelGetColor2(32, 0));
    EXPECT_EQ(GetTRColor(9), zelGetColor2(9, 0));
    EXPECT_EQ(GetTRColor(35), zelGetColor2(9, 0));
    EXPECT_EQ(GetTRColor(34), zelGetColor2(10, 0));
    // The table is empty until it is filled.
    EXPECT_EQ(GetTRColor(22), 0u);
    InitTRColor();
    EXPECT_EQ(GetTRColor(22), ColorsetGetColor(CCI_MAINTB_BACK, 0.0f, 0.0f, CGCF_SIMPLE));
    EXPECT_EQ(GetTRColor(23), ColorsetGetColor(CCI_MAINTB_TEXT, 0.0f, 0.0f, CGCF_SIMPLE));
    EXPECT_EQ(GetTRColor(33), ColorsetGetColor(CCI_MAINJS_BACK, 0.0f, 0.0f, CGCF_SIMPLE));
    EXPECT_EQ(GetTRColor(25), ColorsetGetColor(CCI_FALL_BACK, -0.06f, -0.05f, CGCF_SIMPLE));
    EXPECT_EQ(GetTRColor(28), zelGetColor2(1, 0));
    EXPECT_EQ(GetTRColor(36), 0u);
    EXPECT_EQ(GetTRColor(-1), 0u);
    // A later fill replaces the table with the colours of that moment.
    ColorsetSetColor(CCI_MAINTB_BACK, RGB(255, 0, 0));
    InitTRColor();
    EXPECT_EQ(GetTRColor(22), RGB(255, 0, 0));
    EXPECT_EQ(GetTRColor(36), 0u);
}

}  // namespace
