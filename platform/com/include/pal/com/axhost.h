#pragma once

// Hosting in-process controls in windows.
//
// A control is an object of an in-process class of the class registry whose window is a CWnd
// of its own: the object answers IAxControlWindow, through which the host has it make and
// destroy that window. The object owns its window; the host owns one reference of the object.
//
// CAxWindow is the host: a child window that creates the class named by a ProgID (or a class
// id in braces), has it make its window as the host's child filling the host, keeps it filling
// the host on every size change, hands out the control's interfaces (QueryControl) and gives
// the focus to the control's window. Destroying the host destroys the control's window and
// releases the control.

#include <memory>
#include <string>

#include "pal/com/unknown.h"
#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

class IAxControlWindow : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{3F1C2B7A-8E44-4D0B-9A57-2C61E0B8D4A1}");

    // Makes the control's window, visible, as a child of `parent` on `rect` (the parent's
    // client coordinates); E_UNEXPECTED when it has one already.
    virtual HRESULT CreateControlWindow(HWND parent, const RECT& rect, HWND* window) = 0;
    // Destroys it; S_FALSE when there is none.
    virtual HRESULT DestroyControlWindow() = 0;
};

inline constexpr IID IID_IAxControlWindow = IAxControlWindow::kIid;

namespace com {

// IAxControlWindow for a control that keeps its window in `wnd`: makes the window that `make`
// gives (a std::unique_ptr of it) as a visible child of `parent` on `rect`; E_UNEXPECTED when
// there is one already, E_FAIL when it cannot be made.
template <class Window, class Make>
HRESULT CreateControlWindowIn(std::unique_ptr<Window>& wnd, Make make, HWND parent, const RECT& rect,
                              HWND* window) {
    if (wnd) return E_UNEXPECTED;
    wnd = make();
    if (!wnd || !wnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, CWnd::FromHandle(parent), 0)) {
        wnd.reset();
        return E_FAIL;
    }
    if (window != nullptr) *window = wnd->m_hWnd;
    return S_OK;
}

// Destroys the window kept in `wnd`; S_FALSE when there is none.
template <class Window>
HRESULT DestroyControlWindowIn(std::unique_ptr<Window>& wnd) {
    if (!wnd) return S_FALSE;
    wnd.reset();
    return S_OK;
}

}  // namespace com

// Callers make it before their first control host; there are no window classes to register,
// so it only answers TRUE.
QB_EXPORT BOOL AtlAxWinInit();

namespace com {

class QB_EXPORT CAxWindow : public CWnd {
public:
    CAxWindow() = default;
    ~CAxWindow() override;
    CAxWindow(const CAxWindow&) = delete;
    CAxWindow& operator=(const CAxWindow&) = delete;

    // Creates the host window as a child of `parent` on `rect` with `style`, then the control
    // named by `name` (a ProgID or "{clsid}") inside it. FALSE, with no window left, when the
    // window, the class or the control's window cannot be made; LastError() tells why.
    BOOL CreateHost(CWnd* parent, const RECT& rect, const char* name, DWORD style, UINT id = 0);

    // The control's `iid`; E_NOINTERFACE without a control.
    HRESULT QueryControl(REFIID iid, void** object) const;
    template <class Q>
    HRESULT QueryControl(Q** object) const {
        return QueryControl(Q::kIid, reinterpret_cast<void**>(object));
    }
    // The control's window; null without one.
    CWnd* ControlWindow() const;
    HRESULT LastError() const { return last_error_; }

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(CWnd* old_focus) override;
    void OnDestroy() override;

private:
    void ReleaseControl();

    ComPtr<IUnknown> control_;
    HWND control_window_ = 0;
    HRESULT last_error_ = S_OK;
};

}  // namespace com
}  // namespace pal
