#pragma once

// A timer owned by the object that holds it: it calls back on the thread that made it, and it
// stops when it is destroyed, so no process-wide table from timer ids to objects is needed.
// (SetTimer stays for the window-shaped surfaces that take a timer id or a TIMERPROC.)
//
// Tests of timed behaviour replace real time with VirtualTime: while a VirtualTime exists on a
// thread, the timers started on that thread wait on it, and Advance() runs what falls due in
// time order — "nothing happens for 300 ms" is proved without waiting 300 ms.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "qb/export.h"

namespace pal {

class QB_EXPORT Timer {
public:
    // The calling thread needs a Qt event dispatcher (QCoreApplication's thread or a QThread).
    explicit Timer(std::function<void()> callback);
    ~Timer();  // stops the timer; a callback never runs after this
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // (Re)starts the timer: the callback runs every interval_ms until Stop (once when single_shot).
    void Start(std::uint32_t interval_ms, bool single_shot = false);
    void Stop();
    bool IsActive() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The tick count in ms of the clock the calling thread's timers run on: the installed
// VirtualTime's, GetTickCount's otherwise. Code that measures intervals between its own timer
// callbacks reads this one, so that under a VirtualTime the intervals follow virtual time.
QB_EXPORT std::uint32_t TimerTickCount();

class QB_EXPORT VirtualTime {
public:
    VirtualTime();   // installs itself for the calling thread
    ~VirtualTime();  // uninstalls; timers still waiting on it stop
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    // Moves time on by ms, running each timer that falls due on the way, in time order (a
    // repeating timer as often as it falls due).
    void Advance(std::uint32_t ms);
    std::uint64_t Now() const { return now_; }

    struct Entry {
        Timer::Impl* timer;
        std::uint64_t due;
    };

private:
    friend struct Timer::Impl;
    std::uint64_t now_ = 0;
    std::uint64_t order_ = 0;
    std::vector<Entry> entries_;
    VirtualTime* previous_ = nullptr;
};

}  // namespace pal
