// The script screen: window, Screen object, screen of the system and root container.

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "../controls/compoundpart.h"
#include "../controls/popupmenu.h"
#include "containermethods.h"
#include "pal/com/bstr.h"
#include "pal/controls/edit.h"
#include "pal/controls/mdiframe.h"
#include "pal/dc.h"
#include "pal/keys.h"
#include "scriptentry.h"
#include "scriptprops.h"
#include "scriptregistry.h"
#include "wexmain32/wexmain32.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/printscreen.h"
#include "zelcontrol/scriptcmpscreen.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scripthandles.h"
#include "zelcontrol/scriptinfo.h"
#include "zelcontrol/scriptscreen.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zelutil/syspath.h"
#include "zodori.h"

namespace zelcontrol {

namespace {

// The event of each container event code.
constexpr int kEventIds[] = {2, 3, 4, 12, 13, 14, 17, 18, 44, 45, 50, 51, 54, 59, 43, 0};
// These positions are indexes into kEventIds. HandleOwnMessage picks one of them for a message it
// handles and passes it to the callback from WindowProc, which hands it on to FireEvent. The order
// must follow the fields of OwnEventPositions, since the initializer names no fields.
constexpr ncsCContainerBase::OwnEventPositions kOwnEvents{
    kEventMouseDown, kEventMouseUp, kEventMouseMove,     kEventWexRp,
    kEventWexHttpRp, kEventWexPb,   kEventSysColorChange};

// VARIANT_TRUE is -1 in COM, not 1, so a C++ bool has to be mapped and must not be stored into
// boolVal directly.
pal::VARIANT Bool(bool v) {
    pal::VARIANT out;
    out.vt = pal::VT_BOOL;
    out.boolVal = v ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
    return out;
}

// Script entries of the Screen's own methods.
pal::DWORD ScriptClose(buCScreen* self) {
    return self->Close();
}
void ScriptGlobalCodeToAllScreen(buCScreen* self) {
    self->GlobalCodeToAllScreen();
}
void ScriptSetExternalCode(buCScreen* self, int index, const String& code) {
    self->SetExternalCode(index, code.text());
}
String ScriptGetUserScreenID(buCScreen* self, pal::DWORD token) {
    return String(self->GetUserScreenID(token));
}
String ScriptCheckUserScreen(buCScreen*, int screen) {
    return String(buCScreen::CheckUserScreen(screen));
}
bool ScriptIsCreatedFromMain(buCScreen* self) {
    return !self->IsExternalStart();
}

pal::DWORD ScriptGetCreateStyle(buCScreen* self) {
    return self->GetCreateStyle(false);
}
pal::DWORD ScriptGetCreateStyleEx(buCScreen* self) {
    return self->GetCreateStyle(true);
}
// The property id is a template argument, so each instantiation is a separate plain function that
// the method table in Binding can point to. SetLimit takes the same id to choose the field it
// changes.
template <int Property>
void ScriptPutLimit(buCScreen* self, int v) {
    self->SetLimit(Property, v);
}
template <int Property>
int ScriptGetLimit(buCScreen* self) {
    // Limits are held as double, and the cast drops the fraction, so the script reads 299 for a
    // stored 299.5. A limit that was never set depends on the member's initial value; an id that
    // GetLimit does not know gives -1.
    return static_cast<int>(self->GetLimit(Property));
}
void ScriptSetBasicSize(buCScreen* self, int w, int h) {
    if (self->GetHTBI() != 0) tbi_SetBasicSize(self->GetHTBI(), pal::SIZE{w, h});
}
int ScriptSetScreenNO(buCScreen*, int screen) {
    return screen;
}
void ScriptSetInitFocus(buCScreen* self, pal::HWND wnd) {
    self->SetInitFocus(wnd);
}
void ScriptSetPushpin(buCScreen*, bool) {}
void ScriptAdjustLayout(buCScreen* self) {
    self->AdjustLayout();
}

// The outside utility library of externally started screens, loaded from the program folder on
// first need and kept; null when it is not there. A load that failed is tried again at the next
// need: the library may have been put in place since.
void* UtilityLibrary() {
    // The handle is shared by every screen of the process and is not closed here. RTLD_LOCAL keeps
    // the library's symbols out of the global lookup, so its functions are reached through dlsym
    // in UtilityFunction.
    static void* library = nullptr;
    if (library == nullptr) {
        const std::string path = std::string(GetRawSystemPath(zelutil::ESP_PROGRAM)) + "/rolutility.so";
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    return library;
}

// F is the function type without the pointer and must match the exported function exactly, because
// the cast cannot check it. Null means either that the library did not load or that it lacks this
// name, so callers test the result before the call.
template <class F>
F* UtilityFunction(const char* name) {
    void* library = UtilityLibrary();
    return library ? reinterpret_cast<F*>(dlsym(library, name)) : nullptr;
}

}  // namespace

buCScreen::buCScreen() {
    SetOwner(this);
    // The TBI handle belongs to the screen: it is made here, attached to the window in OnCreate
    // and removed in the destructor. It therefore exists before the window does and outlives it
    // when the object is still referenced.
    m_hTBI = tbi_MakeTBI();
    m_nBackColor = zelGetColor2(1, 0);
    // Built as a module's Screen global: the running load names the module and its engine.
    if (asIScriptContext* ctx = asGetActiveContext()) {
        const char* module = ctx->GetFunction() ? ctx->GetFunction()->GetModuleName() : nullptr;
        // The engine's user data is a pointer-sized slot that carries the numeric engine handle,
        // hence the cast through uintptr_t. Without an active script context, or when the running
        // function has no module name, the dispatcher gets no module from this constructor.
        const auto engine =
            static_cast<HVDPRTE>(reinterpret_cast<std::uintptr_t>(ctx->GetEngine()->GetUserData()));
        if (module != nullptr) m_dispatcher.SetModule(engine, module);
    }
}

// The window goes first, because its destroy handlers still use the TBI handle, the dispatcher and
// the children. The script handle is dropped last, so code run by those handlers can still find
// the screen by it.
buCScreen::~buCScreen() {
    if (IsWindow()) DestroyWindow();
    if (m_hTBI != 0) tbi_RemoveTBI(m_hTBI);
    DropControlHandle(this);
}

// Each answer is cast to the exact base class before it becomes a void pointer. With several bases
// these addresses can differ, so a caller must read the result as the interface of the id it asked
// for. The reference count is not raised here, and an unknown id leaves the out parameter as it
// was.
pal::HRESULT buCScreen::QueryInterface(int id, void** out) {
    void* answer = nullptr;
    switch (id) {
        case 1:
            answer = static_cast<pal::CWnd*>(this);
            break;
        case kScalingPartId:
            // The id of the control part: a composite screen asks it for the scaling part it
            // drives (layout mode, font step, scale); the control part itself is reached
            // through the screen's script handle, never through this id.
            answer = static_cast<IScreenScaling*>(this);
            break;
        case 0x8001:
            answer = static_cast<zelcore::IZelUnknown*>(this);
            break;
        case 0x8004:
            answer = static_cast<zelcore::IZelScreen*>(this);
            break;
        case 0x8007:
            answer = static_cast<zelcore::IZelEventFrameMediator*>(this);
            break;
        case 0x8008:
            answer = static_cast<zelcore::IZelEventGlobalCode*>(this);
            break;
        default:
            break;
    }
    if (answer == nullptr || out == nullptr) return pal::E_FAIL;
    *out = answer;
    return pal::S_OK;
}

// The last release first tells the site, then gives back the reference taken in SetSite, and ends
// the object after that. The site has to be notified while the object is whole, because it
// receives this screen's pointer.
int buCScreen::Release() {
    const int left = --m_nRefCount;
    if (left != 0) return left;
    if (m_pSite != nullptr) {
        m_pSite->Notify8(reinterpret_cast<pal::LPARAM>(static_cast<zelcore::IZelUnknown*>(this)));
        // Only the reference the screen took is given back.
        if (m_bSiteReferenced) {
            if (zelcore::IZelUnknown* unknown = m_pSite->GetUnknown()) unknown->Release();
        }
        m_pSite = nullptr;
    }
    // An object placed in memory from the script engine must go back to the engine's allocator, so
    // its destructor is called by hand and asCallUserFree releases the block. An ordinary heap
    // object is deleted. Mixing the two would hand a block to the wrong allocator.
    if (m_bEngineMemory) {
        this->~buCScreen();
        asCallUserFree(this);
    } else {
        delete this;
    }
    return 0;
}

// Setting the same site again changes nothing, which matters because the old reference is released
// before the new one is taken: releasing and retaking it on one site could end that site in
// between. A null site just detaches the screen.
void buCScreen::SetSite(zelcore::IZelSite* site) {
    if (site == m_pSite) return;
    if (m_pSite != nullptr && m_bSiteReferenced) {
        if (zelcore::IZelUnknown* unknown = m_pSite->GetUnknown()) unknown->Release();
    }
    m_pSite = site;
    // The flag is cleared first and set again only after a successful AddRef. A site whose
    // GetUnknown gives null is kept without a reference, and neither Release nor a later SetSite
    // then gives one back.
    m_bSiteReferenced = false;
    // The screen keeps its site: it holds a reference, which its end gives back. Only that
    // reference goes back at the last release, so an externally started screen, whose host
    // keeps its own, is treated the same.
    if (site != nullptr) {
        if (zelcore::IZelUnknown* unknown = site->GetUnknown()) {
            unknown->AddRef();
            m_bSiteReferenced = true;
        }
    }
}

// The window, position and style arguments are ignored; the runner creates the screen from the
// module name and the site alone. The screen number matters only for the external start flag,
// which has to be set before creation because CreateControlWindow and OnInitialUpdate branch on
// it.
pal::BOOL buCScreen::StartScreen(pal::HWND, int screen, pal::DWORD, int, int, int, int) {
    if (screen == 8949) m_bExternalStart = true;
    return VDRunner::GetInstance().CreateScreen(ModuleName().c_str(), GetSite());
}

int buCScreen::ChangeParentMode(PFMODE mode) {
    if (m_pSite != nullptr) m_pSite->ChangeParent(mode);
    return 1;
}

// Returns the new control id, or -1 when there is no usable parent or the window cannot be
// created. Outside the design view, parent is the handle of a site and not a window handle; the
// real parent window comes from that site. In the design view, parent is used as the window
// itself.
int buCScreen::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    pal::DWORD style =
        pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN | pal::WS_TABSTOP;
    // Either of bits 1 and 4 creates the window hidden. Bit 4 without bit 1 also records the
    // screen as not visible, so the put_Visible(get_Visible()) in OnInitialUpdate leaves it
    // hidden. With bit 1 set, the recorded visibility stays as it is and that later call applies
    // it.
    if ((flags & (1 | 4)) != 0) style &= ~pal::WS_VISIBLE;
    if ((flags & 4) != 0 && (flags & 1) == 0) put_Visible(0);
    m_bDesignView = (flags & 8) != 0;
    pal::HWND parent_wnd = parent;
    if (!m_bDesignView) {
        // The script passes the handle of its site; a screen without a site makes no window.
        zelcore::IZelSite* site = SiteFromHandle(parent);
        if (site == nullptr) return -1;
        SetSite(site);
        parent_wnd = site->GetHwnd();
    }
    // Both the current and the declared mode start as ratio before the window exists, so sizing
    // during creation already finds a defined mode. The declared mode is the one that font changes
    // return to.
    SetLayoutMode(kLayoutRatio);
    m_nDeclaredMode = kLayoutRatio;
    if (parent_wnd == 0 || pal::CWnd::FromHandle(parent_wnd) == nullptr) return -1;
    const int id = NextControlId();
    if (!CreateEx(0, nullptr, "", style, x, y, w, h, parent_wnd, static_cast<pal::UINT_PTR>(id))) return -1;
    // A new screen goes to the top of its siblings. The Tab handling and SetInitialFocus take the
    // z-order as creation order in reverse and depend on this.
    SetWindowPos(pal::wndTop, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
    if (tbi_GetBold(m_hTBI)) SetBoldAll(1, false);
    if (m_bExternalStart) {
        auto* regist = UtilityFunction<void(pal::CWnd*, const char*)>("ASO_Regist");
        if (UtilityLibrary() == nullptr) return -1;
        if (regist != nullptr)
            regist(this, br_RTEseGetModuleName(m_dispatcher.Engine(), ModuleName().c_str()));
    }
    return id;
}

int buCScreen::OnCreate(pal::LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    // The TBI handle is stored in the window's user data, so code that has only the window can get
    // at it. The handle also learns its window here, before the parent is told about the screen.
    SetWindowLongPtr(pal::GWL_USERDATA, static_cast<pal::LONG_PTR>(m_hTBI));
    tbi_SetHwnd(m_hTBI, m_hWnd, 0);
    if (pal::CWnd* parent = GetParent()) {
        // A parent that accepts the registration makes this a top-level screen. That flag decides
        // who handles Tab in PreTranslateMessage and how MoveToNextField searches.
        if (RegisterWithParent(parent->m_hWnd)) SetTopLevel(true);
    }
    ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
    return 0;
}

// Runs once the script has built its controls. It fixes the basic size, lets the create event run,
// sends the limits to the TBI handle and applies the first layout, font size and layout mode. The
// result is the script handle of the screen, not its window handle.
int buCScreen::OnInitialUpdate() {
    if (pal::CWnd* parent = GetParent()) {
        ChildNotifyInfo info;
        info.sender = this;
        parent->SendMessage(UM_CHILDNOTIFY, CNC_HOSTED_READY, reinterpret_cast<pal::LPARAM>(&info));
    }
    if (m_bExternalStart) {
        // An externally started screen takes its basic size from the TBI handle, where the
        // script's SetBasicSize put it. Other screens use the size they have now, and that size is
        // written back to the handle further down.
        const pal::SIZE basic = tbi_GetBasicSize(m_hTBI);
        m_dBasicWidth = basic.cx;
        m_dBasicHeight = basic.cy;
    } else {
        m_dBasicWidth = get_Width();
        m_dBasicHeight = get_Height();
    }
    // This must come before the create event. Until it is set, HandleSize and SizeSite do nothing
    // and WindowProc drops script events, so a size change made by the create handler would be
    // lost.
    m_bInitialized = true;
    FireEvent(kEventCreate, nullptr, 0, 3);
    // The create handler is script code and may have destroyed the window, so everything that
    // needs a window is checked after the event and not before it.
    if (IsWindow()) {
        if (m_hTBI != 0) {
            if (!m_bExternalStart) tbi_SetBasicSize(m_hTBI, pal::SIZE{get_Width(), get_Height()});
            tbi_SetMinSize(
                m_hTBI, pal::SIZE{static_cast<pal::LONG>(m_dMinWidth), static_cast<pal::LONG>(m_dMinHeight)});
            tbi_SetMaxSize(
                m_hTBI, pal::SIZE{static_cast<pal::LONG>(m_dMaxWidth), static_cast<pal::LONG>(m_dMaxHeight)});
            tbi_SetTRMessageUI(m_hTBI, m_nMessageUI);
            if (m_pSite != nullptr) {
                if (pal::CWnd* site_wnd = pal::CWnd::FromHandle(m_pSite->GetHwnd()))
                    site_wnd->SetWindowText(GetWindowText());
            }
        }
        const int font_size = tbi_GetFontSize(m_hTBI);
        const double w = m_bExternalStart ? m_dBasicWidth : get_Width();
        const double h = m_bExternalStart ? m_dBasicHeight : get_Height();
        // At font size 9 no font step is needed: the screen is sized and then laid out. At another
        // size the layout runs first at the basic size, and FontSizeStep scales from there.
        // HandleSize is called directly, so the first layout does not depend on a size message
        // arriving.
        if (font_size == 9) {
            Resize(w, h);  // the screen's own: the first size reaches the site as well
            HandleSize(0, static_cast<int>(w), static_cast<int>(h));
        } else {
            HandleSize(0, static_cast<int>(w), static_cast<int>(h));
            FontSizeStep(font_size, true);
        }
        // Zoom is applied last, because FontSizeStep ends by putting the declared mode back. The
        // declared mode is changed as well, so that later font steps return to zoom and not to
        // ratio.
        if (tbi_GetVectored(m_hTBI)) {
            m_nDeclaredMode = kLayoutZoom;
            SetLayoutMode(kLayoutZoom);
        }
        put_Visible(get_Visible());
        // The focus request is posted and not sent, so it is handled after the current call has
        // returned to the message loop.
        PostMessage(UM_SETINITFOCUS, 0, 0);
    }
    return static_cast<int>(ControlHandle(this));
}

// Scales the text relative to the basic size and then gives the screen that basic size. The
// declared mode is saved before and set again at the end, so whatever mode the text change leaves
// behind does not last.
void buCScreen::FontSizeStep(int font_size, bool keep_shown) {
    const int kept = m_nDeclaredMode;
    const pal::SIZE basic = tbi_GetBasicSize(m_hTBI);
    ApplyTextSize(font_size, basic.cx, basic.cy, keep_shown);
    Resize(basic.cx, basic.cy);  // the screen's own, so that its site fits it
    SetLayoutMode(kept);
}

// Counterpart of FontSizeStep for size 9. The layout is recalculated with no mode active, then the
// resize to the basic size runs in ratio mode so that the controls follow it, and finally the
// declared mode returns.
void buCScreen::ResetFontSize() {
    const int kept = m_nDeclaredMode;
    SetLayoutMode(kLayoutNone);
    RecalcLayout();
    SetLayoutMode(kLayoutRatio);
    const pal::SIZE basic = tbi_GetBasicSize(m_hTBI);
    Resize(basic.cx, basic.cy);  // the screen's own, so that its site fits it
    SetLayoutMode(kept);
}

// Ratio and zoom are remembered as the declared mode. Any other mode takes effect but is not
// remembered, so the next font step goes back to the last ratio or zoom setting.
int buCScreen::SetScalingMode(int mode) {
    if (mode == kLayoutRatio || mode == kLayoutZoom) m_nDeclaredMode = mode;
    return SetLayoutMode(mode);
}

// Finds the direct child that has the focus itself or holds the focused window somewhere inside
// it. Windowless children are passed over because they have no window that could be compared. Null
// when the focus lies outside the screen's children.
IVDPUIC* buCScreen::GetActiveChild() {
    pal::CWnd* focus = pal::CWnd::GetFocus();
    if (focus == nullptr || !IsWindow()) return nullptr;
    for (IVDPUIC* child : Children()) {
        if (child->IsWindowless() != 0) continue;
        const pal::HWND h = child->GetHandle();
        pal::CWnd* wnd = h != 0 ? pal::CWnd::FromHandle(h) : nullptr;
        if (wnd != nullptr && (wnd == focus || wnd->IsChild(focus))) return child;
    }
    return nullptr;
}

void buCScreen::OnSize(pal::UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    HandleSize(type, cx, cy);
}

// Shared by OnSize and OnInitialUpdate, which calls it without a size message. Empty sizes are
// ignored; they would otherwise lay the controls out to nothing and lose their proportions.
void buCScreen::HandleSize(pal::UINT type, int cx, int cy) {
    if (!IsWindow() || !m_bInitialized || cx <= 0 || cy <= 0) return;
    const int mode = GetActiveLayoutMode();
    if (mode == kLayoutRatio) Layouter().ResizeByRatio(cx, cy);
    if (mode == kLayoutZoom) Layouter().Zoom(cx, cy);
    // The scale is read after the layout, since zooming can change it. A size that did not come
    // from the script is turned back into design units: at scale 1.5 a client width of 1200
    // becomes 800. During Move, Resize and MoveAndResize the design size is left to the base
    // class.
    const double* scale = GetScale();
    if (!m_bScriptSizing) SetDesignSize(cx / scale[0], cy / scale[1]);
    // The script can tell a zoomed size from a normal one by its first argument: type 0 arrives as
    // 10 in zoom mode and as 0 otherwise. The width and height it gets are the screen's properties
    // and not the raw client pixels.
    pal::VARIANT args[3] = {VariantI4(static_cast<int>(type) + (mode == kLayoutZoom ? 10 : 0)),
                            VariantI4(get_Width()), VariantI4(get_Height())};
    FireEvent(kEventSize, args, 3, 3);
    // A composite screen lays itself out again with the screen's font.
    if (mode != kLayoutRatio && m_hTBI != 0) {
        if (zelcore::IZelCompositeScreen* composite = tbi_GetCmpScreen(m_hTBI)) {
            if (pal::CWnd* wnd = pal::CWnd::FromHandle(composite->GetHwnd()))
                wnd->SendMessage(UM_SCREENEVENT, reinterpret_cast<pal::WPARAM>(zelGetFont(3)), 0);
        }
    }
}

void buCScreen::OnShowWindow(pal::BOOL show, pal::UINT status) {
    CWnd::OnShowWindow(show, status);
    pal::VARIANT args[2] = {Bool(show == 1), VariantUI4(status)};
    FireEvent(kEventShow, args, 2, 3);
}

void buCScreen::OnPaint() {
    pal::CPaintDC dc(this);
    m_windowless.Paint(&dc);
    pal::RECT rc{};
    GetClientRect(&rc);
    dc.FillSolidRect(rc, PimColorGetColor(m_nBackColor, 0.0f, 0.0f));
    // The design view too straight into the paint context, without a memory DC of its own: the
    // platform paints every window into a buffer of its own already.
    if (m_bDesignView) PaintDesignView(&dc, rc, m_bGrid, m_nGridX, m_nGridY, GetMarginRect());
}

// Only the value 1 turns the grid on. The steps are stored without a check, because
// PaintDesignView skips the grid when a step is zero or negative.
void buCScreen::SetDesignOption(int show, pal::WPARAM step_x, pal::LPARAM step_y) {
    m_bGrid = show == 1;
    m_nGridX = static_cast<int>(step_x);
    m_nGridY = static_cast<int>(step_y);
    Redraw();
}

// Draws grid dots inside the clip box and a blue frame along the margin. Null margins or margins
// that are all zero give no frame.
void PaintDesignView(pal::CDC* dc, const pal::RECT& client, bool grid, int step_x, int step_y,
                     const pal::RECT* margin) {
    if (dc == nullptr) return;
    if (grid && step_x > 0 && step_y > 0) {
        pal::RECT clip{};
        dc->GetClipBox(&clip);
        // The start is rounded down to a multiple of the step, so the dots stay in the same places
        // whichever part is repainted. With a clip top of 13 and a step of 8, integer division
        // gives 1 and the loop starts at 8. Starting at 13 would shift the grid with every partial
        // paint.
        for (int y = clip.top / step_y * step_y; y < clip.bottom; y += step_y) {
            for (int x = clip.left / step_x * step_x; x < clip.right; x += step_x)
                dc->SetPixel(x, y, pal::RGB(0, 0, 0));
        }
    }
    if (margin != nullptr &&
        (margin->left != 0 || margin->top != 0 || margin->right != 0 || margin->bottom != 0)) {
        DrawFrameRect(dc, pal::RGB(0, 0, 255),
                      pal::RECT{client.left + margin->left, client.top + margin->top,
                                client.right - margin->right, client.bottom - margin->bottom});
    }
}

// The parent is told first, while the window and the registration still exist. The destroy event
// runs before the children are forgotten, so the script's handler can still reach its controls;
// only then are the layout, windowless and floating lists emptied.
void buCScreen::OnDestroy() {
    if (pal::CWnd* parent = GetParent()) {
        ChildNotifyInfo info;
        info.sender = this;
        parent->SendMessage(UM_CHILDNOTIFY, CNC_UNREGISTER, reinterpret_cast<pal::LPARAM>(&info));
    }
    ForgetRegistration();
    CWnd::OnDestroy();
    FireEvent(kEventDestroy, nullptr, 0, 3);
    ForgetChildren();
    Layouter().RemoveAll();
    m_windowless.Clear();
    m_floating.clear();
    // Registered with the utility library until the script's OnDestroy has run: what that sends
    // to the other registered screens still comes from a registered one.
    if (m_bExternalStart) {
        if (auto* unregist = UtilityFunction<void(pal::CWnd*)>("ASO_UnRegist")) unregist(this);
    }
}

void buCScreen::PostNcDestroy() {
    // The module goes with the window; the object stays until its last release. The module's
    // Screen global may hold that last reference, so the unload comes last and nothing of this
    // object is touched after it.
    const HVDPRTE engine = m_dispatcher.Engine();
    const std::string module = ModuleName();
    // The engine and module name were copied into locals above because this call clears them. With
    // the module gone and the initialized flag down, a late script event or size change finds
    // nothing to run.
    m_dispatcher.SetModule(0, {});
    m_bInitialized = false;
    CWnd::PostNcDestroy();
    if (engine != 0 && !module.empty()) br_RTEseUnloadModule(engine, module.c_str());
}

// The code is an index into kEventIds, not an event id: code 0 stands for id 2 and code 3 for id
// 12. The handler is looked up by its declaration, made of the screen's name, an underscore and
// the event's tail, so renaming the screen changes which script function answers. Codes outside
// the table are ignored.
void buCScreen::FireEvent(int code, pal::VARIANT* args, pal::UINT count, pal::WORD call_kind) {
    if (code < 0 || code >= static_cast<int>(std::size(kEventIds))) return;
    SendOwnEvent(*this, "void " + *GetName() + "_" + GetEventDeclTail(kEventIds[code]), args, count,
                 call_kind);
}

pal::LRESULT buCScreen::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case UM_CHILDNOTIFY:
            HandleChildNotice(static_cast<int>(wParam), lParam);
            return 0;
        case UM_SCRIPTEVENT: {
            auto* call = reinterpret_cast<ScriptCallInfo*>(lParam);
            if (call == nullptr) return 0;
            // A call with 50 in the high word and a focus request moves the focus and is not
            // dispatched to the script. This test stands before the initialized check, so it works
            // even while events are still being dropped.
            if (((wParam >> 16) & 0xFFFF) == 50 && call->nMoveFocus != 0) {
                MoveToNextField();
                return 0;
            }
            if (!m_bInitialized) return 0;
            // The focus moves before the handler runs, so the script already sees the next field
            // focused and may itself choose another one.
            if (call->nMoveFocus != 0) MoveToNextField();
            // The screen stays while its script runs, whatever the script releases.
            AddRef();
            m_dispatcher.Dispatch(call);
            Release();
            return 0;
        }
        case UM_SCREENCOMMAND:
            ScreenCommand(wParam, lParam);
            return 0;
        case pal::WM_COMMAND: {
            const int id = pal::LOWORD(wParam);
            // Only ids in the linked-screen range belong to the screen. All other commands go to
            // the base class, so ordinary control notifications are not swallowed here.
            if (id < kLinkedScreenFirst || id > kLinkedScreenLast)
                return CWnd::WindowProc(message, wParam, lParam);
            // The script sets the global code before the linked screen opens with it.
            GlobalCodeNotifyOff();
            if (zelcontrol::IGlobalPopupMenu* menu = zelGetGlobalPopupMenu()) menu->OnMenuCommand(id);
            return 0;
        }
        case UM_SETINITFOCUS:
            SetInitialFocus();
            return 0;
        case UM_GETSCREENPATH:
            AppendScreenPath(reinterpret_cast<char*>(wParam), lParam);
            return 0;
        case UM_APPLYGLOBALCODE:
            GlobalCodeNotifyOn();
            return 0;
        case UM_SCREENEVENT: {
            const auto* record = reinterpret_cast<const int*>(wParam);
            if (record == nullptr || record[0] != 12) return -1;
            if (m_pSite != nullptr) m_pSite->OnScreenEvent(record[1], record[2]);
            return 0;
        }
        default: {
            pal::LRESULT result = 0;
            // The helper gets the base handler as a callback so that it can run it at the point it
            // needs. A true return means the message is finished and result holds the answer;
            // calling the base again would process the message twice.
            if (HandleOwnMessage(
                    m_windowless, m_floating, kOwnEvents,
                    [this](int position, pal::VARIANT* args, pal::UINT count, pal::WORD kind) {
                        FireEvent(position, args, count, kind);
                    },
                    [&] { return CWnd::WindowProc(message, wParam, lParam); }, message, wParam, lParam,
                    &result))
                return result;
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }
}

void buCScreen::HandleChildNotice(int code, pal::LPARAM lParam) {
    HandleScriptChildNotice(*this, *this, m_windowless, m_floating, m_pSite, code, lParam);
}

// Works for any script container and not just the screen, which is why the lists and the site are
// passed in. The scale query and the splitter notice carry their own record types in lParam, so
// they are handled before lParam is read as a ChildNotifyInfo.
void HandleScriptChildNotice(ncsCContainerBase& container, pal::CWnd& window, CWindowlessChildren& windowless,
                             std::vector<IVDPUIC*>& floating, zelcore::IZelSite* site, int code,
                             pal::LPARAM lParam, int design_mode) {
    if (code == CNC_QUERY_SCALE) {
        auto* scale = reinterpret_cast<double*>(lParam);
        if (scale != nullptr) {
            scale[0] = container.GetScale()[0];
            scale[1] = container.GetScale()[1];
        }
        return;
    }
    if (code == CNC_SPLITTER) {
        auto* info = reinterpret_cast<SplitterNotifyInfo*>(lParam);
        if (info != nullptr && info->size == 24) ncsCContainerBase::OnSplitterMoved(&container, info);
        return;
    }
    auto* info = reinterpret_cast<ChildNotifyInfo*>(lParam);
    IVDPUIC* child = info ? info->sender : nullptr;
    // A container's own owner is ignored as a sender; otherwise it could be registered as a child
    // of itself.
    if (child == nullptr || child == container.GetOwner()) return;
    switch (code) {
        case CNC_REGISTER:
            container.Children().push_back(child);
            // The container's present bold setting is applied again after the child is in the
            // list, so that a control created later matches those already there.
            container.SetBoldAll(container.GetBold(), false);
            container.Layouter().AddControl(child);
            child->SetContainer(&container);
            if (design_mode >= 0) child->SetDesignMode(design_mode);
            child->SetHostSite(site);
            // A nested container takes over the layout mode of the one around it at registration,
            // so both levels scale in the same way from the start.
            if (child->IsContainer() != 0) {
                if (IVDPContainer* c = child->GetContainerInterface())
                    c->SetLayoutMode(container.GetLayoutMode());
            }
            if (child->IsWindowless() != 0) windowless.Register(&window, child);
            break;
        case CNC_UNREGISTER: {
            auto& children = container.Children();
            const auto it = std::find(children.begin(), children.end(), child);
            if (it != children.end()) children.erase(it);
            container.Layouter().RemoveControl(child);
            windowless.Unregister(&window, child);
            // A child that another container has already taken over keeps its new container; only
            // a link that still points here is cleared.
            if (child->GetContainer() == &container) child->SetContainer(nullptr);
            // A child destroyed while its dialog is open sends no closing notice that could be
            // relied on, so it is also taken out of the floating list here. Otherwise a dangling
            // pointer would stay behind.
            const auto open = std::find(floating.begin(), floating.end(), child);
            if (open != floating.end()) floating.erase(open);
            break;
        }
        case CNC_FONT_CHANGED:
            container.Layouter().AddControl(child);
            if (child->IsWindowless() != 0) windowless.Repaint(&window, child);
            break;
        case CNC_REPAINT:
            if (child->IsWindowless() != 0) windowless.Repaint(&window, child);
            break;
        case CNC_DIALOG_OPEN:
            floating.push_back(child);
            break;
        case CNC_DIALOG_CLOSE: {
            const auto it = std::find(floating.begin(), floating.end(), child);
            if (it != floating.end()) floating.erase(it);
            break;
        }
        default:
            break;
    }
}

void buCScreen::ScreenCommand(pal::WPARAM code, pal::LPARAM lParam) {
    switch (code) {
        case 1: {
            const auto* ints = reinterpret_cast<const int*>(lParam);
            if (m_pSite != nullptr) {
                if (pal::CWnd* frame = m_pSite->GetWnd(); frame != nullptr && frame->IsWindow()) {
                    if (frame->IsIconic()) frame->ShowWindow(pal::SW_RESTORE);
                    frame->BringWindowToTop();
                }
            }
            SetInitialFocus();
            const int screen = ints ? ints[1] : 0;
            const int style_int = ints ? ints[2] : 0;
            // The low byte 1 becomes 2 and every other low byte becomes 1, while the second byte
            // passes through. A value of 0x0301 gives 0x0302, and 0x0300 gives 0x0301.
            // GetCreateStyle maps its origin value the same way in its extended form.
            const pal::DWORD style =
                ((style_int & 0xFF) == 1 ? 2u : 1u) | (static_cast<pal::DWORD>(style_int) & 0xFF00u);
            pal::VARIANT args[2] = {VariantI4(screen), VariantUI4(style)};
            FireEvent(kEventActivate, args, 2, 3);
            break;
        }
        case 2:
            GlobalCodeNotifyOn();
            break;
        case 3:
            GlobalCodeNotifyOff();
            break;
        case 4:
            PrintScreenWindow(EnclosingFrame());
            break;
        case 13: {
            auto* out = reinterpret_cast<int*>(lParam);
            if (out == nullptr) break;
            // Answers through the int that lParam points to: 2 in frame mode 1, otherwise 1 for a
            // visible site window and 3 for a hidden one. Without a site window the caller's value
            // stays unchanged, so the caller should set it beforehand.
            if (tbi_GetFrameMode(m_hTBI) == 1) {
                *out = 2;
            } else if (m_pSite != nullptr && m_pSite->GetWnd() != nullptr) {
                *out = m_pSite->GetWnd()->IsWindowVisible() ? 1 : 3;
            }
            break;
        }
        case 17:
            SetLayoutMode(tbi_GetVectored(m_hTBI) ? kLayoutZoom : kLayoutRatio);
            break;
        case 18: {
            // Here the size comes from the TBI handle, and 9 takes the reset path instead of a
            // step. Command 19 brings its size in lParam and always steps.
            const int size = tbi_GetFontSize(m_hTBI);
            if (size != 9)
                FontSizeStep(size, false);
            else
                ResetFontSize();
            break;
        }
        case 19:
            FontSizeStep(static_cast<int>(lParam), false);
            break;
        case 20:
            SetBoldAll(tbi_GetBold(m_hTBI) ? 1 : 0, true);
            break;
        default:
            break;
    }
}

// Carries a script's move or resize on to the site: kind 0 only moves, 1 only resizes and 2 does
// both. Design units are scaled to pixels first. The flag marks the time in which the site is
// being changed from here.
void buCScreen::SizeSite(int kind, double x, double y, double w, double h) {
    if (m_pSite == nullptr || !m_bInitialized) return;
    m_bSiteSizing = true;
    const double* scale = GetScale();
    const int px = static_cast<int>(x * scale[0]);
    const int py = static_cast<int>(y * scale[1]);
    const int pw = static_cast<int>(w * scale[0]);
    const int ph = static_cast<int>(h * scale[1]);
    // The position travels in one value, x in the low 16 bits and y above it. At scale 1, x 10 and
    // y 20 give 20 * 65536 + 10 = 1310730. The mask keeps a negative x from spilling its sign bits
    // into y.
    if (kind != 1) m_pSite->Notify15((px & 0xFFFF) | (py << 16));
    if (kind != 0) m_pSite->ResizeClient(pw, ph);
    m_bSiteSizing = false;
}

void buCScreen::Move(double x, double y) {
    m_bScriptSizing = true;
    ncsCUICFoundation::Move(x, y);
    SizeSite(0, x, y, 0, 0);
    m_bScriptSizing = false;
}

// The flag is up during both steps, so that a size message caused by either the window or the site
// does not make HandleSize overwrite the design size the script asked for with one computed back
// from rounded pixels.
void buCScreen::Resize(double w, double h) {
    m_bScriptSizing = true;
    ncsCUICFoundation::Resize(w, h);
    SizeSite(1, 0, 0, w, h);
    m_bScriptSizing = false;
}

void buCScreen::MoveAndResize(double x, double y, double w, double h) {
    m_bScriptSizing = true;
    ncsCUICFoundation::MoveAndResize(x, y, w, h);
    SizeSite(2, x, y, w, h);
    m_bScriptSizing = false;
}

// Goes through the screen's own Resize, so the site follows a change of a single dimension too.
void buCScreen::put_Width(int v) {
    Resize(v, get_Height());
}

void buCScreen::put_Height(int v) {
    Resize(get_Width(), v);
}

void buCScreen::put_MessageUI(int mode) {
    m_nMessageUI = mode;
    if (m_hTBI != 0) tbi_SetTRMessageUI(m_hTBI, mode);
    if (m_pSite != nullptr)
        m_pSite->OnScreenEvent(reinterpret_cast<pal::LPARAM>(""), reinterpret_cast<pal::LPARAM>(""));
}

void buCScreen::LoadProperties(IScriptPropertyManager* properties) {
    LoadMargin(properties);
}

namespace {

// A limit of the screen's size (MinWidth, MinHeight, MaxWidth, MaxHeight).
template <int Id>
PropertyRow<buCScreen> ScreenLimitRow() {
    // The row's id also selects the limit in GetLimit and SetLimit. Reading cuts the fraction off;
    // writing goes through SetLimit, so a limit loaded as a property reaches the TBI handle in the
    // same way as one set by a script method.
    return prop::Rows<buCScreen>::Text(
        Id, [](buCScreen& s) { return std::to_string(static_cast<int>(s.GetLimit(Id))); },
        [](buCScreen& s, std::string_view v) { s.SetLimit(Id, scriptctl::TextToInt(v)); });
}

PropertyTable<buCScreen> ScreenPropertyRows() {
    using Row = prop::Rows<buCScreen>;
    static const PropertyRow<buCScreen> rows[] = {
        // The text is the caption of the site's window too.
        Row::Text(
            scriptctl::kText, [](buCScreen& s) { return s.GetWindowText(); },
            [](buCScreen& s, std::string_view v) {
                const std::string text(v);
                s.SetWindowText(text);
                // The qualified call names this class's own GetSite, since the screen has several
                // bases.
                if (zelcore::IZelSite* site = s.buCScreen::GetSite()) {
                    if (pal::CWnd* site_wnd = pal::CWnd::FromHandle(site->GetHwnd()))
                        site_wnd->SetWindowText(text);
                }
            }),
        SharedContainerBackColorRow<buCScreen>(),
        Row::Enumeration<1020, 0>(
            scriptctl::kComStatusUI, [](buCScreen& s) { return s.buCScreen::get_MessageUI(); },
            [](buCScreen& s, int v) { s.put_MessageUI(v); }),
        ScreenLimitRow<scriptctl::kMinWidth>(),
        ScreenLimitRow<scriptctl::kMinHeight>(),
        ScreenLimitRow<scriptctl::kMaxWidth>(),
        ScreenLimitRow<scriptctl::kMaxHeight>(),
    };
    return rows;
}

}  // namespace

int buCScreen::GetPropertyText(std::string_view name, std::string* out) {
    return ReadContainerProperty(ScreenPropertyRows(), *this, name, out);
}

int buCScreen::PutPropertyText(std::string_view name, std::string_view value) {
    return WriteContainerProperty(ScreenPropertyRows(), *this, name, value);
}

void buCScreen::SetBackColor(std::uint32_t color) {
    m_nBackColor = color;
    if (IsWindow()) Invalidate(pal::TRUE);
}

// The limit is stored in design units and sent to the TBI handle in pixels: a MinWidth of 300 at
// scale 1.5 is sent as 450. An unknown id returns before anything is sent.
void buCScreen::SetLimit(int property, double value) {
    const double* scale = GetScale();
    switch (property) {
        case 1106:
            m_dMinWidth = value;
            break;
        case 1107:
            m_dMinHeight = value;
            break;
        case 1108:
            m_dMaxWidth = value;
            break;
        case 1109:
            m_dMaxHeight = value;
            break;
        default:
            return;
    }
    if (m_hTBI == 0) return;
    // Ids 1106 and 1107 are the two minimums, 1108 and 1109 the two maximums. The handle takes
    // width and height together, so changing one also sends the stored value of the other.
    if (property <= 1107) {
        tbi_SetMinSize(m_hTBI, pal::SIZE{static_cast<pal::LONG>(m_dMinWidth * scale[0]),
                                         static_cast<pal::LONG>(m_dMinHeight * scale[1])});
    } else {
        tbi_SetMaxSize(m_hTBI, pal::SIZE{static_cast<pal::LONG>(m_dMaxWidth * scale[0]),
                                         static_cast<pal::LONG>(m_dMaxHeight * scale[1])});
    }
}

double buCScreen::GetLimit(int property) const {
    switch (property) {
        case 1106:
            return m_dMinWidth;
        case 1107:
            return m_dMinHeight;
        case 1108:
            return m_dMaxWidth;
        case 1109:
            return m_dMaxHeight;
        default:
            return -1;
    }
}

// Without a site, or with a user value of 0, the style is 1. Otherwise the origin's low byte 1
// gives 2 and any other gives 1; the extended form adds the second byte. An origin of 0x0201 gives
// 2, or 0x0202 when extended.
pal::DWORD buCScreen::GetCreateStyle(bool ex) {
    const int user = m_pSite != nullptr ? m_pSite->GetUserValue() : 0;
    if (user == 0) return 1;
    const pal::DWORD origin = tbcx_GetCreateOrg(static_cast<HCRECTX>(user));
    const pal::DWORD style = (origin & 0xFF) == 1 ? 2 : 1;
    return ex ? (style | (origin & 0xFF00)) : style;
}

// A handle that is null or names no window is ignored, and the earlier choice stays. The window
// may still vanish later, so SetInitialFocus checks it again.
void buCScreen::SetInitFocus(pal::HWND wnd) {
    if (wnd != 0 && pal::CWnd::FromHandle(wnd) != nullptr) m_hInitialFocus = wnd;
}

// In ratio mode the recalculation is done under zoom, and the mode is then set back to ratio. The
// declared mode is not touched, so a later font step still returns to ratio.
void buCScreen::AdjustLayout() {
    if (m_nDeclaredMode == kLayoutRatio) {
        SetLayoutMode(kLayoutZoom);
        RecalcLayout();
        SetLayoutMode(kLayoutRatio);
    } else {
        RecalcLayout();
    }
}

void* buCScreen::GetCmpScreen() {
    zelcore::IZelCompositeScreen* composite = m_hTBI != 0 ? tbi_GetCmpScreen(m_hTBI) : nullptr;
    return composite != nullptr ? composite->GetCompositeInfo() : nullptr;
}

void buCScreen::AppendScreenPath(char* buffer, pal::LPARAM lParam) {
    if (buffer == nullptr) return;
    // Measures the text already in the buffer and writes after it. Both the search and the write
    // are bounded by kScreenPathSize, so a full buffer cuts the addition short and stays
    // terminated. The caller must pass a terminated text in a buffer of at least that size.
    auto append = [buffer](const char* text) {
        const std::size_t used = strnlen(buffer, kScreenPathSize - 1);
        std::snprintf(buffer + used, kScreenPathSize - used, "%s", text);
    };
    // A composite screen around this one adds its part first, through the same message, and a
    // slash follows. The module name then goes last, giving a path from the outside in, such as
    // Outer/Inner.
    if (zelcore::IZelCompositeScreen* composite = m_hTBI != 0 ? tbi_GetCmpScreen(m_hTBI) : nullptr) {
        if (pal::CWnd* wnd = pal::CWnd::FromHandle(composite->GetHwnd()))
            wnd->SendMessage(UM_GETSCREENPATH, reinterpret_cast<pal::WPARAM>(buffer), lParam);
        append("/");
    }
    if (m_dispatcher.Engine() != 0 && !ModuleName().empty()) {
        const char* module = br_RTEseGetModuleName(m_dispatcher.Engine(), ModuleName().c_str());
        append(module != nullptr ? module : ModuleName().c_str());
    }
}

pal::CWnd* buCScreen::MoveFocus(bool backward) {
    pal::CWnd* next = GetNextDlgTabItem(pal::CWnd::GetFocus(), backward ? pal::TRUE : pal::FALSE);
    if (next != nullptr) next->SetFocus();
    return next;
}

void buCScreen::MoveToNextField() {
    pal::CWnd* focus = pal::CWnd::GetFocus();
    if (focus == nullptr || !IsChild(focus)) return;
    // A screen that is not top level does not search by itself; it posts a Tab key to the focused
    // window and leaves the move to the usual key handling.
    if (!IsTopLevel()) {
        focus->PostMessage(pal::WM_KEYDOWN, pal::VK_TAB, 0);
        return;
    }
    // Back through the tab items (forward in creation order, each new control going on top) to
    // the next input field; the focus stays when there is none.
    pal::CWnd* first = nullptr;
    // The tab order is a ring, so the walk needs a stop: it ends on coming back to its first
    // window, on reaching the focus again or on leaving the screen. Only Edit and ComboBox windows
    // count as input fields; buttons and the like are passed over.
    for (pal::CWnd* wnd = GetNextDlgTabItem(focus, pal::TRUE); wnd != nullptr && wnd != first && IsChild(wnd);
         wnd = GetNextDlgTabItem(wnd, pal::TRUE)) {
        if (first == nullptr) first = wnd;
        if (wnd == focus || wnd->IsChild(focus)) return;
        const std::string cls = wnd->GetClassName();
        if (cls == "Edit" || cls == "ComboBox") {
            wnd->SetFocus();
            return;
        }
    }
}

namespace {

// Every descendant window in the platform's walk: z-order (top first), each window before its
// own children.
void CollectDescendants(const pal::CWnd* wnd, std::vector<pal::CWnd*>& out) {
    for (pal::CWnd* child : wnd->ChildWindows()) {
        out.push_back(child);
        CollectDescendants(child, out);
    }
}

}  // namespace

// Uses the window chosen by SetInitFocus while it still exists. Otherwise it searches for one and
// remembers it, so later activations return to the same control.
void buCScreen::SetInitialFocus() {
    if (m_hInitialFocus == 0 || pal::CWnd::FromHandle(m_hInitialFocus) == nullptr) {
        m_hInitialFocus = 0;
        std::vector<pal::CWnd*> all;
        CollectDescendants(this, all);
        for (pal::CWnd* wnd : all) {
            // There is no break on purpose of the order: later matches replace earlier ones, so
            // the last one in the walk wins. Since the walk goes from the top down and new
            // controls are put on top, this favours the control created first. Windows that are
            // containers for Tab are left out, because the focus should land on a control inside
            // them.
            if ((wnd->GetStyle() & pal::WS_TABSTOP) != 0 &&
                (wnd->GetExStyle() & pal::WS_EX_CONTROLPARENT) == 0 && wnd->IsWindowEnabled())
                m_hInitialFocus = wnd->m_hWnd;
        }
    }
    pal::CWnd* wnd = pal::CWnd::FromHandle(m_hInitialFocus);
    if (wnd == nullptr) return;
    const std::string cls = wnd->GetClassName();
    if (cls == "Edit") {
        // The selection is read before the focus moves and set again afterwards, so the user finds
        // the same text marked. With nothing selected, start equals end and the plain SetFocus at
        // the bottom is enough.
        const auto sel = static_cast<pal::DWORD>(wnd->SendMessage(pal::EM_GETSEL, 0, 0));
        const pal::WORD start = pal::LOWORD(sel);
        const pal::WORD end = pal::HIWORD(sel);
        if (start != end) {
            wnd->SetFocus();
            wnd->SendMessage(pal::EM_SETSEL, start, end);
            wnd->SendMessage(pal::EM_SCROLLCARET, 0, 0);
            return;
        }
    } else if (cls == "ComboBox") {
        // A combo box that a compound control made for itself: the control takes the focus.
        pal::CWnd* parent = wnd->GetParent();
        if (GetCompoundPart(wnd) == 1 && parent != nullptr) {
            parent->SetFocus();
            return;
        }
    }
    wnd->SetFocus();
}

pal::CWnd* buCScreen::EnclosingFrame() {
    return zelcontrol::EnclosingFrame(this);
}

pal::BOOL buCScreen::PreTranslateMessage(pal::MSG* msg) {
    // Only the top-level screen takes the Tab key; nested ones let it go to the base class. The
    // focused window must also be a tab stop inside this screen, so a control without that style
    // keeps Tab for itself.
    if (IsTopLevel() && msg->message == pal::WM_KEYDOWN && msg->wParam == pal::VK_TAB &&
        (GetExStyle() & pal::WS_EX_CONTROLPARENT) != 0) {
        pal::CWnd* focus = pal::CWnd::GetFocus();
        if (focus != nullptr && IsChild(focus) && (focus->GetStyle() & pal::WS_TABSTOP) != 0) {
            // Tab goes forward in creation order (back through the z-order, each new control
            // going on top), Shift+Tab back, as in a dialog's Control.
            MoveFocus((pal::GetKeyState(pal::VK_SHIFT) & 0x8000) == 0);
            return pal::TRUE;
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

pal::DWORD buCScreen::Close() {
    // Without a site there is nothing to close.
    if (m_pSite == nullptr) return 0;
    // The result is 2 when the site answers with a nonzero value and 0 otherwise; the script
    // receives this number unchanged from ScriptClose.
    return m_pSite->Query16() != 0 ? 2 : 0;
}

int buCScreen::GetScreenNO() {
    // Both a missing TBI handle and a code of 0 give 99999, so callers never get 0 as a screen
    // number.
    const int code = m_hTBI != 0 ? tbi_GetSubTrCode(m_hTBI) : 0;
    return code != 0 ? code : 99999;
}

void buCScreen::GlobalCodeToAllScreen() {
    // Needs the site and the facility; without either nothing is published.
    zelcore::IZelFacility* facility = GetZelFacility();
    if (m_pSite == nullptr || facility == nullptr) return;
    // The site's frame window is marked to be skipped before the notice goes out; set afterwards,
    // the mark would come too late for this notice.
    if (pal::CWnd* frame = m_pSite->GetWnd2()) vdd_SetGlobalSkipHwnd(frame->m_hWnd);
    facility->NotifyScreenKeyLink(GetHandle());
}

void buCScreen::SetExternalCode(int index, const std::string& code) {
    if (!m_bExternalStart || UtilityLibrary() == nullptr) return;
    // The order matters: old data is cleared, the one indexed code is set, and then the data is
    // sent to the registered screens. Each function is looked up on its own, so a library lacking
    // one of them still runs the others.
    if (auto* clear = UtilityFunction<void()>("ASO_ClearStructData")) clear();
    if (auto* set = UtilityFunction<void(int, const char*)>("ASO_SetStructData")) set(index, code.c_str());
    if (auto* send = UtilityFunction<void(pal::CWnd*)>("ASO_BroadSendData")) send(this);
}

namespace {
std::map<pal::DWORD, pal::LPARAM>& PublicationTokens() {
    static std::map<pal::DWORD, pal::LPARAM> tokens;
    return tokens;
}
}  // namespace

// Gives a script a small number in place of a record address. The entry stays until
// WithdrawPublicationToken removes it, so the issuer must withdraw the token before the record
// goes away.
pal::DWORD IssuePublicationToken(pal::LPARAM record) {
    static pal::DWORD last = 0;
    auto& tokens = PublicationTokens();
    // After the counter wraps round, 0 is skipped because it stands for no token, and so is any
    // number still in use; a live token is never given to a second record.
    do {
        ++last;
    } while (last == 0 || tokens.count(last) != 0);
    tokens[last] = record;
    return last;
}

void WithdrawPublicationToken(pal::DWORD token) {
    PublicationTokens().erase(token);
}

// An unknown or withdrawn token gives 0, which GetUserScreenID treats as no record, so a script
// that keeps an old token gets an empty text.
pal::LPARAM ResolvePublicationToken(pal::DWORD token) {
    const auto& tokens = PublicationTokens();
    const auto it = tokens.find(token);
    return it != tokens.end() ? it->second : 0;
}

std::string buCScreen::GetUserScreenID(pal::DWORD token) {
    const pal::LPARAM record = ResolvePublicationToken(token);
    if (record == 0) return {};
    // A 12-byte text and the 32-bit handle of the frame window it is meant for.
    unsigned char buffer[16] = {};
    if (WexGetPb(record, buffer, sizeof(buffer)) <= 0) return {};
    std::uint32_t target = 0;
    // The handle is copied out with memcpy because a byte buffer need not be aligned for a 32-bit
    // read. The record is meant for one frame, and a screen whose site has another window returns
    // an empty text.
    std::memcpy(&target, buffer + 12, sizeof(target));
    if (m_pSite == nullptr || target != static_cast<std::uint32_t>(m_pSite->GetHwnd())) return {};
    const auto* text = reinterpret_cast<const char*>(buffer);
    // The text may fill all 12 bytes without a terminator, so its length is limited; reading it as
    // a plain C string would run on into the handle.
    return std::string(text, strnlen(text, 12));
}

std::string buCScreen::CheckUserScreen(int screen) {
    char key[32];
    // The number is padded to at least four digits, so 42 asks for userscr.0042. The same key is
    // also the result when the answer is not a string.
    std::snprintf(key, sizeof(key), "userscr.%04d", screen);
    pal::VARIANT in;
    pal::VARIANT out;
    pal::VariantInit(&in);
    pal::VariantInit(&out);
    in.vt = pal::VT_BSTR;
    in.bstrVal = pal::com::BstrFromCp949(key);
    WexGetData(69, &in, &out);
    std::string value = key;
    if (out.vt == pal::VT_BSTR) value = pal::com::BstrToCp949(out.bstrVal);
    pal::VariantClear(&in);
    pal::VariantClear(&out);
    return value;
}

// The arrays are static because the binding keeps pointers to them, and they must live as long as
// the script type is in use. Each method pairs an id with a function whose signature has to fit
// that id's script declaration.
const ScriptTypeBinding& buCScreen::Binding() {
    using vdprte::FunctionPtr;
    static const ScriptMethodPtr methods[] = {
        SharedContainerMethod<buCScreen>(10014),
        SharedContainerMethod<buCScreen>(10013),
        SharedContainerMethod<buCScreen>(10015),
        SharedContainerMethod<buCScreen>(10016),
        SharedContainerMethod<buCScreen>(10017),
        SharedContainerMethod<buCScreen>(10018),
        SharedContainerMethod<buCScreen>(10019),
        SharedContainerMethod<buCScreen>(1000),
        SharedContainerMethod<buCScreen>(1001),
        SharedContainerMethod<buCScreen>(1046),
        SharedContainerMethod<buCScreen>(1047),
        SharedContainerMethod<buCScreen>(1048),
        SharedContainerMethod<buCScreen>(1049),
        SharedContainerMethod<buCScreen>(1050),
        SharedContainerMethod<buCScreen>(1051),
        SharedContainerMethod<buCScreen>(1052),
        SharedContainerMethod<buCScreen>(1053),
        SharedContainerMethod<buCScreen>(11006),
        SharedContainerMethod<buCScreen>(1018),
        SharedContainerMethod<buCScreen>(1019),
        {11191, FunctionPtr(&ScriptClose)},
        {11192, FunctionPtr(&ScriptGetCreateStyle)},
        {11193, FunctionPtr(&ScriptGetCreateStyleEx)},
        {1239, FunctionPtr(&ScriptPutLimit<1106>)},
        {1240, FunctionPtr(&ScriptGetLimit<1106>)},
        {1241, FunctionPtr(&ScriptPutLimit<1107>)},
        {1242, FunctionPtr(&ScriptGetLimit<1107>)},
        {1243, FunctionPtr(&ScriptPutLimit<1108>)},
        {1244, FunctionPtr(&ScriptGetLimit<1108>)},
        {1245, FunctionPtr(&ScriptPutLimit<1109>)},
        {1246, FunctionPtr(&ScriptGetLimit<1109>)},
        SharedContainerMethod<buCScreen>(11194),
        SharedContainerMethod<buCScreen>(11262),
        SharedContainerMethod<buCScreen>(11195),
        {11199, FunctionPtr(&ScriptSetBasicSize)},
        {11204, FunctionPtr(&ScriptSetScreenNO)},
        SharedContainerMethod<buCScreen>(11205),
        {11215, FunctionPtr(&ScriptSetInitFocus)},
        {11219, FunctionPtr(&ScriptSetPushpin)},
        {11222, FunctionPtr(&ScriptGlobalCodeToAllScreen)},
        SharedContainerMethod<buCScreen>(11234),
        {11274, FunctionPtr(&ScriptAdjustLayout)},
        {11275, FunctionPtr(&ScriptGetUserScreenID)},
        {11276, FunctionPtr(&ScriptCheckUserScreen)},
        {11285, FunctionPtr(&ScriptSetExternalCode)},
        {11286, FunctionPtr(&ScriptIsCreatedFromMain)},
    };
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},           {1028, "0"},  {1029, "0"},
        {1030, "0"},          {1031, "0"},  {1009, MakeColorDefaultText(7, 0.0f, 0.0f)},
        {1089, "CCSUI_NONE"}, {1106, "-1"}, {1107, "-1"},
        {1108, "-1"},         {1109, "-1"},
    };
    // These are the ids of kEventIds in the same order without its closing 0. An event added for
    // FireEvent has to be entered in both lists.
    static const int events[] = {2, 3, 4, 12, 13, 14, 17, 18, 44, 45, 50, 51, 54, 59, 43};
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(events)),
                                           events,
                                           "Screen"};
    return binding;
}

// Registers the type under the name the caller gives, with the method table from Binding; the
// engine and the design information therefore share one list of methods.
bool buCScreen::RegisterScriptType(HVDPRTE engine, const char* name) {
    const ScriptTypeBinding& binding = Binding();
    return RegisterScriptObjectType<buCScreen>(engine, name, binding.methods, binding.method_count);
}

}  // namespace zelcontrol
