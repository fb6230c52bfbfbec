// Account notices: the inquiry, fill notices, the registered windows and the concern notice.

#include "env.h"

using namespace zd5test;

namespace {

std::string FillNotice(const std::string& account, const std::int64_t (&p)[7]) {
    std::string data(430, '\0');
    data.replace(71, 10, (account + std::string(10, ' ')).substr(0, 10));
    for (int i = 0; i < 7; ++i)
        data.replace(332 + 8 * static_cast<std::size_t>(i), 8, BE64(p[i]));
    return data;
}

// The signed-on customer's record, its customer number given as the test pads it.
class OneRecord : public zeldata::IWexDataSource {
public:
    explicit OneRecord(std::string record) : record_(std::move(record)) {}
    virtual ~OneRecord() = default;
    bool GetData(int key, const zeldata::WexValue&, zeldata::WexValue& out) override {
        if (key == 38) {
            out = zeldata::WexValue::FromInt(1);
            return true;
        }
        if (key != 39) return false;
        out = {zeldata::WexValue::Bytes, 0, record_};
        return true;
    }
    bool SetData(int, const zeldata::WexValue&) override { return true; }

private:
    std::string record_;
};

}  // namespace

TEST_F(ServerDataTest, InquiryAndFillNoticesKeepTheAccountAndTellWindows) {
    ownAccounts = {{"1234567", '5'}};
    paltest::RecorderTarget first{"First"}, second{"Second"};
    Start();
    road.DeliverAll();
    EXPECT_EQ(wnd->AddAccountInfoNotify(static_cast<pal::LONG>(first.hwnd())), 1);
    EXPECT_EQ(wnd->AddAccountInfoNotify(static_cast<pal::LONG>(first.hwnd())), 1);
    EXPECT_EQ(wnd->AddAccountInfoNotify(static_cast<pal::LONG>(second.hwnd())), 1);

    // An account number longer than 10 characters is cut to 10 in the body and the session record.
    const int id = wnd->UpdateAccountInfo("123456789012");
    EXPECT_GE(id, 10);
    EXPECT_EQ(wnd->UpdateAccountInfo("123456789012"), 0);  // one inquiry at a time
    const SentRequest rq = road.Of("jxvds.account.info.inq").at(0);
    ASSERT_EQ(rq.body.size(), 80u);
    EXPECT_EQ(rq.body.substr(0, 49), std::string(49, '\0'));
    EXPECT_EQ(rq.body.substr(49, 10), "1234567890");
    EXPECT_EQ(rq.body[59], '5');
    EXPECT_EQ(rq.body.substr(60), std::string(20, '\0'));
    EXPECT_EQ(rq.timeout, 20);
    EXPECT_EQ(rq.session.substr(16, 10), "1234567890");
    EXPECT_EQ(rq.session.substr(0, 16), std::string(16, '\0'));

    // A fill notice for an account never asked about: kind "C" and amount 6 set.
    road.Publish(wnd->GetSafeHwnd(), road.SbId("kibtcns.12345678.*"),
                 FillNotice("1234567890", {10, 20, 30, 40, 50, 60, 70}));
    const zeldata::tagTIACCINFO* info = wnd->FindAccount("1234567890");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, 'C');
    EXPECT_EQ(std::vector<std::int64_t>(info->amount, info->amount + 7),
              (std::vector<std::int64_t>{10, 20, 30, 50, 60, 40, 70}));

    // The inquiry reply (fixture: kind A, r1..r6 = 1..6) sets the kind and leaves amount 6.
    road.DeliverAll();
    EXPECT_EQ(wnd->FindAccount("1234567890"), info);
    EXPECT_EQ(info->kind, 'A');
    EXPECT_EQ(std::vector<std::int64_t>(info->amount, info->amount + 7),
              (std::vector<std::int64_t>{1, 2, 3, 4, 5, 40, 6}));
    EXPECT_GE(wnd->UpdateAccountInfo("1234567"), 10);  // the next inquiry may go

    ASSERT_TRUE(first.WaitFor(zeldata::WM_TI_ACCINFO, 4));
    ASSERT_TRUE(second.WaitFor(zeldata::WM_TI_ACCINFO, 2));
    for (const auto& m : first.MessagesOf(zeldata::WM_TI_ACCINFO)) {
        EXPECT_EQ(m.wParam, 0u);
        EXPECT_EQ(m.lParam, reinterpret_cast<pal::LPARAM>(info));
    }

    // Removing one of two registrations leaves one.
    EXPECT_EQ(wnd->RemoveAccountInfoNotify(static_cast<pal::LONG>(first.hwnd())), 1);
    EXPECT_EQ(wnd->RemoveAccountInfoNotify(static_cast<pal::LONG>(second.hwnd())), 1);
    EXPECT_EQ(wnd->RemoveAccountInfoNotify(static_cast<pal::LONG>(second.hwnd())), 0);
    first.Clear();
    second.Clear();
    road.Publish(wnd->GetSafeHwnd(), road.SbId("kibtcns.12345678.*"),
                 FillNotice("1234567890", {1, 1, 1, 1, 1, 1, 1}));
    ASSERT_TRUE(first.WaitFor(zeldata::WM_TI_ACCINFO, 1));
    pal::PostMessage(first.hwnd(), 0x7FFF);
    ASSERT_TRUE(first.WaitFor(0x7FFF, 1));  // everything posted before it has arrived
    EXPECT_EQ(first.Count(zeldata::WM_TI_ACCINFO), 1u);
    EXPECT_EQ(second.Count(zeldata::WM_TI_ACCINFO), 0u);
}

TEST_F(ServerDataTest, InquiryRules) {
    ownAccounts = {{"1111111", '2'}};
    Start();
    road.DeliverAll();
    // A customer asks only for own accounts.
    EXPECT_EQ(wnd->UpdateAccountInfo("9999999"), 0);
    EXPECT_TRUE(road.Of("jxvds.account.info.inq").empty());
    // Any other user may ask for any account.
    category = zeldata::NC_USERTYPE_STAFF;
    EXPECT_GE(wnd->UpdateAccountInfo("9999999"), 10);
    EXPECT_EQ(road.Of("jxvds.account.info.inq").at(0).body[59], '\0');

    road.DeliverAll();
    ASSERT_NE(wnd->FindAccount("1234567890"), nullptr);  // the fixture's reply

    // A failed inquiry shows the server's text and leaves the cache alone.
    road.scripted["jxvds.account.info.inq"] = {Error("40001 account locked")};
    EXPECT_GE(wnd->UpdateAccountInfo("1111111"), 10);
    road.DeliverAll();
    EXPECT_EQ(events.back(), "box 40001 account locked");
    EXPECT_EQ(wnd->FindAccount("1111111"), nullptr);
    EXPECT_EQ(wnd->FindAccount("1234567890")->amount[0], 1);

    // The request not sent: 0, and the next one may still go.
    road.refuse = true;
    EXPECT_EQ(wnd->UpdateAccountInfo("1111111"), 0);
    road.refuse = false;
    EXPECT_GE(wnd->UpdateAccountInfo("1111111"), 10);

    // Short or unreadable fill notices are ignored.
    road.Publish(wnd->GetSafeHwnd(), road.SbId("kibtcns.12345678.*"), std::string(100, '1'));
    road.Publish(wnd->GetSafeHwnd(), road.SbId("kibtcns.12345678.*"), std::string(431, '1'));
    EXPECT_EQ(wnd->FindAccount("1111111111"), nullptr);
}

TEST_F(ServerDataTest, StaffSubscribesWithTheUserId) {
    category = zeldata::NC_USERTYPE_STAFF;
    Start(false);
    EXPECT_NE(road.SbId("kibtcns.staff01.*"), 0);
}

TEST_F(ServerDataTest, ConcernNoticeRestartsWatchListsOrMemos) {
    Start();
    road.DeliverAll();
    const int sb = road.SbId("kibcncr.0012345678");
    ASSERT_NE(sb, 0);
    const struct {
        std::string tail;
        std::vector<std::string> expected;
    } cases[] = {
        {"M1", {"resetPorts 0012345678"}},
        {"M3", {"resetPorts 0012345678"}},
        {"M2", {"resyncMemos"}},
        {"M4", {}},
        {"X1", {}},
    };
    for (const auto& c : cases) {
        events.clear();
        road.Publish(wnd->GetSafeHwnd(), sb, std::string(20, '0') + c.tail);
        EXPECT_EQ(events, c.expected) << c.tail;
    }
    events.clear();
    road.Publish(wnd->GetSafeHwnd(), sb, std::string(20, '0') + "M1x");  // not a whole notice: ignored
    EXPECT_TRUE(events.empty());
    // Notices gathered into one array: each counts, each restart once.
    road.Publish(wnd->GetSafeHwnd(), sb,
                 std::string(20, '0') + "M2" + std::string(20, '0') + "M3" + std::string(20, '0') + "M1");
    EXPECT_EQ(events, (std::vector<std::string>{"resetPorts 0012345678", "resyncMemos"}));
}

// A concern notice restarts the watch lists under the key they had, whatever pads the customer
// number in the sign-on record.
TEST_F(ServerDataTest, ConcernNoticeKeepsTheWatchListUserKey) {
    for (const char padding : {' ', '\0'}) {
        SCOPED_TRACE(padding == ' ' ? "blank-padded" : "zero-padded");
        Restart();
        zeldata::ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0 r{};
        std::memset(&r, 0, sizeof r);
        r.userType = 1;
        std::memset(r.customerNo, padding, sizeof r.customerNo);
        std::memcpy(r.customerNo, "0012345678", 10);
        OneRecord source(std::string(reinterpret_cast<const char*>(&r), sizeof r));
        zeldata::SetWexDataSource(&source);
        const zeldata::serverdata::Services real = zeldata::serverdata::DefaultServices();
        svc.customerNo = real.customerNo;
        svc.resetPortsForUser = real.resetPortsForUser;

        zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
        ASSERT_NE(port, nullptr);
        ASSERT_EQ(std::string(port->GetUserKey()), "0012345678");
        Start();
        road.DeliverAll();
        const int sb = road.SbId(("kibcncr." + real.customerNo()).substr(0, 32).c_str());
        ASSERT_NE(sb, 0);
        road.Publish(wnd->GetSafeHwnd(), sb, std::string(20, '0') + "M1");
        EXPECT_EQ(std::string(port->GetUserKey()), "0012345678");
        wnd.reset();
        zeldata::ReleaseZelDataMgr(0);
        zeldata::SetWexDataSource(nullptr);
    }
}
