// si::CTimer and si::SI_TIMER on a manual-clock timer queue.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "pal/timer_queue.h"
#include "si/timer.h"

namespace {

using std::chrono::milliseconds;

struct Owner {
    void Tick() {
        ++ticks;
        thread = std::this_thread::get_id();
        if (stop_after > 0 && ticks >= stop_after) timer->Stop();
    }
    si::SI_TIMER<Owner>* timer = nullptr;
    int stop_after = 0;
    std::atomic<int> ticks{0};
    std::thread::id thread;
};

class TimerTest : public ::testing::Test {
protected:
    pal::TimerQueue queue{pal::TimerQueue::ManualClock{}};
    Owner owner;
    si::SI_TIMER<Owner> timer{&owner, &Owner::Tick, &queue};
    void SetUp() override { owner.timer = &timer; }
};

TEST_F(TimerTest, PeriodicTimerCountsFiringsOnTheTimerThread) {
    ASSERT_TRUE(timer.Start(1000));
    EXPECT_TRUE(timer.IsRunning());
    // A running timer refuses a second start.
    EXPECT_FALSE(timer.Start(50));
    queue.Advance(milliseconds(999));
    EXPECT_EQ(owner.ticks, 0);
    queue.Advance(milliseconds(1));
    EXPECT_EQ(owner.ticks, 1);
    queue.Advance(milliseconds(2000));
    EXPECT_EQ(owner.ticks, 3);
    EXPECT_EQ(timer.GetFireCount(), 3);
    EXPECT_NE(owner.thread, std::this_thread::get_id());

    EXPECT_TRUE(timer.Stop());
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(timer.Stop());
    queue.Advance(milliseconds(5000));
    EXPECT_EQ(owner.ticks, 3);

    // A new start begins a new count.
    ASSERT_TRUE(timer.Start(10));
    EXPECT_EQ(timer.GetFireCount(), 0);
    queue.Advance(milliseconds(10));
    EXPECT_EQ(timer.GetFireCount(), 1);
}

TEST_F(TimerTest, CallbackThatStopsItsTimerMakesItOneShot) {
    owner.stop_after = 1;
    ASSERT_TRUE(timer.Start(100));
    queue.Advance(milliseconds(1000));
    EXPECT_EQ(owner.ticks, 1);
    EXPECT_FALSE(timer.IsRunning());
    // It can be created again.
    ASSERT_TRUE(timer.Start(100));
    queue.Advance(milliseconds(100));
    EXPECT_EQ(owner.ticks, 2);
}

TEST_F(TimerTest, ZeroDueTimeFiresOnceAtOnce) {
    ASSERT_TRUE(timer.Start(0));
    queue.Advance(milliseconds(0));
    queue.Advance(milliseconds(100000));
    EXPECT_EQ(owner.ticks, 1);
}

TEST_F(TimerTest, UnboundTimerFiresWithoutCallingAnything) {
    si::SI_TIMER<Owner> unbound(&queue);
    ASSERT_TRUE(unbound.Start(10));
    queue.Advance(milliseconds(10));
    EXPECT_EQ(unbound.GetFireCount(), 1);
    EXPECT_EQ(owner.ticks, 0);
}

// Each start is a new arming; a firing hands its arming to a handler that asks for it, and a
// plain handler of the same timer kind still fires.
TEST_F(TimerTest, FiringsCarryTheArmingTheyBelongTo) {
    struct Armed {
        void Fired(std::uint64_t arming) { armings.push_back(arming); }
        std::vector<std::uint64_t> armings;
    } armed;
    si::SI_TIMER<Armed> armed_timer(&armed, &Armed::Fired, &queue);
    EXPECT_EQ(armed_timer.GetArming(), 0u);
    ASSERT_TRUE(armed_timer.Start(10));
    queue.Advance(milliseconds(20));
    armed_timer.Stop();
    EXPECT_EQ(armed_timer.GetArming(), 1u);  // a stop keeps the arming
    ASSERT_TRUE(armed_timer.Start(10));
    queue.Advance(milliseconds(10));
    EXPECT_EQ(armed_timer.GetArming(), 2u);
    EXPECT_EQ(armed.armings, (std::vector<std::uint64_t>{1, 1, 2}));

    ASSERT_TRUE(timer.Start(10));
    queue.Advance(milliseconds(10));
    EXPECT_EQ(owner.ticks, 1);
    EXPECT_EQ(timer.GetArming(), 1u);
}

}  // namespace
