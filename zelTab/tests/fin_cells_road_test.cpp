// The financial cells in a tab screen over the real road: WexMain32 in this process, QBWexServer
// started through COM, hostsim answering "jxiis.stk.curr", "jxiis.fin.new", "jxiis.fin.summ.new"
// and "jxiis.stk.share.holder" with records the reply builder writes, and publishing "stcr." on
// command. The tests run inside an installation root whose code tables know the stocks
// "A000000".. that the code editors take.

#include <bit>
#include <cmath>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "cellclasses.h"
#include "extendwnd.h"
#include "fin/fincell.h"
#include "fin/fngeneral.h"
#include "fin/fnshareholders.h"
#include "fin/fnsummary.h"
#include "master_gen.h"
#include "pwctl/pwctl.h"
#include "road.h"
#include "rolbase/rolbase.h"
#include "tabwnd.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/codeeditor.h"
#include "zelcontrol/codehistorymgr.h"
#include "zelcontrol/labelex.h"
#include "zelcore_testing.h"
#include "zeldrawing/color.h"
#include "zelutil/syspath.h"
#include "zodori.h"

using namespace zcc_test;

namespace {

constexpr double kFnRoadNotAvailable = 0.001222;

Layout& FnRoadF32(Layout& l, std::size_t at, float v) {
    return l.I32(at, std::bit_cast<std::int32_t>(v));
}

std::string FnRoadCurr(const char* name, float last, float change, float rate, char sign) {
    Layout l(1872);
    l.Text(22, name);
    FnRoadF32(l, 710, last), FnRoadF32(l, 714, change), FnRoadF32(l, 718, rate);
    l.Byte(722, sign);
    return l.Bytes();
}

std::string FnRoadStcr(const char* code, float last, float change, float rate, char sign) {
    Layout l(188);
    l.Text(0, code);
    FnRoadF32(l, 47, last);
    l.Byte(75, sign);
    FnRoadF32(l, 76, change), FnRoadF32(l, 80, rate);
    return l.Bytes();
}

struct FnRoadEntry {
    std::int32_t date;
    std::vector<double> values;
};

// "jxiis.fin.new": the counts as given (above 8 allowed), up to 8 entries of each block.
std::string FnRoadGeneral(int count_a, int count_b, const std::vector<FnRoadEntry>& a,
                          const std::vector<FnRoadEntry>& b) {
    Layout l(1460);
    l.I32(20, count_a).I32(24, count_b);
    for (std::size_t k = 0; k < a.size() && k < 8; ++k) {
        l.I32(28 + 91 * k, a[k].date);
        for (std::size_t v = 0; v < a[k].values.size(); ++v)
            l.Double(28 + 91 * k + 4 + 8 * v, a[k].values[v]);
    }
    for (std::size_t k = 0; k < b.size() && k < 8; ++k) {
        l.I32(756 + 88 * k, b[k].date);
        for (std::size_t v = 0; v < b[k].values.size(); ++v)
            l.Double(756 + 88 * k + 4 + 8 * v, b[k].values[v]);
    }
    return l.Bytes();
}

// "jxiis.fin.summ.new": the count as given, the periods with their 33 values.
std::string FnRoadSummary(int count, const std::vector<FnRoadEntry>& periods) {
    Layout l(2188);
    l.I32(20, count);
    for (std::size_t i = 0; i < periods.size() && i < 8; ++i) {
        l.I32(24 + 268 * i, periods[i].date);
        for (std::size_t k = 0; k < periods[i].values.size(); ++k)
            l.Double(24 + 268 * i + 4 + 8 * k, periods[i].values[k]);
    }
    return l.Bytes();
}

struct FnRoadHolder {
    std::int16_t rank;
    std::string first, second, third;  // UTF-8
    std::int64_t shares;
    float percent;
};

// "jxiis.stk.share.holder": the count as given, at most 40 entries written.
std::string FnRoadShareholders(float last, std::int32_t date, int count,
                               const std::vector<FnRoadHolder>& rows) {
    Layout l(22211);
    FnRoadF32(l, 20, last);
    l.I32(24, date).I32(28, count);
    for (std::size_t k = 0; k < rows.size() && k < 40; ++k) {
        Layout e(554);
        e.Byte(0, static_cast<char>(rows[k].rank >> 8)).Byte(1, static_cast<char>(rows[k].rank & 0xFF));
        e.Text(2, rows[k].first).Text(92, rows[k].second).Text(212, rows[k].third);
        e.I64(542, rows[k].shares);
        FnRoadF32(e, 550, rows[k].percent);
        l.Put(51 + 554 * k, e);
    }
    return l.Bytes();
}

int FnRoadThisYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

class FnRoadFrame : public paltest::HostWindow {
public:
    FnRoadFrame() : paltest::HostWindow(1400, 760) {}
};

class FnCellsRoadTest : public RoadTest {
protected:
    void SetUp() override {
        // The server and hostsim use their own installation's libraries, not those of the
        // installation root the test body runs in.
        unsetenv("LD_LIBRARY_PATH");
        RoadTest::SetUp();
    }
    // A tab screen of `mode` showing cell `id` (mode 5: the cell added alone); `refresh` sets the
    // container's refresh flag first, which makes the cell standalone.
    template <class Cell>
    Cell* Open(int mode, int id, const char* symbol, bool refresh) {
        tab = new CTabWnd();
        EXPECT_TRUE(tab->Create(mode, 0, 0, 1380, 740, frame.m_hWnd, 7000, kTabScreenDefaultWindowId));
        if (refresh) tab->OnGlobalCodeChange(nullptr, 8);
        if (symbol != nullptr) tab->SetCode(symbol);
        if (mode == 5) {
            tab->ShowCell(id, pal::FALSE);
            tab->GetContainer()->SelectTab(0, pal::TRUE);
        } else {
            const std::vector<int>& ids = tab->GetContainer()->GetTabIds();
            const auto at = std::find(ids.begin(), ids.end(), id);
            EXPECT_NE(at, ids.end());
            tab->GetContainer()->SelectTab(static_cast<int>(at - ids.begin()), pal::TRUE);
        }
        return dynamic_cast<Cell*>(tab->GetContainer()->GetCellOf(id));
    }
    void TearDown() override {
        if (tab != nullptr) tab->Destroy();
        tab = nullptr;
        zodori::SetDataExportDesktop({});
        RoadTest::TearDown();
    }
    void WriteByCode(const std::string& subject,
                     const std::vector<std::pair<std::string, std::string>>& replies,
                     const std::string& error_code = "") const {
        std::string text;
        for (const auto& [code, data] : replies)
            text += "reply 0 " + Hex(code) + "\nhexdata " + Hex(data) + "\n";
        if (!error_code.empty()) text += "reply 0 " + Hex(error_code) + "\nerror 90001 no data\n";
        qbtest::WriteFile(fixtures + "/rq/" + subject, text);
    }
    void WritePb(const std::string& subject, const std::string& bytes) const {
        qbtest::WriteFile(fixtures + "/pb/" + subject, "hexdata " + Hex(bytes) + "\n");
    }
    // Boxes are answered OK and kept: text and caption.
    void KeepBoxes() {
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
            boxes.emplace_back(std::string(text), std::string(caption));
            return pal::IDOK;
        });
    }
    // Exports are written to files and their paths kept.
    void KeepExports() {
        zodori::SetDataExportDesktop({nullptr,
                                      [this](const std::string& path) {
                                          exports.push_back(qbtest::ReadFile(path));
                                          return true;
                                      },
                                      ""});
    }
    bool Seen(std::initializer_list<std::string> parts, int n = 1) {
        return PumpUntil([&] { return host->Count(parts) >= n; }, kLong);
    }

    FnRoadFrame frame;
    CTabWnd* tab = nullptr;
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<std::string> exports;
};

// Lets what the cell might still send reach hostsim (for checks that nothing was sent).
void FnRoadPump() {
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
}

bool FnRoadInRoot() {
    return zctest::RanInInstallRoot([](zctest::InstallRoot& root) {
        zdtest::WriteMasters(root.SystemData(), {60, 10});
    });
}

// Linked: the tab screen's symbol starts the chain of the price, the figures and the price
// subscription; a second refresh of the symbol subscribes nothing new; another symbol ends the
// last subscription; host errors are shown and leave the cleared grid or price row.
TEST_F(FnCellsRoadTest, HighlightChainsPriceFiguresAndOneLiveSubscription) {
    if (FnRoadInRoot()) return;
    const int year = FnRoadThisYear();
    const double na = kFnRoadNotAvailable;
    WriteByCode("jxiis.stk.curr",
                {{"A000001", FnRoadCurr("First Co", 12.5f, 0.5f, 4.17f, '2')},
                 {"A000002", FnRoadCurr("Second Co", 8.0f, -0.25f, -3.03f, '5')}},
                "A000003");
    const std::vector<FnRoadEntry> a = {
        {20241231, {1500000.0, 900000.0, 600000.0, 250000.0, -5.0, 1000.0, 1.25, na}},
        {year * 10000 + 930, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0}},
        {(year - 1) * 10000 + 930, {}},
        {(year + 1) * 10000 + 331, {}},
        {20200630, {}},
        {20200331, {}},
        {20191231, {}},
        {20190930, {}}};
    const std::vector<FnRoadEntry> b = {{20240315, {12.5, 50000.0, na, 1.5, 3.2, 4.0, 8.5, 12.0}}};
    WriteByCode("jxiis.fin.new", {{"A000001", FnRoadGeneral(9, 1, a, b)}}, "A000002");
    Connect();
    KeepBoxes();
    auto* cell = Open<CFnGeneralWnd>(1, 3060, "A000001", false);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->IsStandalone());
    EXPECT_FALSE(FinEditorWnd(cell->GetCodeEditor())->IsWindowEnabled());  // mode 1: linked only
    ASSERT_TRUE(PumpUntil([&] { return cell->GetSubscriptionId() != 0; }, kLong)) << host->Out();
    ASSERT_TRUE(Seen({"SB ", "subject=stcr.*.*.A000001 "}));
    // The price inquiry's 21 bytes: the code, then '0' at 20.
    const std::string in = Received("jxiis.stk.curr", 1);
    ASSERT_EQ(in.size(), 21u);
    EXPECT_EQ(in.substr(0, 7), "A000001");
    EXPECT_EQ(in[20], '0');
    EXPECT_EQ(Received("jxiis.fin.new", 1).size(), 39u);

    CXTable* table = cell->GetTable();
    EXPECT_EQ(table->GetCell(0, 0)->text, "12.50");
    EXPECT_EQ(table->GetCell(0, 2)->text, "First Co");
    EXPECT_EQ(table->GetCell(0, 0)->text_color, zelGetColor2(32, 0));
    CXGrid* grid = cell->GetGrid();
    struct Text {
        int row, col;
        std::string text;
    };
    const std::string y = std::to_string(year);
    const Text texts[] = {
        {0, 1, "2024"},
        {0, 2, "Q3  " + y},
        {0, 3, std::to_string(year - 1)},
        {0, 4, "Q1  " + std::to_string(year + 1)},
        {0, 5, "2020"},
        {2, 1, "1,500,000.00"},
        {6, 1, "-5.00"},
        {9, 1, "N/A"},
        {2, 2, "1.00"},
        {11, 1, "15/03/2024"},
        {12, 1, "12.50"},
        {14, 1, "N/A"},
        {11, 2, ""},  // block B's one entry
    };
    for (const Text& t : texts)
        EXPECT_EQ(grid->QuickGetText(t.col, t.row), t.text) << t.row << "," << t.col;
    pal::RECT rc{};
    grid->GetWindowRect(&rc);
    paltest::SaveScreenshot(paltest::Grab(*tab), "fin_highlight_linked");

    // The price publication updates the row.
    WritePb("stcr.X.X.A000001", FnRoadStcr("A000001", 13.0f, 1.0f, 8.33f, '2'));
    host->Command("publish stcr.X.X.A000001");
    ASSERT_TRUE(PumpUntil([&] { return table->GetCell(0, 0)->text == "13.00"; }, kLong)) << host->Out();

    // Refresh of the same symbol: the figures again, no second subscription.
    cell->SendMessage(pal::WM_COMMAND, kFinRefreshButtonId, 0);
    ASSERT_TRUE(Seen({"RP ", "subject=jxiis.fin.new "}, 2)) << host->Out();
    ASSERT_TRUE(PumpUntil([&] { return std::string(grid->QuickGetText(1, 2)) == "1,500,000.00"; }, kLong));
    EXPECT_EQ(host->Count({"SB ", "subject=stcr.*.*.A000001 "}), 1);

    // Another symbol whose figures the host refuses: the host's text, the grid stays cleared,
    // the price follows the new symbol and the last subscription ends.
    tab->SetCode("A000002");
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, kLong)) << host->Out();
    EXPECT_NE(boxes[0].first.find("no data"), std::string::npos) << boxes[0].first;
    EXPECT_EQ(boxes[0].second, zelGetProductName());
    EXPECT_EQ(grid->QuickGetText(1, 2), std::string());
    EXPECT_EQ(grid->QuickGetText(1, 0), std::string());
    EXPECT_EQ(table->GetCell(0, 2)->text, "Second Co");
    ASSERT_TRUE(Seen({"SBC "})) << host->Out();
    ASSERT_TRUE(Seen({"SB ", "subject=stcr.*.*.A000002 "}));

    // A symbol whose price the host refuses: no financial inquiry, the price row emptied.
    const int fin_requests = Requests("jxiis.fin.new");
    boxes.clear();
    tab->SetCode("A000003");
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, kLong)) << host->Out();
    EXPECT_EQ(table->GetCell(0, 0)->text, "");
    EXPECT_EQ(table->GetCell(0, 2)->text, "");
    FnRoadPump();
    EXPECT_EQ(Requests("jxiis.fin.new"), fin_requests);

    tab->Destroy();
    tab = nullptr;
    EXPECT_TRUE(Seen({"SBC "}, 2)) << host->Out();
}

// Standalone in a screen of its own (mode 5): the editor is enabled and starts with the most
// recent history code, which becomes the tab screen's symbol; a code entered in the editor
// becomes the symbol and runs the chain; the price row sits between Refresh and the unit note;
// the Excel button exports the grid.
TEST_F(FnCellsRoadTest, HighlightStandaloneTakesTheHistoryCodeAndTheEditorsEntries) {
    if (FnRoadInRoot()) return;
    zelGetCodeHistoryMgr()->AddCode(80000130, "A000007", 0);
    WriteByCode("jxiis.stk.curr", {{"A000007", FnRoadCurr("Seventh Co", 7.0f, 0.1f, 1.45f, '2')},
                                   {"A000004", FnRoadCurr("Fourth Co", 4.0f, -0.1f, -2.44f, '5')}});
    const std::vector<FnRoadEntry> b = {
        {20240315, {12.5, 50000.0, kFnRoadNotAvailable, 1.5, 3.2, 4.0, 8.5, 12.0}}};
    WriteByCode("jxiis.fin.new",
                {{"A000007", FnRoadGeneral(0, 1, {}, b)}, {"A000004", FnRoadGeneral(0, 1, {}, b)}});
    Connect();
    KeepExports();
    auto* cell = Open<CFnGeneralWnd>(5, 3060, nullptr, true);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->IsStandalone());
    EXPECT_TRUE(FinEditorWnd(cell->GetCodeEditor())->IsWindowEnabled());
    EXPECT_STREQ(tab->GetSymbol(), "A000007");
    EXPECT_STREQ(cell->GetCodeEditor()->GetCode(), "A000007");
    ASSERT_TRUE(Seen({"SB ", "subject=stcr.*.*.A000007 "})) << host->Out();
    ASSERT_TRUE(PumpUntil([&] { return cell->GetTable()->GetCell(0, 2)->text == "Seventh Co"; }, kLong));
    // Block A's count of 0 leaves its rows empty; block B is filled.
    EXPECT_EQ(cell->GetGrid()->QuickGetText(1, 0), std::string());
    EXPECT_EQ(cell->GetGrid()->QuickGetText(1, 12), std::string("12.50"));

    // The table between the Refresh button's right edge + 15 and the unit note's left - 5.
    cell->MoveWindow(0, 0, 1200, 600);
    pal::RECT t{}, refresh{}, unit{};
    cell->GetTable()->GetWindowRect(&t);
    cell->GetRefreshButton()->GetWnd()->GetWindowRect(&refresh);
    cell->GetUnitLabel()->GetWnd()->GetWindowRect(&unit);
    EXPECT_TRUE(cell->GetTable()->IsWindowVisible());
    EXPECT_EQ(t.left, refresh.right + 15);
    EXPECT_EQ(t.right, unit.left - 5);

    // A code entered in the editor: the tab screen's symbol, then the chain.
    cell->GetCodeEditor()->SetCode("A000004", 0x8 | 0x12);
    EXPECT_STREQ(tab->GetSymbol(), "A000004");
    ASSERT_TRUE(Seen({"SB ", "subject=stcr.*.*.A000004 "})) << host->Out();
    ASSERT_TRUE(PumpUntil([&] { return cell->GetTable()->GetCell(0, 2)->text == "Fourth Co"; }, kLong));
    // A symbol set by the tab screen reaches the editor only.
    const int price_requests = Requests("jxiis.stk.curr");
    cell->SetCode("A000007");
    EXPECT_STREQ(cell->GetCodeEditor()->GetCode(), "A000007");
    FnRoadPump();
    EXPECT_EQ(Requests("jxiis.stk.curr"), price_requests);
    paltest::SaveScreenshot(paltest::Grab(*cell), "fin_highlight_standalone");

    // The Excel button: the grid's rows and captions in a workbook.
    cell->SendMessage(pal::WM_COMMAND, kFinExcelButtonId, 0);
    ASSERT_EQ(exports.size(), 1u);
    for (const char* text : {"Financial Ratio", "15/03/2024", "12.5", "N/A", "Close Price(THB)"})
        EXPECT_NE(exports[0].find(text), std::string::npos) << text;
}

// The summary: period headings, values by item row with and without sign colours, "N/A", the
// columns hidden below 1,270 pixels; a host error is shown; standalone it adds the header, and a
// symbol set by the tab screen then reaches the editor only.
TEST_F(FnCellsRoadTest, SummaryFillsPeriodsShowsErrorsAndAddsTheHeaderStandalone) {
    if (FnRoadInRoot()) return;
    std::vector<double> values(33, 1.0);
    values[0] = -12.5;                  // a last value: no sign colour
    values[1] = 0.0;                    // YoY zero: unchanged colour
    values[2] = kFnRoadNotAvailable;    // QoQ missing
    values[4] = 5.0, values[5] = -2.0;  // the liabilities' YoY and QoQ
    values[32] = kFnRoadNotAvailable;   // D/E QoQ
    WriteByCode("jxiis.fin.summ.new",
                {{"A000001", FnRoadSummary(9, {{202406, values}, {202400, values}, {202412, values}})}},
                "A000002");
    WriteByCode("jxiis.stk.curr", {{"A000001", FnRoadCurr("First Co", 12.5f, 0.5f, 4.17f, '2')}});
    Connect();
    KeepBoxes();
    auto* cell = Open<CFnSummaryWnd>(1, 3061, "A000001", false);
    ASSERT_NE(cell, nullptr);
    CXGrid* grid = cell->GetGrid();
    ASSERT_TRUE(PumpUntil([&] { return std::string(grid->QuickGetText(3, 0)) == "2Q 24"; }, kLong))
        << host->Out();
    EXPECT_EQ(Received("jxiis.fin.summ.new", 1).substr(0, 7), "A000001");
    EXPECT_EQ(Received("jxiis.fin.summ.new", 1).size(), 38u);
    struct Value {
        int row, col;
        std::string text;
        int role;  // 0: not checked, -1: the colour left unset
    };
    const Value shown[] = {
        {0, 1, "Name", 0},   {0, 2, "Period", 0},
        {0, 4, "00", 0},     {0, 5, "4Q 24", 0},
        {0, 6, "", 0},       {2, 3, "-12.50", -1},
        {3, 3, "0.00", 47},  {4, 3, "N/A", 2},
        {6, 3, "5.00", 32},  {7, 3, "-2.00", 34},
        {18, 3, "1.00", -1}, {19, 3, "1.00", 32},
        {36, 3, "N/A", 2},   {17, 0, "          Profitability", 0},
    };
    for (const Value& v : shown) {
        EXPECT_EQ(grid->QuickGetText(v.col, v.row), v.text) << v.row << "," << v.col;
        if (v.role == 0) continue;
        CUGCell c;
        grid->GetCell(v.col, v.row, &c);
        EXPECT_EQ(c.GetTextColor(), v.role < 0 ? UG_NOCOLOR : zelGetColor2(static_cast<pal::UINT>(v.role), 0))
            << v.row << "," << v.col;
    }
    cell->MoveWindow(0, 0, 1000, 600);
    EXPECT_EQ(grid->GetColWidth(9), 0);
    paltest::SaveScreenshot(paltest::Grab(*cell), "fin_summary_linked");

    // A host error: its text in a box, the grid cleared but for its captions.
    tab->SetCode("A000002");
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, kLong)) << host->Out();
    EXPECT_NE(boxes[0].first.find("no data"), std::string::npos);
    EXPECT_EQ(boxes[0].second, zelGetProductName());
    EXPECT_EQ(grid->QuickGetText(3, 2), std::string());
    EXPECT_EQ(grid->QuickGetText(1, 2), std::string("Total\r\nRevenues"));

    // Notice 8 adds the header; notice 3 inquires and the header follows the symbol.
    cell->GetCodeEditor()->SetCode("A000001", 18);
    cell->OnCellNotify(nullptr, kCellNoticeRefresh);
    ASSERT_NE(cell->GetSymbolHeader(), nullptr);
    cell->OnCellNotify(nullptr, kCellNoticeShown);
    ASSERT_TRUE(PumpUntil([&] { return cell->GetSymbolHeader()->GetSubscriptionId() != 0; }, kLong))
        << host->Out();
    ASSERT_TRUE(PumpUntil([&] { return std::string(grid->QuickGetText(3, 0)) == "2Q 24"; }, kLong));
    const int requests = Requests("jxiis.fin.summ.new");
    cell->SetCode("A000002");
    EXPECT_STREQ(cell->GetCodeEditor()->GetCode(), "A000002");
    FnRoadPump();
    EXPECT_EQ(Requests("jxiis.fin.summ.new"), requests);
    paltest::SaveScreenshot(paltest::Grab(*cell), "fin_summary_standalone");
}

// The summary standalone in a screen of its own: the container's refresh flag gives the enabled
// editor the most recent history code and the symbol header, which follows that symbol's price.
TEST_F(FnCellsRoadTest, SummaryStandaloneStartsWithTheHistoryCodeAndItsHeader) {
    if (FnRoadInRoot()) return;
    zelGetCodeHistoryMgr()->AddCode(80000130, "A000007", 0);
    WriteByCode("jxiis.fin.summ.new",
                {{"A000007", FnRoadSummary(1, {{202403, std::vector<double>(33, 2.5)}})}});
    WriteByCode("jxiis.stk.curr", {{"A000007", FnRoadCurr("Seventh Co", 7.0f, 0.1f, 1.45f, '2')}});
    Connect();
    auto* cell = Open<CFnSummaryWnd>(5, 3061, nullptr, true);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->IsStandalone());
    EXPECT_TRUE(FinEditorWnd(cell->GetCodeEditor())->IsWindowEnabled());
    EXPECT_STREQ(cell->GetCodeEditor()->GetCode(), "A000007");
    EXPECT_STREQ(tab->GetSymbol(), "A000007");
    ASSERT_NE(cell->GetSymbolHeader(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return std::string(cell->GetGrid()->QuickGetText(3, 0)) == "1Q 24"; }, kLong))
        << host->Out();
    EXPECT_EQ(cell->GetGrid()->QuickGetText(3, 2), std::string("2.50"));
    ASSERT_TRUE(Seen({"SB ", "subject=stcr.*.*.A000007 "})) << host->Out();
    ASSERT_TRUE(PumpUntil(
        [&] { return cell->GetSymbolHeader()->GetNameLabel()->GetText() == std::string("Seventh Co"); },
        kLong));
    pal::RECT header{}, refresh{}, editor{};
    cell->GetSymbolHeader()->GetWindowRect(&header);
    cell->GetRefreshButton()->GetWnd()->GetWindowRect(&refresh);
    FinEditorWnd(cell->GetCodeEditor())->GetWindowRect(&editor);
    EXPECT_EQ(editor.right - editor.left, 149);
    EXPECT_EQ(refresh.left, editor.right + 4);  // from x 150 with the gap, less one
    EXPECT_EQ(header.left, refresh.right + 5);
    EXPECT_FALSE(cell->GetPeriodSwitch()->IsWindowVisible());
    paltest::SaveScreenshot(paltest::Grab(*cell), "fin_summary_own_screen");
}

// The shareholders: the request with its "3001" session record, a list of more than 40 entries
// cut to 40 with Thai names, the column widths, the dated title, notices 3 and 6, a heading
// click, the export of the Thai names through zoDori's exporter and a host error.
TEST_F(FnCellsRoadTest, ShareholdersListThaiNamesExportAndShowErrors) {
    if (FnRoadInRoot()) return;
    const std::string thai =
        "\xE0\xB8\x9A\xE0\xB8\xA3\xE0\xB8\xB4\xE0\xB8\xA9\xE0\xB8\xB1\xE0\xB8\x97";  // บริษัท
    std::vector<FnRoadHolder> rows = {
        {1, thai, "", "\xE0\xB8\x88\xE0\xB8\xB3\xE0\xB8\x81\xE0\xB8\xB1\xE0\xB8\x94", 1000000,
         4.995f},  // จำกัด
        {2, "Mr. ", "John", " Smith", 123456789, 12.344f},
    };
    for (std::int16_t r = 3; r <= 40; ++r)
        rows.push_back({r, "Holder", "", std::to_string(r), 1000, 0.01f});
    WriteByCode("jxiis.stk.share.holder", {{"A000001", FnRoadShareholders(12.5f, 20241115, 45, rows)}},
                "A000002");
    Connect();
    KeepBoxes();
    KeepExports();
    auto* cell = Open<CFnShareholdersWnd>(5, 3063, "A000001", false);
    ASSERT_NE(cell, nullptr);
    CFnGrid* grid = cell->GetGrid();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 40; }, kLong)) << host->Out();
    EXPECT_EQ(tbc_GetWaitCursorState(cell->m_hWnd), pal::FALSE);
    // The request: code, 40 wanted (big-endian), sent with the service "3001".
    const std::string block = Received("jxiis.stk.share.holder", 1);
    ASSERT_EQ(block.size(), 43u);
    EXPECT_EQ(block.substr(0, 7), "A000001");
    EXPECT_EQ(BE32(block, 20), 40);
    // (hostsim shows the five-character screen field as the road fills it: "03001")
    EXPECT_NE(RqLine("jxiis.stk.share.holder", 1).find("3001 acc="), std::string::npos) << host->Out();

    const std::string thai874 = "\xBA\xC3\xD4\xC9\xD1\xB7";
    const std::string limited874 = "\xA8\xD3\xA1\xD1\xB4";
    struct Text {
        int row, col;
        std::string text;
    };
    const Text texts[] = {
        {0, 0, "1"},         {0, 1, thai874 + " " + limited874},
        {0, 2, "1,000,000"}, {0, 3, "5.00"},
        {0, 4, "12.50"},     {1, 1, "Mr.John Smith"},
        {1, 3, "12.34"},     {1, 4, "1,543.20"},
        {39, 0, "40"},
    };
    for (const Text& t : texts)
        EXPECT_EQ(grid->QuickGetText(t.col, t.row), t.text) << t.row << "," << t.col;
    EXPECT_EQ(std::string(cell->GetTitleLabel()->GetText()), "Major Shareholder (As of 15/11/2024)");
    CUGCell name;
    grid->GetCell(1, 0, &name);
    ASSERT_NE(name.GetFont(), nullptr);
    pal::LOGFONT lf{};
    name.GetFont()->GetLogFont(&lf);
    EXPECT_EQ(lf.lfCharSet, pal::THAI_CHARSET);

    // 450 pixels for the columns: 20, 280, 60, 30 and the rest.
    cell->MoveWindow(0, 0, 452 + grid->GetVS_Width(), 600);
    const int widths[] = {20, 280, 60, 30, 60};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid->GetColWidth(c), widths[c]) << c;
    pal::RECT rc{};
    grid->GetCellRect(1, -1, &rc);
    paltest::Click(*grid, pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    CUGCell heading;
    grid->GetCell(1, -1, &heading);
    EXPECT_EQ(heading.GetCellTypeEx(), CFnSortArrowType::kUp);
    paltest::SaveScreenshot(paltest::Grab(*cell), "fin_shareholders");

    // The export: widths, headings and cells, the names as Thai.
    cell->SendMessage(pal::WM_COMMAND, kFinExcelButtonId, 0);
    ASSERT_EQ(exports.size(), 1u);
    for (const std::string& text : {thai + " ", std::string("Mr.John Smith"), std::string("Market Value"),
                                    std::string(">12.50<"), std::string("1000000")})
        EXPECT_NE(exports[0].find(text), std::string::npos) << text << "\n" << exports[0];
    EXPECT_NE(exports[0].find("ss:Width=\"210.00\""), std::string::npos);  // 280 pixels

    // Notice 3 sends nothing, notice 6 inquires again; its wait cursor outlasts a reply that is
    // not its own and ends with its own.
    const int sent = Requests("jxiis.stk.share.holder");
    cell->OnCellNotify(nullptr, kCellNoticeShown);
    FnRoadPump();
    EXPECT_EQ(Requests("jxiis.stk.share.holder"), sent);
    cell->OnCellNotify(nullptr, 6);
    EXPECT_EQ(tbc_GetWaitCursorState(cell->m_hWnd), pal::TRUE);
    cell->SendMessage(kTabWexReply, static_cast<pal::WPARAM>(cell->GetRequestId() + 1000), 0);
    EXPECT_EQ(tbc_GetWaitCursorState(cell->m_hWnd), pal::TRUE);
    EXPECT_EQ(grid->GetNumberRows(), 0);  // emptied for the inquiry
    ASSERT_TRUE(PumpUntil([&] { return Requests("jxiis.stk.share.holder") == sent + 1; }, kLong));
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 40 && cell->GetRequestId() == 0; }, kLong));

    // A host error: its text, the list stays empty and the title undated.
    tab->SetCode("A000002");
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, kLong)) << host->Out();
    EXPECT_NE(boxes[0].first.find("no data"), std::string::npos);
    EXPECT_EQ(boxes[0].second, zelGetProductName());
    EXPECT_EQ(grid->GetNumberRows(), 0);
    EXPECT_EQ(std::string(cell->GetTitleLabel()->GetText()), "Major Shareholder");
    EXPECT_EQ(tbc_GetWaitCursorState(cell->m_hWnd), pal::FALSE);

    // Standalone: the header after the Refresh button; the tab screen's symbol reaches the
    // editor only, a code entered in the editor becomes the symbol and is inquired.
    cell->OnCellNotify(nullptr, kCellNoticeRefresh);
    ASSERT_NE(cell->GetSymbolHeader(), nullptr);
    pal::RECT header{}, refresh{};
    cell->GetSymbolHeader()->GetWindowRect(&header);
    cell->GetRefreshButton()->GetWnd()->GetWindowRect(&refresh);
    EXPECT_EQ(header.left, refresh.right + 5);
    const int before = Requests("jxiis.stk.share.holder");
    cell->SetCode("A000001");
    FnRoadPump();
    EXPECT_EQ(Requests("jxiis.stk.share.holder"), before);
    cell->GetCodeEditor()->SetCode("A000001", 0x8 | 0x12);
    EXPECT_STREQ(tab->GetSymbol(), "A000001");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 40; }, kLong)) << host->Out();
    ASSERT_TRUE(PumpUntil([&] { return cell->GetSymbolHeader()->GetRequestId() == 0; }, kLong));
}

// The figures of a symbol that came after the symbol changed do not stay under the next symbol:
// once the new symbol's figures are in, the grid shows its periods only.
TEST_F(FnCellsRoadTest, HighlightShowsNoFiguresOfTheEarlierSymbolAfterASymbolChange) {
    if (FnRoadInRoot()) return;
    WriteByCode("jxiis.stk.curr", {{"A000001", FnRoadCurr("First Co", 12.5f, 0.5f, 4.17f, '2')},
                                   {"A000002", FnRoadCurr("Second Co", 8.0f, -0.25f, -3.03f, '5')}});
    const std::vector<FnRoadEntry> first = {
        {20201231, {1.0}}, {20191231, {2.0}}, {20181231, {3.0}}, {20171231, {4.0}}, {20161231, {5.0}}};
    const std::vector<FnRoadEntry> second = {{20231231, {7.0}}, {20221231, {8.0}}};
    WriteByCode("jxiis.fin.new",
                {{"A000001", FnRoadGeneral(5, 0, first, {})}, {"A000002", FnRoadGeneral(2, 0, second, {})}});
    Connect();
    host->Command("hold jxiis.fin.new");
    ASSERT_TRUE(host->WaitFor("HOLD subject=jxiis.fin.new", kLong)) << host->Out();
    auto* cell = Open<CFnGeneralWnd>(1, 3060, "A000001", false);
    ASSERT_NE(cell, nullptr);
    // The first symbol's figures wait at the host.
    ASSERT_TRUE(PumpUntil([&] { return cell->GetFinRequestId() >= kFirstRequestId; }, kLong)) << host->Out();
    ASSERT_TRUE(Seen({"HELD ", "subject=jxiis.fin.new"})) << host->Out();
    // The symbol changes while they wait; the new symbol's price waits too.
    host->Command("hold jxiis.stk.curr");
    ASSERT_TRUE(host->WaitFor("HOLD subject=jxiis.stk.curr", kLong)) << host->Out();
    tab->SetCode("A000002");
    ASSERT_TRUE(Seen({"HELD ", "subject=jxiis.stk.curr"})) << host->Out();
    host->Command("release jxiis.fin.new");
    host->Command("release jxiis.stk.curr");
    CXGrid* grid = cell->GetGrid();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return cell->GetTable()->GetCell(0, 2)->text == "Second Co" && cell->GetFinRequestId() != 0 &&
                   grid->QuickGetText(1, 0) == std::string("2023");
        },
        kLong))
        << host->Out();
    struct Column {
        int col;
        std::string heading;
    };
    const Column columns[] = {{1, "2023"}, {2, "2022"}, {3, ""}, {4, ""}, {5, ""}};
    for (const Column& c : columns)
        EXPECT_EQ(std::string(grid->QuickGetText(c.col, 0)), c.heading) << "column " << c.col;
}

// The symbol emptied while its price is on its way: the cell forgets the price request with the
// figures', so the late reply writes no name or price beside the empty editor and asks for no
// figures.
TEST_F(FnCellsRoadTest, HighlightEmptiedWhileItsPriceIsOnItsWayStaysEmpty) {
    if (FnRoadInRoot()) return;
    WriteByCode("jxiis.stk.curr", {{"A000001", FnRoadCurr("First Co", 12.5f, 0.5f, 4.17f, '2')}});
    WriteByCode("jxiis.fin.new", {{"A000001", FnRoadGeneral(0, 0, {}, {})}});
    Connect();
    host->Command("hold jxiis.stk.curr");
    ASSERT_TRUE(host->WaitFor("HOLD subject=jxiis.stk.curr", kLong)) << host->Out();
    auto* cell = Open<CFnGeneralWnd>(1, 3060, "A000001", false);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(Seen({"HELD ", "subject=jxiis.stk.curr"})) << host->Out();
    ASSERT_GE(cell->GetPriceRequestId(), kFirstRequestId);
    cell->SetCode("");
    EXPECT_EQ(cell->GetPriceRequestId(), 0);
    host->Command("release jxiis.stk.curr");
    ASSERT_TRUE(Seen({"RP ", "subject=jxiis.stk.curr"})) << host->Out();
    FnRoadPump();
    EXPECT_EQ(cell->GetTable()->GetCell(0, 2)->text, "");
    EXPECT_EQ(host->Count({"RQ ", "subject=jxiis.fin.new"}), 0) << host->Out();
}

// The summary emptied while its figures are on their way: the late reply fills none of the cleared
// grid beside the empty editor.
TEST_F(FnCellsRoadTest, SummaryEmptiedWhileItsFiguresAreOnTheirWayStaysEmpty) {
    if (FnRoadInRoot()) return;
    WriteByCode("jxiis.fin.summ.new",
                {{"A000001", FnRoadSummary(1, {{202406, std::vector<double>(33, 1.0)}})}});
    Connect();
    host->Command("hold jxiis.fin.summ.new");
    ASSERT_TRUE(host->WaitFor("HOLD subject=jxiis.fin.summ.new", kLong)) << host->Out();
    auto* cell = Open<CFnSummaryWnd>(1, 3061, "A000001", false);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(Seen({"HELD ", "subject=jxiis.fin.summ.new"})) << host->Out();
    ASSERT_GE(cell->GetRequestId(), kFirstRequestId);
    cell->SetCode("");
    EXPECT_EQ(cell->GetRequestId(), 0);
    host->Command("release jxiis.fin.summ.new");
    ASSERT_TRUE(Seen({"RP ", "subject=jxiis.fin.summ.new"})) << host->Out();
    FnRoadPump();
    EXPECT_EQ(std::string(cell->GetGrid()->QuickGetText(3, 0)), "");
}

// The request layer's failure notice (a reply with id 0) while the shareholders are asked for
// ends the cell's wait cursor and forgets the request, whose reply, if it comes, is not read.
TEST_F(FnCellsRoadTest, ShareholdersEndTheirWaitOnTheFailureNotice) {
    if (FnRoadInRoot()) return;
    WriteByCode("jxiis.stk.share.holder",
                {{"A000001", FnRoadShareholders(12.5f, 20241115, 1, {{1, "Holder", "", "1", 1000, 0.01f}})}});
    Connect();
    host->Command("hold jxiis.stk.share.holder");
    ASSERT_TRUE(host->WaitFor("HOLD subject=jxiis.stk.share.holder", kLong)) << host->Out();
    auto* cell = Open<CFnShareholdersWnd>(5, 3063, "A000001", false);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(Seen({"HELD ", "subject=jxiis.stk.share.holder"})) << host->Out();
    ASSERT_GE(cell->GetRequestId(), kFirstRequestId);
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(cell->m_hWnd), 1);
    cell->SendMessage(kTabWexReply, 0, 0);
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(cell->m_hWnd), 0);
    EXPECT_EQ(cell->GetRequestId(), 0);
    host->Command("release jxiis.stk.share.holder");
    ASSERT_TRUE(Seen({"RP ", "subject=jxiis.stk.share.holder"})) << host->Out();
    FnRoadPump();
    EXPECT_EQ(cell->GetGrid()->GetNumberRows(), 0);
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(cell->m_hWnd), 0);
}

}  // namespace
