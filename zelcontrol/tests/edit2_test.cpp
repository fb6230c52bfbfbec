// The self-drawn edit: focus selects everything and the next letter replaces it, overwrite
// typing, Delete and Backspace, a full field, clicks past the text, keys that drop the
// selection, and the caret placed by cells and drawn over the field.

#include <gtest/gtest.h>

#include "../controls/edit2.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zctest.h"

using pal::RECT;

namespace {

class EditEx2 : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        zctest::SetTheme(0);
        host = std::make_unique<paltest::HostWindow>(260, 60);
        edit = std::make_unique<CEditEx2>();
        ASSERT_TRUE(edit->CreateEx(0, pal::AfxRegisterWndClass(pal::CS_DBLCLKS), "",
                                   pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 10, 210, 32}, host.get(), 9));
    }
    void TearDown() override {
        edit.reset();
        host.reset();
    }
    void Type(const std::string& text) {
        for (char c : text)
            edit->SendMessage(pal::WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    void Key(int vk) { edit->SendMessage(pal::WM_KEYDOWN, static_cast<pal::WPARAM>(vk), 1); }

    std::unique_ptr<paltest::HostWindow> host;
    std::unique_ptr<CEditEx2> edit;
};

TEST_F(EditEx2, FocusSelectsAllAndTypingOverwrites) {
    Type("old");
    edit->SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return edit->WholeSelected(); }));
    QImage image = paltest::Grab(*edit);
    zctest::SaveArtefact(image, "edit2_selected");
    EXPECT_EQ(paltest::PixelAt(image, 5, 10), pal::COLORREF{0xA00000});
    Type("a");
    EXPECT_EQ(edit->Text(), "a");
    EXPECT_FALSE(edit->WholeSelected());

    Type("bcd");
    Key(pal::VK_HOME);
    Key(pal::VK_RIGHT);
    Key(pal::VK_RIGHT);
    Type("x");
    EXPECT_EQ(edit->Text(), "abxd");
    EXPECT_EQ(edit->CaretIndex(), 3);
    Key(pal::VK_DELETE);
    EXPECT_EQ(edit->Text(), "abx");

    // The caret stands at its cell and is drawn inverted over the field.
    pal::POINT caret;
    ASSERT_TRUE(pal::GetCaretPos(&caret));
    EXPECT_EQ(caret.x, edit->CharWidth() * 3 + 3);
    EXPECT_TRUE(pal::IsCaretShown());
    image = paltest::Grab(*edit);
    zctest::SaveArtefact(image, "edit2_caret");
    pal::HideCaret(edit->m_hWnd);
    const QImage bare = paltest::Grab(*edit);
    pal::ShowCaret(edit->m_hWnd);
    for (int dy : {0, 1}) {
        const pal::COLORREF under = paltest::PixelAt(bare, caret.x, caret.y + dy);
        EXPECT_EQ(
            paltest::PixelAt(image, caret.x, caret.y + dy),
            pal::RGB(255 - pal::GetRValue(under), 255 - pal::GetGValue(under), 255 - pal::GetBValue(under)))
            << dy;
    }
}

TEST_F(EditEx2, BackspaceDeleteAndEnds) {
    edit->SetFocus();
    Type("abc");
    Key(pal::VK_HOME);
    Type("\b");
    EXPECT_EQ(edit->Text(), "abc");
    Key(pal::VK_END);
    Type("\b");
    EXPECT_EQ(edit->Text(), "ab");
    // A click far right of the text puts the caret after the last character.
    edit->SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, (10 << 16) | 190);
    EXPECT_EQ(edit->CaretIndex(), 2);
    // Delete with everything selected empties the field.
    edit->SendMessage(pal::WM_LBUTTONDBLCLK, pal::MK_LBUTTON, (10 << 16) | 20);
    EXPECT_TRUE(edit->WholeSelected());
    Key(pal::VK_DELETE);
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(edit->CaretIndex(), 0);
}

TEST_F(EditEx2, FullFieldOverwritesItsLastCellAndCDropsTheSelection) {
    edit->SetFocus();
    Type(std::string(100, 'a'));
    Type("Z");
    const std::string text = edit->Text();
    ASSERT_EQ(text.size(), 100u);
    EXPECT_EQ(text.back(), 'Z');
    EXPECT_EQ(edit->CaretIndex(), 99);
    Key(pal::VK_END);
    EXPECT_EQ(edit->CaretIndex(), 99);

    edit->SendMessage(pal::WM_LBUTTONDBLCLK, pal::MK_LBUTTON, (10 << 16) | 20);
    Key('C');
    EXPECT_FALSE(edit->WholeSelected());
    Type("q");
    EXPECT_EQ(edit->Text().size(), 100u);  // written at the caret, not replacing the text
    EXPECT_EQ(edit->Text().back(), 'q');
    EXPECT_EQ(edit->SendMessage(pal::WM_IME_COMPOSITION, 0, 0), 0);
}

// The caret belongs to the field that has the focus: destroying another field leaves it, and
// destroying the focused field takes it away.
TEST_F(EditEx2, DestroyingAFieldRemovesOnlyItsOwnCaret) {
    CEditEx2 other;
    ASSERT_TRUE(other.CreateEx(0, pal::AfxRegisterWndClass(pal::CS_DBLCLKS), "",
                               pal::WS_CHILD | pal::WS_VISIBLE, RECT{10, 34, 210, 56}, host.get(), 10));
    other.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &other && pal::IsCaretShown(); }));
    pal::POINT at{};
    edit->DestroyWindow();
    EXPECT_TRUE(pal::GetCaretPos(&at));
    EXPECT_TRUE(pal::IsCaretShown());
    other.DestroyWindow();
    EXPECT_FALSE(pal::GetCaretPos(&at));
}

TEST_F(EditEx2, FactoryMakesTheEdit) {
    zelcore::IZelUnknown* unknown = zelCreateObject(538);
    ASSERT_NE(unknown, nullptr);
    void* main = nullptr;
    ASSERT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), pal::S_OK);
    auto* iface = static_cast<zelcontrol::IEditEx2*>(main);
    iface->SetFixedColors(1);
    iface->SetBackColor(RgbMakePimColor(pal::RGB(1, 2, 3)));
    EXPECT_EQ(iface->GetBackColor(), RgbMakePimColor(pal::RGB(1, 2, 3)));
    EXPECT_EQ(unknown->Release(), 0);
}

}  // namespace
