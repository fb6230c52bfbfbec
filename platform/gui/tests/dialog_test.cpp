// Dialogs built in code: the modal loop and its result, the owner disabled while it runs, Tab
// between the controls, and the property sheet's pages.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <vector>

#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/controls/combobox.h"
#include "pal/controls/edit.h"
#include "pal/dialog.h"
#include "pal/message.h"
#include "paltest/guitest.h"

namespace {

using pal::FALSE;
using pal::TRUE;

// A plain dialog of an owner, ended by the test.
class OwnedDialog : public pal::CDialog {
public:
    explicit OwnedDialog(pal::CWnd* owner) : CDialog(101u, owner) {
        m_template.caption = "owned";
        m_template.rect = {40, 40, 240, 140};
    }
};

// A dialog that posts itself a message from OnInitDialog and notes what it saw.
class ProbeDialog : public pal::CDialog {
public:
    ProbeDialog(pal::CWnd* parent, pal::UINT message, pal::WPARAM wParam) : CDialog(100u, parent) {
        message_ = message;
        wparam_ = wParam;
        m_template.caption = "probe";
        m_template.rect = {50, 50, 250, 180};
    }
    pal::BOOL OnInitDialog() override {
        ++init_calls;
        owner_enabled_inside = m_pParentWnd != nullptr && m_pParentWnd->IsWindowEnabled();
        PostMessage(message_, wparam_, 0);
        return TRUE;
    }
    int init_calls = 0;
    bool owner_enabled_inside = true;

private:
    pal::UINT message_ = 0;
    pal::WPARAM wparam_ = 0;
};

TEST(DialogTest, DoModalReturnsTheEndingCommandAndFreesTheOwner) {
    paltest::GuiApp();
    paltest::HostWindow owner;
    struct Case {
        pal::UINT message;
        pal::WPARAM wparam;
        pal::INT_PTR expected;
    } cases[] = {
        {pal::WM_COMMAND, static_cast<pal::WPARAM>(pal::IDOK), pal::IDOK},
        {pal::WM_COMMAND, static_cast<pal::WPARAM>(pal::IDCANCEL), pal::IDCANCEL},
        {pal::WM_CLOSE, 0, pal::IDCANCEL},
    };
    for (const Case& c : cases) {
        ProbeDialog dlg(&owner, c.message, c.wparam);
        EXPECT_EQ(dlg.DoModal(), c.expected);
        EXPECT_EQ(dlg.init_calls, 1);
        EXPECT_FALSE(dlg.owner_enabled_inside);
        EXPECT_TRUE(owner.IsWindowEnabled());
        EXPECT_FALSE(dlg.IsWindow());
    }
}

// The owner (a child of a screen) goes while the dialog runs, as when a program closes a part of
// its screen: the dialog still ends with the user's command and leaves the gone owner alone.
TEST(DialogTest, AnOwnerThatGoesWhileTheDialogRunsIsLeftAlone) {
    paltest::GuiApp();
    paltest::HostWindow screen;
    auto owner = std::make_unique<pal::CWnd>();
    ASSERT_TRUE(
        owner->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 50, 20}, &screen, 5));
    OwnedDialog dlg(owner.get());
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!dlg.IsWindow() || !dlg.IsWindowVisible()) return;
        timer.stop();
        owner.reset();
        dlg.SendMessage(pal::WM_COMMAND, static_cast<pal::WPARAM>(pal::IDOK), 0);
    });
    timer.start(20);
    EXPECT_EQ(dlg.DoModal(), pal::IDOK);
    EXPECT_EQ(owner, nullptr);
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_TRUE(screen.IsWindowEnabled());
}

// A dialog that ends itself from its initialisation, or waits for the test's keys.
class KeyDialog : public pal::CDialog {
public:
    explicit KeyDialog(bool end_in_init) : end_in_init_(end_in_init) {
        m_template.caption = "keys";
        m_template.rect = {40, 40, 240, 140};
    }
    pal::BOOL OnInitDialog() override {
        if (end_in_init_) EndDialog(pal::IDOK);
        return TRUE;
    }
    int shown_at_end = -1;

protected:
    void OnCancel() override {
        shown_at_end = IsWindowVisible() ? 1 : 0;
        CDialog::OnCancel();
    }

private:
    bool end_in_init_;
};

TEST(DialogTest, EndingInTheInitialisationSkipsTheLoopAndEscapeCancels) {
    paltest::GuiApp();
    KeyDialog early(true);
    EXPECT_EQ(early.DoModal(), pal::IDOK);
    EXPECT_FALSE(early.IsWindow());

    // Escape on a control of the dialog reaches the dialog as the cancel command.
    KeyDialog waiting(false);
    pal::CStatic* label = nullptr;
    pal::CStatic text;
    bool pressed = false;
    pal::CWnd* const dialog = &waiting;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(paltest::WaitUntil([&] { return dialog->IsWindowVisible() != 0; }));
        ASSERT_TRUE(text.Create("label", pal::SS_LEFT | pal::WS_VISIBLE, {5, 5, 100, 25}, dialog, 7));
        label = &text;
        QTest::keyClick(label, Qt::Key_Escape);
        pressed = true;
    });
    // Should the key be lost, the dialog still ends, with a result that fails the test.
    QTimer::singleShot(20000, [&] { waiting.EndDialog(pal::IDABORT); });
    EXPECT_EQ(waiting.DoModal(), pal::IDCANCEL);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(waiting.shown_at_end, 1);
}

// A form of standard controls: edits, one without a tab stop and one disabled, a button, a drop
// list, and an edit inside a control parent, which belongs to the dialog's own order.
class FormDialog : public pal::CDialog {
public:
    FormDialog() {
        m_template.caption = "form";
        m_template.style |= pal::WS_VISIBLE;
        m_template.rect = {40, 40, 400, 330};
    }
    pal::CEdit first, untabbed, disabled, grouped, last;
    pal::CButton button;
    pal::CComboBox list;
    pal::CWnd group;
    pal::BOOL OnInitDialog() override {
        const pal::DWORD field = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP;
        first.Create(field, {10, 10, 150, 30}, this, 11);
        untabbed.Create(field & ~pal::WS_TABSTOP, {10, 40, 150, 60}, this, 12);
        disabled.Create(field | pal::WS_DISABLED, {10, 70, 150, 90}, this, 13);
        button.Create("Go", pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, {10, 100, 150, 125}, this, 14);
        list.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::CBS_DROPDOWNLIST,
                    {10, 135, 150, 235}, this, 15);
        list.AddString("one");
        group.CreateEx(pal::WS_EX_CONTROLPARENT, nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE,
                       {160, 10, 340, 80}, this, 16);
        grouped.Create(field, {10, 10, 150, 30}, &group, 17);
        last.Create(field, {10, 245, 150, 265}, this, 18);
        first.SetFocus();
        return FALSE;
    }
};

// Tab and Shift+Tab move the focus through the dialog's tab stops in creation order, passing over
// a field without WS_TABSTOP and a disabled one, into and out of a control parent, and wrap; the
// Tab is not typed into a field.
TEST(DialogTest, TabMovesThroughTheTabStopsInCreationOrder) {
    paltest::GuiApp();
    FormDialog dlg;
    ASSERT_TRUE(dlg.CreateDlg());
    ASSERT_TRUE(paltest::ShowAndExpose(dlg));
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(dlg.windowHandle(), key, modifiers);
        QApplication::processEvents();
    };
    ASSERT_EQ(pal::CWnd::GetFocus(), &dlg.first);
    press(Qt::Key_A);
    const std::vector<pal::CWnd*> forward = {&dlg.button, &dlg.list, &dlg.grouped, &dlg.last, &dlg.first};
    for (pal::CWnd* next : forward) {
        press(Qt::Key_Tab);
        EXPECT_EQ(pal::CWnd::GetFocus(), next) << next->GetDlgCtrlID();
    }
    EXPECT_EQ(dlg.first.GetWindowText(), "a");
    const std::vector<pal::CWnd*> backward = {&dlg.last, &dlg.grouped, &dlg.list};
    for (pal::CWnd* next : backward) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(pal::CWnd::GetFocus(), next) << next->GetDlgCtrlID();
    }
    dlg.last.SetFocus();
    press(Qt::Key_B);
    EXPECT_EQ(dlg.last.GetWindowText(), "b");
    dlg.DestroyWindow();
}

TEST(DialogTest, DialogUnitsFollowTheTemplateFontAndGiveTheClientArea) {
    paltest::GuiApp();
    pal::CDialog small, large;
    small.m_template.font_face = large.m_template.font_face = "Kib";
    small.m_template.font_points = 8;
    large.m_template.font_points = 16;
    pal::RECT a{0, 0, 100, 40}, b = a;
    small.MapDialogRect(&a);
    large.MapDialogRect(&b);
    EXPECT_GT(a.right, 0);
    EXPECT_GT(b.right, a.right);
    EXPECT_GT(b.bottom, a.bottom);

    // The converted size is the client area; the caption and frame come on top of it.
    small.m_template.dialog_units = true;
    small.m_template.rect = {0, 0, 100, 40};
    ASSERT_TRUE(small.CreateDlg());
    pal::RECT client, window;
    small.GetClientRect(&client);
    small.GetWindowRect(&window);
    EXPECT_EQ(client.right, a.right);
    EXPECT_EQ(client.bottom, a.bottom);
    EXPECT_GT(window.bottom - window.top, client.bottom);
    EXPECT_NE(small.GetFont(), nullptr);
    small.DestroyWindow();
}

TEST(StaticTest, TextIsAlignedByItsStyle) {
    paltest::GuiApp();
    paltest::HostWindow host(300, 80);
    struct Case {
        pal::DWORD style;
        int expected_x;  // -1 left edge, 0 centre, 1 right edge
        bool vcentre;
    } cases[] = {
        {pal::SS_LEFT, -1, false},
        {pal::SS_CENTER | pal::SS_CENTERIMAGE, 0, true},
        {pal::SS_RIGHT, 1, false},
    };
    for (const Case& c : cases) {
        pal::CStatic label;
        ASSERT_TRUE(label.Create("Closing", c.style | pal::WS_VISIBLE, {10, 10, 290, 70}, &host));
        const QImage image = paltest::Grab(label);
        const QRect ink = paltest::InkBounds(image, pal::GetSysColor(pal::COLOR_3DFACE));
        ASSERT_FALSE(ink.isEmpty());
        if (c.expected_x < 0) {
            EXPECT_LT(ink.left(), 5);
        } else if (c.expected_x > 0) {
            EXPECT_GT(ink.right(), image.width() - 6);
        } else {
            EXPECT_LE(std::abs(ink.center().x() - image.width() / 2), 3);
        }
        if (c.vcentre) {
            EXPECT_LE(std::abs(ink.center().y() - image.height() / 2), 3);
        } else {
            EXPECT_LT(ink.top(), image.height() / 2 - 10);
        }
    }
}

class Page : public pal::CPropertyPage {
public:
    explicit Page(const char* title) { m_template.caption = title; }
    pal::BOOL OnSetActive() override {
        ++activations;
        return TRUE;
    }
    pal::BOOL OnKillActive() override { return may_leave ? TRUE : FALSE; }
    int activations = 0;
    bool may_leave = true;
};

TEST(PropertySheetTest, ShowsOnePageAtATimeAndHonoursAVeto) {
    paltest::GuiApp();
    Page first("one");
    Page second("two");
    pal::CPropertySheet sheet("sheet", nullptr, 1);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    sheet.m_template.rect = {10, 10, 310, 210};
    sheet.m_template.style |= pal::WS_VISIBLE;
    ASSERT_TRUE(sheet.CreateDlg());
    EXPECT_EQ(sheet.GetWindowText(), "sheet");
    // The selected page comes first and fills the client area.
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    ASSERT_TRUE(second.IsWindow());
    EXPECT_FALSE(first.IsWindow());
    pal::RECT client, page;
    sheet.GetClientRect(&client);
    second.GetClientRect(&page);
    EXPECT_EQ(page.right, client.right);
    EXPECT_EQ(page.bottom, client.bottom);

    EXPECT_TRUE(sheet.SetActivePage(0));
    EXPECT_TRUE(first.IsWindowVisible());
    EXPECT_FALSE(second.IsWindowVisible());
    first.may_leave = false;
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_FALSE(sheet.SetActivePage(5));
    EXPECT_EQ(first.activations, 1);
    EXPECT_EQ(second.activations, 1);
    sheet.DestroyWindow();
}

// A dialog whose initialisation makes one child without WS_VISIBLE, over a visible one.
class HiddenItemDialog : public pal::CDialog {
public:
    HiddenItemDialog() {
        m_template.style = pal::WS_POPUP | pal::WS_VISIBLE;
        m_template.rect = pal::RECT{40, 30, 240, 130};
    }
    pal::CStatic hidden, shown;
    pal::BOOL OnInitDialog() override {
        hidden.Create("", pal::WS_CHILD | pal::SS_SUNKEN, pal::RECT{10, 10, 110, 60}, this, 5);
        shown.Create("", pal::WS_CHILD | pal::WS_VISIBLE | pal::SS_OWNERDRAW, pal::RECT{10, 10, 110, 60},
                     this, 6);
        return pal::TRUE;
    }
    void OnDrawItem(int, pal::LPDRAWITEMSTRUCT dis) override {
        pal::CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, pal::RGB(0, 160, 0));
    }
};

TEST(DialogTest, AChildMadeWithoutVisibleStaysHiddenWhenTheDialogShows) {
    paltest::GuiApp();
    HiddenItemDialog dlg;
    ASSERT_TRUE(dlg.CreateDlg(nullptr));
    ASSERT_TRUE(paltest::ShowAndExpose(dlg));
    EXPECT_FALSE(dlg.hidden.IsWindowVisible());
    EXPECT_FALSE(dlg.hidden.isVisible());
    // The hidden child, first in z-order, does not cover the one below it.
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(dlg), 60, 35), pal::RGB(0, 160, 0));
    dlg.hidden.ShowWindow(pal::SW_SHOW);
    EXPECT_TRUE(dlg.hidden.isVisible());
    dlg.DestroyWindow();
}

// A dialog that hides itself in its initialisation, or not; it notes whether it was visible at
// the first message its modal loop dispatches, then ends.
class SelfHidingDialog : public pal::CDialog {
public:
    static constexpr pal::UINT kLook = pal::WM_USER + 5;
    explicit SelfHidingDialog(bool hide) : hide_(hide) { m_template.rect = {40, 40, 240, 140}; }
    pal::BOOL OnInitDialog() override {
        if (hide_) ShowWindow(pal::SW_HIDE);
        PostMessage(kLook);
        return TRUE;
    }
    int visible_in_loop = -1;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message != kLook) return CDialog::WindowProc(message, wParam, lParam);
        visible_in_loop = IsWindowVisible() ? 1 : 0;
        EndDialog(pal::IDOK);
        return 0;
    }

private:
    bool hide_;
};

TEST(DialogTest, ADialogThatHidesItselfInItsInitialisationStaysHidden) {
    paltest::GuiApp();
    struct Case {
        bool hide;
        int visible;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
        SCOPED_TRACE(c.hide ? "hides itself" : "does not hide");
        SelfHidingDialog modal(c.hide);
        EXPECT_EQ(modal.DoModal(), pal::IDOK);
        EXPECT_EQ(modal.visible_in_loop, c.visible);
        // Modeless, with a template that asks to be shown.
        SelfHidingDialog modeless(c.hide);
        modeless.m_template.style |= pal::WS_VISIBLE;
        ASSERT_TRUE(modeless.CreateDlg(nullptr));
        EXPECT_EQ(modeless.IsWindowVisible() ? 1 : 0, c.visible);
        modeless.ShowWindow(pal::SW_SHOW);
        EXPECT_TRUE(modeless.IsWindowVisible());
        modeless.DestroyWindow();
    }
}

}  // namespace
