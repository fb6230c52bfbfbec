// The PIN reset dialog: it compares the two entries and nothing else.

#include <gtest/gtest.h>

#include <QTimer>

#include <string>
#include <vector>

#include "../trading/resetpin.h"
#include "pal/controls/edit.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"

namespace {

// Drives a modal dialog from inside its own event loop: a list of steps is chained through
// zero-delay timers, and a step that presses OK or Cancel lets DoModal return. Message boxes go to
// a hook that records them in `boxes`, so no second modal window blocks the chain. Steps copy what
// they see into locals, which the test checks after the dialog has ended.
struct Box {
    std::string text, caption;
};

class ResetPinTest : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
            boxes.push_back({std::string(text), std::string(caption)});
            return pal::IDOK;
        });
    }
    // The hook captures `this`, so it must go before the fixture is destroyed.
    void TearDown() override { pal::SetMessageBoxHook({}); }

    // Runs the dialog: `steps` run one after another once it is up.
    pal::INT_PTR Run(zelcontrol::CResetPINDlg& dlg, std::vector<std::function<void()>> steps) {
        // The runner holds itself only weakly (a strong hold would keep it and the steps for ever);
        // the pending timer holds it.
        auto next = std::make_shared<std::function<void(std::size_t)>>();
        *next = [&, steps, self = std::weak_ptr(next)](std::size_t i) {
            // The timer queued by the last step may fire after DoModal has returned. It ends here,
            // touching only the runner's own copy of the steps.
            if (i >= steps.size()) return;
            steps[i]();
            // The lock succeeds because the timer callback now running still holds the runner.
            QTimer::singleShot(0, [runner = self.lock(), i] { (*runner)(i + 1); });
        };
        // Queued before DoModal, so that the modal loop is what runs it.
        QTimer::singleShot(0, [next] { (*next)(0); });
        return dlg.DoModal();
    }
    static void Type(zelcontrol::CResetPINDlg& dlg, int id, const char* text) {
        dlg.GetDlgItem(id)->SetWindowText(text);
    }
    // A zero high word means "clicked", and SendMessage returns only after the dialog has handled
    // the command.
    static void Press(zelcontrol::CResetPINDlg& dlg, int id) {
        dlg.SendMessage(pal::WM_COMMAND, static_cast<pal::WPARAM>(id), 0);
    }

    std::vector<Box> boxes;
};

TEST_F(ResetPinTest, EqualEntriesEndWithOkAndGiveTheFirst) {
    struct Case {
        const char* first;
        const char* second;
    };
    for (const Case& c : {Case{"123456", "123456"}, Case{"12", "12"}, Case{"", ""}}) {
        zelcontrol::CResetPINDlg dlg;
        bool masked = false, focused = false;
        // The focus arrives once the dialog is shown and active.
        const pal::INT_PTR r = Run(
            dlg,
            {[&] {
                 // The wait's result is dropped: if the focus never comes, the next step leaves
                 // `focused` false and the test fails there.
                 paltest::WaitUntil([&] {
                     return pal::CWnd::GetFocus() == dlg.GetDlgItem(zelcontrol::CResetPINDlg::IDC_NEWPIN);
                 });
             },
             [&] {
                 auto* first = dlg.GetDlgItem(zelcontrol::CResetPINDlg::IDC_NEWPIN);
                 auto* second = dlg.GetDlgItem(zelcontrol::CResetPINDlg::IDC_CONFIRMPIN);
                 masked = (first->GetStyle() & pal::ES_PASSWORD) && (second->GetStyle() & pal::ES_PASSWORD);
                 focused = pal::CWnd::GetFocus() == first;
                 Type(dlg, zelcontrol::CResetPINDlg::IDC_NEWPIN, c.first);
                 Type(dlg, zelcontrol::CResetPINDlg::IDC_CONFIRMPIN, c.second);
             },
             [&] { Press(dlg, pal::IDOK); }});
        EXPECT_EQ(r, pal::IDOK) << c.first;
        EXPECT_EQ(dlg.NewPin(), c.first);
        EXPECT_TRUE(masked);
        EXPECT_TRUE(focused);
    }
    // `boxes` gathers over all the cases, so one check covers every run.
    EXPECT_TRUE(boxes.empty());
}

// The entries differ only in case, so the comparison must be case-sensitive. Getting IDCANCEL back
// proves that the earlier OK did not close the dialog.
TEST_F(ResetPinTest, AMismatchStaysOpenWithTheConfirmationSelected) {
    zelcontrol::CResetPINDlg dlg;
    std::string first_after;
    bool confirm_focused = false;
    int sel_start = -1, sel_end = -1;
    const pal::INT_PTR r =
        Run(dlg, {[&] {
                      Type(dlg, zelcontrol::CResetPINDlg::IDC_NEWPIN, "abc123");
                      Type(dlg, zelcontrol::CResetPINDlg::IDC_CONFIRMPIN, "ABC123");
                  },
                  [&] { Press(dlg, pal::IDOK); },
                  [&] {
                      auto* confirm =
                          static_cast<pal::CEdit*>(dlg.GetDlgItem(zelcontrol::CResetPINDlg::IDC_CONFIRMPIN));
                      confirm_focused = pal::CWnd::GetFocus() == confirm;
                      confirm->GetSel(sel_start, sel_end);
                      first_after = dlg.GetDlgItem(zelcontrol::CResetPINDlg::IDC_NEWPIN)->GetWindowText();
                  },
                  [&] { Press(dlg, pal::IDCANCEL); }});
    EXPECT_EQ(r, pal::IDCANCEL);
    // Fatal on failure, because the next lines index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Initial PIN and confirming PIN do not match.");
    EXPECT_EQ(boxes[0].caption, "Quillbarrow");
    EXPECT_TRUE(confirm_focused);
    EXPECT_EQ(sel_start, 0);
    // "ABC123" has six characters, so 0 to 6 is the whole confirmation.
    EXPECT_EQ(sel_end, 6);
    EXPECT_EQ(first_after, "abc123");
}

}  // namespace
