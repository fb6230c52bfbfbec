// The microsecond stopwatch on the high-resolution counter.

#include <atomic>

#include "pal/clock.h"
#include "zelutil/helpers.h"

namespace {

// The reading of Stopwatch_Start; 0 until the first start.
std::atomic<std::int64_t> g_start{0};

// Microseconds between two counter readings, without overflowing the product.
std::int64_t Span(std::int64_t from, std::int64_t to) {
    const std::int64_t frequency = pal::QueryPerformanceFrequency();
    if (frequency <= 0) return -1;
    const std::int64_t ticks = to - from;
    return ticks / frequency * 1'000'000 + ticks % frequency * 1'000'000 / frequency;
}

}  // namespace

void Stopwatch_Start() {
    g_start.store(pal::QueryPerformanceCounter());
}

std::int64_t Stopwatch_GetTimeSpan() {
    return Span(g_start.load(), pal::QueryPerformanceCounter());
}

int Stopwatch_GetClock(std::int64_t* reading) {
    if (reading == nullptr || pal::QueryPerformanceFrequency() <= 0) return 0;
    *reading = pal::QueryPerformanceCounter();
    return 1;
}

std::int64_t Stopwatch_GetClockSpan(const std::int64_t* earlier) {
    if (earlier == nullptr) return -1;
    return Span(*earlier, pal::QueryPerformanceCounter());
}
