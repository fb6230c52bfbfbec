#pragma once

// The script-bound push button (Button) and check box (CheckBox).

#include "frame.h"
#include "zelcontrol/buttons.h"

namespace zelcontrol {

class QB_EXPORT buCButton : public scriptctl::ScriptBound<buCButton, CButtonEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;

    // CBT_PUSHDOWN 0, CBT_TOGGLE 1, CBT_POPUPMENU 2 (corner mark); other values are kept only.
    void SetButtonStyle(pal::UINT style);
    pal::UINT GetButtonStyle() const { return m_nStyle; }

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    pal::UINT m_nStyle = 0;
};

class QB_EXPORT buCCheck : public scriptctl::ScriptBound<buCCheck, CCheckEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;

    // The border colour as last set (the plain check box keeps it without a reader).
    void PutBorderColor(PimColor color) {
        m_crBorderSet = color;
        SetBorderColor(color);
    }
    PimColor GetBorderColor() const { return m_crBorderSet; }

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    PimColor m_crBorderSet = ColorsetMakePimColor(18, 0.0f, 0.0f);
};

}  // namespace zelcontrol
