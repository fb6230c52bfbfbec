// The script timer: its start rules, its ticks as script calls to the parent, its creation with
// no size and no window, and its design-time window.

#include <gtest/gtest.h>

#include "../scriptctl/timer.h"
#include "scriptctl_fixture.h"
#include "zeldrawing/color.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

TEST(ScriptCtlTimer, StartsOnceWithAnIntervalAndTicksIntoTheScript) {
    paltest::GuiApp();
    Container host;
    buCTimer timer;
    timer.SetName("tmr");
    EXPECT_EQ(static_cast<IVDPUIC&>(timer).Create(host.m_hWnd, 0, 0, 10, 10, 0), 0);
    EXPECT_EQ(timer.GetHandle(), 0u);
    EXPECT_TRUE(host.notices.empty());  // never registered

    const std::size_t before = buCTimer::RunningTimerCount();
    EXPECT_FALSE(timer.StartTimer());  // Elapse 0
    timer.PutPropertyText("Elapse", "20");
    ASSERT_TRUE(timer.StartTimer());
    const pal::UINT_PTR id = timer.TimerId();
    timer.PutPropertyText("Elapse", "5000");  // not before the next start
    EXPECT_TRUE(timer.StartTimer());
    EXPECT_EQ(timer.TimerId(), id);
    EXPECT_EQ(buCTimer::RunningTimerCount(), before + 1);

    ASSERT_TRUE(paltest::WaitUntil([&] { return host.calls.size() >= 2; }, 20000));
    EXPECT_EQ(host.calls[0].function, "void tmr_OnTimer()");
    EXPECT_EQ(host.calls[0].wParam, 0u);

    timer.StopTimer();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(buCTimer::RunningTimerCount(), before);
    const std::size_t seen = host.calls.size();
    // A new start uses the interval put meanwhile.
    timer.PutPropertyText("Elapse", "0");
    EXPECT_FALSE(timer.StartTimer());
    EXPECT_EQ(host.calls.size(), seen);
}

TEST(ScriptCtlTimer, CreatedFromAListItHasNoSizeAndNoWindow) {
    paltest::GuiApp();
    Container host;
    buCTimer timer;
    EXPECT_EQ(timer.CreateS(host.m_hWnd, "PosLeft|2|40|PosTop|2|50|Width|3|100|Height|2|30|Elapse|3|250|"),
              0);
    EXPECT_EQ(timer.GetHandle(), 0u);
    EXPECT_EQ(static_cast<IVDPUIC&>(timer).get_Width(), 0);
    EXPECT_EQ(static_cast<IVDPUIC&>(timer).get_PosLeft(), 0);
    EXPECT_EQ(timer.get_Elapse(), 250);

    // A running timer ends with its control.
    {
        buCTimer running;
        running.put_Elapse(1000);
        ASSERT_TRUE(running.StartTimer());
    }
    EXPECT_EQ(buCTimer::RunningTimerCount(), 0u);
}

// In design mode the timer has a window that marks its place: the face colour in a black frame
// with the timer's picture in the middle; it is not registered.
TEST(ScriptCtlTimer, DesignWindowShowsItsPictureInAFrame) {
    paltest::GuiApp();
    Container host;
    buCTimer timer;
    ASSERT_GT(static_cast<IVDPUIC&>(timer).Create(host.m_hWnd, 10, 10, 40, 40, 8), 0);
    ASSERT_NE(timer.GetHandle(), 0u);
    EXPECT_TRUE(host.notices.empty());
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    const QImage shot = paltest::Grab(timer);
    const pal::COLORREF face = zelGetColor2(1, 0);
    EXPECT_EQ(paltest::PixelAt(shot, 0, 0), pal::RGB(0, 0, 0));
    EXPECT_EQ(paltest::PixelAt(shot, 5, 20), face);
    // The picture, 16 by 16, centred: something other than the face inside its square.
    EXPECT_TRUE(paltest::InkBounds(shot, face, QRect(12, 12, 16, 16)).isValid());
}

}  // namespace
