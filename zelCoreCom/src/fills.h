#pragma once

// What the objects that follow fill and portfolio publications share: the client's data keys,
// the account's fill subject, reading a fill notice, and the side and credit texts.

#include <string>

#include "pal/types.h"
#include "zelCoreCom/stockcont.h"

namespace zelCoreCom::detail {

// A data key of a fresh PC client object, as text (CP949). False when the object cannot be
// made, the call fails or the value is empty; `made` tells whether the object could be made.
bool ClientText(int key, std::string& text, bool* made = nullptr);

// The subject of an account's fill notices: "stkcns.*.*.<account>" when the client's key 34
// reads "1", else "bstkcns.<key 7>.*.<account>" ("" when key 7 is empty or no client object
// can be made). False when key 34 or key 7 cannot be read.
bool AccountFillSubject(const std::string& account, std::string& subject);

// Turns the numbers of a notice between wire and host order in place.
void SwapStockContract(ZEVU_STKCNS_SB_OUTPUT0* notice);

// Reads the 142-byte notice of a delivery record and converts it; false when nothing was read.
bool ReadFillNotice(pal::LPARAM record, STOCK_CONTRACT_PB& out);

// "Sell" for '1', "Buy" for '2' (display texts), else `other`.
std::string SideText(int side, const char* other);

}  // namespace zelCoreCom::detail
