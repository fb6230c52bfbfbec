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

// Captured by a functor that Qt runs (or drops) on another thread, and frees on whichever thread
// lets it go last. Making it, or the copy Qt keeps, releases; the functor's body holds a Receipt
// (acquire before it reads its captures, release when it is done); every copy acquires when it
// goes, before the functor's memory is freed. One key serves all such calls: the functor's own
// memory cannot carry it, since reading it would be the unordered access.
class TsanHandOff {
public:
    TsanHandOff() { TsanRelease(Key()); }
    TsanHandOff(const TsanHandOff&) { TsanRelease(Key()); }
    TsanHandOff& operator=(const TsanHandOff&) = delete;
    ~TsanHandOff() { TsanAcquire(Key()); }

    struct Receipt {
        Receipt() { TsanAcquire(Key()); }
        Receipt(const Receipt&) = delete;
        Receipt& operator=(const Receipt&) = delete;
        ~Receipt() { TsanRelease(Key()); }
    };

private:
    static const void* Key() {
        static const char key = 0;
        return &key;
    }
};

}  // namespace pal
