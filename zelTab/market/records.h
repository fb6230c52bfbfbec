#pragma once

// The host records of the market-data cells: the current-price reply "jxiis.stk.curr", the
// price publication "stcr.", the trade-by-price reply "jxiis.stk.cntg.rlim", the index price
// publication "ixcr." and the projected-price publication "stat.". Numbers travel big-endian;
// each record has one function that swaps its numeric fields in place. Also what several cells
// share: the request input blocks, bounded subjects, the price list of traded volume by price
// and the scale rounding of the trade bar.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pal/types.h"

// Replies and publications of the request API, on the window that asked.
inline constexpr pal::UINT kTabWexReply = 2025;    // wParam request id, lParam map id
inline constexpr pal::UINT kTabWexPublish = 2031;  // wParam subscription id, lParam delivery record

inline constexpr int kCurrReplySize = 1872;
inline constexpr int kStcrSize = 188;
inline constexpr int kTradeReplySize = 28782;
inline constexpr int kTradeReplyHeader = 582;
inline constexpr int kTradeRowSize = 141;
inline constexpr int kTradeRowsMax = 200;
inline constexpr int kIxcrSize = 110;
inline constexpr int kStatSize = 64;
inline constexpr const char* kCurrSubject = "jxiis.stk.curr";
inline constexpr const char* kTradeSubject = "jxiis.stk.cntg.rlim";
// A request id below this was not sent.
inline constexpr int kFirstRequestId = 10;

void SwapCurrReply(char* record);
void SwapStcr(char* record);
// Swaps the header and the first `rows` rows (row price and volume).
void SwapTradeReply(char* record, int rows);
void SwapIxcr(char* record);
void SwapStat(char* record);

// Fields of a swapped record (unaligned reads).
inline float RecF32(const char* r, int at) {
    float v;
    std::memcpy(&v, r + at, 4);
    return v;
}
inline std::int32_t RecI32(const char* r, int at) {
    std::int32_t v;
    std::memcpy(&v, r + at, 4);
    return v;
}
inline std::int64_t RecI64(const char* r, int at) {
    std::int64_t v;
    std::memcpy(&v, r + at, 8);
    return v;
}
inline double RecF64(const char* r, int at) {
    double v;
    std::memcpy(&v, r + at, 8);
    return v;
}
// The low 32 bits of a swapped 64-bit field.
inline std::uint32_t RecLow32(const char* r, int at) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(RecI64(r, at)) & 0xFFFFFFFFu);
}
// A float64 field turned into int64 by truncation toward zero (0 for what does not fit).
std::int64_t RecTruncI64(const char* r, int at);

// The 40-byte input of "jxiis.stk.curr": the code (at most 20 characters) and '0' at 20.
std::string CurrRequestInput(const char* code);
// The 65-byte input of "jxiis.stk.cntg.rlim": code, '0', 0, 0 and 200 rows wanted.
std::string TradeRequestInput(const char* code);

// A cell's pending request that a new one replaces: its reply will no longer be the cell's, so
// the wait cursor it started ends now. The id becomes 0.
void DropPendingRequest(pal::HWND wnd, int& request_id);

// The rows a trade-by-price reply of `read` bytes really holds: its count, at most 200 and never
// past the bytes read (0 for a negative count).
int TradeReplyRows(const char* record, int read);

// A subject "<prefix><middle><code>" in the 32-byte subject field; false (and `out` empty) when
// it does not fit.
bool MakeSubject(char (&out)[32], const char* prefix, const char* middle, const char* code);

// Traded volume at one price.
struct PriceEntry {
    float price = 0.0f;
    std::uint32_t buy = 0, sell = 0, auction = 0, total = 0;
    std::uint32_t last_buy = 0, last_sell = 0, last_auction = 0;
};
// Adds a trade (side '2' buy, '1' sell, any other auction) to a list kept highest price first:
// merged into the entry of its price, or a new entry in its place. Answers the entry's total after
// a merge, or the volume for a new entry (what competes for the trade bar's scale).
std::uint32_t AddTrade(std::vector<PriceEntry>& list, float price, std::uint32_t volume, char side);

// The trade bar's scale rounding: 0 stays 0; with the margin the value first grows by 15%; then
// the first two digits go up by one (1150 -> 1200, 100 -> 110). Values of one or two digits go up
// by one unit (5 -> 6, 99 -> 100), so the answer is never below the value. Never past 2^32 - 1.
std::uint32_t RoundUpScale(std::uint32_t value, bool margin);
