// Corners of the two script container windows. The Control of a builder module of kind
// Control runs the script functions of its own events where it differs from the screen: server
// replies and publications are left to the engine while the module's function waits, and there
// is no second look-up with "bool" in place of "uint" for texts that name "OnActivate" (that one
// is the screen's). The screen, stepped to another font size by its frame, sizes itself as a
// script resize does and so asks its frame to fit it.

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

#include "../script/scriptentry.h"
#include "../script/scriptmodule.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "rolbase/rolbase.h"
#include "screen_fixture.h"
#include "zelcontrol/scriptscreen.h"

namespace {

using namespace zelcontrol;

// A native function of the tests: suspends the running call (the caller keeps its context) and
// resumes it from a timer.
int g_held = 0;
int g_resumed = 0;
void HoldUntilTimer() {
    const HVDPRTECTX ctx = br_RTEscSuspendActive(false);
    if (ctx == 0) return;
    ++g_held;
    QTimer::singleShot(20, [ctx] {
        br_RTEscResume(ctx);
        ++g_resumed;
    });
}

const char* const kReplyView =
    "//vdx style=2\n//section main\n"
    "Control ctl; int g_rp = 0; int g_act = 0;\n"
    "int _OnInitialize(Hwnd h) { ctl._SetName(3, \"ctl\");\n"
    "  if (ctl.Create(h, 0, 0, 120, 80, 0) < 0) return -1; return ctl.OnInitialUpdate(); }\n"
    "void ctl_OnWexRp(int nRqID, uint unParam) { HoldUntilTimer(); g_rp = nRqID; }\n"
    "void ctl_OnActivate(int nScreenNO, bool bStyle) { ++g_act; }\n"
    "int Rp() { return g_rp; }\n"
    "int Act() { return g_act; }\n";

class ControlDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        engine_ = VDRunner::GetInstance().m_hEngine;
        ASSERT_NE(engine_, 0u);
        asIScriptEngine* as = br_RTEseGetASEngine(engine_);
        if (as->GetGlobalFunctionByDecl("void HoldUntilTimer()") == nullptr) {
            ASSERT_GE(
                as->RegisterGlobalFunction("void HoldUntilTimer()", AngelScript::asFUNCTION(HoldUntilTimer),
                                           AngelScript::asCALL_CDECL),
                0);
        }
        folder_ = qbtest::MakeInstallRoot("ctldispatch") + "/trade/Screen";
        br_RTEseSetVdxPath(engine_, folder_.c_str());
        qbtest::WriteFile(folder_ + "/reply.view.vdx", kReplyView);
        host_ = std::make_unique<paltest::HostWindow>(300, 200);
        ctrl_ = zelCreateVDPCtrl();
        ASSERT_NE(ctrl_, nullptr);
        part_ = dynamic_cast<CScreenPartCtrl*>(ctrl_);
        ASSERT_NE(part_, nullptr);
        ASSERT_GT(static_cast<IVDPUIC*>(part_)->Create(host_->m_hWnd, 0, 0, 200, 100, 0), 0);
        ctrl_->LoadModule("reply.view");
        ASSERT_TRUE(part_->IsModuleRunning());
        control_ = dynamic_cast<buCControl*>(part_->GetRootControl());
        ASSERT_NE(control_, nullptr);
        ASSERT_TRUE(control_->IsInitialized());
    }
    void TearDown() override {
        if (part_ != nullptr) {
            part_->DestroyWindow();
            part_->UnknownPart()->Release();
        }
    }
    int Run(const char* decl) { return screen_test::Run(engine_, part_->GetInstanceName(), decl); }

    HVDPRTE engine_ = 0;
    std::string folder_;
    std::unique_ptr<paltest::HostWindow> host_;
    IVDPCtrl* ctrl_ = nullptr;
    CScreenPartCtrl* part_ = nullptr;
    buCControl* control_ = nullptr;
};

// A server reply (call kind 1) whose function waits: the Control leaves the waiting call to the
// engine and its reply handler returns at once; the function ends when it is resumed.
TEST_F(ControlDispatch, AReplyWhoseFunctionWaitsIsLeftToTheEngine) {
    g_held = 0;
    g_resumed = 0;
    control_->SendMessage(WM_WEX_RP_SCRIPT, 7, 0);
    EXPECT_EQ(g_held, 1);
    // Nothing ran the application's events meanwhile: the call is still waiting.
    EXPECT_EQ(g_resumed, 0) << "the reply handler pumped messages until the call was resumed";
    EXPECT_EQ(Run("int Rp()"), g_resumed == 0 ? 0 : 7);
    ASSERT_TRUE(paltest::WaitUntil([] { return g_resumed == 1; }, 30000));
    EXPECT_EQ(Run("int Rp()"), 7);
}

// The Control knows no "OnActivate" retry with bool in place of uint: a text that names a
// uint parameter finds no function declared with bool.
TEST_F(ControlDispatch, NoBoolRetryForActivationTexts) {
    pal::VARIANT args[2];
    args[0].vt = pal::VT_I4;
    args[0].lVal = 5;
    args[1].vt = pal::VT_UI4;
    args[1].ulVal = 2;
    ScriptCallInfo call;
    call.Reset();
    std::snprintf(call.szFunction, sizeof(call.szFunction),
                  "void ctl_OnActivate(int nScreenNO, uint unActivateStyle)");
    call.args.rgvarg = args;
    call.args.cArgs = 2;
    control_->SendMessage(UM_SCRIPTEVENT, 0, reinterpret_cast<pal::LPARAM>(&call));
    EXPECT_EQ(Run("int Act()"), 0);
    EXPECT_EQ(call.pResult, nullptr);
}

// A screen and its frame when the frame's font size steps the screen's text size: the screen
// sizes itself to its basic size at the new scale as a script resize does, so the frame is asked
// to fit its client area to it (the site's ResizeClient), at the start with a font size other
// than 9, at the frame's font-size command 19 and at the reset command 18.
TEST(ScreenFontStep, TheFrameIsAskedToFitTheSteppedScreen) {
    paltest::GuiApp();
    const HVDPRTE engine = VDRunner::GetInstance().m_hEngine;
    ASSERT_NE(engine, 0u);
    const std::string folder = qbtest::MakeInstallRoot("fontstep") + "/trade/Screen";
    br_RTEseSetVdxPath(engine, folder.c_str());
    qbtest::WriteFile(
        folder + "/Stepped.vdx",
        "//vdx style=1\n//section main\n"
        "Screen g_screen;\n"
        "int _OnInitialize(Hwnd h) { g_screen._SetName(7, \"Stepped\");\n"
        "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0; return g_screen.OnInitialUpdate(); "
        "}\n");
    struct Case {
        const char* what;
        int start_font;  // the frame's font size when the screen starts
        int command;     // 0: none; else the frame's screen command sent after the start
        int param;
    };
    const Case cases[] = {
        {"start with font size 10", 10, 0, 0},
        {"command 19 with font size 10", 9, 19, 10},
        {"command 18 at font size 9", 9, 18, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen_test::Site site(400, 300);
        zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Stepped", nullptr);
        ASSERT_NE(unknown, nullptr);
        void* z = nullptr;
        ASSERT_EQ(unknown->QueryInterface(0x8004, &z), pal::S_OK);
        auto* screen = static_cast<zelcore::IZelScreen*>(z);
        tbi_SetFontSize(screen->GetHTBI(), c.start_font);
        screen->SetSite(&site);
        ASSERT_EQ(screen->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 300, 200), 1);
        void* wnd = nullptr;
        unknown->QueryInterface(1, &wnd);
        auto* script_screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
        ASSERT_TRUE(script_screen->IsInitialized());
        const std::size_t before = c.command == 0 ? 0 : site.resized.size();
        if (c.command != 0) script_screen->SendMessage(UM_SCREENCOMMAND, c.command, c.param);
        EXPECT_EQ(site.resized.size(), before + 1);
        if (site.resized.size() == before + 1) {
            const double* scale = script_screen->GetScale();
            EXPECT_EQ(site.resized.back(),
                      std::make_pair(static_cast<int>(300 * scale[0]), static_cast<int>(200 * scale[1])));
        }
        script_screen->DestroyWindow();
        unknown->Release();
    }
}

}  // namespace
