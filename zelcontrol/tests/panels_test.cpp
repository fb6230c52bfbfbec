// The group box (frame, caption cut-out, disabled look) and the comment panel (close box,
// clicks, the parent's answer, text with the escaped line break).

#include <gtest/gtest.h>

#include <vector>

#include "../controls/panels.h"
#include "pal/message.h"
#include "zctest.h"
#include "zeldrawing/color.h"

using pal::RECT;

namespace {

// Stands in for the screen that owns the controls. It keeps the wParam of each WM_ZELCTRL_EVENT in
// arrival order and replies with `answer`, so a test can both see what a click reported and decide
// how the control goes on; other messages take the usual HostWindow path.
class PanelParent : public paltest::HostWindow {
public:
    PanelParent() : HostWindow(240, 140) {}
    std::vector<pal::WPARAM> notices;
    pal::LRESULT answer = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) {
            notices.push_back(wParam);
            return answer;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

using zctest::Stored;

class Panels : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        // The expected colours below are looked up while theme 0 is set, so each test sets it
        // again instead of relying on what ran before.
        zctest::SetTheme(0);
    }
};

TEST_F(Panels, GroupBoxFrameAndCaption) {
    PanelParent parent;
    CGroupBoxEx empty, titled;
    ASSERT_TRUE(empty.Create("", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 110, 70}, &parent, 1));
    ASSERT_TRUE(titled.Create("\xB1\xD7\xB7\xEC", pal::WS_CHILD | pal::WS_VISIBLE, RECT{120, 10, 220, 70},
                              &parent, 2));
    const pal::COLORREF frame = zelGetColor2(22, 0);
    QImage image = paltest::Grab(empty);
    zctest::SaveArtefact(image, "group_box_empty");
    // The box is 100 by 60 pixels, so x = 99 is its last column and y = 59 its last row. Without a
    // caption the top line runs unbroken along row 0.
    for (pal::POINT p : {pal::POINT{0, 0}, {50, 0}, {99, 30}, {0, 59}, {50, 59}})
        EXPECT_EQ(paltest::PixelAt(image, p.x, p.y), frame) << p.x << "," << p.y;
    EXPECT_EQ(paltest::PixelAt(image, 50, 30), Stored(zelGetColor2(1, 0)));

    image = paltest::Grab(titled);
    zctest::SaveArtefact(image, "group_box_caption");
    const QRect ink = paltest::InkBounds(image, Stored(zelGetColor2(1, 0)), QRect(0, 0, 100, 20));
    ASSERT_FALSE(ink.isEmpty());
    // Finds the row of the top frame line by scanning down column 95, which lies to the right of
    // the caption. A caption moves the line down from row 0, so the check for a row above 0
    // rejects both an unmoved line and the -1 of a line not found.
    const int line = [&] {
        for (int y = 0; y < 20; ++y)
            if (paltest::PixelAt(image, 95, y) == frame) return y;
        return -1;
    }();
    ASSERT_GT(line, 0);
    EXPECT_NE(paltest::PixelAt(image, 11, line), frame);  // cut behind the caption
    EXPECT_EQ(paltest::PixelAt(image, 5, line), frame);

    titled.SetTitleAlign(6);
    titled.EnableWindow(pal::FALSE);
    titled.Invalidate();
    image = paltest::Grab(titled);
    zctest::SaveArtefact(image, "group_box_disabled_right");
    // `line` is still the row measured before the change: alignment and disabling must not move
    // the frame, only recolour it. Column 5 lies on the line in both alignments.
    EXPECT_EQ(paltest::PixelAt(image, 5, line), zelGetColor2(21, 0));
    EXPECT_NE(paltest::PixelAt(image, 88, line), zelGetColor2(21, 0));  // the caption sits at the right
}

TEST_F(Panels, CommentCloseBoxAndClicks) {
    PanelParent parent;
    CCommentCtrl comment;
    ASSERT_TRUE(comment.Create("Notice", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 210, 60}, &parent, 4));
    QImage image = paltest::Grab(comment);
    zctest::SaveArtefact(image, "comment_close_box");
    const RECT mark = comment.MarkRect();
    EXPECT_EQ(mark.left, 200 - 15);
    const pal::COLORREF border = Stored(zelGetColor2(14, 0));
    EXPECT_EQ(paltest::PixelAt(image, mark.left + 5, mark.top + 5), border);
    EXPECT_EQ(paltest::PixelAt(image, mark.left + 5, mark.top + 7), border);

    // Over the close box: the cross turns orange; a click asks the parent, 0 hides.
    comment.SendMessage(pal::WM_MOUSEMOVE, 0, ((mark.top + 5) << 16) | (mark.left + 5));
    EXPECT_TRUE(comment.IsMarkHot());
    image = paltest::Grab(comment);
    // A COLORREF holds red in its low byte, so 0x0064FF is red 255, green 100, blue 0.
    EXPECT_EQ(paltest::PixelAt(image, mark.left + 5, mark.top + 5), pal::COLORREF{0x0064FF});
    // Any answer but 0 should keep the panel open; 1 stands for that case here. The notice carries
    // the control id 4 and the code 0x73.
    parent.answer = 1;
    paltest::Click(comment, {mark.left + 5, mark.top + 5});
    ASSERT_TRUE(paltest::WaitUntil([&] { return parent.notices.size() == 1; }));
    EXPECT_EQ(parent.notices[0], zelcontrol::MakeEventWParam(4, 0x73));
    EXPECT_TRUE(comment.IsWindowVisible());
    parent.answer = 0;
    comment.SendMessage(pal::WM_MOUSEMOVE, 0, ((mark.top + 5) << 16) | (mark.left + 5));
    paltest::Click(comment, {mark.left + 5, mark.top + 5});
    ASSERT_TRUE(paltest::WaitUntil([&] { return parent.notices.size() == 2; }));
    EXPECT_EQ(parent.notices[1], zelcontrol::MakeEventWParam(4, 0x73));
    EXPECT_FALSE(comment.IsWindowVisible());

    comment.ShowWindow(pal::SW_SHOW);
    // With mark mode 0 the same spot is ordinary panel area: it does not turn orange, and the
    // click reports 0x72 instead of 0x73. The parent still answers 0, yet the panel must stay
    // visible, because that answer closes it only after a close box click.
    comment.SetMarkMode(0);
    comment.SendMessage(pal::WM_MOUSEMOVE, 0, ((mark.top + 5) << 16) | (mark.left + 5));
    image = paltest::Grab(comment);
    EXPECT_NE(paltest::PixelAt(image, mark.left + 5, mark.top + 5), pal::COLORREF{0x0064FF});
    paltest::Click(comment, {mark.left + 5, mark.top + 5});
    ASSERT_TRUE(paltest::WaitUntil([&] { return parent.notices.size() == 3; }));
    EXPECT_EQ(parent.notices[2], zelcontrol::MakeEventWParam(4, 0x72));
    EXPECT_TRUE(comment.IsWindowVisible());
}

TEST_F(Panels, CommentTextTakesTheEscapedLineBreak) {
    PanelParent parent;
    CCommentCtrl one, two;
    ASSERT_TRUE(
        one.Create("\xB0\xA1\xB3\xAA", pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 110, 70}, &parent, 5));
    // The doubled backslashes put the four characters \r\n into the text, not a real carriage
    // return and line feed; the control has to turn them into a break. Otherwise both panels have
    // the same text and size.
    ASSERT_TRUE(two.Create("\xB0\xA1\\r\\n\xB3\xAA", pal::WS_CHILD | pal::WS_VISIBLE, RECT{120, 10, 220, 70},
                           &parent, 6));
    // Close box and border are switched off so that the ink bounds measure the text alone.
    one.SetMarkMode(0);
    two.SetMarkMode(0);
    one.SetBorderStyle(0);
    two.SetBorderStyle(0);
    const pal::COLORREF back = Stored(zelGetColor2(1, 0));
    const QImage a = paltest::Grab(one), b = paltest::Grab(two);
    zctest::SaveArtefact(b, "comment_two_lines");
    const QRect ink_a = paltest::InkBounds(a, back), ink_b = paltest::InkBounds(b, back);
    ASSERT_FALSE(ink_a.isEmpty());
    // Two lines must be more than half as tall again as one: an ink height of 12 for one line
    // requires over 18 for two.
    EXPECT_GT(ink_b.height(), ink_a.height() * 3 / 2);
}

TEST_F(Panels, FactoryMakesThePanels) {
    zelcontrol::IGroupBoxEx* group = zelCreateGroupBox();
    ASSERT_NE(group, nullptr);
    group->SetTitleAlign(3);
    EXPECT_EQ(group->GetTitleAlign(), 3);
    // A count of 0 shows that the factory handed over the only reference and that GetUnknown added
    // none. The pointer must not be used afterwards.
    EXPECT_EQ(group->GetUnknown()->Release(), 0);
    zelcontrol::ICommentCtrl* comment = zelCreateCommentCtrl();
    ASSERT_NE(comment, nullptr);
    // Mark mode 1 is the default, which is why the close box test never sets it before its first
    // click.
    EXPECT_EQ(comment->GetMarkMode(), 1);
    EXPECT_EQ(comment->GetUnknown()->Release(), 0);
}

}  // namespace
