// The live order lists over the real road: their pages, their subscription to the account's fill
// notices in both subject forms, and 142-byte notices published by hostsim changing the rows with
// the listener codes and texts each list gives.

#include "live.h"
#include "zelCoreCom/orderlists.h"

using namespace zcc_test;
using zelCoreCom::CONTRACT_RESULT;
using zelCoreCom::CUnfilledOrderStore;

namespace {

// Every list in these tests asks through this one subject, so hostsim's request numbers for it run
// on across the objects of a test.
constexpr char kList[] = "ord.stk.ordcns.selaccordcns";
// A concrete subject that the customer form "stkcns.*.*.123456789" reaches.
constexpr char kCustomerFill[] = "stkcns.7.1.123456789";
// A concrete subject under the staff pattern "bstkcns.staff01.*.123456789", with "1" in the
// wildcard's place.
constexpr char kStaffFill[] = "bstkcns.staff01.1.123456789";

// One step of a notice sequence. The steps build on each other: each expectation assumes the rows
// left by the steps before it, so inserting or reordering one changes what the later ones should
// see.
struct NoticeCase {
    const char* what;
    NoticeSpec notice;
    bool answer;
    // Compared as a whole, so the number and order of the calls count; an empty list means the
    // listener must stay silent.
    Calls calls;
};

}  // namespace

// Follows one list from refused requests through two pages and eleven notices to Reset. Unlike the
// unfilled list, this one keeps filled and rejected orders as rows, and it gives an order one row
// per fill price.
TEST_F(LiveTest, FillListSplitsFillsByPriceAndFollowsNotices) {
    // Five slots over two pages give four rows, because the slot with order number 0 is skipped.
    // The `true` on the first page announces a further page. Order 101 comes twice on purpose, and
    // its price 5000.7 must lose its fraction.
    WriteReplies(kList, {{OrderPage({{101, "A000001", '1', '2', 10, 5000.7, 10, 0, 0},
                                     {101, "A000001", '1', '2', 10, 5000, 10, 0, 0},
                                     {102, "A000002", '1', '1', 5, 7000, 5, 0, 0},
                                     {0, "", '1'}}),
                          true},
                         {OrderPage({{103, "A000003", '3', '2', 1, 100, 1, 0, 0}})}});
    Connect();
    SignOnCustomer();

    ObjectPtr o("doContract");
    ASSERT_NE(o.get(), nullptr);
    ListSink sink;
    o->SetUserValue(&sink);
    std::string message;
    // The password is only checked for its length: too short without E2E_AUTO is refused unsent.
    EXPECT_EQ(o->Request("acc=123456789;accFlag=01;accPwd=123", wnd.hwnd()), zelCoreCom::RQ_E_FAIL);
    // E2E_AUTO takes the password length out of play, so this refusal comes from the remaining
    // parameters: an eight-digit account and no accFlag.
    EXPECT_EQ(o->Request("acc=12345678;E2E_AUTO=1", wnd.hwnd()), zelCoreCom::RQ_E_FAIL);
    const int id =
        o->Request("acc=123456789;accFlag=01;accPwd=9876;jobgb=G;start_num=5;SCREEN_ID=0711", wnd.hwnd());
    ASSERT_GE(id, 10);
    ASSERT_TRUE(Answer(o.get(), id, message)) << message;
    const std::string block = Received(kList, 1);
    // An assertion that ends the test, because the checks below read fixed offsets that a shorter
    // block would not have.
    ASSERT_EQ(block.size(), 129u);
    EXPECT_EQ(BE32(block, 0), 20);
    EXPECT_EQ(block.substr(9, 9), "123456789");
    EXPECT_EQ(block.substr(72, 2), "11");
    EXPECT_EQ(block[82], '8');  // "G"
    EXPECT_EQ(block.substr(97, 1), "5");
    EXPECT_EQ(block.find("9876"), std::string::npos);
    ASSERT_TRUE(Subscribed("stkcns.*.*.123456789"));
    ASSERT_TRUE(o->HasNext());
    const int next = o->RequestNext(wnd.hwnd());
    ASSERT_GE(next, 10);
    ASSERT_TRUE(Answer(o.get(), next, message)) << message;
    // The continuation data of page one must come back in the second request: the key from reply
    // offset 88 at 97, where the first request carried start_num, the 'N' from 87 at 83, and the
    // 77 from 103 at 112.
    const std::string second = Received(kList, 2);
    EXPECT_EQ(second.substr(97, 7), "NEXTKEY");
    EXPECT_EQ(second[83], 'N');
    EXPECT_EQ(BE64(second, 112), 77);
    EXPECT_EQ(host->Count({"SB conn", "subject=stkcns.*.*.123456789 "}), 1);  // subscribed once

    // The pointer is fetched once and used to the end: notices and Reset change the result it
    // points to, so the later checks see the current rows.
    auto* r = ResultOf<CONTRACT_RESULT>(o.get());
    // Inquiry kind "G" keeps the row kind '3' of the second page (only "8" and "9" filter).
    ASSERT_EQ(r->rows.size(), 4u);
    EXPECT_EQ(r->strAccount, "123456789");
    EXPECT_EQ(r->strHeaderText, "HEADER");
    EXPECT_EQ(r->rows[0].nOrderQty, 10);
    EXPECT_EQ(r->rows[0].nOrderPrice, 5000);
    // The slot holds the number both as "00000101" and as "101"; the row shows it without the
    // zeros.
    EXPECT_EQ(r->rows[0].strOrderNoText, "101");
    EXPECT_EQ(r->rows[0].strSide, "Buy");
    EXPECT_EQ(r->rows[0].strName, "HOST NAME");
    // A second slot of one order number: quantity, price and unfilled quantity 0.
    EXPECT_EQ(r->rows[1].nOrderNo, 101);
    EXPECT_EQ(r->rows[1].nOrderQty, 0);
    EXPECT_EQ(r->rows[1].nOrderPrice, 0);
    EXPECT_EQ(r->rows[1].nUnfilledQty, 0);
    EXPECT_EQ(r->rows[2].strSide, "Sell");

    // Notices in order, each changing the list left by the one before.
    const NoticeSpec base;
    // Each case starts from a fresh copy of the defaults, so nothing leaks from one to the next.
    // The market is set before `change` runs, which lets the last case override it with "01".
    auto with = [&](auto change) {
        NoticeSpec n = base;
        n.market = "16";  // the gate of inquiry kind "G"
        change(n);
        return n;
    };
    // The answer does not tell whether a notice was used: fills give false just as foreign notices
    // do, and only the listener calls differ. In "101|1" the number is the place of the inserted
    // row; in "101@5100@3@0" the 3 is the quantity filled so far at 5100, 2 + 1.
    const std::vector<NoticeCase> cases = {
        {"a fill of the whole order quantity changes its row in place",
         with([](NoticeSpec& n) { n.orderNo = 102, n.value1 = 5, n.value2 = 7000; }),
         false,
         {{1, "102"}}},
        {"the first fill of an order without fill prices",
         with([](NoticeSpec& n) { n.orderNo = 101, n.value1 = 3, n.value2 = 5000; }),
         false,
         {{1, "101"}}},
        {"a fill at a new price inserts a row after the order's first",
         with([](NoticeSpec& n) { n.orderNo = 101, n.value1 = 2, n.value2 = 5100; }),
         false,
         {{1, "101U0"}, {1, "101|1"}}},
        {"a fill at a listed price adds to that row",
         with([](NoticeSpec& n) { n.orderNo = 101, n.value1 = 1, n.value2 = 5100; }),
         false,
         {{1, "101U0"}, {1, "101@5100@3@0"}}},
        {"an acceptance appends the new order",
         with([](NoticeSpec& n) { n.orderNo = 104, n.event = '4', n.value1 = 8, n.value2 = 900; }),
         true,
         {{1, ""}}},
        {"a cancellation confirmed reduces the original order",
         with([](NoticeSpec& n) {
             // The notice has its own number, 105, but the quantity comes off order 104, 8 - 3 =
             // 5, and no row for 105 appears.
             n.orderNo = 105, n.orgOrderNo = 104, n.event = '2', n.correction = '3', n.value1 = 3;
         }),
         true,
         {{1, "104"}}},
        {"a correction accepted reduces the original and appends the change",
         with([](NoticeSpec& n) {
             // The quantity 8 comes off order 104 again, and 106 is appended as a row of its own.
             // The notice carries no price, so the new row takes 900 from order 104.
             n.orderNo = 106, n.orgOrderNo = 104, n.event = '4', n.correction = '2', n.value1 = 8;
         }),
         true,
         {{1, "104"}, {1, ""}}},
        {"a rejection marks the order",
         with([](NoticeSpec& n) { n.orderNo = 106, n.orgOrderNo = 104, n.event = '3'; }),
         true,
         {{1, "106"}}},
        {"a rejection of an unknown order changes nothing",
         with([](NoticeSpec& n) { n.orderNo = 999, n.event = '3'; }),
         true,
         {}},
        {"another account",
         with([](NoticeSpec& n) { n.orderNo = 101, n.account = "999999999", n.value1 = 1; }),
         false,
         {}},
        {"a market kind outside the gate",
         with([](NoticeSpec& n) { n.orderNo = 101, n.market = "01"; }),
         false,
         {}},
    };
    // The checks do not stop the loop, so one wrong step can make later ones fail too; look at the
    // first failure first.
    for (const NoticeCase& c : cases) {
        sink.calls.clear();
        EXPECT_EQ(Deliver(o.get(), kCustomerFill, Notice(c.notice)), c.answer) << c.what;
        EXPECT_EQ(sink.calls, c.calls) << c.what;
    }
    // Four rows from the pages, one inserted for the price 5100, and the appended orders 104 and
    // 106. The order is now 101, 101 at 5100, 101 from the second slot, 102, 103, 104, 106.
    ASSERT_EQ(r->rows.size(), 7u);
    EXPECT_EQ(r->rows[0].nUnfilledQty, 4);  // 10 - 3 - 2 - 1
    // Only the fill at 5000 counts here; the 2 + 1 filled at 5100 stand in the next row, although
    // they too reduced the unfilled quantity of this first row.
    EXPECT_EQ(r->rows[0].nFilledQty, 3);
    EXPECT_EQ(r->rows[0].nFilledPrice, 5000);
    EXPECT_EQ(r->rows[1].nFilledQty, 3);
    EXPECT_EQ(r->rows[1].nFilledPrice, 5100);
    EXPECT_EQ(r->rows[1].nOrderQty, 0);
    EXPECT_EQ(r->rows[3].nFilledQty, 5);  // order 102 filled whole
    EXPECT_EQ(r->rows[3].nUnfilledQty, 0);
    EXPECT_EQ(r->rows[5].nOrderNo, 104);
    EXPECT_EQ(r->rows[5].strState, "Orginal order no.");
    // This comes to -3: the list does not stop the quantity at 0.
    EXPECT_EQ(r->rows[5].nUnfilledQty, 8 - 3 - 8);
    EXPECT_EQ(r->rows[6].strState, "Reject");
    EXPECT_EQ(r->rows[6].strConfirm, "");
    EXPECT_EQ(r->rows[6].nOrderPrice, 900);  // the original order's price

    // Reset ends the subscription with the window of the request.
    o->Reset();
    EXPECT_TRUE(Cancelled("stkcns.*.*.123456789"));
    EXPECT_TRUE(r->rows.empty());
}

// Here the listener gets a row's place in the store instead of its order number: code 1 for a
// changed row, 2 for an added one, 3 for a removed one.
TEST_F(LiveTest, UnfilledListKeepsDisplayPositionsThroughNotices) {
    WriteReplies(kList, {{OrderPage({{201, "A000001", '1', '2', 10, 5000, 10},
                                     {202, "A000002", '1', '1', 5, 6000, 5},
                                     {0, "   ", '1'},
                                     {203, "A000003", '1', '2', 7, 7000, 7, 0, 0, 0, "03"}})}});
    // A staff connection: the client's key 34 reads "3", so the subject takes the staff form.
    const std::string connection =
        std::string("Software\\Quillbarrow\\") + wexe2e::kProject + "\\SVRINFO\\CONNECTION";
    ASSERT_TRUE(pal::Registry::SetString(pal::HKEY_CURRENT_USER, connection, "PROTOCOL", "TCP"));
    // Deletes the value even when an assertion leaves the test early, so that later tests do not
    // connect as staff. It removes the value and does not bring back an earlier one.
    struct Restore {
        std::string key;
        ~Restore() { pal::Registry::DeleteValue(pal::HKEY_CURRENT_USER, key, "PROTOCOL"); }
    } restore{connection};
    Connect();
    SignOnStaff();

    ObjectPtr o("doNewNoContract");
    ListSink sink;
    o->SetUserValue(&sink);
    std::string message;
    const int id = o->Request("acc=123456789;accFlag=01;E2E_AUTO=1;sellbuyType=1", wnd.hwnd());
    ASSERT_GE(id, 10);
    ASSERT_TRUE(Answer(o.get(), id, message)) << message;
    const std::string block = Received(kList, 1);
    EXPECT_EQ(block[72], '1');
    EXPECT_EQ(block[73], '3');
    EXPECT_EQ(block[82], '0');  // empty "jobgb" counts as "0"
    EXPECT_EQ(block[84], '1');
    EXPECT_EQ(BE64(block, 120), 1);
    // The staff form of the fill subject: the client's key 7 (the user id) inside it.
    ASSERT_TRUE(Subscribed("bstkcns.staff01.*.123456789"));

    auto* store = ResultOf<CUnfilledOrderStore>(o.get());
    ASSERT_EQ(store->Count(), 3);  // the blank code is skipped
    // nIndex runs against the place: with three rows, place 0 has index 2. The listener texts
    // below use the place, as At and Find do.
    EXPECT_EQ(store->At(0)->nIndex, 2);
    EXPECT_EQ(store->At(2)->nOrderNo, 203);
    EXPECT_EQ(store->At(2)->strCredit, "Borrowing");
    EXPECT_EQ(store->At(0)->strCredit, "Cash");
    EXPECT_EQ(store->At(0)->strName, "HOST NAME");

    NoticeSpec base;
    auto with = [&](auto change) {
        NoticeSpec n = base;
        change(n);
        return n;
    };
    // Starting from 201, 202, 203, the acceptance puts 204 at place 0, so 201 is then at 1 and 202
    // at 2. True here also covers notices that change nothing, such as an unknown order; the
    // foreign account kind gives false.
    const std::vector<NoticeCase> cases = {
        {"an acceptance goes on top",
         with([](NoticeSpec& n) {
             n.orderNo = 204, n.event = '4', n.value1 = 9, n.value2 = 1234, n.number1 = "03",
             n.code = "A000004";
         }),
         true,
         {{2, "0"}}},
        {"a partial fill", with([](NoticeSpec& n) { n.orderNo = 201, n.value1 = 4; }), true, {{1, "1"}}},
        {"a full fill removes the row",
         with([](NoticeSpec& n) { n.orderNo = 202, n.value1 = 5; }),
         true,
         {{3, "2"}}},
        {"a correction of the whole unfilled quantity replaces the order",
         with([](NoticeSpec& n) {
             // The 6 is what the earlier partial fill left of order 201, 10 - 4. Because nothing
             // remains, 201 is removed at place 1 before 205 is added at place 0.
             n.orderNo = 205, n.orgOrderNo = 201, n.event = '2', n.correction = '2', n.state2 = '0',
             n.value1 = 6;
         }),
         true,
         {{3, "1"}, {2, "0"}}},
        {"a cancellation of less than the unfilled quantity",
         with([](NoticeSpec& n) { n.orderNo = 203, n.event = '2', n.correction = '3', n.value1 = 2; }),
         true,
         {{1, "2"}}},
        {"a rejection removes the order",
         with([](NoticeSpec& n) { n.orderNo = 204, n.event = '3'; }),
         true,
         {{3, "1"}}},
        {"a fill marked 14 with a price is ignored",
         with([](NoticeSpec& n) { n.orderNo = 203, n.value1 = 1, n.value2 = 5, n.number2 = "14"; }),
         true,
         {}},
        {"an unknown order", with([](NoticeSpec& n) { n.orderNo = 999, n.event = '3'; }), true, {}},
        {"another account kind",
         with([](NoticeSpec& n) { n.orderNo = 203, n.kind = "02", n.value1 = 1; }),
         false,
         {}},
    };
    for (const NoticeCase& c : cases) {
        sink.calls.clear();
        EXPECT_EQ(Deliver(o.get(), kStaffFill, Notice(c.notice)), c.answer) << c.what;
        EXPECT_EQ(sink.calls, c.calls) << c.what;
    }
    // Order 202 was filled, 201 replaced and 204 rejected, which leaves 205 above 203. The
    // cancellation took 2 of the 7 of order 203; the ignored fill took nothing.
    ASSERT_EQ(store->Count(), 2);
    EXPECT_EQ(store->At(0)->nOrderNo, 205);
    EXPECT_EQ(store->At(0)->nIndex, 1);
    EXPECT_EQ(store->At(0)->nUnfilledQty, 6);
    EXPECT_EQ(store->At(1)->nOrderNo, 203);
    EXPECT_EQ(store->At(1)->nUnfilledQty, 5);
    // Find gives the place that At takes, and -1 for an order that is gone.
    EXPECT_EQ(store->Find(203), 1);
    EXPECT_EQ(store->Find(201), -1);

    // A listener-less list still changes its rows.
    o->SetUserValue(nullptr);
    EXPECT_TRUE(Deliver(o.get(), kStaffFill, Notice(with([](NoticeSpec& n) {
                            n.orderNo = 206, n.event = '4', n.value1 = 1, n.value2 = 100;
                        }))));
    ASSERT_EQ(store->Count(), 3);

    // Sorting by unfilled quantity, both ways: a mirror image.
    EXPECT_TRUE(o->DoCommand("Sort", 6, 1));
    std::vector<int> up, down;
    for (int i = 0; i < store->Count(); ++i)
        up.push_back(store->At(i)->nOrderNo);
    // The unfilled quantities are 1, 5 and 6, all different, so the reverse sort has exactly one
    // right result.
    EXPECT_EQ(up, (std::vector<int>{206, 203, 205}));
    EXPECT_TRUE(o->DoCommand("Sort", 6, 0));
    for (int i = 0; i < store->Count(); ++i)
        down.push_back(store->At(i)->nOrderNo);
    EXPECT_EQ(down, (std::vector<int>{205, 203, 206}));
    // Sorting renumbers the rows: the index belongs to the place, not to the order.
    EXPECT_EQ(store->At(0)->nIndex, 2);

    o->Unsubscribe(wnd.hwnd());
    EXPECT_TRUE(Cancelled("bstkcns.staff01.*.123456789"));
}

TEST_F(LiveTest, FirstFormAndBondListsFollowNoticesByOrderNumber) {
    // Bond list: three pages fetched by the object itself; only small-sum rows of both sides.
    const std::string small = "Small sum order";
    // Order 302 is dropped for its text alone. Order 304 has side '3' and no text but is kept,
    // with an empty side and in neither total: 4000 sold, 2000 bought.
    WriteReplies(kList,
                 {{OrderPage({{301, "KR1", '1', '1', 4000, 0, 4000, 0, 0, 0, "00", '1', small},
                              {302, "KR1", '1', '1', 1000, 0, 1000, 0, 0, 0, "00", '1', "plain"}}),
                   true},
                  {OrderPage({{303, "KR1", '1', '2', 2000, 0, 2000, 0, 0, 0, "00", '1', small}}), true},
                  {OrderPage({{304, "KR1", '1', '3', 500, 0, 500}})}});
    Connect();
    SignOnCustomer();

    ObjectPtr bond("doBondNoContract");
    ListSink sink;
    bond->SetUserValue(&sink);
    std::string message;
    const int id = bond->Request("acc=123456789;accFlag=01;E2E_AUTO=1;BondCode=KR1", wnd.hwnd());
    ASSERT_GE(id, 10);
    ASSERT_TRUE(Answer(bond.get(), id, message)) << message;
    EXPECT_FALSE(bond->IsCompleted());
    // No RequestNext here: after each answer the object has already sent the next request, and
    // GetRequestId tells its id. The third page announces no further one, which completes the
    // inquiry.
    for (int page = 2; page <= 3; ++page) {
        const int more = bond->GetRequestId();
        ASSERT_GE(more, 10);
        ASSERT_TRUE(Answer(bond.get(), more, message)) << message;
        EXPECT_NE(RqLine(kList, page).find(" flags=80 "), std::string::npos) << RqLine(kList, page);
    }
    EXPECT_TRUE(bond->IsCompleted());
    const std::string block = Received(kList, 1);
    EXPECT_EQ(block[82], '2');
    EXPECT_EQ(block[84], '\0');
    EXPECT_EQ(block.substr(85, 3), "KR1");
    ASSERT_TRUE(Subscribed("stkcns.*.*.123456789"));
    auto* b = ResultOf<zelCoreCom::BondNoContractResult>(bond.get());
    ASSERT_EQ(b->rows.size(), 3u);
    EXPECT_EQ(b->nSellTotal, 4000);
    EXPECT_EQ(b->nBuyTotal, 2000);
    EXPECT_EQ(b->rows[2].strSide, "");

    NoticeSpec n;
    n.code = "KR1";
    n.market = "08";
    n.state5 = '2';
    n.orderNo = 301;
    n.side = '1';
    n.value1 = 3;  // 3000 in a bond's units
    sink.calls.clear();
    EXPECT_TRUE(Deliver(bond.get(), kCustomerFill, Notice(n)));
    EXPECT_EQ(sink.calls, (Calls{{1, "301"}}));
    EXPECT_EQ(b->nSellTotal, 1000);
    // The last 1000 of order 301: the row goes, reported with code 3 and the order number, and the
    // sell total falls to 0.
    n.value1 = 1;
    EXPECT_TRUE(Deliver(bond.get(), kCustomerFill, Notice(n)));
    EXPECT_EQ(sink.calls.back(), std::make_pair(3, std::string("301")));
    EXPECT_EQ(b->nSellTotal, 0);
    // The reset also puts market and state5 back to defaults that this list's gate refuses, so
    // both are set again.
    n = {};
    n.code = "KR1", n.market = "08", n.state5 = '2', n.orderNo = 305, n.event = '4', n.side = '2',
    n.value1 = 5;
    n.value2 = 12345, n.textB = "  BOND NAME ";
    EXPECT_TRUE(Deliver(bond.get(), kCustomerFill, Notice(n)));
    // An added row takes the notice quantity as fills and confirmations do: value 1 in
    // thousands for market kind 8 (5 gives 5000), so that its fills can take it down to 0.
    EXPECT_EQ(b->rows[0].nOrderQty, 5000);
    // The notice price is in hundredths here: 12345 gives 123.45.
    EXPECT_DOUBLE_EQ(b->rows[0].dPrice, 123.45);
    EXPECT_EQ(b->rows[0].strName, "BOND NAME");
    EXPECT_EQ(b->nBuyTotal, 7000);
    n.state5 = '1';  // outside the gate
    EXPECT_FALSE(Deliver(bond.get(), kCustomerFill, Notice(n)));
    bond->Reset();
    EXPECT_EQ(b->nBuyTotal, 0);
    EXPECT_TRUE(Cancelled("stkcns.*.*.123456789"));

    // The first form keeps rows across inquiries and tells order numbers.
    WriteReplies(kList, {{OrderPage({{401, "A000001", '1', '2', 10, 5000, 10}})}});
    ObjectPtr first("doNoContract");
    // The recorder can be shared with the bond list, since Deliver hands a notice only to the
    // object it is given.
    first->SetUserValue(&sink);
    for (int round = 0; round < 2; ++round) {
        const int rq = first->Request("acc=123456789;accFlag=01;E2E_AUTO=1;sCode=A000001", wnd.hwnd());
        ASSERT_GE(rq, 10);
        ASSERT_TRUE(Answer(first.get(), rq, message)) << message;
    }
    // The count covers the whole test: the bond list made the first subscription to this subject,
    // this list the second.
    ASSERT_TRUE(Subscribed("stkcns.*.*.123456789", 2));
    auto* f = ResultOf<zelCoreCom::NOCONTRACT_RESULT>(first.get());
    // The same order 401 twice, once from each inquiry.
    EXPECT_EQ(f->rows.size(), 2u);
    EXPECT_EQ(f->strText[1], "01");
    n = {};
    n.orderNo = 401, n.value1 = 10;
    sink.calls.clear();
    EXPECT_TRUE(Deliver(first.get(), kCustomerFill, Notice(n)));
    // One call, although two rows carry the number 401.
    EXPECT_EQ(sink.calls, (Calls{{3, "401"}}));
    n.code = "A000009";  // another code than asked for
    EXPECT_FALSE(Deliver(first.get(), kCustomerFill, Notice(n)));
    // An accepted order is reported with code 1 here, where the unfilled list uses 2, and the new
    // row comes first. Its credit stays the raw "03" of the notice.
    n.code = "A000001", n.orderNo = 402, n.event = '4', n.number1 = "03";
    EXPECT_TRUE(Deliver(first.get(), kCustomerFill, Notice(n)));
    EXPECT_EQ(sink.calls.back(), std::make_pair(1, std::string("402")));
    EXPECT_EQ(f->rows[0].strCredit, "03");
    first->Unsubscribe(wnd.hwnd());
}

// After Reset a list has no inquiry left to continue: RequestNext sends nothing (an emptied
// block would ask the host for the orders of no account), and the next Request starts afresh.
TEST_F(LiveTest, AfterResetTheOrderListsSendNoNextPage) {
    WriteReplies(kList, {{OrderPage({{101, "A000001", '1', '2', 10, 5000, 10}}), true}});
    Connect();
    SignOnCustomer();
    // Runs on across the three objects, as hostsim's count for the subject does: 2 after the
    // first, then 4 and 6.
    int sent = 0;
    for (const char* name : {"doContract", "doNewNoContract", "doNoContract"}) {
        SCOPED_TRACE(name);
        ObjectPtr o(name);
        ASSERT_NE(o.get(), nullptr);
        std::string message;
        const int id = o->Request("acc=123456789;accFlag=01;E2E_AUTO=1;SCREEN_ID=0711", wnd.hwnd());
        ASSERT_GE(id, 10);
        ASSERT_TRUE(Answer(o.get(), id, message)) << message;
        ++sent;
        // Makes the refusal below meaningful: a next page was waiting, so the 0 from RequestNext
        // comes from Reset and not from the end of the list.
        ASSERT_TRUE(o->HasNext());
        o->Reset();
        EXPECT_EQ(o->RequestNext(wnd.hwnd()), 0);
        // A request sent after it reaches the host next: nothing went in between.
        const int again = o->Request("acc=123456789;accFlag=01;E2E_AUTO=1;SCREEN_ID=0711", wnd.hwnd());
        ASSERT_GE(again, 10);
        ASSERT_TRUE(Answer(o.get(), again, message)) << message;
        ++sent;
        // A request slipped out by RequestNext would make this count one too high.
        EXPECT_EQ(Requests(kList), sent) << host->Out();
        EXPECT_EQ(Received(kList, sent).substr(9, 9), "123456789");
        o->Unsubscribe(wnd.hwnd());
    }
}
