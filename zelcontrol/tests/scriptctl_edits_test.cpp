// The script-bound masked edit: its own style bits before and after the window exists, the
// property texts and the mask method, and the enter, character and focus events.

#include <gtest/gtest.h>

#include "../scriptctl/edits.h"
#include "screen_fixture.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

using screen_test::List;

// A put returns 1 even for a text the property does not know, so the return value alone does not
// show that a value was recognised. Each case therefore also reads the property back.
TEST(ScriptCtlEdit, PropertyTextsAndFallbacks) {
    paltest::GuiApp();
    Container host;
    buCMaskEdit edit;
    ASSERT_GT(static_cast<IVDPUIC&>(edit).Create(host.m_hWnd, 0, 0, 120, 22, 0), 0);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    edit.UpdateWindow();
    // Runs before the table so that the cases start from the type's default texts. The helper's
    // fatal asserts end only the helper, so the cases below still run after one fails.
    scriptctl_test::ExpectDefaultsRoundTrip(edit);
    struct Case {
        const char* name;
        const char* put;
        const char* read;
    };
    // The rows share one edit and run in order. CCC_WILD follows CCC_UPPER and reads back
    // CCC_NORMAL, which shows that an unknown text selects a fixed fallback rather than keeping
    // the previous value. CALIGN_RIGHT must stay the last alignment row, because the window style
    // check after the loop relies on it.
    const Case cases[] = {
        {"Text", "12345", "12345"},
        {"TextAlign", "CALIGN_UPSIDEDOWN", "CALIGN_LEFT"},
        {"TextAlign", "CALIGN_RIGHT", "CALIGN_RIGHT"},
        {"CharacterCasing", "CCC_UPPER", "CCC_UPPER"},
        {"CharacterCasing", "CCC_WILD", "CCC_NORMAL"},
        {"ScrollBars", "CSB_BOTH", "CSB_BOTH"},
        {"IME", "CIME_ENGLISH", "CIME_ENGLISH"},
        {"WordWrap", "true", "true"},
        {"AutoFocus", "no such", "true"},
        {"TextRequired", "", "false"},
        {"TextRequired", "0", "false"},
        {"TextRequired", "true", "true"},
        {"LeastText", "3", "3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edit.PutPropertyText(c.name, c.put), 1) << c.name;
        EXPECT_EQ(Read(edit, c.name), c.read) << c.name << " " << c.put;
    }
    // The window follows the alignment; a single-line edit keeps its scroll bars in the
    // stored style only.
    EXPECT_TRUE(edit.GetStyle() & buCMaskEdit::kEsRight);
    EXPECT_FALSE(edit.GetStyle() & buCMaskEdit::kEsVScroll);
}

TEST(ScriptCtlEdit, StyleFromThePropertyListShapesTheWindow) {
    paltest::GuiApp();
    Container host;
    buCMaskEdit edit;
    // The list is read as part of creation, so Multiline and Password are already in the style the
    // window is made with.
    ASSERT_GT(edit.CreateS(host.m_hWnd, List({{"Width", "100"},
                                              {"Height", "60"},
                                              {"Multiline", "true"},
                                              {"Password", "true"},
                                              {"MaskText", "999-999"}})),
              0);
    EXPECT_TRUE(edit.GetStyle() & buCMaskEdit::kEsMultiline);
    EXPECT_TRUE(edit.GetStyle() & buCMaskEdit::kEsPassword);
    EXPECT_EQ(Read(edit, "Multiline"), "true");
    EXPECT_EQ(Read(edit, "MaskText"), "");  // a multiline edit has no mask
    // Later changes change only the stored style.
    edit.PutPropertyText("Password", "false");
    EXPECT_EQ(Read(edit, "Password"), "false");
    // The property reads the stored style and GetStyle the window's, so after the put the two
    // disagree: "false" against a bit that is still set.
    EXPECT_TRUE(edit.GetStyle() & buCMaskEdit::kEsPassword);

    // Properties can also be read on an edit that has no window.
    buCMaskEdit fresh;
    EXPECT_EQ(Read(fresh, "WordWrap"), "false");
}

// The function bound to script method `id` of a type, as its own type.
template <class F>
F* BoundFunction(const ScriptTypeBinding& binding, int id) {
    for (int i = 0; i < binding.method_count; ++i) {
        // The cast is unchecked: F must be exactly the signature the entry was bound with, or
        // calling the result is undefined behaviour.
        if (binding.methods[i].id == id) return reinterpret_cast<F*>(binding.methods[i].fn.entry);
    }
    // No method has this id; callers must test for null before the call.
    return nullptr;
}

// The MaskText property sets the mask and then the text last put through the Text property; the
// script's put_MaskText only sets the mask, as the plain edit's mask setter does.
TEST(ScriptCtlEdit, TheMaskMethodSetsOnlyTheMask) {
    paltest::GuiApp();
    Container host;
    buCMaskEdit edit, plain;
    // Both edits get the same window and text, so `plain` can serve as the reference for what the
    // bound method should leave behind.
    for (buCMaskEdit* e : {&edit, &plain}) {
        ASSERT_GT(static_cast<IVDPUIC&>(*e).Create(host.m_hWnd, 0, 0, 120, 22, 0), 0);
        e->PutPropertyText("Text", "123456");
    }
    EXPECT_EQ(Read(edit, "Text"), "123456");
    // The bound entry is a free function, so the control is passed explicitly as its first
    // argument.
    auto* put_mask = BoundFunction<void(buCMaskEdit*, const String&)>(buCMaskEdit::Binding(), 1002);
    ASSERT_NE(put_mask, nullptr);
    put_mask(&edit, String("999-999"));
    plain.SetMaskText("999-999");
    EXPECT_EQ(Read(edit, "MaskText"), "999-999");
    EXPECT_EQ(Read(edit, "Text"), Read(plain, "Text"));
    EXPECT_EQ(Read(edit, "Text").find("123"), std::string::npos);

    // The property puts the kept text into the new mask.
    edit.PutPropertyText("MaskText", "999-999");
    // The text kept from the first put returns although the mask method had dropped it from view,
    // and it reads without the mask's dash: "123456", not "123-456".
    EXPECT_EQ(Read(edit, "Text"), "123456");
}

TEST(ScriptCtlEdit, PasswordTextComesInItsCasing) {
    paltest::GuiApp();
    Container host;
    buCMaskEdit edit;
    // Put before Create because the window takes its password bit only when it is made.
    edit.PutPropertyText("Password", "true");
    ASSERT_GT(static_cast<IVDPUIC&>(edit).Create(host.m_hWnd, 0, 0, 120, 22, 0), 0);
    edit.PutPropertyText("Text", "abc");
    // The casing changes after the text is in place, so "abc" already held must still come out as
    // "ABC".
    edit.SetCharacterCasing(1);
    EXPECT_EQ(edit.ScriptText(), "ABC");
}

TEST(ScriptCtlEdit, EventsReachTheScript) {
    paltest::GuiApp();
    Container host;
    buCMaskEdit edit;
    static_cast<IVDPUIC&>(edit).SetName("edtQty");
    ASSERT_GT(static_cast<IVDPUIC&>(edit).Create(host.m_hWnd, 0, 0, 120, 22, 0), 0);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    edit.SetFocus();
    edit.SendMessage(pal::WM_CHAR, '5', 0);
    ASSERT_FALSE(host.calls.empty());
    // This reference points into host.calls and dangles once the vector is cleared below.
    const auto& chr = host.calls.back();
    EXPECT_EQ(chr.function, "void edtQty_OnChar(uint unKeycode)");
    ASSERT_EQ(chr.args.size(), 1u);
    EXPECT_EQ(chr.args[0].vt, pal::VT_UI4);
    // 53 is the character code of '5'.
    EXPECT_EQ(chr.args[0].ulVal, 53u);

    host.calls.clear();
    const int id = edit.GetDlgCtrlID();
    edit.SendCtrlEvent(MakeEventWParam(id, 100), 0);
    // Switched off between the first two events, so that the same move_focus field is seen as 1
    // for the first and 0 for the second.
    edit.PutPropertyText("AutoFocus", "false");
    edit.SendCtrlEvent(MakeEventWParam(id, 101), 0);
    edit.SendCtrlEvent(MakeEventWParam(id, 121), static_cast<pal::LPARAM>(host.m_hWnd));
    edit.SendCtrlEvent(MakeEventWParam(id, 148), 0);
    edit.SendCtrlEvent(MakeEventWParam(id, 150), 0);
    // Five events go in and four calls come out, so one of the codes runs no script.
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[0].function, "void edtQty_OnEnterPress()");
    EXPECT_EQ(host.calls[0].move_focus, 1);
    EXPECT_EQ(host.calls[1].function, "void edtQty_OnEditFull()");
    EXPECT_EQ(host.calls[1].move_focus, 0);
    // The script receives the handle by reference; the fixture copies the value during the call,
    // so no pointer is followed here.
    EXPECT_EQ(host.calls[2].handle_arg, host.m_hWnd);
    EXPECT_EQ(host.calls[3].function, "int edtQty_OnPaste()");
}

TEST(ScriptCtlEdit, TextRequiredStopsEnterOnAnEmptyText) {
    paltest::GuiApp();
    Container host;
    buCMaskEdit edit;
    static_cast<IVDPUIC&>(edit).SetName("edt");
    ASSERT_GT(static_cast<IVDPUIC&>(edit).Create(host.m_hWnd, 0, 0, 120, 22, 0), 0);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    edit.SetFocus();
    // Counts by exact signature over the whole record, which is not cleared, so the expected
    // totals are cumulative and calls for other events do not disturb them.
    auto enters = [&] {
        int n = 0;
        for (const auto& call : host.calls)
            n += call.function == "void edt_OnEnterPress()" ? 1 : 0;
        return n;
    };
    edit.SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 0);
    // The text is empty here too, which shows that the property alone stops the next press.
    EXPECT_EQ(enters(), 1);
    edit.PutPropertyText("TextRequired", "true");
    edit.SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 0);
    EXPECT_EQ(enters(), 1);
    edit.PutPropertyText("Text", "7");
    edit.SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 0);
    EXPECT_EQ(enters(), 2);
}

}  // namespace
