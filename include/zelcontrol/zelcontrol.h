#pragma once

// The control library's object model: every control is a window class that also carries a
// reference-counted zelcore::IZelUnknown (IZelUnknownImpl) and an interface of its own whose
// first two operations are GetUnknown and GetWnd. Controls are made by type id
// (zelCreateObject, controltypes.h) or by the creator exports, count 1 at birth; the last
// Release deletes the control and its window. Controls tell their parent of events with
// WM_USER+2001/2002 (control id low, event code high) through SendCtrlEvent/SendCtrlEvent2.

#include <cstdint>

#include "pal/types.h"
#include "qb/export.h"
#include "zelcore/zelcore.h"

namespace pal {
class CWnd;
}

namespace zelcontrol {

// Parent notices: wParam = control id | code << 16, lParam the control's window unless a
// control says otherwise.
inline constexpr pal::UINT WM_ZELCTRL_EVENT = 0x0400 + 2001;
inline constexpr pal::UINT WM_ZELCTRL_EVENT2 = 0x0400 + 2002;

inline constexpr int IID_Main = 512;
inline constexpr int IID_Unknown = 0x8001;
inline constexpr int IID_Screen = 0x8004;

// Event codes used by the controls of this library.
inline constexpr int CE_SCROLLCHANGED = 110;
inline constexpr int CE_GROUPCHOICE = 111;
inline constexpr int CE_SPLITTERMOVED = 112;
inline constexpr int CE_LINKCLICKED = 113;

inline pal::WPARAM MakeEventWParam(int id, int code) {
    return static_cast<pal::WPARAM>((static_cast<pal::UINT>(id) & 0xFFFFu) |
                                    (static_cast<pal::UINT>(code) << 16));
}

// Sends `message` to the live parent of `self` and returns its answer; 0 without one.
QB_EXPORT pal::LRESULT SendToParent(pal::CWnd* self, pal::UINT message, pal::WPARAM wParam,
                                    pal::LPARAM lParam);

// The popup loop of every popup of the library: runs the thread's messages while *running (a
// flag of the popup's own) is set and the popup is there (the popup clears it and ends the loop
// when it closes, see EndPopupLoop; a popup freed inside the loop ends it too). WM_QUIT leaves
// the loop and is posted again for the outer loop; returns false then.
QB_EXPORT bool RunPopupLoop(pal::CWnd* popup, int* running);
// Clears the popup's running flag and ends its loop.
QB_EXPORT void EndPopupLoop(pal::CWnd* popup, int* running);

// The library's resource module ("zelcontrol").
QB_EXPORT pal::HINSTANCE ModuleHandle();

// The reference count and the interface answers of a control class T. T gives its main
// interface with MainInterface(); Release deletes T at 0 through its virtual destructor.
template <class T>
class IZelUnknownImpl : public zelcore::IZelUnknown {
public:
    pal::HRESULT QueryInterface(int id, void** out) override {
        void* answer = nullptr;
        if (id == IID_Main) {
            answer = static_cast<T*>(this)->MainInterface();
        } else if (id == IID_Unknown) {
            answer = static_cast<zelcore::IZelUnknown*>(this);
        }
        if (answer == nullptr || out == nullptr) return pal::E_FAIL;
        *out = answer;
        return pal::S_OK;
    }
    int AddRef() override { return ++m_nRefCount; }
    int Release() override {
        if (--m_nRefCount != 0) return m_nRefCount;
        void* screen = nullptr;
        if (QueryInterface(IID_Screen, &screen) == pal::S_OK && screen != nullptr) {
            if (zelcore::IZelSite* site = static_cast<zelcore::IZelScreen*>(screen)->GetSite()) {
                site->Notify8(reinterpret_cast<pal::LPARAM>(static_cast<zelcore::IZelUnknown*>(this)));
                if (zelcore::IZelUnknown* unknown = site->GetUnknown()) unknown->Release();
            }
        }
        delete static_cast<T*>(this);
        return 0;
    }
    int RefCount() const { return m_nRefCount; }

protected:
    IZelUnknownImpl() = default;
    ~IZelUnknownImpl() = default;
    int m_nRefCount = 1;
};

// The two operations that head every control interface.
#define ZELCONTROL_INTERFACE_HEAD                   \
    virtual zelcore::IZelUnknown* GetUnknown() = 0; \
    virtual pal::CWnd* GetWnd() = 0

// Their implementation in a control class `cls`.
#define ZELCONTROL_IMPLEMENT_HEAD(cls)                   \
    zelcore::IZelUnknown* GetUnknown() override {        \
        return static_cast<IZelUnknownImpl<cls>*>(this); \
    }                                                    \
    pal::CWnd* GetWnd() override {                       \
        return this;                                     \
    }

// The factory's constructor of a class of the type table (defined by the class's source).
template <class T>
zelcore::IZelUnknown* NewControl();

// A constructor that a part built on the basic controls registers with the factory for a type
// id (the trading controls of the type table, the script runtime's custom control, id 3), while
// the library loads; zelCreateObject asks it before the type table.
using ControlCreator = zelcore::IZelUnknown* (*)();
void RegisterControlCreator(unsigned int id, ControlCreator creator);

}  // namespace zelcontrol

// Defines the factory's constructor of `cls` (in the class's source file).
#define ZELCONTROL_DEFINE_CLASS(cls)                                    \
    template <>                                                         \
    zelcore::IZelUnknown* zelcontrol::NewControl<cls>() {               \
        return static_cast<zelcontrol::IZelUnknownImpl<cls>*>(new cls); \
    }

// Defines a creator export: zelCreateObject(id), then QueryInterface(512).
#define ZELCONTROL_DEFINE_CREATOR(name, id, iface)                                             \
    QB_EXPORT_C iface* name() {                                                                \
        zelcore::IZelUnknown* unknown = zelCreateObject(id);                                   \
        void* answer = nullptr;                                                                \
        if (unknown == nullptr || unknown->QueryInterface(zelcontrol::IID_Main, &answer) != 0) \
            return nullptr;                                                                    \
        return static_cast<iface*>(answer);                                                    \
    }

// Creates the control of a type id with count 1 (no window yet); null for 0, and, after the
// message "This control type is not supported. !!", for an id without a class.
QB_EXPORT_C zelcore::IZelUnknown* zelCreateObject(unsigned int id);
