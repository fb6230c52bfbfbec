/*
 * Hands out one shared manager and, per call, a new load view sampling it, or null for older
 * system codes.
 */
#include "cpuview.h"
#include "deskmanager.h"
#include "vdsysmng/vdsysmng.h"

vdsysmng::IDeskManager* mng_GetIDeskManager() {
    // Lives until the library is unloaded.
    static vdsysmng::CDeskManager manager;
    return &manager;
}

vdsysmng::ICPUState* mng_GetICPUStateView() {
    vdsysmng::IDeskManager* manager = mng_GetIDeskManager();
    return manager->IsWin2000OrLater() ? new vdsysmng::CCPUView(manager) : nullptr;
}
