// The memo manager window and its views on the process's memo service, offscreen.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "../controls/datepicker.h"
#include "../controls/skinbutton.h"
#include "memoedit.h"
#include "memomgr.h"
#include "memomgrwnd.h"
#include "memowidget.h"
#include "pal/controls/button.h"
#include "pal/controls/slider.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "rolbase/rolbase.h"
#include "trading_env.h"

using namespace tradingtest;
using zelcontrol::trading::CCexMemoMgr;

namespace {

// A000002 carries the name of A000001: two codes of one name.
class SameNames : public FabricatedTables {
public:
    const char* Name(unsigned id, const char* code) override {
        return FabricatedTables::Name(id, std::string(code) == "A000002" ? "A000001" : code);
    }
};

class MemoManager : public TradingTest {
protected:
    void SetUp() override {
        TradingTest::SetUp();
        zelcontrol::trading::SetTablesForTest(&names);
        paltest::GuiApp();
        mgr = static_cast<CCexMemoMgr*>(zelGetMemoMgr());
        // The process's service: the memos it holds come from this test's user folder alone.
        mgr->ClearMemos(1);
        mgr->LoadMemoFile(1);
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
            boxes.push_back(std::string(caption) + ": " + std::string(text));
            return pal::IDYES;
        });
        pal::SetMessageBoxCheckHook([this](pal::HWND, std::string_view text, std::string_view caption,
                                           pal::UINT, pal::MessageBoxCheck*) {
            boxes.push_back(std::string(caption) + ": " + std::string(text));
            return pal::IDYES;
        });
    }
    void TearDown() override {
        // The process's service ends once, when the application quits; a test leaves it without
        // its widgets and manager window for the next one.
        mgr->CloseMemoMgrWnd(0, 0);
        mgr->CloseAllWidgets();
        pal::SetMessageBoxHook({});
        pal::SetMessageBoxCheckHook({});
        TradingTest::TearDown();
    }
    void Memo(const char* code, const char* day, const char* text) { mgr->SetMemoOfDate(1, code, day, text); }
    CCexMemoMgrWnd& Open() {
        mgr->ShowMemoMgrWnd(-1, -1, 650, 450);
        auto* w = dynamic_cast<CCexMemoMgrWnd*>(mgr->ManagerWindow());
        EXPECT_NE(w, nullptr);
        return *w;
    }
    std::vector<std::string> Column(CCexMemoListCtrl& list, int c) {
        std::vector<std::string> out;
        for (int r = 0; r < list.GetItemCount(); ++r)
            out.push_back(list.GetItemText(r, c));
        return out;
    }
    std::string SelectedCode(CCexMemoMgrWnd& w) {
        const int row = w.MemoList().GetSelectionMark();
        const auto* cells = w.MemoList().RowCells(row);
        return cells != nullptr ? cells->at(0).text2 + "@" + w.MemoList().GetItemText(row, 2) : "none";
    }

    SameNames names;
    CCexMemoMgr* mgr = nullptr;
    std::vector<std::string> boxes;
};

TEST_F(MemoManager, PlacedFromTheDesktopCornerListsMemosAndEndsThroughTheService) {
    Memo("A000001", "20240102", "one");
    Memo("A000001", "20240103", "two");
    Memo("A000003", "00000000", "undated");
    CCexMemoMgrWnd& w = Open();
    const QRect d = QGuiApplication::primaryScreen()->geometry();
    pal::RECT rc;
    w.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, d.left() + d.width() - 650 - 150);
    EXPECT_EQ(rc.top, d.top() + d.height() - 450 - 150);
    EXPECT_TRUE(apc_IsPopupRegistered(w.m_hWnd));
    EXPECT_EQ(Column(w.MemoList(), 2), (std::vector<std::string>{"2024/01/02", "2024/01/03", "----------"}));
    EXPECT_EQ(Column(w.MemoList(), 3), (std::vector<std::string>{"one", "two", "undated"}));
    // The stock list counts the memos of each code.
    ASSERT_EQ(w.StockList().GetItemCount(), 2);
    EXPECT_EQ(w.StockList().GetItemText(0, 0), names.Name(80000130, "A000001") + std::string("( 2 )"));
    // Hit tests: the top 2 and bottom 5 rows resize, the title band moves.
    EXPECT_EQ(w.HitTestClient({100, 1}), pal::HTTOP);
    EXPECT_EQ(w.HitTestClient({100, 447}), pal::HTBOTTOM);
    EXPECT_EQ(w.HitTestClient({100, 20}), pal::HTCAPTION);
    EXPECT_EQ(w.HitTestClient({100, 200}), pal::HTCLIENT);
    w.MoveWindow(rc.left, rc.top, 300, 200);
    w.GetWindowRect(&rc);
    EXPECT_EQ(rc.bottom - rc.top, 450);
    // Escape closes the manager and its widgets.
    mgr->OpenMemoWidgetOfDate(1, "A000001", "20240102", 0, -1, -1, -1, -1);
    const pal::HWND hwnd = w.m_hWnd;
    pal::MSG esc{};
    esc.hwnd = w.MemoList().m_hWnd;
    esc.message = pal::WM_KEYDOWN;
    esc.wParam = pal::VK_ESCAPE;
    EXPECT_TRUE(w.PreTranslateMessage(&esc));
    EXPECT_EQ(mgr->ManagerWindow(), nullptr);
    EXPECT_EQ(mgr->GetWidgetCount(), 0);
    EXPECT_FALSE(apc_IsPopupRegistered(hwnd));
    EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::FromHandle(hwnd) == nullptr; }, 20000));
    EXPECT_NE(qbtest::ReadFile(Path("MemoWidget.ini")).find("MemoNum=1"), std::string::npos);
}

// The title band and the title buttons on it share one colour, RGB 90, 110, 130.
TEST_F(MemoManager, TheTitleBandHasItsButtonsColour) {
    CCexMemoMgrWnd& w = Open();
    const QImage shot = paltest::Grab(w);
    EXPECT_EQ(paltest::PixelAt(shot, 200, 15), pal::RGB(90, 110, 130));
}

// The window's buttons and fields are made in the order the keyboard walks them: the memo
// commands, the search field and its dates, then the close buttons and the views.
TEST_F(MemoManager, ChildrenAreMadeInTheirWalkingOrder) {
    CCexMemoMgrWnd& w = Open();
    using W = CCexMemoMgrWnd;
    const std::vector<int> wanted{W::kSettings,  W::kNewMemo,    W::kEditMemo,   W::kDeleteMemo,
                                  W::kMemoCloud, W::kSearchMemo, W::kSearchDate, W::kSearchEdit,
                                  W::kEndDate,   W::kStartDate,  W::kCloseAll,   W::kClose,
                                  W::kAll,       W::kByStock,    W::kByDate};
    std::vector<int> made;
    for (pal::CWnd* c = w.GetWindow(pal::GW_CHILD); c != nullptr; c = c->GetWindow(pal::GW_HWNDNEXT))
        if (std::find(wanted.begin(), wanted.end(), c->GetDlgCtrlID()) != wanted.end())
            made.push_back(c->GetDlgCtrlID());
    EXPECT_EQ(made, wanted);
}

TEST_F(MemoManager, SelectionStaysOverARefreshAndASortAndCommandsUseTheRowsCode) {
    Memo("A000001", "20240102", "first");
    Memo("A000002", "20240102", "same name, other code");
    Memo("A000003", "20240104", "third");
    CCexMemoMgrWnd& w = Open();
    CCexMemoListCtrl& list = w.MemoList();
    ASSERT_EQ(list.GetItemCount(), 3);
    ASSERT_EQ(list.GetItemText(0, 1), list.GetItemText(1, 1));  // one name, two codes
    // Select the second code's memo and sort the list backwards by date.
    auto select = [&](int row) {
        list.SetItemState(row, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
        list.SetSelectionMark(row);
        w.SendMessage(CCexMemoListCtrl::kMessage0, 1135, 0);
    };
    select(1);
    EXPECT_EQ(w.currentCode, "A000002");
    list.SortByColumn(3, 0);
    EXPECT_EQ(Column(list, 3), (std::vector<std::string>{"third", "same name, other code", "first"}));
    for (int r = 0; r < 3; ++r)
        if (list.GetItemText(r, 3) == "same name, other code") select(r);
    // A change elsewhere refreshes the list: the sort holds and the same memo stays selected.
    Memo("A000004", "20240105", "new");
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.sortColumn, 3);
    EXPECT_EQ(SelectedCode(w), "A000002@2024/01/02");
    // Open and delete act on that code, not on the first memo of its name.
    w.SendMessage(pal::WM_COMMAND, CCexMemoMgrWnd::kEditMemo, 0);
    ASSERT_EQ(mgr->GetWidgetCount(), 1);
    EXPECT_EQ(mgr->Widgets()[0].code, "A000002");
    const pal::HWND opened = mgr->Widgets()[0].widget->m_hWnd;
    w.SendMessage(CCexMemoListCtrl::kMessage0, CCexMemoListCtrl::kDeleteMemo, 0);
    // The deleted memo's widget closes with it, without writing its text back.
    EXPECT_EQ(mgr->GetWidgetCount(), 0);
    EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::FromHandle(opened) == nullptr; }, 20000));
    mgr->SetCurrentDate("20240102");
    std::string text;
    EXPECT_EQ(mgr->GetMemo(1, "A000001", &text), 1);
    EXPECT_EQ(mgr->GetMemo(1, "A000002", &text), 0);
    // Nothing selected: the commands do nothing.
    list.SetSelectionMark(-1);
    w.SendMessage(pal::WM_COMMAND, CCexMemoMgrWnd::kDeleteMemo, 0);
    EXPECT_EQ(mgr->MemoCount(), 3);
}

TEST_F(MemoManager, DateRangeSearchAsksForBothDatesAndListsTheDaysInOrder) {
    Memo("A000001", "20240102", "jan 2");
    Memo("A000002", "20231230", "dec 30");
    Memo("A000003", "20231231", "dec 31");
    Memo("A000004", "20240103", "outside");
    CCexMemoMgrWnd& w = Open();
    boxes.clear();  // the note about undated memos of a first run
    w.SendMessage(pal::WM_COMMAND, CCexMemoMgrWnd::kByDate, 0);
    EXPECT_EQ(w.viewMode, 2);
    ASSERT_NE(w.Calendar(), nullptr);
    EXPECT_TRUE(w.Calendar()->IsWindowVisible());
    EXPECT_FALSE(w.SearchEdit()->IsWindowVisible());
    CComboPopupEx* start = w.DatePicker(CCexMemoMgrWnd::kStartDate);
    CComboPopupEx* end = w.DatePicker(CCexMemoMgrWnd::kEndDate);
    start->SetDateText("");
    end->SetDateText("");
    w.SendMessage(pal::WM_COMMAND, CCexMemoMgrWnd::kSearchDate, 0);
    start->SetDateText("20231230");
    w.SendMessage(pal::WM_COMMAND, CCexMemoMgrWnd::kSearchDate, 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Morvath Duvuvozozi Vadro: Please enter the start date for the search.",
                         "Morvath Duvuvozozi Vadro: Please enter the last date for the search."}));
    end->SetDateText("20240102");
    w.SendMessage(pal::WM_COMMAND, CCexMemoMgrWnd::kSearchDate, 0);
    EXPECT_EQ(Column(w.MemoList(), 3), (std::vector<std::string>{"dec 30", "dec 31", "jan 2"}));
    // A start after the end does nothing and says nothing.
    start->SetDateText("20240103");
    w.SendMessage(pal::WM_COMMAND, CCexMemoMgrWnd::kSearchDate, 0);
    EXPECT_EQ(w.MemoList().GetItemCount(), 3);
    EXPECT_EQ(boxes.size(), 2u);
    // By stock shows the stock list beside the memo list and the first code's memos.
    w.SendMessage(pal::WM_COMMAND, CCexMemoMgrWnd::kByStock, 0);
    EXPECT_EQ(w.viewMode, 1);
    EXPECT_TRUE(w.StockList().IsWindowVisible());
    EXPECT_FALSE(w.Calendar()->IsWindowVisible());
    EXPECT_EQ(Column(w.MemoList(), 3), (std::vector<std::string>{"jan 2"}));
    pal::RECT rc;
    w.MemoList().GetWindowRect(&rc);
    w.ScreenToClient(&rc);
    EXPECT_EQ(rc.left, 151);
}

TEST_F(MemoManager, SettingsCapTheTransparencyAt99AndSetTheConfirmations) {
    CCexMemoMgrWnd& w = Open();
    QTimer::singleShot(0, [&] {
        CCexMWMGRDlg* dlg = nullptr;
        paltest::WaitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<CCexMWMGRDlg*>(top); d != nullptr && d->IsWindow()) dlg = d;
            return dlg != nullptr;
        });
        ASSERT_NE(dlg, nullptr);
        dynamic_cast<pal::CSliderCtrl*>(dlg->GetDlgItem(CCexMWMGRDlg::kSlider))->SetPos(100);
        dynamic_cast<pal::CButton*>(dlg->GetDlgItem(CCexMWMGRDlg::kConfirmDelete))->SetCheck(0);
        dlg->SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
    });
    w.SendMessage(pal::WM_COMMAND, CCexMemoMgrWnd::kSettings, 0);
    EXPECT_EQ(w.transparencyPercent, 99);
    EXPECT_EQ(zelcontrol::trading::MemoAlpha(99), 2);
    EXPECT_TRUE(w.GetExStyle() & pal::WS_EX_LAYERED);
    int skipDelete = 0, skipChange = 0;
    mgr->GetConfirmFlags(&skipDelete, &skipChange);
    EXPECT_EQ(skipDelete, 1);
    EXPECT_EQ(skipChange, 0);
    // Hover: the window turns opaque at once while the pointer is over it.
    w.SendMessage(pal::WM_MOUSEMOVE, 0, pal::MAKELPARAM(100, 100));
    EXPECT_EQ(w.hoverActive, 1);
    EXPECT_FALSE(w.GetExStyle() & pal::WS_EX_LAYERED);
    EXPECT_GT(w.hoverTimer, 0);
}

TEST_F(MemoManager, WidgetRecordsFollowTheMemoCommands) {
    Memo("A000001", "20240102", "shown");
    Memo("A000001", "20240103", "not shown");
    CCexMemoMgrWnd& w = Open();
    const pal::HWND shown = mgr->OpenMemoWidgetOfDate(1, "A000001", "20240102", 0, 10, 10, 260, 200);
    ASSERT_NE(shown, 0u);
    // The memo list names the widget that shows a memo.
    std::vector<MemoRecord> list;
    mgr->GetMemoList(1, &list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].hwndWidget, shown);
    EXPECT_EQ(list[1].hwndWidget, 0u);
    // A delete asked from elsewhere closes no widget; from the manager window it closes the one
    // showing the memo.
    mgr->SetCurrentDate("20240103");
    EXPECT_EQ(mgr->DeleteMemoConfirm(1, "A000001", "", 0), 1);
    EXPECT_EQ(mgr->GetWidgetCount(), 1);
    mgr->SetCurrentDate("20240102");
    EXPECT_EQ(mgr->DeleteMemoConfirm(1, "A000001", "", w.m_hWnd), 1);
    EXPECT_EQ(mgr->GetWidgetCount(), 0);
    EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::FromHandle(shown) == nullptr; }, 20000));
    // A memo stored under a widget's new code takes that widget's record along, with its day.
    mgr->CloseAllWidgets();
    ASSERT_NE(mgr->OpenMemoWidget(1, "A000003", 0, 10, 10, 260, 200), 0u);
    std::string text = "moved";
    EXPECT_EQ(mgr->ModifyMemoConfirm(80000130, "A000003", "20240105", &text, 0, "A000004", "", 1), 1);
    ASSERT_EQ(mgr->GetWidgetCount(), 1);
    EXPECT_EQ(mgr->Widgets()[0].code + "@" + mgr->Widgets()[0].date, "A000004@20240105");
}

// The application quits with the manager window open after a memo was deleted in it: the memo file
// no longer holds the memo once the service has ended, with no further turn of the event loop (none
// comes after the quit).
TEST_F(MemoManager, QuitWithTheWindowOpenSavesADeletionMadeInIt) {
    zelcontrol::trading::MemoServer none;
    auto own = std::make_unique<CCexMemoMgr>(none);
    own->LoadMemoFile(1);
    own->SetMemoOfDate(1, "A000001", "20240102", "to be deleted");
    own->SetMemoOfDate(1, "A000002", "20240102", "kept");
    own->SetConfirmFlags(1, 0);
    own->ShowMemoMgrWnd(-1, -1, 650, 450);
    pal::CWnd* w = own->ManagerWindow();
    ASSERT_NE(w, nullptr);
    const pal::HWND hwnd = w->m_hWnd;
    own->SetCurrentDate("20240102");
    EXPECT_EQ(own->DeleteMemoConfirm(1, "A000001", "", hwnd), 1);
    own->End();  // the application's quit
    const std::string file = qbtest::ReadFile(Path("PimMemo3.mno"));
    EXPECT_EQ(file.find("to be deleted"), std::string::npos);
    EXPECT_NE(file.find("kept"), std::string::npos);
    // The window goes before the service it points to.
    EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::FromHandle(hwnd) == nullptr; }, 20000));
}

}  // namespace
