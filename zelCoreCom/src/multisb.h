#pragma once

// The block of a multi-subject subscription ("multi.sbr") and of its cancel ("multi.sbc").

#include <cstdint>
#include <cstring>
#include <string>

#include "pal/types.h"

namespace zelCoreCom::detail {

#pragma pack(push, 1)
struct MULTI_SB_BLOCK {
    std::uint16_t nCount;     // big-endian while handed to the request API
    char szPrefix[32];        // common subject prefix
    std::uint16_t nIds[500];  // subscription ids written back, in subject order
    char szCodes[500][21];    // subject suffixes
};
#pragma pack(pop)
static_assert(sizeof(MULTI_SB_BLOCK) == 11534);

inline constexpr int kMultiMax = 500;
inline int MultiLength(int count) {
    return 1034 + 21 * count;
}

// Fills the suffix of slot i (at most 21 bytes).
inline void MultiPut(MULTI_SB_BLOCK& block, int i, const std::string& code) {
    std::memcpy(block.szCodes[i], code.data(), std::min<std::size_t>(code.size(), 21));
}

// Subscribes `count` subjects with "multi.sbr" (subscription type 1); the ids stay in the block.
// False when the API refused.
bool MultiSubscribe(pal::HWND wnd, MULTI_SB_BLOCK& block, int count, int length);
// Cancels the subjects the block lists ("multi.sbc") and zeroes it; nothing when it lists none.
void MultiCancel(pal::HWND wnd, MULTI_SB_BLOCK& block);

}  // namespace zelCoreCom::detail
