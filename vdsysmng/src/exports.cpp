#include "deskmanager.h"
#include "vdsysmng/vdsysmng.h"

vdsysmng::IDeskManager* mng_GetIDeskManager() {
    // Lives until the library is unloaded.
    static vdsysmng::CDeskManager manager;
    return &manager;
}
