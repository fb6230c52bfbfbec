#pragma once

// The launcher's application: makes sure one launcher runs and no main program is left
// running, starts the repair tool after an abnormal end, else shows the login window.

#include <string>

namespace qbstarter {

class CduDaduvuvApp {
public:
    // `command_line`: the switches as one line; `program_path`: the launcher's own file.
    CduDaduvuvApp(std::string command_line, std::string program_path);

    // The start-up sequence; the process's exit code: 0 when the login window ended with IDOK,
    // 1 otherwise (including an early end of start-up).
    int InitInstance();
    void ExitInstance();

    int m_bTestMode = 0;
    int m_bAutoStart = 0;
    std::string m_strLauncherFolder;

    void ParseStartSwitches();
    // 0 to go on, 1 when start-up ends.
    int CheckSingleInstance();
    void SetLauncherPaths();
    int CheckMainProgram();
    void ChangeStartIcon();

private:
    std::string command_line_;
    std::string program_path_;
};

// Waits, up to two minutes, while a copy of that program runs that has let go of its instance
// lock (it is ending).
void WaitForEndingProgram(const std::string& name);
// Waits up to 5000 ms for a process of that name to end: 1 when one ended, else 0.
int WaitForProgramEnd(const std::string& name);
// Offers to end a running main program: 0 to go on, 1 when start-up ends.
int AskToEndRunningProgram(const std::string& name);

// Copies the installation's fonts that the user's fonts folder lacks into it.
void InstallFonts(const std::string& launcher_folder);

struct CPrjList {
    // Closes the PC client's link of project "trade".
    static bool CloseSocket();
};

}  // namespace qbstarter
