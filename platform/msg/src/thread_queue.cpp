// Per-thread message queues: the sent-message queue (served by the owner's loop and inside its
// SendMessage waits), posted messages as Qt events, quit requests and the process's targets.

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_map>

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

const QEvent::Type kPostedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kQuitEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kInvokeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PostedEvent : QEvent {
    PostedEvent(HWND h, UINT m, WPARAM w, LPARAM l)
        : QEvent(kPostedEvent), hwnd(h), msg(m), wparam(w), lparam(l) {}
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
};

struct QuitEvent : QEvent {
    explicit QuitEvent(int c) : QEvent(kQuitEvent), code(c) {}
    int code;
};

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
    if (type == kPostedEvent) {
        auto* p = static_cast<PostedEvent*>(e);
        queue_->OnPosted(p->hwnd, p->msg, p->wparam, p->lparam);
        return true;
    }
    if (type == kWakeEvent) {
        queue_->DrainSent();
        return true;
    }
    if (type == kQuitEvent) {
        queue_->OnQuit(static_cast<QuitEvent*>(e)->code);
        return true;
    }
    if (type == kInvokeEvent) {
        if (auto& fn = static_cast<InvokeEvent*>(e)->fn) fn();
        return true;
    }
    return QObject::event(e);
}

ThreadQueue::ThreadQueue(DWORD tid) : tid_(tid) {}

ThreadQueue::~ThreadQueue() = default;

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
    pal::MutexLock lock(mutex_);
    if (!receiver_ && alive_) receiver_ = std::make_unique<Receiver>(this);
}

QObject* ThreadQueue::receiver() {
    pal::MutexLock lock(mutex_);
    return receiver_.get();
}

bool ThreadQueue::PushSent(SentItemPtr item) {
    pal::MutexLock lock(mutex_);
    if (!alive_) return false;
    sent_.push_back(std::move(item));
    if (!wake_posted_ && receiver_) {
        wake_posted_ = true;
        Post(receiver_.get(), new QEvent(kWakeEvent), Qt::HighEventPriority);
    }
    cv_.NotifyAll();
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
    Post(receiver_.get(), new PostedEvent(hwnd, msg, wparam, lparam));
    return true;
}

bool ThreadQueue::PostQuit(int code) {
    pal::MutexLock lock(mutex_);
    if (!alive_ || !receiver_) return false;
    // As on Windows, the quit request comes after the messages already queued.
    Post(receiver_.get(), new QuitEvent(code), Qt::LowEventPriority);
    return true;
}

bool ThreadQueue::Invoke(std::function<void()> fn) {
    pal::MutexLock lock(mutex_);
    if (!alive_ || !receiver_) return false;
    Post(receiver_.get(), new InvokeEvent(std::move(fn)), Qt::HighEventPriority);
    return true;
}

void ThreadQueue::Complete(const CompletionPtr& c, LRESULT result, bool ok, DWORD error) {
    pal::MutexLock lock(mutex_);
    if (c->done) return;
    c->done = true;
    c->ok = ok;
    c->result = result;
    c->error = error;
    cv_.NotifyAll();
}

bool ThreadQueue::Wait(const CompletionPtr& c, std::optional<std::chrono::steady_clock::time_point> deadline,
                       bool block) {
    pal::MutexLock lock(mutex_);
    while (!c->done) {
        if (!block && !sent_.empty()) {
            SentItemPtr item = std::move(sent_.front());
            sent_.pop_front();
            lock.Unlock();
            RunItem(item);
            lock.Lock();
            continue;
        }
        if (deadline) {
            if (!cv_.WaitUntil(lock, *deadline) && !c->done && (block || sent_.empty())) {
                return false;
            }
        } else {
            cv_.Wait(lock);
        }
    }
    return true;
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
            wake_posted_ = false;
            if (sent_.empty()) return;
            item = std::move(sent_.front());
            sent_.pop_front();
        }
        RunItem(item);
    }
}

void ThreadQueue::RunItem(const SentItemPtr& item) {
    LRESULT result = 0;
    ++in_send;
    const bool ok = Dispatch(item->hwnd, item->msg, item->wparam, item->lparam, result);
    --in_send;
    if (item->done) item->done(result, ok);
}

void ThreadQueue::OnPosted(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    LRESULT ignored = 0;
    Dispatch(hwnd, msg, wparam, lparam, ignored);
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
        pending.swap(sent_);
    }
    for (auto& item : pending) {
        if (item->done) item->done(0, false);
    }
    KillThreadTimers(tid_);
    {
        pal::MutexLock lock(mutex_);
        receiver = std::move(receiver_);
    }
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

bool Dispatch(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    auto entry = LocalFind(hwnd);
    if (!entry || !entry->owner->IsCurrent()) return false;
    try {
        result = entry->target->RouteMessage(msg, wparam, lparam);
    } catch (const std::exception& e) {
        pal::OutputDebugString(std::string("pal: WindowProc threw: ") + e.what());
        result = 0;
    } catch (...) {
        pal::OutputDebugString("pal: WindowProc threw");
        result = 0;
    }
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
