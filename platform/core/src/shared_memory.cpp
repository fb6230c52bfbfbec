#include "pal/shared_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "file_util.h"
#include "pal/error.h"
#include "pal/session.h"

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

DWORD ErrorFromErrno(int err) {
    switch (err) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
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
      shm_name_(std::move(other.shm_name_)),
      lock_path_(std::move(other.lock_path_)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        Close();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        already_existed_ = std::exchange(other.already_existed_, false);
        lock_fd_ = std::exchange(other.lock_fd_, -1);
        name_ = std::move(other.name_);
        shm_name_ = std::move(other.shm_name_);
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
            SetLastError(ErrorFromErrno(errno));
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
    std::string shm_name = "/" + token;
    std::string lock_path = dir + "/" + token + ".lock";

    detail::FileLock gate;
    if (!gate.Lock(GatePath(dir), true)) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }

    int lock_fd = ::open(lock_path.c_str(),
                         O_RDWR | O_CLOEXEC | O_NOFOLLOW | (mode == Mode::OpenExisting ? 0 : O_CREAT), 0600);
    if (lock_fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    auto fail = [&](DWORD code) {
        ::close(lock_fd);
        SetLastError(code);
        return false;
    };

    bool create = NobodyElseHolds(lock_fd);
    if (create) {
        // Whatever is there was left by a process that ended without closing it.
        ::shm_unlink(shm_name.c_str());
        if (mode == Mode::OpenExisting) {
            ::unlink(lock_path.c_str());
            return fail(ERROR_FILE_NOT_FOUND);
        }
    }
    if (!Flock(lock_fd, LOCK_SH)) return fail(ErrorFromErrno(errno));

    int fd = create ? ::shm_open(shm_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600)
                    : ::shm_open(shm_name.c_str(), O_RDWR, 0600);
    if (fd < 0) {
        DWORD code = ErrorFromErrno(errno);
        if (create) ::unlink(lock_path.c_str());
        return fail(code);
    }
    struct stat st {};
    if (create) {
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            DWORD code = ErrorFromErrno(errno);
            ::close(fd);
            ::shm_unlink(shm_name.c_str());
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
            ::shm_unlink(shm_name.c_str());
            ::unlink(lock_path.c_str());
        }
        return fail(ErrorFromErrno(map_errno));
    }

    data_ = p;
    size_ = size;
    already_existed_ = !create;
    lock_fd_ = lock_fd;
    name_ = std::string(name);
    shm_name_ = std::move(shm_name);
    lock_path_ = std::move(lock_path);
    // As CreateFileMapping does, a successful open of an existing object says so.
    SetLastError(already_existed_ ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return true;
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
            ::shm_unlink(shm_name_.c_str());
            ::unlink(lock_path_.c_str());
        }
        ::close(lock_fd_);
        lock_fd_ = -1;
    }
    name_.clear();
    shm_name_.clear();
    lock_path_.clear();
}

}  // namespace pal
