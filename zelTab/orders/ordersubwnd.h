#pragma once

// The toolbar rows of the order views share one home: the row under the account strip that
// carries the filter combo boxes, the buttons and the grids. It paints itself and the frame round
// its grids, scrolls sideways as a whole when the grid is wider than the view, passes the grid's
// notices on to the owner view, and places the buttons along its right edge.

#include <string>
#include <vector>

#include "pal/wnd.h"

class CUGCtrl;

namespace zelcontrol {
class IButtonEx;
class IComboBoxEx;
class ILabelEx;
}  // namespace zelcontrol

// A zelcontrol control event (wParam: (event << 16) | control id).
inline constexpr pal::UINT kOrderControlEvent = 0xBD1;  // WM_USER+2001
// The controls that the toolbar rows share.
inline constexpr pal::UINT kOrderFilterLabelId = 20023;
inline constexpr pal::UINT kOrderAccountComboId = 20024;
inline constexpr pal::UINT kOrderSymbolComboId = 20025;
inline constexpr pal::UINT kOrderFieldButtonId = 20064;
inline constexpr pal::UINT kOrderMenuButtonId = 20065;

class COrderSubWnd : public pal::CWnd {
public:
    explicit COrderSubWnd(pal::CWnd* owner) : m_pOwner(owner) {}
    ~COrderSubWnd() override = default;
    COrderSubWnd(const COrderSubWnd&) = delete;
    COrderSubWnd& operator=(const COrderSubWnd&) = delete;

    // The scroll setup: horizontal range 1 .. the grid's full width, the page, position 1 and a
    // kept position of 0.
    void SetScrollRange(int page);
    int GetScrollPosition() const { return m_nScrollPos; }
    pal::CWnd* GetOwnerView() const { return m_pOwner; }

protected:
    // The grids the row frames and their full width (the sum of the layout's column widths).
    virtual CUGCtrl* GetFramedGrid() const = 0;
    virtual CUGCtrl* GetFramedTotals() const { return nullptr; }
    virtual int GetGridFullWidth() const = 0;

    void OnPaint() override;
    void OnHScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    // The row's layout rectangle: the client rectangle, as wide as the grid when it is narrower
    // than the grid's full width minus 100, inset by 1; false when the grid has no columns.
    bool LayoutRect(pal::RECT* rc) const;
    // Places the menu button (an h x h square at the right edge) and, leftwards, the other
    // buttons as wide as their captions plus 8, hgap apart; the left edge of the last one placed.
    int PlaceRightButtons(pal::RECT rc, int h, int hgap, const std::vector<zelcontrol::IButtonEx*>& leftwards,
                          zelcontrol::IButtonEx* menu);
    // Places the filter combo boxes over the grid columns of their fields: the first at its
    // column's left edge with the column's width, each next one from one pixel left of the one
    // before with its column's width + 1; the last one ends at `limit` at most.
    void PlaceFilterCombos(pal::RECT rc, int h, const std::vector<zelcontrol::IComboBoxEx*>& combos,
                           const std::vector<int>& columnLefts, const std::vector<int>& columnWidths,
                           int limit);

    pal::CWnd* m_pOwner;
    int m_nScrollPos = 0;
};

// Makes the toolbar row's controls (each a child with an empty rectangle): a filter combo box
// (style 0x56210253, font kind 4, one item EXLC("All") selected); a button with its caption,
// fonts 4 then 3 and its icon; the filter label (font kind 3, its alignment, border style 0).
zelcontrol::IComboBoxEx* MakeOrderFilterCombo(pal::CWnd* parent, pal::UINT id);
zelcontrol::IButtonEx* MakeOrderButton(pal::CWnd* parent, pal::UINT id, const char* caption, int icon);
zelcontrol::ILabelEx* MakeOrderFilterLabel(pal::CWnd* parent, int alignment);
// Destroys a control's window and gives the object back; the pointer becomes null.
void ReleaseOrderControl(zelcontrol::IComboBoxEx*& combo);
void ReleaseOrderControl(zelcontrol::IButtonEx*& button);
void ReleaseOrderControl(zelcontrol::ILabelEx*& label);
// Sends a font kind to a control's window (WM_SETFONT with redraw) when the window exists.
void SetOrderControlFont(pal::CWnd* wnd, int kind);
// The text of a combo box's selected item ("" without a selection).
std::string SelectedComboText(zelcontrol::IComboBoxEx* combo);
