// The wait of a thread's Qt loop: on a GLib context that waits on nothing but the thread's own
// set and its wake-up, the loop sleeps in that set; Qt's wake-ups, posted events, timers and
// socket notifiers keep waking it, and a wait for a sent message's answer neither spins on a
// wake-up meant for the loop nor loses it.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "pal/message.h"
#include "pal/tsan.h"
#include "paltest/recorder.h"
#include "test_app.h"

namespace {

using namespace std::chrono_literals;

// Posts the application's thread an event that sets `ran`, handed over as the race checker sees
// it (Qt's queue is not instrumented).
void PostSetting(std::atomic<bool>& ran) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&ran, handOff = pal::TsanHandOff()] {
            const pal::TsanHandOff::Receipt receipt;
            ran = true;
        },
        Qt::QueuedConnection);
}

// Qt runs its loops on GLib here (the dispatcher the set's wait applies to).
bool LoopsRunOnGlib() {
    const char* no_glib = std::getenv("QT_NO_GLIB");
    if (no_glib != nullptr && *no_glib != '\0' && std::string(no_glib) != "0") return false;
    return ::dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

// The system call thread `tid` of this process is blocked in, once it is blocked in one of the
// waits a loop uses; -1 if it is not seen waiting within `timeout`.
long LoopWaitOf(pal::DWORD tid, std::chrono::milliseconds timeout) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(path);
        long number = -1;
        if (in >> number && (number == SYS_poll || number == SYS_ppoll || number == SYS_epoll_wait ||
                             number == SYS_epoll_pwait))
            return number;
        std::this_thread::sleep_for(2ms);
    }
    return -1;
}

double ThreadCpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

TEST(LoopWait, AnIdleLoopSleepsInItsThreadsOwnSet) {
    if (!LoopsRunOnGlib()) GTEST_SKIP() << "Qt's loops do not run on GLib here";
    paltest::LoopThread worker("idle");
    // A message handled: the loop runs and has waited at least once.
    worker.target().Answer(pal::WM_USER + 1, 5);
    ASSERT_EQ(pal::SendMessage(worker.hwnd(), pal::WM_USER + 1, 0, 0), 5);
    for (int round = 0; round < 3; ++round) {
        const long wait = LoopWaitOf(worker.tid(), 30s);
        EXPECT_TRUE(wait == SYS_epoll_wait || wait == SYS_epoll_pwait) << "waits in system call " << wait;
        // Woken by a posted message, it goes back to the same wait.
        ASSERT_TRUE(pal::PostMessage(worker.hwnd(), pal::WM_USER + 2, round, 0));
        ASSERT_TRUE(
            paltest::PumpUntil([&] { return worker.target().Count(pal::WM_USER + 2) == round + 1u; }, 30s));
    }
}

TEST(LoopWait, WakeUpsPostedEventsTimersAndNotifiersStillWakeTheLoop) {
    paltest::RecorderTarget target;  // the thread's queue and its set are in the loop's wait

    // A wake-up from another thread ends a wait for more events.
    {
        std::atomic<bool> woken{false}, gave_up{false}, done{false};
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        std::thread waker([&] {
            std::this_thread::sleep_for(20ms);
            woken = true;
            dispatcher->wakeUp();
            // A lost wake-up would leave the loop asleep: after a long while, wake it regardless.
            const auto until = std::chrono::steady_clock::now() + 30s;
            while (!done && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(5ms);
            while (!done) {
                gave_up = true;
                dispatcher->wakeUp();
                std::this_thread::sleep_for(5ms);
            }
        });
        // Asleep when `woken` is set, the loop wakes on the wake-up alone.
        while (!woken)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        done = true;
        waker.join();
        EXPECT_FALSE(gave_up);
    }

    // An event posted from another thread.
    {
        std::atomic<bool> ran{false};
        std::thread poster([&] { PostSetting(ran); });
        EXPECT_TRUE(paltest::PumpUntil([&] { return ran.load(); }, 30s));
        poster.join();
    }

    // A timer.
    {
        bool fired = false;
        QTimer::singleShot(20ms, [&] { fired = true; });
        EXPECT_TRUE(paltest::PumpUntil([&] { return fired; }, 30s));
    }

    // A socket notifier of its own (the loop then waits on more than the set) and, beside it,
    // a message posted from another thread.
    {
        int fds[2] = {-1, -1};
        ASSERT_EQ(::pipe(fds), 0);
        int reads = 0;
        {
            QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
            QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
                char c = 0;
                if (::read(fds[0], &c, 1) == 1) ++reads;
            });
            std::thread writer([&] {
                std::this_thread::sleep_for(10ms);
                [[maybe_unused]] const ssize_t n = ::write(fds[1], "x", 1);
                pal::PostMessage(target.hwnd(), pal::WM_USER + 3, 0, 0);
            });
            EXPECT_TRUE(
                paltest::PumpUntil([&] { return reads == 1 && target.Count(pal::WM_USER + 3) == 1; }, 30s));
            writer.join();
        }
        ::close(fds[0]);
        ::close(fds[1]);
        // Without it, the loop is woken as before.
        ASSERT_TRUE(pal::PostMessage(target.hwnd(), pal::WM_USER + 4, 0, 0));
        EXPECT_TRUE(paltest::PumpUntil([&] { return target.Count(pal::WM_USER + 4) == 1; }, 30s));
    }
}

TEST(LoopWait, AWaitForAnAnswerNeitherSpinsOnNorLosesTheLoopsWakeUp) {
    paltest::RecorderTarget here;
    paltest::PumpFor(20ms);  // the loop has waited: its wake-up is in the set
    paltest::LoopThread worker("slow");
    worker.target().Answer(pal::WM_USER + 1, [](const paltest::RecordedMessage&) -> pal::LRESULT {
        std::this_thread::sleep_for(300ms);
        return 7;
    });
    std::atomic<bool> ran{false};
    std::thread poster([&] {
        std::this_thread::sleep_for(50ms);  // inside the send's wait, most likely
        PostSetting(ran);
    });
    const double cpu0 = ThreadCpuMs();
    EXPECT_EQ(pal::SendMessage(worker.hwnd(), pal::WM_USER + 1, 0, 0), 7);
    const double cpu = ThreadCpuMs() - cpu0;
    poster.join();
    // Waiting 300 ms costs next to no processor time; spinning on the wake-up would cost it all.
    EXPECT_LT(cpu, 150.0);
    // The event the wait left to the loop is delivered.
    EXPECT_TRUE(paltest::PumpUntil([&] { return ran.load(); }, 30s));
}

}  // namespace
