#pragma once

// The window side of the input method (pal/imm.h): what the composition events leave for
// ImmGetCompositionString.

#include <string>

#include "pal/imm.h"

namespace pal {
class CWnd;
namespace imm_detail {
void SetCompositionText(CWnd* wnd, DWORD index, const std::string& text);
}  // namespace imm_detail
}  // namespace pal
