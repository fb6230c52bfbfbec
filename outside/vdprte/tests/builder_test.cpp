// The builder's links: module imports registered while the importing module is built, the
// interface text of a built module, the type look-ups behind it, the type-to-module map and
// the host kind of a running call.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "vdprte_fixture.h"

namespace {

using vdprte_test::EngineRef;
using vdprte_test::ScreenFolder;
using vdprte_test::WriteModule;

// Checks how modules are loaded, imported, inspected and put together from sections, using a fresh
// engine and screen folder for each test. This source becomes the module "Widget", and a second
// module, "Host", imports it. Loading Host makes the engine call the registrar below, which adds a
// native type while Host is being built and records each call in the fixture's log. The tests then
// compare that log, the results of script calls and the look-ups with fixed values.
const char* const kWidget =
    "interface SPProperty { String get_Title(); void set_Title(const String &in t); }\n"
    "interface SPMethod { int Twice(int a); }\n"
    "interface SPEvent { }\n"
    "String g_title = \"abc\";\n"
    "String get_Title() { return g_title; }\n"
    "void set_Title(const String &in t) { g_title = t; }\n"
    "int Twice(int a) { return 2 * a; }\n";

// The three vectors grow together, one entry for each accepted registrar call, so the same index
// in each belongs to the same call.
struct ImportLog {
    std::vector<std::string> texts;
    std::vector<bool> had_module;
    std::vector<int> type_results;
};
// The registrar is a plain function with no user data, so it reaches the fixture's log through
// this pointer. While it is null, calls are ignored.
ImportLog* g_log = nullptr;

// Takes one int and returns three times it, so 5 gives 15. Other tests pass it merely as a
// function address to store.
void Triple(asIScriptGeneric* gen) {
    gen->SetReturnDWord(3 * gen->GetArgDWord(0));
}

// The import line "CustomCtrl Widget" arrives as "CustomCtrl.Widget". The prefix is 11 characters
// long, so substr(11) leaves "Widget" and the type becomes "Widget_Custom". Imports of another
// kind return 0 without being logged.
int ImportRegistrar(HVDPRTE engine, const char* module) {
    const std::string text = module ? module : "";
    if (g_log == nullptr || !text.starts_with("CustomCtrl.")) return 0;
    asIScriptModule* building = br_RTEseGetCurBuildModule(engine);
    g_log->texts.push_back(text);
    g_log->had_module.push_back(building != nullptr);
    const std::string type = text.substr(11) + "_Custom";
    const int r = br_RTEseRegisterObjectTypeToModule(engine, building, type.c_str(), 0, 3, 3);
    g_log->type_results.push_back(r);
    // The method is added only when the type is new. On a later import the type registration fails
    // and the method from the first time is still in the engine. Convention 5 is the generic one,
    // which fits the signature of Triple.
    if (r == 0)
        br_RTEseRegisterObjectMethodToModule(engine, building, "CustomCtrl", type.c_str(), "int Twice(int a)",
                                             vdprte::FunctionPtr(&Triple), 5, true);
    return 0;
}

// SetKind and GetKind give scripts a plain C function to call, so the host kind can be set and
// read from inside a running call.
void SetKind(int kind) {
    br_RTESetActiveHostKind(kind);
}
int GetKind() {
    return br_RTEGetActiveHostKind();
}

class VdprteBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any module is loaded, because the registrar drops its calls while the pointer
        // is null.
        g_log = &log_;
        folder_ = ScreenFolder("builder");
        br_RTEseSetVdxPath(engine_, folder_.c_str());
        br_RTEseAddImportRegistrar(engine_, &ImportRegistrar);
        br_RTEseAddImportRegistrar(engine_, &ImportRegistrar);  // once is enough
        // The style 2 given here is what the sections test later reads back.
        WriteModule(folder_, "Widget", 2, {{"main", kWidget}});
        // Host names Widget_Custom, a type that no script source defines, so it compiles only if
        // the registrar has run before the compiler reaches Run.
        qbtest::WriteFile(folder_ + "/Host.vdx",
                          "//vdx style=1\n//import CustomCtrl Widget\n//import Other Thing\n"
                          "//section main\n"
                          "int Run() { Widget_Custom w; return w.Twice(5); }\n");
    }
    // Runs before the members are destroyed. The log goes before the engine does, so the pointer
    // must be null by then.
    void TearDown() override { g_log = nullptr; }

    EngineRef engine_;
    std::string folder_;
    ImportLog log_;
};

TEST_F(VdprteBuilder, ImportsAreRegisteredWhileTheImporterIsBuilt) {
    std::string host;
    ASSERT_EQ(br_RTEseLoadModule(engine_, "Host", &host), 0);
    // Exactly one entry shows two things: the registrar added twice is called once, and the import
    // of "Other" is filtered out.
    ASSERT_EQ(log_.texts, (std::vector<std::string>{"CustomCtrl.Widget"}));
    EXPECT_TRUE(log_.had_module[0]);
    EXPECT_EQ(log_.type_results[0], 0);
    // 15 is 3 * 5 from the native Triple. The script function Twice in Widget would have given 10.
    EXPECT_EQ(vdprte_test::RunDWord(engine_, host, "int Run()"), 15u);
    EXPECT_EQ(br_RTEseGetCurBuildModule(engine_), nullptr);

    // A second importer finds the type registered with the engine.
    std::string again;
    ASSERT_EQ(br_RTEseLoadModule(engine_, "Host", &again), 0);
    // -13 is asALREADY_REGISTERED. The second build can still use the type, as the next call
    // shows.
    EXPECT_EQ(log_.type_results[1], -13);
    EXPECT_EQ(vdprte_test::RunDWord(engine_, again, "int Run()"), 15u);

    // Outside a build the ToModule forms refuse.
    EXPECT_EQ(br_RTEseRegisterObjectTypeToModule(engine_, nullptr, "Late_Custom", 0, 3, 3), -5);
}

TEST_F(VdprteBuilder, InterfaceTextAndLookUpsOfABuiltModule) {
    std::string text;
    // -15 is asNO_MODULE, since Widget has not been built in this engine yet.
    EXPECT_EQ(br_RTEseGetModuleInterfaceInfo(engine_, "Widget", &text), -15);
    std::string instance;
    ASSERT_EQ(br_RTEseLoadModule(engine_, "Widget", &instance), 0);
    br_RTEseUnloadModule(engine_, instance.c_str());
    // The text stays known after the instance went.
    ASSERT_EQ(br_RTEseGetModuleInterfaceInfo(engine_, "Widget", &text), 0);
    // Each interface starts with its name and its number of methods. "SPProperty;2;" is 13
    // characters long.
    EXPECT_EQ(text.substr(0, 13), "SPProperty;2;");
    // The search starts at the semicolon before the getter, which leaves the number in front of it
    // open.
    EXPECT_NE(text.find(";String get_Title();78;void set_Title(const String&in t)\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("SPMethod;1;69;int Twice(int a)\r\n"), std::string::npos) << text;
    // An interface without methods ends right after its count of 0.
    EXPECT_NE(text.find("SPEvent;0\r\n"), std::string::npos) << text;

    // Loaded again because the instance was unloaded above and the look-ups below ask about the
    // module's types and functions.
    ASSERT_EQ(br_RTEseLoadModule(engine_, "Widget", &instance), 0);
    const int type = br_RTEseGetTypeIdByDecl(engine_, "Widget", "SPProperty");
    ASSERT_GE(type, 0);
    EXPECT_LT(br_RTEseGetTypeIdByDecl(engine_, "Widget", "SPNothing"), 0);
    ASSERT_EQ(br_RTEseGetMethodCount(engine_, type), 2);
    const int getter = br_RTEseGetMethodIDByIndex(engine_, type, 0);
    EXPECT_STREQ(br_RTEseGetFunctionDeclaration(engine_, getter, 0), "String SPProperty::get_Title()");
    int code = 0;
    EXPECT_STREQ(br_RTEseGetFunctionNameNew(engine_, getter, &code), "get_Title");
    EXPECT_GT(code, VDPRTE_TYPE_VOID);  // an object type's id
    EXPECT_STREQ(br_RTEseGetFunctionReturnType(engine_, getter), "String");
    // With two methods the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_LT(br_RTEseGetMethodIDByIndex(engine_, type, 2), 0);
    EXPECT_GE(br_RTEseGetFunctionIDByDecl(engine_, "Widget", "int Twice(int a)"), 0);
    // A known module without a matching function gives -6, asNO_FUNCTION, while an unknown module
    // gives -15, asNO_MODULE.
    EXPECT_EQ(br_RTEseGetFunctionIDByDecl(engine_, "Widget", "int Twice(int a, int b)"), -6);
    EXPECT_EQ(br_RTEseGetFunctionIDByDecl(engine_, "Nowhere", "int Twice(int a)"), -15);
}

TEST_F(VdprteBuilder, TypeModulesModalDialogAndHostKind) {
    // A type with no entry gives an empty string rather than null, so the result can be compared
    // directly.
    EXPECT_STREQ(br_RTEseGetSCPModuleName(engine_, "order_ask_Dlg"), "");
    br_RTEseSetSCPTypeName(engine_, "order_ask_Dlg", "order.ask");
    EXPECT_STREQ(br_RTEseGetSCPModuleName(engine_, "order_ask_Dlg"), "order.ask");

    br_RTEseSetLastModalDlgHandle(engine_, 77);
    EXPECT_EQ(br_RTEseGetLastModalDlgHandle(engine_), 77u);
    br_RTEseNullLastModalDlgHandle(engine_);
    EXPECT_EQ(br_RTEseGetLastModalDlgHandle(engine_), 0u);

    // The result grows with each entry added for the same control, 1 and then 2. A control without
    // entries counts 0.
    EXPECT_EQ(br_RTEseAddUserCtrlMapInfo(engine_, "DialogCtrl", "void ?()", vdprte::FunctionPtr(&Triple), 0),
              1);
    EXPECT_EQ(br_RTEseAddUserCtrlMapInfo(engine_, "DialogCtrl", "uint ?()", vdprte::FunctionPtr(&Triple), 35),
              2);
    EXPECT_EQ(br_RTEseGetUserCtrlMapInfoCount(engine_, "CustomCtrl"), 0);

    // The host kind belongs to the running call only.
    br_RTESetActiveHostKind(2);
    // The 2 was set while no call was running, so nothing kept it.
    EXPECT_EQ(br_RTEGetActiveHostKind(), 0);
    // Both functions must be registered before the script is loaded, or its source would not
    // compile.
    asIScriptEngine* as = br_RTEseGetASEngine(engine_);
    ASSERT_GE(as->RegisterGlobalFunction("void SetKind(int)", AngelScript::asFUNCTION(SetKind),
                                         AngelScript::asCALL_CDECL),
              0);
    ASSERT_GE(as->RegisterGlobalFunction("int GetKind()", AngelScript::asFUNCTION(GetKind),
                                         AngelScript::asCALL_CDECL),
              0);
    // The call starts with kind 0 and then sets 3, so the result is 0 * 10 + 3 = 3. Had the
    // earlier 2 leaked into the call, it would be 23.
    const std::string instance = vdprte_test::LoadScript(
        engine_, "Kind", "int Run() { int a = GetKind(); SetKind(3); return a * 10 + GetKind(); }",
        "builder");
    EXPECT_EQ(vdprte_test::RunDWord(engine_, instance, "int Run()"), 3u);
}

// The builder's test run puts instances together from the sections of a module it built.
TEST_F(VdprteBuilder, InstancesFromTheSectionsOfABuiltModule) {
    std::map<std::string, std::string> sections;
    // The style pointer may be null when only the sections are wanted.
    EXPECT_EQ(br_RTEseGetScriptSections(engine_, "Widget", &sections, nullptr), -15);
    std::string first;
    ASSERT_EQ(br_RTEseLoadModule(engine_, "Widget", &first), 0);
    int style = 0;
    ASSERT_EQ(br_RTEseGetScriptSections(engine_, "Widget", &sections, &style), 0);
    EXPECT_EQ(style, 2);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_NE(sections["main"].find("int Twice(int a)"), std::string::npos);

    // This number becomes the suffix of the next instance name, giving "Widget#7" below.
    br_RTEseSetInstanceModuleIdx(engine_, 7);
    EXPECT_EQ(br_RTEseGetInstanceModuleIdx(engine_), 7);
    std::string name;
    // "Widget" is loaded: the instance gets the next number.
    ASSERT_EQ(br_RTEseAddScriptSection(engine_, "Widget", &name, "main", sections["main"].data(),
                                       sections["main"].size()),
              0);
    EXPECT_EQ(name, "Widget#7");
    // The instance is addressed by the name AddScriptSection returned, not by "Widget". It is
    // built first, then its imports are bound.
    ASSERT_EQ(br_RTEseBuild(engine_, name.c_str()), 0);
    EXPECT_EQ(br_RTEseLoadAndBindAllImportedFunctions(engine_, name.c_str()), 0);
    EXPECT_EQ(br_RTEseGetModuleStyle(engine_, name.c_str()), 2);
    EXPECT_STREQ(br_RTEseGetModuleName(engine_, name.c_str()), "Widget");
    EXPECT_EQ(vdprte_test::RunDWord(engine_, name, "int Twice(int a)"), 0u);  // no argument set: 2 * 0
    // No section was ever added under this name, so there is nothing to build.
    EXPECT_EQ(br_RTEseBuild(engine_, "Nothing#1"), -15);
    // A broken section builds nothing.
    ASSERT_EQ(br_RTEseAddScriptSection(engine_, "Widget#9", &name, "main", "int f( {", 8), 0);
    // Adding the broken text succeeded, as sections are compiled only here. The failed instance
    // must not count as loaded afterwards.
    EXPECT_LT(br_RTEseBuild(engine_, name.c_str()), 0);
    EXPECT_FALSE(br_RTEseIsLoadedModule(engine_, name.c_str()));
}

}  // namespace
