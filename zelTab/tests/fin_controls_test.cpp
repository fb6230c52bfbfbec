// The financial tabs' own controls on their own: the owner-drawn table (signs, selection and its
// notice, scrolling, stretching, lines) and the radio group (its item list, clicks, width).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fin/symbolinfo.h"
#include "fin/xgrid.h"
#include "fin/xradio.h"
#include "fin/xtable.h"
#include "orders/gridfont.h"
#include "paltest/guitest.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

namespace {

// A shown parent that records the notices of its children.
class FinNoticeParent : public paltest::HostWindow {
public:
    FinNoticeParent(int w, int h) : paltest::HostWindow(w, h) {}
    struct Notice {
        pal::UINT message;
        pal::WPARAM wparam;
        std::string text;
    };
    std::vector<Notice> notices;

protected:
    // The grid and the table share kNotifyMessage, so the high word of wParam is tested first. The
    // grid puts kNotifyCode there and packs row and column into lParam, which is stored as a
    // decimal number. The table sends a plain control id and a pointer to text. With the two tests
    // swapped, a packed cell position would be read as a pointer.
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == CXTable::kNotifyMessage && (wParam >> 16) == CXGrid::kNotifyCode) {
            notices.push_back({message, wParam, std::to_string(lParam)});
            return 0;
        }
        if (message == CXTable::kNotifyMessage) {
            // The text is copied into the record, so a test can read it after the sender's buffer
            // has changed. lParam must point to a terminated string here.
            notices.push_back({message, wParam, reinterpret_cast<const char*>(lParam)});
            return 0;
        }
        // The radio group reports by WM_COMMAND. The notice carries just the control id in wParam,
        // so the text stays empty.
        if (message == pal::WM_COMMAND) {
            notices.push_back({message, wParam, {}});
            return 0;
        }
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
};

// A base class, because bases are built before members: the GUI application exists by the time the
// windows held by the derived fixtures are constructed.
struct FinControlsApp {
    FinControlsApp() { paltest::GuiApp(); }
};

// Owns a table on its own parent. The parent is declared before the table and so outlives it, and
// the destructor closes the table's window while both objects still exist.
struct XTableOnWindow : FinControlsApp {
    XTableOnWindow(int rows, int columns, pal::RECT rc, bool bar) : parent(600, 400) {
        // GoogleTest's ASSERT macros cannot be used in a constructor, so the result is kept in a
        // flag and each test asserts it before touching the table.
        created = table.Create(&parent, 2030, rows, columns, rc, bar ? pal::TRUE : pal::FALSE);
    }
    ~XTableOnWindow() {
        if (table.GetSafeHwnd() != 0) table.DestroyWindow();
    }
    FinNoticeParent parent;
    CXTable table;
    bool created = false;
};

// The sign code, not the sign of the number, picks the colour. The rate drops its minus when the
// code is an up or down one, since the colour then tells the direction; the change keeps its minus
// in either case.
TEST(XTable, SignCodesColourTheFiguresAndTheRateLosesItsMinusOnlyWithASign) {
    XTableOnWindow t(1, 4, pal::RECT{0, 0, 480, 27}, false);
    ASSERT_TRUE(t.created);
    const pal::COLORREF up = zelGetColor2(32, 0), down = zelGetColor2(34, 0), flat = zelGetColor2(47, 0);
    EXPECT_EQ(t.table.GetUpColor(), up);
    struct Case {
        double change, rate;
        char sign;
        const char* text;
        pal::COLORREF color;
    };
    // The first two rows differ in the code alone: -2.3 shows as 2.30% under '5' and as -2.30%
    // under a blank. The last row has an unknown code, which counts as flat and keeps the minus.
    // The blank after the bracket is part of the text.
    const Case cases[] = {
        {-1.5, -2.3, '5', "-1.50 (2.30%) ", down}, {-1.5, -2.3, ' ', "-1.50 (-2.30%) ", flat},
        {0.25, 1.0, '2', "0.25 (1.00%) ", up},     {0.0, 0.0, '3', "0.00 (0.00%) ", flat},
        {-0.5, -0.1, '9', "-0.50 (0.10%) ", down}, {1.0, -4.0, 'x', "1.00 (-4.00%) ", flat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.sign));
        // One cell serves all cases, so each call must also replace the colour left by the one
        // before: '3' has to bring the cell back from up to flat.
        t.table.SetCellChange(0, 1, c.change, c.rate, c.sign);
        const CXTable::_Cell* cell = t.table.GetCell(0, 1);
        EXPECT_EQ(cell->text, c.text);
        EXPECT_EQ(cell->text_color, c.color);
        EXPECT_EQ(cell->format, pal::DT_RIGHT | pal::DT_VCENTER | pal::DT_SINGLELINE);
    }
    // These are the codes that the change cases above leave out, with '3' tried in both. A plain
    // number follows the same split into up, down and flat.
    const std::pair<char, pal::COLORREF> numbers[] = {{'1', up},   {'6', up},   {'7', up},  {'4', down},
                                                      {'8', down}, {'3', flat}, {'0', flat}};
    for (const auto& [sign, color] : numbers) {
        // The float nearest to 12.345 lies slightly above it, at about 12.3450003, so two decimals
        // give 12.35 and the result does not hang on how a tie is rounded.
        t.table.SetCellNumber(0, 0, 12.345f, sign);
        EXPECT_EQ(t.table.GetCell(0, 0)->text, "12.35");
        EXPECT_EQ(t.table.GetCell(0, 0)->text_color, color) << sign;
    }
    // Out of range changes nothing.
    t.table.SetCellText(1, 0, "no row");
    t.table.SetCellText(0, 4, "no column");
    // Valid indices are row 0 and columns 0 to 3. GetCell answers null for anything outside, so
    // callers with a computed index must check the pointer before using it.
    EXPECT_EQ(t.table.GetCell(1, 0), nullptr);
    EXPECT_EQ(t.table.GetCell(0, 4), nullptr);
}

TEST(XTable, ClearValuesKeepsCaptionsAndClicksNotifyWithTheCellText) {
    XTableOnWindow t(2, 4, pal::RECT{0, 0, 480, 80}, false);
    ASSERT_TRUE(t.created);
    // Without a bar every row counts as visible.
    EXPECT_EQ(t.table.GetVisibleRows(), 2);
    t.table.SetCellText(0, 0, "Last");
    t.table.SetCellBold(0, 0, pal::TRUE);
    t.table.SetCellText(0, 1, "12.50");
    t.table.SetCellText(1, 2, "B");
    // Of the three filled cells, the bold one in column 0 keeps its text. The other two keep their
    // cell objects and lose the text.
    t.table.ClearValues();
    EXPECT_EQ(t.table.GetCell(0, 0)->text, "Last");
    EXPECT_EQ(t.table.GetCell(0, 1)->text, "");
    EXPECT_EQ(t.table.GetCell(1, 2)->text, "");

    // The text was emptied by ClearValues just above. It is set again so that the notice has
    // something to carry.
    t.table.SetCellText(1, 2, "B");
    const pal::RECT cell = t.table.GetCell(1, 2)->rect;
    const pal::POINT inside{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    paltest::Click(t.table, inside);
    ASSERT_EQ(t.parent.notices.size(), 1u);
    // The whole wparam equals the control id, which means that its high word is zero.
    // FinNoticeParent relies on that to tell this notice from one sent by the grid.
    EXPECT_EQ(t.parent.notices[0].wparam, 2030u);
    EXPECT_EQ(t.parent.notices[0].text, "B");
    EXPECT_EQ(t.table.GetSelectedCell().row, 1);
    EXPECT_EQ(t.table.GetSelectedCell().column, 2);
    // The same cell again notifies again.
    paltest::Click(t.table, inside);
    EXPECT_EQ(t.parent.notices.size(), 2u);
    // Outside every cell: the selection goes, no notice.
    paltest::Click(t.table, pal::POINT{100, 70});
    EXPECT_EQ(t.parent.notices.size(), 2u);
    // A row of -1 stands for no selection. Code that reads the selected cell has to test for it
    // before indexing.
    EXPECT_EQ(t.table.GetSelectedCell().row, -1);
}

// With 10 rows and 3 visible, the last top row is 10 - 3 = 7. The steps below run against that
// limit by line and by page.
TEST(XTable, ScrollingStopsAtTheLastTopRowAndTheWheelNeedsAVisibleBar) {
    XTableOnWindow t(10, 4, pal::RECT{0, 0, 480, 90}, true);
    ASSERT_TRUE(t.created);
    ASSERT_NE(t.table.GetScrollBarWnd(), nullptr);
    // The counts that follow belong to this height of 100, not to the 90 the table was created
    // with.
    t.table.MoveWindow(0, 0, 480, 100);
    EXPECT_EQ(t.table.GetBarWidth(), CXTable::kBarWidth);
    EXPECT_EQ(t.table.GetVisibleRows(), 3);  // 81 pixels stay below 100, the fourth row reaches it
    pal::CWnd* bar = t.table.GetScrollBarWnd();
    // Twenty steps are far more than the seven available, so the top row has to stop at 7 and not
    // run on to 20. The bar's handle goes in lParam because the table checks which bar is
    // speaking.
    for (int i = 0; i < 20; ++i)
        t.table.SendMessage(pal::WM_VSCROLL, pal::SB_LINEDOWN, static_cast<pal::LPARAM>(bar->GetSafeHwnd()));
    EXPECT_EQ(t.table.GetTopRow(), 7);
    t.table.SendMessage(pal::WM_VSCROLL, pal::SB_PAGEUP, static_cast<pal::LPARAM>(bar->GetSafeHwnd()));
    // A page is the number of visible rows: 7 - 3 = 4. The first page down afterwards returns to 7
    // and the other four must leave it there.
    EXPECT_EQ(t.table.GetTopRow(), 4);
    for (int i = 0; i < 5; ++i)
        t.table.SendMessage(pal::WM_VSCROLL, pal::SB_PAGEDOWN, static_cast<pal::LPARAM>(bar->GetSafeHwnd()));
    EXPECT_EQ(t.table.GetTopRow(), 7);
    // A scroll message from another bar is ignored.
    t.table.SendMessage(pal::WM_VSCROLL, pal::SB_LINEUP, 0);
    EXPECT_EQ(t.table.GetTopRow(), 7);
    // The wheel: one row a message, whatever the delta.
    t.table.SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, 360), 0);
    // A delta of 360 is three wheel notches of 120, yet the top row moves from 7 to 6 and not to
    // 4.
    EXPECT_EQ(t.table.GetTopRow(), 6);
    // Tall enough for all rows: the bar hides and the wheel does nothing.
    t.table.MoveWindow(0, 0, 480, 300);
    EXPECT_EQ(t.table.GetBarWidth(), 0);
    EXPECT_FALSE(bar->IsWindowVisible());
    t.table.SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, 120), 0);
    // The top row is still 6 although all ten rows would fit now: neither the resize nor the wheel
    // message brought it back to 0.
    EXPECT_EQ(t.table.GetTopRow(), 6);
}

TEST(XTable, ResizeStretchesColumnsFromTheFourthAndSmallTablesKeepTheirWidths) {
    {
        XTableOnWindow t(1, 5, pal::RECT{0, 0, 480, 27}, false);
        ASSERT_TRUE(t.created);
        // The first three widths add up to 180 and stay fixed. The two tens are there to be
        // overwritten by the stretching.
        const int widths[] = {50, 60, 70, 10, 10};
        t.table.SetColumnWidths(widths, pal::TRUE);
        t.table.MoveWindow(0, 0, 401, 27);  // 400 available: (400 - 180) / 2 each
        EXPECT_EQ(t.table.GetCell(0, 2)->width, 70);
        EXPECT_EQ(t.table.GetCell(0, 3)->width, 110);
        EXPECT_EQ(t.table.GetCell(0, 4)->width, 110);
        // The cell rectangles must follow the new widths: 50 + 60 + 70 + 110 = 290 for the left
        // edge and 290 + 110 = 400 for the right one. The last of the 401 pixels stays outside the
        // cells.
        EXPECT_EQ(t.table.GetCell(0, 4)->rect.left, 290);
        EXPECT_EQ(t.table.GetCell(0, 4)->rect.right, 400);
    }
    // With three columns or fewer there is no fourth column to take the rest, and a share worked
    // out by dividing by their number would divide by zero for three. The default widths must
    // survive the resize.
    for (int columns : {1, 2, 3}) {
        XTableOnWindow t(1, columns, pal::RECT{0, 0, 480, 27}, false);
        ASSERT_TRUE(t.created);
        t.table.MoveWindow(0, 0, 300, 27);
        for (int c = 0; c < columns; ++c)
            EXPECT_EQ(t.table.GetCell(0, c)->width, CXTable::kDefaultCellWidth) << columns;
    }
}

TEST(XTable, WithoutGridLinesNothingButTheBackgroundIsPainted) {
    XTableOnWindow t(2, 4, pal::RECT{0, 0, 480, 60}, false);
    ASSERT_TRUE(t.created);
    const pal::COLORREF back = zelGetColor2(4, 0);
    // The first picture proves that the lines can be seen at all. Without it, the empty picture at
    // the end could also come from a table that was not painted.
    const QImage lined = paltest::Grab(t.table);
    EXPECT_EQ(paltest::PixelAt(lined, 10, 30), zelGetColor2(6, 0));  // the line at y = 30
    paltest::SaveScreenshot(lined, "xtable_lines");
    // This is a plain field, so the assignment itself repaints nothing; the table is invalidated
    // before the second picture is taken.
    t.table.m_bGridLines = pal::FALSE;
    t.table.Invalidate();
    const QImage bare = paltest::Grab(t.table);
    // No cell was given a text, so any ink found here would have to be a leftover line.
    EXPECT_TRUE(paltest::InkBounds(bare, back).isEmpty());
}

// Does for the radio group what XTableOnWindow does for the table. The item list and the selected
// index go straight into Create, so a test about parsing has nothing else to call.
struct XRadioOnWindow : FinControlsApp {
    XRadioOnWindow(const std::string& items, int selected) : parent(400, 100) {
        created = radio.Create(&parent, 2031, pal::RECT{0, 0, 300, 24}, items, selected);
    }
    ~XRadioOnWindow() {
        if (radio.GetSafeHwnd() != 0) radio.DestroyWindow();
    }
    FinNoticeParent parent;
    CXRadioButton radio;
    bool created = false;
};

TEST(XRadioButton, TheListEndsAtAnEmptyCaptionOrAMissingSemicolon) {
    struct Case {
        const char* items;
        int selected;
        std::vector<std::string> captions;
        int checked;  // -1: none
    };
    // In "A;;B;" the empty caption ends the list, so B is lost and index 1 no longer exists, which
    // leaves nothing checked. In "A;B" the last caption has no semicolon and is dropped. An index
    // past the end, or -1, is accepted and checks nothing.
    const Case cases[] = {
        {"Quarterly;Accumulated Yearly;", 0, {"Quarterly", "Accumulated Yearly"}, 0},
        {"A;;B;", 1, {"A"}, -1},
        {"A;B", 0, {"A"}, 0},
        {";A;", 0, {}, -1},
        {"A;B;C;", 5, {"A", "B", "C"}, -1},
        {"A;B;C;", -1, {"A", "B", "C"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        XRadioOnWindow r(c.items, c.selected);
        ASSERT_TRUE(r.created);
        std::vector<std::string> captions;
        int checked = -1;
        for (std::size_t i = 0; i < r.radio.Items().size(); ++i) {
            captions.push_back(r.radio.Items()[i].caption);
            if (r.radio.Items()[i].checked) checked = static_cast<int>(i);
        }
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(checked, c.checked);
    }
}

TEST(XRadioButton, ClicksCheckAndNotifyGapsDoNothing) {
    XRadioOnWindow r("Quarterly;Accumulated Yearly;", 0);
    ASSERT_TRUE(r.created);
    paltest::Grab(r.radio);  // paints: the item areas are placed
    // A reference to the group's own list, so the checks below see the state after each click. The
    // list must not be rebuilt while it is in use.
    const auto& items = r.radio.Items();
    ASSERT_EQ(items.size(), 2u);
    // A copy of the rectangle, good for the whole test. It holds a usable place because the group
    // has been painted once.
    const pal::RECT second = items[1].circle;
    const pal::POINT on_second{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
    paltest::Click(r.radio, on_second);
    ASSERT_EQ(r.parent.notices.size(), 1u);
    EXPECT_EQ(r.parent.notices[0].message, pal::WM_COMMAND);
    // The high word is zero, which in a Windows command message is the code of a button click.
    EXPECT_EQ(r.parent.notices[0].wparam, 2031u);
    EXPECT_FALSE(items[0].checked);
    EXPECT_TRUE(items[1].checked);
    EXPECT_EQ(r.radio.GetSelectedIndex(), 1);

    // The gap between the first caption and the second circle, and below the circles.
    paltest::Click(r.radio, pal::POINT{items[0].caption_area.right + 2, on_second.y});
    // The x is that of the circle, so the height alone makes this click miss.
    paltest::Click(r.radio, pal::POINT{on_second.x, second.bottom + 1});
    EXPECT_EQ(r.parent.notices.size(), 1u);

    // Unchecked from outside, the selected item is checked again by a click and notifies.
    r.radio.UncheckItem(1);
    EXPECT_FALSE(items[1].checked);
    // The checked mark and the selected index are separate states: UncheckItem clears the first
    // and leaves the second at 1. A click handler that skipped the item already selected would
    // therefore fail the next two checks.
    EXPECT_EQ(r.radio.GetSelectedIndex(), 1);
    paltest::Click(r.radio, on_second);
    EXPECT_TRUE(items[1].checked);
    EXPECT_EQ(r.parent.notices.size(), 2u);
    paltest::SaveScreenshot(paltest::Grab(r.radio), "xradio");

    // The ideal width: the circles, captions and gaps.
    const int h = second.bottom - second.top;
    // Each caption area is 2 pixels wider than its text, and that margin is taken off here. The
    // formula below adds up to 3h + 12 plus the texts, so circles 16 high would make it the texts
    // plus 60.
    const int captions = (items[0].caption_area.right - items[0].caption_area.left - 2) +
                         (items[1].caption_area.right - items[1].caption_area.left - 2);
    EXPECT_EQ(r.radio.GetIdealWidth(), h + 2 + 2 * (h + 4) + captions + 2);
}

TEST(XRadioButton, OneItemHasNoFrame) {
    for (const char* items : {"Only;", "One;Two;"}) {
        XRadioOnWindow r(items, -1);
        ASSERT_TRUE(r.created);
        const QImage image = paltest::Grab(r.radio);
        // The point lies near the left edge, halfway down the 24 pixel height, where the frame of
        // a group with several items runs. The line colour there means a frame was drawn.
        const bool framed = paltest::PixelAt(image, 1, 12) == zelGetColor2(6, 0);
        EXPECT_EQ(framed, std::string(items) == "One;Two;") << items;
    }
}

// Builds the grid in one of its two layouts. It is created without a size, gets its font, then its
// layout, and is sized last. The font comes before the layout because the caption column is
// measured by its text, and the final resize shares the width among the columns.
struct XGridOnWindow : FinControlsApp {
    explicit XGridOnWindow(bool summary, int width = 900) : parent(width + 100, 800) {
        created = grid.CreateGrid(0x56000000, pal::RECT{0, 0, 0, 0}, &parent, summary ? 2020 : 2021);
        pal::LOGFONT lf{};
        // A negative height asks Windows for the height of the characters themselves, here 12
        // pixels, and not for that of the whole line cell.
        lf.lfHeight = -12;
        std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", "Tahoma");
        font.CreateFontIndirect(&lf);
        grid.SetGridFont(&font);
        if (summary)
            grid.SetupSummary();
        else
            grid.SetupFinancialData();
        grid.MoveWindow(0, 0, width, 760);
    }
    ~XGridOnWindow() {
        // Members are destroyed in reverse order, the font before the grid. Closing the window
        // here means that it is gone before the font it was given.
        if (grid.GetSafeHwnd() != 0) grid.DestroyWindow();
    }
    // Both ends count: Sum(1, 5) adds five columns.
    int Sum(int from, int to) const {
        int sum = 0;
        for (int c = from; c <= to; ++c)
            sum += grid.GetColWidth(c);
        return sum;
    }
    FinNoticeParent parent;
    CXGrid grid;
    pal::CFont font;
    bool created = false;
};

TEST(XGrid, FiguresShowNotAvailableTwoDecimalsAndSignColours) {
    struct Case {
        double value;
        const char* text;
    };
    // The value 0.001222 marks a figure that is not available, and it is matched with a tolerance:
    // a distance of 0.0000001 still gives N/A, while 0.001223, ten times as far away, is an
    // ordinary number shown as 0.00. A small negative number keeps its minus after rounding to
    // zero.
    const Case cases[] = {
        {0.001222, "N/A"},    {0.0012219999, "N/A"}, {0.0012221, "N/A"},         {0.001223, "0.00"},
        {1234.5, "1,234.50"}, {-0.004, "-0.00"},     {-98765.432, "-98,765.43"}, {0.0, "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CXGrid::FigureText(c.value, nullptr), c.text) << c.value;

    XGridOnWindow g(false);
    ASSERT_TRUE(g.created);
    const pal::COLORREF text = zelGetColor2(2, 0);
    // Mind the order of the arguments: SetCellNumber takes the row first, while GetCell takes the
    // column first. Both calls mean row 3, column 2.
    g.grid.SetCellNumber(3, 2, 5.0, pal::TRUE);
    EXPECT_EQ(g.grid.GetUpColor(), zelGetColor2(32, 0));
    CUGCell cell;
    g.grid.GetCell(2, 3, &cell);
    EXPECT_EQ(cell.GetTextColor(), zelGetColor2(32, 0));
    EXPECT_EQ(cell.GetAlignment(), UG_ALIGNRIGHT | UG_ALIGNVCENTER);
    // Zero keeps the colour the cell had; N/A takes the text colour even with signs asked for.
    g.grid.SetCellNumber(3, 2, 0.0, pal::TRUE);
    g.grid.GetCell(2, 3, &cell);
    EXPECT_STREQ(cell.GetText(), "0.00");
    EXPECT_EQ(cell.GetTextColor(), zelGetColor2(32, 0));
    // The negative number goes in before the N/A, so the cell is in the down colour when the
    // marker value arrives and the return to the text colour can be seen.
    g.grid.SetCellNumber(3, 2, -1.0, pal::TRUE);
    g.grid.GetCell(2, 3, &cell);
    EXPECT_EQ(cell.GetTextColor(), zelGetColor2(34, 0));
    g.grid.SetCellNumber(3, 2, 0.001222, pal::TRUE);
    g.grid.GetCell(2, 3, &cell);
    EXPECT_STREQ(cell.GetText(), "N/A");
    EXPECT_EQ(cell.GetTextColor(), text);
    // Outside the grid nothing happens.
    g.grid.SetCellNumber(20, 2, 1.0, pal::TRUE);
    g.grid.SetCellText(3, 6, "x", UG_ALIGNLEFT);
    // Row 20 and column 6 are the first ones past the end. Writing there must not make the grid
    // grow.
    EXPECT_EQ(g.grid.GetNumberRows(), 20);
    EXPECT_EQ(g.grid.GetNumberCols(), 6);
}

TEST(XGrid, FinancialDataLayoutCaptionsWidthsAndProportionalColumns) {
    XGridOnWindow g(false, 900);
    ASSERT_TRUE(g.created);
    EXPECT_STREQ(g.grid.QuickGetText(0, 0), "Period as of");
    EXPECT_STREQ(g.grid.QuickGetText(0, 13), "Market Cap.(M.THB)");
    EXPECT_STREQ(g.grid.QuickGetText(0, 19), "Profit Margin(%)");
    CUGCell cell;
    g.grid.GetCell(1, 11, &cell);
    EXPECT_EQ(cell.GetCellTypeEx(), CXGrid::kCellTypeFlag);
    // Column 0 fits the longest caption in bold.
    pal::CDC* dc = g.grid.GetDC();
    // The old font is selected back before the context is released, as GDI requires of a borrowed
    // context.
    pal::CFont* old = dc->SelectObject(g.grid.GetBoldFont());
    const int caption = dc->GetTextExtent("Market Cap.(M.THB)").cx;
    dc->SelectObject(old);
    g.grid.ReleaseDC(dc);
    EXPECT_EQ(g.grid.GetColWidth(0), caption + 10);
    // The period columns share the rest as 142 : 150 : 150 : 150 : 150, the last one less 18.
    const int available = 900 - g.grid.GetColWidth(0);
    // The weights add up to 142 + 4 * 150 = 742. If the caption column took 158 of the 900 pixels,
    // 742 would be left and this column would get 142. The fraction is cut off, not rounded.
    EXPECT_EQ(g.grid.GetColWidth(1), static_cast<int>(available * (142.0 / 742.0)));
    // The sum is exact although single widths are cut to whole pixels, so the last column has to
    // take what the others leave, less the 18.
    EXPECT_EQ(g.Sum(1, 5), available - 18);
    g.grid.MoveWindow(0, 0, 600, 760);
    EXPECT_EQ(g.Sum(1, 5), 600 - g.grid.GetColWidth(0) - 18);
    paltest::SaveScreenshot(paltest::Grab(g.grid), "xgrid_financial");
}

TEST(XGrid, SummaryLayoutRowsSectionsAndHiddenColumns) {
    XGridOnWindow g(true, 1000);
    ASSERT_TRUE(g.created);
    EXPECT_EQ(g.grid.GetNumberRows(), 37);
    EXPECT_EQ(g.grid.GetLockedRows(), 1);
    const std::pair<long, const char*> captions[] = {
        {2, "Total\r\nRevenues"},     {11, "Net Profit"}, {14, "EPS"}, {18, "ROA"},
        {30, "Net\r\nProfit Margin"}, {34, "D/E"}};
    for (const auto& [row, text] : captions) {
        EXPECT_STREQ(g.grid.QuickGetText(1, row), text) << row;
        CUGCell cell;
        g.grid.GetCell(1, row, &cell);
        // A caption with a line break needs a cell type that can show several lines; a caption of
        // one line keeps type 0.
        EXPECT_EQ(cell.GetCellType() != 0, std::string(text).find("\r\n") != std::string::npos) << row;
        // GetJoinRange takes the cell in these variables and writes the joined block back into
        // them. Each caption spans three rows, so row 34 reaches to 36, the last of the 37.
        int c1 = 1, c2 = 1;
        long r1 = row, r2 = row;
        ASSERT_TRUE(g.grid.GetJoinRange(&c1, &r1, &c2, &r2)) << row;
        EXPECT_EQ(r2, row + 2);
    }
    EXPECT_STREQ(g.grid.QuickGetText(0, 17), "          Profitability");
    EXPECT_STREQ(g.grid.QuickGetText(2, 34), "Last");
    EXPECT_STREQ(g.grid.QuickGetText(2, 36), "QoQ");
    EXPECT_STREQ(g.grid.QuickGetText(2, 32), "QoQ");
    paltest::SaveScreenshot(paltest::Grab(g.grid), "xgrid_summary");

    // Periods 9 and 10 hidden: the ratios leave them out and the next resize gives the rest to
    // column 8, never to a hidden column.
    g.grid.SetColWidth(9, 0);
    g.grid.SetColWidth(10, 0);
    // The resize shares the width by stored ratios. Without this call it would still use those
    // taken while columns 9 and 10 had a width.
    g.grid.ComputeColumnRatios();
    // One pixel less than before, because a window moved to the size it already has gets no size
    // message and would not lay out its columns again.
    g.grid.MoveWindow(0, 0, 1000 - 1, 760);
    EXPECT_EQ(g.grid.GetColWidth(9), 0);
    EXPECT_EQ(g.grid.GetColWidth(10), 0);
    // Columns 1 to 10 share 999 - 18 = 981 pixels. Column 0 is not deducted here, as the caption
    // column is in the other layout.
    EXPECT_EQ(g.Sum(1, 10), 999 - 18);
    EXPECT_GT(g.grid.GetColWidth(8), 0);
}

// The colours: the financial data layout gives every cell the line pen (theme colour 6) as its
// border colour; the summary layout takes the background colours only, its borders keep the
// kit's own pen.
TEST(XGrid, OnlyTheFinancialDataLayoutBordersItsCellsWithTheLinePen) {
    for (const bool summary : {false, true}) {
        SCOPED_TRACE(summary ? "summary" : "financial data");
        XGridOnWindow g(summary);
        ASSERT_TRUE(g.created);
        g.grid.ApplyColors();
        // These cells exist in both layouts, so one list serves the two runs.
        for (const auto& [col, row] : std::vector<std::pair<int, long>>{{0, 0}, {1, 2}, {3, 3}, {5, 12}}) {
            CUGCell cell;
            g.grid.GetCell(col, row, &cell);
            if (summary) {
                // A null border means that the layout gave the cell no pen of its own, so code
                // reading it must allow for null.
                EXPECT_EQ(cell.GetBorderColor(), nullptr) << col << "," << row;
            } else {
                ASSERT_NE(cell.GetBorderColor(), nullptr) << col << "," << row;
                pal::LOGPEN pen{};
                cell.GetBorderColor()->GetLogPen(&pen);
                EXPECT_EQ(pen.lopnColor, zelGetColor2(6, 0)) << col << "," << row;
            }
        }
    }
}

// No column is locked in either layout, so no locked-column border colour is given to the kit:
// the financial data layout's caption column stays the first one shown at the grid's left edge
// (its hidden side heading has no width, its left column is not scrolled to 1), and the summary
// locks its heading row only.
TEST(XGrid, NoColumnIsLockedAndTheCaptionColumnStaysAtTheLeftEdge) {
    for (const bool summary : {false, true}) {
        SCOPED_TRACE(summary ? "summary" : "financial data");
        XGridOnWindow g(summary);
        ASSERT_TRUE(g.created);
        EXPECT_EQ(g.grid.GetLeftCol(), 0);
        EXPECT_EQ(g.grid.GetSH_Width(), 0);
        EXPECT_EQ(g.grid.GetLockedRows(), summary ? 1 : 0);
        // The pixel checks below describe the caption column of the financial data layout, so the
        // summary stops here.
        if (summary) continue;
        pal::RECT caption{};
        pal::RECT value{};
        ASSERT_EQ(g.grid.GetCellRect(0, 2, &caption), UG_SUCCESS);
        ASSERT_EQ(g.grid.GetCellRect(1, 2, &value), UG_SUCCESS);
        EXPECT_EQ(caption.left, 0);
        const QImage image = paltest::Grab(g.grid);
        const int y = (caption.top + caption.bottom) / 2;
        EXPECT_EQ(paltest::PixelAt(image, 2, y), zelGetColor2(5, 0));
        EXPECT_EQ(paltest::PixelAt(image, value.right - 3, y), zelGetColor2(4, 0));
    }
}

TEST(XGrid, ClicksOnValueRowsHighlightAndNotifyOthersAreRefused) {
    struct Case {
        bool summary;
        int col;
        long row;
        bool taken;
    };
    // The summary refuses its heading row 0 and column 0. The other layout refuses column 0 and
    // the rows 0, 1, 10 and 11, which hold no values to pick.
    const Case cases[] = {
        {true, 3, 0, false},   {true, 0, 5, false},  {true, 1, 5, true},   {true, 2, 36, true},
        {true, 4, 1, true},    {false, 0, 3, false}, {false, 2, 1, false}, {false, 2, 10, false},
        {false, 2, 11, false}, {false, 2, 0, false}, {false, 2, 3, true},  {false, 5, 19, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.summary ? "summary " : "data ") + std::to_string(c.col) + "," +
                     std::to_string(c.row));
        XGridOnWindow g(c.summary);
        ASSERT_TRUE(g.created);
        pal::POINT pt{};
        g.grid.OnLClicked(c.col, c.row, 0, nullptr, &pt, 0);  // the button's release does nothing
        g.grid.OnLClicked(c.col, c.row, 1, nullptr, &pt, 0);
        EXPECT_EQ(g.grid.GetHighlightedRow(), c.taken ? c.row : -1);
        // Two calls were made, release and press. A count of one shows that the release sent
        // nothing.
        ASSERT_EQ(g.parent.notices.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(g.parent.notices[0].wparam, pal::MAKEWPARAM(g.grid.GetDlgCtrlID(), 6000));
            // The row is in the low word and the column in the high one: row 36, column 2 gives 2
            // * 65536 + 36 = 131108.
            EXPECT_EQ(g.parent.notices[0].text, std::to_string(pal::MAKELPARAM(c.row, c.col)));
            CUGCell cell;
            // The column looked at differs from the clicked one in each accepted case, so the
            // check shows that the highlight covers the row and not just the cell.
            g.grid.GetCell(c.summary ? 3 : 1, c.row, &cell);
            // Row 1 of the summary can be clicked but is a heading: it goes back to theme colour 5
            // afterwards, while value rows go back to 4.
            const bool value_row = c.summary ? c.row >= 2 : true;
            if (value_row) {
                EXPECT_EQ(cell.GetBackColor(), zelGetColor2(10, 0));
            }
            // Losing the focus takes the highlight away.
            g.grid.SendMessage(pal::WM_KILLFOCUS, 0, 0);
            EXPECT_EQ(g.grid.GetHighlightedRow(), -1);
            g.grid.GetCell(c.summary ? 3 : 1, c.row, &cell);
            EXPECT_EQ(cell.GetBackColor(), value_row ? zelGetColor2(4, 0) : zelGetColor2(5, 0));
        }
    }
    // Through the window: a press on a value cell of the summary.
    XGridOnWindow g(true);
    pal::RECT rc{};
    ASSERT_EQ(g.grid.GetCellRect(4, 8, &rc), UG_SUCCESS);
    // The cases above call the handler directly. This one proves that a real mouse press finds the
    // cell under the pointer and arrives at the same result.
    paltest::Click(g.grid, pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    EXPECT_EQ(g.grid.GetHighlightedRow(), 8);
    EXPECT_EQ(g.parent.notices.size(), 1u);
}

TEST(SymbolInfoWnd, SignsColourAndChangesKeepTheirSigns) {
    // The same codes as in the table. Anything outside 1 to 9, even a zero byte from an unfilled
    // record, falls to the flat colour.
    const std::pair<char, int> roles[] = {{'1', 32}, {'2', 32}, {'6', 32}, {'7', 32}, {'4', 34}, {'5', 34},
                                          {'8', 34}, {'9', 34}, {'3', 47}, {' ', 47}, {'\0', 47}};
    for (const auto& [sign, role] : roles)
        EXPECT_EQ(CSymbolInfoWnd::SignRole(sign), role) << sign;
    // No sign code is passed here, so the rate has to keep its own minus, unlike in the table's
    // SetCellChange.
    EXPECT_EQ(CSymbolInfoWnd::ChangeText(-1.5, -2.345), "-1.50 (-2.35%) ");
    EXPECT_EQ(CSymbolInfoWnd::ChangeText(0.0, 0.0), "0.00 (0.00%) ");
}

TEST(GridFont, ResetGridFontTakesTheContentFontAsFontZeroInPlace) {
    FinControlsApp app;
    paltest::HostWindow parent(300, 200);
    pal::LOGFONT want{};
    ASSERT_NE(zelGetCFont(4)->GetLogFont(&want), 0);
    ResetGridFont(nullptr);  // nothing to do
    {
        // A grid without fonts gets font 0 and takes it as its default font.
        CUGCtrl grid;
        ASSERT_TRUE(grid.CreateGrid(0x50000000, pal::RECT{0, 0, 200, 100}, &parent, 1));
        ResetGridFont(&grid);
        ASSERT_NE(grid.GetFont(0), nullptr);
        EXPECT_EQ(grid.GetDefFont(), grid.GetFont(0));
        pal::LOGFONT got{};
        grid.GetFont(0)->GetLogFont(&got);
        EXPECT_EQ(got.lfHeight, want.lfHeight);
        grid.DestroyWindow();
    }
    {
        // An older font 0 of another size is re-made in the same object.
        CUGCtrl grid;
        ASSERT_TRUE(grid.CreateGrid(0x50000000, pal::RECT{0, 0, 200, 100}, &parent, 2));
        // Three times the wanted height, so the later comparison cannot succeed by chance if the
        // font is left as it was.
        ASSERT_EQ(grid.AddFont("Kib Text", want.lfHeight * 3, 400), 0);
        pal::CFont* before = grid.GetFont(0);
        grid.QuickSetText(0, 0, "x");
        ResetGridFont(&grid);
        // The grid's default font is a pointer to this object. Replacing the object instead of its
        // contents would leave such pointers behind, so the address must stay the same and no
        // second font may appear.
        EXPECT_EQ(grid.GetFont(0), before);
        EXPECT_EQ(grid.GetFont(1), nullptr);
        pal::LOGFONT got{};
        grid.GetFont(0)->GetLogFont(&got);
        EXPECT_EQ(got.lfHeight, want.lfHeight);
        EXPECT_EQ(grid.GetDefFont(), before);
        grid.DestroyWindow();
    }
}

}  // namespace
