#pragma once

// The multiple-document frame: CMDIFrameWnd is a top-level window whose client area is filled
// by its MDI client window (class "MDIClient"); CMDIChildWnd windows live inside the client,
// each in a movable, sizable inner frame with a title bar, above whatever the client paints
// itself. The client is a CWnd of the caller's choice (CreateClient), so that a subclass of the
// frame can paint a background behind the children; the children's frames lie in a transparent
// layer over it.

#include <vector>

#include "pal/wnd.h"
#include "qb/export.h"

class QMdiArea;

namespace pal {

class CMDIChildWnd;

inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

class QB_EXPORT CMDIFrameWnd : public CWnd {
public:
    CMDIFrameWnd() = default;
    ~CMDIFrameWnd() override;

    // Creates the frame as a top-level window with the given style (WS_OVERLAPPEDWINDOW and the
    // like); OnCreate runs inside, and CreateClient is usually called from there.
    BOOL CreateFrame(const char* title, DWORD style, const RECT& rect);
    // Creates `client` as the MDI client, a child filling the frame's client area (kept so on
    // every size change), with the children's layer over it. null makes a plain client window.
    BOOL CreateClient(CWnd* client = nullptr, UINT id = AFX_IDW_PANE_FIRST);
    CWnd* GetMDIClient() const { return client_; }
    // Keeps the top `height` pixels of the client to the client's own controls: the children's
    // layer, and with it every place a child can take (opened, moved, maximised, tiled,
    // cascaded), begins below them, so that no child covers them. The children's positions count
    // from the layer's top. 0, the default, leaves the whole client to the children.
    void SetClientStrip(int height);

    CMDIChildWnd* MDIGetActive() const;
    std::vector<CMDIChildWnd*> MDIChildren() const;
    void MDIActivate(CMDIChildWnd* child);
    // The arrangements of the children: cascade (one size for all, each one title bar down and
    // to the right of the one before, all inside the area), tiled (horizontal: one above
    // another, else side by side) in the area above the minimised ones, and the minimised ones
    // in rows along the bottom.
    void MDICascade();
    void MDITile(bool horizontal);
    void MDIIconArrange();
    // Closes every child (each gets WM_CLOSE, which destroys it unless its handler declines).
    void MDICloseAll();

    QMdiArea* Area() const { return area_; }

protected:
    void OnSize(UINT type, int cx, int cy) override;

private:
    friend class CMDIChildWnd;
    void LayoutClient();

    CWnd* client_ = nullptr;
    CWnd* own_client_ = nullptr;
    int strip_ = 0;
    QMdiArea* area_ = nullptr;
};

class QB_EXPORT CMDIChildWnd : public CWnd {
public:
    CMDIChildWnd() = default;
    ~CMDIChildWnd() override;

    using CWnd::Create;
    // Creates the child inside the frame's client, client area `rect` (its size; the position
    // is the inner frame's, in client coordinates), titled `title`, and shows and activates it.
    BOOL Create(const char* title, CMDIFrameWnd* frame, const RECT& rect, DWORD style = WS_VISIBLE);
    CMDIFrameWnd* GetMDIFrame() const { return frame_; }
    void MDIActivate();
    void MDIDestroy() { DestroyWindow(); }
    BOOL DestroyWindow() override;
    // Tab and Shift+Tab on a standard control of the child (an edit, a button, a combo or list
    // box that does not ask for the key through WM_GETDLGCODE) move the focus to the next or
    // previous tab stop of the control's form, as a dialog does; controls of their own kind keep
    // the key.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // The inner frame's title follows the window text.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CMDIFrameWnd* frame_ = nullptr;
    QWidget* sub_ = nullptr;
};

}  // namespace pal
