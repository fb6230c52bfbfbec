#pragma once

// The chart cells: the "Chart" tab (CChartWnd, 3027), a chart object of rolutility following
// the symbol and switching its period on the tab-wide commands 1 to 6, its state kept with the
// tab screen's layout; and the chart strip 3035 (CZovChart), a plain window holding a chart
// object under the name "todaychart".

#include <memory>
#include <string>

#include "../src/cell.h"
#include "rolutility/vdpanels.h"

namespace zelcontrol {
class IScrFontMgr;
}

// The names a chart's state goes under for a section and a user key: "<section>_chart" and
// "<user>_<section>_chart".
std::string ChartSectionName(const char* section);
std::string ChartUserSectionName(const char* user_key, const char* section);
// The period key of a tab command (1 'D', 2 'W', 3 'L', 4 'Y', 5 'M', 6 'T'); 0 for others.
char ChartPeriodKey(int command);

class CChartWnd : public ICellCommon {
public:
    CChartWnd() = default;
    ~CChartWnd() override;

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void ResetContent() override;
    void OnCellCommand(int code) override;
    void SaveSettings(const char* section) override;
    void LoadSettings(const char* section) override;
    void ApplyFonts() override {}
    void OnCellNotify(void* data, int code) override;

    IVdChart* GetChart() const { return chart_.get(); }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override { OnCellPaint(); }
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    std::unique_ptr<IVdChart> chart_;
    // The user key the chart's state is saved and loaded under, taken when the window is made.
    std::string user_key_;
};

class CZovChart : public pal::CWnd {
public:
    CZovChart();
    ~CZovChart() override;

    IVdChart* GetChart() const { return chart_.get(); }
    // The key the chart's state is saved under; unset (0) saves nothing.
    void SetKey(int key) { key_ = key; }
    int GetKey() const { return key_; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    std::unique_ptr<IVdChart> chart_;
    zelcontrol::IScrFontMgr* font_mgr_ = nullptr;
    int key_ = 0;
};
