// The cloud window: the start sequence and its requests, reply dispatch, the end of a watch-list
// synchronisation, and the closing dates and signal strategies.

#include "cloud_env.h"

using namespace zd5test;

TEST_F(CloudTest, StartSyncSendsTheChecksAndTheTwoLists) {
    CCTCommWnd& w = Cloud();
    w.SetOption(7);
    w.SetNotifyWindow(notifyWnd.hwnd());
    EXPECT_EQ(w.StartSync(), 1);
    EXPECT_EQ(w.Option(), 0);
    EXPECT_EQ(w.NotifyWindow(), 0u);
    EXPECT_EQ(port->GetOption(), 1);
    EXPECT_TRUE(fs::exists(user + "/_CPORT/PORTBACKUP.dat"));

    std::vector<std::string> subjects;
    for (const SentRequest& r : road.requests) {
        subjects.push_back(r.subject);
        EXPECT_EQ(r.wnd, w.GetSafeHwnd());
        EXPECT_EQ(r.headerFlags, 0x1000000);
        EXPECT_EQ(r.timeout, 10);
    }
    EXPECT_EQ(subjects, (std::vector<std::string>{"jxiis.cld.cncr.vnchk", "jxiis.cld.memo.vnchk",
                                                  "jxiis.mkt.closing.info", "jxxfs.stg.cncrtree.stgylist"}));
    const std::string key = Field("0012345678", 45);
    EXPECT_EQ(road.requests[0].body, "1" + key + std::string(29, '\0') + "AH" + std::string(99, '\0'));
    EXPECT_EQ(road.requests[1].body, "0" + key + "HSN" + BE16(0) + std::string(20, '\0'));
    EXPECT_EQ(road.requests[2].body, BE32(0) + BE32(400) + std::string(19, '\0'));
    const std::string& signal = road.requests[3].body;
    ASSERT_EQ(signal.size(), 138u);
    EXPECT_EQ(signal.substr(0, 7), "1" + BE16(300) + "0004");
    EXPECT_EQ(signal.substr(7, 45), Field("Tech. Signal Strategy", 45));
    EXPECT_EQ(signal.substr(88, 1), "2");
    EXPECT_EQ(logs, (std::vector<std::string>{"Techical Signal > Signal list Request "}));

    // A staff user sends 'E'; the memo re-check sends only the memo check.
    category = 2;
    road.requests.clear();
    EXPECT_EQ(w.ResyncMemos(), 1);
    ASSERT_EQ(road.requests.size(), 1u);
    EXPECT_EQ(road.requests[0].subject, "jxiis.cld.memo.vnchk");
    EXPECT_EQ(road.requests[0].body[46], 'E');

    // A refused send is reported and not retried.
    road.refuse = true;
    EXPECT_EQ(w.RequestSignalList(), -1);
    EXPECT_EQ(w.CheckVersions("k"), -1);
}

TEST_F(CloudTest, DispatchIgnoresPublicationsAndUnknownIds) {
    CCTCommWnd& w = Cloud();
    EXPECT_EQ(pal::SendMessage(w.GetSafeHwnd(), zeldata::serverdata::WM_WEX_PB, 11, 1), 0);
    EXPECT_EQ(pal::SendMessage(w.GetSafeHwnd(), zeldata::serverdata::WM_WEX_RP, 4711, 10), 0);
    // A failed closing reply changes nothing and answers -1.
    road.scripted["jxiis.mkt.closing.info"] = {Error("50000 closed")};
    w.RequestClosingInfo();
    const SentRequest sent = road.requests.back();
    EXPECT_EQ(pal::SendMessage(w.GetSafeHwnd(), zeldata::serverdata::WM_WEX_RP, sent.id, 10 + 1), -1);
    std::string text = "x";
    EXPECT_EQ(w.IsClosingDate(20240101, text), 0);
    EXPECT_EQ(text, "");
}

TEST_F(CloudTest, FailedBookmarkDownloadEndsTheSyncWithItsNotices) {
    CCTCommWnd& w = Cloud();
    port->SetCloudNotifyWindow(notifyWnd.hwnd());
    road.scripted["jxiis.cld.cncr.bookmark"] = {Error("50000 no bookmarks")};
    EXPECT_EQ(w.RequestBookmarks("0012345678"), 1);
    EXPECT_FALSE(w.BookmarksDone());
    Settle();
    EXPECT_FALSE(w.BookmarksDone());  // cleared again by the finish notice
    EXPECT_EQ(notifyWnd.Count(zeldata::WM_CLOUD_SYNC_DONE), 1u);
    EXPECT_EQ(Notices(portWnd, zeldata::WM_PORT_SYNC_1675), (std::vector<long>{1}));

    // With nothing ended the finish notice does nothing.
    w.FinishWatchListSync();
    Flush();
    EXPECT_EQ(notifyWnd.Count(zeldata::WM_CLOUD_SYNC_DONE), 1u);

    // A version check that fails tells the manager's windows with 0.
    road.scripted["jxiis.cld.cncr.vnchk"] = {Error("50000 down")};
    w.CheckVersions("0012345678");
    Settle();
    EXPECT_EQ(Notices(portWnd, zeldata::WM_PORT_SYNC_1675), (std::vector<long>{1, 0}));
    EXPECT_EQ(notifyWnd.Count(zeldata::WM_CLOUD_SYNC_DONE), 1u);
}

TEST_F(CloudTest, DestroyingTheWindowDropsWhatWaitsAndKeepsTheObject) {
    CCTCommWnd& w = Cloud();
    w.StartSync();
    Settle();
    portWnd.Clear();
    std::string text;
    EXPECT_EQ(w.IsClosingDate(20241225, text), 1);
    road.scripted["jxiis.cld.cncr.bookmark"] = {Error("50000 late")};
    w.RequestBookmarks("k");
    const pal::HWND old = w.GetSafeHwnd();
    const int pendingId = road.requests.back().id;

    w.DestroyWnd();
    EXPECT_EQ(road.closed, (std::vector<pal::HWND>{old}));
    EXPECT_EQ(road.Waiting(), 0u);
    EXPECT_EQ(w.IsClosingDate(20241225, text), 0);

    ASSERT_TRUE(w.CreateSyncWindow());
    EXPECT_EQ(zeldata::CloudWnd(), static_cast<zeldata::CCloudSyncWnd*>(&w));
    // The old request's id is no longer known: its late reply is ignored.
    EXPECT_EQ(pal::SendMessage(w.GetSafeHwnd(), zeldata::serverdata::WM_WEX_RP, pendingId, 999), 0);
    Flush();
    EXPECT_EQ(Notices(portWnd, zeldata::WM_PORT_SYNC_1675), std::vector<long>{});
}

TEST_F(CloudTest, ClosingDatesKeepTheFirstTextAndCountsStayInsideTheReply) {
    CCTCommWnd& w = Cloud();
    w.RequestClosingInfo();
    road.DeliverAll();  // the fixture: 20240101 twice, 20241225
    std::string text;
    EXPECT_EQ(w.IsClosingDate(20240101, text), 1);
    EXPECT_EQ(text, "New Year's Day");
    EXPECT_EQ(w.IsClosingDate(20241225, text), 1);
    EXPECT_EQ(text, "Christmas");
    EXPECT_EQ(w.IsClosingDate(20240102, text), 0);
    EXPECT_EQ(text, "");

    // A count far beyond the records that came reads only those; a text runs to 128 bytes at most.
    road.scripted["jxiis.mkt.closing.info"] = {
        {BE32(0) + BE32(30000) + std::string(19, '\0') + BE32(20240301) + std::string(145, 'x')}};
    w.RequestClosingInfo();
    road.DeliverAll();
    EXPECT_EQ(w.IsClosingDate(20240301, text), 1);
    EXPECT_EQ(text, std::string(128, 'x'));
    EXPECT_EQ(w.IsClosingDate(20240101, text), 1);  // entries accumulate
}

TEST_F(CloudTest, SignalNamesByPrefixAndRefreshOfAnUnknownKey) {
    CCTCommWnd& w = Cloud();
    w.RequestSignalList();
    road.DeliverAll();  // the fixture: S001 buy, S002 sell, S003 plain
    EXPECT_EQ(logs.back(), "Techical Signal > Signal list Count[3]");
    std::string name = "untouched";
    EXPECT_EQ(w.GetSignalStgyName("S003", name), -1);
    EXPECT_EQ(name, "untouched");
    EXPECT_EQ(w.GetSignalStgyName("S001", name), 1);
    EXPECT_EQ(name, "Golden cross");
    EXPECT_EQ(w.GetSignalStgyName("S002", name), 2);
    EXPECT_EQ(name, "Dead cross");

    // An unknown key asks again, once while the request is pending.
    road.requests.clear();
    logs.clear();
    EXPECT_EQ(w.GetSignalStgyName("S009", name), -1);
    EXPECT_EQ(name, "");
    EXPECT_EQ(w.GetSignalStgyName("S009", name), -1);
    EXPECT_EQ(road.Of("jxxfs.stg.cncrtree.stgylist").size(), 1u);
    EXPECT_EQ(logs, (std::vector<std::string>{
                        "Techical Signal > Refresh > Signal list Request - not found signal (S009)",
                        "Techical Signal > Signal list Request "}));

    // A later list replaces the whole map.
    road.DeliverAll();
    road.scripted["jxxfs.stg.cncrtree.stgylist"] = {{"1" + BE16(1) + std::string(135, '\0') +
                                                     Field("S009", 32) + Field("[SELL] Other", 120) +
                                                     std::string(26, '\0')}};
    EXPECT_EQ(w.GetSignalStgyName("S009", name), -1);
    road.DeliverAll();
    EXPECT_EQ(w.GetSignalStgyName("S009", name), 2);
    EXPECT_EQ(name, "Other");
    EXPECT_EQ(w.GetSignalStgyName("S001", name), -1);
    EXPECT_EQ(name, "");
}

TEST_F(CloudTest, CodeMasterStartUpStartsTheCloudWindow) {
    CCTCommWnd& w = Cloud();
    zeldata::serverdata::DefaultServices().startCloudSync();
    EXPECT_EQ(road.Of("jxiis.mkt.closing.info").size(), 1u);
    EXPECT_EQ(road.Of("jxiis.mkt.closing.info")[0].wnd, w.GetSafeHwnd());
}
