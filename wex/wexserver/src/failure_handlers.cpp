#include "wexserver/failure_handlers.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <new>

namespace wexsvr {

namespace {

void Say(const char* text) {
    const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

[[noreturn]] void OnTerminate() {
    Say("QBWexServer: unhandled failure, ending\n");
    ::_exit(EXIT_TERMINATED);
}

[[noreturn]] void OnNoMemory() {
    Say("QBWexServer: out of memory, ending\n");
    ::_exit(EXIT_OUT_OF_MEMORY);
}

void OnSignal(int sig) {
    Say("QBWexServer: fatal signal, ending\n");
    ::_exit(128 + sig);
}

}  // namespace

void InstallFailureHandlers() {
    std::set_terminate(OnTerminate);
    std::set_new_handler(OnNoMemory);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT})
        std::signal(sig, OnSignal);
}

}  // namespace wexsvr
