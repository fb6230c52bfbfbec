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

}  // namespace pal
