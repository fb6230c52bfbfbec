// The script label and group box: windowless unless made otherwise, painted by their container
// (the owner-draw hook with the DC's origin at the label), the copy menu's Unicode text, and the
// group box's caption on its top edge.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "../scriptctl/canvas.h"
#include "../scriptctl/groupbox.h"
#include "../scriptctl/script_label.h"
#include "../scriptctl/script_tab.h"
#include "pal/controls/menu.h"
#include "pal/dc.h"
#include "screen_fixture.h"
#include "scriptctl_fixture.h"
#include "zelManage/preference.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

using screen_test::List;

// A host whose script calls a test may answer while they run.
class Host : public Container {
public:
    std::function<void(ScriptCallInfo*)> on_call;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == UM_SCRIPTEVENT && on_call) on_call(reinterpret_cast<ScriptCallInfo*>(lParam));
        return Container::WindowProc(message, wParam, lParam);
    }
};

// A canvas on the host, the container the windowless controls live in.
struct Stage {
    struct App {
        App() { paltest::GuiApp(); }
    } app;
    Host host;
    buCCanvas canvas;
    Stage() {
        static_cast<IVDPUIC&>(canvas).Create(host.m_hWnd, 0, 0, 300, 200, 0);
        canvas.PutPropertyText("BorderStyle", "CBS_NONE");
    }
    bool Holds(IVDPUIC* child) const {
        for (IVDPUIC* c : canvas.Windowless().Children())
            if (c == child) return true;
        return false;
    }
};

TEST(ScriptCtlLabel, WindowlessUnlessTheListOrDesignModeSaysOtherwise) {
    Stage stage;
    const pal::HWND parent = stage.canvas.GetHandle();
    struct Case {
        std::vector<std::pair<std::string, std::string>> extra;
        bool windowed;
    };
    const Case cases[] = {
        {{{"Windowless", "false"}}, true},
        {{{"Windowless", "true"}}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        auto label = std::make_unique<buCLabel>();
        auto props = c.extra;
        props.insert(props.begin(), {{"PosLeft", "10"}, {"PosTop", "10"}, {"Width", "80"}, {"Height", "20"}});
        ASSERT_GT(label->CreateS(parent, List(props)), 0);
        EXPECT_EQ(label->GetHandle() != 0, c.windowed) << List(props);
        EXPECT_EQ(label->IsWindowless() != 0, !c.windowed);
        // Either way it registered with the canvas; only the windowless one is painted by it.
        EXPECT_EQ(stage.Holds(label.get()), !c.windowed);
        EXPECT_EQ(stage.canvas.Children().back(), label.get());
        void* part = nullptr;
        EXPECT_EQ(static_cast<IVDPUIC*>(label.get())->GetUnknown()->QueryInterface(kWindowlessCtrlId, &part),
                  pal::S_OK);
        EXPECT_EQ(part, static_cast<IWindowlessCtrl*>(label.get()));
    }
    // The canvas forgets each when it ends.
    EXPECT_TRUE(stage.canvas.Windowless().Children().empty());

    // Design mode: a window, and Windowless stays off for the label; the group box takes it.
    buCLabel design;
    ASSERT_GT(static_cast<IVDPUIC&>(design).Create(parent, 0, 0, 50, 20, 8), 0);
    EXPECT_NE(design.GetHandle(), 0u);
    design.PutPropertyText("Windowless", "true");
    EXPECT_EQ(design.IsWindowless(), 0);
    buCGroupBox box;
    ASSERT_GT(static_cast<IVDPUIC&>(box).Create(parent, 0, 0, 50, 20, 8), 0);
    box.PutPropertyText("Windowless", "true");
    EXPECT_EQ(box.IsWindowless(), 1);
}

TEST(ScriptCtlLabel, PropertiesReadBackAndDefaultsRoundTrip) {
    paltest::GuiApp();
    buCLabel label;
    scriptctl_test::ExpectDefaultsRoundTrip(label);
    EXPECT_EQ(label.PutPropertyText("BorderStyle", "nonsense"), 1);
    EXPECT_EQ(Read(label, "BorderStyle"), "CBS_THINCOLOR");  // fallback 1
    label.PutPropertyText("NoPrefix", "true");
    EXPECT_TRUE(label.get_NoPrefix());
    buCGroupBox box;
    scriptctl_test::ExpectDefaultsRoundTrip(box, {{"TextAlign", "CTA_TOPLEFT"}});
}

TEST(ScriptCtlLabel, OwnerDrawRunsOnDrawWithTheOriginAtTheLabel) {
    Stage stage;
    buCLabel label;
    label.SetName("lblDraw");
    ASSERT_GT(static_cast<IVDPUIC&>(label).Create(stage.canvas.GetHandle(), 20, 10, 60, 30, 0), 0);
    label.PutPropertyText("Text", "hidden by the script");
    label.PutPropertyText("BorderStyle", "CBS_NONE");
    const pal::COLORREF back = pal::RGB(0, 128, 0);
    label.SetBackColor(RgbMakePimColor(back));

    pal::CPoint origin_in_call{-1, -1};
    bool known_dc = false;
    stage.host.on_call = [&](ScriptCallInfo* info) {
        ASSERT_STREQ(info->szFunction, "bool lblDraw_OnDraw(int nHDC)");
        ASSERT_EQ(info->args.cArgs, 1u);
        ASSERT_EQ(info->args.rgvarg[0].vt, pal::VT_I4);
        const auto handle = static_cast<std::uint32_t>(info->args.rgvarg[0].lVal);
        pal::CDC* dc = pal::CDC::FromHandle(reinterpret_cast<pal::HDC>(static_cast<std::uintptr_t>(handle)));
        known_dc = dc != nullptr;
        if (dc == nullptr) return;
        origin_in_call = dc->GetViewportOrg();
        dc->FillSolidRect(0, 0, 5, 5, pal::RGB(255, 0, 0));
    };
    pal::RECT rc{};
    label.GetRect(&rc);
    EXPECT_EQ(rc.left, 20);
    EXPECT_EQ(rc.bottom, 40);
    paltest::ImageDC dc(100, 60);
    stage.host.calls.clear();

    // Without OwnerDraw no script runs.
    label.Draw(&dc, rc.left, rc.top, rc.right, rc.bottom);
    EXPECT_TRUE(stage.host.calls.empty());

    label.PutPropertyText("OwnerDraw", "true");
    stage.host.result.vt = pal::VT_BOOL;
    stage.host.result.boolVal = pal::VARIANT_TRUE;  // the script painted it
    paltest::ImageDC drawn(100, 60);
    label.Draw(&drawn, rc.left, rc.top, rc.right, rc.bottom);
    ASSERT_EQ(stage.host.calls.size(), 1u);
    EXPECT_TRUE(known_dc);
    EXPECT_EQ(origin_in_call.x, 20);
    EXPECT_EQ(origin_in_call.y, 10);
    EXPECT_EQ(drawn.GetViewportOrg().x, 0);  // put back
    EXPECT_EQ(drawn.Pixel(20, 10), pal::RGB(255, 0, 0));
    EXPECT_EQ(drawn.Pixel(24, 14), pal::RGB(255, 0, 0));
    EXPECT_EQ(drawn.Pixel(0, 0), pal::RGB(255, 255, 255));
    // Only the back fill and the script's drawing: no text anywhere in the rest.
    const QImage image = drawn.Image();
    EXPECT_TRUE(paltest::InkBounds(image, back, QRect(26, 16, 50, 22)).isEmpty());

    // An answer of false: the label paints itself over the back fill as well.
    stage.host.result.boolVal = pal::VARIANT_FALSE;
    paltest::ImageDC plain(100, 60);
    label.Draw(&plain, rc.left, rc.top, rc.right, rc.bottom);
    EXPECT_FALSE(paltest::InkBounds(plain.Image(), back, QRect(26, 16, 50, 22)).isEmpty());

    // Invisible: nothing at all.
    static_cast<IVDPUIC&>(label).Show(0);
    paltest::ImageDC hidden(100, 60);
    label.Draw(&hidden, rc.left, rc.top, rc.right, rc.bottom);
    EXPECT_EQ(hidden.Pixel(30, 20), pal::RGB(255, 255, 255));
}

// The container paints a windowless label or group box in place of its own paint: after a
// theme switch the next drawing fills with the new theme's back colour, as a windowed one does.
TEST(ScriptCtlWindowless, ThemeSwitchReloadsTheBackColour) {
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    pref->SetActive(1);
    const int before = mcfg_GetColorTheme();
    pref->SetColorTheme(0);
    Stage stage;
    buCLabel label;
    buCGroupBox box;
    const std::pair<const char*, IVDPUIC*> cases[] = {{"label", &label}, {"group box", &box}};
    for (const auto& [name, control] : cases) {
        ASSERT_GT(control->Create(stage.canvas.GetHandle(), 10, 10, 80, 40, 0), 0) << name;
        auto* windowless = dynamic_cast<IWindowlessCtrl*>(control);
        ASSERT_NE(windowless, nullptr) << name;
        auto back_drawn = [&] {
            pal::RECT rc{};
            windowless->GetRect(&rc);
            paltest::ImageDC dc(120, 80);
            windowless->Draw(&dc, rc.left, rc.top, rc.right, rc.bottom);
            return dc.Pixel(rc.left + 40, rc.bottom - 5);
        };
        // The theme's role 1 as it reads back once stored as a colour reference.
        auto role1 = [] { return PimColorGetColor(RgbMakePimColor(zelGetColor2(1, 0)), 0.0f, 0.0f); };
        pref->SetColorTheme(0);
        const pal::COLORREF light = role1();
        EXPECT_EQ(back_drawn(), light) << name;
        pref->SetColorTheme(1);
        ASSERT_NE(role1(), light);
        EXPECT_EQ(back_drawn(), role1()) << name;
    }
    pref->SetColorTheme(before);
}

TEST(ScriptCtlLabel, CopyMenuPutsTheTextOnTheClipboardAsUnicode) {
    Stage stage;
    ASSERT_TRUE(paltest::ShowAndExpose(stage.host));
    buCLabel label;
    ASSERT_GT(static_cast<IVDPUIC&>(label).Create(stage.canvas.GetHandle(), 10, 10, 100, 20, 0), 0);
    label.SetText("\xB0\xA1\xB0\xDD 1,500");  // CP949 for "가격 1,500"
    QGuiApplication::clipboard()->setText("before");

    // Off: no menu.
    bool menu_shown = false;
    QTimer::singleShot(0, [&] { menu_shown = pal::GetTrackedMenuWindow() != 0; });
    label.OnContextMenu(0, 20, 15);
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu_shown);

    label.PutPropertyText("CopyMenu", "true");
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; }));
        pal::CWnd* wnd = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
        QTest::keyClick(wnd, Qt::Key_Down);
        QTest::keyClick(wnd, Qt::Key_Return);
    });
    // A right press on the canvas over the label reaches it.
    paltest::Click(stage.canvas, pal::POINT{20, 15}, Qt::RightButton);
    ASSERT_TRUE(paltest::WaitUntil([] { return QGuiApplication::clipboard()->text() != "before"; }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("가격 1,500"));
}

// The label's copy menu runs a loop of its own; a timer's script may release the label before
// the user picks "Copy". The released label copies nothing and is not read after its menu,
// whether the menu was opened on it or by a right press its container routed to it.
TEST(ScriptCtlLabel, ReleasedWhileItsCopyMenuRunsCopiesNothing) {
    enum class Open { OnTheLabel, PressOnTheContainer };
    enum class Kind { Canvas, Tab };
    struct Case {
        const char* what;
        Kind kind;
        Open open;
    };
    const Case cases[] = {
        {"menu opened on the label", Kind::Canvas, Open::OnTheLabel},
        {"right press on the canvas", Kind::Canvas, Open::PressOnTheContainer},
        {"right press on the tab control", Kind::Tab, Open::PressOnTheContainer},
    };
    for (const Case& c : cases) {
        paltest::GuiApp();
        Container host;
        ASSERT_TRUE(paltest::ShowAndExpose(host)) << c.what;
        buCCanvas canvas;
        buCTabCtrl tab;
        IVDPUIC& container =
            c.kind == Kind::Canvas ? static_cast<IVDPUIC&>(canvas) : static_cast<IVDPUIC&>(tab);
        pal::CWnd& container_wnd = c.kind == Kind::Canvas ? static_cast<pal::CWnd&>(canvas) : tab;
        ASSERT_GT(container.Create(host.m_hWnd, 0, 0, 300, 200, 0), 0) << c.what;
        auto* label = new buCLabel;
        ASSERT_GT(static_cast<IVDPUIC*>(label)->Create(container.GetHandle(), 20, 60, 100, 20, 0), 0)
            << c.what;
        label->SetText("left behind");
        label->PutPropertyText("CopyMenu", "true");
        ASSERT_TRUE(paltest::ShowAndExpose(container_wnd)) << c.what;
        QGuiApplication::clipboard()->setText("before");

        bool released = false;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(paltest::WaitUntil([] { return pal::GetTrackedMenuWindow() != 0; })) << c.what;
            // The last reference goes: the label is deleted while its menu is still open.
            EXPECT_EQ(static_cast<IVDPUIC*>(label)->GetUnknown()->Release(), 0) << c.what;
            released = true;
            pal::CWnd* menu = pal::CWnd::FromHandle(pal::GetTrackedMenuWindow());
            ASSERT_NE(menu, nullptr) << c.what;
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        if (c.open == Open::OnTheLabel)
            label->OnContextMenu(0, 30, 65);
        else
            paltest::Click(container_wnd, pal::POINT{30, 65}, Qt::RightButton);
        ASSERT_TRUE(paltest::WaitUntil([&] { return released; })) << c.what;
        QCoreApplication::processEvents();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("before")) << c.what;
        EXPECT_TRUE(container.GetHandle() != 0) << c.what;
    }
}

TEST(ScriptCtlGroupBox, CaptionSitsPaddedOnTheTopEdgeAndClicksDoNothing) {
    Stage stage;
    buCGroupBox box;
    ASSERT_GT(static_cast<IVDPUIC&>(box).Create(stage.canvas.GetHandle(), 10, 20, 200, 100, 0), 0);
    box.PutPropertyText("Text", "Orders");
    box.PutPropertyText("TextAlign", "CTA_TOPCENTER");
    EXPECT_EQ(Read(box, "Text"), "Orders");
    EXPECT_EQ(Read(box, "TextAlign"), "CTA_TOPCENTER");
    pal::RECT rc{};
    box.GetRect(&rc);
    paltest::ImageDC dc(260, 160);
    box.Draw(&dc, rc.left, rc.top, rc.right, rc.bottom);
    const pal::RECT caption = box.CaptionRect();
    paltest::ImageDC probe(10, 10);
    probe.SelectObject(pal::CFont::FromHandle(zelGetFont(4)));
    const pal::CSize padded = probe.GetTextExtent(" Orders ");
    EXPECT_EQ(caption.right - caption.left, padded.cx);  // one blank on each side
    EXPECT_LE(std::abs((caption.left + caption.right) / 2 - (rc.left + rc.right) / 2), 1);
    EXPECT_EQ(caption.top, rc.top);
    // The frame's top line runs half a caption height down, outside the caption.
    const int frame_top = rc.top + padded.cy / 2;
    EXPECT_EQ(dc.Pixel(rc.left + 3, frame_top), zelGetColor2(22, 0));
    EXPECT_NE(dc.Pixel(rc.left + 3, frame_top - 1), zelGetColor2(22, 0));

    // A click on it runs nothing.
    stage.host.calls.clear();
    stage.canvas.SendMessage(pal::WM_LBUTTONDOWN, 0, pal::MAKELPARAM(50, 60));
    EXPECT_TRUE(stage.host.calls.empty());
}

}  // namespace
