#pragma once

// The input method of a window, over Qt's input-method support.
//
// A window's input context (ImmGetContext) carries its conversion mode: IME_CMODE_NATIVE asks
// for native (Korean) input, its absence for alphanumeric input. The mode becomes the widget's
// input-method hints (alphanumeric: Latin preferred and only), which the desktop's input method
// follows. Compositions reach the window as WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION and
// WM_IME_ENDCOMPOSITION: while the user composes, WM_IME_COMPOSITION with GCS_COMPSTR (wParam: the
// CP949 code of the character being composed, 0 when the composition was emptied); for each
// character the input method commits, WM_IME_COMPOSITION with GCS_RESULTSTR and wParam its CP949
// code (lead byte in the high byte of a double-byte character). The default handling of a result
// sends the character's bytes as WM_CHAR messages, lead byte first.
// ImmGetCompositionString gives the current composition or result as CP949 bytes.

#include <string>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

struct HIMC__;
using HIMC = HIMC__*;

inline constexpr DWORD IME_CMODE_ALPHANUMERIC = 0x0000;
inline constexpr DWORD IME_CMODE_NATIVE = 0x0001;
inline constexpr DWORD IME_CMODE_HANGUL = IME_CMODE_NATIVE;
inline constexpr DWORD IME_CMODE_KATAKANA = 0x0002;
inline constexpr DWORD IME_SMODE_NONE = 0x0000;
inline constexpr LPARAM GCS_COMPSTR = 0x0008;
inline constexpr LPARAM GCS_RESULTSTR = 0x0800;

// The window's input context; null for 0 or a window of another process.
QB_EXPORT HIMC ImmGetContext(HWND hwnd);
QB_EXPORT BOOL ImmReleaseContext(HWND hwnd, HIMC context);
QB_EXPORT BOOL ImmGetConversionStatus(HIMC context, DWORD* conversion, DWORD* sentence);
QB_EXPORT BOOL ImmSetConversionStatus(HIMC context, DWORD conversion, DWORD sentence);
// Copies the composition (GCS_COMPSTR) or the last committed character (GCS_RESULTSTR) into
// `buffer` (no terminator) and returns its length in bytes; with a null buffer or a size of 0,
// only the length. Negative for another index or a null context.
QB_EXPORT LONG ImmGetCompositionString(HIMC context, DWORD index, void* buffer, DWORD size);
// The same text as a string (empty for a null context).
QB_EXPORT std::string ImmCompositionText(HWND hwnd, DWORD index);

}  // namespace pal
