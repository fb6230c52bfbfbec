// The browser control: its window, the page engine it loads, and what it decides for the page
// (navigations, screen and print links, new windows, window.external).

#include "zelcontrol/htmlview.h"

using pal::FALSE;
using pal::TRUE;

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTimer>

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <utility>

#include "download.h"
#include "pal/dc.h"
#include "pal/debug.h"
#include "pal/paths.h"
#include "pal/printdc.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/draw.h"
#include "zelutil/zellog.h"

ZELCONTROL_DEFINE_CLASS(CHtmlViewEx)
ZELCONTROL_DEFINE_CREATOR(zelCreateHtmlView, 516, zelcontrol::IHtmlViewEx)

// QtGui's process-wide share context of the graphics contexts (exported by QtGui, which makes
// one at the application's start for a program that asks for it before).
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace zelcontrol {
namespace {

constexpr ZELLOG_TAG ZELLOG_TAG_HTML{"WEB", -1, nullptr};

// The page engine renders in graphics contexts shared with the application's; without a share
// context it cannot start (it hangs or breaks the display connection). A program that asked for
// shared contexts before its application existed has one; asking costs every start a context of
// the display's graphics library (70-100 ms on X) that only a page needs, so a program that did
// not ask gets the share context here, with its first page. The application owns it.
void ShareGraphicsContexts() {
    if (QOpenGLContext::globalShareContext() != nullptr || QCoreApplication::instance() == nullptr) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
    qt_gl_set_global_share_context(context);
}

// The engine library beside this one, loaded once, on the first page.
CreateWebPageFn EngineEntry() {
    static CreateWebPageFn entry = []() -> CreateWebPageFn {
        std::string folder = pal::ModulePathOf(reinterpret_cast<const void*>(&ModuleHandle));
        folder = folder.substr(0, folder.find_last_of('/'));
        const std::string path = folder + "/libzelwebengine.so";
        pal::TraceStep("web view engine loading");
        ShareGraphicsContexts();
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        pal::TraceStep("web view engine loaded");
        if (library == nullptr) {
            ZLOG_ERR(ZELLOG_TAG_HTML, "the page engine could not be loaded: %s", ::dlerror());
            return nullptr;
        }
        return reinterpret_cast<CreateWebPageFn>(::dlsym(library, "zelCreateWebPage"));
    }();
    return entry;
}

}  // namespace
}  // namespace zelcontrol

using namespace zelcontrol;

CHtmlViewEx::CHtmlViewEx() = default;

CHtmlViewEx::~CHtmlViewEx() {
    if (IsWindow()) DestroyWindow();
    if (m_pExternal != nullptr) m_pExternal->Release();
}

pal::BOOL CHtmlViewEx::CreateView(pal::DWORD style, const pal::RECT& rect, pal::CWnd* parent, pal::UINT id) {
    return CreateEx(0, pal::AfxRegisterWndClass(0), "", style | pal::WS_CHILD, rect, parent, id);
}

int CHtmlViewEx::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    if (CreateWebPageFn create = EngineEntry()) page_.reset(create(this, this));
    pal::TraceStep("web view made");
    return 0;
}

void CHtmlViewEx::OnDestroy() {
    for (CWebPopupWnd* frame : m_listPopup) {
        if (frame->IsWindow()) frame->DestroyWindow();
        delete frame;
    }
    m_listPopup.clear();
    page_.reset();
    pal::CWnd::OnDestroy();
}

void CHtmlViewEx::OnSize(pal::UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    if (!page_) return;
    // The page covers the client area (widget coordinates count from the window's corner).
    pal::RECT window;
    GetWindowRect(&window);
    pal::POINT origin{0, 0};
    ClientToScreen(&origin);
    page_->SetGeometry(origin.x - window.left, origin.y - window.top, cx, cy);
}

pal::LRESULT CHtmlViewEx::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case pal::WM_NCCALCSIZE:
            if (wParam != 0 && m_bInPopupFrame == 0) {
                pal::RECT& rc = reinterpret_cast<pal::NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
                rc.left += 1;
                rc.top += 1;
                rc.right -= 1;
                rc.bottom -= 1;
            }
            break;
        case pal::WM_NCPAINT: {
            const pal::LRESULT result = pal::CWnd::WindowProc(message, wParam, lParam);
            if (m_bInPopupFrame == 0) {
                pal::CWindowDC dc(this);
                pal::RECT window;
                GetWindowRect(&window);
                GetControlDraw()->DrawPlainFrame(
                    &dc, pal::RECT{0, 0, window.right - window.left, window.bottom - window.top});
            }
            return result;
        }
        default:
            break;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}

pal::LRESULT CHtmlViewEx::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    return SendToParent(this, WM_ZELCTRL_EVENT, wParam, lParam);
}

void CHtmlViewEx::SetInnerPopupMode(int on) {
    m_bInnerPopupMode = on;
    if (m_pExternal != nullptr) m_pExternal->SetInnerPopup(on != 0);
}

pal::CWnd* CHtmlViewEx::ParentFrame() const {
    return pal::CWnd::FromHandle(ExternalTopWindow(m_hWnd));
}

// --- interface ---------------------------------------------------------------------------

// The engine has no load that replaces the current history entry, so the program's own
// navigations enter the page history like any other.
int CHtmlViewEx::Navigate(const char* url) {
    if (IsWindow() && page_ && url != nullptr) page_->Navigate(url);
    return 1;
}

// The cookies are the page engine's, which comes with the view's page (made with its window);
// before that there is no store to reach, and the call says it failed.
pal::BOOL CHtmlViewEx::SetCookie(const char* url, const char* name, const char* data) {
    if (!page_ || url == nullptr || name == nullptr) return FALSE;
    return page_->SetCookie(url, name, data != nullptr ? data : "") ? TRUE : FALSE;
}

pal::BOOL CHtmlViewEx::GetCookie(const char* url, const char* name, std::string& data) {
    data.clear();
    if (!page_ || url == nullptr || name == nullptr) return FALSE;
    std::string value;
    if (!page_->GetCookie(url, name, &value)) return FALSE;
    data = value.substr(0, 1999);
    return TRUE;
}

// The engine has no preview of its own print: the print dialog (which can print into a file
// to look at) stands in for it.
void CHtmlViewEx::PrintPreview() {
    Print();
}

void CHtmlViewEx::Print() {
    if (!IsWindow() || !page_) return;
    // The print dialog chooses the printer (or a PDF file).
    std::unique_ptr<pal::CPrinterDC> printer = pal::AskPrinterDC(this);
    if (!printer) return;
    page_->Print(printer->Target().pdf_file, printer->Target().printer);
}

pal::HRESULT CHtmlViewEx::Stop() {
    if (!IsWindow() || !page_) return 0;
    page_->Stop();
    return pal::S_OK;
}

pal::HRESULT CHtmlViewEx::Refresh() {
    if (!IsWindow() || !page_) return 0;
    page_->Reload();
    return pal::S_OK;
}

pal::HRESULT CHtmlViewEx::GoSearch() {
    return IsWindow() ? pal::E_NOTIMPL : 0;
}

pal::HRESULT CHtmlViewEx::GoForward() {
    if (!IsWindow() || !page_) return 0;
    page_->Forward();
    return pal::S_OK;
}

pal::HRESULT CHtmlViewEx::GoBack() {
    if (!IsWindow() || !page_) return 0;
    page_->Back();
    return pal::S_OK;
}

// --- the page's requests -----------------------------------------------------------------

bool CHtmlViewEx::OnBeforeNavigate(const std::string& url, const std::string& page_url, bool in_frame) {
    const pal::WPARAM wParam = MakeEventWParam(GetDlgCtrlID(), CE_BEFORENAVIGATE);
    if (SendCtrlEvent(wParam, reinterpret_cast<pal::LPARAM>(url.c_str())) == 1) return false;
    // Links to screens and to the batch print run only for pages of trusted origins; for others
    // they go nowhere. A frame's own navigation to such a link (not a click, which names the
    // frame's origin) cannot be traced to a page: it goes nowhere either.
    const bool trusted = !in_frame && IsTrustedOrigin(page_url.empty() ? url : page_url);
    if (FindScreenLink(url) != std::string::npos) {
        if (trusted) RunScreenLink(url, m_hWnd);
        return false;
    }
    if (url.find("$PRINT") != std::string::npos) {
        if (!trusted) {
            ZLOG_WARN(ZELLOG_TAG_HTML, "batch print link from an untrusted page refused");
            return false;
        }
        // The dialog runs after the engine's call has returned.
        QTimer::singleShot(0, this, [this, url] {
            CInetDownloadDlg dialog(url, this);
            dialog.DoModal();
        });
        return false;
    }
    return true;
}

WebPage* CHtmlViewEx::OnNewWindow() {
    if (m_bInnerPopupMode == 0) return nullptr;
    for (CWebPopupWnd* frame : m_listPopup) {
        if (!frame->IsWindow() || frame->View() == nullptr) continue;
        const std::string title = frame->GetWindowText();
        if (title.size() > 1 && title.find("about:blank", 1) != std::string::npos)
            return frame->View()->Page();
    }
    auto frame = std::make_unique<CWebPopupWnd>();
    if (!frame->Create(m_hWnd) || frame->View() == nullptr || frame->View()->Page() == nullptr)
        return nullptr;
    m_listPopup.push_back(frame.release());
    return m_listPopup.back()->View()->Page();
}

void CHtmlViewEx::OnTitleChanged(const std::string& title) {
    if (m_bInPopupFrame == 0) return;
    if (pal::CWnd* frame = GetParent()) frame->SetWindowText("[WEB] " + title);
}

void CHtmlViewEx::OnGeometryRequested(int /*x*/, int /*y*/, int width, int height) {
    pal::CWnd* frame = m_bInPopupFrame != 0 ? GetParent() : nullptr;
    if (frame == nullptr || m_bFrameSizing == 0 || width <= 0 || height <= 0) return;
    // The frame around the page's size, kept on the virtual screen. The engine reports the
    // place the page asked for in screen coordinates, not the page's offset inside its frame, so
    // x and y are not added to the size; the frame keeps its place and only moves to stay on
    // the screen.
    const int w = width + 2 * pal::GetSystemMetrics(pal::SM_CXFRAME);
    const int h =
        height + pal::GetSystemMetrics(pal::SM_CYCAPTION) + 2 * pal::GetSystemMetrics(pal::SM_CYFRAME);
    pal::RECT rc;
    frame->GetWindowRect(&rc);
    int left = rc.left, top = rc.top;
    const int right_edge =
        pal::GetSystemMetrics(pal::SM_XVIRTUALSCREEN) + pal::GetSystemMetrics(pal::SM_CXVIRTUALSCREEN);
    const int bottom_edge =
        pal::GetSystemMetrics(pal::SM_YVIRTUALSCREEN) + pal::GetSystemMetrics(pal::SM_CYVIRTUALSCREEN);
    if (top + h > bottom_edge) top = bottom_edge - h;
    if (left + w > right_edge) left = right_edge - w;
    frame->SetWindowPos(nullptr, left, top, w, h, pal::SWP_NOZORDER);
    m_bFrameSizing = 0;
}

void CHtmlViewEx::OnWindowCloseRequested() {
    if (pal::CWnd* frame = ParentFrame(); frame != nullptr && frame != this)
        frame->PostMessage(pal::WM_CLOSE, 0, 0);
}

void CHtmlViewEx::OnLoadFinished(bool /*ok*/) {
    pal::TraceStep("web page loaded");
}

pal::IDispatch* CHtmlViewEx::GetExternal(const std::string& origin) {
    if (!IsTrustedOrigin(origin)) return nullptr;
    if (m_pExternal == nullptr) m_pExternal = new CImpIDispatch(m_hWnd, m_bInnerPopupMode != 0);
    m_pExternal->AddRef();
    return m_pExternal;
}
