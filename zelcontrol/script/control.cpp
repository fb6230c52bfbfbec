// The Control object of a builder module of kind Control: container window of the module's
// controls and the module's link to its host, with FireEvent back to the host's script.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zelcontrol/printscreen.h"
#include "containermethods.h"
#include "pal/com/bstr.h"
#include "pal/dc.h"
#include "pal/keys.h"
#include "rolbase/rolbase.h"
#include "scriptmodule.h"
#include "scriptprops.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/scriptcmpscreen.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scripthandles.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

namespace {

// The events of "Control", by position in its event list.
constexpr int kControlEvents[] = {2, 3, 4, 12, 13, 14, 17, 18, 44, 45, 59, 43};
// Each value is an index into kControlEvents, so the two lists have to stay in step: kCtlShow is 9
// and selects the event id 45. A new entry in the middle of one list alone would make FireEvent
// raise a different event from the one its caller named.
enum ControlEvent : int {
    kCtlCreate = 0,
    kCtlDestroy = 1,
    kCtlSize = 2,
    kCtlMouseMove = 3,
    kCtlMouseDown = 4,
    kCtlMouseUp = 5,
    kCtlWexRp = 6,
    kCtlWexPb = 7,
    kCtlSysColorChange = 8,
    kCtlShow = 9,
    kCtlWexHttpRp = 10,
};
// WindowProc hands these positions to HandleOwnMessage together with a callback into FireEvent.
// The initialiser follows the field order of OwnEventPositions, not the numeric order of
// ControlEvent, so the entries can't be sorted.
constexpr ncsCContainerBase::OwnEventPositions kControlOwnEvents{
    kCtlMouseDown, kCtlMouseUp, kCtlMouseMove, kCtlWexRp, kCtlWexHttpRp, kCtlWexPb, kCtlSysColorChange};

// The screen that holds a window, through the frame library.
HTBI ScreenBlockOf(pal::HWND wnd) {
    HTBI block = 0;
    pal::HWND screen = 0;
    // A zero window or a failed lookup both answer 0, which the callers read as "in no screen":
    // GetScreenNO then gives 99999 and GetCmpScreen gives null.
    if (wnd == 0 || GetScreenFromChild(wnd, &block, &screen) != 0) return 0;
    return block;
}

// Script entries of the Control's own methods.
void ControlScriptOnOK(buCControl* self) {
    self->SendNotice(kNoticeOK);
}
void ControlScriptOnCancel(buCControl* self) {
    self->SendNotice(kNoticeCancel);
}
void ControlScriptDestroyDialog(buCControl* self) {
    // The entry destroys nothing itself. Like OK and Cancel it sends a code to the parent window,
    // and what follows is up to that parent; without a window or a parent the call has no effect.
    self->SendNotice(kNoticeDestroyDialog);
}

// One FireEvent argument by the name of its script type.
pal::VARIANT EventArgument(asIScriptEngine* engine, int type_id, const void* address) {
    pal::VARIANT out;
    pal::VariantInit(&out);
    // A missing address still yields an argument, an empty VARIANT, so that the arguments after it
    // keep their positions.
    if (address == nullptr) return out;
    const char* declaration = engine->GetTypeDeclaration(type_id);
    const std::string type = declaration != nullptr ? declaration : "";
    // The type of the value passed in decides how many bytes are copied: read(std::int16_t{})
    // takes two, read(double{}) takes eight. It must therefore match both the script type tested
    // and the VARIANT member filled. The memcpy avoids any demand on the alignment of the address.
    auto read = [address](auto value) {
        std::memcpy(&value, address, sizeof(value));
        return value;
    };
    if (type == "int") {
        out.vt = pal::VT_I4;
        out.lVal = read(std::int32_t{});
    } else if (type == "int8") {
        out.vt = pal::VT_I1;
        out.cVal = read(char{});
    } else if (type == "int16") {
        out.vt = pal::VT_I2;
        out.iVal = read(std::int16_t{});
    } else if (type == "int64") {
        out.vt = pal::VT_I8;
        out.llVal = read(std::int64_t{});
    } else if (type == "uint") {
        out.vt = pal::VT_UI4;
        out.ulVal = read(std::uint32_t{});
    } else if (type == "uint8") {
        out.vt = pal::VT_UI1;
        out.bVal = read(std::uint8_t{});
    } else if (type == "uint16") {
        out.vt = pal::VT_UI2;
        out.uiVal = read(std::uint16_t{});
    } else if (type == "uint64") {
        out.vt = pal::VT_UI8;
        out.ullVal = read(std::uint64_t{});
    } else if (type == "float") {
        out.vt = pal::VT_R4;
        out.fltVal = read(float{});
    } else if (type == "double") {
        out.vt = pal::VT_R8;
        out.dblVal = read(double{});
    } else if (type == "String") {
        const auto* text = static_cast<const String*>(address);
        out.vt = pal::VT_BSTR;
        // An empty text travels as a null BSTR, which by COM convention equals an empty string.
        // Otherwise the BSTR made here belongs to the VARIANT and is freed by the VariantClear
        // loop in ControlScriptFireEvent.
        out.bstrVal = text->text().empty() ? nullptr : pal::com::BstrFromCp949(text->text());
    } else if (type == "bool") {
        out.vt = pal::VT_BOOL;
        // The script's bool is read as one byte, and anything but zero becomes VARIANT_TRUE, which
        // is -1 and not 1.
        out.boolVal = read(std::uint8_t{}) != 0 ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
    }
    // A type matched by none of the branches leaves here as an empty VARIANT; no error is raised
    // for it.
    return out;
}

// "void FireEvent(const String &in, const ?&in ...)" (generic call).
void ControlScriptFireEvent(asIScriptGeneric* gen) {
    auto* self = static_cast<buCControl*>(gen->GetObject());
    // One entry serves the six declarations made in RegisterScriptType, so the argument count
    // comes from the call. FireEvent("Done", 5, true) gives n = 3: argument 0 is the event name
    // and arguments 1 and 2 become args[0] and args[1].
    const int n = gen->GetArgCount();
    if (self == nullptr || n < 1) return;
    const auto* name = static_cast<const String*>(gen->GetArgAddress(0));
    const std::string event = name != nullptr ? name->text() : std::string();
    std::vector<pal::VARIANT> args;
    for (int i = 1; i < n; ++i)
        args.push_back(EventArgument(gen->GetEngine(), gen->GetArgTypeId(i), gen->GetArgAddress(i)));

    // The record and the arguments live on this stack frame. That works because SendMessage
    // returns only after the parent has handled the event; a posted message would leave the parent
    // with dangling pointers.
    ScriptCallInfo call;
    call.Reset();
    call.nByName = 1;
    // A name longer than the field is cut to fit and stays terminated.
    std::snprintf(call.szFunction, sizeof(call.szFunction), "%s", event.c_str());
    // The arguments stand in script order, the first one at index 0, unlike the reversed order
    // that IDispatch calls use.
    call.args.rgvarg = args.empty() ? nullptr : args.data();
    call.args.cArgs = static_cast<pal::UINT>(args.size());
    pal::CWnd* parent = self->IsWindow() ? self->GetParent() : nullptr;
    if (parent != nullptr && parent->IsWindow()) {
        // The low word tells the parent which child speaks, and the high word stays 0. That keeps
        // the event apart from a focus request, which carries 50 there. A custom control as parent
        // passes the same record on, with its own id in the low word.
        parent->SendMessage(UM_SCRIPTEVENT, static_cast<pal::WPARAM>(self->GetDlgCtrlID() & 0xFFFF),
                            reinterpret_cast<pal::LPARAM>(&call));
    } else {
        char text[512];
        // With no parent window there is nobody to run the event, so the script that called
        // FireEvent gets an exception naming it. The clean-up below still runs on this path.
        std::snprintf(text, sizeof(text),
                      EXLC("The parent Screen (Control) to call the event function %s is not created."),
                      event.c_str());
        br_RTESetException("FireEvent", text);
    }
    for (pal::VARIANT& v : args)
        pal::VariantClear(&v);
    // A result left in the record belongs to this function: its contents are cleared first, then
    // the VARIANT itself is deleted. FireEvent returns nothing to the script, so the value is
    // dropped.
    if (call.pResult != nullptr) {
        pal::VariantClear(call.pResult);
        delete call.pResult;
    }
}

}  // namespace

buCControl::buCControl() {
    SetOwner(this);
    m_dispatcher.SetControlCalls(true);
    m_nBackColor = zelGetColor2(1, 0);
    // Built by a module's script: the running module and its engine.
    if (asIScriptContext* ctx = asGetActiveContext()) {
        // The context may have no current function, in which case the dispatcher is given no
        // module. WindowProc skips the script events of a Control whose dispatcher has engine 0.
        const char* module = ctx->GetFunction() ? ctx->GetFunction()->GetModuleName() : nullptr;
        const auto engine =
            static_cast<HVDPRTE>(reinterpret_cast<std::uintptr_t>(ctx->GetEngine()->GetUserData()));
        if (module != nullptr) m_dispatcher.SetModule(engine, module);
    }
}

buCControl::~buCControl() {
    // The module is going (its globals are released): no script function runs any more.
    m_bInitialized = false;
    // This and the cleared flag must come before DestroyWindow. Destroying the window runs
    // OnDestroy, which fires the destroy event, and WindowProc refuses to dispatch once the flag
    // is false or the engine is 0.
    m_dispatcher.SetModule(0, {});
    if (IsWindow()) DestroyWindow();
    DropControlHandle(this);
}

// Each id answers with the address of a different base class, so a caller must cast the void
// pointer back to exactly that type: id 1 to pal::CWnd, as ResizingHost does. On failure *out is
// left untouched. No reference is added, so the pointer is borrowed.
pal::HRESULT buCControl::QueryInterface(int id, void** out) {
    void* answer = nullptr;
    if (id == 1) answer = static_cast<pal::CWnd*>(this);
    if (id == 256) answer = static_cast<IVDPUIC*>(this);
    if (id == 0x8001) answer = static_cast<zelcore::IZelUnknown*>(this);
    if (answer == nullptr || out == nullptr) return pal::E_FAIL;
    *out = answer;
    return pal::S_OK;
}

int buCControl::Release() {
    const int left = --m_nRefCount;
    if (left != 0) return left;
    // An object the script engine placed in its own memory is destroyed by hand and its block
    // given back through asCallUserFree; delete would pass that block to the wrong allocator.
    // After either branch no member may be touched, hence the literal 0 at the end.
    if (m_bEngineMemory) {
        this->~buCControl();
        asCallUserFree(this);
    } else {
        delete this;
    }
    return 0;
}

int buCControl::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    pal::DWORD style =
        pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN | pal::WS_TABSTOP;
    // Flags 1 and 4 both create the window hidden, but 4 without 1 also records it in the visible
    // property. With 4 the property becomes 0; with 1 or with 5 only the window style changes, so
    // the put_Visible(get_Visible()) in OnInitialUpdate can show the window later.
    if ((flags & (1 | 4)) != 0) style &= ~pal::WS_VISIBLE;
    if ((flags & 4) != 0 && (flags & 1) == 0) put_Visible(0);
    if ((flags & 8) != 0) m_bDesignView = true;
    if (parent == 0 || pal::CWnd::FromHandle(parent) == nullptr) return -1;
    const int id = NextControlId();
    if (!CreateEx(0, nullptr, "", style, x, y, w, h, parent, static_cast<pal::UINT_PTR>(id))) return -1;
    // Each new window goes to the top of the z-order, so the tab order of siblings runs from
    // newest to oldest. MoveToNextField and PreTranslateMessage rely on this when they step
    // backward to go forward.
    SetWindowPos(pal::wndTop, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOACTIVATE);
    return id;
}

int buCControl::OnCreate(pal::LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    SetWindowLongPtr(pal::GWL_USERDATA, 3);
    // Registration happens while CreateEx is still running, so the parent knows this Control
    // before CreateControlWindow returns. The answer decides whether this Control moves the focus
    // itself or asks its parent to do so.
    if (pal::CWnd* parent = GetParent()) m_bNavigation = RegisterWithParent(parent->m_hWnd);
    // This style lets the system's tab search descend into the child controls, and
    // PreTranslateMessage handles Tab only while it is set.
    ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
    return 0;
}

void buCControl::OnDestroy() {
    // The parent is told first, while it can still be reached from this window. The children, the
    // layouter and the windowless controls are emptied only after the destroy event, so that a
    // handler run by it still finds them.
    NotifyParent(CNC_UNREGISTER);
    ForgetRegistration();
    CWnd::OnDestroy();
    FireEvent(kCtlDestroy, nullptr, 0, 3);
    ForgetChildren();
    Layouter().RemoveAll();
    m_windowless.Clear();
    m_floating.clear();
}

void buCControl::NotifyParent(int code) {
    pal::CWnd* parent = IsWindow() ? GetParent() : nullptr;
    if (parent == nullptr) return;
    // The record is valid only during the SendMessage call; a receiver may keep the sender pointer
    // but not the address of the record.
    ChildNotifyInfo info;
    info.sender = this;
    parent->SendMessage(UM_CHILDNOTIFY, static_cast<pal::WPARAM>(code), reinterpret_cast<pal::LPARAM>(&info));
}

int buCControl::OnInitialUpdate() {
    if (IsWindow()) {
        // The host hears of readiness before the create event, so it can fit the window to its
        // client area first, as the custom control does. The OnSize this causes is ignored because
        // m_bInitialized is still false.
        NotifyParent(CNC_HOSTED_READY);
        if (!m_bDesignView) {
            if (!Children().empty()) Children().front()->SetFocus();
            // The flag goes up before the create event, since WindowProc drops script events while
            // it is false. In design view it stays false: no create event, no size event and no
            // layout pass.
            m_bInitialized = true;
            FireEvent(kCtlCreate, nullptr, 0, 3);
        }
    }
    // Sizes that arrived before the flag was set did no layout, so the current size is applied
    // once by hand. In design view the call returns at once.
    HandleSize(0, get_Width(), get_Height());
    put_Visible(get_Visible());
    return static_cast<int>(ControlHandle(this));
}

void buCControl::OnSize(pal::UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    HandleSize(type, cx, cy);
}

void buCControl::HandleSize(pal::UINT type, int cx, int cy) {
    // A size with a zero or negative side, such as that of a minimised window, would leave the
    // ratio and zoom layouts nothing to work with, so it causes neither layout nor event.
    if (!IsWindow() || !m_bInitialized || cx <= 0 || cy <= 0) return;
    const int mode = GetActiveLayoutMode();
    if (mode == kLayoutRatio) Layouter().ResizeByRatio(cx, cy);
    if (mode == kLayoutZoom) Layouter().Zoom(cx, cy);
    // The layout has been done by now, so the handler sees the children in their new places. Zoom
    // mode is marked by adding 10 to the size type: a restored window (0) reports 10 and a
    // maximised one (2) reports 12. Width and height come from the Control's properties, not from
    // cx and cy.
    pal::VARIANT args[3] = {VariantUI4(type + (mode == kLayoutZoom ? 10 : 0)), VariantI4(get_Width()),
                            VariantI4(get_Height())};
    FireEvent(kCtlSize, args, 3, 3);
}

void buCControl::OnShowWindow(pal::BOOL show, pal::UINT status) {
    CWnd::OnShowWindow(show, status);
    pal::VARIANT shown;
    shown.vt = pal::VT_BOOL;
    shown.boolVal = show == 1 ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
    pal::VARIANT args[2] = {shown, VariantUI4(status)};
    FireEvent(kCtlShow, args, 2, 3);
}

void buCControl::OnPaint() {
    pal::CPaintDC dc(this);
    m_windowless.Paint(&dc);
    pal::RECT rc{};
    GetClientRect(&rc);
    dc.FillSolidRect(rc, PimColorGetColor(m_nBackColor, 0.0f, 0.0f));
    if (m_bDesignView) PaintDesignView(&dc, rc, m_bGrid, m_nGridX, m_nGridY, GetMarginRect());
}

void buCControl::FireEvent(int position, pal::VARIANT* args, pal::UINT count, pal::WORD call_kind) {
    // The list has 12 entries, so positions 0 to 11 pass, and -1 or 12 is dropped without a
    // message.
    if (position < 0 || position >= static_cast<int>(std::size(kControlEvents))) return;
    // The event is addressed by a whole script declaration: for a Control named Panel it reads
    // "void Panel_" followed by the event's tail. The handler in the module must match that text.
    SendOwnEvent(*this, "void " + *GetName() + "_" + GetEventDeclTail(kControlEvents[position]), args, count,
                 call_kind);
}

pal::LRESULT buCControl::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case UM_CHILDNOTIFY:
            HandleScriptChildNotice(*this, *this, m_windowless, m_floating, GetHostSite(),
                                    static_cast<int>(wParam), lParam);
            return 0;
        case UM_SCRIPTEVENT: {
            auto* call = reinterpret_cast<ScriptCallInfo*>(lParam);
            if (call == nullptr) return 0;
            // 50 in the high word marks a nested control's request to move the focus on. It is
            // answered before the checks below, so it works even when no script can run here.
            if (((wParam >> 16) & 0xFFFF) == 50 && call->nMoveFocus != 0) {
                MoveToNextField();
                return 0;
            }
            if (!m_bInitialized || m_dispatcher.Engine() == 0) return 0;
            // The focus moves before the script runs, so a handler that sets the focus itself has
            // the last word.
            if (call->nMoveFocus != 0) MoveToNextField();
            // The Control stays while its script runs, whatever the script releases.
            AddRef();
            m_dispatcher.Dispatch(call);
            // This may be the last reference and destroy the object, so nothing after it may touch
            // a member.
            Release();
            return 0;
        }
        case UM_GETSCREENPATH: {
            // The buffer comes in wParam, not lParam, and the sender must provide at least
            // kScreenPathSize bytes. Without an engine, or when the name lookup gives null, the
            // answer is an empty string.
            auto* buffer = reinterpret_cast<char*>(wParam);
            if (buffer != nullptr) {
                const char* module = m_dispatcher.Engine() != 0
                                         ? br_RTEseGetModuleName(m_dispatcher.Engine(), ModuleName().c_str())
                                         : "";
                std::snprintf(buffer, kScreenPathSize, "%s", module != nullptr ? module : "");
            }
            return 0;
        }
        case UM_SCREENCOMMAND:
            if (wParam == 4) PrintScreenWindow(this);
            return 0;
        case UM_SETINITFOCUS:
            OnInitialUpdate();
            return 0;
        default: {
            pal::LRESULT result = 0;
            // The second callback lets the helper run the default handling at a moment of its own
            // choosing. When it reports the message as handled, its result is final and the
            // default call below is skipped.
            if (HandleOwnMessage(
                    m_windowless, m_floating, kControlOwnEvents,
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

void buCControl::SendNotice(int code) {
    pal::CWnd* parent = IsWindow() ? GetParent() : nullptr;
    if (parent == nullptr) return;
    // The parameters are packed as in WM_COMMAND: the id in the low word, the code in the high
    // word, the window in lParam. Id 7 with code 2 would give 0x00020007. The mask stops a large
    // id from spilling into the code.
    parent->SendMessage(
        UM_CONTROLNOTICE,
        static_cast<pal::WPARAM>((GetDlgCtrlID() & 0xFFFF) | (static_cast<unsigned>(code) << 16)),
        static_cast<pal::LPARAM>(m_hWnd));
}

void buCControl::SetBackColor(std::uint32_t color) {
    m_nBackColor = color;
    if (IsWindow()) Invalidate(pal::TRUE);
}

int buCControl::GetScreenNO() {
    const HTBI block = ScreenBlockOf(IsWindow() ? m_hWnd : 0);
    const int code = block != 0 ? tbi_GetSubTrCode(block) : 0;
    // Outside a screen, and for a screen whose code is 0, the script receives 99999.
    return code != 0 ? code : 99999;
}

void* buCControl::GetCmpScreen() {
    const HTBI block = ScreenBlockOf(IsWindow() ? m_hWnd : 0);
    zelcore::IZelCompositeScreen* composite = block != 0 ? tbi_GetCmpScreen(block) : nullptr;
    // The pointer goes out without a reference of its own; ContainerScriptGetCmpScreen adds the
    // one the script engine will release.
    return composite != nullptr ? composite->GetCompositeInfo() : nullptr;
}

// The base call comes first in this method and in the two below, so a parent that reads the
// position or size while handling the notice gets the new values.
void buCControl::Move(double x, double y) {
    ncsCUICFoundation::Move(x, y);
    NotifyParent(CNC_MODULE_MOVED);
}

void buCControl::Resize(double w, double h) {
    ncsCUICFoundation::Resize(w, h);
    NotifyParent(CNC_MODULE_MOVED);
}

void buCControl::MoveAndResize(double x, double y, double w, double h) {
    ncsCUICFoundation::MoveAndResize(x, y, w, h);
    NotifyParent(CNC_MODULE_MOVED);
}

// The host that fits its client area to the Control: the object behind the site (its window
// object, id 1) when that object is itself a site, as a dialog control is. A screen's frame site
// handed down through a custom control is no such object, so the frame keeps its size.
zelcore::IZelSite* buCControl::ResizingHost() {
    zelcore::IZelSite* site = GetHostSite();
    zelcore::IZelUnknown* unknown = site != nullptr ? site->GetUnknown() : nullptr;
    void* object = nullptr;
    if (unknown == nullptr || unknown->QueryInterface(1, &object) != pal::S_OK || object == nullptr)
        return nullptr;
    // The void pointer must become pal::CWnd first, the type stored for id 1. Only from there can
    // dynamic_cast cross over to the site interface, and it gives null when the window object is
    // no site.
    return dynamic_cast<zelcore::IZelSite*>(static_cast<pal::CWnd*>(object));
}

void buCControl::put_Width(int v) {
    // Until OnInitialUpdate has run, the host is left alone, so a width set while the Control is
    // being built doesn't resize the host's window. Afterwards the host's client area changes
    // first, with the height kept, and the Control's own width follows.
    zelcore::IZelSite* site = m_bInitialized ? ResizingHost() : nullptr;
    if (site != nullptr) site->ResizeClient(v, get_Height());
    ncsCUICFoundation::put_Width(v);
    NotifyParent(CNC_MODULE_MOVED);
}

void buCControl::put_Height(int v) {
    zelcore::IZelSite* site = m_bInitialized ? ResizingHost() : nullptr;
    if (site != nullptr) site->ResizeClient(get_Width(), v);
    ncsCUICFoundation::put_Height(v);
    NotifyParent(CNC_MODULE_MOVED);
}

void buCControl::SetDesignOption(int mode, pal::WPARAM step_x, pal::LPARAM step_y) {
    // Only mode 1 shows the grid. The steps are stored in any mode, and OnPaint hands them to
    // PaintDesignView with the flag.
    m_bGrid = mode == 1;
    m_nGridX = static_cast<int>(step_x);
    m_nGridY = static_cast<int>(step_y);
    Redraw();
}

void buCControl::LoadProperties(IScriptPropertyManager* properties) {
    LoadMargin(properties);
}

namespace {

PropertyTable<buCControl> ControlPropertyRows() {
    using Row = prop::Rows<buCControl>;
    // The rows are built on the first call and kept for the life of the program, so later reads
    // and writes of properties share one table. Text needs a window: before creation it reads as
    // empty and a write is dropped.
    static const PropertyRow<buCControl> rows[] = {
        Row::Text(
            scriptctl::kText, [](buCControl& s) { return s.IsWindow() ? s.GetWindowText() : std::string(); },
            [](buCControl& s, std::string_view v) {
                if (s.IsWindow()) s.SetWindowText(std::string(v));
            }),
        SharedContainerBackColorRow<buCControl>(),
    };
    return rows;
}

}  // namespace

int buCControl::GetPropertyText(std::string_view name, std::string* out) {
    // The common names and the margin are tried before the rows above, so a row whose name one of
    // them already answers would never be reached.
    return ReadContainerProperty(ControlPropertyRows(), *this, name, out);
}

int buCControl::PutPropertyText(std::string_view name, std::string_view value) {
    return WriteContainerProperty(ControlPropertyRows(), *this, name, value);
}

pal::CWnd* buCControl::NextTabItem(pal::CWnd* from, bool backward) {
    return GetNextDlgTabItem(from, backward ? pal::TRUE : pal::FALSE);
}

void buCControl::MoveToNextField() {
    pal::CWnd* focus = pal::CWnd::GetFocus();
    // With the focus outside this Control there is no current field to start from, so nothing
    // moves.
    if (focus == nullptr || !IsChild(focus)) return;
    if (!m_bNavigation) {
        // The enclosing container moves the focus on.
        pal::CWnd* parent = GetParent();
        if (parent == nullptr) return;
        ScriptCallInfo call;
        call.Reset();
        call.nMoveFocus = 1;
        // The 50 in the high word makes an enclosing Control treat this as a focus request. A
        // custom control in between replaces only the low word, so the mark survives the way up.
        parent->SendMessage(UM_SCRIPTEVENT, static_cast<pal::WPARAM>((GetDlgCtrlID() & 0xFFFF) | (50u << 16)),
                            reinterpret_cast<pal::LPARAM>(&call));
        return;
    }
    // Back through the tab items: forward in creation order, each new control going on top.
    pal::CWnd* first = nullptr;
    // With fields A, B and C created in that order, C is on top and the tab order is C, B, A, so
    // the item before A is B. The search wraps round, hence the two stops: back at the starting
    // field, or back at the first item visited.
    for (pal::CWnd* wnd = NextTabItem(focus, true); wnd != nullptr && wnd != first && wnd != focus;
         wnd = NextTabItem(wnd, true)) {
        if (first == nullptr) first = wnd;
        const std::string cls = wnd->GetClassName();
        // Only these two window classes count as fields; buttons and other tab stops are passed
        // over, unlike with the Tab key in PreTranslateMessage.
        if (cls == "Edit" || cls == "ComboBox") {
            wnd->SetFocus();
            return;
        }
    }
}

pal::BOOL buCControl::PreTranslateMessage(pal::MSG* msg) {
    if (m_bNavigation && msg->message == pal::WM_KEYDOWN && msg->wParam == pal::VK_TAB &&
        (GetExStyle() & pal::WS_EX_CONTROLPARENT) != 0) {
        pal::CWnd* focus = pal::CWnd::GetFocus();
        if (focus != nullptr && IsChild(focus) && (focus->GetStyle() & pal::WS_TABSTOP) != 0) {
            // Back through the z-order unless Shift is down: each new control goes on top, so Tab
            // goes forward in creation order and Shift+Tab back.
            if (pal::CWnd* next = NextTabItem(focus, (pal::GetKeyState(pal::VK_SHIFT) & 0x8000) == 0))
                next->SetFocus();
            // The key counts as used even when no next item was found, so Tab never reaches the
            // focused control from here.
            return pal::TRUE;
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

const ScriptTypeBinding& buCControl::Binding() {
    using vdprte::FunctionPtr;
    // SharedContainerMethod returns an entry with an empty function for an id it doesn't know. A
    // mistyped number therefore compiles and shows up only when the type is registered or the
    // method is called.
    static const ScriptMethodPtr methods[] = {
        SharedContainerMethod<buCControl>(10014),          SharedContainerMethod<buCControl>(10013),
        SharedContainerMethod<buCControl>(10015),          SharedContainerMethod<buCControl>(10016),
        SharedContainerMethod<buCControl>(10017),          SharedContainerMethod<buCControl>(10018),
        SharedContainerMethod<buCControl>(10019),          SharedContainerMethod<buCControl>(1000),
        SharedContainerMethod<buCControl>(1001),           SharedContainerMethod<buCControl>(1046),
        SharedContainerMethod<buCControl>(1047),           SharedContainerMethod<buCControl>(1048),
        SharedContainerMethod<buCControl>(1049),           SharedContainerMethod<buCControl>(1050),
        SharedContainerMethod<buCControl>(1051),           SharedContainerMethod<buCControl>(1052),
        SharedContainerMethod<buCControl>(1053),           SharedContainerMethod<buCControl>(11006),
        {11075, FunctionPtr(&ControlScriptOnOK)},          {11076, FunctionPtr(&ControlScriptOnCancel)},
        {11077, FunctionPtr(&ControlScriptDestroyDialog)}, SharedContainerMethod<buCControl>(1018),
        SharedContainerMethod<buCControl>(1019),           SharedContainerMethod<buCControl>(11194),
        SharedContainerMethod<buCControl>(11262),          SharedContainerMethod<buCControl>(11195),
        SharedContainerMethod<buCControl>(11205),          SharedContainerMethod<buCControl>(11234),
    };
    static const ScriptPropertyDefault properties[] = {
        {1001, ""},  {1028, "0"}, {1029, "0"},
        {1030, "0"}, {1031, "0"}, {1009, MakeColorDefaultText(7, 0.0f, 0.0f)},
    };
    // The binding stores pointers into the arrays above, which is why they are static too. The
    // counts come from std::size, so a row can be added without touching this part.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           static_cast<int>(std::size(kControlEvents)),
                                           kControlEvents,
                                           "Control"};
    return binding;
}

bool buCControl::RegisterScriptType(HVDPRTE engine, const char* name) {
    const ScriptTypeBinding& binding = Binding();
    if (!RegisterScriptObjectType<buCControl>(engine, name, binding.methods, binding.method_count))
        return false;
    // There is one declaration per argument count, from none to five. The "?" parameters accept a
    // value of any type and pass its type id along, which EventArgument uses to choose the VARIANT
    // type.
    static const char* const kFireEvent[] = {
        "void FireEvent(const String &in)",
        "void FireEvent(const String &in, const ?&in)",
        "void FireEvent(const String &in, const ?&in, const ?&in)",
        "void FireEvent(const String &in, const ?&in, const ?&in, const ?&in)",
        "void FireEvent(const String &in, const ?&in, const ?&in, const ?&in, const ?&in)",
        "void FireEvent(const String &in, const ?&in, const ?&in, const ?&in, const ?&in, const ?&in)",
    };
    for (const char* decl : kFireEvent)
        br_RTEseRegisterObjectMethod(engine, name, decl, vdprte::FunctionPtr(&ControlScriptFireEvent), 5);
    return true;
}

}  // namespace zelcontrol
