// A real screen module with a listed ActiveX control: declared from its type information,
// created with CreateS, members called with COM's argument order and Korean text both ways,
// another dispatch interface returned as a script object, failures as script exceptions,
// events reaching the module's functions (also an array element's), and a saved state
// restored from the property list; a type listed for direct calls reached through its
// interface's function table.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../bindings/tables.h"
#include "../script/activex.h"
#include "../script/scriptentry.h"
#include "axfixture/gauge.h"
#include "pal/com/class_registry.h"
#include "pal/debug.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "screen_fixture.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore/zelcore.h"

namespace {

using namespace zelcontrol;
using screen_test::Site;

const char* const kModule =
    "//vdx style=1\n//section main\n"
    "Screen g_screen;\n"
    "IGauge gauge1;\n"
    "IDial dial1;\n"
    "Gauge spare;\n"
    "array<IGauge> gauges(2);\n"
    "int g_change = -1; uint g_elem = 999; int g_elem_value = -1;\n"
    "int _OnInitialize(Hwnd h) {\n"
    "  g_screen._SetName(5, \"Gauge\");\n"
    "  if (g_screen.Create(h, 0, 0, 460, 300, 0) < 0) return 0;\n"
    "  Hwnd s = g_screen.GetHandle();\n"
    "  gauge1._SetName(6, \"gauge1\");\n"
    "  gauge1.CreateS(s, \"PosLeft|2|10|PosTop|2|10|Width|3|100|Height|2|50|\");\n"
    "  gauges[1].CreateS(s, \"PosLeft|2|10|PosTop|3|100|Width|3|100|Height|2|50|\");\n"
    "  dial1._SetName(7, \"dial1\");\n"
    "  dial1.CreateS(s, \"PosLeft|3|200|PosTop|2|10|Width|3|100|Height|2|50|\");\n"
    "  return g_screen.OnInitialUpdate();\n"
    "}\n"
    "void gauge1_OnChange(int nValue) { g_change = nValue; }\n"
    "void gauges_OnChange(uint unArrayIndex, int nValue) { g_elem = unArrayIndex; g_elem_value = nValue; }\n"
    "String Combine() { return gauge1.Combine(\"한글\", 3, 1.5); }\n"
    "String Caption() { gauge1.put_Caption(\"가나다\"); return gauge1.get_Caption(); }\n"
    "int SetValue(int n) { gauge1.put_Value(n); return gauge1.get_Value(); }\n"
    "int SetElement(int n) { gauges[1].put_Value(n); return g_elem_value; }\n"
    "int Angle() { INeedle@ n = gauge1.Needle(); n.put_Angle(60); return n.get_Angle(); }\n"
    "int Tag() { return gauge1.SetTag(7); }\n"
    "int TagDefault() { return gauge1.SetTag(VARTYPE_DEFAULT); }\n"
    "bool IsOn() { return gauge1.IsOn(); }\n"
    "void Fail() { gauge1.Fail(); }\n"
    "int Unmade() { return spare.get_Value() + 5; }\n"
    "int Get(int w) { return w == 0 ? g_change : w == 1 ? int(g_elem) : g_elem_value; }\n"
    "int Style() { gauge1.put_OutBorderStyle(3); return int(gauge1.get_OutBorderStyle()); }\n"
    "int Scale() { return int(dial1.Scale(1.5, 7) * 10); }\n"
    "String DialLabel() { dial1.put_Label(\"눈금\"); return dial1.get_Label(); }\n"
    "bool On() { return dial1.get_On(); }\n"
    "int Probe(int c) { dial1.Probe(c); return 1; }\n"
    "String LabelNow() { return dial1.get_Label(); }\n"
    "void Odd() { dial1.Odd(3); }\n"
    "void Echo() { String s = \"x\"; dial1.Echo(s); }\n";

class ActiveXScreen : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        pal::SetDebugOutputSink([this](std::string_view text) { debug_ += std::string(text) + "\n"; });
        ASSERT_EQ(pal::com::RegisterServerLibrary(qbtest::HelperPath("zelcontrol_axfixture.so")), pal::S_OK);
        const std::string root = qbtest::MakeInstallRoot("axscreen");
        const std::string list = root + "/as3axlist.dat";
        std::ofstream(list) << "Activex,0,Gauge,0,ZelTest.Gauge.1,0,0,0,0,0\n"
                            << "Activex,0,IGauge,0,ZelTest.Gauge.1,0,0,0,0,0\n"
                            << "Activex,0,IDial,0,ZelTest.Dial.1,0,0,0,0,1\n";
        bindings::ReloadActiveXList(list);
        engine_ = VDRunner::GetInstance().m_hEngine;
        ASSERT_NE(engine_, 0u);
        const std::string folder = root + "/trade/Screen";
        br_RTEseSetVdxPath(engine_, folder.c_str());
        qbtest::WriteFile(folder + "/GaugeScreen.vdx", kModule);
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
            boxes_.emplace_back(text);
            return pal::IDOK;
        });
    }
    void TearDown() override {
        pal::SetMessageBoxHook({});
        pal::com::RegisterServerLibrary(qbtest::HelperPath("zelcontrol_axfixture.so"), true);
    }

    // Runs a function; its 32-bit result (-1000 - state when it did not finish).
    int Run(const char* decl, int arg = 0, bool with_arg = false) {
        HVDPRTECTX ctx = Prepare(decl);
        if (ctx == 0) return -2000;
        if (with_arg) br_RTEscSetArgDWord(ctx, 0, static_cast<pal::DWORD>(arg));
        const int r = br_RTEscExecute(ctx);
        const int value =
            r == VDPRTE_EXEC_FINISHED ? static_cast<int>(br_RTEscGetReturnDWord(ctx)) : -1000 - r;
        br_RTEscRelease(ctx);
        return value;
    }
    std::string RunText(const char* decl) {
        HVDPRTECTX ctx = Prepare(decl);
        if (ctx == 0) return "<none>";
        std::string out = "<failed>";
        if (br_RTEscExecute(ctx) == VDPRTE_EXEC_FINISHED)
            out = static_cast<const String*>(br_RTEscGetReturn(ctx))->text();
        br_RTEscRelease(ctx);
        return out;
    }
    HVDPRTECTX Prepare(const char* decl) {
        int type = -1;
        const int fn = br_RTEseGetScriptFunctionIDByDecl(engine_, module_.c_str(), decl, &type);
        if (fn < 0) return 0;
        HVDPRTECTX ctx = br_RTEseCreateContext(engine_);
        br_RTEscPrepare_NEW(ctx, fn, nullptr, 0);
        return ctx;
    }

    HVDPRTE engine_ = 0;
    std::string module_;
    std::vector<std::string> boxes_;
    std::string debug_;  // the engine's build messages
};

TEST_F(ActiveXScreen, ModuleDrivesTheControlAndHearsItsEvents) {
    Site site(500, 300);
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "GaugeScreen", nullptr);
    ASSERT_NE(unknown, nullptr) << (boxes_.empty() ? "" : boxes_[0]) << debug_;
    void* z = nullptr;
    unknown->QueryInterface(0x8004, &z);
    static_cast<zelcore::IZelScreen*>(z)->SetSite(&site);
    ASSERT_EQ(static_cast<zelcore::IZelScreen*>(z)->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 400, 300), 1)
        << (boxes_.empty() ? "" : boxes_[0]);
    void* wnd = nullptr;
    unknown->QueryInterface(1, &wnd);
    auto* screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
    module_ = screen->ModuleName();
    ASSERT_EQ(screen->Children().size(), 3u) << (boxes_.empty() ? "" : boxes_[0]);

    // Arguments in COM's order, Korean text both ways.
    EXPECT_EQ(RunText("String Combine()"), pal::ToCp949("한글/3/1.5"));
    EXPECT_EQ(RunText("String Caption()"), pal::ToCp949("가나다"));
    // A put fires OnChange, which runs the module's function before the call returns.
    EXPECT_EQ(Run("int SetValue(int n)", 12, true), 12);
    EXPECT_EQ(Run("int Get(int w)", 0, true), 12);
    EXPECT_EQ(Run("bool IsOn()") & 0xFF, 1);
    // An array element's event carries its index.
    EXPECT_EQ(Run("int SetElement(int n)", 33, true), 33);
    EXPECT_EQ(Run("int Get(int w)", 1, true), 1);
    // Another dispatch interface returned as a script object with its own members.
    EXPECT_EQ(Run("int Angle()"), 60);
    // A VARIANT parameter: an int and the omitted-argument marker.
    EXPECT_EQ(Run("int Tag()"), pal::VT_I4);
    EXPECT_EQ(Run("int TagDefault()"), pal::VT_ERROR);
    // The host's own members.
    EXPECT_EQ(Run("int Style()"), 3);
    // A control that was never created answers zero and raises nothing.
    EXPECT_EQ(Run("int Unmade()"), 5);
    // A failing call is a script exception, with the control's complete error text kept.
    EXPECT_EQ(Run("void Fail()"), -1000 - VDPRTE_EXEC_EXCEPTION);
    ActiveXTypeInfo* info = FindActiveXTypeInfo("IGauge");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(pal::com::BstrToCp949(info->last_exception.bstrDescription), "the gauge refused");
    EXPECT_EQ(info->last_result, pal::DISP_E_EXCEPTION);

    // A type listed for direct calls: its members are reached through the function table (its
    // Invoke answers nothing), a double and an int in, a double back through the result slot.
    EXPECT_EQ(Run("int Scale()"), 105);
    EXPECT_EQ(RunText("String DialLabel()"), pal::ToCp949("눈금"));
    EXPECT_EQ(Run("bool On()") & 0xFF, 1);
    EXPECT_EQ(Run("int Probe(int c)", 0, true), 1);
    // Any HRESULT but S_OK is an exception there, S_FALSE too; the texts stand as they are.
    const struct {
        pal::HRESULT hr;
        const char* text;
    } failures[] = {
        {pal::S_FALSE, "An Unhandled Exception has occurred in a component in your application.(IDial)"},
        {pal::E_NOTIMPL, "Not implemented."},
        {pal::E_INVALIDARG, "An invalid parameter was passed to the returning function."},
    };
    for (const auto& f : failures) {
        debug_.clear();
        EXPECT_EQ(Run("int Probe(int c)", static_cast<int>(f.hr), true), -1000 - VDPRTE_EXEC_EXCEPTION)
            << f.text;
        EXPECT_NE(debug_.find(f.text), std::string::npos) << debug_;
    }
    // A member of another calling convention is never called.
    debug_.clear();
    EXPECT_EQ(Run("void Odd()"), -1000 - VDPRTE_EXEC_EXCEPTION);
    EXPECT_NE(debug_.find("This call convention is not provided."), std::string::npos) << debug_;
    EXPECT_EQ(RunText("String LabelNow()"), pal::ToCp949("눈금"));
    // A script String is no BSTR: a text passed by reference is refused, not handed over.
    debug_.clear();
    EXPECT_EQ(Run("void Echo()"), -1000 - VDPRTE_EXEC_EXCEPTION);
    EXPECT_NE(debug_.find("IDial does not provide this data type."), std::string::npos) << debug_;
    EXPECT_EQ(RunText("String LabelNow()"), pal::ToCp949("눈금"));
}

}  // namespace
