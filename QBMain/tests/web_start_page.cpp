// A start page as a web page: a screen module whose screen window is covered by a browser view
// that opens the address given in $QB_WEB_START_PAGE_URL. The end-to-end test and the start
// benchmark install it as screen 1000, so that the main program starts the page engine as an
// installation with a web start page does.

#include <QPointer>

#include <cstdlib>
#include <memory>

#include "pal/wnd.h"
#include "qb/export.h"
#include "rolbase/rolbase.h"
#include "test_screen.h"
#include "zelcontrol/htmlview.h"
#include "zelcore/zelcore.h"

namespace {

// The screen's window; the page's view covers it at every size the frame gives it (the user
// sizing the screen, the frame tiling its screens).
class StartPageWindow : public pal::CWnd {
public:
    ~StartPageWindow() override { DestroyWindow(); }
    void SetView(pal::CWnd* view) { view_ = view; }

protected:
    void OnSize(pal::UINT type, int cx, int cy) override {
        pal::CWnd::OnSize(type, cx, cy);
        if (view_ != nullptr && view_->IsWindow()) view_->MoveWindow(0, 0, cx, cy);
    }

private:
    QPointer<pal::CWnd> view_;
};

class CWebStartPage : public qbmain_test::CTestScreen {
public:
    ~CWebStartPage() override {
        if (view_ != nullptr) {
            static_cast<CHtmlViewEx*>(view_->GetWnd())->DestroyWindow();
            view_->GetUnknown()->Release();
        }
        window_.reset();
    }

    pal::BOOL StartScreen(pal::HWND parent, int, pal::DWORD, int x, int y, int cx, int cy) override {
        window_ = std::make_unique<StartPageWindow>();
        if (!window_->Create("WebStartPage", "", pal::WS_CHILD | pal::WS_VISIBLE,
                             pal::RECT{x, y, x + cx, y + cy}, pal::CWnd::FromHandle(parent), 0)) {
            window_.reset();
            return pal::FALSE;
        }
        tbi_SetHwnd(m_hTBI, window_->m_hWnd, 0);
        view_ = zelCreateHtmlView();
        if (view_ == nullptr) return pal::TRUE;
        auto* view = static_cast<CHtmlViewEx*>(view_->GetWnd());
        if (view->CreateView(pal::WS_VISIBLE, pal::RECT{0, 0, cx, cy}, window_.get(), 1))
            window_->SetView(view);
        if (const char* url = std::getenv("QB_WEB_START_PAGE_URL"); url != nullptr && url[0] != '\0')
            view->Navigate(url);
        return pal::TRUE;
    }
    pal::HWND GetHwnd() override { return window_ ? window_->m_hWnd : 0; }

private:
    std::unique_ptr<StartPageWindow> window_;
    zelcontrol::IHtmlViewEx* view_ = nullptr;
};

}  // namespace

QB_EXPORT_C zelcore::IZelUnknown* zelCreateScreen(int, const char*, zelcore::IZelSite*) {
    return new CWebStartPage();
}
