// The masked edit and its mask model: the mask language and text forms as a table of cases
// (with CP949 ones), then the control driven by keys and characters with every event's code and
// lParam, the clipboard, focus, the frame and Korean typed through the input method.

#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "pal/clipboard.h"
#include "pal/global_memory.h"
#include "pal/imm.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zctest.h"
#include "zelcontrol/editex.h"
#include "zeldrawing/color.h"

using pal::RECT;

namespace {

// Records the control events and answers them as told.
class Host : public paltest::HostWindow {
public:
    Host() : HostWindow(260, 80) {}
    struct Ev {
        int code;
        pal::LPARAM lParam;
        pal::UINT message;
    };
    std::vector<Ev> events;
    std::map<int, pal::LRESULT> answers;
    std::vector<int> Codes() const {
        std::vector<int> c;
        for (const Ev& e : events)
            c.push_back(e.code);
        return c;
    }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT || message == zelcontrol::WM_ZELCTRL_EVENT2) {
            const int code = static_cast<int>(wParam >> 16);
            events.push_back({code, lParam, message});
            auto it = answers.find(code);
            return it != answers.end() ? it->second : 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

class EditEx : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        zctest::SetTheme(0);
        host = std::make_unique<Host>();
        edit = std::make_unique<CEditEx>();
    }
    void TearDown() override {
        edit.reset();
        host.reset();
    }
    void Make(const char* mask, pal::DWORD style = 0) {
        edit->SetMaskText(mask);
        ASSERT_TRUE(edit->Create(pal::WS_VISIBLE | style, RECT{10, 10, 210, 34}, host.get(), 9));
    }
    void Type(const std::string& text) {
        for (char c : text)
            edit->SendMessage(pal::WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    void Key(int vk) { edit->SendMessage(pal::WM_KEYDOWN, static_cast<pal::WPARAM>(vk), 1); }
    void Caret(int at) { edit->pal::CEdit::SetSel(at, at); }
    int CaretAt() {
        int s = 0, e = 0;
        edit->GetSel(s, e);
        return s == e ? s : -1;
    }
    std::string Raw() { return edit->pal::CWnd::GetWindowText(); }

    std::unique_ptr<Host> host;
    std::unique_ptr<CEditEx> edit;
};

// --- the mask model ----------------------------------------------------------------------------

TEST_F(EditEx, TheMaskLanguageAndTextForms) {
    struct Case {
        const char* mask;
        const char* input;  // given to SetInputText (not raw)
        int result;
        const char* display;
        const char* input_text;
    };
    const Case cases[] = {
        {"999-9999", "", 1, "   -    ", "       "},
        {"999-9999", "1234567", 1, "123-4567", "1234567"},
        {">>>", "abc", 1, "ABC", "ABC"},
        {"<<", "AB", 1, "ab", "ab"},
        {"??", "a1", 0, "a ", "a "},
        {"99", "123", 1, "12", "12"},
        {"\\9999", "123", 1, "9123", "123"},
        {"X?", "1a", 1, "1a", "1a"},
        {"&&", "\xC7\xD1", 1, "\xC7\xD1", "\xC7\xD1"},  // Hangul in two positions
        {"\xC7\xD1"
         "99",
         "12", 1,
         "\xC7\xD1"
         "12",
         "12"},  // a double-byte literal
        {"99.99,9:9/9", "1234567", 1, "12.34,5:6/7", "1234567"},
        {"&", "\x7F", 0, " ", " "},
    };
    for (const Case& c : cases) {
        CEditEx model;
        model.SetMaskText(c.mask);
        EXPECT_EQ(model.SetInputText(c.input, 0, pal::FALSE), c.result) << c.mask;
        EXPECT_EQ(model.GetDisplayText(), c.display) << c.mask;
        EXPECT_EQ(model.GetInputText(), c.input_text) << c.mask;
        EXPECT_EQ(model.GetMaskText(), c.mask) << c.mask;
    }
    // The digit mask character: "#" makes digit positions, the default leaves "##" literals.
    CEditEx hash;
    hash.SetDigitMaskChar('#');
    hash.SetMaskText("##");
    EXPECT_TRUE(hash.IsInputPosition(0));
    CEditEx nine;
    nine.SetMaskText("##");
    EXPECT_FALSE(nine.IsInputPosition(1));
    // A double-byte literal is one entry of two bytes.
    CEditEx wide;
    wide.SetMaskText(
        "\xC7\xD1"
        "99");
    EXPECT_EQ(wide.MaskCount(), 3);
    EXPECT_EQ(wide.OffsetFromEntry(1), 2);
    EXPECT_EQ(wide.EntryFromOffset(2), 1);
    EXPECT_EQ(wide.EntryFromOffset(1), 0);
    EXPECT_EQ(wide.EntryFromOffset(1, true), 1);
}

TEST_F(EditEx, TheEditingPrimitives) {
    CEditEx m;
    m.SetMaskText("99-99");
    m.SetInputText("1234", 0, pal::FALSE);
    EXPECT_EQ(m.DeleteRange(0, 1), 1);  // later characters move left over the literal
    EXPECT_EQ(m.GetDisplayText(), "23-4 ");
    EXPECT_EQ(m.DeleteRange(2, 3), 0);    // the literal alone removes nothing
    EXPECT_EQ(m.InsertChar(0, 'a'), -1);  // a letter in a digit mask: nothing changes
    EXPECT_EQ(m.GetDisplayText(), "23-4 ");
    EXPECT_EQ(m.InsertChar(2, '9'), 3);  // at the first input position at or after 2
    EXPECT_EQ(m.GetDisplayText(), "23-94");
    EXPECT_EQ(m.InsertChar(0, '1'), 0);  // a full input drops its last character
    EXPECT_EQ(m.GetDisplayText(), "12-39");
    EXPECT_EQ(m.SetCharAt(2, '5'), 2);   // a literal: unchanged
    EXPECT_EQ(m.SetCharAt(0, 'x'), -1);  // refused
    EXPECT_EQ(m.SetCharAt(9, '1'), 9);   // outside
    EXPECT_EQ(m.NextInputPosition(2), 3);
    EXPECT_EQ(m.NextInputPosition(-4), 0);
    EXPECT_EQ(m.NextInputPosition(5), 5);
    m.SetInputText("1", 0, pal::FALSE);
    EXPECT_EQ(m.FirstEmptyPosition(0), 1);
    EXPECT_EQ(m.FirstEmptyPosition(2), 3);

    CEditEx strip;
    strip.SetMaskText("999-9999");
    EXPECT_EQ(strip.StripLiterals("123-4567"), "1234567");
    EXPECT_EQ(strip.StripLiterals("1234567"), "1234567");
    CEditEx paren;
    paren.SetMaskText("(999)");
    EXPECT_EQ(paren.StripLiterals("(012)"), "012)");  // a closing run is kept
    CEditEx wide;
    wide.SetMaskText(
        "\xC7\xD1"
        "-99");
    EXPECT_EQ(wide.StripLiterals("\xC7\xD1"
                                 "-12"),
              "12");

    // Insert mode: off with "9", "/" or ":"; a mask of "X" positions leaves it.
    CEditEx x;
    EXPECT_TRUE(x.InsertMode());
    x.SetMaskText("XX");
    EXPECT_TRUE(x.InsertMode());
    x.SetMaskText("99/99");
    EXPECT_FALSE(x.InsertMode());
}

// --- the control -------------------------------------------------------------------------------

TEST_F(EditEx, TypingFillsThePositionsAndSendsCompletion) {
    Make("999-9999");
    EXPECT_EQ(Raw(), "   -    ");
    Caret(0);
    Type("1234567");
    EXPECT_EQ(Raw(), "123-4567");
    EXPECT_EQ(edit->GetInputText(), "1234567");
    std::string text;
    EXPECT_EQ(edit->GetText(text), 7);
    ASSERT_EQ(host->Codes(), (std::vector<int>{101}));  // after the seventh digit only
    EXPECT_EQ(host->events[0].lParam, static_cast<pal::LPARAM>(edit->m_hWnd));
    Type("8");  // the end: nothing changes
    EXPECT_EQ(Raw(), "123-4567");

    // Overwrite: a letter on a digit position is refused, text and caret stay.
    Caret(1);
    Type("a");
    EXPECT_EQ(Raw(), "123-4567");
    EXPECT_EQ(CaretAt(), 1);
    Type("9");  // overwrites the 2
    EXPECT_EQ(Raw(), "193-4567");
    // A digit on the hyphen is not entered; the caret goes past it.
    Caret(3);
    Type("0");
    EXPECT_EQ(Raw(), "193-4567");
    EXPECT_EQ(CaretAt(), 4);
    // Insert mode: the following digits move right and the last falls off.
    Key(pal::VK_INSERT);
    Caret(0);
    Type("0");
    EXPECT_EQ(Raw(), "019-3456");
}

TEST_F(EditEx, ArrowsDeleteAndBackspaceStepOverLiterals) {
    Make("999-9999");
    edit->SetText("123-4567");
    Caret(2);
    Key(pal::VK_RIGHT);
    EXPECT_EQ(CaretAt(), 4);
    Key(pal::VK_LEFT);
    EXPECT_EQ(CaretAt(), 2);
    Caret(3);
    Key(pal::VK_DELETE);  // on the hyphen: removes the 4
    EXPECT_EQ(Raw(), "123-567 ");
    EXPECT_EQ(CaretAt(), 4);
    Type("\b");  // right after the literal: the 3 goes
    EXPECT_EQ(Raw(), "125-67  ");
}

TEST_F(EditEx, ADoubleByteLiteralKeepsOffsetsAndEntriesApart) {
    Make(
        "\xC7\xD1"
        "-99");
    EXPECT_EQ(Raw(),
              "\xC7\xD1"
              "-  ");
    Caret(0);
    Key(pal::VK_HOME);
    EXPECT_EQ(CaretAt(), 3);  // the first input position lies at byte 3
    Type("12");
    EXPECT_EQ(Raw(),
              "\xC7\xD1"
              "-12");
    Type("\b");
    EXPECT_EQ(Raw(),
              "\xC7\xD1"
              "-1 ");
    EXPECT_EQ(CaretAt(), 4);
    Caret(3);
    Key(pal::VK_DELETE);
    EXPECT_EQ(Raw(),
              "\xC7\xD1"
              "-  ");
    edit->SetText(
        "\xC7\xD1"
        "-34");
    EXPECT_EQ(edit->GetInputText(), "34");
}

TEST_F(EditEx, PastingAPhoneNumberFillsTheDigits) {
    Make("999-9999-9999");
    ASSERT_TRUE(pal::OpenClipboard(0));
    pal::EmptyClipboard();
    const char kNumber[] = "010-1234-5678";
    pal::HGLOBAL block = pal::GlobalAlloc(pal::GMEM_MOVEABLE, sizeof(kNumber));
    std::memcpy(pal::GlobalLock(block), kNumber, sizeof(kNumber));
    pal::GlobalUnlock(block);
    ASSERT_NE(pal::SetClipboardData(pal::CF_TEXT, block), nullptr);
    pal::CloseClipboard();
    edit->pal::CEdit::SetSel(0, -1);
    edit->SendMessage(pal::WM_PASTE);
    EXPECT_EQ(edit->GetInputText(), "01012345678");
    EXPECT_EQ(Raw(), "010-1234-5678");
    EXPECT_EQ(host->Codes(), (std::vector<int>{101, 148}));
    // Copy and cut tell the parent too; the cut characters leave the input.
    host->events.clear();
    edit->pal::CEdit::SetSel(0, 3);
    edit->SendMessage(pal::WM_COPY);
    edit->SendMessage(pal::WM_CUT);
    EXPECT_EQ(Raw(), "123-4567-8   ");
    EXPECT_EQ(host->Codes(), (std::vector<int>{147, 149}));
}

TEST_F(EditEx, EnterLengthRulesAndUpDownAnswers) {
    Make("");
    edit->SetLeastText(4);
    Type("abc");
    Key(pal::VK_RETURN);
    EXPECT_TRUE(host->events.empty());
    Type("d");
    Key(pal::VK_RETURN);
    EXPECT_EQ(host->Codes(), (std::vector<int>{100}));
    host->events.clear();
    edit->SetText("");
    edit->SetLeastText(0);
    edit->SetTextRequired(pal::TRUE);
    Key(pal::VK_RETURN);
    EXPECT_TRUE(host->events.empty());
    Type("\r");  // Enter is swallowed: no owner combo
    EXPECT_EQ(Raw(), "");

    // Up answered -2: the edit's own handling does not run, the masked caret still moves.
    CEditEx masked;
    masked.SetMaskText("99-99");
    ASSERT_TRUE(masked.Create(pal::WS_VISIBLE, RECT{10, 40, 210, 64}, host.get(), 10));
    masked.SetText("12-34");
    host->answers[105] = -2;
    masked.pal::CEdit::SetSel(2, 2);
    masked.SendMessage(pal::WM_KEYDOWN, pal::VK_UP, 1);
    int s = 0, e = 0;
    masked.GetSel(s, e);
    EXPECT_EQ(s, 1);
    masked.SendMessage(pal::WM_KEYDOWN, pal::VK_DOWN, 1);
    masked.GetSel(s, e);
    EXPECT_EQ(s, 1);  // Down: the next input position at or after 1 is 1 itself
}

TEST_F(EditEx, ThePreFilterAndFocusEvents) {
    Make("");
    edit->SetCharPreFilter(1);
    host->answers[141] = 1;
    Type("x");
    EXPECT_EQ(Raw(), "");
    ASSERT_EQ(host->Codes(), (std::vector<int>{141}));
    host->answers.erase(141);
    host->events.clear();
    edit->SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return !host->events.empty(); }));
    host->SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return host->events.size() >= 2; }));
    EXPECT_EQ(host->Codes(), (std::vector<int>{120, 121}));
    EXPECT_EQ(host->events[1].lParam, static_cast<pal::LPARAM>(host->m_hWnd));
}

// A focused masked edit shows a caret as wide as a digit while it overwrites and the system's
// thin caret once Insert has switched insert mode on; the clicks and keys reach it as a user's.
TEST_F(EditEx, TheCaretShowsTheTypingMode) {
    Make("9999");
    edit->SetFullSelectionMode(0);
    ASSERT_FALSE(edit->InsertMode());
    paltest::ShowAndExpose(*host);
    RECT client{};
    edit->GetClientRect(&client);
    int digit = 0;
    {
        pal::CClientDC dc(edit.get());
        pal::CFont* old = dc.SelectObject(edit->GetFont());
        digit = dc.GetTextExtent("0").cx;
        dc.SelectObject(old);
    }
    ASSERT_GT(digit, 1);
    // The picture holds the frame too: the client area starts where its origin lies.
    RECT window{};
    edit->GetWindowRect(&window);
    pal::POINT origin{0, 0};
    edit->ClientToScreen(&origin);
    const int left = origin.x - window.left, top = origin.y - window.top;
    // The field holds prompt spaces only: the caret is the one mark across the middle row.
    auto caret_width = [&] {
        const QImage image = paltest::Grab(*edit);
        const int y = top + (client.bottom - client.top) / 2;
        const pal::COLORREF back = paltest::PixelAt(image, left + client.right - 2, y);
        int marked = 0;
        for (int x = left; x < left + client.right; ++x)
            if (paltest::PixelAt(image, x, y) != back) ++marked;
        return marked;
    };
    paltest::Click(*edit, pal::POINT{4, (client.bottom - client.top) / 2});
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == edit.get(); }));
    EXPECT_EQ(caret_width(), digit);
    QTest::keyClick(edit.get(), Qt::Key_Insert);
    ASSERT_TRUE(edit->InsertMode());
    EXPECT_EQ(caret_width(), 1);
}

// With both scroll bars the square between them takes the field's colour, in both looks and
// for a read-only field.
TEST_F(EditEx, TheScrollBarCornerIsPainted) {
    Make("", pal::ES_MULTILINE | pal::WS_HSCROLL | pal::WS_VSCROLL);
    paltest::ShowAndExpose(*host);
    RECT window{}, client{};
    edit->GetWindowRect(&window);
    edit->GetClientRect(&client);
    pal::POINT origin{0, 0};
    edit->ClientToScreen(&origin);
    // A point inside the square between the bars, clear of the frame.
    const int x = origin.x - window.left + client.right + pal::GetSystemMetrics(pal::SM_CXVSCROLL) / 2;
    const int y = origin.y - window.top + client.bottom + pal::GetSystemMetrics(pal::SM_CYHSCROLL) / 2;
    auto corner = [&] { return paltest::PixelAt(paltest::Grab(*edit), x, y); };
    edit->SetBackColor(RgbMakePimColor(pal::RGB(1, 2, 3)));
    EXPECT_EQ(corner(), zctest::Stored(pal::RGB(1, 2, 3)));
    edit->SendMessage(pal::EM_SETREADONLY, 1);
    edit->RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_FRAME | pal::RDW_UPDATENOW);
    EXPECT_EQ(corner(), zctest::Stored(zelGetColor2(29, 0)));
    edit->SetLook(2);
    edit->RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_FRAME | pal::RDW_UPDATENOW);
    EXPECT_EQ(corner(), zctest::Stored(pal::RGB(0xCC, 0xCC, 0xCA)));
}

TEST_F(EditEx, KoreanThroughTheInputMethodIsShownInAnUnmaskedEdit) {
    Make("");
    edit->SetImeMode(zelcontrol::CIME_KOREAN);
    pal::DWORD conversion = 0, sentence = 0;
    pal::ImmGetConversionStatus(pal::ImmGetContext(edit->m_hWnd), &conversion, &sentence);
    EXPECT_TRUE(conversion & pal::IME_CMODE_NATIVE);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xED\x95\x9C\xEA\xB8\x80"));
    QCoreApplication::sendEvent(edit.get(), &commit);
    EXPECT_EQ(edit->GetTextString(), "\xC7\xD1\xB1\xDB");
    const QImage image = paltest::Grab(*edit);
    zctest::SaveArtefact(image, "editex_korean");
    EXPECT_FALSE(paltest::InkBounds(image, zelGetColor2(19, 0), QRect(4, 4, 190, 16)).isEmpty());
    // A masked edit drops compositions other than digits.
    CEditEx masked;
    masked.SetMaskText("99");
    ASSERT_TRUE(masked.Create(pal::WS_VISIBLE, RECT{10, 40, 210, 64}, host.get(), 10));
    QInputMethodEvent hangul;
    hangul.setCommitString(
        QString::fromUtf8("\xED\x95\x9C"
                          "5"));
    QCoreApplication::sendEvent(&masked, &hangul);
    EXPECT_EQ(masked.GetInputText(), "5 ");
}

TEST_F(EditEx, TheFlatLookFrameAndTheFactory) {
    Make("");
    edit->SetLook(2);
    edit->SetText("12");
    const QImage image = paltest::Grab(*edit);
    zctest::SaveArtefact(image, "editex_flat");
    EXPECT_EQ(paltest::PixelAt(image, 0, 0), pal::COLORREF{0x878787});
    EXPECT_EQ(paltest::PixelAt(image, 1, 5), pal::COLORREF{0xFFFFFF});
    EXPECT_GT(edit->TopInset(), 2);  // the line is centred in the 24-pixel field

    zelcore::IZelUnknown* unknown = zelCreateObject(502);
    ASSERT_NE(unknown, nullptr);
    void* main = nullptr;
    ASSERT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), 0);
    auto* iface = static_cast<zelcontrol::IEditEx*>(main);
    EXPECT_NE(dynamic_cast<CEditEx*>(iface->GetWnd()), nullptr);
    unknown->Release();
    zelcontrol::IEditEx* made = zelCreateEdit();
    ASSERT_NE(made, nullptr);
    made->SetMaskText("99");
    EXPECT_EQ(made->GetMaskText(), "99");
    made->GetUnknown()->Release();
}

}  // namespace
