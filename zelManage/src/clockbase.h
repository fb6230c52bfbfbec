#pragma once

// The clock of the client log and the trace: a base time in whole seconds and the
// performance counter value taken at that moment; a reading adds the elapsed counter time.

#include <cstdint>

#include "pal/clock.h"
#include "zelManage/usertrace.h"

namespace zelmng {

struct ClockBase {
    std::uint64_t base_seconds = 0;
    std::int64_t base_counter = 0;

    // Milliseconds since the base counter value (0 when the frequency is 0).
    std::int64_t ElapsedMs() const {
        const std::int64_t frequency = pal::QueryPerformanceFrequency();
        if (frequency == 0) return 0;
        const std::int64_t diff = pal::QueryPerformanceCounter() - base_counter;
        return diff / frequency * 1000 + diff % frequency * 1000 / frequency;
    }

    void Stamp(CMngTime& clock) const {
        const std::int64_t elapsed = ElapsedMs();
        clock.SetLocal(static_cast<std::int64_t>(base_seconds) + elapsed / 1000,
                       static_cast<int>(elapsed % 1000));
    }
};

inline std::uint64_t Join64(std::uint32_t low, std::uint32_t high) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace zelmng
