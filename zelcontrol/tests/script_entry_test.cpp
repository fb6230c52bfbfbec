// The screen entry: the process engine, loading a module's Screen object and running its
// "int _OnInitialize(Hwnd h)".

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "pal/msgbox.h"
#include "qbtest.h"
#include "zelcontrol/scriptentry.h"
#include "zelcontrol/scripthandles.h"
#include "zelcontrol/scriptuic.h"
#include "zelcore/zelcore.h"

namespace {

using namespace zelcontrol;

// A Screen type without a window: enough for the entry, which sees it through IVDPUIC.
class TestScreen : public ncsCUICFoundation, public zelcore::IZelUnknown {
public:
    static inline zelcore::IZelSite* seen_site = nullptr;
    static inline bool answer_self = true;

    pal::CWnd* GetWnd() override { return nullptr; }
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    pal::HRESULT QueryInterface(int id, void** out) override {
        if (id != 1) return pal::E_FAIL;
        *out = this;  // stands for the screen's window object
        return 0;
    }
    int AddRef() override { return ++refs; }
    int Release() override {
        const int left = --refs;
        if (left == 0) {
            this->~TestScreen();
            asCallUserFree(this);
        }
        return left;
    }

    static void Construct(asIScriptGeneric* gen) {
        auto* screen = new (gen->GetObject()) TestScreen;
        RegisterScriptObject(screen, screen);
    }
    static void Start(asIScriptGeneric* gen) {
        auto* self = static_cast<TestScreen*>(gen->GetObject());
        seen_site = SiteFromHandle(*static_cast<pal::DWORD*>(gen->GetArgObject(0)));
        gen->SetReturnDWord(answer_self ? ControlHandle(self) : 0);
    }
    pal::DWORD AddRefBehaviour() { return static_cast<pal::DWORD>(AddRef()); }
    pal::DWORD ReleaseBehaviour() { return static_cast<pal::DWORD>(Release()); }

    int refs = 1;
};

class ScriptEntry : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = VDRunner::GetInstance().m_hEngine;
        ASSERT_NE(engine_, 0u);
        ASSERT_EQ(br_RTEseRegisterObjectType(engine_, "Screen", sizeof(TestScreen), 1, 0), 0);
        br_RTEseRegisterObjectBehaviour(engine_, "Screen", 0, "void f()",
                                        vdprte::FunctionPtr(&TestScreen::Construct), 5);
        br_RTEseRegisterObjectBehaviour(engine_, "Screen", 35, "uint f()",
                                        vdprte::MethodPtr(&TestScreen::AddRefBehaviour), 2);
        br_RTEseRegisterObjectBehaviour(engine_, "Screen", 36, "uint f()",
                                        vdprte::MethodPtr(&TestScreen::ReleaseBehaviour), 2);
        br_RTEseRegisterObjectMethod(engine_, "Screen", "int Start(Hwnd h)",
                                     vdprte::FunctionPtr(&TestScreen::Start), 5);
        folder_ = qbtest::MakeInstallRoot("entry") + "/trade/Screen";
        br_RTEseSetVdxPath(engine_, folder_.c_str());
        Write("Screen1", "Screen g_screen;\nint _OnInitialize(Hwnd h) { return g_screen.Start(h); }");
        Write("NoScreen", "int g_a = 1;\nint _OnInitialize(Hwnd h) { return 0; }");
        Write("NoInit", "Screen g_screen;\n");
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

    HVDPRTE engine_ = 0;
    std::string folder_;
    std::vector<std::string> boxes_;
};

TEST(ScriptEntryEngine, NullModuleNameCreatesNoEngine) {
    EXPECT_EQ(zelCreateScreen(2004, nullptr, nullptr), nullptr);
    EXPECT_EQ(br_RTEseGetRTEMode(0x10000), 0);  // the first engine handle was never made
    EXPECT_EQ(br_RTEseGetRTEMode(VDRunner::GetInstance().m_hEngine), 2);
}

TEST_F(ScriptEntry, ScreenObjectWithOneReferenceForTheCaller) {
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Screen1", nullptr);
    ASSERT_NE(unknown, nullptr);
    auto* screen = static_cast<TestScreen*>(unknown);
    EXPECT_EQ(screen->refs, 2);  // the module's and the caller's
    // A second screen of the same module is an instance of its own with its own object.
    zelcore::IZelUnknown* second = zelCreateScreen(1, "Screen1", nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, unknown);
    EXPECT_TRUE(boxes_.empty());
    unknown->Release();
    second->Release();
}

TEST_F(ScriptEntry, LoadFailuresAreToldByMessage) {
    EXPECT_EQ(zelCreateScreen(1, "Nope", nullptr), nullptr);
    EXPECT_EQ(zelCreateScreen(1, "NoScreen", nullptr), nullptr);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0], "[VDRunner :: LoadVDX] Could not load module Nope.");
    EXPECT_EQ(boxes_[1], "[VDRunner :: LoadVDX] Screen not found in module NoScreen.");
}

TEST_F(ScriptEntry, InitialisationGetsTheSiteHandleAndMarksTheTopScreen) {
    std::string name = "Screen1";
    zelcore::IZelUnknown* unknown = VDRunner::GetInstance().LoadVDX(name);
    ASSERT_NE(unknown, nullptr);
    auto* screen = static_cast<TestScreen*>(unknown);
    int host = 0;
    auto* site = reinterpret_cast<zelcore::IZelSite*>(&host);  // only its identity matters here

    TestScreen::answer_self = false;
    EXPECT_EQ(VDRunner::GetInstance().CreateScreen(name.c_str(), site), 1);
    EXPECT_EQ(TestScreen::seen_site, site);
    EXPECT_FALSE(screen->IsTopLevel());

    TestScreen::answer_self = true;
    EXPECT_EQ(VDRunner::GetInstance().CreateScreen(name.c_str(), site), 1);
    EXPECT_TRUE(screen->IsTopLevel());
    EXPECT_TRUE(boxes_.empty());
    // A handle that is no control's, and a dropped site, resolve to nothing.
    EXPECT_EQ(ControlFromHandle(SiteHandle(site)), nullptr);
    DropSiteHandle(site);
    EXPECT_EQ(SiteFromHandle(SiteHandle(nullptr)), nullptr);
}

TEST_F(ScriptEntry, MissingInitialisationIsToldByMessage) {
    std::string name = "NoInit";
    ASSERT_NE(VDRunner::GetInstance().LoadVDX(name), nullptr);
    EXPECT_EQ(VDRunner::GetInstance().CreateScreen(name.c_str(), nullptr), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "[The function can not be found.] (module:NoInit) (func:int _OnInitialize(Hwnd h))");
}

}  // namespace
