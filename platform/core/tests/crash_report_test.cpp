// The crash report: a child process that breaks a thread rule, takes a fatal signal or lets an
// exception escape leaves its reason in a report, in the day's log and in the marker that the
// next start takes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "pal/clock.h"
#include "pal/crash_report.h"
#include "pal/thread_check.h"
#include "qbtest.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Crash {
    const char* name;
    std::function<void()> cause;
    int signal;
    const char* reason;  // what the reason starts with
};

TEST(CrashReport, TheReasonReachesTheReportTheLogAndTheMarker) {
    const Crash crashes[] = {
        {"thread_rule",
         [] {
             pal::ThreadOwner owner;
             std::thread other(
                 [&] { PAL_ASSERT_OWNER(owner, "the object is used on the thread that made it"); });
             other.join();
         },
         SIGABRT, "thread rule broken at crash_report_test.cpp("},
        {"signal", [] { std::raise(SIGSEGV); }, SIGSEGV, "fatal signal 11 (Segmentation fault)"},
        // The handler cannot run on the stack that ran out: it has one of its own.
        {"stack_overflow", [] { qbtest::OverflowTheStack(); }, SIGSEGV,
         "fatal signal 11 (Segmentation fault)"},
        {"exception",
         [] {
             std::thread other([] { throw std::runtime_error("the reply was lost"); });
             other.join();
         },
         SIGABRT, "unhandled exception std::runtime_error: the reply was lost"},
    };
    for (const Crash& crash : crashes) {
        SCOPED_TRACE(crash.name);
        const std::string folder = qbtest::MakeTempSubdir(std::string("crash_") + crash.name) + "/log";
        EXPECT_EXIT(
            {
                if (!pal::InstallCrashReport(folder, "QBTest")) std::_Exit(1);
                crash.cause();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(128 + crash.signal), "QBTest ended: ");

        const auto marker = pal::TakeCrashMarker(folder, "QBTest");
        ASSERT_TRUE(marker.has_value());
        EXPECT_EQ(marker->reason.rfind(crash.reason, 0), 0u) << marker->reason;
        EXPECT_EQ(fs::path(marker->report).parent_path(), fs::path(folder));
        EXPECT_EQ(fs::path(marker->report).filename().string().rfind("QBTest_crash_", 0), 0u);
        const std::string report = ReadAll(marker->report);
        EXPECT_NE(report.find("QBTest ended: " + marker->reason), std::string::npos) << report;
        EXPECT_NE(report.find("backtrace:\n"), std::string::npos) << report;
        // The day's log holds one error line that names the reason and the report.
        std::string log;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".log") log += ReadAll(entry.path());
        EXPECT_NE(log.find(",QBTest,ERROR,QBTest ended: " + marker->reason + " (report " +
                           fs::path(marker->report).filename().string() + ")\r\n"),
                  std::string::npos)
            << log;
        // The marker is taken once.
        EXPECT_FALSE(pal::TakeCrashMarker(folder, "QBTest").has_value());
    }
}

TEST(CrashReport, NothingIsLeftWithoutACrash) {
    const std::string folder = qbtest::MakeTempSubdir("crash_none") + "/log";
    EXPECT_EXIT(
        {
            if (!pal::InstallCrashReport(folder, "QBTest")) std::_Exit(1);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_FALSE(pal::TakeCrashMarker(folder, "QBTest").has_value());
    EXPECT_TRUE(fs::is_empty(folder));
}

// The handlers' clock needs no time-zone lock: it gives the local time by the offset noted
// beforehand.
TEST(CrashReport, TheHandlersClockGivesTheLocalTime) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    for (const char* zone : {"UTC0", "ICT-7", "NST+3:30"}) {
        SCOPED_TRACE(zone);
        ::setenv("TZ", zone, 1);
        ::tzset();
        pal::NoteLocalTimeOffset();
        pal::FILETIME mine{}, theirs{};
        ASSERT_TRUE(pal::SystemTimeToFileTime(pal::CrashLocalTime(), mine));
        ASSERT_TRUE(pal::SystemTimeToFileTime(pal::GetLocalTime(), theirs));
        const std::int64_t apart = pal::FileTimeToInt(mine) - pal::FileTimeToInt(theirs);
        EXPECT_LT(std::llabs(apart), 5LL * 10000000) << "100-ns ticks apart: " << apart;
    }
    if (old) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    pal::NoteLocalTimeOffset();
}

// A handler that hangs still ends its process: the watchdog ends it with the exit code given.
TEST(CrashReport, TheWatchdogEndsAHangingHandler) {
    EXPECT_EXIT(
        {
            pal::StartCrashWatchdog(77, 1);
            for (;;)
                ::pause();
        },
        ::testing::ExitedWithCode(77), "");
}

}  // namespace
