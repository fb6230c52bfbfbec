// The order views' confirmation step over the real road: the common order confirmation of the
// dialog library takes the PIN and sends the order through WexMain32 and QBWexServer to hostsim;
// the batch confirmation hands back its PIN. The Esc-closes-screen switch is off while a dialog is
// up and put back as it was found.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/confirmsend.h"
#include "orders_dialogs.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "road.h"
#include "zelCoreCom/stockorder.h"
#include "zelManage/preference.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

using orders_test::DialogSteps;
using zcc_test::PumpUntil;
using zelCoreCom::STOCK_ORDER_RECORD;

constexpr char kOrderService[] = "jxvds.stkord.prc";

STOCK_ORDER_RECORD ChangeOrder() {
    STOCK_ORDER_RECORD r;
    r.nLetter177 = ' ';
    r.nOrderKind = 'G';
    r.nPriceType = ' ';
    r.nCondition = ' ';
    r.nLetter162 = 'B';
    r.nLetter161 = ' ';
    r.nTimedFlag = ' ';
    r.strAccount = "1234567";
    r.strSymbol = "PTT";
    r.nPrice = 3650;
    r.nQuantity = 1000;
    r.nOrigin1 = 501;
    r.nOrigin2 = 77;
    r.nOrigin3 = 9001;
    r.nScreenNo = 4004;
    return r;
}

TEST(OrderConfirmLines, FollowTheRecord) {
    struct Case {
        const char* name;
        int kind, side, priceType, validity, price, volume;
        std::array<std::string, 7> lines;
    };
    const Case cases[] = {
        {"limit change",
         'G',
         'B',
         ' ',
         ' ',
         3650,
         1000,
         {"1234567", "PTT", "1000", "36.50", "Limit", "Change", ""}},
        {"limit IOC new buy",
         'D',
         'B',
         ' ',
         'I',
         1,
         5,
         {"1234567", "PTT", "5", "0.01", "Limit(IOC)", "New Buy", ""}},
        {"limit FOK new sell",
         'D',
         'S',
         ' ',
         'F',
         99999999,
         7,
         {"1234567", "PTT", "7", "999999.99", "Limit(FOK)", "New Sell", ""}},
        {"ATO cancel, odd lot",
         'F',
         'S',
         'A',
         'O',
         0,
         300,
         {"1234567", "PTT", "300", "", "(ODD)", "Cancel", ""}},
        {"market, other kind", 'X', 'B', 'K', 'Q', 0, 1, {"1234567", "PTT", "1", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        STOCK_ORDER_RECORD r = ChangeOrder();
        r.nOrderKind = c.kind;
        r.nLetter162 = c.side;
        r.nPriceType = c.priceType;
        r.nCondition = c.validity;
        r.nPrice = c.price;
        r.nQuantity = c.volume;
        EXPECT_EQ(OrderConfirmLines(r), c.lines) << c.name;
    }
}

class ConfirmRoad : public zcc_test::RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        if (HasFatalFailure()) return;
        mcfg_GetIPreference()->SetActive(1);
        mcfg_SetAccountPINSave(0, "");
        pal::SetMessageBoxHook(
            [this](pal::HWND owner, std::string_view text, std::string_view caption, pal::UINT) {
                boxes.push_back({owner, std::string(text), std::string(caption)});
                return pal::IDOK;
            });
        qbtest::WriteFile(fixtures + "/rq/" + kOrderService,
                          "hexdata " + wexe2e::Hex(std::string(230, '\0')) + "\n");
    }
    void TearDown() override {
        vdd_SetESCKeyEnable(1);
        RoadTest::TearDown();
    }

    struct Box {
        pal::HWND owner;
        std::string text, caption;
    };
    std::vector<Box> boxes;
    paltest::HostWindow owner{300, 200, QPoint(60, 40)};
};

// Confirmed with a PIN: sent with that PIN, TRUE with the request id; the switch was off while
// the dialog was up and comes back as it was (on or off); the record's PIN is cleared afterwards.
TEST_F(ConfirmRoad, AConfirmedOrderIsSentWithThePinTyped) {
    Connect();
    SignOnCustomer();
    int sent = 0;
    for (int escBefore : {1, 0}) {
        SCOPED_TRACE(escBefore);
        vdd_SetESCKeyEnable(escBefore);
        STOCK_ORDER_RECORD order = ChangeOrder();
        int id = 0;
        int escDuring = -1;
        DialogSteps steps("Order check", {[&](pal::CWnd& dlg) {
                              escDuring = vdd_GetESCKeyEnable();
                              return orders_test::TypePinAndConfirm("739184")(dlg);
                          }});
        EXPECT_EQ(ConfirmAndSendOrder(&owner, &order, &id), pal::TRUE);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(escDuring, 0);
        EXPECT_EQ(vdd_GetESCKeyEnable(), escBefore);
        ASSERT_GE(id, 10);
        EXPECT_EQ(order.strPin, "");
        ++sent;
        ASSERT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kOrderService}, sent)) << host->Out();
        ASSERT_TRUE(PumpUntil([&] { return !Received(kOrderService, sent).empty(); }, zcc_test::kLong));
        const std::string block = Received(kOrderService, sent);
        EXPECT_EQ(block.substr(118, 6), "739184");
        EXPECT_EQ(block[124], 'G');
        EXPECT_EQ(zcc_test::BE32(block, 163), 1000);
        EXPECT_EQ(zcc_test::BE32(block, 171), 3650);
    }
    EXPECT_TRUE(boxes.empty());
}

// Cancelled: FALSE, id -1, nothing sent, no message. Confirmed but refused by the sender (a
// symbol too long): the sender's own message, then the failure text of the form called, with the
// product name as caption, on the window; FALSE and an id below 10.
TEST_F(ConfirmRoad, ACancelSendsNothingAndAFailedSendIsReported) {
    Connect();
    SignOnCustomer();
    STOCK_ORDER_RECORD order = ChangeOrder();
    int id = 55;
    {
        DialogSteps steps("Order check", {orders_test::CancelDialog()});
        EXPECT_EQ(ConfirmAndSendOrder(&owner, &order, &id), pal::FALSE);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(boxes.empty());

    struct Form {
        const char* name;
        std::function<pal::BOOL(STOCK_ORDER_RECORD*, int*)> call;
        std::string text;
    };
    const Form forms[] = {
        {"window corner", [&](STOCK_ORDER_RECORD* r, int* i) { return ConfirmAndSendOrder(&owner, r, i); },
         "An error occurred during the service communication process."},
        {"given place and text",
         [&](STOCK_ORDER_RECORD* r, int* i) {
             return ConfirmAndSendOrder(&owner, r, i, 100, 300, "Communication error.");
         },
         "Communication error."},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        boxes.clear();
        order = ChangeOrder();
        order.strSymbol = std::string(21, 'S');
        int escDuringBox = -1;
        pal::SetMessageBoxHook([&](pal::HWND o, std::string_view text, std::string_view caption, pal::UINT) {
            boxes.push_back({o, std::string(text), std::string(caption)});
            escDuringBox = vdd_GetESCKeyEnable();
            return pal::IDOK;
        });
        DialogSteps steps("Order check", {orders_test::TypePinAndConfirm("739184")});
        EXPECT_EQ(f.call(&order, &id), pal::FALSE);
        EXPECT_LT(id, 10);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, "Wrong symbol");
        EXPECT_EQ(boxes[1].text, f.text);
        EXPECT_EQ(boxes[1].caption, zelGetProductName());
        EXPECT_EQ(boxes[1].owner, owner.GetSafeHwnd());
        EXPECT_EQ(escDuringBox, 0);
        EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    }
    EXPECT_EQ(Requests(kOrderService), 0);
}

// The batch confirmation: OK hands back the PIN (a staff login enters none; a kept PIN is the
// one handed back), Cancel leaves the PIN as it was; the switch is off only while it is up.
TEST_F(ConfirmRoad, TheBatchConfirmationHandsBackThePin) {
    Connect();
    SignOnStaff();
    ORDERCONFIRM_BATCH_SUMMARY summary{};
    summary.kind = 'F';
    summary.buyAccounts = 1;
    summary.buySymbols = 2;
    summary.buyVolume = 300;
    std::string pin = "before";
    int escDuring = -1;
    {
        DialogSteps steps("Batch Order check", {orders_test::CancelDialog()});
        EXPECT_EQ(ConfirmOrderBatch(summary, &pin, &owner, 10, 10), 0);
    }
    EXPECT_EQ(pin, "before");
    {
        DialogSteps steps("Batch Order check", {[&](pal::CWnd& dlg) {
                              escDuring = vdd_GetESCKeyEnable();
                              orders_test::PressDialog(dlg, pal::IDOK);
                              return true;
                          }});
        EXPECT_EQ(ConfirmOrderBatch(summary, &pin, &owner, 10, 10), 1);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(pin, "");
    EXPECT_EQ(escDuring, 0);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    mcfg_SetAccountPINSave(1, "246810");
    {
        DialogSteps steps("Batch Order check", {[&](pal::CWnd& dlg) {
                              orders_test::PressDialog(dlg, pal::IDOK);
                              return true;
                          }});
        EXPECT_EQ(ConfirmOrderBatch(summary, &pin, &owner, 10, 10), 1);
    }
    EXPECT_EQ(pin, "246810");
    mcfg_SetAccountPINSave(0, "");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
