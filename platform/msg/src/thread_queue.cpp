// Per-thread message queues: sent messages (served by the owner's loop and inside its
// SendMessage waits), posted messages and quit requests, the thread's own event source, and the
// process's targets.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_map>
#include <utility>

#include "internal.h"
#include "pal/debug.h"
#include "pal/error.h"
#include "pal/tsan.h"

namespace pal::msgimpl {
namespace {

// Posts `e` to `receiver`'s thread. What the event carries was written here and is read there.
void Post(QObject* receiver, QEvent* e, int priority = Qt::NormalEventPriority) {
    TsanRelease(e);
    QCoreApplication::postEvent(receiver, e, priority);
}

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kInvokeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct InvokeEvent : QEvent {
    explicit InvokeEvent(std::function<void()> f) : QEvent(kInvokeEvent), fn(std::move(f)) {}
    std::function<void()> fn;
};

// Every thread's queue, by thread id (PostThreadMessage).
// Emptied under its lock at exit: a thread that ends meanwhile unregisters before or after,
// never during the clear.
struct Registry {
    pal::Mutex mutex;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues PAL_GUARDED_BY(mutex);
    ~Registry() {
        pal::MutexLock lock(mutex);
        queues.clear();
    }
};
Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

// Shuts the thread's queue down when the thread ends.
struct Holder {
    std::shared_ptr<ThreadQueue> queue;
    ~Holder();
};
thread_local bool t_ended = false;
thread_local Holder t_holder;
// The queue whose connections this thread is reading (in Poll): what they bring is served by
// the code that called Poll, which signals the queue itself before a handler runs while
// anything is left, so the reading costs no round of the wake-up counter.
thread_local const ThreadQueue* t_reading = nullptr;

Holder::~Holder() {
    t_ended = true;
    if (queue) {
        queue->Shutdown();
        queue.reset();
    }
}

struct Targets {
    pal::Mutex mutex;
    std::unordered_map<HWND, LocalEntry> map PAL_GUARDED_BY(mutex);
    ~Targets() {
        pal::MutexLock lock(mutex);
        map.clear();
    }
};
Targets& GetTargets() {
    static Targets targets;
    return targets;
}

// The parts of GLib the loop's wait needs, taken from the copy Qt has loaded (none when Qt runs
// without GLib). A GPollFD is laid out as a pollfd on this system, and GLib's own poll function
// is poll(2).
struct Glib {
    using PollFunc = int (*)(pollfd* fds, unsigned nfds, int timeout_ms);
    void* (*ref_thread_default)() = nullptr;
    void (*unref)(void* context) = nullptr;
    PollFunc (*get_poll_func)(void* context) = nullptr;
    void (*set_poll_func)(void* context, PollFunc func) = nullptr;
    PollFunc g_poll = nullptr;
    bool ok = false;
};

const Glib& GetGlib() {
    static const Glib glib = [] {
        Glib g;
        void* lib = ::dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (lib == nullptr) return g;
        g.ref_thread_default =
            reinterpret_cast<void* (*)()>(::dlsym(lib, "g_main_context_ref_thread_default"));
        g.unref = reinterpret_cast<void (*)(void*)>(::dlsym(lib, "g_main_context_unref"));
        g.get_poll_func =
            reinterpret_cast<Glib::PollFunc (*)(void*)>(::dlsym(lib, "g_main_context_get_poll_func"));
        g.set_poll_func =
            reinterpret_cast<void (*)(void*, Glib::PollFunc)>(::dlsym(lib, "g_main_context_set_poll_func"));
        g.g_poll = reinterpret_cast<Glib::PollFunc>(::dlsym(lib, "g_poll"));
        g.ok = g.ref_thread_default && g.unref && g.get_poll_func && g.set_poll_func && g.g_poll;
        return g;
    }();
    return glib;
}

// The poll function of the contexts the threads' loops run on. A context is iterated by the
// thread it belongs to, but the process's default one may be iterated elsewhere too: the wait
// goes through the thread's set only where that set is among the descriptors.
int PollForLoop(pollfd* fds, unsigned nfds, int timeout_ms) {
    ThreadQueue* queue = t_ended ? nullptr : t_holder.queue.get();
    return queue != nullptr ? queue->PollLoop(fds, nfds, timeout_ms) : ::poll(fds, nfds, timeout_ms);
}

}  // namespace

bool CopyCopyData(SentItem& item, LPARAM lparam) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (cds == nullptr || (cds->cbData > 0 && cds->lpData == nullptr)) return false;
    item.bytes.assign(static_cast<const char*>(cds->lpData),
                      static_cast<const char*>(cds->lpData) + cds->cbData);
    item.has_copydata = true;
    item.copydata.dwData = cds->dwData;
    item.copydata.cbData = cds->cbData;
    item.copydata.lpData = item.bytes.empty() ? nullptr : item.bytes.data();
    item.lparam = reinterpret_cast<LPARAM>(&item.copydata);
    return true;
}

bool Receiver::event(QEvent* e) {
    TsanAcquire(e);
    const auto type = e->type();
    if (type == kWakeEvent) {
        queue_->Serve();
        return true;
    }
    if (type == kInvokeEvent) {
        if (auto& fn = static_cast<InvokeEvent*>(e)->fn) fn();
        return true;
    }
    return QObject::event(e);
}

ThreadQueue::ThreadQueue(DWORD tid) : tid_(tid) {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (wake_fd_ >= 0 && epoll_fd_ >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = kPortWakeKey;
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);
    } else {
        pal::OutputDebugString("pal: a thread's message wake-up cannot be made");
    }
}

ThreadQueue::~ThreadQueue() {
    if (epoll_fd_ >= 0) ::close(epoll_fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

std::shared_ptr<ThreadQueue> ThreadQueue::Current() {
    if (t_ended) return nullptr;
    if (!t_holder.queue) {
        auto queue = std::make_shared<ThreadQueue>(pal::GetCurrentThreadId());
        queue->EnsureReceiver();
        {
            auto& reg = GetRegistry();
            pal::MutexLock lock(reg.mutex);
            reg.queues[queue->tid()] = queue;
        }
        t_holder.queue = std::move(queue);
    } else if (!t_holder.queue->dispatcher_) {
        t_holder.queue->EnsureReceiver();  // the thread may have an event dispatcher by now
    }
    return t_holder.queue;
}

std::shared_ptr<ThreadQueue> ThreadQueue::Find(DWORD tid) {
    auto& reg = GetRegistry();
    pal::MutexLock lock(reg.mutex);
    auto it = reg.queues.find(tid);
    return it == reg.queues.end() ? nullptr : it->second.lock();
}

bool ThreadQueue::IsCurrent() const {
    return !t_ended && t_holder.queue.get() == this;
}

void ThreadQueue::EnsureReceiver() {
    {
        pal::MutexLock lock(mutex_);
        if (!alive_) return;
        if (!receiver_) receiver_ = std::make_unique<Receiver>(this);
    }
    // The loop watches the epoll set once the thread has an event dispatcher (the application's
    // thread and QThreads have one; a plain thread gets one with its first event loop).
    // A dispatcher that went (the application's, with the application) takes its notifiers
    // along; the next one gets a notifier of its own.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (epoll_fd_ < 0 || dispatcher == nullptr || (notifier_ && dispatcher_ == dispatcher)) return;
    notifier_.reset();
    notifier_ = std::make_unique<QSocketNotifier>(epoll_fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Serve(); });
    dispatcher_ = dispatcher;
    WatchLoopContext();
    QObject::connect(dispatcher, &QObject::destroyed, notifier_.get(), [this] {
        pal::MutexLock lock(mutex_);
        has_notifier_ = false;
    });
    pal::MutexLock lock(mutex_);
    has_notifier_ = true;
    // Work queued before the notifier existed is served by its first round.
    if (!sent_.empty() || !posted_.empty()) SignalLocked();
}

QObject* ThreadQueue::receiver() {
    pal::MutexLock lock(mutex_);
    return receiver_.get();
}

void ThreadQueue::SignalLocked() {
    if (signaled_ || t_reading == this) return;
    // A nested loop's wait passes through PollLoop only while the loop runs on a context of ours
    // and watches the set; else the wake-up cannot wait for it.
    if (IsCurrent() && serving_ > 0 && has_notifier_ && loop_context_ != nullptr) {
        deferred_wake_ = true;
        return;
    }
    WakeLocked();
}

void ThreadQueue::WakeLocked() {
    deferred_wake_ = false;
    signaled_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof(one));
    if (!has_notifier_ && receiver_) Post(receiver_.get(), new QEvent(kWakeEvent), Qt::HighEventPriority);
}

void ThreadQueue::MarkLeftLocked() {
    if (!sent_.empty() || !posted_.empty()) SignalLocked();
}

void ThreadQueue::WakeDeferred() {
    pal::MutexLock lock(mutex_);
    if (!deferred_wake_) return;
    deferred_wake_ = false;
    if (!signaled_ && (!sent_.empty() || !posted_.empty())) WakeLocked();
}

void ThreadQueue::SettleLocked() {
    deferred_wake_ = false;
    if (!sent_.empty() || !posted_.empty()) {
        SignalLocked();  // what the round leaves (a nested loop or the next round serves it)
        return;
    }
    if (!signaled_) return;
    signaled_ = false;
    std::uint64_t value = 0;
    [[maybe_unused]] ssize_t n = ::read(wake_fd_, &value, sizeof(value));
}

bool ThreadQueue::PushSent(SentItemPtr item) {
    pal::MutexLock lock(mutex_);
    if (!alive_) return false;
    sent_.push_back(std::move(item));
    SignalLocked();
    return true;
}

bool ThreadQueue::RemoveSent(const SentItemPtr& item) {
    pal::MutexLock lock(mutex_);
    auto it = std::find(sent_.begin(), sent_.end(), item);
    if (it == sent_.end()) return false;
    sent_.erase(it);
    return true;
}

bool ThreadQueue::PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    pal::MutexLock lock(mutex_);
    if (!alive_ || !receiver_) return false;
    posted_.push_back(PostedItem{hwnd, msg, wparam, lparam});
    SignalLocked();
    return true;
}

bool ThreadQueue::PostQuit(int code) {
    pal::MutexLock lock(mutex_);
    if (!alive_ || !receiver_) return false;
    // As on Windows, the quit request comes after the messages already queued.
    PostedItem item;
    item.quit = true;
    item.quit_code = code;
    posted_.push_back(item);
    SignalLocked();
    return true;
}

bool ThreadQueue::Invoke(std::function<void()> fn) {
    pal::MutexLock lock(mutex_);
    if (!alive_ || !receiver_) return false;
    Post(receiver_.get(), new InvokeEvent(std::move(fn)), Qt::HighEventPriority);
    return true;
}

void ThreadQueue::Complete(const CompletionPtr& c, LRESULT result, bool ok, DWORD error) {
    const bool here = IsCurrent();  // the waiter looks again on its own after this
    pal::MutexLock lock(mutex_);
    if (c->done) return;
    c->done = true;
    c->ok = ok;
    c->result = result;
    c->error = error;
    if (!here) SignalLocked();
}

void ThreadQueue::Poll(int timeout_ms, bool serving) {
    if (epoll_fd_ < 0) return;
    constexpr int kEvents = 32;
    epoll_event events[kEvents];
    int n = 0;
    if (serving && timeout_ms == 0 && !loop_ready_.empty()) {
        // The round the loop's wait has just started: what that wait found is what the set
        // holds, and a descriptor read or closed meanwhile is told apart by its reader.
        for (const auto& [key, ready] : loop_ready_) {
            events[n].data.u64 = key;
            events[n].events = ready;
            ++n;
        }
        loop_ready_.clear();
    } else {
        loop_ready_.clear();
        n = ::epoll_wait(epoll_fd_, events, kEvents, timeout_ms);
    }
    if (n <= 0) return;  // time-out or a signal: the caller looks again
    RemoteHost& host = RemoteHost::Instance();
    const ThreadQueue* const outer = std::exchange(t_reading, this);
    for (int i = 0; i < n; ++i) {
        const std::uint64_t key = events[i].data.u64;
        if (key == kPortWakeKey) continue;
        if (key == kLoopWakeKey) {
            loop_wake_pending_ = true;  // the loop's next wait passes it on
            continue;
        }
        if (key >= kWatchFirstKey) {
            // A watch's callback is code of the loop: what it posts signals the queue as usual.
            t_reading = outer;
            RunWatch(key, events[i].events, serving);
            t_reading = this;
            continue;
        }
        host.OnPortEvent(*this, key, events[i].events);
    }
    t_reading = outer;
}

void ThreadQueue::WatchLoopContext() {
    const Glib& glib = GetGlib();
    if (!glib.ok || epoll_fd_ < 0) return;
    void* context = glib.ref_thread_default();
    if (context == nullptr) return;
    if (context == loop_context_) {
        glib.unref(context);
        return;
    }
    ForgetLoopContext();
    // A context whose waits someone else has taken over is left to them.
    const Glib::PollFunc current = glib.get_poll_func(context);
    if (current != glib.g_poll && current != &PollForLoop) {
        glib.unref(context);
        return;
    }
    glib.set_poll_func(context, &PollForLoop);
    loop_context_ = context;
}

void ThreadQueue::ForgetLoopContext() {
    DropLoopWake();
    loop_wake_pending_ = false;
    loop_wake_rejected_ = -1;
    loop_ready_.clear();
    if (loop_context_ != nullptr) GetGlib().unref(std::exchange(loop_context_, nullptr));
}

void ThreadQueue::DropLoopWake() {
    if (loop_wake_copy_ >= 0) {
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, loop_wake_copy_, nullptr);
        ::close(loop_wake_copy_);
    }
    loop_wake_copy_ = -1;
    loop_wake_fd_ = -1;
}

bool ThreadQueue::WatchLoopWake(int fd) {
    if (fd == loop_wake_fd_) return true;
    if (fd == loop_wake_rejected_ || loop_context_ == nullptr) return false;
    DropLoopWake();
    // A context always waits on its wake-up, an eventfd; the one other descriptor of a context
    // that waits on nothing else but the set is that.
    char target[32] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0 || std::strcmp(target, "anon_inode:[eventfd]") != 0) {
        loop_wake_rejected_ = fd;
        return false;
    }
    // The set holds a copy of our own, which this thread alone adds, takes out and closes:
    // GLib's descriptor is GLib's to close.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    // Edge-triggered: a signal is reported once, so that a wait for a sent message's answer,
    // which leaves it to the loop, does not spin on it while the loop cannot run.
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLET;
    ev.data.u64 = kLoopWakeKey;
    if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, copy, &ev) != 0) {
        ::close(copy);
        loop_wake_rejected_ = fd;
        return false;
    }
    loop_wake_fd_ = fd;
    loop_wake_copy_ = copy;
    loop_wake_pending_ = true;  // it may have been signalled before it joined the set
    return true;
}

int ThreadQueue::PollLoop(pollfd* fds, unsigned long nfds, int timeout_ms) {
    if (serving_ > 0) WakeDeferred();  // a loop nested in a round: it serves what the round left
    pollfd* set = nullptr;
    pollfd* wake = nullptr;
    for (unsigned long i = 0; i < nfds; ++i) {
        pollfd& p = fds[i];
        if (p.fd == epoll_fd_ && set == nullptr && (p.events & POLLIN) != 0) {
            set = &p;
        } else if (wake == nullptr) {
            wake = &p;
        } else {
            return ::poll(fds, static_cast<nfds_t>(nfds), timeout_ms);
        }
    }
    if (set == nullptr || wake == nullptr || wake->events != POLLIN || !WatchLoopWake(wake->fd))
        return ::poll(fds, static_cast<nfds_t>(nfds), timeout_ms);
    set->revents = 0;
    wake->revents = 0;
    loop_ready_.clear();
    constexpr int kEvents = 32;
    epoll_event events[kEvents];
    const int n = ::epoll_wait(epoll_fd_, events, kEvents, loop_wake_pending_ ? 0 : timeout_ms);
    if (n < 0) return -1;  // a signal: GLib looks again
    // The round the set's notifier starts takes what was found here rather than asking the set
    // again (level-triggered, whatever it leaves is reported again).
    for (int i = 0; i < n; ++i) {
        if (events[i].data.u64 == kLoopWakeKey) {
            loop_wake_pending_ = true;
        } else {
            set->revents = POLLIN;
            loop_ready_.emplace_back(std::uint64_t{events[i].data.u64}, std::uint32_t{events[i].events});
        }
    }
    if (loop_wake_pending_) {
        loop_wake_pending_ = false;
        wake->revents = POLLIN;
    }
    return (set->revents != 0 ? 1 : 0) + (wake->revents != 0 ? 1 : 0);
}

namespace {

std::uint32_t EpollEvents(std::uint32_t events) {
    std::uint32_t e = 0;
    if ((events & FdWatch::kReadable) != 0) e |= EPOLLIN | EPOLLRDHUP;
    if ((events & FdWatch::kWritable) != 0) e |= EPOLLOUT;
    return e;
}

std::uint32_t Reported(std::uint32_t epoll_events, std::uint32_t asked) {
    std::uint32_t r = 0;
    const bool broken = (epoll_events & (EPOLLHUP | EPOLLERR)) != 0;
    if (broken || (epoll_events & (EPOLLIN | EPOLLRDHUP)) != 0) r |= FdWatch::kReadable;
    if ((epoll_events & EPOLLOUT) != 0 || (broken && (asked & FdWatch::kWritable) != 0))
        r |= FdWatch::kWritable;
    return r;
}

}  // namespace

bool ThreadQueue::AddWatch(const std::shared_ptr<FdWatch::Entry>& entry) {
    if (epoll_fd_ < 0 || entry->fd < 0) return false;
    entry->key = next_watch_key_++;
    epoll_event ev{};
    ev.events = EpollEvents(entry->events);
    ev.data.u64 = entry->key;
    if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, entry->fd, &ev) != 0) return false;
    entry->in_set = true;
    watches_[entry->key] = entry;
    return true;
}

void ThreadQueue::UpdateWatch(FdWatch::Entry& entry) {
    if (!entry.in_set) return;  // a parked watch goes back with the events it then asks for
    epoll_event ev{};
    ev.events = EpollEvents(entry.events);
    ev.data.u64 = entry.key;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, entry.fd, &ev);
}

void ThreadQueue::RemoveWatch(FdWatch::Entry& entry) {
    if (entry.ended) return;
    entry.ended = true;
    if (entry.in_set) ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, entry.fd, nullptr);
    entry.in_set = false;
    if (entry.parked) {
        entry.parked = false;
        std::erase_if(parked_, [&entry](const auto& p) { return p.get() == &entry; });
    }
    watches_.erase(entry.key);
}

void ThreadQueue::RunWatch(std::uint64_t key, std::uint32_t epoll_events, bool serving) {
    auto it = watches_.find(key);
    if (it == watches_.end()) return;  // removed earlier in this round
    // Held for the call: the watch may be destroyed inside its own callback.
    const std::shared_ptr<FdWatch::Entry> entry = it->second;
    if (!serving || entry->busy) {
        ParkWatch(entry);
        return;
    }
    entry->busy = true;
    entry->callback(Reported(epoll_events, entry->events));
    entry->busy = false;
    if (entry->parked) UnparkWatch(*entry);
}

void ThreadQueue::ParkWatch(const std::shared_ptr<FdWatch::Entry>& entry) {
    // Taken out of the set rather than asked for no events: a hang-up is reported regardless.
    if (entry->parked || !entry->in_set) return;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, entry->fd, nullptr);
    entry->in_set = false;
    entry->parked = true;
    parked_.push_back(entry);
}

void ThreadQueue::UnparkWatch(FdWatch::Entry& entry) {
    if (!entry.parked) return;
    entry.parked = false;
    std::erase_if(parked_, [&entry](const auto& p) { return p.get() == &entry; });
    if (entry.ended) return;
    // Back in the set, the descriptor is reported again at once when it is still ready.
    epoll_event ev{};
    ev.events = EpollEvents(entry.events);
    ev.data.u64 = entry.key;
    entry.in_set = ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, entry.fd, &ev) == 0;
}

void ThreadQueue::UnparkIdleWatches() {
    if (parked_.empty()) return;
    const auto parked = parked_;
    for (const auto& entry : parked)
        if (!entry->busy) UnparkWatch(*entry);
}

bool ThreadQueue::Wait(const CompletionPtr& c, std::optional<std::chrono::steady_clock::time_point> deadline,
                       bool block) {
    pal::MutexLock lock(mutex_);
    bool done = true;
    while (!c->done) {
        if (!block && !sent_.empty()) {
            SentItemPtr item = std::move(sent_.front());
            sent_.pop_front();
            MarkLeftLocked();
            lock.Unlock();
            RunItem(item);
            lock.Lock();
            continue;
        }
        // Sleep until something new arrives: the count is taken now and queued work marked again
        // before the wait ends.
        if (signaled_) {
            signaled_ = false;
            std::uint64_t value = 0;
            [[maybe_unused]] ssize_t n = ::read(wake_fd_, &value, sizeof(value));
        }
        int timeout_ms = -1;
        if (deadline) {
            const auto left = *deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                done = false;
                break;
            }
            timeout_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        lock.Unlock();
        Poll(timeout_ms, false);
        lock.Lock();
    }
    // What arrived meanwhile is for the loop.
    if (!sent_.empty() || !posted_.empty()) SignalLocked();
    lock.Unlock();
    UnparkIdleWatches();
    return done;
}

bool ThreadQueue::IsDone(const CompletionPtr& c) {
    pal::MutexLock lock(mutex_);
    return c->done;
}

void ThreadQueue::DrainSent() {
    for (;;) {
        SentItemPtr item;
        {
            pal::MutexLock lock(mutex_);
            if (sent_.empty()) return;
            item = std::move(sent_.front());
            sent_.pop_front();
            MarkLeftLocked();
        }
        RunItem(item);
    }
}

bool ThreadQueue::HasWaiting() {
    // What the loop's wait found on the set is read by the round its notifier starts, which may
    // come after other work of the same turn of the loop.
    if (!loop_ready_.empty()) return true;
    pal::MutexLock lock(mutex_);
    return !posted_.empty() || !sent_.empty();
}

void ThreadQueue::RunItem(const SentItemPtr& item) {
    LRESULT result = 0;
    ++in_send;
    const bool ok = Dispatch(item->hwnd, item->msg, item->wparam, item->lparam, result);
    --in_send;
    if (item->done) item->done(result, ok);
}

void ThreadQueue::Serve() {
    ++serving_;
    Poll(0, true);
    // The messages queued now are delivered in this round, and up to kRunOn more that arrive
    // meanwhile (what their handlers post to this thread comes next, as the next GetMessage would
    // take it, without a turn of the loop between); the rest waits for the next round, so that
    // the loop's other events get their turn even when a window keeps posting to itself. The
    // eventfd stays readable while anything is queued, so that a nested loop a handler runs
    // goes on with the rest.
    constexpr std::size_t kRunOn = 64;
    std::size_t budget;
    {
        pal::MutexLock lock(mutex_);
        budget = posted_.size() + kRunOn;
    }
    DrainSent();
    while (budget > 0) {
        PostedItem item;
        {
            pal::MutexLock lock(mutex_);
            if (!sent_.empty()) {
                lock.Unlock();
                DrainSent();
                continue;
            }
            if (posted_.empty()) break;
            item = posted_.front();
            posted_.pop_front();
            MarkLeftLocked();
        }
        --budget;
        if (item.quit) {
            OnQuit(item.quit_code);
            break;  // the rest is for the loop that runs next
        }
        LRESULT ignored = 0;
        Dispatch(item.hwnd, item.msg, item.wparam, item.lparam, ignored);
    }
    // What is left now is signalled, but for a round nested in another: the enclosing round takes
    // it, and the next wait of the loop that runs this one signals it first.
    --serving_;
    pal::MutexLock lock(mutex_);
    const bool was_signaled = signaled_;
    SettleLocked();
    // Without a socket notifier the receiver is woken once per signal: wake it for the rest
    // (a signal SettleLocked gave just now woke it already).
    if (was_signaled && signaled_ && !has_notifier_ && receiver_) {
        Post(receiver_.get(), new QEvent(kWakeEvent), Qt::HighEventPriority);
    }
}

void ThreadQueue::OnQuit(int code) {
    {
        // The innermost loop still running takes it; an outer loop ends once the inner returns.
        pal::MutexLock lock(loops_mutex_);
        for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
            LoopFrame* f = *it;
            if (f->quit || f->ended) continue;
            f->quit = true;
            f->quit_code = code;
            f->loop->exit(0);
            return;
        }
    }
    // No loop of ours runs: end the loop the thread runs (the application's or a QThread's).
    if (QCoreApplication* app = QCoreApplication::instance();
        app != nullptr && app->thread() == QThread::currentThread()) {
        QCoreApplication::exit(code);
    } else if (QThread* thread = QThread::currentThread(); thread != nullptr) {
        thread->exit(code);
    }
}

void ThreadQueue::PushLoop(LoopFrame* frame) {
    pal::MutexLock lock(loops_mutex_);
    loops_.push_back(frame);
}

void ThreadQueue::PopLoop(LoopFrame* frame) {
    pal::MutexLock lock(loops_mutex_);
    loops_.erase(std::remove(loops_.begin(), loops_.end(), frame), loops_.end());
}

bool ThreadQueue::EndLoops(HWND hwnd, INT_PTR result, bool all) {
    pal::MutexLock lock(loops_mutex_);
    bool found = false;
    for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
        LoopFrame* f = *it;
        if (f->hwnd != hwnd || f->ended || f->quit) continue;
        f->ended = true;
        f->result = result;
        found = true;
        if (IsCurrent()) {
            f->loop->exit(0);
        } else {
            // The loop object lives on the owner thread; a queued call is dropped if it is gone.
            QEventLoop* loop = f->loop;
            QMetaObject::invokeMethod(
                loop,
                [loop, handOff = TsanHandOff()] {
                    const TsanHandOff::Receipt receipt;
                    loop->exit(0);
                },
                Qt::QueuedConnection);
        }
        if (!all) break;
    }
    return found;
}

bool ThreadQueue::FrameDone(LoopFrame* frame) {
    pal::MutexLock lock(loops_mutex_);
    return frame->quit || frame->ended;
}

bool ThreadQueue::HasLoop(HWND hwnd) {
    pal::MutexLock lock(loops_mutex_);
    return std::any_of(loops_.begin(), loops_.end(),
                       [hwnd](LoopFrame* f) { return f->hwnd == hwnd && !f->ended; });
}

void ThreadQueue::Shutdown() {
    std::deque<SentItemPtr> pending;
    std::unique_ptr<Receiver> receiver;
    {
        pal::MutexLock lock(mutex_);
        alive_ = false;
        has_notifier_ = false;
        pending.swap(sent_);
        posted_.clear();
    }
    for (auto& item : pending) {
        if (item->done) item->done(0, false);
    }
    if (port.listen_fd >= 0 || !port.conns.empty()) RemoteHost::Instance().ClosePort(*this);
    // Watches still alive report no more; their objects end them later without effect.
    for (auto& [key, entry] : watches_) {
        if (entry->in_set) ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, entry->fd, nullptr);
        entry->in_set = false;
        entry->parked = false;
        entry->ended = true;
    }
    watches_.clear();
    parked_.clear();
    KillThreadTimers(tid_);
    {
        pal::MutexLock lock(mutex_);
        receiver = std::move(receiver_);
    }
    notifier_.reset();
    ForgetLoopContext();
    receiver.reset();  // on this thread; its pending events and child timers go with it
    auto& reg = GetRegistry();
    pal::MutexLock lock(reg.mutex);
    if (auto it = reg.queues.find(tid_); it != reg.queues.end()) {
        auto queue = it->second.lock();
        if (!queue || queue.get() == this) reg.queues.erase(it);
    }
}

void LocalInsert(HWND hwnd, MessageTarget* target, std::shared_ptr<ThreadQueue> owner) {
    auto& t = GetTargets();
    pal::MutexLock lock(t.mutex);
    t.map[hwnd] = LocalEntry{target, std::move(owner)};
}

void LocalRemove(HWND hwnd) {
    auto& t = GetTargets();
    pal::MutexLock lock(t.mutex);
    t.map.erase(hwnd);
}

std::optional<LocalEntry> LocalFind(HWND hwnd) {
    auto& t = GetTargets();
    pal::MutexLock lock(t.mutex);
    auto it = t.map.find(hwnd);
    if (it == t.map.end()) return std::nullopt;
    return it->second;
}

void Route(MessageTarget* target, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    try {
        result = target->RouteMessage(msg, wparam, lparam);
    } catch (const std::exception& e) {
        pal::OutputDebugString(std::string("pal: WindowProc threw: ") + e.what());
        result = 0;
    } catch (...) {
        pal::OutputDebugString("pal: WindowProc threw");
        result = 0;
    }
}

bool Dispatch(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    // The calling thread's own target: its queue outlives the call, so no reference to it is taken.
    MessageTarget* target = nullptr;
    {
        auto& t = GetTargets();
        pal::MutexLock lock(t.mutex);
        auto it = t.map.find(hwnd);
        if (it == t.map.end() || !it->second.owner->IsCurrent()) return false;
        target = it->second.target;
    }
    Route(target, msg, wparam, lparam, result);
    return true;
}

}  // namespace pal::msgimpl

namespace pal {

namespace {
// A thread's id does not change; asked on every message, it is kept rather than asked of the
// system each time. A forked child's thread has an id of its own, so the copy is dropped there.
thread_local DWORD t_thread_id = 0;
[[maybe_unused]] const int t_fork_reset = ::pthread_atfork(nullptr, nullptr, [] { t_thread_id = 0; });
}  // namespace

DWORD GetCurrentThreadId() {
    if (t_thread_id == 0) t_thread_id = static_cast<DWORD>(::gettid());
    return t_thread_id;
}

}  // namespace pal
