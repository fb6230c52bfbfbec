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
// The handler runs on a stack of its own (so a thread that ran out of stack is reported too),
// allocates nothing and takes no lock; should anything in it still hang, a watchdog ends the
// process a few seconds later with the same exit code.

#include <optional>
#include <string>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

// Installs the handlers (and a terminate handler that names the unhandled exception); the folder
// is made when missing. false when the folder cannot be made or a handler cannot be installed.
QB_EXPORT bool InstallCrashReport(const std::string& folder, const std::string& program);

// The reason the next crash report gives, set just before a deliberate abort (a broken thread
// rule, an exhausted memory). Safe to call on any thread; the text is cut to 511 bytes.
QB_EXPORT void SetCrashReason(const char* reason);

// The pieces every crash handler of the tree shares, each safe inside a signal handler unless said:
//
// Gives the calling thread an alternate signal stack for the crash handlers (installed with
// SA_ONSTACK), so that a thread whose stack ran out still runs its handler. Once per thread; a
// thread that already has one large enough keeps it. Not for signal handlers. false when no stack
// could be set up. InstallCrashReport does it for its thread.
QB_EXPORT bool UseCrashStack();
// The stack the handlers need on top of what the system asks for a signal frame.
inline constexpr std::size_t kCrashStackBytes = 64 * 1024;

// Notes the local time's offset from UTC, so that CrashLocalTime needs neither the time-zone
// database nor its lock. Not for signal handlers; InstallCrashReport calls it, and a long-running
// program may call it again (after a change to or from summer time).
QB_EXPORT void NoteLocalTimeOffset();
// The local time now, by the offset noted last (UTC before any was noted).
QB_EXPORT SYSTEMTIME CrashLocalTime();

// Writes the whole text to `fd`, going on after an interrupted or partial write.
QB_EXPORT void CrashWrite(int fd, const char* text);

// Ends the process with `exit_code` after `seconds` (at the latest) from within a crash handler,
// should the handler hang on something the crashed thread held: a crash always ends the process.
QB_EXPORT void StartCrashWatchdog(int exit_code, unsigned seconds = 10);

struct CrashMarker {
    std::string report;  // the report's path
    std::string reason;  // the reason it gives
};

// The marker an earlier crash of `program` left in `folder`, removed as it is taken; nullopt when
// there is none.
QB_EXPORT std::optional<CrashMarker> TakeCrashMarker(const std::string& folder, const std::string& program);

}  // namespace pal
