#pragma once

// Restart of the main program: a wait for the end of the old main program's process, then the
// start of the main program from the install folder.

#include <stop_token>
#include <thread>

#include "pal/types.h"

namespace wexsvr {

inline constexpr char TRADE_KEY[] = "Software\\Quillbarrow\\trade";
inline constexpr char TRADE_SYSTEM_KEY[] = "Software\\Quillbarrow\\trade\\System";
inline constexpr char CONN_KEY_VALUE[] = "ncConnKey";
inline constexpr char INSTALL_PATH_VALUE[] = "Path";
inline constexpr char MAIN_PROGRAM[] = "QBMain.EXE";

// Starts the main program of the install folder (HKEY_CURRENT_USER TRADE_KEY "Path") with that
// folder as its working folder. False, with one log line, when the value or the program is
// missing or the program does not start.
bool RestartMainProgram();

// Waits on its own thread until process `pid` has ended, then calls RestartMainProgram once.
// Destroying it cancels a wait that has not fired.
class CRestartWait {
public:
    explicit CRestartWait(pal::DWORD pid);
    ~CRestartWait() = default;  // the thread is asked to stop and joined
    CRestartWait(const CRestartWait&) = delete;
    CRestartWait& operator=(const CRestartWait&) = delete;

private:
    static void Run(std::stop_token stop, pal::DWORD pid);
    std::jthread m_thread;
};

}  // namespace wexsvr
