#pragma once

// Counts the files put in place in a folder while a test runs: renamed into it (an atomic
// rewrite) or written there directly and closed.

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qbtest {

class FolderWrites {
public:
    explicit FolderWrites(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FolderWrites() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderWrites(const FolderWrites&) = delete;
    FolderWrites& operator=(const FolderWrites&) = delete;

    bool Watching() const { return fd_ >= 0; }

    // The events since the last call, one entry per event: "moved NAME" or "written NAME".
    std::vector<std::string> Take() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                names.push_back(std::string(e->mask & IN_MOVED_TO ? "moved " : "written ") +
                                (e->len > 0 ? e->name : ""));
                p += sizeof(inotify_event) + e->len;
            }
        }
        return names;
    }

    // How many times `name` was put in place by a rename since the last Take.
    long Replacements(const std::string& name) {
        const auto seen = Take();
        return static_cast<long>(std::count(seen.begin(), seen.end(), "moved " + name));
    }

private:
    int fd_;
};

}  // namespace qbtest
