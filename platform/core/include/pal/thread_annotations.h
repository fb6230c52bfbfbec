#pragma once

// What each lock guards, written where the data is declared and checked by Clang's thread-safety
// analysis (-Wthread-safety): a member marked PAL_GUARDED_BY(m) may be read or written only with m
// held, a function marked PAL_REQUIRES(m) is called only with m held, PAL_EXCLUDES(m) only
// without it. Other compilers read the marks as nothing.
//
// The standard library's mutexes carry no such marks, so guarded data takes pal::Mutex or
// pal::RecursiveMutex with pal::MutexLock, and pal::CondVar to wait on them.

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define PAL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define PAL_THREAD_ANNOTATION(x)
#endif

#define PAL_CAPABILITY(name) PAL_THREAD_ANNOTATION(capability(name))
#define PAL_SCOPED_CAPABILITY PAL_THREAD_ANNOTATION(scoped_lockable)
#define PAL_GUARDED_BY(m) PAL_THREAD_ANNOTATION(guarded_by(m))
#define PAL_PT_GUARDED_BY(m) PAL_THREAD_ANNOTATION(pt_guarded_by(m))
#define PAL_REQUIRES(...) PAL_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define PAL_EXCLUDES(...) PAL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define PAL_ACQUIRE(...) PAL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define PAL_RELEASE(...) PAL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define PAL_TRY_ACQUIRE(...) PAL_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define PAL_RETURN_CAPABILITY(m) PAL_THREAD_ANNOTATION(lock_returned(m))
#define PAL_NO_THREAD_SAFETY_ANALYSIS PAL_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace pal {

template <class Native>
class BasicMutexLock;

template <class Native>
class PAL_CAPABILITY("mutex") BasicMutex {
public:
    BasicMutex() = default;
    BasicMutex(const BasicMutex&) = delete;
    BasicMutex& operator=(const BasicMutex&) = delete;

    void Lock() PAL_ACQUIRE() { native_.lock(); }
    void Unlock() PAL_RELEASE() { native_.unlock(); }
    bool TryLock() PAL_TRY_ACQUIRE(true) { return native_.try_lock(); }

private:
    template <class>
    friend class BasicMutexLock;
    Native native_;
};

using Mutex = BasicMutex<std::mutex>;
// Taken again by the thread that holds it; the analysis treats it as a plain mutex.
using RecursiveMutex = BasicMutex<std::recursive_mutex>;

// Holds the mutex for its scope; Unlock and Lock let a scope give it up for a while.
template <class Native>
class PAL_SCOPED_CAPABILITY BasicMutexLock {
public:
    explicit BasicMutexLock(BasicMutex<Native>& mutex) PAL_ACQUIRE(mutex) : lock_(mutex.native_) {}
    ~BasicMutexLock() PAL_RELEASE() {}
    BasicMutexLock(const BasicMutexLock&) = delete;
    BasicMutexLock& operator=(const BasicMutexLock&) = delete;

    void Unlock() PAL_RELEASE() { lock_.unlock(); }
    void Lock() PAL_ACQUIRE() { lock_.lock(); }

private:
    friend class CondVar;
    std::unique_lock<Native> lock_;
};

using MutexLock = BasicMutexLock<std::mutex>;
using RecursiveMutexLock = BasicMutexLock<std::recursive_mutex>;

// A condition variable on a pal::Mutex. The lock is held again when a wait returns; callers test
// their condition in a loop around the wait, in the scope that holds the lock.
class CondVar {
public:
    void Wait(MutexLock& lock) { cv_.wait(lock.lock_); }
    // false when the time ran out.
    template <class Clock, class Duration>
    bool WaitUntil(MutexLock& lock, const std::chrono::time_point<Clock, Duration>& deadline) {
        return cv_.wait_until(lock.lock_, deadline) == std::cv_status::no_timeout;
    }
    void NotifyOne() noexcept { cv_.notify_one(); }
    void NotifyAll() noexcept { cv_.notify_all(); }

private:
    std::condition_variable cv_;
};

}  // namespace pal
