#pragma once

// Trading colour sets: the 19-colour set, the TR colour table built from it, colour
// adjustment in the hue-saturation-lightness model, and PimColor, the 32-bit colour value of
// screen and control properties:
//   plain colour      bits 28 and 29 clear: the COLORREF itself;
//   colour-set entry  high word 0x1000 + index; bits 8-15 saturation delta x 100 + 100,
//                     bits 0-7 lightness delta x 100 + 100 (100: no change);
//   system colour     high word 0x2000 + system colour index.

#include <cstdint>

#include "pal/types.h"
#include "qb/export.h"

using PimColor = std::uint32_t;

namespace zeldrawing {

// Colour-set indexes.
inline constexpr int CCI_MAINTB_BACK = 0;
inline constexpr int CCI_MAINTB_TEXT = 1;
inline constexpr int CCI_MAINTB_BTN = 2;
inline constexpr int CCI_MAINBK_BACK = 3;
inline constexpr int CCI_MAINBK_TEXT = 4;
inline constexpr int CCI_MAINJS_BACK = 5;
inline constexpr int CCI_MAINJS_TEXT = 6;
inline constexpr int CCI_TRFORE_BACK = 7;
inline constexpr int CCI_TR_INPUT = 8;
inline constexpr int CCI_TRAFT_BACK = 9;
inline constexpr int CCI_TRBTN_BACK = 10;
inline constexpr int CCI_TR_TEXT = 11;
inline constexpr int CCI_TABLE = 12;
inline constexpr int CCI_RISE = 13;
inline constexpr int CCI_RISE_BACK = 14;
inline constexpr int CCI_FALL = 15;
inline constexpr int CCI_FALL_BACK = 16;
inline constexpr int CCI_TR_INPUT_EMPHASIS = 17;
inline constexpr int CCI_TABLE_LINE = 18;
inline constexpr int kColorsetSize = 19;

// Adjustment modes.
inline constexpr int CGCF_SIMPLE = 0;
inline constexpr int CGCF_SENSIBLE = 1;
inline constexpr int CGCF_INVERT = 2;

}  // namespace zeldrawing

// The context of a PimColor: index and deltas (cbSize must be 16).
struct PIMCOLOR_CONTEXT {
    pal::DWORD cbSize = 16;
    pal::INT nIndex = 0;
    float fLumi = 0.0f;
    float fSatu = 0.0f;
};
static_assert(sizeof(PIMCOLOR_CONTEXT) == 16);

// The same with the deltas as integer percents (-100 to 100).
struct PIMCOLOR_CONTEXT_VD {
    pal::DWORD cbSize = 16;
    pal::INT nIndex = 0;
    pal::INT nLumi = 0;
    pal::INT nSatu = 0;
};
static_assert(sizeof(PIMCOLOR_CONTEXT_VD) == 16);

// The colour adjusted by a lightness and a saturation delta in a mode (CGCF_).
QB_EXPORT_C pal::COLORREF RgbGetColor(pal::COLORREF color, float lumi, float satu, int mode);
// A colour-set entry (0 outside the set) adjusted as RgbGetColor.
QB_EXPORT_C pal::COLORREF ColorsetGetColor(int index, float lumi, float satu, int mode);
QB_EXPORT_C void ColorsetSetColor(int index, pal::COLORREF color);
// Fills the TR colour table anew from the colour set and the colour roles.
QB_EXPORT_C void InitTRColor();
QB_EXPORT_C pal::COLORREF GetTRColor(int type);

QB_EXPORT_C PimColor ColorsetMakePimColor(int index, float lumi, float satu);
QB_EXPORT_C PimColor ColorsetMakePimColorForVD(int index, int lumi, int satu);
QB_EXPORT_C PimColor RgbMakePimColor(pal::COLORREF color);
QB_EXPORT_C PimColor SystemMakePimColor(int index);
// 1 colour-set entry, 2 system colour, 0 plain colour.
QB_EXPORT_C int PimColorGetType(PimColor color);
QB_EXPORT_C pal::COLORREF PimColorGetColor(PimColor color, float lumi, float satu);
// Writes the decimal text and returns 1 when the buffer is larger than it; otherwise stores
// the size needed in *size and returns 0. 0 without writing for a null buffer or size.
QB_EXPORT_C int PimColorGetString(PimColor color, char* buffer, pal::DWORD* size);
QB_EXPORT_C PimColor StringGetPimColor(const char* text);
QB_EXPORT_C int PimColorGetContext(PimColor color, PIMCOLOR_CONTEXT* context);
QB_EXPORT_C int PimColorGetContextForVD(PimColor color, PIMCOLOR_CONTEXT_VD* context);
