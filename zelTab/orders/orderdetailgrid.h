#pragma once

// The grids of the order detail popup. One class serves three kinds: the order form (kind 8, a
// fixed 6 x 9 form whose columns 0, 2 and 4 hold captions), the deal list (kind 9) and the change
// history list (kind 10). Columns share the grid's width by fixed weights and fill it exactly.
// Notices go to the owner window as message 0x465: 2002 a press on a change cell of the order
// form (lParam column in the low word, row in the high word), 2007 a list scrolled or wheeled
// at its end (lParam the kind).

#include <string>
#include <vector>

#include "pal/controls/tooltip.h"
#include "pal/gdi.h"
#include "ugrid/ugctrl.h"

// The change cells of the order form: the cell's back colour, a top and right border and the
// text right-aligned; an editable cell (parameter 1) also shows the edit marker (icon 301).
class CUGDrawEditType : public CUGCellType {
public:
    ~CUGDrawEditType() override = default;
    void OnDraw(pal::CDC* dc, pal::RECT* rect, int col, long row, CUGCell* cell, int selected,
                int current) override;
};

class COrdDetailGrid : public CUGCtrl {
public:
    static constexpr int kOrderForm = 8;
    static constexpr int kDeals = 9;
    static constexpr int kHistory = 10;
    static constexpr pal::UINT kNotice = 0x465;
    static constexpr int kNoticeClick = 2002;
    static constexpr int kNoticeEnd = 2007;

    explicit COrdDetailGrid(pal::CWnd* owner);
    ~COrdDetailGrid() override;

    // Set before CreateGrid.
    int m_nKind = kOrderForm;

    // Lists: each cell of an appended row gets its border and alignment.
    void FormatRow(long row);
    // Lists: the last column takes what the others leave of the client width.
    void FitLastColumn();
    // Order form: the cell becomes a change cell, editable (marker shown) or not.
    void SetCellEditable(int col, long row, pal::BOOL editable);
    // The cell shows `window` over it (the popup's edit cell).
    void AttachWindow(int col, long row, pal::CWnd* window);
    // The cell becomes a plain cell with an empty text.
    void DetachCell(int col, long row);
    // Whether a change cell shows the edit marker.
    bool IsCellEditable(int col, long row) const;

    // The history detail tip.
    bool IsTipShown() const { return m_bTipShown; }
    std::string GetTipText() const;

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    void OnSetup() override;
    int OnCanSizeCol(int) override { return 0; }
    int OnCanSizeRow(long) override { return 0; }
    int OnCanSizeTopHdg() override { return 0; }
    int OnCanSizeSideHdg() override { return 0; }
    void OnLClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point, int processed) override;
    void OnRClicked(int, long, int, pal::RECT*, pal::POINT*, int) override {}
    void OnDClicked(int, long, pal::RECT*, pal::POINT*, int) override {}
    using CUGCtrl::OnMouseMove;
    void OnMouseMove(int col, long row, pal::POINT* point, pal::UINT flags, int processed) override;
    void OnGetCell(int col, long row, CUGCell* cell) override;
    int OnCellTypeNotify(long id, int col, long row, long msg, long param) override;
    int OnHint(int col, long row, int section, std::string* string) override;
    void OnDrawFocusRect(pal::CDC*, pal::RECT*) override {}

protected:
    using CUGCtrl::OnVScroll;
    void OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) override;
    pal::BOOL OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) override;
    void OnSize(pal::UINT type, int cx, int cy) override;

private:
    bool IsList() const { return m_nKind == kDeals || m_nKind == kHistory; }
    bool IsCaptionCell(int col, long row) const;
    bool AtListEnd() const;
    void Notify(int code, pal::LPARAM lParam);
    void SetupOrderForm();
    void SetupList();
    void FitColumns();
    void SetTip(bool shown, const std::string& text);
    // The window the tip's tool belongs to: the kit's cell area.
    pal::CWnd* TipWindow();

    pal::CWnd* m_pOwner = nullptr;
    std::vector<int> m_weights;
    CUGDrawEditType m_drawEditType;
    int m_nDrawEditIndex = 0;
    CUGWndCellType m_wndType;
    long m_nWndTypeIndex = 0;
    pal::CToolTipCtrl m_tip;
    bool m_bTipShown = false;
    pal::CPen m_penGrid;
};
