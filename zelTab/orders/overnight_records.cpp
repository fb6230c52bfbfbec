// The overnight orders view's host records, the texts of its cells and the order of a change or
// a cancel.

#include "overnight_records.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "accgrid.h"
#include "orderrecords.h"
#include "pal/text.h"
#include "zelutil/coreutil.h"
#include "zodori.h"

namespace {

// Copies at most `width` characters of a text into a zero-filled field.
void PutOvernightText(char* field, std::size_t width, const std::string& text) {
    // No terminator is written: a text as long as the field fills it to the last byte, and a
    // shorter one leaves the zeros already there. The field must therefore be zeroed before this
    // runs.
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Tested on the 64-bit value, before BuildOvernightOrder narrows it; after the cast an overflow
// could no longer be seen.
bool FitsOvernightInt(long long value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

std::string WithoutOvernightCommas(std::string text) {
    // Number parsing stops at a comma, so "1,500" would read as 1; with the commas erased it reads
    // as 1500.
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

}  // namespace

// Must run once, before ReadOvernightRows and ReadOvernightContinuation, which take count and
// nextSeq as machine integers. A second call would turn the values back.
void OvernightOrderReply::SwapByteOrder() {
    // The fields are reached by byte offset because the packed layout puts integers at odd places,
    // nextSeq at 11 for one, where an ordinary integer pointer would be misaligned.
    nhioconv_i4(reinterpret_cast<char*>(this) + offsetof(OvernightOrderReply, nextSeq));
    nhioconv_i4(reinterpret_cast<char*>(this) + offsetof(OvernightOrderReply, count));
    for (OvernightOrderRow& row : rows) {
        char* base = reinterpret_cast<char*>(&row);
        for (std::size_t at : {offsetof(OvernightOrderRow, orderNo), offsetof(OvernightOrderRow, price),
                               offsetof(OvernightOrderRow, volume), offsetof(OvernightOrderRow, value46),
                               offsetof(OvernightOrderRow, rowWord), offsetof(OvernightOrderRow, value70),
                               offsetof(OvernightOrderRow, value84)})
            nhioconv_i4(base + at);
    }
}

OvernightOrderRequest BuildOvernightRequest(const OvernightRequestFields& fields,
                                            const OvernightContinuation* next) {
    OvernightOrderRequest rq;
    // The zeros serve as padding for short texts, as the reserved tail and as the continuation
    // fields of a first page.
    std::memset(&rq, 0, sizeof rq);
    PutOvernightText(rq.userId, sizeof rq.userId, fields.userId);
    rq.userType = fields.userType;
    PutOvernightText(rq.account, sizeof rq.account, fields.account);
    rq.accountKind = fields.accountKind;
    if (next != nullptr) {
        rq.nextSeq = next->seq;
        // The whole kept key (up to the field's 10 characters), not only its first 4: the host
        // continues from the key it handed back, and a cut key would name another place.
        PutOvernightText(rq.nextKey, sizeof rq.nextKey, next->key);
        rq.nextFlag = next->flag;
    }
    // The swap comes last, when both integers hold their final machine-order values.
    char* base = reinterpret_cast<char*>(&rq);
    nhioconv_i4(base + offsetof(OvernightOrderRequest, userType));
    nhioconv_i4(base + offsetof(OvernightOrderRequest, nextSeq));
    return rq;
}

std::vector<OvernightOrderRow> ReadOvernightRows(const OvernightOrderReply& reply, std::size_t received) {
    // Whole rows in the bytes received: 250 bytes give (250 - 30) / 110 = 2. The test against the
    // header size keeps the unsigned subtraction from wrapping on a short reply.
    const std::size_t inBytes =
        received > static_cast<std::size_t>(kOvernightHeaderOffset)
            ? (std::min(received, sizeof reply) - kOvernightHeaderOffset) / sizeof(OvernightOrderRow)
            : 0;
    // The sign is tested before the cast, since a negative count would become a huge unsigned
    // number. A count of 5 with bytes for 2 rows gives 2.
    const std::size_t count = reply.count > 0 ? std::min({static_cast<std::size_t>(reply.count), inBytes,
                                                          static_cast<std::size_t>(kOvernightMaxRows)})
                                              : 0;
    // The rows are copied, so the result outlives the reply buffer.
    return {reply.rows, reply.rows + count};
}

OvernightContinuation ReadOvernightContinuation(const OvernightOrderReply& reply) {
    OvernightContinuation c;
    c.key = FieldText(reply.nextKey, sizeof reply.nextKey);
    c.flag = reply.nextFlag;
    c.seq = reply.nextSeq;
    return c;
}

bool OvernightIsReal(const OvernightOrderRow& row) {
    return FieldText(row.trustee, sizeof row.trustee) == "2";
}

std::string OvernightAccountText(const OvernightOrderRow& row) {
    return FieldText(row.account, sizeof row.account);
}

std::string OvernightSymbolCode(const OvernightOrderRow& row) {
    return FieldText(row.symbol, sizeof row.symbol);
}

std::string OvernightSymbolText(const OvernightOrderRow& row) {
    // The suffix is for display; BuildOvernightOrder takes the bare code from OvernightSymbolCode.
    std::string text = OvernightSymbolCode(row);
    if (OvernightIsReal(row)) text += "-R";
    return text;
}

std::string OvernightTimeText(const OvernightOrderRow& row) {
    const std::string t = FieldText(row.time, sizeof row.time);
    // The length test also guards substr, which throws when its start lies past the end of the
    // text.
    if (t.size() != 6) return t;
    return t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2);
}

std::string OvernightPriceText(const OvernightOrderRow& row) {
    // Hundredths to a decimal price: 12345 is shown as "123.45".
    if (row.price >= 1) return FormattedDouble(row.price / 100.0, 2, FMT_COMMA);
    const std::string condition = GetOrderConditionText(row.condition);
    return condition.empty() ? std::string("0.00") : condition;
}

std::string OvernightVolumeText(const OvernightOrderRow& row) {
    std::string text = std::to_string(row.volume);
    vdd_AddComma(text);
    return text;
}

std::string OvernightStatusText(const OvernightOrderRow& row) {
    const std::string s = FieldText(row.status, sizeof row.status);
    if (s == "O") return "O(Offline)";
    if (s == "X") return "X(Cancel)";
    return {};
}

bool OvernightIsBuy(const OvernightOrderRow& row) {
    return row.side == 'B';
}

long long OvernightVolumeOf(const std::string& text) {
    return std::atoll(WithoutOvernightCommas(text).c_str());
}

long long OvernightHundredthsOf(const std::string& text) {
    // Binary fractions can fall just short: 1.15 x 100 gives 114.999..., which truncates to 114.
    // With the addition it is 115.001 and gives 115.
    const double value = (pal::AtofC(WithoutOvernightCommas(text).c_str()) + 0.00001) * 100.0;
    // Beyond what 64 bits hold: a value that surely does not fit 32 bits.
    if (!(value < 9.0e18 && value > -9.0e18)) return std::numeric_limits<long long>::max();
    return static_cast<long long>(value);
}

OvernightOrderCheck BuildOvernightOrder(const OvernightOrderRow& row, bool change,
                                        const std::string& priceText, const std::string& volumeText,
                                        zelCoreCom::STOCK_ORDER_RECORD& record) {
    const long long volume = OvernightVolumeOf(volumeText);
    const long long price = OvernightHundredthsOf(priceText);
    // Tested for a change alone, as a cancel normally carries the row's own figures. Up to the
    // range test the caller's record is left untouched.
    if (change && volume == row.volume && price == row.price) return OvernightOrderCheck::Unchanged;
    if (volume <= 0) return OvernightOrderCheck::NoVolume;
    // The editor takes up to 99,999,999.99, whose hundredths pass the record's 32 bits.
    if (!FitsOvernightInt(volume) || !FitsOvernightInt(price)) return OvernightOrderCheck::TooLarge;

    // Starting from an empty record keeps values of an earlier order out of this one.
    record = zelCoreCom::STOCK_ORDER_RECORD{};
    record.nOrderKind = change ? 'G' : 'F';
    const char condition = row.condition;
    // strchr also finds the terminating zero of its list, so a zero byte needs its own test; it
    // becomes a blank like any other unlisted letter.
    record.nPriceType = std::strchr(" MACLK", condition) != nullptr && condition != 0 ? condition : ' ';
    const char validity = row.validity;
    record.nCondition = std::strchr(" IFO", validity) != nullptr && validity != 0 ? validity : ' ';
    // Anything but 'B' goes out as a sell, in line with OvernightIsBuy.
    record.nLetter162 = row.side == 'B' ? 'B' : 'S';
    const std::string trustee = FieldText(row.trustee, sizeof row.trustee);
    record.nLetter161 = trustee == "2" ? '2' : trustee == "1" ? '1' : ' ';
    record.nTimedFlag = 'O';
    record.nPassFlag = 0;
    record.strAccount = OvernightAccountText(row);
    record.strSymbol = OvernightSymbolCode(row);
    // The range test above guarantees that both casts keep the value.
    record.nPrice = static_cast<int>(price);
    record.nQuantity = static_cast<int>(volume);
    record.nValue167 = 0;
    record.nOrigin1 = row.orderNo;
    record.nScreenNo = 4004;
    record.nTimedValue = row.rowWord;
    // The time is read as one decimal number, so "093015" becomes 93015.
    record.nTimedNumber = std::atoi(FieldText(row.time, sizeof row.time).c_str());
    return OvernightOrderCheck::Ready;
}
