// What a trader sees on the market screens of the demo's world, on a real X server with a window
// manager, driven by real pointer and key events: the current-price screen follows its symbol's
// trades as the host publishes them, and the chart from the Market menu draws its symbol's bars.
// Each step is checked on a picture of the screen (the server's own framebuffer) and the
// program's log, and the pictures are saved in the test's folder.

#include <gtest/gtest.h>

#include <QImage>

#include <optional>
#include <string>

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
};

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

}  // namespace
