// The order views' shared base without a host: the order records and their conversion, the
// shared texts and checks, the fitted column widths, the order grid's notices, the totals row, the
// in-cell editor's codes, the check glyph and the account panel.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "orders/accgrid.h"
#include "orders/accinfownd.h"
#include "orders/accsumgrid.h"
#include "orders/acctab.h"
#include "orders/chkboxtype.h"
#include "orders/editcell.h"
#include "orders/gridfont.h"
#include "orders/orderrecords.h"
#include "orders_testing.h"
#include "pal/clipboard.h"
#include "pal/com/class_registry.h"
#include "pal/controls/mdiframe.h"
#include "pal/controls/menu.h"
#include "pal/dc.h"
#include "pal/global_memory.h"
#include "pal/msgbox.h"
#include "road.h"
#include "zelManage/preference.h"
#include "zelcontrol/accounteditor.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/labelex.h"
#include "zelcontrol/priceeditor.h"
#include "zelcore_testing.h"
#include "zeldata/accountinfo.h"
#include "zeldata/zeldata.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zodori.h"

using zcc_test::Layout;
using namespace ordertest;

namespace {

constexpr pal::UINT kCtrlEvent = 0x0400 + 2001;

// A reply page: header keys and count, rows at their slots (order key, order number, account,
// symbol), numbers big-endian as the host sends them.
struct RowSpec {
    int slot;
    std::int32_t key, orderNo;
    std::string account, symbol;
};
Layout ReplyPage(std::int32_t count, const std::vector<RowSpec>& rows) {
    Layout page(sizeof(OrderStatusReply));
    page.I32(0, 11).I32(4, 22).I32(16, count);
    for (const RowSpec& r : rows) {
        const std::size_t at = 20 + 170 * static_cast<std::size_t>(r.slot);
        page.I32(at + 60, r.key).I32(at + 72, r.orderNo).Text(at + 49, r.account).Text(at + 86, r.symbol);
    }
    return page;
}

void SignOnAs(SignOnSource& source, int type, const std::vector<std::string>& accounts) {
    source.records = {SignOnBytes(type, type == 1 ? "cust01" : "staff01", accounts)};
    zeldata::SetWexDataSource(&source);
}

class OrderBase : public ::testing::Test, private zcc_test::WithApp {
protected:
    void SetUp() override { paltest::GuiApp(); }
    void TearDown() override {
        zeldata::SetWexDataSource(nullptr);
        pal::SetMessageBoxHook({});
    }
    SignOnSource source;
};

// Tests that read field sets run again in an installation root holding the field file.
bool RanWithFields() {
    return zctest::RanInInstallRoot([](zctest::InstallRoot& root) { WriteFieldFile(root.Trade()); });
}

// ---- records ----

TEST_F(OrderBase, ReplyConversionTurnsEveryRowSlotWhateverTheCount) {
    Layout page = ReplyPage(1, {{0, 101, 7, "1234567", "PTT"}, {349, 901, 9, "", ""}});
    page.I32(20 + 108, 1500).I32(20 + 162, -3).I32(20 + 170 * 349 + 116, 2575);
    std::string bytes = page.Bytes();
    ConvertOrderReply(bytes.data());
    OrderStatusReply reply;
    std::memcpy(&reply, bytes.data(), sizeof reply);
    EXPECT_EQ(+reply.header.nextKey1, 11);
    EXPECT_EQ(+reply.header.nextKey2, 22);
    EXPECT_EQ(+reply.header.count, 1);
    EXPECT_EQ(+reply.rows[0].orderKey, 101);
    EXPECT_EQ(+reply.rows[0].volume, 1500);
    EXPECT_EQ(+reply.rows[0].openVolume, -3);
    // A slot past the count is turned too.
    EXPECT_EQ(+reply.rows[349].orderKey, 901);
    EXPECT_EQ(+reply.rows[349].price, 2575);
    // The four bytes at 166 are not a number: they stay as they came.
    EXPECT_EQ(std::string(reply.rows[0].filler166, 4), std::string(4, '\0'));
}

TEST_F(OrderBase, StoredRowsAreBoundedByTheHeaderThePageAndTheBytesReceived) {
    struct Case {
        std::int32_t count;
        int received;
        int rows;
    };
    const int full = static_cast<int>(sizeof(OrderStatusReply));
    const Case cases[] = {
        {2, full, 2},                // as the header says
        {400, full, 350},            // never past the page
        {5, 20 + 170 * 3, 3},        // never past what came
        {3, 20 + 170 * 2 + 100, 2},  // a cut row is not a row
        {-1, full, 0},               // a negative count
        {3, 10, 0},                  // not even a header
    };
    for (const Case& c : cases) {
        std::vector<RowSpec> rows;
        for (int i = 0; i < 350; ++i)
            rows.push_back({i, 1000 + i, 2000 + i, "1234567", "S" + std::to_string(i)});
        std::string bytes = ReplyPage(c.count, rows).Bytes();
        ConvertOrderReply(bytes.data());
        OrderRowStore store;
        EXPECT_EQ(StoreOrderRecords(store, bytes.data(), c.received), c.rows) << c.count << " " << c.received;
        EXPECT_EQ(static_cast<int>(store.orders.size()), c.rows);
    }
}

TEST_F(OrderBase, StoredRowsKeepTheFirstOfAKeyAndOfAChainAndReadFieldsByTheirWidth) {
    // The account fills its 10 characters and the symbol follows at once: each is read to its
    // own width.
    std::string bytes = ReplyPage(5, {{0, 1, 50, "1234567890", "PTT"},
                                      {1, 1, 60, "1111111", "DUP"},  // the same key again: dropped
                                      {2, 2, 50, " 7654321 ", "  SCC   "},
                                      {3, 3, 0, "1234567890", "AOT"},  // no order number: no chain
                                      {4, 4, 70, "1234567890", "PTTEP1234567890123456"}})
                            .Bytes();
    ConvertOrderReply(bytes.data());
    OrderRowStore store;
    ASSERT_EQ(StoreOrderRecords(store, bytes.data(), static_cast<int>(bytes.size())), 5);
    ASSERT_EQ(store.orders.size(), 4u);
    EXPECT_EQ(FieldText(store.orders.at(1)->record.symbol), "PTT");
    EXPECT_EQ(store.chains.size(), 2u);
    EXPECT_EQ(store.chains.at(50), store.orders.at(1).get());
    EXPECT_EQ(store.chains.at(70), store.orders.at(4).get());
    EXPECT_EQ(store.chains.count(0), 0u);
    // The record whose key was there already is dropped whole: it lists no account or symbol.
    EXPECT_EQ(store.accounts, (std::set<std::string>{"1234567890", "7654321"}));
    // A symbol that fills its 20 characters stops at its width.
    EXPECT_EQ(store.symbols, (std::set<std::string>{"AOT", "PTT", "PTTEP123456789012345", "SCC"}));
    for (const auto& [key, row] : store.orders) {
        EXPECT_EQ(row->displayIndex, 0);
        EXPECT_TRUE(row->notice.empty());
    }
}

TEST_F(OrderBase, NoticeConversionAndItsTextOfAtMost128Characters) {
    Layout n(430);
    n.I32(82, 555).I32(94, 77).I32(120, 300).I32(198, -9).I64(174, 1234567890123LL).I64(380, -42);
    n.Text(71, "1234567890").Text(98, "PTT").Byte(190, '1').Text(191, "A01");
    n.Text(204, std::string(128, 'x'));  // no terminator: the amounts follow
    n.I64(332, 0x4142434445464748LL);
    std::string bytes = n.Bytes();
    ConvertOrderNotice(bytes.data());
    OrderNotice notice;
    std::memcpy(&notice, bytes.data(), sizeof notice);
    EXPECT_EQ(+notice.orderKey, 555);
    EXPECT_EQ(+notice.orderNo, 77);
    EXPECT_EQ(+notice.volume, 300);
    EXPECT_EQ(+notice.value198, -9);
    EXPECT_EQ(+notice.value174, 1234567890123LL);
    EXPECT_EQ(+notice.amount332[6], -42);
    EXPECT_EQ(NoticeText(notice), std::string(128, 'x'));

    OrderStatusRecord record{};
    CopyNoticeFields(notice, record, true);
    EXPECT_EQ(+record.orderKey, 555);
    EXPECT_EQ(+record.orderNo, 77);
    EXPECT_EQ(+record.volume, 300);
    EXPECT_EQ(+record.status, '1');
    EXPECT_EQ(FieldText(record.accountNo), "1234567890");
    EXPECT_EQ(FieldText(record.reason), "A01");
}

TEST_F(OrderBase, FieldTextReadsToTheWidthOrTheFirstZeroAndTrims) {
    struct Case {
        std::string field;
        std::size_t width;
        std::string text;
    };
    const Case cases[] = {
        {"1234567   ", 10, "1234567"},        {"  PTT \t\r\n", 9, "PTT"}, {std::string("AB\0CD", 5), 5, "AB"},
        {"1234567890NEXT", 10, "1234567890"}, {"          ", 10, ""},     {" 93005", 6, "93005"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldText(c.field.data(), c.width), c.text) << c.field;
}

TEST_F(OrderBase, RequestCarriesTheUserTheKindTheAccountAndTheKeysBigEndian) {
    SignOnAs(source, 3, {"1234567C"});
    OrderStatusRequest request;
    MakeOrderStatusRequest(request, '2', std::string(40, '9'), kOrderFirstPageKey, 7);
    const std::string bytes(reinterpret_cast<const char*>(&request), sizeof request);
    EXPECT_EQ(FieldText(bytes.data(), 45), "staff01");
    EXPECT_EQ(zcc_test::BE32(bytes, 45), 3);
    EXPECT_EQ(bytes[49], '2');
    EXPECT_EQ(bytes.substr(50, 31), std::string(31, '9'));  // at most 31 characters
    EXPECT_EQ(zcc_test::BE32(bytes, 81), 999999999);
    EXPECT_EQ(zcc_test::BE32(bytes, 85), 7);
    EXPECT_EQ(zcc_test::BE32(bytes, 89), 350);
    EXPECT_EQ(bytes.substr(93), std::string(47, '\0'));
    char header[45];
    MakeOrderSessionHeader(header);
    EXPECT_EQ(std::string(header, 45), std::string("4004") + std::string(41, '\0'));
}

// ---- the order-detail popup's slot ----

TEST_F(OrderBase, ClosingAViewForgetsItsPopupAndTheOpenOneOnlyWhenItIsIts) {
    struct View : IOrderDetlParent {
        virtual ~View() = default;
        void CloseDetailPopup() override {}
        pal::RECT GetParentRect() override { return {}; }
        pal::HWND GetParentHwnd() override { return 0; }
        void BeginWait() override {}
        void EndWait() override {}
        void Open(COrderDetailWndPopup* popup) { m_pDetailPopup = popup, OpenDetailPopup() = popup; }
        void Close() { ClearDetailPopupSlot(); }
        COrderDetailWndPopup* Slot() const { return m_pDetailPopup; }
    } first, second;
    auto* a = reinterpret_cast<COrderDetailWndPopup*>(&first);  // stand-ins: never dereferenced
    auto* b = reinterpret_cast<COrderDetailWndPopup*>(&second);
    first.Open(a);
    second.Open(b);  // the second view's popup is the open one now
    first.Close();
    EXPECT_EQ(first.Slot(), nullptr);
    EXPECT_EQ(OpenDetailPopup(), b);
    second.Close();
    EXPECT_EQ(second.Slot(), nullptr);
    EXPECT_EQ(OpenDetailPopup(), nullptr);
}

// ---- shared texts and checks ----

TEST_F(OrderBase, StatusAndConditionTexts) {
    const std::pair<char, const char*> statuses[] = {{'0', "Open"},
                                                     {'1', "Partially Matched"},
                                                     {'2', "Match"},
                                                     {'4', "Cancel"},
                                                     {'5', "Changed"},
                                                     {'6', "Pending Cancel"},
                                                     {'8', "Rejected"},
                                                     {'9', "Pending Approve"},
                                                     {'A', "Pending New"},
                                                     {'E', "Pending Change"},
                                                     {'H', "Cancel Deal"},
                                                     {'O', "Overnight order"},
                                                     {'3', ""},
                                                     {'7', ""},
                                                     {' ', ""}};
    for (const auto& [code, text] : statuses)
        EXPECT_STREQ(GetOrderStatusText(code), text) << code;
    const std::pair<char, const char*> conditions[] = {{' ', ""},    {'A', "ATO"}, {'C', "ATC"}, {'K', "MKT"},
                                                       {'L', "MTL"}, {'M', "MP"},  {'X', ""}};
    for (const auto& [code, text] : conditions)
        EXPECT_STREQ(GetOrderConditionText(code), text) << code;
}

TEST_F(OrderBase, SortKeyTypesByKindAndField) {
    struct Case {
        int kind, field, out;
    };
    const Case cases[] = {{0, 14, 0}, {0, 4, 1}, {2, 15, 0}, {2, 8, 1}, {3, 9, 0}, {4, 4, 0}, {4, 5, 1},
                          {5, 0, 0},  {5, 3, 1}, {6, 10, 0}, {6, 1, 1}, {1, 0, 7}, {7, 3, 7}};
    for (const Case& c : cases) {
        int out = 7;  // kinds 1 and 7 leave the caller's value
        GetSortKeyType(c.kind, c.field, &out);
        EXPECT_EQ(out, c.out) << c.kind << "/" << c.field;
    }
}

TEST_F(OrderBase, AccountTextChecksBySignOn) {
    struct Case {
        int type;
        std::vector<std::string> accounts;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {1, {"1234567C"}, "", true},  // a customer with accounts: all of them
        {1, {}, "", false},           // a customer without accounts
        {1, {}, "1234567", false},
        {1, {"1234567C"}, "List All Account", false},
        {1, {"1234567C"}, "12345", false},  // too short
        {1, {"1234567C"}, "1234567", true},
        {3, {}, "", false},  // staff must name an account
        {3, {}, "1234567", true},
        {3, {}, "123456", false},
    };
    for (const Case& c : cases) {
        SignOnAs(source, c.type, c.accounts);
        EXPECT_EQ(IsValidAccountText(c.text), c.valid)
            << c.type << " '" << c.text << "' " << c.accounts.size();
    }
}

TEST_F(OrderBase, FittedColumnWidths) {
    struct Case {
        std::vector<int> bases;
        int last, available, bar;
        std::vector<int> widths;
        std::vector<int> needs = {};
    };
    const Case cases[] = {
        {{100, 100, 100}, 2, 600, 0, {200, 200, 200}},        // ratio 2
        {{100, 100, 100}, 2, 301, 0, {100, 100, 101}},        // truncated, the last takes the rest
        {{100, 100, 100, 0}, 2, 600, 0, {200, 200, 200, 0}},  // an invisible item after the last
        {{100, 50, 50}, 2, 400, 0, {200, 100, 100}},
        {{100, 0, 100}, 2, 400, 0, {200, 0, 200}},      // an invisible item before it
        {{100, 100, 100}, 2, 300, 17, {100, 100, 83}},  // ratio exactly 1: the bar comes off the last
        {{0, 0}, -1, 500, 0, {0, 0}},                   // every item invisible: no division
        {{}, -1, 500, 0, {}},
        // Needs within the fitted widths change nothing.
        {{100, 100, 100}, 2, 600, 0, {200, 200, 200}, {150, 200, 10}},
        // Shrunk below its need, a column keeps it; the others give the pixels back in
        // proportion to what they have beyond their own needs.
        {{100, 100, 100}, 2, 240, 0, {90, 75, 75}, {90, 0, 0}},
        {{100, 100, 100}, 2, 240, 0, {90, 80, 70}, {90, 80, 40}},
        // The last column under its need after the bar came off: the rounding's pixel comes
        // from the column before it.
        {{100, 100, 100}, 2, 300, 17, {97, 96, 90}, {0, 0, 90}},
        // An invisible column needs nothing and gives nothing.
        {{100, 0, 100}, 2, 100, 0, {60, 0, 40}, {60, 40, 0}},
        // Needs beyond the room: the columns keep them and end wider than the room.
        {{100, 100}, 1, 100, 0, {80, 60}, {80, 60}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitAccColumnWidths(c.bases, c.last, c.available, c.bar, c.needs), c.widths) << c.available;
}

// ---- the order grid ----

class OrderGrid : public OrderBase {
protected:
    std::unique_ptr<CAccGrid> MakeGrid(int kind, int width = 600, int height = 300) {
        auto grid = std::make_unique<CAccGrid>(&owner);
        grid->SetViewKind(kind);
        EXPECT_TRUE(grid->CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, width, height}, &owner, 20030));
        return grid;
    }
    // The centre of a cell.
    static pal::POINT Centre(CAccGrid& grid, int col, long row) {
        pal::RECT rc{};
        grid.GetCellRect(col, row, &rc);
        return pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    OwnerWindow owner;
};

TEST_F(OrderGrid, ColumnsComeFromTheFieldSetAndFitTheWindow) {
    if (RanWithFields()) return;
    auto grid = MakeGrid(kAccKindUnmatched, 770 + 770, 300);
    ASSERT_EQ(grid->GetNumberCols(), 10);
    EXPECT_EQ(grid->GetFieldSetName(), "4004_UNMATCHED_4");
    EXPECT_STREQ(grid->QuickGetText(3, -1), "Symbol");
    // The bases sum to 770; a heading wider than its base ("Open Volume" over 70) widens it.
    const int total = grid->GetTotalBaseWidth();
    int widened = 0;
    for (int col = 0; col < 10; ++col)
        widened += std::max(grid->GetBaseWidths()[col], grid->GetHeadingWidths()[col]);
    EXPECT_EQ(total, widened);
    EXPECT_GT(grid->GetHeadingWidths()[8], 70);
    grid->MoveWindow(0, 0, 2 * total, 300);
    EXPECT_EQ(grid->GetColWidth(0), 140);  // ratio 2
    EXPECT_EQ(grid->GetLeadingColumnsWidth(3), 140 + 120 + 160);
    EXPECT_EQ(grid->GetLeadingColumnsWidth(0), 0);
    EXPECT_EQ(grid->ColumnOfField(9), 9);
    EXPECT_EQ(grid->ColumnOfField(42), 0);  // an unknown field falls on column 0
    EXPECT_EQ(grid->FieldOfColumn(4), 4);
    EXPECT_EQ(grid->FieldOfColumn(99), 0);
    grid->SetNumberRows(1);
    grid->SetRowStyle(0);
    CUGCell cell;
    grid->GetCell(2, 0, &cell);
    EXPECT_EQ(cell.GetAlignment(), 33);  // "LEFT"
    grid->GetCell(1, 0, &cell);
    EXPECT_EQ(cell.GetAlignment(), 36);  // "CENTER": neither left nor right
    grid->GetCell(0, 0, &cell);
    EXPECT_EQ(cell.GetAlignment(), 34);

    // A field given by two items answers its first column; an invisible last item keeps 0.
    auto matched = MakeGrid(kAccKindMatched, 301, 300);
    EXPECT_EQ(matched->GetLastVisibleColumn(), 2);
    EXPECT_EQ(matched->GetColWidth(0), 100);
    EXPECT_EQ(matched->GetColWidth(2), 101);
    EXPECT_EQ(matched->GetColWidth(3), 0);

    // Kind 7's field-0 heading reads "+"; kind 2's is a check cell.
    auto history = MakeGrid(kAccKindHistorical);
    EXPECT_STREQ(history->QuickGetText(history->ColumnOfField(0), -1), "+");
    auto status = MakeGrid(kAccKindOrderStatus);
    status->GetCell(0, -1, &cell);
    EXPECT_EQ(cell.GetCellType(), status->GetCheckTypeIndex());
    EXPECT_EQ(cell.GetCellTypeEx(), kCheckCellStyle);
}

TEST_F(OrderGrid, ClicksAndHeadingsNotifyTheOwnerWithTheirWords) {
    if (RanWithFields()) return;
    {
        // Kind 4: a click on row 2 column 3 selects the row and sends 2002 (row, column).
        auto grid = MakeGrid(kAccKindUnmatched, 770, 300);
        grid->SetNumberRows(4);
        paltest::Click(*grid, Centre(*grid, 3, 2));
        EXPECT_EQ(owner.notices, (std::vector<Notice>{{kAccGridClick, 2, 3}}));
        EXPECT_EQ(grid->GetSelectedRow(), 2);
        owner.notices.clear();
        paltest::DoubleClick(*grid, Centre(*grid, 3, 1));
        for (const Notice& n : owner.notices)
            EXPECT_NE(n.code, kAccGridDblClick);  // kind 4 has no double click
        EXPECT_EQ(grid->ClearSelection(), -1);
        EXPECT_EQ(grid->GetSelectedRow(), -1);
    }
    owner.notices.clear();
    {
        // Kind 2: clicking a data check cell while the heading box is set clears the heading,
        // inverts the cell (2011), then 2002; the heading click sends 2009 with its new value.
        auto grid = MakeGrid(kAccKindOrderStatus, 600, 300);
        grid->SetNumberRows(3);
        grid->SetCheckCell(0, 1, false);
        grid->SetCheck(0, -1, 1);
        EXPECT_TRUE(owner.notices.empty());  // the heading row sends no 2011
        paltest::Click(*grid, Centre(*grid, 0, 1));
        EXPECT_EQ(owner.notices, (std::vector<Notice>{{kAccGridCheck, 1, 1}, {kAccGridClick, 1, 0}}));
        EXPECT_EQ(grid->GetCheck(0, -1), 0);
        EXPECT_EQ(grid->GetCheck(0, 1), 1);
        owner.notices.clear();
        paltest::Click(*grid, Centre(*grid, 0, -1));
        EXPECT_EQ(owner.notices, (std::vector<Notice>{{kAccGridHeading, 1, 0}}));
        owner.notices.clear();
        // The Change column sends 2000, the Cancel column 2001, each before 2002.
        paltest::Click(*grid, Centre(*grid, 1, 2));
        paltest::Click(*grid, Centre(*grid, 2, 0));
        EXPECT_EQ(owner.notices, (std::vector<Notice>{{kAccGridChange, 2, 0},
                                                      {kAccGridClick, 2, 1},
                                                      {kAccGridCancel, 0, 0},
                                                      {kAccGridClick, 0, 2}}));
        owner.notices.clear();
        // A double click: 2003 except on the check column.
        paltest::DoubleClick(*grid, Centre(*grid, 5, 2));
        paltest::DoubleClick(*grid, Centre(*grid, 0, 2));
        int doubles = 0;
        for (const Notice& n : owner.notices)
            if (n.code == kAccGridDblClick) {
                ++doubles;
                EXPECT_EQ(n, (Notice{kAccGridDblClick, 2, 5}));
            }
        EXPECT_EQ(doubles, 1);
        owner.notices.clear();
        // Enter on a check cell is the cell type's notice; the check column is neither button.
        grid->GotoCell(0, 1);
        pal::UINT key = pal::VK_RETURN;
        EXPECT_TRUE(grid->GetCellType(grid->GetCheckTypeIndex())->OnKeyDown(0, 1, &key));
        EXPECT_TRUE(owner.notices.empty());
        // A button cell's notice 1 on the Change column.
        EXPECT_EQ(grid->OnCellTypeNotify(0, 1, 2, 1, 0), 1);
        EXPECT_EQ(grid->OnCellTypeNotify(0, 1, -1, 1, 0), 0);
        EXPECT_EQ(owner.notices, (std::vector<Notice>{{kAccGridChange, 2, 0}}));
    }
    owner.notices.clear();
    {
        // Kind 7: any heading click sends 2009 with 0xFFFF; a double click anywhere 2003.
        auto grid = MakeGrid(kAccKindHistorical);
        grid->SetNumberRows(2);
        paltest::Click(*grid, Centre(*grid, 1, -1));
        EXPECT_EQ(owner.notices, (std::vector<Notice>{{kAccGridHeading, 0xFFFF, 1}}));
    }
}

// The views that sort by their headings (portfolio, order status, matched) hear a click on a
// heading as 2009 (direction, column): ascending first, descending at the next click on the same
// heading, ascending again at another; new columns start anew. The other views hear nothing.
TEST_F(OrderGrid, HeadingClicksSortTheSortingViewsBothWays) {
    if (RanWithFields()) return;
    for (int kind : {kAccKindPortfolioCash, kAccKindPortfolioCredit, kAccKindOrderStatus, kAccKindMatched}) {
        SCOPED_TRACE(kind);
        owner.notices.clear();
        auto grid = MakeGrid(kind);
        grid->SetNumberRows(2);
        for (int col : {1, 1, 1, 2})
            paltest::Click(*grid, Centre(*grid, col, -1));
        EXPECT_EQ(owner.notices, (std::vector<Notice>{{kAccGridHeading, 0, 1},
                                                      {kAccGridHeading, 1, 1},
                                                      {kAccGridHeading, 0, 1},
                                                      {kAccGridHeading, 0, 2}}));
        grid->BuildColumns();
        owner.notices.clear();
        paltest::Click(*grid, Centre(*grid, 2, -1));
        EXPECT_EQ(owner.notices, (std::vector<Notice>{{kAccGridHeading, 0, 2}}));
    }
    for (int kind : {kAccKindUnmatched, kAccKindDealSummary, kAccKindOvernight}) {
        SCOPED_TRACE(kind);
        owner.notices.clear();
        auto grid = MakeGrid(kind);
        grid->SetNumberRows(2);
        paltest::Click(*grid, Centre(*grid, 1, -1));
        EXPECT_TRUE(owner.notices.empty());
    }
}

// The portfolio grids tell their view of a heading click only while they hold rows, and a column
// clicked for the first time starts at direction 0 (the view's descending order, 1 being
// ascending); the next click on it turns the direction.
TEST_F(OrderGrid, PortfolioHeadingClicksNeedRowsAndStartAtDirectionZero) {
    if (RanWithFields()) return;
    struct Case {
        int kind;
        long rows;
        std::vector<int> columns;
        std::vector<Notice> expected;
    };
    const Case cases[] = {
        {kAccKindPortfolioCash, 0, {1}, {}},
        {kAccKindPortfolioCredit, 0, {2}, {}},
        {kAccKindPortfolioCash, 2, {1, 1}, {{kAccGridHeading, 0, 1}, {kAccGridHeading, 1, 1}}},
        {kAccKindPortfolioCredit, 2, {2, 3}, {{kAccGridHeading, 0, 2}, {kAccGridHeading, 0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " rows " + std::to_string(c.rows));
        owner.notices.clear();
        auto grid = MakeGrid(c.kind);
        grid->SetNumberRows(c.rows);
        for (int col : c.columns)
            paltest::Click(*grid, Centre(*grid, col, -1));
        EXPECT_EQ(owner.notices, c.expected);
    }
}

// The columns fill the cell area beside the vertical bar as rows make it come and go, and keep
// every heading whole, in the content font's larger size too.
TEST_F(OrderGrid, ColumnsFollowTheBarAndKeepTheirHeadingsWholeInEitherFontSize) {
    if (RanWithFields()) return;
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    preference->SetActive(1);
    struct Restore {
        jxcfg::IPreference* p;
        ~Restore() {
            p->SetContentFont(0);
            p->SetActive(0);
        }
    } restore{preference};
    // Narrower than the layout's 770: the columns shrink, but not below their headings.
    auto grid = MakeGrid(kAccKindUnmatched, 600, 25 + 25 * 4);
    const auto columnsEnd = [&] {
        int right = 0;
        for (int col = 0; col < grid->GetNumberCols(); ++col)
            right += grid->GetColWidth(col);
        return right;
    };
    const auto cutHeadings = [&] {
        std::vector<std::string> cut;
        pal::CClientDC dc(grid.get());
        pal::CFont* old = dc.SelectObject(grid->GetDefFont());
        for (int col = 0; col < grid->GetNumberCols(); ++col)
            if (const char* text = grid->QuickGetText(col, -1);
                text != nullptr && grid->GetColWidth(col) < dc.GetTextExtent(text).cx + 4)
                cut.emplace_back(text);
        dc.SelectObject(old);
        return cut;
    };
    EXPECT_EQ(columnsEnd(), 600);
    EXPECT_EQ(cutHeadings(), std::vector<std::string>{});
    grid->SetNumberRows(10);
    const pal::RECT bar = grid->GetVScrollRect();
    ASSERT_EQ(bar.right - bar.left, 17);
    EXPECT_EQ(columnsEnd(), bar.left);
    EXPECT_EQ(cutHeadings(), std::vector<std::string>{});
    grid->SetNumberRows(2);
    EXPECT_EQ(columnsEnd(), 600);

    const int openVolume = grid->GetColWidth(8);
    preference->SetContentFont(2);
    ResetGridFont(grid.get());
    EXPECT_EQ(cutHeadings(), std::vector<std::string>{});
    EXPECT_GT(grid->GetColWidth(8), openVolume);
    EXPECT_EQ(columnsEnd(), 600);
}

TEST_F(OrderGrid, TheBottomIsReportedOnTheScrollBarsReleaseAndOnEveryWheelTurn) {
    if (RanWithFields()) return;
    auto grid = MakeGrid(kAccKindUnmatched, 770, 25 + 25 * 4);
    grid->SetNumberRows(10);
    grid->RefitColumns();
    const pal::RECT bar = grid->GetVScrollRect();
    ASSERT_GT(bar.right - bar.left, 0);  // the rows do not fit: the bar shows
    const auto bottoms = [&] {
        return std::count(owner.notices.begin(), owner.notices.end(), Notice{kAccGridBottom, 0, 0});
    };
    // The wheel far from the bottom: nothing; each turn at the bottom: 2007 again.
    grid->SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, static_cast<pal::WORD>(-120)), 0);
    EXPECT_EQ(bottoms(), 0);
    grid->SetTopRow(6);
    for (int i = 0; i < 2; ++i)
        grid->SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, static_cast<pal::WORD>(-120)), 0);
    EXPECT_EQ(bottoms(), 2);
    owner.notices.clear();
    // The bar's down arrow scrolls a row, a press below its thumb a page; only a release
    // (SB_ENDSCROLL) with the last row shown reports.
    grid->SetTopRow(0);
    const pal::POINT arrow{(bar.left + bar.right) / 2, bar.bottom - 3};
    const pal::POINT page{(bar.left + bar.right) / 2, bar.bottom - 20};
    paltest::MousePress(*grid, arrow);
    paltest::MouseRelease(*grid, arrow);
    EXPECT_EQ(grid->GetTopRow(), 1);
    paltest::MousePress(*grid, page);
    paltest::MouseRelease(*grid, page);
    EXPECT_EQ(grid->GetTopRow(), 5);
    EXPECT_EQ(bottoms(), 0);  // rows 5 to 8: not the bottom yet
    paltest::MousePress(*grid, page);
    EXPECT_EQ(grid->GetTopRow(), 6);
    EXPECT_EQ(bottoms(), 0);  // the last row shows now, but the bar is still held
    paltest::MouseRelease(*grid, page);
    EXPECT_EQ(bottoms(), 1);
}

TEST_F(OrderGrid, SelectedRowColoursBoldColumnAndHints) {
    if (RanWithFields()) return;
    auto grid = MakeGrid(kAccKindUnmatched, 770, 300);
    grid->SetNumberRows(3);
    for (long r = 0; r < 3; ++r)
        grid->SetRowStyle(r);
    paltest::Click(*grid, Centre(*grid, 0, 1));
    CUGCell cell;
    grid->OnGetCell(0, 1, &cell);
    EXPECT_EQ(cell.GetBackColor(), zelGetColor2(10, 0));
    EXPECT_EQ(cell.GetTextColor(), zelGetColor2(11, 0));
    CUGCell bold;
    grid->OnGetCell(4, 1, &bold);  // kind 4's bold column keeps its text colour
    EXPECT_EQ(bold.GetFont(), zelGetCFont(3));
    EXPECT_EQ(bold.GetTextColor(), UG_NOCOLOR);
    CUGCell other;
    grid->OnGetCell(0, 0, &other);
    EXPECT_EQ(other.GetBackColor(), UG_NOCOLOR);
    CUGCell heading;
    grid->OnGetCell(0, -1, &heading);
    EXPECT_EQ(heading.GetBackColor(), zelGetColor2(5, 0));
    const QImage shot = paltest::Grab(*grid);
    const pal::POINT at = Centre(*grid, 6, 1);
    EXPECT_EQ(paltest::PixelAt(shot, at.x - 20, at.y), zelGetColor2(10, 0));

    // The field-9 column's hint is the owner's row hint, trimmed; other columns have none.
    owner.rowHint = "  rejected by the host  ";
    EXPECT_EQ(grid->GetHintText(9, 1), "rejected by the host");
    EXPECT_EQ(grid->GetHintText(3, 1), "");
}

TEST_F(OrderGrid, TheDataAreaWindowHoldsCellEditorsAndPassesClicksOn) {
    if (RanWithFields()) return;
    auto grid = MakeGrid(kAccKindUnmatched, 770, 300);
    grid->SetNumberRows(4);
    pal::CWnd* area = grid->GetGridWnd();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(grid->GetGridWnd(), area);
    pal::RECT rc{};
    area->GetWindowRect(&rc);
    grid->ScreenToClient(&rc);
    EXPECT_EQ(rc.top, 25);  // under the heading row
    EXPECT_EQ(rc.left, 0);

    // The editor of a view lives in the data area and covers the cell it edits.
    zeltab::CEditCell editor;
    ASSERT_TRUE(editor.Create(nullptr, nullptr, pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{}, area, 20037));
    editor.SetCell(5, 2);
    grid->SetCellWindow(5, 2, &editor);
    paltest::Grab(*grid);  // painting places the window
    pal::RECT cell{}, placed{};
    grid->GetCellRect(5, 2, &cell);
    editor.GetWindowRect(&placed);
    grid->ScreenToClient(&placed);
    EXPECT_EQ(placed.left, cell.left + 1);
    EXPECT_EQ(placed.top, cell.top + 1);
    EXPECT_EQ(placed.right, cell.right - 1);

    // A click in the data area (not on the editor) is the grid's click.
    paltest::Click(*grid, Centre(*grid, 1, 3));
    EXPECT_EQ(owner.notices, (std::vector<Notice>{{kAccGridClick, 3, 1}}));
    // The selected row shows through the data area.
    const QImage shot = paltest::Grab(*grid);
    const pal::POINT at = Centre(*grid, 6, 3);
    EXPECT_EQ(paltest::PixelAt(shot, at.x - 20, at.y), zelGetColor2(10, 0));
}

TEST_F(OrderGrid, RowActionsPlaceButtonsMarkersAndChecks) {
    if (RanWithFields()) return;
    struct Case {
        int kind;
        bool changeable, mark, cancelable;
        long changeParam, markerParam, cancelParam;  // -1: a plain cell
        bool check;
    };
    const Case cases[] = {
        {kAccKindOrderStatus, true, true, true, 2, 1, 3, true},
        {kAccKindOrderStatus, true, false, false, 2, 0, -1, false},
        {kAccKindOrderStatus, false, true, true, -1, 0, 3, true},
        {kAccKindOvernight, true, false, true, 2, 1, 3, false},  // overnight marks every changeable row
        {kAccKindOvernight, false, true, false, -1, 0, -1, false},
    };
    for (const Case& c : cases) {
        auto grid = MakeGrid(c.kind);
        grid->SetNumberRows(1);
        grid->SetRowActions(0, c.changeable, c.mark, c.cancelable);
        const auto param = [&](int field) {
            CUGCell cell;
            grid->GetCell(grid->ColumnOfField(field), 0, &cell);
            return cell.GetCellType() == 0 ? -1L : cell.GetParam();
        };
        EXPECT_EQ(param(1), c.changeParam) << c.kind << c.changeable;
        EXPECT_EQ(param(8), c.markerParam) << c.kind << c.mark;
        EXPECT_EQ(param(9), c.markerParam);
        EXPECT_EQ(param(2), c.cancelParam);
        CUGCell check;
        grid->GetCell(grid->ColumnOfField(0), 0, &check);
        EXPECT_EQ(check.GetCellType() == grid->GetCheckTypeIndex(), c.check) << c.kind;
    }
}

TEST_F(OrderGrid, ColoursFollowTheLiveStateOfTheMarkersRow) {
    if (RanWithFields()) return;
    auto grid = MakeGrid(kAccKindOrderStatus);
    grid->SetNumberRows(2);
    grid->QuickSetParam(grid->ColumnOfField(15), 0, '0');  // open: live
    grid->QuickSetParam(grid->ColumnOfField(15), 1, '2');  // matched
    grid->ApplyColors();
    CUGCell live, done, plain;
    grid->GetCell(grid->ColumnOfField(8), 0, &live);
    grid->GetCell(grid->ColumnOfField(8), 1, &done);
    grid->GetCell(grid->ColumnOfField(1), 0, &plain);
    EXPECT_NE(live.GetBorderColor(), done.GetBorderColor());
    EXPECT_EQ(done.GetBorderColor(), plain.GetBorderColor());
    EXPECT_EQ(live.GetBackColor(), zelGetColor2(8, 0));
}

TEST_F(OrderGrid, CopyPutsTheCurrentCellOnTheClipboard) {
    if (RanWithFields()) return;
    auto grid = MakeGrid(kAccKindUnmatched, 770, 300);
    grid->SetNumberRows(2);
    grid->QuickSetText(3, 1, "PTT-R");
    grid->GotoCell(3, 1);
    grid->SendMessage(pal::WM_COMMAND, 30101, 0);
    ASSERT_TRUE(pal::OpenClipboard(0));
    pal::HANDLE block = pal::GetClipboardData(pal::CF_TEXT);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(static_cast<const char*>(pal::GlobalLock(static_cast<pal::HGLOBAL>(block))), "PTT-R");
    pal::GlobalUnlock(static_cast<pal::HGLOBAL>(block));
    pal::CloseClipboard();
}

// The price and volume texts of the order status rows (draw cells, with and without the marker
// icon) stand out from their row in either theme: on rows as filled, on rows after the theme
// colours were applied, and on the selected row. The plain cells beside them as well.
TEST_F(OrderGrid, RowTextsContrastWithTheirRowInBothThemes) {
    if (RanWithFields()) return;
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    const int wasActive = preference->IsActive(), before = preference->GetColorTheme();
    preference->SetActive(1);
    for (const int theme : {0, 1}) {
        preference->SetColorTheme(theme);
        for (const bool applied : {false, true}) {
            auto grid = MakeGrid(kAccKindOrderStatus, 800, 25 + 25 * 3);
            grid->SetNumberRows(3);
            for (long r = 0; r < 3; ++r) {
                grid->SetRowStyle(r);
                grid->SetRowActions(r, true, r != 2, true);
                // A price this test's field set holds whole: a wider one is not drawn at all.
                grid->QuickSetText(grid->ColumnOfField(8), r, "2,500.00");
                grid->QuickSetText(grid->ColumnOfField(9), r, "300");
                grid->QuickSetText(grid->ColumnOfField(14), r, "PTT");
            }
            if (applied) grid->ApplyColors();
            paltest::Click(*grid, Centre(*grid, grid->ColumnOfField(14), 1));
            ASSERT_EQ(grid->GetSelectedRow(), 1);
            const QImage shot = paltest::Grab(*grid);
            for (long r = 0; r < 3; ++r) {
                for (const int field : {8, 9, 14}) {
                    pal::RECT rc{};
                    grid->GetCellRect(grid->ColumnOfField(field), r, &rc);
                    // Right of the text (which ends 5 pixels in) and above it: the row's colour.
                    const pal::COLORREF back = paltest::PixelAt(shot, rc.right - 3, rc.top + 3);
                    const QRect text(rc.left + 24, rc.top + 2, rc.right - rc.left - 24 - 4,
                                     rc.bottom - rc.top - 4);
                    ASSERT_FALSE(paltest::InkBounds(shot, back, text).isEmpty())
                        << "theme " << theme << ", row " << r << ", field " << field;
                    const double best = paltest::InkContrast(shot, back, text);
                    // Unreadable text stays below 1.5; the selected row's white on blue is 2.85.
                    EXPECT_GE(best, 2.5) << "theme " << theme << (applied ? ", applied" : "") << ", row " << r
                                         << ", field " << field << std::hex << ", back " << back;
                }
            }
        }
    }
    preference->SetColorTheme(before);
    preference->SetActive(wasActive);
}

// Below the last row each order grid shows the theme's window colour (the dark background in theme 1, not
// white), and its header texts stand out from the header in either theme.
TEST_F(OrderGrid, EmptyAreasTakeTheThemesBackgroundAndHeadersStayReadable) {
    if (RanWithFields()) return;
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    const int wasActive = preference->IsActive(), before = preference->GetColorTheme();
    preference->SetActive(1);
    for (const int theme : {0, 1}) {
        preference->SetColorTheme(theme);
        const pal::COLORREF expected = theme == 1 ? zelGetColor2(0, 0) : pal::RGB(255, 255, 255);
        for (const int kind : {kAccKindOrderStatus, kAccKindUnmatched, kAccKindMatched}) {
            auto grid = MakeGrid(kind, 1400, 300);
            grid->SetNumberRows(2);
            grid->QuickSetText(1, 0, "5001");
            const QImage shot = paltest::Grab(*grid);
            pal::RECT last{}, header{};
            grid->GetCellRect(grid->GetNumberCols() - 1, 1, &last);
            grid->GetCellRect(1, -1, &header);
            const std::string where = "theme " + std::to_string(theme) + ", kind " + std::to_string(kind);
            // Under the rows, at the left and near the right (the columns fill the width).
            for (const QPoint p : {QPoint(20, last.bottom + 20), QPoint(last.right - 30, last.bottom + 40)}) {
                ASSERT_LT(p.y(), shot.height() - 20) << where;
                EXPECT_EQ(paltest::PixelAt(shot, p.x(), p.y()), expected)
                    << where << " at " << p.x() << "," << p.y() << std::hex << " got "
                    << paltest::PixelAt(shot, p.x(), p.y());
            }
            const pal::COLORREF back = paltest::PixelAt(shot, header.left + 2, header.top + 2);
            const QRect text(header.left + 2, header.top + 2, header.right - header.left - 4,
                             header.bottom - header.top - 4);
            ASSERT_FALSE(paltest::InkBounds(shot, back, text).isEmpty()) << where;
            EXPECT_GE(paltest::InkContrast(shot, back, text), 3.0)
                << where << std::hex << ", header back " << back;
        }
    }
    preference->SetColorTheme(before);
    preference->SetActive(wasActive);
}

TEST_F(OrderGrid, RightClickShowsTheSharedMenuAndReportsTheChoiceWithTheRow) {
    if (RanWithFields()) return;
    auto grid = MakeGrid(kAccKindUnmatched, 770, 300);
    grid->SetNumberRows(6);
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (!paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; })) return;
        opened = true;
        QTest::keyClick(pal::CWnd::FromHandle(pal::GetTrackedMenuWindow()), Qt::Key_Escape);
    });
    paltest::Click(*grid, Centre(*grid, 3, 5), Qt::RightButton);
    EXPECT_TRUE(opened);
    EXPECT_EQ(owner.notices, (std::vector<Notice>{{kAccGridPopup, 0, 5}}));
}

TEST_F(OrderGrid, ExportMenuNeedsAnOwnerAndOffersExcelOnlyWhenRegistered) {
    EXPECT_EQ(ShowExportMenu(nullptr, pal::RECT{}), -1);
    const auto choose = [&](int downs) {
        QTimer::singleShot(0, [downs] {
            if (!paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; })) return;
            pal::CWnd* menu = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
            if (downs < 0) {
                QTest::keyClick(menu, Qt::Key_Escape);
                return;
            }
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
            // Enter on a greyed item chooses nothing and leaves the menu open.
            if (!paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() == 0; }, 1000))
                QTest::keyClick(pal::CWnd::FromHandle(pal::GetTrackedMenuWindow()), Qt::Key_Escape);
        });
        return ShowExportMenu(&owner, pal::RECT{10, 10, 30, 30});
    };
    EXPECT_EQ(choose(-1), 0);
    pal::CLSID clsid{};
    const bool excel = pal::SUCCEEDED(pal::CLSIDFromProgID("Excel.Application", &clsid));
    // "Export to Excel" comes first, and can be chosen only while the spreadsheet class is
    // registered; "Save as Text" is the fourth line (a separator between).
    EXPECT_EQ(choose(1), excel ? kExportToExcel : 0);
    EXPECT_EQ(choose(3), kExportSaveText);
}

TEST_F(OrderGrid, ExportLoadsTheShownColumnsWithTheirAlignments) {
    if (RanWithFields()) return;
    auto grid = MakeGrid(kAccKindMatched, 300, 300);
    grid->SetNumberRows(1);
    grid->SetRowStyle(0);
    grid->QuickSetText(0, 0, "a"), grid->QuickSetText(1, 0, "b"), grid->QuickSetText(3, 0, "hidden");
    grid->QuickSetAlignment(1, 0, 33);
    grid->QuickSetTextColor(0, 0, pal::RGB(1, 2, 3));
    struct Recorder : IDataExport {
        virtual ~Recorder() = default;
        std::vector<std::string> calls;
        void SetMergeRange(int, int, int, int) override {}
        void SetTextCell(int, int, const char*, const char*, int, int, int) override {}
        void ExportToExcelEx() override {}
        void SaveAsExcelEx(int, int, int) override {}
        void SaveAsTextEx(int, int, int) override {}
        void SetSize(int c, int r) override {
            calls.push_back("size " + std::to_string(c) + "x" + std::to_string(r));
        }
        void SetColumnWidth(int c, int w) override {
            calls.push_back("width " + std::to_string(c) + " " + std::to_string(w));
        }
        void SetHeaderCell(int c, int r, const char* t, int a, int f, int b) override {
            calls.push_back("head " + std::to_string(c) + "," + std::to_string(r) + " " + t + " " +
                            std::to_string(a) + " " + std::to_string(f) + " " + std::to_string(b));
        }
        void SetCell(int c, int r, const char* t, int a, int f, int b) override {
            calls.push_back("cell " + std::to_string(c) + "," + std::to_string(r) + " " + t + " " +
                            std::to_string(a) + " " + std::to_string(f) + " " + std::to_string(b));
        }
        void ExportToExcel() override { calls.push_back("excel"); }
        void Print() override { calls.push_back("print"); }
        void SaveAsExcel(int, int, int) override { calls.push_back("save xls"); }
        void SaveAsText(int, int, int) override { calls.push_back("save txt"); }
    } recorder;
    IDataExport* previous = zodori::SetIDataExport(&recorder);
    EXPECT_TRUE(RunGridExport(grid.get(), kPopupSaveText));
    EXPECT_FALSE(RunGridExport(grid.get(), 43001));
    zodori::SetIDataExport(previous);
    const std::string dflt = std::to_string(0x20000000);
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{
                  "size 3x2", "width 0 100", "head 0,0 A 1 " + dflt + " " + dflt, "width 1 100",
                  "head 1,0 B 1 " + dflt + " " + dflt, "width 2 100", "head 2,0 C 1 " + dflt + " " + dflt,
                  "cell 0,1 a 2 " + std::to_string(pal::RGB(1, 2, 3)) + " " + dflt,
                  "cell 1,1 b 0 " + dflt + " " + dflt, "cell 2,1  2 " + dflt + " " + dflt, "save txt"}));
}

// ---- the totals row ----

TEST_F(OrderGrid, TotalsRowHeadingsByKind) {
    if (RanWithFields()) return;
    struct Case {
        int kind;
        int headingRows, headingHeight;
        std::vector<std::pair<long, std::string>> column0;  // row, text of column 0
        std::string column1;                                // text of row -1, column 1
    };
    const Case cases[] = {
        {kAccKindPortfolioCash, 1, 25, {{-1, ""}}, "Total"},
        {kAccKindDealSummary, 3, 75, {{-1, "Buy/Sell Amount"}, {-2, "Total Sell"}, {-3, "Total Buy"}}, ""},
        {kAccKindOrderStatus, 1, 25, {{-1, ""}}, ""},
    };
    for (const Case& c : cases) {
        CAccSumGrid sum(&owner);
        sum.SetViewKind(c.kind);
        ASSERT_TRUE(sum.CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 300, 100}, &owner, 20034));
        sum.MoveWindow(0, 0, 400, 100);  // the widths follow a size change
        EXPECT_EQ(sum.GetTH_NumberRows(), c.headingRows) << c.kind;
        EXPECT_EQ(sum.GetTH_Height(), c.headingHeight);
        EXPECT_EQ(sum.GetNumberRows(), 0);
        for (const auto& [row, text] : c.column0)
            EXPECT_EQ(sum.QuickGetText(0, row), text) << c.kind << " " << row;
        EXPECT_EQ(sum.QuickGetText(1, -1), c.column1);
        if (c.kind == kAccKindPortfolioCash) {
            CUGCell cell;
            sum.GetCell(1, -1, &cell);
            EXPECT_EQ(cell.GetAlignment(), 36);
            sum.GetCell(2, -1, &cell);
            EXPECT_EQ(cell.GetAlignment(), 34);
            // The widths line up with the order grid's at the same width.
            EXPECT_EQ(sum.GetColWidth(0), 100);
            EXPECT_EQ(sum.GetColWidth(3), 100);
        }
    }
}

TEST_F(OrderGrid, TotalsRowShowsTheSharedMenuOnlyUnderAnMdiChild) {
    if (RanWithFields()) return;
    const auto rightClickOpens = [&](pal::CWnd* parent) {
        CAccSumGrid sum(parent);
        EXPECT_TRUE(sum.CreateGrid(pal::WS_VISIBLE, pal::RECT{0, 0, 300, 50}, parent, 20034));
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (!paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }, 1500)) return;
            opened = true;
            QTest::keyClick(pal::CWnd::FromHandle(pal::GetTrackedMenuWindow()), Qt::Key_Escape);
        });
        // The kit's right-click notices on the totals (heading) row, press and release.
        pal::RECT rc{0, 0, 100, 25};
        pal::POINT at{50, 10};
        sum.OnTH_RClicked(0, -1, 1, &rc, &at, 0);
        sum.OnTH_RClicked(0, -1, 0, &rc, &at, 0);
        paltest::WaitUntil([&] { return opened; }, 1600);
        return opened;
    };
    EXPECT_FALSE(rightClickOpens(&owner));
    pal::CMDIFrameWnd frame;
    ASSERT_TRUE(
        frame.CreateFrame("frame", pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE, pal::RECT{0, 0, 600, 400}));
    ASSERT_TRUE(frame.CreateClient());
    pal::CMDIChildWnd child;
    ASSERT_TRUE(child.Create("child", &frame, pal::RECT{0, 0, 400, 200}));
    EXPECT_TRUE(rightClickOpens(&child));
}

// ---- the in-cell editor ----

TEST_F(OrderBase, EditCellTurnsTheEditorsEventsIntoNoticesTaggedWithTheCell) {
    OwnerWindow view;
    zeltab::CEditCell cell;
    EXPECT_EQ(cell.Notify(100, 0), 1);  // nobody to tell
    ASSERT_TRUE(cell.Create(nullptr, nullptr, pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{10, 10, 110, 35},
                            &view, 20037));
    cell.SetNotifyWindow(view.GetSafeHwnd());
    cell.SetCell(3, 12);
    const auto event = [&](int code, int id = zeltab::kEditCellEditorId) {
        return cell.SendMessage(kCtrlEvent,
                                pal::MAKEWPARAM(static_cast<pal::WORD>(id), static_cast<pal::WORD>(code)), 0);
    };
    // Enter answered 0: the view hears 100, then 2004; a focus loss while it handles 2004 is kept
    // from it. Answered 1: no 2004.
    view.answer = [&](const Notice& n) -> pal::LRESULT {
        if (n.code == zeltab::kEditCellCommit) event(121);
        return 0;
    };
    EXPECT_EQ(event(100), 0);
    view.answer = [](const Notice&) -> pal::LRESULT { return 1; };
    event(101);
    view.answer = {};
    event(121);
    event(126);
    event(127);
    event(126, 2301);  // another control
    event(55);         // another event
    const int high = 12, low = 3;
    EXPECT_EQ(view.notices, (std::vector<Notice>{{100, high, low},
                                                 {zeltab::kEditCellCommit, high, low},
                                                 {101, high, low},
                                                 {121, high, low},
                                                 {zeltab::kEditCellTab, high, low},
                                                 {zeltab::kEditCellBackTab, high, low}}));
    // The text goes to the editor and comes back as shown.
    cell.SetText("125");
    EXPECT_NE(cell.GetText().find("125"), std::string::npos) << cell.GetText();
    // The wheel over the editor's field leaves the entry as typed (the editor's own default turns
    // the wheel into Up and Down keys, which step the number).
    const std::string typed = cell.GetText();
    pal::CWnd* field = cell.GetEditor()->GetWnd()->GetDlgItem(100);
    ASSERT_NE(field, nullptr);
    for (const short delta : {120, -120}) {
        pal::MSG wheel{field->m_hWnd, pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, static_cast<pal::WORD>(delta)),
                       0};
        field->PreTranslateMessage(&wheel);
        view.PostMessage(WM_ACCGRID_NOTIFY, 9999, 0);  // after any key the wheel posted
        ASSERT_TRUE(zcc_test::PumpUntil([&] { return view.notices.back().code == 9999; }, zcc_test::kLong));
        EXPECT_EQ(cell.GetText(), typed) << delta;
    }
}

// ---- the check glyph ----

TEST_F(OrderBase, CheckGlyphPixelsByStateSelectionAndTheme) {
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    ASSERT_NE(preference, nullptr);
    const int before = preference->GetColorTheme();
    const int wasActive = preference->IsActive();
    preference->SetActive(1);  // the theme is the preferences' only while they are active
    const pal::COLORREF white = pal::RGB(255, 255, 255);
    // Glyph points (from the top-left corner): on the disc, in the tick hole, on the ring, inside
    // the ring, on edge A, on edge B.
    const pal::POINT disc{7, 1}, hole{10, 4}, ring{6, 0}, inside{7, 7}, edgeA{5, 0}, edgeB{4, 0};
    for (int theme : {0, 1}) {
        preference->SetColorTheme(theme);
        const auto lighten = [](pal::COLORREF c) { return RgbGetColor(c, 0.1f, 0.05f, 0); };
        const auto darken = [](pal::COLORREF c) { return RgbGetColor(c, -0.1f, -0.05f, 0); };
        for (bool selected : {false, true}) {
            for (int value : {1, 0}) {
                paltest::ImageDC dc(15, 15, white);
                DrawCheckGlyph(&dc, pal::RECT{0, 0, 15, 15}, value, selected);
                const auto at = [&](pal::POINT p) { return dc.Pixel(p.x, p.y); };
                const std::string what =
                    std::to_string(theme) + (selected ? " selected " : " ") + std::to_string(value);
                const pal::COLORREF c50 = zelGetColor2(50, 0);
                if (value != 0) {
                    pal::COLORREF edge =
                        theme == 0 ? (selected ? zelGetColor2(8, 0) : lighten(c50)) : darken(c50);
                    EXPECT_EQ(at(edgeA), edge) << what;
                    EXPECT_EQ(at(edgeB), edge) << what;
                    EXPECT_EQ(at(disc), selected ? edge : c50) << what;
                    EXPECT_EQ(at(hole), white) << what;  // the tick shows the background
                } else {
                    pal::COLORREF c = theme != 0 ? zelGetColor2(2, 0) : zelGetColor2(selected ? 8 : 29, 0);
                    EXPECT_EQ(at(ring), c) << what;
                    EXPECT_EQ(at(inside), white) << what;
                    const pal::COLORREF a = theme == 0 ? lighten(c) : darken(c);
                    EXPECT_EQ(at(edgeA), a) << what;
                    EXPECT_EQ(at(edgeB), theme == 1 ? darken(a) : a) << what;
                }
            }
        }
    }
    // The cell type: the number truncated is the state, a selected-row background the look.
    preference->SetColorTheme(0);
    CUGChkBoxType type;
    for (const auto& [number, checked] : {std::pair{0.9, false}, {1.0, true}, {-1.0, true}, {0.0, false}}) {
        paltest::ImageDC dc(21, 21, white);
        CUGCell cell;
        cell.SetNumber(number);
        cell.SetBackColor(zelGetColor2(10, 0));
        pal::RECT rc{0, 0, 21, 21};
        type.OnDraw(&dc, &rc, 0, 0, &cell, 0, 0);
        // The glyph's corner is at (3, 3); (7, 3) from it lies on the disc and inside the ring.
        EXPECT_EQ(dc.Pixel(3 + 7, 3 + 3) != zelGetColor2(10, 0), checked) << number;
        EXPECT_EQ(cell.GetBorder(), 12);
    }
    preference->SetColorTheme(before);
    preference->SetActive(wasActive);
}

TEST_F(OrderBase, DrawCellsPaintTextAndButtonsByTheirKind) {
    CAccGrid grid(nullptr);
    CUGDrawType* type = grid.GetCancelType();
    type->m_ctrl = &grid;
    const pal::COLORREF back = pal::RGB(250, 250, 250);
    {
        paltest::ImageDC dc(80, 25, back);
        CUGCell cell;
        cell.SetBackColor(back);
        cell.SetText("1,000");
        cell.SetParam(0);
        pal::RECT rc{0, 0, 80, 25};
        type->OnDraw(&dc, &rc, 0, 0, &cell, 0, 0);
        const QRect ink = paltest::InkBounds(dc.Image(), back, QRect(1, 1, 78, 22));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_LE(ink.right(), 80 - 5);  // right-aligned, 5 pixels in
        EXPECT_GT(ink.left(), 30);
    }
    for (const int look : {0, 1}) {
        // A marker with its flag: an 18 x 18 icon 4 pixels in (its dark form in theme 1), then
        // the text at the right.
        jxcfg::IPreference* preference = mcfg_GetIPreference();
        const int wasActive = preference->IsActive(), theme = preference->GetColorTheme();
        preference->SetActive(1);
        preference->SetColorTheme(look);
        paltest::ImageDC dc(80, 25, back);
        CUGCell cell;
        cell.SetBackColor(back);
        cell.SetText("7");
        cell.SetParam(1);
        pal::RECT rc{0, 0, 80, 25};
        type->OnDraw(&dc, &rc, 0, 0, &cell, 0, 0);
        const QRect icon = paltest::InkBounds(dc.Image(), back, QRect(1, 1, 30, 22));
        ASSERT_FALSE(icon.isEmpty());
        EXPECT_GE(icon.left(), 4);
        EXPECT_LE(icon.right(), 4 + 17);
        EXPECT_FALSE(paltest::InkBounds(dc.Image(), back, QRect(50, 1, 26, 22)).isEmpty());
        preference->SetColorTheme(theme);
        preference->SetActive(wasActive);
    }
    for (const long kind : {2L, 3L}) {
        // The Change and Cancel buttons: an 18 x 18 icon centred.
        paltest::ImageDC dc(60, 25, back);
        CUGCell cell;
        cell.SetBackColor(back);
        cell.SetParam(kind);
        pal::RECT rc{0, 0, 60, 25};
        type->OnDraw(&dc, &rc, 0, 0, &cell, 0, 0);
        const QRect ink = paltest::InkBounds(dc.Image(), back, QRect(1, 1, 58, 22));
        ASSERT_FALSE(ink.isEmpty()) << kind;
        EXPECT_GE(ink.left(), 21) << kind;
        EXPECT_LE(ink.right(), 21 + 18) << kind;
    }
}

// ---- the account panel ----

class AccPanel : public OrderBase, public IAccTab {
protected:
    void SetAccount(const char* account) override { hostAccounts.emplace_back(account); }
    void SetDisplayMode(int mode) override { modes.push_back(mode); }
    void Make(int type, const std::vector<std::string>& accounts) {
        SignOnAs(source, type, accounts);
        panel = std::make_unique<CAccInfoWnd>();
        ASSERT_TRUE(panel->Create(nullptr, nullptr, pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 900, 25},
                                  &window, kAccInfoPanelId));
        panel->SetHost(this);
    }
    std::string Label(int id) { return panel->GetLabel(id)->GetText(); }
    bool SeeMoreShown() { return panel->GetSeeMoreButton()->GetWnd()->IsWindowVisible() != pal::FALSE; }
    void Post(const zeldata::tagTIACCINFO& record) {
        panel->SendMessage(zeldata::WM_TI_ACCINFO, 0, reinterpret_cast<pal::LPARAM>(&record));
    }
    paltest::HostWindow window{920, 60};
    std::unique_ptr<CAccInfoWnd> panel;
    std::vector<std::string> hostAccounts;
    std::vector<int> modes;
};

TEST_F(AccPanel, FiguresOfItsOwnAccountByType) {
    Make(3, {"1234567C"});
    panel->SetAccount("1234567");
    zeldata::tagTIACCINFO other{"7654321", 'C', {1, 2, 3, 4, 5, 6, 7}};
    Post(other);
    EXPECT_EQ(Label(20014), "");
    zeldata::tagTIACCINFO unnamed{"", 'C', {1, 2, 3, 4, 5, 6, 7}};
    Post(unnamed);
    EXPECT_EQ(Label(20014), "");

    zeldata::tagTIACCINFO cash{"1234567", 'C', {123456789, 100, -5000, 4, 250000, 6, 700}};
    Post(cash);
    EXPECT_EQ(Label(20014), "1,234,567.89");  // credit limit
    EXPECT_EQ(Label(20016), "1.00");          // line available
    EXPECT_EQ(Label(20020), "-50.00");        // cash balance
    EXPECT_EQ(Label(20018), "2,500.00");      // cash available
    EXPECT_EQ(Label(20019), "Cash Balance :");
    EXPECT_FALSE(SeeMoreShown());
    EXPECT_EQ(panel->GetCurrentRecord(), &cash);

    zeldata::tagTIACCINFO credit{"1234567", 'B', {0, 0, -5000, 0, 0, 0, 98765}};
    Post(credit);
    EXPECT_EQ(Label(20019), "EE :");
    EXPECT_EQ(Label(20020), "987.65");  // EE in place of the cash balance
    EXPECT_TRUE(SeeMoreShown());

    // A refresh clears the figures; an account longer than 7 characters asks for nothing.
    EXPECT_EQ(panel->RequestAccountInfo(), 1);
    EXPECT_EQ(Label(20014), "");
    panel->SetAccount("");
    EXPECT_EQ(panel->GetAccount(), "");
    EXPECT_EQ(panel->RequestAccountInfo(), 0);
}

TEST_F(AccPanel, CaptionsFollowTheSignOnAccountsType) {
    Make(1, {"1111111C", "2222222H", "3333333B", "4444444X"});
    struct Case {
        const char* account;
        const char* caption;
        bool seeMore;
    };
    // An unknown type keeps the captions of the account before it.
    const Case cases[] = {{"3333333", "EE :", true},
                          {"4444444", "EE :", false},
                          {"2222222", "Cash Balance :", false},
                          {"3333333", "EE :", true},
                          {"1111111", "Cash Balance :", false}};
    for (const Case& c : cases) {
        panel->SetAccount(c.account);
        EXPECT_EQ(Label(20019), c.caption) << c.account;
        EXPECT_EQ(SeeMoreShown(), c.seeMore) << c.account;
    }
}

TEST_F(AccPanel, AChosenValidAccountRefreshesLinksAndTellsTheHost) {
    Make(1, {"1234567C", "7654321C"});
    panel->SetAccount("7654321");
    IGlobal* global = vdd_GetIGlobal();
    ASSERT_NE(global, nullptr);
    global->SetGlobalCode(1, "none");
    panel->SendMessage(kCtrlEvent, pal::MAKEWPARAM(kAccInfoEditorId, 116), 0);
    EXPECT_EQ(hostAccounts, (std::vector<std::string>{"7654321"}));
    std::string code;
    global->GetGlobalCode(1, code);
    EXPECT_EQ(code, "7654321");
    // Other controls and events do nothing.
    panel->SendMessage(kCtrlEvent, pal::MAKEWPARAM(kAccInfoEditorId, 55), 0);
    panel->SendMessage(kCtrlEvent, pal::MAKEWPARAM(20041, 116), 0);
    EXPECT_EQ(hostAccounts.size(), 1u);
    // The details toggle tells the host the new state.
    panel->SendMessage(pal::WM_COMMAND, kAccInfoToggleId, 0);
    panel->SendMessage(pal::WM_COMMAND, kAccInfoToggleId, 0);
    EXPECT_EQ(modes, (std::vector<int>{1, 0}));
}

TEST_F(AccPanel, RepliesItNeverAskedForAndDetailLines) {
    Make(3, {});
    std::vector<std::string> boxes;
    pal::SetMessageBoxHook([&](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
        boxes.push_back(std::string(text) + "|" + std::string(caption));
        return 1;
    });
    struct Case {
        pal::WPARAM id;
        pal::LRESULT result;
        std::size_t boxes;
    };
    for (const Case& c : {Case{10, 0, 0}, Case{0x7FFFFFFF, 0, 0}, Case{5, -1, 0}, Case{0, -1, 1}}) {
        EXPECT_EQ(panel->SendMessage(2025, c.id, 0), c.result) << c.id;
        EXPECT_EQ(boxes.size(), c.boxes) << c.id;
    }
    EXPECT_EQ(boxes[0], "An error occurred during the service communication process.|Quillbarrow");
    EXPECT_EQ(panel->SendMessage(2031, 1, 0), 1);

    struct Lines {
        int width;
        bool empty;
        int lines;
    };
    for (const Lines& l :
         {Lines{2500, false, 3}, Lines{2000, false, 2}, Lines{20, true, 0}, Lines{999, false, 1}})
        EXPECT_EQ(AccInfoDetailLines(l.width, l.empty), l.lines) << l.width;
    EXPECT_EQ(panel->GetDetailsHeight(), 0);  // hidden
}

TEST_F(AccPanel, CreditBalanceDialogTitleSizeAndMarginTable) {
    Make(3, {});
    CAccInfoMoreDlg dialog(panel.get());
    dialog.SetAccount("1234567");
    ASSERT_TRUE(dialog.CreateDlg(panel.get()));
    EXPECT_EQ(dialog.GetWindowText(), "1234567  (Credit Balance)");
    pal::RECT rc;
    dialog.GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 600);
    EXPECT_EQ(rc.bottom - rc.top, zelGetControlHeight(0) + 2 * zelGetControlVGap() + 586);
    EXPECT_LT(dialog.GetRequestId(), 10);  // no road: nothing was sent

    Layout reply(370);
    reply.I64(31, 100).I64(47, 150).I64(135, 20000).I64(143, 100).I64(151, 12345).I64(15, 123456789);
    reply.Text(183, "  Call   ");
    std::string bytes = reply.Bytes();
    ZEVU_JXVDSACCOUNTINFOCBINQ_RQ_OUTPUT0 record;
    std::memcpy(&record, bytes.data(), sizeof record);
    ConvertAccountInfoCbReply(record);
    dialog.ShowReply(record);
    CAccInfoMoreGrid* grid = dialog.GetGrid();
    ASSERT_NE(grid, nullptr);
    struct Cell {
        int col;
        long row;
        std::string text;
    };
    const Cell cells[] = {{1, 0, "1234567"},  {1, 1, "1,234,567.89"}, {1, 21, "1.5000"},  // 150 / 100
                          {3, 14, "-198.50"}, {3, 16, "0.50"},        {3, 17, "1.23"},    // 12345 / 10000
                          {3, 12, "Call"},    {0, 9, "Assets "},      {2, 14, "Shortage Call "}};
    for (const Cell& c : cells)
        EXPECT_EQ(grid->QuickGetText(c.col, c.row), c.text) << c.col << "," << c.row;
    // Equity 12345 and Call Margin 20000 make a Shortage Call of -76.55.
    reply.I64(47, 12345).I64(31, 0);
    bytes = reply.Bytes();
    std::memcpy(&record, bytes.data(), sizeof record);
    ConvertAccountInfoCbReply(record);
    dialog.ShowReply(record);
    EXPECT_STREQ(grid->QuickGetText(3, 14), "-76.55");
    EXPECT_STREQ(grid->QuickGetText(1, 21), "0.0000");  // no assets: no division

    // Enter and Escape do nothing.
    for (int key : {pal::VK_RETURN, pal::VK_ESCAPE}) {
        pal::MSG msg{};
        msg.hwnd = dialog.GetSafeHwnd();
        msg.message = pal::WM_KEYDOWN;
        msg.wParam = static_cast<pal::WPARAM>(key);
        EXPECT_EQ(dialog.PreTranslateMessage(&msg), pal::TRUE);
    }
    // Every caption cell on the caption colour, values on white.
    CUGCell caption, value;
    grid->OnGetCell(0, 5, &caption);
    grid->OnGetCell(3, 5, &value);
    EXPECT_EQ(caption.GetBackColor(), pal::RGB(223, 225, 229));
    EXPECT_EQ(value.GetBackColor(), pal::RGB(255, 255, 255));
    EXPECT_EQ(value.GetTextColor(), pal::RGB(23, 43, 77));
    dialog.DestroyWindow();
}

}  // namespace
