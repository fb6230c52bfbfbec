// The application object of the main program.

#include "pim_app.h"

#include <dlfcn.h>
#include <utility>

#include <QApplication>

#include <ctime>

#include "dialogs.h"
#include "internal.h"
#include "main_frame.h"
#include "pal/com.h"
#include "pal/debug.h"
#include "pal/msgbox.h"
#include "pal/profile.h"
#include "pwctl/pwctl.h"
#include "rolbase/rolbase.h"
#include "vdsetting/vdsetting.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelManage/zelmng.h"
#include "zeldata/accinfo.h"
#include "zelutil/syspath.h"
#include "zelutil/userfiles.h"
#include "zodori.h"

namespace qbmain {

namespace {

CPimApp* g_app = nullptr;

void Debug(const char* text) {
    pal::OutputDebugString(text);
}

bool Fail(const char* text) {
    Debug(text);
    return false;
}

int ProgramIni(const char* file, const char* section, const char* key) {
    return static_cast<int>(
        pal::Profile::GetInt(section, key, 0, (std::string(GetRawSystemPath(1)) + "/" + file).c_str()));
}

}  // namespace

CPimApp::CPimApp(std::string command_line) : command_line_(std::move(command_line)) {
    g_app = this;
    SetZelFacility(this);
    pwctl_SetIsRuntimeExeModuleFlag(1);
    pwctl_SetDesignModeFlag(0);
    // Every message box of the program: a dialog of the program's own, kept on top.
    pal::SetMessageBoxHook(
        [](pal::HWND owner, std::string_view text, std::string_view caption, pal::UINT type) {
            return CSystemMessageBox::Show(owner, text, caption, type | pal::MB_SYSTEMMODAL);
        });
}

CPimApp::~CPimApp() {
    frame_.reset();
    pal::SetMessageBoxHook(nullptr);
    if (GetZelFacility() == this) SetZelFacility(nullptr);
    if (g_app == this) g_app = nullptr;
}

CPimApp* CPimApp::Instance() {
    return g_app;
}

bool CPimApp::InitInstance() {
    Debug("Quillbarrow InitInstance 1");
    // The user files that cannot be read or written are told once the frame is up, not in boxes
    // over the start: the notices wait until then.
    held_user_file_teller_ = zelutil::SetUserFileTeller({});
    // The project of the command line, for the request library.
    project_ = ProjectFromCommandLine(command_line_);
    {
        pal::VARIANT v1, v2;
        pal::VariantInit(&v1);
        pal::VariantInit(&v2);
        v1.vt = pal::VT_BSTR;
        v1.bstrVal = pal::com::BstrFromCp949(project_);
        WexSetData(36, v1, v2);
        pal::VariantClear(&v1);
    }
    // One copy per user session: a lock held until the process ends.
    if (!lock_.Acquire()) return Fail("Quillbarrow ERROR : g_nInstanceCount > 1");
    pwctl_AppInitInstance();

    // The launch key is read and erased at once, and only then used to join the session.
    std::string key;
    if (!ServerKeyCheck(key)) {
        WexLog("ServerKeyCheck fail %s %d", __FILE_NAME__, __LINE__);
        return Fail("Quillbarrow ERROR : ServerKeyCheck fail");
    }
    pal::TraceStep("QBMain launch key taken");
    ConnectPCWex(key.c_str(), project_.c_str());
    pal::TraceStep("QBMain connected");
    std::fill(key.begin(), key.end(), '\0');
    key.clear();

    CWexConnectDlg connect;
    if (connect.DoModal() != pal::IDOK) return Fail(Cp949("VADRO ERROR : 통신 연결 실패"));
    pal::TraceStep("QBMain session joined");

    if (jxcfg::IPreference* pref = mcfg_GetIPreference()) {
        pref->Init();
        pref->SetActive(1);
        pref->GetPreferenceData();
        preferences_read_ = true;
    }
    if (zelmng::IUserTrace* trace = zelmng_GetIUserTrace())
        StartUsageTrace(*trace, ReadTraceStartFacts(),
                        ProgramIni("openbeta.ini", "USERTRACE", "CONSOLE_DIALOG") != 0, GetRawSystemPath(5));
    // A crash of the previous run is told once the log runs.
    ReportEarlierCrash(CrashReportFolder());
    if (!SignonCommand()) {
        WexLog("SignonCommand fail %s %d", __FILE_NAME__, __LINE__);
        return Fail("Quillbarrow ERROR : SignonCommand fail");
    }
    pal::TraceStep("QBMain signed on");
    // The screens this user may open.
    LoadUIContentInfo(nullptr, nullptr, 0, nullptr, 0, 0);
    // No browser emulation level is written: the pages are shown by the page engine of the
    // browser control, which has no such level to choose.
    pwctl_InitSystemObject();
    vdd_SetMainFontSize(14);

    frame_ = std::make_unique<CMainFrame>(this);
    pal::TraceStep("QBMain frame loading");
    if (!frame_->LoadFrame())
        return Fail("Quillbarrow ERROR : Filed in pMainFrame->LoadFrame(IDR_MAINFRAME)");
    pal::TraceStep("QBMain frame loaded");
    vds_Init();
    PlayProfileSound(AppProfilePath(), "InitSoundFile", false);
    frame_->InitialPlacement();
    // Staff: the screen-saver time of the settings (minutes, low 16 bits). This desktop has no
    // screen saver to set and restore; the frame's idle lock stands in for it.
    if (frame_->m_bStaff) {
        screen_saver_minutes_ = vdd_GetScreenSaverTime() & 0xFFFF;
        frame_->StartIdleLock(screen_saver_minutes_);
    }
    // The memo store is not loaded here: the memo manager loads it at its first use, whichever
    // of its operations comes first.
    Debug("Quillbarrow InitInstance 2");
    SetDefaultMainAccountAtStart();
    // The start page (its screen may hold a web page, which starts the page engine) opens once
    // the frame has been painted on the screen, never before.
    const int start_page = ProgramIni("openbeta.ini", "SCREEN", "NOSTARTPAGE") != 0 ? 0 : 1000;
    frame_->RunWhenShown([this, start_page] {
        if (held_user_file_teller_) zelutil::SetUserFileTeller(std::exchange(held_user_file_teller_, {}));
        if (frame_->ScreenManager() == nullptr) return;
        pal::TraceStep("QBMain start page opening");
        frame_->ScreenManager()->OpenScreen(0, start_page, 0, 1);
        pal::TraceStep("QBMain start page open");
        frame_->LogOpenScreens(start_page, "the start");
    });
    pal::TraceStep("QBMain started");
    return true;
}

void CPimApp::StartLauncherOnSignOff() {
    // Read and cleared, so that it never reaches the next session.
    if (!TakeRunStarter()) return;
    const std::string path = ReadInstallPath();
    if (path.empty()) {
        pal::MessageBox(0, "Quillbarrow Launcher(QBStarter.exe) path incorrect", zelGetProductName(),
                        pal::MB_OK);
        return;
    }
    // Started at the end of ExitInstance, with the restart: the launcher waits only a few seconds
    // for this program to end before it asks the user whether to end it, and the teardown after
    // the sign-off takes longer than that on a loaded machine.
    launch_after_signoff_ = true;
}

int CPimApp::ExitInstance() {
    Debug("Quillbarrow ExitInstance 1");
    WriteRestartFlag(0);
    PlayProfileSound(AppProfilePath(), "ExitSoundFile", true);
    char setup[21] = {};
    pal::Profile::GetString("VADRO WIN95", "ClientSetup", "NO", setup, sizeof setup,
                            (std::string(GetRawSystemPath(5)) + "/pim.ini").c_str());
    if (std::string(setup) == "YES") restart_mode_ = 1;
    if (zelmng::IUserTrace* trace = zelmng_GetIUserTrace()) trace->Stop();
    if (frame_) frame_->StartIdleLock(0);
    // Only settings that were read at the start are written back: a start that ended before
    // then holds the built-in defaults, which would replace the user's saved settings.
    if (jxcfg::IPreference* pref = mcfg_GetIPreference(); pref != nullptr && preferences_read_)
        pref->SetPreferenceData();
    frame_.reset();
    pwctl_AppExitInstance();
    lock_.Release();
    zelmng_nlog(0, "Quillbarrow Close OK !!");
    zelmng_logsave();
    zelmng_logerase(30);
    // The launcher comes last, once the program has let go of all it holds.
    const std::string path = ReadInstallPath();
    if (!path.empty() && launch_after_signoff_) launcher_.Start(path, {});
    if (!path.empty() && restart_mode_ == 1) {
        std::vector<std::string> args;
        if (command_line_ == "CUST") args.push_back("CUST");
        if (launcher_.Start(path, args) != 0) WriteRestartFlag(1);
    }
    Debug("Quillbarrow ExitInstance 2");
    return 0;
}

// ---- IZelUnknown / IZelFacility ---------------------------------------------------------------

pal::HRESULT CPimApp::QueryInterface(int id, void** out) {
    if (out == nullptr) return pal::E_FAIL;
    if (id == zelcore::IID_IZelUnknown) {
        *out = static_cast<zelcore::IZelUnknown*>(this);
        return 0;
    }
    if (id == zelcore::IID_IZelFacility) {
        *out = static_cast<zelcore::IZelFacility*>(this);
        return 0;
    }
    return pal::E_FAIL;
}

zelcore::IZelScreen* CPimApp::InvokeScreen(HCRECTX) {
    pal::MessageBox(0, Cp949("[개발중 메시지]\n\n요기는 왜 들어왔을까나... CPimApp::InvokeScreen"),
                    zelGetProductName(), pal::MB_OK);
    return nullptr;
}

namespace {

// Runs a dialog of the common-dialog module that takes one text. A module that does not hold the
// dialog leaves the user told so over the frame, the log keeping the same words: a menu item
// chosen is never met with nothing.
void RunCommonDialog(pal::HWND owner, const char* function, const std::string& argument, const char* what) {
    using Fn = void (*)(const char*);
    if (void* module = pwctl_GetExternalModuleHandle("vdcommondlg.dll"))
        if (auto fn = reinterpret_cast<Fn>(dlsym(module, function))) {
            fn(argument.c_str());
            return;
        }
    const std::string text = std::string(what) + " is not available in this installation.";
    ZLOG_WARN(kLog, "%s", text.c_str());
    pal::MessageBox(owner, text.c_str(), zelGetProductName(), pal::MB_OK | pal::MB_ICONINFORMATION);
}

}  // namespace

bool CPimApp::InvokeLinkInfoEditDlg(int screen) {
    RunCommonDialog(frame_ ? frame_->GetSafeHwnd() : 0, "EX_LINKINFOEDIT", std::to_string(screen),
                    "The linked-screen editor");
    return true;
}

bool CPimApp::InvokePortfolioGroupDlg(const char* code) {
    RunCommonDialog(frame_ ? frame_->GetSafeHwnd() : 0, "EX_PORTFOLIOGROUP", code != nullptr ? code : "",
                    "Adding to a watch list");
    return true;
}

bool CPimApp::CaptureScreen(pal::HWND wnd) {
    return !GetIScreenCaptureMgr()->CaptureWindow(wnd).empty();
}

void CPimApp::ClearGlobalCode() {
    vdd_GetIGlobal()->ClearGlobalCode();
}
void CPimApp::SetGlobalCode(int index, const char* text) {
    vdd_GetIGlobal()->SetGlobalCode(index, text);
}
int CPimApp::GetGlobalCode(int index, std::string& text) {
    return vdd_GetIGlobal()->GetGlobalCode(index, text);
}
int CPimApp::GetGSACount(const char* key) {
    return vdd_GetIGlobal()->GetGSACount(key);
}
std::string CPimApp::GetGSAAt(const char* key, int index) {
    return vdd_GetIGlobal()->GetGSAAt(key, index);
}
void CPimApp::AddGSA(const char* key, const char* text) {
    vdd_GetIGlobal()->AddGSA(key, text);
}
void CPimApp::RemoveGSA(const char* key, int index) {
    vdd_GetIGlobal()->RemoveGSA(key, index);
}
void CPimApp::RemoveAllGSA(const char* key) {
    vdd_GetIGlobal()->RemoveAllGSA(key);
}

int CPimApp::PlayVdSound(unsigned kind, const char* comment, int link_screen, const char* code) {
    ISound* sound = vdd_GetISound();
    if (sound == nullptr) return 0;
    return sound->Play(static_cast<int>(kind), comment != nullptr ? std::atoi(comment) : 0, link_screen,
                       code != nullptr ? std::atoi(code) : 0);
}

pal::HWND CPimApp::LT_InvokeScreen(pal::HWND sender, int screen, int apply_global_code, int instance) {
    if (frame_ && frame_->ScreenManager() != nullptr)
        frame_->ScreenManager()->OpenScreen(sender, screen, apply_global_code, instance);
    return 0;
}

void CPimApp::BeginWaitState() {
    if (frame_) frame_->BeginWaitState(32);
}

void CPimApp::EndWaitState() {
    if (frame_) frame_->EndWaitState();
}

bool CPimApp::IsAnyScreenWaiting() {
    pwctl::ITrManager* manager = pwctl_TrManager();
    for (int i = 0; i < manager->GetCount(); ++i)
        if (tbc_GetWaitCursorState(manager->GetAt(i).window)) return true;
    return false;
}

void CPimApp::NotifyScreenKeyLink(pal::HWND wnd) {
    std::string key;
    vdd_GetIGlobal()->GetGlobalCode(3, key);
    if (wnd != 0 && key.empty()) {
        HTBI h = 0;
        if (Quillbarrow_GetScreenFromChild(wnd, &h, nullptr)) {
            key = tbi_GetScreenKey(h);
            vdd_GetIGlobal()->SetGlobalCode(3, key.c_str());
        }
    }
    if (key.empty()) return;
    std::string scope;
    vdd_GetIGlobal()->GetGlobalCode(25, scope);
    if (scope.empty()) scope = "0";
    if (frame_ && frame_->ScreenManager() != nullptr)
        frame_->ScreenManager()->KeyLink(key.c_str(), scope.c_str());
}

bool CPimApp::IsESCKeyEnable() {
    return vdd_GetESCKeyEnable() == 1;
}

void CPimApp::SetESCKeyEnable(bool enable) {
    vdd_SetESCKeyEnable(enable ? 1 : 0);
}

bool CPimApp::RunTrCommand(int command, const char*, int, int) {
    if (command == 99999 && frame_) frame_->PostMessage(pal::WM_SYSCOMMAND, pal::SC_CLOSE);
    return (command < 990001 || command > 999998) && frame_ != nullptr;
}

bool CPimApp::PrintOut(pal::HWND wnd) {
    tbc_PrintOut(wnd, 0);
    return true;
}

}  // namespace qbmain
