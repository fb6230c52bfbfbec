#pragma once

// The unmatched orders view (cell 3055): the open orders of the account chosen in its account
// panel, asked for page by page with "jxvds.order.status.inq" (query kind '2'), kept current by
// the user's real-time order notices, filtered by account, symbol and side, exported, and
// linked to other screens by row.
//
// CUnmatchedWnd (the cell) owns the rows, the requests, the subscription and the account panel;
// CUnmatchedSubWnd (the body) holds the tool row (filter lists, Refresh, Field, export) and the
// grid (CAccGrid, kind 4), and passes the grid's notices on to the cell.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../src/cell.h"
#include "accgrid.h"
#include "accinfownd.h"
#include "acctab.h"
#include "orderrecords.h"
#include "ordersubwnd.h"

namespace zelcontrol {
class IButtonEx;
class IComboBoxEx;
class ISkinScrollWnd;
}  // namespace zelcontrol

class IDataExport;
class CUnmatchedWnd;

// Control ids of the view.
inline constexpr int kUnmatchedBodyId = 20104;
inline constexpr int kUnmatchedGridId = 20030;
inline constexpr int kUnmatchedAccountListId = 20024;
inline constexpr int kUnmatchedSymbolListId = 20025;
inline constexpr int kUnmatchedSideListId = 20026;
inline constexpr int kUnmatchedRefreshId = 20045;
inline constexpr int kUnmatchedFieldId = 20064;
inline constexpr int kUnmatchedExportId = 20065;

class CUnmatchedSubWnd : public COrderSubWnd, public IAccGridHintSource {
public:
    explicit CUnmatchedSubWnd(CUnmatchedWnd* cell);
    ~CUnmatchedSubWnd() override;
    CUnmatchedSubWnd(const CUnmatchedSubWnd&) = delete;
    CUnmatchedSubWnd& operator=(const CUnmatchedSubWnd&) = delete;

    CAccGrid* GetGrid() const { return m_pGrid.get(); }
    zelcontrol::IComboBoxEx* GetList(int id) const;
    zelcontrol::IButtonEx* GetExportButton() const { return m_pExport; }

    void RecalcLayout();
    void SetupHorzScroll(int page);
    void OnExportButton();
    // The notice text of the shown row at a grid row (empty for rows of a reply).
    std::string GetRowHint(long row) override;

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    CUGCtrl* GetFramedGrid() const override;
    int GetGridFullWidth() const override;
    bool FramesClient() const override { return true; }
    void SetUpScrollBar(int page) override { SetupHorzScroll(page); }

    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnDestroy() override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    friend class CUnmatchedWnd;
    void CreateControls();
    pal::LRESULT OnCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);

    CUnmatchedWnd* m_pCell;
    std::unique_ptr<CAccGrid> m_pGrid;
    zelcontrol::IComboBoxEx* m_pAccountList = nullptr;
    zelcontrol::IComboBoxEx* m_pSymbolList = nullptr;
    zelcontrol::IComboBoxEx* m_pSideList = nullptr;
    zelcontrol::IButtonEx* m_pRefresh = nullptr;
    zelcontrol::IButtonEx* m_pField = nullptr;
    zelcontrol::IButtonEx* m_pExport = nullptr;
};

class CUnmatchedWnd : public ICellCommon, public IAccTab {
public:
    CUnmatchedWnd();
    ~CUnmatchedWnd() override;

    // ---- ICellCommon ----
    void RecalcLayout() override;
    void SetCode(const char*) override {}
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;
    // ---- IAccTab ----
    void SetAccount(const char* account) override;
    void SetDisplayMode(int) override {}

    // ---- the view's work ----
    void Request(bool next);
    void Refresh();
    void ClearData();
    void RebuildFilterLists();
    void SortRows(int direction, int field);
    void ShowRows(bool reset);
    void FillRow(long gridRow, const OrderRow* row);
    void MergeNotice(const OrderNotice& notice);
    void RemoveChain(std::int32_t orderNo);
    bool PassesFilter(const OrderRow* row) const;
    bool IsOwnAccount(const std::string& account) const;
    void Subscribe();
    void LoadExportTable(IDataExport* exporter);
    // The filter lists' choice (from the body or the cell's own control events).
    void ApplyFilterChoice();
    // The shown row of a grid row, null outside.
    const OrderRow* ShownRow(long gridRow) const;
    // A row's grid row: (shown rows - display index - 1), -1 for a negative index.
    long DisplayRow(const OrderRow* row) const;

    // ---- state, for the body and tests ----
    CAccGrid* GetGrid() const { return m_pGrid; }
    CUnmatchedSubWnd* GetBody() const { return m_pBody.get(); }
    CAccInfoWnd* GetPanel() const { return m_pPanel.get(); }
    zelcontrol::ISkinScrollWnd* GetSkinScroll() const { return m_pSkinScroll; }
    const OrderRowStore& GetStore() const { return m_store; }
    const std::string& GetAccountText() const { return m_strAccount; }
    const std::string& GetAccountFilter() const { return m_strAccountFilter; }
    const std::string& GetSymbolFilter() const { return m_strSymbolFilter; }
    const std::string& GetSideFilter() const { return m_strSideFilter; }
    int GetRequestId() const { return m_nRequestId; }
    int GetSubscriptionId() const { return m_nSubscriptionId; }
    bool HasMoreData() const { return m_bMoreData; }
    std::int32_t GetNextKey1() const { return m_nNextKey1; }
    std::int32_t GetNextKey2() const { return m_nNextKey2; }

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override { OnCellPaint(); }
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;

    pal::LRESULT OnWexReply(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT OnWexPublish(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT OnCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT OnColumnsChanged(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT OnGridNotify(pal::WPARAM wParam, pal::LPARAM lParam);

private:
    friend class CUnmatchedSubWnd;
    void CreateChildren();
    void CreateBody();
    void ReadFilterChoice(std::string& account, std::string& symbol, std::string& side) const;
    // Ends one level of the tab screen's wait cursor, the one the request holds.
    void EndRequestWait();

    std::unique_ptr<CAccInfoWnd> m_pPanel;
    std::unique_ptr<CUnmatchedSubWnd> m_pBody;
    std::unique_ptr<CUnmatchedSubWnd> m_pRetiredBody;  // a body replaced inside its own handler
    CAccGrid* m_pGrid = nullptr;
    zelcontrol::ISkinScrollWnd* m_pSkinScroll = nullptr;
    std::string m_strAccount;
    std::string m_strAccountFilter;
    std::string m_strSymbolFilter;
    std::string m_strSideFilter;
    int m_nSubscriptionId = 0;
    int m_nRequestId = 0;
    std::int32_t m_nNextKey1 = kOrderFirstPageKey;
    std::int32_t m_nNextKey2 = kOrderFirstPageKey;
    bool m_bMoreData = false;
    int m_nSortField = 0;
    int m_nSortDirection = 0;
    std::vector<std::string> m_accountList;
    OrderRowStore m_store;
};
