// The multiple-document frame: the client fills the frame, children open in the client's
// layer over its own painting, the active child, closing through WM_CLOSE, titles.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstdlib>

#include "pal/controls/mdiframe.h"
#include "pal/dc.h"
#include "paltest/guitest.h"

namespace {

// A client that paints itself a known colour.
class GreenClient : public pal::CWnd {
protected:
    void OnPaint() override {
        pal::CPaintDC dc(this);
        pal::RECT rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, pal::RGB(0, 160, 0));
    }
};

class Child : public pal::CMDIChildWnd {
public:
    bool refuse_close = false;

protected:
    void OnClose() override {
        if (!refuse_close) pal::CMDIChildWnd::OnClose();
    }
    void OnPaint() override {
        pal::CPaintDC dc(this);
        pal::RECT rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, pal::RGB(0, 0, 200));
    }
};

TEST(MdiFrame, ChildrenLiveInTheClientOverItsOwnPainting) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 500, 400}));
    GreenClient client;
    ASSERT_TRUE(frame.CreateClient(&client));
    EXPECT_EQ(client.GetClassName(), "MDIClient");
    ASSERT_TRUE(paltest::ShowAndExpose(frame));

    pal::RECT fr, cr;
    frame.GetClientRect(&fr);
    client.GetClientRect(&cr);
    EXPECT_EQ(cr.right, fr.right);
    EXPECT_EQ(cr.bottom, fr.bottom);
    frame.MoveWindow(0, 0, 600, 450);
    ASSERT_TRUE(paltest::WaitUntil([&] {
        pal::RECT a, b;
        frame.GetClientRect(&a);
        client.GetClientRect(&b);
        return a.right == b.right && a.bottom == b.bottom;
    }));

    EXPECT_EQ(frame.MDIGetActive(), nullptr);
    Child one, two;
    ASSERT_TRUE(one.Create("one", &frame, {10, 10, 160, 110}));
    ASSERT_TRUE(two.Create("two", &frame, {200, 150, 350, 250}));
    EXPECT_EQ(one.GetParent(), &client);
    EXPECT_TRUE(one.GetExStyle() & pal::WS_EX_MDICHILD);
    ASSERT_EQ(frame.MDIChildren().size(), 2u);
    EXPECT_EQ(frame.MDIGetActive(), &two);
    frame.MDIActivate(&one);
    EXPECT_EQ(frame.MDIGetActive(), &one);

    two.SetWindowText("renamed");
    EXPECT_EQ(frame.Area()->subWindowList().back()->windowTitle(), QString("renamed"));

    const QImage image = paltest::Grab(frame);
    paltest::SaveScreenshot(image, "mdiframe");
    EXPECT_EQ(paltest::PixelAt(image, 590, 440), pal::RGB(0, 160, 0));  // the client's own colour

    two.refuse_close = true;
    frame.MDICloseAll();
    ASSERT_EQ(frame.MDIChildren().size(), 1u);  // `two` declined
    EXPECT_EQ(frame.MDIChildren()[0], &two);
    EXPECT_FALSE(one.IsWindow());
}

TEST(MdiFrame, APlainClientWhenNoneIsGiven) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 300, 200}));
    ASSERT_TRUE(frame.CreateClient());
    ASSERT_NE(frame.GetMDIClient(), nullptr);
    EXPECT_FALSE(frame.CreateClient());  // once
    Child child;
    ASSERT_TRUE(child.Create("c", &frame, {0, 0, 50, 50}));
    child.DestroyWindow();
    EXPECT_TRUE(frame.MDIChildren().empty());
}

// Cascade, tile and the line-up of minimised children: cascade keeps every child's size (it never
// shrinks them to a title bar) and steps each one down and right of the one below it; tiles
// share the client above the minimised children; those lie in a row along the bottom.
TEST(MdiFrame, ArrangementsKeepSizesShareTheClientAndLineUpTheMinimised) {
    paltest::GuiApp();
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.CreateFrame("Frame", pal::WS_OVERLAPPEDWINDOW, {0, 0, 900, 700}));
    ASSERT_TRUE(frame.CreateClient());
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    Child a, b, c, d;
    ASSERT_TRUE(a.Create("a", &frame, {300, 200, 620, 440}));
    ASSERT_TRUE(b.Create("b", &frame, {10, 10, 410, 310}));
    ASSERT_TRUE(c.Create("c", &frame, {50, 60, 250, 160}));
    ASSERT_TRUE(d.Create("d", &frame, {0, 0, 100, 100}));
    const auto subs = frame.Area()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 4);
    const QSize sa = subs[0]->size(), sb = subs[1]->size(), sc = subs[2]->size();

    frame.MDICascade();
    // Bottom of the stacking order first: a, b, c, d (d was made last and is on top).
    const auto stacked = frame.Area()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stacked.size(), 4);
    EXPECT_EQ(subs[0]->size(), sa);
    EXPECT_EQ(subs[1]->size(), sb);
    EXPECT_EQ(subs[2]->size(), sc);
    EXPECT_EQ(stacked[0]->pos(), QPoint(0, 0));
    const QPoint step = stacked[1]->pos() - stacked[0]->pos();
    EXPECT_GT(step.x(), 10);
    EXPECT_EQ(step.x(), step.y());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(stacked[i]->pos(), stacked[0]->pos() + i * step) << i;
    EXPECT_EQ(stacked.back(), subs[3]);  // the order of the stack is kept

    // One child minimised: the others tile the client above its row, each gets a full share.
    subs[3]->showMinimized();
    const QSize client = frame.Area()->viewport()->size();
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        frame.MDITile(horizontal);
        const int icons = subs[3]->height();
        int covered = 0;
        for (int i = 0; i < 3; ++i) {
            const QRect r = subs[i]->geometry();
            EXPECT_EQ(horizontal ? r.width() : r.height(),
                      horizontal ? client.width() : client.height() - icons);
            EXPECT_EQ(horizontal ? r.top() : r.left(), covered) << i;
            covered += horizontal ? r.height() : r.width();
        }
        EXPECT_EQ(covered, horizontal ? client.height() - icons : client.width());
        EXPECT_EQ(subs[3]->geometry().bottom(), client.height() - 1);  // the icon stays at the bottom
    }

    // Cascade after the tile keeps the tiled sizes; the icons go back to the bottom left row.
    const QSize tiled = subs[0]->size();
    subs[2]->showMinimized();
    subs[3]->move(200, 100);
    frame.MDIIconArrange();
    EXPECT_EQ(subs[2]->geometry().bottom(), client.height() - 1);
    EXPECT_EQ(subs[3]->geometry().bottom(), client.height() - 1);
    EXPECT_EQ(std::min(subs[2]->x(), subs[3]->x()), 0);
    EXPECT_EQ(std::abs(subs[2]->x() - subs[3]->x()), subs[2]->width());
    frame.MDICascade();
    EXPECT_EQ(subs[0]->size(), tiled);
    EXPECT_TRUE(subs[2]->isMinimized());
}

}  // namespace
