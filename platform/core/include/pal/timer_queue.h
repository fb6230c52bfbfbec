#pragma once

// Timer-queue timers: callbacks run on one timer thread per queue. The process-wide queue
// (Instance) is "the system's timer thread". A queue may run on a manual clock that tests
// advance, so that long intervals are driven without sleeping.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "qb/export.h"

namespace pal {

class QB_EXPORT TimerQueue {
public:
    using Id = std::uint64_t;
    using Callback = std::function<void()>;
    using Ms = std::chrono::milliseconds;

    // Real-time queue with its own thread.
    TimerQueue();
    // Manual clock: time moves only by Advance(), which runs due callbacks on the timer thread
    // and returns after they have run.
    struct ManualClock {};
    explicit TimerQueue(ManualClock);
    ~TimerQueue();  // cancels every timer and joins the thread
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    static TimerQueue& Instance();

    // First call after `due`, then every `period` (0: once). Returns 0 on failure.
    Id Add(Callback cb, Ms due, Ms period = Ms{0});
    // Re-arms an existing timer. false when it is unknown.
    bool Change(Id id, Ms due, Ms period);
    // Removes a timer. When `wait` is set and its callback is running on another thread, waits
    // until it returns (a callback may cancel its own timer without deadlock).
    bool Cancel(Id id, bool wait = true);
    bool IsActive(Id id) const;

    // Manual clock only.
    void Advance(Ms step);
    Ms Now() const;  // time since the queue started (manual or steady clock)

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pal
