// The market-data cells over the real road: a tab screen in this process, WexMain32 and
// QBWexServer, and hostsim answering "jxiis.stk.curr" and "jxiis.stk.cntg.rlim" with records
// the reply builder writes, and publishing "stcr.", "ixcr." and "stat." on command.

#include <QCoreApplication>

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "cellclasses.h"
#include "extendwnd.h"
#include "market/basicdata.h"
#include "market/contrast.h"
#include "market/infownd.h"
#include "market/iteminfo.h"
#include "market/records.h"
#include "market/stdtable.h"
#include "market/tradebar.h"
#include "market/tradebargrid.h"
#include "pwctl/pwctl.h"
#include "road.h"
#include "rolbase/rolbase.h"
#include "rolutility/vdpanels.h"
#include "tabwnd.h"
#include "zeldrawing/color.h"

using namespace zcc_test;

namespace {

Layout& F32(Layout& l, std::size_t at, float v) {
    return l.I32(at, std::bit_cast<std::int32_t>(v));
}

// A current-price reply.
struct Curr {
    float last = 0, change = 0, rate = 0, base = 0, open = 0, open2 = 0, high = 0, low = 0;
    float ceiling = 0, floor = 0, prev_close = 0, pair_a = 0, pair_b = 0, projected = 0;
    char sign = '2';
    std::int64_t volume = 0, projected_volume = 0, buy_volume = 0, sell_volume = 0;
    double value = 0, ref_value = 0, buy_value = 0, sell_value = 0, pe = 0, pbv = 0, yield = 0, cap = 0;
    float high52 = 0, low52 = 0, week = 0, month = 0, month3 = 0;

    std::string Bytes() const {
        Layout l(1872);
        l.Text(22, "Sample Co");
        F32(l, 642, prev_close), F32(l, 646, ceiling), F32(l, 650, floor), F32(l, 654, base);
        F32(l, 666, open), F32(l, 670, open2), F32(l, 674, high), F32(l, 678, low), F32(l, 682, projected);
        l.I64(686, projected_volume);
        F32(l, 710, last), F32(l, 714, change), F32(l, 718, rate);
        l.Byte(722, sign);
        l.I64(731, volume).Double(739, value);
        l.I64(771, buy_volume).Double(779, buy_value).I64(795, sell_volume).Double(803, sell_value);
        l.Double(1019, pe).Double(1027, pbv).Double(1051, yield);
        F32(l, 1079, pair_b), F32(l, 1083, pair_a), F32(l, 1111, high52);
        l.Double(1736, cap);
        F32(l, 1753, week), F32(l, 1757, month), F32(l, 1761, month3), F32(l, 1765, low52);
        l.Double(1783, ref_value);
        return l.Bytes();
    }
};

struct Trade {
    float price;
    std::int64_t volume;
    char side;
};

// A trade-by-price reply; `count` the row count it claims (the rows written when negative).
std::string TradeReply(const std::vector<Trade>& rows, int count = -1, std::size_t size = 582 + 141 * 200,
                       std::int32_t time = 93005, float ref = 10.5f, char market = 'A') {
    Layout l(size);
    l.Text(0, "12345");
    l.I32(29, count < 0 ? static_cast<std::int32_t>(rows.size()) : count);
    l.I32(65, time);
    F32(l, 69, ref);
    l.I64(73, 600).I64(81, 300).I64(89, 100);  // symbol
    l.Byte(109, market);
    l.I64(110, 5000).I64(118, 4000).I64(126, 1000);  // market
    l.I64(146, 700).I64(154, 200).I64(162, 100);     // sector
    l.Text(186, "Banking");
    l.Text(454, "  BANK  ");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Layout row(141);
        F32(row, 0, rows[i].price);
        row.I64(4, rows[i].volume);
        row.Byte(12, rows[i].side);
        l.Put(582 + 141 * i, row);
    }
    return l.Bytes();
}

// A price publication "stcr.".
struct Stcr {
    float open = 0, high = 0, low = 0, last = 0, pair_b = 0, pair_a = 0, change = 0, average = 0;
    float open2 = 0, average_buy = 0, average_sell = 0;
    char sign = '2', side = '2';
    std::int32_t time = 0;
    std::int64_t trade_volume = 0, volume = 0, buy = 0, sell = 0;
    double value = 0;
    std::string Bytes() const {
        Layout l(188);
        l.Text(0, "12345");
        l.I32(31, time);
        F32(l, 35, open), F32(l, 39, high), F32(l, 43, low), F32(l, 47, last), F32(l, 51, pair_b);
        F32(l, 55, pair_a);
        l.Byte(75, sign);
        F32(l, 76, change);
        l.I64(84, trade_volume).I64(92, volume).Double(108, value);
        l.Byte(116, side);
        l.I64(117, buy).I64(125, sell);
        F32(l, 133, average), F32(l, 154, open2), F32(l, 158, average_buy), F32(l, 162, average_sell);
        return l.Bytes();
    }
};

std::string Ixcr(const std::string& code, std::int64_t total, std::int64_t buy, std::int64_t sell) {
    Layout l(110);
    l.Text(0, code);
    l.I64(66, total).I64(90, buy).I64(98, sell);
    return l.Bytes();
}

// The frame of the tab screen: keeps the prices that cells hand to it as 9445.
class FrameWindow : public paltest::HostWindow {
public:
    FrameWindow() : paltest::HostWindow(900, 700) {}
    std::vector<float> prices;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_ZELTAB_GLOBALCODE && wParam == 1) {
            prices.push_back(reinterpret_cast<const CodeEditItem*>(lParam)->price);
            return 0;
        }
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
};

class MarketRoadTest : public RoadTest {
protected:
    void Open(int cell, const char* symbol) {
        tab = new CTabWnd();
        ASSERT_TRUE(tab->Create(5, 0, 0, 880, 680, frame.m_hWnd, 7000, kTabScreenDefaultWindowId));
        tab->SetCode(symbol);
        tab->ShowCell(cell, pal::FALSE);
        tab->GetContainer()->SelectTab(0, pal::TRUE);
        ASSERT_NE(tab->GetContainer()->GetCellOf(cell), nullptr)
            << tab->GetContainer()->GetTabIds().size() << " strip "
            << (tab->GetContainer()->GetStrip() != nullptr) << " index " << tab->GetTabIndex(1) << " classes "
            << CellClasses().count(cell);
    }
    // The current-price table of a symbol, connected, with its reply in and its price publication
    // subscribed.
    void OpenCurrentTable(const char* symbol, CStdTableWnd** table) {
        Connect();
        ASSERT_NO_FATAL_FAILURE(Open(3016, symbol));
        *table = dynamic_cast<CStdTableWnd*>(tab->GetContainer()->GetCellOf(3016));
        ASSERT_NE(*table, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return (*table)->GetSubscriptionId() != 0; }, kLong)) << host->Out();
        ASSERT_TRUE(Sb(std::string("stcr.*.*.") + symbol));
    }
    void Close() {
        if (tab != nullptr) tab->Destroy();
        tab = nullptr;
    }
    void TearDown() override {
        Close();
        RoadTest::TearDown();
    }
    void WritePb(const std::string& subject, const std::string& bytes) const {
        qbtest::WriteFile(fixtures + "/pb/" + subject, "hexdata " + Hex(bytes) + "\n");
    }
    // hostsim's reply fixture with one reply per code (offset 0 of the request).
    void WriteByCode(const std::string& subject,
                     const std::vector<std::pair<std::string, std::string>>& replies,
                     const std::string& errorCode = "") const {
        std::string text;
        for (const auto& [code, data] : replies)
            text += "reply 0 " + Hex(code) + "\nhexdata " + Hex(data) + "\n";
        if (!errorCode.empty()) text += "reply 0 " + Hex(errorCode) + "\nerror 90001 no data\n";
        qbtest::WriteFile(fixtures + "/rq/" + subject, text);
    }
    bool Sb(const std::string& subject) { return host->WaitFor("subject=" + subject + " ", kLong); }
    // Adds the order book (AUTO) to the screen and shows it: it asks for the data block of the
    // screen's symbol, which the tab screen then hands to the cells that ask.
    void ShowOrderBook() {
        tab->ShowCell(3020, pal::FALSE);
        tab->GetContainer()->SelectTab(static_cast<int>(tab->GetContainer()->GetTabIds().size()) - 1,
                                       pal::TRUE);
    }
    bool HasBlock() const {
        std::vector<char> block(kCellBlockSize, 0);
        return tab->QueryEnabled(block.data(), kBasicBlockCell) != pal::FALSE;
    }

    FrameWindow frame;
    CTabWnd* tab = nullptr;
};

TEST_F(MarketRoadTest, CurrentTableFillsFollowsItsPublicationAndEndsItsSubscription) {
    Curr a;
    a.last = 1234.5f, a.sign = '2', a.change = 12.5f, a.rate = 1.02f, a.base = 1222.0f, a.open = 1230.0f,
    a.high = 1240.0f;
    a.low = 1200.0f, a.ceiling = 1500.0f, a.floor = 900.0f, a.prev_close = 1222.0f, a.pair_a = 1580.0f;
    a.pair_b = 860.0f, a.volume = 99999999, a.value = 2500000.0, a.ref_value = 2000000.0;
    Curr zero;  // base price 0, nothing traded
    zero.last = 0, zero.open = 50.0f, zero.volume = 100000000;
    WriteByCode("jxiis.stk.curr", {{"12345", a.Bytes()}, {"ZERO", zero.Bytes()}});
    CStdTableWnd* table = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenCurrentTable("12345", &table));
    EXPECT_EQ(tbc_GetWaitCursorState(table->m_hWnd), pal::FALSE);

    struct Text {
        int row, col;
        std::string text;
    };
    const Text filled[] = {
        {0, 1, "1,234.50"},    {0, 2, " +12.50"}, {0, 3, "+1.02%"},           {1, 1, "2,500.00K"},
        {1, 2, "(2,000.00K)"}, {1, 3, "25.00%"},  {2, 1, "1,230.00(+0.65%)"}, {4, 1, "1,200.00(-1.80%)"},
        {2, 3, "1,500.00"},    {3, 3, "900.00"},  {4, 3, "99,999,999"},       {5, 1, "1,222.00"},
        {0, 0, "  Last"},
    };
    for (const Text& t : filled)
        EXPECT_EQ(table->CellText(t.row, t.col), t.text) << t.row << "," << t.col;

    // A publication repaints the cells it changes: last price, volume past 100M, value.
    Stcr p;
    p.last = 1240.0f, p.sign = '2', p.change = 18.0f, p.open = 1230.0f, p.high = 1240.0f, p.low = 1200.0f;
    p.volume = 100000000, p.value = 2500000.0, p.pair_a = 1580.0f, p.pair_b = 870.0f;
    WritePb("stcr.X.X.12345", p.Bytes());
    host->Command("publish stcr.X.X.12345");
    ASSERT_TRUE(PumpUntil([&] { return table->CellText(4, 3) == "100M"; }, kLong)) << host->Out();
    EXPECT_EQ(table->CellText(0, 1), "1,240.00");
    EXPECT_EQ(table->CellText(0, 3), "+1.47%");  // (1240 - 1222) * 100 / 1222, not the record's rate

    // A click on a price hands it to the frame; ceiling and floor hand the price pair A and B
    // (as the publication left them), not what they show; a label nothing.
    table->MoveWindow(0, 0, 600, 200);
    struct Click {
        int row, col;
        float price;  // 0: no hand-over expected
    };
    const Click clicks[] = {{0, 1, 1240.0f}, {3, 3, 870.0f}, {2, 3, 1580.0f}, {5, 1, 1222.0f}, {1, 0, 0}};
    for (const Click& c : clicks) {
        pal::RECT rc{};
        ASSERT_TRUE(table->GetTableCell(c.row, c.col, &rc));
        frame.prices.clear();
        paltest::Click(*table, pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
        if (c.price == 0) {
            EXPECT_TRUE(frame.prices.empty());
        } else {
            ASSERT_EQ(frame.prices.size(), 1u) << c.row << "," << c.col;
            EXPECT_FLOAT_EQ(frame.prices[0], c.price);
        }
    }
    // 600 pixels: the label column a sixth, three value columns of 166.
    struct Col {
        int col, left, right;
    };
    for (const Col& c : {Col{0, 0, 100}, Col{1, 100, 266}, Col{2, 266, 432}, Col{3, 432, 598}}) {
        pal::RECT rc{};
        table->GetTableCell(0, c.col, &rc);
        EXPECT_EQ(rc.left, c.left) << c.col;
        EXPECT_EQ(rc.right, c.right) << c.col;
    }
    paltest::SaveScreenshot(paltest::Grab(*tab), "market_current");
    // The texts of the last row share one line: the rate stands level with the last price.
    const QImage shown = paltest::Grab(*table);
    auto ink_top = [&](int col) {
        pal::RECT rc{};
        table->GetTableCell(0, col, &rc);
        for (int y = rc.top + 2; y < rc.bottom - 1; ++y)
            for (int x = rc.left + 2; x < rc.right - 2; ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (pal::RGB(static_cast<pal::BYTE>(c.red()), static_cast<pal::BYTE>(c.green()),
                             static_cast<pal::BYTE>(c.blue())) != zelGetColor2(8, 0))
                    return y - rc.top;
            }
        return -1;
    };
    ASSERT_GT(ink_top(1), 0);
    EXPECT_EQ(ink_top(3), ink_top(1));
    table->OnCellNotify(nullptr, 3020);
    for (const Col& c : {Col{0, 0, 150}, Col{1, 150, 300}, Col{2, 300, 450}, Col{3, 450, 598}}) {
        pal::RECT rc{};
        table->GetTableCell(0, c.col, &rc);
        EXPECT_EQ(rc.left, c.left) << c.col;
        EXPECT_EQ(rc.right, c.right) << c.col;
    }

    // Base price 0 and last price 0: empty rate, price and value cells, no rates.
    tab->SetCode("ZERO");
    ASSERT_TRUE(
        PumpUntil([&] { return table->GetRequestId() == 0 && table->CellText(4, 3) == "100M"; }, kLong));
    ASSERT_TRUE(Sb("stcr.*.*.ZERO"));
    const Text empty[] = {{0, 1, ""}, {0, 3, ""}, {1, 1, ""},
                          {1, 2, ""}, {1, 3, ""}, {2, 1, "50.00( 0.00%)"}};
    for (const Text& t : empty)
        EXPECT_EQ(table->CellText(t.row, t.col), t.text) << t.row << "," << t.col;
    EXPECT_EQ(tbc_GetWaitCursorState(table->m_hWnd), pal::FALSE);

    // Closing the screen cancels the subscription.
    Close();
    EXPECT_TRUE(host->WaitForCount({"SBC ", "subject=stcr.*.*.ZERO "}, 1, kLong)) << host->Out();
}

// A new symbol clears the table and drops the old symbol's subscription: when the new symbol's
// reply fails, the old symbol's prices do not come back into the table under the new one.
TEST_F(MarketRoadTest, CurrentTableShowsNoOldPricesWhenTheNewSymbolsReplyFails) {
    Curr a;
    a.last = 1234.5f, a.base = 1222.0f, a.prev_close = 1222.0f, a.volume = 500;
    WriteByCode("jxiis.stk.curr", {{"12345", a.Bytes()}}, "BAD");
    CStdTableWnd* table = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenCurrentTable("12345", &table));
    EXPECT_EQ(table->CellText(0, 1), "1,234.50");

    tab->SetCode("BAD");
    EXPECT_TRUE(host->WaitForCount({"SBC ", "subject=stcr.*.*.12345 "}, 1, kLong)) << host->Out();
    ASSERT_TRUE(PumpUntil([&] { return table->GetRequestId() == 0; }, kLong)) << host->Out();
    EXPECT_EQ(table->GetSubscriptionId(), 0);
    // The old symbol trades on: a window still subscribed to it gets the publication, the table
    // does not.
    paltest::RecorderTarget other{"Other", "other"};
    ASSERT_GE(WexSbExt(other.hwnd(), "stcr.*.*.12345", 1, 0), kFirstRequestId);
    Stcr p;
    p.last = 1240.0f, p.volume = 600;
    WritePb("stcr.X.X.12345", p.Bytes());
    // Published until the other window's subscription has reached the host and it hears one.
    ASSERT_TRUE(PumpUntil(
        [&] {
            host->Command("publish stcr.X.X.12345");
            return other.WaitFor(kTabWexPublish, 1, std::chrono::seconds(1));
        },
        kLong))
        << host->Out();
    QCoreApplication::processEvents();  // deliveries posted with the other window's
    for (int col : {1, 2, 3})
        EXPECT_EQ(table->CellText(0, col), col == 2 ? " " : "") << col;
    EXPECT_EQ(table->CellText(4, 3), "");
}

// The table's request holds the table's wait cursor until it ends: the request layer's failure
// notice (a reply with id 0) while it is out ends it, and so does the PC server's end, which
// fails every open request.
TEST_F(MarketRoadTest, CurrentTableEndsItsWaitOnTheFailureNoticeAndWhenTheServerEnds) {
    Curr a;
    a.last = 1234.5f, a.base = 1222.0f, a.volume = 500;
    WriteByCode("jxiis.stk.curr", {{"12345", a.Bytes()}, {"67890", a.Bytes()}});
    CStdTableWnd* table = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenCurrentTable("12345", &table));
    host->Command("hold jxiis.stk.curr");
    for (const char* code : {"67890", "12345"}) {
        SCOPED_TRACE(code);
        tab->SetCode(code);
        ASSERT_GE(table->GetRequestId(), kFirstRequestId);
        EXPECT_EQ(tbc_GetWaitCursorState(table->m_hWnd), pal::TRUE);
        if (std::string_view(code) == "67890") {
            table->SendMessage(kTabWexReply, 0, 0);
        } else {
            ASSERT_TRUE(host->WaitForCount({"RQ ", "subject=jxiis.stk.curr "}, 3, kLong)) << host->Out();
            pal::Process::Kill(serverPid);
            pal::Process::Wait(serverPid, 5000);
            // Well before the wait's own end after 32 seconds.
            EXPECT_TRUE(PumpUntil([&] { return table->GetRequestId() == 0; }, kLong));
        }
        EXPECT_EQ(table->GetRequestId(), 0);
        EXPECT_EQ(tbc_GetWaitCursorState(table->m_hWnd), pal::FALSE);
    }
}

// A table whose window goes while its request is out leaves no wait cursor counted on the window
// that is gone (nor on its frame), as the order book's cell does.
TEST_F(MarketRoadTest, CurrentTableThatGoesWithItsRequestOutLeavesNoWaitBehind) {
    Curr a;
    a.last = 1234.5f, a.base = 1222.0f, a.volume = 500;
    WriteByCode("jxiis.stk.curr", {{"12345", a.Bytes()}, {"67890", a.Bytes()}});
    CStdTableWnd* table = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenCurrentTable("12345", &table));
    host->Command("hold jxiis.stk.curr");
    tab->SetCode("67890");
    ASSERT_GE(table->GetRequestId(), kFirstRequestId);
    const pal::HWND wnd = table->m_hWnd;
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(wnd), 1);
    table->DestroyWindow();
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(wnd), 0);
}

TEST_F(MarketRoadTest, DetailsPanelChainsItsRequestsAndItsCellsFollowThePublications) {
    Curr c;
    c.last = 11.0f, c.base = 10.5f, c.prev_close = 10.5f, c.high = 11.0f, c.low = 10.0f, c.ceiling = 13.6f;
    c.floor = 7.4f, c.volume = 180, c.value = 1950.0, c.buy_volume = 100, c.buy_value = 1050.0;
    c.sell_volume = 0, c.sell_value = 550.0;  // a value without volume: no infinite average
    c.pe = 12.0, c.pbv = 0, c.yield = 0, c.cap = 250000000.0, c.projected = 10.8f, c.projected_volume = 40;
    WriteByCode("jxiis.stk.curr", {{"12345", c.Bytes()}});
    const std::vector<Trade> trades = {{10.5f, 100, '2'}, {11.0f, 50, '1'}, {10.5f, 30, 'x'}};
    WriteByCode("jxiis.stk.cntg.rlim", {{"12345", TradeReply(trades)}});
    WriteByCode(kVdBlockSubject, {{"12345", std::string(kBasicBlockSize, '\0')}});
    Connect();
    Open(3017, "12345");
    auto* panel = dynamic_cast<CInfoWnd*>(tab->GetContainer()->GetCellOf(3017));
    ASSERT_NE(panel, nullptr);
    CTradeBarGrid* grid = panel->GetGrid();
    CContrastWnd* contrast = panel->GetContrast();
    CItemInfoWnd* stats = panel->GetItemInfo();
    CTradeBarWnd* bar = panel->GetTradeBar();
    ASSERT_TRUE(grid && contrast && stats && bar);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return grid->GetNumberRows() == 2 && contrast->GetMarketSubscription() != 0 &&
                   stats->GetStatSubscription() != 0 && bar->GetSubscriptionId() != 0;
        },
        kLong))
        << host->Out();

    // The grid: highest price first, shares of the running total.
    const char* rows[2][6] = {{"11.00", "", "50", "", "50", "27.78"},
                              {"10.50", "100", "", "30", "130", "72.22"}};
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 6; ++col)
            EXPECT_STREQ(grid->QuickGetText(col, r), rows[r][col]) << r << "," << col;
    EXPECT_FLOAT_EQ(grid->GetReferencePrice(), 10.5f);
    // The contrast: the reply's rows and titles, then its three subscriptions.
    struct RowCase {
        int row;
        std::string title;
        double buy, sell;
    };
    for (const RowCase& rc :
         {RowCase{0, "12345", 0.6, 0.3}, RowCase{1, "Banking", 0.7, 0.2}, RowCase{2, "SET", 0.5, 0.4}}) {
        EXPECT_EQ(contrast->GetRow(rc.row).title, rc.title);
        EXPECT_DOUBLE_EQ(contrast->GetRow(rc.row).buy_share, rc.buy) << rc.row;
        EXPECT_DOUBLE_EQ(contrast->GetRow(rc.row).sell_share, rc.sell) << rc.row;
    }
    EXPECT_TRUE(Sb("ixcr.*.BANK"));
    EXPECT_TRUE(Sb("ixcr.*.SET"));
    EXPECT_TRUE(Sb("stat.*.*.12345"));
    // The statistics: averages without volume stay empty; P/E at the last price; yield 0.
    struct ItemCase {
        int item;
        std::string text;
    };
    for (const ItemCase& ic :
         {ItemCase{49, "11.00"}, ItemCase{51, "10.00"}, ItemCase{20, "10.83"}, ItemCase{26, "10.50"},
          ItemCase{32, ""}, ItemCase{18, "12.57"}, ItemCase{24, "N/A"}, ItemCase{30, "0.00"},
          ItemCase{36, "250M"}, ItemCase{16, "10.80"}, ItemCase{22, "40"}})
        EXPECT_EQ(stats->ItemText(ic.item), ic.text) << ic.item;
    // The trade bar: two bars, 11 first; the largest total 130 with the margin gives 150.
    ASSERT_EQ(bar->GetPrices().size(), 2u);
    EXPECT_FLOAT_EQ(bar->GetPrices()[0].price, 11.0f);
    EXPECT_EQ(bar->GetPrices()[1].total, 130u);
    EXPECT_EQ(bar->GetScaleMax(), 150u);
    EXPECT_EQ(bar->GetUpdateText(), "Last Update 09:30:05");
    paltest::SaveScreenshot(paltest::Grab(*tab), "market_details_grid");

    // Publications: the symbol's trade grows the bar and moves the contrast and the statistics;
    // the sector index moves its row; another index changes nothing.
    Stcr p;
    p.last = 11.5f, p.high = 11.5f, p.low = 10.0f, p.open = 0, p.time = 100102, p.trade_volume = 400,
    p.side = '2';
    p.volume = 580, p.buy = 500, p.sell = 50, p.value = 6550.0, p.average = 11.29f;
    WritePb("stcr.X.X.12345", p.Bytes());
    WritePb("ixcr.X.BANK", Ixcr("BANK", 1000, 600, 300));
    WritePb("ixcr.X.OTHER", Ixcr("OTHER", 9, 9, 0));
    host->Command("publish stcr.X.X.12345");
    host->Command("publish ixcr.X.OTHER");
    host->Command("publish ixcr.X.BANK");
    Layout stat(64);
    F32(stat, 27, 11.2f);
    stat.I64(36, 77);
    WritePb("stat.X.X.12345", stat.Bytes());
    host->Command("publish stat.X.X.12345");
    ASSERT_TRUE(PumpUntil(
        [&] {
            return bar->GetPrices().size() == 3 && contrast->GetRow(0).total == 580 &&
                   contrast->GetRow(1).total == 1000 && stats->ItemText(49) == "11.50" &&
                   stats->ItemText(22) == "77";
        },
        kLong))
        << host->Out();
    EXPECT_FLOAT_EQ(bar->GetPrices()[0].price, 11.5f);
    EXPECT_EQ(bar->GetScaleMax(), 470u);  // 400 raised it: 460 rounded up
    EXPECT_EQ(bar->GetUpdateText(), "Last Update 10:01:02");
    EXPECT_DOUBLE_EQ(contrast->GetRow(0).buy_share, 0.86);
    EXPECT_EQ(contrast->GetRow(2).total, 10000);
    EXPECT_EQ(grid->GetNumberRows(), 2);  // the panel does not subscribe
    EXPECT_EQ(stats->ItemText(16), "11.20");
    EXPECT_EQ(stats->ItemText(20), "11.29");  // the published average

    // A click on the low of "High/Low" hands it to the frame.
    pal::RECT low{};
    ASSERT_TRUE(stats->GetItem(51, &low));
    frame.prices.clear();
    paltest::Click(*stats, pal::POINT{(low.left + low.right) / 2, (low.top + low.bottom) / 2});
    ASSERT_EQ(frame.prices.size(), 1u);
    EXPECT_FLOAT_EQ(frame.prices[0], 10.0f);

    // The toggle swaps the grid and the bar, and back.
    ASSERT_TRUE(grid->IsWindowVisible());
    panel->SendMessage(pal::WM_COMMAND, 202, 0);
    EXPECT_EQ(panel->GetViewFlag(), 1);
    EXPECT_EQ(panel->GetToggleIcon(), 116);
    EXPECT_TRUE(bar->IsWindowVisible());
    EXPECT_FALSE(grid->IsWindowVisible());
    paltest::SaveScreenshot(paltest::Grab(*tab), "market_details_bar");
    panel->SendMessage(pal::WM_COMMAND, 202, 0);
    EXPECT_EQ(panel->GetToggleIcon(), 101);
    EXPECT_TRUE(grid->IsWindowVisible());

    // Command 3011 asks the tab screen's sink for the order book's block: without an order book
    // in the screen there is none (the answer is 0); once the order book has the symbol's block,
    // the command renews the subscriptions.
    EXPECT_FALSE(HasBlock());
    ShowOrderBook();
    ASSERT_TRUE(PumpUntil([&] { return HasBlock(); }, kLong)) << host->Out();
    const int subscriptions = host->Count({"SB ", "subject=ixcr.*.BANK"});
    contrast->OnCellCommand(3011);
    bar->OnCellCommand(3011);
    EXPECT_TRUE(host->WaitForCount({"SB ", "subject=ixcr.*.BANK"}, subscriptions + 1, kLong));
    EXPECT_EQ(contrast->GetRow(0).total, 580);

    for (pal::HWND w : {panel->m_hWnd, contrast->m_hWnd, stats->m_hWnd, bar->m_hWnd})
        EXPECT_EQ(tbc_GetWaitCursorState(w), pal::FALSE);
}

// A new symbol clears the details panel's cells and drops the old symbol's subscriptions: its first
// trade counts even at the total the old symbol last had, and when a new symbol's replies fail,
// the old symbol's trades and projections do not come back into the cells under the new one.
TEST_F(MarketRoadTest, DetailsCellsShowNothingOfTheOldSymbolAfterASymbolChange) {
    Curr c;
    c.last = 11.0f, c.high = 11.0f, c.low = 10.0f, c.prev_close = 10.5f, c.volume = 180;
    WriteByCode("jxiis.stk.curr", {{"12345", c.Bytes()}, {"67890", c.Bytes()}}, "BAD");
    const std::string trades = TradeReply({{10.5f, 100, '2'}, {11.0f, 50, '1'}});
    WriteByCode("jxiis.stk.cntg.rlim", {{"12345", trades}, {"67890", trades}}, "BAD");
    Connect();
    Open(3017, "12345");
    auto* panel = dynamic_cast<CInfoWnd*>(tab->GetContainer()->GetCellOf(3017));
    ASSERT_NE(panel, nullptr);
    CContrastWnd* contrast = panel->GetContrast();
    CItemInfoWnd* stats = panel->GetItemInfo();
    CTradeBarWnd* bar = panel->GetTradeBar();
    ASSERT_TRUE(contrast && stats && bar);
    auto subscriptions = [&] {
        return std::vector<int>{contrast->GetSymbolSubscription(), contrast->GetSectorSubscription(),
                                contrast->GetMarketSubscription(), stats->GetPriceSubscription(),
                                stats->GetStatSubscription(),      bar->GetSubscriptionId()};
    };
    // Every cell has had its reply and subscribed.
    auto subscribed_ids = [&] {
        const std::vector<int> ids = subscriptions();
        return std::count(ids.begin(), ids.end(), 0) == 0;
    };
    ASSERT_TRUE(PumpUntil(subscribed_ids, kLong) && Sb("stcr.*.*.12345")) << host->Out();

    // The symbol trades at a total of 580: every cell takes it.
    Stcr p;
    p.last = 11.5f, p.high = 11.5f, p.low = 10.0f, p.time = 100102, p.trade_volume = 400, p.side = '2';
    p.volume = 580, p.buy = 500, p.sell = 50;
    WritePb("stcr.X.X.12345", p.Bytes());
    host->Command("publish stcr.X.X.12345");
    ASSERT_TRUE(PumpUntil(
        [&] {
            return contrast->GetRow(0).total == 580 && stats->ItemText(49) == "11.50" &&
                   bar->GetPrices().size() == 3;
        },
        kLong))
        << host->Out();

    // The next symbol's first trade at that total still moves the contrast.
    tab->SetCode("67890");
    ASSERT_TRUE(PumpUntil(subscribed_ids, kLong) && Sb("stcr.*.*.67890")) << host->Out();
    ASSERT_EQ(contrast->GetRow(0).total, 1000);  // 600 + 300 + 100 of the reply
    WritePb("stcr.X.X.67890", p.Bytes());
    host->Command("publish stcr.X.X.67890");
    EXPECT_TRUE(PumpUntil([&] { return contrast->GetRow(0).buy == 500; }, kLong)) << host->Out();

    // A symbol whose replies fail: the cells are cleared and subscribe nothing.
    tab->SetCode("BAD");
    ASSERT_TRUE(PumpUntil(
        [&] {
            return contrast->GetRequestId() == 0 && stats->GetRequestId() == 0 && bar->GetRequestId() == 0;
        },
        kLong))
        << host->Out();
    EXPECT_EQ(subscriptions(), std::vector<int>(6, 0));
    // The old symbol trades on and its projection moves: windows still subscribed to it hear them,
    // the cells do not.
    Stcr later = p;
    later.volume = 640, later.buy = 540, later.high = 11.8f;
    WritePb("stcr.X.X.67890", later.Bytes());
    Layout stat(64);
    F32(stat, 27, 11.2f);
    stat.I64(36, 77);
    WritePb("stat.X.X.67890", stat.Bytes());
    std::deque<paltest::RecorderTarget> others;
    for (const char* kind : {"stcr", "stat"}) {
        const std::string subject = std::string(kind) + ".*.*.67890";
        paltest::RecorderTarget& other = others.emplace_back("Other", subject);
        ASSERT_GE(WexSbExt(other.hwnd(), subject.c_str(), 1, 0), kFirstRequestId);
        // Published until the other window's subscription has reached the host and it hears one.
        ASSERT_TRUE(PumpUntil(
            [&] {
                host->Command("publish " + std::string(kind) + ".X.X.67890");
                return other.WaitFor(kTabWexPublish, 1, std::chrono::seconds(1));
            },
            kLong))
            << subject << host->Out();
        QCoreApplication::processEvents();  // deliveries posted with the other window's
    }
    EXPECT_EQ(contrast->GetRow(0).title, "BAD");
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(contrast->GetRow(row).total, 0) << row;
    for (int item : {49, 51, 4, 16, 22})
        EXPECT_EQ(stats->ItemText(item), "") << item;
    EXPECT_TRUE(bar->GetPrices().empty());
}

TEST_F(MarketRoadTest, ASymbolChangeDropsThePendingTradeRequestAndBadCountsStayInTheBuffer) {
    WriteByCode("jxiis.stk.curr",
                {{"OLD", Curr{}.Bytes()}, {"HUGE", Curr{}.Bytes()}, {"NIL", Curr{}.Bytes()}}, "NEW");
    // The old symbol's rows; the "huge" symbol claims 5000 rows in a reply of three.
    WriteByCode("jxiis.stk.cntg.rlim",
                {{"OLD", TradeReply({{50.0f, 10, '2'}})},
                 {"HUGE", TradeReply({{1.0f, 1, '2'}, {2.0f, 2, '1'}, {3.0f, 0, 'x'}}, 5000, 582 + 141 * 3)},
                 {"NIL", TradeReply({{5.0f, 0, '2'}})}});
    Connect();
    Open(3017, "");
    auto* panel = dynamic_cast<CInfoWnd*>(tab->GetContainer()->GetCellOf(3017));
    ASSERT_NE(panel, nullptr);
    // The old symbol's trade request waits at the host until the symbol has changed.
    host->Command(std::string("hold ") + kTradeSubject);
    ASSERT_TRUE(host->WaitFor("HOLD subject=", kLong)) << host->Out();
    panel->SetCode("OLD");
    ASSERT_TRUE(PumpUntil([&] { return panel->GetTradeRequest() != 0; }, kLong)) << host->Out();
    // The new symbol's price request fails, so no reply of its own ever fills the grid.
    panel->SetCode("NEW");
    host->Command(std::string("release ") + kTradeSubject);
    // The inner cells' requests for the new symbol go after the panel's old one: once they are
    // answered, so is the old one.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return panel->GetPriceRequest() == 0 && panel->GetContrast()->GetRequestId() == 0 &&
                   panel->GetTradeBar()->GetRequestId() == 0;
        },
        kLong));
    paltest::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(panel->GetGrid()->GetNumberRows(), 0);
    EXPECT_TRUE(panel->GetPrices().empty());
    EXPECT_EQ(tbc_GetWaitCursorState(panel->m_hWnd), pal::FALSE);

    // The trade bar and the panel read no row past the record: three rows, the zero one kept.
    CTradeBarWnd* bar = panel->GetTradeBar();
    bar->SetCode("HUGE");
    panel->SetCode("HUGE");
    ASSERT_TRUE(PumpUntil(
        [&] { return bar->GetPrices().size() == 3 && panel->GetGrid()->GetNumberRows() == 3; }, kLong))
        << host->Out();
    EXPECT_EQ(bar->GetScaleMax(), 3u);  // 2 with the margin (2) goes up one unit
    EXPECT_EQ(panel->GetRunningTotal(), 3u);
    // A price without volume keeps its row, with empty cells.
    EXPECT_STREQ(panel->GetGrid()->QuickGetText(0, 0), "3.00");
    EXPECT_STREQ(panel->GetGrid()->QuickGetText(4, 0), "");
    EXPECT_STREQ(panel->GetGrid()->QuickGetText(5, 0), "");

    // Rows that all carry no volume: a share of 0, never a division by a running total of 0.
    panel->SetCode("NIL");
    ASSERT_TRUE(PumpUntil(
        [&] { return panel->GetGrid()->GetNumberRows() == 1 && panel->GetTradeRequest() == 0; }, kLong))
        << host->Out();
    EXPECT_STREQ(panel->GetGrid()->QuickGetText(0, 0), "5.00");
    EXPECT_STREQ(panel->GetGrid()->QuickGetText(5, 0), "");

    // A symbol too long for the subject field: the contrast says so and subscribes nothing for it.
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        boxes.emplace_back(text);
        return pal::IDOK;
    });
    WriteByCode(kVdBlockSubject, {{"ABCDEFGHIJKLMNOPQRST", std::string(kBasicBlockSize, '\0')}});
    ShowOrderBook();
    tab->SetCode("ABCDEFGHIJKLMNOPQRSTUVWX");
    ASSERT_TRUE(PumpUntil([&] { return HasBlock(); }, kLong)) << host->Out();
    panel->GetContrast()->OnCellCommand(3011);
    EXPECT_EQ(boxes, std::vector<std::string>{"SB subject overflowed"});
    EXPECT_EQ(panel->GetContrast()->GetSymbolSubscription(), 0);
    EXPECT_EQ(host->Count({"SB ", "subject=stcr.*.*.ABCDEFGHIJ"}), 0);
}

TEST_F(MarketRoadTest, TradeBarLabelsTheBarsThatDoNotOverlap) {
    auto rows = [](int n, std::int64_t first_volume) {
        std::vector<Trade> out;
        for (int i = 0; i < n; ++i)
            out.push_back({10.0f + static_cast<float>(i), i == n - 1 ? first_volume : 100 + i, '2'});
        return out;
    };
    WriteByCode(
        "jxiis.stk.cntg.rlim",
        {{"B8", TradeReply(rows(8, 50))}, {"B12", TradeReply(rows(12, 50))}, {"Z8", TradeReply(rows(8, 0))}});
    Connect();
    Open(3017, "");
    auto* panel = dynamic_cast<CInfoWnd*>(tab->GetContainer()->GetCellOf(3017));
    ASSERT_NE(panel, nullptr);
    CTradeBarWnd* bar = panel->GetTradeBar();
    panel->SendMessage(pal::WM_COMMAND, 202, 0);
    struct Case {
        const char* code;
        std::size_t bars;
        int width;
        std::vector<int> labelled;
    };
    const Case cases[] = {
        {"B8", 8, 865, {1, 2, 4, 6, 8}},
        {"B12", 12, 865, {1, 3, 6, 9, 12}},
        {"Z8", 8, 865, {}},  // the first bar has no volume: no label at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        bar->SetCode(c.code);
        ASSERT_TRUE(
            PumpUntil([&] { return bar->GetRequestId() == 0 && bar->GetPrices().size() == c.bars; }, kLong))
            << host->Out();
        bar->MoveWindow(0, 0, c.width, 300);
        const QImage image = paltest::Grab(*bar);
        paltest::SaveScreenshot(image, std::string("market_tradebar_") + c.code);
        EXPECT_EQ(bar->GetLabelledBars(), c.labelled);
        // A single bar's width is the area over max(n, 7).
        int left = 0, right = 0;
        ASSERT_TRUE(bar->GetBarColumn(1, &left, &right));
        EXPECT_EQ(left, 65);
        EXPECT_EQ(right - left, (c.width - 65) / static_cast<int>(c.bars));
    }
    // Narrow, the labels that would start inside the one before are left out; bar 1 keeps its own.
    bar->SetCode("B12");
    ASSERT_TRUE(PumpUntil([&] { return bar->GetRequestId() == 0; }, kLong));
    bar->MoveWindow(0, 0, 260, 300);
    paltest::Grab(*bar);
    const std::vector<int>& narrow = bar->GetLabelledBars();
    ASSERT_FALSE(narrow.empty());
    EXPECT_EQ(narrow.front(), 1);
    EXPECT_LT(narrow.size(), 5u);
    EXPECT_EQ(tbc_GetWaitCursorState(bar->m_hWnd), pal::FALSE);
}

// The request layer's failure notice (a reply with id 0) while a cell's request is out ends that
// cell's wait cursor, as it does the current-price table's: the details panel and each of its
// inner cells. So does the panel's closing, rather than leave each wait counted on a window that
// is gone.
TEST_F(MarketRoadTest, DetailsCellsEndTheirWaitOnTheFailureNoticeAndWhenClosed) {
    WriteByCode("jxiis.stk.curr", {{"12345", Curr{}.Bytes()}});
    WriteByCode("jxiis.stk.cntg.rlim", {{"12345", TradeReply({{10.5f, 100, '2'}})}});
    Connect();
    Open(3017, "");
    auto* panel = dynamic_cast<CInfoWnd*>(tab->GetContainer()->GetCellOf(3017));
    ASSERT_NE(panel, nullptr);
    for (const char* subject : {kCurrSubject, kTradeSubject}) {
        host->Command(std::string("hold ") + subject);
        ASSERT_TRUE(host->WaitFor(std::string("HOLD subject=") + subject, kLong)) << host->Out();
    }
    panel->SetCode("12345");
    struct Case {
        const char* name;
        pal::CWnd* wnd;
        int request;
    };
    const Case cases[] = {
        {"details panel", panel, panel->GetPriceRequest()},
        {"contrast", panel->GetContrast(), panel->GetContrast()->GetRequestId()},
        {"item statistics", panel->GetItemInfo(), panel->GetItemInfo()->GetRequestId()},
        {"trade bar", panel->GetTradeBar(), panel->GetTradeBar()->GetRequestId()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.request, kFirstRequestId);
        EXPECT_EQ(tbc_GetWaitCursorState(c.wnd->m_hWnd), pal::TRUE);
        c.wnd->SendMessage(kTabWexReply, 0, 0);
        EXPECT_EQ(tbc_GetWaitCursorState(c.wnd->m_hWnd), pal::FALSE);
    }

    panel->SetCode("12345");
    for (const Case& c : cases)
        ASSERT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(c.wnd->m_hWnd), 1) << c.name;
    std::vector<pal::HWND> windows;
    for (const Case& c : cases)
        windows.push_back(c.wnd->m_hWnd);
    tab->Destroy();
    tab = nullptr;
    for (std::size_t i = 0; i < windows.size(); ++i)
        EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(windows[i]), 0) << cases[i].name;
}

}  // namespace
