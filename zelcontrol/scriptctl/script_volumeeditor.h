/*
 * Puts a script face on the quantity editor: property texts and bound methods come in here and end
 * in the setters of CVolumeEditor or its inner edit, while its notices go out through
 * SendCtrlEvent.
 */
#pragma once

// The script-bound order-quantity editor (PriceEditor).

#include "../script/frame.h"
#include "../trading/volumeeditor.h"

namespace zelcontrol {

class QB_EXPORT buCVolumeEditor : public scriptctl::ScriptBound<buCVolumeEditor, CVolumeEditor> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCVolumeEditor> PropertyRows();
    void put_Tabstop(int v) override;
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    // put_Text: the numeric field's own setter (formats), only while the field has a window.
    void PutEditText(const char* text);
    std::string PlainText() { return GetPlainTextString(); }
    void SetAutoFocus(int on) { m_bAutoFocus = on; }
    int GetAutoFocus() const { return m_bAutoFocus; }
    // Hands out the inner edit itself, not a copy, so the reference must not outlive the editor.
    CNumericEditEx& Field() { return m_edit; }

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

private:
    // On from the start; SendCtrlEvent passes it along with each notice.
    int m_bAutoFocus = 1;
};

}  // namespace zelcontrol
