#pragma once

// The boundary between the browser control (zelcontrol) and its page engine, a library of its
// own ("libzelwebengine.so" beside zelcontrol) that zelcontrol loads when the first browser
// view is made, so that programs showing no page never load the engine.
//
// The engine shows one page per WebPage inside a host widget and reports to its client; the
// client decides about navigations, new windows and window.external (an IDispatch per page,
// asked for with the caller's origin).

#include <string>

#include "pal/types.h"

class QWidget;

namespace pal {
class IDispatch;
}

namespace zelcontrol {

class WebPage;

class WebPageClient {
public:
    // Before a navigation of the main frame or of a frame inside the page (also a same-page link
    // to a screen or print address): false cancels it. `page_url` is the address or origin of the
    // page that asks (empty for the program's own Navigate). `in_frame`: a frame's own navigation,
    // whose asking page the engine cannot name (`page_url` is then empty); a link a user clicks in
    // a frame comes with the frame's origin instead.
    virtual bool OnBeforeNavigate(const std::string& url, const std::string& page_url, bool in_frame) = 0;
    // A page opens a window: the page to show it in (made by CreateWebPage), or null to let the
    // engine open a window of its own.
    virtual WebPage* OnNewWindow() = 0;
    virtual void OnTitleChanged(const std::string& title) = 0;
    // The page asks for its window's place and size (screen coordinates of its content).
    virtual void OnGeometryRequested(int x, int y, int width, int height) = 0;
    virtual void OnWindowCloseRequested() = 0;
    virtual void OnLoadFinished(bool ok) = 0;
    // window.external for a page of `origin`; null when the origin may not have it.
    virtual pal::IDispatch* GetExternal(const std::string& origin) = 0;

protected:
    ~WebPageClient() = default;
};

class WebPage {
public:
    virtual ~WebPage() = default;
    virtual void Navigate(const std::string& url) = 0;
    virtual void Stop() = 0;
    virtual void Reload() = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void SetGeometry(int x, int y, int width, int height) = 0;
    virtual std::string Url() const = 0;
    virtual std::string Title() const = 0;
    // The page's own size request (0 when it asked for none).
    virtual void RequestedGeometry(int* x, int* y, int* width, int* height) const = 0;
    // Cookies of the profile: set for a URL, read from the mirror kept from the store's signals.
    virtual bool SetCookie(const std::string& url, const std::string& name, const std::string& data) = 0;
    virtual bool GetCookie(const std::string& url, const std::string& name, std::string* data) const = 0;
    // Prints the page into a PDF file, or (empty `pdf_file`) on the named system printer.
    virtual void Print(const std::string& pdf_file, const std::string& printer) = 0;
    // Runs script in the page (for the program's own use).
    virtual void RunScript(const std::string& script) = 0;
};

// The engine library's entry ("zelCreateWebPage"): a page in `host`.
using CreateWebPageFn = WebPage* (*)(QWidget* host, WebPageClient* client);

}  // namespace zelcontrol
