#include "pal/session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pal/error.h"

namespace pal {

namespace {

// Longest token ScopedName returns; leaves room under NAME_MAX (255) for suffixes such as
// ".lock" that callers append.
constexpr std::size_t kMaxTokenLength = 200;
constexpr std::size_t kHashedPrefixLength = 160;

DWORD DirErrorFromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case ELOOP:
            return ERROR_ACCESS_DENIED;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

// Keeps letters, digits, '-' and '_'; every other byte becomes %XX. '.' separates the parts
// of a token and '~' marks a hashed one, so neither survives escaping and tokens stay unique.
void AppendTokenEscaped(std::string& out, std::string_view part) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : part) {
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_';
        if (keep) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
}

// 128-bit FNV-1a: collisions between the names of one user and session are not a concern.
std::string Hash128Hex(std::string_view data) {
    using u128 = unsigned __int128;
    const u128 prime = (static_cast<u128>(1) << 88) + 0x13B;
    u128 h = (static_cast<u128>(0x6c62272e07bb0142ULL) << 64) | 0x62b821756295c58dULL;
    for (char ch : data) {
        h ^= static_cast<unsigned char>(ch);
        h *= prime;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 31; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kHex[static_cast<unsigned>(h & 0xF)];
        h >>= 4;
    }
    return out;
}

}  // namespace

std::string RuntimeDir() {
    std::string dir;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && xdg[0] == '/') {
        dir = std::string(xdg) + "/quillbarrow";
    } else {
        dir = "/tmp/quillbarrow-" + std::to_string(::getuid());
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastError(DirErrorFromErrno(errno));
        return {};
    }
    // Open without following a link, so that a planted symlink in /tmp is refused, then check
    // and fix the folder through the descriptor.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(DirErrorFromErrno(errno));
        return {};
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid();
    if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ok) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    return dir;
}

std::string SessionName() {
    const char* s = std::getenv("QB_SESSION");
    if (s == nullptr || s[0] == '\0') return "default";
    return s;
}

std::string ScopedName(std::string_view kind, std::string_view name) {
    std::string token = "qb." + std::to_string(::getuid()) + ".";
    AppendTokenEscaped(token, SessionName());
    token.push_back('.');
    AppendTokenEscaped(token, kind);
    token.push_back('.');
    AppendTokenEscaped(token, name);
    if (token.size() > kMaxTokenLength) {
        std::string hash = Hash128Hex(token);
        token.resize(kHashedPrefixLength);
        token += "~" + hash;
    }
    return token;
}

namespace {

std::string InstanceLockPath(const std::string& name) {
    return RuntimeDir() + "/" + SessionName() + "." + name + ".lock";
}

}  // namespace

InstanceLock::InstanceLock(const std::string& name) : path_(InstanceLockPath(name)) {}

InstanceLock::~InstanceLock() {
    Release();
}

bool InstanceLock::Acquire() {
    if (fd_ >= 0) return true;
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void InstanceLock::Release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

bool InstanceLock::IsHeld(const std::string& name) {
    const int fd = ::open(InstanceLockPath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;  // never taken in this session
    // A shared lock is refused only while a copy holds the lock; taken, it is let go at once.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace pal
