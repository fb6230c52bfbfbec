// Ending signals reach the program's loop as a call there, never as work in the handler.

#include "pal/end_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <csignal>
#include <vector>

namespace {

TEST(EndSignals, EachEndingSignalCallsTheCloseOnTheLoopThatInstalledIt) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    std::vector<int> seen;
    std::vector<bool> on_loop_thread;
    QThread* const loop_thread = QThread::currentThread();
    ASSERT_TRUE(pal::CloseOnEndSignals([&](int sig) {
        seen.push_back(sig);
        on_loop_thread.push_back(QThread::currentThread() == loop_thread);
    }));
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        // The process goes on: the handler only records the signal.
        ASSERT_EQ(::raise(sig), 0);
        EXPECT_TRUE(seen.empty() || seen.back() != sig);  // nothing runs inside the handler
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((seen.empty() || seen.back() != sig) && std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
    EXPECT_EQ(on_loop_thread, (std::vector<bool>{true, true, true}));

    // A later call replaces the close.
    int later = 0;
    ASSERT_TRUE(pal::CloseOnEndSignals([&](int) { ++later; }));
    ASSERT_EQ(::raise(SIGTERM), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (later == 0 && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
