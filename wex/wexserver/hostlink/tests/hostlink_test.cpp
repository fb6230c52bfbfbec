// The host links against hostsim on loopback sockets: handshake with a pinned host key,
// requests and replies through the client queue, a bad frame length, lists of subscriptions.

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hostsim/host_process.h"
#include "log_capture.h"
#include "pal/clock.h"
#include "pal/timer.h"
#include "paltest/recorder.h"
#include "pcid/pcid.h"
#include "queue_clients.h"
#include "wexlink/records.h"
#include "wexserver/hostlink/mng_sb.h"
#include "wexserver/hostlink/ms_socket.h"
#include "wexserver/hostlink/socket_ex.h"
#include "wexserver/info_keys.h"
#include "wexshare/mng_mem.h"
#include "wexshare/mng_qitem.h"
#include "wexshare/mng_recvq.h"

using namespace std::chrono_literals;

namespace {

std::string TempDir() {
    const char* t = std::getenv("QB_TEST_TMP");
    return t != nullptr ? t : "/tmp";
}

// hostsim with the heartbeat unit and watch period of these tests.
class HostSim : public hostsim::HostProcess {
public:
    explicit HostSim(const std::string& keyFile, const std::string& fixtures = HOSTSIM_FIXTURES)
        : HostProcess(HOSTSIM_PATH, fixtures, keyFile,
                      {"--key-bits", "1024", "--hb-unit-ms", "20", "--tick-ms", "5", "--idle-ms", "0"}) {}
    // Heartbeats received from one connection.
    int Heartbeats(int conn) {
        Read();
        int n = 0;
        std::istringstream in(Out());
        for (std::string line; std::getline(in, line);)
            n += line == "HB conn=" + std::to_string(conn) ? 1 : 0;
        return n;
    }
    // The connection number of the latest link of that role ("main" or "second") made ready.
    int ConnOf(const std::string& role) {
        Read();
        int conn = -1;
        std::istringstream in(Out());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("READY conn=", 0) == 0 && line.find(" link=" + role + " ") != std::string::npos)
                conn = std::atoi(line.c_str() + 11);
        return conn;
    }
};

class HostLinkTest : public testing::Test {
protected:
    void SetUp() override {
        keyFile_ = TempDir() + "/host_pub.pem";
        host_ = std::make_unique<HostSim>(keyFile_, fixtures_);
        ASSERT_GT(host_->Port(), 0);
        opt_.pinnedKeyPath = keyFile_;
        opt_.cipherListPath = TempDir() + "/CipherServiceID.dat";
        opt_.clientHbIniPath = TempDir() + "/none.ini";
        opt_.serverHbIniPath = TempDir() + "/server_hb.ini";
        opt_.disconnectLogDir = TempDir();
        opt_.tickMs = 20;
        opt_.reconnectShortMs = 20;
        opt_.reconnectLongMs = 40;
        opt_.heartbeatUnitMs = 20;
        opt_.handshakeTimeoutMs = 5000;
        // The host beats every 40 ms and never drops a quiet link, unless a test says otherwise.
        WriteIni(opt_.serverHbIniPath, "Server HeartBeat", 2, 0);
        // Subjects beginning with "lst" are listed (the list is read once per process).
        opt_.pbServiceListPath = TempDir() + "/JxPbSvcId.dat";
        std::ofstream(opt_.pbServiceListPath) << "lst\n";
    }
    void TearDown() override {
        link_.reset();
        host_.reset();
    }
    // `factory`: the link as the server makes it, with the linked fill plug-in.
    int Connect(bool factory = false) {
        if (factory)
            link_.reset(static_cast<CSocketEx*>(wexsvr::MakeHostLink(opt_).release()));
        else
            link_ = std::make_unique<CSocketEx>(opt_);
        link_->SetLinkInfo(1, 1, "{key}", "adapter");
        link_->InitSocketClass();
        const int ok =
            link_->ConnectHost("prj", "127.0.0.1", host_->Port(), static_cast<pal::DWORD>(getpid()),
                               client_.hwnd(), &cookie_, &mapName_, &meteredName_, &error_);
        // The client opens its queue as soon as it is attached.
        if (ok == 1) {
            queue_ = std::make_unique<wexshare::CMngQItem>(wexshare::QueueSide::Client);
            queue_->OpenQueueMap(mapName_.c_str(), meteredName_.c_str());
        }
        return ok;
    }
    // A request body: a 220-byte service header in host order, then the data.
    int StoreRequest(const std::string& data) {
        std::vector<std::uint8_t> body(sizeof(wexlink::WexServiceHeader) + data.size(), 0);
        auto* svc = reinterpret_cast<wexlink::WexServiceHeader*>(body.data());
        svc->nTotalLen = static_cast<std::uint32_t>(body.size());
        svc->nHeadLen = 220;
        svc->nDataLen = static_cast<std::uint32_t>(data.size());
        std::memcpy(body.data() + 220, data.data(), data.size());
        return clientMem_.AddRQ(body.data(), static_cast<std::int32_t>(body.size()));
    }
    // Another client process connecting as the server object connects it: the link is set up
    // again and connects (or is found connected), and the client is attached.
    struct OtherClient {
        paltest::RecorderTarget wnd{"HostLinkClient2"};
        pal::DWORD cookie = 0;
        std::string map, metered, error;
    };
    int ConnectOther(OtherClient& c) {
        if (link_->InitSocketClass() != 1) return 0;
        return link_->ConnectHost("prj", "127.0.0.1", host_->Port(), static_cast<pal::DWORD>(getpid()),
                                  c.wnd.hwnd(), &c.cookie, &c.map, &c.metered, &c.error);
    }
    // The replies the client takes from its queue until `n` have arrived.
    std::vector<wexshare::MEM_RP_SLOT> TakeReplies(std::size_t n) {
        if (!queue_) {
            queue_ = std::make_unique<wexshare::CMngQItem>(wexshare::QueueSide::Client);
            queue_->OpenQueueMap(mapName_.c_str(), meteredName_.c_str());
        }
        std::vector<wexshare::MEM_RP_SLOT> out;
        auto slot = std::make_unique<wexshare::MEM_RP_SLOT>();
        paltest::PumpUntil([&] {
            while (queue_->TakeRP(slot.get()) >= 0)
                out.push_back(*slot);
            return out.size() >= n;
        });
        return out;
    }

    // The local notices ("pclocal.*") the client has taken so far, in order, with their values.
    std::vector<std::pair<std::string, std::int32_t>>& Notices() {
        if (!queue_) {
            queue_ = std::make_unique<wexshare::CMngQItem>(wexshare::QueueSide::Client);
            queue_->OpenQueueMap(mapName_.c_str(), meteredName_.c_str());
        }
        auto record = std::make_unique<wexshare::MEM_PB_HEAD>();
        for (int k = 0; k < 2; ++k)
            while (queue_->TakePB(k, record.get()) == 1)
                if (std::string(record->szSubject).rfind("pclocal.", 0) == 0 && record->lDataLen == 4) {
                    std::int32_t v = 0;
                    std::memcpy(&v, record->szData, 4);
                    notices_.emplace_back(record->szSubject, v);
                }
        return notices_;
    }
    bool WaitForNotices(std::size_t n) {
        return paltest::PumpUntil([&] { return Notices().size() >= n; });
    }
    void SubscribeNotices() {
        int flag = 0;
        for (const char* s : {"pclocal.reconnect", "pclocal.system", "pclocal.line"})
            ASSERT_EQ(link_->SendSB(cookie_, s, &flag), 1);
    }
    static void WriteIni(const std::string& path, const char* section, int interval, int timeout) {
        std::ofstream(path) << "[" << section << "]\nInterval=" << interval << "\nTimeout=" << timeout
                            << "\n";
    }
    std::string DisconnectLog() const {
        std::ifstream in(TempDir() + "/WexServer" + std::to_string(pal::GetLocalTime().wYear) + ".log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Reconnected() { return link_->GetLinkState() == 1 && link_->IsSocketConnected(); }

    // The publications (other than local notices) the client has taken so far.
    std::vector<wexshare::MEM_PB_HEAD> TakePublications() {
        std::vector<wexshare::MEM_PB_HEAD> out;
        auto record = std::make_unique<wexshare::MEM_PB_HEAD>();
        for (int k = 0; k < 2; ++k)
            while (queue_->TakePB(k, record.get()) == 1)
                out.push_back(*record);
        return out;
    }

    // Attaches a client (window `wnd`) to "demo.full" that takes nothing, and fans publications
    // out until the link closes it for its full mapping: true once it is closed.
    bool RunAStuckClientFull(paltest::RecorderTarget& wnd) {
        pal::DWORD cookie = 0;
        std::string map, metered;
        int flag = 0;
        if (link_->AttachClient("prj", static_cast<pal::DWORD>(getpid()), wnd.hwnd(), &cookie, &map,
                                &metered) != 1 ||
            link_->SendSB(cookie, "demo.full", &flag) != 1)
            return false;
        wexshare::MEM_PB_HEAD pb{};
        std::strcpy(pb.szSubject, "demo.full");
        pb.lDataLen = 4;
        std::memcpy(pb.szData, "tick", 4);
        // The link goes on serving its socket meanwhile.
        for (int i = 0; i < wexshare::PB_RECORDS; ++i) {
            link_->SubjectTable().FanOutPB(&pb);
            if (i % 100 == 0) paltest::PumpFor(0ms);
        }
        return paltest::PumpUntil([&] { return link_->GetShareDataPtr(cookie) == nullptr; }, 10000ms);
    }

    std::string keyFile_;
    std::string fixtures_ = HOSTSIM_FIXTURES;
    std::unique_ptr<HostSim> host_;
    std::vector<std::pair<std::string, std::int32_t>> notices_;
    wexsvr::HostLinkOptions opt_;
    std::unique_ptr<CSocketEx> link_;
    paltest::RecorderTarget client_{"HostLinkClient"};
    pal::DWORD cookie_ = 0;
    std::string mapName_, meteredName_, error_;
    wexshare::CMngMem clientMem_;
    std::unique_ptr<wexshare::CMngQItem> queue_;
};

TEST_F(HostLinkTest, HandshakeBringsLinkUpAndSetsHeartbeat) {
    ASSERT_EQ(Connect(), 1) << error_;
    EXPECT_NE(cookie_, 0u);
    EXPECT_EQ(link_->GetLinkState(), 1);
    EXPECT_TRUE(host_->WaitFor("SETHB"));
    EXPECT_TRUE(paltest::PumpUntil([&] { return link_->IsHeartbeatArmed(); }));
    EXPECT_GE(link_->GetMid(), 101);
    // The second link answers with the same session and is enabled.
    EXPECT_TRUE(paltest::PumpUntil([&] { return link_->SecondLink()->IsEnabled(); }));
    EXPECT_TRUE(link_->IsConnected());
}

// Both links trace their answer to the host's challenge field by field, and neither the session
// key nor the trust key that carries it ever reaches the log.
TEST_F(HostLinkTest, HandshakeAnswersAreTracedWithoutTheirKeys) {
    wexshare_test::LogCapture log;
    ASSERT_EQ(Connect(), 1) << error_;
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->SecondLink()->IsEnabled(); }));
    const std::string all = log.All();
    for (const char* banner :
         {"################### JX ###################", "################### MS ###################"})
        EXPECT_EQ(log.Count(banner), 1) << banner << "\n" << all;
    EXPECT_EQ(log.Count("##########################################"), 2) << all;
    for (const char* field : {"## cSessType => A", "## cSessType => I", "## cConnectPurpose => S",
                              "## cClientType => C", "## IsTrustKeyCrypted => 2147483648", "## wVersion => 1",
                              "## szCryptSKey => 00000000000000000000000000000000"})
        EXPECT_TRUE(log.Contains(field)) << field << "\n" << all;
    EXPECT_EQ(log.Count("## nTrustKeyLen => " + std::to_string(link_->TrustKey().size())), 2) << all;
    EXPECT_EQ(log.Count("## wMid => 0"), 1) << all;
    EXPECT_EQ(log.Count("## wMid => " + std::to_string(link_->GetMid())), 1) << all;
    EXPECT_EQ(log.Count("## acTrustKey => (not logged)"), 2) << all;
    // Neither key appears, in any case of hexadecimal digits.
    wexsvr::ShareVar key;
    ASSERT_EQ(link_->GetData(wexsvr::INFO_SESSIONKEY, &key, nullptr), 1);
    ASSERT_EQ(key.bytes.size(), 16u);
    std::string lower = all;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const std::vector<std::uint8_t>& secret : {key.bytes, link_->TrustKey()}) {
        char hex[17] = {};
        for (int i = 0; i < 8; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", secret[static_cast<std::size_t>(i)]);
        EXPECT_EQ(lower.find(hex), std::string::npos) << hex;
    }
}

// The second link's validation, like the main link's, keeps the address the host saw as the
// session's local address.
TEST_F(HostLinkTest, SecondLinkValidationKeepsTheAddressTheHostSaw) {
    ASSERT_EQ(Connect(), 1) << error_;
    // The second link's handshake runs on the thread's loop, which has not turned yet.
    ASSERT_FALSE(link_->SecondLink()->IsEnabled());
    ASSERT_EQ(link_->SetData(wexsvr::INFO_LOCAL_IP, wexsvr::ShareVar::Text("10.1.2.3"), {}), 1);
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->SecondLink()->IsEnabled(); }));
    wexsvr::ShareVar ip;
    ASSERT_EQ(link_->GetData(wexsvr::INFO_LOCAL_IP, &ip, nullptr), 1);
    EXPECT_EQ(ip.text, "127.0.0.1");
}

// Another public key than the host's: the host's key is refused as not the pinned one. A pinned
// key that is damaged is this installation's fault and is told as such.
TEST_F(HostLinkTest, HostKeyThatIsNotPinnedRefusesTheLink) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> other(EVP_RSA_gen(1024), EVP_PKEY_free);
    ASSERT_TRUE(other);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    ASSERT_EQ(PEM_write_bio_PUBKEY(bio.get(), other.get()), 1);
    char* pem = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &pem);
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"another key", std::string(pem, static_cast<std::size_t>(length)), "does not match the key pinned"},
        {"damaged", "-----BEGIN RSA PUBLIC KEY-----\nAAAA\n-----END RSA PUBLIC KEY-----\n",
         "The host key of this installation (System Data/HostKey.pem) could not be read"},
        {"random bytes", std::string("\x01\x9c\xff\xfe random", 11),
         "The host key of this installation (System Data/HostKey.pem) could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link_.reset();
        std::ofstream(TempDir() + "/other.pem", std::ios::binary | std::ios::trunc) << c.bytes;
        opt_.pinnedKeyPath = TempDir() + "/other.pem";
        EXPECT_EQ(Connect(), 0);
        EXPECT_NE(error_.find(c.error), std::string::npos) << error_;
        EXPECT_FALSE(host_->Saw("VALIDATE"));
    }
}

// A challenge cut to its control header carries neither the riddle nor the host's key: the link
// refuses it without reading past its end and answers nothing; the next connection is whole.
TEST_F(HostLinkTest, AChallengeCutShortIsRefusedUnanswered) {
    host_->Command("shortchallenge");
    ASSERT_TRUE(host_->WaitFor("SHORTCHALLENGE"));
    EXPECT_EQ(Connect(), 0);
    EXPECT_TRUE(host_->Saw("CHALLENGE conn=1 short"));
    EXPECT_EQ(error_.find("pinned"), std::string::npos) << error_;
    EXPECT_FALSE(host_->Saw("ANSWER"));
    link_.reset();
    EXPECT_EQ(Connect(), 1) << error_;
}

TEST_F(HostLinkTest, RequestReachesHostAndContinuedReplyLandsInClientQueue) {
    ASSERT_EQ(Connect(), 1) << error_;
    const int slot = StoreRequest("hello");
    ASSERT_GE(slot, 0);
    const std::int32_t rq = link_->SendRQ(cookie_, 1, 0, slot, 77, "demo.quote", 0, 20, 1);
    ASSERT_GE(rq, 10);
    EXPECT_TRUE(host_->WaitFor("RQ conn="));
    const auto replies = TakeReplies(3);
    ASSERT_EQ(replies.size(), 3u);
    // The part codes pass through as the host set them: more follow, more follow, last.
    EXPECT_EQ(+replies[0].lPartCode, 1);
    EXPECT_EQ(+replies[1].lPartCode, 1);
    EXPECT_EQ(+replies[2].lPartCode, 2);
    for (const auto& r : replies) {
        EXPECT_EQ(+r.lRqID, rq);
        EXPECT_EQ(+r.lIndexID, 77);
        EXPECT_STREQ(r.szSubject, "demo.quote");
    }
    EXPECT_EQ(link_->RequestTable().GetCount(), 0u);
}

// A subject fills the 32 bytes of the header's subject field whole; only a longer one is cut.
TEST_F(HostLinkTest, ASubjectThatFitsItsFieldReachesTheHostWhole) {
    ASSERT_EQ(Connect(), 1) << error_;
    const std::string name32 = "acc.bpm.blnbdwn.selaccdpchprvclc";
    ASSERT_EQ(name32.size(), 32u);
    const struct {
        std::string sent, seen;
    } cases[] = {{name32.substr(0, 31), name32.substr(0, 31)}, {name32, name32}, {name32 + "xyz", name32}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        const int slot = StoreRequest("data");
        ASSERT_GE(slot, 0);
        ASSERT_GE(link_->SendRQ(cookie_, 1, 0, slot, 40 + n, c.sent, 0, 20, 1), 10);
        ++n;
        ASSERT_TRUE(host_->WaitFor("inx=" + std::to_string(40 + n - 1) + " ")) << host_->Out();
        EXPECT_EQ(
            host_->Count({"RQ conn=", "subject=" + c.seen + " ", "inx=" + std::to_string(40 + n - 1) + " "}),
            1)
            << host_->Out();
        // The reply names the request's subject as the host gave it back.
        const auto replies = TakeReplies(1);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(std::string(replies[0].szSubject, strnlen(replies[0].szSubject, 32)), c.seen);
    }
}

// Local subjects stay on the machine in every frame form: single subscriptions and cancels, and
// the items of the subscription lists.
TEST_F(HostLinkTest, LocalSubjectsNeverReachTheHost) {
    ASSERT_EQ(Connect(), 1) << error_;
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->SecondLink()->GetReady() == 1; }));
    int flag = 0;
    const std::vector<std::string> local = {"pclocal.reconnect", "pclocalpb.destroyall", "abc.pclocalpb.x",
                                            "pclocal.system"};
    for (const std::string& s : local) {
        ASSERT_EQ(link_->SendSB(cookie_, s, &flag), 1);
        EXPECT_EQ(flag, 1) << s;
    }
    ASSERT_EQ(link_->SendSB(cookie_, "lst.one", &flag), 1);
    ASSERT_EQ(link_->SendSB(cookie_, "demo.one", &flag), 1);
    EXPECT_TRUE(host_->WaitFor("subject=list.subject items=1"));
    EXPECT_TRUE(host_->WaitFor("subject=mslist.subject items=1"));
    for (const std::string& s : local)
        ASSERT_EQ(link_->SendSBClear(cookie_, s, &flag), 1);
    ASSERT_EQ(link_->SendSBClear(cookie_, "demo.one", &flag), 1);
    EXPECT_TRUE(host_->WaitFor("SBC conn="));
    EXPECT_TRUE(host_->WaitForCount({"LIST", "subject=mslist.subject", "items=1"}, 2));
    // A burst of local subjects fills no list at all.
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(link_->SendSB(cookie_, "pclocal.n" + std::to_string(i), &flag), 1);
    EXPECT_EQ(link_->ListSize(1) + link_->ListSize(2), 0u);
    host_->Read();
    EXPECT_EQ(host_->Out().find("pclocal"), std::string::npos) << host_->Out();
    EXPECT_EQ(host_->Count({"LIST conn="}), 3) << host_->Out();
}

TEST_F(HostLinkTest, EncipheredRequestIsEchoedBackInClear) {
    std::ofstream(opt_.cipherListPath) << "demo.*\n";
    ASSERT_EQ(Connect(), 1) << error_;
    const int slot = StoreRequest("secret payload of the client");
    const std::int32_t rq = link_->SendRQ(cookie_, 1, 0, slot, 5, "demo.echo", 0, 20, 1);
    ASSERT_GE(rq, 10);
    const auto replies = TakeReplies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_NE(replies[0].lFlags & 0x08, 0);  // enciphered reply, as the request was
    // A body too short for a service header still never travels in clear.
    const std::string shortBody(100, 's');
    const int raw = clientMem_.AddRQ(shortBody.data(), static_cast<std::int32_t>(shortBody.size()));
    ASSERT_GE(link_->SendRQ(cookie_, 1, 0, raw, 6, "demo.echo", 0, 20, 0), 10);
    EXPECT_TRUE(host_->WaitForCount({"RQ conn=", " inx=6 ", " len=100 ", " enc=1"}, 1)) << host_->Out();
}

TEST_F(HostLinkTest, SilentHostTimesRequestOutWithTheTimeoutText) {
    ASSERT_EQ(Connect(), 1) << error_;
    host_->Command("silent main");
    const int slot = StoreRequest("x");
    const std::int32_t rq = link_->SendRQ(cookie_, 1, 0, slot, 9, "demo.echo", 0, 0, 1);
    ASSERT_GE(rq, 10);
    const auto replies = TakeReplies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(+replies[0].lPartCode, -1);
    EXPECT_EQ(+replies[0].lFlags, -1);
    EXPECT_STREQ(replies[0].szData + 220, wexsvr::TIMEOUT_TEXT);
}

TEST_F(HostLinkTest, BadFrameLengthDropsAndReconnectsTheLink) {
    // The link's timers wait on virtual time: the new attempt waits until the test has seen the drop.
    pal::VirtualTime time;
    ASSERT_EQ(Connect(), 1) << error_;
    host_->Command("badlen 65001 main");
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->GetLinkState() != 1; }));
    time.Advance(opt_.reconnectShortMs);
    // The attempt runs on the thread's loop: the timer's turn ends with the attempt under way.
    EXPECT_TRUE(link_->IsReconnecting());
    EXPECT_TRUE(paltest::PumpUntil([&] { return Reconnected(); }));
    EXPECT_FALSE(link_->IsReconnecting());
    EXPECT_EQ(link_->GetReconnectCount(), 0);
}

// The second link keeps the main link's rule for a bad frame length: it is dropped and made
// again, the main link left as it is.
TEST_F(HostLinkTest, BadFrameLengthOnTheSecondLinkDropsAndReconnectsItAlone) {
    ASSERT_EQ(Connect(), 1) << error_;
    CMSSocket* ms = link_->SecondLink();
    ASSERT_TRUE(paltest::PumpUntil([&] { return ms->GetReady() == 1; }));
    const int main = host_->ConnOf("main");
    const int second = host_->ConnOf("second");
    wexshare_test::LogCapture log;
    host_->Command("badlen 65001 second");
    EXPECT_TRUE(paltest::PumpUntil([&] { return host_->ConnOf("second") != second && ms->GetReady() == 1; },
                                   std::chrono::seconds(60)));
    EXPECT_TRUE(log.Contains("[MS] NeedSize(65001)> Strange data beyond 65000 limit")) << log.All();
    EXPECT_EQ(host_->ConnOf("main"), main);
    EXPECT_TRUE(link_->IsConnected());
}

TEST_F(HostLinkTest, PendingRequestIsAnsweredWhenTheLinkDrops) {
    ASSERT_EQ(Connect(), 1) << error_;
    host_->Command("silent main");
    const int slot = StoreRequest("x");
    ASSERT_GE(link_->SendRQ(cookie_, 1, 0, slot, 9, "demo.echo", 0, 60, 1), 10);
    host_->Command("drop main");
    const auto replies = TakeReplies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(+replies[0].lFlags, wexsvr::ERROR_REPLY_FLAGS);
    EXPECT_STREQ(replies[0].szData + 220, wexsvr::DISCONNECT_ANSWER_TEXT);
    // The server's own answer carries its lengths in wire order, as a host reply does.
    const auto text = static_cast<std::uint32_t>(std::strlen(wexsvr::DISCONNECT_ANSWER_TEXT));
    EXPECT_EQ(wexlink::GetBE32(replies[0].szData), 220 + text);
    EXPECT_EQ(wexlink::GetBE32(replies[0].szData + 4), 220u);
    EXPECT_EQ(wexlink::GetBE32(replies[0].szData + 8), text);
    EXPECT_EQ(+replies[0].lDataLen, static_cast<std::int32_t>(220 + text));
}

TEST_F(HostLinkTest, TwentySubscriptionsLeaveAsOneListFrameAtOnce) {
    opt_.listMs = 100000;
    ASSERT_EQ(Connect(), 1) << error_;
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->SecondLink()->IsEnabled(); }));
    int flag = 0;
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(link_->SendSB(cookie_, "demo.s" + std::to_string(i), &flag), 1);
    EXPECT_EQ(flag, 1);
    // Twenty items leave at once, long before the list timer could fire.
    EXPECT_TRUE(host_->WaitFor("subject=mslist.subject items=20"));
    EXPECT_EQ(host_->Count({"LIST conn=" + std::to_string(host_->ConnOf("second")) + " ", "items=20"}), 1);
    EXPECT_EQ(link_->ListSize(2), 0u);
}

TEST_F(HostLinkTest, PublicationReachesWildcardSubscriber) {
    ASSERT_EQ(Connect(), 1) << error_;
    int flag = 0;
    ASSERT_EQ(link_->SendSB(cookie_, "demo.*", &flag), 1);
    ASSERT_EQ(link_->SendSB(cookie_, "demo.tick", &flag), 1);
    EXPECT_TRUE(host_->WaitFor("PB"));
    if (!queue_) {
        queue_ = std::make_unique<wexshare::CMngQItem>(wexshare::QueueSide::Client);
        queue_->OpenQueueMap(mapName_.c_str(), meteredName_.c_str());
    }
    auto record = std::make_unique<wexshare::MEM_PB_HEAD>();
    int taken = 0;
    EXPECT_TRUE(paltest::PumpUntil([&] {
        for (int k = 0; k < 2; ++k)
            while (queue_->TakePB(k, record.get()) == 1)
                ++taken;
        return taken >= 3;
    }));
}

// ---- Reconnection ----

TEST_F(HostLinkTest, ReconnectionWaitsTheLongIntervalAfterTheFifthAttempt) {
    // The link's timers wait on virtual time; its attempts go over the real sockets.
    pal::VirtualTime time;
    opt_.secondLink = false;
    opt_.reconnectShortMs = 10;
    opt_.reconnectLongMs = 60000;
    ASSERT_EQ(Connect(), 1) << error_;
    host_->Command("refuse 3 1000");  // IP_INUSE: not final, the link keeps trying
    host_->Command("drop main");
    ASSERT_TRUE(paltest::PumpUntil(
        [&] {
            if (link_->GetReconnectCount() < 5) time.Advance(10);
            return link_->GetReconnectCount() == 5 && !link_->IsReconnecting() && !link_->IsSocketConnected();
        },
        std::chrono::seconds(60)));
    EXPECT_TRUE(host_->WaitForCount({"VALIDATE", "result=0"}, 5));
    // The sixth attempt waits the long interval: nothing in the first 59 seconds, then it comes.
    time.Advance(59000);
    EXPECT_EQ(link_->GetReconnectCount(), 5);
    EXPECT_EQ(host_->Count({"VALIDATE", "result=0"}), 5);
    EXPECT_FALSE(link_->IsSocketConnected());
    time.Advance(1000);
    EXPECT_EQ(link_->GetReconnectCount(), 6);
    EXPECT_TRUE(host_->WaitForCount({"VALIDATE", "result=0"}, 6));
}

TEST_F(HostLinkTest, ReconnectionGivesUpAfterTheLastAttemptAndTellsTheClients) {
    opt_.reconnectShortMs = 1;
    opt_.reconnectLongMs = 2;
    ASSERT_EQ(Connect(), 1) << error_;
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->SecondLink()->GetReady() == 1; }));
    const int second = host_->ConnOf("second");
    SubscribeNotices();
    host_->Command("refuse 3 " + std::to_string(wexsvr::RECONNECT_LIMIT));
    host_->Command("drop main");

    const pal::UINT disconnect = wexshare::DisconnectTcpMessage();
    ASSERT_TRUE(client_.WaitFor(disconnect, 1, 10000ms));
    EXPECT_EQ(host_->Count({"VALIDATE", "result=0"}), wexsvr::RECONNECT_LIMIT);
    const auto msgs = client_.MessagesOf(disconnect);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].wParam, 1100u);
    EXPECT_EQ(+msgs[0].lParam, 0);
    EXPECT_EQ(link_->GetLastErrorCode(), 1100);
    EXPECT_EQ(link_->GetReconnectCount(), wexsvr::RECONNECT_LIMIT);
    ASSERT_TRUE(WaitForNotices(3));
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"pclocal.reconnect", 0}, {"pclocal.line", 0}, {"pclocal.system", 0}};
    EXPECT_EQ(Notices(), expected);
    // The second link ends its part and lets its socket go.
    EXPECT_TRUE(host_->WaitFor("SESSIONCLOSE conn=" + std::to_string(second) + " link=second"));
    EXPECT_TRUE(host_->WaitFor("DISCONNECT conn=" + std::to_string(second) + " "));
    EXPECT_FALSE(link_->SecondLink()->HasSocket());

    // No attempt follows the last one.
    paltest::PumpFor(100ms);
    EXPECT_EQ(host_->Count({"VALIDATE", "result=0"}), wexsvr::RECONNECT_LIMIT);
    EXPECT_EQ(client_.MessagesOf(disconnect).size(), 1u);

    // A client that connects again brings both links back.
    OtherClient again;
    ASSERT_EQ(ConnectOther(again), 1) << again.error;
    EXPECT_TRUE(paltest::PumpUntil([&] { return host_->ConnOf("second") != second; }));
    EXPECT_TRUE(paltest::PumpUntil([&] { return link_->IsConnected(); }));
}

TEST_F(HostLinkTest, SilentHostIsDroppedByTheHeartbeatWatchAndTheLinkComesBack) {
    opt_.clientHbIniPath = TempDir() + "/client_hb.ini";
    WriteIni(opt_.clientHbIniPath, "Client HeartBeat", 2, 10);  // 40 ms, 200 ms
    pal::VirtualTime time;
    ASSERT_EQ(Connect(), 1) << error_;
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->IsHeartbeatArmed(); }));
    const int main = host_->ConnOf("main");
    SubscribeNotices();
    host_->Command("silent main");
    // Time moves on until the watch drops the link, and stops there: the next attempt waits
    // until the test has seen the drop.
    ASSERT_TRUE(paltest::PumpUntil(
        [&] {
            if (link_->GetLinkState() == 1) time.Advance(1);
            return link_->GetLinkState() != 1;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(link_->GetLastErrorCode(), 800);
    time.Advance(opt_.reconnectShortMs);
    ASSERT_TRUE(paltest::PumpUntil([&] { return Reconnected() && host_->ConnOf("main") != main; }));
    ASSERT_TRUE(WaitForNotices(3));
    const auto& n = Notices();
    EXPECT_EQ(n[0], std::make_pair(std::string("pclocal.reconnect"), 0));
    EXPECT_EQ(n[1].first, "pclocal.system");
    EXPECT_EQ(n[2], std::make_pair(std::string("pclocal.reconnect"), 1));
    EXPECT_NE(DisconnectLog().find("[JX] Disconnected because it did not send HeartBeat("),
              std::string::npos);
    EXPECT_EQ(link_->GetReconnectCount(), 0);
}

// ---- Heartbeat ----

// The main link keeps its heartbeat while the second link is still being set up: a host with a
// watch keeps the main link although the second one is refused again and again. The watch is
// long beside the beat (a beat after 20 ms of quiet, a drop after 20 s) so that a loaded machine
// under a sanitizer, which can hold the test's thread for seconds, is not taken for a silent
// link; a link that does not beat at all sends none of the beats counted below.
TEST_F(HostLinkTest, MainLinkBeatsWhileTheSecondLinkIsNotReady) {
    opt_.clientHbIniPath = TempDir() + "/client_hb.ini";
    WriteIni(opt_.clientHbIniPath, "Client HeartBeat", 1, 0);     // a beat after 20 ms of quiet
    WriteIni(opt_.serverHbIniPath, "Server HeartBeat", 0, 1000);  // the host drops after 20 s
    ASSERT_EQ(Connect(), 1) << error_;
    host_->Command("refuse 5 1000");
    ASSERT_TRUE(host_->WaitFor("REFUSE code=5"));
    const int main = host_->ConnOf("main");
    ASSERT_TRUE(host_->WaitForCount({"VALIDATE", "result=0"}, 1)) << host_->Out();
    EXPECT_NE(link_->SecondLink()->GetReady(), 1);
    EXPECT_TRUE(host_->WaitForCount({"HB conn=" + std::to_string(main)}, 10)) << host_->Out();
    EXPECT_EQ(host_->Count({"HBTIMEOUT conn=" + std::to_string(main)}), 0) << host_->Out();
    EXPECT_EQ(host_->ConnOf("main"), main);
}

struct HeartbeatCase {
    int interval;
    int timeout;
    bool beats;
};

// Named by its fields: the bytes gtest prints otherwise hold the padding, which changes the
// test's name from one listing to the next.
void PrintTo(const HeartbeatCase& c, std::ostream* os) {
    *os << c.interval << "/" << c.timeout << (c.beats ? " beats" : " off");
}

class HeartbeatSettings : public HostLinkTest, public testing::WithParamInterface<HeartbeatCase> {};

TEST_P(HeartbeatSettings, IdleLinkBeatsOnlyWhenItsIntervalIsSet) {
    const HeartbeatCase c = GetParam();
    // Without beats the link's timers and clock run on virtual time, so that several would-be
    // intervals and time-outs pass without waiting for them.
    std::optional<pal::VirtualTime> time;
    if (!c.beats) time.emplace();
    const auto tick = [&] {
        if (time) time->Advance(opt_.tickMs);
    };
    opt_.clientHbIniPath = TempDir() + "/client_hb.ini";
    WriteIni(opt_.clientHbIniPath, "Client HeartBeat", c.interval, c.timeout);
    // The host's own watch gives a busy machine a minute before it drops a quiet link.
    WriteIni(opt_.serverHbIniPath, "Server HeartBeat", 7, 3300);
    ASSERT_EQ(Connect(), 1) << error_;
    // The host is asked for the server settings, whatever the link's own watch is.
    const int main = host_->ConnOf("main");
    EXPECT_TRUE(host_->WaitFor("SETHB conn=" + std::to_string(main) + " "));
    EXPECT_EQ(host_->Count({"SETHB conn=" + std::to_string(main) + " ", "interval=7 timeout=3300"}), 1);
    ASSERT_TRUE(paltest::PumpUntil([&] {
        tick();
        return link_->SecondLink()->GetReady() == 1;
    }));
    const int second = host_->ConnOf("second");
    // The host's answer to the settings arms the watch: the host goes quiet only after it.
    ASSERT_TRUE(paltest::PumpUntil([&] {
        tick();
        return link_->IsHeartbeatArmed();
    }));
    host_->Command("silent all");
    if (c.beats) {
        EXPECT_TRUE(paltest::PumpUntil([&] { return host_->Heartbeats(main) > 0; })) << host_->Out();
        EXPECT_TRUE(paltest::PumpUntil([&] { return host_->Heartbeats(second) > 0; })) << host_->Out();
    } else {
        // Ten seconds of a 40 ms / 200 ms watch.
        for (int i = 0; i < 500; ++i) {
            time->Advance(opt_.tickMs);
            paltest::PumpFor(0ms);
        }
        EXPECT_EQ(link_->GetLinkState(), 1);
        EXPECT_TRUE(link_->IsSocketConnected());
        // A request sent after that reaches the host behind anything the link sent before it.
        const int slot = StoreRequest("after the quiet time");
        ASSERT_GE(link_->SendRQ(cookie_, 1, 0, slot, 5, "demo.echo", 0, 20, 1), 10);
        EXPECT_TRUE(host_->WaitFor("RQ conn=" + std::to_string(main) + " "));
        EXPECT_EQ(host_->Heartbeats(main) + host_->Heartbeats(second), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, HeartbeatSettings,
                         testing::Values(HeartbeatCase{2, 50, true}, HeartbeatCase{0, 0, false}),
                         [](const auto& info) { return info.param.beats ? "Beating" : "Off"; });

// ---- Second link ----

struct SecondLinkLoss {
    const char* command;
    const char* logText;
};

class SecondLinkReconnect : public HostLinkTest, public testing::WithParamInterface<SecondLinkLoss> {};

TEST_P(SecondLinkReconnect, SecondLinkReconnectsAndCarriesOn) {
    opt_.clientHbIniPath = TempDir() + "/client_hb.ini";
    WriteIni(opt_.clientHbIniPath, "Client HeartBeat", 2, 10);  // 40 ms, 200 ms
    // The links' timers wait on virtual time, which moves on only while the main link has heard
    // from the host in the last 100 ms: however slow the machine, the main link's watch never
    // fires, while the quiet second link's does.
    pal::VirtualTime time;
    const auto drive = [&](const std::function<bool()>& done) {
        return paltest::PumpUntil(
            [&] {
                if (link_->IsSocketConnected() && pal::TimerTickCount() - link_->GetLastFrameTick() < 100)
                    time.Advance(5);
                return done();
            },
            std::chrono::seconds(60));
    };
    ASSERT_EQ(Connect(), 1) << error_;
    CMSSocket* ms = link_->SecondLink();
    ASSERT_TRUE(drive([&] { return ms->GetReady() == 1 && link_->IsHeartbeatArmed(); }));
    const int main = host_->ConnOf("main");
    const int second = host_->ConnOf("second");
    host_->Command(GetParam().command);

    ASSERT_TRUE(drive([&] { return host_->ConnOf("second") != second; }));
    const int now = host_->ConnOf("second");
    const std::string conn = "conn=" + std::to_string(now);
    EXPECT_EQ(host_->Count({"ANSWER " + conn + " ", "sess=I purpose=R"}), 1);
    EXPECT_TRUE(drive([&] { return ms->GetReady() == 1 && ms->GetRetryCount() == 0; }));
    EXPECT_NE(DisconnectLog().find(GetParam().logText), std::string::npos);
    // The main link stayed where it was.
    EXPECT_EQ(host_->ConnOf("main"), main);
    EXPECT_TRUE(link_->IsConnected());
    // The new connection beats on its own, and carries the unlisted subscriptions.
    EXPECT_TRUE(drive([&] { return host_->Heartbeats(now) > 0; }));
    int flag = 0;
    ASSERT_EQ(link_->SendSB(cookie_, "demo.after", &flag), 1);
    const std::string list = "LIST " + conn + " subject=mslist.subject items=1";
    EXPECT_TRUE(drive([&] { return host_->Saw(list); }));
}

INSTANTIATE_TEST_SUITE_P(Loss, SecondLinkReconnect,
                         testing::Values(SecondLinkLoss{"drop second", "[MS] Socket Closed"},
                                         SecondLinkLoss{"silent second",
                                                        "[MS] Disconnected because HeartBeat is not sent("}),
                         [](const auto& info) { return info.param.command[0] == 'd' ? "Drop" : "Silent"; });

// Subscription lists wait for the second link while its last handshake stands refused; its
// connection is then lost. The lists are whole frames that never began to leave: they go out on
// its next connection, none lost.
TEST_F(HostLinkTest, ListsWaitingForTheSecondLinkOutliveItsLostConnection) {
    ASSERT_EQ(Connect(), 1) << error_;
    CMSSocket* ms = link_->SecondLink();
    ASSERT_TRUE(paltest::PumpUntil([&] { return ms->GetReady() == 1; }));
    host_->Command("refuse 3 1");  // IP_INUSE: the attempt fails, the link stays connected
    host_->Command("drop second");
    ASSERT_TRUE(host_->WaitForCount({"VALIDATE", "result=0"}, 1)) << host_->Out();
    ASSERT_TRUE(paltest::PumpUntil([&] { return ms->GetReady() == 2 && ms->IsConnected(); }));
    const int refused = host_->Count({"ACCEPT"});
    int flag = 0;
    for (const char* subject : {"demo.w1", "demo.w2"}) {
        ASSERT_EQ(link_->SendSB(cookie_, subject, &flag), 1);
        ASSERT_EQ(flag, 1);
        // Each subject in a list frame of its own, handed to the second link.
        ASSERT_TRUE(
            paltest::PumpUntil([&] { return link_->ListSize(2) == 0 && link_->DeferredCount() == 0; }));
    }
    host_->Command("drop all");
    ASSERT_TRUE(paltest::PumpUntil(
        [&] { return host_->ConnOf("second") > refused && ms->GetReady() == 1 && link_->IsConnected(); }));
    const std::string list = "LIST conn=" + std::to_string(host_->ConnOf("second")) + " ";
    EXPECT_TRUE(host_->WaitForCount({list, "subject=mslist.subject items=1"}, 2)) << host_->Out();
    EXPECT_EQ(host_->Count({"SB conn=", "demo.w1"}), 1) << host_->Out();
    EXPECT_EQ(host_->Count({"SB conn=", "demo.w2"}), 1) << host_->Out();
}

struct LossBeforeAConnect {
    const char* command;
    bool sessionGoesOn;  // the main link stays connected
};

void PrintTo(const LossBeforeAConnect& c, std::ostream* os) {
    *os << c.command;
}

class ConnectDuringALoss : public HostLinkTest, public testing::WithParamInterface<LossBeforeAConnect> {};

// A connection is lost and a client connects before it is back. The link does not count as
// connected, so the server object sets it up again for the client. The second link comes back
// on its own all the same. When only the second link was lost the session goes on: the first
// client's subscriptions stay registered and the new client is attached to it. When the main
// link was lost as well, the client's connect brings it back, and no reconnection of the main
// link armed before follows.
TEST_P(ConnectDuringALoss, TheSecondLinkComesBackAndTheClientIsAttached) {
    pal::VirtualTime time;  // the links' next attempts wait until the test lets them
    ASSERT_EQ(Connect(), 1) << error_;
    CMSSocket* ms = link_->SecondLink();
    ASSERT_TRUE(paltest::PumpUntil([&] { return ms->GetReady() == 1; }));
    int flag = 0;
    ASSERT_EQ(link_->SendSB(cookie_, "demo.kept", &flag), 1);
    ASSERT_EQ(flag, 1);
    host_->Command(GetParam().command);
    ASSERT_TRUE(paltest::PumpUntil([&] { return !ms->IsConnected(); }));
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->IsSocketConnected() == GetParam().sessionGoesOn; }));
    ASSERT_FALSE(link_->IsConnected());

    OtherClient other;
    ASSERT_EQ(ConnectOther(other), 1) << other.error;
    EXPECT_NE(other.cookie, 0u);
    EXPECT_FALSE(other.map.empty());
    EXPECT_NE(link_->GetShareDataPtr(other.cookie), nullptr);
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->GetLinkState() == 1; }));
    const int main = host_->ConnOf("main");
    if (GetParam().sessionGoesOn) {
        // Registered still: a second subscription of the first client is no new subject.
        ASSERT_EQ(link_->SendSB(cookie_, "demo.kept", &flag), 1);
        EXPECT_EQ(flag, 0);
    }
    EXPECT_TRUE(paltest::PumpUntil([&] {
        time.Advance(opt_.reconnectShortMs);
        return ms->GetReady() == 1 && link_->IsConnected();
    }));
    // The main link's connection stands: a reconnection armed before the client came is over.
    EXPECT_EQ(host_->ConnOf("main"), main) << host_->Out();
}

INSTANTIATE_TEST_SUITE_P(Loss, ConnectDuringALoss,
                         testing::Values(LossBeforeAConnect{"drop second", true},
                                         LossBeforeAConnect{"drop all", false}),
                         [](const auto& info) {
                             return info.param.sessionGoesOn ? "SecondLink" : "BothLinks";
                         });

TEST_F(HostLinkTest, ClosingTheLastClientEndsBothLinksAndReleasesTheSecondSocket) {
    ASSERT_EQ(Connect(), 1) << error_;
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->SecondLink()->GetReady() == 1; }));
    const std::string main = "conn=" + std::to_string(host_->ConnOf("main"));
    const std::string second = "conn=" + std::to_string(host_->ConnOf("second"));
    EXPECT_EQ(link_->Close(cookie_), 0);
    EXPECT_TRUE(host_->WaitFor("SESSIONCLOSE " + main + " link=main"));
    EXPECT_TRUE(host_->WaitFor("SESSIONCLOSE " + second + " link=second"));
    EXPECT_TRUE(host_->WaitFor("DISCONNECT " + second + " "));
    EXPECT_FALSE(link_->SecondLink()->HasSocket());
    EXPECT_FALSE(link_->SecondLink()->IsConnected());
}

// ---- Subscription lists ----

class ListRouting : public HostLinkTest, public testing::WithParamInterface<bool> {};

TEST_P(ListRouting, ShortListsLeaveWithTheTimerOnTheirLinks) {
    opt_.secondLink = GetParam();
    ASSERT_EQ(Connect(), 1) << error_;
    if (opt_.secondLink) {
        ASSERT_TRUE(paltest::PumpUntil([&] { return link_->SecondLink()->GetReady() == 1; }));
    }
    int flag = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(link_->SendSB(cookie_, "lst.a" + std::to_string(i), &flag), 1);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(link_->SendSB(cookie_, "demo.b" + std::to_string(i), &flag), 1);
    // Nothing leaves before the list timer.
    EXPECT_EQ(link_->ListSize(1), 3u);
    EXPECT_EQ(link_->ListSize(2), 4u);
    const std::string main = "LIST conn=" + std::to_string(host_->ConnOf("main")) + " ";
    const std::string other =
        "LIST conn=" + std::to_string(host_->ConnOf(opt_.secondLink ? "second" : "main")) + " ";
    EXPECT_TRUE(host_->WaitFor(main + "subject=list.subject items=3"));
    EXPECT_TRUE(host_->WaitFor(other + "subject=mslist.subject items=4"));
    EXPECT_EQ(link_->ListSize(1) + link_->ListSize(2), 0u);
}

INSTANTIATE_TEST_SUITE_P(SecondLink, ListRouting, testing::Bool(),
                         [](const auto& info) { return info.param ? "Enabled" : "Absent"; });

// ---- Requests across reconnections ----

TEST_F(HostLinkTest, RequestMadeWhileTheLinkIsDownIsAnsweredAndNeverSent) {
    // The new attempt waits on virtual time, so the request surely meets the link down.
    pal::VirtualTime time;
    ASSERT_EQ(Connect(), 1) << error_;
    const int main = host_->ConnOf("main");
    host_->Command("drop main");
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->GetLinkState() != 1; }));
    const int stale = StoreRequest("stale");
    ASSERT_GE(link_->SendRQ(cookie_, 1, 0, stale, 31, "demo.echo", 0, 60, 1), 10);
    time.Advance(opt_.reconnectShortMs);
    ASSERT_TRUE(paltest::PumpUntil([&] { return Reconnected() && host_->ConnOf("main") != main; }));

    // A request of the new session: anything left over from before would have left ahead of it.
    const int fresh = StoreRequest("fresh");
    ASSERT_GE(link_->SendRQ(cookie_, 1, 0, fresh, 32, "demo.echo", 0, 60, 1), 10);
    const auto replies = TakeReplies(2);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(+replies[0].lIndexID, 31);
    EXPECT_EQ(+replies[0].lFlags, wexsvr::ERROR_REPLY_FLAGS);
    EXPECT_STREQ(replies[0].szData + 220, wexsvr::DISCONNECT_ANSWER_TEXT);
    EXPECT_EQ(+replies[1].lIndexID, 32);
    EXPECT_EQ(host_->Count({"RQ conn=", "inx=32 "}), 1);
    EXPECT_EQ(host_->Count({"RQ conn=", "inx=31 "}), 0);
}

// The host stops reading: requests fill the socket until frames wait in the link's own queue
// (the first of them the rest of a frame that began to leave), and a subscription list waits
// behind them. The link's watch then drops the silent connection. The requests are answered
// with the disconnect text and never reach the host; the list leaves on the next connection.
TEST_F(HostLinkTest, FramesWaitingAtALostConnectionLeaveOnTheNextUnlessAnswered) {
    opt_.secondLink = false;
    opt_.clientHbIniPath = TempDir() + "/client_hb.ini";
    WriteIni(opt_.clientHbIniPath, "Client HeartBeat", 0, 10);  // no beats; dropped after 200 ms
    pal::VirtualTime time;
    ASSERT_EQ(Connect(), 1) << error_;
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->IsHeartbeatArmed(); }));
    const int main = host_->ConnOf("main");
    const auto hostPid = static_cast<pid_t>(host_->Pid());
    ASSERT_EQ(::kill(hostPid, SIGSTOP), 0);
    const std::string data(60000, 'r');
    int sent = 0;
    while (link_->SendQueueBlocks() < 4 && sent < 200) {
        ASSERT_GE(link_->SendRQ(cookie_, 1, 0, StoreRequest(data), 100 + sent, "demo.echo", 0, 60, 1), 10);
        ++sent;
        paltest::PumpFor(0ms);
    }
    ASSERT_GE(link_->SendQueueBlocks(), 4u) << sent;
    int flag = 0;
    ASSERT_EQ(link_->SendSB(cookie_, "lst.kept", &flag), 1);
    time.Advance(opt_.listMs);
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->ListSize(1) == 0 && link_->DeferredCount() == 0; }));
    ASSERT_TRUE(paltest::PumpUntil(
        [&] {
            if (link_->GetLinkState() == 1) time.Advance(opt_.tickMs);
            return link_->GetLinkState() != 1;
        },
        std::chrono::seconds(60)));
    ASSERT_EQ(::kill(hostPid, SIGCONT), 0);

    const auto replies = TakeReplies(static_cast<std::size_t>(sent));
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(sent));
    for (const auto& r : replies)
        EXPECT_STREQ(r.szData + 220, wexsvr::DISCONNECT_ANSWER_TEXT) << r.lIndexID;
    time.Advance(opt_.reconnectShortMs);
    ASSERT_TRUE(paltest::PumpUntil([&] { return Reconnected() && host_->ConnOf("main") != main; }));
    const std::string conn = "conn=" + std::to_string(host_->ConnOf("main")) + " ";
    EXPECT_TRUE(host_->WaitFor("LIST " + conn + "subject=list.subject items=1")) << host_->Out();
    // A request of the new session: the answered ones would have left ahead of it.
    ASSERT_GE(link_->SendRQ(cookie_, 1, 0, StoreRequest("fresh"), 99, "demo.echo", 0, 60, 1), 10);
    EXPECT_TRUE(host_->WaitFor("RQ " + conn));
    EXPECT_EQ(host_->Count({"RQ " + conn}), 1) << host_->Out();
}

TEST_F(HostLinkTest, ReconnectOfOneLinkLeavesAnotherLinksRequestsAlone) {
    ASSERT_EQ(Connect(), 1) << error_;
    // A second link of the server, to a host of its own.
    const std::string keyB = TempDir() + "/host_b_pub.pem";
    HostSim hostB(keyB);
    ASSERT_GT(hostB.Port(), 0);
    wexsvr::HostLinkOptions optB = opt_;
    optB.pinnedKeyPath = keyB;
    optB.secondLink = false;
    CSocketEx linkB(optB);
    paltest::RecorderTarget clientB{"HostLinkClientB"};
    pal::DWORD cookieB = 0;
    std::string mapB, meteredB, errorB;
    linkB.SetLinkInfo(1, 1, "{keyB}", "adapter");
    linkB.InitSocketClass();
    ASSERT_EQ(linkB.ConnectHost("prjB", "127.0.0.1", hostB.Port(), static_cast<pal::DWORD>(getpid()),
                                clientB.hwnd(), &cookieB, &mapB, &meteredB, &errorB),
              1)
        << errorB;

    hostB.Command("silent main");
    const std::int32_t first = linkB.SendRQ(cookieB, 1, 0, StoreRequest("b1"), 5, "demo.echo", 0, 60, 1);
    ASSERT_GE(first, 10);
    ASSERT_TRUE(hostB.WaitFor("RQ conn="));
    const int waiting = StoreRequest("b2");  // handed over after the other link's reconnection
    ASSERT_GE(waiting, 0);

    const int main = host_->ConnOf("main");
    host_->Command("drop main");
    ASSERT_TRUE(paltest::PumpUntil([&] { return Reconnected() && host_->ConnOf("main") != main; }));

    EXPECT_EQ(linkB.RequestTable().GetCount(), 1u);
    EXPECT_TRUE(
        linkB.RequestTable().IsPending(wexsvr::CMngRQ::MakeKey(5, static_cast<std::uint32_t>(first))));
    const std::int32_t second = linkB.SendRQ(cookieB, 1, 0, waiting, 5, "demo.echo", 0, 60, 1);
    EXPECT_GE(second, 10);
    EXPECT_NE(second, first);
    EXPECT_EQ(linkB.RequestTable().GetCount(), 2u);
    EXPECT_TRUE(hostB.WaitFor("rqid=" + std::to_string(second) + " "));
}

// ---- Enciphered services ----

TEST_F(HostLinkTest, CipherFamilyCoversWholeComponentsOnly) {
    std::ofstream(opt_.cipherListPath) << "a.b.*\nx.y\n";
    ASSERT_EQ(Connect(), 1) << error_;
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a.b.c", true}, {"a.b.c.d", true}, {"a.bc.d", false}, {"a.bc", false},
        {"x.y", true},   {"x.yz", false},   {"x.y.z", false},  {"q.a.b.c", false}};
    for (const auto& c : cases)
        ASSERT_GE(link_->SendRQ(cookie_, 1, 0, StoreRequest("data"), 1, c.first, 0, 20, 1), 10) << c.first;
    for (const auto& [subject, enciphered] : cases) {
        EXPECT_TRUE(
            host_->WaitFor("RQ conn=" + std::to_string(host_->ConnOf("main")) + " subject=" + subject + " "));
        EXPECT_EQ(host_->Count({"RQ conn=", " subject=" + subject + " ", enciphered ? " enc=1" : " enc=0"}),
                  1)
            << subject;
    }
}

// ---- Fill publications ----

// A 327-byte order reply of kind "1" for "ordfs.cmdvtvord": fill subject fields "01" and
// "123456789", and a recognisable 16-byte field at 116 (the first field of the publication).
std::string FillReplyData() {
    std::string r(327, '\0');
    r[0] = '1';
    r.replace(1, 9, "123456789");
    r.replace(10, 2, "01");
    r.replace(116, 16, "ACCOUNT-0000-042");
    return r;
}

std::string HexOf(const std::string& bytes) {
    std::string out;
    char pair[4];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof(pair), "%02x ", b);
        out += pair;
    }
    return out;
}

struct FillCase {
    const char* name;
    bool enciphered;      // the service is on the cipher list: request and reply travel enciphered
    bool undecipherable;  // the link's deciphering context is gone when the reply arrives
    bool published;
};

class FillPublication : public HostLinkTest, public testing::WithParamInterface<FillCase> {
protected:
    void SetUp() override {
        fixtures_ = TempDir() + "/fill_fixtures";
        std::filesystem::create_directories(fixtures_ + "/rq");
        std::ofstream(fixtures_ + "/rq/ordfs.cmdvtvord") << "hexdata " << HexOf(FillReplyData()) << "\n";
        HostLinkTest::SetUp();
    }
};

TEST_P(FillPublication, OrderReplyBecomesAFillOfTheSubscribedSubject) {
    const FillCase c = GetParam();
    if (c.enciphered) std::ofstream(opt_.cipherListPath) << "ordfs.*\n";
    ASSERT_EQ(Connect(true), 1) << error_;
    // Without an employee number the subject carries the link's MID.
    const std::string subject = "dvtvcns." + std::to_string(link_->GetMid()) + ".01.123456789";
    int flag = 0;
    ASSERT_EQ(link_->SendSB(cookie_, subject, &flag), 1);
    const std::int32_t rq =
        link_->SendRQ(cookie_, 1, 0, StoreRequest("order"), 3, "ordfs.cmdvtvord", 0, 20, 1);
    ASSERT_GE(rq, 10);
    if (c.undecipherable) link_->Cipher().decCtx.Reset();

    // The client has its reply as it came; the fill conversion runs right after handing it over.
    const auto replies = TakeReplies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(+replies[0].lRqID, rq);
    EXPECT_EQ(replies[0].lFlags & 0x08, c.enciphered ? 0x08 : 0);
    const auto fills = TakePublications();
    if (!c.published) {
        EXPECT_TRUE(fills.empty());
        return;
    }
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_STREQ(fills[0].szSubject, subject.c_str());
    EXPECT_EQ(+fills[0].lDataLen, 288);
    EXPECT_EQ(+fills[0].lFillMark, 1);
    EXPECT_EQ(std::string(fills[0].szData, 16), "ACCOUNT-0000-042");
    EXPECT_EQ(std::string(fills[0].szData + 83, 9), "123456789");
    EXPECT_EQ(fills[0].szData[117], '1');
}

INSTANTIATE_TEST_SUITE_P(Reply, FillPublication,
                         testing::Values(FillCase{"Plain", false, false, true},
                                         FillCase{"Enciphered", true, false, true},
                                         FillCase{"Undecipherable", true, true, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(FillPublication, HooksTheCallerGivesAreKept) {
    std::vector<int> lengths;
    opt_.fill.isRegistService = [](const char* subject) {
        return std::strcmp(subject, "ordfs.cmdvtvord") == 0;
    };
    opt_.fill.getPbCounter = [&](const char*, const char*, int len, std::int32_t*) {
        lengths.push_back(len);
        return 1;
    };
    opt_.fill.copyRp2Pb = [](int, const char*, const char*, const char*, int, char* out, std::int32_t* outLen,
                             char* outSubject) {
        std::strcpy(outSubject, "own.fill");
        std::memcpy(out, "own", 3);
        *outLen = 3;
        return 1;
    };
    ASSERT_EQ(Connect(true), 1) << error_;
    int flag = 0;
    ASSERT_EQ(link_->SendSB(cookie_, "own.fill", &flag), 1);
    ASSERT_EQ(link_->SendSB(cookie_, "dvtvcns.*", &flag), 1);
    ASSERT_GE(link_->SendRQ(cookie_, 1, 0, StoreRequest("order"), 3, "ordfs.cmdvtvord", 0, 20, 1), 10);
    ASSERT_EQ(TakeReplies(1).size(), 1u);
    EXPECT_EQ(lengths, std::vector<int>{327});
    const auto fills = TakePublications();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_STREQ(fills[0].szSubject, "own.fill");
    EXPECT_EQ(+fills[0].lDataLen, 3);
}

// ---- Local answers of the header-version library ----

// A copy of the library in a test installation, with its own table and reply file.
class HdrQueryLink : public HostLinkTest {
protected:
    void SetUp() override {
        HostLinkTest::SetUp();
        trade_ = TempDir() + "/hdr_install/trade";
        std::filesystem::create_directories(trade_ + "/System");
        std::filesystem::create_directories(trade_ + "/System Data");
        std::filesystem::copy_file(HDRQUERY_LIBRARY, trade_ + "/libhdrquery.so",
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(trade_ + "/System Data/local.dat") << "local answer";
        opt_.hdrqueryLibraryPath = trade_ + "/libhdrquery.so";
        std::ofstream(opt_.cipherListPath) << "jxlocal.*\n";
    }
    void WriteTable(const std::string& extra) {
        std::ofstream(trade_ + "/System/hdrquery.ini") << "[jxlocal.answer]\nVersion=134\nReply=local.dat\n"
                                                          "[jxlocal.badver]\nVersion=135\nReply=local.dat\n"
                                                          "[jxlocal.noreply]\nVersion=134\n"
                                                       << extra;
    }
    std::string trade_;
};

struct HdrCase {
    const char* subject;
    bool local;        // answered on the machine, never sent
    const char* host;  // else: the fields of the host's request line
};

TEST_F(HdrQueryLink, TakenSubjectsAreAnsweredOnTheMachineOrSentInClear) {
    WriteTable("");
    ASSERT_EQ(Connect(), 1) << error_;
    ASSERT_TRUE(link_->HdrQuery().IsLoaded());
    const std::vector<HdrCase> cases = {
        {"jxlocal.answer", true, ""},
        {"jxlocal.badver", true, ""},
        {"jxlocal.noreply", false, " flags=0 enc=0"},  // taken, no answer: in clear, upper flags gone
        {"jxlocal.other", false, " flags=50008 enc=1"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        ASSERT_GE(link_->SendRQ(cookie_, 1, 0, StoreRequest("query"), static_cast<pal::DWORD>(40 + i),
                                cases[i].subject, 0x50000, 20, 1),
                  10)
            << cases[i].subject;
    auto replies = TakeReplies(cases.size());
    ASSERT_EQ(replies.size(), cases.size());
    std::sort(replies.begin(), replies.end(),
              [](const auto& a, const auto& b) { return a.lIndexID < b.lIndexID; });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const HdrCase& c = cases[i];
        const std::string line =
            "RQ conn=" + std::to_string(host_->ConnOf("main")) + " subject=" + c.subject + " ";
        EXPECT_STREQ(replies[i].szSubject, c.subject);
        if (c.local)
            EXPECT_EQ(host_->Count({line}), 0) << c.subject;
        else
            EXPECT_EQ(host_->Count({line, c.host}), 1) << c.subject;
    }
    // The answer as the library made it, and the refused version as an error reply.
    EXPECT_EQ(+replies[0].lFlags, 0);
    EXPECT_EQ(std::string(replies[0].szData + 220, 12), "local answer");
    EXPECT_EQ(+replies[1].lFlags, wexsvr::ERROR_REPLY_FLAGS);
    EXPECT_STREQ(
        replies[1].szData + 220,
        "00000 message header version error - sbj(jxlocal.badver), original VER(134), error VER(135)");
    EXPECT_EQ(link_->RequestTable().GetCount(), 0u);
}

class HdrQueryDeferred : public HdrQueryLink, public testing::WithParamInterface<bool> {};

TEST_P(HdrQueryDeferred, DeferredRequestOfATakenSubjectStaysOnTheMachine) {
    const bool listed = GetParam();
    WriteTable(listed ? "[vamon.pcerror.save]\nVersion=134\nReply=local.dat\n" : "");
    ASSERT_EQ(Connect(), 1) << error_;
    link_->ReportPcError("boom", 4, false);
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->DeferredCount() == 0; }));
    // Anything the deferred frame sent has left ahead of this request.
    ASSERT_GE(link_->SendRQ(cookie_, 1, 0, StoreRequest("after"), 50, "demo.echo", 0, 20, 1), 10);
    ASSERT_TRUE(host_->WaitFor("RQ conn=" + std::to_string(host_->ConnOf("main")) + " subject=demo.echo "));
    EXPECT_EQ(host_->Count({"RQ conn=", " subject=vamon.pcerror.save "}), listed ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, HdrQueryDeferred, testing::Bool(),
                         [](const auto& info) { return info.param ? "Listed" : "Unlisted"; });

TEST_F(HostLinkTest, MissingHeaderVersionLibraryTakesNoSubject) {
    opt_.hdrqueryLibraryPath = TempDir() + "/nowhere/libhdrquery.so";
    ASSERT_EQ(Connect(), 1) << error_;
    EXPECT_FALSE(link_->HdrQuery().IsLoaded());
    ASSERT_GE(link_->SendRQ(cookie_, 1, 0, StoreRequest("x"), 1, "jxlocal.answer", 0, 20, 1), 10);
    EXPECT_TRUE(host_->WaitFor(" subject=jxlocal.answer "));
}

// ---- Network card address ----

TEST_F(HostLinkTest, RequestHeaderCarriesTheMachinesNetworkCardAddress) {
    PCID_RECORD identity{};
    std::string expected(12, '0');
    if (pcid_GetIdentity(&identity, 0) == 0 && (identity.cValid & PCID_MAC_VALID) != 0)
        expected.assign(identity.szMacAddr, 12);
    ASSERT_EQ(Connect(), 1) << error_;
    ASSERT_GE(link_->SendRQ(cookie_, 1, 0, StoreRequest("mac"), 6, "demo.echo", 0, 20, 1), 10);
    // The echo reply starts with the service header as the host received it.
    const auto replies = TakeReplies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(std::string(replies[0].szData + 126, 12), expected);
}

// ---- Publication fan-out ----

// A client that stops taking its publications is closed as hung when its queue runs full, and
// hears of it by DISCONNECT_TCPMSG; attached again, it is closed the same way the next time. A
// client that reads stays attached throughout.
TEST_F(HostLinkTest, AClientThatStopsReadingIsClosedEachTimeItsQueueRunsFull) {
    ASSERT_EQ(Connect(), 1) << error_;
    const pal::UINT disconnect = wexshare::DisconnectTcpMessage();
    paltest::RecorderTarget stuck{"HostLinkStuckClient"};
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(RunAStuckClientFull(stuck)) << "still attached";
        // Told by the notice of a closed client (a lost link's would carry its error code).
        const auto closedNotices = [&] {
            const auto notices = stuck.MessagesOf(disconnect);
            return std::count_if(notices.begin(), notices.end(),
                                 [](const auto& m) { return m.wParam == 0 && m.lParam == 0; });
        };
        EXPECT_TRUE(paltest::PumpUntil([&] { return closedNotices() == round; }, 10000ms)) << closedNotices();
    }
    EXPECT_NE(link_->GetShareDataPtr(cookie_), nullptr);
}

// A client whose publication mapping is full is reported as hung once each time its queue runs
// full; the clients after it in cookie order still get the publication.
TEST(PublicationFanOut, AFullClientHoldsUpNoOtherClient) {
    struct Owner : wexshare::CBaseObject {
        void OnServerKill(std::int32_t lCookie) override { hung.push_back(lCookie); }
        void OnServerDead(std::int32_t) override {}
        std::vector<std::int32_t> hung;
    } owner;
    wexshare::CMngRecvQ recvq(&owner);
    using Client = hostlink_test::QueueClient;
    const auto clients = hostlink_test::AttachClients(recvq, 3);
    ASSERT_EQ(clients.size(), 3u);
    wexsvr::CMngSB registry;
    registry.SetOwner({&owner, {}, {}, {}});
    registry.SetRecvQ(&recvq);
    std::uint16_t count = 0;
    for (const auto& c : clients)
        registry.AllocSbKey(c->cookie, "jxpb.test.quote", &count);

    wexshare::MEM_PB_HEAD pb{};
    pb.bIsUsed = 1;
    std::strcpy(pb.szSubject, "jxpb.test.quote");
    pb.lDataLen = 4;
    std::memcpy(pb.szData, "tick", 4);
    // The first client takes nothing until its mapping holds all it can.
    std::int32_t records = 0;
    while (recvq.AddPB(clients[0]->cookie, &pb, &records) == 0) {
    }
    ASSERT_EQ(records, wexshare::PB_RECORDS - 10);

    registry.FanOutPB(&pb);
    EXPECT_EQ(owner.hung, std::vector<std::int32_t>{static_cast<std::int32_t>(clients[0]->cookie)});
    EXPECT_TRUE(registry.HasReportedFull());
    auto taken = std::make_unique<wexshare::MEM_PB_HEAD>();
    for (std::size_t i = 1; i < clients.size(); ++i) {
        ASSERT_EQ(clients[i]->queue.TakePB(0, taken.get()), 1) << i;
        EXPECT_STREQ(taken->szSubject, "jxpb.test.quote");
    }
    // A second full publication reports nobody again, and still reaches the others.
    registry.FanOutPB(&pb);
    EXPECT_EQ(owner.hung.size(), 1u);
    for (std::size_t i = 1; i < clients.size(); ++i)
        EXPECT_EQ(clients[i]->queue.TakePB(1, taken.get()) + clients[i]->queue.TakePB(0, taken.get()), 1)
            << i;

    // Another client that runs full is reported too: the report is each client's own.
    const auto fill = [&](const Client& c) {
        while (recvq.AddPB(c.cookie, &pb, &records) == 0) {
        }
    };
    fill(*clients[1]);
    registry.FanOutPB(&pb);
    EXPECT_EQ(owner.hung, (std::vector<std::int32_t>{static_cast<std::int32_t>(clients[0]->cookie),
                                                     static_cast<std::int32_t>(clients[1]->cookie)}));

    // The first client drains its queue and later runs full again: it is reported again.
    int drained = 0;
    for (int k : {0, 1, 0})
        while (clients[0]->queue.TakePB(k, taken.get()) == 1)
            ++drained;
    EXPECT_EQ(drained, wexshare::PB_RECORDS - 10);
    EXPECT_EQ(clients[0]->queue.GetMaxPbCount(), 0);
    fill(*clients[0]);
    registry.FanOutPB(&pb);
    ASSERT_EQ(owner.hung.size(), 3u);
    EXPECT_EQ(owner.hung[2], static_cast<std::int32_t>(clients[0]->cookie));
}

// ---- A subject that fills its field, the give-up's close, the second link's rest, a client
// without a queue, a reconnection from another address ----

// A request's subject of 32 characters reaches the host whole in the service header too, as it
// does in the message header and in the header the link makes for its own requests.
TEST_F(HostLinkTest, ServiceHeaderCarriesAWholeThirtyTwoCharacterSubject) {
    ASSERT_EQ(Connect(), 1) << error_;
    const std::string name32 = "acc.bpm.blnbdwn.selaccdpchprvclc";
    ASSERT_EQ(name32.size(), 32u);
    const struct { std::string sent; } cases[] = {{name32.substr(0, 31)}, {name32}};
    int inx = 70;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        ASSERT_GE(link_->SendRQ(cookie_, 1, 0, StoreRequest("data"), inx++, c.sent, 0, 20, 1), 10);
        // hostsim answers with the request's own service header.
        const auto replies = TakeReplies(1);
        ASSERT_EQ(replies.size(), 1u);
        const char* field = replies[0].szData + offsetof(wexlink::WexServiceHeader, szSubject);
        EXPECT_EQ(std::string(field, strnlen(field, 32)), c.sent);
    }
}

// A subscription the host must learn of travels in a list item whose subject field holds 32
// characters, zero-terminated only when shorter: the client's longest subject reaches the host
// whole, and only a longer one, which no field carries, fails aloud. Local subjects and the
// multi forms build no item.
TEST_F(HostLinkTest, ListItemsCarryWholeThirtyTwoCharacterSubjectsAndALongerOneFailsAloud) {
    ASSERT_EQ(Connect(), 1) << error_;
    const std::string name32 = "acc.bpm.blnbdwn.selaccdpchprvclc";
    const std::string local32 = "pclocal.blnbdwn.selaccdpchprvclc";
    ASSERT_EQ(name32.size(), 32u);
    ASSERT_EQ(local32.size(), 32u);
    const auto single = [&](const std::string& s, int* flag) { return link_->SendSB(cookie_, s, flag); };
    const auto multi = [&](const std::string& s, int* flag) { return link_->SendMultiSB(cookie_, s, flag); };
    const struct {
        std::string subject;
        std::function<int(const std::string&, int*)> send;
        int answer, flag;
    } cases[] = {
        {name32.substr(0, 31), single, 1, 1},  {name32, single, 1, 1},
        {name32 + "x", single, 0, 0},          {local32, single, 1, 1},
        {"m" + name32.substr(1), multi, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        wexshare_test::LogCapture log;
        int flag = -1;
        EXPECT_EQ(c.send(c.subject, &flag), c.answer);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(log.Contains("Subject too long for a list item(" + c.subject + ")"), c.answer == 0)
            << log.All();
    }
    EXPECT_TRUE(host_->WaitFor(" subject=" + name32.substr(0, 31) + " list")) << host_->Out();
    EXPECT_TRUE(host_->WaitFor(" subject=" + name32 + " list")) << host_->Out();
    // The local one is served whole.
    const std::string note = "note";
    ASSERT_EQ(link_->PublishMapped(clientMem_.AddRQ(note.data(), 4), local32), 1);
    bool seen = false;
    EXPECT_TRUE(paltest::PumpUntil([&] {
        for (const auto& pb : TakePublications())
            seen = seen || std::string(pb.szSubject, strnlen(pb.szSubject, 32)) == local32;
        return seen;
    }));
}

// The host publishes a subject of 32 characters whole, as the subscription's list item carried
// it: the client subscribed to it gets its stream under that subject, and one subscribed to the
// subject's first 31 characters gets only its own.
class WholeSubjectPublication : public HostLinkTest {
protected:
    static constexpr const char* kName32 = "acc.bpm.blnbdwn.selaccdpchprvclc";
    void SetUp() override {
        fixtures_ = TempDir() + "/subject_fixtures";
        std::filesystem::create_directories(fixtures_ + "/pb");
        const std::string name32 = kName32;
        std::ofstream(fixtures_ + "/pb/" + name32) << "data thirty-two\n";
        std::ofstream(fixtures_ + "/pb/" + name32.substr(0, 31)) << "data thirty-one\n";
        HostLinkTest::SetUp();
    }
};

TEST_F(WholeSubjectPublication, AThirtyTwoCharacterSubscriptionGetsItsPublication) {
    ASSERT_EQ(Connect(), 1) << error_;
    const std::string name32 = kName32;
    ASSERT_EQ(name32.size(), 32u);
    int flag = 0;
    ASSERT_EQ(link_->SendSB(cookie_, name32, &flag), 1);
    ASSERT_EQ(link_->SendSB(cookie_, name32.substr(0, 31), &flag), 1);
    std::map<std::string, std::vector<std::string>> got;
    const auto take = [&] {
        for (const auto& pb : TakePublications())
            got[std::string(pb.szSubject, strnlen(pb.szSubject, 32))].emplace_back(
                pb.szData, static_cast<std::size_t>(pb.lDataLen));
        return got.size() >= 2 && got.count(name32) != 0;
    };
    EXPECT_TRUE(paltest::PumpUntil(take)) << host_->Out();
    // Anything more would have come by now: the host answered both subscriptions at once.
    paltest::PumpFor(200ms);
    take();
    EXPECT_EQ(got, (std::map<std::string, std::vector<std::string>>{{name32, {"thirty-two"}},
                                                                    {name32.substr(0, 31), {"thirty-one"}}}))
        << host_->Out();
    // A publication the host sends again reaches the whole subject too.
    got.clear();
    host_->Command("publish " + name32);
    EXPECT_TRUE(paltest::PumpUntil([&] {
        take();
        return got.count(name32) != 0;
    })) << host_->Out();
    EXPECT_EQ(got[name32], std::vector<std::string>{"thirty-two"});
}

// Giving up the reconnection closes the link as a whole (Close with no client): it logs "Call
// Close!", reports to the host's monitor that a client's publication mapping had run full, and
// tells the clients.
TEST_F(HostLinkTest, GivingUpClosesTheWholeLink) {
    opt_.reconnectShortMs = 1;
    opt_.reconnectLongMs = 2;
    opt_.secondLink = false;
    ASSERT_EQ(Connect(), 1) << error_;
    // A client that takes no publications runs its mapping full and is closed for it.
    paltest::RecorderTarget stuck{"HostLinkStuckClient"};
    ASSERT_TRUE(RunAStuckClientFull(stuck));

    wexshare_test::LogCapture log;
    host_->Command("refuse 3 " + std::to_string(wexsvr::RECONNECT_LIMIT));
    host_->Command("drop main");
    const pal::UINT disconnect = wexshare::DisconnectTcpMessage();
    ASSERT_TRUE(client_.WaitFor(disconnect, 1, 20000ms));
    EXPECT_EQ(link_->GetReconnectCount(), wexsvr::RECONNECT_LIMIT);
    ASSERT_TRUE(log.Contains("Socket ReConnect Fail!")) << "the log is captured";
    EXPECT_TRUE(log.Contains("Call Close!")) << "no whole-link close at the give-up";
    EXPECT_TRUE(log.Contains("CLOSE: current session PRJ(prj), other session PRJ()"));
    // The client stays attached, told why.
    EXPECT_NE(link_->GetShareDataPtr(cookie_), nullptr);
    const auto notices = client_.MessagesOf(disconnect);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, 1100u);
}

// The second link's heartbeat is disarmed when the main link handles its own disconnection:
// while the main link is down, the second link sends no beats.
TEST_F(HostLinkTest, SecondLinkStopsBeatingWhileTheMainLinkIsDown) {
    opt_.clientHbIniPath = TempDir() + "/client_hb_outage.ini";
    WriteIni(opt_.clientHbIniPath, "Client HeartBeat", 1, 0);  // a beat after 20 ms of quiet
    opt_.reconnectShortMs = 600000;
    opt_.reconnectLongMs = 600000;
    pal::VirtualTime time;
    ASSERT_EQ(Connect(), 1) << error_;
    ASSERT_TRUE(paltest::PumpUntil([&] {
        time.Advance(opt_.tickMs);
        return link_->IsHeartbeatArmed() && link_->SecondLink()->GetReady() == 1;
    }));
    const int second = host_->ConnOf("second");
    // The second link beats while the main link is up.
    ASSERT_TRUE(paltest::PumpUntil([&] {
        time.Advance(opt_.tickMs);
        return host_->Heartbeats(second) > 0;
    }));
    host_->Command("drop main");
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->GetLinkState() != 1; }));
    paltest::PumpFor(200ms);
    const int before = host_->Heartbeats(second);
    for (int i = 0; i < 20; ++i) {
        time.Advance(opt_.tickMs);
        paltest::PumpFor(10ms);
    }
    paltest::PumpFor(300ms);
    EXPECT_EQ(host_->Heartbeats(second), before) << host_->Out();
}

// At a reconnection the host must see the client at the address of the first session, an
// empty one included: any other ends the reconnection for good with 1200.
TEST_F(HostLinkTest, AReconnectionFromAnotherClientAddressIsRefusedForGood) {
    opt_.secondLink = false;
    const struct {
        const char* first;  // the address the first session's validation reports
        const char* again;  // the one the reconnection's validation reports
        bool refused;
    } cases[] = {
        {"peer", "peer", false},
        {"", "", false},
        {"", "peer", true},
        {"peer", "10.1.2.3", true},
    };
    const pal::UINT disconnect = wexshare::DisconnectTcpMessage();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("first '") + c.first + "', again '" + c.again + "'");
        queue_.reset();
        link_.reset();
        host_->Command(std::string("clientip ") + c.first);
        ASSERT_EQ(Connect(), 1) << error_;
        host_->Command(std::string("clientip ") + c.again);
        const std::size_t told = client_.MessagesOf(disconnect).size();
        host_->Command("drop main");
        ASSERT_TRUE(paltest::PumpUntil([&] { return link_->GetLinkState() != 1; }));
        if (c.refused) {
            EXPECT_TRUE(client_.WaitFor(disconnect, told + 1, 10000ms));
            const auto notices = client_.MessagesOf(disconnect);
            EXPECT_EQ(notices.size() > told ? notices.back().wParam : 0u, 1200u);
            EXPECT_EQ(link_->GetReconnectCount(), wexsvr::RECONNECT_LIMIT);
            EXPECT_FALSE(Reconnected());
        } else {
            EXPECT_TRUE(paltest::PumpUntil([&] { return Reconnected(); }));
            EXPECT_EQ(client_.MessagesOf(disconnect).size(), told);
        }
    }
}

// Points the runtime folder where none can be made, so that no shared mapping can be opened
// meanwhile; the folder in use before comes back at the end of the scope.
class NoRuntimeFolder {
public:
    NoRuntimeFolder() {
        if (const char* v = std::getenv("XDG_RUNTIME_DIR")) old_ = v;
        ::setenv("XDG_RUNTIME_DIR", "/proc/no-such-folder", 1);
    }
    ~NoRuntimeFolder() {
        if (old_)
            ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    NoRuntimeFolder(const NoRuntimeFolder&) = delete;
    NoRuntimeFolder& operator=(const NoRuntimeFolder&) = delete;

private:
    std::optional<std::string> old_;
};

// A client whose queue cannot be made is not connected: the connect fails with a reason and
// hands out no cookie, whether the link was up already or this connect brings it back. The
// link and its other client carry on.
TEST_F(HostLinkTest, AClientWhoseQueueCannotBeMadeIsNotConnected) {
    opt_.reconnectShortMs = 600000;
    opt_.reconnectLongMs = 600000;
    ASSERT_EQ(Connect(), 1) << error_;
    const struct {
        const char* name;
        bool dropFirst;
    } cases[] = {{"link up", false}, {"link brought back", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dropFirst) {
            host_->Command("drop main");
            ASSERT_TRUE(paltest::PumpUntil([&] { return link_->GetLinkState() != 1; }));
        }
        OtherClient other;
        int connected = -1;
        {
            NoRuntimeFolder noFolder;
            connected = ConnectOther(other);
        }
        EXPECT_EQ(connected, 0);
        EXPECT_EQ(other.cookie, 0u);
        EXPECT_EQ(other.error, "The client's queue could not be made. Please try again later.");
        EXPECT_EQ(link_->GetLinkState(), 1) << "the link itself is up";
        EXPECT_NE(link_->GetShareDataPtr(cookie_), nullptr);
    }
}

#if QB_THREAD_CHECKS
// A link belongs to the thread that made it: a call from another thread ends the process.
TEST(HostLinkThreadDeathTest, ALinkUsedOffItsThreadEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    wexsvr::HostLinkOptions opt;
    opt.pinnedKeyPath = opt.cipherListPath = opt.clientHbIniPath = opt.serverHbIniPath =
        opt.pbServiceListPath = TempDir() + "/none";
    opt.disconnectLogDir = TempDir();
    opt.secondLink = false;
    EXPECT_DEATH(
        {
            CSocketEx link(opt);
            std::thread([&] { link.InitSocketClass(); }).join();
        },
        "a host link is used on the thread that made it");
}
#endif

}  // namespace
