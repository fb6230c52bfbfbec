// The single-line edit: typing, Backspace and Delete at the caret, typing over a selection,
// password stars, the length limit and EN_CHANGE to the parent; CP949 offsets and double-byte
// characters, the EM_ messages and ES_ styles, the clipboard messages, characters seen by a
// derived class first, the input method's compositions and modes, a caret width given from
// outside, and the non-client frame.

#include "pal/controls/edit.h"

#include <QInputMethodEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "command_parent.h"
#include "pal/clipboard.h"
#include "pal/global_memory.h"
#include "pal/imm.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "paltest/guitest.h"

namespace {

// The loop variable is unsigned so that a byte such as 0xC7 is not sign-extended on its way into
// wParam. A double-byte character is sent as two messages, lead byte first.
void Type(pal::CEdit& edit, const std::string& text) {
    for (unsigned char c : text)
        pal::SendMessage(edit.m_hWnd, pal::WM_CHAR, c, 1);
}

// For keys that yield no character, such as the arrows, Home and Delete. Backspace is a character
// to the edit and goes through Type.
void Key(pal::CEdit& edit, pal::UINT vk) {
    pal::SendMessage(edit.m_hWnd, pal::WM_KEYDOWN, vk, 1);
}

TEST(EditTest, EditsAtTheCaretAndTellsTheParent) {
    paltest::GuiApp();
    paltest::CommandParent parent;
    pal::CEdit edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, pal::RECT{10, 10, 150, 35}, &parent, 158));
    Type(edit, "abcd");
    EXPECT_EQ(edit.GetWindowText(), "abcd");
    Key(edit, pal::VK_LEFT);
    Key(edit, pal::VK_LEFT);
    // The caret stands at 2 after the two Lefts. Backspace leaves "acd" with the caret at 1, and
    // the X goes in there, moving it to 2, just before the "c" that Delete then removes.
    Type(edit, "\bX");  // Backspace removes the 'b'
    EXPECT_EQ(edit.GetWindowText(), "aXcd");
    Key(edit, pal::VK_DELETE);
    EXPECT_EQ(edit.GetWindowText(), "aXd");
    Key(edit, pal::VK_HOME);
    Type(edit, "\b\r\t\x1b");  // nothing before the caret; control characters type nothing
    EXPECT_EQ(edit.GetWindowText(), "aXd");

    // An end of -1 reaches to the end of the text. The typed "z" replaces the whole selection and
    // leaves the caret behind it, at 1.
    edit.SetSel(0, -1);
    Type(edit, "z");
    EXPECT_EQ(edit.GetWindowText(), "z");
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 1);

    // Compares the whole wParam, id and code together, so other notices from the edit do not
    // count.
    const auto changes = std::count(parent.commands.begin(), parent.commands.end(),
                                    pal::MAKEWPARAM(158, static_cast<int>(pal::EN_CHANGE)));
    // The keys that changed nothing sent nothing, and typing over a selection is one change, not a
    // removal plus an insertion.
    EXPECT_EQ(changes, 8);  // a b c d, backspace, X, delete, z
    edit.SetWindowText("set");
    // Text set by the program is reported to the parent as well, unlike a combo box's SetCurSel.
    EXPECT_EQ(std::count(parent.commands.begin(), parent.commands.end(),
                         pal::MAKEWPARAM(158, static_cast<int>(pal::EN_CHANGE))),
              9);
}

TEST(EditTest, APasswordShowsStarsAndALimitCutsTyping) {
    paltest::GuiApp();
    paltest::CommandParent parent;
    pal::CEdit edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE | pal::ES_PASSWORD, pal::RECT{10, 10, 150, 35}, &parent, 157));
    edit.LimitText(3);
    Type(edit, "secret");
    // Characters beyond the limit are dropped one by one; the text typed before them stays.
    EXPECT_EQ(edit.GetWindowText(), "sec");
    // Nothing of the text itself is drawn: the picture holds stars only.
    pal::CEdit plain;
    // The same size and style apart from ES_PASSWORD, so the two pictures can be compared pixel by
    // pixel.
    ASSERT_TRUE(plain.Create(pal::WS_VISIBLE, pal::RECT{10, 40, 150, 65}, &parent, 1));
    plain.SetWindowText("***");
    const QImage a = paltest::Grab(edit);
    const QImage b = paltest::Grab(plain);
    EXPECT_EQ(a, b);
}

// "a", Hangul HAN (two bytes), "b".
const std::string kMixed =
    "a\xC7\xD1"
    "b";

TEST(EditTest, MapsByteOffsetsAndQtCharactersBothWays) {
    struct Case {
        int offset;
        int index;
    };
    // Byte offset -> Qt index: an offset inside the double-byte character counts as its start.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{9, 3}})
        EXPECT_EQ(pal::Cp949OffsetToQtIndex(kMixed, c.offset), c.index) << c.offset;
    // Going back, an index gives the first byte of its character, so offset 2 does not come up.
    // Values past the end are held to it: offset 9 gives index 3, and index 7 gives offset 4.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 2}, Case{4, 3}, Case{4, 7}})
        EXPECT_EQ(pal::QtIndexToCp949Offset(kMixed, c.index), c.offset) << c.index;
    // From the trail byte at 2 the start is 1. The end is the offset after the character: 3 for
    // HAN, 4 for "b".
    EXPECT_EQ(pal::Cp949CharStart(kMixed, 2), 1);
    EXPECT_EQ(pal::Cp949CharEnd(kMixed, 1), 3);
    EXPECT_EQ(pal::Cp949CharEnd(kMixed, 3), 4);
}

TEST(EditTest, ADoubleByteCharacterIsTypedAndEditedWhole) {
    paltest::GuiApp();
    paltest::CommandParent parent;
    pal::CEdit edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, pal::RECT{10, 10, 150, 35}, &parent, 1));
    Type(edit, kMixed);  // the lead and trail bytes come as two WM_CHAR messages
    EXPECT_EQ(edit.GetWindowText(), kMixed);
    Key(edit, pal::VK_LEFT);  // before "b"
    Key(edit, pal::VK_LEFT);  // before HAN, never between its bytes
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    // Right steps over both bytes at once, from 1 to 3.
    Key(edit, pal::VK_RIGHT);
    edit.GetSel(start, end);
    EXPECT_EQ(start, 3);
    // With the caret at 3, Backspace has to take bytes 1 and 2 together; a lone lead byte left
    // behind would join with the "b".
    Type(edit, "\b");
    EXPECT_EQ(edit.GetWindowText(), "ab");
    edit.SetWindowText(kMixed);
    // The same from the other side: Delete with the caret before HAN removes both of its bytes.
    edit.SetSel(1, 1);
    Key(edit, pal::VK_DELETE);
    EXPECT_EQ(edit.GetWindowText(), "ab");
    // A limit with one byte of room refuses a double-byte character rather than splitting it.
    edit.LimitText(3);
    // "ab" takes 2 of the 3 bytes, so one is free.
    edit.SetSel(2, 2);
    Type(edit, "\xC7\xD1");
    EXPECT_EQ(edit.GetWindowText(), "ab");
    // Typed right after the refusal to show that no lead byte is left waiting: the "c" goes in as
    // itself, not as a trail byte.
    Type(edit, "c");
    EXPECT_EQ(edit.GetWindowText(), "abc");
    EXPECT_EQ(edit.GetLimitText(), 3u);
}

TEST(EditTest, AnswersTheEditMessagesAndStyles) {
    paltest::GuiApp();
    paltest::CommandParent parent;
    pal::CEdit edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, pal::RECT{10, 10, 150, 35}, &parent, 1));
    edit.SetWindowText("hello");
    // Setting the text by program leaves the modified flag clear; typing further down sets it.
    EXPECT_EQ(edit.SendMessage(pal::EM_GETMODIFY), 0);
    edit.SendMessage(pal::EM_SETSEL, 1, 3);
    pal::DWORD s = 0, e = 0;
    // The range comes back twice, through the two pointers and packed into the result with the
    // start in the low word.
    EXPECT_EQ(edit.SendMessage(pal::EM_GETSEL, reinterpret_cast<pal::WPARAM>(&s),
                               reinterpret_cast<pal::LPARAM>(&e)),
              static_cast<pal::LRESULT>(pal::MAKELONG(1, 3)));
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(e, 3u);
    // Replaces the selected "el", giving "hipplo" with the caret after the new text, at 4. The "!"
    // typed next lands there and moves it to 5.
    edit.SendMessage(pal::EM_REPLACESEL, 0, reinterpret_cast<pal::LPARAM>("ipp"));
    EXPECT_EQ(edit.GetWindowText(), "hipplo");
    Type(edit, "!");
    EXPECT_EQ(edit.SendMessage(pal::EM_GETMODIFY), 1);
    edit.SendMessage(pal::EM_SETSEL, static_cast<pal::WPARAM>(-1), 0);  // no selection, caret stays
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 5);
    pal::RECT r{};
    edit.SendMessage(pal::EM_GETRECT, 0, reinterpret_cast<pal::LPARAM>(&r));
    // The edit is 140 pixels wide; the loose bound leaves room for margins.
    EXPECT_GT(r.right - r.left, 100);

    edit.SendMessage(pal::EM_SETREADONLY, 1);
    EXPECT_TRUE(edit.GetStyle() & pal::ES_READONLY);
    // Read-only has to stop both ways of editing, characters and Backspace through WM_CHAR and
    // Delete through WM_KEYDOWN.
    Type(edit, "x\b");
    Key(edit, pal::VK_DELETE);
    EXPECT_EQ(edit.GetWindowText(), "hipp!lo");
    edit.SetReadOnly(pal::FALSE);

    pal::CEdit digits;
    ASSERT_TRUE(digits.Create(pal::WS_VISIBLE | pal::ES_NUMBER, pal::RECT{10, 40, 150, 65}, &parent, 2));
    // The literal is split because a hex escape runs on over following hex digits: "\xD13" would
    // be read as one value. ES_NUMBER drops the letter and both bytes of HAN.
    Type(digits,
         "1a2\xC7\xD1"
         "3");
    EXPECT_EQ(digits.GetWindowText(), "123");
    pal::CEdit upper;
    ASSERT_TRUE(upper.Create(pal::WS_VISIBLE | pal::ES_UPPERCASE, pal::RECT{10, 70, 150, 95}, &parent, 3));
    Type(upper, "ab1");
    EXPECT_EQ(upper.GetWindowText(), "AB1");
}

// Sees every WM_CHAR and clipboard message before the edit's own handling.
class Watching : public pal::CEdit {
public:
    std::vector<pal::UINT> seen;
    // The character to hold back from the edit. The default of 0 lets through everything the tests
    // type.
    pal::UINT swallow = 0;

protected:
    // Records first and then decides. A character not handed to CEdit is never inserted, which is
    // how a derived class filters typing.
    void OnChar(pal::UINT ch, pal::UINT repeat, pal::UINT flags) override {
        seen.push_back(ch);
        if (ch != swallow) CEdit::OnChar(ch, repeat, flags);
    }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        // WM_CUT, WM_COPY, WM_PASTE and WM_CLEAR have consecutive numbers, so a range check takes
        // in all four. The added 0x10000 keeps them apart from character codes in the one list.
        if (message >= pal::WM_CUT && message <= pal::WM_CLEAR) seen.push_back(0x10000 | message);
        return CEdit::WindowProc(message, wParam, lParam);
    }
};

TEST(EditTest, ADerivedEditSeesCharactersAndClipboardMessagesFirst) {
    paltest::GuiApp();
    paltest::CommandParent parent;
    Watching edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, pal::RECT{10, 10, 150, 35}, &parent, 1));
    edit.swallow = 'x';
    Type(edit, "axb");
    EXPECT_EQ(edit.GetWindowText(), "ab");
    EXPECT_EQ(edit.seen, (std::vector<pal::UINT>{'a', 'x', 'b'}));

    edit.seen.clear();
    edit.SetWindowText("010-1234");
    edit.SetSel(0, 3);
    // The control character arrives through WM_CHAR and the edit answers by sending itself
    // WM_COPY. The derived class therefore sees both, in that order.
    Type(edit, "\x03");  // Ctrl+C
    // Selects from offset 3 to the end, "-1234", which the cut moves to the clipboard in place of
    // the copied "010".
    edit.SetSel(3, -1);
    Type(edit, "\x18");  // Ctrl+X
    EXPECT_EQ(edit.GetWindowText(), "010");
    edit.SetSel(0, 0);
    Type(edit, "\x16");  // Ctrl+V: the cut "-1234"
    EXPECT_EQ(edit.GetWindowText(), "-1234010");
    Key(edit, pal::VK_END);
    // Selects the five pasted bytes again. WM_CLEAR deletes them without touching the clipboard,
    // and the record below has no character before it because the message was sent directly.
    edit.SetSel(0, 5);
    edit.SendMessage(pal::WM_CLEAR);
    EXPECT_EQ(edit.GetWindowText(), "010");
    EXPECT_EQ(edit.seen, (std::vector<pal::UINT>{0x03, 0x10000 | pal::WM_COPY, 0x18, 0x10000 | pal::WM_CUT,
                                                 0x16, 0x10000 | pal::WM_PASTE, 0x10000 | pal::WM_CLEAR}));

    // A pasted text of several lines gives its first line; a password edit copies nothing.
    ASSERT_TRUE(pal::OpenClipboard(0));
    pal::EmptyClipboard();
    const char kLines[] = "12\r\n34";
    // sizeof counts the terminating zero, which CF_TEXT needs to mark the end of the text.
    pal::HGLOBAL block = pal::GlobalAlloc(pal::GMEM_MOVEABLE, sizeof(kLines));
    std::memcpy(pal::GlobalLock(block), kLines, sizeof(kLines));
    pal::GlobalUnlock(block);
    // Once this succeeds the block belongs to the clipboard, so the test must not free it.
    ASSERT_NE(pal::SetClipboardData(pal::CF_TEXT, block), nullptr);
    pal::CloseClipboard();
    // Everything is selected so that the paste replaces the old "010" and the result is the pasted
    // line alone.
    edit.SetSel(0, -1);
    edit.Paste();
    EXPECT_EQ(edit.GetWindowText(), "12");
    pal::CEdit secret;
    ASSERT_TRUE(secret.Create(pal::WS_VISIBLE | pal::ES_PASSWORD, pal::RECT{10, 40, 150, 65}, &parent, 2));
    secret.SetWindowText("pw");
    secret.SetSel(0, -1);
    // The clipboard still holds the two lines after this, so the next paste gives "12" again and
    // not "pw".
    secret.Copy();
    edit.SetSel(0, -1);
    edit.Paste();
    EXPECT_EQ(edit.GetWindowText(), "12");
}

// Records the input method's messages.
class Composing : public pal::CEdit {
public:
    std::vector<std::pair<pal::UINT, pal::WPARAM>> ime;

protected:
    // Records before handing on to CEdit, so messages that CEdit sends while handling one are
    // listed after it.
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_IME_STARTCOMPOSITION || message == pal::WM_IME_ENDCOMPOSITION)
            ime.emplace_back(message, 0);
        // Packs the GCS_ flag from lParam into the high word above the message number, so one
        // entry tells composing text from result text. The second value is the character, its lead
        // byte in the high half.
        if (message == pal::WM_IME_COMPOSITION)
            ime.emplace_back(message | (static_cast<pal::UINT>(lParam) << 16), wParam);
        if (message == pal::WM_CHAR) ime.emplace_back(message, wParam);
        return CEdit::WindowProc(message, wParam, lParam);
    }
};

TEST(EditTest, KoreanFromTheInputMethodIsComposedShownAndTyped) {
    paltest::GuiApp();
    paltest::HostWindow parent(220, 80);
    Composing edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, pal::RECT{10, 10, 200, 40}, &parent, 1));
    edit.SetFocus();
    // The focus may arrive later than the call, so the test waits for it before it sends input
    // method events.
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &edit; }));
    const QImage empty = paltest::Grab(edit);

    QInputMethodEvent preedit(QString::fromUtf8("\xED\x95\x9C"), {});  // HAN being composed
    // sendEvent delivers at once, so the composition can be checked on the next line.
    QCoreApplication::sendEvent(&edit, &preedit);
    EXPECT_EQ(pal::ImmCompositionText(edit.m_hWnd, static_cast<pal::DWORD>(pal::GCS_COMPSTR)), "\xC7\xD1");
    EXPECT_EQ(edit.GetWindowText(), "");  // not typed yet, but shown
    const QImage shown = paltest::Grab(edit);
    // Ink is whatever differs from the window colour. Comparing with the empty picture as well
    // rules out that the caret alone was found.
    EXPECT_FALSE(paltest::InkBounds(shown, pal::GetSysColor(pal::COLOR_WINDOW)).isEmpty());
    EXPECT_NE(shown, empty);

    QInputMethodEvent commit;
    commit.setCommitString(
        QString::fromUtf8("\xED\x95\x9C"
                          "\xEA\xB8\x80"));  // HAN GEUL
    QCoreApplication::sendEvent(&edit, &commit);
    EXPECT_EQ(edit.GetWindowText(), "\xC7\xD1\xB1\xDB");
    using P = std::pair<pal::UINT, pal::WPARAM>;
    // Built the same way as the entries in Composing::WindowProc, flag in the high word.
    const pal::UINT result = pal::WM_IME_COMPOSITION | (static_cast<pal::UINT>(pal::GCS_RESULTSTR) << 16);
    const pal::UINT comp = pal::WM_IME_COMPOSITION | (static_cast<pal::UINT>(pal::GCS_COMPSTR) << 16);
    // Each committed character gives its result message and then its two bytes as WM_CHAR, before
    // the next one starts. An emptied composition and the end message close the sequence. HAN is
    // 0xC7D1, so 0xC7 is typed first.
    EXPECT_EQ(edit.ime, (std::vector<P>{P{pal::WM_IME_STARTCOMPOSITION, 0}, P{comp, 0xC7D1},
                                        P{result, 0xC7D1}, P{pal::WM_CHAR, 0xC7}, P{pal::WM_CHAR, 0xD1},
                                        P{result, 0xB1DB}, P{pal::WM_CHAR, 0xB1}, P{pal::WM_CHAR, 0xDB},
                                        P{comp, 0}, P{pal::WM_IME_ENDCOMPOSITION, 0}}));
    // The input method reads the text and caret in Qt characters.
    EXPECT_EQ(edit.inputMethodQuery(Qt::ImSurroundingText).toString(),
              QString::fromUtf8("\xED\x95\x9C\xEA\xB8\x80"));
    // The caret is at byte 4, which is Qt character 2.
    EXPECT_EQ(edit.inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    // Shown as a plain edit shows the same text.
    pal::CEdit plain;
    // The same size as the first edit, so that equal text has to give equal pictures.
    ASSERT_TRUE(plain.Create(pal::WS_VISIBLE, pal::RECT{10, 45, 200, 75}, &parent, 2));
    plain.SetWindowText("\xC7\xD1\xB1\xDB");
    edit.SetFocus();
    plain.SetFocus();  // neither shows a caret now
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &plain; }));
    parent.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &parent; }));
    const QImage typed = paltest::Grab(edit);
    paltest::SaveScreenshot(typed, "edit_korean_typed");
    EXPECT_EQ(typed, paltest::Grab(plain));
}

// A caret width given by the control that owns the edit holds until the focus comes again, when
// the edit takes its own thin caret back.
TEST(EditTest, AGivenCaretWidthLastsUntilTheFocusComesAgain) {
    paltest::GuiApp();
    paltest::CommandParent parent;
    pal::CEdit edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, pal::RECT{10, 10, 150, 35}, &parent, 1));
    // The window has to be on screen before it can take the focus.
    paltest::ShowAndExpose(parent);
    edit.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &edit; }));
    edit.SetCaretWidth(7);
    EXPECT_EQ(edit.GetCaretWidth(), 7);
    parent.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &parent; }));
    // Losing the focus leaves the given width alone; it is gaining the focus that resets it.
    EXPECT_EQ(edit.GetCaretWidth(), 7);
    edit.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &edit; }));
    // A width of 0 stands for the edit's own thin caret.
    EXPECT_EQ(edit.GetCaretWidth(), 0);
}

TEST(EditTest, TheInputMethodModeFollowsTheConversionStatus) {
    paltest::GuiApp();
    paltest::CommandParent parent;
    pal::CEdit edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, pal::RECT{10, 10, 150, 35}, &parent, 1));
    pal::HIMC context = pal::ImmGetContext(edit.m_hWnd);
    ASSERT_NE(context, nullptr);
    // A window handle of 0 has no context.
    EXPECT_EQ(pal::ImmGetContext(0), nullptr);
    ASSERT_TRUE(pal::ImmSetConversionStatus(context, pal::IME_CMODE_NATIVE, 0));
    pal::DWORD conversion = 0, sentence = 0;
    ASSERT_TRUE(pal::ImmGetConversionStatus(context, &conversion, &sentence));
    EXPECT_EQ(conversion, pal::IME_CMODE_NATIVE);
    // The conversion status shows up as a Qt hint: native mode leaves ImhLatinOnly off so that
    // Hangul can be composed, and alphanumeric mode turns it on.
    EXPECT_FALSE(edit.inputMethodHints() & Qt::ImhLatinOnly);
    ASSERT_TRUE(pal::ImmSetConversionStatus(context, pal::IME_CMODE_ALPHANUMERIC, 0));
    EXPECT_TRUE(edit.inputMethodHints() & Qt::ImhLatinOnly);
    pal::ImmGetConversionStatus(context, &conversion, &sentence);
    EXPECT_EQ(conversion, pal::IME_CMODE_ALPHANUMERIC);
    // Pairs with ImmGetContext above.
    EXPECT_TRUE(pal::ImmReleaseContext(edit.m_hWnd, context));
}

// A frame of its own in the non-client area, and right-aligned text inside the client area.
class Framed : public pal::CEdit {
protected:
    // rgrc[0] comes in as the window rectangle and goes out as the client rectangle. Here 140 by
    // 30 becomes 134 by 22: 3 pixels off the left, right and bottom, 5 off the top.
    void OnNcCalcSize(pal::BOOL, pal::NCCALCSIZE_PARAMS* params) override {
        pal::RECT& r = params->rgrc[0];
        r.left += 3, r.top += 5, r.right -= 3, r.bottom -= 3;
    }
    // A window DC counts from the window's top left corner, so the screen rectangle is moved to 0,
    // 0. The fill covers the client area too, and the edit's own painting has to come after it.
    void OnNcPaint() override {
        pal::CWindowDC dc(this);
        pal::RECT r{};
        GetWindowRect(&r);
        pal::RECT all{0, 0, r.right - r.left, r.bottom - r.top};
        dc.FillSolidRect(&all, pal::RGB(255, 0, 0));
    }
};

TEST(EditTest, TheNonClientFrameAndTextPlacement) {
    paltest::GuiApp();
    paltest::CommandParent parent;
    Framed edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE | pal::ES_RIGHT, pal::RECT{10, 10, 150, 40}, &parent, 1));
    edit.SetWindowText("12");
    pal::RECT client{};
    edit.GetClientRect(&client);
    EXPECT_EQ(client.right, 134);
    EXPECT_EQ(client.bottom, 22);
    const QImage image = paltest::Grab(edit);
    paltest::SaveScreenshot(image, "edit_framed_right");
    // The picture takes in the whole window, frame included, so 139, 29 is its last pixel.
    EXPECT_EQ(paltest::PixelAt(image, 1, 1), pal::RGB(255, 0, 0));
    EXPECT_EQ(paltest::PixelAt(image, 139, 29), pal::RGB(255, 0, 0));
    // The search is kept to the client area in window coordinates, x from 3 to 136. Otherwise the
    // red frame would count as ink.
    const QRect ink = paltest::InkBounds(image, pal::GetSysColor(pal::COLOR_WINDOW), QRect(3, 5, 134, 22));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.left(), 100);  // ES_RIGHT: at the right end
    EXPECT_LE(ink.right(), 137);
}

}  // namespace
