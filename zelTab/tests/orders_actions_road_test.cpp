// The order status view's order actions over the real road: its list from hostsim, the row link,
// the in-place edit, Change and Cancel through the real order confirmation, the batch cancel
// through the batch confirmation and the order sender, the detail popup of a row and the linked
// screen of the grid's menu.

#include <gtest/gtest.h>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log_capture.h"
#include "orders/editcell.h"
#include "orders/orderdetail.h"
#include "orders/orderstatus.h"
#include "orders_dialogs.h"
#include "orders_status_fixture.h"
#include "pal/controls/button.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "wexe2e/stdio_to_file.h"
#include "zelManage/preference.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/pinpassword.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

namespace fs = std::filesystem;
using namespace ordertest;
using orders_test::DialogSteps;
using zcc_test::PumpUntil;

constexpr char kListService[] = "jxvds.order.status.inq";
constexpr char kOrderService[] = "jxvds.stkord.prc";

// A tab screen that counts its wait-cursor levels.
class CountingHost : public viewtest::RecordingHost {
public:
    void BeginWaitCursor(int, int) override { ++level; }
    void EndWaitCursor() override { --level; }
    int level = 0;
};

OrderSpec Row(std::int32_t key, std::int32_t number, const std::string& time, const std::string& symbol,
              char side, std::int32_t volume, std::int32_t price) {
    OrderSpec o;
    o.key = key;
    o.orderNo = number;
    o.time = time;
    o.symbol = symbol;
    o.side = side;
    o.volume = volume;
    o.open = volume;
    o.price = price;
    return o;
}

// Rows 0 to 4, latest first: an open limit buy, an ATO sell of NVDR placed by Auto Order, a
// matched buy, an open buy of another account, a second open buy of the first.
std::vector<OrderSpec> ListRows() {
    OrderSpec a = Row(11, 201, "094000", "PTT", 'B', 100, 3650);
    OrderSpec b = Row(12, 202, "093000", "AOT", 'S', 200, 0);
    b.priceType = 'A', b.trustee = '2', b.autoOrder = 'V';
    OrderSpec c = Row(13, 203, "092000", "PTT", 'B', 100, 3600);
    c.status = '2', c.matched = 100, c.open = 0;
    OrderSpec d = Row(14, 204, "091000", "SCC", 'B', 300, 1000);
    d.account = "7654321";
    OrderSpec e = Row(15, 205, "090000", "PTT", 'B', 50, 3700);
    return {a, b, c, d, e};
}

// The order key that an order block carries (offset 129) as a fixture condition.
std::string KeyOfOrder(std::int32_t key) {
    Layout k(4);
    k.I32(0, key);
    return "129 " + zcc_test::Hex(k.Bytes());
}

class ActionsRoad : public OrderRoadTest {
protected:
    void SetUp() override {
        OrderRoadTest::SetUp();
        if (HasFatalFailure()) return;
        mcfg_GetIPreference()->SetActive(1);
        mcfg_SetAccountPINSave(0, "");
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT type) {
            boxes.emplace_back(text);
            return (type & 0xF) == pal::MB_OKCANCEL ? boxAnswer : pal::IDOK;
        });
        WriteReplies(kListService, {{OrderPage(0, 0, ListRows())}});
        // Orders of key 12 are refused; the others accepted.
        WriteConditioned(kOrderService, {{KeyOfOrder(12), {"", false, "00400 order refused"}},
                                         {"", {std::string(230, '\0')}}});
        Layout details(660);
        details.I32(16, 1)
            .Text(20 + 49, "1234567")
            .I32(20 + 72, 201)
            .Text(20 + 90, "PTT")
            .Byte(20 + 132, '0');
        WriteReplies(kOrderDetailsSubject, {{details.Bytes()}});
        WriteReplies(kDealDetailsSubject, {{std::string(44020, '\0')}});
        WriteReplies(kChangeHistorySubject, {{std::string(59520, '\0')}});
    }
    void TearDown() override {
        mcfg_SetAccountPINSave(0, "");
        OrderRoadTest::TearDown();
    }

    // A customer's view of all accounts with the five rows shown.
    void Open(COrderStatusWnd& view, viewtest::RecordingHost& host, int x = 0) {
        view.SetTrWnd(&host);
        ASSERT_TRUE(view.Create(nullptr, nullptr, 0x56000000, pal::RECT{x, 0, x + 1100, 400}, &parent, 3053));
        CodeEditItem all;
        view.OnCellNotify(&all, 3);
        ASSERT_TRUE(
            PumpUntil([&] { return view.GetStore().shown.size() == 5 && view.GetListRequestId() == 0; },
                      zcc_test::kLong))
            << (this->host->Read(), this->host->Out());
    }
    static int Col(const COrderStatusWnd& view, int field) { return view.GetGrid()->ColumnOfField(field); }
    static std::string Cell(const COrderStatusWnd& view, int field, long row) {
        return view.GetGrid()->QuickGetText(Col(view, field), row);
    }
    static pal::LRESULT Notice(COrderStatusWnd& view, int code, int high, int low) {
        return view.SendMessage(
            WM_ACCGRID_NOTIFY, code,
            static_cast<pal::LPARAM>((static_cast<unsigned>(high) << 16) | (low & 0xFFFF)));
    }
    static pal::POINT CellCentre(COrderStatusWnd& view, int field, long row) {
        pal::RECT r{};
        view.GetGrid()->GetCellRect(Col(view, field), row, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The batch cancel of the checked rows, confirmed with OK and the PIN saved for the account,
    // which is not kept afterwards.
    static void ConfirmBatchCancel(COrderStatusWnd& view, const std::string& pin) {
        mcfg_SetAccountPINSave(1, pin.c_str());
        DialogSteps steps("Batch Order check", {[](pal::CWnd& dlg) {
                              orders_test::PressDialog(dlg, pal::IDOK);
                              return true;
                          }});
        view.SendMessage(pal::WM_COMMAND, kOrderStatusBatchCancelId, 0);
        EXPECT_TRUE(steps.Done());
        mcfg_SetAccountPINSave(0, "");
    }
    bool WaitOrders(int n) {
        return host->WaitForCount({"RQ", std::string("subject=") + kOrderService + " "}, n) &&
               PumpUntil([&] { return !Received(kOrderService, n).empty(); }, zcc_test::kLong);
    }

    std::vector<std::string> boxes;
    int boxAnswer = pal::IDOK;
    paltest::HostWindow parent{1120, 420, QPoint(10, 10)};
    CountingHost screen;
};

// A first click on a row links its symbol; a second click on its price or volume edits it in
// place (a market order's price from "0.00"); an edit ended empty or at zero keeps the cell's
// text; the wheel does nothing while the edit is open. A double click opens the 800 x 690 popup
// for the row's order; another row, also of another view, reuses it; "Close" and the frame's
// close button make the view forget it. The grid menu's linked screen gets the row's codes.
TEST_F(ActionsRoad, LinkEditPopupAndLinkedScreen) {
    Connect();
    SignOnCustomer();
    COrderStatusWnd view;
    Open(view, screen);
    CAccGrid* grid = view.GetGrid();
    paltest::Click(*grid, CellCentre(view, 8, 0));
    ASSERT_EQ(screen.codes.size(), 1u);
    EXPECT_EQ(screen.codes[0].code, "PTT");
    EXPECT_EQ(screen.codes[0].account, "1234567");
    EXPECT_EQ(screen.codes[0].source, 3053);
    EXPECT_EQ(screen.codes[0].flag, 0);
    zeltab::CEditCell* edit = view.GetEditCell();
    EXPECT_EQ(edit->GetCol(), -1);
    paltest::Click(*grid, CellCentre(view, 8, 0));
    EXPECT_EQ(screen.codes.size(), 1u);
    ASSERT_EQ(edit->GetCol(), Col(view, 8));
    EXPECT_EQ(edit->GetRow(), 0);
    EXPECT_EQ(edit->GetText(), "36.50");
    pal::MSG wheel{edit->m_hWnd, pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, static_cast<pal::WORD>(-120)), 0};
    EXPECT_TRUE(view.PreTranslateMessage(&wheel));
    for (const char* text : {"0", ""}) {
        if (edit->GetCol() == -1) view.BeginEdit(Col(view, 8), 0);
        edit->SetText(text);
        EXPECT_EQ(Notice(view, 100, 0, Col(view, 8)), 0);
        EXPECT_EQ(edit->GetCol(), -1);
        EXPECT_EQ(Cell(view, 8, 0), "36.50") << text;
    }
    EXPECT_FALSE(view.PreTranslateMessage(&wheel));
    EXPECT_EQ(Notice(view, 100, 0, Col(view, 8)), 1);  // no edit open

    // The ATO order: linked, then its price edited from 0.00; a finished row is never edited.
    Notice(view, kAccGridClick, 1, Col(view, 8));
    Notice(view, kAccGridClick, 1, Col(view, 8));
    EXPECT_EQ(edit->GetText(), "0.00");
    EXPECT_EQ(screen.codes.back().flag, 1);
    Notice(view, kAccGridClick, 2, Col(view, 9));
    Notice(view, kAccGridClick, 2, Col(view, 9));
    EXPECT_EQ(edit->GetRow(), 1);

    // Double clicks: the price, volume and button columns open nothing; another column the popup.
    for (int field : {8, 9, 1, 2}) {
        Notice(view, kAccGridDblClick, 0, Col(view, field));
        Notice(view, kAccGridDblClick, 2, Col(view, field));
    }
    EXPECT_EQ(OpenDetailPopup(), nullptr);
    paltest::DoubleClick(*grid, CellCentre(view, 6, 0));
    COrderDetailWndPopup* popup = OpenDetailPopup();
    ASSERT_NE(popup, nullptr);
    pal::RECT rc{};
    popup->GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 800);
    EXPECT_EQ(rc.bottom - rc.top, 690);
    EXPECT_EQ(popup->GetParent(), view.GetTopLevelParent());  // owned by the view's top-level window
    EXPECT_EQ(popup->GetOrderNo(), 201);
    EXPECT_EQ(popup->GetOrderKey(), 11);
    ASSERT_TRUE(PumpUntil([&] { return Requests(kChangeHistorySubject) == 1 && screen.level == 0; },
                          zcc_test::kLong));
    Notice(view, kAccGridDblClick, 3, Col(view, 6));
    EXPECT_EQ(OpenDetailPopup(), popup);
    EXPECT_EQ(popup->GetOrderNo(), 204);
    // A changed PIN setting (cell notice 4): the popup's PIN entry takes the saved PIN.
    mcfg_SetAccountPINSave(1, "246810");
    view.OnCellNotify(nullptr, 4);
    std::string shown;
    popup->PinEntry()->GetText(shown);
    EXPECT_EQ(shown, "246810");
    mcfg_SetAccountPINSave(0, "");

    viewtest::RecordingHost otherScreen;  // outlives its view, as a tab screen outlives its cells
    COrderStatusWnd other;
    Open(other, otherScreen, 10);
    Notice(other, kAccGridDblClick, 4, Col(other, 6));
    EXPECT_EQ(OpenDetailPopup(), popup);
    EXPECT_EQ(popup->GetOrderKey(), 15);
    ASSERT_TRUE(PumpUntil([&] { return Requests(kChangeHistorySubject) == 3 && screen.level == 0; },
                          zcc_test::kLong));

    QPointer<COrderDetailWndPopup> alive(popup);
    popup->SendMessage(pal::WM_COMMAND, COrderDetailWndPopup::IDC_CLOSE, 0);
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }, zcc_test::kLong));
    EXPECT_EQ(OpenDetailPopup(), nullptr);
    Notice(view, kAccGridDblClick, 0, Col(view, 6));
    popup = OpenDetailPopup();
    ASSERT_NE(popup, nullptr);
    alive = popup;
    popup->GetWindowRect(&rc);
    popup->SendMessage(pal::WM_NCLBUTTONDOWN, pal::HTCLOSE, pal::MAKELPARAM(rc.right - 10, rc.top + 10));
    popup->SendMessage(pal::WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }, zcc_test::kLong));
    EXPECT_EQ(OpenDetailPopup(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return screen.level == 0; }, zcc_test::kLong));

    // The grid menu's linked screen n: the row's codes for the screen.
    IGlobal* global = vdd_GetIGlobal();
    global->SetGlobalCode(5, "kept");
    Notice(view, kAccGridPopup, 43000 + 7, 1);
    struct Code {
        int index;
        const char* text;
    };
    for (const Code& c :
         {Code{0, "AOT"}, Code{1, "1234567"}, Code{6, "0"}, Code{7, "0"}, Code{28, "1"}, Code{5, ""}}) {
        std::string text;
        global->GetGlobalCode(c.index, text);
        EXPECT_EQ(text, c.text) << c.index;
    }
    paltest::SaveScreenshot(paltest::Grab(view), "orders_actions_view");

    // The view that opened the popup takes it along when it goes; another view does not.
    Notice(other, kAccGridDblClick, 0, Col(other, 6));
    alive = OpenDetailPopup();
    ASSERT_FALSE(alive.isNull());
    view.DestroyWindow();
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(alive.isNull());
    other.DestroyWindow();
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }, zcc_test::kLong));
    EXPECT_EQ(OpenDetailPopup(), nullptr);
}

// Change and Cancel of a row: an unedited change opens the price for editing; an edited one goes
// through the order confirmation with the PIN typed; the Auto Order warning stops both buttons
// when answered Cancel; a finished row does nothing; the sender's refusal of a sent order shows.
TEST_F(ActionsRoad, ChangeAndCancelThroughTheConfirmation) {
    Connect();
    SignOnCustomer();
    COrderStatusWnd view;
    Open(view, screen);
    zeltab::CEditCell* edit = view.GetEditCell();

    Notice(view, kAccGridChange, 0, Col(view, 1));
    EXPECT_EQ(view.GetChangeRequest(), -1);
    EXPECT_EQ(edit->GetCol(), Col(view, 8));
    EXPECT_EQ(edit->GetRow(), 0);
    Notice(view, 121, 0, Col(view, 8));

    view.BeginEdit(Col(view, 9), 0);
    edit->SetText("1,500");
    Notice(view, 101, 0, Col(view, 9));
    EXPECT_EQ(Cell(view, 9, 0), "1,500");
    {
        DialogSteps steps("Order check", {orders_test::TypePinAndConfirm("739184")});
        Notice(view, kAccGridChange, 0, Col(view, 1));
        EXPECT_TRUE(steps.Done());
    }
    ASSERT_GE(view.GetChangeRequest(), 10);
    ASSERT_TRUE(WaitOrders(1));
    std::string block = Received(kOrderService, 1);
    EXPECT_EQ(block[124], 'G');
    EXPECT_EQ(block.substr(118, 6), "739184");
    EXPECT_EQ(zcc_test::BE32(block, 163), 1500);
    EXPECT_EQ(zcc_test::BE32(block, 171), 3650);
    EXPECT_EQ(zcc_test::BE32(block, 129), 11);
    EXPECT_EQ(zcc_test::BE32(block, 137), 201);
    EXPECT_EQ(block.substr(141, 3), "PTT");
    EXPECT_EQ(block[162], 'B');

    // The Auto Order row: the warning for both buttons; Cancel stops there.
    boxAnswer = pal::IDCANCEL;
    const std::string warning =
        "This order is running by Auto Order. \nYour change will be effect on the Auto Order. \nDo you want "
        "to "
        "change this order?";
    for (int code : {kAccGridChange, kAccGridCancel}) {
        boxes.clear();
        Notice(view, code, 1, 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], warning);
    }
    // OK goes on to the confirmation: the cancel of the NVDR order, which the host refuses.
    boxAnswer = pal::IDOK;
    boxes.clear();
    {
        DialogSteps steps("Order check", {orders_test::TypePinAndConfirm("739184")});
        Notice(view, kAccGridCancel, 1, 0);
        EXPECT_TRUE(steps.Done());
    }
    ASSERT_GE(view.GetCancelRequest(), 10);
    ASSERT_TRUE(WaitOrders(2));
    block = Received(kOrderService, 2);
    EXPECT_EQ(block[124], 'F');
    EXPECT_EQ(block[161], '2');
    EXPECT_EQ(block[162], 'S');
    EXPECT_EQ(block.substr(141, 4), std::string("AOT\0", 4));
    ASSERT_TRUE(PumpUntil([&] { return boxes.size() == 2; }, zcc_test::kLong));
    EXPECT_NE(boxes[1].find("order refused"), std::string::npos) << boxes[1];

    // A change whose price does not fit the order record: a message, nothing sent.
    boxes.clear();
    view.GetGrid()->QuickSetText(Col(view, 8), 3, "21,474,836.48");
    Notice(view, kAccGridChange, 3, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The price is out of range.");

    // A finished row: no box, no dialog, nothing sent.
    boxes.clear();
    Notice(view, kAccGridChange, 2, 0);
    Notice(view, kAccGridCancel, 2, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Requests(kOrderService), 2);
    view.DestroyWindow();
}

// A checked row edited in place stays checked and counted: the edit ends with the row's check
// box as it was, the button's count and the batch agree with the boxes.
TEST_F(ActionsRoad, AnEditedCheckedRowStaysInTheBatch) {
    Connect();
    SignOnCustomer();
    COrderStatusWnd view;
    Open(view, screen);
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    CAccGrid* grid = view.GetGrid();
    const int checkCol = grid->ColumnOfField(0);
    pal::CWnd* batch = view.GetSubWnd()->GetBatchButton()->GetWnd();
    for (long row : {0L, 4L})
        paltest::Click(*grid, CellCentre(view, 0, row));
    ASSERT_EQ(view.GetCheckedCount(), 2);
    EXPECT_EQ(batch->GetWindowText(), "Cancel (2)");

    // The volume of row 0: a click links the row, the next one edits; Enter ends the edit.
    zeltab::CEditCell* edit = view.GetEditCell();
    paltest::Click(*grid, CellCentre(view, 9, 0));
    paltest::Click(*grid, CellCentre(view, 9, 0));
    ASSERT_EQ(edit->GetCol(), Col(view, 9));
    ASSERT_TRUE(
        PumpUntil([&] { return pal::CWnd::GetFocus() != nullptr && edit->IsChild(pal::CWnd::GetFocus()); },
                  zcc_test::kLong));
    QTest::keyClicks(pal::CWnd::GetFocus(), "80");
    QTest::keyClick(pal::CWnd::GetFocus(), Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return edit->GetCol() == -1; }, zcc_test::kLong));
    EXPECT_EQ(Cell(view, 9, 0), "80");

    EXPECT_EQ(grid->GetCheck(checkCol, 0), 1);
    EXPECT_EQ(view.GetCheckedCount(), 2);
    EXPECT_EQ(batch->GetWindowText(), "Cancel (2)");
    std::vector<int> rows;
    view.CheckedCancelSummary(&rows);
    EXPECT_EQ(rows, (std::vector<int>{0, 4}));
    // Unchecking the edited row counts down from there.
    paltest::Click(*grid, CellCentre(view, 0, 0));
    EXPECT_EQ(grid->GetCheck(checkCol, 0), 0);
    EXPECT_EQ(view.GetCheckedCount(), 1);
    EXPECT_EQ(batch->GetWindowText(), "Cancel (1)");
    view.DestroyWindow();
}

// The batch cancel: the checked open rows, a finished row never, each account and symbol counted
// once per side; after the confirmation each order goes with the PIN it gave, its check cleared;
// the refused one is shown, every wait level ends with its reply, and the PIN is not kept. With
// every log switch on, the PIN reaches no output; the log line keeps its label with a mask.
TEST_F(ActionsRoad, BatchCancelOfTheCheckedOrders) {
    const std::string pin = "246810";
    wexshare_test::LogCapture log;
    std::optional<wexe2e::StdioToFile> stdio(std::in_place, qbtest::TempDir() + "/stdio.txt");
    const std::string logDir = std::string(GetRawSystemPath(7)) + "/log";
    fs::create_directories(logDir);
    std::map<std::string, std::uintmax_t> logSizes;
    for (const auto& entry : fs::directory_iterator(logDir))
        logSizes[entry.path().string()] = entry.file_size();

    Connect();
    SignOnCustomer();
    COrderStatusWnd view;
    Open(view, screen);
    CAccGrid* grid = view.GetGrid();
    const int checkCol = grid->ColumnOfField(0);
    for (long row : {0L, 1L, 2L, 3L, 4L})
        grid->SetCheck(checkCol, row, 1);
    std::vector<int> rows;
    const ORDERCONFIRM_BATCH_SUMMARY summary = view.CheckedCancelSummary(&rows);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(summary.kind, 'F');
    EXPECT_EQ(summary.buyAccounts, 2);
    EXPECT_EQ(summary.buySymbols, 2);
    EXPECT_EQ(summary.buyVolume, 450);
    EXPECT_EQ(summary.sellAccounts, 1);
    EXPECT_EQ(summary.sellSymbols, 1);
    EXPECT_EQ(summary.sellVolume, 200);

    // The toolbar row's button; cancelled: nothing sent, the checks stay.
    {
        DialogSteps steps("Batch Order check", {orders_test::CancelDialog()});
        view.GetSubWnd()->GetBatchButton()->GetWnd()->SendMessage(pal::BM_CLICK, 0, 0);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(Requests(kOrderService), 0);
    EXPECT_EQ(grid->GetCheck(checkCol, 0), 1);

    ConfirmBatchCancel(view, pin);
    EXPECT_EQ(view.GetBatchPin(), "");
    ASSERT_TRUE(WaitOrders(4));
    std::vector<std::int32_t> keys;
    for (int n = 1; n <= 4; ++n) {
        const std::string block = Received(kOrderService, n);
        EXPECT_EQ(block[124], 'F');
        EXPECT_EQ(block.substr(118, 6), pin);
        keys.push_back(zcc_test::BE32(block, 129));
    }
    EXPECT_EQ(keys, (std::vector<std::int32_t>{11, 12, 14, 15}));
    for (long row : {0L, 1L, 3L, 4L})
        EXPECT_EQ(grid->GetCheck(checkCol, row), 0) << row;
    EXPECT_EQ(grid->GetCheck(checkCol, -1), 0);
    // The finished row was not part of the batch: its box is as it was.
    EXPECT_EQ(grid->GetCheck(checkCol, 2), 1);
    EXPECT_EQ(view.GetCheckedCount(), 1);
    EXPECT_EQ(view.GetSubWnd()->GetBatchButton()->GetWnd()->GetWindowText(), "Cancel (1)");
    ASSERT_TRUE(PumpUntil([&] { return screen.level == 0 && !boxes.empty(); }, zcc_test::kLong));
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("order refused"), std::string::npos) << boxes[0];
    EXPECT_EQ(screen.level, 0);
    view.DestroyWindow();

    WexMainEnd();
    PumpUntil([&] { return !pal::Process::IsAlive(serverPid); }, std::chrono::milliseconds(5000));
    stdio.reset();
    std::string dailyLog;
    for (const auto& entry : fs::directory_iterator(logDir)) {
        const std::string text = qbtest::ReadFile(entry.path().string());
        const auto before = logSizes.find(entry.path().string());
        dailyLog +=
            before == logSizes.end() ? text : text.substr(std::min<std::size_t>(before->second, text.size()));
    }
    const std::string label =
        "OrderStatus : \xC0\xFC\xC3\xBC\xC3\xEB\xBC\xD2 - \xB0\xA2 \xC7\xD7\xB8\xF1\xC3\xEB\xBC\xD2 "
        "\xC3\xB3\xB8\xAE => \xC7\xC9\xB9\xF8\xC8\xA3 : ******";
    EXPECT_NE(dailyLog.find(label), std::string::npos) << dailyLog;
    std::vector<std::pair<std::string, std::string>> outputs{
        {"log lines", log.All()}, {"hostsim", host->Out()}, {"daily log", dailyLog}};
    for (const std::string& b : boxes)
        outputs.emplace_back("box", b);
    zcc_test::AddTempFiles(outputs);
    EXPECT_GT(log.Count("RQ DATA"), 0) << "the log switches are on";
    for (const auto& [where, text] : outputs)
        EXPECT_EQ(text.find(pin), std::string::npos) << where;
}

// The batch orders still out when the view moves on: each holds a wait level on the tab screen,
// which ends at once when the request layer's failure notice (a reply with id 0) has come for every
// one of them, and when the view closes; their replies, when they come, end nothing more.
TEST_F(ActionsRoad, BatchOrdersStillOutGiveTheirWaitsBack) {
    Connect();
    SignOnCustomer();
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "the view closes" : "a failure notice for each order");
        COrderStatusWnd view;
        Open(view, screen);
        CAccGrid* grid = view.GetGrid();
        for (long row : {0L, 1L})
            grid->SetCheck(grid->ColumnOfField(0), row, 1);
        const int sent = Requests(kOrderService);
        host->Command(std::string("hold ") + kOrderService);
        ConfirmBatchCancel(view, "246810");
        ASSERT_TRUE(WaitOrders(sent + 2));
        EXPECT_EQ(screen.level, 2);
        if (close) {
            view.DestroyWindow();
        } else {
            view.SendMessage(2025, 0, 0);
            EXPECT_EQ(screen.level, 2) << "one notice stands for one of the two orders, not both";
            view.SendMessage(2025, 0, 0);
        }
        EXPECT_EQ(screen.level, 0);
        host->Command(std::string("release ") + kOrderService);
        ASSERT_TRUE(host->WaitForCount({"RP ", std::string("subject=") + kOrderService + " "}, sent + 2))
            << host->Out();
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(screen.level, 0);
        if (!close) view.DestroyWindow();
        boxes.clear();
    }
}

// An order that arrives while a confirmation or warning is up takes the top row and moves every
// row below it down one. What is sent afterwards is the order the user chose: the checked order
// of a batch cancel, the Auto Order order whose warning was answered.
TEST_F(ActionsRoad, AnOrderArrivingDuringTheConfirmationDoesNotMoveTheCancelToAnotherOrder) {
    Connect();
    SignOnCustomer();
    struct Case {
        const char* what;
        bool batch;                // the batch cancel of the checked row, else the row's Cancel button
        std::int32_t chosen;       // the order chosen before the new order arrives: the one to cancel
        std::int32_t key, number;  // the arriving order
    };
    const Case cases[] = {
        {"batch cancel of the checked last row", true, 15, 16, 206},
        {"Cancel of the Auto Order row after its warning", false, 12, 17, 207},
    };
    // One view a case; the views stay open to the end (they share the notices' subscription).
    std::vector<std::unique_ptr<COrderStatusWnd>> views;
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        views.push_back(std::make_unique<COrderStatusWnd>());
        COrderStatusWnd& view = *views.back();
        Open(view, screen);
        ASSERT_TRUE(Subscribed("kibtcns.C0012345.*")) << (host->Read(), host->Out());
        long row = 0;
        while (view.GetStore().shown[static_cast<std::size_t>(row)]->record.orderKey != c.chosen)
            ++row;
        const OrderSpec arriving = Row(c.key, c.number, "095000", "KBANK", 'B', 10, 15000);
        const auto publish = [&] {
            PublishNotice("kibtcns.C0012345." + arriving.account, OrderNoticeBytes(arriving));
        };
        bool arrived = false;
        if (c.batch) {
            view.GetGrid()->SetCheck(Col(view, 0), row, 1);
            DialogSteps steps("Batch Order check", {[&](pal::CWnd&) {
                                                        publish();
                                                        return true;
                                                    },
                                                    [&](pal::CWnd& dlg) {
                                                        if (view.GetStore().shown.size() != 6) return false;
                                                        arrived = true;
                                                        orders_test::PressDialog(dlg, pal::IDOK);
                                                        return true;
                                                    }});
            mcfg_SetAccountPINSave(1, "246810");
            view.SendMessage(pal::WM_COMMAND, kOrderStatusBatchCancelId, 0);
            mcfg_SetAccountPINSave(0, "");
            EXPECT_TRUE(steps.Done());
        } else {
            // The warning's box runs while the order arrives.
            pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
                if (text.find("Auto Order") != std::string_view::npos) {
                    publish();
                    arrived = PumpUntil([&] { return view.GetStore().shown.size() == 6; }, zcc_test::kLong);
                }
                return pal::IDOK;
            });
            DialogSteps steps("Order check", {orders_test::TypePinAndConfirm("739184")});
            Notice(view, kAccGridCancel, static_cast<int>(row), 0);
            EXPECT_TRUE(steps.Done());
            pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
                boxes.emplace_back(text);
                return pal::IDOK;
            });
        }
        ASSERT_TRUE(arrived);
        ++sent;
        ASSERT_TRUE(WaitOrders(sent));
        const std::string block = Received(kOrderService, sent);
        EXPECT_EQ(block[124], 'F');
        EXPECT_EQ(zcc_test::BE32(block, 129), c.chosen) << "the cancel went to another order";
    }
    for (auto& view : views)
        view->DestroyWindow();
}

// An order that arrives while a price is being edited in place moves the edited order down one
// row: the edit ends on the order it was opened on, and the arriving order keeps its own price.
TEST_F(ActionsRoad, AnOrderArrivingDuringAnEditLeavesTheEditOnItsOrder) {
    Connect();
    SignOnCustomer();
    COrderStatusWnd view;
    Open(view, screen);
    ASSERT_TRUE(Subscribed("kibtcns.C0012345.*")) << (host->Read(), host->Out());
    zeltab::CEditCell* edit = view.GetEditCell();
    view.BeginEdit(Col(view, 8), 0);  // order 11's price, 36.50
    ASSERT_EQ(edit->GetRow(), 0);
    edit->SetText("37");
    const OrderSpec arriving = Row(16, 206, "095000", "KBANK", 'B', 10, 15000);
    PublishNotice("kibtcns.C0012345." + arriving.account, OrderNoticeBytes(arriving));
    ASSERT_TRUE(PumpUntil([&] { return view.GetStore().shown.size() == 6; }, zcc_test::kLong));
    EXPECT_EQ(Notice(view, 101, 0, Col(view, 8)), 0);
    const auto rowOf = [&](std::int32_t key) {
        long row = 0;
        while (row < 6 && view.GetStore().shown[static_cast<std::size_t>(row)]->record.orderKey != key)
            ++row;
        return row;
    };
    struct Shown {
        std::int32_t key;
        const char* price;
    };
    for (const Shown& s : {Shown{11, "37.00"}, Shown{16, "150.00"}})
        EXPECT_EQ(Cell(view, 8, rowOf(s.key)), s.price) << "order " << s.key;
    view.DestroyWindow();
}

// The tab screen lets the view go while its batch confirmation runs (the dialog runs a loop of its
// own): once the user confirms, nothing of the view is read or written and no order goes out.
TEST_F(ActionsRoad, TheViewGoesWhileItsBatchConfirmationRuns) {
    Connect();
    SignOnCustomer();
    auto view = std::make_unique<COrderStatusWnd>();
    Open(*view, screen);
    view->GetGrid()->SetCheck(Col(*view, 0), 0, 1);
    bool gone = false;
    mcfg_SetAccountPINSave(1, "246810");
    {
        DialogSteps steps("Batch Order check", {[&](pal::CWnd& dlg) {
                              view.reset();
                              gone = true;
                              orders_test::PressDialog(dlg, pal::IDOK);
                              return true;
                          }});
        pal::SendMessage(view->m_hWnd, pal::WM_COMMAND, kOrderStatusBatchCancelId, 0);
        EXPECT_TRUE(steps.Done());
    }
    mcfg_SetAccountPINSave(0, "");
    EXPECT_TRUE(gone);
    EXPECT_EQ(Requests(kOrderService), 0);
}

}  // namespace
