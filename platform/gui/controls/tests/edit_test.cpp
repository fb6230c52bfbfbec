// The single-line edit: typing, Backspace and Delete at the caret, typing over a selection,
// password stars, the length limit and EN_CHANGE to the parent.

#include "pal/controls/edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pal/keys.h"
#include "pal/message.h"
#include "paltest/guitest.h"

namespace {

class Parent : public paltest::HostWindow {
public:
    std::vector<pal::WPARAM> commands;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_COMMAND) commands.push_back(wParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

void Type(pal::CEdit& edit, const std::string& text) {
    for (unsigned char c : text)
        pal::SendMessage(edit.m_hWnd, pal::WM_CHAR, c, 1);
}

void Key(pal::CEdit& edit, pal::UINT vk) {
    pal::SendMessage(edit.m_hWnd, pal::WM_KEYDOWN, vk, 1);
}

TEST(EditTest, EditsAtTheCaretAndTellsTheParent) {
    paltest::GuiApp();
    Parent parent;
    pal::CEdit edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, pal::RECT{10, 10, 150, 35}, &parent, 158));
    Type(edit, "abcd");
    EXPECT_EQ(edit.GetWindowText(), "abcd");
    Key(edit, pal::VK_LEFT);
    Key(edit, pal::VK_LEFT);
    Type(edit, "\bX");  // Backspace removes the 'b'
    EXPECT_EQ(edit.GetWindowText(), "aXcd");
    Key(edit, pal::VK_DELETE);
    EXPECT_EQ(edit.GetWindowText(), "aXd");
    Key(edit, pal::VK_HOME);
    Type(edit, "\b\r\t\x1b");  // nothing before the caret; control characters type nothing
    EXPECT_EQ(edit.GetWindowText(), "aXd");

    edit.SetSel(0, -1);
    Type(edit, "z");
    EXPECT_EQ(edit.GetWindowText(), "z");
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 1);

    const auto changes = std::count(parent.commands.begin(), parent.commands.end(),
                                    pal::MAKEWPARAM(158, static_cast<int>(pal::EN_CHANGE)));
    EXPECT_EQ(changes, 8);  // a b c d, backspace, X, delete, z
    edit.SetWindowText("set");
    EXPECT_EQ(std::count(parent.commands.begin(), parent.commands.end(),
                         pal::MAKEWPARAM(158, static_cast<int>(pal::EN_CHANGE))),
              9);
}

TEST(EditTest, APasswordShowsStarsAndALimitCutsTyping) {
    paltest::GuiApp();
    Parent parent;
    pal::CEdit edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE | pal::ES_PASSWORD, pal::RECT{10, 10, 150, 35}, &parent, 157));
    edit.LimitText(3);
    Type(edit, "secret");
    EXPECT_EQ(edit.GetWindowText(), "sec");
    // Nothing of the text itself is drawn: the picture holds stars only.
    pal::CEdit plain;
    ASSERT_TRUE(plain.Create(pal::WS_VISIBLE, pal::RECT{10, 40, 150, 65}, &parent, 1));
    plain.SetWindowText("***");
    const QImage a = paltest::Grab(edit);
    const QImage b = paltest::Grab(plain);
    EXPECT_EQ(a, b);
}

}  // namespace
