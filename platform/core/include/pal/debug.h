#pragma once

// The debugger output (OutputDebugString). Lines go to the installed sink; with none, to
// stderr when $QB_DEBUG_OUTPUT is "stderr", to that file when it names a path, else nowhere.

#include <functional>
#include <string_view>

#include "qb/export.h"

namespace pal {

using DebugSink = std::function<void(std::string_view)>;
QB_EXPORT void OutputDebugString(std::string_view text);
// Replaces the sink (tests capture lines with it); returns the previous one.
QB_EXPORT DebugSink SetDebugOutputSink(DebugSink sink);

// The steps of a program's start, for the start benchmark and its tests: when $QB_STEP_TRACE
// names a file, one line "<monotonic microseconds> <process id> <step>" is appended to it (the
// clock is the machine's, so the lines of several processes compare); otherwise nothing. Never
// to the debug output or the logs.
QB_EXPORT void TraceStep(std::string_view step);

}  // namespace pal
