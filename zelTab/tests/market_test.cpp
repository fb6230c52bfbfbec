// The market-data cells' own rules, without the host: the trade bar's scale rounding, the price
// list of traded volume by price, the bounds of a trade-by-price reply and of a subject, the
// contrast's shares and titles, and the trade-by-price grid.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "market/contrast.h"
#include "market/records.h"
#include "market/tradebar.h"
#include "market/tradebargrid.h"
#include "paltest/guitest.h"
#include "zeldrawing/color.h"
#include "zelutil/coreutil.h"
#include "zodori.h"

namespace {

// Checks the trade bar, contrast and trade-by-price code by calling it directly and comparing the
// results with tables of worked values. The record tests feed plain numbers, byte buffers and
// strings to free functions and static helpers, so they need no window. The grid tests build a
// fresh GridOnWindow, which starts the GUI and creates a grid on a host window, then add price
// rows and read back texts, widths and colours. The export test also puts a RecordingExporter in
// place of the current exporter and compares the calls it logged.
TEST(MarketRecords, RoundUpScaleNeverAnswersBelowItsValue) {
    struct Case {
        std::uint32_t value;
        bool margin;
        std::uint32_t want;
    };
    // The unit is the place of the second digit, or 1 below 10. The value is cut to that unit and
    // one unit is added, so 1150 gives 11 + 1 = 12 hundreds, 1200, and 9990 gives 99 + 1 = 100
    // hundreds, 10000. A margin first adds 15 percent, cut to a whole number: 1000 becomes 1150,
    // then 1200. Zero stays zero, and the largest 32-bit value stays as it is instead of wrapping.
    const Case cases[] = {
        {0, true, 0},
        {1000, true, 1200},
        {300, false, 310},
        {1150, false, 1200},
        {1990, false, 2000},
        {9990, false, 10000},
        {100, false, 110},
        {1, false, 2},
        {5, true, 6},
        {99, false, 100},
        {10, false, 11},
        {12, true, 14},  // 12 + 1.8 = 13, then one unit up
        {std::numeric_limits<std::uint32_t>::max(), true, std::numeric_limits<std::uint32_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.margin ? " with margin" : ""));
        EXPECT_EQ(RoundUpScale(c.value, c.margin), c.want);
        // Without a margin the result must lie strictly above the value, even for a round one such
        // as 100, which gives 110. Zero is left out because its scale is zero.
        if (c.value > 0 && !c.margin) {
            EXPECT_GT(RoundUpScale(c.value, false), c.value);
        }
    }
    // The scale of a largest total of 1000 and its labels.
    const std::uint32_t scale = RoundUpScale(1000, true);
    // The scale is 1200, a quarter of it is 300, and rounding up makes the step 310. Three steps
    // reach 930 and stay under the scale; a fourth, at 1240, would pass it.
    const std::uint32_t step = RoundUpScale(scale / 4, false);
    EXPECT_EQ(step, 310u);
    EXPECT_EQ(CTradeBarWnd::ScaleText(step), "310");
    EXPECT_EQ(CTradeBarWnd::ScaleText(2 * step), "620");
    EXPECT_EQ(CTradeBarWnd::ScaleText(3 * step), "930");
    // The two values show both forms of a label: 1,200,000 is shortened to thousands with a K,
    // while 900,000 is still written out in full.
    EXPECT_EQ(CTradeBarWnd::ScaleText(1200000), "1,200K");
    EXPECT_EQ(CTradeBarWnd::ScaleText(900000), "900,000");
}

TEST(MarketRecords, TradesMergeByPriceHighestFirst) {
    struct Case {
        std::vector<std::tuple<float, std::uint32_t, char>> trades;
        std::vector<PriceEntry> want;  // price, buy, sell, auction, total
        std::vector<std::uint32_t> answers;
    };
    // Builds an expected entry whose total is the sum of its three volumes. The last volumes are
    // not set here and are not compared in the loop below.
    auto entry = [](float p, std::uint32_t b, std::uint32_t s, std::uint32_t a) {
        PriceEntry e;
        e.price = p, e.buy = b, e.sell = s, e.auction = a, e.total = b + s + a;
        return e;
    };
    // Side '2' counts as buy, '1' as sell and the 'x' used here as auction. Each answer is the
    // total at that price right after the trade: in the first case 10.50 answers 100, then 130
    // once the 30 arrives, while 11.00 answers 50 in between. The list is ordered by price, not by
    // arrival.
    const Case cases[] = {
        {{{10.5f, 100, '2'}, {11.0f, 50, '1'}, {10.5f, 30, 'x'}},
         {entry(11.0f, 0, 50, 0), entry(10.5f, 100, 0, 30)},
         {100, 50, 130}},
        {{{7.0f, 5, '2'}, {7.0f, 6, '1'}, {7.0f, 7, 'x'}}, {entry(7.0f, 5, 6, 7)}, {5, 11, 18}},
        {{{1.0f, 1, '2'}, {3.0f, 3, '2'}, {2.0f, 2, '2'}, {0.5f, 4, '1'}},
         {entry(3.0f, 3, 0, 0), entry(2.0f, 2, 0, 0), entry(1.0f, 1, 0, 0), entry(0.5f, 0, 4, 0)},
         {1, 3, 2, 4}},
    };
    for (const Case& c : cases) {
        std::vector<PriceEntry> list;
        std::vector<std::uint32_t> answers;
        for (const auto& [p, v, side] : c.trades)
            answers.push_back(AddTrade(list, p, v, side));
        EXPECT_EQ(answers, c.answers);
        // A size mismatch ends the test here, because the loop below indexes both lists by the
        // length of the first.
        ASSERT_EQ(list.size(), c.want.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(list[i].price, c.want[i].price);
            EXPECT_EQ(list[i].buy, c.want[i].buy);
            EXPECT_EQ(list[i].sell, c.want[i].sell);
            EXPECT_EQ(list[i].auction, c.want[i].auction);
            EXPECT_EQ(list[i].total, c.want[i].total);
        }
    }
    // The last volume of each side is the last trade's.
    std::vector<PriceEntry> list;
    AddTrade(list, 5.0f, 10, '2');
    AddTrade(list, 5.0f, 3, '2');
    // The last volume is replaced by each buy while the sum grows: 10 then 3 leaves 3 as the last
    // and 13 as the sum.
    EXPECT_EQ(list[0].last_buy, 3u);
    EXPECT_EQ(list[0].buy, 13u);
}

TEST(MarketRecords, TradeRowsStayInTheBytesReadAndSubjectsInTheirField) {
    struct Case {
        std::int32_t count;
        int read;
        int want;
    };
    // A reply is 582 bytes followed by rows of 141 bytes, and 28782 is exactly 582 + 200 x 141.
    // The answer is the smallest of the stated count, 200 and the whole rows read. With 140 bytes
    // of a third row only 2 rows count, and a negative count or a read shorter than the first 582
    // bytes gives 0.
    const Case cases[] = {
        {3, 28782, 3},
        {250, 28782, 200},
        {5000, 582 + 141 * 3, 3},
        {5, 582 + 141 * 2 + 140, 2},
        {-1, 28782, 0},
        {0, 28782, 0},
        {5, 500, 0},
    };
    std::vector<char> record(kTradeReplySize, '\0');
    for (const Case& c : cases) {
        // The stated count sits at offset 29 and is copied in the machine's own byte order, unlike
        // the request below, which carries its count big-endian.
        std::memcpy(&record[29], &c.count, 4);
        EXPECT_EQ(TradeReplyRows(record.data(), c.read), c.want) << c.count << " in " << c.read;
    }
    // The request's input: code, '0', and 200 rows big-endian.
    const std::string in = TradeRequestInput("12345");
    ASSERT_EQ(in.size(), 65u);
    // The explicit length keeps the zero byte in the expected string, which would otherwise end at
    // the 5. It shows that the code field is padded with zero bytes.
    EXPECT_EQ(in.substr(0, 6), std::string("12345\0", 6));
    EXPECT_EQ(in[20], '0');
    EXPECT_EQ(in.substr(29, 4), std::string("\0\0\0\xC8", 4));
    // The code field holds 20 characters, so the 26 letters are cut after T and the '0' keeps its
    // place at offset 20.
    EXPECT_EQ(CurrRequestInput("ABCDEFGHIJKLMNOPQRSTUVWXYZ").substr(0, 21), "ABCDEFGHIJKLMNOPQRST0");

    char subject[kSubjectText];
    EXPECT_TRUE(MakeSubject(subject, "stcr.", "*.*.", "12345"));
    EXPECT_STREQ(subject, "stcr.*.*.12345");
    // The lengths are 5 + 4 + 24 = 33, one too many. The buffer still holds the subject built
    // above, so the empty string expected next shows that a failure clears it rather than leaving
    // an old or cut subject.
    EXPECT_FALSE(MakeSubject(subject, "stcr.", "*.*.", "012345678901234567890123"));  // 33 characters
    EXPECT_STREQ(subject, "");
}

TEST(MarketRecords, ContrastSharesAndTitles) {
    struct Case {
        std::int64_t buy, sell, other;
        double buy_share, sell_share, other_share;
    };
    // Buy and sell shares are cut to two decimals, not rounded, so 2 of 3 gives 0.66. The other
    // share takes what is left, 1 - 0.33 - 0.33 = 0.34, but only if it has volume: in the first
    // case it stays 0 although 0.01 is left over. A total of zero gives three zeros instead of a
    // division by zero.
    const Case cases[] = {
        {1, 2, 0, 0.33, 0.66, 0.0},
        {1, 1, 1, 0.33, 0.33, 0.34},
        {0, 0, 0, 0.0, 0.0, 0.0},
        {600, 300, 100, 0.6, 0.3, 0.1},
    };
    for (const Case& c : cases) {
        CContrastWnd::Row row;
        row.buy = c.buy, row.sell = c.sell, row.other = c.other, row.total = c.buy + c.sell + c.other;
        CContrastWnd::ComputeShares(row);
        SCOPED_TRACE(std::to_string(c.buy) + "/" + std::to_string(c.sell) + "/" + std::to_string(c.other));
        EXPECT_DOUBLE_EQ(row.buy_share, c.buy_share);
        EXPECT_DOUBLE_EQ(row.sell_share, c.sell_share);
        // This share comes from subtracting the other two, so it is compared with a small
        // tolerance for floating-point error.
        EXPECT_NEAR(row.other_share, c.other_share, 1e-12);
    }
    struct Title {
        std::string title;
        int width;
        std::string want;
    };
    // A title stays whole only if its length x 9 + 10 is below the width: 19 characters need 181
    // and fit in 200. Otherwise a break goes in after the tenth character, even inside a word, or
    // at the end of a shorter title.
    const Title titles[] = {
        {"Banking and Finance", 200, "Banking and Finance"},
        {"Banking and Finance", 40, "Banking an\rd Finance"},
        {"SET", 10, "SET\r"},
        {"0123456789", 100, "0123456789\r"},  // 10 x 9 + 10 is not below 100
    };
    for (const Title& t : titles)
        EXPECT_EQ(CContrastWnd::BreakTitle(t.title, t.width, 9), t.want) << t.title << " in " << t.width;
}

// Stands in for the real exporter and turns calls into short texts, so that their order and
// arguments can be compared as one list. The overrides with empty bodies leave no trace in that
// list.
class RecordingExporter : public IDataExport {
public:
    virtual ~RecordingExporter() = default;
    std::vector<std::string> calls;
    void SetSize(int c, int r) override {
        calls.push_back("size " + std::to_string(c) + "x" + std::to_string(r));
    }
    void SetMergeRange(int, int, int, int) override {}
    void SetColumnWidth(int, int) override {}
    void SetHeaderCell(int c, int r, const char* t, int a, int f, int b) override {
        // The closing 1 or 0 tells whether both colour arguments equal 0x20000000.
        calls.push_back("head " + std::to_string(c) + "," + std::to_string(r) + " " + t + " " +
                        std::to_string(a) + " " + std::to_string(f == 0x20000000 && b == 0x20000000));
    }
    void SetCell(int c, int r, const char* t, int a, int, int) override {
        // Only the first and last columns are logged, which keeps the expected list short while
        // still showing both ends of a row.
        if (c == 0 || c == 5)
            calls.push_back("cell " + std::to_string(c) + "," + std::to_string(r) + " " + t + " " +
                            std::to_string(a));
    }
    void ExportToExcel() override { calls.push_back("excel"); }
    void Print() override { calls.push_back("print"); }
    // The three arguments are logged as their sum, so "xls 0" stands for a call with three zeros.
    void SaveAsExcel(int a, int b, int c) override { calls.push_back("xls " + std::to_string(a + b + c)); }
    void SaveAsText(int a, int b, int c) override { calls.push_back("txt " + std::to_string(a + b + c)); }
    void SetTextCell(int, int, const char*, const char*, int, int, int) override {}
    void ExportToExcelEx() override {}
    void SaveAsExcelEx(int, int, int) override {}
    void SaveAsTextEx(int, int, int) override {}
};

// A base class is constructed before the members of the class derived from it, so the GUI
// application is there before GridOnWindow makes its windows.
struct GridApp {
    GridApp() { paltest::GuiApp(); }
};

// The parent is declared before the grid and so is destroyed after it. The grid is 416 wide, which
// leaves 400 for the columns beside a scroll bar of 16.
struct GridOnWindow : GridApp {
    GridOnWindow() : parent(500, 400) {
        created = grid.CreateGrid(0x50000000, pal::RECT{0, 0, 416, 300}, &parent, 3113);
    }
    std::vector<std::string> Prices() const {
        std::vector<std::string> out;
        for (long r = 0; r < grid.GetNumberRows(); ++r)
            out.emplace_back(grid.QuickGetText(0, r));
        return out;
    }
    paltest::HostWindow parent;
    CTradeBarGrid grid;
    bool created = false;
};

TEST(TradeBarGrid, RowsKeepPriceOrderAndOverwriteTheirPrice) {
    GridOnWindow g;
    ASSERT_TRUE(g.created);
    // Row -1 is the heading row.
    EXPECT_STREQ(g.grid.QuickGetText(3, -1), "ATO/ATC");

    for (float p : {10.0f, 12.5f, 11.0f})
        g.grid.AddPriceRow(p, 1, 2, 0, 3, 10.0f);
    EXPECT_EQ(g.Prices(), (std::vector<std::string>{"12.50", "11.00", "10.00"}));
    // A price already shown is written over; zero volumes show empty.
    g.grid.AddPriceRow(11.0f, 0, 0, 0, 0, 0.0f);
    EXPECT_EQ(g.grid.GetNumberRows(), 3);
    for (int c = 1; c < 6; ++c)
        EXPECT_STREQ(g.grid.QuickGetText(c, 1), "") << c;
    // A price of 0 or below always goes first.
    g.grid.AddPriceRow(0.0f, 1, 0, 0, 1, 1.0f);
    g.grid.AddPriceRow(-1.0f, 1, 0, 0, 1, 1.0f);
    // Both rows went to the top on arrival, so the later -1.00 stands above the 0, whose price
    // shows as empty text.
    EXPECT_EQ(g.Prices(), (std::vector<std::string>{"-1.00", "", "12.50", "11.00", "10.00"}));

    // Thousands separators in the price column still match.
    g.grid.ClearRows();
    EXPECT_EQ(g.grid.GetNumberRows(), 0);
    g.grid.AddPriceRow(1234.5f, 5, 0, 0, 5, 50.0f);
    // Starts at -1 so that a 0 afterwards proves the call wrote it. When the price is not found,
    // the call returns false and gives the row where it would belong: 1300 goes before 1,234.50 at
    // row 0, and 10 goes after it at row 1.
    long row = -1;
    EXPECT_TRUE(g.grid.FindPriceRow(0, "1234.50", &row));
    EXPECT_EQ(row, 0);
    EXPECT_FALSE(g.grid.FindPriceRow(0, "1300", &row));
    EXPECT_EQ(row, 0);
    EXPECT_FALSE(g.grid.FindPriceRow(0, "10", &row));
    EXPECT_EQ(row, 1);
    g.grid.AddPriceRow(1234.5f, 7, 0, 0, 7, 70.0f);
    EXPECT_EQ(g.grid.GetNumberRows(), 1);
    EXPECT_STREQ(g.grid.QuickGetText(1, 0), "7");
    EXPECT_STREQ(g.grid.QuickGetText(0, 0), "1,234.50");
}

// The columns share the grid's width less the scroll bar: each takes its single-precision share
// widened to double, times the width, truncated; the last takes the rest less 1.
TEST(TradeBarGrid, ColumnsTakeTheirShareOfTheWidthInWholePixels) {
    GridOnWindow g;
    ASSERT_TRUE(g.created);
    struct Case {
        int width;
        std::array<int, 6> columns;
    };
    // At 400 the first five columns take 342 and the last takes 400 - 342 - 1 = 57. The widths fit
    // a first share of 0.12, which in single precision lies just below 0.12, so 400 gives 47 and
    // not 48; computing in double precision throughout would break these values.
    const Case cases[] = {
        {400, {47, 68, 68, 72, 87, 57}},   {300, {35, 51, 51, 54, 65, 43}},
        {250, {29, 42, 42, 45, 54, 37}},   {1000, {119, 170, 170, 180, 219, 141}},
        {584, {70, 99, 99, 105, 128, 82}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        // The 16 added here is the scroll bar, which the grid takes off again before it shares out
        // the width.
        g.grid.MoveWindow(0, 0, k.width + 16, 300);
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(g.grid.GetColWidth(c), k.columns[static_cast<std::size_t>(c)]) << c;
    }
}

// A price wider than the price column's share widens the column to hold it whole; the other
// columns give up the room in proportion to their shares and the columns still fill the width.
// Rows cleared, the columns take their shares again.
TEST(TradeBarGrid, ThePriceColumnHoldsItsWidestPriceWhole) {
    GridOnWindow g;
    ASSERT_TRUE(g.created);
    g.grid.MoveWindow(0, 0, 400 + 16, 300);
    ASSERT_EQ(g.grid.GetColWidth(0), 47);
    g.grid.AddPriceRow(130300.0f, 1000, 0, 0, 1000, 1.96f);
    g.grid.AddPriceRow(9300.0f, 3920, 0, 0, 3920, 7.66f);
    pal::CClientDC dc(&g.grid);
    // The text is measured on the grid itself because its width depends on the font, so no pixel
    // count is fixed here.
    const int text = dc.GetTextExtent("130,300.00").cx;
    EXPECT_GE(g.grid.GetColWidth(0), text + 5);
    int sum = 0;
    for (int c = 0; c < 6; ++c)
        sum += g.grid.GetColWidth(c);
    // Widening the price column must not change the sum, which stays at 400 less the 1 that the
    // last column leaves free.
    EXPECT_EQ(sum, 399);
    EXPECT_LT(g.grid.GetColWidth(4), 87);
    g.grid.ClearRows();
    EXPECT_EQ(g.grid.GetColWidth(0), 47);
}

TEST(TradeBarGrid, PriceColoursFollowTheReferenceAndTheRowsStopAtAThousandAndOne) {
    GridOnWindow g;
    struct Case {
        float reference;  // 0: none set
        float price;
        pal::UINT role;
    };
    // The order of the cases matters. The last one expects 34, the role for a price below the
    // reference, because a reference of -3 is ignored and the 10 set by the case before still
    // holds. Clearing the rows does not reset the reference either.
    const Case cases[] = {
        {0, 5.0f, 32}, {10.0f, 11.0f, 32}, {10.0f, 9.0f, 34}, {10.0f, 10.0f, 47}, {-3.0f, 9.0f, 34}};
    for (const Case& c : cases) {
        g.grid.ClearRows();
        g.grid.SetReferencePrice(c.reference);
        g.grid.AddPriceRow(c.price, 1, 0, 0, 1, 1.0f);
        CUGCell cell;
        g.grid.GetCell(0, 0, &cell);
        EXPECT_EQ(cell.GetTextColor(), zelGetColor2(c.role, 0)) << c.reference << " " << c.price;
    }
    // Rows beyond 1000: the row at 1000 goes before the next is added.
    g.grid.ClearRows();
    // Prices rise, so each new row goes in at the top. With 1001 rows present, adding 1002 first
    // removes row 1000, the price 1.00, and adding 1003 removes 2.00. The count stays at 1001 and
    // the highest price is on top.
    for (int i = 1; i <= 1003; ++i)
        g.grid.AddPriceRow(static_cast<float>(i), 1, 0, 0, 1, 0.1f);
    EXPECT_EQ(g.grid.GetNumberRows(), 1001);
    EXPECT_STREQ(g.grid.QuickGetText(0, 0), "1,003.00");
}

TEST(TradeBarGrid, ExportCommandsFillTheExporterFirst) {
    GridOnWindow g;
    g.grid.AddPriceRow(12.5f, 10, 0, 0, 10, 100.0f);
    RecordingExporter exporter;
    // The previous exporter is kept so that it can be put back, since the recording one lives only
    // as long as this test.
    IDataExport* old = zodori::SetIDataExport(&exporter);
    struct Case {
        int command;
        std::string last;  // "" when nothing runs
    };
    const Case cases[] = {{40104, "excel"}, {40105, "xls 0"}, {40106, "txt 0"},
                          {40102, "print"}, {40101, ""},      {0, ""}};
    for (const Case& c : cases) {
        exporter.calls.clear();
        g.grid.RunExportCommand(c.command);
        if (c.last.empty()) {
            EXPECT_TRUE(exporter.calls.empty()) << c.command;
            continue;
        }
        ASSERT_FALSE(exporter.calls.empty());
        EXPECT_EQ(exporter.calls.back(), c.last);
        // Six columns by two rows: the heading and the single price row. Coming first, it shows
        // that the grid is handed over before the command itself runs.
        EXPECT_EQ(exporter.calls.front(), "size 6x2");
    }
    exporter.calls.clear();
    g.grid.RunExportCommand(40104);
    zodori::SetIDataExport(old);
    // Drops the final "excel" call, which leaves just the filling to compare. Grid row 0 appears
    // as export row 1 because the heading takes row 0.
    exporter.calls.pop_back();
    const std::vector<std::string> want = {"size 6x2",
                                           "head 0,0 Price 1 1",
                                           "head 1,0 Vol. B. 1 1",
                                           "head 2,0 Vol. S. 1 1",
                                           "head 3,0 ATO/ATC 1 1",
                                           "head 4,0 Total 1 1",
                                           "head 5,0 %Total 1 1",
                                           "cell 0,1 12.50 2",
                                           "cell 5,1 100.00 2"};
    EXPECT_EQ(exporter.calls, want);
}

// A subject of up to 32 characters fits its 32-character field (the request layer takes
// subjects of at most 32 characters); only a longer one overflows.
TEST(MarketRecords, ASubjectOfThirtyTwoCharactersFitsItsField) {
    struct Case {
        const char* prefix;
        const char* middle;
        std::string code;
        bool fits;
    };
    const Case cases[] = {
        {"stcr.", "*.*.", std::string(23, 'A'), true},       // 32 characters
        {"stock.cur.", "*.", std::string(20, 'B'), true},    // 32: a code of the full 20 characters
        {"stcr.", "*.*.", std::string(24, 'C'), false},      // 33
        {"stock.frnord.", "", std::string(20, 'D'), false},  // 33
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + c.middle + c.code);
        char subject[kSubjectText];
        EXPECT_EQ(MakeSubject(subject, c.prefix, c.middle, c.code.c_str()), c.fits);
        if (c.fits) {
            // The length is bounded by the field, so the read stays inside it even if a subject of
            // full length leaves no room for a closing zero byte.
            EXPECT_EQ(std::string(subject, strnlen(subject, sizeof subject)),
                      c.prefix + std::string(c.middle) + c.code);
        }
    }
}

}  // namespace
