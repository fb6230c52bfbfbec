// The watch-list group dialog over zeldata's watch-list manager and fabricated code tables (each
// test runs again in an installation root): the layout of each mode, adding and removing with the
// group's limit, typing a code and searching, dragging between and within the lists, the header
// sort, renaming, the cell editor of the holding columns, and what Confirm and Cancel leave.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "../src/editlist.h"
#include "../src/portfoliodlg.h"
#include "../src/smlistctrl.h"
#include "commondlg_env.h"
#include "pal/controls/edit.h"
#include "pal/controls/header.h"
#include "pal/controls/listctrl.h"
#include "pal/gdi.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/text.h"
#include "paltest/guitest.h"
#include "zelcontrol/porttree.h"
#include "zeldata/userdata.h"

namespace {

// Counts the right list's end-of-edit notices.
class CountingPortfolioDlg : public CPortfolioDlg {
public:
    CountingPortfolioDlg() : CPortfolioDlg(nullptr) {}
    // Runs on for the life of one dialog object and is never reset, so a check in mid-test
    // compares a running total: 2 after the first edit, 3 after the next.
    int edited = 0;
    // The notice is counted before it is passed on, and the base class still handles it, so the
    // dialog behaves as it would without the counter.
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_CELLEDITED) ++edited;
        return CPortfolioDlg::WindowProc(message, wParam, lParam);
    }
};

// Empties the group first, so that nothing from an earlier fill stays in it, then names it, adds
// stocks first to first + count - 1 and saves the files. A count of 0 leaves a named group without
// items, which the header sort test uses to add its own unsorted ones.
void Fill(int group, const std::string& name, int first, int count) {
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    port->ResetGroup(group);
    port->SetGroupName(group, name.c_str());
    for (int i = first; i < first + count; ++i)
        port->AddItemToGroup(group, zdtest::StockCode(i).c_str(), zdtest::StockName(i).c_str());
    port->SaveGroupFiles();
}

// Gives the codes in ascending order of index: Stocks(18, 8) is A000018 to A000025. Tests compare
// it with a whole list, so it stands for the order as well as the contents.
std::vector<std::string> Stocks(int first, int count) {
    std::vector<std::string> out;
    for (int i = first; i < first + count; ++i)
        out.push_back(zdtest::StockCode(i));
    return out;
}

// Reads the rows in the order the list shows them, so a comparison with the result also checks
// sorting and drop positions. Column 0 holds the codes.
std::vector<std::string> Column(const pal::CListCtrl& list, int column = 0) {
    std::vector<std::string> out;
    for (int row = 0; row < list.GetItemCount(); ++row)
        out.push_back(list.GetItemText(row, column));
    return out;
}

// Asks the watch-list manager and not the dialog, so it shows what is stored. What the user does
// in the dialog must not appear here unless Confirm was pressed. The names come with the same call
// and are dropped.
std::vector<std::string> ManagerCodes(int group) {
    zeldata::TextList codes, names;
    zeldata::zelGetIVDPortMgr()->GetGroupItemList(group, codes, names);
    return codes;
}

// Row -1 addresses all rows, so the old selection is cleared first. Without that, rows left
// selected by an earlier step would be added, removed or moved along with the wanted ones.
void Select(pal::CListCtrl& list, const std::vector<int>& rows) {
    list.SetItemState(-1, 0, pal::LVIS_SELECTED);
    for (int row : rows)
        list.SetItemState(row, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
}

// Converts the child's screen rectangle to the dialog's client coordinates, so the position of the
// dialog on the screen does not matter. If the dialog has no child with this id, the result is
// four zeros.
std::vector<int> ChildRect(pal::CWnd& dlg, int id) {
    pal::RECT rc{};
    if (pal::CWnd* wnd = dlg.GetDlgItem(id)) {
        wnd->GetWindowRect(&rc);
        dlg.ScreenToClient(&rc);
    }
    return {rc.left, rc.top, rc.right, rc.bottom};
}

// DoModal does not return until the dialog closes, so the checks run in step while it is open.
// Each step therefore ends by pressing IDOK or IDCANCEL, and the value returned here is the result
// of that button.
pal::INT_PTR RunDialog(CPortfolioDlg& dlg, const std::function<void(pal::CWnd&)>& step) {
    return cdtest::WithDialog<pal::INT_PTR>(
        "Add Watchlist", [&] { return dlg.DoModal(); }, step);
}

// The literals in the source are UTF-8 while the dialog and the manager hold their texts in code
// page 949. A Hangul literal has to pass through here before it is set or compared; a plain ASCII
// text is the same in both.
std::string K(const char* utf8) {
    return pal::ToCp949(utf8);
}

}  // namespace

TEST(PortfolioDialog, ModesAtTheirPixelLayout) {
    if (cdtest::RanInRootWithTables()) return;
    zctest::App();
    Fill(700, K("관심종목"), 0, 3);
    struct Case {
        // X0 and W are the left edge and the width of the area that the two lists share, and
        // holding is the expected width of columns 2 and 3. W grows from 428 to 668 with the
        // holding columns: 240 pixels, which is two lists with two columns of 60 each.
        int kind, width, X0, W, holding;
        bool tree;
    };
    for (const Case& c : {Case{0, 438, 2, 428, 0, false}, Case{1, 678, 2, 668, 60, false},
                          Case{2, 876, 198, 668, 60, true}, Case{3, 438, 2, 428, 0, false}}) {
        SCOPED_TRACE(c.kind);
        CPortfolioDlg dlg(nullptr);
        dlg.SetParams(c.kind, 700, "", 0);
        EXPECT_EQ(
            RunDialog(
                dlg,
                [&](pal::CWnd& wnd) {
                    pal::RECT rc{};
                    wnd.GetWindowRect(&rc);
                    EXPECT_EQ(rc.right - rc.left, c.width);
                    // Only the caption height is asked from the system, because it is not a fixed
                    // number; the 370 below it is the same for every kind.
                    EXPECT_EQ(rc.bottom - rc.top, pal::GetSystemMetrics(pal::SM_CYCAPTION) + 370);
                    // Both lists get the same width H, with a gap of 36 between them. For kind 2,
                    // X1 is 198 + 668 = 866 and H is (668 - 36) / 2 = 316, so the lists span 198
                    // to 514 and 550 to 866. The add button, 20 wide, sits in the gap from 522 to
                    // 542, with 8 pixels free on either side.
                    const int X1 = c.X0 + c.W, H = (c.W - 36) / 2;
                    EXPECT_EQ(ChildRect(wnd, CPortfolioDlg::IDC_GROUPCOMBO).front(), c.X0 + 96);
                    EXPECT_EQ(ChildRect(wnd, CPortfolioDlg::IDC_CANDIDATES),
                              (std::vector<int>{c.X0, 63, c.X0 + H, 336}));
                    EXPECT_EQ(ChildRect(wnd, CPortfolioDlg::IDC_GROUPLIST),
                              (std::vector<int>{c.X0 + H + 36, 63, X1, 336}));
                    EXPECT_EQ(ChildRect(wnd, CPortfolioDlg::IDC_ADD),
                              (std::vector<int>{c.X0 + H + 8, 165, c.X0 + H + 28, 185}));
                    // Confirm and Cancel are placed from the right edge, each 64 wide with 4
                    // pixels between them. For kind 0, X1 is 430, which gives 298 to 362 and 366
                    // to 430.
                    EXPECT_EQ(ChildRect(wnd, pal::IDOK), (std::vector<int>{X1 - 132, 340, X1 - 68, 360}));
                    EXPECT_EQ(ChildRect(wnd, pal::IDCANCEL), (std::vector<int>{X1 - 64, 340, X1, 360}));
                    // The casts to the common base give the braced list a single element type, so
                    // one loop can check both lists.
                    for (pal::CListCtrl* list : {static_cast<pal::CListCtrl*>(&dlg.Candidates()),
                                                 static_cast<pal::CListCtrl*>(&dlg.GroupList())}) {
                        EXPECT_EQ(list->GetColumnWidth(0), 175);
                        EXPECT_EQ(list->GetColumnWidth(2), c.holding);
                        EXPECT_EQ(list->GetColumnWidth(3), c.holding);
                    }
                    EXPECT_EQ(dlg.Tree() != nullptr, c.tree);
                    if (c.tree) {
                        EXPECT_EQ(ChildRect(wnd, CPortfolioDlg::IDC_TREE),
                                  (std::vector<int>{2, 58, 192, 334}));
                    } else {
                        // Four zeros are what ChildRect returns when GetDlgItem finds no child, so
                        // the check expects this control to be absent without the tree.
                        EXPECT_EQ(ChildRect(wnd, 1031), (std::vector<int>{0, 0, 0, 0}));
                    }
                    EXPECT_EQ(Column(dlg.GroupList()), Stocks(0, 3));
                    // The group combo: framed cells of two columns, the number less 700 and the
                    // name (Hangul kept as it is).
                    EXPECT_EQ(dlg.GroupCombo().m_nLook, CJComboBox::kFramedLook);
                    EXPECT_EQ(dlg.GroupCombo().m_nColumns, 2);
                    std::string text;
                    // The column comes first and the row second: (0, 0) is the number of the first
                    // group and (1, 0) its name.
                    dlg.GroupCombo().GetItemColumnText(0, 0, text);
                    EXPECT_EQ(text, "00");
                    dlg.GroupCombo().GetItemColumnText(1, 0, text);
                    EXPECT_EQ(text, K("관심종목"));
                    EXPECT_EQ(dlg.GroupCombo().GetCurSel(), 0);
                    cdtest::SaveGrab(wnd, "portfolio_mode" + std::to_string(c.kind));
                    // Leaving by Cancel keeps group 700 as it was filled, so the next kind starts
                    // from the same three stocks.
                    cdtest::Press(wnd, pal::IDCANCEL);
                }),
            pal::IDCANCEL);
    }
}

TEST(PortfolioDialog, TreeGroupsFillTheCandidates) {
    if (cdtest::RanInRootWithTables()) return;
    zctest::App();
    Fill(700, "Alpha", 0, 1);
    CPortfolioDlg dlg(nullptr);
    dlg.SetParams(2, 700, "", 0);
    RunDialog(dlg, [&](pal::CWnd& wnd) {
        ASSERT_NE(dlg.Tree(), nullptr);
        // Without candidates of the caller the tree's first group fills the left list.
        ASSERT_TRUE(paltest::WaitUntil([&] { return dlg.Candidates().GetItemCount() > 0; }));
        // The text above the candidates has to follow the tree's selection, so it is compared with
        // what the tree itself reports and not with a fixed name.
        EXPECT_EQ(wnd.GetDlgItem(CPortfolioDlg::IDC_TREEGROUP)->GetWindowText(),
                  std::string(dlg.Tree()->GetSelectedText()));
        // Another group of the tree replaces them: the common stocks (the master's kind letter
        // "S" of every twelfth stock from 7).
        dlg.Tree()->SelectGroup("Common Stock");
        // The wait is for exactly five rows and not just for some, because the list still holds
        // the stocks of the first group until the new ones replace them.
        ASSERT_TRUE(paltest::WaitUntil([&] { return dlg.Candidates().GetItemCount() == 5; }));
        std::vector<std::string> codes = Column(dlg.Candidates());
        // Sorted before the comparison, so the test fixes which stocks the group holds but not the
        // order in which they arrive.
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (std::vector<std::string>{"A000007", "A000019", "A000031", "A000043", "A000055"}));
        EXPECT_EQ(wnd.GetDlgItem(CPortfolioDlg::IDC_TREEGROUP)->GetWindowText(), "Common Stock");
        cdtest::SaveGrab(wnd, "portfolio_tree");
        cdtest::Press(wnd, pal::IDCANCEL);
    });
}

TEST(PortfolioDialog, AddingAndRemovingKeepTheGroupsLimit) {
    if (cdtest::RanInRootWithTables()) return;
    zctest::App();
    Fill(700, "Alpha", 0, 20);
    cdtest::ArrayFacility facility;
    // Eight candidates: 18 and 19 are in the group already, so the first five new ones are 20-24.
    for (const std::string& code : Stocks(18, 8))
        facility.arrays["in"].push_back(code);
    zctest::MessageBoxCatcher boxes;
    CPortfolioDlg dlg(nullptr);
    // The last argument is the group's limit. With 20 stocks held and a limit of 25, five places
    // are free.
    dlg.SetParams(0, 700, "in", 25);
    RunDialog(dlg, [&](pal::CWnd& wnd) {
        // The message counts all 8 candidates, although two of them are held already. Those two
        // use up no place: 18 and 19 are skipped, 20 to 24 fill the five places and 25 is left
        // over.
        cdtest::Press(wnd, CPortfolioDlg::IDC_ADDALL);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0],
                  "There are [8] stocks to register and [5] registrable stocks.\r\nRegistering sequentially, "
                  "first.");
        std::vector<std::string> want = Stocks(0, 20);
        for (const std::string& code : Stocks(20, 5))
            want.push_back(code);
        EXPECT_EQ(Column(dlg.GroupList()), want);
        // The number is padded with blanks to three places, as in "( 25)" here and "(  0)" after
        // everything is removed.
        EXPECT_EQ(wnd.GetDlgItem(CPortfolioDlg::IDC_COUNT)->GetWindowText(), " Registered Symbol     ( 25)");
        // Full: one more says so.
        Select(dlg.Candidates(), {7});
        // Row 7 is stock 18 + 7 = 25, the one that found no place above. It is new to the group,
        // so the limit is what stops it and not the check for duplicates.
        cdtest::Press(wnd, CPortfolioDlg::IDC_ADD);
        ASSERT_EQ(boxes.texts.size(), 2u);
        EXPECT_EQ(boxes.texts[1], "The maximum number of stock registration exceeded.");
        // Remove two, add the selected candidate and one the group holds: only the new one comes.
        Select(dlg.GroupList(), {0, 24});
        cdtest::Press(wnd, CPortfolioDlg::IDC_REMOVE);
        // Rows 0 and 24 were the first and the last of 25, so stocks 0 and 24 are gone and two
        // places are free.
        EXPECT_EQ(dlg.GroupList().GetItemCount(), 23);
        // Rows 0 and 7 are stocks 18 and 25. The group still holds 18, so only 25 is appended and
        // the count goes from 23 to 24.
        Select(dlg.Candidates(), {0, 7});
        cdtest::Press(wnd, CPortfolioDlg::IDC_ADD);
        EXPECT_EQ(Column(dlg.GroupList()).back(), zdtest::StockCode(25));
        EXPECT_EQ(dlg.GroupList().GetItemCount(), 24);
        cdtest::Press(wnd, CPortfolioDlg::IDC_REMOVEALL);
        EXPECT_EQ(dlg.GroupList().GetItemCount(), 0);
        EXPECT_EQ(wnd.GetDlgItem(CPortfolioDlg::IDC_COUNT)->GetWindowText(), " Registered Symbol     (  0)");
        cdtest::Press(wnd, pal::IDCANCEL);
    });
    EXPECT_EQ(ManagerCodes(700), Stocks(0, 20));  // Cancel wrote nothing
    // The caller's array is written only by Confirm; after Cancel it still holds the candidates it
    // brought in.
    EXPECT_EQ(facility.arrays["in"], Stocks(18, 8));
}

TEST(PortfolioDialog, TypedCodesAndSearch) {
    if (cdtest::RanInRootWithTables()) return;
    zctest::App();
    Fill(700, "Alpha", 0, 1);
    cdtest::ArrayFacility facility;
    // Deliberately out of order, so that the sort made by the search can be seen in the list.
    facility.arrays["in"] = {zdtest::StockCode(31), zdtest::StockCode(5), zdtest::StockCode(12)};
    zctest::MessageBoxCatcher boxes;
    CPortfolioDlg dlg(nullptr);
    dlg.SetParams(0, 700, "in", 0);
    RunDialog(dlg, [&](pal::CWnd& wnd) {
        pal::CWnd* code = wnd.GetDlgItem(CPortfolioDlg::IDC_CODE);
        code->SetWindowText("00001");  // five digits: nothing
        EXPECT_EQ(dlg.GroupList().GetItemCount(), 1);
        // Setting the text is enough: the sixth digit completes the code and the stock is added
        // without a button. The typed digits come without the leading letter, and 000012 is
        // registered as A000012.
        code->SetWindowText("000012");
        EXPECT_EQ(Column(dlg.GroupList()), (std::vector<std::string>{"A000000", "A000012"}));
        code->SetWindowText("000012");  // held already: nothing, no message
        EXPECT_EQ(dlg.GroupList().GetItemCount(), 2);
        EXPECT_TRUE(boxes.texts.empty());
        // Unlike a code the group already holds, an unknown one brings a message. The next check
        // compares the whole list of messages, so it also shows that no earlier step raised one.
        code->SetWindowText("000099");
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"This Symbol is not allowed to register."});

        // Search by digits sorts the candidates on the code column once, by name on the name column.
        pal::CWnd* search = wnd.GetDlgItem(CPortfolioDlg::IDC_SEARCH);
        search->SetWindowText("0000");
        // The kind of text typed picks the sort column: digits choose the codes in column 0, which
        // puts 31, 5, 12 into the order 5, 12, 31, and a Hangul text chooses the names in column
        // 1.
        EXPECT_EQ(dlg.Candidates().m_nSortColumn, 0);
        EXPECT_EQ(Column(dlg.Candidates()), (std::vector<std::string>{"A000005", "A000012", "A000031"}));
        search->SetWindowText(K("삼").c_str());
        EXPECT_EQ(dlg.Candidates().m_nSortColumn, 1);
        // Enter in the search edit does not reach the dialog's Confirm.
        pal::MSG msg{};
        msg.hwnd = search->m_hWnd;
        msg.message = pal::WM_KEYDOWN;
        msg.wParam = pal::VK_RETURN;
        // False means that the dialog did not take the key for itself, so it is left to the edit.
        // The message is handed over directly and not posted, which lets the test see this return
        // value.
        EXPECT_FALSE(dlg.PreTranslateMessage(&msg));
        EXPECT_TRUE(wnd.IsWindowVisible());
        cdtest::Press(wnd, pal::IDCANCEL);
    });
}

TEST(PortfolioDialog, DragBetweenAndWithinTheLists) {
    if (cdtest::RanInRootWithTables()) return;
    zctest::App();
    Fill(700, "Alpha", 0, 4);
    cdtest::ArrayFacility facility;
    facility.arrays["in"] = {zdtest::StockCode(40), zdtest::StockCode(41)};
    CPortfolioDlg dlg(nullptr);
    dlg.SetParams(0, 700, "in", 0);
    // Plays a whole drag with the mouse. The start point is taken from the row's rectangle in the
    // source list, while drop is in the client coordinates of the target window. The caller
    // selects the row beforehand.
    auto drag = [](pal::CListCtrl& from, int row, pal::CWnd& to, pal::POINT drop) {
        pal::RECT rc{};
        from.GetItemRect(row, &rc, pal::LVIR_BOUNDS);
        const pal::POINT start{rc.left + 20, (rc.top + rc.bottom) / 2};
        paltest::MousePress(from, start);
        // A first move of 12 pixels both ways within the source list makes the press a drag before
        // the pointer goes over to the target.
        paltest::MouseMove(from, pal::POINT{start.x + 12, start.y + 12});
        paltest::MouseMove(to, drop);
        paltest::MouseMove(to, pal::POINT{drop.x + 1, drop.y});
        paltest::MouseRelease(to, pal::POINT{drop.x + 1, drop.y});
    };
    RunDialog(dlg, [&](pal::CWnd& wnd) {
        ASSERT_TRUE(paltest::ShowAndExpose(wnd));
        pal::RECT row1{};
        dlg.GroupList().GetItemRect(1, &row1, pal::LVIR_BOUNDS);
        // A candidate dropped on row 1 (the hit test looks 10 pixels lower) goes in before row 2.
        Select(dlg.Candidates(), {0});
        drag(dlg.Candidates(), 0, dlg.GroupList(), pal::POINT{30, row1.top});
        // The candidate takes index 1, and A000001 and the rows behind it move down by one.
        EXPECT_EQ(Column(dlg.GroupList()),
                  (std::vector<std::string>{"A000000", "A000040", "A000001", "A000002", "A000003"}));
        // Within the right list: the first row moves below the last.
        Select(dlg.GroupList(), {0});
        pal::RECT client{};
        dlg.GroupList().GetClientRect(&client);
        // With the 10 pixels that the hit test adds, the point lies 2 pixels above the lower edge:
        // still inside the list but below its five rows, so the row goes to the end.
        drag(dlg.GroupList(), 0, dlg.GroupList(), pal::POINT{30, client.bottom - 12});
        EXPECT_EQ(Column(dlg.GroupList()),
                  (std::vector<std::string>{"A000040", "A000001", "A000002", "A000003", "A000000"}));
        // A right row dropped on the left list leaves the group.
        Select(dlg.GroupList(), {1});
        drag(dlg.GroupList(), 1, dlg.Candidates(), pal::POINT{30, 30});
        EXPECT_EQ(Column(dlg.GroupList()),
                  (std::vector<std::string>{"A000040", "A000002", "A000003", "A000000"}));
        cdtest::Press(wnd, pal::IDOK);
    });
    // The stored order follows the list, keys 1..n.
    EXPECT_EQ(ManagerCodes(700), (std::vector<std::string>{"A000040", "A000002", "A000003", "A000000"}));
    std::vector<PORTITEM> items;
    // The dialog object outlives its window, so the groups it worked on can still be read after
    // DoModal has returned.
    dlg.m_portOut.GetGroupItems(700, items);
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].nKey, static_cast<int>(i) + 1);
}

TEST(PortfolioDialog, HeaderSortRenameAndGroupChange) {
    if (cdtest::RanInRootWithTables()) return;
    zctest::App();
    // Filled with no stocks, so that 7, 2, 9 can be added by hand. In that order neither an
    // ascending nor a descending sort would leave the list unchanged.
    Fill(700, "Alpha", 0, 0);
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    for (int i : {7, 2, 9})
        port->AddItemToGroup(700, zdtest::StockCode(i).c_str(), zdtest::StockName(i).c_str());
    Fill(701, K("성장주"), 30, 2);
    zctest::MessageBoxCatcher boxes;
    CPortfolioDlg dlg(nullptr);
    dlg.SetParams(0, 799, "", 0);  // no such group: the first
    RunDialog(dlg, [&](pal::CWnd& wnd) {
        EXPECT_EQ(dlg.m_nGroupNo, 700);
        // Sorting the same column again turns the direction round: the first call gives 2, 7, 9
        // and the second 9, 7, 2.
        dlg.SortGroupList(0);
        EXPECT_EQ(Column(dlg.GroupList()), (std::vector<std::string>{"A000002", "A000007", "A000009"}));
        dlg.SortGroupList(0);
        EXPECT_EQ(Column(dlg.GroupList()), (std::vector<std::string>{"A000009", "A000007", "A000002"}));
        // A click on the header sorts the same way (ascending again after another column).
        dlg.SortGroupList(1);
        pal::CHeaderCtrl* header = dlg.GroupList().GetHeaderCtrl();
        ASSERT_NE(header, nullptr);
        // An x of 20 falls on the code column, which is 175 wide. The sort on column 1 just before
        // makes column 0 a new column again, so the click sorts it ascending and does not continue
        // the earlier alternation.
        paltest::Click(*header, pal::POINT{20, 5});
        EXPECT_EQ(Column(dlg.GroupList()), (std::vector<std::string>{"A000002", "A000007", "A000009"}));

        // The combo: "00" and "01" with the names, Hangul kept.
        std::string text;
        dlg.GroupCombo().GetItemColumnText(1, 1, text);
        EXPECT_EQ(text, K("성장주"));
        dlg.GroupCombo().GetItemColumnText(0, 1, text);
        EXPECT_EQ(text, "01");
        // Change to 01, rename it.
        dlg.GroupCombo().SetCurSel(1);
        // SetCurSel moves the selection without telling the parent, so the test sends the
        // notification that a choice by the user would have caused. Without it the dialog would
        // stay on group 700.
        wnd.SendMessage(pal::WM_COMMAND, pal::MAKEWPARAM(CPortfolioDlg::IDC_GROUPCOMBO, pal::CBN_SELCHANGE),
                        static_cast<pal::LPARAM>(dlg.GroupCombo().m_hWnd));
        EXPECT_EQ(dlg.m_nGroupNo, 701);
        EXPECT_EQ(Column(dlg.GroupList()), Stocks(30, 2));
        EXPECT_EQ(wnd.GetDlgItem(CPortfolioDlg::IDC_COUNT)->GetWindowText(), " Registered Symbol     (  2)");
        // The press on the rename button does not return while the rename dialog is open, so a
        // timer, started beforehand, has to operate that dialog from within. The flag keeps a
        // later tick from filling it in a second time.
        bool renamed = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (pal::CWnd* rename = cdtest::FindShown("Rename Watchlist"); rename != nullptr && !renamed) {
                renamed = true;
                rename->GetDlgItem(1016)->SetWindowText(K("가치주").c_str());
                cdtest::Press(*rename, pal::IDOK);
            }
        });
        poll.start(20);
        cdtest::Press(wnd, CPortfolioDlg::IDC_RENAME);
        poll.stop();
        EXPECT_TRUE(renamed);
        // The combo shows the new name at once, while the dialog is still open; the manager's name
        // is checked after Confirm.
        dlg.GroupCombo().GetItemColumnText(1, 1, text);
        EXPECT_EQ(text, K("가치주"));
        cdtest::SaveGrab(wnd, "portfolio_renamed");
        cdtest::Press(wnd, pal::IDOK);
    });
    EXPECT_STREQ(port->GetGroupName(701), K("가치주").c_str());
    // Group 700 was shown: its sorted order is stored.
    EXPECT_EQ(ManagerCodes(700), (std::vector<std::string>{"A000002", "A000007", "A000009"}));
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(PortfolioDialog, HoldingCellsTakeDigitsOnly) {
    if (cdtest::RanInRootWithTables()) return;
    zctest::App();
    Fill(700, "Alpha", 0, 2);
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        // A new dialog for each kind starts the count of edits at zero, which the fixed totals
        // below rely on.
        CountingPortfolioDlg dlg;
        dlg.SetParams(kind, 700, "", 0);
        const auto result = RunDialog(dlg, [&](pal::CWnd& wnd) {
            ASSERT_TRUE(paltest::ShowAndExpose(wnd));  // active, so that the focus moves
            CEditListCtrl& list = dlg.GroupList();
            // Clicks the middle of the cell, which opens the editor, and returns the editor
            // window. The cell's rectangle is asked each time, because the column positions depend
            // on the layout.
            auto open = [&](int row, int column) {
                pal::RECT cell{};
                list.GetSubItemRect(row, column, pal::LVIR_LABEL, &cell);
                paltest::Click(list, pal::POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
                return pal::CWnd::FromHandle(list.GetEditWnd());
            };
            // A letter is dropped, the backspace deletes; Enter writes the cell twice (Enter, then
            // the focus loss) and stays with the editor: the dialog does not end.
            pal::CWnd* editor = open(0, 2);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->GetDlgCtrlID(), 1033);
            for (Qt::Key key : {Qt::Key_1, Qt::Key_A, Qt::Key_2, Qt::Key_Backspace, Qt::Key_3})
                QTest::keyClick(editor, key);
            // The keys give "1", then nothing for the letter, "12", "1" after the backspace, and
            // "13".
            EXPECT_EQ(editor->GetWindowText(), "13");
            QTest::keyClick(editor, Qt::Key_Return);
            ASSERT_TRUE(paltest::WaitUntil([&] { return list.GetEditWnd() == 0; }));
            EXPECT_EQ(dlg.edited, 2);
            EXPECT_EQ(list.GetItemText(0, 2), "13");
            // Esc: once, the cell unchanged, the dialog still open.
            editor = open(1, 3);
            ASSERT_NE(editor, nullptr);
            QTest::keyClick(editor, Qt::Key_7);
            QTest::keyClick(editor, Qt::Key_Escape);
            ASSERT_TRUE(paltest::WaitUntil([&] { return list.GetEditWnd() == 0; }));
            // Two notices from Enter and one from Esc make three: giving up an edit is reported as
            // well, although the 7 typed before it is not written to the cell.
            EXPECT_EQ(dlg.edited, 3);
            EXPECT_EQ(list.GetItemText(1, 3), "");
            EXPECT_TRUE(wnd.IsWindowVisible());
            // The holding texts change nothing stored.
            std::vector<PORTITEM> items;
            dlg.m_portOut.GetGroupItems(700, items);
            EXPECT_EQ(items.size(), 2u);
            cdtest::Press(wnd, pal::IDCANCEL);
        });
        EXPECT_EQ(result, pal::IDCANCEL);
    }
}

TEST(PortfolioDialog, ConfirmWritesBackAndHandsTheGroupToTheCaller) {
    if (cdtest::RanInRootWithTables()) return;
    zctest::App();
    Fill(700, "Alpha", 0, 2);
    Fill(701, "Beta", 10, 1);
    zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr();
    zctest::TestWindow other;
    // Registered after both groups were filled, so the notifications of that preparation do not
    // reach this window and the count at the end covers only what follows.
    port->AddNotifyWindow(other.hwnd());
    cdtest::ArrayFacility facility;
    // The same array serves as input and output: its codes become the candidates, and Confirm
    // replaces them with the codes of the group. The part from the @ on is there to show that it
    // does not survive.
    facility.arrays["in"] = {zdtest::StockCode(5) + "@x", zdtest::StockCode(6)};
    CPortfolioDlg dlg(nullptr);
    dlg.SetParams(0, 700, "in", 0);
    EXPECT_EQ(RunDialog(dlg,
                        [&](pal::CWnd& wnd) {
                            // Meanwhile a download changes group 701, which the dialog does not show.
                            port->AddItemToGroup(701, zdtest::StockCode(11).c_str(),
                                                 zdtest::StockName(11).c_str());
                            Select(dlg.Candidates(), {1});
                            cdtest::Press(wnd, CPortfolioDlg::IDC_ADD);  // A000000, A000001, A000006
                            Select(dlg.GroupList(), {2});
                            // The argument is the row before which the selected one is put,
                            // counted before the move. Row 2 goes to the front here; the 3 used
                            // below equals the number of rows and so means behind the last.
                            dlg.MoveSelected(0);  // A000006, A000000, A000001
                            Select(dlg.GroupList(), {1});
                            dlg.MoveSelected(3);  // A000006, A000001, A000000
                            cdtest::Press(wnd, pal::IDOK);
                        }),
              pal::IDOK);
    const std::vector<std::string> want{"A000006", "A000001", "A000000"};
    EXPECT_EQ(facility.arrays["in"], want);
    EXPECT_EQ(ManagerCodes(700), want);
    // A000011 came in while the dialog was open. If Confirm wrote back every group as it stood at
    // the opening, this stock would be lost, so only the group that was shown may be written.
    EXPECT_EQ(ManagerCodes(701), (std::vector<std::string>{"A000010", "A000011"}));
    // Loading replaces what the manager holds in memory, so the check after it proves that Confirm
    // also wrote the files.
    port->LoadGroups();  // the files hold the same
    EXPECT_EQ(ManagerCodes(700), want);
    // Posted messages wait in the queue, so they have to be fetched before they can be counted.
    // Exactly one is expected for the whole run, however many moves led up to Confirm.
    other.DrainPosted();
    EXPECT_EQ(other.MessagesOf(pal::RegisterWindowMessage("WM_CPORTDATA_CHANGED")).size(), 1u);
}
