#pragma once

// The owner-drawn report list (type 511) with its painted column header, the sort helper of
// header clicks and the number-text reader the numeric sort uses.
//
// Every cell keeps its text, colours and bold switch in an array of cells that is the list view
// row's item data; columns keep an alignment, a width as a character count or a share of the
// free width, an edit mask and a sort rule. Rows inserted before a column was added, and
// columns added without a record, get default cells and records when first used.

#include <memory>
#include <string>
#include <vector>

#include "pal/controls/header.h"
#include "pal/controls/listctrl.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

// A number read from a text: every ',', ':' and '%' dropped, the rest read as a decimal
// number from its start (an empty or non-numeric text gives 0).
QB_EXPORT double ReadNumberText(const char* text);

class IListCtrlEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual int GetColumnCount() = 0;
    virtual pal::BOOL DeleteItem(int row) = 0;
    virtual pal::BOOL DeleteAllItems() = 0;
    virtual pal::BOOL DeleteColumn(int column) = 0;
    virtual void DeleteAllColumns() = 0;
    virtual int InsertColumnEx(int column, const char* text, int alignment, int max_chars, const char* mask,
                               int ratio, int width, int subitem) = 0;
    virtual int InsertColumn(int column, const char* text, int alignment, int width, int subitem) = 0;
    virtual int InsertColumn(int column, const pal::LVCOLUMN* col) = 0;
    virtual int InsertItemEx(int row, const char* text, PimColor text_color, PimColor back_color,
                             int image) = 0;
    virtual int InsertItem(int row, const char* text, int image) = 0;
    virtual int InsertItem(int row, const char* text) = 0;
    virtual int InsertItem(const pal::LVITEM* item) = 0;
    virtual void SetColumnAlignment(int column, int alignment) = 0;
    virtual void SetColumnMaxCharCount(int column, int count) = 0;
    virtual void SetColumnResizeRatio(int column, int ratio) = 0;
    virtual void SetColumnMask(int column, const char* mask) = 0;
    virtual void SetSortColumn(int column, int sortable, int numeric) = 0;
    virtual void SetHeaderText(int column, const char* text) = 0;
    virtual std::string GetHeaderText(int column) = 0;
    virtual void SetHeaderTextColor(int column, PimColor color) = 0;
    virtual PimColor GetHeaderTextColor(int column) = 0;
    virtual void SetHeaderBackColor(int column, PimColor color) = 0;
    virtual PimColor GetHeaderBackColor(int column) = 0;
    virtual pal::BOOL SetItemText(int row, int column, const char* text) = 0;
    virtual void SetItemTextColor(int row, int column, PimColor color) = 0;
    virtual PimColor GetItemTextColor(int row, int column) = 0;
    virtual void SetItemBackColor(int row, int column, PimColor color) = 0;
    virtual PimColor GetItemBackColor(int row, int column) = 0;
    virtual int SetItemAlternateColor(int on) = 0;
    virtual void RedrawCell(int row, int column) = 0;
    virtual void put_UseVertLine(int on) = 0;
    virtual int get_UseVertLine() = 0;
    virtual void put_UseHorzLine(int on) = 0;
    virtual int get_UseHorzLine() = 0;

protected:
    ~IListCtrlEx() = default;
};

struct ListColumnInfo {
    int sortable = 0;
    int numeric = 1;
    int alignment = 0;
    int has_mask = 0;
    std::string mask;
    int max_chars = -1;
    int ratio = -1;
    std::string title;
    PimColor header_text;
    PimColor header_back;
    ListColumnInfo();
};

struct ListCellInfo {
    int bold = 0;
    int image = -1;
    std::string text;
    PimColor text_color;
    PimColor back_color;
    ListCellInfo();
};

}  // namespace zelcontrol

class CListCtrlEx;

// The painted column header of CListCtrlEx.
class QB_EXPORT CHeaderCtrlEx : public pal::CHeaderCtrl {
public:
    // -1: automatic (the font's height plus 8), 0: hidden.
    void SetHeight(int height);
    int GetHeight() const { return m_nHeight; }
    void SetOwner(CListCtrlEx* list) { m_pList = list; }
    pal::LRESULT DefWindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Paint(pal::CDC* dc);
    int LayoutHeight();

    int m_nHeight = -1;
    CListCtrlEx* m_pList = nullptr;
};

// While it lives, every row's item data is a sort entry {the row's own data, the text of the
// sort column}; its end puts the rows' data back.
class QB_EXPORT CSortClass {
public:
    struct Entry {
        pal::LPARAM data;
        std::string text;
    };
    CSortClass(CListCtrlEx* list, int column);
    ~CSortClass();
    CSortClass(const CSortClass&) = delete;
    CSortClass& operator=(const CSortClass&) = delete;
    // Sorts the rows: type 1 numbers, 2 texts; ascending unless `ascending` is 0.
    void Sort(int ascending, int type);
    // The comparison of two sort entries (p: the type, negative for descending).
    static int Compare(pal::LPARAM a, pal::LPARAM b, pal::LPARAM p);

private:
    CListCtrlEx* m_pList;
    std::vector<Entry> m_entries;
};

class QB_EXPORT CListCtrlEx : public pal::CListCtrl,
                              public zelcontrol::IZelUnknownImpl<CListCtrlEx>,
                              public zelcontrol::IListCtrlEx {
public:
    using Cells = std::vector<zelcontrol::ListCellInfo>;

    CListCtrlEx();
    ~CListCtrlEx() override;
    void* MainInterface() { return static_cast<zelcontrol::IListCtrlEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CListCtrlEx)

    int GetColumnCount() override;
    pal::BOOL DeleteItem(int row) override;
    pal::BOOL DeleteAllItems() override;
    pal::BOOL DeleteColumn(int column) override;
    void DeleteAllColumns() override;
    int InsertColumnEx(int column, const char* text, int alignment, int max_chars, const char* mask,
                       int ratio, int width, int subitem) override;
    int InsertColumn(int column, const char* text, int alignment, int width, int subitem) override;
    int InsertColumn(int column, const pal::LVCOLUMN* col) override;
    int InsertItemEx(int row, const char* text, PimColor text_color, PimColor back_color, int image) override;
    int InsertItem(int row, const char* text, int image) override;
    int InsertItem(int row, const char* text) override;
    int InsertItem(const pal::LVITEM* item) override;
    void SetColumnAlignment(int column, int alignment) override;
    void SetColumnMaxCharCount(int column, int count) override;
    void SetColumnResizeRatio(int column, int ratio) override;
    void SetColumnMask(int column, const char* mask) override;
    void SetSortColumn(int column, int sortable, int numeric) override;
    void SetHeaderText(int column, const char* text) override;
    std::string GetHeaderText(int column) override;
    void SetHeaderTextColor(int column, PimColor color) override;
    PimColor GetHeaderTextColor(int column) override;
    void SetHeaderBackColor(int column, PimColor color) override;
    PimColor GetHeaderBackColor(int column) override;
    pal::BOOL SetItemText(int row, int column, const char* text) override;
    void SetItemTextColor(int row, int column, PimColor color) override;
    PimColor GetItemTextColor(int row, int column) override;
    void SetItemBackColor(int row, int column, PimColor color) override;
    PimColor GetItemBackColor(int row, int column) override;
    int SetItemAlternateColor(int on) override;
    void RedrawCell(int row, int column) override;
    void put_UseVertLine(int on) override;
    int get_UseVertLine() override { return m_bVertLine; }
    void put_UseHorzLine(int on) override;
    int get_UseHorzLine() override { return m_bHorzLine; }

    // Called by the script bindings.
    void SetRedraw(pal::BOOL on);
    int GetSelectedItem();
    void SetSelectedItem(int row);
    void ExportToExcel() { Export(0); }
    void Print() { Export(6); }
    void SaveToExcel() { Export(3); }
    void SaveToText() { Export(4); }
    void put_ShowColumnHeader(int on);
    int get_ShowColumnHeader() const { return m_bShowHeader; }

    // Sets a cell's bold switch (valid row and column).
    void SetItemBold(int row, int column, int bold);
    // The cell text as stored (after the mask); "" for an invalid cell.
    std::string GetCellText(int row, int column);
    // The column records (one per column, defaults for columns without a record).
    const std::vector<zelcontrol::ListColumnInfo>& Columns() const { return m_columns; }
    CHeaderCtrlEx& Header() { return m_header; }
    // The sort a header click on `column` makes (as the click does, with the left button).
    void SortByHeaderClick(int column);
    int GetLastSortColumn() const { return m_nSortColumn; }
    int GetAscending() const { return m_bAscending; }
    // Recalculates the column widths.
    void CalcColumnWidths();
    int GetNoHorzScroll() const { return m_bNoHScroll; }

    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override;
    void MeasureItem(pal::LPMEASUREITEMSTRUCT mis) override;
    void PreSubclassWindow() override;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnNcPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnNcCalcSize(pal::BOOL calc_valid_rects, pal::NCCALCSIZE_PARAMS* params) override;
    pal::BOOL OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) override;

private:
    friend class CSortClass;
    friend class CHeaderCtrlEx;
    bool ValidRow(int row) const { return row >= 0 && row < GetItemCount(); }
    // The row's cells (null without), grown to the column count when `grow`.
    Cells* RowCells(int row, bool grow);
    // The column's record, padded with defaults up to the column count.
    zelcontrol::ListColumnInfo* Column(int column);
    void AttachHeader();
    void FreeAllCells();
    std::string Masked(int column, const char* text);
    void Export(int mode);
    pal::HFONT ListFont() const { return m_hFont; }

    CHeaderCtrlEx m_header;
    int m_bHeaderAttached = 0;
    int m_nTextMargin = 5;
    PimColor m_crSelBack;
    PimColor m_crSelText;
    PimColor m_crBack;
    PimColor m_crText;
    int m_bVertLine = 1;
    int m_bHorzLine = 0;
    int m_bAlternate = 0;
    int m_nTotalRatio = 0;
    int m_bNoHScroll = 0;
    int m_bRelayout = 0;
    std::vector<zelcontrol::ListColumnInfo> m_columns;
    int m_nSortColumn = -1;
    int m_bAscending = 1;
    unsigned char m_bSorting = 0;
    unsigned char m_bLayout = 0;
    unsigned char m_bRedraw = 1;
    int m_bShowHeader = 1;
    pal::HFONT m_hFont;
    pal::HFONT m_hBoldFont;
};
