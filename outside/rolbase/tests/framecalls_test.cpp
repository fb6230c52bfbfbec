// The frame functions of the main program: frame and screen look-ups, frame status, the screen
// commands sent to a screen window, the wait-cursor state.

#include <gtest/gtest.h>

#include <vector>

#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "rolbase/rolbase.h"

namespace {

// Records the screen commands it receives, so the test can check their codes, order and data.
class Window : public pal::CWnd {
public:
    explicit Window(Window* parent = nullptr) {
        // A window without a parent is created without WS_VISIBLE, which the first frame status
        // check relies on.
        Create(nullptr, "", parent == nullptr ? pal::WS_POPUP : pal::WS_CHILD | pal::WS_VISIBLE,
               pal::RECT{0, 0, 100, 80}, parent, 0);
    }
    ~Window() override { DestroyWindow(); }
    std::vector<std::pair<pal::WPARAM, ScreenActivate>> commands;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == ROLBASE_UM_SCREENCOMMAND) {
            ScreenActivate record{};
            // Only code 1 carries a record; the other commands send 0, which must not be
            // dereferenced. The copy is needed because the record lives on the sender's stack.
            if (wParam == 1) record = *reinterpret_cast<const ScreenActivate*>(lParam);
            commands.emplace_back(wParam, record);
            return 0;
        }
        return pal::CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(RolbaseFrameCalls, LookUpsStatusCommandsAndWaitState) {
    paltest::GuiApp();
    // Parents are declared first, so the reverse order of destruction takes the children down
    // before them.
    Window frame;
    Window screen(&frame);
    Window control(&screen);
    const HTBI frame_tbi = tbi_MakeTBI();
    tbi_SetTBIType(frame_tbi, TBITYPE_FRAME, 1);
    tbi_SetHwnd(frame_tbi, frame.m_hWnd, 0);
    const HTBI screen_tbi = tbi_MakeTBI();
    tbi_SetTBIType(screen_tbi, TBITYPE_SCREEN, 1);
    tbi_SetSubTrCode(screen_tbi, 1234);
    tbi_SetHwnd(screen_tbi, screen.m_hWnd, 0);

    // The control has no block of its own, so the search passes the control and the screen before
    // it reaches the frame.
    EXPECT_EQ(tbc_GetFrameHwnd(control.m_hWnd), frame.m_hWnd);
    EXPECT_EQ(tbc_GetFrameHwnd(frame.m_hWnd), frame.m_hWnd);
    EXPECT_EQ(tbc_GetFrameHwnd(0), 0u);
    EXPECT_EQ(Quillbarrow_GetScreenNumFromChild(control.m_hWnd), 1234);
    EXPECT_EQ(Quillbarrow_GetScreenNumFromChild(0), 0);
    // The search goes upwards only, so the frame does not find the screen inside it.
    EXPECT_EQ(Quillbarrow_GetScreenNumFromChild(frame.m_hWnd), 0);
    // Nonzero start values show that the failing call clears both outs.
    HTBI h = 9;
    pal::HWND w = 9;
    EXPECT_FALSE(Quillbarrow_GetScreenFromChild(0, &h, &w));
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(w, 0u);
    EXPECT_TRUE(Quillbarrow_GetScreenFromChild(control.m_hWnd, &h, &w));
    EXPECT_EQ(w, screen.m_hWnd);

    EXPECT_EQ(tbc_FrameStatus(control.m_hWnd), 3);  // never shown
    ASSERT_TRUE(paltest::ShowAndExpose(frame));
    EXPECT_EQ(tbc_FrameStatus(control.m_hWnd), 1);
    // The mode is read from the frame's block, so changing it there turns the status from 1 to 2
    // without touching the window.
    tbi_SetFrameMode(frame_tbi, PFMODE_FLOATING);
    EXPECT_EQ(tbc_FrameStatus(control.m_hWnd), 2);
    EXPECT_EQ(tbc_FrameStatus(0), 0);

    tbc_ActivateSubTr2(screen.m_hWnd, 7001, 3, 1);
    tbc_ApplyGlobalCodeTo(screen.m_hWnd);
    tbc_InitGlobalCodeFrom(screen.m_hWnd);
    EXPECT_EQ(tbc_PrintOut(control.m_hWnd, 0), 1);
    // No screen lies above the frame, so nothing is sent and four commands are expected below, not
    // five.
    EXPECT_EQ(tbc_PrintOut(frame.m_hWnd, 0), 0);
    // The commands arrive in the order of the calls, and each has been handled by the time its
    // call returns.
    ASSERT_EQ(screen.commands.size(), 4u);
    EXPECT_EQ(screen.commands[0].first, 1u);
    EXPECT_EQ(screen.commands[0].second.screen, 7001);
    EXPECT_EQ(screen.commands[0].second.origin, 3);
    EXPECT_EQ(screen.commands[1].first, 2u);
    EXPECT_EQ(screen.commands[2].first, 3u);
    EXPECT_EQ(screen.commands[3].first, 4u);

    EXPECT_FALSE(tbc_GetWaitCursorState(screen.m_hWnd));
    rolbase::SetWaitCursorCount(screen.m_hWnd, 2);
    EXPECT_TRUE(tbc_GetWaitCursorState(screen.m_hWnd));
    // A count of zero drops the entry, and the state reads as false again.
    rolbase::SetWaitCursorCount(screen.m_hWnd, 0);
    EXPECT_FALSE(tbc_GetWaitCursorState(screen.m_hWnd));
    tbi_RemoveTBI(screen_tbi);
    tbi_RemoveTBI(frame_tbi);
}

}  // namespace
