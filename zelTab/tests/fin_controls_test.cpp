// The financial tabs' own controls on their own: the owner-drawn table (signs, selection and its
// notice, scrolling, stretching, lines) and the radio group (its item list, clicks, width).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fin/xradio.h"
#include "fin/xtable.h"
#include "paltest/guitest.h"
#include "zeldrawing/color.h"

namespace {

// A shown parent that records the notices of its children.
class NoticeParent : public paltest::HostWindow {
public:
    NoticeParent(int w, int h) : paltest::HostWindow(w, h) {}
    struct Notice {
        pal::UINT message;
        pal::WPARAM wparam;
        std::string text;
    };
    std::vector<Notice> notices;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == CXTable::kNotifyMessage) {
            notices.push_back({message, wParam, reinterpret_cast<const char*>(lParam)});
            return 0;
        }
        if (message == pal::WM_COMMAND) {
            notices.push_back({message, wParam, {}});
            return 0;
        }
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
};

struct FinControlsApp {
    FinControlsApp() { paltest::GuiApp(); }
};

struct TableOnWindow : FinControlsApp {
    TableOnWindow(int rows, int columns, pal::RECT rc, bool bar) : parent(600, 400) {
        created = table.Create(&parent, 2030, rows, columns, rc, bar ? pal::TRUE : pal::FALSE);
    }
    ~TableOnWindow() {
        if (table.GetSafeHwnd() != 0) table.DestroyWindow();
    }
    NoticeParent parent;
    CXTable table;
    bool created = false;
};

TEST(XTable, SignCodesColourTheFiguresAndTheRateLosesItsMinusOnlyWithASign) {
    TableOnWindow t(1, 4, pal::RECT{0, 0, 480, 27}, false);
    ASSERT_TRUE(t.created);
    const pal::COLORREF up = zelGetColor2(32, 0), down = zelGetColor2(34, 0), flat = zelGetColor2(47, 0);
    EXPECT_EQ(t.table.GetUpColor(), up);
    struct Case {
        double change, rate;
        char sign;
        const char* text;
        pal::COLORREF color;
    };
    const Case cases[] = {
        {-1.5, -2.3, '5', "-1.50 (2.30%) ", down}, {-1.5, -2.3, ' ', "-1.50 (-2.30%) ", flat},
        {0.25, 1.0, '2', "0.25 (1.00%) ", up},     {0.0, 0.0, '3', "0.00 (0.00%) ", flat},
        {-0.5, -0.1, '9', "-0.50 (0.10%) ", down}, {1.0, -4.0, 'x', "1.00 (-4.00%) ", flat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.sign));
        t.table.SetCellChange(0, 1, c.change, c.rate, c.sign);
        const CXTable::_Cell* cell = t.table.GetCell(0, 1);
        EXPECT_EQ(cell->text, c.text);
        EXPECT_EQ(cell->text_color, c.color);
        EXPECT_EQ(cell->format, pal::DT_RIGHT | pal::DT_VCENTER | pal::DT_SINGLELINE);
    }
    const std::pair<char, pal::COLORREF> numbers[] = {{'1', up},   {'6', up},   {'7', up},  {'4', down},
                                                      {'8', down}, {'3', flat}, {'0', flat}};
    for (const auto& [sign, color] : numbers) {
        t.table.SetCellNumber(0, 0, 12.345f, sign);
        EXPECT_EQ(t.table.GetCell(0, 0)->text, "12.35");
        EXPECT_EQ(t.table.GetCell(0, 0)->text_color, color) << sign;
    }
    // Out of range changes nothing.
    t.table.SetCellText(1, 0, "no row");
    t.table.SetCellText(0, 4, "no column");
    EXPECT_EQ(t.table.GetCell(1, 0), nullptr);
    EXPECT_EQ(t.table.GetCell(0, 4), nullptr);
}

TEST(XTable, ClearValuesKeepsCaptionsAndClicksNotifyWithTheCellText) {
    TableOnWindow t(2, 4, pal::RECT{0, 0, 480, 80}, false);
    ASSERT_TRUE(t.created);
    // Without a bar every row counts as visible.
    EXPECT_EQ(t.table.GetVisibleRows(), 2);
    t.table.SetCellText(0, 0, "Last");
    t.table.SetCellBold(0, 0, pal::TRUE);
    t.table.SetCellText(0, 1, "12.50");
    t.table.SetCellText(1, 2, "B");
    t.table.ClearValues();
    EXPECT_EQ(t.table.GetCell(0, 0)->text, "Last");
    EXPECT_EQ(t.table.GetCell(0, 1)->text, "");
    EXPECT_EQ(t.table.GetCell(1, 2)->text, "");

    t.table.SetCellText(1, 2, "B");
    const pal::RECT cell = t.table.GetCell(1, 2)->rect;
    const pal::POINT inside{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    paltest::Click(t.table, inside);
    ASSERT_EQ(t.parent.notices.size(), 1u);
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
    EXPECT_EQ(t.table.GetSelectedCell().row, -1);
}

TEST(XTable, ScrollingStopsAtTheLastTopRowAndTheWheelNeedsAVisibleBar) {
    TableOnWindow t(10, 4, pal::RECT{0, 0, 480, 90}, true);
    ASSERT_TRUE(t.created);
    ASSERT_NE(t.table.GetScrollBarWnd(), nullptr);
    t.table.MoveWindow(0, 0, 480, 100);
    EXPECT_EQ(t.table.GetBarWidth(), CXTable::kBarWidth);
    EXPECT_EQ(t.table.GetVisibleRows(), 3);  // 81 pixels stay below 100, the fourth row reaches it
    pal::CWnd* bar = t.table.GetScrollBarWnd();
    for (int i = 0; i < 20; ++i)
        t.table.SendMessage(pal::WM_VSCROLL, pal::SB_LINEDOWN, static_cast<pal::LPARAM>(bar->GetSafeHwnd()));
    EXPECT_EQ(t.table.GetTopRow(), 7);
    t.table.SendMessage(pal::WM_VSCROLL, pal::SB_PAGEUP, static_cast<pal::LPARAM>(bar->GetSafeHwnd()));
    EXPECT_EQ(t.table.GetTopRow(), 4);
    for (int i = 0; i < 5; ++i)
        t.table.SendMessage(pal::WM_VSCROLL, pal::SB_PAGEDOWN, static_cast<pal::LPARAM>(bar->GetSafeHwnd()));
    EXPECT_EQ(t.table.GetTopRow(), 7);
    // A scroll message from another bar is ignored.
    t.table.SendMessage(pal::WM_VSCROLL, pal::SB_LINEUP, 0);
    EXPECT_EQ(t.table.GetTopRow(), 7);
    // The wheel: one row a message, whatever the delta.
    t.table.SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, 360), 0);
    EXPECT_EQ(t.table.GetTopRow(), 6);
    // Tall enough for all rows: the bar hides and the wheel does nothing.
    t.table.MoveWindow(0, 0, 480, 300);
    EXPECT_EQ(t.table.GetBarWidth(), 0);
    EXPECT_FALSE(bar->IsWindowVisible());
    t.table.SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(t.table.GetTopRow(), 6);
}

TEST(XTable, ResizeStretchesColumnsFromTheFourthAndSmallTablesKeepTheirWidths) {
    {
        TableOnWindow t(1, 5, pal::RECT{0, 0, 480, 27}, false);
        ASSERT_TRUE(t.created);
        const int widths[] = {50, 60, 70, 10, 10};
        t.table.SetColumnWidths(widths, pal::TRUE);
        t.table.MoveWindow(0, 0, 401, 27);  // 400 available: (400 - 180) / 2 each
        EXPECT_EQ(t.table.GetCell(0, 2)->width, 70);
        EXPECT_EQ(t.table.GetCell(0, 3)->width, 110);
        EXPECT_EQ(t.table.GetCell(0, 4)->width, 110);
        EXPECT_EQ(t.table.GetCell(0, 4)->rect.left, 290);
        EXPECT_EQ(t.table.GetCell(0, 4)->rect.right, 400);
    }
    for (int columns : {1, 2, 3}) {
        TableOnWindow t(1, columns, pal::RECT{0, 0, 480, 27}, false);
        ASSERT_TRUE(t.created);
        t.table.MoveWindow(0, 0, 300, 27);
        for (int c = 0; c < columns; ++c)
            EXPECT_EQ(t.table.GetCell(0, c)->width, CXTable::kDefaultCellWidth) << columns;
    }
}

TEST(XTable, WithoutGridLinesNothingButTheBackgroundIsPainted) {
    TableOnWindow t(2, 4, pal::RECT{0, 0, 480, 60}, false);
    ASSERT_TRUE(t.created);
    const pal::COLORREF back = zelGetColor2(4, 0);
    const QImage lined = paltest::Grab(t.table);
    EXPECT_EQ(paltest::PixelAt(lined, 10, 30), zelGetColor2(6, 0));  // the line at y = 30
    paltest::SaveScreenshot(lined, "xtable_lines");
    t.table.m_bGridLines = pal::FALSE;
    t.table.Invalidate();
    const QImage bare = paltest::Grab(t.table);
    EXPECT_TRUE(paltest::InkBounds(bare, back).isEmpty());
}

struct RadioOnWindow : FinControlsApp {
    RadioOnWindow(const std::string& items, int selected) : parent(400, 100) {
        created = radio.Create(&parent, 2031, pal::RECT{0, 0, 300, 24}, items, selected);
    }
    ~RadioOnWindow() {
        if (radio.GetSafeHwnd() != 0) radio.DestroyWindow();
    }
    NoticeParent parent;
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
        RadioOnWindow r(c.items, c.selected);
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
    RadioOnWindow r("Quarterly;Accumulated Yearly;", 0);
    ASSERT_TRUE(r.created);
    paltest::Grab(r.radio);  // paints: the item areas are placed
    const auto& items = r.radio.Items();
    ASSERT_EQ(items.size(), 2u);
    const pal::RECT second = items[1].circle;
    const pal::POINT on_second{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
    paltest::Click(r.radio, on_second);
    ASSERT_EQ(r.parent.notices.size(), 1u);
    EXPECT_EQ(r.parent.notices[0].message, pal::WM_COMMAND);
    EXPECT_EQ(r.parent.notices[0].wparam, 2031u);
    EXPECT_FALSE(items[0].checked);
    EXPECT_TRUE(items[1].checked);
    EXPECT_EQ(r.radio.GetSelectedIndex(), 1);

    // The gap between the first caption and the second circle, and below the circles.
    paltest::Click(r.radio, pal::POINT{items[0].caption_area.right + 2, on_second.y});
    paltest::Click(r.radio, pal::POINT{on_second.x, second.bottom + 1});
    EXPECT_EQ(r.parent.notices.size(), 1u);

    // Unchecked from outside, the selected item is checked again by a click and notifies.
    r.radio.UncheckItem(1);
    EXPECT_FALSE(items[1].checked);
    EXPECT_EQ(r.radio.GetSelectedIndex(), 1);
    paltest::Click(r.radio, on_second);
    EXPECT_TRUE(items[1].checked);
    EXPECT_EQ(r.parent.notices.size(), 2u);
    paltest::SaveScreenshot(paltest::Grab(r.radio), "xradio");

    // The ideal width: the circles, captions and gaps.
    const int h = second.bottom - second.top;
    const int captions = (items[0].caption_area.right - items[0].caption_area.left - 2) +
                         (items[1].caption_area.right - items[1].caption_area.left - 2);
    EXPECT_EQ(r.radio.GetIdealWidth(), h + 2 + 2 * (h + 4) + captions + 2);
}

TEST(XRadioButton, OneItemHasNoFrame) {
    for (const char* items : {"Only;", "One;Two;"}) {
        RadioOnWindow r(items, -1);
        ASSERT_TRUE(r.created);
        const QImage image = paltest::Grab(r.radio);
        const bool framed = paltest::PixelAt(image, 1, 12) == zelGetColor2(6, 0);
        EXPECT_EQ(framed, std::string(items) == "One;Two;") << items;
    }
}

}  // namespace
