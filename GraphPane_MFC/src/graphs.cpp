// The graph kinds: candles, volume columns, plus-minus columns, moving averages, event room
// and lines.

#include <algorithm>
#include <cmath>
#include <vector>

#include "GraphPane_MFC/subchart.h"
#include "chart_limits.h"

using pal::CDC;
using pal::COLORREF;
using pal::CRect;

namespace {

using graphpane_detail::kHuge;

// Selects a pen (and optionally a brush) for the life of the object.
class PenScope {
public:
    // The previous pen is kept in old_ so the destructor can put it back. The destructor body runs
    // before pen_ is destroyed, so the pen is out of the device context by the time it is deleted.
    PenScope(CDC* dc, int style, int width, COLORREF color) : dc_(dc), pen_(style, width, color) {
        old_ = dc_->SelectObject(&pen_);
    }
    ~PenScope() { dc_->SelectObject(old_); }
    // A copy would select the old pen back twice and leave two owners for one selection, so
    // copying is ruled out.
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

private:
    CDC* dc_;
    pal::CPen pen_;
    pal::CPen* old_;
};

// Reads a value by slot and gives 0.0 for a slot outside the bar, so the -1 that SlotOf returns
// for a bad setting can be passed straight in.
double ValueAt(const CChartValue* bar, int slot) {
    return slot >= 0 && slot < kChartValueCount ? bar->m_dValue[slot] : 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CGraph

CGraph::CGraph(CSubChart* owner) : m_pSubChart(owner) {}

CGraph::~CGraph() = default;

// The defaults do nothing, so a graph kind defines just the steps it needs. An empty
// GetMaxMinValue leaves the caller's bounds as they were, and the graph then has no say in the
// scale.
void CGraph::Draw(CDC*, const CRect&) {}
void CGraph::DrawLast(CDC*, const CRect&) {}
void CGraph::GetMaxMinValue(int, int, double&, double&) {}
void CGraph::AppendedData(CChartValue*, int) {}
void CGraph::ModifiedLastData(CChartValue*, int) {}

// Settings are stored as double, so a slot number is cut toward zero: 3.9 gives 3. A result
// outside the bar's values becomes -1, which callers test for or hand to ValueAt.
int CGraph::SlotOf(double setting) {
    const int slot = static_cast<int>(setting);
    return slot >= 0 && slot < kChartValueCount ? slot : -1;
}

// ---------------------------------------------------------------------------------------
// CBarGraph

CBarGraph::CBarGraph(CSubChart* owner) : CGraph(owner) {
    m_strName = "BarGraph";
    // A COLORREF keeps red in its lowest byte, so 255 is pure red and 0xFF0000 is pure blue.
    m_crColor[0] = m_crColor[1] = m_crColor[2] = 255;  // up: outline, body, wick
    m_crColorEx[0] = 0xFF0000;                         // down: outline
    m_crColorEx[1] = 0xFFFFFF;                         // body
    m_crColorEx[2] = 0xFF0000;                         // wick
}

// For index 0 the previous bar is index -1, for which CTChart::GetChartValue returns its shared
// empty bar, not null, so prev can be read without a test.
void CBarGraph::DrawBar(CDC* dc, int index) {
    const CSubChart* pane = m_pSubChart;
    const CChartValue* bar = pane->GetChartValue(index);
    const CChartValue* prev = pane->GetChartValue(index - 1);
    const double open = bar->m_dValue[0], high = bar->m_dValue[1], low = bar->m_dValue[2],
                 close = bar->m_dValue[3];
    // A bar that closes where it opened takes its direction from the previous close: open and
    // close 100 after a close of 98 count as up, after 101 as down.
    const bool up = open < close || (open == close && close >= prev->m_dValue[3]);
    const COLORREF* colors = up ? m_crColor : m_crColorEx;

    const double x = pane->BarLeft(index);
    int left = static_cast<int>(x);
    int right = static_cast<int>(x + pane->m_dIntervalX);
    // With less than one pixel per bar both edges can fall on the same pixel. The bar is then
    // widened to one pixel so that it does not vanish.
    if (right <= left) right = left + 1;
    const int middle = static_cast<int>(pane->BarMiddle(index));
    const int y_open = pane->ValueToY(open), y_close = pane->ValueToY(close);
    const int y_high = pane->ValueToY(high), y_low = pane->ValueToY(low);

    {
        // The wick is drawn first so that the body covers its middle part. The block ends the
        // wick's pen before the body's pen is selected.
        PenScope pen(dc, pal::PS_SOLID, 1, colors[2]);
        dc->MoveTo(middle, std::min(y_high, y_low));
        // LineTo leaves out its end point, so the extra pixel is needed to reach the lower end. It
        // also gives a bar whose high equals its low a wick of one pixel.
        dc->LineTo(middle, std::max(y_high, y_low) + 1);
    }
    // Columns wider than six pixels give up their first pixel, which leaves a gap between
    // neighbours. Narrower ones use the full width.
    if (pane->m_dIntervalX > 6) ++left;
    if (right <= left) right = left + 1;
    // y grows downward, so the higher price has the smaller y. Rectangle leaves out its bottom
    // row, hence the + 1, which also keeps a body with equal open and close one pixel high.
    const int top = std::min(y_open, y_close), bottom = std::max(y_open, y_close) + 1;
    PenScope pen(dc, pal::PS_SOLID, 1, colors[0]);
    pal::CBrush body(colors[1]);
    pal::CBrush* old = dc->SelectObject(&body);
    dc->Rectangle(left, top, right, bottom);
    // The old brush must be back in place before body is destroyed at the end of the method, since
    // a selected GDI object cannot be deleted properly.
    dc->SelectObject(old);
}

// m_nEndIndex is exclusive. CSubChart::DrawChart lowers it by one for a moment when the newest bar
// is visible, so that this loop leaves that bar to DrawLast.
void CBarGraph::Draw(CDC* dc, const CRect&) {
    for (int i = m_pSubChart->m_nStartIndex; i < m_pSubChart->m_nEndIndex; ++i)
        DrawBar(dc, i);
}

void CBarGraph::DrawLast(CDC* dc, const CRect&) {
    const int last = m_pSubChart->m_nEndIndex - 1;
    if (last >= m_pSubChart->m_nStartIndex) DrawBar(dc, last);
}

// Widens the caller's max and min instead of setting them, so the graphs of a pane build one
// common scale in turn. An empty range changes nothing.
void CBarGraph::GetMaxMinValue(int first, int end, double& max, double& min) {
    for (int i = std::max(first, 0); i < end; ++i) {
        const CChartValue* bar = m_pSubChart->GetChartValue(i);
        for (int k = 0; k < 32; ++k) {
            // Bit k of the mask lets value k into the scale: a mask of 6 (bits 1 and 2) would take
            // the high and the low. The slot is read directly, so a set bit must name a value the
            // bar has.
            if ((m_nValueMask & (1u << k)) == 0) continue;
            max = std::max(max, bar->m_dValue[k]);
            min = std::min(min, bar->m_dValue[k]);
        }
    }
}

// ---------------------------------------------------------------------------------------
// CStickGraph

CStickGraph::CStickGraph(CSubChart* owner) : CGraph(owner) {
    m_strName = "StickGraph";
    // m_dSetting[0] is the slot that gives the column its height. CSubChart::CreateGraph replaces
    // this default with 4, the volume, for the volume pane.
    m_dSetting[0] = 1;
    m_crColor[0] = 255;
    m_crColor[1] = 0x800000;
}

void CStickGraph::DrawStick(CDC* dc, int index) {
    const CSubChart* pane = m_pSubChart;
    const CChartValue* bar = pane->GetChartValue(index);
    const CChartValue* prev = pane->GetChartValue(index - 1);
    const int slot = SlotOf(m_dSetting[0]);
    const double value = ValueAt(bar, slot);
    bool first_colour = false;
    // The host's mode picks the comparison that chooses the colour, and mode 0 applies when there
    // is no host. The height of the column is the same in every mode.
    switch (m_pSubChart->m_pChart != nullptr ? m_pSubChart->m_pChart->GetVolumeComp() : 0) {
        case 0:
            // The comparison is strict, so a column equal to the one before it gets the second
            // colour.
            first_colour = value > ValueAt(prev, slot);
            break;
        case 1: {
            // This mode compares another slot with the previous bar, and equality counts as a
            // rise. In the volume pane the slot is 3, so a volume of any size takes its colour
            // from the change in close.
            const int second = SlotOf(m_dSetting[1]);
            first_colour = ValueAt(bar, second) >= ValueAt(prev, second);
            break;
        }
        default:
            // Other modes look at the bar alone: a close at or above the open gives the first
            // colour.
            first_colour = bar->m_dValue[0] <= bar->m_dValue[3];
            break;
    }
    const double x = pane->BarLeft(index);
    int left = static_cast<int>(x);
    int right = static_cast<int>(x + pane->m_dIntervalX);
    if (pane->m_dIntervalX > 6) ++left;
    if (right <= left) right = left + 1;
    // Columns stand on the bottom of the drawing area, whatever value the scale begins with there.
    const int drawing_bottom = pane->GetGraphDrawRect().bottom;
    const int top = pane->ValueToY(value);
    const int bottom = top == drawing_bottom ? drawing_bottom - 1 : drawing_bottom;
    dc->FillSolidRect(CRect(left, top, right, bottom), first_colour ? m_crColor[0] : m_crColor[1]);
}

void CStickGraph::Draw(CDC* dc, const CRect&) {
    for (int i = m_pSubChart->m_nStartIndex; i < m_pSubChart->m_nEndIndex; ++i)
        DrawStick(dc, i);
}

void CStickGraph::DrawLast(CDC* dc, const CRect&) {
    const int last = m_pSubChart->m_nEndIndex - 1;
    if (last >= m_pSubChart->m_nStartIndex) DrawStick(dc, last);
}

// When the setting names no valid slot, ValueAt gives 0 for each bar, so a non-empty range still
// pulls 0 into the scale.
void CStickGraph::GetMaxMinValue(int first, int end, double& max, double& min) {
    const int slot = SlotOf(m_dSetting[0]);
    for (int i = std::max(first, 0); i < end; ++i) {
        const double v = ValueAt(m_pSubChart->GetChartValue(i), slot);
        max = std::max(max, v);
        min = std::min(min, v);
    }
}

// ---------------------------------------------------------------------------------------
// CPMStickGraph

CPMStickGraph::CPMStickGraph(CSubChart* owner) : CStickGraph(owner) {
    m_strName = "PMStickGraph";
}

// m_dSetting[1] is the base value itself here, while CStickGraph reads the same setting as a slot
// number. The line is a filled rectangle one pixel high across the drawing area.
void CPMStickGraph::DrawBase(CDC* dc) {
    const CRect rc = m_pSubChart->GetGraphDrawRect();
    const int y = m_pSubChart->ValueToY(m_dSetting[1]);
    dc->FillSolidRect(CRect(rc.left, y, rc.right, y + 1), m_crColor[2]);
}

void CPMStickGraph::DrawPMStick(CDC* dc, int index) {
    const CSubChart* pane = m_pSubChart;
    const double value = ValueAt(pane->GetChartValue(index), SlotOf(m_dSetting[0]));
    const double base = m_dSetting[1];
    const double x = pane->BarLeft(index);
    int left = static_cast<int>(x);
    int right = static_cast<int>(x + pane->m_dIntervalX);
    // Columns wider than three pixels lose one pixel on both sides. With x = 10 and an interval of
    // 5 the column covers pixels 11 to 13, leaving two pixels between neighbours.
    if (pane->m_dIntervalX > 3) {
        ++left;
        --right;
    }
    if (right <= left) right = left + 1;
    const int y_base = pane->ValueToY(base), y_value = pane->ValueToY(value);
    // A value above the base is filled from its own row down through the base row: with the base
    // at y 100 and the value at y 80, rows 80 to 100. A lower value at y 120 fills rows 100 to
    // 119, and a value equal to the base fills nothing.
    if (value > base)
        dc->FillSolidRect(CRect(left, y_value, right, y_base + 1), m_crColor[0]);
    else
        dc->FillSolidRect(CRect(left, y_base, right, y_value), m_crColor[1]);
}

void CPMStickGraph::Draw(CDC* dc, const CRect&) {
    // The base line goes first so that the columns paint over it.
    DrawBase(dc);
    for (int i = m_pSubChart->m_nStartIndex; i < m_pSubChart->m_nEndIndex; ++i)
        DrawPMStick(dc, i);
}

void CPMStickGraph::DrawLast(CDC* dc, const CRect&) {
    const int last = m_pSubChart->m_nEndIndex - 1;
    if (last >= m_pSubChart->m_nStartIndex) DrawPMStick(dc, last);
}

// ---------------------------------------------------------------------------------------
// CMAGraph

CMAGraph::CMAGraph(CSubChart* owner) : CGraph(owner) {
    m_strName = "MAGraph";
    m_dSetting[0] = 1;   // period
    m_dSetting[1] = 0;   // source: value 0, until SetMA names one (the price pane names the close)
    m_dSetting[2] = -1;  // target: none until SetMA names one
    m_dSetting[3] = 0;   // simple
}

// Only stores the settings. Bars already in the list keep the averages they have, since a target
// slot is written when its bar is appended or modified.
void CMAGraph::SetMA(int period, int source, int target, int kind) {
    m_dSetting[0] = period;
    m_dSetting[1] = source;
    m_dSetting[2] = target;
    m_dSetting[3] = kind;
}

// The average is computed from the window of source values each time (at most `period`
// additions), so that a modified newest bar gives exactly what a fresh computation gives and
// no error builds up over many updates.
double CMAGraph::Compute(int index) const {
    const int n = GetPeriod();
    const int source = SlotOf(m_dSetting[1]);
    const int target = SlotOf(m_dSetting[2]);
    const int kind = static_cast<int>(m_dSetting[3]);
    const CSubChart* pane = m_pSubChart;
    // The sum is divided by n even when fewer than n bars exist: for n = 5 at index 2 with values
    // 10, 20 and 30 the result is 60 / 5 = 12. Draw and GetMaxMinValue therefore begin at index n
    // - 1, the first full window.
    if (kind == 0) {
        if (n <= 0) return 0.0;
        double sum = 0.0;
        for (int i = std::max(0, index - n + 1); i <= index; ++i)
            sum += ValueAt(pane->GetChartValue(i), source);
        return sum / n;
    }
    if (kind != 1) return 0.0;
    // Exponential: the input of bar i is the source value of bar i - 1.
    const double input = ValueAt(pane->GetChartValue(index - 1), source);
    // Bars before index n - 1 hold 0, and bar n - 1 starts the series with its input unsmoothed.
    if (index + 1 < n) return 0.0;
    if (index + 1 == n) return input;
    const double k = 2.0 / (n + 1);
    // Reads the average stored in the previous bar, so bars must be computed in index order. For n
    // = 3, k is 0.5, and a previous average of 10 with an input of 14 gives 12.
    const double previous = ValueAt(pane->GetChartValue(index - 1), target);
    return previous + k * (input - previous);
}

// A source or target outside the bar's values is never read or written: the target keeps the 0
// a new bar starts with, where reading past the values would only add garbage to the average.
void CMAGraph::AppendedData(CChartValue* value, int index) {
    // Compute reads the bar back through the pane by index, so the bar must already be in the data
    // list when this is called. CTChart::PushBar keeps that order.
    const int target = SlotOf(m_dSetting[2]);
    if (value == nullptr || target < 0 || SlotOf(m_dSetting[1]) < 0) return;
    value->m_dValue[target] = Compute(index);
}

// The same calculation can be repeated for one bar because Compute reads the source window and the
// previous bar's average, not the result it stored here before.
void CMAGraph::ModifiedLastData(CChartValue* value, int index) {
    AppendedData(value, index);
}

void CMAGraph::Draw(CDC* dc, const CRect&) {
    const CSubChart* pane = m_pSubChart;
    const int target = SlotOf(m_dSetting[2]);
    if (target < 0) return;
    std::vector<pal::POINT> points;
    // Starts at the first bar with a full window: index 19 for a period of 20. Earlier bars would
    // draw the line too low or at 0.
    for (int i = std::max(pane->m_nStartIndex, GetPeriod() - 1); i < pane->m_nEndIndex; ++i)
        points.push_back(
            {static_cast<int>(pane->BarMiddle(i)), pane->ValueToY(pane->GetChartValue(i)->m_dValue[target])});
    // A single point has no segment to draw.
    if (points.size() < 2) return;
    PenScope pen(dc, pal::PS_SOLID, 1, m_crColor[0]);
    dc->Polyline(points.data(), static_cast<int>(points.size()));
}

void CMAGraph::DrawLast(CDC* dc, const CRect&) {
    const CSubChart* pane = m_pSubChart;
    const int target = SlotOf(m_dSetting[2]);
    const int last = pane->m_nEndIndex - 1;
    // Both ends of the segment need a visible bar and a full window. With a period of 5 the first
    // full average is at index 4, so the first segment can end at index 5.
    if (target < 0 || last - pane->m_nStartIndex < 1 || last < GetPeriod()) return;
    PenScope pen(dc, pal::PS_SOLID, 1, m_crColor[0]);
    // Draws just the segment that ends at the newest bar. Its start lies in the column before,
    // which is why CSubChart::CaptureLast saves two columns.
    dc->MoveTo(static_cast<int>(pane->BarMiddle(last - 1)),
               pane->ValueToY(pane->GetChartValue(last - 1)->m_dValue[target]));
    dc->LineTo(static_cast<int>(pane->BarMiddle(last)),
               pane->ValueToY(pane->GetChartValue(last)->m_dValue[target]));
}

void CMAGraph::GetMaxMinValue(int first, int end, double& max, double& min) {
    const int target = SlotOf(m_dSetting[2]);
    if (target < 0) return;
    // Averages before the first full window are left out, as their low values would stretch the
    // scale downward.
    for (int i = std::max(first, GetPeriod() - 1); i < end; ++i) {
        const double v = m_pSubChart->GetChartValue(i)->m_dValue[target];
        max = std::max(max, v);
        min = std::min(min, v);
    }
}

// ---------------------------------------------------------------------------------------
// CEventGraph

CEventGraph::CEventGraph(CSubChart* owner) : CGraph(owner) {
    m_strName = "EventGraph";
    m_dSetting[1] = 40;  // headroom above the largest value
    m_dSetting[2] = 10;
}

// Nothing is painted by this kind. Its effect is the room that GetMaxMinValue adds to the pane's
// scale.
void CEventGraph::Draw(CDC*, const CRect&) {}
void CEventGraph::DrawLast(CDC*, const CRect&) {}

void CEventGraph::GetMaxMinValue(int first, int end, double& max, double& min) {
    int slot = SlotOf(m_dSetting[0]);
    // An unusable slot falls back to value 0 of the bar instead of dropping the graph from the
    // scale.
    if (slot < 0) slot = 0;
    // high starts at 0, so the headroom is counted from 0 when the values are all negative. low
    // starts at kHuge, so it leaves min alone when no bar is counted.
    double high = 0.0, low = kHuge;
    for (int i = std::max(first, 0); i < end; ++i) {
        const CChartValue* bar = m_pSubChart->GetChartValue(i);
        // Bars that carry a text do not affect the scale here.
        if (!bar->m_strText.empty()) continue;
        high = std::max(high, bar->m_dValue[slot]);
        low = std::min(low, bar->m_dValue[slot]);
    }
    // With a largest value of 60 and a setting of 40 the top of the scale is at least 100. A
    // larger max from another graph stays.
    max = std::max(max, high + m_dSetting[1]);
    min = std::min(min, low);
}

// ---------------------------------------------------------------------------------------
// CLineGraph

CLineGraph::CLineGraph(CSubChart* owner) : CGraph(owner) {
    m_strName = "LineGraph";
    // Settings 2 and 3 hold the first and last bar index of the line, where -1 means no limit.
    // Setting 4 is the pen style of the level line, where -1 means no level line.
    m_dSetting[2] = -1;
    m_dSetting[3] = -1;
    m_dSetting[4] = -1;
}

// Narrows the range in place and tells whether bars remain. A limit of -2 at either end switches
// the line off.
bool CLineGraph::Limits(int& first, int& end) const {
    const int from = static_cast<int>(m_dSetting[2]);
    const int to = static_cast<int>(m_dSetting[3]);
    if (from == -2 || to == -2) return false;
    if (from >= 0) first = std::max(first, from);
    // The limit names the last bar itself, while end is exclusive. A range of 0 to 100 with limits
    // 10 and 19 becomes 10 to 20, which is ten bars.
    if (to >= 0) end = std::min(end, to + 1);
    return first < end;
}

void CLineGraph::Draw(CDC* dc, const CRect& rc) {
    const CSubChart* pane = m_pSubChart;
    // The level line at the value in setting 5 is drawn before the limits are tested, so it
    // appears even when the line itself has no bars to show.
    if (static_cast<int>(m_dSetting[4]) != -1) {
        const CRect draw = pane->GetGraphDrawRect();
        const int y = pane->ValueToY(m_dSetting[5]);
        PenScope pen(dc, static_cast<int>(m_dSetting[4]), 1, m_crColor[1]);
        dc->MoveTo(draw.left, y);
        dc->LineTo(draw.right, y);
    }
    (void)rc;
    int first = pane->m_nStartIndex, end = pane->m_nEndIndex;
    if (!Limits(first, end)) return;
    const int slot = SlotOf(m_dSetting[0]);
    std::vector<pal::POINT> points;
    for (int i = first; i < end; ++i)
        points.push_back(
            {static_cast<int>(pane->BarMiddle(i)), pane->ValueToY(ValueAt(pane->GetChartValue(i), slot))});
    if (points.size() < 2) return;
    // The pen width comes from setting 1 and is at least one pixel.
    PenScope pen(dc, pal::PS_SOLID, std::max(1, static_cast<int>(m_dSetting[1])), m_crColor[0]);
    dc->Polyline(points.data(), static_cast<int>(points.size()));
}

void CLineGraph::DrawLast(CDC* dc, const CRect&) {
    const CSubChart* pane = m_pSubChart;
    const int last = pane->m_nEndIndex - 1;
    if (pane->m_pChart != nullptr && pane->m_pChart->GetDisplayCount() == 1) return;
    // Asks Limits about the two newest bars and goes on only if both survive. With one visible
    // bar, first equals last, and the test below ends the method.
    int first = std::max(pane->m_nStartIndex, last - 1), end = last + 1;
    // Both ends of the segment must lie within the limits.
    if (!Limits(first, end) || first != last - 1 || end != last + 1) return;
    const int slot = SlotOf(m_dSetting[0]);
    PenScope pen(dc, pal::PS_SOLID, std::max(1, static_cast<int>(m_dSetting[1])), m_crColor[0]);
    dc->MoveTo(static_cast<int>(pane->BarMiddle(last - 1)),
               pane->ValueToY(ValueAt(pane->GetChartValue(last - 1), slot)));
    dc->LineTo(static_cast<int>(pane->BarMiddle(last)),
               pane->ValueToY(ValueAt(pane->GetChartValue(last), slot)));
}

void CLineGraph::GetMaxMinValue(int first, int end, double& max, double& min) {
    // The level counts for the scale before the limits are tested, so it stays inside the pane
    // even for a line without bars.
    if (static_cast<int>(m_dSetting[4]) != -1) {
        max = std::max(max, m_dSetting[5]);
        min = std::min(min, m_dSetting[5]);
    }
    if (!Limits(first, end)) return;
    const int slot = SlotOf(m_dSetting[0]);
    for (int i = std::max(first, 0); i < end; ++i) {
        const double v = ValueAt(m_pSubChart->GetChartValue(i), slot);
        max = std::max(max, v);
        min = std::min(min, v);
    }
}
