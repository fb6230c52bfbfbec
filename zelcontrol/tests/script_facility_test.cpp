// A builder screen opened as the main program opens it: the content table names a builder
// module, the facility loads this library from the program folder and calls zelCreateScreen,
// and the module's script creates the screen window and its controls in the host's window.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../script/scriptentry.h"
#include "../script/scriptregistry.h"
#include "content_builders.h"
#include "pal/text.h"
#include "qbtest.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore_testing.h"

namespace {

using namespace zelcontrol;

constexpr int kBuilderScreen = 3500;

// A script control without behaviour of its own.
class FacilityButton : public pal::CWnd,
                       public ncsCUICBase<FacilityButton>,
                       public ScriptControlUnknown<FacilityButton> {
public:
    zelcore::IZelUnknown* UnknownPart() { return this; }
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override {
        return CreateChildWindow(parent, flags, [&](pal::DWORD style, int id) {
            return CreateEx(0, nullptr, "", style, x, y, w, h, parent, static_cast<pal::UINT_PTR>(id)) != 0;
        });
    }
    static bool Register(HVDPRTE engine, const char* name) {
        return RegisterScriptObjectType<FacilityButton>(engine, name, nullptr, 0);
    }
};

const char* const kScreen1 =
    "//vdx style=1\n//section main\n"
    "Screen g_screen;\n"
    "Button btn1;\n"
    "int g_create = 0; int g_click = 0; int g_w = 0;\n"
    "int _OnInitialize(Hwnd h) {\n"
    "  g_screen._SetName(7, \"Screen1\");\n"
    "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
    "  g_screen.SetProperty(\"Text\", \"주문 화면\");\n"
    "  btn1._SetName(4, \"btn1\");\n"
    "  btn1.Create(g_screen.GetHandle(), 10, 10, 60, 20, 0);\n"
    "  return g_screen.OnInitialUpdate();\n"
    "}\n"
    "void Screen1_OnCreate() { ++g_create; }\n"
    "void Screen1_OnSize(int nFlag, int nWidth, int nHeight) { g_w = nWidth; }\n"
    "void btn1_OnClick() { ++g_click; }\n"
    "int Get(int which) { return which == 0 ? g_create : which == 1 ? g_click : g_w; }\n";

void Prepare(zctest::InstallRoot& root) {
    root.WriteSystemData("uicontent.dat",
                         zctest::BuildUiContent({{kBuilderScreen, 2, {"", "Builder order", "", "Screen1"}}}));
    root.WriteSystemData("AccessControl.dat", zctest::BuildAccessControl(16, {kBuilderScreen}, {{15}}));
    qbtest::WriteFile(root.Screen() + "/Screen1.vdx", kScreen1);
}

int Get(const std::string& module, int which) {
    const HVDPRTE engine = VDRunner::GetInstance().m_hEngine;
    int type = -1;
    const int fn = br_RTEseGetScriptFunctionIDByDecl(engine, module.c_str(), "int Get(int which)", &type);
    if (fn < 0) return -1;
    HVDPRTECTX ctx = br_RTEseCreateContext(engine);
    br_RTEscPrepare_NEW(ctx, fn, nullptr, 0);
    br_RTEscSetArgDWord(ctx, 0, static_cast<pal::DWORD>(which));
    br_RTEscExecute(ctx);
    const int value = static_cast<int>(br_RTEscGetReturnDWord(ctx));
    br_RTEscRelease(ctx);
    return value;
}

TEST(ScriptFacility, BuilderScreenOpensThroughTheFacility) {
    if (zctest::RanInInstallRoot(Prepare)) return;

    zctest::App();
    SetScriptTypeRegistrar("Button", &FacilityButton::Register);
    zctest::MessageBoxCatcher boxes;
    zctest::TestFacility f;
    const std::string roles = zctest::ListItems({"9999"});
    f.LoadUIContentInfo(nullptr, roles.data(), 1, nullptr, 0, 0);

    zctest::TestWindow frame(nullptr, pal::RECT{0, 0, 400, 300});
    zctest::TestSite site(&frame);
    zelcore::CTBCX_CREATECONTEXT ctx(tbcx_MakeTRCREATECONTEXT());
    tbcx_SetSubTrCode(ctx.m_hCtx, kBuilderScreen);
    tbcx_SetCallerFrameType(ctx.m_hCtx, PFMODE_MDICHILD);
    tbcx_SetFontSize(ctx.m_hCtx, 10);

    zelcore::IZelScreen* screen = f.CreateUIContent(ctx.m_hCtx, &site, false);
    ASSERT_NE(screen, nullptr) << (boxes.texts.empty() ? "" : boxes.texts[0]);
    EXPECT_TRUE(boxes.texts.empty());
    // The facility loaded this very library from the program folder.
    ASSERT_EQ(f.Modules().size(), 1u);
    EXPECT_EQ(f.Modules().begin()->first, zctest::ChildTrade() + "/zelcontrol");
    EXPECT_EQ(tbi_GetSubTrCode(screen->GetHTBI()), kBuilderScreen);
    EXPECT_EQ(tbi_GetFontSize(screen->GetHTBI()), 10);

    // The script made the screen window in the host's window, with its title and its button.
    void* wnd = nullptr;
    ASSERT_EQ(screen->GetUnknown()->QueryInterface(1, &wnd), pal::S_OK);
    auto* script_screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
    ASSERT_NE(script_screen->GetHwnd(), 0u);
    EXPECT_EQ(screen->GetHwnd(), script_screen->GetHwnd());
    EXPECT_EQ(script_screen->GetParent()->GetSafeHwnd(), frame.hwnd());
    EXPECT_EQ(pal::FromCp949(script_screen->GetWindowText()), "주문 화면");
    ASSERT_EQ(script_screen->Children().size(), 1u);
    const std::string module = script_screen->ModuleName();
    EXPECT_EQ(Get(module, 0), 1);  // OnCreate
    EXPECT_EQ(Get(module, 2), 300);

    // An event of the button reaches its script function.
    ScriptCallInfo call;
    call.Reset();
    std::snprintf(call.szFunction, sizeof(call.szFunction), "void btn1_OnClick()");
    script_screen->SendMessage(UM_SCRIPTEVENT, 0, reinterpret_cast<pal::LPARAM>(&call));
    EXPECT_EQ(Get(module, 1), 1);

    // The window's end unloads the module; the host then gives its reference back.
    script_screen->DestroyWindow();
    EXPECT_FALSE(br_RTEseIsLoadedModule(VDRunner::GetInstance().m_hEngine, module.c_str()));
    EXPECT_EQ(screen->GetUnknown()->Release(), 0);
}

}  // namespace

namespace {

// TRTEST=1 in the program folder's "wex2k.ini" silences the load messages; 2 leaves them on.
TEST(ScriptFacility, TrTestSilencesTheLoadMessages) {
    if (zctest::RanInInstallRoot([](zctest::InstallRoot& root) {
            qbtest::WriteFile(root.Trade() + "/wex2k.ini", "[MAIN]\nTRTEST=1\n");
        }))
        return;
    zctest::App();
    zctest::MessageBoxCatcher boxes;
    EXPECT_EQ(zelCreateScreen(1, "Missing", nullptr), nullptr);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(ScriptFacility, TrTestTwoLeavesTheLoadMessagesOn) {
    if (zctest::RanInInstallRoot([](zctest::InstallRoot& root) {
            qbtest::WriteFile(root.Trade() + "/wex2k.ini", "[MAIN]\nTRTEST=2\n");
        }))
        return;
    zctest::App();
    zctest::MessageBoxCatcher boxes;
    EXPECT_EQ(zelCreateScreen(1, "Missing", nullptr), nullptr);
    EXPECT_EQ(boxes.texts.size(), 1u);
}

}  // namespace
