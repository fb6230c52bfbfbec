#pragma once

// The console of a road test: this process's standard output and error, and so those of the
// children it starts (the server), go to a file that the test can search.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace wexe2e {

// Sends this process's standard output and error (and so a child's) to a file while it lives.
class StdioToFile {
public:
    explicit StdioToFile(const std::string& path) {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = dup(1);
        savedErr_ = dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            ::close(fd);
        }
    }
    ~StdioToFile() {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut_, 1);
        dup2(savedErr_, 2);
        ::close(savedOut_);
        ::close(savedErr_);
    }
    StdioToFile(const StdioToFile&) = delete;
    StdioToFile& operator=(const StdioToFile&) = delete;

private:
    int savedOut_ = -1, savedErr_ = -1;
};

}  // namespace wexe2e
