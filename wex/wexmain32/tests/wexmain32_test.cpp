// The request/subscribe API against the PC server's command window and real client queues in
// this process, through the registered ZuzezeDudaro class.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pal/msgbox.h"
#include "pal/process.h"
#include "pal/registry.h"
#include "paltest/recorder.h"
#include "wexclient/smart_client.h"
#include "wexclient_test/local_server.h"
#include "wexmain32/wexmain32.h"
#include "wexserver/cmd_wnd.h"
#include "wexserver/restart.h"
#include "wexserver/wex_socket.h"
#include "wexshare/mng_recvq.h"
#include "zelutil/coreutil.h"

QB_EXPORT_C pal::HRESULT DllRegisterServer();

namespace {

using wexshare::MEM_PB_HEAD;
using wexshare::MEM_RP_SLOT;

using wexcli_test::MakeReply;
using wexcli_test::MakeServer;
using wexcli_test::QueueLink;

std::vector<std::string> g_boxes;

class WexMain32Test : public testing::Test {
protected:
    WexMain32Test() {
        pal::SetMessageBoxHook([](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
            g_boxes.emplace_back(text);
            return 1;
        });
        CWexSocket::Options o;
        o.linkFactory = [this] {
            auto l = std::make_unique<QueueLink>();
            link = l.get();
            return l;
        };
        o.quit = [] {};
        o.startWatch = [](pal::HWND, pal::DWORD, pal::DWORD) { return true; };
        o.fixedKeyPath = "/nonexistent";
        socket = std::make_unique<CWexSocket>(std::move(o));
        EXPECT_EQ(socket->FinalConstruct(), pal::S_OK);
        wexcli_test::SetServerSocket(socket.get());
        wexcli::SetServerObjectFactory(&MakeServer);
        EXPECT_EQ(DllRegisterServer(), pal::S_OK);
    }
    ~WexMain32Test() override {
        WexMainEnd();
        socket->FinalRelease();
        pal::SetMessageBoxHook({});
    }
    void Start() {
        pal::VARIANT project, empty;
        project.vt = pal::VT_BSTR;
        project.bstrVal = pal::com::BstrFromCp949("TRADE");
        WexSetData(36, project, empty);
        pal::VariantClear(&project);
        ASSERT_EQ(WexMainStart(), 1) << (g_boxes.empty() ? "" : g_boxes.back());
    }
    void Reply(const std::vector<std::uint8_t>& data) {
        auto slot = std::make_unique<MEM_RP_SLOT>();
        slot->lIndexID = static_cast<std::int32_t>(link->last.inx);
        slot->lRqID = link->nextId;
        slot->lPartCode = wexcli::NC_CF_SINGLE;
        slot->lDataLen = static_cast<std::int32_t>(data.size());
        std::strcpy(slot->szSubject, link->last.subject.c_str());
        std::memcpy(slot->szData, data.data(), data.size());
        ASSERT_GE(link->recvq.AddRP(link->cookie, slot.get()), 0);
    }
    void Publish(const char* subject, const std::string& data) {
        MEM_PB_HEAD pb{};
        pb.bIsUsed = 1;
        std::strcpy(pb.szSubject, subject);
        pb.lDataLen = static_cast<std::int32_t>(data.size());
        std::memcpy(pb.szData, data.data(), data.size());
        std::int32_t count = 0;
        ASSERT_EQ(link->recvq.AddPB(link->cookie, &pb, &count), 0);
    }

    std::unique_ptr<CWexSocket> socket;
    QueueLink* link = nullptr;
    paltest::RecorderTarget wnd{"Screen", "screen"};
};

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
}

TEST_F(WexMain32Test, RequestReplyReachesTheWindowAndFailuresGiveNoSize) {
    Start();
    EXPECT_EQ(WexMainStart(), 1);
    EXPECT_EQ(IsConnected(), 1);
    const int id = WexRq(wnd.hwnd(), "jxots.acct.inq", "abc", 3, 0, 20, 1, 0, 0);
    ASSERT_GE(id, 10);
    EXPECT_EQ(std::string(link->last.body.data() + 220, 3), "abc");
    Reply(MakeReply("BODY", "ok"));
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP));
    const auto m = wnd.MessagesOf(wexcli::WM_WEX_RP).front();
    EXPECT_EQ(static_cast<int>(m.wParam), id);
    const int mapId = static_cast<int>(m.lParam);
    EXPECT_EQ(WexGetRpSize(mapId), 4);
    char subject[WEX_SUBJECT_BUF + 8], msg[WEX_TEXT_BUF + 8], data[16] = {};
    std::memset(subject, 'X', sizeof subject);
    std::memset(msg, 'X', sizeof msg);
    int flag = 0, order = -1;
    EXPECT_EQ(WexGetRp(0, mapId, subject, data, sizeof data, &flag, msg, 0, &order), 4);
    EXPECT_EQ(std::string(data, 4), "BODY");
    EXPECT_STREQ(subject, "jxots.acct.inq");
    EXPECT_EQ(std::string(msg), "ok(jxots.acct.inq)");
    EXPECT_EQ(subject[WEX_SUBJECT_BUF], 'X');
    // The reply was handed out: a second read fails without a size.
    EXPECT_EQ(WexGetRp(0, mapId, subject, data, sizeof data, &flag, msg, 0, nullptr), -1);
    EXPECT_NE(flag & 0x20000000, 0);
    EXPECT_EQ(WexRq(wnd.hwnd(), "multi.sbc", "", 0, 0, 20, 1, 0, 0), 0);
}

TEST_F(WexMain32Test, PublicationsAreReadOnlyFromLiveRecords) {
    Start();
    const int id = WexSbExt(wnd.hwnd(), "a.b.c", 5, 0);  // subscription type 5, window delivery
    ASSERT_GE(id, 10);
    pal::LPARAM seen = 0;
    std::string got;
    wnd.Answer(wexcli::WM_WEX_PB, [&](const paltest::RecordedMessage& m) -> pal::LRESULT {
        char buf[8] = {};
        seen = m.lParam;
        EXPECT_EQ(WexGetPb(m.lParam, buf, 3), 0);  // larger than the buffer
        const int n = WexGetPb(m.lParam, buf, 4);
        got.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        return 0;
    });
    Publish("a.b.c", "DATA");
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_PB));
    EXPECT_EQ(got, "DATA");
    char buf[8] = {};
    EXPECT_EQ(WexGetPb(seen, buf, sizeof buf), 0);  // the record is gone after its delivery
    EXPECT_EQ(WexSbc(wnd.hwnd(), 5), 1);
    EXPECT_EQ(WexSbc(wnd.hwnd(), id), 1);

    wnd.Answer(wexcli::WM_WEX_PB, pal::LRESULT{0});
    wnd.Clear();
    ASSERT_GE(WexSbExt(wnd.hwnd(), "p.q", 4, 0), 10);
    Publish("p.q", "POSTED");
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_PB));
    const pal::LPARAM key = wnd.MessagesOf(wexcli::WM_WEX_PB).front().lParam;
    EXPECT_EQ(WexGetPb(key, buf, sizeof buf), 6);
    EXPECT_EQ(std::string(buf, 6), "POSTED");
    EXPECT_EQ(WexGetPostPb(key, buf, sizeof buf, nullptr), -1);
    EXPECT_EQ(WexGetPb(key, buf, sizeof buf), 0);
}

class ScreenSink final : public wexexp::IWEXEXPORTSINK {
public:
    void Reserved() override {}
    int GetScreenNumber(pal::HWND) override { return 1234; }
    virtual ~ScreenSink() = default;
};

TEST_F(WexMain32Test, LayoutRequestTakesTheScreenNumberAndWaitsForItsReply) {
    Start();
    static ScreenSink sink;
    WexExportSinkSetting(nullptr, &sink);
    char header[WEX_SESSION_HEADER_LEN] = "75000";
    const int id = WexRqNgi(wnd.hwnd(), "jxots.layout", "xyz", 3, 0, 20, header, 1, 0);
    EXPECT_EQ(std::string(header, 5), "01234");
    ASSERT_GE(id, 10);
    EXPECT_EQ(std::string(link->last.body.data() + 203, 5), "01234");
    std::memcpy(header, "75500", 5);
    WexRqNgi(wnd.hwnd(), "jxots.layout", "xyz", 3, 0, 20, header, 1, 0);
    EXPECT_EQ(std::string(header, 5), "75500");
    Reply(MakeReply("NGI", ""));
    ASSERT_TRUE(wnd.WaitFor(wexcli::WM_WEX_RP));
}

TEST_F(WexMain32Test, RestartIsAskedAndArmedThroughTheClient) {
    int others = -1;
    EXPECT_EQ(WexRestartVadro(&others), 0);  // not started
    EXPECT_EQ(others, -1);
    EXPECT_EQ(WexRestartVadroConfirm(), 0);

    Start();
    const pal::DWORD cookie = link->cookie;  // the client's attachment
    ASSERT_NE(cookie, 0u);
    ASSERT_EQ(socket->GetClientRefCount(), 1);

    // Another client process holds the server: the restart is refused and nothing is armed.
    socket->AddRefClient();
    EXPECT_EQ(WexRestartVadro(&others), 1);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(WexRestartVadroConfirm(), 1);  // S_FALSE is an answer, not a failure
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
    EXPECT_EQ(socket->GetClientRefCount(), 2);
    const auto launchKey =
        pal::Registry::GetString(pal::HKEY_CURRENT_USER, wexsvr::TRADE_SYSTEM_KEY, wexsvr::CONN_KEY_VALUE);
    ASSERT_TRUE(launchKey);
    EXPECT_FALSE(launchKey->empty());
    pal::Registry::DeleteValue(pal::HKEY_CURRENT_USER, wexsvr::TRADE_SYSTEM_KEY, wexsvr::CONN_KEY_VALUE);
}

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

}  // namespace
