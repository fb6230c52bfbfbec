#pragma once

// The masked edit (type 502): the system's edit field with its colours and two-pixel frame, a
// vertically centred line, an optional input mask, an input-method mode, length rules and the
// key, focus, clipboard and completion events of the text controls.
//
// The mask: each mask character is one entry, an input position of a character class ("9" or
// the digit mask character, "X", "?", ">", "<", "&") or a literal shown as it stands (the
// separators ". , : /", "\" escapes, and every other character; a double-byte character is one
// literal entry of two bytes). Positions in the window text are byte offsets; EntryFromOffset
// and OffsetFromEntry map between them and entries, so a double-byte literal counts as one
// entry of two bytes.

#include <QPointer>
#include <deque>
#include <memory>
#include <string>

#include "pal/controls/edit.h"
#include "pal/gdi.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

// One mask entry.
class QB_EXPORT CMaskData {
public:
    enum MaskKind {
        MASK_DECIMAL = 0,
        MASK_THOUSANDS = 1,
        MASK_TIME = 2,
        MASK_DATE = 3,
        MASK_DIGIT = 4,
        MASK_ALNUM = 5,
        MASK_ALPHA = 6,
        MASK_UPPER = 7,
        MASK_LOWER = 8,
        MASK_ANY = 9,
        MASK_ESCAPED = 10,
        MASK_LITERAL = 11,
    };
    bool IsInput() const { return m_eType >= MASK_DIGIT && m_eType <= MASK_ANY; }
    bool Accepts(unsigned char c) const;
    char ConvertCase(char c) const;
    // The bytes the entry shows (two for a double-byte literal).
    std::string Shown() const { return m_bDoubleByte ? m_strDoubleByte : std::string(1, m_chValue); }
    int Width() const { return m_bDoubleByte ? 2 : 1; }

    int m_eType = MASK_LITERAL;
    char m_chValue = 0;
    std::string m_strDoubleByte;
    int m_bDoubleByte = 0;
};

namespace zelcontrol {

inline constexpr int CIME_DEFAULT = 0;
inline constexpr int CIME_ENGLISH = 1;
inline constexpr int CIME_KOREAN = 2;

class IEditEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetLimitText(int limit) = 0;
    virtual int GetLimitText() = 0;
    virtual void SetFullSelectionMode(pal::BOOL on) = 0;
    virtual pal::BOOL GetFullSelectionMode() = 0;
    virtual void SetBorder(pal::BOOL on) = 0;
    virtual pal::BOOL Create(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id) = 0;
    virtual std::string GetTextString() = 0;
    virtual int GetText(std::string& out) = 0;
    virtual int GetRawText(std::string& out) = 0;
    virtual void SetText(const char* text) = 0;
    virtual std::string GetMaskText() = 0;
    virtual void SetMaskText(const char* mask) = 0;
    virtual std::string GetDisplayText() = 0;
    virtual std::string StripLiterals(const char* text) = 0;
    virtual std::string GetInputText() = 0;
    virtual int SetInputText(const char* text, int keep, pal::BOOL raw) = 0;
    virtual void Reserved22(pal::DWORD value) = 0;
    virtual int Reserved23() = 0;
    virtual void SetSel(int start, int end) = 0;
    virtual void GetSel(int& start, int& end) = 0;
    virtual void SetTextIncludePrompt(pal::BOOL on) = 0;
    virtual pal::BOOL GetTextIncludePrompt() = 0;
    virtual void SetLeastText(int least) = 0;
    virtual int GetLeastText() = 0;
    virtual void SetDigitMaskChar(char c) = 0;
    virtual void SetImeMode(int mode) = 0;
    virtual int GetImeMode() = 0;
    virtual void SetLook(int look) = 0;
    virtual void SetFixedColors(pal::BOOL fixed) = 0;
    virtual void SetColorSet(int set) = 0;
    virtual void SetReadOnlyNormalLook(pal::BYTE on) = 0;
    virtual void SetDisabledTextAlign(int align) = 0;
    virtual void SetBorderColor(PimColor color) = 0;
    virtual void SetNotifyWindow(pal::CWnd* wnd) = 0;

protected:
    ~IEditEx() = default;
};

}  // namespace zelcontrol

// The input-method switches of a window: to native (Korean) input, to alphanumeric input.
QB_EXPORT void ImeSwitchToNative(pal::CWnd* control);
QB_EXPORT void ImeSwitchToAlpha(pal::CWnd* control);
// The switch of an input-method mode (CIME_KOREAN: native, CIME_ENGLISH: alphanumeric; any other
// mode leaves the input as it is).
QB_EXPORT void ImeSwitchToMode(pal::CWnd* control, int mode);

class QB_EXPORT CEditEx : public pal::CEdit,
                          public zelcontrol::IZelUnknownImpl<CEditEx>,
                          public zelcontrol::IEditEx {
public:
    using pal::CWnd::Create;
    CEditEx();
    ~CEditEx() override;
    void* MainInterface() { return static_cast<zelcontrol::IEditEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CEditEx)

    // --- IEditEx ---
    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override;
    PimColor GetForeColor() override { return m_crText; }
    void SetLimitText(int limit) override;
    int GetLimitText() override { return m_nLimit; }
    void SetFullSelectionMode(pal::BOOL on) override { m_bFullSelection = on; }
    pal::BOOL GetFullSelectionMode() override { return m_bFullSelection; }
    void SetBorder(pal::BOOL on) override { m_bBorder = on; }
    pal::BOOL Create(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id) override;
    std::string GetTextString() override;
    int GetText(std::string& out) override;
    int GetRawText(std::string& out) override;
    void SetText(const char* text) override;
    std::string GetMaskText() override;
    void SetMaskText(const char* mask) override;
    std::string GetDisplayText() override;
    std::string StripLiterals(const char* text) override;
    std::string GetInputText() override;
    int SetInputText(const char* text, int keep, pal::BOOL raw) override;
    void Reserved22(pal::DWORD) override {}
    int Reserved23() override { return 0; }
    void SetSel(int start, int end) override;
    void GetSel(int& start, int& end) override;
    void SetTextIncludePrompt(pal::BOOL on) override { m_bIncludePrompt = on; }
    pal::BOOL GetTextIncludePrompt() override { return m_bIncludePrompt; }
    void SetLeastText(int least) override { m_nLeast = least; }
    int GetLeastText() override { return m_nLeast; }
    void SetDigitMaskChar(char c) override { m_chDigitMask = c; }
    void SetImeMode(int mode) override;
    int GetImeMode() override { return m_nImeMode; }
    void SetLook(int look) override;
    void SetFixedColors(pal::BOOL fixed) override { m_bFixedColors = fixed; }
    void SetColorSet(int set) override;
    void SetReadOnlyNormalLook(pal::BYTE on) override { m_bReadOnlyNormalLook = on; }
    void SetDisabledTextAlign(int align) override { m_nDisabledAlign = align; }
    void SetBorderColor(PimColor color) override { m_crBorder = color; }
    // Events go to this window instead of the parent while it lives; once it is gone they go to
    // the parent again and nothing of it is read.
    void SetNotifyWindow(pal::CWnd* wnd) override {
        if (wnd != nullptr) m_pNotifyWnd = wnd;
    }
    pal::CWnd* NotifyWindow() const { return m_pNotifyWnd; }

    // --- window side ---
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    virtual pal::LRESULT SendCtrlEvent2(pal::WPARAM wParam, pal::LPARAM lParam);
    // A typed character was refused (does nothing here).
    virtual void OnInvalidChar(pal::UINT ch) { (void)ch; }

    // --- mask model ---
    void ClearMask();
    bool IsInputPosition(int pos) const;
    int DeleteRange(int start, int end);
    int InsertChar(int pos, char c);
    int SetCharAt(int pos, char c);
    int NextInputPosition(int pos) const;
    int FirstEmptyPosition(int pos) const;
    void UpdateWindowText(int caret);
    void MoveCaretToNextInput(int pos);
    void MoveCaretToPrevInput(int pos);
    void SelectInput();
    int MaskCount() const { return static_cast<int>(m_mask.size()); }
    const CMaskData* MaskEntry(int index) const {
        return index >= 0 && index < MaskCount() ? m_mask[static_cast<std::size_t>(index)].get() : nullptr;
    }
    bool InsertMode() const { return m_bInsertMode; }
    // Byte offset of the window text <-> mask entry (with no mask: the offset itself). An offset
    // inside a double-byte entry gives that entry, or the next one with `round_up`.
    int EntryFromOffset(int offset, bool round_up = false) const;
    int OffsetFromEntry(int entry) const;

    // Members the embedding controls set.
    void SetTextRequired(pal::BOOL on) { m_bTextRequired = on; }
    pal::BOOL GetTextRequired() const { return m_bTextRequired; }
    void SetOwnerCombo(pal::CWnd* combo) { m_pOwnerCombo = combo; }
    void SetCharPreFilter(pal::BYTE on) { m_bCharFilter = on; }
    void SetAllowSpace(pal::BOOL on) { m_bAllowSpace = on; }
    void SetUseFixedFont(pal::BOOL on) { m_bUseFixedFont = on; }
    int TopInset() const { return m_nTopInset; }

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    // After the base handling: the caret of a focused masked line shows the typing mode.
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;

protected:
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;
    void OnNcCalcSize(pal::BOOL calc_valid_rects, pal::NCCALCSIZE_PARAMS* params) override;
    void OnNcPaint() override;

private:
    bool Masked() const { return !m_mask.empty() && !(GetStyle() & pal::ES_READONLY); }
    bool SingleLine() const { return !(GetStyle() & pal::ES_MULTILINE); }
    pal::LRESULT Event(int code, pal::LPARAM lParam);
    pal::LRESULT Event2(int code, pal::LPARAM lParam);
    void Redraw();
    void RecalcFrame();
    void RefreshTheme();
    bool ReadOnlyLook() const;
    // The selection as mask entries.
    void EntrySel(int& start, int& end) const;
    pal::LRESULT HandleKeyDown(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT HandleChar(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT HandleClipboard(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam);
    void PaintDisabled();
    void ShapeCaret();
    std::string TrimmedText();

    pal::CBrush m_brBack;
    PimColor m_crBack;
    PimColor m_crText;
    pal::BOOL m_bBorder = 1;
    int m_nLimit = 32767;
    int m_nLeast = 0;
    int m_nTopInset = 2;
    pal::BYTE m_bFocusArrived = 0;
    pal::BOOL m_bFullSelection = 1;
    pal::BOOL m_bIncludePrompt = 0;
    pal::BOOL m_bTextRequired = 0;
    std::deque<std::unique_ptr<CMaskData>> m_mask;
    bool m_bInsertMode = true;
    char m_chPrompt = ' ';
    char m_chDecimal = '.';
    char m_chThousands = ',';
    char m_chTime = ':';
    char m_chDate = '/';
    int m_nSettingText = 0;
    char m_chDigitMask = '9';
    pal::BYTE m_bReadOnlyNormalLook = 0;
    pal::BYTE m_bCharFilter = 0;
    pal::BYTE m_bPasswordReadOnly = 0;
    pal::BOOL m_bAllowSpace = 1;
    // Guarded: both are set from outside and may go before the edit.
    QPointer<pal::CWnd> m_pNotifyWnd;
    QPointer<pal::CWnd> m_pOwnerCombo;
    pal::HFONT m_hFixedFont = nullptr;
    pal::BOOL m_bUseFixedFont = 0;
    int m_nLook = 0;
    int m_nTheme = 2;
    pal::BOOL m_bFixedColors = 0;
    int m_nColorSet = 0;
    int m_nDisabledAlign = zelcontrol::CTA_MIDDLELEFT;
    PimColor m_crBorder;
    int m_nImeMode = zelcontrol::CIME_DEFAULT;
};

// zelCreateObject(502) as the edit's interface.
QB_EXPORT_C zelcontrol::IEditEx* zelCreateEdit();
