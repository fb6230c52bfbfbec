#pragma once

// What the demo's host and installation know of the market: a code master of stocks and indices
// (Korean and Thai names), the current-price, trade-by-price and tick replies of each stock, and
// a price publication of each; the demo writes them into its private world at start.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hostsim/host_process.h"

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
// price, trades by price, ticks and the financial screens' figures, summary and major
// shareholders (one reply per code), "pb/" and its trade subject a few trades.
void WriteMarketFixtures(const std::string& fixtures);

// The subject of a stock's trade publications: "stcr.<market>.<board>.<code>", the code last,
// as the screens subscribe a symbol's trades ("stcr.*.*.<code>") and the tickers every stock's
// ("stcr.*.*.*").
std::string TradeSubject(const DemoStock& stock);

// The trade streams: a round of this many trades of each stock, one every this many ms, which the
// host plays again for as long as it runs.
inline constexpr int kTradesInARound = 15;
inline constexpr int kTradeIntervalMs = 1500;

// A new order of an order block as the client sends it ("jxvds.stkord.prc").
struct PlacedOrder {
    std::string account, symbol;
    char side = 'B';                     // 'B' buy, 'S' sell
    std::int32_t volume = 0, price = 0;  // price in hundredths
};
// The new order of an order block (230 bytes, big-endian numbers); none when the block is no new
// order or lacks the account, symbol, side, volume or price.
std::optional<PlacedOrder> ReadOrderBlock(const std::string& block);
// A change ('G') or cancel ('F') of an order block: the order number it names, its volume and
// price (hundredths); none for other blocks.
struct OrderAmendment {
    char kind = 'G';
    std::int32_t orderNo = 0, volume = 0, price = 0;
};
std::optional<OrderAmendment> ReadAmendmentBlock(const std::string& block);
// The order number the host gives the first order placed.
std::int32_t PlacedOrderNo();

// One record of an order as the host keeps it; a change is a record of its own under a new order
// key and the order's number.
struct DemoOrder {
    std::int32_t key = 0, orderNo = 0;
    std::string account, time, symbol;
    char side = 'B';
    std::int32_t volume = 0, price = 0;  // price in hundredths
    std::int32_t matched = 0, open = 0;
    char status = '0';       // '0' open, '1' partly matched, '2' matched, '4' cancelled, '5' changed
    char action = 'D';       // 'D' new, 'G' change
    std::string cancelTime;  // a cancelled order's
};

// The customer's orders: "rq/jxvds.order.status.inq" answers the inquiries of all, matched and
// unmatched orders (open orders, a filled one and a partly filled one on both accounts, and
// `earlier` filled orders of the morning before them, for a list longer than a screen);
// "rq/jxvds.stkord.prc" takes every order; the order detail inquiries ("jxvds.order.details.inq"
// by order number, "jxvds.deal.details.inq" and "jxvds.change.history.inq") answer for each of
// them; "rq/jxvds.chkpin.prc" takes the demo customer's PIN, kPin. The account views answer from
// the same book, of one account or of all: the portfolio holds what the matched buys bought less
// what the matched sells sold ("jxvds.portfolio.info.inq", priced by "jxiis.inter"), the deal
// summary sums the matched volumes by side and symbol, the order history lists the day's orders,
// and there are no overnight orders.
inline constexpr char kPin[] = "123456";
void WriteOrderFixtures(const std::string& fixtures, int earlier = 0);

// The subject of an account's order notices ("kibtcns.<customer>.<account>"), made from the first
// notice subscription the host's event lines show (of that account or of all, "*"); "" before any.
std::string OrderNoticeSubject(const std::string& host_lines, const std::string& account);

// The host's order desk: what becomes of the orders the host takes. It reads each order block the
// host received (from the host's --record-dir, named by its RECORD lines) and, as a host does, a
// new order is accepted and open, a change moves the order's open volume to a new record at the
// new price, a cancel ends the order's open volume; the order inquiries answer with the book as it
// stands, and the account hears of each change through its order notices. Owned and polled by
// the thread that runs the host's event loop.
class OrderDesk {
public:
    // `forget`: each recorded request file is removed once read (the PINs among them do not stay).
    OrderDesk(hostsim::HostProcess& host, std::string fixtures, std::string requests, bool forget);
    // Takes what the host received since the last call and sends the notices due.
    void Poll();
    // The host fills the open volume of an order; false when it has none.
    bool Fill(std::int32_t orderNo);
    // The orders placed through the host, in order.
    const std::vector<std::int32_t>& Placed() const { return placed_; }

private:
    void Take(const std::string& block);
    // Tells the record's account of it by a notice of the given type ('D' an order's new state,
    // 'G' its change).
    void Tell(const DemoOrder& record, char type);
    // The current record of an order; null for an order the desk does not know.
    DemoOrder* Current(std::int32_t orderNo);
    std::string Now() const;

    hostsim::HostProcess& host_;
    std::string fixtures_, requests_;
    bool forget_;
    std::vector<DemoOrder> book_;
    std::vector<std::int32_t> placed_;
    std::size_t scanned_ = 0;                                   // of the host's event lines
    std::vector<std::pair<std::string, std::string>> notices_;  // (account, notice) not yet sent
    int publishing_ = 0;                                        // publish commands not yet taken
    std::chrono::steady_clock::time_point opened_ = std::chrono::steady_clock::now();
};

}  // namespace qbdemo
