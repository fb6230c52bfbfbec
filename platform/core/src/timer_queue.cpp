#include "pal/timer_queue.h"

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>

namespace pal {

// One thread runs every callback of a queue, one at a time, in due order (ties in the order
// the timers were added). A timer stays known while its callback runs, so that the callback
// can re-arm (Change) or cancel itself; a one-shot timer is forgotten after its callback
// returned unless it was re-armed meanwhile.
struct TimerQueue::Impl {
    struct Timer {
        std::shared_ptr<Callback> callback;
        Ms due{0};
        Ms period{0};
        bool scheduled = false;
    };

    const bool manual;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    mutable std::mutex mutex;
    std::condition_variable wake;           // the timer thread: new timers, Advance, stop
    std::condition_variable callback_done;  // Cancel(wait) and Advance
    std::map<Id, Timer> timers;
    std::set<std::pair<Ms, Id>> schedule;
    Id next_id = 1;
    Id running = 0;
    std::thread::id thread_id;
    bool stopping = false;
    // Manual clock: the time reached, and the time Advance asked for.
    Ms manual_now{0};
    Ms manual_target{0};
    // Advance calls made, and how many of them the timer thread has finished.
    std::uint64_t advances_requested = 0;
    std::uint64_t advances_done = 0;
    std::thread thread;

    explicit Impl(bool manual_clock) : manual(manual_clock) {
        thread = std::thread([this] { Run(); });
        std::unique_lock lock(mutex);
        // Known before any caller can ask whether it runs on the timer thread.
        thread_id = thread.get_id();
    }

    Ms NowLocked() const {
        if (manual) return manual_now;
        return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
    }

    void Unschedule(Id id, Timer& t) {
        if (t.scheduled) schedule.erase({t.due, id});
        t.scheduled = false;
    }

    void ScheduleAt(Id id, Timer& t, Ms due) {
        Unschedule(id, t);
        t.due = due;
        t.scheduled = true;
        schedule.insert({due, id});
    }

    bool OnTimerThread() const { return std::this_thread::get_id() == thread_id; }

    void Run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            Ms limit = manual ? manual_target : NowLocked();
            if (schedule.empty() || schedule.begin()->first > limit) {
                if (manual) {
                    manual_now = manual_target;
                    advances_done = advances_requested;
                    callback_done.notify_all();
                    wake.wait(lock);
                } else if (schedule.empty()) {
                    wake.wait(lock);
                } else {
                    wake.wait_until(lock, start + schedule.begin()->first);
                }
                continue;
            }
            auto [due, id] = *schedule.begin();
            schedule.erase(schedule.begin());
            Timer& t = timers.at(id);
            t.scheduled = false;
            if (manual) manual_now = due;
            if (t.period > Ms{0}) {
                Ms next = due + t.period;
                // A real-time queue that fell behind does not fire a burst to catch up.
                if (!manual && next <= NowLocked()) next = NowLocked() + t.period;
                ScheduleAt(id, t, next);
            }
            std::shared_ptr<Callback> callback = t.callback;
            running = id;
            lock.unlock();
            try {
                (*callback)();
            } catch (...) {
                // A throwing callback must not end the timer thread.
            }
            callback.reset();
            lock.lock();
            running = 0;
            if (auto it = timers.find(id);
                it != timers.end() && !it->second.scheduled && it->second.period == Ms{0}) {
                timers.erase(it);
            }
            callback_done.notify_all();
        }
    }

    void Stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            schedule.clear();
            timers.clear();
        }
        wake.notify_all();
        callback_done.notify_all();
    }
};

TimerQueue::TimerQueue() : impl_(std::make_unique<Impl>(false)) {}
TimerQueue::TimerQueue(ManualClock) : impl_(std::make_unique<Impl>(true)) {}

TimerQueue::~TimerQueue() {
    impl_->Stop();
    if (impl_->thread.joinable()) {
        if (impl_->OnTimerThread()) {
            impl_->thread.detach();  // destroyed from its own callback: cannot join itself
        } else {
            impl_->thread.join();
        }
    }
}

TimerQueue& TimerQueue::Instance() {
    // Never destroyed: callbacks may still be running while the process exits, and other
    // static objects may use the queue from their destructors. At exit, no new callback
    // starts and a running one gets a short time to finish before the exit goes on.
    alignas(TimerQueue) static unsigned char storage[sizeof(TimerQueue)];
    static TimerQueue* queue = [] {
        auto* q = new (storage) TimerQueue();
        std::atexit([] {
            Impl& impl = *queue->impl_;
            std::unique_lock lock(impl.mutex);
            impl.stopping = true;
            impl.schedule.clear();
            impl.wake.notify_all();
            bool idle = false;
            if (!impl.OnTimerThread()) {
                idle = impl.callback_done.wait_for(lock, std::chrono::milliseconds(250),
                                                   [&] { return impl.running == 0; });
            }
            lock.unlock();
            // An idle thread leaves its loop at once: wait for it, so that it is gone before
            // the static objects are destroyed. One still in a callback (or this very
            // thread, when a callback ended the process) is let go instead.
            if (!impl.thread.joinable()) return;
            if (idle) {
                impl.thread.join();
            } else {
                impl.thread.detach();
            }
        });
        return q;
    }();
    return *queue;
}

TimerQueue::Id TimerQueue::Add(Callback cb, Ms due, Ms period) {
    if (!cb || due < Ms{0} || period < Ms{0}) return 0;
    Impl& impl = *impl_;
    {
        std::lock_guard lock(impl.mutex);
        if (impl.stopping) return 0;
        Id id = impl.next_id++;
        Impl::Timer& t = impl.timers[id];
        t.callback = std::make_shared<Callback>(std::move(cb));
        t.period = period;
        impl.ScheduleAt(id, t, impl.NowLocked() + due);
        impl.wake.notify_all();
        return id;
    }
}

bool TimerQueue::Change(Id id, Ms due, Ms period) {
    if (due < Ms{0} || period < Ms{0}) return false;
    Impl& impl = *impl_;
    std::lock_guard lock(impl.mutex);
    auto it = impl.timers.find(id);
    if (it == impl.timers.end()) return false;
    it->second.period = period;
    impl.ScheduleAt(id, it->second, impl.NowLocked() + due);
    impl.wake.notify_all();
    return true;
}

bool TimerQueue::Cancel(Id id, bool wait) {
    Impl& impl = *impl_;
    std::unique_lock lock(impl.mutex);
    auto it = impl.timers.find(id);
    if (it == impl.timers.end()) return false;
    impl.Unschedule(id, it->second);
    impl.timers.erase(it);
    if (wait && !impl.OnTimerThread()) {
        impl.callback_done.wait(lock, [&] { return impl.running != id; });
    }
    return true;
}

bool TimerQueue::IsActive(Id id) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->timers.find(id);
    return it != impl_->timers.end() && (it->second.scheduled || impl_->running == id);
}

void TimerQueue::Advance(Ms step) {
    Impl& impl = *impl_;
    if (!impl.manual || step < Ms{0}) return;
    std::unique_lock lock(impl.mutex);
    impl.manual_target += step;
    std::uint64_t request = ++impl.advances_requested;
    impl.wake.notify_all();
    // From a callback the outer Advance (or the next one) runs what falls due.
    if (impl.OnTimerThread()) return;
    impl.callback_done.wait(lock, [&] { return impl.stopping || impl.advances_done >= request; });
}

TimerQueue::Ms TimerQueue::Now() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->NowLocked();
}

}  // namespace pal
