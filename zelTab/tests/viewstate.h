#pragma once

// What a hosted outside list view reports of itself, for the tests of the cells that host one.

#include <string>

#include "pal/com/bstr.h"
#include "rizviews.h"

namespace viewtest {

// The view's state: "layout|code|rows|exports|refreshes".
inline std::string ViewState(pal::IDispatch* view) {
    if (view == nullptr) return "<no view>";
    pal::VARIANT result;
    pal::DISPPARAMS none;
    view->Invoke(rizviews::kDispIdState, pal::GUID_NULL, 0, pal::DISPATCH_METHOD, &none, &result, nullptr,
                 nullptr);
    std::string text = result.vt == pal::VT_BSTR ? pal::com::BstrToCp949(result.bstrVal) : "";
    pal::VariantClear(&result);
    return text;
}

// Field `index` of a state.
inline std::string FieldOf(const std::string& state, int index) {
    std::size_t from = 0;
    for (int i = 0; i < index; ++i)
        from = state.find('|', from) + 1;
    return state.substr(from, state.find('|', from) - from);
}

}  // namespace viewtest
