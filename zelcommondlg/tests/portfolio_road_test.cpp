// Confirm in the watch-list group dialog over the real request road: this process talks through WexMain32,
// COM starts QBWexServer, and its host link reaches hostsim, which answers the watch-list cloud from fixture
// files and records what it receives. The group the user changed goes up; a group not shown
// does not.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "../src/editlist.h"
#include "../src/portfoliodlg.h"
#include "commondlg_env.h"
#include "pal/msgbox.h"
#include "pal/process.h"
#include "qbtest.h"
#include "wexe2e/local_host.h"
#include "wexmain32/wexmain32.h"
#include "zeldata/userdata.h"
#include "zeldata/zeldata.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kRoadWait = 20000ms;

std::string RoadBE16(int v) {
    return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string RoadField(const std::string& text, std::size_t width) {
    std::string s(width, '\0');
    s.replace(0, std::min(width, text.size()), text.substr(0, width));
    return s;
}

std::string RoadReply(const std::string& data) {
    return "reply\nhexdata " + wexe2e::Hex(data) + "\n";
}

}  // namespace

TEST(PortfolioRoad, ConfirmUploadsTheChangedGroup) {
    setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
    setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
    zctest::App();
    pal::SetMessageBoxHook(
        [](pal::HWND, std::string_view, std::string_view, pal::UINT) { return pal::IDOK; });
    const std::string serverRoot = qbtest::MakeInstallRoot("server");
    const std::string server = wexe2e::StageServer(serverRoot, QBWEXSERVER_PATH);
    std::string error;
    ASSERT_TRUE(wexe2e::RegisterComObjects(server, &error)) << error;
    const std::string fixtures = qbtest::MakeTempSubdir("fixtures");
    const std::string record = qbtest::MakeTempSubdir("record");
    // The version check finds no watch lists on the server (the local ones stay); the save is
    // answered with the server's version of group 700.
    qbtest::WriteFile(
        fixtures + "/rq/jxiis.cld.cncr.vnchk",
        RoadReply("1" + std::string(45, '\0') + RoadField("", 14) + RoadBE16(0) + std::string(114, '\0')));
    qbtest::WriteFile(fixtures + "/rq/jxiis.cld.cncr.save",
                      RoadReply(std::string(45, '\0') + RoadBE16(1) + std::string(10, '\0') + RoadBE16(700) +
                                "S" + RoadField("20240106000000", 14)));
    auto host = std::make_unique<wexe2e::HostSim>(
        HOSTSIM_PATH, fixtures, serverRoot + "/trade/System Data/HostKey.pem",
        std::vector<std::string>{"--key-bits", "1024", "--tick-ms", "5", "--idle-ms", "0", "--record-dir",
                                 record});
    ASSERT_GT(host->Port(), 0);
    ASSERT_TRUE(wexe2e::SetHostAddress(wexe2e::kProject, host->Port()));
    ASSERT_EQ(ConnectPCWex(wexe2e::kServerKey, wexe2e::kProject), 1);
    const pal::DWORD serverPid = wexe2e::ServerPid();
    ASSERT_NE(serverPid, 0u);
    auto requests = [&](const std::string& subject) {
        return host->Count({"RQ", "subject=" + subject + " "});
    };

    ASSERT_EQ(zeldata::StartCodeTableMonitor(nullptr), 1);
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    port->ResetForUser("0012345678");
    ASSERT_TRUE(wexe2e::PumpUntil([&] { return requests("jxiis.cld.cncr.vnchk") >= 1; }, kRoadWait))
        << host->Out();
    const std::vector<std::string> before{"A000001", "A000009"};
    for (int group : {700, 701}) {
        port->ResetGroup(group);
        for (const std::string& code : before)
            port->AddItemToGroup(group, code.c_str(), "");
    }
    port->SaveGroupFiles();  // nothing changed any more

    // The user removes the first symbol of group 700 and confirms.
    CPortfolioDlg dlg(nullptr);
    dlg.SetParams(0, 700, "", 0);
    EXPECT_EQ(cdtest::WithDialog<pal::INT_PTR>(
                  "Add Watchlist", [&] { return dlg.DoModal(); },
                  [&](pal::CWnd& wnd) {
                      dlg.GroupList().SetItemState(0, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
                      cdtest::Press(wnd, CPortfolioDlg::IDC_REMOVE);
                      cdtest::Press(wnd, pal::IDOK);
                  }),
              pal::IDOK);

    ASSERT_TRUE(wexe2e::PumpUntil([&] { return requests("jxiis.cld.cncr.save") >= 1; }, kRoadWait))
        << host->Out();
    const std::string saved = qbtest::ReadFile(record + "/jxiis.cld.cncr.save.1");
    ASSERT_GE(saved.size(), 57u + 2u + 150u + 4u);
    EXPECT_EQ(saved.substr(0, 47), RoadField("0012345678", 45) + RoadBE16(1));  // one group
    EXPECT_EQ(saved.substr(57, 2), RoadBE16(700));
    const std::string data = saved.substr(57 + 2 + 150 + 4);
    EXPECT_EQ(data.find("A000001"), std::string::npos);  // removed
    EXPECT_NE(data.find("A000009"), std::string::npos);

    zeldata::EndCodeTableMonitor();
    WexMainEnd();
    if (!wexe2e::PumpUntil([&] { return !pal::Process::IsAlive(serverPid); }, 5000ms)) {
        pal::Process::Kill(serverPid);
        pal::Process::Wait(serverPid, 5000);
    }
    host.reset();
    pal::SetMessageBoxHook({});
}
