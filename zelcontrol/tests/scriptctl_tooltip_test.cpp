// The script-bound tooltip: placed on a screen it is a registered marker; RelayEvent shows the
// text near the cursor, kept on the screen at its edges, and the tip hides itself once the
// cursor moved along both axes (virtual time: no waiting for the 1000 ms check).

#include <gtest/gtest.h>

#include <QCursor>

#include "../scriptctl/script_tooltip.h"
#include "pal/gdi.h"
#include "pal/timer.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

struct Screen {
    int left = pal::GetSystemMetrics(pal::SM_XVIRTUALSCREEN);
    int top = pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN);
    int right = left + pal::GetSystemMetrics(pal::SM_CXVIRTUALSCREEN);
    int bottom = top + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
};

pal::RECT WindowRect(pal::CWnd& wnd) {
    pal::RECT rc{};
    wnd.GetWindowRect(&rc);
    return rc;
}

TEST(ScriptCtlToolTip, PlacedMarkerRegistersAndTheTextIsItsOnlyProperty) {
    paltest::GuiApp();
    Container host;
    {
        buCToolTip tip;
        EXPECT_EQ(tip.PutPropertyText("Text", "Order limit"), 1);
        std::string text;
        EXPECT_EQ(tip.GetPropertyText("Text", &text), 1);
        EXPECT_EQ(text, "Order limit");
        EXPECT_EQ(tip.GetPropertyText("Url", &text), 0);
        ASSERT_GT(static_cast<IVDPUIC&>(tip).Create(host.m_hWnd, 5, 5, 20, 20, 0), 0);
        EXPECT_TRUE(tip.IsMarker());
        EXPECT_EQ(tip.GetStyle(), 0x56000000u);
        EXPECT_EQ(host.Count(CNC_REGISTER), 1);
    }
    EXPECT_EQ(host.Count(CNC_UNREGISTER), 1);
}

TEST(ScriptCtlToolTip, KeptOnTheScreenAndHiddenByADiagonalMove) {
    paltest::GuiApp();
    const Screen screen;
    Container corner;  // a window in the bottom-right corner of the screen
    corner.MoveWindow(screen.right - 120, screen.bottom - 60, 120, 60, pal::TRUE);
    ASSERT_TRUE(paltest::ShowAndExpose(corner));
    Container origin;  // and one in the top-left corner
    origin.MoveWindow(screen.left, screen.top, 120, 60, pal::TRUE);
    ASSERT_TRUE(paltest::ShowAndExpose(origin));

    pal::VirtualTime time;
    buCToolTip tip;
    tip.SetText("A long enough tip text for the corner");
    QCursor::setPos(screen.right - 5, screen.bottom - 5);
    tip.RelayEvent();
    ASSERT_NE(tip.m_hWnd, 0u);
    EXPECT_FALSE(tip.IsMarker());
    EXPECT_TRUE(tip.IsWindowVisible());
    pal::RECT rc = WindowRect(tip);
    EXPECT_GT(rc.right - rc.left, 20);
    EXPECT_LE(rc.right, screen.right);
    EXPECT_LE(rc.bottom, screen.bottom);
    EXPECT_GE(rc.left, screen.left);

    QCursor::setPos(screen.left + 3, screen.top + 3);
    tip.RelayEvent();
    rc = WindowRect(tip);
    EXPECT_EQ(rc.left, screen.left + 3);
    EXPECT_EQ(rc.top, screen.top + 23);  // 20 below the cursor

    // Straight down: kept. Diagonally: hidden at the next check.
    QCursor::setPos(screen.left + 3, screen.top + 40);
    time.Advance(1000);
    EXPECT_TRUE(tip.IsWindowVisible());
    QCursor::setPos(screen.left + 10, screen.top + 45);
    time.Advance(999);
    EXPECT_TRUE(tip.IsWindowVisible());
    time.Advance(1);
    EXPECT_FALSE(tip.IsWindowVisible());
    EXPECT_FALSE(tip.IsHideCheckRunning());

    // Hide stops a running check; the same place again shows nothing.
    QCursor::setPos(screen.left + 20, screen.top + 20);
    tip.RelayEvent();
    EXPECT_TRUE(tip.IsWindowVisible());
    tip.Hide();
    EXPECT_FALSE(tip.IsWindowVisible());
    EXPECT_FALSE(tip.IsHideCheckRunning());
    tip.RelayEvent();
    EXPECT_FALSE(tip.IsWindowVisible());
}

}  // namespace
