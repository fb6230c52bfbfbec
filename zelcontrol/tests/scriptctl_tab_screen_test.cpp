// A screen with a tab control, windowless labels and a group box on it, two canvases that make
// their children when first shown, and a timer: a real module opened through the screen factory
// creates them, and the user's clicks, the canvas's first Show and the timer's ticks run the
// module's functions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../script/scriptentry.h"
#include "../scriptctl/canvas.h"
#include "../scriptctl/groupbox.h"
#include "../scriptctl/script_label.h"
#include "../scriptctl/script_tab.h"
#include "../scriptctl/timer.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "screen_fixture.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore/zelcore.h"

namespace {

using namespace zelcontrol;
using screen_test::List;
using screen_test::Quoted;
using screen_test::Site;

// Builds the source of the module. The event functions are found by the control's script name, as
// in tab_OnSelectedItem, so each name given to _SetName must match the prefix of its functions;
// the number before it is the name's length, such as 7 for "lblDraw". Each event function counts
// its runs in a global, which Get hands back to the test.
std::string PanelsModule() {
    const std::string tab = List({{"PosLeft", "0"},
                                  {"PosTop", "0"},
                                  {"Width", "300"},
                                  {"Height", "220"},
                                  {"Items", "First;Second;Third"}});
    const std::string a =
        List({{"PosLeft", "10"}, {"PosTop", "60"}, {"Width", "80"}, {"Height", "20"}, {"Text", "A"}});
    // A strip 300 wide and only 6 high along the top edge of the tab control, so that it lies over
    // the tab items and one click can hit both.
    const std::string b = List({{"PosLeft", "0"}, {"PosTop", "0"}, {"Width", "300"}, {"Height", "6"}});
    const std::string grp =
        List({{"PosLeft", "100"}, {"PosTop", "60"}, {"Width", "150"}, {"Height", "80"}, {"Text", "Group"}});
    const std::string draw = List({{"PosLeft", "10"},
                                   {"PosTop", "160"},
                                   {"Width", "60"},
                                   {"Height", "30"},
                                   {"OwnerDraw", "true"},
                                   {"BorderStyle", "CBS_NONE"}});
    // The order inside _OnInitialize matters: the screen is created first because its handle is
    // the parent of the tab control, the canvases and the timer, and the tab control's handle is
    // in turn the parent of the labels and the group box. cnv2 deliberately gets no child-creation
    // function. In "Elapse|2|20|" the middle number is the length of the value, so a longer
    // interval needs both parts changed.
    return "//vdx style=1\n//section main\n"
           "Screen g_screen; TabCtrl tab; Label lblA; Label lblB; Label lblDraw; GroupBox grp;\n"
           "Canvas cnv; Canvas cnv2; Label lblC; TimerCtrl tmr;\n"
           "int g_sel = -1; int g_sels = 0; int g_a = 0; int g_b = 0; int g_creates = 0; int g_ticks = 0;\n"
           "int g_draws = 0;\n"
           "int _OnInitialize(Hwnd h) {\n"
           "  g_screen._SetName(6, \"Panels\");\n"
           "  if (g_screen.Create(h, 0, 0, 460, 340, 0) < 0) return 0;\n"
           "  Hwnd s = g_screen.GetHandle();\n"
           "  tab._SetName(3, \"tab\"); tab.CreateS(s, " +
           Quoted(tab) +
           ");\n"
           "  Hwnd t = tab.GetHandle();\n"
           "  lblA._SetName(4, \"lblA\"); lblA.CreateS(t, " +
           Quoted(a) +
           ");\n"
           "  lblB._SetName(4, \"lblB\"); lblB.CreateS(t, " +
           Quoted(b) +
           ");\n"
           "  grp._SetName(3, \"grp\"); grp.CreateS(t, " +
           Quoted(grp) +
           ");\n"
           "  lblDraw._SetName(7, \"lblDraw\"); lblDraw.CreateS(t, " +
           Quoted(draw) +
           ");\n"
           "  cnv._SetName(3, \"cnv\"); cnv.Create(s, 310, 0, 140, 150, 4); "
           "cnv.put_CreateChildsOnShow(true);\n"
           "  cnv2._SetName(4, \"cnv2\"); cnv2.Create(s, 310, 160, 140, 150, 4);\n"
           "  cnv2.put_CreateChildsOnShow(true);\n"
           "  tmr._SetName(3, \"tmr\"); tmr.CreateS(s, \"Elapse|2|20|\");\n"
           "  return g_screen.OnInitialUpdate();\n"
           "}\n"
           "void tab_OnSelectedItem(int nItem) { g_sel = nItem; ++g_sels; }\n"
           "void lblA_OnClick() { ++g_a; }\n"
           "void lblB_OnClick() { ++g_b; }\n"
           "bool lblDraw_OnDraw(int nHDC) {\n"
           "  ++g_draws; DeviceContext dc(nHDC); dc.SetSolidBrush(0x0000FF); dc.SetSolidPen(0x0000FF, 1);\n"
           "  dc.Rectangle(0, 0, 8, 8); return true;\n"
           "}\n"
           "void cnv_CreateCavasChilds() {\n"
           "  ++g_creates; lblC._SetName(4, \"lblC\"); lblC.Create(cnv.GetHandle(), 5, 5, 50, 20, 0);\n"
           "}\n"
           "void tmr_OnTimer() { ++g_ticks; if (g_ticks == 3) tmr.StopTimer(); }\n"
           "void ShowCanvases() { cnv.Show(true); cnv.Show(false); cnv.Show(true); cnv2.Show(true); }\n"
           "void ShowSecondAgain() { cnv2.Show(true); }\n"
           "void SelectFirst() { tab.SetCurSel(0); }\n"
           "bool StartTicks() { return tmr.StartTimer(); }\n"
           "int Get(int w) { return w == 0 ? g_sel : w == 1 ? g_sels : w == 2 ? g_a : w == 3 ? g_b :\n"
           "  w == 4 ? g_creates : w == 5 ? g_ticks : g_draws; }\n";
}

class ScriptCtlPanels : public ::testing::Test {
protected:
    // Prepares the engine and a folder with Panels.vdx. The hook answers each message box with
    // IDOK, so that an error in the script cannot stop the test at a dialog, and keeps the text
    // for the failure messages.
    void SetUp() override {
        paltest::GuiApp();
        engine_ = VDRunner::GetInstance().m_hEngine;
        ASSERT_NE(engine_, 0u);
        const std::string folder = qbtest::MakeInstallRoot("scriptctl_panels") + "/trade/Screen";
        // The engine comes from the one VDRunner instance, so this path is not private to a test;
        // a test with its own folder has to set the path again before it opens its screen.
        br_RTEseSetVdxPath(engine_, folder.c_str());
        qbtest::WriteFile(folder + "/Panels.vdx", PanelsModule());
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
            boxes_.emplace_back(text);
            return pal::IDOK;
        });
    }
    // The hook holds a pointer to this fixture, so it must be taken out before the fixture is
    // destroyed.
    void TearDown() override { pal::SetMessageBoxHook({}); }

    // with_arg is separate from arg because 0 is a real argument: Get(0) asks for g_sel.
    int Run(const std::string& instance, const char* decl, int arg = 0, bool with_arg = false) {
        return screen_test::Run(engine_, instance, decl, arg, with_arg);
    }

    // Looks through the given list only, not through the children of its members. The first child
    // with the name decides: if it is of another type the cast gives nullptr, the same answer as
    // for a missing name.
    template <class T>
    static T* Find(const std::vector<IVDPUIC*>& children, const std::string& name) {
        for (IVDPUIC* child : children)
            if (*child->GetName() == name) return dynamic_cast<T*>(child);
        return nullptr;
    }

    HVDPRTE engine_ = 0;
    // Texts of the message boxes in the order they came; the first one is printed when a screen
    // fails to open.
    std::vector<std::string> boxes_;
};

TEST_F(ScriptCtlPanels, TabLabelsCanvasAndTimerRunTheModulesFunctions) {
    Site site(500, 360);
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Panels", nullptr);
    ASSERT_NE(unknown, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    void* z = nullptr;
    // The interface comes back as a void pointer, so the cast must name exactly the type that
    // belongs to the number asked for: IZelScreen here, CWnd for the 1 below.
    unknown->QueryInterface(0x8004, &z);
    static_cast<zelcore::IZelScreen*>(z)->SetSite(&site);
    ASSERT_EQ(static_cast<zelcore::IZelScreen*>(z)->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 460, 340), 1)
        << (boxes_.empty() ? "" : boxes_[0]);
    void* wnd = nullptr;
    unknown->QueryInterface(1, &wnd);
    // The cast goes through CWnd because that is the type the void pointer was made from; going
    // straight to buCScreen could give a wrong address if CWnd is not at its start.
    auto* screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
    const std::string module = screen->ModuleName();
    // Reads the module's counters by number: 0 the selected index, 1 the selections, 2 and 3 the
    // clicks on lblA and lblB, 4 the child creations, 5 the ticks, and above that the draws.
    auto get = [&](int which) { return Run(module, "int Get(int w)", which, true); };
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));

    auto* tab = Find<buCTabCtrl>(screen->Children(), "tab");
    ASSERT_NE(tab, nullptr);
    auto* a = Find<buCLabel>(tab->Children(), "lblA");
    auto* b = Find<buCLabel>(tab->Children(), "lblB");
    auto* draw = Find<buCLabel>(tab->Children(), "lblDraw");
    ASSERT_TRUE(a && b && draw && Find<buCGroupBox>(tab->Children(), "grp"));
    EXPECT_EQ(tab->GetItemCount(), 3);
    EXPECT_EQ(tab->Windowless().Children().size(), 4u);  // the labels and the group box
    // With no window handle of its own, a label gets its clicks through the tab control, which is
    // why the clicks below are sent to the tab.
    EXPECT_EQ(a->GetHandle(), 0u);

    // The label's owner draw: the script painted at the label's top-left, through its DC handle.
    pal::RECT draw_rc{};
    draw->GetRect(&draw_rc);
    const QImage image = paltest::Grab(*tab);
    // At least one, not exactly one, since showing the window may already have painted the label
    // before the grab.
    EXPECT_GE(get(6), 1);
    // The script's 0x0000FF is red because the low byte of a COLORREF is the red part. The script
    // fills 8 by 8 pixels, so the offset 3,3 lies inside the square and 20,20 outside it, though
    // still on the 60 by 30 label.
    EXPECT_EQ(paltest::PixelAt(image, draw_rc.left + 3, draw_rc.top + 3), pal::RGB(255, 0, 0));
    EXPECT_NE(paltest::PixelAt(image, draw_rc.left + 20, draw_rc.top + 20), pal::RGB(255, 0, 0));

    // A click on a tab runs OnSelectedItem with its index.
    pal::RECT second{}, third{}, strip{};
    ASSERT_TRUE(tab->GetItemRect(1, &second));
    ASSERT_TRUE(tab->GetItemRect(2, &third));
    b->GetRect(&strip);
    // The click goes 2 pixels above the bottom of the tab item. The strip must end higher than
    // that, or lblB would take the click and its counter would already be 1 in the next step.
    ASSERT_LT(strip.bottom, second.bottom - 2);
    paltest::Click(*tab, pal::POINT{(second.left + second.right) / 2, second.bottom - 2});
    // Waiting for a count of exactly 1 also shows that creating and filling the tab control ran no
    // selection event.
    ASSERT_TRUE(paltest::WaitUntil([&] { return get(1) == 1; }));
    EXPECT_EQ(get(0), 1);

    // A click on a label runs its OnClick and selects the tab under it.
    const int y = std::max(strip.top, third.top) + 1;
    ASSERT_LT(y, strip.bottom);
    paltest::Click(*tab, pal::POINT{(third.left + third.right) / 2, y});
    ASSERT_TRUE(paltest::WaitUntil([&] { return get(3) == 1; }));
    ASSERT_TRUE(paltest::WaitUntil([&] { return get(1) == 2; }));
    EXPECT_EQ(get(0), 2);
    pal::RECT a_rc{};
    a->GetRect(&a_rc);
    paltest::Click(*tab, pal::POINT{a_rc.left + 5, a_rc.top + 5});
    ASSERT_TRUE(paltest::WaitUntil([&] { return get(2) == 1; }));

    // SetCurSel from the script runs nothing.
    EXPECT_GT(Run(module, "void SelectFirst()"), -1000);
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_EQ(get(1), 2);

    // The canvas makes its children once, at its first Show. The one without a function stays
    // hidden at that first Show and shows at the next, with no new look-up.
    auto* cnv = Find<buCCanvas>(screen->Children(), "cnv");
    auto* cnv2 = Find<buCCanvas>(screen->Children(), "cnv2");
    ASSERT_TRUE(cnv && cnv2);
    EXPECT_FALSE(cnv->IsWindowVisible());
    // The script shows cnv, hides it and shows it again, then shows cnv2 once. A creation at each
    // Show would make the counter 2.
    EXPECT_GT(Run(module, "void ShowCanvases()"), -1000);
    EXPECT_EQ(get(4), 1);
    EXPECT_TRUE(cnv->IsWindowVisible());
    ASSERT_EQ(cnv->Windowless().Children().size(), 1u);
    EXPECT_EQ(*cnv->Windowless().Children()[0]->GetName(), "lblC");
    EXPECT_FALSE(cnv2->IsWindowVisible());
    EXPECT_GT(Run(module, "void ShowSecondAgain()"), -1000);
    EXPECT_TRUE(cnv2->IsWindowVisible());
    EXPECT_EQ(get(4), 1);

    // The timer ticks into the script until the script stops it.
    EXPECT_EQ(Run(module, "bool StartTicks()") & 0xFF, 1);
    ASSERT_TRUE(paltest::WaitUntil([&] { return get(5) >= 3; }, 20000));
    // The script stops the timer inside its third tick, so once the count has reached 3 no timer
    // is left running.
    EXPECT_EQ(buCTimer::RunningTimerCount(), 0u);

    // The window is destroyed while the reference is still held; after Release neither screen nor
    // the controls found through it may be used.
    screen->DestroyWindow();
    unknown->Release();
}

// The child-creation function is found by its name, whatever it returns: one that gives an int
// makes the children at the first Show. One that asks for arguments cannot be run and counts as
// missing: that Show leaves the canvas hidden, the next shows it. Beside an overload with
// arguments, the one without is run.
TEST_F(ScriptCtlPanels, CanvasFindsItsChildCreationByName) {
    const std::string folder = qbtest::MakeInstallRoot("scriptctl_lazy") + "/trade/Screen";
    // Replaces the folder that SetUp gave the engine, so that "Lazy" is looked up here.
    br_RTEseSetVdxPath(engine_, folder.c_str());
    // Each creation function adds its own amount, 1, 10, 100 or 1000, so the sum in g_creates
    // tells which of them ran and how often.
    qbtest::WriteFile(
        folder + "/Lazy.vdx",
        "//vdx style=1\n//section main\n"
        "Screen g_screen; Canvas cnv; Canvas cnvArgs; Canvas cnvBoth; Label lblC; int g_creates = 0;\n"
        "int _OnInitialize(Hwnd h) {\n"
        "  g_screen._SetName(4, \"Lazy\");\n"
        "  if (g_screen.Create(h, 0, 0, 300, 160, 0) < 0) return 0;\n"
        "  Hwnd s = g_screen.GetHandle();\n"
        "  cnv._SetName(3, \"cnv\"); cnv.Create(s, 0, 0, 140, 150, 4);\n"
        "  cnv.put_CreateChildsOnShow(true);\n"
        "  cnvArgs._SetName(7, \"cnvArgs\"); cnvArgs.Create(s, 150, 0, 140, 150, 4);\n"
        "  cnvArgs.put_CreateChildsOnShow(true);\n"
        "  cnvBoth._SetName(7, \"cnvBoth\"); cnvBoth.Create(s, 0, 0, 50, 50, 4);\n"
        "  cnvBoth.put_CreateChildsOnShow(true);\n"
        "  return g_screen.OnInitialUpdate();\n"
        "}\n"
        "int cnv_CreateCavasChilds() {\n"
        "  ++g_creates; lblC._SetName(4, \"lblC\"); lblC.Create(cnv.GetHandle(), 5, 5, 50, 20, 0);\n"
        "  return 1;\n"
        "}\n"
        "void cnvArgs_CreateCavasChilds(int n) { g_creates += 100; }\n"
        "void cnvBoth_CreateCavasChilds(int n) { g_creates += 1000; }\n"
        "void cnvBoth_CreateCavasChilds() { g_creates += 10; }\n"
        "void ShowAll() { cnv.Show(true); cnv.Show(true); cnvArgs.Show(true); cnvBoth.Show(true); }\n"
        "void ShowArgsAgain() { cnvArgs.Show(true); }\n"
        "int Get() { return g_creates; }\n");
    Site site(400, 260);
    zelcore::IZelUnknown* unknown = nullptr;
    // Returns the screen and fills in the reference that the test must release at its end.
    buCScreen* screen = screen_test::StartScreen(site, "Lazy", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    const std::string module = screen->ModuleName();
    auto* cnv = Find<buCCanvas>(screen->Children(), "cnv");
    auto* with_args = Find<buCCanvas>(screen->Children(), "cnvArgs");
    auto* both = Find<buCCanvas>(screen->Children(), "cnvBoth");
    ASSERT_TRUE(cnv && with_args && both);

    EXPECT_GT(Run(module, "void ShowAll()"), -1000);
    // 11 is 1 from cnv and 10 from the cnvBoth function without arguments. A second creation by
    // cnv's repeated Show would give 12, and a run of either function with arguments would add 100
    // or 1000.
    EXPECT_EQ(Run(module, "int Get()"), 11);
    EXPECT_TRUE(both->IsWindowVisible());
    EXPECT_TRUE(cnv->IsWindowVisible());
    ASSERT_EQ(cnv->Windowless().Children().size(), 1u);
    EXPECT_EQ(*cnv->Windowless().Children()[0]->GetName(), "lblC");
    EXPECT_FALSE(with_args->IsWindowVisible());
    EXPECT_GT(Run(module, "void ShowArgsAgain()"), -1000);
    EXPECT_TRUE(with_args->IsWindowVisible());
    // Still 11: the second Show made cnvArgs visible without running its function, which would
    // have made it 111.
    EXPECT_EQ(Run(module, "int Get()"), 11);

    screen->DestroyWindow();
    unknown->Release();
}

}  // namespace
