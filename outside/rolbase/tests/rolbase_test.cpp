/*
 * Checks the frame library's store from the outside, through its public functions. The block tests
 * cover defaults, handles, setters, window bindings, mode listeners and screen keys, mostly with
 * made-up window numbers, since the store accepts any number as a window. The context test fills a
 * create context, copies it into a block and removes the context to show that the block stands
 * alone. The look-up tests need real windows, because the search climbs from child to parent. The
 * store is shared by the whole process, so each test removes the blocks and contexts it made.
 */
#include "rolbase/rolbase.h"

#include <gtest/gtest.h>

#include <set>

#include "pal/wnd.h"
#include "paltest/guitest.h"

namespace {

// A window as the frame and screen windows are: a top-level frame, or a child window.
class Window : public pal::CWnd {
public:
    explicit Window(Window* parent = nullptr, pal::DWORD style = pal::WS_CHILD | pal::WS_VISIBLE) {
        // A window without a parent is a pop-up whatever style was passed in.
        if (parent == nullptr) style = pal::WS_POPUP;
        Create(nullptr, "", style, pal::RECT{0, 0, 100, 80}, parent, 0);
    }
    ~Window() override { DestroyWindow(); }
};

TEST(RolbaseBlock, NewBlockHasTheDefaults) {
    HTBI h = tbi_MakeTBI();
    // The lower bound matters to the look-up through user data, which ignores values up to 0xFFFF.
    ASSERT_GE(h, 0x10000u);
    EXPECT_EQ(tbi_GetMainTrCode(h), 0);
    EXPECT_EQ(tbi_GetSubTrCode(h), 0);
    EXPECT_EQ(tbi_GetBasicSize(h).cx, 0);
    EXPECT_EQ(tbi_GetMinSize(h).cx, -1);
    // -1 is what a block holds until a size limit is set, whereas the basic size starts at 0.
    EXPECT_EQ(tbi_GetMaxSize(h).cy, -1);
    EXPECT_EQ(tbi_GetFontSize(h), 9);
    EXPECT_FALSE(tbi_GetVectored(h));
    EXPECT_FALSE(tbi_GetBold(h));
    EXPECT_EQ(tbi_GetFrameMode(h), PFMODE_MDICHILD);
    EXPECT_EQ(tbi_GetFrameStyle(h), 0u);
    EXPECT_EQ(tbi_GetTBIType(h, 0), 0u);
    EXPECT_EQ(tbi_GetGroupId(h), -1);
    EXPECT_TRUE(tbi_GetIsAbleToCloseFlag(h));
    EXPECT_TRUE(tbi_GetUseTrToolbarFlag(h));
    EXPECT_EQ(tbi_GetPFMODEListenerCount(h), 0);
    // With no listener the value is 0, neither a handle nor an address.
    EXPECT_EQ(tbi_GetPFMODEListener(h), 0);
    tbi_RemoveTBI(h);
}

TEST(RolbaseBlock, HandlesAreDistinctAndNeverReused) {
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 5; ++i) {
        HTBI h = tbi_MakeTBI();
        HCRECTX c = tbcx_MakeTRCREATECONTEXT();
        // Blocks and contexts go into one set, so the test also fails if the two kinds ever share
        // a number. Each pair is removed before the next is made, which would expose reuse.
        EXPECT_TRUE(seen.insert(h).second);
        EXPECT_TRUE(seen.insert(c).second);
        tbi_RemoveTBI(h);
        tbcx_RemoveTRCREATECONTEXT(c);
    }
}

TEST(RolbaseBlock, UnknownOrRemovedHandleAnswersDefaultsAndIgnoresSetters) {
    HTBI h = tbi_MakeTBI();
    tbi_SetSubTrCode(h, 3101);
    tbi_RemoveTBI(h);
    tbi_SetSubTrCode(h, 7);  // no effect, no crash
    // Gives 0, not 3101 or 7: the value went with the block, and the late setter did not bring the
    // block back.
    EXPECT_EQ(tbi_GetSubTrCode(h), 0);
    EXPECT_STREQ(tbi_GetScreenKey(h), "");
    // A number that was not handed out behaves like a removed handle.
    EXPECT_EQ(tbi_GetFrameMode(0x7FFFFFFF), PFMODE_MDICHILD);
    HCRECTX c = tbcx_MakeTRCREATECONTEXT();
    tbcx_RemoveTRCREATECONTEXT(c);
    EXPECT_EQ(tbcx_GetSubTrCode(c), 0);
    EXPECT_EQ(tbcx_GetCreateOrg(c), 0u);
}

TEST(RolbaseBlock, SettersRoundTrip) {
    HTBI h = tbi_MakeTBI();
    tbi_SetMainTrCode(h, 2000);
    tbi_SetSubTrCode(h, 2004);
    tbi_SetBasicSize(h, {640, 480});
    tbi_SetFontSize(h, 11);
    tbi_SetVectored(h, true);
    tbi_SetBold(h, true);
    tbi_SetFrameMode(h, PFMODE_FLOATING);
    // The setter replaces the whole style, so adding a bit means reading the old value first. From
    // 0, adding 0x10 gives 0x10.
    tbi_SetFrameStyle(h, tbi_GetFrameStyle(h) | 0x10);
    tbi_SetUseTrToolbarFlag(h, 0);
    // A made-up address will do, since the store keeps the pointer and does not follow it.
    auto* screen = reinterpret_cast<zelcore::IZelScreen*>(0x1234);
    tbi_SetZelScreen(h, screen);
    EXPECT_EQ(tbi_GetMainTrCode(h), 2000);
    EXPECT_EQ(tbi_GetSubTrCode(h), 2004);
    EXPECT_EQ(tbi_GetBasicSize(h).cy, 480);
    EXPECT_EQ(tbi_GetFontSize(h), 11);
    EXPECT_TRUE(tbi_GetVectored(h));
    EXPECT_TRUE(tbi_GetBold(h));
    EXPECT_EQ(tbi_GetFrameMode(h), PFMODE_FLOATING);
    EXPECT_EQ(tbi_GetFrameStyle(h), 0x10u);
    EXPECT_FALSE(tbi_GetUseTrToolbarFlag(h));
    EXPECT_EQ(tbi_GetZelScreen(h), screen);
    // Values outside the named modes are stored as given.
    tbi_SetFrameMode(h, static_cast<PFMODE>(7));
    EXPECT_EQ(tbi_GetFrameMode(h), 7);
    tbi_RemoveTBI(h);
}

TEST(RolbaseBlock, TypeBitsAreOredInAndCleared) {
    HTBI h = tbi_MakeTBI();
    tbi_SetTBIType(h, 0x21, 1);
    tbi_SetTBIType(h, 0x02, 1);
    // 0x21 and 0x02 together make 0x23: the second call adds to the first and does not replace it.
    EXPECT_EQ(tbi_GetTBIType(h, 0), 0x23u);
    tbi_SetTBIType(h, 0x20, 0);
    // Taking 0x20 out of 0x23 leaves 0x03, so the other bits are kept.
    EXPECT_EQ(tbi_GetTBIType(h, 0), 0x03u);
    tbi_RemoveTBI(h);
}

TEST(RolbaseBlock, WindowBindingFollowsSetHwndAndRemoval) {
    HTBI a = tbi_MakeTBI();
    HTBI b = tbi_MakeTBI();
    EXPECT_EQ(tbi_GetHTBI(0), 0u);
    // 0x501 is just a number here; with no binding and no window object behind it, there is no
    // block to find.
    EXPECT_EQ(tbi_GetHTBI(0x501), 0u);
    tbi_SetHwnd(a, 0x501, 0);
    EXPECT_EQ(tbi_GetHTBI(0x501), a);
    // The window moves to another block: the first one forgets it.
    tbi_SetHwnd(b, 0x501, 0);
    EXPECT_EQ(tbi_GetHTBI(0x501), b);
    // Both directions have to change: the window now leads to b, and a no longer names the window.
    EXPECT_EQ(tbi_GetHwnd(a), 0u);
    tbi_RemoveTBI(b);
    // Removing b takes its binding along. The window does not fall back to a, which had already
    // lost it.
    EXPECT_EQ(tbi_GetHTBI(0x501), 0u);
    EXPECT_EQ(tbi_GetContentHwnd(0x777), 0x777u);
    tbi_RemoveTBI(a);
}

// One listener: the value is the window handle itself; more: the address of the handles.
TEST(RolbaseBlock, ModeListenerValueDependsOnTheCount) {
    HTBI h = tbi_MakeTBI();
    tbi_AddPFMODEListener(h, 0x601);
    ASSERT_EQ(tbi_GetPFMODEListenerCount(h), 1);
    // A single listener comes back as the handle itself, so it must not be read as an address.
    EXPECT_EQ(tbi_GetPFMODEListener(h), 0x601);
    tbi_AddPFMODEListener(h, 0x601);  // already listed
    tbi_AddPFMODEListener(h, 0x602);
    tbi_AddPFMODEListener(h, 0x603);
    // Four calls leave three listeners, as the second 0x601 was ignored.
    ASSERT_EQ(tbi_GetPFMODEListenerCount(h), 3);
    // Fetched after the last addition, because growing the list may move the array.
    const auto* list = reinterpret_cast<const pal::HWND*>(tbi_GetPFMODEListener(h));
    EXPECT_EQ(list[0], 0x601u);
    EXPECT_EQ(list[1], 0x602u);
    EXPECT_EQ(list[2], 0x603u);
    tbi_RemovePFMODEListener(h, 0x602);
    tbi_RemovePFMODEListener(h, 0x601);
    // Two removals leave one listener, so the value changes back from an address to a plain
    // handle.
    EXPECT_EQ(tbi_GetPFMODEListener(h), 0x603);
    tbi_RemoveTBI(h);
}

TEST(RolbaseBlock, ScreenKeyIsUniquePerBlock) {
    HTBI a = tbi_MakeTBI();
    HTBI b = tbi_MakeTBI();
    tbi_SetSubTrCode(a, 3101);
    tbi_SetSubTrCode(b, 3101);
    // Copied into strings, so the comparison does not depend on buffers owned by the blocks.
    std::string ka = tbi_GetScreenKey(a);
    std::string kb = tbi_GetScreenKey(b);
    // The key starts with the code and a dash. Both blocks have code 3101, so only the serial
    // after the dash can make the keys differ.
    EXPECT_EQ(ka.rfind("3101-", 0), 0u);
    EXPECT_NE(ka, kb);
    tbi_RemoveTBI(a);
    tbi_RemoveTBI(b);
}

TEST(RolbaseContext, DefaultsSettersAndCopyIntoABlock) {
    HCRECTX c = tbcx_MakeTRCREATECONTEXT();
    EXPECT_EQ(tbcx_GetHoldPin(c), -1);
    EXPECT_EQ(tbcx_GetGroupId(c), -1);
    EXPECT_EQ(tbcx_GetTopmost(c), -1);
    EXPECT_EQ(tbcx_GetShowCmd(c), -1);
    EXPECT_EQ(tbcx_GetTranslucency(c), 0);
    // A null rectangle is allowed; the call then only tells whether a position was set.
    EXPECT_FALSE(tbcx_GetInitPos(c, nullptr));

    tbcx_SetMainTrCode(c, 2000);
    tbcx_SetSubTrCode(c, 2004);
    tbcx_SetCreateOrg(c, 0x101);
    tbcx_SetCallerFrameType(c, PFMODE_EMBEDDED);
    tbcx_SetFontSize(c, 12);
    tbcx_SetBold(c, true);
    tbcx_SetVectored(c, true);
    tbcx_SetGroupId(c, 4);
    pal::RECT r{1, 2, 30, 40};
    tbcx_SetInitPos(c, &r);
    pal::RECT got{};
    EXPECT_TRUE(tbcx_GetInitPos(c, &got));
    // The rectangle comes back through the out parameter, while the return value says that there
    // is one.
    EXPECT_EQ(got.right, 30);
    EXPECT_EQ(tbcx_GetCreateOrg(c), 0x101u);
    EXPECT_EQ(tbcx_GetCallerFrameType(c), PFMODE_EMBEDDED);

    HTBI h = tbi_MakeTBI();
    tbi_SetCREATECONTEXT(h, c);
    tbcx_RemoveTRCREATECONTEXT(c);  // the block keeps its copy
    EXPECT_EQ(tbi_GetMainTrCode(h), 2000);
    EXPECT_EQ(tbi_GetSubTrCode(h), 2004);
    EXPECT_EQ(tbi_GetFontSize(h), 12);
    EXPECT_TRUE(tbi_GetBold(h));
    EXPECT_TRUE(tbi_GetVectored(h));
    EXPECT_EQ(tbi_GetGroupId(h), 4);
    // The block's mode was not set directly; it comes from the caller's frame type in the context.
    EXPECT_EQ(tbi_GetFrameMode(h), PFMODE_EMBEDDED);
    tbi_RemoveTBI(h);
}

// frame (type bit 2) > screen (0x21) > control.
TEST(RolbaseLookup, FindsTheScreenAndTheFrameAboveAWindow) {
    paltest::GuiApp();
    Window frame;
    Window screen(&frame);
    Window control(&screen);
    const HTBI frame_tbi = tbi_MakeTBI();
    tbi_SetTBIType(frame_tbi, TBITYPE_FRAME, 1);
    // Binding the window to its block is what makes it visible to the search; the type bits alone
    // would not be enough.
    tbi_SetHwnd(frame_tbi, frame.m_hWnd, 0);
    const HTBI screen_tbi = tbi_MakeTBI();
    tbi_SetTBIType(screen_tbi, TBITYPE_SCREEN, 1);
    tbi_SetHwnd(screen_tbi, screen.m_hWnd, 0);

    HTBI h = 0;
    pal::HWND w = 0;
    EXPECT_EQ(GetScreenFromChild(control.m_hWnd, &h, &w), 0);
    EXPECT_EQ(h, screen_tbi);
    EXPECT_EQ(w, screen.m_hWnd);
    // Reset before the next look-up, so that a value left by the previous one cannot pass the
    // check.
    w = 0;
    // Starting at the screen finds the screen itself, since the search includes the window it is
    // given.
    EXPECT_EQ(rolbase::GetScreenFromChild(screen.m_hWnd, nullptr, &w), 0);
    EXPECT_EQ(w, screen.m_hWnd);
    w = 0;
    EXPECT_TRUE(GetScreenFromRootContainer(control.m_hWnd, nullptr, &w));
    EXPECT_EQ(w, screen.m_hWnd);
    // The frame search starts above the given window, so the screen's parent is the first one
    // looked at.
    EXPECT_EQ(tbc_GetTrFrameDynamic(screen.m_hWnd), frame.m_hWnd);
    EXPECT_STREQ(rolbase::ltscreen_get_screenkey(control.m_hWnd), tbi_GetScreenKey(screen_tbi));
    EXPECT_STRNE(rolbase::ltscreen_get_screenkey(control.m_hWnd), "");
    EXPECT_STREQ(rolbase::ltscreen_get_screenkey(frame.m_hWnd), "");

    // Nothing above: a nonzero answer and the outs untouched.
    h = 7;
    w = 7;
    // The frame has a block but lacks the screen bits, and the walk ends above it without a match.
    EXPECT_NE(GetScreenFromChild(frame.m_hWnd, &h, &w), 0);
    EXPECT_NE(GetScreenFromChild(0, &h, &w), 0);
    EXPECT_FALSE(GetScreenFromRootContainer(frame.m_hWnd, &h, &w));
    EXPECT_EQ(h, 7u);
    EXPECT_EQ(w, 7u);
    // The frame has no parent, and the search does not count the window itself, so the answer is
    // 0.
    EXPECT_EQ(tbc_GetTrFrameDynamic(frame.m_hWnd), 0u);

    // A removed block no longer marks its window.
    tbi_RemoveTBI(screen_tbi);
    // The window still exists, but without a block it is passed over, and the frame above it is
    // not a screen.
    EXPECT_NE(GetScreenFromChild(control.m_hWnd, nullptr, nullptr), 0);
    tbi_RemoveTBI(frame_tbi);
}

// A frame that keeps its block in its window's user data is found without tbi_SetHwnd; user data
// at or below 0xFFFF, or naming no block, is no block.
TEST(RolbaseLookup, FrameBlocksComeFromTheWindowsUserData) {
    paltest::GuiApp();
    Window frame;
    Window screen(&frame);
    // frame_tbi is deliberately not bound with tbi_SetHwnd, so the user data is the only way to
    // reach it.
    const HTBI frame_tbi = tbi_MakeTBI();
    tbi_SetTBIType(frame_tbi, TBITYPE_FRAME, 1);
    const HTBI screen_tbi = tbi_MakeTBI();
    tbi_SetTBIType(screen_tbi, TBITYPE_SCREEN, 1);
    tbi_SetHwnd(screen_tbi, screen.m_hWnd, 0);

    const struct {
        pal::LONG_PTR data;
        HTBI expected;
    } cases[] = {
        {static_cast<pal::LONG_PTR>(frame_tbi), frame_tbi},
        {0xFFFF, 0},
        {0, 0},
        {static_cast<pal::LONG_PTR>(frame_tbi + 1000), 0},  // no such block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        // Each case overwrites the user data of the same window, and no binding hides it, so the
        // look-up has to read it afresh.
        frame.SetWindowLongPtr(pal::GWL_USERDATA, c.data);
        EXPECT_EQ(tbi_GetHTBI(frame.m_hWnd), c.expected);
        // The frame search climbs from the screen and relies on the same look-up, so it finds the
        // frame in exactly the cases where the block is found.
        EXPECT_EQ(tbc_GetTrFrameDynamic(screen.m_hWnd), c.expected != 0 ? frame.m_hWnd : 0u);
    }
    // A binding by tbi_SetHwnd comes first.
    const HTBI bound = tbi_MakeTBI();
    tbi_SetHwnd(bound, frame.m_hWnd, 0);
    // The user data names a real block again, so the next check shows which source wins and not
    // merely that one is empty.
    frame.SetWindowLongPtr(pal::GWL_USERDATA, static_cast<pal::LONG_PTR>(frame_tbi));
    EXPECT_EQ(tbi_GetHTBI(frame.m_hWnd), bound);
    // A removed block in the user data is no block.
    tbi_RemoveTBI(bound);
    tbi_RemoveTBI(frame_tbi);
    // The user data still holds the number of frame_tbi, but that block is gone and so is the
    // binding, which leaves no block to find.
    EXPECT_EQ(tbi_GetHTBI(frame.m_hWnd), 0u);
    tbi_RemoveTBI(screen_tbi);
}

}  // namespace
