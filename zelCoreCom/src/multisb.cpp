// Multi-subject subscriptions and their cancels.

#include "multisb.h"

#include "wexmain32/wexmain32.h"
#include "zelCoreCom/corecomm.h"
#include "zelutil/coreutil.h"

namespace zelCoreCom::detail {

// Sends and cancels multi-subject subscriptions, keeping the block's count in host order between
// calls and swapping it just for the request API.
bool MultiSubscribe(pal::HWND wnd, MULTI_SB_BLOCK& block, int count, int length) {
    block.nCount = static_cast<std::uint16_t>(count);
    nhioconv_i2(&block.nCount);
    const int ok = WexMSbExt(wnd, "multi.sbr", &block, length, 1, 0);
    nhioconv_i2(&block.nCount);
    return ok == 1;
}

void MultiCancel(pal::HWND wnd, MULTI_SB_BLOCK& block) {
    if (block.nCount == 0) return;
    // Saved before the swap, because the length must be computed from the host-order count.
    const int count = block.nCount;
    nhioconv_i2(&block.nCount);
    WexRq(wnd, "multi.sbc", &block, MultiLength(count), RQ_USERFLAG_PLAIN, 20, 1, 0, 0);
    std::memset(&block, 0, sizeof block);
}

}  // namespace zelCoreCom::detail
