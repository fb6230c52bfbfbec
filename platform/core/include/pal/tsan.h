#pragma once

// Hand-offs that the thread sanitizer cannot see, because they pass through code built without
// it (the Qt event queue, whose locks are its own futexes). The sender calls TsanRelease on the
// object it hands over, the receiver TsanAcquire on the same object before it reads it. Both are
// empty outside the sanitizer build.

#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

namespace pal {

inline void TsanRelease([[maybe_unused]] const void* object) {
#ifdef __SANITIZE_THREAD__
    __tsan_release(const_cast<void*>(object));
#endif
}

inline void TsanAcquire([[maybe_unused]] const void* object) {
#ifdef __SANITIZE_THREAD__
    __tsan_acquire(const_cast<void*>(object));
#endif
}

// Captured by a functor that Qt runs (or drops) on another thread: made on the sending thread,
// it releases there; every copy acquires when it goes, which on the receiving thread is after
// the call, or instead of it when the call is dropped, and before the functor's memory is freed.
class TsanHandOff {
public:
    explicit TsanHandOff(const void* key) : key_(key) { TsanRelease(key_); }
    TsanHandOff(const TsanHandOff& other) : key_(other.key_) { TsanAcquire(key_); }
    TsanHandOff& operator=(const TsanHandOff&) = delete;
    ~TsanHandOff() { TsanAcquire(key_); }

private:
    const void* key_;
};

}  // namespace pal
