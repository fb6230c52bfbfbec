// The client against the real server command window and real client queues in this process.

#include <gtest/gtest.h>
#include <zlib.h>

#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "log_capture.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/session.h"
#include "paltest/ftp_test_server.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "wexclient/ftp/ftp_dd.h"
#include "wexclient/izuzezedudaro.h"
#include "wexclient/mng_sb.h"
#include "wexclient/smart_client.h"
#include "wexclient_test/local_server.h"
#include "wexlink/records.h"
#include "wexserver/cmd_wnd.h"
#include "wexserver/wex_socket.h"
#include "wexshare/mng_recvq.h"
#include "wexshare/records.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"

QB_EXPORT_C pal::HRESULT DllGetClassObject(pal::REFCLSID clsid, pal::REFIID iid, void** object);

namespace {

using namespace std::chrono_literals;
using wexshare::MEM_PB_HEAD;
using wexshare::MEM_RP_SLOT;

using wexcli_test::kKey;
using wexcli_test::MakeReply;
using wexcli_test::MakeServer;
using wexcli_test::QueueLink;

class ClientTest : public testing::Test {
protected:
    ClientTest() {
        socket = wexcli_test::MakeLocalSocket([this] {
            auto l = std::make_unique<QueueLink>();
            link = l.get();
            return l;
        });
        EXPECT_EQ(socket->FinalConstruct(), pal::S_OK);
        wexcli_test::SetServerSocket(socket.get());
        client = std::make_unique<wexcli::CSmartClient>(
            wexcli::CSmartClient::Options{&MakeServer, "/nonexistent", false});
        EXPECT_EQ(client->Connect(kKey, "Trade", "127.0.0.1", 7000), pal::S_OK);
    }
    ~ClientTest() override {
        client.reset();
        socket->FinalRelease();
    }

    // Sends a request from the recorder window wanting a reply; the request id.
    std::int32_t Request(const std::string& subject = "jxots.acct.inq", std::int32_t rqFlag = 0) {
        std::int32_t id = 0;
        EXPECT_EQ(client->SendZovRQ(wnd.hwnd(), 0, subject, "abc", 3, 0, 5, -1, rqFlag, &id), pal::S_OK);
        return id;
    }
    // The server queues `n` publications of `subject` for the client, numbered on from `next`
    // ("r0000", "r0001", ...).
    void QueuePublications(const char* subject, int n, int& next) {
        for (int i = 0; i < n; ++i) {
            MEM_PB_HEAD pb{};
            std::strcpy(pb.szSubject, subject);
            pb.lDataLen = std::snprintf(pb.szData, sizeof pb.szData, "r%04d", next++);
            std::int32_t count = 0;
            ASSERT_EQ(link->recvq.AddPB(link->cookie, &pb, &count), 0);
        }
    }
    // The server hands a reply part for the last request to the client's queue.
    void Reply(std::int32_t part, const std::vector<std::uint8_t>& data, std::int32_t flags = 0) {
        auto slot = std::make_unique<MEM_RP_SLOT>();
        slot->lIndexID = static_cast<std::int32_t>(link->last.inx);
        slot->lRqID = link->nextId;
        slot->lPartCode = part;
        slot->lFlags = flags;
        slot->lDataLen = static_cast<std::int32_t>(data.size());
        std::strcpy(slot->szSubject, link->last.subject.c_str());
        if (!data.empty()) std::memcpy(slot->szData, data.data(), data.size());
        std::snprintf(slot->szMsg1, sizeof slot->szMsg1, "m1-%d", part);
        ASSERT_GE(link->recvq.AddRP(link->cookie, slot.get()), 0);
    }
    std::string Recv(std::int32_t mapId, std::int32_t* result = nullptr, std::string* msg = nullptr) {
        char subject[33] = {}, text[600] = {};
        std::uint32_t flags = 0;
        std::int32_t order = 0, msgSize = sizeof text;
        std::vector<char> data(100000);
        std::int32_t size = static_cast<std::int32_t>(data.size());
        const std::int32_t r =
            client->RQ().RecvRP(mapId, subject, &flags, &order, text, &msgSize, data.data(), &size);
        if (result) *result = r;
        if (msg) *msg = text;
        return r > 0 ? std::string(data.data(), static_cast<std::size_t>(r)) : std::string();
    }

    std::unique_ptr<CWexSocket> socket;
    QueueLink* link = nullptr;
    std::unique_ptr<wexcli::CSmartClient> client;
    paltest::RecorderTarget wnd{"Requester", "requester"};
};

TEST_F(ClientTest, RequestRecordAndSingleReplyReachTheWindow) {
    std::int32_t id = 0;
    const std::string longSubject = " jxots.acct.inq.with.a.very.long.name.here";
    ASSERT_EQ(client->SendZovRQ(wnd.hwnd(), 0, longSubject, "abc", 3, static_cast<std::int32_t>(0x80400000u),
                                5, -1, 0, &id),
              pal::S_OK);
    EXPECT_EQ(id, 101);
    // Cut, not trimmed; time-out raised; both flag forms; header in front of the body.
    EXPECT_EQ(link->last.subject, longSubject.substr(0, 32));
    EXPECT_EQ(link->last.timeout, 20);
    EXPECT_EQ(link->last.flag, 0x4080);
    ASSERT_EQ(link->last.body.size(), 223u);
    EXPECT_EQ(static_cast<std::uint8_t>(link->last.body[212]), 0x42);
    EXPECT_EQ(std::string(link->last.body.data() + 52, 2), "HT");
    EXPECT_EQ(std::string(link->last.body.data() + 220, 3), "abc");

    Reply(wexcli::NC_CF_SINGLE, MakeReply("BODY", "ok"));
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP));
    const auto m = wnd.MessagesOf(wexcli::WM_WEX_RP).front();
    EXPECT_EQ(m.wParam, 101u);
    std::string msg;
    EXPECT_EQ(Recv(static_cast<std::int32_t>(m.lParam), nullptr, &msg), "BODY");
    EXPECT_EQ(msg, "ok(" + longSubject.substr(0, 32) + ")");
    std::int32_t again = 0;
    Recv(static_cast<std::int32_t>(m.lParam), &again);
    EXPECT_EQ(again, -1);
}

TEST_F(ClientTest, ContinuedPartsJoinAndAFailureEndsTheRequest) {
    Request();
    const auto whole = MakeReply(std::string(300, 'x') + "END");
    Reply(wexcli::NC_CF_CONT, {whole.begin(), whole.begin() + 100});
    Reply(wexcli::NC_CF_LAST, {whole.begin() + 100, whole.end()});
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP));
    EXPECT_EQ(Recv(static_cast<std::int32_t>(wnd.MessagesOf(wexcli::WM_WEX_RP)[0].lParam)),
              std::string(300, 'x') + "END");

    // A reply whose header claims more bytes than arrived is refused with the failure notice,
    // and a late part of the same request is then dropped.
    Request();
    auto bad = MakeReply("short");
    std::int32_t total = 5000;
    nhioconv_i4(&total);
    std::memcpy(bad.data(), &total, 4);
    Reply(wexcli::NC_CF_SINGLE, bad);
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP, 2));
    EXPECT_EQ(wnd.MessagesOf(wexcli::WM_WEX_RP)[1].wParam, 0u);
    EXPECT_EQ(wnd.MessagesOf(wexcli::WM_WEX_RP)[1].lParam, 0);
    Reply(wexcli::NC_CF_SINGLE, MakeReply("late"));
    paltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(wnd.Count(wexcli::WM_WEX_RP), 2u);
    EXPECT_EQ(client->RQ().GetStoredCount(), 0u);
}

TEST_F(ClientTest, PartCodesMoreMoreLastJoinOneMessageWithOneHeader) {
    // The server hands over one reply message cut in parts: the first part starts with the
    // header, whose lengths count the whole message; later parts are bare bytes.
    const std::string body = "first piece|" + std::string(400, 'm') + "|last piece";
    const auto whole = MakeReply(body, "note");
    struct Cut {
        std::int32_t part;
        std::size_t from, to;
    };
    const std::size_t n = whole.size();
    for (const auto& cuts :
         {std::vector<Cut>{
              {wexcli::NC_CF_CONT, 0, 230}, {wexcli::NC_CF_CONT, 230, 500}, {wexcli::NC_CF_LAST, 500, n}},
          std::vector<Cut>{{wexcli::NC_CF_CONT, 0, 10},  // the header itself cut
                           {wexcli::NC_CF_LAST, 10, n}}}) {
        const std::int32_t id = Request();
        const std::size_t before = wnd.Count(wexcli::WM_WEX_RP);
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
            Reply(cuts[i].part, {whole.begin() + cuts[i].from, whole.begin() + cuts[i].to});
        paltest::PumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(wnd.Count(wexcli::WM_WEX_RP), before);  // nothing before the last part
        Reply(cuts.back().part, {whole.begin() + cuts.back().from, whole.end()});
        ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP, before + 1));
        const auto m = wnd.MessagesOf(wexcli::WM_WEX_RP).back();
        EXPECT_EQ(m.wParam, static_cast<pal::WPARAM>(id));
        std::string msg;
        EXPECT_EQ(Recv(static_cast<std::int32_t>(m.lParam), nullptr, &msg), body);
        EXPECT_EQ(msg, "note(jxots.acct.inq)");
    }

    // Part 0 is a whole reply of its own: it is delivered alone even while parts of the same
    // request wait.
    Request();
    const std::size_t before = wnd.Count(wexcli::WM_WEX_RP);
    Reply(wexcli::NC_CF_CONT, {whole.begin(), whole.begin() + 230});
    Reply(wexcli::NC_CF_SINGLE, MakeReply("alone"));
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP, before + 1));
    EXPECT_EQ(Recv(static_cast<std::int32_t>(wnd.MessagesOf(wexcli::WM_WEX_RP).back().lParam)), "alone");
    EXPECT_EQ(client->RQ().GetStoredCount(), 0u);
}

TEST_F(ClientTest, RestartCallsGoToTheServerObjectAndFailWithoutOne) {
    EXPECT_EQ(client->RestartVadro(), pal::S_OK);
    socket->AddRefClient();
    EXPECT_EQ(client->RestartVadro(), pal::S_FALSE);
    EXPECT_EQ(client->RestartVadroConfirm(), pal::S_FALSE);
    EXPECT_EQ(socket->GetRestartCookie(), 0u);
    socket->ReleaseRefClient();

    client->Close();
    EXPECT_EQ(client->RestartVadro(), pal::E_FAIL);
    EXPECT_EQ(client->RestartVadroConfirm(), pal::E_FAIL);
}

// Close names the link's address and port, which it asks of the server, in its log lines.
TEST_F(ClientTest, CloseLogsTheLinksAddressAndPort) {
    wexshare_test::LogCapture log;
    EXPECT_EQ(client->Close(), pal::S_OK);
    EXPECT_TRUE(log.Contains("WexSocker Close Succeeded! - Add(127.0.0.1) , port(7000)")) << log.All();
}

// A connect whose server object cannot be made after the server died leaves the manager closed:
// no cookie, no server window, no notify window.
TEST_F(ClientTest, AConnectThatCannotMakeTheServerObjectLeavesTheManagerClosed) {
    ASSERT_NE(client->QClient().GetNotifyWnd(), 0u);
    client->OnServerDead(1);
    wexcli_test::SetServerSocket(nullptr);
    EXPECT_EQ(client->Connect(kKey, "Trade", "127.0.0.1", 7000), pal::REGDB_E_CLASSNOTREG);
    EXPECT_EQ(client->GetCookie(), 0u);
    EXPECT_EQ(client->GetServerWnd(), 0u);
    EXPECT_EQ(client->QClient().GetNotifyWnd(), 0u);
    EXPECT_TRUE(client->IsLinkClosed());
}

// The manager's settings: the compression threshold from the registry, else from the
// installation's wexinfo.ini, else 8000; the option flags go to the server at connect; the
// project's protocol and user type are asked for at connect.
TEST_F(ClientTest, SettingsOfTheRegistryAndTheInstallationAreRead) {
    struct ResetAfter {
        ~ResetAfter() { qbtest::ResetRegistry(); }
    } resetAfter;  // the later tests of this process connect with the defaults
    const std::string root1 = zelGetRegistryRoot(1), options = root1 + "\\OPTIONS";
    const auto threshold = [] {
        return wexcli::CSmartClient(wexcli::CSmartClient::Options{&MakeServer, "/nonexistent", true})
            .GetCompressionThreshold();
    };
    EXPECT_EQ(threshold(), 8000);
    const std::string install = qbtest::MakeTempSubdir(qbtest::PerTest("install"));
    qbtest::WriteFile(install + "/data/wexinfo.ini", "[COMPRESSION]\nMAX_SIZE=300\n");
    ASSERT_TRUE(WriteRegString(pal::HKEY_CURRENT_USER, root1.c_str(), "Path", install.c_str()));
    EXPECT_EQ(threshold(), 300);
    ASSERT_TRUE(WriteRegLong(pal::HKEY_CURRENT_USER, options.c_str(), "COMPRESSION", 100));
    EXPECT_EQ(threshold(), 100);

    ASSERT_TRUE(WriteRegLong(pal::HKEY_CURRENT_USER, options.c_str(), "AUTO_PKI_PASSWORD", 1));
    ASSERT_TRUE(WriteRegLong(pal::HKEY_CURRENT_USER, options.c_str(), "SISE_ONLY", 1));
    const std::string svrinfo = std::string(zelGetRegistryRoot(0)) + "trade\\SVRINFO";
    ASSERT_TRUE(
        WriteRegString(pal::HKEY_CURRENT_USER, (svrinfo + "\\CONNECTION").c_str(), "PROTOCOL", "LEASED"));
    ASSERT_TRUE(WriteRegString(pal::HKEY_CURRENT_USER, (svrinfo + "\\TCP").c_str(), "USERTYPE", "Employee"));
    client->Close();
    ASSERT_EQ(client->Connect(kKey, "Trade", "127.0.0.1", 7000), pal::S_OK);
    EXPECT_EQ(link->data[50].text, "1");
    EXPECT_EQ(link->data[47].text, "0");
    EXPECT_EQ(link->data[49].text, "1");
    EXPECT_EQ(link->protocol, 0);
    EXPECT_EQ(link->userType, 3);
}

// A connect after the host link was lost gives the earlier attachment back first: the server
// counts the process once, and after Close not at all.
TEST_F(ClientTest, AConnectAfterALostLinkLeavesNoCountOfTheEarlierOne) {
    ASSERT_EQ(socket->GetClientRefCount(), 1);
    client->QClient().SetHeadValue(0);  // the server tells the host link down
    client->DisconnectProcess();
    ASSERT_EQ(client->Connect(kKey, "Trade", "127.0.0.1", 7000), pal::S_OK);
    EXPECT_EQ(socket->GetClientRefCount(), 1);
    EXPECT_EQ(client->Close(), pal::S_OK);
    EXPECT_EQ(socket->GetClientRefCount(), 0);
}

// A connect that fails before the server took the process in (no project) gives back no count
// it never took: the server's count of the connected client stays.
TEST_F(ClientTest, AFailedConnectLeavesTheServersCountOfOthersAlone) {
    ASSERT_EQ(socket->GetClientRefCount(), 1);
    wexcli::CSmartClient other(wexcli::CSmartClient::Options{&MakeServer, "/nonexistent", false});
    EXPECT_EQ(other.Connect(kKey, "", "127.0.0.1", 7000), pal::E_FAIL);
    EXPECT_EQ(other.Close(), pal::S_OK);
    EXPECT_EQ(socket->GetClientRefCount(), 1);
    EXPECT_EQ(client->Close(), pal::S_OK);
    EXPECT_EQ(socket->GetClientRefCount(), 0);
}

TEST_F(ClientTest, CompressedBodyIsUncompressedAndALyingSizeIsRefused) {
    const std::string plain(5000, 'q');
    std::vector<std::uint8_t> z(compressBound(plain.size()) + 4);
    uLongf zl = z.size() - 4;
    ASSERT_EQ(compress(z.data() + 4, &zl, reinterpret_cast<const Bytef*>(plain.data()), plain.size()), Z_OK);
    for (const std::int32_t declared : {5000, 100000000, 4000}) {
        std::int32_t be = declared;
        nhioconv_i4(&be);
        std::memcpy(z.data(), &be, 4);
        Request();
        const std::size_t before = wnd.Count(wexcli::WM_WEX_RP);
        Reply(wexcli::NC_CF_SINGLE,
              MakeReply(std::string(reinterpret_cast<char*>(z.data()), zl + 4), {}, wexcli::HF_COMP));
        ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP, before + 1));
        const auto m = wnd.MessagesOf(wexcli::WM_WEX_RP).back();
        if (declared == 5000) {
            EXPECT_EQ(Recv(static_cast<std::int32_t>(m.lParam)), plain);
        } else {
            EXPECT_EQ(+m.lParam, 0) << declared;  // failure notice
        }
    }
}

TEST_F(ClientTest, FileModeReplyFromTheQueueRunsTheTransferAndThenReachesTheWindow) {
    const std::string root = qbtest::MakeTempSubdir("ftproot");
    qbtest::WriteFile(root + "/remote.dat", "from host");
    paltest::FtpTestServer::Config config;
    config.root = root;
    paltest::FtpTestServer server(config);
    ASSERT_TRUE(server.Start());
    const std::string address = "127.0.0.1:" + std::to_string(server.port());

    // An employee on TCPIP whose project names the server; the client reads this when it
    // connects.
    const std::string svrinfo = std::string(zelGetRegistryRoot(0)) + "Trade\\SVRINFO";
    struct Setting {
        std::string key, name, value;
    };
    const Setting project[] = {{svrinfo + "\\CONNECTION", "PROTOCOL", "TCPIP"},
                               {svrinfo + "\\TCP", "USERTYPE", "Employee"},
                               {svrinfo + "\\TCP", "FTPSERVERS", address}};
    for (const auto& v : project)
        ASSERT_TRUE(pal::Registry::SetString(pal::HKEY_CURRENT_USER, v.key, v.name, v.value));
    struct Cleanup {
        const Setting* begin;
        const Setting* end;
        ~Cleanup() {
            for (const Setting* v = begin; v != end; ++v)
                pal::Registry::DeleteValue(pal::HKEY_CURRENT_USER, v->key, v->name);
        }
    } cleanup{std::begin(project), std::end(project)};
    ASSERT_EQ(client->Close(), pal::S_OK);
    ASSERT_EQ(client->Connect(kKey, "Trade", "127.0.0.1", 7000), pal::S_OK);
    wexcli::ftp::FtpSettings settings = client->RQ().Ftp().GetSettings();
    EXPECT_EQ(settings.servers, std::vector<std::string>{address});
    settings.strTransferDir = qbtest::MakeTempSubdir("transfer");
    settings.strLogDir = qbtest::MakeTempSubdir("ftplog");
    client->RQ().Ftp().SetSettings(settings);

    // A file-mode reply: message text 2 holds the command, the data starts with the rest of the
    // instruction, then the reply message itself.
    const std::int32_t id = Request();
    const std::string rest = address + ",tester,s3cret,remote.dat,@WINDOWS@/temp/got.dat";
    const auto message = MakeReply("BODY", "ok");
    auto slot = std::make_unique<MEM_RP_SLOT>();
    slot->lIndexID = static_cast<std::int32_t>(link->last.inx);
    slot->lRqID = link->nextId;
    slot->lPartCode = wexcli::NC_CF_SINGLE;
    slot->lFlags = wexcli::ftp::kSlotFileMode;
    std::strcpy(slot->szSubject, link->last.subject.c_str());
    std::strcpy(slot->szMsg2, "G");
    std::memcpy(slot->szData, rest.data(), rest.size());
    std::memcpy(slot->szData + wexcli::ftp::kInstructionBytes, message.data(), message.size());
    slot->lDataLen = static_cast<std::int32_t>(wexcli::ftp::kInstructionBytes + message.size());
    ASSERT_GE(link->recvq.AddRP(link->cookie, slot.get()), 0);

    // The transfer runs first; the reply reaches the window once it is done.
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP, 1, std::chrono::seconds(30)))
        << qbtest::ReadFile(wexcli::ftp::CFtpTransferLog(settings.strLogDir).Path());
    EXPECT_EQ(qbtest::ReadFile(settings.strTransferDir + "/Windows/temp/got.dat"), "from host");
    EXPECT_FALSE(client->RQ().Ftp().IsInFlight());
    const auto m = wnd.MessagesOf(wexcli::WM_WEX_RP).front();
    EXPECT_EQ(m.wParam, static_cast<pal::WPARAM>(id));
    EXPECT_EQ(Recv(static_cast<std::int32_t>(m.lParam)), "BODY");
}

// The trace of a received reply names the bits of its flag word.
TEST_F(ClientTest, TheReplyTraceNamesTheFlagBits) {
    wexshare_test::LogCapture log;
    Request();
    Reply(wexcli::NC_CF_SINGLE, MakeReply("B", "x", wexcli::HF_MSGFLAG | wexcli::HF_HOTTR | 0x8000));
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP));
    EXPECT_TRUE(
        log.Contains("Total(222) Header(220) Message(1) UserBody(1) Flags(MsgFlag HotTR SenderEndian)"))
        << log.All();
}

TEST_F(ClientTest, TimeoutGivesTheTimeoutText) {
    Request("jxots.slow");
    Reply(-1, {}, -1);
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP));
    std::int32_t r = 0;
    std::string msg;
    Recv(static_cast<std::int32_t>(wnd.MessagesOf(wexcli::WM_WEX_RP)[0].lParam), &r, &msg);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(msg, "Service is Timeout - Please try again later. (jxots.slow) QBWex(jxots.slow)");
}

// The server object of a test with some of its connect answers replaced: the server's process
// when g_serverPid is set, the name of the client's queue when g_queueName is.
CWexSocket* g_alteredSocket = nullptr;
pal::DWORD g_serverPid = 0;
std::string g_queueName;
std::unique_ptr<wexcli::IServerObject> MakeAlteredServer(pal::HRESULT* hr) {
    struct Server : wexcli_test::LocalServer {
        using LocalServer::LocalServer;
        pal::HRESULT Connect(const std::string& key, const std::string& prj, const std::string& addr,
                             std::int32_t port, std::uint16_t protocol, std::uint16_t userType,
                             std::int32_t pid, pal::HWND wnd, std::int32_t* spid, std::uint32_t* cookie,
                             std::string* map, std::string* mutex, std::string* err) override {
            const pal::HRESULT result = LocalServer::Connect(key, prj, addr, port, protocol, userType, pid,
                                                             wnd, spid, cookie, map, mutex, err);
            if (g_serverPid != 0) *spid = static_cast<std::int32_t>(g_serverPid);
            if (!g_queueName.empty()) *map = g_queueName;
            return result;
        }
    };
    *hr = pal::S_OK;
    return std::make_unique<Server>(*g_alteredSocket);
}

TEST_F(ClientTest, AServerEndAfterTheLinkWasClosedIsToldToNobody) {
    g_alteredSocket = socket.get();
    // The stand-in server is the sleeper itself: a shell's child would outlive the kill and keep
    // the test's output open for its whole minute.
    g_serverPid = pal::Process::Spawn("/bin/sh", {"-c", "exec sleep 60"}, {});
    ASSERT_NE(g_serverPid, 0u);
    client = std::make_unique<wexcli::CSmartClient>(
        wexcli::CSmartClient::Options{&MakeAlteredServer, "/nonexistent", false});
    paltest::RecorderTarget app("App", "app");
    client->SetParentHandle(app.hwnd());
    ASSERT_EQ(client->Connect(kKey, "Trade", "127.0.0.1", 7000), pal::S_OK);
    ASSERT_EQ(client->Close(), pal::S_OK);
    ASSERT_TRUE(pal::Process::Kill(g_serverPid));
    ASSERT_EQ(pal::Process::Wait(g_serverPid, 10000), pal::WAIT_OBJECT_0);
    // What the queue's alive timer does every 2 seconds.
    EXPECT_EQ(client->QClient().CheckServerAlive(), 0);
    paltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(app.Count(wexcli::WexServerKillMessage()), 0u);
    g_serverPid = 0;
}

// A queue that cannot be opened under the name the server gave fails the connection: the client
// would otherwise report success and then refuse every request as not connected.
TEST_F(ClientTest, AQueueThatCannotBeOpenedFailsTheConnection) {
    g_alteredSocket = socket.get();
    g_queueName = "VIZOZIQ/SHAREMAP//blocked";
    // A folder where the mapping's lock file would go keeps the mapping from opening.
    const std::string blocker = pal::RuntimeDir() + "/" + pal::ScopedName("shm", g_queueName) + ".lock";
    ASSERT_TRUE(std::filesystem::create_directories(blocker));
    struct Unblock {
        std::string path;
        ~Unblock() {
            std::filesystem::remove(path);
            g_queueName.clear();
        }
    } unblock{blocker};
    client = std::make_unique<wexcli::CSmartClient>(
        wexcli::CSmartClient::Options{&MakeAlteredServer, "/nonexistent", false});
    const std::int32_t refs = socket->GetClientRefCount();
    const int attached = link->recvq.GetCount();
    EXPECT_EQ(client->Connect(kKey, "Trade", "127.0.0.1", 7000), pal::E_FAIL);
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(client->GetCookie(), 0u);
    EXPECT_EQ(client->GetServerWnd(), 0u);
    // The server let the client go again.
    EXPECT_EQ(socket->GetClientRefCount(), refs);
    EXPECT_EQ(link->recvq.GetCount(), attached);
}

TEST_F(ClientTest, SequencesStayUniqueAmongWaitingRequests) {
    wexcli::CMngRQ rq(nullptr, nullptr);
    const std::uint32_t first = rq.NextRequestSequence(7);
    ASSERT_EQ(rq.AddClientRQ("a", 7, 0, first, 10, 0, 0), 1);
    for (int i = 0; i < 65535; ++i)
        rq.NextRequestSequence(7);
    EXPECT_NE(rq.NextRequestSequence(7), first);

    wexcli::CMngContMem cont;
    const int a = cont.Add(1, "x", 1, 0, "s", "", "");
    for (std::uint32_t s = 2; s <= 255; ++s)
        cont.Add(s, "x", 1, 0, "s", "", "");
    EXPECT_EQ(cont.Add(999, "x", 1, 0, "s", "", ""), -1);  // all 255 in use
    cont.RemoveByKey(1);
    EXPECT_EQ(cont.Add(999, "x", 1, 0, "s", "", ""), a);  // the freed index, never a live one
}

// The priority service ids are read as the PC server reads the same file: trimmed lines of at
// most 63 characters, a longer line giving one id per piece. The list is read once per process.
TEST(PriorityList, LinesAreReadInPiecesOf63AsTheServerReadsThem) {
    qbtest::InFreshProcess([] {
        const std::string file = qbtest::MakeTempSubdir(qbtest::PerTest("data")) + "/JxPbSvcId.dat";
        qbtest::WriteFile(file, " jxpb. \r\n\t\n" + std::string(63, 'x') + "tail\n");
        wexcli::CMngSB sb(nullptr, nullptr, file.c_str());
        const struct {
            const char* subject;
            bool priority;
        } cases[] = {{"jxpb.fill", true}, {"jxpb", false}, {"tail.1", true}, {"xxxx", false}};
        for (const auto& c : cases)
            EXPECT_EQ(sb.IsPriority(c.subject), c.priority) << c.subject;
    });
}

// A publication reaches a pattern's subscriber as a publication of the pattern: the bare value in
// lParam belongs to the subscribers of the local notices themselves.
TEST(PatternDelivery, APatternOverALocalSubjectGetsADeliveryRecord) {
    qbtest::InFreshProcess([] {
        const std::string file = qbtest::MakeTempSubdir(qbtest::PerTest("data")) + "/JxPbSvcId.dat";
        qbtest::WriteFile(file, "");
        wexcli::CMngSB sb(nullptr, nullptr, file.c_str());
        paltest::RecorderTarget exact{"Exact", "exact"};
        paltest::RecorderTarget pattern{"Pattern", "pattern"};
        pal::LPARAM exact_param = 0, pattern_param = 0;
        std::int32_t pattern_count = -1;
        exact.Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
            exact_param = m.lParam;
            return 0;
        });
        pattern.Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
            pattern_param = m.lParam;
            if (m.lParam > 0xFFFF)
                pattern_count = reinterpret_cast<const wexcli::PB_DELIVERY*>(m.lParam)->lCount;
            return 0;
        });
        ASSERT_GE(sb.AllocSbSeq("pclocal.system", exact.hwnd(), wexcli::RECV_WINDOW, wexcli::SB_IMMEDIATE),
                  10);
        ASSERT_GE(sb.AllocSbSeq("pclocal.*", pattern.hwnd(), wexcli::RECV_WINDOW, wexcli::SB_IMMEDIATE), 10);
        wexshare::MEM_PB_HEAD pb{};
        pb.bIsUsed = 1;
        std::strcpy(pb.szSubject, "pclocal.system");
        pb.lDataLen = 4;
        const std::int32_t one = 1;
        std::memcpy(pb.szData, &one, 4);
        sb.OnPublication(pb);
        EXPECT_EQ(exact_param, 1);
        EXPECT_NE(pattern_param, 1) << "the pattern's subscriber got the local notice's bare value";
        EXPECT_EQ(pattern_count, 1);
    });
}

TEST_F(ClientTest, SubscriptionsAreTrimmedSentOnceEachAndMatchPatterns) {
    std::vector<std::int32_t> ids;
    for (const char* s : {" a.b.c\t", "a.b.*", "a.*.c", "a.*.*", "*.b.c", "a.b.*"}) {
        std::int32_t id = 0;
        ASSERT_EQ(client->SendZovSB(wnd.hwnd(), 0, s, wexcli::SB_IMMEDIATE, &id), pal::S_OK);
        ids.push_back(id);
    }
    EXPECT_EQ(link->sbSubjects.size(), 6u);
    EXPECT_EQ(link->sbSubjects[0], "a.b.c");
    MEM_PB_HEAD pb{};
    pb.bIsUsed = 1;
    std::strcpy(pb.szSubject, "a.b.c");
    pb.lDataLen = 2;
    std::int32_t count = 0;
    ASSERT_EQ(link->recvq.AddPB(link->cookie, &pb, &count), 0);
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_PB, 5));
    std::vector<pal::WPARAM> got;
    for (const auto& m : wnd.MessagesOf(wexcli::WM_WEX_PB))
        got.push_back(m.wParam);
    EXPECT_EQ(got,
              (std::vector<pal::WPARAM>{static_cast<pal::WPARAM>(ids[0]), static_cast<pal::WPARAM>(ids[1]),
                                        static_cast<pal::WPARAM>(ids[5]), static_cast<pal::WPARAM>(ids[2]),
                                        static_cast<pal::WPARAM>(ids[3])}));
    EXPECT_EQ(client->SendZovSBClr(wnd.hwnd(), ids[0]), pal::S_OK);
    EXPECT_EQ(client->SendZovSBClr(wnd.hwnd(), ids[1]), pal::S_OK);
    EXPECT_EQ(link->sbcSubjects, (std::vector<std::string>{"a.b.c", "a.b.*"}));

    // A publication whose subject holds "*" segments itself reaches each matching
    // subscription once (then "a.b.c" marks the end of its deliveries).
    wnd.Clear();
    for (const char* subject : {"a.*.*", "a.b.c"}) {
        std::strcpy(pb.szSubject, subject);
        ASSERT_EQ(link->recvq.AddPB(link->cookie, &pb, &count), 0);
    }
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_PB, 4));
    got.clear();
    for (const auto& m : wnd.MessagesOf(wexcli::WM_WEX_PB))
        got.push_back(m.wParam);
    EXPECT_EQ(got,
              (std::vector<pal::WPARAM>{static_cast<pal::WPARAM>(ids[3]), static_cast<pal::WPARAM>(ids[5]),
                                        static_cast<pal::WPARAM>(ids[2]), static_cast<pal::WPARAM>(ids[3])}));
}

// A cancel of a subscription that another requester holds is refused and told to the host (no
// reply wanted): a requester that is a window is named by its title, any other by its number.
TEST_F(ClientTest, ACancelByAnotherRequesterIsRefusedAndReportedToTheHost) {
    std::int32_t id = 0;
    ASSERT_EQ(client->SendZovSB(wnd.hwnd(), 0, "a.b.c", wexcli::SB_PLAIN, &id), pal::S_OK);
    EXPECT_EQ(client->SendZovSBClr(wnd.hwnd(), 9), pal::E_FAIL);
    const std::int32_t before = link->nextId;
    paltest::RecorderTarget other{"Other", "Other window"};
    const std::string head = "WEXSVR|0.0.0|" + std::string(45, 'u') + "|NULL|";
    const std::string src = " for SBID(" + std::to_string(id) + ") SRC(" + std::to_string(wnd.hwnd()) + ")";
    const std::pair<std::intptr_t, std::string> cases[] = {
        {other.hwnd(),
         "There is no Window(Other window)(" + std::to_string(other.hwnd()) + ")" + src + "a.b.c"},
        {5, "There is no Handle(5)" + src + " a.b.c"},
    };
    for (const auto& [requester, text] : cases) {
        EXPECT_EQ(client->SendZovSBClr(requester, id), pal::E_FAIL);
        EXPECT_EQ(link->last.subject, "vamon.pcerror.save");
        EXPECT_EQ(link->last.handle, 12345678u);
        EXPECT_EQ(link->last.flag, 0x01000000);
        EXPECT_EQ(link->last.timeout, 20);
        EXPECT_EQ(link->last.reply, 0);
        ASSERT_EQ(link->last.body.size(), 220 + 5 + head.size() + text.size());
        EXPECT_EQ(std::string(link->last.body.data() + 220, 4), std::string(4, '\0'));
        EXPECT_EQ(std::string(link->last.body.data() + 224), head + text);
    }
    EXPECT_EQ(link->nextId, before + 2);
    EXPECT_TRUE(link->sbcSubjects.empty());  // the subscription stands
}

// The server tells of publications only when the client had taken all of them: the client
// takes both mappings to empty, over several turns when there are many, in order.
TEST_F(ClientTest, PublicationsAreTakenInOrderFromBothMappingsOverSeveralTurns) {
    std::int32_t id = 0;
    ASSERT_EQ(client->SendZovSB(wnd.hwnd(), 0, "q.order", wexcli::SB_IMMEDIATE, &id), pal::S_OK);
    int next = 0;
    const auto add = [&](int n) { QueuePublications("q.order", n, next); };
    std::vector<std::string> got;
    wnd.Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        const auto* d = reinterpret_cast<const wexcli::PB_DELIVERY*>(m.lParam);
        got.emplace_back(static_cast<const char*>(d->pData), static_cast<std::size_t>(d->lSize));
        // Records that come while the first mapping drains go to the other one.
        if (got.size() == 1) add(400);
        return 0;
    });
    add(300);
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_PB, 700)) << got.size();
    ASSERT_EQ(got.size(), 700u);
    for (int i = 0; i < 700; ++i) {
        char want[8];
        std::snprintf(want, sizeof want, "r%04d", i);
        ASSERT_EQ(got[static_cast<std::size_t>(i)], want);
    }
    // Taken to empty: the next record brings a notice of its own.
    add(1);
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_PB, 701));
    EXPECT_EQ(got.back(), "r0700");
}

// A notice that never reaches the client leaves its records in the queue, and the server sends
// no other while they are there. The pump timer takes them at its second tick (at a single tick
// their notice may be on its way), all of them and in order, beyond one turn too, and counts them;
// records whose notice comes between two ticks are not the timer's.
TEST_F(ClientTest, ThePumpTimerTakesWhatANoticeLeftBehindAndCountsIt) {
    std::int32_t id = 0;
    ASSERT_EQ(client->SendZovSB(wnd.hwnd(), 0, "q.left", wexcli::SB_IMMEDIATE, &id), pal::S_OK);
    wexcli::CMngQClient& queue = client->QClient();
    // The ticks come from the test alone.
    ASSERT_TRUE(pal::KillTimer(queue.GetNotifyWnd(), wexcli::CMngQClient::kPumpTimerId));
    const auto tick = [&] { queue.NotifyWndProc(pal::WM_TIMER, wexcli::CMngQClient::kPumpTimerId, 0); };
    int next = 0;
    const auto add = [&](int n) { QueuePublications("q.left", n, next); };
    std::vector<std::string> got;
    wnd.Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        const auto* d = reinterpret_cast<const wexcli::PB_DELIVERY*>(m.lParam);
        got.emplace_back(static_cast<const char*>(d->pData), static_cast<std::size_t>(d->lSize));
        return 0;
    });
    // The notice of 600 records is lost: the notify window has no handler when it comes. Messages
    // posted to this thread arrive in order, so it has come once a later one has.
    constexpr int kLeft = 600;
    static_assert(kLeft > 2 * wexcli::CMngSB::kPbTurnRecords);
    queue.SetHandler(nullptr);
    add(kLeft);
    constexpr pal::UINT kAfter = pal::WM_APP + 0x77;
    ASSERT_TRUE(pal::PostMessage(wnd.hwnd(), kAfter, 0, 0));
    ASSERT_TRUE(wnd.WaitFor(kAfter, 1, 30s));
    queue.SetHandler(client.get());
    ASSERT_TRUE(got.empty());

    tick();
    EXPECT_TRUE(got.empty());
    tick();
    // The rest of what the timer found goes on in later turns, as a notice's does.
    EXPECT_TRUE(paltest::PumpUntil([&] { return got.size() >= kLeft; }, 30s)) << got.size();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kLeft));
    for (int i = 0; i < kLeft; ++i) {
        char want[8];
        std::snprintf(want, sizeof want, "r%04d", i);
        ASSERT_EQ(got[static_cast<std::size_t>(i)], want);
    }
    EXPECT_EQ(client->SB().GetTimerTakenCount(), static_cast<std::uint64_t>(kLeft));

    // A tick between the records' arrival and their notice leaves them to the notice.
    add(10);
    tick();
    ASSERT_TRUE(paltest::PumpUntil([&] { return got.size() >= kLeft + 10; }, 30s)) << got.size();
    tick();
    tick();
    EXPECT_EQ(got.size(), static_cast<std::size_t>(kLeft + 10));
    EXPECT_EQ(got.back(), "r0609");
    EXPECT_EQ(client->SB().GetTimerTakenCount(), static_cast<std::uint64_t>(kLeft));
}

// A posted record carries its data and zero behind it up to its end, also when its storage is
// that of a longer record fetched before (fetched records are kept for the next ones).
TEST_F(ClientTest, APostedRecordIsZeroBehindItsDataInTheStorageOfALongerOne) {
    std::int32_t id = 0;
    ASSERT_EQ(client->SendZovSB(wnd.hwnd(), 0, "q.posted", wexcli::SB_POSTED, &id), pal::S_OK);
    std::vector<pal::LPARAM> keys;
    for (const std::string& data : {std::string(1000, 'L'), std::string("short"), std::string()}) {
        MEM_PB_HEAD pb{};
        std::strcpy(pb.szSubject, "q.posted");
        pb.lDataLen = static_cast<std::int32_t>(data.size());
        std::memcpy(pb.szData, data.data(), data.size());
        std::int32_t count = 0;
        ASSERT_EQ(link->recvq.AddPB(link->cookie, &pb, &count), 0);
        ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_PB, keys.size() + 1));
        keys.push_back(wnd.MessagesOf(wexcli::WM_WEX_PB).back().lParam);
        auto got = std::make_unique<wexcli::PB_POSTED>();
        std::memset(got.get(), 0x5A, sizeof *got);
        std::int32_t order = 0;
        ASSERT_EQ(client->SB().TakeStoredPB(reinterpret_cast<const void*>(keys.back()), got.get(), &order),
                  1);
        EXPECT_EQ(order, 1);
        EXPECT_EQ(got->lKind, 4);
        ASSERT_EQ(got->lDataLen, static_cast<std::int32_t>(data.size()));
        EXPECT_EQ(std::string(got->szData, data.size()), data);
        EXPECT_EQ(std::string(got->szData + data.size(), sizeof got->szData - data.size()),
                  std::string(sizeof got->szData - data.size(), '\0'));
    }
    // The later records took the storage of the first, so the zero behind them is the reuse's.
    EXPECT_EQ(keys[1], keys[0]);
    EXPECT_EQ(keys[2], keys[0]);
}

// A notice names the mapping the server wrote into when it sent it. By the time it is read,
// the client may have drained that mapping, gone on to the other one (which makes the server
// write into the first again) and ended its turn there: the notice's mapping then holds the
// newer records, and the records left in the other one still come first.
TEST_F(ClientTest, ANoticeReadLateStillTakesTheOlderRecordsFirst) {
    wexcli::CMngSB& sb = client->SB();
    ASSERT_GE(sb.AllocSbSeq("q.late", wnd.hwnd(), 0, wexcli::SB_IMMEDIATE), 10);
    int next = 0;
    const auto add = [&](int n) {
        for (int i = 0; i < n; ++i) {
            MEM_PB_HEAD pb{};
            std::strcpy(pb.szSubject, "q.late");
            pb.lDataLen = std::snprintf(pb.szData, sizeof pb.szData, "r%04d", next++);
            std::int32_t count = 0;
            ASSERT_EQ(link->recvq.AddPB(link->cookie, &pb, &count), 0);
        }
    };
    // Records the server writes while the client delivers: after this many deliveries, so many.
    constexpr std::size_t kTurn = wexcli::CMngSB::kPbTurnRecords;
    static_assert(kTurn > 160);
    const std::pair<std::size_t, int> arrivals[] = {
        {1, 100},          // into mapping 1 while mapping 0 drains: the server's notice names 1
        {11, 300},         // into mapping 0 once the client took from mapping 1
        {kTurn - 40, 50},  // into mapping 1 again once the client went back to mapping 0
    };
    std::vector<std::string> got;
    wnd.Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        const auto* d = reinterpret_cast<const wexcli::PB_DELIVERY*>(m.lParam);
        got.emplace_back(static_cast<const char*>(d->pData), static_cast<std::size_t>(d->lSize));
        for (const auto& [after, count] : arrivals)
            if (got.size() == after) add(count);
        return 0;
    });
    add(10);
    // The first notice's turn ends in mapping 0 with records left there; the notice the server
    // sent for mapping 1 is read next, then the client's own notice for the rest.
    ASSERT_GE(sb.TakeQueuedPB(0), 0);
    ASSERT_EQ(got.size(), kTurn);
    int map = sb.TakeQueuedPB(1);
    for (int turn = 0; map >= 0 && turn < 10; ++turn)
        map = sb.TakeQueuedPB(map);
    EXPECT_EQ(map, -1);
    ASSERT_EQ(got.size(), 460u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        char want[24];
        std::snprintf(want, sizeof want, "r%04zu", i);
        ASSERT_EQ(got[i], want) << i;
    }
}

TEST_F(ClientTest, LatestCollapsesAndArrayGathersWithinOnePump) {
    wexcli::CMngSB& sb = client->SB();
    int latest = 0, arrays = 0, arrayCount = 0, arraySize = 0;
    wnd.Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        const auto* d = reinterpret_cast<const wexcli::PB_DELIVERY*>(m.lParam);
        if (d->lKind == wexcli::SB_LATEST) {
            ++latest;
            EXPECT_EQ(std::string(static_cast<const char*>(d->pData), 2), "p2");
        } else if (d->lKind == wexcli::SB_ARRAY) {
            ++arrays;
            arrayCount = d->lCount;
            arraySize = d->lSize;
        }
        return 0;
    });
    sb.AllocSbSeq("q.latest", wnd.hwnd(), 0, wexcli::SB_LATEST);
    sb.AllocSbSeq("q.array", wnd.hwnd(), 0, wexcli::SB_ARRAY);
    for (const char* subject : {"q.latest", "q.array"}) {
        for (int i = 1; i <= 3; ++i) {
            MEM_PB_HEAD pb{};
            std::strcpy(pb.szSubject, subject);
            pb.lDataLen = i == 3 ? 40 : 2;  // a longer record never writes past its place
            std::snprintf(pb.szData, sizeof pb.szData, "p%d",
                          i == 3 && std::strcmp(subject, "q.latest") == 0 ? 2 : i);
            if (i == 3 && std::strcmp(subject, "q.latest") == 0) break;
            sb.OnPublication(pb);
        }
    }
    sb.PumpQueues();
    EXPECT_EQ(latest, 1);
    EXPECT_EQ(arrays, 1);
    EXPECT_EQ(arrayCount, 3);
    EXPECT_EQ(arraySize, 6);
}

// Each publication subject is matched once against the registered subjects; the order of
// delivery is the exact subject, then the patterns with fewer stars in the later segments.
TEST_F(ClientTest, PublicationSubjectsMatchTheRegisteredPatternsInOrder) {
    wexcli::CMngSB& sb = client->SB();
    for (const char* s : {"a.b.c", "a.b.*", "a.*.c", "a.*.*", "*.b.c", "a.*", "a.b.c.*", "x.*.*.*.*.*.*.*"})
        ASSERT_GE(sb.AllocSbSeq(s, wnd.hwnd(), 0, wexcli::SB_IMMEDIATE), 10) << s;
    struct Case {
        const char* subject;
        std::vector<std::string> reached;
    };
    const Case cases[] = {
        {"a.b.c", {"a.b.c", "a.b.*", "a.*.c", "a.*.*"}},
        {"a.b.d", {"a.b.*", "a.*.*"}},
        {"a.x.c", {"a.*.c", "a.*.*"}},
        {"a.*.c", {"a.*.c", "a.*.*"}},  // a "*" of the publication matches only a "*"
        {"a.*.*", {"a.*.*"}},
        {"a.b", {"a.*"}},
        {"a.b.c.d", {"a.b.c.*"}},
        {"b.b.c", {}},  // the first segment is never a pattern
        {"a", {}},
        {"x.1.2.3.4.5.6.7", {"x.*.*.*.*.*.*.*"}},  // many segments match their patterns too
    };
    for (const Case& c : cases)
        EXPECT_EQ(sb.MatchingSubjects(c.subject), c.reached) << c.subject;
}

std::vector<std::int32_t> g_called;
wexcli::CMngSB* g_callbackSb = nullptr;
std::vector<std::int32_t> g_cancelOnCall;

// A callback subscriber that records its id and may cancel other subscriptions meanwhile.
void RecordingCallback(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM) {
    if (msg != wexcli::WM_WEX_PB) return;
    g_called.push_back(static_cast<std::int32_t>(wParam));
    for (std::int32_t id : std::exchange(g_cancelOnCall, {}))
        g_callbackSb->RemoveSb(id, nullptr);
}

// The matches of a subject are kept between publications: a subscription made or cancelled
// after a subject was matched, even by a subscriber during a delivery, counts from the next
// delivery on.
TEST_F(ClientTest, SubscriptionsChangedBetweenOrDuringDeliveriesCountAtOnce) {
    wexcli::CMngSB& sb = client->SB();
    g_callbackSb = &sb;
    g_called.clear();
    const auto target = reinterpret_cast<std::intptr_t>(&RecordingCallback);
    const auto subscribe = [&](const char* subject) {
        return sb.AllocSbSeq(subject, target, wexcli::RECV_CALLBACK, wexcli::SB_IMMEDIATE);
    };
    MEM_PB_HEAD pb{};
    std::strcpy(pb.szSubject, "m.b.c");
    pb.lDataLen = 1;
    const std::int32_t exact = subscribe("m.b.c");
    sb.OnPublication(pb);
    const std::int32_t wild = subscribe("m.*.c");
    const std::int32_t second = subscribe("m.b.c");
    sb.OnPublication(pb);
    EXPECT_EQ(g_called, (std::vector<std::int32_t>{exact, exact, second, wild}));

    // The first subscriber cancels the two after it while the publication is on its way.
    g_called.clear();
    g_cancelOnCall = {second, wild};
    sb.OnPublication(pb);
    EXPECT_EQ(g_called, (std::vector<std::int32_t>{exact}));
    // And cancels itself: the subject is gone, nothing more is delivered.
    g_called.clear();
    g_cancelOnCall = {exact};
    sb.OnPublication(pb);
    sb.OnPublication(pb);
    EXPECT_EQ(g_called, (std::vector<std::int32_t>{exact}));
    g_callbackSb = nullptr;
}

// A delivery record is readable on the thread that reads it: the client's own, or the thread
// of a window of another thread that the client sends to.
TEST_F(ClientTest, ADeliveryIsReadableOnTheThreadOfItsWindowAndOnlyWhileItLasts) {
    std::string got;
    wexcli::DeliveryKind kind = wexcli::DeliveryKind::None, kindHere = wexcli::DeliveryKind::None;
    const void* record = nullptr;
    std::atomic<pal::HWND> worker{0};
    std::atomic<bool> quit{false};
    // Set as the thread's last step: the race checker does not see QThread::wait() (Qt is not
    // instrumented), so the test reads this before it reuses what the thread touched.
    std::atomic<bool> finished{false};
    std::unique_ptr<QThread> thread(QThread::create([&] {
        {
            paltest::RecorderTarget target("PbWorker", "worker");
            target.Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
                record = reinterpret_cast<const void*>(m.lParam);
                kind = wexcli::FindDelivery(record);
                if (kind == wexcli::DeliveryKind::Live) {
                    const auto* d = static_cast<const wexcli::PB_DELIVERY*>(record);
                    got.assign(static_cast<const char*>(d->pData), static_cast<std::size_t>(d->lSize));
                }
                return 0;
            });
            worker = target.hwnd();
            while (!quit.load())
                paltest::PumpUntil([&] { return quit.load(); }, std::chrono::milliseconds(50));
        }
        finished = true;
    }));
    thread->start();
    ASSERT_TRUE(paltest::PumpUntil([&] { return worker.load() != 0; }));
    ASSERT_GE(client->SB().AllocSbSeq("w.live", worker.load(), wexcli::RECV_WINDOW, wexcli::SB_IMMEDIATE),
              10);
    wnd.Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        kindHere = wexcli::FindDelivery(reinterpret_cast<const void*>(m.lParam));
        return 0;
    });
    ASSERT_GE(client->SB().AllocSbSeq("w.live", wnd.hwnd(), wexcli::RECV_WINDOW, wexcli::SB_IMMEDIATE), 10);
    MEM_PB_HEAD pb{};
    std::strcpy(pb.szSubject, "w.live");
    pb.lDataLen = std::snprintf(pb.szData, sizeof pb.szData, "LIVE");
    client->SB().OnPublication(pb);  // sends, so the worker has answered when it returns
    quit = true;
    thread->wait();
    ASSERT_TRUE(finished.load());
    EXPECT_EQ(kind, wexcli::DeliveryKind::Live);
    EXPECT_EQ(got, "LIVE");
    EXPECT_EQ(kindHere, wexcli::DeliveryKind::Live);
    EXPECT_EQ(wexcli::FindDelivery(record), wexcli::DeliveryKind::None);  // gone after its delivery
}

TEST_F(ClientTest, MultiSubscriptionCountIsBoundByTheBlock) {
    std::vector<std::uint8_t> block(1034 + 21 * 2, 0);
    std::uint16_t count = 600;
    nhioconv_i2(&count);
    std::memcpy(block.data(), &count, 2);
    std::strcpy(reinterpret_cast<char*>(block.data() + 2), "s3.");
    std::strcpy(reinterpret_cast<char*>(block.data() + 1034), "0001");
    std::strcpy(reinterpret_cast<char*>(block.data() + 1055), "0002");
    EXPECT_EQ(
        client->SendZovMultiSB(wnd.hwnd(), 0, "s3", block.data(), static_cast<std::int32_t>(block.size()), 0),
        pal::S_OK);
    EXPECT_EQ(client->SB().GetIdCount(), 2u);
    std::vector<std::uint8_t> big(11535, 0);
    EXPECT_EQ(client->SendZovMultiSB(wnd.hwnd(), 0, "s3", big.data(), 11535, 0), pal::E_FAIL);
}

TEST_F(ClientTest, EncryptBase64WritesLinesOf64AndDecryptsBack) {
    ASSERT_EQ(client->SetData(44, wexsvr::ShareVar::Bytes(std::vector<std::uint8_t>(16, 0x5A)), {}),
              pal::S_OK);
    const std::string text(100, 'q');
    std::string b64;
    ASSERT_EQ(client->EncryptBase64(text, &b64), pal::S_OK);
    std::vector<std::size_t> lines;
    for (std::size_t at = 0, end; (end = b64.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(end - at);
    EXPECT_EQ(lines, (std::vector<std::size_t>{64, 64, 8}));
    EXPECT_EQ(b64.back(), '\n');
    std::string plain;  // the Base64 of the text itself: "qqq" is "cXFx"
    for (int i = 0; i < 16; ++i)
        plain += "cXFx";
    EXPECT_NE(b64.substr(0, 64), plain);
    std::string back;
    ASSERT_EQ(client->DecryptBase64(b64, &back), pal::S_OK);
    EXPECT_EQ(back, text);
    EXPECT_EQ(client->DecryptBase64("\n", &back), pal::E_FAIL);
}

// An event sink that counts the replies it gets.
class ReplySink final : public pal::com::ComObject<IPCWexEvents> {
public:
    pal::HRESULT EvtReceiveRP(pal::LONG lSeq, pal::LONG, pal::VARIANT, pal::LONG, pal::BSTR,
                              pal::BSTR) override {
        seqs.push_back(lSeq);
        return pal::S_OK;
    }
    pal::HRESULT EvtReceivePB(pal::LONG, pal::VARIANT, pal::LONG, pal::SHORT, pal::SHORT) override {
        return pal::S_OK;
    }
    pal::HRESULT EvtDisConnected() override { return pal::S_OK; }
    pal::HRESULT EvtServerHang(pal::LONG) override { return pal::S_OK; }
    pal::HRESULT EvtAsyncFileDown(pal::LONG, pal::LONG) override { return pal::S_OK; }
    std::vector<pal::LONG> seqs;
};

TEST(ClientEvents, CookiesKeepIncreasingAndAnUnadvisedSinkGetsNothing) {
    pal::com::ComPtr<pal::IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_ZuzezeDudaro, pal::IID_IClassFactory, factory.put_void()), pal::S_OK);
    pal::com::ComPtr<pal::IConnectionPointContainer> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, pal::IID_IConnectionPointContainer, object.put_void()),
              pal::S_OK);
    pal::com::ComPtr<pal::IConnectionPoint> point;
    ASSERT_EQ(object->FindConnectionPoint(IID_IPCWexEvents, point.put()), pal::S_OK);

    auto a = pal::com::MakeObject<ReplySink>(), b = pal::com::MakeObject<ReplySink>(),
         c = pal::com::MakeObject<ReplySink>();
    pal::DWORD ca = 0, cb = 0, cc = 0;
    ASSERT_EQ(point->Advise(a.get(), &ca), pal::S_OK);
    ASSERT_EQ(point->Advise(b.get(), &cb), pal::S_OK);
    EXPECT_EQ(ca, 1u);
    EXPECT_EQ(cb, 2u);

    // A reply goes to the sink whose cookie the request carried as its window id, and only there.
    auto& manager = wexcli::CSmartClient::GetInstance();
    manager.FireReceiveRP(cb, 77, 0, 0, "", "", nullptr);
    EXPECT_EQ(b->seqs, std::vector<pal::LONG>{77});
    EXPECT_TRUE(a->seqs.empty());

    EXPECT_EQ(point->Unadvise(cb), pal::S_OK);
    manager.FireReceiveRP(cb, 78, 0, 0, "", "", nullptr);
    EXPECT_EQ(b->seqs, std::vector<pal::LONG>{77});
    EXPECT_EQ(point->Unadvise(0), pal::S_OK);  // nothing to do

    // A freed cookie is not handed out again: it named the old sink's requests.
    ASSERT_EQ(point->Advise(c.get(), &cc), pal::S_OK);
    EXPECT_EQ(cc, 3u);
    EXPECT_EQ(point->Unadvise(ca), pal::S_OK);
    EXPECT_EQ(point->Unadvise(cc), pal::S_OK);
}

TEST(ConnectErrorText, PrefixByValidationCodeAndMessageByErrorCode) {
    using wexcli::CSmartClient;
    EXPECT_EQ(CSmartClient::FormatConnectError(100, 1),
              "[MID_ALLOC     ]The IP is already connected. Please try again later.");
    EXPECT_EQ(CSmartClient::FormatConnectError(400, 6),
              "[MID_ALLOC_FAIL]Server is out of order. Please try again later.");
    EXPECT_EQ(CSmartClient::FormatConnectError(400, 0), "Server is out of order. Please try again later.");
    for (const int unknown : {0, 99, 150, 1200})
        EXPECT_EQ(CSmartClient::FormatConnectError(unknown, 1), "") << unknown;
}

TEST_F(ClientTest, DataKeysLocalAndForwarded) {
    wexsvr::ShareVar a = wexsvr::ShareVar::Text("A"), b;
    EXPECT_EQ(client->SetData(69, a, wexsvr::ShareVar::Text("x")), pal::S_OK);
    EXPECT_EQ(client->SetData(69, a, wexsvr::ShareVar::Text("y")), pal::S_OK);
    EXPECT_EQ(client->GetData(69, &a, &b), pal::S_OK);
    EXPECT_EQ(b.text, "x");
    EXPECT_EQ(client->GetData(52, &a, &b), pal::S_OK);
    EXPECT_EQ(a.text, "HT");
    EXPECT_EQ(client->SetData(44, wexsvr::ShareVar::Bytes(std::vector<std::uint8_t>(8)), {}), pal::S_FALSE);
    wexsvr::ShareVar big = wexsvr::ShareVar::Bytes(std::vector<std::uint8_t>(20481));
    EXPECT_EQ(client->GetData(77, &big, &b), pal::E_FAIL);
    EXPECT_EQ(client->SetData(77, wexsvr::ShareVar::Text("v"), {}), pal::S_OK);
    EXPECT_EQ(link->data[77].text, "v");
}

// GetData through the client's COM object writes back only what a key answers: the keys that
// leave a VARIANT alone leave the caller's as it was (the same text, not a copy of it).
TEST_F(ClientTest, GetDataLeavesTheVariantsThatTheKeyDoesNotAnswer) {
    wexcli::SetServerObjectFactory(&MakeServer);
    pal::com::ComPtr<pal::IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_ZuzezeDudaro, pal::IID_IClassFactory, factory.put_void()), pal::S_OK);
    pal::com::ComPtr<IZuzezeDudaro> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IZuzezeDudaro, object.put_void()), pal::S_OK);
    ASSERT_EQ(wexcli::CSmartClient::GetInstance().Connect(kKey, "Trade", "127.0.0.1", 7000), pal::S_OK);
    pal::VARIANT a, b;
    pal::VariantInit(&a);
    pal::VariantInit(&b);
    a.vt = pal::VT_BSTR;
    a.bstrVal = pal::com::BstrFromCp949("A");
    b.vt = pal::VT_BSTR;
    b.bstrVal = pal::com::BstrFromCp949("x");
    ASSERT_EQ(object->SetData(69, a, b), pal::S_OK);
    pal::VariantClear(&a);
    pal::VariantClear(&b);

    struct Row {
        pal::LONG key;
        const char* first;    // the text given in the first VARIANT
        const char* answer1;  // what the first holds afterwards; null: left alone
        bool answers2;        // the second is written
    };
    const Row rows[] = {
        {2, "keep", nullptr, false},  {3, "keep", nullptr, false},  {4, "keep", nullptr, false},
        {8, "keep", nullptr, false},  {10, "keep", nullptr, false}, {11, "keep", nullptr, false},
        {12, "keep", nullptr, false}, {13, "keep", nullptr, false}, {56, "keep", nullptr, false},
        {5, "keep", "0", false},      {54, "keep", "1", false},     {69, "none", nullptr, false},
        {69, "A", nullptr, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.key << " " << r.first);
        a.vt = pal::VT_BSTR;
        a.bstrVal = pal::com::BstrFromCp949(r.first);
        b.vt = pal::VT_I4;
        b.lVal = 77;
        const pal::BSTR given = a.bstrVal;
        ASSERT_EQ(object->GetData(r.key, &a, &b), pal::S_OK);
        ASSERT_EQ(a.vt, pal::VT_BSTR);
        if (r.answer1 == nullptr) {
            EXPECT_EQ(a.bstrVal, given);
            EXPECT_EQ(pal::com::BstrToCp949(a.bstrVal), r.first);
        } else {
            EXPECT_EQ(pal::com::BstrToCp949(a.bstrVal), r.answer1);
        }
        if (r.answers2) {
            ASSERT_EQ(b.vt, pal::VT_BSTR);
            EXPECT_EQ(pal::com::BstrToCp949(b.bstrVal), "x");
        } else {
            EXPECT_EQ(b.vt, pal::VT_I4);
            EXPECT_EQ(b.lVal, 77);
        }
        pal::VariantClear(&a);
        pal::VariantClear(&b);
    }
    wexcli::CSmartClient::GetInstance().Close();
    object.reset();
    wexcli::SetServerObjectFactory(nullptr);
}

}  // namespace

namespace {

// A layout request from the recorder window with the session record given.
pal::HRESULT SendLayout(wexcli::CSmartClient& client, pal::HWND wnd, const std::string& data,
                        const char* session, std::int32_t* id, std::uint32_t flag = 0) {
    wexcli::NGI_RQ_LAYOUT layout{};
    layout.dwWnd = wnd;
    layout.dwFlag = flag;
    std::strcpy(layout.szSubject, "jxvds.stkord.prc");
    layout.lTimeOut = 30;
    layout.dwUseRP = 1;
    layout.lDataLen = static_cast<std::int32_t>(data.size());
    layout.pData = data.data();
    return client.ngiSendZovRQ(&layout, reinterpret_cast<const std::uint8_t*>(session), id);
}

constexpr std::int32_t kPinList[] = {1, 118, 6};
constexpr std::int32_t kTwoFields[] = {2, 0, 4, 9000, 16};
constexpr std::int32_t kPastTheEnd[] = {1, 225, 6};

void PutHandle(char* session, const std::int32_t* list) {
    const pal::FieldListHandle h = pal::RegisterFieldList(list);
    std::memcpy(session + wexcli::NGI_SESSION_LIST_AT, &h, sizeof h);
}

std::uint32_t BE32At(const std::vector<char>& body, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(body[at + i]);
    return v;
}

// A session record fills the request header: its screen number at 203, its next four bytes at
// 208, a channel other than blank at 52 and an account (blank-padded) at 188.
TEST_F(ClientTest, SessionRecordFieldsFillTheRequestHeader) {
    char session[wexcli::NGI_SESSION_LEN] = {};
    std::memcpy(session, "00701WXYZ", 9);
    std::memcpy(session + 13, "KR", 2);
    std::memcpy(session + 16, "123456789", 9);
    std::int32_t id = 0;
    ASSERT_EQ(SendLayout(*client, wnd.hwnd(), "data", session, &id), pal::S_OK);
    const std::string head(link->last.body.data(), 220);
    EXPECT_EQ(head.substr(52, 2), "KR");
    EXPECT_EQ(head.substr(188, 13), "123456789    ");
    EXPECT_EQ(head.substr(203, 5), "00701");
    EXPECT_EQ(head.substr(208, 4), "WXYZ");

    // A blank channel and an empty account leave the client's channel and a zero field.
    session[13] = ' ';
    session[16] = 0;
    ASSERT_EQ(SendLayout(*client, wnd.hwnd(), "data", session, &id), pal::S_OK);
    const std::string plain(link->last.body.data(), 220);
    EXPECT_EQ(plain.substr(52, 2), "HT");
    EXPECT_EQ(plain.substr(188, 13), std::string(13, '\0'));
    EXPECT_EQ(plain.substr(203, 5), "00701");
}

// The secret fields that a session record names travel as big-endian pairs between the header
// and the data, counted at 218, and keep a large body from being compressed; a record without a
// list sends no pairs, and one whose list is unknown or reaches past the data sends nothing.
TEST_F(ClientTest, SecretFieldPairsFollowTheHeaderAndStopCompression) {
    char session[wexcli::NGI_SESSION_LEN] = {};
    std::memcpy(session, "00701", 5);
    std::int32_t id = 0;

    const std::string order(230, 'o');
    PutHandle(session, kPinList);
    ASSERT_EQ(SendLayout(*client, wnd.hwnd(), order, session, &id), pal::S_OK);
    ASSERT_EQ(link->last.body.size(), 220u + 8u + 230u);
    EXPECT_EQ(static_cast<std::uint8_t>(link->last.body[218]), 0);
    EXPECT_EQ(static_cast<std::uint8_t>(link->last.body[219]), 1);
    EXPECT_EQ(BE32At(link->last.body, 220), 118u);
    EXPECT_EQ(BE32At(link->last.body, 224), 6u);
    EXPECT_EQ(std::string(link->last.body.data() + 228, 230), order);

    // Above the compression threshold (8000): still sent as it is, with both pairs.
    const std::string big(10000, 'b');
    PutHandle(session, kTwoFields);
    ASSERT_EQ(SendLayout(*client, wnd.hwnd(), big, session, &id), pal::S_OK);
    ASSERT_EQ(link->last.body.size(), 220u + 16u + 10000u);
    EXPECT_EQ(link->last.body[212] & wexcli::HF_COMP, 0);
    EXPECT_EQ(static_cast<std::uint8_t>(link->last.body[219]), 2);
    EXPECT_EQ(BE32At(link->last.body, 228), 9000u);
    EXPECT_EQ(BE32At(link->last.body, 232), 16u);

    std::memset(session + wexcli::NGI_SESSION_LIST_AT, 0, 4);
    ASSERT_EQ(SendLayout(*client, wnd.hwnd(), order, session, &id), pal::S_OK);
    EXPECT_EQ(link->last.body.size(), 220u + 230u);
    EXPECT_EQ(link->last.body[219], 0);

    const std::int32_t sent = link->nextId;
    std::memcpy(session + wexcli::NGI_SESSION_LIST_AT, "\x12\x34\x56\x78", 4);
    EXPECT_EQ(SendLayout(*client, wnd.hwnd(), order, session, &id), pal::E_INVALIDARG);
    EXPECT_EQ(id, 0);
    PutHandle(session, kPastTheEnd);
    EXPECT_EQ(SendLayout(*client, wnd.hwnd(), order, session, &id), pal::E_INVALIDARG);
    EXPECT_EQ(link->nextId, sent);
}

// The request header as the server takes it from the request mapping.
wexlink::WexServiceHeader HeaderOf(const std::vector<char>& body) {
    wexlink::WexServiceHeader head{};
    if (body.size() >= sizeof head) std::memcpy(&head, body.data(), sizeof head);
    return head;
}

// Bytes that do not compress (a fixed sequence, the same on every run).
std::string Noise(std::size_t n) {
    std::string out(n, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// Bytes that compress well.
std::string Lines(std::size_t n) {
    std::string out;
    for (int i = 0; out.size() < n; ++i)
        out += "line " + std::to_string(i % 97) + ";";
    out.resize(n);
    return out;
}

// A body above the compression threshold (8000) goes compressed, the uncompressed length in
// front of the compressed bytes, big-endian; one at the threshold goes as it is. Any size is
// tried: only what still does not fit a request slot after compression is refused, and then
// nothing reaches the server.
TEST_F(ClientTest, RequestsAboveTheThresholdAreCompressedAndOnlyWhatStillDoesNotFitIsRefused) {
    struct Row {
        std::size_t size;
        bool noise;
        pal::HRESULT result;
        bool compressed;
    };
    const Row rows[] = {
        {8000, false, pal::S_OK, false},   {8000, true, pal::S_OK, false},  {8001, false, pal::S_OK, true},
        {8001, true, pal::S_OK, true},     {64004, false, pal::S_OK, true}, {64005, false, pal::S_OK, true},
        {70000, false, pal::S_OK, true},   {63000, true, pal::S_OK, true},  {64004, true, pal::E_FAIL, false},
        {70000, true, pal::E_FAIL, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.size << (r.noise ? " noise" : " lines"));
        const std::string data = r.noise ? Noise(r.size) : Lines(r.size);
        const std::int32_t sent = link->nextId;
        std::int32_t id = 0;
        EXPECT_EQ(client->SendZovRQ(wnd.hwnd(), 0, "jxots.big", data.data(),
                                    static_cast<std::int32_t>(r.size), 0, 20, -1, 0, &id),
                  r.result);
        if (r.result != pal::S_OK) {
            EXPECT_EQ(id, 0);
            EXPECT_EQ(link->nextId, sent);
            continue;
        }
        ASSERT_EQ(id, sent + 1);
        const std::vector<char>& body = link->last.body;
        const wexlink::WexServiceHeader head = HeaderOf(body);
        ASSERT_EQ(body.size(), head.nTotalLen);
        ASSERT_EQ(head.nTotalLen, 220u + head.nDataLen);
        EXPECT_EQ((wexlink::ServiceFlags(head) & wexcli::HF_COMP) != 0, r.compressed);
        if (!r.compressed) {
            EXPECT_EQ(std::string(body.data() + 220, body.size() - 220), data);
            continue;
        }
        EXPECT_EQ(BE32At(body, 220), r.size);
        std::string plain(r.size, '\0');
        uLongf plainLen = plain.size();
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainLen,
                             reinterpret_cast<const Bytef*>(body.data() + 224), body.size() - 224),
                  Z_OK);
        EXPECT_EQ(plainLen, r.size);
        EXPECT_EQ(plain, data);
    }
}

// A request too large for a slot is refused by the slot, after the checks of the link: without a
// server object, or with one but no link, the caller hears of that first.
TEST_F(ClientTest, ARequestTooLargeForASlotIsCheckedForTheLinkFirst) {
    const std::string data = Noise(70000);
    const auto plain = [&](wexcli::CSmartClient& c, std::int32_t* id) {
        return c.SendZovRQ(wnd.hwnd(), 0, "jxvds.stkord.prc", data.data(),
                           static_cast<std::int32_t>(data.size()), 0, 20, -1, 0, id);
    };
    const auto layout = [&](wexcli::CSmartClient& c, std::int32_t* id) {
        return SendLayout(c, wnd.hwnd(), data, nullptr, id);
    };
    wexcli::CSmartClient unlinked(wexcli::CSmartClient::Options{&MakeServer, "/nonexistent", false});
    struct Row {
        const char* name;
        wexcli::CSmartClient* client;
        bool queueClosed;
        pal::HRESULT result;
        const char* text;
    };
    const Row rows[] = {
        {"no server object", &unlinked, false, pal::E_NOINTERFACE,
         "IWexSocket can not be NULL Subject=jxvds.stkord.prc"},
        {"linked", client.get(), false, pal::E_FAIL, "MngMem AddRQ Fail! - Subject(jxvds.stkord.prc)"},
        {"no link", client.get(), true, pal::E_FAIL,
         "WexServer Socket is not connected! - Subject(jxvds.stkord.prc)"},
    };
    for (const Row& r : rows) {
        if (r.queueClosed) r.client->QClient().CloseMaps();
        for (const auto& [how, send] :
             {std::pair{"plain", std::function(plain)}, {"layout", std::function(layout)}}) {
            SCOPED_TRACE(std::string(r.name) + ", " + how);
            wexshare_test::LogCapture log;
            std::int32_t id = 7;
            EXPECT_EQ(send(*r.client, &id), r.result);
            EXPECT_EQ(id, 0);
            EXPECT_TRUE(log.Contains(r.text)) << log.All();
        }
    }
}

// Client A's command reaches the server, which reads its slot (and so frees it) and then
// refuses; meanwhile client B of another process claims the lowest free slot, the same one. A
// release by A after that answer would empty B's request and free the slot under it: once the
// command has reached the server, the slot is the server's and A leaves it alone.
TEST_F(ClientTest, ASlotTheServerHasReadIsNotReleasedByItsClientWhateverTheAnswer) {
    wexshare::CMngMem clientB;  // the same mappings, as another process sees them
    const std::string bodyB = "client B's request";
    int slotB = -1;
    link->afterRead = [&] { slotB = clientB.AddRQ(bodyB.data(), static_cast<std::int32_t>(bodyB.size())); };
    const std::string publication(wexshare::PB_DATA + 1, 'p');
    const struct {
        const char* name;
        std::function<pal::HRESULT()> send;
    } cases[] = {
        {"a publication over one record",
         [&] {
             return client->SendZovPublish("pclocal.note", publication.data(),
                                           static_cast<std::int32_t>(publication.size()));
         }},
        {"a request the link refuses after reading it",
         [&] {
             link->refuseAfterRead = true;
             std::int32_t id = 0;
             return client->SendZovRQ(wnd.hwnd(), 0, "jxots.acct.inq", "abc", 3, 0, 5, -1, 0, &id);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        slotB = -1;
        EXPECT_EQ(c.send(), pal::E_FAIL);
        ASSERT_GE(slotB, 0);
        // The server reads B's request whole, and only then is the slot free again.
        std::vector<char> buffer(wexshare::SIZE_DATA);
        std::int32_t length = static_cast<std::int32_t>(buffer.size());
        ASSERT_EQ(link->mem.ReadRQ(slotB, &length, buffer.data()), static_cast<std::int32_t>(bodyB.size()));
        EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(length)), bodyB);
    }
}

// A layout request carries its flag value whole at 212 (the paged inquiries' 0x2000 and their
// next-page 0x2040 among them), bit 0x10000 cleared and Comp added when the data was compressed;
// a plain request carries the flag byte made from its user flag.
TEST_F(ClientTest, TheCallersFlagsReachTheRequestHeaderWhole) {
    char session[wexcli::NGI_SESSION_LEN] = {};
    std::memcpy(session, "00701", 5);
    struct Row {
        std::uint32_t flag;
        std::size_t size;
        std::uint32_t header;
    };
    const Row rows[] = {{0x2000, 10, 0x2000},    {0x2040, 10, 0x2040},   {0x12040, 10, 0x2040},
                        {0x40, 10, 0x40},        {0x2000, 8001, 0x2001}, {0x2040, 8001, 0x2041},
                        {0x5A0000, 10, 0x5A0000}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.flag << " " << std::dec << r.size);
        std::int32_t id = 0;
        ASSERT_EQ(SendLayout(*client, wnd.hwnd(), Lines(r.size), session, &id, r.flag), pal::S_OK);
        const wexlink::WexServiceHeader head = HeaderOf(link->last.body);
        EXPECT_EQ(wexlink::ServiceFlags(head), r.header);
        EXPECT_EQ(head.wSvcFlags, r.header & 0xFFFFu);
    }
    std::int32_t id = 0;
    ASSERT_EQ(client->SendZovRQ(wnd.hwnd(), 0, "jxots.acct.inq", "abc", 3,
                                static_cast<std::int32_t>(0x80400000u), 20, -1, 0, &id),
              pal::S_OK);
    EXPECT_EQ(wexlink::ServiceFlags(HeaderOf(link->last.body)), 0x42u);
}

// The notify window's pump timer and the watch of the PC server's process (a thread of its own)
// reach the handler on the window's thread, and the handler hears of the server's end.
TEST(NotifyWindow, ThePumpTimerAndTheServerWatchCallOnTheWindowsThread) {
    struct Handler : wexcli::INotifyHandler {
        void OnRpNotice(int) override {}
        int OnPbNotice(int) override { return -1; }
        void OnGetSubject() override {}
        void OnRecvFtp(wexshare::MEM_RP_SLOT*) override {}
        void OnDisconnectNotice() override {}
        void OnReconnectNotice() override {}
        int OnPumpTimer() override {
            Seen(pumps);
            return -1;
        }
        void OnServerGone() override { Seen(gone); }
        void Seen(int& count) {
            ++count;
            if (pal::GetCurrentThreadId() != thread) ++foreign;
        }
        pal::DWORD thread = pal::GetCurrentThreadId();
        int pumps = 0, gone = 0, foreign = 0;
    } handler;
    wexcli::CMngQClient queue(&handler);
    const pal::HWND window = queue.CreateNotifyWindow();
    ASSERT_NE(window, 0u);
    const pal::DWORD server = pal::Process::Spawn("/bin/sh", {"-c", "sleep 0.3"}, {});
    ASSERT_NE(server, 0u);
    {
        wexcli::CServerWatch watch(server, window);
        EXPECT_TRUE(paltest::PumpUntil([&] { return handler.gone == 1 && handler.pumps >= 3; }, 30s));
    }
    pal::Process::Wait(server, 10000);
    EXPECT_EQ(handler.gone, 1);
    EXPECT_EQ(handler.foreign, 0);
    queue.DestroyNotifyWindow();
}

// A client never released leaves its server watch running when the program ends, and the server
// may end meanwhile: the watch stops before the message layer's tables go, so that it posts
// nothing into freed memory (which the sanitizer build tells) and the program ends cleanly.
TEST(NotifyWindow, AWatchLeftRunningAtTheProgramsEndStopsBeforeTheMessageTablesGo) {
    qbtest::InFreshProcess([] {
        // Exit work runs in the reverse order of its registration: this runs after the process
        // tables the check makes below went, and the watched process ends during it.
        std::atexit([] { std::this_thread::sleep_for(1500ms); });
        // Neither the queue nor the watch is ever destroyed, as with a client never released.
        static wexcli::CMngQClient* const queue = std::make_unique<wexcli::CMngQClient>().release();
        const pal::HWND window = queue->CreateNotifyWindow();
        ASSERT_NE(window, 0u);
        const pal::DWORD server = pal::Process::Spawn("/bin/sh", {"-c", "sleep 0.3"}, {});
        ASSERT_NE(server, 0u);
        static wexcli::CServerWatch* const watch =
            std::make_unique<wexcli::CServerWatch>(server, window).release();
        EXPECT_NE(watch, nullptr);
        // The window goes with the application (its timer is the application's); the watch may
        // still post to its handle, which then finds no window.
        queue->DestroyNotifyWindow();
    });
}

}  // namespace
