#pragma once

// The script-bound system monitor (GraphSysMon): the script feeds the gauges and marks; a
// double click tells the parent (the plain control's notice) and then runs OnDBLClick.

#include "../controls/panels.h"
#include "../script/frame.h"

namespace zelcontrol {

class QB_EXPORT buCGraphSysMon : public scriptctl::ScriptBound<buCGraphSysMon, CGraphSysMon> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCGraphSysMon> PropertyRows();

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
};

}  // namespace zelcontrol
