#pragma once

// CQBStarter: the launcher's login window and its step machine. It takes the user id and
// password, resolves the server names, has FetchUpdate and FetchPendUpdate bring the
// installation up to date, registers the installation's COM files, signs the user on through
// the sign-on component and starts the main program.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exsignon_wnd.h"
#include "pal/controls/menu.h"
#include "pal/dialog.h"
#include "pal/sync.h"
#include "pal/timer.h"
#include "server_settings.h"
#include "starter_controls.h"

namespace qbstarter {

// The project table: one entry, "trade".
struct ProjectEntry {
    std::string name;
    std::string program;  // main program file name
    std::string folder;   // project folder
};
ProjectEntry& TradeProject();

// What the application hands the login window.
struct LaunchContext {
    std::string command_line;  // the switches, as one line
    std::string launcher_folder;
    int* test_mode = nullptr;  // the application's test mode flag
    bool socket_ok = true;     // sockets need no start-up here: always usable
};

inline constexpr pal::UINT WM_DO_NEXT_STEP = 0x571;
inline constexpr pal::UINT WM_OPTION_CLICK = 4025;
inline constexpr pal::UINT WM_PANEL_CLICK = 4026;
inline constexpr pal::UINT WM_SHOW_ANNOUNCEMENT = 4027;
inline constexpr pal::UINT WM_LOOKUP_CONNECT = pal::WM_USER + 1;
inline constexpr pal::UINT WM_LOOKUP_DOWNLOAD = pal::WM_USER + 2;

// Report codes of FetchUpdate.
inline constexpr pal::ULONG_PTR kReportTotal = 1001;
inline constexpr pal::ULONG_PTR kReportDone = 1002;
inline constexpr pal::ULONG_PTR kReportFile = 1004;
inline constexpr pal::ULONG_PTR kReportFinished = 4000;

class CQBStarter : public pal::CDialog {
public:
    explicit CQBStarter(LaunchContext context);
    ~CQBStarter() override;

    // State for the painter and for tests.
    int Step() const { return m_nStep; }
    int FormState() const { return m_nFormState; }
    double Percent() const { return m_dPercent; }
    const std::string& StatusText() const { return m_strStatus; }
    const std::string& CurrentFile() const { return m_strCurFile; }
    ServerSettings& Settings() { return settings_; }
    bool SaveLoginId() const { return m_bSaveLoginId != 0; }
    ncEdit2& IdEdit() { return m_edId; }
    ncEdit2& PasswordEdit() { return m_edPwd; }
    ncButton& ConnectButton() { return m_btnConnect; }
    ncProgress& Progress() { return m_progress; }
    CExSignOnWnd& SignOnWindow() { return m_signOn; }
    bool AutoSignOn() const { return m_bAutoSignOn; }
    const std::map<std::string, std::string>& StartupUser() const { return m_startupUser; }

    // How the dialog ended: IDOK, IDCANCEL, or 0 while it runs.
    int EndResult() const { return end_result_; }
    void SetFormState(int state);
    void OnConnect();
    void DoNextStep();
    void TranslateShellParameters();
    void GetUserInfo();
    std::string GetLoginId();
    std::string GetPassword();
    // The FetchPendUpdate command line (program first) for a restart after an update.
    std::vector<std::string> RestartCommand(const std::string& password_file) const;

    BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    // Ticks of the timers (ids 4, 8, 6, the join poll 10 and the watch on a cancelled updater 11);
    // tests drive them directly too.
    void OnTimerTick(int id);

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(pal::CDC*) override { return TRUE; }
    pal::LRESULT OnNcHitTest(pal::CPoint screen_point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    void OnSysCommand(pal::UINT id, pal::LPARAM lParam) override;
    BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnCancel() override;
    void OnOK() override { OnConnect(); }
    // A right click where the window is dragged opens its window menu, as on a caption.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Steps.
    int GetServerIP();
    bool FileDownLoad(int port);
    int StartFetchUpdate();
    void StartComRegistration();
    void EndDownload(bool success, bool registration);
    void DownloadAndUpdate();
    void DoSignOn();
    bool DoExec();
    void FinishExec(bool joined);
    void ResetAndClose();
    void OnExSignOnMsg(pal::WPARAM wParam, pal::LPARAM lParam);
    void OnLookupConnect(pal::LPARAM lParam);
    void OnLookupDownload(pal::LPARAM lParam);
    void OnCopyData(const pal::COPYDATASTRUCT* data);
    void OnOptionClick(int index);
    void OnOptionRegion(int index);
    void LayoutPanel();
    void SetButtonBackgrounds();
    void LoadImages();
    bool SetLaunchKey(const std::string& value);
    void Message(const std::string& text, pal::UINT type = pal::MB_OK);
    void RepaintStatus();
    void StopFetchUpdate();
    void CancelFetchUpdate();
    int NextPort(int port) const;
    void KillTimer(int id);
    void EndWith(int result);
    void StartTimer(int id, unsigned interval_ms);
    void Paint(pal::CDC& dc);
    void PaintInputPanel(pal::CDC& dc);
    void PaintOptionsBar(pal::CDC& dc);

    LaunchContext context_;
    int end_result_ = 0;
    ServerSettings settings_;
    NameLookup lookup_;

    int m_nStep = 0;
    int m_nFormState = -1;
    ncEdit2 m_edId, m_edPwd;
    ncButton m_btnConnect, m_btnOpen, m_btnClose;
    ncProgress m_progress;
    CExSignOnWnd m_signOn;
    CSrcHtml m_html;
    std::unique_ptr<pal::CFont> edit_font_;

    bool m_bAutoSignOn = false;
    bool m_bHidden = false;
    bool m_bSkipDownload = false;
    bool m_bDeveloperRun = false;
    std::map<std::string, std::string> m_startupUser;

    int m_bSaveLoginId = 1;
    bool m_bInternal = false;
    bool m_bTrial = false;
    bool m_bSignedOn = false;
    // A sign-on call was accepted and its success has not been acted on: only then does a result
    // of 1 start the main program (the component may report again later, e.g. a repeat notice).
    bool m_bAwaitSignOn = false;

    int m_nVersionResult = 3;
    bool m_bUpdateRunning = false;
    bool m_bUpdateFinished = false;
    bool m_bRestart = false;
    bool m_bUpdateFailed = false;  // the updater's result said the pass failed
    int m_nReportCounter = 0;
    double m_dTotal = 0, m_dDone = 0, m_dPercent = 0;
    std::string m_strCurFile, m_strStatus;
    std::uint32_t m_startTick = 0;
    int m_nDownloadPort = 0;
    pal::DWORD fetch_pid_ = 0;
    std::unique_ptr<pal::NamedEvent> cancel_event_;
    int stop_ticks_ = 0;  // ticks of the watch on an updater that was given up

    std::map<int, std::unique_ptr<pal::Timer>> timers_;
    int lookup_ticks_ = 0;

    std::thread reg_thread_;
    std::atomic<bool> reg_done_{false};
    std::atomic<int> reg_exit_{0};

    pal::DWORD main_pid_ = 0;
    int old_count_ = 0;
    std::uint32_t exec_start_ = 0;
    unsigned join_limit_ms_ = 600000;

    pal::RECT panel_[8]{};
    int hover_[8]{};
    QImage picture_, panel_image_, check_on_, check_off_;
    pal::HMENU window_menu_ = nullptr;  // the window menu (close, the launcher's item); owned here
    pal::HICON icon_ = nullptr;         // the window's icon, made here and destroyed with the window object
};

}  // namespace qbstarter
