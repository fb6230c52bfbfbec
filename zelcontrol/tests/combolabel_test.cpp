// The combo label: the current value and the full value with the current row in bold, the
// combo type before and after creation, and the inner combo's events re-sent as the label's.

#include <gtest/gtest.h>

#include <memory>

#include "../trading/combolabel.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zctest.h"

using pal::RECT;

namespace {

class ComboLabelHost : public paltest::HostWindow {
public:
    ComboLabelHost() : HostWindow(360, 80) {}
    std::vector<std::pair<pal::UINT, pal::WPARAM>> events;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT || message == zelcontrol::WM_ZELCTRL_EVENT2)
            events.emplace_back(message, wParam);
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// The label text is drawn with the platform's prefix rule: a row value "A&B" shows as "AB" with
// the B underlined, where "AB" shows the same letters without the line.
TEST(ComboLabel, AnAmpersandInTheValueUnderlinesTheNextLetter) {
    paltest::GuiApp();
    zctest::SetTheme(0);
    ComboLabelHost host;
    CComboLabel label;
    ASSERT_TRUE(label.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                               RECT{10, 10, 330, 34}, &host, 44));
    label.SetItemsText("001|A&B;002|AB;");
    CEditEx& edit = label.InnerCombo().InnerEdit();
    const pal::COLORREF fill = ColorsetGetColor(7, 0.13f, -0.05f, 0);
    RECT whole{}, combo{};
    label.GetWindowRect(&whole);
    label.InnerCombo().GetWindowRect(&combo);
    const int left = combo.right - whole.left + 3;  // inside the frame of the label's box
    const QRect area(left, 1, (whole.right - whole.left) - left - 1, (whole.bottom - whole.top) - 2);
    auto ink_of = [&](const char* code, const char* shown) {
        edit.SetText(code);
        edit.SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
        EXPECT_EQ(label.LabelText(), shown);
        return paltest::InkBounds(paltest::Grab(label), fill, area);
    };
    const QRect prefixed = ink_of("001", "A&B");
    const QRect plain = ink_of("002", "AB");
    ASSERT_FALSE(prefixed.isEmpty());
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(prefixed.left(), plain.left());
    EXPECT_NEAR(prefixed.right(), plain.right(), 2) << "the '&' is not drawn";
    EXPECT_GT(prefixed.bottom(), plain.bottom()) << "the B is underlined";
}

TEST(ComboLabel, CurrentAndFullValuesWithTheBoldPart) {
    paltest::GuiApp();
    zctest::SetTheme(0);
    ComboLabelHost host;
    CComboLabel label;
    EXPECT_EQ(label.GetComboType(), 2);
    label.SetComboType(3);
    EXPECT_EQ(label.GetComboType(), 3);
    label.SetComboType(2);
    EXPECT_EQ(label.GetComboType(), 2);
    ASSERT_TRUE(label.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                               RECT{10, 10, 330, 34}, &host, 44));
    label.SetComboType(3);  // too late: nothing changes
    EXPECT_EQ(label.GetComboType(), 2);
    label.SetItemsText("001|Alpha;002|Beta;");
    CEditEx& edit = label.InnerCombo().InnerEdit();
    edit.SetText("002");
    edit.SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    EXPECT_EQ(label.LabelText(), "Beta");
    ASSERT_FALSE(host.events.empty());
    EXPECT_EQ(host.events.back().second, zelcontrol::MakeEventWParam(44, 100));

    label.SetLabelTextStyle(zelcontrol::CCLS_FULLVALUE);
    EXPECT_EQ(label.LabelText(), "(001:Alpha @002:Beta@)");
    const QImage bold = paltest::Grab(label);
    zctest::SaveArtefact(bold, "combolabel_full_bold");
    edit.SetText("009");
    label.RefreshLabel(-1);
    EXPECT_EQ(label.LabelText(), "(001:Alpha 002:Beta)");
    const QImage plain = paltest::Grab(label);
    // The same characters, one part drawn in the bold font: the pictures differ in that part only.
    const pal::COLORREF fill = ColorsetGetColor(7, 0.13f, -0.05f, 0);
    const QRect area(100, 3, 219, 18);
    const QRect bold_ink = paltest::InkBounds(bold, fill, area);
    const QRect plain_ink = paltest::InkBounds(plain, fill, area);
    ASSERT_FALSE(bold_ink.isEmpty());
    ASSERT_FALSE(plain_ink.isEmpty());
    EXPECT_EQ(bold_ink.left(), plain_ink.left());  // "(001:Alpha " the same
    EXPECT_NE(bold.copy(area), plain.copy(area));

    // The same style again does not rebuild the text.
    label.SetItemText(0, 1, "Omega");
    const std::string before = label.LabelText();
    label.SetLabelTextStyle(zelcontrol::CCLS_FULLVALUE);
    EXPECT_EQ(label.LabelText(), before);

    // Tab in the combo's edit reaches the parent as 0xBD1 126 with the label's id.
    host.events.clear();
    edit.SendMessage(pal::WM_KEYDOWN, pal::VK_TAB, 1);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].first, zelcontrol::WM_ZELCTRL_EVENT);
    EXPECT_EQ(host.events[0].second, zelcontrol::MakeEventWParam(44, 126));

    zelcontrol::IComboLabel* made = zelCreateComboLabel();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CComboLabel*>(made->GetWnd()), nullptr);
    made->GetUnknown()->Release();
}

}  // namespace
