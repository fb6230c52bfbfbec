#pragma once

// The isolated world of one test process: its own session name, registry, runtime, config and
// temporary folders under a fresh temporary root, set in the environment before the test program
// starts, so that the libraries' load-time work already sees them.

namespace qbtest {

// Makes the temporary root and its folders, sets the environment ($QB_TEST_TMP names the root,
// which the test program removes at its end) and runs `program` with `argv` in place of this
// process. Ends the process with status 2 when any step fails.
[[noreturn]] void IsolateAndExec(const char* program, char* const* argv);

}  // namespace qbtest
