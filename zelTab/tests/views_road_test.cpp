// The market cells over the real road: the order book's tick inquiry and data block, the
// basic-information cell's four publications and the member view's lines, the loading notices of
// the views, the panel and the chart, go through WexMain32 and QBWexServer to hostsim, which
// answers from the big-endian fixtures each test writes.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extendwnd.h"
#include "market/basic.h"
#include "market/hogalist.h"
#include "market/records.h"
#include "market/ticks.h"
#include "pal/com/class_registry.h"
#include "paltest/guitest.h"
#include "pwctl/pwctl.h"
#include "recording.h"
#include "road.h"
#include "rolutility/vdpanels.h"
#include "tabwnd.h"
#include "tick_fixture.h"
#include "zelcore_testing.h"

namespace {

using viewtest::TickFixture;
using zcc_test::Layout;
using zcc_test::PumpUntil;
using namespace std::chrono_literals;

class ViewsRoad : public zcc_test::RoadTest {
protected:
    // rq/<subject> with one reply per code (the request's first bytes).
    void WriteByCode(const std::string& subject,
                     const std::vector<std::pair<std::string, std::string>>& replies) const {
        std::string text;
        for (const auto& [code, data] : replies)
            text += "reply 0 " + zcc_test::Hex(code) + "\nhexdata " + zcc_test::Hex(data) + "\n";
        qbtest::WriteFile(fixtures + "/rq/" + subject, text);
    }
};

// The order book's data block of a symbol as the host sends it (big-endian): unit code 0 (1),
// the given listed shares and price, and fixed figures for the rest.
std::string BlockFixture(std::int32_t listed, std::int32_t price) {
    Layout block(kBasicBlockSize);
    const auto u16 = [&](std::size_t at, int v) {
        block.Byte(at, static_cast<char>((v >> 8) & 0xFF)).Byte(at + 1, static_cast<char>(v & 0xFF));
    };
    block.I32(133, 0).I32(137, listed).I32(168, 490000).I32(160, 400000).I32(50, price);
    block.I32(63, price + 100).I32(67, price - 100).I32(88, 6000).I32(96, 4000).I32(213, 6500).I32(221, 3900);
    block.I32(105, 250).I32(395, 4000).I32(229, 5050);
    u16(172, 4900);
    u16(399, 1234);
    return block.Bytes();
}

// The same block in host order, as the order book keeps it.
std::vector<unsigned char> HostBlock(std::int32_t listed, std::int32_t price) {
    const std::string wire = BlockFixture(listed, price);
    std::vector<unsigned char> block(wire.begin(), wire.end());
    SwapBasicBlock(block.data());
    return block;
}

// A frame that holds a tab screen.
class TabFrame : public paltest::HostWindow {
public:
    TabFrame() : paltest::HostWindow(900, 700) {}
};

// A parent that keeps the loading notices (0x804) of the object it holds.
class LoadingParent : public paltest::HostWindow {
public:
    LoadingParent() : paltest::HostWindow(400, 300) {}
    std::vector<int> loading;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_ZELTAB_VIEWLOADING) {
            loading.push_back(static_cast<int>(wParam));
            return 0;
        }
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
};

TEST_F(ViewsRoad, TheOrderBookAsksForTicksAndKeepsTheirProfile) {
    // The header claims more ticks than the reply holds records for: only the three sent count.
    WriteReplies(kTickSubject,
                 {{TickFixture(230, {{9301500, 10.0f, 5, 2}, {9302000, 9.5f, 2, 1}, {9302500, 10.0f, 1, 1}})
                       .substr(0, kTickHeaderSize + 3 * kTickRecordSize)}});
    Connect();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 820, 420});
    viewtest::RecordingHost screen;
    CHogaListWnd cell;
    cell.SetTrWnd(&screen);
    ASSERT_TRUE(cell.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 800, 400}, &parent, 3011));
    cell.SetCode("PTT");
    ASSERT_GE(cell.GetTickRequest(), 10);
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(cell.m_hWnd), 1);
    ASSERT_TRUE(PumpUntil([&] { return !cell.GetTicks().empty(); }, zcc_test::kLong))
        << (host->Read(), host->Out());
    EXPECT_EQ(cell.GetTickRequest(), 0);
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(cell.m_hWnd), 0);
    const std::string input = Received(kTickSubject, 1);
    const std::vector<unsigned char> want = BuildTickInput("PTT");
    EXPECT_EQ(input, std::string(want.begin(), want.end()));
    ASSERT_EQ(cell.GetTicks().size(), 3u);
    ASSERT_EQ(cell.GetProfile().size(), 2u);
    EXPECT_EQ(cell.GetProfile()[1].total_volume, 6);
    EXPECT_EQ(cell.GetProfile()[1].side2_volume, 5);
    // A window that goes before its inquiry's reply leaves no wait cursor behind.
    cell.SetCode("KGI");
    ASSERT_GE(cell.GetTickRequest(), 10);
    const pal::HWND wnd = cell.m_hWnd;
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(wnd), 1);
    cell.DestroyWindow();
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(wnd), 0);
}

// The order book's tick inquiry holds the cell's wait cursor until the inquiry ends: the request
// layer's failure notice (a reply with id 0) while it is out ends it, and so does the PC server's
// end, which fails every open request. The inquiry is then no longer pending.
TEST_F(ViewsRoad, TheOrderBookEndsItsTickWaitOnTheFailureNoticeAndWhenTheServerEnds) {
    WriteReplies(kTickSubject,
                 {{TickFixture(1, {{9301500, 10.0f, 5, 2}}).substr(0, kTickHeaderSize + kTickRecordSize)}});
    Connect();
    host->Command("hold " + std::string(kTickSubject));
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 820, 420});
    viewtest::RecordingHost screen;
    CHogaListWnd cell;
    cell.SetTrWnd(&screen);
    ASSERT_TRUE(cell.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 800, 400}, &parent, 3011));
    struct Case {
        const char* code;
        bool kill_server;  // else the failure notice is sent to the cell
    };
    for (const Case& c : {Case{"PTT", false}, Case{"KGI", true}}) {
        SCOPED_TRACE(c.code);
        cell.SetCode(c.code);
        ASSERT_GE(cell.GetTickRequest(), 10);
        EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(cell.m_hWnd), 1);
        if (!c.kill_server) {
            cell.SendMessage(kTabWexReply, 0, 0);
        } else {
            ASSERT_TRUE(PumpUntil([&] { return Requests(kTickSubject) >= 2; }, zcc_test::kLong))
                << (host->Read(), host->Out());
            pal::Process::Kill(serverPid);
            pal::Process::Wait(serverPid, 5000);
            // Well before the wait's own end after 32 seconds.
            PumpUntil([&] { return cell.GetTickRequest() == 0; }, zcc_test::kLong);
        }
        EXPECT_EQ(cell.GetTickRequest(), 0);
        EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(cell.m_hWnd), 0);
    }
    cell.DestroyWindow();
}

// Two quick symbol changes in a real tab screen of mode 0: the order book's view and panel replace
// their pending fetches (the view its ticks, the panel its prices and its block), and the tab
// screen's count of outstanding requests and its wait cursor still come back to rest, as does the
// order book's own wait cursor of its tick inquiry.
TEST_F(ViewsRoad, TwoQuickSymbolChangesLeaveNoRequestOutstanding) {
    ASSERT_TRUE(pal::SUCCEEDED(pal::com::RegisterServerLibrary(RIZVIEWS_PATH)));
    WriteReplies(kTickSubject,
                 {{TickFixture(1, {{9301500, 10.0f, 5, 2}}).substr(0, kTickHeaderSize + kTickRecordSize)}});
    WriteByCode(kVdBlockSubject,
                {{"PTT", BlockFixture(1000000, 5000)}, {"KGI", BlockFixture(2000000, 3000)}});
    Connect();
    TabFrame frame;
    auto* tab = new CTabWnd();
    ASSERT_TRUE(tab->Create(0, 0, 0, 880, 680, frame.m_hWnd, 7391, kTabScreenDefaultWindowId));
    auto* book = dynamic_cast<CHogaListWnd*>(tab->GetContainer()->GetCellOf(3011));
    ASSERT_NE(book, nullptr);
    ASSERT_NE(book->GetView(), nullptr);
    ASSERT_NE(book->GetPanel(), nullptr);
    tab->SetCode("PTT");
    EXPECT_EQ(tab->GetOutstandingRequests(), 3);
    tab->SetCode("KGI");  // before the first reply
    EXPECT_EQ(tab->GetOutstandingRequests(), 3);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return Requests(kTickSubject) >= 4 && tab->GetOutstandingRequests() == 0 &&
                   book->GetTickRequest() == 0;
        },
        zcc_test::kLong))
        << "outstanding " << tab->GetOutstandingRequests() << "\n"
        << (host->Read(), host->Out());
    EXPECT_FALSE(tab->IsRequestPending(3011));
    EXPECT_FALSE(pwctl::CQBWaitCursor::IsWaitCursorOn(tab->m_hWnd));
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(book->m_hWnd), 0);
    tab->Destroy();
}

// The panel and the chart of rolutility tell their parent the end of every load they began:
// when a new symbol replaces a pending one, and when the window goes before the reply.
TEST_F(ViewsRoad, ThePanelAndTheChartEndEveryLoadTheyBegin) {
    void* library = dlopen(ROLUTILITY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto make_panel = reinterpret_cast<VdcGetIVdCurrentFn>(dlsym(library, "vdc_GetIVdCurrent"));
    auto make_chart = reinterpret_cast<VdcGetIVdChartFn>(dlsym(library, "vdc_GetIVdChart"));
    ASSERT_TRUE(make_panel != nullptr && make_chart != nullptr);
    WriteReplies(kCurrSubject, {{Layout(kCurrReplySize).Bytes()}});
    WriteReplies(kTickSubject,
                 {{TickFixture(1, {{9301500, 10.0f, 5, 2}}).substr(0, kTickHeaderSize + kTickRecordSize)}});
    Connect();
    std::unique_ptr<IVdCurrent> panel(make_panel());
    std::unique_ptr<IVdChart> chart(make_chart());
    // The panel asks twice for a symbol (its prices and its data block), the chart once.
    struct Case {
        const char* subject;
        pal::CWnd* wnd;
        std::function<void(const char*)> set_code;
        std::vector<int> symbol_changes;  // the notices of PTT and of KGI replacing it
        std::vector<int> closing;         // those of SCB, its window gone before the replies
    };
    const Case cases[] = {
        {kCurrSubject,
         panel.get(),
         [&](const char* code) { panel->SetCode(code); },
         {1, 1, 0, 0, 1, 1, 0, 0},
         {1, 1, 0, 0}},
        {kTickSubject, chart.get(), [&](const char* code) { chart->SetCode(code); }, {1, 0, 1, 0}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        LoadingParent parent;
        ASSERT_TRUE(c.wnd->Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 200, 100}, &parent, 3012));
        const int asked = Requests(c.subject);
        c.set_code("PTT");
        c.set_code("KGI");
        ASSERT_TRUE(PumpUntil(
            [&] {
                return Requests(c.subject) >= asked + 2 && parent.loading.size() >= c.symbol_changes.size();
            },
            zcc_test::kLong))
            << (host->Read(), host->Out());
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));  // a late notice would come now
        EXPECT_EQ(parent.loading, c.symbol_changes);
        c.set_code("SCB");
        c.wnd->DestroyWindow();  // before its reply
        std::vector<int> all = c.symbol_changes;
        all.insert(all.end(), c.closing.begin(), c.closing.end());
        EXPECT_EQ(parent.loading, all);
    }
}

// The basic-information cell in a real tab screen, the block answered: the tab screen hands over
// the block that the order book's panel fetched (0 while there is none), the cell loads its
// figures from it, and after a symbol change the block of the new symbol reaches the shown cell.
TEST_F(ViewsRoad, TheBasicCellLoadsTheOrderBooksBlockInARealTabScreen) {
    ASSERT_TRUE(pal::SUCCEEDED(pal::com::RegisterServerLibrary(RIZVIEWS_PATH)));
    WriteByCode(kVdBlockSubject,
                {{"PTT", BlockFixture(1000000, 5000)}, {"KGI", BlockFixture(2000000, 3000)}});
    Connect();
    TabFrame frame;
    auto* tab = new CTabWnd();
    // Screen number 1: the basic cell's full set of right-hand rows.
    ASSERT_TRUE(tab->Create(5, 0, 0, 880, 680, frame.m_hWnd, 1, kTabScreenDefaultWindowId));
    std::vector<unsigned char> buffer(kCellBlockSize, 0xEE);
    EXPECT_FALSE(tab->QueryEnabled(buffer.data(), kBasicBlockCell));  // no order book: 0, nothing written
    EXPECT_EQ(buffer[0], 0xEE);
    tab->ShowCell(3020, pal::FALSE);
    tab->ShowCell(3018, pal::FALSE);
    tab->SetCode("PTT");
    tab->GetContainer()->SelectTab(0, pal::TRUE);
    ASSERT_NE(dynamic_cast<CHogaListWnd*>(tab->GetContainer()->GetCellOf(3020)), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return tab->QueryEnabled(buffer.data(), kBasicBlockCell) != pal::FALSE; },
                          zcc_test::kLong))
        << (host->Read(), host->Out());
    EXPECT_EQ(Received(kVdBlockSubject, 1).substr(0, 4), std::string("PTT\0", 4));
    EXPECT_EQ(buffer, HostBlock(1000000, 5000));

    tab->GetContainer()->SelectTab(1, pal::TRUE);
    auto* basic = dynamic_cast<CBasicWnd*>(tab->GetContainer()->GetCellOf(3018));
    ASSERT_NE(basic, nullptr);
    const BasicRecord& r = basic->GetRecord();
    EXPECT_EQ(r.listed_shares, 1000000u);
    EXPECT_EQ(r.price, 5000);
    EXPECT_EQ(r.market_cap, 5000000000);
    EXPECT_EQ(r.eps, 250);
    EXPECT_EQ(r.bps, 4000);
    EXPECT_EQ(r.per, 2000);
    EXPECT_EQ(r.pbr, 125);
    EXPECT_EQ(r.foreign_limit_qty, 490000);
    EXPECT_EQ(r.foreign_limit_rate, 4900);
    EXPECT_EQ(r.foreign_room, 90000);
    EXPECT_EQ(r.credit_rate, 1234.0);
    EXPECT_EQ(r.high52, 6500);
    EXPECT_EQ(r.year_high, 6000);
    EXPECT_EQ(r.weighted_average, 5050);
    EXPECT_EQ(basic->GetRightItems().size(), 11u);
    for (int id : {0, 1, 2, 3})
        EXPECT_GE(basic->GetSubscriptions()[id], 1) << id;
    paltest::SaveScreenshot(paltest::Grab(*basic), "zeltab_basic_tabscreen");

    // A new symbol while the Basic tab is shown: the hidden order book asks again, and its block
    // reaches the shown cell when it comes.
    tab->SetCode("KGI");
    ASSERT_TRUE(PumpUntil([&] { return basic->GetRecord().listed_shares == 2000000u; }, zcc_test::kLong))
        << (host->Read(), host->Out());
    EXPECT_EQ(basic->GetRecord().price, 3000);
    EXPECT_EQ(Received(kVdBlockSubject, 2).substr(0, 4), std::string("KGI\0", 4));
    tab->Destroy();
}

std::string Publication(std::size_t size, const std::vector<std::pair<std::size_t, std::int32_t>>& i32,
                        const std::vector<std::pair<std::size_t, std::int16_t>>& i16 = {},
                        const std::vector<std::pair<std::size_t, char>>& bytes = {}) {
    Layout pub(size);
    for (auto [at, v] : i32)
        pub.I32(at, v);
    for (auto [at, v] : i16)
        pub.Byte(at, static_cast<char>((v >> 8) & 0xFF)).Byte(at + 1, static_cast<char>(v & 0xFF));
    for (auto [at, c] : bytes)
        pub.Byte(at, c);
    return pub.Bytes();
}

// The same cell when the host does not answer the block (hostsim sends its error reply "no reply
// for" the subject): the error reply is never taken as a block, and the cell still subscribes and
// shows what the publications bring.
TEST_F(ViewsRoad, TheBasicCellWithoutTheBlockFollowsThePublications) {
    ASSERT_TRUE(pal::SUCCEEDED(pal::com::RegisterServerLibrary(RIZVIEWS_PATH)));
    Connect();
    TabFrame frame;
    auto* tab = new CTabWnd();
    ASSERT_TRUE(tab->Create(5, 0, 0, 880, 680, frame.m_hWnd, 1, kTabScreenDefaultWindowId));
    tab->ShowCell(3020, pal::FALSE);
    tab->ShowCell(3018, pal::FALSE);
    tab->SetCode("PTT");
    tab->GetContainer()->SelectTab(0, pal::TRUE);
    ASSERT_NE(dynamic_cast<CHogaListWnd*>(tab->GetContainer()->GetCellOf(3020)), nullptr);
    // The host answered with its error reply; the panel's inquiries have then ended when the tab
    // screen has no request outstanding.
    ASSERT_TRUE(host->WaitForCount({"RP", std::string("subject=") + kVdBlockSubject + " ", "error=1"}, 1,
                                   zcc_test::kLong))
        << host->Out();
    ASSERT_TRUE(PumpUntil([&] { return tab->GetOutstandingRequests() == 0; }, zcc_test::kLong))
        << (host->Read(), host->Out());
    std::vector<unsigned char> buffer(kCellBlockSize, 0xEE);
    EXPECT_FALSE(tab->QueryEnabled(buffer.data(), kBasicBlockCell));
    EXPECT_EQ(buffer[0], 0xEE);

    tab->GetContainer()->SelectTab(1, pal::TRUE);
    auto* basic = dynamic_cast<CBasicWnd*>(tab->GetContainer()->GetCellOf(3018));
    ASSERT_NE(basic, nullptr);
    for (int id : {0, 1, 2, 3})
        EXPECT_GE(basic->GetSubscriptions()[id], 1) << id;
    EXPECT_EQ(basic->GetRightItems().size(), 11u);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return host->Count({"SB", "stock.cur.*.PTT"}) > 0;
        },
        zcc_test::kLong))
        << (host->Read(), host->Out());
    qbtest::WriteFile(fixtures + "/pb/stock.cur.A.PTT",
                      "hexdata " +
                          zcc_test::Hex(Publication(kBasicCurSize, {{26, 5200}, {34, 5300}, {38, 5100}}, {},
                                                    {{105, '2'}})) +
                          "\n");
    host->Command("publish stock.cur.A.PTT");
    ASSERT_TRUE(PumpUntil([&] { return basic->GetRecord().price == 5200; }, zcc_test::kLong))
        << (host->Read(), host->Out());
    EXPECT_EQ(basic->GetRecord().day_high, 5300);
    EXPECT_EQ(basic->GetRecord().high52, 5200);  // raised by the price from an empty record
    paltest::SaveScreenshot(paltest::Grab(*basic), "zeltab_basic_without_block");
    tab->Destroy();
}

TEST_F(ViewsRoad, TheBasicCellFollowsItsPublicationsAndTheMemberViewItsLines) {
    ASSERT_TRUE(pal::SUCCEEDED(pal::com::RegisterServerLibrary(RIZVIEWS_PATH)));
    Layout lines(1872);
    lines.Text(0, "KGI").Text(20, "UOB");
    WriteReplies("jxiis.stk.curr", {{lines.Bytes()}});
    Connect();
    zctest::TestWindow parent(nullptr, pal::RECT{0, 0, 620, 420});
    viewtest::RecordingHost host_wnd;
    host_wnd.symbol = "PTT";
    viewtest::RecordingSink sink;
    // The order book's block of the symbol: the cell starts from its figures.
    sink.block = HostBlock(1000000, 5000);
    CBasicWnd cell;
    cell.SetTrWnd(&host_wnd);
    cell.SetCellContext(&sink);
    ASSERT_TRUE(cell.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 600, 400}, &parent, 3018));
    cell.SetCode("PTT");
    for (int id : {0, 1, 2, 3})
        EXPECT_GE(cell.GetSubscriptions()[id], 1) << id;
    EXPECT_EQ(cell.GetRecord().price, 5000);
    EXPECT_EQ(cell.GetRecord().foreign_holding, 400000);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return host->Count({"SB", "stock.cur.*.PTT"}) > 0 && host->Count({"SB", "invt.pure.PTT"}) > 0;
        },
        zcc_test::kLong))
        << (host->Read(), host->Out());

    struct Case {
        const char* subject;
        std::string data;
        std::vector<int> repainted;
    };
    // A new price repaints the market cap, PBR and PER; it stays below the 52-week high.
    const Case cases[] = {
        {"stock.cur.A.PTT",
         Publication(kBasicCurSize, {{26, 5200}, {34, 5300}, {38, 5100}}, {}, {{105, '2'}}),
         {17, 43, 45}},
        {"stock.frnord.PTT", Publication(kBasicFrnordSize, {{15, 3000}}), {3}},
        {"pgm.bid.PTT", Publication(kBasicPgmSize, {{41, -250}}), {9}},
        {"invt.pure.PTT", Publication(kBasicInvtSize, {{15, 1200}}, {{13, 9000}}, {{12, '1'}}), {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        qbtest::WriteFile(fixtures + "/pb/" + c.subject, "hexdata " + zcc_test::Hex(c.data) + "\n");
        const std::vector<int> before = cell.RepaintedItems();
        host->Command(std::string("publish ") + c.subject);
        ASSERT_TRUE(PumpUntil([&] { return cell.RepaintedItems() == c.repainted; }, zcc_test::kLong))
            << (host->Read(), host->Out());
    }
    const BasicRecord& r = cell.GetRecord();
    EXPECT_EQ(r.price, 5200);
    EXPECT_EQ(r.day_high, 5300);
    EXPECT_EQ(r.high52, 6500);
    EXPECT_EQ(r.market_cap, 5200000000);
    EXPECT_EQ(r.foreign_holding, 3000);  // unit 1
    EXPECT_EQ(r.foreign_room, 487000);
    EXPECT_EQ(r.program, -250);
    EXPECT_EQ(r.net_foreign, 1200);
    EXPECT_TRUE(r.net_foreign_final);

    // The member view's lines: a click on a member opens 8091 with the symbol and member.
    pal::CWnd* member = cell.GetMemberHost()->GetWindow(pal::GW_CHILD);
    ASSERT_NE(member, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Requests("jxiis.stk.curr") >= 1 && sink.marks.size() >= 2; },
                          zcc_test::kLong));
    EXPECT_EQ(sink.marks, (std::vector<std::string>{"begin 3018", "end 3018"}));
    EXPECT_EQ(Received("jxiis.stk.curr", 1).substr(0, 4), std::string("PTT\0", 4));
    member->SendMessage(pal::WM_LBUTTONDOWN, 0, static_cast<pal::LPARAM>((25 << 16) | 3));
    ASSERT_FALSE(host_wnd.tabs.empty());
    EXPECT_EQ(host_wnd.tabs.back(), "8091 SCODE=PTT;MEM_CODE=KGI");
    paltest::SaveScreenshot(paltest::Grab(cell), "zeltab_basic_road");

    // A symbol of 20 characters: the price subject takes the field's whole 32 characters; the
    // foreign-order subject, one longer, does not fit and is not made (never cut short into
    // another symbol's); the other two are.
    const std::string code20 = "ABCDEFGHIJKLMNOPQRST";
    host_wnd.symbol = code20;
    cell.SetCode(code20.c_str());
    EXPECT_GE(cell.GetSubscriptions()[0], 1);
    EXPECT_EQ(cell.GetSubscriptions()[1], 0);
    EXPECT_GE(cell.GetSubscriptions()[2], 1);
    EXPECT_GE(cell.GetSubscriptions()[3], 1);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return host->Count({"SB", "invt.pure." + code20}) > 0;
        },
        zcc_test::kLong))
        << (host->Read(), host->Out());
    EXPECT_EQ(host->Count({"SB", "stock.frnord.ABCDEFGHIJKLMNOPQR"}), 0) << host->Out();
    cell.DestroyWindow();
}

}  // namespace
