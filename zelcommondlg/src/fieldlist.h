#pragma once

// The field list of the two field editors: one row per field with a check box drawn by the list
// (the row's check state is its state image: 1 unticked, 2 ticked), rows reordered by dragging
// them, locked rows (always ticked, drawn grey, never toggled) and fixed rows (kept at the top:
// they cannot be dragged and nothing is dropped before them).

#include <memory>
#include <set>
#include <string>

#include "pal/controls/dragimage.h"
#include "pal/controls/listctrl.h"

namespace zelcommondlg {

// The texts of the field editor from the library's string table, each loaded on its own; empty
// when the string is missing.
std::string FieldEditorText(pal::UINT id);

}  // namespace zelcommondlg

class CFieldEditorListCtrl : public pal::CListCtrl {
public:
    CFieldEditorListCtrl();
    ~CFieldEditorListCtrl() override;

    static constexpr pal::UINT kUnticked = 0x1000;
    static constexpr pal::UINT kTicked = 0x2000;

    bool GetCheck(int row) const { return (GetItemState(row, pal::LVIS_STATEIMAGEMASK) & kTicked) != 0; }
    void SetCheck(int row, bool ticked) {
        SetItemState(row, ticked ? kTicked : kUnticked, pal::LVIS_STATEIMAGEMASK);
    }

    // Moves row `from` (texts, image, item data, state bits, check state) before row `to` (the row
    // count: to the end); answers the row's new index, -1 when nothing moved.
    int MoveRow(int from, int to);

    // Moves the dragged row before the row 10 pixels below the drop point, unless the dragged row
    // is fixed or that point is on a fixed row or no row.
    void DropItem();
    // The row and column under `point` (report view); -1 when no row.
    int HitTestCell(pal::POINT point, pal::RECT* cell, int* column) const;
    static void DrawCheckBox(pal::CDC* dc, bool ticked, bool locked, const pal::RECT& rect);

    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

    std::set<int> m_lockedIds;
    int m_nFixedCount = 0;

    // The drag's state, for the dialogs and tests.
    bool IsDragging() const { return m_bDragging != pal::FALSE; }
    int DragRow() const { return m_nDragIndex; }

protected:
    pal::BOOL OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;

private:
    int RowId(int row) const;
    // Shows the dragged row's picture at `point` (the list's coordinates).
    void BeginDragImage(pal::POINT point);
    void EraseBelowLastRow();

    // The dragged row's picture at the pointer: made when a drag starts, gone when it ends.
    std::unique_ptr<pal::CDragImage> m_pDragImage;
    pal::BOOL m_bDragging = pal::FALSE;
    int m_nDragIndex = -1;
    int m_nDropIndex = -1;
    pal::CWnd* m_pDropWnd = nullptr;
    pal::POINT m_ptDropPoint{};
    pal::HCURSOR m_hNoDropCursor = nullptr;
};
