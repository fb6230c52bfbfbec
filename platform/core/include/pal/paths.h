#pragma once

// Module and program paths, and the case-insensitive file lookup that stands in for
// Windows' case-insensitive names.

#include <optional>
#include <string>
#include <string_view>

#include "qb/export.h"

namespace pal {

// Full path of the shared library (or program) that contains `address` (dladdr).
QB_EXPORT std::string ModulePathOf(const void* address);
// Full path of the running program (/proc/self/exe).
QB_EXPORT std::string ProgramFilePath();
// A Part's path with '\' separators as a native one ("\\user\\a.ini" -> "/user/a.ini").
QB_EXPORT std::string NativePath(std::string_view path);
// The existing file or folder named by `path`: the exact path when it exists, else each
// component matched without regard to case. nullopt when nothing matches.
QB_EXPORT std::optional<std::string> FindFileNoCase(std::string_view path);
// FindFileNoCase, or the path itself (with '/' separators) when nothing exists yet; use
// for files that may be created.
QB_EXPORT std::string ResolvePath(std::string_view path);
// True when `path`, with links resolved, lies inside `folder` (and is not the folder itself):
// a name from data may not lead out of the folder it is meant for.
QB_EXPORT bool PathInsideFolder(const std::string& path, const std::string& folder);
// Creates a folder and its parents; true when it exists afterwards.
QB_EXPORT bool MakeDirs(const std::string& path);

// What a file or folder looked like when it was read, so that a later look tells whether it
// may have changed since (another file put in its place, other size, other time). File times
// advance in clock ticks, so a stamp taken within two seconds of the last change never
// counts as unchanged: the file is read again.
class QB_EXPORT FileStamp {
public:
    // The stamp of `path` now; nullopt when it does not exist.
    static std::optional<FileStamp> Of(const std::string& path);
    // True when `now` shows the same file as this stamp did and the file had settled then.
    bool Unchanged(const FileStamp& now) const;

private:
    unsigned long long device_ = 0, inode_ = 0;
    long long size_ = 0, seconds_ = 0, nanoseconds_ = 0;
    bool settled_ = false;
};

}  // namespace pal
