// The PIN entry over the real request road: the check that keeps the PIN, a second control that
// shows it, a wrong PIN, a check a screen asks for, and the reset with its dialog.

#include <QTimer>

#include <string>

#include "../controls/skinbutton.h"
#include "../trading/pinpassword.h"
#include "../trading/resetpin.h"
#include "account_road_env.h"
#include "pal/controls/edit.h"
#include "paltest/guitest.h"
#include "zelManage/preference.h"
#include "zelcontrol/editex.h"

namespace {

using accountroad::Escape;

constexpr char kCheck[] = "jxvds.chkpin.prc";
constexpr char kReset[] = "jxvds.resetpin.prc";

std::string ResetReply(int result) {
    return std::string("\0\0\0", 3) + static_cast<char>(result) + std::string(196, '\0');
}

// A screen that keeps the texts of event 999.
class PinScreen : public paltest::HostWindow {
public:
    PinScreen() : paltest::HostWindow(300, 100) {}
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT2 && pal::HIWORD(wParam) == 999)
            results.emplace_back(reinterpret_cast<const char*>(lParam));
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<std::string> results;
};

class PinRoadTest : public accountroad::RoadTest {
protected:
    void SetUp() override {
        source.records = {accountroad::MakeSignOn("cust01", 0, "Somchai", {"1234567A", "7654321T"})};
        mcfg_SetAccountPINSave(0, "");
        mcfg_SetRessetPin(0);
        StartRoad({{kCheck, "reply 77 " + std::string("313233343536") +
                                "\nhexdata 31\nreply\nerror 00001 Invalid PIN.\n"},
                   {kReset, "reply 77 313131313131\ndata " + Escape(ResetReply(1)) +
                                "\nreply 77 303030303030\ndata " + Escape(ResetReply(0)) + "\n"}});
    }
    void TearDown() override {
        mcfg_SetAccountPINSave(0, "");
        mcfg_SetRessetPin(0);
        accountroad::RoadTest::TearDown();
    }
    CPinPassword* Make(PinScreen& screen, int id) {
        zelcontrol::IPINPassword* made = zelPINPassword();
        EXPECT_NE(made, nullptr);
        auto* pin = static_cast<CPinPassword*>(made->GetWnd());
        EXPECT_TRUE(pin->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 120, 22},
                                &screen, static_cast<pal::UINT>(id)));
        return pin;
    }
    static bool ReadOnly(CPinPassword* pin) { return (pin->Field()->GetStyle() & pal::ES_READONLY) != 0; }
};

TEST_F(PinRoadTest, TickingChecksKeepsAndShowsThePin) {
    PinScreen screen;
    CPinPassword* first = Make(screen, 10);
    EXPECT_EQ(first->CheckBox()->GetIcon(), 383);

    // An empty field is refused at once.
    first->OnRememberPin(true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please enter your PIN.");
    EXPECT_EQ(Requests(kCheck), 0);
    boxes.clear();

    first->SetText("123456");
    first->CheckBox()->SendMessage(pal::BM_CLICK, 0, 0);
    ASSERT_TRUE(Pump([&] { return first->IsRemembered() == 1; })) << host->Out();
    EXPECT_TRUE(ReadOnly(first));
    EXPECT_EQ(first->CheckBox()->GetIcon(), 382);
    EXPECT_TRUE(mcfg_IsAccountPINSave());
    EXPECT_TRUE(boxes.empty());
    // The PIN travels as a secret field, and is not in the host's log.
    const std::vector<std::string> lines = RqLines(kCheck);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("secret=77+6"), std::string::npos) << lines[0];
    EXPECT_EQ(host->Out().find("123456"), std::string::npos);
    const std::string body = Recorded(kCheck, 1);
    ASSERT_EQ(body.size(), 100u);
    EXPECT_EQ(body.substr(0, 6), "cust01");
    EXPECT_EQ(body.substr(45, 7), "Somchai");
    EXPECT_EQ(body.substr(77, 6), "123456");

    // A second control shows it, read-only; unticking there forgets it.
    CPinPassword* second = Make(screen, 11);
    std::string text;
    second->GetText(text);
    EXPECT_EQ(text, "123456");
    EXPECT_TRUE(ReadOnly(second));
    EXPECT_EQ(second->CheckBox()->GetIcon(), 382);
    second->CheckBox()->SendMessage(pal::BM_CLICK, 0, 0);
    EXPECT_FALSE(mcfg_IsAccountPINSave());
    EXPECT_FALSE(ReadOnly(second));
    EXPECT_EQ(second->CheckBox()->GetIcon(), 383);
    EXPECT_EQ(Requests(kCheck), 1);

    // A wrong PIN: the host's text, nothing kept.
    second->SetText("999999");
    second->CheckBox()->SendMessage(pal::BM_CLICK, 0, 0);
    ASSERT_TRUE(Pump([&] { return !boxes.empty(); })) << host->Out();
    EXPECT_NE(boxes[0].text.find("Invalid PIN."), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find("999999"), std::string::npos);
    EXPECT_FALSE(mcfg_IsAccountPINSave());
    EXPECT_EQ(second->IsRemembered(), 0);
    EXPECT_EQ(second->CheckBox()->GetIcon(), 383);
    first->GetUnknown()->Release();
    second->GetUnknown()->Release();
}

TEST_F(PinRoadTest, AScreenAsksForACheckAndHearsEvent999) {
    PinScreen screen;
    CPinPassword* pin = Make(screen, 12);
    pin->SetText("123456");
    pin->RequestPinCheck();
    ASSERT_TRUE(Pump([&] { return screen.results.size() == 1; })) << host->Out();
    EXPECT_EQ(screen.results[0], "TRUE");
    pin->SetText("654321");
    pin->RequestPinCheck();
    ASSERT_TRUE(Pump([&] { return screen.results.size() == 2; })) << host->Out();
    EXPECT_NE(screen.results[1].find("Invalid PIN."), std::string::npos);
    // Nothing is remembered, and no box is shown on this path.
    EXPECT_FALSE(mcfg_IsAccountPINSave());
    EXPECT_EQ(pin->IsRemembered(), 0);
    EXPECT_TRUE(boxes.empty());
    pin->GetUnknown()->Release();
}

TEST_F(PinRoadTest, FocusOffersTheResetAndResultOneClearsTheFlag) {
    PinScreen screen;
    CPinPassword* pin = Make(screen, 13);
    mcfg_SetRessetPin(1);
    box_answer = pal::IDYES;

    // Answers the reset dialog with `entry` twice once it is up.
    auto answer_dialog = [](std::string entry) {
        // The poll holds itself only weakly (a strong hold would keep it for ever); the pending
        // timer holds it.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [self = std::weak_ptr(poll), entry] {
            pal::CWnd* focus = pal::CWnd::GetFocus();
            if (focus == nullptr || focus->GetDlgCtrlID() != zelcontrol::CResetPINDlg::IDC_NEWPIN) {
                QTimer::singleShot(10, [runner = self.lock()] { (*runner)(); });
                return;
            }
            pal::CWnd* dlg = focus->GetParent();
            dlg->GetDlgItem(zelcontrol::CResetPINDlg::IDC_NEWPIN)->SetWindowText(entry.c_str());
            dlg->GetDlgItem(zelcontrol::CResetPINDlg::IDC_CONFIRMPIN)->SetWindowText(entry.c_str());
            dlg->PostMessage(pal::WM_COMMAND, pal::IDOK, 0);
        };
        QTimer::singleShot(0, [poll] { (*poll)(); });
    };

    // A new PIN of five characters is refused before anything is sent.
    answer_dialog("11111");
    pin->Field()->SetFocus();
    ASSERT_TRUE(Pump([&] { return boxes.size() >= 2; }));
    EXPECT_EQ(boxes[0].text, "Do you want to reset PIN?");
    EXPECT_EQ(boxes[0].caption, "Quillbarrow");
    EXPECT_EQ(boxes[0].type & pal::MB_TYPEMASK, pal::MB_YESNO);
    EXPECT_EQ(boxes[1].text, zelcontrol::kPinLengthMessage);
    EXPECT_EQ(Requests(kReset), 0);

    // Result 0 changes nothing and shows nothing.
    boxes.clear();
    screen.SetFocus();
    answer_dialog("000000");
    pin->Field()->SetFocus();
    ASSERT_TRUE(WaitRequests(kReset, 1)) << host->Out();
    ASSERT_TRUE(Pump([&] { return pin->PendingReset() == 0; }));
    EXPECT_EQ(boxes.size(), 1u);  // the question only
    EXPECT_TRUE(mcfg_IsResetPin());

    // Result 1 clears the flag and shows the host's message.
    screen.SetFocus();
    answer_dialog("111111");
    pin->Field()->SetFocus();
    ASSERT_TRUE(Pump([&] { return !mcfg_IsResetPin(); })) << host->Out();
    EXPECT_EQ(boxes.size(), 3u);
    const std::vector<std::string> lines = RqLines(kReset);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("secret=77+6,83+6"), std::string::npos) << lines[1];
    const std::string body = Recorded(kReset, 2);
    ASSERT_EQ(body.size(), 100u);
    EXPECT_EQ(body.substr(77, 12), "111111111111");
    EXPECT_EQ(host->Out().find("111111"), std::string::npos);
    pin->GetUnknown()->Release();
}

// The PIN kept after a check is the PIN the host verified, even when the field changed while the
// check was on its way.
TEST_F(PinRoadTest, TheKeptPinIsThePinTheHostChecked) {
    struct Case {
        const char* checked;
        const char* typed_meanwhile;
    };
    for (const Case& c : std::vector<Case>{{"123456", "999999"}, {"123456", ""}}) {
        SCOPED_TRACE(c.typed_meanwhile);
        mcfg_SetAccountPINSave(0, "");
        PinScreen screen;
        CPinPassword* pin = Make(screen, 14);
        pin->SetText(c.checked);
        pin->CheckBox()->SendMessage(pal::BM_CLICK, 0, 0);
        ASSERT_GE(pin->PendingCheck(), 10);
        pin->SetText(c.typed_meanwhile);  // the user edits the field before the answer
        ASSERT_TRUE(Pump([&] { return pin->PendingCheck() == 0; })) << host->Out();
        EXPECT_TRUE(mcfg_IsAccountPINSave());
        const char* kept = mcfg_GetAccountPIN();
        EXPECT_EQ(std::string(kept != nullptr ? kept : ""), c.checked);
        std::string shown;
        pin->GetText(shown);
        EXPECT_EQ(shown, c.checked);
        pin->GetUnknown()->Release();
    }
}

}  // namespace
