#pragma once

// The server automation window: keeps whether the user's account agreed to a server-side
// automatic service and shows the service announcement when it has not.

#include "pal/wnd.h"
#include "qb/export.h"

class IServerAuto : public pal::CWnd {
public:
    // Shows the announcement dialog; always 1.
    virtual int ShowStipulation() = 0;
    // Shows the announcement when the service is not agreed (queued while an agreement inquiry
    // is pending); always 1.
    virtual int CheckService(const char* pszText, int nValue) = 0;
};

// A new window object (its window not yet made); the caller owns it and deletes it.
QB_EXPORT_C IServerAuto* zelCoreCom_IServerAuto();
