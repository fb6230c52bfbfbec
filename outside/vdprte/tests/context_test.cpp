// Function types, auto-release, return variables, suspended calls and the Screen global.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pal/com/bstr.h"
#include "pal/com/variant.h"
#include "pal/text.h"
#include "vdprte_fixture.h"

namespace {

using vdprte_test::EngineRef;
using vdprte_test::Prepare;
using vdprte_test::ScreenFolder;
using vdprte_test::WriteModule;

// Native functions the scripts call: suspend the running call (kept or not) and report the
// running call's function type.
HVDPRTECTX g_suspended = 0;
// Suspends without keeping, so Execute reports SUSPENDED and the context stays with the caller.
// The handle is stored for the test to compare.
void SuspendHere() {
    g_suspended = br_RTEscSuspendActive(false);
}
// Suspends and keeps, so Execute reports KEPT and the engine releases the context once the resumed
// call ends.
void SuspendKept() {
    g_suspended = br_RTEscSuspendActive(true);
}
// Starts at -1, which differs from the 0 reported outside a call, so a script that never reached
// SeeType would be noticed.
int g_seen_type = -1;
void SeeType() {
    g_seen_type = br_RTEGetActiveFuncType();
}

class VdprteContexts : public ::testing::Test {
protected:
    void SetUp() override {
        // The native functions are registered before LoadScript because the script's source calls
        // them by name.
        asIScriptEngine* as = br_RTEseGetASEngine(engine_);
        ASSERT_NE(as, nullptr);
        ASSERT_GE(as->RegisterGlobalFunction("void SuspendHere()", AngelScript::asFUNCTION(SuspendHere),
                                             AngelScript::asCALL_CDECL),
                  0);
        ASSERT_GE(as->RegisterGlobalFunction("void SuspendKept()", AngelScript::asFUNCTION(SuspendKept),
                                             AngelScript::asCALL_CDECL),
                  0);
        ASSERT_GE(as->RegisterGlobalFunction("void SeeType()", AngelScript::asFUNCTION(SeeType),
                                             AngelScript::asCALL_CDECL),
                  0);
        // The small functions cover one result width each. Step changes g_step on both sides of
        // its suspension, and Fail divides by a variable holding zero to raise an exception at run
        // time.
        instance_ =
            vdprte_test::LoadScript(engine_, "Ctx",
                                    "int g_step = 0;\n"
                                    "int Step() { g_step = 1; SuspendHere(); g_step = 2; return 7; }\n"
                                    "int Kept() { SuspendKept(); return 8; }\n"
                                    "int Typed() { SeeType(); return 1; }\n"
                                    "int Fail() { int z = 0; return 1 / z; }\n"
                                    "int Steps() { return g_step; }\n"
                                    "bool Yes() { return true; }\n"
                                    "int8 Neg() { return -3; }\n"
                                    "uint16 Word() { return 65000; }\n"
                                    "int64 Big() { return -5000000000; }\n"
                                    "double Half() { return 0.5; }\n"
                                    "String Title() { return \"한글\"; }\n"
                                    "void Nothing() {}\n");
    }

    // Prepares `decl` and gives the VARIANT for its result.
    HVDPRTECTX PrepareInto(const char* decl, pal::VARIANT* v) {
        // The look-up also gives the type of the result, which SetReturnVar needs along with the
        // variable. The variable must outlive the call or be detached first, and the caller
        // releases the context. EXPECT is used because gtest's ASSERT macros cannot return from a
        // function with a result.
        int type = -1;
        const int fn = br_RTEseGetScriptFunctionIDByDecl(engine_, instance_.c_str(), decl, &type);
        EXPECT_GE(fn, 0) << decl;
        HVDPRTECTX ctx = br_RTEseCreateContext(engine_);
        EXPECT_GE(br_RTEscPrepare_NEW(ctx, fn, nullptr, 0), 0);
        br_RTEscSetReturnVar(ctx, type, v);
        return ctx;
    }

    EngineRef engine_;
    std::string instance_;
};

TEST_F(VdprteContexts, ReturnVariableTakesTheResultByItsWidth) {
    struct Case {
        const char* decl;
        pal::VARTYPE vt;
    };
    // Each declaration is paired with the VARIANT type its result must arrive as. A void function
    // has to leave VT_EMPTY.
    const Case cases[] = {
        {"bool Yes()", pal::VT_BOOL},     {"int8 Neg()", pal::VT_I1},        {"uint16 Word()", pal::VT_UI2},
        {"int64 Big()", pal::VT_I8},      {"double Half()", pal::VT_R8},     {"int Steps()", pal::VT_I4},
        {"String Title()", pal::VT_BSTR}, {"void Nothing()", pal::VT_EMPTY},
    };
    for (const Case& c : cases) {
        pal::VARIANT v;
        v.vt = pal::VT_I4;  // cleared before the result goes in
        HVDPRTECTX ctx = PrepareInto(c.decl, &v);
        EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED) << c.decl;
        EXPECT_EQ(v.vt, c.vt) << c.decl;
        // The context is released before the value is read, which shows that the result, the
        // string included, does not depend on it.
        br_RTEscRelease(ctx);
        switch (v.vt) {
            case pal::VT_BOOL:
                // VARIANT_TRUE is -1 in 16 bits, not 1, so a script's true has to be converted
                // rather than copied.
                EXPECT_EQ(v.boolVal, pal::VARIANT_TRUE);
                break;
            case pal::VT_I1:
                EXPECT_EQ(v.cVal, -3);
                break;
            case pal::VT_UI2:
                // 65000 needs all 16 bits unsigned. Read as a signed value it would be -536.
                EXPECT_EQ(v.uiVal, 65000);
                break;
            case pal::VT_I8:
                // The number does not fit in 32 bits. Cut to that width it would come out as
                // -705032704.
                EXPECT_EQ(v.llVal, -5000000000LL);
                break;
            case pal::VT_R8:
                EXPECT_EQ(v.dblVal, 0.5);
                break;
            case pal::VT_BSTR:
                // The module's UTF-8 text reaches the script as CP949 and comes back as it was.
                EXPECT_EQ(pal::FromCp949(pal::com::BstrToCp949(v.bstrVal)), "한글");
                break;
            default:
                break;
        }
        // Frees the BSTR of the string case before the next round.
        pal::VariantClear(&v);
    }
}

TEST_F(VdprteContexts, FailedCallLeavesTheVariableEmpty) {
    pal::VARIANT v;
    HVDPRTECTX ctx = PrepareInto("int Fail()", &v);
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_EXCEPTION);
    // The two functions use different codes for the same failure: Execute returns the exception
    // result, GetState the failed state.
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_STATE_FAILED);
    EXPECT_EQ(v.vt, pal::VT_EMPTY);
    br_RTEscRelease(ctx);
}

TEST_F(VdprteContexts, FunctionTypeIsSeenByTheCallAndSetsAutoRelease) {
    // Type 3: the caller keeps its reference.
    HVDPRTECTX ctx = Prepare(engine_, instance_, "int Typed()");
    // The type is set after Prepare and before Execute, so that the running script can see it.
    br_RTEscSetFuncType(ctx, 3);
    EXPECT_EQ(br_RTEscGetFuncType(ctx), 3);
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED);
    // SeeType stored this from inside the call, so the type was visible while the script ran.
    EXPECT_EQ(g_seen_type, 3);
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_EXEC_FINISHED);
    // 0 is the count left, so the caller held the last reference.
    EXPECT_EQ(br_RTEscRelease(ctx), 0);

    // Type 1 (a server reply): the engine ends the context when the call is over.
    ctx = Prepare(engine_, instance_, "int Typed()");
    br_RTEscSetFuncType(ctx, 1);
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED);
    EXPECT_EQ(g_seen_type, 1);
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_STATE_UNINITIALIZED);  // gone
    // Releasing a handle that is already gone also gives 0. The state checked above is therefore
    // what proves the engine ended the context.
    EXPECT_EQ(br_RTEscRelease(ctx), 0);

    // A caller holding a second reference keeps the context past the call.
    ctx = Prepare(engine_, instance_, "int Fail()");
    br_RTEscSetFuncType(ctx, 2);
    // The count is now 2. The engine drops one reference when the call ends, even though it fails,
    // and the other keeps the state readable until the Release below brings it to 0.
    br_RTEscAddRef(ctx);
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_EXCEPTION);
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_STATE_FAILED);
    EXPECT_EQ(br_RTEscRelease(ctx), 0);
}

TEST_F(VdprteContexts, SuspendedCallWaitsInStateOneUntilResumed) {
    pal::VARIANT v;
    HVDPRTECTX ctx = PrepareInto("int Step()", &v);
    // The looping flag is set here, read back, and cleared again before the release. The call
    // suspends and resumes as usual while it is on.
    br_RTEscSetLooping(ctx, true);
    EXPECT_TRUE(br_RTEscIsLooping(ctx));
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_SUSPENDED);
    EXPECT_EQ(g_suspended, ctx);
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_EXEC_SUSPENDED);
    // Nothing is stored at a suspension. The variable gets its value only when the call finishes.
    EXPECT_EQ(v.vt, pal::VT_EMPTY);
    // Neither a second execute nor a new prepare disturbs the waiting call.
    EXPECT_LT(br_RTEscExecute(ctx), 0);
    EXPECT_LT(br_RTEscPrepare_NEW(
                  ctx, br_RTEseGetScriptFunctionIDByDecl(engine_, instance_.c_str(), "int Steps()", nullptr),
                  nullptr, 0),
              0);
    // The refused calls left the context as it was, so it can still be resumed.
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_EXEC_SUSPENDED);

    // Continues after SuspendHere and runs to the return of 7, which lands in the variable given
    // before the first Execute.
    EXPECT_EQ(br_RTEscResume(ctx), VDPRTE_EXEC_FINISHED);
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_EXEC_FINISHED);
    EXPECT_EQ(v.vt, pal::VT_I4);
    EXPECT_EQ(v.lVal, 7);
    EXPECT_EQ(br_RTEscResume(ctx), -2);  // nothing to resume
    br_RTEscSetLooping(ctx, false);
    EXPECT_EQ(br_RTEscRelease(ctx), 0);
}

TEST_F(VdprteContexts, KeptCallIsEndedByTheEngine) {
    pal::VARIANT v;
    HVDPRTECTX ctx = PrepareInto("int Kept()", &v);
    // Execute tells the caller that the engine now looks after the context, while GetState below
    // still reports an ordinary suspension.
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_KEPT);
    // The caller gives back its variable and leaves the context to the engine.
    br_RTEscSetReturnVar(ctx, -1, nullptr);
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_EXEC_SUSPENDED);
    // Resumed through the handle that SuspendKept recorded inside the call, much as an outside
    // event would do it.
    EXPECT_EQ(br_RTEscResume(g_suspended), VDPRTE_EXEC_FINISHED);
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_STATE_UNINITIALIZED);  // released by the engine
    // The variable was detached before the resume, so the 8 that Kept returns is not written to
    // it.
    EXPECT_EQ(v.vt, pal::VT_EMPTY);
}

TEST_F(VdprteContexts, ContextReleasedWhileSuspendedDropsTheCall) {
    HVDPRTECTX ctx = Prepare(engine_, instance_, "int Step()");
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_SUSPENDED);
    // Released while suspended: the call is dropped with the context.
    EXPECT_EQ(br_RTEscRelease(ctx), 0);
    // -5 is asINVALID_ARG: the handle no longer names a context, so there is no call to resume.
    EXPECT_EQ(br_RTEscResume(ctx), -5);
}

TEST_F(VdprteContexts, SuspendOutsideAScriptCallDoesNothing) {
    // Without a running call there is no context to suspend, so the handle is 0. The function type
    // is 0 as well.
    EXPECT_EQ(br_RTEscSuspendActive(true), 0u);
    EXPECT_EQ(br_RTEGetActiveFuncType(), 0);
}

// A Screen class whose objects count themselves.
struct Screen {
    std::int32_t refs;
    std::int32_t serial;
    // Shared by all objects and never reset, so tests should rely on differences between serials
    // rather than on fixed numbers.
    static inline int next = 0;
    // Runs on memory the engine has already allocated. The count starts at 1 for whoever created
    // the object, and the serial records the order of construction.
    static void Construct(asIScriptGeneric* gen) {
        auto* s = static_cast<Screen*>(gen->GetObject());
        s->refs = 1;
        s->serial = ++next;
    }
    pal::DWORD AddRef() { return static_cast<pal::DWORD>(++refs); }
    // The memory belongs to the engine, so the last release returns it through asCallUserFree
    // instead of delete. The count is copied first because the object cannot be read afterwards.
    pal::DWORD Release() {
        const int left = --refs;
        if (left == 0) asCallUserFree(this);
        return static_cast<pal::DWORD>(left);
    }
};

TEST(VdprteScreenGlobal, FirstScreenGlobalOfTheInstance) {
    EngineRef engine;
    // A real size with flag 1 makes this a counted class. Size 0 would make it one shared object
    // that is never counted.
    ASSERT_EQ(br_RTEseRegisterObjectType(engine, "Screen", sizeof(Screen), 1, 0), 0);
    // Behaviour 0 is the constructor, 35 AddRef and 36 Release. Convention 5 passes an
    // asIScriptGeneric, while 2 calls a C++ method on the object.
    br_RTEseRegisterObjectBehaviour(engine, "Screen", 0, "void f()", vdprte::FunctionPtr(&Screen::Construct),
                                    5);
    br_RTEseRegisterObjectBehaviour(engine, "Screen", 35, "uint f()", vdprte::MethodPtr(&Screen::AddRef), 2);
    br_RTEseRegisterObjectBehaviour(engine, "Screen", 36, "uint f()", vdprte::MethodPtr(&Screen::Release), 2);
    const std::string folder = ScreenFolder();
    br_RTEseSetVdxPath(engine, folder.c_str());
    // The int comes before the screens so that the search has to go by type, and the second Screen
    // checks that the first one wins.
    WriteModule(folder, "Value", 1, {{"main", "int g_a = 1;\nScreen g_first;\nScreen g_second;"}});
    WriteModule(folder, "ByHandle", 1, {{"main", "Screen@ g_screen = Screen();"}});
    WriteModule(folder, "NoScreen", 1, {{"main", "int g_a = 1;"}});
    std::string value;
    std::string by_handle;
    std::string none;
    ASSERT_EQ(br_RTEseLoadModule(engine, "Value", &value), 0);
    ASSERT_EQ(br_RTEseLoadModule(engine, "ByHandle", &by_handle), 0);
    ASSERT_EQ(br_RTEseLoadModule(engine, "NoScreen", &none), 0);

    // Loading built three screens in order, two for Value and one for ByHandle. If their serials
    // are 1, 2 and 3, next is 3 and first is 3 - 2 = 1.
    const int first = Screen::next - 2;
    auto* s = static_cast<Screen*>(br_RTEseGetScreenGlovalVariable(engine, value.c_str()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->serial, first);
    // Still 1, so the look-up added no reference and the caller must not release the pointer.
    EXPECT_EQ(s->refs, 1);
    auto* h = static_cast<Screen*>(br_RTEseGetScreenGlovalVariable(engine, by_handle.c_str()));
    ASSERT_NE(h, nullptr);
    // For a handle global the result is the object it refers to, not the address of the handle.
    // With first = 1 its serial is 3.
    EXPECT_EQ(h->serial, first + 2);
    // An instance without a Screen and an unknown instance both give null, so the caller cannot
    // tell the two apart.
    EXPECT_EQ(br_RTEseGetScreenGlovalVariable(engine, none.c_str()), nullptr);
    EXPECT_EQ(br_RTEseGetScreenGlovalVariable(engine, "Missing"), nullptr);
}

}  // namespace
