#pragma once

// The browser control of screens (type 516, "WebBrowser"): a page view whose engine lives in a
// library of its own, loaded when the first view's window is made (zelcontrol/webengine.h).
// Pages of trusted origins (htmlview_external.h) get window.external, screen links and print
// links; every navigation is first offered to the parent as event 0x84 (an answer of 1
// cancels it). In the inner pop-up mode pages that open windows get CWebPopupWnd frames.

#include <memory>
#include <string>
#include <vector>

#include "pal/types.h"
#include "pal/wnd.h"
#include "zelcontrol/htmlview_external.h"
#include "zelcontrol/webengine.h"
#include "zelcontrol/zelcontrol.h"

namespace zelcontrol {

inline constexpr int CE_BEFORENAVIGATE = 0x84;

class IHtmlViewEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual int Navigate(const char* url) = 0;
    virtual pal::BOOL SetCookie(const char* url, const char* name, const char* data) = 0;
    virtual pal::BOOL GetCookie(const char* url, const char* name, std::string& data) = 0;
    virtual void PrintPreview() = 0;
    virtual void Print() = 0;
    virtual pal::HRESULT Stop() = 0;
    virtual pal::HRESULT Refresh() = 0;
    virtual pal::HRESULT GoSearch() = 0;
    virtual pal::HRESULT GoForward() = 0;
    virtual pal::HRESULT GoBack() = 0;

protected:
    ~IHtmlViewEx() = default;
};

class CWebPopupWnd;

}  // namespace zelcontrol

class QB_EXPORT CHtmlViewEx : public pal::CWnd,
                              public zelcontrol::IZelUnknownImpl<CHtmlViewEx>,
                              public zelcontrol::IHtmlViewEx,
                              public zelcontrol::WebPageClient {
public:
    CHtmlViewEx();
    ~CHtmlViewEx() override;
    zelcontrol::IHtmlViewEx* MainInterface() { return this; }
    ZELCONTROL_IMPLEMENT_HEAD(CHtmlViewEx)

    // IHtmlViewEx
    int Navigate(const char* url) override;
    pal::BOOL SetCookie(const char* url, const char* name, const char* data) override;
    pal::BOOL GetCookie(const char* url, const char* name, std::string& data) override;
    void PrintPreview() override;
    void Print() override;
    pal::HRESULT Stop() override;
    pal::HRESULT Refresh() override;
    pal::HRESULT GoSearch() override;  // no counterpart: E_NOTIMPL
    pal::HRESULT GoForward() override;
    pal::HRESULT GoBack() override;

    // Creates the view's window (a child) and its page.
    pal::BOOL CreateView(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id);
    void SetInnerPopupMode(int on);
    int GetInnerPopupMode() const { return m_bInnerPopupMode; }
    // The parent's answer to a control event (0xBD1 = WM_USER+2001).
    virtual pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam);
    // The page (null before the window or when the engine could not be loaded).
    zelcontrol::WebPage* Page() const { return page_.get(); }
    const std::vector<zelcontrol::CWebPopupWnd*>& PopupFrames() const { return m_listPopup; }

    static std::string UnescapeUrl(const std::string& text) { return zelcontrol::UnescapeUrl(text); }
    static std::string BuildDatedParameter(const std::string& text) {
        return zelcontrol::BuildDatedParameter(text);
    }

    // A one-pixel frame in the painter's plain-frame colour around a view that is not the page
    // of a pop-up frame.
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

    int m_bFrameSizing = 1;
    int m_bInnerPopupMode = 0;
    int m_bInPopupFrame = 0;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnSize(pal::UINT type, int cx, int cy) override;

    // WebPageClient
    bool OnBeforeNavigate(const std::string& url, const std::string& page_url, bool in_frame) override;
    zelcontrol::WebPage* OnNewWindow() override;
    void OnTitleChanged(const std::string& title) override;
    void OnGeometryRequested(int x, int y, int width, int height) override;
    void OnWindowCloseRequested() override;
    void OnLoadFinished(bool ok) override;
    pal::IDispatch* GetExternal(const std::string& origin) override;

private:
    pal::CWnd* ParentFrame() const;
    std::unique_ptr<zelcontrol::WebPage> page_;
    std::vector<zelcontrol::CWebPopupWnd*> m_listPopup;
    zelcontrol::CImpIDispatch* m_pExternal = nullptr;
};

namespace zelcontrol {

// A frame of the system for a page's new window; owns its page view.
class QB_EXPORT CWebPopupWnd : public pal::CWnd {
public:
    CWebPopupWnd() = default;
    ~CWebPopupWnd() override;
    using pal::CWnd::Create;
    // At the cursor, 800 x 500, owned by the main window; shown.
    pal::BOOL Create(pal::HWND owner_view);
    CHtmlViewEx* View() const { return m_pView; }
    pal::HWND OwnerView() const { return m_hOwnerView; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnDestroy() override;

private:
    pal::HWND m_hOwnerView = 0;
    CHtmlViewEx* m_pView = nullptr;
};

}  // namespace zelcontrol

// A new browser view (count 1); zelCreateObject(516) gives the same.
QB_EXPORT_C zelcontrol::IHtmlViewEx* zelCreateHtmlView();
