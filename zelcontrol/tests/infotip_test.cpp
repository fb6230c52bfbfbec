// The info tip: the balloon shows after the delay when the mouse rests on a tool, its tail on
// the mouse; it goes when the mouse leaves the anchor or a button goes down; a move onto a window
// that is no tool hides it at once. Its size follows the text and the icon.

#include <gtest/gtest.h>

#include <QCursor>

#include <memory>

#include "../controls/infotip.h"
#include "pal/message.h"
#include "zctest.h"

using pal::RECT;

namespace {

class InfoTip : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
    static pal::MSG Move() {
        pal::MSG msg;
        msg.message = pal::WM_MOUSEMOVE;
        return msg;
    }
};

TEST_F(InfoTip, ShowsAfterTheDelayOverAToolAndHidesWhenTheMouseMovesOn) {
    paltest::HostWindow host(200, 120, QPoint(100, 100));
    pal::CWnd tool, other;
    const char* cls = pal::AfxRegisterWndClass(0);
    ASSERT_TRUE(tool.CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 100, 100}, &host, 1));
    ASSERT_TRUE(
        other.CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{100, 0, 200, 100}, &host, 2));
    CXInfoTip* tip = zelcontrol::GetInfoTip();
    if (!tip->IsWindow()) {
        ASSERT_TRUE(tip->Create(&tool));
    }
    tip->AddTool(&tool);
    tip->m_tools[tool.m_hWnd]->szText = "CPU 12%\r\nMemory 40%";

    pal::POINT p{50, 50};
    tool.ClientToScreen(&p);
    QCursor::setPos(p.x, p.y);
    pal::MSG move = Move();
    tip->RelayEvent(&move);
    EXPECT_FALSE(tip->IsWindowVisible());  // not before the delay
    EXPECT_EQ(tip->GetTimerId(), CXInfoTip::kShowTimer);
    ASSERT_TRUE(paltest::WaitUntil([&] { return tip->IsWindowVisible() != 0; }));
    RECT rc;
    tip->GetWindowRect(&rc);
    const pal::SIZE size = tip->BalloonSize();
    EXPECT_EQ(rc.right - rc.left, size.cx);
    EXPECT_EQ(rc.left + size.cx - 12, p.x);  // the tail's tip on the mouse
    EXPECT_EQ(rc.bottom, p.y + 10);
    zctest::SaveArtefact(paltest::Grab(*tip), "infotip_balloon");

    // The mouse moves on: the watch timer hides it.
    QCursor::setPos(p.x + 5, p.y);
    ASSERT_TRUE(paltest::WaitUntil([&] { return tip->IsWindowVisible() == 0; }));

    // Back on the tool at another point: shown again; a move onto a window that is no tool
    // hides it at once.
    QCursor::setPos(p.x + 1, p.y + 1);
    tip->RelayEvent(&move);
    ASSERT_TRUE(paltest::WaitUntil([&] { return tip->IsWindowVisible() != 0; }));
    pal::POINT q{150, 50};
    host.ClientToScreen(&q);
    QCursor::setPos(q.x, q.y);
    tip->RelayEvent(&move);
    EXPECT_FALSE(tip->IsWindowVisible());
    tip->m_tools.erase(tool.m_hWnd);
}

// The tip's window is made by its first tool and goes with that tool's screen: a tool on another
// screen still gets its balloon after that.
TEST_F(InfoTip, AToolsBalloonOutlivesTheScreenOfTheFirstTool) {
    const char* cls = pal::AfxRegisterWndClass(0);
    auto first_screen = std::make_unique<paltest::HostWindow>(200, 120, QPoint(100, 100));
    pal::CWnd first;
    ASSERT_TRUE(first.CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 100, 100},
                               first_screen.get(), 1));
    CXInfoTip* tip = zelcontrol::GetInfoTip();
    if (tip->IsWindow()) tip->DestroyWindow();  // as if no tool had made it yet
    ASSERT_TRUE(tip->Create(&first));
    tip->AddTool(&first);
    auto second_screen = std::make_unique<paltest::HostWindow>(200, 120, QPoint(400, 100));
    pal::CWnd second;
    ASSERT_TRUE(second.CreateEx(0, cls, "", pal::WS_CHILD | pal::WS_VISIBLE, RECT{0, 0, 100, 100},
                                second_screen.get(), 1));
    tip->AddTool(&second);
    tip->m_tools[second.m_hWnd]->szText = "second";

    tip->m_tools.erase(first.m_hWnd);
    first_screen.reset();

    pal::POINT p{50, 50};
    second.ClientToScreen(&p);
    QCursor::setPos(p.x, p.y);
    pal::MSG move = Move();
    tip->RelayEvent(&move);
    EXPECT_TRUE(paltest::WaitUntil([&] { return tip->IsWindowVisible() != 0; }));
    EXPECT_EQ(tip->GetText(), "second");
    // Now made by the second tool: it goes with that tool's screen.
    tip->m_tools.erase(second.m_hWnd);
    second_screen.reset();
    EXPECT_FALSE(tip->IsWindow());
}

TEST_F(InfoTip, ButtonPressHidesAndSizeFollowsTextLines) {
    CXInfoTip tip;
    ASSERT_TRUE(tip.Create(nullptr));
    pal::POINT at{300, 300};
    tip.ShowTip("one", &at);
    const pal::SIZE one = tip.BalloonSize();
    tip.ShowTip("one\r\ntwo", &at);
    const pal::SIZE two = tip.BalloonSize();
    EXPECT_EQ(one.cx, two.cx);
    EXPECT_GT(two.cy, one.cy + 5);
    tip.ShowTip("", &at);
    EXPECT_GE(tip.BalloonSize().cx, 24);
    pal::MSG press;
    press.message = pal::WM_RBUTTONDOWN;
    tip.RelayEvent(&press);
    EXPECT_EQ(tip.GetTimerId(), 0u);
    EXPECT_FALSE(tip.IsWindowVisible());
}

}  // namespace
