// The container part of script controls.

#include "pal/wnd.h"
#include "zelcontrol/scriptcontainer.h"
#include "zeldrawing/font.h"

namespace zelcontrol {

ncsCContainerBase::ncsCContainerBase() {
    m_layouter.SetFont(zelGetFont(4));
}

void ncsCContainerBase::InitLayout(int width, int height, const pal::RECT* /*margin*/) {
    m_layouter.SetFont(zelGetFont(4));
    m_layouter.SetDesignSize(width, height, 3);
    m_layouter.SetFixed(0, 0, 0, 0);
    m_layouter.ZoomByFont(0);
}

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

void ncsCContainerBase::ResizeEx(int width, int height, pal::UINT flags) {
    const int entry_mode = m_nActiveLayoutMode;
    const bool through_layout = (flags & 4) != 0;
    if (through_layout) {
        m_layouter.SetDesignSize(width, height, flags & 3);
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

void ncsCContainerBase::RecalcLayout() {
    for (IVDPUIC* child : m_children) {
        if (child->IsContainer() == 0) continue;
        if (IVDPContainer* c = child->GetContainerInterface()) c->RecalcLayout();
    }
    m_layouter.ZoomByFont(0);
}

void ncsCContainerBase::ApplyTextSize(int /*point_size*/, int width, int height, bool keep_shown) {
    pal::CWnd* wnd = m_pOwner ? m_pOwner->GetWnd() : nullptr;
    if (!keep_shown) {
        if (wnd != nullptr && wnd->IsWindow()) wnd->ShowWindow(pal::SW_HIDE);
        SetLayoutMode(kLayoutNone);
        RecalcLayout();
        SetLayoutMode(kLayoutRatio);
        m_layouter.ResizeByRatio(width, height);
    }
    SetLayoutMode(kLayoutZoom);
    m_layouter.ZoomByFont(zelGetFont(4));
    if (!keep_shown && wnd != nullptr && wnd->IsWindow()) wnd->ShowWindow(pal::SW_SHOW);
}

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
    if (container == nullptr || info == nullptr || info->size != 24) return;
    IVDPUIC* first = nullptr;
    IVDPUIC* second = nullptr;
    for (IVDPUIC* child : container->m_children) {
        const pal::HWND h = child->GetHandle();
        if (h != 0 && h == info->first_pane) first = child;
        if (h != 0 && h == info->second_pane) second = child;
    }
    if (first == nullptr || second == nullptr) return;
    const int previous = container->SetLayoutMode(kLayoutRatio);
    const double* scale = container->GetScale();
    const double d = static_cast<int>(info->offset / (info->along_x ? scale[0] : scale[1]));
    double l1 = 0, t1 = 0, w1 = 0, h1 = 0;
    double l2 = 0, t2 = 0, w2 = 0, h2 = 0;
    first->GetRect(&l1, &t1, &w1, &h1);
    second->GetRect(&l2, &t2, &w2, &h2);
    if (info->along_x) {
        first->Resize(w1 + d, h1);
        if (info->splitter) info->splitter->Move(l1 + w1 + d, t1);
        second->MoveAndResize(l2 + d, t2, w2 - d, h2);
    } else {
        first->Resize(w1, h1 + d);
        if (info->splitter) info->splitter->Move(l1, t1 + h1 + d);
        second->MoveAndResize(l2, t2 + d, w2, h2 - d);
    }
    container->SetLayoutMode(previous);
}

}  // namespace zelcontrol
