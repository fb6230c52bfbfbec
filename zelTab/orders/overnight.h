#pragma once

// The overnight orders view (cell 3057): an account's off-hours orders, paged from the host
// ("jxvds.offorder.status.inq", up to 500 a reply, the next page when the grid's bottom is
// reached), narrowed by account, symbol and side without asking again. Rows that may still be
// acted on carry Change and Cancel buttons and take a new price or volume in place; a change or
// a cancel goes through the order confirmation (ConfirmAndSendOrder), which takes the PIN and
// sends the order, and an accepted order makes the view ask for its list again.
//
// At the top the account panel (CAccInfoWnd); below it the body (COvernightSubWnd, framed by a
// skinned scroll window) with the filter boxes, the buttons and the order grid (CAccGrid kind 6).

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../src/cell.h"
#include "acctab.h"
#include "overnight_records.h"

class CAccGrid;
class CAccInfoWnd;
class COvernightWnd;
class IDataExport;
namespace zeltab {
class CEditCell;
}
namespace zelcontrol {
class ILabelEx;
class IButtonEx;
class IComboBoxEx;
class ISkinScrollWnd;
}  // namespace zelcontrol

// Control ids of the view and its body.
inline constexpr int kOvernightFilterLabelId = 20023;
inline constexpr int kOvernightAccountBoxId = 20024;
inline constexpr int kOvernightSymbolBoxId = 20025;
inline constexpr int kOvernightSideBoxId = 20026;
inline constexpr int kOvernightGridId = 20032;
inline constexpr int kOvernightEditCellId = 20037;
inline constexpr int kOvernightRefreshId = 20047;
inline constexpr int kOvernightFieldId = 20064;
inline constexpr int kOvernightExportId = 20065;
inline constexpr int kOvernightMoreId = 20071;
inline constexpr int kOvernightBodyId = 20106;

// The body: tool row and grid. Grid and editor notifications and the grid's WM_USER+104 go on to
// the owning view unchanged.
class COvernightSubWnd : public pal::CWnd {
public:
    explicit COvernightSubWnd(COvernightWnd* owner);
    ~COvernightSubWnd() override;
    COvernightSubWnd(const COvernightSubWnd&) = delete;
    COvernightSubWnd& operator=(const COvernightSubWnd&) = delete;

    CAccGrid* GetGrid() const { return m_pGrid.get(); }
    zelcontrol::IComboBoxEx* GetBox(int id) const;
    pal::CWnd* GetControl(int id) const;
    int GetScrollOffset() const { return m_nScrollOffset; }

    void RecalcLayout();
    void SetHScroll(int page);
    void ApplyFonts();

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnDestroy() override;
    void OnHScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void CreateControls();
    void OnExportButton();

    COvernightWnd* m_pOwner;
    std::unique_ptr<CAccGrid> m_pGrid;
    int m_nScrollOffset = 0;
    zelcontrol::ILabelEx* m_pFilterLabel = nullptr;
    zelcontrol::IComboBoxEx* m_pAccountBox = nullptr;
    zelcontrol::IComboBoxEx* m_pSymbolBox = nullptr;
    zelcontrol::IComboBoxEx* m_pSideBox = nullptr;
    zelcontrol::IButtonEx* m_pRefresh = nullptr;
    zelcontrol::IButtonEx* m_pMore = nullptr;
    zelcontrol::IButtonEx* m_pField = nullptr;
    zelcontrol::IButtonEx* m_pExport = nullptr;
};

class COvernightWnd : public ICellCommon, public IAccTab, public IOrderDetlParent {
public:
    COvernightWnd();
    ~COvernightWnd() override;

    // ICellCommon
    void RecalcLayout() override;
    void SetCode(const char*) override {}
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;

    // IAccTab
    void SetAccount(const char* account) override;
    void SetDisplayMode(int) override {}

    // IOrderDetlParent: the view opens no popup; it only keeps and clears the slot.
    void CloseDetailPopup() override;
    pal::RECT GetParentRect() override;
    pal::HWND GetParentHwnd() override { return m_hWnd; }
    void BeginWait() override;
    void EndWait() override;

    // The order list: a fresh request (first page) or the next page of the last reply.
    void RequestOrders(bool nextPage);
    // What the view holds (the body and tests read them).
    const std::string& GetAccount() const { return m_strAccount; }
    const std::string& GetAccountFilter() const { return m_strAccFilter; }
    int GetListRequest() const { return m_nListRq; }
    int GetChangeRequest() const { return m_nChangeRq; }
    int GetCancelRequest() const { return m_nCancelRq; }
    bool HasNext() const { return m_bHasNext; }
    const OvernightContinuation& GetContinuation() const { return m_next; }
    int GetLastClickedRow() const { return m_nLastRow; }
    std::size_t GetRowCount() const { return m_rows.size(); }
    std::size_t GetShownCount() const { return m_shown.size(); }
    const OvernightOrderRow* GetShownRow(int row) const;
    CAccGrid* GetGrid() const { return m_pGrid; }
    COvernightSubWnd* GetBody() const { return m_pBody.get(); }
    CAccInfoWnd* GetPanel() const { return m_pAccInfo.get(); }
    zeltab::CEditCell* GetEditCell() const { return m_pEditCell.get(); }
    int ColumnOfField(int field) const;

    // The body's hand-offs.
    // A filter box event (WM_USER+2001); `any` also takes event 128.
    void OnFilterEvent(pal::WPARAM wParam, bool any);
    // The export commands 20066..20069 on the grid's rows.
    void RunExport(int command);
    void LoadExportTable(IDataExport* exporter);

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override { OnCellPaint(); }
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void CreateChildren();
    void CreateBody();
    void CreateEditWindow();
    void ClearRows();
    void StoreRecords(const OvernightOrderReply& reply, std::size_t received);
    void FillFilterBoxes(bool fallBack);
    bool PassesFilter(const OvernightOrderRow& row) const;
    void ShowRows();
    void FillGrid(bool reset);
    void ShowRow(int i, const OvernightOrderRow& row);
    pal::LRESULT OnWexReply(pal::WPARAM requestId, pal::LPARAM mapId);
    void OnListReply(int mapId);
    void OnOrderReply(int requestId, int mapId);
    pal::LRESULT OnGridNotify(pal::WPARAM code, pal::LPARAM lParam);
    void OnColumnsChanged();
    void PublishRow(const OvernightOrderRow& row);
    void ShowExportMenu();

    // The order road.
    void BeginCellEdit(int column, int row);
    void RefreshRowActions(int row);
    int SendChangeOrCancel(int row, bool change);
    int ConfirmOrder(zelCoreCom::STOCK_ORDER_RECORD* record, int* requestId);
    int EndCellEdit(int column);

    int m_nLastRow = -1;
    std::unique_ptr<CAccInfoWnd> m_pAccInfo;
    std::unique_ptr<COvernightSubWnd> m_pBody;
    // A body replaced by a field-set change while its own handler runs; freed after it returns.
    std::unique_ptr<COvernightSubWnd> m_pRetiredBody;
    CAccGrid* m_pGrid = nullptr;
    std::unique_ptr<zeltab::CEditCell> m_pEditCell;
    zelcontrol::ISkinScrollWnd* m_pSkinScroll = nullptr;
    std::string m_strAccount;
    std::string m_strAccFilter, m_strSymFilter, m_strSideFilter;
    int m_nListRq = 0, m_nCancelRq = 0, m_nChangeRq = 0;
    bool m_bHasNext = false;
    OvernightContinuation m_next;
    std::set<std::string> m_accounts, m_symbols;
    std::vector<std::unique_ptr<OvernightOrderRow>> m_rows;
    std::vector<const OvernightOrderRow*> m_shown;
};
