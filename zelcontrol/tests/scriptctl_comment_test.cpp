// The script-bound comment control: its property texts, and the close mark, whose click asks
// the script: false hides the control through its Visible property, true keeps it.

#include <gtest/gtest.h>

#include "../scriptctl/comment.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

TEST(ScriptCtlComment, PropertiesAndTheCloseMarksAnswer) {
    paltest::GuiApp();
    Container host;
    buCCommentCtrl comment;
    static_cast<IVDPUIC&>(comment).SetName("cmt");
    ASSERT_GT(static_cast<IVDPUIC&>(comment).Create(host.m_hWnd, 10, 10, 200, 50, 0), 0);
    EXPECT_EQ(comment.GetStyle(), 0x5600010Du);
    scriptctl_test::ExpectDefaultsRoundTrip(comment);
    comment.PutPropertyText("Text", "Notice");
    std::string text;
    comment.GetPropertyText("Text", &text);
    EXPECT_EQ(text, "Notice");
    ASSERT_TRUE(paltest::ShowAndExpose(host));

    // A click beside the mark: OnClick.
    paltest::Click(comment, pal::POINT{20, 20});
    ASSERT_TRUE(paltest::WaitUntil([&] { return !host.calls.empty(); }));
    EXPECT_EQ(host.calls[0].function, "void cmt_OnClick()");

    const pal::RECT mark = comment.MarkRect();
    const pal::POINT on_mark{mark.left + 5, mark.top + 5};
    auto click_mark = [&] {
        comment.SendMessage(pal::WM_MOUSEMOVE, 0, (on_mark.y << 16) | on_mark.x);
        ASSERT_TRUE(comment.IsMarkHot());
        const std::size_t before = host.calls.size();
        paltest::Click(comment, on_mark);
        ASSERT_TRUE(paltest::WaitUntil([&] { return host.calls.size() == before + 1; }));
        EXPECT_EQ(host.calls.back().function, "bool cmt_OnCloseButtonClick()");
    };
    host.result.vt = pal::VT_BOOL;
    host.result.boolVal = pal::VARIANT_TRUE;  // kept
    click_mark();
    EXPECT_TRUE(comment.IsWindowVisible());
    EXPECT_EQ(comment.get_Visible(), 1);
    host.result.boolVal = pal::VARIANT_FALSE;  // hidden
    click_mark();
    EXPECT_FALSE(comment.IsWindowVisible());
    EXPECT_EQ(comment.get_Visible(), 0);
}

}  // namespace
