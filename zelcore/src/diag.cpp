/*
 * Formats zelcore's texts and passes calls on to the debugger output, the system folders and the
 * stopwatch.
 */
#include "diag.h"

#include <cstdarg>
#include <cstdio>

#include "pal/debug.h"
#include "zelutil/helpers.h"
#include "zelutil/syspath.h"

namespace zelcore::detail {

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures, and it uses up its argument list, hence the copy. An error or a
    // length of 0 gives an empty string.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}

void DebugOut(const std::string& text) {
    pal::OutputDebugString(text);
}

std::string SystemFolder(int kind) {
    return GetRawSystemPath(kind);
}

void StopwatchStart() {
    Stopwatch_Start();
}

std::int64_t StopwatchSpan() {
    return Stopwatch_GetTimeSpan();
}

}  // namespace zelcore::detail
