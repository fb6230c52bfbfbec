// The date field at its edges: a typed date with a blank digit inside it, and the field freed
// (its screen closing) while the popup that its Down key or its button opened is still open.

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "../controls/datepicker.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zctest.h"

using pal::RECT;

namespace {

class EdgeHost : public paltest::HostWindow {
public:
    EdgeHost() : HostWindow(260, 80) {}
    std::vector<int> codes;
    bool Has(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT || message == zelcontrol::WM_ZELCTRL_EVENT2)
            codes.push_back(static_cast<int>(wParam >> 16));
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

bool MakeField(CComboPopupEx& field, pal::CWnd* host) {
    field.SetFormat(zelcontrol::CDPT_DATE);
    return field.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                          RECT{10, 10, 130, 34}, host, 7) != 0;
}

// A day or a month typed with one digit and the caret then moved on with Right leaves a blank
// inside the date: such a text is no date, and a field that checks its dates must not hand it on.
TEST(DateFieldEdges, ADateWithABlankDigitIsRefusedOnEnter) {
    paltest::GuiApp();
    zctest::SetTheme(0);
    struct Case {
        int format;
        const char* keys;  // digits, and '>' for the Right key
        const char* shown;
    };
    for (const Case& c : {Case{zelcontrol::CDPT_DATE, "3>122026", "3 /12/2026"},
                          Case{zelcontrol::CDPT_DATE, "311>2026", "31/1 /2026"},
                          Case{zelcontrol::CDPT_DATE, ">3122026", " 3/12/2026"},
                          Case{zelcontrol::CDPT_YEARMONTH, "1>2026", "1 /2026"},
                          Case{zelcontrol::CDPT_YEARMONTH, ">12026", " 1/2026"}}) {
        SCOPED_TRACE(c.keys);
        EdgeHost host;
        CComboPopupEx field;
        ASSERT_TRUE(MakeField(field, &host));
        field.SetFormat(c.format);
        field.SetDataVerify(1);
        CEditEx& edit = field.InnerEdit();
        edit.pal::CEdit::SetSel(0, 0);
        for (const char* k = c.keys; *k != 0; ++k) {
            if (*k == '>')
                edit.SendMessage(pal::WM_KEYDOWN, pal::VK_RIGHT, 1);
            else
                edit.SendMessage(pal::WM_CHAR, static_cast<unsigned char>(*k), 1);
        }
        ASSERT_EQ(edit.pal::CWnd::GetWindowText(), c.shown);
        host.codes.clear();
        edit.SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
        const std::string handed_out = field.GetDateText();
        std::printf("shown \"%s\": Enter forwarded=%d, GetDateText=\"%s\"\n", c.shown, host.Has(100) ? 1 : 0,
                    handed_out.c_str());
        EXPECT_FALSE(host.Has(100)) << "GetDateText gives \"" << handed_out << "\"";
    }
}

// A date copied out of one date field (the shown text, day first with its separators) and pasted
// over the whole text of another arrives whole: the edit's length limit counts the digits, not
// the separators that come with the copied text.
TEST(DateFieldEdges, ADateCopiedFromOneFieldPastesWholeIntoAnother) {
    paltest::GuiApp();
    zctest::SetTheme(0);
    EdgeHost host;
    CComboPopupEx from;
    CComboPopupEx to;
    ASSERT_TRUE(MakeField(from, &host));
    ASSERT_TRUE(to.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                            RECT{140, 10, 250, 34}, &host, 8));
    from.SetDate(2026, 12, 31);
    ASSERT_EQ(from.InnerEdit().pal::CWnd::GetWindowText(), "31/12/2026");
    from.InnerEdit().pal::CEdit::SetSel(0, -1);
    from.InnerEdit().SendMessage(pal::WM_COPY);
    to.InnerEdit().pal::CEdit::SetSel(0, -1);
    to.InnerEdit().SendMessage(pal::WM_PASTE);
    const std::string shown = to.InnerEdit().pal::CWnd::GetWindowText();
    std::printf("pasted: shown \"%s\", GetDateText \"%s\"\n", shown.c_str(), to.GetDateText().c_str());
    EXPECT_EQ(shown, "31/12/2026");
    EXPECT_EQ(to.GetDateText(), "20261231");
}

// The field lives in storage of the test's own, so that its memory, once the field is gone, can
// be overwritten as the allocator would reuse it: whatever the field still does after its popup's
// loop then fails at once instead of reading freed memory unseen.
alignas(CComboPopupEx) unsigned char g_storage[sizeof(CComboPopupEx)];

void FreeTheField(CComboPopupEx* field) {
    field->~CComboPopupEx();
    std::memset(g_storage, 0xA5, sizeof g_storage);
}

// A screen that closes (freeing its date field) when a date is picked.
class ClosingHost : public EdgeHost {
public:
    CComboPopupEx* field = nullptr;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT && (wParam >> 16) == 116 && field != nullptr) {
            CComboPopupEx* gone = field;
            field = nullptr;
            FreeTheField(gone);
            return 0;
        }
        return EdgeHost::WindowProc(message, wParam, lParam);
    }
};

enum class Way { DownKey, Button, PickClosesTheScreen };

void OpenAndFreeInside(Way way) {
    paltest::GuiApp();
    zctest::SetTheme(0);
    auto* host = new ClosingHost();  // outlives the field; left to the process end
    auto* field = new (g_storage) CComboPopupEx();
    if (!MakeField(*field, host)) std::_Exit(3);
    field->SetDate(2026, 12, 9);  // a Wednesday: Enter in the popup picks it
    bool was_open = false;
    if (way == Way::PickClosesTheScreen) {
        host->field = field;
        QTimer::singleShot(0, [field, &was_open] {
            was_open = field->DayPopup() != nullptr;
            if (was_open) field->DayPopup()->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
        });
    } else {
        QTimer::singleShot(0, [field, &was_open] {
            was_open = field->DayPopup() != nullptr;
            FreeTheField(field);
        });
    }
    if (way == Way::Button) {
        const RECT button = field->ButtonRect();
        const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
        field->SendMessage(pal::WM_LBUTTONDOWN, 0, pal::MAKELPARAM(x, y));
    } else if (way == Way::DownKey) {
        const pal::HWND edit = field->InnerEdit().m_hWnd;
        pal::SendMessage(edit, pal::WM_KEYDOWN, pal::VK_DOWN, 1);
    } else {
        field->ShowCalendar(pal::TRUE);
    }
    std::fflush(stdout);
    std::_Exit(was_open ? 0 : 4);
}

TEST(DateFieldEdges, TheFieldFreedWhileItsPopupIsOpenIsNotUsedAfterTheLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* how;
        Way way;
    };
    for (const Case& c : {Case{"Down key in the edit, field freed in the loop", Way::DownKey},
                          Case{"click on the button, field freed in the loop", Way::Button},
                          Case{"a picked date closes the screen", Way::PickClosesTheScreen}}) {
        SCOPED_TRACE(c.how);
        EXPECT_EXIT(OpenAndFreeInside(c.way), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
