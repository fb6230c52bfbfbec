// Messages between processes, against the child program pal_msg_child.

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pal/error.h"
#include "pal/message.h"
#include "pal/process.h"
#include "pal/session.h"
#include "pal/sync.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "test_app.h"

namespace {

using namespace pal;
using paltest::PumpUntil;
using paltest::RecorderTarget;

// A child process that is killed when the test leaves early.
class Child {
public:
    Child(const char* mode, const std::string& title) {
        pid_ = Process::Spawn(qbtest::HelperPath("pal_msg_child"), {mode, title});
    }
    ~Child() {
        if (pid_ != 0 && Process::Wait(pid_, 0) != WAIT_OBJECT_0) {
            Process::Kill(pid_);
            Process::Wait(pid_, 5000);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    DWORD pid() const { return pid_; }
    // Runs this thread's events until the child has ended; its exit code, or -1.
    int WaitForExit() {
        bool ended =
            PumpUntil([&] { return Process::Wait(pid_, 0) == WAIT_OBJECT_0; }, std::chrono::seconds(10));
        return ended ? Process::ExitCode(pid_).value_or(-1) : -1;
    }
    void Kill() {
        Process::Kill(pid_);
        Process::Wait(pid_, 5000);
    }

private:
    DWORD pid_ = 0;
};

std::string UniqueTitle(const char* what) {
    return std::string(what) + "-" + std::to_string(::getpid());
}

// Starts a server child and returns its window once it is in the directory; 0 when the child
// ended first or its window did not come (a loaded machine may take its time).
HWND StartServer(Child& child, const std::string& title) {
    HWND hwnd = 0;
    PumpUntil(
        [&] {
            hwnd = FindWindow("PalChildServer", title.c_str());
            return hwnd != 0 || Process::Wait(child.pid(), 0) == WAIT_OBJECT_0;
        },
        std::chrono::seconds(30));
    return hwnd;
}

// The server child's ping (posted to it, with the window to answer and a number) and its pong
// (posted back with the same number).
struct PingPong {
    UINT ping = RegisterWindowMessage("PAL_TEST_PING");
    UINT pong = RegisterWindowMessage("PAL_TEST_PONG");
};

TEST(RemoteMessages, ChildFindsWindowByTitleSendsCopyDataAndPosts) {
    const std::string title = UniqueTitle("pal-parent");
    RecorderTarget parent("PalParent", title);
    parent.Answer(WM_COPYDATA, 4242);
    // Names only this process registers come first, so a table per process would give the
    // child another number.
    RegisterWindowMessage("PAL_TEST_PARENT_ONLY_A");
    RegisterWindowMessage("PAL_TEST_PARENT_ONLY_B");
    const UINT posted = RegisterWindowMessage("PAL_TEST_CHILD_POSTED");

    Child child("client", title);
    ASSERT_NE(child.pid(), 0u);
    ASSERT_TRUE(parent.WaitFor(posted, 1, std::chrono::seconds(10)));
    EXPECT_EQ(child.WaitForExit(), 0);

    const auto copies = parent.MessagesOf(WM_COPYDATA);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].dwData, 0x1234u);
    EXPECT_EQ(copies[0].bytes, "hello from child");
    EXPECT_TRUE(copies[0].in_send);
    EXPECT_EQ(copies[0].thread, GetCurrentThreadId());
    const auto notes = parent.MessagesOf(posted);
    EXPECT_EQ(notes[0].wParam, 5u);
    EXPECT_EQ(notes[0].lParam, -7);
    EXPECT_FALSE(notes[0].in_send);
}

TEST(RemoteMessages, SendsPostsAndCallsBackAcrossProcesses) {
    const std::string title = UniqueTitle("pal-server");
    RecorderTarget mine("PalParent", UniqueTitle("pal-caller"));
    mine.Answer(WM_USER + 3, 41);
    Child child("server", title);
    const HWND hwnd = StartServer(child, title);
    ASSERT_NE(hwnd, 0u);

    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(hwnd, &pid), 0u);
    EXPECT_EQ(pid, child.pid());
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 1, 40, 2), 42);
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 1, 0, -5), -5);  // numbers keep their sign

    char bytes[] = "12345";
    COPYDATASTRUCT cds{3, 5, bytes};
    EXPECT_EQ(SendMessage(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 3005);
    COPYDATASTRUCT empty{9, 0, nullptr};
    DWORD_PTR result = 0;
    EXPECT_EQ(SendMessageTimeout(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty), SMTO_NORMAL, 5000,
                                 &result),
              1);
    EXPECT_EQ(result, 9000u);

    // The child's handler sends back to us while we wait in SendMessage.
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 2, mine.hwnd(), 0), 42);
    const auto back = mine.MessagesOf(WM_USER + 3);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0].in_send);

    // A posted registered message goes there, and its answer comes back posted.
    // Registered here in the other order than in the child.
    const UINT pong = RegisterWindowMessage("PAL_TEST_PONG");
    const UINT ping = RegisterWindowMessage("PAL_TEST_PING");
    EXPECT_TRUE(PostMessage(hwnd, ping, mine.hwnd(), 10));
    ASSERT_TRUE(mine.WaitFor(pong));
    EXPECT_EQ(mine.MessagesOf(pong)[0].lParam, 11);

    EXPECT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.WaitForExit(), 0);
    // A process that ended normally took its windows with it.
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(FindWindow("PalChildServer", title.c_str()), 0u);
}

// A window of a worker thread has a socket of that thread: another process's sends and posts
// to it run on the worker thread (a send from inside another send too), and the socket goes
// when the thread ends.
TEST(RemoteMessages, AWorkerThreadsWindowIsServedOnItsThreadThroughItsOwnSocket) {
    const std::string title = UniqueTitle("pal-worker");
    paltest::LoopThread worker(title);
    worker.target().Answer(WM_COPYDATA, 4242);
    worker.target().Answer(WM_USER + 3, 41);
    const UINT posted = RegisterWindowMessage("PAL_TEST_CHILD_POSTED");
    const std::string socket_file =
        RuntimeDir() + "/" +
        ScopedName("sock", "pal-msg-" + std::to_string(::getpid()) + "-" + std::to_string(worker.tid()));
    EXPECT_EQ(::access(socket_file.c_str(), F_OK), 0) << socket_file;

    Child client("client", title);
    ASSERT_NE(client.pid(), 0u);
    EXPECT_EQ(client.WaitForExit(), 0);
    ASSERT_TRUE(PumpUntil([&] { return worker.target().Count(posted) == 1; }));
    const auto copies = worker.target().MessagesOf(WM_COPYDATA);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].bytes, "hello from child");
    EXPECT_TRUE(copies[0].in_send);
    EXPECT_EQ(copies[0].thread, worker.tid());
    EXPECT_EQ(worker.target().MessagesOf(posted)[0].thread, worker.tid());

    // The server child, asked from this thread, sends to the worker's window while this thread
    // waits for its answer.
    const std::string server_title = UniqueTitle("pal-server-w");
    Child server("server", server_title);
    const HWND hwnd = StartServer(server, server_title);
    ASSERT_NE(hwnd, 0u);
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 2, worker.hwnd(), 0), 42);
    const auto back = worker.target().MessagesOf(WM_USER + 3);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].thread, worker.tid());
    EXPECT_TRUE(back[0].in_send);
    EXPECT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(server.WaitForExit(), 0);

    EXPECT_EQ(worker.Stop(), 0);
    // The thread's queue ends as the thread ends, a little after its loop.
    EXPECT_TRUE(PumpUntil([&] { return ::access(socket_file.c_str(), F_OK) != 0; })) << socket_file;
}

// A burst of posts to another process and the burst of posts it answers with arrive whole and
// in the order they were posted.
TEST(RemoteMessages, BurstsOfPostsKeepTheirOrderBothWays) {
    constexpr LPARAM kBurst = 3000;
    const std::string title = UniqueTitle("pal-server-b");
    RecorderTarget mine("PalParent", UniqueTitle("pal-burst"));
    Child child("server", title);
    const HWND hwnd = StartServer(child, title);
    ASSERT_NE(hwnd, 0u);
    const auto [ping, pong] = PingPong{};
    for (LPARAM i = 0; i < kBurst; ++i)
        ASSERT_TRUE(PostMessage(hwnd, ping, mine.hwnd(), i)) << i << " error " << GetLastError();
    ASSERT_TRUE(mine.WaitFor(pong, kBurst, std::chrono::seconds(60))) << mine.Count(pong);
    const auto pongs = mine.MessagesOf(pong);
    for (LPARAM i = 0; i < kBurst; ++i)
        ASSERT_EQ(pongs[static_cast<std::size_t>(i)].lParam, i + 1) << i;
    EXPECT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.WaitForExit(), 0);
}

// Runs a nested loop, reachable through `nested` while it runs: true when it was quit, false
// when it ran 20 s.
bool RunNestedLoop(QEventLoop*& nested) {
    QEventLoop loop;
    bool timedOut = false;
    QTimer::singleShot(std::chrono::seconds(20), &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    nested = &loop;
    loop.exec();
    nested = nullptr;
    return !timedOut;
}

// A run of posted messages read off the connection in one go: the handler of the first runs a
// nested loop, which gets the rest of the run at once, in order (the run was read already, so
// no further bytes on the socket would wake the nested loop for it).
TEST(RemoteMessages, ARunReadInOneGoGoesOnInANestedLoop) {
    constexpr LPARAM kRun = 20;
    const std::string title = UniqueTitle("pal-server-n");
    RecorderTarget mine("PalParent", UniqueTitle("pal-nested"));
    Child child("server", title);
    const HWND hwnd = StartServer(child, title);
    ASSERT_NE(hwnd, 0u);
    const auto [ping, pong] = PingPong{};
    std::vector<LPARAM> inNested;
    bool nestedEndedByTheRun = false;
    QEventLoop* nested = nullptr;
    mine.Answer(pong, [&](const paltest::RecordedMessage& m) {
        if (nested != nullptr) {
            inNested.push_back(m.lParam);
            if (m.lParam == kRun) nested->quit();
        } else if (m.lParam == 1) {
            nestedEndedByTheRun = RunNestedLoop(nested);
        }
        return LRESULT{0};
    });
    for (LPARAM i = 0; i < kRun; ++i)
        ASSERT_TRUE(PostMessage(hwnd, ping, mine.hwnd(), i)) << i;
    // This thread reads nothing meanwhile: the pongs wait on its socket together.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(mine.WaitFor(pong, kRun, std::chrono::seconds(30))) << mine.Count(pong);
    EXPECT_TRUE(nestedEndedByTheRun);
    std::vector<LPARAM> want;
    for (LPARAM i = 2; i <= kRun; ++i)
        want.push_back(i);
    EXPECT_EQ(inNested, want);
    EXPECT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.WaitForExit(), 0);
}

// The eventfds of this process that hold a count now.
std::set<int> SignalledEventFds() {
    std::set<int> fds;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code link_ec;
        if (std::filesystem::read_symlink(entry.path(), link_ec).string() != "anon_inode:[eventfd]") continue;
        const std::string name = entry.path().filename().string();
        std::ifstream info("/proc/self/fdinfo/" + name);
        for (std::string line; std::getline(info, line);) {
            if (line.rfind("eventfd-count:", 0) != 0) continue;
            if (std::stoull(line.substr(14), nullptr, 16) != 0) fds.insert(std::stoi(name));
        }
    }
    return fds;
}

// What the handler of another process's message posts to its own thread comes next in the same
// round, without waking the thread for it; posted before the handler runs a nested loop, it
// reaches that loop at once.
TEST(RemoteMessages, WhatAHandlerPostsToItsOwnThreadComesInTheRoundOrInItsNestedLoop) {
    const std::string title = UniqueTitle("pal-server-s");
    RecorderTarget mine("PalParent", UniqueTitle("pal-self"));
    Child child("server", title);
    const HWND hwnd = StartServer(child, title);
    ASSERT_NE(hwnd, 0u);
    const auto [ping, pong] = PingPong{};
    const UINT self = WM_USER + 40;
    std::set<int> wokenByThePost;
    bool nestedEndedByThePost = false;
    QEventLoop* nested = nullptr;
    mine.Answer(pong, [&](const paltest::RecordedMessage& m) {
        if (m.lParam == 1) {  // the answer to the first ping
            const std::set<int> before = SignalledEventFds();
            EXPECT_TRUE(PostMessage(mine.hwnd(), self, 0, 0));
            for (int fd : SignalledEventFds())
                if (!before.contains(fd)) wokenByThePost.insert(fd);
        } else {
            EXPECT_TRUE(PostMessage(mine.hwnd(), self, 0, 1));
            nestedEndedByThePost = RunNestedLoop(nested);
        }
        return LRESULT{0};
    });
    mine.Answer(self, [&](const paltest::RecordedMessage& m) {
        if (m.lParam == 1 && nested != nullptr) nested->quit();
        return LRESULT{0};
    });

    // One message from the other process starts the round: nothing else is queued.
    ASSERT_TRUE(PostMessage(hwnd, ping, mine.hwnd(), 0));
    ASSERT_TRUE(mine.WaitFor(self, 1, std::chrono::seconds(30)));
    // The loop's waits pass through the thread's own set on GLib alone; elsewhere the post signals.
    const char* noGlib = std::getenv("QT_NO_GLIB");
    if ((noGlib == nullptr || std::string(noGlib) == "0" || *noGlib == '\0') &&
        ::dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        EXPECT_TRUE(wokenByThePost.empty()) << "eventfd " << *wokenByThePost.begin();
    }
    const auto first = mine.Messages();
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[first.size() - 2].msg, pong);
    EXPECT_EQ(first.back().msg, self);

    ASSERT_TRUE(PostMessage(hwnd, ping, mine.hwnd(), 1));
    ASSERT_TRUE(mine.WaitFor(self, 2, std::chrono::seconds(30)));
    EXPECT_TRUE(PumpUntil([&] { return nested == nullptr; }, std::chrono::seconds(30)));
    EXPECT_TRUE(nestedEndedByThePost);
    EXPECT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(RemoteMessages, ParentChainsCrossProcesses) {
    const std::string title = UniqueTitle("pal-family");
    Child child("server", title);
    const HWND server = StartServer(child, title);
    ASSERT_NE(server, 0u);
    RecorderTarget top("PalTop");

    // A window of the child under our window, and one under the child's own window.
    const HWND under_ours = static_cast<HWND>(SendMessage(server, WM_USER + 6, top.hwnd(), 0));
    const HWND under_server = static_cast<HWND>(SendMessage(server, WM_USER + 6, 0, 0));
    ASSERT_NE(under_ours, 0u);
    ASSERT_NE(under_server, 0u);
    // Our window under the child's window.
    RecorderTarget leaf("PalLeaf");
    ASSERT_TRUE(leaf.SetHandleParent(under_server));

    EXPECT_EQ(GetParentHandle(under_ours), top.hwnd());
    EXPECT_EQ(GetParentHandle(under_server), server);
    EXPECT_TRUE(IsChildHandle(top.hwnd(), under_ours));
    EXPECT_TRUE(IsChildHandle(server, leaf.hwnd()));
    EXPECT_FALSE(IsChildHandle(server, under_ours));

    // The child's windows go with its process: the chain ends at our leaf's parent.
    EXPECT_TRUE(PostMessage(server, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.WaitForExit(), 0);
    EXPECT_EQ(GetParentHandle(under_ours), 0u);
    EXPECT_FALSE(IsChildHandle(server, leaf.hwnd()));
}

// Another process changes its window's title as fast as it can while this one reads it and looks
// the window up by title: every read is one of the titles whole, and the last title finds it.
TEST(RemoteMessages, AWindowWhoseTitleChangesIsReadWholeAndFoundByItsNewTitle) {
    const std::string title = UniqueTitle("pal-retitle");
    Child child("server", title);
    const HWND hwnd = StartServer(child, title);
    ASSERT_NE(hwnd, 0u);
    const std::string a = title + "-" + std::string(120, 'a');
    const std::string b = title + "-" + std::string(120, 'b');
    const std::string c = title + "-ccc";
    const std::string done = title + "-done";
    const std::set<std::string> expected{title, a, b, c, done};

    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 7, 2000000, 0));
    int unexpected = 0;
    std::string last;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (last != done && std::chrono::steady_clock::now() < limit) {
        last = GetWindowTitle(hwnd);
        if (expected.count(last) == 0 && ++unexpected <= 3) ADD_FAILURE() << "a torn title: " << last;
        for (const auto* t : {&a, &c}) {
            const HWND found = FindWindow(nullptr, t->c_str());
            if (found != 0 && found != hwnd) ADD_FAILURE() << "another window found by " << t->substr(0, 30);
        }
    }
    EXPECT_EQ(unexpected, 0);
    ASSERT_EQ(last, done);
    EXPECT_EQ(FindWindow(nullptr, done.c_str()), hwnd);
    EXPECT_EQ(FindWindow("PalChildServer", title.c_str()), 0u);
    EXPECT_EQ(FindWindow(nullptr, c.c_str()), 0u);
    EXPECT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(RemoteMessages, HungAndDeadPeersDoNotBlockTheCaller) {
    const std::string title = UniqueTitle("pal-hung");
    Child child("server", title);
    const HWND hwnd = StartServer(child, title);
    ASSERT_NE(hwnd, 0u);

    // The handler of WM_USER+4 never returns.
    auto start = std::chrono::steady_clock::now();
    DWORD_PTR result = 77;
    EXPECT_EQ(SendMessageTimeout(hwnd, WM_USER + 4, 0, 0, SMTO_ABORTIFHUNG, 100, &result), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(result, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Later messages wait behind the hung one, and time out the same way.
    EXPECT_EQ(SendMessageTimeout(hwnd, WM_USER + 1, 1, 1, SMTO_NORMAL, 50, &result), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);

    child.Kill();
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(FindWindow(nullptr, title.c_str()), 0u);
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), 0u);
    SetLastError(0);
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 1, 1, 1), 0);
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_FALSE(PostMessage(hwnd, WM_USER + 1, 1, 1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A peer this process is connected to is taken for alive without asking the system; a message
// to it right after it ended fails all the same, on the connection.
TEST(RemoteMessages, MessagesToAConnectedPeerThatEndedFail) {
    const std::string title = UniqueTitle("pal-ended");
    Child child("server", title);
    const HWND hwnd = StartServer(child, title);
    ASSERT_NE(hwnd, 0u);
    DWORD_PTR result = 0;
    ASSERT_NE(SendMessageTimeout(hwnd, WM_USER + 1, 2, 3, SMTO_NORMAL, 10000, &result), 0);
    EXPECT_EQ(result, 5u);

    child.Kill();
    EXPECT_FALSE(PostMessage(hwnd, WM_USER + 1, 1, 1));
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeout(hwnd, WM_USER + 1, 1, 1, SMTO_NORMAL, 10000, &result), 0);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_FALSE(IsWindow(hwnd));
}

// A window of a peer that a post has connected to is reachable without asking the system; once
// the peer has ended, a post fails and the window is no longer reachable.
TEST(RemoteMessages, AConnectedPeersWindowIsReachableUntilItsEndIsRead) {
    const std::string title = UniqueTitle("pal-reach");
    Child child("server", title);
    const HWND hwnd = StartServer(child, title);
    ASSERT_NE(hwnd, 0u);
    EXPECT_TRUE(IsWindowReachable(hwnd));  // not connected yet: the system is asked
    EXPECT_TRUE(PostMessage(hwnd, WM_USER + 1, 1, 1));
    EXPECT_TRUE(IsWindowReachable(hwnd));
    EXPECT_FALSE(IsWindowReachable(0));

    child.Kill();
    EXPECT_FALSE(PostMessage(hwnd, WM_USER + 1, 1, 1));
    EXPECT_TRUE(paltest::PumpUntil([&] { return !IsWindowReachable(hwnd); }, std::chrono::seconds(20)));
    EXPECT_FALSE(IsWindow(hwnd));
}

// A stopped process reads nothing: posts to it wait in the sender's backlog instead of holding
// the sender up, up to the length of a message queue; past it a post fails at once. Other peers
// are served meanwhile, and the stopped one gets every accepted post, in order, once it goes on.
TEST(RemoteMessages, AStoppedPeerHoldsUpNoSender) {
    RecorderTarget mine("PalParent", UniqueTitle("pal-poster"));
    const std::string stoppedTitle = UniqueTitle("pal-stopped"), liveTitle = UniqueTitle("pal-live");
    Child stopped("server", stoppedTitle), live("server", liveTitle);
    const HWND stoppedWnd = StartServer(stopped, stoppedTitle), liveWnd = StartServer(live, liveTitle);
    ASSERT_NE(stoppedWnd, 0u);
    ASSERT_NE(liveWnd, 0u);
    const auto [ping, pong] = PingPong{};
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped.pid()), SIGSTOP), 0);

    // Far more than the peer's socket and the backlog hold together.
    int accepted = 0;
    DWORD refusal = 0;
    for (int n = 0; n < 30000 && refusal == 0; ++n) {
        if (PostMessage(stoppedWnd, ping, mine.hwnd(), n))
            ++accepted;
        else
            refusal = GetLastError();
    }
    EXPECT_EQ(refusal, ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_GE(accepted, 10000);
    EXPECT_EQ(SendMessage(liveWnd, WM_USER + 1, 40, 2), 42);

    ASSERT_EQ(::kill(static_cast<pid_t>(stopped.pid()), SIGCONT), 0);
    ASSERT_TRUE(mine.WaitFor(pong, static_cast<std::size_t>(accepted), std::chrono::seconds(60)));
    const auto pongs = mine.MessagesOf(pong);
    ASSERT_EQ(pongs.size(), static_cast<std::size_t>(accepted));
    for (int n = 0; n < accepted; ++n)
        ASSERT_EQ(pongs[static_cast<std::size_t>(n)].lParam, n + 1);
    // The backlog has drained: posting works again.
    EXPECT_TRUE(PostMessage(stoppedWnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(stopped.WaitForExit(), 0);
}

TEST(RemoteMessages, PeerDyingDuringASendFailsTheSender) {
    const std::string title = UniqueTitle("pal-dies");
    Child child("server", title);
    const HWND hwnd = StartServer(child, title);
    ASSERT_NE(hwnd, 0u);
    // The child's handler notifies us and hangs; the notify runs while we wait in SendMessage
    // and kills the child.
    RecorderTarget mine("PalParent", UniqueTitle("pal-killer"));
    mine.Answer(WM_USER + 5, [](const paltest::RecordedMessage& m) {
        Process::Kill(static_cast<DWORD>(m.lParam));
        return LRESULT{0};
    });
    SetLastError(0);
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 4, mine.hwnd(), 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_PIPE_NOT_CONNECTED);
    ASSERT_EQ(mine.Count(WM_USER + 5), 1u);
    EXPECT_TRUE(mine.MessagesOf(WM_USER + 5)[0].in_send);
    EXPECT_EQ(static_cast<DWORD>(mine.MessagesOf(WM_USER + 5)[0].lParam), child.pid());
}

// Connects to this process's message socket as a peer would.
int ConnectToSelf() {
    const std::string path = RuntimeDir() + "/" + ScopedName("sock", "pal-msg-" + std::to_string(::getpid()));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the other side closed the connection.
bool ClosedByPeer(int fd) {
    return PumpUntil([fd] {
        pollfd p{fd, POLLIN, 0};
        char c;
        return ::poll(&p, 1, 0) == 1 && ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    });
}

TEST(RemoteMessages, MalformedInputEndsOnlyThatConnection) {
    const std::string title = UniqueTitle("pal-target");
    RecorderTarget target("PalParent", title);
    target.Answer(WM_COPYDATA, 4242);

    struct Case {
        const char* what;
        std::uint32_t words[16];
    };
    // Header words: magic, kind, seq (2), hwnd, msg, wparam (2), lparam (2), data (2), size, flags,
    // error, pid.
    const Case cases[] = {
        {"wrong magic", {0x12345678, 1, 1, 0, target.hwnd(), WM_USER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"oversized payload",
         {0x4D4C4150, 1, 1, 0, target.hwnd(), WM_COPYDATA, 0, 0, 0, 0, 0, 0, 0xFFFFFFF0u, 1, 0, 0}},
        {"bytes on a plain message",
         {0x4D4C4150, 2, 1, 0, target.hwnd(), WM_USER, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0}},
        {"an answer nobody asked for", {0x4D4C4150, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0}},
    };
    for (const auto& c : cases) {
        const int fd = ConnectToSelf();
        ASSERT_GE(fd, 0) << c.what;
        ASSERT_EQ(::send(fd, c.words, sizeof(c.words), MSG_NOSIGNAL), static_cast<ssize_t>(sizeof(c.words)))
            << c.what;
        EXPECT_TRUE(ClosedByPeer(fd)) << c.what;
        ::close(fd);
    }
    EXPECT_TRUE(target.Messages().empty());

    // The process still serves well-formed peers.
    Child child("client", title);
    EXPECT_EQ(child.WaitForExit(), 0);
    EXPECT_EQ(target.Count(WM_COPYDATA), 1u);
}

}  // namespace
