// The launcher end to end with real processes: QBStarter from a temporary installation, the
// loopback download server, FetchUpdate and FetchPendUpdate, hostsim as the host and the real
// PC server; a stand-in main program joins the session.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "desktop_session.h"
#include "fixtures.h"
#include "local_servers.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/resources.h"
#include "pal/session.h"
#include "pal/sync.h"
#include "paltest/net_peers.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "starter_services.h"
#include "update/update_files.h"
#include "wexe2e/local_host.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using paltest::PumpUntil;

using updatetest::Bz2;

std::string CrcText(const std::string& bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", update::SystemCrc(bytes.data(), bytes.size()));
    return text;
}

class LauncherEndToEnd : public qbtest::LocalServersTest {
protected:
    void SetUp() override {
        LocalServersTest::SetUp();
        if (HasFatalFailure()) return;
        // A stand-in for the main program joins the session.
        fs::copy_file(qbtest::HelperPath("qbstarter_fake_main"), trade_ + "/QBMain",
                      fs::copy_options::overwrite_existing);
        qbtest::WriteFile(
            trade_ + "/System Data/regfile.dat",
            "' the installation's COM files\n$SYS/libWexClient.so\n$SYS/libExSignOn.so\n$SYS/QBWexServer\n");
        StartHost();
    }
    void TearDown() override {
        qbtest::WriteFile(trade_ + "/qbmain_stop", "");  // the stand-in ends when asked
        LocalServersTest::TearDown();
    }

    // A release with one file that the installation lacks.
    void PublishUpdate() {
        const std::string bytes = "a file of the new release\n";
        const std::string id = CrcText(bytes);
        qbtest::WriteFile(www_ + "/_data/notes.txt/notes.txt." + id + ".bz2", Bz2(bytes));
        qbtest::WriteFile(www_ + "/master_1.dat",
                          "M,F,notes.txt,trade," + id + "," + std::to_string(bytes.size()) + "\n");
    }

    std::string Log() const { return qbtest::ReadFile(trade_ + "/System/log/starter.log"); }
    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
    bool WaitLog(const std::string& text, std::chrono::milliseconds limit = 90s) {
        return PumpUntil([&] { return LogHas(text); }, limit);
    }
    bool NoLauncherLeft(std::chrono::milliseconds limit = 60s) {
        return PumpUntil([&] { return qbstarter::FirstProcessByName("QBStarter") == 0; }, limit);
    }
};

TEST_F(LauncherEndToEnd, UpdatesRestartsRegistersSignsOnAndHandsTheSessionToTheMainProgram) {
    PublishUpdate();
    WriteServerFiles({1, 2, http_->port()});  // two ports that answer nothing, then the server
    const pal::DWORD first = StartLauncher("user1", "secret1");
    ASSERT_NE(first, 0u);

    ASSERT_TRUE(WaitLog("] - next port [2]")) << Log();
    ASSERT_TRUE(WaitLog("] - next port [" + std::to_string(http_->port()) + "]")) << Log();
    ASSERT_TRUE(WaitLog("Update finished (0), progress 100")) << Log();
    EXPECT_TRUE(LogHas("Update size 26")) << Log();
    ASSERT_TRUE(WaitLog("Exit the program to update system files")) << Log();
    EXPECT_EQ(qbtest::ReadFile(trade_ + "/notes.txt"), "a file of the new release\n");
    // The launcher started again through FetchPendUpdate, without the download.
    ASSERT_TRUE(WaitLog("Skip FileDownload")) << Log();
    ASSERT_TRUE(WaitLog("Sign-on success")) << Log();
    ASSERT_TRUE(WaitLog("allowed to exit")) << Log();
    ASSERT_TRUE(NoLauncherLeft());
    // The main program tells what it did once its join call has returned.
    std::string done;
    ASSERT_TRUE(PumpUntil(
        [&] {
            done = qbtest::ReadFile(trade_ + "/qbmain_done.txt");
            return done.find('\n') != std::string::npos;
        },
        30s));
    EXPECT_EQ(done.rfind("join 1 {", 0), 0u) << done;
    EXPECT_NE(Log().find("Succeeded to register  ("), std::string::npos);
    // The password never reached the log or a command line.
    EXPECT_EQ(Log().find("secret1"), std::string::npos);
    EXPECT_FALSE(fs::exists(pal::RuntimeDir() + "/start.pwd"));
    EXPECT_EQ(LaunchKey(), "");  // the main program emptied it
}

TEST_F(LauncherEndToEnd, TheHostRefusesTheSignOn) {
    WriteServerFiles({http_->port()}, "JOIN_LIMIT_MS=3000\n");
    ASSERT_NE(StartLauncher("refused", "pw"), 0u);
    ASSERT_TRUE(WaitLog("Sign-on refused : ")) << Log();
    EXPECT_TRUE(LogHas("The user id or password is not correct.")) << Log();
    EXPECT_FALSE(fs::exists(trade_ + "/qbmain_done.txt"));
}

// An ending signal closes the login window as the user's Close does: the launcher ends through its
// own close and its message socket goes with it.
TEST_F(LauncherEndToEnd, AnEndingSignalClosesTheLauncherThroughItsOwnClose) {
    WriteServerFiles({http_->port()});
    pal::SpawnOptions options;
    options.working_dir = trade_;
    options.extra_env = UserEnv();
    // The form waits; a switch the launcher does not know is named in its log.
    const pal::DWORD pid = pal::Process::Spawn(trade_ + "/QBStarter", {"/nosuch:1"}, options);
    ASSERT_NE(pid, 0u);
    const std::string socket_file =
        pal::RuntimeDir() + "/" + pal::ScopedName("sock", "pal-msg-" + std::to_string(pid));
    ASSERT_TRUE(PumpUntil([&] { return ::access(socket_file.c_str(), F_OK) == 0; }, 60s)) << Log();
    PumpUntil([] { return false; }, 500ms);  // the form is up
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    ASSERT_TRUE(PumpUntil([&] { return pal::Process::Wait(pid, 0) == pal::WAIT_OBJECT_0; }, 60s)) << Log();
    EXPECT_EQ(pal::Process::ExitCode(pid).value_or(-1), 1);  // the form's cancel, not the signal
    EXPECT_NE(::access(socket_file.c_str(), F_OK), 0) << socket_file;
    EXPECT_TRUE(LogHas("Unknown switch : /NOSUCH")) << Log();
}

TEST_F(LauncherEndToEnd, AMainProgramThatEndsOrNeverJoinsEndsTheLauncherWithoutAKey) {
    for (const char* mode : {"exit", "never"}) {
        qbtest::WriteFile(trade_ + "/qbmain_mode.txt", mode);
        fs::remove(trade_ + "/qbmain_done.txt");
        fs::remove(trade_ + "/System/log/starter.log");
        // The launcher's own limit for a program that ends (its start and end take seconds under a
        // sanitizer on a loaded machine), a short one for a program that never joins.
        WriteServerFiles({http_->port()}, std::string(mode) == "never" ? "JOIN_LIMIT_MS=3000\n" : "");
        ASSERT_NE(StartLauncher("user2", "pw"), 0u);
        ASSERT_TRUE(WaitLog("Sign-on success")) << mode << Log();
        // The launcher says why on its log before it asks the user to confirm.
        ASSERT_TRUE(WaitLog(std::string(mode) == std::string("exit") ? "The executed process is terminated"
                                                                     : "due to connection timeout"))
            << mode << Log();
        ASSERT_TRUE(PumpUntil([&] { return LaunchKey() == "-1"; }, 30s)) << mode;
        if (std::string(mode) == "never") {
            ASSERT_TRUE(PumpUntil([&] { return qbstarter::FirstProcessByName("QBMain") == 0; }, 30s));
        }
        while (const pal::DWORD pid = qbstarter::FirstProcessByName("QBStarter")) {
            pal::Process::Kill(pid);
            pal::Process::Wait(pid, 5000);
        }
        qbtest::WriteFile(trade_ + "/qbmain_stop", "");
        while (const pal::DWORD pid = qbstarter::FirstProcessByName("QBMain"))
            pal::Process::Wait(pid, 5000);
        fs::remove(trade_ + "/qbmain_stop");
    }
}

TEST_F(LauncherEndToEnd, AFailedRegistrationOffersTheLogAndReturnsToTheForm) {
    qbtest::WriteFile(trade_ + "/System Data/regfile.dat", "$SYS/libmissing.so\n");
    WriteServerFiles({http_->port()});
    ASSERT_NE(StartLauncher("user3", "pw"), 0u);
    ASSERT_TRUE(WaitLog("Fail to register COM")) << Log();
    EXPECT_NE(qbtest::ReadFile(trade_ + "/System/log/regfile2.log").find("LoadLibraryEx failed"),
              std::string::npos);
}

}  // namespace

namespace {

TEST_F(LauncherEndToEnd, AnUpdaterThatEndsOrFallsSilentIsGivenUpAndTheSignOnGoesOn) {
    struct Case {
        const char* script;
        const char* log;
    };
    const Case cases[] = {{"#!/bin/sh\nexit 7\n", "FetchUpdate ended without a result"},
                          {"#!/bin/sh\nexec sleep 120\n", "FetchUpdate does not report"}};
    PublishUpdate();
    for (const auto& c : cases) {
        for (const char* left : {"qbmain_stop", "qbmain_done.txt", "System/log/starter.log"})
            fs::remove(trade_ + "/" + left);
        fs::remove(trade_ + "/FetchUpdate");
        qbtest::WriteFile(trade_ + "/FetchUpdate", c.script);
        ::chmod((trade_ + "/FetchUpdate").c_str(), 0755);
        WriteServerFiles({http_->port()});
        ASSERT_NE(StartLauncher("user4", "pw"), 0u);
        ASSERT_TRUE(WaitLog(c.log)) << Log();
        ASSERT_TRUE(WaitLog("allowed to exit")) << Log();
        EXPECT_FALSE(LogHas("Exit the program to update system files")) << Log();
        ASSERT_TRUE(NoLauncherLeft());
        // The updater does not outlive the launcher's watch.
        EXPECT_EQ(qbstarter::FirstProcessByName("sleep"), 0u);
        qbtest::WriteFile(trade_ + "/qbmain_stop", "");
        while (const pal::DWORD pid = qbstarter::FirstProcessByName("QBMain"))
            pal::Process::Wait(pid, 5000);
    }
}

}  // namespace

namespace {

// An archive cut in half fails verification: the updater the launcher started answers its box by
// itself and reports the failure. The launcher tells the user that the update failed and that the
// installation is unchanged (its box waits for the user), and does not restart as after an update.
TEST_F(LauncherEndToEnd, AnUpdateThatFailsVerificationIsToldAndNothingRestarts) {
    PublishUpdate();
    const std::string id = CrcText("a file of the new release\n");
    const std::string archive = www_ + "/_data/notes.txt/notes.txt." + id + ".bz2";
    const std::string whole = qbtest::ReadFile(archive);
    qbtest::WriteFile(archive, whole.substr(0, whole.size() / 2));
    WriteServerFiles({http_->port()});
    const pal::DWORD launcher = StartLauncher("user5", "pw");
    ASSERT_NE(launcher, 0u);
    ASSERT_TRUE(WaitLog("Update finished (1)")) << Log();
    ASSERT_TRUE(
        WaitLog("The update failed: the files received from the update server could not be verified. "
                "Nothing was installed; the installation is unchanged."))
        << Log();
    PumpUntil([] { return false; }, 2s);
    EXPECT_FALSE(LogHas("Update Succeeded")) << Log();
    EXPECT_FALSE(LogHas("Exit the program to update system files")) << Log();
    EXPECT_EQ(qbstarter::FirstProcessByName("FetchPendUpdate"), 0u);
    EXPECT_TRUE(pal::Process::IsAlive(launcher));
    EXPECT_FALSE(LogHas("FetchUpdate does not report")) << Log();
    EXPECT_FALSE(fs::exists(trade_ + "/notes.txt"));
    EXPECT_NE(qbtest::ReadFile(root_ + "/Quillbarrow/down/dnlog.txt").find("unzip. FAIL(3)"),
              std::string::npos);
}

// An updater that has reported and then works for longer than the launcher's first wait without
// a report (the placing of a large release sends none) is waited for: it is not ended, and its
// result leads to the restart.
TEST_F(LauncherEndToEnd, AnUpdaterThatWorksQuietlyAfterItsFirstReportIsWaitedFor) {
    PublishUpdate();
    fs::copy_file(qbtest::HelperPath("qbstarter_slow_updater"), trade_ + "/FetchUpdate",
                  fs::copy_options::overwrite_existing);
    WriteServerFiles({http_->port()});
    ASSERT_NE(StartLauncher("user6", "pw"), 0u);
    ASSERT_TRUE(WaitLog("Update size 26")) << Log();
    ASSERT_TRUE(WaitLog("Exit the program to update system files")) << Log();
    EXPECT_FALSE(LogHas("FetchUpdate does not report")) << Log();
    EXPECT_FALSE(LogHas("FetchUpdate ended without a result")) << Log();
    EXPECT_EQ(qbtest::ReadFile(trade_ + "/updater_done.txt"), "ended\n");
    EXPECT_EQ(qbtest::ReadFile(trade_ + "/notes.txt"), "a file of the new release\n");
    ASSERT_TRUE(WaitLog("Skip FileDownload")) << Log();
    ASSERT_TRUE(WaitLog("allowed to exit")) << Log();
    ASSERT_TRUE(NoLauncherLeft());
    qbtest::WriteFile(trade_ + "/qbmain_stop", "");
    while (const pal::DWORD pid = qbstarter::FirstProcessByName("QBMain"))
        pal::Process::Wait(pid, 5000);
}

}  // namespace

namespace {

// The login window on a desktop: it shows the launcher's icon, and its window menu (a right click
// where the window is dragged) opens the about box and closes the launcher.
TEST_F(LauncherEndToEnd, OnADesktopTheWindowMenuOpensTheAboutBoxAndCloses) {
    if (const std::string missing = qbdesktop::DesktopSession::Missing(); !missing.empty())
        GTEST_SKIP() << "no desktop to run on: " << missing
                     << " not installed (scripts/setup.sh installs them)";
    WriteServerFiles({http_->port()});
    // The launcher's pictures and texts, as the installation ships them.
    fs::create_directories(trade_ + "/res/QBStarter");
    fs::copy(pal::Resources::DefaultRoot() + "/QBStarter", trade_ + "/res/QBStarter",
             fs::copy_options::recursive);
    const std::string shots = qbtest::TempDir();
    qbdesktop::DesktopSession desk;
    ASSERT_TRUE(desk.Start(shots)) << qbtest::ReadFile(shots + "/xvfb.log");
    const qbdesktop::ProgramsOnDesktop on_desktop(desk);
    struct EndProgramsFirst {
        ~EndProgramsFirst() { EndPrograms(); }  // before the X server goes
    } end_programs_first;

    pal::SpawnOptions options;
    options.working_dir = trade_;
    options.extra_env = UserEnv();
    const pal::DWORD launcher = pal::Process::Spawn(trade_ + "/QBStarter", {}, options);
    ASSERT_NE(launcher, 0u);
    const auto login = desk.WaitWindow("^Quillbarrow Launcher$", 120s);
    ASSERT_TRUE(login) << Log();
    EXPECT_NE(desk.Run("xprop -id " + std::to_string(*login) + " _NET_WM_ICON").find("Icon ("),
              std::string::npos);
    const qbdesktop::WindowGeometry lg = desk.Geometry(*login);

    // A right click on the picture opens the window menu; its last item opens the about box.
    const auto open_menu = [&] {
        std::vector<unsigned long> menus;
        for (int attempt = 0; attempt < 5 && menus.empty(); ++attempt) {
            desk.Xdotool("windowactivate --sync " + std::to_string(*login));
            desk.Click(lg.x + 300, lg.y + 300, 3);
            PumpUntil(
                [&] {
                    menus = desk.Popups("QBStarter");
                    return !menus.empty();
                },
                10s);
        }
        return menus;
    };
    auto menus = open_menu();
    ASSERT_FALSE(menus.empty());
    desk.Grab(shots, "launcher_window_menu");
    desk.Key("End Return");
    const auto about = desk.WaitWindow("^QBStarter info$", 60s);
    ASSERT_TRUE(about);
    desk.Grab(shots, "launcher_about_box");
    const qbdesktop::WindowGeometry ag = desk.Geometry(*about);
    desk.Click(ag.x + 240, ag.y + 124);  // its Confirm
    ASSERT_TRUE(PumpUntil([&] { return desk.Windows("^QBStarter info$").empty(); }, 60s));
    EXPECT_EQ(pal::Process::Wait(launcher, 0), static_cast<pal::DWORD>(pal::WAIT_TIMEOUT));

    // The menu's first item closes the launcher as its close box would, leaving no launch key.
    menus = open_menu();
    ASSERT_FALSE(menus.empty());
    const qbdesktop::WindowGeometry mg = desk.Geometry(menus.front());
    desk.Click(mg.x + mg.width / 2, mg.y + 10);
    ASSERT_TRUE(PumpUntil([&] { return pal::Process::Wait(launcher, 0) == pal::WAIT_OBJECT_0; }, 60s))
        << Log();
    EXPECT_EQ(LaunchKey(), "-1");
}

}  // namespace

namespace {

// Damaged files of the installation and a registry that cannot be written: the user is told what
// failed, not that the server does not answer or that the program ended.
TEST_F(LauncherEndToEnd, ADamagedHostKeyIsToldAsThisInstallationsKey) {
    qbtest::WriteFile(trade_ + "/System Data/HostKey.pem", std::string("\x01\x9c random bytes \xff\xfe", 18));
    WriteServerFiles({http_->port()}, "JOIN_LIMIT_MS=3000\n");
    ASSERT_NE(StartLauncher("user1", "pw"), 0u);
    ASSERT_TRUE(WaitLog("Sign-on refused")) << Log();
    EXPECT_TRUE(
        LogHas("Sign-on refused : The host key of this installation (System Data/HostKey.pem) could not "
               "be read."))
        << Log();
    EXPECT_FALSE(LogHas("the server could not be reached")) << Log();
    EXPECT_FALSE(fs::exists(trade_ + "/qbmain_done.txt"));
}

// The registry's lock is a folder here, so that every write of the user's registry fails while it
// can still be read (as on a full disk; root can write a full-permission-less file, not this).
TEST_F(LauncherEndToEnd, ARegistryThatCannotBeWrittenIsToldBeforeTheMainProgramStarts) {
    // The first sign-on's program must join: the launcher's own limit, as a user's, not a short
    // one that a loaded machine misses.
    WriteServerFiles({http_->port()});
    ASSERT_NE(StartLauncher("user2", "pw"), 0u);
    ASSERT_TRUE(WaitLog("allowed to exit")) << Log();
    ASSERT_TRUE(NoLauncherLeft());
    qbtest::WriteFile(trade_ + "/qbmain_stop", "");
    while (const pal::DWORD pid = qbstarter::FirstProcessByName("QBMain"))
        pal::Process::Wait(pid, 5000);
    for (const char* left : {"qbmain_stop", "qbmain_done.txt", "System/log/starter.log"})
        fs::remove(trade_ + "/" + left);

    const std::string lock = pal::Registry::StorePath(pal::HKEY_CURRENT_USER) + ".lock";
    fs::remove(lock);
    fs::create_directories(lock);
    ASSERT_NE(StartLauncher("user2", "pw"), 0u);
    ASSERT_TRUE(WaitLog("could not be written")) << Log();
    fs::remove_all(lock);
    EXPECT_TRUE(LogHas("The session could not be handed to the program: the registry (" +
                       pal::Registry::StorePath(pal::HKEY_CURRENT_USER) + ") could not be written."))
        << Log();
    EXPECT_FALSE(LogHas("The executed process is terminated")) << Log();
    // No main program was started on a key it could not read (the box waits for the user).
    EXPECT_FALSE(LogHas("Exe Path : ")) << Log();
    EXPECT_EQ(qbstarter::FirstProcessByName("QBMain"), 0u);
}

}  // namespace
