/*
 * Converts between calendar fields, FILETIME, Unix seconds and local time, and supplies the
 * millisecond and nanosecond counters. Signed 100 ns ticks since 1601 are the common form: fields
 * become a day number and then ticks, and the way back splits the ticks again. Local time takes
 * its zone rules from the C library. The counters share the monotonic clock, so setting the wall
 * clock does not move them. The crash handler calls the FILETIME conversions after a fatal signal,
 * so those must stay free of allocation and locks.
 */
#include "pal/clock.h"

#include <time.h>

#include <cerrno>

namespace pal {

namespace {

constexpr std::int64_t kTicksPerMs = 10'000;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerDay = kTicksPerSecond * 86'400;
// 1601-01-01 to 1970-01-01, in 100 ns ticks.
constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first: -1 gives era -1 and yoe
    // 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // (153 * mp + 2) / 5 is the number of days before month mp counted from March: 0, 31, 61 for
    // March, April, May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01, era 4 and doe 135080 sum to 719468, so
    // the result is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t y;
    unsigned m;
    unsigned d;
};

constexpr Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing by 365. Day 1460, the first leap day of
    // the era, gives 1459 / 365 = 3 and stays in year 3.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2 ? 1 : 0), m, d};
}

// -134774, as 1601 lies before 1970; subtracting it makes day numbers count from 1601.
constexpr std::int64_t kDays1601 = DaysFromCivil(1601, 1, 1);

bool IsLeap(unsigned y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(unsigned y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The range the Windows calls accept (years 1601 to 30827).
bool FieldsValid(const SYSTEMTIME& st) {
    if (st.wYear < 1601 || st.wYear > 30827) return false;
    if (st.wMonth < 1 || st.wMonth > 12) return false;
    // The month must be checked first, because DaysInMonth indexes its table with it.
    if (st.wDay < 1 || st.wDay > DaysInMonth(st.wYear, st.wMonth)) return false;
    return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Rounds toward minus infinity: -1 by 10'000'000 gives -1, where plain division gives 0.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

SYSTEMTIME FromTm(const struct tm& tm, WORD ms) {
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = ms;
    return st;
}

std::int64_t MonotonicNs() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

std::int64_t FileTimeToInt(const FILETIME& ft) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                     ft.dwLowDateTime);
}

FILETIME IntToFileTime(std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(u & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(u >> 32);
    return ft;
}

SYSTEMTIME GetLocalTime() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm {};
    ::localtime_r(&ts.tv_sec, &tm);
    return FromTm(tm, static_cast<WORD>(ts.tv_nsec / 1'000'000));
}

SYSTEMTIME GetSystemTime() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    SYSTEMTIME st;
    FileTimeToSystemTime(IntToFileTime(UnixToFileTime(ts.tv_sec) + ts.tv_nsec / 100), st);
    return st;
}

bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& out) {
    if (!FieldsValid(st)) return false;
    std::int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) - kDays1601;
    // The year limit in FieldsValid keeps this sum within 64 bits. The hour is widened so that the
    // seconds of the day are multiplied in 64 bits as well.
    std::int64_t ticks =
        days * kTicksPerDay +
        (static_cast<std::int64_t>(st.wHour) * 3600 + st.wMinute * 60 + st.wSecond) * kTicksPerSecond +
        static_cast<std::int64_t>(st.wMilliseconds) * kTicksPerMs;
    out = IntToFileTime(ticks);
    return true;
}

bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& out) {
    std::int64_t ticks = FileTimeToInt(ft);
    if (ticks < 0) return false;  // the top bit set is out of range, as on Windows
    std::int64_t days = ticks / kTicksPerDay;
    std::int64_t rest = ticks % kTicksPerDay;
    Civil c = CivilFromDays(days + kDays1601);
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(c.y);
    st.wMonth = static_cast<WORD>(c.m);
    st.wDay = static_cast<WORD>(c.d);
    // Day 134774, 1970-01-01, gives 134775 % 7 = 4, a Thursday with Sunday as 0.
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
    st.wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond) % 60);
    st.wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
    st.wMilliseconds = static_cast<WORD>(rest / kTicksPerMs % 1000);
    out = st;
    return true;
}

bool LocalSystemTimeToUtc(const SYSTEMTIME& local, SYSTEMTIME& utc) {
    if (!FieldsValid(local)) return false;
    struct tm tm {};
    tm.tm_year = local.wYear - 1900;
    tm.tm_mon = local.wMonth - 1;
    tm.tm_mday = local.wDay;
    tm.tm_hour = local.wHour;
    tm.tm_min = local.wMinute;
    tm.tm_sec = local.wSecond;
    tm.tm_isdst = -1;  // let the zone rules decide
    // -1 is also the valid time one second before 1970, so only errno tells a failure apart, and
    // it has to be cleared beforehand.
    errno = 0;
    time_t t = ::mktime(&tm);
    if (t == static_cast<time_t>(-1) && errno != 0) return false;
    std::int64_t ticks = UnixToFileTime(t) + static_cast<std::int64_t>(local.wMilliseconds) * kTicksPerMs;
    // A local time early on 1601-01-01 east of Greenwich gives negative ticks here and is refused.
    return FileTimeToSystemTime(IntToFileTime(ticks), utc);
}

bool UtcSystemTimeToLocal(const SYSTEMTIME& utc, SYSTEMTIME& local) {
    FILETIME ft;
    if (!SystemTimeToFileTime(utc, ft)) return false;
    // Whole seconds only; the milliseconds are carried over from utc below, as zone offsets do not
    // change them.
    time_t t = static_cast<time_t>(FileTimeToUnix(FileTimeToInt(ft)));
    struct tm tm {};
    if (::localtime_r(&t, &tm) == nullptr) return false;
    // The zone shift can move a valid UTC date past either end of the range.
    if (tm.tm_year + 1900 < 1601 || tm.tm_year + 1900 > 30827) return false;
    local = FromTm(tm, utc.wMilliseconds);
    return true;
}

std::int64_t FileTimeToUnix(std::int64_t filetime) {
    // Floors, so one tick before 1970 is second -1 and not 0.
    return FloorDiv(filetime - kUnixEpochTicks, kTicksPerSecond);
}

std::int64_t UnixToFileTime(std::int64_t unix_seconds) {
    return unix_seconds * kTicksPerSecond + kUnixEpochTicks;
}

DWORD GetTickCount() {
    // Wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction of two readings still gives
    // the right interval across one wrap.
    return static_cast<DWORD>(GetTickCount64());
}

std::uint64_t GetTickCount64() {
    return static_cast<std::uint64_t>(MonotonicNs() / 1'000'000);
}

std::int64_t QueryPerformanceCounter() {
    return MonotonicNs();
}

std::int64_t QueryPerformanceFrequency() {
    // Must match the nanosecond unit of QueryPerformanceCounter.
    return 1'000'000'000;
}

}  // namespace pal
