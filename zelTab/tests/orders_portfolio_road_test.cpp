// The portfolio view over the real road: zelCoreCom's portfolio object asks hostsim for the
// holdings page by page and for a price snapshot, then follows the price and fill publications
// hostsim sends; the view shows, filters, sorts, totals and exports the rows.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "extendwnd.h"
#include "orders/accsumgrid.h"
#include "orders/matched.h"
#include "orders/orderstatus.h"
#include "orders/portfolio.h"
#include "orders_status_fixture.h"
#include "pal/controls/combobox.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "pwctl/pwctl.h"
#include "tabwnd.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/portfolio.h"
#include "zelcontrol/combobox.h"
#include "zodori.h"

namespace {

using namespace ordertest;
using zcc_test::PumpUntil;

constexpr char kInquiry[] = "jxvds.portfolio.info.inq";
constexpr char kSnapshot[] = "jxiis.inter";

struct PortfolioHolding {
    std::string account, code, type, trustee;
    std::int64_t held, cost;                       // cost in hundredths
    char kind = ' ';                               // 'B' in the rows of a credit account
    char credit = ' ';                             // its credit code
    std::int64_t creditQty = 0, creditAmount = 0;  // the amount in hundredths
};

std::string PortfolioFloat(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Layout l(4);
    l.I32(0, static_cast<std::int32_t>(bits));
    return l.Bytes();
}

// A page of the holdings inquiry.
zcc_test::HostReply HoldingPage(const std::vector<PortfolioHolding>& rows, bool more) {
    Layout p(30 + 130 * rows.size());
    p.Text(0, "NEXTKEY").Byte(10, 'N').I32(11, static_cast<std::int32_t>(rows.size()));
    p.I32(26, static_cast<std::int32_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PortfolioHolding& h = rows[i];
        Layout r(130, ' ');
        r.Text(0, h.account).Text(10, h.code).Text(30, h.type).Text(32, h.trustee);
        r.I64(34, h.held).I64(42, h.held).I64(50, h.held).I64(58, 100).I64(66, h.cost).I64(74, 5000);
        r.Byte(82, h.credit).I64(83, 0).I64(91, h.creditQty).I64(99, h.creditAmount).Byte(107, h.kind);
        p.Put(30 + 130 * i, r);
    }
    return {p.Bytes(), more};
}

// The price snapshot of the request items 0x88031D: code, sign, change, last price, two more
// prices, preferred price, 13 bytes, base price.
std::string Snapshot(const std::vector<std::tuple<std::string, float, float>>& prices) {
    Layout rp(4435 + 55 * prices.size());
    rp.I64(0, 0x88031D).Byte(8, '1').Byte(10, static_cast<char>(prices.size()));
    for (std::size_t i = 0; i < prices.size(); ++i) {
        const auto& [code, last, base] = prices[i];
        const std::size_t at = 4435 + 55 * i;
        rp.Text(at, code)
            .Byte(at + 21, '2')
            .Text(at + 26, PortfolioFloat(last))
            .Text(at + 51, PortfolioFloat(base));
    }
    return rp.Bytes();
}

// The texts of a set of fields in a row, joined with '/'.
std::string PortfolioRow(const CPortfolioWnd& view, long row, const std::vector<int>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i == 0 ? "" : "/") + std::string(view.GetGrid()->QuickGetText(fields[i], row));
    return out;
}
std::vector<std::string> PortfolioRows(const CPortfolioWnd& view, const std::vector<int>& fields) {
    std::vector<std::string> out;
    for (long r = 0; r < view.GetGrid()->GetNumberRows(); ++r)
        out.push_back(PortfolioRow(view, r, fields));
    return out;
}
std::string PortfolioTotal(const CPortfolioWnd& view, int field) {
    return view.GetTotals()->QuickGetText(view.GetGrid()->ColumnOfField(field), -1);
}

// The tab screen, noting the rows shown each time a reply ends the wait cursor.
struct PortfolioWaitHost : viewtest::RecordingHost {
    CPortfolioWnd* view = nullptr;
    std::vector<long> rowsAtEnd;
    int begun = 0;
    void BeginWaitCursor(int, int) override { ++begun; }
    void EndWaitCursor() override {
        rowsAtEnd.push_back(view != nullptr && view->GetGrid() != nullptr ? view->GetGrid()->GetNumberRows()
                                                                          : -1);
    }
};

class PortfolioRoad : public OrderRoadTest {
protected:
    // A customer whose second account is a credit account (kind byte 'B').
    void SignOnWithCreditAccount() {
        std::string record = wexe2e::SignOnRecord(1, "cust01", "C0012345", "Hong", {"1234567", "7654321"});
        record[390 + 150 + 7] = 'B';
        userType = 1;
        SignOn(record);
    }
    // A staff sign-on with one holding of 1234567 at the host; the boxes of the account strip,
    // which looks a staff member's account up with a host that knows nothing, are answered.
    void StaffWithOneHolding() {
        WriteReplies(kInquiry, {HoldingPage({{"1234567", "PTT", "01", "  ", 10, 100000}}, false)});
        WriteReplies(kSnapshot, {{Snapshot({{"PTT", 110.0f, 100.0f}})}});
        Connect();
        SignOnStaff();
        pal::SetMessageBoxHook(
            [](pal::HWND, std::string_view, std::string_view, pal::UINT) { return pal::IDOK; });
    }
    bool Publish(const std::string& subject, const std::string& data, const std::function<bool()>& done) {
        PublishNotice(subject, data);
        return PumpUntil(done, zcc_test::kLong);
    }

    zctest::TestWindow parent{nullptr, pal::RECT{0, 0, 1020, 520}};
    PortfolioWaitHost screen;
};

TEST_F(PortfolioRoad, HoldingsPricesFillsSortsFiltersTotalsAndExport) {
    WriteReplies(
        kInquiry,
        {HoldingPage({{"1234567", "PTT", "01", "  ", 10, 100000}, {"7654321", "PTT", "02", "  ", 20, 200000}},
                     true),
         HoldingPage({{"1234567", "AOT", "01", "2 ", 5, 30000},
                      {"1234567", "SCC", "  ", "  ", 1, 1000, 'B', 'C', 40, 12345}},
                     false)});
    WriteReplies(kSnapshot,
                 {{Snapshot({{"PTT", 110.0f, 100.0f}, {"AOT", 0.0f, 50.0f}, {"SCC", 0.0f, 0.0f}})}});
    Connect();
    SignOnWithCreditAccount();
    paltest::RecorderTarget helper{"Helper", "helper"};
    ASSERT_GE(WexSbExt(helper.hwnd(), "stcr.*.*.PTT", 3, 0), 10);

    CPortfolioWnd view;
    screen.view = &view;
    view.SetTrWnd(&screen);
    ASSERT_TRUE(view.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 1000, 500}, &parent, 3052));
    CodeEditItem all;
    view.OnCellNotify(&all, 3);
    EXPECT_EQ(view.GetRequestParams(), "SCREEN_ID=4004;ACC=;ACCFLAG=;BIND_TYPE=4004;REQUEST_ITEM=8913693");
    ASSERT_TRUE(PumpUntil([&] { return view.GetResult() != nullptr && view.GetGrid()->GetNumberRows() == 4; },
                          zcc_test::kLong))
        << (host->Read(), host->Out());
    // The first reply, an intermediate one (the next page follows, then the prices), ends the wait
    // the view holds, with nothing shown; the request object's further requests hold none, so
    // their replies end none.
    EXPECT_EQ(screen.begun, 1);
    EXPECT_EQ(screen.rowsAtEnd, (std::vector<long>{0}));
    EXPECT_NE(RqLine(kInquiry, 1).find(" screen=04004 "), std::string::npos) << RqLine(kInquiry, 1);
    EXPECT_EQ(zcc_test::BE64(Received(kSnapshot, 1), 0), 8913693);

    // The rows, by field: 1 account, 2 symbol, 3 type, 8 shown price, 11 profit, 12 rate, 14 credit code.
    EXPECT_EQ(PortfolioRows(view, {1, 2, 3, 5, 8, 9, 10, 11}),
              (std::vector<std::string>{"1234567/PTT/01/10/110.00/1,000.00/1,100.00/100.00",
                                        "7654321/PTT/02/20/110.00/2,000.00/2,200.00/200.00",
                                        "1234567/AOT-R/01/5/50.00/300.00/250.00/-50.00",
                                        "1234567/SCC//1/0.00/10.00/0.00/0.00"}));
    // The cash layout has no credit columns: the credit fields of a credit row go nowhere.
    EXPECT_EQ(PortfolioRow(view, 3, {0, 12, 13, 14}), "3/0.00/50.00/");
    EXPECT_EQ(view.GetSubWnd()->GetGridKind(), 0);  // all accounts: the cash layout
    EXPECT_EQ(PortfolioTotal(view, 2), "4");
    EXPECT_EQ(PortfolioTotal(view, 9), "3,310.00");
    EXPECT_EQ(PortfolioTotal(view, 10), "3,550.00");
    EXPECT_EQ(PortfolioTotal(view, 11), "240.00");

    // The combo boxes stand over the columns of fields 1, 2 and 3.
    const auto left = [&](zelcontrol::IComboBoxEx* c) {
        pal::RECT r;
        c->GetWnd()->GetWindowRect(&r);
        view.GetSubWnd()->ScreenToClient(&r);
        return std::pair<int, int>{r.left, r.right - r.left};
    };
    const CAccGrid& grid = *view.GetGrid();
    const int x1 = 1 + grid.GetLeadingColumnsWidth(1), w1 = grid.GetColWidth(1);
    EXPECT_EQ(left(view.GetSubWnd()->GetAccountCombo()), (std::pair<int, int>{x1, w1}));
    EXPECT_EQ(left(view.GetSubWnd()->GetSymbolCombo()),
              (std::pair<int, int>{x1 + w1 - 1, grid.GetColWidth(2) + 1}));

    // A price publication rewrites the rows of its symbol and the totals only.
    ASSERT_TRUE(Subscribed("kibtpof.C0012345.*"));
    Layout stcr(188);
    stcr.Text(0, "PTT").Text(47, PortfolioFloat(120.0f)).Byte(75, '2').Text(76, PortfolioFloat(10.0f));
    ASSERT_TRUE(
        Publish("stcr.*.*.PTT", stcr.Bytes(), [&] { return PortfolioRow(view, 1, {8}) == "120.00"; }));
    EXPECT_EQ(PortfolioRows(view, {2, 8, 10}),
              (std::vector<std::string>{"PTT/120.00/1,200.00", "PTT/120.00/2,400.00", "AOT-R/50.00/250.00",
                                        "SCC/0.00/0.00"}));
    EXPECT_EQ(PortfolioTotal(view, 10), "3,850.00");

    // A fill of a new holding appends a row and extends the filter lists.
    Layout fill(200, ' ');
    fill.Text(69, "1234567").Text(80, "KBANK").Text(100, "01").Text(102, "  ").I64(104, 3).I64(112, 3);
    fill.I64(120, 3).I64(128, 0).I64(136, 30000).I64(144, 0).I64(153, 0).I64(161, 0).I64(169, 0);
    ASSERT_TRUE(Publish("kibtpof.C0012345.1234567", fill.Bytes(),
                        [&] { return view.GetGrid()->GetNumberRows() == 5; }));
    EXPECT_EQ(PortfolioRow(view, 4, {0, 1, 2, 9}), "4/1234567/KBANK/300.00");
    EXPECT_EQ(view.GetSymbolSet(), (std::set<std::string>{"AOT", "KBANK", "PTT", "SCC"}));
    EXPECT_EQ(view.GetSubWnd()->GetSymbolCombo()->GetWnd()->SendMessage(pal::CB_GETCOUNT), 5);
    EXPECT_EQ(PortfolioTotal(view, 2), "5");

    // Sorting by a click on the type code's heading (column 3): descending at the first click,
    // then ascending and descending in turn: equal keys keep their order ascending and come
    // reversed descending.
    ClickHeading(*view.GetGrid(), 3);
    EXPECT_EQ(view.GetSortField(), 3);
    EXPECT_EQ(view.GetSortDirection(), 0);
    struct Sort {
        int direction;
        std::vector<std::string> rows;
    };
    for (const Sort& s :
         {Sort{1, {"1234567/SCC", "1234567/KBANK", "1234567/AOT-R", "1234567/PTT", "7654321/PTT"}},
          Sort{0, {"7654321/PTT", "1234567/PTT", "1234567/AOT-R", "1234567/KBANK", "1234567/SCC"}}}) {
        ClickHeading(*view.GetGrid(), 3);
        EXPECT_EQ(view.GetSortField(), 3);
        EXPECT_EQ(view.GetSortDirection(), s.direction);
        EXPECT_EQ(PortfolioRows(view, {1, 2}), s.rows) << s.direction;
        EXPECT_EQ(PortfolioRows(view, {0}), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    }
    // A publication after the sort changes the rows of its symbol where they now stand.
    stcr.Text(47, PortfolioFloat(130.0f));
    ASSERT_TRUE(
        Publish("stcr.*.*.PTT", stcr.Bytes(), [&] { return PortfolioRow(view, 0, {8}) == "130.00"; }));
    EXPECT_EQ(
        PortfolioRows(view, {2, 8}),
        (std::vector<std::string>{"PTT/130.00", "PTT/130.00", "AOT-R/50.00", "KBANK/0.00", "SCC/0.00"}));

    // The type filter: the empty type stands above "All".
    zelcontrol::IComboBoxEx* types = view.GetSubWnd()->GetTypeCombo();
    std::vector<std::string> items;
    for (int i = 0; i < 4; ++i) {
        std::string t;
        types->GetLBText(i, t);
        items.push_back(t);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"", "All", "01", "02"}));
    types->GetWnd()->SendMessage(pal::CB_SETCURSEL, 3);
    view.GetSubWnd()->SendMessage(kOrderControlEvent, (116u << 16) | kPortfolioTypeComboId, 0);
    EXPECT_EQ(view.GetTypeFilter(), "02");
    std::vector<int> heights;
    for (long r = 0; r < 5; ++r)
        heights.push_back(view.GetGrid()->GetRowHeight(r) > 0 ? 1 : 0);
    EXPECT_EQ(heights, (std::vector<int>{1, 0, 0, 0, 0}));
    EXPECT_EQ(PortfolioTotal(view, 2), "1");
    EXPECT_EQ(PortfolioTotal(view, 9), "2,000.00");
    EXPECT_EQ(PortfolioTotal(view, 12), "30.00");  // (2,600 - 2,000) / 2,000

    // The export holds the hidden rows and the totals.
    KeptExport kept;
    IDataExport* before = zodori::SetIDataExport(&kept);
    view.RunExport(kExportSaveText);
    zodori::SetIDataExport(before);
    EXPECT_EQ(kept.done, "text");
    EXPECT_EQ(kept.columns, 13);  // from the column of field 1, one fewer than the grid's 14
    EXPECT_EQ(kept.rows, 7);
    const auto cell = [&](int c, int r) { return kept.cells[std::pair<int, int>(c, r)]; };
    EXPECT_EQ(cell(1, 0), "F2");
    EXPECT_EQ(cell(1, 5), "SCC");  // a hidden row
    EXPECT_EQ(cell(1, 6), "1");    // the totals' count
    EXPECT_EQ(cell(0, 6), "Total");
    // A cell with no text colour of its own takes the exporter's default, not "no colour" (which
    // the workbook would write as white).
    for (const auto& [at, colour] : kept.colours)
        EXPECT_NE(colour, static_cast<int>(UG_NOCOLOR)) << at.first << "," << at.second;

    // A popup command that names no screen opens nothing.
    vdd_GetIGlobal()->SetGlobalCode(0, "KEPT");
    view.SendMessage(WM_ACCGRID_NOTIFY, kAccGridPopup, static_cast<pal::LPARAM>(43000 << 16));
    std::string code;
    vdd_GetIGlobal()->GetGlobalCode(0, code);
    EXPECT_EQ(code, "KEPT");
    paltest::SaveScreenshot(paltest::Grab(view), "zeltab_orders_portfolio");

    // A credit account takes the credit layout; all accounts the cash layout.
    view.SetAccount("7654321");
    EXPECT_EQ(view.GetSubWnd()->GetGridKind(), 1);
    EXPECT_EQ(view.GetTotals()->GetViewKind(), 1);
    EXPECT_EQ(view.GetRequestParams(),
              "SCREEN_ID=4004;ACC=7654321;ACCFLAG=;BIND_TYPE=4004;REQUEST_ITEM=8913693");
    ASSERT_FALSE(screen.codes.empty());
    EXPECT_EQ(screen.codes.back().account, "7654321");
    ASSERT_TRUE(PumpUntil([&] { return view.GetGrid()->GetNumberRows() == 2; }, zcc_test::kLong));
    // A changed column layout makes the row again, with the account's layout, and fills it.
    const pal::HWND row = view.GetSubWnd()->m_hWnd;
    view.GetSubWnd()->PostMessage(WM_ACCGRID_COLUMNS, 0, 0);  // as the grid posts it
    ASSERT_TRUE(PumpUntil([&] { return view.GetSubWnd()->m_hWnd != row; }, zcc_test::kLong));
    EXPECT_EQ(view.GetSubWnd()->GetGridKind(), 1);
    // The credit layout shows the account in column 2 and the symbol in column 1.
    EXPECT_EQ(PortfolioRows(view, {1}), (std::vector<std::string>{"AOT-R", "SCC"}));
    EXPECT_EQ(PortfolioRow(view, 1, {14, 15, 16}), "C/40/123.45");
    EXPECT_EQ(PortfolioRow(view, 0, {14, 15, 16}), "//");
    // Its export starts at the account's column and ends at the grid's last.
    kept.cells.clear();
    before = zodori::SetIDataExport(&kept);
    view.RunExport(kExportPrint);
    zodori::SetIDataExport(before);
    EXPECT_EQ(kept.done, "print");
    EXPECT_EQ(kept.columns, 15);
    EXPECT_EQ(kept.Cell(0, 0), "F1");
    EXPECT_EQ(kept.Cell(14, 0), "F16");
    view.SetAccount("1234567");
    EXPECT_EQ(view.GetSubWnd()->GetGridKind(), 0);
    view.DestroyWindow();
}

TEST_F(PortfolioRoad, StaffNameAnAccountBeforeAnythingIsAsked) {
    StaffWithOneHolding();
    CPortfolioWnd view;
    view.SetTrWnd(&screen);
    ASSERT_TRUE(view.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 1000, 500}, &parent, 3052));
    CodeEditItem item;
    view.OnCellNotify(&item, 3);
    item.account = "0";  // a host's account "0": all accounts
    view.OnCellNotify(&item, 2);
    EXPECT_EQ(view.GetAccount(), "");
    item.account = "12345";  // too short
    view.OnCellNotify(&item, 2);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(Requests(kInquiry), 0);
    EXPECT_EQ(view.GetRequestParams(), "");
    item.account = "1234567";
    view.OnCellNotify(&item, 2);
    ASSERT_TRUE(PumpUntil([&] { return view.GetGrid()->GetNumberRows() == 1; }, zcc_test::kLong))
        << (host->Read(), host->Out());
    EXPECT_EQ(Received(kInquiry, 1).substr(49, 7), "1234567");
    // Staff follow the fills of every account.
    EXPECT_TRUE(Subscribed("kibtpof.staff01.*"));
    view.DestroyWindow();
}

// An account refused while the holdings of the last one are on their way (1234567, then at once
// "12345", too short): the request out is dropped and its wait ends, so that its late reply fills
// nothing under the refused account and asks for no prices, and no fills are followed.
TEST_F(PortfolioRoad, ARefusedAccountDropsTheRequestStillOut) {
    StaffWithOneHolding();
    CPortfolioWnd view;
    screen.view = &view;
    view.SetTrWnd(&screen);
    ASSERT_TRUE(view.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 1000, 500}, &parent, 3052));
    host->Command(std::string("hold ") + kInquiry);
    view.SetAccount("1234567");
    ASSERT_TRUE(host->WaitForCount({"RQ ", std::string("subject=") + kInquiry + " "}, 1, zcc_test::kLong))
        << host->Out();
    EXPECT_EQ(screen.begun, 1);
    view.SetAccount("12345");
    EXPECT_EQ(screen.rowsAtEnd.size(), 1u) << "the dropped request's wait still holds";
    host->Command(std::string("release ") + kInquiry);
    ASSERT_TRUE(host->WaitForCount({"RP ", std::string("subject=") + kInquiry + " "}, 1, zcc_test::kLong))
        << host->Out();
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(view.GetGrid()->GetNumberRows(), 0) << PortfolioRow(view, 0, {1, 2});
    EXPECT_EQ(view.GetResult(), nullptr);
    EXPECT_EQ(Requests(kSnapshot), 0);
    EXPECT_EQ(host->Count({"SB conn", "subject=kibtpof."}), 0) << host->Out();
    EXPECT_EQ(screen.begun, 1);
    EXPECT_EQ(screen.rowsAtEnd.size(), 1u);
    view.DestroyWindow();
}

// The view closed, and the failure notice, while the request is out: each ends the wait it holds,
// once.
TEST_F(PortfolioRoad, TheViewClosingOrTheFailureNoticeEndsTheWaitOfTheRequestOut) {
    StaffWithOneHolding();
    host->Command(std::string("hold ") + kInquiry);
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "failure notice");
        screen.begun = 0;
        screen.rowsAtEnd.clear();
        CPortfolioWnd view;
        view.SetTrWnd(&screen);
        ASSERT_TRUE(view.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 1000, 500}, &parent, 3052));
        view.SetAccount("1234567");
        ASSERT_GE(view.GetRequestObject()->GetRequestId(), 10);
        EXPECT_EQ(screen.begun, 1);
        if (close) {
            view.DestroyWindow();
        } else {
            view.SendMessage(0x7E9, 0, 0);
            EXPECT_EQ(view.GetRequestObject()->GetRequestId(), 0);
            view.SendMessage(0x7E9, 0, 0);  // a second notice is for no request of the view's
        }
        EXPECT_EQ(screen.rowsAtEnd.size(), 1u);
        if (!close) view.DestroyWindow();
        EXPECT_EQ(screen.rowsAtEnd.size(), 1u);
    }
}

TEST_F(PortfolioRoad, TheRowScrollsSidewaysWhenTheGridIsWider) {
    Connect();
    SignOnWithCreditAccount();
    CPortfolioWnd view;
    view.SetTrWnd(&screen);
    ASSERT_TRUE(view.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 1000, 500}, &parent, 3052));
    // The cash grid is 14 columns of 60: 840 wide. A scroll bar below 840 - 120.
    struct Width {
        int view;
        bool scrolls;
    };
    for (const Width& w : {Width{1000, false}, Width{721, false}, Width{720, true}, Width{500, true}}) {
        view.MoveWindow(0, 0, w.view, 500, pal::TRUE);
        view.RecalcLayout();
        EXPECT_EQ((view.GetSubWnd()->GetStyle() & pal::WS_HSCROLL) != 0, w.scrolls) << w.view;
    }
    // At 500 the row is laid out as wide as the grid, and scrolls by steps of the range.
    pal::RECT grid;
    view.GetGrid()->GetWindowRect(&grid);
    EXPECT_EQ(grid.right - grid.left, 838);
    pal::SCROLLINFO si;
    si.fMask = pal::SIF_ALL;
    view.GetSubWnd()->GetScrollInfo(pal::SB_HORZ, &si);
    const int range = si.nMax - static_cast<int>(si.nPage);
    ASSERT_GT(range, 20);
    struct Step {
        pal::UINT code;
        int pos;  // thumb position
        int expected;
    };
    for (const Step& s :
         {Step{pal::SB_LINELEFT, 0, 1}, Step{pal::SB_PAGERIGHT, 0, 1 + range / 10},
          Step{pal::SB_LINERIGHT, 0, 1 + range / 10 + range / 20}, Step{pal::SB_THUMBTRACK, 100000, range},
          Step{pal::SB_LINERIGHT, 0, range}, Step{pal::SB_THUMBPOSITION, 0, 1}}) {
        view.GetSubWnd()->SendMessage(pal::WM_HSCROLL,
                                      (static_cast<pal::WPARAM>(s.pos & 0xFFFF) << 16) | s.code, 0);
        EXPECT_EQ(view.GetSubWnd()->GetScrollPos(pal::SB_HORZ), s.expected) << s.code;
    }
    view.DestroyWindow();
}

}  // namespace

namespace {

// Rows of the portfolio result as the request object adds them, without a road.
void AddRow(zelCoreCom::PORTFOLIO_RESULT& result, const std::string& code, const std::string& type,
            bool atTop = false) {
    auto p = std::make_unique<zelCoreCom::PORTFOLIO_POSITION>();
    p->account = "1234567";
    p->code = code;
    p->kindA = type;
    p->key = p->account + code;
    result.AddPosition(p.release(), atTop);
}

std::vector<std::string> Codes(const zelCoreCom::PORTFOLIO_RESULT& result) {
    std::vector<std::string> out;
    for (const auto* p : result.positions)
        out.push_back(p->code);
    return out;
}

// Two holdings of one symbol that differ only in their type code share a row key: the lookup
// names the first of them, as the reply left them and after a sort.
TEST(PortfolioSort, TheRowKeyNamesTheFirstRowOfTheKey) {
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted by symbol" : "as the reply left them");
        zelCoreCom::PORTFOLIO_RESULT result;
        AddRow(result, "PTT", "");
        AddRow(result, "PTT", "01");
        if (sorted) SortPortfolioRows(result, PortfolioSortKeyOfField(2), 1);
        ASSERT_EQ(result.positions[0]->kindA, "");
        EXPECT_EQ(result.FindByKey("1234567PTT"), 0);
    }
}

// Field 0 sorts by the reply order, which other sorts leave alone: after a sort by symbol it
// brings the reply order back (a row a fill added first), or its reverse.
TEST(PortfolioSort, SortingByFieldZeroBringsBackTheReplyOrder) {
    struct Case {
        const char* name;
        bool filled;  // a fill publication added NEW at the top after the reply
        int direction;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"ascending", false, 1, {"SCB", "AOT", "KBANK"}},
        {"descending", false, 0, {"KBANK", "AOT", "SCB"}},
        {"a row added by a fill", true, 1, {"NEW", "SCB", "AOT", "KBANK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zelCoreCom::PORTFOLIO_RESULT result;
        for (const char* code : {"SCB", "AOT", "KBANK"})
            AddRow(result, code, "");
        SortPortfolioRows(result, PortfolioSortKeyOfField(2), 1);
        if (c.filled) AddRow(result, "NEW", "", true);
        SortPortfolioRows(result, PortfolioSortKeyOfField(2), 0);
        ASSERT_EQ(Codes(result).front(), "SCB");
        SortPortfolioRows(result, PortfolioSortKeyOfField(0), c.direction);
        EXPECT_EQ(Codes(result), c.expected);
        // The lookups follow the new places.
        for (std::size_t i = 0; i < result.positions.size(); ++i)
            EXPECT_EQ(result.FindByKey("1234567" + c.expected[i]), static_cast<int>(i));
    }
}

}  // namespace

namespace {

// The cells come from the factory (3052 to 3054) and the container (3059 too).
TEST(OrderCells, TheFactoryAndTheContainerMakeTheViews) {
    PlaceOrderFieldSets();
    paltest::GuiApp();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 900, 500});
    IZelTab* tab = Get_Instance_ZelTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->Create(5, 0, 0, 900, 500, parent.hwnd(), 7000, 1110));
    // The caller owns what the factory makes, and unlinks it before deleting it.
    const auto made = [&](int id) {
        std::unique_ptr<ICellCommon> cell(tab->GetCell(id, &parent, nullptr));
        const bool right = id == 3052   ? dynamic_cast<CPortfolioWnd*>(cell.get()) != nullptr
                           : id == 3053 ? dynamic_cast<COrderStatusWnd*>(cell.get()) != nullptr
                           : id == 3054 ? dynamic_cast<CMatchedWnd*>(cell.get()) != nullptr
                                        : cell == nullptr;
        if (cell) tab->UnlinkCell(cell.get(), 0);
        return right;
    };
    for (int id : {3052, 3053, 3054, 3059})
        EXPECT_TRUE(made(id)) << id;
    tab->ShowCell(3059, pal::TRUE);
    auto* screen = static_cast<CTabWnd*>(tab);
    EXPECT_NE(dynamic_cast<CPortfolioWnd*>(screen->GetContainer()->GetCellOf(3059)), nullptr);
    tab->Destroy();
}

}  // namespace
