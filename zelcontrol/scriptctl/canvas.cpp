// The script canvas.

#include "canvas.h"

#include <cstdint>

#include "../controls/colors.h"
#include "../script/scriptprops.h"
#include "pal/dc.h"
#include "propids.h"
#include "proptable.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/scriptscreen.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/zellog.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

inline constexpr ZELLOG_TAG ZELLOG_TAG_CANVAS{"SCRIPTCANVAS", -1, nullptr};

// The rings of a border style, outermost first: 0 a frame in the border colour, else two
// system colour indexes (top-left, bottom-right) of a 3-D ring, or one index (a frame) with
// the second -1.
struct Ring {
    // A 0 here is tested before b, so system colour index 0 cannot be used as the first colour of
    // a ring.
    int a;
    // Read only when a is not 0; -1 turns the ring into a one-colour frame.
    int b;
};

// Moves each edge in by one pixel, so width and height lose two per call: 0,0,100,50 becomes
// 1,1,99,49.
void Shrink(pal::RECT& rc) {
    rc.left += 1;
    rc.top += 1;
    rc.right -= 1;
    rc.bottom -= 1;
}

// Looks the style up in the ring table and draws its rings from the outside in. rc is a copy, so
// shrinking it leaves the caller's rectangle alone. Style 3 on a client area of 100 by 50 draws a
// 3-D ring at 0,0,100,50, a plain frame of system colour 15 at 1,1,99,49 and the reversed 3-D ring
// at 2,2,98,48.
void DrawCanvasBorder(pal::CDC* dc, pal::UINT style, PimColor border, pal::RECT rc) {
    // The position in this array is the style number, so entries can't be reordered, and a new
    // style needs both a row at the end and a higher limit in the check below.
    static const std::vector<Ring> kRings[] = {
        {},                              // 0 CBS_NONE
        {{0, 0}},                        // 1 CBS_THINCOLOR
        {{0, 0}, {0, 0}},                // 2 CBS_LARGECOLOR
        {{20, 21}, {15, -1}, {21, 20}},  // 3 CBS_FRAME
        {{20, 21}, {21, 20}},            // 4 CBS_THINFRAME
        {{20, 16}, {15, -1}, {16, 20}},  // 5 CBS_LIGHTFRAME
        {{20, 16}, {16, 20}},            // 6 CBS_THINLIGHTFRAME
        {{16, 20}, {21, 22}},            // 7 CBS_SUNKEN
        {{20, 21}, {22, 16}},            // 8 CBS_HIGH
        {{16, 20}},                      // 9 CBS_LOW
        {{20, 16}},                      // 10 CBS_UP
        {{16, 20}, {20, 16}},            // 11 CBS_ETCHED
    };
    // The style is unsigned, so a negative number that was cast on its way here is far above 11
    // and also ends in no border instead of an index outside the table.
    if (style > 11) return;
    for (const Ring& ring : kRings[style]) {
        if (ring.a == 0) {
            DrawFrameRect(dc, Rgb(border), rc);
        } else if (ring.b == -1) {
            DrawFrameRect(dc, pal::GetSysColor(ring.a), rc);
        } else {
            dc->Draw3dRect(&rc, pal::GetSysColor(ring.a), pal::GetSysColor(ring.b));
        }
        // Must follow the drawing of the ring, or the outermost ring would sit one pixel inside
        // the client edge.
        Shrink(rc);
    }
}

// The Cnv functions are free functions with the canvas as first argument; Binding pairs each of
// them with a method number. This one only stores the colour and asks for no repaint, unlike a
// write through PutPropertyText.
void CnvPutBackColor(buCCanvas* self, std::uint32_t color) {
    self->SetBackColor(color);
}
std::uint32_t CnvGetBackColor(buCCanvas* self) {
    return self->GetBackColor();
}
void CnvPutBorderColor(buCCanvas* self, std::uint32_t color) {
    self->SetBorderColor(color);
}
std::uint32_t CnvGetBorderColor(buCCanvas* self) {
    return self->GetBorderColor();
}
void CnvPutBorderStyle(buCCanvas* self, pal::UINT style) {
    self->SetBorderStyle(style);
}
pal::UINT CnvGetBorderStyle(buCCanvas* self) {
    return self->GetBorderStyle();
}
void CnvPutCreateOnShow(buCCanvas* self, bool on) {
    self->SetCreateChildsOnShow(on);
}
bool CnvGetCreateOnShow(buCCanvas* self) {
    return self->GetCreateChildsOnShow();
}
template <int Index>
void CnvPutMargin(buCCanvas* self, int value) {
    // Index is the property number of one margin, fixed at compile time, so one template gives a
    // separate function for each of the four margins listed in Binding.
    self->PutMarginPropertyText(Index, value);
}
template <int Index>
int CnvGetMargin(buCCanvas* self) {
    std::string text;
    self->MarginPropertyText(Index, &text);
    // The margin is read through its property text and turned back into a number, because the
    // getter used here hands out text only.
    return TextToInt(text);
}
pal::UINT CnvSetLayoutMode(buCCanvas* self, pal::UINT mode) {
    return static_cast<pal::UINT>(self->SetLayoutMode(static_cast<int>(mode)));
}
pal::UINT CnvGetLayoutMode(buCCanvas* self) {
    return static_cast<pal::UINT>(self->GetLayoutMode());
}
void CnvResizeEx(buCCanvas* self, int w, int h, pal::UINT flags) {
    self->ResizeEx(w, h, flags);
}
template <int (ncsCContainerBase::*Op)(int)>
int CnvConvert(buCCanvas* self, int v) {
    // Op is a member of the container base, which is the second base class of the canvas. The cast
    // moves the pointer to that base before the call, and one template serves the four conversions
    // D2RX, D2RY, R2DX and R2DY.
    return (static_cast<ncsCContainerBase*>(self)->*Op)(v);
}
void CnvSystemMethod(buCCanvas* self, bool show) {
    // Shows or hides the window only: Visible and the child creation stay as they are.
    if (self->m_hWnd != 0 && self->IsWindow()) self->ShowWindow(show ? pal::SW_SHOW : pal::SW_HIDE);
}

}  // namespace

// Remembers the name of the script module that is running at this moment. RunChildCreation needs
// it later, when the Show that triggers it may come from a different module. With no active
// context, function or module name, m_strModule stays empty and the lookup falls back on the
// module running at that time.
buCCanvas::buCCanvas()
    : m_crBack(RgbMakePimColor(zelGetColor2(1, 0))), m_crBorder(ColorsetMakePimColor(18, 0, 0)) {
    SetOwner(this);
    // The module whose script makes the canvas holds its child-creation function.
    if (asIScriptContext* ctx = asGetActiveContext()) {
        if (asIScriptFunction* fn = ctx->GetFunction()) {
            if (const char* module = fn->GetModuleName()) m_strModule = module;
        }
    }
}

// Tries to make the window through CreateFramed, which supplies the final style, the parent window
// and the control id to the lambda; the lambda adds the position and size and reports success as
// true. Design mode is set before that, so it already holds when the window gets its first
// messages.
int buCCanvas::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // Made on the builder's design surface: the children that register here are in design mode.
    if ((flags & kDesignFlag) != 0) SetDesignMode(1);
    return CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int id) {
        return CreateEx(0, nullptr, "", style, x, y, w, h, wnd->m_hWnd, static_cast<pal::UINT_PTR>(id)) != 0;
    });
}

// Only the margins are taken from the manager here; a null manager leaves them as they are.
void buCCanvas::LoadProperties(IScriptPropertyManager* properties) {
    if (properties != nullptr) LoadMargin(properties);
}

// Finds and runs the script function that makes the children. The result tells Show whether to go
// on: false only when no usable function was found, true also when there is no engine or no
// context to run it with.
bool buCCanvas::RunChildCreation() {
    // Set before the script runs: the function may itself call Show on this canvas, and that inner
    // call must see the children as created, or it would start the creation again without end.
    m_nFlags |= kChildrenCreated;
    asIScriptContext* active = asGetActiveContext();
    asIScriptEngine* engine = active != nullptr ? active->GetEngine() : nullptr;
    // Without a running script there is no engine to ask. The canvas is then shown without
    // children, and because the flag is already set, a later Show does not try again.
    if (engine == nullptr) return true;
    std::string module_name = m_strModule;
    if (module_name.empty()) {
        // Made while no script ran (a global of the module): the module running now.
        if (asIScriptFunction* running = active->GetFunction())
            module_name = running->GetModuleName() != nullptr ? running->GetModuleName() : "";
    }
    asIScriptModule* module = engine->GetModule(module_name.c_str(), AngelScript::asGM_ONLY_IF_EXISTS);
    // The function of that name that takes no arguments, whatever it returns (its result is not
    // used): one that asks for arguments could only be run with made-up ones (a null reference
    // among them), so an overload with parameters beside it is passed over, and one with
    // parameters alone counts as missing.
    const std::string name = *GetName() + "_CreateCavasChilds";
    asIScriptFunction* fn = nullptr;
    asIScriptFunction* with_args = nullptr;
    const AngelScript::asUINT count = module != nullptr ? module->GetFunctionCount() : 0;
    // The search stops at the first match without parameters. A match with parameters is only kept
    // for the warning, and the search goes on past it, so the order of overloads in the script
    // does not matter.
    for (AngelScript::asUINT i = 0; i < count && fn == nullptr; ++i) {
        asIScriptFunction* candidate = module->GetFunctionByIndex(i);
        if (candidate == nullptr || candidate->GetName() == nullptr || name != candidate->GetName()) continue;
        // Only functions in the global namespace count; one of the same name inside a script
        // namespace is passed over.
        if (candidate->GetNamespace() != nullptr && *candidate->GetNamespace() != '\0') continue;
        if (candidate->GetParamCount() == 0) {
            fn = candidate;
        } else {
            with_args = candidate;
        }
    }
    if (fn == nullptr && with_args != nullptr)
        ZLOG_WARN(ZELLOG_TAG_CANVAS, "%s takes arguments and is not run", with_args->GetDeclaration());
    // Without the function this Show changes nothing more; the children count as created, so
    // the next Show shows the canvas.
    if (fn == nullptr) return false;
    // A context of its own is needed because the active one is in the middle of running the script
    // that called Show, and AngelScript refuses to prepare a context that is executing.
    asIScriptContext* ctx = engine->CreateContext();
    if (ctx == nullptr) return true;
    // Prepare gives a negative code on failure, and then nothing is executed. The outcome of
    // Execute is not looked at, so the canvas is shown even if the function stops with a script
    // exception.
    if (ctx->Prepare(fn) >= 0) ctx->Execute();
    // Gives back the reference that CreateContext returned; without it each canvas would leak a
    // context.
    ctx->Release();
    return true;
}

// The conditions are tested left to right, so the script runs only for a true Show, with
// CreateChildsOnShow set and the children not yet created. Hiding never creates children. With the
// option off, each call goes straight to the base class.
void buCCanvas::Show(int show) {
    if (show != 0 && GetCreateChildsOnShow() && !ChildrenCreated() && !RunChildCreation()) return;
    ncsCUICFoundation::Show(show);
}

void buCCanvas::PaintTo(pal::CDC* dc) {
    // The client rectangle starts at 0,0, so the canvas is drawn at the origin of whatever device
    // context the caller hands in.
    pal::RECT rc{};
    GetClientRect(&rc);
    m_windowless.Paint(dc);
    dc->FillSolidRect(&rc, Rgb(m_crBack));
    DrawCanvasBorder(dc, m_nBorderStyle, m_crBorder, rc);
}

pal::LRESULT buCCanvas::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case pal::WM_CREATE: {
            const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
            // -1 from WM_CREATE makes the system give up the window, so it is passed on before any
            // style is changed.
            if (r == -1) return -1;
            // With this style the Tab key handling of dialogs steps into the canvas and reaches
            // the controls inside it.
            ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
            return r;
        }
        case pal::WM_ERASEBKGND:
            // Claims the background as erased. PaintTo fills the whole client area itself, so a
            // separate erase would only add flicker.
            return 1;
        case pal::WM_PAINT: {
            // The object begins painting here and ends it in its destructor, which marks the area
            // as valid; without that the system would keep sending WM_PAINT.
            pal::CPaintDC dc(this);
            PaintTo(&dc);
            return 0;
        }
        case pal::WM_SIZE: {
            const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
            const int cx = pal::LOWORD(lParam);
            const int cy = pal::HIWORD(lParam);
            // The base class has handled the message by now. With no window left or a side of zero
            // length, the children keep their places, so the layouter is never asked to scale to
            // nothing.
            if (m_hWnd == 0 || cx < 1 || cy < 1) return r;
            if (GetLayoutMode() == kLayoutRatio) {
                Layouter().ResizeByRatio(cx, cy);
            } else if (GetLayoutMode() == kLayoutZoom) {
                Layouter().Zoom(cx, cy);
            }
            return r;
        }
        case pal::WM_SHOWWINDOW: {
            const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
            // Fires event 45, the one event in Binding, with two arguments: whether the window is
            // being shown, and the status from lParam. That status is 0 when the message comes
            // from a ShowWindow call and nonzero when, for example, the parent is being minimised.
            EventArg shown;
            shown.kind = EventArg::Bool;
            shown.value = wParam == 1 ? 1 : 0;
            EventArg status;
            status.kind = EventArg::UInt;
            status.value = static_cast<std::int32_t>(lParam);
            // Through its own handler, as its children's calls go.
            FireScriptEvent(this, m_hWnd, GetDlgCtrlID(), 45, {shown, status});
            return r;
        }
        case pal::WM_LBUTTONDOWN:
        case pal::WM_LBUTTONDBLCLK:
        case pal::WM_RBUTTONDOWN:
            // A click is offered to the windowless children first. ContainerGone says that the
            // canvas did not outlive the click, so the handler returns at once: the base call
            // below would use an object that is no longer there. In the other cases the base class
            // still gets the message.
            if (RouteWindowlessMouse(*this, m_windowless, message, wParam, lParam) ==
                WindowlessRoute::ContainerGone)
                return 0;
            return ScriptBound::WindowProc(message, wParam, lParam);
        case UM_CHILDNOTIFY:
            HandleScriptChildNotice(*this, *this, m_windowless, m_floating, GetHostSite(),
                                    static_cast<int>(wParam), lParam, GetDesignMode());
            return 0;
        case UM_SCRIPTEVENT: {
            // Script calls of the children travel upwards unchanged, so a canvas inside a canvas
            // passes them on level by level. A canvas without a parent drops them.
            pal::CWnd* parent = GetParent();
            if (parent != nullptr) parent->SendMessage(message, wParam, lParam);
            return 0;
        }
        case pal::WM_DESTROY: {
            // WM_DESTROY reaches a window before its child windows are destroyed, so the two lists
            // are emptied while those windows still exist.
            const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
            ForgetChildren();
            m_windowless.Clear();
            return r;
        }
        default:
            return ScriptBound::WindowProc(message, wParam, lParam);
    }
}

PropertyTable<buCCanvas> buCCanvas::PropertyRows() {
    using Row = prop::Rows<buCCanvas>;
    // Built once and shared by all canvases, which is why each lambda takes the canvas as an
    // argument. The writers only store; the repaint comes from PutPropertyText.
    static const PropertyRow<buCCanvas> rows[] = {

        Row::Colour(
            kBackColor, [](buCCanvas& s) { return s.m_crBack; },
            [](buCCanvas& s, std::uint32_t v) { s.m_crBack = v; }),
        Row::Colour(
            kBorderColor, [](buCCanvas& s) { return s.m_crBorder; },
            [](buCCanvas& s, std::uint32_t v) { s.m_crBorder = v; }),
        Row::Enumeration<1001, 1>(
            kBorderStyle, [](buCCanvas& s) { return static_cast<int>(s.m_nBorderStyle); },
            [](buCCanvas& s, int v) { s.m_nBorderStyle = static_cast<pal::UINT>(v); }),
        Row::Own(
            kCreateChildsOnShow,
            [](buCCanvas& s, std::string* out) {
                *out = BoolToText(s.GetCreateChildsOnShow());
                return 1;
            },
            [](buCCanvas& s, std::string_view value) {
                // Only a text that translates to 1 switches the option on; any other text switches
                // it off.
                s.SetCreateChildsOnShow(EnumTextToValue(0, value, 0) == 1);
                return 1;
            }),
    };
    return rows;
}

// Asks the base class, then the table, then the margins, and stops at the first that knows the
// name. The result is 1 for a known property and 0 otherwise.
int buCCanvas::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    if (ReadProperty(PropertyRows(), *this, name, out) != 0) return 1;
    return MarginPropertyText(GetPropertyIndex(name), out) ? 1 : 0;
}

// Follows the same order as GetPropertyText. A property taken by the base class returns without a
// Redraw here; in the other cases the canvas is redrawn even if the name turns out to be unknown.
int buCCanvas::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    int known = WriteProperty(PropertyRows(), *this, name, value);
    // Margins are kept as numbers, so the text is converted first: the name with index 1028 and
    // the value "5" end as margin 1028 set to 5.
    if (known == 0) known = PutMarginPropertyText(GetPropertyIndex(name), TextToInt(value)) ? 1 : 0;
    Redraw();
    return known;
}

const ScriptTypeBinding& buCCanvas::Binding() {
    // Pairs method numbers with functions. The margins come in put and get pairs: 1046 and 1047
    // serve property 1028, and so on up to 1052 and 1053 for property 1031. The arrays are static
    // because the binding refers to them after this function has returned.
    static const ScriptMethodPtr methods[] = {
        {10013, FunctionPtr(&CnvSetLayoutMode)},
        {10014, FunctionPtr(&CnvGetLayoutMode)},
        {10015, FunctionPtr(&CnvResizeEx)},
        {10016, FunctionPtr(&CnvConvert<&ncsCContainerBase::D2RX>)},
        {10017, FunctionPtr(&CnvConvert<&ncsCContainerBase::D2RY>)},
        {10018, FunctionPtr(&CnvConvert<&ncsCContainerBase::R2DX>)},
        {10019, FunctionPtr(&CnvConvert<&ncsCContainerBase::R2DY>)},
        {1018, FunctionPtr(&CnvPutBackColor)},
        {1019, FunctionPtr(&CnvGetBackColor)},
        {1022, FunctionPtr(&CnvPutBorderColor)},
        {1023, FunctionPtr(&CnvGetBorderColor)},
        {1012, FunctionPtr(&CnvPutBorderStyle)},
        {1013, FunctionPtr(&CnvGetBorderStyle)},
        {1054, FunctionPtr(&CnvPutCreateOnShow)},
        {1055, FunctionPtr(&CnvGetCreateOnShow)},
        {1046, FunctionPtr(&CnvPutMargin<1028>)},
        {1047, FunctionPtr(&CnvGetMargin<1028>)},
        {1048, FunctionPtr(&CnvPutMargin<1029>)},
        {1049, FunctionPtr(&CnvGetMargin<1029>)},
        {1050, FunctionPtr(&CnvPutMargin<1030>)},
        {1051, FunctionPtr(&CnvGetMargin<1030>)},
        {1052, FunctionPtr(&CnvPutMargin<1031>)},
        {1053, FunctionPtr(&CnvGetMargin<1031>)},
        {11184, FunctionPtr(&CnvSystemMethod)},
    };
    // Property numbers with their default as text. These texts stand apart from the member
    // initialisers, so a changed default has to be made in both places.
    static const ScriptPropertyDefault properties[] = {
        {kBorderStyle, "CBS_THINCOLOR"},
        {kBackColor, MakeColorDefaultText(7, 0, 0)},
        {kBorderColor, MakeColorDefaultText(18, 0, 0)},
        {1028, "0"},
        {1029, "0"},
        {1030, "0"},
        {1031, "0"},
        {kCreateChildsOnShow, "false"},
    };
    static const int events[] = {45};
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           1,
                                           events,
                                           "Canvas"};
    return binding;
}

bool buCCanvas::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCCanvas>(engine, name, Binding());
}

}  // namespace zelcontrol
