// The memo manager's "Memo Cloud" switch over the real request road: the window's check travels
// through WexMain32 and QBWexServer to hostsim, and its answer decides between taking the
// server's memos and giving this PC's memos to the server. zeldata's cloud window does the
// transfers; the test answers the dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "../controls/skinbutton.h"
#include "../trading/memocloud.h"
#include "memo_road_env.h"
#include "memomgr.h"
#include "memomgrwnd.h"
#include "pal/msgbox.h"
#include "pal/process.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "tradingdata.h"
#include "wexe2e/local_host.h"
#include "wexmain32/wexmain32.h"
#include "zeldata/userdata.h"
#include "zeldata/zeldata.h"
#include "zelutil/syspath.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kLong = 20000ms;

using namespace memoroad;

// Stock codes "A0000nn", named after themselves.
class StockCodes : public zelcontrol::trading::CodeTables {
public:
    bool Available(unsigned) override { return true; }
    const char* Find(unsigned id, const char* code) override {
        return id == 80000130 && code != nullptr && code[0] == 'A' && std::strlen(code) == 7 ? code : nullptr;
    }
    const char* Name(unsigned id, const char* code) override { return Find(id, code) != nullptr ? code : ""; }
    bool AnswersStockInterface(unsigned id) override { return id == 80000130; }
};

// Answers the memo cloud boards that open: "Use" (IDOK), recording their templates.
class BoardAnswerer {
public:
    BoardAnswerer() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* board = dynamic_cast<zelcontrol::CMemoCloudDialog*>(top);
                if (board == nullptr || !board->IsWindow() || board->m_hWnd == m_last) continue;
                m_last = board->m_hWnd;
                seen.push_back(board->m_template.caption);
                board->SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
            }
        });
        m_timer.start();
    }
    std::vector<std::string> seen;

private:
    QTimer m_timer;
    pal::HWND m_last = 0;
};

TEST(MemoSwitchRoad, TheCheckLeadsToTheDownloadOrTheUploadAndFailuresChangeNothing) {
    setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
    setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
    paltest::GuiApp();
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
        boxes.push_back(std::string(text));
        return pal::IDOK;
    });
    const std::string user = ClearUserMemos();
    const std::string root = qbtest::MakeInstallRoot("root");
    const std::string server = wexe2e::StageServer(root, QBWEXSERVER_PATH);
    std::string error;
    ASSERT_TRUE(wexe2e::RegisterComObjects(server, &error)) << error;
    const std::string fixtures = qbtest::MakeTempSubdir("fixtures");
    const std::string record = qbtest::MakeTempSubdir("record");
    // The window's checks (kind byte 0): memos on the server, none, an error, a reply too short to
    // hold the count. zeldata's own check (kind '0') lists the server's memo.
    const std::string memoText = "from the server";
    std::string check = Reply("0 00", Head('\0', 1)) + Reply("0 00", Head('\0', 0)) +
                        "reply 0 00\nerror 12345 busy\n" + Reply("0 00", std::string(40, '\0'));
    check += Reply("0 30", Head('0', 1) + std::string(48, '\0') + Field("A000001", 20) + "20240104" +
                               Field("00000000000000000011", 20) + "20240104100000");
    qbtest::WriteFile(fixtures + "/rq/jxiis.cld.memo.vnchk", check);
    qbtest::WriteFile(fixtures + "/rq/jxiis.cld.memo.dnload",
                      Reply("", Head('0', 1) + std::string(48, '\0') + Field("A000001", 20) + "20240104" +
                                    Field("00000000000000000011", 20) + "20240104100000" + BE16(15) +
                                    Field(memoText, 1024)));
    qbtest::WriteFile(fixtures + "/rq/jxiis.cld.memo.upload", Reply("", Head('0', 0)));
    auto host = StartRecordingHost(HOSTSIM_PATH, fixtures, root, record);
    ASSERT_GT(host->Port(), 0);
    ASSERT_TRUE(wexe2e::SetHostAddress(wexe2e::kProject, host->Port()));
    ASSERT_EQ(ConnectPCWex(wexe2e::kServerKey, wexe2e::kProject), 1);
    const pal::DWORD serverPid = wexe2e::ServerPid();
    ASSERT_NE(serverPid, 0u);
    auto requests = [&](const std::string& subject) {
        return host->Count({"RQ", "subject=" + subject + " "});
    };
    auto received = [&](const std::string& subject, int n) {
        return qbtest::ReadFile(record + "/" + subject + "." + std::to_string(n));
    };

    ASSERT_EQ(zeldata::StartCodeTableMonitor(nullptr), 1);
    StockCodes tables;
    zelcontrol::trading::SetTablesForTest(&tables);
    auto* memos = static_cast<zelcontrol::trading::CCexMemoMgr*>(zelGetMemoMgr());
    memos->LoadMemoFile(1);
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    ASSERT_NE(port, nullptr);
    port->SetMemoState(1);
    memos->ShowMemoMgrWnd(-1, -1, 650, 450);
    auto* w = dynamic_cast<CCexMemoMgrWnd*>(memos->ManagerWindow());
    ASSERT_NE(w, nullptr);
    BoardAnswerer boards;
    auto click = [&] { w->SendMessage(pal::WM_COMMAND, CCexMemoMgrWnd::kMemoCloud, 0); };
    auto listed = [&](const std::string& text) {
        for (int r = 0; r < w->MemoList().GetItemCount(); ++r)
            if (w->MemoList().GetItemText(r, 3) == text) return true;
        return false;
    };

    // Memos on the server: the state turns on with the answer, the "use the server's memos"
    // board is answered, and the server's memo reaches the store, the file and the list.
    click();
    ASSERT_TRUE(wexe2e::PumpUntil([&] { return !boards.seen.empty(); }, kLong)) << host->Out();
    EXPECT_EQ(boards.seen[0], "Turn on Memo Cloud");
    const std::string block = received("jxiis.cld.memo.vnchk", 1);
    ASSERT_EQ(block.size(), 71u);
    EXPECT_EQ(block[0], '\0');
    EXPECT_EQ(block.substr(46, 3), "HSN");
    EXPECT_EQ(block.substr(49, 22), std::string(22, '\0'));
    EXPECT_EQ(port->GetMemoState(), 2);
    ASSERT_TRUE(wexe2e::PumpUntil([&] { return listed(memoText); }, kLong)) << host->Out();
    EXPECT_NE(qbtest::ReadFile(user + "/PimMemo3.mno").find(memoText), std::string::npos);
    EXPECT_EQ(w->StockList().GetItemCount() >= 1, true);

    // No memos on the server: the upload board, and this PC's memos go up.
    port->SetMemoState(1);
    const std::string mine = "mine";
    memos->SetMemoOfDate(1, "A000002", "20240105", mine);
    EXPECT_EQ(requests("jxiis.cld.memo.upload"), 0);
    click();
    ASSERT_TRUE(wexe2e::PumpUntil([&] { return boards.seen.size() >= 2; }, kLong)) << host->Out();
    ASSERT_TRUE(wexe2e::PumpUntil([&] { return requests("jxiis.cld.memo.upload") >= 1; }, kLong))
        << host->Out();
    EXPECT_NE(received("jxiis.cld.memo.upload", 1).find(mine), std::string::npos);
    EXPECT_EQ(port->GetMemoState(), 2);

    // An error reply and a reply too short for the count: the cloud stays off, the user is told.
    for (int n : {3, 4}) {
        SCOPED_TRACE(n);
        port->SetMemoState(1);
        boxes.clear();
        const int checks = requests("jxiis.cld.memo.vnchk");
        click();
        ASSERT_TRUE(wexe2e::PumpUntil([&] { return !boxes.empty(); }, kLong)) << host->Out();
        EXPECT_GT(requests("jxiis.cld.memo.vnchk"), checks);
        EXPECT_EQ(port->GetMemoState(), 1);
        EXPECT_EQ(boards.seen.size(), 2u);
    }

    // Notice 2 while on: off, with the system's words; notice 5 closes the manager.
    port->SetMemoState(2);
    boxes.clear();
    w->SendMessage(CCexMemoMgrWnd::kCloudNotice, static_cast<pal::WPARAM>(-1), 2);
    EXPECT_EQ(port->GetMemoState(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, 41), "There are currently more than 2560 memos.");
    w->SendMessage(CCexMemoMgrWnd::kCloudNotice, static_cast<pal::WPARAM>(-1), 3);  // already off: nothing
    EXPECT_EQ(boxes.size(), 1u);
    w->SendMessage(CCexMemoMgrWnd::kCloudNotice, static_cast<pal::WPARAM>(-1), 5);
    EXPECT_EQ(memos->ManagerWindow(), nullptr);

    // A check still waiting for its answer when the user closes the window: the wait cursor goes
    // with the window.
    host->Command("hold jxiis.cld.memo.vnchk");
    ASSERT_TRUE(host->WaitFor("HOLD subject=jxiis.cld.memo.vnchk", kLong)) << host->Out();
    auto held = [&] { return host->Count({"HELD", "subject=jxiis.cld.memo.vnchk"}); };
    const int heldBefore = held();
    port->SetMemoState(1);
    memos->ShowMemoMgrWnd(-1, -1, 650, 450);
    w = dynamic_cast<CCexMemoMgrWnd*>(memos->ManagerWindow());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    click();
    ASSERT_TRUE(wexe2e::PumpUntil([&] { return held() > heldBefore; }, kLong)) << host->Out();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    w->SendMessage(pal::WM_COMMAND, CCexMemoMgrWnd::kClose, 0);
    ASSERT_TRUE(wexe2e::PumpUntil([&] { return memos->ManagerWindow() == nullptr; }, kLong));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    host->Command("release jxiis.cld.memo.vnchk");

    memos->End();
    zelcontrol::trading::SetTablesForTest(nullptr);
    zeldata::EndCodeTableMonitor();
    WexMainEnd();
    if (!wexe2e::PumpUntil([&] { return !pal::Process::IsAlive(serverPid); }, 5000ms)) {
        pal::Process::Kill(serverPid);
        pal::Process::Wait(serverPid, 5000);
    }
    host.reset();
    pal::SetMessageBoxHook({});
}

}  // namespace
