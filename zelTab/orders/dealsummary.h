#pragma once

// The deal summary cell (3056): an account's deals, asked page by page with
// "jxvds.deal.summary.inq" and priced through rounds of "jxiis.inter", shown in the deal grid
// with the totals by side under it. Three filter boxes narrow the rows held without asking the
// host again. The body window holds the tool row and both grids and scrolls sideways when the
// grid is wider than the cell.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../src/cell.h"
#include "accgrid.h"
#include "accinfownd.h"
#include "accsumgrid.h"
#include "acctab.h"
#include "dealsummaryrecords.h"
#include "orderrecords.h"
#include "ordersubwnd.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/combobox.h"
#include "zelcontrol/skinscroll.h"

class CDealSummaryWnd;

class CDealSummarySubWnd : public COrderSubWnd {
public:
    explicit CDealSummarySubWnd(CDealSummaryWnd* owner);
    ~CDealSummarySubWnd() override;
    CDealSummarySubWnd(const CDealSummarySubWnd&) = delete;
    CDealSummarySubWnd& operator=(const CDealSummarySubWnd&) = delete;

    void RecalcLayout();
    void CopyColumnWidths();

    CAccGrid* GetGrid() const { return grid_.get(); }
    CAccSumGrid* GetSumGrid() const { return sum_.get(); }
    zelcontrol::IComboBoxEx* GetFilterBox(int i) const { return boxes_[i]; }
    zelcontrol::IButtonEx* GetButton(int i) const { return buttons_[i]; }

protected:
    CUGCtrl* GetFramedGrid() const override;
    CUGCtrl* GetFramedTotals() const override;
    int GetGridFullWidth() const override;

    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void OnFilterEvent(int id, int event);
    void OnExportButton();

    CDealSummaryWnd* owner_;
    std::unique_ptr<CAccGrid> grid_;
    std::unique_ptr<CAccSumGrid> sum_;
    zelcontrol::IComboBoxEx* boxes_[3] = {};
    zelcontrol::IButtonEx* buttons_[3] = {};  // Refresh, Field, export
};

class CDealSummaryWnd : public ICellCommon, public IAccTab {
public:
    CDealSummaryWnd() = default;
    ~CDealSummaryWnd() override;

    void RecalcLayout() override;
    void SetCode(const char*) override {}
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;

    void SetAccount(const char* account) override;
    void SetDisplayMode(int) override {}

    // Operations of the body.
    void RequestDealSummary(bool next);
    void RefreshAll();
    void Rebuild();
    void ShowRows(bool reset);
    void UpdateTotals();
    void ResetTotals();
    void ClearData();
    void FillFilterBoxes();
    bool PassesFilter(const DealSummaryItem& item) const;
    void ExportToExcel();
    void SaveAsExcel();
    void SaveAsText();
    void Print();

    // The filters; the body writes them after a filter box changed.
    std::string m_accountFilter, m_codeFilter, m_sideFilter;

    // State as tests read it.
    const std::string& GetAccount() const { return account_; }
    const DealList& GetDeals() const { return deals_; }
    const std::vector<DealSummaryItem*>& GetShown() const { return shown_; }
    int GetRequestId() const { return request_id_; }
    int GetInterRequestId() const { return inter_id_; }
    bool HasMoreData() const { return more_; }
    CDealSummarySubWnd* GetBody() const { return body_.get(); }
    CAccInfoWnd* GetAccountPanel() const { return panel_.get(); }
    pal::CWnd* GetScrollFrame() const;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override { OnCellPaint(); }
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void CreateBody();
    pal::LRESULT OnWexReply(int id, int map_id);
    void StoreDealRows(DealSummaryPage& page);
    void RequestInter();
    // Ends one level of the tab screen's wait cursor, the one a request holds.
    void EndRequestWait();
    void OnGridNotify(int code, pal::LPARAM value);
    void OnColumnsChanged();
    // Grid popup command 43000 + n: linked screen n for the row.
    void OpenRowScreen(int command, int row);
    void Export(void (*run)(IDataExport*));
    void LoadExportTable(IDataExport* exporter);

    std::unique_ptr<CAccInfoWnd> panel_;
    std::unique_ptr<CDealSummarySubWnd> body_;
    std::vector<std::unique_ptr<CDealSummarySubWnd>> retired_;  // replaced bodies, destroyed later
    CAccGrid* grid_ = nullptr;
    CAccSumGrid* sum_ = nullptr;
    zelcontrol::ISkinScrollWnd* frame_ = nullptr;
    int request_id_ = 0;
    std::int32_t key_ = 0;
    bool more_ = false;
    int inter_id_ = 0;
    std::string account_;
    std::set<std::string> accounts_, codes_;
    DealList deals_;
    std::vector<DealSummaryItem*> shown_;
    InterRounds inter_;
    std::unique_ptr<InterRequest> inter_block_ = std::make_unique<InterRequest>();
    std::vector<char> inter_reply_ = std::vector<char>(kInterReplySize);
};
