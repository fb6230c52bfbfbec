// The cells that host outside screen modules, with the sample modules of the Screen folder and
// the modules that fail on purpose. Each test runs again inside an installation root.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extendwnd.h"
#include "market/fnchart.h"
#include "pal/paths.h"
#include "paltest/guitest.h"
#include "pwctl/pwctl.h"
#include "rolutility/orderlink.h"
#include "screenhost.h"
#include "screens/screens.h"
#include "tabwnd.h"
#include "zelcore_testing.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

// What a sample module of the Screen folder was told, and how many of its screens live.
std::string ModuleCalls(int number) {
    // RTLD_NOLOAD gives a handle only if the module is already in the process, so asking does not
    // load it. The handle still adds a reference, and without the dlclose below the module would
    // stay loaded and spoil the later checks that it is gone.
    const std::string path =
        std::string(GetRawSystemPath(zelutil::ESP_SCREEN)) + "/scr" + std::to_string(number) + ".so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return "<not loaded>";
    auto calls = reinterpret_cast<ScreensCallsFn>(dlsym(module, kScreensCallsExport));
    std::string text(8192, '\0');
    // The export returns the length it wrote, and the buffer is cut to that. A module without the
    // export gives an empty text, which differs from the text for one that is not loaded.
    text.resize(calls != nullptr ? static_cast<std::size_t>(calls(text.data(), static_cast<int>(text.size())))
                                 : 0);
    dlclose(module);
    return text;
}

// Returns -1 both for a module that is not loaded and for one without the export, so an answer of
// 0 also proves that the module is still there.
int ModuleLive(int number) {
    const std::string path =
        std::string(GetRawSystemPath(zelutil::ESP_SCREEN)) + "/scr" + std::to_string(number) + ".so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return -1;
    auto live = reinterpret_cast<ScreensLiveFn>(dlsym(module, kScreensLiveExport));
    const int n = live != nullptr ? live() : -1;
    dlclose(module);
    return n;
}

bool Loaded(int number) {
    const std::string path =
        std::string(GetRawSystemPath(zelutil::ESP_SCREEN)) + "/scr" + std::to_string(number) + ".so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr) dlclose(module);
    return module != nullptr;
}

// The screen modules go into the Screen folder under the names that ModuleCalls looks for; the
// order menu's module goes beside that folder.
void PlaceSamples(zctest::InstallRoot& root) {
    root.PlaceModule(SCR2004, "Screen/scr2004.so");
    root.PlaceModule(SCR2007, "Screen/scr2007.so");
    root.PlaceModule(SCR3002, "Screen/scr3002.so");
    root.PlaceModule(SCR6002, "Screen/scr6002.so");
    root.PlaceModule(ROLUTILITY, "rolutility.so");
}

std::string WindowText(pal::HWND wnd) {
    pal::CWnd* w = pal::CWnd::FromHandle(wnd);
    return w != nullptr ? w->GetWindowText() : "<no window>";
}

// The first line runs the test again in a child process inside a prepared root and returns in the
// outer process, so the body below runs in the child.
TEST(HostCells, WatchlistAndNewsShowTheSamplesAndNewsFollowsTheSymbol) {
    if (zctest::RanInInstallRoot(PlaceSamples)) return;
    zctest::App();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 700, 500});
    // Clears the global symbol, so that the 005930 found there later can only come from this test.
    vdd_GetIGlobal()->SetGlobalCode(0, "");
    IZelTab* tab = Get_Instance_ZelTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->Create(0, 0, 0, 700, 500, parent.hwnd(), 7000, 1110));
    auto* screen = static_cast<CTabWnd*>(tab);
    CExtendWnd* container = screen->GetContainer();
    // Both tabs are selected once before their cells are fetched, the watch list first, so that
    // the news tab is the one left showing.
    container->SelectTab(5, pal::TRUE);  // Watchlist
    container->SelectTab(1, pal::TRUE);  // News
    auto* watch = dynamic_cast<CDllLoaderWnd*>(container->GetCellOf(3026));
    auto* news = dynamic_cast<CNewsWnd*>(container->GetCellOf(3014));
    ASSERT_NE(watch, nullptr);
    ASSERT_NE(news, nullptr);
    ASSERT_NE(watch->GetScreen(), nullptr) << ModuleCalls(2004);
    ASSERT_NE(news->GetScreen(), nullptr) << ModuleCalls(2007);
    // The log fixes the order of the start: the site is set and a first notice sent before
    // StartScreen, with one more notice after it. A screen may depend on its site when it starts.
    EXPECT_EQ(ModuleCalls(2004), "Create 2004\nSetSite\nNotify8 999\nStartScreen 2004\nNotify8 0\n");
    // The watch list places its screen through its window's font manager: after a change of
    // size, where the manager maps the client area.
    ASSERT_NE(watch->GetFontMgr(), nullptr);
    EXPECT_EQ(watch->GetFontMgr(), zel_GetIGlbScrFontMgr()->GetWindowFontMgr(watch));
    container->SelectTab(5, pal::TRUE);
    watch->MoveWindow(0, 29, 640, 420);
    pal::RECT client, mapped, placed;
    watch->GetClientRect(&client);
    watch->GetFontMgr()->MapRect(&mapped, client, client.right, client.bottom,
                                 zelcontrol::SCRFONT_ANCHORS{0.0, 0.0, 1.0, 1.0}, 0);
    pal::CWnd::FromHandle(watch->GetScreenHwnd())->GetWindowRect(&placed);
    watch->ScreenToClient(&placed);
    // The four edges are compared as vectors, so that a failure prints all the numbers at once.
    EXPECT_EQ((std::vector<int>{placed.left, placed.top, placed.right, placed.bottom}),
              (std::vector<int>{mapped.left, mapped.top, mapped.right, mapped.bottom}));
    // At the design's font the manager's rectangle is the client area. At twice that font it is
    // scaled by the font from the size the manager last took and stretched by the change of size
    // since: no longer the client area, and the screen still takes the manager's rectangle.
    zelcontrol::IScrFontMgr* fonts = watch->GetFontMgr();
    const double neutral = fonts->GetFontPixels();
    fonts->CreateOptions();
    fonts->SetLayoutMode(2);
    // Doubling the font makes the mapped rectangle differ from the client area. At the neutral
    // size the two are equal, and a screen that ignored the manager would pass.
    fonts->SetFontPixels(2 * neutral);
    watch->MoveWindow(0, 29, 700, 460);
    watch->GetClientRect(&client);
    fonts->MapRect(&mapped, client, client.right, client.bottom,
                   zelcontrol::SCRFONT_ANCHORS{0.0, 0.0, 1.0, 1.0}, 0);
    // A guard for the comparison after it: if both rectangles were still the same, finding the
    // screen at the mapped one would prove nothing.
    EXPECT_NE((std::vector<int>{mapped.left, mapped.top, mapped.right, mapped.bottom}),
              (std::vector<int>{client.left, client.top, client.right, client.bottom}));
    pal::CWnd::FromHandle(watch->GetScreenHwnd())->GetWindowRect(&placed);
    watch->ScreenToClient(&placed);
    EXPECT_EQ((std::vector<int>{placed.left, placed.top, placed.right, placed.bottom}),
              (std::vector<int>{mapped.left, mapped.top, mapped.right, mapped.bottom}));
    container->SelectTab(1, pal::TRUE);
    tab->SetCode("005930");
    EXPECT_EQ(WindowText(news->GetScreenHwnd()), "005930");
    // The watch list's tab is not the selected one, yet its cell has the new symbol: SetCode
    // reaches hidden cells too.
    EXPECT_EQ(watch->GetCode(), "005930");
    // An empty symbol tells the news screen 0 and leaves the global codes.
    news->SetCode("");
    std::string code0;
    vdd_GetIGlobal()->GetGlobalCode(0, code0);
    EXPECT_EQ(code0, "005930");
    // The two notices must stand next to each other, the 1 from the symbol set through the tab and
    // the 0 from the empty one, with nothing sent in between.
    EXPECT_NE(ModuleCalls(2007).find("Notify10 1\nNotify10 0\n"), std::string::npos) << ModuleCalls(2007);
    // Colours: the hosted screens refresh.
    tab->OnGlobalCodeChange(nullptr, 7);
    EXPECT_NE(ModuleCalls(2004).find("Notify8 5"), std::string::npos);
    paltest::SaveScreenshot(paltest::Grab(parent), "zeltab_news");
    tab->Destroy();
    // Each screen was released before its module went.
    EXPECT_FALSE(Loaded(2004));
    EXPECT_FALSE(Loaded(2007));
}

TEST(HostCells, FailingModulesLeaveAnEmptyCellAndACleanClose) {
    struct Case {
        const char* module;
        const char* name;
    };
    const Case cases[] = {{SCR_NOEXPORT, "no export"},
                          {SCR_NULL, "null object"},
                          {SCR_NOSCREEN, "refused interface"},
                          {SCR_NOSTART, "refused start"},
                          {nullptr, "no module"}};
    // The outer process starts one child for each case and goes on. The child walks the same loop,
    // skips to the case named in its settings and runs the body for that one, so a module that
    // fails cannot disturb the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!zctest::InChild()) {
            zctest::InstallRoot root(std::string("fail") + std::to_string(&c - cases));
            // Each failing module is installed under the name of the watch list's own, so the cell
            // loads it without knowing. The last case installs nothing.
            if (c.module != nullptr) root.PlaceModule(c.module, "Screen/scr2004.so");
            root.Set("case", std::to_string(&c - cases));
            EXPECT_EQ(root.RunChild(), 0);
            continue;
        }
        if (zctest::ChildSetting("case") != std::to_string(&c - cases)) continue;
        zctest::MarkChildRan();
        zctest::App();
        zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 400, 300});
        IZelTab* tab = Get_Instance_ZelTab();
        ASSERT_TRUE(tab->Create(4, 0, 0, 400, 300, parent.hwnd(), 7000, 1110));
        CExtendWnd* container = static_cast<CTabWnd*>(tab)->GetContainer();
        // The watch list is tab 4 in this mode, while the first test finds it at tab 5 of mode 0.
        // The cell id 3026 is the same in both.
        container->SelectTab(4, pal::TRUE);  // Watchlist
        auto* watch = dynamic_cast<CDllLoaderWnd*>(container->GetCellOf(3026));
        ASSERT_NE(watch, nullptr);
        // The cell keeps its window although it has no screen. The calls that follow therefore run
        // with a null screen and must get through without one.
        EXPECT_NE(watch->m_hWnd, 0u);
        EXPECT_EQ(watch->GetScreen(), nullptr);
        tab->SetCode("005930");
        tab->OnGlobalCodeChange(nullptr, 7);
        tab->Destroy();
        // No screen object of the module is left alive, and the module is gone.
        EXPECT_FALSE(Loaded(2004));
    }
}

TEST(HostCells, TheSignalsPaneOf4002AndTheFinancialChartFollowTheirHost) {
    if (zctest::RanInInstallRoot(PlaceSamples)) return;
    zctest::App();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 700, 500});
    IZelTab* tab = Get_Instance_ZelTab();
    ASSERT_TRUE(tab->Create(5, 0, 0, 700, 500, parent.hwnd(), 4002, 1110));
    auto* screen = static_cast<CTabWnd*>(tab);
    // The pane is made directly, not through a tab. It gets its host window before Create, since
    // creating it already starts the screen, as the log below shows.
    CSignalWnd pane;
    pane.SetTrWnd(screen);
    ASSERT_TRUE(pane.Create(nullptr, "Signals", pal::WS_CHILD, pal::RECT{0, 0, 200, 100}, screen, 3037));
    EXPECT_EQ(ModuleCalls(3002),
              "Create 3002\nSetSite\nNotify11 1 4 0\nNotify11 2 1 0\nStartScreen 3002\nNotify10 0\n");
    pane.DestroyWindow();

    // Mode 5: ShowCell hosts the chart; its click asks for another symbol.
    tab->ShowCell(3062, pal::TRUE);
    auto* chart = dynamic_cast<CFnChartWnd*>(screen->GetContainer()->GetCellOf(3062));
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(chart->GetScreen(), nullptr) << ModuleCalls(6002);
    // Started with the cell-side site, told 0x40003, then the container's notice 6.
    EXPECT_EQ(ModuleCalls(6002).rfind(
                  "Create 6002\nSetSite\nStartScreen 6002\nNotify11 2 262147 0\nNotify10 0\n", 0),
              0u)
        << ModuleCalls(6002);
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    pal::CWnd* chart_screen = pal::CWnd::FromHandle(chart->GetScreenHwnd());
    ASSERT_NE(chart_screen, nullptr);
    paltest::Click(*chart_screen, pal::POINT{5, 5});
    // The click goes up from the hosted screen to the tab window and the symbol comes back down:
    // the next line finds it as the text of the chart's own window.
    EXPECT_STREQ(screen->GetSymbol(), kScreensPickedSymbol);
    EXPECT_EQ(WindowText(chart->GetScreenHwnd()), kScreensPickedSymbol);
    // Wrong senders or empty texts change nothing.
    chart->SendMessage(WM_ZELTAB_SCREENSYMBOL, (2u << 16) | 4u, reinterpret_cast<pal::LPARAM>(""));
    // Here the text is valid and the sender is wrong; the call before it had the right sender and
    // an empty text. Each message breaks one condition alone, so both checks are covered.
    chart->SendMessage(WM_ZELTAB_SCREENSYMBOL, (3u << 16) | 4u, reinterpret_cast<pal::LPARAM>("005930"));
    EXPECT_STREQ(screen->GetSymbol(), kScreensPickedSymbol);
    paltest::SaveScreenshot(paltest::Grab(parent), "zeltab_fnchart");
    tab->Destroy();
    // No screen object is left, although the module itself stays in the process, unlike those of
    // the watch list and the news.
    EXPECT_EQ(ModuleLive(6002), 0);
    EXPECT_TRUE(Loaded(6002));  // the chart module stays loaded
}

TEST(HostCells, TheOrderMenuGetsABoundedSymbolAndThePrice) {
    if (zctest::RanInInstallRoot(PlaceSamples)) return;
    zctest::App();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 300, 200});
    IZelTab* tab = Get_Instance_ZelTab();
    ASSERT_TRUE(tab->Create(5, 0, 0, 300, 200, parent.hwnd(), 7000, 1110));
    auto* screen = static_cast<CTabWnd*>(tab);
    // The symbol has 60 characters, more than the menu's 40, so the cut has to happen on the way.
    // The price is handed over as text, though it was given as a number.
    const std::string long_symbol(60, 'A');
    tab->SetCode(long_symbol);
    screen->OpenOrderMenu(3, 4, 12345);
    void* module = pwctl_GetExternalModuleHandle("rolutility");
    ASSERT_NE(module, nullptr);
    // The sample module records the last call it was given, and this export hands the record back,
    // so the test can check the arguments without opening a menu.
    auto last = reinterpret_cast<int (*)(OrderMenuCall*)>(dlsym(module, "g_GetLastOrderMenu"));
    ASSERT_NE(last, nullptr);
    OrderMenuCall call;
    ASSERT_EQ(last(&call), 1);
    EXPECT_EQ(std::string(call.symbol), long_symbol.substr(0, 40));
    EXPECT_STREQ(call.price, "12345");
    EXPECT_EQ(call.a, 3);
    EXPECT_EQ(call.b, 4);
    EXPECT_EQ(call.window, screen->m_hWnd);
    tab->Destroy();
}

}  // namespace
