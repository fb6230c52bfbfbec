// The script control base: design rectangle and scaling, the common properties as text,
// CreateS, and the notices to the container window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/controls/mdiframe.h"
#include "rolbase/rolbase.h"
#include "script_fixture.h"

namespace {

using namespace zelcontrol;
using script_test::Host;
using script_test::Scales;
using script_test::TestCtrl;
using script_test::Text;

class ScriptUic : public ::testing::Test {
protected:
    void SetUp() override { paltest::GuiApp(); }
};

TEST_F(ScriptUic, CreateScalesTheDesignRectangleAndRegistersTheWindow) {
    Host host;
    host.sx = 2.0;
    TestCtrl ctrl;
    const int id = ctrl.uic().Create(host.m_hWnd, 10, 20, 30, 40, 0);
    EXPECT_GE(id, 6000);
    EXPECT_LT(id, 30000);
    EXPECT_EQ(ctrl.GetDlgCtrlID(), id);
    EXPECT_EQ(Text(ctrl.Placed()), "20,20,80,60");
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], std::make_pair(int{CNC_REGISTER}, static_cast<IVDPUIC*>(&ctrl)));
    EXPECT_TRUE(ctrl.IsWindowVisible());
    EXPECT_NE(ctrl.GetStyle() & pal::WS_TABSTOP, 0u);
    double l = 0, t = 0, w = 0, h = 0;
    ctrl.GetRect(&l, &t, &w, &h);
    EXPECT_EQ(l + t + w + h, 100.0);  // design values kept

    // Flag bit 4 creates it hidden; at scale (1, 1) the pixels are the design values.
    host.sx = 1.0;
    TestCtrl hidden;
    EXPECT_GE(hidden.uic().Create(host.m_hWnd, 1, 2, 3, 4, 4), 6000);
    EXPECT_FALSE(hidden.IsWindowVisible());
    EXPECT_EQ(hidden.get_Visible(), 0);
    EXPECT_EQ(Text(hidden.Placed()), "1,2,4,6");
}

TEST_F(ScriptUic, FailedCreationRegistersNothingAndTheEndUnregisters) {
    Host host;
    {
        TestCtrl failing;
        failing.fail = true;
        EXPECT_EQ(failing.uic().Create(host.m_hWnd, 0, 0, 10, 10, 0), -1);
        EXPECT_TRUE(host.notices.empty());
    }
    EXPECT_TRUE(host.notices.empty());  // nothing registered, nothing to take back
    IVDPUIC* gone = nullptr;
    {
        TestCtrl ctrl;
        gone = &ctrl;
        ctrl.uic().Create(host.m_hWnd, 0, 0, 10, 10, 0);
    }
    ASSERT_EQ(host.notices.size(), 2u);
    EXPECT_EQ(host.notices[1], std::make_pair(int{CNC_UNREGISTER}, gone));
}

TEST_F(ScriptUic, MoveAndResizeTruncateTowardZeroWithTheRightScale) {
    // The containers outlive the control, as a container outlives its children.
    Scales outer(2.0, 3.0);
    Scales own(4.0, 4.0);
    Host host;
    TestCtrl ctrl;
    ctrl.uic().Create(host.m_hWnd, 0, 0, 10, 10, 0);
    ctrl.SetContainer(&outer);
    ctrl.MoveAndResize(10.9, -10.9 / 3.0, 5.4, 10.0);
    EXPECT_EQ(Text(ctrl.Placed()), "21,-10,31,20");
    EXPECT_EQ(ctrl.get_PosLeft(), 10);

    // put_PosLeft keeps the truncated top.
    ctrl.MoveAndResize(0, 7.6, 10, 10);
    ctrl.put_PosLeft(5);
    double l = 0, t = 0;
    ctrl.GetRect(&l, &t, nullptr, nullptr);
    EXPECT_EQ(l, 5.0);
    EXPECT_EQ(t, 7.0);

    // A container control resizes by its own scale and moves by its container's.
    ctrl.own = &own;
    ctrl.Move(3, 3);
    ctrl.Resize(5, 5);
    EXPECT_EQ(Text(ctrl.Placed()), "6,9,26,29");
}

TEST_F(ScriptUic, CommonPropertiesAsText) {
    Host host;
    TestCtrl ctrl;
    ctrl.uic().Create(host.m_hWnd, 0, 0, 10, 10, 0);
    std::string out = "x";
    EXPECT_EQ(ctrl.PutPropertyText("visible", "false"), 1);
    EXPECT_FALSE(ctrl.IsWindowVisible());
    EXPECT_EQ(ctrl.PutPropertyText("Visible", "yes"), 1);  // no constant: the fallback shows it
    EXPECT_TRUE(ctrl.IsWindowVisible());
    ctrl.PutPropertyText("Enable", "false");
    EXPECT_FALSE(ctrl.IsWindowEnabled());
    EXPECT_EQ(ctrl.GetPropertyText("enable", &out), 1);
    EXPECT_EQ(out, "false");
    ctrl.PutPropertyText("ResizeRight", "0.5");
    ctrl.GetPropertyText("ResizeRight", &out);
    EXPECT_EQ(out, "0.500000");
    ctrl.PutPropertyText("Tabstop", "false");
    EXPECT_EQ(ctrl.GetStyle() & pal::WS_TABSTOP, 0u);
    ctrl.PutPropertyText("Name", "  btn1 \t");
    EXPECT_EQ(*ctrl.GetName(), "btn1");
    ctrl.PutPropertyText("PosTop", "12abc");
    ctrl.GetPropertyText("PosTop", &out);
    EXPECT_EQ(out, "12");
    EXPECT_EQ(ctrl.PutPropertyText("Text", "A"), 0);
    EXPECT_EQ(ctrl.GetPropertyText("Text", &out), 0);
    EXPECT_EQ(out, "");
}

TEST_F(ScriptUic, CreateSReadsThePropertyList) {
    Host host;
    TestCtrl ctrl;
    const int id = ctrl.CreateS(host.m_hWnd,
                                "Name|4|Btn1|Text|2|Hi|PosLeft|1|5|Width|2|50|Height|2|20|Visible|5|false|");
    EXPECT_GE(id, 6000);
    EXPECT_EQ(ctrl.text, "Hi");  // read by the type before its window existed
    EXPECT_EQ(*ctrl.GetName(), "Btn1");
    EXPECT_EQ(Text(ctrl.Placed()), "5,0,55,20");
    EXPECT_FALSE(ctrl.IsWindowVisible());
}

TEST_F(ScriptUic, WindowlessControlAsksItsContainerToRepaint) {
    Host host;
    // The container control whose window (the host) gets the notices.
    class HostOwner : public TestCtrl {
    public:
        explicit HostOwner(Host& h) : host_(h) {}
        pal::CWnd* GetWnd() override { return &host_; }

    private:
        Host& host_;
    } owner(host);
    Scales part;
    part.owner = &owner;
    TestCtrl label;
    label.windowless = true;
    label.SetContainer(&part);
    label.Move(1, 2);
    label.Resize(3, 4);
    label.Show(0);
    label.Redraw();
    ASSERT_EQ(host.notices.size(), 4u);
    for (const auto& [code, sender] : host.notices) {
        EXPECT_EQ(code, CNC_REPAINT);
        EXPECT_EQ(sender, &label);
    }
    label.put_TextBold(1);
    EXPECT_EQ(host.notices.back().first, CNC_FONT_CHANGED);
    // Without a container nothing is sent.
    label.SetContainer(nullptr);
    label.Redraw();
    EXPECT_EQ(host.notices.size(), 5u);
}

// A script moves the focus only inside the MDI child that the user works in: a control in a
// screen of another child leaves the focus where it is.
TEST_F(ScriptUic, SetFocusStaysOutOfAnInactiveMdiChild) {
    pal::CMDIFrameWnd main;
    ASSERT_TRUE(main.CreateFrame("main", pal::WS_OVERLAPPEDWINDOW | pal::WS_VISIBLE, {0, 0, 640, 480}));
    ASSERT_TRUE(main.CreateClient());
    const pal::HWND previous_main = pal::GetMainWindow();
    pal::SetMainWindow(main.m_hWnd);
    struct Screen {
        pal::CMDIChildWnd frame;
        pal::CWnd screen;
        TestCtrl control;
        HTBI frame_tbi = tbi_MakeTBI();
        HTBI screen_tbi = tbi_MakeTBI();
        ~Screen() {
            tbi_RemoveTBI(screen_tbi);
            tbi_RemoveTBI(frame_tbi);
        }
    };
    Screen one, two;
    for (Screen* s : {&one, &two}) {
        ASSERT_TRUE(s->frame.Create("frame", &main, {10, 10, 300, 200}));
        ASSERT_TRUE(s->screen.CreateEx(0, nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, 0, 0, 200, 100,
                                       s->frame.m_hWnd, 1));
        tbi_SetHwnd(s->frame_tbi, s->frame.m_hWnd, 0);
        tbi_SetTBIType(s->frame_tbi, TBITYPE_FRAME, 1);
        tbi_SetHwnd(s->screen_tbi, s->screen.m_hWnd, 0);
        tbi_SetTBIType(s->screen_tbi, TBITYPE_SCREEN, 1);
        ASSERT_GE(s->control.uic().Create(s->screen.m_hWnd, 0, 0, 50, 20, 0), 0);
    }
    main.MDIActivate(&one.frame);
    main.SetActiveWindow();
    one.control.uic().SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &one.control; }, 30000));

    two.control.uic().SetFocus();
    EXPECT_EQ(pal::CWnd::GetFocus(), &one.control);
    EXPECT_EQ(main.MDIGetActive(), &one.frame);
    // In the active child it moves.
    main.MDIActivate(&two.frame);
    two.control.uic().SetFocus();
    EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &two.control; }, 30000));
    pal::SetMainWindow(previous_main);
}

}  // namespace
