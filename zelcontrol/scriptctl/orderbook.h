#pragma once

// The script types of the futures order books (FutureHoga, GlobalFutureHoga). Scripts may
// declare them and call their methods, but no control stands behind them: they make no
// window, are registered with their container all the same and give fixed answers.

#include "../script/frame.h"

namespace zelcontrol {

template <class T>
class buCOrderBookBase : public scriptctl::ScriptBound<T, scriptctl::CScriptWnd> {
public:
    // Takes an id as every creation does and applies the hidden flag; makes no window, but
    // the container counts the control: as no window is ever destroyed, the unregistration
    // comes from the control's end (ncsCUICFoundation's destructor). Always -1.
    int CreateControlWindow(pal::HWND parent, int, int, int, int, pal::UINT flags) override {
        NextControlId();
        if ((flags & scriptctl::kHiddenFlag) != 0) this->put_Visible(0);
        SendRegisterNotice(this, parent);
        return -1;
    }
    int GetPropertyText(std::string_view name, std::string* out) override {
        if (ncsCUICFoundation::GetPropertyText(name, out) == 0) out->clear();
        return 1;
    }
    int PutPropertyText(std::string_view name, std::string_view value) override {
        if (ncsCUICFoundation::PutPropertyText(name, value) == 0) this->Redraw();
        return 1;
    }
    void SetCode(const std::string&) {}
    double GetItemData(int) { return 0.0; }
};

class QB_EXPORT buCFutureHoga : public buCOrderBookBase<buCFutureHoga> {
public:
    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);
};

class QB_EXPORT buCGlobalFutureHoga : public buCOrderBookBase<buCGlobalFutureHoga> {
public:
    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);
};

}  // namespace zelcontrol
