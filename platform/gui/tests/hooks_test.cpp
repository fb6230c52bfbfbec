// Thread hooks: the chain of keyboard and mouse procedures in front of the windows.

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "pal/hooks.h"
#include "pal/message.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"

namespace {

// One call of a hook procedure. The key procedures leave hwnd at 0; the mouse procedure leaves
// lParam at 0, because there it is a pointer to a structure that it reads during the call.
struct Seen {
    std::string who;
    pal::WPARAM wParam;
    pal::LPARAM lParam;
    pal::HWND hwnd;
};
// Shared by the tests and never emptied by the procedures, so it is cleared before each input
// whose calls are counted.
std::vector<Seen> g_seen;
pal::HHOOK g_first = nullptr;   // installed first: the end of the chain
pal::HHOOK g_second = nullptr;  // installed second: runs first
// While this is not 0, SecondKey returns it and ends the chain there.
pal::LRESULT g_second_answer = 0;

// Records the call, then passes it on with its own handle, which tells CallNextHookEx where in the
// chain to go on from. The global must therefore hold the handle before a key arrives.
pal::LRESULT FirstKey(int code, pal::WPARAM w, pal::LPARAM l) {
    g_seen.push_back({"first", w, l, 0});
    return pal::CallNextHookEx(g_first, code, w, l);
}
pal::LRESULT SecondKey(int code, pal::WPARAM w, pal::LPARAM l) {
    g_seen.push_back({"second", w, l, 0});
    if (g_second_answer != 0) return g_second_answer;
    return pal::CallNextHookEx(g_second, code, w, l);
}
pal::LRESULT MouseProc(int code, pal::WPARAM w, pal::LPARAM l) {
    // For a mouse hook, lParam is the address of a MOUSEHOOKSTRUCT, which names the window under
    // the event.
    const auto* m = reinterpret_cast<const pal::MOUSEHOOKSTRUCT*>(l);
    g_seen.push_back({"mouse", w, 0, m->hwnd});
    if (w == pal::WM_LBUTTONDOWN) {
        // The cursor is set from inside the hook and the press is then swallowed, so the wait
        // cursor on the child can only come from here.
        pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_WAIT));
        return 1;
    }
    return pal::CallNextHookEx(g_first, code, w, l);
}

class KeyCounter : public pal::CWnd {
public:
    int downs = 0, ups = 0, clicks = 0;
    // Counts what gets past the hooks, then leaves the message to CWnd so that its normal handling
    // still runs.
    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM w, pal::LPARAM l) override {
        if (msg == pal::WM_KEYDOWN) ++downs;
        if (msg == pal::WM_KEYUP) ++ups;
        if (msg == pal::WM_LBUTTONDOWN) ++clicks;
        return CWnd::WindowProc(msg, w, l);
    }
};

}  // namespace

// Three keys take the chain through its states: A passes both hooks, B is swallowed by the newer
// one, and C is sent once that one is removed.
TEST(Hooks, KeyboardChainRunsNewestFirstAndANonZeroAnswerSwallows) {
    paltest::GuiApp();
    paltest::HostWindow host;
    KeyCounter child;
    ASSERT_TRUE(
        child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 50, 50}, &host, 1));
    child.SetFocus();
    // Focus may arrive only after events have run, and a key sent before that could miss the
    // child.
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &child; }));

    // One hook names the current thread and the other passes 0; both must see this thread's keys.
    g_first = pal::SetWindowsHookEx(pal::WH_KEYBOARD, &FirstKey, nullptr, pal::GetCurrentThreadId());
    g_second = pal::SetWindowsHookEx(pal::WH_KEYBOARD, &SecondKey, nullptr, 0);
    ASSERT_NE(g_first, nullptr);
    ASSERT_NE(g_second, nullptr);

    g_seen.clear();
    QTest::keyClick(&child, Qt::Key_A);
    // Each hook sees the key once (not again as it goes up to the parents), down then up.
    ASSERT_EQ(g_seen.size(), 4u);
    // The four entries are second, first for the press and second, first for the release, so index
    // 0 is a press and index 2 a release.
    EXPECT_EQ(g_seen[0].who, "second");
    EXPECT_EQ(g_seen[1].who, "first");
    EXPECT_EQ(g_seen[0].wParam, static_cast<pal::WPARAM>('A'));
    // Bit 31 of a key's lParam is clear on a press and set on a release.
    EXPECT_EQ(g_seen[0].lParam & (1L << 31), 0);
    EXPECT_NE(static_cast<unsigned long>(g_seen[2].lParam) & (1ul << 31), 0u);
    EXPECT_EQ(child.downs, 1);
    EXPECT_EQ(child.ups, 1);

    g_second_answer = 1;
    g_seen.clear();
    QTest::keyClick(&child, Qt::Key_B);
    // The two entries are the press and the release, both from SecondKey. The child's counts stay
    // at 1 from the key before.
    ASSERT_EQ(g_seen.size(), 2u);  // the first hook is never asked
    EXPECT_EQ(child.downs, 1);
    EXPECT_EQ(child.ups, 1);

    EXPECT_TRUE(pal::UnhookWindowsHookEx(g_second));
    EXPECT_FALSE(pal::UnhookWindowsHookEx(g_second));
    g_seen.clear();
    QTest::keyClick(&child, Qt::Key_C);
    // Again two entries, now both from FirstKey. g_second_answer is still 1 but has no effect,
    // since SecondKey is no longer called.
    EXPECT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(child.downs, 2);
    EXPECT_TRUE(pal::UnhookWindowsHookEx(g_first));
    // Passing on from a removed hook answers 0, which means not swallowed.
    EXPECT_EQ(pal::CallNextHookEx(g_first, 0, 0, 0), 0);
    g_second_answer = 0;
}

TEST(Hooks, MouseHookSeesTheTargetWindowAndItsCursorShowsThere) {
    paltest::GuiApp();
    paltest::HostWindow host;
    KeyCounter child;
    ASSERT_TRUE(
        child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{10, 10, 60, 60}, &host, 1));
    EXPECT_EQ(pal::SetWindowsHookEx(pal::WH_MOUSE, &MouseProc, nullptr, 12345), nullptr);  // another thread
    // An unknown kind of hook is refused with a null handle.
    EXPECT_EQ(pal::SetWindowsHookEx(99, &MouseProc, nullptr, 0), nullptr);
    g_first = pal::SetWindowsHookEx(pal::WH_MOUSE, &MouseProc, nullptr, 0);
    ASSERT_NE(g_first, nullptr);

    g_seen.clear();
    paltest::Click(child, pal::POINT{5, 5});
    ASSERT_FALSE(g_seen.empty());
    bool saw_down = false;
    // The click may leave several entries, such as the release, so the press is searched for
    // rather than expected at a fixed index.
    for (const Seen& s : g_seen) {
        if (s.wParam == pal::WM_LBUTTONDOWN) {
            saw_down = true;
            EXPECT_EQ(s.hwnd, child.m_hWnd);
        }
    }
    EXPECT_TRUE(saw_down);
    EXPECT_EQ(child.clicks, 0);  // swallowed
    EXPECT_EQ(child.cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(pal::UnhookWindowsHookEx(g_first));

    // The same click without the hook reaches the child, which shows that the hook alone held back
    // the first one.
    paltest::Click(child, pal::POINT{5, 5});
    EXPECT_EQ(child.clicks, 1);
}

namespace {

// A window of the host that a hook destroys while a key or a click for it passes the chain (a
// key that closes its screen), and what the hooks installed before it see after.
std::unique_ptr<KeyCounter> g_doomed;
pal::HHOOK g_destroyer = nullptr;
std::vector<std::string> g_after;

// Frees the receiver while its event is still on the way, then passes the event on regardless, so
// stopping is left to the chain. A further call finds the pointer empty and reset() does nothing.
pal::LRESULT DestroyingProc(int code, pal::WPARAM w, pal::LPARAM l) {
    g_doomed.reset();
    return pal::CallNextHookEx(g_destroyer, code, w, l);
}
pal::LRESULT OlderProc(int code, pal::WPARAM w, pal::LPARAM l) {
    g_after.push_back("older hook");
    return pal::CallNextHookEx(g_first, code, w, l);
}

}  // namespace

TEST(Hooks, AHookThatDestroysTheReceiverEndsTheEventThere) {
    paltest::GuiApp();
    paltest::HostWindow host;
    struct Case {
        int kind;
        const char* what;
    };
    for (const Case& c : {Case{pal::WH_KEYBOARD, "a key"}, Case{pal::WH_MOUSE, "a click"}}) {
        SCOPED_TRACE(c.what);
        // Each round needs a new window, as the hook destroys the previous one.
        g_doomed = std::make_unique<KeyCounter>();
        ASSERT_TRUE(g_doomed->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 50, 50},
                                     &host, 1));
        g_doomed->setObjectName("doomed");
        g_doomed->SetFocus();
        ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == g_doomed.get(); }));
        // The order of installation matters: the newest hook runs first, so OlderProc has to go in
        // before DestroyingProc to come after it in the chain.
        g_first = pal::SetWindowsHookEx(c.kind, &OlderProc, nullptr, 0);
        g_destroyer = pal::SetWindowsHookEx(c.kind, &DestroyingProc, nullptr, 0);
        g_after.clear();
        // Only the press is sent. A full click would go on to send the release to a window that
        // the press has already freed.
        if (c.kind == pal::WH_KEYBOARD)
            QTest::keyPress(g_doomed.get(), Qt::Key_Escape);
        else
            QTest::mousePress(g_doomed.get(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(g_doomed, nullptr);
        // The older hook is not asked, and the freed window gets nothing (no crash).
        EXPECT_TRUE(g_after.empty()) << g_after.front();
        // The hooks belong to the thread and not to the window, so both are still installed after
        // it is gone.
        EXPECT_TRUE(pal::UnhookWindowsHookEx(g_destroyer));
        EXPECT_TRUE(pal::UnhookWindowsHookEx(g_first));
    }

    // Without a window to destroy, the chain and the filter go on as before.
    KeyCounter child;
    ASSERT_TRUE(
        child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 50, 50}, &host, 1));
    child.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &child; }));
    g_first = pal::SetWindowsHookEx(pal::WH_KEYBOARD, &OlderProc, nullptr, 0);
    g_after.clear();
    QTest::keyClick(&child, Qt::Key_A);
    // One entry for the press and one for the release: the destroyed windows have left nothing
    // behind that stops later events.
    EXPECT_EQ(g_after, (std::vector<std::string>{"older hook", "older hook"}));
    EXPECT_EQ(child.downs, 1);
    EXPECT_TRUE(pal::UnhookWindowsHookEx(g_first));
}
