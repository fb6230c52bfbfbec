// The order views in the tab screen of the account views, at the size its size step gives, with
// the field file the installation ships: every heading is whole, no column lies under the grid's
// vertical scroll bar, and the whole grid shows inside the view (or, where the view is narrower
// than the grid's columns, comes into view when the user scrolls the row sideways to its end).
// In both content font sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fieldfile_testing.h"
#include "orders/accgrid.h"
#include "orders_testing.h"
#include "pal/dc.h"
#include "paltest/guitest.h"
#include "tabwnd.h"
#include "zelManage/preference.h"
#include "zelcore_testing.h"

namespace {

// The shown order grid among a window's descendants.
CAccGrid* ShownGrid(pal::CWnd* parent) {
    for (pal::CWnd* child : parent->ChildWindows()) {
        if (!child->IsWindowVisible()) continue;
        if (auto* grid = dynamic_cast<CAccGrid*>(child)) return grid;
        if (CAccGrid* grid = ShownGrid(child)) return grid;
    }
    return nullptr;
}

struct Preference {
    Preference() { mcfg_GetIPreference()->SetActive(1); }
    ~Preference() {
        mcfg_GetIPreference()->SetContentFont(0);
        mcfg_GetIPreference()->SetActive(0);
    }
};

TEST(OrderViewLayout, EveryColumnAndWholeHeadingsShowInTheTabScreensSize) {
    if (zctest::RanInInstallRoot(
            [](zctest::InstallRoot& root) { fieldtest::PlaceFieldFile(root.Trade() + "/System"); }))
        return;
    paltest::GuiApp();
    Preference preference;
    paltest::HostWindow frame(1200, 800);
    // The account views' tab screen as the screen manager makes it: size step 12, and the frame
    // gives it the size that step asks for.
    const auto destroy = [](CTabWnd* screen) { screen->Destroy(); };
    std::unique_ptr<CTabWnd, decltype(destroy)> tab(new CTabWnd(), destroy);
    ASSERT_TRUE(tab->Create(2, 0, 0, 600, 400, frame.m_hWnd, 7007, kTabScreenDefaultWindowId));
    tab->SetFontSize(12);
    const pal::SIZE size = tab->GetBasicSize();
    ASSERT_EQ(size.cx, 912);
    tab->SetWindowPos(0, 0, size.cx, size.cy, pal::SWP_NOZORDER);
    // The views are made in the first size; in the second, each one shown again takes the
    // larger font.
    for (const int contentFont : {0, 2}) {  // 12 and 13 pixels
        SCOPED_TRACE(contentFont);
        mcfg_GetIPreference()->SetContentFont(contentFont);
        for (int index = 0; index < static_cast<int>(tab->GetTabIds().size()); ++index) {
            SCOPED_TRACE(tab->GetTabIds()[static_cast<std::size_t>(index)]);
            tab->SelectTab(index);
            CAccGrid* grid = ShownGrid(tab.get());
            ASSERT_NE(grid, nullptr);
            // More rows than the grid shows: its vertical bar comes.
            grid->SetNumberRows(60);
            grid->SetRowStyle(0);
            const pal::RECT bar = grid->GetVScrollRect();
            ASSERT_GT(bar.right - bar.left, 0);

            // Every heading's text, with the two pixels a cell keeps on each side, fits its
            // column; the columns end where the cell area ends, which leaves the bar its room at
            // the grid's right end.
            pal::CClientDC dc(grid);
            pal::CFont* old = dc.SelectObject(grid->GetDefFont());
            int right = grid->GetGridRect().left;
            for (int col = 0; col < grid->GetNumberCols(); ++col) {
                right += grid->GetColWidth(col);
                const char* heading = grid->QuickGetText(col, -1);
                if (grid->GetColWidth(col) == 0 || heading == nullptr) continue;
                EXPECT_GE(grid->GetColWidth(col), dc.GetTextExtent(heading).cx + 4)
                    << "column " << col << " \"" << heading << "\"";
            }
            dc.SelectObject(old);
            const int cells = grid->GetGridRect().right;
            EXPECT_LE(right, cells);
            EXPECT_GE(right, cells - 2);  // and fill the room before it

            // The grid, its bar among it, shows inside the view; a grid wider than the view shows
            // its left edge, and its right edge once its row is scrolled to the end.
            pal::RECT whole{};
            grid->GetWindowRect(&whole);
            const pal::RECT seen = ordertest::InView(grid, tab.get());
            EXPECT_EQ(seen.left, whole.left);
            EXPECT_EQ(seen.bottom, whole.bottom);
            if (seen.right < whole.right) {
                pal::CWnd* row = grid->GetParent();
                ASSERT_TRUE(row->GetStyle() & pal::WS_HSCROLL) << "columns out of view without a scroll bar";
                row->SendMessage(pal::WM_HSCROLL, pal::MAKEWPARAM(pal::SB_THUMBPOSITION, 0x7FFF), 0);
                grid->GetWindowRect(&whole);
                EXPECT_EQ(ordertest::InView(grid, tab.get()).right, whole.right);
                // The bar, kept in view meanwhile, stands beside the last column again.
                EXPECT_EQ(grid->GetVScrollRect().left, cells);
                row->SendMessage(pal::WM_HSCROLL, pal::MAKEWPARAM(pal::SB_THUMBPOSITION, 0), 0);
            }
        }
    }
}

}  // namespace
