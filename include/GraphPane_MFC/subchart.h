#pragma once

// The panes of a chart (CSubChart), the ticks of an axis (CDivision) and the graphs drawn in a
// pane (CGraph and its kinds). Colours are 0x00BBGGRR.

#include <memory>
#include <string>
#include <vector>

#include "GraphPane_MFC/chartvalue.h"
#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/geometry.h"
#include "qb/export.h"

class CSubChart;
class CDivision;

// What a pane and its graphs need of the chart that owns them: the bars, the view and the
// notifications the chart lets screen modules override. CTChart is the one implementation.
class QB_EXPORT IChartHost {
public:
    virtual CChartValue* GetChartValue(int index) = 0;
    virtual int GetDataCount() const = 0;
    virtual int GetDisplayCount() const = 0;
    virtual int GetVolumeComp() const = 0;
    // The width of the value axis a new pane starts with.
    virtual int GetAxisWidth() const = 0;
    virtual int OnDrawInfo(pal::CDC* dc, CSubChart* pane, const pal::CRect& rc) = 0;
    virtual void OnSetDivision(CSubChart* pane, CDivision* division, pal::CDC* dc) = 0;
    virtual void OnDrawDivision(CSubChart* pane, CDivision* division, pal::CDC* dc, const pal::CRect& rc) = 0;
    virtual void OnGetMaxMinValue(CSubChart* pane, int mode, double& max, double& min) = 0;
    // Repaints the whole chart later, without erasing.
    virtual void RepaintChart() = 0;

protected:
    ~IChartHost() = default;
};

// The ticks of one axis: a pane's value axis (vertical) or the chart's date axis.
class QB_EXPORT CDivision {
public:
    explicit CDivision(int vertical = 0);
    virtual ~CDivision();

    int m_nVertical;
    pal::COLORREF m_crLine = 0;
    int m_nGap = 5;
    double m_dPixelPerStep = 0.0;
    double m_dStep = 0.0;
    double m_dLabelScale = 1.0;
    double m_dFirstValue = 0.0;
    double m_dFirstOffset = 0.0;
    int m_nTickCount = 0;
    int m_nDigits = 4;
    int m_nExponent = 1;
    pal::CRect m_rcArea;
    bool m_bAutoTick = true;
    bool m_bAutoStep = false;
    IChartHost* m_pChart = nullptr;
    CSubChart* m_pSubChart = nullptr;
};

// The base of all graphs. Settings: [0] value index or period, [1] second value index or
// width, [2] and [3] range limits or target index, [4] and [5] reference-line pen style and
// level; each kind says which it uses.
class QB_EXPORT CGraph : public graphpane::CObject {
public:
    explicit CGraph(CSubChart* owner);
    ~CGraph() override;

    // All visible bars.
    virtual void Draw(pal::CDC* dc, const pal::CRect& rc);
    // The newest bar only.
    virtual void DrawLast(pal::CDC* dc, const pal::CRect& rc);
    // Widens max/min by this graph's values over bars [first, end).
    virtual void GetMaxMinValue(int first, int end, double& max, double& min);
    virtual void AppendedData(CChartValue* value, int index);
    virtual void ModifiedLastData(CChartValue* value, int index);

    pal::COLORREF m_crColor[3] = {0, 0, 0};
    pal::COLORREF m_crColorEx[3] = {0, 0, 0};
    double m_dSetting[6] = {0, 0, 0, 0, 0, 0};
    std::string m_strName;
    CSubChart* m_pSubChart;

protected:
    // A value slot of a setting, or -1 when the setting names no slot.
    static int SlotOf(double setting);
};

// Candles. Up bars (open < close, or open = close with the close at least the previous close)
// use m_crColor (outline, body, wick), down bars m_crColorEx.
class QB_EXPORT CBarGraph : public CGraph {
public:
    explicit CBarGraph(CSubChart* owner);
    void Draw(pal::CDC* dc, const pal::CRect& rc) override;
    void DrawLast(pal::CDC* dc, const pal::CRect& rc) override;
    void GetMaxMinValue(int first, int end, double& max, double& min) override;

    // Bit k selects value k for the range.
    unsigned m_nValueMask = 15;

protected:
    void DrawBar(pal::CDC* dc, int index);
};

// Volume columns from the drawing bottom; [0] value index, [1] second value index (the close,
// for comparison mode 1).
class QB_EXPORT CStickGraph : public CGraph {
public:
    explicit CStickGraph(CSubChart* owner);
    void Draw(pal::CDC* dc, const pal::CRect& rc) override;
    void DrawLast(pal::CDC* dc, const pal::CRect& rc) override;
    void GetMaxMinValue(int first, int end, double& max, double& min) override;

protected:
    void DrawStick(pal::CDC* dc, int index);
};

// Columns from a base level; [0] value index, [1] the base. The base line is in the third colour.
class QB_EXPORT CPMStickGraph : public CStickGraph {
public:
    explicit CPMStickGraph(CSubChart* owner);
    void Draw(pal::CDC* dc, const pal::CRect& rc) override;
    void DrawLast(pal::CDC* dc, const pal::CRect& rc) override;

protected:
    void DrawBase(pal::CDC* dc);
    void DrawPMStick(pal::CDC* dc, int index);
};

// A moving average: [0] period, [1] source value index, [2] target value index, [3] kind
// (0 simple, 1 exponential, other: always 0).
class QB_EXPORT CMAGraph : public CGraph {
public:
    explicit CMAGraph(CSubChart* owner);
    void Draw(pal::CDC* dc, const pal::CRect& rc) override;
    void DrawLast(pal::CDC* dc, const pal::CRect& rc) override;
    void GetMaxMinValue(int first, int end, double& max, double& min) override;
    void AppendedData(CChartValue* value, int index) override;
    void ModifiedLastData(CChartValue* value, int index) override;

    void SetMA(int period, int source, int target, int kind = 0);
    int GetPeriod() const { return static_cast<int>(m_dSetting[0]); }

protected:
    // The average at bar `index`, from the bars' source values (and, for the exponential kind,
    // the result of the bar before).
    double Compute(int index) const;
};

// Draws nothing; its range makes room for event marks: [0] value index, [1] headroom.
class QB_EXPORT CEventGraph : public CGraph {
public:
    explicit CEventGraph(CSubChart* owner);
    void Draw(pal::CDC* dc, const pal::CRect& rc) override;
    void DrawLast(pal::CDC* dc, const pal::CRect& rc) override;
    void GetMaxMinValue(int first, int end, double& max, double& min) override;
};

// A polyline through the bars' middles: [0] value index, [1] pen width (0: one pixel), [2] and
// [3] first and last index (-1: unlimited, -2: nothing), [4] reference-line pen style (-1:
// none), [5] reference level.
class QB_EXPORT CLineGraph : public CGraph {
public:
    explicit CLineGraph(CSubChart* owner);
    void Draw(pal::CDC* dc, const pal::CRect& rc) override;
    void DrawLast(pal::CDC* dc, const pal::CRect& rc) override;
    void GetMaxMinValue(int first, int end, double& max, double& min) override;

protected:
    // The bars [first, end) the limits allow inside [first, end); false when none.
    bool Limits(int& first, int& end) const;
};

// Graph kinds of CSubChart::AppendGraph.
inline constexpr int GRAPH_BAR = 0;
inline constexpr int GRAPH_STICK = 1;
inline constexpr int GRAPH_PMSTICK = 2;
inline constexpr int GRAPH_MA = 3;
inline constexpr int GRAPH_EVENT = 4;
inline constexpr int GRAPH_LINE = 5;

// Pane types with preset graphs.
inline constexpr int SUBCHART_PRICE = 0;
inline constexpr int SUBCHART_VOLUME = 1;
inline constexpr int SUBCHART_LINE = 2;
inline constexpr int SUBCHART_NONE = 10000;

// One pane of a chart: its own value scale, value axis and graphs over the chart's bars.
class QB_EXPORT CSubChart : public graphpane::CObject {
public:
    CSubChart(int type, IChartHost* owner);
    ~CSubChart() override;

    // A new graph of a kind, null for an unknown kind.
    CGraph* AppendGraph(int type);
    CGraph* GetGraph(int index) const;
    int GetGraphCount() const { return m_nGraphCount; }
    const CChartValue* GetChartValue(int index) const;
    // The scale with headroom: high, low and high - low.
    void GetMaxMinValueApplyAll(double& max, double& min, double& range) const;
    void GetMaxMinValueFromRange(int first, int end, double& max, double& min);
    // The visible bars [first, end); the pane keeps them.
    void GetDisplayValueRange(int& first, int& end);
    void ReCalcIntervalX(int display_count);
    pal::CRect GetGraphRect() const;
    pal::CRect GetGraphDrawRect() const;
    pal::CRect GetDivisionRect() const;
    void DrawChart(pal::CDC* dc, const pal::CRect& rc);
    void DrawLast(pal::CDC* dc, const pal::CRect& rc);
    void AppendedData(CChartValue* value, int index);
    void ModifiedLastData(CChartValue* value, int index);
    void DrawDivision(pal::CDC* dc, const pal::CRect& rc);

    // Bar positions and value levels in the drawing rectangle.
    double BarLeft(int index) const;
    double BarMiddle(int index) const { return BarLeft(index) + m_dIntervalX / 2.0; }
    int ValueToY(double value) const;

    std::string m_strName = "NOT SETTING";
    int m_nType;
    double m_dIntervalX = 0.0;
    int m_nMarginLeft = 1;
    int m_nMarginRight = 0;
    int m_nMarginTop = 2;
    int m_nMarginBottom = 0;
    int m_nRightGap = 20;
    int m_nTickCount = 10;
    int m_nAxisWidth = 50;
    int m_nMinHeight = 20;
    double m_dWeight = 20.0;
    pal::CRect m_rcArea;
    pal::COLORREF m_crBack = 0xFFFFFF;
    pal::COLORREF m_crBlack = 0;
    pal::COLORREF m_crGray = 0xC8C8C8;
    std::vector<std::unique_ptr<CGraph>> m_GraphList;
    int m_nGraphCount = 0;
    std::unique_ptr<CDivision> m_pDivision;
    double m_dMax = 0.0;
    double m_dMin = 0.0;
    int m_nRangeMode = 0;
    int m_nStartIndex = 0;
    int m_nEndIndex = 0;
    bool m_bMinBase = false;
    bool m_bHidden = false;
    double m_dTopMargin = 20.0;
    double m_dBottomMargin = 10.0;
    pal::CRect m_rcLast;
    pal::CBitmap m_bmpLast;
    IChartHost* m_pChart;

protected:
    void CreateGraph(int type);
    bool IsDraw(CGraph* graph) const;
    void CaptureLast(pal::CDC* dc);
    void RestoreLast(pal::CDC* dc);
    void ReleaseGraph();
};
