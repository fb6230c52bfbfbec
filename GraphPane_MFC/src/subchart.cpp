// A pane of the chart: its rectangles, value scale, visible range, drawing and the saved
// background of the newest bar.

#include <algorithm>
#include <cmath>

#include "GraphPane_MFC/subchart.h"
#include "chart_limits.h"

using pal::CDC;
using pal::CRect;

namespace {
using graphpane_detail::kHuge;
}

CDivision::CDivision(int vertical) : m_nVertical(vertical) {}

CDivision::~CDivision() = default;

CSubChart::CSubChart(int type, IChartHost* owner)
    : m_nType(type), m_pDivision(std::make_unique<CDivision>(1)), m_pChart(owner) {
    // The width is taken from the host at construction, and CTChart::AppendSubChart sets it again
    // once the pane exists.
    if (owner != nullptr) m_nAxisWidth = owner->GetAxisWidth();
    CreateGraph(type);
}

CSubChart::~CSubChart() {
    ReleaseGraph();
}

// Adds the standard graphs for the pane type to the list without clearing it. An unknown type
// returns early and leaves the axis division without its pointers.
void CSubChart::CreateGraph(int type) {
    auto average = [this](int period, int source, int target, pal::COLORREF color) {
        // The cast relies on AppendGraph making a CMAGraph for GRAPH_MA. The two must be changed
        // together.
        auto* ma = static_cast<CMAGraph*>(AppendGraph(GRAPH_MA));
        ma->SetMA(period, source, target);
        ma->m_crColor[0] = color;
    };
    switch (type) {
        case SUBCHART_PRICE:
            AppendGraph(GRAPH_BAR);
            // Reads the close in slot 3 and writes its result to slot 10. Each average in the
            // price and volume panes has its own target slot, 10 to 16, because the results live
            // in the shared bars and would otherwise overwrite one another.
            average(5, 3, 10, 0x00FF00);
            average(20, 3, 11, 0);
            average(60, 3, 12, 0xFF0000);
            average(120, 3, 13, 255);
            average(200, 3, 14, 0x00FFFF);
            m_bMinBase = true;
            break;
        case SUBCHART_VOLUME: {
            CGraph* stick = AppendGraph(GRAPH_STICK);
            // Slot 4, the volume, gives the height. Slot 3, the close, is the one CStickGraph
            // compares when the host's volume mode is 1.
            stick->m_dSetting[0] = 4;
            stick->m_dSetting[1] = 3;
            average(5, 4, 15, 0x00FF00);
            average(20, 4, 16, 0);
            // The scale starts at 0 here, so column heights stay in proportion to the volumes.
            // Panes with m_bMinBase set start near their smallest value instead.
            m_bMinBase = false;
            break;
        }
        case SUBCHART_LINE: {
            CGraph* line = AppendGraph(GRAPH_LINE);
            line->m_dSetting[0] = 0;
            line->m_crColor[0] = 0;
            m_bMinBase = true;
            break;
        }
        case SUBCHART_NONE:
            m_bMinBase = true;
            break;
        default:
            return;
    }
    m_pDivision->m_pChart = m_pChart;
    m_pDivision->m_nTickCount = m_nTickCount;
    m_pDivision->m_nGap = 8;
    m_pDivision->m_bAutoStep = true;
    // The division and the graphs keep plain pointers to this pane, so the pane must stay at one
    // address. The chart holds its panes through unique_ptr, which lets its list grow without
    // moving them.
    m_pDivision->m_pSubChart = this;
}

void CSubChart::ReleaseGraph() {
    m_GraphList.clear();
    m_nGraphCount = 0;
}

// The list owns the graph, and the returned pointer is valid until ReleaseGraph or the pane's end.
// An unknown type gives nullptr and adds nothing. List order is drawing order, so later graphs
// paint over earlier ones.
CGraph* CSubChart::AppendGraph(int type) {
    std::unique_ptr<CGraph> graph;
    switch (type) {
        case GRAPH_BAR:
            graph = std::make_unique<CBarGraph>(this);
            break;
        case GRAPH_STICK:
            graph = std::make_unique<CStickGraph>(this);
            break;
        case GRAPH_PMSTICK:
            graph = std::make_unique<CPMStickGraph>(this);
            break;
        case GRAPH_MA:
            graph = std::make_unique<CMAGraph>(this);
            break;
        case GRAPH_EVENT:
            graph = std::make_unique<CEventGraph>(this);
            break;
        case GRAPH_LINE:
            graph = std::make_unique<CLineGraph>(this);
            break;
        default:
            return nullptr;
    }
    m_GraphList.push_back(std::move(graph));
    m_nGraphCount = static_cast<int>(m_GraphList.size());
    return m_GraphList.back().get();
}

CGraph* CSubChart::GetGraph(int index) const {
    if (index < 0 || index >= m_nGraphCount) return nullptr;
    return m_GraphList[static_cast<size_t>(index)].get();
}

// Without a host a shared empty bar is returned, so graphs can read the result without a null
// test.
const CChartValue* CSubChart::GetChartValue(int index) const {
    static const CChartValue empty;
    return m_pChart != nullptr ? m_pChart->GetChartValue(index) : &empty;
}

// ---------------------------------------------------------------------------------------
// Rectangles and positions

CRect CSubChart::GetGraphRect() const {
    return CRect(m_rcArea.left + m_nMarginLeft, m_rcArea.top + m_nMarginTop,
                 m_rcArea.right - m_nMarginRight - m_nAxisWidth, m_rcArea.bottom - m_nMarginBottom);
}

CRect CSubChart::GetGraphDrawRect() const {
    CRect rc = GetGraphRect();
    // The first column is kept free for the frame that DrawChart puts around the graph rectangle.
    // The gap on the right holds the newest bar away from the value axis.
    rc.left += 1;
    rc.right -= m_nRightGap;
    return rc;
}

CRect CSubChart::GetDivisionRect() const {
    const CRect graph = GetGraphRect();
    return CRect(graph.right, graph.top, graph.right + m_nAxisWidth, graph.bottom);
}

void CSubChart::ReCalcIntervalX(int display_count) {
    // The width per bar is kept as a fraction so that rounding does not add up across the pane:
    // 305 pixels for 100 bars give 3.05. A count of 0 or less gives 0.
    m_dIntervalX = display_count > 0 ? static_cast<double>(GetGraphDrawRect().Width()) / display_count : 0.0;
}

double CSubChart::BarLeft(int index) const {
    // Positions count from the first visible bar. With a left edge of 1, a start index of 50 and
    // an interval of 4.5, bar 52 begins at 1 + 2 * 4.5 = 10.
    return GetGraphDrawRect().left + (index - m_nStartIndex) * m_dIntervalX;
}

int CSubChart::ValueToY(double value) const {
    double high = 0, low = 0, range = 0;
    // The scale with its margins is worked out on each call, so m_dMax and m_dMin must be set
    // before anything is drawn.
    GetMaxMinValueApplyAll(high, low, range);
    const CRect rc = GetGraphDrawRect();
    // Written as a negated test so that NaN is caught too. A pane without values has its max below
    // its min, and its positions then collapse to the bottom edge.
    if (!(range > 0) || !std::isfinite(range)) return rc.bottom;
    // The low end of the scale maps to the bottom edge. With low 100, range 200, height 400 and
    // bottom 420, the value 150 lands at 420 - 50 * 400 / 200 = 320.
    return static_cast<int>(std::lround(rc.bottom - (value - low) * rc.Height() / range));
}

// ---------------------------------------------------------------------------------------
// Scale and range

void CSubChart::GetMaxMinValueFromRange(int first, int end, double& max, double& min) {
    // Starting with the bounds crossed lets the first value replace both. If no graph adds a value
    // they stay crossed, which ValueToY and OnSetDivision detect as a range that is not positive.
    max = -kHuge;
    min = kHuge;
    for (auto& graph : m_GraphList)
        graph->GetMaxMinValue(first, end, max, min);
    // A flat series would give a range of 0 and nothing to divide by, so the top is raised by 500.
    if (max == min) max = min + 500;
}

void CSubChart::GetMaxMinValueApplyAll(double& max, double& min, double& range) const {
    const double r = m_dMax - m_dMin;
    // The margins are percentages of the data's own range: max 200, min 100 and a top margin of 10
    // put the top at 210. The bottom margin applies just when m_bMinBase is set.
    const double high = m_dMax + r * m_dTopMargin / 100.0;
    const double low = m_bMinBase ? m_dMin - r * m_dBottomMargin / 100.0 : 0.0;
    max = high;
    min = low;
    range = high - low;
}

// Besides returning the range, this writes it back to m_nStartIndex and m_nEndIndex, which the
// drawing methods use. Calling it is how a changed display count or data count reaches the pane.
void CSubChart::GetDisplayValueRange(int& first, int& end) {
    const int count = m_pChart != nullptr ? m_pChart->GetDataCount() : 0;
    const int display = m_pChart != nullptr ? m_pChart->GetDisplayCount() : 0;
    end = m_nEndIndex;
    first = end - display;
    // A window that would begin before bar 0 is shifted right, then cut to the data. With end 30,
    // display 100 and 40 bars, first is -70, end becomes 100, and the result is 0 to 40.
    if (first < 0) {
        end -= first;
        first = 0;
    }
    end = std::min(end, count);
    m_nStartIndex = first;
    m_nEndIndex = end;
}

// ---------------------------------------------------------------------------------------
// Drawing

bool CSubChart::IsDraw(CGraph* graph) const {
    // A moving average with a period of 0 or less is skipped when drawing. Other graph kinds pass.
    const auto* ma = dynamic_cast<const CMAGraph*>(graph);
    return ma == nullptr || ma->GetPeriod() > 0;
}

void CSubChart::DrawDivision(CDC*, const CRect&) {}

void CSubChart::DrawChart(CDC* dc, const CRect& rc) {
    if (m_pChart == nullptr) return;
    // The bottom row of the area belongs to the pane, hence the extra pixel. The next pane starts
    // one row below it.
    dc->FillSolidRect(CRect(m_rcArea.left, m_rcArea.top, m_rcArea.right, m_rcArea.bottom + 1), m_crBack);
    // The scale must be fixed first, since the ticks and the bar positions below depend on it.
    m_pChart->OnGetMaxMinValue(this, m_nRangeMode, m_dMax, m_dMin);
    const CRect graph = GetGraphRect();
    dc->Draw3dRect(CRect(graph.left, graph.top, graph.right, graph.bottom + 1),
                   pal::GetSysColor(pal::COLOR_3DLIGHT), pal::GetSysColor(pal::COLOR_3DSHADOW));
    m_pChart->OnDrawInfo(dc, this, rc);
    // OnSetDivision works out its ticks from this rectangle's size, so the rectangle is set before
    // the call.
    m_pDivision->m_rcArea = GetDivisionRect();
    m_pChart->OnSetDivision(this, m_pDivision.get(), dc);
    m_pChart->OnDrawDivision(this, m_pDivision.get(), dc, rc);

    int first = 0, end = 0;
    GetDisplayValueRange(first, end);
    if (first >= end) return;
    const CRect draw = GetGraphDrawRect();
    // The newest bar is out of view, so the graphs are drawn in one pass and no background is
    // saved.
    if (end < m_pChart->GetDataCount()) {
        for (auto& g : m_GraphList)
            if (IsDraw(g.get())) g->Draw(dc, draw);
        return;
    }
    if (end - 1 > first) {
        // The end index is lowered for a moment so that Draw stops before the newest bar. It must
        // be put back before CaptureLast and the DrawLast calls, which find the newest bar through
        // it.
        m_nEndIndex = end - 1;
        for (auto& g : m_GraphList)
            if (IsDraw(g.get())) g->Draw(dc, draw);
        m_nEndIndex = end;
    }
    // Must run after the older bars are drawn and before the newest one, so that the saved picture
    // shows the pane without the newest bar.
    CaptureLast(dc);
    for (auto& g : m_GraphList)
        if (IsDraw(g.get())) g->DrawLast(dc, draw);
}

// The saved background spans the newest bar's column (and the one before it, where the last
// line segments start), at the newest bar's own position: with fewer bars than the display
// count the newest bar is not in the last column of the pane.
void CSubChart::CaptureLast(CDC* dc) {
    const CRect draw = GetGraphDrawRect();
    const int display = m_pChart != nullptr ? m_pChart->GetDisplayCount() : 0;
    const int last = m_nEndIndex - 1;
    // Two columns are saved when the bar before the newest is visible, otherwise one.
    const int columns = display >= 2 && last - 1 >= m_nStartIndex ? 2 : 1;
    const int left = static_cast<int>(BarLeft(last - columns + 1));
    // With a left edge of 1, an interval of 10 and bars 0 to 9, the two columns run from 81 to 91
    // + 10 + 1 = 102. The extra pixel covers the cut-off fraction.
    const int right = static_cast<int>(BarLeft(last) + m_dIntervalX) + 1;
    m_rcLast = CRect(left, draw.top, right, draw.bottom + 1);
    // Dropping the old picture first means an empty rectangle leaves no bitmap, and RestoreLast
    // then does nothing.
    m_bmpLast.DeleteObject();
    if (m_rcLast.IsRectEmpty()) return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    m_bmpLast.CreateCompatibleBitmap(dc, m_rcLast.Width(), m_rcLast.Height());
    pal::CBitmap* old = mem.SelectObject(&m_bmpLast);
    mem.BitBlt(0, 0, m_rcLast.Width(), m_rcLast.Height(), dc, m_rcLast.left, m_rcLast.top, pal::SRCCOPY);
    mem.SelectObject(old);
}

void CSubChart::RestoreLast(CDC* dc) {
    // The bitmap is kept after it is copied back, so one full drawing serves many updates of the
    // newest bar.
    if (m_bmpLast.GetSafeHandle() == nullptr) return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    pal::CBitmap* old = mem.SelectObject(&m_bmpLast);
    dc->BitBlt(m_rcLast.left, m_rcLast.top, m_rcLast.Width(), m_rcLast.Height(), &mem, 0, 0, pal::SRCCOPY);
    mem.SelectObject(old);
}

void CSubChart::DrawLast(CDC* dc, const CRect& rc) {
    if (m_pChart == nullptr || m_nEndIndex <= m_nStartIndex) return;
    RestoreLast(dc);
    double max = 0, min = 0;
    // The host's OnGetMaxMinValue may write its result into the pane, as CTChart's does, so the
    // scale in use is set aside before the call.
    const double stored_max = m_dMax, stored_min = m_dMin;
    m_pChart->OnGetMaxMinValue(this, m_nRangeMode, max, min);
    // A value outside the scale would need the older bars redrawn as well, so the whole chart is
    // repainted. A range that has become smaller keeps the current scale.
    if (max > stored_max || min < stored_min) {
        m_pChart->RepaintChart();
        return;
    }
    // The stored scale stays in use, so the newest bar lines up with the others.
    m_dMax = stored_max;
    m_dMin = stored_min;
    for (auto& g : m_GraphList)
        if (IsDraw(g.get())) g->DrawLast(dc, rc);
}

// index is the position of value in the host's list. Each graph may store results in the bar's own
// slots, as the averages do.
void CSubChart::AppendedData(CChartValue* value, int index) {
    for (auto& g : m_GraphList)
        g->AppendedData(value, index);
}

void CSubChart::ModifiedLastData(CChartValue* value, int index) {
    for (auto& g : m_GraphList)
        g->ModifiedLastData(value, index);
}
