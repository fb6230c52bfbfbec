// A trader's day on a real X server with a window manager, in the demo's world (its installation,
// screens and host fixtures), driven by real pointer and key events only: screens opened from the
// frame's menu and by their numbers, their captions, boxes, tabs, fields, grid headings and cells
// clicked, values typed, orders entered, changed and cancelled with the PIN (one by one and in a
// batch), which the host's order desk takes and tells the account of, an order's details and the
// grid's menu opened from its row, the tickers going on past the host's round of trades, the
// screen locked and unlocked, the user logged out.
// Each step is checked against what the host received, the program's log and the window system,
// and a picture of the screen is saved in the test's folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

using qbdemo::kPin;

// The demo's world with its host's order desk, which takes the orders, changes and cancels the
// host receives and tells the accounts of them.
class TradersDay : public TraderDesktop {
protected:
    TradersDay() : TraderDesktop("day") {}

    void SetUp() override {
        // The desk is polled on the event loop that the test's waits run.
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "qbmain_desktop_day_test";
            static char* argv[] = {name, nullptr};
            app_ = std::make_unique<QCoreApplication>(argc, argv);
        }
        TraderDesktop::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        orders_ = std::make_unique<qbdemo::OrderDesk>(*host_, fixtures_, requests_, false);
        poll_ = std::make_unique<QTimer>();
        QObject::connect(poll_.get(), &QTimer::timeout, [this] { orders_->Poll(); });
        poll_->start(100);
    }
    void TearDown() override {
        poll_.reset();
        orders_.reset();
        TraderDesktop::TearDown();
        app_.reset();
    }

    // The order confirmation (of one order, or of a batch): the PIN clicked and typed, then Confirm.
    void ConfirmWithThePin(const std::string& title = "^Order check$") {
        ASSERT_TRUE(TypePinAndConfirm(title)) << Log();
        ASSERT_TRUE(PumpUntil([&] { return desk_.Windows(title).empty(); }, 30s)) << Log();
    }

    std::unique_ptr<qbdemo::OrderDesk> orders_;
    std::unique_ptr<QTimer> poll_;
    std::unique_ptr<QCoreApplication> app_;
};

// The market screens: the symbol picked by a click in the financial chart, the current-price
// screen by its number in the frame's box, each of its tabs by a click, its caption and boxes
// (maximise, restore, a drag of the caption, close), a click on a back screen's caption, Escape on
// the active screen.
TEST_F(TradersDay, TheMarketScreensTakeClicksOnTheirCaptionsBoxesAndTabs) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    // The financial chart (Tab screens > Fin. Chart, its place in that group after the first, the
    // stock tabs): a click in its chart picks the symbol, which the screens opened after it follow;
    // then its close box closes it.
    OpenFromTheMenu(3, static_cast<int>(qbdemo::MenuCommand(3003) - qbdemo::MenuCommand(7000)), 3003);
    ASSERT_TRUE(WaitLog("Sample screen 6002 started in window ")) << Log();
    const Caption chart = ActiveScreen();
    Shot("day_02_financial_chart");
    desk_.Click(chart.left + chart.Width() / 2, chart.bottom + 150);
    ASSERT_TRUE(WaitLog("Sample screen 6002 shows ")) << Log();
    Shot("day_03_symbol_picked");
    desk_.Click(chart.CloseX(), chart.Middle());
    ASSERT_TRUE(WaitLog("Sample screen 6002 ends")) << Log();

    // The current-price screen by its number, typed into the frame's box, asks the host for the
    // picked symbol. The start page, at the top left corner of the screens' area where the new
    // screen opens too, is dragged to the right by its caption first.
    {
        const WindowGeometry fg = desk_.Geometry(frame_);
        const Caption start = ActiveScreen();
        ASSERT_LE(start.left, fg.x + 10);
        desk_.Drag(fg.x + 300, start.Middle(), fg.x + 450, start.Middle());
        Caption moved;
        const bool ok = PumpUntil(
            [&] {
                moved = ActiveScreen();
                return std::abs(moved.right - (start.right + 150)) <= 3;
            },
            30s);
        Shot("day_03_start_page_moved");
        ASSERT_TRUE(ok) << moved.right << "," << moved.top << " from " << start.right << "," << start.top;
    }
    const int quotes = HostCount("subject=jxiis.stk.curr");
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kCurrentPriceScreen));
    ASSERT_TRUE(WaitHostCount("subject=jxiis.stk.curr", quotes + 1)) << host_->Out();
    Caption screen = ActiveScreen();
    Shot("day_04_current_price");
    // The start page goes back by its caption, above the new screen's, and comes to the front;
    // a click on the new screen's body below it brings that back.
    {
        const WindowGeometry fg = desk_.Geometry(frame_);
        desk_.Drag(fg.x + 450, fg.y + kScreensTop + 11, fg.x + 300, fg.y + kScreensTop + 11);
        ASSERT_TRUE(PumpUntil([&] { return ActiveScreen().right < screen.right; }, 30s));
        desk_.Click(screen.right - 300, screen.Middle() + 420);
        ASSERT_TRUE(PumpUntil([&] { return ActiveScreen().right == screen.right; }, 30s));
        screen = ActiveScreen();
    }

    // Each tab shows its own page: the body below the tabs changes with every click.
    const int tab_y = screen.Middle() + 32;
    const QRect body(screen.left + 4, tab_y + 20, screen.Width() - 8, 200);
    QImage before = last_.copy(body);
    const std::pair<int, const char*> tabs[] = {
        {98, "details"}, {158, "quote"}, {216, "ticker"}, {35, "current"}};
    for (const auto& [x, name] : tabs) {
        SCOPED_TRACE(name);
        desk_.Click(screen.left + x, tab_y);
        ASSERT_TRUE(PumpUntil(
            [&] {
                Settle(300ms);
                Shot(std::string("day_05_tab_") + name);
                return last_.copy(body) != before;
            },
            30s));
        before = last_.copy(body);
    }

    // Maximised by its box: the caption spans the frame's client; restored by the same box.
    const int normal_width = screen.Width();
    const std::optional<Caption> maximised = Maximise(screen, desk_.Geometry(frame_).width - 40);
    ASSERT_TRUE(maximised);
    Shot("day_06_maximised");
    desk_.Click(maximised->MaximiseX(), maximised->Middle());
    ASSERT_TRUE(PumpUntil(
        [&] {
            screen = ActiveScreen();
            return screen.Width() == normal_width;
        },
        30s))
        << screen.Width();

    // Moved by a drag of its caption.
    const Caption was = screen;
    desk_.Drag(was.left + 120, was.Middle(), was.left + 220, was.Middle() + 60);
    ASSERT_TRUE(PumpUntil(
        [&] {
            screen = ActiveScreen();
            return std::abs(screen.right - (was.right + 100)) <= 3 &&
                   std::abs(screen.top - (was.top + 60)) <= 3;
        },
        30s))
        << screen.right << "," << screen.top << " from " << was.right << "," << was.top;
    Shot("day_07_moved");

    // The start page, opened first at the client's top left corner and now behind, comes to the
    // front by a click on its caption.
    const WindowGeometry frame = desk_.Geometry(frame_);
    desk_.Click(frame.x + 300, frame.y + kScreensTop + 11);
    Caption start;
    ASSERT_TRUE(PumpUntil(
        [&] {
            start = ActiveScreen();
            return std::abs(start.Middle() - (frame.y + kScreensTop + 11)) <= 4;
        },
        30s))
        << start.Middle();
    Shot("day_08_activated_by_caption");

    // The close box closes the current-price screen (brought to the front by its caption
    // first), Escape the active screen (the start page): the menu's next line names neither.
    // (The start page covers the left of its caption.)
    const int free_x = start.right < screen.left ? screen.left + 120 : (start.right + screen.MinimiseX()) / 2;
    ASSERT_GT(free_x, start.right + 5);
    desk_.Click(free_x, screen.Middle());
    ASSERT_TRUE(PumpUntil([&] { return ActiveScreen().top == screen.top; }, 30s));
    desk_.Click(screen.CloseX(), screen.Middle());
    ASSERT_TRUE(WaitGone(screen));
    desk_.Click(start.left + 120, start.Middle());
    ASSERT_TRUE(PumpUntil([&] { return ActiveScreen().top == start.top; }, 30s));
    desk_.Key("Escape");
    ASSERT_TRUE(WaitGone(start));
    Shot("day_09_closed");
    OpenFromTheMenu(2, 1, qbdemo::kOrderStatusScreen);  // Trading > Order status
    EXPECT_EQ(OpenScreens(), std::to_string(qbdemo::kOrderStatusScreen)) << Log();
    EXPECT_EQ(Log().find("Quillbarrow ERROR"), std::string::npos) << Log();

    // The tickers go on after the host's round of trades has ended: the round is short, and a
    // stock's trades still come once two rounds have passed since the sign-on published them.
    const std::string subject = "subject=" + qbdemo::TradeSubject(qbdemo::DemoStocks().front());
    std::istringstream stream(qbtest::ReadFile(fixtures_ + "/pb/" + subject.substr(8)));
    int trades = 0, interval = 0;
    for (std::string keyword, rest; stream >> keyword && std::getline(stream, rest);) {
        if (keyword == "hexdata") ++trades;
        if (keyword == "interval") interval = std::stoi(rest);
    }
    const std::chrono::milliseconds round(trades * interval);
    ASSERT_GT(round.count(), 0);
    ASSERT_LE(round, 30s);
    PumpUntil([&] { return std::chrono::steady_clock::now() > published_ + 2 * round; }, 2 * round + 5s);
    const int trades_so_far = host_->Count({"PB", subject});
    const std::size_t ticks = Log().size();
    EXPECT_TRUE(host_->WaitForCount({"PB", subject}, trades_so_far + 2, 30s)) << host_->Out();
    EXPECT_TRUE(
        PumpUntil([&] { return Log().find("Quillbarrow ticker stcr", ticks) != std::string::npos; }, 30s));
}

// The orders: the order screen's fields clicked, typed and stepped through with Tab, Buy, the
// PIN, the order at the host and in the unmatched orders; the order status view sorted by its
// order-number heading both ways; the order's price changed in place from its Change cell with
// the PIN, and the row showing the host's change; its details by a double click, the grid's menu
// by a right click; a cancel from its Cancel cell with the PIN and the row finished by the host's
// cancel, the view staying the active screen after each confirmation; the unmatched orders
// dropping each cancelled order as the host tells of it; the screen locked and unlocked; the
// log-out.
TEST_F(TradersDay, AnOrderIsTypedConfirmedCancelledAndTheDayEndsWithTheLogOut) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    OpenFromTheMenu(2, 0, qbdemo::kOrderScreen);  // Trading > Order
    ASSERT_TRUE(WaitLog("Sample order screen 395 started in window ")) << Log();
    const Caption order = ActiveScreen();
    const int field_x = order.left + 179;
    const auto row_y = [&](int row) { return order.Middle() + 36 + 30 * row; };
    const std::string account = qbdemo::DemoAccounts().front();
    const qbdemo::DemoStock& stock = qbdemo::DemoStocks().front();
    const std::string price = std::to_string(static_cast<long>(stock.last));
    // The account by a click, the symbol after Tab; the side button is passed with Tab, the
    // price by Tab and the volume by a click.
    desk_.Click(field_x, row_y(0));
    desk_.Type(account);
    desk_.Key("Tab");
    desk_.Type(stock.code);
    desk_.Key("Tab Tab");
    desk_.Type(price);
    desk_.Click(field_x, row_y(4));
    desk_.Type("20");
    Settle();
    Shot("day_11_order_typed");
    desk_.Click(field_x, order.Middle() + 36 + 153);  // Buy
    ConfirmWithThePin();
    // The host took the order as it was typed, and its desk has put it in the book that the
    // inquiries list (the host answers the order before the desk reads it: a view opened in
    // between would list the morning's orders only, and hear of no new order).
    std::optional<qbdemo::PlacedOrder> placed;
    ASSERT_TRUE(PumpUntil(
        [&] {
            placed = qbdemo::ReadOrderBlock(qbtest::ReadFile(requests_ + "/jxvds.stkord.prc.1"));
            return placed.has_value() && orders_->Placed().size() == 1;
        },
        60s))
        << host_->Out();
    EXPECT_EQ(placed->account, account);
    EXPECT_EQ(placed->symbol, stock.code);
    EXPECT_EQ(placed->side, 'B');
    EXPECT_EQ(placed->volume, 20);
    EXPECT_EQ(placed->price, static_cast<std::int32_t>(stock.last) * 100);
    EXPECT_TRUE(WaitLog("Sample order screen sent request")) << Log();
    desk_.Click(order.CloseX(), order.Middle());

    // The host lists the order and tells the account; the unmatched orders ask and show it.
    const int inquiries = HostCount("subject=jxvds.order.status.inq");
    OpenFromTheMenu(2, 2, qbdemo::kUnmatchedScreen);  // Trading > Unmatched
    ASSERT_TRUE(WaitHostCount("subject=jxvds.order.status.inq", inquiries + 1)) << host_->Out();
    Settle(1500ms);
    Shot("day_12_unmatched");
    const Caption unmatched = ActiveScreen();
    // The unmatched orders' inquiries the host received so far (query kind '2' at offset 49).
    const auto unmatched_inquiries = [&] {
        int n = 0;
        for (int i = 1; fs::exists(requests_ + "/jxvds.order.status.inq." + std::to_string(i)); ++i) {
            const std::string asked =
                qbtest::ReadFile(requests_ + "/jxvds.order.status.inq." + std::to_string(i));
            if (asked.size() > 49 && asked[49] == '2') ++n;
        }
        return n;
    };
    // The rows the unmatched orders show, from the first down, 25 pixels each.
    const auto unmatched_rows = [&](const QImage& image) {
        const QRect band(unmatched.left + 4, unmatched.Middle() + 132, 600, 25);
        int n = 0;
        for (; n < 8; ++n) {
            const QImage row = image.copy(band.translated(0, 25 * n));
            bool ink = false;
            for (int y = 3; y < 22 && !ink; ++y)
                for (int x = 0; x < row.width() && !ink; ++x)
                    ink = row.pixel(x, y) != row.pixel(0, 2);
            if (!ink) break;
        }
        return n;
    };
    // The placed order, and three of the morning's open orders (KBANK's, PTT's and the partly
    // matched one).
    int rows_shown = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            Shot("day_12_unmatched");
            return (rows_shown = unmatched_rows(last_)) == 4;
        },
        30s))
        << rows_shown << " rows";
    const int unmatched_asked = unmatched_inquiries();
    ASSERT_GE(unmatched_asked, 1);

    // The order status view: the Cancel cell of the first row (the newest order, the one just
    // placed), the PIN, and the cancel at the host.
    const int orders = HostCount("subject=jxvds.stkord.prc");
    OpenFromTheMenu(2, 1, qbdemo::kOrderStatusScreen);  // Trading > Order status
    ASSERT_TRUE(WaitHostCount("subject=jxvds.order.status.inq", inquiries + 2)) << host_->Out();
    Settle(1500ms);
    const Caption status = ActiveScreen();
    Shot("day_13_order_status");
    // The rows, latest first: an open order shows its Change button (blue), a finished one none.
    // (The screen behind shows blue left of the caption: the grid is placed from its right end.)
    const int grid_left = status.right - 915;  // the view opens 912 pixels wide
    const auto list_row_y = [&](int row) { return status.Middle() + 144 + 25 * row; };
    const auto change_button = [&](const QImage& image, int row) {
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                if (CaptionBlue(image.pixel(grid_left + 57 + dx, list_row_y(row) + dy))) return true;
        return false;
    };
    const QRect rows(grid_left + 4, status.Middle() + 130, 600, 6 * 25);
    const QImage latest_first = last_.copy(rows);
    ASSERT_TRUE(change_button(last_, 0));   // the placed order
    ASSERT_FALSE(change_button(last_, 1));  // a filled one

    // A click on the order number's heading sorts by it, the newest first, which is the order of
    // the times the list came in; a second click the other way round, the oldest first (filled,
    // then open); a third the newest first again.
    const int heading_x = grid_left + 166, heading_y = status.Middle() + 119;
    desk_.Click(heading_x, heading_y);
    Settle(1000ms);
    Shot("day_13_sorted_down");
    EXPECT_EQ(last_.copy(rows), latest_first);
    desk_.Click(heading_x, heading_y);
    ASSERT_TRUE(PumpUntil(
        [&] {
            Settle(300ms);
            Shot("day_13_sorted_up");
            return last_.copy(rows) != latest_first;
        },
        30s));
    EXPECT_FALSE(change_button(last_, 0));  // 5001, filled
    EXPECT_TRUE(change_button(last_, 1));   // 5002, open
    EXPECT_TRUE(change_button(last_, 5));   // 5006, the placed order
    desk_.Click(heading_x, heading_y);
    EXPECT_TRUE(PumpUntil(
        [&] {
            Settle(300ms);
            Shot("day_13_sorted_down_again");
            return last_.copy(rows) == latest_first;
        },
        30s));

    // What the host received of the n-th order.
    const auto amendment = [&](int n) {
        std::optional<qbdemo::OrderAmendment> got;
        PumpUntil(
            [&] {
                got = qbdemo::ReadAmendmentBlock(
                    qbtest::ReadFile(requests_ + "/jxvds.stkord.prc." + std::to_string(n)));
                return got.has_value();
            },
            30s);
        return got;
    };
    const auto the_order_status_is_active = [&] {
        const Caption now = ActiveScreen();
        return now.top == status.top && now.right == status.right;
    };

    // The placed order's price changed in place: a click on its Change cell while nothing is
    // changed opens its price for editing and sends nothing; the new price is typed over it,
    // Enter takes it into the row, and Change sends it with the PIN.
    const int change_x = grid_left + 57, cancel_x = grid_left + 105, price_x = grid_left + 530;
    const QRect price_cell(price_x - 45, list_row_y(0) - 10, 90, 20);
    QImage cell = last_.copy(price_cell);
    desk_.Click(change_x, list_row_y(0));
    ASSERT_TRUE(PumpUntil(
        [&] {
            Settle(300ms);
            Shot("day_14_price_edit");
            return last_.copy(price_cell) != cell;
        },
        30s));
    cell = last_.copy(price_cell);
    const long new_price = static_cast<long>(stock.last) - 800;
    // The price opens selected: what is typed takes its place.
    desk_.Type(std::to_string(new_price));
    desk_.Key("Return");
    ASSERT_TRUE(PumpUntil(
        [&] {
            Settle(300ms);
            Shot("day_14_price_typed");
            return last_.copy(price_cell) != cell;
        },
        30s));
    EXPECT_EQ(HostCount("subject=jxvds.stkord.prc"), orders) << "the unchanged order went to the host";
    // (The row as it is before the change goes: the host's answer may come at once.)
    const QRect row0(grid_left + 132, list_row_y(0) - 10, 440, 20);
    const QImage before_change = last_.copy(row0);
    desk_.Click(change_x, list_row_y(0));
    ConfirmWithThePin();
    ASSERT_TRUE(WaitHostCount("subject=jxvds.stkord.prc", orders + 1)) << host_->Out();
    const std::optional<qbdemo::OrderAmendment> change = amendment(2);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->kind, 'G');
    EXPECT_EQ(change->orderNo, qbdemo::PlacedOrderNo());
    EXPECT_EQ(change->volume, placed->volume);
    EXPECT_EQ(change->price, new_price * 100);
    // The user goes on in the order status view, not in the screen that was opened first.
    EXPECT_TRUE(PumpUntil(the_order_status_is_active, 30s));

    // The host changes the order and tells the account: the row shows the change's record, its
    // time among it; the order stays open (its Change button stays).
    EXPECT_TRUE(PumpUntil(
        [&] {
            Settle(300ms);
            Shot("day_15_changed");
            return last_.copy(row0) != before_change;
        },
        30s));
    EXPECT_TRUE(change_button(last_, 0));

    // A double click on the order's row opens its details, which the popup asks the host for;
    // its Close button closes it, and the order status view is the active screen again.
    const int symbol_x = grid_left + 387;
    const int details = HostCount("subject=jxvds.order.details.inq");
    desk_.DoubleClick(symbol_x, list_row_y(0));
    const auto popup = desk_.WaitWindow("^Order Detatils$", 30s);
    ASSERT_TRUE(popup) << Log();
    ASSERT_TRUE(WaitHostCount("subject=jxvds.order.details.inq", details + 1)) << host_->Out();
    {
        // The inquiry names the order by its number, big-endian at its start.
        const std::string asked = qbtest::ReadFile(requests_ + "/jxvds.order.details.inq.1");
        ASSERT_GE(asked.size(), 4u);
        std::int32_t number = 0;
        for (int i = 0; i < 4; ++i)
            number = (number << 8) | static_cast<unsigned char>(asked[static_cast<std::size_t>(i)]);
        EXPECT_EQ(number, qbdemo::PlacedOrderNo());
    }
    Settle(1s);
    Shot("day_16_order_details");
    const WindowGeometry pg = desk_.Geometry(*popup);
    desk_.Click(pg.x + pg.width / 2, pg.y + pg.height - 16);  // Close
    ASSERT_TRUE(PumpUntil([&] { return desk_.Windows("^Order Detatils$").empty(); }, 30s));
    EXPECT_TRUE(PumpUntil(the_order_status_is_active, 30s));

    // A right click on the row opens the grid's menu; Escape closes it and opens nothing.
    const std::string open_before = OpenScreens();
    desk_.Click(symbol_x, list_row_y(0), 3);
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").size() == 1; }, 30s));
    Shot("day_17_row_menu");
    desk_.Key("Escape");
    ASSERT_TRUE(PumpUntil([&] { return desk_.Popups("QBMain").empty(); }, 30s));
    EXPECT_EQ(OpenScreens(), open_before);

    // The cancel from the row's Cancel cell with the PIN; the confirmation gone, the order status
    // view is still the active screen.
    desk_.Click(cancel_x, list_row_y(0));
    ConfirmWithThePin();
    ASSERT_TRUE(WaitHostCount("subject=jxvds.stkord.prc", orders + 2)) << host_->Out();
    const std::optional<qbdemo::OrderAmendment> cancel = amendment(3);
    ASSERT_TRUE(cancel.has_value());
    EXPECT_EQ(cancel->kind, 'F');
    EXPECT_EQ(cancel->orderNo, qbdemo::PlacedOrderNo());
    EXPECT_TRUE(PumpUntil(the_order_status_is_active, 30s));
    Shot("day_18_cancel_sent");
    // The host cancels the order: the row is finished, its Change and Cancel buttons go.
    EXPECT_TRUE(PumpUntil(
        [&] {
            Settle(300ms);
            Shot("day_19_cancelled");
            return !change_button(last_, 0);
        },
        30s));

    // The batch cancel: the check boxes of two open orders (KBANK's and PTT's, rows 2 and 4 of the
    // latest-first list), the batch button at the left end of the toolbar above the grid, the
    // PIN, which the host checks, and both orders cancelled by the host: their rows are finished.
    ASSERT_TRUE(change_button(last_, 2));
    ASSERT_TRUE(change_button(last_, 4));
    const int check_x = grid_left + 20;
    desk_.Click(check_x, list_row_y(2));
    desk_.Click(check_x, list_row_y(4));
    Settle();
    Shot("day_19_checked");
    desk_.Click(grid_left + 30, heading_y - 25);
    ConfirmWithThePin("^Batch Order check$");
    EXPECT_TRUE(host_->WaitForCount({"RP", "subject=jxvds.chkpin.prc", "error=0"}, 1)) << host_->Out();
    for (const auto& [n, order] : {std::pair{4, 5004}, std::pair{5, 5002}}) {
        const std::optional<qbdemo::OrderAmendment> batch = amendment(n);
        ASSERT_TRUE(batch.has_value()) << n;
        EXPECT_EQ(batch->kind, 'F');
        EXPECT_EQ(batch->orderNo, order);
    }
    EXPECT_TRUE(PumpUntil(
        [&] {
            Settle(300ms);
            Shot("day_19_batch_cancelled");
            return !change_button(last_, 2) && !change_button(last_, 4);
        },
        30s));

    // The unmatched orders, brought to the front by their caption, have dropped the three
    // cancelled orders as the host told of each (the changed one among them), without being
    // asked again: the partly matched order is left.
    // (Its caption's right end, beside its boxes: the part the order status view leaves in sight
    // of it whatever lies over its left end.)
    desk_.Click(unmatched.MinimiseX() - 60, unmatched.Middle());
    ASSERT_TRUE(PumpUntil([&] { return ActiveScreen().top == unmatched.top; }, 30s));
    int rows_left = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            Settle(300ms);
            Shot("day_19_unmatched_after_the_cancels");
            return (rows_left = unmatched_rows(last_)) == 1;
        },
        30s))
        << rows_left << " rows";
    EXPECT_EQ(unmatched_inquiries(), unmatched_asked);

    // The screen lock from the keyboard (Setup, its marked letter L); the window manager brings
    // the frame back and the unlock is asked; the right password opens it.
    ASSERT_NO_FATAL_FAILURE(LockByKeys());
    desk_.Xdotool("windowactivate " + std::to_string(frame_));
    const auto unlock = desk_.WaitWindow("^Screen Lock$");
    ASSERT_TRUE(unlock);
    Settle(1s);
    Shot("day_20_locked");
    const WindowGeometry ug = desk_.Geometry(*unlock);
    desk_.Click(ug.x + 150, ug.y + 89);
    desk_.Type(kPassword);
    desk_.Key("Return");
    ASSERT_TRUE(
        PumpUntil([&] { return !desk_.Iconic(frame_) && desk_.Windows("^Screen Lock$").empty(); }, 30s))
        << Log();
    Shot("day_21_unlocked");

    // The log-out: the frame's close button, then LOGOUT in the question; the program ends.
    const WindowGeometry fg = desk_.Geometry(frame_);
    desk_.Click(fg.x + fg.width - 23, fg.y + 15);
    const std::optional<unsigned long> question = WaitCloseQuestion();
    ASSERT_TRUE(question) << Log();
    Shot("day_22_log_out");
    const WindowGeometry qg = desk_.Geometry(*question);
    desk_.Click(qg.x + 157, qg.y + 312);  // LOGOUT
    ASSERT_TRUE(WaitLog("Quillbarrow SignOff done", 120s)) << Log();
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (const auto& p : pal::Process::List())
                if (p.name == "QBMain" && p.exe_path.rfind(trade_ + "/", 0) == 0) return false;
            return true;
        },
        60s));
    EXPECT_EQ(Log().find("Quillbarrow ERROR"), std::string::npos) << Log();
    EXPECT_EQ(Log().find(kPin), std::string::npos);
}

}  // namespace
