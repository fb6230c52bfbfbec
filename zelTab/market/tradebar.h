#pragma once

// The trade bar of the details panel (inner cell 3030): the day's volume by price as stacked
// bars (buy, auction, sell), highest price at the left, with a volume scale, the prices under
// the bars and the time of the last update. Filled from the trade-by-price reply and grown with
// every published trade.

#include <cstdint>
#include <vector>

#include "../src/cell.h"
#include "records.h"

class CTradeBarWnd : public ICellCommon {
public:
    CTradeBarWnd() = default;
    ~CTradeBarWnd() override;

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void OnCellCommand(int code) override;
    void ApplyFonts() override { Invalidate(); }
    void OnCellNotify(void*, int) override {}

    const std::vector<PriceEntry>& GetPrices() const { return prices_; }
    std::uint32_t GetScaleMax() const { return scale_max_; }
    std::int32_t GetUpdateTime() const { return update_time_; }
    int GetRequestId() const { return request_id_; }
    int GetSubscriptionId() const { return subscription_id_; }
    // The bars whose price label is drawn, as numbers from 1 (after a paint).
    const std::vector<int>& GetLabelledBars() const { return labelled_; }
    // The left and right edge of bar i (1..n) after the layout.
    bool GetBarColumn(int bar, int* left, int* right) const;
    // The step of the scale labels and the update line ("" when none).
    std::uint32_t GetScaleStep() const { return scale_max_ > 0 ? RoundUpScale(scale_max_ / 4, false) : 0; }
    std::string GetUpdateText() const;
    // A scale label: above 1,000,000 in thousands ("1,200K"), else whole ("900,000").
    static std::string ScaleText(std::uint64_t value);

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    pal::LRESULT OnReply(pal::WPARAM id, pal::LPARAM map_id);
    void OnPublication(pal::WPARAM id, pal::LPARAM record);
    void Subscribe();
    // Adds a trade; answers whether it raised the scale maximum.
    bool Add(float price, std::uint32_t volume, char side);

    std::vector<PriceEntry> prices_;
    std::uint32_t scale_max_ = 0;
    std::int32_t update_time_ = 0;
    int request_id_ = 0;
    int subscription_id_ = 0;
    std::vector<std::pair<int, int>> bars_;  // bar i at [i - 1]
    pal::RECT client_{};
    bool laid_out_ = false;
    std::vector<int> labelled_;
};
