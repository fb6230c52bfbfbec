// Engines: handles, the process engine, unknown handles, and the libraries' registration
// walk at creation.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../src/engine.h"
#include "pal/debug.h"
#include "vdprte_fixture.h"

namespace {

using vdprte_test::EngineRef;

TEST(VdprteEngine, PrivateEnginesAreDistinctHandlesWithTheirMode) {
    EngineRef a(0, false);
    EngineRef b(1, false);
    ASSERT_GE(a.get(), 0x10000u);
    ASSERT_GE(b.get(), 0x10000u);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(br_RTEseGetRTEMode(a), 0);
    EXPECT_EQ(br_RTEseGetRTEMode(b), 1);

    asIScriptEngine* script = br_RTEseGetASEngine(a);
    // Each private engine must own a separate script engine, or types and modules registered in
    // one would show up in the other.
    ASSERT_NE(script, nullptr);
    EXPECT_NE(script, br_RTEseGetASEngine(b));
    // The script engine's user data is the engine handle.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(script->GetUserData()), a.get());
}

TEST(VdprteEngine, ProcessEngineIsSharedAndCounted) {
    const HVDPRTE first = br_RTECreate(2, 0, true);
    const HVDPRTE again = br_RTECreate(2, 0, true);
    EXPECT_EQ(first, again);
    EXPECT_EQ(br_RTEseGetRTEMode(first), 2);
    // The two creations already hold one reference each, so this one makes three, and three
    // releases are needed before the engine goes.
    EXPECT_EQ(br_RTEseAddRef(first), 3);
    EXPECT_EQ(br_RTEseRelease(first), 2);
    EXPECT_EQ(br_RTEseRelease(first), 1);
    EXPECT_EQ(br_RTEseRelease(first), 0);

    // Gone: the handle answers defaults and is not reused; a new process engine is made.
    EXPECT_EQ(br_RTEseGetASEngine(first), nullptr);
    EXPECT_EQ(br_RTEseGetRTEMode(first), 0);
    const HVDPRTE next = br_RTECreate(2, 0, true);
    EXPECT_NE(next, first);
    // The new process engine starts with a single reference, whatever count the old one had
    // reached, so one release ends it.
    EXPECT_EQ(br_RTEseRelease(next), 0);
}

TEST(VdprteEngine, UnknownHandlesAnswerDefaults) {
    // A number that no creation in this test returned. The calls below must look it up and answer
    // a default instead of treating it as an address.
    const HVDPRTE none = 0x7FFFFFF0;
    std::string instance = "kept";
    int type = -1;
    EXPECT_EQ(br_RTEseAddRef(none), 0);
    EXPECT_EQ(br_RTEseRelease(none), 0);
    EXPECT_EQ(br_RTEseGetRTEMode(none), 0);
    EXPECT_EQ(br_RTEseGetASEngine(none), nullptr);
    br_RTEseSetVdxPath(none, "/tmp");
    EXPECT_LT(br_RTEseRegisterObjectType(none, "T", 0, 0, 4), 0);
    EXPECT_LT(br_RTEseLoadModule(none, "Alpha", &instance), 0);
    // A failed load must leave the caller's text alone, which is why it was filled beforehand. The
    // type of a failed function look-up is held to the same rule with its -1.
    EXPECT_EQ(instance, "kept");
    EXPECT_FALSE(br_RTEseIsLoadedModule(none, "Alpha"));
    EXPECT_EQ(br_RTEseGetModuleStyle(none, "Alpha"), 0);
    EXPECT_STREQ(br_RTEseGetModuleName(none, "Alpha"), "");
    EXPECT_LT(br_RTEseGetScriptFunctionIDByDecl(none, "Alpha", "void f()", &type), 0);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(br_RTEseCreateContext(none), 0u);

    const HVDPRTECTX no_ctx = 0x7FFFFFF0;
    EXPECT_EQ(br_RTEscAddRef(no_ctx), 0);
    EXPECT_EQ(br_RTEscRelease(no_ctx), 0);
    EXPECT_LT(br_RTEscPrepare_NEW(no_ctx, 1, nullptr, 0), 0);
    EXPECT_LT(br_RTEscSetArgDWord(no_ctx, 0, 1), 0);
    EXPECT_LT(br_RTEscExecute(no_ctx), 0);
    EXPECT_EQ(br_RTEscGetState(no_ctx), VDPRTE_STATE_UNINITIALIZED);
    EXPECT_EQ(br_RTEscGetReturnDWord(no_ctx), 0u);
    EXPECT_EQ(br_RTEscGetReturn(no_ctx), nullptr);
}

// The walk finds each library among those already loaded and calls its own export, though
// both export the same name.
class VdprteRegistrationWalk : public ::testing::Test {
protected:
    // The handle of one loaded library and the three exports the tests read from it. The pointers
    // stay usable only while the library is loaded, and the fixture does not unload it.
    struct Library {
        void* handle = nullptr;
        int (*calls)() = nullptr;
        HVDPRTE (*last_engine)() = nullptr;
        const char* (*last_module)() = nullptr;
    };

    // Runs before the test body creates an engine. That order matters, because the walk happens at
    // creation and finds only libraries that are already loaded.
    void SetUp() override {
        for (Library* lib : {&a_, &b_}) {
            const std::string name = lib == &a_ ? "vdprte_regtest_a" : "vdprte_regtest_b";
            // RTLD_LOCAL keeps the library's symbols out of the global scope. Each dlsym below
            // therefore asks one handle and gets that library's own function, although the other
            // exports the same names.
            lib->handle = dlopen(qbtest::HelperPath("lib" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(lib->handle, nullptr) << dlerror();
            lib->calls = reinterpret_cast<int (*)()>(dlsym(lib->handle, "RegTestCalls"));
            lib->last_engine = reinterpret_cast<HVDPRTE (*)()>(dlsym(lib->handle, "RegTestLastEngine"));
            lib->last_module = reinterpret_cast<const char* (*)()>(dlsym(lib->handle, "RegTestLastModule"));
            ASSERT_TRUE(lib->calls && lib->last_engine && lib->last_module);
        }
        // The name in the middle belongs to no loaded library. The second library is still
        // expected to register, so the walk must pass over a missing one and go on.
        vdprte::detail::RegistrationLibraries() = {"vdprte_regtest_a", "vdprte_regtest_missing",
                                                   "vdprte_regtest_b"};
        previous_ =
            pal::SetDebugOutputSink([this](std::string_view text) { logged_ += std::string(text) + "\n"; });
    }
    // The sink holds a pointer to this fixture, so the earlier sink must be put back before the
    // fixture is destroyed.
    void TearDown() override { pal::SetDebugOutputSink(previous_); }

    pal::DebugSink previous_;
    std::string logged_;

    Library a_;
    Library b_;
};

TEST_F(VdprteRegistrationWalk, EachLoadedLibraryRegistersOncePerEngineBeforeModules) {
    // Creating the engine is what runs the walk, so the call counts below are read without any
    // explicit registration call.
    EngineRef first;
    ASSERT_NE(first.get(), 0u);
    for (Library* lib : {&a_, &b_}) {
        EXPECT_EQ(lib->calls(), 1);
        EXPECT_EQ(lib->last_engine(), first.get());
    }
    EXPECT_STREQ(a_.last_module(), "vdprte_regtest_a");
    EXPECT_STREQ(b_.last_module(), "vdprte_regtest_b");

    // A module built afterwards uses both libraries' types.
    const std::string instance = vdprte_test::LoadScript(
        first, "UsesBoth",
        "int Run() { VDPRTE_REGTEST_A a; VDPRTE_REGTEST_B b; return a.Twice(20) + b.Twice(1); }");
    // Doubling gives 40 from the first library's type and 2 from the second's, so 42 needs both
    // types to work inside one module.
    EXPECT_EQ(vdprte_test::RunDWord(first, instance, "int Run()"), 42u);

    // A declaration naming the later library's type was kept and registered after the walk;
    // one naming a type nobody registers was left out and told.
    const std::string partner = vdprte_test::LoadScript(
        first, "Partner", "int Run() { VDPRTE_REGTEST_A a; return a.Partner() is null ? 7 : 0; }");
    EXPECT_EQ(vdprte_test::RunDWord(first, partner, "int Run()"), 7u);
    const asITypeInfo* b_type = br_RTEseGetASEngine(first.get())->GetTypeInfoByName("VDPRTE_REGTEST_B");
    ASSERT_NE(b_type, nullptr);
    // The method naming the unknown type must be absent from the type, while the type itself stays
    // usable. The log check that follows makes sure the omission was reported with its
    // declaration.
    EXPECT_EQ(b_type->GetMethodByName("Partner"), nullptr);
    EXPECT_NE(logged_.find("VDPRTE_REGTEST_NEVER@ Partner()"), std::string::npos) << logged_;

    EngineRef second;
    // The counter belongs to the library, not to the engine, so the second creation raises it from
    // 1 to 2. The direct call below, on the first engine again, makes it 3.
    EXPECT_EQ(a_.calls(), 2);
    EXPECT_EQ(b_.last_engine(), second.get());

    // A library answering -13 (already registered) is no failure.
    EXPECT_EQ(vdprte::detail::CallRegistrationExports(first), 0);
    EXPECT_EQ(a_.calls(), 3);
}

}  // namespace
