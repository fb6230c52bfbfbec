// The request/subscribe API against the PC server's command window and real client queues in
// this process, through the registered ZuzezeDudaro class; the sign-off dialog runs on the
// offscreen window system.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "log_capture.h"
#include "logoff.h"
#include "pal/dialog.h"
#include "pal/msgbox.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "paltest/guitest.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "signoff/signoff.h"
#include "wexclient/smart_client.h"
#include "wexclient_test/local_server.h"
#include "wexmain32/wexmain32.h"
#include "wexserver/cmd_wnd.h"
#include "wexserver/restart.h"
#include "wexserver/wex_socket.h"
#include "wexshare/mng_recvq.h"
#include "wexshare/session_cipher.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"

// Called from the fixture's constructor after the registry has been reset, so each test registers
// the class anew.
QB_EXPORT_C pal::HRESULT DllRegisterServer();

namespace {

using pal::HKEY_CURRENT_USER;
using pal::Registry;
using wexshare::MEM_PB_HEAD;
using wexshare::MEM_RP_SLOT;
using wexsvr::ShareVar;

using wexcli_test::LocalServer;
using wexcli_test::MakeReply;
using wexcli_test::QueueLink;

// Texts of the message boxes in the order shown, filled by the fixture's hook. Tests compare it
// whole, so an unexpected extra box fails them too.
std::vector<std::string> g_boxes;

// The sign-off dialog's clock.
pal::DWORD g_now = 1'000'000;
// Time moves only when a test adds to g_now. The value is not reset between tests, so a test may
// rely on differences but not on the absolute tick.
pal::DWORD FakeTick() {
    return g_now;
}

// What the server object answers beyond the real socket, and what the client asked of it.
struct ServerScript {
    // Selects the logout subject at sign-off: "1" gives the customer subject and "3" the staff
    // one.
    std::string userType = "1";          // key 34
    std::vector<std::string> askedKeys;  // server keys the client asked about (key 60)
    int connects = 0;
    std::string address;
    std::int32_t port = 0;
    // Copied to offset 1160 of a 6144-byte block, so at most 4984 bytes of it are handed out.
    std::string certName;  // the subject name in the certificate context block (key 46)
};
ServerScript g_script;

// A sign-on reply whose bytes tell their offsets apart.
std::vector<std::uint8_t> SignOnRecord() {
    // The letters repeat after 26 bytes: offset 45 holds 'T' and offset 77 holds 'Z'. A slice
    // taken up to 25 bytes off its place therefore reads differently.
    std::vector<std::uint8_t> r(WEX_SIGNON_RP_LEN);
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<std::uint8_t>('A' + i % 26);
    return r;
}

// Sits between the client and the local server: it notes what the client asks, answers a few keys
// from g_script and passes the rest on to LocalServer. Tests must set g_script before the call
// that reads it.
class ScriptedServer final : public LocalServer {
public:
    using LocalServer::LocalServer;
    pal::HRESULT Connect(const std::string& key, const std::string& prj, const std::string& addr,
                         std::int32_t port, std::uint16_t protocol, std::uint16_t userType, std::int32_t pid,
                         pal::HWND wnd, std::int32_t* spid, std::uint32_t* cookie, std::string* map,
                         std::string* mutex, std::string* err) override {
        // Counted before the call is passed on, so a connect that LocalServer refuses counts as
        // well.
        ++g_script.connects;
        g_script.address = addr;
        g_script.port = port;
        return LocalServer::Connect(key, prj, addr, port, protocol, userType, pid, wnd, spid, cookie, map,
                                    mutex, err);
    }
    pal::HRESULT GetData(const std::string& k, std::int32_t key, ShareVar* a, ShareVar* b) override {
        // Keys 15, 34 and 46 are answered here and never reach LocalServer. Key 60 is only
        // recorded and still gets LocalServer's answer through the break.
        switch (key) {
            case 60:
                g_script.askedKeys.push_back(k);
                break;
            case 15:
                *a = ShareVar::Bytes(SignOnRecord());
                return pal::S_OK;
            case 34:
                *a = ShareVar::Text(g_script.userType);
                return pal::S_OK;
            case 46: {
                // The zero fill ends a shorter name. A name of 4984 bytes or more runs to the end
                // of the block and leaves no terminator, which is the case the getDN test needs.
                std::vector<std::uint8_t> block(6144, 0);
                std::copy_n(g_script.certName.begin(),
                            std::min<std::size_t>(g_script.certName.size(), 6144 - 1160),
                            block.begin() + 1160);
                *a = ShareVar::Bytes(std::move(block));
                return pal::S_OK;
            }
            default:
                break;
        }
        return LocalServer::GetData(k, key, a, b);
    }
};

// Not owned: it points at the current fixture's socket and is set before any test body can make a
// server object.
CWexSocket* g_socket = nullptr;

// Each server object made wraps the same socket. That is why a client started after WexMainEnd can
// find a link which an earlier start left behind.
std::unique_ptr<wexcli::IServerObject> MakeScriptedServer(pal::HRESULT* hr) {
    *hr = pal::S_OK;
    return std::make_unique<ScriptedServer>(*g_socket);
}

// The open sign-off dialog (a window of the dialog class), null when there is none.
pal::CWnd* FindDialog() {
    // Searches the live top-level widgets on each call, so the pointer it gives must not be kept
    // across a turn of the event loop, where the dialog may close.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        pal::CWnd* wnd = pal::CWnd::FromWidget(w);
        if (wnd != nullptr && wnd->IsWindow() && wnd->GetClassName() == pal::kDialogClassName) return wnd;
    }
    return nullptr;
}

// What the links of a test saw; kept here because a link goes when its last client closes.
struct LinkLog {
    std::vector<std::int32_t> setKeys;  // shared-data keys set on a link
    // Runs inside SetData before the base class stores key 41, so a test can look at the dialog
    // and the registry at that very step of the sign-off.
    std::function<void()> onKey41;
    std::vector<std::pair<std::string, std::string>> published;  // local publications
    // A copy of the link's own record, still readable after a sign-off has destroyed the link.
    QueueLink::Request request{};                                // the last request
    int linksMade = 0;

    bool WasSet(std::int32_t key) const { return std::count(setKeys.begin(), setKeys.end(), key) > 0; }
};
// Replaced by an empty log in the fixture's constructor. Tests also clear it after their
// preparation, so that later checks see the sign-off's steps alone.
LinkLog g_log;

// A queue link that copies requests, key changes and local publications into g_log, because the
// sign-off tests look at them after the link itself has gone.
class SignOffLink final : public QueueLink {
public:
    std::int32_t SendRQ(pal::DWORD cookie, pal::DWORD handle, std::int16_t recvType, std::int32_t mapId,
                        pal::DWORD inx, const std::string& subject, std::int32_t flag, std::int32_t timeout,
                        std::int32_t reply) override {
        // The base call comes first because it fills `last`; copying before it would log the
        // previous request.
        const std::int32_t id =
            QueueLink::SendRQ(cookie, handle, recvType, mapId, inx, subject, flag, timeout, reply);
        g_log.request = last;
        return id;
    }
    std::int32_t SetData(std::int32_t key, const ShareVar& v1, const ShareVar& v2) override {
        // Logged before the callback and the store, so the order of setKeys is the order of the
        // calls.
        g_log.setKeys.push_back(key);
        if (key == 41 && g_log.onKey41) g_log.onKey41();
        return QueueLink::SetData(key, v1, v2);
    }
    // Reads the record back from the shared request map and logs its bytes with the subject.
    // Answers 1 when it was read and 0 when the map gives no record, in which case nothing is
    // logged.
    int PublishMapped(std::int32_t mapId, const std::string& subject) override {
        mem.OpenRqMapByIndex();
        std::vector<char> data(wexshare::SIZE_DATA);
        // Carries the buffer's capacity into ReadRQ and the record's length out of it; the vector
        // is then cut to that length.
        std::int32_t len = static_cast<std::int32_t>(data.size());
        if (mem.ReadRQ(mapId, &len, data.data()) < 0) return 0;
        data.resize(static_cast<std::size_t>(len));
        g_log.published.emplace_back(subject, std::string(data.begin(), data.end()));
        return 1;
    }
};

// Runs `step` from the event loop (a modal dialog's loop too) until it answers true.
class Poller {
public:
    // Lets a test act while a blocking call such as WexLogOff runs its own loop. The step is tried
    // every 5 ms, so it must answer false quickly while its moment has not come.
    explicit Poller(std::function<bool()> step) : step_(std::move(step)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (step_()) timer_.stop();
        });
        timer_.start(5);
    }

private:
    std::function<bool()> step_;
    // Declared after step_ and therefore destroyed first, so no timeout can call a step that is
    // already gone.
    QTimer timer_;
};

// Builds a complete local server for each test: a socket whose links are SignOffLinks, a server
// object factory on top of it, and hooks for boxes and clock. Tests call Start, use the exported
// functions, and act as the host through Reply and Publish.
class WexMain32Test : public testing::Test {
protected:
    WexMain32Test() {
        paltest::GuiApp();
        g_log = {};
        qbtest::ResetRegistry();
        g_script = {};
        g_boxes.clear();
        // With the hook no real box opens, which would block the test. Every box is answered with
        // 1 at once and its text is kept.
        pal::SetMessageBoxHook([](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
            g_boxes.emplace_back(text);
            return 1;
        });
        wexmain::SetLogOffTickSource(&FakeTick);
        // Runs whenever the socket needs a new link. The socket owns the link and `link` merely
        // follows the newest one, so the pointer is stale once the last client has closed it.
        socket = wexcli_test::MakeLocalSocket([this] {
            auto l = std::make_unique<SignOffLink>();
            link = l.get();
            ++g_log.linksMade;
            return l;
        });
        EXPECT_EQ(socket->FinalConstruct(), pal::S_OK);
        // The factory dereferences g_socket, so this must be set before anything can create a
        // server object.
        g_socket = socket.get();
        wexcli::SetServerObjectFactory(&MakeScriptedServer);
        EXPECT_EQ(DllRegisterServer(), pal::S_OK);
    }
    ~WexMain32Test() override {
        // The client goes before the socket it is attached to is released. Many tests have called
        // WexMainEnd already, so a repeated call must be harmless.
        WexMainEnd();
        socket->FinalRelease();
        // The tick source and the box hook are process-wide and would otherwise carry over into
        // whatever runs after this test.
        wexmain::SetLogOffTickSource(nullptr);
        pal::SetMessageBoxHook({});
    }
    // Hands the project name over as key 36. The BSTR is allocated here and freed here after the
    // call, so ownership does not pass to WexSetData.
    static void SetProject(const char* name) {
        pal::VARIANT project, empty;
        project.vt = pal::VT_BSTR;
        project.bstrVal = pal::com::BstrFromCp949(name);
        WexSetData(36, project, empty);
        pal::VariantClear(&project);
    }
    // Root 0 is joined without a separator and root 1, below, with one. Changing either would
    // store the value under a key the start does not read.
    static std::string ServerKeyPath() { return std::string(zelGetRegistryRoot(0)) + "trade\\SVRINFO"; }
    static std::string LaunchKeyPath() { return std::string(zelGetRegistryRoot(1)) + "\\System"; }
    // Leaves the PORT value and the launch key as they are, so a test can prepare them first. The
    // ASSERT leaves only this helper: the calling test goes on after a failed start.
    void Start() {
        SetProject("TRADE");
        Registry::SetString(HKEY_CURRENT_USER, ServerKeyPath(), "SERVER", kAddress);
        ASSERT_EQ(WexMainStart(), 1) << (g_boxes.empty() ? "" : g_boxes.back());
    }
    // Answers the link's latest request as the host would. The index, id and subject all come from
    // that request, so a request must have been sent before, and an older one cannot be answered
    // once another has followed.
    void Reply(const std::vector<std::uint8_t>& data) {
        // Allocated on the heap as one whole slot; the subject and data must fit its fixed arrays,
        // as no length is checked here.
        auto slot = std::make_unique<MEM_RP_SLOT>();
        slot->lIndexID = static_cast<std::int32_t>(link->last.inx);
        // After a send, nextId is the id the link gave to that request.
        slot->lRqID = link->nextId;
        slot->lPartCode = wexcli::NC_CF_SINGLE;
        slot->lDataLen = static_cast<std::int32_t>(data.size());
        std::strcpy(slot->szSubject, link->last.subject.c_str());
        std::memcpy(slot->szData, data.data(), data.size());
        ASSERT_GE(link->recvq.AddRP(link->cookie, slot.get()), 0);
    }
    // Puts one publication into the link's receive queue. The call does not wait for delivery: the
    // windows see the record once the test runs the event loop.
    void Publish(const char* subject, const std::string& data) {
        MEM_PB_HEAD pb{};
        pb.bIsUsed = 1;
        std::strcpy(pb.szSubject, subject);
        pb.lDataLen = static_cast<std::int32_t>(data.size());
        std::memcpy(pb.szData, data.data(), data.size());
        std::int32_t count = 0;
        ASSERT_EQ(link->recvq.AddPB(link->cookie, &pb, &count), 0);
    }

    static constexpr const char* kAddress = "10.20.30.40";
    std::unique_ptr<CWexSocket> socket;
    // Valid only while some client holds the link. After a completed sign-off, look at g_log
    // instead.
    SignOffLink* link = nullptr;
    paltest::RecorderTarget wnd{"Screen", "screen"};
};

// Without a client each function has its own failure value: -2 from the reply readers, -1 from
// WexGetPb and GetWexSystemInfo, 0 from those that give an id or a success. Callers tell these
// apart, so they are fixed one by one.
TEST_F(WexMain32Test, NotStartedValues) {
    char buf[64] = {};
    EXPECT_EQ(WexGetRpSize(10), -2);
    EXPECT_EQ(WexGetRp(0, 10, buf, buf, 10, nullptr, buf, 0, nullptr), -2);
    EXPECT_EQ(WexGetPb(1, buf, 10), -1);
    EXPECT_EQ(GetWexSystemInfo("MID", buf), -1);
    EXPECT_EQ(WexRq(wnd.hwnd(), "a.b", "x", 1, 0, 20, 1, 0, 0), 0);
    EXPECT_EQ(WexRqNgi(wnd.hwnd(), "a.b", "x", 1, 0, 20, nullptr, 1, 0), 0);
    EXPECT_EQ(WexGetRpNgi(10, buf, buf, 10, nullptr, nullptr, buf, 0, 0), 0);
    EXPECT_EQ(WexSbExt(wnd.hwnd(), "a.b", 0, 0), 0);
    EXPECT_EQ(WexGetPostPb(1, buf, 10, nullptr), 0);
    EXPECT_EQ(WexDisConnect(), 0);
    EXPECT_EQ(WexSignOff(1, "Quillbarrow", 1), 0);
    std::strcpy(buf, "kept");
    // Nothing is written without a client, so the caller's old text stays in the buffer.
    GetWexErrorMsg(400, 4, buf);
    EXPECT_STREQ(buf, "kept");
}

// getDN writes the certificate's subject name into a text buffer (WEX_TEXT_BUF bytes) and its
// length into *pnLen, whatever *pnLen held before: a small leftover value cuts nothing, a large
// one lets nothing past the buffer. A name that fills the block is cut to the buffer.
TEST_F(WexMain32Test, TheCertificateNameFillsTheTextBufferWhateverTheLengthHeldBefore) {
    Start();
    const std::string name = "CN=Hong Gildong,OU=Retail,O=Quillbarrow";
    // Exactly 4984 bytes, the whole room behind offset 1160, so the block holds no zero after the
    // name and the cut must come from the buffer's size.
    const std::string full(6144 - 1160, 'n');
    struct Row {
        const std::string* certName;
        int before;
        std::size_t expected;
    };
    // The name is 39 characters long. A leftover 3 would cut it if it were taken as a limit, while
    // 1048576 and -5 would do no good as a buffer size.
    const Row rows[] = {{&name, 0, name.size()},
                        {&name, 3, name.size()},
                        {&name, 1 << 20, name.size()},
                        {&full, 0, WEX_TEXT_BUF - 1},
                        {&full, 1 << 20, WEX_TEXT_BUF - 1},
                        {&full, -5, WEX_TEXT_BUF - 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.certName->size() << " " << r.before);
        g_script.certName = *r.certName;
        // The 64 '#' bytes behind the official size are a guard zone; a single byte written past
        // WEX_TEXT_BUF changes them.
        std::vector<char> buffer(WEX_TEXT_BUF + 64, '#');
        int len = r.before;
        ASSERT_EQ(getDN(buffer.data(), &len), 1);
        EXPECT_EQ(len, static_cast<int>(r.expected));
        // Read as a C string, so this also proves the terminator: a full name gives WEX_TEXT_BUF -
        // 1 characters and the zero takes the last place.
        EXPECT_EQ(std::string(buffer.data()), r.certName->substr(0, r.expected));
        EXPECT_EQ(std::string(buffer.data() + WEX_TEXT_BUF, 64), std::string(64, '#'));
    }
}

// Follows a reply through its life: the request gives an id, the window message brings that id and
// a map id, and the map id is then used to ask the size and read the data. A successful read uses
// the reply up; a failed one for lack of room does not.
TEST_F(WexMain32Test, RequestReplyReachesTheWindowAndFailuresGiveNoSize) {
    Start();
    // A second start while connected answers 1 and leaves the running client alone.
    EXPECT_EQ(WexMainStart(), 1);
    EXPECT_EQ(IsConnected(), 1);
    const int id = WexRq(wnd.hwnd(), "jxots.acct.inq", "abc", 3, 0, 20, 1, 0, 0);
    ASSERT_GE(id, 10);
    // The caller's data begins at offset 220 of the request body, behind the header.
    EXPECT_EQ(std::string(link->last.body.data() + 220, 3), "abc");
    Reply(MakeReply("BODY", "ok"));
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP));
    const auto m = wnd.MessagesOf(wexcli::WM_WEX_RP).front();
    EXPECT_EQ(static_cast<int>(m.wParam), id);
    const int mapId = static_cast<int>(m.lParam);
    EXPECT_EQ(WexGetRpSize(mapId), 4);
    char subject[WEX_SUBJECT_BUF + 8], msg[WEX_TEXT_BUF + 8], data[16] = {};
    // Filled with 'X' so that the byte just behind WEX_SUBJECT_BUF shows whether the subject was
    // written beyond its size.
    std::memset(subject, 'X', sizeof subject);
    std::memset(msg, 'X', sizeof msg);
    int flag = 0, order = -1;
    EXPECT_EQ(WexGetRp(0, mapId, subject, data, sizeof data, &flag, msg, 0, &order), 4);
    EXPECT_EQ(std::string(data, 4), "BODY");
    EXPECT_STREQ(subject, "jxots.acct.inq");
    // The subject is appended in brackets to the host's "ok".
    EXPECT_EQ(std::string(msg), "ok(jxots.acct.inq)");
    EXPECT_EQ(subject[WEX_SUBJECT_BUF], 'X');
    // The reply was handed out: a second read fails without a size.
    EXPECT_EQ(WexGetRp(0, mapId, subject, data, sizeof data, &flag, msg, 0, nullptr), -1);
    EXPECT_NE(flag & 0x20000000, 0);
    // No id is given for this subject although the client is connected; 0 is the same answer as
    // without a client.
    EXPECT_EQ(WexRq(wnd.hwnd(), "multi.sbc", "", 0, 0, 20, 1, 0, 0), 0);

    // A buffer too small: no size, the Err bit, and a message that says why; the reply stays
    // for a read with room enough.
    wnd.Clear();
    ASSERT_GE(WexRq(wnd.hwnd(), "jxots.acct.inq", "abc", 3, 0, 20, 1, 0, 0), 10);
    Reply(MakeReply("BODYBODY", "ok"));
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP));
    const int kept = static_cast<int>(wnd.MessagesOf(wexcli::WM_WEX_RP).front().lParam);
    // The reply has 8 bytes and the buffer room for 4, giving -2. A reply already read gives -1,
    // so the caller can tell "try again with more room" from "nothing there".
    EXPECT_EQ(WexGetRp(0, kept, subject, data, 4, &flag, msg, 0, nullptr), -2);
    // Compared whole: the flag is set anew by the read and holds nothing but the Err bit.
    EXPECT_EQ(flag, 0x20000000);
    EXPECT_EQ(std::string(msg), "00000 Data buffer size is too small!(jxots.acct.inq), Src(8)>Trg(4)");
    EXPECT_EQ(WexGetRp(0, kept, subject, data, sizeof data, &flag, msg, 0, nullptr), 8);
    EXPECT_EQ(std::string(data, 8), "BODYBODY");

    // A reply without a message reads an empty one, whatever the replies read before it said.
    wnd.Clear();
    ASSERT_GE(WexRq(wnd.hwnd(), "jxots.acct.inq", "abc", 3, 0, 20, 1, 0, 0), 10);
    Reply(MakeReply("BODY"));
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP));
    const int quiet = static_cast<int>(wnd.MessagesOf(wexcli::WM_WEX_RP).front().lParam);
    // msg still holds the text of the read before, so an empty result proves that the buffer is
    // written even when there is no message.
    EXPECT_EQ(WexGetRp(0, quiet, subject, data, sizeof data, &flag, msg, 0, nullptr), 4);
    EXPECT_EQ(std::string(msg), "");
}

// Compares two deliveries. With type 5 the record lives while the window handles its message, so
// it must be read in the handler; with type 4 it is posted and stays until the first fetch, even
// one that fails for its size.
TEST_F(WexMain32Test, PublicationsAreReadOnlyFromLiveRecords) {
    Start();
    const int id = WexSbExt(wnd.hwnd(), "a.b.c", 5, 0);  // subscription type 5, window delivery
    ASSERT_GE(id, 10);
    pal::LPARAM seen = 0;
    std::string got;
    wnd.Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        char buf[8] = {};
        seen = m.lParam;
        // "DATA" needs 4 bytes and 3 are offered, so the answer is 0, yet the record stays: the
        // next read with 4 gets it.
        EXPECT_EQ(WexGetPb(m.lParam, buf, 3), 0);  // larger than the buffer
        const int n = WexGetPb(m.lParam, buf, 4);
        // A failed read counts as length 0; a negative value cast to size_t would become a huge
        // length.
        got.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        return 0;
    });
    Publish("a.b.c", "DATA");
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_PB));
    EXPECT_EQ(got, "DATA");
    char buf[8] = {};
    EXPECT_EQ(WexGetPb(seen, buf, sizeof buf), 0);  // the record is gone after its delivery
    // Both answer 1: the subscription type 5 and the id that WexSbExt gave, which is at least 10
    // and so cannot be mistaken for a type.
    EXPECT_EQ(WexSbc(wnd.hwnd(), 5), 1);
    EXPECT_EQ(WexSbc(wnd.hwnd(), id), 1);

    // The earlier handler reads the record itself. Left in place, it would fetch the posted record
    // before the test could.
    wnd.Answer(wexcli::WM_WEX_PB, pal::LRESULT{0});
    wnd.Clear();
    ASSERT_GE(WexSbExt(wnd.hwnd(), "p.q", 4, 0), 10);
    Publish("p.q", "POSTED");
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_PB));
    const pal::LPARAM key = wnd.MessagesOf(wexcli::WM_WEX_PB).front().lParam;
    // Read after the handler has returned, which works for a posted record. The 6 is the length of
    // "POSTED".
    EXPECT_EQ(WexGetPb(key, buf, sizeof buf), 6);
    EXPECT_EQ(std::string(buf, 6), "POSTED");
    // The fetch above removed the record for both readers; they report it differently,
    // WexGetPostPb with -1 and WexGetPb with 0.
    EXPECT_EQ(WexGetPostPb(key, buf, sizeof buf, nullptr), -1);
    EXPECT_EQ(WexGetPb(key, buf, sizeof buf), 0);

    // A posted record is fetched before its size is checked: a buffer too small gets nothing
    // and the record is gone, as with WexGetPostPb.
    wnd.Clear();
    Publish("p.q", "POSTED");
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_PB));
    const pal::LPARAM small = wnd.MessagesOf(wexcli::WM_WEX_PB).front().lParam;
    std::memset(buf, 0, sizeof buf);
    // One byte short of the 6 needed. Unlike the type 5 record above, this one cannot be read
    // again with a larger buffer.
    EXPECT_EQ(WexGetPb(small, buf, 5), 0);
    EXPECT_EQ(std::string(buf), "");
    EXPECT_EQ(WexGetPb(small, buf, sizeof buf), 0);
    EXPECT_EQ(WexGetPostPb(small, buf, sizeof buf, nullptr), -1);
}

// A burst of posted publications reaches every subscribed window whole and in order, each
// record read with WexGetPb: a window's handler that runs a nested loop in the middle of the run
// gets the rest inside it (and so does every other window), and a window destroyed during the
// run leaves the others their records.
TEST_F(WexMain32Test, APostedRunReachesEachWindowInOrderThroughANestedLoopAndPastADestroyedWindow) {
    Start();
    // Sets the turning points too: the window `gone` is destroyed at wnd's 100th record and the
    // nested loop starts at its 200th.
    constexpr std::size_t kRecords = 400;
    paltest::RecorderTarget other{"Screen", "other"};
    // Held by pointer so that wnd's handler can destroy it in the middle of the run. Its handle is
    // saved because it is still needed as a map key afterwards.
    auto gone = std::make_unique<paltest::RecorderTarget>("Screen", "gone");
    const pal::HWND goneHwnd = gone->hwnd();
    for (const pal::HWND h : {wnd.hwnd(), other.hwnd(), goneHwnd})
        ASSERT_GE(WexSbExt(h, "run.x", 4, 0), 10);

    std::map<pal::HWND, std::vector<std::string>> got;
    auto read = [&got](pal::HWND h, const paltest::RecordedMessage& m) {
        char buf[32] = {};
        const int n = WexGetPb(m.lParam, buf, sizeof buf);
        // A failed read is kept as an empty string, so it shows up as a difference from `sent`
        // instead of being lost.
        got[h].emplace_back(buf, static_cast<std::size_t>(std::max(n, 0)));
    };
    QEventLoop* inner = nullptr;
    bool restInsideNested = false;
    gone->Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        read(goneHwnd, m);
        return 0;
    });
    other.Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        read(other.hwnd(), m);
        // Ends the nested loop at this window's last record. Outside that loop `inner` is null and
        // nothing is stopped.
        if (got[other.hwnd()].size() == kRecords && inner != nullptr) inner->quit();
        return 0;
    });
    wnd.Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        read(wnd.hwnd(), m);
        const std::size_t n = got[wnd.hwnd()].size();
        // Destroys another receiver from within a delivery, while records for it are still
        // outstanding.
        if (n == kRecords / 4) gone.reset();
        // True once, since n grows by one with each record, so the records handled inside the
        // nested loop do not start a further one.
        if (n == kRecords / 2) {
            QEventLoop nested;
            // An upper bound: if the rest never arrives inside the loop, the test fails after 60
            // seconds instead of hanging.
            QTimer::singleShot(60000, &nested, &QEventLoop::quit);
            inner = &nested;
            nested.exec();
            inner = nullptr;
            // The loop ends on the other window's last record, so wnd must have had all 400 by
            // then as well. Records kept back until this handler returns would leave the flag
            // false.
            restInsideNested = got[wnd.hwnd()].size() == kRecords && got[other.hwnd()].size() == kRecords;
        }
        return 0;
    });

    std::vector<std::string> sent;
    for (std::size_t i = 1; i <= kRecords; ++i) {
        char data[16];
        // Numbered r0001 to r0400, so a lost, doubled or swapped record shows in the comparison.
        std::snprintf(data, sizeof data, "r%04zu", i);
        sent.emplace_back(data);
        Publish("run.x", data);
    }
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_PB, kRecords, std::chrono::seconds(60)))
        << wnd.Count(wexcli::WM_WEX_PB);
    ASSERT_TRUE(other.WaitFor(wexcli::WM_WEX_PB, kRecords, std::chrono::seconds(60)))
        << other.Count(wexcli::WM_WEX_PB);
    EXPECT_TRUE(restInsideNested);
    EXPECT_EQ(got[wnd.hwnd()], sent);
    EXPECT_EQ(got[other.hwnd()], sent);
    const std::vector<std::string>& early = got[goneHwnd];
    // The window goes during wnd's 100th record. Whether it already had that record depends on the
    // order of delivery, so 99 is enough.
    EXPECT_GE(early.size(), kRecords / 4 - 1);
    EXPECT_LT(early.size(), kRecords);
    // What it did receive must be the beginning of the run without a gap.
    EXPECT_TRUE(std::equal(early.begin(), early.end(), sent.begin()));
    EXPECT_FALSE(pal::IsWindow(goneHwnd));
}

// Supplies a fixed screen number. It has four digits while the header field has five, so the
// padding to "01234" is tested as well.
class ScreenSink final : public wexexp::IWEXEXPORTSINK {
public:
    void Reserved() override {}
    int GetScreenNumber(pal::HWND) override { return 1234; }
    virtual ~ScreenSink() = default;
};

TEST_F(WexMain32Test, LayoutRequestTakesTheScreenNumberAndWaitsForItsReply) {
    Start();
    // Static because the pointer handed over is not taken back: the fixture's destructor still
    // calls WexMainEnd after the test's locals are gone.
    static ScreenSink sink;
    WexExportSinkSetting(nullptr, &sink);
    char header[WEX_SESSION_HEADER_LEN] = "75000";
    const int id = WexRqNgi(wnd.hwnd(), "jxots.layout", "xyz", 3, 0, 20, header, 1, 0);
    // "75000" in the header is replaced by the sink's number in the caller's own buffer, and the
    // same digits go out at offset 203 of the body.
    EXPECT_EQ(std::string(header, 5), "01234");
    ASSERT_GE(id, 10);
    EXPECT_EQ(std::string(link->last.body.data() + 203, 5), "01234");
    std::memcpy(header, "75500", 5);
    // "75500" is not replaced, although the sink is still set. This is also the request that the
    // reply below answers.
    WexRqNgi(wnd.hwnd(), "jxots.layout", "xyz", 3, 0, 20, header, 1, 0);
    EXPECT_EQ(std::string(header, 5), "75500");
    Reply(MakeReply("NGI", ""));
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP));
}

TEST_F(WexMain32Test, RestartIsAskedAndArmedThroughTheClient) {
    // Starts at -1 to show that a call without a client leaves the count unwritten.
    int others = -1;
    EXPECT_EQ(WexRestartVadro(&others), 0);  // not started
    EXPECT_EQ(others, -1);
    EXPECT_EQ(WexRestartVadroConfirm(), 0);

    Start();
    // Copied because the confirmed restart below puts the server's own cookie into the link.
    const pal::DWORD cookie = link->cookie;  // the client's attachment
    ASSERT_NE(cookie, 0u);
    ASSERT_EQ(socket->GetClientRefCount(), 1);

    // Another client process holds the server: the restart is refused and nothing is armed.
    socket->AddRefClient();
    EXPECT_EQ(WexRestartVadro(&others), 1);
    // Counts the clients besides the caller: one was added by hand, so two hold the socket and one
    // is another.
    EXPECT_EQ(others, 1);
    EXPECT_EQ(WexRestartVadroConfirm(), 1);  // S_FALSE is an answer, not a failure
    // Zero means that no restart is armed.
    EXPECT_EQ(socket->GetRestartCookie(), 0u);
    socket->ReleaseRefClient();

    // The only client: the server attaches itself to the link and records the launch key; the
    // restart waits for this process, the one that asked.
    EXPECT_EQ(WexRestartVadro(&others), 1);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(WexRestartVadroConfirm(), 1);
    const pal::DWORD own = socket->GetRestartCookie();
    EXPECT_NE(own, 0u);
    EXPECT_NE(own, cookie);
    EXPECT_EQ(link->cookie, own);  // the server attached itself to the same link
    EXPECT_NE(socket->FindCookie(own), nullptr);
    // This process and the server itself. The second reference keeps the link alive when this
    // process ends.
    EXPECT_EQ(socket->GetClientRefCount(), 2);
    const auto launchKey =
        pal::Registry::GetString(pal::HKEY_CURRENT_USER, wexsvr::TRADE_SYSTEM_KEY, wexsvr::CONN_KEY_VALUE);
    ASSERT_TRUE(launchKey);
    EXPECT_FALSE(launchKey->empty());
    pal::Registry::DeleteValue(pal::HKEY_CURRENT_USER, wexsvr::TRADE_SYSTEM_KEY, wexsvr::CONN_KEY_VALUE);
}

// The cipher's trace lines show the call, its length and cipher bytes, never the plain text, with
// separate buffers and in place alike.
TEST_F(WexMain32Test, TheCipherLogShowsCipherBytesButNeverThePlainText) {
    Start();
    std::uint8_t key[wexshare::SESSION_KEY_LEN];
    // Gives 1, 8, 15 and so on: a key of differing bytes.
    for (std::size_t i = 0; i < sizeof key; ++i)
        key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ASSERT_EQ(WexSetSessionKey(key, sizeof key), 1);
    // The first 8 bytes as 16 capital hex digits, the form searched for in the log. Each snprintf
    // writes two digits and a zero which the next one overwrites.
    const auto hex = [](const unsigned char* p) {
        char text[17] = {};
        for (int i = 0; i < 8; ++i)
            std::snprintf(text + 2 * i, 3, "%02X", p[i]);
        return std::string(text);
    };
    unsigned char plain[16];
    // Exactly 16 characters, so no terminator is copied. Its first 8 bytes read 5345435245543132
    // in hex, the text that must not appear.
    std::memcpy(plain, "SECRET12PASSWORD", sizeof plain);

    // Created after the key is set, so the counts below cover the four cipher calls alone.
    wexshare_test::LogCapture log;
    unsigned char cipher[16] = {}, back[16] = {};
    ASSERT_EQ(WexEncryptData(cipher, plain, sizeof plain), 1);
    ASSERT_EQ(WexDecryptData(back, cipher, sizeof cipher), 1);
    EXPECT_EQ(std::memcmp(back, plain, sizeof plain), 0);
    unsigned char in_place[16];
    std::memcpy(in_place, plain, sizeof plain);
    // A null target means that the second buffer is both source and target.
    ASSERT_EQ(WexEncryptData(nullptr, in_place, sizeof in_place), 1);
    // Taken before the decryption overwrites the cipher bytes in the same buffer.
    const std::string in_place_cipher = hex(in_place);
    ASSERT_EQ(WexDecryptData(nullptr, in_place, sizeof in_place), 1);
    EXPECT_EQ(std::memcmp(in_place, plain, sizeof plain), 0);

    // Two encryptions and two decryptions, each with one line before and one after, all 16 bytes
    // long.
    EXPECT_EQ(log.Count("before (16)"), 4) << log.All();
    EXPECT_EQ(log.Count("after (16)"), 4) << log.All();
    EXPECT_TRUE(log.Contains(hex(cipher))) << log.All();
    EXPECT_TRUE(log.Contains(in_place_cipher)) << log.All();
    EXPECT_FALSE(log.Contains(hex(plain))) << log.All();
}

// Z prints a blank for a leading zero and 9 always prints a digit, so 0 is "  0" with ZZ9 but all
// blank with ZZZ. A comma before the first digit is blanked, a sign stands directly before the
// first digit, and a tail of 3 keeps the last three characters.
TEST(WexMain32Format, NumberPictures) {
    struct Case {
        const char* picture;
        int value, sign, tail;
        const char* expected;
    } cases[] = {
        {"ZZZ,ZZ9", 1234, 0, 0, "  1,234"},
        {"ZZZ,ZZ9", 12, 0, 0, "     12"},
        {"ZZZ,ZZ9", 1234, '-', 0, " -1,234"},
        {"ZZZ,ZZ9", 1234, 0, 3, "234"},
        {"ZZ9", 0, 0, 0, "  0"},
        {"ZZZ", 0, 0, 0, "   "},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ds_format(c.picture, c.value, c.sign, c.tail), c.expected)
            << c.picture << " " << c.value;
}

// ---- start ----

// After a failed start WexMainStart answers 1 without reading anything; ConnectPCWex does not
// report a connection it has not got: it connects.
TEST_F(WexMain32Test, AStartedHolderAnswersOneAndConnectPCWexConnectsWhatIsNotConnected) {
    SetProject("TRADE");
    EXPECT_EQ(WexMainStart(), 0);  // no server address stored
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes.back(), "Failed to get server IP");
    EXPECT_EQ(WexGetRpSize(10), -2);  // the client was released
    Registry::SetString(HKEY_CURRENT_USER, ServerKeyPath(), "SERVER", kAddress);
    // The address is stored by now, but the holder left by the failed start answers without
    // looking, so no connect is counted.
    EXPECT_EQ(WexMainStart(), 1);
    EXPECT_EQ(g_script.connects, 0);
    EXPECT_EQ(IsConnected(), 0);
    EXPECT_EQ(ConnectPCWex(wexcli_test::kKey.c_str(), "trade"), 1);
    EXPECT_EQ(g_script.connects, 1);
    EXPECT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(IsConnected(), 1);
    // Connected, it answers 1 at once.
    EXPECT_EQ(ConnectPCWex(wexcli_test::kKey.c_str(), "trade"), 1);
    EXPECT_EQ(g_script.connects, 1);
}

// Each case must show exactly one box and stop before the server is asked to connect, whichever of
// the two entry points is used.
TEST_F(WexMain32Test, StartFailuresShowTheirBoxAndGiveZero) {
    struct Case {
        const char* name;
        const char* project;
        const char* server;  // null: no value stored
        bool explicitKey;    // ConnectPCWex instead of WexMainStart
        const char* box;
    } cases[] = {
        {"no project", "", kAddress, false, "Set PROJECT name."},
        {"no project, given key", "", kAddress, true, "Set PROJECT name."},
        {"no server", "TRADE", nullptr, false, "Failed to get server IP"},
        {"empty server", "TRADE", "", false, "Failed to get server IP"},
        {"no server, given key", "TRADE", nullptr, true, "Failed to get server IP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_boxes.clear();
        SetProject(c.project);
        if (c.server != nullptr)
            Registry::SetString(HKEY_CURRENT_USER, ServerKeyPath(), "SERVER", c.server);
        else
            Registry::DeleteValue(HKEY_CURRENT_USER, ServerKeyPath(), "SERVER");
        EXPECT_EQ(c.explicitKey ? ConnectPCWex(wexcli_test::kKey.c_str(), c.project) : WexMainStart(), 0);
        EXPECT_EQ(g_boxes, std::vector<std::string>{c.box});
        EXPECT_EQ(g_script.connects, 0);
        // Removes the holder that the failed start left. Without this the next WexMainStart would
        // answer 1 and the next case would not be tried at all.
        WexMainEnd();
    }
}

TEST_F(WexMain32Test, StoredPortZeroConnectsToPort80) {
    struct Case {
        const char* name;
        bool stored;
        pal::DWORD port;
        std::int32_t expected;
    } cases[] = {{"none", false, 0, 80}, {"zero", true, 0, 80}, {"own", true, 8080, 8080}};
    // A missing value and a stored 0 both give 80, while 8080 is taken as it is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            Registry::SetDword(HKEY_CURRENT_USER, ServerKeyPath(), "PORT", c.port);
        else
            Registry::DeleteValue(HKEY_CURRENT_USER, ServerKeyPath(), "PORT");
        Start();
        EXPECT_EQ(g_script.address, kAddress);
        EXPECT_EQ(g_script.port, c.expected);
        // The address the start used is handed to the link's store.
        EXPECT_EQ(link->data[30].text, kAddress);
        // Ends the client so that the next Start connects again and reads the new port;
        // g_script.port would otherwise keep the last case's value.
        WexMainEnd();
    }
}

// A launch key counts only in the form of 38 characters with braces and with dashes in their
// places. With anything else the start must succeed and not ask the server about the key.
TEST_F(WexMain32Test, MalformedLaunchKeysGiveNoServerKey) {
    const char* values[] = {
        nullptr,                                    // none stored
        "11111111-2222-3333-4444-555555555555",     // 36 characters, no braces
        "{111111112-222-3333-4444-555555555555}",   // a dash out of place
        "{11111111-2222-3333-4444_555555555555}",   // a dash missing
        "{11111111-2222-3333-4444-555555555555",    // 37 characters
        "{11111111-2222-3333-4444-555555555555}}",  // 39 characters
    };
    for (const char* value : values) {
        SCOPED_TRACE(value ? value : "none");
        if (value != nullptr)
            Registry::SetString(HKEY_CURRENT_USER, LaunchKeyPath(), "ncConnKey", value);
        else
            Registry::DeleteValue(HKEY_CURRENT_USER, LaunchKeyPath(), "ncConnKey");
        g_script.askedKeys.clear();
        Start();  // the client has the server make a new key
        EXPECT_TRUE(g_script.askedKeys.empty());
        if (value != nullptr) {
            // The malformed value is left in the registry as it was.
            EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, LaunchKeyPath(), "ncConnKey").value_or(""),
                      value);
        }
        WexMainEnd();
    }
}

// After a restart the launch key names the link the server kept: the start attaches to it. The
// key is passed whole; its 36 inner characters name no link.
TEST_F(WexMain32Test, TheLaunchKeyOfARestartAttachesToTheKeptLink) {
    // The armed restart gives the server its own hold on the link, so the link outlives WexMainEnd
    // and its key can be used by the next start.
    Start();
    int others = -1;
    ASSERT_EQ(WexRestartVadro(&others), 1);
    ASSERT_EQ(WexRestartVadroConfirm(), 1);
    const std::string key = Registry::GetString(HKEY_CURRENT_USER, LaunchKeyPath(), "ncConnKey").value_or("");
    ASSERT_EQ(key.size(), 38u);
    WexMainEnd();
    const int made = g_log.linksMade;

    g_script.askedKeys.clear();
    // The key has 38 characters; dropping the first and last leaves the 36 between the braces.
    const int inner = ConnectPCWex(key.substr(1, 36).c_str(), "trade");
    EXPECT_EQ(g_script.askedKeys, std::vector<std::string>{key.substr(1, 36)});
    EXPECT_TRUE(inner == 0 || g_log.linksMade > made);  // refused, or a link of its own
    WexMainEnd();

    g_script.askedKeys.clear();
    const int before = g_log.linksMade;
    Start();
    EXPECT_EQ(g_script.askedKeys, std::vector<std::string>{key});
    // A key that was not recognised would have made the socket build a new link and raised the
    // count.
    EXPECT_EQ(g_log.linksMade, before);  // the kept link, no new one
    EXPECT_EQ(IsConnected(), 1);
}

TEST_F(WexMain32Test, ConnectErrorTextsComeFromTheClient) {
    Start();
    char text[WEX_TEXT_BUF] = "kept";
    // Once the client exists the old text is replaced; the same call before a start leaves the
    // buffer alone.
    GetWexErrorMsg(400, 4, text);
    EXPECT_STREQ(text, "[MID_INUSE     ]Server is out of order. Please try again later.");
    GetWexErrorMsg(0, 0, text);
    EXPECT_STREQ(text, "");
}

// ---- sign-off ----

TEST_F(WexMain32Test, SignOffOnlyInTheLastClientProcess) {
    Start();
    // An armed restart attaches the server itself to the link: two clients.
    int others = -1;
    ASSERT_EQ(WexRestartVadro(&others), 1);
    ASSERT_EQ(WexRestartVadroConfirm(), 1);
    // The start and the restart have set keys of their own, so the log is emptied for the checks
    // that the refused sign-off set none.
    g_log = {};
    // The address under which the sign-off looks for the NetCtrl entry. It is set so that an entry
    // left standing proves the refusal and not a missing address.
    link->data[31] = ShareVar::Text(kAddress);
    const std::string entry = std::string(zelGetRegistryRoot(1)) + "\\NetCtrl\\" + kAddress;
    ASSERT_TRUE(Registry::CreateKey(HKEY_CURRENT_USER, entry + "\\ HT "));
    EXPECT_EQ(WexSignOff(7, "Quillbarrow", 1), 0);
    EXPECT_TRUE(Registry::KeyExists(HKEY_CURRENT_USER, entry + "\\ HT "));
    EXPECT_TRUE(g_log.request.subject.empty());  // no logout request
    EXPECT_TRUE(g_log.setKeys.empty());
    EXPECT_EQ(IsConnected(), 1);
}

TEST_F(WexMain32Test, WithoutWaitingTheDialogEndsByItselfAfterTheReplySteps) {
    Start();
    link->data[31] = ShareVar::Text(kAddress);
    const std::string entry = std::string(zelGetRegistryRoot(1)) + "\\NetCtrl\\" + kAddress;
    ASSERT_TRUE(Registry::CreateKey(HKEY_CURRENT_USER, entry + "\\other"));
    // Both start with the opposite of the expected value, so the test fails if the callback never
    // runs.
    bool dialogAt41 = false, entryAt41 = true;
    g_log.onKey41 = [&] {
        dialogAt41 = FindDialog() != nullptr;
        entryAt41 = Registry::KeyExists(HKEY_CURRENT_USER, entry);
    };
    // The last argument 1 means not waiting for the host. No reply is sent in this test, and the
    // call still comes back with 1.
    EXPECT_EQ(WexSignOff(0x11223344, "Quillbarrow", 1), 1);
    EXPECT_TRUE(dialogAt41);
    EXPECT_FALSE(entryAt41);
    EXPECT_EQ(FindDialog(), nullptr);
    EXPECT_TRUE(g_log.WasSet(99));
    // The check value reached the server as a local publication before the link closed.
    ASSERT_EQ(g_log.published.size(), 1u);
    EXPECT_EQ(g_log.published[0].first, "pclocalpb.checksignon");
    ASSERT_EQ(g_log.published[0].second.size(), 4u);
    std::int32_t value = 0;
    // The value travels as the four raw bytes of an int32 in the machine's own order.
    std::memcpy(&value, g_log.published[0].second.data(), 4);
    EXPECT_EQ(value, 0x11223344);
    EXPECT_EQ(IsConnected(), 0);
    EXPECT_TRUE(g_boxes.empty());
}

// WexLogOff blocks in the modal dialog, so the poller plays the host from inside its loop and the
// checks follow once the call has returned.
TEST_F(WexMain32Test, TheHostReplyEndsTheWaitingDialogWithOk) {
    Start();
    std::string caption, text;
    bool centred = false;
    Poller reply([&] {
        pal::CWnd* dlg = FindDialog();
        // Waits for the request too, not just for the dialog: Reply copies the index and subject
        // of the last request and would otherwise answer an earlier one or none.
        if (dlg == nullptr || !dlg->IsWindowVisible() || g_log.request.subject.empty()) return false;
        caption = dlg->GetWindowText();
        if (pal::CWnd* line = dlg->GetDlgItem(12000)) {
            text = line->GetWindowText();
            // The text is drawn in the middle of its control.
            const QImage image = paltest::Grab(*line);
            // The corner pixel serves as the background colour; whatever differs from it is ink.
            // The centre may be off by 3 pixels in either direction.
            const QRect ink = paltest::InkBounds(image, paltest::PixelAt(image, 0, 0));
            centred = !ink.isEmpty() && std::abs(ink.center().x() - image.width() / 2) <= 3 &&
                      std::abs(ink.center().y() - image.height() / 2) <= 3;
        }
        Reply(MakeReply("", ""));
        return true;
    });
    EXPECT_EQ(WexLogOff(0, "Quillbarrow"), 1);
    EXPECT_EQ(caption, "Quillbarrow");
    EXPECT_EQ(text, "Quillbarrow is closing connection.");
    EXPECT_TRUE(centred);
    // The waiting sign-off asks the host for a reply; the one without waiting sends 0 here.
    EXPECT_EQ(g_log.request.reply, 1);
    EXPECT_TRUE(g_log.WasSet(41));
    EXPECT_TRUE(g_log.published.empty());  // a value of 0 is not published
    EXPECT_EQ(IsConnected(), 0);
}

TEST_F(WexMain32Test, ARefusedLogoutRequestCancels) {
    for (int noWait : {0, 1}) {
        SCOPED_TRACE(noWait);
        g_log = {};
        Start();
        link->nextId = 0;  // the link answers request id 1: refused
        EXPECT_EQ(WexSignOff(5, "Quillbarrow", noWait), 0);
        EXPECT_TRUE(g_log.published.empty());
        EXPECT_FALSE(g_log.WasSet(99));
        // Both ways give 0 and publish nothing, but without waiting key 41 is set even though the
        // request was refused.
        EXPECT_EQ(g_log.WasSet(41), noWait != 0);  // without waiting the reply steps ran
        WexMainEnd();
    }
}

TEST_F(WexMain32Test, EscapeCancelsOnlyAfterFiveSeconds) {
    Start();
    int pressed = 0;
    bool openAfterFirst = false;
    Poller keys([&] {
        pal::CWnd* dlg = FindDialog();
        if (dlg == nullptr || !dlg->IsWindowVisible()) return false;
        if (pressed == 0) {
            // The clock moves before the key is pressed. The first Escape comes after 1000 ticks
            // and must be ignored, the second after 6000 in all and cancels.
            g_now += 1000;
            QTest::keyClick(dlg, Qt::Key_Escape);
            pressed = 1;
            // Answering false lets the dialog's loop run on, so the next round sees whether the
            // first Escape closed it.
            return false;
        }
        openAfterFirst = dlg->IsWindowVisible() != 0;
        g_now += 5000;
        QTest::keyClick(dlg, Qt::Key_Escape);
        pressed = 2;
        return true;
    });
    EXPECT_EQ(WexLogOff(9, "Quillbarrow"), 0);
    // Both presses happened, so the 0 above comes from the second Escape and not from an earlier
    // end of the dialog.
    EXPECT_EQ(pressed, 2);
    EXPECT_TRUE(openAfterFirst);
    EXPECT_FALSE(g_log.WasSet(41));
    EXPECT_TRUE(g_log.published.empty());
}

// The outside component of the sign-off, as a test registers it: it answers place 21 as told
// and records the values place 13 gets.
class SignOffComponent final : public pal::com::ComObject<ISignOffOutside, pal::IClassFactory> {
public:
    explicit SignOffComponent(pal::SHORT answer) : answer_(answer) {}
    pal::HRESULT CreateInstance(pal::IUnknown*, pal::REFIID iid, void** object) override {
        // Hands out this object instead of a new one; the caller's reference is added by
        // QueryInterface and must be released by the caller.
        return QueryInterface(iid, object);
    }
    pal::HRESULT LockServer(pal::BOOL) override { return pal::S_OK; }
    pal::HRESULT GetTypeInfoCount(pal::UINT*) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetTypeInfo(pal::UINT, pal::LCID, pal::ITypeInfo**) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetIDsOfNames(pal::REFIID, pal::LPOLESTR*, pal::UINT, pal::LCID, pal::DISPID*) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT Invoke(pal::DISPID, pal::REFIID, pal::LCID, pal::WORD, pal::DISPPARAMS*, pal::VARIANT*,
                        pal::EXCEPINFO*, pal::UINT*) override {
        return pal::E_NOTIMPL;
    }
    // The Reserved methods fill the places between, counted from 0 with three for IUnknown and
    // four for IDispatch. EndSession thus stands at 13 and HasSession at 21; adding, removing or
    // moving one shifts those after it.
    pal::HRESULT Reserved7() override { return Unexpected(); }
    pal::HRESULT Reserved8() override { return Unexpected(); }
    pal::HRESULT Reserved9() override { return Unexpected(); }
    pal::HRESULT Reserved10() override { return Unexpected(); }
    pal::HRESULT Reserved11() override { return Unexpected(); }
    pal::HRESULT Reserved12() override { return Unexpected(); }
    pal::HRESULT EndSession(pal::LONG* value) override {
        ended.push_back(*value);
        return pal::S_OK;
    }
    pal::HRESULT Reserved14() override { return Unexpected(); }
    pal::HRESULT Reserved15() override { return Unexpected(); }
    pal::HRESULT Reserved16() override { return Unexpected(); }
    pal::HRESULT Reserved17() override { return Unexpected(); }
    pal::HRESULT Reserved18() override { return Unexpected(); }
    pal::HRESULT Reserved19() override { return Unexpected(); }
    pal::HRESULT Reserved20() override { return Unexpected(); }
    pal::HRESULT HasSession(pal::SHORT* result) override {
        // Notes the connection's state at the moment of the question, which shows that the closing
        // came first.
        askedWhileConnected.push_back(IsConnected() != 0);
        *result = answer_;
        return pal::S_OK;
    }

    std::vector<bool> askedWhileConnected;
    std::vector<pal::LONG> ended;
    int others = 0;

private:
    // Shared by the places that must not be called; the test requires the count to stay 0.
    pal::HRESULT Unexpected() {
        ++others;
        return pal::E_NOTIMPL;
    }
    pal::SHORT answer_;
};

// Once the connection is closed the outside component is asked at place 21; only when it
// answers 1 does place 13 get -1. The dialog ends with OK either way, and the component is
// released.
TEST_F(WexMain32Test, TheOutsideComponentIsAskedAndEndsItsSessionOnlyWhenItHoldsOne) {
    // The 2 separates "equals 1" from "is not zero": it must end no session.
    for (pal::SHORT answer : {0, 1, 2}) {
        SCOPED_TRACE(answer);
        g_log = {};
        Start();
        pal::com::ComPtr<SignOffComponent> component = pal::com::MakeObject<SignOffComponent>(answer);
        pal::DWORD cookie = 0;
        ASSERT_EQ(pal::CoRegisterClassObject(CLSID_SignOffOutside,
                                             static_cast<pal::IClassFactory*>(component.get()),
                                             pal::CLSCTX_INPROC_SERVER, pal::REGCLS_MULTIPLEUSE, &cookie),
                  pal::S_OK);
        EXPECT_EQ(WexSignOff(0, "Quillbarrow", 1), 1);
        // Revoked before the reference count is looked at, because the registration holds a
        // reference of its own.
        pal::CoRevokeClassObject(cookie);
        EXPECT_EQ(component->askedWhileConnected, std::vector<bool>{false});
        EXPECT_EQ(component->ended, answer == 1 ? std::vector<pal::LONG>{-1} : std::vector<pal::LONG>{});
        EXPECT_EQ(component->others, 0);
        // Release returns the remaining count, so the pair reads it without changing it: 1 is the
        // test's own pointer.
        component->AddRef();
        EXPECT_EQ(component->Release(), 1u) << "the component is released";
    }
}

// The installation's own component holds no session: registered by its library, it is made
// and answers 0, and the sign-off ends as without it.
TEST_F(WexMain32Test, TheInstalledComponentHoldsNoSession) {
    // Loaded with RTLD_LOCAL and asked through its handle, since this program has a
    // DllRegisterServer too. It stays loaded because the class it registers has its code there.
    void* library = dlopen(EXSIGNOFF_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto reg = reinterpret_cast<pal::HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), pal::S_OK);
    pal::com::ComPtr<ISignOffOutside> component;
    ASSERT_EQ(pal::CoCreateInstance(CLSID_SignOffOutside, nullptr, pal::CLSCTX_ALL, ISignOffOutside::kIid,
                                    component.put_void()),
              pal::S_OK);
    // Starts at -1, so the 0 below must have been written by the component.
    pal::SHORT held = -1;
    EXPECT_EQ(component->HasSession(&held), pal::S_OK);
    EXPECT_EQ(held, 0);
    component.reset();
    Start();
    EXPECT_EQ(WexSignOff(0, "Quillbarrow", 1), 1);
}

TEST_F(WexMain32Test, TheLogoutRequestCarriesTheUserAndItsSubject) {
    struct Case {
        const char* userType;
        const char* subject;
    } cases[] = {{"1", "jxots.customer.logout.prc"}, {"3", "jxots.staff.logout.prc"}};
    const auto record = SignOnRecord();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userType);
        // Set before the start so that the whole session, from sign-on to sign-off, sees the same
        // user type.
        g_script.userType = c.userType;
        Start();
        ASSERT_EQ(WexSignOff(0, "Quillbarrow", 1), 1);
        EXPECT_EQ(g_log.request.subject, c.subject);
        EXPECT_EQ(g_log.request.reply, 0);
        const std::vector<char>& body = g_log.request.body;
        // A header of 220 bytes and 100 bytes of data.
        ASSERT_EQ(body.size(), 320u);
        EXPECT_EQ(std::string(body.data() + 203, 5), "75500");
        const std::string data(body.data() + 220, 100);
        // The data is "N", 45 bytes from the start of the sign-on record, 32 bytes from its
        // offsets 77 to 108, and 22 blanks: 1 + 45 + 32 + 22 = 100.
        std::string expected = "N";
        expected.append(record.begin(), record.begin() + 45);
        expected.append(record.begin() + 77, record.begin() + 109);
        expected.append(22, ' ');
        EXPECT_EQ(data, expected);
        WexMainEnd();
    }
}

}  // namespace
