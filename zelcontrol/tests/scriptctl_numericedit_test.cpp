// The script-bound numeric edit: its property texts (common names answered 1), the text
// formatted under the field's mask, the enter and character events.

#include <gtest/gtest.h>

#include "../scriptctl/numericedit.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

TEST(ScriptCtlNumericEdit, PropertyTextsAndTheirResults) {
    paltest::GuiApp();
    Container host;
    buCNumericEdit edit;
    ASSERT_GT(static_cast<IVDPUIC&>(edit).Create(host.m_hWnd, 0, 0, 160, 24, 0), 0);
    EXPECT_TRUE(edit.GetStyle() & 0x2u);  // ES_RIGHT
    scriptctl_test::ExpectDefaultsRoundTrip(edit, {{"Text", "0"}});
    EXPECT_FALSE(GetMethodDecl(1064).empty());

    // Unknown alignment names give CALIGN_RIGHT.
    edit.PutPropertyText("TextAlign", "nowhere");
    EXPECT_EQ(Read(edit, "TextAlign"), "CALIGN_RIGHT");
    edit.PutPropertyText("LeastText", "3");
    EXPECT_EQ(edit.GetLeastText(), 3);
    // A common name answers 1; an unknown one 0.
    EXPECT_EQ(edit.PutPropertyText("PosLeft", "30"), 1);
    EXPECT_EQ(Read(edit, "PosLeft"), "30");
    EXPECT_EQ(edit.PutPropertyText("NoSuchProperty", "1"), 0);

    edit.PutPropertyText("DecimalPlaces", "2");
    edit.PutPropertyText("Text", "1234.5");  // held a zero: formatted
    std::string shown;
    edit.GetText(shown);
    EXPECT_EQ(shown, "1,234.50");
}

// Text put to a field that holds no value is set as given (the window text), whatever its mask
// could show; a field that holds a value formats the new text under its mask.
TEST(ScriptCtlNumericEdit, TextOnAFieldWithoutValueIsTakenAsGiven) {
    paltest::GuiApp();
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"12ab", "12ab"},            // letters the mask cannot show
        {"1234.5", "1234.5"},        // decimals the field does not have, no separator
        {"123456789", "123456789"},  // beyond the default maximum
    };
    for (const Case& c : cases) {
        Container host;
        buCNumericEdit edit;
        ASSERT_GT(static_cast<IVDPUIC&>(edit).Create(host.m_hWnd, 0, 0, 160, 24, 0), 0);
        edit.PutPropertyText("InitialValueType", "CNEIT_BLANK");
        edit.PutPropertyText("Text", "");
        std::string shown;
        ASSERT_EQ(edit.GetText(shown), 0) << "the field holds no value";
        edit.PutPropertyText("Text", c.text);
        edit.GetText(shown);
        EXPECT_EQ(shown, c.shown) << c.text;
    }

    // Once it holds a value, the next text is formatted.
    Container host;
    buCNumericEdit edit;
    ASSERT_GT(static_cast<IVDPUIC&>(edit).Create(host.m_hWnd, 0, 0, 160, 24, 0), 0);
    edit.PutPropertyText("InitialValueType", "CNEIT_BLANK");
    edit.PutPropertyText("Text", "");
    edit.PutPropertyText("Text", "1234");
    edit.PutPropertyText("Text", "1234567");
    std::string shown;
    edit.GetText(shown);
    EXPECT_EQ(shown, "1,234,567");
}

TEST(ScriptCtlNumericEdit, EnterAndCharactersReachTheScript) {
    paltest::GuiApp();
    Container host;
    buCNumericEdit edit;
    static_cast<IVDPUIC&>(edit).SetName("numQty");
    ASSERT_GT(static_cast<IVDPUIC&>(edit).Create(host.m_hWnd, 0, 0, 160, 24, 0), 0);
    edit.SendMessage(pal::WM_CHAR, '7', 1);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "void numQty_OnChar(uint unKeycode)");
    ASSERT_EQ(host.calls[0].args.size(), 1u);
    EXPECT_EQ(host.calls[0].args[0].vt, pal::VT_UI4);
    EXPECT_EQ(host.calls[0].args[0].ulVal, static_cast<pal::ULONG>('7'));
    EXPECT_EQ(edit.GetPlainTextString(), "7");

    host.calls.clear();
    edit.SendCtrlEvent(MakeEventWParam(edit.GetDlgCtrlID(), 100), 0);
    edit.PutPropertyText("AutoFocus", "false");
    edit.SendCtrlEvent(MakeEventWParam(edit.GetDlgCtrlID(), 100), 0);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].function, "void numQty_OnEnterPress()");
    EXPECT_EQ(host.calls[0].move_focus, 1);
    EXPECT_EQ(host.calls[1].move_focus, 0);
}

}  // namespace
