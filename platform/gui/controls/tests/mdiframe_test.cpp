// The multiple-document frame: the client fills the frame, children open in the client's
// layer over its own painting, the active child, closing through WM_CLOSE, titles.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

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

}  // namespace
