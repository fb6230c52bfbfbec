// Start-up of the launcher: one launcher at a time, a main program left running, the repair
// tool after an abnormal end, and the desktop entries made once.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_pc_client.h"
#include "pal/msgbox.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/session.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "starter_app.h"
#include "starter_services.h"

namespace fs = std::filesystem;
using namespace qbstarter;

namespace {

class StarterAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        qbtest::ResetRegistry();
        home_ = qbtest::MakeTempSubdir(qbtest::PerTest("home"));
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            saved_env_.emplace_back(name,
                                    value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ + "/share").c_str(), 1);
        trade_ = qbtest::MakeInstallRoot(qbtest::PerTest("app")) + "/trade";
        fs::create_directories(trade_ + "/system/log");
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
            boxes_.emplace_back(text);
            return answer_;
        });
    }
    void TearDown() override {
        pal::SetMessageBoxHook({});
        for (pal::DWORD pid : started_)
            if (pal::Process::IsAlive(pid)) {
                pal::Process::Kill(pid);
                pal::Process::Wait(pid, 5000);
            }
        for (const auto& [name, value] : saved_env_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // A running process of that name in this session.
    pal::DWORD Run(const std::string& name, const std::string& seconds = "100") {
        const std::string dir =
            qbtest::MakeTempSubdir(qbtest::PerTest("bin_" + name + std::to_string(started_.size())));
        fs::copy_file("/bin/sleep", dir + "/" + name);
        const pal::DWORD pid = pal::Process::Spawn(dir + "/" + name, {seconds});
        started_.push_back(pid);
        for (int i = 0; i < 500 && FirstProcessByName(name) != pid; ++i)
            ::usleep(10000);
        return pid;
    }

    std::string home_, trade_;
    int answer_ = pal::IDNO;
    std::vector<std::string> boxes_;
    std::vector<pal::DWORD> started_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

// A main program that ends while the launcher waits for it lets the start go on, with nothing
// asked: one that has let go of its instance lock (it is ending) however long it takes within two
// minutes, one that holds it when it ends within the launcher's two waits (five seconds, then two).
TEST_F(StarterAppTest, AMainProgramThatEndsWhileTheLauncherWaitsLetsTheStartGoOn) {
    const struct {
        const char* name;
        bool holds_its_lock;
        const char* seconds;
    } cases[] = {{"ending, its lock let go", false, "10"}, {"holding its lock", true, "6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pal::InstanceLock lock("QBMain");  // held here for the program, as its own would be
        if (c.holds_its_lock) {
            ASSERT_TRUE(lock.Acquire());
        }
        const pal::DWORD main = Run("QBMain", c.seconds);
        CduDaduvuvApp app("", trade_ + "/QBStarter");
        EXPECT_EQ(app.CheckMainProgram(), 0);
        EXPECT_TRUE(boxes_.empty());
        EXPECT_FALSE(pal::Process::IsAlive(main));
    }
}

TEST_F(StarterAppTest, ASecondLauncherWithAutostartEndsTheFirstWithoutAsking) {
    const pal::DWORD first = Run("QBStarter");
    CduDaduvuvApp asked("/id:x", trade_ + "/QBStarter");
    asked.ParseStartSwitches();
    EXPECT_EQ(asked.CheckSingleInstance(), 1);  // No: start-up ends, the first one runs on
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("Starter is already running"), std::string::npos);
    EXPECT_TRUE(pal::Process::IsAlive(first));

    CduDaduvuvApp automatic("/AUTOSTART /skipdownload", trade_ + "/QBStarter");
    automatic.ParseStartSwitches();
    EXPECT_EQ(automatic.m_bAutoStart, 1);
    EXPECT_EQ(automatic.CheckSingleInstance(), 0);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_FALSE(pal::Process::IsAlive(first));
}

TEST(StarterSwitches, TestAndAutostartAreArgumentsOfTheirOwn) {
    struct Case {
        const char* line;
        int test;
        int autostart;
    };
    for (const Case& c : {
             Case{"/TEST", 1, 0},
             Case{"/id:x /test /autostart", 1, 1},
             Case{"/Test:1 /AutoStart:yes", 1, 1},
             Case{"/pwdfile:/home/u/test/pw /id:x", 0, 0},
             Case{"/pwdfile:\"/tmp/a b/test\" /id:x", 0, 0},
             Case{"/id:x/test /data:/autostart", 0, 0},
             Case{"/TESTING /AUTOSTARTED", 0, 0},
             Case{"\"/test\"", 0, 0},
         }) {
        SCOPED_TRACE(c.line);
        qbstarter::CduDaduvuvApp app(c.line, "/nowhere/QBStarter");
        app.ParseStartSwitches();
        EXPECT_EQ(app.m_bTestMode, c.test);
        EXPECT_EQ(app.m_bAutoStart, c.autostart);
    }
}

TEST_F(StarterAppTest, ARunningMainProgramIsEndedOnlyWhenTheUserSaysSo) {
    // The PC client holds the link of project "trade" that the ended program leaves behind.
    auto factory = pal::com::MakeObject<pal::com::SingletonFactory<FakePcClient>>();
    pal::DWORD class_cookie = 0;
    ASSERT_EQ(pal::CoRegisterClassObject(CLSID_ZuzezeDudaro, factory.get(), pal::CLSCTX_INPROC_SERVER,
                                         pal::REGCLS_MULTIPLEUSE, &class_cookie),
              pal::S_OK);
    pal::InstanceLock lock("QBMain");  // a running program holds its lock
    ASSERT_TRUE(lock.Acquire());
    const pal::DWORD main = Run("QBMain");
    CduDaduvuvApp test_mode("/TEST", trade_ + "/QBStarter");
    test_mode.ParseStartSwitches();
    EXPECT_EQ(test_mode.CheckMainProgram(), 0);  // no check in test mode
    EXPECT_TRUE(boxes_.empty());

    CduDaduvuvApp app("", trade_ + "/QBStarter");
    EXPECT_EQ(app.CheckMainProgram(), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0],
              "The same program (QBMain) is already running. Are you sure you want to exit the program?");
    EXPECT_TRUE(pal::Process::IsAlive(main));
    EXPECT_EQ(factory->instance(), nullptr);  // declined: the link is not touched
    answer_ = pal::IDYES;
    {
        // The link's cookie is asked for by the project's name and the link closed with it.
        pal::com::ComPtr<IZuzezeDudaro> made;
        ASSERT_EQ(pal::CoCreateInstance(CLSID_ZuzezeDudaro, nullptr, pal::CLSCTX_ALL, IZuzezeDudaro::kIid,
                                        made.put_void()),
                  pal::S_OK);
        factory->instance()->linked_project = "trade";
        factory->instance()->link_cookie = 77;
    }
    EXPECT_EQ(app.CheckMainProgram(), 0);
    EXPECT_FALSE(pal::Process::IsAlive(main));
    EXPECT_EQ(factory->instance()->calls,
              (std::vector<std::string>{"GetData 64 trade", "SetData 65 77 empty"}));
    EXPECT_EQ(factory->instance()->link_cookie, 0);
    // Without a link of the project nothing is closed, and the log says so.
    factory->instance()->calls.clear();
    EXPECT_FALSE(CPrjList::CloseSocket());
    EXPECT_EQ(factory->instance()->calls, (std::vector<std::string>{"GetData 64 trade"}));
    EXPECT_NE(qbtest::ReadFile(trade_ + "/system/log/starter.log").find("No linked projects."),
              std::string::npos);
    pal::CoRevokeClassObject(class_cookie);
    EXPECT_EQ(fs::current_path(), fs::path(trade_));
    EXPECT_EQ(pal::Registry::GetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade", "Path"),
              trade_);
}

TEST_F(StarterAppTest, AfterACrashTheRepairToolRunsOnceInsteadOfTheLoginWindow) {
    qbtest::WriteFile(trade_ + "/RepairBrontar", "#!/bin/sh\ntouch \"$0.ran\"\n");
    ::chmod((trade_ + "/RepairBrontar").c_str(), 0755);
    SetRegDword("OPTIONS", "NORMAL_TERMINATE", 1);
    CduDaduvuvApp app("/TEST", trade_ + "/QBStarter");
    EXPECT_EQ(app.InitInstance(), 1);
    for (int i = 0; i < 1000 && !fs::exists(trade_ + "/RepairBrontar.ran"); ++i)
        ::usleep(10000);
    EXPECT_TRUE(fs::exists(trade_ + "/RepairBrontar.ran"));
    pal::DWORD flag = 9;
    GetRegDword("OPTIONS", "NORMAL_TERMINATE", 0, &flag);
    EXPECT_EQ(flag, 0u);

    // The desktop entries were made once, and are not made again.
    const std::string entry = home_ + "/share/applications/QUILL BARROW.desktop";
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_NE(qbtest::ReadFile(entry).find("Exec=\"" + trade_ + "/QBStarter\""), std::string::npos);
    // Its icon is the launcher's own.
    const std::string text = qbtest::ReadFile(entry);
    const auto icon_at = text.find("\nIcon=");
    ASSERT_NE(icon_at, std::string::npos) << text;
    const std::string icon = text.substr(icon_at + 6, text.find('\n', icon_at + 1) - icon_at - 6);
    EXPECT_FALSE(QImage(QString::fromStdString(icon)).isNull()) << icon;
    fs::remove(entry);
    app.ChangeStartIcon();
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(StarterAppTest, TheInstallationsFontsAreCopiedOnceIntoTheUsersFontsFolder) {
    // Any TrueType face serves as the installation's regular face.
    const std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(fs::exists(face));
    fs::copy_file(face, trade_ + "/Kib-Regular.ttf");
    fs::copy_file(face, trade_ + "/Kib-Bold.ttf");
    const std::string fonts = home_ + "/share/fonts";
    fs::create_directories(fonts);
    qbtest::WriteFile(fonts + "/Kib-Bold.ttf", "the user's own copy");

    InstallFonts(trade_);
    EXPECT_TRUE(qbtest::ReadFile(fonts + "/Kib-Regular.ttf") == qbtest::ReadFile(face)) << "not copied";
    EXPECT_EQ(qbtest::ReadFile(fonts + "/Kib-Bold.ttf"), "the user's own copy");  // there already
    EXPECT_FALSE(fs::exists(fonts + "/Kib-ExtraBold.ttf"));                       // not shipped
    const char* key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    EXPECT_EQ(pal::Registry::GetString(pal::HKEY_LOCAL_MACHINE, key, "Kib (TrueType)"),
              std::optional<std::string>("Kib-Regular.ttf"));
    EXPECT_EQ(pal::Registry::GetString(pal::HKEY_LOCAL_MACHINE, key, "Kib Bold (TrueType)"), std::nullopt);
}

}  // namespace
