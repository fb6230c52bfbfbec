// The memo service over the real request road: this process talks through WexMain32, COM starts
// QBWexServer from a private installation root, and its host link reaches hostsim, which answers
// the memo services from fixture files and records every request it gets. zeldata's cloud window
// keeps the server copy; the memo service owns the texts and the memo file.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../trading/memomgr_iface.h"
#include "memo_road_env.h"
#include "pal/msgbox.h"
#include "pal/process.h"
#include "paltest/guitest.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "wexe2e/local_host.h"
#include "wexmain32/wexmain32.h"
#include "zeldata/userdata.h"
#include "zeldata/zeldata.h"
#include "zelutil/syspath.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kLong = 20000ms;

using namespace memoroad;

struct Memo {
    std::string code, date, version, stamp, text;
};

std::string CheckReply(char kind, const std::vector<Memo>& memos) {
    std::string r = Head(kind, static_cast<int>(memos.size())) + std::string(48, '\0');
    for (const Memo& m : memos)
        r += Field(m.code, 20) + Field(m.date, 8) + Field(m.version, 20) + Field(m.stamp, 14);
    return r;
}

std::string TextRecord(const Memo& m) {
    return Field(m.code, 20) + Field(m.date, 8) + Field(m.version, 20) + Field(m.stamp, 14) +
           BE16(static_cast<int>(m.text.size())) + Field(m.text, 1024);
}

std::string Entry(const std::string& day, const std::string& code, const std::string& text) {
    std::string body;
    for (char c : text)
        body += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return day + "@" + code + "/" + body + "\r\n" + std::string(61, '=') + "\r\n";
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

TEST(MemoRoad, MemosGoUpAndDownAndALocalChangeSurvivesALaterCheck) {
    setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
    setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
    paltest::GuiApp();
    pal::SetMessageBoxHook(
        [](pal::HWND, std::string_view, std::string_view, pal::UINT) { return pal::IDOK; });
    const std::string user = ClearUserMemos();
    const std::string root = qbtest::MakeInstallRoot("root");
    const std::string server = wexe2e::StageServer(root, QBWEXSERVER_PATH);
    std::string error;
    ASSERT_TRUE(wexe2e::RegisterComObjects(server, &error)) << error;
    const std::string fixtures = qbtest::MakeTempSubdir("fixtures");
    const std::string record = qbtest::MakeTempSubdir("record");
    const std::string today = Today();
    const Memo fromServer{"A000001", "20240104", "00000000000000000011", "20240104100000",
                          "from the server\nsecond line"};
    // Checks: the first lists the server's memo (everything comes down); the later ones list it
    // with the same stamp (nothing to fetch); the removal checks remove nothing.
    qbtest::WriteFile(fixtures + "/rq/jxiis.cld.memo.vnchk",
                      Reply("0 30", CheckReply('0', {fromServer})) +
                          Reply("0 30", CheckReply('0', {fromServer})) + Reply("0 31", CheckReply('1', {})));
    qbtest::WriteFile(fixtures + "/rq/jxiis.cld.memo.dnload",
                      Reply("", Head('0', 1) + std::string(48, '\0') + TextRecord(fromServer)));
    qbtest::WriteFile(fixtures + "/rq/jxiis.cld.memo.upload",
                      Reply("", Head('0', 1) + TextRecord({"A000002", today, "00000000000000000012",
                                                           "20240105100000", "mine"})));
    qbtest::WriteFile(fixtures + "/rq/jxiis.cld.memo.del",
                      Reply("", Head('0', 1) + Field("A000002", 20) + today + Field("", 20)));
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
    ICexMemoMgr* memos = zelGetMemoMgr();
    memos->LoadMemoFile(1);
    paltest::RecorderTarget window("MemoWindow");
    memos->RegisterWindow(window.hwnd());
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    paltest::RecorderTarget cloudWindow("CloudNotices");
    port->AddNotifyWindow1676(cloudWindow.hwnd());

    // Down: the check finds memos on the server, and they reach the store, the file and the windows.
    EXPECT_EQ(memos->RequestServerMemos(""), 1);
    ASSERT_TRUE(wexe2e::PumpUntil([&] { return cloudWindow.Count(zeldata::WM_PORT_MEMO_1676) >= 1; }, kLong))
        << host->Out();
    EXPECT_EQ(memos->GetCloudFlag(), 2);
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"), Entry("20240104", "A000001", fromServer.text));
    std::string text;
    memos->SetCurrentDate("20240104");
    EXPECT_EQ(memos->GetMemo(1, "A000001", &text), 1);
    EXPECT_EQ(text, fromServer.text);
    memos->SetCurrentDate(today.c_str());
    EXPECT_GE(window.Count(WM_CEXMEMO_CHANGED), 1u);

    // Up: a memo of today goes to the server for its code and day.
    const std::string mine = "mine";
    memos->SetMemo(1, "A000002", &mine);
    ASSERT_TRUE(wexe2e::PumpUntil([&] { return requests("jxiis.cld.memo.upload") >= 1; }, kLong));
    const std::string upload = received("jxiis.cld.memo.upload", 1);
    ASSERT_GE(upload.size(), 71u + 28u);
    EXPECT_EQ(upload.substr(71, 28), Field("A000002", 20) + today);
    EXPECT_NE(upload.find("mine"), std::string::npos);
    // Its reply gives it the server's version; then the deletion goes up for the same code and day.
    ASSERT_TRUE(wexe2e::PumpUntil(
        [&] { return qbtest::ReadFile(user + "/Memo_Version.dat").find("A000002") != std::string::npos; },
        kLong));
    memos->DeleteMemo(1, "A000002");
    ASSERT_TRUE(wexe2e::PumpUntil([&] { return requests("jxiis.cld.memo.del") >= 1; }, kLong)) << host->Out();
    EXPECT_EQ(received("jxiis.cld.memo.del", 1).substr(71, 28), Field("A000002", 20) + today);
    memos->SaveMemoFile(1);

    // A memo changed here that the server copy refused (too long for its record) is still the
    // store's and the file's after a later check.
    const std::string changed(1500, 'z');
    memos->SetMemoOfDate(1, "A000001", "20240104", changed);
    auto noticesOf = [&](pal::LPARAM code) {
        std::size_t n = 0;
        for (const auto& m : cloudWindow.MessagesOf(zeldata::WM_PORT_MEMO_1676))
            n += m.lParam == code ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(wexe2e::PumpUntil([&] { return noticesOf(2) >= 1; }, kLong));  // refused by the server copy
    const std::size_t notices = noticesOf(1);
    const int checks = requests("jxiis.cld.memo.vnchk");
    EXPECT_EQ(memos->RequestServerMemos(""), 1);
    ASSERT_TRUE(wexe2e::PumpUntil(
        [&] { return requests("jxiis.cld.memo.vnchk") >= checks + 2 && noticesOf(1) > notices; }, kLong))
        << host->Out();
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"), Entry("20240104", "A000001", changed));
    memos->SetCurrentDate("20240104");
    EXPECT_EQ(memos->GetMemo(1, "A000001", &text), 1);
    EXPECT_EQ(text, changed);

    memos->UnregisterWindow(window.hwnd());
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
