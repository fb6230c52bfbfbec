// The screen entry and the script screen on the process engine: loading a module's Screen
// object, running "int _OnInitialize(Hwnd h)", the screen's window, its events and its end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QTest>

#include "../controls/compoundpart.h"
#include "../controls/popupmenu.h"
#include "../script/scriptentry.h"
#include "../script/scriptregistry.h"
#include "pal/controls/combobox.h"
#include "pal/controls/edit.h"
#include "pal/msgbox.h"
#include "pal/printdc.h"
#include "pal/text.h"
#include "qbtest.h"
#include "rolbase/rolbase.h"
#include "script_fixture.h"
#include "zelManage/preference.h"
#include "zelcontrol/scriptcmpscreen.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scripthandles.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore/zelcore.h"
#include "zeldrawing/font.h"

namespace {

using namespace zelcontrol;

// A script control without behaviour of its own: the test sends its events.
class ScriptButton : public pal::CWnd,
                     public ncsCUICBase<ScriptButton>,
                     public ScriptControlUnknown<ScriptButton> {
public:
    zelcore::IZelUnknown* UnknownPart() { return this; }
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override {
        return CreateChildWindow(parent, flags, [&](pal::DWORD style, int id) {
            return CreateEx(0, nullptr, "", style, x, y, w, h, parent, static_cast<pal::UINT_PTR>(id)) != 0;
        });
    }
    static bool Register(HVDPRTE engine, const char* name) {
        return RegisterScriptObjectType<ScriptButton>(engine, name, nullptr, 0);
    }
};

// A windowless script control that paints itself in one colour and counts what its container
// routed to it.
class WindowlessBox : public pal::CWnd,
                      public ncsCUICBase<WindowlessBox>,
                      public ScriptControlUnknown<WindowlessBox>,
                      public IWindowlessCtrl {
public:
    using ncsCUICBase<WindowlessBox>::GetRect;
    using ncsCUICBase<WindowlessBox>::Show;
    using pal::CWnd::OnContextMenu;
    zelcore::IZelUnknown* UnknownPart() { return this; }
    int IsWindowless() override { return 1; }
    int CreateControlWindow(pal::HWND parent, int, int, int, int, pal::UINT flags) override {
        if ((flags & 4) != 0) put_Visible(0);
        return SendRegisterNotice(this, parent) != 0 ? NextControlId() : -1;
    }
    void GetRect(pal::RECT* out) override {
        double l = 0, t = 0, w = 0, h = 0;
        GetRect(&l, &t, &w, &h);
        *out = pal::RECT{static_cast<int>(l), static_cast<int>(t), static_cast<int>(l + w),
                         static_cast<int>(t + h)};
    }
    void Draw(pal::CDC* dc, int left, int top, int right, int bottom) override {
        ++draws;
        dc->FillSolidRect(pal::RECT{left, top, right, bottom}, colour);
    }
    void OnClick() override { ++clicks; }
    void OnDblClick() override { ++double_clicks; }
    void OnContextMenu(pal::UINT flags, int x, int y) override {
        menus.push_back({static_cast<int>(flags), x, y});
    }
    static bool Register(HVDPRTE engine, const char* name) {
        return RegisterScriptObjectType<WindowlessBox>(engine, name, nullptr, 0);
    }

    pal::COLORREF colour = pal::RGB(200, 0, 0);
    int draws = 0;
    int clicks = 0;
    int double_clicks = 0;
    std::vector<std::vector<int>> menus;
};

// A composite screen around a screen: its window answers the path query with its main code and
// records the font it is told to lay out with.
class TestComposite : public zelcore::IZelCompositeScreen {
public:
    virtual ~TestComposite() = default;
    class Window : public paltest::HostWindow {
    public:
        Window() : HostWindow(300, 200) {}
        std::vector<pal::WPARAM> fonts;
        pal::LPARAM path_param = 0;
        pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
            if (message == UM_GETSCREENPATH) {
                path_param = lParam;
                std::snprintf(reinterpret_cast<char*>(wParam), kScreenPathSize, "%d", 8123);
                return 0;
            }
            if (message == UM_SCREENEVENT) {
                fonts.push_back(wParam);
                return 0;
            }
            return HostWindow::WindowProc(message, wParam, lParam);
        }
    };
    void* GetCompositeInfo() override { return &info; }
    pal::HWND GetHwnd() override { return window.m_hWnd; }
    void* GetActiveChild() override { return nullptr; }
    Window window;
    int info = 0;
};

// "CmpScreen" comes from a library registered after this one.
bool RegisterTestCmpScreen(HVDPRTE engine, const char*) {
    return br_RTEseRegisterObjectType(engine, "CmpScreen", 0, 0, 4) == 0;
}

// The script types of these tests. The process engine registers the types once, when it is
// made, with the procedures set at that moment; whichever test of the program makes it first,
// it is made with these.
void UseEntryScriptTypes() {
    SetScriptTypeRegistrar("Button", &ScriptButton::Register);
    SetScriptTypeRegistrar("Label", &WindowlessBox::Register);
    SetScriptTypeRegistrar("GlobalFutureHoga", &RegisterTestCmpScreen);
}

class EntryScriptTypes : public ::testing::Environment {
public:
    void SetUp() override { UseEntryScriptTypes(); }
};
::testing::Environment* const kEntryScriptTypes = ::testing::AddGlobalTestEnvironment(new EntryScriptTypes);

// The host side of a screen: its window and what the screen told it.
class TestSite : public zelcore::IZelSite, public zelcore::IZelUnknown {
public:
    virtual ~TestSite() = default;
    paltest::HostWindow window{400, 300};
    int refs = 1;
    int notify8 = 0;
    std::vector<std::pair<int, int>> resized;

    pal::HRESULT QueryInterface(int, void**) override { return pal::E_FAIL; }
    int AddRef() override { return ++refs; }
    int Release() override { return --refs; }
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    void SetTitle(const char*) override {}
    void EndWaitCursor() override {}
    void BeginWaitCursor() override {}
    int OnScreenEvent(pal::LPARAM a, pal::LPARAM b) override {
        screen_events.emplace_back(a, b);
        return 0;
    }
    std::vector<std::pair<pal::LPARAM, pal::LPARAM>> screen_events;
    pal::HWND GetHwnd() override { return window.m_hWnd; }
    void SetUserValue(int) override {}
    int GetUserValue() override { return 0; }
    void Notify8(pal::LPARAM) override { ++notify8; }
    void ChangeParent(PFMODE) override {}
    int ChangeParent2(HCRECTX) override { return 1; }
    pal::CWnd* GetWnd() override { return &window; }
    pal::CWnd* GetWnd2() override { return &window; }
    void Notify13(zelcore::IZelScreen*) override {}
    void ResizeClient(int cx, int cy) override { resized.emplace_back(cx, cy); }
    void Notify15(int) override {}
    int Query16() override { return 0; }
    int Query17() override { return 0; }
};

const char* const kScreen1 =
    "Screen g_screen;\n"
    "Button btn1;\n"
    "Button[] arr(3);\n"
    "int g_create = 0; int g_flag = -1; int g_w = 0; int g_h = 0; int g_click = 0; uint g_index = 99;\n"
    "int g_down = 0; int g_screen_no = 0; bool g_style = false; int g_rq = 0; uint g_user = 0;\n"
    "int _OnInitialize(Hwnd h) {\n"
    "  g_screen._SetName(7, \"Screen1\");\n"
    "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
    "  g_screen.SetProperty(\"Text\", \"주문 화면\");\n"
    "  btn1._SetName(4, \"btn1\");\n"
    "  btn1.Create(g_screen.GetHandle(), 10, 10, 60, 20, 0);\n"
    "  for (uint i = 0; i < arr.length(); ++i) arr[i].Create(g_screen.GetHandle(), 10, 40 + 25 * i, 60, 20, "
    "0);\n"
    "  return g_screen.OnInitialUpdate();\n"
    "}\n"
    "void Screen1_OnCreate() { ++g_create; }\n"
    "void Screen1_OnSize(int nFlag, int nWidth, int nHeight) { g_flag = nFlag; g_w = nWidth; g_h = nHeight; "
    "}\n"
    "void Screen1_OnMouseDown(int nFlag, int nX, int nY) { g_down = nX * 1000 + nY; }\n"
    "void Screen1_OnActivate(int nScreenNO, bool bStyle) { g_screen_no = nScreenNO; g_style = bStyle; }\n"
    "void Screen1_OnWexRp(int nRqID, uint unParam) { g_rq = nRqID; }\n"
    "void btn1_OnClick() { ++g_click; }\n"
    "void arr_OnClick(uint unArrayIndex) { g_index = unArrayIndex; }\n"
    "int Screen1_UserEvent(int a, int b) { g_user = a + b; return a * b; }\n"
    "int Get(int which) { switch (which) { case 0: return g_create; case 1: return g_flag; case 2: return "
    "g_w;\n"
    "  case 3: return g_h; case 4: return g_click; case 5: return int(g_index); case 6: return g_down;\n"
    "  case 7: return g_screen_no; case 8: return g_style ? 1 : 0; case 9: return g_rq; case 10: return "
    "int(g_user); }\n"
    "  return -1; }\n";

class ScriptEntry : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        UseEntryScriptTypes();
        engine_ = VDRunner::GetInstance().m_hEngine;
        ASSERT_NE(engine_, 0u);
        folder_ = qbtest::MakeInstallRoot("entry") + "/trade/Screen";
        br_RTEseSetVdxPath(engine_, folder_.c_str());
        Write("Screen1", kScreen1);
        Write("Wl",
              "Screen g_screen; Label under; Label over; Label hidden; int g_down = 0;\n"
              "int _OnInitialize(Hwnd h) { g_screen._SetName(2, \"Wl\");\n"
              "  if (g_screen.Create(h, 0, 0, 200, 100, 0) < 0) return 0;\n"
              "  under.Create(g_screen.GetHandle(), 10, 10, 60, 30, 0);\n"
              "  over.Create(g_screen.GetHandle(), 40, 20, 60, 30, 0);\n"
              "  hidden.Create(g_screen.GetHandle(), 10, 10, 20, 20, 4);\n"
              "  return g_screen.OnInitialUpdate(); }\n"
              "void Wl_OnMouseDown(int nFlag, int nX, int nY) { g_down = nX * 1000 + nY; }\n"
              "int Get(int which) { return g_down; }");
        Write("Links",
              "Screen g_screen; int g_apply = 0; int g_prepare = 0;\n"
              "int _OnInitialize(Hwnd h) { g_screen._SetName(5, \"Links\");\n"
              "  if (g_screen.Create(h, 0, 0, 200, 100, 0) < 0) return 0; return g_screen.OnInitialUpdate(); "
              "}\n"
              "void Links_OnApplyGlobalCode() { ++g_apply; }\n"
              "void Links_OnPrepareGlobalCode() { ++g_prepare; }\n"
              "int Get(int which) { if (which == 0) return g_apply; if (which == 3) return g_prepare;\n"
              "  if (which == 1) return g_screen.GetCmpScreen() is null ? 0 : 1;\n"
              "  g_screen.put_IndentLeft(4); g_screen.put_MinWidth(120); g_screen.SetInitFocus(Hwnd(0));\n"
              "  return int(g_screen.GetCreateStyle() * 1000 + g_screen.GetCreateStyleEx() * 100) +\n"
              "    g_screen.get_IndentLeft() * 10 + (g_screen.get_MinWidth() == 120 ? 1 : 0); }");
        Write("NoScreen", "int g_a = 1;\nint _OnInitialize(Hwnd h) { return 0; }");
        Write("NoInit", "Screen g_screen;\n");
        Write("Frame",
              "Screen g_screen;\n"
              "int _OnInitialize(Hwnd h) { g_screen._SetName(5, \"Frame\");\n"
              "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
              "  g_screen.SetProperty(\"MinWidth\", \"150\"); g_screen.SetProperty(\"MinHeight\", \"100\");\n"
              "  g_screen.SetProperty(\"MaxWidth\", \"600\"); g_screen.SetProperty(\"MaxHeight\", \"400\");\n"
              "  return g_screen.OnInitialUpdate(); }");
        Write("Pub",
              "Screen g_screen; uint g_token = 0; int g_pb = 0; String g_id = \"unset\"; String g_key;\n"
              "int _OnInitialize(Hwnd h) { g_screen._SetName(3, \"Pub\");\n"
              "  if (g_screen.Create(h, 0, 0, 200, 100, 0) < 0) return 0; return g_screen.OnInitialUpdate(); "
              "}\n"
              "void Pub_OnWexPb(int nPbID, uint unParam) { g_pb = nPbID; g_token = unParam;\n"
              "  g_id = g_screen.GetUserScreenID(unParam); g_key = g_screen.CheckUserScreen(7); }\n"
              "int Token() { return int(g_token); }\n"
              "int Probe() { return g_pb * 10 + (g_id == \"\" ? 1 : 0) + (g_key == \"userscr.0007\" ? 2 : "
              "0); }");
        // Two modules of one text: one screen is started from the main program, the other
        // externally (a module gives one screen object).
        const char* const methods =
            "Screen g_screen; int g_made = 0;\n"
            "int _OnInitialize(Hwnd h) { g_made = g_screen.Create(h, 0, 0, 200, 100, 0);\n"
            "  if (g_made < 0) return 0; return g_screen.OnInitialUpdate(); }\n"
            "int Made() { return g_made; }\n"
            "int Probe() { g_screen.GlobalCodeToAllScreen(); g_screen.SetExternalCode(1, \"005930\");\n"
            "  g_screen.put_Text(\"T\");\n"
            "  return g_screen.GetScreenNO() * 10 + (g_screen.IsCreatedFromMain() ? 1 : 0) + "
            "int(g_screen.Close()) +\n"
            "    (g_screen.get_Text() == \"T\" ? 0 : 1000000) + int(g_screen.SetLayoutMode(2)) * 0; }";
        Write("Methods", methods);
        Write("MethodsOut", methods);
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT type) {
            boxes_.emplace_back(text);
            EXPECT_EQ(type, pal::MB_OK);
            return pal::IDOK;
        });
    }
    void TearDown() override { pal::SetMessageBoxHook({}); }

    void Write(const std::string& name, const std::string& script) {
        qbtest::WriteFile(folder_ + "/" + name + ".vdx", "//vdx style=1\n//section main\n" + script + "\n");
    }

    // A value the script kept (Get(which)).
    int Get(buCScreen* screen, int which) {
        const std::string module = screen->ModuleName();
        int type = -1;
        const int fn =
            br_RTEseGetScriptFunctionIDByDecl(engine_, module.c_str(), "int Get(int which)", &type);
        HVDPRTECTX ctx = br_RTEseCreateContext(engine_);
        br_RTEscPrepare_NEW(ctx, fn, nullptr, 0);
        br_RTEscSetArgDWord(ctx, 0, static_cast<pal::DWORD>(which));
        br_RTEscExecute(ctx);
        const int value = static_cast<int>(br_RTEscGetReturnDWord(ctx));
        br_RTEscRelease(ctx);
        return value;
    }

    // Opens Screen1 as a host does: create, ask for the screen, site it, start it.
    buCScreen* Open(TestSite& site, zelcore::IZelUnknown** unknown) {
        *unknown = zelCreateScreen(1, "Screen1", nullptr);
        if (*unknown == nullptr) return nullptr;
        void* screen = nullptr;
        EXPECT_EQ((*unknown)->QueryInterface(0x8004, &screen), pal::S_OK);
        auto* z = static_cast<zelcore::IZelScreen*>(screen);
        z->SetSite(&site);
        EXPECT_EQ(z->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 300, 200), 1);
        void* wnd = nullptr;
        (*unknown)->QueryInterface(1, &wnd);
        return static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
    }

    HVDPRTE engine_ = 0;
    std::string folder_;
    std::vector<std::string> boxes_;
};

TEST(ScriptEntryEngine, NullModuleNameCreatesNoEngine) {
    EXPECT_EQ(zelCreateScreen(2004, nullptr, nullptr), nullptr);
    EXPECT_EQ(br_RTEseGetRTEMode(0x10000), 0);  // the first engine handle was never made
    EXPECT_EQ(br_RTEseGetRTEMode(VDRunner::GetInstance().m_hEngine), 2);
}

TEST_F(ScriptEntry, LoadFailuresAreToldByMessage) {
    EXPECT_EQ(zelCreateScreen(1, "Nope", nullptr), nullptr);
    EXPECT_EQ(zelCreateScreen(1, "NoScreen", nullptr), nullptr);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0], "[VDRunner :: LoadVDX] Could not load module Nope.");
    EXPECT_EQ(boxes_[1], "[VDRunner :: LoadVDX] Screen not found in module NoScreen.");
}

TEST_F(ScriptEntry, MissingInitialisationIsToldByMessage) {
    std::string name = "NoInit";
    ASSERT_NE(VDRunner::GetInstance().LoadVDX(name), nullptr);
    EXPECT_EQ(VDRunner::GetInstance().CreateScreen(name.c_str(), nullptr), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "[The function can not be found.] (module:NoInit) (func:int _OnInitialize(Hwnd h))");
}

TEST_F(ScriptEntry, ScreenWithoutSiteMakesNoWindow) {
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Screen1", nullptr);
    ASSERT_NE(unknown, nullptr);
    void* screen = nullptr;
    unknown->QueryInterface(0x8004, &screen);
    // _OnInitialize returns 0 when Create fails: no window, no top-level screen.
    EXPECT_EQ(static_cast<zelcore::IZelScreen*>(screen)->StartScreen(0, 1, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(static_cast<zelcore::IZelScreen*>(screen)->GetHwnd(), 0u);
    EXPECT_TRUE(boxes_.empty());
    void* missing = &screen;
    EXPECT_EQ(unknown->QueryInterface(0x8006, &missing), pal::E_FAIL);
    EXPECT_EQ(missing, &screen);
    unknown->Release();
}

TEST_F(ScriptEntry, BuilderScreenOpensAndReachesItsScriptFunctions) {
    TestSite site;
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = Open(site, &unknown);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetHwnd(), 0u);
    EXPECT_EQ(site.refs, 2);  // the screen keeps its site
    EXPECT_TRUE(screen->IsTopLevel());
    EXPECT_TRUE(screen->IsInitialized());
    EXPECT_EQ(screen->GetParent(), &site.window);
    // The Hangul title of the script reaches the window and the site's window as it was.
    EXPECT_EQ(pal::FromCp949(screen->GetWindowText()), "주문 화면");
    EXPECT_EQ(pal::FromCp949(site.window.GetWindowText()), "주문 화면");
    // Four script controls registered with the screen.
    EXPECT_EQ(screen->Children().size(), 4u);
    EXPECT_EQ(Get(screen, 0), 1);  // OnCreate
    EXPECT_EQ(Get(screen, 2), 300);
    EXPECT_EQ(Get(screen, 3), 200);
    // Its first size reached the site, which sizes the frame to it.
    EXPECT_EQ(site.resized,
              (std::vector<std::pair<int, int>>{{static_cast<int>(300 * screen->GetScale()[0]),
                                                 static_cast<int>(200 * screen->GetScale()[1])}}));

    // A size event in ratio layout, then in zoom (+10).
    screen->MoveWindow(0, 0, 320, 240);
    EXPECT_EQ(Get(screen, 1), 0);
    EXPECT_EQ(Get(screen, 2), 320);
    screen->SetLayoutMode(kLayoutZoom);
    screen->MoveWindow(0, 0, 330, 250);
    EXPECT_EQ(Get(screen, 1), 10);

    // Control events: by declaration, from the cache, and as an array element.
    ScriptCallInfo call;
    call.Reset();
    std::snprintf(call.szFunction, sizeof(call.szFunction), "void btn1_OnClick()");
    screen->SendMessage(UM_SCRIPTEVENT, 0, reinterpret_cast<pal::LPARAM>(&call));
    screen->SendMessage(UM_SCRIPTEVENT, 0, reinterpret_cast<pal::LPARAM>(&call));
    EXPECT_EQ(Get(screen, 4), 2);
    EXPECT_EQ(call.pResult, nullptr);
    call.Reset();
    std::snprintf(call.szFunction, sizeof(call.szFunction), "void arr_OnClick()");
    call.nArrayElement = 1;
    call.nArrayIndex = 2;
    screen->SendMessage(UM_SCRIPTEVENT, 0, reinterpret_cast<pal::LPARAM>(&call));
    EXPECT_EQ(Get(screen, 5), 2);

    // A user event by name with a result handed back.
    pal::VARIANT args[2];
    args[0].vt = pal::VT_I4;
    args[0].lVal = 6;
    args[1].vt = pal::VT_UI2;  // reaches the int parameter by its width
    args[1].uiVal = 7;
    call.Reset();
    std::snprintf(call.szFunction, sizeof(call.szFunction), "void Screen1_UserEvent(int, int)");
    call.args.rgvarg = args;
    call.args.cArgs = 2;
    screen->SendMessage(UM_SCRIPTEVENT, 0, reinterpret_cast<pal::LPARAM>(&call));
    EXPECT_EQ(Get(screen, 10), 13);
    ASSERT_NE(call.pResult, nullptr);
    EXPECT_EQ(call.pResult->vt, pal::VT_I4);
    EXPECT_EQ(call.pResult->lVal, 42);
    delete call.pResult;

    // Mouse, activation with a bool style, and a server reply.
    screen->SendMessage(pal::WM_LBUTTONDOWN, 0, (7 << 16) | 5);
    EXPECT_EQ(Get(screen, 6), 5007);
    int activation[3] = {12, 3101, 1};
    screen->SendMessage(UM_SCREENCOMMAND, 1, reinterpret_cast<pal::LPARAM>(activation));
    EXPECT_EQ(Get(screen, 7), 3101);
    EXPECT_EQ(Get(screen, 8), 1);
    screen->SendMessage(WM_WEX_RP_SCRIPT, 77, 0);
    EXPECT_EQ(Get(screen, 9), 77);

    // Script sizing asks the site to size its frame.
    screen->MoveAndResize(10, 20, 300, 200);
    ASSERT_FALSE(site.resized.empty());
    EXPECT_EQ(site.resized.back(), std::make_pair(static_cast<int>(300 * screen->GetScale()[0]),
                                                  static_cast<int>(200 * screen->GetScale()[1])));

    // The window's end unloads the module; the last release gives the site back.
    const std::string module = screen->ModuleName();
    screen->DestroyWindow();
    EXPECT_FALSE(br_RTEseIsLoadedModule(engine_, module.c_str()));
    EXPECT_EQ(site.refs, 2);
    EXPECT_EQ(unknown->Release(), 0);
    EXPECT_EQ(site.refs, 1);
    EXPECT_EQ(site.notify8, 1);
}

// Runs an int function of a module instance without arguments.
int RunInt(HVDPRTE engine, const std::string& module, const char* decl) {
    int type = -1;
    const int fn = br_RTEseGetScriptFunctionIDByDecl(engine, module.c_str(), decl, &type);
    HVDPRTECTX ctx = br_RTEseCreateContext(engine);
    br_RTEscPrepare_NEW(ctx, fn, nullptr, 0);
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED) << decl;
    const int value = static_cast<int>(br_RTEscGetReturnDWord(ctx));
    br_RTEscRelease(ctx);
    return value;
}

TEST_F(ScriptEntry, ScreenMethodsWithoutFacilityOrUtilityLibrary) {
    TestSite site;
    std::string name = "Methods";
    zelcore::IZelUnknown* unknown = VDRunner::GetInstance().LoadVDX(name);
    ASSERT_NE(unknown, nullptr);
    void* z = nullptr;
    unknown->QueryInterface(0x8004, &z);
    auto* screen = static_cast<zelcore::IZelScreen*>(z);
    screen->SetSite(&site);
    ASSERT_EQ(screen->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 0, 0), 1);
    // No screen number: 99999; started from the main program; Close asks the site (0).
    EXPECT_EQ(RunInt(engine_, name, "int Probe()"), 999991);

    // An external start (8949) needs the utility library, which this program folder lacks.
    std::string external = "MethodsOut";
    zelcore::IZelUnknown* other = VDRunner::GetInstance().LoadVDX(external);
    ASSERT_NE(other, nullptr);
    other->QueryInterface(0x8004, &z);
    auto* outside = static_cast<zelcore::IZelScreen*>(z);
    outside->SetSite(&site);
    EXPECT_EQ(outside->StartScreen(site.window.m_hWnd, 8949, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(RunInt(engine_, external, "int Made()"), -1);
    EXPECT_EQ(site.refs, 3);  // each screen holds one reference of its site
    outside->SetSite(nullptr);
    screen->SetSite(nullptr);
    EXPECT_EQ(site.refs, 1);
}

// The frame's settings on the screen's block: the font size (9 keeps the design, 10 steps the
// text size), vectored screens lay out by zoom, and the script's limits and design size reach
// the block; the frame's later "vectored" command follows the block.
TEST_F(ScriptEntry, FrameSettingsOfTheBlockShapeTheScreen) {
    struct Case {
        int font_size;
        bool vectored;
    };
    for (const Case c : {Case{9, false}, Case{10, false}, Case{9, true}, Case{10, true}}) {
        SCOPED_TRACE(testing::Message() << "font " << c.font_size << " vectored " << c.vectored);
        TestSite site;
        zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Frame", nullptr);
        ASSERT_NE(unknown, nullptr);
        void* z = nullptr;
        ASSERT_EQ(unknown->QueryInterface(0x8004, &z), pal::S_OK);
        auto* screen = static_cast<zelcore::IZelScreen*>(z);
        const HTBI block = screen->GetHTBI();
        ASSERT_NE(block, 0u);
        tbi_SetFontSize(block, c.font_size);
        tbi_SetVectored(block, c.vectored);
        screen->SetSite(&site);
        ASSERT_EQ(screen->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 300, 200), 1);
        void* wnd = nullptr;
        unknown->QueryInterface(1, &wnd);
        auto* script_screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
        ASSERT_TRUE(script_screen->IsInitialized());

        EXPECT_EQ(script_screen->GetLayoutMode(), c.vectored ? kLayoutZoom : kLayoutRatio);
        const pal::SIZE basic = tbi_GetBasicSize(block);
        EXPECT_EQ(basic.cx, 300);
        EXPECT_EQ(basic.cy, 200);
        const pal::SIZE min = tbi_GetMinSize(block);
        const pal::SIZE max = tbi_GetMaxSize(block);
        EXPECT_EQ(std::make_pair(static_cast<int>(min.cx), static_cast<int>(min.cy)),
                  std::make_pair(150, 100));
        EXPECT_EQ(std::make_pair(static_cast<int>(max.cx), static_cast<int>(max.cy)),
                  std::make_pair(600, 400));
        // With the test's one font the text size step keeps the design size.
        pal::RECT rc{};
        script_screen->GetClientRect(&rc);
        EXPECT_EQ(rc.right - rc.left, 300);
        EXPECT_EQ(rc.bottom - rc.top, 200);

        tbi_SetVectored(block, !c.vectored);
        script_screen->SendMessage(UM_SCREENCOMMAND, 17, 0);
        EXPECT_EQ(script_screen->GetLayoutMode(), c.vectored ? kLayoutRatio : kLayoutZoom);

        script_screen->DestroyWindow();
        EXPECT_EQ(unknown->Release(), 0);
    }
}

// The scaling part that a composite screen asks of the screen it holds: the layout for a font
// size other than 9 (laid out for the present standard font against the normal one: 13 pixels
// of the larger content size zoom the design by 13/12) and back to the design, the layout mode
// the screen returns to, the controls placed again at the present scale, the bold setting, and
// the control that has the focus.
TEST_F(ScriptEntry, ScalingPartServesTheCompositeScreen) {
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    ASSERT_NE(preference, nullptr);
    preference->SetActive(1);
    preference->SetContentFont(2);
    struct RestorePreference {
        jxcfg::IPreference* p;
        ~RestorePreference() {
            p->SetContentFont(0);
            p->SetActive(0);
        }
    } restore{preference};
    TestSite site;
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = Open(site, &unknown);
    ASSERT_NE(screen, nullptr);
    void* part = nullptr;
    ASSERT_EQ(unknown->QueryInterface(kScalingPartId, &part), pal::S_OK);
    auto* scaling = static_cast<IScreenScaling*>(part);
    EXPECT_EQ(scaling->GetControl(), static_cast<IVDPUIC*>(screen));
    ASSERT_FALSE(screen->Children().empty());
    IVDPUIC* button = screen->Children()[0];  // btn1 at (10, 10) sized 60 by 20
    pal::CWnd* button_wnd = pal::CWnd::FromHandle(button->GetHandle());
    ASSERT_NE(button_wnd, nullptr);
    auto client = [&] {
        pal::RECT rc{};
        screen->GetClientRect(&rc);
        return std::make_pair(static_cast<int>(rc.right), static_cast<int>(rc.bottom));
    };
    auto placed = [&] {
        pal::RECT rc{};
        button_wnd->GetWindowRect(&rc);
        screen->ScreenToClient(&rc);
        return std::vector<int>{rc.left, rc.top, rc.right, rc.bottom};
    };
    EXPECT_EQ(client(), std::make_pair(300, 200));  // size 9: the design as it is

    struct Case {
        int font_size;  // 0: back to the design
        std::pair<int, int> size;
        std::vector<int> button;
    };
    const Case cases[] = {
        {10, {325, 216}, {10, 10, 75, 31}},
        {0, {300, 200}, {10, 10, 70, 30}},
        {14, {325, 216}, {10, 10, 75, 31}},  // any size but 9 alike
        {10, {325, 216}, {10, 10, 75, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font_size);
        if (c.font_size != 0)
            scaling->ApplyFontSize(c.font_size);
        else
            scaling->ResetFontSize();
        EXPECT_EQ(client(), c.size);
        const double* scale = scaling->GetScaleFactors();
        EXPECT_NEAR(300 * scale[0], c.size.first, 1.0);
        EXPECT_NEAR(200 * scale[1], c.size.second, 1.0);
        EXPECT_EQ(placed(), c.button);
        EXPECT_EQ(scaling->GetScalingMode(), kLayoutRatio);
    }

    // Zoom and ratio stay the mode the screen returns to after a font-size step; fixed does not.
    EXPECT_EQ(scaling->SetScalingMode(kLayoutZoom), kLayoutRatio);
    scaling->ApplyFontSize(12);
    EXPECT_EQ(scaling->GetScalingMode(), kLayoutZoom);
    EXPECT_EQ(scaling->SetScalingMode(kLayoutNone), kLayoutZoom);
    scaling->ApplyFontSize(10);
    EXPECT_EQ(scaling->GetScalingMode(), kLayoutZoom);

    // A control moved by hand goes back to its place at the present scale.
    button_wnd->MoveWindow(0, 0, 5, 5);
    scaling->RecalcFonts();
    EXPECT_EQ(placed(), (std::vector<int>{10, 10, 75, 31}));

    // The bold setting reaches the controls as the bold or the normal standard font.
    auto weight = [&] {
        pal::LOGFONT lf{};
        const pal::HFONT font = reinterpret_cast<pal::HFONT>(button_wnd->SendMessage(pal::WM_GETFONT));
        return font != 0 && pal::GetObject(font, sizeof lf, &lf) > 0 ? static_cast<int>(lf.lfWeight) : -1;
    };
    scaling->SetBoldKind(3);
    EXPECT_EQ(weight(), pal::FW_BOLD);
    scaling->SetBoldKind(2);
    EXPECT_EQ(weight(), pal::FW_NORMAL);

    // The control with the focus, none while the focus is outside the screen.
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));
    site.window.SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == &site.window; }));
    EXPECT_EQ(scaling->GetActiveChild(), nullptr);
    button_wnd->SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == button_wnd; }));
    EXPECT_EQ(scaling->GetActiveChild(), button);

    screen->DestroyWindow();
    unknown->Release();
}

// A publication's record reaches the script as a token that lives while the event runs; without a
// running client the record reads as nothing and the shared key is not found.
TEST_F(ScriptEntry, PublicationRecordReachesTheScriptAsAToken) {
    TestSite site;
    std::string name = "Pub";
    zelcore::IZelUnknown* unknown = VDRunner::GetInstance().LoadVDX(name);
    ASSERT_NE(unknown, nullptr);
    void* z = nullptr;
    unknown->QueryInterface(0x8004, &z);
    auto* screen = static_cast<zelcore::IZelScreen*>(z);
    screen->SetSite(&site);
    ASSERT_EQ(screen->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 0, 0), 1);
    ASSERT_NE(screen->GetHwnd(), 0u);

    // An address above 4 GiB would not survive as a 32-bit value.
    const pal::LPARAM record = static_cast<pal::LPARAM>(0x7F12345678ull);
    pal::SendMessage(screen->GetHwnd(), WM_WEX_PB_SCRIPT, 4, record);
    EXPECT_EQ(RunInt(engine_, name, "int Probe()"), 43);
    const auto token = static_cast<pal::DWORD>(RunInt(engine_, name, "int Token()"));
    EXPECT_NE(token, 0u);
    EXPECT_EQ(ResolvePublicationToken(token), 0);  // withdrawn after the event

    // While issued, a token resolves to its record.
    const pal::DWORD live = IssuePublicationToken(record);
    EXPECT_EQ(ResolvePublicationToken(live), record);
    WithdrawPublicationToken(live);
    screen->SetSite(nullptr);
}

// Each new control goes on top of the z-order: the initial focus, last of the platform's walk,
// is the first-created control, and Tab goes forward in creation order (back through the
// z-order), Shift+Tab back.
TEST_F(ScriptEntry, TabMovesInZOrderAndEnterFindsNoFieldAmongButtons) {
    TestSite site;
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = Open(site, &unknown);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));
    std::vector<pal::CWnd*> order;
    for (IVDPUIC* child : screen->Children())
        order.push_back(pal::CWnd::FromHandle(child->GetHandle()));
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(screen->ChildWindows(), (std::vector<pal::CWnd*>{order[3], order[2], order[1], order[0]}));
    // The initial focus is the first enabled tab-stop control created.
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == order[0]; }));
    // A hidden control is passed over; the walk wraps round.
    order[1]->ShowWindow(pal::SW_HIDE);
    QTest::keyClick(order[0], Qt::Key_Tab);
    EXPECT_EQ(pal::CWnd::GetFocus(), order[2]);
    QTest::keyClick(order[2], Qt::Key_Tab);
    EXPECT_EQ(pal::CWnd::GetFocus(), order[3]);
    QTest::keyClick(order[3], Qt::Key_Tab);
    EXPECT_EQ(pal::CWnd::GetFocus(), order[0]);
    QTest::keyClick(order[0], Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(pal::CWnd::GetFocus(), order[3]);

    // Enter advance with buttons only: the focus stays.
    ScriptCallInfo call;
    call.Reset();
    call.nMoveFocus = 1;
    screen->SendMessage(UM_SCRIPTEVENT, 50u << 16, reinterpret_cast<pal::LPARAM>(&call));
    EXPECT_EQ(pal::CWnd::GetFocus(), order[3]);

    // Activation by the frame restores a minimised frame and gives the initial focus again.
    site.window.ShowWindow(pal::SW_MINIMIZE);
    ASSERT_TRUE(paltest::WaitUntil([&] { return site.window.IsIconic() != 0; }));
    int activation[3] = {12, 3101, 1};
    screen->SendMessage(UM_SCREENCOMMAND, 1, reinterpret_cast<pal::LPARAM>(activation));
    EXPECT_FALSE(site.window.IsIconic());
    EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == order[0]; }));
    screen->DestroyWindow();
    unknown->Release();
}

// Windowless children: the screen paints the visible ones (the later registered on top) and
// routes presses to the topmost visible one under the mouse; a hidden one passes the click to
// what lies under it, and a point over none fires the screen's OnMouseDown.
TEST_F(ScriptEntry, WindowlessChildrenArePaintedAndHitByTheScreen) {
    TestSite site;
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Wl", nullptr);
    ASSERT_NE(unknown, nullptr);
    void* z = nullptr;
    unknown->QueryInterface(0x8004, &z);
    static_cast<zelcore::IZelScreen*>(z)->SetSite(&site);
    ASSERT_EQ(static_cast<zelcore::IZelScreen*>(z)->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 200, 100), 1);
    void* wnd = nullptr;
    unknown->QueryInterface(1, &wnd);
    auto* screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
    ASSERT_EQ(screen->Windowless().Children().size(), 3u);
    auto* under = dynamic_cast<WindowlessBox*>(screen->Windowless().Children()[0]);
    auto* over = dynamic_cast<WindowlessBox*>(screen->Windowless().Children()[1]);
    auto* hidden = dynamic_cast<WindowlessBox*>(screen->Windowless().Children()[2]);
    ASSERT_TRUE(under && over && hidden);
    over->colour = pal::RGB(0, 0, 200);
    hidden->colour = pal::RGB(0, 200, 0);

    ASSERT_TRUE(paltest::ShowAndExpose(site.window));
    const QImage image = paltest::Grab(*screen);
    EXPECT_EQ(paltest::PixelAt(image, 15, 25), pal::RGB(200, 0, 0));  // under, where the hidden one lies
    EXPECT_EQ(paltest::PixelAt(image, 50, 25), pal::RGB(0, 0, 200));  // the overlap: the later one
    EXPECT_EQ(paltest::PixelAt(image, 95, 45), pal::RGB(0, 0, 200));
    EXPECT_EQ(hidden->draws, 0);
    const pal::COLORREF back = paltest::PixelAt(image, 150, 80);
    EXPECT_NE(back, pal::RGB(200, 0, 0));
    EXPECT_NE(back, pal::RGB(0, 0, 200));

    auto at = [](int x, int y) { return static_cast<pal::LPARAM>((y << 16) | x); };
    screen->SendMessage(pal::WM_LBUTTONDOWN, 0, at(50, 25));
    EXPECT_EQ(over->clicks, 1);
    EXPECT_EQ(under->clicks, 0);
    screen->SendMessage(pal::WM_LBUTTONDOWN, 0, at(15, 15));  // the hidden one lets it through
    EXPECT_EQ(under->clicks, 1);
    EXPECT_EQ(hidden->clicks, 0);
    EXPECT_EQ(Get(screen, 0), 0);  // no mouse-down event while a child took the press
    screen->SendMessage(pal::WM_LBUTTONDOWN, 0, at(150, 80));
    EXPECT_EQ(Get(screen, 0), 150080);
    screen->SendMessage(pal::WM_LBUTTONDBLCLK, 0, at(15, 35));
    EXPECT_EQ(under->double_clicks, 1);
    screen->SendMessage(pal::WM_RBUTTONDOWN, pal::MK_RBUTTON, at(60, 40));
    ASSERT_EQ(over->menus.size(), 1u);
    EXPECT_EQ(over->menus[0], (std::vector<int>{static_cast<int>(pal::MK_RBUTTON), 60, 40}));

    // Hiding the upper one repaints its area; the lower one shows and takes the overlap.
    over->Show(0);
    screen->UpdateWindow();
    EXPECT_EQ(paltest::PixelAt(paltest::Grab(*screen), 50, 25), pal::RGB(200, 0, 0));
    screen->SendMessage(pal::WM_LBUTTONDOWN, 0, at(50, 25));
    EXPECT_EQ(under->clicks, 2);
    EXPECT_EQ(over->clicks, 1);

    screen->DestroyWindow();
    EXPECT_TRUE(screen->Windowless().Children().empty());
    unknown->Release();
}

// The screen's links outward: its path (inside a composite screen the composite's path first),
// the global code applied from outside (8024), the record form of 2024 for the site, 2024 with
// the font to the composite on a zoom, and the composite's script object.
TEST_F(ScriptEntry, ScreenPathGlobalCodeAndCompositeLinks) {
    TestSite site;
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Links", nullptr);
    ASSERT_NE(unknown, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    void* z = nullptr;
    unknown->QueryInterface(0x8004, &z);
    auto* zel = static_cast<zelcore::IZelScreen*>(z);
    zel->SetSite(&site);
    ASSERT_EQ(zel->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 200, 100), 1);
    void* wnd = nullptr;
    unknown->QueryInterface(1, &wnd);
    auto* screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
    const std::string module = br_RTEseGetModuleName(engine_, screen->ModuleName().c_str());

    char path[kScreenPathSize] = {};
    EXPECT_EQ(screen->SendMessage(UM_GETSCREENPATH, reinterpret_cast<pal::WPARAM>(path), 0), 0);
    EXPECT_EQ(std::string(path), module);
    EXPECT_EQ(Get(screen, 1), 0);  // outside composite screens: a null handle
    EXPECT_EQ(Get(screen, 2), 1000 + 100 + 40 + 1);

    screen->SendMessage(UM_APPLYGLOBALCODE, 0, 0);
    EXPECT_EQ(Get(screen, 0), 1);

    int record[3] = {12, 5, 6};
    EXPECT_EQ(screen->SendMessage(UM_SCREENEVENT, reinterpret_cast<pal::WPARAM>(record), 0), 0);
    ASSERT_EQ(site.screen_events.size(), 1u);
    EXPECT_EQ(site.screen_events[0], std::make_pair(pal::LPARAM{5}, pal::LPARAM{6}));
    record[0] = 8;
    EXPECT_EQ(screen->SendMessage(UM_SCREENEVENT, reinterpret_cast<pal::WPARAM>(record), 0), -1);
    EXPECT_EQ(site.screen_events.size(), 1u);

    TestComposite composite;
    tbi_SetCmpScreen(screen->GetHTBI(), &composite);
    path[0] = '\0';
    screen->SendMessage(UM_GETSCREENPATH, reinterpret_cast<pal::WPARAM>(path), 17);
    EXPECT_EQ(std::string(path), "8123/" + module);
    EXPECT_EQ(composite.window.path_param, 17);  // the question goes on as it came
    EXPECT_EQ(Get(screen, 1), 1);
    // Ratio sizing leaves the composite alone; a zoom asks it to lay out with the bold font.
    screen->MoveWindow(0, 0, 220, 110);
    EXPECT_TRUE(composite.window.fonts.empty());
    screen->SetLayoutMode(kLayoutZoom);
    screen->MoveWindow(0, 0, 240, 120);
    ASSERT_EQ(composite.window.fonts.size(), 1u);
    EXPECT_EQ(composite.window.fonts[0], reinterpret_cast<pal::WPARAM>(zelGetFont(3)));

    tbi_SetCmpScreen(screen->GetHTBI(), nullptr);
    screen->DestroyWindow();
    unknown->Release();
}

// The frame's print command prints the screen; the linked-screen commands of the process-wide
// menu let the script set the global code first and end the menu's target.
TEST_F(ScriptEntry, PrintCommandAndLinkedScreenMenuCommands) {
    TestSite site;
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Links", nullptr);
    ASSERT_NE(unknown, nullptr);
    void* z = nullptr;
    unknown->QueryInterface(0x8004, &z);
    static_cast<zelcore::IZelScreen*>(z)->SetSite(&site);
    ASSERT_EQ(static_cast<zelcore::IZelScreen*>(z)->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 200, 100), 1);
    void* wnd = nullptr;
    unknown->QueryInterface(1, &wnd);
    auto* screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));

    std::vector<QImage> pages;
    pal::SetPrintPageHook([&](const QImage& page, const std::string&) { pages.push_back(page); });
    const std::string pdf = qbtest::TempDir() + "/script_screen.pdf";
    pal::SetDefaultPrinterOverride(pal::PrinterTarget{"", pdf, pal::DMORIENT_PORTRAIT, 300});
    pal::SetPrintDialogHook([&](pal::PrinterTarget* target) { return target->pdf_file == pdf; });
    EXPECT_EQ(screen->EnclosingFrame(), screen);  // no frame window around the test site
    EXPECT_EQ(screen->SendMessage(UM_SCREENCOMMAND, 4, 0), 0);
    EXPECT_EQ(pages.size(), 1u);
    pal::SetPrintPageHook({});
    pal::SetPrintDialogHook({});
    pal::SetDefaultPrinterOverride(std::nullopt);

    IGlobalPopupMenu* menu = zelGetGlobalPopupMenu();
    ASSERT_NE(menu, nullptr);
    menu->AddCommandItem(30201, "Item", 0, 0);
    ASSERT_GT(menu->GetItemCount(), 0);
    screen->SendMessage(pal::WM_COMMAND, kLinkedScreenLast + 1, 0);  // not a linked-screen command
    EXPECT_EQ(Get(screen, 3), 0);
    EXPECT_GT(menu->GetItemCount(), 0);
    screen->SendMessage(pal::WM_COMMAND, kLinkedScreenFirst + 5, 0);
    EXPECT_EQ(Get(screen, 3), 1);
    EXPECT_EQ(menu->GetItemCount(), 0);
    screen->SendMessage(pal::WM_COMMAND, kLinkedScreenLast, 0);
    EXPECT_EQ(Get(screen, 3), 2);

    screen->DestroyWindow();
    unknown->Release();
}

// The initial focus walks every descendant window: a combo box that a compound control made for
// itself gives the focus to that control; an edit with a selection keeps it.
TEST_F(ScriptEntry, InitialFocusOfCompoundCombosAndSelectedEdits) {
    TestSite site;
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Links", nullptr);
    ASSERT_NE(unknown, nullptr);
    void* z = nullptr;
    unknown->QueryInterface(0x8004, &z);
    static_cast<zelcore::IZelScreen*>(z)->SetSite(&site);
    ASSERT_EQ(static_cast<zelcore::IZelScreen*>(z)->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 200, 100), 1);
    void* wnd = nullptr;
    unknown->QueryInterface(1, &wnd);
    auto* screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));

    for (const pal::BYTE mark : {pal::BYTE{1}, pal::BYTE{0}}) {
        pal::CWnd compound;
        ASSERT_TRUE(compound.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 150, 40},
                                    screen, 7));
        pal::CComboBox combo;
        ASSERT_TRUE(combo.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::CBS_DROPDOWNLIST,
                                 pal::RECT{0, 0, 100, 120}, &compound, 8));
        SetCompoundPart(&combo, mark);
        screen->SendMessage(UM_SETINITFOCUS, 0, 0);
        EXPECT_EQ(pal::CWnd::GetFocus(), mark == 1 ? &compound : static_cast<pal::CWnd*>(&combo));
        compound.DestroyWindow();
    }

    pal::CEdit edit;
    ASSERT_TRUE(
        edit.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP, pal::RECT{0, 50, 150, 70}, screen, 9));
    edit.SetWindowText("005930");
    edit.SetSel(0, 6);
    screen->SendMessage(UM_SETINITFOCUS, 0, 0);
    EXPECT_EQ(pal::CWnd::GetFocus(), &edit);
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 6);

    screen->DestroyWindow();
    unknown->Release();
}

// The builder's description of the Screen type from its binding record: the common methods and
// properties first, then its own script methods (not the property accessors), its properties
// with their defaults and its events; built once and kept.
TEST_F(ScriptEntry, ScreenControlInfoComesFromItsBinding) {
    const ScriptTypeBinding& binding = buCScreen::Binding();
    EXPECT_EQ(binding.method_count, 46);
    EXPECT_EQ(binding.property_count, 11);
    EXPECT_EQ(binding.event_count, 15);
    EXPECT_EQ(FindControlInfo("Screen"), nullptr);
    const tagSVDPControlInfo& info = BuildControlInfo("Screen", binding, true, true);
    EXPECT_EQ(&BuildControlInfo("Screen", binding, true, true), &info);
    EXPECT_EQ(FindControlInfo("Screen"), &info);
    ASSERT_EQ(info.nMethodCount, 12 + 26);
    ASSERT_EQ(info.methods.size(), 38u);
    EXPECT_EQ(info.methods[0], "void SetProperty(const String &in, const String &in)");
    EXPECT_EQ(info.methods[12], "uint GetLayoutMode()");
    EXPECT_EQ(info.methods[37], "bool IsCreatedFromMain()");
    ASSERT_EQ(info.nPropertyCount, 25);
    EXPECT_EQ(info.properties[0].name, "Name");
    EXPECT_EQ(info.properties[5].default_value, "true");
    EXPECT_EQ(info.properties[5].category, 0);
    const PropertyInfoEntry& back = info.properties[14 + 5];
    EXPECT_EQ(back.name, "BackColor");
    EXPECT_EQ(back.type_name, "PIMCOLOR");
    EXPECT_EQ(back.data_type, 4);
    EXPECT_EQ(back.category, 3);
    EXPECT_EQ(back.default_value, "268919908");
    EXPECT_EQ(info.properties[14 + 6].default_value, "CCSUI_NONE");
    ASSERT_EQ(info.nEventCount, 15);
    EXPECT_EQ(info.events[0], "void OnCreate()");
    EXPECT_EQ(info.events[14], "void OnExcept(ExcepInfo @info)");
    // A name without a description gets the empty record.
    EXPECT_EQ(EmptyControlInfo().nMethodCount, 0);
    EXPECT_TRUE(EmptyControlInfo().properties.empty());
}

}  // namespace
