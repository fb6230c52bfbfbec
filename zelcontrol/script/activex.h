#pragma once

// Listed ActiveX controls in script screens: the host control (buActiveX), the script types
// declared from a control's type information with their member and event tables, the call
// bridge from scripts to the control, the event sink and the builder's property list.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame.h"
#include "pal/com/axhost.h"
#include "pal/com/connection.h"
#include "pal/com/dispatch.h"
#include "pal/com/typeinfo.h"
#include "vdprte/vdprte.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/scriptinfo.h"
#include "zelcontrol/scriptuic.h"

namespace zelcontrol {

struct ActiveXMemberInfo {
    std::string key;  // name; property name + "2" get, "4" put, "8" put by reference
    pal::DISPID dispid = 0;
    std::string name;
    short invoke_kind = 0;  // 1 method, 2 get, 4 put, 8 put by reference
    short vtable_offset = -1;
    int callconv = 4;
    pal::VARTYPE return_type = 1;  // 0 when nothing is returned
    int param_count = 0;
    std::vector<pal::VARTYPE> param_types;  // one more than the parameters, the last 0
    std::string return_type_name;           // the script type name without " @" or " &"
};

struct ActiveXEventInfo {
    pal::DISPID dispid = 0;
    std::string name;
    std::string declaration;  // "?" replaced by "Variant"
    std::string return_text;  // up to the declaration's first blank
    std::string rest;         // after it: name and parameter list
};

struct ActiveXTypeInfo {
    ActiveXTypeInfo() = default;
    ActiveXTypeInfo(const ActiveXTypeInfo&) = delete;
    ActiveXTypeInfo& operator=(const ActiveXTypeInfo&) = delete;
    ~ActiveXTypeInfo();  // frees the texts of last_exception

    int member_slots = 0;
    std::vector<ActiveXMemberInfo> members;  // empty until a non-event interface fills it
    std::vector<ActiveXEventInfo> events;    // empty until a source interface fills it
    bool members_filled = false;
    bool events_filled = false;
    int var_count = 0;
    int func_count = 0;
    int event_count = 0;
    pal::EXCEPINFO last_exception;
    pal::HRESULT last_result = pal::S_OK;
    std::unordered_map<std::string, ActiveXMemberInfo*> member_map;
};

// The record of a script type name (exact); null when none.
QB_EXPORT ActiveXTypeInfo* FindActiveXTypeInfo(std::string_view name);
// The member of that name and invoke kind (1, 2, 4 or 8); null when none.
QB_EXPORT ActiveXMemberInfo* FindMemberByKey(ActiveXTypeInfo* info, std::string_view name, int invoke_kind);
// Frees every record (library end).
QB_EXPORT void FreeActiveXTypeInfos();

// The class's registered type library; null when there is none.
QB_EXPORT pal::com::ComPtr<pal::ITypeLib> LoadTypeLibOfCLSID(const pal::CLSID& clsid);
// The highest version registered for the library id text (keys "major.minor" in hexadecimal);
// false when there is none.
QB_EXPORT bool SelectTypeLibVersion(const std::string& libid, pal::WORD* major, pal::WORD* minor);

// The script form of a type-library type.
struct ScriptTypeOf {
    bool reference = false;
    pal::VARTYPE vt = pal::VT_EMPTY;
    std::string lib_name;
    std::string script_name;
    std::string prefix;
};
QB_EXPORT pal::HRESULT TypeDescToScriptType(pal::ITypeInfo* info, const pal::TYPEDESC& desc, bool parameter,
                                            ScriptTypeOf* out);

class buActiveX;

// Builds the tables of a type (and, with an engine, declares it). Modes: 0 under the given name,
// 1 the default interface under its own name, 2 a source interface (events).
QB_EXPORT int RegisterActiveXScriptTypes(buActiveX* host, HVDPRTE engine, const std::string& name,
                                         pal::ITypeLib* lib, pal::ITypeInfo* info, int mode);
// Registers "IPicture", "IDispatch" and every ActiveX list entry's script types with the engine.
QB_EXPORT void RegisterListedActiveXTypes(HVDPRTE engine);

// A script value of a named script type as a VARIANT; the number of 32-bit words it takes.
QB_EXPORT int ScriptArgToVariant(std::string_view type_name, const void* value, pal::VARIANT* out);

// The builder's property list of a ProgID, cached; null when the ProgID has no class.
QB_EXPORT tagSVDPControlInfo* GetActiveXControlInfo(const std::string& prog_id);

// The ActiveX branches of the builder's exports. CreateActiveXBuilderObject: a builder-mode
// host for a listed name with its description made first; for a name not listed the message
// "%s - This control type is not supported. !!" and null. ActiveXControlInfoOfName: the
// description of a listed name; the empty record for any other name or a class without one.
QB_EXPORT IVDPUIC* CreateActiveXBuilderObject(const char* name);
QB_EXPORT const tagSVDPControlInfo& ActiveXControlInfoOfName(const char* name);

// One property put from its text (design-time and property-list values).
QB_EXPORT pal::HRESULT InvokeWithText(ActiveXTypeInfo* info, pal::IDispatch* control,
                                      const ActiveXMemberInfo* member, std::string_view text);

// The default source interface of a control; GUID_NULL when it has none.
QB_EXPORT pal::IID GetDefaultEventInterface(pal::IUnknown* control);

// The event sink connected to a control's default source interface.
class QB_EXPORT ActiveXEventSink final : public pal::IDispatch {
public:
    explicit ActiveXEventSink(buActiveX* parent) : parent_(parent) {}

    pal::HRESULT QueryInterface(pal::REFIID iid, void** object) override;
    pal::ULONG AddRef() override { return ++refs_; }
    pal::ULONG Release() override;
    pal::HRESULT GetTypeInfoCount(pal::UINT*) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetTypeInfo(pal::UINT, pal::LCID, pal::ITypeInfo**) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetIDsOfNames(pal::REFIID, pal::LPOLESTR*, pal::UINT, pal::LCID, pal::DISPID*) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT Invoke(pal::DISPID id, pal::REFIID iid, pal::LCID lcid, pal::WORD flags,
                        pal::DISPPARAMS* params, pal::VARIANT* result, pal::EXCEPINFO* excep,
                        pal::UINT* arg_err) override;

    pal::HRESULT SetupConnectionPoint(pal::IUnknown* control, const pal::IID& iid);
    void ShutdownConnectionPoint();
    pal::DWORD cookie() const { return cookie_; }

private:
    ~ActiveXEventSink() override = default;
    std::atomic<pal::ULONG> refs_{1};
    buActiveX* parent_;
    pal::com::ComPtr<pal::IConnectionPoint> point_;
    pal::DWORD cookie_ = 0;
    pal::IID iid_;
};

// The property data type of the border styles.
inline constexpr int kBorderStyleType = 1001;

class QB_EXPORT buActiveX : public scriptctl::ScriptBound<buActiveX, scriptctl::CScriptWnd> {
public:
    // mode 1 script mode, 0 builder mode.
    buActiveX(short mode, const char* type_name);
    ~buActiveX() override;

    void* MainInterface() { return nullptr; }
    virtual void SetProgID(const char* prog_id) { m_pszProgID = prog_id; }

    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    // a: std::string* of the changed property names, b: std::string* of the state text.
    void OnDesignEdit(std::string name, pal::WPARAM a, pal::LPARAM b) override;

    // The builder's default texts of the ProgID's property list become the control's values.
    int CaptureControlDefaults(const char* prog_id);
    void LayoutHostWindow(double width, double height);

    // The script-visible host members.
    int D2RX(int cx);
    int D2RY(int cy);
    int R2DX(int cx);
    int R2DY(int cy);
    void put_OutBorderColor(pal::DWORD color);
    pal::DWORD get_OutBorderColor() { return m_crBorder; }
    void put_OutBorderStyle(pal::UINT style);
    pal::UINT get_OutBorderStyle() { return static_cast<pal::UINT>(m_nBorderStyle); }

    // The event handler of the sink.
    pal::HRESULT OnControlEvent(ActiveXEventSink* sink, pal::DISPID id, pal::DISPPARAMS* params);

    // What the bridge and the registration read and set.
    pal::com::ComPtr<pal::IDispatch> m_spControl;
    std::string m_strTypeName;
    const char* m_pszProgID = nullptr;
    ActiveXTypeInfo* m_pTypeInfo = nullptr;
    int m_bShowControl = 1;
    int m_bDirectCall = 0;
    std::unique_ptr<pal::com::CAxWindow> m_pHost;
    ActiveXEventSink* m_pEventSink = nullptr;
    short m_nMode = 1;
    std::string m_strBagText;  // the property bag's text (the bag itself is made on use)
    pal::DWORD m_crBorder = 0;
    int m_nBorderStyle = CBS_THINCOLOR;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return 1; }
    void OnSetFocus(pal::CWnd* old_focus) override;

private:
    void DrawOutBorder(pal::CDC* dc);
    void OnSetFont(pal::HFONT font);
    void RestoreState(std::string_view value);
    std::string SaveState(bool* saved);
};

// Script entry points of the members (generic convention) and the behaviours of every ActiveX
// script type.
QB_EXPORT void ActiveXCallMethod(asIScriptGeneric* gen);
QB_EXPORT void ActiveXGetProperty(asIScriptGeneric* gen);
QB_EXPORT void ActiveXPutProperty(asIScriptGeneric* gen);
// The same members called through the interface's function table, for the types whose list
// entry asks for direct calls.
QB_EXPORT void ActiveXCallMethodDirect(asIScriptGeneric* gen);
QB_EXPORT void ActiveXGetPropertyDirect(asIScriptGeneric* gen);
QB_EXPORT void ActiveXPutPropertyDirect(asIScriptGeneric* gen);
QB_EXPORT void ActiveXConstruct(asIScriptGeneric* gen);
QB_EXPORT void ActiveXDestruct(buActiveX* self);
QB_EXPORT pal::DWORD ActiveXAddRef(buActiveX* self);
QB_EXPORT pal::DWORD ActiveXRelease(buActiveX* self);
QB_EXPORT buActiveX* ActiveXAssign(buActiveX* self, const buActiveX& other);

// The inset of a border style.
QB_EXPORT int BorderInset(int style);

}  // namespace zelcontrol
