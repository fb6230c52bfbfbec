#pragma once

// The editable list and the multi-column combo of the dialogs.
//
// CEditListCtrl: a report list whose chosen columns are edited in place: a click on a cell of
// such a column opens a CEditCell over it; when the edit ends the text is written into the cell
// and the parent hears message 6025 (lParam: item in the low word, subitem in the high word).
//
// CJComboBox: an owner-drawn drop-down list whose rows show up to five text columns side by
// side in framed cells, with a title tip (CTitleTip) that shows the whole text of the
// highlighted row's last column while the list is open.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pal/controls/combobox.h"
#include "pal/controls/edit.h"
#include "pal/controls/listctrl.h"

namespace zelcommondlg {

// Sent to the list's parent after an in-place edit ended (also after Esc).
inline constexpr pal::UINT kMsgCellEdited = 6025;
// Posted by a cell editor to its list when its window goes; lParam: the editor's window.
inline constexpr pal::UINT kMsgCellEditorGone = 6026;
inline constexpr pal::UINT kCellEditorId = 1033;

// One in-place editor. Enter writes the cell and gives the focus back to the list (the focus
// loss writes it a second time); Esc gives the focus back without writing; losing the focus
// writes the cell and closes the editor. Unless any character is allowed, only digits and the
// backspace are taken.
class CEditCell : public pal::CEdit {
public:
    CEditCell(int item, int subitem, std::string initial_text, pal::HWND notify, pal::BOOL any_character);
    ~CEditCell() override;

    // Tells the list's parent (WM_NOTIFY, LVN_ENDLABELEDITA) the text, or null after Esc.
    void SetListItemText();

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnKillFocus(pal::CWnd* new_focus) override;
    void OnNcDestroy() override;
    void OnChar(pal::UINT ch, pal::UINT repeat, pal::UINT flags) override;

private:
    void WidenToText();

    int m_nItem;
    int m_nSubItem;
    std::string m_strInitText;
    pal::BOOL m_bEscape = pal::FALSE;
    pal::HWND m_hNotify = 0;
    pal::BOOL m_bAnyChar;
};

}  // namespace zelcommondlg

class CEditListCtrl : public pal::CListCtrl {
public:
    CEditListCtrl();
    ~CEditListCtrl() override;

    // Makes the column editable with a text limit (0: none); a column the header lacks is
    // refused and a column already editable keeps its limit.
    void SetEditableColumn(int column, int max_length);
    // Opens the editor on a cell; its window, or 0 when the cell cannot be edited.
    pal::HWND EditSubLabel(int item, int column);
    // The row under a point and in *column the column (0 when none); -1 when no row.
    int HitTestEx(pal::POINT point, int* column) const;
    pal::HWND GetEditWnd() const { return m_hEditWnd; }

    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnHScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) override;
    void OnVScroll(pal::UINT code, pal::UINT pos, pal::CWnd* bar) override;
    pal::BOOL OnMouseWheel(pal::UINT flags, short delta, pal::CPoint screen_point) override;

private:
    void CloseEditor();

    std::map<int, int> m_mapEditColumns;
    pal::HWND m_hEditWnd = 0;
    std::unique_ptr<zelcommondlg::CEditCell> m_editor;  // the editor of m_hEditWnd (or the last one)
};

// The tip below a combo row that shows a text too long for its cell.
class CTitleTip : public pal::CWnd {
public:
    CTitleTip();
    ~CTitleTip() override;
    using pal::CWnd::Create;
    virtual pal::BOOL Create(pal::CWnd* parent);
    void Show(const std::string& text, int offset, pal::RECT cell);
    const std::string& ShownText() const { return m_strText; }

    pal::BOOL m_bEnabled = pal::TRUE;

protected:
    void OnPaint() override;

private:
    pal::CWnd* m_pParentWnd = nullptr;
    std::string m_strText;
};

class CJComboBox : public pal::CComboBox {
public:
    static constexpr int kMaxColumns = 5;
    static constexpr pal::UINT kFramedLook = 0xF000;

    CJComboBox();
    ~CJComboBox() override;

    // Adds the text of one column of a row; the rows are filled column by column, column 0
    // first. The combo index of the text for the key column, else the row when it is a combo
    // row, else -1.
    int AddColumnString(int row, const std::string& text, int column);
    // The text of a row's column and its length; an empty text and -1 for a row or column the
    // combo does not have. No exception for a missing row: no caller catches one, and out of a
    // paint or message handler it would end the program.
    int GetItemColumnText(int column, int row, std::string& text) const;
    // Replaces a row's text in column 1 and returns it; a row the combo lacks: "" and no change
    // (no exception, as above).
    std::string SetItemColumnText(int row, const std::string& text);
    // Empties the rows and texts as well as the combo.
    void ResetColumns();

    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;
    void PreSubclassWindow() override;
    const CTitleTip& TitleTip() const { return m_titleTip; }

    pal::UINT m_nAlign = 0;
    std::array<int, kMaxColumns> m_widths{};
    pal::UINT m_nLook = 0;
    int m_nCurSel = -1;
    int m_nColumns = 1;
    int m_nKeyColumn = 0;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;

private:
    struct CJStruct {
        int row = 0;
        std::array<std::string, kMaxColumns> texts;
    };
    void DrawItem(pal::LPDRAWITEMSTRUCT dis);
    void DrawCells(pal::CDC& dc, const pal::DRAWITEMSTRUCT& dis, bool selected);

    CTitleTip m_titleTip;
    std::array<std::vector<std::string>, kMaxColumns> m_columnTexts;
    std::vector<std::unique_ptr<CJStruct>> m_rows;
    CJStruct* m_pCurRow = nullptr;
};
