// What the order views' grids take of the kit beyond its cells: cell types that see clicks, keys,
// mouse moves and focus loss first, a vertical scroll bar that hides while the rows fit and
// scrolls by its arrows, page areas and thumb, the current-cell modes, the re-made default font
// and the data-area window.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pal/dc.h"
#include "pal/keys.h"
#include "paltest/guitest.h"
#include "ugrid/ugctrl.h"

namespace {

std::vector<std::string> g_slotEvents;

// A cell type that records its slots; it takes clicks on column 1 only.
class SlotType : public CUGCellType {
public:
    bool OnLClicked(int col, long row, int updn, pal::RECT*, pal::POINT*) override {
        g_slotEvents.push_back("type L" + std::to_string(col) + "," + std::to_string(row) +
                               (updn ? "d" : "u"));
        return col == 1;
    }
    bool OnDClicked(int col, long row, pal::RECT*, pal::POINT*) override {
        g_slotEvents.push_back("type D" + std::to_string(col) + "," + std::to_string(row));
        return true;
    }
    bool OnKeyDown(int col, long row, pal::UINT* key) override {
        g_slotEvents.push_back("type K" + std::to_string(col) + "," + std::to_string(row) + " " +
                               std::to_string(*key));
        return true;
    }
    bool OnMouseMove(int col, long row, pal::POINT*, pal::UINT) override {
        g_slotEvents.push_back("type M" + std::to_string(col) + "," + std::to_string(row));
        return false;
    }
    void OnKillFocus(int col, long row, CUGCell*) override {
        g_slotEvents.push_back("type F" + std::to_string(col) + "," + std::to_string(row));
    }
};

class SlotGrid : public CUGCtrl {
public:
    int typeIndex = -1;
    void OnSetup() override {
        SetNumberCols(3);
        SetNumberRows(3);
        for (int c = 0; c < 3; ++c)
            SetColWidth(c, 60);
        SetDefRowHeight(20);
        SetTH_Height(20);
        SetVS_Width(16);
        SetVScrollAutoHide(pal::TRUE);
        typeIndex = AddCellType(&type);
    }
    void OnLClicked(int col, long row, int updn, pal::RECT*, pal::POINT*, int processed) override {
        g_slotEvents.push_back("grid L" + std::to_string(col) + "," + std::to_string(row) +
                               (updn ? "d" : "u") + " p" + std::to_string(processed));
    }
    void OnDClicked(int col, long row, pal::RECT*, pal::POINT*, int processed) override {
        g_slotEvents.push_back("grid D" + std::to_string(col) + "," + std::to_string(row) + " p" +
                               std::to_string(processed));
    }
    using CUGCtrl::OnMouseMove;
    void OnMouseMove(int col, long row, pal::POINT*, pal::UINT, int processed) override {
        g_slotEvents.push_back("grid M" + std::to_string(col) + "," + std::to_string(row) + " p" +
                               std::to_string(processed));
    }
    using CUGCtrl::OnVScroll;
    void OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) override {
        g_slotEvents.push_back("scroll " + std::to_string(code));
        CUGCtrl::OnVScroll(code, pos, bar);
    }
    void OnAdjustComponentSizes(pal::RECT* grid, pal::RECT*, pal::RECT*, pal::RECT*, pal::RECT*, pal::RECT*,
                                pal::RECT*) override {
        adjustedRight.push_back(grid->right);
    }
    SlotType type;
    // The cell area's right edge each time the parts were placed.
    std::vector<int> adjustedRight;
};

struct SlotApp {
    SlotApp() { paltest::GuiApp(); }
};

struct SlotFixture : SlotApp {
    SlotFixture() : parent(300, 300) {
        g_slotEvents.clear();
        created = grid.CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 200, 100}, &parent, 7);
    }
    pal::POINT Centre(int col, long row) {
        pal::RECT rc{};
        grid.GetCellRect(col, row, &rc);
        return pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    paltest::HostWindow parent;
    SlotGrid grid;
    bool created = false;
};

TEST(UGSlots, CellTypesSeeClicksKeysMovesAndFocusLossBeforeTheGrid) {
    SlotFixture f;
    ASSERT_TRUE(f.created);
    SlotGrid& g = f.grid;
    EXPECT_EQ(g.AddCellType(&g.type), g.typeIndex);  // a type added again keeps its index
    for (int c = 0; c < 3; ++c)
        g.QuickSetCellType(c, 1, g.typeIndex);
    paltest::Click(g, f.Centre(1, 1));
    paltest::Click(g, f.Centre(0, 1));
    // (A click brings the mouse there first: its moves are left out here.)
    std::erase_if(g_slotEvents, [](const std::string& e) { return e.find(" M") != std::string::npos; });
    EXPECT_EQ(g_slotEvents,
              (std::vector<std::string>{"type L1,1d", "grid L1,1d p1", "type L1,1u", "grid L1,1u p1",
                                        "type L0,1d", "grid L0,1d p0", "type L0,1u", "grid L0,1u p0"}));
    g_slotEvents.clear();
    paltest::MouseMove(g, f.Centre(2, 1));
    ASSERT_FALSE(g_slotEvents.empty());
    EXPECT_EQ(g_slotEvents.back(), "grid M2,1 p0");
    EXPECT_EQ(g_slotEvents[g_slotEvents.size() - 2], "type M2,1");
    // A key in the current cell goes to its type, which takes it.
    g_slotEvents.clear();
    g.GotoCell(2, 1);
    g.SendMessage(pal::WM_KEYDOWN, static_cast<pal::WPARAM>(pal::VK_RETURN), 0);
    EXPECT_EQ(g_slotEvents, (std::vector<std::string>{"type K2,1 " + std::to_string(pal::VK_RETURN)}));
    g_slotEvents.clear();
    g.SendMessage(pal::WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(g_slotEvents, (std::vector<std::string>{"type F2,1"}));
}

TEST(UGSlots, TheScrollBarHidesWhileTheRowsFitAndScrollsByItsArrowsPagesAndThumb) {
    SlotFixture f;
    ASSERT_TRUE(f.created);
    SlotGrid& g = f.grid;
    // Three rows of 20 under a 20-pixel heading fit 100 pixels: no bar, the cells take its room.
    pal::RECT bar = g.GetVScrollRect();
    EXPECT_EQ(bar.right - bar.left, 0);
    EXPECT_EQ(g.GetGridRect().right, 200);
    g.SetNumberRows(10);
    bar = g.GetVScrollRect();
    EXPECT_EQ(bar.right - bar.left, 16);
    EXPECT_EQ(g.GetGridRect().right, 184);
    // The bar, 80 pixels beside four rows of ten: arrows of 16 at its ends, a page area between
    // them and the thumb. Each press scrolls, its release ends the scrolling.
    const int x = (bar.left + bar.right) / 2;
    struct Press {
        int y;
        pal::UINT code;
        long top;
    };
    const auto code = [](pal::UINT c) { return "scroll " + std::to_string(c); };
    for (const Press& p : {Press{bar.bottom - 4, pal::SB_LINEDOWN, 1},   // the down arrow
                           Press{bar.bottom - 20, pal::SB_PAGEDOWN, 5},  // below the thumb
                           Press{bar.top + 4, pal::SB_LINEUP, 4}}) {     // the up arrow
        SCOPED_TRACE(p.code);
        g_slotEvents.clear();
        paltest::MousePress(g, pal::POINT{x, p.y});
        EXPECT_EQ(g.GetTopRow(), p.top);
        paltest::MouseRelease(g, pal::POINT{x, p.y});
        EXPECT_EQ(g_slotEvents, (std::vector<std::string>{code(p.code), code(pal::SB_ENDSCROLL)}));
    }
    // The thumb (rows 4 to 7 of 10: 19 pixels, 19 below the track's top) dragged past the end
    // shows the last page while it moves; its release places it there.
    g_slotEvents.clear();
    const int thumb = bar.top + 16 + 19 + 9;
    paltest::MousePress(g, pal::POINT{x, thumb});
    paltest::MouseMove(g, pal::POINT{x, bar.bottom + 30});
    EXPECT_EQ(g.GetTopRow(), 6);
    paltest::MouseRelease(g, pal::POINT{x, bar.bottom + 30});
    EXPECT_EQ(g.GetTopRow(), 6);
    ASSERT_FALSE(g_slotEvents.empty());
    EXPECT_NE(std::find(g_slotEvents.begin(), g_slotEvents.end(), code(pal::SB_THUMBTRACK)),
              g_slotEvents.end());
    EXPECT_EQ(g_slotEvents.back(), code(pal::SB_ENDSCROLL));
    // The last page: rows 6 to 9; the grid scrolls no further.
    g.SetTopRow(100);
    EXPECT_EQ(g.GetTopRow(), 6);
    g.SetNumberRows(3);
    g.SetTopRow(2);
    EXPECT_EQ(g.GetTopRow(), 0);
    bar = g.GetVScrollRect();
    EXPECT_EQ(bar.right - bar.left, 0);
}

// Rows that bring the bar, or take it away, narrow or widen the cell area without a size change:
// the parts are placed again (the data area with them) and the grid hears of it.
TEST(UGSlots, TheCellAreaMakesRoomForTheBarWhenRowsBringIt) {
    SlotFixture f;
    ASSERT_TRUE(f.created);
    SlotGrid& g = f.grid;
    pal::CWnd* area = g.GetGridWnd();
    ASSERT_NE(area, nullptr);
    const auto areaWidth = [&] {
        pal::RECT rc{};
        area->GetClientRect(&rc);
        return static_cast<int>(rc.right);
    };
    EXPECT_EQ(areaWidth(), 200);
    g.adjustedRight.clear();
    g.SetNumberRows(10);
    EXPECT_EQ(areaWidth(), 184);
    EXPECT_EQ(g.adjustedRight, std::vector<int>{184});
    g.SetNumberRows(12);  // the bar stays: nothing to place
    EXPECT_EQ(g.adjustedRight, std::vector<int>{184});
    g.SetNumberRows(2);
    EXPECT_EQ(areaWidth(), 200);
    EXPECT_EQ(g.adjustedRight, (std::vector<int>{184, 200}));
}

// A column's heading text measured in the font it is drawn with, with a cell's margins.
TEST(UGSlots, HeadingTextsAreMeasuredInTheirFonts) {
    SlotFixture f;
    ASSERT_TRUE(f.created);
    SlotGrid& g = f.grid;
    pal::LOGFONT lf{};
    lf.lfHeight = -12;
    ASSERT_EQ(g.RemakeDefFont(lf), UG_SUCCESS);
    g.QuickSetText(0, -1, "Matched Volume");
    g.QuickSetText(1, -1, "");
    const auto measured = [&](pal::CFont* font, const char* text) {
        pal::CClientDC dc(&g);
        pal::CFont* old = dc.SelectObject(font);
        const int width = dc.GetTextExtent(text).cx;
        dc.SelectObject(old);
        return width;
    };
    const int small = g.GetTH_TextWidth(0);
    EXPECT_EQ(small, measured(g.GetDefFont(), "Matched Volume") + 4);
    EXPECT_EQ(g.GetTH_TextWidth(1), 0);  // no text
    EXPECT_EQ(g.GetTH_TextWidth(2), 0);
    EXPECT_EQ(g.GetTH_TextWidth(3), 0);  // no such column
    // A heading cell with a font of its own is measured in that font.
    lf.lfHeight = -20;
    pal::CFont large;
    ASSERT_TRUE(large.CreateFontIndirect(&lf));
    g.QuickSetFont(0, -1, &large);
    EXPECT_EQ(g.GetTH_TextWidth(0), measured(&large, "Matched Volume") + 4);
    EXPECT_GT(g.GetTH_TextWidth(0), small);
}

TEST(UGSlots, CurrentCellModesTheRemadeDefaultFontAndTheDataArea) {
    SlotFixture f;
    ASSERT_TRUE(f.created);
    SlotGrid& g = f.grid;
    g.GotoCell(1, 1);
    const pal::POINT c = f.Centre(1, 1);
    const pal::COLORREF highlight = pal::GetSysColor(pal::COLOR_HIGHLIGHT);
    EXPECT_EQ(g.GetCurrentCellMode(), 1);
    EXPECT_NE(paltest::PixelAt(paltest::Grab(g), c.x, c.y), highlight);
    g.SetCurrentCellMode(2);  // the current cell painted as selected
    g.RedrawAll();
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(g), c.x, c.y), highlight);

    // The default font is made again in place: the same object with the new size.
    pal::LOGFONT lf{};
    lf.lfHeight = -12;
    ASSERT_EQ(g.RemakeDefFont(lf), UG_SUCCESS);
    pal::CFont* font = g.GetFont(0);
    ASSERT_NE(font, nullptr);
    lf.lfHeight = -20;
    ASSERT_EQ(g.RemakeDefFont(lf), UG_SUCCESS);
    EXPECT_EQ(g.GetFont(0), font);
    EXPECT_EQ(g.GetDefFont(), font);
    pal::LOGFONT now{};
    font->GetLogFont(&now);
    EXPECT_EQ(now.lfHeight, -20);

    // The data area lies over the cells and follows the grid's size.
    pal::CWnd* area = g.GetGridWnd();
    ASSERT_NE(area, nullptr);
    pal::RECT rc{};
    area->GetClientRect(&rc);
    EXPECT_EQ(rc.right, g.GetGridRect().right - g.GetGridRect().left);
    EXPECT_EQ(rc.bottom, 100 - 20);
    g.MoveWindow(0, 0, 150, 120);
    area->GetClientRect(&rc);
    EXPECT_EQ(rc.bottom, 120 - 20);
}

}  // namespace
