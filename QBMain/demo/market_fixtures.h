#pragma once

// What the demo's host and installation know of the market: a code master of stocks and indices
// (Korean and Thai names), the current-price, trade-by-price and tick replies of each stock, and
// a price publication of each; the demo writes them into its private world at start.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qbdemo {

struct DemoStock {
    const char* code;
    const char* name;   // UTF-8; kept as CP949 (Korean) or CP874 (Thai) bytes
    const char* latin;  // the ticker's name (20 bytes on the wire)
    bool thai;
    float prev_close;
    float last;
    long long volume;
};

// The stocks of the demo (a few dozen, Korean and Thai), the first the demo's symbol.
const std::vector<DemoStock>& DemoStocks();

// The demo customer: the user id, and the two accounts the sign-on hands to the screens.
inline constexpr char kDemoUser[] = "demo";
const std::vector<std::string>& DemoAccounts();
// The host's sign-on answer for the demo customer, put before the fixture folder's own answers.
void WriteCustomer(const std::string& fixtures);

// "smast.dat" and "imast.dat" into the installation's "System Data" folder.
void WriteCodeMaster(const std::string& system_data);

// The host's replies and publications for every stock into the fixture folder: "rq/" current
// price, trades by price and ticks (one reply per code), "pb/stcr.KRX.<code>.T" a few trades.
void WriteMarketFixtures(const std::string& fixtures);

// A new order as the host took it ("jxvds.stkord.prc"), and whether the host has filled it.
struct PlacedOrder {
    std::string account, symbol;
    char side = 'B';                     // 'B' buy, 'S' sell
    std::int32_t volume = 0, price = 0;  // price in hundredths
    bool filled = false;
};
// The new order of an order block as the client sends it (230 bytes, big-endian numbers); none
// when the block is no new order or lacks the account, symbol, side, volume or price.
std::optional<PlacedOrder> ReadOrderBlock(const std::string& block);

// The customer's orders: "rq/jxvds.order.status.inq" answers the inquiries of all, matched and
// unmatched orders (open orders, a filled one and a partly filled one on both accounts, and the
// placed order when given, and `earlier` filled orders of the morning before them, for a list
// longer than a screen); "rq/jxvds.stkord.prc" takes every order.
void WriteOrderFixtures(const std::string& fixtures, const PlacedOrder* placed = nullptr, int earlier = 0);
// The order notice of the placed order (430 bytes): accepted and open, or filled.
std::string OrderNotice(const PlacedOrder& placed);

}  // namespace qbdemo
