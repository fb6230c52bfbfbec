// The host links against hostsim on loopback sockets: handshake with a pinned host key,
// requests and replies through the client queue, a bad frame length, lists of subscriptions.

#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "paltest/recorder.h"
#include "wexlink/records.h"
#include "wexserver/hostlink/ms_socket.h"
#include "wexserver/hostlink/socket_ex.h"
#include "wexshare/mng_mem.h"
#include "wexshare/mng_qitem.h"

using namespace std::chrono_literals;

namespace {

std::string TempDir() {
    const char* t = std::getenv("QB_TEST_TMP");
    return t != nullptr ? t : "/tmp";
}

class HostSim {
public:
    explicit HostSim(const std::string& keyFile) {
        proc_.start(HOSTSIM_PATH,
                    {"--fixtures", HOSTSIM_FIXTURES, "--port", "0", "--key-bits", "1024", "--hb-unit-ms",
                     "20", "--tick-ms", "5", "--export-pubkey", QString::fromStdString(keyFile)});
        proc_.waitForStarted(10000);
        paltest::PumpUntil([&] { return Read(), out_.find("LISTEN port=") != std::string::npos; }, 10000ms);
        const auto p = out_.find("LISTEN port=");
        if (p != std::string::npos) port_ = std::atoi(out_.c_str() + p + 12);
    }
    ~HostSim() {
        proc_.write("quit\n");
        if (!proc_.waitForFinished(5000)) proc_.kill();
    }
    void Read() { out_ += proc_.readAllStandardOutput().toStdString(); }
    bool Saw(const std::string& text) {
        Read();
        return out_.find(text) != std::string::npos;
    }
    bool WaitFor(const std::string& text) {
        return paltest::PumpUntil([&] { return Saw(text); }, 10000ms);
    }
    void Command(const std::string& c) {
        proc_.write((c + "\n").c_str());
        proc_.waitForBytesWritten(1000);
    }
    int Port() const { return port_; }
    const std::string& Out() const { return out_; }

private:
    QProcess proc_;
    std::string out_;
    int port_ = 0;
};

class HostLinkTest : public testing::Test {
protected:
    void SetUp() override {
        keyFile_ = TempDir() + "/host_pub.pem";
        host_ = std::make_unique<HostSim>(keyFile_);
        ASSERT_GT(host_->Port(), 0);
        opt_.pinnedKeyPath = keyFile_;
        opt_.cipherListPath = TempDir() + "/CipherServiceID.dat";
        opt_.clientHbIniPath = TempDir() + "/none.ini";
        opt_.serverHbIniPath = TempDir() + "/none.ini";
        opt_.disconnectLogDir = TempDir();
        opt_.tickMs = 20;
        opt_.reconnectShortMs = 20;
        opt_.reconnectLongMs = 40;
        opt_.heartbeatUnitMs = 20;
        opt_.handshakeTimeoutMs = 5000;
    }
    void TearDown() override {
        link_.reset();
        host_.reset();
    }
    int Connect() {
        link_ = std::make_unique<CSocketEx>(opt_);
        link_->SetLinkInfo(1, 1, "{key}", "adapter");
        link_->InitSocketClass();
        return link_->ConnectHost("prj", "127.0.0.1", host_->Port(), static_cast<pal::DWORD>(getpid()),
                                  client_.hwnd(), &cookie_, &mapName_, &meteredName_, &error_);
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

    std::string keyFile_;
    std::unique_ptr<HostSim> host_;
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

TEST_F(HostLinkTest, HostKeyThatIsNotPinnedRefusesTheLink) {
    std::ofstream(TempDir() + "/other.pem")
        << "-----BEGIN RSA PUBLIC KEY-----\nAAAA\n-----END RSA PUBLIC KEY-----\n";
    opt_.pinnedKeyPath = TempDir() + "/other.pem";
    EXPECT_EQ(Connect(), 0);
    EXPECT_NE(error_.find("pinned"), std::string::npos) << error_;
    EXPECT_FALSE(host_->Saw("VALIDATE"));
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
    EXPECT_EQ(replies[0].lPartCode, 1);
    EXPECT_EQ(replies[2].lPartCode, 0);
    for (const auto& r : replies) {
        EXPECT_EQ(r.lRqID, rq);
        EXPECT_EQ(r.lIndexID, 77);
        EXPECT_STREQ(r.szSubject, "demo.quote");
    }
    EXPECT_EQ(link_->RequestTable().GetCount(), 0u);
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
}

TEST_F(HostLinkTest, SilentHostTimesRequestOutWithTheTimeoutText) {
    ASSERT_EQ(Connect(), 1) << error_;
    host_->Command("silent main");
    const int slot = StoreRequest("x");
    const std::int32_t rq = link_->SendRQ(cookie_, 1, 0, slot, 9, "demo.echo", 0, 0, 1);
    ASSERT_GE(rq, 10);
    const auto replies = TakeReplies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].lPartCode, -1);
    EXPECT_EQ(replies[0].lFlags, -1);
    EXPECT_STREQ(replies[0].szData + 220, wexsvr::TIMEOUT_TEXT);
}

TEST_F(HostLinkTest, BadFrameLengthDropsAndReconnectsTheLink) {
    ASSERT_EQ(Connect(), 1) << error_;
    host_->Command("badlen 65001 main");
    EXPECT_TRUE(paltest::PumpUntil([&] { return link_->GetLinkState() != 1; }));
    EXPECT_TRUE(paltest::PumpUntil([&] { return link_->GetLinkState() == 1 && link_->IsSocketConnected(); }));
    EXPECT_EQ(link_->GetReconnectCount(), 0);
}

TEST_F(HostLinkTest, PendingRequestIsAnsweredWhenTheLinkDrops) {
    ASSERT_EQ(Connect(), 1) << error_;
    host_->Command("silent main");
    const int slot = StoreRequest("x");
    ASSERT_GE(link_->SendRQ(cookie_, 1, 0, slot, 9, "demo.echo", 0, 60, 1), 10);
    host_->Command("drop main");
    const auto replies = TakeReplies(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].lFlags, wexsvr::ERROR_REPLY_FLAGS);
    EXPECT_STREQ(replies[0].szData + 220, wexsvr::DISCONNECT_ANSWER_TEXT);
}

TEST_F(HostLinkTest, TwentySubscriptionsLeaveAsOneListFrameAtOnce) {
    ASSERT_EQ(Connect(), 1) << error_;
    ASSERT_TRUE(paltest::PumpUntil([&] { return link_->SecondLink()->IsEnabled(); }));
    opt_.listMs = 100000;
    int flag = 0;
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(link_->SendSB(cookie_, "demo.s" + std::to_string(i), &flag), 1);
    EXPECT_EQ(flag, 1);
    // Twenty items leave at once, long before the list timer could fire.
    EXPECT_TRUE(host_->WaitFor("subject=mslist.subject items=20"));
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

}  // namespace
