// The matched view over the real road: its pages of "jxvds.order.status.inq" asked with query
// kind '1', the notices of full matches only, the rows it never shows, its sort and its links.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/matched.h"
#include "orders_status_fixture.h"
#include "pal/controls/combobox.h"
#include "paltest/guitest.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/combobox.h"

namespace {

using namespace ordertest;
using zcc_test::PumpUntil;

constexpr char kMatchedService[] = "jxvds.order.status.inq";

class MatchedRoad : public OrderRoadTest {
protected:
    zctest::TestWindow parent{nullptr, pal::RECT{0, 0, 920, 420}};
    viewtest::RecordingHost screen;
};

OrderSpec Matched(std::int32_t key, std::int32_t number, char status = '2') {
    OrderSpec o;
    o.key = key;
    o.orderNo = number;
    o.status = status;
    o.matched = 100;
    o.price = 1000;
    o.matchedPrice = 1000;
    return o;
}

std::vector<std::string> MatchedNumbers(const CMatchedWnd& view) {
    return ColumnTexts(*view.GetGrid(), view.GetGrid()->ColumnOfField(0));
}

std::string MatchedCell(const CMatchedWnd& view, int field, long row) {
    return view.GetGrid()->QuickGetText(view.GetGrid()->ColumnOfField(field), row);
}

TEST_F(MatchedRoad, MatchedOrdersByNumberFollowFullMatchesOnly) {
    OrderSpec market = Matched(4, 31);
    market.price = 0, market.priceType = ' ', market.matchedPrice = 0, market.priceType = 'A';
    OrderSpec plain = Matched(5, 32);
    plain.price = 0, plain.matchedPrice = 0;
    plain.trustee = '2', plain.symbol = "AOT";
    WriteReplies(kMatchedService,
                 {{OrderPage(0, 0, {Matched(1, 12), Matched(2, 0), Matched(3, 30), market, plain})}});
    Connect();
    SignOnCustomer();
    CMatchedWnd view;
    view.SetTrWnd(&screen);
    ASSERT_TRUE(view.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 900, 400}, &parent, 3054));
    CodeEditItem all;
    view.OnCellNotify(&all, 3);
    ASSERT_TRUE(PumpUntil([&] { return view.GetStore().orders.size() == 5 && view.GetListRequestId() == 0; },
                          zcc_test::kLong))
        << (host->Read(), host->Out());
    EXPECT_EQ(Received(kMatchedService, 1)[49], '1');
    // Order number 0 is stored but never shown; the largest number first.
    EXPECT_EQ(MatchedNumbers(view), (std::vector<std::string>{"32", "31", "30", "12"}));
    EXPECT_EQ(MatchedCell(view, 5, 1), "ATO");   // no price: the price type
    EXPECT_EQ(MatchedCell(view, 5, 0), "0.00");  // neither
    EXPECT_EQ(MatchedCell(view, 7, 0), "0.00");
    EXPECT_EQ(MatchedCell(view, 3, 0), "AOT-R");
    EXPECT_EQ(MatchedCell(view, 7, 2), "10.00");
    EXPECT_EQ(MatchedCell(view, 9, 2), "Match (000)");
    ASSERT_NE(dynamic_cast<CMatchedSubWnd*>(view.GetSubWnd()), nullptr);
    zelcontrol::IButtonEx* more = static_cast<CMatchedSubWnd*>(view.GetSubWnd())->GetMoreButton();
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->GetWnd()->IsWindowEnabled());

    ASSERT_TRUE(Subscribed("kibtcns.C0012345.*"));
    struct Notice {
        const char* what;
        OrderSpec order;
        std::vector<std::string> numbers;
        long row;
        std::string volume;  // the matched volume shown in `row`
    };
    OrderSpec partial = Matched(6, 40, '1');
    OrderSpec full = Matched(7, 40);
    full.matched = 300;
    OrderSpec again = Matched(8, 30);
    again.action = 'G', again.matched = 250;
    const Notice notices[] = {
        {"a partial match changes nothing", partial, {"32", "31", "30", "12"}, 2, "100"},
        {"a full match of a new order goes on top", full, {"40", "32", "31", "30", "12"}, 0, "300"},
        {"a full match of a shown order takes its row", again, {"40", "32", "31", "30", "12"}, 3, "250"},
    };
    for (const Notice& n : notices) {
        SCOPED_TRACE(n.what);
        PublishNotice("kibtcns.C0012345.1234567", OrderNoticeBytes(n.order, n.what));
        if (n.order.status != '2') {
            PumpUntil([] { return false; }, std::chrono::milliseconds(500));
            EXPECT_EQ(view.GetStore().orders.size(), 5u);
        } else {
            ASSERT_TRUE(PumpUntil([&] { return MatchedCell(view, 8, n.row) == n.volume; }, zcc_test::kLong))
                << MatchedCell(view, 8, n.row);
        }
        EXPECT_EQ(MatchedNumbers(view), n.numbers);
    }
    // The hint of the status column is the row's notice text.
    EXPECT_EQ(view.GetGrid()->GetHintText(view.GetGrid()->ColumnOfField(9), 3),
              "a full match of a shown order takes its row");

    // A click on the order number's heading (column 1) sorts descending, the next one ascending,
    // and so on.
    ClickHeading(*view.GetGrid(), 1);
    EXPECT_EQ(MatchedNumbers(view), (std::vector<std::string>{"40", "32", "31", "30", "12"}));
    ClickHeading(*view.GetGrid(), 1);
    EXPECT_EQ(MatchedNumbers(view), (std::vector<std::string>{"12", "30", "31", "32", "40"}));
    ClickHeading(*view.GetGrid(), 1);
    EXPECT_EQ(MatchedNumbers(view), (std::vector<std::string>{"40", "32", "31", "30", "12"}));
    ClickHeading(*view.GetGrid(), 1);
    EXPECT_EQ(MatchedNumbers(view), (std::vector<std::string>{"12", "30", "31", "32", "40"}));
    // A click links the row's symbol, every time.
    for (int i = 0; i < 2; ++i)
        view.SendMessage(WM_ACCGRID_NOTIFY, kAccGridClick, static_cast<pal::LPARAM>((3 << 16) | 5));
    ASSERT_EQ(screen.codes.size(), 2u);
    for (const CodeEditItem& c : screen.codes) {
        EXPECT_EQ(c.code, "AOT");
        EXPECT_EQ(c.account, "1234567");
        EXPECT_EQ(c.source, 3054);
        EXPECT_EQ(c.flag, 1);
    }
    // A changed column layout makes the toolbar row again and fills its grid.
    const pal::HWND row = view.GetSubWnd()->m_hWnd;
    view.GetSubWnd()->PostMessage(WM_ACCGRID_COLUMNS, 0, 0);  // as the grid posts it
    ASSERT_TRUE(PumpUntil([&] { return view.GetSubWnd()->m_hWnd != row; }, zcc_test::kLong));
    EXPECT_EQ(MatchedNumbers(view), (std::vector<std::string>{"12", "30", "31", "32", "40"}));
    paltest::SaveScreenshot(paltest::Grab(view), "zeltab_orders_matched");
    view.DestroyWindow();
}

// A full match of a new order that the side filter hides is listed once the filter lets it
// through.
// Refresh while a page is still out: the replaced request gives the screen's wait back at once,
// the new one when its list is in, so the screen waits for nothing once the list shows.
TEST_F(MatchedRoad, RefreshWhileAPageIsOutGivesEachWaitBackOnce) {
    WriteReplies(kMatchedService, {{OrderPage(0, 0, {Matched(1, 11)})}});
    Connect();
    SignOnCustomer();
    struct WaitCountingHost : viewtest::RecordingHost {
        int begun = 0, ended = 0;
        void BeginWaitCursor(int, int) override { ++begun; }
        void EndWaitCursor() override { ++ended; }
    } counting;
    const auto sent = [&](int n) {
        return host->WaitForCount({"RQ ", "subject=jxvds.order.status.inq "}, n, zcc_test::kLong);
    };
    host->Command("hold jxvds.order.status.inq");
    CMatchedWnd view;
    view.SetTrWnd(&counting);
    ASSERT_TRUE(view.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 900, 400}, &parent, 3054));
    CodeEditItem all;
    view.OnCellNotify(&all, 3);
    ASSERT_TRUE(sent(1)) << host->Out();
    view.SendMessage(pal::WM_COMMAND, kMatchedRefreshId, 0);
    ASSERT_TRUE(sent(2)) << host->Out();
    EXPECT_EQ(counting.begun, 2);
    EXPECT_EQ(counting.ended, 1);
    host->Command("release jxvds.order.status.inq");
    ASSERT_TRUE(PumpUntil([&] { return view.GetStore().orders.size() == 1 && view.GetListRequestId() == 0; },
                          zcc_test::kLong));
    EXPECT_EQ(counting.ended, 2);
    view.DestroyWindow();
    EXPECT_EQ(counting.ended, 2);
}

TEST_F(MatchedRoad, ANewMatchHiddenByTheFilterShowsWhenTheFilterAllows) {
    WriteReplies(kMatchedService, {{OrderPage(0, 0, {Matched(1, 12), Matched(2, 30)})}});
    Connect();
    SignOnCustomer();
    CMatchedWnd view;
    view.SetTrWnd(&screen);
    ASSERT_TRUE(view.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 900, 400}, &parent, 3054));
    CodeEditItem all;
    view.OnCellNotify(&all, 3);
    ASSERT_TRUE(PumpUntil([&] { return view.GetStore().shown.size() == 2 && view.GetListRequestId() == 0; },
                          zcc_test::kLong))
        << (host->Read(), host->Out());
    ASSERT_TRUE(Subscribed("kibtcns.C0012345.*"));
    const auto filterSide = [&](int item) {
        view.GetSubWnd()->GetCombo(2)->GetWnd()->SendMessage(pal::CB_SETCURSEL,
                                                             static_cast<pal::WPARAM>(item));
        view.GetSubWnd()->SendMessage(kOrderControlEvent, (116u << 16) | kOrderSideComboId, 0);
    };
    filterSide(2);  // sell orders only
    EXPECT_TRUE(MatchedNumbers(view).empty());
    PublishNotice("kibtcns.C0012345.1234567", OrderNoticeBytes(Matched(3, 40), "filled"));
    ASSERT_TRUE(PumpUntil([&] { return view.GetStore().orders.size() == 3; }, zcc_test::kLong));
    EXPECT_TRUE(MatchedNumbers(view).empty());
    filterSide(0);
    EXPECT_EQ(MatchedNumbers(view), (std::vector<std::string>{"40", "30", "12"}));
    view.DestroyWindow();
}

}  // namespace
