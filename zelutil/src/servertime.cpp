// The offset between the local clock and the host's clock.

#include <atomic>
#include <ctime>

#include "internal.h"
#include "pal/clock.h"
#include "zelutil/syspath.h"

namespace zelutil::detail {

namespace {

constexpr std::int64_t kDay = 24LL * 60 * 60 * 10'000'000;  // 100 ns units

std::atomic<std::int64_t> g_offset{0};

}  // namespace

std::optional<std::int64_t> ServerOffsetFor(const pal::SYSTEMTIME& local_now, int hour, int minute,
                                            int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999) {
        return std::nullopt;
    }
    pal::FILETIME t0;
    if (!pal::SystemTimeToFileTime(local_now, t0)) return std::nullopt;
    pal::SYSTEMTIME host = local_now;
    host.wHour = static_cast<pal::WORD>(hour);
    host.wMinute = static_cast<pal::WORD>(minute);
    host.wSecond = static_cast<pal::WORD>(second);
    host.wMilliseconds = static_cast<pal::WORD>(millisecond);
    pal::FILETIME t1;
    if (!pal::SystemTimeToFileTime(host, t1)) return std::nullopt;
    std::int64_t offset = pal::FileTimeToInt(t1) - pal::FileTimeToInt(t0);
    // The host's time of day belongs to the nearer date: just before midnight on one side and
    // just after it on the other is a few minutes apart, not a day.
    if (offset > kDay / 2) {
        offset -= kDay;
    } else if (offset < -kDay / 2) {
        offset += kDay;
    }
    return offset;
}

std::int64_t ServerTimeAt(const pal::SYSTEMTIME& local_now, std::int64_t offset) {
    pal::FILETIME now;
    if (!pal::SystemTimeToFileTime(local_now, now)) return 0;
    pal::SYSTEMTIME st;
    if (!pal::FileTimeToSystemTime(pal::IntToFileTime(pal::FileTimeToInt(now) + offset), st)) return 0;
    if (st.wYear < 1900) return 0;
    std::tm tm{};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(t);
}

std::int64_t ServerTimeOffset() {
    return g_offset.load();
}

}  // namespace zelutil::detail

void zelSyncServerTime(int hour, int minute, int second, int millisecond) {
    const auto offset =
        zelutil::detail::ServerOffsetFor(pal::GetLocalTime(), hour, minute, second, millisecond);
    // Fields out of range leave the last offset in place.
    if (offset) zelutil::detail::g_offset.store(*offset);
}

std::int64_t zelGetServerTime() {
    return zelutil::detail::ServerTimeAt(pal::GetLocalTime(), zelutil::detail::g_offset.load());
}
