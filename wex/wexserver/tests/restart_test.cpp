// Restart of the main program: the count check, arming with the server's own attachment and
// the launch key, the start of the main program when the old one ends, and the hand-over.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

#include "pal/process.h"
#include "pal/registry.h"
#include "pal/sync.h"
#include "paltest/recorder.h"
#include "server_fixture.h"
#include "wexserver/info_keys.h"
#include "wexserver/restart.h"

using namespace wexsvr;
using namespace wexsvr_test;

namespace {

class Restart : public ServerFixture {
protected:
    ~Restart() override {
        if (oldMain != 0 && pal::Process::IsAlive(oldMain)) pal::Process::Kill(oldMain);
    }
    std::string ConnectCount() {
        ShareVar v;
        socket->GetData(kKeyA, INFO_CONNECT_COUNT, &v, nullptr);
        return v.text;
    }
    // A stand-in main program in a fresh install folder: it notes each start in its working folder.
    std::string InstallStandIn() {
        const std::string dir = qbtest::MakeTempSubdir("install");
        const std::string program = dir + "/QBMain";
        qbtest::WriteFile(program, "#!/bin/sh\necho started >> started.txt\n");
        ::chmod(program.c_str(), 0755);
        pal::Registry::SetString(pal::HKEY_CURRENT_USER, TRADE_KEY, INSTALL_PATH_VALUE, dir);
        return dir;
    }
    pal::DWORD oldMain = 0;
};

TEST_F(Restart, OnlyTheOnlyClientMayRestart) {
    LogCapture log;
    socket->AddRefClient();
    EXPECT_EQ(socket->RestartVadro(), pal::S_OK);
    socket->AddRefClient();
    socket->AddRefClient();
    EXPECT_EQ(socket->RestartVadro(), pal::S_FALSE);
    EXPECT_TRUE(log.Contains("RestartVadro Return - 2 more clients connected")) << log.All();
    EXPECT_EQ(socket->RestartVadroConfirm(1, pal::Process::CurrentId()), pal::S_FALSE);
    EXPECT_EQ(socket->GetRestartCookie(), 0u);
}

TEST_F(Restart, ArmedRestartStartsTheMainProgramAndATradeClientTakesOver) {
    const std::string dir = InstallStandIn();
    const pal::DWORD cookie = Attach(kKeyA, "trade");
    ASSERT_NE(cookie, 0u);
    socket->AddRefClient();
    oldMain = pal::Process::Spawn(qbtest::HelperPath("wexserver_child"), {"wait"});
    ASSERT_NE(oldMain, 0u);

    // Refusals change nothing.
    EXPECT_EQ(socket->RestartVadroConfirm(cookie + 1000, oldMain), pal::E_FAIL);
    EXPECT_EQ(socket->RestartVadroConfirm(cookie, 0), pal::E_FAIL);
    EXPECT_EQ(ConnectCount(), "1");
    EXPECT_EQ(holds, 0);

    ASSERT_EQ(socket->RestartVadroConfirm(cookie, oldMain), pal::S_OK);
    const pal::DWORD own = socket->GetRestartCookie();
    EXPECT_NE(own, 0u);
    EXPECT_EQ(ConnectCount(), "2");
    EXPECT_EQ(socket->GetSocketCount().Entries()[0].lCount, 2);
    EXPECT_EQ(socket->GetClientRefCount(), 2);
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(pal::Registry::GetString(pal::HKEY_CURRENT_USER, TRADE_SYSTEM_KEY, CONN_KEY_VALUE), kKeyA);

    // The old main program detaches and ends: the link stays, the main program starts again.
    EXPECT_EQ(socket->Close(cookie), pal::S_OK);
    socket->ReleaseRefClient();
    pal::Process::Kill(oldMain);
    EXPECT_TRUE(paltest::PumpUntil([&] { return qbtest::ReadFile(dir + "/started.txt") == "started\n"; },
                                   std::chrono::seconds(10)));
    EXPECT_EQ(socket->GetLinkCount(), 1u);
    EXPECT_EQ(quits, 0);

    // Another project does not end the restart; the first "trade" client does.
    ASSERT_NE(Attach(kKeyA, "chart"), 0u);
    EXPECT_EQ(socket->GetRestartCookie(), own);
    const pal::DWORD fresh = Attach(kKeyA, "trade");
    ASSERT_NE(fresh, 0u);
    EXPECT_EQ(socket->GetRestartCookie(), 0u);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(ConnectCount(), "2");  // "chart" and the new "trade"; the server's own is gone
    EXPECT_FALSE(socket->FindCookie(own));
    EXPECT_FALSE(pal::Registry::GetString(pal::HKEY_CURRENT_USER, TRADE_SYSTEM_KEY, CONN_KEY_VALUE));
    EXPECT_EQ(qbtest::ReadFile(dir + "/started.txt"), "started\n");
}

TEST_F(Restart, MainProgramStartFailures) {
    LogCapture log;
    EXPECT_FALSE(RestartMainProgram());  // no install folder recorded
    EXPECT_TRUE(log.Contains("RestartVadro Callback - RegQueryValueEx Error")) << log.All();
    pal::Registry::SetString(pal::HKEY_CURRENT_USER, TRADE_KEY, INSTALL_PATH_VALUE,
                             qbtest::MakeTempSubdir("empty"));
    EXPECT_FALSE(RestartMainProgram());
    EXPECT_TRUE(log.Contains("RestartVadro Callback - ShellExecute Error")) << log.All();
}

}  // namespace
