#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "pal/debug.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "qbtest.h"
#include "starter_services.h"

namespace fs = std::filesystem;
using namespace qbstarter;

namespace {

std::string MakeLauncherFolder(const std::string& name) {
    const std::string folder = qbtest::MakeTempSubdir(qbtest::PerTest(name));
    fs::create_directories(folder + "/system/log");
    return folder;
}

// The crash reports the launcher's filter left in an installation's log folder.
int CrashReportsIn(const std::string& folder) {
    int reports = 0;
    for (const auto& entry : fs::directory_iterator(folder + "/system/log"))
        reports += entry.path().extension() == ".txt";
    return reports;
}

void SetMtime(const std::string& path, std::time_t when) {
    utimbuf times{when, when};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

TEST(StarterLog, AppendsOnTheSameDayOfTheMonthAndStartsAfreshOtherwise) {
    const std::string folder = MakeLauncherFolder("log");
    const std::string path = folder + "/system/log/starter.log";
    auto& log = CQBStarterLog::Instance();

    // Written on the same day of an earlier month: appended to.
    qbtest::WriteFile(path, "older lines");
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    if (tm.tm_mday <= 28) {
        tm.tm_mon -= 1;
        SetMtime(path, std::mktime(&tm));
        log.InitLog(folder);
        log.Close();
        EXPECT_EQ(qbtest::ReadFile(path).rfind("older lines", 0), 0u);
    }

    // Written yesterday: emptied.
    qbtest::WriteFile(path, "older lines");
    SetMtime(path, now - 24 * 3600);
    log.InitLog(folder);
    WriteStarterLog(1, "Fn", "hello");
    log.Close();
    const std::string text = qbtest::ReadFile(path);
    EXPECT_EQ(text.find("older lines"), std::string::npos);
    EXPECT_EQ(text.rfind("\n\n\n\n[", 0), 0u) << text;
    EXPECT_NE(text.find("] [0] [CQBStarterLog::InitLog] <<duDaduvuv Log Start>>"), std::string::npos);
    EXPECT_NE(text.find("] [1] [Fn] hello"), std::string::npos);
}

TEST(StarterLog, StaysSilentWhenItsFolderIsMissing) {
    const std::string folder = qbtest::MakeTempSubdir(qbtest::PerTest("nolog"));
    auto& log = CQBStarterLog::Instance();
    log.InitLog(folder);
    EXPECT_FALSE(log.IsOpen());
    WriteStarterLog(0, "Fn", "dropped");
    EXPECT_FALSE(fs::exists(folder + "/system"));
}

// A copy of `sleep` under a launcher-like name, so that processes can be found by name.
std::string NamedSleeper(const std::string& name) {
    const std::string dir = qbtest::MakeTempSubdir(qbtest::PerTest("bin_" + name));
    const std::string path = dir + "/" + name;
    fs::copy_file("/bin/sleep", path);
    return path;
}

// Whether a process of that name shows up within a generous limit.
bool AppearsByName(const char* name) {
    for (int i = 0; i < 3000; ++i) {
        if (FindProcessByName(name) == 1) return true;
        usleep(10000);
    }
    return false;
}

TEST(StarterProcesses, FindsAndEndsAProcessByNameWithABoundedWait) {
    EXPECT_EQ(FindProcessByName("QBSTARTER.EXE"), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(KillProcessByName("QBSTARTER.EXE"), 0);  // none: no pause
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

    const std::string sleeper = NamedSleeper("_QBStarter_");
    // One ends when asked; the other ignores the request and is forced.
    const pal::DWORD polite = pal::Process::Spawn(sleeper, {"100"});
    ASSERT_NE(polite, 0u);
    // The child carries its name once it has started the program, which a loaded machine delays.
    ASSERT_TRUE(AppearsByName("_QBSTARTER_.EXE"));
    EXPECT_EQ(FindProcessByName("QBSTARTER.EXE"), 0);  // whole names only
    EXPECT_EQ(KillProcessByName("_QBSTARTER_.EXE"), 0);
    EXPECT_FALSE(pal::Process::IsAlive(polite));

    const pal::DWORD stubborn =
        pal::Process::Spawn("/bin/sh", {"-c", "trap '' TERM; exec '" + sleeper + "' 100"});
    ASSERT_NE(stubborn, 0u);
    ASSERT_TRUE(AppearsByName("_QBSTARTER_"));
    EXPECT_TRUE(EndProcessRemotely(stubborn, 500));
    EXPECT_FALSE(pal::Process::IsAlive(stubborn));
}

TEST(StarterProcesses, LeavesProcessesOfAnotherSessionAlone) {
    const std::string sleeper = NamedSleeper("_QBStarter_");
    pal::SpawnOptions options;
    options.extra_env = {"QB_SESSION=someone-else"};
    const pal::DWORD other = pal::Process::Spawn(sleeper, {"100"}, options);
    ASSERT_NE(other, 0u);
    usleep(50000);
    EXPECT_EQ(FindProcessByName("_QBSTARTER_"), 0);
    EXPECT_TRUE(EndProcessRemotely(other, 2000));
}

// What the child ends with when its fault did not come.
constexpr int kNoFault = 97;

// A real access violation that no optimiser may remove: a store to a page mapped without access.
// The compiler knows nothing of the page (it comes from the kernel), so the store stays, and it is
// no undefined behaviour the sanitizers would end the process for before the fault.
void StoreToPageWithoutAccess() {
    void* page = ::mmap(nullptr, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;
    *static_cast<volatile int*>(page) = 1;
}

// What the child ends with when it was still running after the limit (and was ended).
constexpr int kHung = 98;

// The exit status of a child that installs the crash filter and faults (by `fault`, a store to
// a page without access by default); kNoFault when it lived on, kHung when it did not end.
int CrashInChild(const std::string& folder, bool quiet, void (*fault)() = StoreToPageWithoutAccess) {
    const pid_t pid = fork();
    if (pid == 0) {
        LauncherFolders().launcher = folder;
        CQBStarterLog::Instance().InitLog(folder);
        InstallCrashFilter();
        SetCrashFilterQuiet(quiet);
        fault();
        _exit(kNoFault);
    }
    int status = 0;
    for (int waited = 0; waited < 30000; waited += 20) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return status;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return kHung << 8;
}

// The crash filter ends the process with the fault's signal in its exit status.
void ExpectEndedByTheFilter(int status) {
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    ASSERT_NE(WEXITSTATUS(status), kNoFault) << "the store to a page without access did not fault";
    ASSERT_NE(WEXITSTATUS(status), kHung) << "the crash did not end the process";
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
}

TEST(CrashReport, MarksTheRunAbnormalWritesAReportAndEndsWithAFailure) {
    qbtest::ResetRegistry();
    const std::string folder = MakeLauncherFolder("crash");
    ASSERT_NO_FATAL_FAILURE(ExpectEndedByTheFilter(CrashInChild(folder, false)));
    pal::DWORD flag = 0;
    GetRegDword("OPTIONS", "NORMAL_TERMINATE", 0, &flag);
    EXPECT_EQ(flag, 1u);
    int reports = 0;
    for (const auto& entry : fs::directory_iterator(folder + "/system/log")) {
        if (entry.path().extension() != ".txt") continue;
        ++reports;
        EXPECT_NE(qbtest::ReadFile(entry.path()).find("ExceptionCode: C0000005 (ACCESS_VIOLATION)"),
                  std::string::npos);
    }
    EXPECT_EQ(reports, 1);
    EXPECT_NE(qbtest::ReadFile(folder + "/system/log/starter.log").find("Success: Saved dump file to '"),
              std::string::npos);
}

// A fault in the middle of a log line (here: in the debugger output the line goes to) still ends
// the process with its report; the report's own log line does not wait for the broken one.
TEST(CrashReport, AFaultWhileALogLineIsWrittenStillEndsTheProcess) {
    qbtest::ResetRegistry();
    const std::string folder = MakeLauncherFolder("crash_in_log");
    const auto fault = [] {
        pal::SetDebugOutputSink([](std::string_view line) {
            if (line.find("fault here") != std::string_view::npos) StoreToPageWithoutAccess();
        });
        WriteStarterLog(0, "Fn", "fault here");
    };
    ASSERT_NO_FATAL_FAILURE(ExpectEndedByTheFilter(CrashInChild(folder, false, fault)));
    EXPECT_EQ(CrashReportsIn(folder), 1);
}

// A fault that comes while a thread writes the registry, over and over (so that, nearly always, it
// holds the registry store's lock when the fault comes), still ends the process with its report:
// the handler never waits on a lock its own thread holds.
TEST(CrashReport, AFaultDuringARegistryWriteStillEndsTheProcess) {
    const auto fault = [] {
        std::atomic<int> writes{0};
        std::thread writer([&writes] {
            for (pal::DWORD i = 0;; ++i) {
                SetRegDword("OPTIONS", "COUNTER", i);
                writes.fetch_add(1);
            }
        });
        while (writes.load() < 3)
            usleep(1000);
        pthread_kill(writer.native_handle(), SIGSEGV);
        writer.join();  // the process ends in the handler, on the writer's thread
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        qbtest::ResetRegistry();
        const std::string folder = MakeLauncherFolder("crash_in_registry_" + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(ExpectEndedByTheFilter(CrashInChild(folder, false, fault)));
        EXPECT_EQ(CrashReportsIn(folder), 1);
        // The run is marked abnormal, or the log says why it could not be.
        pal::DWORD flag = 0;
        GetRegDword("OPTIONS", "NORMAL_TERMINATE", 0, &flag);
        const std::string log = qbtest::ReadFile(folder + "/system/log/starter.log");
        EXPECT_TRUE(flag == 1 || log.find("NORMAL_TERMINATE not written") != std::string::npos) << log;
        EXPECT_NE(log.find("Success: Saved dump file to '"), std::string::npos) << log;
    }
}

// A thread that ran out of stack is reported too: the handler has a stack of its own.
TEST(CrashReport, AStackOverflowIsReported) {
    qbtest::ResetRegistry();
    const std::string folder = MakeLauncherFolder("crash_overflow");
    ASSERT_NO_FATAL_FAILURE(
        ExpectEndedByTheFilter(CrashInChild(folder, false, [] { qbtest::OverflowTheStack(); })));
    EXPECT_EQ(CrashReportsIn(folder), 1);
    pal::DWORD flag = 0;
    GetRegDword("OPTIONS", "NORMAL_TERMINATE", 0, &flag);
    EXPECT_EQ(flag, 1u);
}

TEST(CrashReport, QuietModeEndsWithoutAReport) {
    qbtest::ResetRegistry();  // no mark of an earlier run
    const std::string folder = MakeLauncherFolder("quiet");
    ASSERT_NO_FATAL_FAILURE(ExpectEndedByTheFilter(CrashInChild(folder, true)));
    pal::DWORD flag = 0;
    EXPECT_EQ(GetRegDword("OPTIONS", "NORMAL_TERMINATE", 0, &flag), 0);
    for (const auto& entry : fs::directory_iterator(folder + "/system/log"))
        EXPECT_NE(entry.path().extension(), ".txt");
}

TEST(CrashReport, NamesExceptionCodes) {
    EXPECT_EQ(ExceptionCodeName(0xC00000FD), "STACK_OVERFLOW");
    EXPECT_EQ(ExceptionCodeName(ExceptionCodeOfSignal(SIGFPE, FPE_INTDIV)), "INT_DIVIDE_BY_ZERO");
    EXPECT_EQ(ExceptionCodeName(ExceptionCodeOfSignal(SIGABRT, 0)), strsignal(SIGABRT));
}

}  // namespace
