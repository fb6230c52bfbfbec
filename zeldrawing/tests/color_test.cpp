// Themed colours: role mappings of both looks, palette, tint table, user-interface types, and
// the theme read at every call.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "qbtest.h"
#include "zdtest.h"
#include "zeldrawing/color.h"

using pal::RGB;
using zeldrawing::kFallbackColor;

namespace {

// The colour of every role in the classic look (role 5, the button face, is checked apart).
constexpr std::array<pal::COLORREF, 53> kClassic = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(0, 0, 0),
    RGB(23, 43, 77),    RGB(255, 255, 255), 0,
    RGB(160, 160, 160), RGB(185, 187, 191), RGB(255, 255, 255),
    RGB(241, 241, 242), RGB(76, 154, 255),  RGB(255, 255, 255),
    RGB(222, 235, 255), RGB(80, 95, 121),   RGB(185, 187, 191),
    RGB(78, 84, 95),    RGB(76, 154, 255),  RGB(255, 255, 255),
    RGB(241, 241, 242), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(23, 43, 77),    RGB(160, 160, 160), RGB(23, 43, 77),
    RGB(255, 255, 255), RGB(23, 43, 77),    RGB(81, 85, 115),
    RGB(151, 160, 175), RGB(255, 255, 255), RGB(185, 187, 191),
    RGB(78, 84, 95),    RGB(185, 187, 191), RGB(0, 102, 68),
    RGB(0, 102, 68),    RGB(191, 38, 0),    RGB(191, 38, 0),
    RGB(226, 255, 238), RGB(121, 242, 192), RGB(252, 236, 230),
    RGB(255, 143, 115), RGB(223, 225, 229), RGB(255, 255, 255),
    RGB(255, 227, 128), RGB(0, 102, 68),    RGB(0, 102, 68),
    RGB(191, 38, 0),    RGB(191, 38, 0),    RGB(255, 139, 0),
    RGB(226, 255, 238), RGB(252, 236, 230), RGB(20, 151, 245),
    RGB(180, 21, 96),   RGB(238, 238, 238),
};

// The colour of every role in theme 1.
constexpr std::array<pal::COLORREF, 53> kThemed = {
    RGB(25, 27, 31),    RGB(25, 27, 31),    RGB(255, 255, 255), RGB(20, 151, 245), RGB(25, 27, 31),
    RGB(33, 36, 45),    RGB(81, 85, 115),   RGB(81, 85, 115),   RGB(25, 27, 31),   RGB(25, 27, 31),
    RGB(44, 48, 74),    RGB(20, 151, 245),  RGB(44, 48, 74),    RGB(20, 151, 245), RGB(81, 85, 115),
    RGB(81, 85, 115),   RGB(81, 85, 115),   RGB(25, 27, 31),    RGB(44, 48, 74),   RGB(25, 27, 31),
    RGB(25, 27, 31),    RGB(255, 255, 255), RGB(255, 255, 255), RGB(20, 151, 245), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(81, 85, 115),   RGB(20, 151, 245),  RGB(81, 85, 115),  RGB(102, 102, 102),
    RGB(153, 153, 153), RGB(153, 153, 153), RGB(59, 206, 33),   RGB(59, 206, 33),  RGB(255, 49, 33),
    RGB(255, 49, 33),   RGB(25, 27, 31),    RGB(25, 27, 31),    RGB(25, 27, 31),   RGB(25, 27, 31),
    RGB(25, 27, 31),    RGB(253, 152, 0),   RGB(255, 255, 255), RGB(59, 206, 33),  RGB(180, 21, 96),
    RGB(255, 49, 33),   RGB(255, 49, 33),   RGB(253, 152, 0),   RGB(59, 206, 33),  RGB(255, 49, 33),
    RGB(20, 151, 245),  RGB(180, 21, 96),   RGB(40, 44, 56),
};

class Colors : public zdtest::PreferenceTest {};

TEST_F(Colors, FirstCallOfTheProcessAlreadyReadsFilledTables) {
    // In a process where nothing has touched the colour tables yet.
    qbtest::InFreshProcess([] {
        EXPECT_EQ(zelJXColor(13, 0), RGB(7, 119, 204)) << "palette 13 is not filled";
        EXPECT_EQ(zelGetColor2(3, 0), RGB(23, 43, 77)) << "role 3 is not filled";
    });
}

TEST_F(Colors, EveryRoleOfBothMappings) {
    zdtest::SetPreferences(0);
    for (pal::UINT role = 0; role < 53; ++role) {
        const pal::COLORREF expected = role == 5 ? pal::GetSysColor(pal::COLOR_BTNFACE) : kClassic[role];
        EXPECT_EQ(zelGetColor2(role, 0), expected) << "classic role " << role;
        EXPECT_EQ(zelJXtColor2(role), expected) << "classic role " << role;
    }
    zdtest::SetPreferences(1);
    for (pal::UINT role = 0; role < 53; ++role) {
        EXPECT_EQ(zelGetColor2(role, 0), kThemed[role]) << "themed role " << role;
    }
}

TEST_F(Colors, ColorSetArgumentAndBounds) {
    struct Case {
        int theme;
        pal::UINT role;
        int colorset;
        pal::COLORREF expected;
    };
    const Case cases[] = {
        {1, 0, 0, RGB(25, 27, 31)},
        {0, 0, 0, RGB(255, 255, 255)},
        {1, 0, 1, RGB(255, 255, 255)},  // a colour set forces the classic mapping
        {0, 0, 1, RGB(255, 255, 255)},
        // The classic mapping reads the palette through the current theme's variant.
        {1, 52, 1, RGB(40, 44, 56)},
        {0, 52, 1, RGB(238, 238, 238)},
        // Role 5 of the classic mapping is the system's own button face, also while the dark look
        // supplies the system colours (a grid's caption cells under its black classic text).
        {1, 5, 1, RGB(212, 208, 200)},
        {0, 5, 1, RGB(212, 208, 200)},
        {0, 53, 0, kFallbackColor},
        {1, 53, 0, kFallbackColor},
        {1, static_cast<pal::UINT>(-1), 0, kFallbackColor},
        {0, static_cast<pal::UINT>(-1), 1, kFallbackColor},
        {2, 0, 0, RGB(255, 255, 255)},  // any theme other than 1 is the classic look
    };
    for (const Case& c : cases) {
        zdtest::SetPreferences(c.theme);
        EXPECT_EQ(zelGetColor2(c.role, c.colorset), c.expected)
            << "theme " << c.theme << " role " << c.role << " set " << c.colorset;
    }
    EXPECT_EQ(kFallbackColor, 0x00FFFF00u);
}

TEST_F(Colors, PaletteTintAndUiTypes) {
    zdtest::SetPreferences(1);
    EXPECT_EQ(zelJXColor(0, 0), kFallbackColor);
    EXPECT_EQ(zelJXColor(36, 0), kFallbackColor);
    EXPECT_EQ(zelJXColor(28, 0), RGB(25, 27, 31));
    EXPECT_EQ(zelJXColor(28, 1), RGB(255, 255, 255));
    EXPECT_EQ(zelJXColor(35, 0), RGB(56, 206, 33));
    EXPECT_EQ(zelUIColor(5), RGB(44, 48, 74));  // theme 1: palette 26 of the dark variant
    EXPECT_EQ(zelUIColor(11), kFallbackColor);
    EXPECT_EQ(zelUIColor(-1), kFallbackColor);
    EXPECT_EQ(zelGetColor(4, 7), RGB(13, 20, 36));
    zdtest::SetPreferences(0);
    EXPECT_EQ(zelJXColor(28, 0), RGB(255, 255, 255));
    EXPECT_EQ(zelJXColor(35, 0), RGB(214, 40, 88));
    EXPECT_EQ(zelUIColor(5), RGB(238, 238, 238));
    EXPECT_EQ(zelUIColor(10), RGB(238, 238, 238));
    EXPECT_EQ(zelGetColor(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(zelGetColor(2, 5), RGB(76, 154, 255));
    EXPECT_EQ(zelGetColor(5, 0), kFallbackColor);
    EXPECT_EQ(zelGetColor(0, 8), kFallbackColor);
}

// The system colours follow the look: in the dark one the window, button face and their texts
// are the theme's roles (so a grid's empty area or a dialog is not white), in the classic one
// and without an active store they are the built-in ones. Pairs left alone stay readable.
TEST_F(Colors, SystemColoursFollowTheTheme) {
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    zdtest::SetPreferences(1);
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_WINDOW), zelGetColor2(0, 0));
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_WINDOW), RGB(25, 27, 31));
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_WINDOWTEXT), RGB(255, 255, 255));
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_BTNTEXT), RGB(255, 255, 255));
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_3DFACE), zelGetColor2(5, 0));
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_INFOBK), RGB(255, 255, 225));
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_INFOTEXT), RGB(0, 0, 0));
    pal::LOGBRUSH lb{};
    pal::GetObject(pal::GetSysColorBrush(pal::COLOR_WINDOW), sizeof(lb), &lb);
    EXPECT_EQ(lb.lbColor, RGB(25, 27, 31));
    pref->SetColorTheme(0);
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(zelGetColor2(5, 0), RGB(212, 208, 200));
    pref->SetColorTheme(1);
    pref->SetActive(0);
    EXPECT_EQ(pal::GetSysColor(pal::COLOR_WINDOWTEXT), RGB(0, 0, 0));
}

TEST_F(Colors, ThemeChangeTakesEffectAtTheNextRequest) {
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    // Before the store is active the theme reads 0: the classic look.
    EXPECT_EQ(zelGetColor2(1, 0), RGB(255, 255, 255));
    zdtest::SetPreferences(1);
    EXPECT_EQ(zelGetColor2(1, 0), RGB(25, 27, 31));
    pref->SetColorTheme(0);
    EXPECT_EQ(zelGetColor2(1, 0), RGB(255, 255, 255));
    pref->SetColorTheme(1);
    EXPECT_EQ(zelJXColor(33, 0), RGB(40, 44, 56));
    pref->SetActive(0);
    EXPECT_EQ(zelJXColor(33, 0), RGB(238, 238, 238));
}

}  // namespace
