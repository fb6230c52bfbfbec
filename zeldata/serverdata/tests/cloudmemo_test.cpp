// Memo synchronisation: the memo map and its files, checks, uploads, downloads, deletes and the
// dated backups.

#include "cloud_env.h"
#include "zeldata/memosource.h"

using namespace zd5test;

namespace {

// Must be as long as the line MemoFileEntry writes, since entries built in both ways are read by
// the same parser.
const std::string kSep(61, '=');
const char* const kZero20 = "00000000000000000000";

}  // namespace

TEST_F(CloudTest, MemoMapIsBuiltFromTheMemoFileAndTheVersionFile) {
    // Four entries of which two survive: the second repeats the key of the first and loses to it,
    // the third has no date and gets today's, and the fourth has a 15-character code and is
    // skipped.
    qbtest::WriteFile(user + "/PimMemo3.mno", "20240102@005930/first line\r\nsecond line\r\n" + kSep +
                                                  "\r\n"
                                                  "20240102@005930/duplicate\r\n" +
                                                  kSep +
                                                  "\r\n"
                                                  "A000001/no date\r\n" +
                                                  kSep +
                                                  "\r\n"
                                                  "20240103@CODE_TOO_LONG_X/skipped\r\n" +
                                                  kSep + "\r\n");
    CCTCommWnd& w = Cloud();
    w.BuildMemoMap();
    w.MergeMemoVersionFile();
    const auto& map = w.MemoMap();
    ASSERT_EQ(map.size(), 2u);
    // The map key is the code followed directly by the date, 005930 + 20240102. In the map a line
    // break is a bare \n, although the file holds \r\n.
    EXPECT_EQ(map.at("00593020240102").text, "first line\nsecond line");
    EXPECT_EQ(map.at("A00000120240105").date, today);
    EXPECT_EQ(map.at("00593020240102").stamp, today);  // no version file: default stamp and version
    EXPECT_EQ(map.at("00593020240102").version, kZero20);

    // The fields are code, date, stamp and version. The blank line is skipped, the blanks around
    // the stamp 1 are trimmed, and 999999, which has no entry in the memo file, joins the map with
    // an empty text.
    qbtest::WriteFile(user + "/Memo_Version.dat",
                      "005930/20240102/20240102093000/00000000000000000007\r\n\r\n999999/20240101/ 1 /2\r\n");
    // Merging again into the same map overwrites the default stamp and version that 005930 got
    // when there was no version file.
    w.MergeMemoVersionFile();
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("00593020240102").stamp, "20240102093000");
    EXPECT_EQ(map.at("99999920240101").stamp, "1");
    EXPECT_EQ(map.at("99999920240101").text, "");

    // Both files are written from the map: the memo file in version order.
    ASSERT_TRUE(w.WriteMemoFile());
    ASSERT_TRUE(w.SaveMemoVersionFile());
    // Versions compare as text: twenty zeros come before 00000000000000000007, and that comes
    // before 2, so A000001 is first and 999999 last.
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"),
              MemoFileEntry(today, "A000001", "no date") +
                  MemoFileEntry("20240102", "005930", "first line\nsecond line") +
                  MemoFileEntry("20240101", "999999", ""));
    // The version file follows the map's key order instead, where digits sort before letters, so
    // A000001 comes last here.
    EXPECT_EQ(qbtest::ReadFile(user + "/Memo_Version.dat"),
              "005930/20240102/20240102093000/00000000000000000007\r\n"
              "999999/20240101/1/2\r\n"
              "A000001/20240105/20240105/00000000000000000000\r\n");
}

TEST_F(CloudTest, EmptyServerNeverEmptiesTheLocalMemos) {
    std::string memos;
    // The codes run from C1000 to C1119, all four digits long, so key order is also the order of
    // the file and of the uploads.
    for (int i = 0; i < 120; ++i)
        memos += MemoFileEntry("20240102", "C" + std::to_string(1000 + i), "memo " + std::to_string(i));
    qbtest::WriteFile(user + "/PimMemo3.mno", memos);
    CCTCommWnd& w = Cloud();
    // First synchronisation (no version file): the server is empty, so every memo goes up.
    road.scripted["jxiis.cld.memo.vnchk"] = {{MemoCheckReply('0', 0, {})}, {MemoCheckReply('0', 0, {})}};
    w.ResyncMemos();
    // Without a version file the state stays 0 until the first check reply has been handled; 2
    // means in step, and only then do single uploads go out.
    EXPECT_EQ(w.GetMemoState(), 0);
    road.DeliverOne();
    EXPECT_EQ(w.GetMemoState(), 2);
    EXPECT_FALSE(w.ServerHasMemos());
    const auto uploads = road.Of("jxiis.cld.memo.upload");
    ASSERT_EQ(uploads.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // An upload carries at most 50 memos, so 120 are split into 50 + 50 + 20. The bodies are
        // 71 + 1088 * 50 = 54471 bytes twice and 71 + 1088 * 20 = 21831 bytes once.
        const std::size_t n = i < 2 ? 50 : 20;
        EXPECT_EQ(uploads[i].body.size(), 71 + 1088 * n);
        EXPECT_EQ(GetBE16(uploads[i].body.data() + 49), static_cast<int>(n));
    }
    EXPECT_EQ(uploads[0].body.substr(71, 28), Field("C1000", 20) + "20240102");
    // The text length follows the 62 bytes of key, version and stamp. "memo 0" has 6 characters,
    // and the six bytes compared are the length and the first four of them.
    EXPECT_EQ(uploads[0].body.substr(71 + 62, 6), BE16(6) + "memo");
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"), memos);

    // Later, in step: a check that lists nothing leaves both files and the map alone.
    qbtest::WriteFile(user + "/Memo_Version.dat", "C1000/20240102/1/2\r\n");
    // This check takes the second scripted reply, which is also empty. An empty list must not be
    // read as an order to remove the 120 local memos.
    w.RequestMemoCheck({}, "0", {}, {}, {});
    Settle();
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"), memos);
    EXPECT_EQ(qbtest::ReadFile(user + "/Memo_Version.dat"), "C1000/20240102/1/2\r\n");
    EXPECT_EQ(w.MemoMap().size(), 120u);
    // Neither the uploads nor the empty check tells the memo windows anything.
    EXPECT_EQ(memoWnd.Count(zeldata::WM_PORT_MEMO_1676), 0u);
}

TEST_F(CloudTest, FirstSyncWithServerMemosReplacesTheLocalOnesWhenTheyArrive) {
    // There is a local memo but no version file, which makes this a first synchronisation; the
    // server's list then decides which side wins.
    qbtest::WriteFile(user + "/PimMemo3.mno", MemoFileEntry("20240102", "LOCAL", "mine"));
    CCTCommWnd& w = Cloud();
    road.scripted["jxiis.cld.memo.vnchk"] = {{MemoCheckReply(
        '0', 2, {{"005930", "20240103", "11", "20240103100000"}, {"000660", "20240104", "12", "1"}})}};
    road.scripted["jxiis.cld.memo.dnload"] = {
        {MemoDownloadReply(2, {{"005930", "20240103", "11", "20240103100000", "server one"},
                               {"000660", "20240104", "12", "1", "server\ntwo"}})}};
    w.ResyncMemos();
    road.DeliverOne();
    EXPECT_TRUE(w.ServerHasMemos());
    const auto downloads = road.Of("jxiis.cld.memo.dnload");
    ASSERT_EQ(downloads.size(), 1u);
    // Kind 1 with a count of 0 asks for everything. The body is the 71-byte head and an empty
    // 48-byte continuation record, with no memo named.
    EXPECT_EQ(downloads[0].body,
              "1" + Field("0012345678", 45) + "HSN" + BE16(0) + std::string(20 + 48, '\0'));
    // Nothing local is removed before the server's memos are here.
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"), MemoFileEntry("20240102", "LOCAL", "mine"));

    Settle();
    // Written in version order, 11 before 12, so 005930 comes first. The version file below is in
    // key order and starts with 000660.
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"),
              MemoFileEntry("20240103", "005930", "server one") +
                  MemoFileEntry("20240104", "000660", "server\ntwo"));
    EXPECT_EQ(qbtest::ReadFile(user + "/Memo_Version.dat"),
              "000660/20240104/1/12\r\n005930/20240103/20240103100000/11\r\n");
    EXPECT_EQ(Notices(memoWnd, zeldata::WM_PORT_MEMO_1676), (std::vector<long>{1}));
}

TEST_F(CloudTest, CheckRepliesQueueNewerMemosOnceAndContinue) {
    qbtest::WriteFile(user + "/PimMemo3.mno", MemoFileEntry("20240102", "005930", "same") +
                                                  MemoFileEntry("20240102", "A000001", "old"));
    // With a version file the memos count as in step at once, so ResyncMemos reaches state 2
    // before a reply has come.
    qbtest::WriteFile(user + "/Memo_Version.dat", "005930/20240102/500/v1\r\nA000001/20240102/500/v1\r\n");
    CCTCommWnd& w = Cloud();
    w.ResyncMemos();
    // The reply to the check that ResyncMemos sent is dropped, so the scripted replies below meet
    // the requests this test makes itself.
    road.DropOne();
    road.requests.clear();
    ASSERT_EQ(w.GetMemoState(), 2);
    const std::string cont = Field("CONT", 20) + Field("20240102", 8) + Field("CV", 20);
    // The replies are used in this order: first part of the list, its final part, the removal
    // check, then the later check and its own removal check.
    road.scripted["jxiis.cld.memo.vnchk"] = {{MemoCheckReply('0', 3,
                                                             {{"005930", "20240102", "v2", "500"},
                                                              {"A000001", "20240102", "v2", "501"},
                                                              {"000660", "20240103", "v9", "700"}},
                                                             cont),
                                              zeldata::serverdata::kRpCont},
                                             {MemoCheckReply('0', 1, {{"005930", "20240102", "v3", "499"}})},
                                             {MemoCheckReply('1', 0, {})},
                                             {MemoCheckReply('0', 1, {{"005930", "20240102", "v3", "499"}})},
                                             {MemoCheckReply('1', 0, {})}};
    road.scripted["jxiis.cld.memo.dnload"] = {
        {MemoDownloadReply(1, {{"A000001", "20240102", "v2", "501", "newer"}}),
         zeldata::serverdata::kRpCont}};
    w.RequestMemoCheck({}, "1", "005930", "20240102", "v1");
    // The code, date and version passed in travel as the 48-byte record behind the head, the place
    // where a continuation record goes.
    EXPECT_EQ(road.requests.back().body.substr(71), Field("005930", 20) + "20240102" + Field("v1", 20));
    road.DeliverOne();

    // The continuation carries the reply's kind, bytes 46 to 48 and continuation record.
    const auto checks = road.Of("jxiis.cld.memo.vnchk");
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[1].body, "0" + Field("0012345678", 45) + "HSN" + BE16(1) + std::string(20, '\0') + cont);
    // A000001 has stamp 501 against the local 500, so it is queued and the map takes the new
    // version before the text has arrived.
    EXPECT_EQ(w.MemoMap().at("A00000120240102").version, "v2");
    EXPECT_EQ(w.MemoMap().at("00593020240102").version, "v1");  // equal stamp: not fetched
    // A000001 is newer and 000660 is unknown here, so both are queued. 005930 is not, because the
    // stamp decides and 500 equals 500, even though the version differs.
    EXPECT_EQ(w.DownloadQueueSize(), 2u);

    // The final part offers 005930 with stamp 499, older than the local 500, so the queue still
    // holds two memos when it is sent.
    road.DeliverOne();  // final part: the queue goes out, then the removal check
    auto downloads = road.Of("jxiis.cld.memo.dnload");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].body.substr(0, 1), "0");
    // 71 bytes of head and 48 of continuation, then 48 for each queued memo: 119 + 96 = 215. Kind
    // 0 asks for the named memos, where kind 1 asks for all.
    EXPECT_EQ(downloads[0].body.size(), 119u + 2 * 48);
    EXPECT_EQ(downloads[0].body.substr(119, 48), Field("A000001", 20) + "20240102" + Field("v2", 20));
    EXPECT_EQ(w.DownloadQueueSize(), 0u);
    const auto removal = road.Of("jxiis.cld.memo.vnchk").back();
    // The removal check is kind 1, and its record is filled with the character '0', not with zero
    // bytes.
    EXPECT_EQ(removal.body, "1" + Field("0012345678", 45) + "HSN" + BE16(1) + std::string(20, '\0') +
                                kZero20 + "00000000" + kZero20);

    // A download reply with more to come asks for the rest with one zero record slot.
    road.DeliverOne();
    downloads = road.Of("jxiis.cld.memo.dnload");
    ASSERT_EQ(downloads.size(), 2u);
    // 119 + 48 = 167: the one slot is there and counted, though it names no memo.
    EXPECT_EQ(downloads[1].body.size(), 167u);
    EXPECT_EQ(GetBE16(downloads[1].body.data() + 49), 1);
    EXPECT_EQ(w.MemoMap().at("A00000120240102").text, "newer");

    // A later check that finds nothing new sends no download again.
    road.DeliverAll();
    // Stamp 499 is offered once more. A queue that was not emptied after sending would ask for
    // A000001 and 000660 again here.
    w.RequestMemoCheck({}, "0", {}, {}, {});
    road.DeliverAll();
    EXPECT_EQ(road.Of("jxiis.cld.memo.dnload").size(), 2u);
}

TEST_F(CloudTest, MemoUploadKeepsTextsInsideTheirRecord) {
    qbtest::WriteFile(user + "/PimMemo3.mno", MemoFileEntry("20240102", "005930", "x"));
    qbtest::WriteFile(user + "/Memo_Version.dat", "005930/20240102/123/v7\r\n");
    CCTCommWnd& w = Cloud();
    // Before the memos are in step an upload is refused with -1 and nothing is sent; ResyncMemos
    // below lifts that, as there is a version file.
    EXPECT_EQ(w.UploadMemos(1, {"005930"}, {"20240102"}, {""}, {""}, {"t"}), -1);  // not in step yet
    w.ResyncMemos();
    road.requests.clear();

    // The text field holds 1024 bytes. One byte more is refused with 0 and no request, while
    // exactly 1024 goes out uncut.
    EXPECT_EQ(w.UploadMemos(1, {"005930"}, {"20240102"}, {""}, {""}, {std::string(1025, 'a')}), 0);
    EXPECT_TRUE(road.requests.empty());
    EXPECT_EQ(w.UploadMemos(1, {"005930"}, {"20240102"}, {""}, {""}, {std::string(1024, 'a')}), 1);
    ASSERT_EQ(road.requests.size(), 1u);
    const std::string& one = road.requests[0].body;
    ASSERT_EQ(one.size(), 71u + 1088);
    // The empty version and stamp arguments are filled in from the map, giving v7 and 123.
    EXPECT_EQ(one.substr(71, 62), Field("005930", 20) + "20240102" + Field("v7", 20) + Field("123", 14));
    EXPECT_EQ(one.substr(133, 2), BE16(1024));
    EXPECT_EQ(one.substr(135), std::string(1024, 'a'));
    w.UploadMemos(1, {"NEW"}, {"20240109"}, {""}, {""}, {"n"});
    // NEW is not in the map, so its version and stamp go out as '0' characters, twenty and
    // fourteen of them.
    EXPECT_EQ(road.requests.back().body.substr(71, 62),
              Field("NEW", 20) + "20240109" + kZero20 + "00000000000000");

    // In a batch an over-long text is left out; the others go.
    road.requests.clear();
    EXPECT_EQ(w.UploadMemos(3, {"A", "B", "C"}, {"1", "2", "3"}, {"va", "vb", "vc"}, {"sa", "sb", "sc"},
                            {"a", std::string(1500, 'b'), "c"}),
              1);
    ASSERT_EQ(road.requests.size(), 1u);
    // The count and the size cover only what is sent, and the records close up: C stands in the
    // second slot, at 71 + 1088, where B would have been.
    EXPECT_EQ(road.requests[0].body.size(), 71u + 2 * 1088);
    EXPECT_EQ(GetBE16(road.requests[0].body.data() + 49), 2);
    EXPECT_EQ(road.requests[0].body.substr(71 + 1088, 1), "C");
    // Flush delivers no reply, so the notices of 2 come from the upload calls themselves and not
    // from the server's answers.
    Flush();
    EXPECT_EQ(Notices(memoWnd, zeldata::WM_PORT_MEMO_1676), (std::vector<long>{2, 2}));

    // The upload reply takes the server's versions into the version file.
    road.scripted["jxiis.cld.memo.upload"] = {
        {MemoHead('0', 1).substr(0, 71) + MemoTextRecord({"005930", "20240102", "v8", "124", "x"})}};
    w.UploadMemos(1, {"005930"}, {"20240102"}, {""}, {""}, {"x"});
    road.DeliverAll();
    // The reply's version v8 and stamp 124 replace v7 and 123; the NEW and batch uploads from
    // before leave no line in the file.
    EXPECT_EQ(qbtest::ReadFile(user + "/Memo_Version.dat"), "005930/20240102/124/v8\r\n");
}

TEST_F(CloudTest, DeletesRemoveFromTheMapAndDeleteAllRebuildsIt) {
    const std::string memos =
        MemoFileEntry("20240102", "005930", "a") + MemoFileEntry("20240103", "000660", "b");
    qbtest::WriteFile(user + "/PimMemo3.mno", memos);
    qbtest::WriteFile(user + "/Memo_Version.dat", "005930/20240102/1/v5\r\n000660/20240103/1/v6\r\n");
    CCTCommWnd& w = Cloud();
    w.ResyncMemos();
    road.requests.clear();
    // A memo that is not in the map is left out of the request, and with none left the call
    // returns 0 without sending.
    EXPECT_EQ(w.DeleteServerMemos(1, {"999999"}, {"20240102"}), 0);
    EXPECT_TRUE(road.requests.empty());

    // Of the two deletes requested, the first reply confirms only 005930. The second reply answers
    // the later request to delete everything.
    road.scripted["jxiis.cld.memo.del"] = {
        {MemoHead('0', 1).substr(0, 71) + Field("005930", 20) + "20240102" + Field("v5", 20)},
        {MemoHead('1', 0).substr(0, 71)}};
    EXPECT_EQ(w.DeleteServerMemos(2, {"005930", "000660"}, {"20240102", "20240103"}), 1);
    EXPECT_EQ(road.requests[0].body.substr(71), Field("005930", 20) + "20240102" + Field("v5", 20) +
                                                    Field("000660", 20) + "20240103" + Field("v5", 20));
    road.DeliverAll();
    // Memos leave the map and the file by the server's reply, not by the request, so the
    // unconfirmed 000660 stays in both.
    EXPECT_EQ(w.MemoMap().size(), 1u);
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"), MemoFileEntry("20240103", "000660", "b"));

    EXPECT_EQ(w.DeleteAllServerMemos({}), 1);
    // Deleting everything needs no records, so the body is the head alone.
    EXPECT_EQ(road.requests.back().body.size(), 71u);
    Settle();
    EXPECT_EQ(Notices(memoWnd, zeldata::WM_PORT_MEMO_1676), (std::vector<long>{5}));
    EXPECT_FALSE(fs::exists(user + "/Memo_Version.dat"));
    // The version file is gone, but the memo file stays and the map is built from it again: what
    // is deleted is the server's copy, not the user's memo.
    EXPECT_TRUE(w.MemoMap().count("00066020240103"));
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"), MemoFileEntry("20240103", "000660", "b"));
}

TEST_F(CloudTest, DailyMemoBackupsKeepFiveDaysWithoutDeletingMore) {
    qbtest::WriteFile(user + "/PimMemo3.mno", "day one");
    CCTCommWnd& w = Cloud();
    // No synchronisation runs in this test, so the window has to be told to read the user folder
    // before it can back anything up.
    w.ReadUserFolder();
    const std::string cmemo = user + "/_CMEMO";
    for (const char* day : {"20240101", "20240102", "20240103", "20240104", "20240105"}) {
        today = day;
        w.BackupMemoDaily();
    }
    // The list holds the dates oldest first, each closed by a $. With five in it the limit is
    // reached but nothing has been dropped yet.
    EXPECT_EQ(qbtest::ReadFile(cmemo + "/BackupMemoVersion.dat"),
              "20240101$20240102$20240103$20240104$20240105$");
    // A file the backup did not make; it is what keeps the oldest folder from being removed below.
    qbtest::WriteFile(cmemo + "/20240101/notes.txt", "the user's own");

    // The sixth day drops the oldest day's copy; its folder stays when it holds more.
    qbtest::WriteFile(user + "/PimMemo3.mno", "day six");
    today = "20240106";
    w.BackupMemoDaily();
    EXPECT_EQ(qbtest::ReadFile(cmemo + "/BackupMemoVersion.dat"),
              "20240102$20240103$20240104$20240105$20240106$");
    EXPECT_FALSE(fs::exists(cmemo + "/20240101/PimMemo3.mno"));
    EXPECT_EQ(qbtest::ReadFile(cmemo + "/20240101/notes.txt"), "the user's own");
    EXPECT_EQ(qbtest::ReadFile(cmemo + "/20240106/PimMemo3.mno"), "day six");

    // The same day again overwrites that day's copy and keeps the list.
    qbtest::WriteFile(user + "/PimMemo3.mno", "day six, later");
    w.BackupMemoDaily();
    EXPECT_EQ(qbtest::ReadFile(cmemo + "/20240106/PimMemo3.mno"), "day six, later");
    EXPECT_EQ(qbtest::ReadFile(cmemo + "/BackupMemoVersion.dat"),
              "20240102$20240103$20240104$20240105$20240106$");
    // A second backup on the same day adds no date, so it must not push out 20240102, the oldest
    // one left.
    EXPECT_TRUE(fs::exists(cmemo + "/20240102/PimMemo3.mno"));

    w.BackupMemoBeforeCloud();
    // This copy goes to a folder of its own beside the dated ones.
    EXPECT_EQ(qbtest::ReadFile(cmemo + "/_CLOUDBEFORE/PimMemo3.mno"), "day six, later");
}

// A memo service that owns the texts: the map is built from it, not from the file; what replies
// change is handed to it and the file is left to it; its memos changed after the map was built
// are the ones a later upload of everything sends.
class FakeMemoSource final : public zeldata::IMemoSource {
public:
    virtual ~FakeMemoSource() = default;
    std::vector<zeldata::MemoText> memos;
    std::vector<std::string> applied;
    void GetMemos(std::vector<zeldata::MemoText>& out) override { out = memos; }
    void ApplyServerMemos(const std::vector<zeldata::MemoText>& put,
                          const std::vector<zeldata::MemoText>& removed, bool replaceAll) override {
        // One string per call records what the window handed over: "all:" for a full replacement,
        // then " +code date=text" and " -code date" without the blank inside the key. A
        // replacement by one memo reads "all: +00066020240104=server".
        std::string text = replaceAll ? "all:" : "";
        for (const auto& m : put)
            text += " +" + m.code + m.date + "=" + m.text;
        for (const auto& m : removed)
            text += " -" + m.code + m.date;
        applied.push_back(text);
    }
};

TEST_F(CloudTest, ARegisteredMemoServiceOwnsTheTextsAndTheFile) {
    // The file holds a memo the service does not know, so a map built from the file by mistake
    // would show STALE.
    const std::string file = MemoFileEntry("20240102", "STALE", "from the file");
    qbtest::WriteFile(user + "/PimMemo3.mno", file);
    FakeMemoSource source;
    source.memos = {{"005930", "20240102", "mine\nsecond"}};
    CCTCommWnd& w = Cloud();
    // SetMemoSource answers with the source registered before, here none.
    EXPECT_EQ(port->SetMemoSource(&source), nullptr);
    // First check: the server has memos, everything comes down and replaces the service's.
    road.scripted["jxiis.cld.memo.vnchk"] = {{MemoCheckReply('0', 1, {{"000660", "20240104", "12", "1"}})},
                                             {MemoCheckReply('1', 1, {{"000660", "20240104", "12", "1"}})}};
    road.scripted["jxiis.cld.memo.dnload"] = {
        {MemoDownloadReply(1, {{"000660", "20240104", "12", "1", "server"}})}};
    w.ResyncMemos();
    ASSERT_EQ(w.MemoMap().size(), 1u);
    EXPECT_EQ(w.MemoMap().begin()->second.text, "mine\nsecond");
    // The first delivery is the check, which asks for everything; the second is the download,
    // which reaches the service as one call with replaceAll set.
    road.DeliverOne();
    road.DeliverOne();
    Flush();
    EXPECT_EQ(source.applied, (std::vector<std::string>{"all: +00066020240104=server"}));
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"), file);  // left to the service
    EXPECT_EQ(Notices(memoWnd, zeldata::WM_PORT_MEMO_1676), (std::vector<long>{1}));

    // The removal check takes a memo away: the service hears of the key.
    ASSERT_EQ(w.RequestMemoRemovalCheck(), 1);
    road.DeliverOne();
    // A reply of kind 1 lists memos to remove. Nothing is put in the same call, so the record
    // holds the removed key alone.
    EXPECT_EQ(source.applied.back(), " -00066020240104");
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"), file);

    // A memo written in the service after the map was built is what an upload of everything sends.
    source.memos = {{"A000001", "20240105", "written later"}};
    // The first check found memos on the server; clearing the flag puts the window back to the
    // case where the local memos go up.
    w.SetServerHasMemos(0);
    road.requests.clear();
    ASSERT_EQ(w.UploadAllMemos(), 1);
    const auto uploads = road.Of("jxiis.cld.memo.upload");
    ASSERT_EQ(uploads.size(), 1u);
    // The one memo sent was added after the map was built, so the upload has to ask the service
    // again instead of using the map as it stood.
    EXPECT_EQ(GetBE16(uploads[0].body.data() + 49), 1);
    EXPECT_EQ(uploads[0].body.substr(71, 28), Field("A000001", 20) + "20240105");
    EXPECT_NE(uploads[0].body.find("written later"), std::string::npos);

    // Without a service the file is written again.
    EXPECT_EQ(port->SetMemoSource(nullptr), &source);
    EXPECT_TRUE(w.WriteMemoFile());
    EXPECT_EQ(qbtest::ReadFile(user + "/PimMemo3.mno"),
              MemoFileEntry("20240105", "A000001", "written later"));
}
