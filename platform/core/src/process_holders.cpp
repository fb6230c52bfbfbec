#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pal/process.h"

namespace pal {

namespace {

bool SameFile(const struct stat& a, dev_t dev, ino_t ino) {
    return a.st_dev == dev && a.st_ino == ino;
}

bool HoldsOpen(const std::string& proc, dev_t dev, ino_t ino) {
    const std::string fdDir = proc + "/fd";
    DIR* dir = ::opendir(fdDir.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        if (::stat((fdDir + "/" + e->d_name).c_str(), &st) == 0 && SameFile(st, dev, ino)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool HoldsMapped(const std::string& proc, dev_t dev, ino_t ino) {
    std::ifstream maps(proc + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // address perms offset major:minor inode path
        std::istringstream in(line);
        std::string address, perms, offset, device;
        unsigned long long inode = 0;
        if (!(in >> address >> perms >> offset >> device >> inode) || inode == 0) continue;
        if (inode != static_cast<unsigned long long>(ino)) continue;
        const auto colon = device.find(':');
        if (colon == std::string::npos) continue;
        const auto major = std::strtoul(device.substr(0, colon).c_str(), nullptr, 16);
        const auto minor = std::strtoul(device.substr(colon + 1).c_str(), nullptr, 16);
        if (major == ::major(dev) && minor == ::minor(dev)) return true;
    }
    return false;
}

}  // namespace

std::vector<DWORD> Process::FindHolders(const std::string& path, bool include_self) {
    std::vector<DWORD> holders;
    struct stat target {};
    if (path.empty() || ::stat(path.c_str(), &target) != 0) return holders;
    const DWORD self = CurrentId();
    DIR* dir = ::opendir("/proc");
    if (dir == nullptr) return holders;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const unsigned long pid = std::strtoul(e->d_name, &end, 10);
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
