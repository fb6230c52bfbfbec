// The frame of a page's new window: a top-level window of the system around a browser view in
// the inner pop-up mode.

#include "pal/message.h"
#include "zelcontrol/htmlview.h"

using pal::TRUE;

namespace zelcontrol {

CWebPopupWnd::~CWebPopupWnd() {
    if (IsWindow()) DestroyWindow();
}

pal::BOOL CWebPopupWnd::Create(pal::HWND owner_view) {
    m_hOwnerView = owner_view;
    pal::POINT at{0, 0};
    pal::GetCursorPos(&at);
    // The frame starts with the title its blank first page gives it: the engine need not report
    // a title for that page before the asked-for page arrives, and until then the frame is the
    // one a further new window of the page reuses.
    const pal::BOOL created = CreateEx(
        0, pal::AfxRegisterWndClass(0), "[WEB] about:blank", pal::WS_POPUP | pal::WS_OVERLAPPEDWINDOW,
        pal::RECT{at.x, at.y, at.x + 800, at.y + 500}, pal::CWnd::FromHandle(pal::GetMainWindow()), 0);
    if (created) ShowWindow(pal::SW_SHOW);
    return created;
}

int CWebPopupWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    m_pView = new CHtmlViewEx();
    m_pView->m_bInPopupFrame = 1;
    m_pView->SetInnerPopupMode(1);
    if (!m_pView->CreateView(pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 0, 0}, this, 1023)) {
        m_pView->Release();
        m_pView = nullptr;
    }
    return 0;
}

void CWebPopupWnd::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    if (m_pView != nullptr && m_pView->IsWindow()) m_pView->MoveWindow(0, 0, cx, cy, TRUE);
}

void CWebPopupWnd::OnDestroy() {
    pal::CWnd::OnDestroy();
    if (m_pView != nullptr) {
        if (m_pView->IsWindow()) m_pView->DestroyWindow();
        m_pView->Release();
        m_pView = nullptr;
    }
}

}  // namespace zelcontrol
