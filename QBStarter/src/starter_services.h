#pragma once

// The launcher's small services: its registry key, finding and ending other processes by
// image name, the text log "starter.log" and the crash report.

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "pal/types.h"

namespace qbstarter {

// Registry root of the launcher under HKEY_CURRENT_USER.
inline constexpr char kRegRoot[] = "Software\\Quillbarrow\\trade";

// Registry routines: 1 on success, 0 on failure.
int SetRegString(const char* subkey, const char* name, const std::string& text);
int SetRegDword(const char* subkey, const char* name, pal::DWORD value);
int GetRegDword(const char* subkey, const char* name, pal::DWORD def, pal::DWORD* result);
int GetRegString(const char* subkey, const char* name, std::string* result);
int GetSavedLoginId(std::string* buffer);
int WriteRegistryString(const char* key_path, const char* name, const std::string& text);
int ReadPathValue(const char* key_path, std::string* text);

// Processes of this user and session whose program name, upper-cased and without a ".EXE"
// suffix, equals `upper_name` likewise treated; the calling process never matches. Whole names,
// not a part of one: a program whose name merely contains the text (a "QBMAIN_SOAK" for
// "QBMAIN") is never taken for ours and ended.
int FindProcessByName(const std::string& upper_name);
// Ends the first match: asked to end, then forced after a bounded wait. 0 when it ended or
// none matched, 1 when it could not be ended. The wait for the process's end stands in for a
// fixed pause after ending it: the caller goes on once the process is really gone.
int KillProcessByName(const std::string& upper_name);
// Ends one process with a bounded wait (asked first, then forced); true when it is gone.
bool EndProcessRemotely(pal::DWORD pid, pal::DWORD wait_ms = 4000);
// The pid of the first matching process, 0 when none.
pal::DWORD FirstProcessByName(const std::string& upper_name);

// The launcher folder and the project folder.
struct Folders {
    std::string launcher;  // folder of the launcher's program file, no trailing '/'
};
Folders& LauncherFolders();

// The text log "system/log/starter.log" under the launcher folder.
class CQBStarterLog {
public:
    static CQBStarterLog& Instance();
    // Opens the log of `launcher_folder`: appended to when last written today (same day of the
    // month), else created empty. The folder is not created.
    void InitLog(const std::string& launcher_folder);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    void Write(int level, const char* function, const std::string& text);
    // A line of the crash report, from the faulting thread: skipped when that thread faulted
    // inside a line of its own (its lock is never given back), and waits at most two seconds for
    // another thread's line, so that the report never keeps the process from ending.
    // It allocates nothing and reads the clock without the time-zone lock; the line goes to the
    // log only (the report's own text goes to the error output).
    void WriteFromCrash(int level, const char* function, const char* text);
    const std::string& Path() const { return path_; }

private:
    void WriteLocked(int level, const char* function, const std::string& text);
    std::timed_mutex mutex_;  // guards file_ and path_; written from the dialog and registration threads
    std::atomic<std::thread::id> writer_{};  // the thread inside Write, while one is
    std::FILE* file_ = nullptr;
    std::string path_;
};

// "\n[hh:mm] [level] [function] text" into starter.log and the debugger output.
void WriteStarterLog(int level, const char* function, const std::string& text);

// The flags the launcher's parts share for one run.
struct LauncherRuntimeFlags {
    unsigned char test_mode = 0;
    int skip_download = 1;
    int restart_after_update = 0;
    static LauncherRuntimeFlags& Get();
};

// Crash report: installs the handlers of fatal signals (on a stack of their own for the calling
// thread). A crash writes a backtrace report into the log folder (once per process), sets OPTIONS
// "NORMAL_TERMINATE" to 1 and ends the process with a non-zero exit code. The report is a text in
// place of a minidump and lies with starter.log, whose line names it.
void InstallCrashFilter();
// Quiet mode: a crash ends the process without a report.
void SetCrashFilterQuiet(bool quiet);
// The name of an exception code (the table of the crash report), or the system's text.
std::string ExceptionCodeName(pal::DWORD code);
// The exception code that stands for a fatal signal.
pal::DWORD ExceptionCodeOfSignal(int signal, int si_code);

}  // namespace qbstarter
