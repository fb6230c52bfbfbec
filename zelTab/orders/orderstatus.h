#pragma once

// The order status cell (3053): the user's stock orders for one account or all of the user's
// accounts, paged from the host 350 at a time and kept current by the fill notices, with the
// account, symbol and side filters, sorting by a column, and the selection of open orders for a
// batch cancel. The order actions (change, cancel, the detail popup) work on this view through
// its grid notices and the edit cell.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "orderstatuslist.h"
#include "zelcommondlg/zelcommondlg.h"

namespace zeltab {
class CEditCell;
}
namespace zelCoreCom {
struct STOCK_ORDER_RECORD;
}

inline constexpr pal::UINT kOrderStatusSubWndId = 20102;
inline constexpr pal::UINT kOrderStatusGridId = 20028;
inline constexpr pal::UINT kOrderStatusRefreshId = 20043;
inline constexpr pal::UINT kOrderStatusBatchCancelId = 20070;
inline constexpr pal::UINT kOrderStatusEditCellId = 20037;

class COrderStatusSubWnd : public COrderListSubWnd {
public:
    explicit COrderStatusSubWnd(COrderListWnd* owner);
};

class COrderStatusWnd : public COrderListWnd, public IOrderDetlParent {
public:
    COrderStatusWnd();
    ~COrderStatusWnd() override;

    void FillGrid(bool reset) override;
    // Writes an entry into a grid row: the row's buttons and check box by its status, then the
    // fields 3 to 15.
    void ShowRow(int row, OrderRow* entry, bool redraw) override;
    // Sets the check box of every open row to `state` (the heading check box of the first
    // column).
    void SelectAll(int state);
    // The batch cancel button's text: "Cancel (n)".
    void UpdateBatchButton();
    // The row's Change and Cancel buttons, markers and check box by the order's state; a checked
    // open order stays checked and counted.
    void ShowRowActions(int row, OrderRow* entry);
    void OnCellNotify(void* data, int code) override;
    // The fonts of the list, then the window redrawn with its children.
    void ApplyFonts() override;

    // IOrderDetlParent
    void CloseDetailPopup() override;
    pal::RECT GetParentRect() override;
    pal::HWND GetParentHwnd() override { return m_hWnd; }
    void BeginWait() override;
    void EndWait() override;

    // The order actions (orderactions.cpp): the order of a row sent as a change (action 0) or a
    // cancel (1), singly through the order confirmation or as part of a batch; the batch cancel
    // of the checked rows; the in-place edit of a row's price or volume; the detail popup of a
    // row's order.
    int SendOrder(int row, int action, bool batch);
    bool ConfirmAndSend(zelCoreCom::STOCK_ORDER_RECORD* record, int* requestId);
    void CancelChecked();
    // The summary of the batch cancel of the checked open rows; their rows into `rows`.
    ORDERCONFIRM_BATCH_SUMMARY CheckedCancelSummary(std::vector<int>* rows) const;
    void BeginEdit(int column, int row);
    bool ShowDetailPopup(int row);
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    int GetChangeRequest() const { return m_nChangeRequest; }
    int GetCancelRequest() const { return m_nCancelRequest; }
    const std::string& GetBatchPin() const { return m_strBatchPin; }

    int GetCheckedCount() const { return m_nChecked; }
    int GetLastLinkedRow() const { return m_nLastLinkedRow; }
    zeltab::CEditCell* GetEditCell() const { return m_pEditCell.get(); }

protected:
    char QueryKind() const override { return '0'; }
    int GridKind() const override { return kAccKindOrderStatus; }
    std::unique_ptr<COrderListSubWnd> MakeSubWnd() override;
    pal::UINT SubWndId() const override { return kOrderStatusSubWndId; }
    int CellId() const override { return 3053; }
    void CollectRows(std::vector<OrderRow*>& rows) override;
    double SortNumber(const OrderRow& row, int field) const override;
    std::string SortText(const OrderRow& row, int field) const override;
    void OnListShown() override { m_nLastLinkedRow = -1; }
    void OnDataCleared() override;
    pal::LRESULT OnGridNotice(int code, pal::LPARAM lParam) override;
    void OnHeading(int field, int value) override;
    int FirstExportColumn() const override;

    // The order actions' notices (edit cell, row buttons, clicks, double clicks); the actions
    // are built on this view.
    virtual pal::LRESULT OnOrderActionNotice(int code, pal::LPARAM lParam);
    // The batch cancel of the checked orders (button 20070).
    virtual void OnBatchCancel();
    pal::LRESULT OnOtherReply(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnFiltersChanged() override;
    // The edit cell's window is made on the new grid.
    void OnToolbarRowMade() override;

    void OnDestroy() override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;

    std::unique_ptr<zeltab::CEditCell> m_pEditCell;
    int m_nChecked = 0;
    std::string m_strBatchPin;
    int m_nCancelRequest = 0;
    int m_nChangeRequest = 0;
    int m_nLastLinkedRow = -1;

private:
    // An order as the actions keep it while a box, a dialog or an edit runs: notices insert and
    // move rows meanwhile, so the order is found again by its number, or by its record's key while
    // it has no number yet.
    struct OrderRef {
        std::int32_t orderNo = 0;
        std::int32_t orderKey = 0;
    };
    OrderRef RefOfRow(long row) const;
    // The grid row that shows the order now, -1 when none does.
    long RowOfOrder(const OrderRef& order) const;
    // The grid row of the order the edit cell edits, -1 when no edit is open or its order is no
    // longer shown.
    long EditedRow() const;

    // The order actions' own (orderactions.cpp).
    pal::LRESULT EndEdit(int column);
    // The row's Change (action 0) or Cancel (1) button: the Auto Order warning, then the order
    // through its confirmation.
    void ChangeOrCancel(int row, int action);
    // The order of the open edit.
    OrderRef m_editOrder;
    // The batch orders sent whose replies have not come: each holds a wait-cursor level.
    std::set<int> m_batchOrders;
    // Failure notices taken for batch orders, not yet known to be whose.
    std::size_t m_nBatchFailures = 0;
    // Ends the waits of the batch orders known to have failed: those left once no more are out
    // than failure notices came for them.
    void EndFailedBatchOrders();
    // Forgets every batch order out and ends the waits they hold.
    void DropBatchOrders();
};
