// The order confirmation over the real road: this process talks through WexMain32, COM starts
// QBWexServer from a private installation root, and its host link reaches hostsim. The single
// confirmation sends the order with the PIN it took; the batch one has the host check the PIN.
// The dialogs run modally inside their entries; the tests act on them from timer steps.

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "confirm_steps.h"
#include "log_capture.h"
#include "orderconfirm.h"
#include "pal/com.h"
#include "pal/controls/button.h"
#include "pal/msgbox.h"
#include "pal/process.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "road.h"
#include "wexe2e/local_host.h"
#include "wexe2e/signon.h"
#include "wexe2e/stdio_to_file.h"
#include "wexmain32/wexmain32.h"
#include "zelCoreCom/stockorder.h"
#include "zelManage/preference.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zelcontrol/pinpassword.h"
#include "zeldata/accinfo.h"
#include "zeldrawing/color.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using confirm_test::ConfirmSteps;
using confirm_test::Press;
using paltest::PumpUntil;

constexpr char kOrderService[] = "jxvds.stkord.prc";
constexpr char kPinService[] = "jxvds.chkpin.prc";
using zcc_test::kLong;

struct Box {
    std::string text;
    std::string caption;
};

// The client area of the dialog's grab.
QImage ClientGrab(COrderConfirm& dlg) {
    const QImage whole = paltest::Grab(dlg);
    pal::RECT window{}, client{};
    dlg.GetWindowRect(&window);
    dlg.GetClientRect(&client);
    dlg.ClientToScreen(&client);
    return whole.copy(client.left - window.left, client.top - window.top, client.right - client.left,
                      client.bottom - client.top);
}

// Pixels of the rows' area (right of the picture) close to a colour.
int PixelsNear(const QImage& image, pal::COLORREF colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 64; x < image.width(); ++x) {
            const pal::COLORREF p = paltest::PixelAt(image, x, y);
            const int d = std::abs(static_cast<int>(pal::GetRValue(p)) - pal::GetRValue(colour)) +
                          std::abs(static_cast<int>(pal::GetGValue(p)) - pal::GetGValue(colour)) +
                          std::abs(static_cast<int>(pal::GetBValue(p)) - pal::GetBValue(colour));
            if (d < 40) ++count;
        }
    return count;
}

std::vector<int> SoundsSince(std::size_t from) {
    const std::vector<int> all = zodori::PlayedSounds();
    return from < all.size() ? std::vector<int>(all.begin() + static_cast<long>(from), all.end())
                             : std::vector<int>{};
}

// The request objects' road fixture, with the dialog's owner window, the message boxes shown, the
// PIN settings of a signed-on main program and the host's answers to orders and PIN checks.
class OrderConfirmRoadTest : public zcc_test::RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        if (HasFatalFailure()) return;
        mcfg_GetIPreference()->SetActive(1);  // as the main program does at sign-on
        mcfg_SetAccountPINSave(0, "");
        mcfg_SetRessetPin(0);
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
            boxes.push_back({std::string(text), std::string(caption)});
            return pal::IDOK;
        });
        // The host answers every order with its own block, and takes only the PIN 123456.
        qbtest::WriteFile(fixtures + "/rq/" + kOrderService,
                          "hexdata " + wexe2e::Hex(std::string(230, '\0')) + "\n");
        qbtest::WriteFile(
            fixtures + "/rq/" + kPinService,
            "reply 77 " + wexe2e::Hex("123456") + "\nhexdata 31\nreply\nerror 00001 Invalid PIN.\n");
    }

    void TearDown() override {
        mcfg_SetAccountPINSave(0, "");
        RoadTest::TearDown();
    }

    void SignOn(int type) {
        if (type == 1)
            SignOnCustomer();
        else
            SignOnStaff();
    }

    static zelCoreCom::STOCK_ORDER_RECORD Order(const std::string& pin) {
        zelCoreCom::STOCK_ORDER_RECORD r;
        r.nOrderKind = 'N';
        r.nPriceType = ' ';
        r.nCondition = 'I';
        r.nLetter162 = '2';
        r.nLetter161 = '1';
        r.nTimedFlag = 'X';
        r.strAccount = "1234567";
        r.strPin = pin;
        r.strSymbol = "005930";
        r.nPrice = 7010000;
        r.nQuantity = 15;
        r.nScreenNo = 706;
        return r;
    }

    // Runs a single confirmation with `steps`.
    int ConfirmOne(zelCoreCom::STOCK_ORDER_RECORD* order, int* result, int type,
                   const std::array<const char*, 7>& lines, std::vector<ConfirmSteps::Step> steps) {
        ConfirmSteps driver(std::move(steps));
        const int answer = InvokeOrderConfirmDlg2(order, result, &owner, type, lines[0], lines[1], lines[2],
                                                  lines[3], lines[4], lines[5], lines[6], 0, 0);
        EXPECT_TRUE(driver.Done()) << "steps run: " << driver.Next();
        return answer;
    }
    int ConfirmBatch(const ORDERCONFIRM_BATCH_SUMMARY& summary, std::string* pin,
                     std::vector<ConfirmSteps::Step> steps) {
        ConfirmSteps driver(std::move(steps));
        const int answer = InvokeBatchOrderConfirmDlg(&summary, pin, &owner, 0, 0);
        EXPECT_TRUE(driver.Done()) << "steps run: " << driver.Next();
        return answer;
    }

    std::vector<Box> boxes;
    paltest::HostWindow owner{300, 200};
};

const std::array<const char*, 7> kNewBuy{"123456789", "005930",  "1500", "12345.50",
                                         "Limit",     "New Buy", nullptr};

// Each kind of order: its sound, its picture, its value colour; the order goes out with the
// PIN typed into the dialog and the request id comes back in *result.
TEST_F(OrderConfirmRoadTest, EachKindPlaysItsSoundShowsItsPictureAndSendsTheOrder) {
    Connect();
    SignOn(1);
    struct KindCase {
        const char* name;
        int type;
        std::array<const char*, 7> lines;
        int sound;  // 0: none
        pal::UINT colorRole;
        const char* title;
    };
    const KindCase cases[] = {
        {"new_buy", 1, kNewBuy, 8, 50, "Order check"},
        {"new_sell",
         1,
         {"1234567", "PTT", "200 ", "35", nullptr, "Order: New Sell now  ", nullptr},
         7,
         51,
         "Order check"},
        {"price_change",
         2,
         {"123456789", "PTT", "0", "36.25", "1000000", "Change", "ignored"},
         11,
         32,
         "Price change order check"},
        {"cancel",
         3,
         {"123456789", "PTT", "300", "Limit 35", "hidden", "hidden", "hidden"},
         12,
         34,
         "Cancel order check"},
        {"type_change",
         4,
         {"123456789", "PTT", "300", "0", "1200", "ATO", "Limit"},
         11,
         32,
         "Type change order check"},
        {"unknown_kind", 1, {"123456789", "PTT", "10", "0", nullptr, "Hold", nullptr}, 0, 0, "Order check"},
    };
    int sent = 0;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t soundsBefore = zodori::PlayedSounds().size();
        zelCoreCom::STOCK_ORDER_RECORD order = Order("");
        int result = 0;
        const int answer = ConfirmOne(&order, &result, c.type, c.lines, {[&](COrderConfirm& dlg) {
            const QImage grab = ClientGrab(dlg);
            paltest::SaveScreenshot(paltest::Grab(dlg), std::string("orderconfirm_") + c.name);
            EXPECT_EQ(dlg.GetWindowText(), c.title);
            EXPECT_EQ(dlg.HasPicture(), c.sound != 0);
            // The picture: the kind's disc in the middle, the dialog's face where the
            // bitmap's top-left colour was.
            const pal::COLORREF face = pal::GetSysColor(pal::COLOR_BTNFACE);
            EXPECT_EQ(paltest::PixelAt(grab, 25, 19), face);
            if (c.sound != 0) {
                EXPECT_NE(paltest::PixelAt(grab, 40, 34), face);
                EXPECT_GT(PixelsNear(grab, zelGetColor2(c.colorRole, 0)), 0);
            } else {
                EXPECT_EQ(paltest::PixelAt(grab, 40, 34), face);
            }
            dlg.PinControl()->SetText("739184");
            Press(dlg, pal::IDOK);
            return true;
        }});
        EXPECT_EQ(answer, 1);
        ASSERT_GE(result, 10);
        ++sent;
        ASSERT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kOrderService}, sent)) << host->Out();
        ASSERT_TRUE(PumpUntil([&] { return !Received(kOrderService, sent).empty(); }, kLong));
        EXPECT_EQ(Received(kOrderService, sent).substr(118, 6), "739184");
        EXPECT_EQ(order.strPin, "739184");  // written into the caller's record
        EXPECT_EQ(SoundsSince(soundsBefore), c.sound != 0 ? std::vector<int>{c.sound} : std::vector<int>{});
    }
    EXPECT_TRUE(boxes.empty());
}

// The refusals and their messages: a short PIN, a record the sender refuses, an unknown type.
TEST_F(OrderConfirmRoadTest, RefusalsKeepTheDialogOrReportThroughTheResult) {
    Connect();
    SignOn(1);
    zelCoreCom::STOCK_ORDER_RECORD order = Order("12345");
    int result = 77;
    // The record's own PIN is offered; five digits are refused, nothing is sent, Cancel ends with 0.
    EXPECT_EQ(ConfirmOne(&order, &result, 1, kNewBuy, {[&](COrderConfirm& dlg) {
                  std::string shown;
                  dlg.PinControl()->GetText(shown);
                  EXPECT_EQ(shown, "12345");
                  Press(dlg, pal::IDOK);
                  EXPECT_TRUE(dlg.isVisible());
                  Press(dlg, pal::IDCANCEL);
                  return true;
              }}),
              0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please enter your PIN.");
    EXPECT_EQ(result, 77);
    EXPECT_EQ(Requests(kOrderService), 0);

    // A symbol the sender refuses: its own message, -1 in *result, and the dialog still ends with 1.
    boxes.clear();
    order = Order("739184");
    order.strSymbol = std::string(21, 'S');
    EXPECT_EQ(ConfirmOne(&order, &result, 1, kNewBuy, {[&](COrderConfirm& dlg) {
                  Press(dlg, pal::IDOK);
                  return true;
              }}),
              1);
    EXPECT_EQ(result, -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Wrong symbol");

    // Types outside 1 to 4: a message and 0, no dialog.
    boxes.clear();
    for (int type : {0, 5}) {
        result = 77;
        EXPECT_EQ(
            InvokeOrderConfirmDlg2(&order, &result, &owner, type, "a", "b", "c", "d", "e", "f", "g", 0, 0),
            0);
        EXPECT_EQ(result, 77);
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "OrderConfirm Type Error");
    EXPECT_EQ(ConfirmSteps::Find(), nullptr);
    EXPECT_EQ(Requests(kOrderService), 0);
}

// A PIN kept for the session fills the field and is what goes out, in both confirmations.
TEST_F(OrderConfirmRoadTest, AKeptPinIsOfferedAndSent) {
    Connect();
    SignOn(1);
    mcfg_SetAccountPINSave(1, "246810");
    zelCoreCom::STOCK_ORDER_RECORD order = Order("111111");
    int result = 0;
    EXPECT_EQ(ConfirmOne(&order, &result, 1, kNewBuy, {[&](COrderConfirm& dlg) {
                  std::string shown;
                  dlg.PinControl()->GetText(shown);
                  EXPECT_EQ(shown, "246810");
                  Press(dlg, pal::IDOK);
                  return true;
              }}),
              1);
    ASSERT_GE(result, 10);
    ASSERT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kOrderService}, 1)) << host->Out();
    ASSERT_TRUE(PumpUntil([&] { return !Received(kOrderService, 1).empty(); }, kLong));
    EXPECT_EQ(Received(kOrderService, 1).substr(118, 6), "246810");

    // The batch ends at once, with the kept PIN and without a check.
    ORDERCONFIRM_BATCH_SUMMARY summary{};
    summary.kind = 'F';
    std::string pin = "before";
    EXPECT_EQ(ConfirmBatch(summary, &pin, {[&](COrderConfirm& dlg) {
                               Press(dlg, pal::IDOK);
                               return true;
                           }}),
              1);
    EXPECT_EQ(pin, "246810");
    EXPECT_EQ(Requests(kPinService), 0);
    EXPECT_TRUE(boxes.empty());
}

// A staff login enters no PIN: the field is hidden, the order goes with the record's PIN and a
// batch ends at once with an empty PIN.
TEST_F(OrderConfirmRoadTest, AStaffLoginHasNoPinField) {
    Connect();
    SignOn(3);
    zelCoreCom::STOCK_ORDER_RECORD order = Order("");
    int result = 0;
    EXPECT_EQ(ConfirmOne(&order, &result, 1, kNewBuy, {[&](COrderConfirm& dlg) {
                  EXPECT_FALSE(dlg.GetDlgItem(COrderConfirm::IDC_PIN)->IsWindowVisible());
                  EXPECT_FALSE(dlg.GetDlgItem(COrderConfirm::IDC_PIN_LABEL)->IsWindowVisible());
                  paltest::SaveScreenshot(paltest::Grab(dlg), "orderconfirm_staff");
                  Press(dlg, pal::IDOK);
                  return true;
              }}),
              1);
    EXPECT_GE(result, 10);
    ORDERCONFIRM_BATCH_SUMMARY summary{};
    summary.kind = 'D';
    std::string pin = "before";
    EXPECT_EQ(ConfirmBatch(summary, &pin, {[&](COrderConfirm& dlg) {
                               Press(dlg, pal::IDOK);
                               return true;
                           }}),
              1);
    EXPECT_EQ(pin, "");
    EXPECT_EQ(Requests(kPinService), 0);
    EXPECT_TRUE(boxes.empty());
}

// The batch has the host check the customer's PIN: a refusal shows the host's text and empties
// the field, an empty answer is not an acceptance, "TRUE" ends with the PIN; Cancel while the
// check runs leaves nothing behind.
TEST_F(OrderConfirmRoadTest, TheBatchEndsOnlyWhenTheHostAcceptsThePin) {
    Connect();
    SignOn(1);
    ORDERCONFIRM_BATCH_SUMMARY summary{};
    summary.kind = 'D';
    summary.buyAccounts = 2;
    summary.buySymbols = 3;
    summary.buyVolume = 1500;
    summary.sellAccounts = 1;
    summary.sellSymbols = 1;
    summary.sellVolume = 200;
    std::string pin = "before";
    int checks = 0;
    const int answer = ConfirmBatch(
        summary, &pin,
        {[&](COrderConfirm& dlg) {
             paltest::SaveScreenshot(paltest::Grab(dlg), "orderconfirm_batch");
             EXPECT_EQ(dlg.GetWindowText(), "Batch Order check");
             EXPECT_TRUE(dlg.HasPicture());
             // An empty check answer: the PIN could not be checked, the dialog stays.
             dlg.PinControl()->SetText("123456");
             dlg.SendMessage(zelcontrol::WM_ZELCTRL_EVENT2,
                             zelcontrol::MakeEventWParam(COrderConfirm::IDC_PIN, zelcontrol::CE_PINCHECK),
                             reinterpret_cast<pal::LPARAM>(""));
             EXPECT_TRUE(dlg.isVisible());
             EXPECT_EQ(boxes.size(), 1u);
             std::string kept;
             dlg.PinControl()->GetText(kept);
             EXPECT_EQ(kept, "123456");
             // A wrong PIN goes to the host, which refuses it.
             dlg.PinControl()->SetText("999999");
             Press(dlg, pal::IDOK);
             return true;
         },
         [&](COrderConfirm& dlg) {
             if (boxes.size() < 2) return false;
             EXPECT_NE(boxes[1].text.find("Invalid PIN."), std::string::npos) << boxes[1].text;
             std::string left;
             dlg.PinControl()->GetText(left);
             EXPECT_EQ(left, "");
             checks = Requests(kPinService);
             dlg.PinControl()->SetText("123456");
             Press(dlg, pal::IDOK);
             return true;
         }});
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(pin, "123456");
    EXPECT_EQ(checks, 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "The PIN could not be checked. Please try again.");
    EXPECT_EQ(host->Out().find("999999"), std::string::npos);
    EXPECT_EQ(host->Out().find("123456"), std::string::npos);

    // Cancel while the check is out: 0, the PIN as it was, and the late answer shows nothing.
    boxes.clear();
    pin = "before";
    EXPECT_EQ(ConfirmBatch(summary, &pin, {[&](COrderConfirm& dlg) {
                               dlg.PinControl()->SetText("999999");
                               Press(dlg, pal::IDOK);
                               Press(dlg, pal::IDCANCEL);
                               return true;
                           }}),
              0);
    EXPECT_EQ(pin, "before");
    ASSERT_TRUE(host->WaitForCount({"RP", std::string("subject=") + kPinService}, 3)) << host->Out();
    PumpUntil([] { return false; }, 300ms);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ConfirmSteps::Find(), nullptr);
}

// With every log switch on, no PIN reaches the log lines, the console, hostsim's output, a
// message box or a file the run wrote.
TEST_F(OrderConfirmRoadTest, NoPinReachesAnyOutput) {
    const std::string pin = "739184";
    wexshare_test::LogCapture log;
    std::optional<wexe2e::StdioToFile> stdio(std::in_place, qbtest::TempDir() + "/stdio.txt");
    qbtest::WriteFile(fixtures + "/rq/" + kPinService,
                      "reply 77 " + wexe2e::Hex(pin) + "\nhexdata 31\nreply\nerror 00001 Invalid PIN.\n");
    Connect(false);
    SignOn(1);
    zelCoreCom::STOCK_ORDER_RECORD order = Order("");
    int result = 0;
    EXPECT_EQ(ConfirmOne(&order, &result, 1, kNewBuy, {[&](COrderConfirm& dlg) {
                  dlg.PinControl()->SetText("73918");  // refused first
                  Press(dlg, pal::IDOK);
                  dlg.PinControl()->SetText(pin.c_str());
                  Press(dlg, pal::IDOK);
                  return true;
              }}),
              1);
    ASSERT_GE(result, 10);
    ORDERCONFIRM_BATCH_SUMMARY summary{};
    summary.kind = 'G';
    std::string out;
    EXPECT_EQ(ConfirmBatch(summary, &out,
                           {[&](COrderConfirm& dlg) {
                                dlg.PinControl()->SetText("111111");
                                Press(dlg, pal::IDOK);
                                return true;
                            },
                            [&](COrderConfirm& dlg) {
                                if (boxes.size() < 2) return false;
                                dlg.PinControl()->SetText(pin.c_str());
                                Press(dlg, pal::IDOK);
                                return true;
                            }}),
              1);
    EXPECT_EQ(out, pin);
    ASSERT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kOrderService}, 1)) << host->Out();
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
    EXPECT_EQ(boxes.size(), 2u);  // the short PIN and the refused check
    for (const auto& [where, text] : outputs)
        EXPECT_EQ(text.find(pin), std::string::npos) << where;
}

// The batch hands back the PIN the host accepted: the field stays editable while the check is
// out, and what the user types after pressing OK has not been checked.
TEST_F(OrderConfirmRoadTest, TheBatchHandsBackThePinTheHostChecked) {
    Connect();
    SignOn(1);
    ORDERCONFIRM_BATCH_SUMMARY summary{};
    summary.kind = 'D';
    summary.buyAccounts = 1;
    summary.buySymbols = 1;
    summary.buyVolume = 100;
    std::string pin = "before";
    const int answer = ConfirmBatch(summary, &pin, {[&](COrderConfirm& dlg) {
                                        dlg.PinControl()->SetText("123456");
                                        Press(dlg, pal::IDOK);
                                        // Typed on before the host's answer is back.
                                        dlg.PinControl()->SetText("999999");
                                        return true;
                                    }});
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(pin, "123456");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
