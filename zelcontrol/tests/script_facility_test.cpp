// A builder screen opened as the main program opens it: the content table names a builder
// module, the facility loads this library from the program folder and calls zelCreateScreen,
// and the module's script creates the screen window and its controls in the host's window.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../script/scriptentry.h"
#include "../script/scriptmodule.h"
#include "../script/scriptregistry.h"
#include "content_builders.h"
#include "pal/message.h"
#include "pal/text.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore_testing.h"
#include "zelutil/syspath.h"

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
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.captions[0], zelGetProductName());
}

// The builder's custom control (its own engine) given a Screen module tells the designer so in a
// box captioned with the program's name.
TEST(ScriptFacility, TheBuildersCustomControlRefusesAScreenModuleInTheProgramsBox) {
    if (zctest::RanInInstallRoot([](zctest::InstallRoot& root) {
            qbtest::WriteFile(root.Screen() + "/Plain.vdx",
                              "//vdx style=1\n//section main\nScreen g_screen;\n"
                              "int _OnInitialize(Hwnd h) { return 0; }\n");
        }))
        return;
    zctest::App();
    zctest::MessageBoxCatcher boxes;
    paltest::HostWindow host(300, 200);
    IVDPCtrl* ctrl = zelCreateVDPCtrl();
    ASSERT_NE(ctrl, nullptr);
    auto* part = dynamic_cast<CScreenPartCtrl*>(ctrl);
    ASSERT_NE(part, nullptr);
    ASSERT_GT(static_cast<IVDPUIC*>(part)->Create(host.m_hWnd, 0, 0, 200, 100, 8), 0);
    ctrl->LoadModule("Plain");
    EXPECT_FALSE(part->IsModuleRunning());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("Screen can not be used as a module"), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(boxes.captions[0], zelGetProductName());
    part->UnknownPart()->Release();
}

// A screen started from outside the main program (number 8949) registers with the utility
// library of the program folder. While that library is missing the screen is not made; once it
// is there, the next such screen finds it. The screen stays registered while its script's
// OnDestroy runs: a code it sends to the other registered windows then still comes from a
// registered screen.
const char* const kOutside =
    "//vdx style=1\n//section main\n"
    "Screen g_screen;\n"
    "int g_made = -2;\n"
    "int _OnInitialize(Hwnd h) {\n"
    "  g_screen._SetName(7, \"Outside\");\n"
    "  g_made = g_screen.Create(h, 0, 0, 200, 100, 0);\n"
    "  if (g_made < 0) return 0;\n"
    "  return g_screen.OnInitialUpdate();\n"
    "}\n"
    "void Outside_OnDestroy() { g_screen.SetExternalCode(0, \"005930\"); }\n"
    "int Get(int which) { return g_made; }\n";

// A window registered with the utility library that keeps the registration count it sees when a
// screen sends it a code.
class CodeReceiver : public paltest::HostWindow {
public:
    CodeReceiver() : HostWindow(50, 50) {}
    int (*count)() = nullptr;
    std::vector<int> seen;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::RegisterWindowMessage("ASO_EXCHANGEDATA") && count != nullptr) {
            seen.push_back(count());
            return 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

TEST(ScriptFacility, ExternalScreensFindTheUtilityLibraryOnceItIsThere) {
    if (zctest::RanInInstallRoot([](zctest::InstallRoot& root) {
            // Two modules: a second open of one module would give the first screen again.
            qbtest::WriteFile(root.Screen() + "/OutsideA.vdx", kOutside);
            qbtest::WriteFile(root.Screen() + "/OutsideB.vdx", kOutside);
            // The libraries the utility library needs beside it, which this program did not load.
            for (const auto& entry :
                 std::filesystem::directory_iterator(std::filesystem::path(ROLUTILITY_PATH).parent_path())) {
                const std::string name = entry.path().filename().string();
                const std::string target = root.Trade() + "/" + name;
                if (name.starts_with("lib") && name.ends_with(".so") && !std::filesystem::exists(target))
                    std::filesystem::copy_file(entry.path(), target);
            }
        }))
        return;
    zctest::App();
    zctest::MessageBoxCatcher boxes;
    zctest::TestWindow frame(nullptr, pal::RECT{0, 0, 400, 300});
    zctest::TestSite site(&frame);
    const std::string library = zctest::ChildTrade() + "/rolutility.so";
    ASSERT_FALSE(std::filesystem::exists(library));
    auto start = [&](const char* module, std::string* instance) -> zelcore::IZelUnknown* {
        zelcore::IZelUnknown* unknown = zelCreateScreen(1, module, nullptr);
        if (unknown == nullptr) return nullptr;
        void* z = nullptr;
        unknown->QueryInterface(0x8004, &z);
        auto* screen = static_cast<zelcore::IZelScreen*>(z);
        void* wnd = nullptr;
        unknown->QueryInterface(1, &wnd);
        *instance = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd))->ModuleName();
        screen->SetSite(&site);
        screen->StartScreen(frame.hwnd(), 8949, 0, 0, 0, 0, 0);
        return unknown;
    };

    std::string first;
    zelcore::IZelUnknown* refused = start("OutsideA", &first);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(Get(first, 0), -1);

    std::filesystem::copy_file(ROLUTILITY_PATH, library);
    void* loads = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(loads, nullptr) << dlerror();
    dlclose(loads);
    std::string second;
    zelcore::IZelUnknown* made = start("OutsideB", &second);
    ASSERT_NE(made, nullptr);
    EXPECT_GT(Get(second, 0), 0);
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << "the screen did not load the library";
    auto* regist = reinterpret_cast<void (*)(pal::CWnd*, const char*)>(dlsym(handle, "ASO_Regist"));
    auto* count = reinterpret_cast<int (*)()>(dlsym(handle, "ASO_GetRegistCount"));
    ASSERT_TRUE(regist != nullptr && count != nullptr);
    EXPECT_EQ(count(), 1);
    CodeReceiver receiver;
    receiver.count = count;
    regist(&receiver, "receiver");
    ASSERT_EQ(count(), 2);

    void* wnd = nullptr;
    ASSERT_EQ(made->QueryInterface(1, &wnd), pal::S_OK);
    static_cast<pal::CWnd*>(wnd)->DestroyWindow();
    EXPECT_EQ(receiver.seen, std::vector<int>{2});  // sent from OnDestroy, still registered
    EXPECT_EQ(count(), 1);                          // gone afterwards
    EXPECT_EQ(made->Release(), 0);
    void* z = nullptr;
    refused->QueryInterface(0x8004, &z);
    static_cast<zelcore::IZelScreen*>(z)->SetSite(nullptr);
    refused->Release();
    br_RTEseUnloadModule(VDRunner::GetInstance().m_hEngine, first.c_str());
    dlclose(handle);
}

}  // namespace
