// The common base of script controls: design rectangle and scaling, common properties as text,
// creation from property lists and the notices to the container window.

#include <cstdio>
#include <cstdlib>

#include "../scriptctl/proptable.h"
#include "pal/controls/mdiframe.h"
#include "pal/message.h"
#include "pal/wnd.h"
#include "rolbase/rolbase.h"
#include "scriptprops.h"
#include "zelcontrol/scriptbind.h"
#include "zelcontrol/scriptcontainer.h"
#include "zelcontrol/scripthandles.h"
#include "zelcontrol/scriptuic.h"

namespace zelcontrol {

namespace {

// Zero and a handle that no longer maps to a CWnd both count as dead. The class keeps raw handles
// that can outlast their windows, so this is asked before a stored or passed handle is used.
bool IsLive(pal::HWND hwnd) {
    return hwnd != 0 && pal::CWnd::FromHandle(hwnd) != nullptr;
}

// The result is a view into the caller's text, not a copy, so it must not outlive that text. For "
// ab " the first kept index is 2 and the last is 3, which gives a length of 2.
std::string_view TrimView(std::string_view s) {
    constexpr std::string_view kBlank = " \t\r\n\v\f";
    const std::size_t first = s.find_first_not_of(kBlank);
    // All-blank and empty text leave here, because substr with npos as its start would throw.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlank) - first + 1);
}

// The screen and frame of a window; false when either is missing.
bool FrameOf(pal::HWND hwnd, pal::HWND* frame) {
    // GetScreenFromChild reports success with 0. The frame is written before it is checked, so
    // callers may use *frame only after a true result.
    pal::HWND screen = 0;
    if (GetScreenFromChild(hwnd, nullptr, &screen) != 0 || screen == 0) return false;
    *frame = tbc_GetTrFrameDynamic(screen);
    return *frame != 0 && pal::CWnd::FromHandle(*frame) != nullptr;
}

}  // namespace

// The derived parts are already destroyed when this runs, so whoever hears the unregister notice
// may use the sender as a foundation only: virtual calls on it end in this class. The container
// pointer is read after the notice, so a change that the notice makes to it is seen.
ncsCUICFoundation::~ncsCUICFoundation() {
    DropControlHandle(this);
    if (m_hRegisteredWith != 0 && IsLive(m_hRegisteredWith)) {
        ChildNotifyInfo info;
        info.sender = this;
        pal::CWnd::FromHandle(m_hRegisteredWith)
            ->SendMessage(UM_CHILDNOTIFY, CNC_UNREGISTER, reinterpret_cast<pal::LPARAM>(&info));
    }
    // A container that still holds this child (its window, which hears the notice above, had
    // gone or never was) drops it, so that its end reads no freed child.
    if (auto* container = dynamic_cast<ncsCContainerBase*>(m_pContainer)) container->DropChild(this);
}

// The result tells only that the notice went out: 1 even when the parent did not accept the
// control, 0 when the parent is no live window. RegisterWithParent sends the same notice but
// answers with the parent's acceptance.
int SendRegisterNotice(ncsCUICFoundation* control, pal::HWND parent) {
    if (!IsLive(parent)) return 0;
    ChildNotifyInfo info;
    info.sender = control;
    control->m_hRegisteredWith = parent;
    pal::CWnd::FromHandle(parent)->SendMessage(UM_CHILDNOTIFY, CNC_REGISTER,
                                               reinterpret_cast<pal::LPARAM>(&info));
    return 1;
}

bool ncsCUICFoundation::RegisterWithParent(pal::HWND parent) {
    if (!IsLive(parent)) return false;
    ChildNotifyInfo info;
    info.sender = this;
    // Stored before the send, so that a control destroyed while the notice runs can still
    // unregister. It also stays set when the parent declines, and the destructor then sends the
    // unregister notice all the same.
    m_hRegisteredWith = parent;
    // The parent gets the address of a local and writes its answer into it. This works because
    // SendMessage returns only after the message is handled; a posted message would find the local
    // gone.
    pal::CWnd::FromHandle(parent)->SendMessage(UM_CHILDNOTIFY, CNC_REGISTER,
                                               reinterpret_cast<pal::LPARAM>(&info));
    return info.accepted;
}

// Null before the window is made and after it is gone, so methods that use it keep their state in
// the members and simply skip the window part.
pal::CWnd* ncsCUICFoundation::LiveWnd() {
    pal::CWnd* wnd = GetWnd();
    return wnd != nullptr && wnd->IsWindow() && IsLive(wnd->m_hWnd) ? wnd : nullptr;
}

pal::HWND ncsCUICFoundation::GetHandle() {
    pal::CWnd* wnd = LiveWnd();
    return wnd ? wnd->m_hWnd : 0;
}

// The members keep the design rectangle unscaled, while the window is made in the parent's scale.
// With a scale of 1.25, x = 15 stays 15 in m_dLeft but the window goes to 18, since 18.75 is cut
// toward zero.
int ncsCUICFoundation::Create(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    m_dLeft = x;
    m_dTop = y;
    m_dWidth = w;
    m_dHeight = h;
    // The container's layout starts from the design size, not from the scaled one, and is set up
    // before the window exists.
    if (IsContainer() != 0) {
        if (IVDPContainer* own = GetContainerInterface()) own->InitLayout(w, h, own->GetMarginRect());
    }
    // The parent overwrites these two factors through the pointer in the message; without a live
    // parent or an answer they stay 1.0 and the rectangle is used as given.
    double scale[2] = {1.0, 1.0};
    if (IsLive(parent))
        pal::CWnd::FromHandle(parent)->SendMessage(UM_CHILDNOTIFY, CNC_QUERY_SCALE,
                                                   reinterpret_cast<pal::LPARAM>(scale));
    int px = x;
    int py = y;
    int pw = w;
    int ph = h;
    if (scale[0] != 1.0 || scale[1] != 1.0) {
        px = static_cast<int>(x * scale[0]);
        py = static_cast<int>(y * scale[1]);
        pw = static_cast<int>(w * scale[0]);
        ph = static_cast<int>(h * scale[1]);
    }
    return CreateControlWindow(parent, px, py, pw, ph, flags);
}

// Parse replaces the entries of the one shared reader, so they hold only until the next Parse.
// LoadProperties must run before the loop below, because the entries a control consumes there are
// left out of it.
int ncsCUICFoundation::CreateS(pal::HWND parent, std::string_view property_list) {
    IScriptPropertyManager* reader = GetScriptPropertyManager();
    reader->Parse(property_list);
    LoadProperties(reader);
    pal::RECT r{};
    reader->GetRect(&r);
    // The reader gives edges while Create wants a size: PosLeft 10 and Width 80 arrive as left 10
    // and right 90, and go on as x 10 and w 80.
    const int result = Create(parent, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
    std::string name;
    std::string value;
    // This runs after Create so that the setters find the new window and can act on it. GetAt
    // answers 0 for consumed and nameless entries, and the result of PutPropertyText is ignored,
    // so one property that is not taken does not stop the others.
    for (int i = 0; i < reader->GetCount(); ++i) {
        if (reader->GetAt(i, &name, &value) != 0) PutPropertyText(name, value);
    }
    OnPropertiesLoaded(reader);
    return result;
}

void ncsCUICFoundation::Destroy() {
    if (pal::CWnd* wnd = LiveWnd()) wnd->DestroyWindow();
}

// Brings the window to the design rectangle in the scale of the source, or unscaled when that is
// null. The scaled values are locals and the members stay as they are, so repeated calls do not
// pile up the scale.
void ncsCUICFoundation::Position(Place place, const IVDPContainer* source) {
    double x = m_dLeft;
    double y = m_dTop;
    double w = m_dWidth;
    double h = m_dHeight;
    if (source != nullptr) {
        const double* scale = const_cast<IVDPContainer*>(source)->GetScale();
        x *= scale[0];
        w *= scale[0];
        y *= scale[1];
        h *= scale[1];
    }
    // A windowless control has no window to move; the container has to paint it again at its new
    // place.
    if (IsWindowless() != 0) {
        Redraw();
        return;
    }
    pal::CWnd* wnd = LiveWnd();
    if (wnd == nullptr) return;
    // Each value is cut toward zero on its own: 33 at a scale of 1.5 is 49.5 and becomes 49.
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    const int iw = static_cast<int>(w);
    const int ih = static_cast<int>(h);
    switch (place) {
        case Place::Move:
            wnd->SetWindowPos(
                nullptr, ix, iy, 0, 0,
                pal::SWP_NOSIZE | pal::SWP_NOZORDER | pal::SWP_NOACTIVATE | pal::SWP_NOOWNERZORDER);
            break;
        case Place::Size:
            wnd->SetWindowPos(nullptr, 0, 0, iw, ih,
                              pal::SWP_NOMOVE | pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
            break;
        case Place::Both:
            wnd->SetWindowPos(nullptr, ix, iy, iw, ih, pal::SWP_NOZORDER | pal::SWP_NOACTIVATE);
            break;
    }
}

// The position counts in the scale of the container that holds the control. A container that sits
// in no other falls back to its own scale.
void ncsCUICFoundation::Move(double x, double y) {
    m_dLeft = x;
    m_dTop = y;
    IVDPContainer* source = m_pContainer;
    if (source == nullptr && IsContainer() != 0) source = GetContainerInterface();
    Position(Place::Move, source);
}

// Here a container is sized by its own scale even when another one holds it, while Move and
// MoveAndResize prefer the holder's.
void ncsCUICFoundation::Resize(double w, double h) {
    m_dWidth = w;
    m_dHeight = h;
    Position(Place::Size, IsContainer() != 0 ? GetContainerInterface() : m_pContainer);
}

void ncsCUICFoundation::MoveAndResize(double x, double y, double w, double h) {
    m_dLeft = x;
    m_dTop = y;
    m_dWidth = w;
    m_dHeight = h;
    IVDPContainer* source = m_pContainer;
    if (source == nullptr && IsContainer() != 0) source = GetContainerInterface();
    Position(Place::Both, source);
}

// Answers the design values, not the scaled window rectangle. Each pointer may be null when the
// caller does not need that value.
void ncsCUICFoundation::GetRect(double* left, double* top, double* width, double* height) {
    if (left) *left = m_dLeft;
    if (top) *top = m_dTop;
    if (width) *width = m_dWidth;
    if (height) *height = m_dHeight;
}

// The flag is kept even when there is no window yet.
void ncsCUICFoundation::Show(int show) {
    m_bVisible = show;
    if (IsWindowless() != 0) {
        NotifyContainer(CNC_REPAINT, 0);
        return;
    }
    if (pal::CWnd* wnd = LiveWnd()) wnd->ShowWindow(show != 0 ? pal::SW_SHOWNORMAL : pal::SW_HIDE);
}

// Mode 0 puts the window on top, 1 at the bottom and 2 behind the window given; other modes do
// nothing. The handle matters only in mode 2, where a dead one leaves the order unchanged.
void ncsCUICFoundation::SetZOrder(pal::HWND after, int mode) {
    pal::CWnd* wnd = LiveWnd();
    if (wnd == nullptr) return;
    constexpr pal::UINT kFlags =
        pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOACTIVATE | pal::SWP_NOOWNERZORDER;
    switch (mode) {
        case 0:
            wnd->SetWindowPos(pal::wndTop, 0, 0, 0, 0, kFlags);
            break;
        case 1:
            wnd->SetWindowPos(pal::wndBottom, 0, 0, 0, 0, kFlags);
            break;
        case 2:
            if (IsLive(after)) wnd->SetWindowPos(pal::CWnd::FromHandle(after), 0, 0, 0, 0, kFlags);
            break;
        default:
            break;
    }
}

void ncsCUICFoundation::SetFocus() {
    pal::CWnd* wnd = LiveWnd();
    if (wnd == nullptr) return;
    pal::HWND frame = 0;
    // A control outside a screen and frame has no user context to respect, so it takes the focus
    // at once.
    if (!FrameOf(wnd->m_hWnd, &frame)) {
        wnd->SetFocus();
        return;
    }
    // A script moves the focus only inside the frame that the user works in.
    if ((pal::CWnd::FromHandle(frame)->GetExStyle() & pal::WS_EX_MDICHILD) != 0) {
        // An MDI child frame: only the active child of the main frame, when there is one.
        const pal::HWND main = pal::GetMainWindow();
        // The cast gives null when the main window is not an MDI frame. No active child is then
        // known, and the focus is set without further checks.
        auto* mdi = main != 0 ? dynamic_cast<pal::CMDIFrameWnd*>(pal::CWnd::FromHandle(main)) : nullptr;
        const pal::CMDIChildWnd* active_child = mdi != nullptr ? mdi->MDIGetActive() : nullptr;
        if (active_child == nullptr || active_child->m_hWnd == frame) wnd->SetFocus();
        return;
    }
    // Null means that no window of this thread is active, so the focus stays where it is.
    pal::CWnd* active = pal::CWnd::GetActiveWindow();
    if (active == nullptr) return;
    pal::HWND active_frame = 0;
    // The active window may be the frame itself or a window whose screen belongs to the same
    // frame; both count as the frame in use.
    if (active->m_hWnd == frame || (FrameOf(active->m_hWnd, &active_frame) && active_frame == frame))
        wnd->SetFocus();
}

void ncsCUICFoundation::Redraw() {
    if (IsWindowless() != 0) {
        NotifyContainer(CNC_REPAINT, 0);
        return;
    }
    if (pal::CWnd* wnd = LiveWnd()) wnd->Invalidate(pal::TRUE);
}

void ncsCUICFoundation::SetName(std::string_view name) {
    m_strName = std::string(TrimView(name));
    Redraw();
}

// Goes through Move, which stores both coordinates again. The other one is passed as an int, so a
// top of 12.5 becomes 12 when the left is set; the three setters below work the same way.
void ncsCUICFoundation::put_PosLeft(int v) {
    m_dLeft = v;
    Move(v, static_cast<int>(m_dTop));
}

void ncsCUICFoundation::put_PosTop(int v) {
    m_dTop = v;
    Move(static_cast<int>(m_dLeft), v);
}

void ncsCUICFoundation::put_Width(int v) {
    m_dWidth = v;
    Resize(v, static_cast<int>(m_dHeight));
}

void ncsCUICFoundation::put_Height(int v) {
    m_dHeight = v;
    Resize(static_cast<int>(m_dWidth), v);
}

void ncsCUICFoundation::put_Visible(int v) {
    m_bVisible = v;
    Show(v);
    if (IsWindowless() != 0) Redraw();
}

// A windowless control has nothing to enable, so there the change shows only through the flag and
// the repaint.
void ncsCUICFoundation::put_Enable(int v) {
    m_bEnable = v;
    if (pal::CWnd* wnd = LiveWnd()) wnd->EnableWindow(v != 0);
    Redraw();
}

void ncsCUICFoundation::put_Tabstop(int v) {
    m_bTabstop = v;
    if (pal::CWnd* wnd = LiveWnd()) {
        if (v != 0) {
            // ModifyStyle takes the bits to remove first and the bits to add second.
            wnd->ModifyStyle(0, pal::WS_TABSTOP);
        } else {
            wnd->ModifyStyle(pal::WS_TABSTOP, 0);
        }
    }
}

// Only the value is stored here; reacting to the new font is left to the container's window. A
// control without a container sends nothing.
void ncsCUICFoundation::put_TextSizeDiff(int v) {
    m_nTextSizeDiff = v;
    NotifyContainer(CNC_FONT_CHANGED, 0);
}

void ncsCUICFoundation::put_TextBold(int v) {
    m_bTextBold = v;
    NotifyContainer(CNC_FONT_CHANGED, 0);
}

// A result of 0 can be the window's own answer or mean that there was no live window.
pal::LRESULT ncsCUICFoundation::SendMessage(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    pal::CWnd* wnd = LiveWnd();
    return wnd ? wnd->SendMessage(message, wParam, lParam) : 0;
}

// The notice goes to the window of the container's owner, not to m_hRegisteredWith. It is dropped
// silently when the container, its owner or a live window is missing, so setters may call this at
// any stage.
void ncsCUICFoundation::NotifyContainer(int code, pal::WPARAM /*reserved*/) {
    if (m_pContainer == nullptr) return;
    IVDPUIC* owner = m_pContainer->GetOwner();
    pal::CWnd* wnd = owner ? owner->GetWnd() : nullptr;
    if (wnd == nullptr || !wnd->IsWindow() || !IsLive(wnd->m_hWnd)) return;
    ChildNotifyInfo info;
    info.sender = this;
    wnd->SendMessage(UM_CHILDNOTIFY, static_cast<pal::WPARAM>(code), reinterpret_cast<pal::LPARAM>(&info));
}

namespace {

// The common properties: the foundation's own state read directly, written through the
// (overridable) setters.
PropertyTable<ncsCUICFoundation> FoundationPropertyRows() {
    using namespace scriptctl;
    using Row = prop::Rows<ncsCUICFoundation>;
    using Self = ncsCUICFoundation;
    // Built on the first call and shared by all controls: the lambdas capture nothing and get the
    // control as an argument, so no row may hold state of a single control.
    static const PropertyRow<Self> rows[] = {
        Row::Text(
            kName, [](Self& s) { return *s.Self::GetName(); },
            [](Self& s, std::string_view v) { s.SetName(v); }),
        Row::Integer(
            kPosLeft, [](Self& s) { return s.get_PosLeft(); }, [](Self& s, int v) { s.put_PosLeft(v); }),
        Row::Integer(
            kPosTop, [](Self& s) { return s.get_PosTop(); }, [](Self& s, int v) { s.put_PosTop(v); }),
        Row::Integer(
            kWidth, [](Self& s) { return s.get_Width(); }, [](Self& s, int v) { s.put_Width(v); }),
        Row::Integer(
            kHeight, [](Self& s) { return s.get_Height(); }, [](Self& s, int v) { s.put_Height(v); }),
        Row::Enumeration<0, 1>(
            kVisible, [](Self& s) { return s.Self::get_Visible(); },
            [](Self& s, int v) { s.put_Visible(v); }),
        Row::Integer(
            kPaddingLeft, [](Self& s) { return s.Self::get_PaddingLeft(); },
            [](Self& s, int v) { s.put_PaddingLeft(v); }),
        Row::Integer(
            kPaddingTop, [](Self& s) { return s.Self::get_PaddingTop(); },
            [](Self& s, int v) { s.put_PaddingTop(v); }),
        Row::Ratio(
            kResizeLeft, [](Self& s) { return s.Self::get_ResizeLeft(); },
            [](Self& s, double v) { s.put_ResizeLeft(v); }),
        Row::Ratio(
            kResizeTop, [](Self& s) { return s.Self::get_ResizeTop(); },
            [](Self& s, double v) { s.put_ResizeTop(v); }),
        Row::Ratio(
            kResizeRight, [](Self& s) { return s.Self::get_ResizeRight(); },
            [](Self& s, double v) { s.put_ResizeRight(v); }),
        Row::Ratio(
            kResizeBottom, [](Self& s) { return s.Self::get_ResizeBottom(); },
            [](Self& s, double v) { s.put_ResizeBottom(v); }),
        Row::Integer(
            kTextSizeDiff, [](Self& s) { return s.Self::get_TextSizeDiff(); },
            [](Self& s, int v) { s.put_TextSizeDiff(v); }),
        Row::Enumeration<0, 0>(
            kTextBold, [](Self& s) { return s.Self::get_TextBold(); },
            [](Self& s, int v) { s.put_TextBold(v); }),
        Row::Enumeration<0, 1>(
            kEnable, [](Self& s) { return s.Self::get_Enable(); }, [](Self& s, int v) { s.put_Enable(v); }),
        Row::Enumeration<0, 1>(
            kTabstop, [](Self& s) { return s.Self::get_Tabstop(); },
            [](Self& s, int v) { s.put_Tabstop(v); }),
    };
    return rows;
}

}  // namespace

int ncsCUICFoundation::PutPropertyText(std::string_view name, std::string_view value) {
    return WriteProperty(FoundationPropertyRows(), *this, name, value);
}

// Reads through the same rows that PutPropertyText writes, so a property added to the table gets
// both directions under one name.
int ncsCUICFoundation::GetPropertyText(std::string_view name, std::string* out) {
    return ReadProperty(FoundationPropertyRows(), *this, name, out);
}

}  // namespace zelcontrol
