#include "pal/thread_check.h"

#include "pal/crash_report.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace pal {

namespace {
// Asked at every checked entry point: the kernel is asked once per thread, not every time.
std::int64_t CurrentThread() {
    thread_local const std::int64_t t_thread_id = static_cast<std::int64_t>(::gettid());
    return t_thread_id;
}
}  // namespace

ThreadOwner::ThreadOwner() : owner_(CurrentThread()) {}

void ThreadOwner::Bind() {
    owner_.store(CurrentThread(), std::memory_order_relaxed);
}

void ThreadOwner::Unbind() {
    owner_.store(0, std::memory_order_relaxed);
}

bool ThreadOwner::IsOwner() const {
    const std::int64_t owner = owner_.load(std::memory_order_relaxed);
    return owner == 0 || owner == CurrentThread();
}

void ThreadCheckFailed(const char* rule, const char* file, unsigned line) {
    char text[512];
    std::snprintf(text, sizeof text, "thread rule broken at %s(%u), thread %lld: %s", file ? file : "?", line,
                  static_cast<long long>(CurrentThread()), rule ? rule : "");
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    // The crash report, when the program has one, gives this as the reason.
    SetCrashReason(text);
    std::abort();
}

}  // namespace pal
