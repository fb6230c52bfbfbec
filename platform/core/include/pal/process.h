#pragma once

// Processes: start, wait, test, list and end them.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {

struct ProcessInfo {
    DWORD pid = 0;
    DWORD parent_pid = 0;
    std::string exe_path;  // full path of the program file, empty when not readable
    std::string name;      // its file name
};

struct SpawnOptions {
    std::string working_dir;             // empty: inherit
    std::vector<std::string> extra_env;  // "NAME=value" entries added to the environment
    // New session, not reaped by us; standard input, output and error on /dev/null and no other
    // descriptor of ours inherited, so that nothing waiting on our streams waits for it.
    bool detached = false;
};

class QB_EXPORT Process {
public:
    // Starts `program` with `args` (argv[1..]). Returns the pid, or 0 on failure.
    static DWORD Spawn(const std::string& program, const std::vector<std::string>& args,
                       const SpawnOptions& options = {});
    // Splits a Windows-style command line ("\"C:\\a b\\x.exe\" /id:u /autostart") into argv.
    static std::vector<std::string> SplitCommandLine(const std::string& command_line);
    // Waits for the end of a process (a child or any other process of the user).
    // Returns WAIT_OBJECT_0 or WAIT_TIMEOUT (pal/sync.h values), WAIT_FAILED on error.
    static DWORD Wait(DWORD pid, DWORD timeout_ms);
    // Exit code of an ended child that Wait reaped; nullopt otherwise. The code reads as the
    // child gave it within a signed byte (a return of -2 reads -2); a child ended by a signal
    // reads 128 + the signal.
    static std::optional<int> ExitCode(DWORD pid);
    static bool IsAlive(DWORD pid);
    static bool Kill(DWORD pid, int exit_signal = 9);
    static std::vector<ProcessInfo> List();
    static std::optional<ProcessInfo> Info(DWORD pid);
    // Processes of this user that hold the file `path` open or mapped (through /proc/<pid>/fd
    // and /proc/<pid>/maps, compared by device and inode), in pid order. The calling process is
    // listed only when `include_self`. Empty when the file does not exist. `stop` is asked before
    // each process is looked at: once it says true the search ends with what it found so far (a
    // search over every process can take seconds on a busy machine).
    static std::vector<DWORD> FindHolders(const std::string& path, bool include_self = false,
                                          const std::function<bool()>& stop = {});
    static DWORD CurrentId();
    static std::string ProgramPath();  // /proc/self/exe
};

// The end of one process, waited for on one thread while another may stop the wait: the thread
// sleeps until the process ends or the watch is stopped, and nothing else wakes it.
class QB_EXPORT ProcessWatch {
public:
    explicit ProcessWatch(DWORD pid);
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    // As Process::Wait: WAIT_OBJECT_0 once the process has ended, WAIT_TIMEOUT when the time is
    // up or the watch is stopped (then at once), WAIT_FAILED on error.
    DWORD Wait(DWORD timeout_ms);
    // Ends the present wait and every later one; from any thread.
    void Stop();
    bool Stopped() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pal
