#pragma once

// The multi-column combo box (type 507): a combo box whose rows carry several text columns, one
// of which (the display column) is the text the closed control shows. Rows come from AddItem and
// SetItemText, from an items text ("A|first;B|second;") or from a code table; the control sorts
// them, checks typed text against them and tells its parent of focus, keys, selection and its
// edit part's events. Its edit part is a masked edit (editex.h), its list a CComboListBoxEx.

#include <QPointer>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pal/controls/combobox.h"
#include "pal/gdi.h"
#include "zelcontrol/combobox.h"
#include "zelcontrol/editex.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

class CComboEx;

// One row: its user data word and one text per column.
struct CComboListRowData {
    pal::DWORD_PTR dwUserData = 0;
    std::vector<std::string> texts;
};

// The dropped list of a CComboEx: a one-pixel border, at most the combo's row count high, and
// the arrow and page keys while the list is open.
class QB_EXPORT CComboListBoxEx : public pal::CListBox {
public:
    explicit CComboListBoxEx(CComboEx* combo) : m_pCombo(combo) {}
    ~CComboListBoxEx() override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    CComboEx* m_pCombo;
};

// CCBT_ kinds and IComboBoxEx: zelcontrol/combobox.h.

class QB_EXPORT CComboEx : public pal::CComboBox,
                           public zelcontrol::IZelUnknownImpl<CComboEx>,
                           public zelcontrol::IComboBoxEx {
public:
    CComboEx();
    ~CComboEx() override;
    void* MainInterface() { return static_cast<zelcontrol::IComboBoxEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CComboEx)
    using pal::CComboBox::Create;

    // --- IComboBoxEx ---
    pal::BOOL GetDroppedState() override { return pal::CComboBox::GetDroppedState(); }
    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    void SetLimitText(int limit) override;
    int GetLimitText() override;
    void SetDataVerifyFlag(int flag) override { m_nDataVerify = flag; }
    int GetDataVerifyFlag() override { return m_nDataVerify; }
    int GetDroppedListRowsCount() override { return m_nDroppedRows; }
    void SetDroppedListRowsCount(int rows) override { m_nDroppedRows = rows; }
    pal::BOOL SetColumnCount(int count) override;
    int GetColumnCount() override { return m_nColumns; }
    void SetColumnAlignFlags(int column, int align) override;
    void SetColumnChars(int column, int width) override;
    void SetColumnHidden(int column, int hidden) override;
    void SetItemText(int row, int column, const char* text) override;
    void GetItemTextAlias(int row, int column, std::string& out) override { GetItemText(row, column, out); }
    void ResetContent() override;
    int AddItem(const char* text) override { return AddOrInsert(-1, text, false); }
    int InsertItem(int index, const char* text) override { return AddOrInsert(index, text, true); }
    int SelectItem(int start, int column, const char* text) override;
    int SelectString(int start, const char* text) override {
        return SelectItem(start, m_nDisplayColumn, text);
    }
    int FindItemAfter(int start, int column, const char* text, pal::BOOL flag) override;
    int FindStringAfter(int start, const char* text, pal::BOOL flag) override {
        return FindItemAfter(start, m_nDisplayColumn, text, flag);
    }
    int FindItem(int start, int column, const char* text, pal::BOOL flag) override;
    int FindStringExact(int start, const char* text, pal::BOOL flag) override {
        return FindItem(start, m_nDisplayColumn, text, flag);
    }
    void GetItemText(int row, int column, std::string& out) override;
    void GetLBText(int row, std::string& out) override { GetItemText(row, m_nDisplayColumn, out); }
    int GetItemTextLength(int row, int column) override;
    int GetLBTextLen(int row) override { return GetItemTextLength(row, m_nDisplayColumn); }
    void SetItemsText(const char* text) override;
    std::string GetItemsText() override { return m_strItemsText; }
    void SetText(const char* text) override;
    std::string GetEditText() override;
    std::string GetText() override { return IsWindow() ? pal::CWnd::GetWindowText() : std::string(); }
    void SetEditMaskedText(const char* mask) override;
    std::string GetEditMaskString() override;
    void SetAutoFitWidth(int on) override;
    void SetCodeTableKey(const char* key) override;
    std::string GetCodeTableKey() override { return m_strCodeTableKey; }
    void SetDisplayColumn(int column) override;
    int GetDisplayColumn() override { return m_nDisplayColumn; }
    void SetTextIncludePrompt(pal::BOOL on) override;
    pal::BOOL GetTextIncludePrompt() override;
    int GetShownIndex() override;
    void SetTableFieldIndex(int index) override;
    int GetTableFieldIndex() override { return m_nTableField; }
    void SetEditLeastText(int least) override;
    int GetEditLeastText() override;
    void SetCueText(const char* text) override;
    void SortItems(int column, int mode) override;
    void SetImeMode(int mode) override;
    int GetImeMode() override;
    void SetFixedColors(int fixed) override;
    void SetColorSet(int set) override;
    void SetFitToMask(int on) override { m_nFitToMask = on; }
    // Kept as a guarded pointer: a notify window that goes before the combo box leaves the events
    // to the parent, and nothing of it is read afterwards.
    void SetNotifyWindow(pal::CWnd* wnd) override {
        if (wnd != nullptr) m_pNotifyWnd = wnd;
    }

    // --- direct members ---
    void RefreshInnerFrame();
    void SetTextRequired(int on);
    int GetTextRequired();
    void SetHashDigitMask() { m_edit.SetDigitMaskChar('#'); }
    void SetEditSel(int start, int end);
    void GetEditSel(int& start, int& end);
    void SetDataVerifyFlagClearText(int on) { m_nClearText = on; }
    int GetDataVerifyFlagClearText() const { return m_nClearText; }
    void ShowDropDown(pal::BOOL show);
    void SetTraceSelection(int on) { m_nTraceSelection = on; }

    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    virtual pal::LRESULT SendCtrlEvent2(pal::WPARAM wParam, pal::LPARAM lParam);

    // --- presentation ---
    pal::LRESULT UpdateDroppedWidth();
    int AutoFitWidth();
    int CharsToPixels(int chars);
    virtual void DrawItem(pal::DRAWITEMSTRUCT* dis);
    virtual void MeasureItem(pal::MEASUREITEMSTRUCT* mis);
    void DrawCell(pal::CDC* dc, int item, int column, pal::RECT rc, pal::UINT state, bool separator);
    bool HasEdit() const { return EditPart() != nullptr; }
    CEditEx& InnerEdit() { return m_edit; }
    CComboListBoxEx& InnerList() { return m_list; }
    int RowHeight() const { return m_nRowHeight; }
    bool Hot() const { return m_nHot != 0; }

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    void PreSubclassWindow() override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

private:
    struct Column {
        int align = 0;
        int width = 0;
        int hidden = 0;
    };
    CComboListRowData* Row(int row) const;
    int Count() const;
    int AddOrInsert(int index, const char* text, bool insert);
    void ReAddItems(int old_display);
    // The notify window while it is a window, else the parent.
    pal::CWnd* NotifyTarget(pal::CWnd* parent) const;
    void LoadCodeTable();
    void FillFromItemsText(const std::string& text);
    pal::LRESULT OnEditEvent(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam);
    void RefreshTheme();
    void Paint();
    void Redraw();
    pal::COLORREF FieldColor() const;

    CEditEx m_edit;
    CComboListBoxEx m_list;
    QPointer<pal::CWnd> m_pNotifyWnd;
    pal::CBrush m_brBack;
    PimColor m_crBack;
    PimColor m_crText;
    PimColor m_crFrame;
    int m_nHot = 0;
    int m_nLayoutGuard = 0;
    int m_nRowHeight = 0;
    int m_nFieldMargin = 0;
    int m_nColumns = 1;
    int m_nDroppedRows = 10;
    int m_nListFrameDirty = 1;
    std::vector<Column> m_columns = std::vector<Column>(1);
    std::string m_strItemsText;
    int m_nAutoFit = 0;
    int m_nDataVerify = 0;
    std::string m_strCodeTableKey;
    int m_nTableField = 1;
    int m_nDisplayColumn = 0;
    pal::BYTE m_bReAdding = 0;
    std::string m_strCueText;
    int m_nClearText = 0;
    int m_nTraceSelection = 1;
    int m_nTheme = 2;
    int m_nFixedColors = 0;
    int m_nColorSet = 0;
    int m_nFitToMask = 1;
    std::unordered_map<const CComboListRowData*, std::unique_ptr<CComboListRowData>> m_rows;
};
