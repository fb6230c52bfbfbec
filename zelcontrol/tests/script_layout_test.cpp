// The layout engine and the container part: ratio layout, zoom, fonts, layout modes, ResizeEx
// and the splitter notice.

#include <gtest/gtest.h>

#include <memory>

#include "script_fixture.h"
#include "zelcontrol/scriptcontainer.h"
#include "zeldrawing/font.h"

namespace {

using namespace zelcontrol;
using script_test::Host;
using script_test::TestCtrl;
using script_test::Text;

class ScriptLayout : public ::testing::Test {
protected:
    void SetUp() override {
        // A container of design size 300 x 200 at scale 1.
        box_.SetOwner(&owner_);
        owner_.own = &box_;
        owner_.uic().Create(host_.m_hWnd, 0, 0, 300, 200, 0);
    }

    // A child at design (10, 10, 100, 20) in the container.
    std::unique_ptr<TestCtrl> Child(double rl, double rt, double rr, double rb) {
        auto c = std::make_unique<TestCtrl>();
        c->uic().Create(owner_.m_hWnd, 10, 10, 100, 20, 0);
        c->SetContainer(&box_);
        c->put_ResizeLeft(rl);
        c->put_ResizeTop(rt);
        c->put_ResizeRight(rr);
        c->put_ResizeBottom(rb);
        box_.Layouter().AddControl(c.get());
        box_.Children().push_back(c.get());
        c->placed = 0;
        return c;
    }

    struct App {
        App() { paltest::GuiApp(); }
    } app_;  // before the windows
    Host host_;
    TestCtrl owner_;
    ncsCContainerBase box_;
};

TEST_F(ScriptLayout, NothingRunsBeforeTheFirstZoomByFont) {
    CUILayouter fresh;
    EXPECT_EQ(fresh.ResizeByRatio(400, 200), kLayoutInvalidState);
    EXPECT_EQ(fresh.Zoom(400, 200), kLayoutInvalidState);
    EXPECT_EQ(fresh.RemoveControl(&owner_), kLayoutNotFound);
    EXPECT_TRUE(box_.Layouter().IsReady());  // InitLayout made it ready
}

TEST_F(ScriptLayout, RatioLayoutMovesChildrenByTheirRatios) {
    struct Case {
        double rl, rr;
        const char* design;
        const char* pixels;
    };
    const Case cases[] = {{0, 1.0, "10,10,200,20", "10,10,210,30"},
                          {1.0, 0, "110,10,100,20", "110,10,210,30"},
                          {0.5, 0.5, "60,10,100,20", "60,10,160,30"}};
    for (const Case& c : cases) {
        auto child = Child(c.rl, 0, c.rr, 0);
        auto still = Child(0, -1.0, 0, 0);  // a negative ratio counts as 0
        ASSERT_EQ(box_.Layouter().ResizeByRatio(400, 200), 0);
        EXPECT_EQ(child->Design(), c.design);
        EXPECT_EQ(Text(child->Placed()), c.pixels);
        EXPECT_EQ(still->placed, 0);
        EXPECT_EQ(still->Design(), "10,10,100,20");
        // The layout is incremental: start the next case from the old width.
        box_.Layouter().RemoveAll();
        box_.Children().clear();
        box_.Layouter().SetDesignSize(300, 200, 3);
    }
}

TEST_F(ScriptLayout, ZoomPlacesByTheFactorsAndKeepsTheDesign) {
    box_.InitLayout(400, 300, nullptr);
    auto child = Child(0, 0, 0, 0);
    auto padded = Child(0, 0, 0, 0);
    padded->put_PaddingLeft(5);
    ASSERT_EQ(box_.Layouter().Zoom(800, 300), 0);
    EXPECT_EQ(box_.GetScale()[0], 2.0);
    EXPECT_EQ(box_.GetScale()[1], 1.0);
    EXPECT_EQ(Text(child->Placed()), "20,10,220,30");
    EXPECT_EQ(Text(padded->Placed()), "15,10,220,30");  // x 5 + (10 - 5) * 2, width 205
    EXPECT_EQ(child->Design(), "10,10,100,20");
    EXPECT_EQ(box_.D2RX(10), 20);
    EXPECT_EQ(box_.R2DX(21), 10);

    // The same size again touches no child.
    child->MoveWindow(0, 0, 1, 1);
    EXPECT_EQ(box_.Layouter().Zoom(800, 300), 0);
    EXPECT_EQ(Text(child->Placed()), "0,0,1,1");
    // Back at the standard font's size the children return to their design places.
    box_.Layouter().ZoomByFont(0);
    EXPECT_EQ(Text(child->Placed()), "10,10,110,30");
}

TEST_F(ScriptLayout, ContainerWithoutDesignExtentKeepsScaleOne) {
    // A container created at no size (a script's Create with 0 x 0, a property list without
    // Width and Height) has no design extent to scale by.
    ncsCContainerBase empty;
    TestCtrl empty_owner;
    empty_owner.own = &empty;
    empty.SetOwner(&empty_owner);
    empty_owner.uic().Create(host_.m_hWnd, 0, 0, 0, 0, 0);
    EXPECT_EQ(empty.GetScale()[0], 1.0);
    EXPECT_EQ(empty.GetScale()[1], 1.0);
    EXPECT_EQ(empty.Layouter().Zoom(400, 300), 0);
    EXPECT_EQ(empty.GetScale()[0], 1.0);
    EXPECT_EQ(empty.GetScale()[1], 1.0);
    EXPECT_EQ(empty.D2RX(10), 10);
    // An axis that has an extent still zooms.
    empty.Layouter().SetDesignSize(200, 0, 1);
    EXPECT_EQ(empty.Layouter().Zoom(400, 300), 0);
    EXPECT_EQ(empty.GetScale()[0], 2.0);
    EXPECT_EQ(empty.GetScale()[1], 1.0);
}

TEST_F(ScriptLayout, FontIsSentOnlyWhenTheChildsKeyChanges) {
    auto child = Child(0, 0, 0, 0);
    ASSERT_EQ(child->fonts.size(), 1u);
    EXPECT_EQ(child->fonts[0], zelGetFont(4));
    box_.Layouter().AddControl(child.get());  // no second item, no second font
    EXPECT_EQ(child->fonts.size(), 1u);
    child->put_TextBold(1);
    box_.Layouter().AddControl(child.get());
    ASSERT_EQ(child->fonts.size(), 2u);
    EXPECT_EQ(child->fonts[1], zelGetFont(3));
    EXPECT_EQ(box_.Layouter().RemoveControl(child.get()), 0);
    EXPECT_EQ(box_.Layouter().RemoveControl(child.get()), kLayoutNotFound);
}

TEST_F(ScriptLayout, LayoutModesReachChildContainers) {
    ncsCContainerBase inner;
    TestCtrl inner_owner;
    inner_owner.own = &inner;
    inner.SetOwner(&inner_owner);
    box_.Children().push_back(&inner_owner);
    EXPECT_EQ(box_.SetLayoutMode(kLayoutZoom), kLayoutRatio);
    EXPECT_EQ(inner.GetLayoutMode(), kLayoutZoom);
    EXPECT_EQ(box_.GetActiveLayoutMode(), kLayoutZoom);
    box_.SetBoldAll(1, false);
    EXPECT_EQ(inner.GetBold(), 1);
    box_.Children().clear();
}

TEST_F(ScriptLayout, ResizeExThroughTheLayoutMakesTheNewDesignSize) {
    auto child = Child(0, 0, 1.0, 0);
    box_.ResizeEx(500, 0, 1 | 4);
    EXPECT_EQ(box_.Layouter().GetDesignWidth(), 500.0);
    EXPECT_EQ(box_.Layouter().GetDesignHeight(), 200.0);
    EXPECT_EQ(owner_.get_Width(), 500);
    EXPECT_EQ(owner_.get_Height(), 200);
    EXPECT_EQ(box_.GetActiveLayoutMode(), kLayoutRatio);  // restored
    box_.ResizeEx(0, 0, 0);                               // no size bit: nothing
    EXPECT_EQ(owner_.get_Width(), 500);
    box_.ResizeEx(320, 240, 3);
    EXPECT_EQ(owner_.get_Width(), 320);
    EXPECT_EQ(owner_.get_Height(), 240);
}

TEST_F(ScriptLayout, SplitterMovesBothPanesAndTheBar) {
    auto left = Child(0, 0, 0, 0);
    left->MoveAndResize(0, 0, 100, 50);
    TestCtrl bar;
    bar.uic().Create(owner_.m_hWnd, 100, 0, 4, 50, 0);
    auto right = Child(0, 0, 0, 0);
    right->MoveAndResize(104, 0, 96, 50);
    SplitterNotifyInfo info;
    info.along_x = true;
    info.splitter = &bar;
    info.first_pane = left->m_hWnd;
    info.second_pane = right->m_hWnd;
    info.offset = 20;
    box_.SetLayoutMode(kLayoutZoom);
    ncsCContainerBase::OnSplitterMoved(&box_, &info);
    EXPECT_EQ(left->Design(), "0,0,120,50");
    EXPECT_EQ(bar.Design(), "120,0,4,50");
    EXPECT_EQ(right->Design(), "124,0,76,50");
    EXPECT_EQ(box_.GetLayoutMode(), kLayoutZoom);  // the previous mode again
    // A record of another size, or a pane that is no child, changes nothing.
    info.size = 16;
    ncsCContainerBase::OnSplitterMoved(&box_, &info);
    info.size = 24;
    info.second_pane = bar.m_hWnd;
    ncsCContainerBase::OnSplitterMoved(&box_, &info);
    EXPECT_EQ(left->Design(), "0,0,120,50");
}

}  // namespace
