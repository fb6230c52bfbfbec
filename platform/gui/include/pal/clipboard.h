#pragma once

// The clipboard over the desktop's (QClipboard). Texts cross it as CF_TEXT: CP949 bytes up to
// the first NUL in a global memory block, with "\r\n" line ends; the desktop gets and gives
// Unicode text with "\n". CF_UNICODETEXT carries UTF-16 the same way.
//
// OpenClipboard opens it for one window (or the task with 0) until CloseClipboard; the other
// calls need it open. SetClipboardData hands the block to the clipboard (it is freed by the
// clipboard; the caller must not use it afterwards). GetClipboardData gives a block that the
// clipboard owns until CloseClipboard.

#include "pal/global_memory.h"
#include "pal/types.h"
#include "qb/export.h"

namespace pal {

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_UNICODETEXT = 13;

using HANDLE = void*;

// FALSE while another window has it open.
QB_EXPORT BOOL OpenClipboard(HWND owner);
QB_EXPORT BOOL CloseClipboard();
// Clears the clipboard; FALSE when it is not open.
QB_EXPORT BOOL EmptyClipboard();
// Puts the block's text on the clipboard; returns the block, null on failure (clipboard not
// open, a format other than CF_TEXT and CF_UNICODETEXT, a bad block).
QB_EXPORT HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard's text as a block of the format; null when there is none or it is not open.
QB_EXPORT HANDLE GetClipboardData(UINT format);
QB_EXPORT BOOL IsClipboardFormatAvailable(UINT format);

}  // namespace pal
