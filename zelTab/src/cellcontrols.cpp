// The skinned controls of the cells.

#include "cellcontrols.h"

#include <utility>

#include "pal/controls.h"
#include "pal/controls/button.h"
#include "pal/wnd.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"

namespace {

void SendCellFont(pal::CWnd* wnd, int kind) {
    pal::CFont* font = zelGetCFont(kind);
    // A null font sends handle 0, which makes the control fall back to the system font; the last
    // argument, 1, asks for an immediate redraw.
    wnd->SendMessage(pal::WM_SETFONT,
                     font != nullptr ? reinterpret_cast<pal::WPARAM>(font->GetSafeHandle()) : 0, 1);
}

template <class Control>
void ReleaseCellObject(Control*& control) {
    // The caller's pointer is cleared before the teardown, so code that runs while the window is
    // being destroyed finds null, and a second release does nothing.
    Control* c = std::exchange(control, nullptr);
    if (c == nullptr) return;
    // The window goes first, while the reference released below still holds the control.
    if (pal::CWnd* w = c->GetWnd(); w != nullptr && w->IsWindow()) w->DestroyWindow();
    if (zelcore::IZelUnknown* unknown = c->GetUnknown()) unknown->Release();
}

}  // namespace

bool CreateCellButton(zelcontrol::IButtonEx** out, pal::CWnd* parent, pal::UINT id, pal::RECT rc,
                      const char* text, const char* tooltip, int icon, pal::DWORD style) {
    if (out == nullptr) return false;
    *out = zelCreateButton();
    if (*out == nullptr) return false;
    // Create with a caption belongs to the button class, so a control whose window is of another
    // kind counts as a failure.
    auto* wnd = dynamic_cast<pal::CButton*>((*out)->GetWnd());
    if (wnd == nullptr || !wnd->Create(text != nullptr ? text : "", style, rc, parent, id)) {
        // Besides freeing the half-made control, this sets *out back to null for the caller.
        ReleaseCellControl(*out);
        return false;
    }
    SendCellFont(wnd, 4);
    if (tooltip != nullptr) (*out)->SetTooltip(tooltip, 1);
    if (icon != 0) (*out)->SetIcon(icon);
    return true;
}

bool CreateCellLabelEx(zelcontrol::ILabelEx** out, pal::CWnd* parent, pal::UINT id, pal::RECT rc,
                       const char* text, pal::DWORD style) {
    if (out == nullptr) return false;
    *out = zelCreateLabel();
    if (*out == nullptr) return false;
    auto* wnd = dynamic_cast<pal::CStatic*>((*out)->GetWnd());
    // The fixed bits are OR-ed in, so a caller's style can add to them but not remove them.
    if (wnd == nullptr || !wnd->Create(text != nullptr ? text : "", 0x50000200 | style, rc, parent, id)) {
        ReleaseCellControl(*out);
        return false;
    }
    SendCellFont(wnd, 4);
    (*out)->SetBackColor(zelGetColor2(17, 0));
    (*out)->SetBorderStyle(0);
    return true;
}

void ReleaseCellControl(zelcontrol::IButtonEx*& button) {
    ReleaseCellObject(button);
}

void ReleaseCellControl(zelcontrol::ILabelEx*& label) {
    ReleaseCellObject(label);
}
