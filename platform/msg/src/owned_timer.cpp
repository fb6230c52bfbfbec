/*
 * Runs a callback after an interval, driven by a QTimer or, while a VirtualTime exists on the
 * thread, by a simulated clock that moves only in Advance. Start chooses between them, so a timer
 * already running on its QTimer stays there when a VirtualTime appears later. Under virtual time a
 * timer is an entry in the clock's list plus a pointer back to the clock, and the two are set and
 * cleared together.
 */
#include <QTimer>

#include <algorithm>

#include "pal/clock.h"
#include "pal/thread_check.h"
#include "pal/timer.h"

namespace pal {

namespace {
thread_local VirtualTime* t_virtual = nullptr;
}  // namespace

struct Timer::Impl {
    std::function<void()> callback;
    QTimer qtimer;
    VirtualTime* virtual_time = nullptr;
    std::uint32_t interval = 0;
    bool single_shot = false;
    ThreadOwner owner;

    void Unschedule() {
        if (!virtual_time) return;
        auto& entries = virtual_time->entries_;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [this](const VirtualTime::Entry& e) { return e.timer == this; }),
                      entries.end());
        virtual_time = nullptr;
    }
    void Schedule(VirtualTime* vt) {
        virtual_time = vt;
        // An interval of 0 counts as 1 ms: a repeating timer due again at now_ would keep Advance
        // looping forever.
        vt->entries_.push_back({this, vt->now_ + std::max<std::uint32_t>(interval, 1)});
    }
};

Timer::Timer(std::function<void()> callback) : impl_(std::make_unique<Impl>()) {
    impl_->callback = std::move(callback);
    QObject::connect(&impl_->qtimer, &QTimer::timeout, [impl = impl_.get()] {
        if (impl->single_shot) impl->qtimer.stop();
        // A copy: the callback may destroy its own timer.
        if (auto callback = impl->callback) callback();
    });
}

Timer::~Timer() {
    PAL_ASSERT_OWNER(impl_->owner, "a timer is destroyed on the thread that made it");
    Stop();
}

void Timer::Start(std::uint32_t interval_ms, bool single_shot) {
    PAL_ASSERT_OWNER(impl_->owner, "a timer is started on the thread that made it");
    Stop();
    impl_->interval = interval_ms;
    impl_->single_shot = single_shot;
    if (t_virtual) {
        impl_->Schedule(t_virtual);
        return;
    }
    impl_->qtimer.setSingleShot(single_shot);
    impl_->qtimer.start(static_cast<int>(interval_ms));
}

void Timer::Stop() {
    PAL_ASSERT_OWNER(impl_->owner, "a timer is stopped on the thread that made it");
    impl_->qtimer.stop();
    impl_->Unschedule();
}

bool Timer::IsActive() const {
    PAL_ASSERT_OWNER(impl_->owner, "a timer is asked on the thread that made it");
    return impl_->qtimer.isActive() || impl_->virtual_time != nullptr;
}

std::uint32_t TimerTickCount() {
    return t_virtual != nullptr ? static_cast<std::uint32_t>(t_virtual->Now()) : GetTickCount();
}

// Clocks nest, so they must be destroyed in reverse order of creation.
VirtualTime::VirtualTime() : previous_(t_virtual) {
    t_virtual = this;
}

VirtualTime::~VirtualTime() {
    // Unschedule erases the entry from this list, which ends the loop; the timers become inactive
    // and do not move to real time.
    while (!entries_.empty())
        entries_.back().timer->Unschedule();
    t_virtual = previous_;
}

void VirtualTime::Advance(std::uint32_t ms) {
    const std::uint64_t end = now_ + ms;
    for (;;) {
        // The earliest due entry; among equals, the one scheduled first.
        auto next = std::min_element(entries_.begin(), entries_.end(),
                                     [](const Entry& a, const Entry& b) { return a.due < b.due; });
        if (next == entries_.end() || next->due > end) break;
        // Rescheduling counts from the due time: a 30 ms repeating timer started at 0 fires at 30,
        // 60 and 90 in Advance(100), and is next due at 120.
        now_ = next->due;
        Timer::Impl* timer = next->timer;
        entries_.erase(next);
        timer->virtual_time = nullptr;
        if (!timer->single_shot) timer->Schedule(this);
        // The callback may stop, restart or destroy its timer.
        if (auto callback = timer->callback) callback();
    }
    now_ = end;
}

}  // namespace pal
