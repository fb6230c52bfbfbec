// The account editor of a customer sign-on: its list from the sign-on record, the current
// account and the layout; nothing here talks to a host.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <cstring>
#include <string>
#include <vector>

#include "../controls/controls.h"
#include "../controls/skinbutton.h"
#include "../trading/accounteditor.h"
#include "../trading/accountsearch.h"
#include "../trading/combo.h"
#include "pal/controls/combobox.h"
#include "pal/message.h"
#include "paltest/guitest.h"
#include "zeldata/accinfo.h"
#include "zeldata/zeldata.h"

namespace {

// Sign-on records by index.
class Records final : public zeldata::IWexDataSource {
public:
    std::vector<std::string> records;
    // Key 38 answers the number of records and key 39 one record's bytes; other keys fail. An Int
    // input picks the record by index, any other kind gets record 0, and an index at or past the
    // end is refused.
    bool GetData(int key, const zeldata::WexValue& in, zeldata::WexValue& out) override {
        if (key == 38) {
            out = zeldata::WexValue::FromInt(static_cast<int>(records.size()));
            return true;
        }
        if (key != 39 || records.empty()) return false;
        if (in.kind == zeldata::WexValue::Int && static_cast<std::size_t>(in.number) >= records.size())
            return false;
        out = {zeldata::WexValue::Bytes, 0, records[in.kind == zeldata::WexValue::Int ? in.number : 0]};
        return true;
    }
    bool SetData(int, const zeldata::WexValue&) override { return true; }
};

// Builds the sign-on record as raw bytes. An account string is seven characters of number and then
// its kind, so "1234567A" gives number 1234567 and kind A; a shorter string would be read past its
// end. The count is passed apart from the list, so that a test can claim more accounts than the
// record holds.
std::string SignOn(int type, const std::vector<std::string>& accounts, int count) {
    zeldata::ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0 r{};
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.userId, "cust01", 6);
    r.userType = type;
    r.accountCount = count;
    // Accounts past the fiftieth are dropped, which keeps the writes inside the record.
    for (std::size_t i = 0; i < accounts.size() && i < 50; ++i) {
        std::memset(r.accounts[i].accountNo, ' ', 7);
        std::memcpy(r.accounts[i].accountNo, accounts[i].data(), 7);
        r.accounts[i].accountKind = accounts[i][7];
    }
    // The length is given because the record contains zero bytes, where a plain C-string copy
    // would stop.
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

class AccountEditorTest : public ::testing::Test {
protected:
    // The current account is kept by zeldata, outside the fixture, so it is set anew here;
    // otherwise one test's choice would carry over into the next.
    void SetUp() override {
        paltest::GuiApp();
        zeldata::SetWexDataSource(&source);
        zeldata::zelSetCurAccNo("");
    }
    // The source is a member of the fixture and dies with it, so zeldata must let go of the
    // pointer first.
    void TearDown() override { zeldata::SetWexDataSource(nullptr); }
    // Fill source.records before calling this: the tests expect the rows as soon as the editor is
    // created. The list option is likewise set before Create. The caller ends the editor with
    // GetUnknown()->Release() while the host window still exists.
    CAccountEditor* Make(paltest::HostWindow& host, int list_option = 0) {
        zelcontrol::IAccountEditor* made = zelCreateAccountEditor();
        auto* editor = static_cast<CAccountEditor*>(made->GetWnd());
        editor->SetListOption(list_option);
        EXPECT_TRUE(
            editor->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 300, 24}, &host, 3));
        return editor;
    }
    // Joins the two columns of a row with a bar, so number 1234567 of kind A reads "1234567|Cash".
    std::vector<std::string> Rows(CAccountEditor* editor) {
        std::vector<std::string> rows;
        for (int r = 0; r < editor->GetCount(CAEF_ACCOUNT); ++r) {
            std::string a, b;
            editor->GetCellText(CAEF_ACCOUNT, r, 0, a);
            editor->GetCellText(CAEF_ACCOUNT, r, 1, b);
            rows.push_back(a + "|" + b);
        }
        return rows;
    }
    Records source;
};

TEST_F(AccountEditorTest, CustomerListsItsAccountsAndTakesTheCurrentOne) {
    source.records = {SignOn(0, {"1234567A", "7654321T"}, 2)};
    paltest::HostWindow host(320, 60);
    CAccountEditor* editor = Make(host);
    EXPECT_TRUE(editor->IsCustomerMode());
    EXPECT_FALSE(editor->SearchButton()->IsWindowVisible());
    EXPECT_EQ(Rows(editor), (std::vector<std::string>{"1234567|Cash", "7654321|TSFC"}));
    std::string current;
    // Nothing has been selected yet, so it is the editor's creation that made the first listed
    // account current.
    ASSERT_EQ(zeldata::zelGetCurAccNo(current), 1);
    EXPECT_EQ(current, "1234567");

    // The choice must reach both the shared current account and the editor's own selection, which
    // are read back separately.
    editor->SetAccount("7654321");
    zeldata::zelGetCurAccNo(current);
    EXPECT_EQ(current, "7654321");
    std::string shown;
    editor->GetAccount(shown);
    EXPECT_EQ(shown, "7654321");
    editor->SetAccount("0000000");  // not in the list: the selection stays
    editor->GetAccount(shown);
    EXPECT_EQ(shown, "7654321");
    EXPECT_TRUE(editor->IsExistForHTS("7654321"));
    // Starts at -1 so that the 0 expected below proves the call wrote it.
    int flags = -1;
    EXPECT_TRUE(editor->IsValidData(flags));
    EXPECT_EQ(flags, 0);
    // Customer mode: no search button width.
    EXPECT_EQ(editor->SetAccountWidthByChar(12), editor->Combo()->CharsToPixels(12) + 13);
    editor->GetUnknown()->Release();

    // With the list option a first row lists all accounts.
    CAccountEditor* all = Make(host, 1);
    EXPECT_EQ(Rows(all), (std::vector<std::string>{"List All Account|All", "1234567|Cash", "7654321|TSFC"}));
    all->GetUnknown()->Release();
}

TEST_F(AccountEditorTest, AnAccountCountBeyondTheRecordIsCut) {
    std::vector<std::string> accounts;
    for (int i = 0; i < 50; ++i)
        accounts.push_back(std::to_string(1000000 + i) + "A");
    // The record claims 100000 accounts but holds 50; a list filled by the claimed count would
    // read far past the record's end.
    source.records = {SignOn(0, accounts, 100000)};
    paltest::HostWindow host(320, 60);
    CAccountEditor* editor = Make(host);
    EXPECT_EQ(editor->GetCount(CAEF_ACCOUNT), 50);
    editor->GetUnknown()->Release();
}

TEST_F(AccountEditorTest, StaffLayoutAndChecks) {
    // User type 11 gives the staff layout, where type 0 above gave the customer one.
    source.records = {SignOn(11, {}, 0)};
    paltest::HostWindow host(320, 60);
    CAccountEditor* editor = Make(host);
    EXPECT_FALSE(editor->IsCustomerMode());
    // The same sum as in customer mode plus 20 for the search button, which staff do have.
    EXPECT_EQ(editor->SetAccountWidthByChar(12), editor->Combo()->CharsToPixels(12) + 13 + 20);
    EXPECT_FALSE(editor->IsExistForHTS("1234567"));
    // The account field alone starts at the left edge and the name gets no width.
    editor->SetField(CAEF_ACCOUNT);
    pal::RECT combo{}, label{};
    editor->Combo()->GetWindowRect(&combo);
    // GetWindowRect answers in screen coordinates, so the left edge has to be converted before it
    // can be compared with the editor's own. The label's width below is a difference and needs no
    // conversion.
    editor->ScreenToClient(&combo);
    EXPECT_EQ(combo.left, 0);
    editor->NameLabel()->GetWindowRect(&label);
    EXPECT_EQ(label.right - label.left, 0);
    // Style 0 puts the title's gap before the combo; style 1 does not.
    editor->SetField(CAEF_ACCOUNTTITLE | CAEF_ACCOUNT | CAEF_ACCOUNTNAME);
    editor->Combo()->GetWindowRect(&combo);
    editor->ScreenToClient(&combo);
    // Kept aside because the rectangle is read again after the style changes.
    const int style0 = combo.left;
    editor->SetEditorStyle(1);
    editor->Combo()->GetWindowRect(&combo);
    editor->ScreenToClient(&combo);
    EXPECT_EQ(style0 - combo.left, editor->GetInnerHorzGap());
    editor->Combo()->SetText("123-4567");
    int flags = 0;
    EXPECT_TRUE(editor->IsValidData(flags));
    editor->GetUnknown()->Release();
}

// The account field's width in characters: a wider width and then the reset to the usual twelve
// characters; the combo and the name label after it follow each.
TEST_F(AccountEditorTest, TheAccountWidthFollowsItsCharactersAndItsReset) {
    source.records = {SignOn(11, {}, 0)};
    paltest::HostWindow host(420, 60);
    CAccountEditor* editor = Make(host);
    auto combo_width = [&] {
        pal::RECT rc{};
        editor->Combo()->GetWindowRect(&rc);
        return static_cast<int>(rc.right - rc.left);
    };
    // The combo itself is measured here, so the search button's 20 is left out although this is a
    // staff sign-on.
    const int twelve = editor->Combo()->CharsToPixels(12) + 13;
    const int twenty = editor->Combo()->CharsToPixels(20) + 13;
    struct Step {
        const char* what;
        int chars;  // 0: ResetAccountWidth
        int width;
    };
    // The steps share one editor. Widening first means the reset has a real change to make, and
    // widening again shows that the reset does not fix the width for good.
    const Step steps[] = {
        {"twenty characters", 20, twenty}, {"reset", 0, twelve}, {"twenty again", 20, twenty}};
    for (const Step& step : steps) {
        if (step.chars != 0)
            editor->SetAccountWidthByChar(step.chars);
        else
            editor->ResetAccountWidth();
        EXPECT_EQ(combo_width(), step.width) << step.what;
    }
    editor->GetUnknown()->Release();
}

// The search export called without a window: the dialog belongs to the application's main
// window, which takes no input while it runs; the given window otherwise.
TEST(AccountSearchExport, TheDialogBelongsToTheGivenWindowOrTheMainWindow) {
    paltest::GuiApp();
    paltest::HostWindow main_window(300, 200), screen(300, 200);
    pal::SetMainWindow(main_window.m_hWnd);
    struct Case {
        const char* what;
        pal::HWND given;
        pal::HWND owner;
    };
    const Case cases[] = {{"a given window", screen.m_hWnd, screen.m_hWnd},
                          {"no window", 0, main_window.m_hWnd}};
    for (const Case& c : cases) {
        pal::HWND owner = 0;
        // Starts true, so that a false can come from nothing but the reading taken while the
        // dialog runs.
        bool main_took_input = true;
        bool shown = false;
        // The dialog is looked for while its loop runs; one that never shows is ended after a
        // generous wait, so that the test fails instead of waiting for ever.
        QTimer timer;
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // After 60 seconds a dialog that is still hidden is taken as well; it is cancelled
            // with shown left false, and the test fails.
            const bool give_up = waited.elapsed() > 60000;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dlg = dynamic_cast<zelcontrol::CAccountSearchDlg*>(w);
                if (dlg == nullptr || !dlg->IsWindow()) continue;
                if (!dlg->IsWindowVisible() && !give_up) continue;
                // Stopped before the cancel is sent, so that no later tick handles the same dialog
                // while it closes.
                timer.stop();
                shown = dlg->IsWindowVisible() != 0;
                // Owner and main window state are read before the cancel, since both may change
                // once the dialog ends.
                owner = dlg->GetOwner() != nullptr ? dlg->GetOwner()->m_hWnd : 0;
                main_took_input = main_window.IsWindowEnabled() != 0;
                dlg->SendMessage(pal::WM_COMMAND, pal::IDCANCEL, 0);
                return;
            }
        });
        // Must start before the export is called: that call does not return until the dialog ends,
        // and it is the timer that ends it.
        timer.start(20);
        std::string account, english, thai, reference;
        EXPECT_EQ(zelInvokeAccountSearchDlg(c.given, &account, &english, &thai, &reference), pal::IDCANCEL)
            << c.what;
        timer.stop();
        EXPECT_TRUE(shown) << c.what;
        EXPECT_EQ(owner, c.owner) << c.what;
        if (c.given == 0) {
            EXPECT_FALSE(main_took_input) << c.what;
        }
    }
    // The main window is a local of this test, so its handle is withdrawn before the window is
    // destroyed.
    pal::SetMainWindow(0);
}

TEST(ThaiName, ConvertsTheHostsUtf8ToTheThaiSingleByteSet) {
    // Two characters of three bytes each come back as one byte each, and the blanks at both ends
    // are dropped.
    EXPECT_EQ(zelcontrol::ThaiNameFromUtf8("  \xE0\xB8\xAA\xE0\xB8\xA1 "), "\xCA\xC1");
    // A character the Thai set lacks becomes a single question mark, not one for each of its three
    // bytes.
    EXPECT_EQ(zelcontrol::ThaiNameFromUtf8("\xED\x95\x9C"), "?");
}

}  // namespace
