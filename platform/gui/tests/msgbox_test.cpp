// MessageBox: the button sets and their answers, the hook that answers in place of the user, and
// the handle-level parent of windows that are not CWnds.

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pal/msgbox.h"
#include "pal/text.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "qbtest.h"

namespace {

using pal::UINT;

// How long a box may take to show on a loaded machine before the test gives up on it.
constexpr int kAnswerLimitMs = 30000;

struct BoxCase {
    UINT type;
    std::vector<QMessageBox::StandardButton> buttons;  // in the box
    QMessageBox::StandardButton expected_default;
    QMessageBox::StandardButton press;
    int expected;
    QMessageBox::Icon icon;
};

TEST(MessageBoxTest, ButtonSetsDefaultsAndAnswers) {
    paltest::GuiApp();
    paltest::HostWindow owner;
    const std::string text = pal::ToCp949("주문 확인\r\nOK?");
    const BoxCase cases[] = {
        {pal::MB_OK, {QMessageBox::Ok}, QMessageBox::Ok, QMessageBox::Ok, pal::IDOK, QMessageBox::NoIcon},
        {pal::MB_OKCANCEL | pal::MB_ICONHAND,
         {QMessageBox::Ok, QMessageBox::Cancel},
         QMessageBox::Ok,
         QMessageBox::Cancel,
         pal::IDCANCEL,
         QMessageBox::Critical},
        {pal::MB_YESNO | pal::MB_ICONQUESTION | pal::MB_DEFBUTTON2,
         {QMessageBox::Yes, QMessageBox::No},
         QMessageBox::No,
         QMessageBox::Yes,
         pal::IDYES,
         QMessageBox::Question},
        {pal::MB_YESNOCANCEL | pal::MB_DEFBUTTON3 | pal::MB_ICONEXCLAMATION,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::Cancel,
         QMessageBox::No,
         pal::IDNO,
         QMessageBox::Warning},
        {pal::MB_ABORTRETRYIGNORE | pal::MB_ICONINFORMATION,
         {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
         QMessageBox::Abort,
         QMessageBox::Ignore,
         pal::IDIGNORE,
         QMessageBox::Information},
        // A default beyond the set falls back to the first button.
        {pal::MB_RETRYCANCEL | pal::MB_DEFBUTTON3,
         {QMessageBox::Retry, QMessageBox::Cancel},
         QMessageBox::Retry,
         QMessageBox::Retry,
         pal::IDRETRY,
         QMessageBox::NoIcon},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.type);
        bool seen = false;
        const paltest::DialogAnswer answer(
            QMessageBox::staticMetaObject,
            [&](QDialog* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                seen = true;
                EXPECT_EQ(box->text().toStdString(), "주문 확인\r\nOK?");
                EXPECT_EQ(box->windowTitle().toStdString(), "캡션");
                EXPECT_EQ(box->parentWidget(), &owner);
                EXPECT_EQ(box->icon(), c.icon);
                std::vector<QMessageBox::StandardButton> buttons;
                for (QAbstractButton* b : box->buttons())
                    buttons.push_back(box->standardButton(b));
                std::sort(buttons.begin(), buttons.end());
                std::vector<QMessageBox::StandardButton> expected = c.buttons;
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(buttons, expected);
                EXPECT_EQ(box->standardButton(box->defaultButton()), c.expected_default);
                box->button(c.press)->click();
            },
            kAnswerLimitMs);
        EXPECT_EQ(pal::MessageBox(owner.m_hWnd, text.c_str(), pal::ToCp949("캡션").c_str(), c.type),
                  c.expected);
        EXPECT_TRUE(seen);
    }
}

TEST(MessageBoxTest, HookAnswersInsteadOfTheUser) {
    struct Seen {
        pal::HWND owner;
        std::string text;
        std::string caption;
        UINT type;
    };
    std::vector<Seen> seen;
    // Without an application a box cannot be shown, but the hook still answers.
    pal::MessageBoxHook previous = pal::SetMessageBoxHook(
        [&](pal::HWND owner, std::string_view text, std::string_view caption, UINT type) {
            seen.push_back({owner, std::string(text), std::string(caption), type});
            return pal::IDNO;
        });
    EXPECT_FALSE(previous);
    const std::string text = pal::ToCp949("저장할까요?");
    EXPECT_EQ(pal::MessageBox(0x12345, text.c_str(), "Title", pal::MB_YESNO), pal::IDNO);
    EXPECT_EQ(pal::MessageBox(0, nullptr, nullptr, pal::MB_OK), pal::IDNO);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].owner, 0x12345u);
    EXPECT_EQ(seen[0].text, text);  // CP949 bytes as given
    EXPECT_EQ(seen[0].caption, "Title");
    EXPECT_EQ(seen[0].type, pal::MB_YESNO);
    EXPECT_EQ(seen[1].text, "");
    EXPECT_EQ(seen[1].caption, "Error");

    // Removed: with no application there is nobody to show the box to. Earlier tests of this
    // program may have made the process's application, so a fresh process answers this.
    EXPECT_TRUE(pal::SetMessageBoxHook({}));
    qbtest::InFreshProcess([] {
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        EXPECT_EQ(pal::MessageBox(0, "x", "y", pal::MB_OK), 0);
    });
    EXPECT_EQ(seen.size(), 2u);
}

// The check box under the message: shown with its text and initial state, its state read back
// whichever button closes the box; the check hook answers and sets it in place of the user.
TEST(MessageBoxTest, CheckBoxStateComesBackFromTheBoxAndFromTheHook) {
    paltest::GuiApp();
    paltest::HostWindow owner;
    const std::string label = pal::ToCp949("다시 보지 않기");
    struct Case {
        bool initial;
        bool toggle;
        QMessageBox::StandardButton press;
        int expected;
    };
    for (const Case& c :
         {Case{true, true, QMessageBox::No, pal::IDNO}, Case{false, true, QMessageBox::Yes, pal::IDYES},
          Case{true, false, QMessageBox::Yes, pal::IDYES}}) {
        pal::MessageBoxCheck check{label, c.initial};
        const paltest::DialogAnswer answer(
            QMessageBox::staticMetaObject,
            [&](QDialog* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                ASSERT_NE(box->checkBox(), nullptr);
                EXPECT_EQ(box->checkBox()->text().toStdString(), "다시 보지 않기");
                EXPECT_EQ(box->checkBox()->isChecked(), c.initial);
                if (c.toggle) box->checkBox()->click();
                box->button(c.press)->click();
            },
            kAnswerLimitMs);
        EXPECT_EQ(pal::MessageBox(owner.m_hWnd, "Q?", "T", pal::MB_YESNO, &check), c.expected);
        EXPECT_EQ(check.checked, c.toggle ? !c.initial : c.initial);
    }
    // Without a check box the box is the plain one.
    {
        const paltest::DialogAnswer answer(
            QMessageBox::staticMetaObject,
            [](QDialog* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                EXPECT_EQ(box->checkBox(), nullptr);
                box->button(QMessageBox::Ok)->click();
            },
            kAnswerLimitMs);
        EXPECT_EQ(pal::MessageBox(owner.m_hWnd, "Q", "T", pal::MB_OK), pal::IDOK);
    }

    std::vector<std::string> seen;
    pal::SetMessageBoxCheckHook(
        [&](pal::HWND, std::string_view text, std::string_view, UINT, pal::MessageBoxCheck* check) {
            seen.push_back(std::string(text) + (check ? " [" + check->text + "]" : ""));
            if (check) check->checked = true;
            return pal::IDYES;
        });
    pal::MessageBoxCheck check{"again", false};
    EXPECT_EQ(pal::MessageBox(0, "with", "T", pal::MB_YESNO, &check), pal::IDYES);
    EXPECT_TRUE(check.checked);
    EXPECT_EQ(pal::MessageBox(0, "plain", "T", pal::MB_OK), pal::IDYES);
    EXPECT_EQ(seen, (std::vector<std::string>{"with [again]", "plain"}));
    EXPECT_TRUE(pal::SetMessageBoxCheckHook({}));
}

// A window that is only a message target, entered under a CWnd.
class Target : public pal::MessageTarget {
public:
    pal::LRESULT WindowProc(UINT, pal::WPARAM, pal::LPARAM) override { return 0; }
};

TEST(HandleFamily, ParentOfAWindowThatIsNoCWndComesFromTheDirectory) {
    paltest::GuiApp();
    paltest::HostWindow host;
    Target target;
    ASSERT_NE(target.CreateHandle("PalTarget"), 0u);
    ASSERT_TRUE(target.SetHandleParent(host.m_hWnd));
    EXPECT_EQ(pal::GetParent(target.GetSafeHwnd()), host.m_hWnd);
    EXPECT_TRUE(pal::IsChildHandle(host.m_hWnd, target.GetSafeHwnd()));

    pal::CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "", pal::WS_CHILD, pal::RECT{0, 0, 10, 10}, &host, 1));
    EXPECT_EQ(pal::GetParent(child.m_hWnd), host.m_hWnd);
    EXPECT_EQ(pal::GetParentHandle(child.m_hWnd), host.m_hWnd);
}

}  // namespace
