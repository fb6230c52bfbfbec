// The grid's cells, rows, layout, painting order, clicks, scrolling, hints and export, as the
// tab screens' grids call them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "paltest/guitest.h"
#include "ugrid/ugctrl.h"
#include "zodori.h"

namespace {

// A grid that records the kit's notifications in order.
class RecordingGrid : public CUGCtrl {
public:
    std::vector<std::string> events;
    std::vector<std::pair<int, long>> painted;
    pal::RECT adjusted{};
    std::string hint = "tip";

    void OnSetup() override {
        SetNumberCols(3);
        SetNumberRows(20);
        SetColWidth(0, 50);
        SetColWidth(1, 60);
        SetColWidth(2, 70);
        SetDefRowHeight(20);
        SetTH_Height(20);
    }
    void OnGetCell(int col, long row, CUGCell*) override { painted.emplace_back(col, row); }
    void OnLClicked(int col, long row, int updn, pal::RECT*, pal::POINT*, int) override {
        events.push_back("L" + std::to_string(col) + "," + std::to_string(row) + (updn ? "d" : "u"));
    }
    void OnRClicked(int col, long row, int updn, pal::RECT*, pal::POINT*, int) override {
        events.push_back("R" + std::to_string(col) + "," + std::to_string(row) + (updn ? "d" : "u"));
    }
    void OnDClicked(int col, long row, pal::RECT*, pal::POINT*, int) override {
        events.push_back("D" + std::to_string(col) + "," + std::to_string(row));
    }
    void OnTH_LClicked(int col, long row, int updn, pal::RECT*, pal::POINT*, int) override {
        events.push_back("TH" + std::to_string(col) + "," + std::to_string(row) + (updn ? "d" : "u"));
    }
    using CUGCtrl::OnVScroll;
    void OnVScroll(long row) override { events.push_back("V" + std::to_string(row)); }
    int OnHint(int col, long row, int section, std::string* text) override {
        *text = hint + std::to_string(col) + "," + std::to_string(row) + "/" + std::to_string(section);
        return hint.empty() ? 0 : 1;
    }
    void OnAdjustComponentSizes(pal::RECT* grid, pal::RECT*, pal::RECT*, pal::RECT*, pal::RECT*, pal::RECT*,
                                pal::RECT*) override {
        adjusted = *grid;
        events.push_back("adjust");
    }
};

// A cell type that remembers the cells it painted.
class MarkType : public CUGCellType {
public:
    std::vector<std::pair<int, long>> drawn;
    void OnDraw(pal::CDC* dc, pal::RECT* rect, int col, long row, CUGCell* cell, int selected,
                int current) override {
        drawn.emplace_back(col, row);
        CUGCellType::OnDraw(dc, rect, col, row, cell, selected, current);
    }
};

// The exporter's calls as text.
class RecordingExport : public IDataExport {
public:
    virtual ~RecordingExport() = default;
    std::vector<std::string> calls;
    void SetSize(int c, int r) override {
        calls.push_back("size " + std::to_string(c) + "x" + std::to_string(r));
    }
    void SetMergeRange(int, int, int, int) override {}
    void SetColumnWidth(int c, int w) override {
        calls.push_back("width " + std::to_string(c) + "=" + std::to_string(w));
    }
    void SetHeaderCell(int c, int r, const char* t, int a, int, int) override {
        calls.push_back("head " + std::to_string(c) + "," + std::to_string(r) + " " + t + " " +
                        std::to_string(a));
    }
    void SetCell(int c, int r, const char* t, int a, int, int) override {
        calls.push_back("cell " + std::to_string(c) + "," + std::to_string(r) + " " + t + " " +
                        std::to_string(a));
    }
    void ExportToExcel() override { calls.push_back("excel"); }
    void Print() override {}
    void SaveAsExcel(int, int, int) override {}
    void SaveAsText(int, int, int) override {}
    void SetTextCell(int, int, const char*, const char*, int, int, int) override {}
    void ExportToExcelEx() override {}
    void SaveAsExcelEx(int, int, int) override {}
    void SaveAsTextEx(int, int, int) override {}
};

struct GridApp {
    GridApp() { paltest::GuiApp(); }
};

struct GridFixture : GridApp {
    GridFixture() : parent(300, 300) {
        created = grid.CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 200, 200}, &parent, 7);
    }
    paltest::HostWindow parent;
    RecordingGrid grid;
    bool created = false;
};

TEST(UGCells, SparseCellsTakeTheirColumnDefaultsAndHeadingsUseNegativeNumbers) {
    GridFixture f;
    ASSERT_TRUE(f.created);
    RecordingGrid& g = f.grid;
    CUGCell def;
    def.SetAlignment(UG_ALIGNRIGHT | UG_ALIGNVCENTER);
    def.SetTextColor(0x0000FF);
    ASSERT_EQ(g.SetColDefault(1, &def), UG_SUCCESS);
    ASSERT_EQ(g.QuickSetText(1, 4, "12.50"), UG_SUCCESS);
    g.QuickSetTextColor(1, 4, 0x00FF00);
    g.QuickSetParam(1, 4, 77);
    CUGCell cell;
    ASSERT_EQ(g.GetCell(1, 4, &cell), UG_SUCCESS);
    EXPECT_STREQ(cell.GetText(), "12.50");
    EXPECT_EQ(cell.GetTextColor(), 0x00FF00u);                        // its own colour wins
    EXPECT_EQ(cell.GetAlignment(), UG_ALIGNRIGHT | UG_ALIGNVCENTER);  // the default fills the rest
    EXPECT_EQ(cell.GetParam(), 77);
    g.GetCell(1, 5, &cell);  // a cell never set: the default alone
    EXPECT_STREQ(cell.GetText(), "");
    EXPECT_EQ(cell.GetTextColor(), 0x0000FFu);

    struct Case {
        int col;
        long row;
        int answer;
    };
    g.SetTH_NumberRows(2);
    g.SetSH_NumberCols(1);
    const Case cases[] = {
        {0, -1, UG_SUCCESS}, {0, -2, UG_SUCCESS}, {0, -3, UG_ERROR},   {-1, 0, UG_SUCCESS},
        {-2, 0, UG_ERROR},   {3, 0, UG_ERROR},    {0, 19, UG_SUCCESS}, {0, 20, UG_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
        EXPECT_EQ(g.QuickSetText(c.col, c.row, "x"), c.answer);
    }
    EXPECT_STREQ(g.QuickGetText(0, -2), "x");
    // The side heading sits left of column 0, the heading rows above row 0 (-1 nearest).
    pal::RECT head{}, head2{}, side{}, first{};
    ASSERT_EQ(g.GetCellRect(0, -1, &head), UG_SUCCESS);
    ASSERT_EQ(g.GetCellRect(0, -2, &head2), UG_SUCCESS);
    ASSERT_EQ(g.GetCellRect(-1, 0, &side), UG_SUCCESS);
    ASSERT_EQ(g.GetCellRect(0, 0, &first), UG_SUCCESS);
    EXPECT_EQ(head.bottom, first.top);
    EXPECT_EQ(head2.bottom, head.top);
    EXPECT_EQ(side.right, first.left);
}

TEST(UGCells, RowsMoveTheirCellsWhenInsertedAndDeleted) {
    GridFixture f;
    RecordingGrid& g = f.grid;
    g.SetNumberRows(3);
    for (long r = 0; r < 3; ++r)
        g.QuickSetText(0, r, std::to_string(r).c_str());
    g.QuickSetText(0, -1, "head");
    ASSERT_EQ(g.InsertRow(1), UG_SUCCESS);
    EXPECT_EQ(g.GetNumberRows(), 4);
    const char* after_insert[] = {"0", "", "1", "2"};
    for (long r = 0; r < 4; ++r)
        EXPECT_STREQ(g.QuickGetText(0, r), after_insert[r]) << r;
    ASSERT_EQ(g.DeleteRow(0), UG_SUCCESS);
    const char* after_delete[] = {"", "1", "2"};
    for (long r = 0; r < 3; ++r)
        EXPECT_STREQ(g.QuickGetText(0, r), after_delete[r]) << r;
    EXPECT_EQ(g.InsertRow(5), UG_ERROR);
    EXPECT_EQ(g.DeleteRow(3), UG_ERROR);
    ASSERT_EQ(g.AppendRow(), UG_SUCCESS);
    EXPECT_EQ(g.GetNumberRows(), 4);
    // The grid's own data source empties the data cells but keeps the rows and the headings.
    EXPECT_EQ(g.RemoveDataSource(1), UG_ERROR);
    ASSERT_EQ(g.RemoveDataSource(0), UG_SUCCESS);
    EXPECT_EQ(g.GetNumberRows(), 4);
    EXPECT_STREQ(g.QuickGetText(0, 1), "");
    EXPECT_STREQ(g.QuickGetText(0, -1), "head");
    // Rows cut off take their cells with them: a later row of that number starts empty.
    g.QuickSetText(0, 3, "last");
    g.SetNumberRows(3);
    g.SetNumberRows(4);
    EXPECT_STREQ(g.QuickGetText(0, 3), "");
    ASSERT_EQ(g.DeleteAll(), UG_SUCCESS);
    EXPECT_EQ(g.GetNumberRows(), 0);
    EXPECT_EQ(g.GetBottomRow(), -1);
}

TEST(UGCells, HiddenWidthsJoinsLockedRowsAndScrolling) {
    GridFixture f;
    RecordingGrid& g = f.grid;
    g.SetVS_Width(16);
    // A width of 0 hides the column: clicks find the next one.
    g.SetColWidth(1, 0);
    int col = 0;
    long row = 0;
    ASSERT_TRUE(g.HitTest(pal::POINT{55, 25}, &col, &row));
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 0);
    g.SetColWidth(1, 60);
    // A joined range paints and answers as its first cell.
    ASSERT_EQ(g.JoinCells(0, 2, 1, 3), UG_SUCCESS);
    pal::RECT joined{};
    ASSERT_EQ(g.GetCellRect(1, 3, &joined), UG_SUCCESS);
    EXPECT_EQ(joined.left, 0);
    EXPECT_EQ(joined.right, 110);
    EXPECT_EQ(joined.bottom - joined.top, 40);
    ASSERT_TRUE(g.HitTest(pal::POINT{100, joined.top + 30}, &col, &row));
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 2);
    // 200 pixels less a 20-pixel heading: nine rows fit.
    EXPECT_EQ(g.GetBottomRow(), 8);
    // Locked rows stay while the rest scrolls; the top row never goes above them.
    ASSERT_EQ(g.UnJoinCells(1, 3), UG_SUCCESS);
    g.LockRows(2);
    g.SendMessage(pal::WM_VSCROLL, pal::SB_LINEDOWN, 0);
    EXPECT_EQ(g.GetTopRow(), 3);
    pal::RECT locked{}, next{};
    ASSERT_EQ(g.GetCellRect(0, 1, &locked), UG_SUCCESS);
    ASSERT_EQ(g.GetCellRect(0, 3, &next), UG_SUCCESS);
    EXPECT_EQ(next.top, locked.bottom);
    EXPECT_EQ(g.GetCellRect(0, 2, &next), UG_ERROR);  // scrolled out of sight
    g.SetTopRow(0);
    EXPECT_EQ(g.GetTopRow(), 2);
    // Never past the last page: seven rows fit under the two locked ones, so 13 to 19 show.
    g.SetTopRow(1000);
    EXPECT_EQ(g.GetTopRow(), 13);
    EXPECT_EQ(g.GetBottomRow(), 19);
    g.events.clear();
    // The wheel scrolls three rows a notch.
    g.SetTopRow(10);
    g.SendMessage(pal::WM_MOUSEWHEEL, static_cast<pal::WPARAM>(120 << 16), 0);
    EXPECT_EQ(g.GetTopRow(), 7);
    EXPECT_EQ(g.events, (std::vector<std::string>{"V10", "V7"}));
}

TEST(UGCells, CellsAreAskedForBeforePaintingAndClicksComeDownThenUp) {
    GridFixture f;
    RecordingGrid& g = f.grid;
    MarkType mark;
    const int index = g.AddCellType(&mark);
    EXPECT_GE(index, 1);
    g.QuickSetCellType(2, 1, index);
    g.QuickSetBackColor(0, 0, 0x00123456);
    // Cell (1, 2) spans x 50..110, y 60..80: style 12 draws its right and bottom lines.
    pal::CPen pen(pal::PS_SOLID, 1, 0x000000FF);
    g.QuickSetBorder(1, 2, UG_BDR_RTHIN | UG_BDR_BTHIN);
    g.QuickSetBorderColor(1, 2, &pen);
    g.QuickSetBackColor(1, 2, 0x00FFFFFF);
    // Cell (2, 3) spans x 110..180, y 80..100: its text right-aligned.
    g.QuickSetText(2, 3, "88");
    g.QuickSetAlignment(2, 3, UG_ALIGNRIGHT | UG_ALIGNVCENTER);
    g.QuickSetBackColor(2, 3, 0x00FFFFFF);
    g.painted.clear();
    ASSERT_TRUE(paltest::ShowAndExpose(f.parent));
    const QImage image = paltest::Grab(g);
    EXPECT_EQ(paltest::PixelAt(image, 10, 30), 0x00123456u);
    EXPECT_EQ(paltest::PixelAt(image, 109, 70), 0x000000FFu);
    EXPECT_EQ(paltest::PixelAt(image, 80, 79), 0x000000FFu);
    EXPECT_EQ(paltest::PixelAt(image, 50, 70), 0x00FFFFFFu);  // no left line
    const QRect ink = paltest::InkBounds(image, 0x00FFFFFF, QRect(110, 80, 70, 20));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.left(), 145);
    // Every shown cell is asked for, the heading row first; the added type paints its cell.
    ASSERT_FALSE(g.painted.empty());
    EXPECT_EQ(g.painted.front(), (std::pair<int, long>{0, -1}));
    EXPECT_NE(std::find(g.painted.begin(), g.painted.end(), std::pair<int, long>{2, 8}), g.painted.end());
    EXPECT_EQ(std::find(g.painted.begin(), g.painted.end(), std::pair<int, long>{2, 12}), g.painted.end());
    EXPECT_EQ(mark.drawn, (std::vector<std::pair<int, long>>{{2, 1}}));

    g.events.clear();
    paltest::Click(g, pal::POINT{60, 45});  // column 1, row 1
    paltest::Click(g, pal::POINT{10, 10});  // heading of column 0
    paltest::Click(g, pal::POINT{120, 25}, Qt::RightButton);
    paltest::DoubleClick(g, pal::POINT{10, 25});
    ASSERT_GE(g.events.size(), 7u);
    const std::vector<std::string> first(g.events.begin(), g.events.begin() + 6);
    EXPECT_EQ(first, (std::vector<std::string>{"L1,1d", "L1,1u", "TH0,-1d", "TH0,-1u", "R2,0d", "R2,0u"}));
    EXPECT_NE(std::find(g.events.begin(), g.events.end(), "D0,0"), g.events.end());
    EXPECT_EQ(g.GetCurrentRow(), 0);
    // A size change tells the new cell area.
    g.events.clear();
    g.MoveWindow(0, 0, 250, 150);
    EXPECT_NE(std::find(g.events.begin(), g.events.end(), "adjust"), g.events.end());
    EXPECT_EQ(g.adjusted.right - g.adjusted.left, 250);
    EXPECT_EQ(g.adjusted.top, 20);
}

TEST(UGCells, HintsAndExport) {
    GridFixture f;
    RecordingGrid& g = f.grid;
    EXPECT_EQ(g.GetHintText(0, 0), "");  // hints off
    g.UseHints(pal::TRUE);
    EXPECT_EQ(g.GetHintText(1, 2), "tip1,2/1");
    EXPECT_EQ(g.GetHintText(1, -1), "tip1,-1/2");
    g.hint.clear();
    EXPECT_EQ(g.GetHintText(1, 2), "");

    RecordingExport exporter;
    IDataExport* old = zodori::SetIDataExport(&exporter);
    g.SetNumberRows(1);
    g.QuickSetText(0, -1, "Price");
    g.QuickSetText(0, 0, "1.00");
    g.QuickSetAlignment(0, 0, UG_ALIGNRIGHT);
    g.QuickSetAlignment(1, 0, UG_ALIGNCENTER);
    EXPECT_EQ(g.ExportToExcel(), UG_SUCCESS);
    zodori::SetIDataExport(old);
    const std::vector<std::string> want = {
        "size 3x2",    "width 0=50",      "head 0,0 Price 1", "width 1=60",  "head 1,0  1", "width 2=70",
        "head 2,0  1", "cell 0,1 1.00 2", "cell 1,1  1",      "cell 2,1  0", "excel",
    };
    EXPECT_EQ(exporter.calls, want);
}

// A grid that forbids sizing its column 1 and its top heading.
class SizingGrid : public RecordingGrid {
public:
    std::vector<int> asked;
    int OnCanSizeCol(int col) override {
        asked.push_back(col);
        return col == 1 ? 0 : 1;
    }
    int OnCanSizeTopHdg() override { return 0; }
};

TEST(UGCells, HeadingEdgesSizeWhatTheGridAllows) {
    GridApp app;
    paltest::HostWindow parent(300, 300);
    SizingGrid g;
    ASSERT_TRUE(g.CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 250, 200}, &parent, 7));
    auto drag = [&](pal::POINT from, pal::POINT to) {
        paltest::MousePress(g, from);
        paltest::MouseMove(g, to);
        paltest::MouseRelease(g, to);
    };
    drag({50, 10}, {80, 10});  // column 0's right edge
    EXPECT_EQ(g.GetColWidth(0), 80);
    EXPECT_EQ(g.asked, std::vector<int>{0});
    drag({140, 10}, {170, 10});  // column 1's edge: refused, a click on the heading of column 2 instead
    EXPECT_EQ(g.GetColWidth(1), 60);
    EXPECT_EQ(g.asked, (std::vector<int>{0, 1}));
    EXPECT_NE(std::find(g.events.begin(), g.events.end(), "TH2,-1d"), g.events.end());
    drag({100, 20}, {100, 40});  // the heading's lower edge: refused
    EXPECT_EQ(g.GetTH_Height(), 20);
    // Scaled, the drag sets the base size that the scale multiplies.
    g.SetResizeCell(2.0f, 1.0f);
    EXPECT_EQ(g.GetColWidth(0), 160);
    drag({160, 10}, {180, 10});
    EXPECT_EQ(g.GetColWidth(0), 180);
    EXPECT_EQ(g.GetColWidth(2), 140);
}

}  // namespace
