// Themed colours: the base palette and tint table of each look and the colour roles.

#include <array>

#include "pal/gdi.h"
#include "zelManage/preference.h"
#include "zeldrawing/color.h"

namespace {

using pal::COLORREF;
using pal::RGB;
using zeldrawing::kFallbackColor;

constexpr int kPaletteSize = 36;
constexpr int kTintRows = 5;
constexpr int kTintColumns = 8;
constexpr int kRoleCount = 53;
constexpr int kUiTypeCount = 11;

// The owner of the colour tables, one per process. The tables are filled once when it is
// made, which happens before any colour is read, and never change afterwards.
class CColorMgr {
public:
    CColorMgr() {
        FillClassicPalette();
        FillThemePalette();
        FillClassicTint();
        FillThemeTint();
    }
    virtual ~CColorMgr() = default;

    // Variant 0 classic, 1 theme 1.
    std::array<std::array<COLORREF, kPaletteSize>, 2> palette{};
    std::array<std::array<std::array<COLORREF, kTintColumns>, kTintRows>, 2> tint{};

private:
    void FillClassicPalette() {
        palette[0] = {RGB(0, 255, 255),   RGB(0, 0, 0),       RGB(51, 51, 51),    RGB(102, 102, 102),
                      RGB(119, 119, 119), RGB(153, 153, 153), RGB(238, 238, 238), RGB(221, 221, 221),
                      RGB(170, 170, 170), RGB(248, 248, 248), RGB(81, 85, 115),   RGB(255, 255, 255),
                      RGB(214, 40, 88),   RGB(7, 119, 204),   RGB(58, 194, 34),   RGB(125, 102, 109),
                      RGB(0, 68, 204),    RGB(149, 0, 70),    RGB(255, 232, 238), RGB(225, 241, 254),
                      RGB(108, 21, 21),   RGB(255, 198, 1),   RGB(23, 175, 152),  RGB(7, 183, 3),
                      RGB(214, 40, 196),  RGB(33, 36, 45),    RGB(39, 41, 56),    RGB(180, 21, 96),
                      RGB(255, 255, 255), RGB(20, 151, 245),  RGB(59, 206, 33),   RGB(255, 49, 33),
                      RGB(253, 152, 0),   RGB(238, 238, 238), RGB(238, 238, 238), RGB(214, 40, 88)};
    }
    void FillThemePalette() {
        palette[1] = palette[0];
        palette[1][26] = RGB(44, 48, 74);
        palette[1][28] = RGB(25, 27, 31);
        palette[1][33] = RGB(40, 44, 56);
        palette[1][34] = RGB(33, 36, 45);
        palette[1][35] = RGB(56, 206, 33);
    }
    void FillClassicTint() {
        tint[0] = {{
            {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
             RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)},
            {RGB(252, 236, 230), RGB(255, 250, 229), RGB(226, 255, 238), RGB(255, 230, 253),
             RGB(229, 252, 255), RGB(222, 235, 255), RGB(223, 225, 229), RGB(241, 241, 242)},
            {RGB(255, 143, 115), RGB(255, 227, 128), RGB(121, 242, 192), RGB(217, 141, 177),
             RGB(121, 226, 242), RGB(76, 154, 255), RGB(151, 160, 175), RGB(185, 187, 191)},
            {RGB(255, 86, 48), RGB(255, 171, 0), RGB(54, 178, 126), RGB(192, 84, 149), RGB(0, 184, 217),
             RGB(0, 102, 255), RGB(80, 95, 121), RGB(78, 84, 95)},
            {RGB(191, 38, 0), RGB(255, 139, 0), RGB(0, 102, 68), RGB(148, 50, 115), RGB(0, 141, 166),
             RGB(7, 71, 166), RGB(23, 43, 77), RGB(13, 20, 36)},
        }};
    }
    void FillThemeTint() { tint[1] = tint[0]; }
};

const CColorMgr& ColorMgr() {
    static const CColorMgr mgr;
    return mgr;
}

// The source of a role in the classic mapping.
enum class Source { Tint, Palette, Gray160, ButtonFace };
struct ClassicRole {
    Source source;
    int a = 0;  // tint row or palette index
    int b = 0;  // tint column
};

constexpr ClassicRole T(int row, int column) {
    return {Source::Tint, row, column};
}
constexpr ClassicRole P(int index) {
    return {Source::Palette, index, 0};
}
constexpr ClassicRole kGray160{Source::Gray160};
constexpr ClassicRole kButtonFace{Source::ButtonFace};

constexpr std::array<ClassicRole, kRoleCount> kClassicRoles = {
    T(0, 7), T(0, 6), P(1),     T(4, 6), T(0, 6), kButtonFace, kGray160, T(2, 7), T(0, 7), T(1, 7),  // 0-9
    T(2, 5), T(0, 7), T(1, 5),  T(3, 6), T(2, 7), T(3, 7),     T(2, 5),  T(0, 7), T(1, 7), T(0, 7),  // 10-19
    T(0, 7), T(4, 6), kGray160, T(4, 6), T(0, 6), T(4, 6),     P(10),    T(2, 6), T(0, 7), T(2, 7),  // 20-29
    T(3, 7), T(2, 7), T(4, 2),  T(4, 2), T(4, 0), T(4, 0),     T(1, 2),  T(2, 2), T(1, 0), T(2, 0),  // 30-39
    T(1, 6), T(0, 6), T(2, 1),  T(4, 2), T(4, 2), T(4, 0),     T(4, 0),  T(4, 1), T(1, 2), T(1, 0),  // 40-49
    P(29),   P(27),   P(33),                                                                         // 50-52
};

// The palette index of each role in the themed mapping.
constexpr std::array<int, kRoleCount> kThemedRoles = {
    28, 28, 11, 29, 28, 25, 10, 10, 28, 28,  // 0-9
    26, 29, 26, 29, 10, 10, 10, 28, 26, 28,  // 10-19
    28, 11, 11, 29, 11, 11, 10, 29, 10, 3,   // 20-29
    5,  5,  30, 30, 31, 31, 28, 28, 28, 28,  // 30-39
    28, 32, 11, 30, 27, 31, 31, 32, 30, 31,  // 40-49
    29, 27, 33,                              // 50-52
};

// User-interface colour types: palette index for the classic look and for theme 1.
constexpr std::array<std::array<int, 2>, kUiTypeCount> kUiTypes = {{
    {7, 28},
    {1, 11},
    {29, 29},
    {8, 28},
    {10, 10},
    {33, 26},
    {29, 29},
    {5, 10},
    {7, 28},
    {33, 33},
    {34, 34},
}};

int Theme() {
    return mcfg_GetColorTheme();
}

// Set on this thread while the classic mapping reads the system's button face: a caller that
// asks for the classic mapping under the dark look (a non-zero colour set) gets the system's own
// colour, not the dark look's, so that the classic texts drawn over it stay readable.
thread_local bool t_classicSysColor = false;

// The system colours of the dark look: the window, button and scroll-bar surfaces and their
// texts take the theme's roles (background 0, text 2, face 5) so that whatever paints with system
// colours (the platform's controls, the grid kit, the sample modules, dialogs) matches the
// themed screens. Menus, tooltips and selections keep their own pairs. The classic look keeps the
// built-in colours.
pal::COLORREF ThemedSysColor(int index, pal::COLORREF builtin) {
    if (Theme() != 1 || t_classicSysColor) return builtin;
    switch (index) {
        case pal::COLOR_WINDOW:
            return zelGetColor2(0, 0);
        case pal::COLOR_WINDOWTEXT:
        case pal::COLOR_BTNTEXT:
            return zelGetColor2(2, 0);
        case pal::COLOR_BTNFACE:
        case pal::COLOR_SCROLLBAR:
            return zelGetColor2(5, 0);
        case pal::COLOR_BTNHIGHLIGHT:
            return zelJXColor(26, 0);
        case pal::COLOR_3DLIGHT:
            return zelJXColor(33, 0);
        default:
            return builtin;
    }
}

// Installs the dark look's system colours while the library is loaded.
struct SysColorsFromTheme {
    SysColorsFromTheme() { pal::SetSysColorSource(&ThemedSysColor); }
    ~SysColorsFromTheme() { pal::SetSysColorSource(nullptr); }
    SysColorsFromTheme(const SysColorsFromTheme&) = delete;
    SysColorsFromTheme& operator=(const SysColorsFromTheme&) = delete;
};
const SysColorsFromTheme g_sysColorsFromTheme;

}  // namespace

pal::COLORREF zelJXColor(pal::WORD index, int variant) {
    const CColorMgr& mgr = ColorMgr();
    const int look = (Theme() == 1 && variant == 0) ? 1 : 0;
    if (index < 1 || index >= kPaletteSize) return mgr.palette[look][0];
    return mgr.palette[look][index];
}

pal::COLORREF zelGetColor(pal::WORD row, pal::WORD column) {
    const CColorMgr& mgr = ColorMgr();
    if (row >= kTintRows || column >= kTintColumns) return kFallbackColor;
    return mgr.tint[Theme() == 1 ? 1 : 0][row][column];
}

pal::COLORREF zelGetColor2(pal::UINT role, int colorset) {
    const CColorMgr& mgr = ColorMgr();
    if (role >= kRoleCount) return kFallbackColor;
    const int theme = Theme();
    if (theme == 1 && colorset == 0) return zelJXColor(static_cast<pal::WORD>(kThemedRoles[role]), 0);
    const ClassicRole& source = kClassicRoles[role];
    switch (source.source) {
        case Source::Tint:
            return mgr.tint[theme == 1 ? 1 : 0][source.a][source.b];
        case Source::Palette:
            return zelJXColor(static_cast<pal::WORD>(source.a), 0);
        case Source::Gray160:
            return RGB(160, 160, 160);
        case Source::ButtonFace: {
            t_classicSysColor = true;
            const COLORREF face = pal::GetSysColor(pal::COLOR_BTNFACE);
            t_classicSysColor = false;
            return face;
        }
    }
    return kFallbackColor;
}

pal::COLORREF zelJXtColor2(pal::UINT role) {
    return zelGetColor2(role, 0);
}

pal::COLORREF zelUIColor(int type) {
    if (type < 0 || type >= kUiTypeCount) return kFallbackColor;
    return zelJXColor(static_cast<pal::WORD>(kUiTypes[type][Theme() == 1 ? 1 : 0]), 0);
}
