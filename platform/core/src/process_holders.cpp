/*
 * Finds the processes that hold a given file, by open descriptor or by memory mapping, from what
 * Linux shows under /proc. The path is resolved once to a device and inode pair, and both searches
 * compare that pair, so another name or hard link of the file still matches. For each process the
 * descriptors are tried first, and the mappings are read only when none matched.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pal/process.h"

namespace pal {

namespace {

bool SameFile(const struct stat& a, dev_t dev, ino_t ino) {
    return a.st_dev == dev && a.st_ino == ino;
}

// A directory that cannot be opened, as when the process has exited or access is denied, counts as
// not holding the file.
bool HoldsOpen(const std::string& proc, dev_t dev, ino_t ino) {
    const std::string fdDir = proc + "/fd";
    DIR* dir = ::opendir(fdDir.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        // stat follows the descriptor's link to the open file itself; lstat would give the link's
        // own inode and never match.
        if (::stat((fdDir + "/" + e->d_name).c_str(), &st) == 0 && SameFile(st, dev, ino)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The maps file is read whole and its lines scanned in place: a busy machine holds tens of
// thousands of mappings, and the search runs while a user waits.
bool HoldsMapped(const std::string& proc, dev_t dev, ino_t ino) {
    const int fd = ::open((proc + "/maps").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char block[65536];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) != 0;) {
        if (n < 0) {
            // The retry runs the read again in the loop condition; other errors end the loop, and
            // the text read so far is still scanned.
            if (errno == EINTR) continue;
            break;
        }
        text.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // address perms offset major:minor inode path
    const char* p = text.c_str();
    const char* const end = p + text.size();
    while (p < end) {
        const char* line_end =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (line_end == nullptr) line_end = end;
        // Past three fields to the device.
        const char* q = p;
        for (int field = 0; field < 3 && q < line_end; ++field) {
            while (q < line_end && *q != ' ')
                ++q;
            while (q < line_end && *q == ' ')
                ++q;
        }
        // For "08:01 1234" this reads major 8 and minor 1 in hex, then inode 1234 in decimal.
        char* after = nullptr;
        const unsigned long major = std::strtoul(q, &after, 16);
        if (after != nullptr && after < line_end && *after == ':') {
            const unsigned long minor = std::strtoul(after + 1, &after, 16);
            const unsigned long long inode = std::strtoull(after, &after, 10);
            // Inode 0 marks a mapping with no file. strtoull skips newlines too, so the bound
            // rejects a number taken from the next line.
            if (after <= line_end && inode != 0 && inode == static_cast<unsigned long long>(ino) &&
                major == ::major(dev) && minor == ::minor(dev))
                return true;
        }
        p = line_end + 1;
    }
    return false;
}

}  // namespace

std::vector<DWORD> Process::FindHolders(const std::string& path, bool include_self,
                                        const std::function<bool()>& stop) {
    std::vector<DWORD> holders;
    struct stat target {};
    if (path.empty() || ::stat(path.c_str(), &target) != 0) return holders;
    const DWORD self = CurrentId();
    DIR* dir = ::opendir("/proc");
    if (dir == nullptr) return holders;
    while (dirent* e = ::readdir(dir)) {
        // Polled before each entry; stopping early returns the holders found so far, still sorted.
        if (stop && stop()) break;
        char* end = nullptr;
        const unsigned long pid = std::strtoul(e->d_name, &end, 10);
        // Keeps only all-digit names: "self" parses as 0, and "12ab" leaves a tail.
        if (pid == 0 || end == nullptr || *end != '\0') continue;
        if (!include_self && pid == self) continue;
        const std::string proc = std::string("/proc/") + e->d_name;
        if (HoldsOpen(proc, target.st_dev, target.st_ino) || HoldsMapped(proc, target.st_dev, target.st_ino))
            holders.push_back(static_cast<DWORD>(pid));
    }
    ::closedir(dir);
    std::sort(holders.begin(), holders.end());
    return holders;
}

}  // namespace pal
