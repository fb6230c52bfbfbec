/*
 * Exercises the reply-driven transfer against the fixture's FTP server, comparing files on both
 * sides, the patched slot and the two logs. Some tests go through the worker thread and a
 * recording window, which stands in for the client window that receives the end message. Others
 * call the instruction and path functions directly, with tables of inputs and expected refusals. A
 * slot returned by the worker belongs to the CFtpDd object and is overwritten by its next start,
 * so each test checks it before starting another transfer.
 */
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "ftp_fixture.h"
#include "paltest/recorder.h"
#include "wexclient/ftp/ftp_dd.h"
#include "zelutil/syspath.h"

namespace {

namespace fs = std::filesystem;
using namespace wexcli::ftp;

// A file-mode reply: message text 2 is the command, the data starts with the rest of the
// instruction (80 bytes) followed by the reply's own data.
std::unique_ptr<wexshare::MEM_RP_SLOT> MakeSlot(const std::string& command, const std::string& rest,
                                                const std::string& payload) {
    auto slot = std::make_unique<wexshare::MEM_RP_SLOT>();
    std::memset(slot.get(), 0, sizeof *slot);
    // The 0x40 bit stands for flags the transfer has no business with; a test below checks that it
    // survives.
    slot->lFlags = kSlotFileMode | kSlotMsgFlag | 0x40;
    std::strncpy(slot->szMsg2, command.c_str(), sizeof slot->szMsg2 - 1);
    std::strncpy(slot->szMsg1, "00000 own text", sizeof slot->szMsg1 - 1);
    // Strictly less, so that at least one NUL from the memset ends the instruction before the
    // payload begins.
    EXPECT_LT(rest.size(), static_cast<std::size_t>(kInstructionBytes));
    std::memcpy(slot->szData, rest.data(), rest.size());
    std::memcpy(slot->szData + kInstructionBytes, payload.data(), payload.size());
    // "PAYLOAD" gives 80 + 7 = 87; an empty payload gives exactly 80, the shortest length the
    // worker accepts.
    slot->lDataLen = static_cast<std::int32_t>(kInstructionBytes + payload.size());
    return slot;
}

class FtpDdTest : public FtpFixture {
protected:
    // Runs a slot through the worker and hands back the patched slot as the window would.
    wexshare::MEM_RP_SLOT* RunThroughWorker(CFtpDd& dd, const wexshare::MEM_RP_SLOT& slot,
                                            std::int16_t userType = 3) {
        // The recorder keeps earlier messages, so the wait is for one more than there were before
        // and not simply for the first.
        const auto before = window.Count(RecvFtpMessage());
        if (dd.StartFtpDd(slot, userType, 0, window.hwnd()) != 1) return nullptr;
        // Holds even if the worker has already finished: while the window exists, the mark is
        // cleared by OnRecvFtp and not by the worker.
        EXPECT_TRUE(dd.IsInFlight());
        EXPECT_TRUE(window.WaitFor(RecvFtpMessage(), before + 1, std::chrono::seconds(30)));
        const auto messages = window.MessagesOf(RecvFtpMessage());
        EXPECT_EQ(messages.back().lParam, 0);
        auto* out = dd.OnRecvFtp(messages.back().wParam);
        EXPECT_FALSE(dd.IsInFlight());
        return out;
    }
    // As a member it outlives the CFtpDd objects local to the tests, whose destructors wait for
    // the worker that posts here.
    paltest::RecorderTarget window;
};

TEST_F(FtpDdTest, GetAndPutThroughTheWorker) {
    qbtest::WriteFile(root + "/remote.dat", "from host");
    CFtpDd dd;
    dd.SetSettings(settings);
    auto get = MakeSlot("G", address + ",tester,s3cret,remote.dat,@WINDOWS@/temp/a.dat", "PAYLOAD");
    // Uses protocol 1, while RunThroughWorker passes 0, so both accepted protocols are covered.
    ASSERT_EQ(dd.StartFtpDd(*get, 3, 1, window.hwnd()), 1);
    // While it runs, a second file-mode reply starts nothing: the caller delivers it as it is.
    EXPECT_TRUE(dd.IsInFlight());
    // Does not depend on timing: the mark stays set until OnRecvFtp is called below, however fast
    // the transfer is.
    EXPECT_EQ(dd.StartFtpDd(*get, 3, 1, window.hwnd()), 0);
    ASSERT_TRUE(window.WaitFor(RecvFtpMessage(), 1, std::chrono::seconds(30)));
    EXPECT_EQ(dd.OnRecvFtp(12345), nullptr);  // not its slot
    // Still gets the slot, which shows that the foreign value before it neither cleared nor
    // consumed anything.
    wexshare::MEM_RP_SLOT* out = dd.OnRecvFtp(window.MessagesOf(RecvFtpMessage()).back().wParam);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(dd.IsInFlight());
    EXPECT_EQ(out->lFlags, kSlotMsgFlag | 0x40);  // FileMode gone, the rest kept
    // 87 bytes went in and the 80 of the instruction were cut off.
    ASSERT_EQ(out->lDataLen, 7);
    EXPECT_EQ(std::string(out->szData, 7), "PAYLOAD");
    EXPECT_STREQ(out->szMsg1, "00000 own text");
    EXPECT_EQ(qbtest::ReadFile(settings.strTransferDir + "/Windows/temp/a.dat"), "from host");

    // The transfer log: banner, the instruction without its password, the success lines.
    CFtpTransferLog log(settings.strLogDir);
    // The second log object wrote nothing; it is built to arrive at the same dated path as the
    // worker's own.
    const std::string text = qbtest::ReadFile(log.Path());
    EXPECT_NE(text.find("<<<<<<<<<<  FTP_DD  >>>>>>>>>>>>"), std::string::npos);
    EXPECT_NE(text.find("G," + address + ",tester,****,remote.dat"), std::string::npos);
    EXPECT_NE(text.find("Ftp Receive Success Host File(remote.dat)"), std::string::npos);
    EXPECT_NE(text.find("Ftp Close Success"), std::string::npos);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_EQ(AllClientLog().find("s3cret"), std::string::npos);

    // "P" sends a file of the transfer folder, ASCII when asked.
    qbtest::WriteFile(settings.strTransferDir + "/up.txt", "to host\n");
    // With no payload the data is just the instruction, so the length passes the worker's check at
    // 80 and ends as 0.
    auto put = MakeSlot("PA", address + ",tester,s3cret,up.txt,up.txt", "");
    out = RunThroughWorker(dd, *put);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->lFlags & kSlotErr, 0);
    EXPECT_EQ(out->lDataLen, 0);
    EXPECT_EQ(qbtest::ReadFile(root + "/up.txt"), "to host\n");
}

TEST_F(FtpDdTest, FailedTransferBecomesAnErrorReply) {
    CFtpDd dd;
    dd.SetSettings(settings);
    // The host file does not exist, so connecting and logging in succeed and the failure comes
    // from the RETR command.
    auto slot = MakeSlot("G", address + ",tester,s3cret,missing.dat,x.dat", "0123456789");
    wexshare::MEM_RP_SLOT* out = RunThroughWorker(dd, *slot);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->lFlags & kFailedTransfer, kFailedTransfer);
    // The failure text replaces the slot's "00000 own text", while the ten payload bytes below are
    // kept and moved to the front.
    EXPECT_STREQ(out->szMsg1, "00000 [FTP_DD] File reception failed");
    ASSERT_EQ(out->lDataLen, 10);
    EXPECT_EQ(std::string(out->szData, 10), "0123456789");
    EXPECT_TRUE(ErrorLogged("Ftp Receive Fail! - RETR command failed("));
}

TEST_F(FtpDdTest, RefusedAtStartOrTooShort) {
    CFtpDd dd;
    dd.SetSettings(settings);
    auto slot = MakeSlot("G", address + ",tester,s3cret,remote.dat,x.dat", "");
    // Only employees (3) on TCPIP (0) or INTERNET (1).
    EXPECT_EQ(dd.StartFtpDd(*slot, 1, 0, window.hwnd()), 0);
    EXPECT_EQ(dd.StartFtpDd(*slot, 3, 2, window.hwnd()), 0);
    EXPECT_FALSE(dd.IsInFlight());
    EXPECT_TRUE(
        ErrorLogged("PIM_FTP can be set only when the protocol is TCPIP/INTERNET and only for employees!"));

    // Data shorter than the instruction: refused, an error reply with no data, no transfer.
    qbtest::WriteFile(root + "/remote.dat", "x");
    // The remote file exists and the instruction is complete, so the length alone is what stops
    // the transfer; otherwise x.dat would appear.
    slot->lDataLen = 30;
    wexshare::MEM_RP_SLOT* out = RunThroughWorker(dd, *slot);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->lFlags & kSlotErr, kSlotErr);
    EXPECT_EQ(out->lDataLen, 0);
    EXPECT_FALSE(fs::exists(settings.strTransferDir + "/x.dat"));
    // A negative length must be refused in the same way and come back as 0, not as a negative or
    // huge size.
    slot->lDataLen = -5;
    out = RunThroughWorker(dd, *slot);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->lDataLen, 0);
}

// The notify window went before the transfer ended (the client closed meanwhile): nothing can
// be handed back, and the next file-mode reply still gets its transfer.
TEST_F(FtpDdTest, AHandBackWithoutItsWindowLeavesTheNextTransferFree) {
    qbtest::WriteFile(root + "/remote.dat", "x");
    CFtpDd dd;
    dd.SetSettings(settings);
    auto slot = MakeSlot("G", address + ",tester,s3cret,remote.dat,gone.dat", "");
    // The handle is taken from a window that is destroyed at the end of the block, so the later
    // post has no receiver.
    pal::HWND gone = 0;
    {
        paltest::RecorderTarget closed("Gone", "gone");
        gone = closed.hwnd();
    }
    // The start succeeds because the window is not looked at until the worker posts.
    ASSERT_EQ(dd.StartFtpDd(*slot, 3, 0, gone), 1);
    EXPECT_TRUE(paltest::PumpUntil([&] { return !dd.IsInFlight(); }, std::chrono::seconds(30)));
    // The worker logs this before it clears the mark, so the line must be there once the wait
    // above has ended.
    EXPECT_TRUE(ErrorLogged("FTP_DD: the notify window is gone"));
    // The same object starts again, which needs both the cleared mark and the join of the finished
    // thread.
    ASSERT_NE(RunThroughWorker(dd, *slot), nullptr);
}

TEST_F(FtpDdTest, InstructionChecks) {
    qbtest::WriteFile(root + "/remote.dat", "r");
    qbtest::WriteFile(settings.strTransferDir + "/up.dat", "u");
    const std::string a = address;
    // Most cases break one field of an otherwise usable instruction, so the expected text shows
    // which check stopped it. A blank address or a local name of "\r\n" counts as empty after
    // trimming, and the last two cases must complete.
    struct Case {
        std::string instruction;
        std::string error;  // "" for a completed transfer
    } cases[] = {
        {"G," + a + ",tester,wrong,remote.dat,x.dat", "ERROR 8 - PASS command not accepted (" + a + ")"},
        {"P," + a + ",tester,s3cret,ro/up.dat,up.dat", "Ftp Send Fail! - STOR command failed("},
        {"G,10.1.2.3,tester,s3cret,remote.dat,x.dat", "FTP Error: server not in the settings(10.1.2.3)"},
        {"G,127.0.0.1,tester,s3cret,remote.dat,x.dat", "FTP Error: server not in the settings(127.0.0.1)"},
        {"G," + a + ",tester,s3cret,remote.dat,../x.dat", "FTP Error: bad local file name"},
        {"G," + a + ",tester,s3cret,remote.dat,@WINDOWS@/../../x.dat", "FTP Error: bad local file name"},
        {"G," + a + ",tester,s3cret,remote.dat,/tmp/x.dat", "FTP Error: absolute local file name"},
        {"P," + a + ",tester,s3cret,up.dat,/etc/passwd", "FTP Error: absolute local file name"},
        {"P," + a + ",tester,s3cret,up.dat,nothere.dat", "Ftp Send Fail! - SendFile failed("},
        {"G," + a + ",tester,s3cret", "Ftp Information Decomposition Error(Host File)"},
        {"G," + a, "Ftp Information Decomposition Error(Login Name)"},
        {"," + a + ",tester,s3cret,remote.dat,x.dat", "Ftp Information Decomposition Error(Command)"},
        {"G, ,tester,s3cret,remote.dat,x.dat", "Ftp Information Decomposition Error(IP Addr)"},
        {"G," + a + ",tester,s3cret, \t ,x.dat", "FTP Error: no host file name"},
        {"G," + a + ",tester,s3cret,remote.dat,\r\n", "FTP Error: No Locale Name"},
        {"g," + a + ",tester,s3cret,remote.dat,lower.dat", "FTP Error: unknown command(g)"},
        {"X," + a + ",tester,s3cret,remote.dat,y.dat", "FTP Error: unknown command(X)"},
        {"G," + a + ",,,remote.dat,anon.dat", ""},  // anonymous
        {"GA," + a + ",tester,s3cret, remote.dat ,sub/plain.dat", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instruction);
        // Errors are collected per case; without this a text left by an earlier case could satisfy
        // a later one.
        errors.clear();
        CFtpTransferLog log(settings.strLogDir);
        const int rc = RunFtpDd(c.instruction, settings, log);
        if (c.error.empty()) {
            EXPECT_EQ(rc, 1);
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_TRUE(ErrorLogged(c.error)) << (errors.empty() ? "no error" : errors.front());
            // A refusal has to show up in the transfer log as well as in the client log, since
            // RunFtpDd writes it to both.
            EXPECT_NE(qbtest::ReadFile(log.Path()).find(c.error), std::string::npos);
        }
    }
    EXPECT_EQ(qbtest::ReadFile(settings.strTransferDir + "/anon.dat"), "r");
    EXPECT_EQ(qbtest::ReadFile(settings.strTransferDir + "/sub/plain.dat"), "r");
    // The host must hold nothing after the refused STOR, and the local folder nothing for the
    // commands "g" and "X".
    EXPECT_FALSE(fs::exists(root + "/ro/up.dat"));
    EXPECT_FALSE(fs::exists(settings.strTransferDir + "/lower.dat"));
    EXPECT_FALSE(fs::exists(settings.strTransferDir + "/y.dat"));
    EXPECT_EQ(AllClientLog().find("s3cret"), std::string::npos);
    // Checked over everything the loop has logged, which includes the refused instructions as well
    // as the completed ones.
    EXPECT_EQ(qbtest::ReadFile(CFtpTransferLog(settings.strLogDir).Path()).find("s3cret"), std::string::npos);
}

TEST_F(FtpDdTest, LocalNamesStayInTheTransferFolder) {
    const std::string d = settings.strTransferDir;
    const std::string pimKey = std::string(zelGetRegistryRoot(0)) + settings.strProject;
    fs::create_directories(d + "/pim");
    // "Path" is pointed into the transfer folder, the one arrangement in which an @PIM@ name can
    // be accepted.
    ASSERT_TRUE(WriteRegString(pal::HKEY_CURRENT_USER, pimKey.c_str(), "Path", (d + "/pim").c_str()));
    fs::create_symlink("/tmp", d + "/out");
    // The refusals come from different checks: "out/escape.dat" looks fine as text and fails once
    // the link is resolved, whereas "@WINDOWS@/.." would normalize to the transfer folder itself
    // and is stopped by its "..".
    struct Case {
        std::string name;
        std::string expect;  // "" when refused
    } cases[] = {
        {"@WINDOWS@/temp/a.dat", d + "/Windows/temp/a.dat"},
        {"@windows@\\temp\\b.dat", d + "/Windows/temp/b.dat"},
        {"plain.dat", d + "/plain.dat"},
        {"@other@sub/c.dat", d + "/sub/c.dat"},
        {"@PIM@memo/m.dat", d + "/pim/memo/m.dat"},
        {"/etc/passwd", ""},
        {"../x", ""},
        {"sub/../../x", ""},
        {"@WINDOWS@/..", ""},
        {"out/escape.dat", ""},  // a link that leads out
        {"@nosecond", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, because the call overwrites the name with the resolved path and the
        // original is needed for comparison.
        std::string name = c.name;
        std::string why;
        const bool ok = ResolveFtpLocalPath(name, settings, &why);
        EXPECT_EQ(ok, !c.expect.empty()) << why;
        if (ok) {
            EXPECT_EQ(name, c.expect);
            // The parent folder must exist after the call, because the receive that follows writes
            // straight into it.
            EXPECT_TRUE(fs::is_directory(fs::path(name).parent_path()));
        } else {
            EXPECT_EQ(name, c.name);
        }
    }
    // A "Path" outside the transfer folder is refused, the installation's own above all: the
    // transfer folder lies inside it, and a reply must not replace its programs.
    for (const std::string& path : {std::string("/tmp"), fs::path(d).parent_path().string()}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(WriteRegString(pal::HKEY_CURRENT_USER, pimKey.c_str(), "Path", path.c_str()));
        std::string name = "@PIM@x.dat";
        std::string why;
        EXPECT_FALSE(ResolveFtpLocalPath(name, settings, &why));
        EXPECT_EQ(why, "FTP Error: local file outside the transfer folder(@PIM@x.dat)");
    }
}

}  // namespace
