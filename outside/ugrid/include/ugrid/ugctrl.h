#pragma once

// Our grid kit in place of the outside grid library: a window of rows and columns of cells
// painted with pal::CDC. This first part holds the grid window with its sizes and the two
// scaling calls a screen's font manager makes: SetResizeCell scales every column width and row
// height from the sizes the grid was given (its base sizes), SetResizeFont makes the grid's
// default font.

#include <memory>
#include <vector>

#include "pal/gdi.h"
#include "pal/wnd.h"
#include "qb/export.h"

class QB_EXPORT CUGCtrl : public pal::CWnd {
public:
    CUGCtrl();
    ~CUGCtrl() override;

    // Makes the window, then calls OnSetup.
    pal::BOOL CreateGrid(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id);
    virtual void OnSetup() {}

    void SetNumberCols(int count, pal::BOOL redraw = pal::TRUE);
    int GetNumberCols() const { return static_cast<int>(col_widths_.size()); }
    void SetNumberRows(int count, pal::BOOL redraw = pal::TRUE);
    int GetNumberRows() const { return rows_; }
    // Base sizes; what is shown is the base times the scale of SetResizeCell.
    int SetDefRowHeight(int height);
    int SetColWidth(int col, int width);
    // The shown width of a column (0: done, -1: no such column).
    int GetColWidth(int col, int* width) const;
    int GetRowHeight() const;

    // Scales column widths by rx and row heights by ry (1, 1: the base sizes).
    void SetResizeCell(float rx, float ry);
    // The grid's default font: face, height in pixels, weight (the third argument is unused).
    void SetResizeFont(const char* face, int height, int unused, int weight);
    pal::CFont* GetDefFont() { return font_ != nullptr ? font_.get() : nullptr; }

protected:
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;

private:
    int Scaled(int base, float factor) const;

    std::vector<int> col_widths_;  // base widths
    int rows_ = 0;
    int row_height_ = 20;  // base height
    float rx_ = 1.0f, ry_ = 1.0f;
    std::unique_ptr<pal::CFont> font_;
};
