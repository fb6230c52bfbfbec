// The script-bound popup menu.

#include "script_popupmenu.h"

#include <iterator>

#include "pal/wnd_defs.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

constexpr pal::UINT kMarkerIcon = 0xB9;

bool PopAddMenuItem(buCPopupMenu* self, pal::UINT id, const String& text) {
    return self->Menu()->AddCommandItem(static_cast<int>(id), text.text().c_str(), 0, 0) != 0;
}
bool PopAddMenuItemUnder(buCPopupMenu* self, pal::UINT id, const String& text, pal::UINT parent) {
    return self->Menu()->AddCommandItem(static_cast<int>(id), text.text().c_str(), static_cast<int>(parent),
                                        0) != 0;
}
bool PopAddSubMenuItem(buCPopupMenu* self, pal::UINT id, const String& text) {
    return self->Menu()->AddPopupItem(static_cast<int>(id), text.text().c_str(), 0) != 0;
}
bool PopAddSubMenuItemUnder(buCPopupMenu* self, pal::UINT id, const String& text, pal::UINT parent) {
    return self->Menu()->AddPopupItem(static_cast<int>(id), text.text().c_str(), static_cast<int>(parent)) !=
           0;
}
bool PopAddSystemMenuItem(buCPopupMenu* self, pal::UINT kind) {
    return self->Menu()->AddStandardItems(static_cast<int>(kind), 0, "") != 0;
}
bool PopAddSystemMenuItemUnder(buCPopupMenu* self, pal::UINT kind, pal::UINT parent) {
    return self->Menu()->AddStandardItems(static_cast<int>(kind), static_cast<int>(parent), "") != 0;
}
// Linked-screen entries are not offered to scripts: nothing is added.
bool PopAddLinkInfoMenuItem(buCPopupMenu*, int) {
    return true;
}
bool PopAddLinkInfoMenuItemUnder(buCPopupMenu*, int, pal::UINT) {
    return true;
}
bool PopRemoveMenuItem(buCPopupMenu* self, pal::UINT id) {
    return self->Menu()->RemoveItem(static_cast<int>(id)) != 0;
}
bool PopAppendSeparator(buCPopupMenu* self) {
    return self->Menu()->AddSeparator(0) != 0;
}
bool PopAppendSeparatorUnder(buCPopupMenu* self, pal::UINT parent) {
    return self->Menu()->AddSeparator(static_cast<int>(parent)) != 0;
}
void PopCheckMenuItem(buCPopupMenu* self, pal::UINT id, bool checked) {
    self->Menu()->SetItemCheck(static_cast<int>(id), checked ? 1 : 0);
}
bool PopClearMenu(buCPopupMenu* self) {
    return self->ClearMenu();
}
pal::UINT PopShowMenuAt(buCPopupMenu* self, pal::HWND owner, int x, int y) {
    return self->ShowMenu(owner, x, y);
}
pal::UINT PopShowMenu(buCPopupMenu* self, pal::HWND owner) {
    return self->ShowMenuAtCursor(owner);
}

}  // namespace

buCPopupMenu::~buCPopupMenu() {
    if (m_hWnd != 0 && IsWindow()) DestroyWindow();
}

int buCPopupMenu::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    const int id = NextControlId();
    pal::DWORD style = kStyleNoTabStop;
    if ((flags & kHiddenFlag) != 0) {
        style &= ~pal::WS_VISIBLE;
        put_Visible(0);
    }
    // No registration with the container: it neither lays the menu out nor hears of its end.
    if (parent == 0 || pal::CWnd::FromHandle(parent) == nullptr) return -1;
    if (CreateEx(0, nullptr, "", style, x, y, w, h, parent, static_cast<pal::UINT_PTR>(id)) == 0 ||
        m_hWnd == 0)
        return -1;
    pal::CWnd::SetWindowPos(pal::wndTop, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
    return id;
}

int buCPopupMenu::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) == 0) out->clear();
    return 1;
}

int buCPopupMenu::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) == 0) Redraw();
    return 1;
}

pal::UINT buCPopupMenu::Track(pal::HWND owner, pal::POINT screen) {
    pal::CWnd* wnd = owner != 0 ? pal::CWnd::FromHandle(owner) : nullptr;
    if (wnd == nullptr || !pal::IsWindow(owner)) return 0;
    return static_cast<pal::UINT>(m_menu.TrackPopup(screen.x, screen.y, wnd, 0, 0));
}

pal::UINT buCPopupMenu::ShowMenu(pal::HWND owner, int x, int y) {
    if (owner == 0 || !pal::IsWindow(owner)) return 0;
    pal::POINT p{x, y};
    pal::ClientToScreen(owner, &p);
    return Track(owner, p);
}

// The menu object is this control's alone. Its showings keep the records (one-shot off), so
// that a script may fill the menu once and show it many times; the menu's own reset then deletes
// nothing. A script that rebuilds its menu before each showing clears it here, and would find
// every entry once more per showing if the clear depended on how the last showing ended (a
// separator, id 0, cannot be removed any other way): the records go whatever that was.
bool buCPopupMenu::ClearMenu() {
    m_menu.SetOneShot(1);
    return m_menu.ResetTarget() != 0;
}

pal::UINT buCPopupMenu::ShowMenuAtCursor(pal::HWND owner) {
    pal::POINT p{};
    pal::GetCursorPos(&p);
    return Track(owner, p);
}

pal::LRESULT buCPopupMenu::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_PAINT) {
        PaintPlacedMarker(this, kMarkerIcon);
        return 0;
    }
    // Never registered: its end tells the container nothing.
    return CScriptWnd::WindowProc(message, wParam, lParam);
}

const ScriptTypeBinding& buCPopupMenu::Binding() {
    static const ScriptMethodPtr methods[] = {
        {10012, FunctionPtr(&ScriptSetName<buCPopupMenu>)},
        {11083, FunctionPtr(&PopAddMenuItem)},
        {11084, FunctionPtr(&PopAddMenuItemUnder)},
        {11085, FunctionPtr(&PopAddSubMenuItem)},
        {11086, FunctionPtr(&PopAddSubMenuItemUnder)},
        {11169, FunctionPtr(&PopAddSystemMenuItem)},
        {11170, FunctionPtr(&PopAddSystemMenuItemUnder)},
        {11171, FunctionPtr(&PopAddLinkInfoMenuItem)},
        {11172, FunctionPtr(&PopAddLinkInfoMenuItemUnder)},
        {11087, FunctionPtr(&PopRemoveMenuItem)},
        {11088, FunctionPtr(&PopAppendSeparator)},
        {11089, FunctionPtr(&PopAppendSeparatorUnder)},
        {11090, FunctionPtr(&PopCheckMenuItem)},
        {11173, FunctionPtr(&PopClearMenu)},
        {11175, FunctionPtr(&PopShowMenuAt)},
        {11174, FunctionPtr(&PopShowMenu)},
    };
    static const ScriptTypeBinding binding{
        static_cast<int>(std::size(methods)), methods, 0, nullptr, 0, nullptr, "PopupMenu"};
    return binding;
}

bool buCPopupMenu::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCPopupMenu>(engine, name, Binding(), false);
}

}  // namespace zelcontrol
