// Watch lists and the bookmark file on the server: version checks, group downloads and uploads,
// bookmark transfers.

#include <random>

#include "cloud_env.h"

using namespace zd5test;

namespace {

// One group in the on-disk form: number 700, item count 1, name Local, then an item line. The
// upload test below shows the item entry "%1::" leaving as "%1$", so the stored text and the sent
// text differ.
const std::string kGroupFile = "GroupInfo-0:700:1:Local:\nItems-0$%1::$\n";

}  // namespace

TEST_F(CloudTest, VersionCheckWithoutServerGroupsKeepsTheLocalWatchLists) {
    qbtest::WriteFile(PortPath("USERPORT0.dat"), kGroupFile);
    qbtest::WriteFile(PortPath("USERPORTB.dat"), "%1:Mine:0:16777215:0:0\n");
    qbtest::WriteFile(PortPath("USERPORTVER.dat"), "5$");
    qbtest::WriteFile(PortPath("USERPORTBLANKVER.dat"), "1$");
    CCTCommWnd& w = Cloud();
    port->SetCloudNotifyWindow(notifyWnd.hwnd());
    // A server that lists zero groups must not be read as "delete everything"; the bookmark
    // version differs from the stored "1", so that half of the check still acts.
    road.scripted["jxiis.cld.cncr.vnchk"] = {{VersionReply('1', "20240105120000", 0, {})}};
    road.scripted["jxiis.cld.cncr.bookmark"] = {Error("50000 later")};
    EXPECT_EQ(w.CheckVersions("0012345678"), 1);
    // One delivery hands over the version reply alone. The bookmark request it triggers stays
    // unanswered, so the file checks below see the state before any bookmark reply.
    road.DeliverOne();
    for (const char* name : {"USERPORT0.dat", "USERPORTB.dat", "USERPORTVER.dat", "USERPORTBLANKVER.dat"})
        EXPECT_TRUE(fs::exists(PortPath(name))) << name;
    EXPECT_EQ(qbtest::ReadFile(PortPath("USERPORT0.dat")), kGroupFile);
    EXPECT_STREQ(port->GetGroupName(700), "Local");
    // The bookmark version changed: the bookmark file is asked for.
    const auto bookmark = road.Of("jxiis.cld.cncr.bookmark");
    ASSERT_EQ(bookmark.size(), 1u);
    // The request is a bare 94-byte header: 1 + 45 + 18 + 1 + 29. The upload test finds its length
    // field at offset 60, which here lies inside the 18 zero bytes.
    EXPECT_EQ(bookmark[0].body,
              "1" + Field("0012345678", 45) + std::string(18, '\0') + "H" + std::string(29, '\0'));
    EXPECT_TRUE(road.Of("jxiis.cld.cncr.down").empty());
}

TEST_F(CloudTest, ChangedGroupsAreDownloadedAppliedAndAnnounced) {
    CCTCommWnd& w = Cloud();
    port->SetCloudNotifyWindow(notifyWnd.hwnd());
    // The reply claims 40 groups but holds two; an empty bookmark version leaves the bookmarks alone.
    road.scripted["jxiis.cld.cncr.vnchk"] = {
        {VersionReply('1', "", 40, {{701, "Tech", "20240105000001"}, {703, "Blank", ""}})}};
    // Each item ends with "$", so this text counts as two items, which the item count and the
    // saved group line below both confirm.
    const std::string data701 = "%1:x$%2$";
    // The download arrives in two parts, and the first is marked as continued. Group 702 is in the
    // second part although the version reply never listed it, and it is applied all the same.
    road.scripted["jxiis.cld.cncr.down"] = {
        {GroupDownReply("0012345678", 1, {{701, " Tech ", "20240105000001", data701}}, "0100000000"),
         zeldata::serverdata::kRpCont},
        {GroupDownReply("0012345678", 1, {{702, "Second", "20240105000002", "%3$"}})}};
    w.CheckVersions("0012345678");
    road.DeliverOne();
    // An empty bookmark version does not count as up to date: the flag stays unset, unlike in the
    // test below where the versions match.
    EXPECT_FALSE(w.BookmarksDone());
    const auto downs = road.Of("jxiis.cld.cncr.down");
    ASSERT_EQ(downs.size(), 1u);
    // Ten '1' characters, one per group slot, and the count 10 ask for every group, although the
    // version reply names two.
    EXPECT_EQ(downs[0].body,
              Field("0012345678", 45) + std::string(10, '1') + BE16(10) + "H" + std::string(9, '\0'));

    road.DeliverOne();  // first part: a continuation follows, always for all ten groups
    ASSERT_EQ(road.Of("jxiis.cld.cncr.down").size(), 2u);
    EXPECT_EQ(road.Of("jxiis.cld.cncr.down")[1].body, downs[0].body);
    // Posted messages are flushed before counting, so a notice sent too early, after the first
    // part, would be caught here.
    Flush();
    EXPECT_EQ(notifyWnd.Count(zeldata::WM_CLOUD_SYNC_DONE), 0u);

    road.DeliverOne();
    Flush();
    EXPECT_EQ(notifyWnd.Count(zeldata::WM_CLOUD_SYNC_DONE), 1u);
    EXPECT_EQ(Notices(portWnd, zeldata::WM_PORT_SYNC_1675), (std::vector<long>{1}));
    EXPECT_STREQ(port->GetGroupName(701), "Tech");
    EXPECT_STREQ(port->GetGroupName(702), "Second");
    EXPECT_EQ(port->GetGroupItemCount(701), 2);
    const std::string groups = qbtest::ReadFile(PortPath("USERPORT0.dat"));
    // The slot index is the group number less 700, so 701 is written as slot 1. The name arrived
    // as " Tech " and is stored trimmed.
    EXPECT_NE(groups.find("GroupInfo-1:701:2:Tech:"), std::string::npos) << groups;
    // The file holds ten versions in slot order, with "0" where none is known. Group 703 came with
    // a blank version and no data, so its slot stays "0".
    EXPECT_EQ(qbtest::ReadFile(PortPath("USERPORTVER.dat")),
              "0$20240105000001$20240105000002$0$0$0$0$0$0$0$");
}

TEST_F(CloudTest, NothingChangedSetsBothFlagsWithoutNotices) {
    CCTCommWnd& w = Cloud();
    port->SetCloudNotifyWindow(notifyWnd.hwnd());
    port->StoreBookmarkVersion("20240101000000");
    port->SetGroupVersion(700, "7");
    // Both versions repeat what was stored just above, so the check ends with its own request and
    // nothing is downloaded.
    road.scripted["jxiis.cld.cncr.vnchk"] = {{VersionReply('1', "20240101000000", 1, {{700, "A", "7"}})}};
    w.CheckVersions("k");
    Settle();
    EXPECT_TRUE(w.GroupsDone());
    EXPECT_TRUE(w.BookmarksDone());
    EXPECT_EQ(notifyWnd.Count(zeldata::WM_CLOUD_SYNC_DONE), 0u);
    EXPECT_EQ(portWnd.Count(zeldata::WM_PORT_SYNC_1675), 0u);
    EXPECT_EQ(road.requests.size(), 1u);
}

TEST_F(CloudTest, CheckAndUploadSendsAllGroupsAndIgnoresTheBookmarkVersion) {
    qbtest::WriteFile(PortPath("USERPORT0.dat"), kGroupFile);
    CCTCommWnd& w = Cloud();
    road.scripted["jxiis.cld.cncr.vnchk"] = {{VersionReply('3', "20240105120000", 1, {{700, "A", "1"}})}};
    EXPECT_EQ(w.CheckVersionsAndUpload("0012345678"), 1);
    EXPECT_EQ(road.requests[0].body[0], '3');
    // The upload hangs on the version reply: the save request goes out when that reply is handled,
    // not from the call itself.
    road.DeliverOne();
    EXPECT_TRUE(road.Of("jxiis.cld.cncr.bookmark").empty());
    const auto saves = road.Of("jxiis.cld.cncr.save");
    ASSERT_EQ(saves.size(), 1u);
    const std::string& body = saves[0].body;
    // A save body is a 57-byte header plus 6156 bytes per group: number 2, name 150, data length
    // 4, data 6000. The offsets used below follow from this, such as 57 + 152 for the length.
    ASSERT_EQ(body.size(), 57u + 6156u);
    EXPECT_EQ(GetBE16(body.data() + 45), 1);
    EXPECT_EQ(body[47], 'H');
    EXPECT_EQ(GetBE16(body.data() + 57), 700);
    EXPECT_EQ(body.substr(59, 6), Field("Local", 6));
    EXPECT_EQ(GetBE32(body.data() + 57 + 152), 3);
    EXPECT_EQ(body.substr(57 + 156, 4), std::string("%1$") + '\0');
}

TEST_F(CloudTest, GroupUploadSplitsByTenAndRefusesOversizedData) {
    CCTCommWnd& w = Cloud();
    TextList numbers, names, items;
    for (int i = 0; i < 25; ++i) {
        // Numbers repeat after ten entries, so the split goes by position in the lists: 25 entries
        // give requests of 10, 10 and 5, with 57 + 5 * 6156 = 30837 bytes in the last.
        numbers.push_back(std::to_string(700 + i % 10));
        names.push_back(i == 0 ? std::string(200, 'n') : "g");
        // 5999 bytes is the largest size accepted; the case below shows 6000 refused. Entry 24 is
        // the fifth record of the third request, hence the offset 4 * 6156.
        items.push_back(i == 24 ? std::string(5999, 'd') : "%1$");
    }
    EXPECT_EQ(w.UploadGroups("key", numbers, names, items), 1);
    auto saves = road.Of("jxiis.cld.cncr.save");
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[0].body.size(), 61617u);
    EXPECT_EQ(saves[1].body.size(), 61617u);
    EXPECT_EQ(saves[2].body.size(), 30837u);
    EXPECT_EQ(saves[0].body.substr(59, 150), std::string(150, 'n'));  // a long name is cut to its field
    EXPECT_EQ(GetBE32(saves[2].body.data() + 57 + 4 * 6156 + 152), 5999);
    EXPECT_TRUE(boxes.empty());

    // Numbers only when no names are given.
    road.requests.clear();
    EXPECT_EQ(w.UploadGroups("key", {"705"}, {}, {}), 1);
    EXPECT_EQ(road.requests[0].body.substr(57), BE16(705) + std::string(6154, '\0'));

    // 6000 bytes stop the upload at that request; earlier ones stay sent.
    road.requests.clear();
    // Entry 12 belongs to the second request, so the first ten groups have already gone out when
    // the call returns -1.
    items[12] = std::string(6000, 'd');
    EXPECT_EQ(w.UploadGroups("key", numbers, names, items), -1);
    EXPECT_EQ(road.Of("jxiis.cld.cncr.save").size(), 1u);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "MORVATH Vadro: The data size of Favorite is too large.\r\nPlease try again after "
                         "deleting some 'Volume & Price' data."}));
    EXPECT_EQ(w.UploadGroups("key", {}, {}, {}), 1);
}

TEST_F(CloudTest, GroupUploadReplyStoresTheStoredVersionsOnly) {
    CCTCommWnd& w = Cloud();
    // After a 57-byte header each record holds a number, a result letter and a 14-byte version.
    // Group 701 has "S" and its version is stored; 702 has "F" and its slot stays "0".
    road.scripted["jxiis.cld.cncr.save"] = {{std::string(45, '\0') + BE16(2) + std::string(10, '\0') +
                                             BE16(701) + "S" + Field("11", 14) + BE16(702) + "F" +
                                             Field("22", 14)}};
    w.UploadGroups("key", {"701", "702"}, {"a", "b"}, {"", ""});
    road.DeliverAll();
    EXPECT_EQ(qbtest::ReadFile(PortPath("USERPORTVER.dat")), "0$11$0$0$0$0$0$0$0$0$");
}

TEST_F(CloudTest, BookmarkUploadCompressesTheFileOrRefusesIt) {
    CCTCommWnd& w = Cloud();
    fs::remove(PortPath("USERPORTB.dat"));
    // The return value is 0 for a missing file, a sent upload and a refused one alike, so the test
    // tells them apart by the requests and the message box.
    EXPECT_EQ(w.UploadBookmarks(), 0);
    EXPECT_TRUE(w.BookmarksDone());
    EXPECT_TRUE(road.requests.empty());

    std::string plain;
    for (int i = 1; i <= 200; ++i)
        plain += "%" + std::to_string(i) + ":caption:0:16777215:0:0\n";
    qbtest::WriteFile(PortPath("USERPORTB.dat"), plain);
    EXPECT_EQ(w.UploadBookmarks(), 0);
    ASSERT_EQ(road.requests.size(), 1u);
    const std::string& body = road.requests[0].body;
    const std::int32_t packed = GetBE32(body.data() + 60);
    // 94 header bytes, the packed data and one byte after it; the packed length is the big-endian
    // number at offset 60.
    EXPECT_EQ(body.size(), 95u + static_cast<std::size_t>(packed));
    EXPECT_EQ(body.substr(0, 46), "2" + Field("0012345678", 45));
    EXPECT_EQ(body[64], 'H');
    EXPECT_EQ(body.substr(94, static_cast<std::size_t>(packed)), Zlib(plain));

    // Data that does not pack into 6000 bytes is refused with a message.
    std::mt19937 random(3);
    std::string noise(7000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    qbtest::WriteFile(PortPath("USERPORTB.dat"), noise);
    road.requests.clear();
    EXPECT_EQ(w.UploadBookmarks(), 0);
    EXPECT_TRUE(road.requests.empty());
    EXPECT_EQ(
        boxes,
        (std::vector<std::string>{
            "Quillbarrow: There are too many bookmarks to save. Please try again after deleting some."}));
}

TEST_F(CloudTest, BookmarkDownloadWritesTheFileAndItsVersion) {
    CCTCommWnd& w = Cloud();
    port->SetCloudNotifyWindow(notifyWnd.hwnd());
    const std::string plain = "%1:From server:0:255:1:0\n";
    qbtest::WriteFile(PortPath("USERPORTB.dat"), "%1:local:0:0:0:0\n");
    road.scripted["jxiis.cld.cncr.bookmark"] = {
        {BookmarkReply("20240105093000", Zlib(plain), 5000)},  // length beyond the data that came
        {BookmarkReply("20240105093000", "not zlib data")},
        {BookmarkReply("20240105093000", Zlib(plain))}};
    // The first two replies are unusable, one by its length and one by its content; the local file
    // must survive both.
    for (int i = 0; i < 2; ++i) {
        w.RequestBookmarks("k");
        Settle();
        EXPECT_EQ(qbtest::ReadFile(PortPath("USERPORTB.dat")), "%1:local:0:0:0:0\n");
    }
    // A failed transfer is announced too, so the notice means that the sync has ended, not that
    // the file changed.
    EXPECT_EQ(notifyWnd.Count(zeldata::WM_CLOUD_SYNC_DONE), 2u);
    w.RequestBookmarks("k");
    Settle();
    EXPECT_EQ(qbtest::ReadFile(PortPath("USERPORTB.dat")), plain);
    EXPECT_EQ(qbtest::ReadFile(PortPath("USERPORTBLANKVER.dat")), "20240105093000$");
    EXPECT_EQ(notifyWnd.Count(zeldata::WM_CLOUD_SYNC_DONE), 3u);
    EXPECT_EQ(Notices(portWnd, zeldata::WM_PORT_SYNC_1675), (std::vector<long>{1, 1, 1}));
}
