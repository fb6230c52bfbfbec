// A byte stream over a file descriptor.

#include "zelutil/filestream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "pal/error.h"

namespace zelutil {

namespace {

// Several errno values share one code, so the original errno cannot be told from the result;
// values not listed become the general failure.
pal::DWORD Win32ErrorOfErrno(int error) {
    switch (error) {
        case 0:
            return pal::ERROR_SUCCESS;
        case ENOENT:
            return pal::ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return pal::ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return pal::ERROR_ACCESS_DENIED;
        case EBADF:
            return pal::ERROR_INVALID_HANDLE;
        case ENOMEM:
            return pal::ERROR_NOT_ENOUGH_MEMORY;
        case EEXIST:
            return pal::ERROR_FILE_EXISTS;
        case EBUSY:
        case ETXTBSY:
            return pal::ERROR_SHARING_VIOLATION;
        case ENOSPC:
            return 112;  // ERROR_DISK_FULL
        case EINVAL:
            return pal::ERROR_INVALID_PARAMETER;
        default:
            return 31;  // ERROR_GEN_FAILURE
    }
}

}  // namespace

// Puts the Win32 code in the low 16 bits under 0x8007, the Win32 facility with the failure bit
// set: ENOENT becomes 2 and then 0x80070002.
pal::HRESULT CFileStream::HresultFromErrno(int error) {
    const pal::DWORD code = Win32ErrorOfErrno(error);
    if (code == 0) return pal::S_OK;
    return static_cast<pal::HRESULT>((code & 0xFFFFu) | 0x80070000u);
}

// On failure *stream is null and no descriptor stays open.
pal::HRESULT CFileStream::Open(const std::string& path, Mode mode, pal::IStream** stream) {
    if (stream == nullptr) return pal::E_POINTER;
    *stream = nullptr;
    // Reading needs an existing file, while any other mode creates it or empties it at once. Each
    // stream goes one way: Read on a writing stream fails with EBADF, seen by the caller as an
    // invalid handle.
    const int flags = mode == Mode::ReadExisting ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return HresultFromErrno(errno);
    // Opening a directory for reading succeeds on Linux, so it is refused here. No call has failed
    // at this point, so EISDIR is passed by hand instead of errno.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return HresultFromErrno(EISDIR);
    }
    // With nothrow, lack of memory comes back as an HRESULT and not as an exception. The
    // descriptor has no owner yet then, so it is closed here.
    auto* made = new (std::nothrow) CFileStream(fd);
    if (made == nullptr) {
        ::close(fd);
        return pal::E_OUTOFMEMORY;
    }
    *stream = made;
    return pal::S_OK;
}

// The stream owns its descriptor, which closes with the last reference.
CFileStream::~CFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

// The three interfaces share one pointer. A successful call adds a reference that the caller must
// release; any other id gives null.
pal::HRESULT CFileStream::QueryInterface(pal::REFIID iid, void** object) {
    if (object == nullptr) return pal::E_POINTER;
    if (iid == pal::IID_IUnknown || iid == pal::IID_ISequentialStream || iid == pal::IID_IStream) {
        *object = static_cast<pal::IStream*>(this);
        AddRef();
        return pal::S_OK;
    }
    *object = nullptr;
    return pal::E_NOINTERFACE;
}

pal::ULONG CFileStream::AddRef() {
    return ++refs_;
}

// The count is copied first, since the member is gone after the delete.
pal::ULONG CFileStream::Release() {
    const pal::ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Goes on after short reads until `count` bytes are in or the file ends. The end is no error:
// asking for 10 bytes of a 4-byte file gives S_OK with *read = 4, so callers must check the count.
pal::HRESULT CFileStream::Read(void* buffer, pal::ULONG count, pal::ULONG* read) {
    if (read != nullptr) *read = 0;
    if (buffer == nullptr && count != 0) return pal::STG_E_INVALIDPOINTER;
    pal::ULONG done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes read before the error are still reported, and the file position has moved past
            // them.
            if (read != nullptr) *read = done;
            return HresultFromErrno(errno);
        }
        if (n == 0) break;
        done += static_cast<pal::ULONG>(n);
    }
    if (read != nullptr) *read = done;
    return pal::S_OK;
}

// Repeats after partial writes, so S_OK means that all `count` bytes were handed to the system. On
// an error *written tells how many went before it.
pal::HRESULT CFileStream::Write(const void* buffer, pal::ULONG count, pal::ULONG* written) {
    if (written != nullptr) *written = 0;
    if (buffer == nullptr && count != 0) return pal::STG_E_INVALIDPOINTER;
    pal::ULONG done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (written != nullptr) *written = done;
            return HresultFromErrno(errno);
        }
        done += static_cast<pal::ULONG>(n);
    }
    if (written != nullptr) *written = done;
    return pal::S_OK;
}

// The move is signed and counts from the given origin. A target before the start of the file fails
// in lseek with EINVAL, which returns as 0x80070057. `position` may be null when the new place is
// not wanted.
pal::HRESULT CFileStream::Seek(pal::LARGE_INTEGER move, pal::DWORD origin, pal::ULARGE_INTEGER* position) {
    int whence = SEEK_SET;
    switch (origin) {
        case pal::STREAM_SEEK_SET:
            whence = SEEK_SET;
            break;
        case pal::STREAM_SEEK_CUR:
            whence = SEEK_CUR;
            break;
        case pal::STREAM_SEEK_END:
            whence = SEEK_END;
            break;
        default:
            return pal::STG_E_INVALIDFUNCTION;
    }
    const off_t at = ::lseek(fd_, static_cast<off_t>(move.QuadPart), whence);
    if (at < 0) return HresultFromErrno(errno);
    if (position != nullptr) position->QuadPart = static_cast<pal::ULONGLONG>(at);
    return pal::S_OK;
}

pal::HRESULT CFileStream::SetSize(pal::ULARGE_INTEGER) {
    return pal::E_NOTIMPL;
}

// Fills in the type and the size only; the other fields keep their empty values, and the flags
// argument is ignored.
pal::HRESULT CFileStream::Stat(pal::STATSTG* stat, pal::DWORD) {
    if (stat == nullptr) return pal::STG_E_INVALIDPOINTER;
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return HresultFromErrno(errno);
    *stat = pal::STATSTG{};
    stat->type = pal::STGTY_STREAM;
    stat->cbSize.QuadPart = static_cast<pal::ULONGLONG>(info.st_size);
    return pal::S_OK;
}

}  // namespace zelutil
