#pragma once

// The script-bound link label (LinkLabel): a click on the link asks the script's OnClick
// first; a true answer keeps the address closed.

#include "../controls/controls.h"
#include "../script/frame.h"

namespace zelcontrol {

class QB_EXPORT buCLinkLabel : public scriptctl::ScriptBound<buCLinkLabel, CLinkLabelEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCLinkLabel> PropertyRows();
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);
};

}  // namespace zelcontrol
