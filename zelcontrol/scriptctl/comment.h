#pragma once

// The script-bound comment control (CommentCtrl): a click runs OnClick; a click on the close
// mark asks OnCloseButtonClick, and a false answer hides the control.

#include "../controls/panels.h"
#include "../script/frame.h"

namespace zelcontrol {

class QB_EXPORT buCCommentCtrl : public scriptctl::ScriptBound<buCCommentCtrl, CCommentCtrl> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCCommentCtrl> PropertyRows();
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);
};

}  // namespace zelcontrol
