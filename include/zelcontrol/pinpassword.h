#pragma once

// The interface of the account PIN entry (type 545), as the dialogs of other libraries reach
// it: made by zelPINPassword (count 1, no window yet), its window made with GetWnd()->Create,
// freed through GetUnknown()->Release(). The control tells its parent of a check that was asked
// for (RequestPinCheck) with WM_USER+2002, event 999, lParam the answer text: "TRUE" when the
// host accepted the PIN (GetCheckedPin gives that PIN), else the host's message.

#include <string>

#include "pal/types.h"
#include "qb/export.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

// The event code of a PIN check's answer.
inline constexpr int CE_PINCHECK = 999;

class IPINPassword {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetText(const char* text) = 0;
    virtual void GetText(std::string& text) = 0;
    virtual void LoadSavedPin() = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual void RequestPinCheck() = 0;
    virtual bool IsPinComplete() = 0;
    virtual void SetKeepColors(int value) = 0;
    virtual void SetEditBackColor(PimColor color) = 0;
    virtual void SetCheckBackColor(PimColor color) = 0;
    virtual void SetEditForeColor(PimColor color) = 0;
    virtual void SetColorSet(int value) = 0;
    // The PIN of the last check the host accepted, whatever the field holds since (the parent
    // reads it on event 999's "TRUE"); empty when the last check was refused or none came back.
    virtual void GetCheckedPin(std::string& pin) = 0;

protected:
    ~IPINPassword() = default;
};

}  // namespace zelcontrol

// zelCreateObject(545) as the control's interface.
QB_EXPORT_C zelcontrol::IPINPassword* zelPINPassword();
