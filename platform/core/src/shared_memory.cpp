#include "pal/shared_memory.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "pal/debug.h"
#include "pal/error.h"
#include "pal/file_util.h"
#include "pal/session.h"

// Each object is a regular file in the user's runtime folder (mode 0700, on tmpfs where the
// system provides one), mapped with mmap: only the user can create names there, so no other
// user can take a name first. An object file or lock file of another owner (only root can put
// one there) is refused, and the refusal names it.
//
// Lifetime protocol. Every process that maps an object holds a shared flock on the object's
// lock file in the runtime folder for as long as it is mapped; the kernel drops it when the
// process dies. Opening and closing run under one exclusive "gate" lock per session, so that
// "is anybody still using it?" (an exclusive non-blocking flock on the lock file) and the
// create/unlink that follows are one step for all processes:
//  - open: nobody holds the lock file -> any object left by a crashed process is stale:
//    unlink it and create a fresh zeroed one (O_CREAT|O_EXCL); otherwise open the existing one.
//  - close: drop our shared lock; if nobody else holds one, unlink the object and the lock file.

namespace pal {

namespace {

DWORD MappingErrorFromErrno(int err) {
    switch (err) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case ELOOP:
            return ERROR_ACCESS_DENIED;
        case ENOMEM:
        case ENOSPC:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

bool Flock(int fd, int op) {
    while (::flock(fd, op) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// True when no other open file description holds a lock on `fd`'s file. Any lock of `fd`
// itself is given up in the attempt (flock conversion is not atomic).
bool NobodyElseHolds(int fd) {
    return Flock(fd, LOCK_EX | LOCK_NB);
}

// One gate for all objects of the user; object tokens start with "qb." and never meet it.
std::string GatePath(const std::string& dir) {
    return dir + "/shm.gate";
}

// True when `fd` is a regular file of this user. Otherwise says which object and file it is and
// who owns it (debug output and standard error), and sets ERROR_ACCESS_DENIED.
bool OwnedByUs(int fd, std::string_view name, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        SetLastError(MappingErrorFromErrno(errno));
        return false;
    }
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) return true;
    std::string text = "pal: shared memory \"" + std::string(name) + "\" refused: " + path;
    if (!S_ISREG(st.st_mode))
        text += " is not a regular file";
    else
        text +=
            " belongs to user " + std::to_string(st.st_uid) + ", not to user " + std::to_string(::geteuid());
    OutputDebugString(text);
    std::fprintf(stderr, "%s\n", text.c_str());
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

// Gives a new object file its size. On a disk-backed folder the blocks are reserved now, so that
// a full disk fails the open instead of a later write to the mapping (SIGBUS).
bool SizeNewFile(int fd, std::size_t size) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return false;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC)) return true;
    int err = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (err == 0 || err == EOPNOTSUPP || err == EINVAL) return true;
    errno = err;
    return false;
}

}  // namespace

SharedMemory::~SharedMemory() {
    Close();
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      already_existed_(std::exchange(other.already_existed_, false)),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      name_(std::move(other.name_)),
      file_path_(std::move(other.file_path_)),
      lock_path_(std::move(other.lock_path_)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        Close();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        already_existed_ = std::exchange(other.already_existed_, false);
        lock_fd_ = std::exchange(other.lock_fd_, -1);
        name_ = std::move(other.name_);
        file_path_ = std::move(other.file_path_);
        lock_path_ = std::move(other.lock_path_);
    }
    return *this;
}

bool SharedMemory::Open(std::string_view name, std::size_t size, Mode mode) {
    Close();
    if (size == 0 && mode == Mode::CreateOrOpen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }

    // An unnamed mapping is private to this process (and to children it forks).
    if (name.empty()) {
        if (mode == Mode::OpenExisting) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            SetLastError(MappingErrorFromErrno(errno));
            return false;
        }
        data_ = p;
        size_ = size;
        already_existed_ = false;
        SetLastError(ERROR_SUCCESS);
        return true;
    }

    std::string dir = RuntimeDir();
    if (dir.empty()) return false;  // RuntimeDir set the error
    std::string token = ScopedName("shm", name);
    std::string file_path = dir + "/" + token;
    std::string lock_path = file_path + ".lock";

    detail::FileLock gate;
    if (!gate.Lock(GatePath(dir), true)) {
        SetLastError(MappingErrorFromErrno(errno));
        return false;
    }

    int lock_fd = ::open(lock_path.c_str(),
                         O_RDWR | O_CLOEXEC | O_NOFOLLOW | (mode == Mode::OpenExisting ? 0 : O_CREAT), 0600);
    if (lock_fd < 0) {
        SetLastError(MappingErrorFromErrno(errno));
        return false;
    }
    auto fail = [&](DWORD code) {
        ::close(lock_fd);
        SetLastError(code);
        return false;
    };
    if (!OwnedByUs(lock_fd, name, lock_path)) {
        ::close(lock_fd);
        return false;
    }

    bool create = NobodyElseHolds(lock_fd);
    if (create) {
        // Whatever is there was left by a process that ended without closing it.
        ::unlink(file_path.c_str());
        if (mode == Mode::OpenExisting) {
            ::unlink(lock_path.c_str());
            return fail(ERROR_FILE_NOT_FOUND);
        }
    }
    if (!Flock(lock_fd, LOCK_SH)) return fail(MappingErrorFromErrno(errno));

    constexpr int kOpenFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    int fd = create ? ::open(file_path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0600)
                    : ::open(file_path.c_str(), kOpenFlags);
    if (fd < 0) {
        DWORD code = MappingErrorFromErrno(errno);
        if (create) ::unlink(lock_path.c_str());
        return fail(code);
    }
    if (!OwnedByUs(fd, name, file_path)) {
        DWORD code = GetLastError();
        ::close(fd);
        return fail(code);
    }
    struct stat st {};
    if (create) {
        if (!SizeNewFile(fd, size)) {
            DWORD code = MappingErrorFromErrno(errno);
            ::close(fd);
            ::unlink(file_path.c_str());
            ::unlink(lock_path.c_str());
            return fail(code);
        }
    } else {
        if (::fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) < size || st.st_size == 0) {
            ::close(fd);
            return fail(ERROR_INVALID_PARAMETER);
        }
        if (size == 0) size = static_cast<std::size_t>(st.st_size);
    }
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    int map_errno = errno;
    ::close(fd);
    if (p == MAP_FAILED) {
        if (create) {
            ::unlink(file_path.c_str());
            ::unlink(lock_path.c_str());
        }
        return fail(MappingErrorFromErrno(map_errno));
    }

    data_ = p;
    size_ = size;
    already_existed_ = !create;
    lock_fd_ = lock_fd;
    name_ = std::string(name);
    file_path_ = std::move(file_path);
    lock_path_ = std::move(lock_path);
    // As CreateFileMapping does, a successful open of an existing object says so.
    SetLastError(already_existed_ ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return true;
}

bool SharedMemory::Populate(std::size_t offset, std::size_t length) {
    if (data_ == nullptr || offset >= size_ || length == 0) return false;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t begin = offset / page * page;  // madvise takes whole pages from a page start
    const std::size_t end = offset + std::min(length, size_ - offset);
    return ::madvise(static_cast<char*>(data_) + begin, end - begin, MADV_POPULATE_WRITE) == 0;
}

void SharedMemory::Close() {
    if (data_ == nullptr) return;
    ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
    already_existed_ = false;
    if (lock_fd_ >= 0) {
        detail::FileLock gate;
        bool gated = gate.Lock(GatePath(detail::DirName(lock_path_)), true);
        if (gated && NobodyElseHolds(lock_fd_)) {
            ::unlink(file_path_.c_str());
            ::unlink(lock_path_.c_str());
        }
        ::close(lock_fd_);
        lock_fd_ = -1;
    }
    name_.clear();
    file_path_.clear();
    lock_path_.clear();
}

}  // namespace pal
