// Every order view that the tab screen's factory makes, on the road inside an installation root
// whose field file is the one the build ships: each of its grids gets its layout's columns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/accgrid.h"
#include "orders/accsumgrid.h"
#include "orders_dealhist_road.h"
#include "zeldata/fieldmgr.h"

namespace {

using namespace dealhist_test;

// The order grids and totals grids among a window's descendants.
void CollectOrderGrids(pal::CWnd* parent, std::vector<CAccGrid*>& grids, std::vector<CAccSumGrid*>& sums) {
    for (pal::CWnd* child : parent->ChildWindows()) {
        if (auto* grid = dynamic_cast<CAccGrid*>(child)) grids.push_back(grid);
        if (auto* sum = dynamic_cast<CAccSumGrid*>(child)) sums.push_back(sum);
        CollectOrderGrids(child, grids, sums);
    }
}

int VisibleColumns(CUGCtrl* grid) {
    int visible = 0;
    for (int col = 0; col < grid->GetNumberCols(); ++col)
        visible += grid->GetColWidth(col) > 0 ? 1 : 0;
    return visible;
}

class ShippedFieldsRoad : public OrderViewRoad {};

TEST_F(ShippedFieldsRoad, EveryOrderCellOfTheFactoryShowsItsColumns) {
    if (RanInRoot()) return;
    Connect();
    SignOnCustomer();
    struct Case {
        int id;
        const char* set;
        bool totals;
    };
    // (3059, the portfolio view of the other kind of tab screen, is the same view as 3052.)
    const Case cases[] = {
        {3052, "4004_PORTFOLIO_CASH_5", true},   {3053, "4004_ORDERSTATUS_5", false},
        {3054, "4004_MATCHED_4", false},         {3055, "4004_UNMATCHED_4", false},
        {3056, "4004_DEALSUMMARY_4", true},      {3057, "4004_OVERNIGHT_4", false},
        {3058, "4004_HISTORICALORDER_4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(Make(c.id), nullptr);
        std::vector<CAccGrid*> grids;
        std::vector<CAccSumGrid*> sums;
        CollectOrderGrids(cell, grids, sums);
        ASSERT_EQ(grids.size(), 1u);
        EXPECT_EQ(grids[0]->GetFieldSetName(), c.set);
        // The installation has the set, and every item it shows has a column with a width.
        EXPECT_TRUE(zeldata::zelGetIFieldMgr()->HasSysSet(c.set));
        EXPECT_GT(VisibleColumns(grids[0]), 0);
        EXPECT_EQ(VisibleColumns(grids[0]), zeldata::zelGetIFieldMgr()->GetSysVisibleCount(c.set));
        EXPECT_EQ(sums.size(), c.totals ? 1u : 0u);
        for (CAccSumGrid* sum : sums)
            EXPECT_EQ(sum->GetNumberCols(), grids[0]->GetNumberCols());
        DropCell();
    }
}

}  // namespace
