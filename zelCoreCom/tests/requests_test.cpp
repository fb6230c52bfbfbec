// The inquiry objects driven as a screen drives them, from a screen window through WexMain32,
// QBWexServer and hostsim: their input blocks and session fields as they reach the host, their
// replies converted into results, their pages, their refusals and failures.

#include "road.h"

using namespace zcc_test;
using zelCoreCom::ICoreComm;

namespace {

// Sends with `params` and returns the id (0 or E_FAIL when nothing went out).
int Send(ICoreComm* object, const std::string& params, pal::HWND wnd) {
    object->Reset();
    return object->Request(params.c_str(), wnd);
}

}  // namespace

// doYesugum: the block and the session fields reach the host, the digit texts become numbers
// (18 digits in 64 bits, a sign, all zeros), a host error gives its text, and the parameter rules
// decide what is sent.
TEST_F(RoadTest, DepositQuerySendsItsBlockAndReadsItsDigitTexts) {
    // The 32-character service name fills the host's subject field whole.
    constexpr char kService[] = "acc.bpm.blnbdwn.selaccdpchprvclc";
    Layout reply(zelCoreCom::YESUGUM_REPLY_LEN, ' ');
    reply.Text(50, "000000000000012345")
        .Text(68, "000000000000000000")
        .Text(969, "00000077")
        .Text(302, "000001234567890123")
        .Text(320, "-00000000000000042")
        .Text(842, "99999999999999999 ");
    WriteReplies(kService, {{reply.Bytes()}, {"", false, "00100 account locked"}});
    Connect();
    ObjectPtr o("doYesugum");
    ASSERT_NE(o.get(), nullptr);

    const int id = Send(o.get(), "acc=123456789;accFlag=01;accPwd=secret1;SCREEN_ID=0701", wnd.hwnd());
    ASSERT_GE(id, 10);
    EXPECT_EQ(o->GetRequestId(), id);
    std::string message;
    ASSERT_TRUE(Answer(o.get(), id, message)) << message;
    EXPECT_EQ(Received(kService, 1), "12345678901" + std::string(52, '\0'));
    EXPECT_NE(RqLine(kService, 1).find(" screen=00701 "), std::string::npos) << RqLine(kService, 1);
    auto* r = ResultOf<zelCoreCom::YESUGUM_RESULT>(o.get());
    EXPECT_EQ(r->n1, 12345);
    EXPECT_EQ(r->n2, 0);
    EXPECT_EQ(r->n3, 77);
    EXPECT_EQ(r->nAmounts[0], 1234567890123);  // field 7: beyond 32 bits
    EXPECT_EQ(r->nAmounts[1], -42);
    EXPECT_EQ(r->nAmounts[19], 99999999999999999);
    EXPECT_EQ(r->nAmounts[5], 0);  // blanks
    EXPECT_EQ(r->strAccount, "123456789");
    EXPECT_EQ(r->strAccountKind, "01");

    // The host refuses the next inquiry: false with its text.
    wnd.Clear();
    const int again = Send(o.get(), "acc=123456789;accFlag=01;E2E_AUTO=1", wnd.hwnd());
    ASSERT_GE(again, 10);
    EXPECT_FALSE(Answer(o.get(), again, message));
    EXPECT_NE(message.find("account locked"), std::string::npos) << message;

    // What is sent and what is not: keys in any case, cut fields, the password rules.
    struct Case {
        const char* params;
        bool sent;
        const char* account;  // at the start of the block
    } cases[] = {
        {"ACC=987654321;ACCFLAG=02;E2E_AUTO=1", true, "98765432102"},
        {"acc=98765432199;accFlag=01;accPwd=x", true, "98765432101"},
        {"acc=123456789;accPwd=x", false, ""},
        {"acc=123456789;accFlag=01", false, ""},
        {"acc=123456789;accFlag=01;E2E_AUTO=0", false, ""},
    };
    int sent = 2;
    for (const Case& c : cases) {
        const int rq = Send(o.get(), c.params, wnd.hwnd());
        EXPECT_EQ(rq >= 10, c.sent) << c.params;
        EXPECT_EQ(o->GetRequestId(), c.sent ? rq : 0) << c.params;
        if (!c.sent) continue;
        ++sent;
        ASSERT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kService}, sent)) << c.params;
        PumpUntil([&] { return !Received(kService, sent).empty(); }, kLong);
        EXPECT_EQ(Received(kService, sent).substr(0, 11), c.account) << c.params;
    }
    // A new request empties the numbers, also when it sends nothing.
    EXPECT_EQ(ResultOf<zelCoreCom::YESUGUM_RESULT>(o.get())->n1, 0);
}

// doBuyEnable and doSellEnable: the blocks with and without a code, the reply's amounts in host
// order, an earlier result that stays through a host error, and the sellable list paged with its
// keys copied into the follow-up, capped at twenty rows and at the bytes received.
TEST_F(RoadTest, OrderableQuantitiesAndTheirPages) {
    constexpr char kBuy[] = "ord.stk.dpmyinqr.selpsblqtyamt";
    constexpr char kSell[] = "ord.stk.dpmyinqr.selsllpsblqty";
    Layout buy(523);
    buy.I64(64, 5000000000).I64(464, -7).Text(0, "HEAD");
    WriteReplies(kBuy, {{buy.Bytes()}, {buy.Bytes()}, {"", false, "00200 no price"}});

    const auto row = [](int n) {
        Layout r(213, ' ');
        r.Text(0, "CODE" + std::to_string(n)).I64(113, 1000 + n).I64(186, -n);
        return r;
    };
    const auto page = [&](int count, int rows, const std::string& keys) {
        Layout p(48 + 213 * static_cast<std::size_t>(rows));
        p.I32(0, count).Text(15, keys);
        for (int i = 0; i < rows; ++i)
            p.Put(48 + 213 * static_cast<std::size_t>(i), row(i));
        return p.Bytes();
    };
    // Keys at 15..47: key 1 (12), key 2, key 3 (2), key 6 (8, at 30), key 4 (8, at 38), key 5 (2).
    const std::string keys1 = "K1AAAAAAAAAAab" + std::string("c") + "K6K6K6K6" + "K4K4K4K4" + "K5";
    const std::string keys2 = "K1BBBBBBBBBBxy" + std::string("z") + "L6L6L6L6" + "L4L4L4L4" + "L5";
    WriteReplies(kSell, {{page(2, 2, keys1), true}, {page(25, 20, keys2), true}, {page(20, 3, keys2)}});
    Connect();

    ObjectPtr b("doBuyEnable");
    std::string message;
    int id = Send(b.get(),
                  "acc=123456789;accFlag=01;accPwd=p;sCode=005930;tradeType=01;ordPrice=10500.75;jobgb=9;"
                  "SCREEN_ID=0702",
                  wnd.hwnd());
    ASSERT_GE(id, 10);
    ASSERT_TRUE(Answer(b.get(), id, message)) << message;
    std::string block = Received(kBuy, 1);
    ASSERT_EQ(block.size(), 87u);
    EXPECT_EQ(block.substr(0, 11), "12345678901");
    EXPECT_EQ(block.substr(63, 14), "005930" + std::string(6, '\0') + "01");
    const std::int64_t price = BE64(block, 77);
    double p;
    std::memcpy(&p, &price, 8);
    EXPECT_EQ(p, 10500.0);
    EXPECT_EQ(block[85], 'Y');
    EXPECT_EQ(block[86], '2');
    auto* buyResult = ResultOf<zelCoreCom::BUYENABLE_REPLY>(b.get());
    EXPECT_EQ(+buyResult->nValues[0], 5000000000);
    EXPECT_EQ(+buyResult->nValues[50], -7);

    id = Send(b.get(), "acc=123456789;accFlag=01;E2E_AUTO=1", wnd.hwnd());
    ASSERT_TRUE(Answer(b.get(), id, message));
    block = Received(kBuy, 2);
    EXPECT_EQ(block.substr(63, 23), std::string(23, '\0').replace(22, 1, "N"));
    EXPECT_EQ(block[86], '1');
    id = b->Request("acc=123456789;accFlag=01;E2E_AUTO=1", wnd.hwnd());  // no Reset: the result stays
    EXPECT_FALSE(Answer(b.get(), id, message));
    EXPECT_NE(message.find("no price"), std::string::npos) << message;
    EXPECT_EQ(+ResultOf<zelCoreCom::BUYENABLE_REPLY>(b.get())->nValues[0], 5000000000);  // stays
    EXPECT_EQ(std::string(ResultOf<zelCoreCom::BUYENABLE_REPLY>(b.get())->head, 4), "HEAD");

    // The sellable list: three pages.
    ObjectPtr s("doSellEnable");
    EXPECT_EQ(s->RequestNext(wnd.hwnd()), 0);  // nothing to continue yet
    id = Send(s.get(), "acc=123456789;accFlag=01;accPwd=p;sCode=005930;jobgb=2;daechulil=20240102;sinyong=03",
              wnd.hwnd());
    ASSERT_GE(id, 10);
    ASSERT_TRUE(Answer(s.get(), id, message)) << message;
    EXPECT_TRUE(s->HasNext());
    const std::string first = Received(kSell, 1);
    ASSERT_EQ(first.size(), 135u);
    EXPECT_EQ(BE32(first, 0), 20);
    EXPECT_EQ(first.substr(4, 11), "12345678901");
    EXPECT_EQ(first.substr(67, 6), "005930");
    EXPECT_EQ(first.substr(79, 33), std::string(33, '\0'));
    EXPECT_EQ(first[112], '\0');
    EXPECT_EQ(first[113], '2');
    EXPECT_EQ(first.substr(114, 10), "2024010203");

    for (int n = 2; n <= 3; ++n) {
        const int next = s->RequestNext(wnd.hwnd());
        ASSERT_GE(next, 10);
        EXPECT_EQ(s->GetRequestId(), next);
        ASSERT_TRUE(Answer(s.get(), next, message)) << message;
        const std::string sent = Received(kSell, n);
        const std::string& keys = n == 2 ? keys1 : keys2;
        EXPECT_EQ(sent.substr(79, 12), keys.substr(0, 12)) << n;
        EXPECT_EQ(sent[91], keys[12]) << n;
        EXPECT_EQ(sent.substr(92, 2), keys.substr(13, 2)) << n;
        EXPECT_EQ(sent.substr(94, 8), keys.substr(23, 8)) << n;
        EXPECT_EQ(sent.substr(102, 2), keys.substr(31, 2)) << n;
        EXPECT_EQ(sent.substr(104, 8), keys.substr(15, 8)) << n;
        EXPECT_EQ(sent.substr(0, 79), first.substr(0, 79)) << n;
    }
    EXPECT_FALSE(s->HasNext());
    auto* rows = ResultOf<std::vector<zelCoreCom::SELLENABLE_ROW>>(s.get());
    ASSERT_EQ(rows->size(), 2u + 20u + 3u);  // 25 announced: 20; 20 announced, 3 received: 3
    std::int64_t v;
    std::memcpy(&v, (*rows)[1].data + 113, 8);
    EXPECT_EQ(v, 1001);
    std::memcpy(&v, (*rows)[24].data + 186, 8);
    EXPECT_EQ(v, -2);
    // The follow-up pages travel with the continuation bit of 0x2040 (wire flag 0x80).
    EXPECT_NE(RqLine(kSell, 1).find(" flags=0 "), std::string::npos) << RqLine(kSell, 1);
    EXPECT_NE(RqLine(kSell, 2).find(" flags=80 "), std::string::npos) << RqLine(kSell, 2);
    EXPECT_NE(RqLine(kSell, 3).find(" flags=80 "), std::string::npos) << RqLine(kSell, 3);

    // jobgb 1 marks 112 and 113; a new request starts an empty list.
    id = Send(s.get(), "acc=123456789;accFlag=01;accPwd=p;jobgb=1", wnd.hwnd());
    ASSERT_GE(id, 10);
    EXPECT_TRUE(ResultOf<std::vector<zelCoreCom::SELLENABLE_ROW>>(s.get())->empty());
    ASSERT_TRUE(PumpUntil([&] { return !Received(kSell, 4).empty(); }, kLong));
    EXPECT_EQ(Received(kSell, 4).substr(112, 2), "11");
    // A reset forgets the inquiry: there is nothing to continue.
    s->Reset();
    EXPECT_EQ(s->RequestNext(wnd.hwnd()), 0);
    EXPECT_EQ(Send(s.get(), "acc=123456789;accFlag=01", wnd.hwnd()), 0);
}

// doOrigin and doResOrigin: both forms of the original-order block, the blank block of the
// reserved one, their converted replies, and E_FAIL for bad keys.
TEST_F(RoadTest, OriginalOrdersInBothFormsAndTheirRefusals) {
    constexpr char kOrigin[] = "ord.stk.ordcns.selorgnordr";
    constexpr char kRes[] = "ord.stk.bkgord.selorgn";
    Layout origin(580);
    origin.Text(0, "ORIGINAL").I64(556, 1).I64(564, -2).I64(572, 3000000000);
    WriteReplies(kOrigin, {{origin.Bytes()}});
    Layout res(499);
    res.I64(407, 11).I64(415, 12).I64(490, -13);
    WriteReplies(kRes, {{res.Bytes()}});
    Connect();

    ObjectPtr o("doOrigin");
    std::string message;
    struct Case {
        const char* params;
        std::string block;  // 47 bytes as the host gets them
    } cases[] = {
        {"acc=12345678;accFlag=01;orgRecentflag=0;orgCodeRecentFlag=0;RstDptCode= D01 "
         ";oriJumunNumber=0000123;"
         "orgOrderType=2;sCode=005930",
         std::string("D01\0\0"
                     "2"
                     "0000123",
                     13) +
             std::string(8, '\0') +
             std::string("12345678\0"
                         "01",
                         11) +
             std::string(15, '\0')},
        {"acc=12345678;accFlag=01;orgRecentflag=1;orgCodeRecentFlag=1;sCode=005930;orgOrderCloseType=C;"
         "RstDptCode=D01",
         std::string(21, '\0') +
             std::string("12345678\0"
                         "01",
                         11) +
             std::string("005930", 6) + std::string(8, '\0') + "C"},
        {"acc=12345678;orgRecentflag=1;orgCodeRecentFlag=0;ELW_QUERY=1;KONEX_QUERY=1",
         std::string(21, '\0') + "12345678" + std::string(15, '\0') + "14" + std::string(1, '\0')},
    };
    int n = 0;
    for (const Case& c : cases) {
        const int id = Send(o.get(), c.params, wnd.hwnd());
        ASSERT_GE(id, 10) << c.params;
        ASSERT_TRUE(Answer(o.get(), id, message)) << message;
        EXPECT_EQ(Hex(Received(kOrigin, ++n)), Hex(c.block)) << c.params;
    }
    EXPECT_NE(RqLine(kOrigin, 1).find(" screen=00000 "), std::string::npos)
        << RqLine(kOrigin, 1);  // no session
    auto* r = ResultOf<zelCoreCom::ORIGIN_REPLY>(o.get());
    EXPECT_EQ(std::string(r->head, 8), "ORIGINAL");
    EXPECT_EQ(+r->nValues[1], -2);
    EXPECT_EQ(+r->nValues[2], 3000000000);
    for (const char* bad : {"acc=12345678;orgRecentflag=10;orgCodeRecentFlag=0",
                            "acc=12;orgRecentflag=1;orgCodeRecentFlag=1", "acc=12345678;orgCodeRecentFlag=1"})
        EXPECT_EQ(Send(o.get(), bad, wnd.hwnd()), kEFail) << bad;
    EXPECT_EQ(o->GetRequestId(), 0);

    ObjectPtr ro("doResOrigin");
    const int id =
        Send(ro.get(), "acc=123456789;accFlag=01;oriJumunNumber= 42 ;accPwd=1234;SCREEN_ID=0703", wnd.hwnd());
    ASSERT_GE(id, 10);
    ASSERT_TRUE(Answer(ro.get(), id, message)) << message;
    std::string expected(149, ' ');
    expected.replace(9, 2, "42").replace(19, 11, "12345678901");
    expected.replace(108, 16, std::string(16, '\0'))
        .replace(124, 1, "0")
        .replace(141, 8, std::string(8, '\0'));
    EXPECT_EQ(Hex(Received(kRes, 1)), Hex(expected));
    EXPECT_NE(RqLine(kRes, 1).find(" screen=00703 "), std::string::npos) << RqLine(kRes, 1);
    auto* rr = ResultOf<zelCoreCom::RESORIGIN_REPLY>(ro.get());
    EXPECT_EQ(+rr->nValue407, 11);
    EXPECT_EQ(+rr->nValue490, -13);
    EXPECT_EQ(Send(ro.get(), "acc=123456789;accPwd=123", wnd.hwnd()), kEFail);
    EXPECT_EQ(Send(ro.get(), "acc=12;E2E_AUTO=1", wnd.hwnd()), kEFail);
    EXPECT_GE(Send(ro.get(), "acc=123;E2E_AUTO=1", wnd.hwnd()), 10);
}
