#pragma once

// The order-price rules the price editor and the price selection window share: what kind of
// instrument a code is (stock or ELW table, flat 0.01 ticks for stock kinds 2, 9 and 10), the
// band tick of a price, a price step, the walk down from the upper to the lower limit, and
// the overseas tick spread kept in the user's "priceeditor.ini". Prices are compared and moved
// in hundredths, so that band limits compare exactly and moved prices stay on the tick grid.

#include <string>
#include <vector>

namespace zelcontrol::price {

inline constexpr int kStockTable = 80000130;
inline constexpr int kElwTable = 80000131;

struct CodeInfo {
    int table = kStockTable;
    int kind2 = 0;    // stock kind 2
    int kind910 = 0;  // stock kind 9 or 10
    bool found = false;
};

// Looks the code up in the stock table (kind from its stock interface), then the ELW table.
CodeInfo LookUpCode(const std::string& code);

// The tick of a price: the band table's up column for a step up, its down column (a price on
// a band boundary takes the band below) for a step down; 0.01 at every price with a kind flag;
// 0 for other tables.
double Tick(double price, bool up, const CodeInfo& info);

// The price text one tick up or down, with `decimals` places: exact in decimal digits, so that
// a price finer than the tick keeps its digits and a price without a tick stays as it is.
std::string Step(const std::string& price, bool up, const CodeInfo& info, int decimals);

// "%.2f".
std::string Text2(double price);

// The prices strictly between the limits, walking down from the upper limit by the down ticks
// ("%.2f" texts); the lower limit's text is never a row.
std::vector<std::string> WalkDown(double upper, double lower, const CodeInfo& info);

// "priceeditor.ini" in the user folder, section "OVERSEAS", key "TICK".
std::string IniPath();
int ReadOverseasTick();
bool WriteOverseasTick(const std::string& text);

}  // namespace zelcontrol::price
