/*
 * Declares a masked edit control for scripts, reached by property name as text, by typed
 * accessors, or through the table that Binding() returns. The style accessors share one word,
 * m_dwEditStyle. SetStyleBit changes it, while EditStyle, HasStyle and IsMultiline answer from it
 * without asking a window, so they work the same before and after creation.
 */
#pragma once

// The script-bound masked edit (Edit). It keeps its window style bits itself, so that style
// properties read before the window exists shape the window when it is made.

#include <string>

#include "../script/frame.h"
#include "zelcontrol/editex.h"

namespace zelcontrol {

class QB_EXPORT buCMaskEdit : public scriptctl::ScriptBound<buCMaskEdit, CEditEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCMaskEdit> PropertyRows();
    void LoadProperties(IScriptPropertyManager* properties) override;
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    pal::DWORD EditStyle() const { return m_dwEditStyle; }
    // True when at least one of the bits is set, not when all are: on the initial 0x80,
    // HasStyle(kEsAutoHScroll | kEsReadOnly) is true.
    bool HasStyle(pal::DWORD bits) const { return (m_dwEditStyle & bits) != 0; }
    bool IsMultiline() const { return HasStyle(kEsMultiline); }
    void PutMask(std::string_view mask);
    std::string ScriptText();  // get_Text: a password text in its casing
    void SetTextAlign(pal::UINT align);
    pal::UINT GetTextAlign() const;
    void SetCharacterCasing(pal::UINT casing);
    pal::UINT GetCharacterCasing() const;
    void SetScrollBars(pal::UINT bars);
    pal::UINT GetScrollBars() const;
    // Changes the stored word and tells no window. Other bits survive: 0x84 with kEsMultiline
    // switched off becomes 0x80.
    void SetStyleBit(pal::DWORD bit, bool on) {
        m_dwEditStyle = on ? (m_dwEditStyle | bit) : (m_dwEditStyle & ~bit);
    }
    void SetReadOnlyStyle(bool on);
    void SetAutoFocus(int on) { m_bAutoFocus = on; }
    int GetAutoFocus() const { return m_bAutoFocus; }

    // Left alignment has no constant because the platform's edit style for it is 0: neither
    // kEsCenter nor kEsRight set.
    static constexpr pal::DWORD kEsCenter = 0x1;
    static constexpr pal::DWORD kEsRight = 0x2;
    static constexpr pal::DWORD kEsMultiline = 0x4;
    static constexpr pal::DWORD kEsUpper = 0x8;
    static constexpr pal::DWORD kEsLower = 0x10;
    static constexpr pal::DWORD kEsPassword = 0x20;
    static constexpr pal::DWORD kEsAutoHScroll = 0x80;
    static constexpr pal::DWORD kEsReadOnly = 0x800;
    static constexpr pal::DWORD kEsHScroll = 0x100000;
    static constexpr pal::DWORD kEsVScroll = 0x200000;

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void RecalcFrame();

    std::string m_strText;
    int m_bAutoFocus = 1;
    pal::BOOL m_bUseFixedSysShadow = 0;  // UseFixedSys as last set
    pal::DWORD m_dwEditStyle = kEsAutoHScroll;
};

}  // namespace zelcontrol
