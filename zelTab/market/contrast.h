#pragma once

// The buy/sell contrast of the details panel (inner cell 3111): for the symbol, its sector index
// and its market index, how the day's volume divides into buy, sell and other volume, as two
// figures and a bar of three segments with the buy and sell shares.

#include <cstdint>
#include <map>
#include <string>

#include "../src/cell.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/labelex.h"

class CContrastWnd : public ICellCommon {
public:
    struct Row {
        std::string title;
        std::int64_t total = 0, buy = 0, sell = 0, other = 0;
        double buy_share = 0, sell_share = 0, other_share = 0;
    };

    CContrastWnd() = default;
    ~CContrastWnd() override;

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void OnCellCommand(int code) override;
    void ApplyFonts() override { Invalidate(); }
    void OnCellNotify(void*, int) override {}

    const Row& GetRow(int r) const { return rows_[r]; }
    // An item of the layout (0..30); false when it is not there.
    bool GetItem(int item, pal::RECT* rc) const;
    int GetRequestId() const { return request_id_; }
    zelcontrol::ILabelEx* GetBuyLabel() const { return buy_label_; }
    zelcontrol::ILabelEx* GetSellLabel() const { return sell_label_; }
    int GetSymbolSubscription() const { return symbol_sb_; }
    int GetSectorSubscription() const { return sector_sb_; }
    int GetMarketSubscription() const { return market_sb_; }
    const std::string& GetSectorCode() const { return sector_code_; }
    const std::string& GetMarketCode() const { return market_code_; }
    // A title as drawn in a column of `width` pixels with characters `ave` wide.
    static std::string BreakTitle(const std::string& title, int width, int ave);
    // The shares of a row from its volumes.
    static void ComputeShares(Row& row);

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void LayRow(int r, bool repaint);
    void Resubscribe();
    void CancelAll();
    pal::LRESULT OnReply(pal::WPARAM id, pal::LPARAM map_id);
    void OnPublication(pal::WPARAM id, pal::LPARAM record);

    Row rows_[3];
    std::map<int, pal::RECT> items_;
    zelcontrol::ILabelEx* buy_label_ = nullptr;   // "Vol. Buy", 219
    zelcontrol::ILabelEx* sell_label_ = nullptr;  // "Vol. Sell", 220
    int request_id_ = 0;
    int symbol_sb_ = 0, sector_sb_ = 0, market_sb_ = 0;
    std::string sector_code_, market_code_;
    std::int64_t last_total_ = 0;
};
