// The code selection dialog over zeldata's fabricated code tables (each test runs again in an
// installation root) with a facility that keeps the global string arrays: the export by name on
// the shipped library, both inputs, the tree's groups, searching by code and by name, Enter in
// the search box, the add-code box, the maximum, Confirm and Cancel.

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "artefact.h"
#include "codeselect.h"
#include "master_gen.h"
#include "pal/controls/button.h"
#include "pal/controls/listctrl.h"
#include "pal/imm.h"
#include "pal/text.h"
#include "paltest/guitest.h"
#include "zelcontrol/porttree.h"
#include "zelcore_testing.h"
#include "zeldata/ticodemgr.h"

namespace {

using InvokeFn = int (*)(pal::HWND, std::uint64_t, std::uint64_t, std::uint64_t, pal::DWORD, int, const char*,
                         const char*, const char*);

// zeldata's fabricated tables, and the build's resources (icons, strings) beside the libraries.
void WriteMasters(zctest::InstallRoot& root) {
    // The tests rely on 60 stocks from these tables, A000000 to A000059; the expected rows and
    // counts below change if the first number does.
    zdtest::WriteMasters(root.SystemData(), {60, 10});
    // The link call throws if `res` is already there, so this setup can run just once for a given
    // root.
    std::filesystem::create_directory_symlink(QB_RESOURCE_DIR, root.Trade() + "/res");
}

// Reads the rows from top to bottom as the list shows them, so comparing the result checks the
// order as well as the content. Column 0 holds the codes, column 1 the names.
std::vector<std::string> Codes(const pal::CListCtrl& list, int column = 0) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back(list.GetItemText(i, column));
    return out;
}

// Consecutive codes in ascending order: Stocks(0, 3) gives A000000, A000001 and A000002. That is
// also the order of a list sorted by code.
std::vector<std::string> Stocks(int first, int count) {
    std::vector<std::string> codes;
    for (int i = first; i < first + count; ++i)
        codes.push_back(zdtest::StockCode(i));
    return codes;
}

// The facility of the test process, with the arrays.
struct Facility {
    // The constructor hands out a raw pointer to this member and the destructor takes it back.
    // Declare a Facility before the dialog of a test, so that the dialog is destroyed while the
    // pointer still holds.
    zctest::TestFacility facility;
    Facility() { SetZelFacility(&facility); }
    ~Facility() { SetZelFacility(nullptr); }
    void Put(const std::string& name, const std::vector<std::string>& texts) {
        // AddGSA appends, so the old texts must go first; an empty `texts` leaves an empty array.
        facility.RemoveAllGSA(name.c_str());
        for (const std::string& t : texts)
            facility.AddGSA(name.c_str(), t.c_str());
    }
    // Copies the array by index; a name without entries gives an empty vector.
    std::vector<std::string> Get(const std::string& name) {
        std::vector<std::string> texts;
        for (int i = 0; i < facility.GetGSACount(name.c_str()); ++i)
            texts.push_back(facility.GetGSAAt(name.c_str(), i));
        return texts;
    }
};

// Runs the steps one after the other inside the dialog's modal loop (every 20 ms the current
// step runs until it answers true); the last step ends the dialog.
pal::INT_PTR RunModal(const std::function<pal::INT_PTR()>& run, std::vector<std::function<bool()>> steps) {
    std::size_t next = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The bound is checked before indexing, since `next` equals the size once the last step
        // has answered true.
        if (next < steps.size() && steps[next]()) ++next;
        if (next == steps.size()) timer.stop();
    });
    // Must come before `run`, which returns only when the dialog has ended.
    timer.start(20);
    const pal::INT_PTR result = run();
    // Catches a dialog that closed by itself too early. EXPECT rather than ASSERT, because ASSERT
    // cannot be used in a function that returns a value.
    EXPECT_EQ(next, steps.size()) << "steps left when the dialog ended";
    return result;
}

std::string Label(pal::CWnd& dlg, int id) {
    // A missing control gives "(none)", so a comparison with a count such as "( 3 )" fails with a
    // readable text instead of reading through a null pointer.
    pal::CWnd* item = dlg.GetDlgItem(id);
    return item != nullptr ? item->GetWindowText() : "(none)";
}

// Hangul typed through the input method: the composed text committed.
void CommitHangul(pal::CWnd& edit, const char* utf8) {
    // QTest's key clicks are made for plain ASCII keys, so Hangul goes in as an input method
    // commit. sendEvent delivers it before returning, so the edit has handled the text when the
    // next line of a step runs.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(utf8));
    QCoreApplication::sendEvent(&edit, &commit);
}

void Press(pal::CWnd& dlg, int id) {
    // Sends what a clicked button would send to its parent: the id in the low word, the
    // notification in the high word and the button's handle, or 0 when the dialog has no such
    // control. The call is synchronous, so the handler's effects can be checked right after it.
    dlg.SendMessage(pal::WM_COMMAND, pal::MAKEWPARAM(static_cast<pal::WORD>(id), pal::BN_CLICKED),
                    static_cast<pal::LPARAM>(dlg.GetDlgItem(id) != nullptr ? dlg.GetDlgItem(id)->m_hWnd : 0));
}

}  // namespace

TEST(CodeSelectDlg, ExportByNameWritesTheOutputOnConfirmOnly) {
    if (zctest::RanInInstallRoot(WriteMasters)) return;
    paltest::GuiApp();
    Facility f;
    void* library = dlopen(ZELCOMMONDLG_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    // The cast is not checked by the compiler: InvokeFn has to match the exported function's
    // parameters exactly, and the name is looked up as plain text.
    auto invoke = reinterpret_cast<InvokeFn>(dlsym(library, "InvokeCodeSelectDlg"));
    ASSERT_NE(invoke, nullptr);
    // No output array: 2 at once, no window.
    EXPECT_EQ(invoke(0, 1, 0, 0, 0, 50, "in", "sel", ""), 2);
    EXPECT_EQ(invoke(0, 1, 0, 0, 0, 50, "in", "sel", nullptr), 2);

    f.Put("in", {"A000001", "A000002", "A000003"});
    f.Put("sel", {"A000004", "A000005"});
    // The marker shows whether the array was written: it must survive Cancel and be replaced on
    // Confirm.
    f.Put("out", {"old"});
    struct Case {
        int button;
        int result;
        std::vector<std::string> out;
    };
    // Cancel has to come first, because "out" is not reset between the cases. Both cases add
    // A000002 by double click; on Confirm it follows the two codes from "sel", giving A000004,
    // A000005, A000002.
    const Case cases[] = {
        {pal::IDCANCEL, pal::IDCANCEL, {"old"}},
        {pal::IDOK, pal::IDOK, {"A000004", "A000005", "A000002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        pal::CWnd* dialog = nullptr;
        const pal::INT_PTR result = RunModal(
            // A handle that is no window: the dialog has no parent.
            [&] { return invoke(0x7FFF1234u, 1, 0, 0, 0, 50, "in", "sel", "out"); },
            {[&] {
                 // The export creates the dialog itself, so the test has to find it through the
                 // active window. The step repeats until that window has the selection list, 1007,
                 // which tells it from another window.
                 dialog = pal::CWnd::GetActiveWindow();
                 return dialog != nullptr && dialog->GetDlgItem(1007) != nullptr;
             },
             [&] {
                 EXPECT_EQ(dialog->GetParent(), nullptr);
                 EXPECT_EQ(dialog->GetWindowText(), "Edit Target Symbols");
                 auto* candidates = dynamic_cast<pal::CListCtrl*>(dialog->GetDlgItem(1008));
                 auto* selected = dynamic_cast<pal::CListCtrl*>(dialog->GetDlgItem(1007));
                 EXPECT_EQ(Codes(*candidates), (std::vector<std::string>{"A000001", "A000002", "A000003"}));
                 EXPECT_EQ(Codes(*selected), (std::vector<std::string>{"A000004", "A000005"}));
                 // A double click on a candidate adds it.
                 pal::RECT row;
                 // Only the vertical place of row 1 (A000002) is taken from the rectangle; x = 20
                 // falls within the row and 3 pixels below its top edge avoids the border with row
                 // 0.
                 candidates->GetItemRect(1, &row, pal::LVIR_BOUNDS);
                 paltest::Click(*candidates, pal::POINT{20, row.top + 3});
                 paltest::DoubleClick(*candidates, pal::POINT{20, row.top + 3});
                 zcdtest::SaveArtefact(zcdtest::GrabAll(*dialog), "codeselect_export");
                 // This ends the dialog, so it stays the last use of `dialog`: the object belongs
                 // to the export and must not be touched afterwards.
                 Press(*dialog, c.button);
                 return true;
             }});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(f.Get("out"), c.out);
    }
    // After this `invoke` points to unloaded code, so both cases must have finished.
    dlclose(library);
}

TEST(CodeSelectDlg, InputsAreListedOnceWithoutUnknownCodes) {
    if (zctest::RanInInstallRoot(WriteMasters)) return;
    paltest::GuiApp();
    Facility f;
    // Each entry tries one rule: a plain code, one with spaces around it, a duplicate, an unknown
    // code, an empty text, a blank text, a code that is not a stock's, and one in lower case.
    f.Put("in", {"A000001", " A000002 ", "A000001", "ZZZ9999", "", "  ", "J000000", "a000003"});
    f.Put("sel", {"A000007", "A000007", "X"});
    CCodeSelectDlg dlg(nullptr);
    dlg.SetUp(1, 0, 0, 0, 50, "in", "sel", "out");
    // SetUp has already read the array before the window exists. It trims the texts and drops the
    // two blank ones, so 8 entries become 6; the duplicate and the unknown codes stay until the
    // lists are filled.
    EXPECT_EQ(dlg.FirstInput(),
              (std::vector<std::string>{"A000001", "A000002", "A000001", "ZZZ9999", "J000000", "a000003"}));
    RunModal(
        [&] { return dlg.DoModal(); }, {[&] {
            // The same code once, unknown codes (and the lower-case one the tables lack) left out.
            EXPECT_EQ(Codes(dlg.Candidates()), (std::vector<std::string>{"A000001", "A000002", "J000000"}));
            EXPECT_EQ(dlg.Candidates().GetItemText(0, 1), zdtest::StockName(1));
            // The selection follows the same rules as the candidates: the second A000007 and the
            // unknown X are dropped.
            EXPECT_EQ(Codes(dlg.Selection()), (std::vector<std::string>{"A000007"}));
            // The labels count the rows listed, not the entries given: 3 of the 8 candidates and 1
            // of the 3 selected codes.
            EXPECT_EQ(Label(dlg, 1015), "( 3 )");
            EXPECT_EQ(Label(dlg, 1009), "( 1 )");
            // The search box starts in native input.
            pal::HIMC context = pal::ImmGetContext(dlg.SearchEdit().m_hWnd);
            pal::DWORD conversion = 0, sentence = 0;
            EXPECT_TRUE(pal::ImmGetConversionStatus(context, &conversion, &sentence));
            // A bit test, since other conversion flags may be set as well.
            EXPECT_TRUE(conversion & pal::IME_CMODE_NATIVE);
            pal::ImmReleaseContext(dlg.SearchEdit().m_hWnd, context);
            dlg.EndDialog(pal::IDCANCEL);
            return true;
        }});
}

TEST(CodeSelectDlg, TreeGroupsFillTheCandidates) {
    if (zctest::RanInInstallRoot(WriteMasters)) return;
    paltest::GuiApp();
    Facility f;
    CCodeSelectDlg dlg(nullptr);
    // Both input arrays are null, so every candidate in this test comes from the tree.
    dlg.SetUp(PORTTREE_STOCK, 0, 0, 0, 50, nullptr, nullptr, "out");
    zeldata::TextList kind_codes, n, v;
    // The expected codes come from the code manager, so the test need not know which of the
    // fabricated stocks belong to this kind.
    zeldata::zelGetITiCodeMgr()->GetStockListByKind(8, kind_codes, n, v);
    RunModal([&] { return dlg.DoModal(); },
             {// The first group of the tree is selected: its codes arrive with the tree's notice.
              [&] { return dlg.Candidates().GetItemCount() == 60; },
              [&] {
                  EXPECT_EQ(dlg.GroupKey(), "stock_all");
                  EXPECT_EQ(Label(dlg, 1015), "( 60 )");
                  EXPECT_FALSE(Label(dlg, 1006).empty());
                  // Masking and comparing with the same value requires all of these bits; a test
                  // for non-zero would pass with just one of them.
                  EXPECT_EQ(dlg.Tree()->GetWnd()->GetStyle() & 0x50800002u, 0x50800002u);
                  // Set by hand so that the later check for -1 proves that loading another group
                  // resets the sort column.
                  dlg.Candidates().m_nSortColumn = 1;
                  // Any answer other than 1 makes the step run again on the next tick; the codes
                  // are awaited in a step of their own.
                  return dlg.Tree()->SelectGroupByKey("Common Stock") == 1;
              },
              [&] { return dlg.Candidates().GetItemCount() == static_cast<int>(kind_codes.size()); },
              [&] {
                  EXPECT_EQ(Codes(dlg.Candidates()), kind_codes);
                  EXPECT_EQ(Label(dlg, 1015), "( " + std::to_string(kind_codes.size()) + " )");
                  EXPECT_EQ(dlg.GroupKey(), "Common Stock");
                  EXPECT_EQ(dlg.Candidates().m_nSortColumn, -1);
                  // A tree notice of another kind changes nothing.
                  dlg.Candidates().DeleteAllItems();
                  // The list was emptied first so that a refill would show. With 1 as the last
                  // argument it stays empty; with 0 the group's codes come back.
                  dlg.SendMessage(CCodeSelectDlg::kMsgTreeNotice, 0, 1);
                  EXPECT_EQ(dlg.Candidates().GetItemCount(), 0);
                  dlg.SendMessage(CCodeSelectDlg::kMsgTreeNotice, 0, 0);
                  EXPECT_EQ(Codes(dlg.Candidates()), kind_codes);
                  zcdtest::SaveArtefact(zcdtest::GrabAll(dlg), "codeselect_tree");
                  dlg.EndDialog(pal::IDCANCEL);
                  return true;
              }});
}

TEST(CodeSelectDlg, SearchScrollsByCodeOrNameAndSortsOncePerColumn) {
    if (zctest::RanInInstallRoot(WriteMasters)) return;
    paltest::GuiApp();
    Facility f;
    std::vector<std::string> reversed = Stocks(0, 60);
    // Descending input makes the sort visible: A000059 is on top before the search and A000000
    // after it.
    std::reverse(reversed.begin(), reversed.end());
    f.Put("in", reversed);
    CCodeSelectDlg dlg(nullptr);
    dlg.SetUp(1, 0, 0, 0, 50, "in", nullptr, "out");
    RunModal([&] { return dlg.DoModal(); }, {[&] {
                 CSMListCtrl& list = dlg.Candidates();
                 EXPECT_EQ(list.GetItemText(0, 0), "A000059");
                 // Row 10 can become the top row only if enough rows follow it. With 60 rows and
                 // fewer than 40 on a page, the list can scroll past row 20.
                 EXPECT_LT(list.GetCountPerPage(), 40);
                 // Digits: the code column with "A" in front, sorted by code, scrolled to A000010.
                 dlg.SearchEdit().SetFocus();
                 // With "A" in front the search text is "A00001". A000001 does not start with it,
                 // having one more zero, so the first match is A000010 in row 10.
                 QTest::keyClicks(&dlg.SearchEdit(), "00001");
                 EXPECT_EQ(list.m_nSortColumn, 0);
                 EXPECT_EQ(Codes(list), Stocks(0, 60));
                 EXPECT_EQ(list.GetTopIndex(), 10);
                 // Searching only scrolls; a selected row here would be picked up by the Add
                 // button.
                 EXPECT_EQ(list.GetSelectedCount(), 0u);
                 // A name: the name column, sorted once; a row put out of order stays there while
                 // the column stays.
                 dlg.SearchEdit().SetWindowText("");
                 CommitHangul(dlg.SearchEdit(), "삼");
                 EXPECT_EQ(list.m_nSortColumn, 1);
                 const std::vector<std::string> names = Codes(list, 1);
                 EXPECT_EQ(names.front(), zdtest::StockName(0));
                 EXPECT_EQ(names[1], zdtest::StockName(1));
                 // Names sort as text, not by number, so the name of stock 10 comes directly after
                 // that of stock 1.
                 EXPECT_EQ(names[2], zdtest::StockName(10));
                 // A000099 lies beyond the 60 stocks, so it must move from row 0 to the last row
                 // once the list is sorted by code again.
                 list.InsertItem(0, "A000099");
                 list.SetItemText(0, 1, "zz");
                 CommitHangul(dlg.SearchEdit(), "성전자");
                 QTest::keyClicks(&dlg.SearchEdit(), "3");
                 EXPECT_EQ(list.GetItemText(0, 0), "A000099");
                 // The box now holds the pieces joined together, ending in 3. The match is read
                 // from the top row, because the inserted row has shifted the others.
                 EXPECT_EQ(list.GetItemText(list.GetTopIndex(), 1), zdtest::StockName(3));
                 // Back to digits: sorted by code again.
                 dlg.SearchEdit().SetWindowText("0");
                 // Text set by the program starts a search just as typing does, so the new sort
                 // column can be checked at once.
                 EXPECT_EQ(list.m_nSortColumn, 0);
                 EXPECT_EQ(list.GetItemText(list.GetItemCount() - 1, 0), "A000099");
                 dlg.EndDialog(pal::IDCANCEL);
                 return true;
             }});
}

TEST(CodeSelectDlg, EnterInTheSearchBoxAddsAndNeverConfirms) {
    if (zctest::RanInInstallRoot(WriteMasters)) return;
    paltest::GuiApp();
    Facility f;
    f.Put("in", Stocks(0, 20));
    f.Put("out", {"untouched"});
    CCodeSelectDlg dlg(nullptr);
    dlg.SetUp(1, 0, 0, 0, 50, "in", nullptr, "out");
    const pal::INT_PTR result =
        RunModal([&] { return dlg.DoModal(); },
                 {[&] {
                      dlg.SearchEdit().SetFocus();
                      CommitHangul(dlg.SearchEdit(), "삼성전자");
                      QTest::keyClicks(&dlg.SearchEdit(), "12");
                      QTest::keyClick(&dlg.SearchEdit(), Qt::Key_Return);
                      QTest::keyClicks(&dlg.SearchEdit(), "5");  // the whole text was selected: replaced
                      QTest::keyClick(&dlg.SearchEdit(), Qt::Key_Return);
                      // The checks wait for a second step: had Enter closed the dialog, that step
                      // would not run and RunModal would report it as left over.
                      return true;
                  },
                  [&] {
                      // The dialog is still open: Enter added the first match of each search.
                      EXPECT_TRUE(dlg.IsWindowVisible());
                      EXPECT_EQ(Codes(dlg.Selection()), (std::vector<std::string>{"A000012", "A000005"}));
                      EXPECT_EQ(dlg.SearchEdit().GetWindowText(), "5");
                      EXPECT_EQ(Label(dlg, 1009), "( 2 )");
                      dlg.EndDialog(pal::IDCANCEL);
                      return true;
                  }});
    // IDCANCEL comes from the step's own EndDialog; a confirmation by Enter would have given IDOK.
    EXPECT_EQ(result, pal::IDCANCEL);
    EXPECT_EQ(f.Get("out"), (std::vector<std::string>{"untouched"}));
}

TEST(CodeSelectDlg, TheSixthTypedCodeCharacterAddsTheCode) {
    if (zctest::RanInInstallRoot(WriteMasters)) return;
    paltest::GuiApp();
    Facility f;
    f.Put("in", Stocks(0, 30));
    CCodeSelectDlg dlg(nullptr);
    dlg.SetUp(1, 0, 0, 0, 50, "in", nullptr, "out");
    // Lives across RunModal so that the texts of the boxes raised inside the steps are collected
    // in `boxes.texts`.
    zctest::MessageBoxCatcher boxes;
    RunModal([&] { return dlg.DoModal(); }, {[&] {
                 pal::CEdit& edit = dlg.AddCodeEdit();
                 edit.SetFocus();
                 // Five characters add nothing yet; the sixth completes 000017, which is added as
                 // A000017.
                 QTest::keyClicks(&edit, "00001");
                 EXPECT_EQ(dlg.Selection().GetItemCount(), 0);
                 QTest::keyClicks(&edit, "7");
                 EXPECT_EQ(Codes(dlg.Selection()), (std::vector<std::string>{"A000017"}));
                 EXPECT_EQ(dlg.Selection().GetItemText(0, 1), zdtest::StockName(17));
                 // Adding by code also selects the candidate's row. The candidates start at
                 // A000000 in order, so row 17 is A000017.
                 EXPECT_EQ(dlg.Candidates().GetNextItem(-1, pal::LVNI_SELECTED), 17);
                 // The whole text is selected: the next six characters replace it; the same code
                 // again is only selected; a code the candidates lack is refused.
                 QTest::keyClicks(&edit, "000017");
                 EXPECT_EQ(dlg.Selection().GetItemCount(), 1);
                 EXPECT_TRUE(boxes.texts.empty());
                 // A000045 is among the 60 stocks of the tables but not among the 30 candidates,
                 // so it is the candidate list that decides.
                 QTest::keyClicks(&edit, "000045");
                 EXPECT_EQ(dlg.Selection().GetItemCount(), 1);
                 EXPECT_EQ(boxes.texts,
                           (std::vector<std::string>{"This Symbol is not allowed to register."}));
                 // The focus may come back to the box only after further events, so it is awaited
                 // instead of checked at once.
                 EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &edit; }));
                 dlg.EndDialog(pal::IDCANCEL);
                 return true;
             }});
}

TEST(CodeSelectDlg, AddAllStopsAtTheMaximumWithItsMessage) {
    if (zctest::RanInInstallRoot(WriteMasters)) return;
    paltest::GuiApp();
    Facility f;
    f.Put("in", Stocks(0, 60));
    struct Case {
        int max;
        std::size_t added;
        std::vector<std::string> messages;
    };
    // `messages` lists the boxes of both presses in order, Add all and then Add. A maximum of 50
    // takes the first 50 of 60 and refuses one more; 0 refuses both; 70 exceeds the 60 candidates,
    // so no box appears.
    const Case cases[] = {
        {50,
         50,
         {"There are [60] stocks to register and [50] registrable stocks.\r\nRegistering sequentially, "
          "first.",
          "You have exceeded the number of stocks you can register."}},
        {0,
         0,
         {"You have exceeded the number of stocks you can register.",
          "You have exceeded the number of stocks you can register."}},
        {70, 60, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        // A new dialog and a new catcher for each case keep selections and messages from carrying
        // over.
        CCodeSelectDlg dlg(nullptr);
        dlg.SetUp(1, 0, 0, 0, c.max, "in", nullptr, "out");
        zctest::MessageBoxCatcher boxes;
        RunModal([&] { return dlg.DoModal(); }, {[&] {
                     Press(dlg, CCodeSelectDlg::IDC_BTN_ADDALL);
                     EXPECT_EQ(Codes(dlg.Selection()), Stocks(0, static_cast<int>(c.added)));
                     // Row 55 lies past the first 50, so with a maximum of 50 or 0 it is not
                     // selected yet and Add has to meet the limit. With 70 it is already in the
                     // selection, so Add is skipped.
                     dlg.Candidates().SetItemState(55, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
                     if (c.added < 60) Press(dlg, CCodeSelectDlg::IDC_BTN_ADD);
                     EXPECT_EQ(boxes.texts, c.messages);
                     // Remove selected, then remove all.
                     dlg.Selection().SetItemState(0, pal::LVIS_SELECTED, pal::LVIS_SELECTED);
                     Press(dlg, CCodeSelectDlg::IDC_BTN_REMOVE);
                     // The cast comes before the subtraction because `added` is unsigned: 0 - 1
                     // would wrap to a huge number instead of giving -1, which max turns into 0.
                     EXPECT_EQ(dlg.Selection().GetItemCount(), std::max(0, static_cast<int>(c.added) - 1));
                     Press(dlg, CCodeSelectDlg::IDC_BTN_REMOVEALL);
                     EXPECT_EQ(dlg.Selection().GetItemCount(), 0);
                     EXPECT_EQ(Label(dlg, 1009), "( 0 )");
                     Press(dlg, pal::IDOK);
                     return true;
                 }});
        EXPECT_TRUE(f.Get("out").empty());  // confirmed with an empty selection
    }
}
