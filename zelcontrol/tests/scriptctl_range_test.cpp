// The script-bound range controls: the slider's one event per real move, the spin button's
// direction, the scroll bars' and the progress bar's ranges, and the splitter's move notice
// to its container.

#include <gtest/gtest.h>

#include "../scriptctl/range.h"
#include "pal/controls/slider.h"
#include "pal/controls/spin.h"
#include "scriptctl_fixture.h"
#include "zeldrawing/color.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

// The slider is checked in two states. With no window, a put still answers 1 but Value and Maximum
// read as 0, because both come from the trackbar. After Create the same names reach a real
// trackbar, and the read texts are compared with its settings.
TEST(ScriptCtlSlider, PropertiesGoToTheTrackbarAndReadsWithoutOneGiveZero) {
    paltest::GuiApp();
    buCSliderCtrl loose;  // no window, no trackbar
    EXPECT_EQ(loose.PutPropertyText("Value", "4"), 1);
    EXPECT_EQ(Read(loose, "Value"), "0");
    EXPECT_EQ(Read(loose, "Maximum"), "0");
    EXPECT_EQ(Read(loose, "TickMarks"), "true");
    EXPECT_EQ(Read(loose, "Direction"), "CD_HORIZONTAL");
    // Unlike Value, this number reads back with no trackbar there, so it is held outside the
    // trackbar.
    loose.PutPropertyText("TickFrequency", "3");
    EXPECT_EQ(Read(loose, "TickFrequency"), "3");
    void* out = nullptr;
    EXPECT_EQ(static_cast<IVDPUIC&>(loose).GetUnknown()->QueryInterface(512, &out), pal::E_FAIL);

    Container host;
    buCSliderCtrl slider;
    ASSERT_GT(static_cast<IVDPUIC&>(slider).Create(host.m_hWnd, 0, 0, 200, 30, 0), 0);
    // The mask drops the low word, which holds the styles of the control's own class. 0x56000000
    // is WS_CHILD, WS_VISIBLE, WS_CLIPSIBLINGS and WS_CLIPCHILDREN; WS_TABSTOP would add
    // 0x00010000.
    EXPECT_EQ(slider.GetStyle() & 0xFFFF0000u, 0x56000000u);  // no tab stop
    ASSERT_TRUE(slider.Slider().IsWindow());
    // The trackbar starts with the range 0-10, page 5 and line 1.
    EXPECT_EQ(Read(slider, "Maximum"), "10");
    EXPECT_EQ(Read(slider, "LargeChange"), "5");
    scriptctl_test::ExpectDefaultsRoundTrip(slider);
    // Turned vertical first, so that the horizontal reading after the bad text must come from the
    // fallback and not from the starting value.
    slider.PutPropertyText("Direction", "CD_VERTICAL");
    EXPECT_EQ(Read(slider, "Direction"), "CD_VERTICAL");
    slider.PutPropertyText("Direction", "7");  // no constant: the fallback 0, horizontal
    EXPECT_EQ(Read(slider, "Direction"), "CD_HORIZONTAL");
    // The property and the style run opposite ways: TickMarks "false" sets TBS_NOTICKS.
    slider.PutPropertyText("TickMarks", "false");
    EXPECT_EQ(Read(slider, "TickMarks"), "false");
    EXPECT_TRUE(slider.Slider().GetStyle() & pal::TBS_NOTICKS);
}

// The call count is never cleared, so it runs 0, 1, 1, 2: script put to 7, user move to 8, second
// notice at 8, key step to 9.
TEST(ScriptCtlSlider, OneThumbEventPerRealMove) {
    paltest::GuiApp();
    Container host;
    buCSliderCtrl slider;
    static_cast<IVDPUIC&>(slider).SetName("sldQty");
    ASSERT_GT(static_cast<IVDPUIC&>(slider).Create(host.m_hWnd, 0, 0, 200, 30, 0), 0);
    // A position put by the script runs nothing.
    slider.PutPropertyText("Value", "7");
    EXPECT_TRUE(host.calls.empty());
    // The user moves the thumb to 8: one event; a further notice at 8: none.
    slider.Slider().SetPos(8);
    // Setting the position sends no scroll notice by itself, so the test sends the parent the one
    // a drag would cause, with the trackbar's handle in lParam.
    slider.SendMessage(pal::WM_HSCROLL, pal::MAKEWPARAM(pal::TB_THUMBPOSITION, 8),
                       static_cast<pal::LPARAM>(slider.Slider().m_hWnd));
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "void sldQty_OnThumbPosChanged()");
    slider.SendMessage(pal::WM_HSCROLL, pal::MAKEWPARAM(pal::TB_ENDTRACK, 8),
                       static_cast<pal::LPARAM>(slider.Slider().m_hWnd));
    EXPECT_EQ(host.calls.size(), 1u);
    // The arrow key moves it by its own road.
    slider.Slider().SetFocus();
    // With a line size of 1 the key takes 8 to 9, and here the trackbar sends the notice itself.
    slider.Slider().SendMessage(pal::WM_KEYDOWN, pal::VK_RIGHT, 0);
    EXPECT_EQ(Read(slider, "Value"), "9");
    EXPECT_EQ(host.calls.size(), 2u);
}

// The notice goes to the container, as an up-down control reports to its parent, and must come
// back as a script event under the spin's name. Only the sign of the delta matters, and 0 counts
// as up.
TEST(ScriptCtlSpin, DeltaDirectionPicksTheEvent) {
    paltest::GuiApp();
    Container host;
    buCSpinButton spin;
    static_cast<IVDPUIC&>(spin).SetName("spnQty");
    ASSERT_GT(static_cast<IVDPUIC&>(spin).Create(host.m_hWnd, 0, 0, 16, 30, 0), 0);
    // The slider's 0x56000000 plus WS_TABSTOP, 0x00010000.
    EXPECT_EQ(spin.GetStyle() & 0xFFFF0000u, 0x56010000u);
    scriptctl_test::ExpectDefaultsRoundTrip(spin);
    for (const auto& [delta, event] :
         {std::pair{-1, "void spnQty_OnSpinUp()"}, std::pair{0, "void spnQty_OnSpinUp()"},
          std::pair{1, "void spnQty_OnSpinDown()"}}) {
        pal::NMUPDOWN nm;
        nm.hdr.hwndFrom = spin.m_hWnd;
        nm.hdr.idFrom = static_cast<pal::UINT_PTR>(spin.GetDlgCtrlID());
        nm.hdr.code = pal::UDN_DELTAPOS;
        nm.iDelta = delta;
        // Cleared on each pass, so the count of 1 below belongs to this delta alone.
        host.calls.clear();
        const pal::LRESULT r =
            host.SendMessage(pal::WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<pal::LPARAM>(&nm));
        // For UDN_DELTAPOS a nonzero answer would refuse the step; 0 lets it go on.
        EXPECT_EQ(r, 0);
        ASSERT_EQ(host.calls.size(), 1u) << delta;
        EXPECT_EQ(host.calls[0].function, event);
    }
}

// CornerColor is the colour the spin's faces are painted in, from the first paint on and again
// at every later one.
TEST(ScriptCtlSpin, CornerColorPaintsTheFaces) {
    paltest::GuiApp();
    Container host;
    buCSpinButton spin;
    ASSERT_GT(static_cast<IVDPUIC&>(spin).Create(host.m_hWnd, 0, 0, 16, 30, 0), 0);
    // Counts clearly red pixels. The test colour 210, 20, 20 passes the limits with room to spare,
    // so slight shading of the faces still counts.
    auto reddish = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
            }
        return n;
    };
    // 480 pixels: fewer than 48 may be red before the put and more than 160 must be after it. The
    // wide gap leaves room for whatever else is drawn on the faces.
    const int area = 16 * 30;
    EXPECT_LT(reddish(paltest::Grab(spin)), area / 10);
    const PimColor red = RgbMakePimColor(pal::RGB(210, 20, 20));
    EXPECT_EQ(spin.PutPropertyText("CornerColor", std::to_string(red)), 1);
    EXPECT_EQ(spin.GetCornerColor(), red);
    EXPECT_GT(reddish(paltest::Grab(spin)), area / 3);
    // Forces another full paint, which would show a colour that lasted for one paint only.
    spin.Invalidate(pal::TRUE);
    EXPECT_GT(reddish(paltest::Grab(spin)), area / 3);
}

TEST(ScriptCtlScrollBar, RangeTextsPageHasNoReadingAndScrollRunsOnScroll) {
    paltest::GuiApp();
    Container host;
    buCHScrollBar bar;
    static_cast<IVDPUIC&>(bar).SetName("hsb");
    ASSERT_GT(static_cast<IVDPUIC&>(bar).Create(host.m_hWnd, 0, 0, 200, 16, 0), 0);
    scriptctl_test::ExpectDefaultsRoundTrip(bar, {{"Page", ""}});
    bar.PutPropertyText("Maximum", "50");
    bar.PutPropertyText("Value", "20");
    EXPECT_EQ(Read(bar, "Maximum"), "50");
    EXPECT_EQ(Read(bar, "Value"), "20");
    // Starts non-empty to show that the read empties the string as well as answering 0.
    std::string text = "x";
    EXPECT_EQ(bar.GetPropertyText("Page", &text), 0);
    EXPECT_EQ(text, "");
    // Two events are sent but one call is expected: code 99 runs no function.
    bar.SendCtrlEvent(MakeEventWParam(bar.GetDlgCtrlID(), CE_SCROLLCHANGED), 0);
    bar.SendCtrlEvent(MakeEventWParam(bar.GetDlgCtrlID(), 99), 0);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "void hsb_OnScroll()");

    buCVScrollBar vbar;
    ASSERT_GT(static_cast<IVDPUIC&>(vbar).Create(host.m_hWnd, 0, 20, 16, 200, 0), 0);
    EXPECT_EQ(vbar.Bar().GetStyle() & pal::SBS_VERT, pal::SBS_VERT);
    // SBS_HORZ is 0, so a horizontal bar can be told only by the missing SBS_VERT bit.
    EXPECT_EQ(bar.Bar().GetStyle() & pal::SBS_VERT, 0u);
}

// Each put changes one end of the range and must carry the other over: 20-100 after the minimum,
// then 20-50 after the maximum.
TEST(ScriptCtlProgress, EachEndKeepsTheOther) {
    paltest::GuiApp();
    Container host;
    buCProgressCtrl bar;
    ASSERT_GT(static_cast<IVDPUIC&>(bar).Create(host.m_hWnd, 0, 0, 200, 16, 0), 0);
    scriptctl_test::ExpectDefaultsRoundTrip(bar);
    bar.PutPropertyText("Minimum", "20");
    EXPECT_EQ(Read(bar, "Minimum") + "-" + Read(bar, "Maximum"), "20-100");
    bar.PutPropertyText("Maximum", "50");
    EXPECT_EQ(Read(bar, "Minimum") + "-" + Read(bar, "Maximum"), "20-50");
    // 30 lies inside 20-50, so the bar has no reason to clamp it.
    bar.PutPropertyText("Value", "30");
    EXPECT_EQ(Read(bar, "Value"), "30");
}

// The splitter only reports a move; the window given to SetPane has to act on it. This container
// just records the notice, so the panes stay where they are.
TEST(ScriptCtlSplitter, AMoveIsNoticedToTheSetPaneWindowWhichMovesThePanes) {
    paltest::GuiApp();
    Container host;
    paltest::HostWindow elsewhere(100, 100);
    buCSplitter splitter;
    static_cast<IVDPUIC&>(splitter).SetName("spl");
    ASSERT_GT(static_cast<IVDPUIC&>(splitter).Create(host.m_hWnd, 100, 0, 4, 200, 0), 0);
    scriptctl_test::ExpectDefaultsRoundTrip(splitter);
    splitter.PutPropertyText("Direction", "CD_VERTICAL");
    EXPECT_EQ(Read(splitter, "Direction"), "CD_VERTICAL");

    // Moved before SetPane: no notice anywhere.
    splitter.MovePanes(15);
    EXPECT_EQ(host.Count(CNC_SPLITTER), 0);

    // The panes meet the splitter without a gap: the left one ends at 100, the splitter takes 4,
    // and the right one starts at 104.
    pal::CWnd left;
    pal::CWnd right;
    ASSERT_TRUE(
        left.CreateEx(0, nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, 0, 0, 100, 200, host.m_hWnd, 1));
    ASSERT_TRUE(
        right.CreateEx(0, nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, 104, 0, 96, 200, host.m_hWnd, 2));
    splitter.SetPane(host.m_hWnd, left.m_hWnd, right.m_hWnd);
    splitter.MovePanes(15);
    ASSERT_EQ(host.Count(CNC_SPLITTER), 1);
    EXPECT_EQ(host.splitter.size, 24);
    // CD_VERTICAL describes the bar, which stands upright and therefore travels along x.
    EXPECT_TRUE(host.splitter.along_x);
    // The cast compares the interface pointer, which may differ from the address of the whole
    // object.
    EXPECT_EQ(host.splitter.splitter, static_cast<IVDPUIC*>(&splitter));
    EXPECT_EQ(host.splitter.first_pane, left.m_hWnd);
    EXPECT_EQ(host.splitter.second_pane, right.m_hWnd);
    EXPECT_EQ(host.splitter.offset, 15);
    // The splitter itself moved nothing.
    pal::RECT rc{};
    left.GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 100);

    splitter.SendCtrlEvent(MakeEventWParam(splitter.GetDlgCtrlID(), CE_SPLITTERMOVED), 0);
    // Neither MovePanes call was followed by a script call, so the single one here comes from the
    // event just sent.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "void spl_OnSplitPosChanged()");
}

}  // namespace
