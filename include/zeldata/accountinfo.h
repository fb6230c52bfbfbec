#pragma once

// The account-information record that zeldata keeps for each account of the session, and the
// notice it posts to the windows of its notify list (AddAccountInfoNotify) when a record changed.
// The records live until zeldata's code-master window is destroyed; a receiver reads the record
// that comes with the notice and never frees it.

#include <cstdint>
#include <string>

#include "pal/types.h"

namespace zeldata {

// Posted to every window of the notify list: wParam 0, lParam the changed tagTIACCINFO.
inline constexpr pal::UINT WM_TI_ACCINFO = 0x7EF3;

// Amounts (hundredths) in order: credit limit, line available, cash balance, a fourth amount,
// cash available, a sixth amount (publications only), EE.
struct tagTIACCINFO {
    std::string accountNo;  // trimmed; empty until an inquiry reply named the account
    char kind = 'C';        // 'C' or 'H' cash, 'B' credit balance (inquiry replies only)
    std::int64_t amount[7] = {};
};

// The places of the amounts.
inline constexpr int kAccInfoCreditLimit = 0;
inline constexpr int kAccInfoLineAvailable = 1;
inline constexpr int kAccInfoCashBalance = 2;
inline constexpr int kAccInfoCashAvailable = 4;
inline constexpr int kAccInfoEE = 6;

}  // namespace zeldata
