#pragma once

// Timer-queue timers of the system: `si::CTimer` runs its virtual OnTimer on the timer
// thread of a pal::TimerQueue (the process-wide one unless another is given), with the
// first delay equal to the period. `si::SI_TIMER<T>` calls a member function of an owner.
//
// Stop() removes the timer without waiting for a running callback, so a callback may stop
// its own timer (a periodic timer becomes a one-shot) and a caller holding a lock that the
// callback takes cannot deadlock. StopAndWait() also waits for a running callback; owners
// call it (without holding their locks) before they are destroyed, and the destructor does.
//
// Each Start begins a new arming, numbered from 1. A firing is handed the arming it belongs
// to (OnArmedTimer), so that an owner can tell a callback that fired before a Stop and Start,
// and waited for the owner's lock meanwhile, from one of the timer's current arming.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "pal/timer_queue.h"
#include "pal/types.h"

namespace si {

class CTimer {
public:
    // `queue` null: pal::TimerQueue::Instance(), taken at the first start.
    explicit CTimer(pal::TimerQueue* queue = nullptr) : m_pQueue(queue) {}
    virtual ~CTimer() { StopAndWait(); }
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    virtual void OnTimer() {}
    // Called for each firing with the arming it belongs to; calls OnTimer unless overridden.
    virtual void OnArmedTimer(std::uint64_t /*arming*/) { OnTimer(); }

    // Must not be called while the timer runs.
    void SetQueue(pal::TimerQueue* queue) { m_pQueue = queue; }
    pal::TimerQueue* GetQueue() const { return m_pQueue; }

    // false when the timer already runs or cannot be created. `due_ms` is the first delay
    // and the period; 0 fires once at once.
    bool Start(pal::DWORD due_ms) {
        std::lock_guard<std::mutex> guard(m_mxHandle);
        if (m_hTimer != 0) return false;
        if (m_pQueue == nullptr) m_pQueue = &pal::TimerQueue::Instance();
        m_nFireCount.store(0);
        const std::uint64_t arming = ++m_nArming;
        const std::chrono::milliseconds due{due_ms};
        m_hTimer = m_pQueue->Add([this, arming] { Fire(arming); }, due, due);
        return m_hTimer != 0;
    }

    // Deletes the timer without waiting for a running callback. false when none ran.
    bool Stop() { return Remove(false); }
    // Deletes the timer and waits for a callback running on another thread.
    bool StopAndWait() { return Remove(true); }

    bool IsRunning() const {
        std::lock_guard<std::mutex> guard(m_mxHandle);
        return m_hTimer != 0;
    }
    pal::LONG GetFireCount() const { return m_nFireCount.load(); }
    // The arming of the latest Start (0 before the first); a Stop keeps it.
    std::uint64_t GetArming() const {
        std::lock_guard<std::mutex> guard(m_mxHandle);
        return m_nArming;
    }

private:
    void Fire(std::uint64_t arming) {
        {
            // Waits until Start has stored the handle, so that a callback that stops its own
            // timer at once finds it.
            std::lock_guard<std::mutex> guard(m_mxHandle);
        }
        m_nFireCount.fetch_add(1);
        OnArmedTimer(arming);
    }

    bool Remove(bool wait) {
        pal::TimerQueue::Id id = 0;
        {
            std::lock_guard<std::mutex> guard(m_mxHandle);
            id = m_hTimer;
            m_hTimer = 0;
        }
        if (id == 0) return false;
        return m_pQueue->Cancel(id, wait);
    }

    pal::TimerQueue* m_pQueue;
    mutable std::mutex m_mxHandle;
    pal::TimerQueue::Id m_hTimer = 0;
    std::uint64_t m_nArming = 0;
    std::atomic<pal::LONG> m_nFireCount{0};
};

template <class T>
class SI_TIMER : public CTimer {
public:
    using Handler = void (T::*)();
    // A handler that is told the arming its firing belongs to.
    using ArmedHandler = void (T::*)(std::uint64_t arming);

    explicit SI_TIMER(pal::TimerQueue* queue = nullptr) : CTimer(queue) {}
    SI_TIMER(T* owner, Handler handler, pal::TimerQueue* queue = nullptr)
        : CTimer(queue), m_pOwner(owner), m_pfnHandler(handler) {}
    SI_TIMER(T* owner, ArmedHandler handler, pal::TimerQueue* queue = nullptr)
        : CTimer(queue), m_pOwner(owner), m_pfnArmedHandler(handler) {}
    // Waits here, while the owner pointer is still meaningful to a running callback.
    ~SI_TIMER() override { StopAndWait(); }

    void Bind(T* owner, Handler handler) {
        m_pOwner = owner;
        m_pfnHandler = handler;
        m_pfnArmedHandler = nullptr;
    }

    void OnTimer() override {
        if (m_pOwner != nullptr && m_pfnHandler != nullptr) (m_pOwner->*m_pfnHandler)();
    }
    void OnArmedTimer(std::uint64_t arming) override {
        if (m_pOwner != nullptr && m_pfnArmedHandler != nullptr) {
            (m_pOwner->*m_pfnArmedHandler)(arming);
        } else {
            OnTimer();
        }
    }

private:
    T* m_pOwner = nullptr;
    Handler m_pfnHandler = nullptr;
    ArmedHandler m_pfnArmedHandler = nullptr;
};

}  // namespace si
