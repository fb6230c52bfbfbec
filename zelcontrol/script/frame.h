#pragma once

// The frame every script-bound control shares: a plain control of the library that is also a
// script object (IVDPUIC). ScriptBound<T, C> sits between the plain control C and the script
// class T and gives T its identities (256 the script part, 512 the control's own interface,
// 0x8001 the unknown), its one reference count, its window creation with the container notice,
// the unregistration on WM_DESTROY and the script event path (UM_SCRIPTEVENT to the parent).

#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "pal/com/variant.h"
#include "pal/wnd.h"
#include "vdprte/vdprte.h"
#include "zelcontrol/scriptbind.h"
#include "zelcontrol/scriptcontainer.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scriptinfo.h"
#include "zelcontrol/scriptuic.h"
#include "zelcontrol/zelcontrol.h"

namespace zelcontrol {

// A control's properties as a table of rows (proptable.h).
template <class T>
struct PropertyRow;
template <class T>
using PropertyTable = std::span<const PropertyRow<T>>;

}  // namespace zelcontrol

namespace zelcontrol::scriptctl {

// Window styles of script-created controls.
inline constexpr pal::DWORD kStyleTabStop = 0x56010000;    // child, visible, clip siblings, tab stop
inline constexpr pal::DWORD kStyleNoTabStop = 0x56000000;  // the same without the tab stop
inline constexpr pal::DWORD kHiddenFlag = 4;               // Create's flags: start hidden
inline constexpr pal::DWORD kDesignFlag = 8;               // Create's flags: the builder's design surface

// One argument of a script event.
struct EventArg {
    enum Kind { Int, UInt, HandleRef, Bool, Text } kind = Int;
    std::int32_t value = 0;       // Int (VT_I4), UInt (VT_UI4), Bool (VT_BOOL: non-zero is true)
    pal::HWND handle = 0;         // HandleRef: the handle the script gets a reference to
    bool null_reference = false;  // HandleRef: a null reference in place of the handle
    std::string text;             // Text: a CP949 text (VT_BSTR)
};

// Runs the script function of event `event_id` of `control` (named "<name>_<declaration>"):
// sends UM_SCRIPTEVENT to `target` with the low 16 bits of `id` and `high` in the high word.
// The result of a bool event (a VT_BOOL result sign-extended, else 0) or an int event (VT_I4,
// else 0); 0 for a void event or without a target. `answered`, when given, tells whether the
// result was one of the event's type.
QB_EXPORT int FireScriptEvent(ncsCUICFoundation* control, pal::HWND target, int id, int event_id,
                              std::initializer_list<EventArg> args = {}, int move_focus = 0, int high = 0,
                              bool* answered = nullptr);

// Sends UM_CHILDNOTIFY `code` naming `control` to `parent`; nothing without a live parent.
QB_EXPORT void SendChildNotice(IVDPUIC* control, pal::HWND parent, int code);

// The texts of the property rows (proptable.h).
QB_EXPORT int TextToInt(std::string_view text);
QB_EXPORT std::string IntToText(int value);
QB_EXPORT std::uint32_t TextToColor(std::string_view text);
QB_EXPORT std::string BoolToText(bool value);

// The look of a placed window that stands for something without a window of its own (the popup
// menu, the tooltip's marker): the theme's back colour, a black one-pixel frame and the drawing
// library's icon `icon_id`, 16 by 16, centred.
QB_EXPORT void PaintPlacedMarker(pal::CWnd* wnd, pal::UINT icon_id);

// The plain window of the window-based members: no interface of its own (512 answers E_FAIL).
class CScriptWnd : public pal::CWnd, public IZelUnknownImpl<CScriptWnd> {
public:
    void* MainInterface() { return nullptr; }
};

template <class T, class C, class Root = C>
class ScriptBound : public C, public ncsCUICBase<T> {
public:
    using Uic = ncsCUICBase<T>;
    // The script operations, not the window's of the same names.
    using Uic::Move;
    using Uic::Redraw;
    using Uic::Resize;
    using Uic::SendMessage;
    using Uic::SetFocus;
    using Uic::Show;

    ScriptBound() = default;
    ~ScriptBound() override {
        // The window ends while the frame still answers its WM_DESTROY (the notice to the
        // container).
        if (this->m_hWnd != 0 && pal::CWnd::IsWindow()) pal::CWnd::DestroyWindow();
    }

    // Both the control's interface and the script part name the object's window and unknown.
    pal::CWnd* GetWnd() override { return this; }
    zelcore::IZelUnknown* GetUnknown() override { return UnknownPart(); }
    zelcore::IZelUnknown* UnknownPart() { return static_cast<zelcontrol::IZelUnknownImpl<Root>*>(this); }

    pal::HRESULT QueryInterface(int id, void** out) override {
        void* answer = nullptr;
        switch (id) {
            case 256:
                answer = static_cast<IVDPUIC*>(static_cast<T*>(this));
                break;
            case IID_Main:
                answer = static_cast<T*>(this)->MainInterface();
                if (answer == nullptr) return pal::E_FAIL;  // a member without an interface
                break;
            case IID_Unknown:
                answer = UnknownPart();
                break;
            default:
                return pal::E_FAIL;
        }
        if (out != nullptr) *out = answer;
        return pal::S_OK;
    }
    int Release() override {
        const int left = --this->m_nRefCount;
        if (left != 0) return left;
        T* self = static_cast<T*>(this);
        if (m_bEngineMemory) {
            self->~T();
            asCallUserFree(self);
        } else {
            delete self;
        }
        return 0;
    }

    // The constructor of the script factory sets it: the memory is the engine's.
    bool m_bEngineMemory = false;

protected:
    // Creates the window with `create` (FALSE on failure): id from NextControlId, `style`
    // without WS_VISIBLE when flags has the hidden bit (the visible flag follows), the register
    // notice to the parent once the window exists, then to the top of the z-order. The id, or -1.
    template <class F>
    int CreateFramed(pal::HWND parent, pal::UINT flags, pal::DWORD style, F&& create) {
        const int id = NextControlId();
        if ((flags & kHiddenFlag) != 0) {
            style &= ~pal::WS_VISIBLE;
            Uic::put_Visible(0);
        }
        pal::CWnd* parent_wnd = parent != 0 ? pal::CWnd::FromHandle(parent) : nullptr;
        if (parent_wnd == nullptr || !create(style, parent_wnd, id) || this->m_hWnd == 0) return -1;
        // Only a control that has a window is announced: its WM_DESTROY takes it back.
        SendRegisterNotice(this, parent);
        pal::CWnd::SetWindowPos(pal::wndTop, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
        return id;
    }

    // A script event to the parent window.
    int Fire(int event_id, std::initializer_list<EventArg> args = {}, int move_focus = 0, int high = 0,
             bool* answered = nullptr) {
        pal::CWnd* parent = pal::CWnd::GetParent();
        return FireScriptEvent(this, parent != nullptr ? parent->m_hWnd : 0, pal::CWnd::GetDlgCtrlID(),
                               event_id, args, move_focus, high, answered);
    }

    // The notices of an editor on the numeric field (price and volume editors) as script events:
    // focus in and out carry a copy of the other window's handle.
    int FireNumericFieldEvent(pal::WPARAM wParam, pal::LPARAM lParam, int auto_focus) {
        EventArg handle;
        handle.kind = EventArg::HandleRef;
        handle.handle = static_cast<pal::HWND>(lParam);
        switch (pal::HIWORD(wParam)) {
            case 100:
                return Fire(19, {}, auto_focus);
            case 101:
                return Fire(20, {}, auto_focus);
            case 116:
                return Fire(11, {}, auto_focus);
            case 102:
                return Fire(27);
            case 103:
                return Fire(25);
            case 104:
                return Fire(26);
            case 142:
                return Fire(7);
            case 143:
                return Fire(8);
            case 120:
                return Fire(15, {handle});
            case 121:
                return Fire(16, {handle});
            default:
                return 0;
        }
    }

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_DESTROY) {
            pal::CWnd* parent = pal::CWnd::GetParent();
            if (parent != nullptr) SendChildNotice(this, parent->m_hWnd, CNC_UNREGISTER);
            this->ForgetRegistration();
        }
        return C::WindowProc(message, wParam, lParam);
    }
};

// The engine's factory for a script-bound class: the object in the engine's memory.
template <class T>
void ScriptBoundFactory(asIScriptGeneric* gen) {
    void* memory = gen->GetObject();
    T* control = new (memory) T();
    control->m_bEngineMemory = true;
    RegisterScriptObject(memory, control);
}

template <class T>
pal::DWORD ScriptBoundAddRef(T* self) {
    return static_cast<pal::DWORD>(self->UnknownPart()->AddRef());
}

template <class T>
pal::DWORD ScriptBoundRelease(T* self) {
    return static_cast<pal::DWORD>(self->UnknownPart()->Release());
}

// Registers a script-bound type: object type, factory, references, its own methods in table
// order and, unless `common` is false, the common set.
template <class T>
bool RegisterScriptBoundType(HVDPRTE engine, const char* type, const ScriptTypeBinding& binding,
                             bool common = true) {
    if (br_RTEseRegisterObjectType(engine, type, static_cast<int>(sizeof(T)), 1, 0) == -13) return false;
    br_RTEseRegisterObjectBehaviour(engine, type, 0, "void f()", vdprte::FunctionPtr(&ScriptBoundFactory<T>),
                                    5);
    br_RTEseRegisterObjectBehaviour(engine, type, 35, "uint f()", vdprte::FunctionPtr(&ScriptBoundAddRef<T>),
                                    2);
    br_RTEseRegisterObjectBehaviour(engine, type, 36, "uint f()", vdprte::FunctionPtr(&ScriptBoundRelease<T>),
                                    2);
    for (int i = 0; i < binding.method_count; ++i)
        br_RTEseRegisterObjectMethod(engine, type, GetMethodDecl(binding.methods[i].id).c_str(),
                                     binding.methods[i].fn, 2);
    if (common) RegisterCommonScriptMethods<T>(engine, type);
    return true;
}

// The script wrappers every type shares: Enable and Tabstop of the script part.
template <class T>
void ScriptPutEnable(T* self, bool on) {
    static_cast<IVDPUIC*>(self)->put_Enable(on ? 1 : 0);
}
template <class T>
bool ScriptGetEnable(T* self) {
    return static_cast<IVDPUIC*>(self)->get_Enable() != 0;
}
template <class T>
void ScriptPutTabstop(T* self, bool on) {
    static_cast<IVDPUIC*>(self)->put_Tabstop(on ? 1 : 0);
}
template <class T>
bool ScriptGetTabstop(T* self) {
    return static_cast<IVDPUIC*>(self)->get_Tabstop() != 0;
}

}  // namespace zelcontrol::scriptctl
