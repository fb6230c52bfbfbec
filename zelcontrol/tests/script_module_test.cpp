// Builder modules of kind Control hosted in screens: the custom control that runs a Control
// module, FireEvent back to the screen's script, calls into the module from a host that runs no
// script, and the refusal of a module that is no Control.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../script/scriptdialogs.h"
#include "../script/scriptentry.h"
#include "../script/scriptmodule.h"
#include "../script/scriptregistry.h"
#include "pal/com/bstr.h"
#include "pal/controls/edit.h"
#include "pal/msgbox.h"
#include "pal/printdc.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "screen_fixture.h"
#include "script_fixture.h"
#include "zelcontrol/scriptcmpscreen.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore/zelcore.h"
#include "zodori.h"

namespace {

using namespace zelcontrol;
using screen_test::Site;

class ModuleButton : public pal::CWnd,
                     public ncsCUICBase<ModuleButton>,
                     public ScriptControlUnknown<ModuleButton> {
public:
    zelcore::IZelUnknown* UnknownPart() { return this; }
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override {
        return CreateChildWindow(parent, flags, [&](pal::DWORD style, int id) {
            return CreateEx(0, nullptr, "", style, x, y, w, h, parent, static_cast<pal::UINT_PTR>(id)) != 0;
        });
    }
    static bool Register(HVDPRTE engine, const char* name) {
        return RegisterScriptObjectType<ModuleButton>(engine, name, nullptr, 0);
    }
};

const char* const kOrderView =
    "//vdx style=2\n//section main\n"
    "Control ctl;\n"
    "Button btn;\n"
    "int g_clicks = 0; int g_size = 0;\n"
    "int _OnInitialize(Hwnd h) {\n"
    "  ctl._SetName(3, \"ctl\");\n"
    "  if (ctl.Create(h, 0, 0, 200, 100, 0) < 0) return -1;\n"
    "  btn._SetName(3, \"btn\");\n"
    "  btn.Create(ctl.GetHandle(), 5, 5, 50, 20, 0);\n"
    "  return ctl.OnInitialUpdate();\n"
    "}\n"
    "void ctl_OnSize(int nFlag, int nWidth, int nHeight) { g_size = nWidth; }\n"
    "void btn_OnClick() { ++g_clicks; ctl.FireEvent(\"Changed\", 5, \"abc\", true); }\n"
    "int Clicks() { return g_clicks; }\n"
    "int Add(int a, int b) { return a + b; }\n"
    "int Read(int &in v) { return v; }\n";

const char* const kHost =
    "//vdx style=1\n//section main\n"
    "Screen g_screen;\n"
    "CustomCtrl ctlOrder;\n"
    "int g_changed = 0; int g_n = 0; String g_s; bool g_b = false;\n"
    "int _OnInitialize(Hwnd h) {\n"
    "  g_screen._SetName(4, \"Host\");\n"
    "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
    "  ctlOrder._SetName(8, \"ctlOrder\");\n"
    "  ctlOrder.Create(g_screen.GetHandle(), 10, 10, 200, 100, 0);\n"
    "  String m = \"order.view\"; ctlOrder.put_ModuleName(m);\n"
    "  return g_screen.OnInitialUpdate();\n"
    "}\n"
    "void ctlOrder_Changed(int n, const String &in s, bool b) { ++g_changed; g_n = n; g_s = s; g_b = b; }\n"
    "int Get() { return g_changed * 1000 + g_n * 10 + (g_s == \"abc\" ? 1 : 0) + (g_b ? 2 : 0); }\n"
    "void Wrong() { CustomCtrl c; String m = \"Host\"; c.put_ModuleName(m); }\n";

class ScriptModule : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        SetScriptTypeRegistrar("Button", &ModuleButton::Register);
        engine_ = VDRunner::GetInstance().m_hEngine;
        ASSERT_NE(engine_, 0u);
        folder_ = qbtest::MakeInstallRoot("module") + "/trade/Screen";
        br_RTEseSetVdxPath(engine_, folder_.c_str());
        qbtest::WriteFile(folder_ + "/order.view.vdx", kOrderView);
        qbtest::WriteFile(folder_ + "/Host.vdx", kHost);
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
            boxes_.emplace_back(text);
            return pal::IDOK;
        });
    }
    void TearDown() override { pal::SetMessageBoxHook({}); }

    int Run(const std::string& instance, const char* decl) {
        return screen_test::Run(engine_, instance, decl);
    }
    // The screen of `module` made and started on `site` (300 x 200); null when it cannot be made
    // or does not start. `unknown` gets the screen's object, which the test releases.
    buCScreen* StartScreen(Site& site, const char* module, zelcore::IZelUnknown** unknown) {
        return screen_test::StartScreen(site, module, unknown);
    }

    HVDPRTE engine_ = 0;
    std::string folder_;
    std::vector<std::string> boxes_;
};

// A screen places the custom control ctlOrder whose Control module runs inside it; the
// module's controls run module functions, and its FireEvent runs the screen's
// "ctlOrder_Changed" with typed arguments.
TEST_F(ScriptModule, ControlModuleRunsInACustomControlAndFiresToTheScreen) {
    Site site(400, 300);
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = StartScreen(site, "Host", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);

    ASSERT_EQ(screen->Children().size(), 1u);
    auto* custom = dynamic_cast<buCScreenPartCtrl*>(screen->Children()[0]);
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->IsModuleRunning());
    EXPECT_EQ(custom->GetModuleName(), "order.view");
    auto* control = dynamic_cast<buCControl*>(custom->GetRootControl());
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->IsInitialized());
    EXPECT_FALSE(control->IsNavigating());  // a custom control leaves navigation to the screen
    // The Control fills the custom control's client area.
    pal::RECT client{};
    custom->GetClientRect(&client);
    pal::RECT placed{};
    control->GetClientRect(&placed);
    EXPECT_EQ(placed.right, client.right);
    EXPECT_EQ(placed.bottom, client.bottom);
    ASSERT_EQ(control->Children().size(), 1u);
    // A width set by the module is its own: the screen's frame keeps its size.
    const std::size_t frame_resizes = site.resized.size();
    control->put_Width(150);
    EXPECT_EQ(site.resized.size(), frame_resizes);

    // The module's button runs the module's function, which fires to the screen.
    ScriptCallInfo call;
    call.Reset();
    std::snprintf(call.szFunction, sizeof(call.szFunction), "void btn_OnClick()");
    control->SendMessage(UM_SCRIPTEVENT, 0, reinterpret_cast<pal::LPARAM>(&call));
    EXPECT_EQ(Run(custom->GetInstanceName(), "int Clicks()"), 1);
    EXPECT_EQ(Run(screen->ModuleName(), "int Get()"), 1000 + 50 + 1 + 2);

    // The path of a Control inside the custom control is the screen's.
    char path[kScreenPathSize] = {};
    custom->SendMessage(UM_GETSCREENPATH, reinterpret_cast<pal::WPARAM>(path), 0);
    EXPECT_EQ(std::string(path), "Host");

    // The frame's print command prints the Control's window; other codes do nothing.
    int pages = 0;
    pal::SetPrintPageHook([&](const QImage&, const std::string&) { ++pages; });
    const std::string pdf = qbtest::TempDir() + "/control_module.pdf";
    pal::SetDefaultPrinterOverride(pal::PrinterTarget{"", pdf, pal::DMORIENT_PORTRAIT, 300});
    pal::SetPrintDialogHook([&](pal::PrinterTarget* target) { return target->pdf_file == pdf; });
    EXPECT_EQ(control->SendMessage(UM_SCREENCOMMAND, 3, 0), 0);
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(control->SendMessage(UM_SCREENCOMMAND, 4, 0), 0);
    EXPECT_EQ(pages, 1);
    pal::SetPrintPageHook({});
    pal::SetPrintDialogHook({});
    pal::SetDefaultPrinterOverride(std::nullopt);

    // A Screen module given as module name raises the script exception and loads nothing.
    EXPECT_EQ(Run(screen->ModuleName(), "void Wrong()"), -1000 - VDPRTE_EXEC_EXCEPTION);

    // The screen's end takes the module instance with the custom control.
    const std::string instance = custom->GetInstanceName();
    screen->DestroyWindow();
    EXPECT_FALSE(br_RTEseIsLoadedModule(engine_, instance.c_str()));
    unknown->Release();
}

// A host that runs no script: the custom control from the factory runs the module and calls
// its functions with VARIANT arguments.
TEST_F(ScriptModule, InvokeMemberCallsAModuleFunctionFromAHostWithoutScript) {
    paltest::HostWindow host(300, 200);
    IVDPCtrl* ctrl = zelCreateVDPCtrl();
    ASSERT_NE(ctrl, nullptr);
    auto* part = dynamic_cast<CScreenPartCtrl*>(ctrl);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->UnknownPart()->AddRef(), 2);  // the export handed out one reference
    EXPECT_EQ(part->UnknownPart()->Release(), 1);
    ASSERT_GT(static_cast<IVDPUIC*>(part)->Create(host.m_hWnd, 0, 0, 200, 100, 0), 0);
    ctrl->LoadModule("order.view");
    ASSERT_TRUE(part->IsModuleRunning());

    pal::VARIANT args[2];
    args[0].vt = pal::VT_I4;
    args[0].lVal = 2;
    args[1].vt = pal::VT_I4;
    args[1].lVal = 40;
    MemberCallInfo call;
    std::snprintf(call.szFunction, sizeof(call.szFunction), "int Add(int a, int b)");
    call.args.rgvarg = args;
    call.args.cArgs = 2;
    EXPECT_EQ(ctrl->InvokeMember(&call), 0);
    ASSERT_NE(call.pResult, nullptr);
    EXPECT_EQ(call.pResult->lVal, 42);
    delete call.pResult;

    // A pointer-valued argument reaches a reference parameter as its address: a plain VARIANT
    // (VT_VARIANT) as a pointer (VT_PTR) and a reference (VT_BYREF with VT_I4) do.
    for (const pal::VARTYPE vt : {pal::VT_VARIANT, pal::VT_PTR, pal::VARTYPE(pal::VT_BYREF | pal::VT_I4)}) {
        std::int32_t value = 7;
        pal::VARIANT arg;
        arg.vt = vt;
        arg.byref = &value;
        MemberCallInfo read;
        std::snprintf(read.szFunction, sizeof(read.szFunction), "int Read(int &in v)");
        read.args.rgvarg = &arg;
        read.args.cArgs = 1;
        EXPECT_EQ(ctrl->InvokeMember(&read), 0) << vt;
        ASSERT_NE(read.pResult, nullptr) << vt;
        EXPECT_EQ(read.pResult->lVal, 7) << vt;
        delete read.pResult;
    }

    MemberCallInfo missing;
    std::snprintf(missing.szFunction, sizeof(missing.szFunction), "int Nothing()");
    EXPECT_EQ(ctrl->InvokeMember(&missing), 1);
    // A text that fills the whole record is refused.
    MemberCallInfo unterminated;
    std::memset(unterminated.szFunction, 'a', sizeof(unterminated.szFunction));
    EXPECT_EQ(ctrl->InvokeMember(&unterminated), 1);

    // A new module name unloads the instance that ran before.
    const std::string first = part->GetInstanceName();
    ctrl->LoadModule("order.view");
    EXPECT_FALSE(br_RTEseIsLoadedModule(engine_, first.c_str()) && first != part->GetInstanceName());
    EXPECT_TRUE(part->IsModuleRunning());

    // A Screen module is refused without a running script (logged, nothing started).
    ctrl->LoadModule("Host");
    EXPECT_FALSE(part->IsModuleRunning());
    EXPECT_TRUE(part->GetInstanceName().empty());
    part->UnknownPart()->Release();
}

// The choosers of scripts: OK keeps the choice, Cancel empties the value, Escape handling of
// the main frame is off exactly while a chooser runs.
TEST_F(ScriptModule, FileAndColourChoosersOfScripts) {
    const std::string dir = folder_ + "/files";
    qbtest::WriteFile(dir + "/a.txt", "a");
    qbtest::WriteFile(dir + "/b.txt", "b");
    qbtest::WriteFile(
        folder_ + "/Files.vdx",
        "//vdx style=1\n//section main\n"
        "FileDialog g_fd; ColorDialog g_cd;\n"
        "uint Open() { return g_fd.DoModal(true, \"\", \"\", 0x200, \"Text|*.txt||\"); }\n"
        "int Check() { String[]@ l = g_fd.GetFileNameList(); int n = l is null ? -1 : int(l.length());\n"
        "  return n * 100 + (g_fd.GetFolderPath() == \"" +
            dir +
            "\" ? 10 : 0) + (g_fd.GetFileName() == \"a.txt\" ? 1 : 0); }\n"
            "uint Color() { return g_cd.DoModal(); }\n"
            "uint GetColor() { return g_cd.GetColor(); }\n");
    std::string instance;
    ASSERT_EQ(br_RTEseLoadModule(engine_, "Files", &instance), 0);

    int esc_while_shown = -1;
    {
        const auto answer = paltest::AnswerDialog<QFileDialog>([&](QFileDialog* dialog) {
            esc_while_shown = vdd_GetESCKeyEnable();
            dialog->setDirectory(QString::fromStdString(dir));
            ASSERT_TRUE(paltest::TypeFileNames(dialog, "\"a.txt\" \"b.txt\""));
            static_cast<QDialog*>(dialog)->accept();
        });
        EXPECT_EQ(Run(instance, "uint Open()"), 1);
    }
    EXPECT_EQ(esc_while_shown, 0);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    EXPECT_EQ(Run(instance, "int Check()"), 2 * 100 + 10 + 1);

    {
        const auto answer = paltest::AnswerDialog<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        EXPECT_EQ(Run(instance, "uint Open()"), 2);
    }
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    EXPECT_EQ(Run(instance, "int Check()"), -100);

    {
        const auto answer = paltest::AnswerDialog<QColorDialog>([](QColorDialog* dialog) {
            dialog->setCurrentColor(QColor(10, 20, 30));
            dialog->accept();
        });
        EXPECT_EQ(Run(instance, "uint Color()"), 1);
    }
    EXPECT_EQ(static_cast<pal::COLORREF>(Run(instance, "uint GetColor()")), pal::RGB(10, 20, 30));
    {
        const auto answer =
            paltest::AnswerDialog<QColorDialog>([](QColorDialog* dialog) { dialog->reject(); });
        EXPECT_EQ(Run(instance, "uint Color()"), 2);
    }
    EXPECT_EQ(Run(instance, "uint GetColor()"), 0);
    br_RTEseUnloadModule(engine_, instance.c_str());

    // Only the last component of the path goes.
    EXPECT_EQ(FolderOfPath("/data/a.txt/a.txt"), "/data/a.txt");
    EXPECT_EQ(FolderOfPath("/a.txt"), "");
    EXPECT_EQ(FolderOfPath("a.txt"), "");
}

// A modal dialog control runs its module and ends with 1 on the module's OnOK, 2 on OnCancel
// and 8 when its window is closed; the owner is usable again afterwards.
TEST_F(ScriptModule, DialogControlEndsByTheModuleOrByClosing) {
    qbtest::WriteFile(
        folder_ + "/order.ask.vdx",
        "//vdx style=2\n//section main\n"
        "Control ctl;\n"
        "int _OnInitialize(Hwnd h) { ctl._SetName(3, \"ctl\");\n"
        "  if (ctl.Create(h, 0, 0, 120, 80, 0) < 0) return -1; return ctl.OnInitialUpdate(); }\n"
        "void Ok() { ctl.OnOK(); }\n"
        "void Cancel() { ctl.OnCancel(); }\n");
    qbtest::WriteFile(folder_ + "/Asker.vdx",
                      "//vdx style=1\n//section main\n"
                      "Screen g_screen; DialogCtrl dlg;\n"
                      "int _OnInitialize(Hwnd h) { g_screen._SetName(5, \"Asker\");\n"
                      "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
                      "  dlg._SetName(3, \"dlg\"); String m = \"order.ask\"; dlg.put_ModuleName(m);\n"
                      "  return g_screen.OnInitialUpdate(); }\n"
                      "int Ask() { return int(dlg.DoModal(g_screen.GetHandle(), \"Ask\", int(0x80000000), "
                      "int(0x80000000))); }\n"
                      "int AskAgain() { return int(dlg.DoModal(g_screen.GetHandle(), \"Ask\", 5, 5)); }\n"
                      "void Close() { dlg.DestroyDialog(); }\n");
    Site site(400, 300);
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = StartScreen(site, "Asker", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    const std::string module = screen->ModuleName();

    std::string seen_instance;
    pal::RECT placed{};
    pal::RECT widened{};
    bool repainted = false;
    screen_test::WhenModalShown(screen, [&](buCDialogCtrl* dialog) {
        seen_instance = dialog->GetInstanceName();
        ASSERT_NE(dialog->GetRootControl(), nullptr);
        dialog->GetClientRect(&placed);
        // A width the module sets fits the dialog's client area to it.
        dialog->GetRootControl()->put_Width(150);
        dialog->GetClientRect(&widened);
        // A colour change paints the module's Control again.
        pal::CWnd* root = dialog->GetRootControl()->GetWnd();
        root->ValidateRect(nullptr);
        dialog->SendMessage(pal::WM_SYSCOLORCHANGE, 0, 0);
        repainted = root->GetUpdateRect(nullptr) != pal::FALSE;
        Run(seen_instance, "void Ok()");
    });
    EXPECT_EQ(Run(module, "int Ask()"), 1);
    EXPECT_EQ(br_RTEseGetModuleName(engine_, seen_instance.c_str()), std::string("order.ask"));
    EXPECT_EQ(placed.right, 120);  // the dialog fits its module's Control
    EXPECT_EQ(placed.bottom, 80);
    EXPECT_EQ(widened.right, 150);
    EXPECT_EQ(widened.bottom, 80);
    EXPECT_TRUE(repainted);
    // The window stays, hidden: a second DoModal is refused.
    EXPECT_EQ(Run(module, "int AskAgain()"), -1000 - VDPRTE_EXEC_EXCEPTION);

    Run(module, "void Close()");
    EXPECT_TRUE(screen->Floating().empty());
    EXPECT_FALSE(br_RTEseIsLoadedModule(engine_, seen_instance.c_str()));
    screen_test::WhenModalShown(
        screen, [&](buCDialogCtrl* dialog) { Run(dialog->GetInstanceName(), "void Cancel()"); });
    EXPECT_EQ(Run(module, "int Ask()"), 2);

    Run(module, "void Close()");
    screen_test::WhenModalShown(screen,
                                [&](buCDialogCtrl* dialog) { dialog->PostMessage(pal::WM_CLOSE, 0, 0); });
    EXPECT_EQ(Run(module, "int Ask()"), 8);
    EXPECT_TRUE(screen->Floating().empty());
    EXPECT_TRUE(site.window.IsWindowEnabled());

    screen->DestroyWindow();
    unknown->Release();
}

// A modal dialog of an engine in mode 2 keeps the application's main window from input while
// it runs, and gives it back afterwards.
TEST_F(ScriptModule, ModalDialogOfAModeTwoEngineHoldsTheMainWindow) {
    qbtest::WriteFile(
        folder_ + "/order.hold.vdx",
        "//vdx style=2\n//section main\n"
        "Control ctl;\n"
        "int _OnInitialize(Hwnd h) { ctl._SetName(3, \"ctl\");\n"
        "  if (ctl.Create(h, 0, 0, 120, 80, 0) < 0) return -1; return ctl.OnInitialUpdate(); }\n");
    qbtest::WriteFile(
        folder_ + "/HoldCaller.vdx",
        "//vdx style=2\n//section main\n"
        "DialogCtrl dlg;\n"
        "int Ask() { dlg._SetName(3, \"dlg\"); String m = \"order.hold\"; dlg.put_ModuleName(m);\n"
        "  return int(dlg.DoModal(Hwnd(0), \"Hold\", 5, 5)); }\n"
        "void Close() { dlg.DestroyDialog(); }\n");
    paltest::HostWindow main_window(200, 150);
    pal::SetMainWindow(main_window.m_hWnd);
    const HVDPRTE engine = br_RTECreate(2, 0, false);
    ASSERT_NE(engine, 0u);
    ASSERT_EQ(br_RTEseGetRTEMode(engine), 2);
    AttachLibraryScriptTypes(engine);
    br_RTEseSetVdxPath(engine, folder_.c_str());
    std::string caller;
    ASSERT_EQ(br_RTEseLoadModule(engine, "HoldCaller", &caller), 0);

    bool held = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (main_window.IsWindowEnabled()) return;
        poll.stop();
        held = true;
        screen_test::Run(engine, caller, "void Close()");
    });
    poll.start();
    // Ends the dialog also when the main window is never held.
    QTimer::singleShot(20000, &poll, [&] { screen_test::Run(engine, caller, "void Close()"); });
    EXPECT_EQ(screen_test::Run(engine, caller, "int Ask()"), 8);
    EXPECT_TRUE(held);
    EXPECT_TRUE(main_window.IsWindowEnabled());
    pal::SetMainWindow(0);
    br_RTEseUnloadModule(engine, caller.c_str());
    br_RTEseRelease(engine);
}

// The dialog draws its own caption: border colour, a vertical gradient, the title in white after
// two blanks and cut with an ellipsis, a close button that shows pressed while held and closes
// the dialog (result 8) only when released on it; inactive dialogs take the paler colours.
TEST_F(ScriptModule, DialogCaptionIsDrawnAndItsCloseButtonEndsTheDialog) {
    qbtest::WriteFile(
        folder_ + "/order.ask.vdx",
        "//vdx style=2\n//section main\n"
        "Control ctl;\n"
        "int _OnInitialize(Hwnd h) { ctl._SetName(3, \"ctl\");\n"
        "  if (ctl.Create(h, 0, 0, 160, 80, 0) < 0) return -1; return ctl.OnInitialUpdate(); }\n");
    qbtest::WriteFile(folder_ + "/Capt.vdx",
                      "//vdx style=1\n//section main\n"
                      "Screen g_screen; DialogCtrl dlg;\n"
                      "int _OnInitialize(Hwnd h) { g_screen._SetName(4, \"Capt\");\n"
                      "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
                      "  dlg._SetName(3, \"dlg\"); String m = \"order.ask\"; dlg.put_ModuleName(m);\n"
                      "  return g_screen.OnInitialUpdate(); }\n"
                      "int Ask() { return int(dlg.DoModal(g_screen.GetHandle(), \"Order confirmation of the "
                      "whole basket with every line\", 5, 5)); }\n");
    Site site(400, 300);
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = StartScreen(site, "Capt", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);

    // A dialog that is not resizable has the dialog frame.
    const int fx = pal::GetSystemMetrics(pal::SM_CXDLGFRAME);
    const int fy = pal::GetSystemMetrics(pal::SM_CYDLGFRAME);
    const int caption = pal::GetSystemMetrics(pal::SM_CYCAPTION);
    auto count = [](const QImage& image, QRect area, pal::COLORREF color) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += paltest::PixelAt(image, x, y) == color ? 1 : 0;
        return n;
    };
    bool checked = false;
    screen_test::WhenModalShown(screen, [&](buCDialogCtrl* dialog) {
        dialog->SendMessage(pal::WM_NCPAINT, 1, 0);
        ASSERT_EQ(dialog->GetStyle() & pal::WS_THICKFRAME, 0u);
        QImage image = paltest::Grab(*dialog);
        const int w = image.width();
        const int cap_bottom = caption + fy;
        // Borders and the gradient of the active colours.
        EXPECT_EQ(paltest::PixelAt(image, w / 2, 1), pal::COLORREF{0x635950});
        EXPECT_EQ(paltest::PixelAt(image, 1, image.height() / 2), pal::COLORREF{0x635950});
        EXPECT_EQ(paltest::PixelAt(image, w - 1, image.height() - 1), pal::COLORREF{0x635950});
        EXPECT_EQ(paltest::PixelAt(image, fx + 1, 3), pal::COLORREF{0x88725E});
        // The last row reaches the bottom colour up to the gradient's last step.
        const pal::COLORREF last = paltest::PixelAt(image, fx + 1, cap_bottom - 2);
        for (const int shift : {0, 8, 16})
            EXPECT_NEAR((last >> shift) & 0xFF, (pal::COLORREF{0x776452} >> shift) & 0xFF, 2) << shift;
        // The title in white, after the two blanks, cut before the window's right edge.
        const pal::RECT button = dialog->CloseButtonRect();
        const QRect title_area(0, 3, button.left - 2, cap_bottom - 4);
        const QRect ink = paltest::InkBounds(image.copy(title_area), 0xFFFFFF);
        EXPECT_GT(count(image, title_area, 0xFFFFFF), 20);
        int first_white = -1;
        for (int x = 0; x < title_area.right() && first_white < 0; ++x)
            for (int y = title_area.top(); y <= title_area.bottom(); ++y)
                if (paltest::PixelAt(image, x, y) == pal::COLORREF{0xFFFFFF}) first_white = x;
        EXPECT_GE(first_white, fx + 4);  // two blanks before the title
        // The long title runs on under the close button: the text is cut at the window's edge.
        EXPECT_GT(count(image, QRect(button.left - 14, 3, 12, cap_bottom - 4), 0xFFFFFF), 0);
        EXPECT_FALSE(ink.isEmpty());
        // The button: 15 pixels high at most, centred in the caption.
        EXPECT_LE(button.bottom - button.top, 15);
        pal::RECT outer{};
        dialog->GetWindowRect(&outer);
        EXPECT_EQ(button.right, (outer.right - outer.left) - fx - 4);

        // Pressed: a black frame; moving off and releasing elsewhere closes nothing.
        pal::RECT wr{};
        dialog->GetWindowRect(&wr);
        const pal::POINT on{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
        auto screen_lparam = [&](pal::POINT p) { return pal::MAKELPARAM(wr.left + p.x, wr.top + p.y); };
        auto client_lparam = [&](pal::POINT p) { return pal::MAKELPARAM(p.x - fx, p.y - caption - fy); };
        dialog->SendMessage(pal::WM_NCLBUTTONDOWN, pal::HTCAPTION, screen_lparam(on));
        EXPECT_EQ(pal::CWnd::GetCapture(), dialog);
        image = paltest::Grab(*dialog);
        EXPECT_EQ(paltest::PixelAt(image, button.left - 2, on.y), pal::COLORREF{0});
        const pal::POINT off{20, 2 * caption + 20};
        EXPECT_EQ(dialog->SendMessage(pal::WM_NCHITTEST, 0, screen_lparam(off)), 2);
        dialog->SendMessage(pal::WM_LBUTTONUP, 0, client_lparam(off));
        image = paltest::Grab(*dialog);
        EXPECT_EQ(paltest::PixelAt(image, button.left - 2, on.y), pal::COLORREF{0x635950});
        EXPECT_EQ(pal::CWnd::GetCapture(), nullptr);
        EXPECT_TRUE(dialog->IsWindowVisible());

        // Inactive colours.
        dialog->SendMessage(pal::WM_NCACTIVATE, 0, 0);
        image = paltest::Grab(*dialog);
        EXPECT_EQ(paltest::PixelAt(image, w / 2, 1), pal::COLORREF{0x92877D});
        EXPECT_EQ(paltest::PixelAt(image, fx + 1, 3), pal::COLORREF{0xA79C91});
        EXPECT_EQ(paltest::PixelAt(image, button.left - 2, on.y), pal::COLORREF{0x92877D});
        dialog->SendMessage(pal::WM_NCACTIVATE, 1, 0);

        // An ampersand in the title is a character of it, as in any window caption: "W&W" is
        // drawn wider than "WW", not as "WW" with the second W underlined.
        auto title_width = [&](const char* title) {
            dialog->SetWindowText(title);
            dialog->SendMessage(pal::WM_NCPAINT, 1, 0);
            const QImage shot = paltest::Grab(*dialog);
            int first = -1;
            int last = -1;
            for (int x = title_area.left(); x <= title_area.right(); ++x)
                for (int y = title_area.top(); y <= title_area.bottom(); ++y)
                    if (paltest::PixelAt(shot, x, y) == pal::COLORREF{0xFFFFFF}) {
                        if (first < 0) first = x;
                        last = x;
                    }
            return first < 0 ? 0 : last - first + 1;
        };
        const int plain = title_width("WW");
        EXPECT_GT(title_width("W&W"), plain + 2);

        // Pressed and released on the button: the owner frame comes back and the dialog closes.
        dialog->SendMessage(pal::WM_NCLBUTTONDOWN, pal::HTCAPTION, screen_lparam(on));
        dialog->SendMessage(pal::WM_LBUTTONUP, 0, client_lparam(on));
        checked = true;
    });
    EXPECT_EQ(Run(screen->ModuleName(), "int Ask()"), 8);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(site.window.IsWindowEnabled());

    screen->DestroyWindow();
    unknown->Release();
}

std::string RunText(HVDPRTE engine, const std::string& instance, const char* decl);

// Two ways into a modal run the user could not end: DoModalEx again while the same dialog's
// modal run is on, and DoModalEx after a CreateDialogEx that could not host its module (its window
// has no size). Both are refused with the script's exception; the first run goes on and gives the
// owner frame back when it ends.
TEST_F(ScriptModule, DoModalExIsRefusedDuringItsOwnRunAndAfterAFailedCreate) {
    qbtest::WriteFile(
        folder_ + "/order.ask.vdx",
        "//vdx style=2\n//section main\n"
        "Control ctl;\n"
        "int _OnInitialize(Hwnd h) { ctl._SetName(3, \"ctl\");\n"
        "  if (ctl.Create(h, 0, 0, 120, 80, 0) < 0) return -1; return ctl.OnInitialUpdate(); }\n");
    qbtest::WriteFile(
        folder_ + "/Twice.vdx",
        "//vdx style=1\n//section main\n"
        "Screen g_screen; DialogCtrl dlg; DialogCtrl bad;\n"
        "int _OnInitialize(Hwnd h) { g_screen._SetName(5, \"Twice\");\n"
        "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
        "  dlg._SetName(3, \"dlg\"); String m = \"order.ask\"; dlg.put_ModuleName(m);\n"
        "  bad._SetName(3, \"bad\"); String n = \"no.such.module\"; bad.put_ModuleName(n);\n"
        "  return g_screen.OnInitialUpdate(); }\n"
        "int Create() { return dlg.CreateDialogEx(g_screen.GetHandle(), \"T\", 5, 5, 0) ? 1 : 0; }\n"
        "int Show() { return int(dlg.DoModalEx()); }\n"
        "int CreateBad() { return bad.CreateDialogEx(g_screen.GetHandle(), \"B\", 5, 5, 0) ? 1 : 0; "
        "}\n"
        "int ShowBad() { return int(bad.DoModalEx()); }\n");
    Site site(400, 300);
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = StartScreen(site, "Twice", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    pal::SetMainWindow(site.window.m_hWnd);  // the window the modal runs of this engine hold
    const std::string module = screen->ModuleName();
    // A run that hangs is ended from outside after a while, so that the test reports it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [screen] {
        const std::vector<IVDPUIC*> open = screen->Floating();
        for (IVDPUIC* dialog : open)
            dialog->Destroy();
    });

    ASSERT_EQ(RunText(engine_, module, "int Create()"), "1");
    bool frame_held = false;
    std::string nested;
    screen_test::WhenModalShown(screen, [&](buCDialogCtrl* dialog) {
        frame_held = !site.window.IsWindowEnabled();
        watchdog.start(8000);
        nested = RunText(engine_, module, "int Show()");
        EXPECT_TRUE(dialog->IsModalRunning());
        EXPECT_FALSE(site.window.IsWindowEnabled());  // still held by the first run
        dialog->PostMessage(pal::WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(RunText(engine_, module, "int Show()"), "8");
    watchdog.stop();
    EXPECT_TRUE(frame_held);
    EXPECT_EQ(nested, "The dialog is already running modal.");
    EXPECT_TRUE(site.window.IsWindowEnabled());

    // A create that could not load its module leaves a window without a size behind.
    EXPECT_NE(RunText(engine_, module, "int CreateBad()"), "1");
    watchdog.start(8000);
    EXPECT_EQ(RunText(engine_, module, "int ShowBad()"), "Dialog was not created.");
    EXPECT_TRUE(watchdog.isActive());  // refused at once, not ended from outside
    watchdog.stop();
    EXPECT_TRUE(site.window.IsWindowEnabled());

    pal::SetMainWindow(0);
    screen->DestroyWindow();
    unknown->Release();
}

// A dialog made from a property list reads its margins and its module name there, as the other
// containers do; the name is put once the window exists.
TEST_F(ScriptModule, DialogFromAPropertyListTakesItsMarginsAndModuleName) {
    paltest::HostWindow host(300, 200);
    auto* dialog = new buCDialogCtrl();
    ASSERT_EQ(dialog->GetEngine(), 0u);
    const std::string list = screen_test::List({{"PosLeft", "5"},
                                                {"PosTop", "5"},
                                                {"Width", "80"},
                                                {"Height", "40"},
                                                {"IndentLeft", "7"},
                                                {"IndentTop", "3"},
                                                {"IndentRight", "2"},
                                                {"IndentBottom", "1"}});
    ASSERT_GT(static_cast<ncsCUICFoundation*>(dialog)->CreateS(host.m_hWnd, list), 0);
    const pal::RECT* margin = dialog->GetMarginRect();
    ASSERT_NE(margin, nullptr);
    EXPECT_EQ(margin->left, 7);
    EXPECT_EQ(margin->top, 3);
    EXPECT_EQ(margin->right, 2);
    EXPECT_EQ(margin->bottom, 1);
    dialog->DestroyWindow();
    dialog->Release();
}

// Which ids each module host answers: the dialog its window object too (a hosted Control finds
// the site that sizes it by id 1); the custom controls only their control and object parts, and
// the factory's custom control its IVDPCtrl.
TEST_F(ScriptModule, ModuleHostsAnswerTheirInterfaceIds) {
    auto* dialog = new buCDialogCtrl();
    auto* custom = new buCScreenPartCtrl();
    IVDPCtrl* made = zelCreateVDPCtrl();
    ASSERT_NE(made, nullptr);
    auto* part = dynamic_cast<CScreenPartCtrl*>(made);
    ASSERT_NE(part, nullptr);
    struct Case {
        const char* host;
        zelcore::IZelUnknown* unknown;
        void* window;  // id 1, null when refused
        void* uic;     // id 256
        void* ctrl;    // id 512
    };
    const Case cases[] = {
        {"dialog", dialog, static_cast<pal::CWnd*>(dialog), static_cast<IVDPUIC*>(dialog), nullptr},
        {"script custom control", custom->UnknownPart(), nullptr, static_cast<IVDPUIC*>(custom), nullptr},
        {"factory custom control", part->UnknownPart(), nullptr, static_cast<IVDPUIC*>(part),
         static_cast<IVDPCtrl*>(part)},
    };
    void* const untouched = reinterpret_cast<void*>(0x5A5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const std::pair<int, void*> expected[] = {
            {1, c.window}, {256, c.uic}, {512, c.ctrl}, {0x8001, c.unknown}, {0x8004, nullptr}};
        for (const auto& [id, answer] : expected) {
            void* out = untouched;
            EXPECT_EQ(c.unknown->QueryInterface(id, &out), answer != nullptr ? pal::S_OK : pal::E_FAIL) << id;
            EXPECT_EQ(out, answer != nullptr ? answer : untouched) << id;
        }
    }
    part->UnknownPart()->Release();
    custom->Release();
    dialog->Release();
}

// A window that records the script calls its children send.
class Recorder : public paltest::HostWindow {
public:
    Recorder() : HostWindow(200, 100) {}
    std::string function;
    int by_name = -1;
    std::vector<pal::VARTYPE> types;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == UM_SCRIPTEVENT) {
            const auto* call = reinterpret_cast<const ScriptCallInfo*>(lParam);
            function = call->szFunction;
            by_name = call->nByName;
            types.clear();
            for (pal::UINT i = 0; i < call->args.cArgs; ++i)
                types.push_back(call->args.rgvarg[i].vt);
            return 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// FireEvent asks for a call by name with the arguments converted by their script types; a
// Control without a window raises the script exception.
TEST_F(ScriptModule, FireEventConvertsByTypeAndNeedsAParent) {
    qbtest::WriteFile(
        folder_ + "/fire.view.vdx",
        "//vdx style=2\n//section main\n"
        "Control ctl;\n"
        "int _OnInitialize(Hwnd h) { ctl._SetName(3, \"ctl\");\n"
        "  if (ctl.Create(h, 0, 0, 50, 50, 0) < 0) return -1; return ctl.OnInitialUpdate(); }\n"
        "void Fire() { int8 a = -3; uint16 b = 7; int64 c = 1; Control@ d = ctl; double e = 0.5;\n"
        "  ctl.FireEvent(\"Types\", a, b, c, d, e); }\n"
        "void Bare() { ctl.FireEvent(\"Bare\"); }\n"
        "void Lost() { Control c; c.FireEvent(\"Lost\"); }\n");
    Recorder recorder;
    std::string instance;
    ASSERT_EQ(br_RTEseLoadModule(engine_, "fire.view", &instance), 0);
    ASSERT_GE(br_RTEseInitModule(engine_, instance.c_str(), recorder.m_hWnd), 0);

    EXPECT_EQ(Run(instance, "void Fire()"), 0);
    EXPECT_EQ(recorder.function, "Types");
    EXPECT_EQ(recorder.by_name, 1);
    EXPECT_EQ(recorder.types,
              (std::vector<pal::VARTYPE>{pal::VT_I1, pal::VT_UI2, pal::VT_I8, pal::VT_EMPTY, pal::VT_R8}));
    EXPECT_EQ(Run(instance, "void Bare()"), 0);
    EXPECT_EQ(recorder.function, "Bare");
    EXPECT_TRUE(recorder.types.empty());
    EXPECT_EQ(Run(instance, "void Lost()"), -1000 - VDPRTE_EXEC_EXCEPTION);
    br_RTEseUnloadModule(engine_, instance.c_str());
}

// A modeless dialog for the default position is centred on its owner and refuses DoModalEx; a
// dialog made modal with CreateDialogEx runs with DoModalEx.
TEST_F(ScriptModule, ModelessAndPreparedModalDialogs) {
    qbtest::WriteFile(
        folder_ + "/order.ask.vdx",
        "//vdx style=2\n//section main\n"
        "Control ctl;\n"
        "int _OnInitialize(Hwnd h) { ctl._SetName(3, \"ctl\");\n"
        "  if (ctl.Create(h, 0, 0, 120, 80, 0) < 0) return -1; return ctl.OnInitialUpdate(); }\n"
        "void Ok() { ctl.OnOK(); }\n");
    qbtest::WriteFile(
        folder_ + "/Maker.vdx",
        "//vdx style=1\n//section main\n"
        "Screen g_screen; DialogCtrl dlg;\n"
        "int _OnInitialize(Hwnd h) { g_screen._SetName(5, \"Maker\");\n"
        "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
        "  String m = \"order.ask\"; dlg.put_ModuleName(m); return g_screen.OnInitialUpdate(); }\n"
        "int Modeless() { return dlg.CreateDialog(g_screen.GetHandle(), \"M\", int(0x80000000), "
        "int(0x80000000)) ? 1 : 0; }\n"
        "int Prepared() { return dlg.CreateDialogEx(g_screen.GetHandle(), \"P\", 10, 10, 0) ? 1 : 0; "
        "}\n"
        "int Again() { return int(dlg.DoModalEx()); }\n"
        "void Close() { dlg.DestroyDialog(); }\n");
    Site site(400, 300);
    site.window.MoveWindow(100, 100, 400, 300);
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = StartScreen(site, "Maker", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    const std::string module = screen->ModuleName();

    EXPECT_EQ(Run(module, "int Modeless()"), 1);
    ASSERT_EQ(screen->Floating().size(), 1u);
    auto* dialog = dynamic_cast<buCDialogCtrl*>(screen->Floating().front());
    ASSERT_NE(dialog, nullptr);
    pal::RECT owner{};
    screen->GetWindowRect(&owner);
    pal::RECT placed{};
    dialog->GetWindowRect(&placed);
    EXPECT_NEAR((placed.left + placed.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_NEAR((placed.top + placed.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
    EXPECT_EQ(Run(module, "int Again()"), -1000 - VDPRTE_EXEC_EXCEPTION);  // not made modal
    Run(module, "void Close()");
    EXPECT_TRUE(screen->Floating().empty());

    EXPECT_EQ(Run(module, "int Prepared()"), 1);
    screen_test::WhenModalShown(screen,
                                [&](buCDialogCtrl* shown) { Run(shown->GetInstanceName(), "void Ok()"); });
    EXPECT_EQ(Run(module, "int Again()"), 1);
    Run(module, "void Close()");
    screen->DestroyWindow();
    unknown->Release();
}

// The elements of a hosted module's control arrays carry the array's name, as a screen's do:
// their events run "<array>_<event>(uint unArrayIndex)". Both hosts: a custom control and a
// dialog control.
TEST_F(ScriptModule, ArrayElementsOfHostedModulesAreNamedByTheirArray) {
    const std::string arrays =
        "Button[] keys(2);\n"
        "int Named() { return (keys[0].get_Name() == \"keys\" ? 1 : 0) + (keys[1].get_Name() == \"keys\" ? 2 "
        ": 0); "
        "}\n";
    qbtest::WriteFile(folder_ + "/order.view.vdx", kOrderView + arrays);
    qbtest::WriteFile(
        folder_ + "/order.ask.vdx",
        "//vdx style=2\n//section main\n"
        "Control ctl;\n"
        "int _OnInitialize(Hwnd h) { ctl._SetName(3, \"ctl\");\n"
        "  if (ctl.Create(h, 0, 0, 120, 80, 0) < 0) return -1; return ctl.OnInitialUpdate(); }\n" +
            arrays);
    qbtest::WriteFile(
        folder_ + "/Both.vdx",
        "//vdx style=1\n//section main\n"
        "Screen g_screen; CustomCtrl ctlOrder; DialogCtrl dlg;\n"
        "int _OnInitialize(Hwnd h) { g_screen._SetName(4, \"Both\");\n"
        "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
        "  ctlOrder._SetName(8, \"ctlOrder\"); ctlOrder.Create(g_screen.GetHandle(), 10, 10, 200, 100, 0);\n"
        "  String v = \"order.view\"; ctlOrder.put_ModuleName(v);\n"
        "  String a = \"order.ask\"; dlg.put_ModuleName(a); return g_screen.OnInitialUpdate(); }\n"
        "int Modeless() { return dlg.CreateDialog(g_screen.GetHandle(), \"M\", 5, 5) ? 1 : 0; }\n"
        "void Close() { dlg.DestroyDialog(); }\n");
    Site site(400, 300);
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = StartScreen(site, "Both", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);

    ASSERT_EQ(screen->Children().size(), 1u);
    auto* custom = dynamic_cast<buCScreenPartCtrl*>(screen->Children()[0]);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(Run(custom->GetInstanceName(), "int Named()"), 3);

    EXPECT_EQ(Run(screen->ModuleName(), "int Modeless()"), 1);
    ASSERT_EQ(screen->Floating().size(), 1u);
    auto* dialog = dynamic_cast<buCDialogCtrl*>(screen->Floating().front());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Run(dialog->GetInstanceName(), "int Named()"), 3);
    Run(screen->ModuleName(), "void Close()");
    screen->DestroyWindow();
    unknown->Release();
}

const char* const kStockView =
    "//vdx style=2\n//section main\n"
    "interface SPProperty { String get_Title(); void set_Title(const String &in t); bool get_Active();"
    " double get_Ratio(); int get_Count(); }\n"
    "interface SPMethod { int Twice(int a); double Half(double d); String Join(const String &in a,"
    " const String &in b); bool Flip(bool b); void Same(); int Missing(); }\n"
    "interface SPEvent { void Changed(int n); }\n"
    "Control ctl;\n"
    "String g_title = \"abc\";\n"
    "String get_Title() { return g_title; }\n"
    "void set_Title(const String &in t) { g_title = t; }\n"
    "bool get_Active() { return true; }\n"
    "double get_Ratio() { return 0.5; }\n"
    "int get_Count() { int z = 0; return 1 / z; }\n"
    "int Twice(int a) { return 2 * a; }\n"
    "double Half(double d) { return d / 2; }\n"
    "String Join(const String &in a, const String &in b) { return a + b; }\n"
    "bool Flip(bool b) { return !b; }\n"
    "void Same() {}\n"
    "void Same(int a) {}\n"
    "int _OnInitialize(Hwnd h) {\n"
    "  ctl._SetName(3, \"ctl\");\n"
    "  if (ctl.Create(h, 0, 0, 100, 50, 0) < 0) return -1;\n"
    "  return ctl.OnInitialUpdate();\n"
    "}\n";

const char* const kStockScreen =
    "//vdx style=1\n//import CustomCtrl stock.view\n//section main\n"
    "Screen g_screen;\n"
    "stock_view_Custom ctlStock;\n"
    "int _OnInitialize(Hwnd h) {\n"
    "  g_screen._SetName(5, \"Stock\");\n"
    "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
    "  ctlStock._SetName(8, \"ctlStock\");\n"
    "  ctlStock.Create(g_screen.GetHandle(), 10, 10, 200, 100, 0);\n"
    "  String m = \"stock.view\"; ctlStock.put_ModuleName(m);\n"
    "  return g_screen.OnInitialUpdate();\n"
    "}\n"
    "int Calc() { return ctlStock.Twice(21) + (ctlStock.Half(5.0) == 2.5 ? 1000 : 0)"
    " + (ctlStock.Flip(false) ? 10000 : 0) + ctlStock.get_Width() * 0; }\n"
    "int Texts() { String t = \"xyz\"; ctlStock.set_Title(t);"
    " return (ctlStock.get_Title() == \"xyz\" ? 1 : 0) + (ctlStock.Join(\"a\", \"b\") == \"ab\" ? 2 : 0); }\n"
    "void CallSame() { ctlStock.Same(); }\n"
    "void CallMissing() { ctlStock.Missing(); }\n"
    "int Unhosted() { stock_view_Custom other; return other.Twice(1); }\n";

// Runs a function without arguments: its int result, or the text of its script exception.
std::string RunText(HVDPRTE engine, const std::string& instance, const char* decl) {
    asIScriptEngine* as = br_RTEseGetASEngine(engine);
    asIScriptModule* module = as->GetModule(instance.c_str(), AngelScript::asGM_ONLY_IF_EXISTS);
    asIScriptFunction* fn = module ? module->GetFunctionByDecl(decl) : nullptr;
    if (fn == nullptr) return "no function";
    asIScriptContext* ctx = as->CreateContext();
    ctx->Prepare(fn);
    const int r = ctx->Execute();
    std::string out = r == AngelScript::asEXECUTION_FINISHED    ? std::to_string(ctx->GetReturnDWord())
                      : r == AngelScript::asEXECUTION_EXCEPTION ? std::string(ctx->GetExceptionString())
                                                                : "failed";
    ctx->Release();
    return out;
}

// A screen that imports the custom control of stock.view gets the type stock_view_Custom: the
// module's SP members are methods of it that run the hosted module's functions with typed
// arguments and results.
TEST_F(ScriptModule, ImportedModuleTypeCallsTheHostedModule) {
    qbtest::WriteFile(folder_ + "/stock.view.vdx", kStockView);
    qbtest::WriteFile(folder_ + "/Stock.vdx", kStockScreen);
    Site site(400, 300);
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = StartScreen(site, "Stock", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_STREQ(br_RTEseGetSCPModuleName(engine_, "stock_view_Custom"), "stock.view");
    // The module loaded to read its members is gone again; the hosted instance runs.
    ASSERT_EQ(screen->Children().size(), 1u);
    auto* custom = dynamic_cast<buCScreenPartCtrl*>(screen->Children()[0]);
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->IsModuleRunning());

    const std::string& instance = screen->ModuleName();
    EXPECT_EQ(RunText(engine_, instance, "int Calc()"), "11042");
    EXPECT_EQ(RunText(engine_, instance, "int Texts()"), "3");
    EXPECT_EQ(RunText(engine_, instance, "void CallSame()"),
              "The same function name exists (Control does not support multiple functions)");
    EXPECT_EQ(RunText(engine_, instance, "void CallMissing()"), "Function implementation does not exist.");
    EXPECT_EQ(RunText(engine_, instance, "int Unhosted()"), "Custom Control was not created.");

    // A second screen of the same module finds the type registered.
    zelcore::IZelUnknown* second = zelCreateScreen(1, "Stock", nullptr);
    ASSERT_NE(second, nullptr);
    second->Release();
    screen->DestroyWindow();
    unknown->Release();
}

// The description of a module for the builder: properties from the getters with their values,
// methods and events by declaration; from the module or from the engine's interface text.
TEST_F(ScriptModule, ModuleDescriptionFromTheModuleAndFromItsText) {
    qbtest::WriteFile(folder_ + "/stock.view.vdx", kStockView);
    std::string instance;
    ASSERT_EQ(br_RTEseLoadModule(engine_, "stock.view", &instance), 0);
    ReadModuleInterface("stock.view", engine_, instance, 1, nullptr);
    const tagSVDPControlInfo* info = FindControlInfo("stock.view");
    ASSERT_NE(info, nullptr);
    struct Expected {
        const char* type;
        const char* name;
        int data_type;
        const char* value;
    };
    const Expected expected[] = {
        {"String", "Title", 1, "abc"},
        {"bool", "Active", 0, "true"},
        {"double", "Ratio", 3, "0.50000000000000"},
        {"int", "Count", 2, ""},  // the getter fails: no value
    };
    ASSERT_EQ(info->nPropertyCount, 4);  // the setter is no property
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(info->properties[i].type_name, expected[i].type);
        EXPECT_EQ(info->properties[i].name, expected[i].name);
        EXPECT_EQ(info->properties[i].data_type, expected[i].data_type);
        EXPECT_EQ(info->properties[i].category, 3);
        EXPECT_EQ(info->properties[i].default_value, expected[i].value);
    }
    ASSERT_EQ(info->nMethodCount, 6);
    EXPECT_EQ(info->methods[0], "int Twice(int a)");
    ASSERT_EQ(info->nEventCount, 1);
    EXPECT_EQ(info->events[0], "void Changed(int n)");

    // The text form: empty lines and kinds without members are skipped, an unknown kind lists
    // events, property values come from the module.
    ReadModuleInterfaceText(nullptr, engine_, instance, "stock.text",
                            "\r\nSPProperty;2;69;int get_Count();78;void set_Count(int n)\r\n\r\n"
                            "SPMethod;0\r\nSPOther;1;78;void Moved(int x, int y)\r\n",
                            1);
    info = FindControlInfo("stock.text");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->nPropertyCount, 1);
    EXPECT_EQ(info->properties[0].name, "Count");
    EXPECT_EQ(info->properties[0].data_type, 2);
    EXPECT_EQ(info->nMethodCount, 0);
    ASSERT_EQ(info->nEventCount, 1);
    EXPECT_EQ(info->events[0], "void Moved(int x, int y)");
    br_RTEseUnloadModule(engine_, instance.c_str());
}

// A getter whose return type has more than one word is still a property, named after its
// function and typed by its return type; from the module and from the engine's interface text
// alike. Its reference gives no default value.
TEST_F(ScriptModule, PropertyWithAQualifiedReturnTypeIsNamedByItsFunction) {
    qbtest::WriteFile(folder_ + "/label.view.vdx",
                      "//vdx style=2\n//section main\n"
                      "interface SPProperty { const String& get_Label(); }\n"
                      "Control ctl;\n"
                      "String g_label = \"lbl\";\n"
                      "const String& get_Label() { return g_label; }\n");
    std::string instance;
    ASSERT_EQ(br_RTEseLoadModule(engine_, "label.view", &instance), 0);
    ReadModuleInterface("label.view", engine_, instance, 1, nullptr);
    ReadModuleInterfaceText(nullptr, engine_, instance, "label.text",
                            "SPProperty;1;0;const String& get_Label()\r\n", 1);
    for (const char* type : {"label.view", "label.text"}) {
        SCOPED_TRACE(type);
        const tagSVDPControlInfo* info = FindControlInfo(type);
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->nPropertyCount, 1);
        EXPECT_EQ(info->properties[0].name, "Label");
        EXPECT_EQ(info->properties[0].type_name, "String");
        EXPECT_EQ(info->properties[0].default_value, "");
    }
    br_RTEseUnloadModule(engine_, instance.c_str());
}

// The builder at design time has no engine: the dialog reads its module's description on a
// temporary engine (without property values) and ignores a module it cannot load.
TEST_F(ScriptModule, DialogWithoutEngineDescribesItsModule) {
    qbtest::WriteFile(GetScreenFolder() + "/stock.view.vdx", kStockView);
    auto* dialog = new buCDialogCtrl();
    ASSERT_EQ(dialog->GetEngine(), 0u);
    EXPECT_EQ(dialog->PutPropertyText("modulename", "stock.view"), 1);
    std::string text;
    ASSERT_EQ(dialog->GetPropertyText("ModuleName", &text), 1);
    EXPECT_EQ(text, "stock.view");
    const tagSVDPControlInfo* info = FindControlInfo("stock.view");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->nPropertyCount, 4);
    EXPECT_EQ(info->properties[0].name, "Title");
    EXPECT_EQ(info->properties[0].data_type, 1);
    EXPECT_EQ(info->properties[0].default_value, "");
    EXPECT_EQ(info->nMethodCount, 6);
    ASSERT_EQ(info->nEventCount, 1);
    EXPECT_EQ(info->events[0], "void Changed(int n)");

    dialog->PutPropertyText("ModuleName", "no.such");
    EXPECT_EQ(FindControlInfo("no.such"), nullptr);
    // Without engine the script's setter keeps no name.
    dialog->SetModuleName("stock.view");
    EXPECT_EQ(dialog->GetModuleName(), "no.such");
    dialog->Release();
}

// A native function of the tests: suspends the running script call and resumes it from a
// timer, so the caller has to pump messages meanwhile.
int g_pauses = 0;
void PauseForTimer() {
    const HVDPRTECTX ctx = br_RTEscSuspendActive(false);
    if (ctx == 0) return;
    ++g_pauses;
    QTimer::singleShot(20, [ctx] { br_RTEscResume(ctx); });
}

// A screen that imports the dialog of ask.price gets the type ask_price_Dlg: made as that type
// a dialog runs its module, and the module's members are methods that call into the instance
// the dialog hosts, also when the module's function suspends itself.
TEST_F(ScriptModule, DialogModuleTypeCallsTheHostedModule) {
    asIScriptEngine* as = br_RTEseGetASEngine(engine_);
    if (as->GetGlobalFunctionByDecl("void PauseForTimer()") == nullptr) {
        ASSERT_GE(as->RegisterGlobalFunction("void PauseForTimer()", AngelScript::asFUNCTION(PauseForTimer),
                                             AngelScript::asCALL_CDECL),
                  0);
    }
    qbtest::WriteFile(
        folder_ + "/ask.price.vdx",
        "//vdx style=2\n//section main\n"
        "interface SPProperty { int get_Limit(); }\n"
        "interface SPMethod { int Twice(int a); String Wait(const String &in s); void Twin(); }\n"
        "interface SPEvent { void Done(int n); }\n"
        "Control ctl;\n"
        "int _OnInitialize(Hwnd h) { ctl._SetName(3, \"ctl\");\n"
        "  if (ctl.Create(h, 0, 0, 120, 80, 0) < 0) return -1; return ctl.OnInitialUpdate(); }\n"
        "int get_Limit() { return 7; }\n"
        "int Twice(int a) { return 2 * a; }\n"
        "String Wait(const String &in s) { PauseForTimer(); return s + \"!\"; }\n"
        "void Twin() {}\n"
        "void Twin(int a) {}\n"
        "void Busy() { ctl.BeginWaitCursor(); }\n"
        "void Idle() { ctl.EndWaitCursor(); }\n");
    qbtest::WriteFile(
        folder_ + "/Pricer.vdx",
        "//vdx style=1\n//import DialogCtrl ask.price\n//section main\n"
        "Screen g_screen; ask_price_Dlg dlg;\n"
        "int _OnInitialize(Hwnd h) { g_screen._SetName(6, \"Pricer\");\n"
        "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0; return g_screen.OnInitialUpdate(); }\n"
        "int Early() { return dlg.Twice(1); }\n"
        "int Open() { return dlg.CreateDialog(g_screen.GetHandle(), \"P\", 10, 10) ? 1 : 0; }\n"
        "int Calls() { return dlg.Twice(4) + dlg.get_Limit() * 100 + (dlg.Wait(\"a\") == \"a!\" ? 1000 : 0); "
        "}\n"
        "void CallTwin() { dlg.Twin(); }\n"
        "void Close() { dlg.DestroyDialog(); }\n");
    Site site(400, 300);
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = StartScreen(site, "Pricer", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    const std::string module = screen->ModuleName();
    EXPECT_STREQ(br_RTEseGetSCPModuleName(engine_, "ask_price_Dlg"), "ask.price");

    EXPECT_EQ(RunText(engine_, module, "int Early()"), "Dialog was not created.");
    EXPECT_EQ(RunText(engine_, module, "int Open()"), "1");
    ASSERT_EQ(screen->Floating().size(), 1u);
    auto* dialog = dynamic_cast<buCDialogCtrl*>(screen->Floating().front());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTypeName(), "ask_price_Dlg");
    EXPECT_EQ(dialog->GetModuleName(), "ask.price");
    g_pauses = 0;
    EXPECT_EQ(RunText(engine_, module, "int Calls()"), "1708");
    EXPECT_EQ(g_pauses, 1);
    EXPECT_EQ(RunText(engine_, module, "void CallTwin()"),
              "A function with the same function name exists (Control does not support multiple functions)");
    // The module's busy state goes to the dialog, its site.
    RunText(engine_, dialog->GetInstanceName(), "void Busy()");
    EXPECT_TRUE(dialog->IsBusy());
    RunText(engine_, dialog->GetInstanceName(), "void Idle()");
    EXPECT_FALSE(dialog->IsBusy());
    RunText(engine_, module, "void Close()");
    screen->DestroyWindow();
    unknown->Release();
}

// A custom control on an engine of its host's choosing.
class EngineHost : public CScreenPartCtrl {
public:
    void UseEngine(HVDPRTE engine) { m_hEngine = engine; }
};

// A native function of the tests: suspends the running call and leaves it to the engine,
// which ends it once a timer resumes it.
int g_kept_ends = 0;
void PauseKeptForTimer() {
    const HVDPRTECTX ctx = br_RTEscSuspendActive(true);
    if (ctx == 0) return;
    QTimer::singleShot(20, [ctx] {
        br_RTEscResume(ctx);
        ++g_kept_ends;
    });
}

// A host without script calls a module function that the engine keeps suspended: the call has
// not ended, so it reports failure and hands back no result.
TEST_F(ScriptModule, InvokeMemberOfACallTheEngineKeepsGivesNoResult) {
    asIScriptEngine* as = br_RTEseGetASEngine(engine_);
    if (as->GetGlobalFunctionByDecl("void PauseKeptForTimer()") == nullptr) {
        ASSERT_GE(
            as->RegisterGlobalFunction("void PauseKeptForTimer()", AngelScript::asFUNCTION(PauseKeptForTimer),
                                       AngelScript::asCALL_CDECL),
            0);
    }
    qbtest::WriteFile(
        folder_ + "/held.view.vdx",
        "//vdx style=2\n//section main\n"
        "Control ctl;\n"
        "int _OnInitialize(Hwnd h) { ctl._SetName(3, \"ctl\");\n"
        "  if (ctl.Create(h, 0, 0, 120, 80, 0) < 0) return -1; return ctl.OnInitialUpdate(); }\n"
        "int Hold() { PauseKeptForTimer(); return 5; }\n");
    paltest::HostWindow host(300, 200);
    IVDPCtrl* ctrl = zelCreateVDPCtrl();
    ASSERT_NE(ctrl, nullptr);
    auto* part = dynamic_cast<CScreenPartCtrl*>(ctrl);
    ASSERT_GT(static_cast<IVDPUIC*>(part)->Create(host.m_hWnd, 0, 0, 200, 100, 0), 0);
    ctrl->LoadModule("held.view");
    ASSERT_TRUE(part->IsModuleRunning());

    g_kept_ends = 0;
    MemberCallInfo call;
    std::snprintf(call.szFunction, sizeof(call.szFunction), "int Hold()");
    EXPECT_EQ(ctrl->InvokeMember(&call), 1);
    EXPECT_EQ(call.pResult, nullptr);
    EXPECT_TRUE(paltest::WaitUntil([] { return g_kept_ends == 1; }));
    part->UnknownPart()->Release();
}

// In the builder's test run (engine mode 1) the custom control builds its module anew from the
// sections the engine keeps, as "<module>#<counter>", and drops the instance it ran before.
TEST_F(ScriptModule, BuilderTestRunBuildsTheHostedModuleFromItsSections) {
    const HVDPRTE builder = br_RTECreate(1, 0, false);
    ASSERT_NE(builder, 0u);
    br_RTEseBeginTypeRegistration(builder);
    RegisterLibraryScriptTypes(builder, nullptr);
    br_RTEseEndTypeRegistration(builder);
    br_RTEseSetVdxPath(builder, folder_.c_str());
    std::string built;
    ASSERT_EQ(br_RTEseLoadModule(builder, "order.view", &built), 0);

    paltest::HostWindow host(300, 200);
    auto* ctrl = new EngineHost;
    ctrl->UseEngine(builder);
    ASSERT_GE(ctrl->CreateControlWindow(host.m_hWnd, 0, 0, 200, 100, 0), 0);
    br_RTEseSetInstanceModuleIdx(builder, 3);
    ctrl->LoadHostedModule("order.view");
    EXPECT_EQ(ctrl->GetInstanceName(), "order.view#3");
    EXPECT_TRUE(ctrl->IsModuleRunning());
    EXPECT_NE(dynamic_cast<buCControl*>(ctrl->GetRootControl()), nullptr);
    EXPECT_EQ(br_RTEseGetInstanceModuleIdx(builder), 4);

    ctrl->LoadHostedModule("order.view");
    EXPECT_EQ(ctrl->GetInstanceName(), "order.view#4");
    EXPECT_TRUE(ctrl->IsModuleRunning());
    EXPECT_FALSE(br_RTEseIsLoadedModule(builder, "order.view#3"));
    EXPECT_TRUE(br_RTEseIsLoadedModule(builder, built.c_str()));

    ctrl->DestroyWindow();
    EXPECT_FALSE(br_RTEseIsLoadedModule(builder, "order.view#4"));
    ctrl->UnknownPart()->Release();
    br_RTEseRelease(builder);
}

// An input field for the screens of the tests.
class ModuleEdit : public pal::CEdit,
                   public ncsCUICBase<ModuleEdit>,
                   public ScriptControlUnknown<ModuleEdit> {
public:
    zelcore::IZelUnknown* UnknownPart() { return this; }
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override {
        return CreateChildWindow(parent, flags, [&](pal::DWORD style, int id) {
            return pal::CEdit::Create(style, pal::RECT{x, y, x + w, y + h}, pal::CWnd::FromHandle(parent),
                                      static_cast<pal::UINT>(id)) != 0;
        });
    }
    static bool Register(HVDPRTE engine, const char* name) {
        return RegisterScriptObjectType<ModuleEdit>(engine, name, nullptr, 0);
    }
};

// The Enter advance inside a Control module hosted by a custom control leaves the module: the
// screen moves the focus on to its next input field after the custom control.
TEST_F(ScriptModule, EnterAdvanceLeavesTheModuleForTheScreen) {
    // The engine of the tests runs already: the type is added to it.
    ModuleEdit::Register(engine_, "Edit");
    qbtest::WriteFile(
        folder_ + "/Entry.vdx",
        "//vdx style=1\n//section main\n"
        "Screen g_screen; CustomCtrl ctlOrder; Edit edQty;\n"
        "int _OnInitialize(Hwnd h) { g_screen._SetName(5, \"Entry\");\n"
        "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
        "  ctlOrder._SetName(8, \"ctlOrder\"); ctlOrder.Create(g_screen.GetHandle(), 0, 0, 200, 100, 0);\n"
        "  String m = \"order.view\"; ctlOrder.put_ModuleName(m);\n"
        "  edQty._SetName(5, \"edQty\"); edQty.Create(g_screen.GetHandle(), 0, 120, 80, 20, 0);\n"
        "  return g_screen.OnInitialUpdate(); }\n");
    Site site(400, 300);
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = StartScreen(site, "Entry", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));
    ASSERT_EQ(screen->Children().size(), 2u);
    auto* custom = dynamic_cast<buCScreenPartCtrl*>(screen->Children()[0]);
    ASSERT_NE(custom, nullptr);
    auto* control = dynamic_cast<buCControl*>(custom->GetRootControl());
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->Children().size(), 1u);
    pal::CWnd* button = pal::CWnd::FromHandle(control->Children()[0]->GetHandle());
    pal::CWnd* edit = pal::CWnd::FromHandle(screen->Children()[1]->GetHandle());
    ASSERT_NE(button, nullptr);
    ASSERT_NE(edit, nullptr);

    button->SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == button; }));
    control->MoveToNextField();
    EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == edit; }));
    screen->DestroyWindow();
    unknown->Release();
}

// A Control shown in the builder draws its dot grid and frames the area inside its margins.
TEST_F(ScriptModule, DesignViewControlShowsGridAndMargins) {
    paltest::HostWindow host(200, 150);
    auto* control = new buCControl();
    ASSERT_GT(control->CreateControlWindow(host.m_hWnd, 0, 0, 100, 80, 8), 0);
    for (const char* side : {"IndentLeft", "IndentTop", "IndentRight", "IndentBottom"})
        EXPECT_EQ(control->PutPropertyText(side, "7"), 1);
    control->SetDesignOption(1, 10, 10);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    const QImage image = paltest::Grab(*control);
    const pal::COLORREF blue = pal::RGB(0, 0, 255);
    EXPECT_EQ(paltest::PixelAt(image, 20, 20), pal::RGB(0, 0, 0));  // a grid dot
    EXPECT_EQ(paltest::PixelAt(image, 7, 35), blue);
    EXPECT_EQ(paltest::PixelAt(image, 92, 35), blue);
    EXPECT_EQ(paltest::PixelAt(image, 45, 7), blue);
    EXPECT_EQ(paltest::PixelAt(image, 45, 72), blue);
    EXPECT_NE(paltest::PixelAt(image, 3, 35), blue);  // outside the margins
    control->Release();
}

}  // namespace
