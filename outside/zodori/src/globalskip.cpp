// The frame that a global-code publication passes over.

#include <atomic>

#include "zodori.h"

namespace {
std::atomic<std::uint32_t> g_skip_frame{0};
}

QB_EXPORT_C void vdd_SetGlobalSkipHwnd(std::uint32_t frame) {
    g_skip_frame.store(frame);
}

QB_EXPORT_C std::uint32_t vdd_GetGlobalSkipHwnd() {
    return g_skip_frame.load();
}
