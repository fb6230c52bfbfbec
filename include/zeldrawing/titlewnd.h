#pragma once

// Titled windows: dialogs, property sheets and popup frames with the system's own look - a
// frame and caption band in the theme's colours, the window title in white, a small logo at
// the left and an own close button at the right, without the system menu and caption buttons.
//
// The four classes share one design on four bases. Each paints its frame and caption on
// non-client paint and activation, keeps its window region equal to its full rectangle, and
// runs the close button as a small state machine: a press on the button captures the mouse,
// the button looks pressed while the mouse is over it, and releasing over it sends WM_CLOSE.
// Colours, the caption font and the frame metrics are read at every paint.

#include <QImage>

#include <memory>

#include "pal/dialog.h"
#include "pal/gdi.h"
#include "pal/types.h"
#include "pal/wnd.h"
#include "qb/export.h"

namespace zeldrawing {

// The members every titled window adds to its base, and the painting they share.
struct QB_EXPORT TitleLook {
    enum class Kind { Dialog, Frame };  // where the close button sits

    TitleLook();
    ~TitleLook();
    TitleLook(const TitleLook&) = delete;
    TitleLook& operator=(const TitleLook&) = delete;

    pal::CRgn m_rgnWnd;                 // the current window region (the window owns the handle)
    int m_nActive = 1;                  // last activation state
    pal::RECT m_rcClose{};              // close button in window coordinates, set at each paint
    int m_nHit = 2;                     // 1 when the mouse was last over the button in a press
    int m_nPressed = 2;                 // 1 while a press that began on the button is held
    pal::HICON m_hCloseIcon = nullptr;  // from the resource cache
    std::unique_ptr<QImage> m_imgLogo;  // the caption logo (PNG 9000)
    int m_bCloseButton = 1;             // 0: the button is neither drawn nor hit
};

}  // namespace zeldrawing

// A dialog with the titled look.
class QB_EXPORT CTitleDialog : public pal::CDialog, public zeldrawing::TitleLook {
public:
    CTitleDialog();
    CTitleDialog(const char* template_name, pal::CWnd* parent);
    CTitleDialog(pal::UINT template_id, pal::CWnd* parent);
    ~CTitleDialog() override;

    int OnCreate(pal::LPCREATESTRUCT cs) override;
    pal::BOOL OnNcActivate(pal::BOOL active) override;
    void OnNcPaint() override;
    void OnNcLButtonDown(pal::UINT hit, pal::CPoint screen_point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    pal::LRESULT OnNcHitTest(pal::CPoint screen_point) override;
    void OnDestroy() override;
    void OnSize(pal::UINT type, int cx, int cy) override;

protected:
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
};

// A property sheet with the titled look.
class QB_EXPORT CTitleSheet : public pal::CPropertySheet, public zeldrawing::TitleLook {
public:
    CTitleSheet();
    CTitleSheet(const char* caption, pal::CWnd* parent, pal::UINT select_page);
    CTitleSheet(pal::UINT caption_id, pal::CWnd* parent, pal::UINT select_page);
    ~CTitleSheet() override;

    int OnCreate(pal::LPCREATESTRUCT cs) override;
    pal::BOOL OnNcActivate(pal::BOOL active) override;
    void OnNcPaint() override;
    void OnNcLButtonDown(pal::UINT hit, pal::CPoint screen_point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    pal::LRESULT OnNcHitTest(pal::CPoint screen_point) override;
    void OnDestroy() override;
    void OnSize(pal::UINT type, int cx, int cy) override;

protected:
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
};

// A frame window with the titled look (close button 7 to 24 pixels down, at the frame).
class QB_EXPORT CTitleFrameWnd : public pal::CWnd, public zeldrawing::TitleLook {
public:
    CTitleFrameWnd();
    ~CTitleFrameWnd() override;

    int OnCreate(pal::LPCREATESTRUCT cs) override;
    pal::BOOL OnNcActivate(pal::BOOL active) override;
    void OnNcPaint() override;
    void OnNcLButtonDown(pal::UINT hit, pal::CPoint screen_point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    pal::LRESULT OnNcHitTest(pal::CPoint screen_point) override;
    void OnDestroy() override;
    void OnSize(pal::UINT type, int cx, int cy) override;

protected:
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
};

// A plain window with the titled look (close button placed as CTitleFrameWnd's).
class QB_EXPORT CWndFrameWnd : public pal::CWnd, public zeldrawing::TitleLook {
public:
    CWndFrameWnd();
    ~CWndFrameWnd() override;

    int OnCreate(pal::LPCREATESTRUCT cs) override;
    pal::BOOL OnNcActivate(pal::BOOL active) override;
    void OnNcPaint() override;
    void OnNcLButtonDown(pal::UINT hit, pal::CPoint screen_point) override;
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override;
    pal::LRESULT OnNcHitTest(pal::CPoint screen_point) override;
    void OnDestroy() override;
    void OnSize(pal::UINT type, int cx, int cy) override;

protected:
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
};
