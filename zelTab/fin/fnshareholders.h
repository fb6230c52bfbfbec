#pragma once

// The Fin. Shareholders tab (cell 3063): the major shareholders of a symbol (rank, name, shares,
// percentage and market value in millions) from "jxiis.stk.share.holder", in CFnGrid. Names come
// in UTF-8 and are shown and exported as Thai text (CP874). A standalone cell shows the symbol
// header in the toolbar row.

#include <memory>
#include <string>
#include <vector>

#include "../src/cell.h"
#include "finrecords.h"
#include "pal/gdi.h"
#include "symbolinfo.h"
#include "ugrid/ugctrl.h"

namespace zelcontrol {
class IZelCodeEditor;
class IButtonEx;
class ILabelEx;
}  // namespace zelcontrol

// The heading arrow of CFnGrid: type extension 16 points down (direction 1), 32 up (direction 0).
class CFnSortArrowType : public CUGSortArrowType {
public:
    static constexpr long kDown = 16;
    static constexpr long kUp = 32;
    void OnDraw(pal::CDC* dc, pal::RECT* rect, int col, long row, CUGCell* cell, int selected,
                int current) override;
};

// The shareholder list: one top heading row, columns sharing the width by their ratios, a
// selected row and a sort arrow on the heading last clicked (the rows keep their order).
class CFnGrid : public CUGCtrl {
public:
    explicit CFnGrid(pal::CWnd* owner);
    ~CFnGrid() override;

    // Headings and relative widths of the columns.
    void SetColumns(const std::vector<std::string>& headings, const std::vector<int>& ratios);
    // The column widths from the ratios and the width left by the vertical scroll bar.
    void ApplyColumnWidths();
    // Borders and alignments of a new row: centred rank, left-aligned name, the rest right.
    void PrepareRow(long row);
    // Notice 7: the line pen from colour role 6, heading and cell colours again.
    void ApplyGridColors();
    // The Thai font of the name cells, made from the grid's default font with THAI_CHARSET.
    pal::CFont* ResetThaiFont();
    void ClearRows();

    pal::CPen* GetLinePen() { return &m_linePen; }
    pal::CFont* GetThaiFont() { return &m_thaiFont; }
    int GetSelectedRow() const { return m_nSelected; }
    int GetSortColumn() const { return m_nSortCol; }
    int GetSortDirection() const { return m_nSortDir; }
    int GetSortArrowIndex() const { return m_nSortArrow; }

    void OnSetup() override;
    void OnGetCell(int col, long row, CUGCell* cell) override;
    void OnLClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point, int processed) override;
    void OnTH_LClicked(int col, long row, int updn, pal::RECT* rect, pal::POINT* point,
                       int processed) override;
    void OnRClicked(int, long, int, pal::RECT*, pal::POINT*, int) override {}
    void OnDClicked(int, long, pal::RECT*, pal::POINT*, int) override {}
    int OnCanSizeCol(int) override { return m_bSizeCols; }
    int OnCanSizeRow(long) override { return m_bSizeRows; }
    int OnCanSizeTopHdg() override { return m_bSizeTopHdg; }
    int OnCanSizeSideHdg() override { return m_bSizeSideHdg; }
    int OnHint(int col, long row, int section, std::string* string) override;
    void OnDrawFocusRect(pal::CDC*, pal::RECT*) override {}

protected:
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::BOOL OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) override;

private:
    pal::CWnd* m_pOwner = nullptr;
    std::vector<int> m_ratios;
    pal::CPen m_linePen;
    CFnSortArrowType m_sortArrow;
    int m_nSortArrow = -1;
    int m_nSortCol = -1;
    int m_nSortDir = 0;
    int m_bSizeCols = 0, m_bSizeRows = 0, m_bSizeTopHdg = 0, m_bSizeSideHdg = 0;
    int m_bClickedOnce = 0;
    int m_nSelected = -1;
    int m_nPrevSelected = -1;
    pal::CFont m_thaiFont;
};

class CFnShareholdersWnd : public ICellCommon {
public:
    static constexpr pal::UINT kGridId = 2022;
    static constexpr pal::UINT kUnitLabelId = 2010;
    static constexpr pal::UINT kTitleLabelId = 2009;
    static constexpr int kRequestSize = holder::kRequestSize;
    static constexpr int kReplySize = holder::kReplySize;
    static constexpr int kEntries = holder::kEntries;
    static constexpr int kEntrySize = holder::kEntrySize;

    CFnShareholdersWnd();
    ~CFnShareholdersWnd() override;

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void ApplyFonts() override;
    void OnCellNotify(void* data, int code) override;
    void ApplyParams(const char*) override {}
    void OnCellCommand(int) override {}
    void SaveSettings(const char*) override {}
    void LoadSettings(const char*) override {}

    // The name of an entry: its three UTF-8 parts trimmed, joined as "%s%s %s" and trimmed, in
    // CP874 ('?' for what CP874 lacks).
    static std::string EntryName(const char* entry);
    // The market value in millions of `shares` at `last` ("%.2f" with separators).
    static std::string MarketValueText(std::int64_t shares, float last);
    static std::string PercentText(float percent);

    zelcontrol::IZelCodeEditor* GetCodeEditor() const { return m_pCodeEditor; }
    CFnGrid* GetGrid() const { return m_pGrid.get(); }
    CSymbolInfoWnd* GetSymbolHeader() const { return m_pHeader.get(); }
    zelcontrol::ILabelEx* GetTitleLabel() const { return m_pTitle; }
    zelcontrol::ILabelEx* GetUnitLabel() const { return m_pUnit; }
    zelcontrol::IButtonEx* GetRefreshButton() const { return m_pRefresh; }
    zelcontrol::IButtonEx* GetExcelButton() const { return m_pExcel; }
    int GetRequestId() const { return m_nRequest; }
    bool IsStandalone() const { return m_bStandalone; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Inquire();
    void OnReply(pal::WPARAM id, pal::LPARAM map_id);
    void Export();
    void OnCodeEntered();

    std::unique_ptr<CSymbolInfoWnd> m_pHeader;
    zelcontrol::IZelCodeEditor* m_pCodeEditor = nullptr;
    std::unique_ptr<CFnGrid> m_pGrid;
    zelcontrol::IButtonEx* m_pRefresh = nullptr;
    zelcontrol::ILabelEx* m_pUnit = nullptr;
    zelcontrol::IButtonEx* m_pExcel = nullptr;
    zelcontrol::ILabelEx* m_pTitle = nullptr;
    int m_nRequest = 0;
    bool m_bStandalone = false;
};
