#pragma once

// What the screen-part and dialog controls share: the engine of the script that is running now.

#include <cstdint>

#include "vdprte/vdprte.h"

namespace zelcontrol {

// The engine of the running script; 0 outside a script call.
inline HVDPRTE RunningEngine() {
    asIScriptContext* ctx = asGetActiveContext();
    if (ctx == nullptr) return 0;
    return static_cast<HVDPRTE>(reinterpret_cast<std::uintptr_t>(ctx->GetEngine()->GetUserData()));
}

}  // namespace zelcontrol
