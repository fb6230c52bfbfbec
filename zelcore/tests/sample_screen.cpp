// A small screen module as the Screen folder holds them: its export zelCreateScreen makes a
// screen whose window is a plain child window.

#include <dlfcn.h>

#include <memory>
#include <string>

#include "pal/message.h"
#include "pal/wnd.h"
#include "qb/export.h"
#include "rolbase/rolbase.h"
#include "sample_screen.h"

namespace {

// The CSampleScreen constructor adds one and its destructor takes one off, so a test can read
// through sample_LiveObjects whether a release really deleted the object.
int g_live = 0;

// The window keeps the frame commands (0x7FFF) it gets in its text, each code and ";".
class SampleWindow : public pal::CWnd {
public:
    ~SampleWindow() override { DestroyWindow(); }

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        // Codes are appended in decimal and in order of arrival: wParam 5 and then 12 leave
        // "5;12;" in an empty text. The message still goes on to the base.
        if (message == ROLBASE_UM_SCREENCOMMAND)
            SetWindowText(GetWindowText() + std::to_string(wParam) + ";");
        return pal::CWnd::WindowProc(message, wParam, lParam);
    }
};

std::string ThisModuleFile() {
    // dladdr looks up the loaded object that contains this function's address, so the answer is
    // the file this code came from, not the program that loaded it.
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&ThisModuleFile), &info) != 0 && info.dli_fname != nullptr
               ? info.dli_fname
               : "";
}

class CSampleScreen : public zelcore::CZelScreen, public zelcore::IZelUnknown, public sample::ISampleScreen {
public:
    CSampleScreen(int screen, const char* file, zelcore::IZelSite* site, bool is_screen)
        : screen_(screen), file_(file != nullptr ? file : ""), site_(site), is_screen_(is_screen) {
        m_hTBI = tbi_MakeTBI();
        module_ = ThisModuleFile();
        ++g_live;
    }
    ~CSampleScreen() override {
        // Reset by hand because members are destroyed only after this body: the window has to go
        // while the block that holds its handle still exists.
        window_.reset();
        tbi_RemoveTBI(m_hTBI);
        --g_live;
    }

    // IZelUnknown
    pal::HRESULT QueryInterface(int id, void** out) override {
        // Each interface is a different base subobject, so the cast must come before the pointer
        // is stored as void*. No reference is added here, and on failure *out stays untouched.
        if (id == zelcore::IID_IZelUnknown) {
            *out = static_cast<zelcore::IZelUnknown*>(this);
        } else if (id == zelcore::IID_IZelScreen && is_screen_) {
            *out = static_cast<zelcore::IZelScreen*>(this);
        } else if (id == zelcore::IID_IZelOwnInterface) {
            *out = static_cast<sample::ISampleScreen*>(this);
        } else {
            return pal::E_FAIL;
        }
        return 0;
    }
    int AddRef() override { return ++refs_; }
    int Release() override {
        // The count is copied first because no member may be read after the delete.
        const int left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // IZelScreen
    zelcore::IZelUnknown* GetUnknown() override { return this; }
    pal::BOOL StartScreen(pal::HWND parent, int /*screen*/, pal::DWORD origin, int x, int y, int cx,
                          int cy) override {
        // The arguments are recorded before the failure case is decided, so a refused start still
        // counts and can be inspected.
        ++starts_;
        parent_ = parent;
        origin_ = origin;
        // Position and size become edges: x 10, y 20, cx 300, cy 200 give {10, 20, 310, 220}.
        rect_ = pal::RECT{x, y, x + cx, y + cy};
        if (screen_ == sample::kStartFails) return pal::FALSE;
        window_ = std::make_unique<SampleWindow>();
        if (!window_->Create("SampleScreen", "", pal::WS_CHILD | pal::WS_VISIBLE,
                             pal::RECT{x, y, x + cx, y + cy}, pal::CWnd::FromHandle(parent), 0)) {
            // Dropping the window that was not created makes GetHwnd answer 0 again.
            window_.reset();
            return pal::FALSE;
        }
        tbi_SetHwnd(m_hTBI, window_->m_hWnd, 0);
        return pal::TRUE;
    }
    pal::HWND GetHwnd() override { return window_ ? window_->m_hWnd : 0; }
    int OnFrameNotify8(int) override { return 1; }
    int OnFrameNotify9(int) override { return 1; }
    int OnFrameNotify10(int) override { return 1; }
    int OnFrameNotify11(int, int, int) override { return 1; }

    // ISampleScreen
    int CreatedScreen() override { return screen_; }
    const char* CreatedFile() override { return file_.c_str(); }
    zelcore::IZelSite* CreatedSite() override { return site_; }
    const char* ModuleFile() override { return module_.c_str(); }
    int StartCount() override { return starts_; }
    pal::HWND StartParent() override { return parent_; }
    pal::DWORD StartOrigin() override { return origin_; }
    pal::RECT StartRect() override { return rect_; }

private:
    // The object starts with its creator's reference, which zelCreateScreen passes to the caller;
    // one Release without an AddRef deletes it.
    int refs_ = 1;
    int screen_;
    std::string file_;
    zelcore::IZelSite* site_;
    bool is_screen_;
    std::string module_;
    std::unique_ptr<SampleWindow> window_;
    int starts_ = 0;
    pal::HWND parent_ = 0;
    pal::DWORD origin_ = 0;
    pal::RECT rect_{};
};

}  // namespace

QB_EXPORT_C zelcore::IZelUnknown* zelCreateScreen(int screen, const char* file, zelcore::IZelSite* site) {
    // No object is made in this case, so the live count does not change.
    if (screen == sample::kReturnsNull) return nullptr;
    return new CSampleScreen(screen, file, site, screen != sample::kNotAScreen);
}

QB_EXPORT_C int sample_LiveObjects() {
    return g_live;
}
