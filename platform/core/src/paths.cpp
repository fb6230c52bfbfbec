/*
 * Maps path text that may hold backslashes or the wrong letter case onto names a case-sensitive
 * file system really has. NativePath fixes the separators first and an exact hit is taken as it
 * is; otherwise ResolvePrefix walks the components and asks MatchInDir about those not found as
 * spelled. FindFileNoCase demands that all components match, while ResolvePath keeps the missing
 * tail as given. The other functions locate modules and the program itself, test containment,
 * create folders and stamp files to detect changes.
 */
#include "pal/paths.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <filesystem>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pal/text.h"

namespace pal {

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The module that maps `address`, from /proc/self/maps (for the main program, whose
// dladdr name may be relative or empty).
std::string MappedFileOf(const void* address) {
    auto addr = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long long lo = 0;
        unsigned long long hi = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx", &lo, &hi) != 2) continue;
        // The upper bound is the first address past the mapping, so it is excluded.
        if (addr < lo || addr >= hi) continue;
        auto slash = line.find('/');
        // Anonymous memory and entries such as [heap] have no path. No other line can cover the
        // same address, so the search ends here.
        if (slash == std::string::npos) return {};
        std::string path = line.substr(slash);
        const std::string deleted = " (deleted)";
        // The kernel adds this mark once the mapped file has been unlinked, for instance when it
        // was replaced while running.
        if (path.size() > deleted.size() &&
            path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
            path.resize(path.size() - deleted.size());
        }
        return path;
    }
    return {};
}

// Splits a native path into its non-empty components.
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < path.size()) {
        auto next = path.find('/', i);
        if (next == std::string::npos) next = path.size();
        if (next > i) out.push_back(path.substr(i, next - i));
        i = next + 1;
    }
    return out;
}

// An empty `dir` stands for a relative start and adds nothing, so "a" stays "a" and does not
// become "/a".
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// The entry of `dir` whose name equals `name` without regard to ASCII case; the
// smallest such name when several differ only in case, so the choice is stable.
std::optional<std::string> MatchInDir(const std::string& dir, const std::string& name) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), &::closedir);
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = ::readdir(d.get())) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        if (!EqualsNoCase(entry, name)) continue;
        // Byte order decides, so "README" wins over "Readme". readdir promises no order, so taking
        // the first hit could vary.
        if (!best || entry < *best) best = std::string(entry);
    }
    return best;
}

// Resolves as many leading components of `native` as exist (case-insensitively) and
// returns the resolved prefix plus the index of the first component that was not found.
std::pair<std::string, std::size_t> ResolvePrefix(const std::string& native,
                                                  const std::vector<std::string>& parts) {
    std::string cur = !native.empty() && native.front() == '/' ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string exact = Join(cur, part);
        // The dot names are taken literally because MatchInDir skips them.
        if (part == "." || part == ".." || Exists(exact)) {
            cur = exact;
            continue;
        }
        auto match = MatchInDir(cur, part);
        // For "/Data/new/x" where only "/data" exists, this returns "/data" and index 1.
        if (!match) return {cur, i};
        cur = Join(cur, *match);
    }
    return {cur, parts.size()};
}

}  // namespace

// Tries the loader's name first, but only if absolute, then the memory map, and last falls back to
// the program's own path.
std::string ModulePathOf(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/') {
        return info.dli_fname;
    }
    std::string mapped = MappedFileOf(address);
    if (!mapped.empty()) return mapped;
    return ProgramFilePath();
}

std::string ProgramFilePath() {
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        // readlink cuts a long target silently and adds no terminator. A completely filled buffer
        // may therefore be truncated, so it is doubled and read again.
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

std::string NativePath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;  // "a//b" and "\\\\" collapse
        out.push_back(c);
    }
    return out;
}

// Links and ".." are resolved before comparing, so "/a/b/../c" is not inside "/a/b". The folder
// itself does not count as inside.
bool PathInsideFolder(const std::string& path, const std::string& folder) {
    std::error_code error;
    const std::string real = std::filesystem::weakly_canonical(path, error).string();
    std::string base = std::filesystem::weakly_canonical(folder, error).string();
    // The second call resets `error`, so a failure of the first one shows only as an empty `real`.
    if (error || real.empty() || base.empty()) return false;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // The separator test stops "/a/bc/d" from passing for "/a/b": the prefix matches, but the next
    // character is 'c'.
    return real.size() > base.size() + 1 && real.compare(0, base.size(), base) == 0 &&
           real[base.size()] == '/';
}

std::optional<std::string> FindFileNoCase(std::string_view path) {
    std::string native = NativePath(path);
    if (native.empty()) return std::nullopt;
    if (Exists(native)) return native;
    auto parts = Components(native);
    auto [resolved, missing_at] = ResolvePrefix(native, parts);
    if (missing_at != parts.size()) return std::nullopt;
    // Components drops a trailing slash, so it is put back to keep the caller's form.
    if (!native.empty() && native.back() == '/' && resolved.back() != '/') resolved.push_back('/');
    return resolved;
}

std::string ResolvePath(std::string_view path) {
    std::string native = NativePath(path);
    if (native.empty() || Exists(native)) return native;
    // The existing folders are matched without regard to case, the rest is kept as
    // given, so that a file to be created lands in the folder Windows would have used.
    auto parts = Components(native);
    auto [resolved, missing_at] = ResolvePrefix(native, parts);
    for (std::size_t i = missing_at; i < parts.size(); ++i)
        resolved = Join(resolved, parts[i]);
    if (native.back() == '/' && (resolved.empty() || resolved.back() != '/')) resolved.push_back('/');
    return resolved;
}

// Creates the missing folders from the top down, using the spelling given, without the case
// matching ResolvePath does.
bool MakeDirs(const std::string& path) {
    std::string native = NativePath(path);
    if (native.empty()) return false;
    std::string cur = native.front() == '/' ? "/" : "";
    for (const auto& part : Components(native)) {
        cur = Join(cur, part);
        struct stat st {};
        if (::stat(cur.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        // EEXIST is tolerated because another process may have just made the folder. It can also
        // mean a plain file is in the way, which the final stat catches.
        if (::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileStamp> FileStamp::Of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    FileStamp stamp;
    stamp.device_ = st.st_dev;
    stamp.inode_ = st.st_ino;
    stamp.size_ = st.st_size;
    stamp.seconds_ = st.st_mtim.tv_sec;
    stamp.nanoseconds_ = st.st_mtim.tv_nsec;
    // A second write soon after the first can leave the same time on a coarse clock, so a fresh
    // file is not settled yet. Only whole seconds are compared: a change at 10.9 seen at 12.0
    // counts as 2.
    stamp.settled_ = now.tv_sec - st.st_mtim.tv_sec >= 2;
    return stamp;
}

// Only this older stamp has to be settled. If it was not, the answer is false even when all fields
// agree, so the caller treats the file as changed.
bool FileStamp::Unchanged(const FileStamp& now) const {
    return settled_ && device_ == now.device_ && inode_ == now.inode_ && size_ == now.size_ &&
           seconds_ == now.seconds_ && nanoseconds_ == now.nanoseconds_;
}

}  // namespace pal
