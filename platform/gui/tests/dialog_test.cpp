// Dialogs built in code: the modal loop and its result, the owner disabled while it runs, and
// the property sheet's pages.

#include <gtest/gtest.h>

#include "pal/dialog.h"
#include "pal/message.h"
#include "paltest/guitest.h"

namespace {

using pal::FALSE;
using pal::TRUE;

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

}  // namespace
