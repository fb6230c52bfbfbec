// The overnight orders view's records without the host: the inquiry bytes, the reply's rows and
// continuation as the host sends them (big-endian, from the shared reply builder), the cell texts
// of a row and the stock order of a change or a cancel.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "orders/overnight_records.h"
#include "orders_overnight_rows.h"
#include "road.h"

namespace {

using zcc_test::BE32;
using zcc_test::Layout;

// Copies the struct's raw memory with an explicit length, so zero bytes inside it stay in the
// string and the tests can address fields by byte offset.
std::string Bytes(const OvernightOrderRequest& rq) {
    return std::string(reinterpret_cast<const char*>(&rq), sizeof rq);
}

using overnight_test::RowLayout;
using overnight_test::RowSpec;

// Builds a row the way it arrives: the spec is laid out big-endian as the first row (offset 30) of
// a full-size reply, copied over the struct and swapped to host order. Tests that use it therefore
// cover the struct's field offsets too, not only the text functions. The row is returned by value
// because the reply is local.
OvernightOrderRow Row(const RowSpec& spec) {
    OvernightOrderReply reply{};
    Layout bytes(sizeof reply);
    bytes.I32(26, 1).Put(30, RowLayout(spec));
    std::memcpy(&reply, bytes.Bytes().data(), sizeof reply);
    reply.SwapByteOrder();
    return reply.rows[0];
}

TEST(OvernightRecords, TheInquiryCarriesTheAccountAndTheWholeContinuation) {
    OvernightRequestFields fields;
    fields.userId = "cust01";
    fields.userType = 1;
    fields.account = "1234567";
    fields.accountKind = 'K';

    // A first page: zeros from 60 on.
    const std::string first = Bytes(BuildOvernightRequest(fields, nullptr));
    // This has to be an ASSERT: the substr calls below throw if the request is shorter than the
    // offsets they start from.
    ASSERT_EQ(first.size(), 80u);
    // The length 7 keeps the terminating zero in the expected text; without it the literal would
    // end after "cust01" and the comparison would fail.
    EXPECT_EQ(first.substr(0, 7), std::string("cust01\0", 7));
    EXPECT_EQ(BE32(first, 45), 1);
    EXPECT_EQ(first.substr(49, 10), std::string("1234567\0\0\0", 10));
    EXPECT_EQ(first[59], 'K');
    EXPECT_EQ(first.substr(60), std::string(20, '\0'));

    // A next page: the sequence, all ten characters of the key and the flag.
    const OvernightContinuation next{"K123456789", 'N', 0x01020304};
    const std::string page = Bytes(BuildOvernightRequest(fields, &next));
    EXPECT_EQ(first.substr(0, 60), page.substr(0, 60));
    // Four different bytes make a wrong byte order visible, which a symmetric value would hide.
    EXPECT_EQ(BE32(page, 60), 0x01020304);
    EXPECT_EQ(page.substr(64, 10), "K123456789");
    EXPECT_EQ(page[74], 'N');
    EXPECT_EQ(page.substr(75), std::string(5, '\0'));

    // An account longer than its field is cut; an empty one leaves zeros; the user id is bounded.
    fields.userId = std::string(50, 'u');
    fields.account = "12345678901";
    const std::string cut = Bytes(BuildOvernightRequest(fields, nullptr));
    // The id takes all 45 bytes with no terminator. The user type starts right behind it at 45, so
    // the next check shows that the 50-character id did not run over it.
    EXPECT_EQ(cut.substr(0, 45), std::string(45, 'u'));
    EXPECT_EQ(BE32(cut, 45), 1);
    EXPECT_EQ(cut.substr(49, 10), "1234567890");
    // The account kind at 59 directly follows the ten account bytes, so an eleventh digit copied
    // by mistake would show up here.
    EXPECT_EQ(cut[59], 'K');
    fields.account.clear();
    EXPECT_EQ(Bytes(BuildOvernightRequest(fields, nullptr)).substr(49, 10), std::string(10, '\0'));
}

TEST(OvernightRecords, AReplyGivesOnlyTheRowsItHolds) {
    // The count is what the header claims, while rowsSent and extra make up the size said to be
    // received. The expected number is the smallest of the count, the whole rows received and the
    // 500 slots, and never below zero.
    struct Case {
        const char* name;
        std::int32_t count;
        std::size_t rowsSent;  // rows whose bytes were received
        std::size_t extra;     // bytes of a cut row after them
        std::size_t want;
    };
    // For "counted beyond the bytes" the received size is 30 + 2 * 110 + 50 = 300; the 270 bytes
    // after the header hold two whole rows, so the 50 left over are dropped although the header
    // claims 40. "Header only" leaves 20 bytes, less than one row, so a count of 5 still gives
    // none.
    const Case cases[] = {
        {"none", 0, 0, 0, 0},
        {"negative count", -3, 2, 0, 0},
        {"as counted", 3, 3, 0, 3},
        {"fewer counted than sent", 2, 5, 0, 2},
        {"counted beyond the bytes", 40, 2, 50, 2},
        {"counted beyond 500", 900, 500, 0, 500},
        {"header only", 5, 0, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is always a full reply, because the memcpy below reads sizeof reply bytes
        // however few rows were sent. The shorter reception is expressed only by the size passed
        // to ReadOvernightRows.
        Layout bytes(sizeof(OvernightOrderReply));
        bytes.I32(26, c.count);
        for (std::size_t i = 0; i < c.rowsSent; ++i) {
            RowSpec spec;
            // Numbering the rows from 1 shows that the right rows come back in their order, not
            // just the right number of them.
            spec.orderNo = static_cast<std::int32_t>(i + 1);
            bytes.Put(30 + i * 110, RowLayout(spec));
        }
        OvernightOrderReply reply{};
        std::memcpy(&reply, bytes.Bytes().data(), sizeof reply);
        reply.SwapByteOrder();
        const std::vector<OvernightOrderRow> rows = ReadOvernightRows(reply, 30 + c.rowsSent * 110 + c.extra);
        ASSERT_EQ(rows.size(), c.want);
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(+rows[i].orderNo, static_cast<std::int32_t>(i + 1));
    }
    // A received size below the header gives nothing.
    OvernightOrderReply empty{};
    // Set directly in host order, as this reply is never swapped. The count is positive so that
    // only the size can make the result empty; an unsigned 10 - 30 would wrap to a huge number of
    // bytes.
    empty.count = 3;
    EXPECT_TRUE(ReadOvernightRows(empty, 10).empty());
}

TEST(OvernightRecords, EveryIntegerOfEverySlotAndTheContinuationAreSwapped) {
    Layout bytes(sizeof(OvernightOrderReply));
    // The header counts one row although the last slot is filled as well: the swap has to reach
    // all 500 slots whatever the count says. The key's leading blank is expected to be gone when
    // the continuation is read.
    bytes.Text(0, " K12345678").Byte(10, 'N').I32(11, 700).I32(26, 1);
    RowSpec spec;
    spec.orderNo = -5;
    spec.price = 12345678;
    spec.volume = 1500;
    spec.rowWord = 0x0A0B0C0D;
    // Slot 499 starts at 30 + 499 * 110 = 54920 and ends at 55030, the end of the last row.
    bytes.Put(30, RowLayout(spec)).Put(30 + 499 * 110, RowLayout(spec));
    OvernightOrderReply reply{};
    std::memcpy(&reply, bytes.Bytes().data(), sizeof reply);
    reply.SwapByteOrder();
    for (const OvernightOrderRow& row : {reply.rows[0], reply.rows[499]}) {
        // The unary plus makes a plain temporary. EXPECT_EQ takes its arguments by reference,
        // which cannot bind to a misaligned member of a packed struct, and the price, for one,
        // lies at offset 37.
        EXPECT_EQ(+row.orderNo, -5);
        EXPECT_EQ(+row.price, 12345678);
        EXPECT_EQ(+row.volume, 1500);
        // RowLayout writes the offset itself as the value at 46, 70 and 84, so a member placed
        // wrongly reads a different number.
        EXPECT_EQ(+row.value46, 46);
        EXPECT_EQ(+row.rowWord, 0x0A0B0C0D);
        EXPECT_EQ(+row.value70, 70);
        EXPECT_EQ(+row.value84, 84);
    }
    const OvernightContinuation c = ReadOvernightContinuation(reply);
    EXPECT_EQ(c.key, "K12345678");
    EXPECT_EQ(c.flag, 'N');
    EXPECT_EQ(c.seq, 700);
}

TEST(OvernightRecords, FieldsAreReadWithinTheirWidth) {
    // Account and symbol fill their fields: no terminator, the next field follows at once.
    RowSpec spec;
    spec.account = "1234567890";
    spec.symbol = "ABCDEFGHIJKLMNOPQRST";
    spec.trustee = "2 ";
    const OvernightOrderRow row = Row(spec);
    // Ten digits fill offsets 4 to 13 and the symbol begins at 14; reading up to a terminator
    // would run on into the symbol.
    EXPECT_EQ(OvernightAccountText(row), "1234567890");
    EXPECT_EQ(OvernightSymbolCode(row), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(OvernightSymbolText(row), "ABCDEFGHIJKLMNOPQRST-R");
    // Blanks at both ends go, a zero ends the text.
    spec.account = std::string(" 12\0", 4) + "345678";
    spec.symbol = "  PTT  ";
    const OvernightOrderRow padded = Row(spec);
    // The zero after "12" hides the digits behind it. The account is joined from two pieces
    // because "\0" followed directly by 345 in one literal would be read as the octal escape \034.
    EXPECT_EQ(OvernightAccountText(padded), "12");
    EXPECT_EQ(OvernightSymbolText(padded), "PTT-R");
}

TEST(OvernightRecords, CellTextsOfARow) {
    struct Case {
        const char* name;
        RowSpec spec;
        const char* symbol;
        const char* time;
        const char* price;
        const char* volume;
        const char* status;
    };
    // Returns the default row with one change applied, so that a case names only the fields that
    // matter to it.
    auto with = [](auto change) {
        RowSpec s;
        change(s);
        return s;
    };
    // Prices are in hundredths, so 1250 reads 12.50. A condition's name replaces the price only in
    // rows whose price is zero or negative, and an unknown condition then gives 0.00. Only a time
    // of exactly six digits gets colons. A status must match whole once trimmed: "X  " is a
    // cancel, "OX" shows nothing.
    const Case cases[] = {
        {"plain", RowSpec{}, "PTT", "09:30:15", "12.50", "100", "O(Offline)"},
        {"real trustee", with([](RowSpec& s) { s.symbol = "ABC", s.trustee = "2 "; }), "ABC-R", "09:30:15",
         "12.50", "100", "O(Offline)"},
        {"trustee 1", with([](RowSpec& s) { s.trustee = "1 "; }), "PTT", "09:30:15", "12.50", "100",
         "O(Offline)"},
        {"short time", with([](RowSpec& s) { s.time = "0930"; }), "PTT", "0930", "12.50", "100",
         "O(Offline)"},
        {"padded time", with([](RowSpec& s) { s.time = " 9301 "; }), "PTT", "9301", "12.50", "100",
         "O(Offline)"},
        {"cancelled", with([](RowSpec& s) { s.status = "X  "; }), "PTT", "09:30:15", "12.50", "100",
         "X(Cancel)"},
        {"blank status", with([](RowSpec& s) { s.status = "   "; }), "PTT", "09:30:15", "12.50", "100", ""},
        {"other status", with([](RowSpec& s) { s.status = "OX"; }), "PTT", "09:30:15", "12.50", "100", ""},
        {"ATO", with([](RowSpec& s) { s.price = 0, s.condition = 'A'; }), "PTT", "09:30:15", "ATO", "100",
         "O(Offline)"},
        {"limit without price", with([](RowSpec& s) { s.price = 0; }), "PTT", "09:30:15", "0.00", "100",
         "O(Offline)"},
        {"negative price, MP", with([](RowSpec& s) { s.price = -1, s.condition = 'M'; }), "PTT", "09:30:15",
         "MP", "100", "O(Offline)"},
        {"unknown condition", with([](RowSpec& s) { s.price = 0, s.condition = 'Z'; }), "PTT", "09:30:15",
         "0.00", "100", "O(Offline)"},
        {"thousands", with([](RowSpec& s) { s.price = 12345678, s.volume = 1500; }), "PTT", "09:30:15",
         "123,456.78", "1,500", "O(Offline)"},
        {"millions", with([](RowSpec& s) { s.price = 1, s.volume = 12345678; }), "PTT", "09:30:15", "0.01",
         "12,345,678", "O(Offline)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OvernightOrderRow row = Row(c.spec);
        EXPECT_EQ(OvernightSymbolText(row), c.symbol);
        EXPECT_EQ(OvernightTimeText(row), c.time);
        EXPECT_EQ(OvernightPriceText(row), c.price);
        EXPECT_EQ(OvernightVolumeText(row), c.volume);
        EXPECT_EQ(OvernightStatusText(row), c.status);
    }
}

TEST(OvernightRecords, AChangeOrCancelCarriesTheRowAndTheCellTexts) {
    RowSpec base;
    base.orderNo = 4711;
    base.account = "1234567";
    base.symbol = "ABC";
    base.trustee = "2 ";
    base.side = 'S';
    base.price = 1250;
    base.volume = 300;
    base.condition = ' ';
    base.validity = 'I';
    base.rowWord = 55;
    base.time = "093015";
    // The price and volume are texts as a user would edit them in the cells, whereas wantPrice is
    // in hundredths. They stay 0 in the refused cases, where they are not compared.
    struct Case {
        const char* name;
        bool change;
        std::string price, volume;
        OvernightOrderCheck want;
        int wantPrice, wantVolume;
    };
    // 21,474,836.47 becomes 2147483647, the largest 32-bit integer, and one hundredth more is
    // refused. Texts equal to the row's values stop a change but not a cancel. A volume that is
    // zero or no number stops both.
    const Case cases[] = {
        {"price changed", true, "12.60", "300", OvernightOrderCheck::Ready, 1260, 300},
        {"volume changed with commas", true, "12.50", "1,300", OvernightOrderCheck::Ready, 1250, 1300},
        {"price with commas", true, "1,234.50", "300", OvernightOrderCheck::Ready, 123450, 300},
        {"unchanged", true, "12.50", "300", OvernightOrderCheck::Unchanged, 0, 0},
        {"unchanged cancel goes", false, "12.50", "300", OvernightOrderCheck::Ready, 1250, 300},
        {"volume 0", true, "12.60", "0", OvernightOrderCheck::NoVolume, 0, 0},
        {"volume 0 cancel", false, "12.50", "0", OvernightOrderCheck::NoVolume, 0, 0},
        {"no number", false, "12.50", "ATO", OvernightOrderCheck::NoVolume, 0, 0},
        {"largest fitting price", true, "21,474,836.47", "300", OvernightOrderCheck::Ready, 2147483647, 300},
        {"price past 32 bits", true, "21474836.48", "300", OvernightOrderCheck::TooLarge, 0, 0},
        {"editor's largest price", true, "99,999,999.99", "300", OvernightOrderCheck::TooLarge, 0, 0},
        {"volume past 32 bits", true, "12.50", "3,000,000,000", OvernightOrderCheck::TooLarge, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zelCoreCom::STOCK_ORDER_RECORD r;
        // A value no case produces, so that a refused order can be seen to have left the record
        // untouched.
        r.nPrice = -9;
        ASSERT_EQ(BuildOvernightOrder(Row(base), c.change, c.price, c.volume, r), c.want);
        if (c.want != OvernightOrderCheck::Ready) {
            EXPECT_EQ(r.nPrice, -9);  // nothing filled
            continue;
        }
        // 'G' marks a change and 'F' a cancel; the rest of the record is filled alike for both.
        EXPECT_EQ(r.nOrderKind, c.change ? 'G' : 'F');
        EXPECT_EQ(r.nPriceType, ' ');
        EXPECT_EQ(r.nCondition, 'I');
        EXPECT_EQ(r.nLetter162, 'S');
        EXPECT_EQ(r.nLetter161, '2');
        EXPECT_EQ(r.nTimedFlag, 'O');
        EXPECT_EQ(r.nPassFlag, 0);
        EXPECT_EQ(r.strAccount, "1234567");
        EXPECT_EQ(r.strPin, "");
        EXPECT_EQ(r.strSymbol, "ABC");
        EXPECT_EQ(r.nPrice, c.wantPrice);
        EXPECT_EQ(r.nQuantity, c.wantVolume);
        EXPECT_EQ(r.nValue167, 0);
        EXPECT_EQ(r.nOrigin1, 4711);
        EXPECT_EQ(r.nScreenNo, 4004);
        EXPECT_EQ(r.nTimedValue, 55);
        // The time text "093015" is carried as a number, which loses its leading zero.
        EXPECT_EQ(r.nTimedNumber, 93015);
        EXPECT_EQ(r.nLetter177, 0);
    }
}

TEST(OvernightRecords, CodesOfTheOrderComeFromTheRowWhenKnown) {
    struct Case {
        char condition, validity, side;
        std::string trustee;
        int wantCondition, wantValidity, wantSide, wantTrustee;
    };
    // Known codes pass through, and an unknown condition or validity becomes a blank. Any side
    // other than 'B' is sent as 'S'. The trustee counts only if it is exactly "1" or "2" once
    // trimmed: " 2" gives '2', but "12" gives a blank.
    const Case cases[] = {
        {'A', 'F', 'B', "1 ", 'A', 'F', 'B', '1'},
        {'M', 'O', 'S', " 2", 'M', 'O', 'S', '2'},
        {'C', ' ', 'B', "  ", 'C', ' ', 'B', ' '},
        {'K', 'I', 'B', "3 ", 'K', 'I', 'B', ' '},
        {'L', 'Z', 'Q', "12", 'L', ' ', 'S', ' '},
        {'Z', '\0', '\0', std::string("\0\0", 2), ' ', ' ', 'S', ' '},
    };
    for (const Case& c : cases) {
        // Each char is made into a string first, since adding chars directly would add their
        // numeric values.
        SCOPED_TRACE(std::string(1, c.condition) + "/" + std::string(1, c.validity));
        RowSpec spec;
        spec.condition = c.condition;
        spec.validity = c.validity;
        spec.side = c.side;
        spec.trustee = c.trustee;
        zelCoreCom::STOCK_ORDER_RECORD r;
        // A cancel is used because it is not refused for unchanged texts, and volume "1" passes
        // the volume test, so every case reaches the code mapping.
        ASSERT_EQ(BuildOvernightOrder(Row(spec), false, "1", "1", r), OvernightOrderCheck::Ready);
        EXPECT_EQ(r.nPriceType, c.wantCondition);
        EXPECT_EQ(r.nCondition, c.wantValidity);
        EXPECT_EQ(r.nLetter162, c.wantSide);
        EXPECT_EQ(r.nLetter161, c.wantTrustee);
    }
}

}  // namespace
