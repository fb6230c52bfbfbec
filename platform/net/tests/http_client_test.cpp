// The HTTP client against a loopback file server, directly and through HTTP and SOCKS4 proxies.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "pal/http_client.h"
#include "paltest/net_peers.h"
#include "qbtest.h"

namespace {

using pal::HttpClient;

// The test server is started with this agent and answers others with 403, so each fetch that
// succeeds also proves the header was sent.
constexpr char kAgent[] = "TestAgent/1";

// What one request produced: the client's verdict, the joined body, and the size and number of the
// blocks the sink received.
struct Fetch {
    HttpClient::Response response;
    std::string body;
    std::size_t largestBlock = 0;
    int blocks = 0;
};

// Accepts only 200 and 206, so other statuses end as kStatusRefused. The sink takes each block, so
// this helper never produces kSinkStopped.
Fetch Get(const HttpClient& client, int port, const std::string& path,
          const HttpClient::CancelTest& cancel = {}) {
    Fetch f;
    f.response = client.Get(
        "127.0.0.1", port, path, [](long status) { return status == 200 || status == 206; },
        [&](const char* data, std::size_t size) {
            f.body.append(data, size);
            f.largestBlock = std::max(f.largestBlock, size);
            ++f.blocks;
            return true;
        },
        cancel);
    return f;
}

// Starts a file server for each test on a fresh folder. The request log lies in a separate folder,
// and counts start from zero in each test.
class HttpClientTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = qbtest::MakeTempSubdir(qbtest::PerTest("www"));
        // 5000 bytes do not divide evenly by 1024, so the last block is a short one. The pattern
        // runs through all byte values, NUL included: index 36 gives 255 and index 37 wraps to 6.
        content_.resize(5000);
        for (std::size_t i = 0; i < content_.size(); ++i)
            content_[i] = static_cast<char>(i * 7 + 3);
        qbtest::WriteFile(root_ + "/data.bin", content_);
        qbtest::WriteFile(root_ + "/a b.txt", "spaced");
        server_ = std::make_unique<paltest::HttpTestServer>(
            root_, qbtest::MakeTempSubdir(qbtest::PerTest("logs")) + "/http.log", kAgent);
        ASSERT_TRUE(server_->Start());
    }
    HttpClient::Options Options() const {
        HttpClient::Options o;
        o.agent = kAgent;
        return o;
    }

    std::string root_, content_;
    std::unique_ptr<paltest::HttpTestServer> server_;
};

TEST_F(HttpClientTest, GetsTheBodyInBlocksOfAtMost1024BytesWithTheAgentAndNoCredentials) {
    HttpClient client(Options());
    const Fetch f = Get(client, server_->port(), "/ltdown/quillbarrow/data.bin");
    EXPECT_EQ(f.response.result, HttpClient::kOk);
    EXPECT_EQ(f.response.status, 200);
    EXPECT_EQ(f.body, content_);
    EXPECT_LE(f.largestBlock, 1024u);
    // Four blocks of 1024 bytes hold 4096, which leaves 904, so a body of 5000 bytes needs at
    // least five.
    EXPECT_GE(f.blocks, 5);
    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The log line is path, agent, Authorization and Proxy-Authorization, separated by tabs. Two
    // tabs at the end mean that both credential fields are empty.
    EXPECT_EQ(requests[0], std::string("/ltdown/quillbarrow/data.bin\t") + kAgent + "\t\t");

    // Percent-encoded segments reach the file.
    EXPECT_EQ(HttpClient::EncodeSegment("a b.txt"), "a%20b.txt");
    // Slashes and the question mark are encoded while dots stay, so the text remains a single path
    // segment.
    EXPECT_EQ(HttpClient::EncodeSegment("x/../y?"), "x%2F..%2Fy%3F");
    EXPECT_EQ(
        Get(client, server_->port(), "/ltdown/quillbarrow/" + HttpClient::EncodeSegment("a b.txt")).body,
        "spaced");
}

TEST_F(HttpClientTest, RefusedStatusesBadRequestsAndMissingServers) {
    HttpClient client(Options());
    Fetch f = Get(client, server_->port(), "/ltdown/quillbarrow/missing.bin");
    EXPECT_EQ(f.response.result, HttpClient::kStatusRefused);
    EXPECT_EQ(f.response.status, 404);
    // The server's error page must not reach the sink: the status is tested before the first block
    // is handed over.
    EXPECT_TRUE(f.body.empty());

    HttpClient::Options wrongAgent = Options();
    wrongAgent.agent = "Other";
    f = Get(HttpClient(wrongAgent), server_->port(), "/ltdown/quillbarrow/data.bin");
    EXPECT_EQ(f.response.status, 403);

    // Both paths fail the argument check, one for its blank and one for the missing leading slash,
    // before a connection is made.
    EXPECT_EQ(Get(client, server_->port(), "/with blank").response.result, HttpClient::kBadRequest);
    EXPECT_EQ(Get(client, server_->port(), "no-slash").response.result, HttpClient::kBadRequest);
    // Nothing is expected to listen on this port, so no status arrives and the failure counts as
    // one of sending.
    EXPECT_EQ(Get(client, paltest::FreeLoopbackPort(), "/x").response.result, HttpClient::kSendFailed);
}

TEST_F(HttpClientTest, CancelStopsAStalledReadWithinASecond) {
    // At 30 seconds per block of 1024 bytes the body would take minutes, so the read is still
    // waiting when the cancel comes.
    qbtest::WriteFile(root_ + "/_control.json", R"({"slow": {"/ltdown/quillbarrow/data.bin": 30}})");
    HttpClient client(Options());
    std::atomic<bool> cancel{false};
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The time is taken before the flag is set, so the measured span covers the whole delay up
        // to the return of Get.
        cancelledAt = std::chrono::steady_clock::now();
        cancel = true;
    });
    const Fetch f =
        Get(client, server_->port(), "/ltdown/quillbarrow/data.bin", [&] { return cancel.load(); });
    const auto ended = std::chrono::steady_clock::now();
    // Joining comes before cancelledAt is read: it is a plain variable written by the other
    // thread, and the join orders the two accesses.
    canceller.join();
    EXPECT_EQ(f.response.result, HttpClient::kCancelled);
    EXPECT_LT(ended - cancelledAt, std::chrono::seconds(1));
}

TEST_F(HttpClientTest, AReadThatStallsFails) {
    qbtest::WriteFile(root_ + "/_control.json", R"({"slow": {"/ltdown/quillbarrow/data.bin": 30}})");
    HttpClient::Options o = Options();
    // One second without data is enough to give up, far below the 30 seconds the server waits
    // between blocks.
    o.stallTimeoutSec = 1;
    const Fetch f = Get(HttpClient(o), server_->port(), "/ltdown/quillbarrow/data.bin");
    // This result also shows that a status had arrived before the stall; without one the client
    // would report kSendFailed.
    EXPECT_EQ(f.response.result, HttpClient::kReadFailed);
}

TEST_F(HttpClientTest, ProxyCredentialsGoToTheHttpProxyOnly) {
    paltest::TinyProxy proxy(qbtest::MakeTempSubdir(qbtest::PerTest("tinyproxy")), "puser", "ppass");
    ASSERT_TRUE(proxy.Start());
    HttpClient::Options o = Options();
    o.proxy = {HttpClient::kHttpProxy, "127.0.0.1", proxy.port(), "puser", "ppass"};
    Fetch f = Get(HttpClient(o), server_->port(), "/ltdown/quillbarrow/data.bin");
    EXPECT_EQ(f.response.result, HttpClient::kOk);
    EXPECT_EQ(f.body, content_);
    const auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The first pair of adjacent tabs must be the last two characters. A value in either
    // credential field would move that pair or remove it.
    EXPECT_EQ(requests[0].find("\t\t"), requests[0].size() - 2)
        << "credentials reached the server: " << requests[0];

    o.proxy.password = "wrong";
    f = Get(HttpClient(o), server_->port(), "/ltdown/quillbarrow/data.bin");
    // tinyproxy answers a wrong password with 401, a missing one with 407.
    EXPECT_TRUE(f.response.status == 401 || f.response.status == 407) << f.response.status;
    // The proxy's own answer passes through the same status test as one from the server, so it is
    // refused here.
    EXPECT_EQ(f.response.result, HttpClient::kStatusRefused);
    // Still the one request from the first fetch: the proxy did not forward the one with the wrong
    // password.
    EXPECT_EQ(server_->Requests().size(), 1u);
}

// The user id must arrive in the SOCKS4 request together with the destination. The password is
// given only to show that it does no harm, since the client does not pass it on for this type.
TEST_F(HttpClientTest, Socks4ProxyCarriesTheUserId) {
    paltest::Socks4TestProxy proxy(qbtest::MakeTempSubdir(qbtest::PerTest("logs")) + "/socks.log");
    ASSERT_TRUE(proxy.Start());
    HttpClient::Options o = Options();
    o.proxy = {HttpClient::kSocks4Proxy, "127.0.0.1", proxy.port(), "suser", "unused"};
    const Fetch f = Get(HttpClient(o), server_->port(), "/ltdown/quillbarrow/data.bin");
    EXPECT_EQ(f.response.result, HttpClient::kOk);
    EXPECT_EQ(f.body, content_);
    const auto connects = proxy.Connects();
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0], "127.0.0.1:" + std::to_string(server_->port()) + "\tsuser");
}

}  // namespace
