#pragma once

// CAccGrid: the grid of every order and account view (portfolio, order status, matched,
// unmatched, deal summary, overnight and historical orders), and the functions the views share.
//
// How a view uses it:
//   1. CAccGrid grid(owner); grid.SetViewKind(kind); grid.CreateGrid(WS_VISIBLE, rect, parent, id)
//      (OnSetup loads the kind's field set of zeldata's field manager and builds the columns).
//   2. Rows and texts through the kit (SetNumberRows, QuickSetText, ...); SetRowStyle for each
//      new row; ColumnOfField to find a field's column; ClearSelection when refilling.
//   3. The owner receives WM_ACCGRID_NOTIFY (WM_USER+101) with a code (kAccGrid...) in wParam
//      and MAKELONG(low, high) in lParam, and WM_ACCGRID_COLUMNS (WM_USER+104) after the field
//      editor changed the set (it refills the grid).
//   4. An owner that implements IAccGridHintSource answers the hints of kinds 2, 3 and 4.
// The grid knows nothing of accounts or requests.

#include <map>
#include <string>
#include <vector>

#include "chkboxtype.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "ugrid/ugctrl.h"

namespace zeldata {
class IZelFieldMgr;
}

class IDataExport;

// Messages of the order views.
inline constexpr pal::UINT WM_ACCGRID_NOTIFY = 0x0400 + 101;   // grid and cell-editor notices
inline constexpr pal::UINT WM_ACCGRID_COLUMNS = 0x0400 + 104;  // the field set was edited

// Notification codes (wParam of WM_ACCGRID_NOTIFY); lParam high word / low word.
inline constexpr int kAccGridChange = 2000;    // row / 0
inline constexpr int kAccGridCancel = 2001;    // row / 0
inline constexpr int kAccGridClick = 2002;     // row / column
inline constexpr int kAccGridDblClick = 2003;  // row / column
inline constexpr int kAccGridBottom = 2007;    // 0 / 0
inline constexpr int kAccGridHeading = 2009;   // value or 0xFFFF / column
inline constexpr int kAccGridPopup = 2010;     // command / row
inline constexpr int kAccGridCheck = 2011;     // value / row

// View kinds.
inline constexpr int kAccKindPortfolioCash = 0;
inline constexpr int kAccKindPortfolioCredit = 1;
inline constexpr int kAccKindOrderStatus = 2;
inline constexpr int kAccKindMatched = 3;
inline constexpr int kAccKindUnmatched = 4;
inline constexpr int kAccKindDealSummary = 5;
inline constexpr int kAccKindOvernight = 6;
inline constexpr int kAccKindHistorical = 7;

// The field-set name of a view kind ("4004_PORTFOLIO_CASH_5" for an unknown kind).
const char* AccFieldSetName(int kind);

// Answered by the grid's owner: the hint texts of a row (kind 2: status and field-14 columns;
// kinds 3 and 4: the field-9 column).
class IAccGridHintSource {
public:
    virtual std::string GetStatusHint(long row) { return static_cast<void>(row), std::string(); }
    virtual std::string GetField14Hint(long row) { return static_cast<void>(row), std::string(); }
    virtual std::string GetRowHint(long row) { return static_cast<void>(row), std::string(); }

protected:
    ~IAccGridHintSource() = default;
};

// The cell type of the grid's buttons and markers: the cell's parameter is the draw kind
// (0 text, 1 icon and text, 2 Change button, 3 Cancel button).
class CUGDrawType : public CUGCellType {
public:
    // The painting slot.
    void OnDraw(pal::CDC* dc, pal::RECT* rect, int col, long row, CUGCell* cell, int selected,
                int current) override;
};

class CAccGrid : public CUGCtrl {
public:
    explicit CAccGrid(pal::CWnd* owner);
    ~CAccGrid() override;

    void SetViewKind(int kind);
    int GetViewKind() const { return m_nViewKind; }
    const std::string& GetFieldSetName() const { return m_strFieldSet; }
    pal::CWnd* GetOwnerWnd() const { return m_pOwner; }

    bool LoadLayout();
    void BuildColumns();
    void FitColumns();
    void RefitColumns();
    // The sum of the base widths, each widened to its heading's width (-1 without columns).
    int GetTotalBaseWidth() const;
    // The widths the headings need (0 for hidden columns), as the last fitting measured them.
    const std::vector<int>& GetHeadingWidths() const { return m_headingWidths; }
    int GetLeadingColumnsWidth(int n) const;
    int ColumnOfField(int field) const;
    int FieldOfColumn(int col) const;
    int GetLastVisibleColumn() const { return m_nLastVisible; }
    const std::vector<int>& GetBaseWidths() const { return m_widths; }
    const std::vector<std::string>& GetHeadings() const { return m_headings; }
    void SetRowStyle(long row);
    void ApplyColors();
    int ClearSelection();
    long GetSelectedRow() const { return m_nSelRow; }
    void SetCellWindow(int col, long row, pal::CWnd* wnd);
    void SetDrawCell(CUGDrawType* type, int col, long row, int flag);
    void SetButtonCell(CUGDrawType* type, int col, long row);
    void SetCheckCell(int col, long row, bool value);
    int GetCheck(int col, long row) const;
    void SetCheck(int col, long row, int value);
    void SetRowActions(long row, bool changeable, bool mark, bool cancelable);
    void EditColumns();
    int CopyCurrentCell();
    // The command handlers of the shared popup menu (33000..33040) and of copy (30101..30103);
    // also used by the totals grid.
    void OnPopupCommand(pal::UINT id);
    void OnCopyCommand(pal::UINT id);

    CUGDrawType* GetChangeType() { return &m_changeType; }
    CUGDrawType* GetCancelType() { return &m_cancelType; }
    CUGDrawType* GetMarkerType() { return &m_markerType; }
    int GetCheckTypeIndex() const { return m_nCheckIndex; }

    // ---- kit notifications ----
    void OnSetup() override;
    int OnCanSizeCol(int col) override;
    int OnCanSizeRow(long row) override;
    int OnCanSizeTopHdg() override;
    int OnCanSizeSideHdg() override;
    void OnLClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point, int processed) override;
    void OnRClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point, int processed) override;
    void OnDClicked(int col, long row, pal::RECT* rect, pal::POINT* point, int processed) override;
    void OnTH_LClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point,
                       int processed) override;
    // The kit's preparation of a cell before it is painted.
    void OnGetCell(int col, long row, CUGCell* cell) override;
    int OnCellTypeNotify(long id, int col, long row, long msg, long param) override;
    int OnHint(int col, long row, int section, std::string* string) override;
    void OnDrawFocusRect(pal::CDC* dc, pal::RECT* rect) override;

    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    using CUGCtrl::OnMouseMove;
    using CUGCtrl::OnVScroll;
    void OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) override;
    pal::BOOL OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnAdjustComponentSizes(pal::RECT* grid, pal::RECT* topHdg, pal::RECT* sideHdg, pal::RECT* cnrBtn,
                                pal::RECT* vScroll, pal::RECT* hScroll, pal::RECT* tabs) override;

private:
    // Measures the heading of every visible column in the grid's font.
    void MeasureHeadings();
    // The base widths, each widened to its heading's width.
    std::vector<int> GetFitBaseWidths() const;
    void Notify(int code, int high, int low);
    // The kit's bottom row is the row count: the last row is fully shown.
    bool BottomReached() const;
    // The views that sort their rows by the heading clicked: portfolio, order status, matched.
    bool SortsByHeading() const;
    int SymbolColumnField() const;
    int BoldField() const;
    bool KeepsTextColour(int field) const;

    pal::CWnd* m_pOwner;
    int m_nViewKind = 0;
    CUGDrawType m_changeType;
    CUGDrawType m_cancelType;
    CUGDrawType m_markerType;
    CUGChkBoxType m_checkType;
    int m_nCheckIndex = -1;
    CUGWndCellType m_wndType;
    int m_nWndIndex = -1;
    std::string m_strFieldSet;
    std::map<int, int> m_fieldToCol;
    std::map<int, int> m_colToField;
    std::vector<std::string> m_headings;
    std::vector<int> m_widths;
    std::vector<int> m_headingWidths;
    std::vector<std::string> m_aligns;
    int m_nLastVisible = -1;
    zeldata::IZelFieldMgr* m_pFieldMgr = nullptr;
    int m_bCanSizeCol = 0, m_bCanSizeRow = 0, m_bCanSizeTopHdg = 0, m_bCanSizeSideHdg = 0;
    int m_bFirstClick = 0;
    long m_nSelRow = -1;
    long m_nPrevSelRow = -1;
    // The column whose heading sorted the view last (-1 none) and its direction (1 ascending).
    int m_nSortCol = -1;
    int m_nSortDir = 0;
    pal::CPen m_gridPen;
    pal::CPen m_livePen;
};

// Column widths fitted to `available` pixels (shared by the order grid and the totals grid):
// every column before the last visible one gets base x ratio truncated (its base when the ratio
// is exactly 1), the last visible one the rest (when the ratio is 1, its base less `barWidth`);
// columns after it keep 0. All zero when the bases sum to 0 or less (every item invisible).
// Then no visible column stays below its width in `needs` (KeepAccColumnNeeds).
std::vector<int> FitAccColumnWidths(const std::vector<int>& bases, int lastVisible, int available,
                                    int barWidth, const std::vector<int>& needs = {});
// Widens every visible column (up to the last visible one) that is narrower than its need to
// that need, and takes the pixels back from the columns wider than their needs, in proportion to
// what each has beyond it; when those have too little, the columns end wider than before.
void KeepAccColumnNeeds(std::vector<int>& widths, const std::vector<int>& needs, int lastVisible);

// ---- functions shared by the views ----

// The text of the grid's current cell to the clipboard (CF_TEXT); 1.
int CopyGridCurrentCell(CUGCtrl* grid);

// Order status code character -> text ("" for codes outside the table).
const char* GetOrderStatusText(char code);
// Order condition code character -> text ("" for ' ' and unknown codes).
const char* GetOrderConditionText(char code);
// Whether a field sorts as text (0) or number (1); kinds 1 and 7 leave *out as it is.
void GetSortKeyType(int kind, int field, int* out);
// Whether an account editor's text may be sent with a request.
bool IsValidAccountText(const std::string& text);
// The export popup under rect for owner: 20066..20069, 0 when dismissed, -1 without owner.
int ShowExportMenu(pal::CWnd* owner, const pal::RECT& rect);

// Export commands of ShowExportMenu, and of the grid's popup menu.
inline constexpr int kExportToExcel = 20066;
inline constexpr int kExportSaveExcel = 20067;
inline constexpr int kExportSaveText = 20068;
inline constexpr int kExportPrint = 20069;
inline constexpr int kPopupExportExcel = 40104;
inline constexpr int kPopupSaveExcel = 40105;
inline constexpr int kPopupSaveText = 40106;

// Loads the grid into the exporter: the columns wider than 0 from `firstColumn` on, a heading row
// and one row per grid row (alignment 0 left, 2 right, 1 other; the cell's text colour).
void LoadGridExport(CAccGrid* grid, IDataExport* exporter, int firstColumn = 0);
// The text colour an exported cell goes with: the cell's own, or the exporter's default
// (0x20000000) for a cell without one; the kit's "no colour" would be written as white text.
int ExportTextColour(const CUGCell& cell);
// Runs an export command (20066..20069 or 40104..40106) on the grid through zoDori's exporter;
// false when the command is not one of them or there is no exporter.
bool RunGridExport(CAccGrid* grid, int command, int firstColumn = 0);

// Opens the linked screen `screen` for the view window with the row's account and symbol as the
// global codes (1 account, 0 symbol, 6 the volume, 7 "0", 28 "1" for an NVDR symbol). Nothing
// for a screen number of 0 or less.
void OpenLinkedScreen(pal::CWnd* view, int screen, const std::string& account, const std::string& symbol,
                      bool nvdr, const std::string& volume = "0");
