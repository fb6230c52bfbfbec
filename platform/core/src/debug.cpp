#include "pal/debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "pal/file_util.h"
#include "pal/thread_annotations.h"

namespace pal {

namespace {

struct DebugState {
    pal::Mutex mutex;
    std::shared_ptr<const DebugSink> sink PAL_GUARDED_BY(mutex);  // null: the environment decides
    pal::Mutex file_mutex;
    std::string file_path PAL_GUARDED_BY(file_mutex);  // the file `file_fd` was opened for
    int file_fd PAL_GUARDED_BY(file_mutex) = -1;
};

DebugState& State() {
    static DebugState state;
    return state;
}

// One line per call: the text, with a line end added when it has none.
void WriteLine(int fd, std::string_view text) {
    std::string line(text);
    if (line.empty() || line.back() != '\n') line.push_back('\n');
    detail::WriteAll(fd, line.data(), line.size());
}

}  // namespace

void OutputDebugString(std::string_view text) {
    DebugState& state = State();
    std::shared_ptr<const DebugSink> sink;
    {
        pal::MutexLock lock(state.mutex);
        sink = state.sink;
    }
    if (sink) {
        // Called outside the lock, so a sink may itself write debug output or replace the sink.
        (*sink)(text);
        return;
    }
    const char* target = std::getenv("QB_DEBUG_OUTPUT");
    if (target == nullptr || target[0] == '\0') return;
    pal::MutexLock lock(state.file_mutex);
    if (std::string_view(target) == "stderr") {
        WriteLine(STDERR_FILENO, text);
        return;
    }
    if (state.file_fd < 0 || state.file_path != target) {
        if (state.file_fd >= 0) ::close(state.file_fd);
        state.file_path = target;
        state.file_fd = ::open(target, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
    if (state.file_fd >= 0) WriteLine(state.file_fd, text);
}

void TraceStep(std::string_view step) {
    const char* target = std::getenv("QB_STEP_TRACE");
    if (target == nullptr || target[0] == '\0') return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%" PRId64 " %d ",
                  static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000,
                  static_cast<int>(::getpid()));
    std::string line = stamp;
    line.append(step);
    line.push_back('\n');
    // Opened for each step: a start has a handful, and every process appends whole lines.
    const int fd = ::open(target, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    detail::WriteAll(fd, line.data(), line.size());
    ::close(fd);
}

DebugSink SetDebugOutputSink(DebugSink sink) {
    DebugState& state = State();
    auto next = sink ? std::make_shared<const DebugSink>(std::move(sink)) : nullptr;
    pal::MutexLock lock(state.mutex);
    auto previous = std::exchange(state.sink, std::move(next));
    return previous ? *previous : DebugSink{};
}

}  // namespace pal
