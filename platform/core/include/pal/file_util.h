#pragma once

// File helpers: whole-file reads and atomic rewrites (for every library that keeps a file of its
// own), and the writes and advisory locks between processes of the platform's stores.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "qb/export.h"

namespace pal {

// Reads a whole file. nullopt when it cannot be opened (errno tells why).
QB_EXPORT std::optional<std::string> ReadWholeFile(const std::string& path, struct stat* st = nullptr);

// Replaces `path` with `data` atomically: a temporary file in the same folder, fsync, rename.
// `mode` applies when the file is new; an existing file keeps its mode unless `force_mode`.
QB_EXPORT bool AtomicWriteFile(const std::string& path, const std::string& data, mode_t mode,
                               bool force_mode = false);

}  // namespace pal

namespace pal::detail {

// Writes all of `n` bytes to `fd`, going on after interruptions. false on a write error.
bool WriteAll(int fd, const void* data, std::size_t n);

// A flock() held for the object's life on a lock file (created with mode 0600) or on a folder.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens (creating when `create`) and locks. false when the file cannot be opened.
    bool Lock(const std::string& path, bool exclusive, bool create = true);
    // Locks a folder itself (no extra file beside the data).
    bool LockDir(const std::string& dir, bool exclusive);
    void Unlock();
    bool IsLocked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The folder part of a path ("." when there is none).
std::string DirName(const std::string& path);
// The last component of a path.
std::string BaseName(const std::string& path);

}  // namespace pal::detail
