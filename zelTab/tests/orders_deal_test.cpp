// The deal summary's records: the request's bytes, the pages and the "jxiis.inter" rounds read
// only as far as the data that came, the row texts and the totals.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "orders/dealsummaryrecords.h"
#include "orders/ordersubwnd.h"

namespace {

// Writes the low `bytes` bytes of `v`, highest first, over bytes that must already exist, since
// the string is not grown. With v = 2 and bytes = 4 the shifts run 24, 16, 8, 0 and leave 00 00 00
// 02.
void PutBE(std::string& s, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
}
// The cast to an unsigned byte matters: a plain char above 0x7F may be negative, and its sign bits
// would spoil the bytes already gathered in `v`.
std::uint64_t GetBE(const char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(p[i]);
    return v;
}

// Amounts and charges are in hundredths: 1000000 here is shown as 10,000.00 in the row texts
// further down.
struct Deal {
    std::string account, code, kind;
    char side;
    std::int64_t quantity, amount, c1, c2, c3, c4;
};

// Builds one record from zeros, so a short text is followed by zero bytes up to its field's end.
// Each replace swaps a range for a text of equal length, which keeps the record's size and the
// later offsets fixed. The fields are account at 0, side at 10, code at 11, kind at 31, then six
// 8-byte numbers from 33.
std::string DealRow(const Deal& d) {
    std::string r(kDealReplyRowSize, '\0');
    r.replace(0, d.account.size(), d.account);
    r[10] = d.side;
    r.replace(11, d.code.size(), d.code);
    r.replace(31, d.kind.size(), d.kind);
    PutBE(r, 33, static_cast<std::uint64_t>(d.quantity), 8);
    PutBE(r, 41, static_cast<std::uint64_t>(d.amount), 8);
    const std::int64_t charges[] = {d.c1, d.c2, d.c3, d.c4};
    for (int i = 0; i < 4; ++i)
        PutBE(r, 49 + 8 * static_cast<std::size_t>(i), static_cast<std::uint64_t>(charges[i]), 8);
    return r;
}

// `count` is given apart from `rows` so that a reply can announce more or fewer records than it
// carries. It passes through an unsigned 32-bit value, so -3 goes out as FF FF FF FD.
std::string DealReply(std::int32_t key, std::int32_t count, const std::vector<Deal>& rows) {
    std::string s(kDealReplyHeader, '\0');
    PutBE(s, 0, static_cast<std::uint32_t>(key), 4);
    PutBE(s, 16, static_cast<std::uint32_t>(count), 4);
    for (const Deal& d : rows)
        s += DealRow(d);
    return s;
}

// Makes an item directly, without going through a reply, so the figures can be checked apart from
// the reading of bytes. Account and code are fixed; the cases differ in side, kind and numbers.
DealSummaryItem Item(char side, std::int64_t quantity, std::int64_t amount, std::int64_t c1, std::int64_t c2,
                     std::int64_t c3, std::int64_t c4, const char* kind = "") {
    DealSummaryItem item;
    item.account = "1234567";
    item.code = "XYZ";
    item.kind = kind;
    item.side = side;
    item.quantity = quantity;
    item.amount = amount;
    item.charge[0] = c1, item.charge[1] = c2, item.charge[2] = c3, item.charge[3] = c4;
    return item;
}

TEST(DealSummaryRecords, TheRequestCarriesAccountFlagAndKeyBigEndian) {
    const DealSummaryRequest rq = BuildDealSummaryRequest("cust01", 1, "12345678901", 'K', 0x01020304);
    // The struct is read as raw bytes because its memory layout is what goes to the host; a member
    // moved or padded would shift these offsets.
    const char* b = reinterpret_cast<const char*>(&rq);
    EXPECT_EQ(std::string(b, 6), "cust01");
    EXPECT_EQ(GetBE(b + 45, 4), 1u);
    EXPECT_EQ(std::string(b + 49, 10), "1234567890");  // cut at its field
    // The account field ends at byte 59, so finding the flag here also shows that the eleventh
    // digit of the account did not spill over.
    EXPECT_EQ(b[59], 'K');
    EXPECT_EQ(GetBE(b + 60, 4), 0x01020304u);
    EXPECT_EQ(std::string(b + 64, 16), std::string(16, '\0'));
}

// The number of items read is the smallest of the announced count, the records present and 450,
// and a negative count gives none. For example, 5 announced with 2 present gives 2, while 1
// announced with 2 present gives 1.
TEST(DealSummaryRecords, APageReadsOnlyTheRecordsThatCame) {
    const Deal a{"1234567", "PTT", "2", 'B', 100, 1000000, 150, 20, 5, 25};
    const Deal b{"7654321", "ABCDEFGHIJKLMNOPQRST", "", 'S', 7, 500000, 100, 0, 0, 0};
    struct Case {
        std::int32_t count;
        std::size_t rows;  // records written after the header
        std::size_t want;
    };
    const Case cases[] = {
        {2, 2, 2},                      // as announced
        {5, 2, 2},                      // more announced than came
        {-3, 2, 0},                     // a negative count
        {600, kDealRowsPerReply, 450},  // never past the records a reply holds
        {1, 2, 1},                      // the count holds below what came
    };
    for (const Case& c : cases) {
        std::vector<Deal> rows;
        for (std::size_t i = 0; i < c.rows; ++i)
            rows.push_back(i % 2 == 0 ? a : b);
        std::string reply = DealReply(77, c.count, rows);
        // The size passed here is what tells the reader where the data ends, as the announced
        // count may be larger than what came.
        const DealSummaryPage page = ReadDealSummaryReply(reply.data(), static_cast<int>(reply.size()));
        EXPECT_EQ(page.key, 77);
        ASSERT_EQ(page.items.size(), c.want) << c.count << " " << c.rows;
    }
    std::string reply = DealReply(0, 2, {a, b});
    const DealSummaryPage page = ReadDealSummaryReply(reply.data(), static_cast<int>(reply.size()));
    ASSERT_EQ(page.items.size(), 2u);
    const DealSummaryItem& first = page.items[0];
    EXPECT_EQ(first.account, "1234567");
    EXPECT_EQ(first.code, "PTT");
    // Kind "2" is what marks the code as suffixed; the code itself stays plain "PTT", and the "-R"
    // appears only in the row text.
    EXPECT_TRUE(first.IsSuffixed());
    EXPECT_EQ(first.quantity, 100);
    EXPECT_EQ(first.amount, 1000000);
    EXPECT_EQ(first.charge[3], 25);
    EXPECT_EQ(page.items[1].code, "ABCDEFGHIJKLMNOPQRST");  // a full field, not terminated
    EXPECT_EQ(page.items[1].side, 'S');
}

// The items carry a code and nothing else set here, enough for the rounds, which ask by code and
// fill in the price. The list owns its items.
DealList Deals(const std::vector<std::string>& codes) {
    DealList deals;
    for (const std::string& code : codes) {
        auto item = std::make_unique<DealSummaryItem>();
        item->code = code;
        deals.push_back(std::move(item));
    }
    return deals;
}

// `count` must not exceed what Next returned. The length is bounded by 20 because a code that
// fills its field has no terminating zero.
std::vector<std::string> EntryCodes(const InterRequest& block, int count) {
    std::vector<std::string> codes;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(block.entries[i].marker, '1');
        codes.emplace_back(block.entries[i].code, strnlen(block.entries[i].code, 20));
    }
    return codes;
}

// Next fills the block with codes not asked before and returns how many it took. The 251 items
// hold 250 different codes, so the rounds take 200 and 50, and the repeated C7 gets no entry of
// its own.
TEST(DealSummaryRecords, InterRoundsAskEachCodeOnceAtMostTwoHundredARequest) {
    std::vector<std::string> codes;
    for (int i = 0; i < 250; ++i)
        codes.push_back("C" + std::to_string(i));
    codes.push_back("C7");  // a repeat within the page
    DealList deals = Deals(codes);
    InterRounds rounds;
    InterRequest block{};
    EXPECT_EQ(rounds.Next(deals, block), 200);
    // This points into `block`, so later checks through it see whatever the latest Next wrote.
    const char* b = reinterpret_cast<const char*>(&block);
    EXPECT_EQ(GetBE(b, 8), 0x88031Du);
    EXPECT_EQ(b[8], '1');
    EXPECT_EQ(GetBE(b + 9, 2), 200u);
    EXPECT_EQ(GetBE(b + 11, 2), 8u);
    EXPECT_EQ(EntryCodes(block, 2), (std::vector<std::string>{"C0", "C1"}));
    // Fifty codes are still unasked after the first round; Pending is how a caller knows that
    // another round is due.
    EXPECT_TRUE(rounds.Pending(deals));
    EXPECT_EQ(rounds.Next(deals, block), 50);
    EXPECT_EQ(EntryCodes(block, 50).back(), "C249");
    EXPECT_FALSE(rounds.Pending(deals));

    // A next page of known codes: one request without entries; a new code is asked alone.
    for (const char* code : {"C3", "C100", "NEW", "C3"}) {
        deals.push_back(std::make_unique<DealSummaryItem>());
        deals.back()->code = code;
    }
    // C3 and C100 went out in the first round, and asked codes are remembered across pages, so NEW
    // is the only entry.
    EXPECT_EQ(rounds.Next(deals, block), 1);
    EXPECT_EQ(EntryCodes(block, 1), std::vector<std::string>{"NEW"});
    EXPECT_FALSE(rounds.Pending(deals));
    // With nothing left to ask, Next still writes a valid head with a count of zero, so the block
    // can be sent as a request without entries.
    EXPECT_EQ(rounds.Next(deals, block), 0);
    EXPECT_EQ(GetBE(b + 9, 2), 0u);

    // Clear forgets the asked codes; without it C3 would be skipped here and Next would return 0.
    rounds.Clear();  // a fresh load asks again
    DealList again = Deals({"C3"});
    EXPECT_EQ(rounds.Next(again, block), 1);
}

// An inter reply: the head, then per-code records of the view's mask (55 bytes each).
std::string InterReply(std::int64_t mask, int count,
                       const std::vector<std::pair<std::string, float>>& records) {
    // The reply's head is as long as a whole request, entries included, so the records start only
    // after sizeof(InterRequest) bytes. `count` is separate from `records` to allow a reply that
    // announces more than it holds.
    std::string s(sizeof(InterRequest), '\0');
    PutBE(s, 0, static_cast<std::uint64_t>(mask), 8);
    PutBE(s, 9, static_cast<std::uint16_t>(count), 2);
    for (const auto& [code, price] : records) {
        std::string r(55, '\0');
        r.replace(0, code.size(), code);
        // The price travels as the bit pattern of a 32-bit float, highest byte first, not as a
        // scaled integer.
        PutBE(r, 26, std::bit_cast<std::uint32_t>(price), 4);  // after code 21, byte, int
        r.replace(42, 5, "notes");                             // the 13-byte text
        s += r;
    }
    return s;
}

TEST(DealSummaryRecords, InterRepliesPriceEveryItemOfACodeAndStopAtTheRecordsThatCame) {
    EXPECT_EQ(InterRecordWidth(kInterFieldMask), 55);
    // The width follows from the mask: 0x11 selects the 21-byte code and the 4-byte price, 25 in
    // all.
    EXPECT_EQ(InterRecordWidth(0x11), 25);
    EXPECT_EQ(InterRecordWidth(0x2), 0);  // a field of unknown width

    // PTT stands twice because it is asked once, yet its single record must price both items. The
    // prices used are exact in a float, so comparing them as doubles is sound.
    DealList deals = Deals({"PTT", "AOT", "PTT"});
    InterRounds rounds;
    InterRequest block{};
    rounds.Next(deals, block);
    // Three announced, two came; the code's trailing blanks are trimmed.
    std::string reply = InterReply(kInterFieldMask, 3, {{"PTT \t", 35.25f}, {"AOT", 61.5f}});
    rounds.Read(reply.data(), static_cast<int>(reply.size()), deals);
    EXPECT_DOUBLE_EQ(deals[0]->lastPrice, 35.25);
    EXPECT_DOUBLE_EQ(deals[2]->lastPrice, 35.25);
    EXPECT_DOUBLE_EQ(deals[1]->lastPrice, 61.5);
    EXPECT_DOUBLE_EQ(rounds.Prices().at("AOT"), 61.5);

    // A mask of only code and price: 25-byte records.
    std::string narrow(sizeof(InterRequest), '\0');
    // The mask in the reply, not the one that was asked, decides the layout: here the price sits
    // at 21 instead of 26.
    PutBE(narrow, 0, 0x11, 8);
    PutBE(narrow, 9, 1, 2);
    std::string rec(25, '\0');
    rec.replace(0, 3, "AOT");
    PutBE(rec, 21, std::bit_cast<std::uint32_t>(2.5f), 4);
    narrow += rec;
    rounds.Read(narrow.data(), static_cast<int>(narrow.size()), deals);
    EXPECT_DOUBLE_EQ(deals[1]->lastPrice, 2.5);

    // An unknown field in the mask: nothing read.
    std::string odd = InterReply(kInterFieldMask | 0x2, 1, {{"PTT", 99.0f}});
    // Without a known width the start of the following fields and records cannot be found, so the
    // whole reply is dropped and PTT keeps its earlier price.
    rounds.Read(odd.data(), static_cast<int>(odd.size()), deals);
    EXPECT_DOUBLE_EQ(deals[0]->lastPrice, 35.25);
}

// Charges are the sum of all four parts, 150 + 20 + 5 + 25 = 200, shown as 2.00, and the next
// field shows the fourth alone, 0.25. A buy adds the charges to the amount, giving 10,002.00; a
// sell takes them off, giving 9,998.00. Side 'X' is treated as a sell, and a zero quantity leaves
// the average blank instead of dividing by it.
TEST(DealSummaryRecords, RowTextsFollowTheWorkedFigures) {
    struct Case {
        DealSummaryItem item;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {Item('B', 100, 1000000, 150, 20, 5, 25),
         {"1234567", "XYZ", "Buy", "100", "100.0000", "10,000.00", "2.00", "0.25", "10,002.00"}},
        {Item('S', 100, 1000000, 150, 20, 5, 25),
         {"1234567", "XYZ", "Sell", "100", "100.0000", "10,000.00", "2.00", "0.25", "9,998.00"}},
        {Item('X', 1500, 1000000, 0, 0, 0, 0, "2 "),
         {"1234567", "XYZ-R", "Sell", "1,500", "6.6667", "10,000.00", "0.00", "0.00", "10,000.00"}},
        {Item('B', 0, 500, 0, 0, 0, 0), {"1234567", "XYZ", "Buy", "0", "", "5.00", "0.00", "0.00", "5.00"}},
    };
    for (const Case& c : cases) {
        const DealRowTexts t = FormatDealRow(c.item);
        for (int f = 0; f < 9; ++f)
            EXPECT_EQ(t.field[f], c.fields[static_cast<std::size_t>(f)]) << c.item.side << " field " << f;
    }
}

// Row 0 sums the buys, row 1 the sells, and row 2 compares them. In row 2 amount and net are
// differences without a sign, but charges are added: 2.00 + 1.00 = 3.00, while the net is
// 10,002.00 - 4,999.00 = 5,003.00.
TEST(DealSummaryRecords, TotalsSumBySideAndShowDifferencesAsMagnitudes) {
    DealTotals totals;
    totals.Add(Item('B', 100, 1000000, 150, 20, 5, 25));
    totals.Add(Item('S', 50, 500000, 100, 0, 0, 0));
    struct Row {
        int row;
        DealTotals::Row want;
    };
    for (const Row& r : {Row{0, {"10,000.00", "2.00", "10,002.00"}}, Row{1, {"5,000.00", "1.00", "4,999.00"}},
                         Row{2, {"5,000.00", "3.00", "5,003.00"}}}) {
        const DealTotals::Row got = totals.Texts(r.row);
        EXPECT_EQ(got.amount, r.want.amount) << r.row;
        EXPECT_EQ(got.charges, r.want.charges) << r.row;
        EXPECT_EQ(got.net, r.want.net) << r.row;
    }
    // The sells now come to 25,000.00 with a net of 24,999.00, so both differences turn negative
    // and must still show as 15,000.00 and 14,997.00.
    totals.Add(Item('S', 1, 2000000, 0, 0, 0, 0));  // sells now larger
    EXPECT_EQ(totals.Texts(2).amount, "15,000.00");
    EXPECT_EQ(totals.Texts(2).net, "14,997.00");
    EXPECT_EQ(DealTotals{}.Texts(2).amount, "0.00");
}

}  // namespace

namespace {

// Positions run from 1 to max - page, here 1000 - 600 = 400. A line moves by a twentieth of that
// range and a page by a tenth, so from 1 they reach 21 and 41. Results outside the range are
// pulled back to its ends, and a range below 1 leaves the position at 1.
TEST(OrderViewBodies, HorizontalStepsHoldTheirRange) {
    struct Case {
        int code, pos, thumb, max, page, want;
    };
    const Case cases[] = {
        {1, 1, 0, 1000, 600, 21},                               // line right: a twentieth of 400
        {3, 1, 0, 1000, 600, 41},                               // page right: a tenth
        {0, 1, 0, 1000, 600, 1},                                // line left at the start stays
        {2, 30, 0, 1000, 600, 1},                               // page left below 1
        {5, 1, 900, 1000, 600, 400},                            // a thumb beyond the range
        {4, 1, 250, 1000, 600, 250}, {1, 1, 0, 1000, 0, 51},    // a range of 1000: line 50
        {3, 1, 0, 1000, 0, 101},                                //                  page 100
        {8, 77, 0, 1000, 600, 77},                              // other codes keep the position
        {1, 1, 0, 500, 600, 1},      {5, 1, 300, 500, 600, 1},  // a page wider than the grid stays at 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderViewScrollPos(c.code, c.pos, c.thumb, c.max, c.page), c.want)
            << c.code << " " << c.pos;
}

// Each box after the first starts one pixel before the previous column ends, so neighbours share a
// border: widths 80 and 100 put the lefts at 0, 79 and 179. The limit cuts the third box, but
// never to less than its own left edge, so a limit of 100 gives it 179 to 179, an empty box and
// not a negative width.
TEST(OrderViewBodies, FilterBoxesOverlapTheirNeighboursAndStopAtTheButtons) {
    struct Case {
        int x, limit;
        int left[3], right[3];
    };
    const Case cases[] = {
        {0, 200, {0, 79, 179}, {80, 180, 200}},  // the side box cut at "Refresh"
        {0, 1000, {0, 79, 179}, {80, 180, 240}},
        {40, 1000, {40, 119, 219}, {120, 220, 280}},  // over fields 2 to 4 from x 40
        {0, 100, {0, 79, 179}, {80, 180, 179}},       // buttons reaching over the side column
    };
    for (const Case& c : cases) {
        const FilterBoxSpans s = PlaceFilterBoxes(c.x, {80, 100, 60}, c.limit);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s.left[i], c.left[i]) << c.x << " " << i;
            EXPECT_EQ(s.right[i], c.right[i]) << c.x << " " << i;
        }
    }
}

}  // namespace
