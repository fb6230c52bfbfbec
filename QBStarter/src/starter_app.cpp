#include "starter_app.h"

#include <QFontDatabase>
#include <QStandardPaths>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "login_window.h"
#include "pal/com.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/resources.h"
#include "pal/session.h"
#include "pal/sync.h"
#include "pal/text.h"
#include "starter_services.h"
#include "wexclient/izuzezedudaro.h"

namespace fs = std::filesystem;

namespace qbstarter {

CduDaduvuvApp::CduDaduvuvApp(std::string command_line, std::string program_path)
    : command_line_(std::move(command_line)), program_path_(std::move(program_path)) {}

void CduDaduvuvApp::ParseStartSwitches() {
    // Each switch is an argument of its own ("/TEST", or "/TEST:" with a value): a path or a value
    // that merely holds the text (".../test/...", "/pwdfile:/tmp/autostart") sets nothing.
    const std::string upper = pal::AsciiUpper(command_line_);
    const auto is_switch = [](std::string_view arg, std::string_view name) {
        return arg.substr(0, name.size()) == name && (arg.size() == name.size() || arg[name.size()] == ':');
    };
    std::size_t pos = 0;
    while (pos < upper.size()) {
        pos = upper.find_first_not_of(' ', pos);
        if (pos == std::string::npos) break;
        std::size_t end = pos;
        bool quoted = false;
        while (end < upper.size() && (quoted || upper[end] != ' ')) {
            if (upper[end] == '"') quoted = !quoted;
            ++end;
        }
        const std::string_view arg(upper.data() + pos, end - pos);
        if (is_switch(arg, "/TEST")) m_bTestMode = 1;
        if (is_switch(arg, "/AUTOSTART")) m_bAutoStart = 1;
        pos = end;
    }
}

int CduDaduvuvApp::CheckSingleInstance() {
    const bool launcher = FindProcessByName("QBSTARTER") != 0;
    const bool renamed = FindProcessByName("_QBSTARTER_") != 0;
    if ((launcher || renamed) && !m_bAutoStart) {
        if (pal::MessageBox(
                0,
                "Quillbarrow's Starter is already running. Are you sure you want to close the previous one?",
                "Quillbarrow", pal::MB_YESNO) != pal::IDYES)
            return 1;
    }
    if (launcher) KillProcessByName("QBSTARTER");
    if (renamed) KillProcessByName("_QBSTARTER_");
    return 0;
}

void CduDaduvuvApp::SetLauncherPaths() {
    std::string folder = program_path_;
    const auto slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    std::error_code ec;
    fs::current_path(folder, ec);
    m_strLauncherFolder = fs::current_path(ec).string();
    LauncherFolders().launcher = m_strLauncherFolder;
    TradeProject().folder = m_strLauncherFolder;
    WriteRegistryString(kRegRoot, "Path", m_strLauncherFolder);
}

// Both look for the main program by its whole program name, not by a part of it: a part would
// also find the programs whose names hold it ("QBMain" in "qbmain_demo", for one).
//
// A main program that runs without its instance lock has let it go at its end: it starts this
// launcher as its last step (a switch of account, a restart) and may take longer than the few
// seconds below to end on a slow machine. It is waited for first, up to two minutes, and is
// never asked about; a copy that takes its lock meanwhile (a start) ends the wait.
void WaitForEndingProgram(const std::string& name) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < give_up) {
        const pal::DWORD pid = FirstProcessByName(name);
        if (pid == 0 || pal::InstanceLock::IsHeld(name)) return;
        pal::Process::Wait(pid, 200);
    }
}

int WaitForProgramEnd(const std::string& name) {
    const pal::DWORD pid = FirstProcessByName(name);
    if (pid == 0) return 0;
    return pal::Process::Wait(pid, 5000) == pal::WAIT_OBJECT_0 ? 1 : 0;
}

int AskToEndRunningProgram(const std::string& name) {
    const pal::DWORD pid = FirstProcessByName(name);
    if (pid == 0) return 0;
    // A program that ended meanwhile leaves nothing to ask about: start-up goes on. (Ending
    // start-up here left the user with no login window and nothing running, as when the program
    // that started this launcher at its sign-off took more than five seconds to end.)
    if (pal::Process::Wait(pid, 2000) == pal::WAIT_OBJECT_0) return 0;
    const std::string question =
        pal::Resources::LoadString(kResourceModule, 122)
            .value_or("The same program (%s) is already running. Are you sure you want to exit the program?");
    char text[512];
    std::snprintf(text, sizeof text, question.c_str(), name.c_str());
    if (pal::MessageBox(0, text, "Quillbarrow", pal::MB_YESNO) != pal::IDYES) return 1;
    if (!EndProcessRemotely(pid)) {
        pal::MessageBox(0, "The program can not be terminated.", "Quillbarrow", pal::MB_OK);
        return 1;
    }
    CPrjList::CloseSocket();
    return 0;
}

bool CPrjList::CloseSocket() {
    pal::com::ComPtr<IZuzezeDudaro> client;
    if (pal::FAILED(pal::CoCreateInstance(CLSID_ZuzezeDudaro, nullptr, pal::CLSCTX_ALL, IZuzezeDudaro::kIid,
                                          client.put_void()))) {
        WriteStarterLog(1, "CPrjList::CloseSocket",
                        "ZuzezeDudaro creation failed -> It seems that com is not registered yet.");
        return false;
    }
    // The project's name goes in with the first value; its link's cookie comes back in the second.
    pal::VARIANT project, cookie;
    project.vt = pal::VT_BSTR;
    project.bstrVal = pal::com::BstrFromCp949("trade");
    const pal::HRESULT hr = client->GetData(64, &project, &cookie);
    bool ok = false;
    if (pal::FAILED(hr)) {
        WriteStarterLog(1, "CPrjList::CloseSocket", "ZuzezeDudaro::GetData failed");
    } else if (cookie.vt != pal::VT_I4) {
        WriteStarterLog(1, "CPrjList::CloseSocket", "No linked projects.");
    } else {
        pal::VARIANT link, empty;
        link.vt = pal::VT_I4;
        link.lVal = cookie.lVal;
        ok = pal::SUCCEEDED(client->SetData(65, link, empty));
        if (!ok) WriteStarterLog(1, "CPrjList::CloseSocket", "ZuzezeDudaro :: SetData failed");
    }
    pal::VariantClear(&project);
    pal::VariantClear(&cookie);
    return ok;
}

void CduDaduvuvApp::ChangeStartIcon() {
    pal::DWORD done = 0;
    GetRegDword("OPTIONS", "Shortcut_Icon", 0, &done);
    if (done == 1) return;
    SetRegDword("OPTIONS", "Shortcut_Icon", 1);
    // The user's desktop and applications folders stand for the desktop and start-menu folders,
    // desktop entries for the shortcuts; with one kind of system there is no family of it to
    // choose the folders by, nor to log.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString menu = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (desktop.isEmpty() || menu.isEmpty()) {
        WriteStarterLog(1, "CduDaduvuvApp::ChangeStartIcon",
                        "Failed to get Desktop and Start Menu Folder !!");
        return;
    }
    // The entry's icon is the launcher's own, as the shortcut takes the first icon of its target.
    const std::string icon = pal::Resources::DefaultRoot() + "/" + kResourceModule + "/icon/" +
                             std::to_string(kLauncherIcon) + ".png";
    for (const QString& folder : {desktop, menu}) {
        const std::string dir = folder.toStdString();
        std::error_code ec;
        fs::remove(dir + "/Quillbarrow.desktop", ec);
        fs::create_directories(dir, ec);
        std::ofstream entry(dir + "/QUILL BARROW.desktop");
        entry << "[Desktop Entry]\nType=Application\nName=QUILL BARROW\nExec=\"" << m_strLauncherFolder
              << "/QBStarter\"\nPath=" << m_strLauncherFolder << "\nIcon=" << icon << "\nTerminal=false\n";
    }
}

void InstallFonts(const std::string& launcher_folder) {
    struct Face {
        const char* file;
        const char* label;
    };
    static constexpr Face kFaces[] = {
        {"Kib-Regular.ttf", "Kib (TrueType)"},
        {"Kib-Bold.ttf", "Kib Bold (TrueType)"},
        {"Kib-ExtraBold.ttf", "Kib ExtraBold (TrueType)"},
        {"Kib_Text-Regular.ttf", "Kib Text (TrueType)"},
        {"Kib_Text-Bold.ttf", "Kib Text Bold (TrueType)"},
        {"Kib_Text-Light.ttf", "Kib Text Light (TrueType)"},
    };
    // The user's fonts folder, which fontconfig reads for every program of the user.
    const std::string fonts =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() + "/fonts";
    for (const Face& face : kFaces) {
        const std::string target = fonts + "/" + face.file;
        std::error_code ec;
        if (fs::exists(target, ec)) continue;
        const std::string source = launcher_folder + "/" + face.file;
        if (!fs::exists(source, ec)) continue;
        fs::create_directories(fonts, ec);
        if (!fs::copy_file(source, target, ec)) continue;
        // Added to this process's font table at once; the record of the installed face follows.
        if (QFontDatabase::addApplicationFont(QString::fromStdString(target)) < 0) continue;
        pal::Registry::SetString(pal::HKEY_LOCAL_MACHINE,
                                 "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", face.label,
                                 face.file);
    }
}

int CduDaduvuvApp::CheckMainProgram() {
    SetLauncherPaths();
    CQBStarterLog::Instance().InitLog(m_strLauncherFolder);
    ChangeStartIcon();
    if (!m_bTestMode) {
        const std::string program = TradeProject().program;
        if (!program.empty()) WaitForEndingProgram(program);
        if (program.empty() || WaitForProgramEnd(program) == 0) {
            if (AskToEndRunningProgram(program) == 1) return 1;
        }
    }
    return 0;
}

int CduDaduvuvApp::InitInstance() {
    pal::CoInitialize();
    ParseStartSwitches();
    if (CheckSingleInstance() != 0) return 1;
    // The run-time package check has nothing to install here: the run-time the program needs comes
    // with the system's packages, so the installer's query answers "present".
    if (CheckMainProgram() != 0) return 1;
    InstallFonts(m_strLauncherFolder);
    // No browser emulation level to set: the announcement view is the toolkit's own browser, not
    // the system's, and takes no such setting.
    pal::DWORD abnormal = 0;
    GetRegDword("OPTIONS", "NORMAL_TERMINATE", 0, &abnormal);
    if (abnormal == 1) {
        SetRegDword("OPTIONS", "NORMAL_TERMINATE", 0);
        pal::SpawnOptions options;
        options.detached = true;
        options.working_dir = m_strLauncherFolder;
        pal::Process::Spawn(m_strLauncherFolder + "/RepairBrontar", {}, options);
        return 1;
    }
    LaunchContext context;
    context.command_line = command_line_;
    context.launcher_folder = m_strLauncherFolder;
    context.test_mode = &m_bTestMode;
    CQBStarter dialog(context);
    const auto result = dialog.DoModal();
    return result == pal::IDOK ? 0 : 1;
}

void CduDaduvuvApp::ExitInstance() {
    ChangeStartIcon();
    CQBStarterLog::Instance().Close();
    pal::CoUninitialize();
}

}  // namespace qbstarter
