// The split button: main clicks (107 and the parent's own click), drop-down clicks asking the
// parent (109) and reporting the choice (108) with the menu kept, the parent's veto, an empty
// menu, menu-button mode, a narrow button, the space key, and the factory's answers.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

#include "../controls/controltypes.h"
#include "../controls/splitbtn.h"
#include "pal/controls/menu.h"
#include "zctest.h"

QB_EXPORT_C zelcontrol::ISplitButtonEx* zelCreateSplitButton();

namespace {

class SplitParent : public paltest::HostWindow {
public:
    SplitParent() : HostWindow(300, 200) {}
    std::vector<std::pair<int, pal::LPARAM>> events;
    int clicks = 0;
    pal::LRESULT veto = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT) {
            events.emplace_back(static_cast<int>(pal::HIWORD(wParam)), lParam);
            if (pal::HIWORD(wParam) == zelcontrol::CE_SPLIT_DROPCLICK) return veto;
            return 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }

protected:
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override {
        // The parent's own handling runs only when the button lets the click through.
        const pal::BOOL handled = HostWindow::OnCommand(wParam, lParam);
        if (!handled && pal::HIWORD(wParam) == pal::BN_CLICKED) ++clicks;
        return handled;
    }
};

struct SplitFixture {
    SplitParent parent;
    CSplitButtonEx button;
    explicit SplitFixture(int width = 80) {
        EXPECT_TRUE(button.Create("Order", pal::WS_VISIBLE | pal::WS_TABSTOP,
                                  pal::RECT{10, 10, 10 + width, 34}, &parent, 21));
        EXPECT_TRUE(paltest::ShowAndExpose(parent));
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& e : parent.events)
            codes.push_back(e.first);
        return codes;
    }
};

// Presses Down `downs` times and Enter in the next menu that opens (Esc when negative).
void ChooseInNextMenu(int downs) {
    QTimer::singleShot(0, [downs] {
        if (!paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; })) return;
        pal::CWnd* wnd = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        if (downs < 0) {
            QTest::keyClick(wnd, Qt::Key_Escape);
            return;
        }
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(wnd, Qt::Key_Down);
        QTest::keyClick(wnd, Qt::Key_Return);
    });
}

class SplitButton : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

TEST_F(SplitButton, FactoryAnswersTheSplitInterface) {
    zelcore::IZelUnknown* unknown = zelCreateObject(519);
    ASSERT_NE(unknown, nullptr);
    void* main = nullptr;
    ASSERT_EQ(unknown->QueryInterface(zelcontrol::IID_Main, &main), 0);
    auto* split = static_cast<zelcontrol::ISplitButtonEx*>(main);
    EXPECT_EQ(split->GetUnknown(), unknown);
    EXPECT_EQ(split->AddMenuItem(1, "x", 0), 1);
    EXPECT_EQ(unknown->Release(), 0);
    zelcontrol::ISplitButtonEx* created = zelCreateSplitButton();
    ASSERT_NE(created, nullptr);
    std::string text = "unchanged";
    created->SetText("no window");
    EXPECT_EQ(created->GetText(&text), 0);
    EXPECT_EQ(text, "unchanged");
    created->GetUnknown()->Release();
}

TEST_F(SplitButton, MainClickAndDropDownChoice) {
    SplitFixture f;
    f.button.AddMenuItem(501, "Buy", 0);
    f.button.AppendSeparator(0);
    f.button.AddMenuItem(502, "Sell", 0);
    const pal::RECT drop = f.button.DropRect();
    EXPECT_EQ(drop.left, 80 - 13);
    // The main part: 107 and the parent's own click.
    paltest::Click(f.button, pal::POINT{10, 10});
    EXPECT_EQ(f.Codes(), (std::vector<int>{107}));
    EXPECT_EQ(f.parent.clicks, 1);
    // The strip: 109, the menu, 108 with the choice; no click of the parent's own.
    f.parent.events.clear();
    ChooseInNextMenu(2);
    paltest::Click(f.button, pal::POINT{drop.left + 5, 10});
    EXPECT_EQ(f.Codes(), (std::vector<int>{109, 108}));
    ASSERT_EQ(f.parent.events.size(), 2u);
    EXPECT_EQ(f.parent.events[1].second, 502);
    EXPECT_EQ(f.parent.clicks, 1);
    // The same records the next time; a dismissed menu reports nothing more.
    EXPECT_EQ(f.button.Menu().GetItemCount(), 3);
    f.parent.events.clear();
    ChooseInNextMenu(-1);
    paltest::Click(f.button, pal::POINT{drop.left + 5, 10});
    EXPECT_EQ(f.Codes(), (std::vector<int>{109}));
    zctest::SaveArtefact(paltest::Grab(f.button), "split_button");
    // The parent's veto: no menu.
    f.parent.veto = 1;
    f.parent.events.clear();
    paltest::Click(f.button, pal::POINT{drop.left + 5, 10});
    EXPECT_EQ(f.Codes(), (std::vector<int>{109}));
    EXPECT_EQ(pal::GetTrackedMenuWindow(), 0u);
    // An emptied menu: 109 and nothing else.
    f.parent.veto = 0;
    f.button.RemoveAllMenuItems();
    EXPECT_EQ(f.button.Menu().GetItemCount(), 0);
    f.parent.events.clear();
    paltest::Click(f.button, pal::POINT{drop.left + 5, 10});
    EXPECT_EQ(f.Codes(), (std::vector<int>{109}));
}

TEST_F(SplitButton, MenuButtonOpensFromAnywhereAndNeverSends107) {
    SplitFixture f;
    f.button.AddMenuItem(601, "Only", 0);
    f.button.SetMenuButton(1);
    EXPECT_EQ(f.button.GetMenuButton(), 1);
    const pal::RECT drop = f.button.DropRect();
    EXPECT_GE(drop.left, drop.right);  // no strip
    ChooseInNextMenu(1);
    paltest::Click(f.button, pal::POINT{5, 10});
    EXPECT_EQ(f.Codes(), (std::vector<int>{109, 108}));
    EXPECT_EQ(f.parent.events[1].second, 601);
}

// The button goes (its screen freeing it) while its menu is open: the menu closes, nothing is
// reported, and neither the menu nor the button is touched after they went.
TEST_F(SplitButton, TheButtonGoingWhileItsMenuIsOpenClosesTheMenu) {
    SplitParent parent;
    auto button = std::make_unique<CSplitButtonEx>();
    ASSERT_TRUE(
        button->Create("Order", pal::WS_VISIBLE | pal::WS_TABSTOP, pal::RECT{10, 10, 90, 34}, &parent, 21));
    ASSERT_TRUE(paltest::ShowAndExpose(parent));
    button->AddMenuItem(601, "Buy", 0);
    button->AddMenuItem(602, "Sell", 0);
    button->SetMenuButton(1);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; });
        button.reset();
    });
    const pal::HWND hwnd = button->m_hWnd;
    parent.SendMessage(pal::WM_COMMAND, (static_cast<pal::WPARAM>(pal::BN_CLICKED) << 16) | 21,
                       static_cast<pal::LPARAM>(hwnd));
    EXPECT_TRUE(shown);
    EXPECT_EQ(button, nullptr);
    EXPECT_TRUE(paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() == 0; }));
    std::vector<int> codes;
    for (const auto& e : parent.events)
        codes.push_back(e.first);
    EXPECT_EQ(codes, std::vector<int>{zelcontrol::CE_SPLIT_DROPCLICK});
}

// A theme switch reloads the face: the main part and the strip are painted as the themed
// painter paints them in the new theme's face colour, as a plain button turns.
TEST_F(SplitButton, ThemeSwitchReloadsTheFace) {
    const int before = mcfg_GetColorTheme();
    zctest::SetTheme(0);
    SplitFixture f;
    f.button.SetText("");
    auto expected = [&f] {
        pal::RECT rc;
        f.button.GetClientRect(&rc);
        paltest::ImageDC dc(rc.right, rc.bottom);
        const pal::RECT drop = f.button.DropRect();
        const pal::COLORREF face = zctest::Stored(zelGetColor2(17, 0));
        GetIDrawHelper()->DrawButtonFace(&dc, pal::RECT{0, 0, drop.left + 1, rc.bottom}, face, 1, 5, 0,
                                         pal::FALSE);
        GetIDrawHelper()->DrawDropDownButton(&dc, drop, face, 1, 15, 0);
        return dc.Image();
    };
    const pal::POINT main{20, 12}, strip{f.button.DropRect().left + 3, 3};
    QImage image = paltest::Grab(f.button);
    QImage want = expected();
    EXPECT_EQ(paltest::PixelAt(image, main.x, main.y), paltest::PixelAt(want, main.x, main.y));
    const pal::COLORREF light = paltest::PixelAt(image, main.x, main.y);
    zctest::SetTheme(1);
    f.button.Invalidate();
    image = paltest::Grab(f.button);
    zctest::SaveArtefact(image, "splitbutton_theme1");
    want = expected();
    EXPECT_NE(paltest::PixelAt(image, main.x, main.y), light);
    EXPECT_EQ(paltest::PixelAt(image, main.x, main.y), paltest::PixelAt(want, main.x, main.y));
    EXPECT_EQ(paltest::PixelAt(image, strip.x, strip.y), paltest::PixelAt(want, strip.x, strip.y));
    // Kept colours survive the switch back.
    f.button.SetKeepCustomColors(pal::TRUE);
    zctest::SetTheme(0);
    f.button.Invalidate();
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(f.button), main.x, main.y),
              paltest::PixelAt(want, main.x, main.y));
    zctest::SetTheme(before);
}

TEST_F(SplitButton, NarrowButtonAndSpaceKeyTakeTheMenuPath) {
    SplitFixture f(10);
    EXPECT_EQ(f.button.DropRect().left, 0);
    f.button.AddMenuItem(701, "One", 0);
    ChooseInNextMenu(1);
    paltest::Click(f.button, pal::POINT{1, 5});
    EXPECT_EQ(f.Codes(), (std::vector<int>{109, 108}));
    // The space key after a press on the strip, with the mouse still there.
    EXPECT_TRUE(f.button.MenuRequested());
    f.parent.events.clear();
    f.button.SetFocus();
    paltest::MouseMove(f.button, pal::POINT{2, 5});
    ChooseInNextMenu(1);
    f.button.SendMessage(pal::WM_KEYDOWN, pal::VK_SPACE, 0);
    f.button.SendMessage(pal::WM_KEYUP, pal::VK_SPACE, 0);
    EXPECT_EQ(f.Codes(), (std::vector<int>{109, 108}));
}

}  // namespace
