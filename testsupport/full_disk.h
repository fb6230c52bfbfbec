#pragma once

// A full disk for the writes of this process while the object lives: a file size limit of a few
// bytes, so that a write past it fails as it does on a full disk (the signal such a write raises
// is ignored meanwhile). Ended, the process writes as before.

#include <sys/resource.h>

#include <csignal>

namespace qbtest {

class FullDisk {
public:
    FullDisk() {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{16, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit old_{};
    sighandler_t old_handler_ = SIG_DFL;
};

}  // namespace qbtest
