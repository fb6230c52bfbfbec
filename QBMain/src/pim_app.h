#pragma once

// The application object of the main program: the start-up and exit roads, and the
// process-wide facility of the screen framework.

#include <memory>
#include <string>

#include "startup.h"
#include "zelcore/zelcore.h"
#include "zelutil/userfiles.h"

namespace qbmain {

class CMainFrame;

class CPimApp : public zelcore::CZelFacility, public zelcore::IZelUnknown {
public:
    // `command_line`: the program's arguments joined by blanks.
    explicit CPimApp(std::string command_line);
    ~CPimApp() override;

    // The start-up sequence; false ends the program (ExitInstance still runs).
    bool InitInstance();
    // The exit road; the process exit code.
    int ExitInstance();

    CMainFrame* MainFrame() const { return frame_.get(); }
    void SetRestartMode(int mode) { restart_mode_ = mode; }
    int RestartMode() const { return restart_mode_; }
    const std::string& Project() const { return project_; }
    // The launcher starts (SWITCH ACCOUNT at sign-off, restart mode 1 at exit) run only once.
    LauncherOnce& Launcher() { return launcher_; }
    // Called at the end of the sign-off road: when "RunStarter" was 1, the launcher starts at the
    // end of ExitInstance.
    void StartLauncherOnSignOff();

    // IZelUnknown
    pal::HRESULT QueryInterface(int id, void** out) override;
    int AddRef() override { return ++refs_; }
    // The application object lives for the program's whole run (main owns it): the count never
    // frees it.
    int Release() override { return --refs_; }

    // IZelFacility, what the application answers itself.
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    zelcore::IZelScreen* InvokeScreen(HCRECTX ctx) override;
    pal::BOOL IsAvailable() override { return pal::TRUE; }
    bool InvokeLinkInfoEditDlg(int screen) override;
    bool InvokePortfolioGroupDlg(const char* code) override;
    bool CaptureScreen(pal::HWND wnd) override;
    void ClearGlobalCode() override;
    void SetGlobalCode(int index, const char* text) override;
    int GetGlobalCode(int index, std::string& text) override;
    int GetGSACount(const char* key) override;
    std::string GetGSAAt(const char* key, int index) override;
    void AddGSA(const char* key, const char* text) override;
    void RemoveGSA(const char* key, int index) override;
    void RemoveAllGSA(const char* key) override;
    int PlayVdSound(unsigned kind, const char* comment, int link_screen, const char* code) override;
    pal::HWND LT_InvokeScreen(pal::HWND sender, int screen, int apply_global_code, int instance) override;
    void BeginWaitState() override;
    void EndWaitState() override;
    bool IsAnyScreenWaiting() override;
    void NotifyScreenKeyLink(pal::HWND wnd) override;
    bool IsESCKeyEnable() override;
    void SetESCKeyEnable(bool enable) override;
    bool RunTrCommand(int command, const char* text, int number, int reserved) override;
    bool PrintOut(pal::HWND wnd) override;

    // The process's application object (null outside the program).
    static CPimApp* Instance();

private:
    std::string command_line_;
    std::string project_ = "trade";
    int restart_mode_ = 0;
    int screen_saver_minutes_ = 0;  // staff: the screen-saver time the idle lock keeps
    int refs_ = 1;
    bool preferences_read_ = false;  // the user's settings were read at the start
    // The user-file notices' teller, taken away over the start and given back once the frame shows.
    zelutil::UserFileTeller held_user_file_teller_;
    InstanceLock lock_;
    LauncherOnce launcher_;
    bool launch_after_signoff_ = false;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace qbmain
