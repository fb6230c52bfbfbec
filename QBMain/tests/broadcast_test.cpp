// The group broadcast among the screens, on virtual time: who gets the message, who is disabled
// and for how long, the bounded wait for screens that are not ready, and a broadcast replacing
// a running one.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "broadcast.h"
#include "pal/timer.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "pwctl/pwctl.h"
#include "qbtest.h"
#include "rolbase/rolbase.h"
#include "zodori.h"

namespace {

using namespace qbmain;

// A screen window that keeps the broadcast messages it gets (their lParam).
class ScreenWnd : public pal::CWnd {
public:
    std::vector<pal::LPARAM> got;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_GROUP_BROADCAST && wParam == kGroupBroadcastCode) got.push_back(lParam);
        return pal::CWnd::WindowProc(message, wParam, lParam);
    }
};

// A frame with one screen of a group in it; the screen has one child window unless told.
struct Screen {
    Screen(pal::CWnd& host, int x, int group, int main_code = 0, bool with_child = true) {
        EXPECT_TRUE(
            frame.Create(nullptr, "frame", pal::WS_CHILD | pal::WS_VISIBLE, {x, 0, x + 60, 60}, &host, 1));
        frame_block = tbi_MakeTBI();
        tbi_SetTBIType(frame_block, TBITYPE_FRAME, 1);
        tbi_SetHwnd(frame_block, frame.m_hWnd, 0);
        EXPECT_TRUE(
            screen.Create(nullptr, "screen", pal::WS_CHILD | pal::WS_VISIBLE, {0, 0, 60, 60}, &frame, 2));
        block = tbi_MakeTBI();
        tbi_SetTBIType(block, TBITYPE_SCREEN, 1);
        tbi_SetHwnd(block, screen.m_hWnd, 0);
        tbi_SetGroupId(block, group);
        tbi_SetMainTrCode(block, main_code);
        if (with_child) {
            child = std::make_unique<pal::CWnd>();
            EXPECT_TRUE(
                child->Create(nullptr, "edit", pal::WS_CHILD | pal::WS_VISIBLE, {0, 0, 20, 20}, &screen, 3));
        }
        pwctl_TrManager()->Register(frame.m_hWnd, pwctl::TRKIND_FRAME, frame.m_hWnd);
        pwctl_TrManager()->Register(screen.m_hWnd, pwctl::TRKIND_SCREEN, frame.m_hWnd);
    }
    ~Screen() {
        pwctl_TrManager()->Unregister(screen.m_hWnd);
        pwctl_TrManager()->Unregister(frame.m_hWnd);
        tbi_RemoveTBI(block);
        tbi_RemoveTBI(frame_block);
    }
    // The window the broadcast disables: the first child, else the screen.
    pal::CWnd& Held() { return child ? *child : screen; }

    pal::CWnd frame;
    ScreenWnd screen;
    std::unique_ptr<pal::CWnd> child;
    HTBI frame_block = 0, block = 0;
};

class GroupBroadcastTest : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        folder_ = qbtest::MakeTempSubdir("broadcast");
        std::filesystem::create_directories(folder_ + "/User");
        zodori::SetProgramFolder(folder_);
        host_ = std::make_unique<paltest::HostWindow>(600, 100);
        vdd_SetESCKeyEnable(1);
        vdd_SetOpMode(2, 0);
    }
    void TearDown() override {
        host_.reset();
        zodori::SetProgramFolder("");
    }
    void Apply(int value) {
        qbtest::WriteFile(folder_ + "/User/zoDori.ini",
                          "[MAIN]\nUserScrGlobalApplyGB=" + std::to_string(value) + "\n");
    }
    // Lets the posted messages arrive.
    static bool Delivered(const Screen& s, std::size_t count) {
        return paltest::WaitUntil([&] { return s.screen.got.size() >= count; }, 10000);
    }

    std::string folder_;
    std::unique_ptr<paltest::HostWindow> host_;
    bool waiting_ = false;
};

TEST_F(GroupBroadcastTest, TheAllowedGroupsGetTheMessageAndStayDisabledUntilTheScreensStopWaiting) {
    Apply(0);  // frames that are shown only
    pal::VirtualTime time;
    Screen source(*host_, 0, 4), same(*host_, 70, 4), other(*host_, 140, 5),
        general(*host_, 210, 1, 0, false), hidden(*host_, 280, 4);
    hidden.frame.ShowWindow(pal::SW_HIDE);
    general.screen.EnableWindow(pal::FALSE);  // disabled before: stays so afterwards

    CGroupBroadcast broadcast([this] { return waiting_; });
    // The source screen is skipped; its group (4) admits groups 1 and 4.
    vdd_SetGroupBroadcastingData(source.screen.m_hWnd, source.Held().m_hWnd);
    ASSERT_TRUE(broadcast.OnEvent(10));
    EXPECT_EQ(vdd_GetGroupBroadcastingSkipWnd(), 0u);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 0);
    EXPECT_EQ(vdd_GetOpMode(2), 1);
    EXPECT_EQ(broadcast.GetState(), CGroupBroadcast::STATE_ONAIR);
    EXPECT_EQ(broadcast.Disabled(), 2u);
    EXPECT_FALSE(same.Held().IsWindowEnabled());
    EXPECT_TRUE(same.screen.IsWindowEnabled());  // the first child, not the screen
    EXPECT_TRUE(other.Held().IsWindowEnabled());
    EXPECT_TRUE(hidden.Held().IsWindowEnabled());

    time.Advance(1);
    ASSERT_TRUE(Delivered(same, 1));
    ASSERT_TRUE(Delivered(general, 1));
    EXPECT_EQ(same.screen.got[0], static_cast<pal::LPARAM>(broadcast.Serial()));
    EXPECT_TRUE(source.screen.got.empty());
    EXPECT_TRUE(other.screen.got.empty());
    EXPECT_TRUE(hidden.screen.got.empty());

    // While a screen shows its wait cursor the countdown starts again at every tick.
    waiting_ = true;
    time.Advance(1000);
    EXPECT_EQ(broadcast.GetState(), CGroupBroadcast::STATE_ONAIR);
    waiting_ = false;
    time.Advance(200);
    EXPECT_EQ(broadcast.GetState(), CGroupBroadcast::STATE_ONAIR);
    EXPECT_FALSE(same.Held().IsWindowEnabled());
    time.Advance(100);
    EXPECT_EQ(broadcast.GetState(), CGroupBroadcast::STATE_IDLE);
    EXPECT_TRUE(same.Held().IsWindowEnabled());
    EXPECT_FALSE(general.screen.IsWindowEnabled());  // as it was
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    EXPECT_EQ(vdd_GetOpMode(2), 0);
}

TEST_F(GroupBroadcastTest, BusinessScreensAreToldOnceReadyAndLeftOutAfterTheBoundWithoutBlocking) {
    Apply(2);  // every screen as it is
    pwctl_SetBizOp(7001, 1);
    pal::VirtualTime time;
    Screen ready_later(*host_, 0, 1, 7001), never(*host_, 70, 1, 7001), ready(*host_, 140, 1, 7001),
        plain(*host_, 210, 1);
    tbi_SetBizOpCode(ready.block, 0x14);

    CGroupBroadcast broadcast([] { return false; });
    vdd_SetGroupBroadcastingData(0, 0);  // no reference: group 1
    broadcast.OnEvent(10);
    // The call returned with two screens still queued: the UI thread goes on meanwhile.
    EXPECT_EQ(broadcast.Queued(), 2u);
    EXPECT_EQ(tbi_GetBizOpCode(ready.block), 1u);
    EXPECT_TRUE(ready.Held().IsWindowEnabled());  // business screens are not disabled
    EXPECT_FALSE(plain.Held().IsWindowEnabled());
    time.Advance(1);
    ASSERT_TRUE(Delivered(ready, 1));
    ASSERT_TRUE(Delivered(plain, 1));
    EXPECT_TRUE(ready_later.screen.got.empty());

    tbi_SetBizOpCode(ready_later.block, kBizOpReady);
    time.Advance(100);
    EXPECT_EQ(broadcast.Queued(), 1u);
    EXPECT_EQ(tbi_GetBizOpCode(ready_later.block), 1u);
    time.Advance(1);
    ASSERT_TRUE(Delivered(ready_later, 1));

    // The screen that never gets ready is left out once the bound has passed.
    time.Advance(CGroupBroadcast::kQueueTicks * CGroupBroadcast::kTickMs - 200);
    EXPECT_EQ(broadcast.Queued(), 1u);
    time.Advance(100);
    EXPECT_EQ(broadcast.Queued(), 0u);
    EXPECT_EQ(broadcast.GetState(), CGroupBroadcast::STATE_ONAIR);  // the countdown of the disabled one
    time.Advance(300);
    EXPECT_EQ(broadcast.GetState(), CGroupBroadcast::STATE_IDLE);
    EXPECT_TRUE(plain.Held().IsWindowEnabled());
    EXPECT_TRUE(never.screen.got.empty());
    pwctl_SetBizOp(7001, 0);
}

TEST_F(GroupBroadcastTest, ANewBroadcastDropsTheUndeliveredMessagesAndStartsOver) {
    Apply(2);
    pal::VirtualTime time;
    Screen screen(*host_, 0, 1);
    CGroupBroadcast broadcast([] { return false; });
    broadcast.OnEvent(10);
    broadcast.OnEvent(10);  // before the first one's message went out
    EXPECT_EQ(broadcast.Serial(), 2u);
    time.Advance(1);
    ASSERT_TRUE(Delivered(screen, 1));
    // The window was enabled again in between, so the second broadcast ends with it enabled.
    time.Advance(300);
    EXPECT_EQ(broadcast.GetState(), CGroupBroadcast::STATE_IDLE);
    EXPECT_TRUE(screen.Held().IsWindowEnabled());
    paltest::WaitUntil([] { return false; }, 100);  // any message still on its way arrives
    ASSERT_EQ(screen.screen.got.size(), 1u);
    EXPECT_EQ(screen.screen.got[0], 2);
    // Other events change nothing.
    EXPECT_FALSE(broadcast.OnEvent(3));
    EXPECT_EQ(broadcast.GetState(), CGroupBroadcast::STATE_IDLE);
}

// A screen's pair starts the main frame's broadcast: event 10 of the wait-event message reaches
// the frame that zoDori knows; clearing the pair posts nothing.
TEST(GroupBroadcastStart, APairPostsEventTenToTheMainFrame) {
    paltest::GuiApp();
    class FrameWnd : public pal::CWnd {
    public:
        std::vector<pal::WPARAM> events;

    protected:
        pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
            if (message == zodori::kMainFrameEventMessage) events.push_back(wParam);
            return pal::CWnd::WindowProc(message, wParam, lParam);
        }
    } frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", pal::WS_POPUP, 0, 0, 50, 50, 0, 0));
    vdd_SetGroupBroadcastingData(0x10001, 0x10002);  // no main frame yet: nothing to post to
    zodori::SetMainFrame(frame.m_hWnd);
    vdd_SetGroupBroadcastingData(0x10001, 0x10002);
    ASSERT_TRUE(paltest::WaitUntil([&] { return !frame.events.empty(); }, 10000));
    vdd_SetGroupBroadcastingData(0, 0);
    zodori::SetMainFrame(0);
    vdd_SetGroupBroadcastingData(0x10001, 0);
    paltest::WaitUntil([] { return false; }, 100);  // anything still on its way arrives
    ASSERT_EQ(frame.events.size(), 1u);
    EXPECT_EQ(frame.events[0], 10u);
    vdd_SetGroupBroadcastingData(0, 0);
    frame.DestroyWindow();
}

}  // namespace
