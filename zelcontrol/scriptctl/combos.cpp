// The script-bound combo box, date field and month calendar.

#include "combos.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "../script/scriptprops.h"
#include "propids.h"
#include "proptable.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Event codes the combo types turn into script calls.
constexpr int kEnter = 100;
// These codes arrive in the high word of wParam in SendCtrlEvent, and FireComboEvent turns each
// into an event number for the script, here 101 into 20.
constexpr int kEditFull = 101;
// Becomes script event 11.
constexpr int kSelEndOk = 116;
// Becomes script event 15, with a window handle as its argument.
constexpr int kFocusIn = 120;
// Becomes script event 16, with a window handle as its argument.
constexpr int kFocusOut = 121;

// The common events of the combo types: the focus events get the other window's handle.
int FireComboEvent(int code, pal::LPARAM lParam, int auto_focus,
                   const std::function<int(int, std::initializer_list<EventArg>, int)>& fire) {
    // Filled in for each code, but handed on only with the two focus events; for the others lParam
    // is not used.
    EventArg handle;
    handle.kind = EventArg::HandleRef;
    handle.handle = static_cast<pal::HWND>(lParam);
    // Translates a control code to an event number and leaves the sending to the caller's fire
    // function, so the combo box, the combo label and the date field share one mapping. The third
    // argument is the control's AutoFocus setting.
    switch (code) {
        case kEnter:
            return fire(19, {}, auto_focus);
        case kEditFull:
            return fire(20, {}, auto_focus);
        case kSelEndOk:
            return fire(11, {}, auto_focus);
        case kFocusIn:
            // The focus events pass 0 in place of auto_focus, so the AutoFocus setting has no
            // influence on them.
            return fire(15, {handle}, 0);
        case kFocusOut:
            return fire(16, {handle}, 0);
        default:
            // Codes outside the list reach no script and give 0.
            return 0;
    }
}

// ---- ComboBox wrappers (the templates serve the combo label too) ----------------------------

template <class T>
void CmbPutText(T* self, const String& text) {
    // Goes through PutText, which also remembers the text; the writers of the mask, the items and
    // the code table key use that memory to put the text back.
    self->PutText(text.text());
}
String CmbGetText(buCCombo* self) {
    return String(self->GetEditText());
}
void CmbPutMaskText(buCCombo* self, const String& mask) {
    // Takes the property route instead of setting the mask directly, so the remembered text is set
    // again under the new mask and the control is redrawn.
    self->PutPropertyText("MaskText", mask.text());
}
template <class T>
String CmbGetMaskText(T* self) {
    return String(self->GetEditMaskString());
}
String CmbGetDisplayText(buCCombo* self) {
    // The base class is named explicitly, so this reads the text as CComboEx gives it, apart from
    // GetEditText, which serves the Text property.
    return String(self->CComboEx::GetText());
}
void CmbPutStyle(buCCombo* self, pal::UINT style) {
    // Has an effect only before the window is made; SetStyle ignores the call afterwards.
    self->SetStyle(style);
}
pal::UINT CmbGetStyle(buCCombo* self) {
    return self->GetStyleBits();
}
template <class T>
void CmbPutForeColor(T* self, std::uint32_t color) {
    self->SetForeColor(color);
}
std::uint32_t CmbGetForeColor(buCCombo* self) {
    return self->GetForeColor();
}
template <class T>
void CmbPutBackColor(T* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t CmbGetBackColor(buCCombo* self) {
    return self->GetBackColor();
}
template <class T>
void CmbPutRows(T* self, int rows) {
    self->SetDroppedListRowsCount(rows);
}
template <class T>
int CmbGetRows(T* self) {
    return self->GetDroppedListRowsCount();
}
template <class T>
void CmbPutLimit(T* self, int limit) {
    self->SetLimitText(limit);
}
template <class T>
int CmbGetLimit(T* self) {
    return self->GetLimitText();
}
template <class T>
void CmbPutLeast(T* self, int least) {
    self->SetEditLeastText(least);
}
template <class T>
int CmbGetLeast(T* self) {
    return self->GetEditLeastText();
}
void CmbPutItems(buCCombo* self, const String& items) {
    // Sets the rows directly. The extra steps of the Items property, which are the check for a
    // code table key, restoring the text and taking the focus, belong to the property route only.
    self->SetItemsText(items.text().c_str());
}
template <class T>
String CmbGetItems(T* self) {
    return String(self->GetItemsText());
}
template <class T>
void CmbPutAutoFocus(T* self, bool on) {
    // The controls keep their switches as int while the script sees bool; the pairs of functions
    // from here on convert in both directions.
    self->SetAutoFocus(on ? 1 : 0);
}
template <class T>
bool CmbGetAutoFocus(T* self) {
    return self->GetAutoFocus() != 0;
}
template <class T>
void CmbPutDataVerify(T* self, bool on) {
    self->SetDataVerifyFlag(on ? 1 : 0);
}
template <class T>
bool CmbGetDataVerify(T* self) {
    return self->GetDataVerifyFlag() != 0;
}
void CmbPutCodeTableKey(buCCombo* self, const String& key) {
    // Through the property route, so the remembered text is set again once the control has its new
    // key.
    self->PutPropertyText("CodeTableKey", key.text());
}
template <class T>
String CmbGetCodeTableKey(T* self) {
    return String(self->GetCodeTableKey());
}
template <class T>
void CmbPutIncludePrompt(T* self, bool on) {
    self->SetTextIncludePrompt(on ? 1 : 0);
}
template <class T>
bool CmbGetIncludePrompt(T* self) {
    return self->GetTextIncludePrompt() != 0;
}
template <class T>
void CmbPutTextRequired(T* self, bool on) {
    self->SetTextRequired(on ? 1 : 0);
}
template <class T>
bool CmbGetTextRequired(T* self) {
    return self->GetTextRequired() != 0;
}
template <class T>
void CmbPutField(T* self, int index) {
    self->SetTableFieldIndex(index);
}
template <class T>
int CmbGetField(T* self) {
    return self->GetTableFieldIndex();
}
template <class T>
void CmbPutIme(T* self, pal::UINT mode) {
    // Enumerations cross to the script as unsigned values, while the control works with int.
    self->SetImeMode(static_cast<int>(mode));
}
template <class T>
pal::UINT CmbGetIme(T* self) {
    return static_cast<pal::UINT>(self->GetImeMode());
}
void CmbPutClearText(buCCombo* self, bool on) {
    self->SetDataVerifyFlagClearText(on ? 1 : 0);
}
template <class T>
bool CmbGetClearText(T* self) {
    return self->GetDataVerifyFlagClearText() != 0;
}
template <class T>
int CmbSetCurSel(T* self, int row) {
    return self->SetCurSel(row);
}
template <class T>
int CmbGetCount(T* self) {
    return self->GetCount();
}
template <class T>
int CmbGetCurSel(T* self) {
    return self->GetCurSel();
}
template <class T>
int CmbAddString(T* self, const String& text) {
    return self->AddItem(text.text().c_str());
}
int CmbInsertString(buCCombo* self, int row, const String& text) {
    return self->InsertItem(row, text.text().c_str());
}
template <class T>
void CmbShowDropDown(T* self, bool show) {
    self->ShowDropDown(show ? 1 : 0);
}
String CmbGetLBText(buCCombo* self, int row) {
    // Starts empty, so the script gets an empty string if the control writes nothing for this row.
    std::string text;
    self->GetLBText(row, text);
    return String(text);
}
template <class T>
bool CmbSetColumnCount(T* self, int count) {
    return self->SetColumnCount(count) != 0;
}
template <class T>
int CmbGetColumnCount(T* self) {
    return self->GetColumnCount();
}
template <class T>
void CmbSetCellText(T* self, int row, int column, const String& text) {
    self->SetItemText(row, column, text.text().c_str());
}
String CmbGetCellText(buCCombo* self, int row, int column) {
    std::string text;
    // As with the row text, the string stays empty if the control writes nothing for the cell.
    self->GetItemText(row, column, text);
    return String(text);
}
template <class T>
void CmbResetContent(T* self) {
    self->ResetContent();
}
void CmbSetSel(buCCombo* self, int start, int end) {
    self->SetEditSel(start, end);
}
void CmbGetSel(buCCombo* self, int& start, int& end) {
    // The two references are written to directly, so the script gets both ends of the selection
    // from one call.
    self->GetEditSel(start, end);
}
template <class T>
void CmbSetColumnHidden(T* self, int column, bool hidden) {
    self->SetColumnHidden(column, hidden ? 1 : 0);
}
template <class T>
bool CmbSetMasterColumn(T* self, int column) {
    self->SetDisplayColumn(column);
    // The result is true for any column number and says nothing about whether the column exists.
    return true;
}
template <class T>
int CmbGetMasterColumn(T* self) {
    return self->GetDisplayColumn();
}
int CmbDeleteRow(buCCombo* self, int row) {
    // The row is taken as unsigned, so -1 arrives as 4294967295. DeleteFound tests for a negative
    // row before it makes the same cast.
    return self->DeleteString(static_cast<pal::UINT>(row));
}
template <class T>
int CmbDeleteFound(T* self, int start, int column, const String& text) {
    return self->DeleteFound(start, column, text.text().c_str());
}
int CmbFindString(buCCombo* self, int start, int column, const String& text) {
    // The last argument is 1, as in DeleteFound, so both calls settle on the same row for the same
    // arguments.
    return self->FindItem(start, column, text.text().c_str(), 1);
}
template <class T>
void CmbSortColumn(T* self, int column, pal::UINT type) {
    self->SortItems(column, static_cast<int>(type));
}

// ---- ComboLabel wrappers --------------------------------------------------------------------

String LblGetComboLabelText(buCComboLabel* self) {
    return String(self->GetText());
}
void LblPutMaskText(buCComboLabel* self, String& mask) {
    self->PutPropertyText("MaskText", mask.text());
}
String LblGetDisplayText(buCComboLabel* self) {
    // Reads from the combo box inside the label and names the base class, so the result is the
    // text as CComboEx gives it.
    return String(self->InnerCombo().CComboEx::GetText());
}
void LblPutStyle(buCComboLabel* self, pal::UINT style) {
    // The label has no style bits of its own for this: the value is handed on as the type of its
    // combo.
    self->SetComboType(static_cast<int>(style));
}
pal::UINT LblGetStyle(buCComboLabel* self) {
    return static_cast<pal::UINT>(self->GetComboType());
}
std::uint32_t LblGetForeColor(buCComboLabel* self) {
    return self->GetForeColor();
}
std::uint32_t LblGetBackColor(buCComboLabel* self) {
    return self->GetBackColor();
}
void LblPutComboBackColor(buCComboLabel* self, std::uint32_t color) {
    self->SetComboBackColor(color);
}
std::uint32_t LblGetComboBackColor(buCComboLabel* self) {
    return self->GetComboBackColor();
}
void LblPutItems(buCComboLabel* self, String& items) {
    // Sets the rows directly, without the code table check that the Items property makes.
    self->SetItemsText(items.text().c_str());
}
void LblPutCodeTableKey(buCComboLabel* self, const String& key) {
    // Calls the setter directly. Only the property route puts the remembered text back after a
    // change of key.
    self->SetCodeTableKey(key.text().c_str());
}
void LblPutClearText(buCComboLabel* self, bool on) {
    // Written straight to the inner combo, while the reading side asks the label itself.
    self->InnerCombo().SetDataVerifyFlagClearText(on ? 1 : 0);
}
void LblPutLabelStyle(buCComboLabel* self, pal::UINT style) {
    self->SetLabelTextStyle(static_cast<int>(style));
}
pal::UINT LblGetLabelStyle(buCComboLabel* self) {
    return static_cast<pal::UINT>(self->GetLabelTextStyle());
}
void LblPutLabelAlign(buCComboLabel* self, pal::UINT align) {
    self->SetLabelTextAlign(static_cast<int>(align));
}
pal::UINT LblGetLabelAlign(buCComboLabel* self) {
    return static_cast<pal::UINT>(self->GetLabelTextAlign());
}
void LblSetLabelText(buCComboLabel* self, const String& text) {
    self->SetLabelText(text.text());
}
String LblGetLabelText(buCComboLabel* self) {
    return String(self->LabelText());
}
int LblInsertString(buCComboLabel* self, int row, const String& text) {
    // Gives -1 as long as the inner combo has no window.
    return self->InsertRow(row, text.text().c_str());
}
String LblGetLBText(buCComboLabel* self, int row) {
    return String(self->GetLBText(row));
}
String LblGetCellText(buCComboLabel* self, int row, int column) {
    return String(self->GetItemText(row, column));
}
int LblDeleteRow(buCComboLabel* self, int row) {
    return self->DeleteItem(row);
}
int LblFindString(buCComboLabel* self, int start, int column, const String& text) {
    // Gives -1 both when nothing matches and when the inner combo has no window yet.
    return self->FindRow(start, column, text.text().c_str());
}

// ---- DatePicker wrappers -------------------------------------------------------------------

void DtpPutText(buCComboPopup* self, const String& text) {
    self->SetDateText(text.text().c_str());
}
String DtpGetText(buCComboPopup* self) {
    return String(self->DateText());
}
String DtpGetDisplayText(buCComboPopup* self) {
    pal::CWnd* edit = self->GetEdit();
    // Without an edit control the display text is empty. Otherwise this is the raw window text,
    // while DtpGetText asks the date field for its own text.
    return String(edit != nullptr ? edit->GetWindowText() : std::string());
}
void DtpPutStyle(buCComboPopup* self, pal::UINT style) {
    // Unlike the style of the combo box, this one can change while the window exists; SetStyle
    // then switches the edit between read-only and editable.
    self->SetStyle(style);
}
pal::UINT DtpGetStyle(buCComboPopup* self) {
    return self->GetStyleValue();
}
void DtpPutForeColor(buCComboPopup* self, std::uint32_t color) {
    self->SetForeColor(color);
}
std::uint32_t DtpGetForeColor(buCComboPopup* self) {
    return self->GetForeColor();
}
void DtpPutBackColor(buCComboPopup* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t DtpGetBackColor(buCComboPopup* self) {
    return self->GetBackColor();
}
void DtpPutFormat(buCComboPopup* self, pal::UINT format) {
    self->SetFormat(static_cast<int>(format));
}
pal::UINT DtpGetFormat(buCComboPopup* self) {
    return static_cast<pal::UINT>(self->GetFormat());
}
void DtpPutAutoFocus(buCComboPopup* self, bool on) {
    // The only route from the script to this switch: the AutoFocus row of the property table reads
    // the value and ignores writes.
    self->SetAutoFocus(on ? 1 : 0);
}
bool DtpGetAutoFocus(buCComboPopup* self) {
    return self->GetAutoFocus() != 0;
}
void DtpPutFullSelection(buCComboPopup* self, bool on) {
    self->SetFullSelectionMode(on ? 1 : 0);
}
bool DtpGetFullSelection(buCComboPopup* self) {
    return self->GetFullSelectionMode() != 0;
}
void DtpPutDataVerify(buCComboPopup* self, bool on) {
    self->SetDataVerify(on ? 1 : 0);
}
bool DtpGetDataVerify(buCComboPopup* self) {
    return self->GetDataVerify() != 0;
}
void DtpPutIncludePrompt(buCComboPopup* self, bool on) {
    self->SetTextIncludePrompt(on ? 1 : 0);
}
bool DtpGetIncludePrompt(buCComboPopup* self) {
    return self->GetTextIncludePrompt() != 0;
}
void DtpPutTextRequired(buCComboPopup* self, bool on) {
    self->SetTextRequired(on ? 1 : 0);
}
bool DtpGetTextRequired(buCComboPopup* self) {
    return self->GetTextRequired() != 0;
}
void DtpPutClearText(buCComboPopup* self, bool on) {
    self->SetClearInvalidText(on ? 1 : 0);
}
bool DtpGetClearText(buCComboPopup* self) {
    return self->GetClearInvalidText() != 0;
}
void DtpShowDropDown(buCComboPopup* self, bool show) {
    self->ShowCalendar(show ? 1 : 0);
}
void DtpSetSel(buCComboPopup* self, int start, int end) {
    self->SetEditSel(start, end);
}
void DtpGetSel(buCComboPopup* self, int& start, int& end) {
    self->GetEditSel(start, end);
}
bool DtpSetDateTime(buCComboPopup* self, const vdprte::DateTime& date) {
    // False when the date is not valid or the field is not in the CDPT_DATE format; the shown date
    // then stays.
    return self->SetDateTime(date);
}
vdprte::DateTime DtpGetDateTime(buCComboPopup* self) {
    // The script has to look at bValid, because a field that holds no full date still returns an
    // object.
    return self->GetDateTime();
}
void DtpSetDate(buCComboPopup* self, int year, int month, int day) {
    self->SetDate(year, month, day);
}

// ---- CalendarCtrl wrappers -----------------------------------------------------------------

bool CalSetDate(buCCalendarCtrl* self, const String& text) {
    // Expects exactly eight characters in the order year, month, day, such as 20240305, and gives
    // false for any other length.
    return self->SetDateText(text.text());
}
String CalGetDate(buCCalendarCtrl* self) {
    return String(self->GetDateText());
}
String CalGetDayName(buCCalendarCtrl* self) {
    return String(self->GetDayOfWeekName());
}

// The properties the combo box and the combo label read and write with the same members.
template <class T>
PropertyTable<T> ComboFieldRows() {
    using Row = prop::Rows<T>;
    // As this is a template, each of the two types gets its own static table. A row works for both
    // only because they have members of the same names; a property whose members differ belongs in
    // the PropertyRows of the type concerned. ReadProperty and WriteProperty are given this table
    // together with that one.
    static const PropertyRow<T> rows[] = {
        Row::Colour(
            kForeColor, [](T& s) { return s.GetForeColor(); },
            [](T& s, std::uint32_t v) { s.SetForeColor(v); }),
        Row::Colour(
            kBackColor, [](T& s) { return s.GetBackColor(); },
            [](T& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::Integer(
            kDroppedRows, [](T& s) { return s.GetDroppedListRowsCount(); },
            [](T& s, int v) { s.SetDroppedListRowsCount(v); }),
        Row::Integer(
            kLeastText, [](T& s) { return s.GetEditLeastText(); },
            [](T& s, int v) { s.SetEditLeastText(v); }),
        Row::Integer(
            kLimitText, [](T& s) { return s.GetLimitText(); }, [](T& s, int v) { s.SetLimitText(v); }),
        Row::template YesNo<0>(
            kTextRequired, [](T& s) { return s.GetTextRequired(); },
            [](T& s, bool v) { s.SetTextRequired(v ? 1 : 0); }),
        Row::Integer(
            kTableFieldIndex, [](T& s) { return s.GetTableFieldIndex(); },
            [](T& s, int v) { s.SetTableFieldIndex(v); }),
        Row::template YesNo<0>(
            kTextIncludePrompt, [](T& s) { return s.GetTextIncludePrompt(); },
            [](T& s, bool v) { s.SetTextIncludePrompt(v ? 1 : 0); }),
        Row::template Enumeration<1025, 0>(
            kIme, [](T& s) { return s.GetImeMode(); }, [](T& s, int v) { s.SetImeMode(v); }),
        Row::template YesNo<1>(
            kAutoFocus, [](T& s) { return s.GetAutoFocus(); },
            [](T& s, bool v) { s.SetAutoFocus(v ? 1 : 0); }),
    };
    return rows;
}

}  // namespace

// ---- buCCombo -----------------------------------------------------------------------------

int buCCombo::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // m_nStyle is merged into the window style at this point, so a later change of that member
    // does not alter the window that was made.
    return CreateFramed(
        parent, flags, kStyleTabStop | m_nStyle, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
            // Create takes a rectangle with right and bottom edges instead of a size: x 10, y 20,
            // w 100 and h 24 become 10,20,110,44.
            return CComboEx::Create(style, pal::RECT{x, y, x + w, y + h}, wnd, static_cast<pal::UINT>(id)) !=
                   0;
        });
}

// Only Style is fetched here, because its bits count at the moment the window is made. The check
// with HasProperty keeps the default style when the manager has no such entry.
void buCCombo::LoadProperties(IScriptPropertyManager* properties) {
    if (properties != nullptr && properties->HasProperty("Style") != 0)
        PutPropertyText("Style", properties->GetValue("Style", 0));
}

// Takes effect only before the window exists, and only for the two known styles; any other value
// leaves the earlier one in place.
void buCCombo::SetStyle(pal::UINT style) {
    if (m_hWnd != 0 && IsWindow()) return;
    if (style == CCBT_DROPDOWN || style == CCBT_DROPDOWNLIST) m_nStyle = style;
}

void buCCombo::PutText(std::string_view text) {
    // A copy is needed for two reasons: a string_view need not end in a zero as SetText expects,
    // and the table rows set this text again after they change the items, the mask or the code
    // table key.
    m_strLastText = std::string(text);
    // The control is emptied first, so the new text is set on an empty field and not over the old
    // content.
    SetText("");
    SetText(m_strLastText.c_str());
}

// Searches from start in one column and deletes the row found. The result is -1 when nothing
// matches, otherwise whatever DeleteString returns.
int buCCombo::DeleteFound(int start, int column, const char* text) {
    const int row = FindItem(start, column, text, 1);
    return row < 0 ? -1 : DeleteString(static_cast<pal::UINT>(row));
}

PropertyTable<buCCombo> buCCombo::PropertyRows() {
    using Row = prop::Rows<buCCombo>;
    // Holds the properties whose handling is special to the combo box; the plain ones are in
    // ComboFieldRows.
    static const PropertyRow<buCCombo> rows[] = {
        Row::Text(
            kText, [](buCCombo& s) { return s.GetEditText(); },
            [](buCCombo& s, std::string_view v) { s.PutText(v); }),
        // The rows of a combo box bound to a code table come from the table.
        Row::Text(
            kItems, [](buCCombo& s) { return s.GetItemsText(); },
            [](buCCombo& s, std::string_view v) {
                // With a key set, the new items are dropped without any sign to the caller, so the
                // order of assignments matters: items first and key second are both applied, while
                // items after the key are not.
                if (s.GetCodeTableKey().empty()) {
                    s.SetItemsText(std::string(v).c_str());
                    // Sets the remembered text again, so the field keeps its value across the
                    // change of rows.
                    s.SetText(s.m_strLastText.c_str());
                    // Giving the control new items through this property also moves the focus to
                    // it. The base class is named to pick its version of SetFocus.
                    s.ncsCUICFoundation::SetFocus();
                }
            }),
        Row::Text(
            kMaskText, [](buCCombo& s) { return s.GetEditMaskString(); },
            [](buCCombo& s, std::string_view v) {
                // The view is copied into a string because the setter wants text that ends in a
                // zero.
                s.SetEditMaskedText(std::string(v).c_str());
                // Runs after the mask is in place, so the text is formed by the new mask and not
                // by the old one.
                s.SetText(s.m_strLastText.c_str());
            }),
        // The bits count when the window is made; a window that exists keeps its style.
        Row::Enumeration<1003, 2>(
            kStyle, [](buCCombo& s) { return static_cast<int>(s.m_nStyle); },
            [](buCCombo& s, int v) { s.m_nStyle = static_cast<pal::UINT>(v); }),
        Row::YesNo<0>(
            kClearText, [](buCCombo& s) { return s.GetDataVerifyFlagClearText(); },
            [](buCCombo& s, bool v) { s.SetDataVerifyFlagClearText(v ? 1 : 0); }),
        Row::Text(
            kCodeTableKey, [](buCCombo& s) { return s.GetCodeTableKey(); },
            [](buCCombo& s, std::string_view v) {
                s.SetCodeTableKey(std::string(v).c_str());
                // Must come after the key, so that the text is set while the new key is in force.
                s.SetText(s.m_strLastText.c_str());
            }),
    };
    return rows;
}

// The base class gets the first chance at the name; only then are the two tables searched. 1 means
// that the property is known.
int buCCombo::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty({PropertyRows(), ComboFieldRows<buCCombo>()}, *this, name, out);
}

int buCCombo::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) {
        // A property taken by the base class can still affect the inner frame, so it is refreshed
        // on this path too, though only when there is a window.
        if (m_hWnd != 0) RefreshInnerFrame();
        return 1;
    }
    // The result is held back until the control has been redrawn and its frame refreshed; both
    // happen for an unknown name as well.
    const int known = WriteProperty({PropertyRows(), ComboFieldRows<buCCombo>()}, *this, name, value);
    Redraw();
    if (m_hWnd != 0) RefreshInnerFrame();
    return known;
}

pal::LRESULT buCCombo::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The code is in the high word of wParam. The lambda only hands the call to Fire of this
    // object, so FireComboEvent needs no knowledge of the control's type.
    return FireComboEvent(pal::HIWORD(wParam), lParam, m_bAutoFocus,
                          [this](int event, std::initializer_list<EventArg> args, int focus) {
                              return Fire(event, args, focus);
                          });
}

const ScriptTypeBinding& buCCombo::Binding() {
    // Pairs each method number with a wrapper. Put and get usually have neighbouring numbers, such
    // as 1056 and 1057 for the number of rows. A wrapper template has to be named with its type
    // here, which is also what makes the compiler generate it.
    static const ScriptMethodPtr methods[] = {
        {1000, FunctionPtr(&CmbPutText<buCCombo>)},
        {1001, FunctionPtr(&CmbGetText)},
        {1002, FunctionPtr(&CmbPutMaskText)},
        {1003, FunctionPtr(&CmbGetMaskText<buCCombo>)},
        {11064, FunctionPtr(&CmbGetDisplayText)},
        {1010, FunctionPtr(&CmbPutStyle)},
        {1011, FunctionPtr(&CmbGetStyle)},
        {1016, FunctionPtr(&CmbPutForeColor<buCCombo>)},
        {1017, FunctionPtr(&CmbGetForeColor)},
        {1018, FunctionPtr(&CmbPutBackColor<buCCombo>)},
        {1019, FunctionPtr(&CmbGetBackColor)},
        {1056, FunctionPtr(&CmbPutRows<buCCombo>)},
        {1057, FunctionPtr(&CmbGetRows<buCCombo>)},
        {1062, FunctionPtr(&CmbPutLimit<buCCombo>)},
        {1063, FunctionPtr(&CmbGetLimit<buCCombo>)},
        {1064, FunctionPtr(&CmbPutLeast<buCCombo>)},
        {1065, FunctionPtr(&CmbGetLeast<buCCombo>)},
        {1081, FunctionPtr(&CmbPutItems)},
        {1082, FunctionPtr(&CmbGetItems<buCCombo>)},
        {1153, FunctionPtr(&CmbPutAutoFocus<buCCombo>)},
        {1154, FunctionPtr(&CmbGetAutoFocus<buCCombo>)},
        {1183, FunctionPtr(&CmbPutDataVerify<buCCombo>)},
        {1184, FunctionPtr(&CmbGetDataVerify<buCCombo>)},
        {1185, FunctionPtr(&CmbPutCodeTableKey)},
        {1186, FunctionPtr(&CmbGetCodeTableKey<buCCombo>)},
        {1187, FunctionPtr(&CmbPutIncludePrompt<buCCombo>)},
        {1188, FunctionPtr(&CmbGetIncludePrompt<buCCombo>)},
        {1191, FunctionPtr(&CmbPutTextRequired<buCCombo>)},
        {1192, FunctionPtr(&CmbGetTextRequired<buCCombo>)},
        {1247, FunctionPtr(&CmbPutField<buCCombo>)},
        {1248, FunctionPtr(&CmbGetField<buCCombo>)},
        {1253, FunctionPtr(&CmbPutIme<buCCombo>)},
        {1254, FunctionPtr(&CmbGetIme<buCCombo>)},
        {1276, FunctionPtr(&CmbPutClearText)},
        {1277, FunctionPtr(&CmbGetClearText<buCCombo>)},
        {11000, FunctionPtr(&CmbSetCurSel<buCCombo>)},
        {11034, FunctionPtr(&CmbGetCount<buCCombo>)},
        {11001, FunctionPtr(&CmbGetCurSel<buCCombo>)},
        {11005, FunctionPtr(&CmbAddString<buCCombo>)},
        {11212, FunctionPtr(&CmbInsertString)},
        {11035, FunctionPtr(&CmbShowDropDown<buCCombo>)},
        {11036, FunctionPtr(&CmbGetLBText)},
        {11037, FunctionPtr(&CmbSetColumnCount<buCCombo>)},
        {11038, FunctionPtr(&CmbGetColumnCount<buCCombo>)},
        {11040, FunctionPtr(&CmbSetCellText<buCCombo>)},
        {11041, FunctionPtr(&CmbGetCellText)},
        {11094, FunctionPtr(&CmbResetContent<buCCombo>)},
        {11135, FunctionPtr(&CmbSetSel)},
        {11136, FunctionPtr(&CmbGetSel)},
        {11152, FunctionPtr(&CmbSetColumnHidden<buCCombo>)},
        {11153, FunctionPtr(&CmbSetMasterColumn<buCCombo>)},
        {11154, FunctionPtr(&CmbGetMasterColumn<buCCombo>)},
        {11209, FunctionPtr(&CmbDeleteRow)},
        {11210, FunctionPtr(&CmbDeleteFound<buCCombo>)},
        {11211, FunctionPtr(&CmbFindString)},
        {11236, FunctionPtr(&CmbSortColumn<buCCombo>)},
        {1042, FunctionPtr(&ScriptPutEnable<buCCombo>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCCombo>)},
        {1044, FunctionPtr(&ScriptPutTabstop<buCCombo>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCCombo>)},
    };
    // Property numbers are a separate series from the method numbers above: 1042 is a property
    // with an empty default here, while method 1042 is ScriptPutEnable. The colour defaults are
    // built as text by MakeColorDefaultText.
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1042, ""},
        {1002, ""},
        {1004, "CCBT_DROPDOWN"},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(8, 0, 0)},
        {1033, "10"},
        {1036, "0"},
        {1035, "100"},
        {1122, "false"},
        {1094, "false"},
        {1090, ""},
        {1110, "1"},
        {1091, "false"},
        {1112, "CIME_DEFAULT"},
        {1077, "true"},
        {1027, "true"},
        {1070, "true"},
    };
    // The five numbers that FireComboEvent can send. A new event there also has to be added here,
    // and the count 5 in the binding is a plain number that must follow.
    static const int events[] = {11, 19, 20, 15, 16};
    // Holds pointers to the arrays above, so all of them are static. It is set up on the first
    // call, and later calls return the same object.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           5,
                                           events,
                                           "ComboBox"};
    return binding;
}

bool buCCombo::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCCombo>(engine, name, Binding());
}

// ---- buCComboLabel ------------------------------------------------------------------------

int buCComboLabel::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // The label is a plain window of its own with the combo inside it, so no combo style goes into
    // the window style; the type is set with SetComboType instead. CreateEx takes width and
    // height, so no rectangle is worked out.
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) != 0;
    });
}

void buCComboLabel::LoadProperties(IScriptPropertyManager* properties) {
    // Reads Style alone and leaves the combo type as it is when the manager has no such entry.
    if (properties != nullptr && properties->HasProperty("Style") != 0)
        PutPropertyText("Style", properties->GetValue("Style", 0));
}

void buCComboLabel::PutText(std::string_view text) {
    // Kept for the same purpose as in the combo box: the writers of the items, mask and code table
    // key end by setting this text again.
    m_strLastText = std::string(text);
    SetText("");
    SetText(m_strLastText.c_str());
}

int buCComboLabel::InsertRow(int row, const char* text) {
    // The rows live in the inner combo, so without its window there is nowhere to insert and the
    // result is -1.
    return InnerCombo().IsWindow() ? InnerCombo().InsertItem(row, text) : -1;
}

int buCComboLabel::FindRow(int start, int column, const char* text) {
    // The same guard as in InsertRow. Since -1 is also the answer for no match, DeleteFound needs
    // just one test for both cases.
    return InnerCombo().IsWindow() ? InnerCombo().FindItem(start, column, text, 1) : -1;
}

// Finds the row with FindRow and deletes it through the label's own DeleteItem. -1 means that
// nothing was deleted because no row was found.
int buCComboLabel::DeleteFound(int start, int column, const char* text) {
    const int row = FindRow(start, column, text);
    return row < 0 ? -1 : DeleteItem(row);
}

PropertyTable<buCComboLabel> buCComboLabel::PropertyRows() {
    using Row = prop::Rows<buCComboLabel>;
    // Differs from the table of the combo box in that the style goes through SetComboType and that
    // there are rows for the label text and for the back colour of the inner combo.
    static const PropertyRow<buCComboLabel> rows[] = {
        Row::Text(
            kText, [](buCComboLabel& s) { return s.GetText(); },
            [](buCComboLabel& s, std::string_view v) { s.PutText(v); }),
        // The rows of a combo bound to a code table come from the table.
        Row::Text(
            kItems, [](buCComboLabel& s) { return s.GetItemsText(); },
            [](buCComboLabel& s, std::string_view v) {
                // New items are ignored while a code table key is set, so a script that wants its
                // own rows has to assign them while the key is empty.
                if (s.GetCodeTableKey().empty()) {
                    s.SetItemsText(std::string(v).c_str());
                    // Replacing the rows must not lose the value, so the remembered text is set
                    // once more.
                    s.SetText(s.m_strLastText.c_str());
                    s.ncsCUICFoundation::SetFocus();
                }
            }),
        Row::Text(
            kMaskText, [](buCComboLabel& s) { return s.GetEditMaskString(); },
            [](buCComboLabel& s, std::string_view v) {
                s.SetEditMaskedText(std::string(v).c_str());
                // Follows the mask, so that the remembered text is shown in its new form.
                s.SetText(s.m_strLastText.c_str());
            }),
        Row::Enumeration<1003, 2>(
            kStyle, [](buCComboLabel& s) { return s.GetComboType(); },
            [](buCComboLabel& s, int v) { s.SetComboType(v); }),
        Row::Colour(
            kComboBackColor, [](buCComboLabel& s) { return s.GetComboBackColor(); },
            [](buCComboLabel& s, std::uint32_t v) { s.SetComboBackColor(v); }),
        Row::YesNo<0>(
            kClearText, [](buCComboLabel& s) { return s.GetDataVerifyFlagClearText(); },
            [](buCComboLabel& s, bool v) { s.InnerCombo().SetDataVerifyFlagClearText(v ? 1 : 0); }),
        Row::Text(
            kCodeTableKey, [](buCComboLabel& s) { return s.GetCodeTableKey(); },
            [](buCComboLabel& s, std::string_view v) {
                s.SetCodeTableKey(std::string(v).c_str());
                // Set again under the new key, which is why it stands after the setter.
                s.SetText(s.m_strLastText.c_str());
            }),
        Row::Enumeration<1019, 0>(
            kLabelTextStyle, [](buCComboLabel& s) { return s.GetLabelTextStyle(); },
            [](buCComboLabel& s, int v) { s.SetLabelTextStyle(v); }),
        Row::Enumeration<1007, 0>(
            kLabelTextAlign, [](buCComboLabel& s) { return s.GetLabelTextAlign(); },
            [](buCComboLabel& s, int v) { s.SetLabelTextAlign(v); }),
    };
    return rows;
}

// Asks the base class first and then both tables, the label's own and the one shared with the
// combo box.
int buCComboLabel::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty({PropertyRows(), ComboFieldRows<buCComboLabel>()}, *this, name, out);
}

int buCComboLabel::PutPropertyText(std::string_view name, std::string_view value) {
    // A property known to the base class ends here with no Redraw from this method; a name that
    // reaches the tables leads to one, known or not.
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty({PropertyRows(), ComboFieldRows<buCComboLabel>()}, *this, name, value);
    Redraw();
    return known;
}

pal::LRESULT buCComboLabel::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    // Uses the mapping shared with the combo box, so a script sees the same event numbers from
    // both controls.
    return FireComboEvent(pal::HIWORD(wParam), lParam, m_bAutoFocus,
                          [this](int event, std::initializer_list<EventArg> args, int focus) {
                              return Fire(event, args, focus);
                          });
}

const ScriptTypeBinding& buCComboLabel::Binding() {
    // Uses the Cmb templates where the label has the same members as the combo box, and the Lbl
    // functions where the call goes to the inner combo or has another signature. Numbers shared
    // with the combo box stand for the same operation, so a script call keeps its number across
    // both types.
    static const ScriptMethodPtr methods[] = {
        {1000, FunctionPtr(&CmbPutText<buCComboLabel>)},
        {1001, FunctionPtr(&LblGetComboLabelText)},
        {1002, FunctionPtr(&LblPutMaskText)},
        {1003, FunctionPtr(&CmbGetMaskText<buCComboLabel>)},
        {11064, FunctionPtr(&LblGetDisplayText)},
        {1010, FunctionPtr(&LblPutStyle)},
        {1011, FunctionPtr(&LblGetStyle)},
        {1016, FunctionPtr(&CmbPutForeColor<buCComboLabel>)},
        {1017, FunctionPtr(&LblGetForeColor)},
        {1018, FunctionPtr(&CmbPutBackColor<buCComboLabel>)},
        {1019, FunctionPtr(&LblGetBackColor)},
        {1103, FunctionPtr(&LblPutComboBackColor)},
        {1104, FunctionPtr(&LblGetComboBackColor)},
        {1056, FunctionPtr(&CmbPutRows<buCComboLabel>)},
        {1057, FunctionPtr(&CmbGetRows<buCComboLabel>)},
        {1062, FunctionPtr(&CmbPutLimit<buCComboLabel>)},
        {1063, FunctionPtr(&CmbGetLimit<buCComboLabel>)},
        {1064, FunctionPtr(&CmbPutLeast<buCComboLabel>)},
        {1065, FunctionPtr(&CmbGetLeast<buCComboLabel>)},
        {1081, FunctionPtr(&LblPutItems)},
        {1082, FunctionPtr(&CmbGetItems<buCComboLabel>)},
        {1153, FunctionPtr(&CmbPutAutoFocus<buCComboLabel>)},
        {1154, FunctionPtr(&CmbGetAutoFocus<buCComboLabel>)},
        {1173, FunctionPtr(&LblPutLabelStyle)},
        {1174, FunctionPtr(&LblGetLabelStyle)},
        {1175, FunctionPtr(&LblPutLabelAlign)},
        {1176, FunctionPtr(&LblGetLabelAlign)},
        {1183, FunctionPtr(&CmbPutDataVerify<buCComboLabel>)},
        {1184, FunctionPtr(&CmbGetDataVerify<buCComboLabel>)},
        {1185, FunctionPtr(&LblPutCodeTableKey)},
        {1186, FunctionPtr(&CmbGetCodeTableKey<buCComboLabel>)},
        {1187, FunctionPtr(&CmbPutIncludePrompt<buCComboLabel>)},
        {1188, FunctionPtr(&CmbGetIncludePrompt<buCComboLabel>)},
        {1191, FunctionPtr(&CmbPutTextRequired<buCComboLabel>)},
        {1192, FunctionPtr(&CmbGetTextRequired<buCComboLabel>)},
        {1247, FunctionPtr(&CmbPutField<buCComboLabel>)},
        {1248, FunctionPtr(&CmbGetField<buCComboLabel>)},
        {1253, FunctionPtr(&CmbPutIme<buCComboLabel>)},
        {1254, FunctionPtr(&CmbGetIme<buCComboLabel>)},
        {1276, FunctionPtr(&LblPutClearText)},
        {1277, FunctionPtr(&CmbGetClearText<buCComboLabel>)},
        {11167, FunctionPtr(&LblSetLabelText)},
        {11168, FunctionPtr(&LblGetLabelText)},
        {11000, FunctionPtr(&CmbSetCurSel<buCComboLabel>)},
        {11034, FunctionPtr(&CmbGetCount<buCComboLabel>)},
        {11001, FunctionPtr(&CmbGetCurSel<buCComboLabel>)},
        {11005, FunctionPtr(&CmbAddString<buCComboLabel>)},
        {11212, FunctionPtr(&LblInsertString)},
        {11035, FunctionPtr(&CmbShowDropDown<buCComboLabel>)},
        {11036, FunctionPtr(&LblGetLBText)},
        {11037, FunctionPtr(&CmbSetColumnCount<buCComboLabel>)},
        {11038, FunctionPtr(&CmbGetColumnCount<buCComboLabel>)},
        {11040, FunctionPtr(&CmbSetCellText<buCComboLabel>)},
        {11041, FunctionPtr(&LblGetCellText)},
        {11094, FunctionPtr(&CmbResetContent<buCComboLabel>)},
        {11152, FunctionPtr(&CmbSetColumnHidden<buCComboLabel>)},
        {11153, FunctionPtr(&CmbSetMasterColumn<buCComboLabel>)},
        {11154, FunctionPtr(&CmbGetMasterColumn<buCComboLabel>)},
        {11209, FunctionPtr(&LblDeleteRow)},
        {11210, FunctionPtr(&CmbDeleteFound<buCComboLabel>)},
        {11211, FunctionPtr(&LblFindString)},
        {11236, FunctionPtr(&CmbSortColumn<buCComboLabel>)},
        {1042, FunctionPtr(&ScriptPutEnable<buCComboLabel>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCComboLabel>)},
        {1044, FunctionPtr(&ScriptPutTabstop<buCComboLabel>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCComboLabel>)},
    };
    // There are two back colours here: 1009 for the label, with colour 7 as default, and 1014 for
    // the inner combo, with colour 8, the value that 1009 has for the combo box.
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1042, ""},
        {1002, ""},
        {1004, "CCBT_DROPDOWN"},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(7, 0, 0)},
        {1014, MakeColorDefaultText(8, 0, 0)},
        {1085, "CCLS_CURVALUE"},
        {1086, "CALIGN_LEFT"},
        {1033, "10"},
        {1036, "0"},
        {1035, "100"},
        {1122, "false"},
        {1094, "false"},
        {1090, ""},
        {1110, "1"},
        {1091, "false"},
        {1112, "CIME_DEFAULT"},
        {1077, "true"},
        {1027, "true"},
        {1070, "true"},
    };
    static const int events[] = {11, 19, 20, 15, 16};
    // The counts are taken from the arrays, the events included, so a longer list needs no further
    // change here.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(events)),
                                           events,
                                           "ComboLabel"};
    return binding;
}

bool buCComboLabel::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCComboLabel>(engine, name, Binding());
}

// ---- buCComboPopup ------------------------------------------------------------------------

int buCComboPopup::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // m_nStyle is not merged into the window style, unlike in the combo box: for the date field it
    // decides between read-only and editable.
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) != 0;
    });
}

void buCComboPopup::SetStyle(pal::UINT style) {
    // Stored first and in all cases, so the value is kept even when there is no window to apply it
    // to.
    m_nStyle = style;
    if (m_hWnd == 0 || !IsWindow()) return;
    // With this style the user can pick a date but not type one, so the edit becomes read-only. A
    // value other than the two known ones is stored but leaves the read-only state unchanged.
    if (style == CCBT_DROPDOWNLIST) {
        SetReadOnly(1);
    } else if (style == CCBT_DROPDOWN) {
        SetReadOnly(0);
    }
}

// Writes the date as text of eight digits and hands it to SetDateText. It refuses an invalid date
// and any format other than CDPT_DATE, because the shorter formats do not hold a full date.
bool buCComboPopup::SetDateTime(const vdprte::DateTime& date) {
    if (!date.bValid || GetFormat() != zelcontrol::CDPT_DATE) return false;
    char text[32];
    // The zero padding gives each part its fixed place: year 2024, month 3, day 5 become 20240305,
    // which GetDateTime can cut apart again.
    std::snprintf(text, sizeof(text), "%04d%02d%02d", date.nYear, date.nMonth, date.nDay);
    SetDateText(text);
    return true;
}

// Reads the date back from the text by position and sets bValid only when the first eight
// characters are digits.
vdprte::DateTime buCComboPopup::GetDateTime() {
    vdprte::DateTime date;
    const std::string text = DateText();
    // When all characters are digits, find_first_not_of gives npos, which is far above 8, so the
    // test passes. 202403 fails on its length of 6, and 2024-305 fails because the hyphen is at
    // position 4. In both cases the date is returned just as it was constructed.
    if (text.size() < 8 || text.find_first_not_of("0123456789") < 8) return date;
    // The parts are cut at fixed places: 20240305 gives 2024 from position 0, 03 from position 4
    // and 05 from position 6. Characters after the eighth are not used.
    date.nYear = std::atoi(text.substr(0, 4).c_str());
    date.nMonth = std::atoi(text.substr(4, 2).c_str());
    date.nDay = std::atoi(text.substr(6, 2).c_str());
    date.bValid = true;
    return date;
}

std::string buCComboPopup::DateText() {
    std::string text;
    // The base class fills a string passed by reference; naming the class picks its version of
    // GetText.
    CComboPopupEx::GetText(text);
    return text;
}

PropertyTable<buCComboPopup> buCComboPopup::PropertyRows() {
    using Row = prop::Rows<buCComboPopup>;
    static const PropertyRow<buCComboPopup> rows[] = {
        Row::Text(
            kText, [](buCComboPopup& s) { return s.DateText(); },
            [](buCComboPopup& s, std::string_view v) {
                // With a mask the value is treated as a date and goes through SetDateText; without
                // one it is put into the window as plain text.
                if (!s.GetMaskText().empty()) {
                    s.SetDateText(std::string(v).c_str());
                } else {
                    s.SetWindowText(std::string(v));
                }
            }),
        Row::Enumeration<1003, 2>(
            kStyle, [](buCComboPopup& s) { return static_cast<int>(s.m_nStyle); },
            [](buCComboPopup& s, int v) {
                const int style = v;
                // Filters out other values before SetStyle, which would store them.
                if (style == CCBT_DROPDOWN || style == CCBT_DROPDOWNLIST)
                    s.SetStyle(static_cast<pal::UINT>(style));
            }),
        // The shown date stays and takes the new form: the date text is cut or completed
        // to what the new form reads (year, month and day; year and period; year).
        Row::Enumeration<1012, 0>(
            kFormat, [](buCComboPopup& s) { return s.GetFormat(); },
            [](buCComboPopup& s, int v) {
                // Read before SetFormat, since the text has to be fetched while the old format
                // still applies.
                std::string date = s.DateText();
                const int format = v;
                s.SetFormat(format);
                // An empty date or one of blanks only is left alone; completing it would turn an
                // empty field into one with a date.
                if (!date.empty() && date.find_first_not_of(' ') != std::string::npos) {
                    // The number of digits that the new format reads: 8 for format 0, 6 for 1 and
                    // 2, 4 for 3. With any higher format the length stays as it is, so nothing is
                    // cut or added.
                    const std::size_t wanted = format == 0   ? 8
                                               : format == 3 ? 4
                                               : format <= 2 ? 6
                                                             : date.size();
                    // Cuts from the right, so the year survives longest: 20240305 becomes 202403
                    // in a format of six digits and 2024 in format 3.
                    if (date.size() > wanted) date.resize(wanted);
                    // Adds two digits at a time and stops before the wanted length would be
                    // passed. Going from format 3 to 0, 2024 grows to 202401 and then to 20240101,
                    // so a month and day that were cut earlier come back as 01.
                    while (date.size() + 2 <= wanted)
                        date += "01";  // the first month or day
                }
                // Runs for an empty date too, so the field is always set again after a change of
                // format.
                s.SetDateText(date.c_str());
            }),
        Row::Colour(
            kForeColor, [](buCComboPopup& s) { return s.GetForeColor(); },
            [](buCComboPopup& s, std::uint32_t v) { s.SetForeColor(v); }),
        Row::Colour(
            kBackColor, [](buCComboPopup& s) { return s.GetBackColor(); },
            [](buCComboPopup& s, std::uint32_t v) { s.SetBackColor(v); }),
        Row::YesNo<1>(
            kFullSelection, [](buCComboPopup& s) { return s.GetFullSelectionMode(); },
            [](buCComboPopup& s, bool v) { s.SetFullSelectionMode(v ? 1 : 0); }),
        Row::YesNo<0>(
            kClearText, [](buCComboPopup& s) { return s.GetClearInvalidText(); },
            [](buCComboPopup& s, bool v) { s.SetClearInvalidText(v ? 1 : 0); }),
        Row::YesNo<0>(
            kTextRequired, [](buCComboPopup& s) { return s.GetTextRequired(); },
            [](buCComboPopup& s, bool v) { s.SetTextRequired(v ? 1 : 0); }),
        Row::YesNo<0>(
            kTextIncludePrompt, [](buCComboPopup& s) { return s.GetTextIncludePrompt(); },
            [](buCComboPopup& s, bool v) { s.SetTextIncludePrompt(v ? 1 : 0); }),
        // only put_AutoFocus sets it
        Row::YesNo<0>(
            kAutoFocus, [](buCComboPopup& s) { return s.m_bAutoFocus; }, [](buCComboPopup&, bool) {}),
    };
    return rows;
}

int buCComboPopup::GetPropertyText(std::string_view name, std::string* out) {
    // A name known to the base class is answered there; the table is searched only for the rest.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

// Unlike the combo box, no frame refresh of the date edit after each property: the date field
// refreshes it itself in every setter that changes it (colours, read-only), and the edit
// recomputes its frame on each font and size change.
int buCComboPopup::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    return known;
}

pal::LRESULT buCComboPopup::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The code is taken out first because one of the codes is filtered here before the shared
    // mapping sees it.
    const int code = pal::HIWORD(wParam);
    // A date picked only from the calendar is never "full".
    if (code == kEditFull && m_nStyle != static_cast<pal::UINT>(CCBT_DROPDOWN)) return 0;
    // Enter, selection and focus codes come through for both styles; only the "full" code depends
    // on the style.
    return FireComboEvent(code, lParam, m_bAutoFocus,
                          [this](int event, std::initializer_list<EventArg> args, int focus) {
                              return Fire(event, args, focus);
                          });
}

const ScriptTypeBinding& buCComboPopup::Binding() {
    // All wrappers here are plain functions for this one type. Operations that the combo box has
    // as well keep its numbers, such as 11035 for opening the list or the calendar and 11135 and
    // 11136 for the selection.
    static const ScriptMethodPtr methods[] = {
        {1000, FunctionPtr(&DtpPutText)},
        {1001, FunctionPtr(&DtpGetText)},
        {11064, FunctionPtr(&DtpGetDisplayText)},
        {1010, FunctionPtr(&DtpPutStyle)},
        {1011, FunctionPtr(&DtpGetStyle)},
        {1016, FunctionPtr(&DtpPutForeColor)},
        {1017, FunctionPtr(&DtpGetForeColor)},
        {1018, FunctionPtr(&DtpPutBackColor)},
        {1019, FunctionPtr(&DtpGetBackColor)},
        {1091, FunctionPtr(&DtpPutFormat)},
        {1092, FunctionPtr(&DtpGetFormat)},
        {1153, FunctionPtr(&DtpPutAutoFocus)},
        {1154, FunctionPtr(&DtpGetAutoFocus)},
        {1155, FunctionPtr(&DtpPutFullSelection)},
        {1156, FunctionPtr(&DtpGetFullSelection)},
        {1183, FunctionPtr(&DtpPutDataVerify)},
        {1184, FunctionPtr(&DtpGetDataVerify)},
        {1187, FunctionPtr(&DtpPutIncludePrompt)},
        {1188, FunctionPtr(&DtpGetIncludePrompt)},
        {1191, FunctionPtr(&DtpPutTextRequired)},
        {1192, FunctionPtr(&DtpGetTextRequired)},
        {1276, FunctionPtr(&DtpPutClearText)},
        {1277, FunctionPtr(&DtpGetClearText)},
        {11035, FunctionPtr(&DtpShowDropDown)},
        {11135, FunctionPtr(&DtpSetSel)},
        {11136, FunctionPtr(&DtpGetSel)},
        {11216, FunctionPtr(&DtpSetDateTime)},
        {11218, FunctionPtr(&DtpGetDateTime)},
        {11217, FunctionPtr(&DtpSetDate)},
        {1042, FunctionPtr(&ScriptPutEnable<buCComboPopup>)},
        {1043, FunctionPtr(&ScriptGetEnable<buCComboPopup>)},
        {1044, FunctionPtr(&ScriptPutTabstop<buCComboPopup>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCComboPopup>)},
    };
    // Property 1047 is the format, with CDPT_DATE as default, the only format in which SetDateTime
    // accepts a date.
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},
        {1004, "CCBT_DROPDOWN"},
        {1047, "CDPT_DATE"},
        {1008, MakeColorDefaultText(11, 0, 0)},
        {1009, MakeColorDefaultText(8, 0, 0)},
        {1078, "false"},
        {1122, "false"},
        {1094, "false"},
        {1091, "false"},
        {1077, "true"},
        {1027, "true"},
        {1070, "true"},
    };
    // The same five event numbers as in the combo box, in another order. FireComboEvent sends the
    // number itself and not a position in this list.
    static const int events[] = {19, 20, 11, 15, 16};
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           5,
                                           events,
                                           "DatePicker"};
    return binding;
}

bool buCComboPopup::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCComboPopup>(engine, name, Binding());
}

// ---- buCCalendarCtrl ----------------------------------------------------------------------

int buCCalendarCtrl::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // A child of its screen: a picked day is the script's event, and the calendar neither hides
    // itself nor takes the popup's keys and frame.
    embedded = true;
    // The embedded flag is set before this call, so the calendar already acts as a child window
    // when its first messages arrive.
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) != 0;
    });
}

// Cuts the text at fixed places, so 20240305 becomes SetDate(2024, 3, 5). Only the length is
// tested here: atoi gives 0 for a part that does not start with a number, and the result of
// SetDate then decides between true and false.
bool buCCalendarCtrl::SetDateText(std::string_view text) {
    if (text.size() != 8) return false;
    const std::string s(text);
    return SetDate(std::atoi(s.substr(0, 4).c_str()), std::atoi(s.substr(4, 2).c_str()),
                   std::atoi(s.substr(6, 2).c_str())) != 0;
}

// Gives 1 for each name, known or not, so a caller cannot tell from the result whether out was
// filled.
int buCCalendarCtrl::GetPropertyText(std::string_view name, std::string* out) {
    ncsCUICFoundation::GetPropertyText(name, out);
    return 1;
}

// The calendar has no property table of its own. A name that the base class does not take changes
// nothing, but the control is redrawn and the result is 1 all the same.
int buCCalendarCtrl::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) == 0) Redraw();
    return 1;
}

pal::LRESULT buCCalendarCtrl::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM /*lParam*/) {
    // A picked day is the one code passed to the script, as event 52 without arguments. Other
    // codes are dropped, and the result is 0 in each case.
    if (pal::HIWORD(wParam) == CE_CALENDAR_DAY) Fire(52);
    return 0;
}

const ScriptTypeBinding& buCCalendarCtrl::Binding() {
    // Three methods are all that the calendar adds; it has no property defaults, so the binding
    // below gives a count of 0 and a null pointer for them.
    static const ScriptMethodPtr methods[] = {
        {11196, FunctionPtr(&CalSetDate)},
        {11197, FunctionPtr(&CalGetDate)},
        {11198, FunctionPtr(&CalGetDayName)},
    };
    static const int events[] = {52};
    // The counts 3, 0 and 1 are written by hand, so a method or event added above is not seen
    // until its number here is raised as well.
    static const ScriptTypeBinding binding{3, methods, 0, nullptr, 1, events, "CalendarCtrl"};
    return binding;
}

bool buCCalendarCtrl::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCCalendarCtrl>(engine, name, Binding());
}

}  // namespace zelcontrol
