// The historical orders' records: the request's bytes, a reply read only as far as its records
// came, the row texts and the default date range on fixed dates.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "orders/historderrecords.h"

namespace {

// Writes the most significant byte first, so 10 becomes 00 00 00 0A. The string must already reach
// at + 4, as nothing here grows it. Shifting the unsigned value keeps negative counts such as -1
// well defined.
void PutBE32(std::string& s, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] =
            static_cast<char>(static_cast<std::uint32_t>(v) >> (24 - 8 * i));
}
std::int32_t GetBE32(const char* p) {
    std::uint32_t v = 0;
    // Each byte goes through uint8_t because a plain char of 0x80 or more may be negative, and its
    // sign bits would overwrite the bytes already gathered in v.
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(p[i]);
    return static_cast<std::int32_t>(v);
}

// Reads the request by byte offset instead of by member, so that padding or a reordered member
// fails the test.
TEST(HistOrderRecords, TheRequestCarriesDatesAccountKeysAndCount) {
    const std::string longAccount(40, '7');
    const std::int32_t keys[3] = {11, 22, 33};
    const HistOrderRequest rq = BuildHistOrderRequest("staff01", 3, 20100303, 20100331, longAccount, keys);
    const char* b = reinterpret_cast<const char*>(&rq);
    EXPECT_EQ(std::string(b, 7), "staff01");
    const std::pair<std::size_t, std::int32_t> ints[] = {{45, 3},  {49, 20100303}, {53, 20100331}, {88, 11},
                                                         {92, 22}, {96, 33},       {100, 1000}};
    for (const auto& [at, v] : ints)
        EXPECT_EQ(GetBE32(b + at), v) << at;
    // The 40 digits exceed the field, which ends at 57 + 31 = 88, where the first key starts; an
    // account copied whole would overwrite the keys.
    EXPECT_EQ(std::string(b + 57, 31), std::string(31, '7'));  // cut at 31 bytes
    EXPECT_EQ(std::string(b + 104, 46), std::string(46, '\0'));
}

struct Rec {
    std::int32_t date, quantity, price, matchedQuantity, matchedPrice;
    const char* account;
    const char* symbol;
    char side, suffix, condition;
};

// Offsets are those of the reply's record. Texts are overwritten in place, so the size stays
// kHistRecordSize and the rest of a field stays zero; an account over 10 bytes would run into the
// symbol at 14.
std::string Record(const Rec& r) {
    std::string s(kHistRecordSize, '\0');
    PutBE32(s, 0, r.date);
    s.replace(4, std::strlen(r.account), r.account);
    s.replace(14, std::strlen(r.symbol), r.symbol);
    s[34] = r.side;
    PutBE32(s, 35, r.quantity);
    PutBE32(s, 39, r.price);
    PutBE32(s, 43, r.matchedQuantity);
    PutBE32(s, 47, r.matchedPrice);
    s[51] = r.suffix;
    s[52] = r.condition;
    return s;
}

// The announced count is independent of the records really appended, so the two can disagree.
// Quantities run 1, 2, 3 to tell the records apart.
std::string Reply(std::int32_t count, int written) {
    std::string s(kHistReplyHeader, '\0');
    PutBE32(s, 0, 5), PutBE32(s, 4, 6), PutBE32(s, 8, 7), PutBE32(s, 26, count);
    for (int i = 0; i < written; ++i)
        s += Record({20100315, i + 1, 100, 0, 0, "1234567", "PTT", 'B', ' ', ' '});
    return s;
}

// The smaller of the announced and the received number wins: 10 announced with 3 written gives 3,
// 2 announced with 3 written gives 2. A negative count gives none.
TEST(HistOrderRecords, AReplyReadsOnlyTheRecordsThatCame) {
    struct Case {
        std::int32_t count;
        int written;
        int want;
    };
    for (const Case& c :
         {Case{3, 3, 3}, Case{10, 3, 3}, Case{2, 3, 2}, Case{-1, 3, 0}, Case{1500, 1000, 1000}}) {
        std::string reply = Reply(c.count, c.written);
        const HistOrderPage page = ReadHistOrderReply(reply.data(), static_cast<int>(reply.size()));
        EXPECT_EQ(page.records, c.want) << c.count << " " << c.written;
        EXPECT_EQ(page.keys[0], 5);
        EXPECT_EQ(page.keys[2], 7);
        if (page.records > 1) {
            // The second record proves the step from one record to the next. Unary plus hands the
            // macro a temporary, since it takes references and this member lies at the odd offset
            // 35.
            EXPECT_EQ(+page.first[1].quantity, 2);
            EXPECT_EQ(+page.first[1].date, 20100315);
        }
    }
}

// Answers "?" for other codes, so a row that looked up a blank condition instead of showing its
// price would fail.
const char* ConditionText(char code) {
    return code == 'M' ? "MP" : "?";
}

HistOrderRecord Parsed(const Rec& r) {
    const std::string bytes = Record(r);
    std::string reply(kHistReplyHeader, '\0');
    PutBE32(reply, 26, 1);
    reply += bytes;
    // The record is copied out while the local reply still exists.
    return ReadHistOrderReply(reply.data(), static_cast<int>(reply.size())).first[0];
}

TEST(HistOrderRecords, OrderRowsShowEveryFieldAndExecutionRowsTheirMatches) {
    struct Case {
        Rec rec;
        bool order;
        std::vector<std::string> fields;  // 1..8
    };
    // Prices are in hundredths: 12345 shows as 123.45. In the second case 'M' replaces the price
    // with "MP" and suffix '2' adds "-R". The last has a date but quantity 0, so a date alone does
    // not make an order.
    const Case cases[] = {
        {{20100315, 1500, 12345, 1000, 12300, " 1234567 ", "PTT", 'B', ' ', ' '},
         true,
         {"15/03/2010", "1234567", "PTT", "Buy", "123.45", "1,500", "123.00", "1,000"}},
        {{20100315, 10, 0, 0, 0, "1234567", "ABC", 'Z', '2', 'M'},
         true,
         {"15/03/2010", "1234567", "ABC-R", "Sell", "MP", "10", "0.00", "0"}},
        {{0, 0, 0, 300, 123456, "1234567", "PTT", 'B', ' ', ' '},
         false,
         {"", "", "", "", "", "", "1,234.56", "300"}},
        {{20100315, 0, 0, 5, 100, "1234567", "PTT", 'B', ' ', ' '},  // no quantity: an execution
         false,
         {"", "", "", "", "", "", "1.00", "5"}},
    };
    for (const Case& c : cases) {
        const HistOrderRecord r = Parsed(c.rec);
        EXPECT_EQ(r.IsOrder(), c.order) << c.rec.symbol;
        const HistRowTexts t = FormatHistRow(r, &ConditionText);
        for (int f = 1; f <= 8; ++f)
            EXPECT_EQ(t.field[f], c.fields[static_cast<std::size_t>(f - 1)])
                << c.rec.symbol << " field " << f;
    }
    EXPECT_EQ(Parsed(cases[0].rec).AccountText(), "1234567");
}

// Midday keeps a daylight saving shift of an hour from moving the date; tm_isdst = -1 leaves that
// decision to mktime.
std::time_t Noon(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day, tm.tm_hour = 12, tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(HistOrderRecords, TheDefaultRangeGoesOneMonthBackAsTheCalendarNormalisesIt) {
    struct Case {
        int y, m, d;
        const char* from;
        const char* to;
    };
    // February 2010 has 28 days, so its 31st is 3 March; in 2012 it has 29, so the 30th is 1
    // March. January steps back into December of the year before.
    const Case cases[] = {
        {2010, 3, 31, "20100303", "20100331"},  // 31 February moves into March
        {2010, 1, 15, "20091215", "20100115"},
        {2012, 3, 30, "20120301", "20120330"},  // a leap year
        {2010, 5, 15, "20100415", "20100515"},
    };
    for (const Case& c : cases) {
        const HistDateRange range = DefaultHistDates(Noon(c.y, c.m, c.d));
        EXPECT_EQ(range.from, c.from) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(range.to, c.to);
    }
}

}  // namespace
