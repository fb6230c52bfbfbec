#pragma once

// What the tests of the order views share: the grid layouts of the field manager written into
// an installation root, the big-endian order rows, reply pages and fill notices of
// "jxvds.order.status.inq", and a road test whose body runs inside that root.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fieldfile_testing.h"
#include "orders/accgrid.h"
#include "paltest/guitest.h"
#include "recording.h"
#include "road.h"
#include "zelcore_testing.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace ordertest {

using zcc_test::Layout;

// A field set of the order views: fields 0 .. fields-1, every column 60 pixels wide, with the
// fields of `swapped` in each other's columns.
inline std::string FieldSet(const char* id, int fields, std::pair<int, int> swapped = {-1, -1}) {
    std::string xml = std::string("<TR ID=\"") + id + "\" >\n";
    for (int c = 0; c < fields; ++c) {
        const int f = c == swapped.first ? swapped.second : c == swapped.second ? swapped.first : c;
        xml += "<FITEM ID=\"" + std::to_string(f + 1) + "\" NAME=\"F" + std::to_string(f) + "\" VNAME=\"F" +
               std::to_string(f) + "\" ALIGN=\"" + (f % 2 == 0 ? "RIGHT" : "LEFT") +
               "\" COL_WIDTH=\"60\" VISIBLE=\"true\" />\n";
    }
    return xml + "</TR>\n";
}

// Writes the field file into this program's System folder (the program has a folder of its own;
// every test writes the same bytes, by a rename): the shipped file with these layouts of equal
// columns in front, three of them with two fields in each other's columns.
inline void PlaceOrderFieldSets() {
    fieldtest::PlaceFieldFile(
        zelutil::GetRawSystemPathString(zelutil::ESP_SYSTEM, true),
        FieldSet("4004_PORTFOLIO_CASH_5", 14) + FieldSet("4004_PORTFOLIO_CREDIT_5", 17, {1, 2}) +
            FieldSet("4004_ORDERSTATUS_5", 16, {3, 4}) + FieldSet("4004_MATCHED_4", 10, {0, 1}));
}

// One order record as the host sends it.
struct OrderSpec {
    std::int32_t key = 0;
    std::int32_t orderNo = 0;
    std::string account = "1234567";
    std::string symbol = "PTT";
    char action = 'D';
    char side = 'B';
    char status = '0';
    std::string reason = "000";
    char priceType = ' ';
    char trustee = ' ';
    char autoOrder = ' ';
    std::int32_t volume = 100;
    std::int32_t price = 0;  // hundredths
    std::int32_t matched = 0;
    std::int32_t matchedPrice = 0;
    std::int32_t open = 0;
    std::int32_t cancelled = 0;
    std::string time = "093000";
    std::string cancelTime;
    std::int32_t link1 = 0, link2 = 0;
};

inline Layout OrderRecord(const OrderSpec& o) {
    Layout r(170);
    r.Text(0, "cust01").I32(45, 1).Text(49, o.account).Byte(59, o.action).I32(60, o.key).I32(72, o.orderNo);
    r.Text(80, o.time).Text(86, o.symbol).Byte(106, o.trustee).Byte(107, o.side).I32(108, o.volume);
    r.I32(116, o.price).I32(120, o.matched).I32(124, o.matchedPrice).Byte(128, o.status).Text(129, o.reason);
    r.Byte(132, o.priceType).Byte(133, ' ').Byte(134, o.autoOrder).I32(136, o.link1).I32(140, o.link2);
    r.I32(152, o.cancelled).Text(156, o.cancelTime).I32(162, o.open);
    return r;
}

// A reply page: the continuation keys, the count (the rows' number unless given) and the rows.
inline std::string OrderPage(std::int32_t key1, std::int32_t key2, const std::vector<OrderSpec>& rows,
                             std::int32_t count = -1) {
    Layout p(20 + 170 * rows.size());
    p.I32(0, key1).I32(4, key2).I32(16, count >= 0 ? count : static_cast<std::int32_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        p.Put(20 + 170 * i, OrderRecord(rows[i]));
    return p.Bytes();
}

// A fill notice of 430 bytes about an order record, with its text.
inline std::string OrderNoticeBytes(const OrderSpec& o, const std::string& text = "") {
    Layout n(430);
    n.Text(2, "cust01").I32(67, 1).Text(71, o.account).Byte(81, o.action).I32(82, o.key).I32(94, o.orderNo);
    n.Text(98, o.symbol).Byte(118, o.trustee).Byte(119, o.side).I32(120, o.volume).I32(128, o.price);
    n.Byte(132, o.priceType).Byte(133, ' ').Byte(134, o.autoOrder).I32(136, o.link1).I32(140, o.link2);
    n.Text(156, o.cancelTime.empty() ? o.time : o.cancelTime).I32(166, o.matched).I32(170, o.matchedPrice);
    n.I32(182, o.open).Byte(190, o.status).Text(191, o.reason).Text(204, text);
    return n.Bytes();
}

// The condition of a fixture reply on the request's first continuation key (offset 81).
inline std::string KeyCondition(std::int32_t key1) {
    Layout k(4);
    k.I32(0, key1);
    return "81 " + zcc_test::Hex(k.Bytes());
}

// A road test of the order views, with their layouts in place.
class OrderRoadTest : public zcc_test::RoadTest {
protected:
    void SetUp() override {
        PlaceOrderFieldSets();
        zcc_test::RoadTest::SetUp();
    }

    // rq/<subject> with one reply per condition ("" for none), in order.
    void WriteConditioned(const std::string& subject,
                          const std::vector<std::pair<std::string, zcc_test::HostReply>>& replies) const {
        std::string text;
        for (const auto& [condition, r] : replies) {
            text += condition.empty() ? "reply\n" : "reply " + condition + "\n";
            if (!r.error.empty()) {
                text += "error " + r.error + "\n";
                continue;
            }
            text += "hexdata " + zcc_test::Hex(r.data) + "\n";
            if (r.continues) text += "continues\n";
        }
        qbtest::WriteFile(fixtures + "/rq/" + subject, text);
    }

    // hostsim publishes `data` under `subject` (to the subscriptions it matches).
    void PublishNotice(const std::string& subject, const std::string& data) {
        qbtest::WriteFile(fixtures + "/pb/" + subject, "hexdata " + zcc_test::Hex(data) + "\n");
        host->Command("publish " + subject);
    }

    bool Subscribed(const std::string& subject) {
        return host->WaitForCount({"SB conn", "subject=" + subject + " "}, 1);
    }
};

// An exporter that keeps what it is given.
struct KeptExport : IDataExport {
    virtual ~KeptExport() = default;
    int columns = 0, rows = 0;
    std::map<std::pair<int, int>, std::string> cells;
    std::string Cell(int c, int r) const {
        const auto it = cells.find({c, r});
        return it == cells.end() ? std::string() : it->second;
    }
    std::string done;
    void SetSize(int c, int r) override { columns = c, rows = r, cells.clear(), colours.clear(); }
    void SetMergeRange(int, int, int, int) override {}
    void SetColumnWidth(int, int) override {}
    void SetHeaderCell(int c, int r, const char* t, int, int, int) override { cells[{c, r}] = t; }
    // The text colour each cell was given (0x20000000 the exporter's default).
    std::map<std::pair<int, int>, int> colours;
    void SetCell(int c, int r, const char* t, int, int colour, int) override {
        cells[{c, r}] = t;
        colours[{c, r}] = colour;
    }
    void ExportToExcel() override { done = "excel"; }
    void Print() override { done = "print"; }
    void SaveAsExcel(int, int, int) override { done = "xls"; }
    void SaveAsText(int, int, int) override { done = "text"; }
    void SetTextCell(int, int, const char*, const char*, int, int, int) override {}
    void ExportToExcelEx() override {}
    void SaveAsExcelEx(int, int, int) override {}
    void SaveAsTextEx(int, int, int) override {}
};

// A click of the mouse on the heading of a grid column; the grid's top-level window is shown
// first, as the mouse reaches only a shown window.
inline void ClickHeading(CAccGrid& grid, int col) {
    if (auto* top = dynamic_cast<pal::CWnd*>(grid.window()); top != nullptr && !top->isVisible()) {
        EXPECT_TRUE(paltest::ShowAndExpose(*top));
    }
    pal::RECT rc{};
    ASSERT_EQ(grid.GetCellRect(col, -1, &rc), UG_SUCCESS);
    paltest::Click(grid, pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

// The texts of a grid column, row by row.
inline std::vector<std::string> ColumnTexts(const CUGCtrl& grid, int col) {
    std::vector<std::string> out;
    for (long r = 0; r < grid.GetNumberRows(); ++r)
        out.emplace_back(grid.QuickGetText(col, r));
    return out;
}

}  // namespace ordertest
