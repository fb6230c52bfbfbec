// The candle scroll bar: the candle's colour and scale, its drawing on the track, and scrolling
// from the embedded bar with event 110.

#include <gtest/gtest.h>

#include <vector>

#include "../controls/candle.h"
#include "../controls/controltypes.h"
#include "zctest.h"

using pal::CRect;
using pal::UINT;

QB_EXPORT_C zelcontrol::ICandleScroll* zelCreateCandleScroll();

namespace {

class CandleParent : public paltest::HostWindow {
public:
    CandleParent() : HostWindow(240, 300) {}
    std::vector<pal::WPARAM> events;
    pal::LRESULT WindowProc(UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) events.push_back(wParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

class Candle : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

struct MadeCandle {
    zelcontrol::ICandleScroll* iface = zelCreateCandleScroll();
    CCandleScroll* control = static_cast<CCandleScroll*>(iface->GetWnd());
    ~MadeCandle() { iface->GetUnknown()->Release(); }
};

TEST_F(Candle, ColourFollowsTheMoveAndTheBasePriceWhenFlat) {
    MadeCandle made;
    struct Case {
        double open, current, base;
        pal::COLORREF color;
    };
    const Case cases[] = {{5000, 5100, 0, 0x0000FF},
                          {5000, 4900, 0, 0xFF0000},
                          {5000, 5000, 4900, 0x0000FF},
                          {5000, 5000, 5100, 0xFF0000}};
    for (const Case& c : cases) {
        made.control->SetPriceScale(c.base, 6000, 4000);
        made.control->SetCandle(c.open, 0, 0, c.current);
        EXPECT_EQ(made.control->CandleColor(), c.color) << c.open << " " << c.current << " " << c.base;
    }
    // Open, high and low of 0 take the current price: a flat candle.
    made.control->SetPriceScale(0, 6000, 4000);
    made.control->SetCandle(0, 0, 0, 5000);
    EXPECT_EQ(made.control->PriceOffset(5000, 200), 100);  // the middle of a 205-pixel track
    EXPECT_EQ(made.control->PriceOffset(6000, 200), 200);
    made.control->SetPriceScale(0, 5000, 5000);  // no span: everything at the bottom
    EXPECT_EQ(made.control->PriceOffset(5500, 200), 0);
}

TEST_F(Candle, TheCandleIsDrawnOnAVerticalTrackOnlyWithAScale) {
    CandleParent parent;
    MadeCandle made;
    made.control->SetPriceScale(4900, 6000, 4000);
    made.control->SetCandle(5000, 5600, 4600, 5400);
    ASSERT_TRUE(made.control->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(10, 10, 30, 260),
                                     &parent, 7));
    made.iface->SetRangeMax(100);
    made.iface->SetPageSize(100);  // the thumb covers the whole track
    QImage image = paltest::Grab(*made.control);
    zctest::SaveArtefact(image, "candle_scroll");
    const CRect track = made.control->Bar().TrackRect();
    const int h = track.Height() - 5;
    const int xc = track.left + track.Width() / 2;
    const int y_high = track.bottom - made.control->PriceOffset(5600, h);
    const int y_current = track.bottom - made.control->PriceOffset(5400, h);
    const int y_open = track.bottom - made.control->PriceOffset(5000, h);
    // The wick above the body in the candle colour (red: the price rose).
    EXPECT_EQ(paltest::PixelAt(image, xc, y_high + 1), 0x0000FF);
    // The body's frame at its top, and a shade of red inside it.
    EXPECT_EQ(paltest::PixelAt(image, xc, y_current), 0x0000FF);
    const pal::COLORREF inside = paltest::PixelAt(image, xc + 1, (y_current + y_open) / 2);
    EXPECT_EQ(pal::GetRValue(inside), 255);
    EXPECT_LT(pal::GetGValue(inside), 255);
    EXPECT_EQ(pal::GetGValue(inside), pal::GetBValue(inside));

    // Without a scale, or with the candle hidden, no red is drawn.
    made.control->SetPriceScale(0, 0, 0);
    image = paltest::Grab(*made.control);
    EXPECT_NE(paltest::PixelAt(image, xc, y_current), 0x0000FF);
    EXPECT_NE(paltest::PixelAt(image, xc, y_high + 1), 0x0000FF);

    MadeCandle flat;
    flat.control->SetVertical(0);
    flat.control->SetPriceScale(4900, 6000, 4000);
    flat.control->SetCandle(5000, 5600, 4600, 5400);
    ASSERT_TRUE(flat.control->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(40, 10, 240, 30),
                                     &parent, 8));
    flat.iface->SetPageSize(100);
    image = paltest::Grab(*flat.control);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y)
            ASSERT_NE(paltest::PixelAt(image, x, y), 0x0000FF) << x << "," << y;
    }
}

TEST_F(Candle, BarScrollingMovesThePositionAndTellsTheParent) {
    CandleParent parent;
    MadeCandle made;
    ASSERT_TRUE(made.control->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, CRect(10, 10, 30, 260),
                                     &parent, 7));
    made.iface->SetRangeMin(5);
    made.iface->SetRangeMax(50);
    made.iface->SetPageSize(10);
    made.iface->SetPos(20);
    CXeScrollBar& bar = made.control->Bar();
    auto scroll = [&](UINT code, int pos = 0) {
        made.control->SendMessage(pal::WM_VSCROLL, pal::MAKEWPARAM(static_cast<int>(code), pos),
                                  static_cast<pal::LPARAM>(bar.m_hWnd));
    };
    scroll(pal::SB_LINEDOWN);
    EXPECT_EQ(made.iface->GetPos(), 21);
    scroll(pal::SB_PAGEUP);
    EXPECT_EQ(made.iface->GetPos(), 11);
    scroll(pal::SB_THUMBTRACK, 30);
    EXPECT_EQ(made.iface->GetPos(), 30);
    scroll(pal::SB_ENDSCROLL);
    // SB_TOP asks for 0; the bar keeps its minimum.
    scroll(pal::SB_TOP);
    EXPECT_EQ(made.iface->GetPos(), 5);
    ASSERT_EQ(parent.events.size(), 4u);
    for (pal::WPARAM w : parent.events)
        EXPECT_EQ(w, 7u | (110u << 16));
    // A press on the bar's second arrow goes the same way.
    paltest::Click(bar, {8, 245});
    EXPECT_EQ(made.iface->GetPos(), 6);
    EXPECT_EQ(parent.events.size(), 5u);
}

TEST_F(Candle, FactoryMakesTheControlById) {
    zelcore::IZelUnknown* unknown = zelCreateObject(541);
    ASSERT_NE(unknown, nullptr);
    unknown->Release();
}

}  // namespace
