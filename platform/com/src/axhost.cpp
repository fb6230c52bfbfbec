// The control-host window.

#include "pal/com/axhost.h"

#include "pal/com/activation.h"
#include "pal/com/class_registry.h"

namespace pal {

BOOL AtlAxWinInit() {
    return TRUE;
}

namespace com {

// The window is destroyed here, while the object is still a CAxWindow, so that the OnDestroy
// override runs and releases the control. The second release covers a host that has no window and
// otherwise finds nothing left to do.
CAxWindow::~CAxWindow() {
    if (m_hWnd != 0) DestroyWindow();
    ReleaseControl();
}

BOOL CAxWindow::CreateHost(CWnd* parent, const RECT& rect, const char* name, DWORD style, UINT id) {
    last_error_ = S_OK;
    const std::string text = name != nullptr ? name : "";
    CLSID clsid;
    // Text with a leading brace is read as a class id, anything else as a ProgID; a null name
    // becomes empty text and takes the ProgID path.
    HRESULT hr = text.starts_with("{") ? CLSIDFromString(text, &clsid) : CLSIDFromProgID(text, &clsid);
    if (FAILED(hr)) {
        last_error_ = hr;
        return FALSE;
    }
    ComPtr<IUnknown> control;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, control.put_void());
    ComPtr<IAxControlWindow> window;
    if (SUCCEEDED(hr)) hr = control.As(&window);
    if (FAILED(hr)) {
        last_error_ = hr;
        return FALSE;
    }
    // The host window is made only after the control exists and offers IAxControlWindow, so the
    // earlier failures leave no window to undo.
    if (!Create(nullptr, text.c_str(), style | WS_CHILD, rect, parent, id)) {
        last_error_ = E_FAIL;
        return FALSE;
    }
    RECT client;
    GetClientRect(&client);
    hr = window->CreateControlWindow(m_hWnd, client, &control_window_);
    if (FAILED(hr)) {
        last_error_ = hr;
        DestroyWindow();
        return FALSE;
    }
    // Stored last: when CreateControlWindow fails, the DestroyWindow above finds control_ empty
    // and does not call DestroyControlWindow.
    control_ = std::move(control);
    return TRUE;
}

HRESULT CAxWindow::QueryControl(REFIID iid, void** object) const {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!control_) return E_NOINTERFACE;
    return control_->QueryInterface(iid, object);
}

CWnd* CAxWindow::ControlWindow() const {
    return CWnd::FromHandle(control_window_);
}

void CAxWindow::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (CWnd* wnd = ControlWindow()) wnd->MoveWindow(0, 0, cx, cy, TRUE);
}

void CAxWindow::OnSetFocus(CWnd* old_focus) {
    CWnd::OnSetFocus(old_focus);
    if (CWnd* wnd = ControlWindow()) wnd->SetFocus();
}

void CAxWindow::OnDestroy() {
    ReleaseControl();
    CWnd::OnDestroy();
}

// May run twice, from OnDestroy and again from the destructor; the second run finds control_
// empty.
void CAxWindow::ReleaseControl() {
    if (control_) {
        if (auto window = control_.As<IAxControlWindow>()) window->DestroyControlWindow();
    }
    control_window_ = 0;
    control_.reset();
}

}  // namespace com
}  // namespace pal
