// The real QBWexServer through the COM layer: registration by its own switches, one object
// shared by two client processes, the calls through the proxy, and the ends of the process
// (after the last outside reference, by timer 1, after a killed client).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pal/com.h"
#include "pal/message.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "pal/session.h"
#include "pal/sync.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "wexserver/info_keys.h"
#include "wexserver/restart.h"
#include "wexshare/iwexsocket.h"

namespace {

using namespace pal;
using com::Bstr;
using com::ComPtr;
using paltest::PumpUntil;

constexpr auto kLong = std::chrono::seconds(20);
constexpr char kKey[] = "{11111111-2222-3333-4444-555555555555}";

// Runs a program and waits (pumping) until it ends; its exit code, or -1.
int RunProgram(const std::string& program, const std::vector<std::string>& args) {
    const DWORD pid = Process::Spawn(program, args);
    if (pid == 0) return -1;
    if (!PumpUntil([&] { return Process::Wait(pid, 0) == WAIT_OBJECT_0; }, kLong)) {
        Process::Kill(pid);
        Process::Wait(pid, 5000);
        return -1;
    }
    return Process::ExitCode(pid).value_or(-1);
}

class ServerProcess : public testing::Test {
protected:
    void SetUp() override {
        // Short shut-down delays for the server that COM starts from this process.
        setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
        setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
        wexshare::RegisterIWexSocketMarshaler();
        ASSERT_EQ(RunProgram(QBWEXSERVER_PATH, {"/RegServer"}), 0);
    }
    void TearDown() override {
        for (DWORD pid : {serverPid, childPid}) {
            if (pid != 0 && Process::IsAlive(pid)) Process::Kill(pid);
        }
    }

    ComPtr<IWexSocket> Create() {
        ComPtr<IWexSocket> socket;
        EXPECT_EQ(CoCreateInstance(CLSID_WexSocket, nullptr, CLSCTX_LOCAL_SERVER, IID_IWexSocket,
                                   socket.put_void()),
                  S_OK);
        if (socket) serverPid = ServerPid(socket.get());
        return socket;
    }
    // The server's process, from the command window that data key 58 names.
    static DWORD ServerPid(IWexSocket* socket) {
        VARIANT v1, v2;
        Bstr none("");
        if (socket->GetData(none.get(), wexsvr::INFO_SERVER_HWND, &v1, &v2) != S_OK || v1.vt != VT_UI4)
            return 0;
        DWORD pid = 0;
        GetWindowThreadProcessId(v1.ulVal, &pid);
        return pid;
    }
    bool ServerEnds() {
        return PumpUntil([&] { return !Process::IsAlive(serverPid); }, kLong);
    }

    DWORD serverPid = 0;
    DWORD childPid = 0;
};

TEST_F(ServerProcess, RegistrationSwitchesWriteAndRemoveTheClass) {
    const std::string clsid = StringFromCLSID(CLSID_WexSocket);
    const std::string appid = StringFromGUID(APPID_WexServer);
    auto registered = com::FindRegisteredClass(CLSID_WexSocket);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->description, "WexSocket Class");
    EXPECT_NE(registered->local_server.find("QBWexServer"), std::string::npos);
    CLSID found{};
    EXPECT_EQ(CLSIDFromProgID("WexServerT.WexSocket.1", &found), S_OK);
    EXPECT_EQ(found, CLSID_WexSocket);
    EXPECT_EQ(CLSIDFromProgID("WexServerT.WexSocket", &found), S_OK);
    EXPECT_EQ(Registry::GetString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid, "AppID"), appid);
    EXPECT_EQ(Registry::GetString(HKEY_CLASSES_ROOT, "AppID\\" + appid, ""), "WexServer");
    EXPECT_EQ(Registry::GetString(HKEY_CLASSES_ROOT, "AppID\\WexServer.EXE", "AppID"), appid);

    ASSERT_EQ(RunProgram(QBWEXSERVER_PATH, {"-UnregServer"}), 0);
    EXPECT_FALSE(com::FindRegisteredClass(CLSID_WexSocket));
    EXPECT_FALSE(Registry::KeyExists(HKEY_CLASSES_ROOT, "AppID\\" + appid));

    // Per user: under the user's own classes.
    ASSERT_EQ(RunProgram(QBWEXSERVER_PATH, {"/RegServerPerUser"}), 0);
    EXPECT_TRUE(Registry::KeyExists(HKEY_CURRENT_USER, "Software\\Classes\\CLSID\\" + clsid));
    EXPECT_FALSE(Registry::KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + clsid));
    ASSERT_EQ(RunProgram(QBWEXSERVER_PATH, {"/UnregServerPerUser"}), 0);
    EXPECT_FALSE(com::FindRegisteredClass(CLSID_WexSocket));
}

TEST_F(ServerProcess, TwoClientProcessesShareTheObjectAndItEndsAfterTheLastRelease) {
    ComPtr<IWexSocket> socket = Create();
    ASSERT_TRUE(socket);
    ASSERT_NE(serverPid, 0u);
    EXPECT_NE(serverPid, Process::CurrentId());
    // The child reaches the same server and object.
    EXPECT_EQ(RunProgram(qbtest::HelperPath("wexserver_child"), {"com-check", std::to_string(serverPid)}), 0);
    ComPtr<IWexSocket> again;
    ASSERT_EQ(CoCreateInstance(CLSID_WexSocket, nullptr, CLSCTX_ALL, IID_IWexSocket, again.put_void()), S_OK);
    EXPECT_EQ(again, socket);
    again.reset();

    // The calls and their values through the proxy.
    Bstr key;
    ASSERT_EQ(socket->get_NewServerKey(key.Out()), S_OK);
    EXPECT_EQ(key.ToCp949().size(), 38u);
    Bstr subject("jx.subject");
    VARIANT_BOOL untouched = 7;
    for (auto call : {&IWexSocket::SendSB, &IWexSocket::SendSBClear, &IWexSocket::SendMultiSB,
                      &IWexSocket::SendMultiSBClear}) {
        EXPECT_EQ((socket.get()->*call)(5, subject.get(), &untouched), S_OK);
    }
    EXPECT_EQ(socket->SendPublish(5, 1, subject.get()), S_OK);
    EXPECT_EQ(untouched, 7);  // the subscription calls write nothing

    Bstr good(kKey), bad("{11111111x2222-3333-4444-555555555555}"), prj("trade"), addr("127.0.0.1");
    LONG pid = 0;
    ULONG cookie = 0;
    Bstr map, metered, err;
    paltest::RecorderTarget clientWnd("TestClient", "client");
    EXPECT_EQ(socket->Connect(bad.get(), prj.get(), addr.get(), 7000, 1, 1, 1, clientWnd.hwnd(), &pid,
                              &cookie, map.Out(), metered.Out(), err.Out()),
              E_INVALIDARG);
    EXPECT_EQ(socket->Connect(good.get(), prj.get(), addr.get(), 7000, 1, 1, 1, 0, &pid, &cookie, map.Out(),
                              metered.Out(), err.Out()),
              E_INVALIDARG);
    // Without a host the connect fails with a text, and no link stays.
    Bstr noHost("127.0.0.1");
    EXPECT_EQ(socket->Connect(good.get(), prj.get(), noHost.get(), 1, 1, 1, 1, clientWnd.hwnd(), &pid,
                              &cookie, map.Out(), metered.Out(), err.Out()),
              E_FAIL);
    EXPECT_FALSE(err.ToCp949().empty());
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(socket->Close(0), E_FAIL);
    EXPECT_EQ(socket->Close(12345), E_FAIL);
    VARIANT_BOOL connected = VARIANT_TRUE;
    EXPECT_EQ(socket->get_IsConnected(12345, &connected), E_FAIL);
    EXPECT_EQ(connected, VARIANT_FALSE);
    LONG rqid = 0;
    EXPECT_EQ(socket->SendRQ(12345, 1, 0, 1, 0, subject.get(), 0, 20, &rqid), E_FAIL);

    // Keys the object answers itself.
    VARIANT v1, v2;
    v1.vt = VT_I4;
    v1.lVal = 50;
    EXPECT_EQ(socket->GetData(good.get(), wexsvr::INFO_SERVER_LIST, &v1, &v2), E_INVALIDARG);
    v1.lVal = 3;
    EXPECT_EQ(socket->GetData(good.get(), wexsvr::INFO_SERVER_LIST, &v1, &v2), S_OK);
    EXPECT_EQ(v1.vt, VT_EMPTY);
    EXPECT_EQ(v2.vt, VT_EMPTY);
    v1.vt = VT_BSTR;
    v1.bstrVal = com::BstrFromCp949(kKey);
    ASSERT_EQ(socket->GetData(good.get(), wexsvr::INFO_ISVALIDSERVERKEY, &v1, &v2), S_OK);
    ASSERT_EQ(v2.vt, VT_BSTR);
    EXPECT_EQ(com::BstrToCp949(v2.bstrVal), "0");
    EXPECT_EQ(com::BstrToCp949(v1.bstrVal), kKey);  // the input stays
    VariantClear(&v1);
    VariantClear(&v2);
    EXPECT_EQ(socket->GetData(good.get(), wexsvr::INFO_CONNECT_COUNT, &v1, &v2), E_FAIL);
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = com::BstrFromCp949("x");
    EXPECT_EQ(socket->SetData(good.get(), wexsvr::INFO_NAME, text, v2), E_FAIL);
    VariantClear(&text);
    Bstr found("unchanged"), id("user"), pass("secret");
    EXPECT_EQ(socket->GetServerKey(addr.get(), 7000, id.get(), pass.get(), found.Out()), S_FALSE);
    EXPECT_EQ(socket->RestartVadro(), S_OK);
    EXPECT_EQ(socket->RestartVadroConfirm(12345, Process::CurrentId()), E_FAIL);

    // The last outside reference goes: the server ends after its delay.
    EXPECT_TRUE(Process::IsAlive(serverPid));
    socket.reset();
    EXPECT_TRUE(ServerEnds());
}

// Started on demand, the server keeps none of the starting client's streams (a shell would wait
// for it) and survives a write to a peer that has gone.
TEST_F(ServerProcess, StartedOnDemandItHoldsNoClientStreamsAndIgnoresSigpipe) {
    ComPtr<IWexSocket> socket = Create();
    ASSERT_TRUE(socket);
    ASSERT_NE(serverPid, 0u);
    const std::string proc = "/proc/" + std::to_string(serverPid);
    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(std::filesystem::read_symlink(proc + "/fd/" + std::to_string(fd)).string(), "/dev/null")
            << fd;
    const std::string status = qbtest::ReadFile(proc + "/status");
    const auto at = status.find("\nSigIgn:");
    ASSERT_NE(at, std::string::npos);
    const unsigned long long ignored =
        std::stoull(status.substr(at + 9, status.find('\n', at + 1) - at - 9), nullptr, 16);
    EXPECT_NE(ignored & (1ULL << (SIGPIPE - 1)), 0u) << status.substr(at, 30);
    socket.reset();
    EXPECT_TRUE(ServerEnds());
}

// An ending signal takes the server through its own close: it ends, and its message socket goes
// with it instead of waiting for the next process to find it.
TEST_F(ServerProcess, EndingSignalsCloseTheServerThroughItsOwnEnd) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        ComPtr<IWexSocket> socket = Create();
        ASSERT_TRUE(socket);
        ASSERT_NE(serverPid, 0u);
        const std::string socket_file =
            RuntimeDir() + "/" + ScopedName("sock", "pal-msg-" + std::to_string(serverPid));
        ASSERT_EQ(::access(socket_file.c_str(), F_OK), 0) << socket_file;
        ASSERT_EQ(::kill(static_cast<pid_t>(serverPid), sig), 0);
        EXPECT_TRUE(ServerEnds());
        EXPECT_NE(::access(socket_file.c_str(), F_OK), 0) << socket_file;
        socket.reset();
        serverPid = 0;
    }
}

TEST_F(ServerProcess, AKilledClientsReferencesGoAndTheServerEnds) {
    ComPtr<IWexSocket> socket = Create();
    ASSERT_TRUE(socket);
    childPid = Process::Spawn(qbtest::HelperPath("wexserver_child"), {"com-hold"});
    ASSERT_NE(childPid, 0u);
    const std::string ready = qbtest::TempDir() + "/com-hold.ready";
    // A child that ends without writing fails the wait at once.
    ASSERT_TRUE(
        PumpUntil([&] { return !qbtest::ReadFile(ready).empty() || !Process::IsAlive(childPid); }, kLong));
    ASSERT_FALSE(qbtest::ReadFile(ready).empty())
        << "the child ended with " << Process::ExitCode(childPid).value_or(-1);
    EXPECT_EQ(qbtest::ReadFile(ready), std::to_string(serverPid));
    socket.reset();
    // The child still holds the object (and a client reference).
    EXPECT_FALSE(PumpUntil([&] { return !Process::IsAlive(serverPid); }, std::chrono::milliseconds(450)));
    Process::Kill(childPid);
    Process::Wait(childPid, 5000);
    EXPECT_TRUE(ServerEnds());
}

// A host that takes the connection and never answers: the connect gives up after the
// installation's CONNECT_TIMEOUT, not after a wait of its own.
TEST_F(ServerProcess, ConnectWaitsTheInstallationsConnectTimeout) {
    qbtest::ResetRegistry();
    ASSERT_EQ(RunProgram(QBWEXSERVER_PATH, {"/RegServer"}), 0);
    const std::string dir = qbtest::MakeTempSubdir(qbtest::PerTest("install"));
    qbtest::WriteFile(dir + "/wex2k.ini", "[MAIN]\nCONNECT_TIMEOUT=1000\n");
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, wexsvr::TRADE_KEY, wexsvr::INSTALL_PATH_VALUE, dir));
    // The kernel completes the connection in the listen queue; nobody ever reads or writes it.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);

    ComPtr<IWexSocket> socket = Create();
    ASSERT_TRUE(socket);
    Bstr key(kKey), prj("trade"), addr("127.0.0.1"), map, metered, err;
    LONG pid = 0;
    ULONG cookie = 0;
    paltest::RecorderTarget clientWnd("TestClient", "client");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(socket->Connect(key.get(), prj.get(), addr.get(), ntohs(at.sin_port), 1, 1, 1, clientWnd.hwnd(),
                              &pid, &cookie, map.Out(), metered.Out(), err.Out()),
              E_FAIL);
    const auto waited = std::chrono::steady_clock::now() - start;
    ::close(listener);
    EXPECT_GE(waited, std::chrono::milliseconds(1000));
    // The link's own wait is far longer; a loaded machine adds little to a second.
    EXPECT_LT(waited, std::chrono::seconds(12));
    EXPECT_EQ(cookie, 0u);
    socket.reset();
    EXPECT_TRUE(ServerEnds());
    qbtest::ResetRegistry();
}

TEST_F(ServerProcess, TimerOneIsCancelledByAReturningClientAndTheServersDeathIsNoticed) {
    ComPtr<IWexSocket> socket = Create();
    ASSERT_TRUE(socket);
    ASSERT_EQ(socket->AddRefClient(), S_OK);
    ASSERT_EQ(socket->ReleaseRefClient(), S_OK);  // no client and no link: timer 1 runs
    ASSERT_EQ(socket->AddRefClient(), S_OK);      // back before it ran out
    EXPECT_FALSE(PumpUntil([&] { return !Process::IsAlive(serverPid); }, std::chrono::milliseconds(450)));
    ASSERT_EQ(socket->ReleaseRefClient(), S_OK);
    // Timer 1 ends the server although this process still holds the object.
    ASSERT_TRUE(ServerEnds());
    EXPECT_EQ(socket->AddRefClient(), RPC_E_DISCONNECTED);
    Bstr key;
    EXPECT_EQ(socket->get_NewServerKey(key.Out()), RPC_E_DISCONNECTED);
}

}  // namespace
