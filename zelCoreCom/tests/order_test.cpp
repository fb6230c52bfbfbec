// The stock order sender on the road: the order block and its session record as the host gets
// them, the PIN named as a secret field (or not sent), the reply, the refusals with their message
// boxes, and no PIN or account password in any output with every log switch on.

#include <cstdio>
#include <optional>

#include "log_capture.h"
#include "pal/text.h"
#include "road.h"
#include "wexe2e/stdio_to_file.h"
#include "zelCoreCom/stockorder.h"
#include "zelutil/syspath.h"

using namespace zcc_test;
using zelCoreCom::STOCK_ORDER_RECORD;
using zelCoreCom::STOCK_ORDER_REPLY;

namespace {

constexpr char kService[] = "jxvds.stkord.prc";

struct Box {
    pal::HWND owner;
    std::string text, caption;
};

class OrderTest : public RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        pal::SetMessageBoxHook(
            [this](pal::HWND owner, std::string_view text, std::string_view caption, pal::UINT) {
                boxes.push_back({owner, std::string(text), std::string(caption)});
                return pal::IDOK;
            });
    }

    static STOCK_ORDER_RECORD Order(int passFlag, const std::string& pin) {
        STOCK_ORDER_RECORD r;
        r.nLetter177 = 'X';
        r.nOrderKind = 'N';
        r.nPriceType = ' ';
        r.nCondition = 'I';
        r.nLetter162 = '2';
        r.nLetter161 = '1';
        r.nTimedFlag = 'O';
        r.nPassFlag = passFlag;
        r.strAccount = "1234567";
        r.strPin = pin;
        r.strSymbol = "005930";
        r.nPrice = 7010000;
        r.nQuantity = 15;
        r.nValue167 = 3;
        r.nOrigin1 = 91;
        r.nScreenNo = 706;
        r.nSessionValue = 0x01020304;
        r.strSessionText = "WEBX";
        r.nTimedValue = 44;
        r.nTimedNumber = 1234567;
        return r;
    }

    // The reply block of the host: the order block as sent, its value at 125 filled in.
    void WriteOrderReply(const std::string& sent, int value125) {
        Layout reply(230);
        reply.Text(0, sent).I32(125, value125);
        WriteReplies(kService, {{reply.Bytes()}, {"", false, "00400 order refused"}});
    }

    std::vector<Box> boxes;
};

TEST_F(OrderTest, ACustomersOrderCarriesItsPinAsASecretFieldAndIsAnswered) {
    Layout reply(230);
    reply.Text(101, "1234567").Text(141, "005930").I32(125, 77).I32(163, 15).I32(171, 7010000).Byte(124, 'N');
    // The host says something with the order it took: the window gets that text too.
    WriteReplies(kService,
                 {{reply.Bytes(), false, "", "00000 order taken"}, {"", false, "00400 order refused"}});
    Connect();
    SignOnCustomer();
    zelCoreCom::IStockOrder* sender = Get_IStockOrder();
    ASSERT_EQ(sender, Get_IStockOrder());

    // PassFlag 0: the PIN (trimmed) travels at 118 and the host learns that 118..123 are secret.
    const int id = sender->SendOrder(wnd.hwnd(), Order(0, " 739184 "));
    ASSERT_GE(id, 10);
    pal::LPARAM mapId = 0;
    ASSERT_TRUE(WaitReply(id, &mapId));
    const std::string block = Received(kService, 1);
    ASSERT_EQ(block.size(), 230u);
    EXPECT_EQ(block.substr(0, 8), std::string("cust01\0\0", 8));
    EXPECT_EQ(block.substr(45, 8), "C0012345");
    EXPECT_EQ(BE32(block, 65), 1);
    EXPECT_EQ(block.substr(69, 4), "Hong");
    EXPECT_EQ(block.substr(101, 10), std::string("1234567\0\0\0", 10));
    EXPECT_EQ(block.substr(111, 7), "Kabcdef");
    EXPECT_EQ(block.substr(118, 6), "739184");
    EXPECT_EQ(block[124], 'N');
    EXPECT_EQ(BE32(block, 125), 0);
    EXPECT_EQ(BE32(block, 129), 0);  // originals only for kinds G and F
    EXPECT_EQ(block.substr(141, 20), std::string("005930") + std::string(14, '\0'));
    EXPECT_EQ(block.substr(161, 2), "12");
    EXPECT_EQ(BE32(block, 163), 15);
    EXPECT_EQ(BE32(block, 167), 3);
    EXPECT_EQ(BE32(block, 171), 7010000);
    EXPECT_EQ(block.substr(175, 4), " IXO");
    EXPECT_EQ(BE32(block, 195), 44);
    EXPECT_EQ(block.substr(199, 6), "123456");
    EXPECT_EQ(block.substr(205), std::string(25, '\0'));
    const std::string line = RqLine(kService, 1);
    EXPECT_NE(line.find(" screen=00706 "), std::string::npos) << line;
    EXPECT_NE(line.find(" secret=118+6"), std::string::npos) << line;

    STOCK_ORDER_REPLY answer;
    std::string message;
    EXPECT_EQ(sender->OnReply(wnd.hwnd(), id + 1000, static_cast<int>(mapId), answer, message),
              2);  // not pending
    ASSERT_EQ(sender->OnReply(wnd.hwnd(), id, static_cast<int>(mapId), answer, message), 0) << message;
    EXPECT_EQ(message.rfind("00000 order taken", 0), 0u) << message;
    EXPECT_EQ(answer.nOrderKind, 'N');
    EXPECT_EQ(answer.strAccount, "1234567");
    EXPECT_EQ(answer.strSymbol, "005930");
    EXPECT_EQ(answer.strSymbolName, "");  // not a known code
    EXPECT_EQ(answer.nValue125, 77);
    EXPECT_EQ(answer.nQuantity, 15);
    EXPECT_EQ(answer.nPrice, 7010000);
    EXPECT_EQ(answer.nScreenNo, 706);
    EXPECT_EQ(sender->OnReply(wnd.hwnd(), id, static_cast<int>(mapId), answer, message), 2);  // answered

    // PassFlag 1: no PIN in the block, no secret field; kind F sends no price and no price type.
    STOCK_ORDER_RECORD f = Order(1, "739184");
    f.nOrderKind = 'F';
    f.nTimedFlag = 'Z';
    wnd.Clear();
    const int second = sender->SendOrder(wnd.hwnd(), f);
    ASSERT_GE(second, 10);
    ASSERT_TRUE(WaitReply(second, &mapId));
    const std::string plain = Received(kService, 2);
    EXPECT_EQ(plain.substr(118, 6), std::string(6, '\0'));
    EXPECT_EQ(BE32(plain, 129), 91);
    EXPECT_EQ(plain.substr(167, 11), std::string(10, '\0') + "X");
    EXPECT_EQ(plain.substr(195, 10), std::string(10, '\0'));
    EXPECT_NE(RqLine(kService, 2).find(" secret="), std::string::npos);
    EXPECT_EQ(RqLine(kService, 2).find(" secret=1"), std::string::npos) << RqLine(kService, 2);
    // The host refuses it: 2 with the host's text, and the order stays pending.
    EXPECT_EQ(sender->OnReply(wnd.hwnd(), second, static_cast<int>(mapId), answer, message), 2);
    EXPECT_NE(message.find("order refused"), std::string::npos) << message;
    EXPECT_TRUE(boxes.empty());
}

// The three refusals, each with its box, and nothing sent; a staff login is not checked.
TEST_F(OrderTest, RefusedOrdersShowTheirBoxesAndStaffPinsAreNotChecked) {
    WriteReplies(kService, {{std::string(230, '\0')}});
    Connect();
    SignOnCustomer();
    zelCoreCom::IStockOrder* sender = Get_IStockOrder();

    EXPECT_EQ(sender->SendOrder(wnd.hwnd(), Order(0, " 12345 ")), -1);
    STOCK_ORDER_RECORD longSymbol = Order(0, "123456");
    longSymbol.strSymbol = std::string(21, 'S');
    EXPECT_EQ(sender->SendOrder(wnd.hwnd(), longSymbol), -1);
    EXPECT_EQ(sender->SendOrder(wnd.hwnd(), Order(2, "123456")), -1);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Wrong PIN");
    EXPECT_EQ(boxes[0].owner, wnd.hwnd());
    EXPECT_EQ(boxes[1].text, "Wrong symbol");
    EXPECT_EQ(boxes[1].caption, boxes[0].caption);
    EXPECT_EQ(boxes[2].owner, 0u);
    EXPECT_EQ(boxes[2].caption, "Quillbarrow");
    // The text is CP949, as the system keeps its texts.
    EXPECT_EQ(boxes[2].text, pal::ToCp949("PassFlag 비밀번호 암호화 여부를 선택해 주시기 바랍니다."));
    EXPECT_EQ(pal::FromCp949(boxes[2].text), "PassFlag 비밀번호 암호화 여부를 선택해 주시기 바랍니다.");

    // A symbol of exactly 20 characters goes out.
    STOCK_ORDER_RECORD twenty = Order(1, "123456");
    twenty.strSymbol = std::string(20, 'T');
    const int id = sender->SendOrder(wnd.hwnd(), twenty);
    ASSERT_GE(id, 10);
    ASSERT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kService}, 1));
    PumpUntil([&] { return !Received(kService, 1).empty(); }, kLong);
    EXPECT_EQ(Received(kService, 1).substr(141, 20), std::string(20, 'T'));

    // Staff: the PIN is neither checked nor trimmed; a PIN of 4 fills 118..121 only.
    SignOnStaff();
    // A staff link: the server passes the session record's account field on to the host.
    pal::VARIANT type, none;
    type.vt = pal::VT_BSTR;
    type.bstrVal = pal::com::BstrFromCp949("3");
    EXPECT_EQ(WexSetData(34, type, none), 1);
    pal::VariantClear(&type);
    const int staff = sender->SendOrder(wnd.hwnd(), Order(0, " 1234 "));
    ASSERT_GE(staff, 10);
    const int four = sender->SendOrder(wnd.hwnd(), Order(0, "4321"));
    ASSERT_GE(four, 10);
    ASSERT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kService}, 3));
    PumpUntil([&] { return !Received(kService, 3).empty(); }, kLong);
    EXPECT_EQ(Received(kService, 2).substr(118, 6), " 1234 ");
    EXPECT_EQ(Received(kService, 3).substr(118, 6), std::string("4321\0\0", 6));
    EXPECT_EQ(BE32(Received(kService, 2), 65), 3);
    EXPECT_NE(RqLine(kService, 2).find(" screen=00706 acc=1234567 secret=118+6"), std::string::npos)
        << RqLine(kService, 2);
    EXPECT_EQ(boxes.size(), 3u);
}

// Before the API is started nothing can be sent: the id is 0 and no order waits for a reply.
TEST_F(OrderTest, ARefusedSendLeavesNoPendingOrder) {
    zelCoreCom::IStockOrder* sender = Get_IStockOrder();
    EXPECT_EQ(sender->SendOrder(wnd.hwnd(), Order(1, "123456")), 0);
    STOCK_ORDER_REPLY answer;
    std::string message;
    EXPECT_EQ(sender->OnReply(wnd.hwnd(), 0, 0, answer, message), 2);
    // The inquiries too: nothing sent, the id stays 0.
    ObjectPtr o("doYesugum");
    EXPECT_EQ(o->Request("acc=123456789;accFlag=01;E2E_AUTO=1", wnd.hwnd()), 0);
    EXPECT_EQ(o->GetRequestId(), 0);
    ObjectPtr c("doOnlyContract");
    EXPECT_EQ(c->Request("acc=123456789;E2E_AUTO=1", wnd.hwnd()), 0);
    EXPECT_EQ(c->GetRequestId(), 0);
    EXPECT_EQ(zelCoreCom::GetICoreComm("doyesugum"), nullptr);
    ObjectPtr l("doNewNoContract");
    EXPECT_EQ(l->Request("acc=123456789;E2E_AUTO=1", wnd.hwnd()), 0);
    EXPECT_EQ(l->GetRequestId(), 0);
    EXPECT_EQ(zelCoreCom::GetICoreComm("docontract"), nullptr);
    EXPECT_EQ(zelCoreCom::GetICoreComm(""), nullptr);
    EXPECT_EQ(c->RequestNext(wnd.hwnd()), 0);
}

// With every log switch on, orders and password-checked inquiries leave neither the PIN nor the
// account password in this process's log lines, the server's and hostsim's output, the message
// boxes or any file the run wrote.
TEST_F(OrderTest, NoPinOrPasswordReachesAnyOutput) {
    const std::string pin = "739184";
    const std::string password = "Pw4417xq";
    wexshare_test::LogCapture log;
    // The server inherits this process's output: it goes to a file for the search.
    std::optional<wexe2e::StdioToFile> stdio(std::in_place, qbtest::TempDir() + "/stdio.txt");

    Layout answer(230);
    answer.Text(101, "1234567").I32(125, 1);
    WriteReplies(kService, {{answer.Bytes()}});
    WriteReplies("acc.bpm.blnbdwn.selaccdpchprvclc",
                 {{std::string(1201, '0')}, {"", false, "00100 wrong password"}});
    Connect(false);
    SignOnCustomer();
    zelCoreCom::IStockOrder* sender = Get_IStockOrder();
    std::string message;
    for (int passFlag : {0, 1}) {
        wnd.Clear();
        const int id = sender->SendOrder(wnd.hwnd(), Order(passFlag, pin));
        ASSERT_GE(id, 10);
        pal::LPARAM mapId = 0;
        ASSERT_TRUE(WaitReply(id, &mapId));
        STOCK_ORDER_REPLY reply;
        EXPECT_EQ(sender->OnReply(wnd.hwnd(), id, static_cast<int>(mapId), reply, message), 0);
    }
    EXPECT_EQ(sender->SendOrder(wnd.hwnd(), Order(0, "739")), -1);  // refused: a box
    ObjectPtr o("doYesugum");
    for (int i = 0; i < 2; ++i) {
        wnd.Clear();
        const int id = o->Request(("acc=123456789;accFlag=01;accPwd=" + password).c_str(), wnd.hwnd());
        ASSERT_GE(id, 10);
        Answer(o.get(), id, message);
    }
    ObjectPtr c("doOnlyContract");
    EXPECT_GE(c->Request(("acc=123456789;accPwd=" + password).c_str(), wnd.hwnd()), 10);
    ASSERT_TRUE(host->WaitForCount({"RQ", "subject=ord.stk.ordcns.selacccns"}, 1));
    // The live lists check the password's length only; it travels nowhere.
    for (const char* name : {"doContract", "doNoContract", "doNewNoContract", "doBondNoContract"}) {
        ObjectPtr list(name);
        EXPECT_GE(list->Request(("acc=123456789;accFlag=01;accPwd=" + password).c_str(), wnd.hwnd()), 10)
            << name;
    }
    ASSERT_TRUE(host->WaitForCount({"RQ", "subject=ord.stk.ordcns.selaccordcns"}, 4));
    WexMainEnd();
    PumpUntil([&] { return !pal::Process::IsAlive(serverPid); }, 5000ms);

    stdio.reset();

    std::vector<std::pair<std::string, std::string>> outputs{{"log lines", log.All()},
                                                             {"hostsim", host->Out()}};
    for (const Box& b : boxes)
        outputs.emplace_back("box", b.text + "\n" + b.caption);
    zcc_test::AddTempFiles(outputs);
    const std::string logDir = std::string(GetRawSystemPath(7)) + "/log";
    if (fs::exists(logDir))
        for (const auto& entry : fs::directory_iterator(logDir))
            outputs.emplace_back(entry.path().string(), qbtest::ReadFile(entry.path().string()));
    EXPECT_GT(log.Count("RQ DATA"), 0) << "the log switches are on";
    ASSERT_EQ(boxes.size(), 1u);
    for (const auto& [where, text] : outputs) {
        EXPECT_EQ(text.find(pin), std::string::npos) << where;
        EXPECT_EQ(text.find(password), std::string::npos) << where;
    }
}

}  // namespace
