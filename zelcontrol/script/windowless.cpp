// The container side of windowless script controls: painting and mouse hit testing.

#include "zelcontrol/scriptwindowless.h"

#include <algorithm>

#include "pal/dc.h"
#include "pal/wnd.h"
#include "zelcontrol/scriptuic.h"
#include "zelcore/zelcore.h"

namespace zelcontrol {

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
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    container->InvalidateRect(&rc, pal::TRUE);
}

}  // namespace

void CWindowlessChildren::Register(pal::CWnd* container, IVDPUIC* child) {
    if (child == nullptr || m_rects.count(child) != 0) return;
    m_rects[child] = pal::RECT{};
    m_children.push_back(child);
    Repaint(container, child);
}

void CWindowlessChildren::Unregister(pal::CWnd* container, IVDPUIC* child) {
    const auto it = m_rects.find(child);
    if (it != m_rects.end()) {
        InvalidateArea(container, it->second);
        m_rects.erase(it);
    }
    const auto pos = std::find(m_children.begin(), m_children.end(), child);
    if (pos != m_children.end()) m_children.erase(pos);
}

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
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if ((*it)->get_Visible() == 0) continue;
        IWindowlessCtrl* part = WindowlessOf(*it);
        if (part == nullptr) continue;
        pal::RECT rc{};
        part->GetRect(&rc);
        part->Draw(dc, rc.left, rc.top, rc.right, rc.bottom);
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
        if (point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom) return part;
    }
    return nullptr;
}

void CWindowlessChildren::Clear() {
    m_children.clear();
    m_rects.clear();
}

}  // namespace zelcontrol
