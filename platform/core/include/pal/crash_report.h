#pragma once

// The crash report of a program (in place of a minidump): once installed, a fatal signal
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT: a broken thread rule and an unhandled exception end
// in SIGABRT) writes, before the process ends,
//   - "<folder>/<program>_crash_<yymmdd_HHMMSS>.txt": the reason, the signal and a backtrace;
//   - a line in the day's log of the folder ("<folder>/YYYYMMDD.log", in the daily log's form
//     "hh:mm:ss:mmm,<program>,ERROR,<text>\r\n") naming the reason and the report;
//   - the marker "<folder>/<program>.crashed" that the program's next start takes (TakeCrashMarker)
//     to tell the user.
// Then the process ends with 128 + the signal. Only the first crash of a process is reported.

#include <optional>
#include <string>

#include "qb/export.h"

namespace pal {

// Installs the handlers (and a terminate handler that names the unhandled exception); the folder
// is made when missing. false when the folder cannot be made or a handler cannot be installed.
QB_EXPORT bool InstallCrashReport(const std::string& folder, const std::string& program);

// The reason the next crash report gives, set just before a deliberate abort (a broken thread
// rule, an exhausted memory). Safe to call on any thread; the text is cut to 511 bytes.
QB_EXPORT void SetCrashReason(const char* reason);

struct CrashMarker {
    std::string report;  // the report's path
    std::string reason;  // the reason it gives
};

// The marker an earlier crash of `program` left in `folder`, removed as it is taken; nullopt when
// there is none.
QB_EXPORT std::optional<CrashMarker> TakeCrashMarker(const std::string& folder, const std::string& program);

}  // namespace pal
