#pragma once

// The script-bound report list (ListCtrl): a row click, double click or right click runs the
// script's event with the selected row.

#include "../script/frame.h"
#include "zelcontrol/list.h"

namespace zelcontrol {

class QB_EXPORT buCListCtrl : public scriptctl::ScriptBound<buCListCtrl, CListCtrlEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCListCtrl> PropertyRows();
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

private:
    // The frame is drawn anew after a property changed.
    void RefreshFrame();
};

}  // namespace zelcontrol
