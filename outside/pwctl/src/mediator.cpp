// The site of a screen hosted inside another screen's window.

#include "pwctl/pwctl.h"

#include "pal/wnd.h"

namespace pwctl {

// The hosting frame may be null; each method that uses it checks first.
QFrameMediator::QFrameMediator(int frame_state, HCRECTX ctx, pal::CWnd* hosting_frame)
    : frame_state_(frame_state), ctx_(ctx), hosting_(hosting_frame), user_value_(static_cast<int>(ctx)) {}

// The casts matter: each interface pointer must be read back as the type its id names. An unknown
// id leaves *out untouched.
pal::HRESULT QFrameMediator::QueryInterface(int id, void** out) {
    if (out == nullptr) return pal::E_POINTER;
    if (id == zelcore::IID_IZelUnknown) {
        *out = static_cast<zelcore::IZelUnknown*>(this);
        return pal::S_OK;
    }
    if (id == zelcore::IID_IZelEventFrameMediator) {
        *out = static_cast<zelcore::IZelEventFrameMediator*>(this);
        return pal::S_OK;
    }
    return pal::E_FAIL;
}

pal::HWND QFrameMediator::GetHwnd() {
    // The context's user data must hold a CWnd pointer, as the cast cannot check it. Its live
    // window wins over the hosting frame's.
    if (auto* parent = static_cast<pal::CWnd*>(tbcx_GetUserData(ctx_));
        parent != nullptr && parent->m_hWnd != 0)
        return parent->m_hWnd;
    return hosting_ != nullptr ? hosting_->m_hWnd : 0;
}

void QFrameMediator::BeginWaitCursor() {
    // Begins nest by count, and the wait ends by itself 32 seconds after the latest one.
    if (hosting_ != nullptr) pwctl_QBeginWaitCursor(hosting_->m_hWnd, 32, 0);
}

void QFrameMediator::EndWaitCursor() {
    if (hosting_ != nullptr) pwctl_QEndWaitCursor(hosting_->m_hWnd);
}

// The record lives on this stack, so it must be sent, not posted; the receiver may not keep its
// address.
void QFrameMediator::Send(int kind, int cx, int cy) {
    if (hosting_ == nullptr || hosting_->m_hWnd == 0) return;
    ChildNotify record;
    record.kind = kind;
    record.child = screen_ != nullptr ? screen_->GetHwnd() : 0;
    record.cx = cx;
    record.cy = cy;
    hosting_->SendMessage(UM_CHILDNOTIFY, 0, reinterpret_cast<pal::LPARAM>(&record));
}

void QFrameMediator::ResizeClient(int cx, int cy) {
    Send(CHILDNOTIFY_RESIZE, cx, cy);
}

// Returns 1 even when Send had no window to notify.
int QFrameMediator::Query16() {
    Send(CHILDNOTIFY_CLOSED, 0, 0);
    return 1;
}

void QFrameMediator::NotifySizeLimit(int kind, pal::SIZE size) {
    if (kind == CHILDNOTIFY_MINCHANGED || kind == CHILDNOTIFY_MAXCHANGED) Send(kind, size.cx, size.cy);
}

}  // namespace pwctl
