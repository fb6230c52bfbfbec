/*
 * Reads and replaces whole files, takes flock locks on files or folders, and creates temporary
 * files and folders that their owning object deletes. Failure comes back as false, an empty
 * optional or an empty string, and several error paths save errno around their cleanup calls so
 * that the caller sees the first cause. A temporary object given no parent folder lands in
 * PrivateTempDir, under the folder RuntimeDir names. Its destructor, and a repeated Create, first
 * remove what the object held.
 */
#include "pal/file_util.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pal/paths.h"
#include "pal/session.h"

namespace pal {

std::optional<std::string> ReadWholeFile(const std::string& path, struct stat* st_out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // Opening a folder read-only succeeds, so EISDIR has to be supplied here. When fstat
        // itself failed, `st` is still zeroed, S_ISDIR is false and errno is kept.
        int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = err;
        return std::nullopt;
    }
    std::string data;
    // The size is only a hint: files under /proc report 0 and a file may grow meanwhile, so the
    // loop reads until end of file.
    if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            errno = err;
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (st_out != nullptr) *st_out = st;
    return data;
}

// Null means nothing to complain about, and that includes a path stat cannot reach, so a missing
// file is not reported here. The type is checked before reading because opening a FIFO could
// block.
const char* TextFileTrouble(const std::string& path) {
    const std::string resolved = ResolvePath(path);
    struct stat st {};
    if (::stat(resolved.c_str(), &st) != 0) return nullptr;
    if (!S_ISREG(st.st_mode)) return "could not be read";
    const std::optional<std::string> data = ReadWholeFile(resolved);
    if (!data) return "could not be read";
    for (const char c : *data) {
        const auto byte = static_cast<unsigned char>(c);
        // The unsigned cast matters: where char is signed, UTF-8 bytes from 0x80 up would be
        // negative and count as below 0x20.
        if (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n')
            return "is damaged (it holds bytes no text holds)";
    }
    return nullptr;
}

}  // namespace pal

namespace pal::detail {

// write may take only part of the data, so the loop advances by what was accepted. After false,
// some leading bytes may already be in the file.
bool WriteAll(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".", so the result can be opened as a folder
// even for a bare file name.
std::string DirName(const std::string& path) {
    auto pos = path.find_last_of('/');
    if (pos == std::string::npos) return ".";
    if (pos == 0) return "/";
    return path.substr(0, pos);
}

std::string BaseName(const std::string& path) {
    auto pos = path.find_last_of('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

}  // namespace pal::detail

namespace pal {

// Writes a temporary file beside the target and renames it into place, so a reader sees the old
// content or the new, not a mixture. It must be the same folder because rename cannot cross file
// systems. A symbolic link at `path` is itself replaced, not followed.
bool AtomicWriteFile(const std::string& path, const std::string& data, mode_t mode, bool force_mode) {
    static std::atomic<unsigned> counter{0};
    struct stat st {};
    bool existed = ::stat(path.c_str(), &st) == 0;
    std::string dir = detail::DirName(path);
    // The pid separates processes and the counter separates calls within one: "/d/x" may become
    // "/d/.x.tmp12.0". O_EXCL below makes a leftover of that name an error instead of reusing it.
    std::string tmp = dir + "/." + detail::BaseName(path) + ".tmp" + std::to_string(::getpid()) + "." +
                      std::to_string(counter.fetch_add(1));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return false;
    bool ok = detail::WriteAll(fd, data.data(), data.size());
    // fchmod ignores the umask, so a forced mode or the replaced file's own mode is applied
    // exactly. A new file without `force_mode` keeps `mode` as cut down by the umask.
    if (ok && (force_mode || existed)) ok = ::fchmod(fd, force_mode ? mode : (st.st_mode & 07777)) == 0;
    // The data must reach the disk before the rename does, or a crash could leave the final name
    // on an empty or partial file.
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        int err = errno;
        ::unlink(tmp.c_str());
        errno = err;
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace pal

namespace pal::detail {

FileLock::~FileLock() {
    Unlock();
}

// Blocks until the lock is granted. Any lock already held is dropped first, so changing from
// shared to exclusive leaves a gap in which another holder can get in.
bool FileLock::Lock(const std::string& path, bool exclusive, bool create) {
    Unlock();
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd = ::open(path.c_str(), flags, 0600);
    // flock does not need write access, so an existing file the caller may only read can still be
    // locked.
    if (fd < 0 && !create) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    while (::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return false;
        }
    }
    fd_ = fd;
    return true;
}

bool FileLock::LockDir(const std::string& dir, bool exclusive) {
    Unlock();
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    while (::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return false;
        }
    }
    fd_ = fd;
    return true;
}

void FileLock::Unlock() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the only descriptor releases the lock
        fd_ = -1;
    }
}

}  // namespace pal::detail

namespace pal {

void KeepNewFilesPrivate() {
    ::umask(077);
}

std::string PrivateTempDir() {
    const std::string runtime = RuntimeDir();
    if (runtime.empty()) return {};
    const std::string dir = runtime + "/tmp";
    // An existing entry is accepted for now; the checks below decide whether it is usable.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // The runtime folder is the user's alone, so the name cannot have been planted by another user;
    // a folder made with a wider mask is narrowed all the same.
    struct stat st {};
    // lstat does not follow links, so a symbolic link fails the S_ISDIR test even if it points to
    // a folder.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return {};
    return dir;
}

PrivateTempFolder::~PrivateTempFolder() {
    Remove();
}

bool PrivateTempFolder::Create(std::string_view prefix, const std::string& parent) {
    Remove();
    const std::string base = parent.empty() ? PrivateTempDir() : parent;
    if (base.empty()) return false;
    // mkdtemp overwrites the six X characters in place, which is why the pattern is copied to a
    // writable, null-terminated buffer.
    std::string pattern = base + "/" + std::string(prefix) + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) return false;  // made with mode 0700
    path_ = buffer.data();
    return true;
}

void PrivateTempFolder::Remove() {
    if (path_.empty()) return;
    // The error_code overload reports failure without throwing, which matters because the
    // destructor runs this too.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    path_.clear();
}

PrivateTempFile::~PrivateTempFile() {
    Remove();
}

// The source is left with no path and -1, so its destructor neither closes the descriptor nor
// deletes the file.
PrivateTempFile::PrivateTempFile(PrivateTempFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)) {}

PrivateTempFile& PrivateTempFile::operator=(PrivateTempFile&& other) noexcept {
    // Without this test a self-move would delete the object's own file.
    if (this != &other) {
        Remove();
        path_ = std::exchange(other.path_, {});
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// The suffix length tells mkostemps where the X characters end: with ".txt" it skips the last 4
// characters.
bool PrivateTempFile::Create(std::string_view prefix, std::string_view suffix, const std::string& dir) {
    Remove();
    const std::string base = dir.empty() ? PrivateTempDir() : dir;
    if (base.empty()) return false;
    std::string pattern = base + "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkostemps opens with O_CREAT | O_EXCL (a link in the way fails) and mode 0600.
    const int fd = ::mkostemps(buffer.data(), static_cast<int>(suffix.size()), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    if (::fchmod(fd, 0600) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(buffer.data());
        errno = err;
        return false;
    }
    fd_ = fd;
    path_ = buffer.data();
    return true;
}

// Works once per Create, since the descriptor is gone afterwards. On success the file stays until
// Remove; on failure it is deleted at once.
bool PrivateTempFile::WriteAndClose(std::string_view data) {
    if (fd_ < 0) return false;
    bool ok = detail::WriteAll(fd_, data.data(), data.size());
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    if (!ok) {
        const int err = errno;
        Remove();
        errno = err;
    }
    return ok;
}

void PrivateTempFile::Remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

}  // namespace pal
