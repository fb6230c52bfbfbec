// Tab screens and the dialog library's order confirmation on a real desktop: an X server in
// memory with a window manager, real pointer and key input (XTest). The tab screen, the request
// API and the dialog run in this process on the X display; QBWexServer and hostsim answer over
// the real road.

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "extendwnd.h"
#include "market/basic.h"
#include "market/hogalist.h"
#include "market/infownd.h"
#include "market/stdtable.h"
#include "market/tradebargrid.h"
#include "pal/com/class_registry.h"
#include "pal/controls/tabctrl.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "road.h"
#include "tabwnd.h"
#include "tick_fixture.h"
#include "viewstate.h"
#include "zelCoreCom/stockorder.h"
#include "zelManage/preference.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zelcontrol/buttonex.h"
#include "zeldrawing/color.h"

namespace {

using namespace std::chrono_literals;
using zcc_test::Layout;
using zcc_test::PumpUntil;

constexpr char kOrderService[] = "jxvds.stkord.prc";

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);
qbdesktop::DesktopSession& Desk() {
    return *qbdesktop::ProgramDesktop::Get();
}

class DesktopRoad : public zcc_test::RoadTest {};

// The middle of a window's rectangle on the screen.
std::pair<int, int> Middle(const pal::RECT& rc) {
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// The frame of a tab screen: keeps the prices the tab screen hands it (9445, kind 1).
class PriceFrame : public paltest::HostWindow {
public:
    PriceFrame()
        : paltest::HostWindow(900, 640, QPoint(80, 60), pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE) {}
    std::vector<float> prices;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_ZELTAB_GLOBALCODE && wParam == 1 && lParam != 0)
            prices.push_back(reinterpret_cast<const CodeEditItem*>(lParam)->price);
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
};

// A framed tab screen of mode 5 on the desktop for the symbol 005930: the current table's tab first,
// then the tab of `second`; the table's tab is shown. Destroyed with the object.
class DesktopTabScreen {
public:
    DesktopTabScreen(const char* title, int second, int screen_number = 7010) {
        frame_.SetWindowText(title);
        made_ = tab_->Create(5, 0, 0, 880, 600, frame_.m_hWnd, screen_number, kTabScreenDefaultWindowId) !=
                pal::FALSE;
        if (!made_) return;
        tab_->SetCode("005930");
        for (int id : {3016, second})
            tab_->ShowCell(id, pal::FALSE);
        tab_->GetContainer()->SelectTab(0, pal::TRUE);
    }
    ~DesktopTabScreen() { tab_->Destroy(); }
    DesktopTabScreen(const DesktopTabScreen&) = delete;
    DesktopTabScreen& operator=(const DesktopTabScreen&) = delete;

    bool Made() const { return made_; }
    PriceFrame* Frame() { return &frame_; }
    CTabWnd* Tab() const { return tab_; }
    pal::CWnd* Strip() const { return tab_->GetContainer()->GetStripWnd(); }
    CStdTableWnd* Table() const { return dynamic_cast<CStdTableWnd*>(tab_->GetContainer()->GetCellOf(3016)); }
    // The user clicks the strip's tab `index` with the pointer; false when it has no place.
    bool ClickTab(int index) const {
        pal::RECT item{};
        if (Strip() == nullptr ||
            !Strip()->SendMessage(pal::TCM_GETITEMRECT, index, reinterpret_cast<pal::LPARAM>(&item)))
            return false;
        Strip()->ClientToScreen(&item);
        const auto [x, y] = Middle(item);
        Desk().Click(x, y);
        return true;
    }

private:
    PriceFrame frame_;
    CTabWnd* tab_ = new CTabWnd();  // ends itself with Destroy
    bool made_ = false;
};

// What the screen shows at a point, as a colour reference (0x00BBGGRR).
pal::COLORREF ShownColor(const QImage& screen, int x, int y) {
    const QColor c = screen.pixelColor(x, y);
    return pal::RGB(static_cast<pal::BYTE>(c.red()), static_cast<pal::BYTE>(c.green()),
                    static_cast<pal::BYTE>(c.blue()));
}

// In the dark theme the user reads the current price table, then clicks the Quote tab: the order
// book's price panel shows the table's last price, and the panel and the order book view are
// drawn in the theme's background, not a light one of their own.
TEST_F(DesktopRoad, TheQuoteTabAgreesWithTheCurrentTabInTheTheme) {
    if (qbdesktop::ProgramDesktop::Get() == nullptr)
        GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                     << " (scripts/setup.sh installs the tools)";
    ASSERT_TRUE(pal::SUCCEEDED(pal::com::RegisterServerLibrary(RIZVIEWS_PATH)));
    Layout curr(1872);
    curr.Text(22, "Sample Co");
    curr.I32(710, std::bit_cast<std::int32_t>(129800.0f)).I32(642, std::bit_cast<std::int32_t>(128500.0f));
    curr.I32(666, std::bit_cast<std::int32_t>(129000.0f)).I32(674, std::bit_cast<std::int32_t>(130500.0f));
    curr.I32(678, std::bit_cast<std::int32_t>(128800.0f));
    qbtest::WriteFile(fixtures + "/rq/jxiis.stk.curr", "hexdata " + zcc_test::Hex(curr.Bytes()) + "\n");
    WriteReplies(kTickSubject,
                 {{viewtest::TickFixture(2, {{9301500, 129500.0f, 1500, 2}, {9302000, 129700.0f, 5, 1}})
                       .substr(0, kTickHeaderSize + 2 * kTickRecordSize)}});
    Connect();
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    const int theme = preference->GetColorTheme();
    preference->SetActive(1);  // as the main program does at sign-on
    preference->SetColorTheme(1);
    ASSERT_NE(zelGetColor2(1, 0), pal::RGB(255, 255, 255));  // the dark look
    struct RestoreTheme {
        jxcfg::IPreference* preference;
        int theme;
        ~RestoreTheme() { preference->SetColorTheme(theme); }
    } restore_theme{preference, theme};

    DesktopTabScreen screen("Quote and current", 3011);
    ASSERT_TRUE(screen.Made());
    CStdTableWnd* table = screen.Table();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return table->CellText(0, 1) == "129,800.00"; }, zcc_test::kLong))
        << table->CellText(0, 1) << "\n"
        << host->Out();
    ASSERT_TRUE(Desk().WaitWindow("^Quote and current$"));
    PumpUntil([] { return false; }, 500ms);  // placed by the window manager

    // A click on the last price hands it to the frame.
    pal::RECT last{};
    ASSERT_TRUE(table->GetTableCell(0, 1, &last));
    table->ClientToScreen(&last);
    const auto [last_x, last_y] = Middle(last);
    Desk().Click(last_x, last_y);
    ASSERT_TRUE(PumpUntil([&] { return !screen.Frame()->prices.empty(); }, 30s));
    EXPECT_EQ(screen.Frame()->prices, std::vector<float>{129800.0f});

    // The Quote tab, by the pointer.
    ASSERT_TRUE(screen.ClickTab(1));
    CHogaListWnd* book = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            book = dynamic_cast<CHogaListWnd*>(screen.Tab()->GetContainer()->GetCellOf(3011));
            return book != nullptr && book->IsWindowVisible() && book->GetPanel() != nullptr &&
                   book->GetPanel()->GetWindowText().find("Last ") != std::string::npos;
        },
        30s))
        << (book != nullptr && book->GetPanel() != nullptr ? book->GetPanel()->GetWindowText() : "no panel");
    EXPECT_NE(book->GetPanel()->GetWindowText().find("Last " + table->CellText(0, 1)), std::string::npos)
        << book->GetPanel()->GetWindowText();
    ASSERT_NE(book->GetViewHost(), nullptr);

    // The theme's background where the panel and the view have drawn nothing else: their bottom
    // left corners, below their lines.
    PumpUntil([] { return false; }, 500ms);  // painted
    const QImage shown = Desk().Grab(qbtest::TempDir(), "desktop_tab_quote_dark");
    for (pal::CWnd* part : {static_cast<pal::CWnd*>(book->GetPanel()), book->GetViewHost()}) {
        pal::RECT rc{};
        part->GetWindowRect(&rc);
        ASSERT_GT(rc.bottom - rc.top, 20);
        EXPECT_EQ(ShownColor(shown, rc.left + 3, rc.bottom - 4), zelGetColor2(1, 0))
            << (part == book->GetViewHost() ? "view" : "panel");
    }

    // A click on the second tick of the order book hands its price to the frame.
    const auto rows_shown = [&] {
        const std::string rows = viewtest::FieldOf(viewtest::ViewState(book->GetView()), 2);
        return rows.empty() || std::isdigit(static_cast<unsigned char>(rows[0])) == 0 ? 0 : std::stoi(rows);
    };
    ASSERT_TRUE(PumpUntil([&] { return rows_shown() >= 2; }, 30s)) << viewtest::ViewState(book->GetView());
    // Its ticks read as the grids read: the price and the volume with their thousands separated.
    EXPECT_EQ(viewtest::FieldOf(viewtest::ViewState(book->GetView()), 6), "09:30:15;129,500.00;1,500");
    pal::CWnd* view = book->GetViewHost()->GetWindow(pal::GW_CHILD);
    ASSERT_NE(view, nullptr);
    pal::RECT rows{};
    view->GetWindowRect(&rows);
    Desk().Click(rows.left + 40, rows.top + 30);  // rows of 20 pixels from the top
    ASSERT_TRUE(PumpUntil([&] { return screen.Frame()->prices.size() >= 2; }, 30s));
    EXPECT_EQ(screen.Frame()->prices, (std::vector<float>{129800.0f, 129700.0f}));

    // The user turns to the light theme while the screen is open: the screen hears of it as the
    // main frame tells every screen window (WM_SYSCOLORCHANGE) and as the screen manager tells a tab
    // screen (global code 7). The order book view then shows the light theme's background.
    const pal::COLORREF dark = zelGetColor2(1, 0);
    preference->SetColorTheme(0);
    const pal::COLORREF light = zelGetColor2(1, 0);
    ASSERT_NE(light, dark);
    screen.Tab()->SendMessage(pal::WM_SYSCOLORCHANGE, 0, 0);
    screen.Tab()->OnGlobalCodeChange(nullptr, kCellNoticeColors);
    pal::RECT view_rc{};
    book->GetViewHost()->GetWindowRect(&view_rc);
    const auto view_corner = [&] {
        return ShownColor(Desk().Grab(qbtest::TempDir(), "desktop_tab_quote_light"), view_rc.left + 3,
                          view_rc.bottom - 4);
    };
    EXPECT_TRUE(PumpUntil([&] { return view_corner() == light; }, 30s))
        << std::hex << view_corner() << " shown, " << light << " wanted";
}

// The user opens the Basic tab and clicks its small toggle: the high/low rows change from 52 weeks
// to the year and the button then reads "52". The pointer over the Credit Market row raises it as
// a button; moved off it, the row lies flat in the label colour again.
TEST_F(DesktopRoad, TheBasicTabTogglesItsHighLowRowsAndRaisesTheRowUnderThePointer) {
    if (qbdesktop::ProgramDesktop::Get() == nullptr)
        GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                     << " (scripts/setup.sh installs the tools)";
    ASSERT_TRUE(pal::SUCCEEDED(pal::com::RegisterServerLibrary(RIZVIEWS_PATH)));
    Connect();
    // Screen number 1: the right table shows the market figures with the credit rate's row.
    DesktopTabScreen screen("Basic information", 3018, 1);
    ASSERT_TRUE(screen.Made());
    screen.Tab()->SetFontSize(12);  // as the screen manager does: the rows' height
    ASSERT_TRUE(Desk().WaitWindow("^Basic information$"));
    PumpUntil([] { return false; }, 500ms);  // placed by the window manager
    ASSERT_TRUE(screen.ClickTab(1));
    CBasicWnd* basic = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            basic = dynamic_cast<CBasicWnd*>(screen.Tab()->GetContainer()->GetCellOf(3018));
            return basic != nullptr && basic->IsWindowVisible() && !basic->GetRightItems().empty();
        },
        30s));
    ASSERT_NE(basic->GetToggle(), nullptr);
    pal::CWnd* toggle = basic->GetToggle()->GetWnd();
    EXPECT_EQ(toggle->GetWindowText(), "Year");
    EXPECT_EQ(basic->GetRightItems()[5], 25);

    pal::RECT button{};
    toggle->GetWindowRect(&button);
    ASSERT_GT(button.right - button.left, 0);
    const auto [button_x, button_y] = Middle(button);
    Desk().Click(button_x, button_y);
    ASSERT_TRUE(PumpUntil([&] { return !basic->Is52Weeks() && toggle->GetWindowText() == "52"; }, 30s));
    EXPECT_EQ(basic->GetRightItems()[5], 33);
    EXPECT_EQ(basic->GetRightItems()[6], 37);

    // The Credit Market row under the pointer, then the pointer on the row of listed stock.
    pal::RECT hot = basic->HotRect(41);
    ASSERT_GT(hot.right - hot.left, 0);
    basic->ClientToScreen(&hot);
    pal::RECT listed = basic->ItemRect(18);
    basic->ClientToScreen(&listed);
    // The raised row's bottom edge (the row shrunk by a pixel) in the dark shadow colour; a flat
    // row shows the label colour there.
    const pal::COLORREF edge = pal::GetSysColor(pal::COLOR_3DDKSHADOW);
    const pal::COLORREF label = zelGetColor2(5, 0);
    ASSERT_NE(edge, label);
    struct Step {
        const char* name;
        int x, y;
        pal::COLORREF shown;
    };
    const Step steps[] = {{"over the row", hot.left + 4, (hot.top + hot.bottom) / 2, edge},
                          {"off the row", listed.left + 4, (listed.top + listed.bottom) / 2, label}};
    for (const Step& step : steps) {
        Desk().Move(step.x, step.y);
        pal::COLORREF seen = 0;
        const bool shown = PumpUntil(
            [&] {
                const QImage screen_image = Desk().Grab(qbtest::TempDir(), "desktop_tab_basic");
                seen = ShownColor(screen_image, hot.left + 4, hot.bottom - 2);
                return seen == step.shown;
            },
            30s);
        EXPECT_TRUE(shown) << step.name << ": 0x" << std::hex << seen << " wanted 0x" << step.shown;
    }
}

// The user clicks the tab screen's Details tab, then confirms a buy order: clicks into the PIN
// field of the confirmation, types the PIN and clicks OK. The order reaches the host with that PIN.
TEST_F(DesktopRoad, ATabScreenAndTheOrderConfirmationTakeThePointerAndTheKeys) {
    if (qbdesktop::ProgramDesktop::Get() == nullptr)
        GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                     << " (scripts/setup.sh installs the tools)";
    Layout curr(1872);
    curr.Text(22, "Sample Co");
    curr.I32(710, std::bit_cast<std::int32_t>(72300.0f)).I32(642, std::bit_cast<std::int32_t>(71200.0f));
    qbtest::WriteFile(fixtures + "/rq/jxiis.stk.curr", "hexdata " + zcc_test::Hex(curr.Bytes()) + "\n");
    qbtest::WriteFile(fixtures + "/rq/" + std::string(kOrderService),
                      "hexdata " + zcc_test::Hex(std::string(230, '\0')) + "\n");
    Connect();
    SignOnCustomer();
    mcfg_GetIPreference()->SetActive(1);  // as the main program does at sign-on
    mcfg_SetAccountPINSave(0, "");
    mcfg_SetRessetPin(0);

    DesktopTabScreen screen("Current price", 3017);
    ASSERT_TRUE(screen.Made());
    CStdTableWnd* table = screen.Table();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return table->GetSubscriptionId() != 0; }, zcc_test::kLong)) << host->Out();
    ASSERT_TRUE(Desk().WaitWindow("^Current price$"));
    PumpUntil([] { return false; }, 500ms);  // placed by the window manager

    // The Details tab, by the pointer.
    pal::CWnd* strip = screen.Strip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->SendMessage(pal::TCM_GETCURSEL, 0, 0), 0);
    ASSERT_TRUE(screen.ClickTab(1));
    ASSERT_TRUE(PumpUntil(
        [&] {
            pal::CWnd* details = dynamic_cast<pal::CWnd*>(screen.Tab()->GetContainer()->GetCellOf(3017));
            return strip->SendMessage(pal::TCM_GETCURSEL, 0, 0) == 1 && details != nullptr &&
                   details->IsWindowVisible();
        },
        30s));
    Desk().Grab(qbtest::TempDir(), "desktop_tab_details");

    // The order confirmation: while it runs modally, the places of its PIN field and OK button are
    // read on a timer and the user's hand (another thread) clicks and types there.
    std::atomic<int> pin_x{0}, pin_y{0}, ok_x{0}, ok_y{0};
    QTimer places;
    QObject::connect(&places, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = dynamic_cast<pal::CWnd*>(w);
            if (dlg == nullptr || !dlg->isVisible() || dlg->GetWindowText() != "Order check") continue;
            pal::CWnd* pin = dlg->GetDlgItem(601);
            pal::CWnd* ok = dlg->GetDlgItem(pal::IDOK);
            if (pin == nullptr || ok == nullptr) return;
            pal::RECT rc{};
            pin->GetWindowRect(&rc);
            pin_x = Middle(rc).first, pin_y = Middle(rc).second;
            ok->GetWindowRect(&rc);
            ok_y = Middle(rc).second, ok_x = Middle(rc).first;
        }
    });
    places.start(20);
    std::thread hand([&] {
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (ok_x == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        if (ok_x == 0) return;
        if (!Desk().WaitWindow("^Order check$", 30s)) return;
        std::this_thread::sleep_for(500ms);  // placed and shown
        Desk().Click(pin_x, pin_y);
        std::this_thread::sleep_for(300ms);
        Desk().Type("739184");
        std::this_thread::sleep_for(300ms);
        Desk().Grab(qbtest::TempDir(), "desktop_order_confirmation");
        Desk().Click(ok_x, ok_y);
    });
    zelCoreCom::STOCK_ORDER_RECORD order;
    order.nOrderKind = 'N';
    order.nPriceType = ' ';
    order.nCondition = 'I';
    order.nLetter162 = '2';
    order.nLetter161 = '1';
    order.nTimedFlag = 'X';
    order.strAccount = "1234567";
    order.strSymbol = "005930";
    order.nPrice = 7230000;
    order.nQuantity = 10;
    order.nScreenNo = 7010;
    int result = 0;
    const int answer = InvokeOrderConfirmDlg2(&order, &result, screen.Frame(), 1, "1234567", "005930", "10",
                                              "72300", "Limit", "New Buy", nullptr, 0, 0);
    places.stop();
    hand.join();
    ASSERT_EQ(answer, 1) << "the confirmation was not confirmed";
    EXPECT_GE(result, 10);
    ASSERT_TRUE(host->WaitForCount({"RQ", std::string("subject=") + kOrderService}, 1)) << host->Out();
    ASSERT_TRUE(PumpUntil([&] { return !Received(kOrderService, 1).empty(); }, zcc_test::kLong));
    EXPECT_EQ(Received(kOrderService, 1).substr(118, 6), "739184");
    EXPECT_EQ(order.strPin, "739184");
}

// The host's answers for the Details tab of 005930: its current prices and two trades, at two
// prices, for the trade-by-price table.
void WriteDetailsReplies(const std::string& fixtures) {
    auto f32 = [](float v) { return std::bit_cast<std::int32_t>(v); };
    Layout curr(1872);
    curr.Text(22, "Sample Co");
    curr.I32(710, f32(72300.0f)).I32(642, f32(71200.0f)).I32(674, f32(72800.0f)).I32(678, f32(71900.0f));
    qbtest::WriteFile(fixtures + "/rq/jxiis.stk.curr", "hexdata " + zcc_test::Hex(curr.Bytes()) + "\n");
    Layout trades(582 + 141 * 2);
    trades.I32(29, 2).I32(65, 93005);
    trades.I32(582, f32(72300.0f)).I64(582 + 4, 100).Byte(582 + 12, '2');
    trades.I32(582 + 141, f32(72200.0f)).I64(582 + 141 + 4, 50).Byte(582 + 141 + 12, '1');
    qbtest::WriteFile(fixtures + "/rq/jxiis.stk.cntg.rlim",
                      "hexdata " + zcc_test::Hex(trades.Bytes()) + "\n");
}

// The user clicks the Details tab of a tab screen once the window manager has shown it; its
// panel, once it shows both prices of the trades (null when it does not within the wait).
CInfoWnd* ShowDetails(DesktopTabScreen& screen) {
    if (!Desk().WaitWindow("^" + screen.Frame()->GetWindowText() + "$")) return nullptr;
    PumpUntil([] { return false; }, 500ms);  // placed by the window manager
    if (!screen.ClickTab(1)) return nullptr;
    CInfoWnd* panel = nullptr;
    PumpUntil(
        [&] {
            panel = dynamic_cast<CInfoWnd*>(screen.Tab()->GetContainer()->GetCellOf(3017));
            return panel != nullptr && panel->IsWindowVisible() && panel->GetGrid()->GetNumberRows() == 2 &&
                   panel->GetItemInfo()->ItemText(51) == "71,900.00";
        },
        30s);
    return panel != nullptr && panel->GetGrid()->GetNumberRows() == 2 ? panel : nullptr;
}

// The user opens the Details tab, clicks its toggle button to see the trade bar in place of the
// trade-by-price table and back, and clicks the low of "High/Low" in the statistics: the tab screen
// hands that price on.
TEST_F(DesktopRoad, TheDetailsTabSwitchesItsViewAndHandsOnAPriceByThePointer) {
    if (qbdesktop::ProgramDesktop::Get() == nullptr)
        GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                     << " (scripts/setup.sh installs the tools)";
    WriteDetailsReplies(fixtures);
    Connect();

    DesktopTabScreen screen("Details by pointer", 3017);
    ASSERT_TRUE(screen.Made());
    CInfoWnd* panel = ShowDetails(screen);
    ASSERT_NE(panel, nullptr) << host->Out();
    ASSERT_NE(panel->GetToggle(), nullptr);
    EXPECT_TRUE(panel->GetGrid()->IsWindowVisible());
    EXPECT_FALSE(panel->GetTradeBar()->IsWindowVisible());

    // The toggle button, by the pointer: the trade bar, then the table again.
    pal::RECT toggle{};
    panel->GetToggle()->GetWnd()->GetWindowRect(&toggle);
    const auto [toggle_x, toggle_y] = Middle(toggle);
    Desk().Click(toggle_x, toggle_y);
    ASSERT_TRUE(PumpUntil(
        [&] { return panel->GetTradeBar()->IsWindowVisible() && !panel->GetGrid()->IsWindowVisible(); },
        30s));
    EXPECT_EQ(panel->GetToggleIcon(), 116);
    EXPECT_EQ(panel->GetTradeBar()->GetPrices().size(), 2u);
    Desk().Grab(qbtest::TempDir(), "desktop_details_bar");
    // A few pixels over: the pointer's sync waits for it to move.
    Desk().Click(toggle_x + 3, toggle_y);
    ASSERT_TRUE(PumpUntil(
        [&] { return panel->GetGrid()->IsWindowVisible() && !panel->GetTradeBar()->IsWindowVisible(); },
        30s));
    EXPECT_EQ(panel->GetToggleIcon(), 101);

    // The low of "High/Low", by the pointer.
    pal::RECT low{};
    ASSERT_TRUE(panel->GetItemInfo()->GetItem(51, &low));
    panel->GetItemInfo()->ClientToScreen(&low);
    const auto [low_x, low_y] = Middle(low);
    Desk().Click(low_x, low_y);
    ASSERT_TRUE(PumpUntil([&] { return !screen.Frame()->prices.empty(); }, 30s));
    EXPECT_EQ(screen.Frame()->prices, std::vector<float>{71900.0f});
}

// A right click on a row of the Details tab's trade-by-price table opens the table's menu under
// that row, its corner at the clicked cell's lower left corner, whichever row and column is
// clicked; Escape closes it.
TEST_F(DesktopRoad, TheTradeByPriceMenuOpensUnderTheClickedCell) {
    if (qbdesktop::ProgramDesktop::Get() == nullptr)
        GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                     << " (scripts/setup.sh installs the tools)";
    WriteDetailsReplies(fixtures);
    Connect();

    DesktopTabScreen screen("Details menu", 3017);
    ASSERT_TRUE(screen.Made());
    CInfoWnd* panel = ShowDetails(screen);
    ASSERT_NE(panel, nullptr) << host->Out();
    CTradeBarGrid* grid = panel->GetGrid();
    const struct Cell {
        int col;
        long row;
    } cells[] = {{0, 0}, {2, 1}, {4, 0}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
        pal::RECT cell{};
        ASSERT_EQ(grid->GetCellRect(c.col, c.row, &cell), UG_SUCCESS);
        grid->ClientToScreen(&cell);
        const auto [x, y] = Middle(cell);
        const std::optional<qbdesktop::WindowGeometry> menu = qbdesktop::MenuOfARightClick(x, y);
        ASSERT_TRUE(menu) << "the table's menu did not open";
        EXPECT_EQ(menu->x, cell.left);
        EXPECT_EQ(menu->y, cell.bottom)
            << "the menu opened " << menu->y - cell.bottom << " pixels below the clicked row";
    }
}

// A right click on the Quote tab's order book opens the book's menu with its corner at the
// pointer, wherever in the book the click is.
TEST_F(DesktopRoad, TheOrderBookMenuOpensAtThePointer) {
    if (qbdesktop::ProgramDesktop::Get() == nullptr)
        GTEST_SKIP() << "no desktop to run on: " << qbdesktop::DesktopSession::Missing()
                     << " (scripts/setup.sh installs the tools)";
    ASSERT_TRUE(pal::SUCCEEDED(pal::com::RegisterServerLibrary(RIZVIEWS_PATH)));
    WriteReplies(kTickSubject, {{viewtest::TickFixture(1, {{9301500, 129500.0f, 1500, 2}})
                                     .substr(0, kTickHeaderSize + kTickRecordSize)}});
    Connect();
    DesktopTabScreen screen("Order book menu", 3011);
    ASSERT_TRUE(screen.Made());
    ASSERT_TRUE(Desk().WaitWindow("^Order book menu$"));
    PumpUntil([] { return false; }, 500ms);  // placed by the window manager
    ASSERT_TRUE(screen.ClickTab(1));
    CHogaListWnd* book = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            book = dynamic_cast<CHogaListWnd*>(screen.Tab()->GetContainer()->GetCellOf(3011));
            return book != nullptr && book->IsWindowVisible() && book->GetViewHost() != nullptr &&
                   book->GetViewHost()->GetWindow(pal::GW_CHILD) != nullptr;
        },
        30s));
    pal::RECT view{};
    book->GetViewHost()->GetWindow(pal::GW_CHILD)->GetWindowRect(&view);
    ASSERT_GT(view.right - view.left, 100);
    for (const auto& [x, y] :
         {std::pair{view.left + 30, view.top + 30}, std::pair{view.right - 60, view.top + 50}}) {
        SCOPED_TRACE(std::to_string(x - view.left) + "," + std::to_string(y - view.top));
        const std::optional<qbdesktop::WindowGeometry> menu = qbdesktop::MenuOfARightClick(x, y);
        ASSERT_TRUE(menu) << "the book's menu did not open";
        EXPECT_EQ(menu->x, x) << "the menu opened " << menu->x - x << " pixels right of the pointer";
        EXPECT_EQ(menu->y, y);
    }
}

}  // namespace
