// Timers owned by their object, on real and on virtual time; the owner-thread checks.

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "pal/message.h"
#include "pal/thread_check.h"
#include "pal/timer.h"
#include "paltest/recorder.h"
#include "test_app.h"

namespace {

using namespace pal;

// Checks that a Timer calls back on the thread that started it and goes quiet once destroyed, and
// that ThreadOwner answers by its current binding. The first test pumps real events; the next two
// make a VirtualTime before their timers, so callbacks run only as Advance moves the clock. The
// death test, built only under QB_THREAD_CHECKS, destroys a window from a second thread.
TEST(OwnedTimer, FiresOnItsThreadAndNeverAfterItIsDestroyed) {
    int fired = 0;
    const DWORD thread = GetCurrentThreadId();
    DWORD seen = 0;
    auto timer = std::make_unique<Timer>([&] {
        ++fired;
        seen = GetCurrentThreadId();
    });
    timer->Start(5);
    EXPECT_TRUE(timer->IsActive());
    ASSERT_TRUE(paltest::PumpUntil([&] { return fired >= 2; }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(seen, thread);
    timer.reset();
    // Taken after the reset, so firings during the earlier pumping do not count.
    const int before = fired;
    paltest::PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(fired, before);
}

TEST(OwnedTimer, VirtualTimeRunsDueTimersInOrderWithoutWaiting) {
    VirtualTime time;
    std::vector<char> order;
    std::vector<std::uint32_t> ticks;  // the timers' clock as each callback of `a` sees it
    Timer a([&] {
        order.push_back('a');
        ticks.push_back(TimerTickCount());
    });
    Timer b([&] { order.push_back('b'); });
    Timer once([&] { order.push_back('o'); });
    a.Start(100);
    b.Start(250);
    once.Start(150, true);

    time.Advance(99);
    EXPECT_TRUE(order.empty());  // nothing happens before the first interval
    // Due by 300: a at 100, 200 and 300, once at 150, b at 250.
    time.Advance(201);           // t = 300
    EXPECT_EQ(order, (std::vector<char>{'a', 'o', 'a', 'b', 'a'}));
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{100, 200, 300}));
    EXPECT_FALSE(once.IsActive());
    EXPECT_TRUE(a.IsActive());

    // Stopped and restarted timers count from the restart; a stopped one never fires.
    order.clear();
    b.Stop();
    // Restarted at 300, a is next due at 600; the check at 599 also passes 500, when b would have
    // fired.
    a.Start(300);
    time.Advance(299);
    EXPECT_TRUE(order.empty());
    time.Advance(1);
    EXPECT_EQ(order, (std::vector<char>{'a'}));
}

TEST(OwnedTimer, ACallbackMayStopOrDestroyItsOwnTimer) {
    VirtualTime time;
    std::unique_ptr<Timer> self;
    int fired = 0;
    self = std::make_unique<Timer>([&] {
        ++fired;
        self.reset();
    });
    self->Start(10);
    // Ten intervals long, so a timer that outlived its first callback would push the count past 1.
    time.Advance(100);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(self, nullptr);
}

TEST(ThreadCheck, AnOwnerIsItsMakingThreadUntilRebound) {
    ThreadOwner owner;
    EXPECT_TRUE(owner.IsOwner());
    bool elsewhere = true;
    std::thread([&] { elsewhere = owner.IsOwner(); }).join();
    EXPECT_FALSE(elsewhere);
    owner.Unbind();
    std::thread([&] {
        // Read before Bind, so a true answer comes from the unbound state.
        elsewhere = owner.IsOwner();
        owner.Bind();
    }).join();
    EXPECT_TRUE(elsewhere);
    EXPECT_FALSE(owner.IsOwner());
}

#if QB_THREAD_CHECKS
TEST(ThreadCheckDeathTest, AWindowDestroyedOffItsThreadEndsTheProcess) {
    // This style re-runs the test binary for the child instead of only forking, which suits a
    // statement that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto target = std::make_unique<paltest::RecorderTarget>("ThreadCheck");
            std::thread([&] { target.reset(); }).join();
        },
        "destroyed on its owner thread only");
}
#endif

}  // namespace
