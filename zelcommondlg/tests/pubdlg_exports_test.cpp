// The public-dialog exports, found by name in the shipped library: their results, the hosted
// window's commands, the contents by value, the quick-trade entry without a usable owner, and
// the platform's Esc switch, off during a modal run and put back as it was found.

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <map>
#include <string>

#include "pal/dialog.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zodori.h"

namespace {

using zelcommondlg::pdn::CContent;

// wParam carries the command: 1 ends the run with IDOK and 2 with IDCANCEL. A number the dialog
// doesn't know would leave it open until the guard in WithDialog ends it with -7.
constexpr pal::UINT kPublicCommand = 15013;

using InvokeExFn = decltype(&InvokePublicDlgEx);
using PubDialog2Fn = decltype(&zelcommondlg_PubDialog2);
using PubDialogFn = decltype(&zelcommondlg_PubDialog);
using QuickTradeFn = decltype(&zelcommondlg_QuickTrade_modelless);

// The library is opened once, on the first call, and is not closed here, so pointers taken from it
// stay valid across the tests. A failed open is remembered as null and not tried again; SetUp
// stops each test in that case.
void* Library() {
    static void* library = dlopen(ZELCOMMONDLG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return library;
}

// The cast is unchecked: Fn comes from the header's declaration, and the call is sound only if the
// library was built with the same signature. An unknown name gives null, so callers assert before
// they call.
template <class Fn>
Fn Export(const char* name) {
    return reinterpret_cast<Fn>(dlsym(Library(), name));
}

// The shown public dialog (a top-level dialog of this process), or null.
pal::CDialog* ShownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Visible is not enough: the native window must exist and be exposed, so that the callback
        // meets a dialog that is really on screen.
        auto* dialog = dynamic_cast<pal::CDialog*>(widget);
        if (dialog != nullptr && dialog->IsWindowVisible() && dialog->windowHandle() != nullptr &&
            dialog->windowHandle()->isExposed())
            return dialog;
    }
    return nullptr;
}

// Runs `run` (a modal export); once its dialog shows, `during` gets it. A guard ends a dialog
// that nothing ended.
int WithDialog(const std::function<int()>& run, const std::function<void(pal::CDialog&)>& during) {
    // Queued before run() because run() blocks; the zero timer fires once the modal event loop
    // turns, which lets `during` work inside the run.
    QTimer::singleShot(0, [&] {
        pal::CDialog* dialog = nullptr;
        EXPECT_TRUE(paltest::WaitUntil([&] { return (dialog = ShownDialog()) != nullptr; }, 20000));
        if (dialog != nullptr) during(*dialog);
    });
    // The guard outlasts the 20000 wait above, and as a local it is gone once run() returns. It
    // looks the dialog up afresh, and -7 matches no expected result, so a stuck dialog fails the
    // test and does not hang it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (pal::CDialog* dialog = ShownDialog()) dialog->EndDialog(-7);
    });
    guard.start(60000);
    return run();
}

class PubDlgExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        ASSERT_NE(Library(), nullptr) << dlerror();
    }
};

TEST_F(PubDlgExportsTest, NamesAreFoundInTheShippedLibrary) {
    // The mangled names follow the Itanium C++ ABI: CContent's constructor, copy assignment and
    // vtable, which callers need to build and copy contents themselves.
    for (const char* name : {"InvokePublicDlgEx", "zelcommondlg_PubDialog2", "zelcommondlg_PubDialog",
                             "zelcommondlg_QuickTrade_modelless", "_ZN12zelcommondlg3pdn8CContentC1Ev",
                             "_ZN12zelcommondlg3pdn8CContentaSERKS1_", "_ZTVN12zelcommondlg3pdn8CContentE"})
        EXPECT_NE(dlsym(Library(), name), nullptr) << name;
    // Internals stay hidden.
    EXPECT_EQ(dlsym(Library(),
                    "_ZN12zelcommondlg10CPublicDlg11SetContentsESt3mapINSt7__cxx1112basic_stringIcSt11char_"
                    "traitsIcESaIcEEENS_3pdn8CContentESt4lessIS7_ESaISt4pairIKS7_S9_EEE"),
              nullptr);
}

TEST_F(PubDlgExportsTest, ModalRunsTurnTheEscSwitchOffAndPutItBackAsFound) {
    auto invoke = Export<InvokeExFn>("InvokePublicDlgEx");
    ASSERT_NE(invoke, nullptr);
    struct Case {
        int before;
        pal::WPARAM command;  // what the hosted window sends
        int result;
    };
    // The rows cross both switch values with both commands, so a run that always restored 1, or
    // restored only after OK, would fail.
    const Case cases[] = {{1, 1, pal::IDOK}, {0, 2, pal::IDCANCEL}, {0, 1, pal::IDOK}, {1, 2, pal::IDCANCEL}};
    for (const Case& c : cases) {
        paltest::HostWindow parent(300, 200);
        pal::CWnd hosted;
        ASSERT_TRUE(
            hosted.Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 80, 60}, &parent, 3));
        vdd_SetESCKeyEnable(c.before);
        // -1 is neither switch state, so the check for 0 also fails if the callback never ran.
        int during_switch = -1;
        const int result =
            WithDialog([&] { return invoke(0, &hosted, "Notice", 0, 0, 300, 200, 1, nullptr); },
                       [&](pal::CDialog& dialog) {
                           during_switch = vdd_GetESCKeyEnable();
                           EXPECT_EQ(hosted.GetParent(), &dialog);
                           EXPECT_EQ(dialog.GetWindowText(), "Notice");
                           // During the run the hosted window's parent is the dialog, so this
                           // takes the route a real hosted window would. Posting lets the callback
                           // return before the dialog ends.
                           hosted.GetParent()->PostMessage(kPublicCommand, c.command, 0);
                       });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(during_switch, 0);
        EXPECT_EQ(vdd_GetESCKeyEnable(), c.before);
        EXPECT_EQ(hosted.GetParent(), &parent);  // given back
    }
}

TEST_F(PubDlgExportsTest, ContentsTravelByValueWithAndWithoutParent) {
    auto dialog2 = Export<PubDialog2Fn>("zelcommondlg_PubDialog2");
    auto dialog = Export<PubDialogFn>("zelcommondlg_PubDialog");
    ASSERT_NE(dialog2, nullptr);
    ASSERT_NE(dialog, nullptr);
    // "count" holds the number of items as text, and the items sit under "1", "2" and so on.
    // "cancel" is left out: the dialog adds it to its own copy, and adding it here would make the
    // size 4.
    std::map<std::string, CContent> contents{
        {"count", CContent(1, "count", "1")},
        {"1", CContent(2, "A", "Price limit reached", pal::RGB(200, 0, 0), 1)},
        {"ok", CContent(1, "ok", "Yes")}};
    paltest::HostWindow parent(300, 200);
    for (bool with_parent : {true, false}) {
        const int result = WithDialog(
            [&] {
                return with_parent ? dialog2(&parent, 0, nullptr, "Notice", 0, 0, 360, 240, 1, 2, contents)
                                   : dialog(0, nullptr, "Notice", 0, 0, 360, 240, 1, 2, contents);
            },
            [&](pal::CDialog& shown) {
                pal::RECT rc;
                shown.GetWindowRect(&rc);
                // The requested size is that of the whole window, frame included, not of the
                // client area.
                EXPECT_EQ(rc.right - rc.left, 360);
                EXPECT_EQ(rc.bottom - rc.top, 240);
                shown.PostMessage(kPublicCommand, 2, 0);
            });
        EXPECT_EQ(result, pal::IDCANCEL) << with_parent;
    }
    // The caller's map is the caller's: nothing was added to it.
    EXPECT_EQ(contents.size(), 3u);
}

TEST_F(PubDlgExportsTest, QuickTradeWithoutAUsableOwnerDoesNothing) {
    auto quick = Export<QuickTradeFn>("zelcommondlg_QuickTrade_modelless");
    ASSERT_NE(quick, nullptr);
    pal::CWnd hosted;
    for (pal::HWND owner : {pal::HWND{0}, pal::HWND{0x7FFFFFF0}}) {
        const auto before = QApplication::topLevelWidgets().size();
        // 8 is also the result when the window does open, so it proves nothing alone; the
        // unchanged count of top-level widgets shows that no window was made.
        EXPECT_EQ(quick(owner, &hosted, "Quick"), 8);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    }
}

}  // namespace
