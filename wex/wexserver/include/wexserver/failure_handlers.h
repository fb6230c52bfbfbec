#pragma once

// Handlers that the server installs for the rest of the process at its final release: a crash,
// an unhandled exception, an allocation failure or Ctrl-C end the process at once with a
// failure exit code (never 0), after one line on standard error.

namespace wexsvr {

inline constexpr int EXIT_TERMINATED = 3;     // unhandled exception or pure-virtual call
inline constexpr int EXIT_OUT_OF_MEMORY = 4;  // allocation failure
// A fatal signal ends the process with 128 + the signal number.

void InstallFailureHandlers();

}  // namespace wexsvr
