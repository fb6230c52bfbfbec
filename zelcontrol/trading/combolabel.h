/*
 * Joins an inner CComboEx, which holds the rows, the edit text and the selection, to a label text
 * that is derived from them and painted beside it. Most calls pass straight to the combo, and
 * those that can change the shown value then call RefreshLabel to rebuild m_strLabel. Events from
 * the combo come back through WindowProc, which refreshes the label and sends them on to the
 * parent. The combo's window is created in WM_CREATE, so calls that need it do nothing or return a
 * fixed default before that. Only the combo type has to be set earlier.
 */
#pragma once

// The combo label (type 532): a multi-column combo box on the left and a label beside it that
// shows the value of the row the combo shows (CCLS_CURVALUE), or every row on one line with the
// current one in bold (CCLS_FULLVALUE, CCLS_NBFULLVALUE without the label's box).

#include <string>
#include <string_view>

#include "../controls/tooltip.h"
#include "combo.h"

namespace zelcontrol {

// Compared by value in RefreshLabel and Paint. A style outside these three leaves the label text
// as it was.
inline constexpr int CCLS_CURVALUE = 0;
inline constexpr int CCLS_FULLVALUE = 1;
inline constexpr int CCLS_NBFULLVALUE = 2;

// The destructor is protected and not virtual, so a holder of this pointer cannot delete the
// control through it. The order of the virtual functions is the layout callers are compiled
// against; inserting one in the middle breaks callers that are not rebuilt.
class IComboLabel {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetText(const char* text) = 0;
    virtual std::string GetEditText() = 0;
    virtual std::string GetText() = 0;
    virtual void SetEditMaskedText(const char* mask) = 0;
    virtual std::string GetEditMaskString() = 0;
    virtual void SetComboType(int type) = 0;
    virtual int GetComboType() = 0;
    virtual void SetDroppedListRowsCount(int rows) = 0;
    virtual int GetDroppedListRowsCount() = 0;
    virtual int AddItem(const char* text) = 0;
    virtual int SetCurSel(int index) = 0;
    virtual int GetCurSel() = 0;
    virtual int GetCount() = 0;
    virtual void ShowDropDown(pal::BOOL show) = 0;
    virtual std::string GetLBText(int index) = 0;
    virtual pal::BOOL SetColumnCount(int count) = 0;
    virtual int GetColumnCount() = 0;
    virtual void SetItemText(int row, int column, const char* text) = 0;
    virtual std::string GetItemText(int row, int column) = 0;
    virtual void SetLimitText(int limit) = 0;
    virtual int GetLimitText() = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetComboBackColor(PimColor color) = 0;
    virtual PimColor GetComboBackColor() = 0;
    virtual void ResetContent() = 0;
    virtual void SetItemsText(const char* text) = 0;
    virtual std::string GetItemsText() = 0;
    virtual void SetLabelTextStyle(int style) = 0;
    virtual int GetLabelTextStyle() = 0;
    virtual void SetLabelTextAlign(int align) = 0;
    virtual int GetLabelTextAlign() = 0;
    virtual void SetColumnHidden(int column, int hidden) = 0;
    virtual void SetDataVerifyFlag(int flag) = 0;
    virtual int GetDataVerifyFlag() = 0;
    virtual void SetDisplayColumn(int column) = 0;
    virtual int GetDisplayColumn() = 0;
    virtual void SetCodeTableKey(const char* key) = 0;
    virtual std::string GetCodeTableKey() = 0;
    virtual void SetTextIncludePrompt(pal::BOOL on) = 0;
    virtual pal::BOOL GetTextIncludePrompt() = 0;
    virtual void SetTableFieldIndex(int index) = 0;
    virtual int GetTableFieldIndex() = 0;
    virtual void SetEditLeastText(int least) = 0;
    virtual int GetEditLeastText() = 0;
    virtual void SetImeMode(int mode) = 0;
    virtual int GetImeMode() = 0;
    virtual void SetFixedColors(int fixed) = 0;

protected:
    ~IComboLabel() = default;
};

}  // namespace zelcontrol

// Owns the combo by value and is its parent window. The forwarding methods test Live() first, so a
// value set before the window exists is dropped, not remembered; the label's own colours, style
// and alignment are stored at any time.
class QB_EXPORT CComboLabel : public CTrackCtrl<pal::CWnd>,
                              public zelcontrol::IZelUnknownImpl<CComboLabel>,
                              public zelcontrol::IComboLabel {
public:
    CComboLabel();
    ~CComboLabel() override;
    void* MainInterface() { return static_cast<zelcontrol::IComboLabel*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CComboLabel)

    void SetText(const char* text) override;
    std::string GetEditText() override { return Live() ? m_combo.GetEditText() : std::string(); }
    std::string GetText() override { return Live() ? m_combo.GetText() : std::string(); }
    void SetEditMaskedText(const char* mask) override;
    std::string GetEditMaskString() override { return Live() ? m_combo.GetEditMaskString() : std::string(); }
    void SetComboType(int type) override;
    // Read from the stored style bits, so it is right before the window exists as well.
    int GetComboType() override { return (m_nComboType & 1) ? 3 : 2; }
    void SetDroppedListRowsCount(int rows) override {
        if (Live()) m_combo.SetDroppedListRowsCount(rows);
    }
    int GetDroppedListRowsCount() override { return Live() ? m_combo.GetDroppedListRowsCount() : 0; }
    int AddItem(const char* text) override;
    int SetCurSel(int index) override;
    int GetCurSel() override;
    int GetCount() override;
    void ShowDropDown(pal::BOOL show) override;
    std::string GetLBText(int index) override;
    // FALSE without a window. The count also decides which column the label shows, and the label
    // takes that up at its next RefreshLabel.
    pal::BOOL SetColumnCount(int count) override {
        return Live() ? m_combo.SetColumnCount(count) : pal::FALSE;
    }
    int GetColumnCount() override { return Live() ? m_combo.GetColumnCount() : 0; }
    void SetItemText(int row, int column, const char* text) override;
    std::string GetItemText(int row, int column) override;
    void SetLimitText(int limit) override {
        if (Live()) m_combo.SetLimitText(limit);
    }
    int GetLimitText() override { return Live() ? m_combo.GetLimitText() : 0; }
    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    void SetComboBackColor(PimColor color) override {
        if (Live()) m_combo.SetBackColor(color);
    }
    PimColor GetComboBackColor() override { return Live() ? m_combo.GetBackColor() : 0; }
    void ResetContent() override;
    void SetItemsText(const char* text) override;
    std::string GetItemsText() override { return Live() ? m_combo.GetItemsText() : std::string(); }
    void SetLabelTextStyle(int style) override;
    int GetLabelTextStyle() override { return m_nStyle; }
    void SetLabelTextAlign(int align) override;
    int GetLabelTextAlign() override { return m_nAlign; }
    void SetColumnHidden(int column, int hidden) override {
        if (Live()) m_combo.SetColumnHidden(column, hidden);
    }
    void SetDataVerifyFlag(int flag) override {
        if (Live()) m_combo.SetDataVerifyFlag(flag);
    }
    // Answers 1 without a window, so the result alone does not show that a flag was set.
    int GetDataVerifyFlag() override { return Live() ? m_combo.GetDataVerifyFlag() : 1; }
    void SetDisplayColumn(int column) override {
        if (Live()) m_combo.SetDisplayColumn(column);
    }
    int GetDisplayColumn() override { return Live() ? m_combo.GetDisplayColumn() : 0; }
    void SetCodeTableKey(const char* key) override;
    std::string GetCodeTableKey() override { return Live() ? m_combo.GetCodeTableKey() : std::string(); }
    void SetTextIncludePrompt(pal::BOOL on) override {
        if (Live()) m_combo.SetTextIncludePrompt(on);
    }
    pal::BOOL GetTextIncludePrompt() override { return Live() ? m_combo.GetTextIncludePrompt() : pal::FALSE; }
    void SetTableFieldIndex(int index) override {
        if (Live()) m_combo.SetTableFieldIndex(index);
    }
    // The 1 given without a window is the value a new CComboEx starts with.
    int GetTableFieldIndex() override { return Live() ? m_combo.GetTableFieldIndex() : 1; }
    void SetEditLeastText(int least) override {
        if (Live()) m_combo.SetEditLeastText(least);
    }
    int GetEditLeastText() override { return Live() ? m_combo.GetEditLeastText() : 0; }
    void SetImeMode(int mode) override {
        if (Live()) m_combo.SetImeMode(mode);
    }
    int GetImeMode() override { return Live() ? m_combo.GetImeMode() : 0; }
    // Only stored: Paint reads it next time, and it governs the label's own colours, not the
    // combo's.
    void SetFixedColors(int fixed) override { m_nFixedColors = fixed; }

    int DeleteItem(int index);
    void SortItems(int column, int mode);
    void SetTextRequired(int on) { m_combo.SetTextRequired(on); }
    int GetTextRequired() { return m_combo.GetTextRequired(); }
    int GetDataVerifyFlagClearText() { return Live() ? m_combo.GetDataVerifyFlagClearText() : 0; }
    void RefreshInnerFrames();
    void RefreshLabel(int index);
    // In the full-value styles the text still holds the '@' marks around the current row.
    const std::string& LabelText() const { return m_strLabel; }
    // Puts a label text of the caller's; the next change of the shown row replaces it.
    void SetLabelText(std::string_view text) {
        // Copied, so the caller's characters need not outlive the call.
        m_strLabel = std::string(text);
        Redraw();
    }
    // Changes made directly on the combo bypass the refresh in the methods above; call
    // RefreshLabel(-1) afterwards if they alter rows or text.
    CComboEx& InnerCombo() { return m_combo; }

    // Virtual, so a derived class can catch the events before they reach the parent.
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    // The label has no hover look, so both mouse hooks are left empty.
    void OnMouseEnter(int, int) override {}
    void OnMouseLeave() override {}

private:
    // Tests the combo's window, not the label's own. It is false until WM_CREATE has made the
    // combo and again once WM_DESTROY has taken it down.
    bool Live() const { return m_combo.IsWindow() != 0; }
    void Redraw();
    void Paint();

    CComboEx m_combo;
    PimColor m_crBack;
    PimColor m_crText;
    // Both come from zelGetFont and are not deleted by this class.
    pal::HFONT m_hFont = nullptr;
    pal::HFONT m_hBold = nullptr;
    // Low bits of the combo's window style: 2 is CBS_DROPDOWN, with an edit part, and 3 is
    // CBS_DROPDOWNLIST, without one.
    int m_nComboType = 2;
    int m_nStyle = zelcontrol::CCLS_CURVALUE;
    int m_nAlign = 0;
    std::string m_strLabel;
    // Zero makes Paint stop after the background.
    int m_nDrawLabel = 1;
    int m_nGap = 2;
    // Theme the colours were last read for. If the current theme is not 2, the first paint reads
    // them again.
    int m_nTheme = 2;
    int m_nFixedColors = 0;
};

QB_EXPORT_C zelcontrol::IComboLabel* zelCreateComboLabel();
