// Descriptors watched from the thread's own loop: reports on the watch's thread, level-triggered,
// none after the watch ends, none inside a wait for a sent message's answer or inside the watch's
// own callback (those come once the wait or the callback is over).

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <memory>

#include "pal/fd_watch.h"
#include "pal/message.h"
#include "paltest/recorder.h"
#include "test_app.h"

namespace {

using namespace std::chrono_literals;
using pal::FdWatch;

class FdWatchTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds_.data()), 0);
    }
    void TearDown() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int ours() const { return fds_[0]; }
    void Write(const char* bytes, std::size_t n) {
        ASSERT_EQ(::write(fds_[1], bytes, n), static_cast<ssize_t>(n));
    }
    bool ReadOne() {
        char c = 0;
        return ::read(fds_[0], &c, 1) == 1;
    }

    std::array<int, 2> fds_{-1, -1};
};

TEST_F(FdWatchTest, ReportsOnItsThreadWhileReadableAndNoMoreOnceDestroyed) {
    int calls = 0;
    pal::DWORD thread = 0;
    auto watch = std::make_unique<FdWatch>(ours(), FdWatch::kReadable, [&](std::uint32_t events) {
        EXPECT_EQ(events & FdWatch::kReadable, FdWatch::kReadable);
        thread = pal::GetCurrentThreadId();
        ++calls;
        ReadOne();  // one byte a report: the second byte is reported again
    });
    ASSERT_TRUE(watch->IsWatching());
    Write("ab", 2);
    ASSERT_TRUE(paltest::PumpUntil([&] { return calls == 2; }, 20s));
    EXPECT_EQ(thread, pal::GetCurrentThreadId());
    paltest::PumpFor(30ms);
    EXPECT_EQ(calls, 2);  // drained: nothing more

    watch.reset();
    Write("c", 1);
    paltest::PumpFor(50ms);
    EXPECT_EQ(calls, 2);
}

TEST_F(FdWatchTest, AWatchDestroyedInItsOwnCallbackReportsNoMore) {
    int calls = 0;
    std::unique_ptr<FdWatch> watch;
    watch = std::make_unique<FdWatch>(ours(), FdWatch::kReadable, [&](std::uint32_t) {
        ++calls;
        watch.reset();  // left unread: a live watch would be told again
    });
    Write("x", 1);
    ASSERT_TRUE(paltest::PumpUntil([&] { return calls == 1; }, 20s));
    paltest::PumpFor(50ms);
    EXPECT_EQ(calls, 1);
}

TEST_F(FdWatchTest, WritableIsReportedOnlyWhileAskedFor) {
    std::uint32_t seen = 0;
    int calls = 0;
    FdWatch watch(ours(), FdWatch::kReadable, [&](std::uint32_t events) {
        seen |= events;
        ++calls;
    });
    paltest::PumpFor(50ms);
    EXPECT_EQ(calls, 0);  // nothing to read, and writable was not asked for
    watch.SetEvents(FdWatch::kReadable | FdWatch::kWritable);
    ASSERT_TRUE(paltest::PumpUntil([&] { return (seen & FdWatch::kWritable) != 0; }, 20s));
    watch.SetEvents(FdWatch::kReadable);
    paltest::PumpFor(20ms);  // a report already fetched may still come
    const int settled = calls;
    paltest::PumpFor(50ms);
    EXPECT_EQ(calls, settled);
}

TEST_F(FdWatchTest, ACallbackRunningANestedLoopIsNotEnteredAgainAndIsToldAfterwards) {
    int calls = 0, depth = 0, deepest = 0;
    FdWatch watch(ours(), FdWatch::kReadable, [&](std::uint32_t) {
        ++calls;
        ++depth;
        deepest = std::max(deepest, depth);
        if (calls == 1) {
            paltest::PumpFor(50ms);  // a modal loop: the byte is still there meanwhile
        } else {
            ReadOne();
        }
        --depth;
    });
    Write("n", 1);
    ASSERT_TRUE(paltest::PumpUntil([&] { return calls == 2; }, 20s));
    EXPECT_EQ(deepest, 1);
}

TEST_F(FdWatchTest, NothingIsReportedInsideAWaitForASentMessagesAnswer) {
    constexpr pal::UINT kWriteThenAsk = pal::WM_USER + 10;
    constexpr pal::UINT kAsked = pal::WM_USER + 11;
    int calls = 0;
    FdWatch watch(ours(), FdWatch::kReadable, [&](std::uint32_t) {
        ++calls;
        ReadOne();
    });
    // The main thread's window, which the worker asks while the main thread waits for it.
    paltest::RecorderTarget here("PalFdWatchHere");
    int callsWhenAsked = -1;
    here.Answer(kAsked, [&](const paltest::RecordedMessage&) {
        callsWhenAsked = calls;
        return pal::LRESULT{0};
    });
    paltest::LoopThread worker;
    const int writer = fds_[1];
    const pal::HWND hereWnd = here.hwnd();
    worker.target().Answer(kWriteThenAsk, [writer, hereWnd](const paltest::RecordedMessage&) {
        // The byte is readable before the main thread wakes for this send, so the wait sees both.
        [[maybe_unused]] const ssize_t n = ::write(writer, "w", 1);
        pal::SendMessage(hereWnd, kAsked, 0, 0);
        return pal::LRESULT{1};
    });
    EXPECT_EQ(pal::SendMessage(worker.hwnd(), kWriteThenAsk, 0, 0), 1);
    EXPECT_EQ(callsWhenAsked, 0);
    EXPECT_EQ(calls, 0);
    // Once the wait is over, the loop hears of the byte.
    ASSERT_TRUE(paltest::PumpUntil([&] { return calls == 1; }, 20s));
}

}  // namespace
