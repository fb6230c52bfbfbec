/*
 * Joins a platform edit window to a text model that knows nothing of windows. The control
 * implements NumericTextHost privately; through it m_model reads the text and selection and writes
 * formatted results back, so the window text stays the one copy of the value. Format settings such
 * as limits, decimals and grouping go straight to m_model, which rebuilds its mask and refits the
 * current text at once, while look and behaviour settings stay in members of the control. A format
 * setter can therefore change what the field shows, and values are best set after the format.
 */
#pragma once

// The numeric edit (type 503): the skinned single-line field for prices, quantities and
// amounts. Its value is its window text; every change passes through the text model
// (numedittext.h). It reports Enter (100), a full field (101), the arrow keys (105, 106), focus
// in and out (120, 121), Tab and Shift+Tab (126, 127 through WM_USER+2002, the parent moves the
// focus) and text changes (130) to its parent.

#include <string>

#include "numedittext.h"
#include "pal/controls/edit.h"
#include "pal/wnd.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

// The abstract face of the control. Callers dispatch through its virtual table, so inserting,
// removing or reordering methods changes the layout that separately built callers rely on.
class INumericEditEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual std::string GetPlainTextString() = 0;
    virtual void GetPlainText(std::string& text) = 0;
    virtual void SetText(const char* text) = 0;
    virtual int GetText(std::string& text) = 0;
    virtual void SetTextSelectAll(const char* text) = 0;
    virtual int GetAllowNegative() = 0;
    virtual void SetAllowNegative(int allow) = 0;
    virtual void SetTextAlign(int align) = 0;
    virtual int GetTextAlign() = 0;
    virtual int GetOneCharSelect() = 0;
    virtual void SetOneCharSelect(int on) = 0;
    virtual void SetFullSelectionMode(int on) = 0;
    virtual int GetFullSelectionMode() = 0;
    virtual void SetMaximumText(const char* text) = 0;
    virtual void GetMaximumText(std::string& text) = 0;
    virtual void SetMinimumText(const char* text) = 0;
    virtual void GetMinimumText(std::string& text) = 0;
    virtual void SetDecimalPlaces(int places) = 0;
    virtual int GetDecimalPlaces() = 0;
    virtual void SetThousandsSeparator(int on) = 0;
    virtual int GetThousandsSeparator() = 0;
    virtual void SetSel(int start, int end) = 0;
    virtual void GetSel(int* start, int* end) = 0;
    virtual void SetBorder(int border) = 0;
    virtual void SetReadOnly(int read_only) = 0;
    virtual int GetReadOnly() = 0;
    virtual void SetWheelAsArrows(int on) = 0;
    virtual void SetNotifyChange(int on) = 0;
    virtual void SetLeastText(int length) = 0;
    virtual int GetLeastText() = 0;
    virtual void SetInitialValueType(int type) = 0;
    virtual int GetInitialValueType() = 0;
    virtual void SetSelectAllOnClick(int on) = 0;
    virtual void SetFrameStyle(int style) = 0;
    virtual void SetColorSet(int colorset) = 0;

protected:
    // Protected and non-virtual: a holder of the interface pointer cannot delete the control
    // through it, so its lifetime has to be managed another way.
    ~INumericEditEx() = default;
};

}  // namespace zelcontrol

// NumericTextHost is a private base, so only the control itself can hand out its host side;
// outside code cannot call the raw text writers and get round the mask that way.
class QB_EXPORT CNumericEditEx : public pal::CEdit,
                                 public zelcontrol::IZelUnknownImpl<CNumericEditEx>,
                                 public zelcontrol::INumericEditEx,
                                 private zelcontrol::NumericTextHost {
public:
    CNumericEditEx();
    ~CNumericEditEx() override;
    // With several bases the interface part lies at its own address inside the object. The cast
    // picks that address before the type is lost, so the void pointer must be cast back to
    // INumericEditEx and to nothing else.
    void* MainInterface() { return static_cast<zelcontrol::INumericEditEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CNumericEditEx)

    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    std::string GetPlainTextString() override;
    void GetPlainText(std::string& text) override;
    void SetText(const char* text) override;
    int GetText(std::string& text) override;
    void SetTextSelectAll(const char* text) override;
    int GetAllowNegative() override { return m_model.AllowNegative(); }
    // Lasts only until the next limit, decimals or separator change, because rebuilding the mask
    // derives the flag again from whether the minimum contains '-'. Call it after those setters.
    void SetAllowNegative(int allow) override { m_model.SetAllowNegative(allow); }
    void SetTextAlign(int align) override;
    int GetTextAlign() override { return m_nAlign; }
    int GetOneCharSelect() override { return m_bOneCharSelect; }
    // Kept as the int given, so the getter returns that same number and not a normalised 0 or 1.
    void SetOneCharSelect(int on) override { m_bOneCharSelect = on; }
    void SetFullSelectionMode(int on) override { m_bFullSelection = on; }
    int GetFullSelectionMode() override { return m_bFullSelection; }
    // A null limit becomes an empty text, since constructing a std::string from a null pointer is
    // undefined.
    void SetMaximumText(const char* text) override { m_model.SetMaximumText(text != nullptr ? text : ""); }
    void GetMaximumText(std::string& text) override { text = m_model.MaximumText(); }
    void SetMinimumText(const char* text) override { m_model.SetMinimumText(text != nullptr ? text : ""); }
    void GetMinimumText(std::string& text) override { text = m_model.MinimumText(); }
    // Takes effect at once: with a maximum of "999", 2 places give the mask "999.99" and the shown
    // text is matched against it again.
    void SetDecimalPlaces(int places) override { m_model.SetDecimalPlaces(places); }
    int GetDecimalPlaces() override { return m_model.DecimalPlaces(); }
    void SetThousandsSeparator(int on) override { m_model.SetThousandsSeparator(on); }
    int GetThousandsSeparator() override { return m_model.ThousandsSeparator(); }
    void SetSel(int start, int end) override;
    void GetSel(int* start, int* end) override;
    void SetBorder(int border) override { m_bBorder = border; }
    void SetReadOnly(int read_only) override;
    int GetReadOnly() override { return m_bReadOnly; }
    void SetWheelAsArrows(int on) override { m_bWheelAsArrows = on != 0; }
    void SetNotifyChange(int on) override { m_bNotifyChange = on != 0; }
    void SetLeastText(int length) override { m_nLeastText = length; }
    int GetLeastText() override { return m_nLeastText; }
    // The type decides what a zero or blank value looks like (for example "0" or "0.00") and
    // whether keys go through ordinary or cash-register entry.
    void SetInitialValueType(int type) override;
    int GetInitialValueType() override { return m_model.InitialValueType(); }
    void SetSelectAllOnClick(int on) override { m_bSelectAllOnClick = on; }
    void SetFrameStyle(int style) override;
    void SetColorSet(int colorset) override;

    void SetTextRequired(int on) { m_bTextRequired = on; }
    int GetTextRequired() const { return m_bTextRequired; }
    void GetMaskText(std::string& text) const { text = m_model.Mask(); }

    // The parts its owners use: the mask installed as it is, plain mode, the trace switch.
    void InstallMask(const std::string& mask) { m_model.InstallMask(mask); }
    // In plain mode the model writes texts without mask or clamping and reads them back
    // unfiltered, apart from the length cap.
    void SetPlainMode(int plain) { m_model.SetPlainMode(plain); }
    int GetPlainMode() const { return m_model.PlainMode(); }
    void SetTrace(int on) { m_bTrace = on; }
    zelcontrol::NumericText& Model() { return m_model; }

    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    virtual pal::LRESULT SendCtrlEvent2(pal::WPARAM wParam, pal::LPARAM lParam);

    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    // NumericTextHost
    std::string Text() const override;
    // An end greater than start means a selection; equal values mean a bare caret. The model
    // limits both to the length of the text it read.
    void Selection(int* start, int* end) const override;
    void ReplaceAll(const std::string& text) override;
    // Used for keystrokes. The text has already passed the mask and the caret already lies within
    // it, so both can be applied as they are.
    void SetTextAndCaret(const std::string& text, int caret) override;
    // Called after SetTextAndCaret, so the window already holds the finished text when the parent
    // hears of it.
    void FieldFull() override;

    void Event(int code, pal::LPARAM lParam);
    void RecalcFrame();
    void ReloadColors();
    void PaintFrame();
    void PaintDisabled();
    void OnKey(pal::UINT key, pal::LPARAM lParam, pal::LRESULT* result, bool* handled);
    void OnEnter();
    // The qualified call goes to the base edit, not to this class's own SetSel override; 0 to -1
    // is the edit control's convention for the whole text.
    void SelectAll() { pal::CEdit::SetSel(0, -1); }

    zelcontrol::NumericText m_model;
    PimColor m_crBack;
    PimColor m_crText;
    pal::HBRUSH m_hBrush = nullptr;
    int m_nAlign = zelcontrol::CALIGN_RIGHT;
    int m_bReadOnly = 0;
    int m_bBorder = 1;
    int m_bOneCharSelect = 0;
    int m_bFullSelection = 1;
    int m_bSelectAllOnClick = 0;
    int m_bTextRequired = 0;
    int m_nLeastText = 0;
    bool m_bWheelAsArrows = false;
    bool m_bNotifyChange = false;
    bool m_bChangeArmed = false;
    bool m_bSelectOnFocusClick = false;
    bool m_bFocusJustGained = false;
    int m_nTopInset = 1;
    int m_nFrameStyle = 0;
    int m_nColorSet = 0;
    int m_nTheme = 2;
    int m_bKeepColors = 0;
    int m_bTrace = 1;
};
