#pragma once

// The per-user, per-session scope of every named object (shared memory, events, mutexes,
// the window directory, sockets). The runtime folder is $XDG_RUNTIME_DIR/quillbarrow, else
// /tmp/quillbarrow-<uid> (mode 0700, refused when owned by another user); the session name
// comes from $QB_SESSION (default "default"), so that parallel tests never meet.

#include <string>
#include <string_view>

#include "qb/export.h"

namespace pal {

QB_EXPORT std::string RuntimeDir();    // created on first use, mode 0700
QB_EXPORT std::string SessionName();
// A name of the system ("Local\\X", "VIZOZIQ/SHAREMAP/1", ...) turned into a flat token that is
// unique for this user and session and safe as a file or shm name (escaped; long names hashed).
QB_EXPORT std::string ScopedName(std::string_view kind, std::string_view name);

}  // namespace pal
