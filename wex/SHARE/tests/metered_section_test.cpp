// The metered section: one count shared by every process and thread that opens a name.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pal/error.h"
#include "test_support.h"
#include "wexshare/metered_section.h"

using namespace wexshare;
using wexshare_test::SpinUntil;

namespace {

struct SectionDeleter {
    void operator()(MSECT* s) const { CloseMeteredSection(s); }
};
using Section = std::unique_ptr<MSECT, SectionDeleter>;

Section Make(std::int32_t count, const char* name) {
    return Section(CreateMeteredSection(count, name));
}

std::int32_t Waiting(const Section& s) {
    return std::atomic_ref<std::int32_t>(s->lpSharedInfo->lThreadsWaiting).load();
}

}  // namespace

TEST(MeteredSection, ArgumentsAreChecked) {
    struct Case {
        std::int32_t count;
        std::string name;
        bool made;
    };
    const std::vector<Case> cases = {
        {1, std::string(128, 'n'), true}, {1, std::string(129, 'n'), false}, {0, "VIZOZIQ/METERED/1", false},
        {-1, "VIZOZIQ/METERED/2", false}, {5, "VIZOZIQ/METERED/3", true},
    };
    for (const Case& c : cases) {
        pal::SetLastError(0);
        Section s = Make(c.count, c.name.c_str());
        EXPECT_EQ(s != nullptr, c.made) << c.count << " " << c.name.size();
        if (!c.made) {
            EXPECT_EQ(pal::GetLastError(), pal::ERROR_INVALID_PARAMETER);
        }
        // Whatever count was asked for, one holder at a time.
        if (s) {
            EXPECT_EQ(+s->lpSharedInfo->lMaximumCount, 1);
            EXPECT_EQ(+s->lpSharedInfo->lAvailableCount, 1);
        }
    }
    EXPECT_EQ(EnterMeteredSection(nullptr), -1);
    EXPECT_EQ(LeaveMeteredSection(nullptr), 0);
}

TEST(MeteredSection, SecondOpenerSharesTheStateAndChangesNothing) {
    Section first = Make(1, "VIZOZIQ/METERED/77");
    ASSERT_TRUE(first);
    ASSERT_EQ(EnterMeteredSection(first.get()), 0);

    Section second = Make(1, "VIZOZIQ/METERED/77");
    ASSERT_TRUE(second);
    EXPECT_EQ(+second->lpSharedInfo->lAvailableCount, 0);
    EXPECT_EQ(+second->lpSharedInfo->lInitialized, 1);

    // A count is not tied to its taker: the other handle gives it back.
    EXPECT_EQ(LeaveMeteredSection(second.get()), 1);
    EXPECT_EQ(+first->lpSharedInfo->lAvailableCount, 1);

    // Unnamed sections are private: each has its own count.
    Section a = Make(1, nullptr);
    Section b = Make(1, nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(EnterMeteredSection(a.get()), 0);
    EXPECT_EQ(EnterMeteredSection(b.get()), 0);
    EXPECT_EQ(LeaveMeteredSection(a.get()), 1);
    EXPECT_EQ(LeaveMeteredSection(b.get()), 1);
}

TEST(MeteredSection, LeaveWithoutACountFailsAndChangesNothing) {
    Section s = Make(1, "VIZOZIQ/METERED/5");
    ASSERT_TRUE(s);
    pal::SetLastError(0);
    EXPECT_EQ(LeaveMeteredSection(s.get()), 0);
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(+s->lpSharedInfo->lAvailableCount, 1);

    // Still exactly one count: the first Enter takes it, the next caller waits for a Leave.
    ASSERT_EQ(EnterMeteredSection(s.get()), 0);
    std::atomic<int> result{-99};
    std::thread other([&] { result = EnterMeteredSection(s.get()); });
    SpinUntil([&] { return Waiting(s) == 1; });
    EXPECT_EQ(result.load(), -99);
    EXPECT_EQ(LeaveMeteredSection(s.get()), 1);
    other.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(Waiting(s), 0);
    EXPECT_EQ(LeaveMeteredSection(s.get()), 1);
}

TEST(MeteredSection, IsNotRecursive) {
    Section s = Make(1, "VIZOZIQ/METERED/6");
    ASSERT_TRUE(s);
    std::atomic<int> second{-99};
    std::thread holder([&] {
        EnterMeteredSection(s.get());
        second = EnterMeteredSection(s.get());  // the same thread waits like anyone else
    });
    SpinUntil([&] { return Waiting(s) == 1; });
    EXPECT_EQ(second.load(), -99);
    EXPECT_EQ(LeaveMeteredSection(s.get()), 1);
    holder.join();
    EXPECT_EQ(second.load(), 0);
}

// A try takes a free count and nothing else: a held count, or a free one a woken waiter has yet
// to take, is left as it is, and the try does not wait or count itself among the waiters.
TEST(MeteredSection, TryTakesOnlyAFreeCountNobodyWaitsFor) {
    EXPECT_EQ(TryEnterMeteredSection(nullptr), -1);
    Section s = Make(1, "VIZOZIQ/METERED/try");
    Section other = Make(1, "VIZOZIQ/METERED/try");
    ASSERT_TRUE(s && other);
    ASSERT_EQ(TryEnterMeteredSection(s.get()), 0);
    EXPECT_EQ(TryEnterMeteredSection(other.get()), static_cast<int>(pal::WAIT_TIMEOUT));
    EXPECT_EQ(Waiting(s), 0);
    EXPECT_EQ(LeaveMeteredSection(s.get()), 1);
    std::atomic_ref<std::int32_t>(s->lpSharedInfo->lThreadsWaiting).store(1);
    EXPECT_EQ(TryEnterMeteredSection(other.get()), static_cast<int>(pal::WAIT_TIMEOUT));
    EXPECT_EQ(+s->lpSharedInfo->lAvailableCount, 1);
    std::atomic_ref<std::int32_t>(s->lpSharedInfo->lThreadsWaiting).store(0);
    ASSERT_EQ(TryEnterMeteredSection(other.get()), 0);
    EXPECT_EQ(LeaveMeteredSection(other.get()), 1);
}

// Several threads, each on its own handle of the name, take turns; a lost wake-up would leave
// a thread asleep while the count is free and the test would never end.
TEST(MeteredSection, ManyUsersTakeTurnsWithoutLosingAWakeUp) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    std::int64_t counter = 0;  // guarded by the section alone
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            Section mine = Make(1, "VIZOZIQ/METERED/contended");
            ASSERT_TRUE(mine);
            for (int i = 0; i < kRounds; ++i) {
                ASSERT_EQ(EnterMeteredSection(mine.get()), 0);
                const std::int64_t seen = counter;
                if (i % 64 == 0) std::this_thread::yield();  // widen the window for the others
                counter = seen + 1;
                ASSERT_EQ(LeaveMeteredSection(mine.get()), 1);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, std::int64_t{kThreads} * kRounds);
}

// A hand-over waits for a waiter to take the section, but not for one that will never come: a
// process that ended while it waited stays counted among the waiters.
TEST(MeteredSection, HandOverGoesOnPastAWaiterThatNeverComes) {
    Section s = Make(1, "VIZOZIQ/METERED/handover");
    ASSERT_TRUE(s);
    HandOverMeteredSection(nullptr);
    HandOverMeteredSection(s.get());  // nobody waits
    std::atomic_ref<std::int32_t>(s->lpSharedInfo->lThreadsWaiting).store(1);
    HandOverMeteredSection(s.get());
    EXPECT_EQ(+s->lpSharedInfo->lAvailableCount, 1);
    ASSERT_EQ(EnterMeteredSection(s.get()), 0);
    EXPECT_EQ(LeaveMeteredSection(s.get()), 1);
}
