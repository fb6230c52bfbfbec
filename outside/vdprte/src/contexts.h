#pragma once

// Script contexts by handle (contexts.cpp).

#include "vdprte/vdprte.h"

namespace vdprte::detail {

HVDPRTECTX CreateContext(HVDPRTE engine);
int ContextAddRef(HVDPRTECTX context);
int ContextRelease(HVDPRTECTX context);
int ContextPrepare(HVDPRTECTX context, int function, void* object);
int ContextExecute(HVDPRTECTX context);
int ContextState(HVDPRTECTX context);
// The AngelScript context of a handle; null for an unknown one.
asIScriptContext* ContextOf(HVDPRTECTX context);

}  // namespace vdprte::detail
