#pragma once

// The client process watch and the socket-count mapping.

#include <cstdint>
#include <string>

#include "pal/shared_memory.h"
#include "pal/types.h"

namespace wexsvr {

inline constexpr char SOCKET_COUNT_MAP[] = "_MAP_VIZOZI_#%$_SOCKET_COUNT_";
inline constexpr int SOCKET_COUNT_ENTRIES = 10;
inline constexpr int SOCKET_COUNT_NAME = 136;

#pragma pack(push, 1)
struct SOCKET_COUNT_ENTRY {
    char szName[SOCKET_COUNT_NAME];  // a link's server key; all zero when free
    std::int32_t lCount;             // the link's client count as last published
};
#pragma pack(pop)
static_assert(sizeof(SOCKET_COUNT_ENTRY) == 140);
inline constexpr std::size_t SOCKET_COUNT_BYTES = sizeof(SOCKET_COUNT_ENTRY) * SOCKET_COUNT_ENTRIES;
static_assert(SOCKET_COUNT_BYTES == 1400);

// Per server key, the number of clients attached through the link of that key.
class CSocketCount {
public:
    // Opens (or creates zeroed) the mapping; false leaves it closed and updates do nothing.
    bool Open();
    void Close() { m_map.Close(); }
    bool IsOpen() const { return m_map.IsOpen(); }
    void Update(const std::string& strName, std::int32_t lCount);
    const SOCKET_COUNT_ENTRY* Entries() const { return static_cast<const SOCKET_COUNT_ENTRY*>(m_map.data()); }

private:
    pal::SharedMemory m_map;
};

// Starts a thread that waits for the end of the client process and then sends
// UM_CLIENT_EXITED with the cookie to the command window as a notify message. A process that
// cannot be waited for (already gone) is not watched. Answers false in that case.
bool StartClientWatch(pal::HWND hCmdWnd, pal::DWORD dwClientPid, pal::DWORD dwCookie);

}  // namespace wexsvr
