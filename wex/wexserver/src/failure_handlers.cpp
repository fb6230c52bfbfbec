#include "wexserver/failure_handlers.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <new>

#include "pal/crash_report.h"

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

void OnSignal(int sig, siginfo_t*, void*) {
    Say("QBWexServer: fatal signal, ending\n");
    ::_exit(128 + sig);
}

}  // namespace

void InstallFailureHandlers() {
    std::set_terminate(OnTerminate);
    std::set_new_handler(OnNoMemory);
    // On a stack of their own, so that a thread whose stack ran out still ends with its line and
    // its exit code (an alternate stack is per thread: the installing one, the UI thread).
    pal::UseCrashStack();
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT})
        ::sigaction(sig, &action, nullptr);
}

}  // namespace wexsvr
