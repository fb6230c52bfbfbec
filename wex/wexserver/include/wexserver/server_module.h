#pragma once

// The lifetime of the server process: it runs while other processes hold references to its
// objects or the server holds a lock of its own (a pending restart). When the last of them
// goes, the main loop ends after a delay unless a reference or lock comes back meanwhile.

#include <QTimer>

#include <cstdint>
#include <functional>

#include "pal/types.h"

namespace wexsvr {

inline constexpr std::uint32_t SHUTDOWN_DELAY_MS = 5000;

class CServerModule {
public:
    // `quit` ends the main loop. Lives on the main thread.
    CServerModule(std::uint32_t delayMs, std::function<void()> quit);

    void Lock();
    void Unlock();
    // The references that other processes hold (the COM layer's client reference handler).
    void SetClientReferences(pal::LONG count);

    bool ShutdownPending() const { return m_timer.isActive(); }
    int LockCount() const { return m_locks; }

private:
    void Update();

    QTimer m_timer;
    std::function<void()> m_quit;
    pal::LONG m_clientRefs = 0;
    int m_locks = 0;
};

}  // namespace wexsvr
