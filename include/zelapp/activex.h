#pragma once

// What a script object of an ActiveX control type offers native code: the control's interface.
// The host that makes such script objects (for the types of its control list) registers them
// as reference types whose native object begins with this interface, so that a script value of
// that type, seen as a native address, is an IActiveXScriptObject*.

#include "pal/com/unknown.h"

namespace zelapp {

class IActiveXScriptObject {
public:
    // The control's dispatch interface, without an added reference; null when the control is
    // gone. Valid while the script object lives.
    virtual pal::IUnknown* GetControlDispatch() = 0;

protected:
    ~IActiveXScriptObject() = default;
};

}  // namespace zelapp
