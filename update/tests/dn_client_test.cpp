// The update client against the loopback download server: passes of modes M and S, patches
// and whole files, verification, files in use, cancel, proxies, the master file and the check.

#include <gtest/gtest.h>

#include <atomic>

#include "pal/com/class_registry.h"
#include "pal/com/guid.h"
#include "pal/registry.h"
#include "update/proxy_settings.h"
#include "update_fixture.h"

namespace {

using namespace update;
using namespace updatetest;

// Adds a message box recorder to the shared fixture. Each client is built from Env(), whose
// callback appends to boxes_ instead of showing a dialog, so a test can check which messages
// appeared, or that none did. The callback holds a pointer to the fixture, so a client must not
// outlive its test.
class DnClientTest : public UpdateFixture {
protected:
    CDnClient::Environment Env() {
        CDnClient::Environment env;
        env.messageBox = [this](const std::string& text, const std::string& caption) {
            boxes_.push_back(caption + ": " + text);
        };
        return env;
    }
    std::vector<std::string> boxes_;
};

// Runs one mode M pass over four files that take different routes: a patch, a whole download, a
// file that is already current and an empty file. It then checks the installation, the reports,
// the registry, the cache, the requests and the log, and runs a second pass that should find
// nothing to do.
TEST_F(DnClientTest, ModeMPatchesOneFileDownloadsAnotherAndReports) {
    const std::string oldBytes = Pattern(40000, 1);
    std::string newBytes = oldBytes;
    // Replaces 50 bytes with 50 others, so the length stays 40000 and the two versions differ in
    // one small stretch.
    newBytes.replace(1000, 50, std::string(50, 'N'));
    const std::string whole = Pattern(9000, 2);
    const std::string current = "up to date";
    Install("trade", "patched.bin", oldBytes);
    Install("trade", "current.txt", current);
    Install("trade", "empty.txt", "not empty yet");
    Publish("trade", "patched.bin", newBytes, &oldBytes);
    Publish("trade/sub", "my file.bin", whole);
    Publish("trade", "current.txt", current);
    Publish("trade", "empty.txt", "");
    // Bytes of an earlier, interrupted run in the cache do not end up in the file.
    qbtest::WriteFile(Cache() + "/my file.bin." + CrcText(whole) + ".bz2", std::string(50000, 'J'));

    CDnClient client(Env());
    EXPECT_EQ(client.Start(Settings(), "cmd-user", "cmd-pw"), 0);
    EXPECT_EQ(Installed("trade", "patched.bin"), newBytes);
    EXPECT_EQ(Installed("trade/sub", "my file.bin"), whole);
    EXPECT_EQ(Installed("trade", "current.txt"), current);
    EXPECT_EQ(Installed("trade", "empty.txt"), "");
    EXPECT_TRUE(boxes_.empty());

    const auto reports = Reports();
    ASSERT_FALSE(reports.empty());
    // The current file counts towards the total although it is not fetched, and the empty one adds
    // nothing: 40000 + 9000 + 10 = 49010.
    const int total = static_cast<int>(newBytes.size() + whole.size() + current.size());
    EXPECT_EQ(reports.front().code, UPD_TOTAL_SIZE);
    EXPECT_EQ(reports.front().value, total);
    EXPECT_EQ(reports.back().code, UPD_RESULT);
    EXPECT_EQ(reports.back().value, UPD_RESULT_DONE);
    const auto done = Of(reports, UPD_DONE_SIZE);
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back().value, total);
    const auto fetch = Of(reports, UPD_FETCH_FILE);
    ASSERT_EQ(fetch.size(), 2u);  // the whole file, and the empty one whose patch is missing
    EXPECT_EQ(fetch[0].text, "trade/sub/my file.bin[" + std::to_string(whole.size()) + "]");
    // The patched, the whole and the empty file are placed; current.txt is not.
    EXPECT_EQ(Of(reports, UPD_PLACE_FILE).size(), 3u);

    // The master, its name in the registry, a clean cache, the agent, no credentials.
    EXPECT_TRUE(fs::exists(down_ + "/Quillbarrow/main.crc"));
    EXPECT_EQ(pal::Registry::GetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow", "ClientVersion"),
              "master_1.dat");
    // The log is the one file allowed to remain, so staged files, downloads and the junk written
    // above must be gone.
    for (const auto& entry : fs::directory_iterator(Cache()))
        EXPECT_EQ(entry.path().filename(), "dnlog.txt");
    const auto requests = server_->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].rfind("/ltdown/quillbarrow/master_e.dat?", 0), 0u);
    for (const auto& r : requests) {
        // A recorded request is the path, a tab, the agent and further tab-separated fields. Two
        // tabs right after the agent mean that the field following it is empty.
        EXPECT_NE(r.find(std::string("\t") + kUpdateAgent + "\t\t"), std::string::npos) << r;
        // The user and the password given to Start both begin with "cmd-", so one search covers
        // both.
        EXPECT_EQ(r.find("cmd-"), std::string::npos) << r;
    }
    bool encoded = false;
    // The space in "my file.bin" has to reach the server as %20, in the folder part as well as in
    // the file part of the path.
    for (const auto& r : requests)
        encoded |= r.find("/_data/my%20file.bin/my%20file.bin.") != std::string::npos;
    EXPECT_TRUE(encoded);
    const std::string log = qbtest::ReadFile(Cache() + "/dnlog.txt");
    for (const char* text :
         {"Quillbarrow Upload Start", "MASTER:master_1.dat", "get dif(", "patch from diff. ok. ",
          "get org file. unzip. ok. ", "FileMove patched.bin OK", "Quillbarrow Upload End"})
        EXPECT_NE(log.find(text), std::string::npos) << text;

    // A second pass finds everything current and asks with another cache buster.
    window_->Clear();
    EXPECT_EQ(client.Start(Settings(), nullptr, nullptr), 0);
    EXPECT_EQ(Of(Reports(), UPD_FETCH_FILE).size(), 0u);
    EXPECT_EQ(Reports().back().value, UPD_RESULT_DONE);
    // The server's list still holds the first pass, so it should contain two requests for
    // master_e.dat, one from each pass.
    const auto again = server_->Requests();
    std::vector<std::string> busters;
    for (const auto& r : again)
        if (r.rfind("/ltdown/quillbarrow/master_e.dat?", 0) == 0)
            busters.push_back(r.substr(0, r.find('\t')));
    ASSERT_EQ(busters.size(), 2u);
    EXPECT_NE(busters[0], busters[1]);
}

// Damages the published a.bin in four ways and expects the same outcome each time: Start returns
// -3, one message is shown, one failed result is reported, and neither file of the release is
// placed.
TEST_F(DnClientTest, AStagedFileThatFailsVerificationStopsThePlacingBeforeAnyFileWithTheMessage) {
    struct Case {
        const char* what;
        std::function<void(UpdateFixture&)> damage;
    };
    const std::string bytes = Pattern(3000, 3);
    // The server file is named after the checksum of the good bytes, so each damaged version still
    // sits under the name the client asks for.
    const std::string id = CrcText(bytes);
    const Case cases[] = {
        {"not bzip2",
         [&](UpdateFixture&) { qbtest::WriteFile(www_ + "/_data/a.bin/a.bin." + id + ".bz2", "plain"); }},
        {"an empty bzip2",
         [&](UpdateFixture&) { qbtest::WriteFile(www_ + "/_data/a.bin/a.bin." + id + ".bz2", Bz2("")); }},
        {"other content",
         [&](UpdateFixture&) {
             // Asks Pattern for the same 3000 bytes with another second argument. The archive
             // unpacks without error and the size fits, which leaves the checksum to tell the
             // contents apart.
             qbtest::WriteFile(www_ + "/_data/a.bin/a.bin." + id + ".bz2", Bz2(Pattern(3000, 4)));
         }},
        {"missing on the server",
         [&](UpdateFixture&) { fs::remove(www_ + "/_data/a.bin/a.bin." + id + ".bz2"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture outlives the loop, so the master text, messages and reports of the previous
        // case are dropped. Otherwise the counts of one below would include them.
        master_.clear();
        boxes_.clear();
        window_->Clear();
        // A sound file of the same release before it in the master is not placed either: the
        // installation stays as it was, not half updated.
        Install("trade", "first.bin", "first old");
        Install("trade", "a.bin", "old contents");
        Publish("trade", "first.bin", "first of the new release");
        Publish("trade", "a.bin", bytes);
        // Runs after Publish, because it overwrites or removes what Publish has just put on the
        // server.
        c.damage(*this);
        CDnClient client(Env());
        EXPECT_EQ(client.Start(Settings(), nullptr, nullptr), -3);
        EXPECT_EQ(Installed("trade", "a.bin"), "old contents");
        EXPECT_EQ(Installed("trade", "first.bin"), "first old");
        EXPECT_TRUE(Of(Reports(), UPD_PLACE_FILE).empty());
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], "Info: ERROR: Downloaded file is not verified.");
        EXPECT_EQ(Reports().back().value, UPD_RESULT_FAILED);
        EXPECT_EQ(Of(Reports(), UPD_RESULT).size(), 1u);
        // A failed verification must not leave a pending list either, as that would mark files as
        // still waiting to be placed.
        EXPECT_FALSE(fs::exists(Cache() + "/PendUpdate.dat"));
    }
}

// A target in use does not fail the pass. Start returns 1, the free file is updated, and the held
// one keeps its old contents while its new version waits in the cache.
TEST_F(DnClientTest, ATargetHeldByARunningProcessIsLeftPending) {
    const std::string bytes = Pattern(5000, 5);
    Install("trade", "held.so", "old library");
    Install("trade", "free.txt", "old");
    Publish("trade", "held.so", bytes);
    Publish("trade", "free.txt", "new");
    Hold(down_ + "/trade/held.so");
    CDnClient client(Env());
    EXPECT_EQ(client.Start(Settings(), nullptr, nullptr), 1);
    EXPECT_EQ(Installed("trade", "held.so"), "old library");
    EXPECT_EQ(Installed("trade", "free.txt"), "new");
    EXPECT_EQ(Reports().back().value, UPD_RESULT_PENDING);
    const std::string staged = Cache() + "/held.so." + CrcText(bytes) + ".org";
    // A pending entry is the target path, a comma, the staged path and a line feed. The staged
    // file must stay in the cache, since the entry refers to it.
    EXPECT_EQ(qbtest::ReadFile(Cache() + "/PendUpdate.dat"), down_ + "/trade/held.so," + staged + "\n");
    EXPECT_EQ(qbtest::ReadFile(staged), bytes);
    // Matches the log text letter for letter, so a change to its spelling in the client has to be
    // made here too.
    EXPECT_NE(qbtest::ReadFile(Cache() + "/dnlog.txt").find("PENDINGUPDATE RESUEST"), std::string::npos);
}

// Places a slow download between two small files and sets the cancel event when the slow one is
// announced. The file before it is installed, the slow one and the one after it are not, and the
// user sees no message.
TEST_F(DnClientTest, TheCancelEventStopsASlowDownloadAndShowsNoMessage) {
    Publish("trade", "first.txt", "first");
    const std::string slow = Pattern(200 * 1024, 6);
    Publish("trade", "slow.bin", slow);
    Publish("trade", "last.txt", "last");
    qbtest::WriteFile(www_ + "/_control.json", "{\"slow\": {\"/ltdown/quillbarrow/_data/slow.bin/slow.bin." +
                                                   CrcText(slow) + ".bz2\": 0.2}}");
    std::chrono::steady_clock::time_point setAt;
    // Cancelling from inside the progress report ties the moment to the start of the slow fetch
    // rather than to a delay. The time is taken before the event is set, so the measured span
    // covers the whole reaction.
    window_->Answer(pal::WM_COPYDATA, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        if (m.dwData == UPD_FETCH_FILE &&
            std::string(m.bytes.c_str()).find("slow.bin") != std::string::npos) {
            setAt = std::chrono::steady_clock::now();
            cancel_->Set();
        }
        return 1;
    });
    CDnClient client(Env());
    client.Start(Settings(), nullptr, nullptr);
    const auto ended = std::chrono::steady_clock::now();
    // Two seconds bounds the reaction to the event, not the length of the download.
    EXPECT_LT(ended - setAt, std::chrono::seconds(2));
    EXPECT_TRUE(client.stopped());
    EXPECT_EQ(Installed("trade", "first.txt"), "first");
    EXPECT_FALSE(fs::exists(down_ + "/trade/slow.bin"));
    EXPECT_FALSE(fs::exists(down_ + "/trade/last.txt"));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Reports().back().code, UPD_RESULT);
    EXPECT_EQ(Reports().back().value, UPD_RESULT_FAILED);
    EXPECT_EQ(Of(Reports(), UPD_RESULT).size(), 1u);
    // The partly downloaded archive must not stay in the cache.
    EXPECT_FALSE(fs::exists(Cache() + "/slow.bin." + CrcText(slow) + ".bz2"));
}

// Covers failures before there is a file list: no cancel event, an unusable master, an unknown
// mode and an empty server name. For the master cases no UPD_RESULT is sent, unlike a failed
// verification, which reports one.
TEST_F(DnClientTest, MasterProblemsEndThePassWithoutAResult) {
    CDnClient client(Env());
    // No cancel event: mode M refuses.
    cancel_.reset();
    EXPECT_EQ(client.Start(Settings(), nullptr, nullptr), -2);
    // The event is created again, because without it each case below would return -2 for the wrong
    // reason.
    cancel_ = std::make_unique<pal::NamedEvent>();
    ASSERT_TRUE(cancel_->Open(kUpdateCancelEvent, true, false));

    struct Case {
        const char* what;
        const char* masterName;  // nullptr: master_e.dat missing
        int result;
    };
    // master_e.dat holds the name of the real master file. The cases remove it, make it name a
    // file expected to be missing, and give it a name containing a path.
    const Case cases[] = {
        {"no master_e.dat", nullptr, -2},
        {"master file missing", "master_9.dat", -2},
        {"a path as master name", "../master_1.dat", -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window_->Clear();
        if (c.masterName == nullptr)
            fs::remove(www_ + "/master_e.dat");
        else
            qbtest::WriteFile(www_ + "/master_e.dat", c.masterName);
        EXPECT_EQ(client.Start(Settings(), nullptr, nullptr), c.result);
        EXPECT_TRUE(Of(Reports(), UPD_RESULT).empty());
    }
    update::DnSettings s = Settings();
    // An unknown mode returns 0, the same value as a successful pass, so a caller cannot tell the
    // two apart by the result.
    s.mode = "X";
    EXPECT_EQ(client.Start(s, nullptr, nullptr), 0);
    // Starts again from good settings, so that the empty server is the one thing wrong and gives
    // -1.
    s = Settings();
    s.server.clear();
    EXPECT_EQ(client.Start(s, nullptr, nullptr), -1);
}

TEST(MasterFile, LinesFieldsCommentsAndUnsafeNames) {
    // Dropped lines are the blank one, the one starting with a slash, the one with five fields,
    // the ones with "..", an absolute folder or a slash in the name, and the one whose id is XYZ.
    // Spaces around a line and a trailing carriage return do no harm.
    const std::string text =
        "  M,F,a.bin,trade,0000000A,10  \r\n"
        "\n"
        "/M,F,comment.bin,trade,0000000B,1\n"
        "M,F,five.bin,trade,0000000C\n"
        "M,A,com.so,trade,0000000D,20,12345678-1234-1234-1234-123456789ABC\n"
        "S,F,screen.dat,Quillbarrow/Screen,0000000E,5\n"
        "M,F,../evil,trade,0000000F,1\n"
        "M,F,evil,/etc,0000000F,1\n"
        "M,F,evil,trade/../..,0000000F,1\n"
        "M,F,sub/evil,trade,0000000F,1\n"
        "M,F,bad-id.bin,trade,XYZ,1\n"
        "M,F,A.BIN,TRADE,0000001A,11\n";
    const auto m = ParseMaster(text, true);
    // With true the S line is left out, which leaves A.BIN and com.so. A.BIN keeps the first
    // position, that of the a.bin line it replaces.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].name, "A.BIN");  // the later line for the same file replaces the earlier
    EXPECT_EQ(m[0].expected, "0000001A");
    EXPECT_EQ(m[0].size, 11);
    EXPECT_EQ(m[1].kind, 'A');
    EXPECT_EQ(m[1].classId, "12345678-1234-1234-1234-123456789ABC");
    const auto all = ParseMaster(text, false);
    // With false the S line for screen.dat is kept as well, after the two others.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].folder, "Quillbarrow/Screen");
    // The key is the folder and the name joined by a slash, in upper case and with backslashes
    // turned into slashes. That is why TRADE and A.BIN match trade and a.bin above.
    EXPECT_EQ(MasterKey("Quillbarrow/Screen", "scr.dat"), "QUILLBARROW/SCREEN/SCR.DAT");
    EXPECT_EQ(MasterKey("A\\b", "c"), "A/B/C");
}

// The folder trade/link contains nothing suspicious as text, so the name checks of the master
// parser do not catch it. The client has to notice on disk that the folder leads elsewhere, leave
// the outside file alone and report a failure.
TEST_F(DnClientTest, ALinkInTheInstallationDoesNotLeadANewFileOutOfIt) {
    const std::string outside = qbtest::MakeTempSubdir(qbtest::PerTest("outside"));
    qbtest::WriteFile(outside + "/victim.txt", "keep me");
    fs::create_directories(down_ + "/trade");
    fs::create_directory_symlink(outside, down_ + "/trade/link");
    Publish("trade/link", "victim.txt", "overwritten");
    CDnClient client(Env());
    client.Start(Settings(), nullptr, nullptr);
    EXPECT_EQ(qbtest::ReadFile(outside + "/victim.txt"), "keep me");
    ASSERT_EQ(Of(Reports(), UPD_RESULT).size(), 1u);
    EXPECT_EQ(Reports().back().value, UPD_RESULT_FAILED);
}

TEST_F(DnClientTest, AnExactDuplicateLineOfAStaleFileIsHandledOnce) {
    Install("trade", "dup.txt", "old");
    Publish("trade", "dup.txt", "new contents");
    // Doubles the text in memory, so each line occurs twice. It has to be written out again, as
    // the server reads the file and not this member.
    master_ += master_;
    qbtest::WriteFile(www_ + "/master_1.dat", master_);
    CDnClient client(Env());
    EXPECT_EQ(client.Start(Settings(), nullptr, nullptr), 0);
    EXPECT_EQ(Installed("trade", "dup.txt"), "new contents");
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Reports().back().value, UPD_RESULT_DONE);
}

// Asks for three screen files, of which one has a usable line in the local master. Start hands the
// work to a worker and WaitForWorker gives its result.
TEST_F(DnClientTest, ModeSUpdatesTheNamedScreenFilesOnAWorker) {
    Publish("Quillbarrow/Screen", "scr1.dat", "screen one");
    Publish("Quillbarrow/Screen", "scr2.dat", "screen two");
    Install("Quillbarrow/Screen", "scr2.dat", "screen two");
    // Changes just the first character of the text, so the scr1.dat line becomes an S line and the
    // scr2.dat line stays as published. The S line exists in this local copy alone, so the pass
    // has to work from it.
    qbtest::WriteFile(down_ + "/Quillbarrow/main.crc", "S" + master_.substr(1));
    CDnClient client(Env());
    auto s = Settings("S");
    s.files = "scr1.dat;scr2.dat;unknown.dat";
    // Without a window there are no reports to serve, so this thread can simply block in
    // WaitForWorker. The mode D test has a window and must pump messages instead.
    s.notifyWnd = 0;
    EXPECT_EQ(client.Start(s, nullptr, nullptr), 0);
    EXPECT_EQ(client.WaitForWorker(), 0);
    EXPECT_EQ(Installed("Quillbarrow/Screen", "scr1.dat"), "screen one");
    ASSERT_EQ(client.files().size(), 1u);
    // The length of "screen one"; scr2.dat and unknown.dat add nothing.
    EXPECT_EQ(client.totalSize(), 10);
}

// Publishes a real library as kind A with a class id and expects it to be placed, registered and
// reported once. A second pass must leave both the file and the registration alone.
TEST_F(DnClientTest, AnInProcessServerIsRegisteredAfterPlacingAndSkippedWhileCurrent) {
    const std::string clsid = "6B0E2A51-95C4-4F0B-9A43-3C1D2E7F8A90";
    const std::string library = qbtest::ReadFile(qbtest::HelperPath("update_test_com.so"));
    ASSERT_FALSE(library.empty());
    Publish("trade", "com.so", library, nullptr, 'A', clsid);
    CDnClient client(Env());
    EXPECT_EQ(client.Start(Settings(), nullptr, nullptr), 0);
    const std::string placed = down_ + "/trade/com.so";
    EXPECT_EQ(qbtest::ReadFile(placed), library);
    const auto registered = Of(Reports(), UPD_REGISTER_FILE);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].text, placed);
    pal::CLSID id;
    // The master carries the class id without braces, while CLSIDFromString expects them.
    ASSERT_EQ(pal::CLSIDFromString("{" + clsid + "}", &id), pal::S_OK);
    const auto found = pal::com::FindRegisteredClass(id);
    ASSERT_TRUE(found.has_value());
    // The registration must point at the installed path, not at the staged copy in the cache.
    EXPECT_EQ(found->inproc_server, placed);

    // Registered and current: nothing is fetched, placed or registered again.
    window_->Clear();
    EXPECT_EQ(client.Start(Settings(), nullptr, nullptr), 0);
    EXPECT_TRUE(Of(Reports(), UPD_PLACE_FILE).empty());
    EXPECT_TRUE(Of(Reports(), UPD_REGISTER_FILE).empty());
    EXPECT_EQ(client.files().at(0).state, kStateCurrent);
}

TEST_F(DnClientTest, ModeDUpdatesTheNamedDataFiles) {
    Publish("trade/data", "prices.dat", "new prices");
    Publish("trade/data", "other.dat", "not asked for");
    CDnClient client(Env());
    auto s = Settings("D");
    // Data files are named with their folder, and the upper case shows that the match ignores
    // case.
    s.files = "TRADE/DATA/PRICES.DAT";
    EXPECT_EQ(client.Start(s, nullptr, nullptr), 0);
    // The worker's reports run on this thread: serve them while waiting for it.
    std::atomic<bool> finished{false};
    // Starts at a value that fails the check below if the waiter never stores one. It needs no
    // lock, because it is read after the join.
    int result = -100;
    // WaitForWorker blocks, so it runs on a thread of its own while this one pumps messages.
    // Blocking here would leave the worker's reports unanswered.
    std::thread waiter([&] {
        result = client.WaitForWorker();
        finished = true;
    });
    EXPECT_TRUE(paltest::PumpUntil([&] { return finished.load(); }, std::chrono::seconds(60)));
    waiter.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Installed("trade/data", "prices.dat"), "new prices");
    EXPECT_FALSE(fs::exists(down_ + "/trade/data/other.dat"));
    // The total is the 10 bytes of "new prices"; other.dat was not named and does not count.
    EXPECT_EQ(Reports().front().value, 10);
    EXPECT_EQ(Reports().back().value, UPD_RESULT_DONE);
}

TEST_F(DnClientTest, LongProgressTextsKeepTheirEndAndSystemFilesComeFromTheServer) {
    std::string folder = "trade";
    // Each round adds a slash and 100 characters, so the folder is 5 + 3 * 101 = 308 characters
    // long. With "/sys.dll[11]" the full progress text would be 320.
    for (int i = 0; i < 3; ++i)
        folder += "/" + std::string(100, static_cast<char>('a' + i));
    Publish(folder, "sys.dll", "system file", nullptr, 'S');
    CDnClient client(Env());
    EXPECT_EQ(client.Start(Settings(), nullptr, nullptr), 0);
    EXPECT_EQ(Installed(folder, "sys.dll"), "system file");
    const auto fetch = Of(Reports(), UPD_FETCH_FILE);
    ASSERT_EQ(fetch.size(), 1u);
    // One character of the buffer size is left for the terminator. The front is cut and marked
    // with "...", so the file name and size at the end survive.
    EXPECT_EQ(fetch[0].text.size(), kProgressTextSize - 1);
    EXPECT_EQ(fetch[0].text.substr(0, 3), "...");
    // "/sys.dll[11]" is 12 characters long, and 11 is the length of "system file".
    EXPECT_EQ(fetch[0].text.substr(fetch[0].text.size() - 12), "/sys.dll[11]");
}

// The results are 3 when everything is current, 0 when an update is needed, 2 when master_e.dat is
// missing and 1 for an empty server name. Note that 0 does not mean up to date.
TEST_F(DnClientTest, CheckForUpdateTellsWhetherAnUpdateIsNeeded) {
    Install("trade", "a.txt", "same");
    Publish("trade", "a.txt", "same");
    CDnClient client;
    const std::string port = std::to_string(server_->port());
    EXPECT_EQ(client.CheckForUpdate("127.0.0.1", port, down_), 3);
    Publish("trade", "b.txt", "missing locally");
    EXPECT_EQ(client.CheckForUpdate("127.0.0.1", port, down_), 0);
    fs::remove(www_ + "/master_e.dat");
    EXPECT_EQ(client.CheckForUpdate("127.0.0.1", port, down_), 2);
    EXPECT_EQ(client.CheckForUpdate("", port, down_), 1);
}

TEST_F(DnClientTest, ProxiesFromTheSettingsCarryTheirOwnCredentialsOnly) {
    const std::string table = qbtest::MakeTempSubdir(qbtest::PerTest("keys")) + "/WexKeyTable.dat";
    qbtest::WriteFile(table, KeyTableText());
    // Has to come before EncodeProxyPassword below, which gets its key from this table, and the
    // client must later decode with the same one.
    SetProxyKeyTablePath(table);
    paltest::TinyProxy http(qbtest::MakeTempSubdir(qbtest::PerTest("tiny")), "proxyuser", "proxyPass42");
    paltest::Socks4TestProxy socks(qbtest::MakeTempSubdir(qbtest::PerTest("socks")) + "/socks.log");
    ASSERT_TRUE(http.Start());
    ASSERT_TRUE(socks.Start());
    const std::string root = kFetchUpdateProxyRoot;
    auto& reg = pal::Registry::SetString;
    reg(pal::HKEY_CURRENT_USER, root + "\\HTTP_PROXY", "HOST", "127.0.0.1");
    pal::Registry::SetDword(pal::HKEY_CURRENT_USER, root + "\\HTTP_PROXY", "PORT",
                            static_cast<pal::DWORD>(http.port()));
    pal::Registry::SetDword(pal::HKEY_CURRENT_USER, root + "\\HTTP_PROXY", "USE_AUTH", 1);
    reg(pal::HKEY_CURRENT_USER, root + "\\HTTP_PROXY", "USER", "proxyuser");
    reg(pal::HKEY_CURRENT_USER, root + "\\HTTP_PROXY", "PASSWORD",
        EncodeProxyPassword(ProxyCipherKey(), "proxyPass42"));
    // Both proxies are configured side by side, and PROXY_TYPE in the loop decides which one is
    // used. This one has a user but no stored password, so its password reads as empty.
    reg(pal::HKEY_CURRENT_USER, root + "\\SOCKS_PROXY", "HOST", "127.0.0.1");
    pal::Registry::SetDword(pal::HKEY_CURRENT_USER, root + "\\SOCKS_PROXY", "PORT",
                            static_cast<pal::DWORD>(socks.port()));
    pal::Registry::SetDword(pal::HKEY_CURRENT_USER, root + "\\SOCKS_PROXY", "USE_AUTH", 1);
    reg(pal::HKEY_CURRENT_USER, root + "\\SOCKS_PROXY", "USER", "socksuser");

    for (const pal::DWORD type : {1u, 2u}) {
        SCOPED_TRACE(type);
        pal::Registry::SetDword(pal::HKEY_CURRENT_USER, root + "\\CONNECTION", "PROXY_TYPE", type);
        // A new name for each type, f1.txt and f2.txt, gives the second round something to fetch.
        const std::string name = "f" + std::to_string(type) + ".txt";
        Publish("trade", name, "through proxy " + std::to_string(type));
        window_->Clear();
        CDnClient client(Env());
        // Passes command credentials as well, so the request check below can show that they do not
        // reach the server.
        EXPECT_EQ(client.Start(Settings(), "cmd-user", "cmd-pw"), 0);
        EXPECT_EQ(Installed("trade", name), "through proxy " + std::to_string(type));
        EXPECT_EQ(Reports().back().value, UPD_RESULT_DONE);
    }
    // Everything from the first tab on must be the agent followed by two empty fields, so neither
    // the proxy login nor the command credentials were forwarded.
    for (const auto& r : server_->Requests())
        EXPECT_EQ(r.substr(r.find('\t')), std::string("\t") + kUpdateAgent + "\t\t") << r;
    const auto connects = socks.Connects();
    // An empty list would mean that the type 2 round went past the SOCKS proxy, and the loop below
    // would then check nothing.
    ASSERT_FALSE(connects.empty());
    for (const auto& c : connects)
        EXPECT_EQ(c, "127.0.0.1:" + std::to_string(server_->port()) + "\tsocksuser");
}

}  // namespace
