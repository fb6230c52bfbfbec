#pragma once

// The main frame: its own caption, the ticker background as MDI client, the screen manager, the
// screen menus, the tray icon, screen lock, the wait state, the traffic with the PC server and
// the close and sign-off road.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "broadcast.h"
#include "comm_sink.h"
#include "controls.h"
#include "idle_watch.h"
#include "mdi_client.h"
#include "menu_draw.h"
#include "pal/controls/mdiframe.h"
#include "pal/controls/menu.h"
#include "pal/controls/tooltip.h"
#include "pal/timer.h"
#include "screen_menus.h"
#include "wbscreenmgr/wbscreenmgr.h"
#include "wexmain32/wexmain32.h"
#include "zelManage/usertrace.h"

namespace qbmain {

class CPimApp;

// The frame's state record.
class mtBase {
public:
    virtual ~mtBase() = default;
    int m_nWindowState = 0;  // 0 none yet, 1 normal, 2 maximised by the frame's rule, 3 minimised
    int m_nTraceMode = 0;
    std::string m_strName = "Quillbarrow";
};

// Subscriptions of the frame, the usage trace's sink and the request library's export sink
// (which asks for the screen number of a requesting window).
class mtBaseComm : public zelmng::IUserTraceSink, public wexexp::IWEXEXPORTSINK {
public:
    ~mtBaseComm() override = default;
    pal::HWND m_hFrameWnd = 0;  // the frame's window
    int m_bConnectionLost = 0;
    int m_nTerminateSb = 0, m_nDestroyAllSb = 0, m_nReconnectSb = 0, m_nSaveLastStateSb = 0;

    int Subscribe(int kind);
    // 0..2 send the pending usage report (true when one went), 6 checks the trace configuration.
    bool SendTraceLog(int type);
    int GetScreenNumber(pal::HWND window) override;  // both sinks
    void Reserved() override {}
    pal::HWND GetTrWindow(pal::HWND window) override;
    // Called by the usage trace, from its timer thread too: the report goes on the frame's thread.
    void OnBufferFull(int code) override;
    void OnSendTimer(int code) override;
    // A client request log of the usage trace, from any thread: sent on the frame's thread.
    void OnClientTrLog(int screen, const char* text1, const char* text2, const char* code,
                       const char* text4) override;
    // Sends a client request log to the host (the frame's thread).
    void WriteTraceRecord(int number, const char* text1, const char* text2, const char* text3,
                          const char* text4);
    // The frame's thread sends what the trace asked for (wParam 1 buffer full, 2 send timer,
    // 3 the client request logs that wait).
    void OnTraceSend(pal::WPARAM kind, int code);
    // The message that carries a trace request to the frame's thread.
    static pal::UINT TraceSendMessage();

private:
    // Posts the request to the frame's thread when called on another one (dropped without a
    // frame); false when the caller is on the frame's thread and does the work itself.
    bool HandToFrame(pal::WPARAM kind, int code);
    // Sends one text of usage records to the host.
    void SendTrace(const std::string& text);

    // Client request logs written on other threads, waiting for the frame's thread; the mutex
    // guards the list.
    std::mutex records_lock_;
    std::vector<std::string> records_;
};

inline constexpr pal::UINT SC_SCREENSAVE = 0xF140;
inline constexpr pal::UINT WM_FRAME_KEY = 1905;
inline constexpr pal::UINT WM_AFTER_CREATE = 2024;
inline constexpr pal::UINT WM_FRAME_COMMAND = 5367;
inline constexpr pal::UINT WM_ENV_DIRTY = 5468;
inline constexpr pal::UINT WM_WAIT_EVENT = 32766;
inline constexpr pal::UINT WM_BRING_BACK = 32752;
inline constexpr pal::UINT WM_PREFERENCE_CHANGED = 32257;
inline constexpr pal::UINT WM_MANAGER_EVENT = 32496;

// The record of a wait-state or broadcast event (message 32766, wParam the event).
struct WaitEventRecord {
    int size = 12;
    int value = 0;   // seconds of a wait (6), the screen asked for (1)
    int result = 0;  // whether a screen waits (9), the window of the screen (1)
};
static_assert(sizeof(WaitEventRecord) == 12);

class CMainFrame : public pal::CMDIFrameWnd, public mtBase, public mtBaseComm {
public:
    explicit CMainFrame(CPimApp* app);
    ~CMainFrame() override;

    bool LoadFrame();
    // The transfer of the user's settings at creation and sign-off (on unless a test turns it off).
    bool m_bTransferSettings = true;
    // A staff user's frame (set at creation): SC_SCREENSAVE locks the screen.
    bool m_bStaff = false;
    // The screen-saver time of a staff machine: after that many minutes without input the
    // screen locks (0 stops the watch).
    void StartIdleLock(int minutes);
    bool IdleLockActive() const { return idle_.Active(); }
    // Takes the stored placement (hidden) and shows the frame.
    void InitialPlacement();
    // Keeps the normal rectangle for the next start.
    void SavePlacement();
    // Runs `work` from the message loop once the frame has been painted on the screen for the
    // first time (soon, when it has been already); a frame that goes before that drops it.
    void RunWhenShown(std::function<void()> work);
    bool Painted() const { return painted_; }

    wbscreenmgr::IScreenManager* ScreenManager() const { return manager_.get(); }
    CMdiClient& MdiClient() { return client_; }
    CScreenMenus& Menus() { return menus_; }
    pal::HMENU FrameMenu() const { return menu_; }
    bool ScreenLocked() const { return locked_; }
    const CTrayIcon& Tray() const { return tray_; }
    // The window that shows the way back while the frame is locked.
    CLockedIcon& LockedIcon() { return locked_icon_; }
    const std::string& PendingCloseMessage() const { return pending_close_; }
    bool SignedOff() const { return signed_off_; }
    // The change of sign-on signed the session off at the host and the user stayed in the
    // program: it orders nothing more, and the caption says so.
    bool SessionSignedOff() const { return session_signed_off_; }
    // False from the link's "connection lost" notice to its "reconnected": the prices shown are
    // the last that came, and the caption says they are not live.
    bool PricesLive() const { return prices_live_; }
    WaitState& Wait() { return wait_; }
    // Tells the log which screens are open after `screen` was asked for (`from`: by what).
    void LogOpenScreens(int screen, const char* from);
    // The rectangle the frame takes when maximised by its own rule.
    pal::RECT MaximisedRect() const;

    // The close road (WM_CLOSE, SC_CLOSE) and its sign-off.
    void CloseRoad();
    void SignOff();
    // True (and a line in the log saying what is left out) once the user's settings came down
    // from the server in this session.
    bool KeepDownloadedSettings(const char* what);
    void LockScreen();
    void BeginWaitState(int seconds);
    void EndWaitState();
    // The lost-connection question: kinds 0 (disconnected), 1 (reconnected: nothing), 2 (server ended).
    // Asked once: a later notice of the loss, while the question is open or after it, does nothing.
    void OnConnectionEvent(int kind);
    // Closes this program's own dialogs (class "#32770"); how many were told.
    int CloseOwnDialogs();
    // An event of message 32766; 1 when handled.
    pal::LRESULT OnWaitEvent(int event, WaitEventRecord* record);
    CGroupBroadcast& Broadcast() { return broadcast_; }
    COwnerDrawMenus& OwnerDraw() { return owner_draw_; }
    // The caption's close button: 0 normal, 1 hovered, 2 pressed.
    int CloseButtonState() const { return close_state_; }
    // The caption's tooltip (made with the frame).
    pal::CToolTipCtrl& CaptionTooltip() { return tooltip_; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnClose() override;
    void OnSysCommand(pal::UINT id, pal::LPARAM lParam) override;
    void OnTimer(pal::UINT_PTR id) override;
    void OnNcCalcSize(pal::BOOL calc_valid, pal::NCCALCSIZE_PARAMS* params) override;
    void OnNcPaint() override;
    pal::BOOL OnNcActivate(pal::BOOL active) override;
    pal::LRESULT OnNcHitTest(pal::CPoint screen_point) override;
    void OnNcLButtonDown(pal::UINT hit, pal::CPoint screen_point) override;
    void OnNcLButtonUp(pal::UINT hit, pal::CPoint screen_point) override;
    void OnNcMouseMove(pal::UINT hit, pal::CPoint screen_point) override;
    void OnContextMenu(pal::CWnd* wnd, pal::CPoint screen_point) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnPublication(int id, pal::LPARAM record);
    void OnAfterCreate();
    void OnEscKey();
    void OnTray(pal::LPARAM mouse);
    void ChangeSignOn();
    void OpenScreenFromMenu(int command);
    void CaptureFromMenu(int command);
    // Tells the log the place and size of every screen after an arrangement.
    void LogArrangement(const char* what);
    pal::RECT CloseButtonRect() const;  // window coordinates
    void SessionEnd();
    void SetCloseState(int state);
    void OnHoverTick();

    CPimApp* app_;
    CMdiClient client_;
    std::unique_ptr<wbscreenmgr::IScreenManager> manager_;
    CScreenMenus menus_;
    pal::HMENU menu_ = nullptr;
    CTrayIcon tray_;
    std::unique_ptr<CNullDlg> wait_dialog_;
    std::string pending_close_;
    bool locked_ = false;
    // The floating screens' frames that the lock hid, shown again with their pop-ups at the unlock.
    std::vector<pal::HWND> locked_frames_;
    bool unlocking_ = false;  // the unlock dialog, or the quit question of a locked frame, is up
    CLockedIcon locked_icon_;
    bool after_create_done_ = false;
    bool closing_ = false;  // the close road runs (its question or its wait is up)
    bool signing_off_ = false;
    bool signed_off_ = false;
    bool session_signed_off_ = false;
    bool prices_live_ = true;
    // Draws the marks of the frame's state (signed off, prices not live) into its caption.
    void PaintStateMarks(pal::CDC& dc, int width);
    int close_state_ = 0;
    pal::CToolTipCtrl tooltip_;
    pal::Timer hover_timer_{[this] { OnHoverTick(); }};
    // Set while the frame's pop-up menus are owner-drawn.
    bool menu_xp_ = false;
    COwnerDrawMenus owner_draw_;
    CIdleWatch idle_{[this] { SendMessage(pal::WM_SYSCOMMAND, SC_SCREENSAVE); }};
    WaitState wait_;
    pal::UINT_PTR wait_timer_ = 0;
    pal::UINT msg_disconnect_ = 0, msg_serverkill_ = 0, msg_reconnect_ = 0;
    // The lost-connection question was asked: one loss is told twice (the link, then the PC
    // server's end), and the frame closes after the one answer.
    bool connection_asked_ = false;
    pal::RECT normal_{};
    CGroupBroadcast broadcast_;
    // The work that waits for the first paint, and the turn of the loop that runs it after the
    // paint has reached the screen.
    bool painted_ = false;
    std::function<void()> when_shown_;
    pal::Timer when_shown_timer_{[this] { RunShownWork(); }};
    void RunShownWork();
};

}  // namespace qbmain
