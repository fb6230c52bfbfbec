#pragma once

// File helpers: whole-file reads and atomic rewrites (for every library that keeps a file of its
// own), and the writes and advisory locks between processes of the platform's stores.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "qb/export.h"

namespace pal {

// Reads a whole file. nullopt when it cannot be opened (errno tells why).
QB_EXPORT std::optional<std::string> ReadWholeFile(const std::string& path, struct stat* st = nullptr);

// Why a file that is there gives no text a program can trust, or nullptr: "could not be read" (a
// folder in its place, a read error) or "is damaged (it holds bytes no text holds)" (a zero byte or
// a control byte other than tab, CR and LF: random bytes, a file cut in a transfer). A missing or
// empty file is the ordinary state of a list not delivered yet and is nothing to tell. The name is
// looked up as ResolvePath does.
QB_EXPORT const char* TextFileTrouble(const std::string& path);

// Replaces `path` with `data` atomically: a temporary file in the same folder, fsync, rename.
// `mode` applies when the file is new; an existing file keeps its mode unless `force_mode`.
QB_EXPORT bool AtomicWriteFile(const std::string& path, const std::string& data, mode_t mode,
                               bool force_mode = false);

// From now on the files and folders this process makes are its user's alone (0600 and 0700 where
// they ask for the usual 0666 and 0777): the user folder, the logs and the traces hold account
// numbers and orders. Each program calls it once where it starts.
QB_EXPORT void KeepNewFilesPrivate();

// The user's own folder for temporary files: "tmp" in the runtime folder, mode 0700. Empty when it
// cannot be made.
QB_EXPORT std::string PrivateTempDir();

// A temporary folder of this user alone: a unique name "<prefix>XXXXXX" in PrivateTempDir() (or in
// `parent`), mode 0700, removed with everything in it when the object goes.
class QB_EXPORT PrivateTempFolder {
public:
    PrivateTempFolder() = default;
    explicit PrivateTempFolder(std::string_view prefix, const std::string& parent = {}) {
        Create(prefix, parent);
    }
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    // Makes the folder (an earlier one of this object is removed first). false on failure.
    bool Create(std::string_view prefix, const std::string& parent = {});
    void Remove();
    // Empty when no folder was made.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A temporary file of this user alone: a unique name "<prefix>XXXXXX<suffix>" in PrivateTempDir()
// (or in `dir`), made exclusively with mode 0600 and never through a link, removed with the object.
class QB_EXPORT PrivateTempFile {
public:
    PrivateTempFile() = default;
    ~PrivateTempFile();
    PrivateTempFile(PrivateTempFile&& other) noexcept;
    PrivateTempFile& operator=(PrivateTempFile&& other) noexcept;
    PrivateTempFile(const PrivateTempFile&) = delete;
    PrivateTempFile& operator=(const PrivateTempFile&) = delete;

    // Makes the file, open for writing. A file made before by this object is removed first.
    bool Create(std::string_view prefix, std::string_view suffix = {}, const std::string& dir = {});
    // Writes all of `data` and closes the file (it stays until the object goes). false on an error,
    // after which the file is removed.
    bool WriteAndClose(std::string_view data);
    void Remove();

    const std::string& Path() const { return path_; }
    bool IsOpen() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
};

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
