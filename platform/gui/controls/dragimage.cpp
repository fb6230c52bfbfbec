// CDragImage: the frameless window that follows the pointer during a drag.

#include "pal/controls/dragimage.h"

#include "pal/dc.h"

namespace pal {

class CDragImage::Window : public CWnd {
public:
    explicit Window(const CDragImage& owner) : owner_(owner) {}
    ~Window() override { DestroyWindow(); }

protected:
    void OnPaint() override {
        CPaintDC dc(this);
        if (!owner_.painter_) return;
        RECT client;
        GetClientRect(&client);
        owner_.painter_(dc, client);
    }

private:
    const CDragImage& owner_;
};

CDragImage::CDragImage() = default;

CDragImage::~CDragImage() = default;

void CDragImage::SetPicture(CWnd* owner, SIZE size, POINT hot_spot, Painter painter) {
    if (owner != owner_ && wnd_) wnd_.reset();
    owner_ = owner;
    size_ = size;
    hot_spot_ = hot_spot;
    painter_ = std::move(painter);
    if (wnd_ && wnd_->IsWindow()) wnd_->Invalidate();
}

void CDragImage::Move(POINT screen) {
    if (!wnd_) {
        wnd_ = std::make_unique<Window>(*this);
        // Never activated, so no window manager's either: one would place the picture itself
        // each time it shows again, away from the pointer.
        wnd_->CreateEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, AfxRegisterWndClass(0), "", WS_POPUP,
                       RECT{0, 0, size_.cx, size_.cy}, owner_, 0);
    }
    if (!wnd_->IsWindow()) return;
    wnd_->SetWindowPos(nullptr, screen.x - hot_spot_.x, screen.y - hot_spot_.y, size_.cx, size_.cy,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    if (!wnd_->IsWindowVisible()) wnd_->ShowWindow(SW_SHOWNA);
}

void CDragImage::Hide() {
    if (wnd_ && wnd_->IsWindow()) wnd_->ShowWindow(SW_HIDE);
}

BOOL CDragImage::IsShown() const {
    return wnd_ && wnd_->IsWindow() && wnd_->IsWindowVisible();
}

CWnd* CDragImage::GetWnd() const {
    return wnd_ && wnd_->IsWindow() ? wnd_.get() : nullptr;
}

}  // namespace pal
