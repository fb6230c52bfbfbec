// The memo cloud dialogs: their templates (captions, lines with the reference mark, buttons), and
// how each ends: "Use"/"Confirm" with IDOK, "Cancel" (1036 in the agreement), Esc and the close
// box with IDCANCEL.

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>

#include "../trading/memocloud.h"
#include "pal/controls/button.h"
#include "pal/keys.h"
#include "zctest.h"

namespace {

// Runs each memo cloud dialog in a real modal loop and checks the texts it shows and the result it
// ends with. A test passes Run an action that reads the live dialog and then presses a button or
// closes it, which lets DoModal return. Values read inside the action are kept in locals of the
// test and compared after the loop has ended.
class MemoCloud : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }

    // Runs the dialog; `act` runs once it is up. Returns DoModal's result.
    static pal::INT_PTR Run(pal::CDialog& dialog, const std::function<void(pal::CDialog&)>& act) {
        // This has to be queued before DoModal, which blocks until the dialog ends; the timer then
        // fires inside its loop. Capturing by reference works because both arguments outlive the
        // call.
        QTimer::singleShot(0, [&] { act(dialog); });
        return dialog.DoModal();
    }
    static void Press(pal::CDialog& dialog, int id) {
        pal::CWnd* button = dialog.GetDlgItem(id);
        // The assertion returns from Press before the null pointer is used, which is why Press has
        // to return void.
        ASSERT_NE(button, nullptr) << id;
        paltest::Click(*button, pal::POINT{5, 5});
    }
    static std::string Texts(pal::CDialog& dialog) {
        std::string all;
        // One caption per line, so a searched phrase must lie within a single control's text.
        for (pal::CWnd* child : dialog.ChildWindows())
            all += child->GetWindowText() + "\n";
        return all;
    }
};

TEST_F(MemoCloud, AgreementShowsItsTemplateAndEndsByItsButtons) {
    paltest::HostWindow main(100, 80);
    CloudAgreeBoard use(&main);
    std::string texts, caption;
    EXPECT_EQ(Run(use,
                  [&](pal::CDialog& d) {
                      texts = Texts(d);
                      caption = d.GetWindowText();
                      zctest::SaveArtefact(paltest::Grab(d), "memo_cloud_1034");
                      Press(d, 1);
                  }),
              pal::IDOK);
    EXPECT_NE(texts.find("\xA1\xD8 Precautions"), std::string::npos);  // the reference mark
    EXPECT_NE(texts.find("allow you to use memo data equally on other PCs?"), std::string::npos);
    EXPECT_EQ(caption, "Memo Cloud User Agreement");

    // Each ending gets a fresh board, so no state carries over from the previous run.
    CloudAgreeBoard cancel(&main);
    EXPECT_EQ(Run(cancel, [&](pal::CDialog& d) { Press(d, 1036); }), pal::IDCANCEL);
    CloudAgreeBoard escape(&main);
    // No key is pressed here; the dialog is ended by WM_CLOSE.
    EXPECT_EQ(Run(escape, [&](pal::CDialog& d) { d.SendMessage(pal::WM_CLOSE); }), pal::IDCANCEL);
}

TEST_F(MemoCloud, BoardsAndTheTurnOffConfirmationEndAsTheirButtonsSay) {
    paltest::HostWindow main(100, 80);
    CloudTransBoard take(&main);
    std::string texts;
    // 0xF matches neither expected style, so a button that is not found fails the checks below.
    pal::DWORD use_kind = 0xF, cancel_kind = 0xF;
    EXPECT_EQ(Run(take,
                  [&](pal::CDialog& d) {
                      texts = Texts(d);
                      // The template makes "Cancel" the default button.
                      if (pal::CWnd* b = d.GetDlgItem(1)) use_kind = b->GetStyle() & 0xF;
                      // The low four bits hold the button type; the rest are window styles. For
                      // example, 0x50010001 & 0xF gives 1, BS_DEFPUSHBUTTON.
                      if (pal::CWnd* b = d.GetDlgItem(2)) cancel_kind = b->GetStyle() & 0xF;
                      zctest::SaveArtefact(paltest::Grab(d), "memo_cloud_1031");
                      Press(d, 2);
                  }),
              pal::IDCANCEL);
    EXPECT_NE(texts.find("\"Use\", If you select this"), std::string::npos);
    EXPECT_EQ(use_kind, pal::BS_PUSHBUTTON);
    EXPECT_EQ(cancel_kind, pal::BS_DEFPUSHBUTTON);
    CloudTransUploadBoard give(&main);
    EXPECT_EQ(Run(give, [&](pal::CDialog& d) { Press(d, 1); }), pal::IDOK);
    CloudOffDlg off(&main);
    EXPECT_EQ(Run(off,
                  [&](pal::CDialog& d) {
                      // Replaces the first board's texts, so the last text check sees this dialog
                      // alone.
                      texts = Texts(d);
                      Press(d, 1);
                  }),
              pal::IDOK);
    // The hex escape stops at G, which is no hex digit; a letter from A to F there would be read
    // as part of it.
    EXPECT_NE(texts.find("\xA1\xD8Guidance"), std::string::npos);
    CloudOffDlg off2(&main);
    EXPECT_EQ(Run(off2, [&](pal::CDialog& d) { Press(d, 2); }), pal::IDCANCEL);
}

}  // namespace
