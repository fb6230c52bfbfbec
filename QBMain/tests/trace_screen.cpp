// A screen that writes a client request log of the usage trace when it starts, as a screen
// module does for the requests it makes; the end-to-end test installs it as the start page to
// follow the log to the host. Like the script screens it keeps its block in its window's user
// data, so the frame finds its screen number from the window.

#include <memory>

#include "pal/wnd.h"
#include "qb/export.h"
#include "test_screen.h"
#include "zelManage/usertrace.h"

namespace {

class CTraceScreen : public qbmain_test::CTestScreen {
public:
    pal::BOOL StartScreen(pal::HWND parent, int, pal::DWORD, int x, int y, int cx, int cy) override {
        window_ = std::make_unique<pal::CWnd>();
        if (!window_->Create("TraceScreen", "", pal::WS_CHILD | pal::WS_VISIBLE,
                             pal::RECT{x, y, x + cx, y + cy}, pal::CWnd::FromHandle(parent), 0)) {
            window_.reset();
            return pal::FALSE;
        }
        tbi_SetHwnd(m_hTBI, window_->m_hWnd, 0);
        window_->SetWindowLongPtr(pal::GWL_USERDATA, static_cast<pal::LONG_PTR>(m_hTBI));
        zelmng_ClientTrLog(window_->m_hWnd, "start", "screen", "005930", "tracescreen");
        return pal::TRUE;
    }
    pal::HWND GetHwnd() override { return window_ ? window_->m_hWnd : 0; }

private:
    std::unique_ptr<pal::CWnd> window_;
};

}  // namespace

QB_EXPORT_C zelcore::IZelUnknown* zelCreateScreen(int, const char*, zelcore::IZelSite*) {
    return new CTraceScreen();
}
