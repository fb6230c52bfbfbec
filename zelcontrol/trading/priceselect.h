#pragma once

// The price selection window: a small titled popup with the day's upper limit on a button at
// the top, every valid price between the limits in a list (descending, by the band ticks), and
// the lower limit on a button at the bottom. A click on a button or a row picks that price; Esc,
// deactivation and the application losing activation close it without one. Its caller runs the
// popup loop while it is running (the price editor, or zelInvokeSelectPriceDlg).

#include <memory>
#include <string>
#include <vector>

#include "pal/gdi.h"
#include "pal/wnd.h"
#include "qb/export.h"
#include "zeldrawing/titlewnd.h"

class CButtonEx;
class CComboEx;
class CLabelEx;

// The list of prices: owner-drawn rows of one price each, the row under the mouse selected at
// once; a button-up over a row sends WM_USER+2001 code 144 with the row to the parent, a key
// code 145 with the key code.
class QB_EXPORT CPriceSelectListCtrl : public pal::CWnd {
public:
    CPriceSelectListCtrl();
    ~CPriceSelectListCtrl() override;

    using pal::CWnd::Create;
    pal::BOOL Create(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id);
    void SetRows(std::vector<std::string> rows);
    const std::vector<std::string>& Rows() const { return m_rows; }
    void SetBasePrice(double price) { m_dBasePrice = price; }
    void SetRowHeight(int height) { m_nRowHeight = height; }
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    // Gives the row the selected and focused state (-1: none).
    void SelectRow(int row);
    int GetSelectedRow() const { return m_nSelected; }
    // Scrolls so that the row is fully visible.
    void EnsureVisible(int row);
    int GetTopIndex() const { return m_nTop; }
    int VisibleRows() const;
    // Empties the list.
    void DeleteAllItems();

protected:
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnNcPaint() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnKeyDown(pal::UINT ch, pal::UINT repeat, pal::UINT flags) override;
    void OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) override;
    pal::BOOL OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    int RowAt(pal::CPoint point) const;
    void SetTop(int top);
    void UpdateScrollBar();

    std::vector<std::string> m_rows;
    double m_dBasePrice = 0.0;
    pal::HFONT m_hFont = nullptr;
    int m_nRowHeight = 25;
    int m_nSelected = -1;
    int m_nTop = 0;
};

class QB_EXPORT CPriceSelectWnd : public CTitleFrameWnd {
public:
    CPriceSelectWnd();
    ~CPriceSelectWnd() override;

    // The target as the price editor knows it (kind flags and code table found already). An
    // ELW with both limits 0 takes its limits from the platform.
    void SetTargetData(const std::string& code, double current, double upper, double lower, double last,
                       int kind2, int kind910, int code_table);
    // The target of the export: finds the code table and kinds itself; 0 for an unknown code.
    int SetBasicData(const std::string& code, double current, double upper, double lower, double last);
    void SetPreselectPrice(double price) { m_dPreselect = price; }
    // Creates the hidden popup owned by `owner` (style: the price editor's editor style, 0 keeps
    // the current one).
    pal::BOOL CreatePopup(pal::CWnd* owner, pal::BOOL reload_font, int style);
    // Places the window below (x, y) in screen coordinates, or above the anchor when it does not
    // fit, shows it and builds the rows.
    void ShowAt(int x, int y, int anchor_height);

    int m_bRunning = 0;
    int m_bChosen = 0;
    int m_bPlacedAbove = 0;
    std::string m_strChosenPrice;

    double Upper() const { return m_dUpper; }
    double Lower() const { return m_dLower; }
    int CodeTable() const { return m_nCodeTable; }
    int TickSpread() const { return m_nTickSpread; }
    CPriceSelectListCtrl& List() { return m_list; }
    CButtonEx* UpperButton() { return m_upper.get(); }
    CButtonEx* LowerButton() { return m_lower.get(); }
    CComboEx* TickSpreadBox() { return m_tickBox.get(); }
    CLabelEx* TickSpreadLabel() { return m_tickLabel.get(); }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;
    void OnActivate(pal::UINT state, pal::CWnd* other, pal::BOOL minimized) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void BuildRows();
    void Pick(const std::string& price);
    void Close();
    void AskElwLimits();

    std::unique_ptr<CButtonEx> m_upper;
    std::unique_ptr<CButtonEx> m_lower;
    std::unique_ptr<CComboEx> m_tickBox;
    std::unique_ptr<CLabelEx> m_tickLabel;
    CPriceSelectListCtrl m_list;
    pal::HFONT m_hFont = nullptr;
    pal::HICON m_hSmallIcon = nullptr;  // ours; the window keeps its own copy of the picture
    int m_nRowHeight = 25;
    int m_nListWidth = 0;
    int m_nStyle = 1;
    std::string m_strCode;
    int m_nCodeTable = 80000130;
    int m_bKind2 = 0;
    int m_bKind910 = 0;
    double m_dCurrent = 0, m_dUpper = 0, m_dLower = 0, m_dLast = 0;
    double m_dPreselect = 0;
    int m_nTickSpread = 1;
};

// Opens the selection window for a code at (x, y) in `parent`'s client coordinates and runs it
// until a price is picked (copied into *result, answer 1) or it is dismissed (0). A code that is
// neither a stock nor an ELW shows nothing and answers 0.
QB_EXPORT_C pal::BOOL zelInvokeSelectPriceDlg(const char* code, double current, double upper, double lower,
                                              double last, int x, int y, pal::HWND parent,
                                              std::string* result);
