#pragma once

// The order book cell: "Quote" (3011) and the compact "AUTO" (3020). Side by side the
// current-price panel of rolutility and the order book view; the signals pane below them when
// the cell is tall enough. The AUTO cell shows only the panel. The cell asks for the symbol's
// ticks ("jxiis.stk.tick") and keeps them with a profile of the volumes by price; a price picked
// in the view goes to the tab screen as a code record.

#include <memory>
#include <string>
#include <vector>

#include "../src/cell.h"
#include "../src/screenhost.h"
#include "basicdata.h"
#include "rolutility/vdpanels.h"
#include "ticks.h"
#include "viewhost.h"

inline constexpr pal::UINT WM_ZELTAB_VIEWLOADING = 0x804;
inline constexpr pal::UINT WM_ZELTAB_PRICEPICKED = 0x809;

// A rolutility panel or chart object, made through the library's export found by name; null
// when the library or the export is missing.
IVdCurrent* MakeVdCurrent();
IVdChart* MakeVdChart();
// 0x804 from a hosted view: wParam 1 begins, anything else ends the request `id` of the
// cell's context (nothing without one).
void RelayViewLoading(ICellCommon* cell, pal::WPARAM loading, int id);
// The three exports of a view's right-click menu (40104, 40105, 40106) on the view.
template <class View>
void RunViewExport(View* view, int command) {
    if (view == nullptr) return;
    if (command == 40104) view->ExportToExcel();
    if (command == 40105) view->SaveAsExcel();
    if (command == 40106) view->SaveAsText();
}
// The global popup menu of a view's right click for the cell, shown at the client point (x, y)
// of the cell; the chosen command (0 when none).
int TrackCellMenu(ICellCommon* cell, int x, int y);

class CHogaListWnd : public ICellCommon {
public:
    CHogaListWnd();
    ~CHogaListWnd() override;

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void ApplyParams(const char* params) override { ApplyCodeParams(params); }
    void SaveSettings(const char* section) override;
    void LoadSettings(const char* section) override;
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;
    void SetAutomatic(bool on) override { compact_ = on ? 1 : 0; }
    // The symbol's data block (cell 3020), once the panel has it.
    bool CopyDataBlock(int cell, void* buffer) const override;

    // What the cell holds (tests and the AUTO cell's owner read them).
    IVdCurrent* GetPanel() const { return panel_.get(); }
    rizviews::ISHogaList2* GetView() const { return view_.View<rizviews::ISHogaList2>(); }
    pal::CWnd* GetViewHost() const { return view_.Host(); }
    CSignalWnd* GetSignals() const { return signals_.get(); }
    int GetViewLayout() const { return layout_; }
    int GetTickRequest() const { return tick_request_; }
    int GetChartFlag() const { return chart_flag_; }
    int GetSliderPos() const { return slider_pos_; }
    int GetScrollPos() const { return scroll_pos_; }
    const std::vector<TickEntry>& GetTicks() const { return ticks_; }
    const std::vector<PriceLevel>& GetProfile() const { return profile_; }
    // The menu chooser of the right click (tests put their own); the global popup menu else.
    void SetMenuChooser(int (*chooser)(ICellCommon* cell, int x, int y)) { menu_chooser_ = chooser; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override { OnCellPaint(); }
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void CreateChildren();
    void SendTickInquiry(const std::string& code);
    void OnLoadEnded();
    pal::LRESULT OnTickReply(pal::WPARAM request, pal::LPARAM map);
    void OnPricePicked(pal::WPARAM wParam, pal::LPARAM lParam);
    void OnViewEvent(pal::DISPID id, const std::vector<pal::VARIANT>& args);

    std::unique_ptr<IVdCurrent> panel_;
    CHostedView view_;
    std::unique_ptr<CSignalWnd> signals_;
    int tick_request_ = 0;
    bool block_announced_ = false;  // the cells were told to load the symbol's block
    int chart_flag_ = 1;
    int slider_pos_ = -1;
    int scroll_pos_ = 0;
    int prev_scroll_pos_ = 0;
    int compact_ = 0;
    int layout_ = 1;
    std::vector<TickEntry> ticks_;
    std::vector<PriceLevel> profile_;
    int (*menu_chooser_)(ICellCommon* cell, int x, int y) = &TrackCellMenu;
};
