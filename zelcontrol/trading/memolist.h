#pragma once

// CCexMemoListCtrl: the owner-drawn report list of the memo manager window: per-cell texts,
// colours and a bold flag, columns stretched to the window width by weight, sorting through
// CMemoListSortClass, a tooltip text per cell, no column resizing, and the clicks, focus,
// mouse movement and context menu reported to the parent (message 1124 for kind 0, 1129 for
// kind 1).

#include <string>
#include <vector>

#include "memoheader.h"
#include "pal/controls/listctrl.h"
#include "pal/controls/tooltip.h"
#include "zelcontrol/list.h"

class CCexMemoListCtrl;

// Sorts the memo list by one column's texts with the list control compare of CSortClass.
class CMemoListSortClass {
public:
    CMemoListSortClass(CCexMemoListCtrl* list, int column);
    ~CMemoListSortClass();
    CMemoListSortClass(const CMemoListSortClass&) = delete;
    CMemoListSortClass& operator=(const CMemoListSortClass&) = delete;
    // type 1 numbers, 2 texts; ascending unless `ascending` is 0.
    void Sort(int ascending, int type);

private:
    CCexMemoListCtrl* m_list;
    std::vector<CSortClass::Entry> m_entries;
};

class CCexMemoListCtrl : public pal::CListCtrl {
public:
    static constexpr pal::UINT kMessage0 = 1124;
    static constexpr pal::UINT kMessage1 = 1129;
    static constexpr pal::UINT kViewInNotepad = 100;
    static constexpr pal::UINT kDeleteMemo = 101;

    struct Column {
        int sortable = 0;
        int numeric = 1;
        int drawFlags = 0;
        std::string unused;
        int widthChars = -1;
        int stretch = -1;
        std::string title;
        pal::COLORREF headerBackColor = 0xFFFFFF;
        pal::COLORREF headerTextColor = 0x493D3B;
    };
    struct Cell {
        int bold = 0;
        int reserved = -1;
        std::string text;
        std::string text2;
        pal::COLORREF textColor = 0;
        pal::COLORREF cellBackColor = 0xFFFFFF;
    };

    CCexMemoListCtrl();
    ~CCexMemoListCtrl() override;

    using pal::CListCtrl::Create;
    pal::BOOL Create(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id);
    int GetColumnCount() const;
    int InsertColumn(int index, const char* title);
    void SetColumnStretch(int column, int weight);
    void SetColumnSortable(int column);
    int InsertItem(int row, const char* text, const char* text2, const char* text3, pal::COLORREF textColor,
                   pal::COLORREF backColor, int bold);
    int InsertItem(int row, const char* text, const char* text2, const char* text3, pal::COLORREF textColor,
                   int bold);
    int InsertItem(int row, const char* text, const char* text2, pal::COLORREF textColor, int bold);
    pal::BOOL SetItemText(int row, int column, const char* text);
    pal::BOOL DeleteAllItems();
    std::string GetColumnTitle(int column) const;
    int GetSelectedRow() const;
    void SortByColumn(int column, int ascending);
    // The row's cells (null without), through a sort in progress too.
    const std::vector<Cell>* RowCells(int row) const;
    // The tooltip text of a cell.
    std::string TipText(int row, int column) const;
    // The tip of the cell under the mouse (a tool of the list with the id (row << 10) + column
    // + 1 and the cell's rectangle); the id of the tool it holds, 0 for none.
    pal::CToolTipCtrl& Tips() { return m_tips; }
    pal::UINT_PTR TipTool() const { return m_tipTool; }
    // Stretches the columns over the client width.
    void FitColumns();
    // Shows the context menu of a row at a screen point (list kind 0 only) and reports the command.
    void ContextMenu(int row, pal::POINT screen);

    void DrawItem(pal::LPDRAWITEMSTRUCT dis) override;
    void MeasureItem(pal::LPMEASUREITEMSTRUCT mis) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnNcPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;
    pal::BOOL OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) override;

    const std::vector<Column>& Columns() const { return columns; }
    CCexHeaderCtrl& Header() { return headerCtrl; }

    CCexHeaderCtrl headerCtrl;
    int textPadding = 5;
    pal::COLORREF selectionColor = 0xE7E6E3;
    pal::COLORREF backColor = 0xFFFFFF;
    int verticalLines = 1;
    int horizontalLines = 0;
    int totalStretch = 0;
    int noHorizontalScroll = 0;
    std::vector<Column> columns;
    int sortColumn = -1;
    int sortAscending = 1;
    bool fitEnabled = false;
    int refitOnDraw = 0;
    bool drawEnabled = false;
    pal::CFont* normalFont = nullptr;
    pal::CFont* boldFont = nullptr;
    std::string tipText;
    int listKind = 0;

private:
    friend class CMemoListSortClass;
    void Report(pal::WPARAM event);
    void FreeRows();
    int AverageCharWidth();
    std::vector<Cell>* Cells(int row) const;
    void TrackTip(pal::POINT client);
    bool sorting_ = false;
    // The cell tip: one tool at a time, the cell under the mouse.
    pal::CToolTipCtrl m_tips;
    pal::UINT_PTR m_tipTool = 0;
};
