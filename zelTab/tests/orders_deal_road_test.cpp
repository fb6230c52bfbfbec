// The deal summary cell (3056) over the real road: made by the tab container's factory, asking
// "jxvds.deal.summary.inq" page by page and "jxiis.inter" in rounds of at most 200 codes, with
// the worked figures, totals, filters, export, linked screens and host errors.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "orders/dealsummary.h"
#include "orders_dealhist_road.h"
#include "pal/controls/combobox.h"
#include "rolbase/rolbase.h"
#include "zelcontrol/combobox.h"
#include "zelutil/syspath.h"

namespace {

using namespace dealhist_test;

struct Deal {
    std::string account, code, kind;
    char side;
    std::int64_t quantity, amount, c1, c2, c3, c4;
};

std::string DealPage(std::int32_t key, const std::vector<Deal>& deals) {
    Layout l(kDealReplyHeader + kDealReplyRowSize * deals.size());
    l.I32(0, key).I32(16, static_cast<std::int32_t>(deals.size()));
    for (std::size_t i = 0; i < deals.size(); ++i) {
        const Deal& d = deals[i];
        const std::size_t at = kDealReplyHeader + kDealReplyRowSize * i;
        l.Text(at, d.account).Byte(at + 10, d.side).Text(at + 11, d.code).Text(at + 31, d.kind);
        l.I64(at + 33, d.quantity).I64(at + 41, d.amount);
        l.I64(at + 49, d.c1).I64(at + 57, d.c2).I64(at + 65, d.c3).I64(at + 73, d.c4);
    }
    return l.Bytes();
}

// An inter reply pricing `codes` (the head as the request's, then 55-byte records).
std::string InterPage(const std::vector<std::pair<std::string, float>>& codes) {
    Layout l(sizeof(InterRequest) + 55 * codes.size());
    l.I64(0, kInterFieldMask).Byte(8, '1');
    l.Byte(9, 0).Byte(10, static_cast<char>(codes.size())).Byte(12, 8);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &codes[i].second, 4);
        l.Text(sizeof(InterRequest) + 55 * i, codes[i].first)
            .I32(sizeof(InterRequest) + 55 * i + 26, static_cast<std::int32_t>(bits));
    }
    return l.Bytes();
}

const Deal kBuy{"1234567", "XYZ", "", 'B', 100, 1000000, 150, 20, 5, 25};
const Deal kSell{"7654321", "ABC", "2", 'S', 50, 500000, 100, 0, 0, 0};

// 450 deals over 250 codes: the buy, the sell and 448 empty deals of 248 codes.
std::vector<Deal> FirstPage() {
    std::vector<Deal> deals{kBuy, kSell};
    for (int i = 0; i < 448; ++i)
        deals.push_back({"1234567", "C" + std::to_string(i % 248), "", 'B', 0, 0, 0, 0, 0, 0});
    return deals;
}

class DealRoad : public OrderViewRoad {
protected:
    // The deal fixture: the first page (key 0) announces more under key 77; requests with key 77
    // get `next` first and then each further reply of `later`.
    void WriteDeals(const std::vector<zcc_test::HostReply>& next) {
        std::string text =
            "reply 60 00000000\nhexdata " + zcc_test::Hex(DealPage(77, FirstPage())) + "\ncontinues\n";
        for (const zcc_test::HostReply& r : next) {
            text += "reply 60 0000004d\n";
            text += r.error.empty()
                        ? "hexdata " + zcc_test::Hex(r.data) + "\n" + (r.continues ? "continues\n" : "")
                        : "error " + r.error + "\n";
        }
        qbtest::WriteFile(fixtures + "/rq/" + kDealSummarySubject, text);
        WriteReplies(kInterSubject, {{InterPage({{"XYZ", 12.5f}, {"ABC", 3.25f}})}});
    }
    CDealSummaryWnd* Deal() { return dynamic_cast<CDealSummaryWnd*>(cell); }
    bool Rows(long n) {
        return PumpUntil([&] { return Deal()->GetBody()->GetGrid()->GetNumberRows() == n; }, zcc_test::kLong);
    }
};

TEST_F(DealRoad, ACustomerPagesPricesInRoundsAndTotalsBySide) {
    if (RanInRoot()) return;
    WriteDeals({{DealPage(77, {kBuy, {"1234567", "C3", "", 'S', 1, 100, 0, 0, 0, 0}}), true},
                {"", false, "90001 next page refused"}});
    Connect();
    SignOnCustomer();
    ASSERT_NE(Make(3056), nullptr);
    CDealSummaryWnd* deal = Deal();
    ASSERT_NE(deal, nullptr);
    CAccGrid* grid = deal->GetBody()->GetGrid();
    CAccSumGrid* sum = deal->GetBody()->GetSumGrid();

    // The factory's empty account: all the customer's accounts.
    ASSERT_TRUE(Rows(450)) << (host->Read(), host->Out());
    const std::string rq = Received(kDealSummarySubject, 1);
    ASSERT_EQ(rq.size(), 80u);
    EXPECT_EQ(rq.substr(0, 6), "cust01");
    EXPECT_EQ(zcc_test::BE32(rq, 45), 1);
    EXPECT_EQ(rq.substr(49, 10), std::string(10, '\0'));  // no account
    EXPECT_EQ(zcc_test::BE32(rq, 60), 0);

    // 250 codes: two rounds of 200 and 50, each code once.
    ASSERT_EQ(Requests(kInterSubject), 2);
    std::set<std::string> asked;
    for (int n = 1; n <= 2; ++n) {
        const std::string inter = Received(kInterSubject, n);
        ASSERT_EQ(inter.size(), sizeof(InterRequest));
        EXPECT_EQ(zcc_test::BE64(inter, 0), kInterFieldMask);
        const int count = (static_cast<std::uint8_t>(inter[9]) << 8) | static_cast<std::uint8_t>(inter[10]);
        EXPECT_EQ(count, n == 1 ? 200 : 50);
        for (int i = 0; i < count; ++i)
            asked.insert(inter.substr(36 + 22 * static_cast<std::size_t>(i), 20).c_str());
    }
    EXPECT_EQ(asked.size(), 250u);
    EXPECT_DOUBLE_EQ(deal->GetDeals()[0]->lastPrice, 12.5);

    const std::vector<std::string> buy{"1234567",   "XYZ",  "Buy",  "100",      "100.0000",
                                       "10,000.00", "2.00", "0.25", "10,002.00"};
    const std::vector<std::string> sell{"7654321",  "ABC-R", "Sell", "50",      "100.0000",
                                        "5,000.00", "1.00",  "0.00", "4,999.00"};
    for (int f = 0; f < 9; ++f) {
        EXPECT_EQ(FieldText(grid, f, 0), buy[static_cast<std::size_t>(f)]) << f;
        EXPECT_EQ(FieldText(grid, f, 1), sell[static_cast<std::size_t>(f)]) << f;
    }
    EXPECT_EQ(FieldText(grid, 4, 2), "");  // no quantity, no average
    struct Total {
        long row;
        const char *label, *amount, *charges, *net;
    };
    const Total totals[] = {{-3, "Total Buy", "10,000.00", "2.00", "10,002.00"},
                            {-2, "Total Sell", "5,000.00", "1.00", "4,999.00"},
                            {-1, "Buy/Sell Amount", "5,000.00", "3.00", "5,003.00"}};
    for (const Total& t : totals) {
        EXPECT_EQ(Text(sum, grid->ColumnOfField(0), t.row), t.label);
        EXPECT_EQ(Text(sum, grid->ColumnOfField(5), t.row), t.amount) << t.row;
        EXPECT_EQ(Text(sum, grid->ColumnOfField(6), t.row), t.charges) << t.row;
        EXPECT_EQ(Text(sum, grid->ColumnOfField(8), t.row), t.net) << t.row;
    }
    for (int c = 0; c < grid->GetNumberCols(); ++c)
        EXPECT_EQ(sum->GetColWidth(c), grid->GetColWidth(c)) << c;
    EXPECT_TRUE(deal->HasMoreData());

    // Export: the heading row, every row and the three totals, without a hidden column.
    TableExport table;
    zodori::SetIDataExport(&table);
    grid->SetColWidth(grid->ColumnOfField(7), 0);
    Notify(kAccGridPopup, kPopupSaveText, 0);
    EXPECT_EQ(table.runs, 1);
    EXPECT_EQ(table.rows, 450 + 4);
    EXPECT_EQ(table.columns, grid->GetNumberCols() - 1);
    EXPECT_EQ(table.Cell(7, 1), "10,002.00");  // field 8 in the place of the hidden field 7
    EXPECT_EQ(table.Cell(0, 0), "Account");
    EXPECT_EQ(table.Cell(1, 2), "ABC-R");
    EXPECT_EQ(table.Cell(5, 453), "5,000.00");
    EXPECT_EQ(table.Cell(0, 451), "Total Buy");
    // Saved as a workbook: the sides keep their colours, and texts without a colour of their own
    // take the workbook's, none white.
    const std::string book = Saved(kPopupSaveExcel);
    EXPECT_NE(book.find("Total Buy"), std::string::npos);
    EXPECT_NE(book.find(WorkbookFont(zelGetColor2(50, 0))), std::string::npos);
    EXPECT_EQ(book.find(WorkbookFont(pal::RGB(255, 255, 255))), std::string::npos);

    // The bottom of the grid: the next page with the kept key and the continuation flag; its
    // codes were all asked, so one round without entries shows its rows after the first 450.
    Notify(kAccGridBottom, 0, 0);
    ASSERT_TRUE(Rows(452)) << (host->Read(), host->Out());
    EXPECT_EQ(zcc_test::BE32(Received(kDealSummarySubject, 2), 60), 77);
    EXPECT_NE(RqLine(kDealSummarySubject, 2).find(" flags=80 "), std::string::npos)
        << RqLine(kDealSummarySubject, 2);
    ASSERT_EQ(Requests(kInterSubject), 3);
    EXPECT_EQ(Received(kInterSubject, 3).substr(9, 2), std::string(2, '\0'));
    EXPECT_EQ(FieldText(grid, 1, 450), "XYZ");
    EXPECT_EQ(Text(sum, grid->ColumnOfField(5), -3), "20,000.00");
    EXPECT_EQ(Text(sum, grid->ColumnOfField(5), -1), "14,999.00");  // 20,000 - 5,001 as a magnitude

    // A refused next page: the host's text; the rows and the more-data flag stay.
    ASSERT_TRUE(deal->HasMoreData());
    Notify(kAccGridBottom, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, zcc_test::kLong));
    EXPECT_NE(boxes[0].find("next page refused"), std::string::npos) << boxes[0];
    EXPECT_EQ(captions[0], zelGetProductName());
    EXPECT_EQ(grid->GetNumberRows(), 452);
    EXPECT_TRUE(deal->HasMoreData());

    // A reply message without a request id is nobody's: no box, nothing changes.
    cell->SendMessage(kTabWexReply, 0, 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(grid->GetNumberRows(), 452);

    // A fresh load starts a fresh paging: refused, it leaves no more-data flag behind, so the
    // bottom of the grid asks for nothing.
    std::string again = "reply 60 00000000\nhexdata " + zcc_test::Hex(DealPage(77, FirstPage())) +
                        "\ncontinues\nreply 60 00000000\nerror 90001 try later\n";
    qbtest::WriteFile(fixtures + "/rq/" + kDealSummarySubject, again);
    deal->GetBody()->SendMessage(pal::WM_COMMAND, 20046, 0);  // Refresh
    ASSERT_TRUE(PumpUntil([&] { return boxes.size() == 2; }, zcc_test::kLong));
    EXPECT_NE(boxes[1].find("try later"), std::string::npos) << boxes[1];
    EXPECT_EQ(grid->GetNumberRows(), 0);
    EXPECT_FALSE(deal->HasMoreData());
    const int sent = Requests(kDealSummarySubject);
    Notify(kAccGridBottom, 0, 0);
    EXPECT_EQ(deal->GetRequestId(), 0);
    EXPECT_EQ(Requests(kDealSummarySubject), sent);
}

TEST_F(DealRoad, FiltersNarrowTheRowsAndTheTotalsWithoutAskingAgain) {
    if (RanInRoot()) return;
    WriteDeals({});
    Connect();
    SignOnCustomer();
    ASSERT_NE(Make(3056), nullptr);
    CDealSummaryWnd* deal = Deal();
    ASSERT_TRUE(Rows(450)) << (host->Read(), host->Out());
    CDealSummarySubWnd* body = deal->GetBody();
    CAccGrid* grid = body->GetGrid();
    const int asked = Requests(kDealSummarySubject);

    EXPECT_EQ(Items(body->GetFilterBox(0)), (std::vector<std::string>{"All", "1234567", "7654321"}));
    const std::vector<std::string> codes = Items(body->GetFilterBox(1));
    EXPECT_EQ(codes.size(), 251u);  // "All" and the 250 plain codes
    EXPECT_NE(std::find(codes.begin(), codes.end(), "ABC"), codes.end());
    EXPECT_EQ(Items(body->GetFilterBox(2)), (std::vector<std::string>{"All", "Buy", "Sell"}));

    struct Case {
        int box, index;
        long rows;
        const char* firstCode;
        const char* buyAmount;
    };
    const Case cases[] = {
        {0, 2, 1, "ABC-R", "0.00"},       // account 7654321
        {0, 0, 450, "XYZ", "10,000.00"},  // All again
        {2, 2, 1, "ABC-R", "0.00"},       // Sell
        {2, 1, 449, "XYZ", "10,000.00"},  // Buy
        {2, 0, 450, "XYZ", "10,000.00"},
    };
    for (const Case& c : cases) {
        Choose(body->GetFilterBox(c.box), c.index);
        EXPECT_EQ(grid->GetNumberRows(), c.rows) << c.box << "/" << c.index;
        EXPECT_EQ(FieldText(grid, 1, 0), c.firstCode) << c.box << "/" << c.index;
        EXPECT_EQ(Text(body->GetSumGrid(), grid->ColumnOfField(5), -3), c.buyAmount)
            << c.box << "/" << c.index;
    }
    // A choice of the code box by its plain code keeps the "-R" row.
    const int abc = static_cast<int>(std::find(codes.begin(), codes.end(), "ABC") - codes.begin());
    Choose(body->GetFilterBox(1), abc);
    EXPECT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(FieldText(grid, 1, 0), "ABC-R");
    // Another event code of a filter box changes nothing.
    body->GetFilterBox(1)->GetWnd()->SendMessage(pal::CB_SETCURSEL, 0, 0);
    body->SendMessage(zelcontrol::WM_ZELCTRL_EVENT, zelcontrol::MakeEventWParam(20025, 115), 0);
    EXPECT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(Requests(kDealSummarySubject), asked);

    // A click on a row publishes its code; a linked screen gets the row's global codes.
    Notify(kAccGridClick, 0, 1);
    ASSERT_EQ(frame.published.size(), 1u);
    EXPECT_EQ(frame.published[0].code, "ABC");
    EXPECT_EQ(frame.published[0].account, "7654321");
    EXPECT_EQ(frame.published[0].source, 3058);
    EXPECT_EQ(frame.published[0].flag, 1);
    Notify(kAccGridPopup, 43000 + 7001, 0);
    std::string value;
    for (const auto& [index, want] : std::vector<std::pair<int, std::string>>{
             {0, "ABC"}, {1, "7654321"}, {6, "0"}, {7, "0"}, {28, "1"}}) {
        vdd_GetIGlobal()->GetGlobalCode(index, value);
        EXPECT_EQ(value, want) << index;
    }

    // The field set edited: the grid posts, the body passes it on and is replaced while its
    // handler runs; the new body shows the held rows under the filters that still apply, and its
    // boxes show those filters (the side box too, as it does in the overnight and historical views).
    Choose(body->GetFilterBox(1), abc);
    Choose(body->GetFilterBox(2), 2);
    body->SendMessage(WM_ACCGRID_COLUMNS, 0, 0);
    CDealSummarySubWnd* fresh = deal->GetBody();
    ASSERT_NE(fresh, body);
    EXPECT_EQ(fresh->GetGrid()->GetNumberRows(), 1);
    EXPECT_EQ(FieldText(fresh->GetGrid(), 1, 0), "ABC-R");
    const auto shown = [&](int box) {
        std::string text;
        fresh->GetFilterBox(box)->GetLBText(
            static_cast<int>(fresh->GetFilterBox(box)->GetWnd()->SendMessage(pal::CB_GETCURSEL, 0, 0)), text);
        return text;
    };
    EXPECT_EQ(shown(1), "ABC");
    EXPECT_EQ(shown(2), "Sell");
    EXPECT_EQ(Text(fresh->GetSumGrid(), fresh->GetGrid()->ColumnOfField(5), -2), "5,000.00");
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));  // the old body goes
    EXPECT_EQ(deal->GetBody(), fresh);
}

TEST_F(DealRoad, AStaffLoginAsksOnlyForAPickedAccountWithItsEntryByte) {
    if (RanInRoot()) return;
    WriteDeals({});
    Connect();
    SignOnStaff();
    ASSERT_NE(Make(3056), nullptr);
    CDealSummaryWnd* deal = Deal();
    // No account: nothing asked; Refresh empties and still asks nothing.
    deal->GetBody()->SendMessage(pal::WM_COMMAND, 20046, 0);
    EXPECT_EQ(deal->GetBody()->GetGrid()->GetNumberRows(), 0);
    EXPECT_EQ(Text(deal->GetBody()->GetSumGrid(), deal->GetBody()->GetGrid()->ColumnOfField(8), -1), "0.00");
    deal->SetAccount("1234567");
    ASSERT_TRUE(Rows(450)) << (host->Read(), host->Out());
    EXPECT_EQ(Requests(kDealSummarySubject), 1);
    const std::string rq = Received(kDealSummarySubject, 1);
    EXPECT_EQ(rq.substr(0, 7), "staff01");
    EXPECT_EQ(zcc_test::BE32(rq, 45), 3);
    EXPECT_EQ(rq.substr(49, 10), std::string("1234567\0\0\0", 10));
    EXPECT_EQ(rq[59], 'K');
}

TEST_F(DealRoad, TheBodyLaysItsBoxesOverTheColumnsAndScrollsAWideGrid) {
    if (RanInRoot()) return;
    WriteDeals({});
    Connect();
    SignOnCustomer();
    ASSERT_NE(Make(3056), nullptr);
    CDealSummaryWnd* deal = Deal();
    ASSERT_TRUE(Rows(450));
    CDealSummarySubWnd* body = deal->GetBody();
    CAccGrid* grid = body->GetGrid();
    int x = 0;
    for (int f = 0; f < 3; ++f) {
        pal::RECT rc;
        body->GetFilterBox(f)->GetWnd()->GetWindowRect(&rc);
        body->ScreenToClient(&rc);
        const int w = grid->GetColWidth(grid->ColumnOfField(f));
        EXPECT_EQ(rc.left, f == 0 ? 0 : x - 1) << f;
        EXPECT_EQ(rc.right, x + w) << f;
        x += w;
    }
    // The boxes take the content font and the buttons the bold one, when the body is made and
    // when the cell applies its fonts again.
    for (const bool applied : {false, true}) {
        if (applied) deal->ApplyFonts();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(WindowFont(body->GetFilterBox(i)->GetWnd()), zelGetFont(4)) << i << applied;
            EXPECT_EQ(WindowFont(body->GetButton(i)->GetWnd()), zelGetFont(3)) << i << applied;
        }
    }
    EXPECT_EQ(body->GetStyle() & pal::WS_HSCROLL, 0u);
    // Narrower than the grid less 120: a horizontal bar over the grid's full width.
    cell->MoveWindow(0, 0, 400, 520);
    EXPECT_NE(body->GetStyle() & pal::WS_HSCROLL, 0u);
    pal::SCROLLINFO si;
    body->GetScrollInfo(pal::SB_HORZ, &si, pal::SIF_ALL);
    EXPECT_EQ(si.nMax, grid->GetTotalBaseWidth());
    body->SendMessage(pal::WM_HSCROLL, 1 /* SB_LINERIGHT */, 0);
    EXPECT_EQ(body->GetScrollPosition(), 1 + (si.nMax - static_cast<int>(si.nPage)) / 20);
}

// A view closed while its deal request is out (a cell that GetCell made for its caller) leaves no
// wait level on its tab screen: the reply that would have ended it no longer comes.
TEST_F(DealRoad, AViewClosedWithItsRequestOutEndsItsWait) {
    if (RanInRoot()) return;
    WriteDeals({});
    Connect();
    SignOnCustomer();
    ASSERT_NE(Make(3056), nullptr);  // the factory's notice sends the first request
    ASSERT_EQ(tbc_GetWaitCursorState(tab->m_hWnd), pal::TRUE);
    tab->UnlinkCell(cell, 0);
    cell->DestroyWindow();
    delete cell;
    cell = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return tbc_GetWaitCursorState(tab->m_hWnd) == pal::FALSE; }, zcc_test::kLong))
        << "the tab screen still shows the wait cursor";
}

// An account that sends no request (the panel's List All Account, or the container's code 2 with
// "0" and then code 3) replaces the request still out: the view forgets it, so that its late reply
// is not read as the list, and its wait on the tab screen ends at once.
TEST_F(DealRoad, AnAccountThatSendsNothingReplacesTheRequestOut) {
    if (RanInRoot()) return;
    WriteDeals({});
    Connect();
    SignOnStaff();
    ASSERT_NE(Make(3056), nullptr);
    CDealSummaryWnd* deal = Deal();
    struct Case {
        const char* what;
        std::function<void()> refuse;
    };
    const Case cases[] = {
        {"the panel's List All Account", [&] { deal->SetAccount(""); }},
        {"the container's code 2 with 0, then code 3",
         [&] {
             CodeEditItem zero;
             zero.account = "0";
             deal->OnCellNotify(&zero, 2);
             deal->OnCellNotify(nullptr, 3);
         }},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host->Command(std::string("hold ") + kDealSummarySubject);
        deal->SetAccount("1234567");
        ++sent;
        ASSERT_TRUE(host->WaitForCount({"RQ ", std::string("subject=") + kDealSummarySubject + " "}, sent,
                                       zcc_test::kLong))
            << host->Out();
        ASSERT_GE(deal->GetRequestId(), 10);
        ASSERT_EQ(tbc_GetWaitCursorState(tab->m_hWnd), pal::TRUE);
        c.refuse();
        EXPECT_EQ(deal->GetRequestId(), 0);
        EXPECT_EQ(tbc_GetWaitCursorState(tab->m_hWnd), pal::FALSE);
        host->Command(std::string("release ") + kDealSummarySubject);
    }
}

}  // namespace
