#pragma once

// Thread rules checked, not only written down. An object that may be used on one thread only
// keeps a ThreadOwner and states the rule with PAL_ASSERT_OWNER where it is used; a broken rule
// ends the process with a message naming the rule and the place. The checks are compiled in
// when QB_THREAD_CHECKS is 1 (test, debug and sanitizer builds) and cost nothing otherwise.

#include <atomic>
#include <cstdint>

#include "qb/export.h"

#ifndef QB_THREAD_CHECKS
#define QB_THREAD_CHECKS 0
#endif

namespace pal {

class QB_EXPORT ThreadOwner {
public:
    ThreadOwner();         // owned by the constructing thread
    void Bind();           // owned by the calling thread from now on
    void Unbind();         // owned by nobody until the next Bind
    bool IsOwner() const;  // true when unbound or called on the owner thread
    std::int64_t Owner() const { return owner_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int64_t> owner_;
};

// Reports the broken rule on standard error and aborts.
[[noreturn]] QB_EXPORT void ThreadCheckFailed(const char* rule, const char* file, unsigned line);

}  // namespace pal

#if QB_THREAD_CHECKS
#define PAL_ASSERT_THREAD(condition, rule) \
    ((condition) ? static_cast<void>(0) : ::pal::ThreadCheckFailed(rule, __FILE_NAME__, __LINE__))
#else
#define PAL_ASSERT_THREAD(condition, rule) static_cast<void>(0)
#endif
#define PAL_ASSERT_OWNER(owner, rule) PAL_ASSERT_THREAD((owner).IsOwner(), rule)
