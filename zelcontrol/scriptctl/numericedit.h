/*
 * Declares the numeric edit that scripts can create and drive. Window creation, property access as
 * text, control events and the window procedure are overrides, while the static members supply the
 * property table and the type binding used for registration with a script engine.
 */
#pragma once

// The script-bound numeric edit (NumericEdit).

#include "../controls/numedit.h"
#include "../script/frame.h"

namespace zelcontrol {

class QB_EXPORT buCNumericEdit : public scriptctl::ScriptBound<buCNumericEdit, CNumericEditEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCNumericEdit> PropertyRows();
    void OnPropertiesLoaded(IScriptPropertyManager* properties) override;
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    void SetAutoFocus(int on) { m_bAutoFocus = on; }
    int GetAutoFocus() const { return m_bAutoFocus; }

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void RecalcFrame();
    // On by default. The value is kept and handed back as the int it was set to, not reduced to 0
    // or 1.
    int m_bAutoFocus = 1;
};

}  // namespace zelcontrol
