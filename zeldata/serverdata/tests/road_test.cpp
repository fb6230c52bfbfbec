// The code-master and cloud windows over the real request road: this process talks through the
// WexMain32 exports, COM starts QBWexServer from a private installation root, and its host link
// reaches hostsim, which answers from fixtures each test writes and records what it receives.

#include <chrono>
#include <cstdlib>
#include <random>

#include "cloud_env.h"
#include "pal/process.h"
#include "wexe2e/local_host.h"
#include "wexmain32/wexmain32.h"
#include "zeldata/codetable.h"

using namespace zd5test;
using namespace std::chrono_literals;
using paltest::PumpUntil;
using zeldata::CT_TI_ELW;
using zeldata::CT_TI_INDEX;
using zeldata::CT_TI_INDEX_COMP;
using zeldata::CT_TI_STOCK;

namespace {

constexpr auto kLong = 20000ms;

using wexe2e::Hex;

// A reply condition: `bytes` at `offset` of the request data.
std::string At(std::size_t offset, const std::string& bytes) {
    return std::to_string(offset) + " " + Hex(bytes);
}

struct HostReply {
    std::string condition;  // "" answers any request
    std::string data;
};

// A stock master of `count` codes "A000000"..., named `tag` and the number.
std::string StockMaster(const std::string& tag, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "A%06d", i);
        text +=
            std::string(code) + "|1|" + tag + std::to_string(i) +
            "|F|A|K01|K01|t8|0|XA|0|0|0|0|0|2|17|0|T1|0|1|sub|1.5|2.5|3.5|4.5|5.5|28|t29|0|1|3|1|34.5|0|0|0|"
            "0|0\r\n";
    }
    return text;
}

}  // namespace

class RoadTest : public CloudTest {
protected:
    void SetUp() override {
        setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
        setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
        CloudTest::SetUp();
        // The server runs from the installation the windows use: its pinned host key lies in
        // the same "System Data" folder.
        const std::string server =
            wexe2e::StageServer(fs::path(root).parent_path().string(), QBWEXSERVER_PATH);
        std::string error;
        ASSERT_TRUE(wexe2e::RegisterComObjects(server, &error)) << error;
        fixtures = qbtest::MakeTempSubdir(qbtest::PerTest("fixtures"));
        fs::copy(ZD5_FIXTURES, fixtures, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(fixtures + "/pb");
        record = qbtest::MakeTempSubdir(qbtest::PerTest("record"));
    }

    void TearDown() override {
        // The windows go first: they cancel their subscriptions and drop what waits.
        wnd.reset();
        cloud.reset();
        WexMainEnd();
        if (serverPid != 0 && !PumpUntil([&] { return !pal::Process::IsAlive(serverPid); }, 5000ms)) {
            pal::Process::Kill(serverPid);
            pal::Process::Wait(serverPid, 5000);
        }
        host.reset();
        CloudTest::TearDown();
    }

    // Starts hostsim on the fixtures and connects the request API to the server.
    void Connect() {
        host = std::make_unique<wexe2e::HostSim>(
            HOSTSIM_PATH, fixtures, sysdata + "/HostKey.pem",
            std::vector<std::string>{"--key-bits", "1024", "--tick-ms", "5", "--idle-ms", "0", "--record-dir",
                                     record});
        ASSERT_GT(host->Port(), 0);
        ASSERT_TRUE(wexe2e::SetHostAddress(wexe2e::kProject, host->Port()));
        ASSERT_EQ(ConnectPCWex(wexe2e::kServerKey, wexe2e::kProject), 1);
        serverPid = wexe2e::ServerPid();
        ASSERT_NE(serverPid, 0u);
    }

    // rq/<subject>: one reply per entry, in order.
    void WriteReplies(const std::string& subject, const std::vector<HostReply>& replies) const {
        std::string text;
        for (const HostReply& f : replies)
            text +=
                "reply" + (f.condition.empty() ? "" : " " + f.condition) + "\nhexdata " + Hex(f.data) + "\n";
        qbtest::WriteFile(fixtures + "/rq/" + subject, text);
    }
    // pb/<subject>: the publications sent on subscription and on "publish".
    void WritePublications(const std::string& subject, const std::vector<std::string>& items) const {
        std::string text;
        for (const std::string& item : items)
            text += "hexdata " + Hex(item) + "\n";
        qbtest::WriteFile(fixtures + "/pb/" + subject, text);
    }
    // The data of the n-th request of a subject that hostsim received (from 1).
    std::string Received(const std::string& subject, int n) const {
        return qbtest::ReadFile(record + "/" + subject + "." + std::to_string(n));
    }
    int Requests(const std::string& subject) { return host->Count({"RQ", "subject=" + subject + " "}); }
    std::string HostLog() {
        host->Read();
        return host->Out();
    }

    // The code-master window on the real road.
    CTiCommWnd& StartOnRoad(bool withOwner) {
        wnd = std::make_unique<CTiCommWnd>(zeldata::serverdata::WexMainRoad(), svc);
        EXPECT_TRUE(wnd->Create(withOwner ? owner.hwnd() : 0));
        return *wnd;
    }
    bool WaitProgress(long state, std::size_t times = 1) {
        return PumpUntil(
            [&] {
                const auto p = Progress();
                return static_cast<std::size_t>(std::count(p.begin(), p.end(), state)) >= times;
            },
            kLong);
    }
    bool WaitFile(const std::string& path, const std::string& content) {
        return PumpUntil([&] { return qbtest::ReadFile(path) == content; }, kLong);
    }

    std::string fixtures, record;
    std::unique_ptr<wexe2e::HostSim> host;
    pal::DWORD serverPid = 0;
};

// Start-up: the stock master changed and comes in two chunks, the index master in one; both are
// expanded into place, reloaded into their tables and their versions recorded. A later version
// notice finds the stock master changed again, but its only chunk is cut short: the master of the
// first update stays, its version is kept and the owner hears of the failure.
TEST_F(RoadTest, CodeMastersAreUpdatedAtStartUpAndACutChunkKeepsTheOldMaster) {
    qbtest::WriteFile(sysdata + "/smast.dat", StockMaster("OLD", 3));
    qbtest::WriteFile(sysdata + "/emast.dat",
                      "J000001|0|ELW|W|A000001|N|I|IN|t9|10.5|11|C|13.25|E|S|16|t|t|t|20|21.5|22|t|24.5\n");
    qbtest::WriteFile(sysdata + "/imast.dat", "x|A|K01|I|OLD INDEX|I01\n");
    qbtest::WriteFile(sysdata + "/imemb.dat", "M0|I01|I|A000000\n");
    for (unsigned id : {CT_TI_STOCK, CT_TI_ELW, CT_TI_INDEX, CT_TI_INDEX_COMP})
        ASSERT_NE(zeldata::zelGetCodeTable(id), nullptr) << id;
    ASSERT_EQ(zeldata::zelGetCodeTable(CT_TI_STOCK)->GetCount(), 3);
    svc.reloadTable = [](unsigned id) { return zeldata::zelReloadCodeTable(id); };
    SetVersion("Stock", "1");
    SetVersion("ELW", "2");
    SetVersion("Index", "3");
    SetVersion("IndexComp", "4");

    const std::string stock = StockMaster("NEW", 2000);
    const std::string stockGz = Gzip(stock);
    const std::string indexMaster = "x|A|K01|I|NEW INDEX|I01\nx|S|K02|S|SECOND|I02\n";
    const auto half = static_cast<std::int32_t>(stockGz.size() / 2);
    WriteReplies("jxiis.mst.change.status",
                 {{"", StatusReply(10, 2, 30, 4)}, {"", StatusReply(11, 2, 30, 4)}});
    WriteReplies("jxiis.mst.file",
                 {{At(0, "0" + BE32(0)), Chunk(half, stockGz.substr(0, static_cast<std::size_t>(half))).data},
                  {At(0, "0" + BE32(0)), Chunk(-1, stockGz.substr(0, stockGz.size() / 3)).data},
                  {At(0, "0" + BE32(half)), Chunk(-1, stockGz.substr(static_cast<std::size_t>(half))).data},
                  {At(0, "2" + BE32(0)), Chunk(-1, Gzip(indexMaster)).data}});
    Connect();

    StartOnRoad(true);
    ASSERT_TRUE(WaitProgress(4)) << HostLog();
    EXPECT_EQ(Progress(), (std::vector<long>{2, 4}));
    EXPECT_EQ(mainWnd.Count(zeldata::WM_TI_UPDATE_DONE), 1u);
    EXPECT_EQ(qbtest::ReadFile(sysdata + "/smast.dat"), stock);
    EXPECT_EQ(qbtest::ReadFile(sysdata + "/imast.dat"), indexMaster);
    for (const char* gone : {"smast.zip", "imast.zip", "smast.dat.tmp", "imast.dat.tmp"})
        EXPECT_FALSE(fs::exists(sysdata + "/" + gone)) << gone;
    zeldata::IZelCodeTable* stocks = zeldata::zelGetCodeTable(CT_TI_STOCK);
    EXPECT_EQ(stocks->GetCount(), 2000);
    EXPECT_STREQ(stocks->GetNameByCode("A001234"), "NEW1234");
    EXPECT_STREQ(zeldata::zelGetCodeTable(CT_TI_INDEX)->GetNameByCode("I02"), "SECOND");
    EXPECT_EQ(Version("Stock"), "10");
    EXPECT_EQ(Version("ELW"), "2");
    EXPECT_EQ(Version("Index"), "30");
    for (unsigned id : {CT_TI_STOCK, CT_TI_ELW, CT_TI_INDEX, CT_TI_INDEX_COMP})
        EXPECT_EQ(zeldata::DataMgr().IsLoaded(id), 1) << id;
    // The host saw the chunks asked for by kind and offset, the later ones as continuations.
    EXPECT_EQ(Requests("jxiis.mst.file"), 3);
    std::set<std::string> asked;
    for (int n = 1; n <= 3; ++n)
        asked.insert(Received("jxiis.mst.file", n));
    EXPECT_EQ(asked, (std::set<std::string>{"0" + BE32(0), "0" + BE32(half), "2" + BE32(0)}));
    EXPECT_EQ(Received("jxiis.mst.change.status", 1), std::string(1, '\0'));

    // The server's versions change: the stock master's new chunk is cut short.
    ASSERT_TRUE(host->WaitForCount({"SB", "subject=jxiis.mst.upver"}, 1, kLong)) << HostLog();
    WritePublications("jxiis.mst.upver", {"Y"});
    host->Command("publish jxiis.mst.upver");
    ASSERT_TRUE(WaitProgress(-1)) << HostLog();
    EXPECT_EQ(Requests("jxiis.mst.change.status"), 2);
    EXPECT_EQ(qbtest::ReadFile(sysdata + "/smast.dat"), stock);
    EXPECT_FALSE(fs::exists(sysdata + "/smast.dat.tmp"));
    EXPECT_EQ(Version("Stock"), "10");
    EXPECT_EQ(zeldata::DataMgr().IsLoaded(CT_TI_STOCK), 0);
    EXPECT_EQ(zeldata::zelGetCodeTable(CT_TI_STOCK)->GetCount(), 2000);
    EXPECT_EQ(mainWnd.Count(zeldata::WM_TI_UPDATE_DONE), 1u);
}

// The "User" folder goes up as a zip in two chunks and comes back from a pack in two chunks;
// an entry that would leave the folder is not extracted, and a download that is no archive
// leaves the folder as it is.
TEST_F(RoadTest, SettingPacksTravelBothWaysAndABrokenPackKeepsTheUserFolder) {
    std::mt19937 random(11);
    std::string noise(70000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    qbtest::WriteFile(user + "/a.ini", "[A]\r\nB=1\r\n");
    qbtest::WriteFile(user + "/sub/b.dat", noise);
    qbtest::WriteFile(user + "/Trace/t.log", "not packed");

    const std::string packs = qbtest::MakeTempSubdir(qbtest::PerTest("packs"));
    const std::string pack = MakeZip(packs + "/down.zip", {{"User\\restored.ini", "[R]\r\nx=1\r\n"},
                                                           {"User\\sub\\inner.dat", std::string(3000, 'i')},
                                                           {"User\\..\\..\\escape.txt", "outside"}});
    const auto total = static_cast<std::int32_t>(pack.size());
    const std::int32_t first = total / 2;
    WriteReplies(
        "jxiis.cld.ucf.load",
        {{At(46, BE32(0)),
          LoadReply(first, first, total, pack.substr(0, static_cast<std::size_t>(first)), 'K').data},
         {At(46, BE32(0)), WholePack("this is not an archive").data},
         {At(46, BE32(first)),
          LoadReply(total, total - first, total, pack.substr(static_cast<std::size_t>(first))).data}});
    Connect();
    CTiCommWnd& w = StartOnRoad(false);

    // Upload: two save requests of 50000 and the rest, the second carrying the continuation area.
    ASSERT_EQ(w.Upload(owner.hwnd()), 1);
    ASSERT_TRUE(WaitProgress(4)) << HostLog();
    ASSERT_EQ(Requests("jxiis.cld.ucf.save"), 2);
    std::string uploaded;
    std::int32_t expectedOffset = 0;
    for (int n = 1; n <= 2; ++n) {
        const std::string body = Received("jxiis.cld.ucf.save", n);
        ASSERT_EQ(body.size(), 50158u) << n;
        EXPECT_EQ(body.substr(0, 46), "1" + Field("0012345678", 45));
        const std::int32_t offset = GetBE32(body.data() + 46);
        const std::int32_t length = GetBE32(body.data() + 50);
        EXPECT_EQ(offset, expectedOffset);
        EXPECT_EQ(length, n == 1 ? 50000 : GetBE32(body.data() + 54) - 50000);
        EXPECT_EQ(body.substr(58, 100), std::string(100, n == 1 ? '\0' : 'K')) << n;
        uploaded += body.substr(158, static_cast<std::size_t>(length));
        expectedOffset += length;
    }
    qbtest::WriteFile(packs + "/up.zip", uploaded);
    EXPECT_EQ(
        ZipEntries(packs + "/up.zip"),
        (std::map<std::string, std::string>{{"User\\a.ini", "[A]\r\nB=1\r\n"}, {"User\\sub\\b.dat", noise}}));
    EXPECT_FALSE(fs::exists(root + "/temp_save"));

    // Download: the pack in two chunks replaces the folder; the escaping entry stays out.
    ASSERT_EQ(w.Download(0, owner.hwnd()), 1);
    ASSERT_TRUE(WaitProgress(4, 2)) << HostLog();
    EXPECT_EQ(Requests("jxiis.cld.ucf.load"), 2);
    EXPECT_EQ(Received("jxiis.cld.ucf.load", 2).substr(46, 104), BE32(first) + std::string(100, 'K'));
    EXPECT_EQ(qbtest::ReadFile(user + "/restored.ini"), "[R]\r\nx=1\r\n");
    EXPECT_EQ(qbtest::ReadFile(user + "/sub/inner.dat"), std::string(3000, 'i'));
    EXPECT_FALSE(fs::exists(user + "/a.ini"));
    for (const char* folder : {"Port", "_PORT", "_CPORT"})
        EXPECT_TRUE(fs::is_directory(user + "/" + folder)) << folder;
    // "User\..\..\" leads out of the installation; nothing lands there nor on the way.
    const fs::path install = fs::path(root).parent_path();
    for (const fs::path& escaped : {fs::path(root), install, install.parent_path()})
        EXPECT_FALSE(fs::exists(escaped / "escape.txt")) << escaped;
    EXPECT_FALSE(fs::exists(root + "/temp_load"));

    // A pack that is no archive: the folder stays as it was.
    ASSERT_EQ(w.Download(0, owner.hwnd()), 1);
    ASSERT_TRUE(WaitProgress(4, 3)) << HostLog();
    EXPECT_EQ(Requests("jxiis.cld.ucf.load"), 3);
    EXPECT_EQ(qbtest::ReadFile(user + "/restored.ini"), "[R]\r\nx=1\r\n");
    EXPECT_EQ(qbtest::ReadFile(user + "/sub/inner.dat"), std::string(3000, 'i'));
}

// The account inquiry and a fill notice keep one account's amounts and tell the registered
// window each time; the concern notices restart the watch lists or the memos.
TEST_F(RoadTest, AccountInquiryAndNoticesReachTheWindows) {
    ownAccounts = {{"1234567", 'K'}};
    // The fixture's versions are current: the start-up downloads nothing.
    SetVersion("Stock", "20240101");
    SetVersion("ELW", "20240102");
    SetVersion("Index", "20240103");
    SetVersion("IndexComp", "20240104");
    Connect();
    CTiCommWnd& w = StartOnRoad(true);
    ASSERT_TRUE(WaitProgress(4)) << HostLog();
    ASSERT_TRUE(host->WaitForCount({"SB", "subject=kibtcns.12345678.*"}, 1, kLong)) << HostLog();
    ASSERT_TRUE(host->WaitForCount({"SB", "subject=kibcncr.0012345678"}, 1, kLong)) << HostLog();

    ASSERT_EQ(w.AddAccountInfoNotify(static_cast<pal::LONG>(notifyWnd.hwnd())), 1);
    ASSERT_GE(w.UpdateAccountInfo("12345678901"), 10);
    ASSERT_TRUE(notifyWnd.WaitFor(zeldata::WM_TI_ACCINFO, 1, kLong)) << HostLog();
    const std::string inquiry = Received("jxvds.account.info.inq", 1);
    ASSERT_EQ(inquiry.size(), 80u);
    EXPECT_EQ(inquiry.substr(45, 15), BE32(0) + "1234567890" + "K");
    auto record = [&](std::size_t i) {
        return reinterpret_cast<const zeldata::tagTIACCINFO*>(
            notifyWnd.MessagesOf(zeldata::WM_TI_ACCINFO)[i].lParam);
    };
    const zeldata::tagTIACCINFO* info = record(0);
    EXPECT_EQ(info->accountNo, "1234567890");
    EXPECT_EQ(info->kind, 'A');
    EXPECT_EQ(std::vector<std::int64_t>(info->amount, info->amount + 7),
              (std::vector<std::int64_t>{1, 2, 3, 4, 5, 0, 6}));

    // A fill notice: the amounts follow it, the kind stays.
    std::string fill(430, '\0');
    fill.replace(71, 10, "1234567890");
    for (int i = 0; i < 7; ++i)
        fill.replace(332 + 8 * static_cast<std::size_t>(i), 8, BE64(100 + i));
    WritePublications("kibtcns.12345678.*", {fill});
    host->Command("publish kibtcns.12345678.*");
    ASSERT_TRUE(notifyWnd.WaitFor(zeldata::WM_TI_ACCINFO, 2, kLong)) << HostLog();
    EXPECT_EQ(record(1), info);
    EXPECT_EQ(info->kind, 'A');
    EXPECT_EQ(std::vector<std::int64_t>(info->amount, info->amount + 7),
              (std::vector<std::int64_t>{100, 101, 102, 104, 105, 103, 106}));

    // Concern notices in a burst, which the subscription may gather into one array: the watch
    // lists and the memos restart.
    WritePublications("kibcncr.0012345678", {std::string(20, ' ') + "M2", std::string(20, ' ') + "M4",
                                             std::string(20, ' ') + "M1", std::string(20, ' ') + "M2"});
    host->Command("publish kibcncr.0012345678");
    ASSERT_TRUE(PumpUntil(
        [&] {
            return std::count(events.begin(), events.end(), "resyncMemos") >= 1 &&
                   std::count(events.begin(), events.end(), "resetPorts 0012345678") >= 1;
        },
        kLong))
        << HostLog();
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 2),
              (std::vector<std::string>{"startCloudSync", "savePreferences"}));
    EXPECT_EQ(std::set<std::string>(events.begin() + 2, events.end()),
              (std::set<std::string>{"resyncMemos", "resetPorts 0012345678"}));
}

// The cloud window's start: changed watch-list groups and the bookmark file come down, each part
// ending with its notices, and the closing dates and signal strategies arrive. A later check
// that finds no groups on the server keeps the local watch lists; groups and bookmarks go up.
TEST_F(RoadTest, WatchListsAndBookmarksSynchroniseBothWaysAndTheListsArrive) {
    const std::string bookmarks = "%1:Mine:0:16777215:0:0\n";
    WriteReplies("jxiis.cld.cncr.vnchk",
                 {{"", VersionReply('1', "20240105120000", 2,
                                    {{701, "Tech", "20240105000001"}, {702, "Second", "20240105000002"}})},
                  {"", VersionReply('1', "", 0, {})}});
    WriteReplies("jxiis.cld.cncr.down", {{"", GroupDownReply("0012345678", 2,
                                                             {{701, "Tech", "20240105000001", "%1:x$%2$"},
                                                              {702, "Second", "20240105000002", "%3$"}})}});
    WriteReplies("jxiis.cld.cncr.bookmark", {{At(0, "1"), BookmarkReply("20240105120000", Zlib(bookmarks))},
                                             {At(0, "2"), BookmarkReply("20240106130000", "")}});
    WriteReplies("jxiis.cld.cncr.save", {{"", std::string(45, '\0') + BE16(1) + std::string(10, '\0') +
                                                  BE16(700) + "S" + Field("20240106000000", 14)}});
    WriteReplies("jxiis.cld.memo.vnchk", {{"", MemoCheckReply('0', 0, {})}});
    Connect();
    port = zeldata::zelGetIVDPortMgr();
    port->AddNotifyWindow(portWnd.hwnd());
    port->ResetForUser("0012345678");
    cloud = std::make_unique<CCTCommWnd>(zeldata::serverdata::WexMainRoad(), cloudSvc);
    ASSERT_TRUE(cloud->CreateSyncWindow());
    EXPECT_EQ(cloud->StartSync(), 1);
    port->SetCloudNotifyWindow(notifyWnd.hwnd());

    // The group part and the bookmark part end one after the other, each with its notices.
    ASSERT_TRUE(PumpUntil([&] { return portWnd.Count(zeldata::WM_PORT_SYNC_1675) >= 2; }, kLong))
        << HostLog();
    Flush();
    EXPECT_EQ(Notices(portWnd, zeldata::WM_PORT_SYNC_1675), (std::vector<long>{1, 1}));
    EXPECT_EQ(notifyWnd.Count(zeldata::WM_CLOUD_SYNC_DONE), 2u);
    EXPECT_EQ(Received("jxiis.cld.cncr.vnchk", 1).substr(0, 46), "1" + Field("0012345678", 45));
    EXPECT_EQ(Received("jxiis.cld.cncr.bookmark", 1).substr(0, 1), "1");
    EXPECT_STREQ(port->GetGroupName(701), "Tech");
    EXPECT_STREQ(port->GetGroupName(702), "Second");
    EXPECT_EQ(port->GetGroupItemCount(701), 2);
    const std::string groups = qbtest::ReadFile(PortPath("USERPORT0.dat"));
    EXPECT_NE(groups.find(":701:2:Tech:"), std::string::npos) << groups;
    EXPECT_EQ(qbtest::ReadFile(PortPath("USERPORTVER.dat")),
              "0$20240105000001$20240105000002$0$0$0$0$0$0$0$");
    EXPECT_EQ(qbtest::ReadFile(PortPath("USERPORTB.dat")), bookmarks);
    EXPECT_EQ(qbtest::ReadFile(PortPath("USERPORTBLANKVER.dat")), "20240105120000$");

    // The two reference lists.
    ASSERT_TRUE(PumpUntil(
        [&] {
            std::string text;
            return cloud->IsClosingDate(20240101, text) == 1 &&
                   std::count(logs.begin(), logs.end(), "Techical Signal > Signal list Count[3]") == 1;
        },
        kLong))
        << HostLog();
    std::string text;
    EXPECT_EQ(cloud->IsClosingDate(20240101, text), 1);
    EXPECT_EQ(text, "New Year's Day");
    EXPECT_EQ(cloud->IsClosingDate(20241225, text), 1);
    EXPECT_EQ(text, "Christmas");
    EXPECT_EQ(cloud->IsClosingDate(20240102, text), 0);
    EXPECT_EQ(cloud->GetSignalStgyName("S001", text), 1);
    EXPECT_EQ(text, "Golden cross");
    EXPECT_EQ(cloud->GetSignalStgyName("S002", text), 2);
    EXPECT_EQ(text, "Dead cross");

    // A check that finds no groups on the server: nothing local goes.
    ASSERT_EQ(cloud->CheckVersions("0012345678"), 1);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return std::count(logs.begin(), logs.end(),
                              "CheckVersions - the server holds no watch lists; the local ones are kept") ==
                   1;
        },
        kLong))
        << HostLog();
    EXPECT_EQ(qbtest::ReadFile(PortPath("USERPORT0.dat")), groups);
    EXPECT_EQ(qbtest::ReadFile(PortPath("USERPORTB.dat")), bookmarks);
    EXPECT_STREQ(port->GetGroupName(701), "Tech");

    // Up: a group, then the bookmark file; the server's versions are kept.
    ASSERT_EQ(cloud->UploadGroups("0012345678", {"700"}, {"Mine"}, {"%1:x$"}), 1);
    ASSERT_TRUE(
        WaitFile(PortPath("USERPORTVER.dat"), "20240106000000$20240105000001$20240105000002$0$0$0$0$0$0$0$"))
        << HostLog();
    const std::string saved = Received("jxiis.cld.cncr.save", 1);
    ASSERT_EQ(saved.size(), 57u + 6156u);
    EXPECT_EQ(saved.substr(0, 48), Field("0012345678", 45) + BE16(1) + "H");
    EXPECT_EQ(saved.substr(57, 2 + 150 + 4 + 5), BE16(700) + Field("Mine", 150) + BE32(5) + "%1:x$");

    EXPECT_EQ(cloud->UploadBookmarks(), 0);
    ASSERT_TRUE(WaitFile(PortPath("USERPORTBLANKVER.dat"), "20240106130000$")) << HostLog();
    const std::string up = Received("jxiis.cld.cncr.bookmark", 2);
    ASSERT_GE(up.size(), 95u);
    EXPECT_EQ(up.substr(0, 1), "2");
    EXPECT_EQ(up[64], 'H');
    EXPECT_EQ(up.substr(94, static_cast<std::size_t>(GetBE32(up.data() + 60))), Zlib(bookmarks));
}

// Memos: a check that lists nothing keeps the local memos; a memo goes up and takes the server's
// version; a re-check that lists a memo unknown here fetches it into the memo file.
TEST_F(RoadTest, MemosSynchroniseBothWaysAndAnEmptyServerKeepsThem) {
    const std::string memos =
        MemoFileEntry("20240102", "005930", "mine") + MemoFileEntry("20240103", "A000001", "second");
    const std::string versions =
        "005930/20240102/20240102093000/00000000000000000007\r\nA000001/20240103/20240103093000/"
        "00000000000000000008\r\n";
    qbtest::WriteFile(user + "/PimMemo3.mno", memos);
    qbtest::WriteFile(user + "/Memo_Version.dat", versions);
    const MemoRec fromServer{"000660", "20240104", "00000000000000000021", "20240104120000",
                             "from the server\nsecond line"};
    WriteReplies("jxiis.cld.memo.vnchk", {{At(0, "0"), MemoCheckReply('0', 0, {})},
                                          {At(0, "0"), MemoCheckReply('0', 1, {fromServer})},
                                          {At(0, "1"), MemoCheckReply('1', 0, {})}});
    WriteReplies(
        "jxiis.cld.memo.upload",
        {{"", MemoHead('0', 1).substr(0, 71) + MemoTextRecord({"005930", "20240102", "00000000000000000042",
                                                               "20240105093000", "changed text"})}});
    WriteReplies("jxiis.cld.memo.dnload", {{"", MemoDownloadReply(1, {fromServer})}});
    Connect();
    port = zeldata::zelGetIVDPortMgr();
    port->AddNotifyWindow1676(memoWnd.hwnd());
    port->ResetForUser("0012345678");
    cloud = std::make_unique<CCTCommWnd>(zeldata::serverdata::WexMainRoad(), cloudSvc);
    ASSERT_TRUE(cloud->CreateSyncWindow());
    cloud->StartSync();

    // The server lists nothing: both files stay as they are.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return std::count(logs.begin(), logs.end(),
                              "Memo check - the server holds no memos; the local memos are kept") == 1;
        },
        kLong))
        << HostLog();
    EXPECT_EQ(cloud->GetMemoState(), 2);
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"), memos);
    EXPECT_EQ(qbtest::ReadFile(user + "/Memo_Version.dat"), versions);

    // Up: the record carries the local version and stamp; the reply's version is kept.
    ASSERT_EQ(cloud->UploadMemos(1, {"005930"}, {"20240102"}, {}, {}, {"changed text"}), 1);
    ASSERT_TRUE(WaitFile(user + "/Memo_Version.dat",
                         "005930/20240102/20240105093000/00000000000000000042\r\n"
                         "A000001/20240103/20240103093000/00000000000000000008\r\n"))
        << HostLog();
    const std::string upload = Received("jxiis.cld.memo.upload", 1);
    ASSERT_EQ(upload.size(), 71u + 1088u);
    EXPECT_EQ(upload.substr(0, 51), "0" + Field("0012345678", 45) + "HSN" + BE16(1));
    EXPECT_EQ(upload.substr(71, 76), Field("005930", 20) + "20240102" + "00000000000000000007" +
                                         "20240102093000" + BE16(12) + "changed text");

    // Down: the re-check lists a memo not known here; it is fetched and written.
    ASSERT_EQ(cloud->ResyncMemos(), 1);
    const std::string expected = MemoFileEntry("20240103", "A000001", "second") +
                                 MemoFileEntry("20240104", "000660", "from the server\nsecond line") +
                                 MemoFileEntry("20240102", "005930", "changed text");
    ASSERT_TRUE(PumpUntil(
        [&] {
            return qbtest::ReadFile(user + "/PimMemo3.mno") == expected &&
                   memoWnd.Count(zeldata::WM_PORT_MEMO_1676) >= 2;
        },
        kLong))
        << qbtest::ReadFile(user + "/PimMemo3.mno") << HostLog();
    EXPECT_EQ(qbtest::ReadFile(user + "/Memo_Version.dat"),
              "000660/20240104/20240104120000/00000000000000000021\r\n"
              "005930/20240102/20240105093000/00000000000000000042\r\n"
              "A000001/20240103/20240103093000/00000000000000000008\r\n");
    EXPECT_EQ(Notices(memoWnd, zeldata::WM_PORT_MEMO_1676), (std::vector<long>{1, 1}));
    const std::string download = Received("jxiis.cld.memo.dnload", 1);
    ASSERT_EQ(download.size(), 119u + 48u);
    EXPECT_EQ(download.substr(0, 1), "0");
    EXPECT_EQ(download.substr(119), Field("000660", 20) + "20240104" + "00000000000000000021");
    EXPECT_EQ(Received("jxiis.cld.memo.vnchk", 3).substr(0, 1), "1");  // the removal check
}

// The host goes away while the start-up check waits for its status reply: the request API tells
// of the lost request without its id, and the check ends rather than leaving the owner waiting.
TEST_F(RoadTest, ALostLinkEndsTheStartUpCheck) {
    Connect();
    host->Command("silent main");
    ASSERT_TRUE(host->WaitForCount({"SILENT"}, 1, kLong));
    StartOnRoad(true);
    ASSERT_TRUE(host->WaitForCount({"RQ", "subject=jxiis.mst.change.status"}, 1, kLong)) << HostLog();
    EXPECT_EQ(Progress(), (std::vector<long>{2}));
    host->Command("quit");
    ASSERT_TRUE(WaitProgress(4)) << HostLog();
    EXPECT_EQ(Progress(), (std::vector<long>{2, 4}));
    EXPECT_EQ(mainWnd.Count(zeldata::WM_TI_UPDATE_DONE), 1u);
    EXPECT_FALSE(fs::exists(sysdata + "/smast.zip"));
}
