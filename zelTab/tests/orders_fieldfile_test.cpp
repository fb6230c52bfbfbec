// The field file that the installation ships: the build places it in its installation's System
// folder beside the field manager's library, and an installation made from that folder gives
// every order view a layout holding each field the view writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fieldfile_testing.h"
#include "orders/accgrid.h"
#include "orders/accsumgrid.h"
#include "orders_testing.h"
#include "paltest/guitest.h"
#include "zelcore_testing.h"

namespace {

using ordertest::OwnerWindow;

std::vector<int> FieldRange(int first, int last) {
    std::vector<int> out;
    for (int f = first; f <= last; ++f)
        out.push_back(f);
    return out;
}

// The fields each view writes into its grid, by view kind; the views with a totals grid.
struct ShippedLayoutCase {
    int kind;
    const char* set;
    std::vector<int> fields;
    bool totals;
};

const std::vector<ShippedLayoutCase>& ShippedLayoutCases() {
    static const std::vector<ShippedLayoutCase> cases{
        {kAccKindPortfolioCash, "4004_PORTFOLIO_CASH_5", FieldRange(0, 13), true},
        {kAccKindPortfolioCredit, "4004_PORTFOLIO_CREDIT_5", FieldRange(0, 16), true},
        {kAccKindOrderStatus, "4004_ORDERSTATUS_5", FieldRange(0, 15), false},
        {kAccKindMatched, "4004_MATCHED_4", FieldRange(0, 9), false},
        {kAccKindUnmatched, "4004_UNMATCHED_4", FieldRange(0, 9), false},
        {kAccKindDealSummary, "4004_DEALSUMMARY_4", FieldRange(0, 8), true},
        {kAccKindOvernight, "4004_OVERNIGHT_4", FieldRange(1, 10), false},
        {kAccKindHistorical, "4004_HISTORICALORDER_4", FieldRange(0, 8), false},
    };
    return cases;
}

class ShippedFieldFile : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

TEST_F(ShippedFieldFile, EveryOrderViewFindsItsFieldsInTheInstallation) {
    if (!zctest::InChild()) {
        // The build's installation folder holds the file beside the field manager's library.
        const std::string shipped = fieldtest::ShippedFieldFilePath();
        ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
    }
    // A fresh installation root that takes the build's file as it stands.
    if (zctest::RanInInstallRoot(
            [](zctest::InstallRoot& root) { fieldtest::PlaceFieldFile(root.Trade() + "/System"); }))
        return;

    OwnerWindow owner(1600, 400);
    for (const ShippedLayoutCase& c : ShippedLayoutCases()) {
        SCOPED_TRACE(c.set);
        CAccGrid grid(&owner);
        grid.SetViewKind(c.kind);
        ASSERT_TRUE(grid.CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 1600, 300}, &owner, 20030));
        EXPECT_EQ(grid.GetFieldSetName(), c.set);
        std::set<int> present;
        for (int col = 0; col < grid.GetNumberCols(); ++col)
            if (grid.GetColWidth(col) > 0) present.insert(grid.FieldOfColumn(col));
        for (int field : c.fields)
            EXPECT_TRUE(present.count(field)) << "field " << field << " has no visible column";
        if (c.totals) {
            CAccSumGrid sum(&owner);
            sum.SetViewKind(c.kind);
            ASSERT_TRUE(sum.CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 300, 1600, 360}, &owner, 20034));
            EXPECT_EQ(sum.GetNumberCols(), grid.GetNumberCols());
        }
    }
}

}  // namespace
