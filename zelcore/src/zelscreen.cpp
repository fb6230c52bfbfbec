// CZelScreen, the create-context holder and the process-wide facility pointer.

#include <vector>

#include "pal/message.h"
#include "window_ops.h"
#include "zelcore/zelcore.h"

namespace zelcore {

namespace {
// Null until SetZelFacility is called; the pointer is only stored, and nothing here deletes the
// object.
IZelFacility* g_facility = nullptr;
}  // namespace

CTBCX_CREATECONTEXT::~CTBCX_CREATECONTEXT() {
    // A handle of 0 means there is no context to remove.
    if (m_hCtx != 0) tbcx_RemoveTRCREATECONTEXT(m_hCtx);
}

CZelScreen::CZelScreen() = default;
CZelScreen::~CZelScreen() = default;

HTBI CZelScreen::GetHTBI() {
    return m_hTBI;
}
IZelSite* CZelScreen::GetSite() {
    return m_pSite;
}
void CZelScreen::SetSite(IZelSite* site) {
    m_pSite = site;
}
bool CZelScreen::IsResizable() {
    return true;
}

// Moves the screen to another kind of frame and tells the mediator and the listeners. The result 1
// means only that the screen was already in that mode; a finished change returns 0, as do a
// missing site and a refusal.
int CZelScreen::ChangeParentMode(PFMODE mode) {
    if (m_pSite == nullptr) return 0;
    const HTBI htbi = GetHTBI();
    if (tbi_GetFrameMode(htbi) == mode) return 1;

    IZelEventFrameMediator* mediator = nullptr;
    if (IZelUnknown* unknown = GetUnknown()) {
        void* out = nullptr;
        if (unknown->QueryInterface(IID_IZelEventFrameMediator, &out) == 0)
            mediator = static_cast<IZelEventFrameMediator*>(out);
    }
    // Asked before anything is changed, so a refusal leaves mode and windows as they were. Without
    // a mediator the change goes ahead.
    if (mediator != nullptr && mediator->CanChangeParentMode(mode) == 0) return 0;

    tbi_SetFrameMode(htbi, mode);
    const int main_code = tbi_GetMainTrCode(htbi);
    const int sub_code = tbi_GetSubTrCode(htbi);

    if (mode == PFMODE_MDICHILD || mode == PFMODE_FLOATING) {
        const pal::HWND wnd = GetHwnd();
        std::string old_title;
        // The title must be read before ChangeParent, while the old parent can still be found from
        // the window. At most 1023 bytes are kept.
        if (const pal::HWND old_parent = detail::ParentOf(wnd)) {
            detail::HideWindow(old_parent);
            old_title = detail::WindowText(old_parent, 1024);
        }
        m_pSite->ChangeParent(mode);
        const pal::HWND host = m_pSite->GetHwnd();
        if (!old_title.empty()) detail::SetWindowText(host, old_title);
        detail::ShowHostWindow(host);
        // Comes after the host is shown, and sizes the window to the new host's client area.
        detail::FillClientAndFocus(wnd, host);
    }

    // The host has its own HTBI, so the screen's codes are copied to it; this happens for every
    // mode, not just the two above.
    if (const HTBI host_tbi = tbi_GetHTBI(m_pSite->GetHwnd())) {
        tbi_SetMainTrCode(host_tbi, main_code);
        tbi_SetSubTrCode(host_tbi, sub_code);
    }

    if (mediator != nullptr) mediator->OnParentModeChanged(mode);

    // One listener: the value is its window handle; more: the address of the handles.
    const int count = tbi_GetPFMODEListenerCount(htbi);
    const pal::LONG_PTR listener = tbi_GetPFMODEListener(htbi);
    std::vector<pal::HWND> targets;
    if (count == 1) {
        targets.push_back(static_cast<pal::HWND>(listener));
    } else if (count > 1 && listener != 0) {
        const auto* list = reinterpret_cast<const pal::HWND*>(listener);
        targets.assign(list, list + count);  // copied: a listener may change the list
    }
    for (pal::HWND target : targets)
        pal::SendMessage(target, WM_ZEL_PFMODECHANGED, static_cast<pal::WPARAM>(mode), 0);

    // Posted, not sent, so the site's window handles it from its message queue, after the
    // listeners were told.
    if (mode == PFMODE_MDICHILD) pal::PostMessage(m_pSite->GetHwnd(), WM_ZEL_PFMODECHANGED, 0, 0);
    return 0;
}

}  // namespace zelcore

zelcore::IZelFacility* GetZelFacility() {
    return zelcore::g_facility;
}

// Replaces the pointer and returns the new one, not the previous; null clears it.
zelcore::IZelFacility* SetZelFacility(zelcore::IZelFacility* facility) {
    zelcore::g_facility = facility;
    return facility;
}
