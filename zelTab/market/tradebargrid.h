#pragma once

// The table of traded volume by price in the details panel: one row per price, highest first,
// with the buy, sell and auction volume, their total and its share of the day's volume; its
// right-click menu exports or prints the table.

#include <string>

#include "ugrid/ugctrl.h"

class IDataExport;

class CTradeBarGrid : public CUGCtrl {
public:
    static constexpr int kColumns = 6;
    static constexpr long kMaxRows = 1000;

    CTradeBarGrid() = default;
    ~CTradeBarGrid() override = default;

    void ClearRows();
    void SetReferencePrice(float price);
    float GetReferencePrice() const { return reference_; }
    void AddPriceRow(float price, unsigned buy, unsigned sell, unsigned auction, unsigned total,
                     float percentage);
    // Whether a row shows the price; `row` is that row or the row before which it belongs.
    bool FindPriceRow(int col, const char* price, long* row) const;
    void ColorCurrentRow();
    void FillExport(IDataExport* exporter);
    // The grid's colours again (cell notice 7 of the panel).
    void ReloadColors();
    // A command of the right-click menu, carried out through the data exporter.
    void RunExportCommand(int command);

    void OnSetup() override;
    int OnCanSizeCol(int) override { return 0; }
    int OnCanSizeTopHdg() override { return 0; }
    void OnLClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point, int processed) override;
    void OnRClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point, int processed) override;
    void OnDClicked(int, long, pal::RECT*, pal::POINT*, int) override {}
    void OnGetCell(int col, long row, CUGCell* cell) override;
    void OnAdjustComponentSizes(pal::RECT* grid, pal::RECT* topHdg, pal::RECT* sideHdg, pal::RECT* cnrBtn,
                                pal::RECT* vScroll, pal::RECT* hScroll, pal::RECT* tabs) override;
    void OnDrawFocusRect(pal::CDC*, pal::RECT*) override {}

private:
    // The width of a text in the grid's font.
    int TextWidth(const std::string& text);

    pal::CPen border_pen_;
    pal::CPen heading_pen_;
    float reference_ = 0.0f;
    int price_width_ = 0;  // what the price column needs to show each of its prices whole
};
