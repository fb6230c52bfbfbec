// The memo cloud agreement over the real request road: "Use" makes the port manager send its
// memo-cloud check, which travels through WexMain32 and QBWexServer (started through COM from a
// private installation root) to hostsim as "jxiis.cld.memo.vnchk".

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "../trading/memocloud.h"
#include "pal/msgbox.h"
#include "pal/process.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "wexe2e/local_host.h"
#include "wexmain32/wexmain32.h"
#include "zeldata/zeldata.h"

using namespace std::chrono_literals;

namespace {

// Drives one modal dialog against live helper processes and then takes them down. Setup follows
// dependencies: the install root gives the server its place and the host its key path, the host
// must be up before its port can be registered, and the connection is opened after that. The click
// is queued before the modal loop starts, and success is read from what the host counted, not from
// the dialog alone.
TEST(MemoCloudRoad, UseInTheAgreementReachesTheHost) {
    setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
    setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
    paltest::GuiApp();
    pal::SetMessageBoxHook(
        [](pal::HWND, std::string_view, std::string_view, pal::UINT) { return pal::IDOK; });
    const std::string root = qbtest::MakeInstallRoot("root");
    const std::string server = wexe2e::StageServer(root, QBWEXSERVER_PATH);
    std::string error;
    ASSERT_TRUE(wexe2e::RegisterComObjects(server, &error)) << error;
    const std::string fixtures = qbtest::MakeTempSubdir("fixtures");
    qbtest::WriteFile(fixtures + "/rq/.keep", "");
    auto host = std::make_unique<wexe2e::HostSim>(
        HOSTSIM_PATH, fixtures, root + "/trade/System Data/HostKey.pem",
        std::vector<std::string>{"--key-bits", "1024", "--tick-ms", "5", "--idle-ms", "0"});
    ASSERT_GT(host->Port(), 0);
    ASSERT_TRUE(wexe2e::SetHostAddress(wexe2e::kProject, host->Port()));
    ASSERT_EQ(ConnectPCWex(wexe2e::kServerKey, wexe2e::kProject), 1);
    const pal::DWORD server_pid = wexe2e::ServerPid();
    // The teardown watches this pid, so a zero would leave it nothing to wait for or kill.
    ASSERT_NE(server_pid, 0u);

    // The cloud window of zeldata, on the request road.
    ASSERT_EQ(zeldata::StartCodeTableMonitor(nullptr), 1);
    paltest::HostWindow main(100, 80);
    CloudAgreeBoard board(&main);
    QTimer::singleShot(0, [&] {
        pal::CWnd* use = board.GetDlgItem(1);
        ASSERT_NE(use, nullptr);
        paltest::Click(*use, pal::POINT{5, 5});
    });
    EXPECT_EQ(board.DoModal(), pal::IDOK);
    // IDOK shows only that the dialog closed. Events are pumped for up to 20 seconds until the
    // host has counted the request; a timeout does not end the test, so the teardown still runs.
    const bool reached = wexe2e::PumpUntil(
        [&] {
            return host->Count({"RQ", "subject=jxiis.cld.memo.vnchk "}) >= 1;
        },
        20000ms);
    EXPECT_TRUE(reached) << host->Out();

    zeldata::EndCodeTableMonitor();
    WexMainEnd();
    // The server gets 5 seconds to exit by itself before it is killed, and the host is released
    // only afterwards.
    if (!wexe2e::PumpUntil([&] { return !pal::Process::IsAlive(server_pid); }, 5000ms)) {
        pal::Process::Kill(server_pid);
        pal::Process::Wait(server_pid, 5000);
    }
    host.reset();
    pal::SetMessageBoxHook({});
}

}  // namespace
