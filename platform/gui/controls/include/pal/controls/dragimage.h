#pragma once

// CDragImage: the picture that follows the pointer while something is dragged: a small frameless
// window (WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE: no window manager's) shown without
// activation, kept at the pointer less a hot spot. It paints what its painter draws, or only its
// background without one. The window is made on the first Move and stays (hidden between drags)
// until the object goes.

#include <functional>
#include <memory>

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

class QB_EXPORT CDragImage {
public:
    // Paints the picture into the window's client area.
    using Painter = std::function<void(CDC& dc, const RECT& client)>;

    CDragImage();
    ~CDragImage();
    CDragImage(const CDragImage&) = delete;
    CDragImage& operator=(const CDragImage&) = delete;

    // Sets the picture's size, hot spot (the point of the picture under the pointer) and
    // painter for the next drags; `owner` owns the window (it goes with its owner).
    void SetPicture(CWnd* owner, SIZE size, POINT hot_spot, Painter painter = {});
    // Shows the picture with its hot spot at a screen point (makes the window when needed).
    void Move(POINT screen);
    void Hide();
    BOOL IsShown() const;
    // The window, null before the first Move.
    CWnd* GetWnd() const;

private:
    class Window;
    std::unique_ptr<Window> wnd_;
    CWnd* owner_ = nullptr;
    SIZE size_{27, 16};
    POINT hot_spot_{15, 5};
    Painter painter_;
};

}  // namespace pal
