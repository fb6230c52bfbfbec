// The dialog control: a popup dialog whose content is a hosted Control module, shown modal or
// modeless, ended by the module's OnOK, OnCancel and DestroyDialog, by Escape or by closing.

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
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/text.h"
#include "rolbase/rolbase.h"
#include "scriptmodule.h"
#include "scriptprops.h"
#include "scriptregistry.h"
#include "zelLang/zelLang.h"
#include "zelapp/zelapp.h"
#include "zelcontrol/scriptcmpscreen.h"
#include "zelcontrol/scriptfactory.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/draw.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"
#include "zodori.h"

namespace zelcontrol {

namespace {

constexpr pal::DWORD kDialogStyle = 0x86C40100;  // popup, clip, caption, thick frame
constexpr pal::DWORD kFixedStyle = 0x86C00100;
constexpr int kDefault = static_cast<int>(0x80000000u);
constexpr pal::DWORD kFailed = 0xFFFFFFFFu;

// The frame that owns a window: the first ancestor marked as a frame (user data 1) or whose
// frame block says so.
pal::HWND FindOwnerFrame(pal::HWND wnd) {
    for (pal::HWND h = wnd != 0 ? pal::GetParentHandle(wnd) : 0; h != 0; h = pal::GetParentHandle(h)) {
        pal::CWnd* w = pal::CWnd::FromHandle(h);
        if (w == nullptr) break;
        const auto data = static_cast<std::uintptr_t>(w->GetWindowLongPtr(pal::GWL_USERDATA));
        if (data == 1) return h;
        if (data > 0xFFFF && (tbi_GetTBIType(static_cast<HTBI>(data), 0) & 2) != 0) return h;
    }
    return 0;
}

void DlgPutDialogStyle(buCDialogCtrl* self, pal::DWORD style) {
    self->SetDialogStyle(style);
}
pal::DWORD DlgGetDialogStyle(buCDialogCtrl* self) {
    return self->GetDialogStyle();
}
void DlgPutModuleName(buCDialogCtrl* self, String& name) {
    self->SetModuleName(name.text());
}
String DlgGetModuleName(buCDialogCtrl* self) {
    return String(self->GetModuleName());
}
pal::DWORD DlgDoModalEx(buCDialogCtrl* self) {
    return self->DoModalEx();
}
void DlgDestroyDialog(buCDialogCtrl* self) {
    self->DestroyDialog();
}
void DlgPutResizeMode(buCDialogCtrl* self, bool on) {
    self->SetResizeMode(on);
}
bool DlgGetResizeMode(buCDialogCtrl* self) {
    return self->GetResizeMode();
}
void DlgSetDialogTitle(buCDialogCtrl* self, const String& title) {
    self->SetTitle(title.text().c_str());
}
String DlgGetDialogTitle(buCDialogCtrl* self) {
    return String(self->IsWindow() ? self->GetWindowText() : std::string());
}
// CreateDialog, CreateDialogEx and DoModal are generic calls.
struct DialogArgs {
    buCDialogCtrl* self;
    pal::HWND parent;
    std::string title;
    int x;
    int y;
};

DialogArgs ReadDialogArgs(asIScriptGeneric* gen) {
    DialogArgs args{static_cast<buCDialogCtrl*>(gen->GetObject()), 0, {}, 0, 0};
    if (const auto* parent = static_cast<const pal::DWORD*>(gen->GetAddressOfArg(0))) args.parent = *parent;
    if (const auto* title = static_cast<const String*>(gen->GetArgAddress(1))) args.title = title->text();
    args.x = static_cast<int>(gen->GetArgDWord(2));
    args.y = static_cast<int>(gen->GetArgDWord(3));
    return args;
}

void DlgCreateDialog(asIScriptGeneric* gen) {
    const DialogArgs a = ReadDialogArgs(gen);
    gen->SetReturnByte(a.self != nullptr && a.self->CreateDialogEx(a.parent, a.title, a.x, a.y, 1) ? 1 : 0);
}

void DlgCreateDialogEx(asIScriptGeneric* gen) {
    const DialogArgs a = ReadDialogArgs(gen);
    const auto mode = static_cast<int>(gen->GetArgDWord(4));
    gen->SetReturnByte(a.self != nullptr && a.self->CreateDialogEx(a.parent, a.title, a.x, a.y, mode) ? 1
                                                                                                      : 0);
}

void DlgDoModal(asIScriptGeneric* gen) {
    const DialogArgs a = ReadDialogArgs(gen);
    gen->SetReturnDWord(a.self != nullptr ? a.self->DoModal(a.parent, a.title, a.x, a.y) : 0xFFFFFFFFu);
}

}  // namespace

buCDialogCtrl::buCDialogCtrl() {
    SetOwner(this);
    m_hEngine = RunningEngine();
}

buCDialogCtrl::~buCDialogCtrl() {
    if (IsWindow()) DestroyWindow();
    DropControlHandle(this);
}

pal::HRESULT buCDialogCtrl::QueryInterface(int id, void** out) {
    // Id 1, the window object: a hosted Control finds through it the site that fits the dialog
    // to it.
    void* answer = id == 1 ? static_cast<pal::CWnd*>(this) : ModuleHostInterface(this, id);
    if (answer == nullptr || out == nullptr) return pal::E_FAIL;
    *out = answer;
    return pal::S_OK;
}

int buCDialogCtrl::Release() {
    const int left = --m_nRefCount;
    if (left == 0) DestroyScriptObject(this, m_bEngineMemory);
    return left;
}

void buCDialogCtrl::SetTitle(const char* title) {
    if (IsWindow()) SetWindowText(title != nullptr ? title : "");
}

void buCDialogCtrl::BeginWaitCursor() {
    m_bBusy = true;
    if (++m_nWaitDepth != 1) return;
    // The frame library keeps input away from the dialog while it is busy.
    pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_WAIT));
    InstallHookForFrame(m_hWnd);
}

void buCDialogCtrl::EndWaitCursor() {
    m_bBusy = false;
    if (--m_nWaitDepth >= 1) return;
    m_nWaitDepth = 0;
    pal::SetCursor(pal::LoadCursor(nullptr, pal::IDC_ARROW));
    UninstallHookForFrame(m_hWnd);
}

void buCDialogCtrl::ResizeClient(int cx, int cy) {
    if (!IsWindow()) return;
    pal::RECT window{};
    pal::RECT client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    const int w = (window.right - window.left) - client.right + cx;
    const int h = (window.bottom - window.top) - client.bottom + cy;
    SetWindowPos(nullptr, 0, 0, w, h, pal::SWP_NOMOVE | pal::SWP_NOZORDER);
}

void buCDialogCtrl::Raise(const char* method, const char* format) {
    char text[600];
    std::snprintf(text, sizeof(text), EXLC(format), m_strModuleName.c_str(), m_strModuleName.c_str());
    br_RTESetException(method, text);
}

void buCDialogCtrl::SetModuleName(const std::string& module) {
    if (module.empty()) return;
    // Each dialog keeps its own module: two plain dialogs with different modules both work.
    if (m_hEngine != 0) {
        m_strModuleName = module;
        return;
    }
    DescribeModule(module);
}

void buCDialogCtrl::DescribeModule(const std::string& module) {
    // The builder at design time: a temporary engine reads the module's description; a module
    // that cannot be loaded is ignored.
    const HVDPRTE engine = br_RTECreate(0, 0, false);
    if (engine == 0) return;
    AttachLibraryScriptTypes(engine);
    const std::string folder = GetScreenFolder();
    if (!folder.empty()) br_RTEseSetVdxPath(engine, folder.c_str());
    std::string instance;
    if (br_RTEseLoadModule(engine, module.c_str(), &instance) == 0) {
        const int style = br_RTEseGetModuleStyle(engine, instance.c_str());
        const bool running = asGetActiveContext() != nullptr;
        char text[600];
        if (style == 1 && running) {
            std::snprintf(text, sizeof(text),
                          EXLC("The Dialog Control \"%s\" module is not Control type. \nPlease change module "
                               "\"%s\" to Control."),
                          module.c_str(), module.c_str());
            br_RTESetException("put_ModuleName", text);
        } else if (style != 1 && style != 2 && running) {
            std::snprintf(text, sizeof(text),
                          EXLC("The type of module \"%s\" used in Dialog Control is unknown."),
                          module.c_str());
            br_RTESetException("put_ModuleName", text);
        } else {
            ReadModuleInterfaceFor(DialogTypeTarget(), module, engine, instance, 1, nullptr);
        }
        br_RTEseUnloadModule(engine, instance.c_str());
    }
    br_RTEseRelease(engine);
}

void buCDialogCtrl::SetResizeMode(bool resizable) {
    m_bResizable = resizable;
    if (!IsWindow() || (GetStyle() & pal::WS_POPUP) == 0) return;
    if (resizable) {
        ModifyStyle(0, kDialogStyle);
    } else {
        ModifyStyle(pal::WS_THICKFRAME, kFixedStyle);
    }
}

int buCDialogCtrl::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    if ((flags & 8) != 0) m_bSystemFrame = true;
    pal::DWORD style = pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN |
                       pal::WS_BORDER | pal::WS_TABSTOP;
    if ((flags & 4) != 0) {
        put_Visible(0);
        style &= ~pal::WS_VISIBLE;
    }
    if (parent == 0 || pal::CWnd::FromHandle(parent) == nullptr) return -1;
    const int id = NextControlId();
    if (!CreateEx(0, nullptr, "", style, x, y, w, h, parent, static_cast<pal::UINT_PTR>(id))) return -1;
    m_hOwner = parent;
    SetWindowPos(pal::wndTop, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
    return id;
}

bool buCDialogCtrl::MakeDialogWindow(pal::HWND parent, const std::string& title, int x, int y) {
    pal::CWnd* owner = pal::CWnd::FromHandle(parent);
    const int left = x == kDefault ? 0 : x;
    const int top = y == kDefault ? 0 : y;
    if (!CreateEx(pal::WS_EX_DLGMODALFRAME, nullptr, title.c_str(), kDialogStyle & ~pal::WS_VISIBLE, left,
                  top, 0, 0, owner != nullptr ? parent : 0, 0))
        return false;
    m_hOwner = owner != nullptr ? parent : 0;
    m_bCreated = false;
    if (m_hOwner != 0) {
        ChildNotifyInfo info;
        info.sender = this;
        owner->SendMessage(UM_CHILDNOTIFY, CNC_DIALOG_OPEN, reinterpret_cast<pal::LPARAM>(&info));
    }
    return true;
}

bool buCDialogCtrl::HostModule(bool unload_first) {
    // A dialog made as a dialog module type runs the module of its type unless it was given one.
    if (m_hEngine != 0 && m_strModuleName.empty() && !m_strTypeName.empty())
        m_strModuleName = br_RTEseGetSCPModuleName(m_hEngine, m_strTypeName.c_str());
    if (m_hEngine == 0 || m_strModuleName.empty()) return true;
    // The builder's test run builds the module anew from the sections it keeps, without the
    // style check.
    std::map<std::string, std::string> sections;
    if (br_RTEseGetRTEMode(m_hEngine) == 1 &&
        br_RTEseGetScriptSections(m_hEngine, m_strModuleName.c_str(), &sections, nullptr) == 0) {
        m_strInstance = RebuildInstanceFromSections(m_hEngine, m_strModuleName, sections, m_strInstance);
        br_RTESetActiveHostKind(m_nDialogMode == 1 ? 3 : 2);
        if (!m_strInstance.empty()) br_RTEseInitModule(m_hEngine, m_strInstance.c_str(), m_hWnd);
        // A rebuild that failed is reported: an empty dialog is not a created one.
        return !m_strInstance.empty();
    }
    if (unload_first && !m_strInstance.empty() && br_RTEseIsLoadedModule(m_hEngine, m_strInstance.c_str()))
        br_RTEseUnloadModule(m_hEngine, m_strInstance.c_str());
    m_strInstance.clear();
    std::string instance;
    if (LoadScriptModule(m_hEngine, m_strModuleName.c_str(), &instance) != 0) {
        if (asGetActiveContext() != nullptr) Raise("put_ModuleName", "Failed to load module %s.");
        return false;
    }
    const int style = br_RTEseGetModuleStyle(m_hEngine, instance.c_str());
    // Dialog modules are Control modules: another kind is not started, also when no script
    // runs to hear of it (a Screen module would build a second screen inside the dialog).
    if (style != 2) {
        br_RTEseUnloadModule(m_hEngine, instance.c_str());
        if (asGetActiveContext() != nullptr) {
            Raise("put_ModuleName", style == 1
                                        ? "The Dialog Control \"%s\" module is not Control type. \nPlease "
                                          "change module \"%s\" to Control."
                                        : "The type of module \"%s\" used in Dialog Control is unknown.");
        }
        return false;
    }
    m_strInstance = instance;
    br_RTEseInitModule(m_hEngine, m_strInstance.c_str(), m_hWnd);
    return true;
}

void buCDialogCtrl::Place(int x, int y) {
    if (!m_bResizable) ModifyStyle(pal::WS_THICKFRAME, kFixedStyle);
    pal::CWnd* owner = pal::CWnd::FromHandle(m_hOwner);
    if (m_pRoot != nullptr) {
        // The client area fits the module's Control (a window made empty has its frame only
        // once it has a size).
        ResizeClient(m_pRoot->get_Width(), m_pRoot->get_Height());
        ResizeClient(m_pRoot->get_Width(), m_pRoot->get_Height());
        pal::RECT window{};
        GetWindowRect(&window);
        const int left = x == kDefault ? window.left : x;
        const int top = y == kDefault ? window.top : y;
        // Placed through its own MoveAndResize, so that the place and size are its design
        // rectangle: the script's getters read them and a later put_PosTop keeps the left edge.
        MoveAndResize(left, top, window.right - window.left, window.bottom - window.top);
        if (x == kDefault || y == kDefault) CenterWindow(owner);
    } else {
        CenterWindow(owner);
        pal::RECT window{};
        GetWindowRect(&window);
        SetWindowPos(nullptr, x == kDefault ? window.left : x, y == kDefault ? window.top : y, 0, 0,
                     pal::SWP_NOSIZE | pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
    }
    pal::RECT client{};
    GetClientRect(&client);
    InitLayout(client.right, client.bottom, GetMarginRect());
    if (m_pRoot != nullptr) {
        m_pRoot->put_ResizeRight(1.0);
        m_pRoot->put_ResizeBottom(1.0);
    }
}

bool buCDialogCtrl::CreateDialogEx(pal::HWND parent, const std::string& title, int x, int y, int mode) {
    m_nDialogMode = mode;
    if (IsWindow()) return false;
    if (!MakeDialogWindow(parent, title, x, y)) return false;
    if (!HostModule(true)) return false;
    Place(x, y);
    m_bCreated = true;
    return true;
}

pal::DWORD buCDialogCtrl::DoModal(pal::HWND parent, const std::string& title, int x, int y) {
    if (IsWindow()) {
        br_RTESetException("DoMoal", EXLC("Dialog is created"));
        return kFailed;
    }
    // A modal run is modal whatever an earlier CreateDialogEx left: ESC ends it with 2 and the
    // window stays for DoModalEx, instead of the modeless close that destroys it.
    m_nDialogMode = 0;
    if (!MakeDialogWindow(parent, title, 0, 0)) return m_nModalResult;
    // A module that cannot be hosted ends the call with the script's exception and 0 rather
    // than an empty dialog the user has to close.
    if (!HostModule(true)) return 0;
    Place(x, y);
    m_bCreated = true;
    ShowWindow(pal::SW_SHOW);
    if (m_pRoot != nullptr) m_pRoot->Show(1);
    return RunModal();
}

pal::DWORD buCDialogCtrl::DoModalEx() {
    // A window left by a create that could not host its module has no size: a modal run on it
    // would hold the frame with nothing the user could end. It was not created.
    if (!IsWindow() || !m_bCreated) {
        br_RTESetException("DoModalEx", EXLC("Dialog was not created."));
        return kFailed;
    }
    // A second run while this one is on (a script of the dialog's module or of its screen calls
    // DoModalEx again) would take over the run's state: the first would lose the frame it holds
    // and no longer end on OnOK or Escape.
    if (m_bModalRunning) {
        br_RTESetException("DoModalEx", EXLC("The dialog is already running modal."));
        return kFailed;
    }
    if (m_nDialogMode != 0) {
        br_RTESetException("DoModalEx", EXLC("Not created with MODAL Dialog."));
        return kFailed;
    }
    if (m_hEngine == 0) {
        br_RTESetException("DoModalEx", EXLC("Engine not created."));
        return kFailed;
    }
    EnableWindow(pal::TRUE);
    ShowWindow(pal::SW_SHOW);
    if (m_pRoot != nullptr) m_pRoot->Show(1);
    int type = -1;
    const int fn =
        br_RTEseGetScriptFunctionIDByDecl(m_hEngine, m_strInstance.c_str(), "void _OnDoModalEx()", &type);
    if (fn >= 0) {
        if (HVDPRTECTX ctx = br_RTEseCreateContext(m_hEngine)) {
            br_RTEscPrepare_NEW(ctx, fn, nullptr, 1);
            br_RTEscSetFuncType(ctx, 3);
            const int result = br_RTEscExecute(ctx);
            // A start function that waits goes on while the dialog runs: the engine ends its
            // context when it is over. One that ended (or that the engine took over) is done.
            if (result == VDPRTE_EXEC_SUSPENDED)
                br_RTEscSetAutoRelease(ctx, true);
            else if (result != VDPRTE_EXEC_KEPT)
                br_RTEscRelease(ctx);
        }
    }
    return RunModal();
}

pal::DWORD buCDialogCtrl::RunModal() {
    // An engine of mode 2 runs its dialogs over the application's main window; otherwise the
    // frame that holds the owner is the one the dialog keeps from input.
    const pal::HWND frame = m_hEngine != 0 && br_RTEseGetRTEMode(m_hEngine) == 2
                                ? pal::GetMainWindow()
                                : FindOwnerFrame(m_hOwner != 0 ? m_hOwner : m_hWnd);
    m_hDisabledFrame = 0;
    if (pal::CWnd* f = pal::CWnd::FromHandle(frame); f != nullptr && f->IsWindowEnabled()) {
        f->EnableWindow(pal::FALSE);
        m_hDisabledFrame = frame;
        EnableWindow(pal::TRUE);
    }
    m_nModalResult = 0;
    m_bModalRunning = true;
    vdd_SetESCKeyEnable(0);
    AddRef();
    // The builder's test run (engine mode 1) tells the engine which dialog runs modal.
    const HVDPRTE builder_engine = m_hEngine != 0 && br_RTEseGetRTEMode(m_hEngine) == 1 ? m_hEngine : 0;
    if (builder_engine != 0) {
        br_RTEseSetLastModalDlgHandle(builder_engine, m_hWnd);
        br_RTEseAddRef(builder_engine);
    }
    const pal::INT_PTR result = pal::RunModalLoop(m_hWnd);
    if (builder_engine != 0) {
        br_RTEseNullLastModalDlgHandle(builder_engine);
        br_RTEseRelease(builder_engine);
    }
    m_bModalRunning = false;
    vdd_SetESCKeyEnable(1);
    if (result == pal::kModalLoopQuit && m_nModalResult == 0) m_nModalResult = kFailed;
    if (IsWindow())
        SetWindowPos(nullptr, 0, 0, 0, 0,
                     pal::SWP_HIDEWINDOW | pal::SWP_NOACTIVATE | pal::SWP_NOMOVE | pal::SWP_NOSIZE |
                         pal::SWP_NOZORDER);
    // Only the frame this run disabled is enabled again.
    if (pal::CWnd* f = pal::CWnd::FromHandle(m_hDisabledFrame)) f->EnableWindow(pal::TRUE);
    m_hDisabledFrame = 0;
    if (pal::CWnd* owner = pal::CWnd::FromHandle(m_hOwner);
        owner != nullptr && IsWindow() && pal::CWnd::GetActiveWindow() == this)
        owner->SetActiveWindow();
    const pal::DWORD modal_result = m_nModalResult;
    Release();
    return modal_result;
}

void buCDialogCtrl::EndModal(pal::DWORD result) {
    // The first end of a run gives its result (a module's DestroyDialog: 2, not the 8 of the
    // window's end that follows).
    if (!m_bModalRunning || m_nModalResult != 0) return;
    m_nModalResult = result;
    if (IsWindow() && pal::IsInModalLoop(m_hWnd))
        pal::EndModalLoop(m_hWnd, static_cast<pal::INT_PTR>(result));
}

void buCDialogCtrl::DestroyDialog() {
    if (IsWindow()) DestroyWindow();
}

int buCDialogCtrl::OnCreate(pal::LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    // No window region: a region of the whole window rectangle only keeps the system from
    // rounding the corners, and the platform's windows are rectangular already.
    ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
    if (m_hCloseIcon == nullptr)
        m_hCloseIcon = GetImageResource(0, zeldrawing::MakeIntResource(391), 1, 0, 0);
    return 0;
}

namespace {

struct CaptionColors {
    pal::COLORREF border, top, bottom;
};

CaptionColors ColorsOf(bool active) {
    return active ? CaptionColors{0x635950, 0x88725E, 0x776452} : CaptionColors{0x92877D, 0xA79C91, 0x9B8E82};
}

struct FrameMetrics {
    int fx, fy, cap_bottom;
};

FrameMetrics MetricsOf(const pal::CWnd& wnd) {
    const bool thick = (wnd.GetStyle() & pal::WS_THICKFRAME) != 0;
    const int fx = pal::GetSystemMetrics(thick ? pal::SM_CXFRAME : pal::SM_CXDLGFRAME);
    const int fy = pal::GetSystemMetrics(thick ? pal::SM_CYFRAME : pal::SM_CYDLGFRAME);
    return {fx, fy, pal::GetSystemMetrics(pal::SM_CYCAPTION) + fy};
}

}  // namespace

void buCDialogCtrl::PaintCaption(bool active) {
    const FrameMetrics m = MetricsOf(*this);
    pal::RECT window{};
    GetWindowRect(&window);
    const int w = window.right - window.left;
    const int h = window.bottom - window.top;
    m_rcClose = pal::RECT{w - m.fx - 21, m.fy, w - m.fx - 4, m.cap_bottom - 2};
    if (m_rcClose.bottom - m_rcClose.top > 15) {
        m_rcClose.top = m.fy + (m_rcClose.bottom - m.fy - 15) / 2;
        m_rcClose.bottom = m_rcClose.top + 15;
    }
    const CaptionColors c = ColorsOf(active);
    {
        pal::CWindowDC dc(this);
        dc.FillSolidRect(pal::RECT{0, 0, w, 3}, c.border);
        DrawVGradation(&dc, pal::RECT{3, 3, w - 3, m.cap_bottom - 1}, c.top, c.bottom);
        const std::string title = "  " + GetWindowText();
        const int old_mode = dc.SetBkMode(pal::TRANSPARENT);
        const pal::COLORREF old_color = dc.SetTextColor(0xFFFFFF);
        pal::HGDIOBJ old_font = nullptr;
        if (pal::HFONT font = zelGetFont(4)) old_font = dc.SelectObject(font);
        pal::RECT text{0, 0, w, m.cap_bottom};
        // The title as a caption shows it: an "&" is a character of it, not the mark of an
        // access key (no key reaches a caption), so "Buy & Sell" keeps its ampersand.
        dc.DrawText(title, &text,
                    pal::DT_SINGLELINE | pal::DT_VCENTER | pal::DT_END_ELLIPSIS | pal::DT_NOPREFIX);
        if (old_font != nullptr) dc.SelectObject(old_font);
        dc.SetTextColor(old_color);
        dc.SetBkMode(old_mode);
    }
    PaintCloseButton(false);
    pal::CWindowDC dc(this);
    dc.FillSolidRect(pal::RECT{0, 0, m.fx, h}, c.border);
    dc.FillSolidRect(pal::RECT{w - m.fx, 0, w, h}, c.border);
    dc.FillSolidRect(pal::RECT{0, h - m.fy, w, h}, c.border);
}

void buCDialogCtrl::PaintCloseButton(bool pressed) {
    const CaptionColors c = ColorsOf(m_bCaptionActive != 0);
    pal::CWindowDC dc(this);
    pal::RECT rc = m_rcClose;
    DrawVGradation(&dc, rc, c.top, c.bottom);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    const int dx = width > 15 ? (width - 15) / 2 : 0;
    const int dy = height > 13 ? (height - 13) / 2 : 0;
    if (m_hCloseIcon != nullptr)
        dc.DrawIcon(rc.left + dx + (pressed ? 1 : 0), rc.top + dy + (pressed ? 1 : 0),
                    static_cast<pal::HICON>(m_hCloseIcon));
    pal::RECT frame{rc.left - 2, rc.top - 1, rc.right + 1, rc.bottom + 1};
    const pal::COLORREF edge = pressed ? 0 : c.border;
    dc.Draw3dRect(&frame, edge, edge);
}

int buCDialogCtrl::CloseHitTest(pal::POINT client) const {
    const FrameMetrics m = MetricsOf(*this);
    const pal::POINT p{client.x + m.fx, client.y + pal::GetSystemMetrics(pal::SM_CYCAPTION) + m.fy};
    return p.x >= m_rcClose.left && p.x < m_rcClose.right && p.y >= m_rcClose.top && p.y < m_rcClose.bottom
               ? 1
               : 2;
}

void buCDialogCtrl::OnDestroy() {
    EndModal(8);
    if (m_hCloseIcon != nullptr) ReleaseResource(m_hCloseIcon);
    m_hCloseIcon = nullptr;
    // The owner frame comes back before the window goes.
    if (pal::CWnd* f = pal::CWnd::FromHandle(m_hDisabledFrame)) f->EnableWindow(pal::TRUE);
    m_hDisabledFrame = 0;
    if (m_pRoot != nullptr) {
        IVDPUIC* root = m_pRoot;
        m_pRoot = nullptr;
        if (root->GetHandle() != 0) root->Destroy();
    }
    if (m_hEngine != 0 && !m_strInstance.empty() && br_RTEseIsLoadedModule(m_hEngine, m_strInstance.c_str()))
        br_RTEseUnloadModule(m_hEngine, m_strInstance.c_str());
    m_strInstance.clear();
    if (pal::CWnd* owner = pal::CWnd::FromHandle(m_hOwner)) {
        ChildNotifyInfo info;
        info.sender = this;
        owner->SendMessage(UM_CHILDNOTIFY, CNC_DIALOG_CLOSE, reinterpret_cast<pal::LPARAM>(&info));
    }
    ForgetChildren();
    Layouter().RemoveAll();
    CWnd::OnDestroy();
}

void buCDialogCtrl::OnPaint() {
    pal::CPaintDC dc(this);
    pal::RECT rc{};
    GetClientRect(&rc);
    dc.FillSolidRect(rc, PimColorGetColor(zelGetColor2(1, 0), 0.0f, 0.0f));
    const std::string label = m_nDialogStyle == 1 ? "FILE" : m_nDialogStyle == 2 ? "COLOR" : m_strModuleName;
    dc.SetBkMode(pal::TRANSPARENT);
    dc.DrawText(label, &rc, pal::DT_CENTER | pal::DT_VCENTER | pal::DT_SINGLELINE | pal::DT_NOPREFIX);
}

void buCDialogCtrl::OnSize(pal::UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (cx <= 0 || cy <= 0 || m_pRoot == nullptr) return;
    if (GetActiveLayoutMode() == kLayoutRatio) Layouter().ResizeByRatio(cx, cy);
    if (GetActiveLayoutMode() == kLayoutZoom) Layouter().Zoom(cx, cy);
}

pal::BOOL buCDialogCtrl::PreTranslateMessage(pal::MSG* msg) {
    if ((msg->message == pal::WM_KEYDOWN || msg->message == pal::WM_SYSKEYDOWN) &&
        msg->wParam == pal::VK_ESCAPE) {
        if (IsWindow()) {
            if (m_nDialogMode == 1) {
                PostMessage(pal::WM_CLOSE, 0, 0);
            } else {
                EndModal(2);
            }
        }
        return pal::TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

pal::LRESULT buCDialogCtrl::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (m_bSystemFrame) {
        // The system's frame: none of the own caption's handling.
        switch (message) {
            case pal::WM_NCPAINT:
            case pal::WM_NCACTIVATE:
            case pal::WM_NCHITTEST:
                return CWnd::WindowProc(message, wParam, lParam);
            case pal::WM_NCLBUTTONDOWN:
            case pal::WM_LBUTTONUP:
                return 0;
            default:
                break;
        }
    }
    switch (message) {
        case pal::WM_KICKIDLE:
            // The idle kick of a modal loop: the application's idle work runs on the event loop
            // itself, as for the non-blocking dialogs.
            return 0;
        case pal::WM_SYSCOLORCHANGE: {
            const pal::LRESULT result = CWnd::WindowProc(message, wParam, lParam);
            // The module's Control is painted again in the new colours.
            if (m_pRoot != nullptr) m_pRoot->Redraw();
            return result;
        }
        case pal::WM_NCPAINT:
            PaintCaption(m_bCaptionActive != 0);
            return 0;
        case pal::WM_NCACTIVATE: {
            const pal::LRESULT result = CWnd::WindowProc(message, wParam, lParam);
            m_bCaptionActive = wParam != 0 ? 1 : 0;
            PaintCaption(m_bCaptionActive != 0);
            return result;
        }
        case pal::WM_NCLBUTTONDOWN: {
            pal::POINT p{pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam)};
            ScreenToClient(&p);
            if (CloseHitTest(p) != 1) return CWnd::WindowProc(message, wParam, lParam);
            PaintCloseButton(true);
            m_nCloseHit = 1;
            m_nCloseDown = 1;
            SetCapture();
            return 0;
        }
        case pal::WM_NCHITTEST: {
            if (pal::CWnd::GetCapture() != this) return CWnd::WindowProc(message, wParam, lParam);
            pal::POINT p{pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam)};
            ScreenToClient(&p);
            const int hit = CloseHitTest(p);
            if (hit == m_nCloseHit) return CWnd::WindowProc(message, wParam, lParam);
            m_nCloseHit = hit;
            PaintCloseButton(hit == 1 && m_nCloseDown == 1);
            return hit;
        }
        case pal::WM_LBUTTONUP: {
            if (pal::CWnd::GetCapture() != this) return 0;
            const int hit = CloseHitTest(pal::POINT{pal::GET_X_LPARAM(lParam), pal::GET_Y_LPARAM(lParam)});
            if (m_nCloseDown == 1) PaintCloseButton(false);
            if (hit == 1) {
                if (m_nDialogMode == 0) {
                    if (pal::CWnd* f = pal::CWnd::FromHandle(m_hDisabledFrame)) f->EnableWindow(pal::TRUE);
                    m_hDisabledFrame = 0;
                }
                PostMessage(pal::WM_CLOSE, 0, 0);
            }
            m_nCloseDown = 0;
            pal::CWnd::ReleaseCapture();
            return 0;
        }
        case UM_CHILDNOTIFY: {
            auto* info = reinterpret_cast<ChildNotifyInfo*>(lParam);
            IVDPUIC* child = info != nullptr ? info->sender : nullptr;
            if (child == nullptr) return 0;
            if (wParam == CNC_REGISTER) {
                info->accepted = true;
                Children().push_back(child);
                Layouter().AddControl(child);
                child->SetContainer(this);
                child->SetHostSite(this);
                m_pRoot = child;
            } else if (wParam == CNC_UNREGISTER) {
                Layouter().RemoveAll();
                // A child that went is no root control any more.
                auto& children = Children();
                const auto it = std::find(children.begin(), children.end(), child);
                if (it != children.end()) children.erase(it);
                if (child->GetContainer() == this) child->SetContainer(nullptr);
                if (m_pRoot == child) m_pRoot = nullptr;
            }
            return 0;
        }
        case UM_CONTROLNOTICE: {
            const int code = static_cast<int>((wParam >> 16) & 0xFFFF);
            if (code == kNoticeOK) EndModal(1);
            if (code == kNoticeCancel) EndModal(2);
            if (code == kNoticeDestroyDialog) {
                EndModal(2);
                DestroyWindow();
            }
            return 0;
        }
        case UM_SCRIPTEVENT: {
            auto* call = reinterpret_cast<ScriptCallInfo*>(lParam);
            pal::CWnd* owner = pal::CWnd::FromHandle(m_hOwner);
            if (call == nullptr || owner == nullptr) return 0;
            // The module's events reach "<dialog>_<event>" of the owner's script, for a named
            // dialog only: an unnamed one would send "_<event>", which can name the owner's own
            // start functions ("_OnInitialize").
            if (GetName()->empty()) return 0;
            std::string renamed =
                *GetName() + "_" + std::string(call->szFunction, strnlen(call->szFunction, 310));
            if (renamed.size() > 260) renamed.resize(260);
            std::memcpy(call->szFunction, renamed.c_str(), renamed.size() + 1);
            owner->SendMessage(UM_SCRIPTEVENT, wParam, lParam);
            return 0;
        }
        case UM_GETSCREENPATH:
            if (pal::CWnd* owner = pal::CWnd::FromHandle(m_hOwner))
                owner->SendMessage(UM_GETSCREENPATH, wParam, lParam);
            return 0;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
    }
}

// The DialogStyle property, written only.
constexpr int kDialogStyleProperty = 1092;

PropertyTable<buCDialogCtrl> buCDialogCtrl::PropertyRows() {
    using Row = prop::Rows<buCDialogCtrl>;
    static const PropertyRow<buCDialogCtrl> rows[] = {
        Row::Text(
            scriptctl::kModuleName, [](buCDialogCtrl& s) { return s.m_strModuleName; },
            [](buCDialogCtrl& s, std::string_view v) {
                s.m_strModuleName = v;
                s.SetModuleName(std::string(v));
            }),
        Row::Text(kDialogStyleProperty, prop::None{},
                  [](buCDialogCtrl& s, std::string_view v) {
                      s.m_nDialogStyle = pal::EqualsNoCase(v, "ColorDialog")  ? 2
                                         : pal::EqualsNoCase(v, "FileDialog") ? 1
                                                                              : 0;
                  }),
        Row::Own(scriptctl::kResizeMode, nullptr,
                 [](buCDialogCtrl& s, std::string_view value) {
                     s.SetResizeMode(EnumTextToValue(0, value, 0) == 1);
                     return 1;
                 }),
    };
    return rows;
}

int buCDialogCtrl::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCDialogCtrl::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    return known;
}

void buCDialogCtrl::LoadProperties(IScriptPropertyManager* properties) {
    if (properties == nullptr) return;
    LoadMargin(properties);
    // Taken out of the list here and put once the window exists.
    m_strLoadedModuleName = properties->GetValue("ModuleName", 1);
}

void buCDialogCtrl::OnPropertiesLoaded(IScriptPropertyManager*) {
    if (!m_strLoadedModuleName.empty()) PutPropertyText("ModuleName", m_strLoadedModuleName);
}

const ScriptTypeBinding& buCDialogCtrl::Binding() {
    using vdprte::FunctionPtr;
    static const ScriptMethodPtr methods[] = {
        {1139, FunctionPtr(&DlgPutDialogStyle)},  {1140, FunctionPtr(&DlgGetDialogStyle)},
        {1034, FunctionPtr(&DlgPutModuleName)},   {1035, FunctionPtr(&DlgGetModuleName)},
        {11081, FunctionPtr(&DlgDoModalEx)},      {11082, FunctionPtr(&DlgDestroyDialog)},
        {1060, FunctionPtr(&DlgPutResizeMode)},   {1061, FunctionPtr(&DlgGetResizeMode)},
        {11227, FunctionPtr(&DlgSetDialogTitle)}, {11228, FunctionPtr(&DlgGetDialogTitle)},
        {11078, FunctionPtr(&DlgCreateDialog)},   {11079, FunctionPtr(&DlgCreateDialogEx)},
        {11080, FunctionPtr(&DlgDoModal)},
    };
    static const ScriptPropertyDefault properties[] = {
        {1092, "UserDialog"},
        {1021, ""},
        {1101, "false"},
    };
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           0,
                                           nullptr,
                                           "DialogCtrl"};
    return binding;
}

bool buCDialogCtrl::RegisterScriptType(HVDPRTE engine, const char* name) {
    if (name == nullptr) return false;
    if (!pal::EqualsNoCase(name, "DialogCtrl")) return RegisterDialogModuleType(engine, name);
    const ScriptTypeBinding& binding = Binding();
    return RegisterScriptObjectType<buCDialogCtrl>(engine, name, binding.methods, binding.method_count);
}

}  // namespace zelcontrol
