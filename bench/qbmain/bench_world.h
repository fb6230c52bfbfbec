#pragma once

// The private world of the main program's end-to-end benchmarks: an installation copied from the
// build that signs on through the loopback host, and the processes of a run found and ended.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace qbbench {

void Write(const std::string& path, const std::string& bytes);
void Copy(const std::string& from, const std::string& to);

// The programs and files of an installation at `trade` (the build's programs from `built`): its
// start page is `start_screen`, the current-price tab screen is in the screen menu, and the host and
// the download server are on these loopback ports.
void WriteInstallation(const std::string& built, const std::string& trade, const std::string& start_screen,
                       int host_port, int http_port);

// The processes that run the program file `exe` (a private copy of a run's installation).
std::vector<pid_t> ProcessesOf(const std::string& exe);
bool Gone(pid_t pid);
// Ends a process of a run: SIGTERM, then SIGKILL when it is still there after `grace`.
void End(pid_t pid, std::chrono::milliseconds grace);

}  // namespace qbbench
