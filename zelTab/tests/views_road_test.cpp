// The market cells over the real road: the order book's tick inquiry, the basic-information
// cell's four publications and the member view's lines go through WexMain32 and QBWexServer to
// hostsim, which answers from the big-endian fixtures each test writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "market/basic.h"
#include "market/hogalist.h"
#include "market/ticks.h"
#include "pal/com/class_registry.h"
#include "pwctl/pwctl.h"
#include "recording.h"
#include "road.h"
#include "zelcore_testing.h"

namespace {

using zcc_test::Layout;
using zcc_test::PumpUntil;
using namespace std::chrono_literals;

class ViewsRoad : public zcc_test::RoadTest {};

// 57,820 bytes: the header's count and the ticks (time stamp, price, volume, side).
std::string TickFixture(std::int32_t count,
                        const std::vector<std::tuple<std::int32_t, float, std::int64_t, char>>& ticks) {
    Layout reply(kTickReplySize);
    reply.I32(kTickHeaderCountOffset, count);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const std::size_t at = kTickHeaderSize + kTickRecordSize * k;
        const auto& [stamp, price, volume, side] = ticks[k];
        std::uint32_t bits = 0;
        std::memcpy(&bits, &price, 4);
        reply.I32(at + 4, stamp)
            .I32(at + 16, static_cast<std::int32_t>(bits))
            .I64(at + 29, volume)
            .Byte(at + 85, side);
    }
    return reply.Bytes();
}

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
    cell.DestroyWindow();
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
    // The real tab screen fills nothing: the cell starts from a zeroed record.
    sink.block.assign(kBasicBlockSize, 0);
    CBasicWnd cell;
    cell.SetTrWnd(&host_wnd);
    cell.SetCellContext(&sink);
    ASSERT_TRUE(cell.Create(nullptr, nullptr, 0x56000000, pal::RECT{0, 0, 600, 400}, &parent, 3018));
    cell.SetCode("PTT");
    for (int id : {0, 1, 2, 3})
        EXPECT_GE(cell.GetSubscriptions()[id], 1) << id;
    EXPECT_EQ(cell.GetRecord().price, 0);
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
    const Case cases[] = {
        {"stock.cur.A.PTT",
         Publication(kBasicCurSize, {{26, 5200}, {34, 5300}, {38, 5100}}, {}, {{105, '2'}}),
         {17, 43, 45, 25}},
        {"stock.frnord.PTT", Publication(kBasicFrnordSize, {{15, 3000}}), {}},
        {"pgm.bid.PTT", Publication(kBasicPgmSize, {{41, -250}}), {9}},
        {"invt.pure.PTT", Publication(kBasicInvtSize, {{15, 1200}}, {{13, 9000}}, {{12, '1'}}), {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        qbtest::WriteFile(fixtures + "/pb/" + c.subject, "hexdata " + zcc_test::Hex(c.data) + "\n");
        const std::vector<int> before = cell.RepaintedItems();
        host->Command(std::string("publish ") + c.subject);
        if (c.repainted.empty()) {
            // The unit is 0 in a zeroed record: the holding stays 0 and nothing is repainted.
            PumpUntil([] { return false; }, 300ms);
            continue;
        }
        ASSERT_TRUE(PumpUntil([&] { return cell.RepaintedItems() == c.repainted; }, zcc_test::kLong))
            << (host->Read(), host->Out());
    }
    const BasicRecord& r = cell.GetRecord();
    EXPECT_EQ(r.price, 5200);
    EXPECT_EQ(r.day_high, 5300);
    EXPECT_EQ(r.high52, 5200);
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
    cell.DestroyWindow();
}

}  // namespace
