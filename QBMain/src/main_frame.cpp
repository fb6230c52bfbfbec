// The main frame.

#include "main_frame.h"
#include "internal.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWidget>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "dialogs.h"
#include "pal/com.h"
#include "pal/debug.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/profile.h"
#include "pal/resources.h"
#include "pal/thread_check.h"
#include "pim_app.h"
#include "pwctl/pwctl.h"
#include "rolbase/rolbase.h"
#include "vdsetting/vdsetting.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelManage/zelmng.h"
#include "zelcontrol/menuex.h"
#include "zeldata/accinfo.h"
#include "zeldata/zeldata.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace qbmain {

namespace {

constexpr int kBorder = 4;
// The caption's state marks: where the first begins, the width of each, their colours.
constexpr int kMarksLeft = 240, kMarkWidth = 360;
constexpr pal::COLORREF kSignedOffMark = pal::RGB(200, 32, 32), kNotLiveMark = pal::RGB(240, 160, 0);
constexpr pal::UINT kFrameIcon = 7099;

// The caption: 12 pixels over the system's caption height.
int CaptionHeight() {
    return 12 + pal::GetSystemMetrics(pal::SM_CYCAPTION);
}
constexpr pal::UINT_PTR kWaitTimer = 0x5741;
constexpr pal::UINT ID_APP_EXIT = 57665;
constexpr pal::UINT WM_QUERYENDSESSION = 0x0011;

int Box(const char* text, pal::UINT type) {
    return pal::MessageBox(0, text, zelGetProductName(), type | pal::MB_SYSTEMMODAL);
}

std::string SignonRecord() {
    std::string record(static_cast<std::size_t>(WEX_SIGNON_RP_LEN), '\0');
    GetSignonRp(record.data());
    return record;
}

std::string RecordText(const std::string& record, std::size_t at, std::size_t width) {
    std::string text = record.substr(at, width);
    text.resize(std::strlen(text.c_str()));
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

using VoidFn = void (*)();
void CallUtility(const char* name) {
    if (void* module = pwctl_GetExternalModuleHandle("vdutility"))
        if (auto fn = reinterpret_cast<VoidFn>(dlsym(module, name))) fn();
}

// The request library keeps an export sink for the life of the process and has no way to give
// one back; it is handed this relay, which reaches the frame's part while the frame exists.
class ExportSinkRelay final : public wexexp::IWEXEXPORTSINK {
public:
    void Reserved() override {}
    int GetScreenNumber(pal::HWND window) override {
        return target != nullptr ? target->GetScreenNumber(window) : 0;
    }
    wexexp::IWEXEXPORTSINK* target = nullptr;
    bool registered = false;
};

ExportSinkRelay& Relay() {
    static ExportSinkRelay relay;
    return relay;
}

std::string SessionText(int key) {
    pal::VARIANT v1, v2;
    pal::VariantInit(&v1);
    pal::VariantInit(&v2);
    std::string text;
    if (::WexGetData(key, &v1, &v2) != 0) {
        const pal::VARIANT& v = v2.vt != pal::VT_EMPTY ? v2 : v1;
        if (v.vt == pal::VT_BSTR) text = pal::com::BstrToCp949(v.bstrVal);
    }
    pal::VariantClear(&v1);
    pal::VariantClear(&v2);
    return text;
}

pal::RECT MonitorsRect() {
    QRect all;
    for (QScreen* screen : QGuiApplication::screens())
        all = all.united(screen->geometry());
    if (all.isEmpty()) all = QRect(0, 0, 1280, 800);
    return {all.left(), all.top(), all.right() + 1, all.bottom() + 1};
}

// The frames of the screens in the order of the TR registry, each once; with a status (1 in the
// MDI area, 2 floating, 3 hidden or minimised) only those of that status.
std::vector<pal::CWnd*> TrFrames(int status) {
    std::vector<pal::CWnd*> frames;
    pwctl::ITrManager* manager = pwctl_TrManager();
    for (int i = 0; i < manager->GetCount(); ++i) {
        pal::CWnd* frame = pal::CWnd::FromHandle(tbc_GetFrameHwnd(manager->GetAt(i).window));
        if (frame == nullptr || std::find(frames.begin(), frames.end(), frame) != frames.end()) continue;
        if (status == 0 || tbc_FrameStatus(frame->m_hWnd) == status) frames.push_back(frame);
    }
    return frames;
}

}  // namespace

// ---- mtBaseComm -----------------------------------------------------------------------------

int mtBaseComm::Subscribe(int kind) {
    char subject[32] = {};
    switch (kind) {
        case 0: {
            const std::string record = SignonRecord();
            std::snprintf(subject, sizeof subject, "jxterminate.%s", RecordText(record, 285, 13).c_str());
            // A posted subscription (type 4), delivered to the window: the notice is stored and
            // posted, so that the frame reads it (WexGetPb) from its own queue, never inside the
            // client's delivery, which the close it starts would otherwise run within.
            m_nTerminateSb = WexSbExt(m_hFrameWnd, subject, 4, 0);
            if (m_nTerminateSb < 10) {
                char text[200];
                std::snprintf(text, sizeof text,
                              EXLC(Cp949("System 변경 탐지용 Sb 설치 오류. WexSb Error=[%d] ")),
                              m_nTerminateSb);
                Box(text, pal::MB_OK);
            }
            return 1;
        }
        case 1:
        case 2: {
            std::snprintf(subject, sizeof subject, "%s",
                          kind == 1 ? "pclocalpb.destroyall" : "pclocal.reconnect");
            const int id = WexSbExt(m_hFrameWnd, subject, 0, 0);
            (kind == 1 ? m_nDestroyAllSb : m_nReconnectSb) = id;
            if (id < 10) {
                char text[200];
                std::snprintf(text, sizeof text, "WexSb Error=[%d],%s", id, subject);
                Box(text, pal::MB_OK);
                return kind == 1 ? 0 : 1;
            }
            return 1;
        }
        case 3:
            m_nSaveLastStateSb = WexSbExt(m_hFrameWnd, "pclocalpb.savelaststate", 0, 0);
            return 1;
        default:
            return 1;
    }
}

bool mtBaseComm::SendTraceLog(int type) {
    zelmng::IUserTrace* trace = zelmng_GetIUserTrace();
    if (type >= 0 && type <= 2) {
        if (trace == nullptr) return false;
        int count = 0;
        const char* report = trace->GetEventReport(kTraceBuffer - 1, &count);
        if (report == nullptr || *report == '\0') return false;
        SendTrace(std::string(report).substr(0, kTraceBuffer - 1));
        return true;
    }
    if (type != 6) return false;
    const std::string config = std::string(GetRawSystemPath(3)) + "/config_usertrace.ini";
    std::ifstream in(config);
    if (!in) return true;
    std::stringstream text;
    text << in.rdbuf();
    const std::string user = GetRawSystemPath(5);
    for (int screen : TraceScreensToClear(text.str(), [&](int number) -> std::int64_t {
             char name[32];
             std::snprintf(name, sizeof name, "/trace/%05d.ini", number);
             const QFileInfo info(QString::fromStdString(user + name));
             if (!info.exists()) return 0;
             return info.lastModified().date().toString("yyyyMMdd").toLongLong();
         }))
        if (trace != nullptr) trace->Config_Clear(screen, 9998);
    return true;
}

void mtBaseComm::SendTrace(const std::string& text) {
    // A failed send is not reported: the records are the host's statistics only.
    WexRq(m_hFrameWnd, "jxvds.channel.trlog.prc", text.c_str(), static_cast<int>(text.size()) + 1, 0x1000000,
          1, 0, 0, 0);
}

void mtBaseComm::WriteTraceRecord(int number, const char* text1, const char* text2, const char* text3,
                                  const char* text4) {
    SendTrace(TraceRecordText(number, text1, text2, text3, text4));
}

void mtBaseComm::OnClientTrLog(int screen, const char* text1, const char* text2, const char* code,
                               const char* text4) {
    const pal::HWND frame = m_hFrameWnd;
    if (frame != 0 && pal::GetWindowThreadProcessId(frame, nullptr) == pal::GetCurrentThreadId()) {
        WriteTraceRecord(screen, text1, text2, code, text4);
        return;
    }
    if (frame != 0) {
        const std::lock_guard<std::mutex> hold(records_lock_);
        records_.push_back(TraceRecordText(screen, text1, text2, code, text4));
    }
    HandToFrame(3, 0);
}

int mtBaseComm::GetScreenNumber(pal::HWND window) {
    if (window == 0) return 0;
    // A window that keeps a screen's block in its user data is that screen's.
    const bool keeps_block = pal::GetWindowLongPtr(window, pal::GWL_USERDATA) > 0xFFFF;
    for (pal::CWnd* w = pal::CWnd::FromHandle(window); w != nullptr; w = w->GetParent()) {
        if (!(w->GetStyle() & pal::WS_CHILD)) return 0;
        if (w->GetExStyle() & pal::WS_EX_MDICHILD) return Quillbarrow_GetScreenNumFromChild(0);
        if (keeps_block || w->GetParent() == nullptr) break;
    }
    return Quillbarrow_GetScreenNumFromChild(window);
}

pal::HWND mtBaseComm::GetTrWindow(pal::HWND window) {
    pwctl::ITrManager* manager = pwctl_TrManager();
    pal::CWnd* w = pal::CWnd::FromHandle(window);
    for (int i = 0; i < manager->GetCount() && w != nullptr; ++i) {
        pal::CWnd* tr = pal::CWnd::FromHandle(manager->GetAt(i).window);
        if (tr != nullptr && (tr == w || tr->IsChild(w))) return tr->m_hWnd;
    }
    return 0;
}

pal::UINT mtBaseComm::TraceSendMessage() {
    static const pal::UINT message = pal::RegisterWindowMessage("QBMain usage trace send");
    return message;
}

bool mtBaseComm::HandToFrame(pal::WPARAM kind, int code) {
    const pal::HWND frame = m_hFrameWnd;
    if (frame != 0 && pal::GetWindowThreadProcessId(frame, nullptr) == pal::GetCurrentThreadId())
        return false;
    // The request library and the screens belong to the frame's thread: from the trace's timer
    // thread the request is queued there, never carried out here.
    if (frame == 0 || !pal::PostMessage(frame, TraceSendMessage(), kind, code))
        ZLOG_ERR(kLog, "usage trace request %d dropped: no frame to take it", code);
    return true;
}

void mtBaseComm::OnTraceSend(pal::WPARAM kind, int code) {
    PAL_ASSERT_THREAD(
        m_hFrameWnd == 0 || pal::GetWindowThreadProcessId(m_hFrameWnd, nullptr) == pal::GetCurrentThreadId(),
        "the usage trace's report is sent on the frame's thread");
    if (kind == 3) {
        std::vector<std::string> records;
        {
            const std::lock_guard<std::mutex> hold(records_lock_);
            records.swap(records_);
        }
        for (const std::string& text : records)
            SendTrace(text);
    } else {
        // The trace's code is the type: 1 and 2 send the usage events; 4 and 5, its calls for
        // the setting records, send nothing.
        while (SendTraceLog(code)) {
        }
    }
}

void mtBaseComm::OnBufferFull(int code) {
    if (!HandToFrame(1, code)) OnTraceSend(1, code);
}

void mtBaseComm::OnSendTimer(int code) {
    if (!HandToFrame(2, code)) OnTraceSend(2, code);
}

// ---- the frame ------------------------------------------------------------------------------

CMainFrame::CMainFrame(CPimApp* app) : app_(app), broadcast_([app] { return app->IsAnyScreenWaiting(); }) {
    vdd_SetESCKeyEnable(1);
    msg_disconnect_ = pal::RegisterWindowMessage("DISCONNECT_TCPMSG");
    msg_serverkill_ = pal::RegisterWindowMessage("MSG_WEXSERVERKILL");
    msg_reconnect_ = pal::RegisterWindowMessage("RECONNECT_TCPMSG");
}

CMainFrame::~CMainFrame() {
    if (Relay().target == static_cast<wexexp::IWEXEXPORTSINK*>(this)) Relay().target = nullptr;
    if (manager_) manager_->End();
    manager_.reset();
    DestroyWindow();
    if (menu_ != nullptr) pal::DestroyMenu(menu_);
}

bool CMainFrame::LoadFrame() {
    return CreateFrame(zelGetProductName(), pal::WS_OVERLAPPEDWINDOW, {0, 0, 1400, 860}) != 0;
}

int CMainFrame::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    if (!CreateClient(&client_)) return -1;
    // The screen-number strip stays in view: the screens take the client below it.
    SetClientStrip(CMdiClient::kStripHeight);
    m_hFrameWnd = pal::CMDIFrameWnd::m_hWnd;
    // The application's main window from here on, until its handle goes: zeldata's notices (a
    // code's colour, and "code-master update finished", 32496, sent while the settings transfer
    // below runs and at every later update) reach this frame, and the libraries own their boxes by it.
    pal::SetMainWindow(m_hWnd);
    // The program's icon (7099) is the frame's, and so every screen's inside it.
    const pal::HINSTANCE module = pal::Resources::ModuleHandle("QBMain");
    SetIcon(pal::LoadIcon(module, kFrameIcon), pal::TRUE);
    SetIcon(pal::LoadIcon(module, kFrameIcon), pal::FALSE);
    m_bStaff = zeldata::UsertypeIs(zeldata::NC_USERTYPE_STAFF) != 0;
    // A staff machine's screen saver is not installed from the program's files: this desktop
    // has no system screen saver to set up, and the frame's idle lock stands in for it.
    if (zelmng::IUserTrace* trace = zelmng_GetIUserTrace()) trace->SetSink(this);
    m_nTraceMode = DataKeyIsSet(98) ? 2 : DataKeyIsSet(104) ? 1 : 0;
    // The caption's tooltip: one tool for the frame window.
    if (tooltip_.Create(this)) {
        tooltip_.AddTool(this, "");
        tooltip_.SetDelayTime(500);
        tooltip_.SetMaxTipWidth(0x7FFF);
    }
    // Owner-drawn pop-up menus with their icons and font.
    menu_xp_ = true;
    owner_draw_.LoadResources([](int screen) {
        ITit* titles = vdd_GetITit();
        return std::make_pair(titles->GetFlag1(screen), titles->GetFlag2(screen));
    });
    menu_ = BuildFrameMenu();
    vdsetting::SetFrameMenu(menu_);
    vdd_GetIGlobalMgr()->Start();
    vds_RegisterWindow(m_hWnd, 1, 1157);
    vds_RegisterWindow(client_.m_hWnd, 1, 64);
    WexSetAppWnd(m_hWnd);
    m_bConnectionLost = 0;
    vds_Layout(3);
    InitMainFrameKeyboardHook(m_hWnd);
    zodori::SetMainFrame(m_hWnd);
    SendTraceLog(6);
    manager_.reset(screenmanage_create_instance(this));
    manager_->Start();
    tray_.Add(this, pal::LoadIcon(module, kFrameIcon));
    Subscribe(0);
    Subscribe(1);
    Subscribe(2);
    client_.StartTicker();
    PostMessage(WM_AFTER_CREATE);
    pal::TraceStep("QBMain frame registered");
    // The user's settings come down before the screens open.
    if (m_bTransferSettings) {
        CTransferDlg transfer(1);
        transfer.DoModal();
        pal::TraceStep("QBMain settings transferred");
    }
    return 0;
}

void CMainFrame::RunWhenShown(std::function<void()> work) {
    when_shown_ = std::move(work);
    if (painted_) when_shown_timer_.Start(0, true);
}

void CMainFrame::RunShownWork() {
    if (auto work = std::exchange(when_shown_, nullptr)) work();
}

void CMainFrame::paintEvent(QPaintEvent* event) {
    pal::CMDIFrameWnd::paintEvent(event);
    if (painted_) return;
    painted_ = true;
    pal::TraceStep("QBMain first paint");
    // Not from inside the paint: the picture goes to the screen when the paint returns.
    if (when_shown_) when_shown_timer_.Start(0, true);
}

void CMainFrame::OnAfterCreate() {
    if (after_create_done_) return;
    after_create_done_ = true;
    vds_PostCreate(m_hWnd);
    CallUtility("InvokeVDPostCreationAction");
    if (menu_ != nullptr) pal::CheckMenuItem(pal::GetSubMenu(menu_, 0), 8503, pal::MF_CHECKED);
    // The export sink, under the name of key 52.
    Relay().target = this;
    if (!Relay().registered) {
        Relay().registered = true;
        const std::string name = SessionText(52);
        WexExportSinkSetting(name.empty() ? nullptr : name.c_str(), &Relay());
    }
    PostMessage(WM_BRING_BACK);
    pal::OutputDebugString("Quillbarrow MainFrame ready");
}

void CMainFrame::InitialPlacement() {
    const pal::RECT monitors = MonitorsRect();
    pal::RECT stored{};
    pal::RECT rect{monitors.left + 40, monitors.top + 30, monitors.left + 40 + 1400, monitors.top + 30 + 860};
    if (vdd_GetMainFrmRect(&stored) && stored.left < monitors.right && stored.right > monitors.left &&
        stored.top < monitors.bottom && stored.bottom > monitors.top)
        rect = stored;
    normal_ = rect;
    MoveWindow(&rect, pal::FALSE);
    m_nWindowState = 1;
}

void CMainFrame::SavePlacement() {
    if (KeepDownloadedSettings("the frame's placement is not saved")) return;
    // A maximised or minimised frame keeps the normal rectangle it had before.
    pal::RECT rect = normal_;
    if (m_nWindowState == 1 && !IsIconic()) GetWindowRect(&rect);
    vdd_SetMainFrmRect(&rect);
}

pal::RECT CMainFrame::MaximisedRect() const {
    if (vdd_GetMaximizeToAllMonitors() == 1) {
        pal::RECT r = MonitorsRect();
        return {r.left - kBorder, r.top - kBorder, r.right + kBorder, r.bottom + kBorder};
    }
    QScreen* screen = QGuiApplication::screenAt(QPoint(normal_.left + 1, normal_.top + 1));
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect a = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    return {a.left() - kBorder, a.top() - kBorder, a.right() + 1 + kBorder, a.bottom() + 1 + kBorder};
}

// ---- caption and border -----------------------------------------------------------------------

void CMainFrame::OnNcCalcSize(pal::BOOL, pal::NCCALCSIZE_PARAMS* params) {
    if (params == nullptr) return;
    pal::RECT& r = params->rgrc[0];
    r.left += kBorder;
    r.right -= kBorder;
    r.bottom -= kBorder;
    r.top += CaptionHeight();
}

pal::RECT CMainFrame::CloseButtonRect() const {
    pal::RECT rc;
    GetWindowRect(&rc);
    const int w = rc.right - rc.left;
    return {w - 41, 5, w - 5, 25};
}

void CMainFrame::OnNcPaint() {
    pal::CDC* dc = GetWindowDC();
    if (dc == nullptr) return;
    pal::RECT rc;
    GetWindowRect(&rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const pal::COLORREF fill = pal::RGB(34, 177, 76), edge = pal::RGB(26, 131, 57);
    const int caption = CaptionHeight();
    dc->FillSolidRect(0, 0, w, caption, fill);
    dc->FillSolidRect(0, 0, kBorder, h, fill);
    dc->FillSolidRect(w - kBorder, 0, kBorder, h, fill);
    dc->FillSolidRect(0, h - kBorder, w, kBorder, fill);
    dc->FillSolidRect(0, 0, w, kBorder, edge);
    dc->FillSolidRect(0, 0, kBorder, h, edge);
    dc->FillSolidRect(w - kBorder, 0, kBorder, h, edge);
    dc->FillSolidRect(0, h - kBorder, w, kBorder, edge);
    dc->SetBkMode(pal::TRANSPARENT);
    dc->SetTextColor(pal::RGB(255, 255, 255));
    // The theme's caption fonts: kind 4, then kind 3, which writes the text.
    dc->SelectObject(pal::CFont::FromHandle(zelGetFont(4)));
    dc->SelectObject(pal::CFont::FromHandle(zelGetFont(3)));
    pal::RECT text{kBorder + 8, kBorder, w - 60, caption};
    dc->DrawText("SORVENNA - Develoment", &text, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
    PaintStateMarks(*dc, w);
    // The close box shows the picture of its state (normal, hover, pressed: the program's
    // pictures 1 to 3); a missing picture leaves a plain box with a cross.
    const pal::RECT close = CloseButtonRect();
    static const std::array<QImage, 3> kCloseImages = {pal::Resources::LoadPng("QBMain", 1),
                                                       pal::Resources::LoadPng("QBMain", 2),
                                                       pal::Resources::LoadPng("QBMain", 3)};
    const int state = std::clamp(close_state_, 0, 2);
    if (!kCloseImages[static_cast<std::size_t>(state)].isNull()) {
        dc->DrawImage(close.left, close.top, kCloseImages[static_cast<std::size_t>(state)]);
    } else {
        static constexpr pal::COLORREF kCloseColours[2] = {pal::RGB(0xB4, 0x15, 0x60),
                                                           pal::RGB(0xE8, 0x11, 0x23)};
        dc->FillSolidRect(&close, state == 2 ? edge : kCloseColours[state]);
        pal::RECT x = close;
        dc->DrawText("X", &x, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
    }
    ReleaseDC(dc);
}

void CMainFrame::PaintStateMarks(pal::CDC& dc, int width) {
    // Each mark that holds is a band of its colour across the caption strip, right of the title,
    // with its text: the frame's state is in view whatever the screens cover.
    struct Mark {
        bool on;
        const char* text;
        pal::COLORREF back, fore;
    };
    const Mark marks[] = {
        {session_signed_off_, "SIGNED OFF - orders are not sent", kSignedOffMark, pal::RGB(255, 255, 255)},
        {!prices_live_, "PRICES NOT LIVE - the link to the host is down", kNotLiveMark, pal::RGB(0, 0, 0)},
    };
    const int caption = CaptionHeight();
    int x = kMarksLeft;
    for (const Mark& m : marks) {
        const int w = std::min(kMarkWidth, width - 60 - x);
        if (!m.on || w <= 0) continue;
        dc.FillSolidRect(x, kBorder, w, caption - kBorder, m.back);
        dc.SetTextColor(m.fore);
        pal::RECT r{x, kBorder, x + w, caption};
        dc.DrawText(EXLC(m.text), &r, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE);
        x += w + 8;
    }
}

pal::BOOL CMainFrame::OnNcActivate(pal::BOOL) {
    OnNcPaint();
    return pal::TRUE;
}

pal::LRESULT CMainFrame::OnNcHitTest(pal::CPoint p) {
    pal::RECT rc;
    GetWindowRect(&rc);
    const int x = p.x - rc.left, y = p.y - rc.top;
    const pal::RECT close = CloseButtonRect();
    if (x >= close.left && x < close.right && y >= close.top && y < close.bottom) return pal::HTCLOSE;
    if (y >= 0 && y < CaptionHeight() && x >= 0 && x < rc.right - rc.left) return pal::HTCAPTION;
    return pal::CMDIFrameWnd::OnNcHitTest(p);
}

void CMainFrame::OnNcLButtonDown(pal::UINT hit, pal::CPoint p) {
    if (hit == pal::HTCLOSE) {
        SetCloseState(2);
        return;
    }
    pal::CMDIFrameWnd::OnNcLButtonDown(hit, p);
}

void CMainFrame::OnNcLButtonUp(pal::UINT hit, pal::CPoint p) {
    const bool was = close_state_ == 2;
    SetCloseState(hit == pal::HTCLOSE ? 1 : 0);
    if (was && hit == pal::HTCLOSE) {
        zelmng_ScreenTrace(m_hWnd, 4, 14, Cp949("종료"));
        PostMessage(pal::WM_SYSCOMMAND, pal::SC_CLOSE);
        return;
    }
    pal::CMDIFrameWnd::OnNcLButtonUp(hit, p);
}

void CMainFrame::OnNcMouseMove(pal::UINT hit, pal::CPoint p) {
    if (hit == pal::HTCLOSE) {
        if (close_state_ == 0) SetCloseState(1);
    } else if (close_state_ != 0) {
        SetCloseState(0);
    }
    pal::CMDIFrameWnd::OnNcMouseMove(hit, p);
}

void CMainFrame::SetCloseState(int state) {
    if (state == close_state_) return;
    const int previous = close_state_;
    close_state_ = state;
    if (tooltip_.m_hWnd != 0) {
        if (state == 1 && previous == 0) {
            tooltip_.UpdateTipText(EXLC("Close"), this);
        } else if (state == 0) {
            tooltip_.UpdateTipText("", this);
            tooltip_.Pop();
        }
    }
    // Leaving is noticed by looking at the pointer while the button is hovered or pressed.
    if (state != 0 && !hover_timer_.IsActive())
        hover_timer_.Start(50);
    else if (state == 0)
        hover_timer_.Stop();
    OnNcPaint();
}

void CMainFrame::OnHoverTick() {
    pal::RECT rc;
    GetWindowRect(&rc);
    const pal::RECT close = CloseButtonRect();
    const QPoint at = QCursor::pos();
    const int x = at.x() - rc.left, y = at.y() - rc.top;
    const bool inside = x >= close.left && x < close.right && y >= close.top && y < close.bottom;
    // A pressed button stays pressed while the pointer is held down outside it.
    if (!inside && close_state_ == 1) SetCloseState(0);
}

// ---- system commands ------------------------------------------------------------------------

void CMainFrame::OnSysCommand(pal::UINT id, pal::LPARAM lParam) {
    switch (id & 0xFFF0) {
        case pal::SC_MINIMIZE:
            if (m_nWindowState == 1) GetWindowRect(&normal_);
            if (m_nWindowState == 1 || m_nWindowState == 2) m_nWindowState = 3;
            ShowWindow(pal::SW_MINIMIZE);
            return;
        case pal::SC_MAXIMIZE: {
            if (m_nWindowState == 1) GetWindowRect(&normal_);
            if (m_nWindowState != 1 && m_nWindowState != 3) return;
            m_nWindowState = 2;
            ShowWindow(pal::SW_SHOWNORMAL);
            ModifyStyle(pal::WS_MINIMIZE | pal::WS_MAXIMIZE, 0);
            const pal::RECT r = MaximisedRect();
            MoveWindow(&r);
            return;
        }
        case SC_SCREENSAVE:
            // A staff machine locks the screen in place of the screen saver.
            if (m_bStaff && vdd_GetScreenSaverTime() != 0) LockScreen();
            return;
        case pal::SC_RESTORE: {
            if (locked_) {
                ShowWindow(pal::SW_MINIMIZE);
                // While the unlock or the quit question of a locked frame is being asked, every
                // other road back (the desktop's restore, an activation) only finds the frame
                // minimised again.
                if (unlocking_) return;
                using UnlockFn = pal::BOOL (*)(pal::HWND);
                pal::BOOL unlocked = pal::TRUE;
                unlocking_ = true;
                if (void* module = pwctl_GetExternalModuleHandle("vdcommondlg.dll"))
                    if (auto fn = reinterpret_cast<UnlockFn>(dlsym(module, "EX_SCREENLOCK")))
                        unlocked = fn(m_hWnd);
                unlocking_ = false;
                if (!unlocked) {
                    // An unlock abandoned or failed asks to quit, and the lock holds meanwhile:
                    // the flag, the hidden screens and the way back to the password stay, so
                    // that declining to quit leaves the frame locked. Only the password, or
                    // quitting, ends the lock.
                    PostMessage(pal::WM_SYSCOMMAND, pal::SC_CLOSE);
                    return;
                }
                locked_ = false;
                locked_icon_.Close();
                ShowWindow(pal::SW_RESTORE);
                // Back as a restore brings it: in the foreground with the keys, which a window
                // manager may otherwise leave on the window that had them while the frame was
                // minimised.
                SetForegroundWindow();
                for (const pal::HWND hidden : std::exchange(locked_frames_, {}))
                    if (pal::CWnd* frame = pal::CWnd::FromHandle(hidden)) {
                        frame->ShowWindow(pal::SW_SHOW);
                        frame->ShowOwnedPopups(pal::TRUE);
                    }
                return;
            }
            const bool minimised = IsIconic() || m_nWindowState == 3;
            if (minimised)
                m_nWindowState = m_nWindowState == 1 ? 2 : m_nWindowState == 2 ? 3 : m_nWindowState;
            m_nWindowState = m_nWindowState == 2 ? 1 : 2;
            ShowWindow(pal::SW_SHOWNORMAL);
            SetForegroundWindow();
            ModifyStyle(pal::WS_MINIMIZE | pal::WS_MAXIMIZE, 0);
            const pal::RECT r = m_nWindowState == 1 ? normal_ : MaximisedRect();
            MoveWindow(&r);
            OnNcPaint();
            return;
        }
        case pal::SC_CLOSE:
            CloseRoad();
            return;
        default:
            pal::CMDIFrameWnd::OnSysCommand(id, lParam);
    }
}

void CMainFrame::OnClose() {
    CloseRoad();
}

// ---- close road and sign-off ----------------------------------------------------------------

void CMainFrame::CloseRoad() {
    // One road at a time: a close that comes while the question is up, or while the screens
    // save their state (the frame's close button, the tray's Close, a posted close), asks
    // nothing more.
    if (signing_off_ || closing_) return;
    const QScopedValueRollback<bool> road(closing_, true);
    if (!pending_close_.empty()) {
        const std::string message = pending_close_;
        pending_close_.clear();
        Box(message.c_str(), pal::MB_OK);
        SignOff();
        return;
    }
    if (jxcfg::IPreference* pref = mcfg_GetIPreference(); pref != nullptr && pref->IsResetAllSetting()) {
        pref->SetResetAllSetting(0);
        SignOff();
        return;
    }
    // Once the link to the PC server is lost the user has answered the lost-connection question
    // and there is no session left to stay in: the road goes on without the close question.
    if (!m_bConnectionLost) {
        vdd_SetESCKeyEnable(0);
        // A locked frame stays minimised while it asks (see the restore).
        const bool was_unlocking = std::exchange(unlocking_, unlocking_ || locked_);
        // The question is modal over the frame: the frame takes no input while it is up.
        CCloseConfirmDlg confirm;
        confirm.m_pParentWnd = this;
        const auto answer = confirm.DoModal();
        unlocking_ = was_unlocking;
        vdd_SetESCKeyEnable(1);
        // A link lost while the question was up leaves no session to stay in: the close that
        // came with the loss goes on, whatever the answer.
        if (answer != pal::IDOK && !m_bConnectionLost) return;
    }
    if (vdd_GetITrCodeMgr()->Query(80)) vds_OnClose(80);
    if (vdd_GetIsLastScreenSaveMode() && !KeepDownloadedSettings("the screens are not saved")) {
        Subscribe(3);
        vds_SaveLastState(80);
        // The screens save their last state; the publication of that topic comes back and
        // ends the wait. Without the link nothing comes back: the wait alone is left out, so
        // that the next start opens this session's screens all the same.
        if (m_bConnectionLost) {
            SignOff();
            return;
        }
        const std::uint32_t handle = m_hWnd;
        WexPublish("pclocalpb.savelaststate", &handle, 4);
        wait_dialog_ = std::make_unique<CNullDlg>();
        wait_dialog_->m_pParentWnd = this;  // the frame takes no input while the screens save
        wait_dialog_->DoModal();
        wait_dialog_.reset();
    }
    SignOff();
}

// The user's settings that came down from the server in this session ("From Server") are the
// next start's: the close writes none of this session's over them.
bool CMainFrame::KeepDownloadedSettings(const char* what) {
    if (!vdsetting::SettingsDownloaded()) return false;
    ZLOG_TRACE(kLog, "Settings downloaded from the server in this session: %s", what);
    return true;
}

void CMainFrame::SignOff() {
    if (signing_off_) return;
    signing_off_ = true;
    pal::OutputDebugString("Quillbarrow SignOff");
    SavePlacement();
    if (void* module = pwctl_GetExternalModuleHandle("vdutility")) {
        if (auto fn = reinterpret_cast<void (*)(int)>(dlsym(module, "vdu_DestroyIDetailView"))) fn(1);
        if (auto fn = reinterpret_cast<VoidFn>(dlsym(module, "CLOSEALL_UTILITY_WEBDISPLAY_CONFIRM"))) fn();
    }
    vds_Shutdown();
    if (manager_) manager_->CloseAll();
    // Without the link there is nothing to upload to: the transfer would only wait out its time.
    if (!m_bConnectionLost && m_bTransferSettings && !KeepDownloadedSettings("no upload at the sign-off")) {
        CTransferDlg upload(0);
        upload.m_pParentWnd = this;  // the frame takes no input while the settings go up
        upload.DoModal();
    }
    vdd_GetITRLog()->Close();
    if (m_bStaff) vdd_GetIPerfTrace()->Close();
    WexLogOff(static_cast<std::int32_t>(m_hWnd), zelGetProductName());
    if (!pending_close_.empty()) {
        Box(pending_close_.c_str(), pal::MB_OK);
        pending_close_.clear();
    }
    zelmng_NormalTrace(0, 1, 2, "signoff");
    while (SendTraceLog(0)) {
    }
    SendTraceLog(3);
    if (manager_) manager_->End();
    zeldataWexEnd();
    client_.EndTicker();
    WexClose(m_hWnd, 0);
    WexMainEnd();
    vds_End();
    ExitMainFrameKeyboardHook();
    zodori::SetMainFrame(0);
    menus_.Remove(menu_);
    vdd_GetIGlobalMgr()->End();
    signed_off_ = true;
    app_->StartLauncherOnSignOff();
    pal::OutputDebugString("Quillbarrow SignOff done");
    DestroyWindow();
    // The close may have come while a dialog that a command of the frame runs was up (closed
    // over it from the window manager): the frame is destroyed once that command returns. The
    // quit message ends every loop still running, the innermost first, and then the program's
    // own. The application's quit would leave a dialog's loop running, and is refused while a
    // dialog is still shown.
    pal::PostQuitMessage(0);
}

void CMainFrame::SessionEnd() {
    if (signing_off_) return;
    signing_off_ = true;
    SavePlacement();
    if (vdd_GetITrCodeMgr()->Query(80)) vds_OnClose(80);
    if (vdd_GetIsLastScreenSaveMode() && !KeepDownloadedSettings("the screens are not saved"))
        vds_SaveLastState(80);
    vds_End();
    // A pending close message is not shown here: the desktop session is ending, and a box
    // nobody answers would hold up its end.
    WexLogOff(static_cast<std::int32_t>(m_hWnd), zelGetProductName());
    zeldataWexEnd();
    WexMainEnd();
    signed_off_ = true;
}

void CMainFrame::OnDestroy() {
    // The usage trace's timers no longer reach this frame.
    if (zelmng::IUserTrace* trace = zelmng_GetIUserTrace()) trace->SetSink(nullptr);
    CallUtility("InvokeVDDestroyAction");
    zeldata::EndCodeTableMonitor();
    ExitMainFrameKeyboardHook();
    zodori::SetMainFrame(0);
    if (manager_) manager_->CloseAll();
    // The files of "temp" beside the program.
    QDir temp(QString::fromStdString(std::string(GetRawSystemPath(1)) + "/temp"));
    for (const QString& name : temp.entryList(QDir::Files | QDir::Hidden)) {
        const QString path = temp.filePath(name);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        QFile::remove(path);
    }
    tray_.Remove();
    locked_icon_.Close();
    owner_draw_.ReleaseResources();
    menu_xp_ = false;
    idle_.Stop();
    hover_timer_.Stop();
    if (pal::GetMainWindow() == m_hWnd) pal::SetMainWindow(0);
    pal::CMDIFrameWnd::OnDestroy();
}

// ---- lock, wait, connection ---------------------------------------------------------------

void CMainFrame::LockScreen() {
    zelmng_NormalTrace(0, 1, 2, "Screen Lock");
    std::string employee;
    vdd_GetIWex()->GetItem(27, employee);
    if (locked_ || employee == "999999") return;
    ShowWindow(pal::SW_MINIMIZE);
    // The floating screens go with their pop-ups: their frames, not the screens inside them.
    for (pal::CWnd* frame : TrFrames(2)) {
        frame->ShowOwnedPopups(pal::FALSE);
        frame->ShowWindow(pal::SW_HIDE);
        locked_frames_.push_back(frame->m_hWnd);
    }
    locked_ = true;
    // A desktop without a taskbar shows nothing of an iconified window: the way back stays in
    // view on its own.
    locked_icon_.Open(this);
}

void CMainFrame::StartIdleLock(int minutes) {
    idle_.Start(minutes > 0 ? static_cast<std::uint32_t>(minutes) * 60u * 1000u : 0u);
}

void CMainFrame::BeginWaitState(int seconds) {
    if (wait_.Begin(seconds)) {
        wait_timer_ = SetTimer(kWaitTimer, 1000);
        SetCapture();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void CMainFrame::EndWaitState() {
    if (wait_.End()) {
        ReleaseCapture();
        KillTimer(kWaitTimer);
        wait_timer_ = 0;
        QApplication::restoreOverrideCursor();
    }
}

void CMainFrame::OnTimer(pal::UINT_PTR id) {
    if (id == kWaitTimer) {
        // The time runs out for every level at once, not one level a tick: the seconds left are
        // the longest that any begin asked for, so each level has waited its own time by then.
        // A wait that outlasts it is one whose end is not coming (a reply lost), and while it
        // holds, the frame keeps the mouse from every screen; ending one level a second would
        // keep it that many seconds more for nothing. The screens' late ends find no wait and
        // are ignored.
        if (wait_.Tick())
            while (wait_.Level() > 0)
                EndWaitState();
        return;
    }
    pal::CMDIFrameWnd::OnTimer(id);
}

int CMainFrame::CloseOwnDialogs() {
    int told = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* wnd = dynamic_cast<pal::CWnd*>(top);
        if (wnd == nullptr || wnd == this || wnd->m_hWnd == 0 || wnd->GetClassName() != "#32770") continue;
        if (!wnd->IsWindowVisible()) continue;
        // Only dialogs with the modal frame: a dialog without it (a tool window of a screen)
        // stays.
        if ((wnd->GetExStyle() & pal::WS_EX_DLGMODALFRAME) == 0) continue;
        if (wnd->GetStyle() & pal::WS_SYSMENU)
            wnd->PostMessage(pal::WM_CLOSE);
        else
            wnd->PostMessage(pal::WM_COMMAND, pal::IDOK);
        ++told;
        // Bounded: the dialog gets half a second to end.
        for (int i = 0; i < 50 && wnd->IsWindowVisible(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return told;
}

void CMainFrame::OnConnectionEvent(int kind) {
    if (kind == 1 || connection_asked_) return;
    connection_asked_ = true;
    vdd_GetISound()->Play(4, 0, -1, 0);
    const int answer = Box(EXLC("Disconneted from the Server.\r\nDo you want to excute Quillbarrow again?"),
                           pal::MB_YESNO | pal::MB_ICONQUESTION);
    m_bConnectionLost = 1;
    if (answer == pal::IDYES) app_->SetRestartMode(1);
    PostMessage(pal::WM_SYSCOMMAND, pal::SC_CLOSE);
}

pal::LRESULT CMainFrame::OnWaitEvent(int event, WaitEventRecord* record) {
    // The record is read only when it is one (its first field holds its size).
    if (record != nullptr && record->size != static_cast<int>(sizeof(WaitEventRecord))) record = nullptr;
    switch (event) {
        case 6:
            BeginWaitState(record != nullptr ? record->value : 0);
            return 1;
        case 7:
            if (wait_.Level() > 0) EndWaitState();
            return 1;
        case 9:
            if (record != nullptr) record->result = app_->IsAnyScreenWaiting() ? 1 : 0;
            return 1;
        case 10:
            broadcast_.OnEvent(10);
            return 1;
        case 1:
            // Screens open through LT_InvokeScreen; InvokeScreen makes none.
            app_->InvokeScreen(record != nullptr ? static_cast<HCRECTX>(record->value) : 0);
            if (record != nullptr) record->result = 0;
            return 1;
        default:
            broadcast_.OnEvent(event);
            return 0;
    }
}

// ---- publications -------------------------------------------------------------------------

void CMainFrame::OnPublication(int id, pal::LPARAM record) {
    if (id == 0) return;
    if (id == m_nTerminateSb) {
        char data[610] = {};
        const int n = WexGetPb(record, data, sizeof data);
        const TerminateNotice notice = ParseTerminate(data, n);
        const std::string user = RecordText(SignonRecord(), 0, 45);
        std::string mid;
        vdd_GetIWex()->GetItem(7, mid);
        if (!TerminateIsForUs(notice, user, mid)) return;
        const std::string config = std::string(GetRawSystemPath(6)) + "/server_config.ini";
        if (pal::Profile::GetInt("OPENBETA", "KILL", 0, config.c_str()) != 0) {
            const std::string text = "Debug Alert - Session Close (Terminate pb)\r\n\r\n" + notice.message;
            Box(text.c_str(), pal::MB_OK);
            return;
        }
        pending_close_ = notice.message;
        m_bConnectionLost = 1;
        PostMessage(pal::WM_CLOSE);
    } else if (id == m_nDestroyAllSb) {
        char data[100] = {};
        const int n = WexGetPb(record, data, sizeof data);
        const pal::HWND other = DestroyAllHandle(data, n);
        if (other != 0 && other != m_hWnd) {
            m_bConnectionLost = 1;
            PostMessage(pal::WM_SYSCOMMAND, pal::SC_CLOSE);
        }
    } else if (id == m_nReconnectSb) {
        std::uint32_t value = 0;
        WexGetPb(record, &value, 4);
        if (manager_) manager_->OnEvent(value != 0 ? 6 : 7, value != 0 ? 1 : 0);
        // What the tickers and screens show from the loss on are the last prices that came: the
        // caption says so until the link is back.
        if (prices_live_ != (value != 0)) {
            prices_live_ = value != 0;
            pal::OutputDebugString(prices_live_ ? "Quillbarrow prices live" : "Quillbarrow prices not live");
            OnNcPaint();
        }
    } else if (id == m_nSaveLastStateSb) {
        if (wait_dialog_ && wait_dialog_->IsWindow()) wait_dialog_->EndDialog(pal::IDOK);
    }
    // The tickers subscribe with the MDI client's own window and get theirs there.
}

// ---- commands -----------------------------------------------------------------------------

void CMainFrame::ChangeSignOn() {
    zelmng_NormalTrace(0, 1, 2, Cp949("사인온변경"));
    CReconnectDlg dialog;
    dialog.DoModal();
    if (dialog.SignedOff()) {
        const std::uint32_t handle = m_hWnd;
        WexPublish("pclocalpb.destroyall", &handle, 4);
        // The close question that follows may be declined: the program then stays, signed off,
        // refusing every order, and its caption says so.
        zeldata::MarkSessionSignedOff();
        session_signed_off_ = true;
        pal::OutputDebugString("Quillbarrow signed off: orders are refused");
        OnNcPaint();
    }
    app_->SetRestartMode(1);
    PostMessage(pal::WM_SYSCOMMAND, pal::SC_CLOSE);
}

// Setup > Screen Capture: the frame, the entire screen or an area the user drags. The capture
// service tells the user where the picture went (or that it could not be saved); the trace says
// which file it is.
void CMainFrame::CaptureFromMenu(int command) {
    using Capture = std::string (*)(pwctl::IScreenCaptureMgr*, pal::HWND);
    static constexpr struct {
        int command;
        const char* trace;
        Capture capture;
    } kCaptures[] = {
        {7765, "OnScreenWndCapture",
         [](pwctl::IScreenCaptureMgr* m, pal::HWND frame) { return m->CaptureWindow(frame); }},
        {7763, "OnScreenAllCapture", [](pwctl::IScreenCaptureMgr* m, pal::HWND) { return m->CaptureAll(); }},
        {7764, "OnScreenRectCapture",
         [](pwctl::IScreenCaptureMgr* m, pal::HWND) { return m->CaptureRect(); }},
    };
    for (const auto& c : kCaptures) {
        if (c.command != command) continue;
        zelmng_NormalTrace(0, 1, 2, c.trace);
        const std::string shot = c.capture(GetIScreenCaptureMgr(), m_hWnd);
        pal::OutputDebugString(shot.empty() ? std::string("Quillbarrow capture none")
                                            : "Quillbarrow capture " + shot);
    }
}

void CMainFrame::OpenScreenFromMenu(int command) {
    const int screen = menus_.ScreenOfCommand(command);
    if (screen == 0) return;
    pal::TraceStep("QBMain menu command");
    app_->LT_InvokeScreen(m_hWnd, screen, 0, 0);
    LogOpenScreens(screen, "the menu");
}

void CMainFrame::LogArrangement(const char* what) {
    std::string text = std::string("Quillbarrow arranged ") + what + ":";
    for (pal::CMDIChildWnd* child : MDIChildren()) {
        pal::RECT r;
        child->GetWindowRect(&r);
        text += " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
    }
    pal::OutputDebugString(text);
}

void CMainFrame::LogOpenScreens(int screen, const char* from) {
    std::string open;
    if (manager_)
        for (int n : manager_->OpenScreens())
            open += (open.empty() ? "" : ",") + std::to_string(n);
    pal::OutputDebugString("Quillbarrow screen " + std::to_string(screen) + " from " + from + "; open " +
                           open);
}

pal::BOOL CMainFrame::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = pal::LOWORD(wParam);
    if (id >= kFirstScreenCommand && id <= kLastScreenCommand) {
        OpenScreenFromMenu(id);
        return pal::TRUE;
    }
    switch (id) {
        case ID_APP_EXIT:
            zelmng_NormalTrace(0, 2, 14, "Close");
            PostMessage(pal::WM_SYSCOMMAND, pal::SC_CLOSE);
            return pal::TRUE;
        case 7199:
            ChangeSignOn();
            return pal::TRUE;
        case 7200:
            if (manager_) manager_->CloseAll();
            return pal::TRUE;
        case 7765:
        case 7763:
        case 7764:
            CaptureFromMenu(id);
            return pal::TRUE;
        case 7280: {
            zelmng_NormalTrace(0, 1, 2, "Print");
            if (auto* active = dynamic_cast<pwctl::QMDITrFrame*>(MDIGetActive()))
                tbc_PrintOut(active->GetScreenWnd(), 0);
            else if (auto* held = dynamic_cast<pwctl::QMDIChildWnd*>(MDIGetActive()))
                tbc_PrintOut(held->GetHeldWnd(), 0);
            return pal::TRUE;
        }
        case 7308:
            LockScreen();
            return pal::TRUE;
        case 57650:
            MDICascade();
            LogArrangement("cascade");
            return pal::TRUE;
        case 57651:
            MDITile(true);
            LogArrangement("tiled horizontal");
            return pal::TRUE;
        case 57652:
            MDITile(false);
            LogArrangement("tiled vertical");
            return pal::TRUE;
        case 57649:
            MDIIconArrange();
            LogArrangement("icons");
            return pal::TRUE;
        case 57664: {  // ID_APP_ABOUT
            CAboutDlg about;
            about.DoModal();
            return pal::TRUE;
        }
        default:
            // The frame-menu commands that the settings library serves.
            if (vds_OnCommand(m_hWnd, id)) return pal::TRUE;
            return pal::CMDIFrameWnd::OnCommand(wParam, lParam);
    }
}

void CMainFrame::OnContextMenu(pal::CWnd*, pal::CPoint p) {
    vds_ContextMenu(m_hWnd, p.x, p.y);
}

void CMainFrame::OnEscKey() {
    using EscFn = int (*)();
    if (void* module = pwctl_GetExternalModuleHandle("vdutility"))
        if (auto fn = reinterpret_cast<EscFn>(dlsym(module, "INVOKE_UTILITY_ESCKEY_CONTROL"));
            fn != nullptr && fn() != 0)
            return;
    if (!vdd_GetESCKeyEnable()) return;
    const pal::HWND screen = pwctl_TrManager()->GetActiveTrWnd();
    HTBI h = 0;
    if (!Quillbarrow_GetScreenFromChild(screen, &h, nullptr) || !tbi_GetIsAbleToCloseFlag(h)) return;
    if (pal::CWnd* frame = pal::CWnd::FromHandle(tbc_GetFrameHwnd(screen))) frame->SendMessage(pal::WM_CLOSE);
}

void CMainFrame::OnTray(pal::LPARAM mouse) {
    const auto ask = [this] {
        if (Box(EXLC("Do you want to close SORVENNA TRADE SYSTEM?"), pal::MB_OKCANCEL) == pal::IDOK)
            PostMessage(pal::WM_SYSCOMMAND, pal::SC_CLOSE);
    };
    if (mouse == 0x0203) {
        ask();
    } else if (mouse == 0x0205) {
        // The menu of the theme: background and gutter role 1, selection 10, its border 16.
        zelcontrol::IMenuEx* menu = zelCreateMenu();
        if (menu == nullptr) return;
        pal::CMenu* items = menu->GetMenu();
        items->CreatePopupMenu();
        menu->SetBackColor(zelGetColor2(1, 0));
        menu->SetGutterColor(zelGetColor2(1, 0));
        menu->SetSelectColor(zelGetColor2(10, 0));
        menu->SetSelectBorderColor(zelGetColor2(16, 0));
        menu->AppendItem("Sorvenna Trade System Close", pal::MF_STRING, 10);
        const QPoint at = QCursor::pos();
        const int chosen = static_cast<int>(
            pal::TrackPopupMenu(items->GetSafeHmenu(), pal::TPM_RETURNCMD, at.x(), at.y(), 0, m_hWnd));
        menu->Destroy();
        menu->GetUnknown()->Release();
        if (chosen == 10) ask();
    }
}

pal::LRESULT CMainFrame::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // The PC client tells one loss twice (the link, then its server's end): the second notice
    // comes while the question of the first is open (its box runs its own loop) or after it,
    // and neither tells the screens again nor closes the question's box.
    if (message != 0 && (message == msg_disconnect_ || message == msg_serverkill_) && connection_asked_)
        return 0;
    if (message != 0 && message == msg_disconnect_) {
        if (manager_) manager_->OnEvent(8, 0);
        CloseOwnDialogs();
        OnConnectionEvent(0);
        return 0;
    }
    if (message != 0 && message == msg_serverkill_) {
        if (manager_) manager_->OnEvent(8, 0);
        OnConnectionEvent(2);
        return 0;
    }
    if (message != 0 && message == msg_reconnect_) {
        OnConnectionEvent(1);
        return 0;
    }
    if (message == TraceSendMessage()) {
        OnTraceSend(wParam, static_cast<int>(lParam));
        return 0;
    }
    switch (message) {
        case kWmWexRp:
            return 0;
        case kWmWexPb:
            OnPublication(static_cast<int>(wParam), lParam);
            return 0;
        case WM_AFTER_CREATE:
            OnAfterCreate();
            return 0;
        case WM_OPEN_SCREEN:
            app_->LT_InvokeScreen(0, static_cast<int>(wParam), static_cast<int>(lParam), 0);
            LogOpenScreens(static_cast<int>(wParam), "a message");
            return 0;
        case WM_FRAME_KEY:
            if (wParam == 27) OnEscKey();
            return 1;
        case WM_FRAME_COMMAND:
            if (wParam == 10) {
                LockScreen();
            } else if (wParam == 13) {
                static const pal::UINT commands[] = {0, pal::SC_RESTORE, pal::SC_MINIMIZE, pal::SC_MAXIMIZE,
                                                     0, pal::SC_CLOSE};
                if (lParam >= 1 && lParam <= 5 && commands[lParam] != 0)
                    PostMessage(pal::WM_SYSCOMMAND, commands[lParam]);
            }
            return 0;
        case WM_ENV_DIRTY:
            if ((lParam & 0x80) != 0 && vdd_GetEnvDirtyFlag() &&
                Box(EXLC(Cp949(
                        "시스템을 재기동하여야 변경된 환경이 반영될 수 있습니다.\n 재기동하시겠습니까?")),
                    pal::MB_OKCANCEL) == pal::IDOK)
                ChangeSignOn();
            return 0;
        case WM_WAIT_EVENT:
            return OnWaitEvent(static_cast<int>(wParam), reinterpret_cast<WaitEventRecord*>(lParam));
        case WM_BRING_BACK:
            pal::TraceStep("QBMain frame shown");
            // The restore below takes the frame from its normal place to the maximised one; it
            // goes there while still hidden, so that it is shown and first painted in its place.
            if (!IsWindowVisible() && m_nWindowState == 1) {
                const pal::RECT place = MaximisedRect();
                MoveWindow(&place, pal::FALSE);
            }
            ShowWindow(pal::SW_SHOWNOACTIVATE);
            OnSysCommand(pal::SC_RESTORE, 0);
            // Right behind the first screen, so that a floating screen stays over the frame.
            if (const std::vector<pal::CWnd*> frames = TrFrames(0);
                !frames.empty() && frames.front()->IsWindow() && frames.front()->GetParent() == nullptr)
                SetWindowPos(frames.front(), 0, 0, 0, 0,
                             pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOACTIVATE);
            ShowOwnedPopups(pal::TRUE);
            return 0;
        case WM_PREFERENCE_CHANGED:
            if (manager_) manager_->OnPreferenceChanged(wParam, lParam);
            return 0;
        case WM_MANAGER_EVENT:
            if (manager_) manager_->OnEvent(wParam, lParam);
            return 0;
        case WM_TRAYICON:
            OnTray(lParam);
            return 0;
        case pal::WM_INITMENUPOPUP: {
            const auto popup = reinterpret_cast<pal::HMENU>(wParam);
            if (!menus_.Built()) {
                menus_.Build(vdd_GetITit()->GetList(), [this](int screen, ScreenInfo& info) {
                    zelcore::STUICONTENTINFO* content = nullptr;
                    if (!app_->FindUIContentInfo(screen, content) || content == nullptr) return false;
                    info = ScreenInfoOf(*content);
                    return true;
                });
                menus_.Attach(menu_);
            }
            menus_.FillPopup(popup);
            if (menu_xp_) owner_draw_.Convert(popup);
            return 0;
        }
        case pal::WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<pal::MEASUREITEMSTRUCT*>(lParam);
            // The frame's own menus; another menu (the tray's) draws itself through its object.
            if (mis != nullptr && mis->CtlType == pal::ODT_MENU &&
                owner_draw_.Draws(pal::menu_detail::MenuBeingMeasured())) {
                COwnerDrawMenus::Measure(mis);
                return pal::TRUE;
            }
            break;
        }
        case pal::WM_DRAWITEM: {
            const auto* dis = reinterpret_cast<const pal::DRAWITEMSTRUCT*>(lParam);
            if (dis != nullptr && dis->CtlType == pal::ODT_MENU &&
                owner_draw_.Draws(reinterpret_cast<pal::HMENU>(static_cast<std::uintptr_t>(dis->hwndItem)))) {
                owner_draw_.Draw(dis);
                return pal::TRUE;
            }
            break;
        }
        case pal::WM_MENUCHAR:
            return owner_draw_.MenuChar(static_cast<char>(pal::LOWORD(wParam)),
                                        reinterpret_cast<pal::HMENU>(static_cast<std::uintptr_t>(lParam)));
        case pal::WM_UNINITMENUPOPUP:
            menus_.EmptyPopup(reinterpret_cast<pal::HMENU>(wParam));
            return 0;
        case WM_QUERYENDSESSION:
            SessionEnd();
            return 1;
        case pal::WM_SYSCOLORCHANGE: {
            // Colours changed (the theme, a code's colour): the ticker background hears of it,
            // and so does every screen window; then the frame and everything in it is painted
            // again, the bodies that are their erase included.
            if (client_.IsWindow()) client_.SendMessage(pal::WM_SYSCOLORCHANGE, wParam, lParam);
            pwctl::ITrManager* manager = pwctl_TrManager();
            for (int i = 0; i < manager->GetCount(); ++i)
                pal::SendMessage(manager->GetAt(i).window, pal::WM_SYSCOLORCHANGE, wParam, lParam);
            OnNcPaint();
            RedrawWindow(nullptr, nullptr,
                         pal::RDW_INVALIDATE | pal::RDW_ERASE | pal::RDW_ALLCHILDREN | pal::RDW_FRAME);
            return 0;
        }
        case pal::WM_ENABLE:
            EnableAllTrFrames(wParam != 0 ? pal::TRUE : pal::FALSE);
            break;
        case pal::WM_DISPLAYCHANGE:
            // The screens changed: a frame maximised by its own rule takes the rectangle of the
            // screens as they are now. A minimised one takes it at its restore, which reckons it
            // anew.
            if (m_nWindowState == 2 && !IsIconic()) {
                const pal::RECT r = MaximisedRect();
                MoveWindow(&r);
                OnNcPaint();
            }
            break;
        case pal::WM_ACTIVATE:
            // A locked frame that the desktop brings back without a restore goes the restore's road.
            if (locked_ && !unlocking_ && !IsIconic() && pal::LOWORD(wParam) != pal::WA_INACTIVE)
                PostMessage(pal::WM_SYSCOMMAND, pal::SC_RESTORE);
            break;
        case pal::WM_NCLBUTTONDBLCLK:
            // The frame keeps its own maximised state: a double click on the caption toggles it.
            if (wParam == static_cast<pal::WPARAM>(pal::HTCAPTION)) {
                SendMessage(pal::WM_SYSCOMMAND, m_nWindowState == 2 ? pal::SC_RESTORE : pal::SC_MAXIMIZE);
                return 0;
            }
            break;
        default:
            break;
    }
    return pal::CMDIFrameWnd::WindowProc(message, wParam, lParam);
}

}  // namespace qbmain
