/*
 * Checks named events and mutexes through separate handles, threads and child processes that meet
 * only by name. A zero timeout probes the present state without blocking, but a probe that
 * succeeds also takes the auto-reset signal or the mutex, so the order of the checks matters.
 * Waits of 30000 are limits for steps that depend on another thread or process. Children report
 * back through a named event while they run and through their exit code at the end.
 */
#include "pal/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "pal/error.h"
#include "pal/process.h"
#include "pal/shared_memory.h"
#include "qbtest.h"

namespace {

using pal::DWORD;
using pal::NamedEvent;
using pal::NamedMutex;
using pal::WAIT_ABANDONED;
using pal::WAIT_OBJECT_0;
using pal::WAIT_TIMEOUT;

using paltest::ChildGuard;
using paltest::SpawnChild;

// Waits for the end before reading the code. A missing code becomes -1, which matches neither the
// 0 nor the 1 that the tests expect.
int ExitCodeOf(DWORD pid) {
    EXPECT_EQ(pal::Process::Wait(pid, 30000), WAIT_OBJECT_0);
    return pal::Process::ExitCode(pid).value_or(-1);
}

TEST(NamedEventTest, AutoResetReleasesOneWaitThenResets) {
    NamedEvent e;
    ASSERT_TRUE(e.Open("auto", false, false));
    EXPECT_FALSE(e.AlreadyExisted());
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
    // Set with nobody waiting stays set until exactly one wait comes.
    ASSERT_TRUE(e.Set());
    // Sets do not add up: after two of them the first wait succeeds and the second times out.
    ASSERT_TRUE(e.Set());
    EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);

    // The reset mode and initial state of the creator hold for later openers.
    NamedEvent other;
    // Asks for the opposite of what the creator chose. The timeout below shows that the initial
    // state was ignored, and the one after the thread's wait that the event still resets itself.
    ASSERT_TRUE(other.Open("auto", true, true));
    EXPECT_TRUE(other.AlreadyExisted());
    EXPECT_EQ(other.Wait(0), WAIT_TIMEOUT);

    // A waiting thread is released and consumes the signal.
    std::atomic<DWORD> result{pal::WAIT_FAILED};
    std::thread waiter([&] { result = other.Wait(30000); });
    // May run before the thread reaches its wait; the signal then stays set until that wait takes
    // it.
    e.Set();
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);

    // Pulse with nobody waiting leaves it reset.
    e.Pulse();
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
}

TEST(NamedEventTest, ManualResetStaysSetUntilReset) {
    NamedEvent e;
    ASSERT_TRUE(e.Open("manual", true, true));
    EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(e.Wait(10), WAIT_OBJECT_0);
    ASSERT_TRUE(e.Reset());
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);

    // Every waiting thread is released by one Set.
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            NamedEvent mine;
            if (mine.OpenExisting("manual") && mine.Wait(30000) == WAIT_OBJECT_0) ++released;
        });
    }
    // Threads that open or wait only after this still get through, because nothing resets the
    // event before they are joined.
    e.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released.load(), 3);
    EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);

    // The event is still set here, and a pulse leaves it reset.
    e.Pulse();
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
}

TEST(NamedEventTest, OpenExistingAndClosedHandles) {
    NamedEvent e;
    EXPECT_FALSE(e.OpenExisting("nobody-made-this"));
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(e.Wait(0), pal::WAIT_FAILED);
    EXPECT_FALSE(e.Set());

    // Events, mutexes and mappings of one name do not meet.
    pal::SharedMemory shm;
    ASSERT_TRUE(shm.Open("shared-name", 4096));
    NamedMutex m;
    ASSERT_TRUE(m.Open("shared-name"));
    EXPECT_FALSE(m.AlreadyExisted());
    ASSERT_TRUE(e.Open("shared-name", false, false));
    EXPECT_FALSE(e.AlreadyExisted());

    // Unnamed events are private to their handle.
    NamedEvent a;
    NamedEvent b;
    ASSERT_TRUE(a.Open("", true, false));
    ASSERT_TRUE(b.Open("", true, false));
    a.Set();
    EXPECT_EQ(b.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(a.Wait(0), WAIT_OBJECT_0);
}

TEST(NamedEventTest, SetInOneProcessWakesWaiterInAnother) {
    NamedEvent ready;
    NamedEvent go;
    ASSERT_TRUE(ready.Open("ready", false, false));
    ASSERT_TRUE(go.Open("go", false, false));
    DWORD pid = SpawnChild({"event-wait", "go", "ready", "30000"});
    ChildGuard guard{pid};
    ASSERT_NE(pid, 0u);
    ASSERT_EQ(ready.Wait(30000), WAIT_OBJECT_0);
    ASSERT_TRUE(go.Set());
    EXPECT_EQ(ExitCodeOf(pid), 0);
    EXPECT_EQ(go.Wait(0), WAIT_TIMEOUT) << "the child's wait consumed the signal";

    // And the other way round.
    EXPECT_EQ(ExitCodeOf(SpawnChild({"event-set", "go"})), 0);
    // Also resets the event; left set, it would release the next child at once instead of letting
    // its 20 run out.
    EXPECT_EQ(go.Wait(30000), WAIT_OBJECT_0);

    // A child that times out reports it.
    EXPECT_EQ(ExitCodeOf(SpawnChild({"event-wait", "go", "ready", "20"})), 1);
}

TEST(NamedMutexTest, RecursiveForOwnerExclusiveForOthers) {
    NamedMutex m;
    ASSERT_TRUE(m.Open("mtx"));
    EXPECT_EQ(m.Wait(0), WAIT_OBJECT_0);
    // Would block forever if the owner could not enter again. The mutex is now held twice and
    // needs two releases.
    EXPECT_EQ(m.Wait(pal::INFINITE), WAIT_OBJECT_0);

    // Ownership belongs to a thread, so the probe needs a thread of its own. It releases what it
    // gets, leaving the mutex as it was.
    auto try_from_other_thread = [](DWORD timeout) {
        DWORD r = pal::WAIT_FAILED;
        std::thread t([&] {
            NamedMutex other;
            if (!other.Open("mtx")) return;
            r = other.Wait(timeout);
            if (r == WAIT_OBJECT_0) other.Release();
        });
        t.join();
        return r;
    };
    EXPECT_EQ(try_from_other_thread(0), WAIT_TIMEOUT);
    EXPECT_EQ(try_from_other_thread(20), WAIT_TIMEOUT);
    ASSERT_TRUE(m.Release());
    EXPECT_EQ(try_from_other_thread(0), WAIT_TIMEOUT) << "still held once";
    ASSERT_TRUE(m.Release());
    EXPECT_FALSE(m.Release());
    EXPECT_EQ(try_from_other_thread(0), WAIT_OBJECT_0);
}

TEST(NamedMutexTest, InitiallyOwnedOnlyByItsCreator) {
    NamedMutex a;
    ASSERT_TRUE(a.Open("owned", true));
    // On the creator's own thread the wait would succeed as a recursive one.
    std::thread([] {
        NamedMutex b;
        ASSERT_TRUE(b.Open("owned", true));
        EXPECT_TRUE(b.AlreadyExisted());
        EXPECT_FALSE(b.Release()) << "ownership is given only to the creator";
        EXPECT_EQ(b.Wait(0), WAIT_TIMEOUT);
    }).join();
    EXPECT_TRUE(a.Release());
}

TEST(NamedMutexTest, ClosedWhileOwnedIsAbandoned) {
    NamedMutex keeper;
    ASSERT_TRUE(keeper.Open("closed-owned"));
    // The handle is destroyed at the end of the lambda without a release, while keeper holds the
    // object open.
    std::thread([] {
        NamedMutex owner;
        ASSERT_TRUE(owner.Open("closed-owned"));
        ASSERT_EQ(owner.Wait(0), WAIT_OBJECT_0);
    }).join();
    // An abandoned result still grants ownership, hence the release that follows.
    EXPECT_EQ(keeper.Wait(0), WAIT_ABANDONED);
    EXPECT_TRUE(keeper.Release());
    EXPECT_EQ(keeper.Wait(0), WAIT_OBJECT_0);
    EXPECT_TRUE(keeper.Release());
}

TEST(NamedMutexTest, KilledOwnerLeavesItAbandoned) {
    NamedMutex m;
    NamedEvent ready;
    ASSERT_TRUE(m.Open("victim"));
    ASSERT_TRUE(ready.Open("victim-ready", false, false));
    DWORD pid = SpawnChild({"mutex-hold", "victim", "victim-ready"});
    ChildGuard guard{pid};
    ASSERT_NE(pid, 0u);
    // Without this the probes below could run before the child owns the mutex.
    ASSERT_EQ(ready.Wait(30000), WAIT_OBJECT_0);
    EXPECT_EQ(m.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(m.Wait(20), WAIT_TIMEOUT);

    ASSERT_TRUE(pal::Process::Kill(pid));
    ASSERT_EQ(pal::Process::Wait(pid, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(m.Wait(30000), WAIT_ABANDONED);
    EXPECT_TRUE(m.Release());
    // Abandonment is reported once; afterwards the mutex works as before.
    EXPECT_EQ(m.Wait(0), WAIT_OBJECT_0);
    EXPECT_TRUE(m.Release());
}

}  // namespace
