#pragma once

// Builder modules of kind Control hosted inside screens: the Control object at a module's root
// (script type "Control"), the custom control that hosts such a module for hosts that run no
// script (CScreenPartCtrl, handed out as IVDPCtrl) and its script-bound twin (script type
// "CustomCtrl").

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pal/com/variant.h"
#include "pal/wnd.h"
#include "vdprte/vdprte.h"
#include "zelcontrol/scriptcontainer.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scriptinfo.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcontrol/scriptuic.h"
#include "zelcontrol/scriptwindowless.h"
#include "zelcore/zelcore.h"

namespace zelcontrol {

template <class T>
struct PropertyRow;

// The notice a Control sends its parent for "OnOK", "OnCancel" and "DestroyDialog": wParam the
// Control window's id in the low word and the code in the high word, lParam its window handle.
inline constexpr pal::UINT UM_CONTROLNOTICE = 0x0400 + 2001;
inline constexpr int kNoticeOK = 123;
inline constexpr int kNoticeCancel = 124;
inline constexpr int kNoticeDestroyDialog = 125;

// The record a host that runs no script passes to IVDPCtrl::InvokeMember: the fields of
// ScriptCallInfo with a 264-byte text.
struct MemberCallInfo {
    char szFunction[264] = {};
    int nByName = 0;
    pal::WORD wCallKind = 3;
    int nMoveFocus = 0;
    int nArrayElement = 0;
    int nReserved = 0;
    pal::UINT nArrayIndex = 0;
    int nId1 = -1;
    int nId2 = -1;
    ScriptCallArgs args;
    pal::VARIANT* pResult = nullptr;
};

class IVDPCtrl {
public:
    virtual void SetBorderColor(std::uint32_t color) = 0;
    virtual void LoadModule(std::string module) = 0;
    // Runs a function of the hosted module with VARIANT arguments: 0 when it ran, else 1.
    virtual int InvokeMember(MemberCallInfo* call) = 0;

protected:
    ~IVDPCtrl() = default;
};

// The root object and window of a builder module of kind Control.
class QB_EXPORT buCControl : public pal::CWnd,
                             public ncsCUICBase<buCControl>,
                             public ncsCContainerBase,
                             public zelcore::IZelUnknown {
public:
    buCControl();
    ~buCControl() override;

    using ncsCUICBase<buCControl>::Move;
    using ncsCUICBase<buCControl>::Redraw;
    using ncsCUICBase<buCControl>::Resize;
    using ncsCUICBase<buCControl>::SendMessage;
    using ncsCUICBase<buCControl>::SetFocus;
    using ncsCUICBase<buCControl>::Show;

    // IZelUnknown: 1 the window object, 256 the IVDPUIC part, 0x8001 this part.
    pal::HRESULT QueryInterface(int id, void** out) override;
    int AddRef() override { return ++m_nRefCount; }
    int Release() override;
    zelcore::IZelUnknown* UnknownPart() { return this; }

    // IVDPUIC
    int IsContainer() override { return 1; }
    IVDPContainer* GetContainerInterface() override { return this; }
    void Move(double x, double y) override;
    void Resize(double w, double h) override;
    void MoveAndResize(double x, double y, double w, double h) override;
    void put_Width(int v) override;
    void put_Height(int v) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    void SetDesignOption(int mode, pal::WPARAM step_x, pal::LPARAM step_y) override;
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    void LoadProperties(IScriptPropertyManager* properties) override;

    // The script's "int OnInitialUpdate()".
    int OnInitialUpdate();
    // "OnOK", "OnCancel", "DestroyDialog": the notice to the parent window.
    void SendNotice(int code);
    void SetBackColor(std::uint32_t color);
    std::uint32_t GetBackColor() const { return m_nBackColor; }
    int GetScreenNO();
    void* GetCmpScreen();
    // Fires the Control's own event at a position of its event list.
    void FireEvent(int position, pal::VARIANT* args, pal::UINT count, pal::WORD call_kind);
    // The Enter advance inside the Control (with navigation) or by its container.
    void MoveToNextField();

    bool IsInitialized() const { return m_bInitialized; }
    bool IsNavigating() const { return m_bNavigation; }
    void SetDesignView(bool on) { m_bDesignView = on; }
    const std::string& ModuleName() const { return m_dispatcher.Module(); }
    const CWindowlessChildren& Windowless() const { return m_windowless; }

    bool m_bEngineMemory = false;

    static const ScriptTypeBinding& Binding();
    // Registers "Control" with its own methods, the common ones and FireEvent.
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return 1; }
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnShowWindow(pal::BOOL show, pal::UINT status) override;

private:
    void HandleSize(pal::UINT type, int cx, int cy);
    void NotifyParent(int code);
    zelcore::IZelSite* ResizingHost();
    pal::CWnd* NextTabItem(pal::CWnd* from, bool backward);

    int m_nRefCount = 1;
    bool m_bInitialized = false;
    bool m_bNavigation = false;
    bool m_bDesignView = false;
    bool m_bGrid = false;
    int m_nGridX = 0;
    int m_nGridY = 0;
    std::uint32_t m_nBackColor = 0;
    CScriptDispatcher m_dispatcher;
    CWindowlessChildren m_windowless;
    std::vector<IVDPUIC*> m_floating;
};

// The custom control: a bordered rectangle whose content is a hosted Control module.
class QB_EXPORT CScreenPartCtrl : public pal::CWnd,
                                  public ncsCUICBase<CScreenPartCtrl>,
                                  public ncsCContainerBase,
                                  public zelcore::IZelUnknown,
                                  public IVDPCtrl {
public:
    CScreenPartCtrl();
    ~CScreenPartCtrl() override;

    using ncsCUICBase<CScreenPartCtrl>::Move;
    using ncsCUICBase<CScreenPartCtrl>::Redraw;
    using ncsCUICBase<CScreenPartCtrl>::Resize;
    using ncsCUICBase<CScreenPartCtrl>::SendMessage;
    using ncsCUICBase<CScreenPartCtrl>::SetFocus;
    using ncsCUICBase<CScreenPartCtrl>::Show;

    // IZelUnknown: 256 the IVDPUIC part, 512 the IVDPCtrl part, 0x8001 this part.
    pal::HRESULT QueryInterface(int id, void** out) override;
    int AddRef() override { return ++m_nRefCount; }
    int Release() override;
    zelcore::IZelUnknown* UnknownPart() { return this; }

    // IVDPCtrl
    void SetBorderColor(std::uint32_t color) override;
    void LoadModule(std::string module) override { LoadHostedModule(module); }
    int InvokeMember(MemberCallInfo* call) override;

    void SetBorderStyle(pal::UINT style);
    std::uint32_t GetBorderColor() const { return m_nBorderColor; }
    pal::UINT GetBorderStyle() const { return m_nBorderStyle; }
    const std::string& GetModuleName() const { return m_strModuleName; }
    const std::string& GetInstanceName() const { return m_strInstance; }
    bool IsModuleRunning() const { return m_bModuleRunning; }
    IVDPUIC* GetRootControl() const { return m_pRoot; }
    HVDPRTE GetEngine() const { return m_hEngine; }
    // Loads (or builds) the module instance, checks that it is a Control module and starts it
    // on the host window.
    void LoadHostedModule(const std::string& module);

    // IVDPUIC
    int IsContainer() override { return 1; }
    IVDPContainer* GetContainerInterface() override { return this; }
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    void LoadProperties(IScriptPropertyManager* properties) override;
    void OnPropertiesLoaded(IScriptPropertyManager* properties) override;

    bool m_bEngineMemory = false;

    // The width the border style takes on each side.
    static int BorderInset(pal::UINT style);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return 1; }
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnShowWindow(pal::BOOL show, pal::UINT status) override;
    void OnNcCalcSize(pal::BOOL calc_valid_rects, pal::NCCALCSIZE_PARAMS* params) override;
    void OnNcPaint() override;

    // The forwarding of a script call record to the parent window (the script-bound twin puts
    // its name in front of the function first).
    virtual void ForwardScriptEvent(pal::WPARAM wParam, ScriptCallInfo* call);
    // Raises a hosting failure: a script exception while a script runs, else a log line.
    void RaiseHostingFailure(const char* format);

    int m_nRefCount = 1;
    bool m_bPrivateEngine = false;
    bool m_bModuleRunning = false;
    bool m_bOwnEngine = false;
    HVDPRTE m_hEngine = 0;
    std::string m_strModuleName;
    std::string m_strInstance;
    std::uint32_t m_nBorderColor = 0;
    pal::UINT m_nBorderStyle = 1;
    IVDPUIC* m_pRoot = nullptr;
    std::string m_strLoadedModuleName;

private:
    void HandleChildNotice(int code, pal::LPARAM lParam);
    void RedrawFrame();
    // Unloads the module instance, releases the engine when this control made it, and lets go of
    // the engine.
    void LeaveEngine();
    void HostFromSections(const std::string& module, const std::map<std::string, std::string>& sections,
                          int style);
};

// The custom control as scripts create and drive it ("CustomCtrl"): its engine is that of the
// running script, events its module fires run "<name>_<event>" of the script that placed it.
class QB_EXPORT buCScreenPartCtrl : public CScreenPartCtrl {
public:
    buCScreenPartCtrl();

    // IZelUnknown: 256 and 0x8001 (no IVDPCtrl part).
    pal::HRESULT QueryInterface(int id, void** out) override;

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    void ForwardScriptEvent(pal::WPARAM wParam, ScriptCallInfo* call) override;
};

// The dialog control ("DialogCtrl"): a popup dialog whose content is a hosted Control module,
// shown modal or modeless; it is the module's site. Each dialog keeps its own module name.
class QB_EXPORT buCDialogCtrl : public pal::CWnd,
                                public ncsCUICBase<buCDialogCtrl>,
                                public ncsCContainerBase,
                                public zelcore::IZelUnknown,
                                public zelcore::IZelSite {
public:
    buCDialogCtrl();
    ~buCDialogCtrl() override;

    using ncsCUICBase<buCDialogCtrl>::Move;
    using ncsCUICBase<buCDialogCtrl>::Redraw;
    using ncsCUICBase<buCDialogCtrl>::Resize;
    using ncsCUICBase<buCDialogCtrl>::SendMessage;
    using ncsCUICBase<buCDialogCtrl>::SetFocus;
    using ncsCUICBase<buCDialogCtrl>::Show;

    // IZelUnknown: 1 the window object, 256 the IVDPUIC part, 0x8001 this part.
    pal::HRESULT QueryInterface(int id, void** out) override;
    int AddRef() override { return ++m_nRefCount; }
    int Release() override;
    zelcore::IZelUnknown* UnknownPart() { return this; }

    // IZelSite of the hosted module.
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    void SetTitle(const char* title) override;
    void EndWaitCursor() override;
    void BeginWaitCursor() override;
    int OnScreenEvent(pal::LPARAM, pal::LPARAM) override { return 0; }
    pal::HWND GetHwnd() override { return m_hWnd; }
    void SetUserValue(int value) override { m_nUserValue = value; }
    int GetUserValue() override { return m_nUserValue; }
    void Notify8(pal::LPARAM) override {}
    void ChangeParent(PFMODE) override {}
    int ChangeParent2(HCRECTX) override { return 1; }
    pal::CWnd* GetWnd() override { return this; }
    pal::CWnd* GetWnd2() override { return this; }
    void Notify13(zelcore::IZelScreen*) override {}
    void ResizeClient(int cx, int cy) override;
    void Notify15(int) override {}
    int Query16() override { return 0; }
    int Query17() override { return 0; }

    // IVDPUIC
    int IsContainer() override { return 1; }
    IVDPContainer* GetContainerInterface() override { return this; }
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static std::span<const PropertyRow<buCDialogCtrl>> PropertyRows();
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    // The margins and the module name of a property list; the name is put once the window exists.
    void LoadProperties(IScriptPropertyManager* properties) override;
    void OnPropertiesLoaded(IScriptPropertyManager* properties) override;

    void SetModuleName(const std::string& module);
    const std::string& GetModuleName() const { return m_strModuleName; }
    const std::string& GetInstanceName() const { return m_strInstance; }
    void SetDialogStyle(pal::UINT style) { m_nDialogStyle = style; }
    pal::UINT GetDialogStyle() const { return m_nDialogStyle; }
    void SetResizeMode(bool resizable);
    bool GetResizeMode() const { return m_bResizable; }
    bool CreateDialogEx(pal::HWND parent, const std::string& title, int x, int y, int mode);
    pal::DWORD DoModal(pal::HWND parent, const std::string& title, int x, int y);
    pal::DWORD DoModalEx();
    void DestroyDialog();
    IVDPUIC* GetRootControl() const { return m_pRoot; }
    bool IsModalRunning() const { return m_bModalRunning; }
    HVDPRTE GetEngine() const { return m_hEngine; }
    // The script type the dialog was made as ("DialogCtrl" or a dialog module type).
    const std::string& GetTypeName() const { return m_strTypeName; }
    void SetTypeName(std::string type) { m_strTypeName = std::move(type); }
    // Made with create flag 8: the system draws the frame, the dialog's own caption is off.
    bool HasSystemFrame() const { return m_bSystemFrame; }
    bool IsBusy() const { return m_bBusy; }

    bool m_bEngineMemory = false;

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnSize(pal::UINT type, int cx, int cy) override;

private:
    bool MakeDialogWindow(pal::HWND parent, const std::string& title, int x, int y);
    // Loads and starts the module on the dialog window; false when it must not run.
    bool HostModule(bool unload_first);
    // Without an engine (the builder): the module's description read on a temporary engine.
    void DescribeModule(const std::string& module);
    void Place(int x, int y);
    pal::DWORD RunModal();
    void EndModal(pal::DWORD result);
    void Raise(const char* method, const char* format);
    // The dialog's own caption: flat borders, a gradient caption with the title in white and a
    // close button; the colours follow the active flag.
    void PaintCaption(bool active);
    void PaintCloseButton(bool pressed);
    // 1 when the client point lies on the close button, else 2.
    int CloseHitTest(pal::POINT client) const;

    int m_nRefCount = 1;
    HVDPRTE m_hEngine = 0;
    std::string m_strModuleName;
    std::string m_strInstance;
    std::string m_strLoadedModuleName;
    pal::UINT m_nDialogStyle = 0;
    int m_nDialogMode = 0;
    IVDPUIC* m_pRoot = nullptr;
    bool m_bResizable = false;
    bool m_bModalRunning = false;
    bool m_bCreated = false;  // the window hosts its module and is placed (a modal run can show it)
    pal::DWORD m_nModalResult = 0;
    pal::HWND m_hOwner = 0;
    pal::HWND m_hDisabledFrame = 0;  // the frame the modal run disabled itself
    int m_nWaitDepth = 0;
    int m_nUserValue = 0;
    int m_bCaptionActive = 1;
    pal::RECT m_rcClose{};  // window coordinates
    int m_nCloseHit = 2;
    int m_nCloseDown = 2;
    void* m_hCloseIcon = nullptr;

public:
    const pal::RECT& CloseButtonRect() const { return m_rcClose; }

private:
    std::string m_strTypeName;
    bool m_bSystemFrame = false;
    bool m_bBusy = false;
};

// ---- the script interface of hosted modules ---------------------------------------------
// A hosted module offers its host the members of its script interfaces "SPProperty",
// "SPMethod" and "SPEvent"; each is served by the module's global function of the same
// declaration. Importing modules get a script type per hosted module ("stock_view_Custom" for
// the custom control of stock.view, "order_ask_Dlg" for the dialog of order.ask) whose member
// methods call into the module instance that the object hosts.

// What a module type is made from: its base type, the generic entry serving its members, and
// whether describing it reads the getters' values.
struct ModuleTypeTarget {
    const char* base;
    asUPtr invoker;
    bool read_values;
    // Registering from the interface text takes the SPEvent line (and others) as well.
    bool text_events = true;
};

// "stock.view" and "Custom" give "stock_view_Custom".
QB_EXPORT std::string ModuleTypeName(std::string_view module, std::string_view suffix);
// The 46 methods of module types: the common ones, then the container methods.
template <class T>
std::vector<ScriptMethodPtr> ContainerTypeMethods();

// Mode 1 (describe): the module's description goes into the control-info cache under the type
// name. Mode 0 (register): every member becomes a method of the type, into the module being
// built when there is one. `module` names a loaded instance or module. Returns 0.
QB_EXPORT int ReadModuleInterfaceFor(const ModuleTypeTarget& target, const std::string& type_name,
                                     HVDPRTE engine, const std::string& module, int mode,
                                     asIScriptModule* building);
// The same from the engine's interface text of the module.
QB_EXPORT int ReadModuleInterfaceTextFor(const ModuleTypeTarget& target, asIScriptModule* building,
                                         HVDPRTE engine, const std::string& module,
                                         const std::string& type_name, std::string_view text, int mode);
// Registers the members of a module as methods of a module type: from the engine's interface
// text, else from a loaded instance, else from an instance loaded for the purpose.
QB_EXPORT int RegisterModuleMembers(const ModuleTypeTarget& target, asIScriptModule* building, HVDPRTE engine,
                                    const std::string& module, const std::string& type_name);

// The custom control's forms of the above.
QB_EXPORT const ModuleTypeTarget& CustomTypeTarget();
QB_EXPORT int ReadModuleInterface(const std::string& type_name, HVDPRTE engine, const std::string& module,
                                  int mode, asIScriptModule* building);
QB_EXPORT int ReadModuleInterfaceText(asIScriptModule* building, HVDPRTE engine, const std::string& module,
                                      const std::string& type_name, std::string_view text, int mode);
// The module type's object type and fixed methods: 0 when the engine has the type already.
QB_EXPORT int RegisterCustomTypeToModule(asIScriptModule* building, HVDPRTE engine,
                                         const std::string& type_name);
// The module type of an imported module ("CustomCtrl.<module>"): false when no module is being
// built (a script exception for "import") or the type exists.
QB_EXPORT bool RegisterCustomModuleType(HVDPRTE engine, const std::string& module);
// The template of custom-control types handed to the engine.
QB_EXPORT int AddCustomCtrlTemplate(HVDPRTE engine);
// Every member method of every custom module type (generic call on the custom control).
QB_EXPORT void InvokeModuleFunction(asIScriptGeneric* gen);

// The builder's test run (engine mode 1): a fresh instance "<module>#<n>" built from the
// sections the engine keeps of the module (or, without sections, the module loaded anew) after
// the previous instance went. The new instance's name, "" when nothing is loaded.
QB_EXPORT std::string RebuildInstanceFromSections(HVDPRTE engine, const std::string& module,
                                                  const std::map<std::string, std::string>& sections,
                                                  const std::string& previous);

// The dialog control's forms: "order.ask" gives the type "order_ask_Dlg".
QB_EXPORT const ModuleTypeTarget& DialogTypeTarget();
QB_EXPORT bool RegisterDialogModuleType(HVDPRTE engine, const std::string& module);
QB_EXPORT int AddDialogCtrlTemplate(HVDPRTE engine);
// Every member method of every dialog module type (generic call on the dialog control).
QB_EXPORT void InvokeDialogFunction(asIScriptGeneric* gen);

// A new custom control for the control factory (type 3), as its IZelUnknown with one reference.
QB_EXPORT zelcore::IZelUnknown* NewScreenPartCtrl();

// The export of hosts that run no script: a new custom control's IVDPCtrl, holding its one
// reference.
QB_EXPORT_C IVDPCtrl* zelCreateVDPCtrl();

}  // namespace zelcontrol
