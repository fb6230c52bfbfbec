// The code editor's calls: the drop-code interlock.

#include "zodori.h"

namespace {
int g_dropInterLock = 0;
}

QB_EXPORT_C int vdd_GetDropCodeInterLock() {
    return g_dropInterLock;
}

namespace zodori {
void SetDropCodeInterLock(int on) {
    g_dropInterLock = on;
}
}  // namespace zodori
