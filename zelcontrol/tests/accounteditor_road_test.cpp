// The staff account editor and the account search over the real request road.

#include <QTimer>

#include <cstring>
#include <string>

#include "../controls/controls.h"
#include "../controls/skinbutton.h"
#include "../trading/accountdata.h"
#include "../trading/accounteditor.h"
#include "../trading/accountsearch.h"
#include "../trading/combo.h"
#include "account_road_env.h"
#include "pal/controls/combobox.h"
#include "pal/controls/listctrl.h"
#include "pal/keys.h"
#include "paltest/guitest.h"
#include "wexmain32/wexmain32.h"
#include "zelcontrol/editex.h"

namespace {

using namespace std::string_literals;
using accountroad::Escape;
using accountroad::kThaiTis620;
using accountroad::kThaiUtf8;

using accountroad::kInquiry;
constexpr char kSearch[] = "jxvds.account.srchrslt.inq";

using accountroad::Padded;

using wexe2e::Hex;

// A 1475-byte account information reply.
std::string UserInfo(const std::string& account, const std::string& reference, const std::string& english,
                     const std::string& thai) {
    // Offsets: account 0, NULs from 10, reference id 55, English name 75, Thai name 275; 10 + 45 +
    // 20 + 200 + 1200 = 1475.
    return Padded(account, 10) + std::string(45, '\0') + Padded(reference, 20) + Padded(english, 200) +
           Padded(thai, 1200);
}

// Four bytes, highest first: 40 becomes 00 00 00 28. The cast to unsigned makes the shifts work on
// the bit pattern of negative values too.
std::string BigEndian(int v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<unsigned>(v) >> (24 - 8 * i)) & 0xFF);
    return s;
}

std::string SearchRecord(const std::string& account, const std::string& reference, const std::string& english,
                         const std::string& thai) {
    // Unlike in the inquiry reply, four more NULs follow the reference id, so the English name
    // starts at 79, the Thai name at 279, and a record is 1479 bytes.
    return Padded(account, 10) + std::string(45, '\0') + Padded(reference, 20) + std::string(4, '\0') +
           Padded(english, 200) + Padded(thai, 1200);
}

// A reply page: continuation value and block, a record count and the records.
std::string SearchPage(int more, int count, const std::vector<std::string>& records) {
    // The header is 4 + 1200 + 4 = 1208 bytes. `count` is written as given and may differ from the
    // number of records. The run of 'c' is a mark that the search test looks for in the next
    // request.
    std::string page = BigEndian(more) + std::string(1200, 'c') + BigEndian(count);
    for (const std::string& r : records)
        page += r;
    return page;
}

// Acts as the parent window and keeps the code and lParam of each control event in the order
// received, so tests can wait for codes and count them. Messages still go on to the base class.
class Screen : public paltest::HostWindow {
public:
    Screen() : paltest::HostWindow(400, 100) {}
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) events.emplace_back(pal::HIWORD(wParam), lParam);
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
    int Count(int code) const {
        int n = 0;
        for (const auto& [c, l] : events)
            n += c == code ? 1 : 0;
        return n;
    }
    std::vector<std::pair<int, pal::LPARAM>> events;
};

struct Listener final : zelcontrol::IAccountListener {
    void OnAccountInfo(const char* account) override { heard.emplace_back(account); }
    std::vector<std::string> heard;
};

// Sets the host up so that the reply depends on the request body, which lets one test reach a good
// reply, a mismatched one and an error by choosing the account. The account list is process-wide
// and is emptied before and after.
class StaffRoadTest : public accountroad::RoadTest {
protected:
    void SetUp() override {
        source.records = {accountroad::MakeSignOn("staff01", 11, "Officer", {})};
        zelGetAccountInfo()->RemoveAll();
        const std::string first = UserInfo("1111111", "REF0001", "Somchai Jaidee", kThaiUtf8);
        const std::string other = UserInfo("9999999", "REF0009", "Someone Else", "x");
        const std::string early = UserInfo("5555555", "REF0005", "Early", "early");
        const std::string page1 =
            SearchPage(1, 2,
                       {SearchRecord("2222222", "R2", "Beta", "b"),
                        SearchRecord("1111111", "REF0001", "Somchai Jaidee", kThaiUtf8)});
        // The second page claims 40 records but carries one.
        const std::string page2 = SearchPage(0, 40, {SearchRecord("3333333", "R3", "Alpha", "a")});
        // A `reply` line gives an offset and the hex bytes the body must have there; a bare
        // `reply` takes the rest. In the search fixture, 34 at offset 1204 is the kind '4' and
        // gets the error, a body that starts with continuation value 1 gets the second page, and
        // other bodies get the first.
        StartRoad({{kInquiry, "reply 0 " + Hex("1111111") + "\ndata " + Escape(first) + "\nreply 0 " +
                                  Hex("2222222") + "\ndata " + Escape(other) + "\nreply 0 " + Hex("5555555") +
                                  "\ndata " + Escape(early) + "\nreply 0 " + Hex("3333333") +
                                  "\nerror 00042 No such account.\n"},
                   {kSearch, "reply 1204 34\nerror 00043 Search failed.\nreply 0 " + Hex(BigEndian(1)) +
                                 "\ndata " + Escape(page2) + "\nreply\ndata " + Escape(page1) + "\n"}});
        // A staff link: the server passes the session record's account field on to the host.
        pal::VARIANT type, none;
        type.vt = pal::VT_BSTR;
        type.bstrVal = pal::com::BstrFromCp949("3");
        EXPECT_EQ(WexSetData(34, type, none), 1);
        pal::VariantClear(&type);
    }
    void TearDown() override {
        zelGetAccountInfo()->RemoveAll();
        accountroad::RoadTest::TearDown();
    }
    std::string LabelText() { return editor->NameLabel()->GetWindowText(); }

    CAccountEditor* editor = nullptr;
};

// One editor is taken through its states in order, so the event counts add up from step to step.
// Event 128 ends an inquiry whether it succeeded or not, and event 100 answers Enter for an
// account already held. Waiting for the next 128 is how a step knows that its reply was handled.
TEST_F(StaffRoadTest, AccountInquiryFillsTheNameAndTheHistory) {
    Screen screen;
    zelcontrol::IAccountEditor* made = zelCreateAccountEditor();
    ASSERT_NE(made, nullptr);
    editor = static_cast<CAccountEditor*>(made->GetWnd());
    ASSERT_TRUE(
        editor->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 380, 24}, &screen, 7));
    EXPECT_FALSE(editor->IsCustomerMode());
    EXPECT_TRUE(editor->SearchButton()->IsWindowVisible());
    Listener listener;
    zelGetAccountInfo()->AddListener(&listener);

    // Too short with input required: the focus stays, nothing is sent.
    editor->SetTextRequired(true);
    editor->Combo()->SetText("12345");
    editor->Combo()->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 0);
    EXPECT_TRUE(screen.events.empty());
    EXPECT_EQ(editor->PendingRequest(), 0);

    // Enter starts the inquiry; the frame is busy until the reply.
    editor->Combo()->SetText("1111111");
    editor->Combo()->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 0);
    EXPECT_GE(editor->PendingRequest(), 10);
    EXPECT_TRUE(editor->IsWaiting());
    ASSERT_TRUE(Pump([&] { return screen.Count(128) == 1; })) << host->Out();
    EXPECT_FALSE(editor->IsWaiting());
    EXPECT_EQ(screen.events.back().second, 0);
    // The reply carries the Thai name in UTF-8. The label and the account list hold it in TIS-620,
    // so the label also needs a font with the Thai character set; GetSelectionStrings gives back
    // the UTF-8 text.
    EXPECT_EQ(LabelText(), kThaiTis620);
    pal::LOGFONT lf{};
    pal::GetObject(editor->NameLabel()->GetFont()->m_hObject, sizeof lf, &lf);
    EXPECT_EQ(lf.lfCharSet, pal::THAI_CHARSET);
    std::string reference, english, thai, text;
    editor->GetSelectionStrings(reference, english, thai);
    EXPECT_EQ(reference, "REF0001");
    EXPECT_EQ(english, "Somchai Jaidee");
    EXPECT_EQ(thai, kThaiUtf8);
    zelcontrol::IAccountInfo* data = zelGetAccountInfo();
    ASSERT_EQ(data->GetAccountCount(), 1);
    data->GetAccountNoAt(0, text);
    EXPECT_EQ(text, "1111111");
    EXPECT_TRUE(data->IsHistoryAccount("1111111"));
    data->GetAccountNameAt(0, text);
    EXPECT_EQ(text, kThaiTis620);
    EXPECT_EQ(listener.heard, std::vector<std::string>{"1111111"});
    // The body is the account filled to ten bytes. The s suffix keeps the three NULs, where a
    // plain literal would end at the first one.
    EXPECT_EQ(Recorded(kInquiry, 1), "1111111\0\0\0"s);

    // Enter again for the account whose details are held: the event at once, no request.
    editor->Combo()->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 0);
    EXPECT_EQ(screen.Count(100), 1);
    EXPECT_EQ(editor->PendingRequest(), 0);

    // A later request for the account carries its reference id in the session's account field.
    editor->SetAccount("1111111");
    ASSERT_TRUE(Pump([&] { return screen.Count(128) == 2; })) << host->Out();
    std::vector<std::string> lines = RqLines(kInquiry);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("acc=1111111 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("acc=REF0001 "), std::string::npos) << lines[1];

    // A reply for another account leaves the label alone; 128 is still sent.
    editor->SetAccount("2222222");
    ASSERT_TRUE(Pump([&] { return screen.Count(128) == 3; })) << host->Out();
    // The reply names 9999999, not 2222222, so nothing is taken from it: the label keeps the
    // earlier name, no account details are held and the history does not gain the number.
    EXPECT_EQ(LabelText(), kThaiTis620);
    EXPECT_TRUE(editor->InfoAccount().empty());
    EXPECT_FALSE(data->HasAccount("2222222"));

    // A host error: its text in a box, 128 still sent.
    editor->SetAccount("3333333");
    ASSERT_TRUE(Pump([&] { return screen.Count(128) == 4; })) << host->Out();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("No such account."), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(editor->IsWaiting());

    // A second inquiry abandons the first: only the second reply counts.
    editor->SetAccount("5555555");
    const int first = editor->PendingRequest();
    editor->SetAccount("1111111");
    EXPECT_NE(editor->PendingRequest(), first);
    // The inquiries so far are 1111111 twice, 2222222, 3333333, 5555555 and 1111111, six in all,
    // so both of the last two reached the host. Only one more 128 may follow them.
    ASSERT_TRUE(WaitRequests(kInquiry, 6));
    ASSERT_TRUE(Pump([&] { return screen.Count(128) == 5; })) << host->Out();
    // The condition never holds, so this pumps for the full 300 ms and gives a late reply for
    // 5555555 time to show up before the count is checked again.
    EXPECT_TRUE(Pump([&] { return false; }, std::chrono::milliseconds(300)) == false);
    EXPECT_EQ(screen.Count(128), 5);
    EXPECT_FALSE(data->HasAccount("5555555"));
    EXPECT_EQ(LabelText(), kThaiTis620);

    // The staff list shows the history; the history menu removes one account, then all.
    editor->GetCellText(CAEF_ACCOUNT, 0, 0, text);
    EXPECT_EQ(text, "1111111");
    // 4444444 goes in front of 1111111, so the first command is seen to remove 1111111 and not
    // simply the newest record.
    data->AddAccount("4444444", "", 1);
    editor->OnHistoryCommand(1);
    EXPECT_FALSE(data->HasAccount("1111111"));
    EXPECT_TRUE(data->HasAccount("4444444"));
    editor->OnHistoryCommand(2);
    EXPECT_EQ(data->GetAccountCount(), 0);
    data->RemoveListener(&listener);
    made->GetUnknown()->Release();
}

// Runs the steps one after another once the dialog is up.
void RunSteps(zelcontrol::CAccountSearchDlg& dlg, std::vector<std::function<void()>> steps) {
    // The runner holds itself only weakly (a strong hold would keep it and the steps for ever);
    // the pending timer holds it.
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [&dlg, steps, self = std::weak_ptr(next)](std::size_t i) {
        // After the last step nothing is queued again, so the last hold on the runner goes with
        // the timer that fired.
        if (i >= steps.size()) return;
        steps[i]();
        // Queued only after the step has returned: a step may run the event loop while it waits,
        // and the next one must not start inside it. lock() succeeds because the timer callback
        // now running holds the runner.
        QTimer::singleShot(0, [runner = self.lock(), i] { (*runner)(i + 1); });
    };
    QTimer::singleShot(0, [next] { (*next)(0); });
}

// DoModal blocks, so the steps are queued first and run in its event loop. They drive the dialog
// and collect results, which are checked after the last step has closed it with IDOK.
TEST_F(StaffRoadTest, SearchPagesSortsAndReturnsTheChosenRow) {
    Screen screen;
    zelcontrol::CAccountSearchDlg dlg(&screen);
    std::vector<std::string> column0;
    auto rows = [&] { return dlg.List()->GetItemCount(); };
    auto column = [&](int c) {
        std::vector<std::string> out;
        for (int r = 0; r < rows(); ++r)
            out.push_back(dlg.List()->GetItemText(r, c));
        return out;
    };
    // Both start at the opposite of what is expected, so a step that did not run shows as a
    // failure.
    bool next_after_first = false, next_after_second = true;
    std::vector<std::string> ascending, descending, names;
    RunSteps(dlg, {[&] {
                       dlg.SearchEdit()->GetWnd()->SetWindowText("som");
                       dlg.Search(true);
                       paltest::WaitUntil([&] { return rows() == 2; }, 20000);
                       next_after_first = dlg.NextEnabled();
                       names = column(2);
                   },
                   [&] {
                       dlg.Search(false);
                       // The next page is added to the rows already there: 2 + 1 = 3, although the
                       // page claims 40 records.
                       paltest::WaitUntil([&] { return rows() == 3; }, 20000);
                       next_after_second = dlg.NextEnabled();
                   },
                   [&] {
                       dlg.SortByColumn(0);
                       ascending = column(0);
                       dlg.SortByColumn(0);
                       descending = column(0);
                   },
                   [&] {
                       // Reference ids; then a failing search keeps the rows.
                       dlg.KindCombo()->SetCurSel(2);
                       dlg.Search(true);
                       paltest::WaitUntil([&] { return !boxes.empty(); }, 20000);
                   },
                   [&] {
                       dlg.KindCombo()->SetCurSel(0);
                       dlg.SetLanguage(1);
                       dlg.Search(true);
                       // A new search replaces the three rows, so a count of 2 shows that the new
                       // page is in.
                       paltest::WaitUntil([&] { return rows() == 2; }, 20000);
                       const int row = dlg.List()->GetItemText(0, 0) == "1111111" ? 0 : 1;
                       dlg.List()->SetItemState(row, pal::LVIS_SELECTED | pal::LVIS_FOCUSED,
                                                pal::LVIS_SELECTED | pal::LVIS_FOCUSED);
                       dlg.SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
                   }});
    EXPECT_EQ(dlg.DoModal(), pal::IDOK);
    EXPECT_TRUE(next_after_first);
    EXPECT_FALSE(next_after_second);  // and the claimed 40 records were cut to the one received
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], kThaiTis620);
    EXPECT_EQ(ascending, (std::vector<std::string>{"1111111", "2222222", "3333333"}));
    EXPECT_EQ(descending, (std::vector<std::string>{"3333333", "2222222", "1111111"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Search failed."), std::string::npos);
    EXPECT_EQ(dlg.m_strAccount, "1111111");
    EXPECT_EQ(dlg.m_strReference, "REF0001");
    EXPECT_EQ(dlg.m_strEnglish, "Somchai Jaidee");
    EXPECT_EQ(dlg.m_strThai, kThaiUtf8);

    // The bodies: Thai name kind, the continuation of the first page, reference ids, English.
    ASSERT_TRUE(WaitRequests(kSearch, 4));
    const std::string first = Recorded(kSearch, 1), second = Recorded(kSearch, 2);
    // Layout: continuation value at 0, its block at 4, search kind at 1204, text at 1205, the
    // number 40 at 2405; 4 + 1200 + 1 + 1200 + 4 = 2409.
    ASSERT_EQ(first.size(), 2409u);
    EXPECT_EQ(first.substr(0, 4), std::string(4, '\0'));
    EXPECT_EQ(first[1204], '1');
    EXPECT_EQ(first.substr(1205, 4), "som"s + '\0');
    EXPECT_EQ(first.substr(2405, 4), BigEndian(40));
    // The first page's continuation value 1 and the start of its 'c' block come back at the head
    // of the second request.
    EXPECT_EQ(second.substr(0, 8), BigEndian(1) + "cccc");
    // Selection 2 of the kind combo sends '4'; selection 0 after SetLanguage(1) sends '2', where
    // the first search sent '1'.
    EXPECT_EQ(Recorded(kSearch, 3)[1204], '4');
    EXPECT_EQ(Recorded(kSearch, 4)[1204], '2');
}

}  // namespace
