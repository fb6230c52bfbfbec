#pragma once

// The per-user, per-session scope of every named object (shared memory, events, mutexes,
// the window directory, sockets). The runtime folder is $XDG_RUNTIME_DIR/quillbarrow, else
// /tmp/quillbarrow-<uid> (mode 0700, refused when owned by another user); the session name
// comes from $QB_SESSION (default "default"), so that parallel tests never meet.

#include <string>
#include <string_view>

#include "qb/export.h"

namespace pal {

QB_EXPORT std::string RuntimeDir();  // created on first use, mode 0700
QB_EXPORT std::string SessionName();
// A name of the system ("Local\\X", "VIZOZIQ/SHAREMAP/1", ...) turned into a flat token that is
// unique for this user and session and safe as a file or shm name (escaped; long names hashed).
QB_EXPORT std::string ScopedName(std::string_view kind, std::string_view name);

// One running copy of a program per user session: a lock on a file of the runtime folder, held
// until the process ends or releases it (an ended or crashed copy leaves nothing behind).
class QB_EXPORT InstanceLock {
public:
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // true when this process holds the lock (taken now or before).
    bool Acquire();
    bool Held() const { return fd_ >= 0; }
    void Release();
    std::string Path() const { return path_; }
    // Whether a copy of the program `name` of this session holds its lock now.
    static bool IsHeld(const std::string& name);

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace pal
