// Trading colour sets: colour adjustment in HSL, the colour set, the TR colour table and
// PimColor values.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pal/gdi.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"

namespace {

using pal::BYTE;
using pal::COLORREF;

// One colour in both forms; a conversion runs only when its target form is not valid.
class ColorRecord {
public:
    // Starts with only the RGB form valid; the first HSL getter or setter triggers the conversion,
    // which is why even the getters are not const.
    explicit ColorRecord(COLORREF c) : r_(pal::GetRValue(c)), g_(pal::GetGValue(c)), b_(pal::GetBValue(c)) {}

    float Lightness() {
        ToHsl();
        return l_;
    }
    float Saturation() {
        ToHsl();
        return s_;
    }
    float Hue() {
        ToHsl();
        return h_;
    }
    // ToHsl has to run first: it fills hue and saturation from the bytes before the RGB form is
    // marked stale, otherwise ToRgb would rebuild the colour from zeros.
    void SetLightness(float l) {
        ToHsl();
        l_ = std::clamp(l, 0.0f, 1.0f);
        rgb_valid_ = false;
    }
    void SetSaturation(float s) {
        ToHsl();
        s_ = std::clamp(s, 0.0f, 1.0f);
        rgb_valid_ = false;
    }
    // Not limited here, unlike the other two: the caller must pass 0 to 360, because Channel wraps
    // an angle only once after the 120 degree offsets.
    void SetHue(float h) {
        ToHsl();
        h_ = h;
        rgb_valid_ = false;
    }
    COLORREF Color() {
        ToRgb();
        return pal::RGB(r_, g_, b_);
    }

private:
    // Works on the bytes unscaled, hence 510 (twice 255) as the divisor. Pure red has max 255 and
    // min 0, so lightness is 0.5, saturation 255/255 = 1 and hue 60 * (1 + 6 - 1) = 360, which is
    // kept as 360 and not folded to 0.
    void ToHsl() {
        if (hsl_valid_) return;
        const float r = r_, g = g_, b = b_;
        const float max = std::max({r, g, b});
        const float min = std::min({r, g, b});
        l_ = (max + min) / 510.0f;
        // A grey has no hue and would divide by zero below. Its hue is set to 0, so saturation
        // added to a grey later gives it a red cast.
        if (max == min) {
            s_ = 0.0f;
            h_ = 0.0f;
        } else {
            const float d = max - min;
            s_ = l_ <= 0.5f ? d / (max + min) : d / (510.0f - max - min);
            const float rc = (max - r) / d;
            const float gc = (max - g) / d;
            const float bc = (max - b) / d;
            // The tests are not exclusive: when two channels share the maximum the later one wins,
            // with the same angle. Yellow gets 420 from the red test, then 60 from the green one.
            if (r == max) h_ = 60.0f * (bc + 6.0f - gc);
            if (g == max) h_ = 60.0f * (rc + 2.0f - bc);
            if (b == max) h_ = 60.0f * (gc + 4.0f - rc);
            if (h_ > 360.0f) h_ -= 360.0f;
        }
        hsl_valid_ = true;
    }
    void ToRgb() {
        if (rgb_valid_) return;
        // Without saturation all three channels equal the lightness and the hue is ignored. The
        // cast truncates: 0.5 gives 127.
        if (s_ == 0.0f) {
            r_ = g_ = b_ = static_cast<BYTE>(static_cast<int>(l_ * 255.0f));
        } else {
            // q is the highest channel value and p the lowest, with the lightness halfway between
            // them; lightness 0.5 at saturation 1 gives q = 1 and p = 0.
            const float q = l_ <= 0.5f ? l_ * (1.0f + s_) : l_ + s_ - l_ * s_;
            const float p = 2.0f * l_ - q;
            r_ = Channel(p, q, h_ + 120.0f);
            g_ = Channel(p, q, h_);
            b_ = Channel(p, q, h_ - 120.0f);
        }
        rgb_valid_ = true;
    }
    // One channel's value at its angle: rising from p to q over 0 to 60, q up to 180, falling back
    // to p at 240, then p. Red, with hue 360, asks for 480, 360 and 240, which gives q, p and p.
    static BYTE Channel(float p, float q, float h) {
        if (h > 360.0f) h -= 360.0f;
        if (h < 0.0f) h += 360.0f;
        float v;
        if (h < 60.0f)
            v = p + (q - p) * h / 60.0f;
        else if (h < 180.0f)
            v = q;
        else if (h < 240.0f)
            v = p + (q - p) * (240.0f - h) / 60.0f;
        else
            v = p;
        return static_cast<BYTE>(static_cast<int>(v * 255.0f));
    }

    BYTE r_, g_, b_;
    float h_ = 0.0f, s_ = 0.0f, l_ = 0.0f;
    // The two flags are never both false: the setters clear this one only after ToHsl has made the
    // other true, and the HSL flag is never cleared again.
    bool rgb_valid_ = true;
    bool hsl_valid_ = false;
};

// The colour roles (colour set 0) that fill each colour-set entry.
constexpr std::array<int, zeldrawing::kColorsetSize> kColorsetRoles = {21, 21, 21, 21, 21, 21, 21, 1,  21, 0,
                                                                       17, 2,  4,  32, 36, 34, 38, 21, 6};

// The colour set and the TR colour table, made at the first call that reads or changes them
// (ColorsetGetColor, ColorsetSetColor, InitTRColor, GetTRColor, PimColorGetColor). The
// functions that never touch the set (RgbGetColor, the PimColor makers and readers) do not make
// it: the set keeps the role colours of the moment it is made and is never refilled, so an early
// RgbGetColor, before the preferences are active, must not fix the classic look into it.
class CColorset {
public:
    CColorset() {
        for (int i = 0; i < zeldrawing::kColorsetSize; ++i)
            colors[i] = zelGetColor2(kColorsetRoles[i], 0);
    }
    std::array<COLORREF, zeldrawing::kColorsetSize> colors{};
    // Empty until InitTRColor runs.
    std::vector<COLORREF> tr;
};

CColorset& Colorset() {
    static CColorset set;
    return set;
}

// The range is tested before Colorset() is called, so a bad index gives 0 (black) without making
// the set.
COLORREF SetEntry(int index) {
    if (index < 0 || index >= zeldrawing::kColorsetSize) return 0;
    return Colorset().colors[index];
}

// Colour-set entry adjusted in mode 0.
COLORREF Cs(int index, float lumi = 0.0f, float satu = 0.0f) {
    return ColorsetGetColor(index, lumi, satu, zeldrawing::CGCF_SIMPLE);
}
// Asks for the role at each call, so it follows the current look, while Cs reads the colours
// stored in the set.
COLORREF Role(int role) {
    return zelGetColor2(static_cast<pal::UINT>(role), 0);
}

// A delta as its PimColor byte: limited to -1..1, times 100 rounded half away from zero, + 100.
std::uint32_t DeltaByte(float delta) {
    // The limit keeps the result within 0 to 200, so it fits its eight bits and cannot spill into
    // the neighbouring field. For example, 0.13 becomes 113 and -0.05 becomes 95.
    const float limited = std::clamp(delta, -1.0f, 1.0f);
    return static_cast<std::uint32_t>(std::lround(limited * 100.0f) + 100);
}

std::uint32_t PercentByte(int delta) {
    return static_cast<std::uint32_t>(std::clamp(delta, -100, 100) + 100);
}

// These flags are the 0x1000 and 0x2000 that the makers add to the index, shifted by 16. A plain
// COLORREF has a zero top byte and so carries neither.
constexpr std::uint32_t kColorsetBit = 0x10000000;
constexpr std::uint32_t kSystemBit = 0x20000000;

}  // namespace

pal::COLORREF RgbGetColor(pal::COLORREF color, float lumi, float satu, int mode) {
    ColorRecord c(color);
    switch (mode) {
        case zeldrawing::CGCF_SIMPLE:
            // Even zero deltas go through HSL and back, since each setter marks the RGB form
            // stale.
            c.SetLightness(c.Lightness() + lumi);
            c.SetSaturation(c.Saturation() + satu);
            break;
        case zeldrawing::CGCF_SENSIBLE:
            // A positive delta pulls the lightness towards the other end: with 0.1, a light 0.8
            // drops to 0.7 and a dark 0.3 rises to 0.4. Saturation follows the same sign.
            if (c.Lightness() > 0.5f) {
                c.SetLightness(c.Lightness() - lumi);
                c.SetSaturation(c.Saturation() - satu);
            } else {
                c.SetLightness(c.Lightness() + lumi);
                c.SetSaturation(c.Saturation() + satu);
            }
            break;
        // Ignores both deltas and keeps the saturation. The hue is turned by half a circle and
        // brought back under 360, for example 300 to 480 to 120.
        case zeldrawing::CGCF_INVERT: {
            float hue = c.Hue() + 180.0f;
            if (hue > 360.0f) hue -= 360.0f;
            c.SetHue(hue);
            const float l = c.Lightness();
            // Mirroring a middle lightness would hardly change it (0.5 stays 0.5), so values
            // between 0.3 and 0.7 become black instead; 0.8 becomes 0.2.
            c.SetLightness(l > 0.3f && l < 0.7f ? 0.0f : 1.0f - l);
            break;
        }
        // An unknown mode returns the input untouched, without any conversion.
        default:
            return color;
    }
    return c.Color();
}

// An index out of range is treated as black and still adjusted, so a lightness delta of 0.3 turns
// it into a dark grey.
pal::COLORREF ColorsetGetColor(int index, float lumi, float satu, int mode) {
    return RgbGetColor(SetEntry(index), lumi, satu, mode);
}

// Changes only the set entry. Table colours already derived from it keep their old values until
// InitTRColor runs again.
void ColorsetSetColor(int index, pal::COLORREF color) {
    if (index < 0 || index >= zeldrawing::kColorsetSize) return;
    Colorset().colors[index] = color;
}

// Takes a snapshot of the current roles and set entries, so it must be called again after either
// changes. The position in the list is the type number GetTRColor looks up, so the order must not
// change.
void InitTRColor() {
    std::vector<COLORREF>& tr = Colorset().tr;
    tr.clear();
    tr = {
        Role(5),                 // 0
        Cs(13),                  // 1
        Cs(15),                  // 2
        Role(1),                 // 3
        Cs(11),                  // 4
        Cs(9),                   // 5
        Cs(10),                  // 6
        Role(7),                 // 7
        Role(4),                 // 8
        Cs(12, 0.3f, -0.05f),    // 9
        Cs(7, 0.13f, -0.05f),    // 10
        Cs(7, -0.3f, -0.15f),    // 11
        Cs(14),                  // 12
        Cs(16),                  // 13
        Cs(14, 0.02f, -0.02f),   // 14
        Cs(16, 0.02f, -0.02f),   // 15
        Cs(8),                   // 16
        Cs(17),                  // 17
        Cs(12, 0.1f, -0.01f),    // 18
        Cs(17, -0.4f, -0.2f),    // 19
        Cs(13, 0.99f, 0.99f),    // 20
        Cs(15, 0.99f, 0.99f),    // 21
        Cs(0),                   // 22
        Cs(1),                   // 23
        Cs(2),                   // 24
        Cs(16, -0.06f, -0.05f),  // 25
        Cs(14, -0.06f, -0.05f),  // 26
        Cs(6),                   // 27
        Role(1),                 // 28
        Role(17),                // 29
        Role(25),                // 30
        Cs(3),                   // 31
        Cs(4),                   // 32
        Cs(5),                   // 33
        Role(10),                // 34
        Cs(12, 0.2f, -0.8f),     // 35
    };
}

// Types 0 to 21, 34 and 35 are answered from the current roles and need no InitTRColor. Types 22
// to 33 come from the table, as it was last filled.
pal::COLORREF GetTRColor(int type) {
    switch (type) {
        case 0:
            return Role(4);
        case 1:
            return Role(32);
        case 2:
            return Role(34);
        case 3:
            return Role(1);
        case 4:
            return Role(2);
        case 5:
            return Role(0);
        case 6:
        case 10:
        case 16:
        case 17:
        case 19:
            return Role(17);
        case 7:
            return Role(6);
        case 8:
        case 18:
            return Role(8);
        case 9:
        case 35:
            return Role(9);
        case 11:
            return Role(22);
        case 12:
            return Role(36);
        case 13:
            return Role(38);
        case 14:
            return Role(37);
        case 15:
            return Role(39);
        case 20:
            return Role(33);
        case 21:
            return Role(35);
        case 34:
            return Role(10);
        default:
            break;
    }
    const std::vector<COLORREF>& tr = Colorset().tr;
    // Covers unknown types as well as a table that has not been filled yet; both give 0.
    if (type < 0 || static_cast<std::size_t>(type) >= tr.size()) return 0;
    return tr[static_cast<std::size_t>(type)];
}

// Packs the flagged index into the upper 16 bits, then the saturation byte, then the lightness
// byte. Index 12 with lightness 0.3 and saturation -0.05 gives 0x100C5F82 (95 is 0x5F, 130 is
// 0x82). The index is not checked here.
PimColor ColorsetMakePimColor(int index, float lumi, float satu) {
    return (static_cast<std::uint32_t>(0x1000 + index) << 16) | (DeltaByte(satu) << 8) | DeltaByte(lumi);
}

// Same layout with the deltas in whole percent: 12, 30, -5 gives the same 0x100C5F82.
PimColor ColorsetMakePimColorForVD(int index, int lumi, int satu) {
    return (static_cast<std::uint32_t>(0x1000 + index) << 16) | (PercentByte(satu) << 8) | PercentByte(lumi);
}

PimColor RgbMakePimColor(pal::COLORREF color) {
    return color;
}

// The lower 16 bits stay zero; the readers take no deltas from a system colour.
PimColor SystemMakePimColor(int index) {
    return static_cast<std::uint32_t>(0x2000 + index) << 16;
}

// The colour-set bit is tested first, here and in the other readers, so it wins if both bits are
// set.
int PimColorGetType(PimColor color) {
    if (color & kColorsetBit) return 1;
    if (color & kSystemBit) return 2;
    return 0;
}

pal::COLORREF PimColorGetColor(PimColor color, float lumi, float satu) {
    COLORREF rgb = color;
    if (color & kColorsetBit) {
        rgb = SetEntry(static_cast<int>((color >> 16) & 0xFF));
        // The byte is cast to int before 100 is taken off, so that values below 100 turn negative
        // instead of wrapping. The stored delta adds to the caller's, and the sum is limited
        // below: 0.3 stored plus 0.9 passed counts as 1.
        lumi += (static_cast<int>(color & 0xFF) - 100) / 100.0f;
        satu += (static_cast<int>((color >> 8) & 0xFF) - 100) / 100.0f;
    } else if (color & kSystemBit) {
        rgb = pal::GetSysColor(static_cast<int>((color >> 16) & 0xFF));
    }
    return RgbGetColor(rgb, std::clamp(lumi, -1.0f, 1.0f), std::clamp(satu, -1.0f, 1.0f),
                       zeldrawing::CGCF_SIMPLE);
}

int PimColorGetString(PimColor color, char* buffer, pal::DWORD* size) {
    if (buffer == nullptr || size == nullptr) return 0;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(color));
    // Strictly greater, to leave room for the terminator: "255" needs a size of 4. With less, the
    // buffer is left alone, the needed size is stored and 0 is returned.
    if (*size > static_cast<pal::DWORD>(length)) {
        std::copy_n(text, length + 1, buffer);
        return 1;
    }
    *size = static_cast<pal::DWORD>(length + 1);
    return 0;
}

// Reads back the decimal text of PimColorGetString. Parsing stops at the first character that is
// not a digit, and text without a leading number gives 0.
PimColor StringGetPimColor(const char* text) {
    if (text == nullptr) return 0;
    return static_cast<PimColor>(std::strtoul(text, nullptr, 10));
}

// The caller must set cbSize to 16 beforehand, or nothing is written. A plain RGB value also
// returns 1, with all fields zero, so PimColorGetType is needed to tell the kinds apart.
int PimColorGetContext(PimColor color, PIMCOLOR_CONTEXT* context) {
    if (context == nullptr || context->cbSize != 16) return 0;
    context->nIndex = 0;
    context->fLumi = 0.0f;
    context->fSatu = 0.0f;
    if (color & kColorsetBit) {
        context->nIndex = static_cast<int>((color >> 16) & 0xFF);
        context->fLumi = (static_cast<int>(color & 0xFF) - 100) / 100.0f;
        context->fSatu = (static_cast<int>((color >> 8) & 0xFF) - 100) / 100.0f;
    } else if (color & kSystemBit) {
        context->nIndex = static_cast<int>((color >> 16) & 0xFF);
    }
    return 1;
}

int PimColorGetContextForVD(PimColor color, PIMCOLOR_CONTEXT_VD* context) {
    if (context == nullptr || context->cbSize != 16) return 0;
    context->nIndex = 0;
    context->nLumi = 0;
    context->nSatu = 0;
    if (color & kColorsetBit) {
        context->nIndex = static_cast<int>((color >> 16) & 0xFF);
        // Undoes PercentByte: a stored 130 reads as 30 and 95 as -5.
        context->nLumi = static_cast<int>(color & 0xFF) - 100;
        context->nSatu = static_cast<int>((color >> 8) & 0xFF) - 100;
    } else if (color & kSystemBit) {
        context->nIndex = static_cast<int>((color >> 16) & 0xFF);
    }
    return 1;
}
