// Screen modules written as a screen builder writes them, opened through the screen factory as
// the program opens them and driven with clicks and key presses on their real windows: a dialog
// that closes itself from its own button, navigation by Enter and Tab, and one screen object per
// module.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../script/scriptdialogs.h"
#include "../script/scriptentry.h"
#include "../script/scriptmodule.h"
#include "../scriptctl/buttons.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "screen_fixture.h"
#include "zelManage/preference.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcore/zelcore.h"
#include "zeldrawing/color.h"

namespace {

using namespace zelcontrol;
using screen_test::Site;

// A dialog module whose controls end the dialog from inside their own handlers: a button's
// click, an edit's Enter, a timer's tick, a reply to the Control, and an event fired to the
// screen that opened it.
const char* const kCloseDialog =
    "//vdx style=2\n//section main\n"
    "Control ctl; Button btnClose; Button btnOk; Button btnFire; Edit edtQty; TimerCtrl tmr;\n"
    "int _OnInitialize(Hwnd h) {\n"
    "  ctl._SetName(3, \"ctl\");\n"
    "  if (ctl.Create(h, 0, 0, 200, 120, 0) < 0) return -1;\n"
    "  Hwnd c = ctl.GetHandle();\n"
    "  edtQty._SetName(6, \"edtQty\");\n"
    "  edtQty.CreateS(c, \"PosLeft|2|10|PosTop|2|10|Width|3|100|Height|2|22|\");\n"
    "  btnClose._SetName(8, \"btnClose\");\n"
    "  btnClose.CreateS(c, \"PosLeft|2|10|PosTop|2|80|Width|2|50|Height|2|24|Text|5|Close|\");\n"
    "  btnOk._SetName(5, \"btnOk\");\n"
    "  btnOk.CreateS(c, \"PosLeft|2|70|PosTop|2|80|Width|2|50|Height|2|24|Text|2|OK|\");\n"
    "  btnFire._SetName(7, \"btnFire\");\n"
    "  btnFire.CreateS(c, \"PosLeft|3|130|PosTop|2|80|Width|2|50|Height|2|24|Text|4|Fire|\");\n"
    "  tmr._SetName(3, \"tmr\");\n"
    "  tmr.CreateS(c, \"Elapse|2|20|\");\n"
    "  return ctl.OnInitialUpdate();\n"
    "}\n"
    "void btnClose_OnClick() { ctl.DestroyDialog(); }\n"
    "void btnOk_OnClick() { ctl.OnOK(); ctl.DestroyDialog(); }\n"
    "void btnFire_OnClick() { ctl.FireEvent(\"Done\"); }\n"
    "void edtQty_OnEnterPress() { ctl.DestroyDialog(); }\n"
    "void tmr_OnTimer() { ctl.DestroyDialog(); }\n"
    "void ctl_OnWexRp(int nRqID, uint unParam) { ctl.DestroyDialog(); }\n"
    "void Tick() { tmr.StartTimer(); }\n";

// The screen that opens it, modal or modeless, ends it when it fires, and closes itself from
// its own button.
const char* const kOpener =
    "//vdx style=1\n//section main\n"
    "Screen g_screen; DialogCtrl dlg; Button btnQuit;\n"
    "int _OnInitialize(Hwnd h) { g_screen._SetName(6, \"Opener\");\n"
    "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
    "  btnQuit._SetName(7, \"btnQuit\");\n"
    "  btnQuit.CreateS(g_screen.GetHandle(), \"PosLeft|2|10|PosTop|2|10|Width|2|60|Height|2|24|\");\n"
    "  dlg._SetName(3, \"dlg\"); String m = \"ask.close\"; dlg.put_ModuleName(m);\n"
    "  return g_screen.OnInitialUpdate(); }\n"
    "int Ask() { return int(dlg.DoModal(g_screen.GetHandle(), \"Ask\", 10, 10)); }\n"
    "int Show() { return dlg.CreateDialog(g_screen.GetHandle(), \"Ask\", 10, 10) ? 1 : 0; }\n"
    "void dlg_Done() { dlg.DestroyDialog(); }\n"
    "void btnQuit_OnClick() { g_screen.Close(); }\n";

// An order-entry screen with edits of each kind, a button and a check box, and no initial focus
// set: each control notes its focus, Enter and click events as its number * 10 + the event.
const char* const kEntry =
    "//vdx style=1\n//section main\n"
    "Screen g_screen; Edit edtA; NumericEdit numQty; PriceEditor prcOrder; VolumeEditor volOrder; Edit "
    "edtB;\n"
    "Button btnGo; CheckBox chkAll; CodeEditor codeStock; AccountEditor acct;\n"
    "array<int> g_log;\n"
    "void Note(int n) { g_log.insertLast(n); }\n"
    "int Count() { return int(g_log.length()); }\n"
    "int At(int i) { return g_log[uint(i)]; }\n"
    "int _OnInitialize(Hwnd h) { g_screen._SetName(5, \"Entry\");\n"
    "  if (g_screen.Create(h, 0, 0, 400, 200, 0) < 0) return 0;\n"
    "  Hwnd s = g_screen.GetHandle();\n"
    "  edtA._SetName(4, \"edtA\"); edtA.CreateS(s, \"PosLeft|2|10|PosTop|2|10|Width|2|80|Height|2|22|\");\n"
    "  numQty._SetName(6, \"numQty\");\n"
    "  numQty.CreateS(s, \"PosLeft|3|100|PosTop|2|10|Width|2|80|Height|2|22|\");\n"
    "  prcOrder._SetName(8, \"prcOrder\");\n"
    "  prcOrder.CreateS(s, \"PosLeft|3|190|PosTop|2|10|Width|3|100|Height|2|22|\");\n"
    "  volOrder._SetName(8, \"volOrder\");\n"
    "  volOrder.CreateS(s, \"PosLeft|2|10|PosTop|2|50|Width|3|100|Height|2|22|\");\n"
    "  codeStock._SetName(9, \"codeStock\");\n"
    "  codeStock.CreateS(s, \"PosLeft|2|10|PosTop|2|90|Width|3|120|Height|2|22|\");\n"
    "  acct._SetName(4, \"acct\");\n"
    "  acct.CreateS(s, \"PosLeft|3|140|PosTop|2|90|Width|3|250|Height|2|22|\");\n"
    "  edtB._SetName(4, \"edtB\"); edtB.CreateS(s, \"PosLeft|3|120|PosTop|2|50|Width|2|80|Height|2|22|\");\n"
    "  btnGo._SetName(5, \"btnGo\");\n"
    "  btnGo.CreateS(s, \"PosLeft|3|210|PosTop|2|50|Width|2|60|Height|2|22|Text|2|Go|\");\n"
    "  chkAll._SetName(6, \"chkAll\");\n"
    "  chkAll.CreateS(s, \"PosLeft|3|280|PosTop|2|50|Width|2|60|Height|2|22|Text|3|All|\");\n"
    "  return g_screen.OnInitialUpdate(); }\n"
    "void edtA_OnSetFocus(const Hwnd& h) { Note(11); }\n"
    "void edtA_OnEnterPress() { Note(12); }\n"
    "void numQty_OnSetFocus(const Hwnd& h) { Note(21); }\n"
    "void numQty_OnEnterPress() { Note(22); }\n"
    "void prcOrder_OnSetFocus(const Hwnd& h) { Note(31); }\n"
    "void prcOrder_OnEnterPress() { Note(32); }\n"
    "void volOrder_OnSetFocus(const Hwnd& h) { Note(41); }\n"
    "void volOrder_OnEnterPress() { Note(42); }\n"
    "int acct_OnEnterPress(uint unField) { Note(62); return 0; }\n"
    "void edtB_OnSetFocus(const Hwnd& h) { Note(51); }\n"
    "void edtB_OnEnterPress() { Note(52); }\n"
    "void chkAll_OnClick() { Note(60 + chkAll.GetCheck()); }\n";

// A screen whose only field is one edit.
const char* const kLone =
    "//vdx style=1\n//section main\n"
    "Screen g_screen; Edit edtOnly; Button btnGo;\n"
    "array<int> g_log;\n"
    "int Count() { return int(g_log.length()); }\n"
    "int At(int i) { return g_log[uint(i)]; }\n"
    "int _OnInitialize(Hwnd h) { g_screen._SetName(4, \"Lone\");\n"
    "  if (g_screen.Create(h, 0, 0, 300, 100, 0) < 0) return 0;\n"
    "  Hwnd s = g_screen.GetHandle();\n"
    "  edtOnly._SetName(7, \"edtOnly\");\n"
    "  edtOnly.CreateS(s, \"PosLeft|2|10|PosTop|2|10|Width|2|80|Height|2|22|\");\n"
    "  btnGo._SetName(5, \"btnGo\");\n"
    "  btnGo.CreateS(s, \"PosLeft|3|100|PosTop|2|10|Width|2|60|Height|2|22|Text|2|Go|\");\n"
    "  return g_screen.OnInitialUpdate(); }\n"
    "void edtOnly_OnSetFocus(const Hwnd& h) { g_log.insertLast(1); }\n"
    "void edtOnly_OnEnterPress() { g_log.insertLast(2); }\n";

// A dialog module of fields, and the screen that opens it.
const char* const kEntryDialog =
    "//vdx style=2\n//section main\n"
    "Control ctl; Edit edtA; NumericEdit numQty; Edit edtB; Button btnOk;\n"
    "int _OnInitialize(Hwnd h) {\n"
    "  ctl._SetName(3, \"ctl\");\n"
    "  if (ctl.Create(h, 0, 0, 300, 80, 0) < 0) return -1;\n"
    "  Hwnd c = ctl.GetHandle();\n"
    "  edtA._SetName(4, \"edtA\"); edtA.CreateS(c, \"PosLeft|2|10|PosTop|2|10|Width|2|80|Height|2|22|\");\n"
    "  numQty._SetName(6, \"numQty\");\n"
    "  numQty.CreateS(c, \"PosLeft|3|100|PosTop|2|10|Width|2|80|Height|2|22|\");\n"
    "  btnOk._SetName(5, \"btnOk\");\n"
    "  btnOk.CreateS(c, \"PosLeft|2|10|PosTop|2|40|Width|2|60|Height|2|22|Text|2|OK|\");\n"
    "  edtB._SetName(4, \"edtB\"); edtB.CreateS(c, \"PosLeft|3|190|PosTop|2|10|Width|2|80|Height|2|22|\");\n"
    "  return ctl.OnInitialUpdate();\n"
    "}\n";

const char* const kEntryOpener =
    "//vdx style=1\n//section main\n"
    "Screen g_screen; DialogCtrl dlg;\n"
    "int _OnInitialize(Hwnd h) { g_screen._SetName(7, \"EntryDl\");\n"
    "  if (g_screen.Create(h, 0, 0, 300, 200, 0) < 0) return 0;\n"
    "  dlg._SetName(3, \"dlg\"); String m = \"ask.entry\"; dlg.put_ModuleName(m);\n"
    "  return g_screen.OnInitialUpdate(); }\n"
    "int Ask() { return int(dlg.DoModal(g_screen.GetHandle(), \"Entry\", 10, 10)); }\n";

class ScriptScreens : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        engine_ = VDRunner::GetInstance().m_hEngine;
        ASSERT_NE(engine_, 0u);
        folder_ = qbtest::MakeInstallRoot("screens") + "/trade/Screen";
        br_RTEseSetVdxPath(engine_, folder_.c_str());
        qbtest::WriteFile(folder_ + "/ask.close.vdx", kCloseDialog);
        qbtest::WriteFile(folder_ + "/Opener.vdx", kOpener);
        qbtest::WriteFile(folder_ + "/Entry.vdx", kEntry);
        qbtest::WriteFile(folder_ + "/Lone.vdx", kLone);
        qbtest::WriteFile(folder_ + "/ask.entry.vdx", kEntryDialog);
        qbtest::WriteFile(folder_ + "/EntryDl.vdx", kEntryOpener);
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view, pal::UINT) {
            boxes_.emplace_back(text);
            return pal::IDOK;
        });
    }
    void TearDown() override { pal::SetMessageBoxHook({}); }

    // Opens a module through the screen factory and starts it on the site, as the program does.
    buCScreen* Open(Site& site, const char* module, zelcore::IZelUnknown** unknown) {
        return screen_test::StartScreen(site, module, unknown);
    }

public:
    int Run(const std::string& instance, const char* decl) {
        return screen_test::Run(engine_, instance, decl);
    }
    // The events the module noted since the last call.
    std::vector<int> Events(const std::string& instance) {
        std::vector<int> out;
        const int n = Run(instance, "int Count()");
        for (int i = seen_; i < n; ++i)
            out.push_back(screen_test::Run(engine_, instance, "int At(int i)", i, true));
        seen_ = std::max(seen_, n);
        return out;
    }

protected:
    HVDPRTE engine_ = 0;
    std::string folder_;
    std::vector<std::string> boxes_;
    int seen_ = 0;
};

buCDialogCtrl* OpenDialog(buCScreen* screen) {
    if (screen->Floating().empty()) return nullptr;
    return dynamic_cast<buCDialogCtrl*>(screen->Floating().front());
}

// A control of a container by its script name.
template <class T>
T* Named(ncsCContainerBase& container, const std::string& name) {
    for (IVDPUIC* child : container.Children())
        if (*child->GetName() == name) return dynamic_cast<T*>(child);
    return nullptr;
}

buCControl* RootOf(buCDialogCtrl* dialog) {
    return dynamic_cast<buCControl*>(dialog->GetRootControl());
}

// A key press through the window system, to the window that has the keyboard focus.
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus->window()->windowHandle(), key, modifiers);
}

struct DestroyRoad {
    const char* name;
    std::function<void(ScriptScreens&, buCDialogCtrl*)> act;
    int result;  // of DoModal
};

// Each road ends the modal dialog from inside a handler of the dialog or of one of its controls:
// the window goes once that handler has returned, the module instance with it, and DoModal gives
// the result of whatever ended the run first.
TEST_F(ScriptScreens, ADialogEndedFromItsOwnHandlersGoesAfterThem) {
    const std::vector<DestroyRoad> roads = {
        {"close button",
         [](ScriptScreens&, buCDialogCtrl* d) {
             paltest::Click(*Named<pal::CWnd>(*RootOf(d), "btnClose"), {5, 5});
         },
         2},
        {"ok button",
         [](ScriptScreens&, buCDialogCtrl* d) {
             paltest::Click(*Named<pal::CWnd>(*RootOf(d), "btnOk"), {5, 5});
         },
         1},
        {"fired to the screen",
         [](ScriptScreens&, buCDialogCtrl* d) {
             paltest::Click(*Named<pal::CWnd>(*RootOf(d), "btnFire"), {5, 5});
         },
         8},
        {"enter",
         [](ScriptScreens&, buCDialogCtrl* d) {
             auto* edit = Named<pal::CWnd>(*RootOf(d), "edtQty");
             paltest::Click(*edit, {5, 5});
             PressKey(Qt::Key_Return);
         },
         2},
        {"timer", [](ScriptScreens& t, buCDialogCtrl* d) { t.Run(d->GetInstanceName(), "void Tick()"); }, 2},
        {"reply", [](ScriptScreens&, buCDialogCtrl* d) { RootOf(d)->PostMessage(WM_WEX_RP_SCRIPT, 1, 0); },
         2},
    };
    for (const DestroyRoad& road : roads) {
        SCOPED_TRACE(road.name);
        Site site(400, 300);
        ASSERT_TRUE(paltest::ShowAndExpose(site.window));
        zelcore::IZelUnknown* unknown = nullptr;
        buCScreen* screen = Open(site, "Opener", &unknown);
        ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
        std::string instance;
        QPointer<buCDialogCtrl> seen;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(paltest::WaitUntil([&] {
                buCDialogCtrl* d = OpenDialog(screen);
                return d != nullptr && d->IsModalRunning() && d->IsWindowVisible();
            }));
            buCDialogCtrl* dialog = OpenDialog(screen);
            seen = dialog;
            instance = dialog->GetInstanceName();
            // A road that does not end the dialog fails the test instead of holding it.
            QTimer::singleShot(20000, [&] {
                if (seen && seen->IsModalRunning()) seen->PostMessage(pal::WM_CLOSE, 0, 0);
            });
            ASSERT_TRUE(paltest::ShowAndExpose(*dialog));
            road.act(*this, dialog);
        });
        EXPECT_EQ(Run(screen->ModuleName(), "int Ask()"), road.result);
        ASSERT_FALSE(instance.empty());
        EXPECT_TRUE(screen->Floating().empty());
        EXPECT_FALSE(seen && seen->IsWindow());
        EXPECT_FALSE(br_RTEseIsLoadedModule(engine_, instance.c_str()));
        EXPECT_TRUE(site.window.IsWindowEnabled());
        screen->DestroyWindow();
        unknown->Release();
    }
}

// A modeless dialog ended by its Close button is hidden at once and gone once the click is over.
TEST_F(ScriptScreens, AModelessDialogEndsFromItsOwnClick) {
    Site site(400, 300);
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = Open(site, "Opener", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    ASSERT_EQ(Run(screen->ModuleName(), "int Show()"), 1);
    QPointer<buCDialogCtrl> dialog = OpenDialog(screen);
    ASSERT_TRUE(dialog);
    const std::string instance = dialog->GetInstanceName();
    dialog->ShowWindow(pal::SW_SHOW);
    ASSERT_TRUE(paltest::ShowAndExpose(*dialog));
    paltest::Click(*Named<pal::CWnd>(*RootOf(dialog), "btnClose"), {5, 5});
    EXPECT_TRUE(screen->Floating().empty());
    EXPECT_FALSE(dialog && dialog->IsWindow());
    EXPECT_FALSE(br_RTEseIsLoadedModule(engine_, instance.c_str()));
    screen->DestroyWindow();
    unknown->Release();
}

// A site that ends the frame when the screen asks to close.
class ClosingSite : public Site {
public:
    int Query16() override {
        window.DestroyWindow();
        return 1;
    }
};

// A screen whose own button closes it: the frame and the screen go after the click, with the
// screen's module.
TEST_F(ScriptScreens, AScreenClosedFromItsOwnButtonGoesAfterTheClick) {
    ClosingSite site;
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = Open(site, "Opener", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    const std::string module = screen->ModuleName();
    paltest::Click(*Named<pal::CWnd>(*screen, "btnQuit"), {5, 5});
    EXPECT_FALSE(site.window.IsWindow());
    EXPECT_FALSE(screen->IsWindow());
    EXPECT_FALSE(br_RTEseIsLoadedModule(engine_, module.c_str()));
    unknown->Release();
}

// Two opens of one module give its one screen object, with a reference for each; the object
// answers for the frame's parent-mode mediator and for nothing unknown.
TEST_F(ScriptScreens, TwoOpensOfOneModuleGiveOneScreenObject) {
    zelcore::IZelUnknown* first = zelCreateScreen(1, "Opener", nullptr);
    ASSERT_NE(first, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    zelcore::IZelUnknown* second = zelCreateScreen(1, "Opener", nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->AddRef(), 4);  // the module's own, the two opens' and this one
    EXPECT_EQ(first->Release(), 3);

    void* mediator = nullptr;
    ASSERT_EQ(first->QueryInterface(zelcore::IID_IZelEventFrameMediator, &mediator), pal::S_OK);
    ASSERT_NE(mediator, nullptr);
    EXPECT_EQ(static_cast<zelcore::IZelEventFrameMediator*>(mediator)->CanChangeParentMode(PFMODE_FLOATING),
              1);
    void* none = &mediator;
    EXPECT_EQ(first->QueryInterface(0x8006, &none), pal::E_FAIL);
    EXPECT_EQ(none, &mediator);

    // Started and ended, the module goes; the next open loads it afresh.
    Site site(400, 300);
    void* z = nullptr;
    first->QueryInterface(0x8004, &z);
    static_cast<zelcore::IZelScreen*>(z)->SetSite(&site);
    ASSERT_EQ(static_cast<zelcore::IZelScreen*>(z)->StartScreen(site.window.m_hWnd, 1, 0, 0, 0, 300, 200), 1);
    void* wnd = nullptr;
    first->QueryInterface(1, &wnd);
    static_cast<pal::CWnd*>(wnd)->DestroyWindow();
    zelcore::IZelUnknown* third = zelCreateScreen(1, "Opener", nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first);
    third->Release();
    // Never started, it goes with its module.
    br_RTEseUnloadModule(engine_, "Opener");
    second->Release();
    first->Release();
}

// A screen opened in either look paints its empty areas in the look's screen background (white
// in the classic look, the dark background in the dark one), and the captions of its button and
// check box stay readable on their own backgrounds.
TEST_F(ScriptScreens, AScreenFollowsTheLook) {
    jxcfg::IPreference* preference = mcfg_GetIPreference();
    const int wasActive = preference->IsActive(), before = preference->GetColorTheme();
    preference->SetActive(1);
    for (const int theme : {0, 1}) {
        preference->SetColorTheme(theme);
        Site site(450, 250);
        ASSERT_TRUE(paltest::ShowAndExpose(site.window));
        zelcore::IZelUnknown* unknown = nullptr;
        buCScreen* screen = Open(site, "Entry", &unknown);
        ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
        const QImage shot = paltest::Grab(*screen);
        paltest::SaveScreenshot(shot, "script_screen_look_" + std::to_string(theme));
        const pal::COLORREF back = zelGetColor2(1, 0);
        EXPECT_EQ(back == pal::RGB(255, 255, 255), theme == 0) << theme;
        // Below the last row of controls, at the left and at the right. The screen paints its
        // colour through the palette colour's lightness round trip, which may move a channel by one.
        const auto near = [](pal::COLORREF a, pal::COLORREF b) {
            return std::abs(pal::GetRValue(a) - pal::GetRValue(b)) <= 1 &&
                   std::abs(pal::GetGValue(a) - pal::GetGValue(b)) <= 1 &&
                   std::abs(pal::GetBValue(a) - pal::GetBValue(b)) <= 1;
        };
        for (const QPoint p : {QPoint(10, shot.height() - 20), QPoint(shot.width() - 10, shot.height() - 20)})
            EXPECT_TRUE(near(paltest::PixelAt(shot, p.x(), p.y()), back))
                << "theme " << theme << " at " << p.x() << "," << p.y() << std::hex << " got "
                << paltest::PixelAt(shot, p.x(), p.y()) << ", not " << back;
        for (const char* name : {"btnGo", "chkAll"}) {
            pal::CWnd* control = Named<pal::CWnd>(*screen, name);
            ASSERT_NE(control, nullptr) << name;
            pal::RECT rc{};
            control->GetWindowRect(&rc);
            screen->ScreenToClient(&rc);
            const QRect area(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
            // The caption's background: the right end of the control, past its text.
            const pal::COLORREF under = paltest::PixelAt(shot, area.right() - 3, area.center().y());
            ASSERT_FALSE(paltest::InkBounds(shot, under, area.adjusted(3, 3, -3, -3)).isEmpty()) << name;
            EXPECT_GE(paltest::InkContrast(shot, under, area.adjusted(3, 3, -3, -3)), 4.5)
                << "theme " << theme << ", " << name << std::hex << " on " << under;
        }
        screen->DestroyWindow();
        unknown->Release();
    }
    preference->SetColorTheme(before);
    preference->SetActive(wasActive);
}

// The focused control's window, or the window its focus is in, by the control's name.
pal::CWnd* WindowOf(buCScreen* screen, const char* name) {
    return Named<pal::CWnd>(*screen, name);
}

// The edit field inside a compound editor (the last in the walk).
pal::CWnd* FieldOf(pal::CWnd* outer) {
    pal::CWnd* field = nullptr;
    for (pal::CWnd* child : outer->ChildWindows()) {
        if (child->GetClassName() == "Edit") field = child;
        if (pal::CWnd* inner = FieldOf(child)) field = inner;
    }
    return field;
}

bool HasFocus(pal::CWnd* wnd) {
    pal::CWnd* focus = pal::CWnd::GetFocus();
    return focus != nullptr && (focus == wnd || wnd->IsChild(focus));
}

// Without an initial focus of the script's, the screen opens on its first-created tab stop; each
// Enter runs the field's OnEnterPress and moves once to the next input field in creation order,
// the numeric, price, volume and code editors included and the button and check box passed over;
// a focus event comes once for each move of the focus. Clicks into the compound editors' fields
// focus them. Tab goes forward in creation order over every tab stop, Shift+Tab back.
TEST_F(ScriptScreens, EnterAdvancesOnceThroughEveryKindOfEdit) {
    Site site(450, 250);
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = Open(site, "Entry", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    const std::string module = screen->ModuleName();
    ASSERT_TRUE(paltest::WaitUntil([&] { return HasFocus(WindowOf(screen, "edtA")); }));
    EXPECT_EQ(Events(module), (std::vector<int>{11}));

    // Each Enter moves once, in creation order, into the code editor's field too.
    const char* const fields[] = {"edtA", "numQty", "prcOrder", "volOrder", "codeStock"};
    const std::vector<int> noted[] = {{21, 12}, {31, 22}, {41, 32}, {42}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(fields[i]);
        PressKey(Qt::Key_Return);
        ASSERT_TRUE(paltest::WaitUntil([&] { return HasFocus(WindowOf(screen, fields[i + 1])); }));
        QTest::qWait(50);  // a second move, were there one, would come now
        EXPECT_TRUE(HasFocus(WindowOf(screen, fields[i + 1])));
        EXPECT_EQ(Events(module), noted[i]);
    }

    // A click into the account and the code editors' fields gives them the focus.
    for (const char* name : {"acct", "codeStock"}) {
        SCOPED_TRACE(name);
        pal::CWnd* field = FieldOf(WindowOf(screen, name));
        ASSERT_NE(field, nullptr);
        paltest::Click(*field, {3, 3});
        EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::GetFocus() == field; }));
    }

    // From the last field, Enter passes over the button and the check box to the first.
    paltest::Click(*WindowOf(screen, "edtB"), {3, 3});
    ASSERT_TRUE(paltest::WaitUntil([&] { return HasFocus(WindowOf(screen, "edtB")); }));
    EXPECT_EQ(Events(module), (std::vector<int>{51}));
    PressKey(Qt::Key_Return);
    ASSERT_TRUE(paltest::WaitUntil([&] { return HasFocus(WindowOf(screen, "edtA")); }));
    EXPECT_EQ(Events(module), (std::vector<int>{11, 52}));

    // Tab goes forward in creation order, Shift+Tab back; both wrap round.
    const std::pair<bool, const char*> tabs[] = {{false, "numQty"}, {true, "edtA"},    {true, "chkAll"},
                                                 {true, "btnGo"},   {false, "chkAll"}, {false, "edtA"}};
    for (const auto& [shift, name] : tabs) {
        SCOPED_TRACE(std::string(shift ? "Shift+Tab to " : "Tab to ") + name);
        PressKey(Qt::Key_Tab, shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_TRUE(paltest::WaitUntil([&] { return HasFocus(WindowOf(screen, name)); }));
    }
    Events(module);

    // The check box's click handler reads the state the click gave it.
    // (The pointer rests on it first, as a user's does: the box toggles for a click after the hover.)
    auto* check = Named<buCCheck>(*screen, "chkAll");
    ASSERT_NE(check, nullptr);
    for (int click = 0; click < 2; ++click) {
        paltest::MouseMove(*check, {4, 4});
        paltest::MouseMove(*check, {5, 5});
        ASSERT_TRUE(paltest::WaitUntil([&] { return check->m_bHover == 1; }));
        paltest::Click(*check, {5, 5});
    }
    EXPECT_EQ(Events(module), (std::vector<int>{61, 60}));

    screen->DestroyWindow();
    unknown->Release();
}

// Enter in a screen's only field runs its OnEnterPress and leaves the focus where it is: no focus
// event, since the focus did not move.
TEST_F(ScriptScreens, EnterInTheOnlyFieldKeepsTheFocusWithoutAFocusEvent) {
    Site site(400, 200);
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = Open(site, "Lone", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    const std::string module = screen->ModuleName();
    ASSERT_TRUE(paltest::WaitUntil([&] { return HasFocus(WindowOf(screen, "edtOnly")); }));
    EXPECT_EQ(Events(module), (std::vector<int>{1}));
    for (int press = 0; press < 2; ++press) {
        PressKey(Qt::Key_Return);
        ASSERT_TRUE(paltest::WaitUntil([&] { return Run(module, "int Count()") > 1 + press; }));
        EXPECT_TRUE(HasFocus(WindowOf(screen, "edtOnly")));
        EXPECT_EQ(Events(module), (std::vector<int>{2}));
    }
    screen->DestroyWindow();
    unknown->Release();
}

// Inside a dialog's Control module, which moves the focus itself, Enter goes on to the numeric
// edit and past the button, in creation order; Tab goes forward in creation order too.
TEST_F(ScriptScreens, EnterAdvancesInsideADialogsModule) {
    Site site(400, 300);
    ASSERT_TRUE(paltest::ShowAndExpose(site.window));
    zelcore::IZelUnknown* unknown = nullptr;
    buCScreen* screen = Open(site, "EntryDl", &unknown);
    ASSERT_NE(screen, nullptr) << (boxes_.empty() ? "" : boxes_[0]);
    std::vector<std::string> reached;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(paltest::WaitUntil([&] {
            buCDialogCtrl* d = OpenDialog(screen);
            return d != nullptr && d->IsModalRunning() && d->IsWindowVisible();
        }));
        QPointer<buCDialogCtrl> dialog = OpenDialog(screen);
        QTimer::singleShot(20000, [dialog] {
            if (dialog && dialog->IsModalRunning()) dialog->PostMessage(pal::WM_CLOSE, 0, 0);
        });
        ASSERT_TRUE(paltest::ShowAndExpose(*dialog));
        buCControl* root = RootOf(dialog);
        ASSERT_TRUE(root != nullptr && root->IsNavigating());
        paltest::Click(*Named<pal::CWnd>(*root, "edtA"), {3, 3});
        for (const char* name : {"numQty", "edtB", "edtA"}) {
            PressKey(Qt::Key_Return);
            if (paltest::WaitUntil([&] { return HasFocus(Named<pal::CWnd>(*root, name)); }))
                reached.push_back(name);
        }
        // Tab goes forward in creation order over every tab stop, the button too; Shift+Tab back.
        for (const auto& [shift, name] : {std::pair{false, "numQty"}, {false, "btnOk"}, {true, "numQty"}}) {
            PressKey(Qt::Key_Tab, shift ? Qt::ShiftModifier : Qt::NoModifier);
            if (paltest::WaitUntil([&] { return HasFocus(Named<pal::CWnd>(*root, name)); }))
                reached.push_back(std::string(shift ? "-" : "+") + name);
        }
        dialog->PostMessage(pal::WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(Run(screen->ModuleName(), "int Ask()"), 8);
    EXPECT_EQ(reached, (std::vector<std::string>{"numQty", "edtB", "edtA", "+numQty", "+btnOk", "-numQty"}));
    screen->DestroyWindow();
    unknown->Release();
}

}  // namespace
