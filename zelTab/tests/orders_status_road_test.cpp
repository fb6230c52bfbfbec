// The order status view over the real road: its pages of "jxvds.order.status.inq" from hostsim,
// the fill notices hostsim publishes, the merge of a notice into the list, the two-pass sort,
// the filters and the batch cancel selection.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "orders/editcell.h"
#include "orders/orderstatus.h"
#include "orders_status_fixture.h"
#include "pal/controls/combobox.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "pwctl/pwctl.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/combobox.h"

namespace {

using namespace ordertest;
using zcc_test::PumpUntil;

constexpr char kStatusService[] = "jxvds.order.status.inq";

// The order numbers shown, top to bottom.
std::vector<std::string> StatusNumbers(const COrderStatusWnd& view) {
    return ColumnTexts(*view.GetGrid(), view.GetGrid()->ColumnOfField(3));
}

std::string StatusCell(const COrderStatusWnd& view, int field, long row) {
    return view.GetGrid()->QuickGetText(view.GetGrid()->ColumnOfField(field), row);
}

pal::LPARAM StatusPacked(int high, int low) {
    return static_cast<pal::LPARAM>((static_cast<unsigned>(high) << 16) |
                                    static_cast<unsigned>(low & 0xFFFF));
}

// The tab screen, counting the wait cursor's levels.
struct StatusWaitHost : viewtest::RecordingHost {
    int begun = 0, ended = 0;
    void BeginWaitCursor(int, int) override { ++begun; }
    void EndWaitCursor() override { ++ended; }
};

class OrderStatusRoad : public OrderRoadTest {
protected:
    // A customer's view of all accounts, its first page answered.
    void Open(COrderStatusWnd& view) {
        view.SetTrWnd(&screen);
        ASSERT_TRUE(view.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 1100, 500}, &parent, 3053));
        CodeEditItem all;
        view.OnCellNotify(&all, 3);
    }
    bool Shown(const COrderStatusWnd& view, std::size_t rows) {
        return PumpUntil([&] { return view.GetStore().shown.size() == rows && view.GetListRequestId() == 0; },
                         zcc_test::kLong);
    }

    zctest::TestWindow parent{nullptr, pal::RECT{0, 0, 1120, 520}};
    StatusWaitHost screen;
};

OrderSpec StatusOrder(std::int32_t key, std::int32_t number, const std::string& time, char side = 'B',
                      char status = '0') {
    OrderSpec o;
    o.key = key;
    o.orderNo = number;
    o.time = time;
    o.side = side;
    o.status = status;
    o.open = o.volume;
    return o;
}

TEST_F(OrderStatusRoad, PagesNoticesSortsFiltersAndChecks) {
    // The first page says more rows than it holds and that more come; the second page is asked
    // with the first page's keys.
    OrderSpec zero = StatusOrder(5, 0, "090500", 'S', 'A');
    OrderSpec done = StatusOrder(6, 102, "091000", 'S', '2');
    done.matched = 100, done.open = 0, done.matchedPrice = 5050, done.price = 5050;
    OrderSpec linked = StatusOrder(7, 103, "092000");
    linked.link1 = 12, linked.link2 = 34, linked.priceType = 'K';
    OrderSpec nvdr = StatusOrder(8, 104, "093000");
    nvdr.trustee = '2', nvdr.symbol = "AOT", nvdr.account = "7654321", nvdr.price = 123456;
    OrderSpec approve = StatusOrder(9, 105, "094000", 'S', '9');
    const std::string page1 = OrderPage(500, 600, {zero, done, linked}, 9999);
    const std::string page2 = OrderPage(0, 0, {nvdr, approve, StatusOrder(10, 103, "095000")});
    WriteConditioned(kStatusService,
                     {{KeyCondition(999999999), {page1, true}}, {KeyCondition(500), {page2}}});
    Connect();
    SignOnCustomer();
    COrderStatusWnd view;
    Open(view);
    ASSERT_TRUE(Shown(view, 3)) << (host->Read(), host->Out());

    const std::string first = Received(kStatusService, 1);
    ASSERT_EQ(first.size(), 140u);
    EXPECT_EQ(first.substr(0, 7), std::string("cust01\0", 7));
    EXPECT_EQ(zcc_test::BE32(first, 45), 1);
    EXPECT_EQ(first[49], '0');
    EXPECT_EQ(first.substr(50, 31), std::string(31, '\0'));  // all accounts
    EXPECT_EQ(zcc_test::BE32(first, 81), 999999999);
    EXPECT_EQ(zcc_test::BE32(first, 85), 999999999);
    EXPECT_EQ(zcc_test::BE32(first, 89), 350);
    EXPECT_NE(RqLine(kStatusService, 1).find(" screen=04004 "), std::string::npos)
        << RqLine(kStatusService, 1);
    EXPECT_EQ(screen.ended, screen.begun);
    EXPECT_TRUE(view.HasNextPage());
    EXPECT_EQ(view.GetNextKey1(), 500);
    // Sorted by order time, latest first; the order without a number is listed too.
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"103", "102", "0"}));

    // The bottom reached: the next page, with the reply's keys.
    view.SendMessage(WM_ACCGRID_NOTIFY, kAccGridBottom, 0);
    ASSERT_TRUE(Shown(view, 5)) << (host->Read(), host->Out());
    const std::string second = Received(kStatusService, 2);
    EXPECT_EQ(zcc_test::BE32(second, 81), 500);
    EXPECT_EQ(zcc_test::BE32(second, 85), 600);
    // The next page is asked with the next-page flag; the first was not.
    EXPECT_NE(RqLine(kStatusService, 1).find(" svcflags=0000"), std::string::npos)
        << RqLine(kStatusService, 1);
    EXPECT_NE(RqLine(kStatusService, 2).find(" svcflags=0040"), std::string::npos)
        << RqLine(kStatusService, 2);
    EXPECT_FALSE(view.HasNextPage());
    // A second record of order 103 (key 10) does not take the first one's place.
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"105", "104", "103", "102", "0"}));
    EXPECT_EQ(view.GetStore().orders.size(), 6u);
    view.SendMessage(WM_ACCGRID_NOTIFY, kAccGridBottom, 0);
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(Requests(kStatusService), 2);  // no further page

    // The row's texts.
    struct Shown {
        long row;
        int field;
        std::string text;
    };
    for (const Shown& s :
         {Shown{0, 15, "Approve"}, Shown{1, 6, "AOT-R"}, Shown{1, 5, "7654321"}, Shown{1, 8, "1,234.56"},
          Shown{2, 8, "MKT"}, Shown{2, 14, "12-34"}, Shown{2, 4, "09:20:00"}, Shown{3, 15, "Match (000)"},
          Shown{3, 7, "Sell"}, Shown{4, 15, "Pending New (000)"}, Shown{4, 14, ""}, Shown{0, 9, "100"}})
        EXPECT_EQ(StatusCell(view, s.field, s.row), s.text) << s.row << " field " << s.field;
    EXPECT_EQ(view.GetGrid()->GetHintText(view.GetGrid()->ColumnOfField(14), 2), "12-34");

    // Fill notices on the customer's subject of all accounts.
    ASSERT_TRUE(Subscribed("kibtcns.C0012345.*")) << (host->Read(), host->Out());
    struct Notice {
        const char* what;
        OrderSpec order;
        std::string text;
        std::vector<std::string> numbers;  // shown afterwards
        long row;                          // the row to look at
        int field;
        std::string shown;
    };
    OrderSpec fresh = StatusOrder(20, 200, "100000");
    fresh.symbol = "SCB";
    OrderSpec changed = StatusOrder(21, 103, "100100");
    changed.action = 'G', changed.status = '5', changed.price = 9900;
    OrderSpec rejected = StatusOrder(22, 104, "100200");
    rejected.action = 'G', rejected.status = '8', rejected.price = 1;
    OrderSpec cancel = changed;  // the change record cancelled: its own key again
    cancel.action = 'F', cancel.status = '4', cancel.volume = 100, cancel.matched = 30,
    cancel.cancelTime = "101500";
    OrderSpec foreign = StatusOrder(23, 300, "100300");
    foreign.account = "9999999";
    const Notice notices[] = {
        {"a new order goes on top", fresh, "new", {"200", "105", "104", "103", "102", "0"}, 0, 6, "SCB"},
        {"a new record of a shown order takes its row",
         changed,
         "changed",
         {"200", "105", "104", "103", "102", "0"},
         3,
         8,
         "99.00"},
        {"a rejected record leaves the older one shown",
         rejected,
         "",
         {"200", "105", "104", "103", "102", "0"},
         2,
         8,
         "1,234.56"},
        {"a cancel record sets the cancel time and volume",
         cancel,
         "cancelled",
         {"200", "105", "104", "103", "102", "0"},
         3,
         13,
         "10:15:00"},
        {"another account's notice is dropped",
         foreign,
         "",
         {"200", "105", "104", "103", "102", "0"},
         0,
         3,
         "200"},
    };
    for (const Notice& n : notices) {
        SCOPED_TRACE(n.what);
        const std::size_t before = view.GetStore().orders.size();
        PublishNotice("kibtcns.C0012345." + n.order.account, OrderNoticeBytes(n.order, n.text));
        const bool dropped = n.order.account == "9999999";
        if (dropped) {
            PumpUntil([] { return false; }, std::chrono::milliseconds(500));
            EXPECT_EQ(view.GetStore().orders.size(), before);
        } else {
            ASSERT_TRUE(PumpUntil(
                [&] {
                    return StatusCell(view, n.field, n.row) == n.shown &&
                           (n.order.action == 'F' || view.GetStore().orders.size() > before);
                },
                zcc_test::kLong))
                << StatusCell(view, n.field, n.row);
        }
        EXPECT_EQ(StatusNumbers(view), n.numbers);
    }
    EXPECT_EQ(StatusCell(view, 12, 3), "70");  // volume 100 less 30 matched
    EXPECT_EQ(view.GetGrid()->GetHintText(view.GetGrid()->ColumnOfField(15), 3), "cancelled");
    // The new symbol joined the symbol filter's list.
    zelcontrol::IComboBoxEx* symbols = view.GetSubWnd()->GetCombo(1);
    std::vector<std::string> items;
    for (int i = 0; i < static_cast<int>(symbols->GetWnd()->SendMessage(pal::CB_GETCOUNT)); ++i) {
        std::string t;
        symbols->GetLBText(i, t);
        items.push_back(t);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"All", "AOT", "PTT", "SCB"}));

    // Sorting by a click on a heading: ascending first, the other way round at the next click on
    // the same heading. The order number stands in column 4 of this layout, the order time in
    // column 3.
    struct Sort {
        int column, direction;
        std::vector<std::string> numbers;
    };
    int previous = -1;
    for (const Sort& s : {Sort{4, 1, {"0", "102", "103", "104", "105", "200"}},
                          Sort{4, 0, {"200", "105", "104", "103", "102", "0"}},
                          // Sides: the unnumbered order first, then the orders by number.
                          Sort{7, 1, {"103", "104", "200", "0", "102", "105"}},
                          Sort{7, 0, {"105", "102", "0", "200", "104", "103"}},
                          // Times: the change record of order 103 came last.
                          Sort{3, 1, {"0", "102", "104", "105", "200", "103"}},
                          Sort{3, 0, {"103", "200", "105", "104", "102", "0"}}}) {
        if (s.column != previous) {
            // A column's first click sorts descending; the clicks after it turn the direction.
            ClickHeading(*view.GetGrid(), s.column);
            EXPECT_EQ(view.GetSortDirection(), 0) << "column " << s.column;
            previous = s.column;
        }
        ClickHeading(*view.GetGrid(), s.column);
        EXPECT_EQ(view.GetSortField(), view.GetGrid()->FieldOfColumn(s.column));
        EXPECT_EQ(view.GetSortDirection(), s.direction);
        EXPECT_EQ(StatusNumbers(view), s.numbers) << "column " << s.column << " direction " << s.direction;
    }

    // Checks: the heading box selects every open order; each box then counts.
    auto* batch = view.GetSubWnd()->GetBatchButton();
    const auto rowOf = [&](const std::string& number) {
        const std::vector<std::string> numbers = StatusNumbers(view);
        return static_cast<long>(std::find(numbers.begin(), numbers.end(), number) - numbers.begin());
    };
    const int checks = view.GetGrid()->ColumnOfField(0);
    // A click on the heading's check box selects; it does not sort.
    ClickHeading(*view.GetGrid(), checks);
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"103", "200", "105", "104", "102", "0"}));
    EXPECT_EQ(view.GetCheckedCount(), 4);  // all but the matched and the cancelled orders
    EXPECT_EQ(batch->GetWnd()->GetWindowText(), "Cancel (4)");
    view.GetGrid()->SetCheck(checks, rowOf("105"), 0);
    EXPECT_EQ(batch->GetWnd()->GetWindowText(), "Cancel (3)");
    // A notice that finishes a checked order unchecks it.
    OrderSpec filled = fresh;
    filled.status = '2', filled.matched = 100, filled.open = 0;
    PublishNotice("kibtcns.C0012345.1234567", OrderNoticeBytes(filled));
    ASSERT_TRUE(
        PumpUntil([&] { return StatusCell(view, 15, rowOf("200")) == "Match (000)"; }, zcc_test::kLong));
    EXPECT_EQ(view.GetCheckedCount(), 2);
    EXPECT_EQ(batch->GetWnd()->GetWindowText(), "Cancel (2)");
    // Sorting again keeps the checks.
    ClickHeading(*view.GetGrid(), 4);  // descending
    ClickHeading(*view.GetGrid(), 4);  // ascending
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"0", "102", "103", "104", "105", "200"}));
    EXPECT_EQ(view.GetCheckedCount(), 2);
    EXPECT_EQ(view.GetGrid()->GetCheck(checks, rowOf("104")), 1);
    EXPECT_EQ(view.GetGrid()->GetCheck(checks, rowOf("105")), 0);

    // Filters: sell orders only.
    zelcontrol::IComboBoxEx* side = view.GetSubWnd()->GetCombo(2);
    side->GetWnd()->SendMessage(pal::CB_SETCURSEL, 2);
    view.GetSubWnd()->SendMessage(kOrderControlEvent, (116u << 16) | kOrderSideComboId, 0);
    EXPECT_EQ(view.GetSideFilter(), "Sell");
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"0", "102", "105"}));
    // The export starts at the order number's column (column 4 here) and holds the rows shown.
    KeptExport kept;
    IDataExport* before = zodori::SetIDataExport(&kept);
    view.SendMessage(WM_ACCGRID_NOTIFY, kAccGridPopup, StatusPacked(kPopupSaveExcel, 0));
    zodori::SetIDataExport(before);
    EXPECT_EQ(kept.done, "xls");
    EXPECT_EQ(kept.columns, 12);
    EXPECT_EQ(kept.rows, 4);
    EXPECT_EQ(kept.Cell(0, 0), "F3");
    EXPECT_EQ(kept.Cell(0, 1), "0");
    EXPECT_EQ(kept.Cell(0, 3), "105");
    paltest::SaveScreenshot(paltest::Grab(view), "zeltab_orders_status");

    // A changed column layout makes the toolbar row again: its filter boxes show the filters in
    // force and the lists of the rows, as the rows shown are still filtered by them.
    const pal::HWND toolbar = view.GetSubWnd()->m_hWnd;
    view.GetSubWnd()->PostMessage(WM_ACCGRID_COLUMNS, 0, 0);  // as the grid posts it
    ASSERT_TRUE(PumpUntil([&] { return view.GetSubWnd()->m_hWnd != toolbar; }, zcc_test::kLong));
    EXPECT_EQ(SelectedComboText(view.GetSubWnd()->GetCombo(2)), "Sell");
    EXPECT_EQ(view.GetSubWnd()->GetCombo(1)->GetWnd()->SendMessage(pal::CB_GETCOUNT), 4);
    EXPECT_EQ(SelectedComboText(view.GetSubWnd()->GetCombo(0)), "All");
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"0", "102", "105"}));
    view.DestroyWindow();
}

// Every notice reaches the list, whatever the filters show: a new order hidden by a filter is
// listed once the filter lets it through. An order without a number yet (a pending new order) is
// one row however many notices it gets, also after it receives its number.
TEST_F(OrderStatusRoad, HiddenNewOrdersAndPendingOrdersAreListedOnce) {
    const OrderSpec pending = StatusOrder(2, 0, "091000", 'S', 'A');
    WriteReplies(kStatusService, {{OrderPage(0, 0, {StatusOrder(1, 11, "090000"), pending})}});
    Connect();
    SignOnCustomer();
    COrderStatusWnd view;
    Open(view);
    ASSERT_TRUE(Shown(view, 2)) << (host->Read(), host->Out());
    ASSERT_TRUE(Subscribed("kibtcns.C0012345.*")) << (host->Read(), host->Out());
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"0", "11"}));

    const auto publish = [&](const OrderSpec& order, const std::string& text) {
        PublishNotice("kibtcns.C0012345." + order.account, OrderNoticeBytes(order, text));
        return PumpUntil(
            [&] {
                const auto it = view.GetStore().orders.find(order.key);
                return it != view.GetStore().orders.end() && it->second->notice == text;
            },
            zcc_test::kLong);
    };
    const auto filterSide = [&](int item) {
        view.GetSubWnd()->GetCombo(2)->GetWnd()->SendMessage(pal::CB_SETCURSEL,
                                                             static_cast<pal::WPARAM>(item));
        view.GetSubWnd()->SendMessage(kOrderControlEvent, (116u << 16) | kOrderSideComboId, 0);
    };
    // The pending order hears of itself again, still without a number.
    ASSERT_TRUE(publish(pending, "still pending"));
    // Buy orders only; a new sell order comes while they are shown.
    filterSide(1);
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"11"}));
    ASSERT_TRUE(publish(StatusOrder(3, 12, "092000", 'S'), "new sell"));
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"11"}));
    // All sides again: the new order is there, the pending one once.
    filterSide(0);
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"12", "0", "11"}));

    // The pending order takes its number: its row shows it, and a sort lists it once.
    OrderSpec numbered = pending;
    numbered.orderNo = 13, numbered.status = '0';
    ASSERT_TRUE(publish(numbered, "numbered"));
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"12", "13", "11"}));
    ClickHeading(*view.GetGrid(), 3);  // the order time, descending
    ClickHeading(*view.GetGrid(), 3);  // and ascending
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"11", "13", "12"}));
    view.DestroyWindow();
}

TEST_F(OrderStatusRoad, AFailedReplyShowsItsTextAndKeepsTheRows) {
    WriteConditioned(kStatusService,
                     {{KeyCondition(999999999), {OrderPage(1, 2, {StatusOrder(1, 11, "090000")}), true}},
                      {KeyCondition(1), {"", false, "12345 no more orders"}}});
    Connect();
    SignOnCustomer();
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
        boxes.emplace_back(std::string(text) + "|" + std::string(caption));
        return pal::IDOK;
    });
    COrderStatusWnd view;
    Open(view);
    // A reply of another request ends nothing; the list's own reply ends its wait cursor.
    view.SendMessage(2025, 7, 1);
    EXPECT_EQ(screen.begun, 1);
    EXPECT_EQ(screen.ended, 0);
    ASSERT_TRUE(Shown(view, 1));
    EXPECT_EQ(screen.ended, 1);
    view.SendMessage(pal::WM_COMMAND, kOrderNextPageCommand, 0);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, zcc_test::kLong));
    EXPECT_NE(boxes[0].find("no more orders"), std::string::npos) << boxes[0];
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"11"}));
    EXPECT_TRUE(view.HasNextPage());
    EXPECT_EQ(screen.begun, 2);
    EXPECT_EQ(screen.ended, 2);
    view.DestroyWindow();
}

// Every list request holds one level of the tab screen's wait cursor and gives it back once,
// whatever ends it: Refresh while a page is out (the replaced page's late reply is ignored), the
// request layer's failure notice (a reply with id 0), the view's window going, and the PC
// server's end, which fails every open request.
TEST_F(OrderStatusRoad, EveryListRequestGivesItsWaitBackOnce) {
    WriteReplies(kStatusService, {{OrderPage(0, 0, {StatusOrder(1, 11, "090000")})}});
    Connect();
    SignOnCustomer();
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        boxes.emplace_back(text);
        return pal::IDOK;
    });
    host->Command("hold jxvds.order.status.inq");
    const auto sent = [&](int n) {
        return host->WaitForCount({"RQ ", "subject=jxvds.order.status.inq "}, n, zcc_test::kLong);
    };
    auto view = std::make_unique<COrderStatusWnd>();
    Open(*view);
    ASSERT_TRUE(sent(1)) << host->Out();
    EXPECT_EQ(screen.begun, 1);
    EXPECT_EQ(screen.ended, 0);
    view->SendMessage(pal::WM_COMMAND, kOrderStatusRefreshId, 0);
    ASSERT_TRUE(sent(2)) << host->Out();
    EXPECT_EQ(screen.begun, 2);
    EXPECT_EQ(screen.ended, 1);
    host->Command("release jxvds.order.status.inq");
    ASSERT_TRUE(Shown(*view, 1));
    EXPECT_EQ(screen.ended, 2);

    host->Command("hold jxvds.order.status.inq");
    view->SendMessage(pal::WM_COMMAND, kOrderStatusRefreshId, 0);
    ASSERT_TRUE(sent(3)) << host->Out();
    EXPECT_EQ(screen.begun, 3);
    view->SendMessage(2025, 0, 0);
    EXPECT_EQ(screen.ended, 3);
    EXPECT_EQ(view->GetListRequestId(), 0);

    view->SendMessage(pal::WM_COMMAND, kOrderStatusRefreshId, 0);
    ASSERT_TRUE(sent(4)) << host->Out();
    EXPECT_EQ(screen.begun, 4);
    view->DestroyWindow();
    EXPECT_EQ(screen.ended, 4);

    view = std::make_unique<COrderStatusWnd>();
    Open(*view);
    ASSERT_TRUE(sent(5)) << host->Out();
    EXPECT_EQ(screen.begun, 5);
    pal::Process::Kill(serverPid);
    pal::Process::Wait(serverPid, 5000);
    // Well before the wait's own end after 32 seconds.
    EXPECT_TRUE(PumpUntil([&] { return screen.ended == 5; }, zcc_test::kLong));
    EXPECT_EQ(view->GetListRequestId(), 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    view->DestroyWindow();
    EXPECT_EQ(screen.begun, 5);
    EXPECT_EQ(screen.ended, 5);
}

TEST_F(OrderStatusRoad, StaffFollowEveryAccountAndSendNothingWithoutOne) {
    WriteReplies(kStatusService, {{OrderPage(0, 0, {StatusOrder(1, 11, "090000")})}});
    Connect();
    SignOnStaff();
    COrderStatusWnd view;
    Open(view);  // an empty account: a staff member must name one
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(Requests(kStatusService), 0);
    view.SetAccount("1234567");
    ASSERT_TRUE(Shown(view, 1));
    EXPECT_EQ(Received(kStatusService, 1).substr(50, 8), std::string("1234567\0", 8));
    ASSERT_FALSE(screen.codes.empty());
    EXPECT_EQ(screen.codes.back().account, "1234567");
    // Staff take the notices of every account.
    ASSERT_TRUE(Subscribed("kibtcns.staff01.*")) << (host->Read(), host->Out());
    OrderSpec other = StatusOrder(2, 12, "091000");
    other.account = "5555555";
    PublishNotice("kibtcns.staff01.5555555", OrderNoticeBytes(other));
    ASSERT_TRUE(Shown(view, 2));
    // The edit cell of the order actions lives in the grid's cell area (its data-area window, as
    // the overnight view's and the detail popup's do), also after the grid is made again.
    const auto onGrid = [&] {
        return view.GetEditCell()->IsWindow() &&
               view.GetEditCell()->GetParent() == view.GetGrid()->GetGridWnd();
    };
    EXPECT_TRUE(onGrid());
    const pal::HWND row = view.GetSubWnd()->m_hWnd;
    view.GetSubWnd()->PostMessage(WM_ACCGRID_COLUMNS, 0, 0);  // as the grid posts it
    ASSERT_TRUE(PumpUntil([&] { return view.GetSubWnd()->m_hWnd != row; }, zcc_test::kLong));
    EXPECT_TRUE(onGrid());
    EXPECT_EQ(StatusNumbers(view), (std::vector<std::string>{"12", "11"}));
    view.DestroyWindow();
}

}  // namespace
