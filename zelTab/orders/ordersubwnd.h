#pragma once

// The toolbar rows of the order views share one home: the row under the account strip that
// carries the filter combo boxes, the buttons and the grids. It paints itself and the frame round
// its grids, scrolls sideways as a whole when the grid is wider than the view, passes the grid's
// notices on to the owner view, and places the buttons along its right edge. Beside it, what the
// views themselves do alike: their answer to the tab screen's account notices, their requests
// and the freeing of their child windows.

#include <memory>
#include <string>
#include <vector>

#include "pal/wnd.h"

class CAccInfoWnd;
class CUGCtrl;
class ITrWnd;
struct CodeEditItem;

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
    // The view's layout: the row scrolls sideways when the view's right edge `right` lies more
    // than 120 pixels inside the grid's full width. Then it gets its horizontal bar, set up for a
    // page of `page`; otherwise the bar goes.
    void FitHorzScroll(int right, int page);
    int GetScrollPosition() const { return m_nScrollPos; }
    pal::CWnd* GetOwnerView() const { return m_pOwner; }

protected:
    // The grids the row frames and their full width (the sum of the layout's column widths).
    virtual CUGCtrl* GetFramedGrid() const = 0;
    virtual CUGCtrl* GetFramedTotals() const { return nullptr; }
    virtual int GetGridFullWidth() const = 0;
    // True for a row that frames its whole client rectangle rather than its grids.
    virtual bool FramesClient() const { return false; }
    // The set-up of the bar FitHorzScroll shows.
    virtual void SetUpScrollBar(int page) { SetScrollRange(page); }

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
    // Places the three filter combo boxes over the grid columns of their fields as
    // PlaceFilterBoxes does, the first at rc.left + firstLeft.
    void PlaceFilterCombos(pal::RECT rc, int h, zelcontrol::IComboBoxEx* const (&combos)[3], int firstLeft,
                           const int (&columnWidths)[3], int limit);

    pal::CWnd* m_pOwner;
    int m_nScrollPos = 0;
};

// Filter boxes over grid columns: left and right edges of the three boxes.
struct FilterBoxSpans {
    int left[3], right[3];
};
// Boxes over columns of widths w[0..2]: the first from x with its column's width, each next one
// from one pixel left of the one before's right edge with its column's width + 1; the last ends
// at `limit` at the latest (and not before its left edge).
FilterBoxSpans PlaceFilterBoxes(int x, const int (&w)[3], int limit);

// The rows' horizontal scrolling: the new position for scroll code `code` (SB_*) on a bar of
// maximum `max` and page `page`, from `pos` (`thumb` for the thumb codes); held between 1 and
// max - page, and at 1 when the page holds the whole width. Line steps move a twentieth of that
// range, page steps a tenth.
int OrderViewScrollPos(int code, int pos, int thumb, int max, int page);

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
// Destroys a child window a view holds, when it has one, and frees it.
template <class Wnd>
void DestroyOrderChild(std::unique_ptr<Wnd>& wnd) {
    if (wnd && wnd->IsWindow()) wnd->DestroyWindow();
    wnd.reset();
}
// Sends a font kind to a control's window (WM_SETFONT with redraw) when the window exists.
void SetOrderControlFont(pal::CWnd* wnd, int kind);
// The text of a combo box's selected item ("" without a selection).
std::string SelectedComboText(zelcontrol::IComboBoxEx* combo);
// Fills a side filter box with "All", "Buy" and "Sell" and selects the one equal to the side filter
// that applies ("All" when none is), so that a box made anew shows the filter kept.
void FillSideFilterBox(zelcontrol::IComboBoxEx* box, const std::string& filter);

// The account notices of the tab screen that the order views answer alike: code 2 (the screen's
// account; "0" stands for none) and code 3 (an account chosen elsewhere, shown in the panel) set
// the view's account from the item. True for codes 3 and 6, after which the view asks for its
// first page again; other codes are the view's own.
bool TakeOrderViewAccount(const CodeEditItem* item, int code, std::string& account, CAccInfoWnd* panel);
// Tells the other views of the tab screen the account chosen in this view (global code kind 10).
void ShareOrderViewAccount(ITrWnd* host, const std::string& account);
// Sends a view's request with the user's session header (WexRqNgi, kind 10); `next` asks for the
// next page (flag 0x40). While a sent request (id 10 or more) is out, the host shows the wait
// cursor. The request id.
int SendOrderViewRequest(pal::HWND wnd, ITrWnd* host, const char* subject, const void* data, int size,
                         bool next);
