// The script-bound order-quantity editor.

#include "volumeeditor.h"

#include <cstdio>
#include <cstdlib>

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Property ids as the name look-up gives them (the first record of a name).
enum : int {
    // GetPropertyText and PutPropertyText switch on these values, so each must equal what
    // GetPropertyIndex returns for the name; with a wrong one the name falls through to default.
    kText = 1001,
    kForeColor = 1008,
    kBackColor = 1009,
    kEditBackColor = 1013,
    // The id of the property, not of its list of values: the texts for the alignment are looked up
    // under 1007.
    kTextAlign = 1022,
    kEnable = 1027,
    kSpinStyle = 1050,
    kEditorStyle = 1051,
    kIncrement = 1054,
    kMaximum = 1056,
    kMinimum = 1057,
    kThousandsSeparator = 1063,
    kTabstop = 1070,
    kAutoFocus = 1077,
    kFullSelection = 1078,
    kOneCharSelect = 1079,
    // Property ids are separate from the method ids in Binding, where 1102 reads the edit
    // background colour and 1044 sets the tab stop.
    kInitialValueType = 1102,
    kTextRequired = 1094,
    kReadOnly = 1044,
};

// Any nonzero value found counts as true. The fallback is handed to the look-up, and callers pass
// the property's own default: 1 for the separator, full selection, auto focus, enable and tab
// stop, 0 for one-character selection, required text and read-only.
bool Flag(std::string_view text, int fallback) {
    return EnumTextToValue(0, text, fallback) != 0;
}

// These functions take the control as first parameter so that Binding can list their addresses.
// They mostly forward, converting between the script's types and those of the control.
void VolPutForeColor(buCVolumeEditor* self, std::uint32_t color) {
    self->SetForeColor(color);
}
std::uint32_t VolGetForeColor(buCVolumeEditor* self) {
    return self->GetForeColor();
}
void VolPutBackColor(buCVolumeEditor* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t VolGetBackColor(buCVolumeEditor* self) {
    return self->GetBackColor();
}
void VolPutEditBackColor(buCVolumeEditor* self, std::uint32_t color) {
    self->SetEditBackColor(color);
}
std::uint32_t VolGetEditBackColor(buCVolumeEditor* self) {
    return self->GetEditBackColor();
}
// The script side carries enumerations as unsigned, the control as int; the casts here and in the
// style functions below only bridge that and check no range.
void VolPutTextAlign(buCVolumeEditor* self, pal::UINT align) {
    self->SetTextAlign(static_cast<int>(align));
}
pal::UINT VolGetTextAlign(buCVolumeEditor* self) {
    return static_cast<pal::UINT>(self->GetTextAlign());
}
void VolPutSpinStyle(buCVolumeEditor* self, pal::UINT style) {
    self->SetSpinStyle(static_cast<int>(style));
}
pal::UINT VolGetSpinStyle(buCVolumeEditor* self) {
    return static_cast<pal::UINT>(self->GetSpinStyle());
}
void VolPutEditorStyle(buCVolumeEditor* self, pal::UINT style) {
    self->SetEditorStyle(static_cast<int>(style));
}
pal::UINT VolGetEditorStyle(buCVolumeEditor* self) {
    return static_cast<pal::UINT>(self->GetEditorStyle());
}
// The control keeps its switches as int, so a bool goes in as 1 or 0 and comes out by comparison
// with 0.
void VolPutSeparator(buCVolumeEditor* self, bool on) {
    self->SetThousandsSeparator(on ? 1 : 0);
}
bool VolGetSeparator(buCVolumeEditor* self) {
    return self->GetThousandsSeparator() != 0;
}
void VolPutFullSelection(buCVolumeEditor* self, bool on) {
    self->SetFullSelectionMode(on ? 1 : 0);
}
bool VolGetFullSelection(buCVolumeEditor* self) {
    return self->GetFullSelectionMode() != 0;
}
void VolPutOneChar(buCVolumeEditor* self, bool on) {
    self->SetOneCharSelect(on ? 1 : 0);
}
bool VolGetOneChar(buCVolumeEditor* self) {
    return self->GetOneCharSelect() != 0;
}
void VolSetSel(buCVolumeEditor* self, int start, int end) {
    self->SetSel(start, end);
}
// Both ends go back through the reference parameters, which is how one call gives the script two
// values.
void VolGetSel(buCVolumeEditor* self, int& start, int& end) {
    self->GetSel(&start, &end);
}
void VolPutReadOnly(buCVolumeEditor* self, bool on) {
    self->SetReadOnly(on ? 1 : 0);
}
bool VolGetReadOnly(buCVolumeEditor* self) {
    return self->GetReadOnly() != 0;
}
void VolPutTextRequired(buCVolumeEditor* self, bool on) {
    self->SetTextRequired(on ? 1 : 0);
}
bool VolGetTextRequired(buCVolumeEditor* self) {
    return self->GetTextRequired() != 0;
}
// Goes through PutEditText, so the text is dropped while there is no field. The text property
// differs: it falls back to SetText in that case.
void VolPutText(buCVolumeEditor* self, const String& text) {
    self->PutEditText(text.text.c_str());
}
// The plain text of the field; VolGetDisplayText below asks for the displayed form instead.
String VolGetText(buCVolumeEditor* self) {
    return String(self->PlainText());
}
String VolGetDisplayText(buCVolumeEditor* self) {
    std::string text;
    self->GetDisplayText(text);
    return String(text);
}
// Limits travel as text in both directions, so no number type of the script bounds them on the
// way.
void VolPutMaximum(buCVolumeEditor* self, const String& text) {
    self->SetMaximumText(text.text.c_str());
}
String VolGetMaximum(buCVolumeEditor* self) {
    std::string text;
    self->GetMaximumText(text);
    return String(text);
}
void VolPutMinimum(buCVolumeEditor* self, const String& text) {
    self->SetMinimumText(text.text.c_str());
}
String VolGetMinimum(buCVolumeEditor* self) {
    std::string text;
    self->GetMinimumText(text);
    return String(text);
}
void VolPutAutoFocus(buCVolumeEditor* self, bool on) {
    self->SetAutoFocus(on ? 1 : 0);
}
bool VolGetAutoFocus(buCVolumeEditor* self) {
    return self->GetAutoFocus() != 0;
}
void VolPutIncrement(buCVolumeEditor* self, int increment) {
    self->SetIncrement(increment);
}
int VolGetIncrement(buCVolumeEditor* self) {
    return self->GetIncrement();
}
// Does nothing without a field, and the type is not remembered for a field made later.
void VolPutInitialType(buCVolumeEditor* self, pal::UINT type) {
    if (self->HasField()) self->put_InitialValueType(static_cast<int>(type));
}
pal::UINT VolGetInitialType(buCVolumeEditor* self) {
    // 1 stands in while there is no field; GetPropertyText gives the text of the same value then.
    return self->HasField() ? static_cast<pal::UINT>(self->get_InitialValueType()) : 1u;
}
// Goes through the control's own put_Tabstop, so that the window style changes along with the
// stored setting.
void VolPutTabstop(buCVolumeEditor* self, bool on) {
    self->put_Tabstop(on ? 1 : 0);
}

}  // namespace

int buCVolumeEditor::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // The frame code chooses style, parent window and id; the lambda creates the window with them
    // and turns the result into success or failure.
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) != 0;
    });
}

void buCVolumeEditor::put_Tabstop(int v) {
    // Stored before the window check, so the setting is not lost when there is no window yet.
    ncsCUICFoundation::put_Tabstop(v);
    if (m_hWnd == 0 || !IsWindow()) return;
    constexpr pal::DWORD kControlParent = 0x10000;
    if (v != 0) {
        // ModifyStyleEx takes the bits to remove first and the bits to add second. The
        // control-parent style lets dialog navigation step into the editor's children; taking it
        // away, as below, keeps navigation out.
        ModifyStyleEx(0, kControlParent);
    } else {
        ModifyStyleEx(kControlParent, 0);
    }
}

void buCVolumeEditor::PutEditText(const char* text) {
    // The qualified call goes straight to the base setter, past any override, and needs a field to
    // write to.
    if (HasField()) CVolumeEditor::put_Text(text);
}

int buCVolumeEditor::GetPropertyText(std::string_view name, std::string* out) {
    // A name the foundation answers ends here, before the switch is looked at.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    // Ensures that an unknown name leaves an empty text behind with the result 0, not what the
    // caller had in the string.
    out->clear();
    switch (GetPropertyIndex(name)) {
        case kText:
            *out = PlainText();
            return 1;
        case kForeColor:
            *out = ColorToText(GetForeColor());
            return 1;
        case kBackColor:
            *out = ColorToText(GetBackColor());
            return 1;
        case kEditBackColor:
            *out = ColorToText(GetEditBackColor());
            return 1;
        case kTextAlign:
            *out = EnumValueToText(1007, GetTextAlign());
            return 1;
        case kMaximum:
            // The limit is written straight into the caller's string, unlike the cases that assign
            // a converted value.
            GetMaximumText(*out);
            return 1;
        case kMinimum:
            GetMinimumText(*out);
            return 1;
        case kThousandsSeparator:
            *out = BoolToText(GetThousandsSeparator() != 0);
            return 1;
        case kIncrement:
            *out = IntToText(GetIncrement());
            return 1;
        case kFullSelection:
            *out = BoolToText(GetFullSelectionMode() != 0);
            return 1;
        case kOneCharSelect:
            *out = BoolToText(GetOneCharSelect() != 0);
            return 1;
        // Without a field the text of value 1 is given, so that reading works before the field
        // exists.
        case kInitialValueType:
            *out = EnumValueToText(1023, HasField() ? get_InitialValueType() : 1);
            return 1;
        case kTextRequired:
            *out = BoolToText(GetTextRequired() != 0);
            return 1;
        case kReadOnly:
            *out = BoolToText(GetReadOnly() != 0);
            return 1;
        case kAutoFocus:
            *out = BoolToText(m_bAutoFocus != 0);
            return 1;
        default:  // SpinStyle and EditorStyle have no text reading
            return 0;
    }
}

int buCVolumeEditor::PutPropertyText(std::string_view name, std::string_view value) {
    // A string_view need not end in a null character, so the setters that take a const char* and
    // atoi get this copy. The look-ups use the view itself.
    const std::string text(value);
    bool known = true;
    switch (GetPropertyIndex(name)) {
        case kText:
            // A field that holds a value formats the new text; an empty one takes it as given.
            if (HasField() && !PlainText().empty()) {
                // Example: the field shows "5" and "1000" arrives, so put_Text is used. Had the
                // field been empty, or not there at all, SetText would take it below.
                CVolumeEditor::put_Text(text.c_str());
            } else {
                CVolumeEditor::SetText(text.c_str());
            }
            break;
        case kForeColor:
            SetForeColor(TextToColor(value));
            break;
        case kBackColor:
            SetBackColor(TextToColor(value));
            break;
        case kEditBackColor:
            SetEditBackColor(TextToColor(value));
            break;
        case kTextAlign:
            // 1007 names the list of alignment texts and 0 is the fallback handed to the look-up.
            // The spin style uses list 1014 with 1, the editor style list 1015 with 0.
            SetTextAlign(EnumTextToValue(1007, value, 0));
            break;
        case kMaximum:
            SetMaximumText(text.c_str());
            break;
        case kMinimum:
            SetMinimumText(text.c_str());
            break;
        case kThousandsSeparator:
            SetThousandsSeparator(Flag(value, 1) ? 1 : 0);
            break;
        case kIncrement:
            // atoi stops at the first character that is no digit: "10x" sets 10, and a text
            // without leading digits sets 0.
            SetIncrement(std::atoi(text.c_str()));
            break;
        case kSpinStyle:
            SetSpinStyle(EnumTextToValue(1014, value, 1));
            break;
        case kEditorStyle:
            SetEditorStyle(EnumTextToValue(1015, value, 0));
            break;
        case kFullSelection:
            SetFullSelectionMode(Flag(value, 1) ? 1 : 0);
            break;
        case kOneCharSelect:
            SetOneCharSelect(Flag(value, 0) ? 1 : 0);
            break;
        case kInitialValueType:
            // The name still counts as known without a field, although the value then goes
            // nowhere.
            if (HasField()) put_InitialValueType(EnumTextToValue(1023, value, 1));
            break;
        case kTextRequired:
            SetTextRequired(Flag(value, 0) ? 1 : 0);
            break;
        case kReadOnly:
            SetReadOnly(Flag(value, 0) ? 1 : 0);
            break;
        case kAutoFocus:
            m_bAutoFocus = Flag(value, 1) ? 1 : 0;
            break;
        case kEnable: {
            // The window and the foundation each get the state, so that input and the stored
            // setting agree. Handling the name here, before the foundation is asked, is what makes
            // both calls happen.
            const int on = Flag(value, 1) ? 1 : 0;
            CVolumeEditor::EnableWindow(on);
            ncsCUICFoundation::put_Enable(on);
            break;
        }
        case kTabstop:
            // Calls this class's put_Tabstop, which stores the value and adjusts the window style.
            put_Tabstop(Flag(value, 1) ? 1 : 0);
            break;
        default:
            // Only marks the name as not handled here; the foundation gets its turn after the
            // switch.
            known = false;
            break;
    }
    if (known) {
        Redraw();
    } else if (ncsCUICFoundation::PutPropertyText(name, value) == 0) {
        Redraw();
    }
    // Done after each call, even for an unknown name, so no case above has to refresh the frame
    // itself.
    RefreshEditFrame();
    // Reports only whether the switch knew the name; one taken by the foundation still gives 0.
    return known ? 1 : 0;
}

pal::LRESULT buCVolumeEditor::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    // Passes the current auto-focus setting with the notice, so a change takes effect without any
    // re-registration.
    return FireNumericFieldEvent(wParam, lParam, m_bAutoFocus);
}

const ScriptTypeBinding& buCVolumeEditor::Binding() {
    // Each row joins a method id to its function, so a function's parameters have to suit what
    // scripts pass under that id. Enable and the reading of the tab stop use shared templates; the
    // rest are the functions above.
    static const ScriptMethodPtr methods[] = {
        {1042, FunctionPtr(&ScriptPutEnable<buCVolumeEditor>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCVolumeEditor>)},
        {1044, FunctionPtr(&VolPutTabstop)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCVolumeEditor>)},
        {1016, FunctionPtr(&VolPutForeColor)},
        {1017, FunctionPtr(&VolGetForeColor)},
        {1018, FunctionPtr(&VolPutBackColor)},
        {1019, FunctionPtr(&VolGetBackColor)},
        {1101, FunctionPtr(&VolPutEditBackColor)},
        {1102, FunctionPtr(&VolGetEditBackColor)},
        {1038, FunctionPtr(&VolPutTextAlign)},
        {1039, FunctionPtr(&VolGetTextAlign)},
        {1097, FunctionPtr(&VolPutSpinStyle)},
        {1098, FunctionPtr(&VolGetSpinStyle)},
        {1099, FunctionPtr(&VolPutEditorStyle)},
        {1100, FunctionPtr(&VolGetEditorStyle)},
        {1105, FunctionPtr(&VolPutIncrement)},
        {1106, FunctionPtr(&VolGetIncrement)},
        {1121, FunctionPtr(&VolPutSeparator)},
        {1122, FunctionPtr(&VolGetSeparator)},
        {1155, FunctionPtr(&VolPutFullSelection)},
        {1156, FunctionPtr(&VolGetFullSelection)},
        {1157, FunctionPtr(&VolPutOneChar)},
        {1158, FunctionPtr(&VolGetOneChar)},
        {11135, FunctionPtr(&VolSetSel)},
        {11136, FunctionPtr(&VolGetSel)},
        {1085, FunctionPtr(&VolPutReadOnly)},
        {1086, FunctionPtr(&VolGetReadOnly)},
        {1191, FunctionPtr(&VolPutTextRequired)},
        {1192, FunctionPtr(&VolGetTextRequired)},
        {1213, FunctionPtr(&VolPutInitialType)},
        {1214, FunctionPtr(&VolGetInitialType)},
        {1000, FunctionPtr(&VolPutText)},
        {1001, FunctionPtr(&VolGetText)},
        {11064, FunctionPtr(&VolGetDisplayText)},
        {1115, FunctionPtr(&VolPutMaximum)},
        {1116, FunctionPtr(&VolGetMaximum)},
        {1117, FunctionPtr(&VolPutMinimum)},
        {1118, FunctionPtr(&VolGetMinimum)},
        {1153, FunctionPtr(&VolPutAutoFocus)},
        {1154, FunctionPtr(&VolGetAutoFocus)},
    };
    // Default values as text, keyed by property id. The flags here agree with the fallbacks
    // PutPropertyText hands to Flag, such as "true" for 1063 and "false" for 1094; change both
    // together.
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
    // The ids of the events scripts can handle on this control.
    static const int events[] = {19, 20, 25, 26, 7, 8, 27, 11, 15, 16};
    // Holds pointers to the arrays above and their sizes, in the order of the type's fields. All
    // are static, so the returned reference stays valid after the call, and the counts follow the
    // arrays.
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
    // Registers under the name the caller gives, which need not be the "VolumeEditor" held in the
    // binding.
    return RegisterScriptBoundType<buCVolumeEditor>(engine, name, Binding());
}

}  // namespace zelcontrol
