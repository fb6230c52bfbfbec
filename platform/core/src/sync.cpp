#include "pal/sync.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <optional>
#include <string>

#include "pal/error.h"
#include "pal/shared_memory.h"

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

// Each named object is a small SharedMemory block (so it has the mapping's lifetime: gone
// when the last process closed it or died). A process-shared robust pthread mutex guards the
// state; event waiters sleep on a futex sequence word rather than a condition variable, so a
// waiter killed mid-wait cannot swallow a wake-up meant for a live one.

namespace pal {

namespace {

// Block states: zero-filled when created, initialised by the process that created it.
constexpr std::uint32_t kFresh = 0;
constexpr std::uint32_t kInitialising = 1;
constexpr std::uint32_t kReady = 2;

using Clock = std::chrono::steady_clock;

long Futex(std::uint32_t* word, int op, std::uint32_t value, const timespec* timeout) {
    return ::syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

void FutexWake(std::uint32_t* word) {
    Futex(word, FUTEX_WAKE, INT_MAX, nullptr);
}

// Sleeps while *word == expected, at most until `deadline` (none when null).
void FutexWait(std::uint32_t* word, std::uint32_t expected, const Clock::time_point* deadline) {
    if (deadline == nullptr) {
        Futex(word, FUTEX_WAIT, expected, nullptr);
        return;
    }
    auto left = *deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    Futex(word, FUTEX_WAIT, expected, &ts);
}

std::optional<Clock::time_point> DeadlineFor(DWORD timeout_ms) {
    if (timeout_ms == INFINITE) return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(timeout_ms);
}

bool InitRobustMutex(pthread_mutex_t* m, bool recursive) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    if (recursive) pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    bool ok = pthread_mutex_init(m, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

// Opens (or creates) the block named `name` and makes sure it is initialised: the creator
// runs `init`, later openers wait for it to finish.
template <class Block, class Init>
Block* OpenBlock(SharedMemory& shm, std::string_view kind, std::string_view name, bool create, Init init) {
    // The kind keeps events, mutexes and mappings of one name apart; object names never hold NUL.
    // An empty name is an unnamed object, private to this process.
    std::string scoped;
    if (!name.empty()) {
        scoped = kind;
        scoped.push_back('\0');
        scoped.append(name);
    }
    if (!shm.Open(scoped, sizeof(Block),
                  create ? SharedMemory::Mode::CreateOrOpen : SharedMemory::Mode::OpenExisting)) {
        return nullptr;
    }
    auto* block = static_cast<Block*>(shm.data());
    std::atomic_ref<std::uint32_t> state(block->state);
    std::uint32_t expected = kFresh;
    if (state.compare_exchange_strong(expected, kInitialising)) {
        if (!init(block)) {
            state.store(kFresh);
            shm.Close();
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        state.store(kReady);
        FutexWake(&block->state);
    } else {
        // The creator initialises right after creating; a creator that died in between leaves
        // the block unusable until every holder has closed it.
        auto deadline = Clock::now() + std::chrono::seconds(5);
        for (std::uint32_t s = state.load(); s != kReady; s = state.load()) {
            if (Clock::now() >= deadline) {
                shm.Close();
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            auto slice = std::min(deadline, Clock::now() + std::chrono::milliseconds(50));
            FutexWait(&block->state, s, &slice);
        }
    }
    bool existed = shm.AlreadyExisted();
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return block;
}

// Locks a robust mutex; recovers it when its owner died. Returns 0, EOWNERDEAD (recovered),
// ETIMEDOUT or another error.
int LockRobust(pthread_mutex_t* m, const std::optional<Clock::time_point>& deadline) {
    int rc;
    if (!deadline) {
        rc = pthread_mutex_lock(m);
    } else {
        // The steady clock is CLOCK_MONOTONIC on Linux.
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline->time_since_epoch()).count();
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
#ifdef __SANITIZE_THREAD__
        // The thread sanitizer does not see this call: tell it about the attempt and its end.
        __tsan_mutex_pre_lock(m, __tsan_mutex_try_lock);
        rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &ts);
        __tsan_mutex_post_lock(m, rc == 0 || rc == EOWNERDEAD ? 0 : __tsan_mutex_try_lock_failed, 0);
#else
        rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &ts);
#endif
    }
    if (rc == EOWNERDEAD) pthread_mutex_consistent(m);
    return rc;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// NamedEvent

// The layouts of the shared blocks (named, as the objects' Impl hold pointers to them).
namespace sync_detail {

struct EventBlock {
    std::uint32_t state;
    std::uint32_t manual_reset;
    std::uint32_t signaled;
    // Auto-reset: waiters registered, and releases granted by Set or Pulse not yet taken.
    std::uint32_t waiters;
    std::uint32_t releases;
    // Manual-reset: bumped by Pulse, which releases everyone registered before it.
    std::uint32_t pulse_generation;
    // Futex word: bumped on every change waiters must look at.
    std::uint32_t sequence;
    pthread_mutex_t mutex;
};

}  // namespace sync_detail

namespace {

// Holds the block's mutex for a scope.
class BlockLock {
public:
    explicit BlockLock(pthread_mutex_t* m) : m_(m) { ok_ = LockRobust(m_, std::nullopt) != EINVAL; }
    ~BlockLock() {
        if (ok_) pthread_mutex_unlock(m_);
    }
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;
    bool ok() const { return ok_; }

private:
    pthread_mutex_t* m_;
    bool ok_ = false;
};

void Notify(sync_detail::EventBlock* b) {
    std::atomic_ref<std::uint32_t>(b->sequence).fetch_add(1);
    FutexWake(&b->sequence);
}

}  // namespace

struct NamedEvent::Impl {
    SharedMemory shm;
    sync_detail::EventBlock* block = nullptr;
};

NamedEvent::NamedEvent() : impl_(std::make_unique<Impl>()) {}
NamedEvent::~NamedEvent() {
    Close();
}

bool NamedEvent::Open(std::string_view name, bool manual_reset, bool initial_state) {
    Close();
    impl_->block =
        OpenBlock<sync_detail::EventBlock>(impl_->shm, "event", name, true, [&](sync_detail::EventBlock* b) {
            b->manual_reset = manual_reset ? 1 : 0;
            b->signaled = initial_state ? 1 : 0;
            return InitRobustMutex(&b->mutex, false);
        });
    return impl_->block != nullptr;
}

bool NamedEvent::OpenExisting(std::string_view name) {
    Close();
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    impl_->block = OpenBlock<sync_detail::EventBlock>(impl_->shm, "event", name, false,
                                                      [](sync_detail::EventBlock*) { return false; });
    return impl_->block != nullptr;
}

bool NamedEvent::AlreadyExisted() const {
    return impl_->block != nullptr && impl_->shm.AlreadyExisted();
}
bool NamedEvent::IsOpen() const {
    return impl_->block != nullptr;
}

void NamedEvent::Close() {
    impl_->block = nullptr;
    impl_->shm.Close();
}

bool NamedEvent::Set() {
    sync_detail::EventBlock* b = impl_->block;
    if (b == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    BlockLock lock(&b->mutex);
    if (b->manual_reset == 0 && b->waiters > b->releases) {
        ++b->releases;  // one waiter goes; the event stays reset
    } else {
        b->signaled = 1;
    }
    Notify(b);
    return true;
}

bool NamedEvent::Reset() {
    sync_detail::EventBlock* b = impl_->block;
    if (b == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    BlockLock lock(&b->mutex);
    b->signaled = 0;
    return true;
}

bool NamedEvent::Pulse() {
    sync_detail::EventBlock* b = impl_->block;
    if (b == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    BlockLock lock(&b->mutex);
    if (b->manual_reset != 0) {
        ++b->pulse_generation;
    } else if (b->waiters > b->releases) {
        ++b->releases;
    }
    b->signaled = 0;
    Notify(b);
    return true;
}

DWORD NamedEvent::Wait(DWORD timeout_ms) {
    sync_detail::EventBlock* b = impl_->block;
    if (b == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    auto deadline = DeadlineFor(timeout_ms);
    BlockLock lock(&b->mutex);
    const bool manual = b->manual_reset != 0;
    if (b->signaled != 0) {
        if (!manual) b->signaled = 0;
        return WAIT_OBJECT_0;
    }
    // A release nobody took (its waiter died or timed out meanwhile) lets a newcomer through.
    if (!manual && b->releases > 0) {
        --b->releases;
        return WAIT_OBJECT_0;
    }
    if (timeout_ms == 0) return WAIT_TIMEOUT;

    // Invariant for auto-reset: releases <= waiters, where waiters counts registered waiters
    // (a killed one stays counted, and its release then goes to the next newcomer).
    const std::uint32_t my_generation = b->pulse_generation;
    if (!manual) ++b->waiters;
    for (;;) {
        std::uint32_t seq = std::atomic_ref<std::uint32_t>(b->sequence).load();
        pthread_mutex_unlock(&b->mutex);
        FutexWait(&b->sequence, seq, deadline ? &*deadline : nullptr);
        LockRobust(&b->mutex, std::nullopt);
        if (manual) {
            if (b->signaled != 0 || b->pulse_generation != my_generation) return WAIT_OBJECT_0;
        } else if (b->releases > 0 || b->signaled != 0) {
            if (b->releases > 0) {
                --b->releases;
            } else {
                b->signaled = 0;
            }
            --b->waiters;
            return WAIT_OBJECT_0;
        }
        if (deadline && Clock::now() >= *deadline) {
            if (!manual) --b->waiters;
            return WAIT_TIMEOUT;
        }
    }
}

// ---------------------------------------------------------------------------------------
// NamedMutex

namespace sync_detail {

struct MutexBlock {
    std::uint32_t state;
    // Set when an owner closed the mutex while holding it; the next owner sees it abandoned.
    std::uint32_t abandoned;
    pthread_mutex_t mutex;
};

}  // namespace sync_detail

namespace {

// The calling thread's id, asked of the system once per thread (every lock and release needs
// it); a forked child's thread has an id of its own, so the copy is dropped there.
thread_local pid_t t_tid = 0;
[[maybe_unused]] const int t_tid_fork_reset = ::pthread_atfork(nullptr, nullptr, [] { t_tid = 0; });

pid_t CurrentTid() {
    if (t_tid == 0) t_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    return t_tid;
}

}  // namespace

struct NamedMutex::Impl {
    SharedMemory shm;
    sync_detail::MutexBlock* block = nullptr;
    // This process's ownership, so that Close can give up a mutex it holds before unmapping
    // it (a robust mutex stays linked into its owner thread's list while held).
    std::atomic<pid_t> owner{0};
    int depth = 0;

    DWORD Acquired(int rc) {
        pid_t me = CurrentTid();
        if (owner != me || rc == EOWNERDEAD) {
            owner = me;
            depth = 1;
        } else {
            ++depth;
        }
        if (rc == EOWNERDEAD || block->abandoned != 0) {
            block->abandoned = 0;
            return WAIT_ABANDONED;
        }
        return WAIT_OBJECT_0;
    }
};

NamedMutex::NamedMutex() : impl_(std::make_unique<Impl>()) {}
NamedMutex::~NamedMutex() {
    Close();
}

bool NamedMutex::Open(std::string_view name, bool initially_owned) {
    Close();
    bool owned = false;
    impl_->block =
        OpenBlock<sync_detail::MutexBlock>(impl_->shm, "mutex", name, true, [&](sync_detail::MutexBlock* b) {
            if (!InitRobustMutex(&b->mutex, true)) return false;
            // Taken before anyone else can see the block.
            owned = initially_owned && pthread_mutex_lock(&b->mutex) == 0;
            return true;
        });
    if (impl_->block == nullptr) return false;
    if (owned) impl_->Acquired(0);
    return true;
}

bool NamedMutex::OpenExisting(std::string_view name) {
    Close();
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    impl_->block = OpenBlock<sync_detail::MutexBlock>(impl_->shm, "mutex", name, false,
                                                      [](sync_detail::MutexBlock*) { return false; });
    return impl_->block != nullptr;
}

bool NamedMutex::AlreadyExisted() const {
    return impl_->block != nullptr && impl_->shm.AlreadyExisted();
}
bool NamedMutex::IsOpen() const {
    return impl_->block != nullptr;
}

void NamedMutex::Close() {
    sync_detail::MutexBlock* b = impl_->block;
    if (b != nullptr && impl_->owner == CurrentTid()) {
        b->abandoned = 1;
        while (impl_->depth > 0) {
            --impl_->depth;
            pthread_mutex_unlock(&b->mutex);
        }
        impl_->owner = 0;
    }
    impl_->block = nullptr;
    impl_->depth = 0;
    impl_->shm.Close();
}

DWORD NamedMutex::Wait(DWORD timeout_ms) {
    sync_detail::MutexBlock* b = impl_->block;
    if (b == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    int rc;
    if (timeout_ms == 0) {
        rc = pthread_mutex_trylock(&b->mutex);
        if (rc == EOWNERDEAD) pthread_mutex_consistent(&b->mutex);
        if (rc == EBUSY) return WAIT_TIMEOUT;
    } else {
        rc = LockRobust(&b->mutex, DeadlineFor(timeout_ms));
        if (rc == ETIMEDOUT) return WAIT_TIMEOUT;
    }
    if (rc != 0 && rc != EOWNERDEAD) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return impl_->Acquired(rc);
}

bool NamedMutex::Release() {
    sync_detail::MutexBlock* b = impl_->block;
    if (b == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (impl_->owner != CurrentTid() || impl_->depth == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return false;
    }
    if (--impl_->depth == 0) impl_->owner = 0;
    if (pthread_mutex_unlock(&b->mutex) != 0) {
        SetLastError(ERROR_NOT_OWNER);
        return false;
    }
    return true;
}

}  // namespace pal
