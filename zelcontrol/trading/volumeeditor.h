/*
 * Joins a numeric edit field with a popup of preset quantities. Calls about the field go on to the
 * helpers of NumericEditorFrame, and the protected overrides supply what is special here: when a
 * button shows, how a step changes the text and what a click opens. Opening the popup runs a
 * nested message loop inside the call, so the call comes back only after the popup has closed; the
 * chosen text is stored first and the parent is told after that. The editor may be destroyed while
 * the loop runs, so a shared flag is tested before any member is touched again.
 */
#pragma once

// The volume editor (type 517): the order-quantity field of the order screens. A numeric edit
// with one or two spin buttons that step the quantity by a fixed increment, and an optional
// button that opens the "Select Volume" popup of presets (quantity, money amount, ratio).
// Events to its parent (WM_USER+2001 unless said): 100 Enter, 101 field full, 102 the button
// (non-zero answer: no popup), 103 / 104 before a step up / down (non-zero answer: no step),
// 142 / 143 after a step, 116 a quantity chosen, 139 a money amount chosen, 150 a ratio chosen,
// 120 / 121 focus came into / left the editor, 126 / 127 Tab / Shift+Tab (WM_USER+2002); the
// field's other codes pass on unchanged.

#include <memory>
#include <string>

#include "../controls/numericeditor.h"

class CVolumeSelectWnd;

namespace zelcontrol {

// The methods are reached through the virtual table, so their order is part of the contract with
// callers built separately: moving or inserting one shifts every slot after it.
class IVolumeEditor {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void put_Text(const char* text) = 0;
    virtual std::string GetPlainTextString() = 0;
    virtual int GetPlainText(std::string& text) = 0;
    virtual int GetDisplayText(std::string& text) = 0;
    virtual void SetText(const char* text) = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetEditBackColor(PimColor color) = 0;
    virtual PimColor GetEditBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetSpinStyle(int style) = 0;
    virtual int GetSpinStyle() = 0;
    virtual void SetEditorStyle(int style) = 0;
    virtual int GetEditorStyle() = 0;
    virtual void SetTextAlign(int align) = 0;
    virtual int GetTextAlign() = 0;
    virtual void SetIncrement(int increment) = 0;
    virtual int GetIncrement() = 0;
    virtual void SetReadOnly(int read_only) = 0;
    virtual int GetReadOnly() = 0;
    virtual void EnableWindow(pal::BOOL enable) = 0;
    virtual void ShowVolumeSelectWndAtButton() = 0;
    virtual void SetMaximumText(const char* text) = 0;
    virtual void GetMaximumText(std::string& text) = 0;
    virtual void SetMinimumText(const char* text) = 0;
    virtual void GetMinimumText(std::string& text) = 0;
    virtual void SetThousandsSeparator(int on) = 0;
    virtual int GetThousandsSeparator() = 0;
    virtual int GetOneCharSelect() = 0;
    virtual void SetOneCharSelect(int on) = 0;
    virtual void SetFullSelectionMode(int on) = 0;
    virtual int GetFullSelectionMode() = 0;
    virtual void SetSel(int start, int end) = 0;
    virtual void GetSel(int* start, int* end) = 0;
    virtual void SetNumericFlagA(int on) = 0;
    virtual void SetNumericFlagB(int on) = 0;
    // The point is in screen coordinates, as the button's window rectangle supplies it. A height
    // of -1 stands for the height of the button, or 0 when the button has no window; the popup
    // uses it to stay clear of the button when it opens upwards.
    virtual void ShowVolumeSelectWnd(int mode, int x, int y, int height) = 0;
    virtual void SetMoneyPresets(int shown) = 0;
    virtual int GetMoneyText(std::string& text) = 0;
    virtual void SetTabToButton(int on) = 0;
    virtual void SetFocusCtrl(bool to_edit) = 0;
    virtual void SetUnit(int unit) = 0;
    virtual void put_InitialValueType(int type) = 0;
    virtual int get_InitialValueType() = 0;
    virtual void SetNumericOption(int option) = 0;
    virtual void SetBorderStyle(int style) = 0;
    virtual void SetRatioPresets(int shown) = 0;
    virtual int GetRatioText(std::string& text) = 0;
    virtual pal::HWND GetEditHwnd() = 0;

protected:
    // Protected and not virtual, so that nobody can delete an editor through this interface
    // pointer.
    ~IVolumeEditor() = default;
};

}  // namespace zelcontrol

class QB_EXPORT CVolumeEditor : public zelcontrol::NumericEditorFrame,
                                public zelcontrol::IZelUnknownImpl<CVolumeEditor>,
                                public zelcontrol::IVolumeEditor {
public:
    CVolumeEditor();
    // Clears the alive flag before it ends an open popup's loop, so that the call still waiting in
    // ShowVolumeSelectWnd sees the editor gone and returns without touching it.
    ~CVolumeEditor() override;
    // The cast matters because the interface is not the first base: it moves the pointer to the
    // IVolumeEditor part. A plain conversion of this to void* would give the address of the whole
    // object instead.
    void* MainInterface() { return static_cast<zelcontrol::IVolumeEditor*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CVolumeEditor)
    using NumericEditorFrame::SendCtrlEvent;
    using NumericEditorFrame::SendCtrlEvent2;
    using NumericEditorFrame::StepWithEvents;
    using pal::CWnd::Create;

    // Goes through the field's own text setter, while SetText below uses its window text. A
    // quantity picked in the popup arrives by this one.
    void put_Text(const char* text) override { FieldSetText(text); }
    std::string GetPlainTextString() override { return FieldGetPlainTextString(); }
    int GetPlainText(std::string& text) override { return FieldGetPlainText(text); }
    int GetDisplayText(std::string& text) override { return FieldGetDisplayText(text); }
    void SetText(const char* text) override { FieldSetWindowText(text); }
    void SetBackColor(PimColor color) override { ApplyBackColor(color); }
    PimColor GetBackColor() override { return m_crBack; }
    void SetEditBackColor(PimColor color) override { ApplyEditBackColor(color); }
    PimColor GetEditBackColor() override { return m_crEditBack; }
    void SetForeColor(PimColor color) override { ApplyForeColor(color); }
    PimColor GetForeColor() override { return m_crText; }
    void SetSpinStyle(int style) override { ApplySpinStyle(style); }
    int GetSpinStyle() override { return m_nSpinStyle; }
    // Changes the button's icon and caption only if the button already has a window, but lays the
    // editor out again in either case, since style 0 hides the button.
    void SetEditorStyle(int style) override;
    int GetEditorStyle() override { return m_nEditorStyle; }
    void SetTextAlign(int align) override { ApplyTextAlign(align); }
    int GetTextAlign() override { return m_nAlign; }
    // An increment of 0 switches stepping off: SteppedText then reports no change and leaves the
    // text alone.
    void SetIncrement(int increment) override { m_nIncrement = increment; }
    int GetIncrement() override { return m_nIncrement; }
    void SetReadOnly(int read_only) override { FieldSetReadOnly(read_only); }
    int GetReadOnly() override { return FieldGetReadOnly(); }
    void EnableWindow(pal::BOOL enable) override { EnableEditor(enable); }
    void ShowVolumeSelectWndAtButton() override;
    void SetMaximumText(const char* text) override { FieldSetMaximumText(text); }
    void GetMaximumText(std::string& text) override { FieldGetMaximumText(text); }
    void SetMinimumText(const char* text) override { FieldSetMinimumText(text); }
    void GetMinimumText(std::string& text) override { FieldGetMinimumText(text); }
    void SetThousandsSeparator(int on) override { FieldSetThousandsSeparator(on); }
    int GetThousandsSeparator() override { return FieldGetThousandsSeparator(); }
    int GetOneCharSelect() override { return FieldGetOneCharSelect(); }
    void SetOneCharSelect(int on) override { FieldSetOneCharSelect(on); }
    void SetFullSelectionMode(int on) override { FieldSetFullSelectionMode(on); }
    int GetFullSelectionMode() override { return FieldGetFullSelectionMode(); }
    void SetSel(int start, int end) override { FieldSetSel(start, end); }
    void GetSel(int* start, int* end) override { FieldGetSel(start, end); }
    // Despite the neutral names, flag A makes the wheel act as the arrow keys and flag B turns the
    // field's change notice on.
    void SetNumericFlagA(int on) override { FieldSetWheelAsArrows(on); }
    void SetNumericFlagB(int on) override { FieldSetNotifyChange(on); }
    void ShowVolumeSelectWnd(int mode, int x, int y, int height) override;
    // Read when a popup is created, so a change shows in the next popup and not in one already
    // open. The same holds for SetRatioPresets and SetUnit.
    void SetMoneyPresets(int shown) override { m_bMoneyPresets = shown; }
    // Copies the money amount last chosen in a popup and returns its length. The field's quantity
    // is not involved; GetRatioText does the same for the ratio.
    int GetMoneyText(std::string& text) override;
    void SetTabToButton(int on) override { m_bTabToButton = on; }
    void SetFocusCtrl(bool to_edit) override { FocusPart(to_edit); }
    void SetUnit(int unit) override { m_nUnit = unit; }
    void put_InitialValueType(int type) override { FieldSetInitialValueType(type); }
    // Answers 0 while there is no field to ask.
    int get_InitialValueType() override { return HasField() ? FieldGetInitialValueType() : 0; }
    // The option decides whether a click selects the whole text.
    void SetNumericOption(int option) override { FieldSetSelectAllOnClick(option); }
    void SetBorderStyle(int style) override { ApplyFrameStyle(style); }
    void SetRatioPresets(int shown) override { m_bRatioPresets = shown; }
    int GetRatioText(std::string& text) override;
    pal::HWND GetEditHwnd() override { return m_edit.m_hWnd; }

    void SetTextRequired(int on) { FieldSetTextRequired(on); }
    int GetTextRequired() { return HasField() ? FieldGetTextRequired() : 0; }
    CButtonEx* SelectButton() { return m_button.get(); }
    // Null when no popup is open. The pointer is borrowed and dies with the call that opened the
    // popup, so it must not be kept.
    CVolumeSelectWnd* OpenSelectWnd() { return m_pPopup; }

protected:
    bool ButtonShown() const override { return m_nEditorStyle != 0; }
    // Returns false when there is nothing to step; otherwise it rewrites the text in place, by the
    // increment up or down.
    bool SteppedText(std::string& text, bool up) override;
    void OnButtonClicked() override { ShowVolumeSelectWndAtButton(); }
    // Lets the frame tell focus that moved into the popup from focus that really left the editor.
    bool PopupOpen() const override { return m_pPopup != nullptr; }
    pal::COLORREF DisabledFieldColor() const override;
    int EnterTraceCode(bool full) const override { return full ? 246 : 245; }
    // Ends the popup's loop before the base class takes its own part in the destruction.
    void OnDestroy() override;

private:
    // Ends the loop of the call that opened the popup; that call cleans the popup up.
    void ClosePopup();

    // Not owned: the popup belongs to a local unique_ptr in ShowVolumeSelectWnd. It is set before
    // the popup takes the focus, and after the loop it is cleared only if it still points to that
    // same popup, because a nested call may have put its own there.
    CVolumeSelectWnd* m_pPopup = nullptr;
    int m_nIncrement = 1;
    int m_bMoneyPresets = 0;
    // Filled before event 139 is sent, so the parent can read it with GetMoneyText inside its
    // handler. m_strRatio has the same order with event 150.
    std::string m_strMoney;
    int m_nUnit = 100;
    int m_bRatioPresets = 0;
    std::string m_strRatio;
    // Cleared by the destructor, so that a popup loop running when the editor goes knows it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
