/*
 * Runs the launcher's login dialog from the command line to the running main program. OnConnect
 * starts a step machine held in m_nStep: DoNextStep resolves the servers, checks for updates,
 * signs on and starts the program, and returns whenever it has to wait. Window messages, timer
 * ticks and the updater's reports then set the next step and post WM_DO_NEXT_STEP. COM
 * registration runs on a worker thread that a timer polls, so the window keeps responding.
 * Separately from the step, m_nFormState decides which controls are shown and what Paint draws.
 * DoExec hands the session key over through the registry before it starts the program.
 */
#include "login_window.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "cmd_line_parser.h"
#include "pal/controls.h"
#include "pal/controls/menu.h"
#include "pal/debug.h"
#include "pal/keys.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "pal/process.h"
#include "pal/profile.h"
#include "pal/registry.h"
#include "pal/resources.h"
#include "pal/session.h"
#include "pal/text.h"
#include "reg_files.h"
#include "starter_services.h"
#include "update/dn_client.h"
#include "update/proxy_settings.h"

namespace qbstarter {

namespace {

// These ids are the keys of timers_. The constructor makes one timer for each, and OnTimerTick
// branches on the same values, so a new timer has to be added in all three places.
constexpr int kTimerLookup = 4;
constexpr int kTimerUpdate = 8;
constexpr int kTimerRegister = 6;
constexpr int kTimerJoin = 10;
constexpr int kTimerStopUpdate = 11;

constexpr int kIdEdit = 158;
constexpr int kPasswordEdit = 157;
constexpr int kConnect = 203;
constexpr int kOpenAccount = 662;
constexpr int kClose = 374;
constexpr int kProgress = 376;

const char kCaption[] = "Quillbarrow";

std::string Resource(unsigned id, const char* fallback) {
    return pal::Resources::LoadString(kResourceModule, id).value_or(fallback);
}

std::uint32_t Now() {
    return pal::TimerTickCount();
}

// A password handed to the next launcher through a file only the user can read.
std::string WritePasswordFile(const std::string& password) {
    std::random_device random;
    std::ostringstream name;
    name << pal::RuntimeDir() << "/starter-" << std::hex << random() << random() << ".pwd";
    const std::string path = name.str();
    // O_EXCL makes the open fail if the path already exists, a symbolic link included, so the
    // password is not written into a file someone else prepared. Mode 0600 gives group and others
    // no rights, which is what TakePasswordFile demands when it tests the bits 077.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    // A short write counts as a failure. The partial file is then removed and an empty path
    // returned, since a cut password would only lead to a refused sign-on in the next launcher.
    const bool ok = ::write(fd, password.data(), password.size()) == static_cast<ssize_t>(password.size());
    ::close(fd);
    if (!ok) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

// Reads and deletes a password file; only a plain file of ours directly in the runtime folder,
// readable by nobody else, counts.
std::string TakePasswordFile(const std::string& path) {
    const std::string folder = pal::RuntimeDir();
    // The part before the last slash must equal the runtime folder exactly. With the folder
    // /run/user/1000, the path /run/user/1000/a.pwd passes, while /run/user/1000/sub/a.pwd gives
    // /run/user/1000/sub and is refused, as is a path without a slash.
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || path.substr(0, slash) != folder) return {};
    struct stat st {};
    // lstat looks at the entry itself and does not follow a link, so a symbolic link fails the
    // regular-file test even when it points to a suitable file.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    // The content is taken byte for byte, with no trimming, because WritePasswordFile adds no line
    // end. The file is deleted right after the read, so it serves for one start.
    std::ifstream in(path, std::ios::binary);
    std::string password((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(path.c_str());
    return password;
}

}  // namespace

// The one project entry that the launcher works with, created at the first call and returned by
// reference. TranslateShellParameters changes its folder through that reference, and registration
// and program start read it afterwards.
ProjectEntry& TradeProject() {
    static ProjectEntry entry{"trade", "QBMain", ""};
    return entry;
}

CQBStarter::CQBStarter(LaunchContext context) : context_(std::move(context)) {
    m_nIDHelp = 102;
    m_template.style = pal::WS_POPUP | pal::WS_CLIPCHILDREN | pal::WS_SYSMENU;
    m_template.ex_style = 0;
    m_template.caption = "Quillbarrow Launcher";
    m_template.rect = pal::RECT{0, 0, 915, 417};
    settings_.launcher_folder = context_.launcher_folder;
    // Every timer exists from here on but is idle until StartTimer. The callbacks capture this, so
    // the timers must not outlive the dialog; the destructor clears them for that reason.
    for (int id : {kTimerLookup, kTimerUpdate, kTimerRegister, kTimerJoin, kTimerStopUpdate})
        timers_[id] = std::make_unique<pal::Timer>([this, id] { OnTimerTick(id); });
}

// The order matters. StopFetchUpdate stops a timer through timers_, so it has to run before the
// map is cleared. The registration thread writes reg_exit_ and reg_done_ of this object, so it is
// joined before the members go; destroying a std::thread that is still joinable would also
// terminate the process.
CQBStarter::~CQBStarter() {
    StopFetchUpdate();
    timers_.clear();
    if (reg_thread_.joinable()) reg_thread_.join();
    if (icon_ != nullptr) pal::DestroyIcon(icon_);
}

void CQBStarter::EndWith(int result) {
    end_result_ = result;
    EndDialog(result);
}

// The id must be one of the five for which the constructor made a timer, since the entry is used
// without a check.
void CQBStarter::StartTimer(int id, unsigned interval_ms) {
    timers_[id]->Start(interval_ms);
}

void CQBStarter::KillTimer(int id) {
    timers_[id]->Stop();
}

void CQBStarter::Message(const std::string& text, pal::UINT type) {
    pal::MessageBox(m_hWnd, text.c_str(), kCaption, type);
}

// Writes the value by which the main program takes up the session. DoExec stores the real key
// here, and the failing and cancelling paths store "-1" in its place. The result says whether the
// registry accepted the write, which DoExec has to know before it starts the program.
bool CQBStarter::SetLaunchKey(const std::string& value) {
    return WriteRegistryString((std::string(kRegRoot) + "\\System").c_str(), "ncConnKey", value) != 0;
}

// --- creation ---

int CQBStarter::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CDialog::OnCreate(cs) == -1) return -1;
    // The registration check uses the project folder as it stands before the switches are read; a
    // PATH or PATHNCF switch takes effect in the next call.
    CheckWexClientRegistration(TradeProject().folder);
    TranslateShellParameters();
    if (TradeProject().program.empty()) {
        Message(Resource(111, "There is no project to run. So exit."));
        WriteStarterLog(1, "CQBStarter::OnCreate", "No project to run");
        return -1;
    }
    return 0;
}

void CQBStarter::TranslateShellParameters() {
    const CCmdLineParser parser(context_.command_line.c_str());
    const auto first = context_.command_line.find_first_not_of(" \t");
    // A command line that is empty or holds only blanks has no switches to apply, so just the
    // project folder is logged and created.
    if (first == std::string::npos) {
        WriteStarterLog(0, "CQBStarter::TranslateShellParameters",
                        "Parameters Project Path : " + TradeProject().folder);
        pal::MakeDirs(TradeProject().folder);
        return;
    }
    // PWD is read before PWDFILE, so the file wins when both are given. A file that
    // TakePasswordFile refuses leaves an empty password, and OnConnect then reports that.
    if (const char* v = parser.GetValue("ID")) m_startupUser["AutoStart_ID"] = v;
    if (const char* v = parser.GetValue("PWD")) m_startupUser["AutoStart_PWD"] = v;
    // The password of a restart comes in a file, never on the command line.
    if (const char* v = parser.GetValue("PWDFILE")) m_startupUser["AutoStart_PWD"] = TakePasswordFile(v);
    if (parser.GetValue("TEST") && context_.test_mode) *context_.test_mode = 1;
    if (parser.GetValue("AUTOSTART")) m_bAutoSignOn = true;
    if (parser.GetValue("SKIPDOWNLOAD")) m_bSkipDownload = true;
    if (const char* v = parser.GetValue("PATH")) {
        TradeProject().folder = v;
        WriteRegistryString(kRegRoot, "Path", v);
    }
    if (const char* v = parser.GetValue("PATHNCF")) {
        std::string current;
        ReadPathValue(kRegRoot, &current);
        const std::string folder = v;
        // The comparison ignores case, so a folder that is already registered under another
        // spelling is not registered again. The folder is still taken over and written to the
        // registry below in both cases.
        if (!pal::EqualsNoCase(current, folder)) {
            // The thread is detached and the wait below is limited, so the thread may outlive this
            // call. The flag is therefore shared by pointer and the folder captured by value;
            // references to locals would dangle.
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::thread([folder, done] {
                RegisterNewFolder(folder);
                done->store(true);
            }).detach();
            // Polls 2000 times at 10 ms, so the start is held up for roughly 20 seconds at most.
            // After that the launcher goes on while the registration finishes on its own.
            for (int i = 0; i < 2000 && !done->load(); ++i)
                ::usleep(10000);
        }
        TradeProject().folder = folder;
        WriteRegistryString(kRegRoot, "Path", folder);
    }
    if (parser.GetValue("HIDE")) {
        // A hidden launcher has nobody to press LOGIN, so hiding implies the automatic sign-on.
        m_bHidden = true;
        m_bAutoSignOn = true;
    }
    if (parser.GetValue("STARTER")) m_bDeveloperRun = true;
    // A switch the launcher does not know does nothing; the log names it.
    static const char* const kKnownSwitches[] = {"ID",           "PWD",  "PWDFILE", "TEST", "AUTOSTART",
                                                 "SKIPDOWNLOAD", "PATH", "PATHNCF", "HIDE", "STARTER"};
    for (const auto& [name, value] : parser.Switches())
        if (std::none_of(std::begin(kKnownSwitches), std::end(kKnownSwitches),
                         [&](const char* known) { return name == known; }))
            WriteStarterLog(0, "CQBStarter::TranslateShellParameters", "Unknown switch : /" + name);
    WriteStarterLog(0, "CQBStarter::TranslateShellParameters",
                    "Parameters Project Path : " + TradeProject().folder);
    pal::MakeDirs(TradeProject().folder);
}

BOOL CQBStarter::OnInitDialog() {
    pal::CDialog::OnInitDialog();
    // The desktop gives this window no system menu: the window keeps its own, with the system
    // menu's close command, to which the launcher's item is appended (it opens the about box).
    window_menu_ = pal::CreatePopupMenu();
    pal::AppendMenu(window_menu_, pal::MF_STRING, pal::SC_CLOSE, "Close");
    if (const std::string item = Resource(101, ""); !item.empty()) {
        pal::AppendMenu(window_menu_, pal::MF_SEPARATOR, 0, static_cast<const char*>(nullptr));
        pal::AppendMenu(window_menu_, pal::MF_STRING, 0x10, item.c_str());
    }
    if (m_bHidden) ShowWindow(pal::SW_HIDE);
    CenterWindow();
    icon_ = pal::LoadIcon(pal::Resources::ModuleHandle(kResourceModule), kLauncherIcon);
    SetIcon(icon_, TRUE);
    SetIcon(icon_, FALSE);
    SetWindowText("Quillbarrow Launcher");
    settings_.LoadSettings();
    settings_.BuildOptionsBar();
    // The installation's configuration may replace the default limit for the main program to join.
    // The value is in milliseconds: "30000" lets kTimerJoin wait 30 seconds before it gives up.
    const std::string ports = pal::Profile::Get("TEST", "JOIN_LIMIT_MS", "", settings_.ConfigPath());
    if (!ports.empty()) join_limit_ms_ = static_cast<unsigned>(std::strtoul(ports.c_str(), nullptr, 10));
    LayoutPanel();
    if (settings_.show_announcement) {
        // Made without a size: it takes its place only once its page has loaded.
        m_html.Create(nullptr, "", pal::WS_CHILD, pal::RECT{0, 0, 0, 0}, this, 8830);
        const std::string address = settings_.MakePageAddress(0);
        WriteStarterLog(0, "CQBStarter::CreateAnnouncePage", address);
        m_html.Navigate(address);
    }
    // The sign-on host gets an empty rectangle because it has nothing to show. It must be a child
    // of this dialog, since it sends WM_EXSIGNON_RESULT to its parent.
    m_signOn.Create(nullptr, "",
                    pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN,
                    pal::RECT{0, 0, 0, 0}, this, 8831);
    LoadImages();
    m_progress.ShowWindow(pal::SW_HIDE);
    // This needs both earlier steps: LayoutPanel has created the buttons whose positions are
    // measured, and LoadImages has loaded the panel picture that is cut up for them.
    SetButtonBackgrounds();
    GetUserInfo();
    SetFormState(0);
    WriteStarterLog(1, "CQBStarter::OnInitDialog", "duDaduvuvDlg OnInitDialog end");
    // Posted, so that the connect runs once the dialog's own loop has shown the window.
    if (m_bAutoSignOn) PostMessage(pal::WM_COMMAND, kConnect, 0);
    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);
    // FALSE tells the dialog code, by the WM_INITDIALOG convention, that the focus has been set
    // here. GetUserInfo chose the field, and TRUE would let the default choice replace it.
    return FALSE;
}

void CQBStarter::LayoutPanel() {
    // The panel_ rectangles are shared by painting, hit testing and the mouse handlers, so a
    // change here moves all three together. Entry 0 is the picture and announcement area, 2 the
    // status area, 3 the save-ID box and 4 to 6 the text links. With the options bar shown, entry
    // 0 starts 45 pixels lower, so that the page does not cover the bar.
    const int top = settings_.OptionsBarShown() ? 45 : 0;
    panel_[0] = {0, top, 600, 417};
    panel_[1] = {648, 121, 867, 417};
    panel_[2] = {648, 121, 868, 377};
    panel_[3] = {804, 121, 867, 149};
    panel_[4] = {737, 242, 867, 258};
    panel_[5] = {648, 358, 708, 383};
    panel_[6] = {727, 358, 867, 383};
    panel_[7] = {648, 298, 867, 323};
    // The font is kept in a member because the dialog and both edits are handed its bare pointer
    // and go on using it after this method returns.
    edit_font_ = MakeFont("Kib", 12, false);
    SetFont(edit_font_.get());
    const pal::DWORD edit_style = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::ES_AUTOHSCROLL;
    m_edId.Create(edit_style, pal::RECT{648, 121, 648 + 154, 121 + 28}, this, kIdEdit);
    m_edPwd.Create(edit_style | pal::ES_PASSWORD, pal::RECT{648, 153, 648 + 219, 153 + 28}, this,
                   kPasswordEdit);
    for (ncEdit2* edit : {&m_edId, &m_edPwd}) {
        edit->SetFont(edit_font_.get());
        ApplyLoginColors(*edit);
    }
    m_edId.SetTextMargins(pal::RECT{5, 2, 2, 2});
    m_edPwd.SetTextMargins(pal::RECT{5, 3, 2, 2});
    m_edId.SetHint("User ID");
    m_edPwd.SetHint("Password");
    m_btnConnect.Create("LOGIN", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP,
                        pal::RECT{648, 201, 648 + 219, 201 + 25}, this, kConnect);
    m_btnOpen.Create("Open Account", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP,
                     pal::RECT{648, 323, 648 + 219, 323 + 25}, this, kOpenAccount);
    m_btnClose.Create("", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{880, 5, 910, 35}, this, kClose);
    m_btnConnect.SetColors(ArgbColor(0xFFFFFFFF), ArgbColor(0xFF1497F5));
    m_btnOpen.SetColors(ArgbColor(0xFFFFFFFF), ArgbColor(0xFFB41560));
    m_btnConnect.SetImages(653, 654, 655);
    m_btnOpen.SetImages(656, 657, 658);
    m_btnClose.SetImages(648, 649, 650);
    m_progress.Create(pal::WS_CHILD, pal::RECT{648, 213, 648 + 220, 213 + 25}, this, kProgress);
}

void CQBStarter::LoadImages() {
    CGdiPlusBitmap picture;
    // A picture file in the launcher's Image folder takes precedence over the built-in one, so an
    // installation can change the picture without a new program.
    if (picture.Load(context_.launcher_folder + "/Image/login_image1.png")) {
        picture_ = picture.Image();
    } else {
        picture_ = pal::Resources::LoadPng(kResourceModule, 663);
    }
    panel_image_ = pal::Resources::LoadPng(kResourceModule, 620);
    check_on_ = pal::Resources::LoadPng(kResourceModule, 669);
    check_off_ = pal::Resources::LoadPng(kResourceModule, 670);
}

void CQBStarter::SetButtonBackgrounds() {
    QImage panel(315, 417, QImage::Format_ARGB32_Premultiplied);
    if (!panel_image_.isNull()) {
        panel = panel_image_.scaled(315, 417).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        panel.fill(QColor(0x0C, 0x0D, 0x10));
    }
    for (ncButton* button : {&m_btnConnect, &m_btnOpen, &m_btnClose}) {
        pal::RECT rc{};
        button->GetWindowRect(&rc);
        ScreenToClient(&rc);
        // The panel begins at x = 600 of the window, so that offset is taken off to get panel
        // coordinates. LOGIN at 648, 201 with a size of 219 by 25 receives the piece that starts
        // at 48, 201. The button thus blends into the picture behind it.
        button->SetBackgroundImage(panel.copy(rc.left - 600, rc.top, rc.right - rc.left, rc.bottom - rc.top));
    }
}

void CQBStarter::GetUserInfo() {
    pal::DWORD save = 1;
    GetRegDword("OPTIONS", "SAVE_LOGIN_ID", 1, &save);
    // Any nonzero value becomes 1 and is written back, so the registry holds a plain 0 or 1 from
    // now on, also on a first run where the default of 1 applies.
    m_bSaveLoginId = save ? 1 : 0;
    SetRegDword("OPTIONS", "SAVE_LOGIN_ID", static_cast<pal::DWORD>(m_bSaveLoginId));
    // An automatic start takes ID and password from the command line and ignores the saved ID. No
    // focus is set here, because OnInitDialog posts the connect itself.
    if (m_bAutoSignOn) {
        const std::string id = m_startupUser["AutoStart_ID"];
        WriteStarterLog(0, "CQBStarter::GetUserInfo", "Auto Start : " + id);
        m_edId.SetWindowText(id);
        m_edPwd.SetWindowText(m_startupUser["AutoStart_PWD"]);
        return;
    }
    if (m_bSaveLoginId) {
        std::string id;
        GetSavedLoginId(&id);
        m_edId.SetWindowText(id);
        // With a saved ID the password is the next thing to type, so it gets the focus; without
        // one the user begins at the ID.
        if (!id.empty()) {
            m_edPwd.SetFocus();
        } else {
            m_edId.SetFocus();
        }
    } else {
        m_edId.SetFocus();
    }
}

// --- form states ---

void CQBStarter::SetFormState(int state) {
    // Setting the same state again does nothing, which lets the timer code call this on each tick
    // without flicker. After a successful sign-on the form is locked: just state 6 is accepted, so
    // late calls that would bring the input fields back have no effect.
    if (state == m_nFormState) return;
    if (m_bSignedOn && state != 6) return;
    m_nFormState = state;
    // State 0 is the idle form that takes input. State 5 still shows the fields but disables them,
    // for a launcher that is about to close. The other states hide them, and 2 and 3 show the
    // progress bar in their place.
    const bool input_shown = state == 0 || state == 5;
    const bool input_enabled = state == 0;
    for (pal::CWnd* control :
         std::initializer_list<pal::CWnd*>{&m_edId, &m_edPwd, &m_btnConnect, &m_btnOpen}) {
        control->EnableWindow(input_enabled);
        control->ShowWindow(input_shown ? pal::SW_SHOW : pal::SW_HIDE);
    }
    m_btnClose.ShowWindow(pal::SW_SHOW);
    m_progress.ShowWindow(state == 2 || state == 3 ? pal::SW_SHOW : pal::SW_HIDE);
    Invalidate(FALSE);
}

void CQBStarter::RepaintStatus() {
    InvalidateRect(&panel_[2], FALSE);
}

// --- connect and the step machine ---

std::string CQBStarter::GetLoginId() {
    // The internal and trial sign-ons use a fixed marker of 45 "@" characters instead of an ID.
    // They return before the registry write, so the marker does not replace the user's saved ID.
    if (m_bInternal || m_bTrial) return std::string(45, '@');
    const std::string id = m_edId.GetWindowText();
    // Reading the ID also saves it while the save option is on. OnConnect, DoSignOn and
    // RestartCommand all come through here, so the registry follows the field without a separate
    // save step.
    if (m_bSaveLoginId) SetRegString("OPTIONS", "LOGIN_ID", id);
    return id;
}

std::string CQBStarter::GetPassword() {
    // The special sign-on passwords are settings of the installation, not of the program.
    if (m_bTrial) return pal::Profile::Get("SPECIAL", "TRIAL_PASSWORD", "", settings_.ConfigPath());
    if (m_bInternal) return pal::Profile::Get("SPECIAL", "INTERNAL_PASSWORD", "", settings_.ConfigPath());
    return m_edPwd.GetWindowText();
}

void CQBStarter::OnConnect() {
    // After the last download port failed, the form is idle while the registration still runs,
    // and its end leads on to the sign-on. A second connect meanwhile would start a second chain
    // beside it (an update pass that the registration's end then cuts short), so it is ignored.
    if (timers_[kTimerRegister]->IsActive()) {
        WriteStarterLog(1, "CQBStarter::OnConnect", "The COM registration runs: connect ignored");
        return;
    }
    if (GetLoginId().empty()) {
        Message("Login ID is empty");
        return;
    }
    if (GetPassword().empty()) {
        Message("Login Password is empty");
        return;
    }
    if (!context_.socket_ok) {
        Message(Resource(224, "cannot connect socket because of socket initialization failure."));
        return;
    }
    // A connect while the cursor is still in the ID field moves on to the password and selects it,
    // rather than connecting. An automatic start skips this, because nobody would press the button
    // a second time.
    if (!m_bAutoSignOn && pal::CWnd::GetFocus() == &m_edId) {
        m_edPwd.SetFocus();
        m_edPwd.SetSel(0, -1);
        return;
    }
    WriteStarterLog(0, "CQBStarter::OnConnect", "Start Connecting");
    pal::TraceStep("QBStarter LOGIN");
    // The connection settings are read again at each connect, so changes made since the last
    // attempt count. The download port is reset as well: an earlier attempt may have moved
    // m_nDownloadPort along the fallback chain.
    settings_.LoadConnection(context_.test_mode && *context_.test_mode);
    m_nDownloadPort = settings_.download_port;
    // At step 4 the update and registration are already done and the sign-on is due, so that step
    // is kept. Any other state starts over: after a refused sign-on the step is 6, and the next
    // connect begins again at 1 with the server lookup.
    if (m_nStep != 4) {
        m_nStep = 1;
        SetFormState(1);
        m_strStatus = m_bAutoSignOn ? "Launching Quill Barrow." : "Initializing connection information.";
    }
    DoNextStep();
}

void CQBStarter::DoNextStep() {
    // Steps: 0 idle, 1 server lookup, 2 waiting, 3 update check, 4 sign-on, 5 start of the main
    // program, 6 waiting for the sign-on or the program, or closing, and 7 clean-up after a failed
    // sign-on. A "continue" runs the next step at once; a return leaves it to a message or a timer
    // to go on.
    while (true) {
        if (m_nStep == 6) return;
        switch (m_nStep) {
            case 0:
                WriteStarterLog(0, "CQBStarter::DoNextStep", "Init");
                SetFormState(0);
                return;
            case 1: {
                // GetServerIP answers 0 for a setting that prevents the lookup, 1 when no lookup
                // is needed and 2 when one is running. In test mode the result 1 goes directly to
                // the sign-on and leaves out the update check.
                const int result = GetServerIP();
                if (result == 0) {
                    m_nStep = 0;
                } else if (result == 1) {
                    m_nStep = context_.test_mode && *context_.test_mode ? 4 : 3;
                } else {
                    m_nStep = 2;
                }
                continue;
            }
            case 2:
                return;
            case 3:
                // FileDownLoad sets the step itself: 2 while an updater or a registration runs, or
                // 3 when another port is to be tried. In the second case the loop comes back here
                // with the new port. If 443 fails, for example, m_nDownloadPort becomes 80 and the
                // check is repeated at once.
                if (!FileDownLoad(m_nDownloadPort)) m_nStep = 0;
                if (m_nStep == 2) return;
                continue;
            case 4:
                // DoSignOn leaves step 6 or 7, so the loop either returns at its top or runs the
                // clean-up below. The message that DoSignOn also posts then finds nothing left to
                // do.
                DoSignOn();
                continue;
            case 5:
                // True means that the program is being waited for and the step is 6, which ends
                // the loop. After false the dialog has already been told to end.
                if (DoExec()) continue;
                return;
            case 7:
                m_bAwaitSignOn = false;
                // Releasing the component here means that the next sign-on creates a fresh one and
                // does not reuse the one whose request failed.
                m_signOn.Release();
                m_nStep = 0;
                SetFormState(0);
                return;
            default:
                return;
        }
    }
}

int CQBStarter::GetServerIP() {
    pal::DWORD type = 1;
    GetRegDword("OPTIONS", "LOGIN_USER_TYPE", 1, &type);
    // User types 1 and 3 are resolved by name, unless DNS use is switched off. The result 1 lets
    // the caller go on with the addresses already in the settings.
    if ((type != 1 && type != 3) || settings_.dns_off) return 1;
    if (settings_.connect_domain.empty()) {
        Message("DNS connection is not set.");
        return 0;
    }
    if (!lookup_.Start(settings_.connect_domain, m_hWnd, WM_LOOKUP_CONNECT)) {
        Message("Confirm Connection Server Name");
        return 0;
    }
    WriteStarterLog(0, "CQBStarter::GetServerIP", "Try to get Connect Server IP...");
    // The old address is cleared once the lookup has started, so a later failure cannot leave the
    // address of an earlier attempt in use. The result comes as WM_LOOKUP_CONNECT; the timer just
    // keeps the status text up to date.
    settings_.connect_address.clear();
    lookup_ticks_ = 0;
    StartTimer(kTimerLookup, 100);
    return 2;
}

void CQBStarter::OnLookupConnect(pal::LPARAM lParam) {
    WriteStarterLog(1, "CQBStarter::OnAsyncGetHostByNameConnect", "[OnAsyncGetHostByName Connect Server] ");
    KillTimer(kTimerLookup);
    // The high word of lParam carries the lookup's error code, and 0 means success. On failure the
    // step goes back to 0 and is posted, so that DoNextStep restores the input form.
    if (pal::HIWORD(static_cast<pal::DWORD>(lParam)) != 0) {
        Message("Failed to get Connection Server's IP");
        WriteStarterLog(1, "CQBStarter::OnAsyncGetHostByNameConnect", "Failed to get Connection Server's IP");
        m_nStep = 0;
        PostMessage(WM_DO_NEXT_STEP);
        return;
    }
    settings_.connect_address = lookup_.Address();
    WriteStarterLog(0, "CQBStarter::OnAsyncGetHostByNameConnect",
                    "Connect IP(Success) : " + settings_.connect_address);
    SetRegString("SVRINFO", "SERVER", settings_.connect_address);
    if (settings_.download_domain.empty()) {
        // Nothing to resolve for the download server: go on with the update check.
        m_nStep = 3;
        PostMessage(WM_DO_NEXT_STEP);
        return;
    }
    // One lookup object serves both names in turn, so the connect address had to be copied out
    // above before this second start. The download address is emptied first; FileDownLoad uses the
    // domain name for as long as it is empty.
    settings_.download_address.clear();
    if (!lookup_.Start(settings_.download_domain, m_hWnd, WM_LOOKUP_DOWNLOAD)) {
        Message("Confirm Download Server Name");
        m_nStep = 0;
        PostMessage(WM_DO_NEXT_STEP);
        return;
    }
    WriteStarterLog(0, "CQBStarter::OnAsyncGetHostByNameConnect", "Try to get Download Server IP...");
    StartTimer(kTimerLookup, 100);
}

void CQBStarter::OnLookupDownload(pal::LPARAM lParam) {
    WriteStarterLog(1, "CQBStarter::OnAsyncGetHostByNameDownload", "[OnAsyncGetHostByName Download Server] ");
    KillTimer(kTimerLookup);
    if (pal::HIWORD(static_cast<pal::DWORD>(lParam)) != 0) {
        Message("Failed to get Download Server's IP");
        WriteStarterLog(1, "CQBStarter::OnAsyncGetHostByNameDownload", "Failed to get Download Server's IP");
        m_nStep = 0;
        PostMessage(WM_DO_NEXT_STEP);
        return;
    }
    // Both addresses are known now, and the posted step 3 starts the update check from the message
    // loop.
    settings_.download_address = lookup_.Address();
    WriteStarterLog(0, "CQBStarter::OnAsyncGetHostByNameDownload",
                    "Download IP(Success) : " + settings_.download_address);
    SetRegString("SVRINFO", "SERVER_DOWNLOAD", settings_.download_address);
    m_nStep = 3;
    PostMessage(WM_DO_NEXT_STEP);
}

int CQBStarter::NextPort(int port) const {
    // The fallback order of the download ports; the installation may name its own four.
    std::vector<int> chain{443, 80, 7777, 8080};
    const std::string list = pal::Profile::Get("TEST", "DN_PORTS", "", settings_.ConfigPath());
    if (!list.empty()) {
        std::vector<int> ports;
        std::stringstream in(list);
        std::string item;
        while (std::getline(in, item, ','))
            ports.push_back(std::atoi(item.c_str()));
        if (!ports.empty()) chain = ports;
    }
    // Returns the entry after the given port, or 0 at the end of the chain. By default 443 leads
    // to 80, then 7777, then 8080, then 0. The loop stops one short of the end, so the last port
    // has no successor. A port that is not in the list also gives 0, so a configured port outside
    // the chain gets a single try.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        if (chain[i] == port) return chain[i + 1];
    return 0;
}

bool CQBStarter::FileDownLoad(int port) {
    KillTimer(kTimerLookup);
    // The step is set to waiting before anything starts, because the registration may finish
    // within this call: in test mode StartComRegistration ends at once and moves the step on to 4.
    // Setting 2 afterwards would lose that.
    m_nStep = 2;
    m_bUpdateFinished = m_bRestart = m_bUpdateFailed = false;
    m_startTick = Now();
    // Both the configuration and the skipdownload switch can leave out the update. The
    // registration still runs, since it is what leads on to the sign-on.
    if (settings_.download_off || m_bSkipDownload) {
        WriteStarterLog(0, "CQBStarter::FileDownLoad", "Skip FileDownload");
        StartComRegistration();
        return true;
    }
    WriteStarterLog(0, "CQBStarter::FileDownLoad", "Start File Download");
    // The update works on the folder above the launcher's own: /opt/app/bin gives /opt/app. A
    // folder directly below the root, such as /app, has its slash at position 0 and is kept as it
    // is. StartFetchUpdate derives the same folder and must stay in step with this.
    std::string root = context_.launcher_folder;
    if (const auto slash = root.rfind('/'); slash != std::string::npos && slash > 0)
        root = root.substr(0, slash);
    const std::string address =
        settings_.download_address.empty() ? settings_.download_domain : settings_.download_address;
    WriteStarterLog(0, "CQBStarter::FileDownLoad",
                    "Download Root Path : " + root + " / " + address + " / " + std::to_string(port));
    update::CDnClient::Environment environment;
    environment.proxyRoot = update::kLauncherProxyRoot;
    environment.agent = "RAZaDudure";
    update::CDnClient client(environment);
    m_nVersionResult = client.CheckForUpdate(address, std::to_string(port), root);
    m_bUpdateRunning = true;
    // Result 0 starts the updater, 1 and 2 mean that this port did not work, and any other value
    // goes directly to the registration. The port is remembered as LAST_DN_PORT in the first and
    // last case, not when the connection failed.
    switch (m_nVersionResult) {
        case 0: {
            settings_.WriteConfig("LAST_DN_PORT", std::to_string(port));
            const int code = StartFetchUpdate();
            // The code is -1 when the cancel event could not be opened and 1 when the updater
            // could not be started. The user sees it in the message, and false returns the machine
            // to step 0.
            if (code != 0) {
                SetFormState(5);
                char text[160];
                std::snprintf(
                    text, sizeof text,
                    "We are closing this program due to disconnection with the download server.[ret:%d]",
                    code);
                Message(text);
                return false;
            }
            m_strStatus = "Downloading System Resource.";
            SetFormState(2);
            // Counting starts at 0 for each updater. The timer adds one per tick until the first
            // numeric report sets the counter to -1.
            m_nReportCounter = 0;
            StartTimer(kTimerUpdate, 100);
            return true;
        }
        case 1:
        case 2: {
            KillTimer(kTimerUpdate);
            m_bUpdateRunning = false;
            const int next = NextPort(port);
            if (next != 0) {
                // Step 3 with the new port makes DoNextStep call this method again, and true keeps
                // it from resetting the step.
                m_nStep = 3;
                m_nDownloadPort = next;
                char text[300];
                std::snprintf(text, sizeof text,
                              "Update server(%s) connection failed!![ret:%d] - next port [%d]",
                              address.c_str(), m_nVersionResult, next);
                WriteStarterLog(1, "CQBStarter::FileDownLoad", text);
                return true;
            }
            char text[300];
            std::snprintf(text, sizeof text, "Update server(%s) connection failed!![ret:%d]", address.c_str(),
                          m_nVersionResult);
            Message(text);
            WriteStarterLog(1, "CQBStarter::FileDownLoad", "Update failed or Download Cancel");
            // With no port left the installation is used as it is, so the registration starts
            // although no update took place. Returning false still shows the idle form; OnConnect
            // therefore ignores clicks until the registration has ended.
            StartComRegistration();
            return false;
        }
        default:
            settings_.WriteConfig("LAST_DN_PORT", std::to_string(port));
            KillTimer(kTimerUpdate);
            StartComRegistration();
            return true;
    }
}

// Starts the updater as a separate process that reports to this window through WM_COPYDATA. The
// window handle passed as /hwndnotify is what ties the reports to OnCopyData. The result is 0 on
// success, -1 without a cancel event and 1 when the process could not be started.
int CQBStarter::StartFetchUpdate() {
    StopFetchUpdate();  // an updater given up before, should it still be stopping
    cancel_event_ = std::make_unique<pal::NamedEvent>();
    if (!cancel_event_->Open(update::kUpdateCancelEvent, true, false)) return -1;
    // The event is known by name and may still be signalled from an updater that was cancelled
    // before. Without the reset the new updater could find the request to stop already set.
    cancel_event_->Reset();
    std::string root = context_.launcher_folder;
    if (const auto slash = root.rfind('/'); slash != std::string::npos && slash > 0)
        root = root.substr(0, slash);
    const std::string address =
        settings_.download_address.empty() ? settings_.download_domain : settings_.download_address;
    // An argument vector: nothing is cut, nothing passes through a shell.
    const std::vector<std::string> args{"/serverip:" + address,
                                        "/serverport:" + std::to_string(m_nDownloadPort),
                                        "/dnpath:(" + root + ")",
                                        "/subsystem:",
                                        "/hwndnotify:" + std::to_string(m_hWnd),
                                        "/filetypeext:M",
                                        "/files:"};
    // The launcher watches the updater's reports, not a person at its verification box: the box
    // is answered at once, so that a failed verification ends the pass with its result.
    pal::SpawnOptions options;
    options.extra_env = {"QB_FETCHUPDATE_UNATTENDED=1"};
    fetch_pid_ = pal::Process::Spawn(context_.launcher_folder + "/FetchUpdate", args, options);
    return fetch_pid_ == 0 ? 1 : 0;
}

// The blocking way to stop the updater: it sets the cancel event, waits up to 5 seconds, then has
// the process ended. It is meant for an updater that has finished, or for when the launcher itself
// goes. With no process it just closes the event, so calling it repeatedly does no harm.
void CQBStarter::StopFetchUpdate() {
    KillTimer(kTimerStopUpdate);
    if (fetch_pid_ != 0) {
        if (cancel_event_) cancel_event_->Set();
        if (pal::Process::Wait(fetch_pid_, 5000) != pal::WAIT_OBJECT_0) EndProcessRemotely(fetch_pid_, 2000);
        fetch_pid_ = 0;
    }
    if (cancel_event_) cancel_event_->Close();
    cancel_event_.reset();
}

// An updater that is given up is asked to stop (the cancel event) and its end is watched on a
// timer, so that the window goes on with the registration meanwhile: 5 s to stop by itself, then
// it is asked to end and, 2 s later, ended.
void CQBStarter::CancelFetchUpdate() {
    // An updater that has already ended needs no request to stop. Its pid is cleared first, so
    // that StopFetchUpdate only tidies up the event and does not wait.
    if (fetch_pid_ == 0 || pal::Process::Wait(fetch_pid_, 0) == pal::WAIT_OBJECT_0) {
        fetch_pid_ = 0;
        StopFetchUpdate();
        return;
    }
    if (cancel_event_) cancel_event_->Set();
    stop_ticks_ = 0;
    StartTimer(kTimerStopUpdate, 100);
}

void CQBStarter::OnCopyData(const pal::COPYDATASTRUCT* data) {
    // An updater that was given up may still report while it stops: nothing watches it any more.
    if (!data || timers_[kTimerStopUpdate]->IsActive()) return;
    const auto code = data->dwData;
    // These codes carry a text, not a number. The length is limited by cbData and 260, so a
    // missing terminator does not lead past the data, and the text then ends at the first NUL if
    // there is one. What follows a "[" is cut off: "main.dll[3/10]" gives "main.dll".
    if ((code == 1004 || code == 1008 || code == 1010) && data->lpData) {
        std::string text(static_cast<const char*>(data->lpData), std::min<std::size_t>(data->cbData, 260));
        text = text.substr(0, text.find('\0'));
        m_strCurFile = text.substr(0, text.find('['));
    }
    // Numeric reports are exactly 4 bytes long; anything else stops here. The value is copied with
    // memcpy because the buffer need not be aligned for an integer.
    if (data->cbData != 4 || !data->lpData) return;
    std::int32_t value = 0;
    std::memcpy(&value, data->lpData, 4);
    // The value -1 records that the updater has reported. It switches off the silence check in
    // OnTimerTick for the rest of the pass.
    m_nReportCounter = -1;
    switch (code) {
        case kReportTotal:
            WriteStarterLog(0, "CQBStarter::OnCopyData", "Update size " + std::to_string(value));
            m_dTotal = value;
            m_dDone = 0;
            m_dPercent = 0;
            m_progress.SetRange(0, 100);
            m_progress.SetPos(0);
            m_bUpdateFinished = false;
            break;
        case kReportDone:
            m_dDone = value;
            // A total of 0 would divide by zero, so it counts as 0 percent. Otherwise 50 done out
            // of 200 gives 25.
            m_dPercent = m_dTotal == 0 ? 0 : m_dDone / m_dTotal * 100.0;
            m_progress.SetPos(static_cast<int>(m_dPercent));
            m_bUpdateFinished = false;
            break;
        case kReportFinished:
            m_dPercent = 100;
            m_progress.SetPos(100);
            WriteStarterLog(0, "CQBStarter::OnCopyData",
                            "Update finished (" + std::to_string(value) + "), progress " +
                                std::to_string(m_progress.GetPos()));
            m_bUpdateFinished = true;
            // A pass that placed its files, or left those in use staged for FetchPendUpdate, ends
            // with the restart through FetchPendUpdate. A failed pass placed nothing (the updater
            // checks every file before it places the first) and staged nothing for it: the user
            // is told, and the installation goes on as it is.
            m_bUpdateFailed = value == update::UPD_RESULT_FAILED;
            m_bRestart = !m_bUpdateFailed;
            break;
        default:
            break;
    }
    RepaintStatus();
}

void CQBStarter::OnTimerTick(int id) {
    switch (id) {
        case kTimerLookup:
            ++lookup_ticks_;
            m_strStatus = "Searching internet address.";
            RepaintStatus();
            // The sixth tick stops the timer, not the lookup. The lookup's answer still arrives as
            // a window message, however long it takes.
            if (lookup_ticks_ > 5) KillTimer(kTimerLookup);
            return;
        case kTimerUpdate:
            if (m_nVersionResult == 0) {
                if (m_bUpdateFinished && m_bUpdateFailed) {
                    // The timer is stopped before the message box opens, so that no further tick
                    // handles the same finished pass while the user reads. The status text set
                    // below is recognised by StartComRegistration, which leaves it in place.
                    KillTimer(kTimerUpdate);
                    StopFetchUpdate();
                    m_bUpdateRunning = false;
                    static constexpr const char* kFailed =
                        "The update failed: the files received from the update server could not be "
                        "verified. Nothing was installed; the installation is unchanged.";
                    WriteStarterLog(1, "CQBStarter::OnTimer", kFailed);
                    m_strStatus = "Fail to Update";
                    SetFormState(2);
                    Message(kFailed, pal::MB_OK | pal::MB_ICONWARNING);
                    StartComRegistration();
                    return;
                }
                if (m_bUpdateFinished) {
                    KillTimer(kTimerUpdate);
                    WriteStarterLog(0, "CQBStarter::OnTimer", "Update Succeeded");
                    StopFetchUpdate();
                    m_bUpdateRunning = false;
                    SetFormState(2);
                    if (m_bRestart) {
                        WriteStarterLog(1, "CQBStarter::OnTimer", "System file updating. -> Restart");
                        // This flag is what makes DownloadAndUpdate, called from EndDownload,
                        // start FetchPendUpdate and close the launcher. Without it EndDownload
                        // would go on to the sign-on with the old files still loaded.
                        LauncherRuntimeFlags::Get().restart_after_update = 1;
                        EndDownload(true, false);
                    } else {
                        StartComRegistration();
                    }
                    return;
                }
                SetFormState(2);
                // An updater is given 5.1 s for its first report: one that never reports would
                // otherwise hold the launcher for good. It is then cancelled (and ended if it does
                // not stop), so that no pass goes on unwatched beside the registration and the
                // sign-on that follow. Once it has reported it is waited for as long as it runs:
                // the placing of the files sends no progress, and an updater stopped there would
                // leave the release half in place. One that ended without its result is found by
                // its exit.
                const bool gone = fetch_pid_ != 0 && pal::Process::Wait(fetch_pid_, 0) == pal::WAIT_OBJECT_0;
                // The test for -1 must come first: it keeps the increment from turning -1 into 0,
                // which would start the silence count again for an updater that has already
                // reported.
                const bool silent = m_nReportCounter != -1 && ++m_nReportCounter > 50;
                if (silent || gone) {
                    KillTimer(kTimerUpdate);
                    WriteStarterLog(
                        1, "CQBStarter::OnTimer",
                        gone ? "FetchUpdate ended without a result" : "FetchUpdate does not report");
                    m_nReportCounter = 0;
                    // CancelFetchUpdate is used here instead of StopFetchUpdate because the
                    // updater may still be running. The wait then happens on its own timer while
                    // the registration begins.
                    CancelFetchUpdate();
                    m_bUpdateRunning = false;
                    m_strStatus = "Fail to Update";
                    StartComRegistration();
                }
                return;
            }
            KillTimer(kTimerUpdate);
            StartComRegistration();
            return;
        case kTimerStopUpdate: {
            const bool ended = fetch_pid_ == 0 || pal::Process::Wait(fetch_pid_, 0) == pal::WAIT_OBJECT_0;
            ++stop_ticks_;
            // Ticks come every 100 ms, so 50 is 5 seconds and 70 is 7 seconds. From tick 91 on the
            // process is given up even if it has not been seen to end. The pid is cleared before
            // StopFetchUpdate, which would otherwise block the window while waiting for it.
            if (ended || stop_ticks_ > 90) {
                fetch_pid_ = 0;
                StopFetchUpdate();
            } else if (stop_ticks_ == 50) {
                WriteStarterLog(1, "CQBStarter::OnTimer", "FetchUpdate does not stop: it is ended");
                pal::Process::Kill(fetch_pid_, SIGTERM);
            } else if (stop_ticks_ == 70) {
                pal::Process::Kill(fetch_pid_, SIGKILL);
            }
            return;
        }
        case kTimerRegister: {
            // reg_done_ is the last thing the worker writes, so once it is seen the exit code is
            // valid and the join returns almost at once. Until then the tick does nothing.
            if (!reg_done_.load()) return;
            KillTimer(kTimerRegister);
            if (reg_thread_.joinable()) reg_thread_.join();
            const int code = reg_exit_.load();
            RegTraceLog::Instance().Close();
            if (code != 0) {
                char text[64];
                std::snprintf(text, sizeof text, "RegThread(1) exit code = %d\n", code);
                WriteStarterLog(1, "CQBStarter::OnTimer", text);
                WriteStarterLog(1, "CQBStarter::OnTimer", "Fail to register COM");
                const int answer = pal::MessageBox(
                    m_hWnd,
                    Resource(
                        117,
                        "An error occurred during registration of com. Do you want to view the error log?")
                        .c_str(),
                    kCaption, pal::MB_YESNO | pal::MB_ICONSTOP);
                if (answer == pal::IDYES) {
                    const std::string log =
                        pal::ResolvePath(TradeProject().folder + "/system/log/regfile2.log");
                    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(log)));
                }
                m_strStatus = "Fail to regist COM";
                // A failed registration does not reach the sign-on: EndDownload with false brings
                // a visible launcher back to step 0 and the input form.
                EndDownload(false, true);
                return;
            }
            char text[128];
            // Now counts in milliseconds, so the difference is multiplied to give the microseconds
            // named in the text: 1500 becomes 1500000. The time runs from the start of
            // FileDownLoad and so includes the update.
            std::snprintf(text, sizeof text, "QBStarter : Registered All : %lld microsec",
                          static_cast<long long>(Now() - m_startTick) * 1000);
            WriteStarterLog(0, "CQBStarter::OnTimer", text);
            pal::OutputDebugString(text);
            m_strStatus = "Registered";
            pal::TraceStep("QBStarter registered");
            EndDownload(true, true);
            return;
        }
        case kTimerJoin: {
            const int count = m_signOn.GetConnectedClientCount();
            char text[64];
            std::snprintf(text, sizeof text, "new : %d, old : %d", count, old_count_);
            WriteStarterLog(1, "CQBStarter::DoExec", text);
            // The main program is taken to have joined when the component reports more clients
            // than DoExec counted before starting it: with 1 before, a count of 2 ends the wait.
            if (count > old_count_) {
                WriteStarterLog(0, "CQBStarter::DoExec",
                                "The number of WexClient connections has increased. -> allowed to exit");
                pal::TraceStep("QBStarter main program joined");
                FinishExec(true);
                return;
            }
            // This comes after the count, so a program that has joined is a success even if it
            // ended before this tick. The zero timeout just asks for the state and does not hold
            // up the window.
            if (main_pid_ != 0 && pal::Process::Wait(main_pid_, 0) == pal::WAIT_OBJECT_0) {
                const char* ended =
                    "The executed process is terminated, so the program is going to be terminated.";
                WriteStarterLog(0, "CQBStarter::DoExec", ended);
                SetLaunchKey("-1");
                Message(ended);
                FinishExec(false);
                return;
            }
            // A test-mode run starts no program and waits for a process to join, without a limit.
            const bool test = context_.test_mode && *context_.test_mode;
            if (!test && Now() - exec_start_ > join_limit_ms_) {
                const char* late = "We are closing this program due to connection timeout.";
                WriteStarterLog(0, "CQBStarter::DoExec", late);
                // The key and the program go first: nothing waits for the user's answer.
                SetLaunchKey("-1");
                // With no process to end, the run counts as ended. Otherwise the program is given
                // up to 4 seconds, and the user is told if it could not be stopped.
                const bool ended_it = main_pid_ == 0 || EndProcessRemotely(main_pid_, 4000);
                Message(late);
                if (!ended_it)
                    Message("The program can not be terminated. Please force the program to quit.");
                FinishExec(false);
            }
            return;
        }
        default:
            return;
    }
}

void CQBStarter::StartComRegistration() {
    m_dPercent = 100;
    m_progress.SetPos(100);
    // An update that failed keeps its status text while the registration runs, so that the user
    // sees why no update took place.
    if (m_strStatus != "Fail to Update") m_strStatus = "Registering COM ...";
    SetFormState(3);
    // A test-mode run registers nothing and ends the phase at once, so EndDownload is reached
    // within this call and not from a timer.
    if (context_.test_mode && *context_.test_mode) {
        EndDownload(true, true);
        return;
    }
    RegTraceLog::Instance().Open(TradeProject().folder);
    pal::TraceStep("QBStarter registration");
    // Assigning a new thread to a std::thread that is still joinable terminates the process, so an
    // earlier worker is joined first.
    if (reg_thread_.joinable()) reg_thread_.join();
    std::vector<RegEntry> entries;
    ReadRegFile(TradeProject().folder, &entries);
    // Cleared before the thread starts. Doing it afterwards could wipe out the mark of a worker
    // that finished quickly, and the timer would then wait for good.
    reg_done_ = false;
    // The entries and the folder are captured by value, so the worker shares no changing data with
    // the window. It stores the exit code before it sets reg_done_; the timer relies on that order
    // when it reads the code.
    reg_thread_ = std::thread([this, entries, folder = TradeProject().folder] {
        reg_exit_ = RegThreadProc(entries, folder);
        reg_done_ = true;
    });
    if (!timers_[kTimerRegister]->IsActive()) StartTimer(kTimerRegister, 300);
}

void CQBStarter::EndDownload(bool success, bool registration) {
    WriteStarterLog(1, "CQBStarter::EndDownload", "Enter EndDownload()");
    m_bUpdateRunning = false;
    SetFormState(registration ? 3 : 2);
    KillTimer(kTimerUpdate);
    WriteStarterLog(0, "CQBStarter::EndDownload", success ? "Update Success" : "Update failed");
    // Does nothing unless a restart was asked for. In that case it sets step 6 and ends the
    // dialog, and the check below then keeps the sign-on from starting in a launcher that is
    // closing.
    DownloadAndUpdate();
    m_progress.SetPos(100);
    if (m_nStep == 6) return;
    if (success) {
        m_nStep = 4;
        // The sign-on is posted, not called, because this method may run inside DoNextStep, by way
        // of FileDownLoad. The loop there can finish first.
        PostMessage(WM_DO_NEXT_STEP);
    } else if (!m_bHidden) {
        m_nStep = 0;
        SetFormState(0);
    }
}

// Builds the command that restarts the launcher after an update: the helper program, the launcher
// it should start, then the launcher's switches. The password travels as a file path, so it does
// not show in the process list. "/skipdownload" keeps the new launcher from checking for updates
// again, and "/autostart" lets it sign on without the user. The const_cast is needed because
// GetLoginId may save the ID and is not const.
std::vector<std::string> CQBStarter::RestartCommand(const std::string& password_file) const {
    return {context_.launcher_folder + "/FetchPendUpdate",
            context_.launcher_folder + "/QBStarter",
            "/id:" + const_cast<CQBStarter*>(this)->GetLoginId(),
            "/pwdfile:" + password_file,
            "/prj:trade",
            "/autostart",
            "/skipdownload"};
}

void CQBStarter::DownloadAndUpdate() {
    if (!LauncherRuntimeFlags::Get().restart_after_update) return;
    WriteStarterLog(0, "CQBStarter::DownloadAndUpdate", "Exit the program to update system files");
    // An empty path means that the file could not be written. The next launcher then gets an empty
    // password, and its OnConnect says so instead of signing on.
    const std::string password_file = WritePasswordFile(GetPassword());
    auto command = RestartCommand(password_file);
    const std::string program = command.front();
    // The first element is the helper to run and is passed separately to Spawn, so it leaves the
    // list. The launcher's path is then in front and becomes the helper's first argument.
    command.erase(command.begin());
    WriteStarterLog(
        1, "CQBStarter::DownloadAndUpdate",
        "Run " + program + " /id:" + GetLoginId() + " /pwd:xxxx /prj:trade /autostart /skipdownload!!");
    // FetchPendUpdate reads its first argument as the quoted program path.
    command.front() = "\"" + command.front() + "\"";
    pal::SpawnOptions options;
    // Detached, since the helper has to go on after this launcher has closed.
    options.detached = true;
    if (pal::Process::Spawn(program, command, options) == 0) {
        WriteStarterLog(1, "CQBStarter::DownloadAndUpdate", "Failed to execute " + program + " (2)");
        // With no new launcher to read and delete it, the password file has to be removed here.
        if (!password_file.empty()) ::unlink(password_file.c_str());
    }
    m_nStep = 6;
    EndWith(pal::IDOK);
}

void CQBStarter::DoSignOn() {
    WriteStarterLog(0, "CQBStarter::DoSignOn", "Start Sign-On");
    pal::TraceStep("QBStarter sign-on");
    const std::string id = GetLoginId();
    const std::string password = GetPassword();
    SetFormState(4);
    m_signOn.m_strUserId = id;
    m_signOn.m_strPassword = password;
    // Cleared so that a new password from an earlier change dialog is not sent again with this
    // sign-on.
    m_signOn.m_strNewPassword.clear();
    if (m_signOn.SignOn()) {
        pal::DWORD port = 0;
        GetRegDword("SVRINFO", "PORT", 0, &port);
        if (port != 0) settings_.WriteConfig("LAST_PORT", std::to_string(port));
        // Step 6 and m_bAwaitSignOn belong together: OnExSignOnMsg accepts a result only when both
        // are set. They are set right after the request was accepted, and the result reaches this
        // window as a posted message, so it is handled afterwards.
        m_nStep = 6;
        m_bAwaitSignOn = true;
    } else {
        // The component could not reach the host (or the request could not be sent): no event
        // will come, so the user is told here before the form returns.
        static constexpr const char* kNoHost =
            "Failed to connect to the server.\nThe server does not answer; please try again later.";
        WriteStarterLog(1, "CQBStarter::DoSignOn", "Sign-on refused: the server could not be reached");
        Message(kNoHost);
        m_nStep = 7;
    }
    PostMessage(WM_DO_NEXT_STEP);
}

// The common end of a failed run: the dialog ends with IDCANCEL, and the key "-1" replaces any
// session key, so that a program started later finds none.
void CQBStarter::ResetAndClose() {
    EndWith(pal::IDCANCEL);
    SetLaunchKey("-1");
}

bool CQBStarter::DoExec() {
    // A developer run is told that the login window closes. It closes when the run ends, as any
    // run's does: ending it now would release the sign-on component, and the session with it,
    // before the main program has joined.
    if (m_bDeveloperRun)
        Message("Quillbarrow Launcher will close Login Window\nbecause you are developer as Starter Run");
    WriteStarterLog(0, "CQBStarter::DoExec", "Start DoExec()");
    // This baseline must be taken before the main program starts. Counted later, it might already
    // include the program, and the timer would wait for a further client that does not come.
    old_count_ = m_signOn.GetConnectedClientCount();
    std::string failure;
    std::string key;
    if (old_count_ == 0) {
        failure = "Session of the client conneted to server not found";
    } else if (!m_signOn.GetServerKey(&key)) {
        failure = "Failed to obtain the session key for the connection.";
    }
    if (!failure.empty()) {
        WriteStarterLog(1, "CQBStarter::DoExec", failure);
        Message(failure);
        ResetAndClose();
        return false;
    }
    // The main program takes the session by this key: one it cannot read (a registry on a full
    // disk) would end it at its start with no word. The user is told what failed instead.
    if (!SetLaunchKey(key)) {
        failure = "The session could not be handed to the program: the registry (" +
                  pal::Registry::StorePath(pal::HKEY_CURRENT_USER) +
                  ") could not be written. Please check the free disk space and try again.";
        WriteStarterLog(1, "CQBStarter::DoExec", failure);
        Message(failure);
        ResetAndClose();
        return false;
    }
    ShowWindow(pal::SW_HIDE);
    const bool test = context_.test_mode && *context_.test_mode;
    // In test mode no program is started and the pid stays 0. The timer then skips its check for
    // an ended process and waits for a process started elsewhere to join.
    main_pid_ = 0;
    if (!test) {
        const std::string path = TradeProject().folder + "/" + TradeProject().program;
        pal::SpawnOptions options;
        options.working_dir = TradeProject().folder;
        pal::TraceStep("QBStarter main program starting");
        main_pid_ = pal::Process::Spawn(path, {}, options);
        // The session key has been written by now, so a failed start goes through ResetAndClose,
        // which replaces it with "-1".
        if (main_pid_ == 0) {
            Message("Failed to run" + path);
            WriteStarterLog(1, "CQBStarter::DoExec", "Failed to run" + path);
            ResetAndClose();
            return false;
        }
        WriteStarterLog(1, "CQBStarter::DoExec", "Exe Path : " + path);
    }
    WriteStarterLog(0, "CQBStarter::DoExec", test ? "DoExec : Developer Run" : "DoExec : Real Run");
    m_nStep = 6;
    // The join limit is measured from here, after the process has been started.
    exec_start_ = Now();
    // The join is polled on a timer, so the window keeps serving its messages meanwhile.
    StartTimer(kTimerJoin, 1000);
    return true;
}

// A program that joined ends the launcher with IDOK and leaves the session's key for it. One that
// ended or never joined is a failed run: the key becomes "-1" and the dialog ends with IDCANCEL,
// so that no later main program takes up a session that nothing started for it.
void CQBStarter::FinishExec(bool joined) {
    KillTimer(kTimerJoin);
    main_pid_ = 0;
    if (joined) {
        EndWith(pal::IDOK);
    } else {
        ResetAndClose();
    }
}

void CQBStarter::OnExSignOnMsg(pal::WPARAM wParam, pal::LPARAM) {
    // Exit and log-off are checked before the test for an awaited sign-on, so they end the
    // launcher even while it waits for the main program to join. The exit flag comes from a
    // password change that was not completed.
    if (m_signOn.m_bExit) {
        Message("Exit the Quillbarrow Launcher.");
        m_nStep = 6;
        SetFormState(5);
        SetLaunchKey("-1");
        EndWith(pal::IDCANCEL);
        return;
    }
    if (m_signOn.m_bLogOff) {
        m_nStep = 6;
        SetFormState(5);
        SetLaunchKey("-1");
        EndWith(pal::IDCANCEL);
        return;
    }
    (void)wParam;
    // Once the sign-on has succeeded, the main program is started and joined (step 5, then 6
    // while the join is polled); the component stays live meanwhile and may report again (a
    // repeat notice, a second result). Such a report starts nothing: one sign-on, one main program.
    if (!m_bAwaitSignOn || m_nStep != 6) {
        WriteStarterLog(1, "CQBStarter::OnExSignOnMsg", "Sign-on event ignored: no sign-on is awaited");
        return;
    }
    // The result is read from the component window and not from wParam. After a refusal the step
    // stays at 6 and the sign-on remains awaited, so a further event can still be accepted; the
    // form is open again, and the next connect starts over at step 1.
    if (m_signOn.m_nResult == 0) {
        m_nStep = 6;
        m_edPwd.SetFocus();
        m_edPwd.SetSel(0, -1);
        SetFormState(0);
        WriteStarterLog(1, "CQBStarter::OnExSignOnMsg", "Sign-on failure");
    } else {
        // Cleared with the first success, so a second result while the program starts or joins is
        // ignored by the check above.
        m_bAwaitSignOn = false;
        m_nStep = 5;
        if (m_nFormState != 6) {
            // Set before SetFormState, which from then on accepts state 6 alone. The form
            // therefore cannot fall back to the input fields while the main program is starting.
            m_bSignedOn = true;
            SetFormState(6);
            m_btnClose.ShowWindow(pal::SW_SHOW);
            Invalidate();
        }
        m_bSignedOn = true;
        WriteStarterLog(0, "CQBStarter::OnExSignOnMsg", "Sign-on success");
        pal::TraceStep("QBStarter signed on");
    }
    PostMessage(WM_DO_NEXT_STEP);
}

// --- input ---

BOOL CQBStarter::PreTranslateMessage(pal::MSG* msg) {
    if (msg->message == pal::WM_KEYDOWN) {
        const auto key = static_cast<int>(msg->wParam);
        pal::CWnd* focus = pal::CWnd::GetFocus();
        // Enter moves from the ID to the password and connects from there. With the focus
        // elsewhere it is swallowed, so it does not set off a default button.
        if (key == pal::VK_RETURN) {
            if (focus == &m_edId) {
                m_edPwd.SetFocus();
                m_edPwd.SetSel(0, -1);
            } else if (focus == &m_edPwd) {
                OnConnect();
            }
            return TRUE;
        }
        // Escape is swallowed, so the dialog does not close by accident.
        if (key == pal::VK_ESCAPE) return TRUE;
        if (key == pal::VK_TAB) {
            // The Tab order is built afresh on each press from the controls that are visible and
            // enabled, so hidden ones are skipped. The close button is not part of it.
            std::vector<pal::CWnd*> order;
            for (pal::CWnd* w :
                 std::initializer_list<pal::CWnd*>{&m_edId, &m_edPwd, &m_btnConnect, &m_btnOpen})
                if (w->IsWindowVisible() && w->IsWindowEnabled()) order.push_back(w);
            if (!order.empty()) {
                const bool back = (pal::GetKeyState(pal::VK_SHIFT) & 0x8000) != 0;
                auto it = std::find(order.begin(), order.end(), focus);
                std::size_t index = 0;
                if (it != order.end()) {
                    const std::size_t at = static_cast<std::size_t>(it - order.begin());
                    // Adding the size before subtracting keeps the unsigned index from going below
                    // zero. With 4 controls, Shift+Tab on index 0 gives (0 + 4 - 1) % 4 = 3, and
                    // Tab on index 3 wraps to 0. If the focus is on none of them, the first one
                    // gets it.
                    index = back ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
                }
                order[index]->SetFocus();
                if (order[index] == &m_edPwd || order[index] == &m_edId)
                    static_cast<ncEdit2*>(order[index])->SetSel(0, -1);
            }
            return TRUE;
        }
    }
    // The characters that belong to the same three keys are dropped too, so they do not reach the
    // edits or the dialog after their key presses have been handled.
    if (msg->message == pal::WM_CHAR && (msg->wParam == '\r' || msg->wParam == 0x1b || msg->wParam == '\t'))
        return TRUE;
    return pal::CDialog::PreTranslateMessage(msg);
}

BOOL CQBStarter::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = pal::LOWORD(static_cast<pal::DWORD>(wParam));
    const int code = pal::HIWORD(static_cast<pal::DWORD>(wParam));
    // A nonzero high word marks a control's notification, such as a change in an edit, and goes to
    // the base class. A button click has 0 there, as has the connect that OnInitDialog posts.
    if (code != 0 && id != pal::IDOK) return pal::CDialog::OnCommand(wParam, lParam);
    switch (id) {
        case pal::IDOK:
        case kConnect:
            if (code == 0) OnConnect();
            return TRUE;
        case kOpenAccount:
            QDesktopServices::openUrl(QUrl(QString::fromStdString(settings_.MakePageAddress(991))));
            return TRUE;
        case kClose:
            EndWith(pal::IDCANCEL);
            return TRUE;
        default:
            return pal::CDialog::OnCommand(wParam, lParam);
    }
}

void CQBStarter::OnCancel() {
    SetFormState(5);
    SetLaunchKey("-1");
    EndWith(pal::IDCANCEL);
}

void CQBStarter::contextMenuEvent(QContextMenuEvent* event) {
    const pal::POINT at{event->globalPos().x(), event->globalPos().y()};
    // The menu opens where the window acts as its title bar. Elsewhere the event is ignored, which
    // lets Qt offer it to the parent.
    if (window_menu_ == nullptr || OnNcHitTest(pal::CPoint(at)) != pal::HTCAPTION) return event->ignore();
    event->accept();
    // With TPM_RETURNCMD the call returns the chosen command, or 0 when the menu was dismissed.
    // The choice is sent on as WM_SYSCOMMAND, so OnSysCommand treats it like a command of a real
    // system menu.
    const auto chosen = pal::TrackPopupMenu(window_menu_, pal::TPM_RETURNCMD, at.x, at.y, 0, m_hWnd);
    if (chosen != 0)
        SendMessage(pal::WM_SYSCOMMAND, static_cast<pal::WPARAM>(chosen), pal::MAKELPARAM(at.x, at.y));
}

void CQBStarter::OnSysCommand(pal::UINT id, pal::LPARAM lParam) {
    // The launcher's own item has the id 0x10 and opens the about box; the standard commands, such
    // as close, go to the base class.
    if (id >= 0x10 && id <= 0x1F) {
        CAboutDlg about(this);
        about.DoModal();
        return;
    }
    pal::CDialog::OnSysCommand(id, lParam);
}

pal::LRESULT CQBStarter::OnNcHitTest(pal::CPoint screen_point) {
    pal::POINT p = screen_point;
    ScreenToClient(&p);
    // The popup has no title bar, so its client area is reported as caption and the user can drag
    // the window by it. The links and the options must answer HTCLIENT instead, or they would not
    // receive ordinary mouse clicks.
    for (int i = 3; i <= 6; ++i)
        if (PtInRect(&panel_[i], p)) return pal::HTCLIENT;
    if (settings_.OptionsBarShown())
        for (const auto& region : settings_.regions)
            if (region.present && PtInRect(&region.rect, p)) return pal::HTCLIENT;
    // Over the caption area no client mouse move arrives, so OnMouseMove cannot notice that the
    // pointer has left a link. The highlight is therefore cleared here.
    for (int i = 3; i <= 6; ++i)
        if (hover_[i]) {
            hover_[i] = 0;
            InvalidateRect(&panel_[i], FALSE);
        }
    pal::RECT client{};
    GetClientRect(&client);
    return PtInRect(&client, p) ? pal::HTCAPTION : pal::CDialog::OnNcHitTest(screen_point);
}

void CQBStarter::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    for (int i = 3; i <= 6; ++i) {
        // A mark is 0 away from the link, 1 with the pointer over it and 2 while pressed. A
        // pressed link stays at 2 as the pointer moves inside it and drops to 0 once it leaves.
        // Comparing with the old mark limits the repainting to real changes.
        const int mark = PtInRect(&panel_[i], point) ? (hover_[i] == 2 ? 2 : 1) : 0;
        if (mark != hover_[i]) {
            hover_[i] = mark;
            InvalidateRect(&panel_[i], FALSE);
        }
    }
    pal::CDialog::OnMouseMove(flags, point);
}

void CQBStarter::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    if (m_nFormState != 6)
        for (int i = 3; i <= 6; ++i)
            if (PtInRect(&panel_[i], point)) {
                hover_[i] = 2;
                InvalidateRect(&panel_[i], FALSE);
            }
    pal::CDialog::OnLButtonDown(flags, point);
}

void CQBStarter::OnLButtonUp(pal::UINT flags, pal::CPoint point) {
    pal::CDialog::OnLButtonUp(flags, point);
    // In these states a lookup, an update, a registration or the start of the program is under
    // way, so neither links nor options may change the settings they use.
    if (m_nFormState == 1 || m_nFormState == 2 || m_nFormState == 3 || m_nFormState == 6) return;
    for (int i = 3; i <= 6; ++i) {
        if (!PtInRect(&panel_[i], point)) continue;
        if (i == 3) {
            // Switching the saving off takes effect at once, while switching it on asks the user
            // first. A refusal leaves the option off, and the value is written to the registry in
            // each case.
            if (m_bSaveLoginId) {
                m_bSaveLoginId = 0;
            } else if (pal::MessageBox(
                           m_hWnd,
                           "Would you like to save this username?\r\nPlease read our terms and conditions "
                           "carefully.",
                           kCaption, pal::MB_OKCANCEL) == pal::IDOK) {
                m_bSaveLoginId = 1;
            }
            SetRegDword("OPTIONS", "SAVE_LOGIN_ID", static_cast<pal::DWORD>(m_bSaveLoginId));
        }
        hover_[i] = 1;
        InvalidateRect(&panel_[i], FALSE);
        PostMessage(WM_PANEL_CLICK, static_cast<pal::WPARAM>(i));
        break;
    }
    if (!settings_.OptionsBarShown()) return;
    for (int index = 0; index < 23; ++index) {
        const auto& region = settings_.regions[static_cast<std::size_t>(index)];
        // The index runs over the 23 option regions, 0 to 22. Regions that are not present are
        // skipped, and the first hit ends the search, so one click sets one option.
        if (!region.present || !PtInRect(&region.rect, point)) continue;
        OnOptionRegion(index);
        pal::RECT bar{0, 0, 600, 45};
        InvalidateRect(&bar, FALSE);
        break;
    }
}

void CQBStarter::OnOptionRegion(int index) {
    auto& s = settings_;
    // The indexes come in pairs that match the groups in PaintOptionsBar: 0 and 1 for the user, 2
    // and 3 for the server, 5 and 6 for DNS, 7 and 8 for the update. From 11 on they stand for
    // sign-on shortcuts, which are posted so that the mouse handler finishes before a connect
    // begins.
    switch (index) {
        case 0:
            s.user_type = 3;
            s.WriteConfig("USER", "STAFF");
            SetRegDword("OPTIONS", "LOGIN_USER_TYPE", 3);
            break;
        case 1:
            s.user_type = 1;
            s.WriteConfig("USER", "CUSTOMER");
            SetRegDword("OPTIONS", "LOGIN_USER_TYPE", 1);
            break;
        case 2:
            s.server_choice = 0;
            s.WriteConfig("SERVER", "THAI");
            break;
        case 3:
            s.server_choice = 1;
            s.WriteConfig("SERVER", "THAI_DEV");
            // Choosing the development server as staff also turns the name lookup off, so that
            // GetServerIP goes on with the address from the settings.
            if (s.user_type == 3) s.dns_off = true;
            break;
        case 5:
            s.dns_off = false;
            break;
        case 6:
            s.dns_off = true;
            break;
        case 7:
            s.download_off = false;
            s.WriteConfig("DOWNLOAD", "Y");
            break;
        case 8:
            s.download_off = true;
            s.WriteConfig("DOWNLOAD", "N");
            break;
        default:
            if (index >= 11) PostMessage(WM_OPTION_CLICK, static_cast<pal::WPARAM>(index));
            break;
    }
}

void CQBStarter::OnOptionClick(int index) {
    m_bInternal = false;
    std::string id;
    int type = 0;
    if (index == 11) m_bInternal = true;
    if (index == 12) m_bTrial = true;
    // The shortcuts are laid out in two runs of five: 13 to 17 are customer IDs and 18 to 22 staff
    // IDs. Index 15 gives customer_ids[2] and index 20 gives staff_ids[2]. An unset entry is an
    // empty string and is ignored below.
    if (index >= 13 && index <= 17) {
        id = settings_.customer_ids[static_cast<std::size_t>(index - 13)];
        type = 1;
    } else if (index >= 18 && index <= 22) {
        id = settings_.staff_ids[static_cast<std::size_t>(index - 18)];
        type = 3;
    }
    if (m_bInternal || m_bTrial) {
        OnConnect();
        return;
    }
    if (id.empty()) return;
    m_edId.SetWindowText(id);
    m_edPwd.SetWindowText("");
    SetRegDword("OPTIONS", "LOGIN_USER_TYPE", static_cast<pal::DWORD>(type));
    settings_.WriteConfig("USER", type == 1 ? "CUSTOMER" : "STAFF");
    OnConnect();
}

pal::LRESULT CQBStarter::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case WM_DO_NEXT_STEP:
            DoNextStep();
            return 1;
        case WM_LOOKUP_CONNECT:
            OnLookupConnect(lParam);
            return 0;
        case WM_LOOKUP_DOWNLOAD:
            OnLookupDownload(lParam);
            return 0;
        case WM_OPTION_CLICK:
            OnOptionClick(static_cast<int>(wParam));
            return 0;
        case WM_SHOW_ANNOUNCEMENT:
            // The announcement was created without a size and hidden, so this is where it covers
            // the picture area for the first time.
            m_html.MoveWindow(&panel_[0]);
            m_html.ShowWindow(pal::SW_SHOW);
            return 0;
        case WM_EXSIGNON_RESULT:
            OnExSignOnMsg(wParam, lParam);
            return 0;
        case pal::WM_COPYDATA:
            // The structure belongs to the sender and is read during this call alone; OnCopyData
            // copies what it keeps.
            OnCopyData(reinterpret_cast<const pal::COPYDATASTRUCT*>(lParam));
            return 1;
        default:
            return pal::CDialog::WindowProc(message, wParam, lParam);
    }
}

void CQBStarter::OnDestroy() {
    pal::CDialog::OnDestroy();
    // The timers stop before the child windows go, so that no tick reaches a control or the
    // sign-on component during the teardown.
    for (auto& [id, timer] : timers_)
        timer->Stop();
    m_html.DestroyWindow();
    if (window_menu_ != nullptr) pal::DestroyMenu(std::exchange(window_menu_, nullptr));
    // The component is closed while its host window still exists; the window's own OnDestroy would
    // release it too, and a second Release does nothing.
    m_signOn.Release();
    m_signOn.DestroyWindow();
    WriteStarterLog(1, "CQBStarter::OnDestroy", "exception handler ended");
    SetCrashFilterQuiet(true);
}

// --- painting ---

void CQBStarter::OnPaint() {
    pal::CPaintDC dc(this);
    Paint(dc);
}

void CQBStarter::Paint(pal::CDC& dc) {
    // The layers are drawn from back to front: background, picture, side panel, then the content
    // for the state, and last the options bar, which lies over the picture. A missing image is
    // replaced by a plain colour.
    pal::RECT all{0, 0, 915, 417};
    dc.FillSolidRect(&all, ArgbColor(0xFF0C0D10));
    const pal::RECT& picture = panel_[0];
    if (!picture_.isNull()) {
        dc.DrawImage(picture.left, picture.top, picture_.scaled(600, 417));
    } else {
        pal::RECT area = picture;
        dc.FillSolidRect(&area, pal::RGB(20, 24, 40));
    }
    if (!panel_image_.isNull()) {
        dc.DrawImage(600, 0, panel_image_.scaled(315, 417));
    } else {
        pal::RECT area{600, 0, 915, 417};
        dc.FillSolidRect(&area, pal::RGB(18, 19, 24));
    }
    dc.SetBkMode(pal::TRANSPARENT);
    switch (m_nFormState) {
        // State 4 hides the edits but keeps the save box and the links, so the panel does not go
        // blank while the sign-on is awaited. State 6 matches no case here and shows just the
        // pictures.
        case 0:
        case 4:
        case 5:
            PaintInputPanel(dc);
            break;
        case 1: {
            auto font = MakeFont("Kib Text", 9, false);
            pal::CFont* old = dc.SelectObject(font.get());
            dc.SetTextColor(pal::RGB(255, 255, 255));
            // The line hangs on the status area: with its top at 121 the text lies between 161 and
            // 181.
            pal::RECT line{panel_[2].left, panel_[2].top + 40, panel_[2].right, panel_[2].top + 60};
            dc.DrawText("Quillbarrow Start ...", &line, pal::DT_LEFT | pal::DT_BOTTOM | pal::DT_SINGLELINE);
            dc.SelectObject(old);
            break;
        }
        case 2:
        case 3: {
            auto regular = MakeFont("Kib Text", 9, false);
            auto bold = MakeFont("Kib Text", 9, true);
            pal::RECT line{648, 185, 868, 205};
            dc.SetTextColor(pal::RGB(255, 255, 255));
            if (m_nFormState == 2) {
                pal::CFont* old = dc.SelectObject(regular.get());
                dc.DrawText("Update in progress ...", &line,
                            pal::DT_LEFT | pal::DT_SINGLELINE | pal::DT_VCENTER);
                dc.SelectObject(bold.get());
                char percent[32];
                // Two decimals are shown, so a quarter of the download reads "25.00%".
                std::snprintf(percent, sizeof percent, "%3.2f%s", m_dPercent, "%");
                dc.DrawText(percent, &line, pal::DT_RIGHT | pal::DT_SINGLELINE | pal::DT_VCENTER);
                dc.SelectObject(old);
            } else {
                pal::CFont* old = dc.SelectObject(bold.get());
                dc.DrawText(m_strStatus, &line, pal::DT_LEFT | pal::DT_SINGLELINE | pal::DT_VCENTER);
                // The previous font is selected back before the local one is destroyed at the end
                // of the block, so the device context is not left with a font that is gone.
                dc.SelectObject(old);
            }
            break;
        }
        default:
            break;
    }
    if (settings_.OptionsBarShown()) PaintOptionsBar(dc);
}

void CQBStarter::PaintInputPanel(pal::CDC& dc) {
    pal::CPen pen(pal::PS_SOLID, 1, ArgbColor(0xFFDCDCDC));
    pal::CPen* old_pen = dc.SelectObject(&pen);
    for (const pal::CWnd* edit :
         {static_cast<const pal::CWnd*>(&m_edId), static_cast<const pal::CWnd*>(&m_edPwd)}) {
        pal::RECT rc{};
        edit->GetWindowRect(&rc);
        ScreenToClient(&rc);
        dc.MoveTo(rc.left, rc.bottom);
        // The line runs to the panel's right edge and not to the end of the edit. The ID field
        // ends at x = 802, but its line goes on to 867, below the save box beside it.
        dc.LineTo(panel_[1].right, rc.bottom);
    }
    dc.SelectObject(old_pen);
    const QImage& check = m_bSaveLoginId ? check_on_ : check_off_;
    const pal::RECT& save = panel_[3];
    if (!check.isNull()) {
        dc.DrawImage(save.left, save.top + 6, check);
    } else {
        // Without the images a box of 12 by 12 pixels is drawn by hand, with a filled square 3
        // pixels inside it when the option is on.
        pal::RECT box{save.left, save.top + 8, save.left + 12, save.top + 20};
        pal::CBrush frame(pal::RGB(255, 255, 255));
        dc.FrameRect(&box, &frame);
        if (m_bSaveLoginId) {
            pal::RECT mark{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
            dc.FillSolidRect(&mark, pal::RGB(255, 255, 255));
        }
    }
    auto label = MakeFont("Kib Text", 13, false);
    auto small = MakeFont("Kib Text", 10, false);
    pal::CFont* old = dc.SelectObject(label.get());
    dc.SetTextColor(pal::RGB(255, 255, 255));
    pal::RECT save_text{save.left + 18, save.top, save.right + 10, save.bottom};
    dc.DrawText("SAVE", &save_text, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
    dc.SelectObject(small.get());
    const char* texts[] = {"Forgot Password?", "Help"};
    for (int i = 4; i <= 6; ++i) {
        const pal::COLORREF color = hover_[i] == 2   ? ArgbColor(0xFFFF00FF)
                                    : hover_[i] == 1 ? ArgbColor(0xFF00FFFF)
                                                     : ArgbColor(0xFFFFFFFF);
        dc.SetTextColor(color);
        pal::RECT rc = panel_[i];
        // Links 4 and 5 take their text from the array, at 0 and 1. Entry 6 shows the version and
        // must not index the array, which has two elements.
        const std::string text = i == 6 ? settings_.version_text : texts[i - 4];
        dc.DrawText(text, &rc,
                    (i == 5 ? pal::DT_LEFT : pal::DT_RIGHT) | pal::DT_VCENTER | pal::DT_SINGLELINE);
    }
    dc.SelectObject(old);
}

void CQBStarter::PaintOptionsBar(pal::CDC& dc) {
    auto font = MakeFont("Kib Text", 9, false);
    pal::CFont* old = dc.SelectObject(font.get());
    dc.SetTextColor(pal::RGB(255, 255, 255));
    auto& s = settings_;
    // One row of two choices. The members first and second are region indexes and have to agree
    // with OnOptionRegion, or a click would set something other than the label beside it.
    struct Group {
        int group;
        const char* label;
        int first, second;
        const char* a;
        const char* b;
        bool first_selected;
    };
    const Group groups[] = {
        {0, "User :", 0, 1, "Staff", "Customer", s.user_type == 3},
        {1, "Server :", 2, 3, "Product", "Thai-Dev", s.server_choice == 0},
        {2, "DNS :", 5, 6, "Yes", "No", !s.dns_off},
        {3, "Update :", 7, 8, "Yes", "No", !s.download_off},
    };
    for (const auto& g : groups) {
        if (!s.groups.count(g.group)) continue;
        const pal::RECT& r1 = s.regions[static_cast<std::size_t>(g.first)].rect;
        pal::RECT label{r1.left - 50, r1.top, r1.left, r1.bottom};
        dc.DrawText(g.label, &label, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
        for (int k = 0; k < 2; ++k) {
            const pal::RECT& r = s.regions[static_cast<std::size_t>(k == 0 ? g.first : g.second)].rect;
            // True for the one choice of the pair that is set. If the second is selected,
            // first_selected is false: k = 0 gives true == false, so no dot, and k = 1 gives false
            // == false, so the dot is drawn.
            const bool selected = (k == 0) == g.first_selected;
            const int cy = (r.top + r.bottom) / 2;
            pal::RECT mark{r.left, cy - 5, r.left + 10, cy + 5};
            pal::CBrush frame(pal::RGB(255, 255, 255));
            dc.FrameRect(&mark, &frame);
            if (selected) {
                pal::RECT dot{mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3};
                dc.FillSolidRect(&dot, pal::RGB(255, 255, 255));
            }
            pal::RECT text{r.left + 16, r.top, r.right + 20, r.bottom};
            dc.DrawText(k == 0 ? g.a : g.b, &text, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
        }
    }
    if (s.groups.count(7))
        for (int i = 0; i < 10; ++i) {
            // Regions 13 to 22 carry the ten IDs, customers first, in the same order in which
            // OnOptionClick turns an index back into an ID.
            pal::RECT r = s.regions[static_cast<std::size_t>(13 + i)].rect;
            dc.DrawText(i < 5 ? s.customer_ids[static_cast<std::size_t>(i)]
                              : s.staff_ids[static_cast<std::size_t>(i - 5)],
                        &r, pal::DT_LEFT | pal::DT_VCENTER | pal::DT_SINGLELINE);
        }
    for (int index : {11, 12}) {
        const auto& region = s.regions[static_cast<std::size_t>(index)];
        // Each shortcut appears only if the settings gave it a place. Without its image a coloured
        // area still marks where to click.
        if (!region.present) continue;
        const QImage image = pal::Resources::LoadPng(kResourceModule, index == 11 ? 676 : 677);
        if (!image.isNull()) {
            dc.DrawImage(region.rect.left, region.rect.top, image);
        } else {
            pal::RECT r = region.rect;
            dc.FillSolidRect(&r, index == 11 ? pal::RGB(60, 120, 200) : pal::RGB(200, 120, 60));
        }
    }
    dc.SelectObject(old);
}

}  // namespace qbstarter
