#include "wexserver/client_watch.h"

#include <cstring>
#include <thread>

#include "pal/message.h"
#include "pal/process.h"
#include "pal/sync.h"
#include "wexshare/cmd_records.h"

namespace wexsvr {

bool CSocketCount::Open() {
    return m_map.Open(SOCKET_COUNT_MAP, SOCKET_COUNT_BYTES);  // a new mapping starts zeroed
}

void CSocketCount::Update(const std::string& strName, std::int32_t lCount) {
    if (!m_map.IsOpen()) return;
    auto* entries = static_cast<SOCKET_COUNT_ENTRY*>(m_map.data());
    const std::size_t length = std::min<std::size_t>(strName.size(), SOCKET_COUNT_NAME - 1);
    const auto setName = [&](SOCKET_COUNT_ENTRY& entry) {
        std::memset(entry.szName, 0, sizeof entry.szName);
        std::memcpy(entry.szName, strName.data(), length);
    };
    for (int k = 0; k < SOCKET_COUNT_ENTRIES; ++k) {
        SOCKET_COUNT_ENTRY& entry = entries[k];
        if (strnlen(entry.szName, SOCKET_COUNT_NAME) != length ||
            std::memcmp(entry.szName, strName.data(), length) != 0 || length == 0)
            continue;
        if (lCount <= 0) {
            setName(entry);  // the entry keeps its name
            entry.lCount = 0;
        } else {
            entry.lCount = lCount;
        }
        return;
    }
    if (lCount <= 0) return;
    for (int k = 0; k < SOCKET_COUNT_ENTRIES; ++k) {
        if (entries[k].szName[0] != '\0') continue;
        setName(entries[k]);
        entries[k].lCount = lCount;
        return;
    }
}

bool StartClientWatch(pal::HWND hCmdWnd, pal::DWORD dwClientPid, pal::DWORD dwCookie) {
    if (dwClientPid == 0 || !pal::Process::IsAlive(dwClientPid)) return false;
    std::thread([hCmdWnd, dwClientPid, dwCookie] {
        if (pal::Process::Wait(dwClientPid, pal::INFINITE) != pal::WAIT_OBJECT_0) return;
        pal::SendNotifyMessage(hCmdWnd, UM_CLIENT_EXITED, 0, static_cast<pal::LPARAM>(dwCookie));
    }).detach();
    return true;
}

}  // namespace wexsvr
