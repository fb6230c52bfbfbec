// The paged lists: fills by account in both forms and reserved orders, their next keys copied
// into the follow-up requests, rows kept across pages, and their refusals.

#include "road.h"

using namespace zcc_test;
using zelCoreCom::ICoreComm;

namespace {

// Builds one reply row of the given size, blank but for the fields the tests read back. The last
// one ends at 373, so the same offsets fit both the 377-byte row of the list form and the 385-byte
// row of the summary form. The number n tells rows apart: n = 3 gives code A005933, number 1003
// and value 70103.
Layout FillRow(std::size_t size, int n) {
    Layout r(size, ' ');
    r.Text(0, "A00593" + std::to_string(n))
        .Text(73, "TEXT A")
        .Text(124, "TEXT B")
        .I64(174, 1000 + n)
        .Double(182, 0.0)
        .Double(190, 70100.0 + n)
        .Text(214, "E")
        .Text(239, "TEXT C")
        .Double(297, -1.4)
        .Text(315, "TEXT D")
        .Double(365, 2.6);
    return r;
}

}  // namespace

TEST_F(RoadTest, FillListPagesWithItsKeysAndTheSummaryForm) {
    constexpr char kList[] = "ord.stk.ordcns.selacccns";
    constexpr char kSum[] = "ord.stk.ordcns.selacccnssum";
    // A page is a 154-byte header followed by rows of 377 bytes. Each key in the header has its
    // own text, so that a key copied to a wrong place in the follow-up request shows up as a wrong
    // string.
    const auto listPage = [](int count, int rows, const std::string& k0) {
        Layout p(154 + 377 * static_cast<std::size_t>(rows));
        p.I32(0, count)
            .Text(54, "H5TEXT")
            .Text(62, "H4TEXT")
            .Double(70, 1234.6)
            .Double(78, -2.4)
            .Double(86, 0.0)
            .Text(94, k0)
            .Text(103, "K1")
            .Text(105, "K2K2K2K2")
            .Byte(113, 'a')
            .Byte(114, 'b')
            .Text(115, "K3K3K3K3K3K3")
            .Text(127, "K4K4")
            .Byte(131, 'c')
            .Text(132, "K5")
            .Text(134, "K6")
            .Text(136, "K7K7K7K7")
            .I64(144, 0x0102030405060708)
            .Byte(152, 'd')
            .Byte(153, 'e');
        for (int i = 0; i < rows; ++i)
            p.Put(154 + 377 * static_cast<std::size_t>(i), FillRow(377, i));
        return p.Bytes();
    };
    // The replies are used in order: a full page marked as having more, a last page of 7 rows,
    // then a failure whose text must reach the caller.
    WriteReplies(
        kList,
        {{listPage(20, 20, "987654321"), true}, {listPage(7, 7, "999999999")}, {"", false, "00300 busy"}});
    // The summary header is shorter, 112 bytes, and carries fewer keys, none of them an account.
    Layout sum(112 + 385);
    sum.I32(0, 1).Text(54, "S2S2S2S2").Byte(94, 'x').Byte(95, 'y').Text(96, "S3S3S3S3S3S3").Text(108, "S4S4");
    sum.Put(112, FillRow(385, 5));
    WriteReplies(kSum, {{sum.Bytes(), true}});
    Connect();

    ObjectPtr o("doOnlyContract");
    std::string message;
    o->Reset();
    const int id = o->Request("acc=123456789;accFlag=01;accPwd=1234;sCode=005930;SCREEN_ID=0704", wnd.hwnd());
    ASSERT_GE(id, 10);
    ASSERT_TRUE(Answer(o.get(), id, message)) << message;
    const std::string first = Received(kList, 1);
    // The account and accFlag are sent as one text at offset 12: 123456789 and 01 give
    // 12345678901.
    ASSERT_EQ(first.size(), 128u);
    EXPECT_EQ(BE32(first, 0), 20);
    EXPECT_EQ(first[4], '1');  // day_gb absent
    EXPECT_EQ(first.substr(12, 11), "12345678901");
    EXPECT_EQ(first.substr(75, 6), "005930");
    EXPECT_NE(RqLine(kList, 1).find(" screen=00704 "), std::string::npos) << RqLine(kList, 1);
    ASSERT_TRUE(o->HasNext());

    const int next = o->RequestNext(wnd.hwnd());
    ASSERT_GE(next, 10);
    ASSERT_TRUE(Answer(o.get(), next, message)) << message;
    const std::string second = Received(kList, 2);
    // The reply's keys move to other offsets in the request: 105 goes to 4, 94 to 12, 103 to 21,
    // and 113 onwards to 87 onwards. The key at 12 differs from the account asked for, which
    // proves that it came from the reply and not from the first request.
    EXPECT_EQ(second.substr(4, 8), "K2K2K2K2");
    EXPECT_EQ(second.substr(12, 9), "987654321");
    EXPECT_EQ(second.substr(21, 2), "K1");
    EXPECT_EQ(second.substr(87, 2), "ab");
    EXPECT_EQ(second.substr(89, 12), "K3K3K3K3K3K3");
    EXPECT_EQ(second.substr(101, 4), "K4K4");
    EXPECT_EQ(second[105], 'c');
    EXPECT_EQ(second.substr(106, 12), "K5K6K7K7K7K7");
    EXPECT_EQ(BE64(second, 118), 0x0102030405060708);
    EXPECT_EQ(second.substr(126, 2), "de");
    // No key is copied over offset 75, so the code given in the first request must still be there.
    EXPECT_EQ(second.substr(75, 6), "005930");
    EXPECT_NE(RqLine(kList, 2).find(" flags=80 "), std::string::npos) << RqLine(kList, 2);
    EXPECT_FALSE(o->HasNext());

    // This pointer is taken once and read again after Reset and later replies, so the object has
    // to keep the same result block throughout.
    auto* r = ResultOf<zelCoreCom::ONLYCONTRACT_RESULT>(o.get());
    // 20 rows of the first page and 7 of the second. Numbering starts again on each page, so row
    // 20 repeats the code of row 0, and row 26 is n = 6 of the second page.
    ASSERT_EQ(r->rows.size(), 27u);
    EXPECT_EQ(r->rows[0].strCode, "A005930");
    EXPECT_EQ(r->rows[20].strCode, "A005930");
    EXPECT_EQ(r->rows[26].strCode, "A005936");
    EXPECT_EQ(r->rows[3].nNumber, 1003);
    // Doubles become texts rounded to whole numbers: -1.4 gives -1 and 2.6 gives 3.
    EXPECT_EQ(r->rows[3].strValue182, "0");
    EXPECT_EQ(r->rows[3].strValue190, "70103");
    EXPECT_EQ(r->rows[3].strValue297, "-1");
    EXPECT_EQ(r->rows[3].strValue365, "3");
    EXPECT_EQ(r->rows[3].strTextA, "TEXT A");
    EXPECT_EQ(r->rows[3].strTextE, "E");
    EXPECT_EQ(r->rows[3].strName, "");  // not a known code
    EXPECT_EQ(r->strHeader[1], "K1");
    EXPECT_EQ(r->strHeader[4], "H4TEXT");
    EXPECT_EQ(r->strHeader[5], "H5TEXT");
    EXPECT_EQ(r->strHeader[6], "1235");
    EXPECT_EQ(r->strHeader[7], "-2");
    EXPECT_EQ(r->strHeader[8], "0");
    EXPECT_EQ(r->strHeader[0], "");

    // Reset, then a failed reply: no rows, the header texts of the last good reply.
    o->Reset();
    const int third = o->Request("acc=123456789;E2E_AUTO=1;day_gb=2;Query_Gb=3", wnd.hwnd());
    ASSERT_GE(third, 10);
    // Answer returns false for the third reply and hands over the server's text.
    EXPECT_FALSE(Answer(o.get(), third, message));
    EXPECT_NE(message.find("busy"), std::string::npos) << message;
    EXPECT_TRUE(r->rows.empty());
    EXPECT_EQ(r->strHeader[4], "H4TEXT");
    EXPECT_EQ(Received(kList, 3)[4], '2');  // Query_Gb 3 is the list form

    // The summary form: its own service and block; the follow-up takes its keys.
    o->Reset();
    // Query_Gb=2 selects the summary service. The two-character password passes because E2E_AUTO
    // is 1.
    const int s1 = o->Request("acc=123456789;accFlag=01;E2E_AUTO=1;accPwd=12;Query_Gb=2", wnd.hwnd());
    ASSERT_GE(s1, 10);
    ASSERT_TRUE(Answer(o.get(), s1, message)) << message;
    ASSERT_EQ(Received(kSum, 1).size(), 105u);
    ASSERT_EQ(r->rows.size(), 1u);
    EXPECT_EQ(r->rows[0].strCode, "A005935");
    const int s2 = o->RequestNext(wnd.hwnd());
    ASSERT_GE(s2, 10);
    // Only the block sent matters here, so the wait is for the host to have received it, not for
    // an answer.
    ASSERT_TRUE(PumpUntil([&] { return !Received(kSum, 2).empty(); }, kLong));
    const std::string sumNext = Received(kSum, 2);
    EXPECT_EQ(sumNext.substr(4, 8), "S2S2S2S2");
    // The summary reply has no account key, so the account and flag of the first request stay in
    // place.
    EXPECT_EQ(sumNext.substr(12, 11), "12345678901");
    EXPECT_EQ(sumNext.substr(87, 2), "xy");
    EXPECT_EQ(sumNext.substr(89, 16), "S3S3S3S3S3S3S4S4");

    // Refusals: the account must be exactly 9 characters, the password 4 unless E2E_AUTO is 1.
    for (const char* bad : {"acc=1234567890;E2E_AUTO=1", "acc=12345678;E2E_AUTO=1",
                            "acc=123456789;E2E_AUTO=0;accPwd=123", "acc=123456789;accPwd=123"})
        EXPECT_EQ(o->Request(bad, wnd.hwnd()), kEFail) << bad;
    // A refused request leaves the id of the last accepted one untouched.
    EXPECT_EQ(o->GetRequestId(), s2);
    EXPECT_GE(o->Request("acc=123456789;accPwd=1234", wnd.hwnd()), 10);
}

TEST_F(RoadTest, ReservedOrdersPageWithTheirKeysAndSkipBlankRows) {
    constexpr char kService[] = "ord.stk.bkgord.selaccprst";
    // A blank row lacks only the number at offset 8; its other fields are filled, so that field
    // alone must decide whether the row is skipped.
    const auto row = [](int n, bool blank) {
        Layout r(740, ' ');
        if (!blank) r.Text(8, "00000000" + std::to_string(10 + n));
        r.Text(18, "000000000000345")
            .Text(144, "A005930")
            .Text(360, "20240102")
            .Text(308, "03")
            .Text(368, "07")
            .Text(585, "RESERVED " + std::to_string(n))
            .I64(420, 0x100000005)
            .I64(428, -9)
            .Byte(206, '\xF0');
        return r;
    };
    // The announced count is separate from the rows really present, so that a page can claim 99
    // rows and hold 20. Row 1 of each page is the blank one.
    const auto page = [&](int count, int rows, const std::string& key1, const std::string& key2) {
        Layout p(22 + 740 * static_cast<std::size_t>(rows));
        p.Text(0, key1).Text(8, key2).I32(18, count);
        for (int i = 0; i < rows; ++i)
            p.Put(22 + 740 * static_cast<std::size_t>(i), row(i, i == 1));
        return p.Bytes();
    };
    WriteReplies(kService, {{page(20, 20, "NK1NK1NK", "NEXT2"), true}, {page(99, 20, "ZZ", "")}});
    Connect();

    ObjectPtr o("doResContract");
    EXPECT_EQ(o->Request("acc=12345678;E2E_AUTO=1", wnd.hwnd()), kEFail);
    EXPECT_EQ(o->Request("acc=1234567890;E2E_AUTO=1", wnd.hwnd()), kEFail);
    EXPECT_EQ(o->Request("acc=123456789;E2E_AUTO=0;accPwd=123", wnd.hwnd()), kEFail);
    o->Reset();
    const int id = o->Request("acc=123456789;accFlag=01;E2E_AUTO=1;SCREEN_ID=0705", wnd.hwnd());
    ASSERT_GE(id, 10);
    std::string message;
    ASSERT_TRUE(Answer(o.get(), id, message)) << message;
    // The whole block is compared: a leading 1, then the account and flag, zeros as filler, and a
    // big-endian 20 in the last four bytes. The length 4 is passed because the text starts with
    // NUL characters, which would otherwise end it at once.
    std::string expected(86, '0');
    expected.replace(0, 12, "112345678901").replace(82, 4, std::string("\0\0\0\x14", 4));
    EXPECT_EQ(Hex(Received(kService, 1)), Hex(expected));
    EXPECT_NE(RqLine(kService, 1).find(" screen=00705 "), std::string::npos) << RqLine(kService, 1);
    ASSERT_TRUE(o->HasNext());

    const int next = o->RequestNext(wnd.hwnd());
    ASSERT_GE(next, 10);
    ASSERT_TRUE(Answer(o.get(), next, message)) << message;
    // Both keys go in at offset 64, the second padded with spaces to 10 characters; the other
    // bytes must equal those of the first request.
    expected.replace(64, 18, "NK1NK1NKNEXT2     ");
    EXPECT_EQ(Hex(Received(kService, 2)), Hex(expected));
    EXPECT_NE(RqLine(kService, 2).find(" flags=80 "), std::string::npos) << RqLine(kService, 2);
    EXPECT_FALSE(o->HasNext());
    // A refused request leaves nothing to go on from: no next page is asked for with the block
    // it began to fill.
    EXPECT_EQ(o->Request("acc=12345678;E2E_AUTO=1", wnd.hwnd()), kEFail);
    EXPECT_EQ(o->RequestNext(wnd.hwnd()), 0);

    auto* r = ResultOf<zelCoreCom::ReservedOrderResult>(o.get());
    ASSERT_EQ(r->rows.size(), 19u + 19u);  // the blank row of each page skipped; 99 announced: 20 read
    const zelCoreCom::ReservedOrderRow& first = r->rows[0];
    EXPECT_EQ(first.nNumber1, 10);
    EXPECT_EQ(first.nNumber2, 345);
    EXPECT_EQ(first.strText50, "RESERVED 0");
    EXPECT_EQ(first.strCode, "A005930");
    EXPECT_EQ(first.strText8, "20240102");
    // The row holds 0x100000005, of which only the low 32 bits are kept, giving 5.
    EXPECT_EQ(first.nValue1, 5);
    EXPECT_EQ(first.nValue2, -9);
    // The byte 0xF0 is read as signed: 240 - 256 = -16.
    EXPECT_EQ(first.nMark, -16);
    EXPECT_EQ(first.nNumber3, 7);
    EXPECT_EQ(first.nNumber4, 3);
    // Row n = 1 was blank, so n = 2 takes its place without a gap.
    EXPECT_EQ(r->rows[1].strText50, "RESERVED 2");
    o->Reset();
    EXPECT_TRUE(r->rows.empty());
    EXPECT_EQ(o->RequestNext(wnd.hwnd()), 0);
}
