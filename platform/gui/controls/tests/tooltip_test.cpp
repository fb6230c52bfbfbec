// The tooltip control: window and rectangle tools, the delays, hiding on a press, relayed
// and watched mouse moves, tracking tips, multi-line tips and the tooltip's font.

#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "pal/controls/tooltip.h"
#include "paltest/guitest.h"

namespace {

bool Visible(pal::CToolTipCtrl& tip) {
    return tip.IsWindowVisible() != pal::FALSE;
}

struct Fixture {
    Fixture() : app(paltest::GuiApp()), host(300, 200) {
        tool.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, {10, 10, 110, 60}, &host, 5);
        other.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, {150, 10, 250, 60}, &host, 6);
        tip.Create(&host);
        tip.SetDelayTime(pal::TTDT_INITIAL, 60);
    }
    QApplication& app;
    paltest::HostWindow host;
    pal::CWnd tool;
    pal::CWnd other;
    pal::CToolTipCtrl tip;
};

TEST(ToolTipTest, AWindowToolShowsAfterTheDelayAndGoesOnAPressOrElsewhere) {
    Fixture f;
    ASSERT_TRUE(f.tip.AddTool(&f.tool, "Current price"));
    ASSERT_TRUE(f.tip.AddTool(&f.tool, "Last price"));  // the same tool again: replaced
    EXPECT_EQ(f.tip.GetToolCount(), 1);
    std::string text;
    f.tip.GetText(text, &f.tool);
    EXPECT_EQ(text, "Last price");

    paltest::MouseMove(f.tool, {20, 20});  // watched by the tooltip itself
    EXPECT_FALSE(Visible(f.tip));
    ASSERT_TRUE(paltest::WaitUntil([&] { return Visible(f.tip); }));
    const QImage shot = paltest::Grab(f.tip);
    paltest::SaveScreenshot(shot, "tooltip");
    EXPECT_EQ(paltest::PixelAt(shot, shot.width() - 3, 2), pal::GetSysColor(pal::COLOR_INFOBK));
    pal::CRect rc;
    f.tip.GetWindowRect(&rc);
    pal::POINT cursor{20, 20};
    f.tool.ClientToScreen(&cursor);
    EXPECT_EQ(rc.left, cursor.x);
    EXPECT_GT(rc.top, cursor.y);  // below the cursor

    // A new text shows at once; a press hides it, and moving within the tool keeps it away.
    f.tip.UpdateTipText("Changed", &f.tool);
    f.tip.GetText(text, &f.tool);
    EXPECT_EQ(text, "Changed");
    paltest::MousePress(f.tool, {22, 20});
    EXPECT_FALSE(Visible(f.tip));
    paltest::MouseRelease(f.tool, {22, 20});
    paltest::MouseMove(f.tool, {30, 25});
    QTest::qWait(200);
    EXPECT_FALSE(Visible(f.tip));

    // A window that is no tool: nothing; back on the tool: the tip again.
    paltest::MouseMove(f.other, {20, 20});
    QTest::qWait(150);
    EXPECT_FALSE(Visible(f.tip));
    paltest::MouseMove(f.tool, {20, 20});
    ASSERT_TRUE(paltest::WaitUntil([&] { return Visible(f.tip); }));

    // Deactivated, nothing shows.
    f.tip.Activate(pal::FALSE);
    EXPECT_FALSE(Visible(f.tip));
    paltest::MouseMove(f.other, {20, 20});
    paltest::MouseMove(f.tool, {20, 20});
    QTest::qWait(200);
    EXPECT_FALSE(Visible(f.tip));
    f.tip.DelTool(&f.tool);
    EXPECT_EQ(f.tip.GetToolCount(), 0);
}

TEST(ToolTipTest, RelayedMovesFindRectangleToolsAndTheTipPopsByItself) {
    Fixture f;
    pal::TOOLINFO ti;
    ti.hwnd = f.host.m_hWnd;
    ti.uId = 42;
    ti.rect = {10, 100, 60, 140};
    ti.lpszText = const_cast<char*>("Box");
    ASSERT_TRUE(f.tip.SendMessage(pal::TTM_ADDTOOL, 0, reinterpret_cast<pal::LPARAM>(&ti)));
    f.tip.SetDelayTime(pal::TTDT_AUTOPOP, 200);

    auto relay = [&](int x, int y, pal::UINT message = pal::WM_MOUSEMOVE) {
        pal::MSG msg;
        msg.hwnd = f.host.m_hWnd;
        msg.message = message;
        msg.pt = {x, y};
        f.host.ClientToScreen(&msg.pt);
        f.tip.RelayEvent(&msg);
    };
    relay(5, 5);  // outside the rectangle
    QTest::qWait(150);
    EXPECT_FALSE(Visible(f.tip));
    relay(20, 110);
    ASSERT_TRUE(paltest::WaitUntil([&] { return Visible(f.tip); }));
    // Auto-pop takes it away while the mouse rests.
    ASSERT_TRUE(paltest::WaitUntil([&] { return !Visible(f.tip); }));
    relay(5, 5);
    relay(20, 110);
    ASSERT_TRUE(paltest::WaitUntil([&] { return Visible(f.tip); }));
    relay(5, 5);  // off the tool: gone at once
    EXPECT_FALSE(Visible(f.tip));

    char buffer[8];
    ti.lpszText = buffer;
    EXPECT_EQ(f.tip.SendMessage(pal::TTM_GETTEXT, sizeof(buffer), reinterpret_cast<pal::LPARAM>(&ti)), 3);
    EXPECT_STREQ(buffer, "Box");
}

TEST(ToolTipTest, TrackingTipsAndLineBreaks) {
    Fixture f;
    f.tip.AddTool(&f.tool, "One line");
    pal::TOOLINFO ti;
    ASSERT_TRUE(f.tip.GetToolInfo(ti, &f.tool));
    f.tip.SendMessage(pal::TTM_TRACKPOSITION, 0, pal::MAKELPARAM(120, 140));
    f.tip.SendMessage(pal::TTM_TRACKACTIVATE, pal::TRUE, reinterpret_cast<pal::LPARAM>(&ti));
    EXPECT_TRUE(Visible(f.tip));
    pal::CRect one;
    f.tip.GetWindowRect(&one);
    EXPECT_EQ(one.TopLeft(), pal::CPoint(120, 140));
    f.tip.SendMessage(pal::TTM_TRACKPOSITION, 0, pal::MAKELPARAM(130, 150));
    pal::CRect moved;
    f.tip.GetWindowRect(&moved);
    EXPECT_EQ(moved.TopLeft(), pal::CPoint(130, 150));

    // With a maximum width the text breaks at its line breaks.
    EXPECT_EQ(f.tip.SetMaxTipWidth(500), -1);
    f.tip.UpdateTipText("One line\r\nand another", &f.tool);
    pal::CRect two;
    f.tip.GetWindowRect(&two);
    EXPECT_GT(two.Height(), one.Height() + 8);

    // A font given to the tooltip sizes and draws its tips.
    pal::CFont big;
    ASSERT_TRUE(big.CreateFont(-40, 0, 0, 0, pal::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans"));
    f.tip.SetFont(&big);
    f.tip.UpdateTipText("One line\r\nand another", &f.tool);
    pal::CRect larger;
    f.tip.GetWindowRect(&larger);
    EXPECT_GT(larger.Height(), two.Height() + 8);

    f.tip.Pop();
    EXPECT_FALSE(Visible(f.tip));
}

}  // namespace
