#pragma once

// The portfolio cell (3052, and 3059 in the container): the holdings of the signed-on user for
// one account or all of the user's accounts, one grid row per holding, valued at live prices and
// kept current by fill notices, with filters by account, symbol and type code, sorting, the
// totals of the visible rows in a totals heading and the export of the grid. The holdings come
// from zelCoreCom's portfolio object, which sends the inquiries, subscribes to the prices and
// fills and values the rows; the view reads its result and shows it.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../src/cell.h"
#include "acctab.h"
#include "ordersubwnd.h"

class CAccGrid;
class CAccSumGrid;
class CAccInfoWnd;
class CPortfolioWnd;
class IDataExport;

namespace zelCoreCom {
class ICoreComm;
struct PORTFOLIO_RESULT;
struct PORTFOLIO_POSITION;
}  // namespace zelCoreCom

namespace zelcontrol {
class ISkinScrollWnd;
}

inline constexpr pal::UINT kPortfolioSubWndId = 20101;
inline constexpr pal::UINT kPortfolioGridId = 20027;
inline constexpr pal::UINT kPortfolioTotalsId = 20034;
inline constexpr pal::UINT kPortfolioTypeComboId = 20062;
inline constexpr pal::UINT kPortfolioRefreshId = 20042;

// The sort keys of the holdings and the key of each grid field (the shown price, field 8, sorts
// by the last price).
int PortfolioSortKeyOfField(int field);
// Re-orders the rows of the result by a sort key: ascending when `direction` is 1 (equal keys in
// their former order), else descending (equal keys in the reverse of their former order); the
// lookups are rebuilt and each row's index becomes its place (the grid row that price and fill
// updates name). Key 0 is the reply order, which no sort changes.
void SortPortfolioRows(zelCoreCom::PORTFOLIO_RESULT& result, int key, int direction);

// The toolbar row of the portfolio: the filter combo boxes over their columns, the Refresh,
// Field and menu buttons, the holdings grid and the totals grid under it.
class CPortfolioSubWnd : public COrderSubWnd {
public:
    explicit CPortfolioSubWnd(CPortfolioWnd* owner);
    ~CPortfolioSubWnd() override;

    // Destroys the grids and makes them again with the layout of the account's kind (credit for
    // an account whose kind byte is 'B', cash otherwise), then lays the row out.
    void RebuildGrids(const char* account);
    void Layout();
    // The totals grid takes the grid's column widths and is redrawn.
    void CopyColumnWidths();

    CAccGrid* GetGrid() const { return m_pGrid.get(); }
    CAccSumGrid* GetTotals() const { return m_pTotals.get(); }
    int GetGridKind() const { return m_nKind; }
    zelcontrol::IComboBoxEx* GetAccountCombo() const { return m_pAccountCombo; }
    zelcontrol::IComboBoxEx* GetSymbolCombo() const { return m_pSymbolCombo; }
    zelcontrol::IComboBoxEx* GetTypeCombo() const { return m_pTypeCombo; }
    zelcontrol::IButtonEx* GetRefreshButton() const { return m_pRefresh; }
    zelcontrol::IButtonEx* GetMenuButton() const { return m_pMenu; }
    zelcontrol::ILabelEx* GetLabel() const { return m_pLabel; }

protected:
    CUGCtrl* GetFramedGrid() const override;
    CUGCtrl* GetFramedTotals() const override;
    int GetGridFullWidth() const override;

    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnDestroy() override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void MakeGrids(int kind);
    void DestroyGrids();

    CPortfolioWnd* m_pView;
    std::unique_ptr<CAccGrid> m_pGrid;
    std::unique_ptr<CAccSumGrid> m_pTotals;
    int m_nKind = 0;
    zelcontrol::ILabelEx* m_pLabel = nullptr;
    zelcontrol::IComboBoxEx* m_pAccountCombo = nullptr;
    zelcontrol::IComboBoxEx* m_pSymbolCombo = nullptr;
    zelcontrol::IComboBoxEx* m_pTypeCombo = nullptr;
    zelcontrol::IButtonEx* m_pRefresh = nullptr;
    zelcontrol::IButtonEx* m_pField = nullptr;
    zelcontrol::IButtonEx* m_pMenu = nullptr;
};

class CPortfolioWnd : public ICellCommon, public IAccTab {
public:
    // The value the container and the factory pass (0) is not used.
    explicit CPortfolioWnd(int value = 0);
    ~CPortfolioWnd() override;

    // ICellCommon
    void RecalcLayout() override;
    void SetCode(const char*) override {}
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;

    // IAccTab
    void SetAccount(const char* account) override;
    void SetDisplayMode(int mode) override;

    // The operations of the view and its toolbar row.
    void RequestPortfolio();
    void OnRefreshAll();
    void SortAndShow(int direction, int field);
    void FillGrid();
    void ShowRow(bool redraw, int row, const zelCoreCom::PORTFOLIO_POSITION* item);
    void ResetGrids();
    void ClearData();
    void FillFilterLists(bool apply);
    void ApplyFilter();
    void ShowTotals();
    void ApplyChanges();
    void SetAccountGrids(const char* account);
    void ExportGrid(IDataExport* exporter);
    // A command of the export menu (20066 .. 20069) on the grid; other values do nothing.
    void RunExport(int command);
    // The filter change of a combo box event (wParam (event << 16) | id); `own` is the view's
    // own handler, which also takes event 128.
    pal::LRESULT OnControlEvent(pal::WPARAM wParam, bool own);

    const std::string& GetAccount() const { return m_strAccount; }
    // The parameter string of the last request sent.
    const std::string& GetRequestParams() const { return m_strParams; }
    const std::string& GetAccountFilter() const { return m_strAccountFilter; }
    const std::string& GetSymbolFilter() const { return m_strSymbolFilter; }
    const std::string& GetTypeFilter() const { return m_strTypeFilter; }
    int GetSortField() const { return m_nSortField; }
    int GetSortDirection() const { return m_nSortDirection; }
    int GetDisplayMode() const { return m_nDisplayMode; }
    const std::set<std::string>& GetAccountSet() const { return m_accountSet; }
    const std::set<std::string>& GetSymbolSet() const { return m_symbolSet; }
    const std::set<std::string>& GetTypeSet() const { return m_typeSet; }
    zelCoreCom::ICoreComm* GetRequestObject() const { return m_pRequest; }
    zelCoreCom::PORTFOLIO_RESULT* GetResult() const { return m_pResult; }
    CPortfolioSubWnd* GetSubWnd() const { return m_pSubWnd.get(); }
    CAccGrid* GetGrid() const { return m_pGrid; }
    CAccSumGrid* GetTotals() const { return m_pTotals; }
    CAccInfoWnd* GetAccountStrip() const { return m_pAccInfo.get(); }
    zelcontrol::ISkinScrollWnd* GetScrollFrame() const { return m_pScrollFrame; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override { OnCellPaint(); }
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void CreateToolbarRow();
    void TakeGrids();
    pal::LRESULT OnPortfolioReply(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT OnPortfolioPublish(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT OnGridNotice(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT OnGridLayoutChanged();
    void OpenLinkedScreen(int screen, int row);
    // The grid column that shows a field, -1 when the layout has none.
    int ColumnOf(int field) const;
    void EndWait();
    // Drops the request object's request still out, so that its reply is not read, and ends the
    // wait the view holds for it.
    void DropRequest();

    std::unique_ptr<CAccInfoWnd> m_pAccInfo;
    int m_nDisplayMode = 0;
    std::unique_ptr<CPortfolioSubWnd> m_pSubWnd;
    CAccGrid* m_pGrid = nullptr;
    CAccSumGrid* m_pTotals = nullptr;
    zelcontrol::ISkinScrollWnd* m_pScrollFrame = nullptr;
    std::string m_strAccount;
    std::string m_strParams;
    std::string m_strAccountFilter, m_strSymbolFilter, m_strTypeFilter;
    int m_nSortField = 0;
    int m_nSortDirection = 1;
    std::set<std::string> m_accountSet, m_symbolSet, m_typeSet;
    zelCoreCom::ICoreComm* m_pRequest = nullptr;
    zelCoreCom::PORTFOLIO_RESULT* m_pResult = nullptr;
    int m_nWaitRequest = 0;  // the request whose wait the view holds on the tab screen, 0 for none
};
