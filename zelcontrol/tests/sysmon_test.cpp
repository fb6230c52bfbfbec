// The system-monitor panel: bars (values clipped to their bar), the one-second flash in virtual
// time, repaints only for changed values, the user-paint mode, the lamp and the double click.

#include <gtest/gtest.h>

#include <vector>

#include "../controls/panels.h"
#include "pal/message.h"
#include "pal/timer.h"
#include "zctest.h"

using pal::RECT;

namespace {

// COLORREF keeps red in the low byte, so 0x4E4EFE is a red (FE, 4E, 4E), not a blue. The pixel
// checks want exact matches: a shade changed in the control must change here too.
constexpr pal::COLORREF kPanel = 0xE7FFFF;
constexpr pal::COLORREF kFlash = 0x4E4EFE;
constexpr pal::COLORREF kBarBack = 0xD2D2D2;
constexpr pal::COLORREF kBarFill = 0x7BB7EA;
constexpr pal::COLORREF kCpuUser = 0xD89B5D;

class SysMon : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        parent = std::make_unique<Parent>();
        mon = std::make_unique<CGraphSysMon>();
        // The id 8 is the one the double-click test expects back in the notice.
        ASSERT_TRUE(mon->CreateEx(0, pal::AfxRegisterWndClass(pal::CS_DBLCLKS), "",
                                  pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 110, 130}, parent.get(), 8));
        // Takes the first paint here, so that a test body starts from a panel already drawn.
        paltest::Grab(*mon);
    }
    // Keeps the wParam of each control event in order of arrival; the message still goes on to the
    // host window.
    struct Parent : paltest::HostWindow {
        Parent() : HostWindow(200, 160) {}
        std::vector<pal::WPARAM> notices;
        pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
            if (message == zelcontrol::WM_ZELCTRL_EVENT) notices.push_back(wParam);
            return HostWindow::WindowProc(message, wParam, lParam);
        }
    };
    // Declared before mon, so it is destroyed after it: the child window never outlives its
    // parent.
    std::unique_ptr<Parent> parent;
    std::unique_ptr<CGraphSysMon> mon;
};

int CenterX(const RECT& rc) {
    return (rc.left + rc.right) / 2;
}

TEST_F(SysMon, BarsFillFromTheBottomAndStayInsideThem) {
    mon->SetCpuSys(30);
    mon->SetCpuUsr(20);
    mon->SetMemoryFreeRate(40);
    mon->SetSessionConnCount(150);
    mon->SetMaxSession(100);
    mon->SetText("\xBC\xAD\xB9\xF6 1   ");
    QImage image = paltest::Grab(*mon);
    zctest::SaveArtefact(image, "sysmon_bars");
    const RECT cpu = mon->CpuRect(), memory = mon->MemoryRect(), session = mon->SessionRect();
    const int H = cpu.bottom - cpu.top;
    // Processor: the system part at the bottom, the user part above it.
    EXPECT_EQ(paltest::PixelAt(image, CenterX(cpu), cpu.bottom - 2), kBarFill);
    // The system part is H * 30 / 100 pixels high; two pixels above its top lies in the user part.
    // Together they reach 50 %, so the point near the top of the bar is still background.
    EXPECT_EQ(paltest::PixelAt(image, CenterX(cpu), cpu.bottom - 1 - H * 30 / 100 - 2), kCpuUser);
    EXPECT_EQ(paltest::PixelAt(image, CenterX(cpu), cpu.top + 2), kBarBack);
    // Memory: 60 % in use.
    EXPECT_EQ(paltest::PixelAt(image, CenterX(memory), memory.bottom - 1 - H * 60 / 100), kBarFill);
    // The used share is 100 - 40 = 60. With H = 80, for example, that is 48: the pixel at bottom -
    // 49 is the last filled one and bottom - 50 is background, so an error of one pixel fails.
    EXPECT_EQ(paltest::PixelAt(image, CenterX(memory), memory.bottom - 1 - H * 60 / 100 - 1), kBarBack);
    // Sessions: 150 of 100 is a full bar of H - 2 pixels.
    EXPECT_EQ(paltest::PixelAt(image, CenterX(session), session.top + 1), kBarFill);

    // A value past 100 stays inside its bar.
    mon->SetCpuSys(150);
    image = paltest::Grab(*mon);
    zctest::SaveArtefact(image, "sysmon_clipped");
    EXPECT_EQ(paltest::PixelAt(image, CenterX(cpu), cpu.top + 2), kBarFill);
    EXPECT_NE(paltest::PixelAt(image, CenterX(cpu), cpu.top + 1), kBarBack);  // the user part on top
    EXPECT_NE(paltest::PixelAt(image, CenterX(cpu), cpu.top), kBarFill);
    EXPECT_NE(paltest::PixelAt(image, CenterX(cpu), cpu.top), kCpuUser);
    EXPECT_EQ(paltest::PixelAt(image, CenterX(cpu), cpu.top - 1), kPanel);
}

// The title drops whatever blank space trails it, tabs and line ends as well as spaces: the
// title is centred on what it shows.
TEST_F(SysMon, TheTitleIsCentredWithoutItsTrailingBlankSpace) {
    // Returns only the strip above the graph, where the title is drawn.
    const auto title = [&](const char* text) {
        mon->SetText(text);
        const QImage image = paltest::Grab(*mon);
        return image.copy(0, 0, image.width(), mon->GraphRect().top);
    };
    const QImage plain = title("Server 1");
    // Without this check two blank strips would compare equal below and the test would pass with
    // no title drawn.
    ASSERT_FALSE(paltest::InkBounds(plain, paltest::PixelAt(plain, 3, 3),
                                    QRect(2, 2, plain.width() - 4, plain.height() - 3))
                     .isEmpty());
    for (const char* trailing : {"Server 1   ", "Server 1\t", "Server 1\r\n", "Server 1 \t \r\n"}) {
        SCOPED_TRACE(trailing);
        EXPECT_TRUE(title(trailing) == plain);
    }
}

// The flash is set at 0 and again at 600 ms. At 1200 it is still on, although the first second
// ended at 1000; at 1600, exactly one second after the restart, it is off.
TEST_F(SysMon, FlashLastsOneSecondAndRestarts) {
    // Must exist before the flash starts, so that Advance drives its timer and the test does not
    // wait.
    pal::VirtualTime time;
    const RECT graph = mon->GraphRect();
    const int x = graph.left + 3, y = graph.top + 3;
    mon->SetLogEvtGrp(1);
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(*mon), x, y), kFlash);
    zctest::SaveArtefact(paltest::Grab(*mon), "sysmon_flash");
    time.Advance(600);
    mon->SetLogEvtGrp(1);  // restarts the second
    time.Advance(600);
    EXPECT_EQ(mon->GetLogEvtGrp(), 1);
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(*mon), x, y), kFlash);
    time.Advance(400);
    EXPECT_EQ(mon->GetLogEvtGrp(), 0);
    EXPECT_FALSE(mon->FlashRunning());
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(*mon), x, y), kPanel);
}

TEST_F(SysMon, RepaintsOnlyForChangesAndNotInUserPaint) {
    mon->SetCpuSys(10);
    // Uses up the repaint of the first change before the count is read; otherwise it would be
    // counted against the second, equal value.
    paltest::Grab(*mon);
    const int paints = mon->PaintCount();
    mon->SetCpuSys(10);
    paltest::Grab(*mon);
    EXPECT_EQ(mon->PaintCount(), paints);

    // The lamp shows a new state only at the next repaint from elsewhere.
    mon->SetAgentOn(1);
    const RECT lamp = mon->LampRect();
    const int lx = CenterX(lamp), ly = (lamp.top + lamp.bottom) / 2;
    // Still the old lamp colour: SetAgentOn stores the state without asking for a repaint. The
    // check relies on no other repaint being pending.
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(*mon), lx, ly), pal::COLORREF{0xFCAFD9});
    mon->Invalidate();
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(*mon), lx, ly), pal::COLORREF{0x4E4EFE});

    mon->SetUserPaint(1);
    const int before = mon->PaintCount();
    // 70 differs from the 10 set before, so outside user-paint mode this would repaint.
    mon->SetCpuSys(70);
    mon->SetText("x");
    paltest::Grab(*mon);
    EXPECT_EQ(mon->PaintCount(), before);
}

TEST_F(SysMon, DoubleClickNotifiesAndFactoryMakesIt) {
    // lParam packs y in the high word and x in the low one: the point (5, 5).
    mon->SendMessage(pal::WM_LBUTTONDBLCLK, 0, (5 << 16) | 5);
    ASSERT_EQ(parent->notices.size(), 1u);
    EXPECT_EQ(parent->notices[0], zelcontrol::MakeEventWParam(8, 0x92));

    zelcontrol::IGraphSysMon* made = zelCreateGraphSysMon();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CGraphSysMon*>(made->GetWnd()), nullptr);
    // The factory hands over one reference; releasing it brings the count to 0, and made must not
    // be used afterwards.
    EXPECT_EQ(made->GetUnknown()->Release(), 0);
}

}  // namespace
