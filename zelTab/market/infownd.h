#pragma once

// The Details tab (cell 3017): the item statistics on top, the buy/sell contrast at the bottom
// left and, at the bottom right, the trade-by-price grid or the trade bar, switched by a toggle
// button. The panel fetches the trade-by-price rows of the grid itself; the inner cells fetch
// their own data.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../src/cell.h"
#include "contrast.h"
#include "iteminfo.h"
#include "records.h"
#include "tradebar.h"
#include "tradebargrid.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/labelex.h"

class CInfoWnd : public ICellCommon {
public:
    CInfoWnd() = default;
    ~CInfoWnd() override;

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void ApplyParams(const char* params) override { ApplyCodeParams(params); }
    void LoadSettings(const char* section) override;
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;

    CItemInfoWnd* GetItemInfo() const { return item_info_.get(); }
    CContrastWnd* GetContrast() const { return contrast_.get(); }
    CTradeBarWnd* GetTradeBar() const { return trade_bar_.get(); }
    CTradeBarGrid* GetGrid() const { return grid_.get(); }
    zelcontrol::IButtonEx* GetToggle() const { return toggle_; }
    int GetViewFlag() const { return view_; }
    int GetToggleIcon() const { return toggle_ != nullptr ? toggle_->GetIcon() : 0; }
    const std::vector<PriceEntry>& GetPrices() const { return prices_; }
    std::uint32_t GetRunningTotal() const { return running_total_; }
    int GetPriceRequest() const { return price_request_; }
    int GetTradeRequest() const { return trade_request_; }
    // The rows of a trade-by-price reply into the price list and the grid (the reply's rows
    // already swapped); `rows` is what the record really holds.
    void FillFromTradeReply(const char* record, int rows);

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override { OnCellPaint(); }
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Reset();
    void Toggle();
    pal::LRESULT OnReply(pal::WPARAM id, pal::LPARAM map_id);

    std::unique_ptr<CItemInfoWnd> item_info_;
    std::unique_ptr<CContrastWnd> contrast_;
    std::unique_ptr<CTradeBarWnd> trade_bar_;
    std::unique_ptr<CTradeBarGrid> grid_;
    zelcontrol::IButtonEx* toggle_ = nullptr;
    int view_ = 0;
    std::string code_;
    int price_request_ = 0;
    int trade_request_ = 0;
    std::uint32_t running_total_ = 0;
    std::vector<PriceEntry> prices_;
};
