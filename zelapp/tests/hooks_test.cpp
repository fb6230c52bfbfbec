// Busy frames and the main frame's keypad '+', with real key and mouse events offscreen.

#include <gtest/gtest.h>

#include <QTest>

#include "pal/keys.h"
#include "pal/message.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "zelapp/zelapp.h"

namespace {

class Counter : public pal::CWnd {
public:
    int keys = 0, clicks = 0;
    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM w, pal::LPARAM l) override {
        if (msg == pal::WM_KEYDOWN || msg == pal::WM_KEYUP) ++keys;
        if (msg == pal::WM_LBUTTONDOWN) ++clicks;
        return CWnd::WindowProc(msg, w, l);
    }
};

// Two frames with a child each.
struct Frames {
    paltest::HostWindow busy{200, 150, QPoint(10, 10)};
    paltest::HostWindow other{200, 150, QPoint(260, 10)};
    Counter busy_child, other_child, code;  // code: the main frame's code box, beside other_child
    Frames() {
        EXPECT_TRUE(code.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{100, 10, 190, 60},
                                &other, 2));
        EXPECT_TRUE(busy_child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{10, 10, 90, 60},
                                      &busy, 1));
        EXPECT_TRUE(other_child.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE,
                                       pal::RECT{10, 10, 90, 60}, &other, 1));
    }
    // A key to the window after giving it the focus; true when the window got it.
    static bool KeyReaches(Counter& w) {
        w.SetFocus();
        EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &w; }));
        const int before = w.keys;
        QTest::keyClick(&w, Qt::Key_A);
        return w.keys > before;
    }
};

}  // namespace

TEST(FrameHooks, KeysToABusyFrameAreSwallowedUntilItsLastRegistrationGoes) {
    paltest::GuiApp();
    Frames f;
    ASSERT_TRUE(Frames::KeyReaches(f.busy_child));

    EXPECT_EQ(InstallHookForFrame(f.busy.m_hWnd), 1);
    EXPECT_EQ(InstallHookForFrame(f.busy.m_hWnd), 1);  // twice
    EXPECT_FALSE(Frames::KeyReaches(f.busy_child));
    EXPECT_TRUE(Frames::KeyReaches(f.other_child));  // another frame is untouched

    UninstallHookForFrame(f.other.m_hWnd);  // not registered: nothing
    UninstallHookForFrame(f.busy.m_hWnd);
    EXPECT_FALSE(Frames::KeyReaches(f.busy_child));  // still once registered
    UninstallHookForFrame(f.busy.m_hWnd);
    EXPECT_TRUE(Frames::KeyReaches(f.busy_child));
}

TEST(FrameHooks, TwoBusyFramesStayApartAndAClickShowsTheWaitCursor) {
    paltest::GuiApp();
    Frames f;
    InstallHookForFrame(f.busy.m_hWnd);
    InstallHookForFrame(f.other.m_hWnd);
    UninstallHookForFrame(f.other.m_hWnd);
    EXPECT_TRUE(Frames::KeyReaches(f.other_child));
    EXPECT_FALSE(Frames::KeyReaches(f.busy_child));

    paltest::Click(f.busy_child, pal::POINT{5, 5});
    EXPECT_EQ(f.busy_child.clicks, 0);
    EXPECT_EQ(f.busy_child.cursor().shape(), Qt::WaitCursor);
    paltest::Click(f.other_child, pal::POINT{5, 5});
    EXPECT_EQ(f.other_child.clicks, 1);

    UninstallHookForFrame(f.busy.m_hWnd);
    paltest::Click(f.busy_child, pal::POINT{5, 5});
    EXPECT_EQ(f.busy_child.clicks, 1);
}

TEST(FrameHooks, KeypadPlusFocusesTheRegisteredWindow) {
    paltest::GuiApp();
    Frames f;
    f.other_child.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &f.other_child; }));
    EXPECT_EQ(UninstallHookMainFrame(), 0);
    EXPECT_EQ(InstallHookMainFrame(), 1);
    EXPECT_EQ(InstallHookMainFrame(), 1);
    EXPECT_EQ(RegisterTrCodeHandle(f.code.m_hWnd), f.code.m_hWnd);

    // The main keyboard's '+' passes on to the window that has the focus.
    int before = f.other_child.keys;
    QTest::keyClick(&f.other_child, Qt::Key_Plus);
    EXPECT_EQ(f.other_child.keys, before + 2);
    EXPECT_EQ(pal::CWnd::GetFocus(), &f.other_child);

    // The keypad's '+': its key-down moves the focus and is swallowed, its key-up passes.
    before = f.other_child.keys;
    QTest::keyPress(&f.other_child, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(pal::CWnd::GetFocus(), &f.code);
    EXPECT_EQ(f.other_child.keys, before);
    before = f.code.keys;
    QTest::keyRelease(&f.code, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(f.code.keys, before + 1);

    // With no live target the key is swallowed and the focus stays.
    RegisterTrCodeHandle(0);
    f.other_child.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &f.other_child; }));
    before = f.other_child.keys;
    QTest::keyPress(&f.other_child, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(f.other_child.keys, before);
    EXPECT_EQ(pal::CWnd::GetFocus(), &f.other_child);
    QTest::keyRelease(&f.other_child, Qt::Key_Plus, Qt::KeypadModifier);

    EXPECT_NE(UninstallHookMainFrame(), 0);
    EXPECT_EQ(UninstallHookMainFrame(), 0);
    before = f.other_child.keys;
    QTest::keyClick(&f.other_child, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(f.other_child.keys, before + 2);
}
