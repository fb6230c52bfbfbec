/*
 * Gives calls that can only answer false, null or empty a per-thread place to leave the reason,
 * using the numbers Windows gives these codes.
 */
#pragma once

// The thread's last-error value, as the Windows-shaped calls set and read it (never a macro).

#include "pal/types.h"

#include "qb/export.h"

namespace pal {

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
// The folder itself is missing: reading a/b.ini gives 3 without folder a, but 2 when only b.ini is
// absent.
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_NOT_OWNER = 288;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_TIMEOUT = 1460;
inline constexpr DWORD ERROR_TIMER_RESOLUTION_NOT_SET = 607;
inline constexpr DWORD ERROR_NO_MORE_MATCHES = 626;

// Read this straight after the failed call, since a later call on the same thread may overwrite
// it.
QB_EXPORT DWORD GetLastError();
QB_EXPORT void SetLastError(DWORD code);

}  // namespace pal
