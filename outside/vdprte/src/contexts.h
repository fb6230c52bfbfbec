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
int ContextResume(HVDPRTECTX context);
int ContextSuspendActive(bool engine_keeps);
void ContextSetFuncType(HVDPRTECTX context, int type);
int ContextFuncType(HVDPRTECTX context);
int ActiveFuncType();
void ContextSetAutoRelease(HVDPRTECTX context, bool on);
void ContextSetLooping(HVDPRTECTX context, bool on);
bool ContextLooping(HVDPRTECTX context);
void ContextSetReturnVar(HVDPRTECTX context, int type, pal::VARIANT* variant);
// The AngelScript context of a handle; null for an unknown one.
asIScriptContext* ContextOf(HVDPRTECTX context);

}  // namespace vdprte::detail
