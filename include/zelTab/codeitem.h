#pragma once

// The code record that the tab screens' cells hand to their tab screen, and that a tab screen
// hands to its frame to publish as the global codes.

#include <cstdint>
#include <string>

#include "pal/types.h"

// The code record of the tab screens. A new record has empty texts and zero numbers.
struct CodeEditItem {
    std::string code;           // a symbol code
    std::int32_t quantity = 0;  // a volume
    std::string account;        // an account number
    float price = 0.0f;
    std::int32_t source = 0;  // the cell id that made the record
    std::int32_t flag = 0;
};

// The message that a tab screen sends its parent frame for ITrWnd::OnGlobalCode kind 1:
// wParam 1, lParam the CodeEditItem (valid during the call).
inline constexpr pal::UINT WM_ZELTAB_GLOBALCODE = 9445;
