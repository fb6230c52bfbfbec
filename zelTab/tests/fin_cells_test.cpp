// The financial cells' own rules without a host: the period headings of the highlight and summary
// grids, the shareholder names, shares and values, the shareholder grid (widths, selection, the
// heading's sort arrow) and the summary's columns that follow its width.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fin/fngeneral.h"
#include "fin/fnshareholders.h"
#include "fin/fnsummary.h"
#include "paltest/guitest.h"
#include "zelcontrol/buttonex.h"
#include "zeldrawing/color.h"

namespace {

struct FinCellsApp {
    FinCellsApp() { paltest::GuiApp(); }
};

// A shareholder entry with its three name parts.
std::vector<char> FinCellsEntry(const std::string& first, const std::string& second,
                                const std::string& third) {
    std::vector<char> entry(CFnShareholdersWnd::kEntrySize, '\0');
    first.copy(entry.data() + 2, 90);
    second.copy(entry.data() + 92, 120);
    third.copy(entry.data() + 212, 330);
    return entry;
}

}  // namespace

TEST(FnGeneral, PeriodHeadingsByQuarterYearAndDate) {
    struct Case {
        std::int32_t date;
        bool period;
        const char* heading;
    };
    const Case cases[] = {
        {20240930, true, "Q3  2024"}, {20241231, true, "2024"},        {20230930, true, "2023"},
        {20250331, true, "Q1  2025"}, {20240630, true, "Q2  2024"},    {20241130, true, "Q4  2024"},
        {20251231, true, "2025"},     {20240315, false, "15/03/2024"}, {20241231, false, "31/12/2024"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFnGeneralWnd::PeriodHeading(c.date, c.period, 2024), c.heading)
            << c.date << " " << c.period;
}

TEST(FnSummary, PeriodHeadingsByQuarterOrTheMonthText) {
    struct Case {
        std::int32_t period;
        const char* heading;
    };
    const Case cases[] = {{202406, "2Q 24"}, {202412, "4Q 24"}, {202401, "1Q 24"}, {202409, "3Q 24"},
                          {199910, "4Q 99"}, {202400, "00"},    {2024, ""},        {0, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(CFnSummaryWnd::PeriodHeading(c.period), c.heading) << c.period;
}

TEST(FnShareholders, NamesInThaiAndFiguresRoundedAsShown) {
    // "บริษัท" in UTF-8 and in CP874.
    const std::string thai = "\xE0\xB8\x9A\xE0\xB8\xA3\xE0\xB8\xB4\xE0\xB8\xA9\xE0\xB8\xB1\xE0\xB8\x97";
    const std::string thai874 = "\xBA\xC3\xD4\xC9\xD1\xB7";
    struct Name {
        std::string first, second, third, shown;
    };
    const Name names[] = {
        {"  Mr. ", "John", " Smith ", "Mr.John Smith"},
        {"Alpha", "", "Beta", "Alpha Beta"},  // no second part: a blank between the others
        {"", "", "", ""},
        {thai, " Co.", "Ltd", thai874 + "Co. Ltd"},
        {"\xEA\xB0\x80", "", "X", "? X"},  // a Korean letter has no CP874 form
    };
    for (const Name& n : names) {
        const std::vector<char> entry = FinCellsEntry(n.first, n.second, n.third);
        EXPECT_EQ(CFnShareholdersWnd::EntryName(entry.data()), n.shown) << n.first << "|" << n.third;
    }
    struct Value {
        std::int64_t shares;
        float last;
        const char* shown;
    };
    const Value values[] = {{1000000, 12.5f, "12.50"},
                            {123456789, 3.14f, "387.65"},
                            {9000000000000000, 1000.0f, "9,000,000,000,000.00"},  // no overflow
                            {0, 12.5f, "0.00"}};
    for (const Value& v : values)
        EXPECT_EQ(CFnShareholdersWnd::MarketValueText(v.shares, v.last), v.shown) << v.shares;
    EXPECT_EQ(CFnShareholdersWnd::PercentText(4.995f), "5.00");
    EXPECT_EQ(CFnShareholdersWnd::PercentText(12.344f), "12.34");
}

// The grid alone in a window: widths shared by the ratios, the selected row's colours, and the
// heading click that sets and turns the sort arrow without moving rows.
TEST(FnGrid, WidthsSelectionAndTheSortArrow) {
    FinCellsApp app;
    paltest::HostWindow parent(600, 300);
    CFnGrid grid(&parent);
    ASSERT_TRUE(grid.CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 450 + 0, 250}, &parent, 2022));
    grid.SetColumns({"No.", "Shareholder", "Share", "%", "Market Value"}, {10, 140, 30, 15, 30});
    grid.MoveWindow(0, 0, 450 + grid.GetVS_Width(), 250);
    const int widths[] = {20, 280, 60, 30, 60};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid.GetColWidth(c), widths[c]) << c;
    grid.SetNumberRows(3);
    for (long r = 0; r < 3; ++r) {
        grid.PrepareRow(r);
        grid.QuickSetText(0, r, std::to_string(r + 1).c_str());
    }
    CUGCell cell;
    grid.GetCell(1, 0, &cell);
    EXPECT_EQ(cell.GetAlignment(), UG_ALIGNLEFT | UG_ALIGNVCENTER);
    grid.GetCell(3, 0, &cell);
    EXPECT_EQ(cell.GetAlignment(), UG_ALIGNRIGHT | UG_ALIGNVCENTER);

    pal::RECT rc{};
    grid.GetCellRect(1, 1, &rc);
    paltest::Click(grid, pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    EXPECT_EQ(grid.GetSelectedRow(), 1);
    CUGCell shown;
    grid.OnGetCell(2, 1, &shown);
    EXPECT_EQ(shown.GetBackColor(), zelGetColor2(10, 0));
    EXPECT_EQ(shown.GetTextColor(), zelGetColor2(11, 0));

    struct Heading {
        int col;
        int sort_col, direction;
        long arrow;
    };
    const Heading clicks[] = {{1, 1, 0, CFnSortArrowType::kUp},
                              {1, 1, 1, CFnSortArrowType::kDown},
                              {3, 3, 0, CFnSortArrowType::kUp}};
    for (const Heading& h : clicks) {
        grid.GetCellRect(h.col, -1, &rc);
        paltest::Click(grid, pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
        EXPECT_EQ(grid.GetSortColumn(), h.sort_col);
        EXPECT_EQ(grid.GetSortDirection(), h.direction);
        grid.GetCell(h.col, -1, &cell);
        EXPECT_EQ(cell.GetCellType(), grid.GetSortArrowIndex());
        EXPECT_EQ(cell.GetCellTypeEx(), h.arrow);
    }
    grid.GetCell(1, -1, &cell);  // the heading clicked before keeps its arrow
    EXPECT_EQ(cell.GetCellTypeEx(), CFnSortArrowType::kDown);
    EXPECT_STREQ(grid.QuickGetText(0, 0), "1");  // rows keep their order
    paltest::SaveScreenshot(paltest::Grab(grid), "fin_shareholder_grid_sorted");

    // Without an owner a heading click changes nothing.
    CFnGrid orphan(nullptr);
    ASSERT_TRUE(orphan.CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 300, 100}, &parent, 2023));
    orphan.SetColumns({"A", "B"}, {1, 1});
    orphan.GetCellRect(0, -1, &rc);
    paltest::Click(orphan, pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    EXPECT_EQ(orphan.GetSortColumn(), -1);
}

// The summary hides its seventh and eighth period columns below 1,270 pixels and gives them the
// width of column 8 from there on (before the grid shares its width out).
TEST(FnSummary, PeriodColumnsFollowTheWidth) {
    FinCellsApp app;
    paltest::HostWindow parent(1400, 600);
    CFnSummaryWnd cell(0);
    ASSERT_TRUE(cell.Create(nullptr, nullptr, 0x56010000, pal::RECT{0, 0, 0, 0}, &parent, 3061));
    struct Case {
        int width;
        bool hidden;
    };
    for (const Case& c : {Case{1269, true}, Case{1270, false}, Case{900, true}, Case{1390, false}}) {
        cell.MoveWindow(0, 0, c.width, 500);
        CXGrid* grid = cell.GetGrid();
        ASSERT_NE(grid, nullptr);
        if (c.hidden) {
            EXPECT_EQ(grid->GetColWidth(9), 0) << c.width;
            EXPECT_EQ(grid->GetColWidth(10), 0) << c.width;
        } else {
            // As wide as column 8 (the last column also takes what the shares leave over).
            EXPECT_GT(grid->GetColWidth(9), 0) << c.width;
            EXPECT_EQ(grid->GetColWidth(9), grid->GetColWidth(8)) << c.width;
            EXPECT_GT(grid->GetColWidth(10), 0) << c.width;
        }
    }
    cell.DestroyWindow();
}

namespace {

// Whether a toolbar button of a financial cell is a tab stop: the highlight and summary cells
// make theirs without one, the shareholders cell with one.
TEST(FinCells, ToolbarButtonsAreTabStopsOnlyInTheShareholdersCell) {
    FinCellsApp app;
    paltest::HostWindow parent(900, 500);
    CFnGeneralWnd general(0);
    CFnSummaryWnd summary(0);
    CFnShareholdersWnd holders;
    ASSERT_TRUE(general.Create(nullptr, nullptr, 0x56010000, pal::RECT{0, 0, 800, 400}, &parent, 3060));
    ASSERT_TRUE(summary.Create(nullptr, nullptr, 0x56010000, pal::RECT{0, 0, 800, 400}, &parent, 3061));
    ASSERT_TRUE(holders.Create(nullptr, nullptr, 0x56010000, pal::RECT{0, 0, 800, 400}, &parent, 3063));
    struct Case {
        const char* name;
        zelcontrol::IButtonEx* button;
        bool tab_stop;
    };
    const Case cases[] = {
        {"highlight Refresh", general.GetRefreshButton(), false},
        {"highlight Excel", general.GetExcelButton(), false},
        {"summary Refresh", summary.GetRefreshButton(), false},
        {"summary Excel", summary.GetExcelButton(), false},
        {"summary View", summary.GetViewButton(), false},
        {"shareholders Refresh", holders.GetRefreshButton(), true},
        {"shareholders Excel", holders.GetExcelButton(), true},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.button, nullptr) << c.name;
        const pal::DWORD style = c.button->GetWnd()->GetStyle();
        EXPECT_EQ((style & pal::WS_TABSTOP) != 0, c.tab_stop) << c.name;
        EXPECT_EQ(style & 0x56000000u, 0x56000000u) << c.name;
    }
    for (pal::CWnd* cell : {static_cast<pal::CWnd*>(&general), static_cast<pal::CWnd*>(&summary),
                            static_cast<pal::CWnd*>(&holders)})
        cell->DestroyWindow();
}

}  // namespace
