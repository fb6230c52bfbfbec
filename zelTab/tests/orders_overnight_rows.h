#pragma once

// Rows and replies of the overnight orders inquiry as the host sends them (big-endian), built
// with the request objects' reply builder.

#include <cstdint>
#include <string>
#include <vector>

#include "road.h"

namespace overnight_test {

// One 110-byte row; the defaults make a changeable limit buy waiting offline.
struct RowSpec {
    std::int32_t orderNo = 1001;
    std::string account = "1234567";
    std::string symbol = "PTT";
    std::string trustee = "  ";
    char side = 'B';
    std::int32_t price = 1250;
    char condition = ' ';
    std::int32_t volume = 100;
    char validity = ' ';
    std::int32_t rowWord = 77;
    std::string time = "093015";
    std::string status = "O";
    char locked = 'N';
};

inline zcc_test::Layout RowLayout(const RowSpec& r) {
    zcc_test::Layout row(110);
    row.I32(0, r.orderNo)
        .Text(4, r.account)
        .Text(14, r.symbol)
        .Text(34, r.trustee)
        .Byte(36, r.side)
        .I32(37, r.price)
        .Byte(41, r.condition)
        .I32(42, r.volume)
        .I32(46, 46)
        .Byte(50, r.validity)
        .I32(55, r.rowWord)
        .Text(59, r.time)
        .Text(65, r.status)
        .I32(70, 70)
        .I32(84, 84)
        .Byte(88, r.locked);
    return row;
}

// A reply holding `rows` (the header's count is their number unless `count` is given) and the
// continuation fields.
inline std::string ReplyBytes(const std::vector<RowSpec>& rows, std::int32_t count = -1,
                              const std::string& key = "", char flag = 0, std::int32_t seq = 0) {
    zcc_test::Layout reply(30 + 110 * rows.size());
    reply.Text(0, key).Byte(10, flag).I32(11, seq);
    reply.I32(26, count >= 0 ? count : static_cast<std::int32_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        reply.Put(30 + 110 * i, RowLayout(rows[i]));
    return reply.Bytes();
}

}  // namespace overnight_test
