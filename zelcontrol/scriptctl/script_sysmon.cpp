// The script-bound system monitor.

#include "script_sysmon.h"

#include "propids.h"
#include "proptable.h"

#include <iterator>

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Exposes the system monitor to the script engine. Script calls land in the small Mon functions,
// which turn script strings, bools and ints into the C strings and ints of the plain control;
// property texts come in through PropertyRows instead, and for text and tooltip both paths end in
// the same setters. A double click travels the other way: WindowProc lets the base class handle
// it, then fires event 9. Binding gathers method ids, the default and the event into static
// tables, which RegisterScriptType hands to the engine.
constexpr pal::DWORD kSysMonStyle = 0x56010000;

void MonPutTooltip(buCGraphSysMon* self, const String& text) {
    self->SetTooltipText(text.text().c_str());
}
String MonGetTooltip(buCGraphSysMon* self) {
    return String(self->GetTooltipText());
}
void MonPutText(buCGraphSysMon* self, const String& text) {
    self->SetText(text.text().c_str());
}
String MonGetText(buCGraphSysMon* self) {
    return String(self->GetText());
}
// The setter is a template argument, so each instantiation is a plain function of its own whose
// address fits into the method table. The control takes an int, so the script's bool becomes
// exactly 1 or 0.
template <void (CGraphSysMon::*Op)(int)>
void MonSetFlag(buCGraphSysMon* self, bool on) {
    (self->*Op)(on ? 1 : 0);
}
template <int (CGraphSysMon::*Op)() const>
bool MonGetFlag(buCGraphSysMon* self) {
    return (self->*Op)() != 0;
}
template <void (CGraphSysMon::*Op)(int)>
void MonSet(buCGraphSysMon* self, int value) {
    (self->*Op)(value);
}
template <int (CGraphSysMon::*Op)() const>
int MonGet(buCGraphSysMon* self) {
    return (self->*Op)();
}

}  // namespace

int buCGraphSysMon::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // CreateFramed works out the style, the parent window and the child id and passes them to the
    // lambda, which only makes the window and reports success as a bool.
    return CreateFramed(parent, flags, kSysMonStyle, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) != 0;
    });
}

PropertyTable<buCGraphSysMon> buCGraphSysMon::PropertyRows() {
    using Row = prop::Rows<buCGraphSysMon>;
    // The rows are built once and shared, which is why the lambdas get the control as an argument.
    // Each setter copies its string_view into a std::string first, because a view need not end in
    // a zero and the control wants a C string.
    static const PropertyRow<buCGraphSysMon> rows[] = {
        Row::Text(
            kText, [](buCGraphSysMon& s) { return s.GetText(); },
            [](buCGraphSysMon& s, std::string_view v) { s.SetText(std::string(v).c_str()); }),
        Row::Text(
            kTooltip, [](buCGraphSysMon& s) { return s.GetTooltipText(); },
            [](buCGraphSysMon& s, std::string_view v) { s.SetTooltipText(std::string(v).c_str()); }),
    };
    return rows;
}

int buCGraphSysMon::GetPropertyText(std::string_view name, std::string* out) {
    // The common properties are tried first. A name taken there never reaches the rows below, so a
    // row cannot replace a common property of the same name.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCGraphSysMon::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    // The redraw runs whether or not a row took the name; the answer is kept beforehand so the
    // caller still gets it.
    Redraw();
    return known;
}

pal::LRESULT buCGraphSysMon::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message != pal::WM_LBUTTONDBLCLK) return ScriptBound::WindowProc(message, wParam, lParam);
    // The plain control's notice (WM_USER+2001) first, then the script's event.
    const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
    // Nothing of the object is used after the event has run: the result was saved in a local, so
    // the script's handler cannot change it.
    Fire(9);
    return r;
}

const ScriptTypeBinding& buCGraphSysMon::Binding() {
    static const ScriptMethodPtr methods[] = {
        {1004, FunctionPtr(&MonPutTooltip)},
        {1005, FunctionPtr(&MonGetTooltip)},
        {1000, FunctionPtr(&MonPutText)},
        {1001, FunctionPtr(&MonGetText)},
        {11238, FunctionPtr(&MonSetFlag<&CGraphSysMon::SetLogEvtGrp>)},
        {11239, FunctionPtr(&MonSetFlag<&CGraphSysMon::SetAgentOn>)},
        {11240, FunctionPtr(&MonSet<&CGraphSysMon::SetCpuSys>)},
        {11241, FunctionPtr(&MonSet<&CGraphSysMon::SetCpuUsr>)},
        {11242, FunctionPtr(&MonSet<&CGraphSysMon::SetCpuLow>)},
        {11243, FunctionPtr(&MonSet<&CGraphSysMon::SetMemoryFreeRate>)},
        {11244, FunctionPtr(&MonSet<&CGraphSysMon::SetSessionConnCount>)},
        {11245, FunctionPtr(&MonSet<&CGraphSysMon::SetMaxSession>)},
        {11246, FunctionPtr(&MonGetFlag<&CGraphSysMon::GetLogEvtGrp>)},
        {11247, FunctionPtr(&MonGetFlag<&CGraphSysMon::GetAgentOn>)},
        {11248, FunctionPtr(&MonGet<&CGraphSysMon::GetCpuSys>)},
        {11249, FunctionPtr(&MonGet<&CGraphSysMon::GetCpuUsr>)},
        {11250, FunctionPtr(&MonGet<&CGraphSysMon::GetCpuLow>)},
        {11251, FunctionPtr(&MonGet<&CGraphSysMon::GetMemoryFreeRate>)},
        {11252, FunctionPtr(&MonGet<&CGraphSysMon::GetSessionConnCount>)},
        {11253, FunctionPtr(&MonGet<&CGraphSysMon::GetMaxSession>)},
        {11254, FunctionPtr(&MonSetFlag<&CGraphSysMon::SetUserPaint>)},
        {11255, FunctionPtr(&MonGetFlag<&CGraphSysMon::GetUserPaint>)},
    };
    static const ScriptPropertyDefault properties[] = {{1027, "true"}};
    static const int events[] = {9};
    // The tables are static because the binding only points at them. The method count follows the
    // array, but the two literal 1s count the properties and events and must be changed by hand
    // with their arrays.
    static const ScriptTypeBinding binding{
        static_cast<int>(std::size(methods)), methods, 1, properties, 1, events, "GraphSysMon"};
    return binding;
}

bool buCGraphSysMon::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCGraphSysMon>(engine, name, Binding());
}

}  // namespace zelcontrol
