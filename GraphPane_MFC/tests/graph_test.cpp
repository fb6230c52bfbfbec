// Panes and graphs: preset graphs, moving averages (simple and exponential, appended and
// modified), scale rules and the ranges of the graph kinds.

#include <cmath>

#include "charttest.h"

using namespace charttest;

namespace {

struct PresetCase {
    int type;
    int graphs;
    bool min_based;
};

std::vector<double> Column(CTChart& chart, int slot) {
    std::vector<double> out;
    for (int i = 0; i < chart.GetDataCount(); ++i)
        out.push_back(chart.GetChartValue(i)->m_dValue[slot]);
    return out;
}

}  // namespace

TEST(CSubChartPresets, GraphsByPaneType) {
    CTChart chart;
    for (const PresetCase& c : {PresetCase{0, 6, true}, PresetCase{1, 3, false}, PresetCase{2, 1, true},
                                PresetCase{10000, 0, true}, PresetCase{7, 0, false}}) {
        CSubChart* pane = chart.AppendSubChart(c.type, 10);
        EXPECT_EQ(pane->GetGraphCount(), c.graphs) << c.type;
        EXPECT_EQ(pane->m_bMinBase, c.min_based) << c.type;
        EXPECT_EQ(pane->m_pDivision->m_nGap, c.type == 7 ? 5 : 8) << c.type;
        EXPECT_EQ(pane->m_pDivision->m_pSubChart, c.type == 7 ? nullptr : pane) << c.type;
    }
    CSubChart* price = chart.GetSubChart(0);
    EXPECT_NE(dynamic_cast<CBarGraph*>(price->GetGraph(0)), nullptr);
    const int periods[] = {5, 20, 60, 120, 200};
    const pal::COLORREF colours[] = {0x00FF00, 0, 0xFF0000, 255, 0x00FFFF};
    for (int k = 0; k < 5; ++k) {
        auto* ma = dynamic_cast<CMAGraph*>(price->GetGraph(k + 1));
        ASSERT_NE(ma, nullptr);
        EXPECT_EQ(ma->GetPeriod(), periods[k]);
        EXPECT_EQ(ma->m_dSetting[1], 3);
        EXPECT_EQ(ma->m_dSetting[2], 10 + k);
        EXPECT_EQ(ma->m_crColor[0], colours[k]);
        EXPECT_EQ(ma->m_strName, "MAGraph");
    }
    CSubChart* volume = chart.GetSubChart(1);
    EXPECT_EQ(volume->GetGraph(0)->m_strName, "StickGraph");
    EXPECT_EQ(volume->GetGraph(0)->m_dSetting[0], 4);
    EXPECT_EQ(volume->GetGraph(2)->m_dSetting[2], 16);
    EXPECT_EQ(chart.GetSubChart(2)->GetGraph(0)->m_strName, "LineGraph");
    EXPECT_EQ(price->GetGraph(6), nullptr);

    CSubChart* custom = chart.GetSubChart(4);
    EXPECT_EQ(custom->AppendGraph(6), nullptr);
    EXPECT_EQ(custom->AppendGraph(GRAPH_PMSTICK)->m_strName, "PMStickGraph");
    EXPECT_EQ(custom->AppendGraph(GRAPH_EVENT)->m_strName, "EventGraph");
    EXPECT_EQ(custom->GetGraphCount(), 2);
}

TEST(CMAGraphTest, SimpleAverageOfTheFirstBarsIsThePartialSumOverThePeriod) {
    CTChart chart;
    chart.AppendSubChart(SUBCHART_PRICE, 100);
    for (double close : {10, 20, 30, 40, 50, 60})
        chart.AppendData(Day(1), close, close, close, close, 0);
    EXPECT_EQ(Column(chart, 10), (std::vector<double>{2, 6, 12, 20, 30, 40}));
}

// A moving average added by type starts with period 1, source value 0 (the open) and no target:
// given a period and a target, it averages the opens.
TEST(CMAGraphTest, AddedByTypeAveragesValueZero) {
    CTChart chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_NONE, 100);
    auto* ma = static_cast<CMAGraph*>(pane->AppendGraph(GRAPH_MA));
    EXPECT_EQ(ma->GetPeriod(), 1);
    EXPECT_EQ(ma->m_dSetting[1], 0);
    EXPECT_EQ(ma->m_dSetting[3], 0);
    ma->m_dSetting[0] = 2;
    ma->m_dSetting[2] = 20;
    for (double open : {10, 20, 30})
        chart.AppendData(Day(1), open, open + 2000, open, open + 1000, 0);
    EXPECT_EQ(Column(chart, 20), (std::vector<double>{5, 15, 25}));
}

TEST(CMAGraphTest, ExponentialAverageFollowsThePreviousClose) {
    CTChart chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_NONE, 100);
    static_cast<CMAGraph*>(pane->AppendGraph(GRAPH_MA))->SetMA(3, 3, 20, 1);
    static_cast<CMAGraph*>(pane->AppendGraph(GRAPH_MA))->SetMA(3, 3, 21, 7);  // unknown kind: 0
    for (double close : {10, 20, 30, 40, 50})
        chart.AppendData(Day(1), 0, 0, 0, close, 0);
    EXPECT_EQ(Column(chart, 20), (std::vector<double>{0, 0, 20, 25, 32.5}));
    EXPECT_EQ(Column(chart, 21), (std::vector<double>(5, 0.0)));
}

// Many changes of the newest bar leave exactly the averages that a chart built from the final
// bars has: nothing drifts, for the simple and the exponential kind.
TEST(CMAGraphTest, ModifyingTheNewestBarGivesTheFreshAverage) {
    auto make = [](CTChart& chart) {
        chart.AppendSubChart(SUBCHART_PRICE, 100);
        CSubChart* pane = chart.AppendSubChart(SUBCHART_VOLUME, 50);
        static_cast<CMAGraph*>(pane->AppendGraph(GRAPH_MA))->SetMA(4, 3, 30, 1);
    };
    CTChart live, fresh;
    make(live);
    make(fresh);
    double close = 1000.1;
    for (int i = 0; i < 30; ++i) {
        close += (i % 3 == 0 ? -7.3 : 5.7);
        live.AppendData(Day(1), close, close + 3, close - 3, close, 100.7 * i);
        fresh.AppendData(Day(1), close, close + 3, close - 3, close, 100.7 * i);
    }
    double last = close;
    for (int k = 0; k < 2000; ++k) {
        last += (k % 2 == 0 ? 0.1 : -0.03) * (k % 7);
        live.ModifyLastData(Day(1), last, last + 1, last - 1, last, 123.4 + k * 0.1);
    }
    fresh.RemoveHeadData();
    // Rebuild the fresh chart with the final newest bar appended once.
    CTChart rebuilt;
    make(rebuilt);
    for (int i = 0; i < 29; ++i) {
        const CChartValue* bar = live.GetChartValue(i);
        rebuilt.AppendData(bar->m_Date, bar->m_dValue[0], bar->m_dValue[1], bar->m_dValue[2],
                           bar->m_dValue[3], bar->m_dValue[4]);
    }
    rebuilt.AppendData(Day(1), last, last + 1, last - 1, last, 123.4 + 1999 * 0.1);
    for (int slot : {10, 11, 12, 15, 16, 30})
        EXPECT_EQ(Column(live, slot), Column(rebuilt, slot)) << "slot " << slot;
    // The simple average of the newest bar is the mean of the last five closes.
    double sum = 0;
    for (int i = 25; i < 30; ++i)
        sum += live.GetChartValue(i)->m_dValue[3];
    EXPECT_NEAR(live.GetLastValue()->m_dValue[10], sum / 5, 1e-9);
}

TEST(CMAGraphTest, PeriodZeroIsNotDrawnAndWritesZero) {
    ChartWindow w;
    CTChart& chart = *w.chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_NONE, 100);
    auto* ma = static_cast<CMAGraph*>(pane->AppendGraph(GRAPH_MA));
    ma->SetMA(0, 3, 20, 0);
    ma->m_crColor[0] = kGreen;
    for (double close : {10, 20, 30})
        chart.AppendData(Day(1), 0, 0, 0, close, 0);
    EXPECT_EQ(Column(chart, 20), (std::vector<double>{0, 0, 0}));
    chart.SetDisplayCount(3, true);
    const QImage image = w.Grab();
    EXPECT_TRUE(paltest::InkBounds(image, kWhite, QRect(8, 4, 300, 270)).isEmpty());
}

// The scale: equal values get a range of 500; headroom above (and below for a min-based
// scale); a scale from 0 starts at 0.
TEST(CSubChartScale, HeadroomAndEqualValues) {
    ChartWindow w;
    CTChart& chart = *w.chart;
    CSubChart* price = chart.AppendSubChart(SUBCHART_PRICE, 1);
    CSubChart* volume = chart.AppendSubChart(SUBCHART_VOLUME, 1);
    for (int i = 0; i < 6; ++i)
        chart.AppendData(Day(1), 100, 100, 100, 100, 100);
    chart.SetDisplayCount(6, true);
    w.Grab();
    EXPECT_DOUBLE_EQ(price->m_dMax, 600);
    EXPECT_DOUBLE_EQ(price->m_dMin, 100);
    double high = 0, low = 0, range = 0;
    price->GetMaxMinValueApplyAll(high, low, range);
    EXPECT_DOUBLE_EQ(high, 700);
    EXPECT_DOUBLE_EQ(low, 50);
    EXPECT_DOUBLE_EQ(range, 650);
    volume->GetMaxMinValueApplyAll(high, low, range);
    EXPECT_DOUBLE_EQ(low, 0);
    EXPECT_DOUBLE_EQ(high, 700);
    EXPECT_EQ(volume->ValueToY(0), volume->GetGraphDrawRect().bottom);

    // Mode 1: the scale of all bars, not only the visible ones.
    chart.AppendData(Day(2), 100, 900, 100, 100, 100);
    chart.SetEndPos(6);
    double max = 0, min = 0;
    chart.OnGetMaxMinValue(price, 0, max, min);
    EXPECT_DOUBLE_EQ(max, 600);
    chart.OnGetMaxMinValue(price, 1, max, min);
    EXPECT_DOUBLE_EQ(max, 900);
    EXPECT_DOUBLE_EQ(price->m_dMax, 900);
}

// Ranges of the other kinds: the line with its limits and reference level, the event room,
// the value mask of the candles.
TEST(CGraphRanges, LineEventAndBarMask) {
    CTChart chart;
    CSubChart* pane = chart.AppendSubChart(SUBCHART_NONE, 100);
    const double opens[] = {5, 50, 7, 30, 9};
    for (double v : opens)
        chart.AppendData(v);
    auto range = [&](CGraph* graph) {
        double max = -1.7e308, min = 1.7e308;
        graph->GetMaxMinValue(0, 5, max, min);
        return std::pair<double, double>(max, min);
    };
    CGraph* line = pane->AppendGraph(GRAPH_LINE);
    struct Case {
        double first, last, style, level, max, min;
    };
    for (const Case& c : {Case{-1, -1, -1, 0, 50, 5}, Case{2, -1, -1, 0, 30, 7}, Case{-1, 2, -1, 0, 50, 5},
                          Case{2, 2, -1, 0, 7, 7}, Case{-1, -1, pal::PS_DOT, 80, 80, 5},
                          Case{-1, -1, pal::PS_DOT, -4, 50, -4}}) {
        line->m_dSetting[2] = c.first;
        line->m_dSetting[3] = c.last;
        line->m_dSetting[4] = c.style;
        line->m_dSetting[5] = c.level;
        EXPECT_EQ(range(line), std::make_pair(c.max, c.min)) << c.first << " " << c.last << " " << c.style;
    }
    line->m_dSetting[2] = -2;
    line->m_dSetting[4] = -1;
    const auto none = range(line);
    EXPECT_EQ(none.first, -1.7e308);

    CGraph* event = pane->AppendGraph(GRAPH_EVENT);
    EXPECT_EQ(range(event), std::make_pair(90.0, 5.0));
    event->m_dSetting[0] = 55;  // outside the values: value 0
    EXPECT_EQ(range(event), std::make_pair(90.0, 5.0));
    chart.GetChartValue(1)->m_strText = "mark";  // bars with a text do not count
    EXPECT_EQ(range(event), std::make_pair(70.0, 5.0));

    auto* bars = static_cast<CBarGraph*>(pane->AppendGraph(GRAPH_BAR));
    chart.GetChartValue(0)->m_dValue[4] = 1000;
    EXPECT_EQ(range(bars), std::make_pair(50.0, 0.0));
    bars->m_nValueMask = 1 | 16;
    EXPECT_EQ(range(bars), std::make_pair(1000.0, 0.0));
}

// Plus-minus columns around the base and a dotted reference line under a line graph.
TEST(CGraphPaint, PlusMinusColumnsAndReferenceLine) {
    ChartWindow w;
    CTChart& chart = *w.chart;
    CSubChart* pm_pane = chart.AppendSubChart(SUBCHART_NONE, 1);
    CSubChart* line_pane = chart.AppendSubChart(SUBCHART_NONE, 1);
    CGraph* pm = pm_pane->AppendGraph(GRAPH_PMSTICK);
    pm->m_dSetting[0] = 0;
    pm->m_dSetting[1] = 0;  // base
    pm->m_crColor[2] = kGreen;
    CGraph* line = line_pane->AppendGraph(GRAPH_LINE);
    line->m_crColor[0] = kRed;
    line->m_crColor[1] = kBlue;
    line->m_dSetting[4] = pal::PS_SOLID;
    line->m_dSetting[5] = 0;
    for (double v : {40, -30, 20, -10, 35})
        chart.AppendData(v);
    chart.SetDisplayCount(5, true);
    const QImage image = w.Grab();
    SaveArtefact(image, "plus_minus_and_line");

    const int base = pm_pane->ValueToY(0);
    const int x0 = static_cast<int>(pm_pane->BarMiddle(0)), x1 = static_cast<int>(pm_pane->BarMiddle(1));
    EXPECT_EQ(paltest::PixelAt(image, x0, pm_pane->ValueToY(20)), kRed);
    EXPECT_EQ(paltest::PixelAt(image, x1, pm_pane->ValueToY(-15)), kNavy);
    EXPECT_EQ(paltest::PixelAt(image, x0, pm_pane->ValueToY(45)), kWhite);
    // The base line shows between the columns.
    EXPECT_EQ(paltest::PixelAt(image, static_cast<int>(pm_pane->BarLeft(1)), base), kGreen);

    const int ref = line_pane->ValueToY(0);
    EXPECT_EQ(paltest::PixelAt(image, line_pane->GetGraphDrawRect().left + 1, ref), kBlue);
    EXPECT_EQ(paltest::PixelAt(image, static_cast<int>(line_pane->BarMiddle(2)), line_pane->ValueToY(20)),
              kRed);
}

// A line limited to end at the bar before the newest stops there, in the full paint and when the
// newest bar changes; without a limit it reaches the newest bar.
TEST(CGraphPaint, LineEndsAtItsLastIndex) {
    for (int last : {8, -1}) {
        ChartWindow w;
        CTChart& chart = *w.chart;
        CSubChart* pane = chart.AppendSubChart(SUBCHART_NONE, 1);
        CGraph* line = pane->AppendGraph(GRAPH_LINE);
        line->m_crColor[0] = kRed;
        line->m_dSetting[3] = last;
        for (double v : {10, 30, 20, 40, 25, 35, 15, 45, 30, 20})
            chart.AppendData(v);
        chart.SetDisplayCount(10, true);
        const pal::CRect draw = pane->GetGraphDrawRect();
        const int x = static_cast<int>(pane->BarMiddle(8)) + 2;
        const QRect beyond(x, draw.top + 1, draw.right - x, draw.Height() - 2);
        const QImage image = w.Grab();
        EXPECT_EQ(paltest::PixelAt(image, static_cast<int>(pane->BarMiddle(7)), pane->ValueToY(45)), kRed)
            << last;
        EXPECT_EQ(paltest::InkBounds(image, kWhite, beyond).isEmpty(), last == 8) << last;
        chart.ModifyLastData(25);
        EXPECT_EQ(paltest::InkBounds(chart.Surface(), kWhite, beyond).isEmpty(), last == 8) << last;
    }
}

namespace {
// Chart windows are widgets: every test process gets the offscreen application first.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { paltest::GuiApp(); }
};
[[maybe_unused]] ::testing::Environment* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
}  // namespace
