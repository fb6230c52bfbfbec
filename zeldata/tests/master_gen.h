#pragma once

// Writes code-master files of realistic size into a "System Data" folder: stocks with CP949
// names, ELWs, indexes and index members.

#include <string>

namespace zdtest {

struct MasterSizes {
    int stocks = 3000;
    int elws = 500;
};

// Stock i has the code "A%06d", ELW i "J%06d"; index codes are "I001".."I010" with group keys
// "K01".."K10"; every stock belongs to index I(i % 10 + 1).
void WriteMasters(const std::string& folder, const MasterSizes& sizes);
std::string StockCode(int i);
std::string StockName(int i);  // CP949

}  // namespace zdtest
