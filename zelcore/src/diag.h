#pragma once

// Where zelcore's messages go (the debugger output, the framework log under module "ZELCORE",
// message boxes) and what it takes from zelutil (installation folders, the stopwatch).

#include <cstdint>
#include <string>

#include "zelutil/zellog.h"

namespace zelcore::detail {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

void DebugOut(const std::string& text);
// zelcore's framework-log lines: module "ZELCORE".
inline constexpr ZELLOG_TAG kZelcoreLog{"ZELCORE", -1, nullptr};
// A message box with an OK button; the text has already passed through EXLC.
void ShowMessage(const std::string& text);

// Folder of a path kind (1 program, 2 Screen, 6 System Data), without a trailing separator.
std::string SystemFolder(int kind);

void StopwatchStart();
std::int64_t StopwatchSpan();  // microseconds since StopwatchStart

}  // namespace zelcore::detail
