// The server's failure handlers report a failure through the exit code.

#include <gtest/gtest.h>

#include <csignal>
#include <exception>

#include "wexserver/failure_handlers.h"

namespace {

// Calls itself until the stack is gone (the flag, which never changes, keeps the compiler from
// ending or looping the recursion).
volatile bool g_deeper = true;
[[gnu::noinline]] int Deeper(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return (g_deeper ? Deeper(depth + 1) : 0) + frame[0];
}

TEST(FailureHandlers, EndWithAFailureCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            wexsvr::InstallFailureHandlers();
            std::terminate();
        },
        testing::ExitedWithCode(wexsvr::EXIT_TERMINATED), "unhandled failure");
    EXPECT_EXIT(
        {
            wexsvr::InstallFailureHandlers();
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(128 + SIGSEGV), "fatal signal");
    EXPECT_EXIT(
        {
            wexsvr::InstallFailureHandlers();
            std::raise(SIGINT);
        },
        testing::ExitedWithCode(128 + SIGINT), "fatal signal");
    // A thread that ran out of stack too: the handler has a stack of its own.
    EXPECT_EXIT(
        {
            wexsvr::InstallFailureHandlers();
            Deeper(0);
        },
        testing::ExitedWithCode(128 + SIGSEGV), "fatal signal");
}

}  // namespace
