// The matrix button and its picker: the grid's size, the block under the pointer, the choice
// and the cancel, and reshaping at the grid's edge within its number of cells.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../controls/matrix.h"
#include "zctest.h"

using pal::CRect;
using pal::UINT;

QB_EXPORT_C zelcontrol::IMatrixButtonEx* zelCreateMatrixButton();

namespace {

class MatrixParent : public paltest::HostWindow {
public:
    MatrixParent() : HostWindow(300, 260) {}
    std::vector<std::pair<pal::WPARAM, pal::LPARAM>> events;
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) events.emplace_back(wParam, lParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

class Matrix : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

struct MadeMatrix {
    zelcontrol::IMatrixButtonEx* iface = zelCreateMatrixButton();
    CMatrixButtonEx* button = static_cast<CMatrixButtonEx*>(iface->GetWnd());
    ~MadeMatrix() { iface->GetUnknown()->Release(); }
};

pal::POINT CellCentre(CMatrixSelWnd* picker, int column, int row) {
    const CRect rc = picker->Cell(row * picker->Columns() + column);
    return {rc.left + 8, rc.top + 8};
}

TEST_F(Matrix, PickingACellReportsItsColumnAndRow) {
    MatrixParent parent;
    MadeMatrix made;
    ASSERT_TRUE(
        made.button->Create("Grid", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{10, 10, 90, 40}, &parent, 77));
    void* main = nullptr;
    ASSERT_EQ(made.button->GetUnknown()->QueryInterface(512, &main), pal::S_OK);
    EXPECT_EQ(main, static_cast<zelcontrol::IMatrixButtonEx*>(made.button));
    made.iface->SetMatrixSize(0, 0);
    paltest::Click(*made.button, {20, 10});
    CMatrixSelWnd* picker = made.button->Picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(made.button->GetAlwaysPressed());
    EXPECT_EQ(picker->Columns(), 6);
    EXPECT_EQ(picker->Rows(), 5);
    CRect rc;
    picker->GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 114);
    EXPECT_EQ(rc.Height(), 118);
    CRect button;
    made.button->GetWindowRect(&button);
    EXPECT_EQ(rc.TopLeft(), pal::CPoint(button.left, button.bottom));

    // Column 3 of row 2 (from 1): the block up to it is marked and the label names it.
    paltest::MouseMove(*picker, CellCentre(picker, 2, 1));
    EXPECT_EQ(picker->LabelText(), "2 X 3");
    const QImage image = paltest::Grab(*picker);
    zctest::SaveArtefact(image, "matrix_picker");
    const pal::POINT marked = CellCentre(picker, 0, 0), clear = CellCentre(picker, 3, 1);
    EXPECT_EQ(paltest::PixelAt(image, marked.x, marked.y), 0x800000u);
    EXPECT_EQ(paltest::PixelAt(image, clear.x, clear.y), 0xFFFFFFu);
    // Released in the gap between cells: the last hovered cell is chosen.
    const CRect cell = picker->Cell(1 * 6 + 2);
    paltest::MouseRelease(*picker, {cell.right + 1, cell.top + 4});
    EXPECT_EQ(made.button->Picker(), nullptr);
    ASSERT_EQ(parent.events.size(), 1u);
    EXPECT_EQ(parent.events[0].first, 77u | (140u << 16));
    EXPECT_EQ(parent.events[0].second, 3 | (2 << 16));
    EXPECT_FALSE(made.button->GetAlwaysPressed());
}

TEST_F(Matrix, TheLabelCancelsAndTheEdgeReshapesWithinTheCells) {
    MatrixParent parent;
    MadeMatrix made;
    ASSERT_TRUE(
        made.button->Create("Grid", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{10, 10, 90, 40}, &parent, 77));
    made.iface->SetMatrixSize(6, 5);
    paltest::Click(*made.button, {20, 10});
    CMatrixSelWnd* picker = made.button->Picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->LabelText(), "Cancel");
    paltest::MousePress(*picker, CellCentre(picker, 5, 0));
    paltest::MouseMove(*picker, {picker->CellsArea().right - 1, 10});
    EXPECT_EQ(picker->Columns(), 7);
    EXPECT_EQ(picker->Rows(), 4);  // 7 x 4 = 28 cells, no more than the 30 it began with
    paltest::MouseMove(*picker, {10, picker->CellsArea().bottom - 1});
    EXPECT_LE(picker->Columns() * picker->Rows(), 30);
    paltest::MouseRelease(*picker, {picker->LabelArea().left + 4, picker->LabelArea().top + 4});
    EXPECT_EQ(made.button->Picker(), nullptr);
    EXPECT_TRUE(parent.events.empty());
    EXPECT_FALSE(made.button->GetAlwaysPressed());

    // A press on the label closes it at once, nothing reported.
    paltest::Click(*made.button, {20, 10});
    picker = made.button->Picker();
    ASSERT_NE(picker, nullptr);
    paltest::MousePress(*picker, {picker->LabelArea().left + 4, picker->LabelArea().top + 4});
    EXPECT_EQ(made.button->Picker(), nullptr);
    EXPECT_TRUE(parent.events.empty());
}

// The screen closes while the picker is open: the picker goes with it, and the button, which
// stays, knows it is gone; releasing the button then touches nothing that was freed.
TEST_F(Matrix, TheScreenClosingWhileThePickerIsOpenTakesThePickerAlong) {
    auto parent = std::make_unique<MatrixParent>();
    MadeMatrix made;
    ASSERT_TRUE(made.button->Create("Grid", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{10, 10, 90, 40},
                                    parent.get(), 77));
    paltest::Click(*made.button, {20, 10});
    ASSERT_NE(made.button->Picker(), nullptr);
    parent.reset();
    EXPECT_FALSE(made.button->IsWindow());
    EXPECT_EQ(made.button->Picker(), nullptr);
}

}  // namespace
