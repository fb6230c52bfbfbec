// The process's window channel: the preference-changed notice reaches the application's main
// window, and a tracked screen matches events from its child windows.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "fakes.h"
#include "mnglog.h"
#include "pal/message.h"
#include "pal/timer_queue.h"
#include "paltest/recorder.h"
#include "preference_impl.h"
#include "qbtest.h"
#include "userlog.h"

namespace {

using paltest::RecorderTarget;

constexpr pal::UINT kPreferenceChanged = 0x7E01;

class MainWindowTest : public ::testing::Test {
protected:
    void TearDown() override { pal::SetMainWindow(0); }
};

TEST_F(MainWindowTest, KeptPinNoticeIsPostedToTheMainWindow) {
    RecorderTarget main_window("MainFrame");
    pal::SetMainWindow(main_window.hwnd());
    jxcfg::CPreference preference;  // the process's channel

    EXPECT_EQ(preference.SetAccountPINSave(1, "1234"), 1);
    // Posted, not sent: nothing has arrived before the loop runs.
    EXPECT_EQ(main_window.Count(kPreferenceChanged), 0u);
    ASSERT_TRUE(main_window.WaitFor(kPreferenceChanged));
    const auto notices = main_window.MessagesOf(kPreferenceChanged);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, 0u);
    EXPECT_EQ(notices[0].lParam, 2);
    EXPECT_FALSE(notices[0].in_send);
}

TEST_F(MainWindowTest, WithoutAMainWindowNothingIsPosted) {
    RecorderTarget other("MainFrame");
    jxcfg::CPreference preference;

    // Never set.
    EXPECT_EQ(preference.SetAccountPINSave(1, "1"), 0);
    // Set, then destroyed.
    {
        RecorderTarget gone("MainFrame");
        pal::SetMainWindow(gone.hwnd());
    }
    EXPECT_EQ(pal::GetMainWindow(), 0u);
    EXPECT_EQ(preference.SetAccountPINSave(0, "2"), 0);

    // Both changes are kept although no notice went out.
    EXPECT_EQ(preference.IsAccountPINSave(), 0);
    EXPECT_STREQ(preference.GetAccountPIN(), "2");
    // A posted notice would have arrived before this marker.
    pal::PostMessage(other.hwnd(), pal::WM_USER, 0, 0);
    ASSERT_TRUE(other.WaitFor(pal::WM_USER));
    EXPECT_EQ(other.Count(kPreferenceChanged), 0u);
}

// A tracked screen window with a child and a grandchild in the window directory, and a window
// outside it.
class ChildMatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        userlog.SetLogFolder(qbtest::MakeTempSubdir(qbtest::PerTest("trade/System/log")));
        ASSERT_TRUE(child.SetHandleParent(screen.hwnd()));
        ASSERT_TRUE(grandchild.SetHandleParent(child.hwnd()));
        const zelmng_test::BaseTime base = zelmng_test::MakeBaseTime(std::time(nullptr));
        trace.SetSink(&sink);
        trace.SetBaseTime(base.time_low, base.time_high, base.counter_low, base.counter_high);
        trace.Start();
        for (pal::HWND w : {screen.hwnd(), child.hwnd(), grandchild.hwnd()})
            sink.SetScreen(w, 1234);
        sink.SetScreen(outside.hwnd(), 2000);
    }
    // The records of the report without their time pieces.
    std::vector<std::string> Records() {
        int count = 0;
        const std::string report = trace.GetEventReport(61440, &count);
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t bar = report.find('|'); bar != std::string::npos; bar = report.find('|', start)) {
            std::string record = report.substr(start, bar - start);
            out.push_back(record.compare(0, 2, "T=") == 0 ? record.substr(12) : record);
            start = bar + 1;
        }
        return out;
    }

    RecorderTarget screen{"Screen"};
    RecorderTarget child{"Control"};
    RecorderTarget grandchild{"Control"};
    RecorderTarget outside{"Screen"};
    pal::TimerQueue queue{pal::TimerQueue::ManualClock{}};
    zelmng::CUserLog userlog{&queue};
    zelmng::CMngLog trace{&queue, &userlog};  // the process's channel
    zelmng_test::RecordingSink sink;
};

TEST_F(ChildMatchTest, EventsOfChildWindowsCarryTheScreensInstance) {
    trace.CreateTimeText(1, screen.hwnd(), 1234, "open");
    trace.PlainEvent(child.hwnd(), 0, 7, "a");
    trace.PlainEvent(grandchild.hwnd(), 0, 7, "b");
    trace.PlainEvent(outside.hwnd(), 0, 7, "c");
    // Moved out of the screen: no longer matched.
    ASSERT_TRUE(grandchild.SetHandleParent(outside.hwnd()));
    trace.PlainEvent(grandchild.hwnd(), 0, 7, "d");

    const std::vector<std::string> expected = {
        "S=01234;E=0001;I=001;ET=open", "S=01234;E=0007;I=001;ET=a", "S=01234;E=0007;I=001;ET=b",
        "S=02000;E=0007;ET=c",          "S=01234;E=0007;ET=d",
    };
    EXPECT_EQ(Records(), expected);
}

}  // namespace
