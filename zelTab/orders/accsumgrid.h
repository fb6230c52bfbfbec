#pragma once

// CAccSumGrid: the totals row under a view's order grid. It loads the same field set as the
// view's CAccGrid so that its columns line up with the order grid's, and has no data rows: the
// totals live in its heading rows (row -1; rows -3 to -1 for the deal summary, kind 5).
//
// How a view uses it:
//   CAccSumGrid sum(owner); sum.SetViewKind(kind);
//   sum.CreateGrid(WS_VISIBLE, rect, owner, 20034 (portfolio) or 20035 (deal summary));
//   sum.QuickSetText(grid.ColumnOfField(field), -1, total);   // rows -1..-3 in kind 5
//   sum.ApplyColors() when the theme changes.
// The grid sends no notifications of its own; a right click under an MDI child shows the shared
// popup menu.

#include <string>
#include <vector>

#include "pal/gdi.h"
#include "pal/wnd.h"
#include "ugrid/ugctrl.h"

namespace zeldata {
class IZelFieldMgr;
}

class CAccSumGrid : public CUGCtrl {
public:
    explicit CAccSumGrid(pal::CWnd* owner);
    ~CAccSumGrid() override;

    void SetViewKind(int kind);
    int GetViewKind() const { return m_nViewKind; }
    bool LoadLayout();
    void BuildColumns();
    void FitColumns();
    void ApplyColors();
    const std::vector<int>& GetBaseWidths() const { return m_widths; }

    void OnSetup() override;
    int OnCanSizeCol(int col) override;
    int OnCanSizeRow(long row) override;
    int OnCanSizeTopHdg() override;
    int OnCanSizeSideHdg() override;
    void OnLClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point, int processed) override;
    void OnRClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point, int processed) override;
    void OnTH_RClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point,
                       int processed) override;
    // The kit's preparation of a cell before it is painted.
    void OnGetCell(int col, long row, CUGCell* cell) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    void OnSize(pal::UINT type, int cx, int cy) override;

private:
    pal::CWnd* m_pOwner;
    int m_nViewKind = 0;
    std::string m_strFieldSet;
    std::vector<std::string> m_texts;
    std::vector<int> m_widths;
    int m_nLastVisible = -1;
    zeldata::IZelFieldMgr* m_pFieldMgr = nullptr;
    int m_bCanSizeCol = 0, m_bCanSizeRow = 0, m_bCanSizeTopHdg = 0, m_bCanSizeSideHdg = 0;
    int m_bClickedOnce = 0;
    pal::CPen m_gridPen;
};
