#pragma once

// The results of the account objects: account information (doAccInfo), the holding of one
// stock (doStockPortfolio) and an order estimate (doStockOrderEst).

#include <cstdint>
#include <string>

namespace zelCoreCom {

struct AccountInfoResult {
    std::string strAccount;
    char cKind = 'C';
    std::int64_t nAmount[7] = {};  // amounts 1 to 7; amount 6 comes only from fill notices
};

struct StockHoldingResult {
    std::string strAccount;
    char cKind = 'C';
    std::int64_t nValue[4] = {};  // values 1 to 4; value 1 follows the portfolio publications
};

struct OrderEstimateResult {
    std::string strText;  // never filled
    char cResult = 'N';
    std::int64_t nAmount = 0;
};

}  // namespace zelCoreCom
