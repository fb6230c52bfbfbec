#pragma once

// A reply of the order book's tick inquiry ("jxiis.stk.tick") as the host sends it, for the tests
// that have hostsim answer it.

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "market/ticks.h"
#include "road.h"

namespace viewtest {

// 57,820 bytes: the header's count and the ticks (time stamp, price, volume, side).
inline std::string TickFixture(
    std::int32_t count, const std::vector<std::tuple<std::int32_t, float, std::int64_t, char>>& ticks) {
    zcc_test::Layout reply(kTickReplySize);
    reply.I32(tick::kCount.at, count);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const std::size_t at = kTickHeaderSize + kTickRecordSize * k;
        const auto& [stamp, price, volume, side] = ticks[k];
        std::uint32_t bits = 0;
        std::memcpy(&bits, &price, 4);
        reply.I32(at + 4, stamp)
            .I32(at + 16, static_cast<std::int32_t>(bits))
            .I64(at + 29, volume)
            .Byte(at + 85, side);
    }
    return reply.Bytes();
}

}  // namespace viewtest
