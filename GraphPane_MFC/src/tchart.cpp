// The chart window: data list, pane layout, drawing through a memory bitmap, the cross line,
// the indicators, the tooltip and the pane-edge drag.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "GraphPane_MFC/tchart.h"
#include "pal/text.h"

using pal::CDC;
using pal::CPoint;
using pal::CRect;

namespace {

// The format must hold exactly one conversion for a double. Text longer than 63 characters is cut
// off by snprintf.
std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Copies a rectangle of `dc` into a new bitmap.
void SaveUnder(CDC* dc, const CRect& rc, pal::CBitmap& bitmap) {
    // The earlier picture is dropped first, so an empty rectangle leaves no handle behind and
    // RestoreUnder then does nothing.
    bitmap.DeleteObject();
    if (rc.IsRectEmpty()) return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    bitmap.CreateCompatibleBitmap(dc, rc.Width(), rc.Height());
    pal::CBitmap* old = mem.SelectObject(&bitmap);
    mem.BitBlt(0, 0, rc.Width(), rc.Height(), dc, rc.left, rc.top, pal::SRCCOPY);
    mem.SelectObject(old);
}

void RestoreUnder(CDC* dc, const CRect& rc, pal::CBitmap& bitmap) {
    if (bitmap.GetSafeHandle() == nullptr) return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    pal::CBitmap* old = mem.SelectObject(&bitmap);
    dc->BitBlt(rc.left, rc.top, rc.Width(), rc.Height(), &mem, 0, 0, pal::SRCCOPY);
    mem.SelectObject(old);
    // The saved picture is used once. Deleting it makes a second restore do nothing, so stale
    // pixels cannot come back.
    bitmap.DeleteObject();
}

// Marks a rectangle as not on the screen. The erase methods reset to it and test for it.
constexpr CRect kNoRect{-1, -1, -1, -1};

}  // namespace

CTChart::CTChart() : m_pDivision(std::make_unique<CDivision>(0)) {
    m_pDivision->m_pChart = this;
    CreateChartFont();
}

CTChart::~CTChart() {
    // The windows are destroyed before the panes and bars, so a message that arrives while they
    // close still finds the lists intact.
    m_ToolTip.DestroyWindow();
    DestroyWindow();
    m_SubChartList.clear();
    m_DataList.clear();
}

void CTChart::CreateChartFont() {
    pal::LOGFONT lf{};
    lf.lfHeight = 11;
    lf.lfWidth = 0;
    lf.lfWeight = 400;
    lf.lfCharSet = pal::HANGUL_CHARSET;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = 0x31;
    // The face name is converted to code page 949 to match the Hangul character set requested
    // above.
    const std::string face = pal::ToCp949("굴림체");
    // At most LF_FACESIZE - 1 bytes are copied, and the structure starts zeroed, so the name keeps
    // its terminator.
    std::strncpy(lf.lfFaceName, face.c_str(), pal::LF_FACESIZE - 1);
    m_Font.CreateFontIndirect(&lf);
    m_hFont = static_cast<pal::HFONT>(m_Font.GetSafeHandle());
}

// ---------------------------------------------------------------------------------------
// Default notifications

int CTChart::OnInitChart() {
    return 1;
}

int CTChart::OnChangeWidth(int, int, int) {
    return 0;
}

void CTChart::OnAppendSubChart(int, double) {}

int CTChart::OnDrawInfo(CDC*, CSubChart*, const CRect&) {
    return 1;
}

void CTChart::OnDrawDivision(CSubChart*, CDivision*, CDC*, const CRect&) {}

void CTChart::OnGetIndicatorStringRight(CSubChart*, double value, std::string& text) {
    text = Format("%7.0f", value);
}

// Leaves the text empty, and DrawIndicator draws no bottom box for an empty text.
void CTChart::OnGetIndicatorStringBottom(CChartValue*, std::string&) {}

void CTChart::OnGetTooltipString(int, CChartValue* value, std::string& text) {
    // The labels are also the format strings, with one number each, in the order of slots 0 to 4:
    // open, high, low, close and volume. They are converted once and kept.
    static const std::string labels[5] = {pal::ToCp949("시가:%10.0f\n"), pal::ToCp949("고가:%10.0f\n"),
                                          pal::ToCp949("저가:%10.0f\n"), pal::ToCp949("종가:%10.0f\n"),
                                          pal::ToCp949("거래량:%10.0f\n")};
    std::string bottom;
    OnGetIndicatorStringBottom(value, bottom);
    text = bottom + "\n\n";
    for (int k = 0; k < 5; ++k)
        text += Format(labels[k].c_str(), value->m_dValue[k]);
}

void CTChart::OnGetMaxMinValue(CSubChart* pane, int mode, double& max, double& min) {
    if (pane == nullptr) return;
    int first = 0, end = m_nDataCount;
    // Mode 0 scales to the visible bars and brings the pane's range up to date on the way. Other
    // modes use the whole data list.
    if (mode == 0) pane->GetDisplayValueRange(first, end);
    pane->GetMaxMinValueFromRange(first, end, max, min);
    // The result is stored in the pane as well as returned. CSubChart::DrawLast relies on saving
    // the old scale before it calls this.
    pane->m_dMax = max;
    pane->m_dMin = min;
}

// Value-axis ticks: a round step that fits the axis height with the chart font, and a label
// scale that keeps the labels within the digits the axis width allows.
void CTChart::OnSetDivision(CSubChart* pane, CDivision* division, CDC* dc) {
    if (pane == nullptr || division == nullptr || dc == nullptr) return;
    double max = 0, min = 0, range = 0;
    pane->GetMaxMinValueApplyAll(max, min, range);
    const CRect area = division->m_rcArea;
    if (!(range > 0) || !std::isfinite(range)) {
        division->m_nTickCount = 0;  // no scale (no values): no ticks
        return;
    }
    const int text_height = dc->GetTextExtent("Ag").cy;
    // One tick is allowed per line of text plus four pixels: a height of 300 and a text height of
    // 11 give 300 / 15 = 20 ticks. Very low panes still get one.
    const int ticks = std::max(1, area.Height() / (text_height + 4));

    const double raw = range / ticks;
    // The cast cuts toward zero, which is one too high for values below 1, so those are lowered by
    // one. A raw step of 0.035 has a logarithm of about -1.46 and ends with exponent -2.
    int exponent = static_cast<int>(std::log10(raw));
    if (raw < 1) --exponent;
    const double unit = std::pow(10.0, exponent);
    // The step is the next whole multiple of the unit above the raw step. A range of 1000 over 20
    // ticks gives raw 50, unit 10 and step 60, and a raw step of 0.035 gives 0.04.
    const double step = (std::floor(raw / unit) + 1) * unit;

    const int zero_width = std::max(1, static_cast<int>(dc->GetTextExtent("0").cx));
    // The number of zeros that fit beside the gap and margin is the measure for how many digits a
    // label may have.
    const int fit = (area.Width() - division->m_nGap - pane->m_nMarginLeft) / zero_width;
    int label_exponent = 0;
    if (fit != 2) {
        label_exponent = exponent < 0 ? exponent - 2 : exponent;
        const int room = fit - 2;
        // Labels that fit are shown unscaled. With room for 6 digits an exponent of 1 gives scale
        // 1, while an exponent of 7 is lowered by 5 and gives a scale of 100.
        if (std::abs(label_exponent) < room)
            label_exponent = 0;
        else
            label_exponent -= (label_exponent > 0 ? 1 : -1) * std::max(0, room - 1);
    }

    // The first tick value is the part of the step that lies above the minimum, so that the
    // first tick falls on a multiple of the step inside the scale. The fraction is taken as
    // a magnitude: for a minimum below zero its truncated fraction is negative.
    const double fraction = std::fabs(min / step - std::trunc(min / step));
    // With a step of 60 and a minimum of 130 the fraction is 1/6, so the first tick lies 50 above
    // the minimum, at 180. For a minimum of -130 it lies 10 above, at -120.
    const double first = min > 0 ? step - step * fraction : step * fraction;
    division->m_nDigits = fit - 2;
    division->m_nExponent = exponent;
    // Turns the step into pixels: a height of 300, a step of 60 and a range of 1000 give 18 pixels
    // between ticks.
    division->m_dPixelPerStep = area.Height() * step / range;
    division->m_dStep = step;
    // DrawIndicator divides the value under the mouse by this scale, so the two must stay in step.
    division->m_dLabelScale = std::pow(10.0, label_exponent);
    division->m_dFirstValue = first;
    division->m_dFirstOffset = first * area.Height() / range;
    // Counts the whole steps above the first tick: with a range of 1000, a first value of 50 and a
    // step of 60 that is 950 / 60, cut to 15.
    division->m_nTickCount = static_cast<int>((max - min - first) / step);
}

// ---------------------------------------------------------------------------------------
// Data

CChartValue* CTChart::AppendData(const graphpane::COleDateTime& date, double open, double high, double low,
                                 double close, double volume, const char*) {
    auto value = std::make_unique<CChartValue>();
    value->m_Date = date;
    value->m_dValue[0] = open;
    value->m_dValue[1] = high;
    value->m_dValue[2] = low;
    value->m_dValue[3] = close;
    value->m_dValue[4] = volume;
    // Ownership passes to the data list. The caller gets a plain pointer that is valid until the
    // bar is removed.
    return PushBar(std::move(value));
}

CChartValue* CTChart::AppendData(double value, const char*) {
    auto bar = std::make_unique<CChartValue>();
    // A single value goes to slot 0, the slot a line pane reads.
    bar->m_dValue[0] = value;
    return PushBar(std::move(bar));
}

// The graphs are told about this bar while it is still blank. Values set through the returned
// pointer come after that.
CChartValue* CTChart::AppendData() {
    return PushBar(std::make_unique<CChartValue>());
}

CChartValue* CTChart::PushBar(std::unique_ptr<CChartValue> value) {
    // The plain pointer is taken before the move, which leaves value empty.
    CChartValue* raw = value.get();
    m_DataList.push_back(std::move(value));
    // The count must be raised before the graphs are told. GetChartValue checks against it, and an
    // average would otherwise read the empty bar in place of the new one.
    m_nDataCount = static_cast<int>(m_DataList.size());
    ReCalcChartArea();
    TellAppended(raw, m_nDataCount - 1);
    return raw;
}

CChartValue* CTChart::AppendDataToHead() {
    // Inserting at the front shifts the index of each existing bar up by one. The bars themselves
    // stay where they are in memory, so pointers to them remain valid. The graphs are not told
    // about this bar.
    m_DataList.insert(m_DataList.begin(), std::make_unique<CChartValue>());
    m_nDataCount = static_cast<int>(m_DataList.size());
    ReCalcChartArea();
    return m_DataList.front().get();
}

void CTChart::TellAppended(CChartValue* value, int index) {
    for (auto& pane : m_SubChartList)
        pane->AppendedData(value, index);
}

// The averages of the newest bar are computed before it is drawn, so the picture shows the new
// values. Without data it returns nullptr.
CChartValue* CTChart::NewLast() {
    CChartValue* last = GetLastValue();
    if (last == nullptr) return nullptr;
    for (auto& pane : m_SubChartList)
        pane->ModifiedLastData(last, m_nDataCount - 1);
    DrawLast();
    return last;
}

CChartValue* CTChart::ModifyLastData(const graphpane::COleDateTime& date, double open, double high,
                                     double low, double close, double volume, const char*) {
    CChartValue* last = GetLastValue();
    if (last == nullptr) return nullptr;
    last->m_Date = date;
    last->m_dValue[0] = open;
    last->m_dValue[1] = high;
    last->m_dValue[2] = low;
    last->m_dValue[3] = close;
    last->m_dValue[4] = volume;
    return NewLast();
}

CChartValue* CTChart::ModifyLastData(double value, const char*) {
    CChartValue* last = GetLastValue();
    if (last == nullptr) return nullptr;
    last->m_dValue[0] = value;
    // This form has no date parameter, so the bar takes the current time.
    last->m_Date = graphpane::COleDateTime::GetCurrentTime();
    return NewLast();
}

// Removing the first bar shifts the remaining indexes down by one, while the averages stored in
// those bars stay as they are. An empty list also returns true.
bool CTChart::RemoveHeadData() {
    if (!m_DataList.empty()) m_DataList.erase(m_DataList.begin());
    m_nDataCount = static_cast<int>(m_DataList.size());
    ReCalcChartArea();
    return true;
}

bool CTChart::ClearData() {
    // The display count and the pane ranges are reset along with the data, so no pane refers to a
    // bar that is gone.
    m_nDisplayCount = 0;
    for (auto& pane : m_SubChartList)
        pane->m_nStartIndex = pane->m_nEndIndex = 0;
    m_DataList.clear();
    m_nDataCount = 0;
    ReCalcChartArea();
    return true;
}

CChartValue* CTChart::GetChartValue(int index) {
    // An index out of range gives one shared empty bar instead of null, so drawing code can ask
    // for index -1. The bar is shared, so callers must not write to it.
    if (index < 0 || index >= m_nDataCount) return &m_EmptyValue;
    return m_DataList[static_cast<size_t>(index)].get();
}

CChartValue* CTChart::GetLastValue() {
    return m_DataList.empty() ? nullptr : m_DataList.back().get();
}

// ---------------------------------------------------------------------------------------
// Panes

CSubChart* CTChart::AppendSubChart(int type, double weight) {
    auto pane = std::make_unique<CSubChart>(type, this);
    pane->m_dWeight = weight;
    pane->m_nAxisWidth = m_nAxisWidth;
    CSubChart* raw = pane.get();
    m_SubChartList.push_back(std::move(pane));
    m_nSubChartCount = static_cast<int>(m_SubChartList.size());
    // The hook runs before the layout, so changes it makes to the new pane's size settings are
    // used at once.
    OnAppendSubChart(type, weight);
    ReCalcSChartArea();
    return raw;
}

// An index out of range is ignored, and the return value is 1 either way.
int CTChart::DeleteSubChart(int index) {
    if (index >= 0 && index < m_nSubChartCount) {
        m_SubChartList.erase(m_SubChartList.begin() + index);
        m_nSubChartCount = static_cast<int>(m_SubChartList.size());
        // The resize index names a pane by position, which the removal may have shifted, so a drag
        // in progress is ended.
        m_nResizeIndex = 0;
        ReCalcSChartArea();
    }
    return 1;
}

void CTChart::ClearAllSubChart() {
    m_SubChartList.clear();
    m_nSubChartCount = 0;
    m_nResizeIndex = 0;
}

CSubChart* CTChart::GetSubChart(int index) const {
    if (index < 0 || index >= m_nSubChartCount) return nullptr;
    return m_SubChartList[static_cast<size_t>(index)].get();
}

int CTChart::GetSubChartType(int index) const {
    const CSubChart* pane = GetSubChart(index);
    return pane != nullptr ? pane->m_nType : SUBCHART_NONE;
}

std::string CTChart::GetSubChartName(int index) const {
    const CSubChart* pane = GetSubChart(index);
    return pane != nullptr ? pane->m_strName : std::string("NONE");
}

bool CTChart::SetHidden(int index, bool hidden) {
    CSubChart* pane = GetSubChart(index);
    if (pane == nullptr) return false;
    pane->m_bHidden = hidden;
    // Hidden panes take no share of the height, so the others must be laid out again.
    ReCalcSChartArea();
    return true;
}

bool CTChart::GetHidden(int index) const {
    const CSubChart* pane = GetSubChart(index);
    return pane != nullptr && pane->m_bHidden;
}

// ---------------------------------------------------------------------------------------
// Layout and view

CRect CTChart::GetSubChartArea() const {
    // The strip of m_nDivisionHeight left free at the bottom is where GetDivisionArea places the
    // date axis.
    CRect client;
    GetClientRect(&client);
    return CRect(client.left + m_nMarginLeft, client.top + m_nMarginTop, client.right - m_nMarginRight,
                 client.bottom - m_nMarginBottom - m_nDivisionHeight);
}

CRect CTChart::GetDivisionArea() const {
    const CRect area = GetSubChartArea();
    // The date axis reaches as far right as the pane with the narrowest value axis. Without panes
    // the chart's own axis width is used.
    int narrowest = m_nAxisWidth;
    bool any = false;
    for (const auto& pane : m_SubChartList) {
        narrowest = any ? std::min(narrowest, pane->m_nAxisWidth) : pane->m_nAxisWidth;
        any = true;
    }
    return CRect(area.left + 2, area.bottom, area.right - narrowest, area.bottom + m_nDivisionHeight);
}

void CTChart::ReCalcSChartArea() {
    const CRect area = GetSubChartArea();
    // The height is shared among the visible panes in proportion to their weights.
    double total = 0.0;
    for (const auto& pane : m_SubChartList)
        if (!pane->m_bHidden) total += pane->m_dWeight;
    // The running bottom is kept as a fraction, so rounding errors do not add up. Three equal
    // panes in 100 pixels from 0 end at 33, 66 and 100.
    double running = area.top;
    int previous_bottom = 0;
    bool first = true;
    for (auto& pane : m_SubChartList) {
        if (pane->m_bHidden) {
            // An empty rectangle keeps a hidden pane from holding on to its old place.
            pane->m_rcArea.SetRectEmpty();
            continue;
        }
        // Panes below the first start one pixel under their neighbour. ResizeTo counts this gap
        // when it turns heights back into weights.
        const int top = first ? area.top : previous_bottom + 1;
        running += total > 0 ? area.Height() * pane->m_dWeight / total : 0.0;
        // A small allowance keeps shares that add up to a whole pixel from rounding down.
        const int bottom = static_cast<int>(std::floor(running + 1e-6));
        pane->m_rcArea = CRect(area.left, top, area.right, bottom);
        pane->m_pDivision->m_rcArea = pane->GetDivisionRect();
        // The width per bar depends on the new rectangle, so it is worked out after m_rcArea is
        // set.
        pane->ReCalcIntervalX(m_nDisplayCount);
        previous_bottom = bottom;
        first = false;
    }
}

void CTChart::ReCalcChartArea() {
    if (m_bPauseDrawChartUse) return;
    int widest = 0, max_start = 0;
    for (auto& pane : m_SubChartList) {
        int first = 0, end = 0;
        // The call also clamps the pane's stored range to the data, which is needed after a change
        // of data, display count or position.
        pane->GetDisplayValueRange(first, end);
        widest = std::max(widest, end - first);
        max_start = std::max(max_start, first);
    }
    OnChangeWidth(m_nDataCount, widest, max_start);
}

// The lower limit of 1 comes last, so limiting to an empty data list still gives 1. The return
// value is the count in use.
int CTChart::SetDisplayCount(int count, bool limit_to_data) {
    if (limit_to_data && count > m_nDataCount) count = m_nDataCount;
    if (count < 1) count = 1;
    m_nDisplayCount = count;
    for (auto& pane : m_SubChartList)
        pane->ReCalcIntervalX(count);
    ReCalcChartArea();
    return count;
}

int CTChart::SetStartPos(int index) {
    for (auto& pane : m_SubChartList)
        pane->m_nEndIndex = index + m_nDisplayCount;
    ReCalcChartArea();
    return index;
}

int CTChart::GetStartPos() const {
    // Negative when there are fewer bars than the display count: an end of 40 with a count of 100
    // gives -60.
    return GetEndPos() - m_nDisplayCount;
}

int CTChart::SetEndPos(int index) {
    for (auto& pane : m_SubChartList)
        pane->m_nEndIndex = index;
    ReCalcChartArea();
    return index;
}

int CTChart::GetEndPos() const {
    int end = 0;
    bool any = false;
    for (const auto& pane : m_SubChartList) {
        // When panes end at different bars, the furthest end counts.
        end = any ? std::max(end, pane->m_nEndIndex) : pane->m_nEndIndex;
        any = true;
    }
    return end;
}

void CTChart::ReDrawAll() {
    if (IsWindow()) Invalidate(pal::TRUE);
}

void CTChart::ReDrawSubCharts() {
    if (!IsWindow()) return;
    // Draws at once inside the chart margins, while ReDrawAll leaves the drawing to the next paint
    // message.
    pal::CClientDC dc(this);
    OnDrawChart(&dc, false);
}

void CTChart::DrawLast() {
    if (!IsWindow() || m_bPauseDrawChartUse) return;
    pal::CClientDC dc(this);
    pal::CFont* old_font = dc.SelectObject(&m_Font);
    for (auto& pane : m_SubChartList) {
        // m_nEndIndex is exclusive, so it equals the data count just when the newest bar is in
        // view. Panes scrolled back have nothing to update.
        if (pane->m_bHidden || pane->m_nEndIndex != m_nDataCount) continue;
        // The boxes and the cross line must be off the screen before the bar changes, or erasing
        // them later would bring back old pixels. On later rounds of the loop these calls find
        // nothing to erase.
        EraseIndicator(&dc);
        EraseCrossLine(&dc);
        pane->DrawLast(&dc, pane->m_rcArea);
    }
    dc.SelectObject(old_font);
}

// ---------------------------------------------------------------------------------------
// Drawing

int CTChart::OnDrawChart(CDC* dc, bool whole) {
    if (m_bPauseDrawChartUse || dc == nullptr) return 0;
    // This resets the tracking state along with the pixels. Otherwise a later erase would invert a
    // cross line that the new picture had already covered.
    EraseIndicator(dc);
    EraseCrossLine(dc);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return 0;
    const CRect rc = whole ? client
                           : CRect(client.left + m_nMarginLeft, client.top + m_nMarginTop,
                                   client.right - m_nMarginRight, client.bottom - m_nMarginBottom);
    // The whole client area's bitmap, so that panes draw in client coordinates.
    CDC mem;
    mem.CreateCompatibleDC(dc);
    pal::CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(dc, client.Width(), client.Height());
    pal::CBitmap* old_bitmap = mem.SelectObject(&bitmap);
    mem.FillSolidRect(rc, m_crBack);
    pal::CFont* old_font = mem.SelectObject(&m_Font);

    // Hidden panes do not count toward the bar width of the shared date axis.
    double widest = 0.0;
    for (const auto& pane : m_SubChartList)
        if (!pane->m_bHidden) widest = std::max(widest, pane->m_dIntervalX);
    m_pDivision->m_rcArea = GetDivisionArea();
    m_pDivision->m_dPixelPerStep = widest;
    m_pDivision->m_dFirstOffset = 0;
    m_pDivision->m_nTickCount = m_nDisplayCount;
    // A null pane tells the hook that this is the chart's own date axis. The same goes for
    // OnDrawInfo below.
    OnDrawDivision(nullptr, m_pDivision.get(), &mem, rc);
    OnDrawInfo(&mem, nullptr, rc);
    for (auto& pane : m_SubChartList)
        if (!pane->m_bHidden) OnDrawSubChart(&mem, pane.get(), pane->m_rcArea);

    // The finished picture is copied in one step, so the screen shows no half-drawn state.
    dc->BitBlt(rc.left, rc.top, rc.Width(), rc.Height(), &mem, rc.left, rc.top, pal::SRCCOPY);
    // The font and bitmap are taken out of the memory context before bitmap and mem are destroyed.
    mem.SelectObject(old_font);
    mem.SelectObject(old_bitmap);
    return 1;
}

int CTChart::OnDrawSubChart(CDC* dc, CSubChart* pane, const CRect& rc) {
    if (pane != nullptr) pane->DrawChart(dc, rc);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Window messages

int CTChart::OnCreate(pal::LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    m_hResizeCursor = pal::LoadCursor(nullptr, pal::IDC_SIZENS);
    // Runs once the window exists, so an override can set up panes against a real client area.
    OnInitChart();
    if (m_ToolTip.Create(nullptr)) {
        m_ToolTip.AddTool(this, "");
        m_ToolTip.SetDelayTime(1000);
        // A tooltip control breaks lines only when a maximum width is set, and the text from
        // OnGetTooltipString has several lines.
        m_ToolTip.SetMaxTipWidth(500);
    }
    return 0;
}

void CTChart::OnSize(pal::UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    ReCalcChartArea();
    ReCalcSChartArea();
    // The panes' widths have changed, so the width per bar is worked out again after the layout.
    // Passing false keeps the display count even when there is less data.
    SetDisplayCount(m_nDisplayCount, false);
}

void CTChart::OnPaint() {
    // Off the screen before the paint DC, whose clip may not cover the lines.
    EraseTracking();
    // The paint DC is created even when drawing is paused, because it marks the window as painted.
    // Without it the paint message would keep coming back.
    pal::CPaintDC dc(this);
    if (m_bPauseDrawChartUse) return;
    OnDrawChart(&dc, true);
}

pal::BOOL CTChart::OnEraseBkgnd(CDC*) {
    // OnDrawChart fills the background itself, so erasing first would only cause flicker.
    return pal::TRUE;
}

pal::BOOL CTChart::PreTranslateMessage(pal::MSG* msg) {
    // The range covers the mouse move and button messages, which the tooltip needs to time its
    // appearance.
    if (msg != nullptr && msg->message >= pal::WM_MOUSEMOVE && msg->message <= pal::WM_MBUTTONDBLCLK &&
        m_ToolTip.IsWindow())
        m_ToolTip.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

CSubChart* CTChart::SubChartFromPoint(pal::POINT point) const {
    // Tests the drawing area alone, so a point on an axis or in a margin belongs to no pane.
    for (const auto& pane : m_SubChartList)
        if (!pane->m_bHidden && pane->GetGraphDrawRect().PtInRect(point)) return pane.get();
    return nullptr;
}

// Returns the index of the pane below the edge. 0 can mean no edge because the first pane has none
// above it.
int CTChart::ResizeEdgeFromPoint(pal::POINT point) const {
    const CRect area = GetSubChartArea();
    if (point.x < area.left || point.x >= area.right) return 0;
    const CSubChart* upper = nullptr;
    for (int i = 0; i < m_nSubChartCount; ++i) {
        const CSubChart* pane = m_SubChartList[static_cast<size_t>(i)].get();
        if (pane->m_bHidden) continue;
        // The edge can be gripped anywhere from the bottom margin of the upper pane through the
        // top margin of the lower one. Hidden panes in between are skipped, since upper is the
        // last visible pane.
        if (upper != nullptr && point.y >= upper->m_rcArea.bottom - upper->m_nMarginBottom &&
            point.y <= pane->m_rcArea.top + pane->m_nMarginTop)
            return i;
        upper = pane;
    }
    return 0;
}

int CTChart::IndexFromPoint(CSubChart* pane, pal::POINT point) const {
    if (pane == nullptr || m_nDisplayCount < 1 || !(pane->m_dIntervalX > 0)) return -1;
    const CRect axis = GetDivisionArea();
    double position = point.x - axis.left + 1 + m_pDivision->m_dFirstOffset;
    // With one bar the limit is 0 and every position is that bar.
    position = std::min(position, (m_nDisplayCount - 1) * pane->m_dIntervalX);
    // With an end of 200, 50 bars shown and 8 pixels per bar, position 100 is column 12 and gives
    // 200 + 12 - 50 = 162. The limit above keeps the largest result at 199.
    return pane->m_nEndIndex + static_cast<int>(position / pane->m_dIntervalX) - m_nDisplayCount;
}

void CTChart::OnMouseMove(pal::UINT flags, CPoint point) {
    // During a drag the mouse moves the edge and nothing else, so there is no tracking or tooltip.
    if (m_nResizeIndex != 0) {
        ResizeTo(point);
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) {
        EraseTracking();
        HideToolTip();
        if (GetCapture() == this) ReleaseCapture();
        CWnd::OnMouseMove(flags, point);
        return;
    }
    // With the capture held, moves outside the window still arrive here. That is how the branch
    // above notices that the mouse has left.
    if (GetCapture() != this) SetCapture();

    const bool on_edge = m_bResizeUse && ResizeEdgeFromPoint(point) != 0;
    if (on_edge) {
        pal::SetCursor(m_hResizeCursor);
        resize_cursor_shown_ = true;
    } else if (resize_cursor_shown_) {
        // The arrow is set back once, when the mouse leaves the edge, so other cursors are not
        // overridden on each move.
        pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_ARROW));
        resize_cursor_shown_ = false;
    }

    CSubChart* pane = SubChartFromPoint(point);
    pal::CClientDC dc(this);
    // The indicators go before the cross line because they were drawn over it: their saved
    // backgrounds contain pieces of the line.
    EraseIndicator(&dc);
    if (pane == nullptr) {
        HideToolTip();
        return;
    }
    if (m_bCrossLineUse) {
        EraseCrossLine(&dc);
        DrawCrossLine(&dc, pane, point);
    }
    if (m_bIndicatorUse) DrawIndicator(&dc, pane, point);
    if (m_bTooltipUse) UpdateToolTip(pane, point);
}

void CTChart::OnLButtonDown(pal::UINT flags, CPoint point) {
    const int edge = m_bResizeUse ? ResizeEdgeFromPoint(point) : 0;
    if (edge != 0) {
        // The tracking marks are taken off while their positions still match the screen, as the
        // drag will move the panes.
        EraseTracking();
        SetCapture();
        // A value other than 0 marks the drag as active until the button is released or the pane
        // list changes.
        m_nResizeIndex = edge;
        m_ptResize = point;
        return;
    }
    CWnd::OnLButtonDown(flags, point);
}

void CTChart::OnLButtonUp(pal::UINT flags, CPoint point) {
    if (m_nResizeIndex != 0) {
        m_nResizeIndex = 0;
        ReleaseCapture();
        return;
    }
    CWnd::OnLButtonUp(flags, point);
}

// Moves the dragged edge with the mouse; neither pane may become lower than its minimum
// height. The two panes share their weights anew in proportion to their new heights.
void CTChart::ResizeTo(CPoint point) {
    CSubChart* lower = GetSubChart(m_nResizeIndex);
    CSubChart* upper = nullptr;
    // Looks for the nearest visible pane above, in case hidden ones lie between.
    for (int i = m_nResizeIndex - 1; i >= 0 && upper == nullptr; --i)
        if (!m_SubChartList[static_cast<size_t>(i)]->m_bHidden)
            upper = m_SubChartList[static_cast<size_t>(i)].get();
    if (lower == nullptr || upper == nullptr) return;
    int dy = point.y - m_ptResize.y;
    if (dy == 0) return;
    const int upper_height = upper->m_rcArea.Height(), lower_height = lower->m_rcArea.Height();
    // An upper pane of 100 pixels with a minimum of 80 turns a move of -30 into -20. The second
    // limit does the same for the lower pane and has the last word.
    if (upper_height + dy < upper->m_nMinHeight) dy = upper->m_nMinHeight - upper_height;
    if (lower_height - dy < lower->m_nMinHeight) dy = lower_height - lower->m_nMinHeight;
    if (dy == 0) return;
    // Shares in pixels: a pane below another also takes the one-pixel gap above it.
    const int area_top = GetSubChartArea().top;
    const double upper_share = upper_height + dy + (upper->m_rcArea.top > area_top ? 1 : 0);
    const double lower_share = lower_height - dy + 1;
    // The sum of the two weights is kept, so the other panes hold their size. Heights 200 and 99
    // from the top with weights 2 and 1, moved by 50, give shares 250 and 50 and weights 2.5 and
    // 0.5.
    const double sum = upper->m_dWeight + lower->m_dWeight;
    upper->m_dWeight = sum * upper_share / (upper_share + lower_share);
    lower->m_dWeight = sum - upper->m_dWeight;
    // The start point moves by the distance applied, not to the mouse. After a limit was hit, the
    // edge therefore waits until the mouse comes back to it.
    m_ptResize.y += dy;
    ReCalcSChartArea();
    Invalidate(pal::FALSE);
}

// ---------------------------------------------------------------------------------------
// Cross line, indicators, tooltip

void CTChart::DrawCrossLine(CDC* dc, CSubChart* pane, CPoint point) {
    const CRect area = GetSubChartArea();
    const int top = area.top + pane->m_nMarginTop, bottom = area.bottom;
    const int left = area.left + pane->m_nMarginLeft;
    // The horizontal line runs a little into the value axis, to the middle of the gap before the
    // labels, while the vertical one crosses the whole pane area.
    const int right = pane->GetDivisionRect().left + pane->m_pDivision->m_nGap / 2;
    pal::CPen pen(pal::PS_SOLID, 1, m_crCrossLine);
    pal::CPen* old = dc->SelectObject(&pen);
    // In this mode drawing the same line a second time restores the pixels, so no background needs
    // to be saved. EraseCrossLine relies on it.
    const int old_rop = dc->SetROP2(pal::R2_NOTXORPEN);
    dc->MoveTo(point.x, top);
    dc->LineTo(point.x, bottom);
    dc->MoveTo(left, point.y);
    dc->LineTo(right, point.y);
    dc->SetROP2(old_rop);
    dc->SelectObject(old);
    // The position and extent are stored because the erase must repeat exactly the same lines.
    m_ptCrossLine = point;
    m_rcCrossLine = CRect(left, top, right, bottom);
}

void CTChart::EraseCrossLine(CDC* dc) {
    // A negative x means no line is on the screen. Drawing here without that test would add a line
    // instead of removing one.
    if (m_ptCrossLine.x < 0) return;
    // The pen must have the colour used for drawing. If m_crCrossLine changes while a line is
    // showing, the old line has to be erased first.
    pal::CPen pen(pal::PS_SOLID, 1, m_crCrossLine);
    pal::CPen* old = dc->SelectObject(&pen);
    const int old_rop = dc->SetROP2(pal::R2_NOTXORPEN);
    dc->MoveTo(m_ptCrossLine.x, m_rcCrossLine.top);
    dc->LineTo(m_ptCrossLine.x, m_rcCrossLine.bottom);
    dc->MoveTo(m_rcCrossLine.left, m_ptCrossLine.y);
    dc->LineTo(m_rcCrossLine.right, m_ptCrossLine.y);
    dc->SetROP2(old_rop);
    dc->SelectObject(old);
    m_ptCrossLine = CPoint(-1, -1);
    m_rcCrossLine = kNoRect;
}

void CTChart::DrawIndicatorBox(CDC* dc, const CRect& box, pal::CBitmap& save, const std::string& text) {
    // The background is saved before anything is painted, so EraseIndicator can put it back.
    SaveUnder(dc, box, save);
    pal::CPen pen(pal::PS_SOLID, 1, m_crBlack);
    pal::CBrush brush(m_crIndicatorBack);
    pal::CPen* old_pen = dc->SelectObject(&pen);
    pal::CBrush* old_brush = dc->SelectObject(&brush);
    dc->Rectangle(box);
    dc->SelectObject(old_brush);
    dc->SelectObject(old_pen);
    const int old_mode = dc->SetBkMode(pal::TRANSPARENT);
    const pal::COLORREF old_color = dc->SetTextColor(m_crIndicatorText);
    CRect text_rc = box;
    dc->DrawText(text, &text_rc, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
    dc->SetTextColor(old_color);
    dc->SetBkMode(old_mode);
}

void CTChart::DrawIndicator(CDC* dc, CSubChart* pane, CPoint point) {
    CRect client;
    GetClientRect(&client);
    pal::CFont* old_font = dc->SelectObject(&m_Font);

    // Right: the value under the mouse on the value axis.
    const CRect axis = pane->GetDivisionRect();
    double max = 0, min = 0, range = 0;
    pane->GetMaxMinValueApplyAll(max, min, range);
    // The reverse of CSubChart::ValueToY: with min 100, range 200, height 400 and bottom 420, a
    // mouse at y 320 gives 150.
    double value = axis.Height() > 0 ? min + range * (axis.bottom - point.y) / axis.Height() : min;
    // Brings the value to the scale OnSetDivision chose: with a scale of 100, 15000 becomes 150.
    if (pane->m_pDivision->m_dLabelScale != 0) value /= pane->m_pDivision->m_dLabelScale;
    std::string right_text;
    OnGetIndicatorStringRight(pane, value, right_text);
    const pal::CSize right_size = dc->GetTextExtent(right_text);
    const int height = right_size.cy + 4;
    // The box is centred on the mouse height, with three pixels beside the text and two above and
    // below it.
    CRect right(axis.left + 1, point.y - height / 2, axis.left + 1 + right_size.cx + 6,
                point.y - height / 2 + height);
    // The box is pushed back inside the client area. The top is corrected last, so it wins if the
    // box is taller than the window.
    if (right.right > client.right) right.OffsetRect(client.right - right.right, 0);
    if (right.bottom > client.bottom) right.OffsetRect(0, client.bottom - right.bottom);
    if (right.top < client.top) right.OffsetRect(0, client.top - right.top);
    DrawIndicatorBox(dc, right, m_bmpIndicatorRight, right_text);
    m_rcIndicatorRight = right;

    // Bottom: the bar under the mouse on the date axis.
    std::string bottom_text;
    // An index of -1 gives the shared empty bar, so an override of the hook must cope with a bar
    // that holds no data.
    OnGetIndicatorStringBottom(GetChartValue(IndexFromPoint(pane, point)), bottom_text);
    if (!bottom_text.empty()) {
        const CRect date_axis = GetDivisionArea();
        const pal::CSize size = dc->GetTextExtent(bottom_text);
        const int width = size.cx + 6;
        CRect bottom(point.x - width / 2, date_axis.top, point.x - width / 2 + width,
                     std::min(date_axis.top + size.cy + 4, date_axis.bottom + m_nIndicatorSpace));
        if (bottom.right > client.right) bottom.OffsetRect(client.right - bottom.right, 0);
        if (bottom.left < client.left) bottom.OffsetRect(client.left - bottom.left, 0);
        // If the date box would overlap the value box it moves to the left of it.
        if (bottom.right > right.left && bottom.left < right.right && bottom.top < right.bottom &&
            bottom.bottom > right.top)
            bottom.OffsetRect(right.left - bottom.right, 0);
        DrawIndicatorBox(dc, bottom, m_bmpIndicatorBottom, bottom_text);
        m_rcIndicatorBottom = bottom;
    }
    // EraseTracking uses this point to tell whether indicators are on the screen.
    m_ptIndicator = point;
    dc->SelectObject(old_font);
}

void CTChart::EraseIndicator(CDC* dc) {
    // In the reverse order of drawing: the bottom box may cover part of the right one.
    if (m_rcIndicatorBottom.left != -1 || m_rcIndicatorBottom.right != -1)
        RestoreUnder(dc, m_rcIndicatorBottom, m_bmpIndicatorBottom);
    if (m_rcIndicatorRight.left != -1 || m_rcIndicatorRight.right != -1)
        RestoreUnder(dc, m_rcIndicatorRight, m_bmpIndicatorRight);
    // The rectangles are reset after restoring, so erasing twice does no harm.
    m_rcIndicatorBottom = kNoRect;
    m_rcIndicatorRight = kNoRect;
    m_ptIndicator = CPoint(-1, -1);
}

void CTChart::EraseTracking() {
    if (!IsWindow()) return;
    // Avoids opening a device context when neither the cross line nor an indicator is showing.
    if (m_ptCrossLine.x < 0 && m_ptIndicator.x < 0) return;
    pal::CClientDC dc(this);
    EraseIndicator(&dc);
    EraseCrossLine(&dc);
}

void CTChart::UpdateToolTip(CSubChart* pane, CPoint point) {
    // Repeated messages for the same position leave the tip as it is. HideToolTip clears the
    // stored point so that the next move counts as new.
    if (point == m_ptTooltip) return;
    m_ptTooltip = point;
    const int index = IndexFromPoint(pane, point);
    // The tip is switched off when the mouse is over no bar, and also while the view holds fewer
    // bars than the display count.
    if (index < 0 || index >= m_nDataCount || pane->m_nEndIndex - m_nDisplayCount < 0) {
        if (m_ToolTip.IsWindow()) m_ToolTip.Activate(pal::FALSE);
        return;
    }
    std::string text;
    OnGetTooltipString(index, GetChartValue(index), text);
    if (!m_ToolTip.IsWindow()) return;
    m_ToolTip.UpdateTipText(text.c_str(), this);
    m_ToolTip.Activate(pal::TRUE);
}

void CTChart::HideToolTip() {
    if (m_ToolTip.IsWindow()) m_ToolTip.Activate(pal::FALSE);
    m_ptTooltip = CPoint(-1, -1);
}
