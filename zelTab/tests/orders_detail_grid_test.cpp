// The grids of the order detail popup, offscreen: columns that fill the width, the click and
// end-of-list notices to the owner, the wheel over the order form, the history tip, the change
// cells' look.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orders/orderdetailgrid.h"
#include "paltest/guitest.h"
#include "zelManage/preference.h"
#include "zelcore_testing.h"
#include "zeldrawing/color.h"

namespace {

struct GridOnHost {
    GridOnHost(int kind, int width, int height) : host(width + 40, height + 40), grid(&owner) {
        grid.m_nKind = kind;
        EXPECT_TRUE(grid.CreateGrid(pal::WS_CHILD | pal::WS_VISIBLE,
                                    pal::RECT{10, 10, 10 + width, 10 + height}, &host, 20049));
    }
    ~GridOnHost() { grid.DestroyWindow(); }
    std::vector<std::pair<int, pal::LPARAM>> Notices() const {
        std::vector<std::pair<int, pal::LPARAM>> out;
        for (const auto& m : owner.MessagesOf(COrdDetailGrid::kNotice))
            out.emplace_back(static_cast<int>(m.wParam), m.lParam);
        return out;
    }
    pal::POINT CellCentre(int col, long row) {
        pal::RECT rc{};
        grid.GetCellRect(col, row, &rc);
        return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    int TotalWidth() {
        int total = 0;
        for (int c = 0; c < grid.GetNumberCols(); ++c)
            total += grid.GetColWidth(c);
        return total;
    }
    void AddRows(int n) {
        for (int i = 0; i < n; ++i) {
            grid.AppendRow();
            grid.FormatRow(grid.GetNumberRows() - 1);
        }
    }
    void Wheel(short delta) {
        pal::POINT p = CellCentre(0, grid.GetTopRow());
        grid.ClientToScreen(&p);
        grid.SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, static_cast<pal::WORD>(delta)),
                         pal::MAKELPARAM(p.x, p.y));
    }

    paltest::HostWindow host;
    zctest::TestWindow owner;
    COrdDetailGrid grid;
};

// Whatever the width, every kind's columns fill it exactly (less the scroll bar of the lists),
// the weights share it, and no column or row can be resized by the user.
TEST(OrderDetailGrid, ColumnsFillTheWidthExactly) {
    paltest::GuiApp();
    struct Case {
        int kind;
        int columns;
        int scrollBar;
    };
    for (const Case c : {Case{8, 6, 0}, Case{9, 6, 16}, Case{10, 8, 16}})
        for (int width : {320, 757, 790, 1001}) {
            SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(width));
            GridOnHost g(c.kind, width, 180);
            ASSERT_EQ(g.grid.GetNumberCols(), c.columns);
            EXPECT_EQ(g.TotalWidth(), width - c.scrollBar);
            g.grid.MoveWindow(10, 10, width + 13, 180);
            EXPECT_EQ(g.TotalWidth(), width + 13 - c.scrollBar);
            g.AddRows(3);
            g.grid.FitLastColumn();
            EXPECT_EQ(g.TotalWidth(), width + 13 - c.scrollBar);
            EXPECT_EQ(g.grid.OnCanSizeCol(0) + g.grid.OnCanSizeRow(0) + g.grid.OnCanSizeTopHdg() +
                          g.grid.OnCanSizeSideHdg(),
                      0);
        }
    // The history's detail column is the widest: 270 of 725.
    GridOnHost h(10, 725, 180);
    EXPECT_EQ(h.grid.GetColWidth(7), 725 - 16 - (h.TotalWidth() - h.grid.GetColWidth(7)));
    EXPECT_GT(h.grid.GetColWidth(7), 3 * h.grid.GetColWidth(0));
}

// The order form's captions and the clicks that reach the owner: the trustee and price-type cells
// always, the price only while the price type reads "LIMIT", the volume always; nothing else.
TEST(OrderDetailGrid, TheOrderFormTellsItsOwnerOfPressesOnChangeCells) {
    paltest::GuiApp();
    GridOnHost g(8, 760, 225);
    EXPECT_STREQ(g.grid.QuickGetText(0, 0), "Order No.");
    EXPECT_STREQ(g.grid.QuickGetText(4, 8), "Canceled");
    EXPECT_STREQ(g.grid.QuickGetText(2, 6), "Validity");
    struct Case {
        const char* priceType;
        int col;
        long row;
        bool notified;
    };
    const Case cases[] = {
        {"LIMIT", 1, 3, true},  {"LIMIT", 1, 5, true},  {"LIMIT", 1, 4, true},  {"ATO", 1, 4, false},
        {"", 1, 4, false},      {"ATO", 3, 4, true},    {"LIMIT", 5, 4, false}, {"LIMIT", 1, 2, false},
        {"LIMIT", 0, 4, false}, {"LIMIT", 3, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.priceType) + " " + std::to_string(c.col) + "," + std::to_string(c.row));
        g.grid.QuickSetText(1, 5, c.priceType);
        const std::size_t before = g.Notices().size();
        paltest::Click(g.grid, g.CellCentre(c.col, c.row));
        const auto notices = g.Notices();
        if (c.notified) {
            ASSERT_EQ(notices.size(), before + 1);
            EXPECT_EQ(notices.back().first, 2002);
            EXPECT_EQ(notices.back().second, pal::MAKELONG(c.col, c.row));
        } else {
            EXPECT_EQ(notices.size(), before);
        }
    }
}

// The wheel never scrolls the order form; a list scrolls and, at its end, asks for more (2007
// with its kind), as does the end of a scroll-bar action there.
TEST(OrderDetailGrid, TheEndOfAListAsksForMoreAndTheFormDoesNotScroll) {
    paltest::GuiApp();
    GridOnHost form(8, 600, 100);
    form.Wheel(-120);
    EXPECT_EQ(form.grid.GetTopRow(), 0);
    EXPECT_TRUE(form.Notices().empty());

    for (int kind : {9, 10}) {
        SCOPED_TRACE(kind);
        GridOnHost list(kind, 600, 25 + 4 * 25);
        list.AddRows(20);
        list.Wheel(-120);
        EXPECT_GT(list.grid.GetTopRow(), 0);
        EXPECT_TRUE(list.Notices().empty());
        list.grid.SendMessage(pal::WM_VSCROLL, pal::SB_BOTTOM, 0);
        list.grid.SendMessage(pal::WM_VSCROLL, pal::SB_ENDSCROLL, 0);
        list.Wheel(-120);
        const auto notices = list.Notices();
        ASSERT_EQ(notices.size(), 2u);
        for (const auto& [code, lParam] : notices) {
            EXPECT_EQ(code, 2007);
            EXPECT_EQ(lParam, kind);
        }
    }
}

// Over the history's detail column the tip takes the cell's text (trimmed); a detail of "-"
// leaves the tip as it was; another cell or another kind hides it. The hint hook sets the
// untrimmed text, also for "-".
TEST(OrderDetailGrid, TheHistoryTipShowsTheDetailText) {
    paltest::GuiApp();
    GridOnHost g(10, 760, 200);
    g.AddRows(3);
    g.grid.QuickSetText(7, 0, "  price changed to 36.50  ");
    g.grid.QuickSetText(7, 1, " - ");
    g.grid.QuickSetText(7, 2, "volume changed");
    pal::POINT p{};
    g.grid.OnMouseMove(7, 0, &p, 0, 0);
    EXPECT_TRUE(g.grid.IsTipShown());
    EXPECT_EQ(g.grid.GetTipText(), "price changed to 36.50");
    g.grid.OnMouseMove(7, 1, &p, 0, 0);
    EXPECT_TRUE(g.grid.IsTipShown());
    EXPECT_EQ(g.grid.GetTipText(), "price changed to 36.50");
    g.grid.OnMouseMove(6, 2, &p, 0, 0);
    EXPECT_FALSE(g.grid.IsTipShown());
    EXPECT_EQ(g.grid.GetTipText(), "");
    std::string kitHint = "kept";
    EXPECT_TRUE(g.grid.OnHint(7, 1, 1, &kitHint));
    EXPECT_EQ(kitHint, "kept");
    EXPECT_TRUE(g.grid.IsTipShown());
    EXPECT_EQ(g.grid.GetTipText(), " - ");
    // Moving the real mouse over the detail cell does the same.
    paltest::MouseMove(g.grid, g.CellCentre(7, 2));
    EXPECT_TRUE(g.grid.IsTipShown());
    EXPECT_EQ(g.grid.GetTipText(), "volume changed");

    GridOnHost deals(9, 760, 200);
    deals.AddRows(1);
    deals.grid.QuickSetText(5, 0, "1,000.00");
    deals.grid.OnMouseMove(5, 0, &p, 0, 0);
    EXPECT_FALSE(deals.grid.IsTipShown());
}

// A change cell shows its text right-aligned; an editable one adds the edit marker at its left,
// a plain one does not.
TEST(OrderDetailGrid, ChangeCellsShowTheEditMarkerOnlyWhenEditable) {
    paltest::GuiApp();
    GridOnHost g(8, 760, 225);
    paltest::ShowAndExpose(g.host);
    g.grid.SetCellEditable(1, 4, pal::FALSE);
    g.grid.SetCellEditable(3, 4, pal::TRUE);
    g.grid.QuickSetText(1, 4, "36.50");
    g.grid.QuickSetText(3, 4, "1,000");
    g.grid.SetCellEditable(1, 4, pal::TRUE);
    g.grid.SetCellEditable(3, 4, pal::FALSE);
    EXPECT_TRUE(g.grid.IsCellEditable(1, 4));
    EXPECT_FALSE(g.grid.IsCellEditable(3, 4));
    const QImage image = paltest::Grab(g.grid);
    paltest::SaveScreenshot(image, "orders_detail_grid_change_cells");
    const pal::COLORREF back = zelGetColor2(8, 1);
    for (const auto& [col, marker] : {std::pair{1, true}, std::pair{3, false}}) {
        SCOPED_TRACE(col);
        pal::RECT rc{};
        g.grid.GetCellRect(col, 4, &rc);
        const QRect left =
            paltest::InkBounds(image, back, QRect(rc.left + 2, rc.top + 3, 24, rc.bottom - rc.top - 5));
        EXPECT_EQ(!left.isEmpty(), marker);
        const QRect right =
            paltest::InkBounds(image, back, QRect(rc.right - 60, rc.top + 3, 54, rc.bottom - rc.top - 5));
        EXPECT_FALSE(right.isEmpty());  // the text
    }
    g.grid.DetachCell(1, 4);
    EXPECT_STREQ(g.grid.QuickGetText(1, 4), "");
    EXPECT_FALSE(g.grid.IsCellEditable(1, 4));
}

// Under the dark look the order form keeps its classic cells (it asks for the classic colours):
// the captions' black text stands on the system's light button face, not on the dark look's.
TEST(OrderDetailGrid, TheOrderFormsCaptionsStayReadableUnderTheDarkLook) {
    paltest::GuiApp();
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    pref->SetActive(1);
    pref->SetColorTheme(1);
    {
        GridOnHost g(COrdDetailGrid::kOrderForm, 760, 225);
        paltest::ShowAndExpose(g.host);
        const QImage image = paltest::Grab(g.grid);
        paltest::SaveScreenshot(image, "orders_detail_grid_dark_look");
        pal::RECT rc{};
        g.grid.GetCellRect(0, 0, &rc);
        const pal::COLORREF face = paltest::PixelAt(image, rc.left + 3, rc.bottom - 3);
        EXPECT_EQ(face, pal::RGB(212, 208, 200));
        const QRect cell(rc.left + 1, rc.top + 1, rc.right - rc.left - 2, rc.bottom - rc.top - 2);
        EXPECT_FALSE(paltest::InkBounds(image, face, cell).isEmpty()) << "the caption shows no text";
        EXPECT_EQ(zelGetColor2(2, 1), pal::RGB(0, 0, 0));  // the caption's text colour
    }
    pref->SetColorTheme(0);
    pref->SetActive(0);
}

}  // namespace
