// The outside platform data library's store.

#include "zodori.h"

#include <atomic>

namespace {
std::atomic<int> g_esc_enabled{1};
}

QB_EXPORT_C void vdd_SetESCKeyEnable(int enable) {
    g_esc_enabled.store(enable != 0 ? 1 : 0);
}

QB_EXPORT_C int vdd_GetESCKeyEnable() {
    return g_esc_enabled.load();
}
