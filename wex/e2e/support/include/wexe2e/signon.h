#pragma once

// The sign-on record that the PC client keeps after a sign-on (the layout zeldata reads), as the
// road tests store it for a customer or a staff login (WexSetData 15).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zeldata/accinfo.h"

namespace wexe2e {

// A sign-on record of the PC client (the layout zeldata reads).
inline std::string SignOnRecord(std::int32_t userType, const std::string& userId,
                                const std::string& customerNo, const std::string& userName,
                                const std::vector<std::string>& accounts) {
    zeldata::ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0 r{};
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.userId, userId.data(), std::min(userId.size(), sizeof r.userId));
    r.userType = userType;
    std::memcpy(r.userName, userName.data(), std::min(userName.size(), sizeof r.userName));
    std::memcpy(r.customerNo, customerNo.data(), std::min(customerNo.size(), sizeof r.customerNo));
    r.accountCount = static_cast<std::int32_t>(accounts.size());
    for (std::size_t i = 0; i < accounts.size() && i < 50; ++i) {
        zeldata::ZelAccountRecord& e = r.accounts[i];
        std::memset(e.accountNo, ' ', 7);
        std::memcpy(e.accountNo, accounts[i].data(), std::min<std::size_t>(accounts[i].size(), 7));
        e.accountKind = 'K';
        // Entry bytes 8, 15, 21-23 and 24 (fields from offset 8) as the order block takes them.
        e.fields[0] = 'a';
        e.fields[15 - 8] = 'b';
        std::memcpy(&e.fields[21 - 8], "cde", 3);
        e.fields[24 - 8] = 'f';
    }
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

}  // namespace wexe2e
