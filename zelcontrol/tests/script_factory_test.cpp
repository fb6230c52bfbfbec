// Script control types on a real engine: the factory, the common methods, control arrays, the
// registration walk and the constants.

#include <gtest/gtest.h>

#include <string>

#include <angelscript/scriptarray.h>

#include "../script/scriptregistry.h"
#include "pal/com/bstr.h"
#include "pal/com/variant.h"
#include "pal/text.h"
#include "qbtest.h"
#include "script_fixture.h"
#include "zelcontrol/scriptfactory.h"

namespace {

using namespace zelcontrol;
using script_test::Host;
using script_test::Text;

// A bare child-window control that the script engine can create and destroy, with just enough
// added for the tests to see its placement and its end. Window creation goes through
// CreateChildWindow, which hands the callback the style and child id to create with.
class CountingButton : public pal::CWnd,
                       public ncsCUICBase<CountingButton>,
                       public ScriptControlUnknown<CountingButton> {
public:
    // Shared by every instance and never reset, so a test has to compare it with a value read
    // beforehand, not with a fixed number.
    static inline int ended = 0;
    ~CountingButton() override { ++ended; }
    zelcore::IZelUnknown* UnknownPart() { return this; }
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override {
        return CreateChildWindow(parent, flags, [&](pal::DWORD style, int id) {
            return CreateEx(0, nullptr, "", style, x, y, w, h, parent, static_cast<pal::UINT_PTR>(id)) != 0;
        });
    }
    // GetWindowRect answers in screen coordinates; converting through the parent makes the result
    // independent of where the host window stands. The control must therefore have a window and a
    // parent.
    pal::RECT Placed() {
        pal::RECT rc{};
        GetWindowRect(&rc);
        GetParent()->ScreenToClient(&rc);
        return rc;
    }
};

bool RegisterButton(HVDPRTE engine, const char* name) {
    return RegisterScriptObjectType<CountingButton>(engine, name, nullptr, 0);
}
// The final false registers the type without the common control methods, so a script can declare
// such an object but cannot call Move or get_Name on it.
bool RegisterTimer(HVDPRTE engine, const char* name) {
    return RegisterScriptObjectType<CountingButton>(engine, name, nullptr, 0, false);
}

class ScriptTypes : public ::testing::Test {
protected:
    // The registrars have to be in place before RegisterTypeToScriptEngine, since that walk uses
    // them to put the types on the engine. The null name asks for the whole walk instead of one
    // type.
    void SetUp() override {
        paltest::GuiApp();
        engine_ = br_RTECreate(0, 0, false);
        ASSERT_NE(engine_, 0u);
        ASSERT_TRUE(SetScriptTypeRegistrar("Button", &RegisterButton));
        ASSERT_TRUE(SetScriptTypeRegistrar("TimerCtrl", &RegisterTimer));
        EXPECT_FALSE(SetScriptTypeRegistrar("NoSuchType", &RegisterButton));
        ASSERT_EQ(RegisterTypeToScriptEngine(engine_, nullptr), 0);
        folder_ = qbtest::MakeInstallRoot("types") + "/trade/Screen";
        br_RTEseSetVdxPath(engine_, folder_.c_str());
    }
    void TearDown() override {
        // gtest runs TearDown even when an assertion in SetUp failed, so the engine may still be 0
        // here.
        if (engine_ != 0) br_RTEseRelease(engine_);
    }

    // Writes the script as a module file in the engine's script folder and loads it. Returns the
    // instance name that later lookups need, or an empty string when loading fails, which some
    // tests expect.
    std::string Load(const std::string& name, const std::string& script) {
        qbtest::WriteFile(folder_ + "/" + name + ".vdx", "//vdx style=1\n//section main\n" + script + "\n");
        std::string instance;
        const int r = br_RTEseLoadModule(engine_, name.c_str(), &instance);
        return r == 0 ? instance : std::string();
    }

    // Runs a function of the instance; with `hwnd` as its Hwnd argument when it has one.
    HVDPRTECTX Run(const std::string& instance, const char* decl, pal::DWORD hwnd = 0) {
        // The context comes back unreleased so that the caller can read the return value from it;
        // each caller must then release it. An hwnd of 0 means the function takes no argument, so
        // a null window can't be passed this way.
        int type = -1;
        const int fn = br_RTEseGetScriptFunctionIDByDecl(engine_, instance.c_str(), decl, &type);
        EXPECT_GE(fn, 0) << decl;
        HVDPRTECTX ctx = br_RTEseCreateContext(engine_);
        EXPECT_GE(br_RTEscPrepare_NEW(ctx, fn, nullptr, 0), 0);
        if (hwnd != 0) br_RTEscSetArgObject(ctx, 0, &hwnd);
        EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED) << decl;
        return ctx;
    }

    HVDPRTE engine_ = 0;
    std::string folder_;
};

TEST_F(ScriptTypes, RegistrationHappensOncePerEngine) {
    // SetUp's walk has already registered Button, so both the named walk and the direct
    // registration must refuse a second one.
    EXPECT_EQ(RegisterTypeToScriptEngine(engine_, "Button"), -13);
    EXPECT_EQ(RegisterScriptObjectType<CountingButton>(engine_, "Button", nullptr, 0), false);
    // The constants keep their numbers; names with trailing blanks and a zero are as declared.
    const std::string instance = Load("Consts",
                                      "uint C() { return CBS_FRAME * 1000 + CCEOP_DEFAULT + CCLOSE_0K; }\n"
                                      "int D() { return CW_USEDEFAULT; }\n"
                                      "uint64 E() { return CCES_ELW; }");
    ASSERT_FALSE(instance.empty());
    HVDPRTECTX ctx = Run(instance, "uint C()");
    EXPECT_EQ(br_RTEscGetReturnDWord(ctx), 3018u);
    br_RTEscRelease(ctx);
    ctx = Run(instance, "int D()");
    // The script's int is read back as an unsigned DWORD, so the negative value shows up as its
    // bit pattern.
    EXPECT_EQ(br_RTEscGetReturnDWord(ctx), 0x80000000u);
    br_RTEscRelease(ctx);
    ctx = Run(instance, "uint64 E()");
    EXPECT_EQ(br_RTEscGetReturnQWord(ctx), 4u);
    br_RTEscRelease(ctx);
}

TEST_F(ScriptTypes, CommonMethodsReachTheControl) {
    Host host;
    const std::string instance =
        Load("Common",
             "Button single;\n"
             "int Geometry() { single.MoveAndResize(1, 2, 30, 40); single.put_PosLeft(5);\n"
             "  single.put_ResizeRight(0.5);\n"
             "  return single.get_PosLeft() * 1000 + single.get_Width(); }\n"
             "String Named() { single._SetName(3, \"버튼\"); return single.get_Name(); }\n"
             "int Made(Hwnd h) { return single.CreateS(h, \"Width|2|50|Height|2|20|\"); }\n"
             "uint Window() { return single.GetHandle(); }\n"
             "void Set() { single.SetProperty(\"visible\", \"false\"); }");
    ASSERT_FALSE(instance.empty());
    HVDPRTECTX ctx = Run(instance, "int Geometry()");
    // put_PosLeft(5) replaces the left of 1 while the width of 30 stays: 5 * 1000 + 30. No window
    // exists yet at this point.
    EXPECT_EQ(br_RTEscGetReturnDWord(ctx), 5030u);
    br_RTEscRelease(ctx);

    pal::VARIANT name;
    ctx = br_RTEseCreateContext(engine_);
    int type = -1;
    br_RTEscPrepare_NEW(ctx,
                        br_RTEseGetScriptFunctionIDByDecl(engine_, instance.c_str(), "String Named()", &type),
                        nullptr, 0);
    // Run can't be used for this call: a String result needs a VARIANT attached between prepare
    // and execute, with the type id that the function lookup filled in. The test owns the BSTR it
    // receives and clears it below.
    br_RTEscSetReturnVar(ctx, type, &name);
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED);
    br_RTEscRelease(ctx);
    ASSERT_EQ(name.vt, pal::VT_BSTR);
    // The module's UTF-8 text reaches the control as CP949 and back.
    EXPECT_EQ(pal::FromCp949(pal::com::BstrToCp949(name.bstrVal)), "버튼");
    pal::VariantClear(&name);

    ctx = Run(instance, "int Made(Hwnd h)", host.m_hWnd);
    // The cast to int matters: a negative error code would pass as a huge unsigned number.
    EXPECT_GE(static_cast<int>(br_RTEscGetReturnDWord(ctx)), 6000);
    br_RTEscRelease(ctx);
    ctx = Run(instance, "uint Window()");
    const pal::HWND made = br_RTEscGetReturnDWord(ctx);
    br_RTEscRelease(ctx);
    auto* button = static_cast<CountingButton*>(pal::CWnd::FromHandle(made));
    ASSERT_NE(button, nullptr);
    // The size comes from the property string given to CreateS, not from the earlier 30 by 40, and
    // the left of 5 is gone too. The resize factor set before creation survives.
    EXPECT_EQ(Text(button->Placed()), "0,0,50,20");
    EXPECT_EQ(button->get_ResizeRight(), 0.5);
    br_RTEscRelease(Run(instance, "void Set()"));
    EXPECT_FALSE(button->IsWindowVisible());

    // The module's end releases the object: destroyed once, its memory back to the engine.
    const int before = CountingButton::ended;
    br_RTEseUnloadModule(engine_, instance.c_str());
    EXPECT_EQ(CountingButton::ended, before + 1);
}

TEST_F(ScriptTypes, ArrayElementsAreNamedByTheirArray) {
    const std::string instance = Load("Arrays",
                                      "Button[] btn(3);\nButton lone;\n"
                                      "String N(int i) { return btn[i].get_Name(); }");
    ASSERT_FALSE(instance.empty());
    // Naming works on a loaded instance, whose global array already holds its elements.
    NameScriptArrayElements(engine_, instance.c_str());
    asIScriptModule* m = br_RTEseGetASEngine(engine_)->GetModule(instance.c_str());
    ASSERT_NE(m, nullptr);
    // Globals are indexed in declaration order here: btn is 0 and lone is 1.
    auto* array = static_cast<AngelScript::CScriptArray*>(m->GetAddressOfGlobalVar(0));
    for (unsigned i = 0; i < 3; ++i) {
        auto* element = static_cast<ncsCUICFoundation*>(ControlFromScriptObject(array->At(i)));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(*element->GetName(), "btn");
        EXPECT_TRUE(element->IsArrayElement());
        // All elements share the name "btn", so the index is what tells them apart.
        EXPECT_EQ(element->GetArrayIndex(), i);
    }
    auto* lone = static_cast<ncsCUICFoundation*>(ControlFromScriptObject(m->GetAddressOfGlobalVar(1)));
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(*lone->GetName(), "");  // a single control is named by _SetName
    EXPECT_FALSE(lone->IsArrayElement());
}

TEST_F(ScriptTypes, TypesWithoutCommonMethods) {
    // Loading the plain declaration shows that the type itself is known, so the two failures below
    // come from the missing methods.
    EXPECT_FALSE(Load("Timer1", "TimerCtrl t;\nint f() { return 1; }").empty());
    EXPECT_TRUE(Load("Timer2", "TimerCtrl t;\nvoid f() { t.Move(1, 2); }").empty());
    EXPECT_TRUE(Load("Timer3", "TimerCtrl t;\nString f() { return t.get_Name(); }").empty());
}

}  // namespace
