// Module files, instances, function look-ups and contexts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pal/debug.h"
#include "pal/text.h"
#include "vdprte_fixture.h"

namespace {

using vdprte_test::EngineRef;
using vdprte_test::Prepare;
using vdprte_test::RunDWord;
using vdprte_test::ScreenFolder;
using vdprte_test::WriteModule;

class VdprteModules : public ::testing::Test {
protected:
    // The engine is a member and so exists before this runs. It must know the folder before the
    // first load, since modules are asked for by name alone. The file has style 2 and two
    // sections, and the functions in the second use the global declared in the first.
    void SetUp() override {
        folder_ = ScreenFolder();
        br_RTEseSetVdxPath(engine_, folder_.c_str());
        WriteModule(folder_, "Alpha", 2,
                    {{"globals", "int g_count = 0;"},
                     {"functions",
                      "int Add(int a, int b) { return a + b; }\n"
                      "int Next() { return ++g_count; }\n"
                      "void Nothing() {}\n"
                      "int Twice(int a) { return 2 * a; }\n"
                      "int Twice(int a, int b) { return 2 * (a + b); }\n"
                      "uint Length(const String &in s) { return s.length(); }"}});
    }

    // Loads a module and returns the instance name the engine chose, which later calls must use. A
    // failure is recorded but does not stop the test, so the caller may go on with an empty name.
    std::string Load(const char* name) {
        std::string instance;
        EXPECT_EQ(br_RTEseLoadModule(engine_, name, &instance), 0) << name;
        return instance;
    }

    EngineRef engine_;
    std::string folder_;
};

TEST_F(VdprteModules, LoadedModuleAnswersItsStyleNameAndFunctions) {
    // The file is found without regard to case; the instance is named as asked.
    const std::string instance = Load("alpha");
    EXPECT_EQ(instance, "alpha");
    EXPECT_TRUE(br_RTEseIsLoadedModule(engine_, "alpha"));
    EXPECT_EQ(br_RTEseGetModuleStyle(engine_, "alpha"), 2);
    EXPECT_STREQ(br_RTEseGetModuleName(engine_, "alpha"), "alpha");

    int type = -1;
    // The look-up answers a function number for preparing a context and writes the return type
    // through the last argument.
    const int add = br_RTEseGetScriptFunctionIDByDecl(engine_, "alpha", "int Add(int a, int b)", &type);
    ASSERT_GE(add, 0);
    EXPECT_EQ(type, VDPRTE_TYPE_INT);
    EXPECT_GE(br_RTEseGetScriptFunctionIDByDecl(engine_, "alpha", "void Nothing()", &type), 0);
    EXPECT_EQ(type, VDPRTE_TYPE_VOID);
    EXPECT_EQ(br_RTEseGetScriptFunctionIDByName(engine_, "alpha", "Add", &type), add);
    // Two overloads share this name, so a look-up by name alone cannot choose and answers -14. A
    // name with a single function, such as Add, gives the same number as the look-up by
    // declaration.
    EXPECT_EQ(br_RTEseGetScriptFunctionIDByName(engine_, "alpha", "Twice", &type), -14);
    // Reset so that the check three lines on can show that the two failed look-ups did not write a
    // type.
    type = -1;
    EXPECT_EQ(br_RTEseGetScriptFunctionIDByName(engine_, "alpha", "Missing", &type), -6);
    EXPECT_EQ(br_RTEseGetScriptFunctionIDByDecl(engine_, "alpha", "int Add(int)", &type), -6);
    EXPECT_EQ(type, -1);
    // A module that is not loaded answers -15, distinct from the -6 for a function missing in a
    // loaded one.
    EXPECT_EQ(br_RTEseGetScriptFunctionIDByDecl(engine_, "beta", "int Add(int a, int b)", &type), -15);

    HVDPRTECTX ctx = br_RTEseCreateContext(engine_);
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_STATE_UNINITIALIZED);
    // A function number that does not exist is refused, and the context must still accept the
    // valid one on the next line.
    EXPECT_EQ(br_RTEscPrepare_NEW(ctx, 0x7FFFFFF, nullptr, 0), -6);
    ASSERT_GE(br_RTEscPrepare_NEW(ctx, add, nullptr, 0), 0);
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_STATE_PREPARED);
    // Arguments are set by position, after the context is prepared and before it is executed. Here
    // 2 + 40 gives the 42 read back below.
    br_RTEscSetArgDWord(ctx, 0, 2);
    br_RTEscSetArgDWord(ctx, 1, 40);
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED);
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_EXEC_FINISHED);
    EXPECT_EQ(br_RTEscGetReturnDWord(ctx), 42u);
    // Creation gives the context one reference, so this makes two. After the second release the
    // handle answers like an unknown one, which is why its state reads as uninitialized again.
    EXPECT_EQ(br_RTEscAddRef(ctx), 2);
    EXPECT_EQ(br_RTEscRelease(ctx), 1);
    EXPECT_EQ(br_RTEscRelease(ctx), 0);
    EXPECT_EQ(br_RTEscGetState(ctx), VDPRTE_STATE_UNINITIALIZED);

    EXPECT_EQ(br_RTEseUnloadModule(engine_, "alpha"), 0);
    EXPECT_FALSE(br_RTEseIsLoadedModule(engine_, "alpha"));
    EXPECT_EQ(br_RTEseGetModuleStyle(engine_, "alpha"), 0);
    EXPECT_EQ(br_RTEseUnloadModule(engine_, "alpha"), -15);
}

TEST_F(VdprteModules, EachLoadIsAnInstanceWithItsOwnGlobals) {
    const std::string first = Load("Alpha");
    const std::string second = Load("Alpha");
    EXPECT_EQ(first, "Alpha");
    // The first instance takes the plain module name. The next gets a number after a hash sign,
    // and asking for the module name of that instance gives the part before it.
    EXPECT_EQ(second, "Alpha#1");
    EXPECT_STREQ(br_RTEseGetModuleName(engine_, "Alpha#1"), "Alpha");

    // Next adds one before returning, so the first instance counts 1, 2 across two separate runs.
    // The second instance still starts at 1 because its g_count is its own.
    EXPECT_EQ(RunDWord(engine_, first, "int Next()"), 1u);
    EXPECT_EQ(RunDWord(engine_, first, "int Next()"), 2u);
    EXPECT_EQ(RunDWord(engine_, second, "int Next()"), 1u);

    // The module stays loaded while one instance is.
    EXPECT_EQ(br_RTEseUnloadModule(engine_, "Alpha"), 0);
    // The instance called "Alpha" is gone, yet the plain name still answers true because "Alpha#1"
    // belongs to the same module. A name with a number stands for one instance only, so "Alpha#2"
    // is false.
    EXPECT_TRUE(br_RTEseIsLoadedModule(engine_, "Alpha"));
    EXPECT_TRUE(br_RTEseIsLoadedModule(engine_, "Alpha#1"));
    EXPECT_FALSE(br_RTEseIsLoadedModule(engine_, "Alpha#2"));
    // The freed name is taken again by the next load.
    EXPECT_EQ(Load("Alpha"), "Alpha");
    EXPECT_EQ(br_RTEseUnloadModule(engine_, "Alpha#1"), 0);
    EXPECT_EQ(br_RTEseUnloadModule(engine_, "Alpha"), 0);
    EXPECT_FALSE(br_RTEseIsLoadedModule(engine_, "Alpha"));
}

TEST_F(VdprteModules, FailedLoadsLeaveNothingLoaded) {
    // The first file lacks the "//vdx" line at its top and the second gives a style that is not
    // accepted. Both exist in the folder, so their -1 differs from the -15 of a file that is not
    // found.
    qbtest::WriteFile(folder_ + "/NoHeader.vdx", "int f() { return 1; }\n");
    qbtest::WriteFile(folder_ + "/BadStyle.vdx", "//vdx style=4\nint f() { return 1; }\n");
    WriteModule(folder_, "Broken", 1, {{"body", "int f() {\n  return undefined_name;\n}"}});
    // A module file outside the folder that a path in the name would reach.
    WriteModule(folder_ + "/..", "Outside", 1, {{"main", "int f() { return 1; }"}});
    WriteModule(folder_ + "/sub", "Inner", 1, {{"main", "int f() { return 1; }"}});

    struct Case {
        const char* name;
        int result;
    };
    // Slashes, backslashes and two dots in a row are refused. The dots count even inside a word,
    // so "Al..pha" also gives -8. The empty name has its own answer, -5.
    const std::vector<Case> cases = {
        {"../Outside", -8}, {"sub/Inner", -8}, {"sub\\Inner", -8}, {"..", -8},       {"Al..pha", -8},
        {"", -5},           {"Missing", -15},  {"NoHeader", -1},   {"BadStyle", -1},
    };
    for (const Case& c : cases) {
        std::string instance = "unchanged";
        EXPECT_EQ(br_RTEseLoadModule(engine_, c.name, &instance), c.result) << c.name;
        EXPECT_EQ(instance, "unchanged") << c.name;
    }
    EXPECT_LT(br_RTEseLoadModule(engine_, nullptr, nullptr), 0);

    std::vector<std::string> log;
    // The sink writes into a local vector, so it is taken off again right after the load, before
    // that vector can go out of scope.
    pal::SetDebugOutputSink([&](std::string_view line) { log.emplace_back(line); });
    std::string instance = "unchanged";
    EXPECT_LT(br_RTEseLoadModule(engine_, "Broken", &instance), 0);
    pal::SetDebugOutputSink(nullptr);
    EXPECT_EQ(instance, "unchanged");
    EXPECT_FALSE(br_RTEseIsLoadedModule(engine_, "Broken"));
    // The build error names the section and the line of the file.
    bool named = false;
    for (const std::string& line : log)
        named = named || line.find("body (4,") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(VdprteModules, NativeStringArgumentAndReturnObject) {
    const std::string instance = Load("Alpha");
    HVDPRTECTX ctx = Prepare(engine_, instance, "uint Length(const String &in s)");
    String* text = String::Create(pal::ToCp949("한글ab"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->ref_count, 1);
    EXPECT_EQ(text->reserved, -1);
    EXPECT_EQ(text->state, 255);
    ASSERT_GE(br_RTEscSetArgObject(ctx, 0, text), 0);
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED);
    EXPECT_EQ(br_RTEscGetReturnDWord(ctx), 6u);  // two CP949 characters of two bytes, two letters
    // The function returns a plain number, so asking for a returned object must give null and not
    // an address made from that number.
    EXPECT_EQ(br_RTEscGetReturn(ctx), nullptr);
    br_RTEscRelease(ctx);
    // The count is back at one after the run, since AddRef answers 2. The call therefore neither
    // kept a reference nor used up the caller's, and the caller must release the String itself.
    EXPECT_EQ(text->AddRef(), 2);
    EXPECT_EQ(text->Release(), 1);
    EXPECT_EQ(text->Release(), 0);
}

// A class constructed by a generic behaviour as a module's global: while the module is
// loaded, the running context tells the object its module and engine.
struct Probe {
    std::int32_t refs;
    // These are static because the script engine creates the objects and the test has no pointer
    // to them. Each construction overwrites the values, so they describe the latest one.
    static inline std::string module;
    static inline std::uintptr_t engine = 0;

    static void Construct(asIScriptGeneric* gen) {
        // The engine supplies the memory, and the constructor has to set the count to one for the
        // reference its creator holds.
        static_cast<Probe*>(gen->GetObject())->refs = 1;
        asIScriptContext* ctx = asGetActiveContext();
        // Without a running context there is no module to ask for, and the recorded values stay as
        // they were.
        if (ctx == nullptr) return;
        module = ctx->GetFunction()->GetModuleName();
        engine = reinterpret_cast<std::uintptr_t>(ctx->GetEngine()->GetUserData());
    }
    pal::DWORD AddRef() { return static_cast<pal::DWORD>(++refs); }
    pal::DWORD Release() {
        // The new count is copied first because the object's memory is gone once it has been given
        // back to the engine.
        const int left = --refs;
        if (left == 0) asCallUserFree(this);
        return static_cast<pal::DWORD>(left);
    }
};

TEST_F(VdprteModules, GlobalObjectsLearnTheirModuleWhileLoading) {
    // The type must be registered before its behaviours can name it: 0 constructs, 35 raises the
    // count and 36 lowers it.
    ASSERT_EQ(br_RTEseRegisterObjectType(engine_, "Probe", sizeof(Probe), 1, 0), 0);
    EXPECT_GE(br_RTEseRegisterObjectBehaviour(engine_, "Probe", 0, "void f()",
                                              vdprte::FunctionPtr(&Probe::Construct), 5),
              0);
    EXPECT_GE(br_RTEseRegisterObjectBehaviour(engine_, "Probe", 35, "uint f()",
                                              vdprte::MethodPtr(&Probe::AddRef), 2),
              0);
    EXPECT_GE(br_RTEseRegisterObjectBehaviour(engine_, "Probe", 36, "uint f()",
                                              vdprte::MethodPtr(&Probe::Release), 2),
              0);
    WriteModule(folder_, "Scr", 1, {{"main", "Probe g_screen;\nint Run() { return 1; }"}});
    Probe::module.clear();
    Load("Scr");
    const std::string second = Load("Scr");
    // The second load constructs its own global and overwrites what the first recorded. Matching
    // the second instance's name shows that the constructor sees the instance being loaded, not
    // just the module.
    EXPECT_EQ(Probe::module, second);
    EXPECT_EQ(Probe::engine, engine_.get());
}

}  // namespace
