#pragma once

// The cells that host an outside list view and do little else: "Daily" (CWeekListWnd, 3021),
// the daily list view, and "Ticker" (CTimeListWnd, 3036), the order book view as a tick list.
// Both pass the symbol and the settings on and relay the view's loading and right click.

#include <memory>

#include "../src/cell.h"
#include "vdctl.h"
#include "viewhost.h"

class CWeekListWnd : public ICellCommon {
public:
    CWeekListWnd();
    ~CWeekListWnd() override;

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void ResetContent() override;
    void ApplyParams(const char* params) override { ApplyCodeParams(params); }
    void SaveSettings(const char* section) override;
    void LoadSettings(const char* section) override;
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;

    rizviews::ISWeekList* GetView() const { return view_.View<rizviews::ISWeekList>(); }
    pal::CWnd* GetViewHost() const { return view_.Host(); }
    int GetChartFlag() const { return chart_flag_; }
    int GetSliderPos() const { return slider_pos_; }
    void SetMenuChooser(int (*chooser)(ICellCommon* cell, int x, int y)) { menu_chooser_ = chooser; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void CreateView();
    void OnViewEvent(pal::DISPID id, const std::vector<pal::VARIANT>& args);

    CHostedView view_;
    pal::RECT frame_{};
    int chart_flag_ = 1;
    int slider_pos_ = 0;
    std::unique_ptr<CEzSplitter> splitter_;
    int (*menu_chooser_)(ICellCommon* cell, int x, int y);
};

class CTimeListWnd : public ICellCommon {
public:
    CTimeListWnd();
    ~CTimeListWnd() override;

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void ResetContent() override;
    void ApplyParams(const char* params) override { ApplyCodeParams(params); }
    void LoadSettings(const char* section) override;
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;

    rizviews::ISHogaList2* GetView() const { return view_.View<rizviews::ISHogaList2>(); }
    pal::CWnd* GetViewHost() const { return view_.Host(); }
    void SetMenuChooser(int (*chooser)(ICellCommon* cell, int x, int y)) { menu_chooser_ = chooser; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override { OnCellPaint(); }
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void CreateView();
    void OnViewEvent(pal::DISPID id, const std::vector<pal::VARIANT>& args);

    CHostedView view_;
    int (*menu_chooser_)(ICellCommon* cell, int x, int y);
};

// Event 4 of a view: VARIANT_TRUE begins and VARIANT_FALSE ends the request `id` of the cell's
// context; other values and a missing context do nothing.
void RelayViewBusy(ICellCommon* cell, const std::vector<pal::VARIANT>& args, int id);
