#include "update/update_files.h"

#include <bzlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace update {

namespace {

struct FileClose {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

FilePtr OpenRead(const std::string& path) {
    return FilePtr(std::fopen(path.c_str(), "rbe"));
}

// An 8-byte number of the patch format: bytes 0-3 the little-endian magnitude, the top bit of
// byte 7 the sign; bytes 4-6 and the other bits of byte 7 are ignored. The format keeps every
// number below 2 GB (its readers take the magnitude as a signed 32-bit value); a magnitude of
// 2 GB or more is out of range and false, so that no length of 2 to 4 GB is ever allocated or
// sought and the patch fails as one with a negative length does.
bool ReadOfft(const unsigned char* b, std::int64_t& value) {
    const std::uint32_t magnitude =
        static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    if (magnitude > 0x7FFFFFFFu) return false;
    value = (b[7] & 0x80) != 0 ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

// One bzip2 stream read from a patch file at an offset.
class BzStream {
public:
    ~BzStream() {
        if (bz_ != nullptr) {
            int err = 0;
            BZ2_bzReadClose(&err, bz_);
        }
    }
    bool Open(const std::string& path, long offset) {
        file_ = OpenRead(path);
        if (!file_ || std::fseek(file_.get(), offset, SEEK_SET) != 0) return false;
        int err = 0;
        bz_ = BZ2_bzReadOpen(&err, file_.get(), 0, 0, nullptr, 0);
        if (err != BZ_OK) bz_ = nullptr;
        return bz_ != nullptr;
    }
    // Reads exactly `size` bytes.
    bool Read(unsigned char* out, std::int64_t size) {
        while (size > 0) {
            const int want = size > (1 << 30) ? (1 << 30) : static_cast<int>(size);
            if (ended_) return false;
            int err = 0;
            const int got = BZ2_bzRead(&err, bz_, out, want);
            if (err != BZ_OK && err != BZ_STREAM_END) return false;
            if (err == BZ_STREAM_END) ended_ = true;
            if (got <= 0 && want > 0) return false;
            out += got;
            size -= got;
        }
        return true;
    }

private:
    FilePtr file_;
    BZFILE* bz_ = nullptr;
    bool ended_ = false;
};

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out) {
    FilePtr f = OpenRead(path);
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f.get());
    if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
    out.resize(static_cast<std::size_t>(size));
    return size == 0 || std::fread(out.data(), 1, out.size(), f.get()) == out.size();
}

// Writes a file through a temporary beside it that is renamed over the target at the end.
bool WriteFileAtomically(const std::string& path, const unsigned char* data, std::size_t size) {
    const std::string temp = path + ".part";
    FilePtr f(std::fopen(temp.c_str(), "wbe"));
    if (!f) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, f.get()) == size;
    const bool closed = std::fclose(f.release()) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::uint32_t ReadLe32(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

const std::uint32_t* CrcTable() {
    static const auto table = [] {
        static std::uint32_t t[256];
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t v = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                v = (v & 0x80000000u) != 0 ? (v << 1) ^ 0x04C11DB7u : v << 1;
            t[i] = v;
        }
        return t;
    }();
    return table;
}

std::uint32_t FoldCrc(std::uint32_t value, const unsigned char* data, std::size_t size) {
    const std::uint32_t* t = CrcTable();
    for (std::size_t i = 0; i < size; ++i)
        value = (value >> 8) ^ t[(value ^ data[i]) & 0xFFu];
    return value;
}

// Whether the bytes after a stream (`rest`, what the reader had taken beyond it, then the file)
// begin another bzip2 stream: "BZh" and a block size digit. Reads from `in` into `rest` only as
// far as the four bytes of that header, so `rest` stays within the reader's limit of unused bytes.
bool StartsAStream(std::FILE* in, std::vector<char>& rest) {
    while (rest.size() < 4) {
        const int c = std::fgetc(in);
        if (c == EOF) return false;
        rest.push_back(static_cast<char>(c));
    }
    return rest[0] == 'B' && rest[1] == 'Z' && rest[2] == 'h' && rest[3] >= '1' && rest[3] <= '9';
}

}  // namespace

int bspatch(const std::string& oldPath, const std::string& newPath, const std::string& patchPath) {
    unsigned char header[32];
    long patchSize = 0;
    {
        FilePtr patch = OpenRead(patchPath);
        if (!patch || std::fread(header, 1, sizeof header, patch.get()) != sizeof header) return kPatchFailed;
        if (std::memcmp(header, "BSDIFF40", 8) != 0) return kPatchFailed;
        if (std::fseek(patch.get(), 0, SEEK_END) != 0 || (patchSize = std::ftell(patch.get())) < 0)
            return kPatchFailed;
    }
    std::int64_t ctrlLen = 0, diffLen = 0, newSize = 0;
    if (!ReadOfft(header + 8, ctrlLen) || !ReadOfft(header + 16, diffLen) || !ReadOfft(header + 24, newSize))
        return kPatchFailed;
    if (ctrlLen < 0 || diffLen < 0 || newSize < 0 || 32 + ctrlLen + diffLen > patchSize) return kPatchFailed;

    BzStream ctrl, diff, extra;
    if (!ctrl.Open(patchPath, static_cast<long>(32)) ||
        !diff.Open(patchPath, static_cast<long>(32 + ctrlLen)) ||
        !extra.Open(patchPath, static_cast<long>(32 + ctrlLen + diffLen)))
        return kPatchFailed;

    std::vector<unsigned char> oldData;
    if (!ReadWholeFile(oldPath, oldData)) return kPatchFailed;
    const auto oldSize = static_cast<std::int64_t>(oldData.size());

    // Left unfilled: every byte up to the new length is read from the difference or extra
    // stream before the file is written, and a length the patch only declares costs no memory
    // until the streams fill it.
    std::unique_ptr<unsigned char[]> buffer;
    try {
        buffer = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(newSize) + 1);
    } catch (const std::bad_alloc&) {
        return kPatchFailed;
    }
    unsigned char* const newData = buffer.get();
    std::int64_t oldPos = 0;
    std::int64_t newPos = 0;
    while (newPos < newSize) {
        unsigned char triple[24];
        if (!ctrl.Read(triple, sizeof triple)) return kPatchFailed;
        std::int64_t add = 0, copy = 0, seek = 0;
        if (!ReadOfft(triple, add) || !ReadOfft(triple + 8, copy) || !ReadOfft(triple + 16, seek))
            return kPatchFailed;
        // Negative lengths and entries past the new file's end are refused.
        if (add < 0 || copy < 0 || add > newSize - newPos) return kPatchFailed;
        if (!diff.Read(newData + newPos, add)) return kPatchFailed;
        for (std::int64_t i = 0; i < add; ++i) {
            const std::int64_t at = oldPos + i;
            if (at >= 0 && at < oldSize)
                newData[static_cast<std::size_t>(newPos + i)] = static_cast<unsigned char>(
                    newData[static_cast<std::size_t>(newPos + i)] + oldData[static_cast<std::size_t>(at)]);
        }
        newPos += add;
        oldPos += add;
        if (copy > newSize - newPos) return kPatchFailed;
        if (!extra.Read(newData + newPos, copy)) return kPatchFailed;
        newPos += copy;
        oldPos += seek;
    }
    return WriteFileAtomically(newPath, newData, static_cast<std::size_t>(newSize)) ? 0 : kPatchFailed;
}

int DecompressBz2File(const std::string& source, const std::string& destination) {
    FilePtr in = OpenRead(source);
    if (!in) return 1;
    int err = 0;
    BZFILE* bz = BZ2_bzReadOpen(&err, in.get(), 0, 0, nullptr, 0);
    if (err != BZ_OK) return 1;
    FilePtr out(std::fopen(destination.c_str(), "wbe"));
    if (!out) {
        BZ2_bzReadClose(&err, bz);
        return 2;
    }
    bool ok = true;
    char buffer[4096];
    for (;;) {
        const int got = BZ2_bzRead(&err, bz, buffer, sizeof buffer);
        if ((err == BZ_OK || err == BZ_STREAM_END) && got > 0 &&
            std::fwrite(buffer, 1, static_cast<std::size_t>(got), out.get()) !=
                static_cast<std::size_t>(got)) {
            ok = false;
            break;
        }
        if (err == BZ_OK) continue;
        if (err != BZ_STREAM_END) {
            ok = false;
            break;
        }
        // The end of a stream ends the file unless another stream follows at once (files packed
        // in parallel hold several, one after the other). Whatever else follows (a line end added
        // in transfer, zero padding to a block size, other bytes) is not part of the file and is
        // left unread; only a further stream that begins and then breaks is damage.
        void* unusedPtr = nullptr;
        int unusedLen = 0;
        BZ2_bzReadGetUnused(&err, bz, &unusedPtr, &unusedLen);
        std::vector<char> rest(static_cast<char*>(unusedPtr), static_cast<char*>(unusedPtr) + unusedLen);
        BZ2_bzReadClose(&err, bz);
        bz = nullptr;
        if (!StartsAStream(in.get(), rest)) break;
        bz = BZ2_bzReadOpen(&err, in.get(), 0, 0, rest.data(), static_cast<int>(rest.size()));
        if (err != BZ_OK) {
            bz = nullptr;
            ok = false;
            break;
        }
    }
    if (bz != nullptr) BZ2_bzReadClose(&err, bz);
    if (std::fclose(out.release()) != 0) ok = false;
    if (!ok) {
        std::remove(destination.c_str());
        return 3;
    }
    return 0;
}

int ReadPeFileId(const std::string& path, FileId& id) {
    FilePtr f = OpenRead(path);
    if (!f) return -1;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return -4;
    const long size = std::ftell(f.get());
    if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return -4;
    id.size = size > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(size);
    unsigned char dos[64];
    if (std::fread(dos, 1, sizeof dos, f.get()) != sizeof dos || dos[0] != 'M' || dos[1] != 'Z') return -2;
    const std::uint32_t peOffset = ReadLe32(dos + 60);
    if (peOffset > static_cast<std::uint32_t>(LONG_MAX) ||
        std::fseek(f.get(), static_cast<long>(peOffset), SEEK_SET) != 0)
        return -4;
    unsigned char pe[248];
    if (std::fread(pe, 1, sizeof pe, f.get()) != sizeof pe) return -3;
    if (std::memcmp(pe, "PE\0\0", 4) != 0) return -3;
    const std::uint32_t stamp = ReadLe32(pe + 8);
    const std::uint32_t checkSum = ReadLe32(pe + 88);
    id.value = checkSum != 0 ? checkSum : stamp;
    id.time = stamp;
    return 0;
}

std::uint32_t SystemCrc(const void* data, std::size_t size) {
    return ~FoldCrc(0xFFFFFFFFu, static_cast<const unsigned char*>(data), size);
}

int ComputeFileCrc(std::uint32_t& value, std::uint64_t& time, const std::string& path) {
    value = 0xFFFFFFFFu;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        value = 0;
        return error;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        time = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ull +
               static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
        if (S_ISDIR(st.st_mode)) {
            ::close(fd);
            value = 0;
            return EISDIR;
        }
    }
    unsigned char block[4096];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        value = FoldCrc(value, block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    value = ~value;
    return 0;
}

int GetFileId(const std::string& path, FileId& id) {
    FileId pe;
    if (ReadPeFileId(path, pe) == 0) {
        id = pe;
        id.kind = kPeFileId;
        return id.kind;
    }
    std::uint32_t value = 0;
    std::uint64_t time = 0;
    if (ComputeFileCrc(value, time, path) == 0) {
        id.value = value;
        id.time = time;
        id.kind = kCrcFileId;
        return id.kind;
    }
    return 0;
}

std::string FileIdText(const FileId& id) {
    if (id.kind == kNoFileId) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%08X", id.value);
    return text;
}

void MakePathFolders(const std::string& path) {
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/' && path[i] != '\\') continue;
        std::string folder = path.substr(0, i);
        for (char& c : folder)
            if (c == '\\') c = '/';
        ::mkdir(folder.c_str(), 0755);
    }
}

// ---- The update log ----

namespace {

int g_logFd = -1;

int OpenLogFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return fd;
}

void WriteRaw(const char* data, std::size_t size) {
    while (g_logFd >= 0 && size > 0) {
        const ssize_t n = ::write(g_logFd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::string TimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace

int OpenUpdateLog(const std::string& baseFolder) {
    if (g_logFd >= 0) return 1;
    const std::string folder = baseFolder + "/" + kProductFolder + "/down";
    const std::string path = folder + "/dnlog.txt";
    MakePathFolders(path);
    g_logFd = OpenLogFile(path);
    if (g_logFd < 0) return 0;
    const off_t end = ::lseek(g_logFd, 0, SEEK_END);
    if (end > kUpdateLogLimit) {
        ::close(g_logFd);
        const std::string backup = folder + "/dnlog.bak";
        std::remove(backup.c_str());
        std::rename(path.c_str(), backup.c_str());
        g_logFd = OpenLogFile(path);
        if (g_logFd < 0) return 0;
    }
    return 1;
}

void WriteUpdateLogV(const char* format, va_list args) {
    if (g_logFd < 0 || format == nullptr) return;
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return;
    // Long entries are written whole.
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    WriteRaw(text.data(), static_cast<std::size_t>(needed));
}

void WriteUpdateLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteUpdateLogV(format, args);
    va_end(args);
}

void WriteUpdateLogTime() {
    const std::string text = TimeOfDay();
    WriteRaw(text.data(), text.size());
}

void WriteUpdateLogEntry(const std::string& text) {
    if (g_logFd < 0) return;
    const std::string entry = "\r\n>" + TimeOfDay() + (text.empty() || text[0] == ' ' ? "" : " ") + text;
    WriteRaw(entry.data(), entry.size());
}

void WriteUpdateLogLine(ZELWEXLOG_FLAG kind, const char* file, unsigned line, const char* text) {
    if (g_logFd < 0) return;
    if (kind != ZELWEXLOG_ERROR) {
        WriteUpdateLogEntry(text);
        return;
    }
    WriteUpdateLog("\r\n>%s %s(%u): %s", TimeOfDay().c_str(), file, line, text);
}

void CloseUpdateLog() {
    if (g_logFd >= 0) ::close(g_logFd);
    g_logFd = -1;
}

bool IsUpdateLogOpen() {
    return g_logFd >= 0;
}

}  // namespace update
