// The script-bound volume editor: its property switch (own names first), Increment as a whole
// number, the initial-value type without a field, and the script answering the spin and enter
// events.

#include <gtest/gtest.h>

#include "../scriptctl/script_volumeeditor.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

TEST(ScriptCtlVolumeEditor, PropertyTextsAndTheirResults) {
    paltest::GuiApp();
    Container host;
    buCVolumeEditor editor;
    // Without a field the initial-value type reads as CNEIT_ZERO's neighbour 1 and takes nothing.
    EXPECT_EQ(Read(editor, "InitialValueType"), EnumValueToText(1023, 1));
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 160, 24, 0), 0);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    scriptctl_test::ExpectDefaultsRoundTrip(editor, {{"SpinStyle", ""}, {"EditorStyle", ""}, {"Text", "0"}});
    // The result 1 tells that the name was taken, not that the value was valid: this text still
    // returns 1 and leaves the style at 1.
    EXPECT_EQ(editor.PutPropertyText("SpinStyle", "CSS_SIDEWAYS"), 1);
    EXPECT_EQ(editor.GetSpinStyle(), 1);  // CSS_VERTICAL

    // The fraction is cut off, not rounded: "10.7" gives 10, where rounding would give 11.
    EXPECT_EQ(editor.PutPropertyText("Increment", "10.7"), 1);
    EXPECT_EQ(editor.GetIncrement(), 10);
    EXPECT_EQ(Read(editor, "Increment"), "10");
    // Price-only names are not the volume editor's.
    EXPECT_EQ(editor.PutPropertyText("DecimalPlaces", "2"), 0);
    EXPECT_EQ(editor.PutPropertyText("PopupButton", "false"), 0);
    EXPECT_EQ(editor.PutPropertyText("TextAlign", "nowhere"), 1);
    EXPECT_EQ(Read(editor, "TextAlign"), "CALIGN_LEFT");
    // A result of 0 does not prove that nothing changed: the position returns 0 here and still
    // reads back as "30".
    EXPECT_EQ(editor.PutPropertyText("PosLeft", "30"), 0);
    EXPECT_EQ(Read(editor, "PosLeft"), "30");

    editor.PutPropertyText("Text", "1234");
    EXPECT_EQ(Read(editor, "Text"), "1234");
    editor.PutPropertyText("Text", "1000");
    // The Text property stays ungrouped while the display text has the separator; only the first
    // five characters are compared, so whatever follows the number is left open.
    std::string shown;
    editor.GetDisplayText(shown);
    EXPECT_EQ(shown.substr(0, 5), "1,000");
}

TEST(ScriptCtlVolumeEditor, TheScriptCanStopASpinStepAndEnterAsksForTheNextField) {
    paltest::GuiApp();
    Container host;
    buCVolumeEditor editor;
    // The name becomes the prefix of each handler the script is asked for, as in
    // volOrder_OnSpinUp.
    static_cast<IVDPUIC&>(editor).SetName("volOrder");
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 160, 24, 0), 0);
    editor.SetIncrement(10);
    editor.PutEditText("70");

    // The host hands this result back as the script's answer. True from OnBeforeSpinUp cancels the
    // step, so the text stays 70 and OnSpinUp is not called.
    host.result.vt = pal::VT_BOOL;
    host.result.boolVal = pal::VARIANT_TRUE;
    editor.Field().SendMessage(pal::WM_KEYDOWN, pal::VK_UP, 1);
    EXPECT_EQ(editor.PlainText(), "70");
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "bool volOrder_OnBeforeSpinUp()");

    // False lets the step through: 70 plus the increment 10 gives 80. The calls were not cleared,
    // so the count is 1 from the refused press plus 2 from this one, with OnSpinUp last at index
    // 2.
    host.result.boolVal = pal::VARIANT_FALSE;
    editor.Field().SendMessage(pal::WM_KEYDOWN, pal::VK_UP, 1);
    EXPECT_EQ(editor.PlainText(), "80");
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[2].function, "void volOrder_OnSpinUp()");

    host.calls.clear();
    // Both sends run OnEditFull; AutoFocus changes only the move_focus value recorded with the
    // call, 1 before it is turned off and 0 after.
    editor.SendCtrlEvent(MakeEventWParam(editor.GetDlgCtrlID(), 101), 0);
    editor.PutPropertyText("AutoFocus", "false");
    editor.SendCtrlEvent(MakeEventWParam(editor.GetDlgCtrlID(), 101), 0);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].function, "void volOrder_OnEditFull()");
    EXPECT_EQ(host.calls[0].move_focus, 1);
    EXPECT_EQ(host.calls[1].move_focus, 0);
}

}  // namespace
