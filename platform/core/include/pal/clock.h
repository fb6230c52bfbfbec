#pragma once

// Clock helpers with the Windows units: FILETIME (100 ns since 1601 UTC), SYSTEMTIME fields,
// local time with milliseconds, tick counts.

#include <cstdint>
#include <ctime>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

QB_EXPORT std::int64_t FileTimeToInt(const FILETIME& ft);
QB_EXPORT FILETIME IntToFileTime(std::int64_t v);

QB_EXPORT SYSTEMTIME GetLocalTime();   // now, local, with milliseconds
QB_EXPORT SYSTEMTIME GetSystemTime();  // now, UTC
// Field conversions; false for fields out of range (as the Windows calls).
QB_EXPORT bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& out);
QB_EXPORT bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& out);
QB_EXPORT bool LocalSystemTimeToUtc(const SYSTEMTIME& local, SYSTEMTIME& utc);
QB_EXPORT bool UtcSystemTimeToLocal(const SYSTEMTIME& utc, SYSTEMTIME& local);
// 64-bit calendar seconds <-> FILETIME.
QB_EXPORT std::int64_t FileTimeToUnix(std::int64_t filetime);
QB_EXPORT std::int64_t UnixToFileTime(std::int64_t unix_seconds);

QB_EXPORT DWORD GetTickCount();          // ms since an arbitrary start, wraps at 2^32
QB_EXPORT std::uint64_t GetTickCount64();
QB_EXPORT std::int64_t QueryPerformanceCounter();   // ns resolution
QB_EXPORT std::int64_t QueryPerformanceFrequency(); // counts per second

}  // namespace pal
