// The script canvas: its border rings, its windowless children (overlaps go to the later one,
// hidden ones take no clicks), its children's calls passed on, and OnShow.

#include <gtest/gtest.h>

#include "../scriptctl/canvas.h"
#include "../scriptctl/script_label.h"
#include "../scriptctl/script_tab.h"
#include "pal/dc.h"
#include "scriptctl_fixture.h"
#include "zeldrawing/color.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

TEST(ScriptCtlCanvas, BorderStylesDrawTheirRings) {
    paltest::GuiApp();
    Container host;
    buCCanvas canvas;
    ASSERT_GT(static_cast<IVDPUIC&>(canvas).Create(host.m_hWnd, 0, 0, 40, 30, 0), 0);
    const pal::COLORREF border = pal::RGB(200, 0, 0);
    const pal::COLORREF back = pal::RGB(0, 0, 200);
    // The property takes the colour as the decimal text of its RgbMakePimColor value, while the
    // pixels read back below are compared as plain COLORREF values.
    canvas.PutPropertyText("BorderColor", std::to_string(RgbMakePimColor(border)));
    canvas.PutPropertyText("BackColor", std::to_string(RgbMakePimColor(back)));
    struct Case {
        const char* style;
        // Row 5 is clear of the corners, so the three samples step inwards from the left edge: the
        // outer ring, the second ring and the inside. One ring gives border, back, back; two give
        // border, border, back.
        pal::COLORREF at0, at1, at2;  // pixels (0,5), (1,5), (2,5)
    };
    const Case cases[] = {
        {"CBS_THINCOLOR", border, back, back},
        {"CBS_LARGECOLOR", border, border, back},
        {"CBS_NONE", back, back, back},
        {"", back, back, back},  // 12, beyond the table (put_BorderStyle): no border
    };
    for (const Case& c : cases) {
        // The empty style marks the row that goes in by number through the setter instead of by
        // text.
        if (*c.style != 0) {
            canvas.PutPropertyText("BorderStyle", c.style);
        } else {
            canvas.SetBorderStyle(12);
        }
        // A fresh image for each row, so a ring from the row before cannot show through.
        paltest::ImageDC dc(40, 30);
        canvas.PaintTo(&dc);
        EXPECT_EQ(dc.Pixel(0, 5), c.at0) << c.style;
        EXPECT_EQ(dc.Pixel(1, 5), c.at1) << c.style;
        EXPECT_EQ(dc.Pixel(2, 5), c.at2) << c.style;
        EXPECT_EQ(dc.Pixel(39, 29), c.at0) << c.style;  // the last column and row too
    }
}

TEST(ScriptCtlCanvas, WindowlessChildrenTakeClicksFromTheTopAndCallsPassOn) {
    paltest::GuiApp();
    Container host;
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    buCCanvas canvas;
    canvas.SetName("cnv");
    ASSERT_GT(static_cast<IVDPUIC&>(canvas).Create(host.m_hWnd, 0, 0, 300, 200, 0), 0);
    const pal::WPARAM canvas_id = static_cast<pal::WPARAM>(canvas.GetDlgCtrlID());
    // The labels are declared after the canvas, so they are destroyed before it, while their
    // container still exists.
    buCLabel first;
    buCLabel second;
    first.SetName("lblFirst");
    second.SetName("lblSecond");
    // The first label covers x 10 to 110 and y 10 to 50, the second x 50 to 150 and y 30 to 70. So
    // (60, 35) lies in both and (20, 20) in the first alone; the clicks below rely on this.
    ASSERT_GT(static_cast<IVDPUIC&>(first).Create(canvas.m_hWnd, 10, 10, 100, 40, 0), 0);
    ASSERT_GT(static_cast<IVDPUIC&>(second).Create(canvas.m_hWnd, 50, 30, 100, 40, 0), 0);
    first.SetBackColor(RgbMakePimColor(pal::RGB(0, 0, 255)));
    second.SetBackColor(RgbMakePimColor(pal::RGB(0, 255, 0)));
    const QImage image = paltest::Grab(canvas);
    EXPECT_EQ(paltest::PixelAt(image, 20, 20), pal::RGB(0, 0, 255));
    EXPECT_EQ(paltest::PixelAt(image, 60, 35), pal::RGB(0, 255, 0));  // the later one on top

    host.calls.clear();
    paltest::Click(canvas, pal::POINT{60, 35});
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "void lblSecond_OnClick()");
    paltest::DoubleClick(canvas, pal::POINT{20, 20});
    // Just the last call is checked, since the presses of a double click may bring other calls
    // before it.
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back().function, "void lblFirst_OnDBLClick()");

    // Hidden, the second label gives up the point: the same click at (60, 35) now reaches the
    // first.
    static_cast<IVDPUIC&>(second).Show(0);
    host.calls.clear();
    paltest::Click(canvas, pal::POINT{60, 35});
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "void lblFirst_OnClick()");

    // OnShow comes from the canvas itself, with its own id.
    host.calls.clear();
    canvas.ShowWindow(pal::SW_HIDE);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "void cnv_OnShow(bool bShow, uint unStatus)");
    EXPECT_EQ(host.calls[0].wParam & 0xFFFFu, canvas_id);
    ASSERT_EQ(host.calls[0].args.size(), 2u);
    EXPECT_EQ(host.calls[0].args[0].vt, pal::VT_BOOL);
    EXPECT_EQ(host.calls[0].args[0].boolVal, pal::VARIANT_FALSE);
    EXPECT_EQ(host.calls[0].args[1].vt, pal::VT_UI4);
}

TEST(ScriptCtlCanvas, ShownWithoutAScriptItShowsAndCreatesNothingLater) {
    paltest::GuiApp();
    Container host;
    buCCanvas canvas;
    canvas.SetName("cnv");
    ASSERT_GT(static_cast<IVDPUIC&>(canvas).Create(host.m_hWnd, 0, 0, 100, 100, 4), 0);
    canvas.PutPropertyText("CreateChildsOnShow", "true");
    EXPECT_FALSE(canvas.IsWindowVisible());
    static_cast<IVDPUIC&>(canvas).Show(1);
    EXPECT_TRUE(canvas.IsWindowVisible());
    // The flag is set with no child made: it tells that the creation step is over, not that
    // children exist.
    EXPECT_TRUE(canvas.ChildrenCreated());
}

// A child that registers with a canvas or a tab control takes its container's design flag: on
// the builder's design surface (created with flag 8) the whole tree below is in design mode, at
// run time none of it is.
TEST(ScriptCtlCanvas, ChildrenTakeTheDesignFlagOfTheirContainer) {
    paltest::GuiApp();
    for (const bool design : {false, true}) {
        SCOPED_TRACE(design);
        Container host;
        buCCanvas canvas;
        ASSERT_GT(static_cast<IVDPUIC&>(canvas).Create(host.m_hWnd, 0, 0, 200, 150, design ? 8 : 0), 0);
        EXPECT_EQ(canvas.GetDesignMode(), design ? 1 : 0);
        buCLabel on_canvas;
        buCTabCtrl tab;
        buCLabel on_tab;
        // The children are created with flags 0, so a design mode of 1 can come from their
        // container alone. The order matters: the tab takes the flag from the canvas first, and
        // the label on the tab then takes it from the tab, two levels below the canvas that was
        // given the 8.
        ASSERT_GT(static_cast<IVDPUIC&>(on_canvas).Create(canvas.m_hWnd, 5, 5, 40, 20, 0), 0);
        ASSERT_GT(static_cast<IVDPUIC&>(tab).Create(canvas.m_hWnd, 0, 40, 180, 100, 0), 0);
        ASSERT_GT(static_cast<IVDPUIC&>(on_tab).Create(tab.m_hWnd, 5, 30, 40, 20, 0), 0);
        EXPECT_EQ(on_canvas.GetDesignMode(), design ? 1 : 0);
        EXPECT_EQ(tab.GetDesignMode(), design ? 1 : 0);
        EXPECT_EQ(on_tab.GetDesignMode(), design ? 1 : 0);
    }
}

}  // namespace
