// The market cells that host the outside list views and the rolutility panel and chart: the
// order book, ticker, daily list, chart and basic-information cells, inside a tab screen or on
// a recording host, with the views registered from the built library.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "extendwnd.h"
#include "folder_writes.h"
#include "market/basic.h"
#include "market/chart.h"
#include "market/hogalist.h"
#include "market/listcells.h"
#include "market/ticks.h"
#include "pal/com/bstr.h"
#include "pal/com/class_registry.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "paltest/guitest.h"
#include "pwctl/pwctl.h"
#include "qbtest.h"
#include "recording.h"
#include "tabwnd.h"
#include "viewstate.h"
#include "zelcontrol/buttonex.h"
#include "zelcore_testing.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

using viewtest::FieldOf;
using viewtest::RecordingHost;
using viewtest::RecordingSink;
using viewtest::ViewState;

// Passed by name to RanInInstallRoot in the tests that create rolutility's panel or chart, or a
// view. It places the built rolutility library under the fixed name "rolutility.so". The list
// views need no placing here, since RegisterViews registers them straight from their build path.
void PlaceViewModules(zctest::InstallRoot& root) {
    root.PlaceModule(ROLUTILITY, "rolutility.so");
}

// A fatal assertion in a void helper ends only the helper. When registration fails the test is
// marked failed but the caller runs on, up to its own check that a cell has a view. It is called
// after App() and before any cell that hosts a view is created.
void RegisterViews() {
    ASSERT_TRUE(pal::SUCCEEDED(pal::com::RegisterServerLibrary(RIZVIEWS_PATH)));
}

// A big-endian reply of the tick inquiry: (time stamp, price, volume, side) per tick.
struct TickSpec {
    // Carries two digits below the second, which ReadTicks drops: 9301500 is read back as time
    // 93015.
    std::int32_t stamp;
    float price;
    std::int64_t volume;
    // Side 2 is summed in a profile level's side2_volume; side 1, the other value used here, goes
    // to other_volume.
    unsigned char side;
};

// Builds a reply of the full size, zero wherever nothing is written. The count is a separate
// argument and is not checked against the ticks, so a case can claim more or fewer ticks than it
// supplies. The result is in wire order and has to go through SwapTickReply before ReadTicks can
// use it.
std::vector<unsigned char> TickReply(const std::vector<TickSpec>& ticks, std::int32_t count) {
    std::vector<unsigned char> reply(kTickReplySize, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        // The high byte goes first: at i = 0 the shift is 24, at i = 3 it is 0, so 230 is stored
        // as 0, 0, 0, 230 whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i)
            reply[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    };
    auto put64 = [&](std::size_t at, std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            reply[at + i] = static_cast<unsigned char>(v >> (56 - 8 * i));
    };
    put32(tick::kCount.at, static_cast<std::uint32_t>(count));
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        // Records follow the header without gaps, so tick k starts k whole records after it. The
        // offsets added below count from the start of the record, not of the reply.
        const std::size_t at = kTickHeaderSize + kTickRecordSize * k;
        put32(at + 4, static_cast<std::uint32_t>(ticks[k].stamp));
        std::uint32_t bits = 0;
        // The bit pattern of the float is copied, not its value: a cast would turn 9.5 into 9. The
        // bits then travel as a 32-bit integer and are byte-swapped like one.
        std::memcpy(&bits, &ticks[k].price, 4);
        put32(at + 16, bits);
        // Offset 29 is not aligned for a 64-bit value, which is one more reason to store it byte
        // by byte.
        put64(at + 29, static_cast<std::uint64_t>(ticks[k].volume));
        reply[at + 85] = ticks[k].side;
    }
    return reply;
}

// Follows the tick inquiry from end to end without a window: the request bytes, the limits on how
// many ticks are read from a reply, and the price profile built from them.
TEST(OrderBookTicks, InputReplyAndProfile) {
    const std::vector<unsigned char> input = BuildTickInput("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ASSERT_EQ(input.size(), 61u);
    // The symbol field is 20 characters wide and is filled to its end, with no terminator: of the
    // 26 letters, U to Z are dropped.
    EXPECT_EQ(std::string(input.begin(), input.begin() + 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(input[20], '0');
    EXPECT_EQ(input[21], '1');
    // The number of ticks asked for, high byte first. It is the same 230 at which ReadTicks stops
    // in the cases below.
    EXPECT_EQ(std::vector<unsigned char>(input.begin() + 38, input.begin() + 42),
              (std::vector<unsigned char>{0, 0, 0, 230}));
    // The range is 16 bytes long, so a count of 16 means that every byte between the two digits
    // and the tick count is zero.
    EXPECT_EQ(std::count(input.begin() + 22, input.begin() + 38, 0), 16);

    struct Case {
        const char* name;
        std::int32_t count;
        // How much of the buffer ReadTicks is told was received. The buffer itself has the full
        // size in every case, so a short reply is simulated by this number alone.
        int bytes_read;
        std::size_t ticks;
    };
    // Two ticks share the price 10.0 and enclose one at 9.5, so the profile has to merge equal
    // prices and also put the later, lower price first.
    const std::vector<TickSpec> three = {
        {9301500, 10.0f, 5, 2}, {9302000, 9.5f, 2, 1}, {9302500, 10.0f, 1, 1}};
    // The number of ticks read is the smallest of the header's count, the whole records in the
    // bytes received, and 230, with a negative count taken as 0. A count of 999 with room for two
    // records gives 2. A count of 5000 on a full reply gives 230, and the records after the third
    // are then all zeros but are still counted.
    const Case cases[] = {
        {"as counted", 3, kTickReplySize, 3},
        {"count above what was read", 999, kTickHeaderSize + 2 * kTickRecordSize, 2},
        {"count above 230", 5000, kTickReplySize, 230},
        {"negative count", -4, kTickReplySize, 0},
        {"header only", 3, kTickHeaderSize, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh reply, because SwapTickReply converts the buffer in place and a
        // second swap would turn the numbers back.
        std::vector<unsigned char> reply = TickReply(three, c.count);
        SwapTickReply(reply.data());
        EXPECT_EQ(ReadTicks(reply.data(), c.bytes_read).size(), c.ticks);
    }
    std::vector<unsigned char> reply = TickReply(three, 3);
    SwapTickReply(reply.data());
    const std::vector<TickEntry> ticks = ReadTicks(reply.data(), kTickReplySize);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].time, 93015);
    std::vector<PriceLevel> profile;
    for (const TickEntry& t : ticks)
        AddToProfile(profile, t);
    // Three ticks make two levels, ordered by rising price although 10.0 arrived first.
    ASSERT_EQ(profile.size(), 2u);
    // Exact comparison of floats holds here because 9.5 and 10.0 have exact binary forms.
    EXPECT_EQ(profile[0].price, 9.5f);
    EXPECT_EQ(std::vector<int>({profile[0].other_volume, profile[0].side2_volume, profile[0].total_volume}),
              std::vector<int>({2, 0, 2}));
    EXPECT_EQ(profile[1].price, 10.0f);
    // The level at 10.0 collects volume 5 of side 2 and volume 1 of side 1, so the total is 6.
    EXPECT_EQ(std::vector<int>({profile[1].other_volume, profile[1].side2_volume, profile[1].total_volume}),
              std::vector<int>({1, 5, 6}));
}

// Checks the calculations of the basic-information cell on bare records: ratios, foreign room, the
// text and colour of a value, and the choice of right-hand rows. No window is needed for them.
TEST(BasicFigures, RatiosRoomAndValueTexts) {
    struct RatioCase {
        std::int32_t price, divisor, keep, want;
    };
    // A ratio is the price times 100 over the divisor, rounded: 50000 x 100 / -3000 is -1666.67
    // and must give -1667, where integer division would give -1666. A zero divisor returns the
    // third argument. In the last case the product is 3,000,000,000, more than a signed 32-bit
    // number holds, so it has to be formed in a wider type.
    const RatioCase ratios[] = {
        {50000, 2500, 7, 2000},        // 20.00
        {50000, -3000, 7, -1667},      // away from zero
        {50000, 0, 7, 7},              // kept
        {30000000, 1000000, 0, 3000},  // price x 100 beyond 32 bits
    };
    for (const RatioCase& c : ratios)
        EXPECT_EQ(BasicRatio(c.price, c.divisor, c.keep), c.want) << c.price;

    struct RoomCase {
        const char* name;
        std::int32_t limit_rate;
        std::int64_t limit, holding;
        std::uint32_t listed;
        int screen;
        double rate;
        std::int64_t room;
    };
    // The room is the limit less the holding, and its rate is in hundredths of a percent. With 500
    // of 1000 left and a limit rate of 4900 the rate is 2450. On screen 5 the same 500 is set
    // against the 4000 listed shares, which gives 1250. At a limit rate of 10000 the limit stays
    // the divisor: 750 of 1000 is 7500.
    const RoomCase rooms[] = {
        {"full limit ignores the screen", 10000, 1000, 250, 4000, 2, 7500, 750},
        {"limit rate", 4900, 1000, 500, 4000, 1, 2450, 500},
        {"screen 5 uses the listed shares", 4900, 1000, 500, 4000, 5, 1250, 500},
        {"no divisor keeps the room", 4900, 0, 500, 4000, 1, 0, 123},
    };
    for (const RoomCase& c : rooms) {
        SCOPED_TRACE(c.name);
        BasicRecord r;
        r.foreign_limit_rate = c.limit_rate;
        r.foreign_limit_qty = c.limit;
        r.foreign_holding = c.holding;
        r.listed_shares = c.listed;
        // A marker that none of the calculations yields. Finding 123 afterwards proves that a zero
        // divisor left the old room in place, while the rate is set to 0.
        r.foreign_room = 123;
        ComputeForeignRoom(r, c.screen);
        EXPECT_DOUBLE_EQ(r.foreign_room_rate, c.rate);
        EXPECT_EQ(r.foreign_room, c.room);
    }

    struct TextCase {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*set)(BasicRecord&);
        int item;
        const char* text;
        // In these cases 36 goes with a positive net figure or a price extreme that was reached,
        // 38 with a negative net figure, and 2 with everything else.
        int role;
    };
    // The edges matter here. A market cap of exactly 100000000 is still told in units of 10K, and
    // one more switches to units of 100M. Listed shares are cut, not rounded: 1234567 gives
    // 1,234K. A net figure that is not final carries "(*)", except that zero gives an empty text.
    // The 52-week low stays uncoloured while the price is 0, even though the day's low of 650 lies
    // under it.
    const TextCase texts[] = {
        {"cap of 100000000", [](BasicRecord& r) { r.market_cap = 100000000; }, 17, "10,000 10K Baht", 2},
        {"cap above", [](BasicRecord& r) { r.market_cap = 100000001; }, 17, "1 100M Baht", 2},
        {"net foreign 0 not final", [](BasicRecord& r) { r.net_foreign = 0; }, 5, "", 2},
        {"net foreign not final", [](BasicRecord& r) { r.net_foreign = -1200; }, 5, "-1,200(*)", 38},
        {"net institution final",
         [](BasicRecord& r) {
             r.net_institution = 300;
             r.net_institution_final = true;
         },
         7, "300", 36},
        {"listed shares", [](BasicRecord& r) { r.listed_shares = 1234567; }, 19, "1,234K", 2},
        {"52-week high reached",
         [](BasicRecord& r) {
             r.high52 = 900;
             r.day_high = 900;
             r.price = 880;
         },
         25, "900", 36},
        {"52-week low without a price",
         [](BasicRecord& r) {
             r.low52 = 700;
             r.day_low = 650;
         },
         29, "700", 2},
        {"PER", [](BasicRecord& r) { r.per = 1234; }, 45, "12.34", 2},
        {"LP stays empty", [](BasicRecord&) {}, 55, "", 2},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.name);
        // Starts from defaults, since a case sets only the fields it is about. The 52-week low
        // case, for one, depends on the price still being 0.
        BasicRecord r;
        c.set(r);
        const BasicValue v = FormatBasicValue(r, c.item);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.color_role, c.role);
    }

    struct RowsCase {
        int screen;
        bool weeks52;
        std::int32_t self;
        std::vector<int> items;
    };
    // Items 25 and 29 are the 52-week rows; 33 and 37 take their place in yearly mode. Item 53
    // needs a self-application figure other than 0 and a screen that has the row: screen 2 shows
    // it for 5, screen 6 does not. A screen number without a layout, such as 9, gives no rows at
    // all.
    const RowsCase rows[] = {
        {1, true, 0, {17, 19, 21, 23, 51, 25, 29, 41, 43, 45, 47}},
        {2, false, 5, {17, 19, 21, 23, 51, 33, 37, 41, 43, 45, 47, 53}},
        {3, true, 0, {19, 23, 51, 49, 25, 29, 41, 43, 45, 47}},
        {6, true, 5, {17, 19, 23, 25, 29, 55}},
        {9, true, 5, {}},
    };
    for (const RowsCase& c : rows)
        EXPECT_EQ(BasicRightItems(c.screen, c.weeks52, c.self), c.items) << c.screen;
}

// A "stock.cur." record with the price, day high and low and the kind byte, big-endian.
std::vector<unsigned char> CurPublication(std::int32_t price, std::int32_t high, std::int32_t low,
                                          char kind) {
    // Fields that are not set below stay zero.
    std::vector<unsigned char> pub(kBasicCurSize, 0);
    // Only the first element spells out its type; the braced ones after it take the same pair
    // type. Each pair is an offset and the value stored there, high byte first.
    for (auto [at, v] : {std::pair{26, price}, {34, high}, {38, low}})
        for (int i = 0; i < 4; ++i)
            pub[static_cast<std::size_t>(at + i)] =
                static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (24 - 8 * i));
    pub[105] = static_cast<unsigned char>(kind);
    return pub;
}

// ApplyBasicCur updates the record and returns the items to repaint. The test holds that list to
// exactly the figures that changed and are shown in the current mode, in the order given.
TEST(BasicFigures, PricePublicationsRepaintOnlyWhatChanged) {
    BasicRecord r;
    r.price = 1000;
    r.listed_shares = 10;
    r.eps = 100;
    r.bps = 200;
    r.high52 = 1100;
    r.low52 = 900;
    r.year_high = 1050;
    r.year_low = 950;
    struct Case {
        const char* name;
        std::int32_t price;
        char kind;
        bool weeks52;
        std::vector<int> repaint;
    };
    // At a price of 1200 the cap, PBR and PER change, and the old yearly high of 1050 is passed,
    // so yearly mode adds item 33. At 800 the 52-week low of 900 is passed, which adds item 29.
    // The same price repaints nothing.
    const Case cases[] = {
        {"same price", 1000, '2', true, {}},
        {"ignored kind", 1200, '5', true, {}},
        {"new high in yearly mode", 1200, '2', false, {17, 43, 45, 33}},
        {"new low in 52-week mode", 800, '2', true, {17, 43, 45, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case works on its own copy, so a new high from one case does not hide the next
        // one.
        BasicRecord copy = r;
        // The day's high of 1300 lies above the 52-week high of 1100 and yet no case expects item
        // 25: the long-term extremes follow the price, not the day's high and low.
        std::vector<unsigned char> pub = CurPublication(c.price, 1300, 700, c.kind);
        EXPECT_EQ(ApplyBasicCur(copy, pub.data(), c.weeks52), c.repaint);
        // For the ignored kind the empty repaint list is the whole check.
        if (c.kind == '5') continue;
        EXPECT_EQ(copy.day_high, 1300);
        // An unchanged price skips the recalculation, so the cap keeps its default 0 instead of
        // becoming 10000. At 1200 it becomes 10 x 1200 = 12000.
        EXPECT_EQ(copy.market_cap, c.price == 1000 ? 0 : std::int64_t{10} * c.price);
    }
    // Yearly mode still moves the 52-week extremes, silently.
    BasicRecord copy = r;
    std::vector<unsigned char> pub = CurPublication(1200, 0, 0, '2');
    ApplyBasicCur(copy, pub.data(), false);
    EXPECT_EQ(copy.high52, 1200);
    // 1200 x 100 / 100 (the EPS) is 1200, that is 12.00.
    EXPECT_EQ(copy.per, 1200);
}

TEST(ChartCells, NamesAndPeriods) {
    EXPECT_EQ(ChartSectionName("7026_TAB1"), "7026_TAB1_chart");
    EXPECT_EQ(ChartUserSectionName("U", "7026_TAB1"), "U_7026_TAB1_chart");
    // Commands 1 to 6 have a period key. Anything else gives 0, which the chart cell takes as
    // "leave the period alone", as PeriodsAndSavedState shows with 0, 7 and 1100.
    const std::map<int, char> keys = {{0, 0},   {1, 'D'}, {2, 'W'}, {3, 'L'}, {4, 'Y'},
                                      {5, 'M'}, {6, 'T'}, {7, 0},   {1100, 0}};
    for (const auto& [command, key] : keys)
        EXPECT_EQ(ChartPeriodKey(command), key) << command;
}

// Gives the child's window rectangle in the client coordinates of the parent, so expected
// positions do not depend on where the parent lies on the screen. A null child gives an empty
// rectangle, and the caller's comparison fails instead of the test crashing.
pal::RECT ChildRect(pal::CWnd* child, pal::CWnd* parent) {
    pal::RECT rc{};
    if (child == nullptr) return rc;
    child->GetWindowRect(&rc);
    parent->ScreenToClient(&rc);
    return rc;
}

// Packs y into the high word and x into the low word; the mask keeps a negative x from spilling
// into y. The message is sent, not posted, so the handlers have finished when this returns and the
// result can be checked at once.
void SendClick(pal::CWnd* wnd, pal::UINT message, int x, int y) {
    wnd->SendMessage(message, 0, static_cast<pal::LPARAM>((y << 16) | (x & 0xFFFF)));
}

// The menu chooser is a plain function and cannot capture, so the command it is to answer with is
// left here before each click.
int g_menu_command = 0;
int ChooseMenuCommand(ICellCommon*, int, int) {
    return g_menu_command;
}

// Walks one order book through its life in a real tab screen: layout by size, layout name by
// width, loading notices, menu exports, an empty symbol, and the settings that pass from a closed
// screen to the next one.
TEST(OrderBookCell, QuoteLayoutLoadingPickAndMenu) {
    if (zctest::RanInInstallRoot(PlaceViewModules)) return;
    zctest::App();
    RegisterViews();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 820, 520});
    IZelTab* tab = Get_Instance_ZelTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->Create(0, 0, 0, 820, 520, parent.hwnd(), 7000, 1110));
    // The container, the pending requests and the settings path are reached through the concrete
    // class; the interface pointer is kept for SetCode and Destroy.
    auto* screen = static_cast<CTabWnd*>(tab);
    screen->GetContainer()->SelectTab(0, pal::TRUE);
    auto* cell = dynamic_cast<CHogaListWnd*>(screen->GetContainer()->GetCellOf(3011));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->GetPanel(), nullptr);
    ASSERT_NE(cell->GetView(), nullptr);
    ASSERT_NE(cell->GetSignals(), nullptr);
    EXPECT_EQ(cell->GetViewHost()->GetWindowText(), "rizIrad1I.CoSHogaList2");

    // 800 wide: the split at 420, the view 375 wide; the signals pane from 375 pixels high.
    struct SizeCase {
        int height;
        // The loop compares this with the bottom edge of the view.
        int panel_bottom;
        bool pane;
    };
    // At a height of 400 the view ends at 306 and leaves room for the signals pane. At 374, one
    // pixel under the limit, the pane is hidden and the view reaches the bottom of the cell.
    for (const SizeCase& c :
         {SizeCase{400, 306, true}, SizeCase{340, 340, false}, SizeCase{374, 374, false}}) {
        SCOPED_TRACE(c.height);
        cell->MoveWindow(0, 0, 800, c.height);
        const pal::RECT view = ChildRect(cell->GetViewHost(), cell);
        EXPECT_EQ(view.left, 425);
        EXPECT_EQ(view.right - view.left, 375);
        EXPECT_EQ(view.bottom, c.panel_bottom);
        EXPECT_EQ(ChildRect(cell->GetPanel(), cell).right, 420);
        // Reads the pane's own style bit, which does not depend on whether its parents are shown.
        EXPECT_EQ((cell->GetSignals()->GetStyle() & pal::WS_VISIBLE) != 0, c.pane);
    }
    tab->SetCode("PTT");
    // ViewState returns the state of the view as one string, and FieldOf picks a part by index.
    // Used here are 0 for the layout name, 1 for the symbol, 3 for the exports run, and 5 for the
    // number of times a layout was given.
    EXPECT_EQ(FieldOf(ViewState(cell->GetView()), 1), "PTT");
    paltest::SaveScreenshot(paltest::Grab(*cell), "zeltab_quote");
    // The layout names as the view narrows and widens: each change given once.
    const std::string before = ViewState(cell->GetView());
    // Layouts were already given while the cell was created and resized, so the cases below count
    // from this figure.
    const int calls = std::stoi(FieldOf(before, 5));
    struct WidthCase {
        int width;
        const char* layout;
        int calls;
    };
    // The expected calls add up over the whole sequence. Going from 725 to 705 keeps the same
    // layout and the count stays at 1; 675 brings the second change and 760 the third. A call on
    // every resize would break these figures.
    for (const WidthCase& c : {WidthCase{825, "ZELTAB_TIME_01", 0}, WidthCase{725, "ZELTAB_TIME_04", 1},
                               WidthCase{705, "ZELTAB_TIME_04", 1}, WidthCase{675, "ZELTAB_TIME_03", 2},
                               WidthCase{650, "ZELTAB_TIME_03", 2}, WidthCase{760, "ZELTAB_TIME_01", 3}}) {
        SCOPED_TRACE(c.width);
        cell->MoveWindow(0, 0, c.width, 400);
        const std::string state = ViewState(cell->GetView());
        EXPECT_EQ(FieldOf(state, 0), c.layout);
        EXPECT_EQ(std::stoi(FieldOf(state, 5)) - calls, c.calls);
    }

    // The view's loading spans the tab screen's request count.
    cell->SendMessage(WM_ZELTAB_VIEWLOADING, 1, 0);
    // A first parameter of 1 begins a load and 0 ends it. The screen books it under the cell's own
    // id, 3011.
    EXPECT_TRUE(screen->IsRequestPending(3011));
    cell->SendMessage(WM_ZELTAB_VIEWLOADING, 0, 0);
    EXPECT_FALSE(screen->IsRequestPending(3011));

    // The right-click menu's exports are run by the view, through the data exporter.
    std::vector<std::string> desktop;
    const std::string user = GetRawSystemPath(zelutil::ESP_USER);
    // The callbacks replace the desktop and record what the exports ask of it. They hold
    // references to the local list and folder name, so they have to be taken out again before the
    // test ends.
    zodori::SetDataExportDesktop({[&](const char* suffix) {
                                      desktop.push_back(std::string("save ") + suffix);
                                      return user + "/book." + suffix;
                                  },
                                  [&](const std::string&) {
                                      desktop.push_back("open");
                                      return true;
                                  },
                                  ""});
    cell->SetMenuChooser(&ChooseMenuCommand);
    // The click must go to the control's own window, which is the child of the view host, because
    // the menu belongs to the view.
    pal::CWnd* control = cell->GetViewHost()->GetWindow(pal::GW_CHILD);
    ASSERT_NE(control, nullptr);
    // In turn these open the list, save it as xls and save it as txt. Command 30101 runs no
    // export, so the view's export count stays at 3.
    for (int command : {40104, 40105, 40106, 30101}) {
        g_menu_command = command;
        SendClick(control, pal::WM_RBUTTONDOWN, 5, 5);
    }
    EXPECT_EQ(FieldOf(ViewState(cell->GetView()), 3), "3");
    EXPECT_EQ(desktop, (std::vector<std::string>{"open", "save xls", "save txt"}));
    zodori::SetDataExportDesktop({});

    // Without a symbol no tick inquiry goes; the view still gets "SCODE=".
    cell->SetCode("");
    EXPECT_EQ(cell->GetTickRequest(), 0);
    EXPECT_EQ(FieldOf(ViewState(cell->GetView()), 1), "");

    // Command 202 turns the chart flag; the screen's close saves it with the slider position, and
    // the next screen's book reads them on its first showing.
    cell->SendMessage(pal::WM_COMMAND, 202, 0);
    EXPECT_EQ(cell->GetChartFlag(), 0);
    // Taken before Destroy, after which the screen object must not be used.
    const std::string ini = screen->GetIniPath();
    tab->Destroy();
    EXPECT_EQ(pal::Profile::Get("MAIN", "HOGALIST_SHOW_CHART", "", ini), "0");
    // The value saved by a book whose slider position was never set.
    EXPECT_EQ(pal::Profile::Get("MAIN", "HOGALIST_SLIDER_POS", "", ini), "-1");
    // Writes a position that differs from the default, so a 40 in the next book can only have come
    // from the file. The chart flag is left as the first screen saved it.
    pal::Profile::WriteString("MAIN", "HOGALIST_SLIDER_POS", "40", ini.c_str());
    IZelTab* next = Get_Instance_ZelTab();
    ASSERT_TRUE(next->Create(0, 0, 0, 820, 520, parent.hwnd(), 7000, 1110));
    auto* book = dynamic_cast<CHogaListWnd*>(static_cast<CTabWnd*>(next)->GetContainer()->GetCellOf(3011));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->GetChartFlag(), 0);
    EXPECT_EQ(book->GetSliderPos(), 40);
    next->Destroy();
}

// The screen closes while a view's right-click menu is open (the menu runs its own message loop),
// in the order book and in the two list cells: the cell and its view outlive the menu, and the
// screen's windows go once the click's handlers have returned.
IZelTab* g_closing_tab = nullptr;
// Stands for a user whose screen closes under the open menu and who then still picks an export.
// The pointer is cleared before Destroy, so a second call cannot destroy the screen twice, and a
// null pointer afterwards tells the test that the chooser ran. The returned 40104 makes the cell
// carry on into the export with its screen already closed.
int CloseScreenAndChooseExport(ICellCommon*, int, int) {
    if (IZelTab* tab = std::exchange(g_closing_tab, nullptr)) tab->Destroy();
    return 40104;
}

TEST(ViewCells, TheScreenClosingWhileAViewsMenuIsOpenLeavesTheCellAlone) {
    if (zctest::RanInInstallRoot(PlaceViewModules)) return;
    zctest::App();
    RegisterViews();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 820, 520});
    // The exported list reaches a spreadsheet program (none is on the test's desktop, and one
    // missing would be told in a box).
    zodori::SetDataExportDesktop({nullptr, [](const std::string&) { return true; }, ""});
    struct Case {
        int id;     // the cell
        int index;  // its tab in mode 0
    };
    for (const Case& c : {Case{3011, 0}, Case{3036, 3}, Case{3021, 4}}) {
        SCOPED_TRACE(c.id);
        IZelTab* tab = Get_Instance_ZelTab();
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(tab->Create(0, 0, 0, 820, 520, parent.hwnd(), 7000, 1110));
        auto* screen = static_cast<CTabWnd*>(tab);
        screen->GetContainer()->SelectTab(c.index, pal::TRUE);
        // The three cell classes each have their own SetMenuChooser and GetViewHost, so the common
        // pointer is tried against each class in turn.
        ICellCommon* cell = screen->GetContainer()->GetCellOf(c.id);
        pal::CWnd* view_host = nullptr;
        if (auto* book = dynamic_cast<CHogaListWnd*>(cell)) {
            book->SetMenuChooser(&CloseScreenAndChooseExport);
            view_host = book->GetViewHost();
        } else if (auto* ticker = dynamic_cast<CTimeListWnd*>(cell)) {
            ticker->SetMenuChooser(&CloseScreenAndChooseExport);
            view_host = ticker->GetViewHost();
        } else if (auto* daily = dynamic_cast<CWeekListWnd*>(cell)) {
            daily->SetMenuChooser(&CloseScreenAndChooseExport);
            view_host = daily->GetViewHost();
        }
        // Still null when the cell is missing or is of none of the three types.
        ASSERT_NE(view_host, nullptr);
        pal::CWnd* control = view_host->GetWindow(pal::GW_CHILD);
        ASSERT_NE(control, nullptr);
        // Only the handles are kept for use after the click: the windows are destroyed during it,
        // and the object pointers must not be touched from then on.
        const pal::HWND control_hwnd = control->m_hWnd;
        const pal::HWND screen_hwnd = screen->m_hWnd;
        g_closing_tab = tab;
        // Sent by handle, so no member function of the control is the caller when the window goes.
        pal::SendMessage(control_hwnd, pal::WM_RBUTTONDOWN, 0, static_cast<pal::LPARAM>((5 << 16) | 5));
        EXPECT_EQ(g_closing_tab, nullptr);
        // A handle that no longer maps to a window object shows that the postponed destruction
        // took place before the click returned.
        EXPECT_EQ(pal::CWnd::FromHandle(control_hwnd), nullptr);
        EXPECT_EQ(pal::CWnd::FromHandle(screen_hwnd), nullptr);
    }
    zodori::SetDataExportDesktop({});
}

TEST(OrderBookCell, CompactCellPricePickAndScroll) {
    if (zctest::RanInInstallRoot(PlaceViewModules)) return;
    zctest::App();
    RegisterViews();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 700, 400});
    RecordingHost host;
    host.symbol = "PTT";
    {
        // Declared in an inner scope so that the cell goes before the recording host it points to.
        CHogaListWnd compact;
        compact.SetTrWnd(&host);
        // Set before Create, because it decides what gets created: the panel alone, over the full
        // width of 640, with no view and no signals pane.
        compact.SetAutomatic(true);
        ASSERT_TRUE(compact.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 640, 320}, &parent, 3020));
        compact.RecalcLayout();
        ASSERT_NE(compact.GetPanel(), nullptr);
        EXPECT_EQ(compact.GetView(), nullptr);
        EXPECT_EQ(compact.GetSignals(), nullptr);
        EXPECT_EQ(ChildRect(compact.GetPanel(), &compact).right, 640);
        EXPECT_EQ(compact.GetViewLayout(), 1);
        paltest::SaveScreenshot(paltest::Grab(compact), "zeltab_auto");

        // A picked price goes to the tab screen with the symbol; others do nothing.
        for (auto [wparam, lparam] : {std::pair{0, 1234}, {0, 0}, {0, -5}, {1, 1234}})
            compact.SendMessage(WM_ZELTAB_PRICEPICKED, static_cast<pal::WPARAM>(wparam),
                                static_cast<pal::LPARAM>(lparam));
        // Of the four messages only the first counts. A zero or negative price is dropped, and so
        // is a first parameter other than 0.
        ASSERT_EQ(host.codes.size(), 1u);
        EXPECT_EQ(host.codes[0].code, "PTT");
        // The price travels in hundredths: 1234 arrives as 12.34.
        EXPECT_FLOAT_EQ(host.codes[0].price, 12.34f);
        // Without a context the loading changes nothing.
        compact.SendMessage(WM_ZELTAB_VIEWLOADING, 1, 0);

        // Scrolling: pages move by the page, top sets the position.
        pal::SCROLLINFO info{};
        info.cbSize = sizeof info;
        // Only the range and the page size are given, so the scroll position stays at its start of
        // 0, from which the cases below count.
        info.fMask = pal::SIF_RANGE | pal::SIF_PAGE;
        info.nMin = 0;
        info.nMax = 100;
        info.nPage = 20;
        compact.SetScrollInfo(pal::SB_VERT, &info);
        struct ScrollCase {
            pal::UINT code;
            int pos;
            int want;
        };
        // Each case starts where the last one ended: 0 + 20 = 20, + 20 = 40, - 20 = 20, and a line
        // adds 5 for 25. Only the thumb case uses the position in the message. The bottom is the
        // end of the range, 100, not 100 less a page.
        for (const ScrollCase& c : {ScrollCase{pal::SB_PAGEDOWN, 0, 20}, ScrollCase{pal::SB_PAGEDOWN, 0, 40},
                                    ScrollCase{pal::SB_PAGEUP, 0, 20}, ScrollCase{pal::SB_LINEDOWN, 0, 25},
                                    ScrollCase{pal::SB_TOP, 0, 0}, ScrollCase{pal::SB_THUMBTRACK, 70, 70},
                                    ScrollCase{pal::SB_BOTTOM, 0, 100}}) {
            compact.SendMessage(pal::WM_VSCROLL, c.code | (static_cast<pal::WPARAM>(c.pos) << 16), 0);
            EXPECT_EQ(compact.GetScrollPos(), c.want) << c.code;
        }
        compact.DestroyWindow();
    }
}

// Covers the two list cells with one host and one sink. The daily list has a splitter and saved
// settings; the ticker has neither and only reports its loading.
TEST(ListCells, DailySplitterSettingsAndTicker) {
    if (zctest::RanInInstallRoot(PlaceViewModules)) return;
    zctest::App();
    RegisterViews();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 700, 400});
    RecordingHost host;
    host.ini = std::string(GetRawSystemPath(zelutil::ESP_USER)) + "/views_test.ini";
    RecordingSink sink;
    {
        CWeekListWnd daily;
        daily.SetTrWnd(&host);
        daily.SetCellContext(&sink);
        ASSERT_TRUE(daily.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 400, 300}, &parent, 3021));
        ASSERT_NE(daily.GetView(), nullptr);
        daily.RecalcLayout();
        EXPECT_EQ(ChildRect(daily.GetViewHost(), &daily).left, 1);
        EXPECT_EQ(FieldOf(ViewState(daily.GetView()), 0), "ZELTAB_DAILY_02");
        // The slider is the view host's width, at most the cell's width less 10.
        for (auto [width, slider] : {std::pair{395, 390}, {300, 300}}) {
            // Moving the view host directly takes the place of dragging the splitter; the button
            // release on the cell then reads its width. The cell is 400 wide, so 395 is held to
            // 390 and 300 passes unchanged.
            daily.GetViewHost()->MoveWindow(1, 1, width, 200);
            SendClick(&daily, pal::WM_LBUTTONUP, 2, 2);
            EXPECT_EQ(daily.GetSliderPos(), slider);
        }
        daily.SendMessage(pal::WM_COMMAND, 202, 0);
        daily.SaveSettings("MAIN");
        EXPECT_EQ(pal::Profile::Get("MAIN", "WEEKLIST_SHOW_CHART", "", host.ini), "0");
        // The last position from the loop above.
        EXPECT_EQ(pal::Profile::Get("MAIN", "WEEKLIST_SLIDER_POS", "", host.ini), "300");
        // The daily list reports its loading under 3012.
        daily.SendMessage(WM_ZELTAB_VIEWLOADING, 1, 0);
        daily.SendMessage(WM_ZELTAB_VIEWLOADING, 0, 0);
        // The cell itself was created as 3021, so a load looked up under that id would not be
        // found.
        EXPECT_EQ(sink.marks, (std::vector<std::string>{"begin 3012", "end 3012"}));
        paltest::SaveScreenshot(paltest::Grab(daily), "zeltab_daily");
        daily.DestroyWindow();
    }
    // A file of its own that nothing else writes, so its absence below proves that the ticker's
    // SaveSettings stores nothing.
    const std::string ticker_ini = std::string(GetRawSystemPath(zelutil::ESP_USER)) + "/ticker_test.ini";
    host.ini = ticker_ini;
    sink.marks.clear();
    {
        CTimeListWnd ticker;
        ticker.SetTrWnd(&host);
        ticker.SetCellContext(&sink);
        ASSERT_TRUE(ticker.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 400, 300}, &parent, 3036));
        ASSERT_NE(ticker.GetView(), nullptr);
        EXPECT_EQ(FieldOf(ViewState(ticker.GetView()), 0), "ZELTAB_TIME_02");
        ticker.SaveSettings("MAIN");
        EXPECT_FALSE(pal::FindFileNoCase(ticker_ini).has_value());
        ticker.SendMessage(WM_ZELTAB_VIEWLOADING, 1, 0);
        EXPECT_EQ(sink.marks, (std::vector<std::string>{"begin 3036"}));
        ticker.DestroyWindow();
    }
}

// The order book and the daily list each save their two keys in one rewrite of the screen's file.
TEST(ViewCells, TheTwoKeysOfACellAreSavedInOneRewrite) {
    // No install root and no windows are needed: the cells are never created, and SaveSettings
    // writes the values they were constructed with.
    zctest::App();
    RecordingHost host;
    const std::string folder = qbtest::MakeTempSubdir("cellkeys");
    host.ini = folder + "/cells.ini";
    CHogaListWnd book;
    CWeekListWnd daily;
    struct Case {
        ICellCommon* cell;
        const char* chart_key;
        const char* slider_key;
        const char* slider;
    };
    const Case cases[] = {{&book, "HOGALIST_SHOW_CHART", "HOGALIST_SLIDER_POS", "-1"},
                          {&daily, "WEEKLIST_SHOW_CHART", "WEEKLIST_SLIDER_POS", "0"}};
    book.SetTrWnd(&host);
    daily.SetTrWnd(&host);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chart_key);
        // Made anew for each cell and before its save, so the count covers that save alone.
        qbtest::FolderWrites writes(folder);
        ASSERT_TRUE(writes.Watching());
        c.cell->SaveSettings("7026_TAB1");
        // Two keys written one after the other would replace the file twice.
        EXPECT_EQ(writes.Replacements("cells.ini"), 1);
        EXPECT_EQ(pal::Profile::Get("7026_TAB1", c.chart_key, "", host.ini), "1");
        EXPECT_EQ(pal::Profile::Get("7026_TAB1", c.slider_key, "", host.ini), c.slider);
    }
}

TEST(ChartCells, PeriodsAndSavedState) {
    if (zctest::RanInInstallRoot(PlaceViewModules)) return;
    zctest::App();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 700, 400});
    RecordingHost host;
    // The recording host keeps no user key here, so the chart takes it from global code 23. The
    // code therefore has to be set before the chart is created.
    vdd_GetIGlobal()->SetGlobalCode(23, "U");
    {
        CChartWnd chart;
        chart.SetTrWnd(&host);
        ASSERT_TRUE(chart.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 400, 300}, &parent, 3027));
        ASSERT_NE(chart.GetChart(), nullptr);
        chart.RecalcLayout();
        const pal::RECT rc = ChildRect(chart.GetChart(), &chart);
        EXPECT_EQ(rc.top, 5);
        // The chart begins 5 pixels down and fills the rest of the cell: 300 - 5 = 295.
        EXPECT_EQ(rc.bottom - rc.top, 295);
        // Nothing saved: the monthly period.
        chart.LoadSettings("7026_TAB1");
        EXPECT_EQ(chart.GetChart()->GetPeriod(), 'M');
        // These commands have no period key, so the monthly period must survive them.
        for (int command : {0, 7, 1100})
            chart.OnCellCommand(command);
        EXPECT_EQ(chart.GetChart()->GetPeriod(), 'M');
        chart.OnCellCommand(2);
        EXPECT_EQ(chart.GetChart()->GetPeriod(), 'W');
        // Saved by one object and read by another in the next block, so the weekly period can only
        // come back through the stored settings.
        chart.SaveSettings("7026_TAB1");
        chart.DestroyWindow();
    }
    {
        CChartWnd again;
        again.SetTrWnd(&host);
        ASSERT_TRUE(again.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 400, 300}, &parent, 3027));
        again.LoadSettings("7026_TAB1");
        EXPECT_EQ(again.GetChart()->GetPeriod(), 'W');
        again.DestroyWindow();
    }
    // The strip deletes its chart object although it never made its window, and saves nothing.
    {
        CZovChart strip;
        ASSERT_NE(strip.GetChart(), nullptr);
        ASSERT_TRUE(strip.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 300, 100}, &parent, 3035));
        strip.DestroyWindow();
        // The pointer is cleared when the strip's window is destroyed, not only when the strip
        // itself goes.
        EXPECT_EQ(strip.GetChart(), nullptr);
    }
}

// The chart's state comes back in the next session under the same user, also when the screens
// cleared the global codes (a News cell's symbol change, a link command) while the chart was open,
// or before the chart tab was first shown: the user key is the one its tab screen read when it was
// made (a host that keeps none: global code 23 when the chart is made).
TEST(ChartCells, TheSavedStateComesBackAfterTheGlobalCodesWereCleared) {
    if (zctest::RanInInstallRoot(PlaceViewModules)) return;
    zctest::App();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 700, 400});
    // The codes are shared by the whole process, so each case sets the user again before it
    // starts.
    IGlobal* global = vdd_GetIGlobal();
    struct Case {
        const char* host_key;  // the key the host kept; null: none
        bool cleared_before;   // the codes were cleared before the chart was made
        char period;           // the period chosen, 'W' weekly or 'Y'
    };
    // In the first case the chart must remember the key it read when it was made. In the second
    // the codes are already gone by then and only the host can supply it. The periods differ, so a
    // 'W' left by the first case cannot pass for a successful save in the second.
    for (const Case& c : {Case{nullptr, false, 'W'}, Case{"U", true, 'Y'}}) {
        SCOPED_TRACE(c.period);
        RecordingHost host;
        host.user_key = c.host_key;
        global->SetGlobalCode(23, "U");  // the signed-on user
        if (c.cleared_before) global->ClearGlobalCode();
        {
            CChartWnd chart;
            chart.SetTrWnd(&host);
            ASSERT_TRUE(chart.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 400, 300}, &parent, 3027));
            chart.LoadSettings("MAIN");
            chart.OnCellCommand(c.period == 'W' ? 2 : 4);
            // What a News cell does on a symbol change, and the tab screen's link commands.
            global->ClearGlobalCode();
            // Code 0 is filled again but 23 stays empty, so a save that looked the user up now
            // would miss the section that the next session reads.
            global->SetGlobalCode(0, "005930");
            chart.SaveSettings("MAIN");
            chart.DestroyWindow();
        }
        // The second host keeps no key, so the reading side depends on this code and has to arrive
        // at the same section as the save.
        global->SetGlobalCode(23, "U");  // the next session's sign-on
        RecordingHost next;
        CChartWnd again;
        again.SetTrWnd(&next);
        ASSERT_TRUE(again.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 400, 300}, &parent, 3027));
        again.LoadSettings("MAIN");
        EXPECT_EQ(again.GetChart()->GetPeriod(), c.period);
        again.DestroyWindow();
    }
}

// A block in host byte order, as the sink hands it to the cell, so nothing swaps it. Many fields
// lie at odd offsets, which is why the values are copied in with memcpy.
std::vector<unsigned char> BasicBlock() {
    std::vector<unsigned char> block(kBasicBlockSize, 0);
    auto put32 = [&](int at, std::uint32_t v) { std::memcpy(&block[static_cast<std::size_t>(at)], &v, 4); };
    auto put16 = [&](int at, std::uint16_t v) { std::memcpy(&block[static_cast<std::size_t>(at)], &v, 2); };
    put32(50, 52000);     // last price
    put32(63, 53000);     // day high
    put32(67, 51000);     // day low
    put32(105, 4000);     // EPS
    put32(133, 1);        // unit 10
    put32(137, 2000000);  // listed shares
    put32(160, 30000);    // foreign holding in units
    put32(168, 100000);   // foreign limit in units
    put16(172, 10000);    // foreign limit rate
    put32(213, 60000);    // 52-week high
    put32(221, 40000);    // 52-week low
    put32(395, 26000);    // BPS
    put16(399, 250);      // credit rate
    block[360] = '1';
    put32(361, 77);  // self-application
    block[401] = '1';
    put32(402, 1500);  // net foreign
    return block;
}

TEST(BasicCell, RowsToggleHotRowsAndMemberClicks) {
    if (zctest::RanInInstallRoot(PlaceViewModules)) return;
    zctest::App();
    RegisterViews();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 700, 500});
    RecordingHost host;
    host.ini = std::string(GetRawSystemPath(zelutil::ESP_USER)) + "/basic_test.ini";
    RecordingSink sink;
    // Must be in place before SetCode, which makes the cell load its figures from the context's
    // block.
    sink.block = BasicBlock();
    CBasicWnd cell;
    cell.SetTrWnd(&host);
    cell.SetCellContext(&sink);
    ASSERT_TRUE(cell.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 600, 400}, &parent, 3018));
    ASSERT_NE(cell.GetMember(), nullptr);
    cell.SetCode("005930");
    const BasicRecord& r = cell.GetRecord();
    EXPECT_EQ(r.price, 52000);
    // The block counts in units of 10: the limit is 100000 x 10, the holding 30000 x 10, and the
    // room is the difference, 700000.
    EXPECT_EQ(r.foreign_limit_qty, 1000000);
    EXPECT_EQ(r.foreign_room, 700000);
    // 52000 x 100 / 4000 = 1300, that is 13.00; the PBR below is 52000 x 100 / 26000 = 200.
    EXPECT_EQ(r.per, 1300);
    EXPECT_EQ(r.pbr, 200);
    // The product is 104,000,000,000, so it must be formed in 64 bits on both sides.
    EXPECT_EQ(r.market_cap, std::int64_t{52000} * 2000000);
    EXPECT_EQ(r.self_application, 77);
    // Item 53 closes the list because the block holds a self-application figure, 77.
    EXPECT_EQ(cell.GetRightItems(), (std::vector<int>{17, 19, 21, 23, 51, 25, 29, 41, 43, 45, 47, 53}));
    // The right table's rows start at its own left edge; the hot rows span label and value.
    const pal::RECT label16 = cell.ItemRect(16);
    // A third of the width is 200, so the right table starts at 2 x 200 - 1 = 399.
    EXPECT_EQ(label16.left, 2 * (600 / 3) - 1);
    EXPECT_EQ(cell.HotRect(41).left, label16.left);
    EXPECT_EQ(cell.HotRect(41).right, 600);
    paltest::SaveScreenshot(paltest::Grab(cell), "zeltab_basic");

    // Hot rows and the member view's title switch tabs.
    const pal::RECT hot41 = cell.HotRect(41);
    SendClick(&cell, pal::WM_LBUTTONDOWN, hot41.left + 3, hot41.top + 3);
    const pal::RECT hot53 = cell.HotRect(53);
    SendClick(&cell, pal::WM_LBUTTONDOWN, hot53.left + 3, hot53.top + 3);
    pal::CWnd* member = cell.GetMemberHost()->GetWindow(pal::GW_CHILD);
    ASSERT_NE(member, nullptr);
    // A click near the top hits the member view's title; the member lines lie further down.
    SendClick(member, pal::WM_LBUTTONDOWN, 3, 3);
    // In order: row 41, row 53 and the title. Each passes on the cell's current symbol.
    EXPECT_EQ(host.tabs,
              (std::vector<std::string>{"7151 SCODE=005930", "7235 SCODE=005930", "8093 SCODE=005930"}));

    // The toggle: a cell button in font kind 4, yearly rows and the button's text.
    EXPECT_EQ(cell.GetToggle()->GetWnd()->GetFont(), zelGetCFont(4));
    // The button names the mode that a click would switch to: "Year" while the 52-week rows are
    // shown, "52" in yearly mode.
    EXPECT_EQ(cell.GetToggle()->GetWnd()->GetWindowText(), "Year");
    cell.SendMessage(pal::WM_COMMAND, 201, 0);
    EXPECT_FALSE(cell.Is52Weeks());
    EXPECT_EQ(cell.GetToggle()->GetWnd()->GetWindowText(), "52");
    // Position 5 held item 25, the 52-week high, before the toggle.
    EXPECT_EQ(cell.GetRightItems()[5], 33);
    cell.SaveSettings("MAIN");
    EXPECT_EQ(pal::Profile::Get("MAIN", "BASIC2_52_WEEKS", "", host.ini), "0");
    // A file that holds another number than 0 or 1 gives the 52-week mode, its text and rows.
    pal::Profile::WriteString("MAIN", "BASIC2_52_WEEKS", "2", host.ini.c_str());
    cell.LoadSettings("MAIN");
    EXPECT_EQ(cell.GetToggle()->GetWnd()->GetWindowText(), "Year");
    // One toggle after reading the 2 must land in yearly mode, so the odd number has to be reduced
    // to a plain on or off when it is loaded.
    cell.SendMessage(pal::WM_COMMAND, 201, 0);
    EXPECT_FALSE(cell.Is52Weeks());
    EXPECT_EQ(cell.GetToggle()->GetWnd()->GetWindowText(), "52");

    // Screen 4 shows the LP row and no hot rows.
    host.screen = 4;
    // The load command makes the cell take the screen number and the block again without a symbol
    // change.
    cell.OnCellCommand(kBasicCommandLoad);
    // Rows 33 and 37 appear because the toggle above left the cell in yearly mode. Row 53 is
    // absent although the self-application figure is still 77.
    EXPECT_EQ(cell.GetRightItems(), (std::vector<int>{17, 19, 23, 33, 37, 55}));
    // A row that is not hot gives an empty rectangle, so no click can fall into it.
    EXPECT_EQ(cell.HotRect(41).right, 0);

    // A context without a block: the command changes nothing.
    sink.block.clear();
    cell.OnCellCommand(kBasicCommandLoad);
    // The earlier figures stay; they are not reset to zero when there is no block to load.
    EXPECT_EQ(cell.GetRecord().price, 52000);
    cell.DestroyWindow();
}

}  // namespace
