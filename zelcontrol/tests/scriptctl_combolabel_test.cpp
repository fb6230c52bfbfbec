// The script-bound combo box with a label: property texts and fallbacks, the style from the
// property list, the script's label text, row operations without an inner window, and the
// events (the focus events carry the other window's handle).

#include <gtest/gtest.h>

#include "../scriptctl/combos.h"
#include "screen_fixture.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

using screen_test::List;

TEST(ScriptCtlComboLabel, PropertyTextsAndFallbacks) {
    paltest::GuiApp();
    Container host;
    buCComboLabel label;
    ASSERT_GT(static_cast<IVDPUIC&>(label).Create(host.m_hWnd, 0, 0, 200, 24, 0), 0);
    // The combo box is a window of its own inside the control, and the row operations need it.
    ASSERT_TRUE(label.InnerCombo().IsWindow());
    scriptctl_test::ExpectDefaultsRoundTrip(label);
    EXPECT_FALSE(GetMethodDecl(1173).empty());
    EXPECT_FALSE(GetMethodDecl(11167).empty());
    EXPECT_FALSE(GetMethodDecl(1103).empty());
    struct Case {
        const char* name;
        const char* put;
        const char* read;
    };
    // The rows share one control and run in order: LabelTextStyle holds CCLS_FULLVALUE when the
    // unknown CCLS_SIDEWAYS arrives, so CCLS_CURVALUE is a fallback and not a kept value. Put
    // still answers 1 for it, since 0 is the answer for an unknown name.
    const Case cases[] = {
        {"Items", "Buy;Sell;", "Buy;Sell;"},
        {"Text", "Sell", "Sell"},
        {"LabelTextStyle", "CCLS_FULLVALUE", "CCLS_FULLVALUE"},
        {"LabelTextStyle", "CCLS_SIDEWAYS", "CCLS_CURVALUE"},
        {"LabelTextAlign", "CALIGN_RIGHT", "CALIGN_RIGHT"},
        {"LabelTextAlign", "CALIGN_NOWHERE", "CALIGN_LEFT"},
        {"IME", "CIME_KLINGON", "CIME_DEFAULT"},
        {"AutoFocus", "perhaps", "true"},
        {"TextRequired", "true", "true"},
        {"DataVerifyFlagClearText", "true", "true"},
        {"TableFieldIndex", "3", "3"},
        {"Style", "CCBT_NONE", "CCBT_DROPDOWN"},  // a window that exists keeps its kind
    };
    for (const Case& c : cases) {
        EXPECT_EQ(label.PutPropertyText(c.name, c.put), 1) << c.name;
        EXPECT_EQ(Read(label, c.name), c.read) << c.name << " " << c.put;
    }
    EXPECT_EQ(label.PutPropertyText("NoSuchProperty", "1"), 0);
}

TEST(ScriptCtlComboLabel, StyleFromThePropertyListAndRowsWithoutWindow) {
    paltest::GuiApp();
    Container host;
    buCComboLabel list_label;
    // Style has to come in the creation list, because it must be known by the time the inner
    // window is made; a style text put later leaves the window's kind as it is.
    ASSERT_GT(list_label.CreateS(host.m_hWnd,
                                 List({{"Width", "160"}, {"Height", "22"}, {"Style", "CCBT_DROPDOWNLIST"}})),
              0);
    EXPECT_EQ(Read(list_label, "Style"), "CCBT_DROPDOWNLIST");
    // The low two bits are the Windows combo kind, and 3 is CBS_DROPDOWNLIST.
    EXPECT_EQ(list_label.InnerCombo().GetStyle() & 3u, 3u);

    // Without an inner window the row searches and inserts answer -1; the label text is kept.
    buCComboLabel loose;
    EXPECT_EQ(loose.InsertRow(0, "Buy"), -1);
    EXPECT_EQ(loose.FindRow(0, 0, "Buy"), -1);
    EXPECT_EQ(loose.DeleteFound(0, 0, "Buy"), -1);
    loose.SetLabelText("Side");
    EXPECT_EQ(loose.LabelText(), "Side");

    // The rows are Buy 0, Sell 1, Hold 2. DeleteFound answers the number of rows left, not the
    // row's index, so it gives 2 below; with Sell gone the second try finds nothing and gives -1.
    list_label.PutPropertyText("Items", "Buy;Sell;Hold;");
    EXPECT_EQ(list_label.FindRow(0, 0, "Sell"), 1);
    EXPECT_EQ(list_label.DeleteFound(0, 0, "Sell"), 2);  // the rows left
    EXPECT_EQ(list_label.GetCount(), 2);
    EXPECT_EQ(list_label.DeleteFound(0, 0, "Sell"), -1);
}

TEST(ScriptCtlComboLabel, EventsWithFocusRequestAndHandles) {
    paltest::GuiApp();
    Container host;
    buCComboLabel label;
    static_cast<IVDPUIC&>(label).SetName("clSide");
    ASSERT_GT(static_cast<IVDPUIC&>(label).Create(host.m_hWnd, 0, 0, 200, 24, 0), 0);
    const int id = label.GetDlgCtrlID();
    // The codes are sent straight to the control, so the test needs no real keyboard or focus.
    // Five go in and four calls come out, because 999 has no event.
    label.SendCtrlEvent(MakeEventWParam(id, 100), 0);
    label.SendCtrlEvent(MakeEventWParam(id, 116), 0);
    // For the focus codes the second argument is the other window's handle, which the script gets
    // as a handle argument.
    label.SendCtrlEvent(MakeEventWParam(id, 120), static_cast<pal::LPARAM>(host.m_hWnd));
    label.SendCtrlEvent(MakeEventWParam(id, 121), static_cast<pal::LPARAM>(host.m_hWnd));
    label.SendCtrlEvent(MakeEventWParam(id, 999), 0);
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[0].function, "void clSide_OnEnterPress()");
    // Enter asks the screen to move the focus on unless AutoFocus is off: the same code 100 sent
    // again below, after AutoFocus is put to false, still calls the script but with move_focus 0.
    EXPECT_EQ(host.calls[0].move_focus, 1);
    EXPECT_EQ(host.calls[1].function, "void clSide_OnSelEndOk()");
    EXPECT_EQ(host.calls[2].function, "void clSide_OnSetFocus(const Hwnd& hwndOld)");
    EXPECT_EQ(host.calls[3].function, "void clSide_OnKillFocus(const Hwnd& hwndNew)");
    for (int i = 2; i < 4; ++i) {
        EXPECT_FALSE(host.calls[i].null_handle);
        EXPECT_EQ(host.calls[i].handle_arg, host.m_hWnd);
        EXPECT_EQ(host.calls[i].move_focus, 0);
    }
    host.calls.clear();
    label.PutPropertyText("AutoFocus", "false");
    label.SendCtrlEvent(MakeEventWParam(id, 100), 0);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].move_focus, 0);
}

}  // namespace
