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

}  // namespace pal
