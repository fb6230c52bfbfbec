// The numeric edit on a real window offscreen: typed keys go through the text model, Enter,
// arrows and Tab become events, focus clicks select, paste is matched, the wheel becomes arrow
// keys, text changes are reported after the first one, and the factory makes it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>

#include <cstring>

#include <string>
#include <utility>
#include <vector>

#include "../controls/controltypes.h"
#include "../controls/numedit.h"
#include "pal/clipboard.h"
#include "pal/global_memory.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zctest.h"
#include "zelcontrol/zelcontrol.h"

// Drives a real CNumericEditEx child window with messages and checks both the text it shows and
// the events its parent receives. Field builds the parent and the edit, sends characters as
// WM_CHAR and other keys as WM_KEYDOWN, and Parent::WindowProc stores the event codes in the order
// they arrive. Tests clear that list before a step whose events they compare, since earlier steps
// leave theirs in it. The factory test builds no parent and gets the control from two creation
// functions, one of them declared here.
QB_EXPORT_C zelcontrol::INumericEditEx* zelCreateNumericEdit();

namespace {

// A parent that records the events of its children (code, lParam) and answers `answer`.
class Parent : public paltest::HostWindow {
public:
    Parent() : paltest::HostWindow(240, 80) {}
    std::vector<std::pair<int, pal::LPARAM>> events;
    std::vector<int> events2;
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& e : events)
            codes.push_back(e.first);
        return codes;
    }
    // The event code sits in the high word of wParam. Both event messages are answered here with 0
    // and kept in separate lists, so Codes() never shows the events that come as
    // WM_ZELCTRL_EVENT2.
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) {
            events.emplace_back(static_cast<int>(pal::HIWORD(wParam)), lParam);
            return 0;
        }
        if (message == zelcontrol::WM_ZELCTRL_EVENT2) {
            events2.push_back(static_cast<int>(pal::HIWORD(wParam)));
            return 0;
        }
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
};

bool SetClipboardText(const std::string& text) {
    if (!pal::OpenClipboard(0)) return false;
    pal::EmptyClipboard();
    // One byte more than the text, because CF_TEXT data ends with a zero byte; the copy below
    // takes that byte from c_str().
    pal::HGLOBAL block = pal::GlobalAlloc(pal::GMEM_MOVEABLE, text.size() + 1);
    bool ok = false;
    if (void* p = pal::GlobalLock(block)) {
        std::memcpy(p, text.c_str(), text.size() + 1);
        pal::GlobalUnlock(block);
        ok = pal::SetClipboardData(pal::CF_TEXT, block) != nullptr;
    }
    pal::CloseClipboard();
    return ok;
}

// A base class rather than a member, so that GuiApp() has run before the window members of Field
// are constructed.
struct Fixture {
    Fixture() { paltest::GuiApp(); }
};

struct Field : Fixture {
    Parent parent;
    CNumericEditEx* edit = new CNumericEditEx;
    Field() {
        EXPECT_TRUE(edit->Create(pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{10, 10, 150, 34}, &parent, 77));
    }
    // Runs before the parent member is destroyed, so the edit is released while its parent window
    // still exists.
    ~Field() { edit->GetUnknown()->Release(); }
    void Type(const std::string& keys) {
        for (char c : keys)
            edit->SendMessage(pal::WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    void Key(pal::UINT vk) { edit->SendMessage(pal::WM_KEYDOWN, vk, 1); }
};

}  // namespace

TEST(NumericEdit, TypingEnterArrowsAndTab) {
    Field f;
    EXPECT_EQ(f.edit->GetWindowText(), "0");  // a new field shows a zero value as "0"
    // Selecting the whole text makes the first typed digit replace the "0".
    f.edit->SetSel(0, -1);
    f.Type("1234");
    EXPECT_EQ(f.edit->GetWindowText(), "1,234");
    f.Type("x,");  // refused characters change nothing
    EXPECT_EQ(f.edit->GetWindowText(), "1,234");
    zctest::SaveArtefact(paltest::Grab(f.parent), "numeric_edit");

    // With "1,234" shown, a least length of 5 withholds the Enter event, while 4 lets it through.
    f.edit->SetLeastText(5);
    f.Key(pal::VK_RETURN);
    EXPECT_TRUE(f.parent.Codes().empty());
    f.edit->SetLeastText(4);
    f.Key(pal::VK_RETURN);
    f.Key(pal::VK_UP);
    f.Key(pal::VK_DOWN);
    // 100 is Enter, 105 the up arrow and 106 the down arrow. The single 100 also shows that the
    // Enter refused above left nothing behind.
    EXPECT_EQ(f.parent.Codes(), (std::vector<int>{100, 105, 106}));
    EXPECT_EQ(f.parent.events[0].second, static_cast<pal::LPARAM>(f.edit->m_hWnd));
    f.Key(pal::VK_TAB);
    EXPECT_EQ(f.parent.events2, std::vector<int>{126});
    EXPECT_EQ(f.parent.GetFocus(), nullptr);  // Tab never moves the focus by itself

    // Text required: an empty or zero field reports no Enter.
    f.parent.events.clear();
    f.edit->SetTextRequired(1);
    f.edit->SetText("0");
    f.Key(pal::VK_RETURN);
    EXPECT_TRUE(f.parent.Codes().empty());

    // A value above the maximum is clamped on Enter.
    f.edit->InstallMask("99,999,999");
    f.edit->SetSel(0, -1);
    f.Type("12345678");
    // The installed mask has room for eight digits while the maximum is still seven nines, so
    // typing may pass the limit for a while; Enter then brings the value back to it.
    EXPECT_EQ(f.edit->GetWindowText(), "12,345,678");
    f.Key(pal::VK_RETURN);
    EXPECT_EQ(f.edit->GetWindowText(), "9,999,999");
}

TEST(NumericEdit, FocusClicksSelectAndReportFocus) {
    Field f;
    pal::CEdit other;
    ASSERT_TRUE(other.Create(pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{160, 10, 230, 34}, &f.parent, 78));
    f.edit->SetText("12345");
    other.SetFocus();
    f.parent.events.clear();
    // The click that gives the focus selects all; the next one places the caret.
    paltest::Click(*f.edit, pal::POINT{20, 10});
    int start = 0, end = 0;
    f.edit->GetSel(&start, &end);
    EXPECT_EQ(start, 0);
    // "12,345" is six characters long, the comma included.
    EXPECT_EQ(end, 6);
    paltest::Click(*f.edit, pal::POINT{130, 10});
    f.edit->GetSel(&start, &end);
    EXPECT_EQ(start, end);
    ASSERT_FALSE(f.parent.events.empty());
    // Code 120 reports the focus gained and carries the window that lost it; 121 reports it lost
    // and carries the window that receives it.
    EXPECT_EQ(f.parent.events[0].first, 120);
    EXPECT_EQ(f.parent.events[0].second, static_cast<pal::LPARAM>(other.m_hWnd));
    other.SetFocus();
    EXPECT_EQ(f.parent.events.back().first, 121);
    EXPECT_EQ(f.parent.events.back().second, static_cast<pal::LPARAM>(other.m_hWnd));
}

TEST(NumericEdit, PasteIsMatchedAndCutIsRefused) {
    Field f;
    f.edit->SetText("77");
    // Selects the whole text first, so an accepted paste replaces it and a refused one must leave
    // it as it was. "12ab" is refused as a whole, not cut down to its digits.
    auto paste = [&](const std::string& text) {
        ASSERT_TRUE(SetClipboardText(text));
        f.edit->SetSel(0, -1);
        f.edit->SendMessage(pal::WM_PASTE);
    };
    paste("12ab");
    EXPECT_EQ(f.edit->GetWindowText(), "77");
    paste("1234");
    EXPECT_EQ(f.edit->GetWindowText(), "1,234");
    f.edit->SetSel(0, -1);
    f.edit->SendMessage(pal::WM_CUT);
    f.edit->SendMessage(pal::WM_CLEAR);
    EXPECT_EQ(f.edit->GetWindowText(), "1,234");
}

TEST(NumericEdit, WheelNotchesBecomeArrowsAndChangesAreReportedAfterTheFirst) {
    Field f;
    f.edit->SetWheelAsArrows(1);
    for (int delta : {120, 240, -120}) {
        pal::MSG msg{};
        msg.hwnd = f.edit->m_hWnd;
        msg.message = pal::WM_MOUSEWHEEL;
        msg.wParam = pal::MAKEWPARAM(0, static_cast<pal::WORD>(static_cast<short>(delta)));
        f.edit->PreTranslateMessage(&msg);
    }
    ASSERT_TRUE(paltest::WaitUntil([&] { return f.parent.events.size() >= 2; }));
    // The two upward turns, 120 and 240, together give a single up arrow, and -120 gives the down
    // arrow.
    EXPECT_EQ(f.parent.Codes(), (std::vector<int>{105, 106}));

    f.parent.events.clear();
    f.edit->SetNotifyChange(1);
    f.edit->SetText("5");  // a programmatic set disarms: its own change is not reported
    EXPECT_TRUE(f.parent.Codes().empty());
    // Puts the caret behind the "5", so the two keys make 56 and then 567, with one change event
    // (130) for each.
    f.edit->SetSel(1, 1);
    f.Type("67");
    EXPECT_EQ(f.parent.Codes(), (std::vector<int>{130, 130}));
    f.parent.events.clear();
    f.Key(pal::VK_RETURN);  // so does Enter
    EXPECT_EQ(f.parent.Codes(), std::vector<int>{100});
}

TEST(NumericEdit, CashRegisterModeKeepsTheCaretAtTheEnd) {
    Field f;
    f.edit->SetDecimalPlaces(2);
    f.edit->SetInitialValueType(CNEIT_DOTZERO);
    EXPECT_EQ(f.edit->GetWindowText(), "0.00");
    f.edit->SetSel(4, 4);
    f.Type("123");
    // Each digit enters at the right and pushes the others across the point: 0.01, 0.12, 1.23.
    // Backspace below goes the other way, from 1.23 to 0.12.
    EXPECT_EQ(f.edit->GetWindowText(), "1.23");
    f.Key(pal::VK_LEFT);
    int start = 0, end = 0;
    f.edit->GetSel(&start, &end);
    EXPECT_EQ(start, 4);
    f.Type("\b");
    EXPECT_EQ(f.edit->GetWindowText(), "0.12");
}

TEST(NumericEdit, OnlyDigitsAndSignsComeThroughTheInputMethod) {
    Field f;
    f.edit->SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == f.edit; }));
    f.edit->SetSel(0, -1);
    QInputMethodEvent commit;
    commit.setCommitString(
        QString::fromUtf8("\xED\x95\x9C"
                          "5a7"));  // HAN, 5, a, 7
    // Committed text reaches the control without a WM_CHAR from the test. It is filtered character
    // by character, unlike a paste: "5" and "7" stay although their neighbours are refused.
    QCoreApplication::sendEvent(f.edit, &commit);
    EXPECT_EQ(f.edit->GetWindowText(), "57");
}

TEST(NumericEdit, FactoryMakesIt) {
    Fixture app;
    zelcore::IZelUnknown* unknown = zelCreateObject(503);
    ASSERT_NE(unknown, nullptr);
    void* main = nullptr;
    ASSERT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), pal::S_OK);
    // The cast from void* adjusts nothing, so the pointer handed out for IID_Main must already be
    // the address of the INumericEditEx interface.
    auto* edit = static_cast<zelcontrol::INumericEditEx*>(main);
    EXPECT_EQ(edit->GetUnknown(), unknown);
    EXPECT_EQ(edit->GetDecimalPlaces(), 0);
    unknown->Release();
    zelcontrol::INumericEditEx* made = zelCreateNumericEdit();
    ASSERT_NE(made, nullptr);
    made->GetUnknown()->Release();
}
