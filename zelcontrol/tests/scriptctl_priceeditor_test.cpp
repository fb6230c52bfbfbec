// The script-bound price editor: its property switch (own names first), Increment with the
// decimal places, the tab-stop pair, and the script answering the spin and enter events; with
// its twin the volume editor, Tab leaving the editor and the field's frame after a property.

#include <gtest/gtest.h>

#include "../scriptctl/script_priceeditor.h"
#include "../scriptctl/script_volumeeditor.h"
#include "qbtest.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

TEST(ScriptCtlPriceEditor, PropertyTextsAndTheirResults) {
    paltest::GuiApp();
    Container host;
    buCPriceEditor editor;
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 160, 24, 0), 0);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    editor.UpdateWindow();
    // SpinStyle and EditorStyle have no text reading.
    // An empty field reads as the zero of its initial-value type (CNEIT_ZERO).
    scriptctl_test::ExpectDefaultsRoundTrip(editor, {{"SpinStyle", ""}, {"EditorStyle", ""}, {"Text", "0"}});
    EXPECT_EQ(editor.PutPropertyText("SpinStyle", "CSS_HORIZONTAL"), 1);
    EXPECT_EQ(editor.GetSpinStyle(), CSS_HORIZONTAL);
    EXPECT_EQ(editor.PutPropertyText("SpinStyle", "CSS_SIDEWAYS"), 1);
    EXPECT_EQ(editor.GetSpinStyle(), CSS_VERTICAL);
    EXPECT_EQ(editor.PutPropertyText("EditorStyle", "CES_FUTURE"), 1);
    EXPECT_EQ(editor.GetEditorStyle(), CES_FUTURE);
    editor.PutPropertyText("EditorStyle", "CES_NONE");

    editor.PutPropertyText("DecimalPlaces", "2");
    editor.PutPropertyText("Increment", "0.05");
    EXPECT_EQ(Read(editor, "Increment"), "0.05");
    editor.PutPropertyText("PopupButton", "false");
    EXPECT_EQ(Read(editor, "PopupButton"), "false");
    EXPECT_EQ(editor.PutPropertyText("TextAlign", "nowhere"), 1);
    EXPECT_EQ(Read(editor, "TextAlign"), "CALIGN_LEFT");

    // Common names are applied but answer 0; unknown names answer 0.
    EXPECT_EQ(editor.PutPropertyText("PosLeft", "30"), 0);
    EXPECT_EQ(Read(editor, "PosLeft"), "30");
    EXPECT_EQ(editor.PutPropertyText("NoSuchProperty", "1"), 0);

    // An empty field takes the text as given; one that holds a value formats it.
    editor.PutPropertyText("Text", "1234.5");
    EXPECT_EQ(Read(editor, "Text"), "1234.50");
    editor.PutPropertyText("Text", "1000");
    std::string shown;
    editor.GetDisplayText(shown);
    EXPECT_EQ(shown.substr(0, 5), "1,000");
}

// A session whose numeric locale writes ',' still reads Increment back with the '.' that its
// writing takes.
TEST(ScriptCtlPriceEditor, IncrementReadsWithItsPointUnderACommaDecimalLocale) {
    paltest::GuiApp();
    qbtest::CommaDecimalNumbers comma;
    if (!comma.switched()) GTEST_SKIP() << "no comma-decimal locale here: " << comma.why();
    Container host;
    buCPriceEditor editor;
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 160, 24, 0), 0);
    struct Case {
        const char* places;
        const char* written;
        const char* read;
    };
    for (const Case& c : {Case{"2", "0.05", "0.05"}, Case{"3", "1.5", "1.500"}, Case{"0", "10", "10"}}) {
        editor.PutPropertyText("DecimalPlaces", c.places);
        editor.PutPropertyText("Increment", c.written);
        EXPECT_EQ(Read(editor, "Increment"), c.read) << c.written << " with " << c.places << " places";
    }
}

TEST(ScriptCtlPriceEditor, TabstopTakesTheControlParentStyleAlong) {
    paltest::GuiApp();
    Container host;
    buCPriceEditor editor;
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 160, 24, 0), 0);
    editor.PutPropertyText("Tabstop", "true");
    EXPECT_TRUE(editor.GetExStyle() & 0x10000u);
    editor.PutPropertyText("Tabstop", "false");
    EXPECT_FALSE(editor.GetStyle() & pal::WS_TABSTOP);
    EXPECT_FALSE(editor.GetExStyle() & 0x10000u);
}

TEST(ScriptCtlPriceEditor, TheScriptCanStopASpinStepAndEnterAsksForTheNextField) {
    paltest::GuiApp();
    Container host;
    buCPriceEditor editor;
    static_cast<IVDPUIC&>(editor).SetName("prcOrder");
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 160, 24, 0), 0);
    editor.SetDecimalPlaces(0);
    editor.SetIncrement(1);
    editor.PutEditText("7");

    host.result.vt = pal::VT_BOOL;
    host.result.boolVal = pal::VARIANT_TRUE;
    editor.Field().SendMessage(pal::WM_KEYDOWN, pal::VK_UP, 1);
    EXPECT_EQ(editor.PlainText(), "7");
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "bool prcOrder_OnBeforeSpinUp()");

    host.result.boolVal = pal::VARIANT_FALSE;
    editor.Field().SendMessage(pal::WM_KEYDOWN, pal::VK_UP, 1);
    EXPECT_EQ(editor.PlainText(), "8");
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[2].function, "void prcOrder_OnSpinUp()");

    host.result.vt = pal::VT_EMPTY;  // no such function: the step happens
    editor.Field().SendMessage(pal::WM_KEYDOWN, pal::VK_DOWN, 1);
    EXPECT_EQ(editor.PlainText(), "7");

    host.calls.clear();
    editor.SendCtrlEvent(MakeEventWParam(editor.GetDlgCtrlID(), 100), 0);
    editor.PutPropertyText("AutoFocus", "false");
    editor.SendCtrlEvent(MakeEventWParam(editor.GetDlgCtrlID(), 100), 0);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].function, "void prcOrder_OnEnterPress()");
    EXPECT_EQ(host.calls[0].move_focus, 1);
    EXPECT_EQ(host.calls[1].move_focus, 0);
}

// A container that also records the editors' second event route (WM_USER+2002: Tab, Shift+Tab).
struct TabHost : Container {
    std::vector<pal::WPARAM> second;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_ZELCTRL_EVENT2) second.push_back(wParam);
        return Container::WindowProc(message, wParam, lParam);
    }
};

// Tab in the field of a script editor goes to the screen (126 to the parent), also when the
// editor shows its own selection button, which a plain editor moves the focus to first.
template <class Editor>
void ExpectTabLeavesTheEditor() {
    TabHost host;
    Editor editor;
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 160, 24, 0), 0);
    editor.SetEditorStyle(1);  // the selection button is shown
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    editor.Field().SendMessage(pal::WM_KEYDOWN, pal::VK_TAB, 1);
    ASSERT_EQ(host.second.size(), 1u) << Editor::Binding().type_name;
    EXPECT_EQ(pal::HIWORD(host.second[0]), 126);
    EXPECT_EQ(pal::LOWORD(host.second[0]), editor.GetDlgCtrlID());
}

TEST(ScriptCtlNumberEditors, TabLeavesTheEditorForTheScreen) {
    paltest::GuiApp();
    ExpectTabLeavesTheEditor<buCPriceEditor>();
    ExpectTabLeavesTheEditor<buCVolumeEditor>();
}

// Every property put ends with the field's frame recalculated: a frame option changed without
// its own recalculation (a border of the field's own, which the editors leave off) takes effect
// with the next put, whatever the name.
template <class Editor>
void ExpectPutRecalculatesTheFieldFrame(const char* name, const char* text) {
    Container host;
    Editor editor;
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 160, 24, 0), 0);
    pal::RECT before{};
    editor.Field().GetClientRect(&before);
    editor.Field().SetBorder(1);
    editor.PutPropertyText(name, text);
    pal::RECT after{};
    editor.Field().GetClientRect(&after);
    EXPECT_EQ(after.right - after.left, before.right - before.left - 2)
        << Editor::Binding().type_name << "." << name;
}

TEST(ScriptCtlNumberEditors, APropertyPutRecalculatesTheFieldFrame) {
    paltest::GuiApp();
    for (const char* name : {"ReadOnly", "PosLeft", "NoSuchProperty"}) {
        ExpectPutRecalculatesTheFieldFrame<buCPriceEditor>(name, "0");
        ExpectPutRecalculatesTheFieldFrame<buCVolumeEditor>(name, "0");
    }
}

}  // namespace
