// The host records of the market-data cells and what the cells share of them.

#include "records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "../src/cell.h"
#include "pwctl/pwctl.h"
#include "wexmain32/wexmain32.h"
#include "zelutil/coreutil.h"

namespace {

// Converts in place and checks no bounds: each offset must leave four bytes within the record.
void SwapRecordFields4(char* r, std::initializer_list<int> offsets) {
    for (int at : offsets)
        nhioconv_i4(r + at);
}
void SwapRecordFields8(char* r, std::initializer_list<int> offsets) {
    for (int at : offsets)
        nhioconv_i8(r + at);
}
// Whether every field of `width` bytes at `offsets` lies within a record of `size` bytes.
template <std::size_t N>
constexpr bool FieldsWithin(const int (&offsets)[N], int width, int size) {
    // Evaluated inside the static_asserts below, so an offset that runs past its record stops the
    // build instead of corrupting memory at run time.
    for (int at : offsets)
        if (at < 0 || at + width > size) return false;
    return true;
}

// The numeric fields of "jxiis.stk.curr" besides the 44 int64/float64 fields 723, 731, ..., 1067.
constexpr int kCurrSwap4[] = {600,  606,  610,  638,  642,  646,  650,  654,  666,  670,  674,  678,  682,
                              710,  714,  718,  1079, 1083, 1103, 1107, 1111, 1115, 1119, 1139, 1143, 1703,
                              1707, 1711, 1724, 1744, 1748, 1753, 1757, 1761, 1765, 1769, 1777};
constexpr int kCurrSwap8[] = {614,  622,  630,  658,  686,  694,  702,  1087,
                              1095, 1123, 1131, 1715, 1728, 1736, 1783, 1791};
// First and last offset of the unbroken run of 8-byte fields: (1067 - 723) / 8 + 1 = 44 fields,
// which a loop covers instead of a table.
constexpr int kCurrRunFirst = 723, kCurrRunLast = 1067;
static_assert(kCurrReplySize == 1872 && FieldsWithin(kCurrSwap4, 4, kCurrReplySize) &&
              FieldsWithin(kCurrSwap8, 8, kCurrReplySize) && kCurrRunLast + 8 <= kCurrReplySize);

constexpr int kStcrSwap4[] = {22, 27, 31, 35, 39, 43, 47, 51, 55, 76, 80, 133, 154, 158, 162};
constexpr int kStcrSwap8[] = {59, 67, 84, 92, 100, 108, 117, 125, 137, 145};
static_assert(kStcrSize == 188 && FieldsWithin(kStcrSwap4, 4, kStcrSize) &&
              FieldsWithin(kStcrSwap8, 8, kStcrSize));

}  // namespace

// Must run exactly once per reply, before any field is read: a second swap would turn the numbers
// back to wire order.
void SwapCurrReply(char* r) {
    for (int at : kCurrSwap4)
        nhioconv_i4(r + at);
    for (int at : kCurrSwap8)
        nhioconv_i8(r + at);
    for (int at = kCurrRunFirst; at <= kCurrRunLast; at += 8)
        nhioconv_i8(r + at);
}

void SwapStcr(char* r) {
    for (int at : kStcrSwap4)
        nhioconv_i4(r + at);
    for (int at : kStcrSwap8)
        nhioconv_i8(r + at);
}

// `rows` is trusted as given, so it must not exceed the rows that the buffer holds. Row 1, for
// example, starts at 582 + 141 = 723.
void SwapTradeReply(char* r, int rows) {
    SwapRecordFields4(r, {21, 25, 29, 65, 69, 97, 101, 105, 134, 138, 142, 170, 174, 178, 182});
    SwapRecordFields8(r, {73, 81, 89, 110, 118, 126, 146, 154, 162});
    for (int i = 0; i < rows; ++i) {
        char* row = r + kTradeReplyHeader + kTradeRowSize * i;
        nhioconv_i4(row);
        nhioconv_i8(row + 4);
    }
}

void SwapIxcr(char* r) {
    SwapRecordFields4(r, {21, 25, 29, 33, 37, 41, 45, 50, 54});
    SwapRecordFields8(r, {58, 66, 74, 82, 90, 98});
}

void SwapStat(char* r) {
    SwapRecordFields4(r, {22, 27, 31});
    SwapRecordFields8(r, {36});
}

std::int64_t RecTruncI64(const char* r, int at) {
    const double v = std::trunc(RecF64(r, at));
    // Written as a negated comparison so that NaN also gives 0. The limit lies just below 2^63,
    // beyond which the cast would be undefined. A value of -2.7 becomes -2.
    if (!(std::fabs(v) < 9.2e18)) return 0;
    return static_cast<std::int64_t>(v);
}

std::string CurrRequestInput(const char* code) {
    std::string in(40, '\0');
    const std::string c = code != nullptr ? code : "";
    // Replaces as many bytes as it inserts, so the block keeps its 40 bytes. A code of 3
    // characters leaves 17 NULs before offset 20, and one of 25 is cut to 20.
    in.replace(0, std::min<std::size_t>(c.size(), 20), c.substr(0, 20));
    in[20] = '0';
    return in;
}

std::string TradeRequestInput(const char* code) {
    std::string in(65, '\0');
    const std::string c = code != nullptr ? code : "";
    in.replace(0, std::min<std::size_t>(c.size(), 20), c.substr(0, 20));
    in[20] = '0';
    const std::int32_t rows = kTradeRowsMax;
    std::memcpy(&in[29], &rows, 4);
    // The row count was copied in host order and must travel big-endian, so 200 goes out as the
    // bytes 00 00 00 C8.
    nhioconv_i4(&in[29]);
    return in;
}

// Supplies the shared overload with the step that ends the wait, here the wait cursor of this
// window.
void DropPendingRequest(pal::HWND wnd, int& request_id) {
    DropPendingRequest(request_id, [wnd] { pwctl_QEndWaitCursor(wnd); });
}

PendingReply TakePendingReply(pal::HWND wnd, int reply_id, int& request_id) {
    return TakePendingReply(reply_id, request_id, [wnd] { pwctl_QEndWaitCursor(wnd); });
}

void DropSubscriptions(pal::HWND wnd, std::initializer_list<int*> ids) {
    for (int* id : ids) {
        // An id of 0 means no subscription. As each id is cleared afterwards, calling this twice
        // ends nothing twice.
        if (*id != 0) WexSbc(wnd, *id);
        *id = 0;
    }
}

int TradeReplyRows(const char* record, int read) {
    // The count is read as it stands, so it must already be in host order.
    const std::int32_t n = RecI32(record, trade::kCount);
    if (n < 1 || read <= kTradeReplyHeader) return 0;
    // Counts only whole rows: 1000 bytes read hold (1000 - 582) / 141 = 2 rows, even if the reply
    // claims 5.
    const int fit = (std::min(read, kTradeReplySize) - kTradeReplyHeader) / kTradeRowSize;
    return std::min({n, kTradeRowsMax, fit});
}

bool MakeSubject(char (&out)[kSubjectText], const char* prefix, const char* middle, const char* code) {
    const int n = std::snprintf(out, sizeof out, "%s%s%s", prefix, middle, code != nullptr ? code : "");
    // snprintf answers the length the full text needs, so 32 characters fit with their NUL and 33
    // are refused. The cut text is cleared, since it could name another subject.
    if (n < 0 || n >= static_cast<int>(sizeof out)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

// The search relies on the list running from the highest price down, and both ways of inserting
// keep it so.
std::uint32_t AddTrade(std::vector<PriceEntry>& list, float price, std::uint32_t volume, char side) {
    PriceEntry e;
    e.price = price;
    e.total = volume;
    if (side == '2')
        e.buy = e.last_buy = volume;
    else if (side == '1')
        e.sell = e.last_sell = volume;
    else
        e.auction = e.last_auction = volume;
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Prices are compared exactly, so trades merge only when their float values are identical.
        if (it->price == price) {
            if (side == '2')
                it->buy += volume, it->last_buy = volume;
            else if (side == '1')
                it->sell += volume, it->last_sell = volume;
            else
                it->auction += volume, it->last_auction = volume;
            it->total += volume;
            return it->total;
        }
        // The first lower price marks the place: 9.5 goes between 10 and 9. The insert invalidates
        // the iterator, so the function returns at once.
        if (it->price < price) {
            list.insert(it, e);
            return volume;
        }
    }
    // Reached when the list is empty or every entry has a higher price.
    list.push_back(e);
    return volume;
}

std::uint32_t RoundUpScale(std::uint32_t value, bool margin) {
    if (value == 0) return 0;
    std::uint64_t x = value;
    if (margin)
        x = static_cast<std::uint64_t>(
            std::trunc(static_cast<double>(x) + static_cast<double>(x) * 0.15000000596046448));
    int digits = 0;
    for (std::uint64_t t = x; t > 0; t /= 10)
        ++digits;
    std::uint64_t unit = 1;
    // Starts at 2 so that the unit leaves two leading digits: 100 for 1150, but 1 for values of
    // one or two digits.
    for (int i = 2; i < digits; ++i)
        unit *= 10;
    // One unit is added even to a round value, so 1200 becomes 1300. For 1150 this gives (11 + 1)
    // * 100 = 1200.
    const std::uint64_t result = (x / unit + 1) * unit;
    // The 64-bit result can pass the 32-bit range: 4294967295 would round to 4300000000, so it is
    // capped.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(result, std::numeric_limits<std::uint32_t>::max()));
}
