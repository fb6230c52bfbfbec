#pragma once

// How a script control class is tied to the script engine: its factory (the engine constructs
// the object in memory the engine allocated), its add-ref and release entries, the 39 common
// methods bound to its IVDPUIC operations, and the registration of the whole type.
//
// A control class T derives from its window class, from ncsCUICBase<T> and from
// ScriptControlUnknown<T>, and provides UnknownPart() (its ScriptControlUnknown part).

#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "pal/types.h"
#include "vdprte/vdprte.h"
#include "zelcontrol/scriptbind.h"
#include "zelcontrol/scripthandles.h"
#include "zelcontrol/scriptuic.h"
#include "zelcontrol/scriptwindowless.h"
#include "zelcore/zelcore.h"

namespace zelcontrol {

// The end of a script object at its last release: one the engine constructed goes back to the
// engine's memory, one made with new is deleted.
template <class T>
void DestroyScriptObject(T* self, bool engine_memory) {
    if (engine_memory) {
        self->~T();
        asCallUserFree(self);
    } else {
        delete self;
    }
}

// The interfaces every module host answers: 256 its IVDPUIC part, 0x8001 its IZelUnknown part;
// null for any other id (a host that hands out more answers those ids itself).
template <class T>
void* ModuleHostInterface(T* self, int id) {
    if (id == 256) return static_cast<IVDPUIC*>(self);
    if (id == 0x8001) return static_cast<zelcore::IZelUnknown*>(self);
    return nullptr;
}

// The reference count of a script control. An object the engine constructed goes back to the
// engine's memory at the last release; one made with new is deleted.
template <class T>
class ScriptControlUnknown : public zelcore::IZelUnknown {
public:
    // Id 1: the control's window object; id 0x8001: this interface; id 528: the windowless
    // part of a control that has one.
    pal::HRESULT QueryInterface(int id, void** out) override {
        void* answer = nullptr;
        if (id == 1) answer = static_cast<T*>(this)->GetWnd();
        if constexpr (std::is_base_of_v<IWindowlessCtrl, T>) {
            if (id == kWindowlessCtrlId) answer = static_cast<IWindowlessCtrl*>(static_cast<T*>(this));
        }
        if (id == 0x8001) answer = static_cast<zelcore::IZelUnknown*>(this);
        if (answer == nullptr || out == nullptr) return pal::E_FAIL;
        *out = answer;
        return pal::S_OK;
    }
    int AddRef() override { return ++m_nRefCount; }
    int Release() override {
        const int left = --m_nRefCount;
        if (left == 0) DestroyScriptObject(static_cast<T*>(this), m_bEngineMemory);
        return left;
    }
    int RefCount() const { return m_nRefCount; }

    int m_nRefCount = 1;
    bool m_bEngineMemory = false;  // constructed by the script factory

protected:
    ScriptControlUnknown() = default;
    ~ScriptControlUnknown() = default;
};

// The constructor behaviour (generic call): the control in the engine's memory, known by its
// address to the script-object table.
template <class T>
void ScriptControlFactory(asIScriptGeneric* gen) {
    void* memory = gen->GetObject();
    T* control = new (memory) T();
    control->m_bEngineMemory = true;
    RegisterScriptObject(memory, control);
}

// The object's own count (its IZelUnknown part); the last release frees it the way it was
// allocated.
template <class T>
pal::DWORD ScriptControlAddRef(T* self) {
    return static_cast<pal::DWORD>(self->UnknownPart()->AddRef());
}

template <class T>
pal::DWORD ScriptControlRelease(T* self) {
    return static_cast<pal::DWORD>(self->UnknownPart()->Release());
}

// The common methods that are the foundation's own functions.
template <class T>
String ScriptGetName(T* self) {
    return String(*static_cast<IVDPUIC*>(self)->GetName());
}
template <class T>
void ScriptSetProperty(T* self, const String& name, const String& value) {
    static_cast<IVDPUIC*>(self)->PutPropertyText(name.text(), value.text());
}
template <class T>
void ScriptMove(T* self, int x, int y) {
    static_cast<IVDPUIC*>(self)->Move(x, y);
}
template <class T>
void ScriptResize(T* self, int w, int h) {
    static_cast<IVDPUIC*>(self)->Resize(w, h);
}
template <class T>
void ScriptMoveAndResize(T* self, int x, int y, int w, int h) {
    static_cast<IVDPUIC*>(self)->MoveAndResize(x, y, w, h);
}
template <class T>
int ScriptCreateS(T* self, pal::HWND parent, const String& properties) {
    return static_cast<ncsCUICFoundation*>(self)->CreateS(parent, properties.text());
}
// The name as text; the length the script gives is not needed.
template <class T>
void ScriptSetName(T* self, int /*length*/, const String& name) {
    static_cast<IVDPUIC*>(self)->SetName(name.text());
}

namespace detail {

template <class T, class R, class... A>
asUPtr Op(R (IVDPUIC::*op)(A...)) {
    return vdprte::MethodPtr(static_cast<R (T::*)(A...)>(op));
}

}  // namespace detail

// One of a type's own methods: its id in the declaration table and its entry.
struct ScriptMethodPtr {
    int id;
    asUPtr fn;
};

// The 39 common methods of the type, in registration order (convention 2).
template <class T>
std::span<const ScriptMethodPtr> CommonScriptMethods() {
    using detail::Op;
    using vdprte::FunctionPtr;
    static const ScriptMethodPtr rows[] = {
        {1, FunctionPtr(&ScriptGetName<T>)},
        {2, Op<T>(&IVDPUIC::put_PosLeft)},
        {3, Op<T>(&IVDPUIC::get_PosLeft)},
        {4, Op<T>(&IVDPUIC::put_PosTop)},
        {5, Op<T>(&IVDPUIC::get_PosTop)},
        {6, Op<T>(&IVDPUIC::put_Width)},
        {7, Op<T>(&IVDPUIC::get_Width)},
        {8, Op<T>(&IVDPUIC::put_Height)},
        {9, Op<T>(&IVDPUIC::get_Height)},
        {10, Op<T>(&IVDPUIC::put_Visible)},
        {11, Op<T>(&IVDPUIC::get_Visible)},
        {12, Op<T>(&IVDPUIC::put_PaddingLeft)},
        {13, Op<T>(&IVDPUIC::get_PaddingLeft)},
        {14, Op<T>(&IVDPUIC::put_PaddingTop)},
        {15, Op<T>(&IVDPUIC::get_PaddingTop)},
        {16, Op<T>(&IVDPUIC::put_ResizeLeft)},
        {17, Op<T>(&IVDPUIC::get_ResizeLeft)},
        {18, Op<T>(&IVDPUIC::put_ResizeTop)},
        {19, Op<T>(&IVDPUIC::get_ResizeTop)},
        {20, Op<T>(&IVDPUIC::put_ResizeRight)},
        {21, Op<T>(&IVDPUIC::get_ResizeRight)},
        {22, Op<T>(&IVDPUIC::put_ResizeBottom)},
        {23, Op<T>(&IVDPUIC::get_ResizeBottom)},
        {24, Op<T>(&IVDPUIC::put_TextSizeDiff)},
        {25, Op<T>(&IVDPUIC::get_TextSizeDiff)},
        {26, Op<T>(&IVDPUIC::put_TextBold)},
        {27, Op<T>(&IVDPUIC::get_TextBold)},
        {10001, FunctionPtr(&ScriptSetProperty<T>)},
        {10002, FunctionPtr(&ScriptMove<T>)},
        {10003, FunctionPtr(&ScriptResize<T>)},
        {10004, FunctionPtr(&ScriptMoveAndResize<T>)},
        {10005, Op<T>(&IVDPUIC::Show)},
        {10006, Op<T>(&IVDPUIC::Redraw)},
        {10007, Op<T>(&IVDPUIC::SetFocus)},
        {10008, Op<T>(&IVDPUIC::Destroy)},
        {10009, Op<T>(&IVDPUIC::Create)},
        {10010, Op<T>(&IVDPUIC::GetHandle)},
        {10011, FunctionPtr(&ScriptCreateS<T>)},
        {10012, FunctionPtr(&ScriptSetName<T>)},
    };
    return rows;
}

// Registers the 39 common methods for the type.
template <class T>
bool RegisterCommonScriptMethods(HVDPRTE engine, const char* type) {
    for (const ScriptMethodPtr& row : CommonScriptMethods<T>())
        br_RTEseRegisterObjectMethod(engine, type, GetMethodDecl(row.id).c_str(), row.fn, 2);
    return true;
}

// Registers a control type: the object type (kind 2 for "Screen"), its factory, add-ref and
// release, its own methods and, unless `common` is false, the common methods. False when the
// engine knew the type already.
template <class T>
bool RegisterScriptObjectType(HVDPRTE engine, const char* type, const ScriptMethodPtr* own, int own_count,
                              bool common = true) {
    // Kind 2 for the screen, 3 for the custom control that hosts a module, 0 for the others.
    const std::string_view name(type);
    const int kind = name == "Screen" ? 2 : name == "CustomCtrl" ? 3 : 0;
    if (br_RTEseRegisterObjectType(engine, type, static_cast<int>(sizeof(T)), 1, kind) == -13) return false;
    br_RTEseRegisterObjectBehaviour(engine, type, 0, "void f()",
                                    vdprte::FunctionPtr(&ScriptControlFactory<T>), 5);
    br_RTEseRegisterObjectBehaviour(engine, type, 35, "uint f()",
                                    vdprte::FunctionPtr(&ScriptControlAddRef<T>), 2);
    br_RTEseRegisterObjectBehaviour(engine, type, 36, "uint f()",
                                    vdprte::FunctionPtr(&ScriptControlRelease<T>), 2);
    for (int i = 0; i < own_count; ++i) {
        const int conv = own[i].id >= 11078 && own[i].id <= 11080 ? 5 : 2;
        br_RTEseRegisterObjectMethod(engine, type, GetMethodDecl(own[i].id).c_str(), own[i].fn, conv);
    }
    if (common) RegisterCommonScriptMethods<T>(engine, type);
    return true;
}

// Names the elements of a module's control arrays: an element i of array A is named A and
// carries index i. Run after the module is loaded, before its initialisation.
QB_EXPORT void NameScriptArrayElements(HVDPRTE engine, const char* instance);

// Loads a module to run (a screen's, a custom control's or a dialog's) and names the elements
// of its control arrays; the engine's answer.
QB_EXPORT int LoadScriptModule(HVDPRTE engine, const char* module, std::string* instance);

}  // namespace zelcontrol
