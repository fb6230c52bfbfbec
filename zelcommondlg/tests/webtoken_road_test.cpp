// The web token over the real road: the request goes through WexMain32 and QBWexServer to
// hostsim, whose fixtures answer 'Y', 'N', a host message or nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

#include <QTimer>

#include <string>

#include "../../wex/SHARE/tests/log_capture.h"
#include "../src/blockrequest.h"
#include "../src/webtoken.h"
#include "pal/dc.h"
#include "road.h"
#include "zodori.h"

namespace {

using zcc_test::Layout;

constexpr const char* kService = "acc.etc.etcsrvc.prcwebtoken";

std::string Item(int item) {
    std::string text;
    if (IWex* wex = vdd_GetIWex()) wex->GetItem(item, text);
    return text;
}

std::string Field(const std::string& record, std::size_t at, std::size_t length) {
    std::string out = record.substr(at, length);
    return out.substr(0, out.find('\0'));
}

bool IsUuidText(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

class WebTokenRoad : public zcc_test::RoadTest {};

TEST_F(WebTokenRoad, AcceptedTokensJoinTheAddressAndTheRecordCarriesTheUser) {
    wexshare_test::LogCapture log;
    WriteReplies(kService, {{Layout(279).Byte(1, 'Y').Bytes()}});
    WriteReplies("acc.etc.test.other", {{Layout(40, 'o').Bytes()}});
    Connect();
    struct Case {
        const char* name;
        bool staff;
        int user_item;
        const char* user_name;
    };
    const Case cases[] = {{"customer", false, 8, "Hong"}, {"staff", true, 27, "Kim"}};
    int sent = 0;
    std::vector<std::string> tokens;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.staff)
            SignOnStaff();
        else
            SignOnCustomer();
        // Another window's request is on its way meanwhile: its reply is that window's alone.
        wnd.Clear();
        char header[45] = {};
        const int other = WexRqNgi(wnd.hwnd(), "acc.etc.test.other", "x", 1, 0x2000, 10, header, 1, 0);
        ASSERT_GE(other, 10);
        const std::string url = "https://broker.example/news?id=7#latest";
        const std::string withToken = zelcommondlg::URLAppendToken(url);
        pal::LPARAM mapId = 0;
        EXPECT_TRUE(WaitReply(other, &mapId));
        const std::string prefix = "https://broker.example/news?id=7&token=";
        ASSERT_EQ(withToken.rfind(prefix, 0), 0u) << withToken;
        ASSERT_EQ(withToken.size(), prefix.size() + 36 + 7);
        const std::string token = withToken.substr(prefix.size(), 36);
        EXPECT_TRUE(IsUuidText(token)) << token;
        EXPECT_EQ(withToken.substr(prefix.size() + 36), "#latest");
        tokens.push_back(token);

        const std::string record = Received(kService, ++sent);
        ASSERT_EQ(record.size(), 275u);
        EXPECT_EQ(record[0], '2');
        EXPECT_EQ(Field(record, 1, 9), Item(c.user_item).substr(0, 9));
        EXPECT_EQ(record.substr(54, 37), token + std::string(1, '\0'));
        EXPECT_EQ(Field(record, 104, 16), c.user_name);
        EXPECT_EQ(Field(record, 132, 2), Item(18).substr(0, 2));
        // Everything else is zero.
        std::string rest = record;
        rest.replace(0, 10, 10, '\0');
        rest.replace(54, 37, 37, '\0');
        rest.replace(104, 16, 16, '\0');
        rest.replace(132, 2, 2, '\0');
        EXPECT_EQ(rest, std::string(275, '\0'));
    }
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_NE(tokens[0], tokens[1]);

    // The maker's own site gets no token and sends nothing.
    const std::string global = "https://" + std::string(zelcommondlg::kMakersGlobalWebHost) + "/event";
    EXPECT_EQ(zelcommondlg::URLAppendToken(global), global);
    EXPECT_EQ(Requests(kService), 2);

    // The token reaches no log: neither this process's nor hostsim's.
    host->Read();
    for (const auto& token : tokens) {
        EXPECT_FALSE(log.Contains(token));
        EXPECT_EQ(host->Out().find(token), std::string::npos);
    }
}

// Counts its paints while `owner` is disabled.
class PaintCounter : public pal::CWnd {
public:
    explicit PaintCounter(const pal::CWnd& owner) : owner_(owner) {}
    int paints_while_disabled = 0;

protected:
    void OnPaint() override {
        pal::CPaintDC dc(this);
        if (!owner_.IsWindowEnabled()) ++paints_while_disabled;
    }

private:
    const pal::CWnd& owner_;
};

TEST_F(WebTokenRoad, EachFailureLeavesTheAddressAndWritesItsOneLine) {
    wexshare_test::LogCapture log;
    const std::string url = "https://broker.example/news";

    // Not connected: the request is refused at once.
    EXPECT_EQ(zelcommondlg::URLAppendToken(url), url);
    EXPECT_EQ(log.Count("Token creation request failed"), 1) << log.All();

    Connect();
    SignOnCustomer();
    struct Case {
        const char* name;
        std::vector<zcc_test::HostReply> replies;
        const char* line;
    };
    const Case cases[] = {
        {"denied", {{Layout(279).Byte(1, 'N').Bytes()}}, "Token creation request denied"},
        {"host message", {{"", false, "01234 web token %s service closed"}}, "web token %s service closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteReplies(kService, c.replies);
        log.Clear();
        EXPECT_EQ(zelcommondlg::URLAppendToken(url), url);
        EXPECT_EQ(log.Count(c.line), 1) << log.All();
        EXPECT_EQ(log.Count("Token creation request"), c.line[0] == 'T' ? 1 : 0) << log.All();
    }

    // Nothing comes back: the wait ends by the request's own 10 s time-out, with its own line (the
    // PC client would wait at least 20 s and answer with its own text), while the owner is
    // disabled and other windows paint.
    paltest::HostWindow owner(300, 200);
    PaintCounter other(owner);
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", pal::WS_POPUP | pal::WS_VISIBLE,
                               pal::RECT{400, 30, 500, 130}, nullptr, 0));
    ASSERT_TRUE(paltest::ShowAndExpose(other));
    ASSERT_TRUE(paltest::ShowAndExpose(owner));
    owner.SetActiveWindow();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetActiveWindow() == &owner; }));
    bool owner_disabled = false;
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!owner.IsWindowEnabled()) owner_disabled = true;
        other.Invalidate();
    });
    tick.start();
    host->Command("silent main");
    log.Clear();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(zelcommondlg::URLAppendToken(url), url);
    const auto waited = std::chrono::steady_clock::now() - started;
    tick.stop();
    EXPECT_EQ(log.Count("Token creation request timeout"), 1) << log.All();
    EXPECT_EQ(log.Count("Service is Timeout"), 0) << log.All();
    EXPECT_GE(waited, std::chrono::seconds(10));
    EXPECT_TRUE(owner_disabled);
    EXPECT_GT(other.paints_while_disabled, 0);
    EXPECT_TRUE(owner.IsWindowEnabled());
    host->Command("resume");
}

// A reply whose host message is longer than the wait's message field (255 characters and its
// zero), as an error text or as the message a data reply carries, stays inside that field:
// nothing beyond the request object is written.
TEST_F(WebTokenRoad, ALongHostMessageStaysInsideTheMessageField) {
    Connect();
    SignOnCustomer();
    struct Guarded {
        zelcommondlg::CBlockRequestImpl<zelcommondlg::ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0,
                                        zelcommondlg::ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_OUTPUT0>
            request{kService, nullptr, 0, 1, 10};
        unsigned char guard[1024];
    };
    struct Case {
        const char* name;
        zcc_test::HostReply reply;
    };
    const std::string accepted = Layout(279).Byte(1, 'Y').Bytes();
    const Case cases[] = {
        {"error text of 200", {"", false, "01234 " + std::string(200, 'm')}},
        {"data reply with a message of 250", {accepted, false, "", std::string(250, 'm')}},
        {"data reply with a message of 255", {accepted, false, "", std::string(255, 'm')}},
        {"data reply with a message of 256", {accepted, false, "", std::string(256, 'm')}},
        {"data reply with a message of 257", {accepted, false, "", std::string(257, 'm')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteReplies(kService, {c.reply});
        auto guarded = std::make_unique<Guarded>();
        std::memset(guarded->guard, 0x5A, sizeof guarded->guard);
        zelcommondlg::ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0 input{};
        input.kind = '2';
        const int result = guarded->request.Request(&input);
        EXPECT_LE(std::strlen(guarded->request.message()), 255u);
        std::size_t touched = 0;
        for (unsigned char b : guarded->guard)
            if (b != 0x5A) ++touched;
        EXPECT_EQ(touched, 0u) << "result " << result;
    }
}

// An accepted token whose reply also carries a long host message (the PC client adds the subject
// in brackets to it) still joins the address.
TEST_F(WebTokenRoad, AnAcceptedReplyWithALongHostMessageStillGivesTheToken) {
    Connect();
    SignOnCustomer();
    WriteReplies(kService, {{Layout(279).Byte(1, 'Y').Bytes(), false, "", std::string(256, 'm')}});
    const std::string url = "https://broker.example/news";
    const std::string withToken = zelcommondlg::URLAppendToken(url);
    EXPECT_EQ(withToken.rfind(url + "?token=", 0), 0u) << withToken;
}

}  // namespace
