// The script-bound order-quantity editor.

#include "script_volumeeditor.h"

#include <cstdio>
#include <cstdlib>

#include "numericrows.h"
#include "numericthunks.h"
#include "propids.h"
#include "proptable.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Plain functions with the control as first parameter, so that Binding can put their addresses in
// its method table; the methods that need nothing special there use the shared NumField templates
// instead.
std::uint32_t VolGetForeColor(buCVolumeEditor* self) {
    return self->GetForeColor();
}
std::uint32_t VolGetBackColor(buCVolumeEditor* self) {
    return self->GetBackColor();
}
std::uint32_t VolGetEditBackColor(buCVolumeEditor* self) {
    return self->GetEditBackColor();
}
// The step comes as a number here, while the kIncrement row takes it as text; both end in
// SetIncrement.
void VolPutIncrement(buCVolumeEditor* self, int increment) {
    self->SetIncrement(increment);
}
int VolGetIncrement(buCVolumeEditor* self) {
    return self->GetIncrement();
}
// Without a field the type is dropped, not kept for later, so a script has to set it once the
// field exists.
void VolPutInitialType(buCVolumeEditor* self, pal::UINT type) {
    if (self->HasField()) self->put_InitialValueType(static_cast<int>(type));
}
pal::UINT VolGetInitialType(buCVolumeEditor* self) {
    // With no field to ask, the answer is 1, the same value the kInitialValueType row reads in
    // that state.
    return self->HasField() ? static_cast<pal::UINT>(self->get_InitialValueType()) : 1u;
}

}  // namespace

int buCVolumeEditor::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // CreateFramed supplies the style, the parent window and the control id; the lambda makes the
    // window with them and reports only whether that worked.
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        if (CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) == 0)
            return false;
        // On a screen Tab leaves the editor for the next control (126 to the screen); the
        // editor's own button is never a stop of its own.
        SetTabToButton(0);
        // Reached only with a window made, so the tab setting above is not applied after a failed
        // CreateEx.
        return true;
    });
}

// The foundation gets the value first and in any case, so the setting is kept even while there is
// no window. The window style follows only when a live window exists.
void buCVolumeEditor::put_Tabstop(int v) {
    ncsCUICFoundation::put_Tabstop(v);
    if (m_hWnd == 0 || !IsWindow()) return;
    constexpr pal::DWORD kControlParent = 0x10000;
    if (v != 0) {
        // The first argument of ModifyStyleEx is what to remove, the second what to add. With the
        // control-parent style, dialog navigation goes into the editor's child windows.
        ModifyStyleEx(0, kControlParent);
    } else {
        // Without the style, dialog navigation no longer looks inside the editor for a stop.
        ModifyStyleEx(kControlParent, 0);
    }
}

// Text that arrives before the field exists is dropped. The kText row differs: without a field it
// goes to SetText. The qualified call names the base setter directly, past any override.
void buCVolumeEditor::PutEditText(const char* text) {
    if (HasField()) CVolumeEditor::put_Text(text);
}

PropertyTable<buCVolumeEditor> buCVolumeEditor::PropertyRows() {
    using namespace scriptctl;
    using Row = prop::Rows<buCVolumeEditor>;
    // The table is built once and shared by all editors, so the lambdas must take their state from
    // the parameter s and capture nothing.
    static const PropertyRow<buCVolumeEditor> rows[] = {
        // A field that holds a value formats the new text; an empty one takes it as given.
        Row::Text(
            kText, [](buCVolumeEditor& s) { return s.PlainText(); },
            [](buCVolumeEditor& s, std::string_view v) {
                // With "5" in the field, a new "1000" goes through put_Text; with an empty field
                // it goes to SetText. The view is copied into a string because a string_view need
                // not end in a null character, which the const char* setters rely on.
                if (s.HasField() && !s.PlainText().empty()) {
                    s.CVolumeEditor::put_Text(std::string(v).c_str());
                } else {
                    // This branch also serves an editor without a field, since HasField is asked
                    // first and PlainText is then not called.
                    s.CVolumeEditor::SetText(std::string(v).c_str());
                }
            }),
        Row::Own(
            kIncrement,
            [](buCVolumeEditor& s, std::string* out) {
                *out = IntToText(s.GetIncrement());
                // 1 marks the property as handled, in the reading as in the writing below.
                return 1;
            },
            [](buCVolumeEditor& s, std::string_view value) {
                const std::string text(value);
                // atoi reads leading digits and stops at the first other character: "12abc" gives
                // 12 and "abc" gives 0, which is passed on like any other step.
                s.SetIncrement(std::atoi(text.c_str()));
                return 1;
            }),
        Row::Enumeration<1023, 1>(
            kInitialValueType, [](buCVolumeEditor& s) { return s.HasField() ? s.get_InitialValueType() : 1; },
            [](buCVolumeEditor& s, int v) {
                if (s.HasField()) s.put_InitialValueType(v);
            }),
        Row::YesNo<1>(
            kAutoFocus, [](buCVolumeEditor& s) { return s.m_bAutoFocus; },
            [](buCVolumeEditor& s, bool v) { s.m_bAutoFocus = v ? 1 : 0; }),
        Row::YesNo<1>(kEnable, prop::None{},
                      [](buCVolumeEditor& s, bool v) {
                          // This row only writes. The state goes both to the editor's window and
                          // to the foundation, so that the two agree; leaving out either call
                          // would let them drift apart.
                          const int on = v ? 1 : 0;
                          s.CVolumeEditor::EnableWindow(on);
                          s.ncsCUICFoundation::put_Enable(on);
                      }),
    };
    return rows;
}

int buCVolumeEditor::GetPropertyText(std::string_view name, std::string* out) {
    // The foundation is asked first, and a name it answers never reaches the tables below.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(
        {PropertyRows(), NumericFieldRows<buCVolumeEditor>(), SpinFieldRows<buCVolumeEditor>()}, *this, name,
        out);
}

int buCVolumeEditor::PutPropertyText(std::string_view name, std::string_view value) {
    // Writing goes the other way round from reading: the tables come first and the foundation gets
    // only what they do not know. The order matters for a name both may know, such as the one of
    // kEnable, whose row does more than the foundation's setter alone.
    const int known =
        WriteProperty({PropertyRows(), NumericFieldRows<buCVolumeEditor>(), SpinFieldRows<buCVolumeEditor>()},
                      *this, name, value);
    if (known) {
        Redraw();
    } else if (ncsCUICFoundation::PutPropertyText(name, value) == 0) {
        // Here neither the tables nor the foundation took the name, going by their zero results.
        Redraw();
    }
    // Runs on each path, whether the name was known or not, because a property may have changed
    // what the frame shows.
    RefreshEditFrame();
    // The result speaks for the three tables only; a name that the foundation took gives 0 as
    // well.
    return known ? 1 : 0;
}

pal::LRESULT buCVolumeEditor::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The auto-focus setting travels with each event, so a change by the script counts from the
    // next event on.
    return FireNumericFieldEvent(wParam, lParam, m_bAutoFocus);
}

const ScriptTypeBinding& buCVolumeEditor::Binding() {
    // Pairs a method id with the function that serves it. Method ids and property ids are separate
    // numbers: 1102 here reads the edit background colour, while 1102 in the property list below
    // is the initial value type.
    static const ScriptMethodPtr methods[] = {
        {1042, FunctionPtr(&ScriptPutEnable<buCVolumeEditor>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCVolumeEditor>)},
        {1044, FunctionPtr(&NumFieldPutTabstop<buCVolumeEditor>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCVolumeEditor>)},
        {1016, FunctionPtr(&NumFieldPutForeColor<buCVolumeEditor>)},
        {1017, FunctionPtr(&VolGetForeColor)},
        {1018, FunctionPtr(&NumFieldPutBackColor<buCVolumeEditor>)},
        {1019, FunctionPtr(&VolGetBackColor)},
        {1101, FunctionPtr(&NumFieldPutEditBackColor<buCVolumeEditor>)},
        {1102, FunctionPtr(&VolGetEditBackColor)},
        {1038, FunctionPtr(&NumFieldPutTextAlign<buCVolumeEditor>)},
        {1039, FunctionPtr(&NumFieldGetTextAlign<buCVolumeEditor>)},
        {1097, FunctionPtr(&NumFieldPutSpinStyle<buCVolumeEditor>)},
        {1098, FunctionPtr(&NumFieldGetSpinStyle<buCVolumeEditor>)},
        {1099, FunctionPtr(&NumFieldPutEditorStyle<buCVolumeEditor>)},
        {1100, FunctionPtr(&NumFieldGetEditorStyle<buCVolumeEditor>)},
        {1105, FunctionPtr(&VolPutIncrement)},
        {1106, FunctionPtr(&VolGetIncrement)},
        {1121, FunctionPtr(&NumFieldPutSeparator<buCVolumeEditor>)},
        {1122, FunctionPtr(&NumFieldGetSeparator<buCVolumeEditor>)},
        {1155, FunctionPtr(&NumFieldPutFullSelection<buCVolumeEditor>)},
        {1156, FunctionPtr(&NumFieldGetFullSelection<buCVolumeEditor>)},
        {1157, FunctionPtr(&NumFieldPutOneChar<buCVolumeEditor>)},
        {1158, FunctionPtr(&NumFieldGetOneChar<buCVolumeEditor>)},
        {11135, FunctionPtr(&NumFieldSetSel<buCVolumeEditor>)},
        {11136, FunctionPtr(&NumFieldGetSel<buCVolumeEditor>)},
        {1085, FunctionPtr(&NumFieldPutReadOnly<buCVolumeEditor>)},
        {1086, FunctionPtr(&NumFieldGetReadOnly<buCVolumeEditor>)},
        {1191, FunctionPtr(&NumFieldPutTextRequired<buCVolumeEditor>)},
        {1192, FunctionPtr(&NumFieldGetTextRequired<buCVolumeEditor>)},
        {1213, FunctionPtr(&VolPutInitialType)},
        {1214, FunctionPtr(&VolGetInitialType)},
        {1000, FunctionPtr(&NumFieldPutText<buCVolumeEditor>)},
        {1001, FunctionPtr(&NumFieldGetText<buCVolumeEditor>)},
        {11064, FunctionPtr(&NumFieldGetDisplayText<buCVolumeEditor>)},
        {1115, FunctionPtr(&NumFieldPutMaximum<buCVolumeEditor>)},
        {1116, FunctionPtr(&NumFieldGetMaximum<buCVolumeEditor>)},
        {1117, FunctionPtr(&NumFieldPutMinimum<buCVolumeEditor>)},
        {1118, FunctionPtr(&NumFieldGetMinimum<buCVolumeEditor>)},
        {1153, FunctionPtr(&NumFieldPutAutoFocus<buCVolumeEditor>)},
        {1154, FunctionPtr(&NumFieldGetAutoFocus<buCVolumeEditor>)},
    };
    // Defaults are given as text, in the form PutPropertyText takes, keyed by property id.
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(7, 0, 0)},
        {1013, MakeColorDefaultText(8, 0, 0)},
        {1023, "CALIGN_RIGHT"},
        {1058, "9999999"},
        {1059, "0"},
        {1063, "true"},
        {1054, "1"},
        {1050, "CSS_VERTICAL"},
        {1051, "CES_NONE"},
        {1078, "true"},
        {1079, "false"},
        {1102, "CNEIT_ZERO"},
        {1094, "false"},
        {1044, "false"},
        {1077, "true"},
        {1027, "true"},
        {1070, "true"},
    };
    static const int events[] = {19, 20, 25, 26, 7, 8, 27, 11, 15, 16};
    // The binding points into the three arrays, so they are static like itself and live as long as
    // it does. The counts come from std::size and follow when a row is added.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(events)),
                                           events,
                                           "VolumeEditor"};
    return binding;
}

bool buCVolumeEditor::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCVolumeEditor>(engine, name, Binding());
}

}  // namespace zelcontrol
