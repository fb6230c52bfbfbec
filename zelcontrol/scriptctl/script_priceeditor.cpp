// The script-bound order-price editor.

#include "script_priceeditor.h"

#include <cstdio>
#include <cstdlib>

#include "numericrows.h"
#include "numericthunks.h"
#include "pal/text.h"
#include "propids.h"
#include "proptable.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Connects an order-price field to scripts along two routes. Script calls come in by number
// through the table in Binding, whose small functions turn the script's strings, flags and
// unsigned values into what the control's own methods take. Properties come in as text through
// GetPropertyText and PutPropertyText, which search this control's rows together with those shared
// with numeric and spin fields. For increment, decimals, initial type and popup button both routes
// end in the same setters. Notices from the control go out again through SendCtrlEvent.
std::uint32_t PrcGetForeColor(buCPriceEditor* self) {
    return self->GetForeColor();
}
std::uint32_t PrcGetBackColor(buCPriceEditor* self) {
    return self->GetBackColor();
}
std::uint32_t PrcGetEditBackColor(buCPriceEditor* self) {
    return self->GetEditBackColor();
}
void PrcPutIncrement(buCPriceEditor* self, double increment) {
    self->SetIncrement(increment);
}
double PrcGetIncrement(buCPriceEditor* self) {
    return self->GetIncrement();
}
void PrcPutDecimals(buCPriceEditor* self, int places) {
    self->SetDecimalPlaces(places);
}
int PrcGetDecimals(buCPriceEditor* self) {
    return self->GetDecimalPlaces();
}
void PrcSetRealData(buCPriceEditor* self, double price) {
    self->SetRealData(price);
}
// The script handles the type as unsigned while the control keeps an int, so setter and getter
// cast in opposite directions.
void PrcPutInitialType(buCPriceEditor* self, pal::UINT type) {
    self->SetInitialValueType(static_cast<int>(type));
}
pal::UINT PrcGetInitialType(buCPriceEditor* self) {
    return static_cast<pal::UINT>(self->GetInitialValueType());
}
// The C string is borrowed from the script's String for this call only; code behind it that wants
// to keep the code needs a copy of its own.
void PrcShowSelect(buCPriceEditor* self, const String& code, double current, double upper, double lower,
                   double last) {
    self->ShowPriceSelectWnd(code.text().c_str(), current, upper, lower, last);
}
void PrcSetBasicData(buCPriceEditor* self, const String& code, double current, double upper, double lower,
                     double last) {
    self->SetBasicData(code.text().c_str(), current, upper, lower, last);
}
void PrcPutPopupButton(buCPriceEditor* self, bool on) {
    self->SetPopupButton(on ? 1 : 0);
}
bool PrcGetPopupButton(buCPriceEditor* self) {
    return self->GetPopupButton() != 0;
}

}  // namespace

// CreateFramed supplies the style, the parent window and the control id; the lambda only makes the
// window and reports whether that worked. It captures the position and size by reference, so it
// may run only while this call is still on the stack.
int buCPriceEditor::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        // The id travels in the argument that a top-level window would use for its menu; for a
        // child window it is the child id. On failure the lambda leaves here, before anything
        // touches the missing window.
        if (CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) == 0)
            return false;
        // On a screen Tab leaves the editor for the next control (126 to the screen); the
        // editor's own button is never a stop of its own.
        SetTabToButton(0);
        return true;
    });
}

// The base class gets the value first, so it is passed on even when there is no window yet. With a
// live window the control-parent style follows the flag: it lets dialog navigation step into this
// window's children, which is how Tab can reach the edit inside.
void buCPriceEditor::put_Tabstop(int v) {
    ncsCUICFoundation::put_Tabstop(v);
    if (m_hWnd == 0 || !IsWindow()) return;
    constexpr pal::DWORD kControlParent = 0x10000;
    if (v != 0) {
        // The first argument names the bits to remove and the second the bits to add, so the two
        // branches are mirror images.
        ModifyStyleEx(0, kControlParent);
    } else {
        ModifyStyleEx(kControlParent, 0);
    }
}

// Text that arrives before the inner edit has its window is dropped here, whereas the kText row
// below passes such text to SetWindowText.
void buCPriceEditor::PutEditText(const char* text) {
    if (m_edit.IsWindow()) CPriceEditor::SetText(text);
}

// Each row joins a property name to a getter and a setter working on the control passed in, never
// on a captured one. That is why a single static table, built on the first call, can serve every
// price editor.
PropertyTable<buCPriceEditor> buCPriceEditor::PropertyRows() {
    using namespace scriptctl;
    using Row = prop::Rows<buCPriceEditor>;
    static const PropertyRow<buCPriceEditor> rows[] = {
        // A field that holds a value formats the new text; an empty one takes it as given.
        Row::Text(
            kText, [](buCPriceEditor& s) { return s.PlainText(); },
            [](buCPriceEditor& s, std::string_view v) {
                // Both conditions must hold for formatting: a live edit window and text already in
                // it. The class-qualified calls pick CPriceEditor's versions and bypass any
                // override.
                if (s.m_edit.IsWindow() && !s.PlainText().empty()) {
                    // A string_view need not end in a null character, so a temporary std::string
                    // supplies the terminated text; it lives until the call returns.
                    s.CPriceEditor::SetText(std::string(v).c_str());
                } else {
                    s.CPriceEditor::SetWindowText(std::string(v).c_str());
                }
            }),
        Row::Integer(
            kDecimalPlaces, [](buCPriceEditor& s) { return s.GetDecimalPlaces(); },
            [](buCPriceEditor& s, int v) { s.SetDecimalPlaces(v); }),
        Row::Own(
            kIncrement,
            [](buCPriceEditor& s, std::string* out) {
                // The decimal places serve as the precision, so the text follows the display
                // setting: an increment of 0.5 with 2 places reads "0.50". A finer increment loses
                // digits in the text only: 0.004 with 2 places reads "0.00" while the stored value
                // stays 0.004.
                char buffer[64];
                pal::SnprintfC(buffer, sizeof(buffer), "%.*f", s.GetDecimalPlaces(), s.GetIncrement());
                *out = buffer;
                return 1;
            },
            [](buCPriceEditor& s, std::string_view value) {
                const std::string text(value);
                s.SetIncrement(pal::AtofC(text.c_str()));
                // Reports the property as handled, whatever number the text gave.
                return 1;
            }),
        Row::YesNo<1>(
            kPopupButton, [](buCPriceEditor& s) { return s.GetPopupButton(); },
            [](buCPriceEditor& s, bool v) { s.SetPopupButton(v ? 1 : 0); }),
        Row::Enumeration<1023, 1>(
            kInitialValueType, [](buCPriceEditor& s) { return s.GetInitialValueType(); },
            [](buCPriceEditor& s, int v) { s.SetInitialValueType(v); }),
        Row::YesNo<1>(
            kAutoFocus, [](buCPriceEditor& s) { return s.m_bAutoFocus; },
            [](buCPriceEditor& s, bool v) { s.m_bAutoFocus = v ? 1 : 0; }),
        Row::YesNo<1>(kEnable, prop::None{},
                      [](buCPriceEditor& s, bool v) {
                          // The same 0 or 1 goes to the editor's own EnableWindow and to the
                          // common put_Enable, so that window and common state change together.
                          // The row has no getter: reading is left to the common properties.
                          const int on = v ? 1 : 0;
                          s.CPriceEditor::EnableWindow(on);
                          s.ncsCUICFoundation::put_Enable(on);
                      }),
    };
    return rows;
}

// Reading asks the common properties first and the tables second; writing goes the other way
// round. A name known to both is therefore read from the common class but written through the
// rows.
int buCPriceEditor::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty({PropertyRows(), NumericFieldRows<buCPriceEditor>(), SpinFieldRows<buCPriceEditor>()},
                        *this, name, out);
}

int buCPriceEditor::PutPropertyText(std::string_view name, std::string_view value) {
    const int known =
        WriteProperty({PropertyRows(), NumericFieldRows<buCPriceEditor>(), SpinFieldRows<buCPriceEditor>()},
                      *this, name, value);
    // A property from the tables redraws here, and so does a name that nobody knew. One that the
    // common class accepted gets no redraw from this method.
    if (known) {
        Redraw();
    } else if (ncsCUICFoundation::PutPropertyText(name, value) == 0) {
        Redraw();
    }
    // Runs on every path, so the edit frame is also refreshed after a common property or an
    // unknown name.
    RefreshEditFrame();
    // 1 stands only for a name found in the tables; a property the common class accepted still
    // gives 0.
    return known ? 1 : 0;
}

// The auto-focus flag is read afresh for each notice, so a change through its property row counts
// from the next notice on.
pal::LRESULT buCPriceEditor::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    return FireNumericFieldEvent(wParam, lParam, m_bAutoFocus);
}

const ScriptTypeBinding& buCPriceEditor::Binding() {
    // Each number ties a script method to the function that carries it out, with the control as
    // first argument. A number paired with the wrong function would still compile, so check both
    // halves when adding a row.
    static const ScriptMethodPtr methods[] = {
        {1042, FunctionPtr(&ScriptPutEnable<buCPriceEditor>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCPriceEditor>)},
        {1044, FunctionPtr(&NumFieldPutTabstop<buCPriceEditor>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCPriceEditor>)},
        {1016, FunctionPtr(&NumFieldPutForeColor<buCPriceEditor>)},
        {1017, FunctionPtr(&PrcGetForeColor)},
        {1018, FunctionPtr(&NumFieldPutBackColor<buCPriceEditor>)},
        {1019, FunctionPtr(&PrcGetBackColor)},
        {1101, FunctionPtr(&NumFieldPutEditBackColor<buCPriceEditor>)},
        {1102, FunctionPtr(&PrcGetEditBackColor)},
        {1038, FunctionPtr(&NumFieldPutTextAlign<buCPriceEditor>)},
        {1039, FunctionPtr(&NumFieldGetTextAlign<buCPriceEditor>)},
        {1097, FunctionPtr(&NumFieldPutSpinStyle<buCPriceEditor>)},
        {1098, FunctionPtr(&NumFieldGetSpinStyle<buCPriceEditor>)},
        {1099, FunctionPtr(&NumFieldPutEditorStyle<buCPriceEditor>)},
        {1100, FunctionPtr(&NumFieldGetEditorStyle<buCPriceEditor>)},
        {1107, FunctionPtr(&PrcPutIncrement)},
        {1108, FunctionPtr(&PrcGetIncrement)},
        {1119, FunctionPtr(&PrcPutDecimals)},
        {1120, FunctionPtr(&PrcGetDecimals)},
        {1121, FunctionPtr(&NumFieldPutSeparator<buCPriceEditor>)},
        {1122, FunctionPtr(&NumFieldGetSeparator<buCPriceEditor>)},
        {11093, FunctionPtr(&PrcSetRealData)},
        {1155, FunctionPtr(&NumFieldPutFullSelection<buCPriceEditor>)},
        {1156, FunctionPtr(&NumFieldGetFullSelection<buCPriceEditor>)},
        {1157, FunctionPtr(&NumFieldPutOneChar<buCPriceEditor>)},
        {1158, FunctionPtr(&NumFieldGetOneChar<buCPriceEditor>)},
        {11135, FunctionPtr(&NumFieldSetSel<buCPriceEditor>)},
        {11136, FunctionPtr(&NumFieldGetSel<buCPriceEditor>)},
        {1085, FunctionPtr(&NumFieldPutReadOnly<buCPriceEditor>)},
        {1086, FunctionPtr(&NumFieldGetReadOnly<buCPriceEditor>)},
        {1191, FunctionPtr(&NumFieldPutTextRequired<buCPriceEditor>)},
        {1192, FunctionPtr(&NumFieldGetTextRequired<buCPriceEditor>)},
        {1213, FunctionPtr(&PrcPutInitialType)},
        {1214, FunctionPtr(&PrcGetInitialType)},
        {1000, FunctionPtr(&NumFieldPutText<buCPriceEditor>)},
        {1001, FunctionPtr(&NumFieldGetText<buCPriceEditor>)},
        {11064, FunctionPtr(&NumFieldGetDisplayText<buCPriceEditor>)},
        {1115, FunctionPtr(&NumFieldPutMaximum<buCPriceEditor>)},
        {1116, FunctionPtr(&NumFieldGetMaximum<buCPriceEditor>)},
        {1117, FunctionPtr(&NumFieldPutMinimum<buCPriceEditor>)},
        {1118, FunctionPtr(&NumFieldGetMinimum<buCPriceEditor>)},
        {11091, FunctionPtr(&PrcShowSelect)},
        {11092, FunctionPtr(&PrcSetBasicData)},
        {1153, FunctionPtr(&NumFieldPutAutoFocus<buCPriceEditor>)},
        {1154, FunctionPtr(&NumFieldGetAutoFocus<buCPriceEditor>)},
        {1271, FunctionPtr(&PrcPutPopupButton)},
        {1272, FunctionPtr(&PrcGetPopupButton)},
    };
    // Defaults are written as text whatever the property's type: numbers, yes/no values and
    // enumeration names alike.
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(7, 0, 0)},
        {1013, MakeColorDefaultText(8, 0, 0)},
        {1023, "CALIGN_RIGHT"},
        {1058, "9999999"},
        {1059, "0"},
        {1062, "0"},
        {1063, "true"},
        {1054, "1"},
        {1050, "CSS_VERTICAL"},
        {1051, "CES_NONE"},
        {1120, "true"},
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
    // The tables are static because the binding keeps pointers into them; the counts come from
    // std::size and follow when rows are added.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(events)),
                                           events,
                                           "PriceEditor"};
    return binding;
}

bool buCPriceEditor::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCPriceEditor>(engine, name, Binding());
}

}  // namespace zelcontrol
