// Window timers, thread timers, the message loop, modal loops and WM_QUIT.

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "pal/error.h"
#include "pal/message.h"
#include "pal/tsan.h"
#include "paltest/recorder.h"
#include "test_app.h"

namespace {

using namespace pal;
using paltest::LoopThread;
using paltest::PumpUntil;
using paltest::RecorderTarget;

// What timer procedures saw: calls per (window, id), the message and the thread.
struct ProcLog {
    std::mutex mutex;
    std::map<std::pair<HWND, UINT_PTR>, int> calls;
    bool all_wm_timer = true;
    DWORD thread = 0;

    int Count(HWND hwnd, UINT_PTR id) {
        std::lock_guard lock(mutex);
        auto it = calls.find({hwnd, id});
        return it == calls.end() ? 0 : it->second;
    }
};
ProcLog g_log;

void RecordingProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD /*tick*/) {
    std::lock_guard lock(g_log.mutex);
    ++g_log.calls[{hwnd, id}];
    g_log.all_wm_timer = g_log.all_wm_timer && msg == WM_TIMER;
    g_log.thread = GetCurrentThreadId();
}

std::size_t TimerCount(const RecorderTarget& r, UINT_PTR id) {
    std::size_t n = 0;
    for (const auto& m : r.MessagesOf(WM_TIMER))
        n += m.wParam == id ? 1 : 0;
    return n;
}

TEST(Timers, WindowTimerSendsWmTimerUntilKilled) {
    RecorderTarget r;
    const HWND hwnd = r.hwnd();
    // The third tick of timer 7 kills it; timer 8 then shows that time went on without 7.
    r.Answer(WM_TIMER, [hwnd, &r](const paltest::RecordedMessage& m) {
        if (m.wParam == 7 && TimerCount(r, 7) == 3) {
            EXPECT_TRUE(KillTimer(hwnd, 7));
            EXPECT_EQ(SetTimer(hwnd, 8, 20), 8u);
        }
        return LRESULT{0};
    });
    EXPECT_EQ(SetTimer(hwnd, 7, 10), 7u);
    ASSERT_TRUE(PumpUntil([&] { return TimerCount(r, 8) >= 3; }));
    EXPECT_EQ(TimerCount(r, 7), 3u);
    for (const auto& m : r.MessagesOf(WM_TIMER))
        EXPECT_EQ(m.lParam, 0);
    EXPECT_FALSE(KillTimer(hwnd, 7));
    EXPECT_EQ(GetLastError(), ERROR_TIMER_NOT_FOUND);
    EXPECT_TRUE(KillTimer(hwnd, 8));

    // Setting an id again restarts it with the new interval.
    ASSERT_TRUE(SetTimer(hwnd, 9, 100000));
    ASSERT_TRUE(SetTimer(hwnd, 9, 10));
    EXPECT_TRUE(PumpUntil([&] { return TimerCount(r, 9) >= 2; }));

    // With a procedure, the procedure is called instead of the window.
    const std::size_t before = r.Count(WM_TIMER);
    ASSERT_TRUE(KillTimer(hwnd, 9));
    ASSERT_EQ(SetTimer(hwnd, 10, 10, RecordingProc), 10u);
    EXPECT_TRUE(PumpUntil([&] { return g_log.Count(hwnd, 10) >= 2; }));
    EXPECT_EQ(r.Count(WM_TIMER), before);
    EXPECT_TRUE(g_log.all_wm_timer);

    // Destroying the window stops its timers.
    r.DestroyHandle();
    EXPECT_FALSE(KillTimer(hwnd, 10));
    EXPECT_EQ(SetTimer(hwnd, 11, 10), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(Timers, TimerOfAnotherThreadsWindowRunsOnThatThread) {
    LoopThread worker;
    ASSERT_EQ(SetTimer(worker.hwnd(), 3, 10), 3u);
    ASSERT_TRUE(PumpUntil([&] { return worker.target().Count(WM_TIMER) >= 2; }));
    EXPECT_TRUE(KillTimer(worker.hwnd(), 3));
    for (const auto& m : worker.target().MessagesOf(WM_TIMER))
        EXPECT_EQ(m.thread, worker.tid());
}

TEST(Timers, ThreadTimersCallTheirProcedureWithoutAWindow) {
    const UINT_PTR a = SetTimer(0, 0, 10, RecordingProc);
    const UINT_PTR b = SetTimer(0, 0, 10, RecordingProc);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    ASSERT_TRUE(PumpUntil([&] { return g_log.Count(0, a) >= 2 && g_log.Count(0, b) >= 2; }));
    EXPECT_TRUE(g_log.all_wm_timer);
    EXPECT_EQ(g_log.thread, GetCurrentThreadId());

    EXPECT_EQ(SetTimer(0, a, 15, RecordingProc), a);  // restarts, keeps its id
    EXPECT_TRUE(KillTimer(0, a));
    EXPECT_TRUE(KillTimer(0, b));
    EXPECT_FALSE(KillTimer(0, a));
    const int a_calls = g_log.Count(0, a);
    const int b_calls = g_log.Count(0, b);
    const UINT_PTR c = SetTimer(0, 0, 10, RecordingProc);
    ASSERT_NE(c, 0u);
    ASSERT_TRUE(PumpUntil([&] { return g_log.Count(0, c) >= 3; }));
    EXPECT_EQ(g_log.Count(0, a), a_calls);
    EXPECT_EQ(g_log.Count(0, b), b_calls);
    EXPECT_TRUE(KillTimer(0, c));

    EXPECT_EQ(SetTimer(0, 0, 10, nullptr), 0u);
}

TEST(Loops, EndModalLoopReturnsItsResult) {
    RecorderTarget r;
    const HWND hwnd = r.hwnd();
    bool in_loop = false;
    r.Answer(WM_USER + 1, [&](const paltest::RecordedMessage&) {
        in_loop = IsInModalLoop(hwnd);
        EXPECT_TRUE(EndModalLoop(hwnd, 17));
        return LRESULT{0};
    });
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 1, 0, 0));
    EXPECT_EQ(RunModalLoop(hwnd), 17);
    EXPECT_TRUE(in_loop);
    EXPECT_FALSE(IsInModalLoop(hwnd));
    EXPECT_FALSE(EndModalLoop(hwnd, 1));

    // Ended from another thread.
    std::thread ender;
    r.Answer(WM_USER + 2, [&](const paltest::RecordedMessage&) {
        ender = std::thread([hwnd] { EndModalLoop(hwnd, 23); });
        return LRESULT{0};
    });
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 2, 0, 0));
    EXPECT_EQ(RunModalLoop(hwnd), 23);
    ender.join();

    // Nested loops of one window: the innermost ends first.
    std::vector<INT_PTR> order;
    r.Answer(WM_USER + 3, [&](const paltest::RecordedMessage&) {
        PostMessage(hwnd, WM_USER + 4, 0, 0);
        order.push_back(RunModalLoop(hwnd));
        EndModalLoop(hwnd, 2);
        return LRESULT{0};
    });
    r.Answer(WM_USER + 4, [&](const paltest::RecordedMessage&) {
        EndModalLoop(hwnd, 1);
        return LRESULT{0};
    });
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 3, 0, 0));
    order.push_back(RunModalLoop(hwnd));
    EXPECT_EQ(order, (std::vector<INT_PTR>{1, 2}));

    // A window that goes away ends its loop.
    r.Answer(WM_USER + 5, [&](const paltest::RecordedMessage&) {
        r.DestroyHandle();
        return LRESULT{0};
    });
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 5, 0, 0));
    EXPECT_EQ(RunModalLoop(hwnd), kModalLoopQuit);
    EXPECT_EQ(RunModalLoop(hwnd), kModalLoopQuit);  // no window: returns at once
}

TEST(Loops, QuitLeavesTheModalLoopAndEndsTheOuterLoop) {
    RecorderTarget r;
    const HWND hwnd = r.hwnd();
    INT_PTR modal = 0;
    r.Answer(WM_USER + 1, [&](const paltest::RecordedMessage&) {
        PostQuitMessage(9);
        modal = RunModalLoop(hwnd);
        return LRESULT{0};
    });
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 1, 0, 0));
    EXPECT_EQ(RunMessageLoop(), 9);
    EXPECT_EQ(modal, kModalLoopQuit);
}

TEST(Loops, PostThreadMessageQuitsLoopsOfOtherThreads) {
    LoopThread worker;
    EXPECT_EQ(worker.Stop(5), 5);

    // A QThread running its own event loop, not ours.
    QThread thread;
    thread.start();
    QObject in_thread;
    in_thread.moveToThread(&thread);
    // The thread's id comes back through a promise: a blocking queued call would leave Qt
    // reading this thread's stack after the call, out of the thread sanitizer's sight.
    std::promise<DWORD> started;
    QMetaObject::invokeMethod(
        &in_thread,
        [&started, handOff = pal::TsanHandOff()] {
            const pal::TsanHandOff::Receipt receipt;
            InSendMessage();  // the thread's queue now exists
            started.set_value(GetCurrentThreadId());
        },
        Qt::QueuedConnection);
    const DWORD tid = started.get_future().get();
    EXPECT_TRUE(PostThreadMessage(tid, WM_QUIT, 3, 0));
    EXPECT_TRUE(thread.wait(5000));

    // The application's loop on the main thread.
    EXPECT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_QUIT, 4, 0));
    EXPECT_EQ(QCoreApplication::exec(), 4);

    EXPECT_FALSE(PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, WM_QUIT, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

}  // namespace
