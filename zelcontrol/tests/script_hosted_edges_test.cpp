// Edges of hosted builder modules: a prepared modal dialog whose start function suspends itself,
// the design rectangle of a dialog the script placed, calls from a host without script by call
// kind and by long array-element names.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../script/scriptentry.h"
#include "../script/scriptmodule.h"
#include "../script/scriptregistry.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "screen_fixture.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore/zelcore.h"

namespace hosted_edges {

using namespace zelcontrol;
using screen_test::Site;

// The script's start function of a prepared modal dialog suspends itself; a timer resumes it.
bool g_resumed = false;
int g_resume_result = 12345;
void EdgePauseForTimer() {
    const HVDPRTECTX ctx = br_RTEscSuspendActive(false);
    if (ctx == 0) return;
    QTimer::singleShot(20, [ctx] {
        g_resume_result = br_RTEscResume(ctx);
        g_resumed = true;
    });
}

const char* const kControlStart =
    "//vdx style=2\n//section main\n"
    "Control ctl;\n"
    "int _OnInitialize(Hwnd h) { ctl._SetName(3, \"ctl\");\n"
    "  if (ctl.Create(h, 0, 0, 120, 80, 0) < 0) return -1; return ctl.OnInitialUpdate(); }\n";

class HostedEdges : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        engine_ = VDRunner::GetInstance().m_hEngine;
        ASSERT_NE(engine_, 0u);
        folder_ = qbtest::MakeInstallRoot("hostededges") + "/trade/Screen";
        br_RTEseSetVdxPath(engine_, folder_.c_str());
    }

    int Run(const std::string& instance, const char* decl) {
        return screen_test::Run(engine_, instance, decl);
    }

    buCScreen* StartScreen(Site& site, const char* module, zelcore::IZelUnknown** unknown) {
        return screen_test::StartScreen(site, module, unknown);
    }

    HVDPRTE engine_ = 0;
    std::string folder_;
};

// DoModalEx runs the module's "void _OnDoModalEx()" and leaves its context alone: a start
// function that suspends itself goes on to its end while the dialog runs.
TEST_F(HostedEdges, PreparedModalDialogLetsItsSuspendedStartFunctionEnd) {
    asIScriptEngine* as = br_RTEseGetASEngine(engine_);
    if (as->GetGlobalFunctionByDecl("void EdgePauseForTimer()") == nullptr) {
        ASSERT_GE(
            as->RegisterGlobalFunction("void EdgePauseForTimer()", AngelScript::asFUNCTION(EdgePauseForTimer),
                                       AngelScript::asCALL_CDECL),
            0);
    }
    qbtest::WriteFile(folder_ + "/edge.wait.vdx",
                      std::string(kControlStart) +
                          "int g_after = 0;\n"
                          "void _OnDoModalEx() { EdgePauseForTimer(); g_after = 1; }\n"
                          "int After() { return g_after; }\n"
                          "void Ok() { ctl.OnOK(); }\n");
    qbtest::WriteFile(
        folder_ + "/EdgeWait.vdx",
        "//vdx style=1\n//section main\n"
        "Screen g_screen; DialogCtrl dlg;\n"
        "int _OnInitialize(Hwnd h) { g_screen._SetName(8, \"EdgeWait\");\n"
        "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
        "  dlg._SetName(3, \"dlg\"); String m = \"edge.wait\"; dlg.put_ModuleName(m);\n"
        "  return g_screen.OnInitialUpdate(); }\n"
        "int Prepared() { return dlg.CreateDialogEx(g_screen.GetHandle(), \"P\", 10, 10, 0) ? 1 : 0; "
        "}\n"
        "int Again() { return int(dlg.DoModalEx()); }\n"
        "void Close() { dlg.DestroyDialog(); }\n");
    Site site(400, 300);
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = StartScreen(site, "EdgeWait", &unknown);
    ASSERT_NE(screen, nullptr);
    const std::string module = screen->ModuleName();
    ASSERT_EQ(Run(module, "int Prepared()"), 1);

    g_resumed = false;
    g_resume_result = 12345;
    int after = -1;
    screen_test::WhenModalShown(screen, [&](buCDialogCtrl* dialog) {
        const std::string instance = dialog->GetInstanceName();
        paltest::WaitUntil([] { return g_resumed; }, 30000);
        after = Run(instance, "int After()");
        Run(instance, "void Ok()");
    });
    EXPECT_EQ(Run(module, "int Again()"), 1);
    EXPECT_TRUE(g_resumed);
    EXPECT_EQ(g_resume_result, VDPRTE_EXEC_FINISHED);  // the suspended start function went on
    EXPECT_EQ(after, 1);
    Run(module, "void Close()");
    screen->DestroyWindow();
    unknown->Release();
}

// A dialog placed by CreateDialog keeps the place and size it was given as its design values
// (the dialog moves and sizes itself through its own MoveAndResize): the getters read them, and
// a later put_PosTop keeps the dialog's left edge.
TEST_F(HostedEdges, DialogPlacedByTheScriptKeepsItsDesignRectangle) {
    qbtest::WriteFile(folder_ + "/edge.place.vdx", kControlStart);
    qbtest::WriteFile(folder_ + "/EdgePlace.vdx",
                      "//vdx style=1\n//section main\n"
                      "Screen g_screen; DialogCtrl dlg;\n"
                      "int _OnInitialize(Hwnd h) { g_screen._SetName(9, \"EdgePlace\");\n"
                      "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
                      "  dlg._SetName(3, \"dlg\"); String m = \"edge.place\"; dlg.put_ModuleName(m);\n"
                      "  return g_screen.OnInitialUpdate(); }\n"
                      "int Open() { return dlg.CreateDialog(g_screen.GetHandle(), \"M\", 30, 40) ? 1 : 0; }\n"
                      "int Left() { return dlg.get_PosLeft(); }\n"
                      "int Top() { return dlg.get_PosTop(); }\n"
                      "int Width() { return dlg.get_Width(); }\n"
                      "int Height() { return dlg.get_Height(); }\n"
                      "void Lower() { dlg.put_PosTop(60); }\n"
                      "void Close() { dlg.DestroyDialog(); }\n");
    Site site(400, 300);
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = StartScreen(site, "EdgePlace", &unknown);
    ASSERT_NE(screen, nullptr);
    const std::string module = screen->ModuleName();
    ASSERT_EQ(Run(module, "int Open()"), 1);
    ASSERT_EQ(screen->Floating().size(), 1u);
    auto* dialog = dynamic_cast<buCDialogCtrl*>(screen->Floating().front());
    ASSERT_NE(dialog, nullptr);
    pal::RECT placed{};
    dialog->GetWindowRect(&placed);
    ASSERT_EQ(placed.left, 30);
    ASSERT_EQ(placed.top, 40);

    struct Case {
        const char* getter;
        int expected;
    };
    const Case cases[] = {
        {"int Left()", 30},
        {"int Top()", 40},
        {"int Width()", static_cast<int>(placed.right - placed.left)},
        {"int Height()", static_cast<int>(placed.bottom - placed.top)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(module, c.getter), c.expected) << c.getter;

    Run(module, "void Lower()");
    pal::RECT lowered{};
    dialog->GetWindowRect(&lowered);
    EXPECT_EQ(lowered.left, 30);  // only the top moves
    EXPECT_EQ(lowered.top, 60);
    Run(module, "void Close()");
    screen->DestroyWindow();
    unknown->Release();
}

// A host without script: a call of kind 1 or 2 (a reply or a publication) runs without a
// result and reports that it ran, also when the function fails; any other kind that fails
// reports 1.
TEST_F(HostedEdges, InvokeMemberByCallKindWhenTheFunctionFails) {
    qbtest::WriteFile(folder_ + "/edge.fail.vdx",
                      std::string(kControlStart) + "void Fails() { int z = 0; int q = 1 / z; }\n");
    paltest::HostWindow host(300, 200);
    IVDPCtrl* ctrl = zelCreateVDPCtrl();
    ASSERT_NE(ctrl, nullptr);
    auto* part = dynamic_cast<CScreenPartCtrl*>(ctrl);
    ASSERT_GT(static_cast<IVDPUIC*>(part)->Create(host.m_hWnd, 0, 0, 200, 100, 0), 0);
    ctrl->LoadModule("edge.fail");
    ASSERT_TRUE(part->IsModuleRunning());

    struct Case {
        pal::WORD kind;
        int expected;
    };
    const Case cases[] = {{1, 0}, {2, 0}, {3, 1}, {0xFFFF, 1}};
    for (const Case& c : cases) {
        MemberCallInfo call;
        std::snprintf(call.szFunction, sizeof(call.szFunction), "void Fails()");
        call.wCallKind = c.kind;
        EXPECT_EQ(ctrl->InvokeMember(&call), c.expected) << "kind " << c.kind;
        EXPECT_EQ(call.pResult, nullptr);
    }
    part->UnknownPart()->Release();
}

// A host without script calls the event function of a control-array element: the declaration
// gets "uint unArrayIndex" in front of its parameters; a name of up to 260 bytes and a
// parameter text of up to 260 characters are looked up, so a declaration longer than 260
// characters in all is found.
TEST_F(HostedEdges, InvokeMemberFindsALongArrayElementFunction) {
    struct Case {
        std::size_t name_length;
    };
    const Case cases[] = {{200}, {230}, {240}};
    for (const Case& c : cases) {
        const std::string name(c.name_length, 'k');
        qbtest::WriteFile(folder_ + "/edge.keys.vdx",
                          std::string(kControlStart) + "uint g_index = 0; int g_a = 0;\n" + "void " + name +
                              "(uint unArrayIndex, int a) { g_index = unArrayIndex; g_a = a; }\n"
                              "int Seen() { return int(g_index) * 100 + g_a; }\n");
        paltest::HostWindow host(300, 200);
        IVDPCtrl* ctrl = zelCreateVDPCtrl();
        ASSERT_NE(ctrl, nullptr);
        auto* part = dynamic_cast<CScreenPartCtrl*>(ctrl);
        ASSERT_GT(static_cast<IVDPUIC*>(part)->Create(host.m_hWnd, 0, 0, 200, 100, 0), 0);
        ctrl->LoadModule("edge.keys");
        ASSERT_TRUE(part->IsModuleRunning());

        pal::VARIANT arg;
        arg.vt = pal::VT_I4;
        arg.lVal = 7;
        MemberCallInfo call;
        std::snprintf(call.szFunction, sizeof(call.szFunction), "void %s(int a)", name.c_str());
        call.nArrayElement = 1;
        call.nArrayIndex = 3;
        call.args.rgvarg = &arg;
        call.args.cArgs = 1;
        const std::string declaration = "void " + name + "(uint unArrayIndex, int a)";
        EXPECT_EQ(ctrl->InvokeMember(&call), 0) << "declaration of " << declaration.size() << " characters";
        EXPECT_EQ(Run(part->GetInstanceName(), "int Seen()"), 307) << declaration.size();
        part->UnknownPart()->Release();
    }
}

}  // namespace hosted_edges
