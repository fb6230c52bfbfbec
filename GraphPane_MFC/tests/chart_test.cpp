// The chart window: data list, panes, layout and view, painting of candles, averages, volume
// and lines, the newest-bar update, the cross line, indicators, tooltip and pane resizing.

#include <QCoreApplication>

#include <cmath>

#include "charttest.h"
#include "pal/text.h"

using namespace charttest;
using pal::CRect;

namespace {

const Bar kBars[10] = {
    {100, 120, 90, 110, 1000},   // up
    {110, 115, 95, 100, 900},    // down
    {100, 130, 100, 125, 1500},  // up
    {125, 125, 105, 110, 1500},  // down
    {110, 118, 108, 110, 800},   // open = close, close = previous close: up
    {112, 115, 100, 105, 0},     // down, no volume
    {100, 110, 95, 100, 700},    // open = close, close below previous close: down
    {100, 140, 98, 135, 1200},   // up
    {135, 138, 120, 122, 1100},  // down
    {122, 150, 120, 148, 1300},  // up
};

void AppendAll(CTChart& chart, int count = 10) {
    for (int i = 0; i < count; ++i)
        Append(chart, kBars[i], i + 1);
}

int Mid(const CSubChart* pane, int index) {
    return static_cast<int>(pane->BarMiddle(index));
}

pal::LPARAM At(int x, int y) {
    return pal::MAKELPARAM(x, y);
}

}  // namespace

TEST(CTChartData, EmptyBarOutsideTheDataAndNoLastValueWhenEmpty) {
    CTChart chart;
    EXPECT_EQ(chart.GetLastValue(), nullptr);
    CChartValue* empty = chart.GetChartValue(-1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_Date.GetYear(), 1977);
    EXPECT_EQ(empty->m_Date.GetMonth(), 1);
    EXPECT_EQ(empty->m_Date.GetDay(), 1);
    EXPECT_EQ(empty->m_Date.GetHour(), 1);
    EXPECT_EQ(empty->m_Date.GetMinute(), 1);
    EXPECT_EQ(empty->m_Date.GetSecond(), 0);
    for (double v : empty->m_dValue)
        EXPECT_EQ(v, 0.0);

    CChartValue* bar = chart.AppendData(Day(4), 1, 2, 3, 4, 5, "note");
    EXPECT_TRUE(bar->m_strText.empty());  // texts are accepted, not stored
    EXPECT_EQ(bar->m_Date.GetDay(), 4);
    EXPECT_EQ(chart.GetChartValue(1), empty);
    EXPECT_EQ(chart.GetChartValue(0), bar);
    EXPECT_EQ(chart.GetLastValue(), bar);
    EXPECT_EQ(chart.AppendData(7.5, "x")->m_dValue[0], 7.5);
    EXPECT_TRUE(chart.GetLastValue()->m_strText.empty());
    EXPECT_EQ(chart.GetDataCount(), 2);
}

TEST(CTChartData, HeadInsertRemoveAndClear) {
    CTChart chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_PRICE, 100);
    AppendAll(chart, 3);
    CChartValue* head = chart.AppendDataToHead();
    EXPECT_EQ(chart.GetChartValue(0), head);
    EXPECT_EQ(chart.GetChartValue(1)->m_dValue[3], 110);
    EXPECT_TRUE(chart.RemoveHeadData());
    EXPECT_EQ(chart.GetChartValue(0)->m_dValue[3], 110);
    EXPECT_EQ(chart.GetDataCount(), 3);

    chart.SetEndPos(3);
    EXPECT_TRUE(chart.ClearData());
    EXPECT_EQ(chart.GetDataCount(), 0);
    EXPECT_EQ(chart.GetDisplayCount(), 0);
    EXPECT_EQ(pane->m_nStartIndex, 0);
    EXPECT_EQ(pane->m_nEndIndex, 0);
    EXPECT_EQ(chart.GetLastValue(), nullptr);
    EXPECT_EQ(chart.ModifyLastData(5.0), nullptr);
    EXPECT_TRUE(chart.RemoveHeadData());  // nothing to remove is no failure
}

TEST(CTChartPanes, QueriesOfMissingPanesAndHiding) {
    CTChart chart;
    chart.AppendSubChart(SUBCHART_PRICE, 70);
    chart.AppendSubChart(SUBCHART_VOLUME, 30);
    EXPECT_EQ(chart.GetSubChartCount(), 2);
    EXPECT_EQ(chart.GetSubChartType(1), SUBCHART_VOLUME);
    EXPECT_EQ(chart.GetSubChartType(5), 10000);
    EXPECT_EQ(chart.GetSubChartName(5), "NONE");
    EXPECT_EQ(chart.GetSubChartName(-1), "NONE");
    EXPECT_EQ(chart.GetSubChartName(0), "NOT SETTING");
    EXPECT_EQ(chart.GetSubChart(2), nullptr);
    EXPECT_FALSE(chart.SetHidden(5, true));
    EXPECT_FALSE(chart.GetHidden(5));
    EXPECT_TRUE(chart.SetHidden(1, true));
    EXPECT_TRUE(chart.GetHidden(1));
    EXPECT_EQ(chart.DeleteSubChart(0), 1);
    EXPECT_EQ(chart.GetSubChartType(0), SUBCHART_VOLUME);
    EXPECT_EQ(chart.DeleteSubChart(9), 1);
    chart.ClearAllSubChart();
    EXPECT_EQ(chart.GetSubChartCount(), 0);
    EXPECT_EQ(chart.GetEndPos(), 0);
}

TEST(CTChartView, DisplayCountLimitsAndBarWidth) {
    ChartWindow w;
    CTChart& chart = *w.chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_PRICE, 100);
    for (int i = 0; i < 30; ++i)
        chart.AppendData(100.0 + i);
    struct Case {
        int count;
        bool limit;
        int expected;
    };
    for (const Case& c : {Case{0, false, 1}, Case{-3, false, 1}, Case{100, true, 30}, Case{100, false, 100},
                          Case{20, true, 20}}) {
        EXPECT_EQ(chart.SetDisplayCount(c.count, c.limit), c.expected) << c.count << " " << c.limit;
        EXPECT_EQ(chart.GetDisplayCount(), c.expected);
        EXPECT_DOUBLE_EQ(pane->m_dIntervalX, 318.0 / c.expected);
    }
}

// Panes are stacked by weight from the top of the area inside the margins, above the date axis.
TEST(CTChartView, PaneLayoutByWeightAndHiddenPanes) {
    ChartWindow w(400, 300);
    CTChart& chart = *w.chart;
    CSubChart* price = chart.AppendSubChart(SUBCHART_PRICE, 3);
    CSubChart* volume = chart.AppendSubChart(SUBCHART_VOLUME, 1);
    EXPECT_EQ(chart.GetSubChartArea(), CRect(5, 0, 395, 282));
    EXPECT_EQ(price->m_rcArea, CRect(5, 0, 395, 211));
    EXPECT_EQ(volume->m_rcArea, CRect(5, 212, 395, 282));
    EXPECT_EQ(price->GetGraphRect(), CRect(6, 2, 345, 211));
    EXPECT_EQ(price->GetGraphDrawRect(), CRect(7, 2, 325, 211));
    EXPECT_EQ(price->GetDivisionRect(), CRect(345, 2, 395, 211));
    EXPECT_EQ(chart.GetDivisionArea(), CRect(7, 282, 345, 300));

    chart.SetHidden(0, true);
    EXPECT_TRUE(price->m_rcArea.IsRectEmpty());
    EXPECT_EQ(volume->m_rcArea, CRect(5, 0, 395, 282));
    chart.SetHidden(0, false);
    EXPECT_EQ(volume->m_rcArea, CRect(5, 212, 395, 282));

    w.chart->MoveWindow(0, 0, 300, 200);  // WM_SIZE places the panes again
    EXPECT_EQ(price->m_rcArea, CRect(5, 0, 295, 136));
    EXPECT_DOUBLE_EQ(price->m_dIntervalX, (295 - 5 - 1 - 50 - 1 - 20) / 50.0);
}

// The visible range ends at the pane's end index, keeps the display count where the data
// allows it and never runs past the data.
TEST(CTChartView, VisibleRangeAndPositions) {
    CTChart chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_PRICE, 100);
    for (int i = 0; i < 30; ++i)
        chart.AppendData(1.0 * i);
    chart.SetDisplayCount(10, false);
    struct Case {
        int end, first_out, end_out;
    };
    // An end index past the data: the chart's own recalculation (after SetEndPos) has already
    // brought the view back to the last full page (end 40 -> 30, range 20..30).
    for (const Case& c :
         {Case{0, 0, 10}, Case{25, 15, 25}, Case{40, 20, 30}, Case{5, 0, 10}, Case{30, 20, 30}}) {
        chart.SetEndPos(c.end);
        int first = -1, end = -1;
        pane->GetDisplayValueRange(first, end);
        EXPECT_EQ(first, c.first_out) << c.end;
        EXPECT_EQ(end, c.end_out) << c.end;
        EXPECT_EQ(pane->m_nEndIndex, c.end_out);
    }
    EXPECT_EQ(chart.SetStartPos(12), 12);
    EXPECT_EQ(chart.GetEndPos(), 22);
    EXPECT_EQ(chart.GetStartPos(), 12);
}

// Candles in the up and down colours (open = close decided by the previous close), the
// five-bar average drawn over them, in one offscreen grab.
TEST(CTChartPaint, CandlesAndMovingAverage) {
    ChartWindow w;
    CTChart& chart = *w.chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_PRICE, 100);
    AppendAll(chart);
    chart.SetDisplayCount(10, true);
    chart.SetEndPos(10);
    const QImage image = w.Grab();
    SaveArtefact(image, "candles_and_average");

    EXPECT_DOUBLE_EQ(pane->m_dMax, 150);
    EXPECT_DOUBLE_EQ(pane->m_dMin, 90);
    double high = 0, low = 0, range = 0;
    pane->GetMaxMinValueApplyAll(high, low, range);
    EXPECT_DOUBLE_EQ(high, 162);
    EXPECT_DOUBLE_EQ(low, 84);
    EXPECT_EQ(pane->ValueToY(low), 282);
    EXPECT_EQ(pane->ValueToY(high), 2);

    auto px = [&](int x, double v) { return paltest::PixelAt(image, x, pane->ValueToY(v)); };
    // Up bar 0: red body and wick.
    EXPECT_EQ(px(Mid(pane, 0), 105), kRed);
    EXPECT_EQ(px(Mid(pane, 0), 116), kRed);
    // Down bar 1: white body, blue outline and wick.
    EXPECT_EQ(px(Mid(pane, 1) + 3, 105), kWhite);
    EXPECT_EQ(px(static_cast<int>(pane->BarLeft(1)) + 1, 105), kBlue);
    EXPECT_EQ(px(Mid(pane, 1), 113), kBlue);
    // Open = close: bar 4 (close equals the previous close) is up, bar 6 (below it) is down.
    EXPECT_EQ(px(Mid(pane, 4) - 4, 110), kRed);
    EXPECT_EQ(px(Mid(pane, 6) - 4, 100), kBlue);
    // The newest bar is drawn too (bar 9, up).
    EXPECT_EQ(px(Mid(pane, 9) + 3, 135), kRed);
    // Five-bar average of the closes at bars 5 and 7, drawn over the candles.
    EXPECT_DOUBLE_EQ(chart.GetChartValue(5)->m_dValue[10], 110);
    EXPECT_DOUBLE_EQ(chart.GetChartValue(7)->m_dValue[10], 112);
    EXPECT_EQ(px(Mid(pane, 5), 110), kGreen);
    EXPECT_EQ(px(Mid(pane, 7), 112), kGreen);
    // Background outside the panes, no ink left of the pane area.
    EXPECT_TRUE(paltest::InkBounds(image, kWhite, QRect(0, 0, 5, 300)).isEmpty());
}

// Volume columns start at the drawing bottom (0 is at the bottom of a scale from 0); the
// comparison mode decides their colours; a line pane draws its polyline.
TEST(CTChartPaint, VolumeColumnsByComparisonModeAndLinePane) {
    struct Case {
        int mode;
        pal::COLORREF bar2, bar4, bar6;
    };
    // Bar 2: volume, close and body up. Bar 4: volume down, close equal to the previous
    // close, open equal to the close. Bar 6: volume up (from none), close down, open equal to
    // the close.
    for (const Case& c :
         {Case{0, kRed, kNavy, kRed}, Case{1, kRed, kRed, kNavy}, Case{2, kRed, kRed, kRed}}) {
        ChartWindow w;
        CTChart& chart = *w.chart;
        chart.AppendSubChart(SUBCHART_PRICE, 2);
        CSubChart* volume = chart.AppendSubChart(SUBCHART_VOLUME, 1);
        CSubChart* line = chart.AppendSubChart(SUBCHART_LINE, 1);
        AppendAll(chart);
        chart.SetDisplayCount(10, true);
        chart.SetEndPos(10);
        chart.SetVolumeComp(c.mode);
        const QImage image = w.Grab();
        SaveArtefact(image, "volume_and_line_mode" + std::to_string(c.mode));

        const CRect draw = volume->GetGraphDrawRect();
        EXPECT_EQ(volume->ValueToY(0), draw.bottom);
        const int y = draw.bottom - 2;
        EXPECT_EQ(paltest::PixelAt(image, Mid(volume, 2), y), c.bar2) << c.mode;
        EXPECT_EQ(paltest::PixelAt(image, Mid(volume, 4), y), c.bar4) << c.mode;
        EXPECT_EQ(paltest::PixelAt(image, Mid(volume, 6), y), c.bar6) << c.mode;
        // Highest column reaches its value's level.
        EXPECT_NE(paltest::PixelAt(image, Mid(volume, 2), volume->ValueToY(1500) + 1), kWhite);
        EXPECT_EQ(paltest::PixelAt(image, Mid(volume, 2), volume->ValueToY(1500) - 2), kWhite);
        // No volume: one pixel just above the bottom.
        EXPECT_NE(paltest::PixelAt(image, Mid(volume, 5), draw.bottom - 1), kWhite);
        EXPECT_EQ(paltest::PixelAt(image, Mid(volume, 5), draw.bottom - 3), kWhite);

        // The line pane: a black polyline through the opens.
        EXPECT_EQ(paltest::PixelAt(image, Mid(line, 3), line->ValueToY(125)), 0u);
    }
}

TEST(CTChartPaint, EmptyChartPaintsPanesWithoutBars) {
    ChartWindow w;
    CTChart& chart = *w.chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_PRICE, 100);
    const QImage image = w.Grab();
    SaveArtefact(image, "empty_chart");
    EXPECT_EQ(pane->m_pDivision->m_nTickCount, 0);
    const CRect draw = pane->GetGraphDrawRect();
    EXPECT_TRUE(paltest::InkBounds(image, kWhite,
                                   QRect(draw.left + 1, draw.top + 1, draw.Width() - 2, draw.Height() - 2))
                    .isEmpty());

    // One bar: it fills the single column.
    Append(chart, kBars[0]);
    chart.SetDisplayCount(1, false);
    chart.ReDrawAll();
    const QImage one = w.Grab();
    SaveArtefact(one, "one_bar");
    EXPECT_EQ(paltest::PixelAt(one, Mid(pane, 0) + 20, pane->ValueToY(105)), kRed);
}

// The value axis gets a round step that fits the axis and covers the scale.
TEST(CTChartPaint, ValueAxisDivision) {
    ChartWindow w;
    CTChart& chart = *w.chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_PRICE, 100);
    AppendAll(chart);
    chart.SetDisplayCount(10, true);
    chart.SetEndPos(10);
    w.Grab();
    const CDivision& div = *pane->m_pDivision;
    EXPECT_EQ(div.m_rcArea, pane->GetDivisionRect());
    EXPECT_EQ(div.m_nGap, 8);
    // Scale 84..162 over 280 pixels.
    const double unit = std::pow(10.0, div.m_nExponent);
    EXPECT_GT(div.m_dStep, 0);
    EXPECT_DOUBLE_EQ(div.m_dStep / unit, std::round(div.m_dStep / unit));
    EXPECT_NEAR(div.m_dPixelPerStep, 280 * div.m_dStep / 78, 1e-9);
    EXPECT_LE(div.m_nTickCount * div.m_dPixelPerStep, 280);
    EXPECT_NEAR(std::remainder(84 + div.m_dFirstValue, div.m_dStep), 0.0, 1e-9);
    EXPECT_EQ(div.m_nTickCount, static_cast<int>((78 - div.m_dFirstValue) / div.m_dStep));
    EXPECT_DOUBLE_EQ(div.m_dLabelScale, 1.0);
    // The date axis: one tick per displayed bar, the widest bar width.
    EXPECT_EQ(chart.m_pDivision->m_nTickCount, 10);
    EXPECT_DOUBLE_EQ(chart.m_pDivision->m_dPixelPerStep, pane->m_dIntervalX);
}

// The first tick lies on a multiple of the step inside the scale, whichever side of zero the
// scale's low end is on; its pixel offset and the tick count follow from it.
TEST(CTChartPaint, ValueAxisFirstTickInsideTheScale) {
    const struct {
        const char* name;
        double values[3];
    } cases[] = {
        {"above zero", {130, 160, 230}},
        {"below zero", {-233, -160, -131}},
        {"across zero", {-130, 20, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartWindow w;
        CTChart& chart = *w.chart;
        CSubChart* pane = chart.AppendSubChart(SUBCHART_LINE, 100);
        for (double v : c.values)
            chart.AppendData(v);
        chart.SetDisplayCount(3, true);
        w.Grab();
        double high = 0, low = 0, range = 0;
        pane->GetMaxMinValueApplyAll(high, low, range);
        const CDivision& div = *pane->m_pDivision;
        const double step = div.m_dStep;
        ASSERT_GT(step, 0);
        const double first = div.m_dFirstValue;
        EXPECT_GE(first, 0.0) << "low " << low << " step " << step;
        EXPECT_LE(first, step);
        EXPECT_NEAR(std::remainder(low + first, step), 0.0, 1e-6) << "low " << low << " first " << first;
        EXPECT_NEAR(div.m_dFirstOffset, first * div.m_rcArea.Height() / range, 1e-6);
        // Every counted tick fits in the scale, and one more would not.
        EXPECT_LE(low + first + div.m_nTickCount * step, high + 1e-6);
        EXPECT_GT(low + first + (div.m_nTickCount + 1) * step, high);
    }
}

TEST(CTChartPaint, PausedChartDoesNotPaint) {
    ChartWindow w;
    CTChart& chart = *w.chart;
    chart.AppendSubChart(SUBCHART_PRICE, 100);
    AppendAll(chart);
    chart.SetDisplayCount(10, true);
    chart.SetEndPos(10);
    const QImage before = w.Grab();
    EXPECT_TRUE(chart.SetPauseDrawChartUse(true));
    chart.ModifyLastData(Day(10), 122, 150, 90, 91, 1300);
    chart.SetDisplayCount(5, false);
    chart.ReDrawAll();
    chart.ReDrawSubCharts();
    EXPECT_EQ(w.Grab(), before);
    chart.SetPauseDrawChartUse(false);
    chart.ReDrawAll();
    EXPECT_NE(w.Grab(), before);
}

// The newest bar is redrawn alone over its saved background while its values stay inside the
// scale; the result equals a full repaint, also when the chart holds fewer bars than it
// displays (the newest bar is then not in the last column).
TEST(CTChartLast, NewestBarRedrawnAloneMatchesFullRepaint) {
    for (int display : {10, 16}) {
        ChartWindow w;
        CTChart& chart = *w.chart;
        CSubChart* pane = chart.AppendSubChart(SUBCHART_PRICE, 3);
        chart.AppendSubChart(SUBCHART_VOLUME, 1);
        AppendAll(chart);
        chart.SetDisplayCount(display, false);
        chart.SetEndPos(10);
        w.Grab();
        // Within the scale (90..150): an up bar turns into a down bar and back.
        // The extremes stay on other bars (high 150 is kept), so the scale is unchanged.
        const Bar updates[] = {
            {122, 150, 121, 147, 1310}, {122, 150, 95, 96, 1320}, {122, 150, 100, 131, 1330}};
        for (const Bar& b : updates) {
            chart.ModifyLastData(Day(10), b.open, b.high, b.low, b.close, b.volume);
            pal::RECT update{};
            EXPECT_FALSE(chart.GetUpdateRect(&update)) << display;
        }
        EXPECT_EQ(w.SurfacePixel(Mid(pane, 9) + 3, pane->ValueToY(126)), kRed) << display;
        const QImage partial = chart.Surface().convertToFormat(QImage::Format_RGB32);
        SaveArtefact(partial, "newest_bar_redrawn_" + std::to_string(display));
        chart.ReDrawAll();
        w.Grab();
        const QImage full = chart.Surface().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(partial, full) << display;
    }
}

TEST(CTChartLast, NewestBarOutsideTheScaleRepaintsTheChart) {
    ChartWindow w;
    CTChart& chart = *w.chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_PRICE, 100);
    AppendAll(chart);
    chart.SetDisplayCount(10, true);
    chart.SetEndPos(10);
    w.Grab();
    chart.ModifyLastData(Day(10), 122, 170, 120, 168, 1300);
    pal::RECT update{};
    EXPECT_TRUE(chart.GetUpdateRect(&update));
    EXPECT_EQ(CRect(update), CRect(0, 0, 400, 300));
    const QImage image = w.Grab();
    EXPECT_DOUBLE_EQ(pane->m_dMax, 170);
    EXPECT_EQ(paltest::PixelAt(image, Mid(pane, 9) + 3, pane->ValueToY(165)), kRed);
}

// The cross line and the indicator boxes follow the mouse and leave no trace.
TEST(CTChartMouse, CrossLineAndIndicatorsLeaveNoTrace) {
    ChartWindow w;
    CTChart& chart = *w.chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_PRICE, 100);
    AppendAll(chart);
    chart.SetDisplayCount(10, true);
    chart.SetEndPos(10);
    w.Grab();
    const QImage clean = chart.Surface().copy();

    // Between bars 0 and 1 where the background is white above the candles.
    const int x = static_cast<int>(pane->BarLeft(1)) - 1, y = 20;
    chart.SendMessage(pal::WM_MOUSEMOVE, 0, At(x, y));
    EXPECT_EQ(pal::CWnd::GetCapture(), &chart);
    EXPECT_EQ(w.SurfacePixel(x, 10), kRed);
    EXPECT_EQ(w.SurfacePixel(x, 250), kRed);
    EXPECT_EQ(w.SurfacePixel(100, y), kRed);
    EXPECT_EQ(w.SurfacePixel(x, 285), kWhite);  // the vertical line ends at the pane area
    // The value box on the axis at the mouse height.
    EXPECT_EQ(chart.m_rcIndicatorRight.left, pane->GetDivisionRect().left + 1);
    EXPECT_EQ(w.SurfacePixel(chart.m_rcIndicatorRight.left, y), 0u);  // black border
    EXPECT_EQ(w.SurfacePixel(chart.m_rcIndicatorRight.left + 1, chart.m_rcIndicatorRight.top + 1), 0xE1FFFFu);
    SaveArtefact(chart.Surface(), "cross_line");

    chart.SendMessage(pal::WM_MOUSEMOVE, 0, At(x + 40, y + 30));
    EXPECT_EQ(w.SurfacePixel(x, 10), kWhite);  // old lines gone
    EXPECT_EQ(w.SurfacePixel(x + 40, 10), kRed);

    chart.SendMessage(pal::WM_MOUSEMOVE, 0, At(-5, y));  // left the window
    EXPECT_EQ(chart.Surface(), clean);
    EXPECT_EQ(pal::CWnd::GetCapture(), nullptr);

    // Switched off: nothing drawn.
    chart.SetCrossLineUse(false);
    chart.SetIndicatorUse(false);
    chart.SendMessage(pal::WM_MOUSEMOVE, 0, At(x, y));
    EXPECT_EQ(chart.Surface(), clean);
    chart.SendMessage(pal::WM_MOUSEMOVE, 0, At(500, y));
}

// The tooltip control, one tool for the whole chart, holds the bar under the mouse and shows it
// after its delay; outside the drawing area or the data it goes, and comes back over a bar.
TEST(CTChartMouse, TooltipForTheBarUnderTheMouse) {
    ChartWindow w;
    CTChart& chart = *w.chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_PRICE, 100);
    AppendAll(chart);
    chart.SetDisplayCount(10, true);
    chart.SetEndPos(10);
    w.Grab();
    ASSERT_TRUE(chart.m_ToolTip.IsWindow());
    EXPECT_EQ(chart.m_ToolTip.GetToolCount(), 1);
    EXPECT_EQ(chart.m_ToolTip.GetDelayTime(pal::TTDT_INITIAL), 1000);
    EXPECT_EQ(chart.m_ToolTip.GetMaxTipWidth(), 500);
    const auto text = [&] {
        std::string t;
        chart.m_ToolTip.GetText(t, &chart);
        return t;
    };
    const auto shown = [&] { return chart.m_ToolTip.IsWindowVisible() != pal::FALSE; };

    for (int index : {0, 3, 9}) {
        const pal::POINT p{Mid(pane, index), 100};
        EXPECT_EQ(chart.IndexFromPoint(pane, p), index);
        paltest::MouseMove(chart, p);
        char expected[200];
        std::snprintf(expected, sizeof expected, "\n\n%s%10.0f\n%s%10.0f\n%s%10.0f\n%s%10.0f\n%s%10.0f\n",
                      pal::ToCp949("시가:").c_str(), kBars[index].open, pal::ToCp949("고가:").c_str(),
                      kBars[index].high, pal::ToCp949("저가:").c_str(), kBars[index].low,
                      pal::ToCp949("종가:").c_str(), kBars[index].close, pal::ToCp949("거래량:").c_str(),
                      kBars[index].volume);
        EXPECT_EQ(text(), expected) << index;
    }
    ASSERT_TRUE(paltest::WaitUntil(shown));
    // Over the value axis: gone.
    paltest::MouseMove(chart, {pane->GetDivisionRect().left + 10, 100});
    EXPECT_FALSE(shown());
    // Over a bar again: back after the delay.
    paltest::MouseMove(chart, {Mid(pane, 2), 100});
    paltest::MouseMove(chart, {Mid(pane, 2), 101});
    ASSERT_TRUE(paltest::WaitUntil(shown));
    // Fewer bars than the display count: no bar index to show.
    chart.SetDisplayCount(20, false);
    paltest::MouseMove(chart, {Mid(pane, 2), 102});
    EXPECT_FALSE(shown());
    // One displayed bar: every position is the newest bar.
    chart.SetDisplayCount(1, false);
    EXPECT_EQ(chart.IndexFromPoint(pane, pal::POINT{300, 100}), 9);
    EXPECT_EQ(chart.IndexFromPoint(pane, pal::POINT{10, 100}), 9);
    paltest::MouseMove(chart, {500, 100});
    EXPECT_FALSE(shown());
}

// The edge between two panes moves with the mouse, but no pane gets lower than 20 pixels.
TEST(CTChartMouse, DraggingAPaneEdgeStopsAtTheMinimumHeight) {
    ChartWindow w;
    CTChart& chart = *w.chart;
    CSubChart* upper = chart.AppendSubChart(SUBCHART_PRICE, 3);
    CSubChart* lower = chart.AppendSubChart(SUBCHART_VOLUME, 1);
    AppendAll(chart);
    w.Grab();
    const double weights = upper->m_dWeight + lower->m_dWeight;
    const int edge_y = lower->m_rcArea.top;  // 212
    ASSERT_EQ(chart.ResizeEdgeFromPoint(pal::POINT{100, edge_y}), 1);
    EXPECT_EQ(chart.ResizeEdgeFromPoint(pal::POINT{100, edge_y + 10}), 0);

    chart.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, At(100, edge_y));
    EXPECT_EQ(pal::CWnd::GetCapture(), &chart);
    chart.SendMessage(pal::WM_MOUSEMOVE, pal::MK_LBUTTON, At(100, edge_y - 30));
    EXPECT_EQ(upper->m_rcArea.bottom, 211 - 30);
    EXPECT_EQ(lower->m_rcArea.top, 212 - 30);
    // Down so far that the lower pane would be 10 pixels high: it stops at 20.
    const int target = 282 - 10;
    chart.SendMessage(pal::WM_MOUSEMOVE, pal::MK_LBUTTON, At(100, target));
    EXPECT_EQ(lower->m_rcArea.Height(), 20);
    EXPECT_NEAR(upper->m_dWeight + lower->m_dWeight, weights, 1e-9);
    // Up so far that the upper pane would be 10 pixels high.
    chart.SendMessage(pal::WM_MOUSEMOVE, pal::MK_LBUTTON, At(100, 10));
    EXPECT_EQ(upper->m_rcArea.Height(), 20);
    chart.SendMessage(pal::WM_LBUTTONUP, 0, At(100, 10));
    EXPECT_EQ(chart.m_nResizeIndex, 0);
    EXPECT_EQ(pal::CWnd::GetCapture(), nullptr);
    SaveArtefact(w.Grab(), "after_pane_resize");

    // With resizing off the edge does nothing.
    chart.SetResizeUse(false);
    const CRect before = upper->m_rcArea;
    chart.SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, At(100, lower->m_rcArea.top));
    chart.SendMessage(pal::WM_MOUSEMOVE, pal::MK_LBUTTON, At(100, lower->m_rcArea.top + 40));
    EXPECT_EQ(upper->m_rcArea, before);
}
