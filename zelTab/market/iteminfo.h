#pragma once

// The item statistics of the details panel (inner cell 3110): eighteen figures of the symbol in
// six rows of captions and values, from the current-price reply, kept current from the price and
// projected-price publications; a click on a price hands it to the tab screen.

#include <cstdint>
#include <map>
#include <string>

#include "../src/cell.h"

class CItemInfoWnd : public ICellCommon {
public:
    CItemInfoWnd() = default;
    ~CItemInfoWnd() override;

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void ApplyFonts() override { Invalidate(); }
    void OnCellNotify(void*, int) override {}

    // The text and colour of a value item.
    std::string ItemText(int item, pal::COLORREF* color = nullptr) const;
    bool GetItem(int item, pal::RECT* rc) const;
    int GetRequestId() const { return request_id_; }
    int GetPriceSubscription() const { return stcr_sb_; }
    int GetStatSubscription() const { return stat_sb_; }
    // What a click at a point hands on; false outside the click regions.
    bool PriceAt(pal::POINT point, float* price) const;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    struct Values {
        double last = 0, base = 0, prev_close = 0, open = 0, open2 = 0, high = 0, low = 0, ceiling = 0,
               floor = 0;
        double projected = 0;
        std::uint32_t projected_volume = 0;
        std::int64_t volume = 0, value = 0;
        double average = 0, average_buy = 0, average_sell = 0;
        std::uint32_t buy_volume = 0, sell_volume = 0;
        double buy_value = 0, sell_value = 0;
        double high52 = 0, low52 = 0, week = 0, month = 0, month3 = 0, pe = 0, pbv = 0, yield = 0, cap = 0;
    };
    void Subscribe();
    pal::LRESULT OnReply(pal::WPARAM id, pal::LPARAM map_id);
    void OnPublication(pal::WPARAM id, pal::LPARAM record);
    void InvalidateItem(int item);

    Values v_;
    std::map<int, pal::RECT> items_;
    int request_id_ = 0;
    int stcr_sb_ = 0, stat_sb_ = 0;
};
