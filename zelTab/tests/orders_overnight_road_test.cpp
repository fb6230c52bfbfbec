// The overnight orders view over the real road: cell 3057 made by the tab container's factory,
// WexMain32 in this process, QBWexServer started through COM and hostsim answering from the
// big-endian fixtures each test writes. The list and its pages, the rows, the filters and the
// clicks; the change and the cancel of an order through the real order confirmation, which takes
// the PIN while the test types it, and the order's reply.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../zelcommondlg/src/orderconfirm.h"
#include "fieldfile_testing.h"
#include "log_capture.h"
#include "orders/accgrid.h"
#include "orders/editcell.h"
#include "orders/overnight.h"
#include "orders_dialogs.h"
#include "orders_overnight_rows.h"
#include "orders_testing.h"
#include "pal/controls/combobox.h"
#include "pal/msgbox.h"
#include "pal/process.h"
#include "paltest/guitest.h"
#include "pwctl/pwctl.h"
#include "qbtest.h"
#include "road.h"
#include "tabwnd.h"
#include "wexe2e/stdio_to_file.h"
#include "zelManage/preference.h"
#include "zelcontrol/combobox.h"
#include "zelcontrol/priceeditor.h"
#include "zelcore_testing.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orders_test::DialogSteps;
using ordertest::WindowFont;
using overnight_test::ReplyBytes;
using overnight_test::RowSpec;
using zcc_test::BE32;
using zcc_test::HostReply;
using zcc_test::kLong;
using zcc_test::PumpUntil;

constexpr char kList[] = "jxvds.offorder.status.inq";
constexpr char kOrder[] = "jxvds.stkord.prc";
constexpr char kConfirmTitle[] = "Order check";

// The installation root's System folder takes the shipped field file.
void WriteFieldSet(zctest::InstallRoot& root) {
    fieldtest::PlaceFieldFile(root.Trade() + "/System");
}

// The tab screen's frame: keeps every code that the screen publishes (9445).
class FrameWindow : public paltest::HostWindow {
public:
    FrameWindow() : paltest::HostWindow(900, 600) {}
    std::vector<CodeEditItem> published;
    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (msg == WM_ZELTAB_GLOBALCODE) {
            published.push_back(*reinterpret_cast<const CodeEditItem*>(lParam));
            return 0;
        }
        return paltest::HostWindow::WindowProc(msg, wParam, lParam);
    }
};

struct Box {
    std::string text, caption;
};

class OvernightRoad : public zcc_test::RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        if (HasFatalFailure()) return;
        // Run again inside an installation root (for its field file), this program's libraries
        // come from the root's trade folder, and so do the server's: the host key goes there.
        if (std::getenv("ZELCORE_CHILD") != nullptr) {
            trade = zctest::ChildTrade();
            fs::create_directories(trade + "/System Data");
        }
        mcfg_GetIPreference()->SetActive(1);
        mcfg_SetAccountPINSave(0, "");
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
            boxes.push_back({std::string(text), std::string(caption)});
            return pal::IDOK;
        });
        AcceptOrders();
    }
    void TearDown() override {
        // The caller of the factory owns the cell and takes it off the screen's links.
        if (tab != nullptr && cell) tab->UnlinkCell(cell.get(), 0);
        if (view != nullptr) view->DestroyWindow();
        cell.reset();
        if (tab != nullptr) tab->Destroy();
        vdd_SetESCKeyEnable(1);
        RoadTest::TearDown();
    }

    void AcceptOrders() const {
        qbtest::WriteFile(fixtures + "/rq/" + kOrder,
                          "hexdata " + wexe2e::Hex(std::string(230, '\0')) + "\n");
    }

    // A sign-on whose accounts carry the kinds given (the byte after each account number).
    void SignOnWithKinds(int type, const std::vector<std::pair<std::string, char>>& accounts) {
        std::vector<std::string> numbers;
        for (const auto& a : accounts)
            numbers.push_back(a.first);
        std::string record = type == 1 ? wexe2e::SignOnRecord(1, "cust01", "C0012345", "Hong", numbers)
                                       : wexe2e::SignOnRecord(3, "staff01", "", "Kim", numbers);
        for (std::size_t i = 0; i < accounts.size(); ++i)
            record[390 + 150 * i + 7] = accounts[i].second;
        userType = type;
        SignOn(record);
    }

    // The tab screen and cell 3057 from its container's factory, laid out 800 x 500.
    void MakeView() {
        tab = new CTabWnd();
        ASSERT_TRUE(tab->Create(5, 0, 0, 800, 500, frame.m_hWnd, 7000, kTabScreenDefaultWindowId));
        cell.reset(tab->GetCell(3057, &frame, nullptr));
        view = dynamic_cast<COvernightWnd*>(cell.get());
        ASSERT_NE(view, nullptr);
        view->MoveWindow(0, 0, 880, 560);
        grid = view->GetGrid();
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->GetNumberCols(), 11);
    }

    // Waits until the view has read the reply to its list request and holds `rows` rows.
    void WaitRows(std::size_t rows) {
        ASSERT_TRUE(
            PumpUntil([&] { return view->GetListRequest() == 0 && view->GetRowCount() == rows; }, kLong))
            << "rows " << view->GetRowCount() << " request " << view->GetListRequest() << "\n"
            << (host->Read(), host->Out());
    }
    void WaitRequests(const std::string& subject, int n) {
        ASSERT_TRUE(host->WaitForCount({"RQ", "subject=" + subject + " "}, n)) << host->Out();
        ASSERT_TRUE(PumpUntil([&] { return !Received(subject, n).empty(); }, kLong));
    }

    // The list in two pages: the first, orders 1 to 500, claims 900 rows and continues under key
    // "K123456789"; the second page, orders 900 to 902, answers that key.
    void WriteTwoPages() const {
        std::vector<RowSpec> first(500), second(3);
        for (int i = 0; i < 500; ++i)
            first[static_cast<std::size_t>(i)].orderNo = i + 1;
        for (int i = 0; i < 3; ++i)
            second[static_cast<std::size_t>(i)].orderNo = 900 + i;
        qbtest::WriteFile(fixtures + "/rq/" + kList,
                          "reply 64 " + wexe2e::Hex("K123456789") + "\nhexdata " +
                              wexe2e::Hex(ReplyBytes(second)) + "\nreply\nhexdata " +
                              wexe2e::Hex(ReplyBytes(first, 900, "K123456789", 'N', 0x0102)) +
                              "\ncontinues\n");
    }
    int Col(int field) const { return grid->ColumnOfField(field); }
    std::string Text(int field, long row) const { return grid->QuickGetText(Col(field), row); }

    // A left click on a cell of the grid, as the mouse gives it.
    void Click(int field, long row) {
        pal::RECT rc{};
        ASSERT_EQ(grid->GetCellRect(Col(field), row, &rc), UG_SUCCESS);
        const pal::LPARAM at =
            static_cast<pal::LPARAM>(((rc.top + rc.bottom) / 2) << 16 | (rc.left + rc.right) / 2);
        grid->SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, at);
        grid->SendMessage(pal::WM_LBUTTONUP, 0, at);
    }
    // Types into the cell editor and ends the entry with the editor's own notice.
    void TypeAndEnd(const std::string& text, int code = zeltab::kEditCellEnter) {
        zeltab::CEditCell* edit = view->GetEditCell();
        edit->SetText(text);
        edit->Notify(code,
                     static_cast<pal::LPARAM>((edit->GetRow() & 0xFFFF) << 16 | (edit->GetCol() & 0xFFFF)));
    }
    // The lines the running confirmation shows. The dialog library keeps its class's type
    // information to itself (it exports its entries only), so the sanitizer's check of this
    // downcast, which would need it, is left out here, and only here.
    __attribute__((no_sanitize("vptr"))) static std::vector<std::string> DialogLines(pal::CWnd& dlg) {
        auto& confirm = static_cast<COrderConfirm&>(dlg);
        std::vector<std::string> lines;
        for (int i = 0; i < 7; ++i)
            lines.push_back(confirm.Line(i));
        return lines;
    }

    std::vector<Box> boxes;
    FrameWindow frame;
    CTabWnd* tab = nullptr;
    std::unique_ptr<ICellCommon> cell;
    COvernightWnd* view = nullptr;
    CAccGrid* grid = nullptr;
};

// ---- the list ----

// The first page with the account's kind byte, the next one on the grid's bottom with the whole
// continuation and flag 0x40, none while a page is on its way or when no more data follows; a
// count over 500 takes the 500 rows sent. A customer's empty account asks for all accounts, a
// staff login asks nothing until an account is picked.
TEST_F(OvernightRoad, PagesFollowTheContinuationOfTheLastReply) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    WriteTwoPages();
    Connect();
    SignOnWithKinds(1, {{"1234567", 'C'}, {"7654321", 'H'}});
    MakeView();

    // The factory's notice: a customer's empty account asks for every account's orders.
    WaitRequests(kList, 1);
    const std::string rq1 = Received(kList, 1);
    ASSERT_EQ(rq1.size(), 80u);
    EXPECT_EQ(rq1.substr(0, 7), std::string("cust01\0", 7));
    EXPECT_EQ(BE32(rq1, 45), 1);
    EXPECT_EQ(rq1.substr(49, 10), std::string(10, '\0'));
    EXPECT_EQ(rq1.substr(60), std::string(20, '\0'));
    EXPECT_NE(RqLine(kList, 1).find(" flags=0 enc=0 screen=04004 "), std::string::npos) << RqLine(kList, 1);
    WaitRows(500);
    EXPECT_TRUE(view->HasNext());
    EXPECT_EQ(view->GetContinuation().key, "K123456789");
    EXPECT_EQ(grid->GetNumberRows(), 500);
    EXPECT_EQ(Text(3, 499), "500");

    // The grid's bottom: the next page, once.
    grid->GetOwnerWnd()->SendMessage(WM_ACCGRID_NOTIFY, kAccGridBottom, 0);
    ASSERT_GE(view->GetListRequest(), 10);
    grid->GetOwnerWnd()->SendMessage(WM_ACCGRID_NOTIFY, kAccGridBottom, 0);
    WaitRequests(kList, 2);
    const std::string rq2 = Received(kList, 2);
    EXPECT_EQ(rq2.substr(0, 60), rq1.substr(0, 60));
    EXPECT_EQ(BE32(rq2, 60), 0x0102);
    EXPECT_EQ(rq2.substr(64, 10), "K123456789");
    EXPECT_EQ(rq2[74], 'N');
    // User flag 0x40 travels as the request's continuation flag.
    EXPECT_NE(RqLine(kList, 2).find(" flags=80 "), std::string::npos) << RqLine(kList, 2);
    WaitRows(503);
    EXPECT_FALSE(view->HasNext());
    EXPECT_EQ(Text(3, 500), "900");
    EXPECT_EQ(grid->GetNumberRows(), 503);
    grid->GetOwnerWnd()->SendMessage(WM_ACCGRID_NOTIFY, kAccGridBottom, 0);
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(Requests(kList), 2);
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(tab->m_hWnd), 0);

    // An account picked in the panel: its own kind byte, and the tab screen keeps the account.
    view->SetAccount("7654321");
    // A first page forgets the earlier continuation and rows as it is asked for, before any
    // reply (the host's answer to it is the first page again, which continues).
    EXPECT_FALSE(view->HasNext());
    EXPECT_EQ(view->GetRowCount(), 0u);
    WaitRequests(kList, 3);
    const std::string rq3 = Received(kList, 3);
    EXPECT_EQ(rq3.substr(49, 10), std::string("7654321\0\0\0", 10));
    EXPECT_EQ(rq3[59], 'H');
    EXPECT_EQ(BE32(rq3, 60), 0);
    WaitRows(500);
    EXPECT_TRUE(boxes.empty());
}

// The request layer's failure notice (a reply with id 0) while the next page is out ends its wait
// level and forgets it: the grid's bottom asks for that page again, and the failed request's reply,
// when it comes all the same, is not read.
TEST_F(OvernightRoad, TheFailureNoticeEndsTheWaitAndTheBottomAsksAgain) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    WriteTwoPages();
    Connect();
    SignOnWithKinds(1, {{"1234567", 'C'}});
    MakeView();
    WaitRows(500);
    ASSERT_TRUE(view->HasNext());
    host->Command(std::string("hold ") + kList);
    grid->GetOwnerWnd()->SendMessage(WM_ACCGRID_NOTIFY, kAccGridBottom, 0);
    WaitRequests(kList, 2);
    ASSERT_GE(view->GetListRequest(), 10);
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(tab->m_hWnd), 1);
    view->SendMessage(2025, 0, 0);
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(tab->m_hWnd), 0);
    EXPECT_EQ(view->GetListRequest(), 0);
    grid->GetOwnerWnd()->SendMessage(WM_ACCGRID_NOTIFY, kAccGridBottom, 0);
    WaitRequests(kList, 3);
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(tab->m_hWnd), 1);
    host->Command(std::string("release ") + kList);
    WaitRows(503);
    ASSERT_TRUE(host->WaitForCount({"RP ", std::string("subject=") + kList + " "}, 3)) << host->Out();
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(view->GetRowCount(), 503u) << "the failed request's page was read as well";
    EXPECT_EQ(pwctl::CQBWaitCursor::GetWaitCursorCount(tab->m_hWnd), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OvernightRoad, AStaffLoginAsksOnlyForAnAccount) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    WriteReplies(kList, {{ReplyBytes({RowSpec{}})}});
    Connect();
    SignOnWithKinds(3, {{"1234567", 'B'}});
    MakeView();
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(Requests(kList), 0);
    // Code 2 with "0" empties the account and asks nothing; code 3 then asks nothing either.
    CodeEditItem item;
    item.account = "0";
    view->OnCellNotify(&item, 2);
    view->OnCellNotify(nullptr, 3);
    EXPECT_EQ(view->GetAccount(), "");
    EXPECT_LT(view->GetListRequest(), 10);
    item.account = "1234567";
    view->OnCellNotify(&item, 2);
    view->OnCellNotify(nullptr, 3);
    WaitRequests(kList, 1);
    const std::string rq = Received(kList, 1);
    EXPECT_EQ(rq.substr(0, 8), std::string("staff01\0", 8));
    EXPECT_EQ(BE32(rq, 45), 3);
    EXPECT_EQ(rq[59], 'B');
    WaitRows(1);
}

// The host's refusal shows its text and keeps nothing; a reply with id 0 is no list reply.
TEST_F(OvernightRoad, ARefusalIsShownAndAReplyOfIdZeroIsIgnored) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    WriteReplies(kList, {{ReplyBytes({RowSpec{}, RowSpec{}})}, {"", false, "00042 Account locked."}});
    Connect();
    SignOnWithKinds(1, {{"1234567", 'C'}});
    MakeView();
    WaitRows(2);
    view->SendMessage(2025, 0, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(view->GetRowCount(), 2u);
    view->OnCellNotify(nullptr, 6);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, kLong)) << (host->Read(), host->Out());
    EXPECT_NE(boxes[0].text.find("Account locked."), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, zelGetProductName());
    EXPECT_EQ(view->GetRowCount(), 0u);
    EXPECT_EQ(view->GetListRequest(), 0);
}

// ---- rows, filters and clicks ----

std::vector<RowSpec> EdgeRows() {
    std::vector<RowSpec> rows(6);
    rows[0].orderNo = 11, rows[0].symbol = "ABC", rows[0].trustee = "2 ", rows[0].price = 12345678;
    rows[0].volume = 1500;
    rows[1].orderNo = 12, rows[1].status = "X", rows[1].side = 'S', rows[1].price = 0,
    rows[1].condition = 'A';
    rows[1].time = "0930", rows[1].locked = 'Y';
    rows[2].orderNo = 13, rows[2].status = "   ", rows[2].price = 0, rows[2].account = "7654321";
    rows[3].orderNo = 14, rows[3].side = 'Q', rows[3].symbol = "ABCDEFGHIJKLMNOPQRST",
    rows[3].account = "1234567890";
    rows[4].orderNo = 15, rows[4].side = 'S', rows[4].symbol = "KBANK";
    rows[5].orderNo = 16, rows[5].symbol = "KBANK";
    return rows;
}

TEST_F(OvernightRoad, RowsShowTheirTextsAndButtonsAndFiltersAskNothing) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    std::vector<RowSpec> later = EdgeRows();
    later.resize(1);
    later[0].account = "7654321";
    WriteReplies(kList, {{ReplyBytes(EdgeRows())}, {ReplyBytes(later)}});
    Connect();
    SignOnWithKinds(1, {{"1234567", 'C'}, {"7654321", 'C'}});
    MakeView();
    WaitRows(6);
    struct Shown {
        const char* order;
        const char* time;
        const char* account;
        const char* symbol;
        const char* side;
        const char* price;
        const char* volume;
        const char* status;
        bool buttons;
    };
    const Shown shown[] = {
        {"11", "09:30:15", "1234567", "ABC-R", "Buy", "123,456.78", "1,500", "O(Offline)", true},
        {"12", "0930", "1234567", "PTT", "Sell", "ATO", "100", "X(Cancel)", false},
        {"13", "09:30:15", "7654321", "PTT", "Buy", "0.00", "100", "", true},
        {"14", "09:30:15", "1234567890", "ABCDEFGHIJKLMNOPQRST", "Sell", "12.50", "100", "O(Offline)", true},
        {"15", "09:30:15", "1234567", "KBANK", "Sell", "12.50", "100", "O(Offline)", true},
        {"16", "09:30:15", "1234567", "KBANK", "Buy", "12.50", "100", "O(Offline)", true},
    };
    for (long r = 0; r < 6; ++r) {
        const Shown& s = shown[r];
        SCOPED_TRACE(s.order);
        EXPECT_EQ(Text(3, r), s.order);
        EXPECT_EQ(Text(4, r), s.time);
        EXPECT_EQ(Text(5, r), s.account);
        EXPECT_EQ(Text(6, r), s.symbol);
        EXPECT_EQ(Text(7, r), s.side);
        EXPECT_EQ(Text(8, r), s.price);
        EXPECT_EQ(Text(9, r), s.volume);
        EXPECT_EQ(Text(10, r), s.status);
        CUGCell change, cancel, side;
        grid->GetCell(Col(1), r, &change);
        grid->GetCell(Col(2), r, &cancel);
        grid->GetCell(Col(7), r, &side);
        EXPECT_EQ(change.GetCellType() != 0, s.buttons);
        EXPECT_EQ(cancel.GetCellType() != 0, s.buttons);
        EXPECT_EQ(side.GetTextColor(), zelGetColor2(std::string(s.side) == "Buy" ? 50 : 51, 0));
    }
    paltest::SaveScreenshot(paltest::Grab(*view), "zeltab_overnight_rows");
    view->OnCellNotify(nullptr, 7);
    paltest::SaveScreenshot(paltest::Grab(*view), "zeltab_overnight_rows_colors");

    // The tool row: the filter boxes over the account, symbol and side columns, the buttons at
    // the right; "More" is disabled and, like the "Filter By" label, never placed.
    COvernightSubWnd* body = view->GetBody();
    auto rectOf = [&](int id) {
        pal::RECT rc{};
        body->GetControl(id)->GetWindowRect(&rc);
        body->ScreenToClient(&rc);
        return rc;
    };
    pal::RECT gridRect{};
    grid->GetWindowRect(&gridRect);
    body->ScreenToClient(&gridRect);
    EXPECT_EQ(rectOf(kOvernightAccountBoxId).left, grid->GetLeadingColumnsWidth(Col(5)));
    EXPECT_EQ(rectOf(kOvernightAccountBoxId).right, grid->GetLeadingColumnsWidth(Col(6)));
    EXPECT_EQ(rectOf(kOvernightSymbolBoxId).left, rectOf(kOvernightAccountBoxId).right - 1);
    EXPECT_EQ(rectOf(kOvernightSideBoxId).left, rectOf(kOvernightSymbolBoxId).right - 1);
    EXPECT_LE(rectOf(kOvernightSideBoxId).right, rectOf(kOvernightRefreshId).left);
    EXPECT_LT(rectOf(kOvernightRefreshId).right, rectOf(kOvernightFieldId).left);
    EXPECT_LT(rectOf(kOvernightFieldId).right, rectOf(kOvernightExportId).left);
    EXPECT_EQ(rectOf(kOvernightExportId).right, gridRect.right);
    EXPECT_GT(gridRect.top, rectOf(kOvernightExportId).bottom);
    EXPECT_FALSE(body->GetControl(kOvernightMoreId)->IsWindowEnabled());
    for (int id : {kOvernightMoreId, kOvernightFilterLabelId}) {
        const pal::RECT rc = rectOf(id);
        EXPECT_EQ(rc.right - rc.left, 0) << id;
    }
    // The filter boxes take font kind 4, the label and buttons kind 3, as made and again after the
    // cell's fonts are applied anew.
    for (bool applied : {false, true}) {
        if (applied) view->ApplyFonts();
        for (int id : {kOvernightAccountBoxId, kOvernightSymbolBoxId, kOvernightSideBoxId})
            EXPECT_EQ(WindowFont(body->GetControl(id)), zelGetFont(4)) << id << applied;
        for (int id : {kOvernightFilterLabelId, kOvernightRefreshId, kOvernightFieldId, kOvernightExportId})
            EXPECT_EQ(WindowFont(body->GetControl(id)), zelGetFont(3)) << id << applied;
    }

    // Narrower than its columns, the body scrolls sideways: pages of a tenth of the range, the
    // thumb's place kept within 1 and the range.
    view->MoveWindow(0, 0, 400, 560);
    ASSERT_NE(body->GetStyle() & pal::WS_HSCROLL, 0u);
    pal::SCROLLINFO info{};
    info.cbSize = sizeof info;
    body->GetScrollInfo(pal::SB_HORZ, &info, pal::SIF_ALL);
    const int range = info.nMax - static_cast<int>(info.nPage);
    ASSERT_GT(range, 20);
    struct Scroll {
        pal::UINT code, pos;
        int want;
    };
    for (const Scroll& step :
         {Scroll{pal::SB_PAGERIGHT, 0, 1 + range / 10},
          Scroll{pal::SB_LINELEFT, 0, 1 + range / 10 - range / 20}, Scroll{pal::SB_THUMBTRACK, 5000, range},
          Scroll{pal::SB_LINERIGHT, 0, range}, Scroll{pal::SB_THUMBPOSITION, 0, 1}}) {
        body->SendMessage(pal::WM_HSCROLL, static_cast<pal::WPARAM>(step.pos << 16 | step.code), 0);
        EXPECT_EQ(body->GetScrollPos(pal::SB_HORZ), step.want) << step.code;
    }
    view->MoveWindow(0, 0, 880, 560);
    EXPECT_EQ(body->GetStyle() & pal::WS_HSCROLL, 0u);

    // The filter boxes offer the sets, sorted; a choice narrows the rows without a request.
    zelcontrol::IComboBoxEx* accounts = body->GetBox(kOvernightAccountBoxId);
    zelcontrol::IComboBoxEx* symbols = body->GetBox(kOvernightSymbolBoxId);
    zelcontrol::IComboBoxEx* sides = body->GetBox(kOvernightSideBoxId);
    auto items = [](zelcontrol::IComboBoxEx* box) {
        std::vector<std::string> out;
        const int n = static_cast<int>(box->GetWnd()->SendMessage(pal::CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            std::string t;
            box->GetLBText(i, t);
            out.push_back(t);
        }
        return out;
    };
    auto selected = [](zelcontrol::IComboBoxEx* box) {
        return static_cast<int>(box->GetWnd()->SendMessage(pal::CB_GETCURSEL, 0, 0));
    };
    auto choose = [&](zelcontrol::IComboBoxEx* box, int id, int index) {
        box->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(index), 0);
        body->SendMessage(pal::WM_USER + 2001, static_cast<pal::WPARAM>(116 << 16 | id), 0);
    };
    EXPECT_EQ(items(accounts), (std::vector<std::string>{"All", "1234567", "1234567890", "7654321"}));
    EXPECT_EQ(items(symbols),
              (std::vector<std::string>{"All", "ABC", "ABCDEFGHIJKLMNOPQRST", "KBANK", "PTT"}));
    EXPECT_EQ(items(sides), (std::vector<std::string>{"All", "Buy", "Sell"}));
    struct Filter {
        zelcontrol::IComboBoxEx* box;
        int id;
        int index;
        std::vector<std::string> orders;
    };
    const Filter filters[] = {
        {symbols, kOvernightSymbolBoxId, 3, {"15", "16"}},
        {sides, kOvernightSideBoxId, 2, {"15"}},
        {symbols, kOvernightSymbolBoxId, 0, {"12", "15"}},  // side 'Q' passes neither Buy nor Sell
        {sides, kOvernightSideBoxId, 1, {"11", "13", "16"}},
        {accounts, kOvernightAccountBoxId, 3, {"13"}},  // its blank status shows nothing
        {sides, kOvernightSideBoxId, 0, {"13"}},
    };
    for (const Filter& f : filters) {
        choose(f.box, f.id, f.index);
        std::vector<std::string> orders;
        for (long r = 0; r < grid->GetNumberRows(); ++r)
            orders.push_back(Text(3, r));
        EXPECT_EQ(orders, f.orders) << f.id << " " << f.index;
    }
    EXPECT_EQ(Text(10, 0), "");
    EXPECT_EQ(Requests(kList), 1);

    // A new list without the chosen account: the filter falls back to "All", as its box shows.
    view->OnCellNotify(nullptr, 6);
    WaitRows(1);
    EXPECT_EQ(view->GetAccountFilter(), "7654321");
    EXPECT_EQ(selected(accounts), 1);
    later[0].account = "1234567";
    WriteReplies(kList, {{ReplyBytes(later)}});
    view->OnCellNotify(nullptr, 6);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return view->GetListRequest() == 0 && view->GetRowCount() == 1 &&
                   view->GetAccountFilter() == "All";
        },
        kLong));
    EXPECT_EQ(selected(accounts), 0);
    EXPECT_EQ(view->GetShownCount(), 1u);
    EXPECT_EQ(selected(sides), 0);
}

// A first click publishes the row; a second click on its price or volume opens the editor with
// its limits and start text; Enter, a full entry or leaving writes the value back (0 or less puts
// the old text back). A row that can no longer change opens nothing, but publishes.
TEST_F(OvernightRoad, ClicksPublishTheRowThenEditItsPriceOrVolume) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    WriteReplies(kList, {{ReplyBytes(EdgeRows())}});
    Connect();
    SignOnWithKinds(1, {{"1234567", 'C'}});
    MakeView();
    WaitRows(6);
    zeltab::CEditCell* edit = view->GetEditCell();

    Click(6, 0);
    ASSERT_EQ(frame.published.size(), 1u);
    EXPECT_EQ(frame.published[0].code, "ABC");
    EXPECT_EQ(frame.published[0].account, "1234567");
    EXPECT_EQ(frame.published[0].source, 3057);
    EXPECT_EQ(frame.published[0].flag, 1);
    EXPECT_EQ(view->GetLastClickedRow(), 0);
    EXPECT_EQ(edit->GetCol(), -1);

    struct Edit {
        const char* name;
        long row;
        int field;
        std::string start, typed;
        int code;
        std::string after;
    };
    const Edit edits[] = {
        {"price by Enter", 0, 8, "123,456.78", "12.60", zeltab::kEditCellEnter, "12.60"},
        {"volume by a full entry", 0, 9, "1,500", "2000", zeltab::kEditCellFull, "2,000"},
        {"volume 0 puts the old text back", 0, 9, "2,000", "0", zeltab::kEditCellEnter, "2,000"},
        {"no number, focus lost", 0, 8, "12.60", "", zeltab::kEditCellFocusLost, "12.60"},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        if (view->GetLastClickedRow() != e.row) Click(3, e.row);
        Click(e.field, e.row);
        EXPECT_EQ(edit->GetCol(), Col(e.field));
        EXPECT_EQ(edit->GetRow(), e.row);
        EXPECT_TRUE(edit->IsWindowVisible());
        EXPECT_EQ(edit->GetText(), e.start);
        std::string least, most;
        edit->GetEditor()->GetMinimumText(least);
        edit->GetEditor()->GetMaximumText(most);
        EXPECT_EQ(least, e.field == 8 ? "0.00" : "1");
        EXPECT_EQ(most, e.field == 8 ? "99999999.99" : "99999999");
        TypeAndEnd(e.typed, e.code);
        EXPECT_EQ(edit->GetCol(), -1);
        EXPECT_FALSE(edit->IsWindowVisible());
        EXPECT_EQ(Text(e.field, e.row), e.after);
    }
    // The editor moves from the price to the volume (the click ends the price's entry as the
    // editor loses the focus): the price cell keeps its text.
    Click(8, 0);
    EXPECT_EQ(edit->GetCol(), Col(8));
    Click(9, 0);
    EXPECT_EQ(edit->GetCol(), Col(9));
    EXPECT_EQ(Text(8, 0), "12.60");
    TypeAndEnd("");
    EXPECT_EQ(Text(9, 0), "2,000");
    const std::size_t publishedBeforeLocked = frame.published.size();
    // The locked ATO row: published, never edited.
    Click(3, 1);
    Click(8, 1);
    EXPECT_EQ(frame.published.size(), publishedBeforeLocked + 1);
    EXPECT_EQ(frame.published.back().code, "PTT");
    EXPECT_EQ(frame.published.back().flag, 0);
    EXPECT_NE(edit->GetRow(), 1);
    // Its Change and Cancel cells are plain: a press there orders nothing.
    {
        DialogSteps steps(kConfirmTitle, {orders_test::CancelDialog()});
        Click(2, 1);
        Click(1, 1);
        PumpUntil([] { return false; }, 300ms);
        EXPECT_FALSE(steps.Done());
    }
    EXPECT_EQ(view->GetCancelRequest(), 0);
    EXPECT_EQ(view->GetChangeRequest(), 0);
    // The Change and Cancel buttons publish nothing (the unchanged change opens the price, the
    // cancel's confirmation is closed).
    Click(1, 4);
    EXPECT_EQ(edit->GetRow(), 4);
    {
        DialogSteps steps(kConfirmTitle, {orders_test::CancelDialog()});
        Click(2, 4);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(frame.published.size(), publishedBeforeLocked + 1);
    EXPECT_TRUE(boxes.empty());
}

// The exporter of zoDori, recording what the view hands it.
class RecordingExporter : public IDataExport {
public:
    virtual ~RecordingExporter() = default;
    std::vector<std::string> calls;
    void SetSize(int c, int r) override {
        calls.push_back("size " + std::to_string(c) + "x" + std::to_string(r));
    }
    void SetMergeRange(int, int, int, int) override {}
    void SetColumnWidth(int c, int w) override {
        calls.push_back("width " + std::to_string(c) + " " + std::to_string(w));
    }
    void SetHeaderCell(int c, int r, const char* t, int, int, int) override {
        calls.push_back("head " + std::to_string(c) + "," + std::to_string(r) + " " + t);
    }
    void SetCell(int c, int r, const char* t, int a, int, int) override {
        if (r == 1) calls.push_back("cell " + std::to_string(c) + " " + t + " " + std::to_string(a));
    }
    void ExportToExcel() override { calls.push_back("excel"); }
    void Print() override { calls.push_back("print"); }
    void SaveAsExcel(int, int, int) override { calls.push_back("xls"); }
    void SaveAsText(int, int, int) override { calls.push_back("txt"); }
    void SetTextCell(int, int, const char*, const char*, int, int, int) override {}
    void ExportToExcelEx() override {}
    void SaveAsExcelEx(int, int, int) override {}
    void SaveAsTextEx(int, int, int) override {}
};

// The grid menu's commands: the exports take the columns from the order number on; a linked
// screen gets the row's codes, a command naming no screen changes nothing. A field-set change
// makes a new body whose grid is refilled and edits as before.
TEST_F(OvernightRoad, MenuCommandsAndAFieldSetChange) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    WriteReplies(kList, {{ReplyBytes(EdgeRows())}});
    Connect();
    SignOnWithKinds(1, {{"1234567", 'C'}});
    MakeView();
    WaitRows(6);
    auto command = [&](int cmd, long row) {
        grid->GetOwnerWnd()->SendMessage(WM_ACCGRID_NOTIFY, kAccGridPopup,
                                         static_cast<pal::LPARAM>(cmd << 16 | (row & 0xFFFF)));
    };

    RecordingExporter exporter;
    IDataExport* old = zodori::SetIDataExport(&exporter);
    command(kPopupSaveText, 0);
    zodori::SetIDataExport(old);
    ASSERT_GE(exporter.calls.size(), 3u);
    EXPECT_EQ(exporter.calls[0], "size 8x7");
    EXPECT_EQ(exporter.calls[2], "head 0,0 Order No");
    const std::vector<std::string> firstRow(exporter.calls.end() - 9, exporter.calls.end() - 1);
    // Each cell goes with its column's alignment: 0 left, 1 centre, 2 right.
    EXPECT_EQ(firstRow, (std::vector<std::string>{"cell 0 11 2", "cell 1 09:30:15 1", "cell 2 1234567 0",
                                                  "cell 3 ABC-R 0", "cell 4 Buy 1", "cell 5 123,456.78 2",
                                                  "cell 6 1,500 2", "cell 7 O(Offline) 0"}));
    EXPECT_EQ(exporter.calls.back(), "txt");
    // Saved as a workbook by zoDori's own exporter: the sides keep their colours, the other texts
    // take the workbook's, none white.
    const std::string path = qbtest::MakeTempSubdir(qbtest::PerTest("export")) + "/overnight.xls";
    zodori::DataExportDesktop desktop;
    desktop.ask_save_path = [&](const char*) { return path; };
    zodori::SetDataExportDesktop(desktop);
    command(kPopupSaveExcel, 0);
    zodori::SetDataExportDesktop({});
    const std::string book = qbtest::ReadFile(path);
    EXPECT_NE(book.find("O(Offline)"), std::string::npos);
    EXPECT_NE(book.find(ordertest::WorkbookFont(zelGetColor2(50, 0))), std::string::npos);
    EXPECT_EQ(book.find(ordertest::WorkbookFont(pal::RGB(255, 255, 255))), std::string::npos);

    IGlobal* global = vdd_GetIGlobal();
    global->ClearGlobalCode();
    global->SetGlobalCode(0, "untouched");
    command(43000, 0);
    std::string code;
    global->GetGlobalCode(0, code);
    EXPECT_EQ(code, "untouched");
    command(43000 + 8091, 0);
    struct Want {
        int index;
        const char* text;
    };
    for (const Want& w : {Want{0, "ABC"}, Want{1, "1234567"}, Want{6, "0"}, Want{7, "0"}, Want{28, "1"}}) {
        global->GetGlobalCode(w.index, code);
        EXPECT_EQ(code, w.text) << w.index;
    }

    // The field editor's change: a new body and grid, the same rows, an editor that still works.
    const COvernightSubWnd* before = view->GetBody();
    grid->GetOwnerWnd()->PostMessage(WM_ACCGRID_COLUMNS, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return view->GetBody() != before; }, kLong));
    grid = view->GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetNumberRows(), 6);
    EXPECT_EQ(Text(6, 0), "ABC-R");
    Click(3, 4);
    Click(9, 4);
    EXPECT_EQ(view->GetEditCell()->GetRow(), 4);
    EXPECT_EQ(view->GetEditCell()->GetParent(), grid->GetGridWnd());
    TypeAndEnd("700");
    EXPECT_EQ(Text(9, 4), "700");

    // A side chosen before the next change: the new side box shows it, it still filters, and a
    // choice in another box keeps it.
    auto box = [&](int id) { return view->GetBody()->GetBox(id); };
    auto choose = [&](int id, int index) {
        box(id)->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(index), 0);
        view->GetBody()->SendMessage(pal::WM_USER + 2001, static_cast<pal::WPARAM>(116 << 16 | id), 0);
    };
    choose(kOvernightSideBoxId, 2);  // Sell: orders 12 and 15
    ASSERT_EQ(view->GetShownCount(), 2u);
    before = view->GetBody();
    grid->GetOwnerWnd()->PostMessage(WM_ACCGRID_COLUMNS, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return view->GetBody() != before; }, kLong));
    grid = view->GetGrid();
    EXPECT_EQ(box(kOvernightSideBoxId)->GetWnd()->SendMessage(pal::CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(view->GetShownCount(), 2u);
    choose(kOvernightSymbolBoxId, 0);  // All
    EXPECT_EQ(view->GetShownCount(), 2u);
    EXPECT_TRUE(boxes.empty());
}

// ---- the order road ----

class OvernightOrders : public OvernightRoad {
protected:
    // A changeable limit row (IOC, seller, trustee "2"), an ATO row and a row of volume 0.
    static constexpr std::size_t kOrderRows = 3;
    std::vector<RowSpec> OrderRows() const {
        std::vector<RowSpec> rows(kOrderRows);
        rows[0].orderNo = 4711, rows[0].symbol = "ABC", rows[0].trustee = "2 ", rows[0].side = 'S';
        rows[0].validity = 'I', rows[0].rowWord = 0x01020304, rows[0].price = 1250, rows[0].volume = 300;
        rows[1].orderNo = 4712, rows[1].price = 0, rows[1].condition = 'A', rows[1].volume = 200;
        rows[2].orderNo = 4713, rows[2].volume = 0;
        return rows;
    }
    void Start(int type = 1) {
        WriteReplies(kList, {{ReplyBytes(OrderRows())}});
        Connect();
        SignOnWithKinds(type, {{"1234567", 'C'}});
        MakeView();
        if (type == 3) view->SetAccount("1234567");  // staff ask for one account
        WaitRows(kOrderRows);
    }
    void EditCell(long row, int field, const std::string& typed) {
        if (view->GetLastClickedRow() != row) Click(3, row);
        Click(field, row);
        TypeAndEnd(typed);
    }
};

TEST_F(OvernightOrders, AChangeAndACancelGoThroughTheConfirmationAndAskForTheListAgain) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    Start();
    EditCell(0, 8, "12.60");
    EditCell(0, 9, "1,300");

    std::vector<std::string> lines;
    int escDuring = -1;
    {
        DialogSteps steps(kConfirmTitle, {[&](pal::CWnd& dlg) {
                              lines = DialogLines(dlg);
                              escDuring = vdd_GetESCKeyEnable();
                              return orders_test::TypePinAndConfirm("739184")(dlg);
                          }});
        Click(1, 0);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{"1234567", "ABC", "1300", "12.60", "Limit(IOC)", "Change", ""}));
    EXPECT_EQ(escDuring, 0);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    EXPECT_GE(view->GetChangeRequest(), 10);
    WaitRequests(kOrder, 1);
    const std::string change = Received(kOrder, 1);
    EXPECT_EQ(change.substr(101, 10), std::string("1234567\0\0\0", 10));
    EXPECT_EQ(change.substr(118, 6), "739184");
    EXPECT_EQ(change[124], 'G');
    EXPECT_EQ(BE32(change, 129), 4711);
    EXPECT_EQ(change.substr(141, 20), std::string("ABC") + std::string(17, '\0'));
    EXPECT_EQ(change[161], '2');
    EXPECT_EQ(change[162], 'S');
    EXPECT_EQ(BE32(change, 163), 1300);
    EXPECT_EQ(BE32(change, 167), 0);
    EXPECT_EQ(BE32(change, 171), 1260);
    EXPECT_EQ(change[175], ' ');
    EXPECT_EQ(change[176], 'I');
    EXPECT_EQ(change[178], 'O');
    EXPECT_EQ(BE32(change, 195), 0x01020304);
    EXPECT_EQ(change.substr(199, 6), "093015");
    EXPECT_NE(RqLine(kOrder, 1).find("screen=04004"), std::string::npos) << RqLine(kOrder, 1);
    // Accepted: the first page again.
    WaitRequests(kList, 2);
    EXPECT_EQ(Received(kList, 2).substr(60), std::string(20, '\0'));
    WaitRows(kOrderRows);

    // A cancel of the ATO row as its cells stand.
    lines.clear();
    {
        DialogSteps steps(kConfirmTitle, {[&](pal::CWnd& dlg) {
                              lines = DialogLines(dlg);
                              return orders_test::TypePinAndConfirm("739184")(dlg);
                          }});
        Click(2, 1);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"1234567", "PTT", "200", "", "", "Cancel", ""}));
    EXPECT_GE(view->GetCancelRequest(), 10);
    WaitRequests(kOrder, 2);
    const std::string cancel = Received(kOrder, 2);
    EXPECT_EQ(cancel[124], 'F');
    EXPECT_EQ(BE32(cancel, 129), 4712);
    EXPECT_EQ(BE32(cancel, 163), 200);
    EXPECT_EQ(cancel[161], ' ');
    EXPECT_EQ(cancel[162], 'B');
    WaitRequests(kList, 3);
    WaitRows(kOrderRows);
    EXPECT_TRUE(boxes.empty());
}

// Nothing is sent for a closed dialog, an unchanged change (the price cell opens instead, "0.00"
// for a market order), or a price whose hundredths pass 32 bits; a refused order shows the host's
// text and asks nothing; a list reply that comes while the dialog is up is read.
TEST_F(OvernightOrders, OrdersThatGoNowhereAndARefusal) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    Start();
    // Closed without confirming.
    {
        DialogSteps steps(kConfirmTitle, {orders_test::CancelDialog()});
        Click(2, 0);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(view->GetCancelRequest(), -1);
    // Unchanged: the price editor opens, with "0.00" on the ATO row.
    for (long row : {0L, 1L}) {
        Click(1, row);
        EXPECT_EQ(view->GetEditCell()->GetCol(), Col(8));
        EXPECT_EQ(view->GetEditCell()->GetRow(), row);
        EXPECT_EQ(view->GetEditCell()->GetText(), row == 0 ? "12.50" : "0.00");
        EXPECT_EQ(view->GetChangeRequest(), -1);
    }
    TypeAndEnd("");
    // A volume of 0: no confirmation, nothing sent.
    {
        DialogSteps steps(kConfirmTitle, {orders_test::CancelDialog()});
        Click(2, 2);
        Click(1, 2);
        PumpUntil([] { return false; }, 300ms);
        EXPECT_FALSE(steps.Done());
    }
    EXPECT_EQ(view->GetCancelRequest(), -1);
    EXPECT_EQ(view->GetChangeRequest(), -1);
    // The editor's largest price does not fit the order: nothing is sent.
    EditCell(0, 8, "99999999.99");
    EXPECT_EQ(Text(8, 0), "99,999,999.99");
    Click(1, 0);
    EXPECT_EQ(view->GetChangeRequest(), -1);
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(Requests(kOrder), 0);

    // Refused by the host; a list reply that comes while the dialog is up is read there.
    qbtest::WriteFile(fixtures + "/rq/" + kOrder, "reply\nerror 00077 Order window closed.\n");
    EditCell(0, 8, "12.40");
    std::size_t rowsDuring = 99;
    {
        DialogSteps steps(kConfirmTitle, {[&](pal::CWnd&) {
                                              view->OnCellNotify(nullptr, 6);
                                              return view->GetListRequest() >= 10;
                                          },
                                          [&](pal::CWnd&) { return view->GetListRequest() == 0; },
                                          [&](pal::CWnd& dlg) {
                                              rowsDuring = view->GetRowCount();
                                              return orders_test::TypePinAndConfirm("739184")(dlg);
                                          }});
        Click(1, 0);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(rowsDuring, kOrderRows);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, kLong)) << (host->Read(), host->Out());
    EXPECT_NE(boxes[0].text.find("Order window closed."), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, zelGetProductName());
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(Requests(kList), 2);
    EXPECT_EQ(boxes.size(), 1u);
}

// The tab screen lets its view go while the view's order confirmation is up (the dialog runs a
// modal loop of its own): the dialog ends without the view, and nothing of the view is written
// after it. The freed view's memory is taken again at once and marked, so that a write into the
// view shows as a changed mark (when the allocator hands the same block back, as it does here).
TEST_F(OvernightOrders, TheViewGoesWhileItsConfirmationRuns) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    Start();
    struct Case {
        bool confirm;
    };
    constexpr unsigned char kMark = 0x5A;
    for (const Case c : {Case{false}, Case{true}}) {
        if (!view) {
            MakeView();
            WaitRows(kOrderRows);
        }
        bool gone = false;
        std::unique_ptr<unsigned char[]> block;
        bool sameBlock = false;
        {
            DialogSteps steps(
                kConfirmTitle,
                {[&](pal::CWnd&) {
                     const auto at = reinterpret_cast<std::uintptr_t>(dynamic_cast<void*>(view));
                     tab->UnlinkCell(cell.get(), 0);
                     cell.reset();
                     block = std::make_unique<unsigned char[]>(sizeof(COvernightWnd));
                     std::memset(block.get(), kMark, sizeof(COvernightWnd));
                     sameBlock = reinterpret_cast<std::uintptr_t>(block.get()) == at;
                     view = nullptr;
                     grid = nullptr;
                     gone = true;
                     return true;
                 },
                 c.confirm ? orders_test::TypePinAndConfirm("739184") : orders_test::CancelDialog()});
            // The Cancel button of row 0, as the grid reports it to the view (the view's window
            // is called directly, so that nothing of the test touches the grid afterwards).
            const pal::HWND target = view->m_hWnd;
            pal::SendMessage(target, WM_ACCGRID_NOTIFY, 2001, 0);
            EXPECT_TRUE(steps.Done()) << c.confirm;
        }
        EXPECT_TRUE(gone) << c.confirm;
        if (sameBlock) {
            const unsigned char* const begin = block.get();
            const unsigned char* const end = begin + sizeof(COvernightWnd);
            const auto changed = std::find_if(begin, end, [&](unsigned char b) { return b != kMark; });
            EXPECT_EQ(changed, end) << "the gone view was written at offset " << (changed - begin)
                                    << " (confirm " << c.confirm << ")";
        }
        PumpUntil([] { return false; }, 300ms);
        tab->Destroy();
        tab = nullptr;
    }
}

// A staff order confirmed when the road is gone: the view says the communication failed.
TEST_F(OvernightOrders, AConfirmedOrderThatCannotGoOutIsReported) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    Start(3);
    {
        DialogSteps steps(kConfirmTitle, {[&](pal::CWnd& dlg) {
                              WexMainEnd();
                              return orders_test::TypePinAndConfirm("")(dlg);
                          }});
        Click(2, 0);
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_EQ(view->GetCancelRequest(), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "An error occurred during the service communication process.");
    EXPECT_EQ(boxes[0].caption, zelGetProductName());
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
}

// With every log switch on, the PIN of changes and cancels reaches no log line, console, file,
// message box or hostsim event line.
TEST_F(OvernightOrders, NoPinReachesAnyOutput) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    // Made at run time, so that no file of the test program holds it.
    const std::string pin = std::to_string(482000 + 917);
    wexshare_test::LogCapture log;
    std::optional<wexe2e::StdioToFile> stdio(std::in_place, qbtest::TempDir() + "/stdio.txt");
    WriteReplies(kList, {{ReplyBytes(OrderRows())}});
    Connect(false);
    SignOnWithKinds(1, {{"1234567", 'C'}});
    MakeView();
    WaitRows(kOrderRows);
    EditCell(0, 9, "301");
    for (int field : {1, 2}) {
        DialogSteps steps(kConfirmTitle, {orders_test::TypePinAndConfirm(pin)});
        Click(field, 0);
        EXPECT_TRUE(steps.Done());
        WaitRows(kOrderRows);
    }
    ASSERT_TRUE(host->WaitForCount({"RP", std::string("subject=") + kOrder}, 2)) << host->Out();
    WexMainEnd();
    PumpUntil([&] { return !pal::Process::IsAlive(serverPid); }, 5000ms);
    stdio.reset();

    std::vector<std::pair<std::string, std::string>> outputs{{"log lines", log.All()},
                                                             {"hostsim", host->Out()}};
    for (const Box& b : boxes)
        outputs.emplace_back("box", b.text + "\n" + b.caption);
    zcc_test::AddTempFiles(outputs);
    const std::string logDir = std::string(GetRawSystemPath(7)) + "/log";
    if (fs::exists(logDir))
        for (const auto& entry : fs::directory_iterator(logDir))
            outputs.emplace_back(entry.path().string(), qbtest::ReadFile(entry.path().string()));
    EXPECT_GT(log.Count("RQ DATA"), 0) << "the log switches are on";
    EXPECT_EQ(Requests(kOrder), 2);
    for (const auto& [where, text] : outputs)
        EXPECT_EQ(text.find(pin), std::string::npos) << where;
}

// An account the view may not ask for (a staff login's empty account) replaces the list while
// the earlier account's list is on its way: the list stays empty when that older reply comes.
TEST_F(OvernightRoad, AnOlderListDoesNotFillTheGridAfterARefusedAccount) {
    if (zctest::RanInInstallRoot(WriteFieldSet)) return;
    WriteReplies(kList, {{ReplyBytes({RowSpec{}, RowSpec{}})}});
    Connect();
    SignOnWithKinds(3, {{"1234567", 'C'}});
    MakeView();
    struct Case {
        const char* name;
        std::function<void()> refuse;
    };
    const Case cases[] = {
        {"the panel's List All Account", [&] { view->SetAccount(""); }},
        {"the container's code 2 with 0, then code 3",
         [&] {
             CodeEditItem zero;
             zero.account = "0";
             view->OnCellNotify(&zero, 2);
             view->OnCellNotify(nullptr, 3);
         }},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->SetAccount("1234567");
        ++sent;
        ASSERT_GE(view->GetListRequest(), 10);
        c.refuse();  // before the reply is read: no message is pumped in between
        EXPECT_EQ(view->GetAccount(), "");
        EXPECT_EQ(view->GetRowCount(), 0u);
        WaitRequests(kList, sent);
        // The older request's wait ended as it was replaced; its reply comes and is not read.
        ASSERT_TRUE(
            PumpUntil([&] { return pwctl::CQBWaitCursor::GetWaitCursorCount(tab->m_hWnd) == 0; }, kLong));
        PumpUntil([] { return false; }, 300ms);
        EXPECT_EQ(view->GetRowCount(), 0u) << "rows of 1234567 under an empty account";
        EXPECT_EQ(grid->GetNumberRows(), 0);
    }
}

}  // namespace
