/*
 * Decides when the server may quit. Client references and locks both lead to Update, which starts
 * a single-shot timer once neither is left and stops it when one returns.
 */
#include "wexserver/server_module.h"

namespace wexsvr {

CServerModule::CServerModule(std::uint32_t delayMs, std::function<void()> quit) : m_quit(std::move(quit)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(static_cast<int>(delayMs));
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Both counts are tested again when the timer fires.
        if (m_clientRefs <= 0 && m_locks <= 0 && m_quit) m_quit();
    });
}

void CServerModule::Lock() {
    ++m_locks;
    Update();
}

void CServerModule::Unlock() {
    --m_locks;
    Update();
}

void CServerModule::SetClientReferences(pal::LONG count) {
    m_clientRefs = count;
    Update();
}

void CServerModule::Update() {
    if (m_clientRefs > 0 || m_locks > 0) {
        m_timer.stop();  // activity came back before the delay ran out
    } else if (!m_timer.isActive()) {
        // A running timer is left alone, so repeated zero counts do not extend the delay.
        m_timer.start();
    }
}

}  // namespace wexsvr
