#pragma once

// CCexHeaderCtrl: the column header of the memo list. It paints itself (a dark band, the
// column titles centred in each column's colours, thin separators), takes its height from its
// font and offers no column resizing (arrow cursor, no divider drag or double-click).

#include "pal/controls/header.h"

class CCexMemoListCtrl;

class CCexHeaderCtrl : public pal::CHeaderCtrl {
public:
    static constexpr pal::COLORREF kBack = 0x493D3B;
    static constexpr pal::COLORREF kText = 0xFFFFFF;
    static constexpr pal::COLORREF kLine = 0xBD9B64;

    // The height the header takes (its font's height plus 8, or fixedHeight).
    int LayoutHeight();

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    int fixedHeight = -1;
    CCexMemoListCtrl* ownerList = nullptr;

private:
    void Paint();
    bool OnDivider(pal::POINT p) const;
};
