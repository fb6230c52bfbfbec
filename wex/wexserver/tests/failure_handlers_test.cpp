// The server's failure handlers report a failure through the exit code.

#include <gtest/gtest.h>

#include <csignal>
#include <exception>

#include "qbtest.h"
#include "wexserver/failure_handlers.h"

namespace {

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
            qbtest::OverflowTheStack();
        },
        testing::ExitedWithCode(128 + SIGSEGV), "fatal signal");
}

}  // namespace
