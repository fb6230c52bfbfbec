#pragma once

// The script screen: the window of a builder-made screen, the script object of type "Screen"
// that the module declares, the screen of the system that hosts site and start, and the root
// container of the screen's script controls.

#include <map>
#include <string>
#include <vector>

#include "pal/com/variant.h"
#include "pal/wnd.h"
#include "rolbase/rolbase.h"
#include "vdprte/vdprte.h"
#include "zelcontrol/scriptcmpscreen.h"
#include "zelcontrol/scriptcontainer.h"
#include "zelcontrol/scriptinfo.h"
#include "zelcontrol/scriptuic.h"
#include "zelcontrol/scriptwindowless.h"
#include "zelcore/zelcore.h"

namespace zelcontrol {

// The events a script container fires (the container's name, "_" and the event).
enum ContainerEvent : int {
    kEventCreate = 0,
    kEventDestroy = 1,
    kEventSize = 2,
    kEventMouseMove = 3,
    kEventMouseDown = 4,
    kEventMouseUp = 5,
    kEventWexRp = 6,
    kEventWexPb = 7,
    kEventSysColorChange = 8,
    kEventShow = 9,
    kEventApplyGlobalCode = 10,
    kEventPrepareGlobalCode = 11,
    kEventActivate = 12,
    kEventWexHttpRp = 13,
};

inline constexpr pal::UINT UM_SCREENCOMMAND = 0x7FFF;
inline constexpr pal::UINT UM_SETINITFOCUS = 0x8320;
inline constexpr pal::UINT WM_WEX_RP_SCRIPT = 2025;
inline constexpr pal::UINT WM_WEX_PB_SCRIPT = 2031;
inline constexpr pal::UINT WM_WEX_HTTP_RP_SCRIPT = 3023;

// Runs a script function for a UM_SCRIPTEVENT record in one module: function look-up with a
// cache, arguments set by the function's parameter widths, the result handed back.
class QB_EXPORT CScriptDispatcher {
public:
    void SetModule(HVDPRTE engine, std::string module) {
        m_hEngine = engine;
        m_strModule = std::move(module);
    }
    HVDPRTE Engine() const { return m_hEngine; }
    const std::string& Module() const { return m_strModule; }
    // A module's Control runs its calls its own way: no second look-up with "bool" for
    // "OnActivate" texts (that one is the screen's), and a server reply or publication whose
    // function waits is left to the engine.
    void SetControlCalls(bool on) { m_bControlCalls = on; }
    // Runs the call of the record; true when the script function ran.
    bool Dispatch(ScriptCallInfo* call);
    // The last Dispatch left its call to the engine, still running (suspended): no result yet.
    bool LastCallKept() const { return m_bKept; }

private:
    struct Found {
        int id = -1;
        int type = -1;
    };
    Found Lookup(ScriptCallInfo* call, bool* activate_bool);

    HVDPRTE m_hEngine = 0;
    std::string m_strModule;
    std::map<std::string, Found> m_cache;
    bool m_bKept = false;
    bool m_bControlCalls = false;
};

// The child notices (UM_CHILDNOTIFY) as every script container window handles them: children
// registered with the container part (given its site), windowless children, floating children,
// the scale query and the splitter. A container that hands its children its design flag gives it
// as `design_mode` (0 or 1); -1 leaves the children's flag alone.
QB_EXPORT void HandleScriptChildNotice(ncsCContainerBase& container, pal::CWnd& window,
                                       CWindowlessChildren& windowless, std::vector<IVDPUIC*>& floating,
                                       zelcore::IZelSite* site, int code, pal::LPARAM lParam,
                                       int design_mode = -1);

// The design view of a script surface (a screen, a module's Control): with `grid`, a black dot
// at every multiple of the steps inside the device context's clip box (none unless both steps
// are above 0); when any margin is set, the area inside the margins framed in blue. It draws
// straight into the paint context: the platform buffers a window's painting already.
QB_EXPORT void PaintDesignView(pal::CDC* dc, const pal::RECT& client, bool grid, int step_x, int step_y,
                               const pal::RECT* margin);

// Waits while a script call is suspended, running the application's events: the final state
// of the context, -1 without an application.
QB_EXPORT int RunWhileSuspended(HVDPRTECTX context);

class QB_EXPORT buCScreen : public pal::CWnd,
                            public ncsCUICBase<buCScreen>,
                            public ncsCContainerBase,
                            public zelcore::IZelUnknown,
                            public zelcore::IZelScreen,
                            public zelcore::IZelEventGlobalCode,
                            public zelcore::IZelEventFrameMediator,
                            public IScreenScaling {
public:
    buCScreen();
    ~buCScreen() override;

    // The script operations, not the window's of the same names.
    using ncsCUICBase<buCScreen>::Move;
    using ncsCUICBase<buCScreen>::Redraw;
    using ncsCUICBase<buCScreen>::Resize;
    using ncsCUICBase<buCScreen>::SendMessage;
    using ncsCUICBase<buCScreen>::SetFocus;
    using ncsCUICBase<buCScreen>::Show;

    // IZelUnknown
    pal::HRESULT QueryInterface(int id, void** out) override;
    int AddRef() override { return ++m_nRefCount; }
    int Release() override;
    zelcore::IZelUnknown* UnknownPart() { return this; }

    // IZelScreen
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    HTBI GetHTBI() override { return m_hTBI; }
    zelcore::IZelSite* GetSite() override { return m_pSite; }
    void SetSite(zelcore::IZelSite* site) override;
    pal::BOOL StartScreen(pal::HWND parent, int screen, pal::DWORD create_org, int x, int y, int cx,
                          int cy) override;
    pal::HWND GetHwnd() override { return GetHandle(); }
    int ChangeParentMode(PFMODE mode) override;
    bool IsResizable() override { return !m_bSiteSizing; }
    int OnFrameNotify8(int) override { return 1; }
    int OnFrameNotify9(int) override { return 1; }
    int OnFrameNotify10(int) override { return 1; }
    int OnFrameNotify11(int, int, int) override { return 1; }

    // IZelEventGlobalCode
    void GlobalCodeNotifyOn() override { FireEvent(kEventApplyGlobalCode, nullptr, 0, 3); }
    void GlobalCodeNotifyOff() override { FireEvent(kEventPrepareGlobalCode, nullptr, 0, 3); }

    // IZelEventFrameMediator: the screen lets its frame change parent mode and needs no notices.
    int CanChangeParentMode(PFMODE) override { return 1; }
    void OnParentModeChanged(PFMODE) override {}
    void OnFrameNotify() override {}

    // IScreenScaling: what a composite screen that holds the screen asks of it.
    int SetScalingMode(int mode) override;
    int GetScalingMode() override { return GetLayoutMode(); }
    void ApplyFontSize(int font_size) override { FontSizeStep(font_size, false); }
    const double* GetScaleFactors() override { return GetScale(); }
    void ResetFontSize() override;
    void RecalcFonts() override { Layouter().ApplyScale(GetScale()); }
    void SetBoldKind(int kind) override { SetBoldAll(kind == 3 ? 1 : 0, true); }
    IVDPUIC* GetActiveChild() override;
    IVDPUIC* GetControl() override { return this; }

    // IVDPUIC
    int IsContainer() override { return 1; }
    IVDPContainer* GetContainerInterface() override { return this; }
    void Move(double x, double y) override;
    void Resize(double w, double h) override;
    void MoveAndResize(double x, double y, double w, double h) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    void put_Width(int v) override;
    void put_Height(int v) override;
    void put_MessageUI(int mode) override;
    int get_MessageUI() override { return m_nMessageUI; }
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    void LoadProperties(IScriptPropertyManager* properties) override;
    // The builder's dot grid on the design view (show 1, steps in pixels).
    void SetDesignOption(int show, pal::WPARAM step_x, pal::LPARAM step_y) override;

    // The script's "int OnInitialUpdate()": the screen's handle for its module's
    // "_OnInitialize".
    int OnInitialUpdate();
    // Script methods of the screen.
    pal::DWORD Close();
    int GetScreenNO();
    void GlobalCodeToAllScreen();
    void SetExternalCode(int index, const std::string& code);
    // The screen id that a publication (by its token) carries for this screen's frame window;
    // empty when the token is unknown, the record unreadable or meant for another window.
    std::string GetUserScreenID(pal::DWORD token);
    // The client's shared value of "userscr.NNNN" (key 69), else that key itself.
    static std::string CheckUserScreen(int screen);

    // The create style of the screen's create context (1, or 2 for an origin whose low byte is
    // 1); with `ex` the origin's second byte added.
    pal::DWORD GetCreateStyle(bool ex);
    void SetInitFocus(pal::HWND wnd);
    void AdjustLayout();
    // The composite screen's script object (its GetCompositeInfo); null outside a composite.
    void* GetCmpScreen();
    // Appends the screen path (the composite's path and "/" inside a composite screen, then
    // the module name) to the 260-byte buffer; the composite gets `lParam` as it came.
    void AppendScreenPath(char* buffer, pal::LPARAM lParam);
    std::uint32_t GetBackColor() const { return m_nBackColor; }
    void SetBackColor(std::uint32_t color);
    void SetLimit(int property, double value);
    double GetLimit(int property) const;

    // Fires a container event with its arguments (VARIANTs in declaration order).
    void FireEvent(int code, pal::VARIANT* args, pal::UINT count, pal::WORD call_kind);

    bool IsInitialized() const { return m_bInitialized; }
    bool IsExternalStart() const { return m_bExternalStart; }
    const std::string& ModuleName() const { return m_dispatcher.Module(); }
    const CWindowlessChildren& Windowless() const { return m_windowless; }
    const std::vector<IVDPUIC*>& Floating() const { return m_floating; }

    bool m_bEngineMemory = false;  // constructed by the script factory

    // The type's binding record (own methods, property defaults, events).
    static const ScriptTypeBinding& Binding();
    // Registers the "Screen" type with an engine.
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

    // Keyboard navigation in creation order: the next (or previous) tab-stop control after the
    // one that holds the focus; the window that got the focus, or null.
    pal::CWnd* MoveFocus(bool backward);
    // The Enter advance: the next input field (an "Edit" or "ComboBox" window) after the focus.
    void MoveToNextField();
    // The initial focus: the last enabled tab-stop window of the screen; an edit keeps its
    // selection, a combo box inside a compound control hands the focus to that control.
    void SetInitialFocus();
    // The frame window that encloses the screen (an MDI child or frame), else the screen.
    pal::CWnd* EnclosingFrame();

protected:
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void PostNcDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return 1; }
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnShowWindow(pal::BOOL show, pal::UINT status) override;

private:
    void HandleSize(pal::UINT type, int cx, int cy);
    void HandleChildNotice(int code, pal::LPARAM lParam);
    void ScreenCommand(pal::WPARAM code, pal::LPARAM lParam);
    void FontSizeStep(int font_size, bool keep_shown);
    void SizeSite(int kind, double x, double y, double w, double h);

    int m_nRefCount = 1;
    zelcore::IZelSite* m_pSite = nullptr;
    bool m_bSiteReferenced = false;  // the screen holds a reference of its site
    HTBI m_hTBI = 0;
    CScriptDispatcher m_dispatcher;
    CWindowlessChildren m_windowless;
    std::vector<IVDPUIC*> m_floating;  // children with an open dialog
    bool m_bInitialized = false;
    bool m_bDesignView = false;
    bool m_bGrid = false;
    int m_nGridX = 0;
    int m_nGridY = 0;
    bool m_bScriptSizing = false;
    bool m_bSiteSizing = false;
    bool m_bExternalStart = false;
    int m_nMessageUI = 0;
    std::uint32_t m_nBackColor = 0;
    double m_dBasicWidth = 0;
    double m_dBasicHeight = 0;
    double m_dMinWidth = -1;
    double m_dMinHeight = -1;
    double m_dMaxWidth = -1;
    double m_dMaxHeight = -1;
    int m_nDeclaredMode = kLayoutRatio;
    pal::HWND m_hInitialFocus = 0;
};

// A publication's delivery record reaches scripts as a 32-bit token, valid while the script's
// event for it runs (UI thread only). 0 is never a token; an unknown token resolves to 0.
pal::DWORD IssuePublicationToken(pal::LPARAM record);
void WithdrawPublicationToken(pal::DWORD token);
pal::LPARAM ResolvePublicationToken(pal::DWORD token);

}  // namespace zelcontrol
