// The script-bound account and stock-code editors.

#include "script_accounteditor.h"

#include <cstdio>
#include <cstdlib>

#include "../script/scriptprops.h"
#include "../trading/combo.h"
#include "designdlg.h"
#include "propids.h"
#include "proptable.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Extended window style that lets dialog keyboard navigation step into a window's children;
// put_Tabstop switches it together with WS_TABSTOP.
constexpr pal::DWORD kControlParent = 0x10000;
// Edit control style bits. GetCharacterCasing tests them to turn a window style back into a casing
// number.
constexpr pal::DWORD kEsUpper = 0x8, kEsLower = 0x10;

std::uint64_t LeadingUInt64(std::string_view text) {
    // A string_view need not end in a zero byte, so the length goes along with the pointer.
    return ParseLeadingUInt64(text.data(), text.size());
}

std::string UInt64Text(std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so 32 bytes leave room for it and the terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(value));
    return buffer;
}

bool RunItemPicker(pal::CWnd* parent, int control_type, const std::string& title, const std::string& property,
                   std::uint64_t extra, std::uint64_t* value) {
    // The dialog is modal and lives on the stack, so its result has to be copied out before this
    // function returns.
    CPropertySelectItemsDlg dlg(parent);
    dlg.Setup(control_type, title, property, extra);
    // The value is used in both directions: it preselects the items here and receives the choice
    // afterwards.
    dlg.m_nValue = *value;
    // On cancel the caller's value keeps what it had on entry.
    if (dlg.DoModal() != pal::IDOK) return false;
    *value = dlg.m_nValue;
    return true;
}

// Both editors reach the dialog through this pointer, so replacing it with SetItemPickerRunner
// changes the design-time edit of both at once.
ItemPickerRunner g_picker = &RunItemPicker;

// One property that can be edited with the picker. The name is compared exactly and is also the
// key used to read and write the property text; the title goes to the dialog.
struct PickerRow {
    const char* name;
    const char* title;
    bool signed_text;  // read with atol
    bool apply_zero;   // a confirmed 0 is written and applied too
};

// The design-time edit both editors share: preselects the value text, and on confirmation
// writes the chosen flag set as the text and applies it.
template <class T>
void EditItems(T* self, int control_type, const std::string& name, std::uint64_t extra_for_style,
               const PickerRow* rows, std::size_t count, pal::LPARAM text) {
    // Stays null for a property that has no row, and the edit then ends without a dialog and
    // without touching the caller's text.
    const PickerRow* row = nullptr;
    for (std::size_t i = 0; i < count; ++i)
        if (name == rows[i].name) row = &rows[i];
    if (row == nullptr) return;
    std::string value;
    // The result code is not looked at: value starts empty, and the dialog is preselected from
    // whatever text is there after the call.
    self->GetPropertyText(name, &value);
    // EditorSect prints its flags as a signed number, so a set top bit gives a text such as
    // "-2147483648". atol accepts the sign, and the cast then widens it to 0xFFFFFFFF80000000.
    std::uint64_t chosen =
        row->signed_text ? static_cast<std::uint64_t>(std::atol(value.c_str())) : LeadingUInt64(value);
    // Leaving here on cancel keeps both the property and the caller's text as they were.
    if (!g_picker(self, control_type, row->title, name, extra_for_style, &chosen)) return;
    // A confirmed zero depends on the row. For Field the returned text becomes empty and the
    // property is not written; for EditorStyleEx the text is "0" and it is applied.
    if (chosen == 0 && !row->apply_zero) {
        value.clear();
    } else {
        value = UInt64Text(chosen);
        // Going through the text setter makes the choice take the same path as a value typed in or
        // loaded, including the redraw done there.
        self->PutPropertyText(name, value);
    }
    // The message parameter carries the address of a std::string owned by the sender, so it is
    // only meaningful within one process. Zero means that no text is wanted back.
    if (auto* out = reinterpret_cast<std::string*>(text)) *out = value;
}

template <class T>
void LoadListed(T* self, IScriptPropertyManager* properties, std::initializer_list<const char*> names) {
    // Without a property manager the control simply keeps its current values.
    if (properties == nullptr) return;
    for (const char* name : names) {
        // The presence test separates a property that is absent, which leaves the current value
        // alone, from one stored with an empty text, which is written. Writes follow the order of
        // the list.
        if (properties->HasProperty(name) != 0) self->PutPropertyText(name, properties->GetValue(name, 0));
    }
}

// ---- AccountEditor wrappers ----

void AccPutForeColor(buCAccountEditor* self, std::uint32_t color) {
    // The wrappers from here on are free functions with the control as first parameter, which
    // gives the binding table plain addresses even where the member is overloaded or uses other
    // types.
    self->SetForeColor(color);
}
std::uint32_t AccGetForeColor(buCAccountEditor* self) {
    return self->GetForeColor();
}
void AccPutBackColor(buCAccountEditor* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t AccGetBackColor(buCAccountEditor* self) {
    return self->GetBackColor();
}
void AccPutEditBackColor(buCAccountEditor* self, std::uint32_t color) {
    self->SetEditBackColor(color);
}
std::uint32_t AccGetEditBackColor(buCAccountEditor* self) {
    return self->GetEditBackColor();
}
void AccPutField(buCAccountEditor* self, pal::UINT field) {
    // The script side sees an unsigned flag set while the editor stores an int. The cast keeps the
    // bits, so 4294967295 becomes -1 here.
    self->SetField(static_cast<int>(field));
}
pal::UINT AccGetField(buCAccountEditor* self) {
    // The reverse of the cast in the setter: a stored -1 is handed to the script as 4294967295.
    return static_cast<pal::UINT>(self->GetField());
}
void AccPutEditorStyle(buCAccountEditor* self, pal::UINT style) {
    self->SetEditorStyle(static_cast<int>(style));
}
pal::UINT AccGetEditorStyle(buCAccountEditor* self) {
    return static_cast<pal::UINT>(self->GetEditorStyle());
}
void AccPutTitleAlign(buCAccountEditor* self, pal::UINT align) {
    self->SetTitleAlign(static_cast<int>(align));
}
pal::UINT AccGetTitleAlign(buCAccountEditor* self) {
    return static_cast<pal::UINT>(self->GetTitleAlign());
}
void AccPutComWait(buCAccountEditor* self, bool on) {
    self->SetComWait(on);
}
bool AccGetComWait(buCAccountEditor* self) {
    return self->GetComWait();
}
void AccSetFocusCtrl(buCAccountEditor* self, pal::UINT field) {
    self->SetFocusCtrl(static_cast<int>(field));
}
void AccShowDropDown(buCAccountEditor* self, pal::UINT field, bool show) {
    // The member takes a Win32 BOOL, so the script's bool is turned into TRUE or FALSE explicitly.
    self->ShowDropDown(static_cast<int>(field), show ? pal::TRUE : pal::FALSE);
}
void AccPutTextRequired(buCAccountEditor* self, bool on) {
    self->SetTextRequired(on);
}
bool AccGetTextRequired(buCAccountEditor* self) {
    return self->GetTextRequired();
}
void AccSetComErrMsg(buCAccountEditor* self, bool on) {
    self->SetComErrMsg(on);
}
void AccPutHorzGap(buCAccountEditor* self, int gap) {
    self->SetInnerHorzGap(gap);
}
int AccGetHorzGap(buCAccountEditor* self) {
    return self->GetInnerHorzGap();
}
void AccPutVertGap(buCAccountEditor* self, int gap) {
    self->SetInnerVertGap(gap);
}
int AccGetVertGap(buCAccountEditor* self) {
    return self->GetInnerVertGap();
}
bool AccIsValidData(buCAccountEditor* self, pal::UINT& fields) {
    // IsValidData fills an int by reference and the script parameter is unsigned, so a local has
    // to stand between them.
    int flags = 0;
    const bool valid = self->IsValidData(flags);
    // Copied out whether or not the data is valid, because the fields are of use to a script
    // mainly when the answer is false.
    fields = static_cast<pal::UINT>(flags);
    return valid;
}
bool AccIsExistInGlobal(buCAccountEditor* self) {
    return self->IsExistAccNOInGlobalCode();
}
pal::HWND AccGetHandle(buCAccountEditor* self, pal::UINT field) {
    return self->GetFieldHwnd(static_cast<int>(field));
}
void AccPutTitle(buCAccountEditor* self, const String& text) {
    // What text() returns lives at least until the end of this statement, so the pointer stays
    // good for the duration of the call.
    self->SetAccountTitle(text.text().c_str());
}
String AccGetTitle(buCAccountEditor* self) {
    // The getter fills a local string. If it writes nothing, the script receives an empty String.
    std::string text;
    self->GetAccountTitle(text);
    return String(text);
}
void AccSetAccount(buCAccountEditor* self, const String& text) {
    self->SetAccount(text.text().c_str());
}
String AccGetAccount(buCAccountEditor* self) {
    std::string text;
    self->GetAccount(text);
    return String(text);
}
int AccGetCount(buCAccountEditor* self, pal::UINT field) {
    return self->GetCount(static_cast<int>(field));
}
String AccGetCellText(buCAccountEditor* self, pal::UINT field, int row, int column) {
    std::string text;
    // Row and column are passed on unchecked by this wrapper, so range handling is left to
    // GetCellText.
    self->GetCellText(static_cast<int>(field), row, column, text);
    return String(text);
}
String AccGetAccountName(buCAccountEditor* self) {
    std::string text;
    self->GetAccountName(text);
    return String(text);
}
void AccSetRawText(buCAccountEditor* self, const String& text) {
    // Ends in SetRawAccountText, which can drop the text without telling the script; see the
    // conditions there.
    self->SetRawAccountText(text.text().c_str());
}
bool AccIsExistForHTS(buCAccountEditor* self, const String& number) {
    return self->IsExistForHTS(number.text().c_str());
}

// ---- CodeEditor wrappers ----

void CexPutBackColor(buCCodeEditor* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t CexGetBackColor(buCCodeEditor* self) {
    return self->GetBackColor();
}
String CexGetCode(buCCodeEditor* self) {
    return String(self->GetCodeText());
}
void CexSetCode(buCCodeEditor* self, const String& code) {
    self->SetCode(code.text().c_str());
}
void CexSetCodeOpt(buCCodeEditor* self, const String& code, pal::UINT options) {
    // The -1 is the value that CexSetValidCode treats as having no key, so this call supplies a
    // code without one.
    self->SetCode(code.text().c_str(), options, -1, 0);
}
int CexModifyStyle(buCCodeEditor* self, std::uint64_t remove, std::uint64_t add, int flag) {
    return self->ModifyControlStyle(remove, add, flag);
}
int CexModifySect(buCCodeEditor* self, pal::UINT remove, pal::UINT add, int flag) {
    return self->ModifyControlSect(remove, add, flag);
}
int CexModifyStyleEx(buCCodeEditor* self, std::uint64_t remove, std::uint64_t add, int flag) {
    return self->ModifyControlStyleEx(remove, add, flag);
}
int CexFittedWidth(buCCodeEditor* self) {
    return self->GetFittedWidth();
}
void CexPutStyle(buCCodeEditor* self, std::uint64_t style) {
    self->put_EditorStyle(style);
}
std::uint64_t CexGetStyle(buCCodeEditor* self) {
    return self->get_EditorStyle();
}
void CexPutStyleEx(buCCodeEditor* self, std::uint64_t style) {
    self->put_EditorStyleEx(style);
}
std::uint64_t CexGetStyleEx(buCCodeEditor* self) {
    return self->get_EditorStyleEx();
}
void CexPutSect(buCCodeEditor* self, pal::UINT sect) {
    self->put_EditorSect(sect);
}
pal::UINT CexGetSect(buCCodeEditor* self) {
    return self->get_EditorSect();
}

// The option bits and their setters.
void SetCodeOption(buCCodeEditor* self, std::uint32_t bit, bool on) {
    // Some options go through a setter of their own, while the rest are plain bits for SetOption.
    // Script calls and text properties both end up here, so a new option that needs its own setter
    // must get a case here, or both routes would use SetOption for it.
    switch (bit) {
        case CCEA_READONLY:
            self->put_ReadOnly(on);
            break;
        case CCEA_INPUTNEWCODE:
            self->put_InputNewCode(on);
            break;
        case CCEA_EXCEPTSUBBUTTONTABSTOP:
            self->put_ExceptSubButtonTabStop(on);
            break;
        // These two bits share one setter, so the bit is passed on to tell it which of them is
        // changing.
        case CCEA_EXTENDNAMELABEL:
        case CCEA_EXTENDEDITSECT:
            self->put_ExtendLayout(bit, on);
            break;
        default:
            self->SetOption(bit, on);
            break;
    }
}
// The bit is a template argument and not a parameter, so each instantiation is a separate function
// with its own address, as the binding table needs.
template <std::uint32_t Bit>
void CexPutOption(buCCodeEditor* self, bool on) {
    SetCodeOption(self, Bit, on);
}
// Reading needs no switch: every option, with or without a setter of its own, is read by
// GetOption.
template <std::uint32_t Bit>
bool CexGetOption(buCCodeEditor* self) {
    return self->GetOption(Bit);
}
void CexPutEditBack(buCCodeEditor* self, std::uint32_t color) {
    self->put_CodeEditBackColor(color);
}
std::uint32_t CexGetEditBack(buCCodeEditor* self) {
    return self->get_CodeEditBackColor();
}
String CexGetText(buCCodeEditor* self, pal::UINT sect) {
    return String(self->GetText(sect));
}
void CexSetText(buCCodeEditor* self, const String& text, pal::UINT sect) {
    self->SetText(text.text().c_str(), sect);
}
bool CexIsValidCode(buCCodeEditor* self, const String& code, int& key) {
    // The key comes back through the reference, so a script can check a code first and then pass
    // the same key to CexSetValidCode.
    return self->IsValidCode(code.text().c_str(), &key);
}
void CexSetValidCode(buCCodeEditor* self, int key, const String& code, int options) {
    // A key of -1 marks a code that was not resolved, and the editor then keeps its present code.
    // Other keys are passed on together with the code text.
    if (key != -1) self->SetCode(code.text().c_str(), static_cast<std::uint32_t>(options), key, 0);
}
void CexStopReflection(buCCodeEditor* self) {
    self->StopAutoCodeReflection();
}
bool CexIsOnReflection(buCCodeEditor* self) {
    return self->IsOnAutoCodeReflection();
}
String CexGetItemCode(buCCodeEditor* self) {
    return String(self->GetItemCode());
}
void CexSetIME(buCCodeEditor* self, int mode) {
    self->SetIME(mode);
}
void CexPutCasing(buCCodeEditor* self, pal::UINT casing) {
    self->PutCharacterCasing(casing);
}
pal::UINT CexGetCasing(buCCodeEditor* self) {
    return self->GetCharacterCasing();
}
void CexPutTabstop(buCCodeEditor* self, bool on) {
    // Calls the control's own put_Tabstop, so a script change reaches the window styles as well.
    self->put_Tabstop(on ? 1 : 0);
}

}  // namespace

void SetItemPickerRunner(ItemPickerRunner runner) {
    // A null runner restores the built-in dialog, so g_picker can be called without a null test.
    g_picker = runner != nullptr ? runner : &RunItemPicker;
}

// ---- buCAccountEditor ---------------------------------------------------------------------

int buCAccountEditor::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // Set before the window is created, so messages that arrive during creation already find
    // design mode on. Nothing here sets it back when the bit is absent.
    if ((flags & 8) != 0) m_bDesignMode = 1;
    // CreateFramed supplies the final style, the parent and the control id; the lambda adds only
    // the native creation call and reports whether it worked.
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) != 0;
    });
}

void buCAccountEditor::SetRawAccountText(const char* text) {
    // In customer mode, or before the combo has a window, the text is dropped and not kept for
    // later. The null test must stand before IsWindow, which needs the object.
    if (IsCustomerMode() || Combo() == nullptr || !Combo()->IsWindow()) return;
    Combo()->SetText(text);
}

PropertyTable<buCAccountEditor> buCAccountEditor::PropertyRows() {
    using Row = prop::Rows<buCAccountEditor>;
    // Built on the first call and shared by all account editors, which is why the lambdas receive
    // the object as a parameter and capture nothing. The AccountTitle and EditorStyle rows have no
    // getter and can only be written by text.
    static const PropertyRow<buCAccountEditor> rows[] = {
        Row::Enumeration<1008, 1>(
            kTitleAlign, [](buCAccountEditor& s) { return s.GetTitleAlign(); },
            [](buCAccountEditor& s, int v) { s.SetTitleAlign(v); }),
        Row::Text(
            kField,
            [](buCAccountEditor& s) { return std::to_string(static_cast<std::uint32_t>(s.GetField())); },
            [](buCAccountEditor& s, std::string_view v) {
                // The text is parsed at 64 bits, cut to 32 and then read as an int: "4294967295"
                // becomes 0xFFFFFFFF and is stored as -1. The getter casts back to unsigned, so
                // the same text comes out again.
                s.SetField(static_cast<int>(static_cast<std::uint32_t>(LeadingUInt64(v))));
            }),
        Row::YesNo<1>(
            kComWait, [](buCAccountEditor& s) { return s.GetComWait(); },
            [](buCAccountEditor& s, bool v) { s.SetComWait(v); }),
        Row::Colour(
            kForeColor, [](buCAccountEditor& s) { return s.GetForeColor(); },
            [](buCAccountEditor& s, std::uint32_t v) { s.SetForeColor(v); }),
        Row::Colour(
            kBackColor, [](buCAccountEditor& s) { return s.GetBackColor(); },
            [](buCAccountEditor& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Colour(
            kEditBackColor, [](buCAccountEditor& s) { return s.GetEditBackColor(); },
            [](buCAccountEditor& s, std::uint32_t v) { s.SetEditBackColor(v); }),
        Row::Integer(
            kInnerHorzGap, [](buCAccountEditor& s) { return s.GetInnerHorzGap(); },
            [](buCAccountEditor& s, int v) { s.SetInnerHorzGap(v); }),
        Row::Integer(
            kInnerVertGap, [](buCAccountEditor& s) { return s.GetInnerVertGap(); },
            [](buCAccountEditor& s, int v) { s.SetInnerVertGap(v); }),
        Row::YesNo<0>(
            kTextRequired, [](buCAccountEditor& s) { return s.GetTextRequired(); },
            [](buCAccountEditor& s, bool v) { s.SetTextRequired(v); }),
        Row::Text(kAccountTitle, prop::None{},
                  [](buCAccountEditor& s, std::string_view v) { s.SetAccountTitle(std::string(v).c_str()); }),
        Row::Enumeration<1022, 0>(kEditorStyle, prop::None{},
                                  [](buCAccountEditor& s, int v) { s.SetEditorStyle(v); }),
    };
    return rows;
}

int buCAccountEditor::GetPropertyText(std::string_view name, std::string* out) {
    // Reading asks the base class first, so for a name known to both the base's answer wins.
    // Writing goes the other way round and tries this class's table first.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCAccountEditor::PutPropertyText(std::string_view name, std::string_view value) {
    // A return of 0 means that the table has no such row. The base class may still have taken the
    // value, so callers cannot read it as a failed write.
    if (WriteProperty(PropertyRows(), *this, name, value) == 0) {
        // AccountType serves only the design-time picker.
        if (ncsCUICFoundation::PutPropertyText(name, value) == 0) Redraw();
        return 0;
    }
    Redraw();
    return 1;
}

void buCAccountEditor::LoadProperties(IScriptPropertyManager* properties) {
    // Only the names in this list are fetched from the manager here. Those without a row in the
    // table, such as AccountType, are passed on to the base class by PutPropertyText.
    LoadListed(this, properties, {"UseCTI", "OnlyPrimaryAccount", "AccountType", "DefaultGoodsCode"});
}

void buCAccountEditor::OnDesignEdit(std::string name, pal::WPARAM /*word*/, pal::LPARAM text) {
    // Neither row applies a zero, so confirming an empty selection only empties the text handed
    // back to the designer.
    static const PickerRow rows[] = {
        {"Field", "Account Editor Field Select", true, false},
        {"AccountType", "Account Editor Account Type Select", false, false},
    };
    // The 0 after the name is the extra value for the dialog; for this editor the choice of items
    // does not depend on another property.
    EditItems(this, 522, name, 0, rows, std::size(rows), text);
}

pal::LRESULT buCAccountEditor::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The editor sends the field in lParam. It is cut to 32 bits and becomes the single argument
    // of the three events below.
    const EventArg field{EventArg::Int, static_cast<std::int32_t>(lParam)};
    // The notification code sits in the high word, as in a WM_COMMAND message.
    switch (pal::HIWORD(wParam)) {
        case 50: {
            // Only asks the container to move the focus on; no script function runs.
            pal::CWnd* parent = pal::CWnd::GetParent();
            // With no parent there is no container to ask, and the request lapses.
            if (parent == nullptr) return 0;
            ScriptCallInfo call;
            // Reset has to come before the fields are filled in, since it would otherwise wipe
            // them.
            call.Reset();
            // An element of a control array sends its index along, so that the container is told
            // which element is meant.
            if (IsArrayElement()) {
                call.nArrayElement = 1;
                call.nArrayIndex = GetArrayIndex();
            }
            call.nMoveFocus = 1;
            // SendMessage returns only after the container has handled the message, so the address
            // of a local is valid here. A posted message would leave the receiver with a dangling
            // pointer.
            parent->SendMessage(UM_SCRIPTEVENT, MakeEventWParam(GetDlgCtrlID(), 50),
                                reinterpret_cast<pal::LPARAM>(&call));
            // A result left by the receiver belongs to this function. VariantClear releases what
            // the variant holds, and delete then frees the variant itself; one without the other
            // would leak.
            if (call.pResult != nullptr) {
                pal::VariantClear(call.pResult);
                delete call.pResult;
            }
            return 0;
        }
        // Control codes and script event ids are separate numbers: 100 becomes event 46, 101
        // becomes 47 and 116 becomes 48. These are the three ids listed in Binding, and the value
        // from Fire goes back to the control.
        case 100:
            return Fire(46, {field});
        case 101:
            return Fire(47, {field});
        case 116:
            return Fire(48, {field});
        default:  // the name reply (128), 135 and 136 have no declared event
            return 0;
    }
}

const ScriptTypeBinding& buCAccountEditor::Binding() {
    // Pairs a method id with the function that serves it. In the rows below 2000 the getter's id
    // is the setter's plus one, for example 1193 and 1194 for the field.
    static const ScriptMethodPtr methods[] = {
        {1042, FunctionPtr(&ScriptPutEnable<buCAccountEditor>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCAccountEditor>)},
        {1016, FunctionPtr(&AccPutForeColor)},
        {1017, FunctionPtr(&AccGetForeColor)},
        {1018, FunctionPtr(&AccPutBackColor)},
        {1019, FunctionPtr(&AccGetBackColor)},
        {1101, FunctionPtr(&AccPutEditBackColor)},
        {1102, FunctionPtr(&AccGetEditBackColor)},
        {1193, FunctionPtr(&AccPutField)},
        {1194, FunctionPtr(&AccGetField)},
        {1099, FunctionPtr(&AccPutEditorStyle)},
        {1100, FunctionPtr(&AccGetEditorStyle)},
        {1205, FunctionPtr(&AccPutTitleAlign)},
        {1206, FunctionPtr(&AccGetTitleAlign)},
        {1203, FunctionPtr(&AccPutComWait)},
        {1204, FunctionPtr(&AccGetComWait)},
        {11157, FunctionPtr(&AccSetFocusCtrl)},
        {11158, FunctionPtr(&AccShowDropDown)},
        {1191, FunctionPtr(&AccPutTextRequired)},
        {1192, FunctionPtr(&AccGetTextRequired)},
        {11183, FunctionPtr(&AccSetComErrMsg)},
        {1255, FunctionPtr(&AccPutHorzGap)},
        {1256, FunctionPtr(&AccGetHorzGap)},
        {1257, FunctionPtr(&AccPutVertGap)},
        {1258, FunctionPtr(&AccGetVertGap)},
        {11208, FunctionPtr(&AccIsValidData)},
        {11229, FunctionPtr(&AccIsExistInGlobal)},
        {11235, FunctionPtr(&AccGetHandle)},
        {1197, FunctionPtr(&AccPutTitle)},
        {1198, FunctionPtr(&AccGetTitle)},
        {11159, FunctionPtr(&AccSetAccount)},
        {11160, FunctionPtr(&AccGetAccount)},
        {11176, FunctionPtr(&AccGetCount)},
        {11177, FunctionPtr(&AccGetCellText)},
        {11207, FunctionPtr(&AccGetAccountName)},
        {11226, FunctionPtr(&AccSetRawText)},
        {11230, FunctionPtr(&AccIsExistForHTS)},
    };
    // Property ids are counted apart from method ids: 1099 carries an alignment default here but
    // is the EditorStyle setter in the table above. Defaults are given as text, the same form
    // PutPropertyText takes.
    static const ScriptPropertyDefault properties[] = {
        {1097, "Account"},
        {1099, "CALIGN_CENTER"},
        {1006, "CAES_BASICHORZ"},
        {1095, "4294967295"},
        {1096, "1"},
        {1098, "true"},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(7, 0, 0)},
        {1013, MakeColorDefaultText(8, 0, 0)},
        {1113, "2"},
        {1114, "4"},
        {1094, "false"},
        {1027, "true"},
    };
    // An event added to SendCtrlEvent needs its id here too, so that the binding declares it.
    static const int events[] = {48, 46, 47};
    // The counts come from std::size, so a new row needs no second edit. The arrays are static as
    // well, because the binding refers to them after this call has returned.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(events)),
                                           events,
                                           "AccountEditor"};
    return binding;
}

bool buCAccountEditor::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCAccountEditor>(engine, name, Binding());
}

// ---- buCCodeEditor ------------------------------------------------------------------------

int buCCodeEditor::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // The id is taken before creation because the window is created with it, and it is also the
    // return value on success.
    const int id = NextControlId();
    // Recorded before the window exists. The qualified name calls that class's version directly,
    // past an override in a derived class.
    if ((flags & kHiddenFlag) != 0) Uic::put_Visible(0);
    // The design mode is the normal mode with bit 8 added: 2 + 8 = 10.
    const std::uint16_t mode = (flags & 8) != 0 ? 10 : 2;
    // A zero parent gives a null pointer, which makes the creation below fail in an orderly way.
    pal::CWnd* parent_wnd = parent != 0 ? pal::CWnd::FromHandle(parent) : nullptr;
    // The chain stops at the first failure, so Create never sees a null parent. The rectangle
    // wants edges and not sizes: x = 10 with w = 80 gives a right edge of 90. Style, sections and
    // options are read from the object, so values set before creation take effect in the new
    // window.
    const bool made = parent_wnd != nullptr &&
                      CCexContainer::Create(pal::RECT{x, y, x + w, y + h}, parent_wnd,
                                            static_cast<pal::UINT>(id), get_EditorStyle(), get_EditorSect(),
                                            get_EditorStyleEx(), GetOptions(), mode) != 0 &&
                      m_hWnd != 0;
    if (!made) return -1;
    // Only a control that has a window is announced: its WM_DESTROY takes it back.
    SendRegisterNotice(this, parent);
    // The four zeros are ignored because of the two flags; the call raises the window among its
    // siblings without moving or resizing it.
    pal::CWnd::SetWindowPos(pal::wndTop, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
    return id;
}

void buCCodeEditor::put_Tabstop(int v) {
    // The base receives the value even when there is no window yet; only the style changes below
    // need one.
    ncsCUICFoundation::put_Tabstop(v);
    if (m_hWnd == 0 || !IsWindow()) return;
    if (v != 0) {
        // Both styles change together: one makes the editor a TAB stop, the other lets navigation
        // reach the controls inside it.
        ModifyStyle(0, pal::WS_TABSTOP);
        ModifyStyleEx(0, kControlParent);
    } else {
        ModifyStyle(pal::WS_TABSTOP, 0);
        ModifyStyleEx(kControlParent, 0);
    }
}

void buCCodeEditor::NotifyCodeChanged(int reason) {
    // Focus moves on only for reason 1 with the option set. For another reason the event is still
    // fired, with 0 for the move.
    const int move_focus = reason == 1 && GetOption(CCEA_AUTOFOCUS) ? 1 : 0;
    pal::CWnd* parent = pal::CWnd::GetParent();
    // The event carries no arguments, so a script reads the new code back from the control. A
    // missing parent is passed as handle 0.
    FireScriptEvent(this, parent != nullptr ? parent->m_hWnd : 0, GetDlgCtrlID(), 39, {}, move_focus);
}

void buCCodeEditor::PutCharacterCasing(pal::UINT casing) {
    // Valid values are 0, 1 and 2; others are ignored without a report. As the parameter is
    // unsigned, a negative number from a script arrives as a very large one and is ignored too.
    if (casing <= 2) Sect().SetCharacterCasing(static_cast<int>(casing));
}

pal::UINT buCCodeEditor::GetCharacterCasing() {
    // A live edit window is asked for its actual style. Before that the stored editStyle answers,
    // so the casing can be read at design time or before creation.
    const pal::DWORD style = Sect().edit.IsWindow() ? Sect().edit.GetStyle() : Sect().editStyle;
    // Upper case is tested first and would win if both bits were set. The results 1, 2 and 0 are
    // the numbers PutCharacterCasing accepts.
    if ((style & kEsUpper) != 0) return 1;
    if ((style & kEsLower) != 0) return 2;
    return 0;
}

namespace {

// A yes/no option bit of the code editor; `Fallback` decides a text that is neither.
template <std::uint32_t Bit, int Fallback>
constexpr PropertyRow<buCCodeEditor> CodeOptionRow(int id) {
    // Bit is a template argument, so the lambdas can use it without a capture. Writing goes
    // through SetCodeOption and so has the same effect as the script call for that option.
    return prop::Rows<buCCodeEditor>::YesNo<Fallback>(
        id, [](buCCodeEditor& s) { return s.GetOption(Bit); },
        [](buCCodeEditor& s, bool on) { SetCodeOption(&s, Bit, on); });
}

}  // namespace

PropertyTable<buCCodeEditor> buCCodeEditor::PropertyRows() {
    using Row = prop::Rows<buCCodeEditor>;
    // Style and StyleEx are unsigned 64-bit texts while EditorSect is a signed 32-bit one, so
    // their parsers must not be swapped. The yes/no rows differ in the fallback: 1 for the first
    // five options, 0 for the last three.
    static const PropertyRow<buCCodeEditor> rows[] = {
        Row::Colour(
            kBackColor, [](buCCodeEditor& s) { return s.GetBackColor(); },
            [](buCCodeEditor& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Colour(
            kCodeEditSectBackColor, [](buCCodeEditor& s) { return s.get_CodeEditBackColor(); },
            [](buCCodeEditor& s, std::uint32_t v) { s.put_CodeEditBackColor(v); }),
        Row::Text(
            kEditorStyle, [](buCCodeEditor& s) { return UInt64Text(s.get_EditorStyle()); },
            [](buCCodeEditor& s, std::string_view v) { s.put_EditorStyle(LeadingUInt64(v)); }),
        Row::Text(
            kEditorSect,
            [](buCCodeEditor& s) {
                // The value passes through a signed 32-bit type first, so 0x80000000 is printed as
                // "-2147483648" whether long has 32 or 64 bits.
                char buffer[32];
                std::snprintf(buffer, sizeof(buffer), "%ld",
                              static_cast<long>(static_cast<std::int32_t>(s.get_EditorSect())));
                return std::string(buffer);
            },
            [](buCCodeEditor& s, std::string_view v) {
                // Reads back what the getter prints: "-2147483648" becomes 0x80000000 again. The
                // copy into a std::string supplies the terminating zero that atol needs.
                s.put_EditorSect(static_cast<std::uint32_t>(std::atol(std::string(v).c_str())));
            }),
        Row::Text(
            kEditorStyleEx, [](buCCodeEditor& s) { return UInt64Text(s.get_EditorStyleEx()); },
            [](buCCodeEditor& s, std::string_view v) { s.put_EditorStyleEx(LeadingUInt64(v)); }),
        CodeOptionRow<CCEA_AUTOFOCUS, 1>(kAutoFocus),
        CodeOptionRow<CCEA_BLANKENTER, 1>(kBlankEnter),
        CodeOptionRow<CCEA_EXTENDNAMELABEL, 1>(kExtendNameLabel),
        CodeOptionRow<CCEA_EXTENDEDITSECT, 1>(kExtendEditSect),
        CodeOptionRow<CCEA_EXCEPTSUBBUTTONTABSTOP, 1>(kExceptSubButtonTabStop),
        CodeOptionRow<CCEA_READONLY, 0>(kReadOnly),
        CodeOptionRow<CCEA_CLEARCODENAME, 0>(kClearCodeName),
        CodeOptionRow<CCEA_INPUTNEWCODE, 0>(kInputNewCode),
        Row::Enumeration<1009, 0>(
            kCharacterCasing, [](buCCodeEditor& s) { return static_cast<int>(s.GetCharacterCasing()); },
            [](buCCodeEditor& s, int v) { s.Sect().SetCharacterCasing(v); }),
        // Kept for the screen files; the editor always uses it.
        Row::YesNo<1>(
            kUseLatestCode, [](buCCodeEditor&) { return true; }, [](buCCodeEditor&, bool) {}),
    };
    return rows;
}

int buCCodeEditor::GetPropertyText(std::string_view name, std::string* out) {
    // As in the account editor, a name the base class answers never reaches the table.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCCodeEditor::PutPropertyText(std::string_view name, std::string_view value) {
    // Unlike the account editor, this one offers the value to the base class even after a row has
    // taken it. The return value reports only whether the table knew the name.
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    if (ncsCUICFoundation::PutPropertyText(name, value) == 0) Redraw();
    return known;
}

void buCCodeEditor::LoadProperties(IScriptPropertyManager* properties) {
    // UseLatestCode is accepted from stored screens, but its row has an empty setter, so loading
    // it changes nothing through the table.
    LoadListed(this, properties, {"EditorStyle", "EditorSect", "EditorStyleEx", "UseLatestCode"});
}

void buCCodeEditor::OnDesignEdit(std::string name, pal::WPARAM /*word*/, pal::LPARAM text) {
    // Only EditorStyleEx applies a confirmed zero, so its flags can be cleared in the dialog.
    // EditorSect is the one read as signed, matching the text its getter prints.
    static const PickerRow rows[] = {
        {"EditorStyle", "CodeEditor Style", false, false},
        {"EditorSect", "CodeEditor Sect", true, false},
        {"EditorStyleEx", "CodeEditor Extend Style", false, true},
    };
    // The other two dialogs are given the current style as extra information. When the style
    // itself is being edited, 0 is passed and the current style is preselected through the value
    // text.
    const std::uint64_t extra = name == "EditorStyle" ? 0 : get_EditorStyle();
    EditItems(this, 531, name, extra, rows, std::size(rows), text);
}

const ScriptTypeBinding& buCCodeEditor::Binding() {
    // The option rows instantiate the setter and getter templates with the same bit, and the two
    // must stay paired. The setter for 1044 is a wrapper of its own, while its getter is the
    // shared template.
    static const ScriptMethodPtr methods[] = {
        {1042, FunctionPtr(&ScriptPutEnable<buCCodeEditor>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCCodeEditor>)},
        {1044, FunctionPtr(&CexPutTabstop)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCCodeEditor>)},
        {1018, FunctionPtr(&CexPutBackColor)},
        {1019, FunctionPtr(&CexGetBackColor)},
        {11137, FunctionPtr(&CexGetCode)},
        {11138, FunctionPtr(&CexSetCode)},
        {11139, FunctionPtr(&CexSetCodeOpt)},
        {11140, FunctionPtr(&CexModifyStyle)},
        {11141, FunctionPtr(&CexModifySect)},
        {11213, FunctionPtr(&CexModifyStyleEx)},
        {11142, FunctionPtr(&CexFittedWidth)},
        {1159, FunctionPtr(&CexPutStyle)},
        {1160, FunctionPtr(&CexGetStyle)},
        {1169, FunctionPtr(&CexPutStyleEx)},
        {1170, FunctionPtr(&CexGetStyleEx)},
        {1165, FunctionPtr(&CexPutSect)},
        {1166, FunctionPtr(&CexGetSect)},
        {1153, FunctionPtr(&CexPutOption<CCEA_AUTOFOCUS>)},
        {1154, FunctionPtr(&CexGetOption<CCEA_AUTOFOCUS>)},
        {1163, FunctionPtr(&CexPutOption<CCEA_BLANKENTER>)},
        {1164, FunctionPtr(&CexGetOption<CCEA_BLANKENTER>)},
        {1167, FunctionPtr(&CexPutOption<CCEA_EXTENDNAMELABEL>)},
        {1168, FunctionPtr(&CexGetOption<CCEA_EXTENDNAMELABEL>)},
        {1179, FunctionPtr(&CexPutOption<CCEA_EXTENDEDITSECT>)},
        {1180, FunctionPtr(&CexGetOption<CCEA_EXTENDEDITSECT>)},
        {1237, FunctionPtr(&CexPutOption<CCEA_EXCEPTSUBBUTTONTABSTOP>)},
        {1238, FunctionPtr(&CexGetOption<CCEA_EXCEPTSUBBUTTONTABSTOP>)},
        {1263, FunctionPtr(&CexPutOption<CCEA_CLEARCODENAME>)},
        {1264, FunctionPtr(&CexGetOption<CCEA_CLEARCODENAME>)},
        {1265, FunctionPtr(&CexPutOption<CCEA_INPUTNEWCODE>)},
        {1266, FunctionPtr(&CexGetOption<CCEA_INPUTNEWCODE>)},
        {1085, FunctionPtr(&CexPutOption<CCEA_READONLY>)},
        {1086, FunctionPtr(&CexGetOption<CCEA_READONLY>)},
        {1269, FunctionPtr(&CexPutEditBack)},
        {1270, FunctionPtr(&CexGetEditBack)},
        {11189, FunctionPtr(&CexGetText)},
        {11190, FunctionPtr(&CexSetText)},
        {11220, FunctionPtr(&CexIsValidCode)},
        {11221, FunctionPtr(&CexSetValidCode)},
        {11232, FunctionPtr(&CexStopReflection)},
        {11233, FunctionPtr(&CexIsOnReflection)},
        {11266, FunctionPtr(&CexGetItemCode)},
        {11214, FunctionPtr(&CexSetIME)},
        {1075, FunctionPtr(&CexPutCasing)},
        {1076, FunctionPtr(&CexGetCasing)},
    };
    // Yes/no defaults are written as the words "true" and "false", and colours are formatted by
    // MakeColorDefaultText, so the table holds nothing but ids and text.
    static const ScriptPropertyDefault properties[] = {
        {1009, MakeColorDefaultText(7, 0, 0)},
        {1104, MakeColorDefaultText(8, 0, 0)},
        {1051, ""},
        {1053, ""},
        {1083, ""},
        {1077, "true"},
        {1081, "false"},
        {1082, "false"},
        {1088, "false"},
        {1105, "false"},
        {1044, "false"},
        {1117, "false"},
        {1118, "false"},
        {1039, "CCC_NORMAL"},
        {1119, "true"},
        {1070, "true"},
    };
    // The same number is written out in NotifyCodeChanged, and the two must be changed together.
    static const int events[] = {39};
    // Initialised once, after the arrays it points to. The returned reference stays valid for the
    // rest of the program, so the engine can be given it at registration.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(events)),
                                           events,
                                           "CodeEditor"};
    return binding;
}

bool buCCodeEditor::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCCodeEditor>(engine, name, Binding());
}

}  // namespace zelcontrol
