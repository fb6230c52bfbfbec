#pragma once

// The Current tab (cell 3016): a fixed table of the symbol's current prices, filled from the
// current-price reply and kept live from the price publication; a click on a price hands it to
// the tab screen.

#include <cstdint>
#include <map>
#include <string>

#include "../src/cell.h"

class CStdTableWnd : public ICellCommon {
public:
    CStdTableWnd() = default;
    ~CStdTableWnd() override;

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void OnCellCommand(int code) override;
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;

    // The table's cells: row 0..5, column 0..3 (false before the layout).
    bool GetTableCell(int row, int col, pal::RECT* rc) const;
    // The text and colour a value cell shows (labels answer their caption).
    std::string CellText(int row, int col, pal::COLORREF* color = nullptr) const;
    int GetRequestId() const { return request_id_; }
    int GetSubscriptionId() const { return subscription_id_; }
    bool IsFourColumns() const { return four_columns_; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void ResetPrices();
    void Subscribe();
    void Unsubscribe();
    pal::LRESULT OnReply(pal::WPARAM id, pal::LPARAM map_id);
    void OnPublication(pal::WPARAM id, pal::LPARAM record);
    void InvalidateCell(int row, int col);

    std::map<int, pal::RECT> cells_;  // row * 4 + col
    pal::RECT frame_{};
    float last_ = 0, change_ = 0, base_ = 0, open_ = 0, high_ = 0, low_ = 0;
    char sign_ = ' ';
    double rate_ = 0, open_rate_ = 0, high_rate_ = 0, low_rate_ = 0;
    std::int64_t volume_ = 0, value_ = 0, ref_value_ = 0;
    float pair_a_ = 0, pair_b_ = 0, ceiling_ = 0, floor_ = 0, prev_close_ = 0;
    int request_id_ = 0;
    int subscription_id_ = 0;
    bool four_columns_ = false;
    bool painted_ = false;
};
