// The tab screen, its container and the cell contract, with small cells in place of the
// market-data cells: request counting, tab sets, tab selection by screen number, the cells'
// first showing, the strip, the container's notices, the symbol, the layout kept in
// "zelTab.ini", and the shared drawing helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "catalog.h"
#include "cellclasses.h"
#include "extendwnd.h"
#include "folder_writes.h"
#include "market/chart.h"
#include "pal/controls/tabctrl.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "pwctl/pwctl.h"
#include "tabwnd.h"
#include "zelcontrol/tab.h"
#include "zelcore_testing.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

// A small cell that counts what the container and the tab screen ask of it.
class CountingCell : public ICellCommon {
public:
    static std::map<int, CountingCell*>& Made() {
        static std::map<int, CountingCell*> made;
        return made;
    }
    int load = 0, save = 0, fonts = 0, colors = 0, layouts = 0, commands = 0;
    std::vector<int> notices;
    std::vector<std::string> codes;
    std::string params;

    void RecalcLayout() override { ++layouts; }
    void SetCode(const char* code) override { codes.emplace_back(code); }
    void ApplyParams(const char* text) override { params = text; }
    void OnCellCommand(int) override { ++commands; }
    void SaveSettings(const char*) override { ++save; }
    void LoadSettings(const char*) override { ++load; }
    void ApplyFonts() override { ++fonts; }
    void ApplyColors() override { ++colors; }
    void OnCellNotify(void*, int code) override { notices.push_back(code); }
    int colour_changes = 0;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_SYSCOLORCHANGE) ++colour_changes;
        return ICellCommon::WindowProc(message, wParam, lParam);
    }
    int OnCreate(pal::LPCREATESTRUCT cs) override {
        if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
        m_pTrWnd->LinkCell(this);
        Made()[GetDlgCtrlID()] = this;
        return 0;
    }
};

std::unique_ptr<ICellCommon> MakeCountingCell(int) {
    return std::make_unique<CountingCell>();
}

// A cell whose window is never made.
class UnmadeCell : public CountingCell {
protected:
    int OnCreate(pal::LPCREATESTRUCT) override { return -1; }
};

std::unique_ptr<ICellCommon> MakeUnmadeCell(int) {
    return std::make_unique<UnmadeCell>();
}

// Every id of the catalogue gets the counting cell, as later cells will come.
void UseCountingCells() {
    for (int id = 3011; id <= 3063; ++id)
        CellClasses()[id] = CellClass{&MakeCountingCell, &MakeCountingCell};
    CountingCell::Made().clear();
}

// A tab screen keeps its tab and size in the user folder's "zelTab.ini": each test that makes one
// runs again in an installation root of its own, so that no test reads what another left.
bool InOwnInstallRoot() {
    return zctest::RanInInstallRoot([](zctest::InstallRoot&) {});
}

struct Screen {
    explicit Screen(int mode, int screen = 7000) : parent(nullptr, pal::RECT{0, 0, 600, 400}) {
        tab = new CTabWnd();
        created = tab->Create(mode, 0, 0, 600, 400, parent.hwnd(), screen, kTabScreenDefaultWindowId);
    }
    ~Screen() {
        if (tab != nullptr) tab->Destroy();
    }
    zctest::TestWindow parent;
    CTabWnd* tab = nullptr;
    pal::BOOL created = pal::FALSE;
};

TEST(TabScreen, RequestsAreCountedUnderOneWaitCursor) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    Screen s(4);
    ASSERT_TRUE(s.created);
    struct Step {
        char op;  // 'b' begin, 'e' end
        int id;
        int outstanding;
        bool pending7;
        bool waiting;
    };
    const Step steps[] = {
        {'e', 7, 0, false, false},  // nothing outstanding: nothing changes
        {'b', 7, 1, true, true},   {'b', 7, 2, true, true},   {'b', 3, 3, true, true},
        {'e', 99, 2, true, true},  // an id never begun still lowers the count: a leak recovers
        {'e', 7, 1, true, true},   {'e', 3, 0, false, false},  // the last end clears every id
        {'e', 7, 0, false, false},
    };
    for (const Step& step : steps) {
        if (step.op == 'b')
            s.tab->BeginRequest(step.id);
        else
            s.tab->EndRequest(step.id);
        SCOPED_TRACE(std::string(1, step.op) + std::to_string(step.id));
        EXPECT_EQ(s.tab->GetOutstandingRequests(), step.outstanding);
        EXPECT_EQ(s.tab->IsRequestPending(7), step.pending7);
        EXPECT_EQ(pwctl::CQBWaitCursor::IsWaitCursorOn(s.tab->m_hWnd) != 0, step.waiting);
    }
}

TEST(TabScreen, TabSetsGiveTheirListsAndStripTabs) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    UseCountingCells();
    struct Case {
        int mode;
        std::vector<int> ids;
        int strip_tabs;
    };
    const Case cases[] = {
        {0, {3011, 3014, 3027, 3036, 3021, 3026}, 6},
        {1, {3014, 3060, 3061, 3037}, 3},  // 3037 has no caption: no strip tab
        {2, {3052, 3053, 3054, 3055, 3056, 3057, 3058}, 7},
        {4, {3011, 3014, 3036, 3021, 3026}, 5},
        {5, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Screen s(c.mode);
        ASSERT_TRUE(s.created);
        EXPECT_EQ(s.tab->GetTabIds(), c.ids);
        ASSERT_NE(s.tab->GetContainer(), nullptr);
        EXPECT_EQ(s.tab->GetContainer()->GetStripWnd()->SendMessage(pal::TCM_GETITEMCOUNT, 0, 0),
                  c.strip_tabs);
    }
    // The default tabs are appended, never replaced.
    CTabWnd twice;
    twice.ApplyDefaultTabs(1);
    twice.ApplyDefaultTabs(1);
    EXPECT_EQ(twice.GetTabIds(), (std::vector<int>{3014, 3060, 3061, 3037, 3014, 3060, 3061, 3037}));
}

TEST(TabScreen, ScreenNumbersSelectTheirTabWithParameters) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    UseCountingCells();
    Screen s(5);
    ASSERT_TRUE(s.created);
    for (const int id : {3021, 3012, 3063, 3062, 3014})
        s.tab->ShowCell(id, pal::FALSE);
    struct Case {
        int screen;
        int index;  // -1: nothing selected
    };
    // 7026 is Last's (Daily is never reached through it); 3003 is Fin. Chart's.
    const Case cases[] = {{7026, 1}, {3003, 3}, {7001, 4}, {8881, -1}, {1234, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        s.tab->SetTabState(1, 0);
        s.tab->SelectTabByScreen(c.screen, "SCODE=005930;");
        EXPECT_EQ(s.tab->GetTabIndex(1), c.index < 0 ? 0 : c.index);
    }
    // Last has no cell in the catalogue's table of classes... but the counting cells stand in for
    // every id here, so the parameters reached Fin. Chart's and News's cells.
    ASSERT_TRUE(CountingCell::Made().contains(3062));
    EXPECT_EQ(CountingCell::Made()[3062]->params, "SCODE=005930;");
    EXPECT_FALSE(CountingCell::Made().contains(3021));
    EXPECT_EQ(TabForScreen(7026), 3012);
    EXPECT_EQ(TabForScreen(3003), 3062);
}

TEST(TabScreen, ACellIsMadeOnceAndReadsItsSettingsOnItsFirstShowingOnly) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    UseCountingCells();
    Screen s(0);
    ASSERT_TRUE(s.created);
    CExtendWnd* container = s.tab->GetContainer();
    ASSERT_NE(container, nullptr);
    ASSERT_TRUE(CountingCell::Made().contains(3011));  // the stored index 0 is shown at creation
    CountingCell* quote = CountingCell::Made()[3011];
    container->SelectTab(1, pal::TRUE);
    container->SelectTab(0, pal::TRUE);
    container->SelectTab(0, pal::TRUE);
    EXPECT_EQ(quote->load, 1);
    EXPECT_EQ(quote->fonts, 3);
    EXPECT_EQ(quote->colors, 2);  // each selection of an existing cell
    EXPECT_EQ(quote->notices, (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(CountingCell::Made().size(), 2u);
    // Only the shown cell is in the notification set.
    EXPECT_TRUE(s.tab->IsNotified(quote));
    EXPECT_FALSE(s.tab->IsNotified(CountingCell::Made()[3014]));
    s.tab->NotifyAllCells(55);
    EXPECT_EQ(quote->commands, 1);
    EXPECT_EQ(CountingCell::Made()[3014]->commands, 0);

    // The strip is the standard control height and 4; the shown cell fills the rest. Without a
    // symbol the notice that says so takes a control's height under the strip, above the cell.
    const int strip = zelGetControlHeight(0) + 4;
    EXPECT_EQ(strip, 29);
    pal::RECT client;
    container->GetClientRect(&client);
    const auto cell_top = [&] {
        pal::RECT rc;
        quote->GetWindowRect(&rc);
        container->ScreenToClient(&rc);
        EXPECT_EQ(rc.bottom, client.bottom);
        EXPECT_EQ(rc.right - rc.left, client.right);
        return rc.top;
    };
    EXPECT_TRUE(container->ShowsNoSymbolNotice());
    EXPECT_EQ(cell_top(), strip + zelGetControlHeight(0));
    s.tab->SetSymbol("005930");
    EXPECT_FALSE(container->ShowsNoSymbolNotice());
    EXPECT_EQ(cell_top(), strip);
}

// A cell whose window cannot be made: the cell shown before stays, except under a financial
// cell's tab, which hides it and shows nothing; the next showing tries again.
TEST(TabScreen, ACellThatCannotBeMadeLeavesTheShownCellButUnderAFinancialTab) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    struct Case {
        int mode;
        int unmade;  // the id whose window fails, at index 1
        int shown;   // the id shown at index 0
        bool stays;  // the cell at index 0 is still shown
    };
    for (const Case& c : {Case{0, 3014, 3011, true}, Case{1, 3060, 3014, false}}) {
        SCOPED_TRACE(c.unmade);
        UseCountingCells();
        CellClasses()[c.unmade] = CellClass{&MakeUnmadeCell, &MakeUnmadeCell};
        Screen s(c.mode, 7200 + c.mode);  // a screen of its own: the first keeps tab 1 at its close
        ASSERT_TRUE(s.created);
        CExtendWnd* container = s.tab->GetContainer();
        ASSERT_TRUE(CountingCell::Made().contains(c.shown));
        CountingCell* shown = CountingCell::Made()[c.shown];
        container->SelectTab(1, pal::TRUE);
        EXPECT_EQ(container->GetCellOf(c.unmade), nullptr);
        EXPECT_EQ(s.tab->GetTabIndex(1), 1);
        EXPECT_EQ((shown->GetStyle() & pal::WS_VISIBLE) != 0, c.stays);
        EXPECT_EQ(s.tab->IsNotified(shown), c.stays);
        EXPECT_EQ(container->ActivateCell(c.unmade), c.stays ? pal::FALSE : pal::TRUE);
        CellClasses()[c.unmade] = CellClass{&MakeCountingCell, &MakeCountingCell};
        container->SelectTab(1, pal::TRUE);
        EXPECT_NE(container->GetCellOf(c.unmade), nullptr);
    }
    UseCountingCells();
}

// The chart strip comes only in a screen given its tab: made on its first showing with the
// screen's number as key, placed under the tab strip while its tab is current and hidden behind
// the others, never treated as a cell (a small cell stands in for every id, 3035 included, and
// none is made for it), and destroyed with the screen.
bool StyleShown(const pal::CWnd* wnd) {
    return (wnd->GetStyle() & pal::WS_VISIBLE) != 0;
}

TEST(TabScreen, TheChartStripIsPlacedButIsNoCell) {
    if (zctest::RanInInstallRoot(
            [](zctest::InstallRoot& root) { root.PlaceModule(ROLUTILITY, "rolutility.so"); }))
        return;
    zctest::App();
    UseCountingCells();
    for (const int mode : {0, 1, 2, 4}) {
        SCOPED_TRACE(mode);
        Screen s(mode);
        ASSERT_TRUE(s.created);
        CExtendWnd* container = s.tab->GetContainer();
        for (int index = 0; index < static_cast<int>(container->GetTabIds().size()); ++index)
            container->SelectTab(index, pal::TRUE);
        EXPECT_EQ(container->GetChartStrip(), nullptr);
    }

    CountingCell::Made().clear();
    Screen s(5, 7024);
    ASSERT_TRUE(s.created);
    CExtendWnd* container = s.tab->GetContainer();
    for (const int id : {3011, 3035, 3014})
        s.tab->ShowCell(id, pal::FALSE);
    EXPECT_EQ(container->GetChartStrip(), nullptr);  // not shown yet
    container->SelectTab(0, pal::TRUE);
    container->SelectTab(1, pal::TRUE);
    CZovChart* strip = container->GetChartStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetDlgCtrlID(), 3035);
    EXPECT_EQ(strip->GetParent(), container);
    EXPECT_EQ(strip->GetKey(), 7024);
    EXPECT_NE(strip->GetChart(), nullptr);
    EXPECT_EQ(container->GetCellOf(3035), nullptr);
    EXPECT_FALSE(CountingCell::Made().contains(3035));
    pal::RECT client;
    container->GetClientRect(&client);
    pal::RECT rc;
    strip->GetWindowRect(&rc);
    container->ScreenToClient(&rc);
    EXPECT_EQ(rc.top, CExtendWnd::StripHeight());
    EXPECT_EQ(rc.bottom, client.bottom);
    EXPECT_EQ(rc.right - rc.left, client.right);
    ASSERT_TRUE(CountingCell::Made().contains(3011));
    CountingCell* quote = CountingCell::Made()[3011];
    EXPECT_TRUE(StyleShown(strip));
    EXPECT_FALSE(StyleShown(quote));
    EXPECT_FALSE(s.tab->IsNotified(quote));

    // The screen's symbol, notices and commands go to the cells only.
    s.tab->SetCode("005930");
    s.tab->OnGlobalCodeChange(nullptr, 7);
    s.tab->NotifyAllCells(55);
    EXPECT_EQ(quote->notices.back(), 7);
    ASSERT_FALSE(quote->codes.empty());
    EXPECT_EQ(quote->codes.back(), "005930");

    // Another tab hides the strip; showing it again makes no second one.
    container->SelectTab(0, pal::TRUE);
    EXPECT_FALSE(StyleShown(strip));
    EXPECT_TRUE(StyleShown(quote));
    container->SelectTab(1, pal::TRUE);
    EXPECT_EQ(container->GetChartStrip(), strip);
    EXPECT_TRUE(StyleShown(strip));

    const pal::HWND strip_hwnd = strip->m_hWnd;
    ASSERT_NE(pal::CWnd::FromHandle(strip_hwnd), nullptr);
    s.tab->Destroy();
    s.tab = nullptr;
    EXPECT_EQ(pal::CWnd::FromHandle(strip_hwnd), nullptr);
}

// A press on a strip tab shows the cell of the tab under the pointer, and selecting a tab puts the
// strip on that tab, also when the screen was given tabs that have no strip tab of their own (the
// chart strip, 3037) before it.
TEST(TabScreen, APressOnAStripTabShowsThatTabsCell) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    UseCountingCells();
    struct Case {
        std::vector<int> shown;  // ShowCell order
        int pressed;             // strip position pressed
        int want;                // cell id that must be shown
    };
    const Case cases[] = {
        {{3011, 3014}, 1, 3014},        // every id with a strip tab: strip and list agree
        {{3011, 3035, 3014}, 1, 3014},  // the chart strip has no strip tab
        {{3011, 3037, 3014}, 1, 3014},  // 3037 has no caption
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.size() == 2 ? 0 : c.shown[1]);
        CountingCell::Made().clear();
        Screen s(5);
        ASSERT_TRUE(s.created);
        for (const int id : c.shown)
            s.tab->ShowCell(id, pal::FALSE);
        CExtendWnd* container = s.tab->GetContainer();
        container->SelectTab(0, pal::TRUE);
        pal::CWnd* strip = container->GetStripWnd();
        ASSERT_NE(strip, nullptr);
        pal::RECT item{};
        ASSERT_TRUE(strip->SendMessage(pal::TCM_GETITEMRECT, static_cast<pal::WPARAM>(c.pressed),
                                       reinterpret_cast<pal::LPARAM>(&item)));
        const int x = (item.left + item.right) / 2, y = (item.top + item.bottom) / 2;
        strip->SendMessage(pal::WM_LBUTTONDOWN, 0, static_cast<pal::LPARAM>((y << 16) | (x & 0xFFFF)));
        strip->SendMessage(pal::WM_LBUTTONUP, 0, static_cast<pal::LPARAM>((y << 16) | (x & 0xFFFF)));
        EXPECT_EQ(strip->SendMessage(pal::TCM_GETCURSEL, 0, 0), c.pressed);
        const int index = s.tab->GetTabIndex(1);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, static_cast<int>(container->GetTabIds().size()));
        EXPECT_EQ(container->GetTabIds()[static_cast<std::size_t>(index)], c.want);
        const auto made = CountingCell::Made().find(c.want);
        EXPECT_TRUE(made != CountingCell::Made().end() && StyleShown(made->second))
            << "no shown cell " << c.want;
        // The other way: the tab selected by its list index puts the strip on its strip tab.
        container->SelectTab(0, pal::TRUE);
        container->SelectTab(static_cast<int>(c.shown.size()) - 1, pal::TRUE);
        EXPECT_EQ(strip->SendMessage(pal::TCM_GETCURSEL, 0, 0), c.pressed);
    }
}

TEST(TabScreen, GlobalCodesReachTheCellsAsNotices) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    UseCountingCells();
    Screen s(2);
    ASSERT_TRUE(s.created);
    CExtendWnd* container = s.tab->GetContainer();
    container->SelectTab(1, pal::TRUE);  // Order Status besides Portfolio
    CountingCell* portfolio = CountingCell::Made()[3052];
    CountingCell* status = CountingCell::Made()[3053];
    portfolio->notices.clear();
    status->notices.clear();
    for (const int kind : {6, 7, 3})  // 3 without a record reaches nobody
        s.tab->OnGlobalCodeChange(nullptr, kind);
    EXPECT_EQ(portfolio->notices, (std::vector<int>{6, 7}));
    CodeEditItem item;
    item.account = "12345678";
    s.tab->OnGlobalCodeChange(&item, 2);
    EXPECT_EQ(status->notices, (std::vector<int>{6, 7, 2, 3}));  // the current tab also hears 3
    EXPECT_EQ(container->GetAccountText(), "12345678");
    item.account.clear();
    s.tab->OnGlobalCodeChange(&item, 2);  // an empty account leaves the text
    EXPECT_EQ(container->GetAccountText(), "12345678");
    // Kind 8 sets the refresh flag: a financial cell made afterwards hears 8 at once.
    Screen fin(1);
    fin.tab->OnGlobalCodeChange(nullptr, 8);
    fin.tab->GetContainer()->SelectTab(1, pal::TRUE);
    ASSERT_TRUE(CountingCell::Made().contains(3060));
    EXPECT_EQ(CountingCell::Made()[3060]->notices, (std::vector<int>{8, 3}));
}

// A cell the factory made for another owner may end before or after its tab screen; neither
// order leaves a pointer behind (the tab screen's close walks its linked cells).
TEST(TabScreen, AFactoryCellEndsBeforeOrAfterItsTabScreen) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    UseCountingCells();
    zctest::TestWindow owner(nullptr, pal::RECT{0, 0, 300, 200});
    pal::CWnd* frame = pal::CWnd::FromHandle(owner.hwnd());
    {
        Screen s(5);
        ASSERT_TRUE(s.created);
        ICellCommon* cell = s.tab->GetCell(3011, frame, nullptr);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(s.tab->IsLinked(cell));
        delete cell;  // ended first, without unlinking
        EXPECT_FALSE(s.tab->IsLinked(cell));
        s.tab->SetCode("005930");  // reaches no ended cell
    }                              // the tab screen closes and saves its linked cells
    ICellCommon* later = nullptr;
    {
        Screen s(5);
        later = s.tab->GetCell(3011, frame, nullptr);
        ASSERT_NE(later, nullptr);
    }  // the tab screen ends first
    EXPECT_EQ(later->GetTrWnd(), nullptr);
    delete later;
}

TEST(TabScreen, TheSymbolReachesTheLinkedCellsOnce) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    UseCountingCells();
    Screen s(0);
    CountingCell* quote = CountingCell::Made()[3011];
    s.tab->SetCode("005930");
    s.tab->SetCode("005930");
    EXPECT_EQ(quote->codes, (std::vector<std::string>{"005930"}));
    EXPECT_STREQ(s.tab->GetSymbol(), "005930");
    s.tab->UnlinkCell(quote, 0);
    s.tab->SetCode("000660");
    EXPECT_EQ(quote->codes.size(), 1u);
    // A cell's code of kind 2 changes the screen's symbol; kind 1 goes to the frame as 9445.
    CodeEditItem item;
    item.code = "035420";
    s.tab->OnGlobalCode(&item, 2);
    EXPECT_STREQ(s.tab->GetSymbol(), "035420");
    s.tab->OnGlobalCode(&item, 1);
    ASSERT_EQ(s.parent.MessagesOf(WM_ZELTAB_GLOBALCODE).size(), 1u);
    EXPECT_EQ(s.parent.MessagesOf(WM_ZELTAB_GLOBALCODE)[0].wParam, 1u);
    // The News tab clears the symbol-tab flag.
    s.tab->SetTabState(1, 1);
    EXPECT_EQ(s.tab->GetSymbolTabFlag(), 0);
    s.tab->SetTabState(1, 0);
    EXPECT_EQ(s.tab->GetSymbolTabFlag(), 1);
}

// A symbol published by another screen reaches the tab screen as the frame's "apply the global
// codes": it takes global code 0, and a cleared code leaves its symbol. A symbol the user picks in
// one of its cells becomes global code 0 and the frame is asked to have the open screens apply it;
// a pick of the symbol it already shows asks nothing. News follows no symbol: no notice over it.
TEST(TabScreen, ThePublishedSymbolIsAppliedAndAPickedOneIsPublished) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    UseCountingCells();
    Screen s(0);
    IGlobal* global = vdd_GetIGlobal();
    ASSERT_NE(global, nullptr);
    struct Step {
        const char* global;  // global code 0 when the frame says to apply the codes
        const char* symbol;  // the screen's symbol after it
    };
    for (const Step& step : {Step{"005930", "005930"}, Step{"", "005930"}, Step{"000660", "000660"}}) {
        SCOPED_TRACE(step.global);
        global->SetGlobalCode(0, step.global);
        s.tab->SendMessage(ROLBASE_UM_SCREENCOMMAND, 2, 0);
        EXPECT_STREQ(s.tab->GetSymbol(), step.symbol);
    }
    EXPECT_FALSE(s.tab->GetContainer()->ShowsNoSymbolNotice());

    global->ClearGlobalCode();
    CodeEditItem item;
    item.code = "035420";
    s.tab->OnGlobalCode(&item, 2);
    std::string code;
    global->GetGlobalCode(0, code);
    EXPECT_EQ(code, "035420");
    ASSERT_EQ(s.parent.MessagesOf(pwctl::UM_LINKCODE).size(), 1u);
    EXPECT_EQ(s.parent.MessagesOf(pwctl::UM_LINKCODE)[0].wParam, 0u);
    s.tab->OnGlobalCode(&item, 2);
    EXPECT_EQ(s.parent.MessagesOf(pwctl::UM_LINKCODE).size(), 1u);

    Screen news(1);  // News first
    EXPECT_STREQ(news.tab->GetSymbol(), "");
    EXPECT_FALSE(news.tab->GetContainer()->ShowsNoSymbolNotice());
}

// The frame hands a colour change to each screen window alone; the tab screen passes it on to the
// windows under it: the strip takes the theme's background behind its tabs, and every cell, shown
// or hidden, hears of it once.
TEST(TabScreen, AColourChangeReachesTheStripAndEveryCell) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    UseCountingCells();
    Screen s(0);
    ASSERT_TRUE(s.created);
    s.tab->GetContainer()->SelectTab(1, pal::TRUE);
    zelcontrol::ITabCtrlEx* strip = s.tab->GetContainer()->GetStrip();
    ASSERT_NE(strip, nullptr);
    const PimColor background = zelGetColor2(1, 0);
    ASSERT_NE(strip->GetColorE(), background);
    s.tab->SendMessage(pal::WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(strip->GetColorE(), background);
    ASSERT_EQ(CountingCell::Made().size(), 2u);
    for (const auto& [id, cell] : CountingCell::Made())
        EXPECT_EQ(cell->colour_changes, 1) << id;
}

// A tab screen fills the TR colour table as it is made, with the colours of that moment, as it
// does again at each colour change.
TEST(TabScreen, ANewScreenFillsTheTrColourTable) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    const pal::COLORREF kept =
        ColorsetGetColor(zeldrawing::CCI_MAINTB_BACK, 0.0f, 0.0f, zeldrawing::CGCF_SIMPLE);
    ColorsetSetColor(zeldrawing::CCI_MAINTB_BACK, pal::RGB(255, 0, 0));
    auto* tab = new CTabWnd();
    EXPECT_EQ(GetTRColor(22), pal::RGB(255, 0, 0));
    tab->Destroy();
    ColorsetSetColor(zeldrawing::CCI_MAINTB_BACK, kept);
    InitTRColor();
}

TEST(TabScreen, SizeStepsStopAtTheirEnds) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    Screen s(5);
    struct Case {
        int start;
        int command;
        int step;
    };
    const Case cases[] = {{12, 204, 12}, {13, 204, 12}, {14, 204, 13}, {12, 205, 13}, {14, 205, 14}};
    for (const Case& c : cases) {
        s.tab->SetFontSize(c.start);
        s.tab->SendMessage(pal::WM_COMMAND, static_cast<pal::WPARAM>(c.command), 0);
        EXPECT_EQ(s.tab->GetSizeStep(), c.step) << c.start << " " << c.command;
    }
    s.tab->SetFontSize(13);
    EXPECT_EQ(s.tab->GetItemHeight(), 19);
    EXPECT_EQ(s.tab->GetBasicSize().cx, 980);
    EXPECT_NE(s.tab->GetOleFont(), nullptr);
}

// Commands 207 and 208 open the linked screen 395 for the screen's symbol: the global codes
// cleared, code 0 the symbol and code 10 "1" or "2".
TEST(TabScreen, LinkCommandsOpenTheLinkedScreenWithTheSymbol) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    zctest::TestFacility facility;
    zelcore::IZelFacility* kept = SetZelFacility(&facility);
    Screen s(5);
    ASSERT_TRUE(s.created);
    s.tab->SetCode("005930");
    IGlobal* global = vdd_GetIGlobal();
    ASSERT_NE(global, nullptr);
    for (const auto& [command, which] : {std::pair{207, "1"}, {208, "2"}}) {
        SCOPED_TRACE(command);
        global->SetGlobalCode(1, "1234567");
        facility.invocations_.clear();
        s.tab->SendMessage(pal::WM_COMMAND, static_cast<pal::WPARAM>(command), 0);
        ASSERT_EQ(facility.invocations_.size(), 1u);
        EXPECT_EQ(facility.invocations_[0].sub_code, 395);
        EXPECT_EQ(facility.invocations_[0].sender, s.tab->m_hWnd);
        EXPECT_EQ(facility.invocations_[0].gcode_apply, 0);
        std::string code;
        global->GetGlobalCode(0, code);
        EXPECT_EQ(code, "005930");
        global->GetGlobalCode(10, code);
        EXPECT_EQ(code, which);
        global->GetGlobalCode(1, code);
        EXPECT_EQ(code, "");  // cleared first
    }
    SetZelFacility(kept);
}

// A cell whose handler closes its tab screen (the host closing the screen while a cell's handler,
// or a menu or dialog it runs, is on the stack).
IZelTab* g_screen_to_close = nullptr;
constexpr pal::UINT kCloseScreenNotice = pal::WM_USER + 77;
class ClosingCell : public CountingCell {
protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == kCloseScreenNotice) {
            if (IZelTab* tab = std::exchange(g_screen_to_close, nullptr)) tab->Destroy();
            return 0;  // nothing of this cell is touched after the close
        }
        return CountingCell::WindowProc(message, wParam, lParam);
    }
};

std::unique_ptr<ICellCommon> MakeClosingCell(int) {
    return std::make_unique<ClosingCell>();
}

TEST(TabScreen, TheScreenClosesFromUnderACellsHandler) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    UseCountingCells();
    CellClasses()[3011] = CellClass{&MakeClosingCell, &MakeClosingCell};
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 600, 400});
    auto* tab = new CTabWnd();
    ASSERT_TRUE(tab->Create(4, 0, 0, 600, 400, parent.hwnd(), 7000, kTabScreenDefaultWindowId));
    tab->GetContainer()->SelectTab(0, pal::TRUE);
    ICellCommon* cell = tab->GetContainer()->GetCellOf(3011);
    ASSERT_NE(cell, nullptr);
    const pal::HWND cell_hwnd = cell->m_hWnd;
    const pal::HWND screen_hwnd = tab->m_hWnd;
    g_screen_to_close = tab;
    pal::SendMessage(cell_hwnd, kCloseScreenNotice, 0, 0);
    EXPECT_EQ(g_screen_to_close, nullptr);
    // The windows went once the handler had returned.
    EXPECT_EQ(pal::CWnd::FromHandle(cell_hwnd), nullptr);
    EXPECT_EQ(pal::CWnd::FromHandle(screen_hwnd), nullptr);
}

// The tab screen registers itself as an MDI child under the user key (global code 23) it finds at
// creation, and its registration ends when it closes, whatever the screens did to the global codes
// meanwhile (the link commands clear them before they set the symbol).
TEST(TabScreen, TheMdiChildRegistrationEndsWithTheScreen) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    UseCountingCells();
    zctest::TestFacility facility;
    zelcore::IZelFacility* kept = SetZelFacility(&facility);
    IGlobal* global = vdd_GetIGlobal();
    ASSERT_NE(global, nullptr);
    struct Case {
        int command;  // sent to the screen before it closes; 0 none
    };
    for (const Case& c : {Case{0}, Case{207}, Case{208}}) {
        SCOPED_TRACE(c.command);
        global->SetGlobalCode(23, "USER01");
        Screen s(4);
        ASSERT_TRUE(s.created);
        const pal::HWND wnd = s.tab->m_hWnd;
        EXPECT_NE(vdd_GetIMDIChild(wnd), nullptr);
        s.tab->SetCode("005930");
        if (c.command != 0) s.tab->SendMessage(pal::WM_COMMAND, static_cast<pal::WPARAM>(c.command), 0);
        s.tab->Destroy();
        s.tab = nullptr;
        EXPECT_EQ(vdd_GetIMDIChild(wnd), nullptr) << "the closed screen is still registered";
    }
    SetZelFacility(kept);
}

TEST(TabScreen, TheTabAndTheSizeComeBackFromTheIniFile) {
    if (zctest::RanInInstallRoot([](zctest::InstallRoot&) {})) return;
    zctest::App();
    UseCountingCells();
    const std::string user = GetRawSystemPath(zelutil::ESP_USER);
    const std::string ini = user + "/zelTab.ini";
    pal::MakeDirs(user);
    qbtest::FolderWrites writes(user);
    ASSERT_TRUE(writes.Watching());
    {
        Screen s(0, 7100);
        s.tab->GetContainer()->SelectTab(2, pal::TRUE);
        s.tab->SetWindowPos(0, 0, 500, 300, pal::SWP_NOZORDER);
        s.tab->Destroy();
        s.tab = nullptr;
    }
    // The close writes the tab with the cells' keys, and then the size, its two keys together.
    EXPECT_EQ(writes.Replacements("zelTab.ini"), 2);
    EXPECT_EQ(pal::Profile::Get("MAIN", "7100_TAB1110", "", ini), "2");
    EXPECT_EQ(pal::Profile::Get("MAIN", "MAIN_WIDTH", "", ini), "500");
    EXPECT_EQ(pal::Profile::Get("MAIN", "MAIN_HEIGHT", "", ini), "300");
    {
        Screen s(0, 7100);
        EXPECT_EQ(s.tab->GetTabIndex(1), 2);
        EXPECT_EQ(s.tab->GetBasicSize().cx, 500);
        // A maximized frame keeps the earlier size.
        s.parent.ShowWindow(pal::SW_MAXIMIZE);
        s.tab->SetWindowPos(0, 0, 640, 480, pal::SWP_NOZORDER);
    }
    EXPECT_EQ(pal::Profile::Get("MAIN", "MAIN_WIDTH", "", ini), "500");
}

class CountingSite : public zctest::TestSite {
public:
    using zctest::TestSite::TestSite;
    void Notify8(pal::LPARAM value) override {
        ++notify8_;
        last8_ = value;
    }
    int notify8_ = 0;
    pal::LPARAM last8_ = 0;
};

TEST(TabScreen, TheLastReleaseTellsTheSiteAndEndsTheScreen) {
    if (InOwnInstallRoot()) return;
    zctest::App();
    zctest::TestWindow host;
    CountingSite site(&host);
    auto* tab = new CTabWnd();
    ASSERT_TRUE(tab->Create(0, 0, 0, 300, 200, host.hwnd(), 7000, 1110));
    const pal::HWND wnd = tab->m_hWnd;
    void* answer = nullptr;
    ASSERT_EQ(tab->QueryInterface(zelcore::IID_IZelScreen, &answer), 0);
    static_cast<zelcore::IZelScreen*>(answer)->SetSite(&site);
    EXPECT_EQ(tab->QueryInterface(0x9999, &answer), pal::E_FAIL);
    EXPECT_EQ(tab->AddRef(), 2);
    EXPECT_EQ(tab->Release(), 1);
    EXPECT_EQ(tab->Release(), 0);
    EXPECT_EQ(pal::CWnd::FromHandle(wnd), nullptr);
    EXPECT_EQ(site.notify8_, 1);
    EXPECT_NE(site.last8_, 0);
}

TEST(CellHelpers, PriceColorsAndTextRectangles) {
    zctest::App();
    struct ColorCase {
        int mode;
        double a, b;
        pal::UINT role;  // 0: left unchanged
    };
    const ColorCase colors[] = {
        {1, -0.0, 9.0, 47},
        {1, 3.0, 9.0, 32},
        {1, -3.0, 0.0, 34},
        {0, 5.0, 7.0, 34},
        {0, 7.0, 5.0, 32},
        {0, 5.0, 5.0, 47},
        {0, std::numeric_limits<double>::quiet_NaN(), 1.0, 0},
    };
    for (const ColorCase& c : colors) {
        pal::COLORREF out = 0x123456;
        PriceColor(&out, c.mode, c.a, c.b);
        EXPECT_EQ(out, c.role == 0 ? 0x123456u : zelGetColor2(c.role, 0))
            << c.mode << " " << c.a << " " << c.b;
    }
    struct RectCase {
        pal::UINT align;
        pal::RECT want;
    };
    const RectCase rects[] = {{0, {15, 21, 100, 40}}, {1, {10, 21, 100, 40}}, {2, {10, 21, 95, 40}}};
    for (const RectCase& c : rects) {
        const pal::RECT got = CellTextRect(pal::RECT{10, 20, 100, 40}, c.align);
        EXPECT_EQ(got.left, c.want.left) << c.align;
        EXPECT_EQ(got.top, c.want.top) << c.align;
        EXPECT_EQ(got.right, c.want.right) << c.align;
        EXPECT_EQ(got.bottom, c.want.bottom) << c.align;
    }
    char dst[8] = "keep";
    EXPECT_EQ(WideToMultiByte(dst, nullptr, sizeof dst, 949), nullptr);
    EXPECT_STREQ(dst, "keep");
    EXPECT_STREQ(WideToMultiByte(dst, L"ab", sizeof dst, 949), "ab");
}

// The text goes to the code page asked for (the system's own, 949, for 0), whole or not at all: a
// buffer too small for it and its terminator gives null and an empty buffer, never a text cut
// inside a character; a code page the system does not know converts nothing.
TEST(CellContract, WideToMultiByteHonoursItsCodePageAndNeverCutsAText) {
    struct Case {
        const wchar_t* src;
        pal::UINT code_page;
        int size;
        const char* want;  // null: nothing converted
    };
    const Case cases[] = {
        {L"\uD55C", 949, 8, "\xC7\xD1"},                // a Hangul syllable
        {L"\uD55C", 0, 8, "\xC7\xD1"},                  // the system's code page
        {L"\u0E01", 874, 8, "\xA1"},                    // a Thai letter
        {L"\uD55C", 65001, 8, "\xED\x95\x9C"},          // UTF-8
        {L"\U0001F600", 65001, 8, "\xF0\x9F\x98\x80"},  // beyond the 16-bit plane
        {L"\uD55C", 949, 3, "\xC7\xD1"},                // just fits with its terminator
        {L"\uD55C", 949, 2, nullptr},                   // would cut the character
        {L"abc", 949, 3, nullptr},                      // no room for the terminator
        {L"", 949, 1, ""},
        {L"ab", 12345, 8, nullptr},
    };
    for (const Case& c : cases) {
        char dst[8];
        std::memset(dst, 'x', sizeof dst);
        const char* got = WideToMultiByte(dst, c.src, c.size, c.code_page);
        const std::string what = std::to_string(c.code_page) + "/" + std::to_string(c.size);
        if (c.want == nullptr) {
            EXPECT_EQ(got, nullptr) << what;
        } else {
            ASSERT_EQ(got, dst) << what;
            EXPECT_STREQ(got, c.want) << what;
        }
        EXPECT_TRUE(c.want != nullptr || dst[0] == '\0') << what << ": the buffer was not emptied";
    }
}

TEST(CellContract, ANullContextKeepsTheFirst) {
    zctest::App();
    CountingCell cell;
    int sink = 0;
    cell.SetCellContext(&sink);
    cell.SetCellContext(nullptr);
    EXPECT_EQ(cell.GetCellContext(), &sink);
}

}  // namespace
