// The screen-lock dialog: the typed password is checked once and forgotten, a wrong one can be
// tried again up to the limit, cancelling keeps the screen locked.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <string>
#include <vector>

#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "vdcommondlg/screenlock.h"
#include "zelManage/preference.h"
#include "zeldrawing/color.h"

namespace {

using vdcommondlg::CScreenLockDlg;

struct Boxes {
    Boxes() {
        previous =
            pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
                texts.emplace_back(text);
                return pal::IDOK;
            });
    }
    ~Boxes() { pal::SetMessageBoxHook(previous); }
    std::vector<std::string> texts;
    pal::MessageBoxHook previous;
};

TEST(ScreenLock, TheRightPasswordUnlocksAndTheTypedTextIsNotKept) {
    paltest::GuiApp();
    Boxes boxes;
    std::vector<std::string> checked;
    CScreenLockDlg dialog([&](std::string_view password) {
        checked.emplace_back(password);
        return password == "s3cret";
    });
    ASSERT_TRUE(dialog.CreateDlg(nullptr));
    ASSERT_TRUE(paltest::ShowAndExpose(dialog));
    // With no frame to sit over, it opens in the middle of the screen.
    pal::RECT placed;
    dialog.GetWindowRect(&placed);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(std::abs((placed.left + placed.right) / 2 - screen.center().x()), 1);
    EXPECT_LE(std::abs((placed.top + placed.bottom) / 2 - screen.center().y()), 1);
    pal::CWnd* edit = dialog.GetDlgItem(CScreenLockDlg::IDC_PASSWORD);
    ASSERT_NE(edit, nullptr);
    edit->SetWindowText("wrong");
    paltest::SaveScreenshot(paltest::Grab(dialog), "vdcommondlg_screen_lock");
    dialog.SendMessage(pal::WM_COMMAND, pal::IDOK);
    EXPECT_EQ(dialog.LastMessage(), "The password is not correct.");
    EXPECT_EQ(edit->GetWindowText(), "");  // forgotten after the check
    EXPECT_TRUE(dialog.IsWindowVisible());
    // An empty entry is not sent to the check but counts as a try.
    dialog.SendMessage(pal::WM_COMMAND, pal::IDOK);
    EXPECT_EQ(checked.size(), 1u);
    EXPECT_EQ(dialog.Attempts(), 2);
    // Return typed in the field gives the password.
    edit->SetWindowText("s3cret");
    edit->SetFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(edit, &press);
    EXPECT_EQ(checked, (std::vector<std::string>{"wrong", "s3cret"}));
    EXPECT_EQ(dialog.LastMessage(), "");
    EXPECT_EQ(edit->GetWindowText(), "");
    EXPECT_FALSE(dialog.IsWindowVisible());  // ended
    EXPECT_EQ(boxes.texts.size(), 2u);
}

TEST(ScreenLock, ModalResultsForTheFrame) {
    paltest::GuiApp();
    Boxes boxes;
    // Wrong every time: the dialog gives up after the limit and the frame closes the program.
    {
        CScreenLockDlg dialog([](std::string_view) { return false; });
        ASSERT_TRUE(dialog.CreateDlg(nullptr));
        dialog.ShowWindow(pal::SW_SHOW);
        for (int i = 0; i < CScreenLockDlg::kMaxAttempts; ++i) {
            EXPECT_TRUE(dialog.IsWindowVisible());
            dialog.GetDlgItem(CScreenLockDlg::IDC_PASSWORD)->SetWindowText("nope");
            dialog.SendMessage(pal::WM_COMMAND, pal::IDOK);
        }
        EXPECT_EQ(boxes.texts.size(), static_cast<std::size_t>(CScreenLockDlg::kMaxAttempts));
        EXPECT_EQ(dialog.LastMessage(), "The password was wrong too many times. The program closes.");
        EXPECT_FALSE(dialog.IsWindowVisible());
    }
    // Without a PC server the check refuses, so nothing unlocks by accident.
    EXPECT_FALSE(vdcommondlg::CheckWithPcServer("anything"));
    // Through EX_SCREENLOCK's road: cancelling answers FALSE, the right password TRUE.
    vdcommondlg::SetPasswordCheck([](std::string_view password) { return password == "pw12"; });
    int run = 0;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CScreenLockDlg*>(w); d != nullptr && d->IsWindowVisible()) {
                ++run;
                d->SendMessage(pal::WM_COMMAND, pal::IDCANCEL);
            }
    });
    EXPECT_EQ(vdcommondlg::RunScreenLock(0), pal::FALSE);
    EXPECT_EQ(run, 1);
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CScreenLockDlg*>(w); d != nullptr && d->IsWindowVisible()) {
                d->GetDlgItem(CScreenLockDlg::IDC_PASSWORD)->SetWindowText("pw12");
                d->SendMessage(pal::WM_COMMAND, pal::IDOK);
            }
    });
    EXPECT_EQ(vdcommondlg::RunScreenLock(0), pal::TRUE);
    vdcommondlg::SetPasswordCheck(nullptr);
}

// In either look the lock dialog's empty areas take the look's face colour (dark in the dark look,
// the system's face in the classic one), and its prompt and button captions stay readable.
TEST(ScreenLock, TheDialogFollowsTheLook) {
    paltest::GuiApp();
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    const int wasActive = preference->IsActive(), before = preference->GetColorTheme();
    preference->SetActive(1);
    for (const int theme : {0, 1}) {
        preference->SetColorTheme(theme);
        CScreenLockDlg dialog([](std::string_view) { return false; });
        ASSERT_TRUE(dialog.CreateDlg(nullptr));
        ASSERT_TRUE(paltest::ShowAndExpose(dialog));
        const QImage shot = paltest::Grab(dialog);
        paltest::SaveScreenshot(shot, "vdcommondlg_screen_lock_look_" + std::to_string(theme));
        // The picture is of the whole window: places in it count from the window's corner.
        pal::RECT window{};
        dialog.GetWindowRect(&window);
        const auto place = [&](int id) {
            pal::RECT rc{};
            if (pal::CWnd* item = dialog.GetDlgItem(id)) item->GetWindowRect(&rc);
            return QRect(rc.left - window.left, rc.top - window.top, rc.right - rc.left, rc.bottom - rc.top);
        };
        const pal::COLORREF face = zelGetColor2(5, 0);
        EXPECT_EQ(face == pal::RGB(212, 208, 200), theme == 0) << theme;
        const QRect prompt = place(CScreenLockDlg::IDC_PROMPT), ok = place(pal::IDOK),
                    cancel = place(pal::IDCANCEL);
        ASSERT_FALSE(prompt.isEmpty() || ok.isEmpty() || cancel.isEmpty()) << theme;
        // Left of the buttons, and below them: the window holds them with a margin.
        ASSERT_LT(cancel.bottom() + 8, shot.height()) << theme;
        for (const QPoint p :
             {QPoint(prompt.left() + 4, ok.center().y()), QPoint(ok.left(), cancel.bottom() + 6)})
            EXPECT_EQ(paltest::PixelAt(shot, p.x(), p.y()), face)
                << "theme " << theme << " at " << p.x() << "," << p.y() << std::hex << " got "
                << paltest::PixelAt(shot, p.x(), p.y());
        ASSERT_FALSE(paltest::InkBounds(shot, face, prompt).isEmpty()) << theme;
        EXPECT_GE(paltest::InkContrast(shot, face, prompt), 4.5) << theme;
        for (const QRect& button : {ok, cancel}) {
            const QRect caption = button.adjusted(4, 4, -4, -4);
            const pal::COLORREF back = paltest::PixelAt(shot, caption.left(), caption.center().y());
            ASSERT_FALSE(paltest::InkBounds(shot, back, caption).isEmpty()) << theme;
            EXPECT_GE(paltest::InkContrast(shot, back, caption), 4.5)
                << "theme " << theme << std::hex << ", back " << back;
        }
        dialog.DestroyWindow();
    }
    preference->SetColorTheme(before);
    preference->SetActive(wasActive);
}

}  // namespace
