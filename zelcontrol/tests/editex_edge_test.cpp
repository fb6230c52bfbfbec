// The masked edit at its edges: the completion notice after a refused character and after a
// control character, and an edit freed by its owner inside the handler of an event it sent.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "pal/clipboard.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zctest.h"
#include "zelcontrol/editex.h"

using pal::RECT;

namespace {

class CompletionHost : public paltest::HostWindow {
public:
    CompletionHost() : HostWindow(260, 80) {}
    int completions = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT && (wParam >> 16) == 101) ++completions;
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// A full input reports itself again whichever character ends the key: one refused past the end,
// and a Backspace that leaves the input still as long as the limit.
TEST(EditExEdges, ACharacterTypedAtTheEndOfAFullMaskReportsCompletionAgain) {
    paltest::GuiApp();
    zctest::SetTheme(0);
    struct Case {
        const char* mask;
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"999-9999", "1234567", "123-4567"}, Case{"XXX", "ABC", "ABC"}}) {
        SCOPED_TRACE(c.mask);
        CompletionHost host;
        CEditEx edit;
        edit.SetMaskText(c.mask);
        ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, RECT{10, 10, 210, 34}, &host, 9));
        edit.pal::CEdit::SetSel(0, 0);
        for (const char* p = c.typed; *p != 0; ++p)
            edit.SendMessage(pal::WM_CHAR, static_cast<unsigned char>(*p), 1);
        ASSERT_EQ(edit.pal::CWnd::GetWindowText(), c.shown);
        ASSERT_EQ(host.completions, 1);
        const int end = static_cast<int>(std::string(c.shown).size());
        edit.pal::CEdit::SetSel(end, end);
        edit.SendMessage(pal::WM_CHAR, '8', 1);  // no position left: refused
        EXPECT_EQ(edit.pal::CWnd::GetWindowText(), c.shown);
        EXPECT_EQ(host.completions, 2);
    }
}

TEST(EditExEdges, ABackspaceThatLeavesTheLimitReachedReportsCompletion) {
    paltest::GuiApp();
    zctest::SetTheme(0);
    CompletionHost host;
    CEditEx edit;
    edit.SetMaskText("XXXX");
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, RECT{10, 10, 210, 34}, &host, 9));
    edit.SetLimitText(2);
    edit.pal::CEdit::SetSel(0, 0);
    for (const char* p = "ABC"; *p != 0; ++p)
        edit.SendMessage(pal::WM_CHAR, static_cast<unsigned char>(*p), 1);
    const int before = host.completions;
    edit.SendMessage(pal::WM_CHAR, '\b', 1);  // "AB": still at the limit
    EXPECT_EQ(edit.GetInputText().substr(0, 2), "AB");
    EXPECT_EQ(host.completions, before + 1);
    edit.SendMessage(pal::WM_CHAR, '\r', 1);  // Enter never reports completion
    EXPECT_EQ(host.completions, before + 1);
}

// The edit lives in storage of the test's own, so that once its owner has freed it the memory
// can be overwritten as a reused allocation would be: whatever the edit still does after the
// event then fails at once instead of reading freed memory unseen.
alignas(CEditEx) unsigned char g_edit_storage[sizeof(CEditEx)];

// A screen that frees its edit in its handler of one event code (a screen closing on Enter).
class FreeingHost : public paltest::HostWindow {
public:
    FreeingHost() : HostWindow(260, 80) {}
    CEditEx* edit = nullptr;
    int code = 0;
    bool freed = false;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if ((message == zelcontrol::WM_ZELCTRL_EVENT || message == zelcontrol::WM_ZELCTRL_EVENT2) &&
            static_cast<int>(wParam >> 16) == code && edit != nullptr) {
            CEditEx* gone = std::exchange(edit, nullptr);
            gone->~CEditEx();
            std::memset(g_edit_storage, 0xA5, sizeof g_edit_storage);
            freed = true;
            return 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

enum class Act { Key, Char, Paste, Focus };

struct FreeCase {
    const char* what;
    const char* mask;  // "" for a plain edit
    bool filter;       // the character pre-filter
    Act act;
    unsigned key;  // the key or character
    int code;      // the event whose handler frees the edit
};

void FreeInsideEvent(const FreeCase& c) {
    paltest::GuiApp();
    zctest::SetTheme(0);
    auto* host = new FreeingHost();  // outlives the edit; left to the process end
    auto* edit = new (g_edit_storage) CEditEx();
    edit->SetMaskText(c.mask);
    edit->SetCharPreFilter(c.filter ? 1 : 0);
    if (!edit->Create(pal::WS_VISIBLE, RECT{10, 10, 210, 34}, host, 9)) std::_Exit(3);
    host->edit = edit;
    host->code = c.code;
    const pal::HWND hwnd = edit->m_hWnd;
    switch (c.act) {
        case Act::Key:
            pal::SendMessage(hwnd, pal::WM_KEYDOWN, c.key, 1);
            break;
        case Act::Char:
            pal::SendMessage(hwnd, pal::WM_CHAR, c.key, 1);
            break;
        case Act::Paste: {
            if (!pal::OpenClipboard(0)) std::_Exit(5);
            pal::EmptyClipboard();
            const char kText[] = "1234567";
            pal::HGLOBAL block = pal::GlobalAlloc(pal::GMEM_MOVEABLE, sizeof(kText));
            std::memcpy(pal::GlobalLock(block), kText, sizeof(kText));
            pal::GlobalUnlock(block);
            pal::SetClipboardData(pal::CF_TEXT, block);
            pal::CloseClipboard();
            pal::SendMessage(hwnd, pal::EM_SETSEL, 0, -1);
            pal::SendMessage(hwnd, pal::WM_PASTE);
            break;
        }
        case Act::Focus:
            pal::SendMessage(hwnd, pal::WM_SETFOCUS, 0, 0);
            break;
    }
    std::fflush(stdout);
    std::_Exit(host->freed ? 0 : 4);
}

TEST(EditExEdges, AnEditFreedByItsOwnerInsideAnEventIsNotUsedAfterIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FreeCase cases[] = {
        {"masked Down, freed on 106", "999", false, Act::Key, pal::VK_DOWN, 106},
        {"masked Up, freed on 105", "999", false, Act::Key, pal::VK_UP, 105},
        {"plain Enter, freed on 100", "", false, Act::Key, pal::VK_RETURN, 100},
        {"plain Tab, freed on 126", "", false, Act::Key, pal::VK_TAB, 126},
        {"plain Down, freed on 106", "", false, Act::Key, pal::VK_DOWN, 106},
        {"pre-filtered character, freed on 141", "", true, Act::Char, 'a', 141},
        {"masked paste completing the input, freed on 101", "999-9999", false, Act::Paste, 0, 101},
        {"focus arriving, freed on 120", "", false, Act::Focus, 0, 120},
    };
    for (const FreeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(FreeInsideEvent(c), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace

namespace {

// Counts the events of one code that reach it.
class EventHost : public paltest::HostWindow {
public:
    EventHost() : HostWindow(260, 80) {}
    int focus_events = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT && (wParam >> 16) == 120) ++focus_events;
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

// The window told of the events in place of the parent goes before the edit: the focus event goes
// to the parent again and nothing of the gone window is read (its storage is taken over at once,
// as the heap may do).
TEST(EditExEdges, EventsGoToTheParentOnceTheNotifyWindowIsGone) {
    paltest::GuiApp();
    zctest::SetTheme(0);
    EventHost parent;
    CEditEx edit;
    ASSERT_TRUE(edit.Create(pal::WS_VISIBLE, RECT{10, 10, 210, 34}, &parent, 9));
    alignas(EventHost) unsigned char storage[sizeof(EventHost)];
    auto* notify = new (storage) EventHost();
    edit.SetNotifyWindow(notify);
    edit.SendMessage(pal::WM_SETFOCUS, 0, 0);
    EXPECT_EQ(notify->focus_events, 1);
    EXPECT_EQ(parent.focus_events, 0);

    notify->~EventHost();
    std::memset(storage, 0xA5, sizeof storage);
    EXPECT_EQ(edit.NotifyWindow(), nullptr);
    edit.SendMessage(pal::WM_SETFOCUS, 0, 0);
    EXPECT_EQ(parent.focus_events, 1);
}
