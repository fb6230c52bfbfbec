#include "pal/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "pal/error.h"
#include "pal/sync.h"
#include "qbtest.h"

namespace {

using pal::DWORD;
using pal::Process;

using paltest::ChildGuard;

std::string Child() {
    return qbtest::HelperPath("pal_core_child");
}

TEST(ProcessTest, SpawnWaitAndExitCode) {
    DWORD pid = Process::Spawn(Child(), {"exit", "7"});
    ASSERT_NE(pid, 0u);
    EXPECT_EQ(Process::Wait(pid, 30000), pal::WAIT_OBJECT_0);
    EXPECT_EQ(Process::ExitCode(pid), 7);
    EXPECT_FALSE(Process::IsAlive(pid));
    // Reaped: no zombie is left behind.
    EXPECT_FALSE(Process::Info(pid).has_value());
    EXPECT_EQ(Process::Wait(pid, 0), pal::WAIT_OBJECT_0);

    // IsAlive reaps an ended child nobody waited for.
    DWORD quick = Process::Spawn(Child(), {"exit", "0"});
    ASSERT_NE(quick, 0u);
    while (Process::IsAlive(quick))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Process::ExitCode(quick), 0);
    EXPECT_FALSE(Process::Info(quick).has_value());
}

// A code reads back as the child gave it: negative codes, which travel as their low 8 bits,
// keep their sign, as the update programs' -1 to -3 must.
TEST(ProcessTest, NegativeExitCodesReadAsGiven) {
    for (const int code : {-1, -2, -3, -128, 127}) {
        SCOPED_TRACE(code);
        const DWORD pid = Process::Spawn(Child(), {"exit", std::to_string(code)});
        ASSERT_NE(pid, 0u);
        ASSERT_EQ(Process::Wait(pid, 30000), pal::WAIT_OBJECT_0);
        EXPECT_EQ(Process::ExitCode(pid), code);
    }
}

TEST(ProcessTest, KillEndsARunningChild) {
    DWORD pid = Process::Spawn(Child(), {"sleep", "600000"});
    ChildGuard guard{pid};
    ASSERT_NE(pid, 0u);
    EXPECT_TRUE(Process::IsAlive(pid));
    EXPECT_EQ(Process::Wait(pid, 0), pal::WAIT_TIMEOUT);
    EXPECT_EQ(Process::Wait(pid, 20), pal::WAIT_TIMEOUT);
    EXPECT_EQ(Process::ExitCode(pid), std::nullopt);
    ASSERT_TRUE(Process::Kill(pid));
    EXPECT_EQ(Process::Wait(pid, 30000), pal::WAIT_OBJECT_0);
    EXPECT_EQ(Process::ExitCode(pid), 128 + 9);
    EXPECT_FALSE(Process::IsAlive(pid));
}

// The system call a thread of this process is in (-1 running, or unknown) and its voluntary
// context switches, from /proc.
long ThreadSyscall(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string first;
    in >> first;
    return first.empty() || first == "running" ? -1 : std::stol(first);
}
long VoluntarySwitches(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// A watch's thread sleeps until the process ends or the watch is stopped, waking for nothing in
// between (a client watches its server so for as long as it runs); a stopped watch waits no more.
TEST(ProcessWatchTest, SleepsUntilTheProcessEndsOrTheWatchIsStopped) {
    DWORD pid = Process::Spawn(Child(), {"sleep", "600000"});
    ChildGuard guard{pid};
    ASSERT_NE(pid, 0u);
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "the process ends");
        pal::ProcessWatch watch(pid);
        std::atomic<pid_t> tid{0};
        std::atomic<DWORD> result{pal::WAIT_FAILED};
        std::thread waiter([&] {
            tid = static_cast<pid_t>(::syscall(SYS_gettid));
            result = watch.Wait(pal::INFINITE);
        });
        // Asleep in the wait's poll.
        const auto inPoll = [&] {
            const long call = tid == 0 ? -1 : ThreadSyscall(tid);
#ifdef SYS_poll
            if (call == SYS_poll) return true;
#endif
            return call == SYS_ppoll;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!inPoll() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(inPoll());
        const long before = VoluntarySwitches(tid);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(VoluntarySwitches(tid), before);
        if (stop) {
            watch.Stop();
        } else {
            ASSERT_TRUE(Process::Kill(pid));
        }
        waiter.join();
        EXPECT_EQ(result, stop ? pal::WAIT_TIMEOUT : pal::WAIT_OBJECT_0);
        EXPECT_EQ(watch.Stopped(), stop);
        if (stop) {
            EXPECT_EQ(watch.Wait(pal::INFINITE), pal::WAIT_TIMEOUT);
        }
    }
    EXPECT_EQ(Process::ExitCode(pid), 128 + 9);  // reaped by the watch, as a child of ours
    // A watch of no process fails at once, as Process::Wait does, instead of waiting.
    pal::ProcessWatch none(0);
    EXPECT_EQ(none.Wait(pal::INFINITE), pal::WAIT_FAILED);
}

TEST(ProcessTest, WorkingFolderAndExtraEnvironment) {
    std::string dir = qbtest::MakeTempSubdir("work dir");
    std::string out = qbtest::TempDir() + "/cwd-env.txt";
    pal::SpawnOptions options;
    options.working_dir = dir;
    options.extra_env = {"QB_CHILD_VALUE=hello world", "QB_SESSION=overridden"};
    DWORD pid = Process::Spawn(Child(), {"cwd-env", out, "QB_CHILD_VALUE"}, options);
    ASSERT_NE(pid, 0u);
    ASSERT_EQ(Process::Wait(pid, 30000), pal::WAIT_OBJECT_0);
    EXPECT_EQ(Process::ExitCode(pid), 0);
    EXPECT_EQ(qbtest::ReadFile(out), std::filesystem::canonical(dir).string() + "\nhello world\n");

    // An extra entry replaces the inherited one instead of adding a second.
    pid = Process::Spawn(Child(), {"cwd-env", out, "QB_SESSION"}, options);
    ASSERT_EQ(Process::Wait(pid, 30000), pal::WAIT_OBJECT_0);
    EXPECT_NE(qbtest::ReadFile(out).find("\noverridden\n"), std::string::npos);

    // The program is found on $PATH when it names no folder.
    pid = Process::Spawn("true", {});
    ASSERT_NE(pid, 0u);
    ASSERT_EQ(Process::Wait(pid, 30000), pal::WAIT_OBJECT_0);
    EXPECT_EQ(Process::ExitCode(pid), 0);
}

TEST(ProcessTest, SpawnFailures) {
    EXPECT_EQ(Process::Spawn(qbtest::TempDir() + "/no-such-program", {}), 0u);
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Process::Spawn("no-such-program-anywhere-qb", {}), 0u);
    pal::SpawnOptions detached;
    detached.detached = true;
    EXPECT_EQ(Process::Spawn(qbtest::TempDir() + "/no-such-program", {}, detached), 0u);
    EXPECT_EQ(pal::GetLastError(), pal::ERROR_FILE_NOT_FOUND);
    pal::SpawnOptions bad_dir;
    bad_dir.working_dir = qbtest::TempDir() + "/no-such-dir";
    EXPECT_EQ(Process::Spawn(Child(), {"exit", "0"}, bad_dir), 0u);

    // Pids that would address process groups are refused, not passed to kill() (signal 0,
    // so that a fault here harms nobody).
    EXPECT_FALSE(Process::Kill(0, 0));
    EXPECT_FALSE(Process::Kill(0xFFFFFFFFu, 0));
    EXPECT_EQ(Process::Wait(0, 0), pal::WAIT_FAILED);
    EXPECT_FALSE(Process::IsAlive(0));
}

TEST(ProcessTest, DetachedProcessRunsInItsOwnSessionAndCanBeWaitedFor) {
    // A descriptor of ours that a child would inherit.
    int inheritable[2];
    ASSERT_EQ(::pipe(inheritable), 0);
    pal::SpawnOptions options;
    options.detached = true;
    DWORD pid = Process::Spawn(Child(), {"sleep", "600000"}, options);
    ChildGuard guard{pid};
    const std::string our_pipe =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(inheritable[1]));
    ::close(inheritable[0]);
    ::close(inheritable[1]);
    ASSERT_NE(pid, 0u);
    EXPECT_TRUE(Process::IsAlive(pid));
    EXPECT_NE(::getsid(static_cast<pid_t>(pid)), ::getsid(0));
    // It holds none of our streams: its own are /dev/null, and our pipe did not come along.
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(std::filesystem::read_symlink(fds + "/" + std::to_string(fd)).string(), "/dev/null") << fd;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
        std::error_code link_ec;
        EXPECT_NE(std::filesystem::read_symlink(entry.path(), link_ec).string(), our_pipe) << entry.path();
    }
    EXPECT_FALSE(ec) << ec.message();
    auto info = Process::Info(pid);
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->parent_pid, Process::CurrentId()) << "not our child";
    EXPECT_EQ(Process::Wait(pid, 0), pal::WAIT_TIMEOUT);
    ASSERT_TRUE(Process::Kill(pid));
    EXPECT_EQ(Process::Wait(pid, 30000), pal::WAIT_OBJECT_0);
    EXPECT_FALSE(Process::IsAlive(pid));
    EXPECT_EQ(Process::ExitCode(pid), std::nullopt);
}

TEST(ProcessTest, ListAndInfoDescribeProcesses) {
    DWORD self = Process::CurrentId();
    EXPECT_EQ(self, static_cast<DWORD>(::getpid()));
    std::string program = Process::ProgramPath();
    EXPECT_EQ(program, std::filesystem::read_symlink("/proc/self/exe").string());

    DWORD child = Process::Spawn(Child(), {"sleep", "600000"});
    ChildGuard guard{child};
    ASSERT_NE(child, 0u);
    auto list = Process::List();
    auto find = [&](DWORD pid) {
        return std::find_if(list.begin(), list.end(),
                            [&](const pal::ProcessInfo& p) { return p.pid == pid; });
    };
    auto me = find(self);
    ASSERT_NE(me, list.end());
    EXPECT_EQ(me->exe_path, program);
    EXPECT_EQ(me->name, std::filesystem::path(program).filename().string());
    EXPECT_EQ(me->parent_pid, static_cast<DWORD>(::getppid()));
    auto kid = find(child);
    ASSERT_NE(kid, list.end());
    EXPECT_EQ(kid->parent_pid, self);
    EXPECT_EQ(kid->name, "pal_core_child");
    EXPECT_EQ(kid->exe_path, Child());

    // The init process is listed even where its program file cannot be read.
    ASSERT_NE(find(1), list.end());
    EXPECT_FALSE(find(1)->name.empty());

    Process::Kill(child);
    Process::Wait(child, 30000);
    EXPECT_FALSE(Process::Info(child).has_value());
}

TEST(ProcessTest, SplitCommandLineFollowsWindowsRules) {
    using V = std::vector<std::string>;
    struct Case {
        std::string line;
        V argv;
    };
    const Case cases[] = {
        {R"("C:\a b\x.exe" /id:u /autostart)", {R"(C:\a b\x.exe)", "/id:u", "/autostart"}},
        {"", {}},
        {" \t ", {}},
        {"  prog   a\tb  ", {"prog", "a", "b"}},
        // The program name keeps its backslashes, even before a quote.
        {R"("C:\dir\" x)", {R"(C:\dir\)", "x"}},
        {R"(p "a b c" d e)", {"p", "a b c", "d", "e"}},
        {R"(p "ab\"c" "\\" d)", {"p", R"(ab"c)", R"(\)", "d"}},
        {R"(p a\\\b d"e f"g h)", {"p", R"(a\\\b)", "de fg", "h"}},
        {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
        {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
        {R"(p a"b"" c d)", {"p", R"(ab" c d)"}},
        {R"(p "" x)", {"p", "", "x"}},
        {R"(p "unterminated arg)", {"p", "unterminated arg"}},
        {R"(p trailing\)", {"p", R"(trailing\)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Process::SplitCommandLine(c.line), c.argv) << c.line;
}

}  // namespace

namespace {

// A forked child that holds `path` open (or only mapped) until it is killed.
pid_t HoldInChild(const std::string& path, bool mapOnly) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        void* map = ::mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapOnly) ::close(fd);
        (void)map;
        const char c = 'r';
        (void)!::write(ready[1], &c, 1);
        for (;;)
            ::pause();
    }
    char c = 0;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return pid;
}

TEST(ProcessTest, FindHoldersListsProcessesWithTheFileOpenOrMapped) {
    const std::string dir = qbtest::MakeTempSubdir("holders");
    const std::string held = dir + "/held.bin", mapped = dir + "/mapped.bin", free = dir + "/free.bin";
    for (const auto& p : {held, mapped, free})
        qbtest::WriteFile(p, "contents");
    const pid_t a = HoldInChild(held, false);
    const pid_t b = HoldInChild(mapped, true);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ChildGuard ga{static_cast<DWORD>(a)}, gb{static_cast<DWORD>(b)};
    EXPECT_EQ(Process::FindHolders(held), std::vector<DWORD>{static_cast<DWORD>(a)});
    EXPECT_EQ(Process::FindHolders(mapped), std::vector<DWORD>{static_cast<DWORD>(b)});
    EXPECT_TRUE(Process::FindHolders(free).empty());
    EXPECT_TRUE(Process::FindHolders(dir + "/missing").empty());

    // A search asked to stop ends at once, with what it found so far; one never asked to goes on.
    int asked = 0;
    EXPECT_TRUE(Process::FindHolders(held, false, [&] { return ++asked > 0; }).empty());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Process::FindHolders(held, false, [] { return false; }),
              std::vector<DWORD>{static_cast<DWORD>(a)});

    // The calling process only when asked for.
    const int fd = ::open(free.c_str(), O_RDONLY);
    EXPECT_TRUE(Process::FindHolders(free).empty());
    EXPECT_EQ(Process::FindHolders(free, true), std::vector<DWORD>{Process::CurrentId()});
    ::close(fd);
}

}  // namespace
