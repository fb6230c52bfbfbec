// The code select view and the symbol search dialog over zeldata's fabricated code tables (each
// test runs again in an installation root): panes, a tree group's codes, typing over the whole
// table, Enter and double clicks, sorting, and the dialog's result.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "../trading/codesearch.h"
#include "../trading/shortcutbar.h"
#include "master_gen.h"
#include "masters_root.h"
#include "pal/controls/listctrl.h"
#include "pal/keys.h"
#include "paltest/guitest.h"
#include "zctest.h"
#include "zelcontrol/codeselect.h"
#include "zelcontrol/editex.h"
#include "zelcontrol/porttree.h"
#include "zelcore_testing.h"
#include "zeldata/ticodemgr.h"

namespace {

class Host : public paltest::HostWindow {
public:
    Host() : HostWindow(640, 420) {}
    int chosen = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_CEXSELECTVIEW_NOTIFY && wParam == CEXSELECTVIEW_CHOSEN) ++chosen;
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// The rows as the list shows them (column 0 codes, 1 names).
std::vector<std::string> Column(const CCexSEICodeSelectView& view, int column = 0) {
    std::vector<std::string> out;
    for (int i = 0; i < view.List()->GetItemCount(); ++i)
        out.push_back(view.List()->GetItemText(i, column));
    return out;
}
std::vector<std::string> Codes(const CCexSEICodeSelectView& view) {
    return Column(view, 0);
}

// Runs `step` every 20 ms inside the dialog's modal loop until it answers true.
pal::INT_PTR RunModal(pal::CDialog& dlg, const std::function<bool()>& step) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (step()) timer.stop();
    });
    timer.start(20);
    return dlg.DoModal();
}

pal::BOOL Enter(pal::CWnd& target, pal::CWnd& filter) {
    pal::MSG msg{};
    msg.hwnd = target.m_hWnd;
    msg.message = pal::WM_KEYDOWN;
    msg.wParam = pal::VK_RETURN;
    return filter.PreTranslateMessage(&msg);
}

}  // namespace

TEST(CodeSelectView, PanesGroupsTypingAndSorting) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    zctest::App();
    Host host;
    CCexSEICodeSelectView view;
    view.m_codeTypes = CCES_STOCK | CCES_ELW;
    ASSERT_TRUE(view.Create(nullptr, "", 0x52800000, pal::RECT{0, 0, 0, 0}, &host, 0x4000));
    view.MoveWindow(0, 0, 623, 401);
    EXPECT_EQ(view.m_rcPreferred.right, 623);
    EXPECT_EQ(view.m_rcPreferred.bottom, 401);

    // "Stock" and "DW", the bar on three lines; the stock pane selected with its table.
    CZelShortCutBar* bar = view.Bar();
    ASSERT_EQ(bar->GetItemCount(), 3);
    EXPECT_EQ(bar->GetItem(0)->m_strCaption, "Stock");
    EXPECT_EQ(bar->GetItem(0)->m_nID, 0x3F2);
    EXPECT_EQ(bar->GetItem(1)->m_strCaption, "DW");
    EXPECT_EQ(bar->GetItem(1)->m_nID, 0x3F3);
    EXPECT_EQ(bar->GetExpandedLinesCount(), 3);
    EXPECT_EQ(bar->GetSelectedItem(), bar->GetItem(0));
    EXPECT_EQ(view.CurrentTable(), 80000130);

    // "stock_all" is selected in the tree: its codes arrive with the tree's notice.
    ASSERT_TRUE(paltest::WaitUntil([&] { return view.ShownList().size() == 60; }));
    EXPECT_EQ(view.GetChosenCode(), std::string("A000000"));
    EXPECT_EQ(view.List()->GetItemText(1, 0), "A000001");
    EXPECT_EQ(view.List()->GetItemText(1, 1), zdtest::StockName(1));

    // Another group of the tree: its codes replace the list.
    zeldata::TextList kindCodes, n, v;
    zeldata::zelGetITiCodeMgr()->GetStockListByKind(8, kindCodes, n, v);
    ASSERT_EQ(view.m_pPortTree->SelectGroupByKey("Common Stock"), 1);
    ASSERT_TRUE(paltest::WaitUntil([&] { return view.ShownList().size() == kindCodes.size(); }));
    EXPECT_EQ(Codes(view), kindCodes);

    // Typing (lower case) searches the whole table, in table order, first row preselected.
    view.SearchEdit()->SetWindowText("a00001");
    EXPECT_EQ(Codes(view), (std::vector<std::string>{"A000010", "A000011", "A000012", "A000013", "A000014",
                                                     "A000015", "A000016", "A000017", "A000018", "A000019"}));
    EXPECT_EQ(view.List()->GetSelectionMark(), 0);
    EXPECT_EQ(view.GetChosenCode(), std::string("A000010"));
    EXPECT_EQ(view.GetTypedText(), "a00001");

    // Sorting: "Symbol" (the sort column) first descending, then ascending; "Name" ascending.
    view.SortBy(0);
    EXPECT_EQ(Codes(view).front(), "A000019");
    view.SortBy(0);
    EXPECT_EQ(Codes(view).front(), "A000010");
    view.SortBy(1);
    EXPECT_EQ(view.SortColumn(), 1);
    EXPECT_TRUE(view.SortAscending());
    const std::vector<std::string> names = Column(view, 1);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    }));

    // A search that finds nothing keeps the chosen code (a copy) and Enter does nothing more than
    // being consumed.
    const std::string chosen = view.GetChosenCode();
    view.SearchEdit()->SetWindowText("zz");
    EXPECT_TRUE(view.ShownList().empty());
    EXPECT_EQ(view.GetChosenCode(), chosen);
    EXPECT_TRUE(Enter(*view.SearchEdit(), view));
    // Emptying the edit brings the group's codes back.
    view.SearchEdit()->SetWindowText("");
    EXPECT_EQ(Codes(view), kindCodes);

    // Enter with rows confirms the preselected row.
    EXPECT_TRUE(Enter(*view.SearchEdit(), view));
    ASSERT_TRUE(paltest::WaitUntil([&] { return host.chosen == 1; }));
    EXPECT_EQ(view.GetChosenCode(), kindCodes.front());

    // The DW pane switches the table and the tree's group.
    bar->SelectItem(bar->GetItem(1));
    EXPECT_EQ(view.CurrentTable(), 80000131);
    ASSERT_TRUE(paltest::WaitUntil([&] { return view.ShownList().size() == 10; }));
    EXPECT_EQ(view.GetChosenCode(), std::string("J000000"));
    zctest::SaveArtefact(paltest::Grab(host), "codeselect_view");
}

// The code list's rows are 20 pixels high (set by the list's 1 x 20 image list), higher than the
// font alone would make them.
TEST(CodeSelectView, CodeListRowsAre20High) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    zctest::App();
    Host host;
    CCexSEICodeSelectView view;
    view.m_codeTypes = CCES_STOCK;
    ASSERT_TRUE(view.Create(nullptr, "", 0x52800000, pal::RECT{0, 0, 0, 0}, &host, 0x4000));
    view.MoveWindow(0, 0, 623, 401);
    view.SearchEdit()->SetWindowText("a0000");
    ASSERT_GE(view.List()->GetItemCount(), 2);
    for (int row : {0, 1}) {
        pal::RECT rc{};
        ASSERT_TRUE(view.List()->GetItemRect(row, &rc, pal::LVIR_BOUNDS));
        EXPECT_EQ(rc.bottom - rc.top, 20) << "row " << row;
    }
}

TEST(CodeSearchDialog, PicksACodeWithEnterAndDoubleClick) {
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    zctest::App();
    Host host;
    {
        CCexCodeSelectContainerDlg dlg(&host, CCES_STOCK, 0, 0, 0, 1);
        int stage = 0;
        const pal::INT_PTR result = RunModal(dlg, [&] {
            CCexSEICodeSelectView* view = dlg.View();
            if (view == nullptr || (stage == 0 && view->ShownList().size() != 60)) return false;
            if (stage == 0) {
                EXPECT_EQ(dlg.GetWindowText(), "Symbol Search");
                pal::RECT client, cancel, ok;
                dlg.GetClientRect(&client);
                dlg.cancelButton.GetWindowRect(&cancel);
                dlg.okButton.GetWindowRect(&ok);
                dlg.ScreenToClient(&cancel);
                dlg.ScreenToClient(&ok);
                EXPECT_EQ(client.right, 633);
                EXPECT_EQ(client.bottom, 441);
                EXPECT_EQ(cancel.right, client.right - 5);
                EXPECT_EQ(cancel.bottom, client.bottom - 5);
                EXPECT_EQ(ok.right, cancel.left - 5);
                view->SearchEdit()->SetWindowText("A00002");
                // Enter in the search field reaches the field, not the dialog's default button.
                EXPECT_FALSE(Enter(*view->SearchEdit(), dlg));
                stage = 1;
                return false;
            }
            pal::RECT row;
            view->List()->GetItemRect(1, &row, pal::LVIR_BOUNDS);
            paltest::DoubleClick(*view->List(), pal::POINT{20, row.top + 3});
            return true;
        });
        EXPECT_EQ(result, pal::IDOK);
        ASSERT_NE(dlg.GetSelectedCode(), nullptr);
        EXPECT_EQ(std::string(dlg.GetSelectedCode()), "A000021");
        EXPECT_EQ(std::string(dlg.GetSelectedName()), zdtest::StockName(21));
    }
    {
        // No code kind: the empty dialog; Confirm gives IDOK and no code.
        CCexCodeSelectContainerDlg dlg(&host, 0, 0, 0, 0, 1);
        const pal::INT_PTR result = RunModal(dlg, [&] {
            if (!dlg.IsWindow()) return false;
            EXPECT_EQ(dlg.GetWindowText(), "Code selection dialog box");
            EXPECT_EQ(dlg.View(), nullptr);
            dlg.SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
            return true;
        });
        EXPECT_EQ(result, pal::IDOK);
        EXPECT_EQ(dlg.GetSelectedCode(), nullptr);
    }
}
