#pragma once

// The metered section: a counting lock shared between processes. Its state lives in the
// small mapping "PXL_NCSMSECT_MMF_<name>", and waiters sleep on the auto-reset event
// "PXL_MSECT_EVT_<name>". Every section in this system has one count, so it works as a
// cross-process mutual exclusion with a blocking wait; it is not recursive.

#include <cstdint>

#include "pal/shared_memory.h"
#include "pal/sync.h"

namespace wexshare {

// The shared state block (five little-endian 32-bit integers).
struct MSECT_STATE {
    std::int32_t lInitialized;     // 1 once the creator has filled the block
    std::int32_t lSpinLock;        // guards the three counters below
    std::int32_t lThreadsWaiting;  // threads that found no free count and wait on the event
    std::int32_t lAvailableCount;  // free counts
    std::int32_t lMaximumCount;    // most free counts
};
static_assert(sizeof(MSECT_STATE) == 20);

inline constexpr int MAX_METSECT_NAMELEN = 128;

// One process's handle on a section; made by CreateMeteredSection, freed by CloseMeteredSection.
struct MSECT {
    pal::NamedEvent hEvent;
    pal::SharedMemory hFileMap;
    MSECT_STATE* lpSharedInfo = nullptr;
};

// Creates the section, or opens it when another process has created it. Null (last error
// ERROR_INVALID_PARAMETER) for a count below 1 or a name over 128 characters, or when the
// event or the mapping cannot be made. A null name makes a section private to this process.
MSECT* CreateMeteredSection(std::int32_t lInitialCount, const char* lpName);
// 0 when the count is taken (blocks until it is free); -1 for a null section;
// pal::WAIT_TIMEOUT should the wait time out.
int EnterMeteredSection(MSECT* lpMetSect);
// Takes the count only when it is free now and no thread waits for it: 0; pal::WAIT_TIMEOUT
// when it is held or awaited (nothing waits, nothing changes); -1 for a null section.
int TryEnterMeteredSection(MSECT* lpMetSect);
// 1 when the count was given back; 0 for a null section, or when no count is held
// (last error ERROR_INVALID_PARAMETER, state unchanged).
int LeaveMeteredSection(MSECT* lpMetSect);
// For a thread that has just given the section back and will take it again at once: lets a
// thread that waits for it have it first. Returns when a waiter holds the section, when none
// waits, or after a bounded number of looks (a waiter that ended while it waited stays counted).
void HandOverMeteredSection(MSECT* lpMetSect);
// Closes this process's view, mapping and event and frees the object.
void CloseMeteredSection(MSECT* lpMetSect);

}  // namespace wexshare
