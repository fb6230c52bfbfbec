#pragma once

// The historical orders cell (3058): the orders of an account between two dates, asked page by
// page with "jxvds.order.history.inq". Each order row opens a group over its execution rows;
// groups start collapsed and open by their "+" marker, a double click, or all at once by the
// marker column's heading. Three drop-downs hide whole groups without asking the host again.
// The content window holds the tool row (filters, date range, buttons) and the grid, and
// scrolls sideways when the grid is wider than the cell.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../src/cell.h"
#include "accgrid.h"
#include "accinfownd.h"
#include "accsumgrid.h"
#include "acctab.h"
#include "historderrecords.h"
#include "orderrecords.h"
#include "ordersubwnd.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/combobox.h"
#include "zelcontrol/skinscroll.h"

namespace zelcontrol {
class IDatePicker;
class ILabelEx;
}  // namespace zelcontrol

class CHistOrderWnd;

class CHistOrderSubWnd : public COrderSubWnd {
public:
    explicit CHistOrderSubWnd(CHistOrderWnd* owner);
    ~CHistOrderSubWnd() override;
    CHistOrderSubWnd(const CHistOrderSubWnd&) = delete;
    CHistOrderSubWnd& operator=(const CHistOrderSubWnd&) = delete;

    void LayoutControls();
    CAccGrid* GetGrid() const { return grid_.get(); }

    // The controls (null when one could not be made).
    zelcontrol::IComboBoxEx* filter[3] = {};  // account, symbol, side
    zelcontrol::IDatePicker* fromPicker = nullptr;
    zelcontrol::IDatePicker* toPicker = nullptr;
    zelcontrol::IButtonEx* refresh = nullptr;
    zelcontrol::IButtonEx* more = nullptr;
    zelcontrol::IButtonEx* field = nullptr;
    zelcontrol::IButtonEx* exportButton = nullptr;
    zelcontrol::ILabelEx* filterLabel = nullptr;
    zelcontrol::ILabelEx* fromLabel = nullptr;
    zelcontrol::ILabelEx* toLabel = nullptr;

protected:
    CUGCtrl* GetFramedGrid() const override;
    int GetGridFullWidth() const override;

    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void CreateControls();
    void OnExportButton();

    CHistOrderWnd* owner_;
    std::unique_ptr<CAccGrid> grid_;
};

class CHistOrderWnd : public ICellCommon, public IAccTab {
public:
    CHistOrderWnd() = default;
    ~CHistOrderWnd() override;

    void RecalcLayout() override;
    void SetCode(const char*) override {}
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;

    void SetAccount(const char* account) override;
    void SetDisplayMode(int) override {}

    // Operations of the content window.
    void Request(bool next);
    void RefreshAll();
    void RefillGrid(bool reset);
    void OnControlEvent(int id, int event);
    void ExportToExcel();
    void SaveAsExcel();
    void SaveAsText();
    void Print();
    // Opens or closes the group of an order row; the group's last row, 0 for the last group, -1
    // for a row that opens no group.
    int ToggleGroup(int row, bool toggle);
    void ExpandAll(bool setMarkers);
    bool MatchesFilter(const HistOrderRecord& record) const;

    // The filters; the content window writes them after a drop-down changed.
    std::string m_accountFilter, m_symbolFilter, m_sideFilter;

    // State as tests read it.
    const std::string& GetAccount() const { return account_; }
    const std::vector<HistOrderRecord>& GetRecords() const { return records_; }
    int GetPendingRequest() const { return pending_; }
    bool HasNext() const { return has_next_; }
    CHistOrderSubWnd* GetContent() const { return content_.get(); }
    CAccGrid* GetGrid() const { return grid_; }
    CAccInfoWnd* GetAccountPanel() const { return panel_.get(); }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override { OnCellPaint(); }
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void CreateContent();
    pal::LRESULT OnWexRp(int id, int map_id);
    void EndRequestWait();
    void StoreRecords(const HistOrderPage& page);
    // Refills the drop-downs from the held lists; with `fallBack` a stored account or symbol
    // filter they no longer offer becomes "All". `refill` redraws the grid too.
    void FillFilterLists(bool refill, bool fallBack = true);
    void FillRow(int row);
    void ClearRecords();
    void OnGridNotify(int code, pal::LPARAM value);
    void OnColumnsChanged();
    // Grid popup command 43000 + n: linked screen n for the row.
    void OpenRowScreen(int command, int row);
    void Export(void (*run)(IDataExport*));
    void LoadExport(IDataExport* exporter);
    void OnExportButton();
    std::string Marker(int row) const;

    std::unique_ptr<CAccInfoWnd> panel_;
    std::unique_ptr<CHistOrderSubWnd> content_;
    std::vector<std::unique_ptr<CHistOrderSubWnd>> retired_;  // replaced content, destroyed later
    CAccGrid* grid_ = nullptr;
    zelcontrol::ISkinScrollWnd* frame_ = nullptr;
    int pending_ = 0;
    std::int32_t keys_[3] = {};
    bool has_next_ = false;
    std::string account_;
    std::set<std::string> accounts_, symbols_;
    std::vector<HistOrderRecord> records_;
};
