// The code-master update: version check, chunk-by-chunk download, expansion, reload, notices.

#include "env.h"

using namespace zd5test;
using zeldata::CT_TI_ELW;
using zeldata::CT_TI_INDEX;
using zeldata::CT_TI_INDEX_COMP;
using zeldata::CT_TI_STOCK;

namespace {

const std::string kFixtureMaster = "MASTER FROM THE SERVER\r\nLINE 2\r\n";

}  // namespace

// Start-up without preferences: the fixture's versions against a version file in which only the
// stock master is current; the three others are downloaded, expanded, reloaded and recorded.
TEST_F(ServerDataTest, StartUpDownloadsChangedMastersFromFixtures) {
    SetVersion("Stock", "20240101");
    SetVersion("Index", "1");
    qbtest::WriteFile(sysdata + "/smast.dat", "OLD STOCK");
    Start();
    EXPECT_EQ(Progress(), (std::vector<long>{2}));
    ASSERT_EQ(road.Of("jxiis.mst.change.status").size(), 1u);
    const SentRequest status = road.Of("jxiis.mst.change.status")[0];
    EXPECT_EQ(status.body, std::string(1, '\0'));
    EXPECT_EQ(status.session.substr(0, 5), "75000");
    std::int32_t screen = 0;
    std::memcpy(&screen, status.session.data() + 5, 4);
    EXPECT_EQ(screen, 75000);
    EXPECT_EQ(status.session.substr(9), std::string(36, '\0'));
    // The settings phase's subscriptions, then the account subscription of the start-up.
    ASSERT_EQ(road.subscriptions.size(), 3u);
    EXPECT_EQ(road.subscriptions[0], std::make_tuple(std::string("jxiis.mst.upver"), 2, 10));
    EXPECT_EQ(road.subscriptions[1], std::make_tuple(std::string("kibcncr.0012345678"), 2, 11));
    EXPECT_EQ(road.subscriptions[2], std::make_tuple(std::string("kibtcns.12345678.*"), 3, 12));

    road.DeliverAll();
    const auto files = road.Of("jxiis.mst.file");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].body, std::string("1") + BE32(0));
    EXPECT_EQ(files[1].body, std::string("2") + BE32(0));
    EXPECT_EQ(files[2].body, std::string("3") + BE32(0));
    EXPECT_EQ(files[0].headerFlags, 0);
    EXPECT_EQ(reloaded, (std::vector<unsigned>{CT_TI_ELW, CT_TI_INDEX, CT_TI_INDEX_COMP}));
    for (const char* name : {"emast.dat", "imast.dat", "imemb.dat"})
        EXPECT_EQ(qbtest::ReadFile(sysdata + "/" + name), kFixtureMaster) << name;
    EXPECT_EQ(qbtest::ReadFile(sysdata + "/smast.dat"), "OLD STOCK");
    for (const char* name : {"emast.zip", "imast.zip", "imemb.zip", "emast.dat.tmp"})
        EXPECT_FALSE(fs::exists(sysdata + "/" + name)) << name;
    EXPECT_EQ(Version("ELW"), "20240102");
    EXPECT_EQ(Version("Index"), "20240103");
    EXPECT_EQ(Version("IndexComp"), "20240104");
    EXPECT_EQ(Progress(), (std::vector<long>{2, 4}));
    EXPECT_EQ(mainWnd.Count(zeldata::WM_TI_UPDATE_DONE), 1u);
    EXPECT_EQ(events, (std::vector<std::string>{"startCloudSync", "savePreferences"}));
}

TEST_F(ServerDataTest, CurrentVersionsFinishRightAfterTheStatusReply) {
    road.scripted["jxiis.mst.change.status"] = {{StatusReply(5, 6, 7, -8)}};
    SetVersion("Stock", "5");
    SetVersion("ELW", "6");
    SetVersion("Index", "7");
    SetVersion("IndexComp", "-8");
    Start();
    road.DeliverAll();
    EXPECT_TRUE(road.Of("jxiis.mst.file").empty());
    EXPECT_EQ(Progress(), (std::vector<long>{2, 4}));
    EXPECT_EQ(mainWnd.Count(zeldata::WM_TI_UPDATE_DONE), 1u);
    for (unsigned id : {CT_TI_STOCK, CT_TI_ELW, CT_TI_INDEX, CT_TI_INDEX_COMP})
        EXPECT_EQ(zeldata::DataMgr().IsLoaded(id), 1);
}

TEST_F(ServerDataTest, StatusNotSentOrFailedFinishesAtOnce) {
    road.refuse = true;
    Start();
    EXPECT_EQ(Progress(), (std::vector<long>{2, 4}));
    EXPECT_EQ(mainWnd.Count(zeldata::WM_TI_UPDATE_DONE), 1u);

    // A failed status reply without data finishes as well, and downloads nothing.
    road.refuse = false;
    road.scripted["jxiis.mst.change.status"] = {Error("00000 no link")};
    road.Publish(wnd->GetSafeHwnd(), road.SbId("jxiis.mst.upver"), "Y");
    road.DeliverAll();
    EXPECT_TRUE(road.Of("jxiis.mst.file").empty());
    EXPECT_EQ(mainWnd.Count(zeldata::WM_TI_UPDATE_DONE), 2u);
}

// A master in three chunks, the last one empty: offsets follow the server's offset field, later
// requests carry header flag 64, and the expansion is the original text.
TEST_F(ServerDataTest, ChunksAreChainedAndExpanded) {
    for (const char* key : {"Stock", "ELW", "IndexComp"})
        SetVersion(key, "20240101");
    road.scripted["jxiis.mst.change.status"] = {{StatusReply(20240101, 20240101, 9, 20240101)}};
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i * 7919 % 10007) + "\r\n";
    const std::string gz = Gzip(text);
    const std::size_t half = gz.size() / 2;
    road.scripted["jxiis.mst.file"] = {Chunk(static_cast<std::int32_t>(half), gz.substr(0, half)),
                                       Chunk(12345, gz.substr(half)), Chunk(-1, "")};
    Start();
    road.DeliverAll();
    const auto files = road.Of("jxiis.mst.file");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].body, "2" + BE32(0));
    EXPECT_EQ(files[1].body, "2" + BE32(static_cast<std::int32_t>(half)));
    EXPECT_EQ(files[2].body, "2" + BE32(12345));
    EXPECT_EQ(files[0].headerFlags, 0);
    EXPECT_EQ(files[1].headerFlags, 64);
    EXPECT_EQ(files[2].headerFlags, 64);
    EXPECT_EQ(qbtest::ReadFile(sysdata + "/imast.dat"), text);
    EXPECT_EQ(Version("Index"), "9");
    EXPECT_EQ(Progress(), (std::vector<long>{2, 4}));
}

// Every way a transfer can end early: the old master stays, the new version is not recorded (so
// the next check downloads again), the table stays not loaded and the owner hears -1.
TEST_F(ServerDataTest, FailedTransfersKeepTheOldMasterAndTellTheOwner) {
    const std::string gz = Gzip(kFixtureMaster);
    Reply overLong = Chunk(-1, gz);
    overLong.data.resize(overLong.data.size() - 4);  // length field says more than came
    Reply tooLarge = Chunk(-1, gz);
    std::memcpy(tooLarge.data.data() + 5, BE32(59501).data(), 4);
    tooLarge.data.resize(9 + 59501, 'x');
    Reply notStarted = Chunk(-1, gz);
    notStarted.result = -2;
    const struct {
        const char* name;
        Reply reply;
    } cases[] = {
        {"error reply", Error("12345 no file")},
        {"API not started", notStarted},
        {"length beyond the reply", overLong},
        {"length beyond 59500", tooLarge},
        {"truncated gzip", Chunk(-1, gz.substr(0, gz.size() - 10))},
        {"corrupt gzip", Chunk(-1, gz.substr(0, gz.size() - 8) + std::string(8, '\x55'))},
        {"short reply", {std::string(5, '\0')}},
    };
    int version = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        SetVersion("Stock", "old");
        qbtest::WriteFile(sysdata + "/smast.dat", "OLD STOCK");
        ++version;
        road.scripted["jxiis.mst.change.status"] = {{StatusReply(version, 20240102, 20240103, 20240104)},
                                                    {StatusReply(version, 20240102, 20240103, 20240104)}};
        road.scripted["jxiis.mst.file"] = {c.reply};
        Start();
        road.DeliverAll();
        EXPECT_EQ(qbtest::ReadFile(sysdata + "/smast.dat"), "OLD STOCK");
        EXPECT_FALSE(fs::exists(sysdata + "/smast.dat.tmp"));
        EXPECT_EQ(Version("Stock"), "old");
        EXPECT_EQ(zeldata::DataMgr().IsLoaded(CT_TI_STOCK), 0);
        EXPECT_EQ(Progress(), (std::vector<long>{2, -1}));
        EXPECT_EQ(wnd->ProgressState(), -1);

        // The next "Y" notice retries; the fixture's chunk completes it.
        road.Publish(wnd->GetSafeHwnd(), road.SbId("jxiis.mst.upver"), "Y");
        road.DeliverAll();
        EXPECT_EQ(qbtest::ReadFile(sysdata + "/smast.dat"), kFixtureMaster);
        EXPECT_EQ(Version("Stock"), std::to_string(version));
        EXPECT_EQ(Progress(), (std::vector<long>{2, -1, 4}));
    }
}

TEST_F(ServerDataTest, FileRequestNotSentTellsTheOwner) {
    SetVersion("ELW", "20240102");
    SetVersion("Index", "20240103");
    SetVersion("IndexComp", "20240104");
    Start();
    road.refuse = true;
    road.DeliverOne();  // status reply: the stock request cannot be sent
    EXPECT_EQ(Progress(), (std::vector<long>{2, -1}));
    EXPECT_EQ(Version("Stock"), "");
    EXPECT_EQ(mainWnd.Count(zeldata::WM_TI_UPDATE_DONE), 0u);
}

// Notices gathered into one delivery are each judged: "N" then "Y" starts one check, as does
// "Y" three times; a single notice "NY" starts none.
TEST_F(ServerDataTest, GatheredVersionNoticesAreEachJudged) {
    Start();
    road.DeliverAll();
    const int sb = road.SbId("jxiis.mst.upver");
    ASSERT_EQ(road.Of("jxiis.mst.change.status").size(), 1u);
    road.Publish(wnd->GetSafeHwnd(), sb, "NY");
    EXPECT_EQ(road.Of("jxiis.mst.change.status").size(), 1u);
    road.PublishGathered(wnd->GetSafeHwnd(), sb, {"N", "Y"});
    EXPECT_EQ(road.Of("jxiis.mst.change.status").size(), 2u);
    road.PublishGathered(wnd->GetSafeHwnd(), sb, {"Y1", "Y2", "Y3"});
    EXPECT_EQ(road.Of("jxiis.mst.change.status").size(), 3u);
    road.PublishGathered(wnd->GetSafeHwnd(), sb, {"NY", "NY"});
    EXPECT_EQ(road.Of("jxiis.mst.change.status").size(), 3u);
}

// A "Y" notice while a chain is running: the status request goes out again, the old chain's
// next chunk is ignored and the new download file holds only the new chain's data.
TEST_F(ServerDataTest, VersionNoticeDuringDownloadRestartsTheChain) {
    SetVersion("ELW", "20240102");
    SetVersion("Index", "20240103");
    SetVersion("IndexComp", "20240104");
    const std::string gz = Gzip(kFixtureMaster);
    road.scripted["jxiis.mst.file"] = {Chunk(10, gz.substr(0, 10)), Chunk(-1, gz.substr(10)),
                                       Chunk(10, gz.substr(0, 10)), Chunk(-1, gz.substr(10))};
    Start();
    road.DeliverOne();  // status reply: the stock download starts
    road.DeliverOne();  // first chunk: the second request waits
    EXPECT_EQ(fs::file_size(sysdata + "/smast.zip"), 10u);
    road.Publish(wnd->GetSafeHwnd(), road.SbId("jxiis.mst.upver"), "N");
    EXPECT_EQ(road.Of("jxiis.mst.change.status").size(), 1u);
    road.Publish(wnd->GetSafeHwnd(), road.SbId("jxiis.mst.upver"), "Y");
    EXPECT_EQ(road.Of("jxiis.mst.change.status").size(), 2u);
    road.DeliverAt(1);  // the new status reply overtakes the old chain's chunk
    EXPECT_FALSE(fs::exists(sysdata + "/smast.zip"));
    road.DeliverAt(0);  // the old chain's chunk: no longer pending
    EXPECT_FALSE(fs::exists(sysdata + "/smast.zip"));
    road.DeliverAll();
    EXPECT_EQ(road.Of("jxiis.mst.file").size(), 4u);
    EXPECT_EQ(qbtest::ReadFile(sysdata + "/smast.dat"), kFixtureMaster);
    EXPECT_EQ(Version("Stock"), "20240101");
    EXPECT_EQ(Progress(), (std::vector<long>{2, 4}));
}

// A request that failed without its reply comes back as id 0 (the link was lost): a pending
// status request ends the update as a failed status reply does, pending chunks end their
// transfers with -1 to the owner, and a pending account inquiry no longer blocks the next.
TEST_F(ServerDataTest, RequestsLostWithTheLinkEndTheUpdateAndReleaseTheInquiry) {
    ownAccounts = {{"1234567", 'K'}};
    auto lost = [this] { return pal::SendMessage(wnd->GetSafeHwnd(), zeldata::serverdata::WM_WEX_RP, 0, 0); };
    Start();
    ASSERT_GE(wnd->UpdateAccountInfo("1234567"), 10);
    EXPECT_EQ(wnd->UpdateAccountInfo("1234567"), 0);  // one inquiry at a time
    road.DropOne();                                   // the status request
    road.DropOne();                                   // the inquiry
    EXPECT_EQ(lost(), 0);
    EXPECT_EQ(Progress(), (std::vector<long>{2, 4}));
    EXPECT_EQ(mainWnd.Count(zeldata::WM_TI_UPDATE_DONE), 1u);
    EXPECT_TRUE(road.Of("jxiis.mst.file").empty());
    EXPECT_GE(wnd->UpdateAccountInfo("1234567"), 10);

    // The versions change while the link is back: the chunks asked for are lost in turn.
    road.Publish(wnd->GetSafeHwnd(), road.SbId("jxiis.mst.upver"), "Y");
    road.DeliverOne();  // the inquiry's reply
    road.DeliverOne();  // the status reply: the four downloads start
    ASSERT_EQ(road.Waiting(), 4u);
    owner.Clear();
    EXPECT_EQ(lost(), 0);
    EXPECT_EQ(lost(), 0);
    EXPECT_EQ(Progress(), (std::vector<long>{-1}));
    road.DeliverAll();  // replies that come after all are no longer pending
    EXPECT_TRUE(reloaded.empty());
    EXPECT_EQ(Version("ELW"), "");
    EXPECT_EQ(mainWnd.Count(zeldata::WM_TI_UPDATE_DONE), 1u);
}

TEST_F(ServerDataTest, WithoutOwnerNoCheckRuns) {
    Start(false);
    EXPECT_TRUE(road.Of("jxiis.mst.change.status").empty());
    EXPECT_EQ(road.SbId("jxiis.mst.upver"), 0);
    EXPECT_EQ(road.SbId("kibcncr.0012345678"), 0);
    EXPECT_NE(road.SbId("kibtcns.12345678.*"), 0);
    // Replies nobody asked for, and ids below 10 with no pack transfer, are ignored.
    EXPECT_EQ(pal::SendMessage(wnd->GetSafeHwnd(), zeldata::serverdata::WM_WEX_RP, 5, 1), 0);
    EXPECT_EQ(pal::SendMessage(wnd->GetSafeHwnd(), zeldata::serverdata::WM_WEX_RP, 999, 1), 0);
    wnd->DestroyWnd();
    EXPECT_EQ(road.cancelled, (std::vector<int>{10}));
}

TEST_F(ServerDataTest, DestroyCancelsEverySubscription) {
    Start();
    wnd->DestroyWnd();
    std::vector<int> cancelled = road.cancelled;
    std::sort(cancelled.begin(), cancelled.end());
    EXPECT_EQ(cancelled, (std::vector<int>{10, 11, 12}));
    EXPECT_FALSE(wnd->HasWindow());
}

// The road over the request/subscribe API before the API has started: nothing is sent, so the
// update finishes at once, and a reply read reports the API as not started.
TEST_F(ServerDataTest, WexMainRoadBeforeTheApiStarts) {
    zeldata::serverdata::IRequestRoad& real = zeldata::serverdata::WexMainRoad();
    unsigned flags = 0;
    std::string message;
    char data[8];
    EXPECT_EQ(real.GetRp(0, 10, data, sizeof data, flags, message), zeldata::serverdata::kRpNotStarted);
    wnd = std::make_unique<CTiCommWnd>(real, svc);
    ASSERT_TRUE(wnd->Create(owner.hwnd()));
    EXPECT_EQ(Progress(), (std::vector<long>{2, 4}));
    EXPECT_EQ(mainWnd.Count(zeldata::WM_TI_UPDATE_DONE), 1u);
}
