// The request road end to end: this process talks only through the WexMain32 exports; COM
// starts the real QBWexServer (from a temporary installation root that holds the pinned host
// key), whose host link connects to hostsim on loopback.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pal/com.h"
#include "pal/message.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/sync.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "wexclient/mng_sb.h"
#include "wexe2e/local_host.h"
#include "wexmain32/wexmain32.h"
#include "wexshare/records.h"
#include "zelutil/syspath.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using paltest::PumpUntil;

using wexe2e::HostSim;
using wexe2e::kWmWexPb;
using wexe2e::kWmWexRp;
constexpr const char* kKey = wexe2e::kServerKey;
constexpr const char* kProject = wexe2e::kProject;
constexpr auto kLong = 15000ms;

struct Reply {
    int size = -1;
    int mapId = 0;
    int flag = 0;  // the user flag WexGetRp gives
    std::string subject, data, msg;
};

class EndToEnd : public testing::Test {
protected:
    void SetUp() override {
        setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
        setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
        // The server runs from an installation root of its own: the pinned key lies in its
        // System Data folder and its disconnect log goes beside it, not into the build tree.
        const std::string root = qbtest::TempDir() + "/install";
        server_ = wexe2e::StageServer(root, QBWEXSERVER_PATH);
        trade_ = root + "/trade";
        std::string error;
        ASSERT_TRUE(wexe2e::RegisterComObjects(server_, &error)) << error;

        host_ = std::make_unique<HostSim>(
            HOSTSIM_PATH, HOSTSIM_FIXTURES, trade_ + "/System Data/HostKey.pem",
            std::vector<std::string>{"--key-bits", "1024", "--tick-ms", "5", "--idle-ms", "0"});
        ASSERT_GT(host_->Port(), 0);
        ASSERT_TRUE(wexe2e::SetHostAddress(kProject, host_->Port()));
    }
    void TearDown() override {
        unsetenv("QB_WEXSERVER_RECONNECT_MS");
        WexMainEnd();
        for (pal::DWORD pid : {childPid_, ServerPid()})
            if (pid != 0 && pal::Process::IsAlive(pid)) {
                pal::Process::Kill(pid);
                pal::Process::Wait(pid, 5000);
            }
        host_.reset();
    }

    void Connect() {
        ASSERT_EQ(ConnectPCWex(kKey, kProject), 1);
        ASSERT_EQ(IsConnected(), 1);
        serverPid_ = ServerPid();
        ASSERT_NE(serverPid_, 0u);
        EXPECT_NE(serverPid_, pal::Process::CurrentId());
    }
    // Waits until the child process has written `file`, watching the child as well: one that
    // ends first fails the wait at once, with its exit code.
    testing::AssertionResult WrittenByChild(const std::string& file,
                                            std::chrono::milliseconds limit = kLong) {
        bool ended = false;
        PumpUntil(
            [&] {
                ended = !pal::Process::IsAlive(childPid_);
                return ended || !qbtest::ReadFile(file).empty();
            },
            limit);
        if (!qbtest::ReadFile(file).empty()) return testing::AssertionSuccess();
        if (ended)
            return testing::AssertionFailure()
                   << "the child ended with " << pal::Process::ExitCode(childPid_).value_or(-1);
        return testing::AssertionFailure() << file << " not written in time";
    }
    // The process of the server's command window.
    pal::DWORD ServerPid() {
        if (serverPid_ == 0) serverPid_ = wexe2e::ServerPid();
        return serverPid_;
    }

    // Sends a request and waits for its WM_WEX_RP in `wnd`; the reply as WexGetRp gives it.
    Reply Ask(const std::string& subject, const std::string& data, int timeoutSeconds = 20,
              std::chrono::milliseconds wait = kLong, int userFlag = 0) {
        Reply r;
        wnd.Clear();
        const int id = WexRq(wnd.hwnd(), subject.c_str(), data.data(), static_cast<int>(data.size()),
                             userFlag, timeoutSeconds, 1, 0, 0);
        EXPECT_GE(id, 10) << subject;
        if (id < 10) return r;
        EXPECT_TRUE(wnd.WaitFor(kWmWexRp, 1, wait)) << subject;
        if (wnd.Count(kWmWexRp) == 0) return r;
        const auto m = wnd.MessagesOf(kWmWexRp).front();
        EXPECT_EQ(static_cast<int>(m.wParam), id);
        return Read(static_cast<int>(m.lParam));
    }
    // How many replies `wnd` holds from before a request sent now comes back. Replies reach a
    // window in order, so a late copy of an earlier reply would be counted here.
    std::size_t RepliesBeforeAnother() {
        const int id = WexRq(wnd.hwnd(), "demo.echo", "marker", 6, 0, 20, 1, 0, 0);
        EXPECT_GE(id, 10);
        std::size_t before = 0;
        const bool back = PumpUntil(
            [&] {
                before = 0;
                for (const auto& m : wnd.MessagesOf(kWmWexRp)) {
                    if (static_cast<int>(m.wParam) == id) {
                        Read(static_cast<int>(m.lParam));
                        return true;
                    }
                    ++before;
                }
                return false;
            },
            kLong);
        EXPECT_TRUE(back);
        return before;
    }
    // A reply of `wnd` by its map id, as WexGetRp gives it.
    Reply Read(int mapId) {
        Reply r;
        r.mapId = mapId;
        const int size = WexGetRpSize(mapId);
        std::vector<char> buf(static_cast<std::size_t>(std::max(size, 0)) + 1);
        char subj[WEX_SUBJECT_BUF] = {}, msg[WEX_TEXT_BUF] = {};
        int flag = 0, order = 0;
        r.size = WexGetRp(wnd.hwnd(), mapId, subj, buf.data(), static_cast<int>(buf.size()), &flag, msg, 0,
                          &order);
        if (r.size > 0) r.data.assign(buf.data(), static_cast<std::size_t>(r.size));
        r.subject = subj;
        r.msg = msg;
        r.flag = flag;
        return r;
    }
    // The data of the posted publications `wnd` got for `count` records.
    std::vector<std::string> Publications(paltest::RecorderTarget& w, std::size_t count) {
        std::vector<std::string> out;
        if (!w.WaitFor(kWmWexPb, count, kLong)) return out;
        for (const auto& m : w.MessagesOf(kWmWexPb)) {
            char buf[256] = {};
            const int n = WexGetPb(m.lParam, buf, sizeof buf);
            out.emplace_back(buf, static_cast<std::size_t>(std::max(n, 0)));
        }
        return out;
    }

    // The connection number of the latest main link the host made ready.
    int LatestMainConnection() {
        host_->Read();
        int conn = -1;
        std::istringstream in(host_->Out());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("READY conn=", 0) == 0 && line.find(" link=main ") != std::string::npos)
                conn = std::atoi(line.c_str() + 11);
        return conn;
    }

    std::string trade_, server_;
    std::unique_ptr<HostSim> host_;
    pal::DWORD serverPid_ = 0;
    pal::DWORD childPid_ = 0;
    paltest::RecorderTarget wnd{"Screen", "screen"};
};

TEST_F(EndToEnd, RequestsAndSubscriptionsReachTheWindow) {
    Connect();
    EXPECT_TRUE(host_->WaitForCount({"READY", "link=second"}, 1));
    EXPECT_EQ(host_->Count({"READY", "link=main"}), 1);

    const Reply echo = Ask("demo.echo", "hello host");
    EXPECT_EQ(echo.size, 10);
    EXPECT_EQ(echo.data, "hello host");
    EXPECT_EQ(echo.subject, "demo.echo");

    // Three continued parts arrive as one reply, once, with all their data in order.
    const Reply quote = Ask("demo.quote", "q");
    const std::string wholeQuote("quote part 1\nquote part 2\nquote end\0", 36);
    EXPECT_EQ(quote.size, static_cast<int>(wholeQuote.size()));
    EXPECT_EQ(quote.data, wholeQuote);
    EXPECT_EQ(quote.subject, "demo.quote");
    EXPECT_EQ(RepliesBeforeAnother(), 1u);
    EXPECT_EQ(host_->Count({"RP", "subject=demo.quote", "parts=3"}), 1) << host_->Out();

    const Reply fail = Ask("demo.fail", "x");
    EXPECT_LE(fail.size, 0);
    EXPECT_NE(fail.msg.find("00001 The host refused the request"), std::string::npos) << fail.msg;

    const Reply none = Ask("demo.none", "x");
    EXPECT_NE(none.msg.find("99999 no reply for demo.none"), std::string::npos) << none.msg;

    // A plain and an enciphered publication stream.
    const int tick = WexSbExt(wnd.hwnd(), "demo.tick", 4, 0);
    ASSERT_GE(tick, 10);
    EXPECT_EQ(Publications(wnd, 3), (std::vector<std::string>{"tick 1", "tick 2", "tick 3"}));
    EXPECT_EQ(host_->Count({"SB", "demo.tick"}), 1);
    paltest::RecorderTarget secretWnd("Screen", "secret");
    ASSERT_GE(WexSbExt(secretWnd.hwnd(), "demo.secret", 4, 0), 10);
    EXPECT_EQ(Publications(secretWnd, 2),
              (std::vector<std::string>{"secret tick one, longer than one block", "short"}));

    // The subject's last window leaves: the host gets the cancel.
    EXPECT_EQ(WexSbc(wnd.hwnd(), tick), 1);
    EXPECT_TRUE(host_->WaitForCount({"SBC", "demo.tick"}, 1)) << host_->Out();
}

TEST_F(EndToEnd, LargeAndEncipheredRequestsAndEveryKindOfSubscription) {
    Connect();
    // A body over the compression limit travels compressed and comes back whole.
    std::string big;
    for (int i = 0; big.size() < 20000; ++i)
        big += "line " + std::to_string(i % 50) + ";";
    const Reply echo = Ask("demo.echo", big);
    EXPECT_EQ(echo.data, big);
    ASSERT_TRUE(host_->WaitForCount({"RQ", "subject=demo.echo"}, 1));
    const std::string out = host_->Out();
    const auto at = out.find(" len=", out.find("RQ conn="));
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(std::stoul(out.substr(at + 5)), big.size()) << "sent uncompressed";

    // A reply longer than a part may hold: the server answers in its place, and the window gets
    // an error answer whose text names the limit and the size.
    host_->Command("oversize 64001");
    ASSERT_TRUE(host_->WaitFor("OVERSIZE length=64001"));
    const Reply oversized = Ask("demo.echo", "o");
    EXPECT_LE(oversized.size, 0);
    EXPECT_EQ(oversized.subject, "demo.echo");
    EXPECT_NE(oversized.msg.find("up to 64000 (DOWN_SIZE=64001)"), std::string::npos) << oversized.msg;
    EXPECT_NE(static_cast<std::uint32_t>(oversized.flag) & 0x20000000u, 0u) << oversized.flag;  // Err

    // An enciphered request gets an enciphered reply in three parts, joined once.
    const Reply quote = Ask("demo.quote", "q", 20, kLong, 0x08000000);
    EXPECT_EQ(quote.data, std::string("quote part 1\nquote part 2\nquote end\0", 36));
    EXPECT_TRUE(host_->WaitForCount({"RQ", "subject=demo.quote", "enc=1"}, 1)) << host_->Out();
    EXPECT_EQ(RepliesBeforeAnother(), 1u);

    // The same for a reply that is also compressed: deciphered, joined and uncompressed once.
    const Reply packed = Ask("demo.packed", "p", 20, kLong, 0x08000000);
    std::string wholePacked;
    for (int part = 1; part <= 3; ++part)
        for (int i = 0; i < 100; ++i)
            wholePacked += "packed part " + std::to_string(part) + "; ";
    EXPECT_EQ(packed.data, wholePacked);
    EXPECT_TRUE(host_->WaitForCount({"RP", "subject=demo.packed", "parts=3", "enc=1", "comp=1"}, 1))
        << host_->Out();
    EXPECT_EQ(RepliesBeforeAnother(), 1u);

    // LATEST keeps the newest record of what arrived together, ARRAY hands them over together;
    // both are read while their delivery runs.
    paltest::RecorderTarget latestWnd("Screen", "latest"), arrayWnd("Screen", "array");
    std::string latest, gathered;
    latestWnd.Answer(kWmWexPb, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        char buf[64] = {};
        const int n = WexGetPb(m.lParam, buf, sizeof buf);
        latest.assign(buf, static_cast<std::size_t>(std::max(n, 0)));
        return 0;
    });
    arrayWnd.Answer(kWmWexPb, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        char buf[256] = {};
        const int n = WexGetPb(m.lParam, buf, sizeof buf);
        gathered.append(buf, static_cast<std::size_t>(std::max(n, 0)));
        return 0;
    });
    ASSERT_GE(WexSbExt(latestWnd.hwnd(), "demo.tick", 1, 0), 10);
    ASSERT_TRUE(PumpUntil([&] { return latest == "tick 3"; }, kLong));  // the stream on subscribing
    ASSERT_GE(WexSbExt(arrayWnd.hwnd(), "demo.tick", 2, 0), 10);
    // A subscriber of a pattern gets the publications of the subjects that match it.
    paltest::RecorderTarget patternWnd("Screen", "pattern");
    ASSERT_GE(WexSbExt(patternWnd.hwnd(), "demo.*", 4, 0), 10);
    paltest::PumpFor(200ms);
    patternWnd.Clear();
    latest.clear();
    gathered.clear();
    host_->Command("publish demo.tick");
    ASSERT_TRUE(PumpUntil([&] { return latest == "tick 3" && gathered.size() >= 18; }, kLong))
        << latest << "|" << gathered;
    EXPECT_EQ(gathered, "tick 1tick 2tick 3");  // each record once, in order
    EXPECT_EQ(Publications(patternWnd, 3), (std::vector<std::string>{"tick 1", "tick 2", "tick 3"}));
}

// The compression limit is the user's setting (trade's OPTIONS "COMPRESSION"): a body below the
// built-in 8000 bytes but above the setting travels compressed to the host and comes back whole.
TEST_F(EndToEnd, TheCompressionLimitSettingDecidesWhatTravelsCompressed) {
    const std::string options = std::string(zelGetRegistryRoot(1)) + "\\OPTIONS";
    ASSERT_TRUE(pal::Registry::SetDword(pal::HKEY_CURRENT_USER, options, "COMPRESSION", 1000));
    Connect();
    std::string body;
    while (body.size() < 2000)
        body += "line " + std::to_string(body.size() % 50) + ";";
    EXPECT_EQ(Ask("demo.echo", body).data, body);
    ASSERT_TRUE(host_->WaitForCount({"RQ", "subject=demo.echo"}, 1));
    const std::string out = host_->Out();
    const auto at = out.find(" len=", out.find("RQ conn="));
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(std::stoul(out.substr(at + 5)), body.size()) << "sent uncompressed";
}

// What the host receives of layout requests: the caller's flag value whole at 212 (the paged
// inquiries' 0x2000, and 0x2040 for a next page), a body at the compression threshold (8000) as
// it is, one byte more compressed (with Comp), and a large body that compresses well sent
// compressed rather than refused.
TEST_F(EndToEnd, LayoutRequestsReachTheHostWithTheirFlagsAndCompressedAboveTheThreshold) {
    // The user's setting at the built-in limit, whatever a test before this one in the process left.
    ASSERT_TRUE(pal::Registry::SetDword(
        pal::HKEY_CURRENT_USER, std::string(zelGetRegistryRoot(1)) + "\\OPTIONS", "COMPRESSION", 8000));
    Connect();
    struct Row {
        int flag;
        std::size_t size;
        const char* svcflags;
        bool compressed;
    };
    const Row rows[] = {{0x2000, 8000, "svcflags=2000", false},
                        {0x2040, 8000, "svcflags=2040", false},
                        {0x2000, 8001, "svcflags=2001", true},
                        {0x2040, 70000, "svcflags=2041", true}};
    char session[WEX_SESSION_HEADER_LEN] = {};
    std::memcpy(session, "00701", 5);
    std::size_t sent = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.flag << " " << std::dec << r.size);
        std::string data;
        for (int i = 0; data.size() < r.size; ++i)
            data += "row " + std::to_string(i % 61) + ";";
        data.resize(r.size);
        wnd.Clear();
        const int id = WexRqNgi(wnd.hwnd(), "demo.echo", data.data(), static_cast<int>(data.size()), r.flag,
                                20, session, 1, 0);
        ASSERT_GE(id, 10);
        ++sent;
        ASSERT_TRUE(wnd.WaitFor(kWmWexRp, 1, kLong));
        const Reply back = Read(static_cast<int>(wnd.MessagesOf(kWmWexRp).front().lParam));
        // The host echoes what one reply part holds: all of the smaller bodies, the start of the
        // large one.
        ASSERT_FALSE(back.data.empty());
        EXPECT_EQ(back.data, data.substr(0, back.data.size()));
        if (r.size <= 8001) {
            EXPECT_EQ(back.data.size(), r.size);
        }
        ASSERT_TRUE(host_->WaitForCount({"RQ", "subject=demo.echo"}, static_cast<int>(sent))) << host_->Out();
        std::string line;
        std::istringstream in(host_->Out());
        std::size_t seen = 0;
        for (std::string l; std::getline(in, l);)
            if (l.rfind("RQ ", 0) == 0 && l.find(" subject=demo.echo ") != std::string::npos &&
                ++seen == sent)
                line = l;
        ASSERT_FALSE(line.empty()) << host_->Out();
        EXPECT_NE(line.find(std::string(" ") + r.svcflags), std::string::npos) << line;
        const auto at = line.find(" len=");
        ASSERT_NE(at, std::string::npos) << line;
        const std::size_t len = std::stoul(line.substr(at + 5));
        if (r.compressed) {
            EXPECT_LT(len, 220 + r.size) << line;
        } else {
            EXPECT_EQ(len, 220 + r.size) << line;
        }
    }
}

TEST_F(EndToEnd, ATimeOutAndALostLinkReachTheWindow) {
    Connect();
    paltest::RecorderTarget app("App", "app");
    WexSetAppWnd(app.hwnd());
    ASSERT_GE(WexSbExt(wnd.hwnd(), "pclocal.reconnect", 4, 0), 10);

    // The host keeps quiet: the request ends by its time-out, a reply for its id without data
    // but with the time-out text. The client raises any time-out to 20 seconds.
    host_->Command("silent main");
    const Reply late = Ask("demo.echo", "late", 1, 40s);
    EXPECT_EQ(late.size, 0);
    EXPECT_EQ(late.subject, "demo.echo");
    EXPECT_EQ(late.msg, "Service is Timeout - Please try again later. (demo.echo) QBWex(demo.echo)");
    EXPECT_EQ(static_cast<std::uint32_t>(late.flag), 0x20400000u);  // Err and MsgFlag, no Cont
    EXPECT_EQ(WexGetRpSize(late.mapId), -1);                        // handed out
    host_->Command("resume");

    // The link drops: subscribers of the reconnect notice hear 0, then 1 once it is back.
    wnd.Clear();
    host_->Command("drop main");
    ASSERT_TRUE(wnd.WaitFor(kWmWexPb, 2, kLong)) << host_->Out();
    std::vector<std::int32_t> values;
    for (const auto& m : wnd.MessagesOf(kWmWexPb)) {
        std::int32_t v = -1;
        EXPECT_EQ(WexGetPb(m.lParam, &v, sizeof v), 4);
        values.push_back(v);
    }
    EXPECT_EQ(values, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(host_->Count({"READY", "link=main"}), 2);
    EXPECT_EQ(Ask("demo.echo", "again").data, "again");

    // The link drops with a request open: the window gets the server's answer for it, with its
    // text, not a bare failure notice.
    host_->Command("silent main");
    wnd.Clear();
    {
        const int pending = WexRq(wnd.hwnd(), "demo.echo", "y", 1, 0, 20, 1, 0, 0);
        ASSERT_GE(pending, 10);
        ASSERT_TRUE(host_->WaitForCount({"RQ", "demo.echo"}, 3));
        host_->Command("drop main");
        ASSERT_TRUE(wnd.WaitFor(kWmWexRp, 1, kLong));
        const auto m = wnd.MessagesOf(kWmWexRp).front();
        EXPECT_EQ(static_cast<int>(m.wParam), pending);
        ASSERT_NE(+m.lParam, 0) << "the bare failure notice, without the answer";
        const Reply dropped = Read(static_cast<int>(m.lParam));
        EXPECT_EQ(dropped.subject, "demo.echo");
        EXPECT_NE(dropped.msg.find("Disconnected to server"), std::string::npos)
            << dropped.msg << " data=" << dropped.data << " flag=" << dropped.flag << " size=" << dropped.size
            << host_->Out();
        // Back once the reconnect notice says 1 (0 came with the loss).
        ASSERT_TRUE(wnd.WaitFor(kWmWexPb, 2, kLong)) << host_->Out();
    }
    EXPECT_EQ(Ask("demo.echo", "back").data, "back");

    // The host goes away with a request open: the window gets the server's error answer for it,
    // with its text, and the reconnect notice 0, and the client reports the link down.
    host_->Command("silent main");
    wnd.Clear();
    const int open = WexRq(wnd.hwnd(), "demo.echo", "x", 1, 0, 20, 1, 0, 0);
    ASSERT_GE(open, 10);
    ASSERT_TRUE(host_->WaitForCount({"RQ", "demo.echo"}, 3));
    host_->Command("quit");
    ASSERT_TRUE(wnd.WaitFor(kWmWexRp, 1, kLong));
    const auto rp = wnd.MessagesOf(kWmWexRp).front();
    EXPECT_EQ(static_cast<int>(rp.wParam), open);
    ASSERT_NE(+rp.lParam, 0) << "the bare failure notice, without the answer";
    const Reply lost = Read(static_cast<int>(rp.lParam));
    EXPECT_LE(lost.size, 0);
    EXPECT_EQ(lost.subject, "demo.echo");
    EXPECT_NE(lost.msg.find("Disconnected to server"), std::string::npos) << lost.msg;
    ASSERT_TRUE(wnd.WaitFor(kWmWexPb, 1, kLong));
    std::int32_t v = -1;
    EXPECT_EQ(WexGetPb(wnd.MessagesOf(kWmWexPb).front().lParam, &v, sizeof v), 4);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(PumpUntil([] { return IsConnected() == 0; }, kLong));
}

TEST_F(EndToEnd, TwoClientProcessesShareOneLinkAndAKilledOneIsCleanedUp) {
    Connect();
    const std::string ready = qbtest::TempDir() + "/client.ready";
    childPid_ = pal::Process::Spawn(qbtest::HelperPath("wex_e2e_client"), {kKey, kProject, ready});
    ASSERT_NE(childPid_, 0u);
    ASSERT_TRUE(WrittenByChild(ready));
    // The child got its echo and its publications on the same host link.
    EXPECT_EQ(qbtest::ReadFile(ready),
              "echo=child " + std::to_string(childPid_) + " pb=3 server=" + std::to_string(serverPid_));
    EXPECT_EQ(host_->Count({"READY", "link=main"}), 1);
    EXPECT_EQ(host_->Count({"ACCEPT"}), host_->Count({"READY"}));
    EXPECT_EQ(host_->Count({"SB", "demo.tick"}), 1);
    EXPECT_EQ(Ask("demo.echo", "parent").data, "parent");

    // Killed, the child's subscription goes: the last subscriber leaves, so the host gets a cancel.
    pal::Process::Kill(childPid_);
    pal::Process::Wait(childPid_, 5000);
    EXPECT_TRUE(host_->WaitForCount({"SBC", "demo.tick"}, 1)) << host_->Out();
    EXPECT_EQ(Ask("demo.echo", "still").data, "still");

    // The last client leaves: the server closes the link and ends.
    WexMainEnd();
    EXPECT_TRUE(PumpUntil([&] { return !pal::Process::IsAlive(serverPid_); }, kLong));
    EXPECT_TRUE(host_->WaitForCount({"SESSIONCLOSE"}, 1)) << host_->Out();
}

// The host drops the main link mid-frame again and again while the second link is up, and the
// server is kept busy by a publication stream meanwhile: every new main connection of the
// session is told "Nagle off" again, as the first one was once the second link was enabled.
TEST_F(EndToEnd, EveryNewMainConnectionIsToldNagleOffAfterADrop) {
    setenv("QB_WEXSERVER_RECONNECT_MS", "20", 1);
    Connect();
    ASSERT_TRUE(host_->WaitForCount({"READY", "link=second"}, 1));
    ASSERT_TRUE(host_->WaitForCount({"NAGLEOFF"}, 1)) << host_->Out();
    ASSERT_GE(WexSbExt(wnd.hwnd(), "demo.pace", 4, 0), 10);
    ASSERT_TRUE(host_->WaitForCount({"SB", "demo.pace"}, 1));
    constexpr int kRounds = 12;
    for (int round = 1; round <= kRounds; ++round) {
        host_->Command("pace demo.pace 2000 300");
        host_->Command("drop main");
        ASSERT_TRUE(host_->WaitForCount({"READY", "link=main"}, round + 1, kLong)) << host_->Out();
        const int conn = LatestMainConnection();
        ASSERT_TRUE(host_->WaitFor("NAGLEOFF conn=" + std::to_string(conn) + " ", kLong))
            << "round " << round << "\n"
            << host_->Out();
        ASSERT_TRUE(host_->WaitForCount({"PACED subject=demo.pace"}, round, kLong));
    }
    EXPECT_EQ(Ask("demo.echo", "after the drops").data, "after the drops");
}

// One client process that stops taking messages holds up nobody: the other client gets every
// publication meanwhile, and the stopped one gets its own once it goes on. The child first
// blocks its thread, then the whole process is stopped (its message socket is not read either).
TEST_F(EndToEnd, AStuckClientHoldsUpNoOtherClient) {
    Connect();
    const std::string ready = qbtest::TempDir() + "/stall.ready";
    childPid_ = pal::Process::Spawn(qbtest::HelperPath("wex_e2e_client"), {kKey, kProject, ready, "stall"});
    ASSERT_NE(childPid_, 0u);
    ASSERT_TRUE(WrittenByChild(ready));
    ASSERT_NE(qbtest::ReadFile(ready).find(" pb=3 "), std::string::npos) << qbtest::ReadFile(ready);
    ASSERT_EQ(::kill(static_cast<pid_t>(childPid_), SIGSTOP), 0);
    // The subject is registered already: this subscription brings no first ticks.
    ASSERT_GE(WexSbExt(wnd.hwnd(), "demo.tick", 4, 0), 10);

    // Far more notices than a peer's socket holds while nobody reads it.
    constexpr std::size_t kRounds = 400;
    wnd.Clear();
    for (std::size_t i = 0; i < kRounds; ++i)
        host_->Command("publish demo.tick");
    EXPECT_TRUE(wnd.WaitFor(kWmWexPb, 3 * kRounds, kLong)) << wnd.Count(kWmWexPb);
    EXPECT_EQ(Ask("demo.echo", "meanwhile").data, "meanwhile");

    qbtest::WriteFile(ready + ".go", std::to_string(3 + 3 * kRounds));
    ASSERT_EQ(::kill(static_cast<pid_t>(childPid_), SIGCONT), 0);
    ASSERT_TRUE(WrittenByChild(ready + ".done", 3 * kLong));
    EXPECT_EQ(qbtest::ReadFile(ready + ".done"), "pb=" + std::to_string(3 + 3 * kRounds));
}

// Publications that the host paces at a modest rate reach a posted subscription whole and in
// order, none lost on the way through the server and the client.
TEST_F(EndToEnd, PacedPublicationsAllReachTheWindowInOrder) {
    Connect();
    ASSERT_GE(WexSbExt(wnd.hwnd(), "demo.pace", 4, 0), 10);
    ASSERT_TRUE(host_->WaitForCount({"SB ", "demo.pace"}, 1));
    host_->Command("pace demo.pace 5000 400");
    ASSERT_TRUE(host_->WaitForCount({"PACED subject=demo.pace"}, 1, kLong));
    const std::string out = host_->Out();
    const std::size_t at = out.find("records=", out.find("PACED subject=demo.pace"));
    ASSERT_NE(at, std::string::npos);
    const std::size_t sent = std::strtoul(out.c_str() + at + 8, nullptr, 10);
    ASSERT_GE(sent, 1000u);
    const std::vector<std::string> got = Publications(wnd, sent);
    ASSERT_EQ(got.size(), sent) << wnd.Count(kWmWexPb);
    for (std::size_t i = 0; i < sent; ++i) {
        char seq[32];
        std::snprintf(seq, sizeof seq, "pace %08zu", i + 1);
        ASSERT_EQ(got[i].size(), 40u) << i;
        ASSERT_EQ(got[i].substr(18, 13), seq) << i;
    }
}

// Bursts of market data, 100 records each, sent by the host every millisecond from a thread of
// the test, reach the window whole and in order, each taken off the queue by its own notice: the
// client's pump timer, the safety net for a notice that never came, takes none. The bursts
// together stay within one of the client's queue mappings, so that a client slowed down by a busy
// machine or a sanitizer falls behind without its queue running full (records past a full queue
// are dropped by design).
TEST_F(EndToEnd, BurstsEveryMillisecondAreTakenByTheirNoticesNotByThePumpTimer) {
    Connect();
    constexpr int kBurst = 100;
    constexpr int kBursts = 50;
    static_assert(kBurst * kBursts < wexshare::PB_RECORDS);
    std::vector<std::string> got;
    got.reserve(static_cast<std::size_t>(kBurst) * kBursts);
    wexe2e::Inbox inbox("bursts");
    inbox.OnMessage([&](const wexe2e::Inbox::Message& m) {
        if (m.msg != kWmWexPb) return;
        char buf[64] = {};
        const int n = WexGetPb(m.lParam, buf, sizeof buf);
        got.emplace_back(buf, static_cast<std::size_t>(std::max(n, 0)));
        inbox.Clear();
    });
    ASSERT_GE(WexSbExt(inbox.hwnd(), "demo.burst", 4, 0), 10);
    ASSERT_TRUE(host_->WaitForCount({"SB ", "demo.burst"}, 1));
    // The subscription's own first burst.
    ASSERT_TRUE(PumpUntil([&] { return got.size() >= kBurst; }, kLong));
    got.clear();
    const std::uint64_t timerBefore = wexcli::PbRecordsTakenByTimer();
    // The commands go straight into the host's input, one a millisecond on absolute times.
    const int input =
        ::open(("/proc/" + std::to_string(host_->Pid()) + "/fd/0").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    std::thread feeder([&] {
        const std::string line = "publish demo.burst\n";
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < kBursts; ++i) {
            if (::write(input, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
            next += 1ms;
            std::this_thread::sleep_until(next);
        }
    });
    const bool all =
        PumpUntil([&] { return got.size() >= static_cast<std::size_t>(kBurst) * kBursts; }, 120s);
    feeder.join();
    ::close(input);
    ASSERT_TRUE(all) << got.size();
    EXPECT_EQ(wexcli::PbRecordsTakenByTimer() - timerBefore, 0u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        char want[8];
        std::snprintf(want, sizeof want, "%03zu", i % kBurst + 1);
        ASSERT_EQ(got[i].substr(13, 3), want) << i;
    }
}

// The server dies with a request open: the request ends with the failure notice at once, the
// client reports itself disconnected and tells the application, and the next ConnectPCWex
// starts a new server that serves requests.
TEST_F(EndToEnd, AKilledServerIsNoticedAndReplaced) {
    Connect();
    paltest::RecorderTarget app("App", "app");
    WexSetAppWnd(app.hwnd());
    const pal::UINT killed = pal::RegisterWindowMessage("MSG_WEXSERVERKILL");
    host_->Command("silent main");
    wnd.Clear();
    const int open = WexRq(wnd.hwnd(), "demo.echo", "x", 1, 0, 60, 1, 0, 0);
    ASSERT_GE(open, 10);
    ASSERT_TRUE(host_->WaitForCount({"RQ", "demo.echo"}, 1));

    const pal::DWORD dead = serverPid_;
    ASSERT_TRUE(pal::Process::Kill(dead));
    ASSERT_EQ(pal::Process::Wait(dead, 10000), pal::WAIT_OBJECT_0);
    ASSERT_TRUE(app.WaitFor(killed, 1, kLong));
    // Long before the request's own time-out.
    ASSERT_TRUE(wnd.WaitFor(kWmWexRp, 1, kLong));
    const auto rp = wnd.MessagesOf(kWmWexRp).front();
    EXPECT_EQ(rp.wParam, 0u);
    EXPECT_EQ(+rp.lParam, 0);
    EXPECT_EQ(IsConnected(), 0);
    EXPECT_EQ(WexRq(wnd.hwnd(), "demo.echo", "x", 1, 0, 20, 1, 0, 0), 0);
    EXPECT_TRUE(host_->WaitForCount({"DISCONNECT"}, 1));

    host_->Command("resume");
    ASSERT_EQ(ConnectPCWex(kKey, kProject), 1);
    EXPECT_EQ(IsConnected(), 1);
    serverPid_ = 0;
    const pal::DWORD fresh = ServerPid();
    EXPECT_NE(fresh, 0u);
    EXPECT_NE(fresh, dead);
    EXPECT_EQ(Ask("demo.echo", "again").data, "again");
    paltest::PumpFor(100ms);
    EXPECT_EQ(app.Count(killed), 1u);
}

// The host link is lost for good, then the server dies: the application hears of both, the
// server's end too, once; WexMainStart then connects again through a new server rather than
// answer 1 for a connection that is gone.
TEST_F(EndToEnd, AServerEndAfterALostLinkIsToldAndWexMainStartConnectsAgain) {
    Connect();
    paltest::RecorderTarget app("App", "app");
    WexSetAppWnd(app.hwnd());
    const pal::UINT killed = pal::RegisterWindowMessage("MSG_WEXSERVERKILL");
    const pal::UINT lost = pal::RegisterWindowMessage("DISCONNECT_TCPMSG");
    // The reconnection is refused with SERVER_INIT: the link gives up and tells the client.
    host_->Command("refuse 5 1");
    host_->Command("drop main");
    ASSERT_TRUE(app.WaitFor(lost, 1, kLong)) << host_->Out();
    EXPECT_EQ(app.Count(killed), 0u);

    const pal::DWORD dead = serverPid_;
    ASSERT_TRUE(pal::Process::Kill(dead));
    ASSERT_EQ(pal::Process::Wait(dead, 10000), pal::WAIT_OBJECT_0);
    ASSERT_TRUE(app.WaitFor(killed, 1, kLong));
    EXPECT_EQ(app.MessagesOf(killed).front().wParam, 1u);  // the server process is gone
    EXPECT_EQ(IsConnected(), 0);

    pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Quillbarrow\\trade\\System", "ncConnKey",
                             kKey);
    ASSERT_EQ(WexMainStart(), 1);
    EXPECT_EQ(IsConnected(), 1);
    serverPid_ = 0;
    const pal::DWORD fresh = ServerPid();
    EXPECT_NE(fresh, 0u);
    EXPECT_NE(fresh, dead);
    EXPECT_EQ(Ask("demo.echo", "again").data, "again");
    // Connected, it answers 1 at once and connects nothing more.
    EXPECT_EQ(WexMainStart(), 1);
    EXPECT_EQ(host_->Count({"ANSWER", "sess=A", "purpose=S"}), 2) << host_->Out();
    paltest::PumpFor(100ms);
    EXPECT_EQ(app.Count(killed), 1u);
}

}  // namespace
