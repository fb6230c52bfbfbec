// What a trader sees on the market screens of the demo's world, on a real X server with a window
// manager, driven by real pointer and key events: the current-price screen follows its symbol's
// trades as the host publishes them, and the chart from the Market menu draws its symbol's bars.
// Each step is checked on a picture of the screen (the server's own framebuffer) and the
// program's log, and the pictures are saved in the test's folder.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_trader.h"

namespace {

using namespace qbdesktop;

class MarketScreens : public TraderDesktop {
protected:
    MarketScreens() : TraderDesktop("screens") {}

    // The financial chart (Tab screens > Fin. Chart) opened from the menu, a click in its chart
    // picks the symbol that the screens opened after it follow, and its close box closes it.
    void PickSymbol() {
        OpenFromTheMenu(3, static_cast<int>(qbdemo::MenuCommand(3003) - qbdemo::MenuCommand(7000)), 3003);
        ASSERT_TRUE(WaitLog("Sample screen 6002 started in window ")) << Log();
        const Caption chart = ActiveScreen();
        desk_.Click(chart.left + chart.Width() / 2, chart.bottom + 150);
        ASSERT_TRUE(WaitLog("Sample screen 6002 shows ")) << Log();
        desk_.Click(chart.CloseX(), chart.Middle());
        ASSERT_TRUE(WaitLog("Sample screen 6002 ends")) << Log();
        ASSERT_TRUE(WaitGone(chart));
    }

    // The picture of `area` once two pictures a second apart agree, or after ten seconds.
    QImage Steady(const QRect& area) {
        QImage before = desk_.Grab(shots_, "steady").copy(area);
        for (int i = 0; i < 10; ++i) {
            Settle(1000ms);
            const QImage now = desk_.Grab(shots_, "steady").copy(area);
            if (now == before) break;
            before = now;
        }
        return before;
    }

    // The host's error replies to inquiries ("jx" subjects) in its lines from `from` on.
    std::string ErrorReplies(std::size_t from) {
        host_->Read();
        std::istringstream lines(host_->Out().substr(from));
        std::string errors;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("RP ", 0) == 0 && line.find(" subject=jx") != std::string::npos &&
                line.find(" error=1") != std::string::npos)
                errors += line + "\n";
        return errors;
    }

    // Whether a message box of the program shows beside the frame.
    bool Box() {
        for (unsigned long w : desk_.Windows("^Quillbarrow$"))
            if (w != frame_) return true;
        return false;
    }

    // The rows of a grid drawn with something on them, from the first down (25 pixels each) in a
    // picture of its rows, at most `most`.
    static int InkedRows(const QImage& shown, int most) {
        int n = 0;
        for (; n < most; ++n) {
            bool ink = false;
            const QRgb ground = shown.pixel(0, 25 * n + 2);
            for (int y = 25 * n + 3; y < 25 * n + 22 && !ink; ++y)
                for (int x = 0; x < shown.width() && !ink; ++x)
                    ink = shown.pixel(x, y) != ground;
            if (!ink) break;
        }
        return n;
    }
};

// The hostsim fixture's records of a file: the bytes of each "hexdata" line.
std::vector<std::string> FixtureRecords(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("hexdata ", 0) != 0) continue;
        std::string bytes;
        for (std::size_t i = 8; i + 1 < line.size(); i += 2)
            bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        out.push_back(bytes);
    }
    return out;
}

float BigEndianFloat(const std::string& record, std::size_t at) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i)
        bits = bits << 8 | static_cast<unsigned char>(record.at(at + i));
    return std::bit_cast<float>(bits);
}

// The demo's market tells one story: for every stock the current-price reply's open and last
// price, the morning's ticks and every trade of the round the host plays lie between the day's low
// and high, and each trade carries the reply's open, high and low.
TEST(DemoMarket, TheDaysHighAndLowHoldItsOpenAndEveryTrade) {
    const std::string fixtures = qbtest::MakeTempSubdir("market");
    qbdemo::WriteMarketFixtures(fixtures);
    const std::vector<std::string> replies = FixtureRecords(fixtures + "/rq/jxiis.stk.curr");
    ASSERT_EQ(replies.size(), qbdemo::DemoStocks().size());
    for (std::size_t k = 0; k < replies.size(); ++k) {
        const qbdemo::DemoStock& stock = qbdemo::DemoStocks()[k];
        SCOPED_TRACE(stock.code);
        const std::string& reply = replies[k];
        const float open = BigEndianFloat(reply, 666), high = BigEndianFloat(reply, 674),
                    low = BigEndianFloat(reply, 678), last = BigEndianFloat(reply, 710);
        EXPECT_LE(low, high);
        for (const float price : {open, last}) {
            EXPECT_LE(low, price);
            EXPECT_GE(high, price);
        }
        const std::string ticks = FixtureRecords(fixtures + "/rq/jxiis.stk.tick").at(k);
        for (std::size_t at = 90; at + 251 <= ticks.size(); at += 251) {
            const float price = BigEndianFloat(ticks, at + 16);
            EXPECT_LE(low, price);
            EXPECT_GE(high, price);
        }
        const std::vector<std::string> trades =
            FixtureRecords(fixtures + "/pb/" + qbdemo::TradeSubject(stock));
        ASSERT_EQ(trades.size(), static_cast<std::size_t>(qbdemo::kTradesInARound));
        for (const std::string& trade : trades) {
            EXPECT_EQ(BigEndianFloat(trade, 35), open);
            EXPECT_EQ(BigEndianFloat(trade, 39), high);
            EXPECT_EQ(BigEndianFloat(trade, 43), low);
            const float price = BigEndianFloat(trade, 47);
            EXPECT_LE(low, price);
            EXPECT_GE(high, price);
        }
    }
}

// The financial summary's figures are in the screen's unit, millions: each last value, shown with
// its thousands' commas and two decimals, fits a period column of the grid (some 120 pixels, 16
// figures of its font) with room to spare, where the figures in units lost their leading digits.
TEST(DemoMarket, TheFinancialSummarysFiguresFitTheirColumns) {
    const std::string fixtures = qbtest::MakeTempSubdir("summary");
    qbdemo::WriteMarketFixtures(fixtures);
    const std::vector<std::string> replies = FixtureRecords(fixtures + "/rq/jxiis.fin.summ.new");
    ASSERT_EQ(replies.size(), qbdemo::DemoStocks().size());
    for (std::size_t k = 0; k < replies.size(); ++k) {
        SCOPED_TRACE(qbdemo::DemoStocks()[k].code);
        for (std::size_t period = 0; period < 8; ++period)
            for (std::size_t item = 0; item < 11; ++item) {
                std::uint64_t bits = 0;
                for (std::size_t i = 0; i < 8; ++i)
                    bits = bits << 8 |
                           static_cast<unsigned char>(replies[k].at(24 + 268 * period + 4 + 24 * item + i));
                const double value = std::bit_cast<double>(bits);
                // Digits, commas, the point and two decimals.
                const int digits = value < 1 ? 1 : static_cast<int>(std::floor(std::log10(value))) + 1;
                EXPECT_LE(digits + (digits - 1) / 3 + 3, 14) << "item " << item << ": " << value;
            }
    }
}

// The current-price screen's Quote tab shows the symbol's current prices beside its order book;
// they move with the trades the host publishes, as the Current tab's table does.
TEST_F(MarketScreens, TheQuoteTabsPricesMoveWithItsSymbolsTrades) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(PickSymbol());
    const int quotes = HostCount("subject=jxiis.stk.curr");
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kCurrentPriceScreen));
    ASSERT_TRUE(WaitHostCount("subject=jxiis.stk.curr", quotes + 1)) << host_->Out();
    const Caption screen = ActiveScreen();
    const int tab_y = screen.Middle() + 32;
    desk_.Click(screen.left + 178, tab_y);  // the Quote tab
    ASSERT_TRUE(WaitHostCount("subject=jxiis.stk.curr", quotes + 2)) << host_->Out();
    // The prices' panel: the left of the tab's body, below the tabs.
    const QRect panel(screen.left + 4, tab_y + 16, screen.Width() / 5, 110);
    const QImage answered = Steady(panel);
    Shot("screens_09_quote");
    QImage moved;
    const bool follows = PumpUntil(
        [&] {
            Settle(300ms);
            moved = desk_.Grab(shots_, "screens_10_quote_moved").copy(panel);
            return moved != answered;
        },
        60s);
    EXPECT_TRUE(follows) << "the Quote tab shows what the host answered and nothing of the trades since";
}

// The current-price screen, opened by its number, shows the price the host answered; its Current
// tab, clicked, then moves with the trades of its symbol that the host publishes (the tickers show
// them too): its table is drawn anew with the trades' prices and volumes.
TEST_F(MarketScreens, TheCurrentPriceTableMovesWithItsSymbolsTrades) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(PickSymbol());
    const int quotes = HostCount("subject=jxiis.stk.curr");
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kCurrentPriceScreen));
    ASSERT_TRUE(WaitHostCount("subject=jxiis.stk.curr", quotes + 1)) << host_->Out();
    const Caption screen = ActiveScreen();
    const int tab_y = screen.Middle() + 32;
    desk_.Click(screen.left + 35, tab_y);  // the Current tab
    // The table: six rows of 25 pixels below the tabs.
    const QRect table(screen.left + 4, tab_y + 16, screen.Width() - 8, 6 * 25);
    const QImage answered = Steady(table);
    Shot("screens_01_current_price");
    QImage moved;
    const bool follows = PumpUntil(
        [&] {
            Settle(300ms);
            moved = desk_.Grab(shots_, "screens_02_current_price_moved").copy(table);
            return moved != answered;
        },
        60s);
    EXPECT_TRUE(follows) << "the table shows what the host answered and nothing of the trades since";
    EXPECT_EQ(Log().find("Quillbarrow ERROR"), std::string::npos) << Log();
}

// Market > Chart from the frame's menu: the chart screen starts, takes its symbol's ticks from the
// host and draws their bars, which then move with the symbol's trades.
TEST_F(MarketScreens, TheChartFromTheMarketMenuDrawsItsSymbolsBars) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(PickSymbol());
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(1, 1, 2000));
    ASSERT_TRUE(WaitLog("Chart screen 2000 started in window ")) << Log();
    ASSERT_TRUE(WaitLog("Chart screen 2000 shows ")) << Log();
    const Caption screen = ActiveScreen();
    Settle(1000ms);
    Shot("screens_03_chart");
    // The bars: within the screen's body, below its caption, the chart's red and blue candles.
    const QRect body(screen.left + 4, screen.bottom + 4, screen.Width() - 8, 200);
    int red = 0, blue = 0;
    for (int y = body.top(); y <= body.bottom(); ++y)
        for (int x = body.left(); x <= body.right(); ++x) {
            const QRgb c = last_.pixel(x, y);
            red += qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90 ? 1 : 0;
            blue += qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90 ? 1 : 0;
        }
    EXPECT_GT(red + blue, 100) << "no bars are drawn: " << red << " red and " << blue << " blue pixels";
    EXPECT_EQ(Log().find("Quillbarrow ERROR"), std::string::npos) << Log();
}

// The order status (Trading > Order status) lists the orders of every account of the customer;
// an account chosen in its account box by the pointer and the keys lists that account's orders
// alone: fewer rows, and still some.
TEST_F(MarketScreens, AnAccountChosenInTheOrderStatusListsItsOrders) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const int inquiries = HostCount("subject=jxvds.order.status.inq");
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(2, 1, qbdemo::kOrderStatusScreen));
    ASSERT_TRUE(WaitHostCount("subject=jxvds.order.status.inq", inquiries + 1)) << host_->Out();
    const Caption screen = ActiveScreen();
    // The rows of the grid drawn with something on them, from the first down (25 pixels each,
    // below the heading), over the order number, time, account and symbol columns.
    const auto rows = [&] {
        return InkedRows(Steady(QRect(screen.left + 190, screen.Middle() + 132, 340, 25 * 12)), 12);
    };
    const int every = rows();
    Shot("screens_04_order_status");
    ASSERT_GE(every, 2) << "the order status lists fewer than two orders";
    // The account box, left under the tabs: its list opened by a click, the last account in it
    // clicked.
    const int asked = HostCount("subject=jxvds.order.status.inq");
    const unsigned long list = OpenAccountList(screen, 59);
    ASSERT_NE(list, 0u);
    Settle(500ms);
    const WindowGeometry lg = desk_.Geometry(list);
    desk_.Click(lg.x + 30, lg.y + lg.height - 8);
    ASSERT_TRUE(WaitHostCount("subject=jxvds.order.status.inq", asked + 1)) << host_->Out();
    const int chosen = rows();
    Shot("screens_05_order_status_of_an_account");
    EXPECT_GT(chosen, 0) << "the chosen account lists no order";
    EXPECT_LT(chosen, every) << "the chosen account lists the orders of every account";
    // The account's money came too: no message box beside the frame tells of a request left
    // unanswered.
    Settle(2000ms);
    for (unsigned long w : desk_.WindowsOfClass("^QBMain$"))
        EXPECT_TRUE(w == frame_ || desk_.Geometry(w).width <= 1) << "a window beside the frame shows";
}

// A screen brought back over another by a click on its caption is drawn whole at once: the start
// page raised over the chart shows its body as it was before the chart covered it.
TEST_F(MarketScreens, AScreenRaisedOverAnotherIsDrawnAsBefore) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    const Caption start = ActiveScreen();
    const QRect body(start.left + 4, start.bottom + 4, start.Width() - 8, 150);
    const QImage before = Steady(body);
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(1, 1, 2000));
    ASSERT_TRUE(WaitLog("Chart screen 2000 started in window ")) << Log();
    const Caption chart = ActiveScreen();
    // The chart opens below and right of the start page, over most of its body.
    ASSERT_GT(chart.top, start.top);
    ASSERT_GT(chart.left, start.left);
    ASSERT_NE(Steady(body), before);
    desk_.Click(start.left + 40, start.Middle());
    const Caption raised = ActiveScreen();
    EXPECT_EQ(raised.left, start.left);
    EXPECT_EQ(raised.top, start.top);
    Shot("screens_05_start_raised_over_chart");
    EXPECT_EQ(Steady(body), before) << "the raised start page is not drawn as it was";
}

// The accounts screen, opened by its number, and each of its tabs clicked in turn: every view asks
// the host for its list and is answered (no box tells of an inquiry left without a reply, even
// once the inquiries' time-out has passed), and the portfolio lists the holdings the demo's
// matched buys left on its accounts.
TEST_F(MarketScreens, TheAccountsScreensTabsAreAnsweredAndThePortfolioListsTheHoldings) {
    constexpr std::uint32_t kAccountsScreen = 7007;
    ASSERT_NO_FATAL_FAILURE(SignOn());
    host_->Read();
    const std::size_t opened = host_->Out().size();
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(kAccountsScreen));
    const Caption screen = ActiveScreen();
    struct Tab {
        int x;  // from the left end of the screen's caption
        const char* name;
        const char* subject;  // the inquiry its view sends
    };
    const Tab tabs[] = {
        {127, "order_status", "jxvds.order.status.inq"}, {214, "matched", "jxvds.order.status.inq"},
        {301, "unmatched", "jxvds.order.status.inq"},    {404, "deal_summary", "jxvds.deal.summary.inq"},
        {503, "overnight", "jxvds.offorder.status.inq"}, {604, "historical_order", "jxvds.order.history.inq"},
        {40, "portfolio", "jxvds.portfolio.info.inq"}};
    const int tab_y = screen.Middle() + 29;
    for (const Tab& tab : tabs) {
        SCOPED_TRACE(tab.name);
        const std::string answered = std::string("subject=") + tab.subject + " parts=";
        const int before = HostCount(answered);
        desk_.Click(screen.left + tab.x, tab_y);
        // The view asks when it is first shown; the portfolio asked as the screen opened.
        EXPECT_TRUE(WaitHostCount(answered, std::max(before, 1))) << host_->Out();
        Settle(1000ms);
        Shot(std::string("screens_06_accounts_") + tab.name);
        EXPECT_FALSE(Box()) << "a message box over the " << tab.name << " tab";
    }
    // The deal summary priced its deals.
    EXPECT_GE(HostCount("subject=jxiis.inter parts="), 1) << host_->Out();
    // The inquiries give up after 30 seconds: well past that no box has come.
    EXPECT_FALSE(PumpUntil([&] { return Box(); }, 45s)) << "a message box came\n" << host_->Out();
    Shot("screens_07_accounts_after_the_time_out");
    // Every reply the host gave the views' inquiries was an answer, none an error.
    EXPECT_EQ(ErrorReplies(opened), "");
    // The portfolio's rows, from the first down (25 pixels each, below the heading), over the
    // account and symbol columns: the holdings of the demo's buys that matched.
    const int rows = InkedRows(Steady(QRect(screen.left + 40, screen.Middle() + 132, 200, 25 * 6)), 6);
    EXPECT_GE(rows, 1) << "the portfolio lists no holding";
}

// The financial screens of the symbol picked in the chart, each opened by its number, show the
// figures the host answered: no box tells of an inquiry left without a reply, even once the
// inquiries' time-out has passed.
TEST_F(MarketScreens, TheFinancialScreensOfThePickedSymbolAreAnswered) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(PickSymbol());
    host_->Read();
    const std::size_t opened = host_->Out().size();
    struct Screen {
        std::uint32_t number;
        const char* subject;  // the inquiry of its figures
    };
    for (const Screen& screen : {Screen{3001, "jxiis.fin.new"}, Screen{3002, "jxiis.fin.summ.new"},
                                 Screen{7035, "jxiis.stk.share.holder"}}) {
        SCOPED_TRACE(screen.number);
        const std::string answered = std::string("subject=") + screen.subject + " parts=";
        const int before = HostCount(answered);
        ASSERT_NO_FATAL_FAILURE(OpenByNumber(screen.number));
        EXPECT_TRUE(WaitHostCount(answered, before + 1)) << host_->Out();
        Settle(1000ms);
        Shot("screens_08_financial_" + std::to_string(screen.number));
        EXPECT_FALSE(Box()) << "a message box over screen " << screen.number;
    }
    // The inquiries give up after 30 seconds: well past that no box has come.
    EXPECT_FALSE(PumpUntil([&] { return Box(); }, 45s)) << "a message box came\n" << host_->Out();
    EXPECT_EQ(ErrorReplies(opened), "");
}

// The Edit Field dialog of an order view (7022's Field button, clicked), closed once by Confirm and
// once by Cancel: it opens over the screen that asked for it, its field names read on the theme's
// list, and once it is closed the screen that opened it is the active one again, not the start
// page behind it.
TEST_F(MarketScreens, TheEditFieldDialogOpensOverItsScreenAndHandsTheActivationBack) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kMatchedScreen));
    const Caption matched = ActiveScreen();
    Settle(1000ms);
    const struct Close {
        const char* name;
        int dx;  // of the button's middle from the dialog's left; both lie at its bottom
    } closes[] = {{"Confirm", 62}, {"Cancel", 135}};
    for (const Close& close : closes) {
        SCOPED_TRACE(close.name);
        // The Field button, at the right end of the view's tool row; pressed again, as a user
        // would, when no dialog has come a minute later (a loaded machine under a sanitizer).
        std::optional<unsigned long> dialog;
        for (int press = 0; press < 3 && !dialog; ++press) {
            desk_.Click(matched.right - 61, matched.top + 99);
            dialog = desk_.WaitWindow("^Edit Field$", 60s);
        }
        ASSERT_TRUE(dialog) << Log();
        WindowGeometry g;
        // Placed (and, on a loaded machine, moved by the window manager) before it is looked at.
        PumpUntil(
            [&] {
                const WindowGeometry was = g;
                Settle(300ms);
                g = desk_.Geometry(*dialog);
                return g.width > 0 && g.x == was.x && g.y == was.y;
            },
            30s);
        Shot(std::string("screens_field_dialog_") + close.name);
        const WindowGeometry fg = desk_.Geometry(frame_);
        EXPECT_GT(g.x, fg.x) << "the dialog opened outside the frame, at " << g.x << "," << g.y;
        EXPECT_GT(g.y, matched.top) << "the dialog opened above its screen, at " << g.x << "," << g.y;
        EXPECT_GE(g.x + g.width / 2, matched.left) << g.x;
        EXPECT_LE(g.x + g.width / 2, matched.right) << g.x;

        // The names of the list's rows: right of the check boxes, from the first row down. Their
        // text stands out from the list's own colour (the commonest there) by a clear step of
        // brightness.
        const QImage shot = last_;
        ASSERT_FALSE(shot.isNull());
        const QRect names(g.x + g.width * 15 / 100, g.y + g.height * 27 / 100, g.width * 45 / 100,
                          g.height * 28 / 100);
        std::map<QRgb, int> seen;
        for (int y = names.top(); y <= names.bottom(); ++y)
            for (int x = names.left(); x <= names.right(); ++x)
                ++seen[shot.pixel(x, y)];
        ASSERT_FALSE(seen.empty());
        const QRgb ground = std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
        int standing_out = 0;
        for (const auto& [colour, count] : seen)
            if (std::abs(qGray(colour) - qGray(ground)) > 90) standing_out += count;
        EXPECT_GT(standing_out, 200) << "the names do not stand out from the list's colour " << std::hex
                                     << ground;

        desk_.Click(g.x + close.dx, g.y + g.height - 37);
        ASSERT_TRUE(WaitClosed(*dialog)) << Log();
        Caption now;
        EXPECT_TRUE(PumpUntil(
            [&] {
                now = ActiveScreen();
                return now.top == matched.top && now.left == matched.left;
            },
            30s))
            << "active at " << now.left << "," << now.top << ", the matched orders at " << matched.left << ","
            << matched.top;
        Shot(std::string("screens_field_closed_") + close.name);
        Settle(500ms);
    }
}

// The figures drawn in `area` of a picture, read as a row of glyphs: the runs of columns with
// ink (what stands out from the area's commonest colour), and of them the ones nearly as tall as
// the tallest, which are digits and the slash between two figures (commas and points are short).
// A row or column inked from end to end is a line of the grid and no glyph's. A figure shown whole
// has all its digits; a figure cut at its left has lost some.
int DigitsIn(const QImage& shown, const QRect& area) {
    if (area.isEmpty()) return 0;
    const QRgb ground = CommonestColour(shown, area);
    const auto inked = [&](int x, int y) {
        const QRgb c = shown.pixel(x, y);
        return std::max({std::abs(qRed(c) - qRed(ground)), std::abs(qGreen(c) - qGreen(ground)),
                         std::abs(qBlue(c) - qBlue(ground))}) > 80;
    };
    std::vector<bool> row_line(static_cast<std::size_t>(area.height()));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int n = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            n += inked(x, y) ? 1 : 0;
        row_line[static_cast<std::size_t>(y - area.top())] = n * 10 >= area.width() * 9;
    }
    std::vector<int> heights;  // of each run of inked columns
    int top = -1, bottom = -1;
    for (int x = area.left(); x <= area.right() + 1; ++x) {
        int column_top = -1, column_bottom = -1, n = 0;
        for (int y = area.top(); x <= area.right() && y <= area.bottom(); ++y)
            if (!row_line[static_cast<std::size_t>(y - area.top())] && inked(x, y)) {
                if (column_top < 0) column_top = y;
                column_bottom = y;
                ++n;
            }
        if (n * 10 >= area.height() * 9) column_top = -1;  // a line of the grid
        if (column_top >= 0) {
            top = top < 0 ? column_top : std::min(top, column_top);
            bottom = std::max(bottom, column_bottom);
        } else if (top >= 0) {
            heights.push_back(bottom - top + 1);
            top = bottom = -1;
        }
    }
    if (heights.empty()) return 0;
    const int tallest = *std::max_element(heights.begin(), heights.end());
    return static_cast<int>(
        std::count_if(heights.begin(), heights.end(), [&](int h) { return h * 10 >= tallest * 7; }));
}

// The digits of a price as the screens write it, with two decimals.
int PriceDigits(float price) {
    return static_cast<int>(std::to_string(static_cast<long long>(price)).size()) + 2;
}

// The current-price screen's Details tab, clicked, shows the prices of its symbol whole: the day's
// high and low, the ceiling and floor, and each price of the trade-by-price list have all their
// digits, where six-figure prices used to lose their first ones to the width of their cells.
TEST_F(MarketScreens, TheDetailsTabShowsItsPricesWhole) {
    ASSERT_NO_FATAL_FAILURE(SignOn());
    ASSERT_NO_FATAL_FAILURE(PickSymbol());  // 000660, whose prices have six figures
    const int quotes = HostCount("subject=jxiis.stk.curr");
    ASSERT_NO_FATAL_FAILURE(OpenByNumber(qbdemo::kCurrentPriceScreen));
    ASSERT_TRUE(WaitHostCount("subject=jxiis.stk.curr", quotes + 1)) << host_->Out();
    const Caption screen = ActiveScreen();
    const int tab_y = screen.Middle() + 32;
    desk_.Click(screen.left + 105, tab_y);  // the Details tab
    ASSERT_TRUE(WaitHostCount("subject=jxiis.stk.curr", quotes + 2)) << host_->Out();
    // The cell under the tabs: six rows of statistics in six columns, then the trade bars left and
    // the trade-by-price list right, under a row of its own and its heading.
    const int top = tab_y + 11, width = screen.Width();
    const QImage shown = Steady(QRect(screen.left, top, width, 12 * 25));
    Shot("screens_11_details");

    // The symbol's prices, from the host's reply.
    const std::string fixtures = qbtest::MakeTempSubdir("details");
    qbdemo::WriteMarketFixtures(fixtures);
    const std::vector<std::string> replies = FixtureRecords(fixtures + "/rq/jxiis.stk.curr");
    std::size_t k = 0;
    while (k < qbdemo::DemoStocks().size() && qbdemo::DemoStocks()[k].code != std::string("000660"))
        ++k;
    ASSERT_LT(k, replies.size());
    const std::string& reply = replies[k];
    struct Pair {
        const char* name;
        int row;
        std::size_t first, second;  // the prices' places in the reply
    };
    for (const Pair& pair : {Pair{"high/low", 0, 674, 678}, Pair{"ceiling/floor", 1, 646, 650}}) {
        SCOPED_TRACE(pair.name);
        // The second column of statistics holds the pair: the two prices and the slash between.
        const QRect cell(screen.left + width / 6 + 3, top + 25 * pair.row + 2, width / 6 - 6, 20);
        EXPECT_EQ(DigitsIn(last_, cell), PriceDigits(BigEndianFloat(reply, pair.first)) +
                                             PriceDigits(BigEndianFloat(reply, pair.second)) + 1);
    }
    // The list's price column: from the list's left to the first line of the grid right of it.
    const int list_left = screen.left + width / 2 - 1, heading = top + 6 * 25 + 1 + 25;
    int prices = 0;
    for (int row = 0; row < 11; ++row) {
        const int y = heading + 25 * (row + 1);
        int right = list_left + 8;
        const auto line = [&](int x) {
            for (int dy = 2; dy < 23; ++dy)
                if (std::abs(qGray(last_.pixel(x, y + dy)) - qGray(last_.pixel(x - 1, y + dy))) < 20)
                    return false;
            return true;
        };
        while (right < list_left + width / 4 && !line(right))
            ++right;
        const int digits = DigitsIn(last_, QRect(list_left + 2, y + 2, right - list_left - 4, 21));
        if (digits == 0) continue;
        ++prices;
        EXPECT_EQ(digits, 8) << "the price of row " << row << " is not whole";
    }
    EXPECT_GE(prices, 5) << "the trade-by-price list shows fewer than five prices";
}

}  // namespace
