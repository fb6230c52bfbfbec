#pragma once

// What the order status view (3053) and the matched view (3054) share: the order list of
// "jxvds.order.status.inq" paged from the host 350 orders at a time and kept current by the
// fill notices, the account, symbol and side filters, the sorting of the list, and the toolbar
// row that carries the filters, the buttons and the order grid.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../src/cell.h"
#include "accgrid.h"
#include "acctab.h"
#include "orderrecords.h"
#include "ordersubwnd.h"

class CAccInfoWnd;
class COrderListWnd;

namespace zelcontrol {
class ISkinScrollWnd;
}

inline constexpr pal::UINT kOrderSideComboId = 20026;
inline constexpr pal::UINT kOrderNextPageCommand = 20071;

// The toolbar row of an order list: the filter label and combo boxes (account, symbol, side)
// over the grid columns of their fields, the Refresh, Field and menu buttons, optionally the
// batch cancel button at the left, and the order grid below them. The grid's hint questions are
// answered with the owner view's texts.
class COrderListSubWnd : public COrderSubWnd, public IAccGridHintSource {
public:
    struct Setup {
        int kind;             // the grid's view kind
        pal::UINT gridId;     // the grid's control id
        pal::UINT refreshId;  // the Refresh button's id
        bool batchCancel;     // with the batch cancel button (20070)
        int comboFields[3];   // the fields the account, symbol and side combo boxes stand over
    };
    COrderListSubWnd(COrderListWnd* owner, const Setup& setup);
    ~COrderListSubWnd() override;

    void Layout();
    CAccGrid* GetGrid() const { return m_pGrid.get(); }
    zelcontrol::IComboBoxEx* GetCombo(int index) const { return m_pCombos[index]; }
    zelcontrol::IButtonEx* GetBatchButton() const { return m_pBatch; }
    zelcontrol::IButtonEx* GetRefreshButton() const { return m_pRefresh; }
    zelcontrol::IButtonEx* GetFieldButton() const { return m_pField; }
    zelcontrol::IButtonEx* GetMenuButton() const { return m_pMenu; }
    zelcontrol::ILabelEx* GetLabel() const { return m_pLabel; }

    // IAccGridHintSource
    std::string GetStatusHint(long row) override;
    std::string GetField14Hint(long row) override;
    std::string GetRowHint(long row) override;

protected:
    CUGCtrl* GetFramedGrid() const override;
    int GetGridFullWidth() const override;

    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnDestroy() override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    COrderListWnd* m_pView;
    Setup m_setup;
    std::unique_ptr<CAccGrid> m_pGrid;
    zelcontrol::IButtonEx* m_pBatch = nullptr;
    zelcontrol::ILabelEx* m_pLabel = nullptr;
    zelcontrol::IComboBoxEx* m_pCombos[3] = {};
    zelcontrol::IButtonEx* m_pRefresh = nullptr;
    zelcontrol::IButtonEx* m_pField = nullptr;
    zelcontrol::IButtonEx* m_pMenu = nullptr;
    // The batch cancel button keeps the width of the last layout.
    int m_nBatchWidth = 0;
};

// The view of an order list.
class COrderListWnd : public ICellCommon, public IAccTab {
public:
    COrderListWnd();
    ~COrderListWnd() override;

    // ICellCommon
    void SetCode(const char*) override {}
    void RecalcLayout() override;
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;

    // IAccTab: the account becomes the view's, a first page is requested and the account is
    // handed to the host as global code kind 10.
    void SetAccount(const char* account) override;
    void SetDisplayMode(int) override {}

    // Sends the list request: a first page (the stored rows cleared) or the next page.
    void RequestOrders(bool nextPage);
    // Sorts the rows that pass the filters by a field and shows them (direction 0 descending).
    void SortAndShow(int direction, int field);
    // Refills the grid from the display list (with reset every row is shown again).
    virtual void FillGrid(bool reset) = 0;
    // The filter change of the three combo boxes (events 100, 101, 116 and, for the view's own
    // handler, 128).
    pal::LRESULT OnFilterEvent(pal::WPARAM wParam, bool own);
    // An entry passes the account, symbol and side filters.
    bool PassesFilter(const OrderRow& row) const;
    // Refills the filter combo boxes from the account and symbol sets.
    void FillFilterCombos();
    // Runs a command of the export menu or of the grid's popup menu on the grid.
    virtual void RunExport(int command);
    // The view's hint texts for a grid row.
    std::string NoticeTextOf(long row) const;
    std::string LinkTextOf(long row) const;
    // A toolbar row's Refresh button.
    virtual void OnRefreshCommand() { RequestOrders(false); }

    const std::string& GetAccount() const { return m_strAccount; }
    const std::string& GetAccountFilter() const { return m_strAccountFilter; }
    const std::string& GetSymbolFilter() const { return m_strSymbolFilter; }
    const std::string& GetSideFilter() const { return m_strSideFilter; }
    int GetListRequestId() const { return m_nListRequest; }
    int GetNoticeSubscription() const { return m_nNoticeSubscription; }
    bool HasNextPage() const { return m_bHasNext; }
    std::int32_t GetNextKey1() const { return m_nNextKey1; }
    std::int32_t GetNextKey2() const { return m_nNextKey2; }
    int GetSortField() const { return m_nSortField; }
    int GetSortDirection() const { return m_nSortDirection; }
    const OrderRowStore& GetStore() const { return m_store; }
    const std::vector<std::string>& GetAccountList() const { return m_accountList; }
    COrderListSubWnd* GetSubWnd() const { return m_pSubWnd.get(); }
    CAccGrid* GetGrid() const { return m_pGrid; }
    CAccInfoWnd* GetAccountBar() const { return m_pAccInfo.get(); }

protected:
    // What the two views differ in.
    virtual char QueryKind() const = 0;
    virtual int GridKind() const = 0;
    virtual std::unique_ptr<COrderListSubWnd> MakeSubWnd() = 0;
    virtual pal::UINT SubWndId() const = 0;
    virtual int CellId() const = 0;
    // A notice (already in machine order) is applied to the list.
    virtual bool TakesNotice(const OrderNotice&) const { return true; }
    // The rows that the sort orders, each visited row's display slot set to -1 first.
    virtual void CollectRows(std::vector<OrderRow*>& rows) = 0;
    // The sort key of an entry for a field that sorts by number, and for one that sorts by text.
    // A text key is the field read to its width and trimmed, not up to its first zero byte: a
    // field that is full holds no zero byte, and its neighbour's bytes must not join the key.
    virtual double SortNumber(const OrderRow& row, int field) const = 0;
    virtual std::string SortText(const OrderRow& row, int field) const = 0;
    // The list was sorted and shown again.
    virtual void OnListShown() {}
    // Writes an entry into a grid row.
    virtual void ShowRow(int row, OrderRow* entry, bool redraw) = 0;
    // The data was cleared (the order status view resets its check column and count).
    virtual void OnDataCleared() {}
    // The filters changed and the list was shown again.
    virtual void OnFiltersChanged() {}
    // The toolbar row and its grid were made (at creation and after a changed column layout).
    virtual void OnToolbarRowMade() {}
    // Replies of other requests (the order actions).
    virtual pal::LRESULT OnOtherReply(pal::WPARAM, pal::LPARAM) { return 0; }
    // Grid notices that the list itself does not handle.
    virtual pal::LRESULT OnGridNotice(int code, pal::LPARAM lParam);
    // A grid row clicked: the row's symbol linked to the host.
    void LinkRow(long row);
    // The heading of a field clicked (high word: direction or check state).
    virtual void OnHeading(int field, int value);
    // The first column exported (0: all columns).
    virtual int FirstExportColumn() const { return 0; }

    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override { OnCellPaint(); }
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    void CreateToolbarRow();
    void ClearData();
    // Ends one level of the tab screen's wait cursor, the one a list request holds.
    void EndListWait();
    pal::LRESULT OnListReply(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT OnNotice(pal::WPARAM wParam, pal::LPARAM lParam);
    void ApplyNotice(const OrderNotice& notice);
    void Subscribe();
    // The grid row of an entry's display slot, -1 when it is not shown.
    long RowOfSlot(std::int32_t slot) const;
    // A grid column of a field, -1 when the layout has none.
    int ColumnOf(int field) const;

    std::unique_ptr<CAccInfoWnd> m_pAccInfo;
    zelcontrol::ISkinScrollWnd* m_pScrollFrame = nullptr;
    std::unique_ptr<COrderListSubWnd> m_pSubWnd;
    CAccGrid* m_pGrid = nullptr;
    std::string m_strAccount;
    std::string m_strAccountFilter, m_strSymbolFilter, m_strSideFilter;
    int m_nListRequest = 0;
    int m_nNoticeSubscription = 0;
    bool m_bHasNext = false;
    std::int32_t m_nNextKey1 = kOrderFirstPageKey;
    std::int32_t m_nNextKey2 = kOrderFirstPageKey;
    int m_nSortField = 0;
    int m_nSortDirection = 0;
    std::vector<std::string> m_accountList;
    OrderRowStore m_store;
};

// The texts of the list's fields.
// "hh:mm:ss" of a 6-character time field (trimmed), else "".
std::string OrderTimeText(const char* field);
// "%ld" with thousands separators.
std::string OrderVolumeText(std::int32_t volume);
// "%ld-%ld" of the link numbers, "" for "0-0".
std::string OrderLinkText(const OrderStatusRecord& record);
// The price divided by 100 with 2 decimals and thousands separators.
std::string OrderPriceText(std::int32_t hundredths);
// A price (in units, not hundredths) as the grid shows prices: 2 decimals, thousands separators.
std::string OrderPriceValueText(double price);
// Whether an order is finished (matched, cancelled or rejected).
bool OrderFinished(char status);
