// The report list: header-click sorts by numbers and texts with striping kept, ratio widths,
// masks, cells of rows older than their columns, the operations' edges, drawing, and the export
// to the data exporter and to a file.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "../controls/controltypes.h"
#include "zctest.h"
#include "zelcontrol/list.h"
#include "zeldrawing/color.h"
#include "zodori.h"

// Declared by hand for this test, so it has to be kept in step with the function's definition.
QB_EXPORT_C zelcontrol::IListCtrlEx* zelCreateListCtrl();

namespace {

// Rows are owner-drawn, so the pixel tests below check the list's own painting. LVS_SHOWSELALWAYS
// keeps the selection visible without the focus, which no test here sets.
constexpr pal::DWORD kStyle =
    pal::WS_VISIBLE | pal::LVS_REPORT | pal::LVS_OWNERDRAWFIXED | pal::LVS_SHOWSELALWAYS;

class List : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

// A list of `width` client pixels (no frame) on a host window.
struct ListFixture {
    // Declared before the list on purpose: members are destroyed in reverse order, so the list
    // goes before the window that hosts it. The constructor uses EXPECT because gtest's ASSERT
    // macros return from the function, which a constructor cannot do that way.
    paltest::HostWindow parent{500, 300};
    CListCtrlEx list;
    explicit ListFixture(int width = 400, int height = 200) {
        EXPECT_TRUE(list.Create(kStyle, pal::RECT{0, 0, width, height}, &parent, 11));
    }
    // The texts of one column from top to bottom, in the order now shown. The qualified call asks
    // the base control for the text it holds, not the list's own cell record, which GetCellText
    // reads.
    std::vector<std::string> Column(int c) {
        std::vector<std::string> texts;
        for (int r = 0; r < list.GetItemCount(); ++r)
            texts.push_back(list.pal::CListCtrl::GetItemText(r, c));
        return texts;
    }
};

TEST_F(List, FactoryAndCreatorMakeTheList) {
    zelcore::IZelUnknown* unknown = zelCreateObject(511);
    ASSERT_NE(unknown, nullptr);
    void* main = nullptr;
    EXPECT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), 0);
    // A cast from void* adjusts nothing, so it has to name exactly the interface that IID_Main
    // stands for.
    auto* list = static_cast<zelcontrol::IListCtrlEx*>(main);
    EXPECT_EQ(list->GetUnknown(), unknown);
    EXPECT_EQ(list->GetColumnCount(), 0);
    // A single Release answers 0 although QueryInterface has handed out a second pointer, so main
    // needs no Release of its own. From here on list must not be used.
    EXPECT_EQ(unknown->Release(), 0);
    zelcontrol::IListCtrlEx* created = zelCreateListCtrl();
    ASSERT_NE(created, nullptr);
    created->GetUnknown()->Release();
}

// Separators are dropped, not interpreted: "7:5" becomes 75, neither a ratio nor a time. Empty,
// non-numeric and null text all count as 0.
TEST_F(List, ReadNumberTextDropsSeparators) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"1,200", 1200}, {"30%", 30}, {"7:5", 75}, {"-1,234.5", -1234.5},
                 {"", 0},         {"abc", 0},  {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(zelcontrol::ReadNumberText(c.text), c.value) << (c.text ? c.text : "null");
}

TEST_F(List, HeaderClicksSortByNumbersThenTextsAndKeepStripes) {
    ListFixture f;
    f.list.InsertColumn(0, "Qty", 2, 150, 0);
    f.list.InsertColumn(1, "Name", 0, 150, 1);
    const char* numbers[] = {"1,200", "30%", "7:5", "30"};
    const char* names[] = {"beta", "Alpha", "gamma", "alpha2"};
    for (int i = 0; i < 4; ++i) {
        f.list.InsertItem(i, numbers[i]);
        f.list.SetItemText(i, 1, names[i]);
    }
    f.list.SetItemTextColor(0, 1, RgbMakePimColor(pal::RGB(200, 0, 0)));  // travels with its row
    // The second argument makes the column sortable, the third picks the comparison: 1 for
    // numbers, 0 for texts.
    f.list.SetSortColumn(0, 1, 1);
    f.list.SetSortColumn(1, 1, 0);
    // Answers the number of rows it coloured, here all 4.
    EXPECT_EQ(f.list.SetItemAlternateColor(1), 4);
    ASSERT_TRUE(paltest::ShowAndExpose(f.parent));

    // A real click on the first caption.
    pal::RECT first;
    f.list.Header().GetItemRect(0, &first);
    // Twenty pixels into the caption, well clear of the divider at its edge, where a press would
    // start resizing instead of a sort.
    paltest::Click(f.list.Header(), pal::POINT{first.left + 20, 4});
    // The values are 30, 30, 75 and 1200. "30%" and "30" tie and stay in the order they were
    // inserted.
    EXPECT_EQ(f.Column(0), (std::vector<std::string>{"30%", "30", "7:5", "1,200"}));
    EXPECT_EQ(f.list.GetLastSortColumn(), 0);
    EXPECT_EQ(f.list.GetAscending(), 1);
    f.list.SortByHeaderClick(0);
    EXPECT_EQ(f.list.GetAscending(), 0);
    // The second click on the same column turns the direction round, but the tied "30%" and "30"
    // keep their order: the sort is stable both ways, not a plain reversal.
    EXPECT_EQ(f.Column(0), (std::vector<std::string>{"1,200", "7:5", "30%", "30"}));
    // The colour was set on the "1,200" row, which went to the bottom in the first sort and is
    // back at the top after this one.
    EXPECT_EQ(f.list.GetItemTextColor(0, 1), RgbMakePimColor(pal::RGB(200, 0, 0)));
    // Another column starts ascending again, as texts without regard to case.
    f.list.SortByHeaderClick(1);
    EXPECT_EQ(f.list.GetAscending(), 1);
    EXPECT_EQ(f.Column(1), (std::vector<std::string>{"Alpha", "alpha2", "beta", "gamma"}));
    // Stripes follow the new positions; the row data are the cells again.
    for (int r = 0; r < 4; ++r) {
        // Even positions get the tinted colour and odd ones role 17, whichever row landed there. A
        // stripe that travelled with its row, as the text colour does, would break this pattern.
        const PimColor expected =
            r % 2 ? RgbMakePimColor(zelGetColor2(17, 0)) : ColorsetMakePimColor(12, 0.1f, -0.01f);
        EXPECT_EQ(f.list.GetItemBackColor(r, 0), expected) << r;
        EXPECT_EQ(f.list.GetItemBackColor(r, 1), expected) << r;
    }
    EXPECT_EQ(f.list.GetCellText(0, 1), "Alpha");
    // Not sortable: nothing moves.
    f.list.SetSortColumn(1, 0, 0);
    f.list.SortByHeaderClick(1);
    EXPECT_EQ(f.Column(1), (std::vector<std::string>{"Alpha", "alpha2", "beta", "gamma"}));
    zctest::SaveArtefact(paltest::Grab(f.list), "list_sorted");
}

// The third argument of Compare picks the mode by its size, 1 for numbers and 2 for texts, and the
// direction by its sign. A mode such as 3 treats the entries as equal. The entries are passed as
// pointers in LPARAMs, so they must live until the comparison is done.
TEST_F(List, EqualNumbersCompareEqualBothWays) {
    CSortClass::Entry a{0, "1,000"}, b{0, "1000"};
    const auto pa = reinterpret_cast<pal::LPARAM>(&a), pb = reinterpret_cast<pal::LPARAM>(&b);
    EXPECT_EQ(CSortClass::Compare(pa, pb, 1), 0);
    EXPECT_EQ(CSortClass::Compare(pb, pa, -1), 0);
    CSortClass::Entry c{0, "999"};
    EXPECT_EQ(CSortClass::Compare(reinterpret_cast<pal::LPARAM>(&c), pa, 1), -1);
    EXPECT_EQ(CSortClass::Compare(reinterpret_cast<pal::LPARAM>(&c), pa, -1), 1);
    EXPECT_EQ(CSortClass::Compare(pa, pb, 3), 0);
    // Texts: ASCII without case; a double-byte character's trail byte keeps its case.
    auto text = [](const char* x, const char* y, pal::LPARAM p) {
        CSortClass::Entry ex{0, x}, ey{0, y};
        return CSortClass::Compare(reinterpret_cast<pal::LPARAM>(&ex), reinterpret_cast<pal::LPARAM>(&ey), p);
    };
    EXPECT_EQ(text("ABC", "abc", 2), 0);
    EXPECT_EQ(text("abc", "ABD", 2), -1);
    EXPECT_EQ(text("abc", "ABD", -2), 1);
    // The trail bytes 0x41 and 0x61 are "A" and "a" when taken alone. Folding them would make two
    // different characters compare equal.
    EXPECT_NE(text("\x81\x41", "\x81\x61", 2), 0);
    // A text that is the beginning of another sorts before it.
    EXPECT_EQ(text("ab", "abc", 2), -1);
}

TEST_F(List, RatioWidthsFillTheClient) {
    ListFixture f(400);
    f.list.InsertColumnEx(0, "A", 0, -1, "", 1, 10, 0);
    f.list.InsertColumnEx(1, "B", 0, -1, "", 3, 10, 1);
    // Ratios 1 and 3 share 400 pixels as 100 and 300, and the last ratio column gets one pixel
    // more, so the widths add up to 401. No horizontal scroll bar may appear in spite of that
    // extra pixel.
    EXPECT_EQ(f.list.GetColumnWidth(0), 100);
    EXPECT_EQ(f.list.GetColumnWidth(1), 301);
    EXPECT_TRUE(f.list.GetNoHorzScroll());
    EXPECT_FALSE(f.list.GetStyle() & pal::WS_HSCROLL);
    // A second ratio for a column replaces its first in the total (1 + 1, not 1 + 3 + 1).
    f.list.SetColumnResizeRatio(1, 1);
    // With the old 3 still in the total, column 0 would get only 400 / 5 = 80.
    EXPECT_EQ(f.list.GetColumnWidth(0), 200);
    EXPECT_EQ(f.list.GetColumnWidth(1), 201);
    // A character-count column keeps its width; the ratio columns share the rest.
    f.list.InsertColumnEx(2, "C", 0, 4, "", -1, 10, 2);
    const int fixed = f.list.GetColumnWidth(2);
    EXPECT_GT(fixed, 10);
    // Whatever the font makes of the four characters, the three widths still add up to the client
    // width plus the one extra pixel.
    EXPECT_EQ(f.list.GetColumnWidth(0) + f.list.GetColumnWidth(1) + fixed, 401);
}

TEST_F(List, MasksAndOperationEdges) {
    ListFixture f;
    EXPECT_EQ(f.list.InsertItem(0, "x"), -1);  // no columns
    f.list.InsertColumnEx(0, "Amount", 2, -1, "ZZZ,ZZ9", -1, 100, 0);
    f.list.InsertColumn(1, "Code", 0, 100, 1);
    f.list.SetColumnMask(1, "###-###");
    // A negative index is refused, not taken as "append", and the count shows that no row was left
    // behind.
    EXPECT_EQ(f.list.InsertItem(-1, "1"), -1);
    EXPECT_EQ(f.list.GetItemCount(), 0);
    EXPECT_EQ(f.list.InsertItem(0, "1234"), 0);
    // The mask has six digit places, so 1234 is laid out as 001,234. The Z places blank the
    // leading zeros, which leaves two spaces and keeps the text seven characters wide.
    EXPECT_EQ(f.list.pal::CListCtrl::GetItemText(0, 0), "  1,234");
    EXPECT_TRUE(f.list.SetItemText(0, 1, "123456"));
    // Each # takes the next character of the input and the dash is put in between, so the stored
    // cell holds the masked text, not "123456".
    EXPECT_EQ(f.list.GetCellText(0, 1), "123-456");
    // Neither row 1 nor column 2 exists yet. Writing there answers false and creates nothing,
    // while the reads below fall back to an empty text or the role 2 colour.
    EXPECT_FALSE(f.list.SetItemText(1, 0, "x"));
    EXPECT_FALSE(f.list.SetItemText(0, 2, "x"));
    EXPECT_EQ(f.list.GetHeaderText(5), "");
    EXPECT_EQ(f.list.GetHeaderTextColor(5), RgbMakePimColor(zelGetColor2(2, 0)));
    EXPECT_EQ(f.list.GetItemTextColor(3, 0), RgbMakePimColor(zelGetColor2(2, 0)));
    // Selection.
    f.list.InsertItem(1, "5");
    // With two rows, -1 and 2 lie just outside the range on either side. Both calls are ignored
    // and do not select the nearest row.
    f.list.SetSelectedItem(-1);
    f.list.SetSelectedItem(2);
    EXPECT_EQ(f.list.GetSelectedItem(), -1);
    f.list.SetSelectedItem(0);
    EXPECT_EQ(f.list.GetSelectedItem(), 0);
    EXPECT_EQ(f.list.GetItemState(0, pal::LVIS_FOCUSED), pal::LVIS_FOCUSED);
    // DeleteColumn leaves the records where they were.
    f.list.SetColumnAlignment(1, 1);
    // After this the control's column 0 is "Code", while Columns()[0] still describes "Amount".
    // The two indexes no longer match, so a record must not be looked up by the control's column
    // number here. DeleteAllColumns clears the records along with the rows.
    EXPECT_TRUE(f.list.DeleteColumn(0));
    EXPECT_EQ(f.list.GetColumnCount(), 1);
    ASSERT_EQ(f.list.Columns().size(), 2u);
    EXPECT_EQ(f.list.Columns()[0].mask, "ZZZ,ZZ9");
    EXPECT_EQ(f.list.Columns()[1].alignment, 1);
    f.list.DeleteAllColumns();
    EXPECT_EQ(f.list.GetColumnCount(), 0);
    EXPECT_EQ(f.list.GetItemCount(), 0);
    EXPECT_TRUE(f.list.Columns().empty());
}

TEST_F(List, RowsOlderThanTheirColumnsGetDefaultCells) {
    ListFixture f;
    f.list.InsertColumn(0, "A", 0, 100, 0);
    f.list.InsertItem(0, "a0");
    f.list.InsertItem(1, "a1");
    // A later column, and one without a record of its own.
    f.list.InsertColumn(1, "B", 0, 100, 1);
    // This overload takes the control's own structure, in which mask names the fields that count.
    // It gives the list no colours or alignment, yet the list has to add a record for the column,
    // as the size of 3 shows.
    pal::LVCOLUMN col;
    col.mask = pal::LVCF_TEXT | pal::LVCF_WIDTH;
    col.pszText = const_cast<char*>("C");
    col.cx = 80;
    EXPECT_EQ(f.list.InsertColumn(2, &col), 2);
    ASSERT_EQ(f.list.Columns().size(), 3u);
    // Row 0 was inserted before this column and never had a cell in it: reading gives the default
    // background. The writes to row 1 below have to make the missing cells first.
    EXPECT_EQ(f.list.GetItemBackColor(0, 2), RgbMakePimColor(zelGetColor2(17, 0)));
    EXPECT_TRUE(f.list.SetItemText(1, 2, "c1"));
    f.list.SetItemTextColor(1, 1, RgbMakePimColor(pal::RGB(0, 128, 0)));
    EXPECT_EQ(f.list.GetItemTextColor(1, 1), RgbMakePimColor(pal::RGB(0, 128, 0)));
    f.list.SetHeaderText(2, "C!");
    EXPECT_EQ(f.list.GetHeaderText(2), "C!");
    // Drawing reads every column of every row without fault.
    ASSERT_TRUE(paltest::ShowAndExpose(f.parent));
    const QImage grab = paltest::Grab(f.list);
    pal::RECT cell;
    f.list.GetSubItemRect(1, 2, pal::LVIR_BOUNDS, &cell);
    EXPECT_EQ(paltest::PixelAt(grab, cell.left + 2, cell.top + 2), zelGetColor2(17, 0));
}

TEST_F(List, DrawsCellsLinesAndSelection) {
    ListFixture f(300, 120);
    f.list.InsertColumn(0, "A", 0, 100, 0);
    f.list.InsertColumn(1, "B", 2, 100, 1);
    f.list.InsertItem(0, "left");
    f.list.SetItemText(0, 1, "right");
    f.list.InsertItem(1, "x");
    f.list.SetItemBackColor(0, 1, RgbMakePimColor(pal::RGB(250, 250, 0)));
    f.list.SetItemBold(1, 0, 1);
    // Turns on the lines between rows. The line between columns is checked below as well, though
    // nothing here asks for it.
    f.list.put_UseHorzLine(1);
    f.list.SetSelectedItem(1);
    ASSERT_TRUE(paltest::ShowAndExpose(f.parent));
    const QImage grab = paltest::Grab(f.list);
    zctest::SaveArtefact(grab, "list_cells");
    pal::RECT r0, r1;
    f.list.GetSubItemRect(0, 1, pal::LVIR_BOUNDS, &r0);
    f.list.GetSubItemRect(1, 1, pal::LVIR_BOUNDS, &r1);
    const pal::COLORREF line = zelGetColor2(22, 0);
    EXPECT_EQ(paltest::PixelAt(grab, r0.left + 3, r0.top + 3), pal::RGB(250, 250, 0));
    // A RECT leaves out its right and bottom edges: right - 1 is the last pixel column of the
    // cell, while bottom is the first row below it. The closing line under the last row therefore
    // lies outside that row's bounds.
    EXPECT_EQ(paltest::PixelAt(grab, r0.right - 1, r0.top + 3), line);  // vertical line
    EXPECT_EQ(paltest::PixelAt(grab, r0.left + 3, r0.top), line);       // horizontal line
    EXPECT_EQ(paltest::PixelAt(grab, r1.left + 3, r1.bottom), line);    // under the last row
    // The selected row: selection colours in the first column only (no full-row select).
    pal::RECT s0;
    // The label part, because in a Win32 list the bounds of sub-item 0 cover the entire row.
    f.list.GetSubItemRect(1, 0, pal::LVIR_LABEL, &s0);
    EXPECT_EQ(paltest::PixelAt(grab, s0.left + 2, s0.top + 3),
              PimColorGetColor(ColorsetMakePimColor(12, -0.2f, -0.1f), 0, 0));
    EXPECT_EQ(paltest::PixelAt(grab, r1.left + 3, r1.top + 3), zelGetColor2(17, 0));
    // RedrawCell paints nothing while redraw is off.
    f.list.SetRedraw(pal::FALSE);
    f.list.SetItemBackColor(0, 1, RgbMakePimColor(pal::RGB(0, 0, 250)));
    // The surface is compared with the earlier grab, in which this pixel was yellow. The new blue
    // is stored in the cell at once but reaches the screen only after redraw is back on.
    EXPECT_EQ(paltest::PixelAt(f.list.Surface(), r0.left + 3 + 0, r0.top + 3 + 0) ==
                  paltest::PixelAt(grab, r0.left + 3, r0.top + 3),
              true);
    f.list.SetRedraw(pal::TRUE);
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(f.list), r0.left + 3, r0.top + 3), pal::RGB(0, 0, 250));
}

// Writes each export call down as a short text, so that a test can compare the whole sequence,
// order included. Merges, column widths and the variants with empty bodies leave no trace, so
// calls to them go unnoticed. Colours are noted only where they equal the one value a test looks
// for.
class Recorder final : public IDataExport {
public:
    virtual ~Recorder() = default;
    std::vector<std::string> calls;
    void SetSize(int columns, int rows) override {
        Add("size " + std::to_string(columns) + "x" + std::to_string(rows));
    }
    void SetMergeRange(int, int, int, int) override {}
    void SetColumnWidth(int, int) override {}
    void SetHeaderCell(int col, int row, const char* text, int align, int, int back) override {
        Add("head " + std::to_string(col) + "," + std::to_string(row) + " " + text + " a" +
            std::to_string(align) + (back == 0x20000000 ? " default" : ""));
    }
    void SetCell(int col, int row, const char* text, int align, int fore, int) override {
        Add("cell " + std::to_string(col) + "," + std::to_string(row) + " " + text + " a" +
            std::to_string(align) + (fore == static_cast<int>(pal::RGB(200, 0, 0)) ? " red" : ""));
    }
    void ExportToExcel() override { Add("excel"); }
    void Print() override { Add("print"); }
    void SaveAsExcel(int, int, int) override { Add("save xls"); }
    void SaveAsText(int, int, int) override { Add("save txt"); }
    void SetTextCell(int, int, const char*, const char*, int, int, int) override {}
    void ExportToExcelEx() override {}
    void SaveAsExcelEx(int, int, int) override {}
    void SaveAsTextEx(int, int, int) override {}

private:
    void Add(std::string s) { calls.push_back(std::move(s)); }
};

TEST_F(List, ExportsVisibleColumnsToTheExporter) {
    ListFixture f;
    f.list.InsertColumn(0, "Hidden", 0, 0, 0);
    f.list.InsertColumn(1, "Name", 0, 100, 1);
    f.list.InsertColumn(2, "Qty", 2, 100, 2);
    f.list.InsertItem(0, "h");
    f.list.SetItemText(0, 1, "abc");
    f.list.SetItemText(0, 2, "12");
    f.list.SetItemTextColor(0, 2, RgbMakePimColor(pal::RGB(200, 0, 0)));
    f.list.InsertItem(1, "");
    f.list.SetItemText(1, 2, "7");
    Recorder recorder;
    // The recorder is a local object, so the exporter that was set before is put back right after
    // the call.
    IDataExport* previous = zodori::SetIDataExport(&recorder);
    f.list.Print();
    zodori::SetIDataExport(previous);
    // The column of width 0 is left out and the others move up: Name becomes 0 and Qty 1. Two rows
    // and the header make the 3 in "2x3", with the header in row 0 and the data from row 1. The
    // empty Name of the second row produces no call. Headers go out with alignment 1 whatever
    // their column has.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"size 2x3", "head 0,0 Name a1 default", "head 1,0 Qty a1 default",
                                        "cell 0,1 abc a0", "cell 1,1 12 a2 red", "cell 1,2 7 a2", "print"}));
    // No visible column: nothing is exported.
    f.list.SetColumnWidth(1, 0);
    f.list.SetColumnWidth(2, 0);
    recorder.calls.clear();
    previous = zodori::SetIDataExport(&recorder);
    f.list.ExportToExcel();
    zodori::SetIDataExport(previous);
    // Not even the size or the closing "excel" call is made once every column has width 0.
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(List, SavesAsTextFile) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/list.txt";
    zodori::DataExportDesktop desktop;
    // Answers the question for a file name without a dialog, which would hold up the test. The
    // path is captured by value, so the function does not depend on this local.
    desktop.ask_save_path = [path](const char*) { return path; };
    zodori::SetDataExportDesktop(desktop);
    ListFixture f;
    f.list.InsertColumn(0, "Name", 0, 100, 0);
    f.list.InsertColumn(1, "Qty", 2, 100, 1);
    f.list.InsertItem(0, "abc");
    f.list.SetItemText(0, 1, "12");
    f.list.SaveToText();
    // Set back to an empty desktop, so that later tests do not write to a path in a removed
    // directory.
    zodori::SetDataExportDesktop({});
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Tabs part the cells and each line ends in CR LF, the last one too. The file is opened
    // without QIODevice::Text, which would turn the line ends into plain LF and hide a wrong one.
    EXPECT_EQ(file.readAll().toStdString(), "Name\tQty\r\nabc\t12\r\n");
}

}  // namespace
