// Messages inside one process: sending, posting, handles, window lookup, registered messages
// and sends between threads.

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "pal/error.h"
#include "pal/message.h"
#include "pal/sync.h"
#include "paltest/recorder.h"
#include "test_app.h"

#include <unistd.h>

namespace {

using namespace pal;
using paltest::LoopThread;
using paltest::PumpFor;
using paltest::PumpUntil;
using paltest::RecorderTarget;

std::vector<UINT> MessageNumbers(const RecorderTarget& r) {
    std::vector<UINT> out;
    for (const auto& m : r.Messages())
        out.push_back(m.msg);
    return out;
}

TEST(LocalMessages, SendRunsAtOnceAndPostsWaitForTheLoop) {
    RecorderTarget r;
    ASSERT_NE(r.hwnd(), 0u);
    r.Answer(WM_USER + 1,
             [](const paltest::RecordedMessage& m) { return static_cast<LRESULT>(m.wParam * 2); });

    EXPECT_TRUE(PostMessage(r.hwnd(), WM_USER + 2, 1, 2));
    EXPECT_TRUE(PostMessage(r.hwnd(), WM_USER + 3, 3, -4));
    EXPECT_EQ(SendMessage(r.hwnd(), WM_USER + 1, 21, 0), 42);
    // The send ran on this thread at once, as a call, before either posted message.
    ASSERT_EQ(MessageNumbers(r), (std::vector<UINT>{WM_USER + 1}));
    EXPECT_FALSE(r.Messages()[0].in_send);
    EXPECT_EQ(r.Messages()[0].thread, GetCurrentThreadId());

    ASSERT_TRUE(r.WaitFor(WM_USER + 3));
    EXPECT_EQ(MessageNumbers(r), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    const auto posted = r.MessagesOf(WM_USER + 3);
    EXPECT_EQ(posted[0].wParam, 3u);
    EXPECT_EQ(posted[0].lParam, -4);

    // WM_COPYDATA on the owner thread passes the caller's record itself.
    char text[] = "abc";
    COPYDATASTRUCT cds{7, 3, text};
    r.Answer(WM_COPYDATA, 99);
    EXPECT_EQ(SendMessage(r.hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 99);
    const auto copies = r.MessagesOf(WM_COPYDATA);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].dwData, 7u);
    EXPECT_EQ(copies[0].bytes, "abc");
}

// A window procedure that throws answers 0, whether the message was sent on the window's own
// thread, sent as a notice or posted, and the thread's messages after it are delivered as before.
TEST(LocalMessages, AWindowProcedureThatThrowsAnswersZeroAndTheMessagesGoOn) {
    RecorderTarget r;
    r.Answer(WM_USER + 5,
             [](const paltest::RecordedMessage&) -> LRESULT { throw std::runtime_error("bad record"); });
    EXPECT_EQ(SendMessage(r.hwnd(), WM_USER + 5, 0, 0), 0);
    EXPECT_TRUE(SendNotifyMessage(r.hwnd(), WM_USER + 5, 0, 0));
    EXPECT_TRUE(PostMessage(r.hwnd(), WM_USER + 5, 0, 0));
    EXPECT_TRUE(PostMessage(r.hwnd(), WM_USER + 6, 0, 0));
    ASSERT_TRUE(r.WaitFor(WM_USER + 6, 1, std::chrono::milliseconds(60000)));
    EXPECT_EQ(r.Count(WM_USER + 5), 3u);
    r.Answer(WM_USER + 5, 7);
    EXPECT_EQ(SendMessage(r.hwnd(), WM_USER + 5, 0, 0), 7);
}

TEST(LocalMessages, FailuresReturnZeroWithTheLastError) {
    RecorderTarget r;
    const HWND missing = r.hwnd() + 100000;
    struct Case {
        const char* what;
        std::function<LRESULT()> call;
        DWORD error;
    };
    COPYDATASTRUCT cds{1, 0, nullptr};
    const Case cases[] = {
        {"send to no window", [&] { return SendMessage(missing, WM_USER, 0, 0); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"post to no window", [&] { return LRESULT{PostMessage(missing, WM_USER, 0, 0)}; },
         ERROR_INVALID_WINDOW_HANDLE},
        {"notify no window", [&] { return LRESULT{SendNotifyMessage(missing, WM_USER, 0, 0)}; },
         ERROR_INVALID_WINDOW_HANDLE},
        {"send with a time-out to no window",
         [&] { return SendMessageTimeout(missing, WM_USER, 0, 0, SMTO_NORMAL, 50, nullptr); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"post WM_COPYDATA",
         [&] { return LRESULT{PostMessage(r.hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds))}; },
         ERROR_MESSAGE_SYNC_ONLY},
        {"send WM_COPYDATA without a record", [&] { return SendMessage(r.hwnd(), WM_COPYDATA, 0, 0); },
         ERROR_INVALID_PARAMETER},
        {"register no name", [] { return LRESULT{RegisterWindowMessage(nullptr)}; }, ERROR_INVALID_PARAMETER},
        {"register an empty name", [] { return LRESULT{RegisterWindowMessage("")}; },
         ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_FALSE(IsWindow(missing));
    EXPECT_FALSE(IsWindow(0));
    EXPECT_TRUE(r.Messages().empty());
}

// A run of posted messages, all queued before the first is delivered: a handler that runs a
// nested loop (as a dialog does) gets the rest of the run inside it, in order, without a new
// post to wake the loop; a window destroyed during the run gets nothing more, the others all
// of theirs.
TEST(LocalMessages, APostedRunGoesOnInNestedLoopsAndPastADestroyedWindow) {
    constexpr WPARAM kRun = 300;
    constexpr WPARAM kDestroyAt = 40;
    constexpr WPARAM kNestAt = 100;
    RecorderTarget a;
    auto b = std::make_unique<RecorderTarget>();
    const HWND hb = b->hwnd();
    std::vector<WPARAM> b_got;
    QEventLoop* inner = nullptr;
    std::size_t a_count_after_nested = 0;
    a.Answer(WM_USER + 1, [&](const paltest::RecordedMessage& m) {
        if (m.wParam == kDestroyAt) {
            for (const auto& r : b->MessagesOf(WM_USER + 1))
                b_got.push_back(r.wParam);
            b.reset();
        }
        if (m.wParam == kRun - 2 && inner != nullptr) inner->quit();
        if (m.wParam == kNestAt) {
            QEventLoop nested;
            QTimer::singleShot(std::chrono::seconds(30), &nested, &QEventLoop::quit);
            inner = &nested;
            nested.exec();
            inner = nullptr;
            a_count_after_nested = a.Count(WM_USER + 1);
        }
        return LRESULT{0};
    });
    for (WPARAM i = 0; i < kRun; ++i)
        ASSERT_TRUE(PostMessage(i % 2 == 0 ? a.hwnd() : hb, WM_USER + 1, i, 0)) << i;

    ASSERT_TRUE(a.WaitFor(WM_USER + 1, kRun / 2));
    EXPECT_EQ(a_count_after_nested, kRun / 2);  // the rest of the run came inside the nested loop
    std::vector<WPARAM> a_got;
    for (const auto& m : a.MessagesOf(WM_USER + 1))
        a_got.push_back(m.wParam);
    std::vector<WPARAM> a_want, b_want;
    for (WPARAM i = 0; i < kRun; i += 2)
        a_want.push_back(i);
    for (WPARAM i = 1; i < kDestroyAt; i += 2)
        b_want.push_back(i);
    EXPECT_EQ(a_got, a_want);
    EXPECT_EQ(b_got, b_want);
    EXPECT_FALSE(IsWindow(hb));
    EXPECT_FALSE(PostMessage(hb, WM_USER + 1, 0, 0));
}

// A message that a handler posts to a window of its own thread is the next one delivered, as
// the next GetMessage would take it, ahead of the loop's other events (here a queued call the
// handler made first); a window that keeps posting to itself still lets those events run.
TEST(LocalMessages, AMessageAHandlerPostsComesNextYetAReposterDoesNotHoldTheLoop) {
    RecorderTarget r;
    QObject context;
    std::vector<std::string> order;
    r.Answer(WM_USER + 1, [&](const paltest::RecordedMessage&) {
        order.push_back("handler");
        QMetaObject::invokeMethod(
            &context, [&] { order.push_back("queued call"); }, Qt::QueuedConnection);
        EXPECT_TRUE(PostMessage(r.hwnd(), WM_USER + 2, 0, 0));
        return LRESULT{0};
    });
    r.Answer(WM_USER + 2, [&](const paltest::RecordedMessage&) {
        order.push_back("posted");
        return LRESULT{0};
    });
    ASSERT_TRUE(PostMessage(r.hwnd(), WM_USER + 1, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return order.size() >= 3; }, std::chrono::seconds(10)));
    EXPECT_EQ(order, (std::vector<std::string>{"handler", "posted", "queued call"}));

    // A window that posts to itself on every message: a queued call and a timer made meanwhile
    // still run while it goes on, and the run it posts stays whole and in order.
    std::atomic<bool> stop{false};
    WPARAM next = 0;
    bool in_order = true;
    r.Answer(WM_USER + 3, [&](const paltest::RecordedMessage& m) {
        in_order = in_order && m.wParam == next;
        next = m.wParam + 1;
        if (!stop) PostMessage(r.hwnd(), WM_USER + 3, m.wParam + 1, 0);
        return LRESULT{0};
    });
    ASSERT_TRUE(PostMessage(r.hwnd(), WM_USER + 3, 0, 0));
    bool queued_ran = false, timer_ran = false;
    QMetaObject::invokeMethod(
        &context, [&] { queued_ran = true; }, Qt::QueuedConnection);
    QTimer::singleShot(std::chrono::milliseconds(1), &context, [&] { timer_ran = true; });
    ASSERT_TRUE(PumpUntil([&] { return queued_ran && timer_ran; }, std::chrono::seconds(30)));
    const WPARAM reached = next;
    stop = true;
    EXPECT_TRUE(PumpUntil([&] { return next > reached; }, std::chrono::seconds(10)));
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(in_order);
    EXPECT_EQ(r.Count(WM_USER + 3), static_cast<std::size_t>(next));
}

TEST(LocalMessages, DestroyedHandlesAreDeadAndNeverHandedOutAgain) {
    auto first = std::make_unique<RecorderTarget>();
    const HWND old = first->hwnd();
    EXPECT_EQ(TargetFromHandle(old), first.get());
    EXPECT_EQ(first->CreateHandle("Again"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // A message posted before the window went away is dropped, not delivered to a successor.
    ASSERT_TRUE(PostMessage(old, WM_USER + 1, 0, 0));
    first->DestroyHandle();
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(TargetFromHandle(old), nullptr);
    EXPECT_EQ(SendMessage(old, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    std::set<HWND> seen{old};
    std::vector<std::unique_ptr<RecorderTarget>> later;
    for (int i = 0; i < 200; ++i) {
        later.push_back(std::make_unique<RecorderTarget>());
        EXPECT_TRUE(seen.insert(later.back()->hwnd()).second) << "handle handed out twice";
        if (i % 2 == 0) later.back()->DestroyHandle();
    }
    // Posting a marker after the stale message proves the stale one was dropped.
    ASSERT_TRUE(PostMessage(later.back()->hwnd(), WM_USER + 2, 0, 0));
    ASSERT_TRUE(later.back()->WaitFor(WM_USER + 2));
    for (const auto& t : later)
        EXPECT_EQ(t->Count(WM_USER + 1), 0u);
}

TEST(LocalMessages, FindWindowMatchesClassAndTitleWithoutCase) {
    const std::string long_title(250, 'x');
    RecorderTarget a("PalA", "Main Window");
    RecorderTarget b("PalA", "Other");
    RecorderTarget c("PalB", "Main Window");
    RecorderTarget child("PalA", "Child Title");
    ASSERT_TRUE(child.SetHandleParent(a.hwnd()));
    RecorderTarget longer("PalL", long_title);

    struct Case {
        const char* cls;
        const char* title;
        HWND expected;
    };
    const std::string cut = long_title.substr(0, 191);
    const Case cases[] = {
        {"pala", "MAIN WINDOW", a.hwnd()},
        {nullptr, "other", b.hwnd()},
        {"PalB", nullptr, c.hwnd()},
        {nullptr, "Main Window", c.hwnd()},  // the newest of two
        {"PalA", "Main", 0},                 // no prefix matches
        {"PalC", nullptr, 0},
        {nullptr, "Child Title", 0},  // windows with a parent are not found
        {nullptr, long_title.c_str(), longer.hwnd()},
        {nullptr, cut.c_str(), 0},  // the kept part of a long title alone does not match
    };
    for (const auto& k : cases) {
        EXPECT_EQ(FindWindow(k.cls, k.title), k.expected)
            << (k.cls ? k.cls : "(any)") << " / " << (k.title ? std::string(k.title).substr(0, 20) : "(any)");
    }

    ASSERT_TRUE(b.SetHandleTitle("Renamed"));
    EXPECT_EQ(FindWindow(nullptr, "Other"), 0u);
    EXPECT_EQ(FindWindow(nullptr, "renamed"), b.hwnd());
    EXPECT_EQ(b.HandleTitle(), "Renamed");
    EXPECT_EQ(b.HandleClassName(), "PalA");
    c.DestroyHandle();
    EXPECT_EQ(FindWindow(nullptr, "Main Window"), a.hwnd());

    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(a.hwnd(), &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, static_cast<DWORD>(::getpid()));
}

// A window's text may change with every record it shows: the change must not wait for the
// machine-wide directory lock, which every process's window lookups take. A thread stands in
// for another process holding that lock.
TEST(LocalMessages, ATitleChangesWhileTheDirectoryIsHeldElsewhere) {
    RecorderTarget window("PalA", "Before");
    ASSERT_NE(window.hwnd(), 0u);

    std::atomic<bool> holding{false};
    std::promise<bool> taken;
    std::promise<void> done;
    std::thread holder([&, finished = done.get_future()] {
        pal::NamedMutex lock;
        if (!lock.Open("pal.windows.lock") || lock.Wait(pal::INFINITE) != WAIT_OBJECT_0) {
            taken.set_value(false);
            return;
        }
        holding = true;
        taken.set_value(true);
        finished.wait_for(std::chrono::seconds(10));
        holding = false;
        lock.Release();
    });
    if (!taken.get_future().get()) {
        holder.join();
        FAIL() << "the directory lock could not be taken";
    }
    EXPECT_TRUE(window.SetHandleTitle("After"));
    const bool changed_while_held = holding.load();
    done.set_value();
    holder.join();
    EXPECT_TRUE(changed_while_held);
    EXPECT_EQ(window.HandleTitle(), "After");
    EXPECT_EQ(FindWindow("PalA", "after"), window.hwnd());
    EXPECT_EQ(FindWindow("PalA", "Before"), 0u);
}

TEST(LocalMessages, ParentChainFollowsTheDirectory) {
    RecorderTarget top("PalA", "Top");
    RecorderTarget middle("PalA");
    RecorderTarget leaf("PalA");
    RecorderTarget other("PalA", "Other");
    ASSERT_TRUE(middle.SetHandleParent(top.hwnd()));
    ASSERT_TRUE(leaf.SetHandleParent(middle.hwnd()));

    EXPECT_EQ(GetParentHandle(leaf.hwnd()), middle.hwnd());
    EXPECT_EQ(GetParentHandle(middle.hwnd()), top.hwnd());
    EXPECT_EQ(GetParentHandle(top.hwnd()), 0u);
    EXPECT_EQ(GetParentHandle(0), 0u);

    struct Case {
        HWND parent;
        HWND hwnd;
        bool expected;
    };
    const Case cases[] = {
        {top.hwnd(), leaf.hwnd(), true},     // two levels up
        {middle.hwnd(), leaf.hwnd(), true},  // direct parent
        {leaf.hwnd(), top.hwnd(), false},    // the other way round
        {leaf.hwnd(), leaf.hwnd(), false},   // a window is not its own child
        {other.hwnd(), leaf.hwnd(), false}, {0, leaf.hwnd(), false}, {top.hwnd(), 0, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(IsChildHandle(k.parent, k.hwnd), k.expected) << k.parent << " / " << k.hwnd;

    // Moved under another window: the chain follows.
    ASSERT_TRUE(middle.SetHandleParent(other.hwnd()));
    EXPECT_TRUE(IsChildHandle(other.hwnd(), leaf.hwnd()));
    EXPECT_FALSE(IsChildHandle(top.hwnd(), leaf.hwnd()));

    // Parents set in a cycle end the walk instead of holding it.
    ASSERT_TRUE(other.SetHandleParent(leaf.hwnd()));
    EXPECT_FALSE(IsChildHandle(top.hwnd(), leaf.hwnd()));
    EXPECT_TRUE(IsChildHandle(leaf.hwnd(), other.hwnd()));
    ASSERT_TRUE(other.SetHandleParent(0));

    // A destroyed window has no parent, and the chain through it ends there.
    const HWND gone = middle.hwnd();
    middle.DestroyHandle();
    EXPECT_EQ(GetParentHandle(gone), 0u);
    EXPECT_EQ(GetParentHandle(leaf.hwnd()), gone);
    EXPECT_FALSE(IsChildHandle(other.hwnd(), leaf.hwnd()));
}

TEST(LocalMessages, MainWindowIsSetUntilItIsDestroyed) {
    EXPECT_EQ(GetMainWindow(), 0u);
    RecorderTarget first("PalA");
    RecorderTarget second("PalA");
    SetMainWindow(first.hwnd());
    EXPECT_EQ(GetMainWindow(), first.hwnd());
    // Other threads see the same main window.
    HWND seen = 0;
    std::thread([&] { seen = GetMainWindow(); }).join();
    EXPECT_EQ(seen, first.hwnd());

    // Destroying another window leaves it; destroying the main window clears it.
    SetMainWindow(second.hwnd());
    first.DestroyHandle();
    EXPECT_EQ(GetMainWindow(), second.hwnd());
    second.DestroyHandle();
    EXPECT_EQ(GetMainWindow(), 0u);
}

TEST(LocalMessages, RegisteredMessagesShareOneNumberPerName) {
    const UINT one = RegisterWindowMessage("PAL_TEST_ONE");
    const UINT two = RegisterWindowMessage("PAL_TEST_TWO");
    EXPECT_GE(one, kFirstRegisteredMessage);
    EXPECT_GE(two, kFirstRegisteredMessage);
    EXPECT_NE(one, two);
    EXPECT_EQ(RegisterWindowMessage("pal_test_one"), one);
    EXPECT_EQ(RegisterWindowMessage("PAL_TEST_TWO"), two);
    // Another thread gets the same numbers.
    UINT from_thread = 0;
    std::thread([&] { from_thread = RegisterWindowMessage("Pal_Test_Two"); }).join();
    EXPECT_EQ(from_thread, two);
}

TEST(ThreadMessages, SendFromAnotherThreadWaitsForTheOwnerThread) {
    LoopThread worker;
    worker.target().Answer(
        WM_USER + 1, [](const paltest::RecordedMessage& m) { return static_cast<LRESULT>(m.wParam * 2); });
    worker.target().Answer(WM_COPYDATA, [](const paltest::RecordedMessage& m) {
        return static_cast<LRESULT>(m.dwData + m.bytes.size());
    });

    EXPECT_EQ(SendMessage(worker.hwnd(), WM_USER + 1, 21, 0), 42);
    char text[] = "hello";
    COPYDATASTRUCT cds{1000, 5, text};
    EXPECT_EQ(SendMessage(worker.hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 1005);

    const auto got = worker.target().Messages();
    ASSERT_EQ(got.size(), 2u);
    for (const auto& m : got) {
        EXPECT_EQ(m.thread, worker.tid());
        EXPECT_TRUE(m.in_send);
    }
    EXPECT_EQ(got[1].bytes, "hello");
    EXPECT_EQ(GetWindowThreadProcessId(worker.hwnd(), nullptr), worker.tid());
    EXPECT_EQ(worker.Stop(7), 7);
}

TEST(ThreadMessages, ThreadsSendingToEachOtherWhileWaitingDoNotDeadlock) {
    RecorderTarget mine;
    mine.Answer(WM_USER + 5, 7);
    LoopThread worker;
    const HWND mine_hwnd = mine.hwnd();
    // The worker's handler sends back to this thread, which is blocked in SendMessage.
    worker.target().Answer(WM_USER + 6, [mine_hwnd](const paltest::RecordedMessage&) {
        return SendMessage(mine_hwnd, WM_USER + 5, 0, 0) + 1;
    });
    EXPECT_EQ(SendMessage(worker.hwnd(), WM_USER + 6, 0, 0), 8);
    const auto back = mine.MessagesOf(WM_USER + 5);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0].in_send);
    EXPECT_EQ(back[0].thread, GetCurrentThreadId());
}

TEST(ThreadMessages, ThreadWithoutQtLoopPostsAndSends) {
    RecorderTarget mine;
    mine.Answer(WM_USER + 7, 70);
    std::atomic<LRESULT> sent{0};
    std::atomic<bool> finished{false};
    std::thread plain([&] {
        PostMessage(mine.hwnd(), WM_USER + 8, 1, 0);
        sent = SendMessage(mine.hwnd(), WM_USER + 7, 0, 0);
        finished = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
    plain.join();
    EXPECT_EQ(sent.load(), 70);
    EXPECT_TRUE(mine.WaitFor(WM_USER + 8));
}

TEST(ThreadMessages, TimeOutsAndNotifiesDoNotWaitForABusyOwner) {
    LoopThread worker;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    worker.target().Answer(WM_USER + 9, [released](const paltest::RecordedMessage&) {
        released.wait();
        return LRESULT{1};
    });
    worker.target().Answer(WM_USER + 1, 5);

    EXPECT_TRUE(PostMessage(worker.hwnd(), WM_USER + 9, 0, 0));  // the owner is now busy
    ASSERT_TRUE(PumpUntil([&] { return worker.target().Count(WM_USER + 9) == 1; }));

    const auto start = std::chrono::steady_clock::now();
    DWORD_PTR result = 123;
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeout(worker.hwnd(), WM_USER + 10, 0, 0, SMTO_NORMAL, 50, &result), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(result, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(SendNotifyMessage(worker.hwnd(), WM_USER + 11, 0, 0));

    release.set_value();
    // Sent messages run in order: the abandoned one was withdrawn, the notify arrives.
    EXPECT_EQ(SendMessageTimeout(worker.hwnd(), WM_USER + 1, 0, 0, SMTO_NORMAL, 5000, &result), 1);
    EXPECT_EQ(result, 5u);
    EXPECT_EQ(worker.target().Count(WM_USER + 10), 0u);
    EXPECT_EQ(worker.target().Count(WM_USER + 11), 1u);
}

TEST(ThreadMessages, SenderFailsWhenTheWindowGoesBeforeHandlingIt) {
    LoopThread worker;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    RecorderTarget* target = &worker.target();
    // The handler waits, then destroys its own window; the send queued meanwhile must fail.
    target->Answer(WM_USER + 9, [released, target](const paltest::RecordedMessage&) {
        released.wait();
        target->DestroyHandle();
        return LRESULT{1};
    });
    const HWND hwnd = worker.hwnd();
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 9, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return target->Count(WM_USER + 9) == 1; }));

    std::atomic<LRESULT> result{-1};
    std::atomic<DWORD> error{0};
    std::atomic<bool> finished{false};
    std::thread sender([&] {
        result = SendMessage(hwnd, WM_USER + 12, 0, 0);
        error = GetLastError();
        finished = true;
    });
    release.set_value();
    EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(error.load(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(target->Count(WM_USER + 12), 0u);
}

}  // namespace
