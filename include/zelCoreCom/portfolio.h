#pragma once

// The result of doPortfolio: the positions of one account, valued at live prices, with totals.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qb/export.h"

namespace zelCoreCom {

struct PORTFOLIO_POSITION {
    std::int32_t index = -1;  // place in the position list
    // Place in the reply order (a row a fill publication adds comes first): a sort leaves it as
    // it is, so that sorting by it brings the reply order back.
    std::int32_t replyOrder = -1;
    std::string key;  // account, code and kind B joined
    std::string account, code, name, kindA, kindB;
    std::int64_t number1 = 0, number2 = 0, heldQty = 0;
    double amountA = 0, cost = 0, amountC = 0;
    char flag1 = ' ';
    double amountD = 0, amountE = 0, amountF = 0;
    char flag2 = ' ';
    double valuation = 0, profit = 0, profitRate = 0;
    float price = 0, change = 0, changeRate = 0, item100 = 0, item200 = 0;
    char sign = ' ';
    float item800000 = 0;
};

// Its operations are exported: the screens re-order the rows and rebuild the lookups.
struct QB_EXPORT PORTFOLIO_RESULT {
    std::int32_t count = 0;
    double totalCost = 0;
    double totalValuation = 0;
    double totalAmountC = 0;
    std::string account;
    std::string reserved1, reserved2;
    std::string accountKind;
    std::string reserved3;
    double reservedD1 = 0;
    std::int32_t reservedW1[10] = {};
    double reservedD2 = 0;
    std::int32_t reservedW2[4] = {};
    double reservedD3 = 0;
    std::int32_t reservedW3[10] = {};
    std::int32_t reservedN1 = 0, reservedN2 = 0;
    std::string reservedS1;
    std::int32_t reservedN3 = 0, reservedN4 = 0;
    std::string reservedS2;
    std::int32_t reservedN5 = 0, reservedN6 = 0;
    std::int32_t reservedW4[4] = {};
    std::int32_t reservedN7 = 0, reservedN8 = 0;
    std::int32_t busy = 0;
    std::string reserved4, reserved5;
    std::int32_t eventKind = 0;  // 1 price, 5 position updated by a fill, 6 added by a fill
    std::uint32_t optionBits = 0;
    std::vector<PORTFOLIO_POSITION*> positions;  // owned; display order
    std::multimap<std::string, int> codeIndex;
    std::map<std::string, int> keyIndex;
    std::set<std::string> codeSet;
    std::vector<std::string> codeList;
    std::int32_t reservedLast = 0;

    PORTFOLIO_RESULT() = default;
    ~PORTFOLIO_RESULT();
    PORTFOLIO_RESULT(const PORTFOLIO_RESULT&) = delete;
    PORTFOLIO_RESULT& operator=(const PORTFOLIO_RESULT&) = delete;

    // Position list operations.
    int AddPosition(PORTFOLIO_POSITION* position, bool atTop);  // takes ownership; its index
    int FindByKey(const std::string& key) const;                // the first row of the key, or -1
    int FindByCode(const std::string& code, std::vector<int>& indexes) const;
    int AddCode(const std::string& code);
    void ClearPositions();
    // Each position's index becomes its place; the lookups are refilled from the list.
    void RebuildIndexes();
    void Clear();
    void ClearTotals();
};

}  // namespace zelCoreCom
