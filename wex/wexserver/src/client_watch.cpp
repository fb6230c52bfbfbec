#include "wexserver/client_watch.h"

#include <cstring>
#include <memory>
#include <thread>

#include "pal/message.h"
#include "pal/process.h"
#include "pal/sync.h"
#include "pal/thread_annotations.h"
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

namespace {

// The watches' way to the message layer, closed as the process ends. A watch thread is detached
// and may see its client end while the server itself is ending (a session's end takes both): its
// notice must not reach the message layer once the process's statics are being destroyed. The
// gate is made at the first watch, after the message layer, so it closes before that is gone;
// each thread keeps the state alive, and a notice in flight holds the close back until it is out.
struct WatchState {
    pal::Mutex mutex;
    bool open PAL_GUARDED_BY(mutex) = true;
};

class WatchGate {
public:
    ~WatchGate() {
        pal::MutexLock lock(state_->mutex);
        state_->open = false;
    }
    const std::shared_ptr<WatchState>& State() const { return state_; }

private:
    std::shared_ptr<WatchState> state_ = std::make_shared<WatchState>();
};

}  // namespace

bool StartClientWatch(pal::HWND hCmdWnd, pal::DWORD dwClientPid, pal::DWORD dwCookie) {
    if (dwClientPid == 0 || !pal::Process::IsAlive(dwClientPid)) return false;
    static const WatchGate gate;
    std::thread([hCmdWnd, dwClientPid, dwCookie, state = gate.State()] {
        if (pal::Process::Wait(dwClientPid, pal::INFINITE) != pal::WAIT_OBJECT_0) return;
        pal::MutexLock lock(state->mutex);
        if (state->open)
            pal::SendNotifyMessage(hCmdWnd, UM_CLIENT_EXITED, 0, static_cast<pal::LPARAM>(dwCookie));
    }).detach();
    return true;
}

}  // namespace wexsvr
