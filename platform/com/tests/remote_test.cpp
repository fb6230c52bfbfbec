// Local servers across real processes: the test is one client, pal_com_test_client another, and
// pal_com_test_server the server that COM starts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "internal.h"
#include "pal/process.h"
#include "pal/sync.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "test_objects.h"

namespace {

using namespace pal;
using com::ComPtr;
using comtest::ITestCounter;
using comtest::ITestEvents;
using comtest::RecordingSink;
using paltest::PumpUntil;

// The limit for every wait that depends on another process. PumpUntil returns as soon as its
// condition holds, so a passing run does not spend this time.
constexpr auto kLong = std::chrono::seconds(20);

// Runs a helper program and waits (pumping this thread's messages) until it ends; its exit code.
int RunHelper(const std::string& name, const std::vector<std::string>& args) {
    // A failed start, a timeout and a missing exit code all come back as -1. Callers compare with
    // 0, so each of them fails the test.
    const DWORD pid = Process::Spawn(qbtest::HelperPath(name), args);
    if (pid == 0) return -1;
    // The zero timeout makes each Wait a mere poll. A blocking wait would keep this thread from
    // handling its messages while the helper runs.
    if (!PumpUntil([&] { return Process::Wait(pid, 0) == WAIT_OBJECT_0; }, kLong)) {
        Process::Kill(pid);
        Process::Wait(pid, 5000);
        return -1;
    }
    return Process::ExitCode(pid).value_or(-1);
}

// Each test gets a fresh fixture object, so both process ids start at 0, meaning "none started".
// Create() and StartChild() fill them in, and TearDown() kills what a test left running, so that
// the next test cannot find an old server with an old total.
class RemoteTest : public testing::Test {
protected:
    void SetUp() override {
        comtest::RegisterTestInterfaces();
        // The class is registered anew for each test because ClassesThatCannotBeServed unregisters
        // it. If this fails, the test body is skipped, but TearDown() still runs.
        ASSERT_EQ(RunHelper("pal_com_test_server", {"/RegServer"}), 0);
    }
    void TearDown() override {
        for (DWORD pid : {server_pid_, child_pid_}) {
            if (pid != 0 && Process::IsAlive(pid)) Process::Kill(pid);
        }
    }

    // Creates the server's object (starting the server) and learns the server's process.
    ComPtr<ITestCounter> Create() {
        // ASSERT macros need a function returning void, so failures are recorded with EXPECT and a
        // null pointer is returned. Callers must test the result before they use it.
        ComPtr<ITestCounter> counter;
        const HRESULT hr = CoCreateInstance(comtest::kServerClass, nullptr, CLSCTX_LOCAL_SERVER,
                                            ITestCounter::kIid, counter.put_void());
        EXPECT_EQ(hr, S_OK);
        if (FAILED(hr)) return nullptr;
        DWORD caller = 0;
        // The answer sets server_pid_, which ServerEnds() and TearDown() rely on. An object
        // process other than ours, together with our own id as the caller, shows that the call
        // really crossed a process boundary.
        EXPECT_EQ(counter->GetProcesses(&server_pid_, &caller), S_OK);
        EXPECT_EQ(caller, Process::CurrentId());
        EXPECT_NE(server_pid_, Process::CurrentId());
        return counter;
    }
    // Only the latest child is remembered, so a test that started two would leave the first to
    // itself.
    DWORD StartChild(const std::vector<std::string>& args) {
        child_pid_ = Process::Spawn(qbtest::HelperPath("pal_com_test_client"), args);
        return child_pid_;
    }
    // Needs a successful Create() before it, since it watches server_pid_. It keeps pumping while
    // it waits and returns false if the server is still alive after kLong.
    bool ServerEnds() {
        return PumpUntil([&] { return !Process::IsAlive(server_pid_); }, kLong);
    }

    DWORD server_pid_ = 0;
    DWORD child_pid_ = 0;
};

TEST_F(RemoteTest, TwoClientProcessesShareTheOneObjectAndTheServerEndsAfterTheLast) {
    ComPtr<ITestCounter> counter = Create();
    ASSERT_TRUE(counter);
    LONG total = 0;
    ASSERT_EQ(counter->Add(1, &total), S_OK);
    EXPECT_EQ(total, 1);
    // The child finds the running server and adds to the same object.
    EXPECT_EQ(RunHelper("pal_com_test_client", {"add", "10", "11"}), 0);
    // Adding 0 reads the total without changing it. Here 1 from this process and 10 from the child
    // give 11, the total that the child was also told to expect.
    ASSERT_EQ(counter->Add(0, &total), S_OK);
    EXPECT_EQ(total, 11);
    // A second creation here gives the same object (its proxy) again.
    ComPtr<ITestCounter> again;
    ASSERT_EQ(
        CoCreateInstance(comtest::kServerClass, nullptr, CLSCTX_ALL, ITestCounter::kIid, again.put_void()),
        S_OK);
    EXPECT_EQ(again, counter);
    // Dropping one of two pointers to the same proxy must not release the object, so the server
    // has to stay.
    again.reset();
    EXPECT_TRUE(Process::IsAlive(server_pid_));

    // The child has exited and this was the last pointer here, so no client is left to keep the
    // server running.
    counter.reset();
    EXPECT_TRUE(ServerEnds());
}

TEST_F(RemoteTest, ValuesTravelBothWaysAndFailuresBringTheirOutValues) {
    ComPtr<ITestCounter> counter = Create();
    ASSERT_TRUE(counter);
    struct Case {
        const char* name;
        VARIANT value;
    };
    auto make = [](VARTYPE vt, auto fill) {
        VARIANT v;
        v.vt = vt;
        fill(v);
        return v;
    };
    // The values would show a loss of sign, width or length: -7 needs its sign, 0xFFFFFFFE has the
    // top bit set, -(1 << 60) does not fit in 32 bits, and the byte string has an odd length of 3
    // and starts with a zero byte.
    Case cases[] = {
        {"empty", make(VT_EMPTY, [](VARIANT&) {})},
        {"i2", make(VT_I2, [](VARIANT& v) { v.iVal = -7; })},
        {"i4", make(VT_I4, [](VARIANT& v) { v.lVal = 0x12345678; })},
        {"ui4", make(VT_UI4, [](VARIANT& v) { v.ulVal = 0xFFFFFFFEu; })},
        {"bool", make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; })},
        {"i8", make(VT_I8, [](VARIANT& v) { v.llVal = -(1LL << 60); })},
        {"r8", make(VT_R8, [](VARIANT& v) { v.dblVal = -0.125; })},
        {"bstr", make(VT_BSTR, [](VARIANT& v) { v.bstrVal = com::BstrFromCp949("\xC7\xD1\xB1\xDB"); })},
        {"byte bstr",
         make(VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocStringByteLen("\x00\x01\x02", 3); })},
        {"bytes",
         make(VT_ARRAY | VT_UI1, [](VARIANT& v) { com::MakeByteArrayVariant("\xFF\x00\x7F\x80", 4, &v); })},
    };
    // Taken by reference because the loop clears the case's own VARIANT at the end. A copy would
    // leave a dangling pointer in the array.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        com::Bstr text(c.name);
        com::Bstr text_out;
        VARIANT out;
        ASSERT_EQ(counter->Echo(text.get(), c.value, text_out.Out(), &out), S_OK);
        EXPECT_EQ(text_out.ToCp949(), c.name);
        ASSERT_EQ(out.vt, c.value.vt);
        // Strings and arrays arrive as new allocations, so their contents are compared and not
        // their pointers.
        if (c.value.vt == VT_BSTR) {
            EXPECT_EQ(com::BstrBytes(out.bstrVal), com::BstrBytes(c.value.bstrVal));
        } else if (c.value.vt == (VT_ARRAY | VT_UI1)) {
            // The count is asserted first, so that memcmp cannot read past a shorter array.
            ASSERT_EQ(out.parray->rgsabound[0].cElements, 4u);
            EXPECT_EQ(std::memcmp(out.parray->pvData, c.value.parray->pvData, 4), 0);
        } else {
            // Compares the whole 8-byte slot whichever member was filled, so the double is
            // compared bit for bit.
            EXPECT_EQ(out.llVal, c.value.llVal);
        }
        // Both variants own their string or array, the one sent as well as the one received.
        VariantClear(&out);
        VariantClear(&c.value);
    }

    // A failed call still brings back what the method wrote.
    com::Bstr fail("fail");
    com::Bstr text_out;
    VARIANT value;
    VARIANT out;
    // TestCounter::Echo answers the text "fail" with E_FAIL after writing "failed". The proxy
    // unpacks the out values before it returns the error, which is why the text is here.
    EXPECT_EQ(counter->Echo(fail.get(), value, text_out.Out(), &out), E_FAIL);
    EXPECT_EQ(text_out.ToCp949(), "failed");

    // A pointer is not sent at all.
    LONG target = 0;
    // An address has a meaning only inside this process, so a by-reference variant cannot be
    // packed.
    VARIANT byref;
    byref.vt = VT_BYREF | VT_I4;
    byref.byref = &target;
    // The text is still "fail", so a call that reached the object would have given E_FAIL. The
    // other code shows that it stopped on the client's side.
    EXPECT_EQ(counter->Echo(fail.get(), byref, text_out.Out(), &out), RPC_E_CLIENT_CANTMARSHAL_DATA);
}

TEST_F(RemoteTest, ServerEventsReachTheClientsSink) {
    ComPtr<ITestCounter> counter = Create();
    ASSERT_TRUE(counter);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(counter.As(&container), S_OK);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(comtest::kUnknownIid, point.put()), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(ITestEvents::kIid, point.put()), S_OK);
    IID iid{};
    ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, ITestEvents::kIid);

    auto sink = com::MakeObject<RecordingSink>();
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    EXPECT_EQ(cookie, 1u);
    EXPECT_EQ(com::ClientReferenceCount(), 1);  // the server holds our sink

    // Fired during our own call: the sink runs while the call waits.
    com::Bstr text("direct");
    ASSERT_EQ(counter->Fire(5, text.get()), S_OK);
    // No pumping is needed before this check, because Fire returns only after the sink has run.
    // The size is asserted so that texts[0] exists.
    ASSERT_EQ(sink->values, std::vector<LONG>({5}));
    EXPECT_EQ(sink->texts[0], "direct");

    // Fired by another client's call: it arrives through this thread's loop.
    ASSERT_NE(StartChild({"fire", "7"}), 0u);
    ASSERT_TRUE(PumpUntil([&] { return sink->values.size() == 2; }, kLong));
    EXPECT_EQ(sink->values[1], 7);
    EXPECT_EQ(sink->texts[1], "from child");
    // Pumping goes on until the child has exited. Its exit code 0 means that its Fire call
    // succeeded.
    ASSERT_TRUE(PumpUntil([&] { return Process::Wait(child_pid_, 0) == WAIT_OBJECT_0; }, kLong));
    EXPECT_EQ(Process::ExitCode(child_pid_), 0);

    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    // A cookie is good for one Unadvise. After it the server has let go of the sink, so the
    // reference count falls from 1 to 0.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(com::ClientReferenceCount(), 0);
    // Firing without sinks still succeeds, and the sink keeps its two values from before.
    ASSERT_EQ(counter->Fire(6, text.get()), S_OK);
    EXPECT_EQ(sink->values.size(), 2u);
}

TEST_F(RemoteTest, AKilledClientsReferenceIsDropped) {
    ComPtr<ITestCounter> counter = Create();
    ASSERT_TRUE(counter);
    ASSERT_NE(StartChild({"hold", "5"}), 0u);
    LONG total = 0;
    // The child adds its 5 at a moment of its own, so the total is polled. Once it reads 5, the
    // child is known to have a reference to the object.
    ASSERT_TRUE(PumpUntil([&] { return SUCCEEDED(counter->Add(0, &total)) && total == 5; }, kLong));
    counter.reset();
    EXPECT_TRUE(Process::IsAlive(server_pid_));  // the child still holds the object
    // A killed process cannot release anything itself, so the server has to notice the client's
    // end to drop the reference and finish.
    Process::Kill(child_pid_);
    Process::Wait(child_pid_, 5000);
    EXPECT_TRUE(ServerEnds());
}

TEST_F(RemoteTest, TheServersDeathFailsCallsWithDisconnected) {
    ComPtr<ITestCounter> counter = Create();
    ASSERT_TRUE(counter);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(counter.As(&container), S_OK);
    ASSERT_TRUE(Process::Kill(server_pid_));
    // The calls below must meet a process that is really gone, so its end is awaited first.
    ASSERT_TRUE(ServerEnds());
    LONG total = 0;
    // Both proxies, the counter's and the container's, must report the loss as an error.
    EXPECT_EQ(counter->Add(1, &total), RPC_E_DISCONNECTED);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(ITestEvents::kIid, point.put()), RPC_E_DISCONNECTED);
    ComPtr<IUnknown> unknown;
    // The result is not RPC_E_DISCONNECTED: the lack of a marshaler is found without asking the
    // server.
    EXPECT_EQ(counter->QueryInterface(comtest::kUnknownIid, unknown.put_void()),
              E_NOINTERFACE);  // no marshaler
    counter.reset();
    container.reset();

    // The next creation starts a new server.
    counter = Create();
    ASSERT_TRUE(counter);
    ASSERT_EQ(counter->Add(2, &total), S_OK);
    // The new object starts from 0, so 0 + 2 gives 2, and nothing of the failed Add(1) shows up.
    // Create() has also replaced server_pid_, so TearDown() looks after the new server.
    EXPECT_EQ(total, 2);
}

// Reads `fd` until end of file or until `limit` passes; true at end of file. What was read is
// appended to `text`.
bool ReadToEnd(int fd, std::string& text, std::chrono::steady_clock::duration limit,
               const std::string& stop_at = {}) {
    // Fixed once at the start, so output that trickles in cannot extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Finding the marker returns false, just as a timeout does, so the caller has to look into
        // `text` to tell them apart. The whole text is searched, which also finds a marker split
        // over two reads.
        if (!stop_at.empty() && text.find(stop_at) != std::string::npos) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, which decides whether
        // to go on.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A pipe reports end of file only when no process has its write end open any more. The
        // test below rests on this.
        if (n == 0) return true;
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    }
}

// A client whose output is a pipe (a shell's `client | reader`) starts the server; once the
// client has ended, the reader reaches the end of its input although the server runs on.
TEST_F(RemoteTest, AServerStartedOnDemandKeepsNoneOfTheClientsStreams) {
    int out[2];
    // With O_CLOEXEC both original descriptors close at execv. Only the copies that dup2 makes as
    // standard output and error stay open in the client.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    // The strings and the argument array are built before the fork, so the child needs only dup2,
    // execv and _exit. argv points into the strings of `args`, which must stay unchanged until
    // then.
    std::string program = qbtest::HelperPath("pal_com_test_client");
    std::vector<std::string> args = {program, "hold", "5"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t client = ::fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    struct Reap {
        pid_t pid;
        int fd;
        ~Reap() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ::close(fd);
        }
    } reap{client, out[0]};

    std::string text;
    // False is the wanted result here, since true would mean that the client ended early. The next
    // line rules out a timeout.
    EXPECT_FALSE(ReadToEnd(out[0], text, kLong, "held 5\n"));
    ASSERT_NE(text.find("held 5\n"), std::string::npos) << text;
    // This process holds the object too, so that the server outlives the client.
    ComPtr<ITestCounter> counter = Create();
    ASSERT_TRUE(counter);
    LONG total = 0;
    ASSERT_EQ(counter->Add(0, &total), S_OK);
    // The client's 5 is in the total, so this is the object it created and not one in a second
    // server.
    EXPECT_EQ(total, 5) << "the client started the server";

    ASSERT_EQ(::kill(client, SIGKILL), 0);
    int status = 0;
    // Once the client is reaped its descriptors are closed. This process has closed its own write
    // end, so only the server could still keep the pipe open.
    ASSERT_EQ(::waitpid(client, &status, 0), client);
    EXPECT_TRUE(ReadToEnd(out[0], text, kLong)) << "the server holds the client's output";
    // Shows that the end of file did not come from the server's own exit.
    EXPECT_TRUE(Process::IsAlive(server_pid_));
    ASSERT_EQ(counter->Add(1, &total), S_OK);
    counter.reset();
    EXPECT_TRUE(ServerEnds());
}

TEST_F(RemoteTest, ClassesThatCannotBeServed) {
    // Without a marshaler for the interface no proxy can be made (and no server is started);
    // aggregation is refused.
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(comtest::kServerClass, nullptr, CLSCTX_LOCAL_SERVER, comtest::kUnknownIid,
                               unknown.put_void()),
              E_NOINTERFACE);
    // Any object will do as the outer one, because the request is refused for having one at all.
    auto outer = com::MakeObject<RecordingSink>();
    EXPECT_EQ(CoCreateInstance(comtest::kServerClass, outer.get(), CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               unknown.put_void()),
              CLASS_E_NOAGGREGATION);

    // Unregistered by the program's own switch.
    ASSERT_EQ(RunHelper("pal_com_test_server", {"-UnregServer"}), 0);
    ComPtr<ITestCounter> counter;
    EXPECT_EQ(CoCreateInstance(comtest::kServerClass, nullptr, CLSCTX_LOCAL_SERVER, ITestCounter::kIid,
                               counter.put_void()),
              REGDB_E_CLASSNOTREG);

    // A program that ends without registering its class object.
    com::ClassInfo quitter;
    quitter.clsid = com::MakeGuid("{3D1C7A52-61B0-4E55-9C8E-2B7F2F0C9A20}");
    quitter.local_server = "/bin/false";
    ASSERT_EQ(com::RegisterClassInfo(quitter, com::RegistrationScope::User), S_OK);
    EXPECT_EQ(CoCreateInstance(quitter.clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, unknown.put_void()),
              CO_E_SERVER_EXEC_FAILURE);
    // Now the program cannot even be started, and the caller gets the same error code.
    quitter.local_server = "/no/such/program";
    ASSERT_EQ(com::RegisterClassInfo(quitter, com::RegistrationScope::User), S_OK);
    EXPECT_EQ(CoCreateInstance(quitter.clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, unknown.put_void()),
              CO_E_SERVER_EXEC_FAILURE);
}

// Sends one raw frame to a window of the server; the answer as an HRESULT, or 1 when the message
// did not arrive.
HRESULT SendRaw(HWND to, HWND from, const std::vector<char>& bytes, ULONG_PTR data = com::impl::kFrameData) {
    COPYDATASTRUCT cds{data, static_cast<DWORD>(bytes.size()), const_cast<char*>(bytes.data())};
    DWORD_PTR result = 0;
    // SendMessageTimeout returns 0 on failure or after 10 seconds. The 1 returned then is no
    // failure code, so it cannot match an error that a test expects.
    if (SendMessageTimeout(to, WM_COPYDATA, from, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 10000,
                           &result) == 0)
        return 1;
    // Cut to 32 bits before the sign is applied, so that an answer such as 0x80010108 becomes the
    // negative HRESULT it stands for.
    return static_cast<HRESULT>(static_cast<std::uint32_t>(result));
}

// The `extra` bytes after the header are zero and stand in for arguments.
std::vector<char> FrameBytes(const com::impl::FrameHeader& h, std::size_t extra = 0) {
    std::vector<char> bytes(sizeof(h) + extra);
    std::memcpy(bytes.data(), &h, sizeof(h));
    return bytes;
}

TEST_F(RemoteTest, MalformedFramesAndStrangersAreRefused) {
    using namespace com::impl;
    ComPtr<ITestCounter> counter = Create();
    ASSERT_TRUE(counter);
    // The channel window is found by the server's process id as its title, the class window by the
    // text form of the class id.
    const HWND channel = FindWindow(kChannelClass, std::to_string(server_pid_).c_str());
    const HWND class_window = FindWindow(kClassWindowClass, StringFromCLSID(comtest::kServerClass).c_str());
    ASSERT_NE(channel, 0u);
    ASSERT_NE(class_window, 0u);
    paltest::RecorderTarget stranger("Stranger");

    // The fields not set below stay zero, including the argument size and the reference count, so
    // the header alone is a complete frame. Each bad frame is a copy with one field spoiled, so
    // the refusal can be traced to that field.
    FrameHeader good{};
    good.magic = kFrameMagic;
    good.version = kFrameVersion;
    good.kind = static_cast<std::uint16_t>(FrameKind::Call);
    good.object = 1;
    good.iid = ITestCounter::kIid;

    FrameHeader bad_magic = good;
    bad_magic.magic ^= 1;
    FrameHeader bad_kind = good;
    bad_kind.kind = 9;
    FrameHeader long_args = good;
    long_args.arg_size = 100;  // more than is there
    FrameHeader many_refs = good;
    // With entries whose size is a multiple of 4, the product is a multiple of 2^32 and becomes 0
    // in 32 bits, so the frame would seem to fit.
    many_refs.ref_count = 0x40000000;  // a size that wraps a 32-bit sum
    const std::vector<char> header_only = FrameBytes(good);
    const std::pair<const char*, std::vector<char>> frames[] = {
        {"empty", {}},
        {"short", std::vector<char>(header_only.begin(), header_only.begin() + 20)},
        {"magic", FrameBytes(bad_magic)},
        {"kind", FrameBytes(bad_kind)},
        {"args", FrameBytes(long_args, 10)},
        {"refs", FrameBytes(many_refs)},
    };
    for (const auto& [name, bytes] : frames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SendRaw(channel, stranger.hwnd(), bytes), RPC_E_INVALID_DATAPACKET);
        EXPECT_EQ(SendRaw(class_window, stranger.hwnd(), bytes), RPC_E_INVALID_DATAPACKET);
    }
    // The frame itself is well formed here. Only the data tag is wrong, and in the next line only
    // the sender is absent.
    EXPECT_EQ(SendRaw(channel, stranger.hwnd(), header_only, 0x1234), RPC_E_INVALID_DATAPACKET);
    EXPECT_EQ(SendRaw(channel, 0, header_only), RPC_E_INVALID_DATAPACKET);

    // A well-formed call from a window that holds no reference on the object.
    com::CallWriter in;
    // The same single integer that CounterProxy::Add packs.
    in.PutInt32(1000);
    FrameHeader call = good;
    // The size has to match, or the frame would be refused as malformed before the question of the
    // reference came up.
    call.arg_size = static_cast<std::uint32_t>(in.bytes().size());
    std::vector<char> bytes = FrameBytes(call);
    bytes.insert(bytes.end(), in.bytes().begin(), in.bytes().end());
    EXPECT_EQ(SendRaw(channel, stranger.hwnd(), bytes), RPC_E_DISCONNECTED);

    // The server is unharmed and the stranger's call changed nothing.
    LONG total = 0;
    ASSERT_EQ(counter->Add(1, &total), S_OK);
    // Had the stranger's 1000 been added, this would read 1001.
    EXPECT_EQ(total, 1);
}

}  // namespace
