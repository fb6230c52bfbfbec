/*
 * Starts the main program again, at once or after a given process has ended. RestartMainProgram
 * takes the install folder from the registry and spawns the program from it. CRestartWait watches
 * the process on a thread of its own and then calls RestartMainProgram.
 */
#include "wexserver/restart.h"

#include "pal/paths.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/sync.h"
#include "zelLang/zelLang.h"
#include "zelutil/zellog.h"

namespace wexsvr {

namespace {

// How often the wait looks at its stop request while the process runs.
constexpr pal::DWORD kStopCheckMs = 100;

}  // namespace

bool RestartMainProgram() {
    ZLOG_TRACE0(ZELLOG_TAG_SVRD, EXLC("RestartVadro Callback - Restart Vadro"));
    if (!pal::Registry::CreateKey(pal::HKEY_CURRENT_USER, TRADE_KEY)) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("RestartVadro Callback - RegCreateKeyEx Error"));
        return false;
    }
    const auto folder = pal::Registry::GetString(pal::HKEY_CURRENT_USER, TRADE_KEY, INSTALL_PATH_VALUE);
    if (!folder || folder->empty()) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("RestartVadro Callback - RegQueryValueEx Error"));
        return false;
    }
    const std::string dir = pal::NativePath(*folder);
    // The program file: "QBMain.EXE" in any case, or the same name without its extension.
    std::optional<std::string> program = pal::FindFileNoCase(dir + "/" + MAIN_PROGRAM);
    if (!program) program = pal::FindFileNoCase(dir + "/QBMain");
    pal::SpawnOptions options;
    // The program starts in its own folder, and detached, so it does not hang on the server's
    // life.
    options.working_dir = dir;
    options.detached = true;
    if (!program || pal::Process::Spawn(*program, {}, options) == 0) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("RestartVadro Callback - ShellExecute Error"));
        return false;
    }
    return true;
}

CRestartWait::CRestartWait(pal::DWORD pid) : m_thread(&CRestartWait::Run, pid) {}

void CRestartWait::Run(std::stop_token stop, pal::DWORD pid) {
    while (!stop.stop_requested()) {
        // Waiting in slices of 100 ms lets a stop request be noticed within about one slice.
        const pal::DWORD result = pal::Process::Wait(pid, kStopCheckMs);
        if (result == pal::WAIT_TIMEOUT) continue;
        // Only a process seen to end leads to a restart. Any other result, such as a failed wait,
        // ends the thread quietly.
        if (result == pal::WAIT_OBJECT_0) RestartMainProgram();
        return;
    }
}

}  // namespace wexsvr
