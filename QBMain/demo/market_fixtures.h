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

// A new order as the host took it ("jxvds.stkord.prc"), and what the host made of it since: a
// change of its price (price then holds the new one; the change is a record of its own, under a
// new order key), a fill, a cancel.
struct PlacedOrder {
    std::string account, symbol;
    char side = 'B';                     // 'B' buy, 'S' sell
    std::int32_t volume = 0, price = 0;  // price in hundredths
    bool changed = false;
    bool filled = false;
    bool cancelled = false;
};
// The new order of an order block as the client sends it (230 bytes, big-endian numbers); none
// when the block is no new order or lacks the account, symbol, side, volume or price.
std::optional<PlacedOrder> ReadOrderBlock(const std::string& block);
// A change ('G') or cancel ('F') of an order block: the order number it names, its volume and
// price (hundredths); none for other blocks.
struct OrderAmendment {
    char kind = 'G';
    std::int32_t orderNo = 0, volume = 0, price = 0;
};
std::optional<OrderAmendment> ReadAmendmentBlock(const std::string& block);
// The order number the host gives the placed order.
std::int32_t PlacedOrderNo();

// The customer's orders: "rq/jxvds.order.status.inq" answers the inquiries of all, matched and
// unmatched orders (open orders, a filled one and a partly filled one on both accounts, and the
// placed order as it stands when given, and `earlier` filled orders of the morning before them,
// for a list longer than a screen); "rq/jxvds.stkord.prc" takes every order; the order detail
// inquiries ("jxvds.order.details.inq" by order number, "jxvds.deal.details.inq" and
// "jxvds.change.history.inq") answer for each of them.
void WriteOrderFixtures(const std::string& fixtures, const PlacedOrder* placed = nullptr, int earlier = 0);
// The order notice of the placed order as it stands (430 bytes): accepted and open, changed
// (the change's record), filled or cancelled.
std::string OrderNotice(const PlacedOrder& placed);
// The subject of an account's order notices ("kibtcns.<customer>.<account>"), made from the first
// notice subscription the host's event lines show (of that account or of all, "*"); "" before any.
std::string OrderNoticeSubject(const std::string& host_lines, const std::string& account);

}  // namespace qbdemo
