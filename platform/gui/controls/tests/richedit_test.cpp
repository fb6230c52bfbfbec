// The rich text reader and the rich edit control: runs and their formats, code pages and \u
// characters, streaming in and out, texts in code pages, character formats and the editing
// messages.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <string>

#include "pal/controls/richedit.h"
#include "pal/controls/rtf.h"
#include "pal/text.h"
#include "paltest/guitest.h"

namespace {

using pal::CRect;

// Feeds small rich texts, byte streams and window messages to the reader and the control, then
// checks text, counts and colours. StreamIn and StreamOut pass the address of a local Source as
// the cookie, and its static callbacks cast it back, so all streaming has to end before those
// helpers return. TextEx reads the text as UTF-8 with "\r" between paragraphs, while StreamOut and
// the window text give "\r\n" and code-page bytes. Tests of the control use the RichEdit fixture,
// and each makes its host window before the control that needs it as parent.
TEST(Rtf, RunsParagraphsAndFormats) {
    const char* text =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "{\\*\\generator Writer;}\\pard Plain \\b bold\\b0  \\i it\\i0  \\ul under\\ulnone\\par"
        "\\fs40\\cf1 Big red\\par caf\\'e9 \\u8364?\\tab x}";
    const pal::rtf::Document doc = pal::rtf::Read(text);
    ASSERT_TRUE(doc.ok);
    // Two \par words make three paragraphs: the text after the last one counts although no \par
    // ends it.
    ASSERT_EQ(doc.paragraphs.size(), 3u);
    // The font table, the colour table and the \* group leave no text. One space after a control
    // word only ends that word, so "\b0  \i" holds a single space of text.
    EXPECT_EQ(doc.Text(), u"Plain bold it under\nBig red\ncaf\u00e9 \u20ac\tx");
    const auto& first = doc.paragraphs[0].runs;
    // The runs are "Plain ", "bold", " ", "it", " " and "under": the spaces between formatted
    // words are runs of their own.
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first[1].text, u"bold");
    EXPECT_TRUE(first[1].bold);
    EXPECT_FALSE(first[2].bold);
    EXPECT_TRUE(first[3].italic);
    EXPECT_TRUE(first[5].underline);
    const auto& big = doc.paragraphs[1].runs[0];
    // \fs counts half points, so \fs40 is a 20 point font.
    EXPECT_EQ(big.half_points, 40);
    EXPECT_TRUE(big.has_color);
    // The lone ";" that opens the colour table is entry 0, which makes red entry 1, the one \cf1
    // picks.
    EXPECT_EQ(big.color, pal::RGB(255, 0, 0));

    // Bytes in the document's code page; groups keep their formats to themselves.
    const pal::rtf::Document korean = pal::rtf::Read("{\\rtf1\\ansicpg949 {\\b \\'c7\\'d1}\\'b1\\'db}");
    ASSERT_EQ(korean.paragraphs.size(), 1u);
    // Each character comes as two \' escapes (c7 d1, then b1 db), so a lead byte has to be held
    // until its second byte is read.
    EXPECT_EQ(korean.Text(), u"\ud55c\uae00");
    EXPECT_TRUE(korean.paragraphs[0].runs[0].bold);
    EXPECT_FALSE(korean.paragraphs[0].runs[1].bold);
    // \uc2 skips two replacement bytes; escaped braces and backslashes are text.
    EXPECT_EQ(pal::rtf::Read("{\\rtf1\\uc2\\u44032\\'b0\\'a1 a\\{b\\}\\\\}").Text(), u"\uac00 a{b}\\");
    // Input that does not open as rich text is reported through ok, and so is empty input.
    EXPECT_FALSE(pal::rtf::Read("plain text").ok);
    EXPECT_FALSE(pal::rtf::Read("").ok);
}

// A byte string that serves as either end of a stream: Read hands bytes out from the front, Write
// appends them. The functions are static because the control calls them through a plain function
// pointer.
struct Source {
    std::string bytes;
    // Offset of the next byte to hand out. It never passes bytes.size(), so the subtraction in
    // Read cannot wrap below zero.
    std::size_t at = 0;
    // Hands out at most cb bytes per call. Twelve bytes read through a buffer of five go out as 5,
    // 5, 2 and then 0; that zero count marks the end, while the return value stays 0 because
    // nonzero would mean an error.
    static pal::DWORD Read(pal::DWORD_PTR cookie, pal::BYTE* buffer, pal::LONG cb, pal::LONG* pcb) {
        auto* s = reinterpret_cast<Source*>(cookie);
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(cb), s->bytes.size() - s->at);
        std::copy_n(s->bytes.data() + s->at, n, buffer);
        s->at += n;
        *pcb = static_cast<pal::LONG>(n);
        return 0;
    }
    // Takes the whole block each time and reports all of it as written, so successive blocks join
    // up in order.
    static pal::DWORD Write(pal::DWORD_PTR cookie, pal::BYTE* buffer, pal::LONG cb, pal::LONG* pcb) {
        reinterpret_cast<Source*>(cookie)->bytes.append(reinterpret_cast<const char*>(buffer),
                                                        static_cast<std::size_t>(cb));
        *pcb = cb;
        return 0;
    }
};

// Returns the control's own count, which is in characters of the resulting text and not in bytes
// read. The source is a local copy, valid only during the call.
long StreamIn(pal::CRichEditCtrl& edit, int format, const std::string& bytes) {
    Source source{bytes};
    pal::EDITSTREAM es;
    es.dwCookie = reinterpret_cast<pal::DWORD_PTR>(&source);
    es.pfnCallback = &Source::Read;
    return edit.StreamIn(format, es);
}

// Asks for plain text whatever format was streamed in, and returns the raw bytes, not UTF-8.
std::string StreamOut(pal::CRichEditCtrl& edit) {
    Source sink;
    pal::EDITSTREAM es;
    es.dwCookie = reinterpret_cast<pal::DWORD_PTR>(&sink);
    es.pfnCallback = &Source::Write;
    edit.StreamOut(pal::SF_TEXT, es);
    return sink.bytes;
}

// size is the buffer's full length in bytes, including the terminating zero, so at most size - 1
// bytes of text come back.
std::string TextEx(pal::CRichEditCtrl& edit, unsigned size = 256) {
    pal::GETTEXTEX gt;
    gt.cb = size;
    gt.codepage = pal::CP_UTF8;
    // The filler is not zero, so a terminator the control failed to write would show up as stray
    // 0x7f characters in the result.
    std::string buffer(size, '\x7f');
    edit.SendMessage(pal::EM_GETTEXTEX, reinterpret_cast<pal::WPARAM>(&gt),
                     reinterpret_cast<pal::LPARAM>(buffer.data()));
    return buffer.c_str();
}

class RichEdit : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is made, so this cannot wait for the
    // test body.
    void SetUp() override { paltest::GuiApp(); }
};

TEST_F(RichEdit, StreamsRichAndPlainTextInAndPlainTextOut) {
    paltest::HostWindow host(300, 200);
    pal::CRichEditCtrl edit;
    ASSERT_TRUE(
        edit.Create(pal::WS_VISIBLE | pal::ES_MULTILINE | pal::WS_VSCROLL, CRect(0, 0, 300, 200), &host, 5));
    // Seven characters, one paragraph break and five characters: 7 + 1 + 5 = 13.
    EXPECT_EQ(StreamIn(edit, pal::SF_RTF, "{\\rtf1 one \\b two\\b0\\par three}"), 13);
    EXPECT_EQ(TextEx(edit), "one two\rthree");
    EXPECT_EQ(StreamOut(edit), "one two\r\nthree");
    // Plain text is not rich text: the rich attempt takes nothing and leaves the text alone.
    EXPECT_EQ(StreamIn(edit, pal::SF_RTF, "just words"), 0);
    EXPECT_EQ(TextEx(edit), "one two\rthree");
    // Fourteen bytes count as 12: the "\r\n" is one paragraph break and the two bytes c7 d1 are
    // one character.
    EXPECT_EQ(StreamIn(edit, pal::SF_TEXT, "just\r\nwords \xc7\xd1"), 12);
    EXPECT_EQ(TextEx(edit), "just\rwords \xed\x95\x9c");
    EXPECT_EQ(StreamOut(edit), "just\r\nwords \xc7\xd1");
    // Here 0 goes with a text that is now empty, unlike the 0 for the refused rich text above,
    // which left the old text in place.
    EXPECT_EQ(StreamIn(edit, pal::SF_TEXT, ""), 0);
    EXPECT_EQ(StreamOut(edit), "");

    // A short buffer gets whole characters only, zero-terminated.
    pal::SETTEXTEX st;
    st.codepage = pal::CP_UTF8;
    edit.SendMessage(pal::EM_SETTEXTEX, reinterpret_cast<pal::WPARAM>(&st),
                     reinterpret_cast<pal::LPARAM>("ab\xed\x95\x9c"));
    pal::GETTEXTLENGTHEX gl;
    gl.codepage = pal::CP_UTF8;
    // The length is 3 characters, although the same text takes 5 bytes in UTF-8.
    EXPECT_EQ(edit.SendMessage(pal::EM_GETTEXTLENGTHEX, reinterpret_cast<pal::WPARAM>(&gl), 0), 3);
    // Four bytes leave three for text. After "ab" one is left, and the next character needs three,
    // so it is dropped whole.
    EXPECT_EQ(TextEx(edit, 4), "ab");
    EXPECT_EQ(edit.SendMessage(pal::EM_CANUNDO), pal::FALSE);  // replacing the text drops the history
}

TEST_F(RichEdit, DefaultColourShowsOnlyWithoutAutoColourAndEditingMessagesWork) {
    paltest::HostWindow host(300, 200);
    pal::CRichEditCtrl edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE | pal::ES_MULTILINE, CRect(0, 0, 300, 200), &host, 5));
    edit.SetWindowText("hello world");
    pal::CHARFORMAT cf;
    edit.GetDefaultCharFormat(cf);
    EXPECT_TRUE(cf.dwEffects & pal::CFE_AUTOCOLOR);
    // The mask limits the change to colour. dwEffects still carries the auto colour bit read
    // above, and that bit outranks crTextColor until it is cleared below.
    cf.dwMask = pal::CFM_COLOR;
    cf.crTextColor = pal::RGB(200, 0, 0);
    edit.SetDefaultCharFormat(cf);  // still auto colour: nothing changes on screen
    EXPECT_EQ(edit.ShownTextColor(0), pal::GetSysColor(pal::COLOR_WINDOWTEXT));
    cf.dwEffects &= ~pal::CFE_AUTOCOLOR;
    edit.SetDefaultCharFormat(cf);
    EXPECT_EQ(edit.ShownTextColor(0), pal::RGB(200, 0, 0));

    // A selection's format, then its text to the clipboard and back.
    edit.SetSel(6, 11);
    pal::CHARFORMAT2 sel;
    sel.dwMask = pal::CFM_BOLD | pal::CFM_COLOR;
    sel.dwEffects = pal::CFE_BOLD;
    sel.crTextColor = pal::RGB(0, 0, 255);
    // The selection is characters 6 to 10, "world"; the space before it keeps the default format.
    edit.SendMessage(pal::EM_SETCHARFORMAT, pal::SCF_SELECTION, reinterpret_cast<pal::LPARAM>(&sel));
    pal::CHARFORMAT2 got;
    edit.SendMessage(pal::EM_GETCHARFORMAT, pal::SCF_SELECTION, reinterpret_cast<pal::LPARAM>(&got));
    EXPECT_TRUE(got.dwEffects & pal::CFE_BOLD);
    EXPECT_EQ(got.crTextColor, pal::RGB(0, 0, 255));
    // Character 7 lies inside the selection, so its own colour wins over the default red set
    // earlier.
    EXPECT_EQ(edit.ShownTextColor(7), pal::RGB(0, 0, 255));
    edit.SendMessage(pal::WM_CUT);
    EXPECT_EQ(TextEx(edit), "hello ");
    edit.SendMessage(pal::WM_PASTE);
    // The second paste gives the undo below something to tell apart: undoing must remove one
    // "world" and keep the other.
    edit.SendMessage(pal::WM_PASTE);
    EXPECT_EQ(TextEx(edit), "hello worldworld");
    edit.SendMessage(pal::EM_UNDO);
    EXPECT_EQ(TextEx(edit), "hello world");
    edit.SendMessage(pal::EM_REDO);
    EXPECT_EQ(TextEx(edit), "hello worldworld");

    // Keys type and delete; a read-only control takes none of it.
    edit.SetSel(-1, -1);
    edit.SendMessage(pal::WM_CHAR, '!', 0);
    edit.SendMessage(pal::WM_CHAR, '\r', 0);
    edit.SendMessage(pal::WM_CHAR, 'x', 0);
    // Removes only the "x", so the "!" and the paragraph break before it must survive.
    edit.SendMessage(pal::WM_CHAR, pal::VK_BACK, 0);
    EXPECT_EQ(TextEx(edit), "hello worldworld!\r");
    // The style is changed on a live control, so it has to be honoured for each later key and
    // paste, not just at creation.
    edit.ModifyStyle(0, pal::ES_READONLY);
    edit.SendMessage(pal::WM_CHAR, 'y', 0);
    edit.SendMessage(pal::WM_PASTE);
    EXPECT_EQ(TextEx(edit), "hello worldworld!\r");

    pal::RECT rc{};
    edit.GetRect(&rc);
    // Until SetRect is called the formatting rectangle is the whole client area.
    EXPECT_EQ(CRect(rc), CRect(0, 0, 300, 200));
    const pal::RECT inner{4, 10, 296, 190};
    edit.SetRect(&inner);
    edit.GetRect(&rc);
    EXPECT_EQ(CRect(rc), CRect(inner));
    edit.SetBackgroundColor(pal::FALSE, pal::RGB(0, 40, 0));
    const QImage image = paltest::Grab(edit);
    // Pixel (1, 1) lies outside the inner rectangle that starts at (4, 10), so the background has
    // to fill the margin around the text as well.
    EXPECT_EQ(paltest::PixelAt(image, 1, 1), pal::RGB(0, 40, 0));
}

TEST_F(RichEdit, LongTextScrollsThroughTheWindowsScrollInformation) {
    paltest::HostWindow host(300, 200);
    pal::CRichEditCtrl edit;
    ASSERT_TRUE(
        edit.Create(pal::WS_VISIBLE | pal::ES_MULTILINE | pal::WS_VSCROLL, CRect(0, 0, 200, 60), &host, 5));
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    StreamIn(edit, pal::SF_TEXT, text);
    pal::SCROLLINFO si;
    ASSERT_TRUE(edit.GetScrollInfo(pal::SB_VERT, &si, pal::SIF_ALL));
    // With only 41 lines, a maximum above 200 shows that the range is not counted in lines.
    EXPECT_GT(si.nMax, 200);
    EXPECT_EQ(si.nPos, 0);
    edit.SendMessage(pal::WM_VSCROLL, pal::SB_LINEDOWN, 0);
    EXPECT_GT(edit.GetScrollPos(pal::SB_VERT), 0);
    edit.SendMessage(pal::WM_VSCROLL, pal::SB_BOTTOM, 0);
    ASSERT_TRUE(edit.GetScrollInfo(pal::SB_VERT, &si, pal::SIF_ALL));
    // The highest position is where the last page starts: a maximum of 99 with a page of 10 would
    // give 90.
    EXPECT_EQ(si.nPos, si.nMax - static_cast<int>(si.nPage) + 1);

    // Forty lines and the empty one after the last line end; at the bottom the first line shown
    // is one of the last few (the window shows about four).
    EXPECT_EQ(edit.SendMessage(pal::EM_GETLINECOUNT, 0, 0), 41);
    const auto first = edit.SendMessage(pal::EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(first, 30);
    EXPECT_LT(first, 41);
    edit.SendMessage(pal::WM_VSCROLL, pal::SB_TOP, 0);
    EXPECT_EQ(edit.SendMessage(pal::EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(RichEdit, TypingStopsAtTheTextLimitAndALongLineWrapsIntoMoreLines) {
    paltest::HostWindow host(300, 200);
    pal::CRichEditCtrl edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE | pal::ES_MULTILINE, CRect(0, 0, 120, 100), &host, 5));
    EXPECT_EQ(edit.SendMessage(pal::EM_GETLINECOUNT, 0, 0), 1);  // empty: one line
    edit.SendMessage(pal::EM_EXLIMITTEXT, 0, 5);
    for (char c : std::string("abcdefg"))
        edit.SendMessage(pal::WM_CHAR, static_cast<pal::WPARAM>(c), 0);
    // The sixth and seventh keys are dropped without disturbing the five characters already there.
    EXPECT_EQ(TextEx(edit), "abcde");
    edit.SetSel(0, 2);  // a selection makes room for what replaces it
    edit.SendMessage(pal::WM_CHAR, 'X', 0);
    // Five characters less the two selected plus the new one make four, within the limit although
    // the field was full.
    EXPECT_EQ(TextEx(edit), "Xcde");
    edit.SendMessage(pal::EM_EXLIMITTEXT, 0, 0);  // the largest limit
    for (int i = 0; i < 60; ++i)
        edit.SendMessage(pal::WM_CHAR, 'w', 0);
    // 4 + 60 typed characters: wrapping must not add any characters to the text.
    EXPECT_EQ(TextEx(edit, 512).size(), 64u);
    EXPECT_GT(edit.SendMessage(pal::EM_GETLINECOUNT, 0, 0), 1);  // wrapped at the window's width
}

// The window text is what the field holds, however it got there (typed, pasted, set in another
// code page): the code-page text with each paragraph ending in "\r\n", and a short buffer never
// takes half of a double-byte character.
TEST_F(RichEdit, TheWindowTextIsWhatTheFieldHolds) {
    // The file's literals are UTF-8, so the expected bytes are converted first: two characters,
    // four bytes.
    const std::string memo = pal::ToCp949("메모");
    // fill starts from an empty control and puts text in by one route; expected is the resulting
    // window text in code-page bytes.
    struct Case {
        const char* name;
        std::function<void(pal::CRichEditCtrl&)> fill;
        std::string expected;
    } cases[] = {
        {"typed",
         [](pal::CRichEditCtrl& edit) {
             for (char c : std::string("ab\rc"))
                 edit.SendMessage(pal::WM_CHAR, static_cast<pal::WPARAM>(c), 0);
         },
         "ab\r\nc"},
        {"set, then typed at its end",
         [](pal::CRichEditCtrl& edit) {
             edit.SetWindowText("memo");
             // Moves the caret to the end, where the next typed character has to go.
             edit.SetSel(-1, -1);
             edit.SendMessage(pal::WM_CHAR, '!', 0);
         },
         "memo!"},
        {"set in UTF-8",
         [](pal::CRichEditCtrl& edit) {
             // The lone "\n" in this text ends a paragraph too, and is read back as "\r\n".
             pal::SETTEXTEX st{pal::ST_DEFAULT, pal::CP_UTF8};
             edit.SendMessage(pal::EM_SETTEXTEX, reinterpret_cast<pal::WPARAM>(&st),
                              reinterpret_cast<pal::LPARAM>("메모\n2"));
         },
         memo + "\r\n2"},
        {"pasted",
         [](pal::CRichEditCtrl& edit) {
             QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
             edit.SendMessage(pal::WM_PASTE);
         },
         "pasted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host and control for each case, so no text or caret position carries over.
        paltest::HostWindow host(300, 200);
        pal::CRichEditCtrl edit;
        ASSERT_TRUE(edit.Create(pal::WS_VISIBLE | pal::ES_MULTILINE, CRect(0, 0, 200, 100), &host, 5));
        c.fill(edit);
        EXPECT_EQ(edit.GetWindowText(), c.expected);
        // The length is in bytes: the UTF-8 case gives 4 + 2 + 1 = 7 for four characters and
        // breaks.
        EXPECT_EQ(edit.GetWindowTextLength(), static_cast<int>(c.expected.size()));
    }

    paltest::HostWindow host(300, 200);
    pal::CRichEditCtrl edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE | pal::ES_MULTILINE, CRect(0, 0, 200, 100), &host, 5));
    edit.SetWindowText("a" + memo);
    // Filled with "x" so that a missing terminator would spoil the string compared below.
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(edit.GetWindowText(buffer, 5), 3);  // "a" and the first character; the second has no room
    EXPECT_EQ(std::string(buffer), "a" + memo.substr(0, 2));
}

// A paste stops at the text limit as typing does: what fits goes in (a selection makes room for
// what replaces it), and the parent hears EN_MAXTEXT when something was left out.
TEST_F(RichEdit, APasteStopsAtTheTextLimit) {
    // Counts the EN_MAXTEXT notifications the control sends to its parent and lets every message
    // continue to CWnd.
    class Host : public paltest::HostWindow {
    public:
        Host() : paltest::HostWindow(300, 200) {}
        pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
            // A control's WM_COMMAND carries the notification code in the high word of wParam and
            // the control's id in the low word.
            if (message == pal::WM_COMMAND && pal::HIWORD(static_cast<pal::DWORD>(wParam)) == pal::EN_MAXTEXT)
                ++full;
            return pal::CWnd::WindowProc(message, wParam, lParam);
        }
        int full = 0;
    };
    // before, the selection and the clipboard set up one paste; after and full are the text and
    // the number of EN_MAXTEXT notifications expected from it.
    struct Case {
        const char* name;
        const char* before;
        long selStart, selEnd;
        QString clipboard;
        std::string after;
        int full;
    };
    // All cases run with a limit of 5. Over the selection, "abcde" loses "bc" and has room for
    // two, so "WX" goes in. After "ab" there is room for three: "c", one break and "d". The last
    // character needs two UTF-16 units where one is free, so nothing goes in.
    const Case cases[] = {
        {"fits", "abc", 3, 3, "de", "abcde", 0},
        {"cut at the limit", "abc", 3, 3, "defgh", "abcde", 1},
        {"no room", "abcde", 5, 5, "f", "abcde", 1},
        {"over a selection", "abcde", 1, 3, "WXYZ", "aWXde", 1},
        {"lines count as one character each", "ab", 2, 2, "c\r\nd\r\ne", "abc\rd", 1},
        {"a character in two halves stays whole", "abcd", 4, 4, QString::fromUtf8("\xF0\x9F\x98\x80"), "abcd",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        pal::CRichEditCtrl edit;
        ASSERT_TRUE(edit.Create(pal::WS_VISIBLE | pal::ES_MULTILINE, CRect(0, 0, 300, 200), &host, 5));
        // Set before the text, so the longest starting text, five characters, fills the field
        // exactly.
        edit.SendMessage(pal::EM_EXLIMITTEXT, 0, 5);
        edit.SetWindowText(c.before);
        edit.SetSel(c.selStart, c.selEnd);
        QGuiApplication::clipboard()->setText(c.clipboard);
        edit.SendMessage(pal::WM_PASTE);
        EXPECT_EQ(TextEx(edit), c.after);
        // One paste reports at most once, however many characters were left out.
        EXPECT_EQ(host.full, c.full);
    }
}

}  // namespace
