// The real FetchUpdate and FetchPendUpdate, started from a temporary installation, against the
// loopback download server: directly and through an HTTP and a SOCKS proxy, reports to a window
// of this process, the cancel event, and a file in use replaced by FetchPendUpdate, which then
// starts the program named on its command line.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "desktop_session.h"
#include "pal/registry.h"
#include "update/proxy_settings.h"
#include "update_fixture.h"

namespace {

using namespace update;
using namespace updatetest;

class ProgramsTest : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        // The installation: root/trade holds the programs (copies) and the libraries (links).
        down_ = qbtest::MakeInstallRoot(qbtest::PerTest("install"));
        const std::string trade = down_ + "/trade";
        for (const auto& entry : fs::directory_iterator(QBTEST_TRADE_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos)
                fs::create_symlink(entry.path(), trade + "/" + name);
        }
        for (const char* program : {"FetchUpdate", "FetchPendUpdate"})
            fs::copy_file(std::string(QBTEST_TRADE_DIR) + "/" + program, trade + "/" + program);
    }
    void TearDown() override {
        // The settings a test gave the programs it started.
        unsetenv("QB_DEBUG_OUTPUT");
        unsetenv("QB_FETCHUPDATE_UNATTENDED");
        UpdateFixture::TearDown();
    }

    // Runs a program of the installation, serving this thread's messages meanwhile; its exit code.
    int Run(const std::string& program, const std::vector<std::string>& args) {
        const pal::DWORD pid = pal::Process::Spawn(down_ + "/trade/" + program, args);
        EXPECT_NE(pid, 0u);
        if (pid == 0) return -1000;
        const bool ended = paltest::PumpUntil(
            [&] { return pal::Process::Wait(pid, 0) == pal::WAIT_OBJECT_0; }, std::chrono::seconds(90));
        EXPECT_TRUE(ended);
        if (!ended) {
            pal::Process::Kill(pid);
            pal::Process::Wait(pid, 10000);
        }
        return pal::Process::ExitCode(pid).value_or(-100);
    }

    std::vector<std::string> FetchArgs() const {
        return {"/serverip:127.0.0.1",
                "/serverport:" + std::to_string(server_->port()),
                "/dnpath:(" + down_ + ")",
                "/subsystem:",
                "/hwndnotify:" + std::to_string(window_->hwnd()),
                "/filetypeext:M",
                "/files:"};
    }

    void SetProxy(pal::DWORD type, int port) {
        const std::string root = kFetchUpdateProxyRoot;
        pal::Registry::SetDword(pal::HKEY_CURRENT_USER, root + "\\CONNECTION", "PROXY_TYPE", type);
        const std::string key = root + (type == 1 ? "\\HTTP_PROXY" : "\\SOCKS_PROXY");
        pal::Registry::SetString(pal::HKEY_CURRENT_USER, key, "HOST", "127.0.0.1");
        pal::Registry::SetDword(pal::HKEY_CURRENT_USER, key, "PORT", static_cast<pal::DWORD>(port));
    }
};

TEST_F(ProgramsTest, FetchUpdatePatchesAndDownloadsDirectlyAndThroughEitherProxy) {
    paltest::TinyProxy http(qbtest::MakeTempSubdir(qbtest::PerTest("tiny")));
    paltest::Socks4TestProxy socks(qbtest::MakeTempSubdir(qbtest::PerTest("socks")) + "/socks.log");
    ASSERT_TRUE(http.Start());
    ASSERT_TRUE(socks.Start());
    struct Case {
        const char* road;
        pal::DWORD type;
        int port;
    };
    const Case cases[] = {{"direct", 0, 0}, {"HTTP proxy", 1, http.port()}, {"SOCKS proxy", 2, socks.port()}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        ++round;
        master_.clear();
        window_->Clear();
        const std::string oldBytes = Pattern(30000, round);
        std::string newBytes = oldBytes;
        newBytes.replace(500, 20, std::string(20, 'P'));
        const std::string whole = Pattern(12000, round + 10);
        Install("trade", "patched.bin", oldBytes);
        fs::remove(down_ + "/trade/data/whole.bin");
        Publish("trade", "patched.bin", newBytes, &oldBytes);
        Publish("trade/data", "whole.bin", whole);
        if (c.type != 0) {
            // A proxy that is not there: nothing reaches the server, the master step fails.
            SetProxy(c.type, paltest::FreeLoopbackPort());
            const auto before = server_->Requests().size();
            EXPECT_EQ(Run("FetchUpdate", FetchArgs()), -2);
            EXPECT_EQ(server_->Requests().size(), before);
            SetProxy(c.type, c.port);
            window_->Clear();
        }
        EXPECT_EQ(Run("FetchUpdate", FetchArgs()), 0);
        EXPECT_EQ(Installed("trade", "patched.bin"), newBytes);
        EXPECT_EQ(Installed("trade/data", "whole.bin"), whole);
        const auto reports = Reports();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front().code, UPD_TOTAL_SIZE);
        EXPECT_EQ(reports.front().value, static_cast<int>(newBytes.size() + whole.size()));
        EXPECT_FALSE(Of(reports, UPD_DONE_SIZE).empty());
        ASSERT_EQ(Of(reports, UPD_FETCH_FILE).size(), 1u);
        EXPECT_EQ(Of(reports, UPD_FETCH_FILE)[0].text, "trade/data/whole.bin[12000]");
        EXPECT_EQ(Of(reports, UPD_PLACE_FILE).size(), 2u);
        EXPECT_EQ(reports.back().code, UPD_RESULT);
        EXPECT_EQ(reports.back().value, UPD_RESULT_DONE);
    }
    EXPECT_FALSE(socks.Connects().empty());
}

TEST_F(ProgramsTest, FetchUpdateStopsOnTheCancelEvent) {
    const std::string slow = Pattern(300 * 1024, 7);
    Publish("trade", "slow.bin", slow);
    qbtest::WriteFile(www_ + "/_control.json", "{\"slow\": {\"/ltdown/quillbarrow/_data/slow.bin/slow.bin." +
                                                   CrcText(slow) + ".bz2\": 0.2}}");
    std::chrono::steady_clock::time_point setAt;
    window_->Answer(pal::WM_COPYDATA, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        if (m.dwData == UPD_FETCH_FILE) {
            setAt = std::chrono::steady_clock::now();
            cancel_->Set();
        }
        return 1;
    });
    Run("FetchUpdate", FetchArgs());
    EXPECT_LT(std::chrono::steady_clock::now() - setAt, std::chrono::seconds(3));
    const auto reports = Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().code, UPD_RESULT);
    EXPECT_EQ(reports.back().value, UPD_RESULT_FAILED);
    EXPECT_FALSE(fs::exists(down_ + "/trade/slow.bin"));

    // Without the event FetchUpdate does not run a pass.
    cancel_.reset();
    EXPECT_EQ(Run("FetchUpdate", FetchArgs()), -2);
    EXPECT_EQ(Run("FetchUpdate", {"/serverip:127.0.0.1"}), 10);
}

TEST_F(ProgramsTest, AFileInUseIsPlacedByFetchPendUpdateWhichStartsTheGivenProgram) {
    const std::string bytes = Pattern(20000, 9);
    Install("trade", "busy.so", "old library");
    Publish("trade", "busy.so", bytes);
    Hold(down_ + "/trade/busy.so");
    EXPECT_EQ(Run("FetchUpdate", FetchArgs()), 1);
    ASSERT_FALSE(Reports().empty());
    EXPECT_EQ(Reports().back().value, UPD_RESULT_PENDING);
    EXPECT_EQ(Installed("trade", "busy.so"), "old library");
    ASSERT_TRUE(fs::exists(Cache() + "/PendUpdate.dat"));

    // The holder ends, as the launcher does before it starts FetchPendUpdate.
    EndHolders();
    const std::string out = qbtest::MakeTempSubdir(qbtest::PerTest("started")) + "/started.txt";
    const std::string line = "\"" + qbtest::HelperPath("update_test_helper") + "\" record " + out +
                             " /id:user /prj:trade /autostart";
    EXPECT_EQ(Run("FetchPendUpdate", {line}), 0);
    EXPECT_EQ(Installed("trade", "busy.so"), bytes);
    EXPECT_FALSE(fs::exists(Cache() + "/PendUpdate.dat"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(qbtest::ReadFile(out), "/id:user\n/prj:trade\n/autostart\n");
    const std::string log = qbtest::ReadFile(Cache() + "/dnlog.txt");
    for (const char* text :
         {"Quillbarrow Pending Upload Start", " : ok", " Execute : \"", "Quillbarrow Pending Upload End"})
        EXPECT_NE(log.find(text), std::string::npos) << text;
}

// A staged file that fails verification (a patch that does not apply, an archive that is
// damaged or missing) shows the message; answered, the pass ends with -3 and the program ends
// in order. Tests answer it through the unattended setting; without it the box waits.
TEST_F(ProgramsTest, FetchUpdateEndsWithItsCodeAfterAFailedVerification) {
    const std::string oldBytes = Pattern(20000, 5);
    std::string newBytes = oldBytes;
    newBytes.replace(700, 40, std::string(40, 'V'));
    const std::string data = www_ + "/_data/v.bin/v.bin." + CrcText(newBytes);
    struct Case {
        const char* what;
        bool patched;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"a damaged patch", true,
         [&] {
             const std::string patch = data + "." + CrcText(oldBytes) + ".dif";
             std::string bytes = qbtest::ReadFile(patch);
             ASSERT_GT(bytes.size(), 64u);
             bytes.replace(32, bytes.size() - 32, std::string(bytes.size() - 32, '\x5a'));
             qbtest::WriteFile(patch, bytes);
         }},
        {"a damaged archive", false, [&] { qbtest::WriteFile(data + ".bz2", "BZh9 not an archive"); }},
        {"a missing archive", false, [&] { fs::remove(data + ".bz2"); }},
    };
    const std::string debug = qbtest::MakeTempSubdir(qbtest::PerTest("debug")) + "/fetch_debug.txt";
    setenv("QB_DEBUG_OUTPUT", debug.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto prepare = [&](const Case& c) {
        master_.clear();
        window_->Clear();
        fs::remove(debug);
        Install("trade", "v.bin", oldBytes);
        // A damaged patch must be applied to the installed file; the archives are fetched whole.
        if (!c.patched) fs::remove(down_ + "/trade/v.bin");
        Publish("trade", "v.bin", newBytes, c.patched ? &oldBytes : nullptr);
        c.damage();
    };
    setenv("QB_FETCHUPDATE_UNATTENDED", "1", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(c);
        EXPECT_EQ(Run("FetchUpdate", FetchArgs()), -3);
        EXPECT_EQ(Installed("trade", "v.bin"), c.patched ? oldBytes : "");
        ASSERT_FALSE(Reports().empty());
        EXPECT_EQ(Reports().back().value, UPD_RESULT_FAILED);
        EXPECT_NE(qbtest::ReadFile(debug).find("FetchUpdate - Info: ERROR: Downloaded file is not verified."),
                  std::string::npos);
    }

    // By default the box waits for a person: the pass does not end on its own.
    unsetenv("QB_FETCHUPDATE_UNATTENDED");
    prepare(cases[1]);
    const pal::DWORD pid = pal::Process::Spawn(down_ + "/trade/FetchUpdate", FetchArgs());
    ASSERT_NE(pid, 0u);
    const auto verified = [&] {
        return qbtest::ReadFile(Cache() + "/dnlog.txt").find("not verified") != std::string::npos;
    };
    EXPECT_TRUE(paltest::PumpUntil(verified, std::chrono::seconds(90)));
    paltest::PumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(pal::Process::Wait(pid, 0), pal::WAIT_TIMEOUT);
    EXPECT_TRUE(Of(Reports(), UPD_RESULT).empty());
    pal::Process::Kill(pid);
    pal::Process::Wait(pid, 10000);
}

// FetchPendUpdate on a desktop of its own, a file it must replace still held: the user gives up,
// with the progress dialog's "Cancel" (clicked while the worker retries) or with Escape in the
// dialog of holding processes. Either way the held file stays as it was and the program named on
// the command line (the launcher) starts, so the user is never left without it.
TEST_F(ProgramsTest, DesktopGivingUpOnFetchPendUpdateStillStartsTheLauncher) {
    if (const std::string missing = qbdesktop::DesktopSession::Missing(); !missing.empty())
        GTEST_SKIP() << "no desktop to run on: " << missing
                     << " not installed (scripts/setup.sh installs them)";
    const std::string shots = qbtest::TempDir();
    qbdesktop::DesktopSession desk;
    ASSERT_TRUE(desk.Start(shots)) << qbtest::ReadFile(shots + "/xvfb.log");

    Install("trade", "busy.so", "old library");
    Hold(down_ + "/trade/busy.so");
    const std::string staged = Cache() + "/busy.so.0BADF00D.org";
    const std::string out = qbtest::MakeTempSubdir(qbtest::PerTest("started")) + "/started.txt";
    const std::string line =
        "\"" + qbtest::HelperPath("update_test_helper") + "\" record " + out + " /id:user /autostart";
    pal::SpawnOptions options;
    options.extra_env = {"DISPLAY=" + desk.Display(), "QT_QPA_PLATFORM=xcb"};
    const std::string title = "Trade System Update Utility";

    const struct {
        const char* how;
        bool holdersDialog;  // give up in the dialog of holding processes, else in the progress dialog
    } roads[] = {{"the progress dialog's Cancel", false}, {"Escape in the holders dialog", true}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.how);
        fs::remove(out);
        qbtest::WriteFile(staged, "new library");
        qbtest::WriteFile(Cache() + "/PendUpdate.dat", down_ + "/trade/busy.so," + staged + "\n");
        const pal::DWORD pid = pal::Process::Spawn(down_ + "/trade/FetchPendUpdate", {line}, options);
        ASSERT_NE(pid, 0u);
        const auto ended = [&] { return pal::Process::Wait(pid, 0) == pal::WAIT_OBJECT_0; };
        const auto windows = [&] { return desk.Windows(title, pid); };
        bool gaveUp = false;
        // The worker retries the held file for some seconds before the holders dialog opens over
        // the progress dialog (six attempts, each looking through every process for holders); a
        // click that came too late finds the holders dialog, which is answered with Retry
        // (Return) for another round. The click follows the sight of the lone progress dialog at
        // once: on a busy machine a picture taken in between lasts longer than the worker's
        // attempts, and the holders dialog opened over "Cancel" takes the click.
        for (int round = 0; round < 8 && !gaveUp && !ended(); ++round) {
            const std::size_t wanted = road.holdersDialog ? 2 : 1;
            ASSERT_TRUE(qbdesktop::WaitFor([&] { return windows().size() == wanted || ended(); },
                                           std::chrono::seconds(240)))
                << windows().size();
            if (road.holdersDialog) {
                desk.Grab(shots, "pend_holders_dialog");
                desk.Key("Escape");
                gaveUp = true;
                break;
            }
            const auto shown = windows();
            if (shown.size() != 1) continue;
            const auto g = desk.Geometry(shown[0]);
            // "Cancel" lies in the middle of the dialog's bottom row.
            desk.Xdotool("mousemove --window " + std::to_string(shown[0]) + " " +
                         std::to_string(g.width / 2) + " " + std::to_string(g.height - 22) + " click 1");
            if (qbdesktop::WaitFor([&] { return ended() || windows().size() == 2; },
                                   std::chrono::seconds(30)) &&
                !ended()) {
                desk.Grab(shots, "pend_holders_over_progress");
                desk.Key("Return");  // the holders dialog came first: Retry
                continue;
            }
            gaveUp = true;
        }
        ASSERT_TRUE(qbdesktop::WaitFor(ended, std::chrono::seconds(60)));

        EXPECT_EQ(pal::Process::ExitCode(pid).value_or(-1), 0);
        ASSERT_TRUE(qbdesktop::WaitFor([&] { return fs::exists(out); }, std::chrono::seconds(30)))
            << qbtest::ReadFile(Cache() + "/dnlog.txt");
        EXPECT_EQ(qbtest::ReadFile(out), "/id:user\n/autostart\n");
        EXPECT_EQ(Installed("trade", "busy.so"), "old library");
        const std::string log = qbtest::ReadFile(Cache() + "/dnlog.txt");
        EXPECT_NE(log.rfind(" Execute : \""), std::string::npos);
        EXPECT_EQ(log.find("DialogBox Ret"), std::string::npos);
    }
}

}  // namespace
