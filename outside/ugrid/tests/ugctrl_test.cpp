// The grid window: OnSetup at creation, column widths and row heights scaled from their base
// sizes, and the default font made from a face, height and weight.

#include <gtest/gtest.h>

#include "paltest/guitest.h"
#include "ugrid/ugctrl.h"

namespace {

class Grid : public CUGCtrl {
public:
    int setups = 0;
    void OnSetup() override {
        ++setups;
        SetNumberCols(3);
        SetNumberRows(10);
        SetColWidth(0, 100);
        SetColWidth(1, 50);
        SetDefRowHeight(20);
    }
};

TEST(UGCtrl, ScalesCellsFromTheirBaseSizesAndMakesTheFont) {
    paltest::GuiApp();
    paltest::HostWindow parent(300, 200);
    Grid grid;
    ASSERT_TRUE(grid.CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 280, 180}, &parent, 9));
    EXPECT_EQ(grid.setups, 1);
    int w = 0;
    ASSERT_EQ(grid.GetColWidth(0, &w), 0);
    EXPECT_EQ(w, 100);
    grid.SetResizeCell(1.5f, 0.5f);
    grid.GetColWidth(0, &w);
    EXPECT_EQ(w, 150);
    grid.GetColWidth(1, &w);
    EXPECT_EQ(w, 75);
    EXPECT_EQ(grid.GetRowHeight(), 10);
    // Scaling again starts from the base sizes, not from the scaled ones.
    grid.SetResizeCell(2.0f, 1.0f);
    grid.GetColWidth(1, &w);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(grid.GetRowHeight(), 20);
    grid.SetResizeCell(0.0f, 1.0f);  // ignored
    grid.GetColWidth(1, &w);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(grid.GetColWidth(5, &w), -1);

    EXPECT_EQ(grid.GetDefFont(), nullptr);
    grid.SetResizeFont("Gulim", 14, 0, 700);
    ASSERT_NE(grid.GetDefFont(), nullptr);
    pal::LOGFONT lf{};
    pal::GetObject(static_cast<pal::HGDIOBJ>(*grid.GetDefFont()), sizeof(lf), &lf);
    EXPECT_STREQ(lf.lfFaceName, "Gulim");
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, 700);
    ASSERT_NE(grid.GetFont(), nullptr);
    EXPECT_EQ(static_cast<pal::HFONT>(*grid.GetFont()), static_cast<pal::HFONT>(*grid.GetDefFont()));
}

}  // namespace
