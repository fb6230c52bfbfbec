#pragma once

// The draw list: a list window whose header and rows its owner paints. The list keeps the rows
// (a key, a value word and one word per column), the column widths, the selection and the
// scrolling; for every row in view it asks its owner (WM_USER+73) to paint it, and tells the
// owner of clicks on rows and on the header (WM_USER+74 to +77, +80).

#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "pal/wnd.h"
#include "qb/export.h"

namespace zelcontrol::dlist {

inline constexpr pal::UINT WM_DLIST_DRAWITEM = 0x0400 + 73;
inline constexpr pal::UINT WM_DLIST_LBUTTONUP = 0x0400 + 74;
inline constexpr pal::UINT WM_DLIST_RBUTTONUP = 0x0400 + 75;
inline constexpr pal::UINT WM_DLIST_LBUTTONDBLCLK = 0x0400 + 76;
inline constexpr pal::UINT WM_DLIST_HEADER_LBUTTONUP = 0x0400 + 77;
inline constexpr pal::UINT WM_DLIST_HEADER_RBUTTONUP = 0x0400 + 80;
inline constexpr int kHitHeader = 999999;
inline constexpr pal::UINT_PTR kAutoScrollTimer = 1021;

class QB_EXPORT CHeader {
public:
    virtual ~CHeader() = default;
    float m_fSize = 0;
    std::uint32_t m_dwFlags = 0;  // bit 0: hidden
    int m_nPixels = 0;
    int m_bProportional = 0;
};

class QB_EXPORT CDListUnit {
public:
    CDListUnit() = default;
    CDListUnit(std::uint32_t key, std::uint32_t value, std::vector<std::uint32_t> cells = {})
        : m_dwKey(key), m_dwValue(value), m_cells(std::move(cells)) {}
    virtual ~CDListUnit() = default;
    CDListUnit(const CDListUnit&) = default;
    CDListUnit& operator=(const CDListUnit&) = default;

    // Column -1 is the row's value; other columns their cell, 0 (and no write) beyond them.
    std::uint32_t Get(int column) const;
    void Set(int column, std::uint32_t value);

    std::uint32_t m_dwKey = 0;
    std::uint32_t m_dwValue = 0;
    std::vector<std::uint32_t> m_cells;
};

// The paint request (WM_USER+73, lParam).
struct DrawListItemInfo {
    pal::CDC* pDC = nullptr;
    pal::RECT* pRect = nullptr;
    std::uint32_t dwKey = 0;      // rows only
    std::uint16_t wPosition = 0;  // rows only: index - top
    int nKind = 0;                // 0 header, 1 row
    int nState = 1;               // rows only: 0 selected, 1 otherwise
};

// The owner-side base of a draw list's owner (no behaviour of its own).
class QB_EXPORT CDrawListBase {
public:
    virtual ~CDrawListBase() = default;
};

class IDrawList : public pal::CWnd {
public:
    virtual void AddColumn(std::uint32_t flags, float size, int proportional) = 0;
    virtual void RecalcColumnWidths(pal::BOOL redraw) = 0;
    virtual int GetColumnCount() = 0;
    virtual void SetBackColor(pal::COLORREF color) = 0;
    virtual void SetHeaderHeight(std::uint16_t height) = 0;
    virtual void SetRowHeight(std::uint16_t height) = 0;
    virtual pal::RECT* GetColumnRect(pal::RECT* out, int column, pal::RECT row) = 0;
    virtual void ResetContent() = 0;
    virtual void Refresh() = 0;
    virtual pal::BOOL AddItem(pal::BOOL to_end, CDListUnit unit, pal::BOOL redraw) = 0;
    virtual pal::BOOL InsertItemAt(CDListUnit unit, int position, int unused) = 0;
    virtual int NoOp(int a, int b) = 0;
    virtual void SelectRow(int row, int mode) = 0;
    virtual int GetSelectedIndex() = 0;
    virtual void SetTopIndex(int row) = 0;
    virtual void SetShowScrollBar(int show) = 0;
    virtual int HitTestRows(int x, int y) = 0;
    virtual pal::RECT* GetRectFromPoint(pal::RECT* out, int x, int y) = 0;
    virtual pal::BOOL HasItemFlag(std::uint32_t key, int column, std::uint32_t mask) = 0;
    virtual pal::BOOL HasItemSecondFlag(std::uint32_t key, int column) = 0;
    virtual std::uint32_t GetItemValue(std::uint32_t key, int column) = 0;
    virtual void SetItemValue(std::uint32_t key, int column, std::uint32_t value) = 0;
    virtual void ModifyItemValue(std::uint32_t key, int column, std::uint32_t set, std::uint32_t clear) = 0;
    virtual void RedrawRow(int row) = 0;
    virtual int HitTestColumn(pal::RECT row, pal::POINT point) = 0;
    virtual void SetColumnFlags(int column, std::uint32_t flags) = 0;
    virtual pal::BOOL HasColumnFlag(int column, std::uint32_t mask) = 0;
    virtual void RemoveAllColumns(pal::BOOL reset) = 0;
    virtual int GetVisibleRowCount() = 0;
    virtual int GetTopIndex() = 0;
    virtual void SetMaxRows(int count) = 0;
    virtual void SetOwner(pal::CWnd* owner) = 0;
};

}  // namespace zelcontrol::dlist

class QB_EXPORT CDrawListWnd : public zelcontrol::dlist::IDrawList {
public:
    using CDListUnit = zelcontrol::dlist::CDListUnit;
    CDrawListWnd();
    ~CDrawListWnd() override;

    void AddColumn(std::uint32_t flags, float size, int proportional) override;
    void RecalcColumnWidths(pal::BOOL redraw) override;
    int GetColumnCount() override { return static_cast<int>(m_columns.size()); }
    void SetBackColor(pal::COLORREF color) override { m_crBack = color; }
    void SetHeaderHeight(std::uint16_t height) override { m_wHeaderHeight = height; }
    void SetRowHeight(std::uint16_t height) override;
    pal::RECT* GetColumnRect(pal::RECT* out, int column, pal::RECT row) override;
    void ResetContent() override;
    void Refresh() override;
    pal::BOOL AddItem(pal::BOOL to_end, CDListUnit unit, pal::BOOL redraw) override;
    pal::BOOL InsertItemAt(CDListUnit unit, int position, int unused) override;
    int NoOp(int, int) override { return 1; }
    void SelectRow(int row, int mode) override;
    int GetSelectedIndex() override { return m_nSelected; }
    void SetTopIndex(int row) override;
    void SetShowScrollBar(int show) override;
    int HitTestRows(int x, int y) override;
    pal::RECT* GetRectFromPoint(pal::RECT* out, int x, int y) override;
    pal::BOOL HasItemFlag(std::uint32_t key, int column, std::uint32_t mask) override;
    pal::BOOL HasItemSecondFlag(std::uint32_t key, int column) override;
    std::uint32_t GetItemValue(std::uint32_t key, int column) override;
    void SetItemValue(std::uint32_t key, int column, std::uint32_t value) override;
    void ModifyItemValue(std::uint32_t key, int column, std::uint32_t set, std::uint32_t clear) override;
    void RedrawRow(int row) override;
    int HitTestColumn(pal::RECT row, pal::POINT point) override;
    void SetColumnFlags(int column, std::uint32_t flags) override;
    pal::BOOL HasColumnFlag(int column, std::uint32_t mask) override;
    void RemoveAllColumns(pal::BOOL reset) override;
    int GetVisibleRowCount() override { return m_nVisibleRows; }
    int GetTopIndex() override { return m_nTop; }
    // A cap below one row counts as one: the row just added always stays.
    void SetMaxRows(int count) override { m_nMaxRows = std::max(count, 1); }
    // The window that paints the rows and hears of the clicks (the parent until set); once it is
    // gone nothing is asked or told and nothing of it is read.
    void SetOwner(pal::CWnd* owner) override { m_pOwner = owner; }
    pal::CWnd* OwnerWindow() const { return m_pOwner; }

    // For tests and the owner's own checks.
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const CDListUnit& RowAt(int index) const { return m_rows[static_cast<std::size_t>(index)]; }
    const zelcontrol::dlist::CHeader& ColumnAt(int index) const {
        return m_columns[static_cast<std::size_t>(index)];
    }
    bool IsScrollBarShown() const { return m_bScrollBarShown != 0; }
    int GetAutoScrollStep() const { return m_nAutoStep; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    pal::BOOL OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) override;
    void OnKeyDown(pal::UINT ch, pal::UINT repeat, pal::UINT flags) override;
    void OnTimer(pal::UINT_PTR id) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonDblClk(pal::UINT flags, pal::CPoint point) override;
    void OnRButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Trim(bool* dropped);
    void RebuildUnits();
    void UpdateScrollBar(pal::BOOL redraw);
    void ScrollToTop(pal::BOOL redraw);
    void ScrollRows(int rows);
    void SetBarPos(int pos);
    void OnScrollRequest(int request, int track);
    pal::RECT RowArea() const;
    pal::RECT RowBand(int row) const;
    pal::LRESULT Notify(pal::UINT message, int row, pal::CPoint point);

    QPointer<pal::CWnd> m_pOwner;
    std::vector<zelcontrol::dlist::CHeader> m_columns;
    std::vector<CDListUnit> m_rows;
    std::map<std::uint32_t, CDListUnit> m_units;
    std::uint16_t m_wHeaderHeight = 20;
    std::uint16_t m_wRowHeight = 20;
    int m_nMaxRows = 9999;
    int m_bInsertToEnd = 1;
    int m_bShowScrollBar = 1;
    int m_bScrollBarShown = 0;
    int m_bSnapToTop = 0;
    int m_bDragging = 0;
    int m_nTop = 0;
    int m_nVisibleRows = 1;
    int m_nSelected = -1;
    int m_nAutoStep = 0;
    pal::COLORREF m_crBack = 0xFFFFFF;
    // The vertical scroll bar's information.
    int m_nScrollMin = 0;
    int m_nScrollMax = 0;
    int m_nScrollPage = 0;
    int m_nScrollPos = 0;
};

// A new draw list (no window yet); the caller deletes it.
QB_EXPORT_C zelcontrol::dlist::IDrawList* zelcontrol_IDrawList();
