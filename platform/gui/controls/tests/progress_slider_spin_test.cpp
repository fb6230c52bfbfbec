// The progress bar, the trackbar and the up-down control: their state messages, what they
// tell their parent when used, and chosen pixels.

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/controls.h"
#include "pal/controls/progress.h"
#include "pal/controls/slider.h"
#include "pal/controls/spin.h"
#include "pal/controls/tooltip.h"
#include "paltest/guitest.h"

namespace {

using pal::UINT;

// One logged scroll message. The defaulted comparison lets a test compare whole vectors, so order,
// sender and position are checked along with the code.
struct Scroll {
    UINT message;
    UINT code;
    int pos;
    pal::LPARAM from;
    bool operator==(const Scroll&) const = default;
};

// A parent that logs scroll messages and up-down notices, and can veto or change a step.
class Recorder : public paltest::HostWindow {
public:
    // Both vectors only grow, so a test clears them before a step whose messages it wants to see
    // alone.
    Recorder() : HostWindow(300, 200) {}
    std::vector<Scroll> scrolls;
    std::vector<pal::NMUPDOWN> deltas;
    // Returned as the answer to UDN_DELTAPOS; a nonzero value makes the control drop the step.
    pal::LRESULT veto = 0;
    // Replaces the proposed step when nonzero. Zero means leave it alone, so a step of 0 can't be
    // forced this way.
    int change_delta_to = 0;

    // Drops message, position and sender, for checks where only the order of the codes matters.
    std::vector<UINT> Codes() const {
        std::vector<UINT> codes;
        for (const Scroll& s : scrolls)
            codes.push_back(s.code);
        return codes;
    }
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_HSCROLL || message == pal::WM_VSCROLL) {
            // The position travels in the high word of wParam. The cast to SHORT keeps its sign,
            // so 0xFFFF reads as -1 and not 65535.
            scrolls.push_back(
                {message, pal::LOWORD(wParam), static_cast<pal::SHORT>(pal::HIWORD(wParam)), lParam});
            return 0;
        }
        if (message == pal::WM_NOTIFY) {
            auto* nm = reinterpret_cast<pal::NMUPDOWN*>(lParam);
            if (nm->hdr.code == pal::UDN_DELTAPOS) {
                // The copy is taken before iDelta is overwritten, so the log holds the step the
                // control proposed, not the one it was told to use.
                deltas.push_back(*nm);
                if (change_delta_to != 0) nm->iDelta = change_delta_to;
                return veto;
            }
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

TEST(ProgressTest, PositionStaysInTheRangeAndFillsItsShare) {
    paltest::GuiApp();
    Recorder parent;
    pal::CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(pal::PBS_SMOOTH | pal::WS_VISIBLE, {10, 10, 114, 30}, &parent, 5));
    int low = -1, high = -1;
    bar.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    // SetPos returns the previous position, here the initial 0, while the new one is clamped: 150
    // becomes 100.
    EXPECT_EQ(bar.SetPos(150), 0);
    EXPECT_EQ(bar.GetPos(), 100);
    bar.SetPos(-3);
    EXPECT_EQ(bar.GetPos(), 0);
    bar.SetPos(95);
    bar.SetStep(10);
    // StepIt also returns the old position. 95 + 10 = 105 passes the end by 5, and that excess is
    // kept as the new position.
    EXPECT_EQ(bar.StepIt(), 95);
    EXPECT_EQ(bar.GetPos(), 5);  // past the end it starts again
    bar.SetRange(-50, 50);
    bar.GetRange(low, high);
    EXPECT_EQ(low, -50);
    // The position 5 survived the change of range. Unlike StepIt, OffsetPos clamps: 5 + 100 = 105
    // stops at 50.
    EXPECT_EQ(bar.OffsetPos(100), 5);
    EXPECT_EQ(bar.GetPos(), 50);

    bar.SetRange32(0, 100);
    bar.SetPos(50);
    bar.SetBarColor(pal::RGB(200, 0, 0));
    bar.SetBkColor(pal::RGB(255, 255, 255));
    const QImage shot = paltest::Grab(bar);
    // The bar area is 100 px wide (2 px of frame each side): half of it is filled.
    EXPECT_EQ(paltest::PixelAt(shot, 2 + 25, 10), pal::RGB(200, 0, 0));
    // Position 50 of 100 fills 50 px, columns 2 to 51. This samples the last filled column and the
    // next check one just past the edge.
    EXPECT_EQ(paltest::PixelAt(shot, 2 + 49, 10), pal::RGB(200, 0, 0));
    EXPECT_EQ(paltest::PixelAt(shot, 2 + 51, 10), pal::RGB(255, 255, 255));
    bar.SetRange32(7, 7);  // an empty range draws no bar
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(bar), 2 + 25, 10), pal::RGB(255, 255, 255));
}

// A slider whose parent's colour request is answered by the slider itself (reflected).
class ColouredSlider : public pal::CSliderCtrl {
public:
    // A member, so the brush lives as long as the slider whose painting uses its handle.
    pal::CBrush brush;
    ColouredSlider() { brush.CreateSolidBrush(pal::RGB(0, 120, 0)); }
    // TRUE means the message is answered by *result. FALSE lets other messages go on to the
    // parent, which is why the parent in the test below still logs the slider's WM_HSCROLL.
    pal::BOOL OnChildNotify(UINT message, pal::WPARAM, pal::LPARAM, pal::LRESULT* result) override {
        if (message != pal::WM_CTLCOLORSTATIC) return pal::FALSE;
        *result = reinterpret_cast<pal::LRESULT>(static_cast<pal::HBRUSH>(brush));
        return pal::TRUE;
    }
};

TEST(SliderTest, KeysMouseAndDragMoveThePositionAndTellTheParent) {
    paltest::GuiApp();
    Recorder parent;
    ColouredSlider slider;
    ASSERT_TRUE(
        slider.Create(pal::TBS_HORZ | pal::TBS_AUTOTICKS | pal::WS_VISIBLE, {10, 10, 126, 40}, &parent, 6));
    EXPECT_EQ(slider.GetRangeMax(), 100);
    EXPECT_EQ(slider.GetPageSize(), 20);
    EXPECT_EQ(slider.GetLineSize(), 1);
    slider.SetTicFreq(10);
    // Ticks stand at 0, 10, ... 100; both ends count, which makes 11.
    EXPECT_EQ(slider.GetNumTics(), 11u);
    const QImage shot = paltest::Grab(slider);
    EXPECT_EQ(paltest::PixelAt(shot, 2, 2), pal::RGB(0, 120, 0));
    const auto from = static_cast<pal::LPARAM>(slider.m_hWnd);

    slider.SetFocus();
    QTest::keyClick(&slider, Qt::Key_Right);
    // The line and end codes carry 0 as position, so a parent has to ask the slider for the real
    // one, as the next check does.
    EXPECT_EQ(parent.scrolls, (std::vector<Scroll>{{pal::WM_HSCROLL, pal::TB_LINEDOWN, 0, from},
                                                   {pal::WM_HSCROLL, pal::TB_ENDTRACK, 0, from}}));
    EXPECT_EQ(slider.GetPos(), 1);
    parent.scrolls.clear();
    QTest::keyClick(&slider, Qt::Key_End);
    QTest::keyClick(&slider, Qt::Key_Home);
    EXPECT_EQ(parent.Codes(),
              (std::vector<UINT>{pal::TB_BOTTOM, pal::TB_ENDTRACK, pal::TB_TOP, pal::TB_ENDTRACK}));
    EXPECT_EQ(slider.GetPos(), 0);
    parent.scrolls.clear();
    QTest::keyClick(&slider, Qt::Key_Left);  // already at the start: nothing moves
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{pal::TB_ENDTRACK}));

    // A press in the channel pages towards it.
    parent.scrolls.clear();
    // The thumb stands at 0, left of x = 90, so the click pages forward once: 0 + 20 = 20.
    paltest::Click(slider, {90, 15});
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{pal::TB_PAGEDOWN, pal::TB_ENDTRACK}));
    EXPECT_EQ(slider.GetPos(), 20);

    // The thumb follows the mouse; the position moves with it.
    parent.scrolls.clear();
    pal::CRect thumb;
    slider.GetThumbRect(&thumb);
    const int y = thumb.CenterPoint().y;
    // Pressing at the thumb's centre leaves no offset between mouse and thumb, so the x of a move
    // maps directly to a position. The slider is 116 px wide with a 100 px channel, so the channel
    // starts at 8 and 58 is position 50.
    paltest::MousePress(slider, {thumb.CenterPoint().x, y});
    paltest::MouseMove(slider, {58, y});   // the middle of the 100 px channel
    paltest::MouseMove(slider, {300, y});  // beyond the end
    paltest::MouseRelease(slider, {300, y});
    // Guards the indexing below. The press logs nothing itself: the first entry already belongs to
    // the first move.
    ASSERT_GE(parent.scrolls.size(), 4u);
    EXPECT_EQ(parent.scrolls[0], (Scroll{pal::WM_HSCROLL, pal::TB_THUMBTRACK, 50, from}));
    EXPECT_EQ(parent.scrolls[1], (Scroll{pal::WM_HSCROLL, pal::TB_THUMBTRACK, 100, from}));
    EXPECT_EQ(parent.scrolls[2], (Scroll{pal::WM_HSCROLL, pal::TB_THUMBPOSITION, 100, from}));
    EXPECT_EQ(parent.scrolls[3].code, pal::TB_ENDTRACK);
    EXPECT_EQ(slider.GetPos(), 100);
}

// With TBS_TOOLTIPS a drag of the thumb shows the position in a tip above it until the release;
// without, no tip is made.
TEST(SliderTest, ADragShowsThePositionTipOnlyWithTooltips) {
    paltest::GuiApp();
    for (const pal::DWORD tips : {pal::TBS_TOOLTIPS, pal::DWORD{0}}) {
        SCOPED_TRACE(tips);
        Recorder parent;
        parent.ShowWindow(pal::SW_SHOW);
        pal::CSliderCtrl slider;
        ASSERT_TRUE(slider.Create(pal::TBS_HORZ | pal::WS_VISIBLE | tips, {10, 60, 126, 90}, &parent, 6));
        pal::CRect thumb;
        slider.GetThumbRect(&thumb);
        const int y = thumb.CenterPoint().y;
        paltest::MousePress(slider, {thumb.CenterPoint().x, y});
        paltest::MouseMove(slider, {58, y});
        // Fetched while the button is still down, since the release hides the tip.
        pal::CToolTipCtrl* tip = slider.GetToolTips();
        if (tips == 0) {
            EXPECT_EQ(tip, nullptr);
            // The drag is ended here too, before the slider goes out of scope.
            paltest::MouseRelease(slider, {58, y});
            continue;
        }
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->IsWindowVisible());
        std::string text;
        tip->GetText(text, &slider, 1);
        EXPECT_EQ(text, "50");
        pal::RECT shown, at;
        tip->GetWindowRect(&shown);
        slider.GetThumbRect(&at);
        // GetThumbRect gives client coordinates and GetWindowRect screen ones, so they must be
        // brought together before comparing.
        slider.ClientToScreen(&at);
        EXPECT_LE(shown.bottom, at.top);  // above the thumb
        paltest::MouseRelease(slider, {58, y});
        EXPECT_FALSE(tip->IsWindowVisible());
    }
}

TEST(SpinTest, StepsAskTheParentAndMoveTheBuddy) {
    paltest::GuiApp();
    Recorder parent;
    pal::CStatic buddy;
    ASSERT_TRUE(buddy.Create("", pal::WS_VISIBLE, {10, 10, 110, 32}, &parent, 7));
    pal::CSpinButtonCtrl spin;
    // UDS_AUTOBUDDY takes the window before it in z-order, so the static has to be created first.
    ASSERT_TRUE(spin.Create(pal::UDS_AUTOBUDDY | pal::UDS_SETBUDDYINT | pal::UDS_ALIGNRIGHT | pal::WS_VISIBLE,
                            {0, 0, 16, 22}, &parent, 8));
    EXPECT_EQ(spin.GetBuddy(), &buddy);
    pal::CRect spin_rect, buddy_rect;
    spin.GetWindowRect(&spin_rect);
    buddy.GetWindowRect(&buddy_rect);
    // The spin takes its 16 px from the buddy's 100, leaving 84, and moves to the buddy's right
    // edge whatever place it was created at.
    EXPECT_EQ(buddy_rect.Width(), 84);
    EXPECT_EQ(spin_rect.left, buddy_rect.right);
    const auto from = static_cast<pal::LPARAM>(spin.m_hWnd);

    // The default range runs from 100 down to 0: up lowers the number, and at 0 nothing moves,
    // but the parent is still asked.
    paltest::Click(spin, {8, 3});
    ASSERT_EQ(parent.deltas.size(), 1u);
    EXPECT_EQ(parent.deltas[0].iDelta, -1);
    EXPECT_EQ(parent.deltas[0].iPos, 0);
    EXPECT_EQ(parent.deltas[0].hdr.idFrom, 8u);
    // No SB_THUMBPOSITION is logged, because the position did not change.
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{pal::SB_ENDSCROLL}));

    // With the lower bound now below the upper one, up raises the number.
    spin.SetRange(0, 5000);
    spin.SetPos(1233);
    EXPECT_EQ(buddy.GetWindowText(), "1,233");
    parent.scrolls.clear();
    paltest::Click(spin, {8, 3});
    EXPECT_EQ(parent.deltas.back().iDelta, 1);
    EXPECT_EQ(buddy.GetWindowText(), "1,234");
    EXPECT_EQ(parent.scrolls, (std::vector<Scroll>{{pal::WM_VSCROLL, pal::SB_THUMBPOSITION, 1234, from},
                                                   {pal::WM_VSCROLL, pal::SB_ENDSCROLL, 0, from}}));
    // The buddy's own text counts; a veto keeps the number; a changed delta is used.
    buddy.SetWindowText("2,000");
    // The position is read back from the text, thousands separator included.
    EXPECT_EQ(spin.GetPos(), 2000);
    parent.veto = 1;
    // y = 18 lies in the lower half of the 22 px control, the down button.
    paltest::Click(spin, {8, 18});
    EXPECT_EQ(spin.GetPos(), 2000);
    parent.veto = 0;
    parent.change_delta_to = -25;
    paltest::Click(spin, {8, 18});
    // The log shows the proposed -1, while the changed step is applied: 2000 - 25 = 1975.
    EXPECT_EQ(parent.deltas.back().iDelta, -1);
    EXPECT_EQ(spin.GetPos(), 1975);
    buddy.SetWindowText("abc");
    pal::BOOL error = pal::FALSE;
    spin.GetPos32(&error);
    EXPECT_TRUE(error);
}

TEST(SpinTest, WrapHorizontalLayoutAndRepeat) {
    paltest::GuiApp();
    Recorder parent;
    pal::CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(pal::UDS_WRAP | pal::UDS_HORZ | pal::WS_VISIBLE, {10, 10, 42, 26}, &parent, 9));
    spin.SetRange(0, 3);
    spin.SetPos(3);
    paltest::Click(spin, {24, 8});  // the right half steps up, and wraps
    EXPECT_EQ(spin.GetPos(), 0);
    // UDS_HORZ makes the notice WM_HSCROLL where the upright control sent WM_VSCROLL.
    EXPECT_EQ(parent.scrolls.front(),
              (Scroll{pal::WM_HSCROLL, pal::SB_THUMBPOSITION, 0, static_cast<pal::LPARAM>(spin.m_hWnd)}));
    // The left half steps down, and from 0 that wraps to the upper end, 3.
    paltest::Click(spin, {4, 8});
    EXPECT_EQ(spin.GetPos(), 3);

    // Held down, it keeps stepping until released.
    parent.deltas.clear();
    // A wide range keeps the repeated steps clear of the wrap.
    spin.SetRange(0, 1000);
    spin.SetPos(0);
    paltest::MousePress(spin, {24, 8});
    // One press alone gives one notice; three need the repeat.
    ASSERT_TRUE(paltest::WaitUntil([&] { return parent.deltas.size() >= 3; }));
    paltest::MouseRelease(spin, {24, 8});
    // Counted after the release, as more steps may arrive between the wait and the release.
    const auto steps = parent.deltas.size();
    // Starting at 0 with steps of 1, the position equals the number of notices.
    EXPECT_EQ(spin.GetPos(), static_cast<int>(steps));
    // Leaves time for a repeat that outlived the release to show up as an extra notice.
    QTest::qWait(250);
    EXPECT_EQ(parent.deltas.size(), steps);
}

}  // namespace
