#pragma once

// The host records of the market-data cells: the current-price reply "jxiis.stk.curr", the
// price publication "stcr.", the trade-by-price reply "jxiis.stk.cntg.rlim", the index price
// publication "ixcr." and the projected-price publication "stat.". Numbers travel big-endian;
// each record has one function that swaps its numeric fields in place. Also what several cells
// share: the request input blocks, bounded subjects, the price list of traded volume by price
// and the scale rounding of the trade bar.

#include <cstdint>
#include <cstring>
#include <initializer_list>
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

// A named field of a host record of `Size` bytes: its offset and width. A field that would run
// past its record does not compile.
template <int Size>
struct RecordField {
    int at;
    int width;
    consteval RecordField(int offset, int bytes) : at(offset), width(bytes) {
        if (offset < 0 || bytes < 1 || offset + bytes > Size) throw "a field runs past its record";
    }
};

// The fields of the current-price reply "jxiis.stk.curr" that the cells read (numbers swapped by
// SwapCurrReply).
namespace curr {
using Field = RecordField<kCurrReplySize>;
inline constexpr Field kName{22, kCurrReplySize - 22};  // symbol name, NUL-terminated
inline constexpr Field kPrevClose{642, 4};              // float32
inline constexpr Field kCeiling{646, 4};                // float32
inline constexpr Field kFloor{650, 4};                  // float32
inline constexpr Field kBase{654, 4};                   // float32, reference of the change rates
inline constexpr Field kOpen{666, 4};                   // float32
inline constexpr Field kOpen2{670, 4};                  // float32, second open price
inline constexpr Field kHigh{674, 4};                   // float32
inline constexpr Field kLow{678, 4};                    // float32
inline constexpr Field kProjected{682, 4};              // float32, projected price
inline constexpr Field kProjectedVolume{686, 8};        // int64, read by its low 32 bits
inline constexpr Field kLast{710, 4};                   // float32
inline constexpr Field kChange{714, 4};                 // float32, versus the base price
inline constexpr Field kRate{718, 4};                   // float32, change rate in percent
inline constexpr Field kSign{722, 1};                   // character, sign code '1' to '9'
inline constexpr Field kVolume{731, 8};                 // int64, accumulated volume
inline constexpr Field kValue{739, 8};                  // float64, accumulated trade value
inline constexpr Field kBuyVolume{771, 8};              // int64, read by its low 32 bits
inline constexpr Field kBuyValue{779, 8};               // float64
inline constexpr Field kSellVolume{795, 8};             // int64, read by its low 32 bits
inline constexpr Field kSellValue{803, 8};              // float64
inline constexpr Field kPe{1019, 8};                    // float64, P/E at the base price
inline constexpr Field kPbv{1027, 8};                   // float64, P/BV at the base price
inline constexpr Field kYield{1051, 8};                 // float64, percent
inline constexpr Field kPairB{1079, 4};                 // float32, price pair B
inline constexpr Field kPairA{1083, 4};                 // float32, price pair A
inline constexpr Field kHigh52{1111, 4};                // float32, 52-week high
inline constexpr Field kMarketCap{1736, 8};             // float64
inline constexpr Field kWeekRate{1753, 4};              // float32, percent over one week
inline constexpr Field kMonthRate{1757, 4};             // float32, percent over one month
inline constexpr Field kMonth3Rate{1761, 4};            // float32, percent over three months
inline constexpr Field kLow52{1765, 4};                 // float32, 52-week low
inline constexpr Field kRefValue{1783, 8};              // float64, reference trade value
}  // namespace curr

// The fields of the price publication "stcr." that the cells read (numbers swapped by SwapStcr).
namespace stcr {
using Field = RecordField<kStcrSize>;
inline constexpr Field kCode{0, 22};          // symbol code, zero-terminated
inline constexpr Field kTime{31, 4};          // int32, time of the trade as HHMMSS
inline constexpr Field kOpen{35, 4};          // float32
inline constexpr Field kHigh{39, 4};          // float32
inline constexpr Field kLow{43, 4};           // float32
inline constexpr Field kLast{47, 4};          // float32
inline constexpr Field kPairB{51, 4};         // float32, price pair B
inline constexpr Field kPairA{55, 4};         // float32, price pair A
inline constexpr Field kSign{75, 1};          // character, sign code of the last price
inline constexpr Field kChange{76, 4};        // float32, as the reply's change
inline constexpr Field kRate{80, 4};          // float32, as the reply's rate
inline constexpr Field kTradeVolume{84, 8};   // int64, the trade's volume (low 32 bits)
inline constexpr Field kVolume{92, 8};        // int64, accumulated volume
inline constexpr Field kValue{108, 8};        // float64, accumulated trade value
inline constexpr Field kSide{116, 1};         // byte, side of the trade
inline constexpr Field kBuyVolume{117, 8};    // int64
inline constexpr Field kSellVolume{125, 8};   // int64
inline constexpr Field kAverage{133, 4};      // float32, average price
inline constexpr Field kOpen2{154, 4};        // float32, second open price
inline constexpr Field kAverageBuy{158, 4};   // float32
inline constexpr Field kAverageSell{162, 4};  // float32
}  // namespace stcr

// The order book's data block of a symbol as the basic-information cell reads it (host order:
// SwapBasicBlock turns the wire order), and the four publications that keep its figures current
// (swapped in place by the cell before it reads them).
inline constexpr int kBasicBlockSize = 3008;
inline constexpr int kBasicCurSize = 148;
inline constexpr int kBasicFrnordSize = 21;
inline constexpr int kBasicPgmSize = 77;
inline constexpr int kBasicInvtSize = 43;

namespace basicblock {
using Field = RecordField<kBasicBlockSize>;
inline constexpr Field kThirdPrice{46, 4};        // uint32, price, third choice
inline constexpr Field kLast{50, 4};              // uint32, price, first choice
inline constexpr Field kDayHigh{63, 4};           // int32
inline constexpr Field kDayLow{67, 4};            // int32
inline constexpr Field kYearHigh{88, 4};          // int32
inline constexpr Field kYearLow{96, 4};           // int32
inline constexpr Field kEps{105, 4};              // int32
inline constexpr Field kSecondPrice{117, 4};      // uint32, price, second choice
inline constexpr Field kUnit{133, 4};             // int32, unit code 0..3
inline constexpr Field kListed{137, 4};           // uint32, listed shares
inline constexpr Field kForeignHolding{160, 4};   // int32, in units
inline constexpr Field kForeignLimit{168, 4};     // uint32, in units
inline constexpr Field kForeignRate{172, 2};      // uint16, hundredths of a percent
inline constexpr Field kHigh52{213, 4};           // int32
inline constexpr Field kLow52{221, 4};            // int32
inline constexpr Field kWeightedAverage{229, 4};  // int32
inline constexpr Field kSelfValid{360, 1};        // '1' when the self-application value is valid
inline constexpr Field kSelfApplication{361, 4};  // int32
inline constexpr Field kBps{395, 4};              // int32
inline constexpr Field kCreditRate{399, 2};       // uint16, hundredths of a percent
inline constexpr Field kForeignFinal{401, 1};     // '1' when the net foreign figure is final
inline constexpr Field kNetForeign{402, 4};       // int32
inline constexpr Field kInstFinal{406, 1};        // '1' when the net institution figure is final
inline constexpr Field kNetInstitution{407, 4};   // int32
inline constexpr Field kProgram{411, 4};          // int32
inline constexpr Field kShortDate{415, 2};        // uint16, MMDD
inline constexpr Field kShortSell{419, 4};        // int32
}  // namespace basicblock

// "stock.cur." (the fields the cell reads).
namespace basiccur {
using Field = RecordField<kBasicCurSize>;
inline constexpr Field kPrice{26, 4};    // int32
inline constexpr Field kDayHigh{34, 4};  // int32
inline constexpr Field kDayLow{38, 4};   // int32
inline constexpr Field kKind{105, 1};    // '1' and '5' are not prices of the day
}  // namespace basiccur
// "stock.frnord.": the foreign holding in units (uint32).
namespace frnord {
inline constexpr RecordField<kBasicFrnordSize> kHolding{15, 4};
}
// "pgm.bid.": the program value (int32).
namespace pgmbid {
inline constexpr RecordField<kBasicPgmSize> kProgram{41, 4};
}
// "invt.pure.": one investor type's net value.
namespace invtpure {
using Field = RecordField<kBasicInvtSize>;
inline constexpr Field kFinal{12, 1};  // '1' when final
inline constexpr Field kType{13, 2};   // int16: 9000 foreign, 1 institution
inline constexpr Field kNet{15, 4};    // int32
}  // namespace invtpure

// The fields of the trade-by-price reply "jxiis.stk.cntg.rlim" that the cells read (numbers
// swapped by SwapTradeReply): a header, then rows of kTradeRowSize bytes from kTradeReplyHeader.
namespace trade {
using Field = RecordField<kTradeReplySize>;
inline constexpr Field kCount{29, 4};         // int32, the rows that follow (at most 200)
inline constexpr Field kTime{65, 4};          // int32, time of the data as HHMMSS
inline constexpr Field kReference{69, 4};     // float32, reference price of the symbol
inline constexpr Field kSymbolBuy{73, 8};     // int64, the symbol's buy volume
inline constexpr Field kSymbolSell{81, 8};    // int64
inline constexpr Field kSymbolOther{89, 8};   // int64, neither buy nor sell
inline constexpr Field kMarket{109, 1};       // character, 'A' the market "SET", 'S' "mai"
inline constexpr Field kMarketBuy{110, 8};    // int64, the market's buy volume
inline constexpr Field kMarketSell{118, 8};   // int64
inline constexpr Field kMarketOther{126, 8};  // int64
inline constexpr Field kSectorBuy{146, 8};    // int64, the sector's buy volume
inline constexpr Field kSectorSell{154, 8};   // int64
inline constexpr Field kSectorOther{162, 8};  // int64
inline constexpr Field kSectorName{186, 12};  // text
inline constexpr Field kSectorCode{454, 20};  // text, the sector index code
}  // namespace trade

// The fields of a row of the trade-by-price reply (numbers swapped by SwapTradeReply).
namespace trade_row {
using Field = RecordField<kTradeRowSize>;
inline constexpr Field kPrice{0, 4};   // float32
inline constexpr Field kVolume{4, 8};  // int64, read by its low 32 bits
inline constexpr Field kSide{12, 1};   // character, '2' buy, '1' sell, any other auction
}  // namespace trade_row

// Row i of a trade-by-price reply.
inline const char* TradeRow(const char* record, int i) {
    return record + kTradeReplyHeader + kTradeRowSize * i;
}

// The fields of the index price publication "ixcr." that the cells read (swapped by SwapIxcr).
namespace ixcr {
using Field = RecordField<kIxcrSize>;
inline constexpr Field kCode{0, 20};        // text, the index code
inline constexpr Field kVolume{66, 8};      // int64, accumulated volume
inline constexpr Field kBuyVolume{90, 8};   // int64
inline constexpr Field kSellVolume{98, 8};  // int64
}  // namespace ixcr

// The fields of the projected-price publication "stat." that the cells read (swapped by SwapStat;
// the namespace is not named "stat", which <sys/stat.h> takes).
namespace proj {
using Field = RecordField<kStatSize>;
inline constexpr Field kProjected{27, 4};        // float32, projected price
inline constexpr Field kProjectedVolume{36, 8};  // int64, read by its low 32 bits
}  // namespace proj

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

// The same reads of a named field.
template <int Size>
float RecF32(const char* r, RecordField<Size> f) {
    return RecF32(r, f.at);
}
template <int Size>
std::int32_t RecI32(const char* r, RecordField<Size> f) {
    return RecI32(r, f.at);
}
template <int Size>
std::int64_t RecI64(const char* r, RecordField<Size> f) {
    return RecI64(r, f.at);
}
template <int Size>
double RecF64(const char* r, RecordField<Size> f) {
    return RecF64(r, f.at);
}
template <int Size>
std::uint32_t RecLow32(const char* r, RecordField<Size> f) {
    return RecLow32(r, f.at);
}
template <int Size>
std::int64_t RecTruncI64(const char* r, RecordField<Size> f) {
    return RecTruncI64(r, f.at);
}
template <int Size>
char RecChar(const char* r, RecordField<Size> f) {
    return r[f.at];
}
// A field of any fixed-width type (unsigned and 16-bit fields).
template <class T, int Size>
T RecValue(const char* r, RecordField<Size> f) {
    T v;
    std::memcpy(&v, r + f.at, sizeof v);
    return v;
}
// A text field: the bytes up to its first NUL, within its width.
template <int Size>
std::string RecText(const char* r, RecordField<Size> f) {
    return std::string(r + f.at, strnlen(r + f.at, static_cast<std::size_t>(f.width)));
}

// The 40-byte input of "jxiis.stk.curr": the code (at most 20 characters) and '0' at 20.
std::string CurrRequestInput(const char* code);
// The 65-byte input of "jxiis.stk.cntg.rlim": code, '0', 0, 0 and 200 rows wanted.
std::string TradeRequestInput(const char* code);

// A cell's pending request that a new one replaces: its reply will no longer be the cell's, so
// the wait cursor it started ends now. The id becomes 0.
void DropPendingRequest(pal::HWND wnd, int& request_id);
enum class PendingReply;
// The reply (or the request layer's failure notice) for a cell window's pending request, whose
// wait is the window's own wait cursor.
PendingReply TakePendingReply(pal::HWND wnd, int reply_id, int& request_id);

// A cell's subscriptions that a new symbol ends: they name the symbol (or the indexes of its
// sector and market) the cell no longer shows, and would fill it with that symbol's figures until
// the new symbol's reply subscribes anew (for good when that reply fails). The ids become 0.
void DropSubscriptions(pal::HWND wnd, std::initializer_list<int*> ids);

// The rows a trade-by-price reply of `read` bytes really holds: its count, at most 200 and never
// past the bytes read (0 for a negative count).
int TradeReplyRows(const char* record, int read);

// A subject "<prefix><middle><code>" of up to the subject field's 32 characters, with its end;
// false (and `out` empty) when it does not fit.
inline constexpr int kSubjectText = 33;
bool MakeSubject(char (&out)[kSubjectText], const char* prefix, const char* middle, const char* code);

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

// The tick inquiry "jxiis.stk.tick" of the order book: its input, the header of its reply and
// one of the reply's records (numbers swapped by SwapTickReply).
inline constexpr int kTickInputSize = 61;
inline constexpr int kTickHeaderSize = 90;
inline constexpr int kTickRecordSize = 251;
namespace tick {
using InputField = RecordField<kTickInputSize>;
inline constexpr InputField kInCode{0, 20};        // symbol code, at most 20 characters, zero-filled
inline constexpr InputField kInFirstFlag{20, 1};   // '0'
inline constexpr InputField kInSecondFlag{21, 1};  // '1'
inline constexpr InputField kInWanted{38, 4};      // int32, the most records wanted
using HeaderField = RecordField<kTickHeaderSize>;
inline constexpr HeaderField kCount{38, 4};  // int32, the records that follow
using Field = RecordField<kTickRecordSize>;
inline constexpr Field kTime{4, 4};     // int32, time stamp
inline constexpr Field kNumber{8, 8};   // int64, kept with the tick
inline constexpr Field kPrice{16, 4};   // float32
inline constexpr Field kVolume{29, 8};  // int64
inline constexpr Field kSide{85, 1};    // byte, side code (2 and the others)
}  // namespace tick
