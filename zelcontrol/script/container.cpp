// The container part of script controls.

#include <cstdio>

#include "pal/wnd.h"
#include "scriptprops.h"
#include "zelcontrol/scriptcontainer.h"
#include "zelcontrol/scriptscreen.h"
#include "zelcontrol/scriptwindowless.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"

namespace zelcontrol {

namespace {
// Height of the standard font at the normal content size, for which screens are designed.
constexpr int kDesignFontPixels = 12;
}  // namespace

// Font 4 is the standard font that InitLayout and ApplyTextSize also use, so the layouter has a
// font even before InitLayout runs.
ncsCContainerBase::ncsCContainerBase() {
    m_layouter.SetFont(zelGetFont(4));
}

// Children are detached, not deleted: the list holds plain pointers and nothing here frees them.
ncsCContainerBase::~ncsCContainerBase() {
    ForgetChildren();
}

// Removes each entry equal to the pointer and does nothing if there is none. The child's own link
// to its container is left as it is, unlike in ForgetChildren.
void ncsCContainerBase::DropChild(IVDPUIC* child) {
    std::erase(m_children, child);
}

void ncsCContainerBase::ForgetChildren() {
    for (IVDPUIC* child : m_children) {
        // A child may have moved to another container since it was listed; only a link that still
        // points here is cut, so the new one survives.
        if (child != nullptr && child->GetContainer() == this) child->SetContainer(nullptr);
    }
    m_children.clear();
}

void ncsCContainerBase::LoadMargin(IScriptPropertyManager* properties) {
    // Starts at zero, so a side that the property manager doesn't fill in means no margin.
    pal::RECT margin{};
    properties->GetIndentRect(&margin);
    m_rcMargin = margin;
}

namespace {

// The sides of the margin in the order of their property ids (1028 to 1031); null for any
// other id.
auto MarginSideOf(int index) {
    using Side = decltype(&pal::RECT::left);
    // The order must follow the ids, since the id is turned straight into an index: 1030 - 1028 =
    // 2 gives the right side.
    static constexpr Side kSides[] = {&pal::RECT::left, &pal::RECT::top, &pal::RECT::right,
                                      &pal::RECT::bottom};
    constexpr int kFirst = 1028;
    return index >= kFirst && index < kFirst + 4 ? kSides[index - kFirst] : Side{nullptr};
}

}  // namespace

// Returns false for an id that isn't a margin side and leaves the output untouched, so the caller
// can try other properties.
bool ncsCContainerBase::MarginPropertyText(int index, std::string* out) const {
    const auto side = MarginSideOf(index);
    if (side == nullptr) return false;
    *out = std::to_string(m_rcMargin.*side);
    return true;
}

bool ncsCContainerBase::PutMarginPropertyText(int index, int value) {
    const auto side = MarginSideOf(index);
    if (side == nullptr) return false;
    // Only the stored value changes; no layout pass is started from here.
    m_rcMargin.*side = value;
    return true;
}

void ncsCContainerBase::InitLayout(int width, int height, const pal::RECT* /*margin*/) {
    m_layouter.SetFont(zelGetFont(4));
    // The 3 sets both width and height, with the same bits as in ResizeEx: 1 for width, 2 for
    // height.
    m_layouter.SetDesignSize(width, height, 3);
    m_layouter.SetFixed(0, 0, 0, 0);
    m_layouter.ZoomByFont(0);
}

// Sets the mode here and in all nested containers, and returns this container's former mode only.
// Passing that value back later therefore gives the nested ones this container's mode, even if
// theirs had differed.
int ncsCContainerBase::SetLayoutMode(int mode) {
    const int previous = m_nLayoutMode;
    m_nLayoutMode = mode;
    m_nActiveLayoutMode = mode;
    for (IVDPUIC* child : m_children) {
        if (child->IsContainer() == 0) continue;
        if (IVDPContainer* c = child->GetContainerInterface()) c->SetLayoutMode(mode);
    }
    return previous;
}

// Bits 1 and 2 of the flags choose width and height; bit 4 also records the size as the layouter's
// design size. With flags 5, the design width is updated and the owner gets the new width with its
// present height. With flags 3, only the owner is resized.
void ncsCContainerBase::ResizeEx(int width, int height, pal::UINT flags) {
    const int entry_mode = m_nActiveLayoutMode;
    const bool through_layout = (flags & 4) != 0;
    if (through_layout) {
        m_layouter.SetDesignSize(width, height, flags & 3);
        // While the owner is being resized the active mode is none, so code reached from Resize
        // sees no layout in force. m_nLayoutMode keeps its value, and the active mode is put back
        // at the end.
        m_nActiveLayoutMode = kLayoutNone;
    }
    if (m_pOwner != nullptr) {
        switch (flags & 3) {
            case 3:
                m_pOwner->Resize(width, height);
                break;
            case 1:
                m_pOwner->Resize(width, m_pOwner->get_Height());
                break;
            case 2:
                m_pOwner->Resize(m_pOwner->get_Width(), height);
                break;
            default:
                break;
        }
    }
    if (through_layout) m_nActiveLayoutMode = entry_mode;
}

// Works depth first: nested containers are recalculated before this one's own layouter.
void ncsCContainerBase::RecalcLayout() {
    for (IVDPUIC* child : m_children) {
        if (child->IsContainer() == 0) continue;
        if (IVDPContainer* c = child->GetContainerInterface()) c->RecalcLayout();
    }
    m_layouter.ZoomByFont(0);
}

// Without keep_shown, the layout is first recalculated with no mode, then fitted to the given size
// by ratio, and last zoomed by font; with it, only the zoom is done. The container is left in zoom
// mode either way.
void ncsCContainerBase::ApplyTextSize(int /*point_size*/, int width, int height, bool keep_shown) {
    pal::CWnd* wnd = m_pOwner ? m_pOwner->GetWnd() : nullptr;
    if (!keep_shown) {
        // Hidden so that the intermediate passes don't show on screen.
        if (wnd != nullptr && wnd->IsWindow()) wnd->ShowWindow(pal::SW_HIDE);
        SetLayoutMode(kLayoutNone);
        RecalcLayout();
        SetLayoutMode(kLayoutRatio);
        m_layouter.ResizeByRatio(width, height);
    }
    SetLayoutMode(kLayoutZoom);
    // Laid out again for the present standard font: the design is made at the standard font of
    // the normal content size, so the zoom is the present font against that one.
    const pal::HFONT design = zelGetFixFont(4, kDesignFontPixels);
    m_layouter.ZoomByFont(zelGetFont(4), design);
    // The design font is obtained for this call alone and must be released here; the one from
    // zelGetFont is not released.
    if (design != 0) ReleaseResource(design);
    if (!keep_shown && wnd != nullptr && wnd->IsWindow()) wnd->ShowWindow(pal::SW_SHOW);
}

// Passes the setting down through nested containers. The controls held by each layouter are told
// of the font change only if notify is set.
void ncsCContainerBase::SetBoldAll(int bold, bool notify) {
    m_nBold = bold;
    m_layouter.SetBold(bold);
    if (notify) m_layouter.ForEach([](IVDPUIC* control) { control->NotifyContainer(CNC_FONT_CHANGED, 0); });
    for (IVDPUIC* child : m_children) {
        if (child->IsContainer() == 0) continue;
        if (IVDPContainer* c = child->GetContainerInterface()) c->SetBoldAll(bold, notify);
    }
}

void ncsCContainerBase::OnSplitterMoved(ncsCContainerBase* container, const SplitterNotifyInfo* info) {
    // A record whose size field isn't 24 is ignored, before any other field is read.
    if (container == nullptr || info == nullptr || info->size != 24) return;
    IVDPUIC* first = nullptr;
    IVDPUIC* second = nullptr;
    for (IVDPUIC* child : container->m_children) {
        const pal::HWND h = child->GetHandle();
        if (h != 0 && h == info->first_pane) first = child;
        if (h != 0 && h == info->second_pane) second = child;
    }
    // Both panes must be direct children with a window handle; otherwise nothing moves.
    if (first == nullptr || second == nullptr) return;
    const int previous = container->SetLayoutMode(kLayoutRatio);
    const double* scale = container->GetScale();
    // The offset is divided by the scale and cut to a whole number: 25 at scale 1.5 becomes 16.
    const double d = static_cast<int>(info->offset / (info->along_x ? scale[0] : scale[1]));
    double l1 = 0, t1 = 0, w1 = 0, h1 = 0;
    double l2 = 0, t2 = 0, w2 = 0, h2 = 0;
    first->GetRect(&l1, &t1, &w1, &h1);
    second->GetRect(&l2, &t2, &w2, &h2);
    if (info->along_x) {
        first->Resize(w1 + d, h1);
        if (info->splitter) info->splitter->Move(l1 + w1 + d, t1);
        // The second pane moves by d and shrinks by d, so its far edge stays put. With d = 16, a
        // pane at 104 of width 200 goes to 120 with width 184, still ending at 304.
        second->MoveAndResize(l2 + d, t2, w2 - d, h2);
    } else {
        first->Resize(w1, h1 + d);
        if (info->splitter) info->splitter->Move(l1, t1 + h1 + d);
        second->MoveAndResize(l2, t2 + d, w2, h2 - d);
    }
    container->SetLayoutMode(previous);
}

// The call record lives on the stack, which works because SendMessage returns only after the
// receiver is done. A name too long for the buffer is cut. The arguments remain the caller's and
// are not cleared here.
void ncsCContainerBase::SendOwnEvent(pal::CWnd& window, const std::string& declaration, pal::VARIANT* args,
                                     pal::UINT count, pal::WORD call_kind) {
    ScriptCallInfo call;
    call.Reset();
    std::snprintf(call.szFunction, sizeof(call.szFunction), "%s", declaration.c_str());
    call.args.rgvarg = args;
    call.args.cArgs = count;
    call.wCallKind = call_kind;
    if (window.IsWindow())
        window.SendMessage(UM_SCRIPTEVENT, static_cast<pal::WPARAM>(window.GetDlgCtrlID()),
                           reinterpret_cast<pal::LPARAM>(&call));
    // A result set by the receiver is owned here, so it must have been allocated with new; its
    // contents are cleared before the variant itself is deleted.
    if (call.pResult != nullptr) {
        pal::VariantClear(call.pResult);
        delete call.pResult;
    }
}

// Returns true once a message is dealt with and *result is set. For others it returns false with
// *result untouched, so the caller must process them. Cases that break go on to the default
// procedure at the end.
bool ncsCContainerBase::HandleOwnMessage(CWindowlessChildren& windowless,
                                         const std::vector<IVDPUIC*>& floating,
                                         const OwnEventPositions& events, const OwnEventSink& fire,
                                         const std::function<pal::LRESULT()>& default_proc, pal::UINT message,
                                         pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) {
    const int x = pal::GET_X_LPARAM(lParam);
    const int y = pal::GET_Y_LPARAM(lParam);
    auto mouse = [&](int event) {
        pal::VARIANT args[3] = {VariantUI4(static_cast<pal::DWORD>(wParam)), VariantI4(x), VariantI4(y)};
        fire(event, args, 3, 3);
    };
    switch (message) {
        case pal::WM_LBUTTONDOWN:
            // A windowless control under the pointer takes the click, and the mouse-down event is
            // then not fired. Button up and mouse move are fired without such a test.
            if (IWindowlessCtrl* hit = windowless.HitTest(pal::POINT{x, y}))
                hit->OnClick();
            else
                mouse(events.mouse_down);
            break;
        case pal::WM_LBUTTONUP:
            mouse(events.mouse_up);
            break;
        case pal::WM_MOUSEMOVE:
            mouse(events.mouse_move);
            break;
        case pal::WM_LBUTTONDBLCLK:
            if (IWindowlessCtrl* hit = windowless.HitTest(pal::POINT{x, y})) hit->OnDblClick();
            break;
        case pal::WM_RBUTTONDOWN:
            if (IWindowlessCtrl* hit = windowless.HitTest(pal::POINT{x, y}))
                hit->OnContextMenu(static_cast<pal::UINT>(wParam), x, y);
            break;
        case WM_WEX_PB_SCRIPT: {
            // The record is an address: the script gets a token for it while its event runs.
            const pal::DWORD token = IssuePublicationToken(lParam);
            pal::VARIANT args[2] = {VariantUI4(static_cast<pal::DWORD>(wParam)), VariantUI4(token)};
            fire(events.wex_pb, args, 2, 2);
            // Must follow the event, since the script uses the token while its handler runs.
            WithdrawPublicationToken(token);
            *result = 0;
            return true;
        }
        case WM_WEX_RP_SCRIPT:
        case WM_WEX_HTTP_RP_SCRIPT: {
            pal::VARIANT args[2] = {VariantUI4(static_cast<pal::DWORD>(wParam)),
                                    VariantI4(static_cast<int>(lParam))};
            fire(message == WM_WEX_RP_SCRIPT ? events.wex_rp : events.wex_http_rp, args, 2, 1);
            *result = 0;
            return true;
        }
        // The default procedure runs before the event, and the children are told last.
        case pal::WM_SYSCOLORCHANGE: {
            *result = default_proc();
            fire(events.sys_color_change, nullptr, 0, 3);
            // Iterates over a copy, taken after the event, so that changes to the list made while
            // children handle the message can't upset the loop.
            const std::vector<IVDPUIC*> children = floating;
            for (IVDPUIC* child : children) {
                if (pal::CWnd* wnd = pal::CWnd::FromHandle(child->GetHandle()))
                    wnd->SendMessage(pal::WM_SYSCOLORCHANGE, 0, 0);
            }
            return true;
        }
        default:
            return false;
    }
    *result = default_proc();
    return true;
}

}  // namespace zelcontrol
