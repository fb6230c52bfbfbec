// The container side of windowless script controls: painting and mouse hit testing.

#include "zelcontrol/scriptwindowless.h"

#include <QPointer>
#include <algorithm>

#include "pal/dc.h"
#include "pal/wnd.h"
#include "zelcontrol/scriptuic.h"
#include "zelcore/zelcore.h"

namespace zelcontrol {

// The result is null unless the child says it is windowless and answers QueryInterface for
// kWindowlessCtrlId, so callers test one pointer instead of three conditions.
IWindowlessCtrl* WindowlessOf(IVDPUIC* child) {
    if (child == nullptr || child->IsWindowless() == 0) return nullptr;
    zelcore::IZelUnknown* unknown = child->GetUnknown();
    void* part = nullptr;
    if (unknown == nullptr || unknown->QueryInterface(kWindowlessCtrlId, &part) != pal::S_OK) return nullptr;
    return static_cast<IWindowlessCtrl*>(part);
}

namespace {

void InvalidateArea(pal::CWnd* container, const pal::RECT& rc) {
    if (container == nullptr || !container->IsWindow()) return;
    // An empty rectangle ends here, which lets Repaint pass the rectangle of a newly registered
    // child without a special case.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    container->InvalidateRect(&rc, pal::TRUE);
}

}  // namespace

// The place in m_children is the stacking order: a later registration lies above an earlier one.
// Registering a child twice changes nothing, so it keeps its place.
void CWindowlessChildren::Register(pal::CWnd* container, IVDPUIC* child) {
    if (child == nullptr || m_rects.count(child) != 0) return;
    // The entry must exist before Repaint runs, because Repaint ignores children that have none.
    m_rects[child] = pal::RECT{};
    m_children.push_back(child);
    Repaint(container, child);
}

// Works from the stored rectangle and never calls the child, so the area is repainted even if the
// child can no longer report its position.
void CWindowlessChildren::Unregister(pal::CWnd* container, IVDPUIC* child) {
    const auto it = m_rects.find(child);
    if (it != m_rects.end()) {
        InvalidateArea(container, it->second);
        m_rects.erase(it);
    }
    const auto pos = std::find(m_children.begin(), m_children.end(), child);
    if (pos != m_children.end()) m_children.erase(pos);
}

// Invalidates the area last recorded and then the current one, so a child that moved is erased at
// its old place and drawn at the new one.
void CWindowlessChildren::Repaint(pal::CWnd* container, IVDPUIC* child) {
    const auto it = m_rects.find(child);
    if (it == m_rects.end()) return;
    InvalidateArea(container, it->second);
    IWindowlessCtrl* part = WindowlessOf(child);
    if (part == nullptr) return;
    pal::RECT rc{};
    part->GetRect(&rc);
    it->second = rc;
    InvalidateArea(container, rc);
}

void CWindowlessChildren::Paint(pal::CDC* dc) {
    if (dc == nullptr) return;
    // From the last registered to the first: each child's rectangle is excluded once it is
    // drawn, so where two overlap the later one is what shows, the one that HitTest gives the
    // click to. Drawn first to last, the earlier child would show on top while the click went
    // to the later one beneath it.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if ((*it)->get_Visible() == 0) continue;
        IWindowlessCtrl* part = WindowlessOf(*it);
        if (part == nullptr) continue;
        pal::RECT rc{};
        part->GetRect(&rc);
        part->Draw(dc, rc.left, rc.top, rc.right, rc.bottom);
        // The exclusions are still in force on return, so whatever is painted later through the
        // same dc leaves the children's areas alone.
        dc->ExcludeClipRect(&rc);
    }
}

IWindowlessCtrl* CWindowlessChildren::HitTest(pal::POINT point) {
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        // A hidden child takes no clicks: they go to what lies under it.
        if ((*it)->get_Visible() == 0) continue;
        IWindowlessCtrl* part = WindowlessOf(*it);
        if (part == nullptr) continue;
        pal::RECT rc{};
        part->GetRect(&rc);
        // Right and bottom edges are outside: with left 10 and right 20, x = 10 hits and x = 20
        // misses, so adjoining children never share a pixel.
        if (point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom) return part;
    }
    return nullptr;
}

void WindowlessControlRect(IVDPUIC* control, pal::RECT* out) {
    if (control == nullptr || out == nullptr) return;
    double left = 0, top = 0, width = 0, height = 0;
    control->GetRect(&left, &top, &width, &height);
    IVDPContainer* container = control->GetContainer();
    if (container == nullptr) return;
    const double* scale = container->GetScale();
    const int l = left == 0 ? 0 : static_cast<int>(left * scale[0]);
    const int t = top == 0 ? 0 : static_cast<int>(top * scale[1]);
    out->left = l;
    out->top = t;
    // Position and size are cut to whole pixels separately, so the size does not depend on the
    // position. With left 3, width 3 and scale 1.5, l is 4 and right is 4 + 4 = 8.
    out->right = l + static_cast<int>(width * scale[0]);
    out->bottom = t + static_cast<int>(height * scale[1]);
}

WindowlessRoute RouteWindowlessMouse(pal::CWnd& container, CWindowlessChildren& children, pal::UINT message,
                                     pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message != pal::WM_LBUTTONDOWN && message != pal::WM_LBUTTONDBLCLK && message != pal::WM_RBUTTONDOWN)
        return WindowlessRoute::NotTaken;
    const int x = pal::GET_X_LPARAM(lParam);
    const int y = pal::GET_Y_LPARAM(lParam);
    IWindowlessCtrl* hit = children.HitTest(pal::POINT{x, y});
    if (hit == nullptr) return WindowlessRoute::NotTaken;
    // The handlers below may destroy the container. QPointer then turns null, and the caller
    // learns from ContainerGone that it must not touch the window again.
    const QPointer<pal::CWnd> alive(&container);
    if (message == pal::WM_LBUTTONDOWN) {
        hit->OnClick();
    } else if (message == pal::WM_LBUTTONDBLCLK) {
        hit->OnDblClick();
    } else {
        hit->OnContextMenu(static_cast<pal::UINT>(wParam), x, y);
    }
    return alive ? WindowlessRoute::Taken : WindowlessRoute::ContainerGone;
}

// Only forgets the children; nothing is invalidated.
void CWindowlessChildren::Clear() {
    m_children.clear();
    m_rects.clear();
}

}  // namespace zelcontrol
