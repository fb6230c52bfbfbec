#include "pal/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cxxabi.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <string>
#include <typeinfo>

#include "pal/clock.h"

namespace pal {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Set once at installation, read by the handler: no allocation happens after a crash.
char g_folder[1024];
char g_program[64];
// The reason of a deliberate abort; the handler reads it after the aborting thread wrote it.
char g_reason[512];
std::atomic<bool> g_reason_set{false};
std::atomic<bool> g_reported{false};
// The local time's offset from UTC in seconds (NoteLocalTimeOffset).
std::atomic<long> g_utc_offset{0};
// The exit code the watchdog ends the process with.
std::atomic<int> g_watchdog_exit{1};

std::string MarkerPath(const std::string& folder, const std::string& program) {
    return folder + "/" + program + ".crashed";
}

void Report(int sig, const siginfo_t* info) {
    const SYSTEMTIME tm = CrashLocalTime();
    const char* description = ::sigdescr_np(sig);
    char reason[640];
    if (g_reason_set.load(std::memory_order_acquire))
        std::snprintf(reason, sizeof reason, "%s", g_reason);
    else
        std::snprintf(reason, sizeof reason, "fatal signal %d (%s)", sig, description ? description : "?");
    for (char* c = reason; *c != '\0'; ++c)
        if (*c == '\r' || *c == '\n') *c = ' ';

    char report[1200];
    std::snprintf(report, sizeof report, "%s/%s_crash_%02d%02d%02d_%02d%02d%02d.txt", g_folder, g_program,
                  tm.wYear % 100, tm.wMonth, tm.wDay, tm.wHour, tm.wMinute, tm.wSecond);
    char text[2400];
    std::snprintf(text, sizeof text,
                  "%s ended: %s\nsignal: %d (%s)\naddress: %p\nprocess: %d, thread: %d\n\n", g_program,
                  reason, sig, description ? description : "?", info ? info->si_addr : nullptr,
                  static_cast<int>(::getpid()), static_cast<int>(::gettid()));
    if (const int fd = ::open(report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); fd >= 0) {
        CrashWrite(fd, text);
        CrashWrite(fd, "backtrace:\n");
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }

    // The day's log: the line the program would have written.
    char log[1200];
    std::snprintf(log, sizeof log, "%s/%04d%02d%02d.log", g_folder, tm.wYear, tm.wMonth, tm.wDay);
    const char* name = std::strrchr(report, '/');
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%03d,%s,ERROR,%s ended: %s (report %s)\r\n", tm.wHour,
                  tm.wMinute, tm.wSecond, tm.wMilliseconds, g_program, g_program, reason,
                  name ? name + 1 : report);
    if (const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); fd >= 0) {
        CrashWrite(fd, text);
        ::close(fd);
    }

    // The marker for the next start: the report, then the reason.
    char marker[1200];
    std::snprintf(marker, sizeof marker, "%s/%s.crashed", g_folder, g_program);
    std::snprintf(text, sizeof text, "%s\n%s\n", report, reason);
    if (const int fd = ::open(marker, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); fd >= 0) {
        CrashWrite(fd, text);
        ::close(fd);
    }
    std::snprintf(text, sizeof text, "%s ended: %s (report %s)\n", g_program, reason, report);
    CrashWrite(STDERR_FILENO, text);
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    // The report is made once; the handlers are gone before it starts, so a second fault ends
    // the process at once.
    for (int s : kFatalSignals)
        ::signal(s, SIG_DFL);
    if (!g_reported.exchange(true)) {
        StartCrashWatchdog(128 + sig);
        Report(sig, info);
    }
    ::_exit(128 + sig);
}

void OnWatchdog(int) {
    ::_exit(g_watchdog_exit.load());
}

[[noreturn]] void OnTerminate() {
    std::string reason = "unhandled exception";
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = 0;
        char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        reason += std::string(" ") + (status == 0 && name ? name : type->name());
        std::free(name);
        try {
            throw;
        } catch (const std::exception& e) {
            reason += std::string(": ") + e.what();
        } catch (...) {
        }
    }
    SetCrashReason(reason.c_str());
    std::abort();
}

}  // namespace

bool InstallCrashReport(const std::string& folder, const std::string& program) {
    if (folder.empty() || folder.size() >= sizeof g_folder || program.empty() ||
        program.size() >= sizeof g_program)
        return false;
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    std::snprintf(g_folder, sizeof g_folder, "%s", folder.c_str());
    std::snprintf(g_program, sizeof g_program, "%s", program.c_str());
    // The first backtrace loads the unwinder; it happens here, not after a crash.
    void* frame[1];
    ::backtrace(frame, 1);
    NoteLocalTimeOffset();
    bool ok = UseCrashStack();
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals)
        ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    std::set_terminate(OnTerminate);
    return ok;
}

bool UseCrashStack() {
    thread_local bool done = false;
    if (done) return true;
    // The C library's own figure for a signal stack is read at run time (newer ones make
    // SIGSTKSZ a call of sysconf too); the fallback is the old fixed figure.
    constexpr std::size_t kFallbackSignalStack = 8192;
    const long asked = ::sysconf(_SC_SIGSTKSZ);
    const std::size_t size =
        (asked > 0 ? static_cast<std::size_t>(asked) : kFallbackSignalStack) + kCrashStackBytes;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
        current.ss_size >= size) {
        done = true;
        return true;
    }
    // Kept for the thread's life (a thread's alternate stack is never given back while it runs;
    // threads that ask are few and long-lived).
    void* memory =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return false;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, size);
        return false;
    }
    done = true;
    return true;
}

void NoteLocalTimeOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (::localtime_r(&now, &tm) != nullptr) g_utc_offset.store(tm.tm_gmtoff);
}

SYSTEMTIME CrashLocalTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    SYSTEMTIME st{};
    FileTimeToSystemTime(IntToFileTime(UnixToFileTime(now.tv_sec + g_utc_offset.load()) + now.tv_nsec / 100),
                         st);
    return st;
}

void CrashWrite(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

void StartCrashWatchdog(int exit_code, unsigned seconds) {
    g_watchdog_exit.store(exit_code);
    struct sigaction action {};
    action.sa_handler = OnWatchdog;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    // Delivered to whichever thread does not block it: unblocked here, so at least the crashed
    // thread takes it.
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
    ::alarm(seconds);
}

void SetCrashReason(const char* reason) {
    std::snprintf(g_reason, sizeof g_reason, "%s", reason ? reason : "");
    g_reason_set.store(true, std::memory_order_release);
}

std::optional<CrashMarker> TakeCrashMarker(const std::string& folder, const std::string& program) {
    const std::string path = MarkerPath(folder, program);
    std::ifstream in(path);
    if (!in) return std::nullopt;
    CrashMarker marker;
    std::getline(in, marker.report);
    std::getline(in, marker.reason);
    in.close();
    ::unlink(path.c_str());
    return marker;
}

}  // namespace pal
