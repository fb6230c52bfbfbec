// The info tip's watch timer: once the mouse has left the anchor the watch hides the balloon and
// stops itself, also when a new show was asked for meanwhile (a move to another point of the tool)
// or a button press hid the balloon first.

#include <gtest/gtest.h>

#include <QCursor>

#include "../controls/infotip.h"
#include "pal/message.h"
#include "zctest.h"

using pal::RECT;

namespace {

TEST(InfoTipWatch, TheWatchStopsOnceTheMouseLeftTheAnchor) {
    paltest::GuiApp();
    enum Road { kMovedWithinTheTool, kButtonPressedAfterAMove };
    for (Road road : {kMovedWithinTheTool, kButtonPressedAfterAMove}) {
        SCOPED_TRACE(road);
        paltest::HostWindow host(200, 120, QPoint(100, 100));
        pal::CWnd tool, other;
        const char* cls = pal::AfxRegisterWndClass(0);
        ASSERT_TRUE(
            tool.CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 100, 100}, &host, 1));
        ASSERT_TRUE(
            other.CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{100, 0, 200, 100}, &host, 2));
        CXInfoTip* tip = zelcontrol::GetInfoTip();
        if (!tip->IsWindow()) {
            ASSERT_TRUE(tip->Create(&tool));
        }
        tip->AddTool(&tool);
        tip->m_tools[tool.m_hWnd]->szText = "CPU 12%";

        pal::MSG move;
        move.message = pal::WM_MOUSEMOVE;
        pal::POINT p{50, 50};
        tool.ClientToScreen(&p);
        QCursor::setPos(p.x, p.y);
        tip->RelayEvent(&move);
        ASSERT_TRUE(paltest::WaitUntil([&] { return tip->IsWindowVisible() != 0; }));  // watch runs

        // Another point of the tool, right of and below the balloon: a new show is asked for
        // while the watch runs.
        QCursor::setPos(p.x + 20, p.y + 20);
        tip->RelayEvent(&move);
        EXPECT_EQ(tip->GetTimerId(), CXInfoTip::kShowTimer);
        if (road == kButtonPressedAfterAMove) {
            pal::MSG press;
            press.message = pal::WM_RBUTTONDOWN;
            tip->RelayEvent(&press);
        }
        // The mouse leaves for a window that is no tool; the watch's next tick sees it.
        pal::POINT q{150, 50};
        host.ClientToScreen(&q);
        QCursor::setPos(q.x, q.y);
        tip->SendMessage(pal::WM_TIMER, CXInfoTip::kHideTimer, 0);
        EXPECT_FALSE(tip->IsWindowVisible());
        const pal::BOOL still_running = tip->KillTimer(CXInfoTip::kHideTimer);
        EXPECT_FALSE(still_running);
        tip->m_tools.erase(tool.m_hWnd);
    }
}

}  // namespace
