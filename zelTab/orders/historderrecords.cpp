/*
 * Packs the history inquiry for the host, unpacks its reply and turns the records into grid texts.
 * ReadHistOrderReply swaps the numbers inside the caller's buffer, and FormatHistRow relies on
 * that swap having been done. A reply must therefore be read once only, as a second pass would
 * reverse the bytes again.
 */
#include "historderrecords.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "zelutil/coreutil.h"
#include "zodori.h"

namespace {

// The length is bounded by the field width because a text that fills its field, such as a
// 10-character account, has no terminating zero.
std::string HistFieldText(const char* field, std::size_t width) {
    const std::string raw(field, strnlen(field, width));
    return CoreMemCopy2Trim(raw.c_str(), static_cast<unsigned>(raw.size()), zelutil::Trim::Both);
}

std::string HistCount(std::int32_t value) {
    std::string text = std::to_string(value);
    vdd_AddComma(text);
    return text;
}

// Dividing as a double keeps the cents: 13150 becomes 131.5 and is formatted with two decimals.
std::string HistPrice(std::int32_t hundredths) {
    return FormattedDouble(static_cast<double>(hundredths) / 100, 2, FMT_COMMA);
}

}  // namespace

std::string HistOrderRecord::AccountText() const {
    return HistFieldText(account, sizeof account);
}

std::string HistOrderRecord::SymbolText() const {
    return HistFieldText(symbol, sizeof symbol);
}

HistOrderRequest BuildHistOrderRequest(const std::string& userId, int userType, std::int32_t fromDate,
                                       std::int32_t toDate, const std::string& account,
                                       const std::int32_t (&keys)[3]) {
    // Zero-filling leaves the reserved bytes and the tail of short texts as zeros.
    HistOrderRequest rq{};
    std::memcpy(rq.userId, userId.data(), std::min(userId.size(), sizeof rq.userId));
    rq.userType = userType;
    rq.fromDate = fromDate;
    rq.toDate = toDate;
    std::memcpy(rq.account, account.data(), std::min(account.size(), sizeof rq.account));
    std::copy(std::begin(keys), std::end(keys), rq.keys);
    rq.count = kHistRecordsPerReply;
    // Runs after the fields are set, since it swaps them in place. A new numeric field has to be
    // added to this list or it would travel in host byte order.
    for (std::int32_t* v :
         {&rq.userType, &rq.fromDate, &rq.toDate, &rq.keys[0], &rq.keys[1], &rq.keys[2], &rq.count})
        nhioconv_i4(v);
    return rq;
}

// The page points into `reply`, so the buffer must outlive it. A null or too short reply gives
// zero keys and no records.
HistOrderPage ReadHistOrderReply(char* reply, int size) {
    HistOrderPage page;
    if (reply == nullptr || size < kHistReplyHeader) return page;
    auto* head = reinterpret_cast<HistOrderReplyHead*>(reply);
    // The reply's fields need not be aligned: they are swapped through their addresses and copied
    // out before use.
    auto* keys = reinterpret_cast<unsigned char*>(head) + offsetof(HistOrderReplyHead, keys);
    for (std::size_t k = 0; k < sizeof head->keys / sizeof(std::int32_t); ++k)
        nhioconv_i4(keys + k * sizeof(std::int32_t));
    nhioconv_i4(&head->count);
    static_assert(sizeof page.keys == sizeof head->keys);
    std::memcpy(page.keys, head->keys, sizeof page.keys);
    const std::int32_t announced = head->count;
    // Whole records only: 170 bytes less the 30-byte header hold two records of 70, and a partial
    // one at the end is dropped.
    const int came = (std::min(size, kHistReplySize) - kHistReplyHeader) / kHistRecordSize;
    // An announced count of 5 with two records received gives 2; a negative count gives 0.
    page.records = std::clamp(std::min(announced, came), 0, kHistRecordsPerReply);
    auto* records = reinterpret_cast<HistOrderRecord*>(reply + kHistReplyHeader);
    for (int i = 0; i < page.records; ++i) {
        HistOrderRecord& r = records[i];
        for (std::int32_t* v : {&r.date, &r.quantity, &r.price, &r.matchedQuantity, &r.matchedPrice})
            nhioconv_i4(v);
    }
    page.first = records;
    return page;
}

HistRowTexts FormatHistRow(const HistOrderRecord& record, const char* (*condition)(char code)) {
    HistRowTexts t;
    // Fields 1 to 6 stay empty for an execution row, which shows only its matched price and
    // quantity.
    if (record.IsOrder()) {
        t.field[1] = date2string(static_cast<unsigned>(record.date), true);
        if (t.field[1] == "0") t.field[1].clear();
        t.field[2] = record.AccountText();
        t.field[3] = record.SymbolText();
        if (record.suffix == '2') t.field[3] += "-R";
        t.field[4] = record.side == 'B' ? "Buy" : "Sell";
        t.field[5] = record.condition == ' '
                         ? HistPrice(record.price)
                         : std::string(condition != nullptr ? condition(record.condition) : "");
        t.field[6] = HistCount(record.quantity);
    }
    t.field[7] = HistPrice(record.matchedPrice);
    t.field[8] = HistCount(record.matchedQuantity);
    return t;
}

HistDateRange DefaultHistDates(std::time_t now) {
    HistDateRange range;
    std::tm tm{};
    localtime_r(&now, &tm);
    std::mktime(&tm);
    char text[16] = {};
    std::strftime(text, sizeof text, "%Y%m%d", &tm);
    range.to = text;
    // January becomes month -1, which mktime turns into December of the year before. 31 March
    // becomes 31 February and so lands on 2 or 3 March.
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;  // the summer time of the new date, so that the hour stays
    std::mktime(&tm);
    std::strftime(text, sizeof text, "%Y%m%d", &tm);
    range.from = text;
    return range;
}
