#pragma once

// Window style and message values the controls' windows share.

#include "pal/types.h"

inline constexpr pal::DWORD kChildStyle = 0x56010000u;  // child, visible, clip siblings, tab stop
inline constexpr pal::UINT kWmWexRp = 0x0400 + 1001;    // WM_USER + 1001: a WexRp reply arrived
