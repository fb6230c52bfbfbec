// Setting packs: packing and uploading the "User" folder, downloading and restoring it, and the
// maintenance rules of "CommonSetting.ini".

#include <random>
#include <set>

#include "env.h"
#include "zeldata/transferdlg.h"
#include "zelutil/syspath.h"
#include "zelutil/userfiles.h"

using namespace zd5test;

// Follows one upload from the folder on disk to the zip rebuilt out of the requests. Each body is
// 50158 bytes: '1', a 45-byte customer number field, big-endian offset, length and total at 46, 50
// and 54, 100 continuation bytes at 58, then a 50000-byte data area at 158.
TEST_F(ServerDataTest, UploadPacksTheUserFolderInChunks) {
    qbtest::WriteFile(user + "/a.ini", "[A]\r\nB=1\r\n");
    qbtest::WriteFile(user + "/sub/b.dat", "bee");
    // The zip names expected below hold nothing from these folders, while other content of the
    // "User" folder is packed, subfolders included.
    for (const char* skipped : {"Trace", "_CPORT", "Port", "_port", "backup", "LOG"})
        qbtest::WriteFile(user + "/" + skipped + "/x.dat", "skipped");
    // Random bytes hardly compress, so 120000 of them keep the pack between 100001 and 150000
    // bytes, which is what makes exactly three chunks. The fixed seed gives the same bytes on
    // every run.
    std::mt19937 random(7);
    std::string big(120000, '\0');
    for (char& c : big)
        c = static_cast<char>(random());
    qbtest::WriteFile(user + "/big.bin", big);
    // A save reply is 50 bytes, left at zero here, and then 100 continuation bytes. 'P' has to
    // come back in the second request and 'Q' in the third; 'R' answers the last chunk, so no
    // request carries it.
    road.scripted["jxiis.cld.ucf.save"] = {{std::string(50, '\0') + std::string(100, 'P')},
                                           {std::string(50, '\0') + std::string(100, 'Q')},
                                           {std::string(50, '\0') + std::string(100, 'R')}};
    resetAll = true;
    Start(false);
    EXPECT_EQ(wnd->Upload(owner.hwnd()), 1);
    // Delivery is synchronous: handling one reply sends the next chunk, whose reply joins the
    // queue, so this single call runs the chain to its end.
    road.DeliverAll();

    const auto saves = road.Of("jxiis.cld.ucf.save");
    ASSERT_EQ(saves.size(), 3u);
    std::string pack;
    std::int32_t total = 0;
    for (std::size_t i = 0; i < saves.size(); ++i) {
        const std::string& body = saves[i].body;
        ASSERT_EQ(body.size(), 50158u);
        EXPECT_EQ(body[0], '1');
        EXPECT_EQ(body.substr(1, 45), "0012345678" + std::string(35, '\0'));
        const std::int32_t offset = zeldata::serverdata::GetBE32(body.data() + 46);
        const std::int32_t length = zeldata::serverdata::GetBE32(body.data() + 50);
        total = zeldata::serverdata::GetBE32(body.data() + 54);
        EXPECT_EQ(offset, static_cast<std::int32_t>(50000 * i));
        // Only the last chunk is shorter. With a total of 120500, for example, the three requests
        // would hold offset 0 length 50000, offset 50000 length 50000, and offset 100000 length
        // 20500.
        EXPECT_EQ(length, std::min(50000, total - offset));
        // The first request has no reply to continue from and carries zeros; i = 1 picks 'P' and i
        // = 2 picks 'Q', each from the reply just before.
        EXPECT_EQ(body.substr(58, 100), std::string(100, i == 0 ? '\0' : "PQ"[i - 1]));
        EXPECT_EQ(saves[i].headerFlags, i == 0 ? 0 : 64);
        // The data area keeps its full size in the last chunk too, so what lies past the real
        // length must be zero and must not enter the rebuilt pack.
        EXPECT_EQ(body.substr(158 + static_cast<std::size_t>(length)),
                  std::string(50000 - static_cast<std::size_t>(length), '\0'));
        pack += body.substr(158, static_cast<std::size_t>(length));
    }
    EXPECT_EQ(static_cast<std::int32_t>(pack.size()), total);
    qbtest::WriteFile(root + "/check.zip", pack);
    EXPECT_EQ(ZipNames(root + "/check.zip"),
              (std::set<std::string>{"User\\a.ini", "User\\sub\\b.dat", "User\\big.bin"}));
    // The temporary pack folder is gone once the last reply has been handled.
    EXPECT_FALSE(fs::exists(root + "/temp_save"));
    EXPECT_EQ(Progress(), (std::vector<long>{4}));
    EXPECT_EQ(events, (std::vector<std::string>{"closeMainWindow"}));
}

// Both ways an upload can stop early still report progress 4, so the owner is not left waiting. An
// empty folder makes Upload return 0 without a request; a refused first chunk returns 1, since the
// request did go out, and ends the chain there.
TEST_F(ServerDataTest, UploadWithNothingToPackOrAFailedReplyEnds) {
    Start(false);
    EXPECT_EQ(wnd->Upload(owner.hwnd()), 0);  // empty User folder
    EXPECT_TRUE(road.Of("jxiis.cld.ucf.save").empty());
    EXPECT_EQ(Progress(), (std::vector<long>{4}));

    qbtest::WriteFile(user + "/a.ini", "a");
    road.scripted["jxiis.cld.ucf.save"] = {Error("50001 storage full")};
    EXPECT_EQ(wnd->Upload(owner.hwnd()), 1);
    road.DeliverAll();
    EXPECT_EQ(road.Of("jxiis.cld.ucf.save").size(), 1u);
    // Progress accumulates over the test: one 4 from the empty folder and one from the refused
    // reply.
    EXPECT_EQ(Progress(), (std::vector<long>{4, 4}));
}

// Start-up with automatic saving: the fixture's pack replaces the "User" folder, then the
// code-master check follows.
TEST_F(ServerDataTest, StartUpDownloadRestoresTheUserFolder) {
    qbtest::WriteFile(user + "/old.ini", "old");
    hasPreference = autoSave = true;
    Start();
    EXPECT_EQ(wnd->ProgressState(), 1);
    EXPECT_TRUE(Progress().empty());
    // The first load request is 150 bytes: '1', the 45-byte customer number field, offset 0 and
    // 100 zero continuation bytes. Nothing is scripted for this subject, so its reply comes from
    // the fixture file.
    const SentRequest load = road.Of("jxiis.cld.ucf.load").at(0);
    EXPECT_EQ(load.body,
              "1" + std::string("0012345678") + std::string(35, '\0') + BE32(0) + std::string(100, '\0'));
    road.DeliverOne();
    EXPECT_EQ(road.Of("jxiis.cld.ucf.load").size(), 1u);
    EXPECT_EQ(qbtest::ReadFile(user + "/restored.ini"), "[A]\r\nB=1\r\n");
    EXPECT_EQ(qbtest::ReadFile(user + "/sub/inner.dat"), "inner");
    // The old file must vanish: a restored pack replaces the folder and is not merged into it.
    EXPECT_FALSE(fs::exists(user + "/old.ini"));
    for (const char* folder : {"Port", "_PORT", "_CPORT"})
        EXPECT_TRUE(fs::is_directory(user + "/" + folder)) << folder;
    EXPECT_FALSE(fs::exists(root + "/temp_load"));
    EXPECT_EQ(Progress(), (std::vector<long>{2}));
    EXPECT_EQ(road.Of("jxiis.mst.change.status").size(), 1u);
}

// Covers a pack larger than one reply. The first reply hands over 50000 bytes and names 50000 as
// the next offset; the second reaches the total n, which ends the loading and starts the restore.
TEST_F(ServerDataTest, DownloadInTwoChunksCarriesTheContinuation) {
    // The pack has to stay above 50000 bytes for the split below, so the entry must not be
    // compressed: 70000 equal characters would otherwise shrink to almost nothing.
    const std::string pack = MakeZip(root + "/p.zip", {{"User\\x.ini", std::string(70000, 'x')}}, true);
    const auto n = static_cast<std::int32_t>(pack.size());
    road.scripted["jxiis.cld.ucf.load"] = {LoadReply(50000, 50000, n, pack.substr(0, 50000), 'K'),
                                           LoadReply(n, n - 50000, n, pack.substr(50000))};
    Start(false);
    EXPECT_EQ(wnd->Download(0, owner.hwnd()), 1);
    road.DeliverAll();
    const auto loads = road.Of("jxiis.cld.ucf.load");
    ASSERT_EQ(loads.size(), 2u);
    // In a load request the continuation bytes follow the offset directly, at 50, since it has no
    // length or total field as a save request does.
    EXPECT_EQ(loads[1].body.substr(46, 4), BE32(50000));
    EXPECT_EQ(loads[1].body.substr(50), std::string(100, 'K'));
    EXPECT_EQ(loads[1].headerFlags, 64);
    EXPECT_EQ(qbtest::ReadFile(user + "/x.ini"), std::string(70000, 'x'));
    // Without the check-after-load flag the settings phase ends with 4 and no check.
    EXPECT_EQ(Progress(), (std::vector<long>{4}));
    EXPECT_TRUE(road.Of("jxiis.mst.change.status").empty());
}

// Whatever the server sends, the "User" folder keeps its files unless a sound pack replaces it,
// and nothing is written outside it.
TEST_F(ServerDataTest, UnsafeOrBrokenPacksLeaveTheUserFolderAlone) {
    const std::string good = MakeZip(root + "/good.zip", {{"User\\good.ini", "good"}});
    std::string corrupt = MakeZip(root + "/crc.zip", {{"User\\good.ini", "good data to flip"}}, true);
    // Changing one letter of the stored data leaves the zip structure whole but no longer matches
    // the recorded CRC. The search cannot hit the entry name, which has "good.ini" and not "good
    // data".
    corrupt[corrupt.find("good data")] = 'G';
    // With backslashes taken as separators, the first name climbs from "User" to the program
    // folder, the second to its parent, the third is absolute and the last names a sibling folder.
    // None lies under "User", so there is nothing to restore.
    const std::string slip = MakeZip(root + "/slip.zip", {{"User\\..\\evil1.txt", "x"},
                                                          {"..\\evil2.txt", "x"},
                                                          {"/tmp/zd5_evil3.txt", "x"},
                                                          {"System Data\\evil4.ini", "x"}});
    const auto n = static_cast<std::int32_t>(good.size());
    Reply shortChunk = LoadReply(n, n, n, good);
    // The reply still declares a length of n but holds n - 1 bytes of pack.
    shortChunk.data.resize(shortChunk.data.size() - 1);
    const struct {
        const char* name;
        std::deque<Reply> replies;
        std::size_t requests;
    } cases[] = {
        {"error reply", {Error("60001 no pack")}, 1},
        {"total of 0", {LoadReply(0, 0, 0, "")}, 1},
        {"offset not moving",
         {LoadReply(10, 10, 100, "0123456789"), LoadReply(10, 10, 100, "0123456789")},
         2},
        {"length beyond the reply", {shortChunk}, 1},
        {"not an archive", {WholePack("this is not a zip archive at all")}, 1},
        {"CRC error", {WholePack(corrupt)}, 1},
        {"only entries outside User", {WholePack(slip)}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        fs::remove_all(user);
        qbtest::WriteFile(user + "/old.ini", "old");
        road.scripted["jxiis.cld.ucf.load"] = c.replies;
        hasPreference = autoSave = true;
        Start();
        // Two deliveries cover the longest case: "offset not moving" asks again after the first
        // reply, as 10 is below 100, and gives up when the second names 10 again. In the other
        // cases the second delivery answers the code-master check.
        road.DeliverOne();
        road.DeliverOne();
        EXPECT_EQ(road.Of("jxiis.cld.ucf.load").size(), c.requests);
        EXPECT_EQ(qbtest::ReadFile(user + "/old.ini"), "old");
        EXPECT_EQ(Progress(), (std::vector<long>{2}));  // the check follows
        EXPECT_EQ(road.Of("jxiis.mst.change.status").size(), 1u);
        EXPECT_FALSE(fs::exists(root + "/evil1.txt"));
        EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "evil2.txt"));
        EXPECT_FALSE(fs::exists("/tmp/zd5_evil3.txt"));
        EXPECT_FALSE(fs::exists(sysdata + "/evil4.ini"));
    }

    // A pack with good and unsafe entries restores only the good ones.
    Restart();
    const std::string mixed = MakeZip(
        root + "/mixed.zip",
        {{"User\\good.ini", "good"}, {"User\\..\\evil1.txt", "x"}, {"User\\sub\\..\\..\\evil1.txt", "x"}});
    road.scripted["jxiis.cld.ucf.load"] = {WholePack(mixed)};
    Start();
    road.DeliverOne();
    EXPECT_EQ(qbtest::ReadFile(user + "/good.ini"), "good");
    // One acceptable entry is enough for the pack to replace the folder, so the old file goes
    // although the other entries are refused.
    EXPECT_FALSE(fs::exists(user + "/old.ini"));
    EXPECT_FALSE(fs::exists(root + "/evil1.txt"));
}

// Timer messages are sent by hand, so no real time passes: 0x0113 is WM_TIMER and 10 the timer id.
// Ticks 1 to 29 report nothing and the 30th reports -1.
TEST_F(ServerDataTest, LoadTimesOutAfterThirtyTicks) {
    Start(false);
    EXPECT_EQ(wnd->Download(1, owner.hwnd()), 1);
    for (int i = 0; i < 29; ++i)
        pal::SendMessage(wnd->GetSafeHwnd(), 0x0113, 10, 0);
    EXPECT_TRUE(Progress().empty());
    pal::SendMessage(wnd->GetSafeHwnd(), 0x0113, 10, 0);
    EXPECT_EQ(Progress(), (std::vector<long>{-1}));
    // The chain itself goes on: its reply still ends the settings phase.
    road.DeliverOne();
    EXPECT_EQ(Progress(), (std::vector<long>{-1, 2}));
}

// Names are relative to the program folder; only files inside it are removed.
TEST_F(ServerDataTest, ListedFilesAreRemovedOnlyInsideTheProgramFolder) {
    const std::string ini = sysdata + "/CommonSetting.ini";
    const std::string outside = fs::path(root).parent_path().string() + "/outside.txt";
    // Entries 1, 3, 6 and 7 are removed; 6 climbs out of "User" but still ends inside the program
    // folder. Kept are 2 and 9, which lie outside, 4, a folder, and 8, a link whose target is
    // outside. Entry 5 is empty, and 10 is past the Count of 9.
    qbtest::WriteFile(ini,
                      "[REMOVE_FILE]\r\nCount=9\r\n1=User\\gone.txt\r\n2=..\\outside.txt\r\n"
                      "3=System Data\\old.ini\r\n4=User\\folder\r\n5=\r\n6=User\\..\\data\\old.dat\r\n"
                      "7=User\\sub\\gone2.txt\r\n8=User\\link.txt\r\n9=" +
                          outside + "\r\n10=User\\beyond.txt\r\n");
    for (const std::string& f :
         {user + "/gone.txt", outside, sysdata + "/old.ini", user + "/folder/inside.txt",
          root + "/data/old.dat", user + "/sub/gone2.txt", user + "/beyond.txt"})
        qbtest::WriteFile(f, "x");
    fs::create_symlink(outside, user + "/link.txt");
    Start(false);  // start-up without preferences runs the removal
    for (const std::string& gone :
         {user + "/gone.txt", user + "/sub/gone2.txt", sysdata + "/old.ini", root + "/data/old.dat"})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    for (const std::string& kept :
         {outside, user + "/folder/inside.txt", user + "/link.txt", user + "/beyond.txt" /* past Count */})
        EXPECT_TRUE(fs::exists(kept)) << kept;

    // Count alone decides how many entries are read: with 0, even a listed file that exists stays.
    qbtest::WriteFile(ini, "[REMOVE_FILE]\r\nCount=0\r\n1=User\\beyond.txt\r\n");
    wnd->RemoveListedFiles();
    EXPECT_TRUE(fs::exists(user + "/beyond.txt"));
}

// A file of the folder that cannot be read is left out of the pack; every other file goes. Made
// unreadable for root too: a link to this process's own memory file, whose read at offset 0
// fails. The file is named in the day's log (whatever the framework log's switches say) and told
// to the user. Nothing readable at all: no pack, nothing sent.
TEST_F(ServerDataTest, AnUnreadableFileIsLeftOutOfThePack) {
    qbtest::WriteFile(user + "/a.ini", "[A]\r\nB=1\r\n");
    qbtest::WriteFile(user + "/sub/b.dat", "bee");
    fs::create_symlink("/proc/self/mem", user + "/unreadable.dat");
    road.scripted["jxiis.cld.ucf.save"] = {{std::string(150, '\0')}};
    std::vector<std::string> told;
    zelutil::SetUserFileTeller([&](const std::string& text) { told.push_back(text); });
    Start(false);
    EXPECT_EQ(wnd->Upload(owner.hwnd()), 1);
    // The teller captures a local by reference, so it is taken back as soon as the upload has
    // packed the folder.
    zelutil::SetUserFileTeller({});
    std::string day_log;
    for (const auto& entry : fs::directory_iterator(std::string(GetRawSystemPath(7)) + "/log"))
        if (entry.path().extension() == ".log") day_log += qbtest::ReadFile(entry.path());
    EXPECT_NE(day_log.find(user + "/unreadable.dat could not be read"), std::string::npos) << day_log;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("left out of the settings sent to the server"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(user + "/unreadable.dat"), std::string::npos) << told[0];
    road.DeliverAll();
    const auto saves = road.Of("jxiis.cld.ucf.save");
    ASSERT_EQ(saves.size(), 1u);
    const std::int32_t length = zeldata::serverdata::GetBE32(saves[0].body.data() + 50);
    qbtest::WriteFile(root + "/check.zip", saves[0].body.substr(158, static_cast<std::size_t>(length)));
    EXPECT_EQ(ZipNames(root + "/check.zip"), (std::set<std::string>{"User\\a.ini", "User\\sub\\b.dat"}));

    // Only the unreadable link is left, so the folder is not empty and yet gives no pack; the
    // request count stays at 1.
    fs::remove(user + "/a.ini");
    fs::remove_all(user + "/sub");
    EXPECT_EQ(wnd->Upload(owner.hwnd()), 0);
    EXPECT_EQ(road.Of("jxiis.cld.ucf.save").size(), 1u);
}

// A reset is pending when the common value is above zero and greater than the recorded one, with
// an empty value counting as 0: 3 against 2 or against nothing is pending, 3 against 4 is not, nor
// is 0 against -5.
TEST_F(ServerDataTest, SettingsResetMarker) {
    Start(false);
    const struct {
        const char* common;
        const char* done;
        int pending;
    } cases[] = {
        {"0", "", 0}, {"0", "-5", 0}, {"", "", 0}, {"3", "3", 0}, {"3", "4", 0}, {"3", "2", 1}, {"3", "", 1},
    };
    for (const auto& c : cases) {
        pal::Profile::WriteString("RESET_SETTING", "VALUE", c.common,
                                  (sysdata + "/CommonSetting.ini").c_str());
        pal::Profile::WriteString("RESET_SETTING", "VALUE", c.done, (sysdata + "/ResetDate.ini").c_str());
        EXPECT_EQ(wnd->CheckSettingReset(false), c.pending) << c.common << " / " << c.done;
    }
    // The last case left 3 against an empty record. Passing false only asked, so the reset is
    // still pending here; passing true also records the 3, and the next question gets 0.
    EXPECT_EQ(wnd->CheckSettingReset(true), 1);
    EXPECT_EQ(pal::Profile::Get("RESET_SETTING", "VALUE", "", sysdata + "/ResetDate.ini"), "3");
    EXPECT_EQ(wnd->CheckSettingReset(false), 0);
}

// A pending reset at start-up clears the "User" folder; once the update has finished the reset is
// recorded and the fresh settings are uploaded.
TEST_F(ServerDataTest, PendingResetClearsAndUploadsAfterTheUpdate) {
    pal::Profile::WriteString("RESET_SETTING", "VALUE", "7", (sysdata + "/CommonSetting.ini").c_str());
    qbtest::WriteFile(user + "/old.ini", "old");
    hasPreference = autoSave = true;
    road.scripted["jxiis.mst.change.status"] = {{StatusReply(0, 0, 0, 0)}};
    for (const char* key : {"Stock", "ELW", "Index", "IndexComp"})
        SetVersion(key, "0");
    Start();
    EXPECT_FALSE(fs::exists(user + "/old.ini"));
    // Automatic saving is on, yet no pack is loaded, as it would bring back the settings just
    // cleared.
    EXPECT_TRUE(road.Of("jxiis.cld.ucf.load").empty());
    // The cleared folder needs a file again, because an upload with nothing to pack sends no
    // request.
    qbtest::WriteFile(user + "/fresh.ini", "fresh");
    road.DeliverAll();
    EXPECT_EQ(pal::Profile::Get("RESET_SETTING", "VALUE", "", sysdata + "/ResetDate.ini"), "7");
    EXPECT_EQ(road.Of("jxiis.cld.ucf.save").size(), 1u);
    EXPECT_EQ(Progress(), (std::vector<long>{2, 4}));
}

// The pack is named by the customer number without the padding of its sign-on field, zeros or
// blanks.
TEST_F(ServerDataTest, PackFileNameOfAPaddedCustomerNumber) {
    const struct {
        const char* what;
        std::string customerNo;  // as the sign-on record's 20-byte field hands it over
    } cases[] = {
        {"zero-padded field", "0012345678" + std::string(10, '\0')},
        {"one zero byte", "0012345678" + std::string(1, '\0')},
        {"blank-padded field", "0012345678" + std::string(10, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The lambda refers to an element of cases, which outlives the loop, so the callback stays
        // valid between rounds.
        svc.customerNo = [&c] { return c.customerNo; };
        Restart();
        fs::remove_all(root + "/temp_save");
        Start(false);
        // Only the trailing padding is dropped; the leading zeros belong to the number.
        EXPECT_EQ(wnd->PackPath(false), root + "/temp_save/0012345678.hts.zip");

        // Uploading writes the pack under that name.
        qbtest::WriteFile(user + "/a.ini", "[A]\r\nB=1\r\n");
        road.scripted["jxiis.cld.ucf.save"] = {{std::string(150, '\0')}};
        EXPECT_EQ(wnd->Upload(owner.hwnd()), 1);
        std::vector<std::string> made;
        std::error_code ec;
        // The folder is listed before the reply is delivered, since the end of an upload removes
        // it. With the error code a missing folder gives an empty list and a failed comparison,
        // not an exception.
        for (const auto& e : fs::directory_iterator(root + "/temp_save", ec))
            made.push_back(e.path().filename().string());
        EXPECT_EQ(made, (std::vector<std::string>{"0012345678.hts.zip"}));
        road.DeliverAll();
    }
}

// The owner of a transfer hears at its end (progress 4) whether the settings themselves went up
// or came down: a user who asked for the transfer is told the truth, a failed reply is not a
// success.
TEST_F(ServerDataTest, TheEndOfATransferTellsWhetherItCompleted) {
    const std::string good = MakeZip(root + "/good.zip", {{"User\\good.ini", "good"}});
    const struct {
        const char* name;
        bool upload;
        bool somethingToPack;
        std::deque<Reply> replies;
        pal::LPARAM outcome;
    } cases[] = {
        {"upload answered", true, true, {{std::string(150, '\0')}}, 0},
        {"upload refused", true, true, {Error("50001 storage full")}, zeldata::TI_TRANSFER_INCOMPLETE},
        {"nothing to upload", true, false, {}, zeldata::TI_TRANSFER_INCOMPLETE},
        {"download restored", false, true, {WholePack(good)}, 0},
        {"download refused", false, true, {Error("60001 no pack")}, zeldata::TI_TRANSFER_INCOMPLETE},
        {"download not an archive", false, true, {WholePack("not a zip")}, zeldata::TI_TRANSFER_INCOMPLETE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        fs::remove_all(user);
        // Without a file the upload ends inside Upload itself, with no reply to deliver, and must
        // still send its one end message.
        if (c.somethingToPack) qbtest::WriteFile(user + "/old.ini", "old");
        road.scripted[c.upload ? "jxiis.cld.ucf.save" : "jxiis.cld.ucf.load"] = c.replies;
        Start(false);
        if (c.upload)
            wnd->Upload(owner.hwnd());
        else
            wnd->Download(0, owner.hwnd());
        road.DeliverAll();
        const auto ends = owner.MessagesOf(zeldata::WM_TI_PROGRESS);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(static_cast<pal::LONG>(ends[0].wParam), 4);
        // wParam is 4 for success and failure alike, so lParam alone tells them apart: 0 when the
        // settings were transferred, TI_TRANSFER_INCOMPLETE otherwise. A download that arrives but
        // cannot be unpacked counts as incomplete.
        EXPECT_EQ(ends[0].lParam, c.outcome);
    }
}
