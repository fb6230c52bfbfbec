/*
 * Exercises a timer queue under two clocks. With ManualClock, time stands still until Advance
 * moves it, and the tests read exact counts straight after Advance returns, so it has to run every
 * callback that fell due before it comes back. With the real clock, latches set the order between
 * the test thread and the timer thread instead of guessed sleeps. The last test runs a helper
 * process to see that it can end while callbacks of the process-wide queue run.
 */
#include "pal/timer_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pal/process.h"
#include "pal/sync.h"
#include "qbtest.h"

namespace {

using namespace std::chrono_literals;
using pal::TimerQueue;
using Ms = TimerQueue::Ms;

TEST(TimerQueueTest, ManualClockRunsPeriodicTimersAsOftenAsTheyFallDue) {
    TimerQueue q{TimerQueue::ManualClock{}};
    std::atomic<int> ticks{0};
    std::atomic<int> once{0};
    std::thread::id callback_thread;
    auto periodic = q.Add(
        [&] {
            ++ticks;
            callback_thread = std::this_thread::get_id();
        },
        100ms, 100ms);
    auto single = q.Add([&] { ++once; }, 250ms);
    ASSERT_NE(periodic, 0u);
    ASSERT_NE(single, 0u);
    EXPECT_NE(periodic, single);

    q.Advance(99ms);
    EXPECT_EQ(ticks.load(), 0);
    q.Advance(1ms);
    EXPECT_EQ(ticks.load(), 1);
    // Moves the clock from 100 to 1100 ms across the due times 200, 300 up to 1100, which makes
    // ten more ticks and 11 in all. The one-shot timer at 250 ms falls inside the same step.
    q.Advance(1000ms);
    EXPECT_EQ(ticks.load(), 11);
    EXPECT_EQ(once.load(), 1);
    EXPECT_EQ(q.Now(), 1100ms);
    EXPECT_NE(callback_thread, std::this_thread::get_id());

    // A one-shot timer is gone after it ran; the periodic one stays until cancelled.
    EXPECT_FALSE(q.IsActive(single));
    EXPECT_FALSE(q.Change(single, 10ms, 0ms));
    EXPECT_TRUE(q.IsActive(periodic));
    EXPECT_TRUE(q.Cancel(periodic));
    EXPECT_FALSE(q.IsActive(periodic));
    EXPECT_FALSE(q.Cancel(periodic));
    q.Advance(1000ms);
    EXPECT_EQ(ticks.load(), 11);
}

TEST(TimerQueueTest, ManualClockRunsCallbacksInDueOrder) {
    TimerQueue q{TimerQueue::ManualClock{}};
    std::vector<std::string> order;  // written only on the timer thread
    auto log = [&](std::string what) {
        // The time is read inside the callback, so each entry shows the clock standing at that
        // timer's own due time, not at the 60 ms target of Advance.
        return [&order, what, &q] { order.push_back(what + "@" + std::to_string(q.Now().count())); };
    };
    q.Add(log("c"), 30ms);
    q.Add(log("a"), 20ms, 20ms);
    q.Add(log("b"), 20ms);  // same time as "a": order of adding
    q.Add(log("now"), 0ms);
    q.Advance(60ms);
    EXPECT_EQ(order, (std::vector<std::string>{"now@0", "a@20", "b@20", "c@30", "a@40", "a@60"}));
    EXPECT_EQ(q.Now(), 60ms);
}

TEST(TimerQueueTest, ChangeRearmsAndCallbacksMayManageTheirOwnTimer) {
    TimerQueue q{TimerQueue::ManualClock{}};
    std::atomic<int> self_cancelled{0};
    std::atomic<int> rearmed{0};
    // The callbacks capture the ids by reference because Add returns them only after the lambda is
    // made. No callback here is due before Advance, so both ids are set by the time they are read.
    TimerQueue::Id cancel_id = 0;
    TimerQueue::Id rearm_id = 0;
    cancel_id = q.Add(
        [&] {
            // The third run, at 30 ms, cancels the timer, so the due times from 40 to 100 ms add
            // nothing and the count stays at 3.
            if (++self_cancelled == 3) {
                EXPECT_TRUE(q.Cancel(cancel_id, true));  // must not deadlock
            }
        },
        10ms, 10ms);
    // A one-shot timer that re-arms itself twice from its callback.
    rearm_id = q.Add(
        [&] {
            if (++rearmed < 3) {
                EXPECT_TRUE(q.Change(rearm_id, 5ms, 0ms));
            }
        },
        5ms);
    q.Advance(100ms);
    EXPECT_EQ(self_cancelled.load(), 3);
    EXPECT_EQ(rearmed.load(), 3);
    EXPECT_FALSE(q.IsActive(cancel_id));
    EXPECT_FALSE(q.IsActive(rearm_id));

    // Change moves a pending timer, and unknown ids are refused.
    std::atomic<int> moved{0};
    auto id = q.Add([&] { ++moved; }, 10ms);
    // The clock already stands at 100 ms, so the timer moves from 110 to 150 ms. Advancing by 40
    // passes the old due time without a run, and 10 more reaches the new one.
    EXPECT_TRUE(q.Change(id, 50ms, 0ms));
    q.Advance(40ms);
    EXPECT_EQ(moved.load(), 0);
    q.Advance(10ms);
    EXPECT_EQ(moved.load(), 1);
    EXPECT_FALSE(q.Change(9999, 1ms, 0ms));
    EXPECT_EQ(q.Add(nullptr, 1ms), 0u);
}

TEST(TimerQueueTest, CancelWaitsForARunningCallback) {
    std::latch started(1);
    std::atomic<bool> finished{false};
    TimerQueue q;
    auto id = q.Add(
        [&] {
            started.count_down();
            std::this_thread::sleep_for(30ms);
            finished = true;
        },
        1ms);
    // Without this wait, Cancel could remove the timer before its callback began, and finished
    // would stay false.
    started.wait();
    EXPECT_TRUE(q.IsActive(id)) << "running counts as active";
    EXPECT_TRUE(q.Cancel(id, true));
    EXPECT_TRUE(finished.load());
}

TEST(TimerQueueTest, CancelWithoutWaitReturnsWhileCallbackRuns) {
    std::latch started(1);
    std::latch release(1);
    std::atomic<bool> finished{false};
    TimerQueue q;  // destroyed first: joins the callback before what it uses goes
    auto id = q.Add(
        [&] {
            started.count_down();
            release.wait();
            finished = true;
        },
        1ms, 1ms);
    started.wait();
    EXPECT_TRUE(q.Cancel(id, false));
    // The callback is held at release until the line below, so this check does not depend on
    // timing. A Cancel that waited here would never return.
    EXPECT_FALSE(finished.load());
    release.count_down();
}

TEST(TimerQueueTest, RealClockAndProcessWideQueueFire) {
    // Shared ownership keeps the latch alive for a callback of the process-wide queue that is
    // still inside count_down when this test returns.
    auto fired = std::make_shared<std::latch>(2);
    TimerQueue own;
    own.Add([fired] { fired->count_down(); }, 1ms);
    TimerQueue::Instance().Add([fired] { fired->count_down(); }, 1ms);
    fired->wait();
    EXPECT_GE(own.Now(), 1ms);

    // A queue destroyed with pending timers neither runs nor waits for them.
    std::atomic<bool> ran{false};
    {
        TimerQueue doomed;
        doomed.Add([&] { ran = true; }, 1h);
    }
    EXPECT_FALSE(ran.load());
}

TEST(TimerQueueTest, ProcessExitsWhileProcessWideCallbacksRun) {
    pal::DWORD pid = pal::Process::Spawn(qbtest::HelperPath("pal_core_child"), {"timer-exit"});
    ASSERT_NE(pid, 0u);
    // A child that hangs is killed and waited for again before the test fails, so it does not
    // outlive the test.
    if (pal::Process::Wait(pid, 30000) != pal::WAIT_OBJECT_0) {
        pal::Process::Kill(pid);
        pal::Process::Wait(pid, 30000);
        FAIL() << "the process did not end";
    }
    EXPECT_EQ(pal::Process::ExitCode(pid), 0);
}

}  // namespace
