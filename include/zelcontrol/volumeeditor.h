/*
 * Combines a numeric edit field, spin buttons and a popup button in one window, and passes what
 * happens in them to the parent as event codes. Text, limits, selection and read-only state belong
 * to the inherited numeric field: those operations are thin forwards to its Field functions, and
 * the editor keeps no copy. Colours, styles, increment, unit and preset switches are the editor's
 * own members. The parent can veto a step or the popup through its answer, so control may leave
 * this object in the middle of an operation and come back with the state changed.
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

#include "pal/wnd.h"
#include "zelcontrol/numeditfield.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

class CButtonEx;
class CSpinButtonEx;
class CVolumeSelectWnd;

namespace zelcontrol {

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
    // Keeps holders of the interface from deleting it directly; the reference count behind
    // GetUnknown decides when the editor goes.
    ~IVolumeEditor() = default;
};

}  // namespace zelcontrol

class QB_EXPORT CVolumeEditor : public pal::CWnd,
                                public zelcontrol::IZelUnknownImpl<CVolumeEditor>,
                                public zelcontrol::IVolumeEditor,
                                public zelcontrol::NumericFieldOwner {
public:
    CVolumeEditor();
    // Must be defined where CButtonEx and CSpinButtonEx are complete types, because the unique_ptr
    // members delete them and this header only forward-declares both. The same holds for the
    // constructor, which destroys members already built if it throws.
    ~CVolumeEditor() override;
    // Converts to the IVolumeEditor part first, since callers cast the resulting void* back to
    // exactly that type; a plain `this` would carry the address of the whole object instead.
    void* MainInterface() { return static_cast<zelcontrol::IVolumeEditor*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CVolumeEditor)
    using pal::CWnd::Create;

    // Goes through FieldSetText, whereas SetText below uses FieldSetWindowText. The two are
    // separate paths into the field, so one cannot be swapped for the other without checking what
    // each does there.
    void put_Text(const char* text) override { FieldSetText(text); }
    std::string GetPlainTextString() override { return FieldGetPlainTextString(); }
    int GetPlainText(std::string& text) override { return FieldGetPlainText(text); }
    int GetDisplayText(std::string& text) override { return FieldGetDisplayText(text); }
    void SetText(const char* text) override { FieldSetWindowText(text); }
    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetEditBackColor(PimColor color) override;
    PimColor GetEditBackColor() override { return m_crEditBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    void SetSpinStyle(int style) override;
    int GetSpinStyle() override { return m_nSpinStyle; }
    void SetEditorStyle(int style) override;
    int GetEditorStyle() override { return m_nEditorStyle; }
    void SetTextAlign(int align) override;
    int GetTextAlign() override { return m_nAlign; }
    // Takes the number as given, without a range check, and touches neither the field's text nor
    // the spin buttons.
    void SetIncrement(int increment) override { m_nIncrement = increment; }
    int GetIncrement() override { return m_nIncrement; }
    void SetReadOnly(int read_only) override { FieldSetReadOnly(read_only); }
    int GetReadOnly() override { return FieldGetReadOnly(); }
    void EnableWindow(pal::BOOL enable) override;
    void ShowVolumeSelectWndAtButton() override;
    // Limits travel as text and are held by the field alone, so reading them back asks the field
    // again.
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
    // Turns on treating the mouse wheel like the arrow keys; flag B below turns on change notices,
    // and SetNumericOption selects the whole text on a click. The interface names do not tell
    // this, only the forwards do.
    void SetNumericFlagA(int on) override { FieldSetWheelAsArrows(on); }
    void SetNumericFlagB(int on) override { FieldSetNotifyChange(on); }
    // Popups of this library run a message loop of their own, and a handler inside it may free the
    // editor. Code that continues after the loop must take a copy of m_alive beforehand and test
    // it before touching any member; the shared_ptr keeps the flag readable after the editor is
    // gone.
    void ShowVolumeSelectWnd(int mode, int x, int y, int height) override;
    // Changes the stored switch only; a popup that is already open is not told.
    void SetMoneyPresets(int shown) override { m_bMoneyPresets = shown; }
    int GetMoneyText(std::string& text) override;
    void SetTabToButton(int on) override { m_bTabToButton = on; }
    void SetFocusCtrl(bool to_edit) override;
    void SetUnit(int unit) override { m_nUnit = unit; }
    void put_InitialValueType(int type) override { FieldSetInitialValueType(type); }
    // Answers 0 while there is no field, so it can be asked before the window is created.
    // GetTextRequired guards itself the same way.
    int get_InitialValueType() override { return HasField() ? FieldGetInitialValueType() : 0; }
    void SetNumericOption(int option) override { FieldSetSelectAllOnClick(option); }
    void SetBorderStyle(int style) override;
    void SetRatioPresets(int shown) override { m_bRatioPresets = shown; }
    int GetRatioText(std::string& text) override;
    // The handle of the inner edit, not of the editor: GetWnd answers with the outer window that
    // contains it.
    pal::HWND GetEditHwnd() override { return m_edit.m_hWnd; }

    void SetTextRequired(int on) { FieldSetTextRequired(on); }
    int GetTextRequired() { return HasField() ? FieldGetTextRequired() : 0; }
    // Re-applies the field's frame (position unchanged).
    void RefreshEditFrame();

    // Virtual, so a derived class can intercept the notices before they reach the parent. In the
    // library's notice format the control id fills the low word and the code the high word: id
    // 1001 (0x3E9) with code 103 (0x67) makes wParam 0x006703E9.
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    virtual pal::LRESULT SendCtrlEvent2(pal::WPARAM wParam, pal::LPARAM lParam);

    // This accessor and the two spin accessors lend pointers that the editor still owns. They are
    // null as long as the part has not been made, so callers must test them and must not delete
    // them.
    CButtonEx* SelectButton() { return m_button.get(); }
    CSpinButtonEx* Spin() { return m_spin.get(); }
    CSpinButtonEx* SecondSpin() { return m_spin2.get(); }
    // Null when no popup is recorded. The pointer should not be kept across message handling,
    // since the popup can close meanwhile.
    CVolumeSelectWnd* OpenSelectWnd() { return m_pPopup; }
    // One step up or down with its events, as the spin buttons and the arrow keys make it.
    void StepWithEvents(bool up, pal::LPARAM lParam);

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;
    void OnSetFocus(pal::CWnd* old_focus) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Layout();
    bool CreateSpin();
    void CreateSecondSpin();
    // Returns nothing, so a notice whose answer decides what follows, such as 102, 103 or 104,
    // cannot be sent through it; that needs the result of SendCtrlEvent.
    void Event(int code, pal::LPARAM lParam);
    // Takes no lParam for a notice; the public way to step with the events around it is
    // StepWithEvents.
    void Step(bool up);
    // Has a result, unlike Event, so an answer to a field's code can be handed back to whoever
    // raised it.
    pal::LRESULT OnFieldEvent(int code, pal::LPARAM lParam);
    void Redraw();

    // The three owned parts are destroyed in reverse order, second spin first and button last, and
    // all before the pal::CWnd base, so the outer window object still exists while they go.
    std::unique_ptr<CButtonEx> m_button;
    std::unique_ptr<CSpinButtonEx> m_spin;
    std::unique_ptr<CSpinButtonEx> m_spin2;
    pal::HFONT m_hFont = nullptr;
    // A plain pointer, unlike the owned buttons above: destroying the editor's members does not
    // delete the popup.
    CVolumeSelectWnd* m_pPopup = nullptr;
    PimColor m_crBack;
    PimColor m_crEditBack;
    PimColor m_crText;
    int m_nSpinStyle = 1;
    int m_nEditorStyle = 0;
    int m_nAlign = 2;
    int m_nIncrement = 1;
    bool m_bFocusReported = false;
    int m_bMoneyPresets = 0;
    std::string m_strMoney;
    int m_bTabToButton = 1;
    int m_nUnit = 100;
    int m_nBorderStyle = 1;
    int m_bRatioPresets = 0;
    std::string m_strRatio;
    int m_nTheme = 2;
    // Cleared by the destructor, so that a popup loop running when the editor goes knows it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
