#pragma once

// The price editor (type 518): the order-price field of the order screens. A numeric edit with
// up-down buttons that step the price by the tick of its band (stocks and ELWs) or by a fixed
// increment, and a small button that opens the price selection window. Events to its parent:
// 100 Enter, 101 field full, 102 popup button (non-zero answer: no window), 103 / 104 before a
// step up / down (non-zero answer: no step), 116 a price chosen in the window, 120 / 121 focus
// came into / left the editor, 126 / 127 Tab / Shift+Tab (WM_USER+2002), 142 / 143 after a step;
// the field's other codes pass on unchanged.

#include <memory>
#include <string>

#include "../controls/numericeditor.h"
#include "zelcontrol/priceeditor.h"

class CPriceSelectWnd;

// CSS_ / CES_ styles and IPriceEditor: zelcontrol/priceeditor.h.

class QB_EXPORT CPriceEditor : public zelcontrol::NumericEditorFrame,
                               public zelcontrol::IZelUnknownImpl<CPriceEditor>,
                               public zelcontrol::IPriceEditor {
public:
    CPriceEditor();
    ~CPriceEditor() override;
    void* MainInterface() { return static_cast<zelcontrol::IPriceEditor*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CPriceEditor)
    using NumericEditorFrame::SendCtrlEvent;
    using NumericEditorFrame::SendCtrlEvent2;
    using pal::CWnd::Create;

    void SetText(const char* text) override { FieldSetText(text); }
    std::string GetPlainTextString() override { return FieldGetPlainTextString(); }
    int GetPlainText(std::string& text) override { return FieldGetPlainText(text); }
    int GetDisplayText(std::string& text) override { return FieldGetDisplayText(text); }
    void SetWindowText(const char* text) override { FieldSetWindowText(text); }
    void SetBackColor(PimColor color) override { ApplyBackColor(color); }
    PimColor GetBackColor() override { return m_crBack; }
    void SetEditBackColor(PimColor color) override { ApplyEditBackColor(color); }
    PimColor GetEditBackColor() override { return m_crEditBack; }
    void SetForeColor(PimColor color) override { ApplyForeColor(color); }
    PimColor GetForeColor() override { return m_crText; }
    void SetSpinStyle(int style) override { ApplySpinStyle(style); }
    int GetSpinStyle() override { return m_nSpinStyle; }
    void SetEditorStyle(int style) override;
    int GetEditorStyle() override { return m_nEditorStyle; }
    void SetTextAlign(int align) override { ApplyTextAlign(align); }
    int GetTextAlign() override { return m_nAlign; }
    void SetIncrement(double increment) override { m_dIncrement = increment; }
    double GetIncrement() override { return m_dIncrement; }
    void SetReadOnly(int read_only) override { FieldSetReadOnly(read_only); }
    int GetReadOnly() override { return FieldGetReadOnly(); }
    void EnableWindow(pal::BOOL enable) override { EnableEditor(enable); }
    void ShowPriceSelectWnd(const char* code, double current, double upper, double lower,
                            double last) override;
    void ShowPriceSelectWndAt(const char* code, double current, double upper, double lower, double last,
                              int x, int y) override;
    void SetBasicData(const char* code, double current, double upper, double lower, double last) override;
    void SetRealData(double current) override { m_dCurrent = current; }
    void SetMaximumText(const char* text) override { FieldSetMaximumText(text); }
    void GetMaximumText(std::string& text) override { FieldGetMaximumText(text); }
    void SetMinimumText(const char* text) override { FieldSetMinimumText(text); }
    void GetMinimumText(std::string& text) override { FieldGetMinimumText(text); }
    void SetDecimalPlaces(int places) override { FieldSetDecimalPlaces(places); }
    int GetDecimalPlaces() override { return FieldGetDecimalPlaces(); }
    void SetThousandsSeparator(int on) override { FieldSetThousandsSeparator(on); }
    int GetThousandsSeparator() override { return FieldGetThousandsSeparator(); }
    int GetOneCharSelect() override { return FieldGetOneCharSelect(); }
    void SetOneCharSelect(int on) override { FieldSetOneCharSelect(on); }
    void SetFullSelectionMode(int on) override { FieldSetFullSelectionMode(on); }
    int GetFullSelectionMode() override { return FieldGetFullSelectionMode(); }
    void SetSel(int start, int end) override { FieldSetSel(start, end); }
    void GetSel(int* start, int* end) override { FieldGetSel(start, end); }
    void SetWheelAsArrows(int on) override { FieldSetWheelAsArrows(on); }
    void SetNotifyChange(int on) override { FieldSetNotifyChange(on); }
    void SetTabToButton(int on) override { m_bTabToButton = on; }
    void SetFocusCtrl(int field) override { FocusPart(field != 0); }
    void SetInitialValueType(int type) override { FieldSetInitialValueType(type); }
    int GetInitialValueType() override { return FieldGetInitialValueType(); }
    void SetSelectAllOnClick(int on) override { FieldSetSelectAllOnClick(on); }
    void SetPopupButton(int on) override;
    int GetPopupButton() override { return m_bPopupButton; }
    void SetFrameStyle(int style) override { ApplyFrameStyle(style); }
    void SetPreselectPrice(double price) override { m_dPreselect = price; }

    void SetTextRequired(int on) { FieldSetTextRequired(on); }
    int GetTextRequired() { return FieldGetTextRequired(); }

    // What the editor knows of its code, for its users and tests.
    int CodeTable() const { return m_nCodeTable; }
    int Kind2() const { return m_bKind2; }
    int Kind910() const { return m_bKind910; }
    CButtonEx* PopupButton() { return m_button.get(); }
    CPriceSelectWnd* OpenSelectWnd() { return m_pPopup; }

protected:
    bool ButtonShown() const override { return m_nEditorStyle != CES_NONE && m_bPopupButton; }
    bool SteppedText(std::string& text, bool up) override;
    void OnButtonClicked() override;
    bool PopupOpen() const override { return m_pPopup != nullptr; }
    void PrepareField() override;
    pal::COLORREF DisabledFieldColor() const override;
    int EnterTraceCode(bool full) const override { return full ? 200 : 199; }
    void OnDestroy() override;

private:
    void LoadCodeInfo();
    // Ends an open selection window's loop and hides it (the editor is going).
    void CloseSelectWnd();

    double m_dIncrement = 1.0;
    int m_bPopupButton = 1;
    std::string m_strCode;
    double m_dCurrent = 0, m_dUpper = 0, m_dLower = 0, m_dLast = 0;
    double m_dPreselect = 0;
    int m_nCodeTable = 80000130;
    int m_bKind2 = 0;
    int m_bKind910 = 0;
    CPriceSelectWnd* m_pPopup = nullptr;
};
