// The script types of the futures order books.

#include "orderbook.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

template <class T>
void HogaSetCode(T* self, const String& code) {
    self->SetCode(code.text());
}
template <class T>
double HogaGetItemData(T* self, int item) {
    // For both order book types the answer is 0.0 whatever the item.
    return self->GetItemData(item);
}

template <class T>
const ScriptTypeBinding& OrderBookBinding(const char* type) {
    // These statics exist once per T, so the two order book types have separate tables with equal
    // contents.
    static const ScriptMethodPtr methods[] = {
        {11138, FunctionPtr(&HogaSetCode<T>)},
        {11282, FunctionPtr(&HogaGetItemData<T>)},
    };
    static const int events[] = {60};
    // The counts are written by hand and must follow the tables: two methods, no property
    // defaults, one event. The binding is built on the first call, so the type name passed then
    // stays for good.
    static const ScriptTypeBinding binding{2, methods, 0, nullptr, 1, events, type};
    return binding;
}

}  // namespace

const ScriptTypeBinding& buCFutureHoga::Binding() {
    return OrderBookBinding<buCFutureHoga>("FutureHoga");
}

bool buCFutureHoga::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCFutureHoga>(engine, name, Binding());
}

const ScriptTypeBinding& buCGlobalFutureHoga::Binding() {
    return OrderBookBinding<buCGlobalFutureHoga>("GlobalFutureHoga");
}

bool buCGlobalFutureHoga::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCGlobalFutureHoga>(engine, name, Binding());
}

}  // namespace zelcontrol
