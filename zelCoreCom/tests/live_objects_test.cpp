// The fill-notice manager, the account objects, the portfolio and the calculation manager over
// the real road, with publications sent by hostsim on the test's command.

#include <cmath>
#include <memory>

#include "live.h"
#include "pal/profile.h"
#include "zelCoreCom/accounts.h"
#include "zelCoreCom/calcmgr.h"
#include "zelCoreCom/commwnd.h"
#include "zelCoreCom/portfolio.h"
#include "zelCoreCom/stockcont.h"
#include "zelutil/syspath.h"

using namespace zcc_test;

namespace {

std::string Float(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Layout l(4);
    l.I32(0, static_cast<std::int32_t>(bits));
    return l.Bytes();
}

}  // namespace

// The portfolio asked from the screen window, with the inquiry's reply handed to it: its result,
// or null when it was not sent or not read.
class PortfolioTest : public LiveTest {
protected:
    zelCoreCom::PORTFOLIO_RESULT* Inquire(zelCoreCom::ICoreComm* o, const char* params) {
        const int id = o->Request(params, wnd.hwnd());
        std::string message;
        if (id < 10 || !Answer(o, id, message)) {
            ADD_FAILURE() << "no portfolio for " << params << ": " << message;
            return nullptr;
        }
        return ResultOf<zelCoreCom::PORTFOLIO_RESULT>(o);
    }
};

TEST_F(LiveTest, FillNoticeManagerPostsCountedRecordsByAccountAndKind) {
    Connect();
    SignOnCustomer();
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        boxes.emplace_back(text);
        return pal::IDOK;
    });
    IStockContManager* m = Get_IStockContManager();
    ASSERT_EQ(m, Get_IStockContManager());
    EXPECT_EQ(m->Register(zel_GetICommWnd()->GetSafeHwnd(), "*", "*"), 0);
    EXPECT_EQ(boxes,
              (std::vector<std::string>{"ICommWnd can't be registered into Stock match common module."}));

    paltest::RecorderTarget a{"A", "a"}, b{"B", "b"};
    auto gone = std::make_unique<paltest::RecorderTarget>("C", "c");
    const int id = m->Register(a.hwnd(), "*", "*");
    ASSERT_GE(id, 10);
    EXPECT_EQ(m->Register(b.hwnd(), "123456789", "*"), id);
    EXPECT_EQ(m->Register(gone->hwnd(), "*", "01"), id);
    // At the first registration: the user's fill notices of all accounts.
    ASSERT_TRUE(Subscribed("stkcns.*.*.*"));
    gone.reset();  // destroyed while registered

    const auto publish = [&](const NoticeSpec& n) {
        qbtest::WriteFile(fixtures + "/pb/stkcns.7.1." + n.account, "hexdata " + Hex(Notice(n)) + "\n");
        host->Command("publish stkcns.7.1." + n.account);
    };
    const auto received = [](const paltest::RecorderTarget& w, std::size_t n) {
        return PumpUntil([&] { return w.MessagesOf(wexe2e::kWmWexPb).size() >= n; }, kLong);
    };
    NoticeSpec n;
    n.orderNo = 7;
    n.code = "A000001    ";
    n.market = "13";
    n.value1 = 5;
    publish(n);
    ASSERT_TRUE(received(a, 1));
    ASSERT_TRUE(received(b, 1));
    const paltest::RecordedMessage ma = a.MessagesOf(wexe2e::kWmWexPb)[0];
    const paltest::RecordedMessage mb = b.MessagesOf(wexe2e::kWmWexPb)[0];
    EXPECT_EQ(static_cast<int>(ma.wParam), id);
    EXPECT_EQ(ma.lParam, mb.lParam);
    auto* info = reinterpret_cast<STOCK_CONTRACT_INFO*>(ma.lParam);
    EXPECT_STREQ(info->szAccount, "123456789");
    EXPECT_EQ(info->strCode, "A000001");  // market kind 13 keeps the trimmed code
    EXPECT_EQ(info->nOrderNo, 7);
    EXPECT_EQ(info->nValue1, 5);
    // Freed after the last of its two receivers.
    EXPECT_EQ(STOCK_CONTRACT_INFO::LiveCount(), 1);
    info->Release();
    EXPECT_EQ(STOCK_CONTRACT_INFO::LiveCount(), 1);
    reinterpret_cast<STOCK_CONTRACT_INFO*>(mb.lParam)->Release();
    EXPECT_EQ(STOCK_CONTRACT_INFO::LiveCount(), 0);

    // Another account reaches only the window that takes every account.
    n.account = "555555555";
    publish(n);
    ASSERT_TRUE(received(a, 2));
    reinterpret_cast<STOCK_CONTRACT_INFO*>(a.MessagesOf(wexe2e::kWmWexPb)[1].lParam)->Release();
    // A notice that no window takes is freed at once: the next notice, which does reach a
    // window, finds only its own record alive.
    m->Unregister(a.hwnd());
    publish(n);
    n.account = "123456789";
    publish(n);
    ASSERT_TRUE(received(b, 2));
    EXPECT_EQ(STOCK_CONTRACT_INFO::LiveCount(), 1);
    reinterpret_cast<STOCK_CONTRACT_INFO*>(b.MessagesOf(wexe2e::kWmWexPb)[1].lParam)->Release();
    EXPECT_EQ(STOCK_CONTRACT_INFO::LiveCount(), 0);
    EXPECT_EQ(a.MessagesOf(wexe2e::kWmWexPb).size(), 2u);

    // The last registration ends the subscription: the destroyed window was dropped.
    m->Unregister(b.hwnd());
    EXPECT_TRUE(Cancelled("stkcns.*.*.*"));
}

// A notice for a registered window that is destroyed before its turn is given back: no record
// stays alive. And the manager hears notices again after the communication window was closed
// (which ends every subscription it held): the next registration subscribes anew.
TEST_F(LiveTest, FillNoticesForAGoneWindowAreFreedAndAClosedWindowLeavesTheManagerListening) {
    Connect();
    SignOnCustomer();
    IStockContManager* m = Get_IStockContManager();
    const auto publish = [&](const NoticeSpec& n) {
        qbtest::WriteFile(fixtures + "/pb/stkcns.7.1." + n.account, "hexdata " + Hex(Notice(n)) + "\n");
        host->Command("publish stkcns.7.1." + n.account);
    };
    NoticeSpec n;
    n.orderNo = 7;

    // Whichever window takes its notice first destroys the other, whose notice then finds no window.
    std::unique_ptr<paltest::RecorderTarget> x = std::make_unique<paltest::RecorderTarget>("X", "x");
    std::unique_ptr<paltest::RecorderTarget> y = std::make_unique<paltest::RecorderTarget>("Y", "y");
    const pal::HWND xWnd = x->hwnd(), yWnd = y->hwnd();
    int taken = 0;
    const auto takeAndEnd = [&](std::unique_ptr<paltest::RecorderTarget>& other) {
        return [&taken, &other](const paltest::RecordedMessage& msg) -> pal::LRESULT {
            reinterpret_cast<STOCK_CONTRACT_INFO*>(msg.lParam)->Release();
            ++taken;
            other.reset();
            return 0;
        };
    };
    x->Answer(wexe2e::kWmWexPb, takeAndEnd(y));
    y->Answer(wexe2e::kWmWexPb, takeAndEnd(x));
    const int id = m->Register(xWnd, "*", "*");
    ASSERT_GE(id, 10);
    EXPECT_EQ(m->Register(yWnd, "*", "*"), id);
    ASSERT_TRUE(Subscribed("stkcns.*.*.*"));
    publish(n);
    EXPECT_TRUE(PumpUntil([&] { return taken == 1 && STOCK_CONTRACT_INFO::LiveCount() == 0; }, kLong))
        << "taken " << taken << ", records alive " << STOCK_CONTRACT_INFO::LiveCount();
    m->Unregister(xWnd);
    m->Unregister(yWnd);
    ASSERT_TRUE(Cancelled("stkcns.*.*.*"));
    x.reset();
    y.reset();

    // Close drops the subscription under the manager; a window opened after it still hears.
    paltest::RecorderTarget a{"A", "a"};
    const int first = m->Register(a.hwnd(), "*", "*");
    ASSERT_GE(first, 10);
    ASSERT_TRUE(Subscribed("stkcns.*.*.*", 2));
    zel_GetICommWnd()->Close();
    ASSERT_TRUE(Cancelled("stkcns.*.*.*", 2));
    paltest::RecorderTarget b{"B", "b"};
    const int second = m->Register(b.hwnd(), "*", "*");
    ASSERT_GE(second, 10);
    ASSERT_TRUE(Subscribed("stkcns.*.*.*", 3));
    EXPECT_EQ(m->Register(a.hwnd(), "*", "*"), second);
    publish(n);
    ASSERT_TRUE(
        PumpUntil([&] { return b.Count(wexe2e::kWmWexPb) == 1 && a.Count(wexe2e::kWmWexPb) == 1; }, kLong));
    const paltest::RecordedMessage mb = b.MessagesOf(wexe2e::kWmWexPb)[0];
    EXPECT_EQ(static_cast<int>(mb.wParam), second);
    EXPECT_EQ(reinterpret_cast<STOCK_CONTRACT_INFO*>(mb.lParam)->nOrderNo, 7);
    reinterpret_cast<STOCK_CONTRACT_INFO*>(mb.lParam)->Release();
    reinterpret_cast<STOCK_CONTRACT_INFO*>(a.MessagesOf(wexe2e::kWmWexPb)[0].lParam)->Release();
    EXPECT_EQ(STOCK_CONTRACT_INFO::LiveCount(), 0);
    m->Unregister(a.hwnd());
    m->Unregister(b.hwnd());
    EXPECT_TRUE(Cancelled("stkcns.*.*.*", 3));
}

TEST_F(LiveTest, AccountObjectsFollowPublicationsAndRefuseForeignAccounts) {
    constexpr char kInfo[] = "jxvds.account.info.inq";
    constexpr char kHolding[] = "jxvds.portfolio.stock.inq";
    constexpr char kEstimate[] = "jxvds.order.est.inq";
    Layout info(80);
    info.Text(0, "1234567").Byte(10, 'X');
    for (int i = 0; i < 6; ++i)
        info.I64(11 + 8 * static_cast<std::size_t>(i), 100 + i);
    WriteReplies(kInfo, {{info.Bytes()}});
    Layout holding(150);
    holding.Text(20, "1234567").I64(62, 11).I64(70, 22).I64(78, 33).I64(103, 44).Byte(127, 'H');
    WriteReplies(kHolding, {{holding.Bytes()}});
    Layout estimate(30);
    estimate.Byte(0, 'Y').I64(1, 987654321);
    WriteReplies(kEstimate, {{estimate.Bytes()}});
    Connect();
    SignOnCustomer();
    std::string message;

    // The subject texts live in one buffer per function.
    const char* first = MakeStkCnsSubject("A000001");
    EXPECT_EQ(MakeStkCnsSubject("A000002"), first);
    EXPECT_STREQ(first, "kibtcns.C0012345.A000002");
    EXPECT_STREQ(MakeStkPortSubject("A000003"), "kibtpof.C0012345.A000003");
    EXPECT_STREQ(first, "kibtcns.C0012345.A000002");

    ObjectPtr acc("doAccInfo");
    EXPECT_EQ(acc->Request("acc=   ", wnd.hwnd()), 0);
    EXPECT_EQ(acc->Request("acc=7777777", wnd.hwnd()), 0);  // not the customer's own account
    const int id = acc->Request("acc= 1234567 ", wnd.hwnd());
    ASSERT_GE(id, 10);
    ASSERT_TRUE(Answer(acc.get(), id, message)) << message;
    EXPECT_EQ(Requests(kInfo), 1);
    const std::string block = Received(kInfo, 1);
    EXPECT_EQ(block.substr(49, 7), "1234567");
    EXPECT_EQ(block[59], 'K');
    auto* r = ResultOf<zelCoreCom::AccountInfoResult>(acc.get());
    EXPECT_EQ(r->strAccount, "1234567");
    EXPECT_EQ(r->cKind, 'X');
    EXPECT_EQ(r->nAmount[4], 104);
    EXPECT_EQ(r->nAmount[5], 0);  // amount 6 comes from notices only
    EXPECT_EQ(r->nAmount[6], 105);
    ASSERT_TRUE(Subscribed("kibtcns.C0012345.1234567"));

    Layout notice(430);
    notice.Text(71, "1234567");
    for (int i = 0; i < 7; ++i)
        notice.I64(332 + 8 * static_cast<std::size_t>(i), 1000 + i);
    EXPECT_TRUE(Deliver(acc.get(), "kibtcns.C0012345.1234567", notice.Bytes()));
    EXPECT_EQ(r->nAmount[0], 1000);
    EXPECT_EQ(r->nAmount[5], 1003);  // offset 356
    EXPECT_EQ(r->nAmount[3], 1004);  // offset 364
    notice.Text(71, "7654321");
    EXPECT_FALSE(Deliver(acc.get(), "kibtcns.C0012345.1234567", notice.Bytes()));
    EXPECT_EQ(r->nAmount[0], 1000);

    ObjectPtr hold("doStockPortfolio");
    EXPECT_EQ(hold->Request("acc=7777777;sCode=A000001", wnd.hwnd()), 0);
    const int hid = hold->Request("acc=1234567;sCode=A000001;NVDR=2", wnd.hwnd());
    ASSERT_GE(hid, 10);
    ASSERT_TRUE(Answer(hold.get(), hid, message)) << message;
    EXPECT_EQ(Requests(kHolding), 1);
    EXPECT_EQ(Received(kHolding, 1)[80], '2');
    EXPECT_EQ(Received(kHolding, 1).substr(60, 7), "A000001");
    auto* h = ResultOf<zelCoreCom::StockHoldingResult>(hold.get());
    EXPECT_EQ(h->nValue[3], 44);
    EXPECT_EQ(h->cKind, 'H');
    ASSERT_TRUE(Subscribed("kibtpof.C0012345.1234567"));
    Layout pof(200, ' ');
    pof.Text(69, "1234567").Text(80, "A000001").Text(102, "2 ").I64(112, 555);
    EXPECT_TRUE(Deliver(hold.get(), "kibtpof.C0012345.1234567", pof.Bytes()));
    EXPECT_EQ(h->nValue[0], 555);
    pof.Text(102, "  ").I64(112, 666);  // not an NVDR holding
    EXPECT_FALSE(Deliver(hold.get(), "kibtpof.C0012345.1234567", pof.Bytes()));
    EXPECT_EQ(h->nValue[0], 555);

    ObjectPtr est("doStockOrderEst");
    EXPECT_EQ(ResultOf<zelCoreCom::OrderEstimateResult>(est.get())->cResult, 'N');
    const int eid = est->Request("acc=1234567;sCode=A000001;SIDE=s;SEND_VOL=12abc", wnd.hwnd());
    ASSERT_GE(eid, 10);
    ASSERT_TRUE(Answer(est.get(), eid, message)) << message;
    const std::string eb = Received(kEstimate, 1);
    ASSERT_EQ(eb.size(), 110u);
    EXPECT_EQ(eb[80], 'B');
    EXPECT_EQ(BE32(eb, 82), 12);
    EXPECT_EQ(BE32(eb, 86), 0);
    EXPECT_EQ(eb.substr(0, 6), "cust01");
    EXPECT_EQ(ResultOf<zelCoreCom::OrderEstimateResult>(est.get())->nAmount, 987654321);

    acc->Reset();
    hold->Unsubscribe(wnd.hwnd());
    EXPECT_TRUE(Cancelled("kibtcns.C0012345.1234567"));
    EXPECT_TRUE(Cancelled("kibtpof.C0012345.1234567"));

    // The subscription of a live account object lasts until its destruction at the latest.
    {
        ObjectPtr live("doStockPortfolio");
        const int lid = live->Request("acc=1234567;sCode=A000001", wnd.hwnd());
        ASSERT_GE(lid, 10);
        ASSERT_TRUE(Answer(live.get(), lid, message)) << message;
        ASSERT_TRUE(Subscribed("kibtpof.C0012345.1234567", 2));
    }
    EXPECT_TRUE(Cancelled("kibtpof.C0012345.1234567", 2));
}

TEST_F(LiveTest, PortfolioPagesSnapshotsAndLiveValuation) {
    constexpr char kInquiry[] = "jxvds.portfolio.info.inq";
    constexpr int kCodes = 450;
    const auto code = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "A%06d", i);
        return std::string(text);
    };
    const auto page = [&](int from, int rows, std::int32_t count, bool more) {
        Layout p(30 + 130 * static_cast<std::size_t>(rows));
        p.Text(0, "FOLLOWKEY").Byte(10, 'F').I32(11, 300).I32(26, count);
        for (int i = 0; i < rows; ++i) {
            Layout r(130, ' ');
            r.Text(0, "1234567").Text(10, code(from + i)).Text(30, "B").Text(32, "01").I64(34, 1).I64(42, 2);
            r.I64(50, 3).I64(58, 100).I64(66, 300000).I64(74, 250).I64(83, 0).I64(91, 0).I64(99, 0);
            p.Put(30 + 130 * static_cast<std::size_t>(i), r);
        }
        return HostReply{p.Bytes(), more};
    };
    // The second page says more rows than it holds: only those it holds are read.
    WriteReplies(kInquiry, {page(0, 300, 300, true), page(300, 150, 9999, false)});
    // Snapshot batches, told apart by their first code; rows of mask 29 (30 bytes each).
    std::string inter;
    for (int first : {0, 200, 400}) {
        const int n = std::min(200, kCodes - first);
        Layout rp(4435 + 30 * static_cast<std::size_t>(n));
        rp.I64(0, 29).Byte(8, '1').Byte(9, static_cast<char>(n >> 8)).Byte(10, static_cast<char>(n & 0xFF));
        for (int i = 0; i < n; ++i) {
            const std::size_t at = 4435 + 30 * static_cast<std::size_t>(i);
            rp.Text(at, code(first + i)).Byte(at + 21, first + i == 1 ? '5' : '2');
            rp.Text(at + 22, Float(10)).Text(at + 26, Float(static_cast<float>(1000 + first + i)));
        }
        inter += "reply 36 " + Hex(code(first)) + "\nhexdata " + Hex(rp.Bytes()) + "\n";
    }
    qbtest::WriteFile(fixtures + "/rq/jxiis.inter", inter);
    Connect();
    SignOnCustomer();
    // hostsim takes the price subscriptions as one "multi.sbr" request; a window of the test
    // subscribed to one code on its own makes the link carry that code's publications.
    paltest::RecorderTarget helper{"Helper", "helper"};
    ASSERT_GE(WexSbExt(helper.hwnd(), ("stcr.*.*." + code(1)).c_str(), 3, 0), 10);
    ASSERT_TRUE(Subscribed("stcr.*.*." + code(1)));

    ObjectPtr o("doPortfolio");
    std::string message;
    const int id = o->Request("acc=1234567;accFlag=K;SCREEN_ID=6033;CTRL_ID=12", wnd.hwnd());
    ASSERT_GE(id, 10);
    EXPECT_EQ(o->Request("acc=1234567", wnd.hwnd()), 0);  // not idle
    ASSERT_TRUE(Answer(o.get(), id, message)) << message;
    EXPECT_TRUE(o->HasNext());
    ASSERT_EQ(o->GetState(), 1);
    ASSERT_TRUE(Answer(o.get(), o->GetRequestId(), message)) << message;
    EXPECT_FALSE(o->HasNext());
    const std::string follow = Received(kInquiry, 2);
    EXPECT_EQ(follow.substr(64, 9), "FOLLOWKEY");
    EXPECT_EQ(BE32(follow, 60), 300);
    EXPECT_EQ(follow[74], 'F');
    for (int batch = 0; batch < 3; ++batch) {
        ASSERT_EQ(o->GetState(), 2) << batch;
        ASSERT_TRUE(Answer(o.get(), o->GetRequestId(), message)) << message;
    }
    EXPECT_TRUE(o->IsCompleted());
    ASSERT_EQ(Requests("jxiis.inter"), 3);
    for (int batch = 1; batch <= 3; ++batch) {
        const std::string rq = Received("jxiis.inter", batch);
        EXPECT_EQ((static_cast<std::uint8_t>(rq[9]) << 8) | static_cast<std::uint8_t>(rq[10]),
                  batch < 3 ? 200 : 50);
        EXPECT_EQ(rq[12], 4);  // item groups of mask 29
    }
    // One multi-subscription of the first 300 codes, and the fill subject of the account.
    ASSERT_TRUE(Recorded("multi.sbr", 1));
    const std::string multi = Received("multi.sbr", 1);
    // (The code the helper holds already is not asked of the host again.)
    ASSERT_EQ(multi.size(), 1034u + 21 * 299);
    EXPECT_EQ((static_cast<std::uint8_t>(multi[0]) << 8) | static_cast<std::uint8_t>(multi[1]), 299);
    EXPECT_EQ(multi.substr(2, 10), std::string("stcr.*.*.") + '\0');
    EXPECT_EQ(multi.substr(1034 + 21 * 298, 7), code(299));
    EXPECT_EQ(multi.find(code(300)), std::string::npos);
    ASSERT_TRUE(Subscribed("kibtpof.C0012345.1234567"));

    auto* r = ResultOf<zelCoreCom::PORTFOLIO_RESULT>(o.get());
    ASSERT_EQ(r->positions.size(), 450u);
    EXPECT_EQ(r->count, 450);
    EXPECT_EQ(r->positions[1]->change, -10.0f);  // sign '5'
    EXPECT_DOUBLE_EQ(r->positions[1]->valuation, 3003.0);
    EXPECT_DOUBLE_EQ(r->positions[1]->profit, 3003.0 - 3000.0);
    double total = 0;
    for (int i = 0; i < kCodes; ++i)
        total += 3.0 * (1000 + i);
    EXPECT_DOUBLE_EQ(r->totalValuation, total);

    // A price publication revalues its position and the totals.
    Layout stcr(188);
    stcr.Text(0, code(1)).Text(47, Float(1100.0f)).Byte(75, '2').Text(76, Float(99.0f));
    EXPECT_TRUE(Deliver(o.get(), "stcr.*.*." + code(1), stcr.Bytes()));
    std::vector<zelCoreCom::ItemListEntry> items;
    EXPECT_TRUE(o->GetItemList(items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].strText, "1");
    EXPECT_EQ(r->eventKind, 1);
    EXPECT_DOUBLE_EQ(r->positions[1]->valuation, 3300.0);
    EXPECT_DOUBLE_EQ(r->totalValuation, total + 3.0 * (1100 - 1001));
    EXPECT_TRUE(Deliver(o.get(), "stcr.*.*." + code(1), stcr.Bytes()));  // same price: no change
    EXPECT_TRUE(o->GetItemList(items));
    EXPECT_TRUE(items.empty());

    // A fill of a new code with insert-at-top: first place, its own price subscription.
    o->SetFlag(1);
    Layout fill(200, ' ');
    fill.Text(69, "1234567").Text(80, "B000001").Text(100, "B").Text(102, "01").I64(104, 0).I64(112, 0);
    fill.I64(120, 7).I64(128, 0).I64(136, 700000).I64(144, 0).I64(153, 0).I64(161, 0).I64(169, 0);
    EXPECT_TRUE(Deliver(o.get(), "kibtpof.C0012345.1234567", fill.Bytes()));
    EXPECT_EQ(r->eventKind, 6);
    EXPECT_EQ(r->positions[0]->code, "B000001");
    EXPECT_EQ(r->positions[2]->index, 2);
    EXPECT_EQ(r->positions.size(), 451u);
    ASSERT_TRUE(Subscribed("stcr.*.*.B000001"));
    fill.I64(120, 9);
    EXPECT_TRUE(Deliver(o.get(), "kibtpof.C0012345.1234567", fill.Bytes()));
    EXPECT_EQ(r->eventKind, 5);
    EXPECT_EQ(r->positions[0]->heldQty, 9);
    EXPECT_DOUBLE_EQ(r->totalCost, 450 * 3000.0 + 7000.0);
    // Another customer's account is ignored.
    fill.Text(69, "9999999");
    EXPECT_FALSE(Deliver(o.get(), "kibtpof.C0012345.1234567", fill.Bytes()));

    // Unsubscribe: the subscribed codes, the one a fill added among them, through "multi.sbc";
    // the fill subject on its own.
    o->Unsubscribe(wnd.hwnd());
    ASSERT_TRUE(Recorded("multi.sbc", 1));
    const std::string cancel = Received("multi.sbc", 1);
    // 301 codes cancelled; the host hears of those no other window holds: all but the helper's.
    EXPECT_EQ((static_cast<std::uint8_t>(cancel[0]) << 8) | static_cast<std::uint8_t>(cancel[1]), 300);
    EXPECT_NE(cancel.find("B000001"), std::string::npos);
    EXPECT_EQ(cancel.find(code(1)), std::string::npos);
    EXPECT_TRUE(Cancelled("kibtpof.C0012345.1234567"));
}

// A customer's saved code order puts the held codes it lists first; codes no longer held are
// dropped from the saved order, which is left alone while every listed code is held.
TEST_F(PortfolioTest, FollowsTheSavedCodeOrder) {
    Layout page(30 + 130 * 3);
    page.I32(26, 3);
    for (int i = 0; i < 3; ++i) {
        Layout row(130, ' ');
        row.Text(0, "1234567").Text(10, "A00000" + std::to_string(i + 1)).Text(30, "B").Text(32, "01");
        for (int at : {34, 42, 50, 58, 66, 74, 83, 91, 99})
            row.I64(static_cast<std::size_t>(at), 0);
        page.Put(30 + 130 * static_cast<std::size_t>(i), row);
    }
    WriteReplies("jxvds.portfolio.info.inq", {{page.Bytes()}});
    Connect();
    SignOnCustomer();
    fs::create_directories(zelutil::GetRawSystemPathString(5, false));
    const std::string ini = zelutil::GetRawSystemPathString(5, true) + "vw6033.ini";
    struct Case {
        std::string saved, order, after;
    } cases[] = {{"A000002,A000009,", "A000002 A000001 A000003 ", "A000002,"},
                 {"A000003,A000001", "A000003 A000001 A000002 ", "A000003,A000001"}};
    ObjectPtr o("doPortfolio");
    for (const Case& c : cases) {
        ASSERT_TRUE(pal::Profile::WriteString("CODE_ARRAY", "1234567K", c.saved.c_str(), ini.c_str()));
        o->Reset();
        auto* r = Inquire(o.get(), "acc=1234567;accFlag=K;ONLY_RQ=1");
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(o->IsCompleted());
        std::string order;
        for (std::size_t i = 0; i < r->positions.size(); ++i) {
            order += r->positions[i]->code + " ";
            EXPECT_EQ(r->positions[i]->index, static_cast<int>(i));
            EXPECT_EQ(r->FindByKey(r->positions[i]->key), static_cast<int>(i));
        }
        EXPECT_EQ(order, c.order) << c.saved;
        EXPECT_EQ(pal::Profile::Get("CODE_ARRAY", "1234567K", "", ini), c.after) << c.saved;
    }
    fs::remove(ini);
}

// A staff login without positions: nothing to price, fills of any account add positions, and
// the price subscriptions those fills made end with the portfolio's.
TEST_F(PortfolioTest, EndsThePriceSubscriptionsThatFillsAdded) {
    Layout empty(30);
    empty.I32(26, 0);
    WriteReplies("jxvds.portfolio.info.inq", {{empty.Bytes()}});
    Connect();
    SignOnStaff();
    // Another window of the screen program keeps one of the codes subscribed.
    paltest::RecorderTarget helper{"Helper", "helper"};
    ASSERT_GE(WexSbExt(helper.hwnd(), "stcr.*.*.B000002", 3, 0), 10);
    ASSERT_TRUE(Subscribed("stcr.*.*.B000002"));

    ObjectPtr o("doPortfolio");
    auto* r = Inquire(o.get(), "acc=123456789;MELTA_DPCH_FLAG=2");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(o->IsCompleted());
    EXPECT_EQ(r->optionBits, 1u);
    const std::string fills = MakeStkPortSubject("*");
    ASSERT_TRUE(Subscribed(fills));
    for (const char* code : {"B000001", "B000002"}) {
        Layout fill(200, ' ');
        fill.Text(69, "7777777").Text(80, code).Text(100, "B").Text(102, "01");
        for (int at : {104, 112, 120, 128, 136, 144, 153, 161, 169})
            fill.I64(static_cast<std::size_t>(at), 0);
        EXPECT_TRUE(Deliver(o.get(), fills, fill.Bytes())) << code;
        EXPECT_EQ(r->eventKind, 6);
    }
    ASSERT_EQ(r->positions.size(), 2u);
    ASSERT_TRUE(Subscribed("stcr.*.*.B000001"));

    o->Unsubscribe(wnd.hwnd());
    // The host hears of the code no other window holds, under its full subject.
    ASSERT_TRUE(Recorded("multi.sbc", 1));
    const std::string cancel = Received("multi.sbc", 1);
    EXPECT_EQ(cancel.substr(2, 9), "stcr.*.*.");
    EXPECT_NE(cancel.find("B000001"), std::string::npos);
    EXPECT_EQ(cancel.find("B000002"), std::string::npos);
    EXPECT_TRUE(Cancelled(fills));
    // The code the other window holds still reaches that window, and no longer the screen's.
    const std::size_t before = wnd.MessagesOf(wexe2e::kWmWexPb).size();
    Layout stcr(188);
    stcr.Text(0, "B000002");
    qbtest::WriteFile(fixtures + "/pb/stcr.*.*.B000002", "hexdata " + Hex(stcr.Bytes()) + "\n");
    host->Command("publish stcr.*.*.B000002");
    ASSERT_TRUE(PumpUntil([&] { return !helper.MessagesOf(wexe2e::kWmWexPb).empty(); }, kLong));
    EXPECT_EQ(wnd.MessagesOf(wexe2e::kWmWexPb).size(), before);
}

TEST_F(LiveTest, CalculationManagerFiguresAndFillCorrection) {
    Connect();
    SignOnCustomer();
    std::unique_ptr<IZelCalcMgr> c(zel_GetICalcMgr());
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c->GetAmount("A000001", 1000.0, -3), 3000.0);
    EXPECT_DOUBLE_EQ(c->GetAmount("A000001", 1000.0, 0), 0.0);
    EXPECT_DOUBLE_EQ(c->GetNetProfitRate("A000001", 1100.0, 10, 1000.0), 10.0);
    EXPECT_DOUBLE_EQ(c->GetNetProfitRate("A000001", 1100.0, 10, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(c->GetGrossProfit("A000001", 1100.0, -10, 1000.0), 1000.0);
    EXPECT_EQ(c->GetOrderableQuantity("A000001", 300.0, 10, 10000), 30);
    EXPECT_EQ(c->GetOrderableQuantity2("A000001", 0.0, 10, 10000), 0);
    // More shares than a 32-bit count holds: the most it holds, in whole units.
    EXPECT_EQ(c->GetOrderableQuantity("A000001", 1.0, 10, 100'000'000'000), 2147483640);

    // The held quantity corrected by published fill notices, read through the request API.
    ASSERT_GE(WexSbExt(wnd.hwnd(), "calc.fill", 3, 0), 10);
    struct Case {
        char side, event, correction;
        int value, before, after;
    };
    for (const Case& k :
         {Case{'1', '1', '1', 8, 5, 0}, Case{'2', '1', '1', 8, 5, 13}, Case{'1', '2', '3', 2, 5, 7},
          Case{'1', '4', '1', 2, 5, 3}, Case{'2', '4', '1', 2, 5, 5}}) {
        NoticeSpec n;
        n.side = k.side, n.event = k.event, n.correction = k.correction, n.value1 = k.value;
        int after = -1;
        ASSERT_TRUE(Publish("calc.fill", Notice(n), [&](const paltest::RecordedMessage& m) {
            after = c->ApplyFillToQuantity(k.before, m.lParam);
        }));
        EXPECT_EQ(after, k.after) << k.side << k.event << k.correction;
    }
    EXPECT_EQ(c->ApplyFillToQuantity(5, 0), 0);
}

// A fill that takes the held quantity past what a 32-bit count holds comes back held at the
// largest count, never negative; a negative result is 0.
TEST_F(LiveTest, CalculationManagerNeverGivesANegativeQuantity) {
    Connect();
    SignOnCustomer();
    std::unique_ptr<IZelCalcMgr> c(zel_GetICalcMgr());
    ASSERT_NE(c, nullptr);
    ASSERT_GE(WexSbExt(wnd.hwnd(), "calc.edge", 3, 0), 10);
    struct Case {
        char side, event, correction;
        int value, before;
    };
    for (const Case& k : {Case{'2', '1', '1', 1, 2147483647}, Case{'1', '3', '1', 2, 2147483647},
                          Case{'1', '1', '1', -2147483647 - 1, 5}}) {
        NoticeSpec n;
        n.side = k.side, n.event = k.event, n.correction = k.correction, n.value1 = k.value;
        int after = -1;
        ASSERT_TRUE(Publish("calc.edge", Notice(n), [&](const paltest::RecordedMessage& m) {
            after = c->ApplyFillToQuantity(k.before, m.lParam);
        }));
        EXPECT_EQ(after, 2147483647) << k.side << k.event << k.correction << " value " << k.value
                                     << " before " << k.before;
    }
}
