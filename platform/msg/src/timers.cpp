// Window timers and thread timers. Each runs as a Qt timer of the thread that owns it (the
// window's owner thread, or the thread that set a thread timer), so WM_TIMER and timer
// procedures run on that thread's loop. The table is shared; the Qt side of a timer is only
// touched on its own thread, and a killed timer is flagged first so it never fires again.

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QPointer>
#include <QTimerEvent>

#include <atomic>
#include <map>
#include <unordered_map>

#include "internal.h"
#include "pal/clock.h"
#include "pal/debug.h"
#include "pal/error.h"

namespace pal::msgimpl {
namespace {

struct TimerRec {
    HWND hwnd = 0;  // 0: a thread timer
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    std::shared_ptr<ThreadQueue> owner;
    std::atomic<bool> killed{false};
    int qt_id = 0;  // owner thread only
};
using TimerPtr = std::shared_ptr<TimerRec>;

struct TimerTable {
    pal::Mutex mutex;
    std::map<std::pair<HWND, UINT_PTR>, TimerPtr> window PAL_GUARDED_BY(mutex);
    std::map<UINT_PTR, TimerPtr> thread PAL_GUARDED_BY(mutex);  // by id; ids are unique in the process
    UINT_PTR next_thread_id PAL_GUARDED_BY(mutex) = 1;
};

TimerTable& Table() {
    static TimerTable table;
    return table;
}

// The Qt object that carries a thread's timers; a child of the thread's receiver, so it goes
// with the thread's queue.
class TimerHost : public QObject {
public:
    using QObject::QObject;

    void Start(const TimerPtr& rec) {
        if (rec->killed) return;
        rec->qt_id = startTimer(static_cast<int>(rec->elapse), Qt::PreciseTimer);
        if (rec->qt_id != 0) {
            timers_[rec->qt_id] = rec;
        } else {
            pal::OutputDebugString("pal: a timer cannot start on a thread without an event loop");
        }
    }

    void Stop(const TimerPtr& rec) {
        if (rec->qt_id == 0) return;
        killTimer(rec->qt_id);
        timers_.erase(rec->qt_id);
        rec->qt_id = 0;
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        auto it = timers_.find(event->timerId());
        if (it == timers_.end()) {
            killTimer(event->timerId());
            return;
        }
        TimerPtr rec = it->second;
        if (rec->killed) {
            Stop(rec);
            return;
        }
        if (rec->proc != nullptr) {
            rec->proc(rec->hwnd, WM_TIMER, rec->id, pal::GetTickCount());
        } else {
            LRESULT ignored = 0;
            Dispatch(rec->hwnd, WM_TIMER, rec->id, 0, ignored);
        }
    }

private:
    std::unordered_map<int, TimerPtr> timers_;
};

thread_local QPointer<TimerHost> t_host;

// The calling thread's timer host (it must be `queue`'s thread); null while the thread ends.
TimerHost* HostOf(ThreadQueue& queue) {
    if (!t_host) {
        QObject* parent = queue.receiver();
        if (parent == nullptr) return nullptr;
        t_host = new TimerHost(parent);  // owned by the receiver
    }
    return t_host.data();
}

// Runs `fn` on the owner thread: now when that is the calling thread, else queued.
void OnOwner(const std::shared_ptr<ThreadQueue>& owner, std::function<void(TimerHost&)> fn) {
    auto run = [owner, fn = std::move(fn)] {
        if (TimerHost* host = HostOf(*owner)) fn(*host);
    };
    if (owner->IsCurrent()) {
        run();
    } else {
        owner->Invoke(std::move(run));
    }
}

void Replace(const TimerPtr& old_rec, const TimerPtr& new_rec) {
    if (old_rec) old_rec->killed = true;
    OnOwner(new_rec->owner, [old_rec, new_rec](TimerHost& host) {
        if (old_rec) host.Stop(old_rec);
        host.Start(new_rec);
    });
}

void Stop(const TimerPtr& rec) {
    rec->killed = true;
    OnOwner(rec->owner, [rec](TimerHost& host) { host.Stop(rec); });
}

UINT ClampElapse(UINT elapse) {
    if (elapse < USER_TIMER_MINIMUM) return USER_TIMER_MINIMUM;
    if (elapse > USER_TIMER_MAXIMUM) return USER_TIMER_MAXIMUM;
    return elapse;
}

}  // namespace

void KillWindowTimers(HWND hwnd) {
    std::vector<TimerPtr> stopped;
    {
        auto& t = Table();
        pal::MutexLock lock(t.mutex);
        for (auto it = t.window.lower_bound({hwnd, 0}); it != t.window.end() && it->first.first == hwnd;) {
            stopped.push_back(it->second);
            it = t.window.erase(it);
        }
    }
    for (auto& rec : stopped)
        Stop(rec);
}

void KillThreadTimers(DWORD tid) {
    // The thread is ending: its Qt timers go with its receiver; only the table is cleared.
    auto& t = Table();
    pal::MutexLock lock(t.mutex);
    for (auto it = t.window.begin(); it != t.window.end();) {
        if (it->second->owner->tid() == tid) {
            it->second->killed = true;
            it = t.window.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = t.thread.begin(); it != t.thread.end();) {
        if (it->second->owner->tid() == tid) {
            it->second->killed = true;
            it = t.thread.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace pal::msgimpl

namespace pal {

using msgimpl::Table;
using msgimpl::TimerPtr;
using msgimpl::TimerRec;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
    auto rec = std::make_shared<TimerRec>();
    rec->hwnd = hwnd;
    rec->elapse = msgimpl::ClampElapse(elapse_ms);
    rec->proc = proc;
    TimerPtr old_rec;
    UINT_PTR result = 0;
    if (hwnd != 0) {
        // The window must belong to this process; its timer runs on the window's thread.
        auto entry = msgimpl::LocalFind(hwnd);
        if (!entry) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        rec->id = id;
        rec->owner = entry->owner;
        auto& t = Table();
        pal::MutexLock lock(t.mutex);
        auto& slot = t.window[{hwnd, id}];
        old_rec = slot;
        slot = rec;
        result = id != 0 ? id : 1;
    } else {
        if (proc == nullptr) {
            // Nothing would receive a window-less WM_TIMER.
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        rec->owner = msgimpl::ThreadQueue::Current();
        // A thread without a Qt event dispatcher would never run the timer.
        if (!rec->owner || QAbstractEventDispatcher::instance() == nullptr) {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return 0;
        }
        auto& t = Table();
        pal::MutexLock lock(t.mutex);
        if (auto it = t.thread.find(id); id != 0 && it != t.thread.end() && it->second->owner == rec->owner) {
            old_rec = it->second;
            rec->id = id;
        } else {
            do {
                rec->id = t.next_thread_id++;
                if (t.next_thread_id == 0) t.next_thread_id = 1;
            } while (t.thread.count(rec->id) != 0);
        }
        t.thread[rec->id] = rec;
        result = rec->id;
    }
    msgimpl::Replace(old_rec, rec);
    return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    TimerPtr rec;
    {
        auto& t = Table();
        pal::MutexLock lock(t.mutex);
        if (hwnd != 0) {
            auto it = t.window.find({hwnd, id});
            if (it != t.window.end()) {
                rec = it->second;
                t.window.erase(it);
            }
        } else if (auto it = t.thread.find(id); it != t.thread.end()) {
            rec = it->second;
            t.thread.erase(it);
        }
    }
    if (!rec) {
        SetLastError(ERROR_TIMER_NOT_FOUND);
        return FALSE;
    }
    msgimpl::Stop(rec);
    return TRUE;
}

}  // namespace pal
