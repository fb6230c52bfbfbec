// The event path and the container notices of the script-bound controls.

#include "frame.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pal/com/bstr.h"
#include "pal/dc.h"
#include "pal/message.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/resource.h"

namespace zelcontrol::scriptctl {

namespace {

// The return type of an event's declaration ("void", "bool", "int").
std::string ReturnType(int event_id) {
    const std::string decl = GetEventDecl(event_id);
    const std::size_t blank = decl.find(' ');
    // Everything before the first blank is the type, so a declaration that holds no blank counts
    // as "void" and its result is ignored.
    return blank == std::string::npos ? std::string("void") : decl.substr(0, blank);
}

}  // namespace

// Builds the whole call on this stack frame: the function name, the arguments as variants and the
// result slot. That works because SendMessage returns only after the target has handled the
// message; a posted message would leave the receiver with dangling pointers.
int FireScriptEvent(ncsCUICFoundation* control, pal::HWND target, int id, int event_id,
                    std::initializer_list<EventArg> args, int move_focus, int high, bool* answered) {
    // Cleared before the early return, so a caller can read it even when there is no target
    // window.
    if (answered != nullptr) *answered = false;
    pal::CWnd* wnd = target != 0 ? pal::CWnd::FromHandle(target) : nullptr;
    if (wnd == nullptr) return 0;
    ScriptCallInfo call;
    call.Reset();
    if (control->IsArrayElement()) {
        call.nArrayElement = 1;
        call.nArrayIndex = control->GetArrayIndex();
    }
    const std::string type = ReturnType(event_id);
    // At most 310 characters and the terminator.
    std::snprintf(call.szFunction, 311, "%s %s_%s", type.c_str(), control->GetName()->c_str(),
                  GetEventDeclTail(event_id).c_str());
    call.nMoveFocus = move_focus;

    // The handles a reference argument points at live here for the call.
    std::vector<pal::HWND> handles(args.size(), 0);
    // Both vectors get their full size before the loop, because an argument's variant stores the
    // address of its slot in handles; growing either one later would move what is already pointed
    // at.
    std::vector<pal::VARIANT> variants(args.size());
    std::size_t i = 0;
    for (const EventArg& arg : args) {
        pal::VARIANT& v = variants[i];
        pal::VariantInit(&v);
        if (arg.kind == EventArg::Int) {
            v.vt = pal::VT_I4;
            v.lVal = arg.value;
        } else if (arg.kind == EventArg::UInt) {
            v.vt = pal::VT_UI4;
            v.ulVal = static_cast<pal::ULONG>(arg.value);
        } else if (arg.kind == EventArg::Bool) {
            v.vt = pal::VT_BOOL;
            v.boolVal = arg.value != 0 ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
        } else if (arg.kind == EventArg::Text) {
            v.vt = pal::VT_BSTR;
            // This string belongs to the variant and is freed by VariantClear after the call.
            v.bstrVal = pal::com::BstrFromCp949(arg.text);
        } else {
            v.vt = pal::VT_PTR;
            handles[i] = arg.handle;
            // The script sees the slot and not the caller's EventArg, so a write through the
            // reference changes only this copy and is dropped on return.
            v.byref = arg.null_reference ? nullptr : &handles[i];
        }
        ++i;
    }
    if (!variants.empty()) {
        call.args.rgvarg = variants.data();
        call.args.cArgs = static_cast<pal::UINT>(variants.size());
    }
    // Both halves are masked, so a negative id cannot spill into the high word: id -1 with high 2
    // gives 0x0002FFFF.
    const pal::WPARAM wParam = (static_cast<pal::WPARAM>(id) & 0xFFFFu) |
                               (static_cast<pal::WPARAM>(static_cast<pal::UINT>(high) & 0xFFFFu) << 16);
    wnd->SendMessage(UM_SCRIPTEVENT, wParam, reinterpret_cast<pal::LPARAM>(&call));
    for (pal::VARIANT& v : variants) {
        if (v.vt == pal::VT_PTR) {
            v.vt = pal::VT_EMPTY;  // the handle it points at is ours
        } else {
            pal::VariantClear(&v);
        }
    }
    int result = 0;
    // Whoever handles the message allocates the result and this function frees it. A result whose
    // type differs from the declared one is discarded: the return value stays 0 and `answered`
    // stays false, which is how a caller tells it from a real 0.
    if (call.pResult != nullptr) {
        if (type == "bool" && call.pResult->vt == pal::VT_BOOL) {
            result = call.pResult->boolVal;  // sign-extended: true gives -1
            if (answered != nullptr) *answered = true;
        } else if (type == "int" && call.pResult->vt == pal::VT_I4) {
            result = call.pResult->lVal;
            if (answered != nullptr) *answered = true;
        }
        // Clearing comes first, since delete frees only the VARIANT itself and not a string or
        // object it may hold.
        pal::VariantClear(call.pResult);
        delete call.pResult;
    }
    return result;
}

void SendChildNotice(IVDPUIC* control, pal::HWND parent, int code) {
    pal::CWnd* wnd = parent != 0 ? pal::CWnd::FromHandle(parent) : nullptr;
    if (wnd == nullptr) return;
    ChildNotifyInfo info;
    info.sender = control->GetSelf();
    // The info lives on this stack frame, so the notice has to be sent and not posted.
    wnd->SendMessage(UM_CHILDNOTIFY, static_cast<pal::WPARAM>(code), reinterpret_cast<pal::LPARAM>(&info));
}

int TextToInt(std::string_view text) {
    // A string_view need not end in a terminator, hence the copy. Text without a leading number
    // gives 0, and "12px" gives 12.
    return std::atoi(std::string(text).c_str());
}

std::string IntToText(int value) {
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%d", value);
    return buffer;
}

std::uint32_t TextToColor(std::string_view text) {
    return StringGetPimColor(std::string(text).c_str());
}

std::string BoolToText(bool value) {
    return EnumValueToText(0, value ? 1 : 0);
}

void PaintPlacedMarker(pal::CWnd* wnd, pal::UINT icon_id) {
    // The paint DC validates the window's update region, so this belongs in the handling of
    // WM_PAINT.
    pal::CPaintDC dc(wnd);
    pal::RECT rc{};
    wnd->GetClientRect(&rc);
    dc.FillSolidRect(&rc, zelGetColor2(1, 0));
    dc.Draw3dRect(&rc, 0, 0);
    // The icon is fetched after the background and frame are drawn, so a missing icon still leaves
    // a visible marker. A fetched icon is released at the end.
    void* icon = GetImageResource(nullptr, zeldrawing::MakeIntResource(icon_id), 1, 16, 16);
    if (icon == nullptr) return;
    // Half the icon's 16 pixels is taken off the middle: a client area of 100 by 40 puts the icon
    // at (42, 12).
    const pal::POINT centre{(rc.left + rc.right) / 2 - 8, (rc.top + rc.bottom) / 2 - 8};
    dc.DrawState(centre, pal::SIZE{16, 16}, static_cast<pal::HICON>(icon), pal::DST_ICON | pal::DSS_NORMAL);
    ReleaseResource(icon);
}

}  // namespace zelcontrol::scriptctl
