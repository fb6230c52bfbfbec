#pragma once

// What the PC server and the PC clients share about subjects outside the queues: the list of
// priority service ids in "JxPbSvcId.dat", and the machine-wide subject table
// "_NCS_STR_SBJ_MAP__" into which each of them writes its subjects when asked
// ("_NCMSG_WEX_GETSUBJECT_"), for viewers outside the system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pal/shared_memory.h"

namespace wexshare {

// The service ids of a "JxPbSvcId.dat": each line read in pieces of at most 63 characters
// (a longer line gives one id per piece), each piece trimmed of " \t\v\n\r", empty ones
// skipped. A missing file gives none.
std::vector<std::string> ReadPbServiceIds(const std::string& path);

inline constexpr char SUBJECT_MAP_NAME[] = "_NCS_STR_SBJ_MAP__";
inline constexpr int SUBJECT_MAP_MAX = 5120;

#pragma pack(push, 1)
struct SBJ_MAP_ENTRY {
    std::int32_t lSbID;    // the client's subscription id (the server writes only the subject)
    std::int32_t lTarget;  // the client's target
    char szSubject[33];
};
struct SBJ_MAP {
    std::uint16_t usCount;  // entries written by the last dump
    std::int32_t lReserved;
    std::uint32_t dwNotifyWnd;  // notify window of the client that made its window last
    SBJ_MAP_ENTRY entries[SUBJECT_MAP_MAX];
};
#pragma pack(pop)
static_assert(sizeof(SBJ_MAP_ENTRY) == 41);
static_assert(offsetof(SBJ_MAP, dwNotifyWnd) == 6);
static_assert(offsetof(SBJ_MAP, entries) == 10);
static_assert(offsetof(SBJ_MAP, entries[0].szSubject) == 18);
static_assert(sizeof(SBJ_MAP) == 209930);

// Opens the subject table into `map`, creating it zero-filled when no process has; the table, or
// null when it cannot be opened (dumps are then skipped). `map` closes it.
SBJ_MAP* OpenSubjectStringMap(pal::SharedMemory& map);

}  // namespace wexshare
