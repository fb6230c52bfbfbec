// The historical orders cell (3058) over the real road: made by the tab container's factory,
// asking "jxvds.order.history.inq" for the pickers' date range page by page, its order groups
// opened and closed by marker, double click and heading, filters hiding whole groups, export,
// linked screens and host errors.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "orders/historder.h"
#include "orders_dealhist_road.h"
#include "pal/controls/combobox.h"
#include "pwctl/pwctl.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/combobox.h"
#include "zelcontrol/datepicker.h"
#include "zelcontrol/labelex.h"
#include "zelutil/syspath.h"

namespace {

using namespace dealhist_test;

struct Rec {
    std::int32_t date, quantity, price, matchedQuantity, matchedPrice;
    std::string account, symbol;
    char side, suffix, condition;
};

Rec Order(const std::string& account, const std::string& symbol, char side, char suffix, char condition) {
    return {20100315, 1000, 12345, 0, 0, account, symbol, side, suffix, condition};
}
Rec Fill(std::int32_t quantity, std::int32_t price) {
    return {0, 0, 0, quantity, price, "", "", ' ', ' ', ' '};
}

// A reply of the records, announcing `count` of them (the records when negative), cut into
// parts of at most 60,000 bytes.
std::string HistPage(const std::vector<Rec>& recs, const std::int32_t (&keys)[3], int count = -1) {
    Layout l(kHistReplyHeader + kHistRecordSize * recs.size());
    l.I32(0, keys[0]).I32(4, keys[1]).I32(8, keys[2]);
    l.I32(26, count < 0 ? static_cast<std::int32_t>(recs.size()) : count);
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const Rec& r = recs[i];
        const std::size_t at = kHistReplyHeader + kHistRecordSize * i;
        l.I32(at, r.date).Text(at + 4, r.account).Text(at + 14, r.symbol).Byte(at + 34, r.side);
        l.I32(at + 35, r.quantity)
            .I32(at + 39, r.price)
            .I32(at + 43, r.matchedQuantity)
            .I32(at + 47, r.matchedPrice);
        l.Byte(at + 51, r.suffix).Byte(at + 52, r.condition);
    }
    return l.Bytes();
}

// Groups: PTT (two fills), ABC-R (one fill), AOT (none).
std::vector<Rec> ThreeGroups() {
    return {Order("1234567", "PTT", 'B', ' ', ' '), Fill(500, 12300), Fill(500, 12345),
            Order("7654321", "ABC", 'S', '2', 'M'), Fill(100, 500),   Order("1234567", "AOT", 'B', ' ', ' ')};
}

constexpr std::int32_t kNextKeys[3] = {11, 22, 33};

class HistRoad : public OrderViewRoad {
protected:
    // First pages (keys 99999999) get `first` in turn; next pages (key 11) get `next`.
    void WriteHistory(const std::vector<std::string>& first, const std::vector<std::string>& next = {},
                      bool firstContinues = false) {
        std::string text;
        auto add = [&](const char* condition, const std::string& data, bool continues) {
            text += std::string("reply ") + condition + "\n";
            for (std::size_t at = 0; at < data.size(); at += 60000)
                text += "hexdata " + zcc_test::Hex(data.substr(at, 60000)) + "\n";
            if (continues) text += "continues\n";
        };
        for (const std::string& page : first)
            add("88 05f5e0ff", page, firstContinues);
        for (const std::string& page : next)
            add("88 0000000b", page, false);
        qbtest::WriteFile(fixtures + "/rq/" + kHistOrderSubject, text);
    }
    CHistOrderWnd* Hist() { return dynamic_cast<CHistOrderWnd*>(cell); }
    bool Records(std::size_t n) {
        return PumpUntil([&] { return Hist()->GetRecords().size() == n && Hist()->GetPendingRequest() == 0; },
                         zcc_test::kLong);
    }
    // Row heights of the grid: 'o' an order row shown, 'e' an execution row shown, '.' hidden.
    std::string Shown() {
        std::string out;
        CAccGrid* grid = Hist()->GetGrid();
        for (long r = 0; r < grid->GetNumberRows(); ++r)
            out += grid->GetRowHeight(r) == 0                                    ? '.'
                   : Hist()->GetRecords()[static_cast<std::size_t>(r)].IsOrder() ? 'o'
                                                                                 : 'e';
        return out;
    }
    std::string Markers() {
        std::string out;
        for (long r = 0; r < Hist()->GetGrid()->GetNumberRows(); ++r) {
            const std::string m = FieldText(Hist()->GetGrid(), 0, r);
            out += m.empty() ? ' ' : m[0];
        }
        return out;
    }
};

TEST_F(HistRoad, ACustomersFirstPageGroupsOrdersThatOpenCloseAndPage) {
    if (RanInRoot()) return;
    // Ten records announced, six came.
    WriteHistory({HistPage(ThreeGroups(), kNextKeys, 10)},
                 {HistPage({Order("1234567", "KBANK", 'B', ' ', ' '), Fill(10, 100)}, kNextKeys)}, true);
    Connect();
    SignOnCustomer();
    ASSERT_NE(Make(3058), nullptr);
    CHistOrderWnd* hist = Hist();
    ASSERT_NE(hist, nullptr);
    ASSERT_TRUE(Records(6)) << (host->Read(), host->Out());
    CAccGrid* grid = hist->GetGrid();

    // The pickers' range, the customer's empty account, the first keys.
    const HistDateRange range = DefaultHistDates(static_cast<std::time_t>(zelGetServerTime()));
    const std::string rq = Received(kHistOrderSubject, 1);
    ASSERT_EQ(rq.size(), 150u);
    EXPECT_EQ(rq.substr(0, 6), "cust01");
    const std::pair<std::size_t, std::int32_t> ints[] = {{45, 1},
                                                         {49, std::atoi(range.from.c_str())},
                                                         {53, std::atoi(range.to.c_str())},
                                                         {88, 99999999},
                                                         {92, 999999999},
                                                         {96, 0},
                                                         {100, 1000}};
    for (const auto& [at, v] : ints)
        EXPECT_EQ(zcc_test::BE32(rq, at), v) << at;
    EXPECT_EQ(rq.substr(57, 31), std::string(31, '\0'));
    EXPECT_NE(RqLine(kHistOrderSubject, 1).find(" flags=0 "), std::string::npos)
        << RqLine(kHistOrderSubject, 1);

    // Rows: every group collapsed.
    ASSERT_EQ(grid->GetNumberRows(), 6);
    EXPECT_EQ(Shown(), "o..o.o");
    EXPECT_EQ(Markers(), "+  + +");
    const std::vector<std::string> order{"15/03/2010", "1234567", "PTT",  "Buy",
                                         "123.45",     "1,000",   "0.00", "0"};
    for (int f = 1; f <= 8; ++f)
        EXPECT_EQ(FieldText(grid, f, 0), order[static_cast<std::size_t>(f - 1)]) << f;
    EXPECT_EQ(FieldText(grid, 3, 3), "ABC-R");
    EXPECT_EQ(FieldText(grid, 4, 3), "Sell");
    EXPECT_EQ(FieldText(grid, 5, 3), "MP");
    EXPECT_EQ(FieldText(grid, 2, 1), "");
    EXPECT_EQ(FieldText(grid, 7, 1), "123.00");
    EXPECT_EQ(FieldText(grid, 8, 1), "500");

    // "+" opens one group and publishes its order; a double click closes it; the heading
    // opens and closes them all.
    Notify(kAccGridClick, 0, grid->ColumnOfField(0));
    EXPECT_EQ(Shown(), "oeeo.o");
    EXPECT_EQ(Markers(), "-  + +");
    ASSERT_EQ(frame.published.size(), 1u);
    EXPECT_EQ(frame.published[0].code, "PTT");
    EXPECT_EQ(frame.published[0].account, "1234567");
    EXPECT_EQ(frame.published[0].source, 3058);
    EXPECT_EQ(frame.published[0].flag, 0);
    Notify(kAccGridClick, 1, grid->ColumnOfField(3));  // an execution row publishes nothing
    EXPECT_EQ(frame.published.size(), 1u);
    Notify(kAccGridDblClick, 0, grid->ColumnOfField(3));
    EXPECT_EQ(Shown(), "o..o.o");
    grid->QuickSetText(grid->ColumnOfField(0), -1, "+");
    Notify(kAccGridHeading, 0, grid->ColumnOfField(0));
    EXPECT_EQ(Shown(), "oeeoeo");
    EXPECT_EQ(Markers(), "-  - -");
    EXPECT_EQ(Text(grid, grid->ColumnOfField(0), -1), "-");
    Notify(kAccGridHeading, 0, grid->ColumnOfField(0));
    EXPECT_EQ(Shown(), "o..o.o");

    // Filters hide whole groups and ask nothing.
    CHistOrderSubWnd* content = hist->GetContent();
    EXPECT_EQ(Items(content->filter[0]), (std::vector<std::string>{"All", "1234567", "7654321"}));
    EXPECT_EQ(Items(content->filter[1]), (std::vector<std::string>{"All", "ABC", "AOT", "PTT"}));
    Notify(kAccGridClick, 0, grid->ColumnOfField(0));
    Choose(content->filter[2], 2);  // Sell
    EXPECT_EQ(Shown(), "...o..");
    Choose(content->filter[1], 1);  // ABC, by its plain symbol
    EXPECT_EQ(Shown(), "...o..");
    Choose(content->filter[2], 1);  // Buy: nothing left
    EXPECT_EQ(Shown(), "......");
    Choose(content->filter[1], 0);
    Choose(content->filter[2], 0);
    EXPECT_EQ(Shown(), "o..o.o");
    EXPECT_EQ(Requests(kHistOrderSubject), 1);

    // Export: no marker column, a heading row and every row, collapsed ones too.
    TableExport table;
    zodori::SetIDataExport(&table);
    Notify(kAccGridPopup, kPopupExportExcel, 0);
    EXPECT_EQ(table.runs, 1);
    EXPECT_EQ(table.columns, 8);
    EXPECT_EQ(table.rows, 7);
    EXPECT_EQ(table.Cell(0, 0), "Date");
    EXPECT_EQ(table.Cell(6, 2), "123.00");  // the first fill, hidden in the grid
    // Saved as a workbook: the sides keep their colours, the other texts the workbook's, none white.
    const std::string book = Saved(kPopupSaveExcel);
    EXPECT_NE(book.find("Date"), std::string::npos);
    EXPECT_NE(book.find(WorkbookFont(zelGetColor2(50, 0))), std::string::npos);
    EXPECT_EQ(book.find(WorkbookFont(pal::RGB(255, 255, 255))), std::string::npos);

    // A linked screen for the ABC-R order row.
    Notify(kAccGridPopup, 43000 + 7001, 3);
    std::string value;
    for (const auto& [index, want] : std::vector<std::pair<int, std::string>>{
             {0, "ABC"}, {1, "7654321"}, {6, "0"}, {7, "0"}, {28, "1"}}) {
        vdd_GetIGlobal()->GetGlobalCode(index, value);
        EXPECT_EQ(value, want) << index;
    }
    Notify(kAccGridPopup, 0, 3);  // the menu closed without a choice
    EXPECT_EQ(table.runs, 1);
    vdd_GetIGlobal()->ClearGlobalCode();
    Notify(kAccGridPopup, 43000, 3);  // no screen number: nothing opens, no code is set
    vdd_GetIGlobal()->GetGlobalCode(0, value);
    EXPECT_EQ(value, "");

    // The bottom: the next page with the reply's keys; its records follow, all collapsed.
    Notify(kAccGridClick, 0, grid->ColumnOfField(0));
    ASSERT_TRUE(hist->HasNext());
    Notify(kAccGridBottom, 0, 0);
    ASSERT_TRUE(Records(8)) << (host->Read(), host->Out());
    const std::string next = Received(kHistOrderSubject, 2);
    EXPECT_EQ(zcc_test::BE32(next, 88), 11);
    EXPECT_EQ(zcc_test::BE32(next, 92), 22);
    EXPECT_EQ(zcc_test::BE32(next, 96), 33);
    EXPECT_NE(RqLine(kHistOrderSubject, 2).find(" flags=80 "), std::string::npos)
        << RqLine(kHistOrderSubject, 2);
    EXPECT_EQ(Shown(), "o..o.oo.");
    EXPECT_EQ(FieldText(grid, 3, 6), "KBANK");
    // No more data: the bottom asks nothing.
    EXPECT_FALSE(hist->HasNext());
    Notify(kAccGridBottom, 0, 0);
    EXPECT_EQ(Hist()->GetPendingRequest(), 0);
    EXPECT_EQ(Requests(kHistOrderSubject), 2);
}

TEST_F(HistRoad, AStaffLoginAsksOncePickedAndAgainForEachDateChosenOrTyped) {
    if (RanInRoot()) return;
    WriteHistory({HistPage(ThreeGroups(), kNextKeys)});
    Connect();
    SignOnStaff();
    ASSERT_NE(Make(3058), nullptr);
    CHistOrderWnd* hist = Hist();
    EXPECT_EQ(hist->GetPendingRequest(), 0);
    hist->SetAccount(std::string(40, '1').c_str());  // longer than its field: cut at 31
    ASSERT_TRUE(PumpUntil([&] { return Requests(kHistOrderSubject) == 1; }, zcc_test::kLong));
    EXPECT_EQ(Received(kHistOrderSubject, 1).substr(57, 31), std::string(31, '1'));
    ASSERT_TRUE(Records(6));

    CHistOrderSubWnd* content = hist->GetContent();
    struct Pick {
        zelcontrol::IDatePicker* picker;
        const char* date;
        int event;
        std::size_t at;  // where the date goes in the request
    };
    const Pick picks[] = {{content->fromPicker, "20100303", 116, 49},
                          {content->toPicker, "20100331", 101, 53},
                          {content->fromPicker, "20091215", 100, 49}};
    int n = 1;
    for (const Pick& p : picks) {
        p.picker->SetDateText(p.date);
        pal::CWnd* wnd = p.picker->GetWnd();
        content->SendMessage(zelcontrol::WM_ZELCTRL_EVENT,
                             zelcontrol::MakeEventWParam(wnd->GetDlgCtrlID(), p.event),
                             static_cast<pal::LPARAM>(wnd->m_hWnd));
        ++n;
        ASSERT_TRUE(PumpUntil([&] { return Requests(kHistOrderSubject) == n; }, zcc_test::kLong)) << p.date;
        EXPECT_EQ(zcc_test::BE32(Received(kHistOrderSubject, n), static_cast<std::size_t>(p.at)),
                  std::atoi(p.date));
        ASSERT_TRUE(Records(6));
    }
    // Another event of a picker asks nothing.
    content->SendMessage(zelcontrol::WM_ZELCTRL_EVENT, zelcontrol::MakeEventWParam(20038, 115), 0);
    EXPECT_EQ(Requests(kHistOrderSubject), n);
    // The container's account "0" is no account: shown again, the staff login asks nothing.
    CodeEditItem item;
    item.account = "0";
    cell->OnCellNotify(&item, 2);
    cell->OnCellNotify(nullptr, 3);
    EXPECT_EQ(hist->GetAccount(), "");
    EXPECT_EQ(hist->GetPendingRequest(), 0);
    EXPECT_EQ(Requests(kHistOrderSubject), n);
}

TEST_F(HistRoad, AFilterTheNewListNoLongerOffersFallsBackToAllAndErrorsShowTheHostsText) {
    if (RanInRoot()) return;
    std::vector<Rec> withoutB = ThreeGroups();
    withoutB.erase(withoutB.begin() + 3, withoutB.begin() + 5);
    std::string text = "reply\nhexdata " + zcc_test::Hex(HistPage(ThreeGroups(), kNextKeys)) +
                       "\ncontinues\nreply\nhexdata " + zcc_test::Hex(HistPage(withoutB, kNextKeys)) +
                       "\nreply\nerror 90002 history closed\n";
    qbtest::WriteFile(fixtures + "/rq/" + kHistOrderSubject, text);
    Connect();
    SignOnCustomer();
    ASSERT_NE(Make(3058), nullptr);
    CHistOrderWnd* hist = Hist();
    ASSERT_TRUE(Records(6));
    Choose(hist->GetContent()->filter[0], 2);  // 7654321
    EXPECT_EQ(Shown(), "...o..");
    // Refresh: a fresh paging (the earlier page's more-data flag no longer holds); the new list
    // has no 7654321, so the filter is "All" again, as shown.
    ASSERT_TRUE(hist->HasNext());
    hist->GetContent()->SendMessage(pal::WM_COMMAND, 20048, 0);
    EXPECT_FALSE(hist->HasNext());
    ASSERT_TRUE(Records(4));
    EXPECT_EQ(hist->m_accountFilter, "All");
    EXPECT_EQ(Items(hist->GetContent()->filter[0]), (std::vector<std::string>{"All", "1234567"}));
    EXPECT_EQ(Shown(), "o..o");
    // The field set edited: a new content window and grid, refilled and collapsed, with the
    // filters that apply shown in its drop-downs.
    Choose(hist->GetContent()->filter[1], 1);  // AOT
    Choose(hist->GetContent()->filter[2], 1);  // Buy
    CHistOrderSubWnd* old = hist->GetContent();
    old->SendMessage(WM_ACCGRID_COLUMNS, 0, 0);
    ASSERT_NE(hist->GetContent(), old);
    EXPECT_EQ(Shown(), "...o");
    EXPECT_EQ(Items(hist->GetContent()->filter[1]), (std::vector<std::string>{"All", "AOT", "PTT"}));
    EXPECT_EQ(hist->GetContent()->filter[1]->GetWnd()->SendMessage(pal::CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(hist->GetContent()->filter[2]->GetWnd()->SendMessage(pal::CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(hist->m_sideFilter, "Buy");
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));  // the old window goes
    // A refusal: the host's text; the records stay.
    cell->SendMessage(pal::WM_COMMAND, 20071, 0);  // the unplaced More button's command
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, zcc_test::kLong));
    EXPECT_NE(boxes[0].find("history closed"), std::string::npos) << boxes[0];
    EXPECT_EQ(hist->GetRecords().size(), 4u);
}

TEST_F(HistRoad, TheToolRowSitsOverTheGridColumnsAndAWideGridScrolls) {
    if (RanInRoot()) return;
    WriteHistory({HistPage(ThreeGroups(), kNextKeys)});
    Connect();
    SignOnCustomer();
    ASSERT_NE(Make(3058), nullptr);
    CHistOrderWnd* hist = Hist();
    ASSERT_TRUE(Records(6));
    CHistOrderSubWnd* content = hist->GetContent();
    CAccGrid* grid = hist->GetGrid();
    int x = grid->GetLeadingColumnsWidth(grid->ColumnOfField(2));
    for (int i = 0; i < 3; ++i) {
        pal::RECT rc;
        content->filter[i]->GetWnd()->GetWindowRect(&rc);
        content->ScreenToClient(&rc);
        const int w = grid->GetColWidth(grid->ColumnOfField(2 + i));
        EXPECT_EQ(rc.left, i == 0 ? x : x - 1) << i;
        EXPECT_EQ(rc.right, x + w) << i;
        x += w;
    }
    // From right to left: export, Field, Refresh, the To picker, "To", the From picker, "From Date".
    auto left = [&](pal::CWnd* wnd) {
        pal::RECT rc;
        wnd->GetWindowRect(&rc);
        content->ScreenToClient(&rc);
        return rc.left;
    };
    const std::vector<int> lefts{left(content->exportButton->GetWnd()), left(content->field->GetWnd()),
                                 left(content->refresh->GetWnd()),      left(content->toPicker->GetWnd()),
                                 left(content->toLabel->GetWnd()),      left(content->fromPicker->GetWnd()),
                                 left(content->fromLabel->GetWnd())};
    for (std::size_t i = 1; i < lefts.size(); ++i)
        EXPECT_LT(lefts[i], lefts[i - 1]) << i;
    // The drop-downs take the content font, the labels and buttons the bold one, when the content
    // is made and when the view applies its fonts again (a picker takes the content font itself).
    for (const bool applied : {false, true}) {
        if (applied) hist->ApplyFonts();
        for (pal::CWnd* wnd :
             {content->filter[0]->GetWnd(), content->filter[1]->GetWnd(), content->filter[2]->GetWnd()})
            EXPECT_EQ(WindowFont(wnd), zelGetFont(4)) << wnd->GetDlgCtrlID() << applied;
        for (pal::CWnd* wnd :
             {content->filterLabel->GetWnd(), content->fromLabel->GetWnd(), content->toLabel->GetWnd(),
              content->refresh->GetWnd(), content->more->GetWnd(), content->field->GetWnd(),
              content->exportButton->GetWnd()})
            EXPECT_EQ(WindowFont(wnd), zelGetFont(3))
                << wnd->GetDlgCtrlID() << wnd->GetWindowText() << applied;
    }

    EXPECT_EQ(content->GetStyle() & pal::WS_HSCROLL, 0u);
    cell->MoveWindow(0, 0, 400, 520);
    EXPECT_NE(content->GetStyle() & pal::WS_HSCROLL, 0u);
    pal::SCROLLINFO si;
    content->GetScrollInfo(pal::SB_HORZ, &si, pal::SIF_ALL);
    EXPECT_EQ(si.nMax, grid->GetTotalBaseWidth());
    content->SendMessage(pal::WM_HSCROLL, 3 /* SB_PAGERIGHT */, 0);
    EXPECT_EQ(content->GetScrollPosition(), 1 + (si.nMax - static_cast<int>(si.nPage)) / 10);
}

// An account the view may not ask for (a staff login's empty account) replaces the list while
// the earlier account's list is on its way: the list stays empty when that older reply comes.
TEST_F(HistRoad, AnOlderListDoesNotFillTheGridAfterARefusedAccount) {
    if (RanInRoot()) return;
    WriteHistory({HistPage(ThreeGroups(), kNextKeys), HistPage(ThreeGroups(), kNextKeys)});
    Connect();
    SignOnStaff();
    ASSERT_NE(Make(3058), nullptr);
    CHistOrderWnd* hist = Hist();
    struct Case {
        const char* name;
        std::function<void()> refuse;
    };
    const Case cases[] = {
        {"the panel's List All Account", [&] { hist->SetAccount(""); }},
        {"the container's code 2 with 0, then code 3",
         [&] {
             CodeEditItem zero;
             zero.account = "0";
             cell->OnCellNotify(&zero, 2);
             cell->OnCellNotify(nullptr, 3);
         }},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hist->SetAccount("1234567");
        ++sent;
        ASSERT_GE(hist->GetPendingRequest(), 10);
        c.refuse();  // before the reply is read: no message is pumped in between
        EXPECT_EQ(hist->GetAccount(), "");
        EXPECT_TRUE(hist->GetRecords().empty());
        ASSERT_TRUE(PumpUntil([&] { return Requests(kHistOrderSubject) == sent; }, zcc_test::kLong));
        // The older reply is read (its wait level ends with it).
        ASSERT_TRUE(PumpUntil([&] { return pwctl::CQBWaitCursor::GetWaitCursorCount(tab->m_hWnd) == 0; },
                              zcc_test::kLong));
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_TRUE(hist->GetRecords().empty()) << "records of 1234567 under an empty account";
        EXPECT_EQ(hist->GetGrid()->GetNumberRows(), 0);
    }
}

// A fresh first page whose list still offers the chosen account keeps that filter: the filters
// change only through the drop-downs.
TEST_F(HistRoad, AFirstPageKeepsAFilterTheNewListStillOffers) {
    if (RanInRoot()) return;
    WriteHistory({HistPage(ThreeGroups(), kNextKeys)});
    Connect();
    SignOnCustomer();
    ASSERT_NE(Make(3058), nullptr);
    CHistOrderWnd* hist = Hist();
    ASSERT_TRUE(Records(6)) << (host->Read(), host->Out());
    struct Case {
        const char* name;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"Refresh of the tool row", [&] { hist->GetContent()->SendMessage(pal::WM_COMMAND, 20048, 0); }},
        {"the view's own command 20048", [&] { cell->SendMessage(pal::WM_COMMAND, 20048, 0); }},
        {"the container's code 6", [&] { hist->OnCellNotify(nullptr, 6); }},
        {"a date chosen in the From picker", [&] { hist->OnControlEvent(20038, 116); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(hist->GetContent()->filter[0], 2);  // 7654321
        ASSERT_EQ(hist->m_accountFilter, "7654321");
        ASSERT_EQ(Shown(), "...o..");
        c.ask();
        ASSERT_TRUE(Records(6)) << (host->Read(), host->Out());
        EXPECT_EQ(hist->m_accountFilter, "7654321");
        EXPECT_EQ(hist->GetContent()->filter[0]->GetWnd()->SendMessage(pal::CB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(Shown(), "...o..");
    }
}

}  // namespace
