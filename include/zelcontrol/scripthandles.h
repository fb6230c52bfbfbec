#pragma once

// Checked handles that stand for objects in what scripts see: scripts never hold addresses.
// A handle is a 32-bit number from a process table (UI thread); a handle of another kind, or
// one whose object was dropped, resolves to null.

#include <cstdint>

#include "qb/export.h"

namespace zelcore {
class IZelSite;
}

namespace zelcontrol {

class IVDPUIC;

using ScriptHandle = std::uint32_t;

// The handle of a site (the screen's host, handed to "_OnInitialize(Hwnd h)"); the same site
// keeps its handle while it is registered.
QB_EXPORT ScriptHandle SiteHandle(zelcore::IZelSite* site);
QB_EXPORT zelcore::IZelSite* SiteFromHandle(ScriptHandle handle);
QB_EXPORT void DropSiteHandle(zelcore::IZelSite* site);

// The handle of a script control (what a screen's "int OnInitialUpdate()" returns).
QB_EXPORT ScriptHandle ControlHandle(IVDPUIC* control);
QB_EXPORT IVDPUIC* ControlFromHandle(ScriptHandle handle);
// Drops the control's handle and its script object entries (the control's end).
QB_EXPORT void DropControlHandle(IVDPUIC* control);

// The script object at an address of engine memory (a module's Screen global) and the control
// it is, recorded by the script factories when they construct it.
QB_EXPORT void RegisterScriptObject(const void* address, IVDPUIC* control);
QB_EXPORT void UnregisterScriptObject(const void* address);
QB_EXPORT IVDPUIC* ControlFromScriptObject(const void* address);

}  // namespace zelcontrol
