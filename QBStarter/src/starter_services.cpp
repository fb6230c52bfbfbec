#include "starter_services.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>

#include "pal/crash_report.h"
#include "pal/debug.h"
#include "pal/paths.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/session.h"
#include "pal/sync.h"
#include "pal/text.h"

namespace qbstarter {

namespace {

std::string SubkeyPath(const char* subkey) {
    std::string path = kRegRoot;
    if (subkey && *subkey) {
        path += '\\';
        path += subkey;
    }
    return path;
}

std::string StripExe(std::string upper) {
    if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0) upper.resize(upper.size() - 4);
    return upper;
}

// The session a process runs in ($QB_SESSION of its environment); nullopt when unreadable.
std::optional<std::string> SessionOf(pal::DWORD pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in) return std::nullopt;
    const std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pos = 0;
    while (pos < env.size()) {
        const std::size_t end = env.find('\0', pos);
        const std::string entry = env.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (entry.rfind("QB_SESSION=", 0) == 0) return entry.substr(11);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return std::string("default");
}

// How deep the calling thread is inside the launcher's registry routines. The crash report's own
// registry write is skipped on a thread inside one: it may hold the registry store's lock, which
// the faulting thread would then wait on for ever.
thread_local int t_registry_depth = 0;

struct InRegistry {
    InRegistry() { ++t_registry_depth; }
    ~InRegistry() { --t_registry_depth; }
    InRegistry(const InRegistry&) = delete;
    InRegistry& operator=(const InRegistry&) = delete;
};

// The folder of the crash reports, resolved before any crash (InitLog): the handler builds no
// path of its own.
char g_report_folder[1024];

}  // namespace

int SetRegString(const char* subkey, const char* name, const std::string& text) {
    const InRegistry guard;
    return pal::Registry::SetString(pal::HKEY_CURRENT_USER, SubkeyPath(subkey), name, text) ? 1 : 0;
}

int SetRegDword(const char* subkey, const char* name, pal::DWORD value) {
    const InRegistry guard;
    return pal::Registry::SetDword(pal::HKEY_CURRENT_USER, SubkeyPath(subkey), name, value) ? 1 : 0;
}

int GetRegDword(const char* subkey, const char* name, pal::DWORD def, pal::DWORD* result) {
    const InRegistry guard;
    *result = def;
    const auto value = pal::Registry::GetDword(pal::HKEY_CURRENT_USER, SubkeyPath(subkey), name);
    if (!value) return 0;
    *result = *value;
    return 1;
}

int GetRegString(const char* subkey, const char* name, std::string* result) {
    const InRegistry guard;
    result->clear();
    const auto value = pal::Registry::GetString(pal::HKEY_CURRENT_USER, SubkeyPath(subkey), name);
    if (!value) return 0;
    *result = *value;
    return 1;
}

int GetSavedLoginId(std::string* buffer) {
    const int ok = GetRegString("OPTIONS", "LOGIN_ID", buffer);
    if (buffer->size() > 99) buffer->resize(99);
    return ok;
}

int WriteRegistryString(const char* key_path, const char* name, const std::string& text) {
    const InRegistry guard;
    return pal::Registry::SetString(pal::HKEY_CURRENT_USER, key_path, name, text) ? 1 : 0;
}

int ReadPathValue(const char* key_path, std::string* text) {
    const InRegistry guard;
    text->clear();
    const auto value = pal::Registry::GetString(pal::HKEY_CURRENT_USER, key_path, "Path");
    if (!value) return 0;
    *text = value->substr(0, 119);
    return 1;
}

pal::DWORD FirstProcessByName(const std::string& upper_name) {
    const std::string wanted = StripExe(pal::AsciiUpper(upper_name));
    const pal::DWORD self = pal::Process::CurrentId();
    const std::string session = pal::SessionName();
    for (const auto& info : pal::Process::List()) {
        if (info.pid == self) continue;
        if (StripExe(pal::AsciiUpper(info.name)) != wanted) continue;
        // Processes of another session are another user's desktop, never ours to end.
        const auto their_session = SessionOf(info.pid);
        if (!their_session || *their_session != session) continue;
        return info.pid;
    }
    return 0;
}

int FindProcessByName(const std::string& upper_name) {
    return FirstProcessByName(upper_name) != 0 ? 1 : 0;
}

bool EndProcessRemotely(pal::DWORD pid, pal::DWORD wait_ms) {
    if (!pal::Process::IsAlive(pid)) return false;
    pal::Process::Kill(pid, SIGTERM);
    if (pal::Process::Wait(pid, wait_ms) == pal::WAIT_OBJECT_0) return true;
    pal::Process::Kill(pid, SIGKILL);
    return pal::Process::Wait(pid, wait_ms) == pal::WAIT_OBJECT_0;
}

int KillProcessByName(const std::string& upper_name) {
    const pal::DWORD pid = FirstProcessByName(upper_name);
    if (pid == 0) return 0;
    return EndProcessRemotely(pid) ? 0 : 1;
}

Folders& LauncherFolders() {
    static Folders folders;
    return folders;
}

CQBStarterLog& CQBStarterLog::Instance() {
    static CQBStarterLog log;
    return log;
}

void CQBStarterLog::InitLog(const std::string& launcher_folder) {
    {
        std::lock_guard<std::timed_mutex> lock(mutex_);
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        path_ = pal::ResolvePath(launcher_folder + "/system/log/starter.log");
        std::snprintf(g_report_folder, sizeof g_report_folder, "%s",
                      pal::ResolvePath(launcher_folder + "/system/log").c_str());
        pal::NoteLocalTimeOffset();
        bool append = false;
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0) {
            const std::time_t now = std::time(nullptr);
            std::tm today{}, written{};
            localtime_r(&now, &today);
            localtime_r(&st.st_mtime, &written);
            append = today.tm_mday == written.tm_mday;
        }
        file_ = std::fopen(path_.c_str(), append ? "a" : "w");
        if (!file_) return;
        std::fputs("\n\n\n", file_);
    }
    Write(0, "CQBStarterLog::InitLog", "<<duDaduvuv Log Start>>");
}

void CQBStarterLog::Close() {
    std::lock_guard<std::timed_mutex> lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void CQBStarterLog::Write(int level, const char* function, const std::string& text) {
    std::lock_guard<std::timed_mutex> lock(mutex_);
    writer_.store(std::this_thread::get_id());
    WriteLocked(level, function, text);
    writer_.store(std::thread::id());
}

void CQBStarterLog::WriteFromCrash(int level, const char* function, const char* text) {
    if (writer_.load() == std::this_thread::get_id()) return;
    std::unique_lock<std::timed_mutex> lock(mutex_, std::chrono::seconds(2));
    if (!lock.owns_lock() || !file_) return;
    const pal::SYSTEMTIME now = pal::CrashLocalTime();
    char line[1200];
    const int length = std::snprintf(line, sizeof line, "\n[%02d:%02d] [%d] [%s] %s", now.wHour, now.wMinute,
                                     level, function ? function : "", text);
    // Whatever the stream still holds goes first; nobody else writes it while the lock is held.
    std::fflush(file_);
    if (length > 0) {
        const ssize_t written =
            ::write(::fileno(file_), line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
        (void)written;
    }
}

void CQBStarterLog::WriteLocked(int level, const char* function, const std::string& text) {
    if (!file_) return;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char head[64];
    std::snprintf(head, sizeof head, "[%02d:%02d] [%d] ", tm.tm_hour, tm.tm_min, level);
    const std::string line = std::string(head) + "[" + (function ? function : "") + "] " + text;
    std::fputs(("\n" + line).c_str(), file_);
    std::fflush(file_);
    pal::OutputDebugString("QBStarter : " + line);
}

void WriteStarterLog(int level, const char* function, const std::string& text) {
    CQBStarterLog::Instance().Write(level, function, text);
}

LauncherRuntimeFlags& LauncherRuntimeFlags::Get() {
    static LauncherRuntimeFlags flags;
    return flags;
}

// --- crash report ---

namespace {

std::atomic<bool> g_quiet{false};
std::atomic<bool> g_report_made{false};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

struct CodeName {
    pal::DWORD code;
    const char* name;
};
constexpr CodeName kCodeNames[] = {
    {0x80000001, "GUARD_PAGE"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC0000008, "INVALID_HANDLE"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
};

// The name of an exception code without allocating: the table, else the system's text of the
// signal a code stands for.
const char* CodeName(pal::DWORD code) {
    for (const auto& entry : kCodeNames)
        if (entry.code == code) return entry.name;
    if (code >= 0xE0000000u) {
        if (const char* text = sigdescr_np(static_cast<int>(code - 0xE0000000u))) return text;
    }
    return "signal";
}

// Runs on the faulting thread inside the signal handler: it allocates nothing and takes no lock
// the faulting thread may hold, except the registry write at its end (see there).
void ReportCrash(int sig, siginfo_t* info, void* context) {
    const pal::DWORD code = ExceptionCodeOfSignal(sig, info ? info->si_code : 0);
    void* address = info ? info->si_addr : nullptr;
#if defined(__x86_64__)
    if (context)
        address = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
    (void)context;
#endif
    const char* module = "null";
    Dl_info dl{};
    if (address && dladdr(address, &dl) && dl.dli_fname) {
        const char* slash = std::strrchr(dl.dli_fname, '/');
        module = slash ? slash + 1 : dl.dli_fname;
    }
    const pal::SYSTEMTIME now = pal::CrashLocalTime();
    char report[1400];
    if (g_report_folder[0] != '\0') {
        std::snprintf(report, sizeof report, "%s/%02d%02d%02d_%02d%02d%02d%s.txt", g_report_folder,
                      now.wYear % 100, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, module);
    } else {
        // Before the log was opened: the folder as the launcher's folder names it.
        std::snprintf(report, sizeof report, "%s/system/log/%02d%02d%02d_%02d%02d%02d%s.txt",
                      LauncherFolders().launcher.c_str(), now.wYear % 100, now.wMonth, now.wDay, now.wHour,
                      now.wMinute, now.wSecond, module);
    }
    const int fd = ::open(report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    char header[512];
    std::snprintf(
        header, sizeof header,
        "Unhandled exception has occured\n\t   ExceptionCode: %X (%s)\n\tExceptionAddress: %lX (%s)\n", code,
        CodeName(code), static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)), module);
    char text[1600];
    if (fd < 0) {
        std::snprintf(text, sizeof text, "Failed to create dump file '%s' (error %d)", report, errno);
    } else {
        const ssize_t written = ::write(fd, header, std::strlen(header));
        const int error = written > 0 ? 0 : errno;
        void* frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
        if (written > 0) {
            std::snprintf(text, sizeof text, "Success: Saved dump file to '%s'", report);
        } else {
            std::snprintf(text, sizeof text, "Failed to save dump file to '%s' (error %d)", report, error);
        }
    }
    CQBStarterLog::Instance().WriteFromCrash(0, "TopLevelExceptionFilter", text);
    // The text goes to the error output, not into a message box: no window can be shown safely
    // from inside a fault.
    pal::CrashWrite(STDERR_FILENO, header);

    // The mark for the next start comes last, though the first step elsewhere: the registry
    // write is the one step that allocates and locks, so a second fault or a hang in it can no
    // longer cost the report (the watchdog ends a hang). A thread that faulted inside a registry
    // routine may hold the store's lock: it writes no mark and says so.
    if (t_registry_depth > 0) {
        CQBStarterLog::Instance().WriteFromCrash(
            0, "TopLevelExceptionFilter",
            "NORMAL_TERMINATE not written: the fault came inside a registry write");
        return;
    }
    SetRegDword("OPTIONS", "NORMAL_TERMINATE", 1);
}

void CrashHandler(int sig, siginfo_t* info, void* context) {
    // The report runs once; the handlers are gone before it starts, so a second fault ends the
    // process at once.
    for (int s : kFatalSignals)
        ::signal(s, SIG_DFL);
    if (!g_quiet.load() && !g_report_made.exchange(true)) {
        pal::StartCrashWatchdog(128 + sig);
        ReportCrash(sig, info, context);
    }
    // Ended with a failure, as the shell reports a signal: a crash is never an exit code 0 that a
    // watching program would take for a normal end.
    ::_exit(128 + sig);
}

}  // namespace

void InstallCrashFilter() {
    pal::NoteLocalTimeOffset();
    pal::UseCrashStack();
    // The first backtrace loads the unwinder; it happens here, not after a crash.
    void* frame[1];
    backtrace(frame, 1);
    struct sigaction action {};
    action.sa_sigaction = CrashHandler;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kFatalSignals)
        ::sigaction(s, &action, nullptr);
}

void SetCrashFilterQuiet(bool quiet) {
    g_quiet.store(quiet);
}

std::string ExceptionCodeName(pal::DWORD code) {
    std::string text = CodeName(code);
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text.substr(0, 511);
}

pal::DWORD ExceptionCodeOfSignal(int signal, int si_code) {
    switch (signal) {
        case SIGSEGV:
            return 0xC0000005;
        case SIGBUS:
            return si_code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
        case SIGILL:
            return si_code == ILL_PRVOPC ? 0xC0000096 : 0xC000001D;
        case SIGFPE:
            switch (si_code) {
                case FPE_INTDIV:
                    return 0xC0000094;
                case FPE_INTOVF:
                    return 0xC0000095;
                case FPE_FLTDIV:
                    return 0xC000008E;
                case FPE_FLTOVF:
                    return 0xC0000091;
                case FPE_FLTUND:
                    return 0xC0000093;
                case FPE_FLTRES:
                    return 0xC000008F;
                case FPE_FLTSUB:
                    return 0xC000008C;
                default:
                    return 0xC0000090;
            }
        case SIGTRAP:
            return 0x80000003;
        default:
            return 0xE0000000u + static_cast<pal::DWORD>(signal);
    }
}

}  // namespace qbstarter
