// The unmatched orders view (cell 3055) over the real road: the cell comes from the tab screen's
// factory, its inquiries go through WexMain32 and QBWexServer to hostsim, which answers
// "jxvds.order.status.inq" and "jxvds.account.info.cb.inq" from big-endian fixtures and
// publishes the "kibtcns." order notices on command. Each test runs in an installation root that
// holds the field file (and the field editor's library).

#include <dlfcn.h>

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extendwnd.h"
#include "orders/unmatched.h"
#include "orders_testing.h"
#include "pal/controls/button.h"
#include "pal/controls/combobox.h"
#include "pal/controls/listctrl.h"
#include "road.h"
#include "rolbase/rolbase.h"
#include "tabwnd.h"
#include "zelCoreCom/stockcont.h"
#include "zelManage/preference.h"
#include "zelcontrol/combobox.h"
#include "zelcontrol/labelex.h"
#include "zelcore_testing.h"
#include "zeldata/zeldata.h"
#include "zeldrawing/color.h"
#include "zodori.h"

using namespace zcc_test;
using namespace ordertest;

namespace {

constexpr const char* kOrderSubject = "jxvds.order.status.inq";
constexpr const char* kCreditSubject = "jxvds.account.info.cb.inq";

// One order row of a reply, and the fields of a notice that stand for the same order.
struct Order {
    std::int32_t key = 0, orderNo = 0;
    std::string account, time = "093005", symbol;
    char trustee = ' ', side = 'B';
    std::int32_t volume = 0, price = 0, matchedPrice = 0, open = 0;
    char status = '0';
    std::string reason;
    char condition = ' ';
    char type = 'D';
    std::string text;  // the notice's text
};

std::string Page(std::int32_t key1, std::int32_t key2, const std::vector<Order>& orders) {
    Layout page(20 + 170 * orders.size());
    page.I32(0, key1).I32(4, key2).I32(16, static_cast<std::int32_t>(orders.size()));
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const Order& o = orders[i];
        const std::size_t at = 20 + 170 * i;
        page.I32(at + 60, o.key).I32(at + 72, o.orderNo).Text(at + 49, o.account).Text(at + 80, o.time);
        page.Text(at + 86, o.symbol).Byte(at + 106, o.trustee).Byte(at + 107, o.side).I32(at + 108, o.volume);
        page.I32(at + 116, o.price).I32(at + 124, o.matchedPrice).Byte(at + 128, o.status);
        page.Text(at + 129, o.reason).Byte(at + 132, o.condition).I32(at + 162, o.open);
    }
    return page.Bytes();
}

std::string NoticeBytes(const Order& o) {
    Layout n(430);
    n.Text(2, "staff01").Text(71, o.account).Byte(81, o.type).I32(82, o.key).I32(94, o.orderNo);
    n.Text(98, o.symbol).Byte(118, o.trustee).Byte(119, o.side).I32(120, o.volume).I32(128, o.price);
    n.Byte(132, o.condition).Text(156, o.time).I32(170, o.matchedPrice).I32(182, o.open);
    n.Byte(190, o.status).Text(191, o.reason).Text(204, o.text);
    return n.Bytes();
}

// The tab screen's frame: keeps the code records the cells publish (9445).
class Frame : public paltest::HostWindow {
public:
    Frame() : paltest::HostWindow(900, 600) {}
    std::vector<CodeEditItem> published;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_ZELTAB_GLOBALCODE && wParam == 1) {
            published.push_back(*reinterpret_cast<const CodeEditItem*>(lParam));
            return 0;
        }
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
};

// A facility that records the screens it is asked to open.
class Facility : public zctest::TestFacility {
public:
    std::vector<std::pair<pal::HWND, int>> opened;
    pal::HWND LT_InvokeScreen(pal::HWND sender, int screen, int apply, int instance) override {
        EXPECT_EQ(apply, 1);
        EXPECT_EQ(instance, 0);
        opened.emplace_back(sender, screen);
        return 0;
    }
};

// The shown top-level window titled `caption`, null when there is none.
pal::CWnd* ShownWindow(const std::string& caption) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        pal::CWnd* wnd = pal::CWnd::FromWidget(widget);
        if (wnd != nullptr && widget->isVisible() && wnd->GetWindowText() == caption) return wnd;
    }
    return nullptr;
}

// Runs `start`, which opens a modal window titled `caption`, and `step` inside its loop once it
// shows.
void WithModal(const std::string& caption, const std::function<void()>& start,
               const std::function<void(pal::CWnd&)>& step) {
    QTimer timer;
    bool done = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (done) return;
        if (pal::CWnd* wnd = ShownWindow(caption)) {
            done = true;
            timer.stop();
            step(*wnd);
        }
    });
    timer.start(20);
    start();
    EXPECT_TRUE(done) << caption;
}

Order OrderC();

class UnmatchedRoad : public RoadTest {
protected:
    void SetUp() override {
        // The field editor's library is loaded here first, so that the root takes it in.
        if (!zctest::InChild() && dlopen(ZELCOMMONDLG_LIBRARY, RTLD_NOW) == nullptr)
            ADD_FAILURE() << dlerror();
        if (zctest::RanInInstallRoot([](zctest::InstallRoot& root) { WriteFieldFile(root.Trade()); })) {
            parent = true;
            return;
        }
        // The root's library folder is this process's alone: the PC server started from here
        // takes the libraries of its own installation.
        unsetenv("LD_LIBRARY_PATH");
        RoadTest::SetUp();
        previousFacility = SetZelFacility(&facility);
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
            boxes.push_back(std::string(text) + "|" + std::string(caption));
            return 1;
        });
    }
    void TearDown() override {
        if (parent) return;
        CloseTab();
        cell.reset();
        zeldata::EndCodeTableMonitor();
        SetZelFacility(previousFacility);
        RoadTest::TearDown();
    }

    void SignOnAs(int type, const std::string& user, const std::vector<std::string>& accounts) {
        userType = type;
        SignOn(SignOnBytes(type, user, accounts));
    }

    // The tab screen, and cell 3055 from its factory (which sends the cell's first notice 3).
    CUnmatchedWnd& OpenCell() {
        tab = new CTabWnd();
        // The tab screen is the cell's host; the cell from its factory lies in the frame beside it.
        EXPECT_TRUE(tab->Create(5, 0, 570, 880, 20, frame.m_hWnd, 7000, kTabScreenDefaultWindowId));
        cell.reset(tab->GetCell(3055, &frame, nullptr));
        auto* view = dynamic_cast<CUnmatchedWnd*>(cell.get());
        EXPECT_NE(view, nullptr);
        view->MoveWindow(0, 0, 880, 560);
        return *view;
    }

    // A staff member's cell for account 1234567, its first page (order C) read and the notices of
    // every account followed.
    CUnmatchedWnd& OpenFollowingOrderC() {
        WriteReplies(kOrderSubject, {{Page(0, 0, {OrderC()}), false}});
        Connect();
        SignOnAs(3, "staff01", {"1234567C"});
        CUnmatchedWnd& view = OpenCell();
        view.SetAccount("1234567");
        EXPECT_TRUE(Replied(view, 1)) << host->Out();
        EXPECT_TRUE(host->WaitFor(std::string("subject=") + MakeStkCnsSubject("*") + " ", kLong))
            << host->Out();
        return view;
    }

    CAccGrid& Grid(CUnmatchedWnd& view) { return *view.GetGrid(); }
    std::string Text(CUnmatchedWnd& view, long row, int field) {
        CAccGrid& g = Grid(view);
        return g.QuickGetText(g.ColumnOfField(field), row);
    }
    // The order numbers down the grid.
    std::vector<std::string> Column0(CUnmatchedWnd& view) {
        std::vector<std::string> out;
        for (long r = 0; r < Grid(view).GetNumberRows(); ++r)
            out.push_back(Text(view, r, 0));
        return out;
    }
    bool Replied(CUnmatchedWnd& view, long rows) {
        return PumpUntil([&] { return view.GetRequestId() == 0 && Grid(view).GetNumberRows() == rows; },
                         kLong);
    }
    void Publish(const std::string& subject, const Order& notice) {
        qbtest::WriteFile(fixtures + "/pb/" + subject, "hexdata " + Hex(NoticeBytes(notice)) + "\n");
        host->Command("publish " + subject);
    }
    // Chooses a filter list's entry and tells the body, as the list does.
    void Filter(CUnmatchedWnd& view, int id, const char* text) {
        zelcontrol::IComboBoxEx* list = view.GetBody()->GetList(id);
        const int index = list->FindStringExact(-1, text, pal::FALSE);
        ASSERT_GE(index, 0) << text;
        list->GetWnd()->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(index), 0);
        view.GetBody()->SendMessage(0x0400 + 2001, pal::MAKEWPARAM(static_cast<pal::WORD>(id), 116), 0);
    }
    void Notify(CUnmatchedWnd& view, int code, int high, int low) {
        view.SendMessage(WM_ACCGRID_NOTIFY, static_cast<pal::WPARAM>(code),
                         static_cast<pal::LPARAM>(
                             pal::MAKELONG(static_cast<pal::WORD>(low), static_cast<pal::WORD>(high))));
    }

    // The tab screen goes first: it keeps the cells linked to it (LinkCell) until it closes.
    void CloseTab() {
        if (tab != nullptr) tab->Destroy();
        tab = nullptr;
    }

    bool parent = false;
    Frame frame;
    CTabWnd* tab = nullptr;
    std::unique_ptr<ICellCommon> cell;
    Facility facility;
    zelcore::IZelFacility* previousFacility = nullptr;
    std::vector<std::string> boxes;
};

// Orders of the staff test: A is an NVDR row partly matched, B an approval with a market price,
// C open at no price; D comes with the second page.
Order OrderA() {
    Order o;
    o.key = 1, o.orderNo = 100, o.account = "1234567", o.symbol = "PTT", o.trustee = '2', o.side = 'B';
    o.volume = 1500, o.price = 2575, o.matchedPrice = 255000, o.open = 500, o.status = '1', o.reason = "A01";
    return o;
}
Order OrderB() {
    Order o;
    o.key = 2, o.orderNo = 200, o.account = "7654321", o.symbol = "SCC", o.side = 'S', o.time = " 93005";
    o.volume = 100, o.price = 0, o.condition = 'K', o.status = '9';
    return o;
}
Order OrderC() {
    Order o;
    o.key = 3, o.orderNo = 300, o.account = "1234567", o.symbol = "AOT", o.volume = 2000000,
    o.condition = ' ';
    return o;
}
Order OrderD() {
    Order o;
    o.key = 4, o.orderNo = 50, o.account = "1234567", o.symbol = "KBANK", o.volume = 10, o.price = 14000;
    return o;
}

TEST_F(UnmatchedRoad, StaffViewPagesMergesNoticesFiltersAndLinks) {
    if (parent) return;
    const HostReply firstPage{Page(111, 222, {OrderC(), OrderA(), OrderB()}), true};
    const HostReply refused{"", false, "90001 no orders today"};
    WriteReplies(kOrderSubject, {firstPage, refused, firstPage, {Page(0, 0, {OrderD()})}, refused});
    Connect();
    SignOnAs(3, "staff01", {"1234567C"});
    CUnmatchedWnd& view = OpenCell();

    // A staff sign-on with no account sends nothing.
    EXPECT_EQ(view.GetRequestId(), 0);
    EXPECT_EQ(Requests(kOrderSubject), 0);

    // The account chosen: the first page, 999999999 for both keys, 350 rows of kind '2'.
    view.SetAccount("1234567");
    EXPECT_GE(view.GetRequestId(), 10);
    EXPECT_EQ(tbc_GetWaitCursorState(tab->m_hWnd), pal::TRUE);
    ASSERT_TRUE(Replied(view, 3)) << host->Out();
    EXPECT_EQ(tbc_GetWaitCursorState(tab->m_hWnd), pal::FALSE);
    const std::string first = Received(kOrderSubject, 1);
    ASSERT_EQ(first.size(), 140u);
    EXPECT_EQ(FieldText(first.data(), 45), "staff01");
    EXPECT_EQ(BE32(first, 45), 3);
    EXPECT_EQ(first[49], '2');
    EXPECT_EQ(FieldText(first.data() + 50, 31), "1234567");
    EXPECT_EQ(BE32(first, 81), 999999999);
    EXPECT_EQ(BE32(first, 85), 999999999);
    EXPECT_EQ(BE32(first, 89), 350);
    EXPECT_TRUE(view.HasMoreData());

    // Sorted by order number; the texts of each column.
    EXPECT_EQ(Column0(view), (std::vector<std::string>{"100", "200", "300"}));
    struct Cell {
        long row;
        int field;
        std::string text;
    };
    const Cell cells[] = {{0, 1, "09:30:05"}, {0, 2, "1234567"},   {0, 3, "PTT-R"},
                          {0, 4, "Buy"},      {0, 5, "25.75"},     {0, 6, "1,500"},
                          {0, 7, "2,550.00"}, {0, 8, "500"},       {0, 9, "Partially Matched (A01)"},
                          {1, 1, ""},  // five characters after trimming
                          {1, 4, "Sell"},     {1, 5, "MKT"},       {1, 9, "Approve"},
                          {2, 5, "0.00"},     {2, 6, "2,000,000"}, {2, 9, "Open ()"}};
    for (const Cell& c : cells)
        EXPECT_EQ(Text(view, c.row, c.field), c.text) << c.row << "/" << c.field;
    CUGCell side;
    Grid(view).GetCell(Grid(view).ColumnOfField(4), 1, &side);
    EXPECT_EQ(side.GetTextColor(), zelGetColor2(51, 0));

    // The subscription follows the reply: every account of a staff sign-on.
    const std::string subject = MakeStkCnsSubject("*");
    ASSERT_TRUE(host->WaitFor("subject=" + subject + " ", kLong)) << host->Out();

    // A first page forgets the continuation of the page before: after a refused first page the
    // grid's bottom asks for nothing.
    view.GetBody()->SendMessage(pal::WM_COMMAND, kUnmatchedRefreshId, 0);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, kLong)) << host->Out();
    EXPECT_NE(boxes[0].find("no orders today"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].substr(boxes[0].find('|')), "|Quillbarrow");
    EXPECT_EQ(Grid(view).GetNumberRows(), 0);
    EXPECT_FALSE(view.HasMoreData());
    Grid(view).SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, static_cast<pal::WORD>(-120)), 0);
    EXPECT_EQ(view.GetRequestId(), 0);
    EXPECT_EQ(Requests(kOrderSubject), 2);
    boxes.clear();
    view.SetAccount("1234567");
    ASSERT_TRUE(Replied(view, 3)) << host->Out();
    EXPECT_TRUE(view.HasMoreData());

    // The grid's bottom: one next page with flag 0x40 and the reply's keys; a second turn of the
    // wheel while it is out sends nothing.
    CAccGrid& grid = Grid(view);
    grid.SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, static_cast<pal::WORD>(-120)), 0);
    grid.SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, static_cast<pal::WORD>(-120)), 0);
    ASSERT_TRUE(Replied(view, 4)) << host->Out();
    EXPECT_EQ(Requests(kOrderSubject), 4);
    const std::string next = Received(kOrderSubject, 4);
    EXPECT_EQ(BE32(next, 81), 111);
    EXPECT_EQ(BE32(next, 85), 222);
    // The continuation flag (0x40) reaches the host in the request frame's flags; both carry the
    // service code of the session record.
    const std::string firstLine = RqLine(kOrderSubject, 3), nextLine = RqLine(kOrderSubject, 4);
    EXPECT_NE(firstLine.find(" flags=0 "), std::string::npos) << firstLine;
    EXPECT_NE(nextLine.find(" flags=80 "), std::string::npos) << nextLine;
    EXPECT_NE(firstLine.find(" screen=04004 "), std::string::npos) << firstLine;
    EXPECT_NE(nextLine.find(" screen=04004 "), std::string::npos) << nextLine;
    EXPECT_FALSE(view.HasMoreData());
    EXPECT_EQ(Column0(view), (std::vector<std::string>{"50", "100", "200", "300"}));
    // No more data: the bottom asks for nothing.
    grid.SendMessage(pal::WM_MOUSEWHEEL, pal::MAKEWPARAM(0, static_cast<pal::WORD>(-120)), 0);
    EXPECT_EQ(view.GetRequestId(), 0);

    // A row click publishes its symbol (without "-R") and account, with the NVDR flag.
    const pal::POINT onRowA = [&] {
        pal::RECT rc{};
        grid.GetCellRect(0, 1, &rc);
        return pal::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }();
    paltest::SaveScreenshot(paltest::Grab(frame), "unmatched_staff");
    paltest::Click(grid, onRowA);
    ASSERT_FALSE(frame.published.empty());
    EXPECT_EQ(frame.published.back().code, "PTT");
    EXPECT_EQ(frame.published.back().account, "1234567");
    EXPECT_EQ(frame.published.back().flag, 1);

    // A linked screen: 43001 opens screen 1 with the row's codes; a command naming no screen
    // opens nothing.
    IGlobal* global = vdd_GetIGlobal();
    Notify(view, kAccGridPopup, 43001, 1);
    ASSERT_EQ(facility.opened.size(), 1u);
    EXPECT_EQ(facility.opened[0], std::make_pair(view.GetSafeHwnd(), 1));
    for (const auto& [index, text] : std::vector<std::pair<int, std::string>>{
             {0, "PTT"}, {1, "1234567"}, {6, "0"}, {7, "0"}, {28, "1"}}) {
        std::string code;
        global->GetGlobalCode(index, code);
        EXPECT_EQ(code, text) << index;
    }
    Notify(view, kAccGridPopup, 42000, 1);
    Notify(view, kAccGridPopup, 0, 1);
    EXPECT_EQ(facility.opened.size(), 1u);

    // Export: the grid saved as text through zoDori's exporter.
    const std::string saved = qbtest::TempDir() + "/unmatched.txt";
    zodori::DataExportDesktop desktop;
    desktop.ask_save_path = [&](const char*) { return saved; };
    zodori::SetDataExportDesktop(desktop);
    Notify(view, kAccGridPopup, kPopupSaveText, 0);
    zodori::SetDataExportDesktop({});
    const std::string exported = qbtest::ReadFile(saved);
    EXPECT_NE(exported.find("Order No\tTime\tAccount\tSymbol"), std::string::npos) << exported;
    EXPECT_NE(exported.find("PTT-R"), std::string::npos) << exported;

    // Notices. A new order of another account shows at the top for a staff sign-on.
    Order fresh;
    fresh.key = 10, fresh.orderNo = 400, fresh.account = "9999999", fresh.symbol = "NEW", fresh.volume = 5;
    Publish(subject, fresh);
    ASSERT_TRUE(PumpUntil([&] { return Grid(view).GetNumberRows() == 5; }, kLong)) << host->Out();
    EXPECT_EQ(Column0(view), (std::vector<std::string>{"400", "50", "100", "200", "300"}));

    // A fill of A (status '2') removes its chain: the grid shrinks by one, sorted again.
    Order filled = OrderA();
    filled.type = 'G', filled.status = '2';
    Publish(subject, filled);
    ASSERT_TRUE(PumpUntil([&] { return Grid(view).GetNumberRows() == 4; }, kLong)) << host->Out();
    EXPECT_EQ(Column0(view), (std::vector<std::string>{"50", "200", "300", "400"}));

    // A new-order notice cancelled ('D', '4') removes B's chain.
    Order dropped = OrderB();
    dropped.type = 'D', dropped.status = '4';
    Publish(subject, dropped);
    ASSERT_TRUE(PumpUntil([&] { return Grid(view).GetNumberRows() == 3; }, kLong)) << host->Out();
    EXPECT_EQ(Column0(view), (std::vector<std::string>{"50", "300", "400"}));

    // A cancel of another type ('F', '4') only updates C, its last-fill fields included; its
    // notice text is the hint of the status column.
    Order cancelled = OrderC();
    cancelled.type = 'F', cancelled.status = '4', cancelled.reason = "R12", cancelled.time = "101500";
    cancelled.volume = 700, cancelled.text = "cancelled at the customer's request";
    Publish(subject, cancelled);
    ASSERT_TRUE(PumpUntil([&] { return Text(view, 1, 9) == "Cancel (R12)"; }, kLong)) << host->Out();
    EXPECT_EQ(Grid(view).GetNumberRows(), 3);
    const OrderRow* rowC = view.GetStore().orders.at(3).get();
    EXPECT_EQ(rowC->record.cancelVolume, 700);
    EXPECT_EQ(FieldText(rowC->record.cancelTime), "101500");
    EXPECT_EQ(Grid(view).GetHintText(Grid(view).ColumnOfField(9), 1), "cancelled at the customer's request");

    // A new version of C's order (a new key on its chain) takes C's place in the grid; a rejected
    // version after it is stored but leaves the chain and the grid alone.
    Order changedC = OrderC();
    changedC.key = 33, changedC.type = 'G', changedC.status = '5', changedC.volume = 2500;
    Publish(subject, changedC);
    ASSERT_TRUE(PumpUntil([&] { return Text(view, 1, 6) == "2,500"; }, kLong)) << host->Out();
    EXPECT_EQ(Text(view, 1, 9), "Changed ()");
    EXPECT_EQ(view.GetStore().chains.at(300), view.GetStore().orders.at(33).get());
    Order rejected = OrderC();
    rejected.key = 34, rejected.type = 'G', rejected.status = '8', rejected.volume = 1;
    Publish(subject, rejected);
    ASSERT_TRUE(PumpUntil([&] { return view.GetStore().orders.count(34) == 1; }, kLong)) << host->Out();
    EXPECT_EQ(view.GetStore().chains.at(300), view.GetStore().orders.at(33).get());
    EXPECT_EQ(Text(view, 1, 6), "2,500");
    EXPECT_EQ(Column0(view), (std::vector<std::string>{"50", "300", "400"}));

    // Filters: one account shows its rows; a notice for a hidden order changes the stored row
    // only; "All" shows it again in its place.
    Filter(view, kUnmatchedAccountListId, "1234567");
    EXPECT_EQ(Column0(view), (std::vector<std::string>{"50", "300"}));
    Order changed = fresh;
    changed.type = 'G', changed.status = '5', changed.volume = 9;
    Publish(subject, changed);
    ASSERT_TRUE(PumpUntil([&] { return view.GetStore().orders.at(10)->record.status == '5'; }, kLong))
        << host->Out();
    EXPECT_EQ(Column0(view), (std::vector<std::string>{"50", "300"}));
    Filter(view, kUnmatchedAccountListId, "All");
    EXPECT_EQ(Column0(view), (std::vector<std::string>{"50", "300", "400"}));
    EXPECT_EQ(Text(view, 2, 9), "Changed ()");
    Filter(view, kUnmatchedSideListId, "Sell");
    EXPECT_TRUE(Column0(view).empty());
    Filter(view, kUnmatchedSideListId, "Buy");
    EXPECT_EQ(Column0(view).size(), 3u);

    // The field editor hides the symbol column: the body and grid are made again and refilled.
    CUnmatchedSubWnd* oldBody = view.GetBody();
    WithModal(
        "Edit Field", [&] { view.GetBody()->SendMessage(pal::WM_COMMAND, kUnmatchedFieldId, 0); },
        [&](pal::CWnd& dialog) {
            auto* list = dynamic_cast<pal::CListCtrl*>(dialog.GetDlgItem(202));
            ASSERT_NE(list, nullptr);
            list->SetItemState(3, 0x1000, pal::LVIS_STATEIMAGEMASK);  // "Symbol" unticked
            if (pal::CWnd* ok = dialog.GetDlgItem(pal::IDOK)) ok->SendMessage(pal::BM_CLICK, 0, 0);
        });
    ASSERT_TRUE(PumpUntil([&] { return view.GetBody() != oldBody; }, kLong));
    EXPECT_EQ(Grid(view).GetColWidth(Grid(view).ColumnOfField(3)), 0);
    EXPECT_EQ(Column0(view), (std::vector<std::string>{"50", "300", "400"}));
    EXPECT_GT(Grid(view).GetColWidth(Grid(view).ColumnOfField(2)), 0);

    // Refresh: the host refuses; its text in a box, the list left empty.
    view.GetBody()->SendMessage(pal::WM_COMMAND, kUnmatchedRefreshId, 0);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, kLong)) << host->Out();
    EXPECT_NE(boxes[0].find("no orders today"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].substr(boxes[0].find('|')), "|Quillbarrow");
    EXPECT_EQ(Grid(view).GetNumberRows(), 0);
    EXPECT_FALSE(view.HasMoreData());
    EXPECT_EQ(tbc_GetWaitCursorState(tab->m_hWnd), pal::FALSE);

    // Closing the view ends its subscription.
    CloseTab();
    cell.reset();
    EXPECT_TRUE(host->WaitForCount({"SBC ", "subject=" + subject + " "}, 1, kLong)) << host->Out();
}

TEST_F(UnmatchedRoad, CustomerViewFollowsItsAccountsAndTheCreditBalanceTable) {
    if (parent) return;
    Order own;
    own.key = 1, own.orderNo = 10, own.account = "1111111", own.symbol = "PTT", own.volume = 100,
    own.price = 3300;
    WriteReplies(kOrderSubject, {{Page(0, 0, {own})}});
    Layout credit(370);
    credit.I64(15, 5000000).I64(31, 200000).I64(47, 150000).I64(135, 20000).I64(151, 12345);
    credit.Text(183, " Call ");
    WriteReplies(kCreditSubject,
                 {{credit.Bytes()}, {credit.Bytes()}, {"", false, "90002 no credit balance"}});
    // zeldata's account-information reply: account, type, then credit limit, line available,
    // cash balance, a fourth amount, cash available and EE.
    Layout accountInfo(80);
    accountInfo.Text(0, "3333333").Byte(10, 'B');
    const std::int64_t amounts[6] = {123456789, 100, -5000, 7, 250000, 98765};
    for (std::size_t i = 0; i < 6; ++i)
        accountInfo.I64(11 + 8 * i, amounts[i]);
    WriteReplies("jxvds.account.info.inq", {{accountInfo.Bytes()}});
    Connect();
    SignOnAs(1, "cust01", {"1111111C", "2222222H", "3333333B"});
    // zeldata's communication window keeps the account figures and tells the panel.
    zeldata::StartCodeTableMonitor(nullptr);
    CUnmatchedWnd& view = OpenCell();

    // The factory's notice 3 carries no account: a customer asks for all of the accounts.
    ASSERT_TRUE(Replied(view, 1)) << host->Out();
    const std::string first = Received(kOrderSubject, 1);
    EXPECT_EQ(FieldText(first.data(), 45), "cust01");
    EXPECT_EQ(BE32(first, 45), 1);
    EXPECT_EQ(first.substr(50, 31), std::string(31, '\0'));
    const std::string all = MakeStkCnsSubject("*");
    ASSERT_TRUE(host->WaitFor("subject=" + all + " ", kLong)) << host->Out();

    // A notice of an account outside the sign-on is dropped; one of the customer's shows.
    Order foreign;
    foreign.key = 7, foreign.orderNo = 70, foreign.account = "9999999", foreign.symbol = "XYZ";
    Publish(all, foreign);
    Order mine;
    mine.key = 8, mine.orderNo = 80, mine.account = "2222222", mine.symbol = "SCC";
    Publish(all, mine);
    ASSERT_TRUE(PumpUntil([&] { return Grid(view).GetNumberRows() == 2; }, kLong)) << host->Out();
    EXPECT_EQ(Column0(view), (std::vector<std::string>{"80", "10"}));
    EXPECT_EQ(view.GetStore().orders.count(7), 0u);

    // The credit-balance account chosen in the panel: its own subscription, "EE :" and See More.
    view.GetPanel()->SetAccount("3333333");
    view.SetAccount("3333333");
    ASSERT_TRUE(Replied(view, 1)) << host->Out();
    ASSERT_TRUE(host->WaitFor("subject=" + std::string(MakeStkCnsSubject("3333333")) + " ", kLong))
        << host->Out();
    EXPECT_STREQ(view.GetPanel()->GetLabel(20019)->GetText(), "EE :");

    // The panel's figures: zeldata's reply to the refresh, then its account publication.
    CAccInfoWnd& panel = *view.GetPanel();
    const auto label = [&](int id) { return std::string(panel.GetLabel(id)->GetText()); };
    ASSERT_TRUE(PumpUntil([&] { return label(20014) == "1,234,567.89"; }, kLong)) << host->Out();
    EXPECT_EQ(label(20016), "1.00");
    EXPECT_EQ(label(20020), "987.65");  // EE for a credit-balance account
    EXPECT_EQ(label(20018), "2,500.00");
    std::string customer;
    zeldata::GetIAccInfo()->GetCustomerNoShort(customer);
    // zeldata's subscription for the account publications (here the view's subject too).
    const std::string figures = "kibtcns." + std::string(customer.c_str()) + ".*";
    Layout publication(430);
    publication.Text(71, "3333333");
    for (std::size_t i = 0; i < 7; ++i)
        publication.I64(332 + 8 * i, 1000 * static_cast<std::int64_t>(i + 1));
    qbtest::WriteFile(fixtures + "/pb/" + figures, "hexdata " + Hex(publication.Bytes()) + "\n");
    host->Command("publish " + figures);
    ASSERT_TRUE(PumpUntil([&] { return label(20014) == "10.00"; }, kLong)) << (host->Read(), host->Out());
    EXPECT_EQ(label(20020), "70.00");
    boxes.clear();

    // See More: the 80-byte inquiry and the margin table from its 370-byte reply.
    const std::string title = "3333333  (Credit Balance)";
    std::vector<std::string> table;
    WithModal(
        title, [&] { view.GetPanel()->SendMessage(pal::WM_COMMAND, kAccInfoSeeMoreId, 0); },
        [&](pal::CWnd& dialog) {
            auto* dlg = dynamic_cast<CAccInfoMoreDlg*>(&dialog);
            ASSERT_NE(dlg, nullptr);
            ASSERT_TRUE(
                PumpUntil([&] { return std::string(dlg->GetGrid()->QuickGetText(1, 1)) != ""; }, kLong))
                << host->Out();
            for (const auto& [col, row] :
                 std::vector<std::pair<int, long>>{{1, 0}, {1, 1}, {1, 21}, {3, 14}, {3, 17}, {3, 12}})
                table.emplace_back(dlg->GetGrid()->QuickGetText(col, row));
            dialog.GetDlgItem(pal::IDOK)->SendMessage(pal::BM_CLICK, 0, 0);
        });
    EXPECT_EQ(table,
              (std::vector<std::string>{"3333333", "50,000.00", "0.7500", "1,300.00", "1.23", "Call"}));
    const std::string inquiry = Received(kCreditSubject, 1);
    ASSERT_EQ(inquiry.size(), 80u);
    EXPECT_EQ(FieldText(inquiry.data(), 45), "cust01");
    EXPECT_EQ(BE32(inquiry, 45), 1);
    EXPECT_EQ(inquiry.substr(49, 10), std::string("3333333") + std::string(3, '\0'));
    EXPECT_EQ(inquiry[59], 'B');
    EXPECT_EQ(BE32(inquiry, 60), 0);

    // An account text longer than the record's field is cut to its 10 characters.
    {
        CAccInfoMoreDlg dialog(view.GetPanel());
        dialog.SetAccount("3333333-0123456789");
        ASSERT_TRUE(dialog.CreateDlg(view.GetPanel()));
        ASSERT_TRUE(PumpUntil([&] { return std::string(dialog.GetGrid()->QuickGetText(1, 1)) != ""; }, kLong))
            << host->Out();
        const std::string cut = Received(kCreditSubject, 2);
        ASSERT_EQ(cut.size(), 80u);
        EXPECT_EQ(cut.substr(49, 11), "3333333-01B");
        dialog.DestroyWindow();
    }

    // A second look: the host's refusal in a box, the table left empty.
    WithModal(
        title, [&] { view.GetPanel()->SendMessage(pal::WM_COMMAND, kAccInfoSeeMoreId, 0); },
        [&](pal::CWnd& dialog) {
            ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, kLong)) << host->Out();
            EXPECT_STREQ(dynamic_cast<CAccInfoMoreDlg*>(&dialog)->GetGrid()->QuickGetText(1, 1), "");
            dialog.GetDlgItem(pal::IDOK)->SendMessage(pal::BM_CLICK, 0, 0);
        });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("no credit balance"), std::string::npos) << boxes[0];
}

// An order the host has not numbered yet (original order number 0) is shown at the top by its
// first notice; each later notice of it shows in its row.
TEST_F(UnmatchedRoad, AnOrderWithoutANumberShowsEachOfItsNotices) {
    if (parent) return;
    CUnmatchedWnd& view = OpenFollowingOrderC();
    const std::string subject = MakeStkCnsSubject("*");
    struct Step {
        char status;
        const char* reason;
        const char* shown;  // the status column of the top row
    };
    const Step steps[] = {{'A', "", "Pending New ()"}, {'8', "R01", "Rejected (R01)"}};
    // One row more than the view showed: the later notice takes the row of the first.
    const long rows = Grid(view).GetNumberRows() + 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        Order pending;
        pending.key = 9, pending.orderNo = 0, pending.account = "1234567", pending.symbol = "NEW";
        pending.volume = 5, pending.price = 1000, pending.status = step.status, pending.reason = step.reason;
        Publish(subject, pending);
        EXPECT_TRUE(PumpUntil(
            [&] { return Grid(view).GetNumberRows() == rows && Text(view, 0, 9) == step.shown; }, kLong))
            << "top row: " << Text(view, 0, 9) << ", rows " << Grid(view).GetNumberRows() << " for " << rows;
    }
}

// A view closed while its request is out (a cell that GetCell made for its caller) leaves no
// wait level on its tab screen: the reply it dropped would have ended it.
TEST_F(UnmatchedRoad, AViewClosedWithItsRequestOutEndsItsWait) {
    if (parent) return;
    WriteReplies(kOrderSubject, {{Page(0, 0, {OrderC()}), false}});
    Connect();
    SignOnAs(3, "staff01", {"1234567C"});
    CUnmatchedWnd& view = OpenCell();
    view.SetAccount("1234567");
    ASSERT_GE(view.GetRequestId(), 10);
    ASSERT_EQ(tbc_GetWaitCursorState(tab->m_hWnd), pal::TRUE);
    cell.reset();
    EXPECT_TRUE(PumpUntil([&] { return tbc_GetWaitCursorState(tab->m_hWnd) == pal::FALSE; }, kLong))
        << "the tab screen still shows the wait cursor";
}

// An account that sends no request (the panel's List All Account, or the container's code 2 with
// "0" and then code 3) replaces the request still out: its wait ends at once, and its late reply
// leaves the emptied list empty.
TEST_F(UnmatchedRoad, AnOlderReplyDoesNotFillTheListAfterARefusedAccount) {
    if (parent) return;
    CUnmatchedWnd& view = OpenFollowingOrderC();
    const std::string subject = MakeStkCnsSubject("*");
    struct Case {
        const char* what;
        std::function<void()> refuse;
        std::int32_t key;  // of the order published after the late reply
    };
    const Case cases[] = {
        {"the panel's List All Account", [&] { view.SetAccount(""); }, 21},
        {"the container's code 2 with 0, then code 3",
         [&] {
             CodeEditItem zero;
             zero.account = "0";
             view.OnCellNotify(&zero, 2);
             view.OnCellNotify(nullptr, 3);
         },
         22},
    };
    int sent = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host->Command(std::string("hold ") + kOrderSubject);
        view.SetAccount("1234567");
        ++sent;
        ASSERT_TRUE(host->WaitForCount({"RQ ", std::string("subject=") + kOrderSubject + " "}, sent, kLong))
            << host->Out();
        ASSERT_GE(view.GetRequestId(), 10);
        c.refuse();
        EXPECT_EQ(view.GetRequestId(), 0);
        EXPECT_EQ(tbc_GetWaitCursorState(tab->m_hWnd), pal::FALSE);
        host->Command(std::string("release ") + kOrderSubject);
        // The host answers the held request before it publishes: once the notice shows, the late
        // reply has come too.
        Order arriving;
        arriving.key = c.key, arriving.orderNo = 500 + c.key, arriving.account = "1234567";
        arriving.symbol = "NEW", arriving.volume = 5, arriving.price = 1000;
        Publish(subject, arriving);
        const std::string number = std::to_string(arriving.orderNo);
        ASSERT_TRUE(
            PumpUntil([&] { return Grid(view).GetNumberRows() > 0 && Text(view, 0, 0) == number; }, kLong))
            << host->Out();
        EXPECT_EQ(Column0(view), std::vector<std::string>{number}) << "the older reply filled the list";
    }
}

}  // namespace
