#pragma once

// The end of a program asked for by a signal (SIGTERM from the session or `kill`, SIGINT from a
// terminal, SIGHUP when the terminal goes) taken through the program's own close road: the
// handler only writes the signal's number into a pipe, and the loop of the thread that called
// CloseOnEndSignals reads it and calls `on_end` there, so the close runs as if the user had asked.

#include <functional>

#include "qb/export.h"

namespace pal {

// Installs the handlers once per process; a later call replaces `on_end`. Needs a
// QCoreApplication. false when the pipe or the handlers cannot be set up.
QB_EXPORT bool CloseOnEndSignals(std::function<void(int signal)> on_end);

}  // namespace pal
