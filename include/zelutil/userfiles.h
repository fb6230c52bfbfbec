#pragma once

// The user's own files (settings, watch lists, memos) that could not be read or written. Every
// failure goes to the day's log with the file's path and the reason, whatever the framework
// log's switches say; the user is told of it once a session, by the teller a program with
// windows installs (texts that come before it are kept for it).
//
// Told once a session: a file that could not be read, once for that file; a file that could not
// be written, once for its folder ("your settings could not be saved there"). A caller that
// names what the failure cost the user (a memo not saved) gives its own notice, told once for
// that file until the file is written again (UserFileWritten).

#include <functional>
#include <string>

#include "qb/export.h"

namespace zelutil {

// `reason`: why (an errno text, or what is wrong with the file's content). The file is kept as it
// is: the caller never writes over a file it could not read. With `notice`, the user is told it
// in place of the general text.
QB_EXPORT void UserFileNotRead(const std::string& path, const std::string& reason,
                               const std::string& notice = {});
QB_EXPORT void UserFileNotWritten(const std::string& path, const std::string& reason,
                                  const std::string& notice = {});
// The errno forms.
QB_EXPORT void UserFileNotRead(const std::string& path, int error, const std::string& notice = {});
QB_EXPORT void UserFileNotWritten(const std::string& path, int error, const std::string& notice = {});
// The file was written after all: a later failure of it is told again.
QB_EXPORT void UserFileWritten(const std::string& path);

// Shows a notice to the user; called on the reporting thread, so a teller that shows a window
// does so from its event loop. Installing one hands it the notices that are waiting; the one it
// replaces comes back (a program that holds the notices over its start takes the teller away
// and installs it again once its window is up).
using UserFileTeller = std::function<void(const std::string& text)>;
QB_EXPORT UserFileTeller SetUserFileTeller(UserFileTeller teller);

}  // namespace zelutil
