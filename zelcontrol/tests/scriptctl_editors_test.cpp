// The script-bound account and code editors: their property switches and results, the Field
// and casing quirks, the events (the account editor's focus request, the code editor's code
// update in place of its own notice), the tab-stop pair and the design-time item pickers.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "../scriptctl/script_accounteditor.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

// Puts each default of the type's table and reads it back: `unread` names have no text reading,
// `zero` names answer 0 to the put, `reads` gives a reading that differs from the default.
template <class T>
void RoundTrip(T& control, const std::set<std::string>& unread, const std::set<std::string>& zero,
               const std::map<std::string, std::string>& reads = {}) {
    // The type's own binding table drives the loop, so a property added to that table is tested
    // without a change here. Its name comes from the shared property record, its default text from
    // the binding.
    const ScriptTypeBinding& binding = T::Binding();
    for (int i = 0; i < binding.property_count; ++i) {
        const ScriptPropertyRecord* record = GetPropertyDef(binding.properties[i].property_id);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_NE(record, nullptr);
        const std::string name = record->name;
        const std::string value = binding.properties[i].text;
        EXPECT_EQ(control.PutPropertyText(name, value), zero.count(name) != 0 ? 0 : 1) << name;
        std::string text;
        const bool readable = unread.count(name) == 0;
        EXPECT_EQ(control.GetPropertyText(name, &text), readable ? 1 : 0) << name;
        const auto read = reads.find(name);
        // A name in `unread` takes precedence over an entry in `reads`, and the table's default is
        // expected only when neither set names the property.
        EXPECT_EQ(text, !readable ? "" : read != reads.end() ? read->second : value) << name;
    }
}

TEST(ScriptCtlEditors, EveryBoundMethodHasADeclaration) {
    // Binding is called on the class, so this check needs no control or window.
    for (const ScriptTypeBinding* binding : {&buCAccountEditor::Binding(), &buCCodeEditor::Binding()}) {
        for (int i = 0; i < binding->method_count; ++i)
            EXPECT_FALSE(GetMethodDecl(binding->methods[i].id).empty())
                << binding->type_name << " " << binding->methods[i].id;
    }
}

TEST(ScriptCtlAccountEditor, PropertyTextsAndTheirResults) {
    paltest::GuiApp();
    Container host;
    buCAccountEditor editor;
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 300, 24, 0), 0);
    // AccountTitle, EditorStyle and AccountType have no text reading; AccountType only serves the
    // design-time picker; Enable is a common name (applied, answered 0).
    RoundTrip(editor, {"AccountTitle", "EditorStyle", "AccountType"}, {"AccountType", "Enable"});
    // RoundTrip could not read the title and the style back as text, so their typed getters show
    // that the puts took effect.
    std::string title;
    editor.GetAccountTitle(title);
    EXPECT_EQ(title, "Account");
    EXPECT_EQ(editor.GetEditorStyle(), EnumTextToValue(1022, "CAES_BASICHORZ", -1));

    struct FieldCase {
        const char* text;
        std::uint32_t mask;
    } fields[] = {{"12x", 12}, {"0xFFFFFFFF", 0}, {"-5", 0}, {"", 0}, {"4294967295", 0xFFFFFFFFu}};
    // Parsing is decimal and stops at the first character that does not fit: "12x" gives 12, and
    // "0xFFFFFFFF" gives 0 because it ends at the x. The largest 32-bit number is still accepted
    // whole.
    for (const FieldCase& c : fields) {
        editor.PutPropertyText("Field", c.text);
        // The cast compares the mask as 32 unsigned bits, so a mask with all of them set cannot
        // appear as a negative number.
        EXPECT_EQ(static_cast<std::uint32_t>(editor.GetField()), c.mask) << c.text;
    }
    // The last row of the table left all 32 bits set, and the text reading must print them as an
    // unsigned number, not as -1.
    EXPECT_EQ(Read(editor, "Field"), "4294967295");

    // Unknown names fall back per property.
    editor.SetTitleAlign(0);
    // The alignment was set to 0 beforehand, so the 1 read afterwards can only come from the
    // fallback.
    editor.PutPropertyText("TitleAlign", "nowhere");
    EXPECT_EQ(editor.GetTitleAlign(), 1);
    // Each flag starts opposite to its fallback: ComWait goes from false to true, TextRequired
    // from true to false. An ignored put would therefore fail the check.
    editor.SetComWait(false);
    editor.PutPropertyText("ComWait", "maybe");
    EXPECT_TRUE(editor.GetComWait());
    editor.SetTextRequired(true);
    editor.PutPropertyText("TextRequired", "maybe");
    EXPECT_FALSE(editor.GetTextRequired());

    // Common names are applied but answer 0.
    EXPECT_EQ(editor.PutPropertyText("PosLeft", "30"), 0);
    EXPECT_EQ(Read(editor, "PosLeft"), "30");
    // An unknown name answers 0 just as an applied common name does, so the result alone does not
    // tell a caller whether anything was set.
    EXPECT_EQ(editor.PutPropertyText("NoSuchProperty", "1"), 0);
}

TEST(ScriptCtlAccountEditor, EventsRunIntFunctionsAndTheFocusRequestRunsNone) {
    paltest::GuiApp();
    Container host;
    buCAccountEditor editor;
    static_cast<IVDPUIC&>(editor).SetName("accMain");
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 300, 24, 0), 0);
    const int id = editor.GetDlgCtrlID();
    // The host returns this variant as the script's result, and the editor passes it on as the
    // event's answer only when it holds an int.
    host.result.vt = pal::VT_I4;
    host.result.lVal = 7;
    // The wParam joins the control id and the event code, the code in its high word. Codes 100,
    // 101 and 116 each pick a script function, and the 2 sent along arrives as its single
    // `unField` argument.
    EXPECT_EQ(editor.SendCtrlEvent(MakeEventWParam(id, 100), 2), 7);
    EXPECT_EQ(editor.SendCtrlEvent(MakeEventWParam(id, 101), 2), 7);
    EXPECT_EQ(editor.SendCtrlEvent(MakeEventWParam(id, 116), 2), 7);
    host.result.vt = pal::VT_BOOL;  // not an int: 0
    EXPECT_EQ(editor.SendCtrlEvent(MakeEventWParam(id, 100), 2), 0);
    // Four calls, because the one that returned a BOOL also reached the script; only its result
    // was dropped.
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[0].function, "int accMain_OnEnterPress(uint unField)");
    EXPECT_EQ(host.calls[1].function, "int accMain_OnEditFull(uint unField)");
    EXPECT_EQ(host.calls[2].function, "int accMain_OnSelEndOk(uint unField)");
    ASSERT_EQ(host.calls[0].args.size(), 1u);
    EXPECT_EQ(host.calls[0].args[0].vt, pal::VT_I4);
    EXPECT_EQ(host.calls[0].args[0].lVal, 2);
    EXPECT_EQ(host.calls[0].move_focus, 0);

    host.calls.clear();
    // Code 50 still sends the host a message, with move_focus set but no function name, so the
    // focus can move without any script running.
    EXPECT_EQ(editor.SendCtrlEvent(MakeEventWParam(id, 50), 2), 0);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(pal::HIWORD(host.calls[0].wParam), 50);
    EXPECT_EQ(host.calls[0].move_focus, 1);
    EXPECT_EQ(host.calls[0].function, "");

    host.calls.clear();
    // These codes reach the host in no form, neither as a script call nor as a focus request.
    for (int code : {128, 135, 136})
        EXPECT_EQ(editor.SendCtrlEvent(MakeEventWParam(id, code), 2), 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST(ScriptCtlAccountEditor, DesignFlagTurnsTheRequestsOff) {
    paltest::GuiApp();
    Container host;
    buCAccountEditor plain, design;
    ASSERT_GT(static_cast<IVDPUIC&>(plain).Create(host.m_hWnd, 0, 0, 300, 24, 0), 0);
    // The final argument 8 is the design flag, the only difference between the two editors besides
    // their position.
    ASSERT_GT(static_cast<IVDPUIC&>(design).Create(host.m_hWnd, 0, 30, 300, 24, 8), 0);
    EXPECT_FALSE(plain.IsRequestOff());
    EXPECT_TRUE(design.IsRequestOff());
}

// A zoomed container: design units become twice as many pixels across.
class DoubleWidth : public IVDPContainer {
public:
    virtual ~DoubleWidth() = default;
    IVDPUIC* GetOwner() override { return nullptr; }
    int GetLayoutMode() override { return 2; }
    // The pointer refers to a member, as does the one from GetMarginRect, so both are valid only
    // while this container lives.
    const double* GetScale() override { return scale_; }
    const pal::RECT* GetMarginRect() override { return &margin_; }
    void InitLayout(int, int, const pal::RECT*) override {}
    int SetLayoutMode(int) override { return 2; }
    void ResizeEx(int, int, pal::UINT) override {}
    // Only x is scaled: 30 design units become 60 pixels across, while 30 down stay 30. R2DX
    // reverses this exactly for even pixel counts and rounds odd ones toward zero.
    int D2RX(int x) override { return 2 * x; }
    int D2RY(int y) override { return y; }
    int R2DX(int x) override { return x / 2; }
    int R2DY(int y) override { return y; }
    void RecalcLayout() override {}
    void ApplyTextSize(int, int, int, bool) override {}
    void SetBoldAll(int, bool) override {}

private:
    // Must agree with D2RX and D2RY, which state the same factors of 2 and 1 in code.
    double scale_[2] = {2.0, 1.0};
    pal::RECT margin_{};
};

// In a zoomed container the title, the account field and the gap between them grow with the
// container's scale once their design widths are known.
TEST(ScriptCtlAccountEditor, InnerWidthsAndGapsFollowTheContainersScale) {
    paltest::GuiApp();
    Container host;
    buCAccountEditor editor;
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 390, 24, 0), 0);
    // The title, the account combo and the name label are the three parts whose placement is
    // measured below, from left to right.
    editor.SetField(CAEF_ACCOUNTTITLE | CAEF_ACCOUNT | CAEF_ACCOUNTNAME);
    editor.SetEditorStyle(0);
    auto placed = [&](pal::CWnd* child) {
        // GetWindowRect answers in screen coordinates, so the result is converted to the editor's
        // client area, where the positions can be compared with widths and gaps.
        pal::RECT rc{};
        child->GetWindowRect(&rc);
        editor.ScreenToClient(&rc);
        return rc;
    };
    const pal::RECT combo = placed(editor.Combo()), label = placed(editor.NameLabel());
    // The title starts at the left edge, so its width is what lies before the combo less one gap.
    // With a combo at 64 and a gap of 4, for instance, the title is 60 wide and the zoomed combo
    // is expected at 2 * 60 + 2 * 4 = 128.
    const int title = combo.left - editor.GetInnerHorzGap();
    const int account = combo.right - combo.left;
    ASSERT_GT(title, 0);
    ASSERT_GT(account, 0);
    ASSERT_EQ(label.left, combo.right + editor.GetInnerHorzGap());

    DoubleWidth zoom;
    // Setting the container is followed by a move to a width other than the 390 of Create, so that
    // the editor really is resized and lays out its parts with the new scale.
    static_cast<IVDPUIC&>(editor).SetContainer(&zoom);
    editor.MoveWindow(0, 0, 400, 24);  // a layout of the known widths
    const pal::RECT zoomed = placed(editor.Combo()), zoomed_label = placed(editor.NameLabel());
    EXPECT_EQ(zoomed.left, 2 * title + 2 * editor.GetInnerHorzGap());
    EXPECT_EQ(zoomed.right - zoomed.left, 2 * account);
    EXPECT_EQ(zoomed_label.left, zoomed.right + 2 * editor.GetInnerHorzGap());
    EXPECT_EQ(zoomed_label.right - zoomed_label.left, 2 * (label.right - label.left));
    // `zoom` is declared after `editor` and so is destroyed before it. Without this line the
    // editor would end while still pointing to a dead container.
    static_cast<IVDPUIC&>(editor).SetContainer(nullptr);
}

TEST(ScriptCtlCodeEditor, PropertyTextsAndTheirResults) {
    paltest::GuiApp();
    Container host;
    buCCodeEditor editor;
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 200, 24, 0), 0);
    // Masked, because the test requires these style bits but leaves others free to be set.
    EXPECT_EQ(editor.GetStyle() & 0x56010000u, 0x56010000u);
    // The empty style words read back as their numbers.
    RoundTrip(editor, {}, {"Tabstop"}, {{"EditorStyle", "0"}, {"EditorSect", "0"}, {"EditorStyleEx", "0"}});
    // The number needs more than 32 bits, so a narrower store anywhere on the way would change it.
    // The trailing x ends the parsing, as with the account editor's Field.
    editor.PutPropertyText("EditorStyle", "12345678901234x");
    EXPECT_EQ(editor.get_EditorStyle(), 12345678901234ull);
    EXPECT_EQ(Read(editor, "EditorStyle"), "12345678901234");
    // Unlike the account editor's Field, this property takes a minus sign and reads back as a
    // signed number.
    editor.PutPropertyText("EditorSect", "-1");
    EXPECT_EQ(Read(editor, "EditorSect"), "-1");

    EXPECT_EQ(editor.PutPropertyText("AutoFocus", "false"), 1);
    EXPECT_FALSE(editor.GetOption(CCEA_AUTOFOCUS));
    // Text that is neither true nor false is still answered with 1, and the fallback depends on
    // the property: ReadOnly becomes false, BlankEnter becomes true.
    EXPECT_EQ(editor.PutPropertyText("ReadOnly", "maybe"), 1);
    EXPECT_FALSE(editor.GetOption(CCEA_READONLY));
    EXPECT_EQ(editor.PutPropertyText("BlankEnter", "maybe"), 1);
    EXPECT_TRUE(editor.GetOption(CCEA_BLANKENTER));
    // Putting false does not change the reading, which remains "true".
    editor.PutPropertyText("UseLatestCode", "false");
    EXPECT_EQ(Read(editor, "UseLatestCode"), "true");

    // Common names are applied but answer 0.
    EXPECT_EQ(editor.PutPropertyText("PosLeft", "30"), 0);
    EXPECT_EQ(Read(editor, "PosLeft"), "30");
    EXPECT_EQ(editor.PutPropertyText("NoSuchProperty", "1"), 0);

    // Casing: 0 none, 1 upper, 2 lower; other values keep it.
    editor.PutCharacterCasing(1);
    EXPECT_EQ(editor.GetCharacterCasing(), 1u);
    editor.PutCharacterCasing(7);
    EXPECT_EQ(editor.GetCharacterCasing(), 1u);
    EXPECT_EQ(Read(editor, "CharacterCasing"), "CCC_UPPER");
    editor.PutCharacterCasing(2);
    EXPECT_EQ(editor.GetCharacterCasing(), 2u);
    // An unknown name behaves differently from an unknown number: the 7 above left the casing as
    // it was, while this text resets it from lower to none.
    editor.PutPropertyText("CharacterCasing", "CCC_SIDEWAYS");
    EXPECT_EQ(editor.GetCharacterCasing(), 0u);
}

TEST(ScriptCtlCodeEditor, TabstopTakesTheControlParentStyleAlong) {
    paltest::GuiApp();
    Container host;
    buCCodeEditor editor;
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 200, 24, 0), 0);
    editor.PutPropertyText("Tabstop", "true");
    EXPECT_TRUE(editor.GetStyle() & pal::WS_TABSTOP);
    // Bit 0x10000 is the extended control-parent style. It must be set and cleared together with
    // the tab stop, so both are checked after each put.
    EXPECT_TRUE(editor.GetExStyle() & 0x10000u);
    editor.PutPropertyText("Tabstop", "false");
    EXPECT_FALSE(editor.GetStyle() & pal::WS_TABSTOP);
    EXPECT_FALSE(editor.GetExStyle() & 0x10000u);
}

// Records the code editor's own notice, which the script form replaces.
class NoticeHost : public Container {
public:
    int notices = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        // Only counted here; the message still goes to the base class, which records the script
        // calls that the test compares with this count.
        if (message == WM_CEXEDITOR_NOTIFY) ++notices;
        return Container::WindowProc(message, wParam, lParam);
    }
};

TEST(ScriptCtlCodeEditor, CodeChangesRunTheScriptInPlaceOfTheNotice) {
    paltest::GuiApp();
    NoticeHost host;
    buCCodeEditor editor;
    static_cast<IVDPUIC&>(editor).SetName("cexCode");
    ASSERT_GT(static_cast<IVDPUIC&>(editor).Create(host.m_hWnd, 0, 0, 200, 24, 0), 0);
    // The focus moves only when the argument is nonzero and the AutoFocus option is on. The three
    // calls cover both met, a zero argument, and the option switched off, giving 1, 0 and 0, while
    // the script runs each time.
    editor.NotifyCodeChanged(1);
    editor.NotifyCodeChanged(0);
    editor.SetOption(CCEA_AUTOFOCUS, false);
    editor.NotifyCodeChanged(1);
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].function, "void cexCode_OnCodeUpdate()");
    EXPECT_TRUE(host.calls[0].args.empty());
    EXPECT_EQ(host.calls[0].move_focus, 1);
    EXPECT_EQ(host.calls[1].move_focus, 0);
    EXPECT_EQ(host.calls[2].move_focus, 0);
    EXPECT_EQ(host.notices, 0);
}

// The item picker as a test drives it: records what it was given, answers with a preset choice.
struct Picker {
    // The state is static because Run is installed as a plain function and has no object to refer
    // to. It therefore carries over from one use to the next, and a test must set `confirm` and
    // `choice` before each case that depends on them.
    static inline bool confirm = true;
    static inline std::uint64_t choice = 0;
    static inline std::uint64_t preselected = 0;
    static inline std::uint64_t extra = 0;
    static inline int type = 0;
    static inline std::string title;
    static bool Run(pal::CWnd*, int control_type, const std::string& t, const std::string&, std::uint64_t x,
                    std::uint64_t* value) {
        type = control_type;
        title = t;
        extra = x;
        // `value` serves both ways: it brings in the preselection, which must be saved before the
        // choice overwrites it. On a cancel it is left untouched.
        preselected = *value;
        if (confirm) *value = choice;
        return confirm;
    }
};

TEST(ScriptCtlEditorsDesign, ItemPickersPreselectAndApplyTheChoice) {
    paltest::GuiApp();
    // Replaces the modal dialog for the whole test, so each OnDesignEdit below returns at once
    // with the preset answer.
    SetItemPickerRunner(&Picker::Run);
    Container host;
    buCAccountEditor account;
    ASSERT_GT(static_cast<IVDPUIC&>(account).Create(host.m_hWnd, 0, 0, 300, 24, 8), 0);
    account.SetField(5);
    std::string text;
    Picker::confirm = true;
    Picker::choice = 0;  // 0: empty text, nothing applied
    account.OnDesignEdit("Field", 0, reinterpret_cast<pal::LPARAM>(&text));
    EXPECT_EQ(Picker::type, 522);
    EXPECT_EQ(Picker::title, "Account Editor Field Select");
    EXPECT_EQ(Picker::preselected, 5u);
    EXPECT_EQ(text, "");
    EXPECT_EQ(account.GetField(), 5);
    // A nonzero choice goes both ways: into the caller's text as a decimal number and into the
    // editor's own field mask.
    Picker::choice = 6;
    account.OnDesignEdit("Field", 0, reinterpret_cast<pal::LPARAM>(&text));
    EXPECT_EQ(text, "6");
    EXPECT_EQ(account.GetField(), 6);
    Picker::confirm = false;  // cancelled: unchanged
    text = "kept";
    account.OnDesignEdit("Field", 0, reinterpret_cast<pal::LPARAM>(&text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(account.GetField(), 6);

    buCCodeEditor code;
    ASSERT_GT(static_cast<IVDPUIC&>(code).Create(host.m_hWnd, 0, 30, 200, 24, 8), 0);
    // The two styles get different values, so that the checks below can tell which one arrives as
    // the preselection and which as the extra argument.
    code.put_EditorStyle(3);
    code.put_EditorStyleEx(9);
    Picker::confirm = true;
    Picker::choice = 0;  // the extended style takes 0 as well
    code.OnDesignEdit("EditorStyleEx", 0, reinterpret_cast<pal::LPARAM>(&text));
    EXPECT_EQ(Picker::type, 531);
    EXPECT_EQ(Picker::title, "CodeEditor Extend Style");
    EXPECT_EQ(Picker::preselected, 9u);
    // The picker for the extended style is also given the current EditorStyle, here 3, while the
    // one for EditorStyle itself gets 0.
    EXPECT_EQ(Picker::extra, 3u);
    EXPECT_EQ(text, "0");
    EXPECT_EQ(code.get_EditorStyleEx(), 0u);
    code.OnDesignEdit("EditorStyle", 0, reinterpret_cast<pal::LPARAM>(&text));
    EXPECT_EQ(Picker::extra, 0u);
    EXPECT_EQ(text, "");
    // The choice is still 0, which EditorStyle does not apply, so the 3 set earlier stays, whereas
    // the extended style above did become 0.
    EXPECT_EQ(code.get_EditorStyle(), 3u);
    // The runner is a global setting, so it is taken out again to keep Picker from answering for
    // later tests.
    SetItemPickerRunner(nullptr);
}

}  // namespace
