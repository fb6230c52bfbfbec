// The custom control: a bordered host window whose content is a builder module of kind Control,
// for hosts that run no script (CScreenPartCtrl, IVDPCtrl) and for scripts ("CustomCtrl").

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "../scriptctl/proptable.h"
#include "hostutil.h"
#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "scriptentry.h"
#include "scriptmodule.h"
#include "scriptprops.h"
#include "scriptregistry.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/scriptcmpscreen.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace zelcontrol {

namespace {

inline constexpr ZELLOG_TAG ZELLOG_TAG_HOST{"SCRIPTHOST", -1, nullptr};

// The module style that may run in a custom control. LoadHostedModule and HostFromSections compare
// against it; style 1 is the one HostFromSections reports as not being a Control.
constexpr int kControlStyle = 2;

// Script entries of the custom control's own methods.
void ScriptPutBorderColor(buCScreenPartCtrl* self, std::uint32_t color) {
    self->SetBorderColor(color);
}
std::uint32_t ScriptGetBorderColor(buCScreenPartCtrl* self) {
    return self->GetBorderColor();
}
void ScriptPutBorderStyle(buCScreenPartCtrl* self, pal::DWORD style) {
    self->SetBorderStyle(style);
}
pal::DWORD ScriptGetBorderStyle(buCScreenPartCtrl* self) {
    return self->GetBorderStyle();
}
void ScriptPutModuleName(buCScreenPartCtrl* self, String& name) {
    // Assigning the property loads and starts the module before the script goes on. A failure
    // comes back as a script exception raised by RaiseHostingFailure.
    self->LoadHostedModule(name.text());
}
String ScriptGetModuleName(buCScreenPartCtrl* self) {
    return String(self->GetModuleName());
}

}  // namespace

CScreenPartCtrl::CScreenPartCtrl() {
    SetOwner(this);
    // This handle may be 0, in which case LoadHostedModule creates an engine for this control
    // alone. The script variant replaces the handle in its own constructor.
    m_hEngine = VDRunner::GetInstance().m_hEngine;
    m_nBorderColor = ColorsetMakePimColor(18, 0.0f, 0.0f);
}

CScreenPartCtrl::~CScreenPartCtrl() {
    // Destroying the window already runs LeaveEngine through OnDestroy. The second call below then
    // finds no engine and only resets fields.
    if (IsWindow()) DestroyWindow();
    // A control that never had a window still holds the engine it made for its module.
    LeaveEngine();
    DropControlHandle(this);
}

pal::HRESULT CScreenPartCtrl::QueryInterface(int id, void** out) {
    void* answer = ModuleHostInterface(this, id);
    // The common host interfaces are asked first, and 512 adds the one for hosts that run no
    // script. As in the Control, the result must be cast back to the exact type stored, and *out
    // stays untouched on failure.
    if (answer == nullptr && id == 512) answer = static_cast<IVDPCtrl*>(this);
    if (answer == nullptr || out == nullptr) return pal::E_FAIL;
    *out = answer;
    return pal::S_OK;
}

int CScreenPartCtrl::Release() {
    // The count is kept in a local because the object may be gone when the function returns.
    const int left = --m_nRefCount;
    if (left == 0) DestroyScriptObject(this, m_bEngineMemory);
    return left;
}

int CScreenPartCtrl::BorderInset(pal::UINT style) {
    // The border width on each side, by border style: style 3 takes 3 pixels, style 4 takes 2. A
    // style past the end of the table gives 0, and so does a negative number converted to
    // unsigned.
    static constexpr int kInsets[] = {0, 1, 2, 3, 2, 3, 2, 2, 2, 1, 1, 2};
    return style < std::size(kInsets) ? kInsets[style] : 0;
}

void CScreenPartCtrl::RedrawFrame() {
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, so OnNcCalcSize applies the
    // inset of a new border style. A plain repaint would keep the old client area. Before the
    // window exists the stored values are enough.
    if (IsWindow())
        SetWindowPos(nullptr, 0, 0, 0, 0,
                     pal::SWP_NOSIZE | pal::SWP_NOMOVE | pal::SWP_NOZORDER | pal::SWP_FRAMECHANGED);
}

void CScreenPartCtrl::SetBorderColor(std::uint32_t color) {
    m_nBorderColor = color;
    RedrawFrame();
}

void CScreenPartCtrl::SetBorderStyle(pal::UINT style) {
    m_nBorderStyle = style;
    RedrawFrame();
}

void CScreenPartCtrl::RaiseHostingFailure(const char* format) {
    char text[600];
    // The name is passed twice because some of the messages contain %s twice; the others ignore
    // the extra argument. The text comes from m_strModuleName, so that member must be set before
    // this is called.
    std::snprintf(text, sizeof(text), EXLC(format), m_strModuleName.c_str(), m_strModuleName.c_str());
    // A running script hears of the failure as an exception from its assignment. Without one, for
    // example when a host loads the module, it goes to the log.
    if (asGetActiveContext() != nullptr) {
        br_RTESetException("put_ModuleName", text);
    } else {
        ZLOG_WARN(ZELLOG_TAG_HOST, "%s", text);
    }
}

void CScreenPartCtrl::LoadHostedModule(const std::string& module) {
    m_bModuleRunning = false;
    if (module.empty()) return;
    if (m_bPrivateEngine || m_hEngine == 0) {
        if (m_hEngine == 0) {
            m_hEngine = br_RTECreate(0, 0, false);
            // Only an engine created here is marked as owned, and LeaveEngine releases no other.
            // The library's script types are attached before the module is loaded, so that its
            // script can use them.
            m_bOwnEngine = m_hEngine != 0;
            if (m_hEngine == 0) return;
            AttachLibraryScriptTypes(m_hEngine);
        }
        const std::string folder = GetScreenFolder();
        // The screen folder is set for a private engine or one just created. An engine shared with
        // a running script keeps the path it has.
        if (!folder.empty()) br_RTEseSetVdxPath(m_hEngine, folder.c_str());
    }
    // The name is stored before the load is tried, because the failure messages use it and OnPaint
    // shows it while no module runs.
    m_strModuleName = module;
    // The module that ran here goes first: its Control, then its instance. The control holds one
    // instance name, so a module left running would keep its window and its Control with
    // nothing to reach or end them; a load that then fails leaves the control empty.
    if (m_pRoot != nullptr) {
        IVDPUIC* root = m_pRoot;
        // The member is cleared before Destroy because the Control reports its end through
        // CNC_UNREGISTER, which re-enters HandleChildNotice while this function is still running.
        m_pRoot = nullptr;
        root->Destroy();
    }
    // The builder's test run builds the module anew from the sections it keeps.
    std::map<std::string, std::string> sections;
    int style = 0;
    // This way is taken only on an engine that is neither private nor owned, in mode 1, and when
    // it still has the module's sections. In any other case the module is loaded by name below.
    if (!m_bPrivateEngine && !m_bOwnEngine && br_RTEseGetRTEMode(m_hEngine) == 1 &&
        br_RTEseGetScriptSections(m_hEngine, module.c_str(), &sections, &style) == 0) {
        HostFromSections(module, sections, style);
        return;
    }
    // The old instance is unloaded after its Control has been destroyed, and the name is cleared
    // whether or not it was still loaded. If the new load fails, InvokeMember sees the empty name
    // and refuses calls.
    if (!m_strInstance.empty() && br_RTEseIsLoadedModule(m_hEngine, m_strInstance.c_str()))
        br_RTEseUnloadModule(m_hEngine, m_strInstance.c_str());
    m_strInstance.clear();

    std::string instance;
    // The load returns the name of an instance, and from here on that name, not the module's,
    // identifies what runs in this control.
    if (LoadScriptModule(m_hEngine, module.c_str(), &instance) != 0) {
        RaiseHostingFailure("Failed to load module %s.");
        return;
    }
    // The style can be asked only of a loaded module, so a wrong one has to be unloaded again.
    // m_strInstance hasn't been set yet, and the control stays empty.
    if (br_RTEseGetModuleStyle(m_hEngine, instance.c_str()) != kControlStyle) {
        // Only a Control module runs inside a custom control, also when no script runs to hear
        // of it: a Screen module would start a second screen, with a frame and a site of its
        // own that nothing here hosts, inside the control.
        br_RTEseUnloadModule(m_hEngine, instance.c_str());
        if (m_bPrivateEngine) {
            char text[600];
            std::snprintf(
                text, sizeof(text),
                EXLC("Screen can not be used as a module in CustromCtrl \nPlease change module \"%s\" to "
                     "Control"),
                module.c_str());
            pal::MessageBox(0, text, zelGetProductName(), pal::MB_OK);
        } else {
            RaiseHostingFailure(
                "Screen can not be used as a module in CustromCtrl \nPlease change module \"%s\" to "
                "Control");
        }
        return;
    }
    m_strInstance = instance;
    // Starting the module needs a window to serve as its parent. Without one the module stays
    // loaded but not started, and m_bModuleRunning remains false. A negative result also counts as
    // not started.
    if (IsWindow() && br_RTEseInitModule(m_hEngine, m_strInstance.c_str(), m_hWnd) >= 0)
        m_bModuleRunning = true;
    // For the builder: the module's description under its name.
    if (m_bPrivateEngine || m_bOwnEngine) ReadModuleInterface(module, m_hEngine, m_strInstance, 1, nullptr);
    Redraw();
}

void CScreenPartCtrl::HostFromSections(const std::string& module,
                                       const std::map<std::string, std::string>& sections, int style) {
    // The style is tested only while a script is running that can receive the exception. On
    // refusal the earlier instance is unloaded as well, so the control ends up empty and not with
    // the old module.
    if (style != kControlStyle && asGetActiveContext() != nullptr) {
        RaiseHostingFailure(
            style == 1 ? "The module \"%s\" used for Custom Control is not of type Control. \nPlease "
                         "change module \"%s\" to Contorl"
                       : "The type of module \"%s\" used in Custom Control is unknown.");
        if (!m_strInstance.empty() && br_RTEseIsLoadedModule(m_hEngine, m_strInstance.c_str()))
            br_RTEseUnloadModule(m_hEngine, m_strInstance.c_str());
        m_strInstance.clear();
        return;
    }
    // The old instance name goes in and the new one comes back; an empty name means the rebuild
    // failed, and nothing is started or redrawn.
    m_strInstance = RebuildInstanceFromSections(m_hEngine, module, sections, m_strInstance);
    if (m_strInstance.empty()) return;
    // The host kind is set before br_RTEseInitModule, so that the module's start already runs
    // under it.
    br_RTESetActiveHostKind(1);
    if (IsWindow() && br_RTEseInitModule(m_hEngine, m_strInstance.c_str(), m_hWnd) >= 0)
        m_bModuleRunning = true;
    Redraw();
}

int CScreenPartCtrl::InvokeMember(MemberCallInfo* call) {
    if (call == nullptr || m_hEngine == 0 || m_strInstance.empty()) return 1;
    // A text that does not fit the record is refused, not cut.
    if (strnlen(call->szFunction, sizeof(call->szFunction)) >= sizeof(call->szFunction)) return 1;
    ScriptCallInfo record;
    record.Reset();
    std::snprintf(record.szFunction, sizeof(record.szFunction), "%s", call->szFunction);
    record.nByName = call->nByName;
    record.wCallKind = call->wCallKind;
    record.nArrayElement = call->nArrayElement;
    record.nArrayIndex = static_cast<int>(call->nArrayIndex);
    // Only the argument record is copied; the VARIANTs it points to remain the caller's and must
    // stay valid until Dispatch returns.
    record.args = call->args;
    // Server replies and publications run as a module's Control runs them: left to the engine
    // when they wait, and counted as run whatever the script did.
    CScriptDispatcher dispatcher;
    dispatcher.SetModule(m_hEngine, m_strInstance);
    dispatcher.SetControlCalls(true);
    if (!dispatcher.Dispatch(&record)) return 1;
    // A call that waits for the engine has not run to its end: no result, as for a failure.
    if (dispatcher.LastCallKept() && call->wCallKind != 1 && call->wCallKind != 2) return 1;
    if (record.pResult != nullptr) {
        // For kinds 1 and 2 the result is dropped, so it is cleared and deleted here. For other
        // kinds the pointer moves to the caller, who then has to free it. With no result,
        // call->pResult keeps whatever the caller put there.
        if (call->wCallKind == 1 || call->wCallKind == 2) {
            pal::VariantClear(record.pResult);
            delete record.pResult;
        } else {
            call->pResult = record.pResult;
        }
    }
    return 0;
}

int CScreenPartCtrl::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // The flag is stored before the window exists because later steps depend on it:
    // LoadHostedModule chooses the engine set-up by it, and CNC_REGISTER passes it to the hosted
    // Control as design view.
    if ((flags & 8) != 0) m_bPrivateEngine = true;
    pal::DWORD style =
        pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN | pal::WS_TABSTOP;
    if ((flags & 4) != 0) {
        put_Visible(0);
        style &= ~pal::WS_VISIBLE;
    }
    if (parent == 0 || pal::CWnd::FromHandle(parent) == nullptr) return -1;
    const int id = NextControlId();
    if (!CreateEx(0, nullptr, "", style, x, y, w, h, parent, static_cast<pal::UINT_PTR>(id))) return -1;
    // The parent is told after CreateEx has succeeded, so a window that failed to be created is
    // never registered.
    SendRegisterNotice(this, parent);
    SetWindowPos(pal::wndTop, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
    return id;
}

int CScreenPartCtrl::OnCreate(pal::LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
    return 0;
}

void CScreenPartCtrl::LeaveEngine() {
    if (m_hEngine != 0) {
        // The module is unloaded while the engine is still there, and only then is an owned engine
        // released. An engine that belongs to a script or to the runner is just let go of. With
        // the handle set to 0 at the end, a second call does nothing but reset fields.
        if (!m_strInstance.empty() && br_RTEseIsLoadedModule(m_hEngine, m_strInstance.c_str()))
            br_RTEseUnloadModule(m_hEngine, m_strInstance.c_str());
        if (m_bOwnEngine) {
            br_RTEseRelease(m_hEngine);
            m_bOwnEngine = false;
        }
        m_strInstance.clear();
    }
    m_hEngine = 0;
    m_bModuleRunning = false;
}

void CScreenPartCtrl::OnDestroy() {
    if (m_pRoot != nullptr) {
        IVDPUIC* root = m_pRoot;
        m_pRoot = nullptr;
        // The hosted Control goes first, while its module and engine are still loaded, so its
        // destroy event can still reach its script. It may already have lost its window, in which
        // case there is nothing to destroy.
        if (root->GetHandle() != 0) root->Destroy();
    }
    LeaveEngine();
    ForgetChildren();
    Layouter().RemoveAll();
    CWnd::OnDestroy();
}

void CScreenPartCtrl::OnNcCalcSize(pal::BOOL calc_valid_rects, pal::NCCALCSIZE_PARAMS* params) {
    CWnd::OnNcCalcSize(calc_valid_rects, params);
    if (params == nullptr) return;
    const int inset = BorderInset(m_nBorderStyle);
    // The first rectangle comes in as the window's and goes out as the client area. With style 3,
    // a window of 100 by 40 keeps a client area of 94 by 34, and OnNcPaint draws the border in the
    // strip that is left.
    pal::RECT& rc = params->rgrc[0];
    rc.left += inset;
    rc.top += inset;
    rc.right -= inset;
    rc.bottom -= inset;
}

void CScreenPartCtrl::OnNcPaint() {
    CWnd::OnNcPaint();
    pal::CWindowDC dc(this);
    pal::RECT rc{};
    GetWindowRect(&rc);
    // A window DC has its origin at the window's own corner, so the screen rectangle is shifted to
    // start at 0, 0: left 200 and right 300 become 0 and 100.
    pal::RECT frame{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    GetControlDraw()->DrawBorder(&dc, static_cast<int>(m_nBorderStyle), &frame,
                                 PimColorGetColor(m_nBorderColor, 0.0f, 0.0f));
}

void CScreenPartCtrl::OnPaint() {
    pal::CPaintDC dc(this);
    std::uint32_t back = zelGetColor2(1, 0);
    // In zoom mode the background takes the hosted Control's back colour, so any part of the
    // client area that the Control doesn't cover matches it. If the root is no buCControl the cast
    // gives null and the default colour stays.
    if (GetLayoutMode() == kLayoutZoom && m_pRoot != nullptr) {
        void* wnd = nullptr;
        if (zelcore::IZelUnknown* unknown = m_pRoot->GetUnknown();
            unknown && unknown->QueryInterface(1, &wnd) == 0) {
            if (auto* control = dynamic_cast<buCControl*>(static_cast<pal::CWnd*>(wnd)))
                back = control->GetBackColor();
        }
    }
    pal::RECT rc{};
    GetClientRect(&rc);
    dc.FillSolidRect(rc, PimColorGetColor(back, 0.0f, 0.0f));
    // A placeholder for a module that is named but not running, for instance after a failed load.
    // DT_NOPREFIX keeps an ampersand in the name from being turned into an underline.
    if (!m_bModuleRunning && !m_strModuleName.empty()) {
        dc.SetBkMode(pal::TRANSPARENT);
        dc.DrawText(m_strModuleName, &rc,
                    pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
    }
}

void CScreenPartCtrl::OnSize(pal::UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (!IsWindow() || cx <= 0 || cy <= 0) return;
    if (GetActiveLayoutMode() == kLayoutRatio) Layouter().ResizeByRatio(cx, cy);
    if (GetActiveLayoutMode() == kLayoutZoom) Layouter().Zoom(cx, cy);
}

void CScreenPartCtrl::OnShowWindow(pal::BOOL show, pal::UINT status) {
    CWnd::OnShowWindow(show, status);
    // The hosted Control is shown and hidden along with this window, which also runs its own
    // OnShowWindow and so its show event.
    if (m_pRoot != nullptr) m_pRoot->Show(show);
}

void CScreenPartCtrl::HandleChildNotice(int code, pal::LPARAM lParam) {
    // This code must be handled first, because its lParam points to a different record from the
    // other notices. Read as a ChildNotifyInfo, it would give a false sender.
    if (code == CNC_SPLITTER) {
        auto* info = reinterpret_cast<SplitterNotifyInfo*>(lParam);
        if (info != nullptr && info->size == 24) OnSplitterMoved(this, info);
        return;
    }
    auto* info = reinterpret_cast<ChildNotifyInfo*>(lParam);
    IVDPUIC* child = info != nullptr ? info->sender : nullptr;
    if (child == nullptr) return;
    switch (code) {
        case CNC_REGISTER: {
            Children().push_back(child);
            SetBoldAll(GetBold(), false);
            Layouter().AddControl(child);
            child->SetContainer(this);
            // The hosted Control receives the site of this control's own host, not one made here.
            // Its wait cursor calls and its ResizingHost lookup therefore reach past the custom
            // control.
            child->SetHostSite(GetHostSite());
            if (child->IsContainer() != 0) {
                if (IVDPContainer* c = child->GetContainerInterface())
                    c->SetLayoutMode(GetActiveLayoutMode());
            }
            // The child that registered last becomes the root, the one that is sized, shown and
            // destroyed along with this window.
            m_pRoot = child;
            child->put_ResizeRight(1.0);
            child->put_ResizeBottom(1.0);
            void* wnd = nullptr;
            if (zelcore::IZelUnknown* unknown = child->GetUnknown();
                unknown && unknown->QueryInterface(1, &wnd) == 0) {
                // A private engine puts the Control in design view, where its OnInitialUpdate
                // fires no create event and does no layout.
                if (auto* control = dynamic_cast<buCControl*>(static_cast<pal::CWnd*>(wnd)))
                    control->SetDesignView(m_bPrivateEngine);
            }
            break;
        }
        case CNC_HOSTED_READY:
            if (m_pRoot != nullptr) {
                if (pal::CWnd* wnd = pal::CWnd::FromHandle(m_pRoot->GetHandle())) {
                    pal::RECT rc{};
                    GetClientRect(&rc);
                    // The Control is fitted to the client area, which already leaves out the
                    // border. Its OnInitialUpdate sends this notice before the create event, so
                    // the script starts with the final size.
                    wnd->SetWindowPos(nullptr, 0, 0, rc.right, rc.bottom,
                                      pal::SWP_NOMOVE | pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
                }
                m_pRoot->put_ResizeRight(1.0);
                m_pRoot->put_ResizeBottom(1.0);
            }
            break;
        case CNC_UNREGISTER: {
            // A child that went is forgotten, the root control too.
            auto& children = Children();
            const auto it = std::find(children.begin(), children.end(), child);
            if (it != children.end()) children.erase(it);
            Layouter().RemoveControl(child);
            // The link back is cut only when it still points here, so a child that has since moved
            // to another container keeps its new one.
            if (child->GetContainer() == this) child->SetContainer(nullptr);
            if (m_pRoot == child) m_pRoot = nullptr;
            break;
        }
        case CNC_FONT_CHANGED:
            Layouter().AddControl(child);
            break;
        default:
            break;
    }
}

void CScreenPartCtrl::ForwardScriptEvent(pal::WPARAM wParam, ScriptCallInfo* call) {
    pal::CWnd* parent = GetParent();
    if (parent == nullptr) return;
    // The parent knows this control's id, not that of the Control inside it, so the low word is
    // replaced and the high word kept. With id 7 here, 0x0032000C becomes 0x00320007, and the 50
    // (0x32) that marks a focus request survives.
    const pal::WPARAM forwarded = (wParam & 0xFFFF0000u) | static_cast<pal::WPARAM>(GetDlgCtrlID() & 0xFFFF);
    // The same record goes up, not a copy, so a result stored by the parent's script is found by
    // the Control that sent the event.
    parent->SendMessage(UM_SCRIPTEVENT, forwarded, reinterpret_cast<pal::LPARAM>(call));
}

pal::LRESULT CScreenPartCtrl::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case UM_CHILDNOTIFY:
            HandleChildNotice(static_cast<int>(wParam), lParam);
            return 0;
        case UM_SCRIPTEVENT:
            if (lParam != 0) ForwardScriptEvent(wParam, reinterpret_cast<ScriptCallInfo*>(lParam));
            return 0;
        case UM_GETSCREENPATH:
            // The enclosing screen answers for the custom control.
            if (pal::CWnd* parent = GetParent()) parent->SendMessage(UM_GETSCREENPATH, wParam, lParam);
            return 0;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}

namespace {

PropertyTable<CScreenPartCtrl> ScreenPartPropertyRows() {
    using namespace scriptctl;
    using Row = prop::Rows<CScreenPartCtrl>;
    static const PropertyRow<CScreenPartCtrl> rows[] = {
        Row::Colour(
            kBorderColor, [](CScreenPartCtrl& s) { return s.GetBorderColor(); },
            [](CScreenPartCtrl& s, std::uint32_t v) { s.SetBorderColor(v); }),
        Row::Enumeration<1001, 1>(
            kBorderStyle, [](CScreenPartCtrl& s) { return static_cast<int>(s.GetBorderStyle()); },
            [](CScreenPartCtrl& s, int v) { s.SetBorderStyle(static_cast<pal::UINT>(v)); }),
        Row::Text(
            kModuleName, [](CScreenPartCtrl& s) { return s.GetModuleName(); },
            [](CScreenPartCtrl& s, std::string_view v) {
                s.LoadHostedModule(std::string(v));
                // LoadHostedModule returns before its own redraw when a load fails, so this one
                // makes sure the module name appears in place of the old content.
                s.Redraw();
            }),
    };
    return rows;
}

}  // namespace

int CScreenPartCtrl::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(ScreenPartPropertyRows(), *this, name, out);
}

int CScreenPartCtrl::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    return WriteProperty(ScreenPartPropertyRows(), *this, name, value);
}

void CScreenPartCtrl::LoadProperties(IScriptPropertyManager* properties) {
    // Only the name is remembered here. Loading the module starts its script, so that waits for
    // OnPropertiesLoaded, when the other properties have been read.
    m_strLoadedModuleName = properties->GetValue("ModuleName", 1);
}

void CScreenPartCtrl::OnPropertiesLoaded(IScriptPropertyManager*) {
    // The name goes through the ordinary property path, so a module named in the stored properties
    // is loaded just like one assigned later.
    if (!m_strLoadedModuleName.empty()) PutPropertyText("ModuleName", m_strLoadedModuleName);
}

buCScreenPartCtrl::buCScreenPartCtrl() {
    // The engine of the script that makes it; none for the builder.
    m_hEngine = RunningEngine();
}

pal::HRESULT buCScreenPartCtrl::QueryInterface(int id, void** out) {
    // Interface 512 is refused although the base class implements it, so a control placed by a
    // script is not used through the interface meant for hosts without one.
    if (id == 512) return pal::E_FAIL;
    return CScreenPartCtrl::QueryInterface(id, out);
}

void buCScreenPartCtrl::ForwardScriptEvent(pal::WPARAM wParam, ScriptCallInfo* call) {
    // The module's event runs "<custom control>_<event>" of the script that placed it.
    std::string renamed = *GetName() + "_" + std::string(call->szFunction, strnlen(call->szFunction, 310));
    // The record is rewritten in place, so its field must hold 261 bytes: at most 260 characters
    // and the terminator. A control named Part1 turns the event Done into Part1_Done; a longer
    // result is cut at the end, which shortens the event part first.
    if (renamed.size() > 260) renamed.resize(260);
    std::memcpy(call->szFunction, renamed.c_str(), renamed.size() + 1);
    CScreenPartCtrl::ForwardScriptEvent(wParam, call);
}

const ScriptTypeBinding& buCScreenPartCtrl::Binding() {
    using vdprte::FunctionPtr;
    static const ScriptMethodPtr methods[] = {
        {1022, FunctionPtr(&ScriptPutBorderColor)}, {1023, FunctionPtr(&ScriptGetBorderColor)},
        {1012, FunctionPtr(&ScriptPutBorderStyle)}, {1013, FunctionPtr(&ScriptGetBorderStyle)},
        {1034, FunctionPtr(&ScriptPutModuleName)},  {1035, FunctionPtr(&ScriptGetModuleName)},
    };
    static const ScriptPropertyDefault properties[] = {
        {1020, "CBS_THINCOLOR"},
        {1015, MakeColorDefaultText(18, 0.0f, 0.0f)},
        {1021, ""},
    };
    // The event list is empty because this type raises no events of its own. Those of the hosted
    // module arrive under the control's name through ForwardScriptEvent.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           0,
                                           nullptr,
                                           "CustomCtrl"};
    return binding;
}

bool buCScreenPartCtrl::RegisterScriptType(HVDPRTE engine, const char* name) {
    if (name == nullptr) return false;
    // The name decides what is registered: "CustomCtrl", in upper or lower case, is the plain
    // control with the methods above, and any other name is handled as that of a custom module
    // type.
    if (!pal::EqualsNoCase(name, "CustomCtrl")) return RegisterCustomModuleType(engine, name);
    const ScriptTypeBinding& binding = Binding();
    return RegisterScriptObjectType<buCScreenPartCtrl>(engine, name, binding.methods, binding.method_count);
}

zelcore::IZelUnknown* NewScreenPartCtrl() {
    return new CScreenPartCtrl();
}

namespace {
// zelCreateObject(3) makes the custom control through this creator.
[[maybe_unused]] const bool kScreenPartCreatorRegistered =
    (RegisterControlCreator(3, &NewScreenPartCtrl), true);
}  // namespace

IVDPCtrl* zelCreateVDPCtrl() {
    zelcore::IZelUnknown* host = NewScreenPartCtrl();
    void* part = nullptr;
    // The object is a plain CScreenPartCtrl, which answers 512, unlike the script variant. The
    // pointer comes back as IVDPCtrl, the type stored for that id, so the cast from void is exact.
    host->QueryInterface(512, &part);
    return static_cast<IVDPCtrl*>(part);
}

}  // namespace zelcontrol
