// The command window: commands, answers, the shared-data area, damaged records, the exit timer
// and the clean-up after an ended client.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "paltest/recorder.h"
#include "server_fixture.h"
#include "wexserver/info_keys.h"
#include "wexshare/mng_mem.h"

using namespace wexsvr;
using namespace wexsvr_test;

namespace {

using CommandWindow = ServerFixture;

TEST_F(CommandWindow, IsFoundByItsTitle) {
    EXPECT_EQ(pal::FindWindow(SERVER_CMD_WINDOW, SERVER_CMD_WINDOW), socket->GetCmdWnd());
}

TEST_F(CommandWindow, SubscriptionsAnswerNewAndLast) {
    const pal::DWORD first = Attach(), second = Attach();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    auto a = Record(first, "jx.quote.005930"), b = Record(second, "jx.quote.005930");
    EXPECT_EQ(Command(CMD_SB, &a, sizeof a), -1);
    EXPECT_EQ(Command(CMD_SB, &b, sizeof b), 0);
    EXPECT_EQ(Command(CMD_SBC, &a, sizeof a), 0);
    EXPECT_EQ(Command(CMD_SBC, &b, sizeof b), -1);
    links[0]->refuse.insert("jx.bad");
    auto bad = Record(first, "jx.bad");
    EXPECT_EQ(Command(CMD_SB, &bad, sizeof bad), kFail);
}

TEST_F(CommandWindow, RequestsPublishAndClose) {
    LogCapture log;
    const pal::DWORD cookie = Attach();
    auto rq = Record(cookie, "jxots.test", 5);
    EXPECT_EQ(Command(CMD_RQ, &rq, sizeof rq), 15);
    auto refused = Record(cookie, "jxots.test", -1);
    EXPECT_EQ(Command(CMD_RQ, &refused, sizeof refused), kFail);  // not the link's -1
    EXPECT_TRUE(log.Contains("SendRQ Fail! - Subject(jxots.test) MapID(-1)"));
    EXPECT_EQ(Command(CMD_RQCLR, &rq, sizeof rq), 0);

    links[0]->connected = false;
    EXPECT_EQ(Command(CMD_RQ, &rq, sizeof rq), kFail);
    EXPECT_EQ(Command(CMD_PUBLISH, &rq, sizeof rq), 0);  // no connection test
    EXPECT_EQ(Command(CMD_PUBLISH, &refused, sizeof refused), kFail);

    auto unknown = Record(cookie + 1000, "x");
    for (auto command : {CMD_RQ, CMD_SB, CMD_SBC, CMD_PUBLISH, CMD_RQCLR, CMD_CLOSE})
        EXPECT_EQ(Command(command, &unknown, sizeof unknown), kFail) << command;
    EXPECT_TRUE(log.Contains("FindCookie Fail! Cookie("));

    EXPECT_EQ(Command(CMD_CLOSE, &rq, sizeof rq), 0);
    EXPECT_EQ(socket->FindCookie(cookie), nullptr);
    EXPECT_EQ(socket->GetLinkCount(), 0u);
}

// A command that names a request slot hands the slot to the server, which frees it on every
// road, its refusals before any link has read the slot included: the client no longer touches a
// slot it has announced, so a slot kept here would stay claimed for good.
TEST_F(CommandWindow, RefusedCommandsFreeTheSlotTheyName) {
    LogCapture log;
    const pal::DWORD cookie = Attach();
    wexshare::CMngMem clientMem;
    const auto store = [&] { return clientMem.AddRQ("body", 4); };
    const int first = store();
    ASSERT_GE(first, 0);
    const struct {
        const char* name;
        pal::ULONG_PTR command;
        bool knownCookie, connected;
    } cases[] = {
        {"request of an unknown cookie", CMD_RQ, false, true},
        {"request on a closed link", CMD_RQ, true, false},
        {"publication of an unknown cookie", CMD_PUBLISH, false, true},
    };
    int slot = first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        links[0]->connected = c.connected;
        auto rec = Record(c.knownCookie ? cookie : cookie + 1000, "jxots.test", slot);
        EXPECT_EQ(Command(c.command, &rec, sizeof rec), kFail);
        // Claims take the lowest free slot: the same one again once it was freed.
        slot = store();
        EXPECT_EQ(slot, first);
    }
}

TEST_F(CommandWindow, OtherNumbersAnswerOneAndDoNothing) {
    const pal::DWORD cookie = Attach();
    auto rec = Record(cookie, "jx.a");
    for (pal::ULONG_PTR command : {1u, 39u, 4u, 0x7FFFFFFFu})
        EXPECT_EQ(Command(command, &rec, sizeof rec, 33), 1) << command;
    EXPECT_TRUE(links[0]->subs.empty());
    EXPECT_EQ(Command(CMD_ADDREFCLIENT, nullptr, 0), 0);
    EXPECT_EQ(socket->GetClientRefCount(), 1);
    EXPECT_EQ(Command(CMD_RELEASEREFCLIENT, nullptr, 0), 0);
    EXPECT_EQ(socket->GetClientRefCount(), 0);
}

class MultiSubscription : public ServerFixture {
protected:
    void SetUp() override {
        cookie = Attach();
        rec = std::make_unique<MULTI_SB_RECORD>();
        std::memset(rec.get(), 0, sizeof *rec);
        rec->dwCookie = cookie;
        std::strcpy(rec->szPrefix, "jx.q.");
        rec->usCount = 3;
        std::memcpy(rec->szCodes[0], "000660", 6);
        std::memcpy(rec->szCodes[1], "005930", 6);
        std::memset(rec->szCodes[2], '7', MULTI_CODE_LEN);  // a full 21-byte code
        area = links[0]->GetShareDataPtr(cookie);
        std::memset(area, 0xAB, sizeof *area);
    }
    pal::DWORD cookie = 0;
    std::unique_ptr<MULTI_SB_RECORD> rec;
    wexshare::MEM_SHAREDATA* area = nullptr;
};

TEST_F(MultiSubscription, ListsTheNewCodes) {
    int flag = 0;
    links[0]->SendSB(cookie + 1, "jx.q.005930", &flag);  // another client has it
    ASSERT_EQ(Command(CMD_MULTI_SB, rec.get(), sizeof *rec), 0);
    const auto* answer = reinterpret_cast<const MULTI_SB_ANSWER*>(area);
    EXPECT_EQ(answer->usZero, 0);
    EXPECT_EQ(+answer->lLength, 1034 + 63);
    EXPECT_EQ(answer->usCount, 2);
    EXPECT_STREQ(answer->szPrefix, "jx.q.");
    EXPECT_EQ(std::memcmp(area->data + 1040, "000660", 7), 0);
    EXPECT_EQ(std::memcmp(area->data + 1061, rec->szCodes[2], MULTI_CODE_LEN), 0);
    EXPECT_EQ(area->data[1082], 0);
    EXPECT_TRUE(links[0]->subs.contains("jx.q." + std::string(MULTI_CODE_LEN, '7')));

    // All registered now: answer 0 and an all-zero area.
    ASSERT_EQ(Command(CMD_MULTI_SB, rec.get(), sizeof *rec), 0);
    EXPECT_TRUE(std::all_of(area->data, area->data + sizeof area->data, [](char c) { return c == 0; }));

    // Cancels list the codes that lost their last client.
    ASSERT_EQ(Command(CMD_MULTI_SBC, rec.get(), sizeof *rec), 0);
    EXPECT_EQ(reinterpret_cast<const MULTI_SB_ANSWER*>(area)->usCount, 2);  // 005930 keeps one
}

TEST_F(MultiSubscription, RefusalStopsAndLeavesTheArea) {
    links[0]->refuse.insert("jx.q.005930");
    EXPECT_EQ(Command(CMD_MULTI_SB, rec.get(), sizeof *rec), kFail);
    EXPECT_TRUE(links[0]->subs.contains("jx.q.000660"));  // handled before the refusal, kept
    EXPECT_EQ(static_cast<unsigned char>(area->data[0]), 0xAB);
}

TEST_F(CommandWindow, DataExchange) {
    const pal::DWORD cookie = Attach();
    auto rec = std::make_unique<DATA_RECORD>();
    std::memset(rec.get(), 0, sizeof *rec);
    rec->dwCookie = cookie;
    std::strcpy(rec->szServerKey, kKeyA.c_str());
    ASSERT_TRUE(ConvertVar2ShData(ShareVar::Text("host-1"), &rec->value1));
    EXPECT_EQ(Command(CMD_SETDATA, rec.get(), sizeof *rec, INFO_HOST), 0);

    wexshare::MEM_SHAREDATA* area = links[0]->GetShareDataPtr(cookie);
    const auto* answer = reinterpret_cast<const DATA_ANSWER*>(area);
    ASSERT_TRUE(ConvertVar2ShData(ShareVar::Empty(), &rec->value1));
    EXPECT_EQ(Command(CMD_GETDATA, rec.get(), sizeof *rec, INFO_HOST), 0);
    ShareVar v;
    ASSERT_TRUE(ConvertShData2Var(answer->value1, &v));
    EXPECT_EQ(v, ShareVar::Text("host-1"));

    // Key 58: the window handle as a 4-byte unsigned value in the raw form.
    EXPECT_EQ(Command(CMD_GETDATA, rec.get(), sizeof *rec, INFO_SERVER_HWND), 0);
    EXPECT_EQ(answer->value1.vt, vt::UI4);
    EXPECT_EQ(+answer->value1.lSize, 2);
    ASSERT_TRUE(ConvertShData2Var(answer->value1, &v));
    EXPECT_EQ(v.AsUI4(), socket->GetCmdWnd());

    // Failures of the object's calls are the answer; a result too large for the area fails.
    std::strcpy(rec->szServerKey, kKeyB.c_str());
    EXPECT_EQ(Command(CMD_GETDATA, rec.get(), sizeof *rec, INFO_HOST), kFail);
    std::strcpy(rec->szServerKey, kKeyA.c_str());
    EXPECT_EQ(Command(CMD_GETDATA, rec.get(), sizeof *rec, INFO_MULTI_ACCOUNT_GET),
              static_cast<pal::LRESULT>(pal::E_INVALIDARG));
    links[0]->answers[900] = ShareVar::Bytes(std::vector<std::uint8_t>(SHARE_VALUE_DATA + 1, 1));
    EXPECT_EQ(Command(CMD_GETDATA, rec.get(), sizeof *rec, 900), kFail);
    links[0]->answers[900] = ShareVar::Bytes(std::vector<std::uint8_t>(SHARE_VALUE_DATA, 1));
    EXPECT_EQ(Command(CMD_GETDATA, rec.get(), sizeof *rec, 900), 0);
}

// Damaged records: every one is refused, and the window keeps serving afterwards.
TEST_F(CommandWindow, DamagedRecordsAreRefused) {
    LogCapture log;
    const pal::DWORD cookie = Attach();
    std::vector<char> big(sizeof(DATA_RECORD) + 16, 0);
    std::memcpy(big.data(), &cookie, sizeof cookie);
    struct Case {
        pal::ULONG_PTR command;
        std::size_t size;
        bool null = false;
    };
    std::vector<Case> cases;
    for (auto command : {CMD_RQ, CMD_SB, CMD_SBC, CMD_MULTI_SB, CMD_MULTI_SBC, CMD_PUBLISH, CMD_GETDATA,
                         CMD_SETDATA, CMD_RQCLR, CMD_CLOSE}) {
        const std::size_t size = command == CMD_MULTI_SB || command == CMD_MULTI_SBC ? sizeof(MULTI_SB_RECORD)
                                 : command == CMD_GETDATA || command == CMD_SETDATA  ? sizeof(DATA_RECORD)
                                                                                     : sizeof(CMD_RECORD);
        cases.push_back({command, 0});
        cases.push_back({command, 4});
        cases.push_back({command, size - 1});
        cases.push_back({command, size + 1});
        cases.push_back({command, size, true});
    }
    for (const Case& c : cases)
        EXPECT_EQ(Command(c.command, c.null ? nullptr : big.data(), c.size), kFail)
            << c.command << "/" << c.size;

    // A multi-subscription record that claims more items than it holds.
    auto multi = std::make_unique<MULTI_SB_RECORD>();
    std::memset(multi.get(), 0, sizeof *multi);
    multi->dwCookie = cookie;
    multi->usCount = MULTI_SB_MAX + 1;
    EXPECT_EQ(Command(CMD_MULTI_SB, multi.get(), sizeof *multi), kFail);
    multi->usCount = 0xFFFF;
    EXPECT_EQ(Command(CMD_MULTI_SBC, multi.get(), sizeof *multi), kFail);
    EXPECT_TRUE(links[0]->subs.empty());

    // Data records whose values do not fit their fields, or carry an address.
    auto data = std::make_unique<DATA_RECORD>();
    std::memset(data.get(), 0, sizeof *data);
    data->dwCookie = cookie;
    std::strcpy(data->szServerKey, kKeyA.c_str());
    for (auto [type, size] : {std::pair<std::uint16_t, std::int32_t>{vt::BYTE_ARRAY, SHARE_VALUE_DATA + 1},
                              {vt::BYTE_ARRAY, -1},
                              {vt::I4, 1000},
                              {13, 2},
                              {0x4003, 2}}) {
        data->value2.vt = type;
        data->value2.lSize = size;
        std::memcpy(data->value2.data, &type, 2);
        EXPECT_EQ(Command(CMD_SETDATA, data.get(), sizeof *data, INFO_HOST), kFail) << type;
        EXPECT_EQ(Command(CMD_GETDATA, data.get(), sizeof *data, INFO_HOST), kFail) << type;
    }
    EXPECT_TRUE(log.Contains("ConvertShData2Var type can not be used"));

    // Unterminated texts stay inside their fields.
    CMD_RECORD rec;
    std::memset(&rec, 'z', sizeof rec);
    rec.dwCookie = cookie;
    rec.lMapID = 1;
    EXPECT_EQ(Command(CMD_RQ, &rec, sizeof rec), 11);
    EXPECT_EQ(links[0]->lastSubject.size(), static_cast<std::size_t>(CMD_SUBJECT_LEN));

    auto ok = Record(cookie, "jx.still.served");
    EXPECT_EQ(Command(CMD_SB, &ok, sizeof ok), -1);
}

TEST_F(CommandWindow, ExitTimer) {
    // Set when the last client reference goes while no link is left.
    socket->AddRefClient();
    socket->ReleaseRefClient();
    ASSERT_TRUE(paltest::PumpUntil([&] { return quits == 1; }));

    // A client that comes back within the delay cancels it.
    socket->AddRefClient();
    socket->ReleaseRefClient();
    socket->AddRefClient();
    EXPECT_FALSE(pal::KillTimer(socket->GetCmdWnd(), EXIT_TIMER_ID));  // no timer left running

    // The expiry looks at the count again; other timer ids do nothing.
    pal::SendMessage(socket->GetCmdWnd(), pal::WM_TIMER, EXIT_TIMER_ID, 0);
    pal::SendMessage(socket->GetCmdWnd(), pal::WM_TIMER, 2, 0);
    EXPECT_EQ(quits, 1);
    socket->ReleaseRefClient();
    pal::SendMessage(socket->GetCmdWnd(), pal::WM_TIMER, 2, 0);
    EXPECT_EQ(quits, 1);
    pal::SendMessage(socket->GetCmdWnd(), pal::WM_TIMER, EXIT_TIMER_ID, 0);
    EXPECT_EQ(quits, 2);
}

TEST_F(CommandWindow, EndedClientIsCleanedUp) {
    LogCapture log;
    const pal::DWORD first = Attach(kKeyA), second = Attach(kKeyB, "chart", "127.0.0.1", 7001);
    socket->AddRefClient();
    socket->AddRefClient();
    auto sb = Record(first, "jx.a");
    ASSERT_EQ(Command(CMD_SB, &sb, sizeof sb), -1);

    pal::SendNotifyMessage(socket->GetCmdWnd(), UM_CLIENT_EXITED, 0, first);
    ASSERT_TRUE(paltest::PumpUntil([&] { return socket->FindCookie(first) == nullptr; }));
    EXPECT_EQ(shared->exited, std::vector<pal::DWORD>{first});
    EXPECT_TRUE(links.size() == 2 && shared->destroyed == 1);  // the first link went with its client
    EXPECT_EQ(socket->GetLinkCount(), 1u);
    EXPECT_EQ(quits, 0);

    // A cookie that has gone already only logs.
    pal::SendMessage(socket->GetCmdWnd(), UM_CLIENT_EXITED, 0, first);
    EXPECT_EQ(log.Count("FindCookie Fail! Cookie("), 1);

    // The last client of the last link: the process ends at once.
    pal::SendMessage(socket->GetCmdWnd(), UM_CLIENT_EXITED, 0, second);
    ASSERT_TRUE(paltest::PumpUntil([&] { return quits > 0; }));
    EXPECT_EQ(socket->GetLinkCount(), 0u);
}

}  // namespace
