#pragma once

// zeltab::CEditCell: the in-cell number editor of the order views. A small window holding the
// control library's price editor that a view lays over a grid cell to change an order's price
// or volume; it turns the editor's key and focus events into notices to the view, tagged with
// the edited cell.
//
// How a view uses it:
//   auto cell = std::make_unique<zeltab::CEditCell>();
//   cell->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
//                WS_TABSTOP, {}, grid.GetGridWnd(), 20037);
//   cell->SetNotifyWindow(view.GetSafeHwnd());
//   to edit: SetCell(col, row); grid.SetCellWindow(col, row, cell.get()); SetMinimumText /
//   SetMaximumText; SetText(current text); ShowWindow; SetFocus. To read: GetText().
// Notices: WM_ACCGRID_NOTIFY (WM_USER+101), wParam a code, lParam MAKELONG(column, row):
//   100 / 101 Enter / the entry is full; 2004 after them when the view answered 0;
//   121 focus lost (not while the cell itself sends 2004, 2005 or 2006); 2005 Tab; 2006 Shift+Tab.

#include <string>

#include "pal/wnd.h"

namespace zelcontrol {
class IPriceEditor;
}

namespace zeltab {

inline constexpr int kEditCellEnter = 100;
inline constexpr int kEditCellFull = 101;
inline constexpr int kEditCellFocusLost = 121;
inline constexpr int kEditCellCommit = 2004;
inline constexpr int kEditCellTab = 2005;
inline constexpr int kEditCellBackTab = 2006;
// The editor window's id inside the cell.
inline constexpr int kEditCellEditorId = 2300;

class CEditCell : public pal::CWnd {
public:
    CEditCell();
    ~CEditCell() override;
    CEditCell(const CEditCell&) = delete;
    CEditCell& operator=(const CEditCell&) = delete;

    void SetCell(int col, long row) {
        m_nCol = col;
        m_nRow = row;
    }
    int GetCol() const { return m_nCol; }
    long GetRow() const { return m_nRow; }
    void SetNotifyWindow(pal::HWND wnd) { m_hNotify = wnd; }
    pal::HWND GetNotifyWindow() const { return m_hNotify; }
    zelcontrol::IPriceEditor* GetEditor() const { return m_pEditor; }

    void SetText(const std::string& text);
    std::string GetText() const;
    void SetMaximumText(const char* text);
    void SetMinimumText(const char* text);
    // SendMessage to the notify window; 1 without one.
    int Notify(int code, pal::LPARAM lParam);

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnSetFocus(pal::CWnd* old_focus) override;
    void OnPaint() override;
    void OnDestroy() override;
    pal::LRESULT OnCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);

private:
    zelcontrol::IPriceEditor* m_pEditor = nullptr;
    int m_nCol = -1;
    long m_nRow = -1;
    pal::HWND m_hNotify = 0;
    int m_bNotifyEnabled = 1;
};

}  // namespace zeltab
