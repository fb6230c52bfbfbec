// The loop that pumps window messages while a tab event's script call is suspended.

#include <gtest/gtest.h>

#include <angelscript.h>

#include <string>

#include "pal/message.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "script.h"
#include "vdprte/vdprte.h"

namespace {

HVDPRTECTX g_suspendedCall = 0;
void SuspendTheCall() {
    g_suspendedCall = br_RTEscSuspendActive(false);
}
void ResumeTheCall(pal::HWND, pal::UINT, pal::UINT_PTR id, pal::DWORD) {
    pal::KillTimer(0, id);
    br_RTEscResume(g_suspendedCall);
}
void QuitAsFallback(pal::HWND, pal::UINT, pal::UINT_PTR id, pal::DWORD) {
    pal::KillTimer(0, id);
    pal::PostQuitMessage(99);
}

// The call is resumed by a timer inside the loop and finishes: its state. A quit posted while
// it is suspended ends the loop with -1 and reaches the loop outside; the call stays suspended.
TEST(CompositeScriptLoop, PumpsUntilTheCallEndsAndPassesTheQuitOn) {
    paltest::GuiApp();
    const HVDPRTE engine = br_RTECreate(0, 0, false);
    ASSERT_NE(engine, 0u);
    ASSERT_GE(
        br_RTEseGetASEngine(engine)->RegisterGlobalFunction(
            "void SuspendTheCall()", AngelScript::asFUNCTION(SuspendTheCall), AngelScript::asCALL_CDECL),
        0);
    const std::string folder = qbtest::MakeInstallRoot("loop") + "/trade/Screen";
    qbtest::WriteFile(folder + "/Loop.vdx",
                      "//vdx style=1\n//section main\n"
                      "int g_step = 0;\n"
                      "int Step() { g_step = 1; SuspendTheCall(); g_step = 2; return 7; }\n");
    br_RTEseSetVdxPath(engine, folder.c_str());
    std::string instance;
    ASSERT_EQ(br_RTEseLoadModule(engine, "Loop", &instance), 0);

    struct Case {
        bool quit;
        int state;
    };
    const Case cases[] = {{false, 0}, {true, -1}};
    for (const Case& c : cases) {
        int type = -1;
        const int fn = br_RTEseGetScriptFunctionIDByDecl(engine, instance.c_str(), "int Step()", &type);
        const HVDPRTECTX ctx = br_RTEseCreateContext(engine);
        ASSERT_GE(br_RTEscPrepare_NEW(ctx, fn, nullptr, 0), 0);
        ASSERT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_SUSPENDED) << c.quit;
        if (c.quit)
            pal::PostQuitMessage(5);
        else
            ASSERT_NE(pal::SetTimer(0, 0, 30, ResumeTheCall), 0u);
        EXPECT_EQ(zelcomposite::RunScriptContext(ctx), c.state) << c.quit;
        if (c.quit) {
            // The quit was posted again: the next loop ends at once with its code.
            ASSERT_NE(pal::SetTimer(0, 0, 10000, QuitAsFallback), 0u);
            EXPECT_EQ(pal::RunMessageLoop(), 5);
            EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_EXEC_SUSPENDED);
            br_RTEscResume(ctx);
        } else {
            EXPECT_EQ(br_RTEscGetReturnDWord(ctx), 7u);
        }
        EXPECT_EQ(br_RTEscGetState(ctx), 0);
        br_RTEscRelease(ctx);
    }
    br_RTEseRelease(engine);
}

}  // namespace
