// The ELW price limits.

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "zodori.h"

namespace {
// Works out an upper and a lower price limit from a base price and a shared percentage band.
std::atomic<int> g_band_percent{30};
}

namespace zodori {
void SetElwLimitBand(int percent) {
    g_band_percent.store(std::clamp(percent, 0, 100));
}
}  // namespace zodori

QB_EXPORT_C int vdd_GetElwCodeUpDownPrice(int current, int last, int* upper, int* lower) {
    const std::int64_t base = last > 0 ? last : current > 0 ? current : 0;
    const std::int64_t band = g_band_percent.load();
    // 64-bit arithmetic keeps the product from overflowing. Base 1005 with band 30 gives 1306 and
    // 703, fractions dropped.
    const std::int64_t up = base * (100 + band) / 100;
    const std::int64_t down = base * (100 - band) / 100;
    if (upper != nullptr) *upper = static_cast<int>(std::min<std::int64_t>(up, INT32_MAX));
    if (lower != nullptr) *lower = static_cast<int>(down);
    return base > 0 ? 1 : 0;
}
