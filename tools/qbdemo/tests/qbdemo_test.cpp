// qbdemo runs from the build's installation and shows the reply and the publications; it
// refuses what it cannot use and leaves nothing behind when it is stopped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A private folder for one test, removed at its end.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "qbdemo-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// qbdemo as a child in a process group of its own, with its temporary folders under `tmp` and
// its output (both streams) in `tmp`/out.txt.
class Demo {
public:
    Demo(const fs::path& tmp, const std::vector<std::string>& args) : out_(tmp / "out.txt") {
        std::vector<std::string> env{"TMPDIR=" + tmp.string()};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
        std::vector<std::string> argv{QBDEMO_PATH};
        argv.insert(argv.end(), args.begin(), args.end());

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // Whatever the test runner ignores or blocks, the demo starts with the defaults, as from
        // a terminal.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none, stops;
        sigemptyset(&none);
        sigemptyset(&stops);
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&stops, sig);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &stops);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr,
                                 POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::vector<char*> a, e;
        for (auto& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : env)
            e.push_back(s.data());
        e.push_back(nullptr);
        if (posix_spawn(&pid_, a[0], &files, &attr, a.data(), e.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
    }
    ~Demo() {
        if (pid_ > 0 && !ended_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t Pid() const { return pid_; }
    std::string Out() const {
        std::ifstream in(out_);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Polls for the child's end; false when it is still running at the limit.
    bool Ended(std::chrono::milliseconds limit) {
        for (const auto end = Clock::now() + limit; !ended_;) {
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                ended_ = true;
            } else if (Clock::now() >= end) {
                return false;
            } else {
                std::this_thread::sleep_for(20ms);
            }
        }
        return true;
    }
    // Waits for `text` in the output; false at the limit or when the demo ended first.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit) {
        for (const auto end = Clock::now() + limit; Clock::now() < end;) {
            if (Out().find(text) != std::string::npos) return true;
            if (Ended(0ms)) return Out().find(text) != std::string::npos;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    int Status() const { return status_; }

private:
    fs::path out_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

std::vector<fs::path> WorldFolders(const fs::path& tmp) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(tmp))
        if (entry.path().filename().string().rfind("qblocal-", 0) == 0) found.push_back(entry.path());
    return found;
}

// The number after `label` in `text`, or 0.
pid_t PidAfter(const std::string& text, const std::string& label) {
    const auto p = text.find(label);
    return p == std::string::npos ? 0 : static_cast<pid_t>(std::atol(text.c_str() + p + label.size()));
}

// Gone, or only a zombie waiting to be reaped by someone else.
bool ProcessGone(pid_t pid, std::chrono::milliseconds limit) {
    for (const auto end = Clock::now() + limit;; std::this_thread::sleep_for(20ms)) {
        if (kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z') return true;
        if (Clock::now() >= end) return false;
    }
}

TEST(QbDemo, ShowsAReplyAndPublicationsAndEndsCleanly) {
    TempDir tmp;
    ASSERT_FALSE(tmp.Path().empty());
    Demo demo(tmp.Path(), {"--count", "3"});
    ASSERT_GT(demo.Pid(), 0);
    ASSERT_TRUE(demo.Ended(100s)) << demo.Out();
    const std::string text = demo.Out();
    ASSERT_TRUE(WIFEXITED(demo.Status())) << text;
    EXPECT_EQ(WEXITSTATUS(demo.Status()), 0) << text;
    EXPECT_NE(text.find("reply demo.quote"), std::string::npos) << text;
    EXPECT_NE(text.find("quote part 1"), std::string::npos) << text;
    EXPECT_NE(text.find("publication demo.tick #1: \"tick 1\""), std::string::npos) << text;
    EXPECT_NE(text.find("done"), std::string::npos) << text;
    EXPECT_TRUE(WorldFolders(tmp.Path()).empty());
}

// A command line it cannot use is refused before anything starts, with the reason; a bad
// fixture line is named with its file and line number.
TEST(QbDemo, RefusesBadCountsAndNamesABadFixtureLine) {
    TempDir tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const fs::path fixtures = tmp.Path() / "fixtures";
    fs::create_directories(fixtures / "rq");
    fs::create_directories(fixtures / "pb");
    std::ofstream(fixtures / "rq" / "demo.quote") << "# fine so far\ndata a\nsend b\n";
    std::ofstream(fixtures / "pb" / "demo.tick") << "data tick 1\n";
    const std::string bad = (fixtures / "rq" / "demo.quote").string();
    const std::string missing = (tmp.Path() / "none").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--count", "three"}, "--count: 'three' is not a whole number"},
        {{"--count", "3x"}, "--count: '3x'"},
        {{"--count", "-1"}, "--count: '-1'"},
        {{"--count", ""}, "--count: ''"},
        {{"--seconds", "99999999999"}, "--seconds: '99999999999'"},
        {{"--count"}, "--count needs a value"},
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"--fixtures", missing}, "no fixture folder " + missing},
        {{"--fixtures", fixtures.string()}, "bad fixture: " + bad + ": line 3: bad line 'send'"},
    };
    for (const Case& c : cases) {
        Demo demo(tmp.Path(), c.args);
        ASSERT_GT(demo.Pid(), 0);
        ASSERT_TRUE(demo.Ended(30s)) << c.message;
        const std::string text = demo.Out();
        ASSERT_TRUE(WIFEXITED(demo.Status())) << text;
        EXPECT_EQ(WEXITSTATUS(demo.Status()), 2) << text;
        EXPECT_NE(text.find("qbdemo: " + c.message), std::string::npos)
            << "wanted: " << c.message << "\ngot: " << text;
        EXPECT_EQ(text.find("host:"), std::string::npos) << text;
        EXPECT_TRUE(WorldFolders(tmp.Path()).empty());
    }
}

// Stops a running demo with `sig` (to its whole process group, as Ctrl-C does, or to the demo
// alone) and checks that it ends in order: the server and hostsim end and its temporary folder
// is removed. Each signal is a test of its own, within the test time limit of a loaded machine.
void ExpectAStopEndsItInOrder(int sig, bool group) {
    TempDir tmp;
    ASSERT_FALSE(tmp.Path().empty());
    Demo demo(tmp.Path(), {"--seconds", "600"});
    ASSERT_GT(demo.Pid(), 0);
    ASSERT_TRUE(demo.WaitFor("subscribe demo.tick", 70s)) << demo.Out();
    ASSERT_EQ(WorldFolders(tmp.Path()).size(), 1u);
    const std::string before = demo.Out();
    const pid_t hostsim = PidAfter(before, "hostsim (pid ");
    const pid_t server = PidAfter(before, "QBWexServer pid ");
    ASSERT_GT(hostsim, 0) << before;
    ASSERT_GT(server, 0) << before;

    ASSERT_EQ(kill(group ? -demo.Pid() : demo.Pid(), sig), 0);
    ASSERT_TRUE(demo.Ended(40s)) << demo.Out();
    const std::string text = demo.Out();
    ASSERT_TRUE(WIFEXITED(demo.Status())) << text;
    EXPECT_EQ(WEXITSTATUS(demo.Status()), 128 + sig) << text;
    EXPECT_NE(text.find("stopping on signal " + std::to_string(sig)), std::string::npos) << text;
    EXPECT_NE(text.find("server ended"), std::string::npos) << text;
    EXPECT_NE(text.find("hostsim ended"), std::string::npos) << text;
    EXPECT_TRUE(WorldFolders(tmp.Path()).empty()) << text;
    EXPECT_TRUE(ProcessGone(hostsim, 5s));
    EXPECT_TRUE(ProcessGone(server, 5s));
}

TEST(QbDemo, SigtermEndsItInOrderAndRemovesItsFolder) {
    ExpectAStopEndsItInOrder(SIGTERM, false);
}

TEST(QbDemo, CtrlCEndsItInOrderAndRemovesItsFolder) {
    ExpectAStopEndsItInOrder(SIGINT, true);
}

}  // namespace
