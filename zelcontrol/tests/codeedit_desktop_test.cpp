// The stock-code editor of a screen on a real X server with a window manager (Xvfb and openbox),
// met the way a user meets it: real clicks and keys (XTest) into a screen module opened through
// the screen factory, on zeldata's fabricated code tables in an installation root.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../script/scriptentry.h"
#include "../scriptctl/script_accounteditor.h"
#include "../trading/codeeditor.h"
#include "masters_root.h"
#include "paltest/guitest.h"
#include "program_desktop.h"
#include "qbtest.h"
#include "screen_fixture.h"
#include "zelcontrol/autosearch.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore/zelcore.h"
#include "zelcore_testing.h"

namespace {

testing::Environment* const kDesktopEnvironment =
    testing::AddGlobalTestEnvironment(new qbdesktop::ProgramDesktop);
using qbdesktop::Desk;
using zelcontrol::buCScreen;

constexpr int kLong = 30000;  // ms: generous, for a loaded machine

// A screen with a stock-code editor and, after it, an edit: the editor notes each code update.
const char* const kCodeScreen =
    "//vdx style=1\n//section main\n"
    "Screen g_screen; CodeEditor codeStock; Edit edtNext;\n"
    "array<int> g_log;\n"
    "int Count() { return int(g_log.length()); }\n"
    "int _OnInitialize(Hwnd h) { g_screen._SetName(4, \"Code\");\n"
    "  if (g_screen.Create(h, 0, 0, 320, 120, 0) < 0) return 0;\n"
    "  Hwnd s = g_screen.GetHandle();\n"
    "  codeStock._SetName(9, \"codeStock\");\n"
    "  codeStock.CreateS(s, \"PosLeft|2|10|PosTop|2|10|Width|3|150|Height|2|22|\");\n"
    "  edtNext._SetName(7, \"edtNext\");\n"
    "  edtNext.CreateS(s, \"PosLeft|3|180|PosTop|2|10|Width|2|80|Height|2|22|\");\n"
    "  return g_screen.OnInitialUpdate(); }\n"
    "void codeStock_OnCodeUpdate() { g_log.insertLast(1); }\n";

template <class T>
T* Named(zelcontrol::ncsCContainerBase& container, const std::string& name) {
    for (zelcontrol::IVDPUIC* child : container.Children())
        if (*child->GetName() == name) return dynamic_cast<T*>(child);
    return nullptr;
}

bool HasFocus(pal::CWnd* wnd) {
    pal::CWnd* focus = pal::CWnd::GetFocus();
    return wnd != nullptr && focus != nullptr && (focus == wnd || wnd->IsChild(focus));
}

}  // namespace

// The user types the start of a code into the screen's code field: the auto-search list opens
// under it; Enter takes the list's code, as Enter on a whole code does, and the screen goes on
// to its next field.
TEST(CodeEditorOnADesktop, EnterOnTheAutoSearchListGoesOnToTheNextField) {
    QBDESKTOP_SKIP_WITHOUT_DESKTOP();
    if (zctest::RanInInstallRoot(zctest::WriteFabricatedMasters)) return;
    paltest::GuiApp();
    const HVDPRTE engine = zelcontrol::VDRunner::GetInstance().m_hEngine;
    ASSERT_NE(engine, 0u);
    const std::string folder = qbtest::MakeTempSubdir("screens");
    br_RTEseSetVdxPath(engine, folder.c_str());
    qbtest::WriteFile(folder + "/Code.vdx", kCodeScreen);

    screen_test::Site site(360, 160);
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));
    zelcore::IZelUnknown* unknown = zelCreateScreen(1, "Code", nullptr);
    ASSERT_NE(unknown, nullptr);
    void* z = nullptr;
    unknown->QueryInterface(0x8004, &z);
    auto* started = static_cast<zelcore::IZelScreen*>(z);
    started->SetSite(&site);
    ASSERT_EQ(started->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 320, 120), 1);
    void* wnd = nullptr;
    unknown->QueryInterface(1, &wnd);
    auto* screen = static_cast<buCScreen*>(static_cast<pal::CWnd*>(wnd));
    ASSERT_NE(screen, nullptr);
    const std::string module = screen->ModuleName();

    auto* editor = Named<CCexContainer>(*screen, "codeStock");
    auto* next = Named<pal::CWnd>(*screen, "edtNext");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(next, nullptr);
    // The list is made a moment after the editor; typing before that shows none.
    ASSERT_TRUE(paltest::WaitUntil([&] { return !editor->AutoListPending(); }, kLong));

    pal::CWnd& field = editor->Sect().edit;
    // Into the code field from the next one, as the user clicks.
    for (pal::CWnd* into : {next, &field}) {
        pal::POINT at{4, 6};
        into->ClientToScreen(&at);
        Desk().Click(at.x, at.y);
        ASSERT_TRUE(paltest::WaitUntil([&] { return HasFocus(into); }, kLong));
    }
    Desk().Type("A00");
    ASSERT_TRUE(paltest::WaitUntil(
        [&] {
            return field.GetWindowText() == "A00" && editor->AutoList() != nullptr &&
                   editor->AutoList()->IsWindowVisible();
        },
        kLong))
        << "the list did not open for \"" << field.GetWindowText() << "\" (list "
        << (editor->AutoList() == nullptr ? "none" : "made") << ")";
    const int updates = screen_test::Run(engine, module, "int Count()");

    Desk().Key("Return");
    ASSERT_TRUE(
        paltest::WaitUntil([&] { return screen_test::Run(engine, module, "int Count()") > updates; }, kLong))
        << "the script heard of no code";
    EXPECT_EQ(field.GetWindowText(), "A000000");
    EXPECT_FALSE(editor->AutoList()->IsWindowVisible());
    EXPECT_TRUE(paltest::WaitUntil([&] { return HasFocus(next); }, kLong))
        << "the focus is in "
        << (pal::CWnd::GetFocus() != nullptr ? pal::CWnd::GetFocus()->GetClassName() : "nothing");
    if (HasFailure()) Desk().Grab(qbtest::TempDir(), "codeeditor_list_enter_failed");

    screen->DestroyWindow();
    unknown->Release();
}
