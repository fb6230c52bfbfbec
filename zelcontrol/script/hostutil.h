#pragma once

// What the screen-part and dialog controls share: a case-blind name comparison and the engine of
// the script that is running now.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "vdprte/vdprte.h"

namespace zelcontrol {

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The engine of the running script; 0 outside a script call.
inline HVDPRTE RunningEngine() {
    asIScriptContext* ctx = asGetActiveContext();
    if (ctx == nullptr) return 0;
    return static_cast<HVDPRTE>(reinterpret_cast<std::uintptr_t>(ctx->GetEngine()->GetUserData()));
}

}  // namespace zelcontrol
