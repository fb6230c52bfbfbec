#pragma once

// CTChart: a child window that shows a time series of price bars in panes stacked from top to
// bottom, with a cross line that follows the mouse, value and date indicators at the axes, a
// tooltip with the bar's values and real-time updating of the newest bar. Screen modules
// derive from it and override the notification methods. Texts are CP949 bytes.
//
// Everything runs on the window's thread; the chart holds no locks.

#include <memory>
#include <string>
#include <vector>

#include "GraphPane_MFC/chartvalue.h"
#include "GraphPane_MFC/subchart.h"
#include "pal/controls/tooltip.h"
#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "qb/export.h"

class QB_EXPORT CTChart : public pal::CWnd, public IChartHost {
public:
    CTChart();
    ~CTChart() override;

    // --- overridable notifications ---
    virtual int OnInitChart();
    virtual int OnDrawChart(pal::CDC* dc, bool whole);
    virtual int OnDrawSubChart(pal::CDC* dc, CSubChart* pane, const pal::CRect& rc);
    virtual int OnChangeWidth(int data_count, int visible_range, int max_start);
    virtual void OnAppendSubChart(int type, double weight);
    int OnDrawInfo(pal::CDC* dc, CSubChart* pane, const pal::CRect& rc) override;
    void OnSetDivision(CSubChart* pane, CDivision* division, pal::CDC* dc) override;
    void OnDrawDivision(CSubChart* pane, CDivision* division, pal::CDC* dc, const pal::CRect& rc) override;
    virtual void OnGetIndicatorStringRight(CSubChart* pane, double value, std::string& text);
    virtual void OnGetIndicatorStringBottom(CChartValue* value, std::string& text);
    virtual void OnGetTooltipString(int index, CChartValue* value, std::string& text);
    // Mode 0: the visible bars, 1: all bars; the result is stored in the pane too.
    void OnGetMaxMinValue(CSubChart* pane, int mode, double& max, double& min) override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;

    // --- data (the text arguments are accepted and not stored) ---
    CChartValue* AppendData(const graphpane::COleDateTime& date, double open, double high, double low,
                            double close, double volume, const char* text = nullptr);
    CChartValue* AppendData(double value, const char* text = nullptr);
    CChartValue* AppendData();
    CChartValue* AppendDataToHead();
    CChartValue* ModifyLastData(const graphpane::COleDateTime& date, double open, double high, double low,
                                double close, double volume, const char* text = nullptr);
    CChartValue* ModifyLastData(double value, const char* text = nullptr);
    bool RemoveHeadData();
    bool ClearData();
    int GetDataCount() const override { return m_nDataCount; }
    // The bar at an index; the empty bar outside the data.
    CChartValue* GetChartValue(int index) override;
    CChartValue* GetLastValue();

    // --- panes ---
    CSubChart* AppendSubChart(int type, double weight);
    int DeleteSubChart(int index);
    void ClearAllSubChart();
    CSubChart* GetSubChart(int index) const;
    int GetSubChartCount() const { return m_nSubChartCount; }
    int GetSubChartType(int index) const;
    std::string GetSubChartName(int index) const;
    bool SetHidden(int index, bool hidden);
    bool GetHidden(int index) const;

    // --- view ---
    int SetDisplayCount(int count, bool limit_to_data);
    int GetDisplayCount() const override { return m_nDisplayCount; }
    int SetStartPos(int index);
    int GetStartPos() const;
    int SetEndPos(int index);
    int GetEndPos() const;
    void ReDrawAll();
    void ReDrawSubCharts();
    void DrawLast();
    void RepaintChart() override { Invalidate(pal::FALSE); }

    // --- switches ---
    bool SetPauseDrawChartUse(bool on) { return m_bPauseDrawChartUse = on; }
    bool GetPauseDrawChartUse() const { return m_bPauseDrawChartUse; }
    bool SetResizeUse(bool on) { return m_bResizeUse = on; }
    bool GetResizeUse() const { return m_bResizeUse; }
    bool SetCrossLineUse(bool on) { return m_bCrossLineUse = on; }
    bool GetCrossLineUse() const { return m_bCrossLineUse; }
    bool SetIndicatorUse(bool on) { return m_bIndicatorUse = on; }
    bool GetIndicatorUse() const { return m_bIndicatorUse; }
    bool SetTooltipUse(bool on) { return m_bTooltipUse = on; }
    bool GetTooltipUse() const { return m_bTooltipUse; }
    int SetVolumeComp(int mode) { return m_nVolumeComp = mode; }
    int GetVolumeComp() const override { return m_nVolumeComp; }
    int GetAxisWidth() const override { return m_nAxisWidth; }

    // --- layout ---
    // The client area less the margins and the date axis.
    pal::CRect GetSubChartArea() const;
    pal::CRect GetDivisionArea() const;
    // Places the visible panes by their weights.
    void ReCalcSChartArea();
    void ReCalcChartArea();
    // The bar under a point of the pane's drawing area (may lie outside the data).
    int IndexFromPoint(CSubChart* pane, pal::POINT point) const;
    // The visible pane whose drawing area holds the point, null when none.
    CSubChart* SubChartFromPoint(pal::POINT point) const;
    // The index of the pane whose top edge lies under the point, 0 when none.
    int ResizeEdgeFromPoint(pal::POINT point) const;

    // Colours.
    pal::COLORREF m_crBack = 0xFFFFFF;
    pal::COLORREF m_crBlack = 0;
    pal::COLORREF m_crWhite = 0xFFFFFF;
    pal::COLORREF m_crCrossLine = 255;
    pal::COLORREF m_crIndicatorBack = 0xE1FFFF;
    pal::COLORREF m_crIndicatorText = 0;
    // Margins of the pane area, the default value-axis width, the date-axis height and the
    // room below the pane area the indicator boxes may use.
    int m_nMarginLeft = 5;
    int m_nMarginRight = 5;
    int m_nMarginTop = 0;
    int m_nMarginBottom = 0;
    int m_nAxisWidth = 50;
    int m_nDivisionHeight = 18;
    int m_nIndicatorSpace = 4;
    std::unique_ptr<CDivision> m_pDivision;
    CChartValue m_EmptyValue;
    pal::HFONT m_hFont = nullptr;
    int m_nDisplayCount = 50;
    int m_nResizeIndex = 0;
    pal::CPoint m_ptResize;
    pal::HCURSOR m_hResizeCursor = nullptr;
    std::vector<std::unique_ptr<CChartValue>> m_DataList;
    int m_nDataCount = 0;
    pal::CPoint m_ptCrossLine{-1, -1};
    pal::CRect m_rcCrossLine{-1, -1, -1, -1};
    pal::CPoint m_ptIndicator{-1, -1};
    pal::CRect m_rcIndicatorRight{-1, -1, -1, -1};
    pal::CRect m_rcIndicatorBottom{-1, -1, -1, -1};
    pal::CBitmap m_bmpIndicatorRight;
    pal::CBitmap m_bmpIndicatorBottom;
    pal::CPoint m_ptTooltip{-1, -1};
    std::vector<std::unique_ptr<CSubChart>> m_SubChartList;
    int m_nSubChartCount = 0;
    pal::CFont m_Font;
    pal::CToolTipCtrl m_ToolTip;  // a tip of the desktop's, one tool for the whole chart window
    bool m_bPauseDrawChartUse = false;
    bool m_bResizeUse = true;
    bool m_bCrossLineUse = true;
    bool m_bIndicatorUse = true;
    bool m_bTooltipUse = true;
    int m_nVolumeComp = 0;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;

    // Draws the cross line at a point (XOR), or removes the one drawn.
    void DrawCrossLine(pal::CDC* dc, CSubChart* pane, pal::CPoint point);
    void EraseCrossLine(pal::CDC* dc);
    void DrawIndicator(pal::CDC* dc, CSubChart* pane, pal::CPoint point);
    void EraseIndicator(pal::CDC* dc);
    // Takes the cross line and the indicators off the screen.
    void EraseTracking();
    void UpdateToolTip(CSubChart* pane, pal::CPoint point);
    void HideToolTip();
    void TellAppended(CChartValue* value, int index);
    CChartValue* NewLast();
    // Adds a bar at the end and tells the graphs.
    CChartValue* PushBar(std::unique_ptr<CChartValue> value);
    void ResizeTo(pal::CPoint point);

private:
    void CreateChartFont();
    // A box of text with the indicator colours; the screen under it is saved first.
    void DrawIndicatorBox(pal::CDC* dc, const pal::CRect& box, pal::CBitmap& save, const std::string& text);

    bool resize_cursor_shown_ = false;
};
