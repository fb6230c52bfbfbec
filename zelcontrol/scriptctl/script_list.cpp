// The script-bound report list.

#include "script_list.h"

#include <iterator>

#include "pal/controls/notify.h"
#include "propids.h"
#include "proptable.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Lets a script drive a report list. Free functions take the list as their first argument and turn
// script strings and bools into the forms the control's own methods take; Binding pairs each with
// its number and adds the property default and the event numbers, and RegisterScriptType hands the
// lot to the engine. Property text goes to the frame base first and then to the one row in
// PropertyRows. Clicks come back through OnChildNotify, which fires the script event with the
// selected row. The window has to exist before rows can be counted, as LstGetItemCount answers 0
// until then.
constexpr pal::DWORD kListStyle = 0x5681040D;  // child, visible, clip siblings, tab stop, border,
                                               // report, single selection, selection always
                                               // shown, owner-drawn rows

int LstInsertColumn(buCListCtrl* self, int column, const String& text) {
    // The script gives just the place and the heading; the last three arguments are fixed here.
    // Alignment can be set afterwards through LstSetColumnAlignment. The cast makes the compiler
    // look the name up in IListCtrlEx, so the interface's signature is used and not an overload
    // from the window classes.
    return static_cast<IListCtrlEx*>(self)->InsertColumn(column, text.text().c_str(), 0, -1, -1);
}
int LstInsertItem(buCListCtrl* self, int row, const String& text) {
    return static_cast<IListCtrlEx*>(self)->InsertItem(row, text.text().c_str());
}
void LstSetItemText(buCListCtrl* self, int row, int column, const String& text) {
    // The character pointer comes from a string that lives at least until the end of this full
    // expression, so it must not be stored in a variable and used on a later line.
    static_cast<IListCtrlEx*>(self)->SetItemText(row, column, text.text().c_str());
}
String LstGetItemText(buCListCtrl* self, int row, int column) {
    return String(self->GetCellText(row, column));
}
void LstSetColumnMask(buCListCtrl* self, int column, const String& mask) {
    self->SetColumnMask(column, mask.text().c_str());
}
bool LstDeleteItem(buCListCtrl* self, int row) {
    // The control answers with an int; comparing with 0 gives the script a real bool, whatever
    // non-zero value comes back.
    return static_cast<IListCtrlEx*>(self)->DeleteItem(row) != 0;
}
bool LstDeleteAllItems(buCListCtrl* self) {
    return static_cast<IListCtrlEx*>(self)->DeleteAllItems() != 0;
}
void LstDeleteAllColumns(buCListCtrl* self) {
    self->DeleteAllColumns();
}
int LstGetItemCount(buCListCtrl* self) {
    // Without a window there are no rows to ask for, so a script that counts too early gets 0 and
    // a loop over the rows simply does not run.
    return self->m_hWnd != 0 ? self->GetItemCount() : 0;
}
bool LstSetItemTextColor(buCListCtrl* self, int row, int column, std::uint32_t color) {
    self->SetItemTextColor(row, column, color);
    // The setter's own outcome is not looked at: the script gets true for whatever row and column
    // it passed, so the answer does not prove that the cell exists.
    return true;
}
std::uint32_t LstGetItemTextColor(buCListCtrl* self, int row, int column) {
    return self->GetItemTextColor(row, column);
}
bool LstSetItemBackColor(buCListCtrl* self, int row, int column, std::uint32_t color) {
    self->SetItemBackColor(row, column, color);
    return true;
}
std::uint32_t LstGetItemBackColor(buCListCtrl* self, int row, int column) {
    return self->GetItemBackColor(row, column);
}
void LstSetColumnAlignment(buCListCtrl* self, int column, pal::UINT align) {
    self->SetColumnAlignment(column, static_cast<int>(align));
}
void LstSetColumnMaxCharCount(buCListCtrl* self, int column, int count) {
    self->SetColumnMaxCharCount(column, count);
}
void LstSetColumnResizeRatio(buCListCtrl* self, int column, int ratio) {
    self->SetColumnResizeRatio(column, ratio);
}
void LstSetSortColumn(buCListCtrl* self, int column, bool sortable, bool numeric) {
    // The two flags travel as separate ints, so a column can be marked numeric and not sortable;
    // the mix is passed on as given.
    self->SetSortColumn(column, sortable ? 1 : 0, numeric ? 1 : 0);
}
void LstSetHeaderText(buCListCtrl* self, int column, const String& text) {
    self->SetHeaderText(column, text.text().c_str());
}
String LstGetHeaderText(buCListCtrl* self, int column) {
    return String(self->GetHeaderText(column));
}
void LstSetHeaderTextColor(buCListCtrl* self, int column, std::uint32_t color) {
    self->SetHeaderTextColor(column, color);
}
std::uint32_t LstGetHeaderTextColor(buCListCtrl* self, int column) {
    return self->GetHeaderTextColor(column);
}
void LstSetHeaderBackColor(buCListCtrl* self, int column, std::uint32_t color) {
    self->SetHeaderBackColor(column, color);
}
std::uint32_t LstGetHeaderBackColor(buCListCtrl* self, int column) {
    return self->GetHeaderBackColor(column);
}
void LstSetRedraw(buCListCtrl* self, bool on) {
    // The qualified name calls the CListCtrlEx version directly, without virtual dispatch and
    // without picking a SetRedraw from another base.
    self->CListCtrlEx::SetRedraw(on ? pal::TRUE : pal::FALSE);
}
void LstSetSelectedItem(buCListCtrl* self, int row) {
    self->SetSelectedItem(row);
}
int LstGetSelectedItem(buCListCtrl* self) {
    return self->GetSelectedItem();
}
void LstExportToExcel(buCListCtrl* self) {
    self->ExportToExcel();
}
void LstPrint(buCListCtrl* self) {
    self->Print();
}
void LstSaveToExcel(buCListCtrl* self) {
    self->SaveToExcel();
}
void LstSaveToText(buCListCtrl* self) {
    self->SaveToText();
}
void LstSetItemAlternateColor(buCListCtrl* self, bool on) {
    self->SetItemAlternateColor(on ? 1 : 0);
}
void LstPutVertLine(buCListCtrl* self, bool on) {
    self->put_UseVertLine(on ? 1 : 0);
}
bool LstGetVertLine(buCListCtrl* self) {
    return self->get_UseVertLine() != 0;
}
void LstPutHorzLine(buCListCtrl* self, bool on) {
    self->put_UseHorzLine(on ? 1 : 0);
}
bool LstGetHorzLine(buCListCtrl* self) {
    return self->get_UseHorzLine() != 0;
}
void LstPutShowColumnHeader(buCListCtrl* self, bool on) {
    self->put_ShowColumnHeader(on ? 1 : 0);
}
bool LstGetShowColumnHeader(buCListCtrl* self) {
    return self->get_ShowColumnHeader() != 0;
}

}  // namespace

// Builds the window through CreateFramed, which calls the lambda with the style, parent window and
// control id to use. The script's width and height become the right and bottom edges: x 10 with w
// 200 gives a rectangle from 10 to 210. The lambda reports success as a bool, and the id is passed
// back to the caller, with -1 for failure.
int buCListCtrl::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    const int id = CreateFramed(parent, flags, kListStyle, [&](pal::DWORD style, pal::CWnd* wnd, int cid) {
        return CListCtrlEx::Create(style, pal::RECT{x, y, x + w, y + h}, wnd, static_cast<pal::UINT>(cid)) !=
               0;
    });
    // Extended styles are set on a live window, hence the test for -1. Or-ing into the present
    // value keeps bits that were set during creation. Full row select lets a click in a later
    // column select the row too, which matters because OnChildNotify reports the selected row.
    if (id != -1) SetExtendedStyle(GetExtendedStyle() | pal::LVS_EX_FULLROWSELECT);
    return id;
}

// Makes Windows work out the non-client area again without moving or resizing the window. The
// zeros for position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE; SWP_FRAMECHANGED
// is what forces the new calculation although the size stays the same. Does nothing before the
// window exists.
void buCListCtrl::RefreshFrame() {
    if (m_hWnd != 0 && IsWindow())
        SetWindowPos(nullptr, 0, 0, 0, 0,
                     pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED |
                         pal::SWP_NOOWNERZORDER);
}

PropertyTable<buCListCtrl> buCListCtrl::PropertyRows() {
    using Row = prop::Rows<buCListCtrl>;
    // Static, so the rows are built on the first call and shared by each list; the object to work
    // on comes in as a parameter of the lambdas.
    static const PropertyRow<buCListCtrl> rows[] = {

        Row::Own(
            kShowColumnHeader,
            [](buCListCtrl& s, std::string* out) {
                *out = BoolToText(s.get_ShowColumnHeader() != 0);
                return 1;
            },
            [](buCListCtrl& s, std::string_view value) {
                s.put_ShowColumnHeader(EnumTextToValue(0, value, 1));
                return 1;
            }),
    };
    return rows;
}

int buCListCtrl::GetPropertyText(std::string_view name, std::string* out) {
    // The base is asked first, so a name it knows never reaches the rows of this class.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCListCtrl::PutPropertyText(std::string_view name, std::string_view value) {
    // The order of the two tests matters: the own row is tried when the base answers 0, and Redraw
    // runs when that row then took the value. A name the base accepted skips Redraw here and still
    // gets the frame refresh below.
    if (ncsCUICFoundation::PutPropertyText(name, value) == 0 &&
        WriteProperty(PropertyRows(), *this, name, value) != 0)
        Redraw();
    RefreshFrame();
    return 1;  // every name reports success
}

// Handles the notifications that the parent passes back to the list. With row 2 selected, a right
// click sets event to 38 and fires it with the argument 2. Other notification codes and messages
// go on to CListCtrlEx.
pal::BOOL buCListCtrl::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                     pal::LRESULT* result) {
    // For WM_NOTIFY lParam is a pointer to the header read below, so zero has to be ruled out
    // before the cast.
    if (message == pal::WM_NOTIFY && lParam != 0) {
        const auto* nm = reinterpret_cast<const pal::NMHDR*>(lParam);
        // -1 means that the code is none of the three clicks, and the message then falls through
        // to the base class.
        int event = -1;
        if (nm->code == pal::NM_CLICK) event = 36;
        if (nm->code == pal::NM_DBLCLK) event = 37;
        if (nm->code == pal::NM_RCLICK) event = 38;
        if (event != -1) {
            // The event names the selected row, not the row under the mouse.
            const int row = GetNextItem(-1, pal::LVNI_SELECTED);
            // GetNextItem gives -1 when nothing is selected, for instance after a click on the
            // empty space below the rows. No event runs then, yet the notification still counts as
            // handled.
            if (row != -1) Fire(event, {EventArg{EventArg::Int, row}});
            if (result != nullptr) *result = 0;
            return pal::TRUE;
        }
    }
    return CListCtrlEx::OnChildNotify(message, wParam, lParam, result);
}

// Builds the description of the type once and returns the same object each time. The tables are
// static because the binding refers to them after this function has returned. To add a method,
// write a wrapper with the list as first parameter and give it a row here.
const ScriptTypeBinding& buCListCtrl::Binding() {
    static const ScriptMethodPtr methods[] = {
        {11042, FunctionPtr(&LstInsertColumn)},
        {11043, FunctionPtr(&LstInsertItem)},
        {11044, FunctionPtr(&LstSetItemText)},
        {11045, FunctionPtr(&LstGetItemText)},
        {11047, FunctionPtr(&LstSetColumnMask)},
        {11003, FunctionPtr(&LstDeleteItem)},
        {11046, FunctionPtr(&LstDeleteAllItems)},
        {11065, FunctionPtr(&LstDeleteAllColumns)},
        {11056, FunctionPtr(&LstGetItemCount)},
        {11048, FunctionPtr(&LstSetItemTextColor)},
        {11049, FunctionPtr(&LstGetItemTextColor)},
        {11050, FunctionPtr(&LstSetItemBackColor)},
        {11051, FunctionPtr(&LstGetItemBackColor)},
        {11052, FunctionPtr(&LstSetColumnAlignment)},
        {11053, FunctionPtr(&LstSetColumnMaxCharCount)},
        {11054, FunctionPtr(&LstSetColumnResizeRatio)},
        {11055, FunctionPtr(&LstSetSortColumn)},
        {11129, FunctionPtr(&LstSetHeaderText)},
        {11130, FunctionPtr(&LstGetHeaderText)},
        {11131, FunctionPtr(&LstSetHeaderTextColor)},
        {11132, FunctionPtr(&LstGetHeaderTextColor)},
        {11133, FunctionPtr(&LstSetHeaderBackColor)},
        {11134, FunctionPtr(&LstGetHeaderBackColor)},
        {11057, FunctionPtr(&LstSetRedraw)},
        {11060, FunctionPtr(&LstSetSelectedItem)},
        {11061, FunctionPtr(&LstGetSelectedItem)},
        {11178, FunctionPtr(&LstExportToExcel)},
        {11179, FunctionPtr(&LstPrint)},
        {11180, FunctionPtr(&LstSaveToExcel)},
        {11181, FunctionPtr(&LstSaveToText)},
        {11182, FunctionPtr(&LstSetItemAlternateColor)},
        {1068, FunctionPtr(&LstPutVertLine)},
        {1069, FunctionPtr(&LstGetVertLine)},
        {1070, FunctionPtr(&LstPutHorzLine)},
        {1071, FunctionPtr(&LstGetHorzLine)},
        {1229, FunctionPtr(&LstPutShowColumnHeader)},
        {1230, FunctionPtr(&LstGetShowColumnHeader)},
    };
    static const ScriptPropertyDefault properties[] = {{kShowColumnHeader, "true"}};
    // These must stay equal to the numbers that OnChildNotify fires.
    static const int events[] = {36, 37, 38};
    // The method count follows the table by itself, but the 1 for properties and the 3 for events
    // are written by hand and must change with their arrays.
    static const ScriptTypeBinding binding{
        static_cast<int>(std::size(methods)), methods, 1, properties, 3, events, "ListCtrl"};
    return binding;
}

bool buCListCtrl::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCListCtrl>(engine, name, Binding());
}

}  // namespace zelcontrol
