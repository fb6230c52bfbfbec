// The script-bound numeric edit.

#include "numericedit.h"

#include <cstdlib>

#include "../script/scriptprops.h"
#include "numericrows.h"
#include "propids.h"
#include "proptable.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

void NumPutForeColor(buCNumericEdit* self, std::uint32_t color) {
    self->SetForeColor(color);
}
std::uint32_t NumGetForeColor(buCNumericEdit* self) {
    return self->GetForeColor();
}
void NumPutBackColor(buCNumericEdit* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t NumGetBackColor(buCNumericEdit* self) {
    return self->GetBackColor();
}
// The script's unsigned value is cast without a range check; whatever the script passes reaches
// SetTextAlign.
void NumPutTextAlign(buCNumericEdit* self, pal::UINT align) {
    self->SetTextAlign(static_cast<int>(align));
}
pal::UINT NumGetTextAlign(buCNumericEdit* self) {
    return static_cast<pal::UINT>(self->GetTextAlign());
}
void NumPutDecimals(buCNumericEdit* self, int places) {
    self->SetDecimalPlaces(places);
}
int NumGetDecimals(buCNumericEdit* self) {
    return self->GetDecimalPlaces();
}
void NumPutSeparator(buCNumericEdit* self, bool on) {
    self->SetThousandsSeparator(on ? 1 : 0);
}
bool NumGetSeparator(buCNumericEdit* self) {
    return self->GetThousandsSeparator() != 0;
}
void NumPutFullSelection(buCNumericEdit* self, bool on) {
    self->SetFullSelectionMode(on ? 1 : 0);
}
bool NumGetFullSelection(buCNumericEdit* self) {
    return self->GetFullSelectionMode() != 0;
}
void NumPutOneChar(buCNumericEdit* self, bool on) {
    self->SetOneCharSelect(on ? 1 : 0);
}
bool NumGetOneChar(buCNumericEdit* self) {
    return self->GetOneCharSelect() != 0;
}
void NumPutReadOnly(buCNumericEdit* self, bool on) {
    self->SetReadOnly(on ? 1 : 0);
}
bool NumGetReadOnly(buCNumericEdit* self) {
    return self->GetReadOnly() != 0;
}
void NumSetSel(buCNumericEdit* self, int start, int end) {
    self->SetSel(start, end);
}
// The script's two variables arrive by reference and are filled through their addresses, so one
// call returns both ends of the selection.
void NumGetSel(buCNumericEdit* self, int& start, int& end) {
    self->GetSel(&start, &end);
}
void NumPutTextRequired(buCNumericEdit* self, bool on) {
    self->SetTextRequired(on ? 1 : 0);
}
bool NumGetTextRequired(buCNumericEdit* self) {
    return self->GetTextRequired() != 0;
}
void NumPutInitialType(buCNumericEdit* self, pal::UINT type) {
    self->SetInitialValueType(static_cast<int>(type));
}
pal::UINT NumGetInitialType(buCNumericEdit* self) {
    return static_cast<pal::UINT>(self->GetInitialValueType());
}
void NumPutLeast(buCNumericEdit* self, int length) {
    self->SetLeastText(length);
}
int NumGetLeast(buCNumericEdit* self) {
    return self->GetLeastText();
}
// Goes to SetText whether or not the field is empty. The Text property row differs: it writes to
// an empty field with SetWindowText.
void NumPutText(buCNumericEdit* self, const String& text) {
    self->SetText(text.text().c_str());
}
// Gives the plain text, while NumGetDisplayText below returns what the control's GetText yields.
// They are registered under separate ids, 1001 and 11064.
String NumGetText(buCNumericEdit* self) {
    return String(self->GetPlainTextString());
}
String NumGetDisplayText(buCNumericEdit* self) {
    std::string text;
    self->GetText(text);
    return String(text);
}
// Bounds travel as text in both directions, so nothing here rounds or narrows them to a number
// type.
void NumPutMaximum(buCNumericEdit* self, const String& text) {
    self->SetMaximumText(text.text().c_str());
}
String NumGetMaximum(buCNumericEdit* self) {
    std::string text;
    self->GetMaximumText(text);
    return String(text);
}
void NumPutMinimum(buCNumericEdit* self, const String& text) {
    self->SetMinimumText(text.text().c_str());
}
String NumGetMinimum(buCNumericEdit* self) {
    std::string text;
    self->GetMinimumText(text);
    return String(text);
}
void NumPutAutoFocus(buCNumericEdit* self, bool on) {
    self->SetAutoFocus(on ? 1 : 0);
}
bool NumGetAutoFocus(buCNumericEdit* self) {
    return self->GetAutoFocus() != 0;
}

}  // namespace

// Builds on the system's EDIT class and asks for right alignment from the start, which agrees with
// the CALIGN_RIGHT default in Binding.
int buCNumericEdit::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    constexpr pal::DWORD kEsRight = 0x2;
    const int id =
        CreateFramed(parent, flags, kStyleTabStop | kEsRight, [&](pal::DWORD style, pal::CWnd* wnd, int cid) {
            // Unlike the rectangle used by the group box and the link label, this call takes width
            // and height as they are. For a child window the last argument, normally a menu,
            // carries the control id.
            return CreateEx(0, "EDIT", "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(cid)) !=
                   0;
        });
    // An id of -1 means no window was made, so there is no frame to work out.
    if (id != -1) RecalcFrame();
    return id;
}

// Makes the system work out the non-client area again although position and size stay the same.
// The guard matters because PutPropertyText also calls this before a window exists.
void buCNumericEdit::RecalcFrame() {
    if (m_hWnd == 0 || !IsWindow()) return;
    // The four zeros are ignored thanks to SWP_NOMOVE and SWP_NOSIZE; without those flags the
    // control would jump to 0,0 and shrink to nothing. SWP_FRAMECHANGED is what triggers the
    // recalculation.
    pal::CWnd::SetWindowPos(nullptr, 0, 0, 0, 0,
                            pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED |
                                pal::SWP_NOOWNERZORDER);
}

PropertyTable<buCNumericEdit> buCNumericEdit::PropertyRows() {
    using namespace scriptctl;
    using Row = prop::Rows<buCNumericEdit>;
    static const PropertyRow<buCNumericEdit> rows[] = {
        // A field that holds a value formats the new text (and refuses one its mask cannot
        // show); an empty one takes it as given, as the price and volume editors do.
        Row::Text(
            kText, [](buCNumericEdit& s) { return s.GetPlainTextString(); },
            [](buCNumericEdit& s, std::string_view v) {
                // The choice depends on what the field holds now, not on the new value: with "5"
                // in it the text goes through SetText, with nothing in it through SetWindowText.
                // The view is copied into a string since c_str() needs a terminating null.
                if (!s.GetPlainTextString().empty()) {
                    s.SetText(std::string(v).c_str());
                } else {
                    s.SetWindowText(std::string(v).c_str());
                }
            }),
        Row::Enumeration<1007, 2>(
            kTextAlign, [](buCNumericEdit& s) { return s.GetTextAlign(); },
            [](buCNumericEdit& s, int v) { s.SetTextAlign(v); }),
        Row::Integer(
            kDecimalPlaces, [](buCNumericEdit& s) { return s.GetDecimalPlaces(); },
            [](buCNumericEdit& s, int v) { s.SetDecimalPlaces(v); }),
        Row::Enumeration<1023, 1>(
            kInitialValueType, [](buCNumericEdit& s) { return s.GetInitialValueType(); },
            [](buCNumericEdit& s, int v) { s.SetInitialValueType(v); }),
        Row::YesNo<1>(
            kAutoFocus, [](buCNumericEdit& s) { return s.m_bAutoFocus; },
            [](buCNumericEdit& s, bool v) { s.m_bAutoFocus = v ? 1 : 0; }),
        Row::Integer(
            kLeastText, [](buCNumericEdit& s) { return s.GetLeastText(); },
            [](buCNumericEdit& s, int v) { s.SetLeastText(v); }),
    };
    return rows;
}

int buCNumericEdit::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    // Searches two tables, this class's own rows and the shared NumericFieldRows. PutPropertyText
    // must list the same two, or a property could be readable but not writable.
    return ReadProperty({PropertyRows(), NumericFieldRows<buCNumericEdit>()}, *this, name, out);
}

int buCNumericEdit::PutPropertyText(std::string_view name, std::string_view value) {
    // The frame is recalculated for properties the base takes as well, before the early return.
    // Such a name skips the Redraw further down.
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) {
        RecalcFrame();
        return 1;
    }
    const int known = WriteProperty({PropertyRows(), NumericFieldRows<buCNumericEdit>()}, *this, name, value);
    Redraw();
    RecalcFrame();
    // Whatever non-zero value the lookup gives is reduced to 1, matching the early return above.
    return known ? 1 : 0;
}

void buCNumericEdit::OnPropertiesLoaded(IScriptPropertyManager* properties) {
    // The text once more, formatted with the places, bounds and separator loaded after it.
    if (properties == nullptr || properties->HasProperty("Text") == 0) return;
    const std::string text = properties->GetValue("Text", 0);
    // If the first load left text in the field, this second write finds it filled and so takes the
    // SetText branch of the Text row, the one that formats. An empty stored text is skipped and
    // leaves the field as it is.
    if (!text.empty()) PutPropertyText("Text", text);
}

// The script is told after the edit has handled the character, so a handler that reads the text
// sees the result. The edit's own result is returned and that of Fire is dropped, so the script's
// answer cannot cancel the character.
pal::LRESULT buCNumericEdit::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_CHAR) {
        // The edit's own key handling first, then the script hears of every character.
        const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
        EventArg key;
        key.kind = EventArg::UInt;
        // For WM_CHAR wParam is the character code, so typing 7 sends 55. It is narrowed to 32
        // bits and marked as unsigned.
        key.value = static_cast<std::int32_t>(wParam);
        Fire(21, {key});
        return r;
    }
    return ScriptBound::WindowProc(message, wParam, lParam);
}

// Translates the notification code in the upper half of wParam to a script event: 100 to 19, 101
// to 20, 120 to 15 and 121 to 16. Other codes return 0 and fire nothing.
pal::LRESULT buCNumericEdit::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    EventArg handle;
    handle.kind = EventArg::HandleRef;
    // Prepared for every code but passed on for 120 and 121 alone, where lParam is taken as a
    // window handle.
    handle.handle = static_cast<pal::HWND>(lParam);
    switch (pal::HIWORD(wParam)) {
        case 100:
            // This event and the next carry no arguments but hand Fire the current AutoFocus
            // setting, so changing that property takes effect at the next notification.
            return Fire(19, {}, m_bAutoFocus);
        case 101:
            return Fire(20, {}, m_bAutoFocus);
        case 120:
            return Fire(15, {handle});
        case 121:
            return Fire(16, {handle});
        default:
            return 0;
    }
}

const ScriptTypeBinding& buCNumericEdit::Binding() {
    // Most entries are writer and reader pairs with neighbouring ids. The exception is 11064, the
    // display text, which can be read but has no writer.
    static const ScriptMethodPtr methods[] = {
        {1042, FunctionPtr(&ScriptPutEnable<buCNumericEdit>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCNumericEdit>)},
        {1044, FunctionPtr(&ScriptPutTabstop<buCNumericEdit>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCNumericEdit>)},
        {1016, FunctionPtr(&NumPutForeColor)},
        {1017, FunctionPtr(&NumGetForeColor)},
        {1018, FunctionPtr(&NumPutBackColor)},
        {1019, FunctionPtr(&NumGetBackColor)},
        {1038, FunctionPtr(&NumPutTextAlign)},
        {1039, FunctionPtr(&NumGetTextAlign)},
        {1119, FunctionPtr(&NumPutDecimals)},
        {1120, FunctionPtr(&NumGetDecimals)},
        {1121, FunctionPtr(&NumPutSeparator)},
        {1122, FunctionPtr(&NumGetSeparator)},
        {1155, FunctionPtr(&NumPutFullSelection)},
        {1156, FunctionPtr(&NumGetFullSelection)},
        {1157, FunctionPtr(&NumPutOneChar)},
        {1158, FunctionPtr(&NumGetOneChar)},
        {1085, FunctionPtr(&NumPutReadOnly)},
        {1086, FunctionPtr(&NumGetReadOnly)},
        {11135, FunctionPtr(&NumSetSel)},
        {11136, FunctionPtr(&NumGetSel)},
        {1191, FunctionPtr(&NumPutTextRequired)},
        {1192, FunctionPtr(&NumGetTextRequired)},
        {1213, FunctionPtr(&NumPutInitialType)},
        {1214, FunctionPtr(&NumGetInitialType)},
        {1064, FunctionPtr(&NumPutLeast)},
        {1065, FunctionPtr(&NumGetLeast)},
        {1000, FunctionPtr(&NumPutText)},
        {1001, FunctionPtr(&NumGetText)},
        {11064, FunctionPtr(&NumGetDisplayText)},
        {1115, FunctionPtr(&NumPutMaximum)},
        {1116, FunctionPtr(&NumGetMaximum)},
        {1117, FunctionPtr(&NumPutMinimum)},
        {1118, FunctionPtr(&NumGetMinimum)},
        {1153, FunctionPtr(&NumPutAutoFocus)},
        {1154, FunctionPtr(&NumGetAutoFocus)},
    };
    // Numbers and switches are given as text too, such as "9999999" and "true", because defaults
    // take the same form as values written by name.
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(8, 0, 0)},
        {1023, "CALIGN_RIGHT"},
        {1058, "9999999"},
        {1059, "0"},
        {1062, "0"},
        {1036, "0"},
        {1063, "true"},
        {1078, "true"},
        {1079, "false"},
        {1102, "CNEIT_ZERO"},
        {1094, "false"},
        {1044, "false"},
        {1077, "true"},
        {1027, "true"},
        {1070, "true"},
    };
    // These must cover each number this class fires: 19, 20, 15 and 16 from SendCtrlEvent and 21
    // from WindowProc. The binding takes the count with std::size, so a new entry is counted by
    // itself.
    static const int events[] = {19, 20, 21, 15, 16};
    // Static like the arrays it points to, so the reference returned stays valid and every call
    // gives the same object.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(events)),
                                           events,
                                           "NumericEdit"};
    return binding;
}

bool buCNumericEdit::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCNumericEdit>(engine, name, Binding());
}

}  // namespace zelcontrol
