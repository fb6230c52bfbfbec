// The Variant types: registered once per engine, usable from scripts (a handle that native
// code fills and the script hands back, an omitted-argument marker), and objects of script
// types made by name from native code.

#include <gtest/gtest.h>

#include "pal/com/variant.h"
#include "vdprte/scripttypes.h"
#include "vdprte_fixture.h"

namespace {

using namespace vdprte_test;

TEST(VariantTypes, RegisteredOncePerEngine) {
    EngineRef engine;
    // The first registration returns 0, a repeat on the same engine returns -13, and engine handle
    // 0 gives -5.
    EXPECT_EQ(br_RTEseRegisterVariantTypes(engine), 0);
    EXPECT_EQ(br_RTEseRegisterVariantTypes(engine), -13);
    EXPECT_EQ(br_RTEseRegisterVariantTypes(0), -5);
}

TEST(VariantTypes, ScriptsHoldVariantsAndTheDefaultMarker) {
    EngineRef engine;
    ASSERT_EQ(br_RTEseRegisterVariantTypes(engine), 0);
    const std::string instance =
        LoadScript(engine, "vt",
                   "Variant@ kept;\n"
                   "void Keep(Variant@ v) { @kept = v; }\n"
                   "int Marker() { EVDP_VARTYPE_DEFAULT e = VARTYPE_DEFAULT; return int(e) + 5; }\n"
                   "int Made() { Variant@ v = Variant(); return v is null ? 0 : 1; }\n");
    // Marker adds 5 to the enum's integer value, so a result of 5 shows that VARTYPE_DEFAULT
    // converts to 0.
    EXPECT_EQ(RunDWord(engine, instance, "int Marker()"), 5u);
    EXPECT_EQ(RunDWord(engine, instance, "int Made()"), 1u);

    pal::VARIANT value;
    value.vt = pal::VT_I4;
    value.lVal = 42;
    vdprte::ScriptVariant* v = br_RTEVariantCreate(&value);
    // Prepare finds the function by its declaration, so this text has to correspond to the
    // signature in the script above.
    HVDPRTECTX ctx = Prepare(engine, instance, "void Keep(Variant@ v)");
    ASSERT_EQ(br_RTEscSetArgObject(ctx, 0, v), 0);
    ASSERT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED);
    // The context goes before the count is read, so that no reference it may hold on the argument
    // can affect the result below.
    br_RTEscRelease(ctx);
    EXPECT_EQ(br_RTEVariantRelease(v), 1);  // the script's global holds the other reference
    // Native code has given up its own reference here; v stays readable only because the script's
    // global keeps it, so these reads must come before the engine is released at the end of the
    // scope.
    EXPECT_EQ(br_RTEVariantValue(v)->lVal, 42);
    EXPECT_EQ(br_RTEVariantValue(v)->vt, pal::VT_I4);
}

TEST(VariantTypes, ObjectsMadeByName) {
    EngineRef engine;
    ASSERT_EQ(br_RTEseRegisterVariantTypes(engine), 0);
    void* made = br_RTEseCreateScriptObject(engine, "Variant");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(br_RTEVariantValue(static_cast<vdprte::ScriptVariant*>(made))->vt, pal::VT_EMPTY);
    // The object is handed out as an untyped pointer, so the release names the type again.
    br_RTEseReleaseScriptObject(engine, made, "Variant");

    void* when = br_RTEseCreateScriptObject(engine, "DateTime");
    ASSERT_NE(when, nullptr);
    // A DateTime made by name starts out marked as not valid.
    EXPECT_FALSE(static_cast<vdprte::DateTime*>(when)->bValid);
    br_RTEseReleaseScriptObject(engine, when, "DateTime");

    EXPECT_EQ(br_RTEseCreateScriptObject(engine, "NoSuchType"), nullptr);
    EXPECT_EQ(br_RTEseCreateScriptObject(0, "Variant"), nullptr);
}

}  // namespace
