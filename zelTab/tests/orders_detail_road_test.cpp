// The order detail popup over the real road: its three inquiries go through WexMain32 and
// QBWexServer to hostsim, which answers from big-endian fixtures; change and cancel orders go
// through the order sender, straight or through the real order confirmation. The popup's parent
// here is a small view of the tests' own that records its wait levels.

#include <gtest/gtest.h>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log_capture.h"
#include "orders/acctab.h"
#include "orders/editcell.h"
#include "orders/orderdetail.h"
#include "orders/orderdetailgrid.h"
#include "orders_dialogs.h"
#include "pal/controls/menu.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "road.h"
#include "wexe2e/stdio_to_file.h"
#include "zelCoreCom/stockorder.h"
#include "zelManage/preference.h"
#include "zelcontrol/pinpassword.h"
#include "zelcontrol/priceeditor.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/syspath.h"

namespace {

namespace fs = std::filesystem;
using orders_test::DialogSteps;
using zcc_test::Layout;
using zcc_test::PumpUntil;

constexpr char kOrderService[] = "jxvds.stkord.prc";
constexpr std::int32_t kOrderNo = 9001;
constexpr std::int32_t kOrderKey = 501;

// The view side of the popup: its window owns the popup, its wait levels are counted.
class PopupParent final : public IOrderDetlParent {
public:
    explicit PopupParent(pal::CWnd& wnd) : wnd_(wnd) {}
    ~PopupParent() {
        if (COrderDetailWndPopup* p = m_pDetailPopup) {
            ClearDetailPopupSlot();
            p->Dispose();
        }
    }
    void CloseDetailPopup() override {
        ++closes;
        COrderDetailWndPopup* popup = m_pDetailPopup;
        ClearDetailPopupSlot();
        if (popup != nullptr) popup->Dispose();
    }
    pal::RECT GetParentRect() override {
        pal::RECT rc{};
        wnd_.GetWindowRect(&rc);
        return rc;
    }
    pal::HWND GetParentHwnd() override { return wnd_.m_hWnd; }
    void BeginWait() override { ++level; }
    void EndWait() override { --level; }

    COrderDetailWndPopup* Open(std::int32_t orderNo = kOrderNo, std::int32_t orderKey = kOrderKey) {
        auto* popup = new COrderDetailWndPopup(this);
        popup->SetOrderKeys(orderNo, orderKey);
        if (!popup->Open()) {
            popup->Dispose();
            return nullptr;
        }
        m_pDetailPopup = popup;
        OpenDetailPopup() = popup;
        return popup;
    }
    COrderDetailWndPopup* Popup() const { return m_pDetailPopup; }

    int level = 0;
    int closes = 0;

private:
    pal::CWnd& wnd_;
};

// One order record of a details reply.
struct OrderFixture {
    std::int32_t orderNo = kOrderNo, orderKey = kOrderKey, refNo = 77, date = 20261214;
    std::string time = "093015", trader = "T01", symbol = "PTT", account = "1234567";
    char trustee = ' ', side = 'B';
    std::int32_t volume = 1000, iceberg = 0, price = 3650, matched = 0;
    char status = '0';
    std::string reason = "000";
    char priceType = ' ', validity = ' ', orderType = ' ';
    std::string cancelTime, cancelId;
    std::int32_t cancelled = 0;
};

std::string DetailsReply(const OrderFixture& o) {
    Layout rec(320);
    rec.Text(49, o.account)
        .I32(60, o.orderKey)
        .I32(68, o.refNo)
        .I32(72, o.orderNo)
        .I32(76, o.date)
        .Text(80, o.time)
        .Text(86, o.trader)
        .Text(90, o.symbol)
        .Byte(110, o.trustee)
        .Byte(111, o.side)
        .I32(112, o.volume)
        .I32(116, o.iceberg)
        .I32(120, o.price)
        .I32(124, o.matched)
        .Byte(132, o.status)
        .Text(133, o.reason)
        .Byte(136, o.priceType)
        .Byte(137, o.validity)
        .Byte(138, o.orderType)
        .Text(143, o.cancelTime)
        .I32(149, o.cancelled)
        .Text(153, o.cancelId);
    Layout reply(660);
    reply.I32(16, 2).Put(20, rec);
    return reply.Bytes();
}

struct DealFixture {
    std::string time;
    std::int32_t number, price, volume;
    std::int64_t amount;
};

// A deal reply of `size` bytes (the full 44,020 by default) whose header says `count`.
std::string DealsReply(std::int32_t nextKey, std::int32_t count, const std::vector<DealFixture>& deals,
                       std::size_t size = 44020) {
    Layout reply(size);
    reply.I32(0, nextKey).I32(16, count);
    for (std::size_t i = 0; i < deals.size() && 20 + 44 * (i + 1) <= size; ++i) {
        const DealFixture& d = deals[i];
        Layout row(44);
        row.Text(0, d.time)
            .I32(6, d.number)
            .Text(10, "T02")
            .I32(14, d.price)
            .I32(18, d.volume)
            .I64(22, d.amount);
        reply.Put(20 + 44 * i, row);
    }
    return reply.Bytes();
}

struct HistoryFixture {
    std::int32_t price, volume;
    char priceType;
    std::string detail;
};

std::string HistoryReply(std::int32_t nextKey, std::int32_t count, const std::vector<HistoryFixture>& rows) {
    Layout reply(59520);
    reply.I32(0, nextKey).I32(16, count);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Layout row(170);
        row.Text(0, "1234567")
            .I32(10, rows[i].price)
            .I32(14, rows[i].volume)
            .I32(18, 0)
            .Byte(22, '1')
            .Text(23, "101500")
            .Text(29, "T03")
            .Text(33, rows[i].detail)
            .Byte(161, rows[i].priceType);
        reply.Put(20 + 170 * i, row);
    }
    return reply.Bytes();
}

std::string HexOf(const std::string& bytes) {
    return wexe2e::Hex(bytes);
}

class DetailRoad : public zcc_test::RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        if (HasFatalFailure()) return;
        mcfg_GetIPreference()->SetActive(1);
        mcfg_SetAccountPINSave(0, "");
        mcfg_SetConfirmPopupOrder(1);
        pal::SetMessageBoxHook(
            [this](pal::HWND owner, std::string_view text, std::string_view caption, pal::UINT) {
                boxes.push_back({owner, std::string(text), std::string(caption)});
                return pal::IDOK;
            });
        WriteOrder(OrderFixture{});
        WriteReplies(
            kDealDetailsSubject,
            {{DealsReply(0, 2,
                         {{"093100", 11, 3650, 300, 109500000}, {"093200", 12, 3625, 200, 72500000}})}});
        WriteReplies(
            kChangeHistorySubject,
            {{HistoryReply(0, 2, {{3700, 1000, ' ', "New order"}, {3650, 1000, ' ', "  price changed  "}})}});
        qbtest::WriteFile(fixtures + "/rq/" + kOrderService,
                          "hexdata " + HexOf(std::string(230, '\0')) + "\n");
    }
    void TearDown() override {
        parent.reset();
        OpenDetailPopup() = nullptr;
        RoadTest::TearDown();
    }

    void WriteOrder(const OrderFixture& o) { WriteReplies(kOrderDetailsSubject, {{DetailsReply(o)}}); }

    // Opens the popup and waits until the three replies are in.
    COrderDetailWndPopup* OpenShown() {
        COrderDetailWndPopup* popup = parent->Open();
        EXPECT_NE(popup, nullptr);
        if (popup == nullptr) return nullptr;
        WaitLoaded(popup, 1);
        return popup;
    }
    // Waits for the n-th details reply to be shown and every wait level to end.
    void WaitLoaded(COrderDetailWndPopup* popup, int n) {
        EXPECT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kOrderDetailsSubject + " "}, n))
            << host->Out();
        EXPECT_TRUE(PumpUntil(
            [&] {
                return parent->level == 0 && popup->GetDealRequest() == 0 &&
                       popup->GetHistoryRequest() == 0 &&
                       host->Count({"RP", "subject=jxvds.order.details.inq"}) >= n;
            },
            zcc_test::kLong))
            << parent->level;
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    std::string Cell(COrderDetailWndPopup* popup, int col, long row) {
        return popup->OrderGrid()->QuickGetText(col, row);
    }
    bool Enabled(COrderDetailWndPopup* popup, int id) {
        pal::CWnd* wnd = popup->GetDlgItem(id);
        return wnd != nullptr && wnd->IsWindowEnabled();
    }
    bool Visible(COrderDetailWndPopup* popup, int id) {
        pal::CWnd* wnd = popup->GetDlgItem(id);
        return wnd != nullptr && wnd->IsWindowVisible();
    }
    void Command(COrderDetailWndPopup* popup, int id) { popup->SendMessage(pal::WM_COMMAND, id, 0); }
    // Once the next menu is open: `downs` times Down (the n-th item), then Enter.
    static void ChooseFromMenu(int downs) {
        QTimer::singleShot(0, [downs] {
            if (!paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; })) return;
            pal::CWnd* menu = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    // Edits the price (column 1) or volume (3) cell in change mode with `text`, ended by Enter.
    void EditCell(COrderDetailWndPopup* popup, int col, const std::string& text) {
        popup->BeginCellEdit(col, 4);
        zeltab::CEditCell* edit = popup->EditCell();
        ASSERT_EQ(edit->GetCol(), col);
        edit->SetText(text);
        popup->SendMessage(COrdDetailGrid::kNotice, 100, pal::MAKELONG(col, 4));
        ASSERT_EQ(edit->GetCol(), -1);
    }
    // The order blocks hostsim received, in order.
    std::string Sent(int n) { return Received(kOrderService, n); }
    bool WaitOrders(int n) {
        return host->WaitForCount({"RQ", std::string("subject=") + kOrderService + " "}, n) &&
               PumpUntil([&] { return !Sent(n).empty(); }, zcc_test::kLong);
    }

    struct Box {
        pal::HWND owner;
        std::string text, caption;
    };
    std::vector<Box> boxes;
    paltest::HostWindow view{400, 300, QPoint(20, 20)};
    std::unique_ptr<PopupParent> parent = std::make_unique<PopupParent>(view);
};

// Opening: an 800 x 690 window centred on the screen, owned by the view; the three inquiries
// with their blocks and the "4004" session; the order form, the deals and the history filled;
// every wait level that a request began ended by its reply.
TEST_F(DetailRoad, OpensCentredAndShowsTheOrderItsDealsAndItsHistory) {
    Connect();
    SignOnStaff();
    COrderDetailWndPopup* popup = OpenShown();
    ASSERT_NE(popup, nullptr);
    pal::RECT rc{};
    popup->GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 800);
    EXPECT_EQ(rc.bottom - rc.top, 690);
    EXPECT_EQ(rc.left, (pal::GetSystemMetrics(pal::SM_CXSCREEN) - 800) / 2);
    EXPECT_EQ(rc.top, (pal::GetSystemMetrics(pal::SM_CYSCREEN) - 690) / 2);
    // It keeps that size: a double click on its caption and a maximise by the window system leave
    // it where it stands.
    const auto held = [&] {
        pal::RECT now{};
        popup->GetWindowRect(&now);
        return !popup->IsZoomed() && now.left == rc.left && now.top == rc.top && now.right == rc.right &&
               now.bottom == rc.bottom;
    };
    paltest::DoubleClick(*popup, pal::POINT{100, -8});
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(held());
    popup->windowHandle()->showMaximized();
    EXPECT_TRUE(PumpUntil(held, zcc_test::kLong));
    EXPECT_EQ(popup->GetParent(), &view);
    EXPECT_EQ(popup->GetWindowText(), "Order Detatils");
    EXPECT_EQ(OpenDetailPopup(), popup);

    const std::string details = Received(kOrderDetailsSubject, 1);
    ASSERT_EQ(details.size(), 48u);
    EXPECT_EQ(zcc_test::BE32(details, 0), kOrderNo);
    EXPECT_EQ(zcc_test::BE32(details, 4), kOrderKey);
    EXPECT_EQ(details.substr(8), std::string(40, '\0'));
    const std::string deals = Received(kDealDetailsSubject, 1);
    ASSERT_EQ(deals.size(), 58u);
    EXPECT_EQ(zcc_test::BE32(deals, 0), kOrderNo);
    EXPECT_EQ(zcc_test::BE32(deals, 4), 0);
    EXPECT_EQ(zcc_test::BE32(deals, 8), 1000);
    const std::string history = Received(kChangeHistorySubject, 1);
    ASSERT_EQ(history.size(), 58u);
    EXPECT_EQ(zcc_test::BE32(history, 8), 350);
    EXPECT_EQ(zcc_test::BE32(history, 12), kOrderKey);
    EXPECT_NE(RqLine(kOrderDetailsSubject, 1).find(" screen=04004 "), std::string::npos)
        << RqLine(kOrderDetailsSubject, 1);

    struct Shown {
        int col;
        long row;
        const char* text;
    };
    for (const Shown& s :
         {Shown{1, 0, "77 / 9001"}, Shown{3, 0, "N/A"}, Shown{1, 1, "14/12/2026"}, Shown{3, 1, "09:30:15"},
          Shown{5, 1, "T01"}, Shown{1, 2, "PTT"}, Shown{3, 2, "Buy"}, Shown{1, 3, "NORMAL"},
          Shown{1, 4, "36.50"}, Shown{3, 4, "1,000"}, Shown{1, 5, "LIMIT"}, Shown{3, 6, ""},
          Shown{5, 6, "Normal"}, Shown{1, 7, "Open (000)"}, Shown{5, 7, "1,000"}})
        EXPECT_EQ(Cell(popup, s.col, s.row), s.text) << s.col << "," << s.row;
    COrdDetailGrid* dealGrid = popup->DealGrid();
    ASSERT_EQ(dealGrid->GetNumberRows(), 2);
    EXPECT_STREQ(dealGrid->QuickGetText(0, 0), "09:31:00");
    EXPECT_STREQ(dealGrid->QuickGetText(3, 1), "36.25");
    EXPECT_STREQ(dealGrid->QuickGetText(5, 0), "1,095,000.00");
    COrdDetailGrid* historyGrid = popup->HistoryGrid();
    ASSERT_EQ(historyGrid->GetNumberRows(), 2);
    EXPECT_STREQ(historyGrid->QuickGetText(1, 0), "37.00");
    EXPECT_STREQ(historyGrid->QuickGetText(7, 1), "  price changed  ");
    // Every grid's columns fill its width.
    for (COrdDetailGrid* grid : {popup->OrderGrid(), dealGrid, historyGrid}) {
        int total = 0;
        for (int c = 0; c < grid->GetNumberCols(); ++c)
            total += grid->GetColWidth(c);
        pal::RECT g{};
        grid->GetWindowRect(&g);
        EXPECT_EQ(total + grid->GetVS_Width(), g.right - g.left);
    }
    EXPECT_EQ(parent->level, 0);
    // A reply that is none of the popup's own ends no wait level of the view.
    parent->BeginWait();
    popup->SendMessage(2025, 4711, 0);
    EXPECT_EQ(parent->level, 1);
    parent->EndWait();
    paltest::ShowAndExpose(*popup);
    paltest::SaveScreenshot(paltest::Grab(*popup), "orders_detail_popup_view");
    // The change cells show their texts like the other value cells.
    const QImage form = paltest::Grab(*popup->OrderGrid());
    for (const auto& [col, row] : {std::pair{1, 4L}, std::pair{3, 4L}, std::pair{1, 0L}}) {
        pal::RECT r{};
        popup->OrderGrid()->GetCellRect(col, row, &r);
        EXPECT_FALSE(paltest::InkBounds(form, zelGetColor2(8, 1),
                                        QRect(r.left + 30, r.top + 3, r.right - r.left - 34, 19))
                         .isEmpty())
            << col << "," << row;
    }
    EXPECT_TRUE(boxes.empty());
}

// The order form by record: no "-R" and NORMAL without trustee 2, the price type's text in
// place of a zero price ("0.00" for a limit order), "Approve" for status 9, and the order
// buttons by status and matched volume.
TEST_F(DetailRoad, TheFormAndTheButtonsFollowTheRecord) {
    struct Case {
        const char* name;
        char status, trustee, priceType;
        std::int32_t price, matched;
        const char* symbol;
        const char* trusteeText;
        const char* priceText;
        const char* statusText;
        bool change, cancel;
    };
    const Case cases[] = {
        {"open", '0', ' ', ' ', 3650, 0, "PTT", "NORMAL", "36.50", "Open (000)", true, true},
        {"matched", '2', '2', ' ', 3650, 1000, "PTT-R", "NVDR", "36.50", "Match (000)", true, false},
        {"cancelled", '4', ' ', 'A', 0, 0, "PTT", "NORMAL", "ATO", "Cancel (000)", false, false},
        {"cancelled after a fill", '4', ' ', ' ', 0, 200, "PTT", "NORMAL", "0.00", "Cancel (000)", true,
         false},
        {"rejected", '8', ' ', 'K', 0, 0, "PTT", "NORMAL", "MKT", "Rejected (000)", false, false},
        {"rejected after a fill", '8', '2', ' ', 3650, 5, "PTT-R", "NVDR", "36.50", "Rejected (000)", true,
         false},
        {"approve", '9', ' ', ' ', 3650, 0, "PTT", "NORMAL", "36.50", "Approve", true, true},
    };
    std::vector<zcc_test::HostReply> replies;
    for (const Case& c : cases) {
        OrderFixture o;
        o.status = c.status;
        o.trustee = c.trustee;
        o.priceType = c.priceType;
        o.price = c.price;
        o.matched = c.matched;
        replies.push_back({DetailsReply(o)});
    }
    WriteReplies(kOrderDetailsSubject, replies);
    Connect();
    SignOnStaff();
    COrderDetailWndPopup* popup = OpenShown();
    ASSERT_NE(popup, nullptr);
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (n > 1) {
            popup->Reload(kOrderNo, kOrderKey);
            WaitLoaded(popup, n);
        }
        ++n;
        EXPECT_EQ(Cell(popup, 1, 2), c.symbol);
        EXPECT_EQ(Cell(popup, 1, 3), c.trusteeText);
        EXPECT_EQ(Cell(popup, 1, 4), c.priceText);
        EXPECT_EQ(Cell(popup, 1, 7), c.statusText);
        EXPECT_EQ(Enabled(popup, COrderDetailWndPopup::IDC_CHANGE), c.change);
        EXPECT_EQ(Enabled(popup, COrderDetailWndPopup::IDC_CANCEL), c.cancel);
    }
}

// Deal and history pages: a continuing reply lets the end of the list ask for the next page with
// the reply's key (hostsim answers by the key in the request); while a page is on its way a
// second end-of-list notice sends nothing. A header that claims more rows than the reply holds,
// or than a page has, shows only the rows there are.
TEST_F(DetailRoad, PagesFollowTheContinuationKeysAndCountsAreNotTrusted) {
    std::string deals =
        "reply 4 00000000\nhexdata " +
        HexOf(DealsReply(4242, 2, {{"093100", 11, 3650, 300, 1}, {"093200", 12, 3650, 200, 1}})) +
        "\ncontinues\n";
    // The next page claims 5000 rows but carries three.
    deals += "reply 4 00001092\nhexdata " +
             HexOf(DealsReply(
                 0, 5000,
                 {{"093300", 13, 3650, 100, 1}, {"093400", 14, 3650, 100, 1}, {"093500", 15, 3650, 100, 1}},
                 20 + 3 * 44)) +
             "\n";
    qbtest::WriteFile(fixtures + "/rq/" + kDealDetailsSubject, deals);
    std::vector<HistoryFixture> full(350, HistoryFixture{3650, 10, ' ', "-"});
    std::string history = "reply 4 00000000\nhexdata " + HexOf(HistoryReply(77, 999, full)) + "\ncontinues\n";
    history += "reply 4 0000004d\nhexdata " + HexOf(HistoryReply(0, 1, {{0, 10, 'A', "last"}})) + "\n";
    qbtest::WriteFile(fixtures + "/rq/" + kChangeHistorySubject, history);
    Connect();
    SignOnStaff();
    COrderDetailWndPopup* popup = OpenShown();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->DealGrid()->GetNumberRows(), 2);
    EXPECT_EQ(popup->HistoryGrid()->GetNumberRows(), 350);

    // Two end-of-list notices in a row: one request.
    for (int i = 0; i < 2; ++i)
        popup->SendMessage(COrdDetailGrid::kNotice, COrdDetailGrid::kNoticeEnd, COrdDetailGrid::kDeals);
    EXPECT_GE(popup->GetDealRequest(), 10);
    ASSERT_TRUE(
        PumpUntil([&] { return popup->GetDealRequest() == 0 && parent->level == 0; }, zcc_test::kLong));
    EXPECT_EQ(Requests(kDealDetailsSubject), 2);
    EXPECT_EQ(zcc_test::BE32(Received(kDealDetailsSubject, 2), 4), 4242);
    // The next page goes with the next-page flag; the first did not.
    EXPECT_NE(RqLine(kDealDetailsSubject, 1).find(" svcflags=0000"), std::string::npos)
        << RqLine(kDealDetailsSubject, 1);
    EXPECT_NE(RqLine(kDealDetailsSubject, 2).find(" svcflags=0040"), std::string::npos)
        << RqLine(kDealDetailsSubject, 2);
    EXPECT_EQ(popup->DealGrid()->GetNumberRows(), 5);
    EXPECT_STREQ(popup->DealGrid()->QuickGetText(1, 4), "15");
    // The last page did not continue: the end of the list asks for nothing more.
    popup->SendMessage(COrdDetailGrid::kNotice, COrdDetailGrid::kNoticeEnd, COrdDetailGrid::kDeals);
    EXPECT_EQ(popup->GetDealRequest(), 0);

    // The history's next page through the grid itself: scrolled to its end.
    COrdDetailGrid* historyGrid = popup->HistoryGrid();
    historyGrid->SendMessage(pal::WM_VSCROLL, pal::SB_BOTTOM, 0);
    historyGrid->SendMessage(pal::WM_VSCROLL, pal::SB_ENDSCROLL, 0);
    ASSERT_TRUE(PumpUntil([&] { return historyGrid->GetNumberRows() == 351 && parent->level == 0; },
                          zcc_test::kLong));
    EXPECT_EQ(zcc_test::BE32(Received(kChangeHistorySubject, 2), 4), 77);
    EXPECT_EQ(zcc_test::BE32(Received(kChangeHistorySubject, 2), 12), kOrderKey);
    EXPECT_STREQ(historyGrid->QuickGetText(1, 350), "ATO");
    EXPECT_TRUE(boxes.empty());
}

// A failed reply shows the host's text in a box on the popup; the form keeps what it showed.
TEST_F(DetailRoad, AFailedReplyIsShownInAMessageBox) {
    WriteReplies(kOrderDetailsSubject, {{DetailsReply(OrderFixture{})}, {"", false, "00100 no such order"}});
    Connect();
    SignOnStaff();
    COrderDetailWndPopup* popup = OpenShown();
    ASSERT_NE(popup, nullptr);
    Command(popup, COrderDetailWndPopup::IDC_RESET);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty() && parent->level == 0; }, zcc_test::kLong));
    EXPECT_NE(boxes[0].text.find("no such order"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, zelGetProductName());
    EXPECT_EQ(boxes[0].owner, popup->GetSafeHwnd());
    EXPECT_EQ(Cell(popup, 1, 0), "77 / 9001");
}

// Change mode: rows 3 and 5 shown, the change cells editable; the price type menu puts "ATO" into
// the price and type cells and sends price 0 with type 'A'; "LIMIT" brings the order's price back;
// a volume typed as 1,000 goes out as 1000; an unchanged change sends nothing; a limit price of 0
// asks for a price. Orders go through the confirmation dialog (the PIN typed there).
TEST_F(DetailRoad, ChangeModeEditsTheOrderAndSendsTheChange) {
    Connect();
    SignOnCustomer();
    COrderDetailWndPopup* popup = OpenShown();
    ASSERT_NE(popup, nullptr);
    COrdDetailGrid* grid = popup->OrderGrid();
    EXPECT_EQ(grid->GetRowHeight(3), 0);
    EXPECT_FALSE(Visible(popup, COrderDetailWndPopup::IDC_SUBMIT));
    Command(popup, COrderDetailWndPopup::IDC_CHANGE);
    EXPECT_EQ(popup->GetMode(), 1);
    EXPECT_EQ(grid->GetRowHeight(3), 25);
    EXPECT_EQ(grid->GetRowHeight(5), 25);
    for (const auto& [col, row] : {std::pair{1, 3L}, std::pair{1, 4L}, std::pair{3, 4L}, std::pair{1, 5L}})
        EXPECT_TRUE(grid->IsCellEditable(col, row)) << col << "," << row;
    for (int id :
         {COrderDetailWndPopup::IDC_SUBMIT, COrderDetailWndPopup::IDC_BACK, COrderDetailWndPopup::IDC_RESET,
          COrderDetailWndPopup::IDC_PIN, COrderDetailWndPopup::IDC_PIN_LABEL})
        EXPECT_TRUE(Visible(popup, id)) << id;
    paltest::ShowAndExpose(*popup);
    paltest::SaveScreenshot(paltest::Grab(*popup), "orders_detail_popup_change");

    // Unchanged: nothing sent, no message.
    EXPECT_EQ(popup->SubmitOrder(pal::FALSE), -1);
    ChooseFromMenu(5);  // ATO
    popup->SendMessage(COrdDetailGrid::kNotice, COrdDetailGrid::kNoticeClick, pal::MAKELONG(1, 5));
    EXPECT_EQ(Cell(popup, 1, 4), "ATO");
    EXPECT_EQ(Cell(popup, 1, 5), "ATO");
    // A press on the price cell starts no edit while the type is not LIMIT.
    pal::RECT price{};
    grid->GetCellRect(1, 4, &price);
    paltest::Click(*grid, pal::POINT{(price.left + price.right) / 2, (price.top + price.bottom) / 2});
    EXPECT_EQ(popup->EditCell()->GetCol(), -1);

    {
        DialogSteps steps("Order check", {orders_test::TypePinAndConfirm("739184")});
        Command(popup, COrderDetailWndPopup::IDC_SUBMIT);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_GE(popup->GetChangeRequest(), 10);
    ASSERT_TRUE(WaitOrders(1));
    std::string block = Sent(1);
    EXPECT_EQ(block[124], 'G');
    EXPECT_EQ(zcc_test::BE32(block, 171), 0);
    EXPECT_EQ(block[175], 'A');
    EXPECT_EQ(block[161], ' ');
    EXPECT_EQ(block.substr(118, 6), "739184");
    // The reply: view mode, then the order again.
    ASSERT_TRUE(PumpUntil([&] { return popup->GetMode() == 0; }, zcc_test::kLong));
    WaitLoaded(popup, 2);
    Command(popup, COrderDetailWndPopup::IDC_CHANGE);

    // ATO, then LIMIT again: the order's price comes back.
    ChooseFromMenu(5);
    popup->ShowChoiceMenu(1, 5);
    EXPECT_EQ(Cell(popup, 1, 4), "ATO");
    ChooseFromMenu(1);
    popup->ShowChoiceMenu(1, 5);
    EXPECT_EQ(Cell(popup, 1, 4), "36.50");
    EXPECT_EQ(Cell(popup, 1, 5), "LIMIT");
    // The price edit starts from the cell's text; a volume typed with a separator is kept without.
    popup->BeginCellEdit(1, 4);
    EXPECT_EQ(popup->EditCell()->GetText(), "36.50");
    popup->SendMessage(COrdDetailGrid::kNotice, 121, pal::MAKELONG(1, 4));
    EditCell(popup, 3, "1,000");
    EXPECT_EQ(Cell(popup, 3, 4), "1000");
    EXPECT_EQ(popup->SubmitOrder(pal::FALSE), -1);  // still the order as it is
    EditCell(popup, 3, "2,500");
    {
        DialogSteps steps("Order check", {orders_test::TypePinAndConfirm("739184")});
        Command(popup, COrderDetailWndPopup::IDC_SUBMIT);
    }
    EXPECT_GE(popup->GetChangeRequest(), 10);
    ASSERT_TRUE(WaitOrders(2));
    block = Sent(2);
    EXPECT_EQ(zcc_test::BE32(block, 163), 2500);
    EXPECT_EQ(zcc_test::BE32(block, 171), 3650);
    EXPECT_EQ(block[175], ' ');
    ASSERT_TRUE(PumpUntil([&] { return popup->GetMode() == 0; }, zcc_test::kLong));
    WaitLoaded(popup, 3);
    Command(popup, COrderDetailWndPopup::IDC_CHANGE);

    // A limit price of 0: "Enter Price.", nothing sent; a price whose hundredths do not fit the
    // record: a message, nothing sent; the largest that fits goes to the dialog.
    for (const auto& [text, message] :
         {std::pair{"0", "Enter Price."}, std::pair{"99999999.99", "The price is out of range."},
          std::pair{"21474836.48", "The price is out of range."}}) {
        boxes.clear();
        grid->QuickSetText(1, 4, text);
        EXPECT_EQ(popup->SubmitOrder(pal::FALSE), -1);
        ASSERT_EQ(boxes.size(), 1u) << text;
        EXPECT_EQ(boxes[0].text, message);
    }
    grid->QuickSetText(1, 4, "21474836.47");
    {
        DialogSteps steps("Order check", {orders_test::CancelDialog()});
        EXPECT_EQ(popup->SubmitOrder(pal::FALSE), -1);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(Requests(kOrderService), 2);
}

// Cancel mode sends the order as shown with action 'F'; with the confirmation off and a PIN typed
// the order goes straight to the sender (one wait level until its reply), with an empty PIN
// through the dialog all the same. The reply puts the popup back in view mode at once and reloads
// the order about a second later, without holding the loop.
TEST_F(DetailRoad, CancelAndDirectSendsAndTheReplyReloadsLater) {
    Connect();
    SignOnCustomer();
    mcfg_SetConfirmPopupOrder(0);
    COrderDetailWndPopup* popup = OpenShown();
    ASSERT_NE(popup, nullptr);
    Command(popup, COrderDetailWndPopup::IDC_CANCEL);
    EXPECT_EQ(popup->GetMode(), 2);
    EXPECT_EQ(popup->OrderGrid()->GetRowHeight(5), 0);
    EXPECT_FALSE(popup->OrderGrid()->IsCellEditable(1, 4));

    // Empty PIN: the dialog asks for it.
    {
        DialogSteps steps("Order check", {orders_test::CancelDialog()});
        Command(popup, COrderDetailWndPopup::IDC_SUBMIT);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(popup->GetCancelRequest(), -1);
    EXPECT_EQ(Requests(kOrderService), 0);

    // A PIN typed into the popup: straight to the sender.
    dynamic_cast<CPinPassword*>(popup->GetDlgItem(COrderDetailWndPopup::IDC_PIN))->SetText("739184");
    Command(popup, COrderDetailWndPopup::IDC_SUBMIT);
    const int id = popup->GetCancelRequest();
    ASSERT_GE(id, 10);
    EXPECT_EQ(parent->level, 1);
    ASSERT_TRUE(WaitOrders(1));
    const std::string block = Sent(1);
    EXPECT_EQ(block[124], 'F');
    EXPECT_EQ(block.substr(118, 6), "739184");
    EXPECT_EQ(block.substr(101, 7), "1234567");
    EXPECT_EQ(block.substr(141, 3), "PTT");
    EXPECT_EQ(block[161], ' ');  // trustee
    EXPECT_EQ(block[162], 'B');  // side
    EXPECT_EQ(zcc_test::BE32(block, 163), 1000);
    EXPECT_EQ(zcc_test::BE32(block, 129), kOrderKey);
    EXPECT_EQ(zcc_test::BE32(block, 133), 77);
    EXPECT_EQ(zcc_test::BE32(block, 137), kOrderNo);
    EXPECT_NE(RqLine(kOrderService, 1).find(" screen=04004 "), std::string::npos) << RqLine(kOrderService, 1);

    ASSERT_TRUE(PumpUntil([&] { return popup->GetMode() == 0; }, zcc_test::kLong));
    const auto replied = std::chrono::steady_clock::now();
    EXPECT_EQ(parent->level, 0);
    EXPECT_EQ(Requests(kOrderDetailsSubject), 1);  // not yet reloaded
    ASSERT_TRUE(PumpUntil([&] { return Requests(kOrderDetailsSubject) == 2; }, zcc_test::kLong));
    EXPECT_GE(std::chrono::steady_clock::now() - replied, std::chrono::milliseconds(900));
    WaitLoaded(popup, 2);
    EXPECT_TRUE(boxes.empty());
}

// A refused order: the sender's message in a box, the order reloaded, the mode kept.
// The view closes the popup while the popup's order confirmation is up (the dialog runs a modal
// loop of its own): the dialog ends without the popup, the popup is freed once its own message is
// done, and no wait level is left behind.
TEST_F(DetailRoad, ThePopupGoesWhileItsConfirmationRuns) {
    Connect();
    SignOnCustomer();
    mcfg_SetConfirmPopupOrder(0);
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        COrderDetailWndPopup* popup = OpenShown();
        ASSERT_NE(popup, nullptr);
        Command(popup, COrderDetailWndPopup::IDC_CANCEL);
        QPointer<COrderDetailWndPopup> alive(popup);
        {
            DialogSteps steps("Order check", {[&](pal::CWnd&) {
                                                  parent->CloseDetailPopup();
                                                  return true;
                                              },
                                              confirm ? orders_test::TypePinAndConfirm("739184")
                                                      : orders_test::CancelDialog()});
            Command(popup, COrderDetailWndPopup::IDC_SUBMIT);
            EXPECT_TRUE(steps.Done());
        }
        EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }, zcc_test::kLong));
        EXPECT_EQ(parent->Popup(), nullptr);
        EXPECT_EQ(parent->level, 0);
    }
}

TEST_F(DetailRoad, ARefusedOrderIsShownAndReloadedInItsMode) {
    WriteReplies(kOrderService, {{"", false, "00400 order refused"}});
    Connect();
    SignOnStaff();
    mcfg_SetConfirmPopupOrder(0);
    COrderDetailWndPopup* popup = OpenShown();
    ASSERT_NE(popup, nullptr);
    Command(popup, COrderDetailWndPopup::IDC_CANCEL);
    {
        // A staff login types no PIN: the dialog sends.
        DialogSteps steps("Order check", {orders_test::TypePinAndConfirm("")});
        Command(popup, COrderDetailWndPopup::IDC_SUBMIT);
    }
    ASSERT_GE(popup->GetCancelRequest(), 10);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, zcc_test::kLong));
    EXPECT_NE(boxes[0].text.find("order refused"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(popup->GetMode(), 2);
    WaitLoaded(popup, 2);
    EXPECT_FALSE(Visible(popup, COrderDetailWndPopup::IDC_PIN));
    EXPECT_FALSE(Visible(popup, COrderDetailWndPopup::IDC_PIN_LABEL));
}

// For a staff login the PIN never shows and Reset stands a gap left of Submit; the wheel does
// nothing while a cell is edited; the history tip; closing with "Close" and with the frame's
// own close button makes the view forget the popup, which is freed.
TEST_F(DetailRoad, StaffLayoutTheWheelAndClosing) {
    Connect();
    SignOnStaff();
    COrderDetailWndPopup* popup = OpenShown();
    ASSERT_NE(popup, nullptr);
    Command(popup, COrderDetailWndPopup::IDC_CHANGE);
    EXPECT_FALSE(Visible(popup, COrderDetailWndPopup::IDC_PIN));
    pal::RECT reset{}, submit{};
    popup->GetDlgItem(COrderDetailWndPopup::IDC_RESET)->GetWindowRect(&reset);
    popup->GetDlgItem(COrderDetailWndPopup::IDC_SUBMIT)->GetWindowRect(&submit);
    EXPECT_EQ(submit.left - reset.right, zelGetControlHGap());

    // The wheel while the volume is edited is swallowed before it reaches the grid.
    popup->BeginCellEdit(3, 4);
    ASSERT_EQ(popup->EditCell()->GetCol(), 3);
    pal::MSG wheel{popup->EditCell()->m_hWnd, pal::WM_MOUSEWHEEL,
                   pal::MAKEWPARAM(0, static_cast<pal::WORD>(-120)), 0};
    EXPECT_TRUE(popup->PreTranslateMessage(&wheel));
    popup->SendMessage(COrdDetailGrid::kNotice, 121, pal::MAKELONG(3, 4));
    EXPECT_FALSE(popup->PreTranslateMessage(&wheel));

    // The tip of a history detail.
    pal::POINT p{};
    popup->HistoryGrid()->OnMouseMove(7, 1, &p, 0, 0);
    EXPECT_EQ(popup->HistoryGrid()->GetTipText(), "price changed");

    QPointer<COrderDetailWndPopup> alive(popup);
    Command(popup, COrderDetailWndPopup::IDC_CLOSE);
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }, zcc_test::kLong));
    EXPECT_EQ(parent->closes, 1);
    EXPECT_EQ(parent->Popup(), nullptr);
    EXPECT_EQ(OpenDetailPopup(), nullptr);

    // The frame's close button: a press on the frame, then WM_CLOSE.
    popup = parent->Open();
    ASSERT_NE(popup, nullptr);
    alive = popup;
    pal::RECT rc{};
    popup->GetWindowRect(&rc);
    popup->SendMessage(pal::WM_NCLBUTTONDOWN, pal::HTCLOSE, pal::MAKELPARAM(rc.right - 10, rc.top + 10));
    popup->SendMessage(pal::WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }, zcc_test::kLong));
    EXPECT_EQ(parent->closes, 2);
    EXPECT_EQ(OpenDetailPopup(), nullptr);
    EXPECT_EQ(parent->level, 0);

    // Closed by the window system (its close key) with no press on the frame before: the view
    // forgets the popup all the same, and the popup is freed.
    popup = parent->Open();
    ASSERT_NE(popup, nullptr);
    alive = popup;
    popup->SendMessage(pal::WM_SYSCOMMAND, pal::SC_CLOSE, 0);
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }, zcc_test::kLong));
    EXPECT_EQ(parent->closes, 3);
    EXPECT_EQ(parent->Popup(), nullptr);
    EXPECT_EQ(OpenDetailPopup(), nullptr);
    EXPECT_EQ(parent->level, 0);
}

// With every log switch on, the PIN of a direct send and of a confirmed one reaches no log line,
// no hostsim event line, no message box and no file of the run; the popup's log line carries its
// label and a mask.
TEST_F(DetailRoad, NoPinReachesAnyOutput) {
    // The daily log goes to the System folder of the build's installation tree: made when missing;
    // only what this test appends is searched.
    const std::string logDir = std::string(GetRawSystemPath(7)) + "/log";
    fs::create_directories(logDir);
    std::map<std::string, std::uintmax_t> logSizes;
    for (const auto& entry : fs::directory_iterator(logDir))
        logSizes[entry.path().string()] = entry.file_size();
    const std::string pin = "739184";
    wexshare_test::LogCapture log;
    std::optional<wexe2e::StdioToFile> stdio(std::in_place, qbtest::TempDir() + "/stdio.txt");
    Connect(false);
    SignOnCustomer();
    mcfg_SetConfirmPopupOrder(0);
    COrderDetailWndPopup* popup = OpenShown();
    ASSERT_NE(popup, nullptr);
    Command(popup, COrderDetailWndPopup::IDC_CANCEL);
    dynamic_cast<CPinPassword*>(popup->GetDlgItem(COrderDetailWndPopup::IDC_PIN))->SetText(pin.c_str());
    Command(popup, COrderDetailWndPopup::IDC_SUBMIT);
    ASSERT_GE(popup->GetCancelRequest(), 10);
    ASSERT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kOrderService + " "}, 1));
    ASSERT_TRUE(PumpUntil([&] { return popup->GetMode() == 0; }, zcc_test::kLong));
    mcfg_SetConfirmPopupOrder(1);
    Command(popup, COrderDetailWndPopup::IDC_CANCEL);
    {
        DialogSteps steps("Order check", {orders_test::TypePinAndConfirm(pin)});
        Command(popup, COrderDetailWndPopup::IDC_SUBMIT);
    }
    ASSERT_GE(popup->GetCancelRequest(), 10);
    ASSERT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kOrderService + " "}, 2));
    ASSERT_TRUE(PumpUntil([&] { return popup->GetMode() == 0; }, zcc_test::kLong));
    parent.reset();
    WexMainEnd();
    PumpUntil([&] { return !pal::Process::IsAlive(serverPid); }, std::chrono::milliseconds(5000));
    stdio.reset();

    std::vector<std::pair<std::string, std::string>> outputs{{"log lines", log.All()},
                                                             {"hostsim", host->Out()}};
    for (const Box& b : boxes)
        outputs.emplace_back("box", b.text + "\n" + b.caption);
    zcc_test::AddTempFiles(outputs);
    std::string dailyLog;
    for (const auto& entry : fs::directory_iterator(logDir)) {
        const std::string text = qbtest::ReadFile(entry.path().string());
        const auto before = logSizes.find(entry.path().string());
        dailyLog +=
            before == logSizes.end() ? text : text.substr(std::min<std::size_t>(before->second, text.size()));
    }
    outputs.emplace_back("daily log", dailyLog);
    EXPECT_GT(log.Count("RQ DATA"), 0) << "the log switches are on";
    EXPECT_NE(dailyLog.find(std::string(COrderDetailWndPopup::kPinLogLabel) + "******"), std::string::npos)
        << logDir << ": " << dailyLog;
    for (const auto& [where, text] : outputs)
        EXPECT_EQ(text.find(pin), std::string::npos) << where;
}

}  // namespace

// A deal inquiry held by the host holds one wait level of the view. The request layer's failure
// notice (a reply with id 0), or the PC server's end (which fails every open request), is the
// last word on it: the level ends then, not only when the popup closes, and the inquiry is
// forgotten.
namespace {

class DetailRoadWait : public DetailRoad {
protected:
    void HoldDealsAndFail(bool serverEnds) {
        Connect();
        SignOnStaff();
        host->Command(std::string("hold ") + kDealDetailsSubject);
        COrderDetailWndPopup* popup = parent->Open();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kDealDetailsSubject + " "}, 1))
            << host->Out();
        // The details and the history come; the deals stay out.
        ASSERT_TRUE(
            PumpUntil([&] { return popup->GetHistoryRequest() == 0 && parent->level == 1; }, zcc_test::kLong))
            << parent->level;
        ASSERT_GE(popup->GetDealRequest(), 10);
        if (serverEnds) {
            pal::Process::Kill(serverPid);
            pal::Process::Wait(serverPid, 5000);
        } else {
            popup->SendMessage(2025, 0, 0);
        }
        // Well before the inquiry's own time-out.
        EXPECT_TRUE(PumpUntil([&] { return parent->level == 0; }, zcc_test::kLong))
            << "wait levels still open: " << parent->level;
        EXPECT_EQ(parent->Popup(), popup);
        // The failed inquiry is forgotten: the end of the list may ask for a page again.
        EXPECT_EQ(popup->GetDealRequest(), 0);
    }
};

TEST_F(DetailRoadWait, TheFailureNoticeEndsTheHeldInquirysWaitLevel) {
    HoldDealsAndFail(false);
}

TEST_F(DetailRoadWait, TheServersEndEndsTheHeldInquirysWaitLevel) {
    HoldDealsAndFail(true);
}

}  // namespace
